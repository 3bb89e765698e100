#include "TileMesa.h"

#include "AppFiscal.h"
#include "I18n.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
// The emoji a line starts with, with its trailing space: a surrogate pair,
// maybe followed by the emoji presentation selector.
int comprimentoEmoji(const QString &linha)
{
    if (linha.size() < 2 || !linha.at(0).isHighSurrogate())
        return 0;
    int n = 2;
    if (linha.size() > n && linha.at(n) == QChar(0xFE0F))
        ++n;
    if (linha.size() > n && linha.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

// What a rendered emoji depends on.
struct ChaveGlifo
{
    QString emoji;
    QFont fonte;
    qreal razao;
    bool operator==(const ChaveGlifo &outra) const
    {
        return emoji == outra.emoji && razao == outra.razao && fonte == outra.fonte;
    }
};

size_t qHash(const ChaveGlifo &chave, size_t semente = 0)
{
    return qHashMulti(semente, chave.emoji, chave.fonte, chave.razao);
}

// Colour emoji are bitmaps scaled down from a large strike: drawn once per
// font and pixel ratio, then only copied.
QPixmap glifo(const QString &emoji, const QFont &fonte, qreal razao)
{
    static QHash<ChaveGlifo, QPixmap> cache;
    const ChaveGlifo chave{emoji, fonte, razao};
    const auto encontrado = cache.constFind(chave);
    if (encontrado != cache.cend())
        return *encontrado;
    const QFontMetrics fm(fonte);
    QPixmap imagem(QSize(qMax(1, fm.horizontalAdvance(emoji)), fm.height()) * razao);
    imagem.setDevicePixelRatio(razao);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setFont(fonte);
    p.drawText(0, fm.ascent(), emoji);
    p.end();
    cache.insert(chave, imagem);
    return imagem;
}
} // namespace

// A tile is made when its tab is shown: styled at once, with its state, so
// that its size is measured once, in the map's font.
TileMesa::TileMesa(const Mesa &mesa, QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("tileMesa"));
    setFixedHeight(110);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mostrar(mesa);
    ensurePolished();
    connect(this, &QPushButton::clicked, this, [this] { emit mesaEscolhida(m_mesaId, m_mesaNome); });
}

QString TileMesa::texto(const Mesa &mesa)
{
    QString texto = mesa.nome + QLatin1Char('\n');
    if (!mesa.ocupada())
        return texto + t(QStringLiteral("mesas.lugares"), {{QStringLiteral("n"), mesa.lugares}});
    texto += QStringLiteral("💶 %1 %2\n").arg(QString::number(mesa.totalAberto, 'f', 2), AppFiscal::moeda());
    if (!mesa.ultimoOperador.isEmpty())
        texto += QStringLiteral("👤 ") + mesa.ultimoOperador;
    return texto;
}

void TileMesa::mostrar(const Mesa &mesa)
{
    m_mesaId = mesa.id;
    m_mesaNome = mesa.nome;
    const QString novo = texto(mesa);
    if (novo != text()) {
        m_tamanho = QSize();
        setText(novo);
    }
    const QString estado = mesa.ocupada() ? QStringLiteral("ocupada") : QStringLiteral("livre");
    if (property("estado").toString() == estado)
        return;
    setProperty("estado", estado);
    if (!testAttribute(Qt::WA_WState_Polished))
        return;
    // A style sheet rule that reads a property is applied again only on a new polish.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

// The button's frame and background from the style, then the label, centred
// line by line as the button would lay it out.
void TileMesa::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opcao;
    initStyleOption(&opcao);
    opcao.text.clear();
    p.drawControl(QStyle::CE_PushButton, opcao);

    p.setPen(palette().color(QPalette::ButtonText));
    const QStringList linhas = text().split(QLatin1Char('\n'));
    const QFontMetrics fm(font());
    int y = (height() - int(linhas.size()) * fm.lineSpacing() + fm.leading()) / 2;
    for (const QString &linha : linhas) {
        desenharLinha(p, linha, y);
        y += fm.lineSpacing();
    }
}

int TileMesa::larguraLinha(const QString &linha) const
{
    const int n = comprimentoEmoji(linha);
    const QPixmap emoji = n > 0 ? glifo(linha.left(n), font(), devicePixelRatioF()) : QPixmap();
    const int larguraEmoji = emoji.isNull() ? 0 : qRound(emoji.width() / emoji.devicePixelRatio());
    return larguraEmoji + fontMetrics().horizontalAdvance(linha.mid(n));
}

QSize TileMesa::sizeHint() const
{
    if (m_tamanho.isValid())
        return m_tamanho;
    const QStringList linhas = text().split(QLatin1Char('\n'));
    int largura = 0;
    for (const QString &linha : linhas)
        largura = qMax(largura, larguraLinha(linha));
    QStyleOptionButton opcao;
    initStyleOption(&opcao);
    const QSize texto(largura, int(linhas.size()) * fontMetrics().lineSpacing());
    m_tamanho = style()->sizeFromContents(QStyle::CT_PushButton, &opcao, texto, this);
    return m_tamanho;
}

void TileMesa::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_tamanho = QSize();
    QPushButton::changeEvent(event);
}

QSize TileMesa::minimumSizeHint() const
{
    return sizeHint();
}

void TileMesa::desenharLinha(QPainter &p, const QString &linha, int y)
{
    const int n = comprimentoEmoji(linha);
    int x = (width() - larguraLinha(linha)) / 2;
    if (n > 0) {
        const QPixmap emoji = glifo(linha.left(n), font(), devicePixelRatioF());
        p.drawPixmap(x, y, emoji);
        x += qRound(emoji.width() / emoji.devicePixelRatio());
    }
    p.drawText(x, y + fontMetrics().ascent(), linha.mid(n));
}
