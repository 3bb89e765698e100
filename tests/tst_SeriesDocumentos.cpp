/*
 * Checks the local side of document series: the revision letters and the series text built from
 * shop, year and revision, the per-type rows in series_at with their validation code and active
 * flag, the local numbering summary, the stored credentials, the cash presets of each fiscal
 * module, and the series web service answering when it cannot run. Each test opens its own BdTeste
 * store and writes the config keys or series_at rows it needs straight into it, then reads the
 * result through the DatabaseManager call under test. The clock is pinned before each test and
 * released after it, so every series built from today reads the year 26.
 */
#include "ATSeriesWebService.h"
#include "AppFiscal.h"
#include "BdTeste.h"
#include "CapturaLog.h"
#include "I18n.h"
#include "Relogio.h"

#include <QTest>

class TesteSeriesDocumentos : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void letrasDaRevisao_data();
    void letrasDaRevisao();
    void textoDaSerie_data();
    void textoDaSerie();
    void codValidacaoRegistaSerieNova();
    void serieAtiva();
    void consultasFiscaisFalhamFechadas();
    void guardarCodigo();
    void listarSeries();
    void numeracaoLocal();
    void credenciais();
    void presetsDoModulo();
    void servicoDeSeriesIndisponivel();
};

void TesteSeriesDocumentos::init()
{
    // Pinned so the series texts below, which take their year from today when no day is given,
    // always start with 26.
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
}

void TesteSeriesDocumentos::cleanup()
{
    Relogio::libertar();
}

// The expected letters count revisions from 0 the way spreadsheet columns are lettered: 0..25 are
// A..Z, 26 becomes AA (26 = 1×26 + 0, so A then A), 27 gives AB, 52 gives BA, 701 is the last
// two-letter ZZ and 702 starts AAA.
void TesteSeriesDocumentos::letrasDaRevisao_data()
{
    QTest::addColumn<QString>("revisao");
    QTest::addColumn<QString>("letras");
    QTest::newRow("0") << "0" << "A";
    QTest::newRow("25") << "25" << "Z";
    QTest::newRow("26") << "26" << "AA";
    QTest::newRow("51") << "51" << "AZ";
    QTest::newRow("52") << "52" << "BA";
    QTest::newRow("701") << "701" << "ZZ";
    QTest::newRow("702") << "702" << "AAA";
    QTest::newRow("negativa conta 0") << "-3" << "A";
    QTest::newRow("ausente") << "" << "A";
}

void TesteSeriesDocumentos::letrasDaRevisao()
{
    QFETCH(QString, revisao);
    QFETCH(QString, letras);
    BdTeste bd;
    // The "ausente" row writes nothing here, so the letters come from a store without a
    // serie_revisao key and must still be A.
    if (!revisao.isEmpty())
        bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES ('serie_revisao', ?)", {revisao});
    QCOMPARE(bd.db()->serieLetraAtual(), letras);
}

// The expected texts read as two year digits, the shop number padded to at least two digits, "01"
// and the revision letters: shop 123, revision 0, in 2026 gives 26|123|01|A, so a long shop number
// is never cut.
void TesteSeriesDocumentos::textoDaSerie_data()
{
    QTest::addColumn<QString>("loja");
    QTest::addColumn<QString>("revisao");
    QTest::addColumn<QDate>("dia");
    QTest::addColumn<QString>("serie");
    QTest::newRow("loja 1 em 2026") << "1" << "0" << QDate() << "260101A";
    // An absent shop key and a non-numeric one both give 00 in the shop's place.
    QTest::newRow("loja ausente") << "" << "0" << QDate() << "260001A";
    QTest::newRow("loja nao numerica") << "abc" << "0" << QDate() << "260001A";
    QTest::newRow("loja 123 mantem digitos") << "123" << "0" << QDate() << "2612301A";
    QTest::newRow("revisao 27") << "1" << "27" << QDate() << "260101AB";
    // A null QDate means "today" by the pinned clock; a given day sets the year, so 2025-12-31
    // starts with 25.
    QTest::newRow("dia do documento") << "1" << "0" << QDate(2025, 12, 31) << "250101A";
}

void TesteSeriesDocumentos::textoDaSerie()
{
    QFETCH(QString, loja);
    QFETCH(QString, revisao);
    QFETCH(QDate, dia);
    QFETCH(QString, serie);
    BdTeste bd;
    if (!loja.isEmpty())
        bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES ('sync_loja_id', ?)", {loja});
    bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES ('serie_revisao', ?)", {revisao});
    QCOMPARE(bd.db()->docSerieAtual(1, dia), serie);
}

