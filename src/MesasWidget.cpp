#include "MesasWidget.h"

#include "AppFiscal.h"
#include "DatabaseManager.h"
#include "I18n.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const int LARGURA_TILE = 172;
const int MARGEM_LARGURA = 20;

const char *const ESTILO_ABAS =
    "QTabWidget::pane { border: none; }"
    "QTabBar::tab { background: #16213e; color: #a0aec0; padding: 10px 24px; font-size: 15px; border: none; }"
    "QTabBar::tab:selected { background: #0f3460; color: #e94560; border-bottom: 3px solid #e94560; }";

const char *const ESTILO_MESA_OCUPADA =
    "QPushButton { background-color: #922b21; border: 2px solid #e74c3c; color: white; border-radius: 10px; "
    "font-size: 13px; }QPushButton:hover { background-color: #e74c3c; }";

const char *const ESTILO_MESA_LIVRE =
    "QPushButton { background-color: #1e6b3a; border: 2px solid #27ae60; color: white; border-radius: 10px; "
    "font-size: 13px; }QPushButton:hover { background-color: #27ae60; }";

QString textoMesa(const Mesa &mesa)
{
    QString texto = mesa.nome + QLatin1Char('\n');
    if (!mesa.ocupada())
        return texto + t(QStringLiteral("mesas.lugares"), {{QStringLiteral("n"), mesa.lugares}});
    texto += QStringLiteral("💶 %1 %2\n").arg(QString::number(mesa.totalAberto, 'f', 2), AppFiscal::moeda());
    if (!mesa.ultimoOperador.isEmpty())
        texto += QStringLiteral("👤 ") + mesa.ultimoOperador;
    return texto;
}
}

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

    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet(QLatin1String(ESTILO_ABAS));
    layout->addWidget(m_tabs, 1);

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
    m_btnAtualizar->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1e293b; border: 1px solid #374151; color: #9ca3af; border-radius: 6px; "
        "font-size: 13px; min-height: 0; }QPushButton:hover { background: #374151; }"));
    connect(m_btnAtualizar, &QPushButton::clicked, this, &MesasWidget::atualizar);
    layout->addWidget(m_btnAtualizar);
    return cabecalho;
}

QPushButton *MesasWidget::criarBotaoBarra(const QString &cor)
{
    // Without its own min-height the window-wide 48 px would win over the
    // fixed 38 and push the button out of the 52 px bar.
    auto *botao = new QPushButton(this);
    botao->setFixedHeight(38);
    botao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    botao->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; border: 1px solid #374151; color: #d1d5db; border-radius: 6px; "
        "font-size: 13px; padding: 0 12px; min-height: 0; }QPushButton:hover { background: #374151; }").arg(cor));
    return botao;
}

QWidget *MesasWidget::construirBarraInferior()
{
    auto *barra = new QWidget(this);
    barra->setFixedHeight(52);
    barra->setStyleSheet(QStringLiteral("background-color: #0d1117; border-top: 1px solid #374151;"));
    auto *layout = new QHBoxLayout(barra);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);

    m_btnBalcao = criarBotaoBarra(QStringLiteral("#1e6b3a"));
    m_btnCaixa = criarBotaoBarra(QStringLiteral("#8e6b1f"));
    m_btnGestao = criarBotaoBarra(QStringLiteral("#1f2937"));
    m_btnMesas = criarBotaoBarra(QStringLiteral("#1f2937"));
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

void MesasWidget::atualizar()
{
    while (m_tabs->count() > 0) {
        QWidget *pagina = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete pagina;
    }
    const int colunas = m_colunas >= 1 ? m_colunas : colunasParaLargura(width());

    const QList<Mesa> mesas = m_db->mesas();
    QMap<int, QList<Mesa>> porZona;
    QMap<int, QString> nomesZona;
    for (const Mesa &m : mesas) {
        porZona[m.zonaId].append(m);
        nomesZona[m.zonaId] = m.zonaNome;
    }

    m_tabs->addTab(construirPagina(mesas, colunas), t(QStringLiteral("mesas.todas")));
    for (auto it = porZona.cbegin(); it != porZona.cend(); ++it) {
        const QString nome = nomesZona.value(it.key());
        const QString titulo = nome.isEmpty()
            ? t(QStringLiteral("mesas.zona_fallback"), {{QStringLiteral("n"), it.key()}})
            : nome;
        m_tabs->addTab(construirPagina(it.value(), colunas), titulo);
    }
}

QWidget *MesasWidget::construirPagina(const QList<Mesa> &mesas, int colunas)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));

    auto *conteudo = new QWidget;
    conteudo->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *grelha = new QGridLayout(conteudo);
    grelha->setSpacing(12);
    grelha->setContentsMargins(16, 16, 16, 16);
    for (int c = 0; c < colunas; ++c)
        grelha->setColumnStretch(c, 1);
    for (int i = 0; i < mesas.size(); ++i)
        grelha->addWidget(criarBotaoMesa(mesas[i]), i / colunas, i % colunas);
    // Keeps the tiles at the top however few there are.
    grelha->setRowStretch((mesas.size() + colunas - 1) / colunas, 1);

    area->setWidget(conteudo);
    return area;
}

QPushButton *MesasWidget::criarBotaoMesa(const Mesa &mesa)
{
    auto *botao = new QPushButton(textoMesa(mesa), this);
    botao->setFixedHeight(110);
    botao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    botao->setStyleSheet(QLatin1String(mesa.ocupada() ? ESTILO_MESA_OCUPADA : ESTILO_MESA_LIVRE));
    const int id = mesa.id;
    const QString nome = mesa.nome;
    connect(botao, &QPushButton::clicked, this, [this, id, nome] { onMesaClicada(id, nome); });
    return botao;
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
    atualizar();
}
