#include "AppFiscal.h"
#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CopiasTeste.h"
#include "LeiturasEmSequencia.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QTemporaryDir>
#include <QTest>

// The series a document is numbered in and the warehouse its stock is taken
// from, read while the store's disk refuses reads, as SQLite's own I/O-error
// tests do: each act runs once per read it makes, that one failing with EIO.
// Each run either ends exactly as with no fault, or is refused naming the
// disk with nothing stored changed; never a document of shop 0 or revision
// 0, never stock taken from a warehouse that is not the main one.
class TesteSerieLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void cadaLeituraFalhada_data();
    void cadaLeituraFalhada();

private:
    QTemporaryDir m_pasta;
    QString m_semente;
};

namespace {
const QDateTime AGORA(QDate(2026, 3, 14), QTime(12, 30, 5));
const int LOJA = 3;
const int REVISAO = 2;

// Shop 3 on revision 2; the main warehouse is not the first active one, so
// a fallback shows; an item whose stock is controlled; an open till.
void semear(const QString &destino)
{
    BdTeste bd;
    VendasTeste::abrirCaixa(bd);
    bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES ('sync_loja_id', ?), ('serie_revisao', ?)",
            {QString::number(LOJA), QString::number(REVISAO)});
    bd.exec("UPDATE armazens SET principal = 0");
    bd.exec("INSERT INTO armazens (codigo, nome, principal, ativo) VALUES ('ARM02', 'Loja', 1, 1)");
    bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, iva, stock, baixa_stock) "
            "VALUES (9, 'Q1', 'Queijo', 2.0, 23, 10, 1)");
    bd.exec("VACUUM INTO ?", {destino});
}

// What the acts could change, read on a connection of its own: the
// documents with their series, number, total and signature, the stock
// movements with their warehouse, the stock per warehouse.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(
               caminho,
               "SELECT COALESCE((SELECT group_concat(e, ';') FROM (SELECT doc_type || ' ' || doc_serie || '/' || numero "
               "|| ' ' || tot_valor || ' ' || COALESCE(atcud, '') || ' ' || hex(key_bin) AS e FROM docs ORDER BY id)), "
               "'') || '|' || COALESCE((SELECT group_concat(e, ';') FROM (SELECT artigo_id || '@' || armazem_id || ':' "
               "|| qtd || ':' || COALESCE(doc_serie, '') AS e FROM stock_movimentos ORDER BY id)), '') || '|' || "
               "COALESCE((SELECT group_concat(e, ';') FROM (SELECT artigo_id || '@' || armazem_id || ':' || stock AS e "
               "FROM stock_armazem ORDER BY 1)), '') || '|' || (SELECT stock FROM artigos WHERE id = 9)")
        .toString();
}

ItemComanda queijo()
{
    return VendasTeste::linha(QStringLiteral("Queijo"), 2, 2.0, 23.0, 9);
}

// One act on the store: its answer (empty when it ended well, else the
// refusal's text) and what it gave.
struct Resposta
{
    QString recusa;
    QString dado;
};

Resposta agir(BdTeste &bd, const QString &ato)
{
    if (ato == "venda") {
        const VendaResult r = bd.db()->registarVendaReal(0, {queijo()}, {VendasTeste::parte("cash", 4.0, 5.0)}, 7, {},
                                                         {}, "", "", "", "");
        return {r.ok ? QString() : r.erro, r.ok ? r.docType + ' ' + r.docSerie + '/' + QString::number(r.numero) : QString()};
    }
    QString serie;
    QString erro;
    const bool lida = bd.db()->docSerieAtual(1, AGORA.date(), serie, erro);
    return {lida ? QString() : erro, lida ? serie : QString()};
}
} // namespace

void TesteSerieLeituras::initTestCase()
{
    QVERIFY(m_pasta.isValid());
    m_semente = m_pasta.filePath(QStringLiteral("semente.sqlite"));
    semear(m_semente);
    QVERIFY(QFileInfo::exists(m_semente));
}

void TesteSerieLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteSerieLeituras::init()
{
    CacheDoTerminal::aplicar();
    Relogio::fixar(AGORA);
}

void TesteSerieLeituras::cleanup()
{
    Relogio::libertar();
}

void TesteSerieLeituras::cadaLeituraFalhada_data()
{
    QTest::addColumn<QString>("ato");
    QTest::addColumn<QString>("alcance"); // the statements whose reads the sweep must fail, split by "|"
    // The shop and revision, the series, the document's and the stock's writes; for the series, the settings.
    QTest::newRow("a sale") << "venda"
                            << "FROM config WHERE chave = 'sync_loja_id'|FROM series_at WHERE tipo_doc|INSERT INTO docs ("
                               "|COALESCE(a.baixa_stock, 0), a.codigo|INSERT INTO stock_movimentos (";
    QTest::newRow("the current series") << "série" << "SELECT valor FROM config WHERE chave";
}

void TesteSerieLeituras::cadaLeituraFalhada()
{
    QFETCH(QString, ato);
    QFETCH(QString, alcance);
    const QString antes = guardado(m_semente);
    QStringList falhadas; // the statements a read failed in

    // The act on a fresh store with the `k`-th read failing (none when 0);
    // with `deNovo`, done again once the disk answers.
    const auto correr = [&](int k, Resposta &r, QString &depois, Resposta *deNovo, QString &pasta) {
        BdTeste bd(m_semente);
        pasta = bd.pasta();
        AppFiscal::init(bd.db());
        // Out of SQLite's cache, as in a store bigger than it.
        bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        bd.exec("PRAGMA shrink_memory");
        int contadas = 0;
        {
            LeiturasEmSequencia leituras(bd.pasta(), k);
            r = agir(bd, ato);
            contadas = leituras.contadas();
            if (!leituras.instrucao().isEmpty())
                falhadas << leituras.instrucao();
        }
        depois = guardado(bd.caminho());
        if (deNovo)
            *deNovo = agir(bd, ato);
        return contadas;
    };

    Resposta semFalha;
    QString guardadoSemFalha;
    QString pasta;
    const int leituras = correr(0, semFalha, guardadoSemFalha, nullptr, pasta);
    QVERIFY2(semFalha.recusa.isEmpty(), qPrintable(semFalha.recusa));
    QVERIFY2(leituras > 0, "the act read nothing from the disk");
    if (ato == "venda") {
        QCOMPARE(semFalha.dado, QStringLiteral("FS 260301C/1"));
        QVERIFY2(guardadoSemFalha.contains("|9@2:-2:260301C|9@2:-2|8"), qPrintable(guardadoSemFalha));
    } else {
        QCOMPARE(semFalha.dado, QStringLiteral("260301C"));
    }

    int recusas = 0;
    for (int k = 1; k <= leituras; ++k) {
        Resposta r;
        Resposta deNovo;
        QString depois;
        correr(k, r, depois, &deNovo, pasta);
        const QString caso = QStringLiteral("read %1 of %2: %3 %4 | %5").arg(k).arg(leituras).arg(r.recusa, r.dado, depois);
        if (r.recusa.isEmpty()) {
            QVERIFY2(r.dado == semFalha.dado && depois == guardadoSemFalha, qPrintable(caso));
            continue;
        }
        ++recusas;
        QVERIFY2(r.recusa.contains(inicioDaFalhaDoDisco(pasta)), qPrintable(caso));
        QVERIFY2(depois == antes, qPrintable(caso));
        // The disk answers again: the act ends as with no fault.
        QVERIFY2(deNovo.recusa.isEmpty() && deNovo.dado == semFalha.dado,
                 qPrintable(QStringLiteral("after read %1: %2").arg(k).arg(deNovo.recusa)));
    }
    QVERIFY(recusas > 0);
    exigirAlcance(falhadas, alcance.split(QLatin1Char('|')));
}

QTEST_MAIN(TesteSerieLeituras)
#include "tst_SerieLeituras.moc"
