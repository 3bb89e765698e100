#include "GestaoWidget.h"

#include "AppFiscal.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "FolhasGestao.h"
#include "I18n.h"
#include "Relogio.h"
#include "TextoQuebravel.h"
#include "WebSyncClient.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const char *const ESTILO_BOTAO_VOLTAR =
    "QPushButton { background: transparent; border: 1px solid #374151; border-radius: 20px; color: #f59e0b; "
    "font-size: 13px; font-weight: bold; padding: 6px 16px; min-height: 0; }"
    "QPushButton:hover { background: #1f2937; }";
const char *const ESTILO_BOTAO_TITULO =
    "QPushButton { color: #f3f4f6; font-size: 18px; font-weight: bold; background: transparent; border: none; "
    "padding: 0; text-align: left; }"
    "QPushButton:hover { color: #f59e0b; }";
const char *const ESTILO_BOTAO_NAV =
    "QPushButton { background: #1f2937; border: 1px solid #374151; color: #d1d5db; border-radius: 6px; "
    "font-size: 13px; padding: 0 12px; min-height: 0; }"
    "QPushButton:hover { background: #374151; }"
    "QPushButton:checked { background: #7c5a10; border: 1px solid #f59e0b; color: #f3f4f6; font-weight: bold; }";
} // namespace

QString GestaoWidget::eur(double valor)
{
    static const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    return AppFiscal::moeda() + pt.toString(valor, 'f', 2);
}

QString GestaoWidget::carimboSincronizacao(const QDateTime &quando, bool ok)
{
    return quando.toString(QStringLiteral("dd/MM HH:mm:ss")) + (ok ? QStringLiteral(" ✓") : QStringLiteral(" ✗"));
}

GestaoWidget::GestaoWidget(DatabaseManager *bd, QWidget *parent)
    : QWidget(parent), db(bd)
{
    construirUI();
    atualizarPermissoes(0);
}

