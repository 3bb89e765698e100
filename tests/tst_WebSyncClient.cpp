/*
 * Drives WebSyncClient against an in-process test server and checks what reaches the wire and what
 * comes back. It covers how base URL and path are joined, the headers and body, the X-Device-Mac
 * list built from a swapped-in interface provider, and how the JSON envelope is judged. It also
 * covers timeouts, keeping secrets out of errors and the log, refusal when unconfigured, the
 * ping's counts and output parameters, one exchange at a time, and refusal of untrusted TLS and
 * redirects. The interface provider and the wait limit are static, shared by every client
 * instance, so init sets them and cleanup resets them around each test.
 */
#include "BdTeste.h"
#include "CapturaLog.h"
#include "I18n.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace {
// "aa:bb:cc:dd:ee:01/up", ".../down" or ".../lo" (loopback, up).
QList<InterfaceRede> interfaces(const QStringList &descricoes)
{
    QList<InterfaceRede> r;
    for (const QString &d : descricoes) {
        // Each description is split at its last '/': the text before it is the MAC, and the state
        // after it marks loopback when it is "lo" and up unless it is "down". So
        // "11:11:11:11:11:11/lo" yields a loopback interface that is up.
        const QString estado = d.section(QLatin1Char('/'), -1);
        r.append({d.section(QLatin1Char('/'), 0, -2), estado == QLatin1String("lo"), estado != QLatin1String("down")});
    }
    return r;
}

// Keeps only the three headers the client is expected to set, in the order the server received
// them and under one canonical spelling. Tests can then compare order and presence whatever case
// the client used, while other headers such as Host are ignored.
QByteArrayList nomesDosNossosCabecalhos(const PedidoRecebido &p)
{
    QByteArrayList r;
    for (const auto &c : p.cabecalhos)
        for (const QByteArray &nome : {QByteArray("Content-Type"), QByteArray("Authorization"), QByteArray("X-Device-Mac")})
            if (c.first.compare(nome, Qt::CaseInsensitive) == 0)
                r << nome;
    return r;
}

// An invalid or non-object text parses to an empty object, so a mistyped literal shows up as a
// failed expectation rather than a crash.
QJsonObject json(const char *texto)
{
    return QJsonDocument::fromJson(texto).object();
}
}

class TesteWebSyncClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pedidoChegaComoEnviado_data();
    void pedidoChegaComoEnviado();
    void listaDeMacs_data();
    void listaDeMacs();
    void envelope_data();
    void envelope();
    void semRespostaDaTimeoutComUrl();
    void esperaNuncaAcabaAntesDoLimite();
    void segredosNuncaNosErrosNemNoLog();
    void naoConfiguradoNaoEnviaNada_data();
    void naoConfiguradoNaoEnviaNada();
    void contagensDoPing_data();
    void contagensDoPing();
    void parametrosDeSaida();
    void umaTrocaDeCadaVez();
    void certificadoNaoConfiavelRecusado();
    void redirecionamentoNaoLevaAChave();
};

void TesteWebSyncClient::init()
{
    // Every test except listaDeMacs sees this single up interface. That is why X-Device-Mac is
    // expected as AA:BB:CC:DD:EE:01, uppercased from the lowercase description.
    WebSyncClient::definirFornecedorInterfaces([] { return interfaces({"aa:bb:cc:dd:ee:01/up"}); });
}

void TesteWebSyncClient::cleanup()
{
    // Undoes per-test overrides of the shared static state so that one test's provider or
    // shortened wait cannot leak into the next.
    WebSyncClient::definirFornecedorInterfaces({});
    WebSyncClient::limitarEsperasParaTestes(0);
}

