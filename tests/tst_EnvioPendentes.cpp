/*
 * Tests how pending rows are counted per table and pushed to a scripted central server. Movement
 * tables count rows whose id is above a cursor stored in config, closed cash sessions count, and
 * catalogue tables count rows flagged sync_pendente. Montagem builds a fresh test database, a
 * scripted server and a client configured against it. Each push test scripts replies to the push
 * endpoint, calls enviarPendentes, then inspects cursors, flags, the recorded request bodies and
 * the client's error or warning text. Counting tests use a bare BdTeste with no server.
 */
#include "BdTeste.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {
// The exact top-level keys of a push body: loja_id plus thirteen table arrays. Compared after
// sorting, so key order is free. Note pedido_anulacoes here, while the count map uses the key
// anulacoes.
const QStringList MEMBROS_ENVIO = {"loja_id", "docs", "consultas", "stock_movimentos", "caixa", "caixa_sessao",
                                   "pedido_anulacoes", "artigos", "seccoes", "impressoras", "balancas",
                                   "familias", "utilizadores", "comentarios"};

// Inserts quantos cash rows in one transaction with auto-assigned ids, so on an empty table they
// get ids 1..quantos. The uid is the loop index as text ("0", "1", ...). loteDe500PorTabela relies
// on these ids starting at 1.
void inserirCaixa(BdTeste &bd, int quantos)
{
    bd.exec("BEGIN");
    for (int i = 0; i < quantos; ++i)
        bd.exec("INSERT INTO caixa (lid, d, valor, uid) VALUES (1, '2026-12-01', 5, ?)", {QString::number(i)});
    bd.exec("COMMIT");
}

// Parses a literal reply body; malformed text yields an empty object through QJsonDocument's null
// document.
QJsonObject json(const char *texto)
{
    return QJsonDocument::fromJson(texto).object();
}

// Collects the "id" of each row object in array order; a row without "id" contributes 0.
QList<qint64> ids(const QJsonArray &linhas)
{
    QList<qint64> r;
    for (const QJsonValue &l : linhas)
        r << l.toObject().value("id").toInteger();
    return r;
}

// Member order matters: bd is constructed before cliente, which takes bd.db() in its initializer,
// because members are built in declaration order.
struct Montagem {
    BdTeste bd;
    ServidorCentralTeste servidor;
    WebSyncClient cliente{bd.db()};

    // The store id 7 is what loteDe500PorTabela expects back as loja_id in the body.
    Montagem() { cliente.configurar(servidor.url(), QStringLiteral("k"), 7); }
    void respostaPush(const QJsonObject &o) { servidor.responderJson("POST", "/api/sync/push.php", o); }
    // Body of the most recent recorded request; only valid after at least one request was made.
    QJsonObject ultimoEnvio() const { return servidor.pedidos().last().json(); }
    // Reads sync_pendente of the row with that uid. The table name is spliced into the SQL text;
    // the uid is bound.
    int pendente(const QString &tabela, const QString &uid)
    {
        return bd.valor(QStringLiteral("SELECT sync_pendente FROM %1 WHERE uid = ?").arg(tabela), {uid}).toInt();
    }
};
}

// Each private slot is one test; the _data slots supply table rows to the slot of the same name.
class TesteEnvioPendentes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void contarPendentes_data();
    void contarPendentes();
    void contagemExataEmVoltaDoCursor_data();
    void contagemExataEmVoltaDoCursor();
    void contagemMapaSomaOsContadores();
    void nadaPendenteNaoFazPedido();
    void loteDe500PorTabela();
    void aplicadosRestringemAConfirmacao_data();
    void aplicadosRestringemAConfirmacao();
    void rejeitadosBloqueiamSemConfirmar();
    void falhasFicamNoAviso();
    void recusaSemErroUsaTextoDoEnvio();
    void chaveBinariaViajaEmBase64();
    void linhasIlegiveisTerminamOLote();
    void linhaEditadaDuranteOEnvioFicaPendente();
};

