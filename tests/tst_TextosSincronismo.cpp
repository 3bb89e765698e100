#include "BdTeste.h"
#include "DiscoAFalhar.h"
#include "EcrasTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "InstalacaoTeste.h"
#include "LarguraEcra.h"
#include "LeiturasEmSequencia.h"
#include "LigacaoTeste.h"
#include "LoginWidget.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PastaTeste.h"
#include "RotuloEncurtado.h"
#include "TextoQuebravel.h"
#include "WebSyncClient.h"

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <optional>
#include <sqlite3.h>

// What the synchronisation and the AT certificate tell an operator when the
// store's disk or the network fails: one box for one failure, a short status
// in the header, a refused connection in the operator's language and a
// refused save that names the disk, in each language.
class TesteTextosSincronismo : public QObject
{
    Q_OBJECT
public:
    TesteTextosSincronismo() { DiscoAFalhar::instalar(); }
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void init();
    void cleanup();
    void sincronizarAgoraUmaCaixa_data();
    void sincronizarAgoraUmaCaixa();
    void novaSerieUmaCaixa_data();
    void novaSerieUmaCaixa();
    void desbloquearUmaCaixa();
    void cabecalhoComEstadoCurto_data();
    void cabecalhoComEstadoCurto();
    void paginaETextosInteiros_data();
    void paginaETextosInteiros();
    void ligacaoRecusada_data();
    void ligacaoRecusada();
    void certificadoRecusadoNomeiaODisco_data();
    void certificadoRecusadoNomeiaODisco();
    void passwordDoCertificadoLida();

private:
    std::unique_ptr<InstalacaoTeste> instalacao;
};

namespace {
using PainelTeste::filho;

const QByteArray PING = "/api/sync/ping.php";

void idiomas()
{
    QTest::addColumn<QString>("lingua");
    for (const char *lingua : {"pt", "en", "nl"})
        QTest::newRow(lingua) << lingua;
}

// The language for the test's windows, Portuguese again at its end.
auto falar(DatabaseManager *db, const QString &lingua)
{
    I18n::definirIdiomaGlobal(db, lingua);
    return qScopeGuard([db] { I18n::definirIdiomaGlobal(db, QStringLiteral("pt")); });
}

auto falar(BdTeste &bd, const QString &lingua)
{
    return falar(bd.db(), lingua);
}

// A terminal linked to store 3 of `servidor`, its history checked, one sale waiting.
void ligar(DatabaseManager *db, const QString &url)
{
    db->configSet("sync_servidor_url", url);
    db->configSet("sync_api_key", "k");
    db->configSet("sync_loja_id", "3");
    db->configSet("sync_historico_verificado", "1");
    db->configSet("loja_nome", "Café Central");
}

void ligar(BdTeste &bd, const QString &url)
{
    ligar(bd.db(), url);
}
} // namespace

