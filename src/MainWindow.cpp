#include "MainWindow.h"

#include "AppFiscal.h"
#include "CaixaDialog.h"
#include "ComandaWidget.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "FalhaSqlite.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "LoginWidget.h"
#include "MesasWidget.h"
#include "PagamentoWidget.h"
#include "Relogio.h"
#include "RotuloEncurtado.h"
#include "TabelasWidget.h"
#include "WebSyncClient.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString GEOMETRIA_SYNC = QStringLiteral(
    "border-radius: 18px; font-size: 18px; padding: 0; margin-right: 10px; min-width: 36px; max-width: 36px; "
    "min-height: 36px; max-height: 36px; text-align: center;");

QString estiloSyncCinza()
{
    return QStringLiteral("QPushButton { background: transparent; color: #9ca3af; border: 1px solid #374151; %1 }"
                          "QPushButton:hover { color: #f59e0b; border-color: #f59e0b; }"
                          "QPushButton:pressed { background: rgba(245,158,11,30); }"
                          "QPushButton:disabled { color: #374151; border-color: #1f2937; }")
        .arg(GEOMETRIA_SYNC);
}

QString estiloSyncVerde()
{
    return QStringLiteral("QPushButton { background: #15803d; color: white; border: 1px solid #15803d; %1 }"
                          "QPushButton:hover { background: #16a34a; border-color: #16a34a; }"
                          "QPushButton:pressed { background: #166534; }")
        .arg(GEOMETRIA_SYNC);
}

QString estiloEstadoSync(const char *cor, bool negrito = false)
{
    return QStringLiteral("font-size: 11px; color: %1;%2 background: transparent; border: none; margin-right: 12px;")
        .arg(QLatin1String(cor), negrito ? QStringLiteral(" font-weight: bold;") : QString());
}

QLabel *rotuloHeader(const QString &texto, const char *estilo)
{
    auto *l = new QLabel(texto);
    l->setStyleSheet(QLatin1String(estilo));
    return l;
}

// The exit button is 80 x 34, wider only where its text needs it ("Afmelden"
// touched the border): the text keeps the rounded corner's room clear of
// the border on each side.
void dimensionarBotaoSair(QPushButton *botao)
{
    constexpr int folga = 1 + 6; // the border and its radius
    botao->ensurePolished();
    const int texto = botao->fontMetrics().horizontalAdvance(botao->text());
    botao->setFixedSize(std::max(80, texto + 2 * folga), 34);
}

// A run that could not reach the server says so in the dictionary's
// sentence, which starts the same whatever the server's address.
bool servidorNaoAlcancado(const QString &mensagem)
{
    const QString frase = t(QStringLiteral("sync.erro_ligacao_servidor"));
    const qsizetype endereco = frase.indexOf(QLatin1String(":url"));
    return endereco > 0 && mensagem.startsWith(frase.left(endereco));
}

QString dataMostrada(const QString &iso)
{
    const QDate d = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
}

MainWindow::MainWindow(DatabaseManager *db, QWidget *parent)
    : QMainWindow(parent), db(db)
{
    setWindowTitle(AppFiscal::marca() + QStringLiteral(" POS"));
    configurarEstilo();

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(setupGlobalHeader(), 0);
    stack = new QStackedWidget;
    stack->setObjectName(QStringLiteral("pilhaEcras")); // dialogs keep clear of the header above it
    layout->addWidget(stack, 1);
    setCentralWidget(central);

    loginWidget = new LoginWidget(db, this);
    stack->addWidget(loginWidget);
    for (int i = EcraMesas; i <= EcraTabelas; ++i)
        stack->addWidget(new QWidget);
    connect(loginWidget, &LoginWidget::loginSucesso, this, &MainWindow::onLoginSucesso);
    configurarSync();
    stack->setCurrentIndex(EcraLogin);
}