// The join of base and path, the headers in their order and the body, as the server sees them.
void TesteWebSyncClient::pedidoChegaComoEnviado_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QByteArray>("metodo");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<QByteArrayList>("cabecalhos");
    QTest::addColumn<QByteArray>("autorizacao");

    const QByteArrayList todos = {"Content-Type", "Authorization", "X-Device-Mac"};
    // The base is padded with spaces and doubled trailing slashes and the key with spaces. The
    // server must still see exactly /api/sync/push.php and "Bearer chave-1", so both values are
    // trimmed and the slashes dropped before joining.
    QTest::newRow("GET com espaços e barras finais") << "  %1//  " << " chave-1 " << QByteArray("GET") << QByteArray()
                                                     << todos << QByteArray("Bearer chave-1");
    QTest::newRow("POST com corpo") << "%1/" << "chave-2" << QByteArray("POST") << QByteArray("{\"a\":1}") << todos
                                    << QByteArray("Bearer chave-2");
    QTest::newRow("POST vazio") << "%1" << "chave-3" << QByteArray("POST") << QByteArray() << todos
                                << QByteArray("Bearer chave-3");
    // With an empty key the Authorization header is left out altogether instead of being sent as
    // an empty Bearer.
    QTest::newRow("sem chave, sem Authorization") << "%1" << "" << QByteArray("GET") << QByteArray()
                                                  << QByteArrayList{"Content-Type", "X-Device-Mac"} << QByteArray();
}

void TesteWebSyncClient::pedidoChegaComoEnviado()
{
    QFETCH(QString, base);
    QFETCH(QString, chave);
    QFETCH(QByteArray, metodo);
    QFETCH(QByteArray, corpo);
    QFETCH(QByteArrayList, cabecalhos);
    QFETCH(QByteArray, autorizacao);
    ServidorCentralTeste servidor;
    WebSyncClient cliente(nullptr);
    cliente.configurar(base.arg(servidor.url()), chave, 1);
    bool ok = false;
    QString erro;
    // Only the request as received matters here, so ok and erro are not checked; 15000 is the
    // per-call wait in milliseconds.
    if (metodo == "POST")
        cliente.post(QStringLiteral("/api/sync/push.php"), corpo, ok, erro, 15000);
    else
        cliente.get(QStringLiteral("/api/sync/push.php"), ok, erro, 15000);

    QCOMPARE(servidor.pedidos().size(), 1);
    const PedidoRecebido &p = servidor.pedidos().first();
    QCOMPARE(p.metodo, metodo);
    QCOMPARE(p.caminho, QByteArray("/api/sync/push.php"));
    // Order is part of the contract: Content-Type, then Authorization, then X-Device-Mac, and
    // Content-Type is sent even on a bodiless GET.
    QCOMPARE(nomesDosNossosCabecalhos(p), cabecalhos);
    QCOMPARE(p.cabecalho("Content-Type"), QByteArray("application/json"));
    QCOMPARE(p.cabecalho("Authorization"), autorizacao);
    QCOMPARE(p.cabecalho("X-Device-Mac"), QByteArray("AA:BB:CC:DD:EE:01"));
    QCOMPARE(p.corpo, corpo);
}

void TesteWebSyncClient::listaDeMacs_data()
{
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<QByteArray>("cabecalho");

    // Each MAC is trimmed and uppercased, and several are joined by commas with no spaces.
    QTest::newRow("maiúsculas, vírgula sem espaços")
        << QStringList{" aa:bb:cc:dd:ee:01 /up", "aa:bb:cc:dd:ee:02/up"} << QByteArray("AA:BB:CC:DD:EE:01,AA:BB:CC:DD:EE:02");
    QTest::newRow("loopback e desligadas de fora")
        << QStringList{"11:11:11:11:11:11/lo", "22:22:22:22:22:22/down", "33:33:33:33:33:33/up"}
        << QByteArray("33:33:33:33:33:33");
    // All-zero and empty MACs are dropped, and so are case-insensitive duplicates. Here "aa:…:03"
    // and "AA:…:03" yield one entry, giving two MACs in total.
    QTest::newRow("zeros, vazios e repetidos de fora")
        << QStringList{"00:00:00:00:00:00/up", "/up", "aa:bb:cc:dd:ee:03/up", "AA:BB:CC:DD:EE:03/up",
                       "44:44:44:44:44:44/up"}
        << QByteArray("AA:BB:CC:DD:EE:03,44:44:44:44:44:44");
    // With no usable interface the header is absent rather than sent empty.
    QTest::newRow("nenhuma utilizável: sem cabeçalho")
        << QStringList{"11:11:11:11:11:11/lo", "22:22:22:22:22:22/down"} << QByteArray();
}