void TesteTextosSincronismo::init()
{
    instalacao = std::make_unique<InstalacaoTeste>();
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

void TesteTextosSincronismo::cleanup()
{
    WebSyncClient::definirFornecedorInterfaces({});
    instalacao.reset();
}

void TesteTextosSincronismo::sincronizarAgoraUmaCaixa_data()
{
    QTest::addColumn<bool>("desdeOToque"); // or from the run's first question to the server
    QTest::newRow("o disco falha desde o toque") << true;
    QTest::newRow("o disco falha a meio da execução") << false;
}

// One tap on "Sincronizar agora" while every read of the store's disk fails
// shows one box, which names the disk: the page read again after the run
// does not tell the same failure a second time.
void TesteTextosSincronismo::sincronizarAgoraUmaCaixa()
{
    QFETCH(bool, desdeOToque);
    BdTeste bd;
    LigacaoTeste ligacao(bd.db(), {{"ok", true}, {"loja", "Café Central"}, {"docs_no_servidor", 3}});
    ligar(bd, ligacao.servidor.url());
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(PaginasGestao::GERENTE);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    janela.show();
    auto *agora = filho<QPushButton>(janela, "btnSyncAgora");
    QVERIFY(agora && agora->isEnabled());

    std::optional<LeiturasEmSequencia> falha;
    bd.exec("PRAGMA shrink_memory");
    if (desdeOToque)
        falha.emplace(bd.pasta(), 1, true);
    connect(&ligacao.servidor, &ServidorCentralTeste::pedidoRecebido, this, [&](const PedidoRecebido &p) {
        if (!falha && p.caminho == PING) {
            bd.exec("PRAGMA shrink_memory");
            falha.emplace(bd.pasta(), 1, true);
        }
    });
    GuiaoDialogos guiao;
    QTest::mouseClick(agora, Qt::LeftButton);
    QVERIFY(falha && falha->recusadas() > 0);
    falha.reset();

    QVERIFY2(guiao.quantos() == 1, qPrintable(GuiaoDialogos::descrever(guiao.registos())));
    QCOMPARE(guiao.ultimo().titulo, t("gestao.sync_titulo_msg"));
    QVERIFY2(guiao.ultimo().texto.startsWith(inicioDaFalhaDoDisco(bd.pasta())), qPrintable(guiao.ultimo().texto));
    QCOMPARE(desdeOToque, ligacao.servidor.pedidos().isEmpty());
}

void TesteTextosSincronismo::novaSerieUmaCaixa_data()
{
    QTest::addColumn<bool>("antesDoServidor"); // or from the server's answer on
    QTest::newRow("o disco falha antes do pedido ao servidor") << true;
    QTest::newRow("o disco falha depois da resposta do servidor") << false;
}

// A new series confirmed twice while every read of the store's disk fails
// from then on shows one box, which names the disk, and leaves its button
// as it was.
void TesteTextosSincronismo::novaSerieUmaCaixa()
{
    QFETCH(bool, antesDoServidor);
    BdTeste bd;
    LigacaoTeste ligacao(bd.db(), {{"ok", true}, {"loja", "Café Central"}, {"docs_no_servidor", 3}});
    ligacao.servidor.responderJson("POST", "/api/sync/nova_serie.php", {{"ok", true}, {"serie_revisao", 9}});
    ligar(bd, ligacao.servidor.url());
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(PaginasGestao::GERENTE);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaConfiguracoes);
    janela.show();
    auto *botao = filho<QPushButton>(janela, "btnNovaSerie");
    QVERIFY(botao && botao->isEnabled());
    std::optional<LeiturasEmSequencia> falha;
    const auto armar = [&] {
        bd.exec("PRAGMA shrink_memory");
        falha.emplace(bd.pasta(), 1, true);
    };
    connect(&ligacao.servidor, &ServidorCentralTeste::pedidoRecebido, this, [&] {
        if (!falha)
            armar();
    });
    GuiaoDialogos guiao;
    guiao.clicar(t("app.sim"));
    guiao.seguinte([&](QDialog &dialogo) {
        if (antesDoServidor)
            armar();
        return GuiaoDialogos::clicarBotao(dialogo, t("app.sim"));
    });
    QTest::mouseClick(botao, Qt::LeftButton);
    QVERIFY(falha && falha->recusadas() > 0);
    falha.reset();

    const QList<GuiaoDialogos::Registo> caixas = guiao.registos().mid(2);
    QVERIFY2(caixas.size() == 1, qPrintable(GuiaoDialogos::descrever(caixas)));
    QVERIFY2(caixas.first().texto.contains(inicioDaFalhaDoDisco(bd.pasta())), qPrintable(caixas.first().texto));
    QCOMPARE(ligacao.servidor.pedidos().isEmpty(), antesDoServidor);
    QVERIFY(botao->isEnabled());
    QCOMPARE(bd.db()->configStr("serie_revisao", "-"), QString("-"));
}

