#pragma once

#include <QString>
#include <functional>

class QTextDocument;
class QWidget;

// Printing of HTML documents (receipts, cash receipts, reports) goes through
// here: by default the system print dialog, in tests a PDF printer.
namespace Impressao {
using Destino = std::function<bool(QTextDocument &)>;

// Asks for a printer with the system dialog and prints; false when cancelled.
bool imprimirDocumento(QTextDocument &documento, QWidget *pai);
// The same, for a document that is costly to build: `preencher` fills it only
// once a printer was chosen.
bool imprimirDocumento(QWidget *pai, const std::function<void(QTextDocument &)> &preencher);
void definirDestino(Destino destino); // an empty destination restores the dialog
}