// Runs before every test function, so every client sees an empty list of network interfaces.
void TesteEnvioPendentes::init()
{
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

// Each row gives setup SQL, the count-map key to read and the expected count. Cash rows count when
// id is above sync_cursor_caixa, and a missing cursor counts all of them. A non-numeric cursor
// behaves like 0, so id 3 under 'abc' counts 1. Only closed cash sessions count, and catalogue
// rows count only with sync_pendente = 1.
void TesteEnvioPendentes::contarPendentes_data()
{
    QTest::addColumn<QStringList>("preparacao");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("esperado");

    QTest::newRow("base vazia") << QStringList() << "total" << 0;
    QTest::newRow("sem cursor conta tudo")
        << QStringList{"INSERT INTO caixa (lid, d) VALUES (1, '2026-01-01')", "INSERT INTO caixa (lid, d) VALUES (1, '2026-01-01')"}
        << "caixa" << 2;
    QTest::newRow("cursor igual ao id não conta")
        << QStringList{"INSERT INTO caixa (id, lid, d) VALUES (5, 1, '2026-01-01')",
                       "INSERT INTO config (chave, valor) VALUES ('sync_cursor_caixa', '5')"}
        << "caixa" << 0;
    QTest::newRow("id acima do cursor conta")
        << QStringList{"INSERT INTO caixa (id, lid, d) VALUES (6, 1, '2026-01-01')",
                       "INSERT INTO config (chave, valor) VALUES ('sync_cursor_caixa', '5')"}
        << "caixa" << 1;
    QTest::newRow("cursor que não é número conta 0")
        << QStringList{"INSERT INTO caixa (id, lid, d) VALUES (3, 1, '2026-01-01')",
                       "INSERT INTO config (chave, valor) VALUES ('sync_cursor_caixa', 'abc')"}
        << "caixa" << 1;
    QTest::newRow("sessão aberta não conta")
        << QStringList{"INSERT INTO caixa_sessao (estado) VALUES ('aberta')"} << "caixa_sessao" << 0;
    QTest::newRow("sessão fechada conta")
        << QStringList{"INSERT INTO caixa_sessao (estado) VALUES ('fechada')"} << "caixa_sessao" << 1;
    QTest::newRow("artigo marcado")
        << QStringList{"INSERT INTO artigos (designacao, sync_pendente) VALUES ('A', 1)",
                       "INSERT INTO artigos (designacao, sync_pendente) VALUES ('B', 0)"}
        << "artigos" << 1;
    QTest::newRow("artigo já enviado")
        << QStringList{"INSERT INTO artigos (designacao, sync_pendente) VALUES ('B', 0)"} << "artigos" << 0;
    // Every other table, once with a row waiting and once with none.
    const QList<std::pair<const char *, const char *>> movimentos = {
        {"docs", "DOC"}, {"consultas", "CM"}, {"stock_movimentos", "STK"}, {"pedido_anulacoes", "ANU"}};
    // Each template takes the id twice through %1. For docs and consultas it also fills numero, so
    // each insert gets a distinct number.
    const QStringList insercoes = {
        "INSERT INTO docs (id, tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type) "
        "VALUES (%1, 1, 1, %1, '2026-01-01', '10:00:00', 'A', 'FS')",
        "INSERT INTO consultas (id, tipo_doc, doc_type, doc_serie, numero) VALUES (%1, 10, 'CM', 'A', %1)",
        "INSERT INTO stock_movimentos (id, artigo_id, qtd) VALUES (%1, 1, -1)",
        "INSERT INTO pedido_anulacoes (id, mesa_id, qtd) VALUES (%1, 1, 1)"};
    // Cursor keys do not always match table names (stockmov, anulacoes), so they are listed in
    // step with the inserts.
    const QStringList cursores = {"sync_cursor_docs", "sync_cursor_consultas", "sync_cursor_stockmov",
                                  "sync_cursor_anulacoes"};
    // Count-map keys, in the same order; pedido_anulacoes is read as anulacoes.
    const QStringList campos = {"docs", "consultas", "stock_movimentos", "anulacoes"};
    // Two rows per movement table with cursor 7. Ids 7 and 8 give 1, since only 8 is above the
    // cursor. Ids 6 and 7 give 0, since a row at the cursor is already sent.
    for (int i = 0; i < insercoes.size(); ++i) {
        const QString cursor = QStringLiteral("INSERT INTO config (chave, valor) VALUES ('%1', '7')").arg(cursores.at(i));
        QTest::addRow("%s acima do cursor", movimentos.at(i).first)
            << QStringList{insercoes.at(i).arg(7), insercoes.at(i).arg(8), cursor} << campos.at(i) << 1;
        QTest::addRow("%s no cursor", movimentos.at(i).first)
            << QStringList{insercoes.at(i).arg(6), insercoes.at(i).arg(7), cursor} << campos.at(i) << 0;
    }
    // %1 becomes the sync_pendente value: 1 for the "marcado" row and 0 for the "enviado" row.
    const QStringList marcadas = {"INSERT INTO seccoes (nome, sync_pendente) VALUES ('Bar', %1)",
                                  "INSERT INTO impressoras (nome, tipo, sync_pendente) VALUES ('P', 'fisica', %1)",
                                  "INSERT INTO balancas (nome, sync_pendente) VALUES ('B', %1)",
                                  "INSERT INTO familias (nome, sync_pendente) VALUES ('F', %1)",
                                  "INSERT INTO utilizadores (nome, pin_code, sync_pendente) VALUES ('U', '9876', %1)",
                                  "INSERT INTO comentarios (descricao, sync_pendente) VALUES ('C', %1)"};
    const QStringList tabelasMarcadas = {"seccoes", "impressoras", "balancas", "familias", "utilizadores",
                                         "comentarios"};
    for (int i = 0; i < marcadas.size(); ++i) {
        QTest::addRow("%s marcado", qPrintable(tabelasMarcadas.at(i)))
            << QStringList{marcadas.at(i).arg(1)} << tabelasMarcadas.at(i) << 1;
        QTest::addRow("%s enviado", qPrintable(tabelasMarcadas.at(i)))
            << QStringList{marcadas.at(i).arg(0)} << tabelasMarcadas.at(i) << 0;
    }
}

// Beyond the single key, the struct total must equal the map total, and syncHaPendentes must equal
// total > 0 for every row.
void TesteEnvioPendentes::contarPendentes()
{
    QFETCH(QStringList, preparacao);
    QFETCH(QString, campo);
    QFETCH(int, esperado);
    BdTeste bd;
    for (const QString &instrucao : preparacao)
        bd.exec(instrucao);
    // A key absent from the map reads as 0 through QVariant::toInt.
    QCOMPARE(bd.db()->syncContarPendentesQml().value(campo).toInt(), esperado);
    QCOMPARE(bd.db()->syncContarPendentes().total(), bd.db()->syncContarPendentesQml().value("total").toInt());
    // The header's question, which only asks whether a row waits, agrees.
    QCOMPARE(bd.db()->syncHaPendentes(), bd.db()->syncContarPendentes().total() > 0);
}

// Sixteen rows: two gap settings times eight cursors. The cursors sit below the first id, at the
// first id, on the deleted id 30, at 39/40, at 49 next to the deleted 48, at the last id, and past
// it.
void TesteEnvioPendentes::contagemExataEmVoltaDoCursor_data()
{
    QTest::addColumn<bool>("comFalhas"); // ids 13, 30, 31 and 48 deleted
    QTest::addColumn<qint64>("cursor");
    for (const bool falhas : {false, true}) {
        for (const qint64 cursor : {0, 11, 30, 39, 40, 49, 50, 60})
            QTest::addRow("%s, cursor %lld", falhas ? "com falhas" : "sem falhas", static_cast<long long>(cursor))
                << falhas << cursor;
    }
}

// Cash movements with ids 11 to 50: the count is exact wherever the cursor
// stands, with or without ids missing.
void TesteEnvioPendentes::contagemExataEmVoltaDoCursor()
{
    QFETCH(bool, comFalhas);
    QFETCH(qint64, cursor);
    BdTeste bd;
    QList<qint64> ids;
    bd.exec("BEGIN");
    for (qint64 id = 11; id <= 50; ++id) {
        // With gaps, ids 13, 30, 31 and 48 are skipped, so the cursor can sit on or beside an id
        // that does not exist.
        if (comFalhas && QList<qint64>{13, 30, 31, 48}.contains(id))
            continue;
        bd.exec("INSERT INTO caixa (id, lid, d) VALUES (?, 1, '2026-01-01')", {id});
        ids << id;
    }
    bd.exec("COMMIT");
    bd.db()->configSet("sync_cursor_caixa", QString::number(cursor));
    // Expected count is the number of inserted ids above the cursor. Example: with gaps and cursor
    // 30, ids 32..50 minus 48 give 18. Without gaps, 31..50 give 20.
    const int esperado = int(std::count_if(ids.begin(), ids.end(), [&](qint64 id) { return id > cursor; }));
    QCOMPARE(bd.db()->syncContarPendentes().caixa, esperado);
    QCOMPARE(bd.db()->syncHaPendentes(), esperado > 0);
}

// The map has fourteen entries: total plus thirteen counters. Each of the four rows lands in a
// different counter, so both the counter sum and total are 4. The cash row counts because no
// cursor is set.
void TesteEnvioPendentes::contagemMapaSomaOsContadores()
{
    BdTeste bd;
    bd.exec("INSERT INTO caixa (lid, d) VALUES (1, '2026-01-01')");
    bd.exec("INSERT INTO caixa_sessao (estado) VALUES ('fechada')");
    bd.exec("INSERT INTO familias (nome, sync_pendente) VALUES ('F', 1)");
    bd.exec("INSERT INTO comentarios (descricao, sync_pendente) VALUES ('C', 1)");
    const QVariantMap mapa = bd.db()->syncContarPendentesQml();
    QCOMPARE(mapa.size(), 14);
    int soma = 0;
    for (auto it = mapa.begin(); it != mapa.end(); ++it)
        if (it.key() != QLatin1String("total"))
            soma += it.value().toInt();
    QCOMPARE(soma, 4);
    QCOMPARE(mapa.value("total").toInt(), 4);
}

void TesteEnvioPendentes::nadaPendenteNaoFazPedido()
{
    Montagem m;
    // Preset to -1 so the check proves enviarPendentes wrote 0. No reply is scripted and no
    // request may be recorded.
    int enviados = -1;
    QString erro;
    QVERIFY(m.cliente.enviarPendentes(erro, &enviados));
    QCOMPARE(enviados, 0);
    QVERIFY(m.servidor.pedidos().isEmpty());
}

// With 501 cash rows, the first push sends ids 1..500 and moves the cursor to 500. The second
// sends only 501 and moves it to 501, after which nothing is pending. Only the cash table is
// exercised.
void TesteEnvioPendentes::loteDe500PorTabela()
{
    Montagem m;
    inserirCaixa(m.bd, 501);
    m.respostaPush(json("{\"ok\":true}"));
    int enviados = 0;
    QString erro;
    QVERIFY2(m.cliente.enviarPendentes(erro, &enviados), qPrintable(erro));
    QCOMPARE(enviados, 500);
    const QJsonObject primeiro = m.ultimoEnvio();
    QStringList membros = primeiro.keys();
    QStringList esperados = MEMBROS_ENVIO;
    membros.sort();
    esperados.sort();
    QCOMPARE(membros, esperados);
    QCOMPARE(primeiro.value("loja_id").toInt(), 7);
    const QList<qint64> primeiros = ids(primeiro.value("caixa").toArray());
    QCOMPARE(primeiros.size(), 500);
    QCOMPARE(primeiros.first(), 1);
    QCOMPARE(primeiros.last(), 500);
    QCOMPARE(m.bd.db()->configStr("sync_cursor_caixa"), QStringLiteral("500"));

    QVERIFY(m.cliente.enviarPendentes(erro, &enviados));
    QCOMPARE(enviados, 1);
    QCOMPARE(ids(m.ultimoEnvio().value("caixa").toArray()), QList<qint64>{501});
    QCOMPARE(m.bd.db()->configStr("sync_cursor_caixa"), QStringLiteral("501"));
    QCOMPARE(m.bd.db()->syncContarPendentes().total(), 0);
}

// Two items (uids a1, a2), an item without uid (id 3), a family and a comment
// go up with a cash movement; "aplicados" decides which catalogue rows are confirmed.
void TesteEnvioPendentes::aplicadosRestringemAConfirmacao_data()
{
    QTest::addColumn<QByteArray>("resposta");
    // Expected rows still flagged, as "table:uid", or "table:#id" when uid is null. They are
    // listed table by table in the order artigos, familias, comentarios, and by id within each
    // table.
    QTest::addColumn<QStringList>("aindaPendentes"); // table:uid-or-#id

    // With no aplicados, or an empty object, every flagged catalogue row is cleared.
    QTest::newRow("sem aplicados confirma tudo") << QByteArray(R"({"ok":true})") << QStringList();
    QTest::newRow("aplicados vazio confirma tudo") << QByteArray(R"({"ok":true,"aplicados":{}})") << QStringList();
    // Naming only a1 leaves a2, the uid-less item #3 and family f1 pending. The comment c1 is
    // expected cleared.
    QTest::newRow("só o primeiro artigo")
        << QByteArray(R"({"ok":true,"aplicados":{"artigos":[{"uid":"a1"}]}})")
        << QStringList{"artigos:a2", "artigos:#3", "familias:f1"};
    // Item 3 has no uid and is cleared by id. Item 2 has uid a2, so {"id":2} does not clear it. f1
    // is confirmed by uid.
    QTest::newRow("id só confirma linha sem uid")
        << QByteArray(R"({"ok":true,"aplicados":{"artigos":[{"id":3},{"id":2}],"familias":[{"uid":"f1"}]}})")
        << QStringList{"artigos:a1", "artigos:a2"};
}

void TesteEnvioPendentes::aplicadosRestringemAConfirmacao()
{
    QFETCH(QByteArray, resposta);
    QFETCH(QStringList, aindaPendentes);
    Montagem m;
    m.bd.exec("INSERT INTO artigos (id, designacao, uid, sync_pendente) VALUES (1, 'Bica', 'a1', 1)");
    m.bd.exec("INSERT INTO artigos (id, designacao, uid, sync_pendente) VALUES (2, 'Galão', 'a2', 1)");
    m.bd.exec("INSERT INTO artigos (id, designacao, sync_pendente) VALUES (3, 'Torrada', 1)");
    m.bd.exec("INSERT INTO familias (nome, uid, sync_pendente) VALUES ('Cafés', 'f1', 1)");
    m.bd.exec("INSERT INTO comentarios (descricao, uid, sync_pendente) VALUES ('Sem açúcar', 'c1', 1)");
    inserirCaixa(m.bd, 1);
    RespostaGuiao r;
    r.corpo = resposta;
    m.servidor.responder("POST", "/api/sync/push.php", r);
    QString erro;
    QVERIFY2(m.cliente.enviarPendentes(erro), qPrintable(erro));

    QStringList pendentes;
    for (const char *tabela : {"artigos", "familias", "comentarios"}) {
        QSqlQuery q(m.bd.sql());
        q.exec(QStringLiteral("SELECT uid, id FROM %1 WHERE sync_pendente = 1 ORDER BY id").arg(tabela));
        // A null uid is shown as "#" plus the id, matching the format of the expected list.
        while (q.next())
            pendentes << QStringLiteral("%1:%2").arg(tabela, q.value(0).isNull() ? "#" + q.value(1).toString()
                                                                                 : q.value(0).toString());
    }
    QCOMPARE(pendentes, aindaPendentes);
    // The cash cursor reaches 1 in every row, whatever aplicados says.
    QCOMPARE(m.bd.db()->configStr("sync_cursor_caixa"), QStringLiteral("1"));
}

// A non-empty rejeitados list for consultas fails the push, even with an empty docs list beside
// it. It sets sync_bloqueado to 1 with motivo numeracao and confirms nothing. The "ausente"
// default shows the docs and cash cursors were never written, and the family flag stays 1.
void TesteEnvioPendentes::rejeitadosBloqueiamSemConfirmar()
{
    Montagem m;
    DocsTeste::inserirDoc(m.bd, {});
    inserirCaixa(m.bd, 2);
    m.bd.exec("INSERT INTO familias (nome, uid, sync_pendente) VALUES ('Cafés', 'f1', 1)");
    m.respostaPush(json(R"({"ok":true,"rejeitados":{"docs":[],"consultas":[{"id":1}]}})"));
    QString erro;
    QVERIFY(!m.cliente.enviarPendentes(erro));
    QCOMPARE(erro, t("gestao.sync_bloqueado_erro_numeracao"));
    QCOMPARE(m.bd.db()->configStr("sync_bloqueado"), QStringLiteral("1"));
    QCOMPARE(m.bd.db()->configStr("sync_bloqueado_motivo"), QStringLiteral("numeracao"));
    QCOMPARE(m.bd.db()->configStr("sync_cursor_docs", "ausente"), QStringLiteral("ausente"));
    QCOMPARE(m.bd.db()->configStr("sync_cursor_caixa", "ausente"), QStringLiteral("ausente"));
    QCOMPARE(m.pendente("familias", "f1"), 1);
}

void TesteEnvioPendentes::falhasFicamNoAviso()
{
    Montagem m;
    m.bd.exec("INSERT INTO familias (nome, uid, sync_pendente) VALUES ('Bebidas', 'f1', 1)");
    // Expected labels: a string codigo wins (B01); otherwise nome (Bebidas); otherwise "#" plus
    // id. The numeric codigo 12 is not used, so #5 appears. artigos entries come before familias
    // entries, each in reply order.
    m.respostaPush(json(R"({"ok":true,"falhas":{"familias":[{"nome":"Bebidas","id":4},{"codigo":12,"id":5}],
                                                "artigos":[{"id":9},{"codigo":"B01","nome":"Bica"}]}})"));
    // Second scripted reply, used by the third call once the family is flagged again.
    m.respostaPush(json(R"({"ok":true})"));
    QString erro;
    QVERIFY(m.cliente.enviarPendentes(erro));
    QCOMPARE(m.cliente.avisoDoEnvio(),
             t("gestao.sync_falhas_resumo",
               {{"lista", "artigos \"#9\", artigos \"B01\", familias \"Bebidas\", familias \"#5\""}}));

    // Nothing pending: no request and the warning stays; an accepted push without failures empties it.
    QVERIFY(m.cliente.enviarPendentes(erro));
    // The second call had nothing pending, made no request and left the warning untouched.
    QVERIFY(!m.cliente.avisoDoEnvio().isEmpty());
    // Re-flagging makes the next call send a request. Its plain ok reply carries no falhas, which
    // empties the warning.
    m.bd.exec("UPDATE familias SET sync_pendente = 1");
    QVERIFY(m.cliente.enviarPendentes(erro));
    QVERIFY(m.cliente.avisoDoEnvio().isEmpty());
}