// The Unblock button of a restore's block confirmed while every read of
// the store's disk fails from then on: one box, which names the disk, and
// the block stays.
void TesteTextosSincronismo::desbloquearUmaCaixa()
{
    BdTeste bd;
    LigacaoTeste ligacao(bd.db());
    ligar(bd, ligacao.servidor.url());
    bd.db()->configSet("sync_bloqueado", "1");
    bd.db()->configSet("sync_bloqueado_motivo", "backup");
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&ligacao.cliente);
    janela.atualizarPermissoes(PaginasGestao::GERENTE);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    janela.show();
    auto *botao = filho<QPushButton>(janela, "btnDesbloquearSync");
    QVERIFY(botao && botao->isVisible());
    std::optional<LeiturasEmSequencia> falha;
    GuiaoDialogos guiao;
    guiao.seguinte([&](QDialog &dialogo) {
        bd.exec("PRAGMA cache_size = 1");
        bd.exec("PRAGMA shrink_memory");
        falha.emplace(bd.pasta(), 1, true);
        return GuiaoDialogos::clicarBotao(dialogo, t("app.sim"));
    });
    QTest::mouseClick(botao, Qt::LeftButton);
    QVERIFY(falha && falha->recusadas() > 0);
    falha.reset();

    const QList<GuiaoDialogos::Registo> caixas = guiao.registos().mid(1);
    QVERIFY2(caixas.size() == 1, qPrintable(GuiaoDialogos::descrever(caixas)));
    QVERIFY2(caixas.first().texto.contains(inicioDaFalhaDoDisco(bd.pasta())), qPrintable(caixas.first().texto));
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("1"));
}

void TesteTextosSincronismo::cabecalhoComEstadoCurto_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("ecra");
    for (const char *lingua : {"pt", "en", "nl"})
        for (const QSize &ecra : {QSize(1024, 768), QSize(1920, 1080)})
            QTest::addRow("%s %d", lingua, ecra.width()) << lingua << ecra;
}

// A run the disk refused leaves a short status in the header, whole, and
// the shop's name centred between the brand and the status.
void TesteTextosSincronismo::cabecalhoComEstadoCurto()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, ecra);
    BdTeste bd;
    ServidorCentralTeste servidor;
    servidor.responderJson("GET", PING, {{"ok", true}, {"loja", "Café Central"}, {"docs_no_servidor", 0}});
    ligar(bd, servidor.url());
    const auto emPortugues = falar(bd, lingua);
    MainWindow janela(bd.db());
    janela.setGeometry(QRect(QPoint(0, 0), ecra));
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    std::optional<LeiturasEmSequencia> falha;
    connect(&servidor, &ServidorCentralTeste::pedidoRecebido, this, [&](const PedidoRecebido &p) {
        if (!falha && p.caminho == PING) {
            bd.exec("PRAGMA shrink_memory");
            falha.emplace(bd.pasta(), 1, true);
        }
    });
    QString dito;
    connect(janela.findChild<WebSyncClient *>(), &WebSyncClient::sincronizacaoConcluida, this,
            [&](bool, const QString &mensagem) { dito = mensagem; });
    QMetaObject::invokeMethod(&janela, "sincronizarManualmente");
    QVERIFY(falha && falha->recusadas() > 0);
    falha.reset();
    QCoreApplication::processEvents();

    QVERIFY2(dito.startsWith(inicioDaFalhaDoDisco(bd.pasta())), qPrintable(dito));
    auto *estado = janela.findChild<QLabel *>("lblSyncStatus");
    auto *nome = janela.findChild<QLabel *>("lblNomeLoja");
    QLabel *versao = nullptr;
    for (QLabel *l : janela.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("V:0.01Beta"))
            versao = l;
    QVERIFY(estado && nome && versao);
    QCOMPARE(estado->text(), QStringLiteral("⚠ ") + t("header.sync_falhou_disco"));
    QCOMPARE(nome->text(), QStringLiteral("Café Central"));
    const int esquerda = nome->geometry().left() - versao->geometry().right();
    const int direita = estado->geometry().left() - nome->geometry().right();
    QVERIFY2(qAbs(esquerda - direita) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(esquerda).arg(direita)));
}

