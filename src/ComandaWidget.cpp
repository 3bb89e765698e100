#include "ComandaWidget.h"

#include "AppFiscal.h"
#include "Arranque.h"
#include "AvisoDeLeitura.h"
#include "BarraInferior.h"
#include "CaixaVisivel.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "EnvioProducao.h"
#include "FiscalManager.h"
#include "I18n.h"
#include "NumericKeypadDialog.h"
#include "PastaImagens.h"
#include "ReceiptDialog.h"
#include "RotuloEncurtado.h"
#include "RotuloQuebrado.h"
#include "TextoSemAtalho.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

const QStringList ComandaWidget::CORES = {
    QStringLiteral("#e67e22"), QStringLiteral("#27ae60"), QStringLiteral("#2980b9"), QStringLiteral("#8e44ad"),
    QStringLiteral("#c0392b"), QStringLiteral("#16a085"), QStringLiteral("#d35400"), QStringLiteral("#2c3e50"),
    QStringLiteral("#f39c12"), QStringLiteral("#1abc9c"), QStringLiteral("#e74c3c"), QStringLiteral("#3498db")};

const QString ComandaWidget::BASE_IMG_PATH = QStringLiteral("C:/xampp/htdocs/pos/");

namespace {
const int COLUNAS_TILES = 6;
const char *const COR_ARTIGO_SEM_FAMILIA = "#2d4a6e";

// The window's sheet gives every button a min-height of 48 px, which Qt puts
// in place of any height set on the button itself, so these heights live in
// the buttons' own sheets: the back buttons set a floor of their own; the
// order buttons clear the floor and stop at the height of their row, which
// holds it.
const int ALTURA_VOLTAR = 34;
const int ALTURA_VOLTAR_FAMILIAS = 32;
const int ALTURA_BOTOES_COMANDA = 44;
// The order list's items have a bottom border, which takes its height from
// the row widget above it.
const int BORDA_ITEM = 1;

// The side padding leaves the fixed-width back buttons room for their
// longest text, Dutch "← Categorieën".
QString estiloBotaoTransparente(int alturaMinima)
{
    return QStringLiteral("QPushButton { background: transparent; border: 1px solid #374151; color: #9ca3af; "
                          "border-radius: 6px; font-size: 13px; min-height: %1px; padding: 0 6px; }"
                          "QPushButton:hover { border-color: #e94560; color: #e94560; }")
        .arg(alturaMinima);
}

// The order buttons' text keeps this much clear of their rounded border on
// each side ("💳  Betalen" and "🖨  Imp.Conta" touched it): their padding,
// which each button's width counts. With 4 px between them, the three fit
// the 300 px panel in every language.
const int FOLGA_BOTOES_COMANDA = 5;
const int ESPACO_BOTOES_COMANDA = 4;

QString alturaBotaoComanda()
{
    return QStringLiteral("min-height: 0; max-height: %1px; padding: 0 %2px;")
        .arg(ALTURA_BOTOES_COMANDA)
        .arg(FOLGA_BOTOES_COMANDA);
}

const char *const ESTILO_BOTAO_TILE =
    "QPushButton { background: transparent; border: 2px solid %1; border-radius: %2px; }"
    "QPushButton:hover { background: rgba(255,255,255,20); border-color: white; }"
    "QPushButton:pressed { background: rgba(255,255,255,40); }";

// Runs a function when a mouse button or a finger is released on the label.
class LabelClicavel : public QObject
{
public:
    LabelClicavel(QLabel *label, std::function<void()> acao) : QObject(label), m_acao(std::move(acao))
    {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::MouseButtonRelease) {
            m_acao();
            return true;
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    std::function<void()> m_acao;
};

// A family's name on its tile, 13 px bold, wrapping at blanks. A word wider
// than the tile's column takes the font down just enough for that word to
// show whole, to 10 px at the least; a word wider still breaks, and a name
// longer than the tile holds ends in "…".
class NomeFamilia : public RotuloQuebrado
{
public:
    static const int TAMANHO = 13;
    static const int TAMANHO_MINIMO = 10;

    // Its look is the families grid's sheet; a sheet of its own only
    // carries a smaller size.
    NomeFamilia(const QString &nome, QWidget *pai) : RotuloQuebrado(nome, pai)
    {
        setObjectName(QStringLiteral("nomeFamilia"));
    }

    void mudarNome(const QString &nome)
    {
        definirTexto(nome);
        if (!testAttribute(Qt::WA_Resized))
            return;
        const int tamanho = tamanhoQueCabe(contentsRect().width());
        if (tamanho != m_tamanho)
            aplicar(tamanho);
    }

protected:
    void resizeEvent(QResizeEvent *evento) override
    {
        const int tamanho = tamanhoQueCabe(contentsRect().width());
        if (tamanho != m_tamanho)
            aplicar(tamanho);
        RotuloQuebrado::resizeEvent(evento);
    }

private:
    int tamanhoQueCabe(int largura) const
    {
        static const QRegularExpression brancos(QStringLiteral("\\s+"));
        const QStringList palavras = textoInteiro().split(brancos, Qt::SkipEmptyParts);
        QFont fonte = font();
        int tamanho = TAMANHO;
        for (; tamanho > TAMANHO_MINIMO; --tamanho) {
            fonte.setPixelSize(tamanho);
            // Fractional, as the lines are laid out: a word a fraction wider
            // than the label would break though its whole pixels fit.
            const QFontMetricsF medida(fonte);
            const bool cabem = std::all_of(palavras.cbegin(), palavras.cend(), [&](const QString &palavra) {
                return medida.horizontalAdvance(palavra) <= largura;
            });
            if (cabem)
                break;
        }
        return tamanho;
    }

    void aplicar(int tamanho)
    {
        m_tamanho = tamanho;
        setStyleSheet(tamanho == TAMANHO ? QString() : QStringLiteral("font-size: %1px;").arg(tamanho));
    }

    int m_tamanho = TAMANHO;
};

// A comment's check box: its text wraps to the box's width, inside a word
// when that word alone is wider, so a long comment neither widens the dialog
// nor is cut.
class CaixaComentario : public QCheckBox
{
public:
    static const int LARGURA_PREFERIDA = 480;

    CaixaComentario(const QString &comentario, QWidget *pai)
        : QCheckBox(textoSemAtalho(comentario), pai), m_comentario(comentario)
    {
        // Narrower than its text when the dialog is, and as tall as its lines then.
        QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
    }

    QString comentario() const { return m_comentario; }

    int heightForWidth(int largura) const override { return tamanhoCom(textoPara(largura)).height(); }
    // A long comment asks for lines no wider than this: the dialog opens that
    // wide, as tall as the comments' lines need up to its scroll area's limit.
    QSize sizeHint() const override
    {
        const int largura = qMin(tamanhoCom(m_comentario).width(), LARGURA_PREFERIDA);
        return QSize(largura, heightForWidth(largura));
    }
    QSize minimumSizeHint() const override { return tamanhoCom(QStringLiteral("W")); }

protected:
    void resizeEvent(QResizeEvent *evento) override
    {
        QCheckBox::resizeEvent(evento);
        setText(textoSemAtalho(textoPara(width())));
    }

private:
    // The text broken into the lines that fit beside the indicator.
    QString textoPara(int largura) const
    {
        QStyleOptionButton opcao;
        initStyleOption(&opcao);
        opcao.rect = QRect(0, 0, largura, height());
        const int paraTexto = style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, this).width();
        return RotuloQuebrado::linhas(m_comentario, font(), paraTexto).join(QLatin1Char('\n'));
    }

    // The box with this text, its indicator and spacing included.
    QSize tamanhoCom(const QString &texto) const
    {
        QStyleOptionButton opcao;
        initStyleOption(&opcao);
        opcao.text = textoSemAtalho(texto);
        return style()->sizeFromContents(QStyle::CT_CheckBox, &opcao,
                                         fontMetrics().size(Qt::TextShowMnemonic, opcao.text), this);
    }

    QString m_comentario;
};

// The first of the pictures folders that holds a readable picture.
QPixmap loadTilePixmap(const QString &nome, const QString &pastaBase)
{
    if (!nomeImagemDentroDaPasta(nome))
        return QPixmap();
    const QStringList caminhos = {caminhoImagem(nome),
                                  pastaBase + QStringLiteral("images/") + nome, pastaBase + nome};
    for (const QString &caminho : caminhos) {
        QPixmap imagem(caminho);
        if (!imagem.isNull())
            return imagem;
    }
    return QPixmap();
}

QScrollArea *criarAreaDeslizante(QWidget *conteudo)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    conteudo->setStyleSheet(QStringLiteral("background: transparent;"));
    area->setWidget(conteudo);
    return area;
}

