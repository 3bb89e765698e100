/*
 * Checks the database manager's old per-type, per-series document numbering: the next number, the
 * previous document's date and hash, and the recording of a row. One test runs on the plain SQLite
 * file the fixture opens, where the table is absent and each call must return its failure value.
 * The others first create the table with criarTabela and then drive proximoNumeroDoc, docAnterior
 * and registarDocumento against it. CapturaLog is opened just before the calls whose warnings are
 * counted, so setup writes stay out of the count.
 */
#include "BdTeste.h"
#include "CapturaLog.h"

#include <QTest>

// The old document-number table lives only on a server database; on the
// terminal's SQLite file it is absent and every operation answers its
// failure value. The statements themselves run on a table the test creates.
class TesteNumeracaoAntiga : public QObject
{
    Q_OBJECT
private slots:
    void semTabelaNoSqlite();
    void numerosEAnterior_data();
    void numerosEAnterior();
    void registoGuardaLinha();
    void numeroRepetidoFalha();

private:
    static void criarTabela(BdTeste &bd);
};

// Builds the table with a UNIQUE key on type, series and number; numeroRepetidoFalha depends on
// that key to make a second row with the same triple fail.
void TesteNumeracaoAntiga::criarTabela(BdTeste &bd)
{
    bd.exec("CREATE TABLE lumtor_qt_documentos ("
            "id INTEGER PRIMARY KEY AUTOINCREMENT, tipo VARCHAR(5) NOT NULL, serie VARCHAR(5) NOT NULL, "
            "numero INT NOT NULL, data_doc VARCHAR(10) NOT NULL, hora_doc VARCHAR(8) NOT NULL, "
            "total DECIMAL(10,2) NOT NULL, hash TEXT NOT NULL, conta_id INT DEFAULT NULL, "
            "criado_em TIMESTAMP DEFAULT CURRENT_TIMESTAMP, UNIQUE (tipo, serie, numero))");
}

void TesteNumeracaoAntiga::semTabelaNoSqlite()
{
    BdTeste bd;
    // Setting up the fiscal tables succeeds and still leaves the old table absent, as the
    // sqlite_master count right after shows.
    QVERIFY(bd.db()->inicializarTabelaFiscal());
    QVERIFY(!bd.valor("SELECT COUNT(*) FROM sqlite_master WHERE name = 'lumtor_qt_documentos'").toBool());
    // With no table, the next number falls back to 1 and the previous document comes back with an
    // empty date and hash.
    QCOMPARE(bd.db()->proximoNumeroDoc("FS", "A"), 1);
    const auto anterior = bd.db()->docAnterior("FS", "A");
    QCOMPARE(anterior.dataDoc, QString());
    QCOMPARE(anterior.hash, QString());

    CapturaLog log;
    // Recording has to fail, leave an error text and write exactly one warning that starts with
    // the fixed prefix.
    QVERIFY(!bd.db()->registarDocumento("FS", "A", 1, "2026-03-14", "12:00:00", 10.0, "h1", 0));
    QVERIFY(!bd.db()->ultimoErro().isEmpty());
    QCOMPARE(log.linhas(QtWarningMsg).size(), 1);
    QVERIFY(log.linhas(QtWarningMsg).first().startsWith("DB: Erro ao registar documento fiscal:"));
}

void TesteNumeracaoAntiga::numerosEAnterior_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("serie");
    QTest::addColumn<int>("proximo");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("hash");
    // FS A holds 9 and 3, so the next number is 10 and the previous document is h9. FR A holds 1,
    // giving 2. FS B holds 7, giving 8. FR B has no rows, giving 1 with an empty date and hash.
    QTest::newRow("FS A segue o maior") << "FS" << "A" << 10 << "2026-03-15" << "h9";
    QTest::newRow("FR A numera a parte") << "FR" << "A" << 2 << "2026-03-14" << "r1";
    QTest::newRow("FS B outra serie") << "FS" << "B" << 8 << "2026-03-16" << "b7";
    QTest::newRow("FR B vazia") << "FR" << "B" << 1 << "" << "";
}

void TesteNumeracaoAntiga::numerosEAnterior()
{
    QFETCH(QString, tipo);
    QFETCH(QString, serie);
    QFETCH(int, proximo);
    QFETCH(QString, data);
    QFETCH(QString, hash);
    BdTeste bd;
    criarTabela(bd);
    DatabaseManager *db = bd.db();
    // Inserted out of order: the highest number wins, not the newest row.
    QVERIFY(db->registarDocumento("FS", "A", 9, "2026-03-15", "10:00:00", 1.0, "h9", 0));
    QVERIFY(db->registarDocumento("FS", "A", 3, "2026-03-17", "10:00:00", 1.0, "h3", 0));
    QVERIFY(db->registarDocumento("FR", "A", 1, "2026-03-14", "10:00:00", 1.0, "r1", 0));
    QVERIFY(db->registarDocumento("FS", "B", 7, "2026-03-16", "10:00:00", 1.0, "b7", 0));

    QCOMPARE(db->proximoNumeroDoc(tipo, serie), proximo);
    const auto anterior = db->docAnterior(tipo, serie);
    QCOMPARE(anterior.dataDoc, data);
    QCOMPARE(anterior.hash, hash);
}

void TesteNumeracaoAntiga::registoGuardaLinha()
{
    BdTeste bd;
    criarTabela(bd);
    CapturaLog log;
    // In the row read back, 10.456 comes out as 10.46. A conta_id of 0 is stored as NULL, while 42
    // is kept as given.
    QVERIFY(bd.db()->registarDocumento("FS", "A", 1, "2026-03-14", "12:30:05", 10.456, "abc", 0));
    QVERIFY(bd.db()->registarDocumento("FS", "A", 2, "2026-03-14", "12:31:00", 12.5, "def", 42));
    QVERIFY(log.linhas().isEmpty());
    QCOMPARE(bd.valor("SELECT hora_doc || '|' || total || '|' || hash FROM lumtor_qt_documentos WHERE numero = 1").toString(),
             QString("12:30:05|10.46|abc"));
    QVERIFY(bd.valor("SELECT conta_id FROM lumtor_qt_documentos WHERE numero = 1").isNull());
    QCOMPARE(bd.valor("SELECT conta_id FROM lumtor_qt_documentos WHERE numero = 2").toInt(), 42);
}

void TesteNumeracaoAntiga::numeroRepetidoFalha()
{
    BdTeste bd;
    criarTabela(bd);
    QVERIFY(bd.db()->registarDocumento("FS", "A", 1, "2026-03-14", "12:00:00", 1.0, "h1", 0));
    // The log capture starts after the first, successful insert, so it holds only the duplicate's
    // warning.
    CapturaLog log;
    QVERIFY(!bd.db()->registarDocumento("FS", "A", 1, "2026-03-14", "12:00:01", 2.0, "h2", 0));
    QVERIFY(bd.db()->ultimoErro().contains("UNIQUE"));
    QVERIFY(log.contem("DB: Erro ao registar documento fiscal:"));
    // The failed insert leaves the table at one row, and docAnterior still answers with the first
    // document's hash.
    QCOMPARE(bd.contar("lumtor_qt_documentos"), 1);
    QCOMPARE(bd.db()->docAnterior("FS", "A").hash, QString("h1"));
}

QTEST_GUILESS_MAIN(TesteNumeracaoAntiga)
#include "tst_NumeracaoAntiga.moc"
