#include "BdTeste.h"
#include "CacheDoTerminal.h"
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
    void initTestCase_data();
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

void TesteStockLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteStockLeituras::init()
{
    CacheDoTerminal::aplicar();
    I18n::init(nullptr);
}

void TesteStockLeituras::movimento_data()
{
    QTest::addColumn<bool>("comArmazem");
    QTest::addColumn<bool>("linhaNoArmazem"); // the item already has stock in the warehouse
    QTest::addColumn<QString>("alcance");      // the statements whose reads the sweep must fail, split by "|"

    // The item's stock, and the movement's write.
    const QString alcance = "COALESCE(a.baixa_stock, 0), a.codigo|INSERT INTO stock_movimentos (";
    QTest::newRow("armazém com linha do artigo") << true << true << alcance;
    QTest::newRow("armazém sem linha do artigo") << true << false << alcance + "|INSERT INTO stock_armazem (";
    QTest::newRow("sem armazém") << false << false << alcance;
}

void TesteStockLeituras::movimento()
{
    QFETCH(bool, comArmazem);
    QFETCH(bool, linhaNoArmazem);
    QFETCH(QString, alcance);
    QString semFalha;
    VarrimentoDeLeituras varrimento;
    while (varrimento.proxima()) {
        BdTeste bd;
        bd.exec("INSERT INTO artigos (codigo, designacao, stock, baixa_stock) VALUES ('Q1', 'Queijo', 5, 1)");
        const int artigo = bd.valor("SELECT max(id) FROM artigos").toInt();
        const int armazem = comArmazem ? bd.db()->armazemPrincipalId() : 0;
        if (linhaNoArmazem)
            bd.exec("INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (?, ?, 5)", {artigo, armazem});
        const QString antes = stockGuardado(bd.caminho());
        QString erro;
        varrimento.falhando(bd, [&] {
            erro = bd.db()->stockAplicarMovimento(artigo, armazem, -2, "quebra", 0, "", "", 0, 7, "");
        });
        const QString depois = stockGuardado(bd.caminho());
        if (varrimento.semFalha()) {
            QCOMPARE(erro, QString());
            QVERIFY(varrimento.leituras() > 0);
            QVERIFY(depois != antes);
            semFalha = depois;
            continue;
        }
        const QByteArray caso = QByteArray::number(varrimento.falharNo()) + ": «" + erro.toUtf8() + "» " + depois.toUtf8();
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
    // With one page, the item's stock is read again inside its write.
    exigirAlcance(varrimento.falhadas(), alcance.split(QLatin1Char('|'))
                                             + QStringList(CacheDoTerminal::umaPagina() ? "UPDATE artigos SET stock" : ""));
}

QTEST_MAIN(TesteStockLeituras)
#include "tst_StockLeituras.moc"
