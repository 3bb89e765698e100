#include "BdTeste.h"
#include "DialetoSql.h"

#include <QRegularExpression>
#include <QTest>

class TesteDialetoSql : public QObject
{
    Q_OBJECT
private slots:
    void fragmentosSqlite_data();
    void fragmentosSqlite();
    void upsertStockDuasVezes();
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
    QTest::newRow("forUpdate vazio") << ("SELECT 1" + db_forUpdate(db)) << "SELECT 1";
    QTest::newRow("insertIgnore") << db_insertIgnore(db) << "INSERT OR IGNORE";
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

void TesteDialetoSql::upsertStockDuasVezes()
{
    BdTeste bd;
    QVERIFY(db_ehSqlite(bd.sql()));
    bd.exec("CREATE TABLE IF NOT EXISTS stock_armazem (artigo_id INTEGER, armazem_id INTEGER, stock REAL, "
            "UNIQUE(artigo_id, armazem_id))");
    bd.exec("DELETE FROM stock_armazem");
    for (int i = 0; i < 2; ++i)
        bd.exec(db_upsertStockArmazem(bd.sql()), {5, 1, 2.5});
    QCOMPARE(bd.contar("stock_armazem"), 1);
    QCOMPARE(bd.valor("SELECT stock FROM stock_armazem WHERE artigo_id = 5 AND armazem_id = 1").toDouble(), 5.0);
}

void TesteDialetoSql::novoUid()
{
    const QRegularExpression forma("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const QString a = db_novoUid();
    const QString b = db_novoUid();
    QVERIFY2(forma.match(a).hasMatch(), qPrintable(a));
    QVERIFY(forma.match(b).hasMatch());
    QVERIFY(a != b);
}

QTEST_GUILESS_MAIN(TesteDialetoSql)
#include "tst_DialetoSql.moc"
