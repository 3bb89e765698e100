/*
 * Tests the database manager's data-maintenance operations: table summaries, the list of sent
 * documents, applying a history reply, the two wipes, replacing a store by its history, the
 * super-user gated QML adapters, failed backups and unlocking sync. The helpers in the anonymous
 * namespace build JSON elements shaped like the central server's history reply and fill a BdTeste
 * store. Most failure tests snapshot every table count with contarTodasAsTabelas and the whole
 * config with configInteira before the call, then compare both afterwards to prove nothing was
 * written. Tests that fix the clock or switch language rely on cleanup to undo it before the next
 * test.
 */
#include "BdTeste.h"
#include "ContagemTabelas.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "LigacaoTeste.h"
#include "Relogio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {
// ---- History replies as the central server sends them ----

QJsonObject linhaDoc(int linha)
{
    return {{"tipo_doc", 1}, {"posto", 1}, {"numero", 7}, {"linha_f", linha}, {"codigo", "CAF"},
            {"designacao", "Café"}, {"unidade", "un"}, {"quantidade", 2}, {"com_iva", 1}, {"preco_unit", 0.8},
            {"iva", 23}, {"valor", 1.6}, {"opr", 1}};
}

// The id is a QJsonValue so callers can send a number, a string, zero, a negative or an undefined
// value, as the id rows in docIdFinalMapeado need.
QJsonObject docEnviado(const QJsonValue &id, const QString &uid, int numero, int linhas = 1)
{
    QJsonArray ls;
    // With linhas = 3 the document carries lines with linha_f 1, 2 and 3; the default gives one
    // line.
    for (int i = 1; i <= linhas; ++i)
        ls << linhaDoc(i);
    return {{"id", id}, {"uid", uid}, {"tipo_doc", 1}, {"posto", 1}, {"numero", numero}, {"emitido", true},
            {"d_doc", "2026-03-30"}, {"h_doc", "12:00:00"}, {"num_cf", 0}, {"tot_liquido", 1.3},
            {"tot_iva", 0.3}, {"tot_valor", 1.6}, {"doc_serie", "260101A"}, {"doc_type", "FS"},
            {"anulado", false}, {"n_reimp", 0}, {"linhas", ls}};
}

QJsonObject linhaConsulta()
{
    // One fixed consultation line; each bill from consultaEnviada carries exactly this one.
    return {{"linha_f", 1}, {"codigo", "CAF"}, {"designacao", "Café"}, {"unidade", "un"},
            {"quantidade", 1}, {"preco_unit", 0.8}, {"iva", 23}, {"valor", 0.8}};
}

QJsonObject consultaEnviada(const QString &uid, const QJsonValue &docIdFinal, int numero = 3)
{
    // tipo_doc 10 matches the bills inserted directly into consultas elsewhere in these tests.
    QJsonObject c{{"uid", uid}, {"tipo_doc", 10}, {"doc_type", "CM"}, {"doc_serie", "260101A"}, {"numero", numero},
                  {"posto", 1}, {"anulado", 0}, {"consolidada", 1}, {"linhas", QJsonArray{linhaConsulta()}}};
    // An undefined docIdFinal leaves the key out entirely, which is the "ausente" case of
    // docIdFinalMapeado.
    if (!docIdFinal.isUndefined())
        c.insert("doc_id_final", docIdFinal);
    return c;
}

QJsonObject sessaoEnviada(const QString &uid, const QJsonValue &idTerminal)
{
    // sessao_local_id is the session's id on the sending side; movimentoEnviado's sessao_id refers
    // to it, and the restore maps it to the local session through this entry's uid.
    return {{"uid", uid}, {"sessao_local_id", idTerminal}, {"posto", 1}, {"estado", "fechada"},
            {"data_abertura", "2026-03-30 08:00:00"}, {"saldo_inicial", 50}};
}

QJsonObject movimentoEnviado(const QString &uid, const QJsonValue &sessao)
{
    // sessao is given as the sender would: a number, a digit string, zero, or an id no sent
    // session has.
    return {{"uid", uid}, {"sessao_id", sessao}, {"lid", 1}, {"posto", 1}, {"d", "2026-03-30"},
            {"tipo", "sangria"}, {"valor", -10}};
}

qint64 idPorUid(BdTeste &bd, const QString &tabela, const QString &uid)
{
    // The table name is spliced into the SQL text, so only the test's own table names are passed.
    return bd.valor(QString("SELECT id FROM %1 WHERE uid = ?").arg(tabela), {uid}).toLongLong();
}

QString configInteira(BdTeste &bd)
{
    // Sorting by chave and writing NULL literally makes one string compare catch any added,
    // removed or changed key, including a value set to NULL.
    return bd.valor("SELECT group_concat(chave || '=' || coalesce(valor, 'NULL'), ';') "
                    "FROM (SELECT * FROM config ORDER BY chave)").toString();
}

int superUser(BdTeste &bd)
{
    // The lowest-id super user already present in a fresh store; povoar adds none.
    return bd.valor("SELECT id FROM utilizadores WHERE super_user = 1 ORDER BY id LIMIT 1").toInt();
}

int empregado(BdTeste &bd)
{
    // gestor_pos = 1 but super_user = 0, so recusaSemSuperUser checks that manager rights alone
    // are refused.
    bd.exec("INSERT INTO utilizadores (nome, pin_code, super_user, gestor_pos) VALUES ('Rui', '4321', 0, 1)");
    return bd.valor("SELECT id FROM utilizadores WHERE nome = 'Rui'").toInt();
}

// The four tables a history restore writes, with their cursors.
const std::pair<const char *, const char *> TABELAS_RESTAURO[] = {
    {"docs", "sync_cursor_docs"}, {"consultas", "sync_cursor_consultas"},
    {"caixa_sessao", "sync_cursor_caixasessao"}, {"caixa", "sync_cursor_caixa"}};

// Every local row of those tables as the server has it.
void tudoEnviado(BdTeste &bd)
{
    // Each cursor becomes its table's MAX(id), or "0" when empty; with three docs,
    // sync_cursor_docs becomes "3", so no local row counts as pending.
    for (const auto &[tabela, chave] : TABELAS_RESTAURO)
        bd.db()->configSet(chave, bd.valor(QString("SELECT COALESCE(MAX(id), 0) FROM %1").arg(tabela)).toString());
}

// All six sync cursors; both wipes must remove every one, including the two the restore never
// sets.
const QStringList CURSORES{"sync_cursor_docs", "sync_cursor_consultas", "sync_cursor_stockmov",
                           "sync_cursor_caixa", "sync_cursor_caixasessao", "sync_cursor_anulacoes"};

