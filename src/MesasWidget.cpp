#include "MesasWidget.h"

#include "AvisoDeLeitura.h"
#include "BarraInferior.h"
#include "DatabaseManager.h"
#include "I18n.h"
#include "PartesIguais.h"
#include "RotuloQuebrado.h"
#include "TextoSemAtalho.h"
#include "TileMesa.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const int LARGURA_TILE = 172;
const int MARGEM_LARGURA = 20;
const int LARGURA_AVISO = 720;

// One sheet for the whole map: the tiles take their colours from it by state.
const char *const ESTILO_MAPA =
    "QTabWidget::pane { border: none; }"
    "QTabBar { font-size: 15px; }" // the tabs' own size: a long title is shortened in the font it is drawn in
    "QTabBar::tab { background: #16213e; color: #a0aec0; padding: 10px 24px; font-size: 15px; border: none; }"
    "QTabBar::tab:selected { background: #0f3460; color: #e94560; border-bottom: 3px solid #e94560; }"
    "QScrollArea#paginaMesas { background: transparent; border: none; }"
    "QWidget#grelhaMesas { background: transparent; }"
    "QPushButton#tileMesa[estado=\"ocupada\"] { background-color: #922b21; border: 2px solid #e74c3c; color: white; "
    "border-radius: 10px; font-size: 13px; }"
    "QPushButton#tileMesa[estado=\"ocupada\"]:hover { background-color: #e74c3c; }"
    "QPushButton#tileMesa[estado=\"livre\"] { background-color: #1e6b3a; border: 2px solid #27ae60; color: white; "
    "border-radius: 10px; font-size: 13px; }"
    "QPushButton#tileMesa[estado=\"livre\"]:hover { background-color: #27ae60; }";

// The zones' tabs: "All", the first, is the program's own word and the
// default, so it stays whole. The zones share the rest of the bar, the
// longest names giving way first and ending in "…", so a short zone stays
// whole beside long ones.
class BarraZonas : public QTabBar
{
protected:
    QSize minimumTabSizeHint(int indice) const override
    {
        const QSize inteira = tabSizeHint(indice);
        if (indice == 0)
            return inteira;
        const int largura = std::min(inteira.width(), parteDasZonas());
        return {std::max(QTabBar::minimumTabSizeHint(indice).width(), largura), inteira.height()};
    }

private:
    int parteDasZonas() const
    {
        QList<int> inteiras;
        for (int i = 1; i < count(); ++i)
            inteiras << tabSizeHint(i).width();
        return PartesIguais::limite(inteiras, width() - (count() > 0 ? tabSizeHint(0).width() : 0));
    }
};

class AbasZonas : public QTabWidget
{
public:
    explicit AbasZonas(QWidget *pai) : QTabWidget(pai) { setTabBar(new BarraZonas); }
};
} // namespace

MesasWidget::MesasWidget(DatabaseManager *db, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    construirUI();
    atualizar();
}

int MesasWidget::colunasParaLargura(int largura) const
{
    return qMax(1, (largura - MARGEM_LARGURA) / LARGURA_TILE);
}

void MesasWidget::construirUI()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(construirCabecalho());

    m_lugarDoMapa = new QStackedWidget(this);
    m_tabs = new AbasZonas(m_lugarDoMapa);
    m_tabs->setStyleSheet(QLatin1String(ESTILO_MAPA));
    // A long zone name ends in "…" so every tab stays in view.
    m_tabs->setElideMode(Qt::ElideRight);
    connect(m_tabs, &QTabWidget::currentChanged, this, &MesasWidget::preencherPagina);
    m_lugarDoMapa->addWidget(m_tabs);
    m_lugarDoMapa->addWidget(construirAviso());
    layout->addWidget(m_lugarDoMapa, 1);

    layout->addWidget(construirBarraInferior());
}

