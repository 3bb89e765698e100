/*
 * Tests how the database imports a store's JSON link file through importarConfigJsonQml. The cases
 * cover field validation, a first link, a switch to another store with or without force, keeping
 * data or not, relinking to the same store, and a write that fails halfway. Each test builds a
 * fresh BdTeste and writes the file into its folder with escrever. Some tests first link the
 * terminal to store 7 with ligarLojaAntiga. Each then compares the returned map and the stored
 * config against a snapshot taken before the call.
 */
#include "BdTeste.h"
#include "DocsTeste.h"
#include "I18n.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
QString escrever(BdTeste &bd, const QByteArray &conteudo)
{
    // The file always goes to loja.json in the test's own folder, so a second write in the same
    // test replaces it.
    const QString caminho = bd.pasta() + "/loja.json";
    QFile f(caminho);
    // A failed or short write stops the whole run, because every later check would otherwise read
    // the wrong file.
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        qFatal("could not write the store file");
    return caminho;
}

QString escrever(BdTeste &bd, const QJsonObject &o)
{
    return escrever(bd, QJsonDocument(o).toJson());
}

// The new store's file.
QJsonObject lojaNova()
{
    // Blanks surround the values, so the tests can see which fields the import trims. URL, key,
    // module and NIF come out trimmed, loja_nome keeps its blanks, and the blank slogan never
    // replaces a stored one.
    return {{"sync_servidor_url", " http://127.0.0.1:9/novo "}, {"sync_api_key", " kn "}, {"sync_loja_id", 12},
            {"loja_nome", " Loja Nova "}, {"fiscal_modulo", " NL "}, {"loja_nif", " 555 "}, {"loja_slogan", "  "}};
}

// A terminal linked to store 7 with one document.
void ligarLojaAntiga(BdTeste &bd, bool documentoEnviado)
{
    auto *db = bd.db();
    db->configSet("sync_servidor_url", "http://127.0.0.1:9/antigo");
    db->configSet("sync_api_key", "ka");
    db->configSet("sync_loja_id", "7");
    db->configSet("loja_nome", "Loja Antiga");
    db->configSet("loja_slogan", "Desde 1990");
    db->configSet("fiscal_modulo", "PT");
    db->configSet("sync_historico_verificado", "1");
    // One document exists. It counts as sent only when sync_cursor_docs reaches its id, which
    // decides whether a forced switch may keep the data.
    const int doc = DocsTeste::inserirDoc(bd, {});
    if (documentoEnviado)
        db->configSet("sync_cursor_docs", QString::number(doc));
}
}

class TesteImportarConfigLoja : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void validacao_data();
    void validacao();
    void primeiraLigacaoEscreveTudo();
    void trocaSemForcarPedeConfirmacao_data();
    void trocaSemForcarPedeConfirmacao();
    void trocaForcada_data();
    void trocaForcada();
    void mesmaLojaComDocumentoMantemModuloFiscal();
    void escritaFalhadaMantemLigacaoAnterior();
};

void TesteImportarConfigLoja::init()
{
    I18n::init(nullptr);
}

void TesteImportarConfigLoja::validacao_data()
{
    QTest::addColumn<QByteArray>("conteudo"); // empty: no file at all
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("erro");
    QTest::addColumn<QString>("lojaGuardada"); // empty: as before the import

    // The expected errors come from the translations, so the comparisons hold in whatever language
    // I18n loaded.
    const QString incompleto = t("erro.ficheiro_config_incompleto");
    const QString invalido = t("erro.ficheiro_json_invalido");
    auto ficheiro = [](const char *idJson, const char *url = "\"http://s\"", const char *chave = "\"k\"") {
        return QByteArray("{\"sync_servidor_url\":") + url + ",\"sync_api_key\":" + chave + ",\"sync_loja_id\":" + idJson
               + "}";
    };
    QTest::newRow("id como texto") << ficheiro("\"12\"") << false << incompleto << "";
    QTest::newRow("id fracionário") << ficheiro("12.5") << false << incompleto << "";
    QTest::newRow("id zero") << ficheiro("0") << false << incompleto << "";
    // A JSON 12.0 is accepted as a whole id and stored as "12". The text "12", 12.5 and 0 are
    // rejected as incomplete.
    QTest::newRow("id 12.0") << ficheiro("12.0") << true << "" << "12";
    QTest::newRow("id inteiro") << ficheiro("12") << true << "" << "12";
    QTest::newRow("sem URL") << QByteArray(R"({"sync_api_key":"k","sync_loja_id":12})") << false << incompleto << "";
    QTest::newRow("URL em branco") << ficheiro("12", "\"   \"") << false << incompleto << "";
    QTest::newRow("URL numérica") << ficheiro("12", "5") << false << incompleto << "";
    QTest::newRow("sem chave") << QByteArray(R"({"sync_servidor_url":"http://s","sync_loja_id":12})") << false
                               << incompleto << "";
    // Broken JSON and a top level that is not an object give the invalid-JSON error, not the
    // incomplete one.
    QTest::newRow("JSON partido") << QByteArray(R"({"sync_servidor_url":)") << false << invalido << "";
    QTest::newRow("não é objeto") << QByteArray(R"([1,2])") << false << invalido << "";
    QTest::newRow("ficheiro inexistente") << QByteArray() << false << t("erro.ficheiro_ler") << "";
}

void TesteImportarConfigLoja::validacao()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(bool, ok);
    QFETCH(QString, erro);
    QFETCH(QString, lojaGuardada);
    BdTeste bd;
    // An empty conteudo points the import at a path that was never written, to reach the read
    // error.
    const QString caminho = conteudo.isEmpty() ? bd.pasta() + "/nao_existe.json" : escrever(bd, conteudo);
    // A rejected file must leave every config row exactly as in this snapshot.
    const QStringList antes = bd.configuracao();
    if (lojaGuardada.isEmpty())
        lojaGuardada = bd.db()->configStr("sync_loja_id", "0");

    const QVariantMap r = bd.db()->importarConfigJsonQml(caminho);
    QCOMPARE(r.value("ok").toBool(), ok);
    // No validation failure ever asks to switch stores.
    QCOMPARE(r.value("precisaTrocarLoja").toBool(), false);
    QCOMPARE(r.value("erro").toString(), erro);
    QCOMPARE(bd.db()->configStr("sync_loja_id", "0"), lojaGuardada);
    if (!ok)
        QCOMPARE(bd.configuracao(), antes);
    else
        QCOMPARE(r.value("lojaId").toString(), lojaGuardada);
}

