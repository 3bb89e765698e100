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
// cell of this class keeps its value on one line, and the name breaks instead.
inline const QString CLASSE_INTEIRO = QStringLiteral("inteiro");
inline const QString REGRA_INTEIRO = QStringLiteral(".inteiro { white-space: nowrap; }\n");

// Takes the filled document instead of any printer (tests that read what
// would be printed).
using Destino = std::function<bool(QTextDocument &)>;
// Stands in for the print dialog: sets the printer up (output file, paper)
// and answers whether to print; the document is then printed as on a real
// printer.
using Escolha = std::function<bool(QPrinter &)>;

// Asks for a printer with the system dialog and prints; false when cancelled.
bool imprimirDocumento(QTextDocument &documento, QWidget *pai);
// The same, for a document that is costly to build: `preencher` fills it only
// once a printer was chosen.
bool imprimirDocumento(QWidget *pai, const std::function<void(QTextDocument &)> &preencher);
// Whether the document, on the page it is to be printed on, holds every
// heading, every cell kept on one line and every word of up to 8 letters
// whole at its own size (true when it has no page). A document filled once a
// printer was chosen can take the layout that fits its page.
bool cabeNaPagina(const QTextDocument &documento);
void definirDestino(Destino destino); // an empty destination restores the dialog
void definirEscolha(Escolha escolha); // an empty choice restores the dialog
}
