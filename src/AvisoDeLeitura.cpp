/*
 * Builds the notice box that takes a screen's place when its content could not be read: a dark
 * framed panel with a wrapping label above a button. Both are created empty, and the caller fills
 * them through `rotulo()` and `botao()`.
 */
#include "AvisoDeLeitura.h"

#include "RotuloQuebrado.h"

#include <QPushButton>
#include <QVBoxLayout>

AvisoDeLeitura::AvisoDeLeitura(const QString &nome, const QString &nomeRotulo, const QString &nomeBotao, int esticar,
                               QWidget *pai)
    : QWidget(pai)
{
    setObjectName(nome);
    // Without this attribute a plain QWidget subclass does not paint the background and border its
    // style sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#%1 { background: #111827; border: 2px solid #e94560; border-radius: 8px; }"
                                 "QLabel { color: #d1d5db; font-size: 13px; background: transparent; border: none; }"
                                 "QPushButton { background: #1f2937; border: 1px solid #e94560; color: #f9fafb; "
                                 "border-radius: 8px; font-size: 14px; font-weight: bold; padding: 0 12px; }"
                                 "QPushButton:pressed { background: #374151; }")
                      .arg(nome));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_rotulo = new RotuloQuebrado(QString(), this);
    m_rotulo->setObjectName(nomeRotulo);
    m_rotulo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The button is added with stretch 0, so any positive `esticar` gives the label all of the
    // box's spare height.
    layout->addWidget(m_rotulo, esticar);
    m_botao = new QPushButton(this);
    m_botao->setObjectName(nomeBotao);
    layout->addWidget(m_botao);
}
