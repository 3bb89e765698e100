/*
 * Exercises stock deduction against a test database: sale lines go through baixarStockVenda or a
 * whole sale through registarVendaReal, single movements through stockAplicarMovimento, and the
 * active recipe is read with fichaAtiva. Small helpers insert items, recipe versions and
 * components with plain SQL and read the movements back as text. Each test sets up rows, calls one
 * method, then compares the item stock, the warehouse stock and the movement rows. init fixes the
 * clock on HOJE and cleanup releases it, and HOJE is also the date passed to the deduction calls,
 * so it decides which recipe version is active.
 */
#include "BdTeste.h"
#include "CapturaLog.h"
#include "I18n.h"
#include "Relogio.h"

#include <QTest>

namespace {
// Reference day: recipe versions dated after it are ignored, and one dated on it counts.
const QDate HOJE(2026, 3, 14);

// Inserts an item and returns the largest id in artigos, which is the new row because each test
// inserts one item at a time; baixaStock is stored as 1 or 0.
int novoArtigo(BdTeste &bd, const QString &codigo, const QString &designacao, double stock, bool baixaStock)
{
    bd.exec("INSERT INTO artigos (codigo, designacao, stock, baixa_stock) VALUES (?, ?, ?, ?)",
            {codigo, designacao, stock, baixaStock ? 1 : 0});
    return bd.valor("SELECT max(id) FROM artigos").toInt();
}

// Adds a recipe version starting on dataInicio (yyyy-mm-dd text), with rendimento as the portions
// one batch makes, and returns its id the same way as novoArtigo.
int novaVersao(BdTeste &bd, int artigoId, const QString &dataInicio, double rendimento)
{
    bd.exec("INSERT INTO ficha_versoes (artigo_id, data_inicio, rendimento) VALUES (?, ?, ?)",
            {artigoId, dataInicio, rendimento});
    return bd.valor("SELECT max(id) FROM ficha_versoes").toInt();
}

// Adds an ingredient to a version; quantidade is per batch, so each portion sold takes quantidade
// divided by the version's rendimento.
void novoComponente(BdTeste &bd, int artigoId, int versaoId, int ingredienteId, double quantidade)
{
    bd.exec("INSERT INTO artigo_componentes (artigo_id, versao_id, ingrediente_id, quantidade) VALUES (?, ?, ?, ?)",
            {artigoId, versaoId, ingredienteId, quantidade});
}

// Builds a sale line; precoUnit 2.0 matches the 2.0 cash payment in the full-sale tests, so one
// unit sold is paid exactly.
ItemComanda linhaDe(int artigoId, const QString &designacao, double qtd)
{
    ItemComanda i;
    i.artigoId = artigoId;
    i.designacao = designacao;
    i.quantidade = qtd;
    i.precoUnit = 2.0;
    return i;
}

// "designacao:qtd" of every movement, in order.
QString movimentos(BdTeste &bd)
{
    // The inner ORDER BY id keeps insertion order so whole sequences can be compared; with no
    // movements the tests expect an empty string.
    return bd.valor("SELECT group_concat(designacao || ':' || qtd, ' ') FROM (SELECT * FROM stock_movimentos ORDER BY id)")
        .toString();
}
} // namespace

// Each private slot is a Qt Test case, and a slot ending in _data feeds rows to the slot of the
// same name without that suffix.
class TesteBaixaStock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void receitas_data();
    void receitas();
    void duasVersoesNoMesmoDia();
    void artigoSemReceita();
    void textosDoArtigoNoMovimento_data();
    void textosDoArtigoNoMovimento();
    void semArmazemAtivo();
    void linhasQueNaoCorrespondem();
    void movimentoTudoOuNada();
    void vendaComReceita();
    void receitaNomeadaDuasVezes();
    void movimentoAvulso();
    void movimentoDeArtigoInexistente();
    void movimentoAvulsoTudoOuNada_data();
    void movimentoAvulsoTudoOuNada();
};