void TesteWebSyncClient::listaDeMacs()
{
    QFETCH(QStringList, lista);
    QFETCH(QByteArray, cabecalho);
    // The list is captured by value because the provider outlives this row's locals.
    WebSyncClient::definirFornecedorInterfaces([lista] { return interfaces(lista); });
    ServidorCentralTeste servidor;
    WebSyncClient cliente(nullptr);
    cliente.configurar(servidor.url(), QStringLiteral("k"), 1);
    QString erro;
    // Called only to trigger exactly one request; its result is irrelevant to this test.
    cliente.testarLigacao(erro);
    QCOMPARE(servidor.pedidos().size(), 1);
    QCOMPARE(servidor.pedidos().first().cabecalho("X-Device-Mac"), cabecalho);
    // An empty value alone cannot tell an absent header from an empty one, so temCabecalho checks
    // presence separately.
    QCOMPARE(servidor.pedidos().first().temCabecalho("X-Device-Mac"), !cabecalho.isEmpty());
}

void TesteWebSyncClient::envelope_data()
{
    QTest::addColumn<int>("estado");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<bool>("aceite");
    QTest::addColumn<QString>("erroEsperado"); // "<rede>": the network library's own text

    // Only a JSON object whose ok is the boolean true is accepted; 1 and "true" are rejected with
    // the generic unexpected-answer text.
    const QString inesperada = t("sync.erro_resposta_inesperada");
    QTest::newRow("ok true") << 200 << QByteArray("{\"ok\":true}") << true << QString();
    QTest::newRow("ok 1") << 200 << QByteArray("{\"ok\":1}") << false << inesperada;
    QTest::newRow("ok \"true\"") << 200 << QByteArray("{\"ok\":\"true\"}") << false << inesperada;
    QTest::newRow("sem ok") << 200 << QByteArray("{\"loja\":\"X\"}") << false << inesperada;
    QTest::newRow("ok false sem erro") << 200 << QByteArray("{\"ok\":false}") << false << inesperada;
    // When ok is false and erro is a string, that string is the error verbatim. An empty string
    // gives an empty error, and a non-string erro falls back to the generic text.
    QTest::newRow("ok false com erro") << 200 << QByteArray("{\"ok\":false,\"erro\":\"Loja suspensa\"}") << false
                                       << QStringLiteral("Loja suspensa");
    QTest::newRow("erro vazio") << 200 << QByteArray("{\"ok\":false,\"erro\":\"\"}") << false << QString();
    QTest::newRow("erro não texto") << 200 << QByteArray("{\"ok\":false,\"erro\":5}") << false << inesperada;
    QTest::newRow("array") << 200 << QByteArray("[{\"ok\":true}]") << false << inesperada;
    QTest::newRow("HTML") << 200 << QByteArray("<html><body>ok</body></html>") << false << inesperada;
    // For a non-2xx status the error is the network layer's own message, and the body's erro is
    // never used, even when the body is valid JSON.
    QTest::newRow("500 com JSON") << 500 << QByteArray("{\"ok\":false,\"erro\":\"Falha interna\"}") << false
                                  << QStringLiteral("<rede>");
}