namespace {
// What the sync page shows in the cases below.
enum class Caso {
    ExecucaoSemDisco,
    PaginaSemDisco,
    ServidorRecusa,
    ServidorRecusaPedido,
    Bloqueado,
    BloqueadoNumeracao,
};

// A server's refusal in its own words, longer than the header's room.
const QString RECUSA_DO_SERVIDOR = QStringLiteral(
    "Pedido recusado pelo servidor central: a chave deste posto foi revogada pelo administrador da cadeia; "
    "contacte o suporte para obter uma chave nova");

// A shop's name that stays whole beside a short status at 1024 px.
const QString NOME_LONGO = QStringLiteral("Grand Café aan de Oude Haven");

// A store whose data folder has a long name in one run, as a folder named
// by hand may have: the disk's sentence quotes it.
struct LojaEmPastaLonga {
    QTemporaryDir raiz{PastaTeste::modelo()};
    QString pasta = raiz.filePath(
        QStringLiteral("GrandCafeAanDeOudeHaven_Kassa1_Hoofdzaal_Installatie2026_VelmorantePOS_Terminalgegevens/data"));
    DatabaseManager db;

    bool ligar() { return QDir().mkpath(pasta) && db.conectarSqlite(pasta + QStringLiteral("/loja.sqlite")); }
    void exec(const char *instrucao) { QSqlQuery(db.ligacao()).exec(QString::fromLatin1(instrucao)); }
};

// Taps the PIN of the seeded manager on the login keypad, then "Management"
// on the tables map.
GestaoWidget *entrarNaGestao(MainWindow &janela)
{
    auto *login = janela.findChild<LoginWidget *>();
    QWidget *teclado = login ? PainelTeste::painel(*login) : nullptr;
    if (!teclado)
        return nullptr;
    for (const QChar c : QStringLiteral(VELMORANTE_PIN_GERENTE)) {
        auto *tecla = teclado->findChild<QPushButton *>(QStringLiteral("tecla_") + c);
        if (!tecla)
            return nullptr;
        tecla->click();
    }
    auto *entrar = teclado->findChild<QPushButton *>(QStringLiteral("btnEntrar"));
    if (!entrar)
        return nullptr;
    entrar->click();
    auto *mesas = janela.findChild<MesasWidget *>();
    if (!mesas)
        return nullptr;
    for (QPushButton *b : mesas->findChildren<QPushButton *>()) {
        if (b->text() == t(QStringLiteral("nav.gestao")) && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return janela.findChild<GestaoWidget *>();
        }
    }
    return nullptr;
}

// Where a shown label is not whole on the screen: cut by its own box (a
// wrapped text needs more lines than it has) or by any widget that holds
// it, up to the window, or shortened with "…".
QStringList foraDoSitio(const QLabel *l)
{
    QStringList problemas;
    const QString nome = l->objectName();
    if (!l->isVisible())
        return {nome + QStringLiteral(" is not shown")};
    if (l->text().contains(QChar(0x2026)))
        problemas << nome + QStringLiteral(" is shortened: ") + l->text();
    if (l->wordWrap() && l->heightForWidth(l->width()) > l->height())
        problemas << QStringLiteral("%1 needs %2 px of height, has %3")
                         .arg(nome).arg(l->heightForWidth(l->width())).arg(l->height());
    for (const QWidget *acima = l->parentWidget(); acima; acima = acima->parentWidget()) {
        const QRect caixa(l->mapTo(acima, QPoint(0, 0)), l->size());
        if (!acima->rect().contains(caixa))
            problemas << QStringLiteral("%1 at %2,%3 %4x%5 is outside %6 %7x%8")
                             .arg(nome).arg(caixa.x()).arg(caixa.y()).arg(caixa.width()).arg(caixa.height())
                             .arg(QString::fromLatin1(acima->metaObject()->className()))
                             .arg(acima->width()).arg(acima->height());
    }
    return problemas;
}
} // namespace

