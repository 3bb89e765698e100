/*
 * Checks the SQL pieces the program builds for each database dialect and the write guard that uses
 * them. Each text fragment is compared with the exact SQLite wording, read off a test database's
 * connection. An ODBC connection stands for MySQL, where the guard's opening words must change.
 * Against a real SQLite file, the upsert is checked by running it twice, and the guard by blocking
 * a second connection's write. The last test checks the form of the generated ids.
 */
#include "BdTeste.h"
#include "ConsultasPreparadas.h"
#include "DialetoSql.h"
#include "SondaSqlite.h"
#include "Transacao.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <memory>

class TesteDialetoSql : public QObject
{
    Q_OBJECT
private slots:
    void fragmentosSqlite_data();
    void fragmentosSqlite();
    void transacaoNoDialetoMysql();
    void upsertStockDuasVezes();
    void guardaTomaAEscritaAoComecar_data();
    void guardaTomaAEscritaAoComecar();
    void novoUid();
};

void TesteDialetoSql::fragmentosSqlite_data()
{
    QTest::addColumn<QString>("obtido");
    QTest::addColumn<QString>("esperado");
    BdTeste bd;
    const QSqlDatabase db = bd.sql();
    QTest::newRow("hoje") << db_hoje(db) << "date('now','localtime')";
    QTest::newRow("ontem") << db_ontem(db) << "date('now','localtime','-1 day')";
    QTest::newRow("agora") << db_agora(db) << "datetime('now','localtime')";
    QTest::newRow("horaAgora") << db_horaAgora(db) << "time('now','localtime')";
    QTest::newRow("mesFormatCol") << db_mesFormatCol(db, "d_doc") << "strftime('%Y-%m', d_doc)";
    QTest::newRow("mesFormatAgora") << db_mesFormatAgora(db) << "strftime('%Y-%m','now','localtime')";
    // On SQLite the row-lock suffix is empty, so appending it leaves the query unchanged.
    QTest::newRow("forUpdate vazio") << ("SELECT 1" + db_forUpdate(db)) << "SELECT 1";
    QTest::newRow("insertIgnore") << db_insertIgnore(db) << "INSERT OR IGNORE";
    QTest::newRow("iniciarTransacao") << db_iniciarTransacao(db) << "BEGIN IMMEDIATE";
    QTest::newRow("juntarDataHora") << db_juntarDataHora(db, "d_doc", "h_doc") << "(d_doc || ' ' || h_doc)";
    QTest::newRow("upsertStockArmazem") << db_upsertStockArmazem(db)
        << "INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (?, ?, ?) "
           "ON CONFLICT(artigo_id, armazem_id) DO UPDATE SET stock = stock + excluded.stock";
}

void TesteDialetoSql::fragmentosSqlite()
{
    QFETCH(QString, obtido);
    QFETCH(QString, esperado);
    QCOMPARE(obtido, esperado);
}

// MySQL has no BEGIN IMMEDIATE: the guard must start its transaction in the
// words of the connection's own dialect.
void TesteDialetoSql::transacaoNoDialetoMysql()
{
    {
        // The connection is only added, never opened, so the dialect is read from its driver
        // without any server.
        const QSqlDatabase mysql = QSqlDatabase::addDatabase("QODBC", "dialeto_mysql");
        QVERIFY(!db_ehSqlite(mysql));
        QCOMPARE(db_iniciarTransacao(mysql), QString("START TRANSACTION"));
    }
    // The inner block drops the handle first: removing a connection that a QSqlDatabase still
    // refers to makes Qt warn.
    QSqlDatabase::removeDatabase("dialeto_mysql");
}

