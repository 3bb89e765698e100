/*
 * Tests the sync client's zone, table, store-profile, history-restore and new-series calls against
 * a scripted local server. Each test builds a Montagem with a test database, a server whose
 * answers are queued per method and route, and a client pointed at that server. The test then
 * calls one client method and compares three things: the requests the server recorded, the values
 * the method returned, and the local zone and table counts. Most tests are data-driven, so each
 * `_data` row runs once between `init` and `cleanup`.
 */
#include "BdTeste.h"
#include "I18n.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// RESTAURO and PULL carry `loja_id=3`, the same store number Montagem passes to `configurar`, so
// they match the exact path the client requests, query string included.
const QByteArray ZONAS_MESAS = "/api/sync/zonas_mesas.php";
const QByteArray PERFIL = "/api/sync/enviar_perfil_loja.php";
const QByteArray RESTAURO = "/api/sync/restaurar.php?loja_id=3";
const QByteArray NOVA_SERIE = "/api/sync/nova_serie.php";
const QByteArray PULL = "/api/sync/pull.php?loja_id=3";

// An invalid text or a JSON array yields an empty object here, so a malformed expected body would
// quietly compare against `{}`.
QJsonObject json(const QByteArray &texto)
{
    return QJsonDocument::fromJson(texto).object();
}

// Only the body is set; callers adjust `estado` or `semResposta` afterwards when a row needs them.
RespostaGuiao resposta(const QByteArray &corpo)
{
    RespostaGuiao r;
    r.corpo = corpo;
    return r;
}

// The bodies the server received on one route, in order.
QList<QJsonObject> corpos(const ServidorCentralTeste &servidor, const QByteArray &caminho)
{
    // Paths are compared whole, so a route with a different query string is not counted.
    QList<QJsonObject> r;
    for (const PedidoRecebido &p : servidor.pedidos())
        if (p.caminho == caminho)
            r << p.json();
    return r;
}

// Turns the expected array text into objects for comparison with `corpos`; any element that is not
// an object becomes an empty object.
QList<QJsonObject> objetos(const QByteArray &arrayJson)
{
    QList<QJsonObject> r;
    for (const QJsonValue &v : QJsonDocument::fromJson(arrayJson).array())
        r << v.toObject();
    return r;
}

// Runs one of the six actions with the arguments of a table row.
bool executarAcao(WebSyncClient &c, const QString &acao, const QVariantList &a, int &id, QString &erro)
{
    // Arguments are read by position in the order each client method takes them. Any name not
    // matched above falls through to `mesaApagar`. Only the two create methods receive `id`.
    if (acao == "zonaCriar")
        return c.zonaCriar(a[0].toString(), a[1].toInt(), id, erro);
    if (acao == "zonaEditar")
        return c.zonaEditar(a[0].toInt(), a[1].toString(), a[2].toInt(), a[3].toBool(), erro);
    if (acao == "zonaApagar")
        return c.zonaApagar(a[0].toInt(), erro);
    if (acao == "mesaCriar")
        return c.mesaCriar(a[0].toString(), a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toBool(), id, erro);
    if (acao == "mesaEditar")
        return c.mesaEditar(a[0].toInt(), a[1].toString(), a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toBool(),
                            a[6].toBool(), erro);
    return c.mesaApagar(a[0].toInt(), erro);
}

// Builds one emitted document with a single line, in the shape the restore route returns. `id` and
// `numero` both take `numero`, so two calls with different uid and number give distinct documents.
// Removing a field such as `d_doc` makes the insert fail.
QJsonObject docEnviado(const QString &uid, int numero)
{
    const QJsonObject linha{{"tipo_doc", 1}, {"posto", 1}, {"numero", numero}, {"linha_f", 1}, {"codigo", "CAF"},
                            {"designacao", "Café"}, {"unidade", "un"}, {"quantidade", 1}, {"com_iva", 1},
                            {"preco_unit", 0.8}, {"iva", 23}, {"valor", 0.8}, {"opr", 1}};
    return {{"id", numero}, {"uid", uid}, {"tipo_doc", 1}, {"posto", 1}, {"numero", numero}, {"emitido", true},
            {"d_doc", "2026-03-30"}, {"h_doc", "12:00:00"}, {"num_cf", 0}, {"tot_liquido", 0.65},
            {"tot_iva", 0.15}, {"tot_valor", 0.8}, {"doc_serie", "260101A"}, {"doc_type", "FS"},
            {"anulado", false}, {"n_reimp", 0}, {"linhas", QJsonArray{linha}}};
}

// Sorting makes the order match the alphabetical key lists written in `chavesDosAdaptadores_data`.
QStringList chavesOrdenadas(const QVariantMap &m)
{
    QStringList k = m.keys();
    k.sort();
    return k;
}

