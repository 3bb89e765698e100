#include "BdTeste.h"
#include "CopiasTeste.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"

#include <QTest>

// A stock movement read from a disk that fails one read at a time (EIO), as
// SQLite's own I/O-error tests do: the movement runs once per read it makes,
// that one failing. Each run either ends exactly as with no fault or is
// refused naming the disk, with the stock rows as they were.
class TesteStockLeituras : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void movimento_data();
    void movimento();
};

namespace {
// The item's stock, the warehouse's and the movements, read on a connection
// of its own.
QString stockGuardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT group_concat(id || ':' || stock, ' ') FROM artigos) || '|' || "
                              "coalesce((SELECT group_concat(artigo_id || ':' || armazem_id || ':' || stock, ' ') "
                              "FROM stock_armazem), '') || '|' || "
                              "coalesce((SELECT group_concat(artigo_id || ':' || qtd || ':' || stock_antes || ':' || "
                              "stock_depois, ' ') FROM stock_movimentos), '')")
        .toString();
}
} // namespace

void TesteStockLeituras::init()
{
    I18n::init(nullptr);
}

void TesteStockLeituras::movimento_data()
{
    QTest::addColumn<bool>("comArmazem");
    QTest::addColumn<bool>("linhaNoArmazem"); // the item already has stock in the warehouse

    QTest::newRow("armazém com linha do artigo") << true << true;
    QTest::newRow("armazém sem linha do artigo") << true << false;
    QTest::newRow("sem armazém") << false << false;
}

void TesteStockLeituras::movimento()
{
    QFETCH(bool, comArmazem);
    QFETCH(bool, linhaNoArmazem);
    QString semFalha;
    int leituras = 0;
    for (int k = 0; k == 0 || k <= leituras; ++k) {
        BdTeste bd;
        bd.exec("INSERT INTO artigos (codigo, designacao, stock, baixa_stock) VALUES ('Q1', 'Queijo', 5, 1)");
        const int artigo = bd.valor("SELECT max(id) FROM artigos").toInt();
        const int armazem = comArmazem ? bd.db()->armazemPrincipalId() : 0;
        if (linhaNoArmazem)
            bd.exec("INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (?, ?, 5)", {artigo, armazem});
        const QString antes = stockGuardado(bd.caminho());
        // Out of SQLite's cache, as in a store bigger than it: the movement reads from the disk.
        bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        bd.exec("PRAGMA shrink_memory");
        QString erro;
        {
            LeiturasEmSequencia falha(bd.pasta(), k);
            erro = bd.db()->stockAplicarMovimento(artigo, armazem, -2, "quebra", 0, "", "", 0, 7, "");
            if (k == 0)
                leituras = falha.contadas();
        }
        const QString depois = stockGuardado(bd.caminho());
        if (k == 0) {
            QCOMPARE(erro, QString());
            QVERIFY(leituras > 0);
            QVERIFY(depois != antes);
            semFalha = depois;
            continue;
        }
        const QByteArray caso = QByteArray::number(k) + ": «" + erro.toUtf8() + "» " + depois.toUtf8();
        if (erro.isEmpty()) {
            QVERIFY2(depois == semFalha, caso.constData());
            continue;
        }
        QVERIFY2(erro.startsWith(inicioDaFalhaDoDisco(bd.pasta())), caso.constData());
        QVERIFY2(depois == antes, caso.constData());
        // Once the disk answers, the same terminal moves the stock as with no fault.
        erro = bd.db()->stockAplicarMovimento(artigo, armazem, -2, "quebra", 0, "", "", 0, 7, "");
        QVERIFY2(erro.isEmpty(), (caso + " then «" + erro.toUtf8() + "»").constData());
        QCOMPARE(stockGuardado(bd.caminho()), semFalha);
    }
}

QTEST_MAIN(TesteStockLeituras)
#include "tst_StockLeituras.moc"
