#include "RotuloEncurtado.h"

#include <QEvent>
#include <QLayout>
#include <QResizeEvent>

RotuloEncurtado::RotuloEncurtado(const QString &texto, QWidget *pai, Pedido pedido, Qt::TextElideMode modo)
    : QLabel(texto, pai), m_texto(texto), m_pedido(pedido), m_modo(modo)
{
    setMinimumWidth(0);
    if (m_pedido == Pedido::AteMetadeDoPai && pai)
        pai->installEventFilter(this);
}

void RotuloEncurtado::definirTexto(const QString &texto, const QString &sufixo)
{
    if (texto == m_texto && sufixo == m_sufixo)
        return;
    m_texto = texto;
    m_sufixo = sufixo;
    if (m_pedido != Pedido::Nada)
        updateGeometry();
    if (testAttribute(Qt::WA_Resized))
        encurtar();
    else
        setText(texto + sufixo);
}

QSize RotuloEncurtado::minimumSizeHint() const
{
    return QSize(m_pedido == Pedido::AteMetadeDoPai ? larguraPedida() : 0, QLabel::minimumSizeHint().height());
}

QSize RotuloEncurtado::sizeHint() const
{
    return QSize(larguraPedida(), QLabel::sizeHint().height());
}

void RotuloEncurtado::resizeEvent(QResizeEvent *evento)
{
    QLabel::resizeEvent(evento);
    encurtar();
}

// A style that changes the font (a row turned pending draws its name in
// weight 600, a style sheet set after the text) changes no size: the text is
// measured again in the new font.
void RotuloEncurtado::changeEvent(QEvent *evento)
{
    QLabel::changeEvent(evento);
    if (evento->type() != QEvent::FontChange)
        return;
    if (m_pedido != Pedido::Nada)
        updateGeometry();
    if (testAttribute(Qt::WA_Resized))
        encurtar();
}

bool RotuloEncurtado::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == parentWidget() && evento->type() == QEvent::Resize)
        updateGeometry();
    return QLabel::eventFilter(alvo, evento);
}

int RotuloEncurtado::larguraInteira() const
{
    const QMargins margens = contentsMargins();
    return fontMetrics().horizontalAdvance(m_texto + m_sufixo) + margens.left() + margens.right() + 2 * margin();
}

int RotuloEncurtado::larguraPedida() const
{
    switch (m_pedido) {
    case Pedido::Nada:
        return 0;
    case Pedido::TextoInteiro:
        return larguraInteira();
    case Pedido::AteMetadeDoPai:
        break;
    }
    const QWidget *pai = parentWidget();
    if (!pai)
        return 0;
    const int linha = pai->layout() ? pai->layout()->contentsRect().width() : pai->contentsRect().width();
    return qMin(larguraInteira(), linha / 2);
}

void RotuloEncurtado::encurtar()
{
    const QFontMetrics medida = fontMetrics();
    const int largura = contentsRect().width() - 2 * margin();
    if (medida.horizontalAdvance(m_texto + m_sufixo) <= largura)
        setText(m_texto + m_sufixo);
    else
        setText(medida.elidedText(m_texto, m_modo, largura - medida.horizontalAdvance(m_sufixo)) + m_sufixo);
}
