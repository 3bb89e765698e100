/*
 * Tests how WebSyncClient::receberCatalogo applies a central catalogue pull to the local store.
 * Each test builds a Montagem: montarLoja fills its store, and its client points at a scripted
 * ServidorCentralTeste. puxar then serves one JSON body for the store's pull request and runs the
 * pull. aplicar checks rows and warnings after pulls that succeed, falhaDesfazTudo checks that a
 * failed pull leaves every table and config value as it was, and the last test checks when
 * AppFiscal's global module follows a pulled fiscal_modulo.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "CapturaLog.h"
#include "ContagemTabelas.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"

#include <QTest>

namespace {
// Two zones, two tables (the second with an open account), a family sent
// before and one still pending, a pending section, an item and the
// terminal's tax-authority certificate.
void montarLoja(BdTeste &bd)
{
    // Clears the catalogue tables first, so every data row starts from exactly the zones, tables,
    // families, sections and item inserted below, whatever the test store held before.
    for (const char *tabela : {"zonas", "mesas", "familias", "artigos", "seccoes", "comentarios"})
        bd.exec(QStringLiteral("DELETE FROM %1").arg(tabela));
    bd.exec("INSERT INTO zonas (id, nome) VALUES (1, 'Sala'), (2, 'Esplanada')");
    bd.exec("INSERT INTO mesas (id, nome, zona_id) VALUES (1, 'M1', 1), (2, 'M2', 1)");
    // Table 2's open account is what the "mesas vazio" row relies on: an empty mesas list removes
    // M1 but must keep M2.
    bd.exec("INSERT INTO contas_abertas (mesa_id, itens) VALUES (2, '[]')");
    // Family 1 is already synced and family 2 is still pending, so the rows can show both a server
    // update matched by uid and a pending local row left alone.
    bd.exec("INSERT INTO familias (id, nome, uid, sync_pendente) VALUES (1, 'Cafés', 'f1', 0), (2, 'Local', 'f2', 1)");
    bd.exec("INSERT INTO seccoes (id, nome, uid, sync_pendente) VALUES (7, 'Cozinha', 's7', 1)");
    bd.exec("INSERT INTO artigos (id, designacao, uid, familia) VALUES (1, 'Bica', 'a1', 1)");
    // These local values are what the protected-key rows compare against after the pull.
    bd.db()->configSet("sync_servidor_url", "http://antes");
    bd.db()->configSet("sync_api_key", "k");
    bd.db()->configSet("at_ws_cert_pfx_path", "/local/cert.pfx");
    bd.db()->configSet("at_ws_cert_pfx_pass", "protegida-local");
    bd.db()->configSet("at_ws_pubkey_path", "/local/at.cer");
}

struct Montagem {
    BdTeste bd;
    ServidorCentralTeste servidor;
    // Members are built in declaration order, so bd already exists when cliente takes bd.db().
    WebSyncClient cliente{bd.db()};

    Montagem()
    {
        montarLoja(bd);
        // The store id 7 given here is the loja_id in the request path that puxar scripts; with
        // another id the scripted reply would not match the client's request.
        cliente.configurar(servidor.url(), QStringLiteral("k"), 7);
    }
    bool puxar(const QByteArray &resposta, QString &erro)
    {
        // Replaces the scripted reply on every call, so one Montagem can serve several pulls in
        // turn, as the fiscal-module test does.
        RespostaGuiao r;
        r.corpo = resposta;
        servidor.substituir("GET", "/api/sync/pull.php?loja_id=7", r);
        return cliente.receberCatalogo(erro);
    }
};
}

class TesteCatalogoPull : public QObject
{
    Q_OBJECT
private slots:
    void init() { I18n::init(nullptr); }
    void aplicar_data();
    void aplicar();
    void falhaDesfazTudo_data();
    void falhaDesfazTudo();
    void moduloFiscalRecarregadoSoDepoisDeGravar();
};

// Each check is "SQL|expected first value".
void TesteCatalogoPull::aplicar_data()
{
    QTest::addColumn<QByteArray>("resposta");
    QTest::addColumn<QStringList>("verificacoes");
    QTest::addColumn<QString>("linhaLog");

    QTest::newRow("sem secções nada muda") << QByteArray(R"({"ok":true})")
                                           << QStringList{"SELECT count(*) FROM zonas|2", "SELECT count(*) FROM mesas|2"}
                                           << QString();
    QTest::newRow("zonas vazio apaga todas")
        << QByteArray(R"({"ok":true,"zonas":[]})") << QStringList{"SELECT count(*) FROM zonas|0"} << QString();
    QTest::newRow("mesas vazio poupa a mesa com conta aberta")
        << QByteArray(R"({"ok":true,"mesas":[]})") << QStringList{"SELECT group_concat(nome) FROM mesas|M2"}
        << QString();
    // The server's id 40 is ignored because uid f1 matches local family 1: the new name lands on
    // id 1, no row 40 appears, and pending family 2, absent from the list, keeps ativo 1.
    QTest::newRow("uid primeiro escreve no id local")
        << QByteArray(R"({"ok":true,"familias":[{"id":40,"uid":"f1","nome":"Cafés novos","ativo":1}]})")
        << QStringList{"SELECT nome FROM familias WHERE id = 1|Cafés novos", "SELECT count(*) FROM familias WHERE id = 40|0",
                       "SELECT sync_pendente FROM familias WHERE id = 2|1", "SELECT ativo FROM familias WHERE id = 2|1"}
        << QString();
    // A pending local row found by uid keeps its own name and pending flag, while family 1,
    // already synced and absent from the list, ends with ativo 0.
    QTest::newRow("linha local pendente achada pelo uid fica")
        << QByteArray(R"({"ok":true,"familias":[{"id":2,"uid":"f2","nome":"Servidor","ativo":1}]})")
        << QStringList{"SELECT nome FROM familias WHERE id = 2|Local", "SELECT sync_pendente FROM familias WHERE id = 2|1",
                       "SELECT ativo FROM familias WHERE id = 1|0"}
        << QString();
    // Local id 7 belongs to section uid s7, still pending, so the central row with a different uid
    // is skipped with the warning below, and the pull as a whole still succeeds.
    QTest::newRow("id ocupado por outra secção: ignorada")
        << QByteArray(R"({"ok":true,"seccoes":[{"id":7,"uid":"s-outro","nome":"Bar","ordem":0,"ativo":1}]})")
        << QStringList{"SELECT nome FROM seccoes WHERE id = 7|Cozinha", "SELECT count(*) FROM seccoes|1"}
        << QStringLiteral("DB: pull de seccoes — id 7 já usado localmente por outra secção (uid diferente/pendente) — "
                          "linha central ignorada nesta sincronização.");
    // The sync, cursor, lock, setup and series-revision keys are either kept as they were or stay
    // absent; loja_nome, which is not protected, is written.
    QTest::newRow("chaves protegidas intocadas")
        << QByteArray(R"({"ok":true,"config":[{"chave":"sync_api_key","valor":"outra"},
            {"chave":"sync_servidor_url","valor":"http://outro"},{"chave":"sync_cursor_docs","valor":"99"},
            {"chave":"sync_bloqueado","valor":"1"},{"chave":"setup_concluido","valor":"1"},
            {"chave":"serie_revisao","valor":"5"},{"chave":"loja_nome","valor":"Nova"}]})")
        << QStringList{"SELECT valor FROM config WHERE chave = 'sync_api_key'|k",
                       "SELECT valor FROM config WHERE chave = 'sync_servidor_url'|http://antes",
                       "SELECT count(*) FROM config WHERE chave = 'sync_cursor_docs' OR (chave = 'sync_bloqueado' AND "
                       "valor = '1') OR (chave = 'serie_revisao' AND valor = '5') OR (chave = 'setup_concluido' AND "
                       "valor = '1')|0",
                       "SELECT valor FROM config WHERE chave = 'loja_nome'|Nova"}
        << QString();
    // The certificate belongs to this terminal; the tax-authority login comes from the store.
    QTest::newRow("certificado do terminal intocado, credenciais da AT chegam")
        << QByteArray(R"({"ok":true,"config":[{"chave":"at_ws_cert_pfx_path","valor":"/servidor/cert.pfx"},
            {"chave":"at_ws_cert_pfx_pass","valor":"do-servidor"},{"chave":"at_ws_pubkey_path","valor":"/servidor/at.cer"},
            {"chave":"at_password_enc","valor":"cifrada"},{"chave":"at_utilizador","valor":"123456789/1"},
            {"chave":"qwwcub_jxl_t3","valor":"chave-da-loja"}]})")
        << QStringList{"SELECT valor FROM config WHERE chave = 'at_ws_cert_pfx_path'|/local/cert.pfx",
                       "SELECT valor FROM config WHERE chave = 'at_ws_cert_pfx_pass'|protegida-local",
                       "SELECT valor FROM config WHERE chave = 'at_ws_pubkey_path'|/local/at.cer",
                       "SELECT valor FROM config WHERE chave = 'at_password_enc'|cifrada",
                       "SELECT valor FROM config WHERE chave = 'at_utilizador'|123456789/1",
                       "SELECT valor FROM config WHERE chave = 'qwwcub_jxl_t3'|chave-da-loja"}
        << QString();
    // Non-string values are stored as text: 10 becomes "10", true becomes "1", and a null value
    // writes no row at all.
    QTest::newRow("números e flags como texto, null ignorado")
        << QByteArray(R"({"ok":true,"config":[{"chave":"sync_intervalo_min","valor":10},
            {"chave":"caixa_contagem_fecho","valor":true},{"chave":"x_nulo","valor":null}]})")
        << QStringList{"SELECT valor FROM config WHERE chave = 'sync_intervalo_min'|10",
                       "SELECT valor FROM config WHERE chave = 'caixa_contagem_fecho'|1",
                       "SELECT count(*) FROM config WHERE chave = 'x_nulo'|0"}
        << QString();
    // The one pulled permission replaces every existing row, so the table ends with count 1 and
    // min(permitido) 0.
    QTest::newRow("permissões substituídas")
        << QByteArray(R"({"ok":true,"papel_permissoes":[{"papel":"caixa","grupo":"dashboard","permitido":false}]})")
        << QStringList{"SELECT count(*) || ':' || min(permitido) FROM papel_permissoes|1:0"} << QString();
}

void TesteCatalogoPull::aplicar()
{
    QFETCH(QByteArray, resposta);
    QFETCH(QStringList, verificacoes);
    QFETCH(QString, linhaLog);
    // Built before the Montagem so that warnings logged during the pull are captured.
    CapturaLog log;
    Montagem m;
    QString erro;
    QVERIFY2(m.puxar(resposta, erro), qPrintable(erro));
    for (const QString &v : verificacoes)
        QCOMPARE(m.bd.valor(v.section('|', 0, -2)).toString(), v.section('|', -1));
    // An empty linhaLog means the row expects no particular warning.
    if (!linhaLog.isEmpty())
        QVERIFY2(log.linhas(QtWarningMsg).contains(linhaLog), qPrintable(log.linhas(QtWarningMsg).join('\n')));
}

void TesteCatalogoPull::falhaDesfazTudo_data()
{
    QTest::addColumn<QByteArray>("resposta");

    // Each failing body also carries valid changes, here emptying zonas and renaming the store, so
    // a pull that applied part of the body before failing would show in the checks.
    QTest::newRow("família sem nome") << QByteArray(R"({"ok":true,"zonas":[],"config":[{"chave":"loja_nome","valor":"X"}],
        "familias":[{"id":5,"uid":"f5","ativo":1}]})");
    QTest::newRow("secção que não é array") << QByteArray(R"({"ok":true,"zonas":[],"seccoes":{"id":1}})");
    QTest::newRow("zonas null") << QByteArray(R"({"ok":true,"mesas":[],"zonas":null})");
    QTest::newRow("permissão repetida") << QByteArray(R"({"ok":true,"zonas":[],"papel_permissoes":[
        {"papel":"caixa","grupo":"x","permitido":1},{"papel":"caixa","grupo":"x","permitido":0}]})");
}

void TesteCatalogoPull::falhaDesfazTudo()
{
    QFETCH(QByteArray, resposta);
    Montagem m;
    // Row counts of every table before the pull; the end of the test requires the same counts
    // after the refused pull.
    const auto antes = contarTodasAsTabelas(m.bd.sql());
    const QString nomeAntes = m.bd.db()->configStr("loja_nome");
    QString erro;
    QVERIFY(!m.puxar(resposta, erro));
    QVERIFY(!erro.isEmpty());
    QCOMPARE(contarTodasAsTabelas(m.bd.sql()), antes);
    QCOMPARE(m.bd.db()->configStr("loja_nome"), nomeAntes);
    // Zones are also compared by name, since every failing body asks for zonas to be emptied or
    // set to null.
    QCOMPARE(m.bd.valor("SELECT group_concat(nome) FROM zonas").toString(), QStringLiteral("Sala,Esplanada"));
}

// The fiscal module follows a committed pull only, and never changes once sales exist.
void TesteCatalogoPull::moduloFiscalRecarregadoSoDepoisDeGravar()
{
    Montagem m;
    AppFiscal::init(m.bd.db());
    QCOMPARE(AppFiscal::moeda(), QStringLiteral("€"));
    QString erro;
    // A family with only an id fails the whole pull, as in falhaDesfazTudo, so the MZ module sent
    // in the same body must not reach AppFiscal.
    QVERIFY(!m.puxar(R"({"ok":true,"config":[{"chave":"fiscal_modulo","valor":"MZ"}],"familias":[{"id":9}]})", erro));
    QCOMPARE(AppFiscal::moeda(), QStringLiteral("€"));

    // The same config alone commits, and the currency moves from "€" to "MT ".
    QVERIFY2(m.puxar(R"({"ok":true,"config":[{"chave":"fiscal_modulo","valor":"MZ"}]})", erro), qPrintable(erro));
    QCOMPARE(AppFiscal::moeda(), QStringLiteral("MT "));

    // Once a document is stored, a pull asking for PT still succeeds, but fiscal_modulo stays MZ.
    DocsTeste::inserirDoc(m.bd, {});
    QVERIFY(m.puxar(R"({"ok":true,"config":[{"chave":"fiscal_modulo","valor":"PT"}]})", erro));
    QCOMPARE(m.bd.db()->configStr("fiscal_modulo"), QStringLiteral("MZ"));
    // Puts PT back in the store and re-reads it into AppFiscal, whose state is global and outlives
    // this test function.
    m.bd.db()->configSet("fiscal_modulo", "PT");
    AppFiscal::init(m.bd.db());
}

QTEST_MAIN(TesteCatalogoPull)
#include "tst_CatalogoPull.moc"
