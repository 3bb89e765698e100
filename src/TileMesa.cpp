#include "TileMesa.h"

#include "AppFiscal.h"
#include "I18n.h"
#include "RotuloQuebrado.h"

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

// A tile is made when its tab is shown and styled at once, with its state.
// Its width is its column's share, never its text's: the columns stay equal
// and a long name wraps inside the tile.
TileMesa::TileMesa(const Mesa &mesa, QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("tileMesa"));
    setFixedHeight(ALTURA);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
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
        m_linhas.clear();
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

// The window's style gives every button a min-height, which Qt puts in place
// of the fixed height; asking for ALTURA keeps the tile at it all the same.
QSize TileMesa::sizeHint() const
{
    return QSize(0, ALTURA);
}

// The button's frame and background from the style, then the lines, each
// centred inside the style's padding, the block centred in the tile.
void TileMesa::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opcao;
    initStyleOption(&opcao);
    opcao.text.clear();
    p.drawControl(QStyle::CE_PushButton, opcao);

    p.setPen(palette().color(QPalette::ButtonText));
    const QRect area = areaDoTexto();
    const QFontMetrics fm(font());
    const QList<LinhaDesenhada> &desenho = linhas();
    int y = (height() - int(desenho.size()) * fm.lineSpacing() + fm.leading()) / 2;
    for (const LinhaDesenhada &linha : desenho) {
        const int emoji = larguraEmoji(linha.emoji);
        int x = area.left() + (area.width() - emoji - fm.horizontalAdvance(linha.texto)) / 2;
        if (emoji > 0)
            p.drawPixmap(x, y, glifo(linha.emoji, font(), devicePixelRatioF()));
        p.drawText(x + emoji, y + fm.ascent(), linha.texto);
        y += fm.lineSpacing();
    }
}

// Every text line wrapped to the width inside the padding; the emoji it
// starts with goes before its first piece. The lines stay inside the tile:
// each line after the name keeps to one, the name takes the rest, and a text
// cut short ends in "…".
const QList<TileMesa::LinhaDesenhada> &TileMesa::linhas() const
{
    if (!m_linhas.isEmpty())
        return m_linhas;
    const QRect area = areaDoTexto();
    const QFontMetrics medida(font());
    const int cabem = qMax(1, 1 + (area.height() - medida.height()) / medida.lineSpacing());
    const QStringList textos = text().split(QLatin1Char('\n'));
    for (int t = 0; t < textos.size(); ++t) {
        const QString &linha = textos.at(t);
        const QString emoji = linha.left(comprimentoEmoji(linha));
        const int maximo = t == 0 ? qMax(1, cabem - int(textos.size()) + 1) : 1;
        const QStringList pedacos =
            RotuloQuebrado::linhas(linha.mid(emoji.size()), font(), area.width() - larguraEmoji(emoji), maximo);
        for (int i = 0; i < pedacos.size(); ++i)
            m_linhas.append({i == 0 ? emoji : QString(), pedacos.at(i)});
    }
    return m_linhas;
}

QStringList TileMesa::linhasDesenhadas() const
{
    QStringList desenhadas;
    for (const LinhaDesenhada &linha : linhas())
        desenhadas.append(linha.emoji + linha.texto);
    return desenhadas;
}

QRect TileMesa::areaDoTexto() const
{
    QStyleOptionButton opcao;
    initStyleOption(&opcao);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &opcao, this);
}

int TileMesa::larguraEmoji(const QString &emoji) const
{
    if (emoji.isEmpty())
        return 0;
    const QPixmap imagem = glifo(emoji, font(), devicePixelRatioF());
    return qRound(imagem.width() / imagem.devicePixelRatio());
}

void TileMesa::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_linhas.clear();
    QPushButton::changeEvent(event);
}

void TileMesa::resizeEvent(QResizeEvent *event)
{
    m_linhas.clear();
    QPushButton::resizeEvent(event);
}