void GestaoWidget::construirUI()
{
    setStyleSheet(QStringLiteral("background: #0d1117;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(construirBarraTopo());

    tabsDashboard = new QTabWidget;
    tabsDashboard->setObjectName(QStringLiteral("tabsDashboard"));
    tabsDashboard->setStyleSheet(FolhasGestao::linhas({
        QStringLiteral("QTabWidget::pane { border: none; background: #0d1117; }"),
        QStringLiteral("QTabBar::tab {"),
        QStringLiteral("background: transparent; color: #9ca3af; padding: 12px 22px;"),
        QStringLiteral("font-size: 14px; border: none; border-bottom: 2px solid transparent;"),
        QStringLiteral("}"),
        QStringLiteral("QTabBar::tab:selected { color: #f59e0b; border-bottom: 2px solid #f59e0b; font-weight: bold; }"),
        QStringLiteral("QTabBar::tab:hover { color: #d1d5db; }"),
    }));
    tabsDashboard->addTab(construirDashboard(), t(QStringLiteral("gestao.tab_dashboard")));
    layout->addWidget(tabsDashboard, 1);

    // Each page holds an empty place until it is first shown.
    stackPaginas = new QStackedWidget;
    stackPaginas->setObjectName(QStringLiteral("stackPaginas"));
    for (int pagina = PaginaDocumentos; pagina <= PaginaRelatorios; ++pagina)
        stackPaginas->addWidget(new QWidget);
    stackPaginas->setCurrentIndex(PaginaDocumentos);
    stackPaginas->hide();
    layout->addWidget(stackPaginas, 1);

    layout->addWidget(construirBarraNav());
    atualizarBarraNavEstado(0);
}

QWidget *GestaoWidget::construirBarraTopo()
{
    auto *barra = new QWidget;
    barra->setFixedHeight(56);
    barra->setStyleSheet(QStringLiteral("background: #0d1117; border-bottom: 1px solid #1f2937;"));
    auto *layout = new QHBoxLayout(barra);
    layout->setContentsMargins(16, 0, 16, 0);

    btnVoltar = new QPushButton(t(QStringLiteral("gestao.voltar")));
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnVoltar->setStyleSheet(QString::fromUtf8(ESTILO_BOTAO_VOLTAR));
    btnTitulo = new QPushButton(t(QStringLiteral("gestao.titulo")));
    btnTitulo->setObjectName(QStringLiteral("btnTitulo"));
    btnTitulo->setCursor(Qt::PointingHandCursor);
    btnTitulo->setStyleSheet(QString::fromUtf8(ESTILO_BOTAO_TITULO));
    btnAtualizar = new QPushButton(t(QStringLiteral("gestao.atualizar")));
    btnAtualizar->setObjectName(QStringLiteral("btnAtualizar"));
    btnAtualizar->setStyleSheet(FolhasGestao::CSS_BTN);

    layout->addWidget(btnVoltar);
    layout->addSpacing(12);
    layout->addWidget(btnTitulo);
    layout->addStretch();
    layout->addWidget(btnAtualizar);

    connect(btnVoltar, &QPushButton::clicked, this, &GestaoWidget::voltar);
    connect(btnTitulo, &QPushButton::clicked, this, &GestaoWidget::irParaDashboard);
    connect(btnAtualizar, &QPushButton::clicked, this, &GestaoWidget::atualizarTudo);
    return barra;
}

QPushButton *GestaoWidget::criarBotaoNav(const QString &chave)
{
    auto *botao = new QPushButton(t(chave));
    botao->setFixedHeight(38);
    botao->setCheckable(true);
    botao->setStyleSheet(QString::fromUtf8(ESTILO_BOTAO_NAV));
    reservarNegrito(botao);
    return botao;
}

void GestaoWidget::reservarNegrito(QPushButton *botao)
{
    botao->ensurePolished();
    QFont negrito = botao->font();
    negrito.setBold(true);
    const int icone = botao->icon().isNull() ? 0 : botao->iconSize().width() + 4;
    botao->setMinimumWidth(QFontMetrics(negrito).horizontalAdvance(botao->text()) + icone + 34);
}

QWidget *GestaoWidget::construirBarraNav()
{
    auto *barra = new QWidget;
    barra->setFixedHeight(52);
    barra->setStyleSheet(QStringLiteral("background-color: #0d1117; border-top: 1px solid #374151;"));
    auto *layout = new QHBoxLayout(barra);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);

    btnNavDocumentos = criarBotaoNav(QStringLiteral("gestao.tab_documentos"));
    btnNavDocumentos->setObjectName(QStringLiteral("btnNavDocumentos"));
    btnNavTabelas = criarBotaoNav(QStringLiteral("nav.tabelas"));
    btnNavTabelas->setObjectName(QStringLiteral("btnNavTabelas"));
    btnNavTabelas->setCheckable(false); // opens another screen, never the current page
    btnNavRelatorios = criarBotaoNav(QStringLiteral("gestao.tab_relatorios"));
    btnNavRelatorios->setObjectName(QStringLiteral("btnNavRelatorios"));
    btnNavSincronismo = criarBotaoNav(QStringLiteral("gestao.tab_sincronismo"));
    btnNavSincronismo->setObjectName(QStringLiteral("btnNavSincronismo"));
    btnNavConfiguracoes = criarBotaoNav(QStringLiteral("gestao.tab_configuracoes"));
    btnNavConfiguracoes->setObjectName(QStringLiteral("btnNavConfiguracoes"));
    for (QPushButton *b : {btnNavDocumentos, btnNavTabelas, btnNavRelatorios, btnNavSincronismo, btnNavConfiguracoes})
        layout->addWidget(b);
    layout->addStretch();

    connect(btnNavDocumentos, &QPushButton::clicked, this, [this] { mostrarPagina(PaginaDocumentos); });
    connect(btnNavTabelas, &QPushButton::clicked, this, [this] {
        if (verificarPermissao(QStringLiteral("tabelas")))
            emit irTabelas();
    });
    connect(btnNavRelatorios, &QPushButton::clicked, this, [this] {
        mostrarPagina(PaginaRelatorios);
        carregarRelatorios();
    });
    connect(btnNavSincronismo, &QPushButton::clicked, this, [this] { mostrarPagina(PaginaSincronismo); });
    connect(btnNavConfiguracoes, &QPushButton::clicked, this, [this] {
        if (verificarPermissao(QStringLiteral("configuracoes")))
            mostrarPagina(PaginaConfiguracoes);
        else
            atualizarBarraNavEstado(stackPaginas->isHidden() ? 0 : stackPaginas->currentIndex() + 1);
    });
    return barra;
}

QWidget *GestaoWidget::construirPagina(int pagina)
{
    switch (pagina) {
    case PaginaDocumentos:
        return construirDocumentos();
    case PaginaSincronismo:
        return construirSincronismo();
    case PaginaConfiguracoes:
        return construirConfiguracoes();
    default:
        return construirRelatorios();
    }
}

// A page is built on its first display, in the language of that moment, and
// takes the place that waited for it. Its buttons follow the operator's
// rights at once, and its data are read when it shows.
void GestaoWidget::garantirPagina(int pagina)
{
    if (paginasConstruidas & (1u << pagina))
        return;
    paginasConstruidas |= 1u << pagina;
    QWidget *construida = construirPagina(pagina);
    const int atual = stackPaginas->currentIndex();
    QWidget *lugar = stackPaginas->widget(pagina);
    stackPaginas->insertWidget(pagina, construida);
    stackPaginas->removeWidget(lugar);
    delete lugar;
    stackPaginas->setCurrentIndex(atual);
    aplicarGatingSuperUser(direitos.superUser);
    aplicarBloqueioSync();
    vistasPendentes |= 1u << (pagina + 1);
}

void GestaoWidget::mostrarPagina(int pagina)
{
    garantirPagina(pagina);
    tabsDashboard->hide();
    stackPaginas->setCurrentIndex(pagina);
    stackPaginas->show();
    atualizarBarraNavEstado(pagina + 1);
    carregarVistaSePendente(pagina + 1);
}

void GestaoWidget::irParaDashboard()
{
    QString erro;
    if (!permissaoConcedida(QStringLiteral("dashboard"), erro)) {
        if (!erro.isEmpty())
            avisarLeituraFalhada(erro);   // the view stays as it is
        else
            mostrarPagina(PaginaDocumentos);
        return;
    }
    stackPaginas->hide();
    tabsDashboard->show();
    atualizarBarraNavEstado(0);
    carregarVistaSePendente(0);
}

int GestaoWidget::vistaAtual() const
{
    return stackPaginas->isHidden() ? 0 : stackPaginas->currentIndex() + 1;
}

void GestaoWidget::carregarVista(int vista)
{
    vistasPendentes &= ~(1u << vista);
    switch (vista) {
    case 0:
        carregarDashboard();
        break;
    case PaginaDocumentos + 1:
        carregarDocumentos();
        break;
    case PaginaSincronismo + 1:
        lerSincronismo();
        break;
    case PaginaConfiguracoes + 1:
        carregarConfigGeral();
        carregarConfigLoja();
        atualizarStatusCredenciaisAt();
        carregarConfigSeccoes();
        carregarConfigImpressoras();
        carregarConfigBalancas();
        carregarConfigZonas();
        carregarConfigMesasConfig();
        break;
    default:
        break;
    }
}

void GestaoWidget::carregarVistaSePendente(int vista)
{
    if (vistasPendentes & (1u << vista))
        carregarVista(vista);
}

// Every view waits to be read again; the one on screen is read now.
void GestaoWidget::adiarVistas()
{
    vistasPendentes = ~0u;
    if (isVisible())
        carregarVistaSePendente(vistaAtual());
}

void GestaoWidget::adiarVista(int vista)
{
    vistasPendentes |= 1u << vista;
    if (isVisible() && vistaAtual() == vista)
        carregarVistaSePendente(vista);
}

// 0 is the dashboard; a page k shows as k + 1.
void GestaoWidget::atualizarBarraNavEstado(int atual)
{
    const std::pair<QPushButton *, int> estados[] = {{btnNavDocumentos, PaginaDocumentos + 1},
                                                     {btnNavSincronismo, PaginaSincronismo + 1},
                                                     {btnNavConfiguracoes, PaginaConfiguracoes + 1},
                                                     {btnNavRelatorios, PaginaRelatorios + 1}};
    for (const auto &[botao, estado] : estados) {
        if (botao)
            botao->setChecked(atual == estado);
    }
}

// Rights fail closed: without a database, or when the lookup fails, nothing
// is granted; a lookup that failed gives its text in `erro`.
bool GestaoWidget::permissaoConcedida(const QString &nome, QString &erro)
{
    erro.clear();
    return db && db->operadorPodePermissao(operadorId, nome, erro);
}

bool GestaoWidget::verificarPermissao(const QString &nome)
{
    QString erro;
    if (permissaoConcedida(nome, erro))
        return true;
    if (!erro.isEmpty())
        avisarLeituraFalhada(erro);
    else
        Dialogos::avisar(this, t(QStringLiteral("perm.negado_titulo")), t(QStringLiteral("perm.negado_msg")));
    return false;
}

// A right the disk did not give is no refusal by the operator's role, and a
// list or report it did not give is no "none": the box names the disk.
void GestaoWidget::avisarLeituraFalhada(const QString &erro)
{
    Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")), erro);
}

bool GestaoWidget::listaLida(bool lida, const QString &erro, const char *recusa)
{
    if (!lida)
        avisarLeituraFalhada(recusa ? t(QString::fromLatin1(recusa), {{QStringLiteral("erro"), erro}}) : erro);
    return lida;
}

// A manager who tapped Save reads first whether the record was saved.
void GestaoWidget::recusarGravacao(const char *recusa, const QString &erro)
{
    Dialogos::avisar(this, t(QStringLiteral("comum.erro")), t(QString::fromLatin1(recusa), {{QStringLiteral("erro"), erro}}));
}

void GestaoWidget::aplicarGatingSuperUser(bool super)
{
    const QString dica = super ? QString() : t(QStringLiteral("gestao.config_util_super_admin_aviso"));
    if (btnReporBackup) {
        btnReporBackup->setEnabled(super);
        btnReporBackup->setToolTip(dica);
        btnReporBackup->setText(t(super ? QStringLiteral("gestao.config_util_repor_botao")
                                        : QStringLiteral("gestao.config_util_repor_bloqueado")));
    }
    if (btnDesbloquearSync)
        btnDesbloquearSync->setToolTip(dica); // shown and enabled with the block it lifts
    for (QPushButton *b : {btnNovaSerie, btnResetLoja}) {
        if (b) {
            b->setEnabled(super);
            b->setToolTip(dica);
        }
    }
}

// A block that could not be read is never "not blocked": the way to lift it
// stays in view (the unlock reads the block again before it acts) and the
// notice names the disk. The disk's sentence quotes the data folder, whose
// names break at the card's edge instead of widening it past the screen.
void GestaoWidget::aplicarBloqueioSync()
{
    if (!lblSyncBloqueado && !btnDesbloquearSync)
        return;
    bool bloqueado = false;
    QString motivo;
    QString erro;
    const bool lido = lerBloqueioSync(bloqueado, motivo, erro);
    const bool mostrar = bloqueado || !lido;
    if (btnDesbloquearSync) {
        btnDesbloquearSync->setVisible(mostrar);
        btnDesbloquearSync->setEnabled(mostrar && direitos.superUser);
    }
    if (!lblSyncBloqueado)
        return;
    lblSyncBloqueado->setVisible(mostrar);
    lblSyncBloqueado->setText(!lido ? TextoQuebravel::comQuebras(erro)
                                    : t(motivo == QLatin1String("numeracao")
                                            ? QStringLiteral("gestao.sync_bloqueado_aviso_numeracao")
                                            : QStringLiteral("gestao.sync_bloqueado_aviso")));
}

// The block and its reason as the store holds them; false with the disk's
// text when either could not be read.
bool GestaoWidget::lerBloqueioSync(bool &bloqueado, QString &motivo, QString &erro) const
{
    bloqueado = false;
    motivo = QStringLiteral("backup");
    if (!db)
        return true;
    return db->configBool(QStringLiteral("sync_bloqueado"), false, bloqueado, erro)
           && (!bloqueado || db->configStr(QStringLiteral("sync_bloqueado_motivo"), QStringLiteral("backup"), motivo, erro));
}

bool GestaoWidget::lerDireitos(int id, Direitos &lidos, QString &erro)
{
    erro.clear();
    if (!db || id < 1)
        return true;
    lidos.superUser = db->operadorEhSuperUser(id, erro);
    const std::pair<bool *, const char *> grupos[] = {{&lidos.tabelas, "tabelas"},
                                                      {&lidos.configuracoes, "configuracoes"},
                                                      {&lidos.dashboard, "dashboard"}};
    for (const auto &[direito, grupo] : grupos) {
        if (erro.isEmpty())
            *direito = db->operadorPodePermissao(id, QString::fromLatin1(grupo), erro);
    }
    return erro.isEmpty();
}

// Rights that could not be read change nothing on screen for the operator
// they were read for before: taking the dashboard or a page away then would
// tell the operator a refusal their role never made. Another operator gets
// nothing. Every act checks its right again when tapped.
bool GestaoWidget::atualizarPermissoes(int id)
{
    operadorId = id;
    Direitos lidos;
    QString erro;
    const bool ok = lerDireitos(id, lidos, erro);
    if (ok || direitosDe != id)
        direitos = ok ? lidos : Direitos();
    direitosDe = id;
    aplicarDireitos();
    if (!ok && isVisible())
        avisarLeituraFalhada(erro);
    return ok;
}

void GestaoWidget::aplicarDireitos()
{
    aplicarGatingSuperUser(direitos.superUser);
    aplicarBloqueioSync();
    if (btnNavTabelas)
        btnNavTabelas->setVisible(direitos.tabelas);
    if (btnNavConfiguracoes)
        btnNavConfiguracoes->setVisible(direitos.configuracoes);

    // Only what is on screen gives way; every show applies the rights again,
    // so a page left in view by an earlier operator goes when the window comes back.
    if (!direitos.configuracoes && stackPaginas && stackPaginas->isVisible()
        && stackPaginas->currentIndex() == PaginaConfiguracoes) {
        garantirPagina(PaginaDocumentos);
        stackPaginas->setCurrentIndex(PaginaDocumentos);
        atualizarBarraNavEstado(PaginaDocumentos + 1);
        carregarVistaSePendente(PaginaDocumentos + 1);
    }
    if (!direitos.dashboard && tabsDashboard && tabsDashboard->isVisible()) {
        tabsDashboard->hide();
        if (stackPaginas) {
            garantirPagina(PaginaDocumentos);
            stackPaginas->setCurrentIndex(PaginaDocumentos);
            stackPaginas->show();
        }
        atualizarBarraNavEstado(PaginaDocumentos + 1);
        carregarVistaSePendente(PaginaDocumentos + 1);
    }
}

// The synchronisation page shows the client's state when it is next shown.
void GestaoWidget::setSyncClient(WebSyncClient *cliente)
{
    syncClient = cliente;
    if (syncClient)
        connect(syncClient, &WebSyncClient::sincronizacaoConcluida, this,
                [this](bool ok, const QString &) { registarFimSincronizacao(ok); });
    adiarVista(PaginaSincronismo + 1);
}

// Every run ends here, whoever started it, also while the window is hidden.
void GestaoWidget::registarFimSincronizacao(bool ok)
{
    mostrarUltimaSincronizacao(Relogio::agora(), ok);
    if (execucaoNaPagina)
        return;
    carregarSincronismo();
    atualizarStatusCredenciaisAt();
}

// The rights apply again first: a page left on screen for an operator
// without its right gives way before anything is read.
void GestaoWidget::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    vistasPendentes = ~0u;
    if (atualizarPermissoes(operadorId))
        carregarVistaSePendente(vistaAtual());
}