void TesteBaixaStock::init()
{
    // Movements written during a test get a known time, and cleanup must release the clock so no
    // fixed time leaks into later tests.
    Relogio::fixar(QDateTime(HOJE, QTime(12, 30, 5)));
}

void TesteBaixaStock::cleanup()
{
    Relogio::libertar();
}

void TesteBaixaStock::receitas_data()
{
    QTest::addColumn<QString>("dataVersao");   // empty: no recipe
    QTest::addColumn<double>("rendimento");
    QTest::addColumn<double>("porLote");       // 0: version without components
    QTest::addColumn<bool>("ingredienteControla");
    QTest::addColumn<bool>("artigoControla");
    QTest::addColumn<double>("qtdLinha");
    QTest::addColumn<QString>("esperado");
    // 0.25 per batch over 4 portions is 0.0625 per Bolo, stored rounded to three decimals as
    // -0.063; the next row gives 0.5 / 2 * 3 = 0.75.
    QTest::newRow("4 porcoes, 0.25, uma vendida") << "2026-03-14" << 4.0 << 0.25 << true << true << 1.0 << "Farinha:-0.063";
    QTest::newRow("quantidade da linha escala") << "2026-03-01" << 2.0 << 0.5 << true << false << 3.0 << "Farinha:-0.75";
    // A version starting the day after HOJE is not active, so the Bolo itself moves by the line
    // quantity.
    QTest::newRow("versao de amanha ignorada") << "2026-03-15" << 4.0 << 0.25 << true << true << 1.0 << "Bolo:-1";
    // A yield of 0 is treated as 1, so the whole 0.25 per batch comes off for one sale.
    QTest::newRow("rendimento 0 conta 1") << "2026-03-14" << 0.0 << 0.25 << true << true << 1.0 << "Farinha:-0.25";
    QTest::newRow("versao sem componentes usa o artigo") << "2026-03-14" << 4.0 << 0.0 << true << true << 2.0 << "Bolo:-2";
    // Once a recipe applies, only flagged ingredients move; the Bolo is not deducted even though
    // it is flagged, so nothing is written.
    QTest::newRow("ingrediente sem controlo") << "2026-03-14" << 4.0 << 0.25 << false << true << 1.0 << "";
    // 0.0004 per portion rounds to zero at three decimals, and a zero quantity writes no movement.
    QTest::newRow("arredonda a zero") << "2026-03-14" << 1.0 << 0.0004 << true << true << 1.0 << "";
    QTest::newRow("sem receita nem controlo") << "" << 1.0 << 0.0 << true << false << 1.0 << "";
    QTest::newRow("quantidade 0") << "" << 1.0 << 0.0 << true << true << 0.0 << "";
}

// Each row builds Bolo and Farinha with stock 10 and an optional version and component, then sells
// one line. It expects no errors, the listed movements, and one warehouse stock row exactly when a
// movement was written.
void TesteBaixaStock::receitas()
{
    QFETCH(QString, dataVersao);
    QFETCH(double, rendimento);
    QFETCH(double, porLote);
    QFETCH(bool, ingredienteControla);
    QFETCH(bool, artigoControla);
    QFETCH(double, qtdLinha);
    QFETCH(QString, esperado);
    BdTeste bd;
    const int bolo = novoArtigo(bd, "B1", "Bolo", 10, artigoControla);
    const int farinha = novoArtigo(bd, "F1", "Farinha", 10, ingredienteControla);
    if (!dataVersao.isEmpty()) {
        const int versao = novaVersao(bd, bolo, dataVersao, rendimento);
        if (porLote > 0)
            novoComponente(bd, bolo, versao, farinha, porLote);
    }
    // After the lines come the document id, type, series, number, operator number and the date
    // that picks the recipe.
    const QStringList erros = bd.db()->baixarStockVenda({linhaDe(bolo, "Bolo", qtdLinha)}, 1, "FS", "260001A", 1, 7, HOJE);
    QVERIFY(erros.isEmpty());
    QCOMPARE(movimentos(bd), esperado);
    QCOMPARE(bd.valor("SELECT count(*) FROM stock_armazem").toInt(), esperado.isEmpty() ? 0 : 1);
}