void TesteImportarConfigLoja::primeiraLigacaoEscreveTudo()
{
    BdTeste bd;
    bd.db()->configSet("loja_slogan", "Desde 1990");
    bd.db()->configSet("sync_historico_verificado", "1");

    // No store is stored yet, so even without force the import writes directly and asks for
    // nothing.
    const QVariantMap r = bd.db()->importarConfigJsonQml(escrever(bd, lojaNova()), false, false);
    QCOMPARE(r, (QVariantMap{{"ok", true},
                             {"precisaTrocarLoja", false},
                             {"loja", " Loja Nova "},
                             {"lojaId", "12"},
                             {"url", "http://127.0.0.1:9/novo"}}));
    auto *db = bd.db();
    QCOMPARE(db->configStr("sync_servidor_url"), QString("http://127.0.0.1:9/novo"));
    QCOMPARE(db->configStr("sync_api_key"), QString("kn"));
    QCOMPARE(db->configStr("sync_loja_id"), QString("12"));
    // A new link resets the history-checked flag from "1" to "0".
    QCOMPARE(db->configStr("sync_historico_verificado"), QString("0"));
    QCOMPARE(db->configStr("loja_nome"), QString(" Loja Nova "));
    QCOMPARE(db->configStr("fiscal_modulo"), QString("NL"));
    QCOMPARE(db->configStr("loja_nif"), QString("555"));
    QCOMPARE(db->configStr("loja_slogan"), QString("Desde 1990"));
}

void TesteImportarConfigLoja::trocaSemForcarPedeConfirmacao_data()
{
    QTest::addColumn<bool>("comNomes");
    QTest::addColumn<QString>("anterior");
    QTest::addColumn<QString>("nova");
    QTest::newRow("pelos nomes") << true << "Loja Antiga" << " Loja Nova ";
    QTest::newRow("pelos números sem nomes") << false << "7" << "12";
}

void TesteImportarConfigLoja::trocaSemForcarPedeConfirmacao()
{
    QFETCH(bool, comNomes);
    QFETCH(QString, anterior);
    QFETCH(QString, nova);
    BdTeste bd;
    ligarLojaAntiga(bd, false);
    QJsonObject ficheiro = lojaNova();
    if (!comNomes) {
        // Without a name on either side, the confirmation names the stores by their numbers, 7 and
        // 12.
        bd.exec("DELETE FROM config WHERE chave = 'loja_nome'");
        ficheiro.remove("loja_nome");
    }
    const QStringList antes = bd.configuracao();

    // Without force, a different store id only produces the confirmation data. Config and the one
    // document must stay untouched.
    const QVariantMap r = bd.db()->importarConfigJsonQml(escrever(bd, ficheiro), false, true);
    QCOMPARE(r, (QVariantMap{{"ok", false},
                             {"precisaTrocarLoja", true},
                             {"lojaAnterior", anterior},
                             {"lojaNova", nova},
                             {"novoUrl", "http://127.0.0.1:9/novo"},
                             {"novoApiKey", "kn"},
                             {"novoLojaId", 12},
                             {"erro", t("erro.posto_configurado_outra_loja")}}));
    QCOMPARE(bd.configuracao(), antes);
    QCOMPARE(bd.contar("docs"), 1);
}