// Puts a screen built late in its place in the stack, instead of the empty
// widget that held the place. Screens are created inside the stack: moved
// there afterwards, every widget in them would be styled a second time.
void MainWindow::colocarEcra(Ecra indice, QWidget *ecra)
{
    QWidget *lugar = stack->widget(indice);
    stack->insertWidget(indice, ecra);
    stack->removeWidget(lugar);
    delete lugar;
}

void MainWindow::mostrar(Ecra indice)
{
    switch (indice) {
    case EcraLogin:
        break;
    case EcraMesas:
        ecraMesas();
        break;
    case EcraComanda:
        ecraComanda();
        break;
    case EcraPagamento:
        ecraPagamento();
        break;
    case EcraGestao:
        ecraGestao();
        break;
    case EcraTabelas:
        ecraTabelas();
        break;
    }
    stack->setCurrentIndex(indice);
}

MesasWidget *MainWindow::ecraMesas()
{
    if (mesasWidget)
        return mesasWidget;
    mesasWidget = new MesasWidget(db, stack);
    colocarEcra(EcraMesas, mesasWidget);
    connect(mesasWidget, &MesasWidget::mesaSelecionada, this, &MainWindow::abrirComanda);
    connect(mesasWidget, &MesasWidget::irGestao, this, [this] { mostrar(EcraGestao); });
    connect(mesasWidget, &MesasWidget::irCaixa, this, [this] {
        abrirCaixa();
        mesasWidget->atualizar();
    });
    return mesasWidget;
}

ComandaWidget *MainWindow::ecraComanda()
{
    if (comandaWidget)
        return comandaWidget;
    comandaWidget = new ComandaWidget(db, stack);
    colocarEcra(EcraComanda, comandaWidget);
    connect(comandaWidget, &ComandaWidget::voltarPedido, this, &MainWindow::voltarMesas);
    connect(comandaWidget, &ComandaWidget::irPagar, this, &MainWindow::irParaPagamento);
    connect(comandaWidget, &ComandaWidget::irGestao, this, [this] { mostrar(EcraGestao); });
    connect(comandaWidget, &ComandaWidget::irCaixa, this, &MainWindow::abrirCaixa);
    return comandaWidget;
}

PagamentoWidget *MainWindow::ecraPagamento()
{
    if (pagamentoWidget)
        return pagamentoWidget;
    pagamentoWidget = new PagamentoWidget(db, stack);
    colocarEcra(EcraPagamento, pagamentoWidget);
    connect(pagamentoWidget, &PagamentoWidget::pagamentoConcluido, this, &MainWindow::pagamentoConcluido);
    connect(pagamentoWidget, &PagamentoWidget::cancelar, this, &MainWindow::voltarMesas);
    return pagamentoWidget;
}

// Built in the language of the moment, with the logged operator's rights.
GestaoWidget *MainWindow::ecraGestao()
{
    if (gestaoWidget)
        return gestaoWidget;
    gestaoWidget = new GestaoWidget(db, stack);
    colocarEcra(EcraGestao, gestaoWidget);
    gestaoWidget->setSyncClient(syncClient);
    if (ultimaSyncQuando.isValid())
        gestaoWidget->mostrarUltimaSincronizacao(ultimaSyncQuando, ultimaSyncOk);
    gestaoWidget->atualizarPermissoes(operadorId);
    connect(gestaoWidget, &GestaoWidget::irTabelas, this, [this] { mostrar(EcraTabelas); });
    connect(gestaoWidget, &GestaoWidget::voltar, this, &MainWindow::voltarMesas);
    connect(gestaoWidget, &GestaoWidget::nomeLojaAtualizado, this, &MainWindow::atualizarNomeLojaHeader);
    connect(gestaoWidget, &GestaoWidget::idiomaReposto, this, &MainWindow::retraduzirSessao);
    connect(gestaoWidget, &GestaoWidget::sairDaAplicacao, this, &MainWindow::sairSemConfirmar);
    return gestaoWidget;
}