QGridLayout *criarGrelhaTiles(QWidget *conteudo)
{
    auto *grelha = new QGridLayout(conteudo);
    grelha->setSpacing(8);
    grelha->setContentsMargins(0, 0, 0, 0);
    for (int c = 0; c < COLUNAS_TILES; ++c)
        grelha->setColumnStretch(c, 1);
    return grelha;
}

// The tiles stay at the top: the row after the last one takes the spare room.
void fecharGrelha(QGridLayout *grelha, int nTiles)
{
    grelha->setRowStretch(nTiles / COLUNAS_TILES + 1, 1);
}

QString estiloTile(int raio)
{
    return QStringLiteral("QWidget#tile { background: #111827; border-radius: %1px; }").arg(raio);
}

// The look every catalogue tile shares, given to the widget made for it,
// with `estilo` as its own sheet.
void formarTile(QWidget *tile, int altura, const QString &estilo)
{
    tile->setObjectName(QStringLiteral("tile"));
    tile->setFixedHeight(altura);
    // Ignored: the six columns share the width equally whatever the texts;
    // a long name wraps inside its tile instead of widening its column.
    tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(estilo);
}

QWidget *criarTileBase(int altura, int raio)
{
    auto *tile = new QWidget;
    formarTile(tile, altura, estiloTile(raio));
    auto *camadas = new QStackedLayout(tile);
    camadas->setStackingMode(QStackedLayout::StackAll);
    camadas->setContentsMargins(0, 0, 0, 0);
    return tile;
}

QString estiloBotaoTile(const QString &cor, int raio)
{
    return QString::fromLatin1(ESTILO_BOTAO_TILE).arg(cor).arg(raio);
}

QPushButton *criarBotaoTile(const QString &cor, int raio, QWidget *pai = nullptr)
{
    auto *botao = new QPushButton(pai);
    botao->setStyleSheet(estiloBotaoTile(cor, raio));
    botao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return botao;
}

QString textoImprimirConta()
{
    return QStringLiteral("🖨  ") + t(QStringLiteral("comanda.imp_conta_curto"));
}

QString precoComVirgula(double valor)
{
    return QString::number(valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

bool unidadeMedida(const QString &unidade)
{
    const QString u = unidade.trimmed().toLower();
    return u == QLatin1String("kg") || u == QLatin1String("l") || u == QLatin1String("m");
}

QMap<int, double> somarPorArtigo(const QList<ItemComanda> &itens)
{
    QMap<int, double> soma;
    for (const ItemComanda &linha : itens)
        soma[linha.artigoId] += linha.quantidade;
    return soma;
}
}

// A family's tile: its picture over its colour and a dark band with its name
// and how many items it holds, over a button of its colour as large as the
// tile. Made once, with its parent, hidden and holding its place in the grid;
// what it holds is made when its row first comes into view, each widget
// inside its parent (one moved into a styled parent is styled again, with all
// it holds). A refresh changes in place only what changed.
class ComandaWidget::TileFamilia : public QWidget
{
public:
    static const int ALTURA = 160;
    static const int RAIO = 12;

    TileFamilia(const ConteudoFamilia &familia, QWidget *pai) : QWidget(pai), m_familia(familia)
    {
        formarTile(this, ALTURA, estiloProprio(familia.cor));
        QSizePolicy politica = sizePolicy();
        politica.setRetainSizeWhenHidden(true);
        setSizePolicy(politica);
        hide();
    }

    bool construido() const { return m_botao; }

    // Two layers fill the tile (see resizeEvent): the picture and its band
    // over the button, and clear to its touches.
    void construir(const QPixmap &imagem)
    {
        m_botao = criarBotaoTile(m_familia.cor, RAIO, this);
        m_imagem = new QWidget(this);
        m_imagem->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layoutImagem = new QVBoxLayout(m_imagem);
        layoutImagem->setContentsMargins(0, 0, 0, 0);
        layoutImagem->setSpacing(0);
        m_fotografia = new QLabel(m_imagem);
        m_fotografia->setObjectName(QStringLiteral("fotografiaFamilia"));
        m_fotografia->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_fotografia->setScaledContents(true);
        if (!imagem.isNull())
            m_fotografia->setPixmap(imagem);
        layoutImagem->addWidget(m_fotografia, 1);

        auto *banda = new QWidget(m_imagem);
        banda->setObjectName(QStringLiteral("bandaFamilia"));
        banda->setAttribute(Qt::WA_StyledBackground);
        auto *layoutBanda = new QVBoxLayout(banda);
        layoutBanda->setContentsMargins(10, 6, 10, 6);
        layoutBanda->setSpacing(2);
        m_nome = new NomeFamilia(m_familia.nome, banda);
        m_contagem = new QLabel(m_familia.contagem, banda);
        m_contagem->setObjectName(QStringLiteral("contagemFamilia"));
        layoutBanda->addWidget(m_nome);
        layoutBanda->addWidget(m_contagem);
        layoutImagem->addWidget(banda);
        m_botao->setGeometry(rect());
        m_imagem->setGeometry(rect());
    }

    const ConteudoFamilia &conteudo() const { return m_familia; }
    QPushButton *botao() const { return m_botao; }

    // What every family tile's widgets share, set once on the grid that
    // holds them: a sheet of each widget's own would be read and matched
    // again for every tile as it is styled.
    static QString estiloDaGrelha()
    {
        return QStringLiteral("* { background: transparent; }"
                              "QLabel#fotografiaFamilia { border-radius: 10px 10px 0 0; }"
                              "QWidget#bandaFamilia { background: rgba(0,0,0,210); }"
                              "#nomeFamilia { color: white; font-size: %1px; font-weight: bold; }"
                              "QLabel#contagemFamilia { color: #9ca3af; font-size: 11px; }")
            .arg(NomeFamilia::TAMANHO);
    }

    void mostrar(const ConteudoFamilia &familia)
    {
        if (construido()) {
            if (familia.nome != m_familia.nome)
                m_nome->mudarNome(familia.nome);
            if (familia.contagem != m_familia.contagem)
                m_contagem->setText(familia.contagem);
            if (familia.cor != m_familia.cor)
                m_botao->setStyleSheet(estiloBotaoTile(familia.cor, RAIO));
        }
        if (familia.cor != m_familia.cor)
            setStyleSheet(estiloProprio(familia.cor));
        m_familia = familia;
    }

    void definirImagem(const QPixmap &imagem) { m_fotografia->setPixmap(imagem); }

protected:
    // A tile out of view is styled as it comes into view (showing styles
    // it), not at the event loop's next pass, as every new widget asks.
    bool event(QEvent *evento) override
    {
        if (evento->type() == QEvent::PolishRequest && !construido())
            return true;
        return QWidget::event(evento);
    }

    // Its height is fixed and its width the grid's column: a layout of its
    // own would only have the grid measure, and so style, every tile's
    // widgets, in view or not, and lay the wrapped name out for every width
    // it tries; a stacked one would also show and style the picture's layer
    // as it is made.
    void resizeEvent(QResizeEvent *evento) override
    {
        QWidget::resizeEvent(evento);
        if (!construido())
            return;
        m_botao->setGeometry(rect());
        m_imagem->setGeometry(rect());
    }

private:
    // The tile's own sheet: its background and its family's colour behind
    // the picture.
    static QString estiloProprio(const QString &cor)
    {
        return estiloTile(RAIO) + QStringLiteral("QLabel#fotografiaFamilia { background: %1; }").arg(cor);
    }

    ConteudoFamilia m_familia;
    QPushButton *m_botao = nullptr;
    QWidget *m_imagem = nullptr;
    QLabel *m_fotografia = nullptr;
    NomeFamilia *m_nome = nullptr;
    QLabel *m_contagem = nullptr;
};

// One row of the order list, built once and shown again for whichever line it
// stands for at each refresh. Touching the quantity or the amount edits the
// line the row shows at that moment.
class ComandaWidget::LinhaLista : public QWidget
{
public:
    LinhaLista(ComandaWidget *ecra, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("linhaComanda"));
        setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 1, 6, 4);
        layout->setSpacing(2);

        m_nome = new RotuloEncurtado(QString(), this);
        m_nome->setObjectName(QStringLiteral("linhaNome"));
        m_nome->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_unitario = new QLabel(this);
        m_unitario->setObjectName(QStringLiteral("linhaUnitario"));
        auto *primeira = new QHBoxLayout;
        primeira->setContentsMargins(0, 0, 0, 0);
        primeira->setSpacing(6);
        primeira->addWidget(m_nome, 1);
        primeira->addWidget(m_unitario);
        layout->addLayout(primeira);

        m_quantidade = new QLabel(this);
        m_quantidade->setAlignment(Qt::AlignCenter);
        m_quantidade->setObjectName(QStringLiteral("linhaQuantidade"));
        new LabelClicavel(m_quantidade, [this, ecra] { ecra->editarQuantidade(m_indice); });
        m_valor = new QLabel(this);
        m_valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_valor->setObjectName(QStringLiteral("linhaValor"));
        new LabelClicavel(m_valor, [this, ecra] { ecra->editarPrecoUnitario(m_indice); });
        auto *segunda = new QHBoxLayout;
        segunda->setContentsMargins(0, 0, 0, 0);
        segunda->setSpacing(4);
        segunda->addWidget(m_quantidade);
        segunda->addStretch();
        segunda->addWidget(m_valor);
        layout->addLayout(segunda);
    }

    void mostrar(int indice, const QString &nome, const QString &unitario, const QString &quantidade, bool medida,
                 const QString &valor, bool destaque, const QString &comentarios)
    {
        m_indice = indice;
        m_nome->definirTexto(nome);
        m_unitario->setText(unitario);
        m_quantidade->setText(quantidade);
        // 48 px for a measured quantity, 20 for a count; wider only when the
        // number would be cut there (a count of 100 or more).
        m_quantidade->setFixedWidth(qMax(medida ? 48 : 20, m_quantidade->fontMetrics().horizontalAdvance(quantidade)));
        m_valor->setText(valor);
        // The list's style sheet dresses every row; only a highlighted one
        // (a line not yet sent while others were) carries its own.
        if (destaque != m_destaque) {
            m_destaque = destaque;
            setStyleSheet(destaque ? QStringLiteral("QWidget#linhaComanda { background: #1e293b; border: 1px solid "
                                                    "#2563eb; border-radius: 6px; }"
                                                    "QLabel#linhaNome { color: #93c5fd; font-weight: 600; }")
                                   : QString());
        }
        mostrarComentarios(comentarios);
    }