// A store with something in every table a wipe touches or keeps.
void povoar(BdTeste &bd)
{
    // Every insert gives its table at least one row, so the wipe tests can tell kept tables from
    // emptied ones by count.
    const int doc = DocsTeste::inserirDoc(bd, {{"numero", 1}, {"uid", "d1"}});
    DocsTeste::inserirLinha(bd, doc, 1, "CAF", "Café", 1, 0.8);
    DocsTeste::inserirPagamento(bd, doc, 1, "cash", 0.8);
    // A payment whose document does not exist, so a wipe must also delete payments it cannot reach
    // through docs.
    DocsTeste::inserirPagamento(bd, 9999, 1, "cash", 5.0); // already without its document
    // Links the document to consulta_id 1, the bill inserted just below.
    bd.exec("INSERT INTO doc_consultas (doc_id, consulta_id, cm_doc_type, cm_serie, cm_numero) "
            "VALUES (?, 1, 'CM', 'A', 1)", {doc});
    bd.exec("INSERT INTO consultas (tipo_doc, doc_type, doc_serie, numero, uid) VALUES (10, 'CM', 'A', 1, 'c1')");
    bd.exec("INSERT INTO consulta_linhas (consulta_id, linha_f) VALUES (1, 1)");
    bd.exec("INSERT INTO caixa_sessao (posto, estado, uid) VALUES (1, 'fechada', 's1')");
    bd.exec("INSERT INTO caixa (lid, d, sessao_id, valor, uid) VALUES (1, '2026-03-30', 1, 5, 'm1')");
    bd.exec("INSERT INTO familias (nome) VALUES ('Bebidas')");
    bd.exec("INSERT INTO artigos (designacao, familia) VALUES ('Café', 1)");
    bd.exec("INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (1, 1, 10)");
    bd.exec("INSERT INTO stock_movimentos (artigo_id, qtd) VALUES (1, -1)");
    bd.exec("INSERT INTO pedido_anulacoes (mesa_id, qtd, uid) VALUES (1, 1, 'a1')");
    bd.exec("INSERT INTO mesa_comandas_enviadas (mesa_id, artigo_id, qtd) VALUES (1, 1, 2)");
    bd.exec("INSERT INTO contas_abertas (mesa_id) VALUES (1)");
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('Sem gelo')");
    bd.exec("INSERT INTO balancas (nome) VALUES ('Balcão')");
    bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('caixa', 'misc_editar_artigos', 0)");
    // Every cursor gets "1" so the wipes' removal of them shows in the config count.
    for (const QString &c : CURSORES)
        bd.db()->configSet(c, "1");
    // Sync identity, lock state, language and shop name: the wipe tests check which of these
    // survive.
    for (const auto &[chave, valor] : {std::pair{"sync_servidor_url", "http://127.0.0.1:8080"},
                                       {"sync_api_key", "chave"}, {"sync_loja_id", "4"},
                                       {"sync_bloqueado", "1"}, {"sync_bloqueado_motivo", "numeracao"},
                                       {"sync_historico_verificado", "1"}, {"idioma", "pt"},
                                       {"serie_revisao", "2"}, {"loja_nome", "Café Central"}})
        bd.db()->configSet(chave, valor);
}

QStringList ficheirosBak(BdTeste &bd)
{
    // Only files matching *.bak_* in the store's folder; a refused call must leave this list
    // empty.
    return QDir(bd.pasta()).entryList({"*.bak_*"}, QDir::Files);
}

// A trigger that refuses every delete from the table, to make one step fail.
void recusarApagar(BdTeste &bd, const QString &tabela)
{
    // The trigger is always named recusa, so a store can hold only one; its RAISE message
    // "recusado" becomes the start of the error text the wipe tests check.
    bd.exec(QString("CREATE TRIGGER recusa BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                .arg(tabela));
}
}

// Each private slot is one QtTest test; a slot ending in _data supplies the rows its partner
// fetches with QFETCH.
class TesteManutencaoDados : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs cleanup after every test function, so one test's state cannot leak into the
    // next.
    void cleanup()
    {
        // Releases the clock fixed by backupFalhadoImpedeALimpeza and desbloqueios, so later
        // backup names use real time again.
        Relogio::libertar();
        // Undoes the global language set to "nl" in resumoDasTabelas.
        I18n::init(nullptr);
    }

    void resumoDasTabelas();
    void documentosComMarcaDeEnvio_data();
    void documentosComMarcaDeEnvio();

    void docIdFinalMapeado_data();
    void docIdFinalMapeado();
    void linhasJaGuardadasNaoSeRepetem();
    void chaveBinariaEmBase64_data();
    void chaveBinariaEmBase64();
    void falhaDesfazORestauroInteiro_data();
    void falhaDesfazORestauroInteiro();
    void cursoresSobemComORestauro_data();
    void cursoresSobemComORestauro();
    void restauroRecusadoComPorEnviar_data();
    void restauroRecusadoComPorEnviar();
    void cursorNaoGravadoNaoDesfazORestauro();

    void limpezaTotalDeixaOQueFica();
    void limpezaDeMovimentos();
    void falhaNumaLimpezaReverteTudo_data();
    void falhaNumaLimpezaReverteTudo();
    void historicoSubstituiOsDadosDaLoja_data();
    void historicoSubstituiOsDadosDaLoja();
    void recusaSemSuperUser_data();
    void recusaSemSuperUser();
    void backupFalhadoImpedeALimpeza_data();
    void backupFalhadoImpedeALimpeza();
    void desbloqueios();
};

// ---- Status views ----