// The rights apply again first: that is what replaces a page left on screen
// for an operator without its right. Rights the disk did not give refuse the
// whole refresh.
void GestaoWidget::atualizarTudo()
{
    if (!atualizarPermissoes(operadorId))
        return;
    for (int vista : {0, PaginaDocumentos + 1, PaginaSincronismo + 1, PaginaConfiguracoes + 1})
        carregarVista(vista);
}

// At login, in the operator's language: every fixed text the window holds is
// set again from its key, area by area, then the rights apply again and every
// view waits to be read in the new language when it is next shown (the
// window is not on screen at login). Nothing is rebuilt: the view, the chosen
// dates and the loaded report stay.
void GestaoWidget::retraduzir()
{
    retraduzirMoldura();
    retraduzirRelatorios();
    retraduzirAbasConfig();
    for (QLabel *l : std::as_const(labelsI18n))
        l->setText(t(l->property("i18nKey").toString()));
    for (QPushButton *b : std::as_const(botoesI18n))
        b->setText(t(b->property("i18nKey").toString()));
    const std::pair<QPushButton *, const char *> acoes[] = {{btnGuardarGeral, "gestao.config_geral_guardar"},
                                                            {btnImportarConfig, "gestao.sync_importar_config"}};
    for (const auto &[botao, chave] : acoes) {
        if (botao)
            botao->setText(t(QString::fromLatin1(chave)));
    }
    retraduzirGestao();
    retraduzirSincronismo();
    retraduzirPaginasConfig();
    retraduzirZonasMesas();
    atualizarPermissoes(operadorId);
    adiarVistas();
}