void TesteTextosSincronismo::paginaETextosInteiros_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("ecra");
    QTest::addColumn<int>("caso");
    const std::pair<const char *, Caso> casos[] = {
        {"execução recusada pelo disco", Caso::ExecucaoSemDisco},
        {"página lida com o disco a falhar", Caso::PaginaSemDisco},
        {"servidor recusa a ligação", Caso::ServidorRecusa},
        {"servidor recusa o pedido", Caso::ServidorRecusaPedido},
        {"bloqueado por reposição", Caso::Bloqueado},
        {"bloqueado por numeração", Caso::BloqueadoNumeracao},
    };
    for (const auto &[nome, caso] : casos)
        for (const char *lingua : {"pt", "en", "nl"})
            for (const QSize &ecra : {QSize(1024, 768), QSize(1920, 1080)})
                QTest::addRow("%s, %s %d", nome, lingua, ecra.width()) << lingua << ecra << int(caso);
}

// The sync page's status line and block notice after a refused run (by the
// disk, by a server that refuses the connection, or by one that refuses the
// request in its own words), on a page read while the disk fails, and on a
// blocked terminal, with a long server address, the longest notices and the
// disk's sentence: each text shows whole, inside its box and its window, and
// nothing scrolls sideways. After a refused run the header's status is short
// (the server's own words shortened to their share), and the shop's name
// stays whole and centred beside it.
void TesteTextosSincronismo::paginaETextosInteiros()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, ecra);
    QFETCH(int, caso);
    const Caso c = Caso(caso);
    QScreen *tela = EcrasTeste::ecra(ecra);
    QVERIFY(tela);
    LojaEmPastaLonga loja;
    QVERIFY(loja.ligar());
    ServidorCentralTeste servidor;
    servidor.responderJson("GET", PING,
                           c == Caso::ServidorRecusaPedido
                               ? QJsonObject{{"ok", false}, {"erro", RECUSA_DO_SERVIDOR}}
                               : QJsonObject{{"ok", true}, {"loja", "Café Central"}, {"docs_no_servidor", 0}});
    ligar(&loja.db, c != Caso::ServidorRecusa ? servidor.url()
                                        : urlSemServidor()
                                              + "/centrale-server-van-de-restaurantketen-velmorante-noord-en-zuid/"
                                                "synchronisatie/hoofdserver-productie-omgeving");
    loja.db.configSet("loja_nome", NOME_LONGO);
    if (c == Caso::Bloqueado || c == Caso::BloqueadoNumeracao) {
        loja.db.configSet("sync_bloqueado", "1");
        loja.db.configSet("sync_bloqueado_motivo", c == Caso::Bloqueado ? "backup" : "numeracao");
    }
    const auto emPortugues = falar(&loja.db, lingua);
    MainWindow janela(&loja.db);
    delete janela.findChild<QTimer *>("timerSyncInicial"); // the only run is the tap's
    janela.setGeometry(tela->geometry());
    QVERIFY(EcrasTeste::mostrarEm(janela, tela));
    GuiaoDialogos guiao;
    GestaoWidget *gestao = entrarNaGestao(janela);
    QVERIFY(gestao);
    QCOMPARE(I18n::linguaAtual(), lingua);
    auto *paginaSync = filho<QPushButton>(gestao, "btnNavSincronismo");
    QVERIFY(paginaSync);

    std::optional<LeiturasEmSequencia> falha;
    const auto discoAFalhar = [&] {
        loja.exec("PRAGMA shrink_memory");
        falha.emplace(loja.pasta, 1, true);
    };
    if (c == Caso::PaginaSemDisco)
        discoAFalhar();
    // The run is refused by the disk once it reached the server.
    connect(&servidor, &ServidorCentralTeste::pedidoRecebido, this, [&](const PedidoRecebido &p) {
        if (c == Caso::ExecucaoSemDisco && !falha && p.caminho == PING)
            discoAFalhar();
    });
    QTest::mouseClick(paginaSync, Qt::LeftButton);
    auto *agora = filho<QPushButton>(gestao, "btnSyncAgora");
    QVERIFY(agora);
    QStringList problemas;
    const bool executada = c == Caso::ExecucaoSemDisco || c == Caso::ServidorRecusa || c == Caso::ServidorRecusaPedido;
    if (executada) {
        QVERIFY(agora->isEnabled());
        // The run's box, which tells the whole sentence, fits the screen too.
        guiao.seguinte([&](QDialog &caixa) {
            caixa.show();
            if (QTest::qWaitForWindowExposed(&caixa))
                problemas << LarguraEcra::problemas(&caixa, tela, QStringLiteral("box"));
            else
                problemas << QStringLiteral("the box was not shown");
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(agora, Qt::LeftButton);
        QVERIFY2(guiao.quantos() == 1, qPrintable(GuiaoDialogos::descrever(guiao.registos())));
        QCOMPARE(guiao.ultimo().titulo, t("gestao.sync_titulo_msg"));
    }
    if (falha) {
        QVERIFY(falha->recusadas() > 0);
        falha.reset();
    }
    QCoreApplication::processEvents();
    PainelTeste::capturar(janela, QStringLiteral("sincronismo_%1_%2_%3").arg(caso).arg(lingua).arg(ecra.width()));

    auto *estado = filho<QLabel>(gestao, "lblSyncEstado");
    auto *aviso = filho<QLabel>(gestao, "lblSyncBloqueado");
    QVERIFY(estado && aviso);
    QString estadoEsperado = t("gestao.sync_ativo");
    QString avisoEsperado;
    if (c == Caso::PaginaSemDisco)
        estadoEsperado = t("gestao.sync_estado_nao_lido");
    if (c == Caso::Bloqueado || c == Caso::BloqueadoNumeracao) {
        estadoEsperado = t("gestao.sync_bloqueado");
        avisoEsperado =
            t(c == Caso::Bloqueado ? "gestao.sync_bloqueado_aviso" : "gestao.sync_bloqueado_aviso_numeracao");
    }
    QCOMPARE(estado->text(), estadoEsperado);
    problemas << foraDoSitio(estado);
    const QString avisoMostrado = TextoQuebravel::semQuebras(aviso->text());
    if (c == Caso::PaginaSemDisco) {
        QVERIFY2(avisoMostrado.startsWith(inicioDaFalhaDoDisco(loja.pasta)), qPrintable(avisoMostrado));
        problemas << foraDoSitio(aviso);
    } else if (!avisoEsperado.isEmpty()) {
        QCOMPARE(avisoMostrado, avisoEsperado);
        problemas << foraDoSitio(aviso);
    } else {
        QVERIFY(aviso->isHidden());
    }
    problemas << LarguraEcra::problemas(&janela, tela, QStringLiteral("window"));
    QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QLatin1Char('\n'))));

    if (!executada)
        return;
    // The header after the refused run.
    auto *estadoCabecalho = filho<RotuloEncurtado>(janela, "lblSyncStatus");
    auto *nome = filho<RotuloEncurtado>(janela, "lblNomeLoja");
    QLabel *versao = nullptr;
    for (QLabel *l : janela.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("V:0.01Beta"))
            versao = l;
    QVERIFY(estadoCabecalho && nome && versao);
    if (c == Caso::ServidorRecusaPedido) {
        const QString mostrado = estadoCabecalho->text();
        const QString inteiro = QStringLiteral("⚠ ") + RECUSA_DO_SERVIDOR;
        QVERIFY2(mostrado == inteiro || (mostrado.endsWith(QChar(0x2026)) && inteiro.startsWith(mostrado.chopped(1))),
                 qPrintable(mostrado));
    } else {
        QCOMPARE(estadoCabecalho->text(),
                 QStringLiteral("⚠ ")
                     + t(c == Caso::ExecucaoSemDisco ? "header.sync_falhou_disco" : "header.sync_falhou_ligacao"));
    }
    QCOMPARE(nome->text(), NOME_LONGO);
    const int esquerda = nome->geometry().left() - versao->geometry().right();
    const int direita = estadoCabecalho->geometry().left() - nome->geometry().right();
    QVERIFY2(qAbs(esquerda - direita) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(esquerda).arg(direita)));
}