QWidget *MesasWidget::construirCabecalho()
{
    auto *cabecalho = new QWidget(this);
    cabecalho->setFixedHeight(44);
    cabecalho->setStyleSheet(QStringLiteral("background-color: #0f172a; border-bottom: 1px solid #374151;"));
    auto *layout = new QHBoxLayout(cabecalho);
    layout->setContentsMargins(16, 4, 16, 4);

    m_titulo = new QLabel(t(QStringLiteral("mesas.titulo")), cabecalho);
    m_titulo->setStyleSheet(QStringLiteral(
        "font-size: 15px; font-weight: bold; color: #9ca3af; background: transparent; border: none;"));
    layout->addWidget(m_titulo);
    layout->addStretch();

    m_btnAtualizar = new QPushButton(t(QStringLiteral("mesas.atualizar")), cabecalho);
    m_btnAtualizar->setFixedSize(120, 32);
    // Without its own padding the window's 10 px above and below would leave
    // a 32 px button no room for its text.
    m_btnAtualizar->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1e293b; border: 1px solid #374151; color: #9ca3af; border-radius: 6px; "
        "font-size: 13px; min-height: 0; padding: 0; }QPushButton:hover { background: #374151; }"));
    connect(m_btnAtualizar, &QPushButton::clicked, this, &MesasWidget::atualizar);
    layout->addWidget(m_btnAtualizar);
    return cabecalho;
}

QWidget *MesasWidget::construirBarraInferior()
{
    auto *barra = new QWidget(this);
    barra->setFixedHeight(52);
    barra->setStyleSheet(QStringLiteral("background-color: #0d1117; border-top: 1px solid #374151;"));
    auto *layout = new QHBoxLayout(barra);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);

    m_btnBalcao = BarraInferior::botao(QStringLiteral("#1e6b3a"), barra);
    m_btnCaixa = BarraInferior::botao(QStringLiteral("#8e6b1f"), barra);
    m_btnGestao = BarraInferior::botao(QStringLiteral("#1f2937"), barra);
    m_btnMesas = BarraInferior::botao(QStringLiteral("#1f2937"), barra);
    m_btnBalcao->setText(t(QStringLiteral("nav.balcao")));
    m_btnCaixa->setText(t(QStringLiteral("nav.caixa")));
    m_btnGestao->setText(t(QStringLiteral("nav.gestao")));
    m_btnMesas->setText(t(QStringLiteral("nav.mesas")));
    for (QPushButton *b : {m_btnBalcao, m_btnCaixa, m_btnGestao, m_btnMesas})
        layout->addWidget(b);
    layout->addStretch();

    // Id 0 and this fixed, untranslated name stand for the counter.
    connect(m_btnBalcao, &QPushButton::clicked, this, [this] { emit mesaSelecionada(0, QStringLiteral("Balcão")); });
    connect(m_btnCaixa, &QPushButton::clicked, this, &MesasWidget::irCaixa);
    connect(m_btnGestao, &QPushButton::clicked, this, &MesasWidget::irGestao);
    connect(m_btnMesas, &QPushButton::clicked, this, &MesasWidget::atualizar);
    return barra;
}

// The notice that stands in the map's place while the tables cannot be
// read, with the order screen's look for an account it could not read.
QWidget *MesasWidget::construirAviso()
{
    m_aviso = new QWidget(m_lugarDoMapa);

    auto *caixa = new AvisoDeLeitura(QStringLiteral("avisoMesas"), QStringLiteral("lblAvisoMesas"),
                                     QStringLiteral("btnLerMesas"), 0, m_aviso);
    caixa->setMaximumWidth(LARGURA_AVISO);
    m_lblAviso = caixa->rotulo();
    m_btnLerDeNovo = caixa->botao();
    m_btnLerDeNovo->setText(t(QStringLiteral("mesas.ler_de_novo")));
    connect(m_btnLerDeNovo, &QPushButton::clicked, this, &MesasWidget::atualizar);

    // In the middle, two thirds of the map's width and no wider than
    // LARGURA_AVISO; its height is that of its text at that width.
    auto *linha = new QHBoxLayout;
    linha->addStretch(1);
    linha->addWidget(caixa, 4);
    linha->addStretch(1);
    auto *centro = new QVBoxLayout(m_aviso);
    centro->setContentsMargins(16, 16, 16, 16);
    centro->addStretch(1);
    centro->addLayout(linha);
    centro->addStretch(1);
    return m_aviso;
}