// Two versions start on the same day; fichaAtiva is expected to pick the one inserted second,
// returning its yield 1 and only its Acucar component with its flag.
void TesteBaixaStock::duasVersoesNoMesmoDia()
{
    BdTeste bd;
    const int bolo = novoArtigo(bd, "B1", "Bolo", 0, true);
    const int farinha = novoArtigo(bd, "F1", "Farinha", 0, true);
    const int acucar = novoArtigo(bd, "A1", "Acucar", 0, true);
    novoComponente(bd, bolo, novaVersao(bd, bolo, "2026-03-10", 1), farinha, 1);
    novoComponente(bd, bolo, novaVersao(bd, bolo, "2026-03-10", 1), acucar, 1);
    QList<FichaComponente> componentes;
    QCOMPARE(bd.db()->fichaAtiva(bolo, componentes, HOJE), 1.0);
    QCOMPARE(componentes.size(), 1);
    QCOMPARE(componentes.first().designacao, QString("Acucar"));
    QCOMPARE(componentes.first().baixaStock, true);
}

// Without a recipe the item moves by the line quantity: stock 1 becomes 1 - 2.5 = -1.5, while the
// new warehouse row starts at zero and reaches -2.5. The two stocks are kept apart and may both go
// negative.
void TesteBaixaStock::artigoSemReceita()
{
    BdTeste bd;
    const int artigo = novoArtigo(bd, "Q1", "Queijo", 1, true);
    const int armazem = bd.db()->armazemPrincipalId();
    QVERIFY(armazem > 0);
    QVERIFY(bd.db()->baixarStockVenda({linhaDe(artigo, "Queijo", 2.5)}, 42, "FS", "260001A", 3, 7, HOJE).isEmpty());
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {artigo}).toDouble(), -1.5);
    QCOMPARE(bd.valor("SELECT stock FROM stock_armazem WHERE artigo_id = ? AND armazem_id = ?", {artigo, armazem}).toDouble(),
             -2.5);
    // The movement records the item's stock before and after (1 and -1.5), the document fields as
    // passed, no observation and a 36-character uid.
    QCOMPARE(bd.valor("SELECT artigo_id || '|' || armazem_id || '|' || codigo || '|' || designacao || '|' || tipo || '|' || "
                      "qtd || '|' || stock_antes || '|' || stock_depois || '|' || doc_id || '|' || doc_type || '|' || "
                      "doc_serie || '|' || numero || '|' || num_operador || '|' || coalesce(obs, 'NULL') || '|' || "
                      "length(uid) FROM stock_movimentos").toString(),
             QStringLiteral("%1|%2|Q1|Queijo|venda|-2.5|1|-1.5|42|FS|260001A|3|7|NULL|36").arg(artigo).arg(armazem));

    // A second sale adds to the same warehouse row: -2.5 - 1 = -3.5.
    QVERIFY(bd.db()->baixarStockVenda({linhaDe(artigo, "Queijo", 1)}, 43, "FS", "260001A", 4, 7, HOJE).isEmpty());
    QCOMPARE(bd.valor("SELECT stock FROM stock_armazem WHERE artigo_id = ?", {artigo}).toDouble(), -3.5);
}

void TesteBaixaStock::textosDoArtigoNoMovimento_data()
{
    QTest::addColumn<QVariant>("codigo");
    QTest::addColumn<QString>("designacao");
    QTest::addColumn<QString>("esperado");   // quote(codigo)|designacao|stock_antes of the movement
    QTest::newRow("acentos e simbolos") << QVariant("Ç1") << "Açúcar mascavado ☕ 5€" << "'Ç1'|Açúcar mascavado ☕ 5€|2.75";
    // A QString-typed QVariant with no value leaves the item without a code, which the movement is
    // expected to hold as NULL.
    QTest::newRow("codigo nulo") << QVariant(QMetaType(QMetaType::QString)) << "Sal" << "NULL|Sal|2.75";
    QTest::newRow("designacao vazia") << QVariant("V1") << "" << "'V1'||2.75";
}

