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
void definirDestino(Destino destino); // an empty destination restores the dialog
}