void TesteTextosSincronismo::ligacaoRecusada_data()
{
    idiomas();
}

// A server where nothing listens is told in the operator's language, with
// the address and what to check, the system's words after.
void TesteTextosSincronismo::ligacaoRecusada()
{
    QFETCH(QString, lingua);
    BdTeste bd;
    const QString url = urlSemServidor();
    ligar(bd, url);
    const auto emPortugues = falar(bd, lingua);
    WebSyncClient cliente(bd.db());
    QString erro;
    QVERIFY2(cliente.carregarConfigDaBd(erro), qPrintable(erro));
    GestaoWidget janela(bd.db());
    janela.setSyncClient(&cliente);
    janela.atualizarPermissoes(PaginasGestao::GERENTE);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    janela.show();
    auto *agora = filho<QPushButton>(janela, "btnSyncAgora");
    QVERIFY(agora && agora->isEnabled());
    GuiaoDialogos guiao;
    QTest::mouseClick(agora, Qt::LeftButton);

    QVERIFY2(guiao.quantos() == 1, qPrintable(GuiaoDialogos::descrever(guiao.registos())));
    QCOMPARE(guiao.ultimo().titulo, t("gestao.sync_titulo_msg"));
    QCOMPARE(guiao.ultimo().texto,
             t("sync.erro_ligacao_servidor", {{"url", url + QString::fromLatin1(PING)}}) + "\n\nConnection refused");
}