// Members are built in declaration order. `bd` must come before `cliente`, because the client is
// built from `bd.db()`, and moving it later would hand over a database not yet constructed.
struct Montagem {
    BdTeste bd;
    ServidorCentralTeste servidor;
    WebSyncClient cliente{bd.db()};
    // Every test starts with a client that has a server, a non-empty key and store 3. Tests that
    // need another state call `configurar` again.
    Montagem() { cliente.configurar(servidor.url(), QStringLiteral("k"), 3); }
    // Packs both counts into one number: 3 zones and 4 tables give 3004. Tests compare it before
    // and after a call to show nothing local was written. This holds while there are fewer than
    // 1000 tables.
    int zonasEMesas() { return bd.contar("zonas") * 1000 + bd.contar("mesas"); }
};
}

class TesteZonasMesasServidor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void acoesEnviamOCorpoExato_data();
    void acoesEnviamOCorpoExato();
    void respostasDasAcoes_data();
    void respostasDasAcoes();
    void envioUnicoDasZonasEMesas_data();
    void envioUnicoDasZonasEMesas();
    void perfilDaLoja_data();
    void perfilDaLoja();
    void restauroDoHistorico_data();
    void restauroDoHistorico();
    void restauroQueNaoSeAplicaNadaMuda();
    void novaSerie_data();
    void novaSerie();
    void chavesDosAdaptadores_data();
    void chavesDosAdaptadores();
    void adaptadorDeZonaPuxaDepoisDoSucesso_data();
    void adaptadorDeZonaPuxaDepoisDoSucesso();
};

void TesteZonasMesasServidor::init()
{
    // Runs before each row. Translations are set up so `t()` gives the texts the rows expect. The
    // client gets a provider that reports no network interfaces.
    I18n::init(nullptr);
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

void TesteZonasMesasServidor::cleanup()
{
    // Clears the provider and resets the wait limit that the timeout row raises to 300, so neither
    // carries into the next test.
    WebSyncClient::definirFornecedorInterfaces({});
    WebSyncClient::limitarEsperasParaTestes(0);
}

void TesteZonasMesasServidor::acoesEnviamOCorpoExato_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QVariantList>("argumentos");
    QTest::addColumn<QByteArray>("corpo");

    // The name goes out with its spaces, so the client does not trim zone names.
    QTest::newRow("nova zona, nome sem aparar") << "zonaCriar" << QVariantList{" Esplanada ", 2}
                                                << QByteArray(R"({"acao":"nova_zona","nome":" Esplanada ","ordem":2})");
    QTest::newRow("editar zona inativa")
        << "zonaEditar" << QVariantList{5, "Sala", 1, false}
        << QByteArray(R"({"acao":"editar_zona","id":5,"nome":"Sala","ordem":1,"ativo":false})");
    QTest::newRow("apagar zona") << "zonaApagar" << QVariantList{5} << QByteArray(R"({"acao":"apagar_zona","id":5})");
    QTest::newRow("nova mesa com zona")
        << "mesaCriar" << QVariantList{"M1", 4, 7, 3, true}
        << QByteArray(R"({"acao":"nova_mesa","nome":"M1","lugares":4,"zona_id":7,"ordem":3,"multi_conta":true})");
    // A zone id of 0 leaves `zona_id` out of the body entirely.
    QTest::newRow("nova mesa sem zona")
        << "mesaCriar" << QVariantList{"Balcão", 2, 0, 0, false}
        << QByteArray(R"({"acao":"nova_mesa","nome":"Balcão","lugares":2,"ordem":0,"multi_conta":false})");
    QTest::newRow("editar mesa com zona")
        << "mesaEditar" << QVariantList{9, "M9", 6, 1, 4, true, false}
        << QByteArray(R"({"acao":"editar_mesa","id":9,"nome":"M9","lugares":6,"zona_id":1,"ordem":4,"ativo":true,"multi_conta":false})");
    // A negative zone id is also left out, so only a positive id is ever sent.
    QTest::newRow("editar mesa com zona negativa")
        << "mesaEditar" << QVariantList{9, "M9", 6, -1, 4, false, true}
        << QByteArray(R"({"acao":"editar_mesa","id":9,"nome":"M9","lugares":6,"ordem":4,"ativo":false,"multi_conta":true})");
    QTest::newRow("apagar mesa") << "mesaApagar" << QVariantList{9} << QByteArray(R"({"acao":"apagar_mesa","id":9})");
}

// The server answers every action with ok and id 40. `erro` starts as "anterior" to prove that a
// success clears it. The body check compares JSON objects, so key order in the expected text does
// not matter.
void TesteZonasMesasServidor::acoesEnviamOCorpoExato()
{
    QFETCH(QString, acao);
    QFETCH(QVariantList, argumentos);
    QFETCH(QByteArray, corpo);
    Montagem m;
    m.servidor.responderJson("POST", ZONAS_MESAS, {{"ok", true}, {"id", 40}});
    const int antes = m.zonasEMesas();
    int id = -1;
    QString erro = "anterior";
    QVERIFY(executarAcao(m.cliente, acao, argumentos, id, erro));

    QCOMPARE(erro, QString());
    QCOMPARE(m.servidor.rotasPedidas(), QStringList{"POST " + ZONAS_MESAS});
    QCOMPARE(m.servidor.pedidos().first().json(), json(corpo));
    QCOMPARE(m.servidor.pedidos().first().cabecalho("Content-Type"), QByteArray("application/json"));
    if (acao.endsWith("Criar"))
        QCOMPARE(id, 40);
    // The actions only talk to the server; the local zone and table tables stay as they were.
    QCOMPARE(m.zonasEMesas(), antes);
}

