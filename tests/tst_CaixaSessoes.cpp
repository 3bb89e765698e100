/*
 * Tests the cash-drawer session of a terminal from opening to close. caixaAbrir opens it with a
 * float. caixaEstado works out the balance from that float, the session's cash sales and its
 * counted caixa rows. caixaMovimento records withdrawals, and caixaFechar closes the session with
 * or without a count. Most tests open a session on terminal 1 through abrirSessao, which pins the
 * opening to 10:00:00 on 2025-03-10 so that documents can be placed inside or outside it. Other
 * tests cover refusals and their translated texts, the bounds on amounts, session dates, how much
 * of docs the balance reads, and the map-returning adapters for QML.
 */
#include "BdTeste.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "SondaSqlite.h"

#include <QDate>
#include <QTest>

#include <limits>

namespace {
const QString ABERTURA = "2025-03-10 10:00:00";

// Opens a session on terminal 1 and moves its opening to a known second.
int abrirSessao(BdTeste &bd, double fundo, int operador = 7)
{
    QString erro;
    // A failed open only warns, so the test goes on and fails on its own checks. The opening time
    // is then pinned so that documents dated 2025-03-10 from 10:00:00 onwards count.
    if (!bd.db()->caixaAbrir(operador, fundo, erro, 1))
        qWarning("abrirSessao: %s", qPrintable(erro));
    const int id = bd.db()->caixaSessaoAbertaId(1);
    bd.exec("UPDATE caixa_sessao SET data_abertura = ? WHERE id = ?", {ABERTURA, id});
    return id;
}

// A cash sale of `valor` paid in one cash part, inside the session.
void venderEmNumerario(BdTeste &bd, double valor)
{
    // num_form_pag 2 with one method-2 CASH payment, at 11:00 inside the pinned period.
    const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2025-03-10"}, {"h_doc", "11:00:00"},
                                               {"num_form_pag", 2}, {"tot_valor", valor}});
    DocsTeste::inserirPagamento(bd, doc, 2, "CASH", valor);
}

// Float 50.00, a cash sale of 12.30 and a "Sangria" of 20.00.
int sessaoComSangria(BdTeste &bd)
{
    // Balance 50.00 + 12.30 - 20.00 = 42.30, which several tests build on.
    const int sessao = abrirSessao(bd, 50.0);
    venderEmNumerario(bd, 12.30);
    QString erro;
    if (!bd.db()->caixaMovimento(7, "Sangria", 20.0, QString(), erro, 1))
        qWarning("sessaoComSangria: %s", qPrintable(erro));
    return sessao;
}
}

class TesteCaixaSessoes : public QObject
{
    Q_OBJECT
private slots:
    void abrirGuardaFundoEmCentimos_data();
    void abrirGuardaFundoEmCentimos();
    void abrirComSessaoAbertaRecusa();
    void abrirRecusaQuandoNaoSabeSeHaSessao();
    void sessaoAbertaIdSemLinhasEZero();
    void estadoSemSessaoFicaVazio();
    void estadoLeOperadorEData();
    void vendasNumerarioContamNoSaldo_data();
    void vendasNumerarioContamNoSaldo();
    void sangriaGravaLinhaNegativa();
    void movimentoAcimaDoSaldoRecusa();
    void movimentoIgualAoSaldoDeixaZero();
    void movimentosRecusados_data();
    void movimentosRecusados();
    void descricaoDoMovimento_data();
    void descricaoDoMovimento();
    void numeracaoLidECont();
    void movimentosForaDoCaixaNaoContam();
    void fecharComContagem();
    void fecharSemContagem();
    void fecharSemSessaoRecusa();
    void fecharSessaoJaFechadaRecusa();
    void fundoEContagemForaDosLimites_data();
    void fundoEContagemForaDosLimites();
    void datasSessao();
    void saldoLeSoOPeriodoDaSessao();
    void adaptadores();
};

void TesteCaixaSessoes::abrirGuardaFundoEmCentimos_data()
{
    QTest::addColumn<double>("fundo");
    QTest::addColumn<double>("guardado");
    // Negative floats are stored as 0 and the rest rounded to cents with halves going up, so 0.125
    // becomes 0.13. -999999999.99 is still within bounds, so it is clamped to 0 rather than
    // refused.
    QTest::newRow("negativo conta 0") << -5.0 << 0.0;
    QTest::newRow("metade arredonda para cima") << 0.125 << 0.13;
    QTest::newRow("zero e valido") << 0.0 << 0.0;
    QTest::newRow("valor normal") << 50.0 << 50.0;
    QTest::newRow("logo abaixo do limite") << 999999999.99 << 999999999.99;
    QTest::newRow("negativo abaixo do limite conta 0") << -999999999.99 << 0.0;
}