void TesteTextosSincronismo::certificadoRecusadoNomeiaODisco_data()
{
    idiomas();
}

// The AT certificate saved while the store's disk fails, each of the save's
// reads in turn, reads inside its writes too (a one-page cache), and once
// with every write refused: the certificate is saved as with no fault, or
// the box says it was not saved and names the disk, not a setting's key, and
// nothing of it is stored.
void TesteTextosSincronismo::certificadoRecusadoNomeiaODisco()
{
    QFETCH(QString, lingua);
    const auto guardar = [&](int falharNo, bool escritasRecusadas, int &leituras, QString &texto, QString &guardado,
                             QString &pastaDados, QStringList &esperados) {
        // The store in data/, as installed: the key file lives beside that folder.
        const QTemporaryDir raiz(PastaTeste::modelo());
        QDir(raiz.path()).mkpath("data");
        for (const char *nome : {"cert.pfx", "ChavePublicaAT.cer"}) {
            QFile f(raiz.filePath(nome));
            if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
                return false;
        }
        pastaDados = raiz.filePath("data");
        DatabaseManager db;
        if (!db.conectarSqlite(pastaDados + "/loja.sqlite"))
            return false;
        I18n::definirIdiomaGlobal(&db, lingua);
        const auto emPortugues = qScopeGuard([&db] { I18n::definirIdiomaGlobal(&db, QStringLiteral("pt")); });
        esperados = QStringList{t("fis.at_ws_config_ok"), t("fis.at_ws_config_recusada", {{"erro", QString()}}),
                                inicioDaFalhaDoDisco(pastaDados)};
        GestaoWidget janela(&db);
        PaginasGestao::abrirConfiguracoes(janela);
        auto *series = filho<QPushButton>(janela, "btnSeriesAt");
        if (!series)
            return false;
        GuiaoDialogos guiao;
        bool tocado = false;
        // In the series dialog, the certificate's button.
        guiao.seguinte([&](QDialog &dialogo) {
            auto *botao = dialogo.findChild<QPushButton *>(QStringLiteral("btnCertificadoAt"));
            if (!botao)
                return int(QDialog::Rejected);
            QSqlQuery(db.ligacao()).exec("PRAGMA cache_size = 1");
            QSqlQuery(db.ligacao()).exec("PRAGMA shrink_memory");
            std::optional<DiscoAFalhar::Falha> escritas;
            if (escritasRecusadas)
                escritas.emplace(pastaDados, SQLITE_IOERR_WRITE);
            LeiturasEmSequencia falha(pastaDados, falharNo);
            botao->click();
            leituras = falha.contadas();
            tocado = !escritas || escritas->recusadas() > 0;
            return int(QDialog::Rejected);
        });
        guiao.seguinte(GuiaoDialogos::escolherFicheiro(raiz.filePath("cert.pfx")));
        guiao.seguinte(GuiaoDialogos::noDialogo<QInputDialog>([](QInputDialog &pedido) {
            pedido.setTextValue(QStringLiteral("segredo"));
            return int(QDialog::Accepted);
        }));
        guiao.seguinte(GuiaoDialogos::escolherFicheiro(raiz.filePath("ChavePublicaAT.cer")));
        series->click();
        texto = guiao.ultimo().texto;
        guardado = db.configStr("at_ws_cert_pfx_path", "-");
        return tocado && guiao.quantos() == 5;
    };
    int leituras = 0;
    QString semFalha;
    QString guardadoSemFalha;
    QString pastaDados;
    QStringList esperados;
    QVERIFY(guardar(0, false, leituras, semFalha, guardadoSemFalha, pastaDados, esperados));
    QCOMPARE(semFalha, esperados.first());
    QVERIFY(leituras > 0);
    const QString inicio = esperados.at(1);
    for (int k = 1; k <= leituras + 1; ++k) {
        const bool escritasRecusadas = k > leituras; // the last run: every write refused
        QString texto;
        QString guardado;
        int ignoradas = 0;
        QVERIFY(guardar(escritasRecusadas ? 0 : k, escritasRecusadas, ignoradas, texto, guardado, pastaDados,
                        esperados));
        const QByteArray caso = QByteArray::number(k) + ": " + texto.toUtf8();
        if (texto == semFalha && guardado == guardadoSemFalha)
            continue;
        QVERIFY2(texto.startsWith(inicio), caso.constData());
        QVERIFY2(texto.mid(inicio.size()).startsWith(esperados.at(2)), caso.constData());
        QVERIFY2(!texto.contains("at_ws_"), caso.constData());
        QVERIFY2(guardado == "-", caso.constData());
    }
}