void TesteManutencaoDados::resumoDasTabelas()
{
    BdTeste bd;
    bd.exec("INSERT INTO balancas (nome) VALUES ('Balcão')");
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
    // With ficha_versoes gone the summary must still list it, reporting 0 instead of failing.
    bd.exec("DROP TABLE ficha_versoes");
    // Tables and labels are in the order the summary must return them; the same index pairs a
    // table, its label and its count.
    const QStringList tabelas{"artigos", "familias", "zonas", "mesas", "utilizadores", "ficha_versoes",
                              "artigo_componentes", "docs", "consultas", "stock_movimentos", "caixa", "seccoes",
                              "impressoras", "balancas", "pedido_anulacoes"};
    const QStringList rotulos{"Artigos", "Famílias", "Zonas", "Mesas", "Operadores", "Fichas técnicas",
                              "Componentes (fichas)", "Documentos", "Consultas (CM)", "Movimentos de stock",
                              "Caixa", "Secções", "Impressoras", "Balanças", "Anulações"};
    const QList<SyncTabelaInfo> resumo = bd.db()->syncResumoTabelas();
    const QVariantList qml = bd.db()->syncResumoTabelasQml();
    QCOMPARE(resumo.size(), 15);
    QCOMPARE(qml.size(), 15);
    for (int i = 0; i < 15; ++i) {
        // The expected total is the live row count, except for the dropped table.
        const int esperado = tabelas.at(i) == "ficha_versoes" ? 0 : bd.contar(tabelas.at(i));
        QCOMPARE(resumo.at(i).nome, rotulos.at(i));
        QCOMPARE(resumo.at(i).total, esperado);
        QCOMPARE(qml.at(i).toMap(), (QVariantMap{{"nome", rotulos.at(i)}, {"total", esperado}}));
    }
    // Mesas seeded, one document and one scale: these guard against every count being zero and the
    // loop passing trivially.
    QVERIFY(resumo.at(3).total > 0 && resumo.at(7).total == 1 && resumo.at(13).total == 1);

    // Labels follow the global language at call time: after switching to "nl" the first entry
    // reads Artikelen.
    I18n::definirIdiomaGlobal(bd.db(), "nl");
    QCOMPARE(bd.db()->syncResumoTabelas().at(0).nome, QString("Artikelen"));
}

void TesteManutencaoDados::documentosComMarcaDeEnvio_data()
{
    QTest::addColumn<int>("documentos");
    // Empty means the key is never written, not written empty.
    QTest::addColumn<QString>("cursor"); // empty: no cursor stored
    QTest::addColumn<int>("enviados");
    QTest::newRow("sem documentos") << 0 << "" << 0;
    // Sixty documents, cursor 55: the list holds ids 60 down to 11; ids 55 to 11 are marked sent,
    // 60 to 56 are not.
    QTest::newRow("sessenta, os cinquenta mais recentes") << 60 << "55" << 55;
    QTest::newRow("sem cursor nada enviado") << 5 << "" << 0;
    QTest::newRow("o id do cursor já foi") << 5 << "3" << 3;
    // A cursor that does not parse as a number marks no document as sent.
    QTest::newRow("cursor ilegível conta 0") << 5 << "abc" << 0;
}

void TesteManutencaoDados::documentosComMarcaDeEnvio()
{
    QFETCH(int, documentos);
    QFETCH(QString, cursor);
    QFETCH(int, enviados);
    BdTeste bd;
    // One transaction around all the inserts, up to sixty of them.
    bd.exec("BEGIN");
    for (int i = 1; i <= documentos; ++i)
        DocsTeste::inserirDoc(bd, {{"numero", i}, {"tot_valor", i * 1.5}, {"d_doc", "2026-03-30"},
                                   {"h_doc", "10:00:00"}, {"doc_serie", "260101A"}, {"doc_type", "FR"}});
    bd.exec("COMMIT");
    if (!cursor.isEmpty())
        bd.db()->configSet("sync_cursor_docs", cursor);
    // The argument caps the list: sixty documents give fifty entries, five give five.
    const QList<DocSyncGestao> lista = bd.db()->gestaoDocumentosSync(50);
    QCOMPARE(lista.size(), qMin(documentos, 50));
    for (int i = 0; i < lista.size(); ++i) {
        const DocSyncGestao &d = lista.at(i);
        // Newest first: entry i is id documentos - i, and numero was set equal to the id when
        // inserting.
        QCOMPARE(d.id, documentos - i);
        QCOMPARE(d.numero, d.id);
        QCOMPARE(d.tot_valor, d.id * 1.5);
        QCOMPARE(d.doc_type, QString("FR"));
        QCOMPARE(d.doc_serie, QString("260101A"));
        QCOMPARE(d.d_doc, QString("2026-03-30"));
        QCOMPARE(d.h_doc, QString("10:00:00"));
        // A document counts as sent exactly when its id is at or below the stored cursor.
        QCOMPARE(d.enviado, d.id <= enviados);
    }
}

// ---- History restore ----

void TesteManutencaoDados::docIdFinalMapeado_data()
{
    QTest::addColumn<QJsonValue>("idDoc"); // the document's "id" on the sending side
    QTest::addColumn<QJsonValue>("docIdFinal");
    QTest::addColumn<bool>("mapeado");
    const QJsonValue ausente(QJsonValue::Undefined);
    // A number and a digit string both resolve to the sent document's id 501.
    QTest::newRow("número") << QJsonValue(501) << QJsonValue(501) << true;
    QTest::newRow("texto de dígitos") << QJsonValue(501) << QJsonValue("501") << true;
    QTest::newRow("documento desconhecido") << QJsonValue(501) << QJsonValue(999) << false;
    // Zero, an unknown id, an absent key or a non-numeric string leave doc_id_final NULL.
    QTest::newRow("zero") << QJsonValue(501) << QJsonValue(0) << false;
    QTest::newRow("ausente") << QJsonValue(501) << ausente << false;
    QTest::newRow("texto que não é número") << QJsonValue(501) << QJsonValue("50x") << false;
    // Two missing ids are no link between a bill and a document.
    QTest::newRow("documento sem id, consulta sem doc_id_final") << ausente << ausente << false;
    QTest::newRow("ambos zero") << QJsonValue(0) << QJsonValue(0) << false;
    QTest::newRow("ambos negativos") << QJsonValue(-4) << QJsonValue(-4) << false;
    QTest::newRow("documento com id ilegível, consulta sem doc_id_final") << QJsonValue("x") << ausente << false;
}

void TesteManutencaoDados::docIdFinalMapeado()
{
    QFETCH(QJsonValue, idDoc);
    QFETCH(QJsonValue, docIdFinal);
    QFETCH(bool, mapeado);
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}}); // local ids no longer match the sender's
    // Marks the existing local document as sent before the restore.
    tudoEnviado(bd);
    const QJsonObject resposta{{"ok", true},
                               {"docs", QJsonArray{docEnviado(idDoc, "uid-doc", 7)}},
                               {"consultas", QJsonArray{consultaEnviada("uid-cm", docIdFinal)}}};
    QString erro;
    QVERIFY2(bd.db()->syncAplicarHistorico(resposta, erro), qPrintable(erro));
    // doc_id_final must hold the restored document's local id, found through its uid, not the
    // sender's id.
    const QVariant final = bd.valor("SELECT doc_id_final FROM consultas WHERE uid = 'uid-cm'");
    if (mapeado)
        QCOMPARE(final.toLongLong(), idPorUid(bd, "docs", "uid-doc"));
    else
        QVERIFY2(final.isNull(), qPrintable(final.toString()));
    // Whether or not the link resolves, the bill is stored with its one line.
    QCOMPARE(bd.valor("SELECT count(*) FROM consulta_linhas WHERE consulta_id = ?",
                      {idPorUid(bd, "consultas", "uid-cm")}).toInt(), 1);
}