// Every way an action can end, with the new id and the text it gives; nothing local changes.
void TesteZonasMesasServidor::respostasDasAcoes_data()
{
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<int>("estado");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("erro");

    // Generic text the client gives when the answer does not fit the expected shape.
    const QString inesperada = t("sync.erro_resposta_inesperada");
    QTest::newRow("id devolvido") << "" << QByteArray(R"({"ok":true,"id":12})") << 200 << true << 12 << "";
    // A success without an id still counts as ok, and the id comes back as 0.
    QTest::newRow("sem id") << "" << QByteArray(R"({"ok":true})") << 200 << true << 0 << "";
    // A non-integer id is not accepted as an id: ok stays true, but the id reported is 0.
    QTest::newRow("id fracionário") << "" << QByteArray(R"({"ok":true,"id":1.5})") << 200 << true << 0 << "";
    QTest::newRow("recusa com texto") << "" << QByteArray(R"({"ok":false,"erro":"Zona já existe"})") << 200 << false
                                      << 0 << "Zona já existe";
    QTest::newRow("recusa sem texto") << "" << QByteArray(R"({"ok":false})") << 200 << false << 0 << inesperada;
    // `ok` must be a JSON boolean; the string "true" is treated as an unexpected answer.
    QTest::newRow("ok como texto") << "" << QByteArray(R"({"ok":"true","id":3})") << 200 << false << 0 << inesperada;
    QTest::newRow("não é objeto") << "" << QByteArray("[1]") << 200 << false << 0 << inesperada;
    // The `%1` in the expected URL is replaced with the live server URL by the test, since the
    // port is only known at run time.
    QTest::newRow("tempo esgotado") << "timeout" << QByteArray() << 200 << false << 0
                                    << t("sync.erro_timeout_servidor", {{"url", "%1/api/sync/zonas_mesas.php"}});
    // The empty `erro` here is not compared; this row only checks that some text is present.
    QTest::newRow("sem servidor") << "sem servidor" << QByteArray() << 200 << false << 0 << "";
    // An empty key counts as not configured, and the test checks that no request goes out.
    QTest::newRow("não configurado") << "sem configuração" << QByteArray() << 200 << false << 0
                                     << t("sync.erro_nao_configurado");
}

// Every row calls `mesaCriar`. The `situacao` column adjusts the setup before the call: a timeout
// drops the reply and shortens the wait to 300, "sem servidor" points the client at an address
// with no server, and "sem configuração" clears the key.
void TesteZonasMesasServidor::respostasDasAcoes()
{
    QFETCH(QString, situacao);
    QFETCH(QByteArray, corpo);
    QFETCH(int, estado);
    QFETCH(bool, ok);
    QFETCH(int, id);
    QFETCH(QString, erro);
    Montagem m;
    RespostaGuiao r = resposta(corpo);
    r.estado = estado;
    if (situacao == "timeout") {
        r.semResposta = true;
        WebSyncClient::limitarEsperasParaTestes(300);
    }
    m.servidor.responder("POST", ZONAS_MESAS, r);
    if (situacao == "sem servidor")
        m.cliente.configurar(urlSemServidor(), "k", 3);
    if (situacao == "sem configuração")
        m.cliente.configurar(m.servidor.url(), "", 3);
    const int antes = m.zonasEMesas();

    int novoId = -1;
    QString texto;
    QCOMPARE(m.cliente.mesaCriar("M1", 4, 1, 0, false, novoId, texto), ok);
    // `novoId` starts at -1, so even failures must write 0 to it.
    QCOMPARE(novoId, id);
    if (situacao == "sem servidor")
        QVERIFY2(!texto.isEmpty(), "a transport failure gives the network's text");
    else
        QCOMPARE(texto, erro.contains("%1") ? erro.arg(m.servidor.url()) : erro);
    if (situacao == "sem configuração")
        QVERIFY(m.servidor.pedidos().isEmpty());
    QCOMPARE(m.zonasEMesas(), antes);
}