void TesteCaixaSessoes::abrirGuardaFundoEmCentimos()
{
    QFETCH(double, fundo);
    QFETCH(double, guardado);
    BdTeste bd;
    QString erro;
    QVERIFY(bd.db()->caixaAbrir(7, fundo, erro, 1));
    // Besides the float, the row holds the state, terminal, operator, a 36-character uid, and an
    // opening time in SQLite's canonical form on today's local date.
    QCOMPARE(bd.valor("SELECT saldo_inicial FROM caixa_sessao").toDouble(), guardado);
    QCOMPARE(bd.valor("SELECT estado FROM caixa_sessao").toString(), QString("aberta"));
    QCOMPARE(bd.valor("SELECT posto FROM caixa_sessao").toInt(), 1);
    QCOMPARE(bd.valor("SELECT operador_abertura FROM caixa_sessao").toInt(), 7);
    QCOMPARE(bd.valor("SELECT length(uid) FROM caixa_sessao").toInt(), 36);
    QCOMPARE(bd.valor("SELECT data_abertura = datetime(data_abertura) AND"
                      " date(data_abertura) = date('now','localtime') FROM caixa_sessao").toInt(), 1);
    // With no sales or movements yet, the balance equals the float.
    const CaixaInfo info = bd.db()->caixaEstado(1);
    QVERIFY(info.aberta);
    QCOMPARE(info.saldoInicial, guardado);
    QCOMPARE(info.saldo, guardado);
}

void TesteCaixaSessoes::abrirComSessaoAbertaRecusa()
{
    BdTeste bd;
    abrirSessao(bd, 10.0);
    QString erro;
    // A second open on the same terminal is refused with erro.caixa_ja_aberta and writes no row.
    QVERIFY(!bd.db()->caixaAbrir(7, 20.0, erro, 1));
    QCOMPARE(erro, t("erro.caixa_ja_aberta"));
    QCOMPARE(bd.contar("caixa_sessao"), 1);
    // another terminal keeps its own drawer
    QVERIFY(bd.db()->caixaAbrir(7, 20.0, erro, 2));
    QCOMPARE(bd.contar("caixa_sessao"), 2);
}

void TesteCaixaSessoes::abrirRecusaQuandoNaoSabeSeHaSessao()
{
    BdTeste bd;
    abrirSessao(bd, 10.0);
    // Denying the read of caixa_sessao.id makes the lookup fail. It then returns -1, meaning
    // unknown, as opposed to 0 for none. caixaAbrir refuses in that state instead of opening, and
    // passes on the text of ultimoErro.
    SondaSqlite sonda(bd.sql());
    sonda.negarLeitura("caixa_sessao", "id");
    QCOMPARE(bd.db()->caixaSessaoAbertaId(1), -1);
    QString erro;
    QVERIFY(!bd.db()->caixaAbrir(7, 20.0, erro, 1));
    QVERIFY(!erro.isEmpty());
    QCOMPARE(erro, bd.db()->ultimoErro());
    QCOMPARE(bd.contar("caixa_sessao"), 1);
}

void TesteCaixaSessoes::sessaoAbertaIdSemLinhasEZero()
{
    BdTeste bd;
    // 0 means no open session on that terminal; terminal 2 still has none after terminal 1 opens.
    QCOMPARE(bd.db()->caixaSessaoAbertaId(1), 0);
    const int sessao = abrirSessao(bd, 0.0);
    QVERIFY(sessao > 0);
    QCOMPARE(bd.db()->caixaSessaoAbertaId(2), 0);
}

void TesteCaixaSessoes::estadoSemSessaoFicaVazio()
{
    BdTeste bd;
    // With no session, every field keeps its empty or zero value.
    const CaixaInfo info = bd.db()->caixaEstado(1);
    QVERIFY(!info.aberta);
    QCOMPARE(info.sessaoId, 0);
    QVERIFY(info.dataAbertura.isEmpty());
    QVERIFY(info.operador.isEmpty());
    QCOMPARE(info.saldoInicial, 0.0);
    QCOMPARE(info.saldo, 0.0);

    // a failing query reads as closed and leaves the driver's text behind
    abrirSessao(bd, 5.0);
    SondaSqlite sonda(bd.sql());
    sonda.negarLeitura("caixa_sessao", "saldo_inicial");
    QVERIFY(!bd.db()->caixaEstado(1).aberta);
    QVERIFY2(bd.db()->ultimoErro().contains("prohibited"), qPrintable(bd.db()->ultimoErro()));
}