void TesteSeriesDocumentos::codValidacaoRegistaSerieNova()
{
    BdTeste bd;
    bd.db()->garantirSeriesAt();
    // The table is ensured and then emptied, so the first call finds no row for this series and
    // must create it.
    bd.exec("DELETE FROM series_at");
    QString codigo, erro;
    // With no row, the call inserts one for type 1, FS, 260101A, terminal 1 and 2026, active, and
    // hands back its code.
    QVERIFY(bd.db()->codValidacao(1, "FS", "260101A", 1, 2026, codigo, erro));
    QCOMPARE(codigo, QString("FA12FA1"));
    QCOMPARE(bd.contar("series_at"), 1);
    QCOMPARE(bd.valor("SELECT doc_type || '|' || cod_validacao || '|' || ano || '|' || ativa FROM series_at "
                      "WHERE tipo_doc = 1 AND doc_serie = '260101A' AND posto = 1").toString(),
             QString("FS|FA12FA1|2026|1"));

    // Once a row exists its stored code wins over anything generated, and no second row is added.
    bd.exec("UPDATE series_at SET cod_validacao = 'XYZ98765'");
    QVERIFY(bd.db()->codValidacao(1, "FS", "260101A", 1, 2026, codigo, erro));
    QCOMPARE(codigo, QString("XYZ98765"));
    QCOMPARE(bd.contar("series_at"), 1);
}

void TesteSeriesDocumentos::serieAtiva()
{
    BdTeste bd;
    bd.db()->garantirSeriesAt();
    bd.exec("DELETE FROM series_at");
    bool ativa = false;
    QString erro;
    // No row at all answers active: a series not yet registered may still issue.
    QVERIFY(bd.db()->serieAtAtiva(1, "260101A", 1, ativa, erro));
    QVERIFY2(ativa, "uma serie por registar pode emitir");

    bd.exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano, ativa) VALUES (1, 'FS', '260101A', 1, 2026, 0)");
    bd.exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano, ativa) VALUES (2, 'FR', '260101A', 1, 2026, 1)");
    QVERIFY(bd.db()->serieAtAtiva(1, "260101A", 1, ativa, erro));
    QVERIFY(!ativa);
    // Type 2 has its own active row although type 1 of the same series is inactive, so the flag is
    // read per type.
    QVERIFY(bd.db()->serieAtAtiva(2, "260101A", 1, ativa, erro));
    QVERIFY(ativa);
    // Type 10 has no row, so it falls back to active like the empty table above.
    QVERIFY(bd.db()->serieAtAtiva(10, "260101A", 1, ativa, erro));
    QVERIFY(ativa);
}

void TesteSeriesDocumentos::consultasFiscaisFalhamFechadas()
{
    BdTeste bd;
    // With the table gone, both calls must answer false instead of a default; the output values
    // are left as they were and the error names the table.
    bd.exec("DROP TABLE IF EXISTS series_at");
    QString codigo = "antes", erro;
    QVERIFY(!bd.db()->codValidacao(1, "FS", "260101A", 1, 2026, codigo, erro));
    QCOMPARE(codigo, QString("antes"));
    QVERIFY2(erro.contains("series_at"), qPrintable(erro));

    bool ativa = true;
    erro.clear();
    QVERIFY(!bd.db()->serieAtAtiva(1, "260101A", 1, ativa, erro));
    QVERIFY2(erro.contains("series_at"), qPrintable(erro));
}