private:
    void mostrarComentarios(const QString &texto)
    {
        if (texto.isEmpty()) {
            delete m_comentarios;
            m_comentarios = nullptr;
            return;
        }
        if (!m_comentarios) {
            m_comentarios = new RotuloQuebrado(QString(), this);
            m_comentarios->setObjectName(QStringLiteral("linhaComentarios"));
            layout()->addWidget(m_comentarios);
            // Counted in the row's height now, not when the layout would show it.
            m_comentarios->show();
        }
        m_comentarios->definirTexto(QStringLiteral("💬 ") + texto);
    }

    int m_indice = -1;
    bool m_destaque = false;
    RotuloEncurtado *m_nome = nullptr;
    QLabel *m_unitario = nullptr;
    QLabel *m_quantidade = nullptr;
    QLabel *m_valor = nullptr;
    QPointer<RotuloQuebrado> m_comentarios;
};

ComandaWidget::ComandaWidget(DatabaseManager *db, QWidget *parent)
    : QWidget(parent), db(db), pastaImagensBase(BASE_IMG_PATH)
{
    construirUI();
}

// ---- Layout ----

void ComandaWidget::construirUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(construirCabecalho());

    auto *corpo = new QHBoxLayout;
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(0);
    stackCatalogo = new QStackedWidget(this);
    stackCatalogo->addWidget(construirPainelFamilias());
    stackCatalogo->addWidget(construirPainelArtigos());
    stackCatalogo->setCurrentIndex(0);
    corpo->addWidget(stackCatalogo, 3);
    auto *separador = new QFrame(this);
    separador->setFrameShape(QFrame::VLine);
    separador->setFixedWidth(1);
    separador->setStyleSheet(QStringLiteral("background-color: #374151; border: none;"));
    corpo->addWidget(separador);
    corpo->addWidget(construirPainelComanda(), 1);
    layout->addLayout(corpo, 1);

    layout->addWidget(construirBarraInferior());
}

QWidget *ComandaWidget::construirCabecalho()
{
    auto *cabecalho = new QWidget(this);
    cabecalho->setFixedHeight(56);
    cabecalho->setAttribute(Qt::WA_StyledBackground);
    cabecalho->setStyleSheet(QStringLiteral("background-color: #111827; border-bottom: 1px solid #374151;"));
    auto *layout = new QHBoxLayout(cabecalho);
    layout->setContentsMargins(12, 0, 12, 0);

    btnVoltar = new QPushButton(t(QStringLiteral("comanda.voltar")), cabecalho);
    btnVoltar->setFixedWidth(100);
    btnVoltar->setStyleSheet(estiloBotaoTransparente(ALTURA_VOLTAR));
    connect(btnVoltar, &QPushButton::clicked, this, &ComandaWidget::tentarVoltar);
    layout->addWidget(btnVoltar);
    layout->addSpacing(16);

    lblMesaCabecalho = new RotuloEncurtado(t(QStringLiteral("comanda.mesa_default")), cabecalho,
                                           RotuloEncurtado::Pedido::TextoInteiro);
    lblMesaCabecalho->setStyleSheet(QStringLiteral(
        "font-size: 18px; font-weight: bold; color: #e94560; background: transparent; border: none;"));
    layout->addWidget(lblMesaCabecalho);
    layout->addStretch();
    return cabecalho;
}

QWidget *ComandaWidget::construirBarraInferior()
{
    auto *barra = new QWidget(this);
    barra->setFixedHeight(52);
    barra->setAttribute(Qt::WA_StyledBackground);
    barra->setStyleSheet(QStringLiteral("background-color: #0d1117; border-top: 1px solid #374151;"));
    auto *layout = new QHBoxLayout(barra);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);

    btnGestao = BarraInferior::botao(QStringLiteral("#1f2937"), barra);
    btnGestao->setText(t(QStringLiteral("nav.gestao")));
    connect(btnGestao, &QPushButton::clicked, this, &ComandaWidget::irGestao);
    btnMesas = BarraInferior::botao(QStringLiteral("#1f2937"), barra);
    btnMesas->setText(t(QStringLiteral("nav.mesas")));
    connect(btnMesas, &QPushButton::clicked, this, &ComandaWidget::tentarVoltar);
    btnComentario = BarraInferior::botao(QStringLiteral("#1f2937"), barra);
    btnComentario->setText(t(QStringLiteral("comanda.btn_comentario")));
    connect(btnComentario, &QPushButton::clicked, this, &ComandaWidget::acaoComentario);

    layout->addWidget(btnGestao);
    layout->addWidget(btnMesas);
    layout->addStretch();
    layout->addWidget(btnComentario);
    return barra;
}

// The catalogue's families that hold items, in its order. The items are
// counted in one pass: a large catalogue would otherwise be walked once per
// family.
QList<ComandaWidget::ConteudoFamilia> ComandaWidget::familiasComArtigos() const
{
    QHash<int, int> artigosPorFamilia;
    artigosPorFamilia.reserve(familiasLidas.size());
    for (const Artigo &artigo : std::as_const(artigos))
        ++artigosPorFamilia[artigo.familiaId];
    QList<ConteudoFamilia> tiles;
    for (int p = 0; p < familiasLidas.size(); ++p) {
        const QVariantMap familia = familiasLidas.at(p).toMap();
        const int id = familia.value(QStringLiteral("id")).toInt();
        const int nArtigos = artigosPorFamilia.value(id);
        if (nArtigos == 0)
            continue;
        QString cor = familia.value(QStringLiteral("cor_hex")).toString();
        if (cor.isEmpty())
            cor = CORES.at(p % CORES.size());
        tiles.append({id, familia.value(QStringLiteral("nome")).toString(),
                      t(QStringLiteral("familias.artigos_count"), {{QStringLiteral("n"), nArtigos}}), cor,
                      familia.value(QStringLiteral("img")).toString()});
    }
    return tiles;
}