void TesteWebSyncClient::envelope()
{
    QFETCH(int, estado);
    QFETCH(QByteArray, corpo);
    QFETCH(bool, aceite);
    QFETCH(QString, erroEsperado);
    ServidorCentralTeste servidor;
    RespostaGuiao r;
    r.estado = estado;
    r.corpo = corpo;
    servidor.responder("GET", "/api/sync/ping.php", r);
    WebSyncClient cliente(nullptr);
    cliente.configurar(servidor.url(), QStringLiteral("k"), 1);
    // Starting from "antes" shows that an accepted answer leaves the error argument untouched.
    QString erro = QStringLiteral("antes");
    QCOMPARE(cliente.testarLigacao(erro), aceite);
    if (aceite)
        QCOMPARE(erro, QStringLiteral("antes"));
    else if (erroEsperado == QLatin1String("<rede>"))
        QVERIFY2(!erro.isEmpty() && !erro.contains(QLatin1String("Falha interna")), qPrintable(erro));
    else
        QCOMPARE(erro, erroEsperado);
}

void TesteWebSyncClient::semRespostaDaTimeoutComUrl()
{
    ServidorCentralTeste servidor;
    RespostaGuiao calado;
    calado.semResposta = true;
    servidor.responder("GET", "/api/sync/ping.php", calado);
    // The wait is cut to 200 ms so the silent server times out quickly; the error names the full
    // URL that was requested.
    WebSyncClient::limitarEsperasParaTestes(200);
    WebSyncClient cliente(nullptr);
    cliente.configurar(servidor.url(), QStringLiteral("k"), 1);
    QString erro;
    QVERIFY(!cliente.testarLigacao(erro));
    QCOMPARE(erro, t("sync.erro_timeout_servidor", {{"url", servidor.url() + "/api/sync/ping.php"}}));
}

// A server that never answers is given the whole wait, never less. The wait is
// cut to one second and started where a timer allowed to round its expiry to
// the nearest half second would fire about 50 ms early.
void TesteWebSyncClient::esperaNuncaAcabaAntesDoLimite()
{
    constexpr int limite = 1000;
    ServidorCentralTeste servidor;
    RespostaGuiao calado;
    calado.semResposta = true;
    servidor.responder("GET", "/api/sync/ping.php", calado);
    WebSyncClient::limitarEsperasParaTestes(limite);
    WebSyncClient cliente(nullptr);
    cliente.configurar(servidor.url(), QStringLiteral("k"), 1);
    // The monotonic clock, as the toolkit's timers read it.
    auto monotonoMs = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
    // Polls every 200 µs until the expiry lands 100 ms past a half-second mark. For example, now =
    // 9100 gives an expiry of 10100, so a timer allowed to round its expiry could fire before the
    // full second.
    while ((monotonoMs() + limite) % 500 != 100)
        QThread::usleep(200);
    QElapsedTimer decorrido;
    decorrido.start();
    QString erro;
    QVERIFY(!cliente.testarLigacao(erro));
    const qint64 ms = decorrido.elapsed();
    // The elapsed time is printed on failure so that an early expiry shows by how much it fell
    // short.
    QVERIFY2(ms >= limite, qPrintable(QString::number(ms)));
    QCOMPARE(erro, t("sync.erro_timeout_servidor", {{"url", servidor.url() + "/api/sync/ping.php"}}));
}