// The movement copies the item's code and description as stored, in any
// alphabet, a missing code as NULL, and its stock before with the decimals.
void TesteBaixaStock::textosDoArtigoNoMovimento()
{
    QFETCH(QVariant, codigo);
    QFETCH(QString, designacao);
    QFETCH(QString, esperado);
    BdTeste bd;
    // The sale line carries a different description, so the expected text can only come from the
    // stored item.
    bd.exec("INSERT INTO artigos (codigo, designacao, stock, baixa_stock) VALUES (?, ?, 2.75, 1)", {codigo, designacao});
    const int artigo = bd.valor("SELECT max(id) FROM artigos").toInt();
    QVERIFY(bd.db()->baixarStockVenda({linhaDe(artigo, "Linha", 1)}, 1, "FS", "260001A", 1, 7, HOJE).isEmpty());
    QCOMPARE(bd.valor("SELECT quote(codigo) || '|' || designacao || '|' || stock_antes FROM stock_movimentos").toString(),
             esperado);
}

// With every warehouse inactive, armazemPrincipalId returns 0.
void TesteBaixaStock::semArmazemAtivo()
{
    BdTeste bd;
    bd.exec("UPDATE armazens SET ativo = 0");
    QCOMPARE(bd.db()->armazemPrincipalId(), 0);
    const int artigo = novoArtigo(bd, "Q1", "Queijo", 5, true);
    // The warehouse, document id 0 and operator 0 are stored as NULL and no warehouse stock row is
    // made, yet the item's stock still drops from 5 to 4.
    QVERIFY(bd.db()->baixarStockVenda({linhaDe(artigo, "Queijo", 1)}, 0, "", "", 0, 0, HOJE).isEmpty());
    QCOMPARE(bd.valor("SELECT coalesce(armazem_id, 'NULL') || '|' || coalesce(doc_id, 'NULL') || '|' || doc_type || '|' || "
                      "coalesce(num_operador, 'NULL') FROM stock_movimentos").toString(),
             QString("NULL|NULL||NULL"));
    QCOMPARE(bd.contar("stock_armazem"), 0);
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {artigo}).toDouble(), 4.0);
}

// A line is matched by artigoId, or when that is 0 by its code with surrounding spaces trimmed, so
// "  ABC " finds ABC. A line with neither, an id with no item, and a quantity of 0 are each logged
// and skipped without adding to the returned errors.
void TesteBaixaStock::linhasQueNaoCorrespondem()
{
    BdTeste bd;
    const int artigo = novoArtigo(bd, "ABC", "Agua", 5, true);
    CapturaLog log;
    ItemComanda porCodigo = linhaDe(0, "Agua", 1);
    porCodigo.codigo = "  ABC ";
    ItemComanda semNada = linhaDe(0, "Sem codigo", 1);
    ItemComanda inexistente = linhaDe(9999, "Fantasma", 1);
    QVERIFY(bd.db()->baixarStockVenda({porCodigo, semNada, inexistente, linhaDe(artigo, "Agua", 0)}, 1, "FS",
                                      "260001A", 1, 7, HOJE).isEmpty());
    QCOMPARE(movimentos(bd), QString("Agua:-1"));
    QVERIFY(log.contem("Stock: item sem artigo_id nem código — Sem codigo — stock não desconta."));
    QVERIFY(log.contem("Stock: artigo NÃO encontrado (artigo_id= 9999 codigo=  designacao= Fantasma ) — stock não desconta."));
    QVERIFY(log.contem("Stock: item ignorado (qtd<=0) — designacao= Agua"));
}