// An ok:false reply with no error text yields the generic rejection message, and the cash row
// stays pending because its cursor is not advanced.
void TesteEnvioPendentes::recusaSemErroUsaTextoDoEnvio()
{
    Montagem m;
    inserirCaixa(m.bd, 1);
    m.respostaPush(json(R"({"ok":false})"));
    QString erro;
    QVERIFY(!m.cliente.enviarPendentes(erro));
    QCOMPARE(erro, t("sync.erro_servidor_rejeitou"));
    QCOMPARE(m.bd.db()->syncContarPendentes().caixa, 1);
}

// The raw key_bin bytes must survive the trip as a base64 string. The document's single line
// travels nested under "linhas", with its designacao.
void TesteEnvioPendentes::chaveBinariaViajaEmBase64()
{
    Montagem m;
    const QByteArray chave = QByteArray::fromHex("ff00809a41c3");
    const int doc = DocsTeste::inserirDoc(m.bd, {{"key_bin", chave}});
    DocsTeste::inserirLinha(m.bd, doc, 1, "B01", "Bica", 1, 0.8);
    m.respostaPush(json("{\"ok\":true}"));
    QString erro;
    QVERIFY2(m.cliente.enviarPendentes(erro), qPrintable(erro));
    const QJsonObject enviado = m.ultimoEnvio().value("docs").toArray().first().toObject();
    QCOMPARE(QByteArray::fromBase64(enviado.value("key_bin").toString().toLatin1()), chave);
    QCOMPARE(enviado.value("linhas").toArray().size(), 1);
    QCOMPARE(enviado.value("linhas").toArray().first().toObject().value("designacao").toString(), QStringLiteral("Bica"));
}