// The terminal's fixture: three zones (the third inactive) and four tables,
// one in each zone and one without a zone.
void TesteZonasMesasServidor::envioUnicoDasZonasEMesas_data()
{
    QTest::addColumn<QByteArray>("ping");
    QTest::addColumn<bool>("terminalVazio");
    QTest::addColumn<QByteArray>("respostas"); // to the creates, in order
    QTest::addColumn<QByteArray>("enviados");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("zonas");
    QTest::addColumn<int>("mesas");
    QTest::addColumn<QString>("erro");

    // A ping saying the server holds no zones and no tables lets the upload go ahead.
    const QByteArray vazio = R"({"ok":true,"zonas_no_servidor":0,"mesas_no_servidor":0})";
    // The array is left open after a trailing comma; each row appends its table objects and the
    // closing bracket. Antiga is sent although inactive, and no `ativo` field goes with any zone.
    const QByteArray zonas = R"([{"acao":"nova_zona","nome":"Sala","ordem":1},
        {"acao":"nova_zona","nome":"Esplanada","ordem":2},{"acao":"nova_zona","nome":"Antiga","ordem":3},)";
    // The server already has data: nothing is sent, the call still returns true, and both counts
    // are 0.
    QTest::newRow("servidor já tem uma zona") << QByteArray(R"({"ok":true,"zonas_no_servidor":1,"mesas_no_servidor":0})")
                                              << false << QByteArray("[]") << QByteArray("[]") << true << 0 << 0 << "";
    QTest::newRow("servidor já tem uma mesa") << QByteArray(R"({"ok":true,"zonas_no_servidor":0,"mesas_no_servidor":1})")
                                              << false << QByteArray("[]") << QByteArray("[]") << true << 0 << 0 << "";
    // A failed emptiness check is not reported as an error; the upload is simply skipped.
    QTest::newRow("teste de vazio falha") << QByteArray(R"({"ok":false,"erro":"Chave inválida"})") << false
                                          << QByteArray("[]") << QByteArray("[]") << true << 0 << 0 << "";
    // Missing counts are not taken as zero, so the upload is skipped.
    QTest::newRow("contagens ausentes") << QByteArray(R"({"ok":true})") << false << QByteArray("[]") << QByteArray("[]")
                                        << true << 0 << 0 << "";
    // With nothing local there is nothing to send, and the result is still success.
    QTest::newRow("terminal sem zonas nem mesas") << vazio << true << QByteArray("[]") << QByteArray("[]") << true << 0
                                                  << 0 << "";
    // Local zone ids are mapped to the ids the server returns. Sala (local 3) is created first and
    // gets 11, so S1 is sent with zona_id 11; Esplanada (5) gets 12 for E1; Antiga (8) gets 13 for
    // A1. Solta, with no zone, is sent first and without `zona_id`.
    QTest::newRow("tudo criado")
        << vazio << false
        << QByteArray(R"([{"ok":true,"id":11},{"ok":true,"id":12},{"ok":true,"id":13},{"ok":true,"id":21},
                          {"ok":true,"id":22},{"ok":true,"id":23},{"ok":true,"id":24}])")
        << zonas + R"(
        {"acao":"nova_mesa","nome":"Solta","lugares":2,"ordem":0,"multi_conta":false},
        {"acao":"nova_mesa","nome":"S1","lugares":4,"zona_id":11,"ordem":1,"multi_conta":true},
        {"acao":"nova_mesa","nome":"E1","lugares":6,"zona_id":12,"ordem":1,"multi_conta":false},
        {"acao":"nova_mesa","nome":"A1","lugares":2,"zona_id":13,"ordem":1,"multi_conta":false}])"
        << true << 3 << 4 << "";
    // Esplanada is refused, so it has no server id and E1 goes without `zona_id`. The remaining
    // creates are still sent. The counts are 2 and 3, and the text is that of the first refusal,
    // not the later "Mesa repetida".
    QTest::newRow("segunda zona recusada")
        << vazio << false
        << QByteArray(R"([{"ok":true,"id":11},{"ok":false,"erro":"Zona repetida"},{"ok":true,"id":13},
                          {"ok":true},{"ok":true},{"ok":false,"erro":"Mesa repetida"},{"ok":true}])")
        << zonas + R"(
        {"acao":"nova_mesa","nome":"Solta","lugares":2,"ordem":0,"multi_conta":false},
        {"acao":"nova_mesa","nome":"S1","lugares":4,"zona_id":11,"ordem":1,"multi_conta":true},
        {"acao":"nova_mesa","nome":"E1","lugares":6,"ordem":1,"multi_conta":false},
        {"acao":"nova_mesa","nome":"A1","lugares":2,"zona_id":13,"ordem":1,"multi_conta":false}])"
        << false << 2 << 3 << "Zona repetida";
    // A refusal with no text falls back to the generic message; one failed table out of four gives
    // a table count of 3.
    QTest::newRow("só uma mesa recusada, sem texto")
        << vazio << false
        << QByteArray(R"([{"ok":true,"id":11},{"ok":true,"id":12},{"ok":true,"id":13},
                          {"ok":true},{"ok":false},{"ok":true},{"ok":true}])")
        << zonas + R"(
        {"acao":"nova_mesa","nome":"Solta","lugares":2,"ordem":0,"multi_conta":false},
        {"acao":"nova_mesa","nome":"S1","lugares":4,"zona_id":11,"ordem":1,"multi_conta":true},
        {"acao":"nova_mesa","nome":"E1","lugares":6,"zona_id":12,"ordem":1,"multi_conta":false},
        {"acao":"nova_mesa","nome":"A1","lugares":2,"zona_id":13,"ordem":1,"multi_conta":false}])"
        << false << 3 << 3 << t("sync.erro_resposta_inesperada");
}