void GestaoWidget::retraduzirMoldura()
{
    if (btnVoltar)
        btnVoltar->setText(t(QStringLiteral("gestao.voltar")));
    if (btnTitulo)
        btnTitulo->setText(t(QStringLiteral("gestao.titulo")));
    if (btnAtualizar)
        btnAtualizar->setText(t(QStringLiteral("gestao.atualizar")));
    if (tabsDashboard)
        tabsDashboard->setTabText(0, t(QStringLiteral("gestao.tab_dashboard")));
    const std::pair<QPushButton *, const char *> nav[] = {{btnNavDocumentos, "gestao.tab_documentos"},
                                                          {btnNavTabelas, "nav.tabelas"},
                                                          {btnNavSincronismo, "gestao.tab_sincronismo"},
                                                          {btnNavConfiguracoes, "gestao.tab_configuracoes"},
                                                          {btnNavRelatorios, "gestao.tab_relatorios"}};
    for (const auto &[botao, chave] : nav) {
        if (botao) {
            botao->setText(t(QString::fromLatin1(chave)));
            reservarNegrito(botao);
        }
    }
}

QLabel *GestaoWidget::criarLabelI18n(const QString &chave, const QString &estilo)
{
    auto *label = new QLabel(t(chave));
    label->setStyleSheet(estilo);
    label->setProperty("i18nKey", chave);
    labelsI18n.append(label);
    return label;
}

QLabel *GestaoWidget::criarLinhaValor(QVBoxLayout *destino, const QString &chave, const QString &nome,
                                      int tamanhoLetra)
{
    const QString letra = QStringLiteral("font-size: %1px; ").arg(tamanhoLetra);
    auto *contentor = new QWidget;
    contentor->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *h = new QHBoxLayout(contentor);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(criarLabelI18n(chave, "color: #9ca3af; " + letra + "background: transparent; border: none;"));
    auto *valor = new QLabel(QStringLiteral("—"));
    valor->setObjectName(nome);
    valor->setStyleSheet("color: #f3f4f6; " + letra + "font-weight: bold; background: transparent; border: none;");
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valor->setWordWrap(true);
    // The value takes the width the name leaves, so it wraps only when
    // that is too narrow, not at the wrapping label's own small width.
    h->addWidget(valor, 1);
    destino->addWidget(contentor);
    return valor;
}

void GestaoWidget::marcarBotaoI18n(QPushButton *botao, const QString &chave)
{
    botao->setProperty("i18nKey", chave);
    botoesI18n.append(botao);
}