void TesteManutencaoDados::linhasJaGuardadasNaoSeRepetem()
{
    BdTeste bd;
    // Each local row below shares its uid with an element of the reply, so the restore must
    // recognise it as already stored.
    const int doc = DocsTeste::inserirDoc(bd, {{"numero", 7}, {"uid", "uid-doc"}});
    DocsTeste::inserirLinha(bd, doc, 1, "CAF", "Café", 1, 0.8);
    bd.exec("INSERT INTO consultas (tipo_doc, doc_type, doc_serie, numero, uid) VALUES (10, 'CM', 'A', 1, 'uid-cm')");
    bd.exec("INSERT INTO caixa_sessao (posto, estado, uid) VALUES (1, 'fechada', 'uid-ses')");
    bd.exec("INSERT INTO caixa (lid, d, valor, uid) VALUES (1, '2026-03-30', 5, 'uid-mov')");
    tudoEnviado(bd);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

    // The document arrives with three lines though the local copy has one; the sent id 77 is what
    // both bills and the movement links refer to.
    const QJsonObject resposta{
        {"ok", true},
        {"docs", QJsonArray{docEnviado(77, "uid-doc", 7, 3)}},
        {"consultas", QJsonArray{consultaEnviada("uid-cm", 77), consultaEnviada("uid-cm-nova", "77")}},
        {"caixa_sessoes", QJsonArray{sessaoEnviada("uid-ses", 9), sessaoEnviada("", QJsonValue())}},
        {"caixa_movimentos",
         QJsonArray{movimentoEnviado("uid-mov", 9), movimentoEnviado("m-texto", "9"),
                    movimentoEnviado("m-zero", 0), movimentoEnviado("m-outra", 12345), movimentoEnviado("", 9)}},
    };
    QString erro;
    QVERIFY2(bd.db()->syncAplicarHistorico(resposta, erro), qPrintable(erro));
    // An already stored document is skipped whole: its extra lines are not added.
    QCOMPARE(bd.contar("docs"), antes.value("docs"));
    QCOMPARE(bd.contar("doc_linhas"), antes.value("doc_linhas"));
    QCOMPARE(bd.contar("consultas"), antes.value("consultas") + 1);
    // The new bill's "77" resolves to the local document even though that document itself was
    // skipped.
    QCOMPARE(bd.valor("SELECT doc_id_final FROM consultas WHERE uid = 'uid-cm-nova'").toInt(), doc);
    // uid-ses is skipped; the session with an empty uid and null terminal id is inserted.
    QCOMPARE(bd.contar("caixa_sessao"), antes.value("caixa_sessao") + 1); // the one without uid
    // Four movements are new; only uid-mov was already stored, and the empty uid is not treated as
    // a duplicate.
    QCOMPARE(bd.contar("caixa"), antes.value("caixa") + 4);
    const qint64 sessao = idPorUid(bd, "caixa_sessao", "uid-ses");
    // "9" is the sent terminal id of uid-ses, so it maps to that local session, as the numeric 9
    // of the empty-uid movement does.
    QCOMPARE(bd.valor("SELECT sessao_id FROM caixa WHERE uid = 'm-texto'").toLongLong(), sessao);
    QCOMPARE(bd.valor("SELECT sessao_id FROM caixa WHERE uid = ''").toLongLong(), sessao);
    // A zero or unknown session reference stores 0.
    QCOMPARE(bd.valor("SELECT sessao_id FROM caixa WHERE uid = 'm-zero'").toInt(), 0);
    QCOMPARE(bd.valor("SELECT sessao_id FROM caixa WHERE uid = 'm-outra'").toInt(), 0);
}

void TesteManutencaoDados::chaveBinariaEmBase64_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("base64");
    // AAEC is standard Base64 for the bytes 00 01 02 checked below.
    QTest::newRow("documento") << "docs" << "AAEC";
    QTest::newRow("consulta") << "consultas" << "AAEC";
    // Newline, space and "!" are dropped before decoding, leaving AAEC.
    QTest::newRow("caracteres fora do alfabeto saltados") << "docs" << "AA\nE C!";
}

void TesteManutencaoDados::chaveBinariaEmBase64()
{
    QFETCH(QString, tabela);
    QFETCH(QString, base64);
    BdTeste bd;
    QJsonObject doc = docEnviado(1, "uid-doc", 7);
    QJsonObject consulta = consultaEnviada("uid-cm", 1);
    (tabela == "docs" ? doc : consulta).insert("key_bin", base64);
    // No "ok" key: the apply works on the sections alone.
    const QJsonObject resposta{{"docs", QJsonArray{doc}}, {"consultas", QJsonArray{consulta}}};
    QString erro;
    QVERIFY2(bd.db()->syncAplicarHistorico(resposta, erro), qPrintable(erro));
    // The decoded key must be stored as a blob, not as the Base64 text.
    QCOMPARE(bd.valor(QString("SELECT typeof(key_bin) FROM %1").arg(tabela)).toString(), QString("blob"));
    QCOMPARE(bd.valor(QString("SELECT key_bin FROM %1").arg(tabela)).toByteArray(), QByteArray::fromHex("000102"));
}

void TesteManutencaoDados::falhaDesfazORestauroInteiro_data()
{
    QTest::addColumn<QString>("seccao");
    QTest::addColumn<bool>("naLinha");
    // The field is dropped from the last element only, so earlier elements of that section are
    // already written when the insert fails.
    QTest::addColumn<QString>("chave"); // removed from the last element: a NOT NULL column left empty
    QTest::addColumn<QString>("tabela");
    QTest::newRow("documento") << "docs" << false << "d_doc" << "docs";
    QTest::newRow("linha de documento") << "docs" << true << "valor" << "doc_linhas";
    QTest::newRow("consulta") << "consultas" << false << "doc_serie" << "consultas";
    QTest::newRow("linha de consulta") << "consultas" << true << "quantidade" << "consulta_linhas";
    QTest::newRow("sessão de caixa") << "caixa_sessoes" << false << "posto" << "caixa_sessao";
    // The second movement is the last element of the last section in the reply.
    QTest::newRow("último movimento") << "caixa_movimentos" << false << "lid" << "caixa";
}