// Replaces the fixture's tables and zones with the rows below, or leaves both empty. Then the test
// checks which creates reach the server, what counts and text come back, and that nothing local
// changed.
void TesteZonasMesasServidor::envioUnicoDasZonasEMesas()
{
    QFETCH(QByteArray, ping);
    QFETCH(bool, terminalVazio);
    QFETCH(QByteArray, respostas);
    QFETCH(QByteArray, enviados);
    QFETCH(bool, ok);
    QFETCH(int, zonas);
    QFETCH(int, mesas);
    QFETCH(QString, erro);
    Montagem m;
    // Tables are cleared before zones, since tables hold `zona_id` values that point at zones.
    m.bd.exec("DELETE FROM mesas");
    m.bd.exec("DELETE FROM zonas");
    if (!terminalVazio) {
        m.bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (5, 'Esplanada', 2, 1), (3, 'Sala', 1, 1), "
                  "(8, 'Antiga', 3, 0)");
        m.bd.exec("INSERT INTO mesas (nome, lugares, zona_id, ordem, multi_conta) VALUES ('S1', 4, 3, 1, 1), "
                  "('E1', 6, 5, 1, 0), ('A1', 2, 8, 1, 0), ('Solta', 2, NULL, 0, 0)");
    }
    // The ping route is answered with the row's raw text, whatever its shape.
    m.servidor.responderTexto("GET", "/api/sync/ping.php", ping);
    // One answer is queued per expected create, used in the order the requests arrive.
    for (const QJsonValue &v : QJsonDocument::fromJson(respostas).array())
        m.servidor.responderJson("POST", ZONAS_MESAS, v.toObject());
    const int antes = m.zonasEMesas();

    int nZonas = -1;
    int nMesas = -1;
    QString texto = "anterior";
    QCOMPARE(m.cliente.enviarZonasMesasSeVazio(nZonas, nMesas, texto), ok);
    QCOMPARE(corpos(m.servidor, ZONAS_MESAS), objetos(enviados));
    QCOMPARE(nZonas, zonas);
    QCOMPARE(nMesas, mesas);
    QCOMPARE(texto, erro);
    QCOMPARE(m.zonasEMesas(), antes);
}

void TesteZonasMesasServidor::perfilDaLoja_data()
{
    QTest::addColumn<QVariantMap>("campos");
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<QByteArray>("enviado"); // empty: no request
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("aplicado");
    QTest::addColumn<QString>("erro");

    // Thirteen keys, of which only the ten profile fields go out. `loja_nif`, `nome` and `extra`
    // are dropped, and values are trimmed, as the trailing spaces of `nome_fiscal` show.
    const QVariantMap completo{{"nome_fiscal", " Velmorante Lda "}, {"slogan", "Bom café"}, {"nif", "501234567"},
                               {"telefone", "210000000"}, {"email", "a@b.pt"}, {"site", "velmorante.pt"},
                               {"morada", "Rua 1"}, {"localidade", "Lisboa"}, {"cp", "1000-001"}, {"pais", "PT"},
                               {"loja_nif", "999"}, {"nome", "Loja"}, {"extra", "x"}};
    QTest::newRow("dez chaves aparadas, as outras de fora")
        << completo << QByteArray(R"({"ok":true,"aplicado":true})")
        << QByteArray(R"({"nome_fiscal":"Velmorante Lda","slogan":"Bom café","nif":"501234567","telefone":"210000000",
                          "email":"a@b.pt","site":"velmorante.pt","morada":"Rua 1","localidade":"Lisboa",
                          "cp":"1000-001","pais":"PT"})")
        << true << true << "";
    // Values that are blank after trimming are omitted. A success without `aplicado` reports
    // false.
    QTest::newRow("vazios de fora, aplicado ausente")
        << QVariantMap{{"nif", "  501234567 "}, {"cp", "   "}, {"pais", ""}} << QByteArray(R"({"ok":true})")
        << QByteArray(R"({"nif":"501234567"})") << true << false << "";
    // When nothing is left after trimming and filtering, no request is made. The call still
    // succeeds, with `aplicado` false.
    QTest::newRow("tudo em branco: nada enviado")
        << QVariantMap{{"nif", "  "}, {"loja_nif", "501234567"}, {"slogan", ""}} << QByteArray(R"({"ok":true,"aplicado":true})")
        << QByteArray() << true << false << "";
    QTest::newRow("recusa") << QVariantMap{{"nif", "1"}} << QByteArray(R"({"ok":false,"erro":"NIF inválido"})")
                            << QByteArray(R"({"nif":"1"})") << false << false << "NIF inválido";
}