void TesteCaixaSessoes::estadoLeOperadorEData()
{
    BdTeste bd;
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, 'Ana', '7777')");
    const int sessao = abrirSessao(bd, 25.5);
    CaixaInfo info = bd.db()->caixaEstado(1);
    QCOMPARE(info.sessaoId, sessao);
    QCOMPARE(info.operador, QString("Ana"));
    QCOMPARE(info.dataAbertura, ABERTURA);

    // The operator's name is joined from utilizadores. Once the user row is gone, the session
    // stays open with an empty name.
    bd.exec("DELETE FROM utilizadores WHERE id = 7");
    info = bd.db()->caixaEstado(1);
    QVERIFY(info.aberta);
    QVERIFY(info.operador.isEmpty());
}

void TesteCaixaSessoes::vendasNumerarioContamNoSaldo_data()
{
    QTest::addColumn<QString>("pagamentos"); // "metodo:valor" separated by ";"
    QTest::addColumn<int>("numFormPag");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("posto");
    QTest::addColumn<int>("anulado");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("hora");
    QTest::addColumn<double>("saldo");

    // When payments exist, only the method-2 parts count, whatever num_form_pag says. With no
    // payments, num_form_pag 2 counts the whole total and 5 counts nothing.
    QTest::newRow("cartao e numerario conta a parte em numerario")
        << "1:10.00;2:5.50" << 9 << 15.50 << 1 << 0 << "2025-03-10" << "11:00:00" << 5.50;
    QTest::newRow("so cartao nao conta mesmo com forma 2")
        << "1:8.00" << 2 << 8.00 << 1 << 0 << "2025-03-10" << "11:00:00" << 0.0;
    QTest::newRow("sem pagamentos e forma 2 conta o total")
        << "" << 2 << 7.25 << 1 << 0 << "2025-03-10" << "11:00:00" << 7.25;
    QTest::newRow("sem pagamentos e forma 5 nao conta")
        << "" << 5 << 7.25 << 1 << 0 << "2025-03-10" << "11:00:00" << 0.0;
    QTest::newRow("dois pagamentos em numerario somam")
        << "2:3.00;2:4.10" << 2 << 7.10 << 1 << 0 << "2025-03-10" << "11:00:00" << 7.10;
    // The opening second counts and the one before it does not. Date and time are compared
    // together, so a later hour on the previous day stays out.
    QTest::newRow("no segundo da abertura conta")
        << "2:4.00" << 2 << 4.00 << 1 << 0 << "2025-03-10" << "10:00:00" << 4.00;
    QTest::newRow("um segundo antes nao conta")
        << "2:4.00" << 2 << 4.00 << 1 << 0 << "2025-03-10" << "09:59:59" << 0.0;
    QTest::newRow("dia anterior mais tarde nao conta")
        << "2:4.00" << 2 << 4.00 << 1 << 0 << "2025-03-09" << "23:00:00" << 0.0;
    QTest::newRow("dias depois conta")
        << "2:4.00" << 2 << 4.00 << 1 << 0 << "2025-03-12" << "08:00:00" << 4.00;
    // Voided documents and documents of another terminal never add to this terminal's balance.
    QTest::newRow("anulado nao conta")
        << "2:4.00" << 2 << 4.00 << 1 << 1 << "2025-03-10" << "11:00:00" << 0.0;
    QTest::newRow("outro posto nao conta")
        << "2:4.00" << 2 << 4.00 << 2 << 0 << "2025-03-10" << "11:00:00" << 0.0;
}

