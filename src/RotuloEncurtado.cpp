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
    int largura = 0;
    for (const QString &linha : linhas())
        largura = qMax(largura, fontMetrics().horizontalAdvance(linha));
    return largura + margens.left() + margens.right() + 2 * margin();
}

// The lines of the text, the suffix closing the last.
QStringList RotuloEncurtado::linhas() const
{
    QStringList partes = m_texto.split(QLatin1Char('\n'));
    partes.last() += m_sufixo;
    return partes;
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

// Each line of a text of several lines is shortened on its own.
void RotuloEncurtado::encurtar()
{
    const QFontMetrics medida = fontMetrics();
    const int largura = contentsRect().width() - 2 * margin();
    QStringList partes = m_texto.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString sufixo = i == partes.size() - 1 ? m_sufixo : QString();
        if (medida.horizontalAdvance(partes.at(i) + sufixo) > largura)
            partes[i] = medida.elidedText(partes.at(i), m_modo, largura - medida.horizontalAdvance(sufixo));
        partes[i] += sufixo;
    }
    setText(partes.join(QLatin1Char('\n')));
}