void TesteZonasMesasServidor::perfilDaLoja()
{
    QFETCH(QVariantMap, campos);
    QFETCH(QByteArray, resposta);
    QFETCH(QByteArray, enviado);
    QFETCH(bool, ok);
    QFETCH(bool, aplicado);
    QFETCH(QString, erro);
    Montagem m;
    m.servidor.responderTexto("POST", PERFIL, resposta);

    // Preset to true so the rows that expect false prove the method writes it.
    bool foiAplicado = true;
    QString texto;
    QCOMPARE(m.cliente.enviarPerfilLoja(campos, foiAplicado, texto), ok);
    QCOMPARE(foiAplicado, aplicado);
    QCOMPARE(texto, erro);
    if (enviado.isEmpty()) {
        QVERIFY(m.servidor.pedidos().isEmpty());
    } else {
        QCOMPARE(m.servidor.rotasPedidas(), QStringList{"POST " + PERFIL});
        QCOMPARE(m.servidor.pedidos().first().json(), json(enviado));
    }
}

void TesteZonasMesasServidor::restauroDoHistorico_data()
{
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("docs");
    QTest::addColumn<int>("consultas");
    QTest::addColumn<int>("docsGravados");
    QTest::addColumn<QString>("erro");

    // Two complete documents and an empty consultation list; both documents should be written to
    // the local `docs` table.
    const QJsonObject comHistorico{{"ok", true},
                                   {"docs", QJsonArray{docEnviado("u-1", 1), docEnviado("u-2", 2)}},
                                   {"consultas", QJsonArray()}};
    QTest::newRow("dois documentos") << QJsonDocument(comHistorico).toJson() << true << 2 << 0 << 2 << "";
    QTest::newRow("sem secções") << QByteArray(R"({"ok":true})") << true << 0 << 0 << 0 << "";
    // Sections of the wrong type are read as empty rather than as an error.
    QTest::newRow("secções que não são arrays") << QByteArray(R"({"ok":true,"docs":5,"consultas":{}})") << true << 0
                                                << 0 << 0 << "";
    QTest::newRow("recusa") << QByteArray(R"({"ok":false,"erro":"Loja desconhecida"})") << false << 0 << 0 << 0
                            << "Loja desconhecida";
}

// Counters start at -1 so each row proves they are written, including 0 on refusal.
void TesteZonasMesasServidor::restauroDoHistorico()
{
    QFETCH(QByteArray, resposta);
    QFETCH(bool, ok);
    QFETCH(int, docs);
    QFETCH(int, consultas);
    QFETCH(int, docsGravados);
    QFETCH(QString, erro);
    Montagem m;
    m.servidor.responderTexto("GET", RESTAURO, resposta);

    int nDocs = -1;
    int nConsultas = -1;
    QString texto;
    QCOMPARE(m.cliente.restaurarHistorico(texto, &nDocs, &nConsultas), ok);
    QCOMPARE(nDocs, docs);
    QCOMPARE(nConsultas, consultas);
    QCOMPARE(texto, erro);
    QCOMPARE(m.bd.contar("docs"), docsGravados);
    QCOMPARE(m.servidor.rotasPedidas(), QStringList{"GET " + RESTAURO});

    // Without counters only the result is reported.
    QCOMPARE(m.cliente.restaurarHistorico(texto), ok);
}

// One of two documents lacks `d_doc`. The restore is all or nothing: the count still reports 2
// received, the text carries the database's NOT NULL message, and neither documents nor lines are
// kept. The docs cursor also stays at "0".
void TesteZonasMesasServidor::restauroQueNaoSeAplicaNadaMuda()
{
    Montagem m;
    QJsonObject partido = docEnviado("u-2", 2);
    partido.remove("d_doc");
    const QJsonObject r{{"ok", true}, {"docs", QJsonArray{docEnviado("u-1", 1), partido}}};
    m.servidor.responderJson("GET", RESTAURO, r);

    int nDocs = 0;
    QString erro;
    QVERIFY(!m.cliente.restaurarHistorico(erro, &nDocs, nullptr));
    QCOMPARE(nDocs, 2);
    QVERIFY2(erro.contains("NOT NULL"), qPrintable(erro));
    QCOMPARE(m.bd.contar("docs"), 0);
    QCOMPARE(m.bd.contar("doc_linhas"), 0);
    QCOMPARE(m.bd.db()->configStr("sync_cursor_docs", "0"), QString("0"));
}

// Rows for the new-series request. The returned revision must be a JSON integer above the stored
// `serie_revisao`, and an empty stored value means none is stored. For example, 26 passes over 25
// but fails over 26 or when the server sends 3.
void TesteZonasMesasServidor::novaSerie_data()
{
    QTest::addColumn<QString>("guardada");
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("revisao");
    QTest::addColumn<QString>("erro");

    const QString invalida = t("sync.erro_serie_revisao_invalida");
    QTest::newRow("primeira série nova") << "" << QByteArray(R"({"ok":true,"serie_revisao":26})") << true << 26 << "";
    QTest::newRow("acima da guardada") << "25" << QByteArray(R"({"ok":true,"serie_revisao":26})") << true << 26 << "";
    QTest::newRow("sem revisão") << "" << QByteArray(R"({"ok":true})") << false << 0 << invalida;
    QTest::newRow("igual à guardada") << "26" << QByteArray(R"({"ok":true,"serie_revisao":26})") << false << 0 << invalida;
    QTest::newRow("abaixo da guardada") << "26" << QByteArray(R"({"ok":true,"serie_revisao":3})") << false << 0 << invalida;
    QTest::newRow("revisão em texto") << "" << QByteArray(R"({"ok":true,"serie_revisao":"27"})") << false << 0 << invalida;
    QTest::newRow("revisão fracionária") << "" << QByteArray(R"({"ok":true,"serie_revisao":2.5})") << false << 0 << invalida;
    QTest::newRow("recusa") << "" << QByteArray(R"({"ok":false,"erro":"Sem permissão"})") << false << 0 << "Sem permissão";
    QTest::newRow("recusa sem texto") << "" << QByteArray(R"({"ok":false})") << false << 0
                                      << t("sync.erro_resposta_inesperada");
}