void TesteCaixaSessoes::vendasNumerarioContamNoSaldo()
{
    QFETCH(QString, pagamentos);
    QFETCH(int, numFormPag);
    QFETCH(double, total);
    QFETCH(int, posto);
    QFETCH(int, anulado);
    QFETCH(QString, data);
    QFETCH(QString, hora);
    QFETCH(double, saldo);
    BdTeste bd;
    abrirSessao(bd, 0.0);
    // The float is 0, so the balance is exactly the cash this one document adds.
    const int doc = DocsTeste::inserirDoc(bd, {{"posto", posto}, {"anulado", anulado}, {"d_doc", data},
                                               {"h_doc", hora}, {"num_form_pag", numFormPag},
                                               {"tot_valor", total}});
    // Each part reads method:value. Method 2 is labelled CASH and any other MB, so the label
    // always follows the method number.
    for (const QString &parte : pagamentos.split(';', Qt::SkipEmptyParts)) {
        const int metodo = parte.section(':', 0, 0).toInt();
        DocsTeste::inserirPagamento(bd, doc, metodo, metodo == 2 ? "CASH" : "MB",
                                    parte.section(':', 1, 1).toDouble());
    }
    QCOMPARE(bd.db()->caixaEstado(1).saldo, saldo);
}

void TesteCaixaSessoes::sangriaGravaLinhaNegativa()
{
    BdTeste bd;
    const int sessao = sessaoComSangria(bd);
    // 50.00 + 12.30 - 20.00 = 42.30.
    QCOMPARE(bd.db()->caixaEstado(1).saldo, 42.30);

    QCOMPARE(bd.contar("caixa"), 1);
    const QString linha = "SELECT %1 FROM caixa";
    // The withdrawal is stored as a negative amount. With no reason given, the description repeats
    // the type.
    QCOMPARE(bd.valor(linha.arg("valor")).toDouble(), -20.00);
    QCOMPARE(bd.valor(linha.arg("descricao")).toString(), QString("Sangria"));
    QCOMPARE(bd.valor(linha.arg("tipo")).toString(), QString("Sangria"));
    // tm S with mp 1 is the combination that movimentosForaDoCaixaNaoContam shows the balance
    // counts.
    QCOMPARE(bd.valor(linha.arg("tm")).toString(), QString("S"));
    QCOMPARE(bd.valor(linha.arg("mp")).toInt(), 1);
    QCOMPARE(bd.valor(linha.arg("doc_mov")).toString(), QString("M"));
    // cont and lid both start at 1 because caixa is empty; numeracaoLidECont shows how each one
    // continues.
    QCOMPARE(bd.valor(linha.arg("cont")).toInt(), 1);
    QCOMPARE(bd.valor(linha.arg("lid")).toInt(), 1);
    // xid and sessao_id both hold the session id.
    QCOMPARE(bd.valor(linha.arg("xid")).toInt(), sessao);
    QCOMPARE(bd.valor(linha.arg("sessao_id")).toInt(), sessao);
    QCOMPARE(bd.valor(linha.arg("posto")).toInt(), 1);
    QCOMPARE(bd.valor(linha.arg("operador")).toInt(), 7);
    QCOMPARE(bd.valor(linha.arg("tipo_doc")).toInt(), 0);
    QCOMPARE(bd.valor(linha.arg("numero")).toInt(), 0);
    QCOMPARE(bd.valor(linha.arg("des_info")).toString(), QString(""));
    // uid has 36 characters, d is today's local date and h is an 8-character time.
    QCOMPARE(bd.valor(linha.arg("length(uid)")).toInt(), 36);
    QCOMPARE(bd.valor(linha.arg("d = date('now','localtime')")).toInt(), 1);
    QCOMPARE(bd.valor(linha.arg("length(h)")).toInt(), 8);
}

void TesteCaixaSessoes::movimentoAcimaDoSaldoRecusa()
{
    BdTeste bd;
    sessaoComSangria(bd);
    QString erro;
    // One cent over the 42.30 balance is refused. The message shows the balance with the euro sign
    // and two decimals, and the second check pins the Portuguese text of that key.
    QVERIFY(!bd.db()->caixaMovimento(7, "Sangria", 42.31, QString(), erro, 1));
    QCOMPARE(erro, t("erro.valor_superior_saldo", {{"valor", QString("€42.30")}}));
    QCOMPARE(erro, QString("Valor superior ao saldo em caixa (€42.30)."));
    QCOMPARE(bd.contar("caixa"), 1);
}

void TesteCaixaSessoes::movimentoIgualAoSaldoDeixaZero()
{
    BdTeste bd;
    sessaoComSangria(bd);
    QString erro;
    // Taking exactly the balance is allowed and leaves 0.00.
    QVERIFY2(bd.db()->caixaMovimento(7, "Saída", 42.30, "Pagamento ao fornecedor", erro, 1), qPrintable(erro));
    QCOMPARE(bd.db()->caixaEstado(1).saldo, 0.0);
}