// Lines of document 2 cannot be read: document 1 goes, 2 and 3 wait, and the failure is told.
void TesteEnvioPendentes::linhasIlegiveisTerminamOLote()
{
    Montagem m;
    for (int i = 1; i <= 3; ++i)
        DocsTeste::inserirLinha(m.bd, DocsTeste::inserirDoc(m.bd, {{"numero", i}}), 1, "B01", "Bica", 1, 0.8);
    inserirCaixa(m.bd, 1);
    // Done after the inserts, which write into the real doc_linhas; from here reads go through the
    // view.
    m.bd.exec("ALTER TABLE doc_linhas RENAME TO doc_linhas_guardadas");
    m.bd.exec("CREATE VIEW doc_linhas AS SELECT *, CASE WHEN doc_id = 2 THEN json('x') END AS avaria "
              "FROM doc_linhas_guardadas");
    m.respostaPush(json("{\"ok\":true}"));
    QString erro;
    QVERIFY(!m.cliente.enviarPendentes(erro));
    QCOMPARE(erro, t("sync.erro_linhas_ilegiveis", {{"id", 2}}));
    const QJsonArray docs = m.ultimoEnvio().value("docs").toArray();
    QCOMPARE(ids(docs), QList<qint64>{1});
    QCOMPARE(docs.first().toObject().value("linhas").toArray().size(), 1);
    QCOMPARE(m.bd.db()->configStr("sync_cursor_docs"), QStringLiteral("1"));
    QCOMPARE(m.bd.db()->configStr("sync_cursor_caixa"), QStringLiteral("1"));
}