// The certificate's password read back for a registration, each read of
// the store failed in turn with a one-page cache: the password saved, or
// false naming the disk, never an empty password.
void TesteTextosSincronismo::passwordDoCertificadoLida()
{
    const QTemporaryDir raiz(PastaTeste::modelo());
    QVERIFY(QDir(raiz.path()).mkpath("data"));
    const QString pastaDados = raiz.filePath("data");
    DatabaseManager db;
    QVERIFY(db.conectarSqlite(pastaDados + "/loja.sqlite"));
    QString erro;
    QVERIFY2(db.guardarCertificadoAt(raiz.filePath("cert.pfx"), "segredo", raiz.filePath("chave.cer"), erro),
             qPrintable(erro));
    int leituras = 0;
    for (int k = 0; k == 0 || k <= leituras; ++k) {
        QSqlQuery(db.ligacao()).exec("PRAGMA cache_size = 1");
        QSqlQuery(db.ligacao()).exec("PRAGMA shrink_memory");
        QString password;
        QString motivo;
        bool lida = false;
        {
            LeiturasEmSequencia falha(pastaDados, k);
            lida = db.passwordCertificadoAt(password, motivo);
            if (k == 0)
                leituras = falha.contadas();
        }
        const QByteArray caso = QByteArray::number(k) + ": " + QByteArray::number(lida) + " «" + password.toUtf8()
                                + "» " + motivo.toUtf8();
        if (k == 0)
            QVERIFY2(lida && password == "segredo" && leituras > 0, caso.constData());
        else
            QVERIFY2(lida ? password == "segredo" : motivo.startsWith(inicioDaFalhaDoDisco(pastaDados)),
                     caso.constData());
    }
}

QTEST_MAIN(TesteTextosSincronismo)
#include "tst_TextosSincronismo.moc"
