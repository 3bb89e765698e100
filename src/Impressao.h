#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QTextDocument;
class QWidget;

// Printing of HTML documents (receipts, cash receipts, reports) goes through
// here: by default the system print dialog, in tests a PDF printer.
namespace Impressao {
// On paper a number, an amount or a time never wraps: squeezed beside a long
// name a table cell breaks anywhere (1.000 printing as "1." over "000"). A
// cell of this class keeps its value on one line, and the name breaks instead;
// only where such values alone are wider than the paper at 7 pt do they
// break, rather than run past its edge.
inline const QString CLASSE_INTEIRO = QStringLiteral("inteiro");
inline const QString REGRA_INTEIRO = QStringLiteral(".inteiro { white-space: nowrap; }\n");

// Takes the filled document instead of any printer (tests that read what
// would be printed).
using Destino = std::function<bool(QTextDocument &)>;
// Stands in for the print dialog: sets the printer up (output file, paper)
// and answers whether to print; the document is then printed as on a real
// printer.
using Escolha = std::function<bool(QPrinter &)>;

using Preenchimento = std::function<void(QTextDocument &)>;

// Asks for a printer with the system dialog and prints what `preencher`
// fills, only once a printer was chosen (a document may be costly to build);
// false when cancelled. A document with a narrow form (a receipt's line
// names on rows of their own, a report's rows one value a line) gives it as
// `estreito`: it fills the document instead where the first form, as it
// would print on the page, breaks a number or a word of up to 12 letters or
// wraps a cell kept on one line, as beside large figures on a 58 mm roll,
// and where both keep them whole and the narrow form prints larger.
bool imprimirDocumento(QWidget *pai, const Preenchimento &preencher, const Preenchimento &estreito = {});
// A fill that reads what it prints answers whether it could: when not,
// nothing is printed and this gives false, as when cancelled.
using PreenchimentoLido = std::function<bool(QTextDocument &)>;
bool imprimirDocumentoLido(QWidget *pai, const PreenchimentoLido &preencher, const Preenchimento &estreito = {});
// Whether the document, on the page it is to be printed on, holds every
// heading, every cell kept on one line and every word of up to 8 letters
// whole at its own size (true when it has no page). A document filled once a
// printer was chosen can take the layout that fits its page.
bool cabeNaPagina(const QTextDocument &documento);
void definirDestino(Destino destino); // an empty destination restores the dialog
void definirEscolha(Escolha escolha); // an empty choice restores the dialog
}
