#include "BarraInferior.h"

#include <QPushButton>

// The window's style gives every button a min-height of 48 px, which Qt puts
// in place of a fixed height: this one clears it and takes the bar's room,
// up to its 38 px.
QPushButton *BarraInferior::botao(const QString &cor, QWidget *barra)
{
    auto *botao = new QPushButton(barra);
    botao->setFixedHeight(38);
    botao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    botao->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; border: 1px solid #374151; color: #d1d5db; border-radius: 6px; "
        "font-size: 13px; padding: 0 12px; min-height: 0; }QPushButton:hover { background: #374151; }").arg(cor));
    return botao;
}