void TesteSeriesDocumentos::guardarCodigo()
{
    BdTeste bd;
    bd.db()->garantirSeriesAt();
    bd.exec("DELETE FROM series_at");
    bd.exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano) VALUES (1, 'FS', '260101A', 1, 2026)");
    const int id = bd.valor("SELECT id FROM series_at").toInt();
    QString erro;
    // Surrounding spaces are trimmed before the code is stored, and the flag is written as given.
    QVERIFY(bd.db()->guardarCodValidacaoSerie(id, "  ABCD1234 ", false, erro));
    QCOMPARE(bd.valor("SELECT cod_validacao || '|' || ativa FROM series_at").toString(), QString("ABCD1234|0"));
    // A blank code stores the same code the registration produced in codValidacaoRegistaSerieNova,
    // and sets the row active again.
    QVERIFY(bd.db()->guardarCodValidacaoSerie(id, "   ", true, erro));
    QCOMPARE(bd.valor("SELECT cod_validacao || '|' || ativa FROM series_at").toString(), QString("FA12FA1|1"));
    // An id with no row is not an error: the update touches nothing and still answers true.
    QVERIFY2(bd.db()->guardarCodValidacaoSerie(id + 99, "X", true, erro), "um id sem linha responde true");

    // The QML wrapper turns the same call into a map with "ok" and an empty "erro" on success.
    const QVariantMap r = bd.db()->guardarSerieAtQml(id, "Q1", true);
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("erro").toString(), QString());

    bd.exec("DROP TABLE series_at");
    QVERIFY(!bd.db()->guardarCodValidacaoSerie(id, "X", true, erro));
    QVERIFY2(erro.contains("series_at"), qPrintable(erro));
    QCOMPARE(bd.db()->guardarSerieAtQml(id, "X", true).value("ok").toBool(), false);
}

void TesteSeriesDocumentos::listarSeries()
{
    BdTeste bd;
    // Called on a store without series_at, the listing answers an empty list rather than failing.
    bd.exec("DROP TABLE IF EXISTS series_at");
    QVERIFY(bd.db()->listarSeriesAt().isEmpty());
    bd.exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano) VALUES (1, 'FS', '250101A', 1, 2025)");
    bd.exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano, ativa, cod_validacao) "
            "VALUES (2, 'FR', '260101B', 1, 2026, 0, 'K2')");
    bd.exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano) VALUES (1, 'FS', '260101A', 2, 2026)");
    QStringList ordem;
    for (const auto &s : bd.db()->listarSeriesAt())
        ordem << QStringLiteral("%1 %2 %3").arg(s.docType, s.docSerie).arg(s.posto);
    // The expected order is not the insertion order: the row inserted last comes first and the
    // 2025 row last.
    QCOMPARE(ordem, (QStringList{"FS 260101A 2", "FR 260101B 1", "FS 250101A 1"}));

    const QVariantMap fr = bd.db()->listarSeriesAtQml().at(1).toMap();
    // QVariantMap keeps its keys sorted, so this is the complete key set in alphabetical order;
    // "ativa" must arrive as a bool, not the stored integer.
    QCOMPARE(fr.keys(), (QStringList{"ano", "ativa", "cod_validacao", "doc_serie", "doc_type", "id", "posto"}));
    QCOMPARE(fr.value("ativa").typeId(), QMetaType::Bool);
    QCOMPARE(fr.value("ativa").toBool(), false);
    QCOMPARE(fr.value("cod_validacao").toString(), QString("K2"));
    QCOMPARE(fr.value("ano").toInt(), 2026);
}

void TesteSeriesDocumentos::numeracaoLocal()
{
    BdTeste bd;
    bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES ('sync_loja_id', '1')");
    QVariantMap info = bd.db()->numeracaoLocalInfo();
    // With shop 1 and no revision the current series is 260101A; with nothing issued both maps are
    // empty.
    QCOMPARE(info.value("doc_serie").toString(), QString("260101A"));
    QVERIFY(info.value("docs").toMap().isEmpty());
    QVERIFY(info.value("consultas").toMap().isEmpty());

    const QString doc = "INSERT INTO docs (tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type, anulado) "
                        "VALUES (?, ?, ?, '2026-03-14', '12:00:00', ?, 'FS', ?)";
    bd.exec(doc, {1, 1, 3, "260101A", 0});
    bd.exec(doc, {1, 2, 7, "260101A", 1}); // voided and another terminal still count
    bd.exec(doc, {2, 1, 2, "260101A", 0});
    bd.exec(doc, {1, 1, 99, "250101A", 0}); // another series does not
    bd.exec("INSERT INTO consultas (tipo_doc, doc_type, doc_serie, numero, posto) VALUES (10, 'CM', '260101A', 4, 1)");
    info = bd.db()->numeracaoLocalInfo(1);
    // For type 1 the highest number of the current series is 7, taken across both terminals and
    // from a voided document; 99 belongs to 250101A and is left out. Type 2 gives 2, and keys are
    // the type as text.
    QCOMPARE(info.value("docs").toMap(), (QVariantMap{{"1", 7}, {"2", 2}}));
    QCOMPARE(info.value("consultas").toMap(), (QVariantMap{{"10", 4}}));
}