// Neither the key nor a password written into the URL reaches an error text or the log.
void TesteWebSyncClient::segredosNuncaNosErrosNemNoLog()
{
    CapturaLog log;
    ServidorCentralTeste servidor;
    RespostaGuiao falha;
    falha.estado = 500;
    falha.corpo = "{\"ok\":false}";
    servidor.responder("GET", "/api/sync/ping.php", falha);
    RespostaGuiao calado;
    calado.semResposta = true;
    servidor.responder("POST", "/api/sync/push.php", calado);
    WebSyncClient::limitarEsperasParaTestes(200);
    WebSyncClient cliente(nullptr);
    // Credentials in the URL plus the key give two secrets, both containing "segredo", so a single
    // substring check catches a leak of either one.
    const QString base = servidor.url().replace("http://", "http://loja:segredo-senha@");
    cliente.configurar(base, QStringLiteral("segredo-chave"), 1);

    QStringList erros;
    QString erro;
    // The first failure comes from a 500 on ping and the second from a timeout on push. This
    // covers both the network-error path and the timeout path.
    QVERIFY(!cliente.testarLigacao(erro));
    erros << erro;
    bool ok = true;
    cliente.post(QStringLiteral("/api/sync/push.php"), "{}", ok, erro, 15000);
    QVERIFY(!ok);
    erros << erro;
    for (const QString &e : erros) {
        QVERIFY(!e.isEmpty());
        QVERIFY2(!e.contains(QLatin1String("segredo")), qPrintable(e));
    }
    // The timeout text still names the path, so the URL is shown while the credentials are left
    // out.
    QVERIFY(erros.last().contains(QLatin1String("/api/sync/push.php")));
    for (const QString &linha : log.linhas())
        QVERIFY2(!linha.contains(QLatin1String("segredo")), qPrintable(linha));
}

void TesteWebSyncClient::naoConfiguradoNaoEnviaNada_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<int>("loja");

    // A base made only of slashes trims to nothing and a key of spaces trims to empty. Store 0
    // also counts as not configured.
    QTest::newRow("URL só de barras") << "///" << "k" << 1;
    QTest::newRow("chave vazia") << "%1" << "  " << 1;
    QTest::newRow("loja 0") << "%1" << "k" << 0;
}

void TesteWebSyncClient::naoConfiguradoNaoEnviaNada()
{
    QFETCH(QString, base);
    QFETCH(QString, chave);
    QFETCH(int, loja);
    ServidorCentralTeste servidor;
    servidor.responderJson("GET", "/api/sync/ping.php", json("{\"ok\":true,\"docs_no_servidor\":0}"));
    WebSyncClient cliente(nullptr);
    // replace, unlike arg, leaves a base with no placeholder, such as "///", as it stands.
    cliente.configurar(base.replace("%1", servidor.url()), chave, loja);
    QVERIFY(!cliente.configurado());
    QString erro;
    // vazia starts true to show that a refused call forces it to false.
    bool vazia = true;
    QString nome;
    QVERIFY(!cliente.lojaVaziaNoServidor(vazia, nome, erro));
    QVERIFY(!vazia);
    QCOMPARE(erro, t("sync.erro_nao_configurado"));
    // An unconfigured client sends no request at all.
    QVERIFY(servidor.pedidos().isEmpty());
}

void TesteWebSyncClient::contagensDoPing_data()
{
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<bool>("lojaVazia");
    QTest::addColumn<bool>("catalogoVazio");
    QTest::addColumn<QString>("nome");

    // The store counts as empty only when docs_no_servidor is the integer 0. The catalogue counts
    // as empty only when both zonas_no_servidor and mesas_no_servidor are integer 0. Counts that
    // are missing, given as text, or fractional are treated as absent, which means not empty.
    QTest::newRow("tudo a zero") << QByteArray(R"({"ok":true,"loja":"Café Sol","docs_no_servidor":0,"zonas_no_servidor":0,"mesas_no_servidor":0})")
                                 << true << true << "Café Sol";
    QTest::newRow("com documentos") << QByteArray(R"({"ok":true,"loja":"A","docs_no_servidor":12,"zonas_no_servidor":2,"mesas_no_servidor":0})")
                                    << false << false << "A";
    QTest::newRow("contagens em texto contam como ausentes")
        << QByteArray(R"({"ok":true,"docs_no_servidor":"0","zonas_no_servidor":"0","mesas_no_servidor":"0"})") << false
        << false << "";
    QTest::newRow("zonas 0 sem mesas") << QByteArray(R"({"ok":true,"zonas_no_servidor":0})") << false << false << "";
    QTest::newRow("contagem não inteira") << QByteArray(R"({"ok":true,"docs_no_servidor":0.5})") << false << false << "";
}