void TesteBaixaStock::movimentoTudoOuNada()
{
    BdTeste bd;
    const int artigo = novoArtigo(bd, "Q1", "Queijo", 5, true);
    // The trigger makes every movement insert fail, to check that a deduction writes all of its
    // rows or none.
    bd.exec("CREATE TRIGGER t_mov BEFORE INSERT ON stock_movimentos BEGIN SELECT RAISE(ABORT, 'movimento recusado'); END");
    const QStringList erros = bd.db()->baixarStockVenda({linhaDe(artigo, "Queijo", 1)}, 1, "FS", "260001A", 1, 7, HOJE);
    // The failure comes back as one "artigo <id>: message" entry, and the item stock, warehouse
    // stock and movements are all left as they were.
    QCOMPARE(erros.size(), 1);
    QVERIFY2(erros.first().startsWith(QStringLiteral("artigo %1: movimento recusado").arg(artigo)), qPrintable(erros.first()));
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {artigo}).toDouble(), 5.0);
    QCOMPARE(bd.contar("stock_armazem"), 0);
    QCOMPARE(bd.contar("stock_movimentos"), 0);

    // Inside a sale the failed movement is logged and the sale stands.
    bd.exec("INSERT INTO caixa_sessao (posto, estado, uid) VALUES (1, 'aberta', 's1')");
    CapturaLog log;
    ItemComanda item = linhaDe(artigo, "Queijo", 1);
    // A deduction error inside a sale is only logged under the new document id: r.ok still holds,
    // one document exists and the stock stays at 5.
    const VendaResult r = bd.db()->registarVendaReal(0, {item}, {{"cash", 2.0, 2.0}}, 7, {}, "", "", "", "", "");
    QVERIFY2(r.ok, qPrintable(r.erro));
    QVERIFY(log.contem(QStringLiteral("Stock: erro na baixa (doc %1 ): artigo %2: movimento recusado").arg(r.docId).arg(artigo)));
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {artigo}).toDouble(), 5.0);
    QCOMPARE(bd.contar("docs"), 1);
}

void TesteBaixaStock::vendaComReceita()
{
    BdTeste bd;
    bd.exec("INSERT INTO caixa_sessao (posto, estado, uid) VALUES (1, 'aberta', 's1')");
    const int bolo = novoArtigo(bd, "B1", "Bolo", 0, true);
    const int farinha = novoArtigo(bd, "F1", "Farinha", 2, true);
    // One batch makes 4 portions and uses 0.25 Farinha.
    novoComponente(bd, bolo, novaVersao(bd, bolo, "2026-03-14", 4), farinha, 0.25);
    const VendaResult r = bd.db()->registarVendaReal(0, {linhaDe(bolo, "Bolo", 1)}, {{"cash", 2.0, 2.0}}, 7, {}, "", "",
                                                     "", "", "");
    QVERIFY2(r.ok, qPrintable(r.erro));
    // Through a real sale the movement takes the new document's id, type FS, series 260001A and
    // number 1, with obs naming the recipe. Farinha goes 2 - 0.063 = 1.937, while the Bolo,
    // deducted through its recipe, stays at 0.
    QCOMPARE(bd.valor("SELECT artigo_id || '|' || qtd || '|' || stock_antes || '|' || stock_depois || '|' || doc_id || '|' || "
                      "doc_type || '|' || doc_serie || '|' || numero || '|' || obs FROM stock_movimentos").toString(),
             QStringLiteral("%1|-0.063|2|1.937|%2|FS|260001A|1|Ficha: Bolo").arg(farinha).arg(r.docId));
    QCOMPARE(bd.contar("stock_movimentos"), 1);
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {bolo}).toDouble(), 0.0);
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {farinha}).toDouble(), 1.937);
}

