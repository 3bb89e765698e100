#pragma once

class QDialog;

// Touch dialogs of the main window open over its screens, never over its
// header (clock, store name, log-out button): each time the dialog is shown
// or changes size it is centred on the screen area under the header and, when
// larger, brought down to that area's size (its scaled panel shrinks to fit).
// Without the main window around it the dialog is left where the toolkit puts it.
namespace EncaixeDialogo {
void manterAbaixoDoCabecalho(QDialog *dialogo);
}