void TesteDialetoSql::upsertStockDuasVezes()
{
    BdTeste bd;
    QVERIFY(db_ehSqlite(bd.sql()));
    bd.exec("CREATE TABLE IF NOT EXISTS stock_armazem (artigo_id INTEGER, armazem_id INTEGER, stock REAL, "
            "UNIQUE(artigo_id, armazem_id))");
    // The table may already exist, so it is emptied and no earlier row can change the count.
    bd.exec("DELETE FROM stock_armazem");
    // Both runs use the same key (5, 1): the second hits the conflict and adds 2.5 to 2.5, leaving
    // one row with 5.0.
    for (int i = 0; i < 2; ++i)
        bd.exec(db_upsertStockArmazem(bd.sql()), {5, 1, 2.5});
    QCOMPARE(bd.contar("stock_armazem"), 1);
    QCOMPARE(bd.valor("SELECT stock FROM stock_armazem WHERE artigo_id = 5 AND armazem_id = 1").toDouble(), 5.0);
}

void TesteDialetoSql::guardaTomaAEscritaAoComecar_data()
{
    QTest::addColumn<bool>("sobreInstrucoes");
    QTest::newRow("sobre a ligação") << false;
    QTest::newRow("sobre as instruções preparadas") << true;
}

// The guard holds the write lock from its first statement, before it writes
// anything: another program cannot slip a write between a read and the write
// it decides. Dropped uncommitted, it leaves nothing; committed, its write stays.
void TesteDialetoSql::guardaTomaAEscritaAoComecar()
{
    QFETCH(bool, sobreInstrucoes);
    BdTeste bd;
    ConsultasPreparadas consultas(bd.sql());
    // Each row builds the guard through the other constructor, so both paths are checked for the
    // same behaviour.
    auto novaGuarda = [&] {
        return sobreInstrucoes ? std::make_unique<Transacao>(consultas) : std::make_unique<Transacao>(bd.sql());
    };
    {
        QSqlDatabase outra = QSqlDatabase::addDatabase("QSQLITE", "outro_programa");
        outra.setDatabaseName(bd.caminho());
        // With no busy timeout the other connection fails at once instead of waiting for the lock.
        outra.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        QVERIFY(outra.open());
        QSqlQuery escrita(outra);
        {
            SondaSqlite sonda(bd.sql());
            auto tx = novaGuarda();
            QVERIFY2(tx->ok(), qPrintable(tx->erro()));
            // The probe records what the guard sends, and its first statement must take the write
            // lock.
            QCOMPARE(sonda.instrucoes().first().sql, QString("BEGIN IMMEDIATE"));
            // This write is refused even before the guard has written anything itself.
            QVERIFY(!escrita.exec("INSERT INTO config (chave, valor) VALUES ('outro', '1')"));
            // Written inside the guard, which ends at the brace without a commit, so this row must
            // be undone.
            bd.exec("INSERT INTO config (chave, valor) VALUES ('desfeita', '1')");
        }
        // Once the guard is gone the lock is free and the same write now succeeds.
        QVERIFY(escrita.exec("INSERT INTO config (chave, valor) VALUES ('outro', '1')"));
        {
            auto tx = novaGuarda();
            bd.exec("INSERT INTO config (chave, valor) VALUES ('gravada', '1')");
            QString erro;
            QVERIFY2(tx->commit(erro), qPrintable(erro));
        }
        outra.close();
    }
    QSqlDatabase::removeDatabase("outro_programa");
    // The keys are sorted before being joined: with 'desfeita' rolled back, only "gravada,outro"
    // remains.
    QCOMPARE(bd.valor("SELECT group_concat(chave) FROM (SELECT chave FROM config WHERE chave IN "
                      "('desfeita', 'outro', 'gravada') ORDER BY chave)").toString(),
             QString("gravada,outro"));
}

void TesteDialetoSql::novoUid()
{
    // This is a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
    const QRegularExpression forma("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const QString a = db_novoUid();
    const QString b = db_novoUid();
    QVERIFY2(forma.match(a).hasMatch(), qPrintable(a));
    QVERIFY(forma.match(b).hasMatch());
    QVERIFY(a != b);
}

QTEST_GUILESS_MAIN(TesteDialetoSql)
#include "tst_DialetoSql.moc"