TabelasWidget *MainWindow::ecraTabelas()
{
    if (tabelasWidget)
        return tabelasWidget;
    tabelasWidget = new TabelasWidget(db, stack);
    colocarEcra(EcraTabelas, tabelasWidget);
    tabelasWidget->setSyncClient(syncClient);
    tabelasWidget->atualizarPermissoes(operadorId);
    connect(tabelasWidget, &TabelasWidget::voltar, this, &MainWindow::voltarMesas);
    return tabelasWidget;
}

void MainWindow::configurarSync()
{
    syncClient = new WebSyncClient(db, this);
    QString erro;
    const bool ligacaoLida = syncClient->carregarConfigDaBd(erro);
    connect(syncClient, &WebSyncClient::sincronizacaoConcluida, this, &MainWindow::mostrarResultadoSync);
    atualizarBotaoSync();
    QString intervalo;
    if (ligacaoLida && !syncClient->configurado())
        return;
    if (ligacaoLida)
        btnSync->setEnabled(true);
    // A link or an interval that could not be read starts no automatic runs
    // and picks no default: the header names the disk, the log has its words.
    if (!ligacaoLida || !db->configStr(QStringLiteral("sync_intervalo_min"), QStringLiteral("5"), intervalo, erro)) {
        lblSyncStatus->setStyleSheet(estiloEstadoSync("#fbbf24"));
        lblSyncStatus->definirTexto(QStringLiteral("⚠ ") + t(QStringLiteral("header.sync_falhou_disco")));
        qWarning().noquote() << "Sync:" << erro;
        return;
    }
    const int minutos = WebSyncClient::intervaloAutomaticoMinutos(intervalo);
    timerSync = new QTimer(this);
    timerSync->setObjectName(QStringLiteral("timerSync"));
    connect(timerSync, &QTimer::timeout, this, &MainWindow::executarSyncPeriodico);
    timerSync->start(minutos * 60000);
    auto *primeira = new QTimer(this);
    primeira->setObjectName(QStringLiteral("timerSyncInicial"));
    primeira->setSingleShot(true);
    connect(primeira, &QTimer::timeout, this, &MainWindow::executarSyncPeriodico);
    connect(primeira, &QTimer::timeout, primeira, &QObject::deleteLater);
    primeira->start(5000);
}