void TesteWebSyncClient::contagensDoPing()
{
    QFETCH(QByteArray, resposta);
    QFETCH(bool, lojaVazia);
    QFETCH(bool, catalogoVazio);
    QFETCH(QString, nome);
    ServidorCentralTeste servidor;
    RespostaGuiao r;
    r.corpo = resposta;
    servidor.responder("GET", "/api/sync/ping.php", r);
    WebSyncClient cliente(nullptr);
    cliente.configurar(servidor.url(), QStringLiteral("k"), 1);
    // Outputs start opposite to the expected values, so each row proves they were actually
    // written.
    bool vazia = !lojaVazia;
    bool vazio = !catalogoVazio;
    QString nomeLoja;
    QString erro;
    QVERIFY(cliente.lojaVaziaNoServidor(vazia, nomeLoja, erro));
    QVERIFY(cliente.catalogoZonasMesasVazioNoServidor(vazio, erro));
    QCOMPARE(vazia, lojaVazia);
    QCOMPARE(vazio, catalogoVazio);
    QCOMPARE(nomeLoja, nome);
    QVERIFY(erro.isEmpty());
}

// Flags false first; the name only on success; the error only on failure.
void TesteWebSyncClient::parametrosDeSaida()
{
    ServidorCentralTeste servidor;
    // The test relies on the two scripted answers for the same route being served in order: first
    // rejected because ok is false, then accepted.
    servidor.responderJson("GET", "/api/sync/ping.php", json(R"({"ok":false,"loja":"X","docs_no_servidor":0})"));
    servidor.responderJson("GET", "/api/sync/ping.php", json(R"({"ok":true,"loja":"Y","docs_no_servidor":0})"));
    WebSyncClient cliente(nullptr);
    cliente.configurar(servidor.url(), QStringLiteral("k"), 1);
    bool vazia = true;
    QString nome = QStringLiteral("anterior");
    QString erro;
    QVERIFY(!cliente.lojaVaziaNoServidor(vazia, nome, erro));
    QVERIFY(!vazia);
    // On failure the name output keeps its previous value.
    QCOMPARE(nome, QStringLiteral("anterior"));
    QCOMPARE(erro, t("sync.erro_resposta_inesperada"));
    QVERIFY(cliente.lojaVaziaNoServidor(vazia, nome, erro));
    QVERIFY(vazia);
    QCOMPARE(nome, QStringLiteral("Y"));
    // Success does not clear erro, so the earlier failure's text remains.
    QCOMPARE(erro, t("sync.erro_resposta_inesperada"));
}

// A timer that fires while a request waits gets a refusal; the server sees one exchange.
void TesteWebSyncClient::umaTrocaDeCadaVez()
{
    // A pending comment row lets the test show that a refused enviarPendentes leaves sync_pendente
    // at 1.
    BdTeste bd;
    bd.exec("INSERT INTO comentarios (descricao, uid, sync_pendente) VALUES ('Sem sal', 'c1', 1)");
    ServidorCentralTeste servidor;
    RespostaGuiao lento;
    lento.corpo = "{\"ok\":true}";
    // The 400 ms delay keeps the first ping in flight when the 50 ms timer fires inside the
    // client's wait, so the lambda's three calls arrive while a request is running.
    lento.atrasoMs = 400;
    servidor.responder("GET", "/api/sync/ping.php", lento);
    WebSyncClient cliente(bd.db());
    cliente.configurar(servidor.url(), QStringLiteral("k"), 1);
    QStringList recusas;
    QTimer::singleShot(50, &cliente, [&] {
        QString erro;
        bool vazia = false;
        QString nome;
        if (!cliente.testarLigacao(erro))
            recusas << erro;
        if (!cliente.lojaVaziaNoServidor(vazia, nome, erro))
            recusas << erro;
        if (!cliente.enviarPendentes(erro))
            recusas << erro;
    });
    QString erro;
    QVERIFY(cliente.testarLigacao(erro));
    const QString ocupado = t("sync.erro_pedido_em_curso");
    // All three calls are refused with the same busy message, including the push of pending rows.
    QCOMPARE(recusas, (QStringList{ocupado, ocupado, ocupado}));
    // Only the outer ping reached the server; the refused calls sent nothing.
    QCOMPARE(servidor.rotasPedidas(), QStringList{"GET /api/sync/ping.php"});
    QCOMPARE(bd.valor("SELECT sync_pendente FROM comentarios").toInt(), 1);
    QString depois;
    // Once the exchange ends the client accepts a new request again.
    QVERIFY(cliente.testarLigacao(depois));
}