void TesteImportarConfigLoja::trocaForcada_data()
{
    QTest::addColumn<bool>("manterDados");
    QTest::addColumn<bool>("documentoEnviado");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("docs");
    QTest::addColumn<QString>("erro");

    // Without keeping data, the import backs up the database and wipes it, leaving 0 documents.
    // Keeping data succeeds only if every document was sent, otherwise the error reports the
    // pending count, here 1.
    QTest::newRow("cópia e limpeza") << false << false << true << 0 << "";
    QTest::newRow("manter dados já enviados") << true << true << true << 1 << "";
    QTest::newRow("manter dados com documento por enviar")
        << true << false << false << 1 << t("erro.manter_dados_com_pendentes", {{"n", 1}});
}

void TesteImportarConfigLoja::trocaForcada()
{
    QFETCH(bool, manterDados);
    QFETCH(bool, documentoEnviado);
    QFETCH(bool, ok);
    QFETCH(int, docs);
    QFETCH(QString, erro);
    BdTeste bd;
    ligarLojaAntiga(bd, documentoEnviado);
    const QStringList antes = bd.configuracao();
    // ligarLojaAntiga never sets loja_nif, so this is whatever BdTeste starts with.
    const QString nifAntes = bd.db()->configStr("loja_nif");

    const QVariantMap r = bd.db()->importarConfigJsonQml(escrever(bd, lojaNova()), true, manterDados);
    QCOMPARE(r.value("ok").toBool(), ok);
    QCOMPARE(r.value("erro").toString(), erro);
    QCOMPARE(bd.contar("docs"), docs);
    auto *db = bd.db();
    // A refused switch must leave config unchanged and must not make a backup.
    if (!ok) {
        QCOMPARE(bd.configuracao(), antes);
        QVERIFY(!r.contains("caminhoBackup"));
        return;
    }
    QCOMPARE(db->configStr("sync_loja_id"), QString("12"));
    QCOMPARE(db->configStr("sync_servidor_url"), QString("http://127.0.0.1:9/novo"));
    QCOMPARE(db->configStr("loja_nome"), QString(" Loja Nova "));
    if (manterDados) {
        QVERIFY(!r.contains("caminhoBackup"));
        // Keeping data also keeps the old fiscal module, NIF and slogan, and ignores the file's
        // values for them.
        QCOMPARE(db->configStr("fiscal_modulo"), QString("PT"));
        QCOMPARE(db->configStr("loja_nif"), nifAntes);
        QCOMPARE(db->configStr("loja_slogan"), QString("Desde 1990"));
    } else {
        const QString copia = r.value("caminhoBackup").toString();
        // The backup sits beside the database, named after its path plus ".bak_", and must exist
        // on disk.
        QVERIFY2(copia.startsWith(bd.caminho() + ".bak_") && QFileInfo::exists(copia), qPrintable(copia));
        // The wipe took the old store's identity; the new one is written after it.
        QCOMPARE(db->configStr("fiscal_modulo"), QString("NL"));
        QCOMPARE(db->configStr("loja_nif"), QString("555"));
        QCOMPARE(db->configStr("loja_slogan"), QString());
    }
}

void TesteImportarConfigLoja::mesmaLojaComDocumentoMantemModuloFiscal()
{
    BdTeste bd;
    ligarLojaAntiga(bd, false);
    QJsonObject ficheiro = lojaNova();
    // The same id 7 as stored means no switch. The document stays and the fiscal module stays PT,
    // while the NIF and URL take the file's values.
    ficheiro.insert("sync_loja_id", 7);

    const QVariantMap r = bd.db()->importarConfigJsonQml(escrever(bd, ficheiro));
    QVERIFY(r.value("ok").toBool());
    QVERIFY(!r.contains("caminhoBackup"));
    QCOMPARE(bd.contar("docs"), 1);
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), QString("PT"));
    QCOMPARE(bd.db()->configStr("loja_nif"), QString("555"));
    QCOMPARE(bd.db()->configStr("sync_servidor_url"), QString("http://127.0.0.1:9/novo"));
}

// A write refused half-way leaves the terminal on its previous link, whole.
void TesteImportarConfigLoja::escritaFalhadaMantemLigacaoAnterior()
{
    BdTeste bd;
    ligarLojaAntiga(bd, true);
    // The trigger aborts any insert of loja_nif, so the import fails partway through its config
    // writes.
    bd.exec("CREATE TRIGGER recusar_nif BEFORE INSERT ON config WHEN NEW.chave = 'loja_nif' "
            "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    const QStringList antes = bd.configuracao();
    QJsonObject ficheiro = lojaNova();
    ficheiro.insert("sync_loja_id", 7);

    const QVariantMap r = bd.db()->importarConfigJsonQml(escrever(bd, ficheiro));
    QCOMPARE(r.value("ok").toBool(), false);
    const QString erro = r.value("erro").toString();
    // The error is the translated save message with the failing key appended. The unchanged
    // snapshot below shows the writes made before the failure were undone.
    QVERIFY2(erro.startsWith(t("erro.config_loja_gravar", {{"erro", ""}})) && erro.contains("loja_nif"),
             qPrintable(erro));
    QCOMPARE(bd.configuracao(), antes);
}

QTEST_MAIN(TesteImportarConfigLoja)
#include "tst_ImportarConfigLoja.moc"
