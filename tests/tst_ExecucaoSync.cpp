/*
 * Tests WebSyncClient::sincronizarAgora against a scripted test server. Each test builds a
 * Montagem (test database, server, client and a spy on sincronizacaoConcluida), shapes the
 * server's answers or the local config, and runs one synchronisation. It then checks the returned
 * flag, the error text, the single completion signal, the routes the server received and what is
 * still pending locally. The default script answers ping, push and pull with ok; a test swaps one
 * route with substituir to force a failure, a delay or warnings. Every test runs once per
 * CacheDoTerminal case, and init applies the current case before each one.
 */
#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Joins the success text to each warning in the signal's text, as sucessoComAvisos expects.
const QString SEPARADOR = QStringLiteral(" — ⚠ ");

// A scripted reply that sets only its body; every other field keeps its RespostaGuiao default.
RespostaGuiao resposta(const QByteArray &corpo)
{
    RespostaGuiao r;
    r.corpo = corpo;
    return r;
}

// Members are built in declaration order, so bd exists before cliente takes its database, and
// cliente exists before the spy connects to its signal.
struct Montagem {
    BdTeste bd;
    ServidorCentralTeste servidor;
    WebSyncClient cliente{bd.db()};
    QSignalSpy sinais{&cliente, &WebSyncClient::sincronizacaoConcluida};

    Montagem()
    {
        // Store id 3 is why the scripted pull route carries loja_id=3.
        cliente.configurar(servidor.url(), QStringLiteral("k"), 3);
        servidor.responderJson("GET", "/api/sync/ping.php", {{"ok", true}});
        servidor.responderJson("POST", "/api/sync/push.php", {{"ok", true}});
        servidor.responderJson("GET", "/api/sync/pull.php?loja_id=3", {{"ok", true}, {"zonas", QJsonArray()}});
    }
    // The series this terminal numbers documents of type 1 in; numeracaoDoServidor echoes it so
    // the server's reply speaks of this terminal's own series.
    QString serieLocal() { return bd.db()->numeracaoLocalInfo(1).value("doc_serie").toString(); }
    void numeracaoDoServidor(const QJsonObject &docs)
    {
        servidor.responderJson("GET", "/api/sync/verificar_numeracao.php",
                               {{"ok", true}, {"doc_serie", serieLocal()}, {"docs", docs}});
    }
    // Exactly one signal, carrying the call's result and text.
    void umSinal(bool ok, const QString &texto)
    {
        QCOMPARE(sinais.count(), 1);
        QCOMPARE(sinais.first().at(0).toBool(), ok);
        QCOMPARE(sinais.first().at(1).toString(), texto);
    }
};
}

class TesteExecucaoSync : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void bloqueadaSoPingaEPuxa_data();
    void bloqueadaSoPingaEPuxa();
    void bloqueioIlegivelNadaEnvia();
    void numeracaoAFrente_data();
    void numeracaoAFrente();
    void sucessoComAvisos();
    void falhaDoPullDepoisDoEnvio();
    void pingFalhado();
    void execucaoDentroDeOutraERecusada();
};