QWidget *MainWindow::setupGlobalHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(52);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("QWidget { background: #0d1117; border-bottom: 2px solid #f59e0b; }"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(6);

    auto *logo = new QLabel;
    logo->setPixmap(QPixmap(QStringLiteral(":/icons/logo.png"))
                        .scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    layout->addWidget(logo);
    layout->addWidget(rotuloHeader(AppFiscal::marca(), "font-size: 18px; font-weight: bold; color: #f59e0b; "
                                                       "letter-spacing: 2px; background: transparent; border: none;"));
    layout->addWidget(rotuloHeader(QStringLiteral("V:0.01Beta"), "font-size: 10px; color: #6b7280; background: "
                                                                 "transparent; border: none; margin-left: 4px;"));
    layout->addStretch();
    // The store's name and the synchronisation status share the room between
    // the version and the button: a short one stays whole beside a long one.
    // A name the disk did not give is no blank name: the one the start read stands.
    QString nomeLoja;
    QString erroNome;
    if (db && !db->configStr(QStringLiteral("loja_nome"), QString(), nomeLoja, erroNome))
        nomeLoja = AppFiscal::loja(QStringLiteral("nome"));
    lblNomeLoja = new RotuloEncurtado(nomeLoja, header, RotuloEncurtado::Pedido::RepartidoNaLinha);
    lblNomeLoja->setStyleSheet(
        QStringLiteral("font-size: 14px; color: #d1d5db; background: transparent; border: none;"));
    lblNomeLoja->setObjectName(QStringLiteral("lblNomeLoja"));
    lblNomeLoja->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblNomeLoja);
    layout->addStretch();
    lblSyncStatus = new RotuloEncurtado(QString(), header, RotuloEncurtado::Pedido::RepartidoNaLinha);
    lblSyncStatus->setStyleSheet(
        QStringLiteral("font-size: 11px; color: #6b7280; background: transparent; border: none; margin-right: 12px;"));
    lblSyncStatus->setObjectName(QStringLiteral("lblSyncStatus"));
    layout->addWidget(lblSyncStatus);

    btnSync = new QPushButton(QStringLiteral("☁"));
    btnSync->setObjectName(QStringLiteral("btnSync"));
    btnSync->setToolTip(t(QStringLiteral("header.sincronizar_agora")));
    btnSync->setFixedSize(36, 36);
    btnSync->setCursor(Qt::PointingHandCursor);
    btnSync->setEnabled(false);
    btnSync->setStyleSheet(estiloSyncCinza());
    connect(btnSync, &QPushButton::clicked, this, &MainWindow::sincronizarManualmente);
    layout->addWidget(btnSync, 0, Qt::AlignVCenter);

    lblRelogio = rotuloHeader(Relogio::agora().toString(QStringLiteral("HH:mm:ss")),
                              "font-size: 16px; color: #d1d5db; font-weight: bold; background: transparent; "
                              "border: none;");
    lblRelogio->setObjectName(QStringLiteral("lblRelogio"));
    layout->addWidget(lblRelogio);
    layout->addSpacing(16);

    btnSair = new QPushButton(t(QStringLiteral("header.sair")));
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSair->setStyleSheet(QStringLiteral(
        "QPushButton { background: #4a1a1a; border: 1px solid #922b21; color: #e74c3c; border-radius: 6px; "
        "font-size: 12px; min-height: 0; max-height: 34px; padding: 0; }QPushButton:hover { background: #922b21; "
        "color: white; }"));
    connect(btnSair, &QPushButton::clicked, this, &MainWindow::sairOuTerminarSessao);
    layout->addWidget(btnSair);
    dimensionarBotaoSair(btnSair);

    timerRelogio = new QTimer(this);
    timerRelogio->setObjectName(QStringLiteral("timerRelogio"));
    connect(timerRelogio, &QTimer::timeout, this, &MainWindow::atualizarRelogio);
    timerRelogio->start(1000);
    return header;
}

void MainWindow::configurarEstilo()
{
    setStyleSheet(estiloGlobal());
}

QString MainWindow::estiloGlobal()
{
    return QStringLiteral(
        "QWidget { background-color: #1a1a2e; color: #e0e0e0; font-family: 'Segoe UI', Arial, sans-serif; "
        "font-size: 14px; }"
        "QPushButton { background-color: #16213e; color: #e0e0e0; border: 2px solid #0f3460; border-radius: 8px; "
        "padding: 10px 16px; font-size: 15px; min-height: 48px; }"
        "QPushButton:hover { background-color: #0f3460; border-color: #e94560; }"
        "QPushButton:pressed { background-color: #e94560; color: white; }"
        "QLabel.titulo { font-size: 22px; font-weight: bold; color: #e94560; }"
        "QListWidget { background-color: #16213e; border: 1px solid #0f3460; border-radius: 6px; }"
        "QListWidget::item { padding: 10px; border-bottom: 1px solid #0f3460; }"
        "QListWidget::item:selected { background-color: #0f3460; color: white; }"
        "QLineEdit { background-color: #16213e; border: 2px solid #0f3460; border-radius: 6px; padding: 8px; "
        "color: #e0e0e0; font-size: 16px; }"
        "QLineEdit:focus { border-color: #e94560; }");
}

