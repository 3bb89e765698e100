#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The title bar both receipt windows (sale and cash slip) share: icon, title,
// the print button and the square close button that accepts the dialog.
namespace BarraRecibo {
// The bar, parented by the caller's layout; the print button runs `imprimir`.
QWidget *criar(QDialog *dialogo, const QString &titulo, const std::function<void()> &imprimir);
}