// The catalogue of a sale is read in one statement whatever names the lines:
// an item named by id and again by code still gives its recipe once per line,
// ingredients in the recipe's order, each from the stock the one before left.
void TesteBaixaStock::receitaNomeadaDuasVezes()
{
    BdTeste bd;
    const int bolo = novoArtigo(bd, "B1", "Bolo", 0, true);
    const int farinha = novoArtigo(bd, "F1", "Farinha", 10, true);
    const int acucar = novoArtigo(bd, "A1", "Acucar", 10, true);
    const int versao = novaVersao(bd, bolo, "2026-03-01", 1);
    novoComponente(bd, bolo, versao, acucar, 1);
    novoComponente(bd, bolo, versao, farinha, 0.5);
    ItemComanda porCodigo = linhaDe(0, "Bolo", 2);
    porCodigo.codigo = " B1 ";
    // The middle line has no id and is found by its trimmed code; its quantity of 2 doubles each
    // ingredient.
    QVERIFY(bd.db()->baixarStockVenda({linhaDe(bolo, "Bolo", 1), porCodigo, linhaDe(bolo, "Bolo", 1)}, 1, "FS",
                                      "260001A", 1, 7, HOJE).isEmpty());
    QCOMPARE(movimentos(bd), QString("Acucar:-1 Farinha:-0.5 Acucar:-2 Farinha:-1 Acucar:-1 Farinha:-0.5"));
    // Each stock_antes is what the previous movement on that ingredient left: Acucar 10, 9, 7 and
    // Farinha 10, 9.5, 8.5. Acucar ends at 10 - 1 - 2 - 1 = 6.
    QCOMPARE(bd.valor("SELECT group_concat(stock_antes, ' ') FROM (SELECT * FROM stock_movimentos ORDER BY id)").toString(),
             QString("10 10 9 9.5 7 8.5"));
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {acucar}).toDouble(), 6.0);
}

// A movement on its own, of any type: the item's and the warehouse's stock
// move by the quantity and the row records the type and the document.
void TesteBaixaStock::movimentoAvulso()
{
    BdTeste bd;
    const int artigo = novoArtigo(bd, "Q1", "Queijo", 5, true);
    const int armazem = bd.db()->armazemPrincipalId();
    // Arguments are item, warehouse, signed quantity, type, document id, document type, series,
    // number, operator and observation; an empty string back means success.
    QCOMPARE(bd.db()->stockAplicarMovimento(artigo, armazem, -2, "quebra", 0, "", "", 0, 7, "caiu"), QString());
    QCOMPARE(bd.db()->stockAplicarMovimento(artigo, armazem, 4.5, "entrada", 12, "FS", "260001A", 3, 0, ""), QString());
    // Item stock is 5 - 2 + 4.5 = 7.5; the warehouse had no row, so it goes 0 - 2 + 4.5 = 2.5.
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {artigo}).toDouble(), 7.5);
    QCOMPARE(bd.valor("SELECT stock FROM stock_armazem WHERE artigo_id = ? AND armazem_id = ?", {artigo, armazem}).toDouble(),
             2.5);
    // Document id 0, operator 0 and an empty observation are stored as NULL, while a number of 0
    // is kept as 0.
    QCOMPARE(bd.valor("SELECT group_concat(row, ' ') FROM (SELECT armazem_id || '|' || tipo || '|' || qtd || '|' || "
                      "stock_antes || '|' || stock_depois || '|' || coalesce(doc_id, 'NULL') || '|' || doc_type || '|' || "
                      "numero || '|' || coalesce(num_operador, 'NULL') || '|' || coalesce(obs, 'NULL') AS row "
                      "FROM stock_movimentos ORDER BY id)").toString(),
             QStringLiteral("%1|quebra|-2|5|3|NULL||0|7|caiu %1|entrada|4.5|3|7.5|12|FS|3|NULL|NULL").arg(armazem));
}