QWidget *ComandaWidget::construirPainelFamilias()
{
    // Made inside the catalogue stack, as every tile is made inside its
    // grid: a widget moved into a styled parent is styled again.
    auto *pagina = new QWidget(stackCatalogo);
    pagina->setAttribute(Qt::WA_StyledBackground);
    pagina->setStyleSheet(QStringLiteral("background-color: #111827;"));
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    lblFamiliasTitulo = new QLabel(t(QStringLiteral("familias.titulo")), pagina);
    lblFamiliasTitulo->setStyleSheet(
        QStringLiteral("font-size: 14px; font-weight: bold; color: #6b7280; letter-spacing: 1px;"));
    layout->addWidget(lblFamiliasTitulo);

    conteudoFamilias = new QWidget;
    grelhaFamilias = criarGrelhaTiles(conteudoFamilias);
    areaFamilias = criarAreaDeslizante(conteudoFamilias);
    conteudoFamilias->setStyleSheet(TileFamilia::estiloDaGrelha());
    layout->addWidget(areaFamilias, 1);
    // Styled now, while it holds no tile: a widget's first styling goes
    // through all it holds, and would style the tiles out of view too.
    conteudoFamilias->ensurePolished();
    QScrollBar *barra = areaFamilias->verticalScrollBar();
    connect(barra, &QScrollBar::valueChanged, this, &ComandaWidget::mostrarTilesEmVista);
    connect(barra, &QScrollBar::rangeChanged, this, &ComandaWidget::mostrarTilesEmVista);
    return pagina;
}

// Each family's tile is built once and changed in place: a catalogue change
// costs the tiles it changes, and a table opened again costs none. A tile
// goes when its family has no item left to sell.
void ComandaWidget::mostrarPaginaFamilias()
{
    const QList<ConteudoFamilia> familias = familiasComArtigos();
    const bool aviso = !erroCatalogo.isEmpty();
    const auto mesmaFamilia = [](const ConteudoFamilia &f, const TileFamilia *t) { return f.id == t->conteudo().id; };
    const bool mesmosTiles =
        std::equal(familias.cbegin(), familias.cend(), tilesFamilias.cbegin(), tilesFamilias.cend(), mesmaFamilia);
    const bool outraDisposicao = !mesmosTiles || aviso != (btnLerCatalogo != nullptr);
    // Tiles placed on a page in view would each lay the grid out again as
    // they are shown: the grid is hidden while they change and shown once.
    const bool emVista = outraDisposicao && conteudoFamilias->isVisible();
    if (emVista)
        conteudoFamilias->hide();
    const bool outraPasta = pastaImagensBase != pastaImagensMostrada;
    pastaImagensMostrada = pastaImagensBase;
    QHash<int, TileFamilia *> anteriores;
    anteriores.reserve(tilesFamilias.size());
    for (TileFamilia *tile : std::as_const(tilesFamilias))
        anteriores.insert(tile->conteudo().id, tile);
    QList<TileFamilia *> tiles;
    tiles.reserve(familias.size());
    for (const ConteudoFamilia &familia : familias) {
        TileFamilia *tile = anteriores.take(familia.id);
        if (!tile) {
            tile = new TileFamilia(familia, conteudoFamilias);
        } else {
            const bool outraImagem = outraPasta || familia.img != tile->conteudo().img;
            tile->mostrar(familia);
            if (outraImagem && tile->construido())
                tile->definirImagem(carregarImagemTile(familia.img));
        }
        tiles.append(tile);
    }
    if (outraDisposicao) {
        qDeleteAll(anteriores);
        tilesFamilias = tiles;
        mostrarAvisoCatalogo(aviso);
        disporTilesFamilias();
    }
    if (emVista)
        conteudoFamilias->show();
    areaFamilias->verticalScrollBar()->setValue(0);
    mostrarTilesEmVista();
    lblFamiliasTitulo->setText(t(QStringLiteral("familias.titulo")));
    stackCatalogo->setCurrentIndex(0);
}

// A tile is made whole and shown once its row comes into view (the screen's
// height, while the page has not been laid out): the tiles of a large
// catalogue are styled and painted as they are reached, not all at a table's
// first opening. Shown ones stay shown.
void ComandaWidget::mostrarTilesEmVista()
{
    const int passo = TileFamilia::ALTURA + grelhaFamilias->verticalSpacing();
    // Before the screen has ever been laid out its view has no height yet:
    // the screen's is the most it can have.
    const QScreen *ecra = screen(); // none while no display is connected
    const int altura = testAttribute(Qt::WA_Resized)
                           ? areaFamilias->viewport()->height()
                           : qMax(areaFamilias->viewport()->height(), ecra ? ecra->geometry().height() : 0);
    const int topo = areaFamilias->verticalScrollBar()->value();
    const qsizetype inicio = qsizetype(topo / passo) * COLUNAS_TILES;
    const qsizetype fim = qMin(tilesFamilias.size(), qsizetype((topo + altura) / passo + 1) * COLUNAS_TILES);
    // Each tile shown would lay the whole grid out again: it is laid out
    // once, after them.
    grelhaFamilias->setEnabled(false);
    for (qsizetype i = inicio; i < fim; ++i) {
        TileFamilia *tile = tilesFamilias.at(i);
        if (!tile->construido()) {
            tile->construir(carregarImagemTile(tile->conteudo().img));
            connect(tile->botao(), &QPushButton::clicked, this,
                    [this, tile] { mostrarArtigos(tile->conteudo().id, tile->conteudo().nome); });
        }
        tile->show();
    }
    grelhaFamilias->setEnabled(true);
}

// While the catalogue cannot be read, the families page offers to read it
// again: with no tiles the operator would have nothing to touch once the
// disk answers.
void ComandaWidget::mostrarAvisoCatalogo(bool mostrar)
{
    delete btnLerCatalogo;
    btnLerCatalogo = nullptr;
    if (!mostrar)
        return;
    btnLerCatalogo = new QPushButton(t(QStringLiteral("comanda.catalogo_ler_de_novo")), conteudoFamilias);
    btnLerCatalogo->setObjectName(QStringLiteral("btnLerCatalogo"));
    btnLerCatalogo->setMinimumHeight(110);
    btnLerCatalogo->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1f2937; border: 2px solid #e94560; color: #d1d5db; border-radius: 12px; "
        "font-size: 14px; padding: 8px; }QPushButton:pressed { background: #374151; }"));
    // Queued: reading it again takes this button away.
    connect(btnLerCatalogo, &QPushButton::clicked, this, &ComandaWidget::lerCatalogoDeNovo, Qt::QueuedConnection);
}

// The tiles in the catalogue's order, six to a row, or the button that
// reads the catalogue again alone on the first row.
void ComandaWidget::disporTilesFamilias()
{
    while (QLayoutItem *item = grelhaFamilias->takeAt(0))
        delete item;
    for (int r = 0; r < grelhaFamilias->rowCount(); ++r)
        grelhaFamilias->setRowStretch(r, 0);
    for (int i = 0; i < tilesFamilias.size(); ++i)
        grelhaFamilias->addWidget(tilesFamilias.at(i), i / COLUNAS_TILES, i % COLUNAS_TILES);
    int nTiles = int(tilesFamilias.size());
    if (btnLerCatalogo) {
        grelhaFamilias->addWidget(btnLerCatalogo, 0, 0, 1, COLUNAS_TILES);
        nTiles = COLUNAS_TILES;
    }
    fecharGrelha(grelhaFamilias, nTiles);
}

QWidget *ComandaWidget::construirPainelArtigos()
{
    auto *pagina = new QWidget;
    pagina->setAttribute(Qt::WA_StyledBackground);
    pagina->setStyleSheet(QStringLiteral("background-color: #111827;"));
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto *topo = new QHBoxLayout;
    btnVoltarFamilias = new QPushButton(t(QStringLiteral("familias.voltar")), pagina);
    btnVoltarFamilias->setFixedWidth(110);
    btnVoltarFamilias->setStyleSheet(estiloBotaoTransparente(ALTURA_VOLTAR_FAMILIAS));
    connect(btnVoltarFamilias, &QPushButton::clicked, this, &ComandaWidget::mostrarFamilias);
    topo->addWidget(btnVoltarFamilias);
    topo->addSpacing(12);
    lblFamiliaTitulo = new RotuloEncurtado(QString(), pagina, RotuloEncurtado::Pedido::TextoInteiro);
    lblFamiliaTitulo->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #f9fafb;"));
    topo->addWidget(lblFamiliaTitulo);
    topo->addStretch();
    layout->addLayout(topo);

    auto *conteudo = new QWidget;
    grelhaArtigos = criarGrelhaTiles(conteudo);
    layout->addWidget(criarAreaDeslizante(conteudo), 1);
    return pagina;
}