// The request goes out as a POST with an empty body but a JSON content type. The adapter call
// afterwards sends a second request.
void TesteZonasMesasServidor::novaSerie()
{
    QFETCH(QString, guardada);
    QFETCH(QByteArray, resposta);
    QFETCH(bool, ok);
    QFETCH(int, revisao);
    QFETCH(QString, erro);
    Montagem m;
    if (!guardada.isEmpty())
        m.bd.db()->configSet("serie_revisao", guardada);
    m.servidor.responderTexto("POST", NOVA_SERIE, resposta);

    int n = -1;
    QString texto;
    QCOMPARE(m.cliente.iniciarNovaSerie(texto, n), ok);
    QCOMPARE(n, revisao);
    QCOMPARE(texto, erro);
    QCOMPARE(m.servidor.rotasPedidas(), QStringList{"POST " + NOVA_SERIE});
    const PedidoRecebido &p = m.servidor.pedidos().first();
    QCOMPARE(p.corpo, QByteArray());
    QCOMPARE(p.cabecalho("Content-Type"), QByteArray("application/json"));

    // The adapter answers the same and never stores the number.
    const QVariantMap r = m.cliente.iniciarNovaSerieQml();
    QCOMPARE(r.value("ok").toBool(), ok);
    QCOMPARE(r.value("serie_revisao").toInt(), revisao);
    QCOMPARE(r.value("erro").toString(), erro);
    // Neither call stores the revision: the setting stays at what the row stored, or absent.
    QCOMPARE(m.bd.db()->configStr("serie_revisao", "0"), guardada.isEmpty() ? QString("0") : guardada);
}

// Key lists are written in alphabetical order to match `chavesOrdenadas`.
void TesteZonasMesasServidor::chavesDosAdaptadores_data()
{
    QTest::addColumn<QString>("adaptador");
    QTest::addColumn<QStringList>("chaves");
    QTest::addColumn<bool>("ok"); // the one-time upload skips an unconfigured client without failing

    const QStringList okErro = {"erro", "ok"};
    const QStringList comId = {"erro", "id", "ok"};
    QTest::newRow("lojaVaziaNoServidorQml") << "lojaVaziaNoServidorQml" << QStringList{"erro", "nomeLoja", "ok", "vazia"}
                                            << false;
    QTest::newRow("sincronizarAgoraQml") << "sincronizarAgoraQml" << okErro << false;
    QTest::newRow("restaurarHistoricoQml") << "restaurarHistoricoQml"
                                           << QStringList{"erro", "ok", "totalConsultas", "totalDocs"} << false;
    QTest::newRow("iniciarNovaSerieQml") << "iniciarNovaSerieQml" << QStringList{"erro", "ok", "serie_revisao"} << false;
    QTest::newRow("descarregarImagensQml") << "descarregarImagensQml" << QStringList{"erro", "ok", "total"} << false;
    QTest::newRow("enviarPerfilLojaQml") << "enviarPerfilLojaQml" << QStringList{"aplicado", "erro", "ok"} << false;
    QTest::newRow("enviarZonasMesasSeVazioQml") << "enviarZonasMesasSeVazioQml"
                                                << QStringList{"erro", "mesasEnviadas", "ok", "zonasEnviadas"} << true;
    QTest::newRow("zonaCriarQml") << "zonaCriarQml" << comId << false;
    QTest::newRow("zonaEditarQml") << "zonaEditarQml" << okErro << false;
    QTest::newRow("zonaApagarQml") << "zonaApagarQml" << okErro << false;
    QTest::newRow("mesaCriarQml") << "mesaCriarQml" << comId << false;
    QTest::newRow("mesaEditarQml") << "mesaEditarQml" << okErro << false;
    QTest::newRow("mesaApagarQml") << "mesaApagarQml" << okErro << false;
}