void TesteManutencaoDados::falhaDesfazORestauroInteiro()
{
    QFETCH(QString, seccao);
    QFETCH(bool, naLinha);
    QFETCH(QString, chave);
    QFETCH(QString, tabela);
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
    // The local document counts as sent, so only the reply's content decides the outcome.
    bd.db()->configSet("sync_cursor_docs", "1");
    QJsonObject resposta{
        {"ok", true},
        {"docs", QJsonArray{docEnviado(10, "d1", 7), docEnviado(11, "d2", 8, 2)}},
        {"consultas", QJsonArray{consultaEnviada("c1", 10, 3), consultaEnviada("c2", 11, 4)}},
        {"caixa_sessoes", QJsonArray{sessaoEnviada("s1", 1), sessaoEnviada("s2", 2)}},
        {"caixa_movimentos", QJsonArray{movimentoEnviado("m1", 1), movimentoEnviado("m2", 2)}},
    };
    // QJsonObject and QJsonArray hand out copies, so each level is edited and then written back
    // into its parent.
    QJsonArray elementos = resposta.value(seccao).toArray();
    QJsonObject ultimo = elementos.last().toObject();
    if (naLinha) {
        QJsonArray linhas = ultimo.value("linhas").toArray();
        QJsonObject linha = linhas.last().toObject();
        linha.remove(chave);
        linhas.replace(linhas.size() - 1, linha);
        ultimo.insert("linhas", linhas);
    } else {
        ultimo.remove(chave);
    }
    elementos.replace(elementos.size() - 1, ultimo);
    resposta.insert(seccao, elementos);

    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    QString erro;
    // The call must fail as a whole.
    QVERIFY(!bd.db()->syncAplicarHistorico(resposta, erro));
    // The error names the table whose insert failed after an em dash separator.
    QVERIFY2(erro.endsWith(" — tabela: " + tabela), qPrintable(erro));
    QVERIFY2(erro.contains("NOT NULL"), qPrintable(erro));
    // Every table count, rows written before the failure included, is back as it was.
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    // Cursors and every other config key are untouched by the failed restore.
    QCOMPARE(configInteira(bd), config);
}

void TesteManutencaoDados::cursoresSobemComORestauro_data()
{
    QTest::addColumn<QString>("cursor"); // sync_cursor_docs; empty: not stored
    QTest::addColumn<bool>("comHistorico");
    QTest::addColumn<QString>("esperado");
    // Three local documents, all sent; the reply's two become ids 4 and 5.
    QTest::newRow("resposta vazia: no máximo fica") << "3" << false << "3";
    QTest::newRow("resposta vazia: acima do máximo fica") << "100" << false << "100";
    // The history's two documents take ids 4 and 5, so a cursor at 3 rises to 5.
    QTest::newRow("sobe ao máximo da tabela") << "3" << true << "5";
    // A cursor of 100 is already above the table's maximum of 5, so it stays.
    QTest::newRow("acima do máximo fica") << "100" << true << "100";
}

// Each of the four cursors ends at its table's highest id, never lower; the
// other two are not touched.
void TesteManutencaoDados::cursoresSobemComORestauro()
{
    QFETCH(QString, cursor);
    QFETCH(bool, comHistorico);
    QFETCH(QString, esperado);
    BdTeste bd;
    for (int i = 1; i <= 3; ++i)
        DocsTeste::inserirDoc(bd, {{"numero", i}});
    bd.exec("INSERT INTO caixa_sessao (posto, estado, uid) VALUES (1, 'fechada', 's-local')");
    tudoEnviado(bd);
    bd.db()->configSet("sync_cursor_docs", cursor);
    QJsonObject resposta;
    if (comHistorico) {
        resposta.insert("docs", QJsonArray{docEnviado(1, "d1", 7), docEnviado(2, "d2", 8)});
        resposta.insert("consultas", QJsonArray{consultaEnviada("c1", 1)});
        resposta.insert("caixa_sessoes", QJsonArray{sessaoEnviada("s1", 1)});
        resposta.insert("caixa_movimentos", QJsonArray{movimentoEnviado("m1", 1), movimentoEnviado("m2", 1)});
    }
    QString erro;
    QVERIFY2(bd.db()->syncAplicarHistorico(resposta, erro), qPrintable(erro));
    // Worked example: three local docs plus two restored give max id 5; "3" becomes "5", "100"
    // stays.
    QCOMPARE(bd.db()->configStr("sync_cursor_docs"), esperado);
    // tudoEnviado set "0" for the empty consultas; the one restored bill takes id 1.
    QCOMPARE(bd.db()->configStr("sync_cursor_consultas"), comHistorico ? "1" : "0");
    // One local session was there, so the restored one becomes id 2.
    QCOMPARE(bd.db()->configStr("sync_cursor_caixasessao"), comHistorico ? "2" : "1");
    QCOMPARE(bd.db()->configStr("sync_cursor_caixa"), comHistorico ? "2" : "0");
    // These two were never stored and the restore must not create them.
    QCOMPARE(bd.db()->configStr("sync_cursor_stockmov", "intocado"), QString("intocado"));
    QCOMPARE(bd.db()->configStr("sync_cursor_anulacoes", "intocado"), QString("intocado"));
    const SyncPendentes pendentes = bd.db()->syncContarPendentes();
    // After the restore nothing in the four restored tables awaits sending.
    QCOMPARE(pendentes.docs + pendentes.consultas + pendentes.caixa_sessao + pendentes.caixa, 0);
}

void TesteManutencaoDados::restauroRecusadoComPorEnviar_data()
{
    // Each row adds one unsent row to one of the four restored tables; an open session counts too.
    QTest::addColumn<QString>("linha"); // made here after everything was sent
    QTest::newRow("documento") << "INSERT INTO docs (tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type, uid) "
                                  "VALUES (1, 1, 50, '2026-03-31', '10:00:00', '260101A', 'FS', 'd-local')";
    QTest::newRow("consulta") << "INSERT INTO consultas (tipo_doc, doc_type, doc_serie, numero, uid) "
                                 "VALUES (10, 'CM', 'A', 50, 'c-local')";
    QTest::newRow("sessão de caixa fechada") << "INSERT INTO caixa_sessao (posto, estado, uid) "
                                                "VALUES (1, 'fechada', 's-local')";
    QTest::newRow("sessão de caixa aberta") << "INSERT INTO caixa_sessao (posto, estado, uid) "
                                               "VALUES (1, 'aberta', 's-aberta')";
    QTest::newRow("movimento de caixa") << "INSERT INTO caixa (lid, d, valor, uid) VALUES (2, '2026-03-31', -5, 'm-local')";
}