// A failed read is no empty floor: the tabs and tiles of the last read go,
// and the notice names the disk.
void MesasWidget::mostrarAviso(const QString &erro)
{
    reconstruir({}, m_colunasConstruidas);
    m_lblAviso->definirTexto(t(QStringLiteral("mesas.erro_leitura"), {{QStringLiteral("erro"), erro}}));
    m_lugarDoMapa->setCurrentWidget(m_aviso);
}

void MesasWidget::atualizar()
{
    const int colunas = m_colunas >= 1 ? m_colunas : colunasParaLargura(width());

    QList<Mesa> mesas;
    QString erro;
    if (!m_db->mesas(mesas, erro)) {
        mostrarAviso(erro);
        return;
    }
    m_lugarDoMapa->setCurrentWidget(m_tabs);
    QMap<int, QList<Mesa>> porZona;
    QMap<int, QString> nomesZona;
    for (const Mesa &m : mesas) {
        porZona[m.zonaId].append(m);
        nomesZona[m.zonaId] = m.zonaNome;
    }
    QList<QList<Mesa>> paginas{mesas};
    QStringList titulos{t(QStringLiteral("mesas.todas"))};
    for (auto it = porZona.cbegin(); it != porZona.cend(); ++it) {
        const QString nome = nomesZona.value(it.key());
        paginas.append(it.value());
        titulos.append(nome.isEmpty() ? t(QStringLiteral("mesas.zona_fallback"), {{QStringLiteral("n"), it.key()}})
                                      : nome);
    }

    if (mesmasMesas(paginas)) {
        if (colunas != m_colunasConstruidas)
            redispor(colunas);
        m_paginas = paginas;
        for (int p = 0; p < paginas.size(); ++p) {
            for (int i = 0; i < m_tiles.at(p).size(); ++i)
                m_tiles.at(p).at(i)->mostrar(paginas.at(p).at(i));
        }
    } else {
        reconstruir(paginas, colunas);
    }
    for (int p = 0; p < titulos.size(); ++p)
        m_tabs->setTabText(p, textoSemAtalho(titulos.at(p)));
}

// The same tabs holding the same tables in the same order.
bool MesasWidget::mesmasMesas(const QList<QList<Mesa>> &paginas) const
{
    if (paginas.size() != m_paginas.size())
        return false;
    for (int p = 0; p < paginas.size(); ++p) {
        if (paginas.at(p).size() != m_paginas.at(p).size())
            return false;
        for (int i = 0; i < paginas.at(p).size(); ++i) {
            if (paginas.at(p).at(i).id != m_paginas.at(p).at(i).id)
                return false;
        }
    }
    return true;
}

// The tabs again, empty; the one on screen gets its tiles at once.
void MesasWidget::reconstruir(const QList<QList<Mesa>> &paginas, int colunas)
{
    {
        const QSignalBlocker semPreencher(m_tabs);
        while (m_tabs->count() > 0) {
            QWidget *pagina = m_tabs->widget(0);
            m_tabs->removeTab(0);
            delete pagina;
        }
        m_paginas = paginas;
        m_tiles.clear();
        m_grelhas.clear();
        m_preenchidas.clear();
        m_colunasConstruidas = colunas;
        for (int p = 0; p < paginas.size(); ++p)
            construirPagina();
    }
    preencherPagina(m_tabs->currentIndex());
}