void TesteSeriesDocumentos::credenciais()
{
    BdTeste bd;
    QVERIFY(!bd.db()->atCredenciaisConfiguradas());
    QCOMPARE(bd.db()->atUtilizadorConfigurado(), QString());
    // Only with both the encoded password and the user keys stored do the credentials count as
    // configured.
    bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES ('at_password_enc', 'c2VncmVkbw==')");
    bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES ('at_utilizador', '123456789/1')");
    QVERIFY(bd.db()->atCredenciaisConfiguradas());
    QCOMPARE(bd.db()->atUtilizadorConfigurado(), QString("123456789/1"));
}

void TesteSeriesDocumentos::presetsDoModulo()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    // After init on a fresh store the presets are 5, 10, 20 and 50; the MZ module gives its own
    // ten values once init reads the new key.
    QCOMPARE(bd.db()->presetsNumerarioQml(), (QVariantList{5, 10, 20, 50}));
    bd.db()->configSet("fiscal_modulo", "MZ");
    AppFiscal::init(bd.db());
    QCOMPARE(bd.db()->presetsNumerarioQml(), (QVariantList{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}));
    // The module is set back to PT and re-read, since AppFiscal keeps it in static state that
    // later tests in this process would see.
    bd.db()->configSet("fiscal_modulo", "PT");
    AppFiscal::init(bd.db());
}

void TesteSeriesDocumentos::servicoDeSeriesIndisponivel()
{
    CapturaLog log;
    ATSeriesWebService ws;
    // The call fails before any network use: ok is false, the error is the text under
    // fis.at_ws_erro_sem_openssl, codResultOper is -1 and the other fields stay empty.
    const auto r = ws.registarSerie(ATSeriesWebService::Producao, "123456789/1", "palavra-secreta",
                                    "/tmp/cert.pfx", "pfx-secreta", "/tmp/at.pem", "260101A", "N", "SI",
                                    "FS", 1, "2026-03-14", 0, "PI");
    QVERIFY(!r.ok);
    QCOMPARE(r.erro, t("fis.at_ws_erro_sem_openssl"));
    QCOMPARE(r.codResultOper, -1);
    QVERIFY(r.codValidacao.isEmpty() && r.msgResultOper.isEmpty());

    // The QML form answers the same, and still carries the codValidacao and msgResultOper keys,
    // empty, for the caller to read.
    const QVariantMap m = ws.registarSerieQml("producao", "123456789/1", "palavra-secreta", "/tmp/cert.pfx",
                                              "pfx-secreta", "/tmp/at.pem", "260101A", "N", "SI", "FS", 1,
                                              "2026-03-14", 0, "PI");
    QCOMPARE(m.value("ok").toBool(), false);
    QCOMPARE(m.value("erro").toString(), t("fis.at_ws_erro_sem_openssl"));
    QCOMPARE(m.value("codResultOper").toInt(), -1);
    QVERIFY(m.contains("codValidacao") && m.contains("msgResultOper"));

    QCOMPARE(ATSeriesWebService::decifrarPassword("Y2lmcmFkbw==", "Y2hhdmU="), QString());
    QString a, b, c, erro;
    QVERIFY(!ATSeriesWebService::construirSecurityHeader("123456789/1", "palavra-secreta", a, b, c, erro));
    QCOMPARE(erro, t("fis.at_ws_erro_sem_openssl"));
    // The endpoints themselves are still built: each environment has its expected port, and the
    // test one its path.
    QCOMPARE(ATSeriesWebService::urlAmbiente(ATSeriesWebService::Producao).port(), 422);
    QCOMPARE(ATSeriesWebService::urlAmbiente(ATSeriesWebService::Teste).port(), 722);
    QCOMPARE(ATSeriesWebService::urlAmbiente(ATSeriesWebService::Teste).path(), QString("/SeriesWSService"));

    // Every line logged during the calls above is scanned, and the test fails if one carries the
    // password or the user number passed in.
    for (const QString &l : log.linhas())
        QVERIFY2(!l.contains("secreta") && !l.contains("123456789"), qPrintable(l));
}

QTEST_GUILESS_MAIN(TesteSeriesDocumentos)
#include "tst_SeriesDocumentos.moc"