// The restored rows take ids above every local one, and the cursors rise to
// them: a local row not yet sent would never go. Such a store is refused
// before anything is written (the scripted path; the management window wipes
// first).
void TesteManutencaoDados::restauroRecusadoComPorEnviar()
{
    QFETCH(QString, linha);
    BdTeste bd;
    // Connects a test server and sync client to this store, so the restore runs through the
    // client's request path.
    LigacaoTeste ligacao(bd.db());
    DocsTeste::inserirDoc(bd, {{"numero", 1}, {"uid", "d-enviado"}});
    bd.exec("INSERT INTO consultas (tipo_doc, doc_type, doc_serie, numero, uid) VALUES (10, 'CM', 'A', 1, 'c-enviada')");
    bd.exec("INSERT INTO caixa_sessao (posto, estado, uid) VALUES (1, 'fechada', 's-enviada')");
    bd.exec("INSERT INTO caixa (lid, d, valor, uid) VALUES (1, '2026-03-30', 5, 'm-enviado')");
    tudoEnviado(bd);
    bd.exec(linha);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    const QJsonObject historico{
        {"ok", true},
        {"docs", QJsonArray{docEnviado(30, "d-loja", 1)}},
        {"consultas", QJsonArray{consultaEnviada("c-loja", 30)}},
        {"caixa_sessoes", QJsonArray{sessaoEnviada("s-loja", 4)}},
        {"caixa_movimentos", QJsonArray{movimentoEnviado("m-loja", 4)}},
    };
    // The reply the test server gives to the client's history request.
    ligacao.servidor.responderJson("GET", "/api/sync/restaurar.php?loja_id=3", historico);

    const QVariantMap r = ligacao.cliente.restaurarHistoricoQml();
    QCOMPARE(r.value("ok").toBool(), false);
    // The error is the translated text for the key erro.historico_por_enviar.
    QCOMPARE(r.value("erro").toString(), t("erro.historico_por_enviar"));
    // Refused before writing: counts and config match the snapshot, the unsent row included.
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    QCOMPARE(configInteira(bd), config);
}

// The cursors rise after the commit: one that cannot be written leaves the
// restored rows in place and that cursor where it was.
void TesteManutencaoDados::cursorNaoGravadoNaoDesfazORestauro()
{
    BdTeste bd;
    // Refuses both inserting and updating the caixa cursor key, whichever the restore tries.
    for (const char *momento : {"INSERT", "UPDATE"})
        bd.exec(QString("CREATE TRIGGER recusa_%1 BEFORE %1 ON config WHEN NEW.chave = 'sync_cursor_caixa' "
                        "BEGIN SELECT RAISE(ABORT, 'recusado'); END").arg(momento));
    const QJsonObject resposta{{"docs", QJsonArray{docEnviado(1, "d1", 7)}},
                               {"caixa_movimentos", QJsonArray{movimentoEnviado("m1", 0)}}};
    QString erro;
    // The restore still reports success though one cursor could not be written.
    QVERIFY2(bd.db()->syncAplicarHistorico(resposta, erro), qPrintable(erro));
    QCOMPARE(bd.contar("docs"), 1);
    QCOMPARE(bd.contar("caixa"), 1);
    // The docs cursor rises to the restored document's local id.
    QCOMPARE(bd.db()->configStr("sync_cursor_docs"), QString::number(idPorUid(bd, "docs", "d1")));
    // The refused cursor was never stored, so the default comes back.
    QCOMPARE(bd.db()->configStr("sync_cursor_caixa", "ausente"), QString("ausente"));
}

// ---- Wipes and unlocking ----

void TesteManutencaoDados::limpezaTotalDeixaOQueFica()
{
    BdTeste bd;
    povoar(bd);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    // These tables must keep their row counts through the total wipe.
    const QStringList mantidas{"comentarios", "balancas", "papel_permissoes", "schema_migrations"};
    // A key absent before is recorded as "ausente", so it must also be absent afterwards.
    const QStringList chavesMantidas{"sync_servidor_url", "sync_api_key", "sync_loja_id", "sync_bloqueado",
                                     "sync_bloqueado_motivo", "sync_historico_verificado", "fiscal_modulo",
                                     "idioma", "setup_concluido", "serie_revisao"};
    QMap<QString, QString> valoresMantidos;
    for (const QString &c : chavesMantidas)
        valoresMantidos.insert(c, bd.db()->configStr(c, "ausente"));
    const int chavesDaLoja = bd.valor("SELECT count(*) FROM config WHERE chave LIKE 'loja_%'").toInt();
    // More than one loja_ key, so the check shows the wipe removes them all rather than one.
    QVERIFY(chavesDaLoja > 1);

    QString erro;
    QVERIFY2(bd.db()->limparTudoParaTrocaDeLoja(erro), qPrintable(erro));

    const QMap<QString, int> depois = contarTodasAsTabelas(bd.sql());
    // Every table not kept is emptied, except config and the two re-seeded tables.
    for (auto it = depois.cbegin(); it != depois.cend(); ++it) {
        if (mantidas.contains(it.key()))
            QCOMPARE(it.value(), antes.value(it.key()));
        else if (it.key() == "tipos_docs")
            QCOMPARE(it.value(), 7);
        else if (it.key() == "armazens")
            QCOMPARE(it.value(), 1);
        else if (it.key() != "config")
            QVERIFY2(it.value() == 0, qPrintable(it.key()));
    }
    // The re-seeded document types, listed as numero:limite_maxim in number order.
    QCOMPARE(bd.valor("SELECT group_concat(numero || ':' || limite_maxim, ' ') FROM "
                      "(SELECT * FROM tipos_docs ORDER BY numero)").toString(),
             QString("1:100 2:0 3:0 4:0 5:0 6:0 10:0"));
    // The re-seeded warehouse is principal, active and has code ARM01.
    QCOMPARE(bd.valor("SELECT codigo FROM armazens WHERE principal = 1 AND ativo = 1").toString(), QString("ARM01"));
    QVERIFY(bd.db()->armazemPrincipalId() > 0);
    QCOMPARE(bd.valor("SELECT count(*) FROM config WHERE chave LIKE 'loja_%'").toInt(), 0);
    for (const QString &c : CURSORES)
        QCOMPARE(bd.db()->configStr(c, "ausente"), QString("ausente"));
    for (const QString &c : chavesMantidas)
        QCOMPARE(bd.db()->configStr(c, "ausente"), valoresMantidos.value(c));
    // Config shrinks by exactly the loja_ keys and the six cursors, so no other key was removed.
    QCOMPARE(depois.value("config"), antes.value("config") - chavesDaLoja - int(CURSORES.size()));

    // Wiping again, from empty, still leaves the seeded types and warehouse.
    QVERIFY2(bd.db()->limparTudoParaTrocaDeLoja(erro), qPrintable(erro));
    // A wipe of an already wiped store seeds the same seven types and one warehouse again, not
    // duplicates.
    QCOMPARE(bd.contar("tipos_docs"), 7);
    QCOMPARE(bd.contar("armazens"), 1);
}