// A server whose certificate the platform does not trust never gets the request.
void TesteWebSyncClient::certificadoNaoConfiavelRecusado()
{
    QTemporaryDir pasta;
    const QString chave = pasta.filePath("chave.pem");
    const QString certificado = pasta.filePath("cert.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", chave, "-out", certificado,
                              "-days", "1", "-subj", "/CN=127.0.0.1"});
    if (!openssl.waitForFinished(-1) || openssl.exitCode() != 0)
        QSKIP("openssl cannot make a test certificate here");
    QFile fc(certificado);
    QFile fk(chave);
    QVERIFY(fc.open(QIODevice::ReadOnly) && fk.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(fc.readAll()));
    tls.setPrivateKey(QSslKey(fk.readAll(), QSsl::Rsa));
    QSslServer servidor;
    servidor.setSslConfiguration(tls);
    QByteArray recebido;
    // Server sockets report only decrypted application data, so recebido stays empty unless a
    // handshake completed and a request was sent.
    connect(&servidor, &QSslServer::pendingConnectionAvailable, this, [&] {
        while (QTcpSocket *s = servidor.nextPendingConnection())
            connect(s, &QTcpSocket::readyRead, this, [&recebido, s] { recebido += s->readAll(); });
    });
    QVERIFY(servidor.listen(QHostAddress("127.0.0.1"), 0));
    WebSyncClient cliente(nullptr);
    // An https URL to a server whose self-signed certificate the platform does not trust.
    cliente.configurar(QStringLiteral("https://127.0.0.1:%1").arg(servidor.serverPort()), "segredo-chave", 1);
    QString erro;
    QVERIFY(!cliente.testarLigacao(erro));
    QVERIFY(!erro.isEmpty());
    // Any received bytes are printed on failure to show what the client leaked.
    QVERIFY2(recebido.isEmpty(), recebido.constData());
}

// A redirect to another server never carries the key there.
void TesteWebSyncClient::redirecionamentoNaoLevaAChave()
{
    ServidorCentralTeste outro;
    outro.responderJson("GET", "/api/sync/ping.php", json("{\"ok\":true}"));
    ServidorCentralTeste servidor;
    RespostaGuiao desvio;
    desvio.estado = 302;
    // A 302 response points at a second server that would accept the ping.
    desvio.cabecalhosExtra = {{"Location", (outro.url() + "/api/sync/ping.php").toLatin1()}};
    servidor.responder("GET", "/api/sync/ping.php", desvio);
    WebSyncClient cliente(nullptr);
    cliente.configurar(servidor.url(), "segredo-chave", 1);
    QString erro;
    // The redirect is not followed: the call fails, and the other server receives no request at
    // all.
    QVERIFY(!cliente.testarLigacao(erro));
    QVERIFY(!erro.contains("segredo"));
    QVERIFY(outro.pedidos().isEmpty());
}

QTEST_MAIN(TesteWebSyncClient)
#include "tst_WebSyncClient.moc"
