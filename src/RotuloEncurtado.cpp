#include "RotuloEncurtado.h"

#include "PartesIguais.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QResizeEvent>
#include <QtMath>

RotuloEncurtado::RotuloEncurtado(const QString &texto, QWidget *pai, Pedido pedido, Qt::TextElideMode modo)
    : QLabel(texto, pai), m_texto(texto), m_pedido(pedido), m_modo(modo)
{
    setMinimumWidth(0);
    if ((m_pedido == Pedido::AteMetadeDoPai || m_pedido == Pedido::RepartidoNaLinha) && pai)
        pai->installEventFilter(this);
}

void RotuloEncurtado::definirTexto(const QString &texto, const QString &sufixo)
{
    if (texto == m_texto && sufixo == m_sufixo)
        return;
    m_texto = texto;
    m_sufixo = sufixo;
    avisarLinha();
    // The shared row lays itself out now, so the text is shortened to the
    // room it really gets, not to the room the last one had.
    QLayout *topo = parentWidget() ? parentWidget()->layout() : nullptr;
    if (m_pedido == Pedido::RepartidoNaLinha && topo)
        topo->activate();
    if (testAttribute(Qt::WA_Resized))
        encurtar();
    else
        setText(texto + sufixo);
}

QSize RotuloEncurtado::minimumSizeHint() const
{
    int largura = 0;
    if (m_pedido == Pedido::AteMetadeDoPai)
        largura = larguraPedida();
    else if (m_pedido == Pedido::RepartidoNaLinha)
        largura = parteNaLinha();
    return QSize(largura, QLabel::minimumSizeHint().height());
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
    avisarLinha();
    if (testAttribute(Qt::WA_Resized))
        encurtar();
}

bool RotuloEncurtado::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == parentWidget() && evento->type() == QEvent::Resize)
        updateGeometry();
    return QLabel::eventFilter(alvo, evento);
}

// What the label asks changed: its row lays itself out again. Labels that
// share a row depend on each other's text.
void RotuloEncurtado::avisarLinha()
{
    if (m_pedido != Pedido::Nada)
        updateGeometry();
    const QLayout *linha = this->linha();
    for (int i = 0; linha && i < linha->count(); ++i) {
        auto *rotulo = dynamic_cast<RotuloEncurtado *>(linha->itemAt(i)->widget());
        if (rotulo && rotulo != this && rotulo->m_pedido != Pedido::Nada)
            rotulo->updateGeometry();
    }
}

// The layout that holds the label: its parent's, or a row inside it.
QLayout *RotuloEncurtado::linha() const
{
    QList<QLayout *> porVer;
    if (parentWidget() && parentWidget()->layout())
        porVer << parentWidget()->layout();
    while (!porVer.isEmpty()) {
        QLayout *layout = porVer.takeFirst();
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() == this)
                return layout;
            if (item->layout())
                porVer << item->layout();
        }
    }
    return nullptr;
}

// The shown labels that share this one's row, this one among them.
QList<RotuloEncurtado *> RotuloEncurtado::repartidosNaLinha() const
{
    QList<RotuloEncurtado *> rotulos;
    const QLayout *linha = this->linha();
    for (int i = 0; linha && i < linha->count(); ++i) {
        auto *rotulo = dynamic_cast<RotuloEncurtado *>(linha->itemAt(i)->widget());
        if (rotulo && rotulo->m_pedido == Pedido::RepartidoNaLinha && !rotulo->isHidden())
            rotulos << rotulo;
    }
    if (rotulos.isEmpty())
        rotulos << const_cast<RotuloEncurtado *>(this);
    return rotulos;
}

// This label's share of the room its row's other items leave, as the row's
// box layout places them: a share larger than a text's whole width goes to
// the others, evenly.
int RotuloEncurtado::parteNaLinha() const
{
    const QWidget *pai = parentWidget();
    const QLayout *linha = this->linha();
    if (!linha)
        return 0;
    const QMargins margens = linha->contentsMargins();
    int sala = pai->contentsRect().width() - margens.left() - margens.right();
    int ocupados = 0;
    const QList<RotuloEncurtado *> repartidos = repartidosNaLinha();
    for (int i = 0; i < linha->count(); ++i) {
        QLayoutItem *item = linha->itemAt(i);
        if (!item->isEmpty())
            ++ocupados;
        const auto *rotulo = dynamic_cast<RotuloEncurtado *>(item->widget());
        if (!rotulo || !repartidos.contains(rotulo))
            sala -= item->sizeHint().width();
    }
    sala -= linha->spacing() * qMax(0, ocupados - 1);
    QList<int> inteiras;
    for (const RotuloEncurtado *rotulo : repartidos)
        inteiras << rotulo->larguraInteira();
    return qMin(larguraInteira(), PartesIguais::limite(inteiras, sala));
}

int RotuloEncurtado::larguraInteira() const
{
    return larguraDasLinhas(linhas()) + larguraEmVolta();
}

int RotuloEncurtado::larguraDasLinhas(const QStringList &linhas) const
{
    // In whole pixels up, as a plain label lays its text out.
    const QFontMetricsF medida(font());
    qreal largura = 0;
    for (const QString &linha : linhas)
        largura = qMax(largura, medida.horizontalAdvance(linha));
    return qCeil(largura);
}

// What the label keeps clear around its text, as a plain label paints it:
// its contents margins (a style sheet's margin among them), its margin, and
// the indent a frame brings (a text that filled the rest would be cut at the
// edge by it). Its size hint counts a whole "x" for that indent where it
// paints half of one, and would leave room unused.
int RotuloEncurtado::larguraEmVolta() const
{
    const QMargins margens = contentsMargins();
    int largura = margens.left() + margens.right() + 2 * margin();
    int recuo = indent();
    if (recuo < 0 && frameWidth() > 0)
        recuo = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    const Qt::Alignment lado = alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignLeading | Qt::AlignTrailing);
    if (recuo > 0 && lado)
        largura += recuo;
    return largura;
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
    case Pedido::RepartidoNaLinha:
        return larguraInteira();
    case Pedido::AteMetadeDoPai:
        break;
    }
    const QWidget *pai = parentWidget();
    if (!pai)
        return 0;
    const int largura = pai->layout() ? pai->layout()->contentsRect().width() : pai->contentsRect().width();
    return qMin(larguraInteira(), qMax(largura / 2, largura - larguraDosOutros()));
}

// The room the other items of the label's row take, a label of ours at its
// whole text.
int RotuloEncurtado::larguraDosOutros() const
{
    const QLayout *linha = this->linha();
    int largura = 0;
    for (int i = 0; linha && i < linha->count(); ++i) {
        QLayoutItem *item = linha->itemAt(i);
        if (item->widget() == this || item->isEmpty())
            continue;
        const auto *rotulo = dynamic_cast<RotuloEncurtado *>(item->widget());
        largura += (rotulo ? rotulo->larguraInteira() : item->sizeHint().width()) + qMax(0, linha->spacing());
    }
    return largura;
}

// Each line of a text of several lines is shortened on its own.
void RotuloEncurtado::encurtar()
{
    const QFontMetrics medida = fontMetrics();
    const int largura = width() - larguraEmVolta();
    QStringList partes = m_texto.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString sufixo = i == partes.size() - 1 ? m_sufixo : QString();
        if (larguraDasLinhas({partes.at(i) + sufixo}) > largura)
            partes[i] = medida.elidedText(partes.at(i), m_modo, largura - medida.horizontalAdvance(sufixo));
        partes[i] += sufixo;
    }
    setText(partes.join(QLatin1Char('\n')));
}