void TesteManutencaoDados::limpezaDeMovimentos()
{
    BdTeste bd;
    povoar(bd);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    // The QML adapter takes the operator id and returns ok, an empty erro and the backup path.
    const QVariantMap r = bd.db()->limparMovimentosLocaisQml(superUser(bd));
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("erro").toString()));
    QCOMPARE(r.value("erro").toString(), QString());
    const QString copia = r.value("caminhoBackup").toString();
    // A backup file exists before the movements are removed.
    QVERIFY(QFileInfo(copia).isFile());

    // The movement tables; doc_pagamentos includes the orphan payment from povoar.
    const QStringList movimentos{"doc_linhas", "doc_consultas", "docs", "consulta_linhas", "consultas",
                                 "stock_movimentos", "caixa", "caixa_sessao", "pedido_anulacoes",
                                 "doc_pagamentos"};
    const QMap<QString, int> depois = contarTodasAsTabelas(bd.sql());
    for (auto it = depois.cbegin(); it != depois.cend(); ++it) {
        // Movement tables are empty, every other table except config keeps its count.
        if (movimentos.contains(it.key()))
            QVERIFY2(it.value() == 0, qPrintable(it.key()));
        else if (it.key() != "config")
            QVERIFY2(it.value() == antes.value(it.key()), qPrintable(it.key()));
    }
    // Guards that stock and open bills had rows to keep.
    QVERIFY(antes.value("stock_armazem") > 0 && antes.value("contas_abertas") > 0);
    for (const QString &c : CURSORES)
        QCOMPARE(bd.db()->configStr(c, "ausente"), QString("ausente"));
    QCOMPARE(bd.db()->configStr("loja_nome"), QString("Café Central"));
    // Only the six cursors leave config; shop keys such as loja_nome stay.
    QCOMPARE(depois.value("config"), antes.value("config") - int(CURSORES.size()));
}

void TesteManutencaoDados::falhaNumaLimpezaReverteTudo_data()
{
    QTest::addColumn<bool>("total");
    QTest::addColumn<QString>("tabela");
    // How the error names the step that failed; the cursor step on config reports its own name.
    QTest::addColumn<QString>("sufixo");
    // Each row refuses deletes on one table, so the wipe fails at the step that clears it.
    QTest::newRow("total: zonas") << true << "zonas" << " (zonas)";
    QTest::newRow("total: pagamentos órfãos") << true << "doc_pagamentos" << " (doc_pagamentos)";
    QTest::newRow("total: configuração") << true << "config" << " (config)";
    QTest::newRow("movimentos: caixa") << false << "caixa" << " (caixa)";
    QTest::newRow("movimentos: cursores") << false << "config" << " (cursores de sync)";
}

void TesteManutencaoDados::falhaNumaLimpezaReverteTudo()
{
    QFETCH(bool, total);
    QFETCH(QString, tabela);
    QFETCH(QString, sufixo);
    BdTeste bd;
    povoar(bd);
    recusarApagar(bd, tabela);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    QString erro;
    // The plain variants take an error string and return false on failure.
    QVERIFY(!(total ? bd.db()->limparTudoParaTrocaDeLoja(erro) : bd.db()->limparMovimentosLocais(erro)));
    // The error starts with the trigger's message and ends with the failed step's name.
    QVERIFY2(erro.startsWith("recusado") && erro.endsWith(sufixo), qPrintable(erro));
    // A failure at any step restores every table and every config key.
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    QCOMPARE(configInteira(bd), config);
}

void TesteManutencaoDados::historicoSubstituiOsDadosDaLoja_data()
{
    QTest::addColumn<QString>("recusa"); // a trigger that makes one step fail; empty: none
    QTest::newRow("bem sucedido") << QString();
    // The wipe fails at artigos, before any history is written.
    QTest::newRow("limpeza recusada") << "CREATE TRIGGER recusa BEFORE DELETE ON artigos BEGIN SELECT RAISE(ABORT, "
                                         "'recusado'); END";
    // The second history document is refused after the wipe and the first document.
    QTest::newRow("documento recusado") << "CREATE TRIGGER recusa BEFORE INSERT ON docs WHEN NEW.uid = 'h2' BEGIN "
                                           "SELECT RAISE(ABORT, 'recusado'); END";
    // Rewriting the shop name fails after the wipe and the history.
    QTest::newRow("identidade não regravada") << "CREATE TRIGGER recusa BEFORE INSERT ON config WHEN NEW.chave = "
                                                 "'loja_nome' BEGIN SELECT RAISE(ABORT, 'recusado'); END";
}

// The wipe, the history and the shop identity are one write: all of it, or
// the store exactly as it was.
void TesteManutencaoDados::historicoSubstituiOsDadosDaLoja()
{
    QFETCH(QString, recusa);
    BdTeste bd;
    povoar(bd);
    // A second identity key next to loja_nome, both of which must survive.
    bd.db()->configSet("loja_nif", "500100200");
    if (!recusa.isEmpty())
        bd.exec(recusa);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    const QJsonObject resposta{{"docs", QJsonArray{docEnviado(1, "h1", 7), docEnviado(2, "h2", 8)}}};
    QString erro;
    const bool ok = bd.db()->substituirPorHistorico(resposta, erro);
    QCOMPARE(ok, recusa.isEmpty());
    if (!ok) {
        // The failure text contains either the trigger message or the key that could not be
        // rewritten.
        QVERIFY2(erro.contains("recusado") || erro.contains("loja_nome"), qPrintable(erro));
        QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
        QCOMPARE(configInteira(bd), config);
        return;
    }
    QCOMPARE(bd.valor("SELECT group_concat(uid) FROM (SELECT uid FROM docs ORDER BY numero)").toString(),
             QString("h1,h2"));
    // Shop data is wiped, while comentarios survives as in the total wipe.
    QCOMPARE(bd.contar("artigos"), 0);
    QCOMPARE(bd.contar("comentarios"), 1);
    // The loja_ keys that the total wipe alone removes are written back.
    QCOMPARE(bd.db()->configStr("loja_nome"), QString("Café Central"));
    QCOMPARE(bd.db()->configStr("loja_nif"), QString("500100200"));
    // The docs cursor rises to the restored documents' highest id.
    QCOMPARE(bd.db()->configStr("sync_cursor_docs"), bd.valor("SELECT MAX(id) FROM docs").toString());
    // Cursors the history does not restore stay removed after the wipe.
    QCOMPARE(bd.db()->configStr("sync_cursor_stockmov", "apagado"), QString("apagado"));
    QCOMPARE(bd.db()->configStr("sync_loja_id"), QString("4"));
}