void TesteCaixaSessoes::movimentosRecusados_data()
{
    QTest::addColumn<bool>("comSessao");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("chave");
    QTest::newRow("sem sessao aberta") << false << 5.0 << "erro.caixa_nao_aberta";
    // Amounts are rounded to cents before the positive check, so 0.004 counts as zero. -inf and
    // -1e9 get the same non-positive message.
    QTest::newRow("zero") << true << 0.0 << "caixa.valor_msg";
    QTest::newRow("arredonda para zero") << true << 0.004 << "caixa.valor_msg";
    QTest::newRow("negativo") << true << -3.0 << "caixa.valor_msg";
    // Beyond what a document's payments carry, with a float as large.
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, +inf and amounts that reach 1e9 after rounding, such as 999999999.996, get the bounds
    // message instead.
    QTest::newRow("NaN") << true << std::numeric_limits<double>::quiet_NaN() << "erro.documento_fora_limites";
    QTest::newRow("+inf") << true << inf << "erro.documento_fora_limites";
    QTest::newRow("-inf") << true << -inf << "caixa.valor_msg";
    QTest::newRow("1e9") << true << 1e9 << "erro.documento_fora_limites";
    QTest::newRow("arredonda para 1e9") << true << 999999999.996 << "erro.documento_fora_limites";
    QTest::newRow("-1e9") << true << -1e9 << "caixa.valor_msg";
    QTest::newRow("1e12") << true << 1e12 << "erro.documento_fora_limites";
}

void TesteCaixaSessoes::movimentosRecusados()
{
    QFETCH(bool, comSessao);
    QFETCH(double, valor);
    QFETCH(QString, chave);
    BdTeste bd;
    if (comSessao) {
        // A float as large, as stored before floats were bounded, so the
        // balance is not what refuses.
        const int sessao = abrirSessao(bd, 1.0);
        bd.exec("UPDATE caixa_sessao SET saldo_inicial = 2e12 WHERE id = ?", {sessao});
    }
    QString erro;
    QVERIFY(!bd.db()->caixaMovimento(7, "Sangria", valor, QString(), erro, 1));
    // t gives the translated text of the key, so the refusal must match it exactly, and a refusal
    // writes no caixa row.
    QCOMPARE(erro, t(chave));
    QCOMPARE(bd.contar("caixa"), 0);
    // Just below the limit a withdrawal goes in.
    if (comSessao)
        QVERIFY2(bd.db()->caixaMovimento(7, "Sangria", 999999999.99, QString(), erro, 1), qPrintable(erro));
}

void TesteCaixaSessoes::descricaoDoMovimento_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("descricao");
    // A blank reason falls back to the type, a reason is trimmed, and the stored description is
    // cut to 255 characters.
    QTest::newRow("motivo em branco usa o tipo") << "Sangria" << "   " << "Sangria";
    QTest::newRow("motivo aparado") << "Saída" << "  Troco ao fornecedor " << "Troco ao fornecedor";
    QTest::newRow("motivo longo cortado a 255") << "Saída" << QString(300, 'x') << QString(255, 'x');
}