QWidget *ComandaWidget::construirPainelComanda()
{
    auto *painel = new QWidget(this);
    painel->setAttribute(Qt::WA_StyledBackground);
    painel->setStyleSheet(QStringLiteral("background-color: #1f2937;"));
    painel->setMinimumWidth(300);
    painel->setMaximumWidth(380);
    auto *exterior = new QVBoxLayout(painel);
    exterior->setContentsMargins(0, 0, 0, 0);

    auto *conteudo = new QWidget;
    auto *layout = new QVBoxLayout(conteudo);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *area = criarAreaDeslizante(conteudo);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    exterior->addWidget(area);

    layout->addWidget(construirCartaoInfo());

    listaComanda = new QListWidget(conteudo);
    listaComanda->setMinimumHeight(140);
    listaComanda->viewport()->installEventFilter(this);
    listaComanda->setStyleSheet(QStringLiteral(
        "QListWidget { background: #111827; border: 1px solid #374151; border-radius: 8px; color: #f9fafb; "
        "font-size: 13px; }"
        "QListWidget::item { padding: 0px; border-bottom: %1px solid #1f2937; }"
        "QListWidget::item:selected { background: #374151; color: white; }"
        "QListWidget::item:hover { background: #2d3748; }"
        "QWidget#linhaComanda { background: transparent; }"
        "QLabel#linhaNome { color: #f9fafb; font-size: 12px; }"
        "QLabel#linhaUnitario { color: #6b7280; font-size: 10px; }"
        "QLabel#linhaQuantidade { color: #f9fafb; font-size: 14px; font-weight: bold; }"
        "QLabel#linhaValor { color: #f59e0b; font-size: 12px; font-weight: bold; }"
        "QLabel#linhaComentarios { color: #9ca3af; font-size: 10px; font-style: italic; }").arg(BORDA_ITEM));
    layout->addWidget(listaComanda, 1);
    layout->addWidget(construirAvisoConta(conteudo), 1);

    auto *linha = new QFrame(conteudo);
    linha->setFrameShape(QFrame::HLine);
    linha->setFixedHeight(1);
    linha->setStyleSheet(QStringLiteral("background-color: #374151; border: none;"));
    layout->addWidget(linha);

    auto *totalLinha = new QHBoxLayout;
    lblTotalCaption = new QLabel(t(QStringLiteral("comanda.total")), conteudo);
    lblTotalCaption->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; color: #f9fafb;"));
    lblTotal = new QLabel(AppFiscal::moeda() + QStringLiteral("0,00"), conteudo);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotal->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #f59e0b;"));
    totalLinha->addWidget(lblTotalCaption);
    totalLinha->addWidget(lblTotal, 1);
    layout->addLayout(totalLinha);

    layout->addWidget(construirBotoesComanda());
    return painel;
}

// An account that could not be read is no empty bill: in the list's place,
// the screen says so, with the disk's words, and offers to read it again.
QWidget *ComandaWidget::construirAvisoConta(QWidget *pai)
{
    auto *aviso = new AvisoDeLeitura(QStringLiteral("avisoConta"), QStringLiteral("lblAvisoConta"),
                                     QStringLiteral("btnLerConta"), 1, pai);
    avisoConta = aviso;
    lblAvisoConta = aviso->rotulo();
    btnLerConta = aviso->botao();
    btnLerConta->setText(t(QStringLiteral("comanda.conta_ler_de_novo")));
    connect(btnLerConta, &QPushButton::clicked, this, &ComandaWidget::lerContaDeNovo);
    avisoConta->hide();
    return avisoConta;
}

QWidget *ComandaWidget::construirCartaoInfo()
{
    auto *cartao = new QWidget;
    cartao->setObjectName(QStringLiteral("cartaoInfo"));
    cartao->setAttribute(Qt::WA_StyledBackground);
    cartao->setStyleSheet(QStringLiteral(
        "QWidget#cartaoInfo { background: #111827; border-radius: 6px; border: 1px solid #374151; }"));
    auto *layout = new QVBoxLayout(cartao);
    layout->setContentsMargins(10, 8, 10, 6);
    layout->setSpacing(2);

    const QString estiloLegenda = QStringLiteral(
        "font-size: 11px; color: #6b7280; font-weight: bold; background: transparent; border: none;");
    auto *legendas = new QHBoxLayout;
    lblMesaCaption = new QLabel(t(QStringLiteral("comanda.mesa_label")), cartao);
    lblMesaCaption->setStyleSheet(estiloLegenda);
    lblOperadorCaption = new QLabel(t(QStringLiteral("comanda.operador_label")), cartao);
    lblOperadorCaption->setStyleSheet(estiloLegenda);
    lblOperadorCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    legendas->addWidget(lblMesaCaption);
    legendas->addStretch();
    legendas->addWidget(lblOperadorCaption);
    layout->addLayout(legendas);

    auto *nomes = new QHBoxLayout;
    lblMesaInfo = new RotuloEncurtado(QStringLiteral("—"), cartao);
    lblMesaInfo->setObjectName(QStringLiteral("lblMesaInfo"));
    lblMesaInfo->setStyleSheet(QStringLiteral(
        "font-size: 15px; font-weight: bold; color: #f9fafb; background: transparent; border: none;"));
    lblOperadorInfo = new RotuloEncurtado(QStringLiteral("—"), cartao, RotuloEncurtado::Pedido::AteMetadeDoPai);
    lblOperadorInfo->setObjectName(QStringLiteral("lblOperadorInfo"));
    lblOperadorInfo->setStyleSheet(
        QStringLiteral("font-size: 13px; color: #d1d5db; background: transparent; border: none;"));
    lblOperadorInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    nomes->addWidget(lblMesaInfo, 1); // the spare room, and no more
    nomes->addWidget(lblOperadorInfo);
    layout->addLayout(nomes);
    return cartao;
}

QWidget *ComandaWidget::construirBotoesComanda()
{
    auto *botoes = new QWidget;
    auto *layout = new QHBoxLayout(botoes);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ESPACO_BOTOES_COMANDA);

    btnImprimirConta = new QPushButton(textoImprimirConta(), botoes);
    btnImprimirConta->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1e293b; border: 1px solid #374151; color: #d1d5db; border-radius: 8px; "
        "font-size: 12px; font-weight: bold; %1 }"
        "QPushButton:hover, QPushButton:pressed { background: #f59e0b; border-color: #f59e0b; color: #111827; }")
                                        .arg(alturaBotaoComanda()));
    btnLimpar = new QPushButton(t(QStringLiteral("comanda.limpar")), botoes);
    btnLimpar->setStyleSheet(QStringLiteral(
        "QPushButton { background: #991b1b; border: none; color: white; border-radius: 8px; font-size: 12px; "
        "font-weight: bold; %1 }QPushButton:hover { background: #b91c1c; }")
                                 .arg(alturaBotaoComanda()));
    btnPagar = new QPushButton(t(QStringLiteral("comanda.pagar")), botoes);
    btnPagar->setStyleSheet(QStringLiteral(
        "QPushButton { background: #16a34a; border: none; color: white; border-radius: 8px; font-size: 14px; "
        "font-weight: bold; %1 }QPushButton:hover { background: #15803d; }"
        "QPushButton:pressed { background: #14532d; }")
                                .arg(alturaBotaoComanda()));
    // Each button gets at least the width of its text and padding while the
    // row has room; the row itself never grows past the panel, which may be
    // only 300 px wide.
    botoes->setFixedHeight(ALTURA_BOTOES_COMANDA);
    for (QPushButton *botao : {btnImprimirConta, btnLimpar, btnPagar}) {
        botao->setMinimumWidth(1);
        botao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        layout->addWidget(botao); // equal stretch would cut the longest text first
    }
    connect(btnImprimirConta, &QPushButton::clicked, this, &ComandaWidget::acaoImprimirConta);
    connect(btnLimpar, &QPushButton::clicked, this, &ComandaWidget::acaoLimpar);
    connect(btnPagar, &QPushButton::clicked, this, &ComandaWidget::onPagar);
    return botoes;
}

// ---- Catalogue tiles ----

QPixmap ComandaWidget::carregarImagemTile(const QString &nome) const
{
    return loadTilePixmap(nome, pastaImagensBase);
}