void MainWindow::onLoginSucesso(int operador_id, const QString &operador_nome)
{
    operadorId = operador_id;
    operadorNome = operador_nome;
    I18n::setOperador(db, operador_id);
    if (gestaoWidget) {
        gestaoWidget->atualizarPermissoes(operador_id);
        gestaoWidget->retraduzir();
    }
    retraduzirSessao();
    mostrar(EcraMesas);
    if (!comandaWidget && !comandaPorPreparar) {
        comandaPorPreparar = true;
        mesasWidget->installEventFilter(this);
    }
    verificarCaixaDia();
}

// Once the table map is painted, the order screen is made, styled and laid
// out at the stack's size, after that paint: the map does not wait for it.
bool MainWindow::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == mesasWidget && evento->type() == QEvent::Paint && comandaPorPreparar) {
        comandaPorPreparar = false;
        mesasWidget->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &MainWindow::prepararComanda, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(objeto, evento);
}

void MainWindow::prepararComanda()
{
    if (comandaWidget)
        return; // a table was opened first
    ComandaWidget *comanda = ecraComanda();
    comanda->setGeometry(stack->contentsRect());
    comanda->ensurePolished();
    comanda->layout()->activate();
}

// The header and every screen built so far but the management window, which
// does so itself, in the current language, for the operator in session.
// Screens not built yet will be built in it.
void MainWindow::retraduzirSessao()
{
    btnSair->setText(t(QStringLiteral("header.sair")));
    dimensionarBotaoSair(btnSair);
    btnSync->setToolTip(t(QStringLiteral("header.sincronizar_agora")));
    if (tabelasWidget) {
        tabelasWidget->atualizarPermissoes(operadorId);
        tabelasWidget->retraduzir();
    }
    if (comandaWidget)
        comandaWidget->retraduzir();
    if (pagamentoWidget)
        pagamentoWidget->retraduzir();
    if (mesasWidget)
        mesasWidget->retraduzir();
}

void MainWindow::verificarCaixaDia()
{
    const CaixaInfo info = db->caixaEstado(1);
    if (!info.aberta)
        return;
    const QString abertura = info.dataAbertura.left(10);
    const QString hoje = Relogio::agora().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (abertura == hoje)
        return;
    Dialogos::avisar(this, t(QStringLiteral("caixa.data_divergente_titulo")),
                     t(QStringLiteral("caixa.data_divergente_msg"),
                       {{QStringLiteral("dAbertura"), dataMostrada(abertura)},
                        {QStringLiteral("dHoje"), dataMostrada(hoje)}}));
    abrirCaixa();
    ecraMesas()->atualizar();
}

void MainWindow::abrirCaixa()
{
    CaixaDialog dialogo(db, operadorId, operadorNome, this);
    Dialogos::executar(dialogo);
}

void MainWindow::abrirComanda(int mesa_id, const QString &mesa_nome)
{
    mesaId = mesa_id;
    mesaNome = mesa_nome;
    ecraComanda()->carregarMesa(mesa_id, mesa_nome, operadorId, operadorNome);
    mostrar(EcraComanda);
}

void MainWindow::voltarMesas()
{
    ecraMesas()->atualizar();
    mostrar(EcraMesas);
}

void MainWindow::irParaPagamento(int conta_id, const QList<ItemComanda> &itens, double total,
                                 const QList<int> &consulta_ids)
{
    ecraPagamento()->preparar(conta_id, itens, total, mesaNome, operadorNome, operadorId, consulta_ids, mesaId);
    mostrar(EcraPagamento);
}

void MainWindow::pagamentoConcluido()
{
    ecraMesas()->atualizar();
    mostrar(EcraMesas);
}

void MainWindow::sairOuTerminarSessao()
{
    if (stack->currentIndex() == EcraLogin) {
        close();
        return;
    }
    operadorId = 0;
    operadorNome.clear();
    if (gestaoWidget)
        gestaoWidget->atualizarPermissoes(0);
    if (tabelasWidget)
        tabelasWidget->atualizarPermissoes(0);
    stack->setCurrentIndex(EcraLogin);
}

