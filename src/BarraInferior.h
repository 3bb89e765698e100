#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The 52 px bottom bar of the table map and of the order screen.
namespace BarraInferior {
// One of the bar's buttons on a `cor` background, 38 px high, put in `barra`.
QPushButton *botao(const QString &cor, QWidget *barra);
}