QWidget *ComandaWidget::criarTileArtigo(const Artigo &artigo)
{
    const QString cor = artigo.corHex.isEmpty() ? QString::fromLatin1(COR_ARTIGO_SEM_FAMILIA) : artigo.corHex;
    QWidget *tile = criarTileBase(130, 10);
    auto *camadas = static_cast<QStackedLayout *>(tile->layout());

    auto *fotografia = new QLabel;
    fotografia->setAlignment(Qt::AlignCenter);
    fotografia->setAttribute(Qt::WA_TransparentForMouseEvents);
    fotografia->setStyleSheet(QStringLiteral("background: transparent;"));
    fotografia->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    fotografia->setMinimumWidth(0);
    const QPixmap pixmap = carregarImagemTile(artigo.img);
    if (!pixmap.isNull())
        fotografia->setPixmap(pixmap.scaled(240, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    camadas->addWidget(fotografia);

    auto *texto = new QWidget;
    texto->setAttribute(Qt::WA_TransparentForMouseEvents);
    texto->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layoutTexto = new QVBoxLayout(texto);
    layoutTexto->setContentsMargins(0, 0, 0, 0);
    layoutTexto->setSpacing(0);
    auto *topo = new QHBoxLayout;
    topo->setContentsMargins(0, 4, 6, 0);
    topo->addStretch();
    auto *preco = new QLabel(AppFiscal::moeda() + precoComVirgula(artigo.preco));
    preco->setStyleSheet(QStringLiteral("background: rgba(0,0,0,180); color: #f59e0b; font-size: 11px; "
                                        "font-weight: bold;border-radius: 4px; padding: 2px 5px;"));
    topo->addWidget(preco);
    layoutTexto->addLayout(topo);
    layoutTexto->addStretch();
    auto *nome = new RotuloQuebrado(artigo.designacao);
    nome->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nome->setStyleSheet(QStringLiteral("background: rgba(0,0,0,170); color: white; font-size: 12px; "
                                       "font-weight: bold;padding: 4px 8px; border-bottom-left-radius: 8px; "
                                       "border-bottom-right-radius: 8px;"));
    layoutTexto->addWidget(nome);
    camadas->addWidget(texto);

    QPushButton *botao = criarBotaoTile(cor, 10);
    connect(botao, &QPushButton::clicked, this, [this, artigo] { adicionarArtigo(artigo); });
    camadas->addWidget(botao);
    return tile;
}

void ComandaWidget::mostrarFamilias()
{
    stackCatalogo->setCurrentIndex(0);
}

void ComandaWidget::mostrarArtigos(int familia_id, QString familia_nome)
{
    lblFamiliaTitulo->definirTexto(familia_nome);
    while (QLayoutItem *item = grelhaArtigos->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int r = 0; r < grelhaArtigos->rowCount(); ++r)
        grelhaArtigos->setRowStretch(r, 0);
    int nTiles = 0;
    for (const Artigo &artigo : std::as_const(artigos)) {
        if (artigo.familiaId != familia_id)
            continue;
        grelhaArtigos->addWidget(criarTileArtigo(artigo), nTiles / COLUNAS_TILES, nTiles % COLUNAS_TILES);
        ++nTiles;
    }
    fecharGrelha(grelhaArtigos, nTiles);
    stackCatalogo->setCurrentIndex(1);
}

void ComandaWidget::retraduzir()
{
    btnVoltar->setText(t(QStringLiteral("comanda.voltar")));
    lblMesaCabecalho->definirTexto(t(QStringLiteral("comanda.mesa_default")));
    btnGestao->setText(t(QStringLiteral("nav.gestao")));
    btnMesas->setText(t(QStringLiteral("nav.mesas")));
    btnVoltarFamilias->setText(t(QStringLiteral("familias.voltar")));
    lblMesaCaption->setText(t(QStringLiteral("comanda.mesa_label")));
    lblOperadorCaption->setText(t(QStringLiteral("comanda.operador_label")));
    lblTotalCaption->setText(t(QStringLiteral("comanda.total")));
    btnPagar->setText(t(QStringLiteral("comanda.pagar")));
    btnImprimirConta->setText(textoImprimirConta());
    btnLimpar->setText(t(QStringLiteral("comanda.limpar")));
    btnComentario->setText(t(QStringLiteral("comanda.btn_comentario")));
    btnLerConta->setText(t(QStringLiteral("comanda.conta_ler_de_novo")));
    mostrarAvisoConta();
}

// ---- Loading a table ----

void ComandaWidget::carregarMesa(int mesa_id, const QString &mesa_nome, int operador_id,
                                 const QString &operador_nome)
{
    mesaId = mesa_id;
    mesaNome = mesa_nome;
    operadorId = operador_id;
    itens.clear();
    consultaIds.clear();
    operadorNome = operador_nome.isEmpty() ? QString::number(operador_id) : operador_nome;

    lblMesaCabecalho->definirTexto(QStringLiteral("🍽  ") + mesaNome);
    lblMesaInfo->definirTexto(mesaNome, QStringLiteral("  ▼"));
    lblOperadorInfo->definirTexto(operadorNome);

    const bool contaPronta = carregarConta();
    confirmadoPorArtigo = somarPorArtigo(itens);

    const bool catalogoLido = lerCatalogo();
    mostrarPaginaFamilias();
    mostrarComanda();
    // One box for one touch: the families page tells of the catalogue too.
    if (!contaPronta)
        mostrarErroConta();
    else if (!catalogoLido)
        mostrarErroCatalogo();
}

// The sellable catalogue with its families and production routes. A failed
// read leaves it empty, and the families page offers to read it again:
// routes read in part would keep items from their sections.
bool ComandaWidget::lerCatalogo()
{
    erroCatalogo.clear();
    if (!db->artigosComRotas(artigos, mapaSeccoes, erroCatalogo) || !db->familias(familiasLidas, erroCatalogo)) {
        artigos.clear();
        familiasLidas.clear();
        mapaSeccoes.clear();
        if (erroCatalogo.isEmpty())
            erroCatalogo = t(QStringLiteral("comanda.erro_desconhecido"));
        return false;
    }
    pastaImagensBase = db->configStr(chavePastaImagens(), BASE_IMG_PATH);
    return true;
}

// Reads again what the disk did not give: the catalogue and the table's
// account, which the screen could not show either.
void ComandaWidget::lerCatalogoDeNovo()
{
    const bool lido = lerCatalogo();
    mostrarPaginaFamilias();
    if (!tentarConta())
        return;
    if (!lido)
        mostrarErroCatalogo();
}

void ComandaWidget::mostrarErroCatalogo()
{
    Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")),
                          t(QStringLiteral("comanda.catalogo_erro"), {{QStringLiteral("erro"), erroCatalogo}}));
}

// The table's first open account, or a new one. An account that cannot be
// read or opened leaves the order without one (contaId -1): nothing can be
// added until a later touch reads or opens it, so nothing is ever written
// over an account that could not be read.
bool ComandaWidget::carregarConta()
{
    erroConta.clear();
    contaId = 0;
    if (mesaId < 1)
        return true;
    QList<ContaAberta> contas;
    if (!db->contasAbertas(mesaId, contas, erroConta)) {
        contaId = -1;
        chaveErroConta = QStringLiteral("comanda.conta_erro");
        return false;
    }
    if (!contas.isEmpty()) {
        contaId = contas.first().id;
        itens = contas.first().itens;
        return true;
    }
    contaId = db->abrirConta(mesaId, operadorId, QString());
    if (contaId < 1) {
        contaId = -1;
        erroConta = db->ultimoErro();
        chaveErroConta = QStringLiteral("comanda.conta_abrir_erro");
        return false;
    }
    return true;
}

bool ComandaWidget::contaDisponivel() const
{
    return mesaId < 1 || contaId > 0;
}

// What could not be done with the table's account, and the disk's words.
QString ComandaWidget::textoErroConta() const
{
    const QString erro = erroConta.isEmpty() ? t(QStringLiteral("comanda.erro_desconhecido")) : erroConta;
    return t(chaveErroConta, {{QStringLiteral("erro"), erro}});
}

void ComandaWidget::mostrarErroConta()
{
    Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")), textoErroConta());
}

// The notice's button: the account, and the catalogue when it could not be
// read either, so one touch brings back what the disk did not give.
void ComandaWidget::lerContaDeNovo()
{
    if (tentarConta() && !erroCatalogo.isEmpty())
        lerCatalogoDeNovo();
}

// A table whose account could not be read or opened tries again at the next
// touch, and the order goes on once the disk answers: the error the screen
// kept is never shown in place of a new attempt.
bool ComandaWidget::tentarConta()
{
    if (contaDisponivel())
        return true;
    if (!carregarConta()) {
        mostrarAvisoConta();
        mostrarErroConta();
        return false;
    }
    confirmadoPorArtigo = somarPorArtigo(itens);
    mostrarComanda();
    return true;
}

// ---- Editing the order ----

void ComandaWidget::adicionarArtigo(Artigo artigo)
{
    if (!tentarConta())
        return;
    const CaixaInfo caixa = db->caixaEstado(1);
    if (!caixa.estadoLido) {
        // Not read is not closed: the disk is named and the till left alone.
        Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")), caixa.erro);
        return;
    }
    if (!caixa.aberta) {
        Dialogos::avisar(this, t(QStringLiteral("caixa.fechada_bloqueio_titulo")),
                         t(QStringLiteral("caixa.fechada_bloqueio_msg")));
        emit irCaixa();
        return;
    }
    if (artigo.id > 0) {
        for (ItemComanda &linha : itens) {
            if (linha.artigoId == artigo.id && linha.comentarios.isEmpty()) {
                linha.quantidade += 1.0;
                atualizarComanda();
                return;
            }
        }
    }
    ItemComanda nova;
    nova.artigoId = artigo.id;
    nova.codigo = artigo.codigo;
    nova.designacao = artigo.designacao;
    nova.precoUnit = artigo.preco;
    nova.iva = artigo.ivaCodigo.isEmpty() ? artigo.iva : AppFiscal::taxaPorCodigo(artigo.ivaCodigo);
    nova.quantidade = 1.0;
    itens.append(nova);
    atualizarComanda();
}

QList<double> ComandaWidget::confirmadoPorItem() const
{
    QMap<int, double> restante = confirmadoPorArtigo;
    QList<double> partes;
    for (const ItemComanda &linha : itens) {
        const double disponivel = restante.value(linha.artigoId, 0.0);
        const double usado = qMin(linha.quantidade, disponivel);
        restante[linha.artigoId] = disponivel - usado;
        partes.append(usado);
    }
    return partes;
}

double ComandaWidget::calcularTotal() const
{
    double total = 0.0;
    for (const ItemComanda &linha : itens)
        total += linha.total();
    return fis_arredondarCent(total);
}

QString ComandaWidget::unidadeDoArtigo(int artigoId) const
{
    for (const Artigo &artigo : artigos) {
        if (artigo.id == artigoId)
            return artigo.unidade;
    }
    return QStringLiteral("un");
}

void ComandaWidget::atualizarComanda()
{
    mostrarComanda();
    if (contaId > 0 && !db->atualizarConta(contaId, itens, calcularTotal()))
        Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")), db->ultimoErro());
}

// An account just read is shown, not written back over itself.
void ComandaWidget::mostrarComanda()
{
    // A refresh leaves no row selected, as a list built anew would.
    listaComanda->clearSelection();
    listaComanda->setCurrentRow(-1);
    linhaParaItem.clear();
    const bool nadaConfirmado = confirmadoPorArtigo.isEmpty();
    const QList<double> partes = confirmadoPorItem();

    QMap<int, GrupoConfirmado> grupos;
    QList<int> ordemGrupos;
    for (int i = 0; i < itens.size(); ++i) {
        if (partes.at(i) <= 0)
            continue;
        const int artigoId = itens.at(i).artigoId;
        if (!grupos.contains(artigoId)) {
            grupos.insert(artigoId, GrupoConfirmado{0.0, i, 0});
            ordemGrupos.append(artigoId);
        }
        grupos[artigoId].qtd += partes.at(i);
        grupos[artigoId].nLinhas += 1;
    }
    for (int artigoId : std::as_const(ordemGrupos)) {
        const GrupoConfirmado &grupo = grupos[artigoId];
        const ItemComanda &primeira = itens.at(grupo.indicePrimeiro);
        const bool semPendente = primeira.quantidade - partes.at(grupo.indicePrimeiro) <= 0;
        mostrarLinha(linhaParaItem.size(), grupo.indicePrimeiro, primeira, grupo.qtd, false,
                     grupo.nLinhas == 1 && semPendente);
    }
    for (int i = 0; i < itens.size(); ++i) {
        const double pendente = itens.at(i).quantidade - partes.at(i);
        if (pendente > 0)
            mostrarLinha(linhaParaItem.size(), i, itens.at(i), pendente, !nadaConfirmado, true);
    }
    // Rows left over go through the list, which lets their widgets go once
    // the event that caused the refresh (maybe a touch on one of them) is over.
    while (listaComanda->count() > linhaParaItem.size())
        delete listaComanda->takeItem(listaComanda->count() - 1);
    // The list places its rows again by itself only when rows come or go.
    if (alturasMudaram)
        listaComanda->doItemsLayout();
    alturasMudaram = false;

    // An account that could not be read is not an empty bill.
    lblTotal->setText(contaDisponivel() ? AppFiscal::moeda() + QString::number(calcularTotal(), 'f', 2)
                                        : QStringLiteral("—"));
    mostrarAvisoConta();
}

void ComandaWidget::mostrarAvisoConta()
{
    const bool disponivel = contaDisponivel();
    if (!disponivel)
        lblAvisoConta->definirTexto(textoErroConta());
    listaComanda->setVisible(disponivel);
    avisoConta->setVisible(!disponivel);
}

void ComandaWidget::mostrarLinha(int linha, int indice, const ItemComanda &item, double qtd, bool destaque,
                                 bool comComentarios)
{
    QListWidgetItem *entrada = listaComanda->item(linha);
    if (!entrada)
        entrada = new QListWidgetItem(listaComanda);
    auto *widget = static_cast<LinhaLista *>(listaComanda->itemWidget(entrada));
    if (!widget) {
        widget = new LinhaLista(this, listaComanda->viewport());
        widget->installEventFilter(this);
        // Dressed by the list's style sheet now, so its height below is the shown one.
        widget->ensurePolished();
        listaComanda->setItemWidget(entrada, widget);
    }
    linhaParaItem.append(indice);

    const QString unidade = unidadeDoArtigo(item.artigoId).trimmed().toLower();
    const bool medida = unidadeMedida(unidade);
    widget->mostrar(indice, item.designacao,
                    QString::number(item.precoUnit, 'f', 2) + QLatin1Char('/')
                        + (medida ? unidade : t(QStringLiteral("comanda.unidade_generica"))),
                    medida ? QString::number(qtd, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','))
                           : QString::number(static_cast<qint64>(qtd)),
                    medida,
                    QStringLiteral("%1 %2").arg(QString::number(item.precoUnit * qtd, 'f', 2), AppFiscal::moeda()),
                    destaque, comComentarios ? item.comentarios.join(QStringLiteral(", ")) : QString());
    medirLinha(entrada);
}