void TesteBaixaStock::movimentoDeArtigoInexistente()
{
    BdTeste bd;
    // An unknown id returns the translated not-found message, while id 0 returns an empty string;
    // neither writes a movement or a warehouse row.
    QCOMPARE(bd.db()->stockAplicarMovimento(9999, bd.db()->armazemPrincipalId(), -1, "venda", 1, "FS", "260001A", 1, 7, ""),
             t(QStringLiteral("erro.artigo_nao_encontrado")));
    QCOMPARE(bd.db()->stockAplicarMovimento(0, bd.db()->armazemPrincipalId(), -1, "venda", 1, "FS", "260001A", 1, 7, ""),
             QString());
    QCOMPARE(bd.contar("stock_movimentos"), 0);
    QCOMPARE(bd.contar("stock_armazem"), 0);
}

void TesteBaixaStock::movimentoAvulsoTudoOuNada_data()
{
    QTest::addColumn<QString>("gatilho");   // empty: none
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("dentroDeTransacao");
    QTest::addColumn<QString>("erroContem");
    // Each trigger aborts a different write, so the test can check that the other writes of the
    // step are undone too.
    const QString recusaMovimento =
        "CREATE TRIGGER t_mov BEFORE INSERT ON stock_movimentos BEGIN SELECT RAISE(ABORT, 'movimento recusado'); END";
    const QString recusaArmazem =
        "CREATE TRIGGER t_arm BEFORE UPDATE ON stock_armazem BEGIN SELECT RAISE(ABORT, 'armazem recusado'); END";
    QTest::newRow("linha do movimento recusada") << recusaMovimento << "ajuste" << false << "movimento recusado";
    QTest::newRow("stock do armazem recusado") << recusaArmazem << "ajuste" << false << "armazem recusado";
    // An unknown type is refused by a CHECK constraint, and the returned error carries its
    // message.
    QTest::newRow("tipo desconhecido") << "" << "roubo" << false << "CHECK";
    QTest::newRow("dentro de uma transacao") << recusaMovimento << "ajuste" << true << "movimento recusado";
}

// A step that fails leaves the item and the warehouse as they were, and the
// caller's own transaction goes on with what it had written.
void TesteBaixaStock::movimentoAvulsoTudoOuNada()
{
    QFETCH(QString, gatilho);
    QFETCH(QString, tipo);
    QFETCH(bool, dentroDeTransacao);
    QFETCH(QString, erroContem);
    BdTeste bd;
    const int artigo = novoArtigo(bd, "Q1", "Queijo", 5, true);
    const int armazem = bd.db()->armazemPrincipalId();
    // The warehouse row starts at 5, so an undone update can be told apart from a change.
    bd.exec("INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (?, ?, 5)", {artigo, armazem});
    if (!gatilho.isEmpty())
        bd.exec(gatilho);
    if (dentroDeTransacao) {
        // The caller's own transaction changes the description first; after the failed movement,
        // COMMIT is expected to keep that change while both stocks stay at 5 and no movement
        // remains.
        bd.exec("BEGIN");
        bd.exec("UPDATE artigos SET designacao = 'Queijo fresco' WHERE id = ?", {artigo});
    }
    const QString erro = bd.db()->stockAplicarMovimento(artigo, armazem, -2, tipo, 1, "FS", "260001A", 1, 7, "");
    QVERIFY2(erro.contains(erroContem), qPrintable(erro));
    if (dentroDeTransacao)
        bd.exec("COMMIT");
    QCOMPARE(bd.valor("SELECT stock FROM artigos WHERE id = ?", {artigo}).toDouble(), 5.0);
    QCOMPARE(bd.valor("SELECT stock FROM stock_armazem WHERE artigo_id = ?", {artigo}).toDouble(), 5.0);
    QCOMPARE(bd.contar("stock_movimentos"), 0);
    QCOMPARE(bd.valor("SELECT designacao FROM artigos WHERE id = ?", {artigo}).toString(),
             QString(dentroDeTransacao ? "Queijo fresco" : "Queijo"));
}

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TesteBaixaStock)
#include "tst_BaixaStock.moc"