// Called through the meta-object system, as a scripted front end reaches them,
// on a client that is not configured: every key is there also on failure.
void TesteZonasMesasServidor::chavesDosAdaptadores()
{
    QFETCH(QString, adaptador);
    QFETCH(QStringList, chaves);
    QFETCH(bool, ok);
    BdTeste bd;
    WebSyncClient cliente(bd.db());
    QVariantMap r;
    // `invokeMethod` takes the method name as a byte string.
    const QByteArray nome = adaptador.toLatin1();
    bool chamado = false;
    const QVariantMap perfil{{"nif", "1"}};
    if (adaptador == "enviarPerfilLojaQml")
        chamado = QMetaObject::invokeMethod(&cliente, nome, Q_RETURN_ARG(QVariantMap, r), Q_ARG(QVariantMap, perfil));
    else if (adaptador == "zonaCriarQml")
        chamado = QMetaObject::invokeMethod(&cliente, nome, Q_RETURN_ARG(QVariantMap, r), Q_ARG(QString, "Sala"),
                                            Q_ARG(int, 1));
    else if (adaptador == "zonaEditarQml")
        chamado = QMetaObject::invokeMethod(&cliente, nome, Q_RETURN_ARG(QVariantMap, r), Q_ARG(int, 1),
                                            Q_ARG(QString, "Sala"), Q_ARG(int, 1), Q_ARG(bool, true));
    else if (adaptador == "zonaApagarQml" || adaptador == "mesaApagarQml")
        chamado = QMetaObject::invokeMethod(&cliente, nome, Q_RETURN_ARG(QVariantMap, r), Q_ARG(int, 1));
    else if (adaptador == "mesaCriarQml")
        chamado = QMetaObject::invokeMethod(&cliente, nome, Q_RETURN_ARG(QVariantMap, r), Q_ARG(QString, "M1"),
                                            Q_ARG(int, 4), Q_ARG(int, 1), Q_ARG(int, 1), Q_ARG(bool, false));
    else if (adaptador == "mesaEditarQml")
        chamado = QMetaObject::invokeMethod(&cliente, nome, Q_RETURN_ARG(QVariantMap, r), Q_ARG(int, 1),
                                            Q_ARG(QString, "M1"), Q_ARG(int, 4), Q_ARG(int, 1), Q_ARG(int, 1),
                                            Q_ARG(bool, true), Q_ARG(bool, false));
    else
        chamado = QMetaObject::invokeMethod(&cliente, nome, Q_RETURN_ARG(QVariantMap, r));
    QVERIFY(chamado);
    QCOMPARE(chavesOrdenadas(r), chaves);
    QCOMPARE(r.value("ok").toBool(), ok);
    QCOMPARE(r.value("erro").toString(), ok ? QString() : t("sync.erro_nao_configurado"));
}

// Rows for the zone and table adapters, where a successful action is followed by a pull request.
void TesteZonasMesasServidor::adaptadorDeZonaPuxaDepoisDoSucesso_data()
{
    QTest::addColumn<QByteArray>("acao");
    QTest::addColumn<QByteArray>("pull");
    QTest::addColumn<QVariantMap>("esperado");
    QTest::addColumn<QStringList>("rotas");

    // The order of requests matters: the action's POST comes first, then the pull's GET.
    const QStringList comPull = {"POST " + ZONAS_MESAS, "GET " + PULL};
    QTest::newRow("ação e pull bem sucedidos")
        << QByteArray(R"({"ok":true,"id":7})") << QByteArray(R"({"ok":true})")
        << QVariantMap{{"ok", true}, {"id", 7}, {"erro", ""}} << comPull;
    // A failed pull does not undo the action's success: ok and id stay, and only `erro` takes the
    // pull's text.
    QTest::newRow("pull falha: o texto do pull")
        << QByteArray(R"({"ok":true,"id":7})") << QByteArray(R"({"ok":false,"erro":"Pull recusado"})")
        << QVariantMap{{"ok", true}, {"id", 7}, {"erro", "Pull recusado"}} << comPull;
    // A refused action skips the pull and reports id 0.
    QTest::newRow("ação recusada: sem pull")
        << QByteArray(R"({"ok":false,"erro":"Nome repetido"})") << QByteArray(R"({"ok":true})")
        << QVariantMap{{"ok", false}, {"id", 0}, {"erro", "Nome repetido"}} << QStringList{"POST " + ZONAS_MESAS};
}

// Both adapters are checked against the same scripted answers. The recorded requests are cleared
// between the two calls, so the route list checks only the second call.
void TesteZonasMesasServidor::adaptadorDeZonaPuxaDepoisDoSucesso()
{
    QFETCH(QByteArray, acao);
    QFETCH(QByteArray, pull);
    QFETCH(QVariantMap, esperado);
    QFETCH(QStringList, rotas);
    Montagem m;
    m.servidor.responderTexto("POST", ZONAS_MESAS, acao);
    m.servidor.responderTexto("GET", PULL, pull);

    QCOMPARE(m.cliente.zonaCriarQml("Sala", 1), esperado);
    QCOMPARE(m.servidor.rotasPedidas(), rotas);

    // The edit adapters follow the same rule, without an id.
    esperado.remove("id");
    m.servidor.limparPedidos();
    QCOMPARE(m.cliente.mesaEditarQml(4, "M4", 2, 0, 1, true, false), esperado);
    QCOMPARE(m.servidor.rotasPedidas(), rotas);
}

// The test class is declared in this source file, so its meta-object code comes from the generated
// .moc file included below.
QTEST_MAIN(TesteZonasMesasServidor)
#include "tst_ZonasMesasServidor.moc"