// A row's comments wrap: it is as tall as they are at the list's width.
void ComandaWidget::medirLinha(QListWidgetItem *entrada)
{
    QWidget *linha = listaComanda->itemWidget(entrada);
    if (!linha)
        return; // a row being added: measured once it has its widget
    const int largura = listaComanda->viewport()->width();
    const int altura = linha->hasHeightForWidth() ? linha->heightForWidth(largura) : linha->sizeHint().height();
    const QSize tamanho(0, altura + BORDA_ITEM);
    if (entrada->sizeHint() == tamanho)
        return;
    entrada->setSizeHint(tamanho);
    alturasMudaram = true;
}

// A row is measured again when the list's width changes (when it is first
// shown, when its scroll bar comes or goes) and when the row's own contents
// change size (its comments broken anew, its style applied once shown).
bool ComandaWidget::eventFilter(QObject *alvo, QEvent *evento)
{
    const bool larguraMudou = evento->type() == QEvent::Resize && alvo == listaComanda->viewport();
    if (larguraMudou || evento->type() == QEvent::LayoutRequest) {
        for (int i = 0; i < listaComanda->count(); ++i) {
            QListWidgetItem *entrada = listaComanda->item(i);
            if (larguraMudou || listaComanda->itemWidget(entrada) == alvo)
                medirLinha(entrada);
        }
        if (alturasMudaram)
            listaComanda->doItemsLayout();
        alturasMudaram = false;
    }
    return QWidget::eventFilter(alvo, evento);
}

bool ComandaWidget::verificarPermissao(const QString &grupo)
{
    QString erro;
    if (db && db->operadorPodePermissao(operadorId, grupo, erro))
        return true;
    // Rights that could not be read refuse all the same, naming the disk.
    if (!erro.isEmpty())
        Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")), erro);
    else
        Dialogos::avisar(this, t(QStringLiteral("perm.negado_titulo")), t(QStringLiteral("perm.negado_msg")));
    return false;
}