bool MainWindow::confirmarSaidaApp()
{
    return perguntarSimNao(this, t(QStringLiteral("app.sair_titulo")), t(QStringLiteral("app.sair_pergunta")), false);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!confirmarAoSair || confirmarSaidaApp())
        event->accept();
    else
        event->ignore();
}

// The toolkit's own quit request: it closes this window and ends the event
// loop, after which the database is closed before the window goes.
void MainWindow::sairSemConfirmar()
{
    confirmarAoSair = false;
    QCoreApplication::quit();
}

void MainWindow::atualizarRelogio()
{
    lblRelogio->setText(Relogio::agora().toString(QStringLiteral("HH:mm:ss")));
    atualizarBotaoSync();
}

// Once a second: green when nothing waits to be sent. Only asked while a link
// is configured, and only whether a row waits, never how many.
void MainWindow::atualizarBotaoSync()
{
    if (!btnSync)
        return;
    const bool tudoEnviado = syncClient && syncClient->configurado() && db && !db->syncHaPendentes();
    btnSync->setStyleSheet(tudoEnviado ? estiloSyncVerde() : estiloSyncCinza());
}

void MainWindow::mostrarResultadoSync(bool ok, const QString &mensagem)
{
    ultimaSyncQuando = Relogio::agora();
    ultimaSyncOk = ok;
    lblSyncStatus->setStyleSheet(estiloEstadoSync(ok ? "#d1d5db" : "#fbbf24"));
    // The header has room for a status, not for the sentence of a failing
    // disk or of a server not reached (its address, what to check and the
    // system's words, on lines of their own): the box of the act that met
    // the failure tells it whole, and so does the log.
    QString estado = mensagem;
    if (!ok && FalhaSqlite::falhaDoDisco(mensagem))
        estado = t(QStringLiteral("header.sync_falhou_disco"));
    else if (!ok && servidorNaoAlcancado(mensagem))
        estado = t(QStringLiteral("header.sync_falhou_ligacao"));
    lblSyncStatus->definirTexto((ok ? QStringLiteral("⇅ ") : QStringLiteral("⚠ ")) + estado);
    atualizarBotaoSync();
    qInfo().noquote() << "Sync:" << (ok ? "OK -" : "FALHOU -") << mensagem;
}

// Runs never overlap: a tick that falls while a run waits for the server is
// skipped, and so is one that falls while the store link is being changed.
void MainWindow::executarSync()
{
    if (syncEmCurso || !syncClient || !syncClient->configurado()
        || (gestaoWidget && gestaoWidget->importacaoEmCurso()))
        return;
    syncEmCurso = true;
    btnSync->setEnabled(false);
    QString erro;
    syncClient->sincronizarAgora(erro);
    verificarHistoricoPendenteSilencioso();
    btnSync->setEnabled(true);
    syncEmCurso = false;
}

void MainWindow::executarSyncPeriodico()
{
    executarSync();
}

void MainWindow::sincronizarManualmente()
{
    executarSync();
}

void MainWindow::verificarHistoricoPendenteSilencioso()
{
    if (!syncClient || !syncClient->configurado())
        return;
    // A check that could not be read is made again at the next run.
    bool verificado = false;
    QString erro;
    if (!db->configBool(QStringLiteral("sync_historico_verificado"), false, verificado, erro) || verificado)
        return;
    bool vazia = false;
    QString nome;
    if (!syncClient->lojaVaziaNoServidor(vazia, nome, erro))
        return;
    if (vazia) {
        db->configSet(QStringLiteral("sync_historico_verificado"), QStringLiteral("1"));
        return;
    }
    lblSyncStatus->setStyleSheet(estiloEstadoSync("#fbbf24", true));
    lblSyncStatus->definirTexto(t(QStringLiteral("header.sync_historico_pendente")));
}

void MainWindow::atualizarNomeLojaHeader(const QString &nome)
{
    if (lblNomeLoja)
        lblNomeLoja->definirTexto(nome);
}