void TesteCaixaSessoes::descricaoDoMovimento()
{
    QFETCH(QString, tipo);
    QFETCH(QString, motivo);
    QFETCH(QString, descricao);
    BdTeste bd;
    abrirSessao(bd, 50.0);
    QString erro;
    QVERIFY2(bd.db()->caixaMovimento(7, tipo, 1.0, motivo, erro, 1), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT descricao FROM caixa").toString(), descricao);
    QCOMPARE(bd.valor("SELECT tipo FROM caixa").toString(), tipo);
}

void TesteCaixaSessoes::numeracaoLidECont()
{
    BdTeste bd;
    const int sessao = abrirSessao(bd, 50.0);
    // another terminal today and this terminal on an earlier day
    bd.exec("INSERT INTO caixa (lid, posto, d, cont, valor) VALUES (7, 2, date('now','localtime'), 5, -1)");
    bd.exec("INSERT INTO caixa (lid, posto, d, cont, valor) VALUES (4, 1, '2020-01-01', 9, -1)");
    QString erro;
    QVERIFY(bd.db()->caixaMovimento(7, "Sangria", 1.0, QString(), erro, 1));
    QVERIFY(bd.db()->caixaMovimento(7, "Sangria", 1.0, QString(), erro, 1));
    QCOMPARE(bd.valor("SELECT group_concat(lid || '/' || cont, ' ') FROM"
                      " (SELECT lid, cont FROM caixa WHERE sessao_id = ? ORDER BY id)", {sessao})
                 .toString(),
             QString("8/1 9/2"));
}

void TesteCaixaSessoes::movimentosForaDoCaixaNaoContam()
{
    BdTeste bd;
    const int sessao = abrirSessao(bd, 50.0);
    const QString linha = "INSERT INTO caixa (lid, posto, d, cont, mp, tm, sessao_id, valor)"
                          " VALUES (1, 1, '2025-03-10', 1, ?, ?, ?, ?)";
    // The amounts are distinct powers of two, so the sum shows exactly which rows counted. Only
    // -1.00 does, leaving 50.00 - 1.00 = 49.00.
    bd.exec(linha, {1, "S", sessao, -1.0});               // counts
    bd.exec(linha, {1, "A", sessao, -2.0});               // "A" rows do not
    bd.exec(linha, {1, "F", sessao, -4.0});               // nor "F"
    bd.exec(linha, {1, QVariant(QMetaType::fromType<QString>()), sessao, -8.0}); // nor NULL
    bd.exec(linha, {3, "S", sessao, -16.0});              // other payment method
    bd.exec(linha, {1, "S", sessao + 1, -32.0});          // other session
    QCOMPARE(bd.db()->caixaEstado(1).saldo, 49.0);
}

void TesteCaixaSessoes::fecharComContagem()
{
    BdTeste bd;
    const int sessao = sessaoComSangria(bd);
    double esperado = -1;
    double diferenca = -1;
    QString erro;
    // Operator 9 counts 41.50 against an expected 42.30, so diferenca = counted - expected =
    // -0.80.
    QVERIFY2(bd.db()->caixaFechar(9, 41.50, true, esperado, diferenca, erro, 1), qPrintable(erro));
    QCOMPARE(esperado, 42.30);
    QCOMPARE(diferenca, -0.80);
    const QString coluna = "SELECT %1 FROM caixa_sessao WHERE id = ?";
    QCOMPARE(bd.valor(coluna.arg("estado"), {sessao}).toString(), QString("fechada"));
    QCOMPARE(bd.valor(coluna.arg("saldo_esperado"), {sessao}).toDouble(), 42.30);
    QCOMPARE(bd.valor(coluna.arg("saldo_contado"), {sessao}).toDouble(), 41.50);
    QCOMPARE(bd.valor(coluna.arg("diferenca"), {sessao}).toDouble(), -0.80);
    QCOMPARE(bd.valor(coluna.arg("operador_fecho"), {sessao}).toInt(), 9);
    // data_fecho has the 19 characters of yyyy-MM-dd HH:MM:SS, and the terminal is left with no
    // open session.
    QCOMPARE(bd.valor(coluna.arg("length(data_fecho)"), {sessao}).toInt(), 19);
    QCOMPARE(bd.db()->caixaSessaoAbertaId(1), 0);
    // the next session may open at once
    QVERIFY(bd.db()->caixaAbrir(9, 0.0, erro, 1));
}

void TesteCaixaSessoes::fecharSemContagem()
{
    BdTeste bd;
    const int sessao = sessaoComSangria(bd);
    double esperado = -1;
    double diferenca = -1;
    QString erro;
    // Without a count the 99.00 passed is ignored. The expected amount is still computed, the
    // difference is 0, and the count and difference columns stay NULL.
    QVERIFY(bd.db()->caixaFechar(9, 99.0, false, esperado, diferenca, erro, 1));
    QCOMPARE(esperado, 42.30);
    QCOMPARE(diferenca, 0.0);
    QVERIFY(bd.valor("SELECT saldo_contado FROM caixa_sessao WHERE id = ?", {sessao}).isNull());
    QVERIFY(bd.valor("SELECT diferenca FROM caixa_sessao WHERE id = ?", {sessao}).isNull());
    QCOMPARE(bd.valor("SELECT saldo_esperado FROM caixa_sessao WHERE id = ?", {sessao}).toDouble(), 42.30);
}

void TesteCaixaSessoes::fecharSemSessaoRecusa()
{
    BdTeste bd;
    double esperado = -1;
    double diferenca = -2;
    QString erro;
    // On refusal the out parameters keep the caller's -1 and -2.
    QVERIFY(!bd.db()->caixaFechar(9, 10.0, true, esperado, diferenca, erro, 1));
    QCOMPARE(erro, t("erro.caixa_nao_aberta"));
    QCOMPARE(esperado, -1.0);
    QCOMPARE(diferenca, -2.0);
}

void TesteCaixaSessoes::fecharSessaoJaFechadaRecusa()
{
    BdTeste bd;
    const int sessao = abrirSessao(bd, 10.0);
    // the row no longer changes, as when another station closed it meanwhile
    bd.exec("CREATE TRIGGER fechada_noutro BEFORE UPDATE ON caixa_sessao BEGIN SELECT RAISE(IGNORE); END");
    double esperado = 0;
    double diferenca = 0;
    QString erro;
    // A close whose update changes no row is refused as if no session were open, and the row stays
    // aberta.
    QVERIFY(!bd.db()->caixaFechar(9, 10.0, true, esperado, diferenca, erro, 1));
    QCOMPARE(erro, t("erro.caixa_nao_aberta"));
    QCOMPARE(bd.valor("SELECT estado FROM caixa_sessao WHERE id = ?", {sessao}).toString(), QString("aberta"));
}

void TesteCaixaSessoes::fundoEContagemForaDosLimites_data()
{
    QTest::addColumn<double>("valor");
    const double inf = std::numeric_limits<double>::infinity();
    // Values no document could carry: NaN, either infinity, and magnitudes that reach 1e9 after
    // rounding, on either side of zero.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("+inf") << inf;
    QTest::newRow("-inf") << -inf;
    QTest::newRow("1e9") << 1e9;
    QTest::newRow("arredonda para 1e9") << 999999999.996;
    QTest::newRow("1e12") << 1e12;
    QTest::newRow("-1e12") << -1e12;
}

// A float or a count no document could carry is refused before anything is
// written, with the text the withdrawal uses.
void TesteCaixaSessoes::fundoEContagemForaDosLimites()
{
    QFETCH(double, valor);
    BdTeste bd;
    QString erro;
    // Refused at open, with no session row written.
    QVERIFY(!bd.db()->caixaAbrir(7, valor, erro, 1));
    QCOMPARE(erro, t("erro.documento_fora_limites"));
    QCOMPARE(bd.contar("caixa_sessao"), 0);

    const int sessao = abrirSessao(bd, 10.0);
    double esperado = -1;
    double diferenca = -2;
    // Cleared so that the text compared comes from this close alone.
    erro.clear();
    QVERIFY(!bd.db()->caixaFechar(9, valor, true, esperado, diferenca, erro, 1));
    QCOMPARE(erro, t("erro.documento_fora_limites"));
    QCOMPARE(esperado, -1.0);
    QCOMPARE(diferenca, -2.0);
    // A refused count leaves the session open with no count, difference or close date, each shown
    // as '-' by COALESCE.
    QCOMPARE(bd.valor("SELECT estado || ':' || COALESCE(saldo_contado, '-') || ':' || COALESCE(diferenca, '-')"
                      " || ':' || COALESCE(data_fecho, '-') FROM caixa_sessao WHERE id = ?", {sessao})
                 .toString(),
             QString("aberta:-:-:-"));
    // Without a count the amount is not read; just below the limit a count goes in.
    QVERIFY2(bd.db()->caixaFechar(9, valor, false, esperado, diferenca, erro, 1), qPrintable(erro));
    // A new session, since the close without a count above succeeded. 999999999.99 is then stored
    // unchanged as the count.
    abrirSessao(bd, 10.0);
    QVERIFY2(bd.db()->caixaFechar(9, 999999999.99, true, esperado, diferenca, erro, 1), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT saldo_contado FROM caixa_sessao WHERE estado = 'fechada' ORDER BY id DESC LIMIT 1")
                 .toDouble(),
             999999999.99);
}

void TesteCaixaSessoes::datasSessao()
{
    BdTeste bd;
    const int sessao = abrirSessao(bd, 10.0);
    // The sentinels show that an open session's close date is returned as an empty string.
    QString abertura = "x";
    QString fecho = "x";
    QString erro;
    QVERIFY(bd.db()->caixaDatasSessao(sessao, abertura, fecho, erro));
    QCOMPARE(abertura, ABERTURA);
    QCOMPARE(fecho, QString());

    // Closing by hand lets the stored close date be read back exactly as written.
    bd.exec("UPDATE caixa_sessao SET estado = 'fechada', data_fecho = '2025-03-10 22:15:01'");
    QVERIFY(bd.db()->caixaDatasSessao(sessao, abertura, fecho, erro));
    QCOMPARE(fecho, QString("2025-03-10 22:15:01"));

    abertura = "mantida";
    fecho = "mantido";
    // A missing session returns false with an empty error, which tells it apart from a failed
    // read, and leaves both outputs as they were.
    QVERIFY(!bd.db()->caixaDatasSessao(sessao + 1, abertura, fecho, erro));
    QCOMPARE(erro, QString()); // absent, not unread
    QCOMPARE(abertura, QString("mantida"));
    QCOMPARE(fecho, QString("mantido"));
}

namespace {
// Cash-paid documents spread over 700 days from 2022-01-01, long before the session, so they never
// count.
void documentosAntigos(BdTeste &bd, int quantos)
{
    for (int i = 0; i < quantos; ++i) {
        const QString dia = QDate(2022, 1, 1).addDays(i % 700).toString("yyyy-MM-dd");
        const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", dia}, {"num_form_pag", 2}, {"tot_valor", 3.0}});
        DocsTeste::inserirPagamento(bd, doc, 2, "CASH", 3.0);
    }
}
}

// Years of documents before the session must not be read to work out its
// balance: the work done over the documents stays the same as history grows.
void TesteCaixaSessoes::saldoLeSoOPeriodoDaSessao()
{
    BdTeste bd;
    documentosAntigos(bd, 20);
    abrirSessao(bd, 10.0);
    venderEmNumerario(bd, 2.0);
    // Has no payments and num_form_pag 2, so its whole 1.00 counts: 10.00 + 2.00 + 1.00 = 13.00.
    DocsTeste::inserirDoc(bd, {{"d_doc", "2025-03-10"}, {"h_doc", "12:00:00"}, {"num_form_pag", 2},
                               {"tot_valor", 1.0}});

    SondaSqlite sonda(bd.sql());
    QCOMPARE(bd.db()->caixaEstado(1).saldo, 13.0);
    // The steps the probe saw over docs during one balance read with 20 old documents.
    const int poucos = sonda.passos("docs");
    QVERIFY(poucos > 0);

    // 400 more old documents may add at most 10 steps.
    documentosAntigos(bd, 400);
    sonda.limpar();
    QCOMPARE(bd.db()->caixaEstado(1).saldo, 13.0);
    // a read of the history would add several steps per old document
    QVERIFY2(sonda.passos("docs") <= poucos + 10, qPrintable(QString::number(sonda.passos("docs"))));
}

void TesteCaixaSessoes::adaptadores()
{
    BdTeste bd;
    // QVariantMap keeps its keys sorted, so the list is written in that order, and any key added
    // or lost fails the compare.
    const QStringList chavesEstado{"aberta", "data_abertura", "operador", "saldo", "saldo_inicial", "sessao_id"};
    QCOMPARE(bd.db()->caixaEstadoQml().keys(), chavesEstado);
    QVERIFY(!bd.db()->caixaAbertaQml());

    // The adapters report through a map with ok, erro and, for the close, the amounts, instead of
    // out parameters.
    QVariantMap r = bd.db()->caixaAbrirQml(7, 30.0);
    QVERIFY(r.value("ok").toBool());
    QCOMPARE(r.value("erro").toString(), QString());
    QVERIFY(bd.db()->caixaAbertaQml());
    QCOMPARE(bd.db()->caixaEstadoQml().value("saldo_inicial").toDouble(), 30.0);

    r = bd.db()->caixaMovimentoQml(7, "Sangria", 40.0, QString());
    QVERIFY(!r.value("ok").toBool());
    // 40.00 is over the 30.00 float, so the message shows €30.00.
    QCOMPARE(r.value("erro").toString(), t("erro.valor_superior_saldo", {{"valor", QString("€30.00")}}));

    r = bd.db()->caixaFecharQml(7, 25.0, true);
    QVERIFY(r.value("ok").toBool());
    QCOMPARE(r.value("esperado").toDouble(), 30.0);
    QCOMPARE(r.value("diferenca").toDouble(), -5.0);

    // The second close finds no open session. Unlike caixaFechar's untouched out parameters, the
    // map then carries 0 for both amounts.
    r = bd.db()->caixaFecharQml(7, 25.0, true);
    QVERIFY(!r.value("ok").toBool());
    QCOMPARE(r.value("erro").toString(), t("erro.caixa_nao_aberta"));
    QCOMPARE(r.value("esperado").toDouble(), 0.0);
    QCOMPARE(r.value("diferenca").toDouble(), 0.0);
}

QTEST_GUILESS_MAIN(TesteCaixaSessoes)
#include "tst_CaixaSessoes.moc"