void ComandaWidget::editarQuantidade(int i)
{
    if (i < 0 || i >= itens.size() || !verificarPermissao(QStringLiteral("venda_alterar_quantidade")))
        return;
    const int casas = DatabaseManager::casasDecimaisUnidade(unidadeDoArtigo(itens.at(i).artigoId));
    NumericKeypadDialog teclado(t(QStringLiteral("comanda.nova_quantidade")), itens.at(i).quantidade, this, false,
                                casas);
    if (Dialogos::executar(teclado) != QDialog::Accepted)
        return;
    itens[i].quantidade = teclado.valor();
    const int artigoId = itens.at(i).artigoId;
    int linhasDoArtigo = 0;
    for (const ItemComanda &linha : std::as_const(itens))
        linhasDoArtigo += linha.artigoId == artigoId ? 1 : 0;
    if (linhasDoArtigo == 1)
        confirmadoPorArtigo[artigoId] = itens.at(i).quantidade;
    atualizarComanda();
}

void ComandaWidget::editarPrecoUnitario(int i)
{
    if (i < 0 || i >= itens.size() || !verificarPermissao(QStringLiteral("venda_alterar_preco")))
        return;
    NumericKeypadDialog teclado(t(QStringLiteral("comanda.preco_unitario")), itens.at(i).precoUnit, this, true, 2);
    if (Dialogos::executar(teclado) != QDialog::Accepted)
        return;
    itens[i].precoUnit = teclado.valor();
    atualizarComanda();
}

void ComandaWidget::dialogoComentariosLinha(int i)
{
    if (i < 0 || i >= itens.size())
        return;
    QList<ComentarioGestao> catalogo;
    QString erro;
    if (!db->gestaoComentarios(catalogo, erro)) {
        Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")), erro);
        return;
    }
    if (catalogo.isEmpty()) {
        Dialogos::informar(this, t(QStringLiteral("comanda.comentarios_titulo")),
                           t(QStringLiteral("comanda.sem_comentarios_catalogo")));
        return;
    }

    QDialog dialogo(this);
    dialogo.setWindowTitle(t(QStringLiteral("comanda.comentarios_titulo")));
    dialogo.setMinimumWidth(320);
    dialogo.setStyleSheet(QStringLiteral(
        "QDialog { background: #111827; }"
        "QLabel, QCheckBox { color: #d1d5db; font-size: 13px; spacing: 8px; }"
        "QPushButton { background: #1f2937; border: 1px solid #374151; color: #d1d5db; padding: 6px 16px; "
        "min-width: 70px; }") + CaixaVisivel::regra(QStringLiteral("#16a34a")));
    auto *layout = new QVBoxLayout(&dialogo);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);

    auto *conteudo = new QWidget;
    auto *lista = new QVBoxLayout(conteudo);
    QList<CaixaComentario *> caixas;
    for (const ComentarioGestao &comentario : catalogo) {
        auto *caixa = new CaixaComentario(comentario.descricao, conteudo);
        caixa->setChecked(itens.at(i).comentarios.contains(comentario.descricao));
        lista->addWidget(caixa);
        caixas.append(caixa);
    }
    auto *area = criarAreaDeslizante(conteudo);
    area->setMaximumHeight(280);
    layout->addWidget(area);

    auto *botoes = new QDialogButtonBox(&dialogo);
    QPushButton *guardar = botoes->addButton(t(QStringLiteral("comum.guardar")), QDialogButtonBox::AcceptRole);
    guardar->setStyleSheet(QStringLiteral("background: #16a34a; border: none; color: white; font-weight: bold; "
                                          "border-radius: 6px; font-size: 13px; padding: 6px 16px; min-width: 70px;"));
    botoes->addButton(t(QStringLiteral("comum.cancelar")), QDialogButtonBox::RejectRole);
    connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);

    if (Dialogos::executar(dialogo) != QDialog::Accepted)
        return;
    QStringList escolhidos;
    for (const CaixaComentario *caixa : std::as_const(caixas)) {
        if (caixa->isChecked())
            escolhidos.append(caixa->comentario());
    }
    itens[i].comentarios = escolhidos;
    atualizarComanda();
}

int ComandaWidget::linhaSelecionada() const
{
    const QList<QListWidgetItem *> selecionados = listaComanda->selectedItems();
    if (selecionados.isEmpty())
        return -1;
    const int row = listaComanda->row(selecionados.first());
    return row < linhaParaItem.size() ? row : -1;
}

void ComandaWidget::acaoComentario()
{
    // Lines that could not be read are not "no lines".
    if (!tentarConta())
        return;
    if (itens.isEmpty()) {
        Dialogos::informar(this, t(QStringLiteral("comanda.comentario_sel_titulo")),
                           t(QStringLiteral("comanda.comentario_sel_msg")));
        return;
    }
    const int row = linhaSelecionada();
    dialogoComentariosLinha(row >= 0 ? linhaParaItem.at(row) : itens.size() - 1);
}

void ComandaWidget::acaoLimpar()
{
    if (!tentarConta())
        return;
    const int row = linhaSelecionada();
    if (row >= 0) {
        const int i = linhaParaItem.at(row);
        const bool valida = i >= 0 && i < itens.size();
        const bool confirmada = valida && confirmadoPorArtigo.value(itens.at(i).artigoId, 0.0) > 0;
        if (verificarPermissao(confirmada ? QStringLiteral("venda_anular_artigo_pos_conta")
                                          : QStringLiteral("venda_anular_artigo")))
            removerLinha(i);
        return;
    }
    if (itens.isEmpty() || !verificarPermissao(QStringLiteral("venda_limpar_conta")))
        return;
    if (!perguntarOkCancelar(this, t(QStringLiteral("comanda.limpar_titulo")), t(QStringLiteral("comanda.limpar_msg")),
                             false))
        return;
    itens.clear();
    consultaIds.clear();
    atualizarComanda();
}

void ComandaWidget::removerLinha(int row)
{
    if (row < 0 || row >= itens.size())
        return;
    itens.removeAt(row);
    atualizarComanda();
}

// The bill printed is the one stored, read again when it could not be.
void ComandaWidget::acaoImprimirConta()
{
    if (!tentarConta() || itens.isEmpty() || !verificarPermissao(QStringLiteral("venda_imprimir_conta")))
        return;
    const VendaResult resultado = db->registarConsulta(itens, mesaId, mesaNome, operadorId, contaId);
    if (!resultado.ok) {
        const QString chave = resultado.incerto ? QStringLiteral("comanda.consulta_incerta_msg")
                                                : QStringLiteral("comanda.consulta_erro_msg");
        Dialogos::avisar(this, t(QStringLiteral("comanda.consulta_erro_titulo")),
                         t(chave, {{QStringLiteral("erro"), resultado.erro}}));
        return;
    }
    const int id = static_cast<int>(resultado.docId);
    if (id >= 1 && !consultaIds.contains(id))
        consultaIds.append(id);
    ReceiptDialog recibo(mesaNome, operadorNome, itens, resultado, this);
    Dialogos::executar(recibo);
}

// ---- Leaving ----

// Items whose routes were not read would stay away from their sections: the
// routes are read again first, and a sending refused leaves the order as it
// was, nothing counted as sent.
bool ComandaWidget::enviarComandaSeccao()
{
    if (!erroCatalogo.isEmpty()) {
        const bool lido = lerCatalogo();
        mostrarPaginaFamilias();
        if (!lido) {
            mostrarErroCatalogo();
            return false;
        }
    }
    if (!EnvioProducao::enviarComandaSeccao(db, mesaId, mesaNome, operadorId, operadorNome, itens, mapaSeccoes, this))
        return false;
    confirmadoPorArtigo = somarPorArtigo(itens);
    return true;
}

void ComandaWidget::tentarVoltar()
{
    if (mesaId < 1 && !itens.isEmpty()) {
        Dialogos::avisar(this, t(QStringLiteral("comanda.balcao_titulo")),
                         t(QStringLiteral("comanda.balcao_bloqueado_msg")));
        return;
    }
    // Without its account the order on screen is not the table's: sending it
    // would cancel what the sections already received.
    if (mesaId >= 1 && contaDisponivel() && !enviarComandaSeccao())
        return;
    emit voltarPedido();
}

void ComandaWidget::onPagar()
{
    // The bill paid is the one stored, read again when it could not be.
    if (!tentarConta())
        return;
    if (itens.isEmpty()) {
        Dialogos::informar(this, t(QStringLiteral("comanda.vazia_titulo")), t(QStringLiteral("comanda.vazia_msg")));
        return;
    }
    if (!verificarPermissao(QStringLiteral("venda_fechar_conta")))
        return;
    if (mesaId >= 1 && !enviarComandaSeccao())
        return;
    emit irPagar(contaId, itens, calcularTotal(), consultaIds);
}