void TesteManutencaoDados::recusaSemSuperUser_data()
{
    QTest::addColumn<QString>("adaptador");
    QTest::addColumn<QString>("operador");
    for (const char *adaptador : {"movimentos", "desbloquear", "desbloquearComReset"}) {
        for (const char *operador : {"nenhum", "empregado", "inexistente"})
            QTest::addRow("%s, %s", adaptador, operador) << adaptador << operador;
    }
}

void TesteManutencaoDados::recusaSemSuperUser()
{
    QFETCH(QString, adaptador);
    QFETCH(QString, operador);
    BdTeste bd;
    povoar(bd);
    // 0 for no operator, 999 for an id no user has, or the non-super employee.
    const int id = operador == "empregado" ? empregado(bd) : operador == "inexistente" ? 999 : 0;
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    DatabaseManager *db = bd.db();
    const QVariantMap r = adaptador == "movimentos"    ? db->limparMovimentosLocaisQml(id)
                          : adaptador == "desbloquear" ? db->desbloquearSincronismoQml(id)
                                                       : db->desbloquearComResetQml(id);
    // Each adapter answers exactly ok false with erro "super_user" and nothing else.
    QCOMPARE(r, (QVariantMap{{"ok", false}, {"erro", "super_user"}}));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    QCOMPARE(configInteira(bd), config);
    // The refusal comes before any backup is made.
    QVERIFY(ficheirosBak(bd).isEmpty());
}

void TesteManutencaoDados::backupFalhadoImpedeALimpeza_data()
{
    QTest::addColumn<QString>("adaptador");
    QTest::newRow("movimentos") << "movimentos";
    QTest::newRow("desbloquear com reset") << "desbloquearComReset";
    QTest::newRow("restaurar histórico") << "restaurarHistorico";
}

void TesteManutencaoDados::backupFalhadoImpedeALimpeza()
{
    QFETCH(QString, adaptador);
    BdTeste bd;
    povoar(bd);
    // Fixing the clock makes the backup name predictable: time 23:59:58 on that date gives the
    // suffix below.
    Relogio::fixar(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 58)));
    // A file already at the backup's path makes the backup fail.
    const QString ocupado = bd.caminho() + ".bak_20260331_235958";
    QFile f(ocupado);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    const QString config = configInteira(bd);
    DatabaseManager *db = bd.db();
    // The restore preparation takes no operator id; the other two run as super user.
    const QVariantMap r = adaptador == "movimentos"            ? db->limparMovimentosLocaisQml(superUser(bd))
                          : adaptador == "desbloquearComReset" ? db->desbloquearComResetQml(superUser(bd))
                                                               : db->limparParaRestaurarHistoricoQml();
    QCOMPARE(r.value("ok").toBool(), false);
    // The error names the store and the path the copy could not be written to.
    QCOMPARE(r.value("erro").toString(), QString("Falha ao copiar %1 para %2").arg(bd.caminho(), ocupado));
    // No backup path is returned when no backup was made.
    QVERIFY(!r.contains("caminhoBackup"));
    // With the backup failed, the wipe never runs.
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    QCOMPARE(configInteira(bd), config);
}

void TesteManutencaoDados::desbloqueios()
{
    BdTeste bd;
    povoar(bd);
    DatabaseManager *db = bd.db();
    const int su = superUser(bd);

    // A plain unlock returns only ok.
    QCOMPARE(db->desbloquearSincronismoQml(su), (QVariantMap{{"ok", true}}));
    QCOMPARE(db->configStr("sync_bloqueado"), QString("0"));
    QCOMPARE(db->configStr("sync_bloqueado_motivo", "ausente"), QString());
    // Plain unlock clears the lock flag and motive but keeps sync_historico_verificado at "1".
    QCOMPARE(db->configStr("sync_historico_verificado"), QString("1"));

    db->configSet("sync_bloqueado", "1");
    db->configSet("sync_bloqueado_motivo", "numeracao");
    // The restore preparation backs up and wipes but leaves the lock flag and motive as they were.
    QVariantMap r = db->limparParaRestaurarHistoricoQml();
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("erro").toString()));
    QVERIFY(QFileInfo(r.value("caminhoBackup").toString()).isFile());
    QCOMPARE(bd.contar("docs"), 0);
    QCOMPARE(db->configStr("sync_bloqueado"), QString("1"));
    QCOMPARE(db->configStr("sync_bloqueado_motivo"), QString("numeracao"));

    Relogio::fixar(QDateTime(QDate(2026, 4, 1), QTime(9, 0))); // a second automatic backup, another name
    // A second super user to act as the caller of the reset.
    bd.exec("INSERT INTO utilizadores (nome, pin_code, super_user) VALUES ('Dona', '9999', 1)");
    const int dona = bd.valor("SELECT id FROM utilizadores WHERE nome = 'Dona'").toInt();
    r = db->desbloquearComResetQml(dona);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("erro").toString()));
    // The backup path is the store path plus .bak_ and the fixed time as date_time.
    QCOMPARE(r.value("caminhoBackup").toString(), bd.caminho() + ".bak_20260401_090000");
    QVERIFY(QFileInfo(r.value("caminhoBackup").toString()).isFile());
    // The reset removes every user, the caller included.
    QCOMPARE(bd.contar("utilizadores"), 0);
    QCOMPARE(db->configStr("sync_bloqueado"), QString("0"));
    QCOMPARE(db->configStr("sync_bloqueado_motivo", "ausente"), QString());
    // Unlike the plain unlock, the reset also sets sync_historico_verificado to "0".
    QCOMPARE(db->configStr("sync_historico_verificado"), QString("0"));
}

// Builds the application object and runs every test slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TesteManutencaoDados)
#include "tst_ManutencaoDados.moc"