// The rows from CacheDoTerminal::casos make each test run once per case; init applies the current
// case before each test.
void TesteExecucaoSync::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteExecucaoSync::init()
{
    CacheDoTerminal::aplicar();
    I18n::init(nullptr);
    // The interface provider returns an empty list during these tests.
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

void TesteExecucaoSync::bloqueadaSoPingaEPuxa_data()
{
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<bool>("servidorResponde");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("pedidos");

    // A blocked run still pings and pulls but never pushes; when ping fails with 503, the run
    // stops after the ping.
    const QStringList pingEPull = {"GET /api/sync/ping.php", "GET /api/sync/pull.php?loja_id=3"};
    QTest::newRow("sem motivo") << "" << true << t("gestao.sync_bloqueado_erro") << pingEPull;
    QTest::newRow("numeração") << "numeracao" << true << t("gestao.sync_bloqueado_erro_numeracao") << pingEPull;
    QTest::newRow("servidor em baixo") << "numeracao" << false << t("gestao.sync_bloqueado_erro_numeracao")
                                       << QStringList{"GET /api/sync/ping.php"};
}

void TesteExecucaoSync::bloqueadaSoPingaEPuxa()
{
    QFETCH(QString, motivo);
    QFETCH(bool, servidorResponde);
    QFETCH(QString, texto);
    QFETCH(QStringList, pedidos);
    Montagem m;
    // A pending caixa row; the last check shows it is still pending, so nothing was pushed.
    m.bd.exec("INSERT INTO caixa (lid, d) VALUES (1, '2026-12-01')");
    m.bd.db()->configSet("sync_bloqueado", "1");
    if (!motivo.isEmpty())
        m.bd.db()->configSet("sync_bloqueado_motivo", motivo);
    if (!servidorResponde) {
        RespostaGuiao avaria;
        avaria.estado = 503;
        m.servidor.substituir("GET", "/api/sync/ping.php", avaria);
    }
    QString erro;
    QVERIFY(!m.cliente.sincronizarAgora(erro));
    QCOMPARE(erro, texto);
    m.umSinal(false, texto);
    QCOMPARE(m.servidor.rotasPedidas(), pedidos);
    QCOMPARE(m.bd.db()->syncContarPendentes().caixa, 1);
}

// A blocked terminal's run with each of its reads failing in turn: a flag
// that could not be read is never taken as unblocked. Each run ends as the
// run with no fault does, or is refused naming the disk; none sends. The
// sweep fails a read of the flag itself; with one page, of its reason too.
void TesteExecucaoSync::bloqueioIlegivelNadaEnvia()
{
    // Only the part of the disk-failure text before its :pasta placeholder, so the match holds
    // whatever folder was substituted in.
    const QString disco = t("erro.disco_falhou").section(QStringLiteral(":pasta"), 0, 0);
    QString semFalha;
    VarrimentoDeLeituras varrimento;
    // Each pass repeats the same run with a different read failing. Every faulty pass must either
    // end as the fault-free pass did or name the disk.
    while (varrimento.proxima()) {
        Montagem m;
        m.bd.exec("INSERT INTO caixa (lid, d) VALUES (1, '2026-12-01')");
        m.bd.db()->configSet("sync_bloqueado", "1");
        QString erro;
        bool enviou = true;
        varrimento.falhando(m.bd, [&] { enviou = m.cliente.sincronizarAgora(erro); });
        const QByteArray caso = QStringLiteral("read %1: %2").arg(varrimento.falharNo()).arg(erro).toUtf8();
        QVERIFY2(!enviou, caso.constData());
        QVERIFY2(!m.servidor.rotasPedidas().contains("POST /api/sync/push.php"), caso.constData());
        QCOMPARE(m.bd.db()->syncContarPendentes().caixa, 1);
        if (varrimento.semFalha()) {
            QCOMPARE(erro, t("gestao.sync_bloqueado_erro"));
            semFalha = erro;
            QVERIFY(varrimento.leituras() > 0);
            continue;
        }
        QVERIFY2(erro == semFalha || erro.contains(disco), caso.constData());
    }
    // The reads the sweep must have made fail at least once.
    QStringList alcance{QStringLiteral("FROM config WHERE chave='sync_bloqueado'")};
    if (CacheDoTerminal::umaPagina())
        alcance << QStringLiteral("FROM config WHERE chave='sync_bloqueado_motivo'");
    exigirAlcance(varrimento.falhadas(), alcance);
}

// The server holds document 42 of type 1 in this terminal's series; the terminal's highest is 40.
void TesteExecucaoSync::numeracaoAFrente_data()
{
    QTest::addColumn<bool>("documentosPorEnviar");
    QTest::addColumn<bool>("bloqueia");

    QTest::newRow("com documentos por enviar bloqueia") << true << true;
    QTest::newRow("sem documentos por enviar segue") << false << false;
}

void TesteExecucaoSync::numeracaoAFrente()
{
    QFETCH(bool, documentosPorEnviar);
    QFETCH(bool, bloqueia);
    Montagem m;
    // The local document numbered 40 trails the server's 42. Setting sync_cursor_docs to its id
    // counts it as already sent, so no documents are pending and the run is not blocked.
    const int doc = DocsTeste::inserirDoc(m.bd, {{"numero", 40}, {"doc_serie", m.serieLocal()}});
    if (!documentosPorEnviar)
        m.bd.db()->configSet("sync_cursor_docs", QString::number(doc));
    // A pending family gives push one row to send; that is the n=1 in the success text.
    m.bd.exec("INSERT INTO familias (nome, uid, sync_pendente) VALUES ('Bebidas', 'f1', 1)");
    m.numeracaoDoServidor({{"1", 42}});
    QString erro;
    QCOMPARE(m.cliente.sincronizarAgora(erro), !bloqueia);
    if (bloqueia) {
        QCOMPARE(erro, t("gestao.sync_bloqueado_erro_numeracao"));
        m.umSinal(false, erro);
        QCOMPARE(m.servidor.rotasPedidas(),
                 (QStringList{"GET /api/sync/ping.php", "GET /api/sync/verificar_numeracao.php"}));
        QCOMPARE(m.bd.db()->configStr("sync_bloqueado"), QStringLiteral("1"));
        QCOMPARE(m.bd.db()->configStr("sync_bloqueado_motivo"), QStringLiteral("numeracao"));
    } else {
        m.umSinal(true, t("gestao.sync_enviado_ok", {{"n", 1}}));
        // Skips the first two requests and checks that push and then pull followed.
        QCOMPARE(m.servidor.rotasPedidas().mid(2),
                 (QStringList{"POST /api/sync/push.php", "GET /api/sync/pull.php?loja_id=3"}));
        QCOMPARE(m.bd.db()->configStr("sync_bloqueado", "0"), QStringLiteral("0"));
    }
}

// An unreachable numbering check and rows the server could not apply both end up after the success text.
void TesteExecucaoSync::sucessoComAvisos()
{
    Montagem m;
    m.bd.exec("INSERT INTO familias (nome, uid, sync_pendente) VALUES ('Bebidas', 'f1', 1)");
    // Push reports Bebidas as not applied. The numbering route is not scripted in this test, so
    // its check fails too and adds its own warning before the push warning.
    m.servidor.substituir("POST", "/api/sync/push.php",
                          resposta(R"({"ok":true,"aplicados":{"familias":[]},"falhas":{"familias":[{"nome":"Bebidas"}]}})"));
    // A run that succeeds leaves erro untouched, which the preset value shows.
    QString erro = QStringLiteral("antes");
    QVERIFY(m.cliente.sincronizarAgora(erro));
    QCOMPARE(erro, QStringLiteral("antes"));
    const QString aviso = t("gestao.sync_falhas_resumo", {{"lista", "familias \"Bebidas\""}});
    m.umSinal(true, t("gestao.sync_enviado_ok", {{"n", 1}}) + SEPARADOR + t("gestao.sync_verificacao_numeracao_falhou")
                        + SEPARADOR + aviso);
}

void TesteExecucaoSync::falhaDoPullDepoisDoEnvio()
{
    Montagem m;
    m.bd.exec("INSERT INTO caixa (lid, d) VALUES (1, '2026-12-01')");
    // Pull fails after push has gone; the server's erro text is returned as it came.
    m.servidor.substituir("GET", "/api/sync/pull.php?loja_id=3", resposta(R"({"ok":false,"erro":"Loja em manutenção"})"));
    QString erro;
    QVERIFY(!m.cliente.sincronizarAgora(erro));
    QCOMPARE(erro, QStringLiteral("Loja em manutenção"));
    m.umSinal(false, erro);
    // The caixa cursor at 1 shows the pushed row stays counted as sent even though pull failed.
    QCOMPARE(m.bd.db()->configStr("sync_cursor_caixa"), QStringLiteral("1"));
}

void TesteExecucaoSync::pingFalhado()
{
    Montagem m;
    m.servidor.substituir("GET", "/api/sync/ping.php", resposta(R"({"ok":false,"erro":"Chave inválida"})"));
    QString erro;
    QVERIFY(!m.cliente.sincronizarAgora(erro));
    m.umSinal(false, QStringLiteral("Chave inválida"));
    QCOMPARE(m.servidor.rotasPedidas(), QStringList{"GET /api/sync/ping.php"});
}

// A run started while another waits for the server is refused at once, with its own one signal.
void TesteExecucaoSync::execucaoDentroDeOutraERecusada()
{
    Montagem m;
    RespostaGuiao lento;
    lento.corpo = R"({"ok":true})";
    // The 300 ms delay keeps the outer run waiting on ping while the 50 ms timer fires the inner
    // call. The timer can fire only if the outer call processes events while it waits.
    lento.atrasoMs = 300;
    m.servidor.substituir("GET", "/api/sync/ping.php", lento);
    QString erroInterior;
    bool okInterior = true;
    QTimer::singleShot(50, &m.cliente, [&] { okInterior = m.cliente.sincronizarAgora(erroInterior); });
    QString erro;
    QVERIFY(m.cliente.sincronizarAgora(erro));
    QVERIFY(!okInterior);
    QCOMPARE(erroInterior, t("sync.erro_pedido_em_curso"));
    // The inner refusal signals first and the outer success second; only one ping reached the
    // server.
    QCOMPARE(m.sinais.count(), 2);
    QCOMPARE(m.sinais.at(0).at(1).toString(), erroInterior);
    QVERIFY(m.sinais.at(1).at(0).toBool());
    QCOMPARE(m.servidor.rotasPedidas().count("GET /api/sync/ping.php"), 1);
}

QTEST_MAIN(TesteExecucaoSync)
#include "tst_ExecucaoSync.moc"