// The map is first filled before it has its width: the tiles made then are
// moved to the columns of the width it gets, never made again.
void MesasWidget::redispor(int colunas)
{
    for (int p = 0; p < m_grelhas.size(); ++p) {
        if (!m_preenchidas.at(p))
            continue;
        QGridLayout *grelha = m_grelhas.at(p);
        for (TileMesa *tile : m_tiles.at(p))
            grelha->removeWidget(tile);
        for (int c = 0; c < grelha->columnCount(); ++c)
            grelha->setColumnStretch(c, 0);
        for (int l = 0; l < grelha->rowCount(); ++l)
            grelha->setRowStretch(l, 0);
        colocarTiles(grelha, m_tiles.at(p), colunas);
    }
    m_colunasConstruidas = colunas;
}

// Row by row, every column as wide as the others; the row under the last
// keeps the tiles at the top however few there are.
void MesasWidget::colocarTiles(QGridLayout *grelha, const QList<TileMesa *> &tiles, int colunas)
{
    for (int c = 0; c < colunas; ++c)
        grelha->setColumnStretch(c, 1);
    for (int i = 0; i < tiles.size(); ++i)
        grelha->addWidget(tiles.at(i), i / colunas, i % colunas);
    grelha->setRowStretch((int(tiles.size()) + colunas - 1) / colunas, 1);
}

// The page goes into its tab before its tiles are made: a widget moved under
// other style sheets is styled again with everything inside it, so each tile
// is created where it stays, inside its parent.
void MesasWidget::construirPagina()
{
    auto *area = new QScrollArea(m_tabs);
    area->setObjectName(QStringLiteral("paginaMesas"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *conteudo = new QWidget(area);
    conteudo->setObjectName(QStringLiteral("grelhaMesas"));
    area->setWidget(conteudo);
    m_tabs->addTab(area, QString());

    auto *grelha = new QGridLayout(conteudo);
    grelha->setSpacing(12);
    grelha->setContentsMargins(16, 16, 16, 16);
    m_tiles.append(QList<TileMesa *>());
    m_grelhas.append(grelha);
    m_preenchidas.append(false);
}

// A tab's tiles, made once when it is first shown, from the last refresh.
void MesasWidget::preencherPagina(int pagina)
{
    if (pagina < 0 || pagina >= m_preenchidas.size() || m_preenchidas.at(pagina))
        return;
    m_preenchidas[pagina] = true;
    QGridLayout *grelha = m_grelhas.at(pagina);
    QList<TileMesa *> &tiles = m_tiles[pagina];
    tiles.reserve(m_paginas.at(pagina).size());
    for (const Mesa &mesa : m_paginas.at(pagina))
        tiles.append(static_cast<TileMesa *>(criarBotaoMesa(mesa, grelha->parentWidget())));
    colocarTiles(grelha, tiles, m_colunasConstruidas);
}

QPushButton *MesasWidget::criarBotaoMesa(const Mesa &mesa, QWidget *pai)
{
    auto *tile = new TileMesa(mesa, pai);
    connect(tile, &TileMesa::mesaEscolhida, this, &MesasWidget::onMesaClicada);
    return tile;
}

void MesasWidget::onMesaClicada(int mesa_id, QString mesa_nome)
{
    emit mesaSelecionada(mesa_id, mesa_nome);
}

void MesasWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int colunas = colunasParaLargura(width());
    if (colunas == m_colunas)
        return;
    m_colunas = colunas;
    atualizar();
}

void MesasWidget::retraduzir()
{
    if (m_titulo)
        m_titulo->setText(t(QStringLiteral("mesas.titulo")));
    if (m_btnAtualizar)
        m_btnAtualizar->setText(t(QStringLiteral("mesas.atualizar")));
    if (m_btnGestao)
        m_btnGestao->setText(t(QStringLiteral("nav.gestao")));
    if (m_btnCaixa)
        m_btnCaixa->setText(t(QStringLiteral("nav.caixa")));
    if (m_btnMesas)
        m_btnMesas->setText(t(QStringLiteral("nav.mesas")));
    if (m_btnBalcao)
        m_btnBalcao->setText(t(QStringLiteral("nav.balcao")));
    if (m_btnLerDeNovo)
        m_btnLerDeNovo->setText(t(QStringLiteral("mesas.ler_de_novo")));
    atualizar();
}