// An item saved again while the push waits keeps its flag; an untouched one is cleared.
void TesteEnvioPendentes::linhaEditadaDuranteOEnvioFicaPendente()
{
    // Two flagged items go up in one push; only a1 is edited while the reply is pending.
    Montagem m;
    m.bd.exec("INSERT INTO artigos (designacao, preco1, uid, sync_pendente) VALUES ('Bica', 0.8, 'a1', 1)");
    m.bd.exec("INSERT INTO artigos (designacao, preco1, uid, sync_pendente) VALUES ('Galão', 1.5, 'a2', 1)");
    RespostaGuiao lento;
    lento.corpo = "{\"ok\":true}";
    // The 300 ms delay keeps the reply pending while the pedidoRecebido handler re-saves a1.
    lento.atrasoMs = 300;
    m.servidor.responder("POST", "/api/sync/push.php", lento);
    // The lambda captures m by reference. That holds because enviarPendentes returns before m goes
    // out of scope.
    connect(&m.servidor, &ServidorCentralTeste::pedidoRecebido, this,
            [&] { m.bd.exec("UPDATE artigos SET preco1 = 0.9, sync_pendente = 1 WHERE uid = 'a1'"); });
    QString erro;
    QVERIFY(m.cliente.enviarPendentes(erro));
    // a1 was changed after it was read for sending, so its flag must survive the confirmation,
    // while untouched a2 is cleared.
    QCOMPARE(m.pendente("artigos", "a1"), 1);
    QCOMPARE(m.pendente("artigos", "a2"), 0);
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file rather than
// in a header.
QTEST_MAIN(TesteEnvioPendentes)
#include "tst_EnvioPendentes.moc"
