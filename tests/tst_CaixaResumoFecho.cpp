/*
 * Checks the close-of-session summary that caixaResumoFecho builds for terminal 1, and the receipt
 * maps built from it. Most tests share one fixture. periodoComVendas writes sales, voided
 * documents, voided orders and decoys around a session running from 10:00:00 to 22:00:00 on
 * 2025-03-10, and sessaoFechada records that session as closed. Each test then reads the summary
 * through resumoLido and checks one part of it: totals, payment methods, IVA rates, items, voided
 * documents or voided orders. Other tests cover an open session that ends at the clock fixed
 * through Relogio, a missing session, how much of docs a read touches, the QML receipt maps, and a
 * sale written through registarVendaReal.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "DocsTeste.h"
#include "Relogio.h"
#include "SondaSqlite.h"

#include <QDate>
#include <cmath>
#include <QTest>

namespace {
// The summary of `sessao` on terminal 1, which must read whole.
CaixaResumoFecho resumoLido(BdTeste &bd, int sessao)
{
    // A helper that returns a value cannot use QVERIFY's early return, so qVerify records the
    // failure with the error text and the summary is returned either way.
    CaixaResumoFecho r;
    QString erro;
    const bool lido = bd.db()->caixaResumoFecho(sessao, 1, r, erro);
    QTest::qVerify(lido, "caixaResumoFecho", qPrintable(erro), __FILE__, __LINE__);
    return r;
}

// The closed session's period. periodoComVendas puts sales exactly on both ends and decoys one
// second beyond each, so both bounds are shown to be inclusive.
const QString ABERTURA = "2025-03-10 10:00:00";
const QString FECHO = "2025-03-10 22:00:00";

int sessaoFechada(BdTeste &bd)
{
    // A closed session on terminal 1, opened by operator 7 with a zero float. max(id) picks the
    // row just inserted, since these tests write no later session before reading it.
    bd.exec("INSERT INTO caixa_sessao (posto, estado, data_abertura, data_fecho, operador_abertura, saldo_inicial)"
            " VALUES (1, 'fechada', ?, ?, 7, 0)",
            {ABERTURA, FECHO});
    return bd.valor("SELECT max(id) FROM caixa_sessao").toInt();
}

int doc(BdTeste &bd, const QString &hora, double total, QVariantMap extra = {})
{
    // Keeps a d_doc passed in extra and otherwise defaults it to the session's day, while the time
    // and total always come from the arguments. extra is taken by value, so the caller's map is
    // not changed.
    extra.insert("d_doc", extra.value("d_doc", "2025-03-10"));
    extra.insert("h_doc", hora);
    extra.insert("tot_valor", total);
    return DocsTeste::inserirDoc(bd, extra);
}

void anulacaoPedido(BdTeste &bd, const QString &criadoEm, const QString &mesa, const QString &codigo,
                    const QString &designacao, double qtd, int operador)
{
    // No terminal is written for a voided order, so only its creation time decides whether the
    // summary lists it.
    bd.exec("INSERT INTO pedido_anulacoes (mesa_nome, codigo, designacao, qtd, num_operador, criado_em)"
            " VALUES (?, ?, ?, ?, ?, ?)",
            {mesa, codigo, designacao, qtd, operador, criadoEm});
}

// Two sales at the very ends of the period, a voided one in between, and
// documents just outside it or of another terminal.
void periodoComVendas(BdTeste &bd)
{
    // Rui (8) is referenced by no document or order here. Operator 99 has no user row, so wherever
    // it appears its name reads empty.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, 'Ana', '1'), (8, 'Rui', '2')");
    // Sale at the opening second: 12.00 paid as 7.00 CASH and 5.00 MB, with IVA split into 23%
    // (5.00 + 1.15) and 13% (5.00 + 0.65).
    const int a = doc(bd, "10:00:00", 12.0,
                      {{"tot_liquido", 10.0}, {"tot_iva", 1.80}, {"suj_taxa1", 23}, {"suj_valor1", 5.0},
                       {"suj_iva1", 1.15}, {"suj_taxa2", 13}, {"suj_valor2", 5.0}, {"suj_iva2", 0.65}});
    DocsTeste::inserirPagamento(bd, a, 2, "CASH", 7.0);
    DocsTeste::inserirPagamento(bd, a, 1, "MB", 5.0);
    DocsTeste::inserirLinha(bd, a, 1, "A1", "Bica", 2, 2.0);
    DocsTeste::inserirLinha(bd, a, 2, "B2", "Água", 1, 10.0);

    // Sale at the closing second, paid in two CASH parts of 12.00 and 8.00, with IVA at 13% (8.00
    // + 1.04) and 6% (10.00 + 0.60). Its C3 line has an empty designation.
    const int b = doc(bd, "22:00:00", 20.0,
                      {{"tot_liquido", 18.36}, {"tot_iva", 1.64}, {"suj_taxa1", 13}, {"suj_valor1", 8.0},
                       {"suj_iva1", 1.04}, {"suj_taxa2", 6}, {"suj_valor2", 10.0}, {"suj_iva2", 0.60}});
    DocsTeste::inserirPagamento(bd, b, 2, "CASH", 12.0);
    DocsTeste::inserirPagamento(bd, b, 2, "CASH", 8.0);
    DocsTeste::inserirLinha(bd, b, 1, "A1", "Café", 1.5, 3.0);
    DocsTeste::inserirLinha(bd, b, 2, "C3", "", 1, 17.0);

    // Voided sale number 7 by Ana, with a payment, IVA and lines that must stay out of every sales
    // figure. Its lines are written out of order (2 before 1) so their listing by line number can
    // be checked.
    const int anulado = doc(bd, "15:00:00", 100.0,
                            {{"anulado", 1}, {"numero", 7}, {"num_operador", 7}, {"suj_taxa1", 23},
                             {"suj_valor1", 81.30}, {"suj_iva1", 18.70}});
    DocsTeste::inserirPagamento(bd, anulado, 2, "CASH", 100.0);
    DocsTeste::inserirLinha(bd, anulado, 2, "Z9", "Vinho", 1, 60.0);
    DocsTeste::inserirLinha(bd, anulado, 1, "A1", "Bica", 40, 40.0);
    // Voided FR number 8, whose operator has no user row and which has no lines.
    doc(bd, "16:30:10", 5.0, {{"anulado", 1}, {"numero", 8}, {"doc_type", "FR"}, {"num_operador", 99}});

    // A 50% rate, the MBWAY method and item X occur only in these decoys, so any of them leaking
    // in shows up as an extra method, rate or item.
    const QVariantMap fora{{"suj_taxa1", 50}, {"suj_valor1", 1.0}, {"suj_iva1", 1.0}};
    QVariantMap outroPosto = fora;
    outroPosto.insert("posto", 2);
    QVariantMap diaAnterior = fora;
    diaAnterior.insert("d_doc", "2025-03-09");
    // One second before opening, one second after closing, mid-period on terminal 2, and 23:00 on
    // the day before.
    for (const int id : {doc(bd, "09:59:59", 1000.0, fora), doc(bd, "22:00:01", 1000.0, fora),
                         doc(bd, "12:00:00", 1000.0, outroPosto), doc(bd, "23:00:00", 1000.0, diaAnterior)}) {
        DocsTeste::inserirPagamento(bd, id, 3, "MBWAY", 1000.0);
        DocsTeste::inserirLinha(bd, id, 1, "X", "Fora", 1, 1000.0);
    }

    // The 22:00:01 order is one second after closing and must be left out; the other two are
    // expected oldest first.
    anulacaoPedido(bd, "2025-03-10 21:07:45", "Mesa 4", "B7", "Bife", 1, 7);
    anulacaoPedido(bd, "2025-03-10 12:00:00", "", "C3", "", 2.5, 99); // recorded on another terminal
    anulacaoPedido(bd, "2025-03-10 22:00:01", "Mesa 1", "X", "Fora", 1, 7);
}
}

class TesteCaixaResumoFecho : public QObject
{
    Q_OBJECT
private slots:
    // Releases a clock fixed by a test so that it does not carry into the next one.
    void cleanup() { Relogio::libertar(); }
    void totaisSoDasVendasDoPeriodo();
    void metodosDoMaiorParaOMenor();
    void ivaJuntaAsTaxasDasQuatroColunas();
    void artigosPorCodigo();
    void documentosAnuladosComLinhas();
    void pedidosAnuladosDeTodosOsPostos();
    void sessaoAbertaVaiAteAgora();
    void sessaoInexistenteDaResumoVazio();
    void resumoLeSoOPeriodoDaSessao();
    void mapaDoTalaoDeFecho();
    void vendaRegistadaEntraNoSaldoENoResumo();
    void mapasDeAberturaEMovimento();
};

// Only sales a and b count: total 12 + 20 = 32.00, net 10 + 18.36 = 28.36, IVA 1.80 + 1.64 = 3.44.
void TesteCaixaResumoFecho::totaisSoDasVendasDoPeriodo()
{
    BdTeste bd;
    periodoComVendas(bd);
    const CaixaResumoFecho r = resumoLido(bd, sessaoFechada(bd));
    QCOMPARE(r.nDocs, 2);
    QCOMPARE(r.totValor, 32.0);
    QCOMPARE(r.totLiquido, 28.36);
    QCOMPARE(r.totIva, 3.44);
}

// Payments are grouped per method and ordered by total, highest first. CASH has three parts, 7 +
// 12 + 8 = 27.00, and MB has one of 5.00. The voided document's 100.00 CASH and the decoys' MBWAY
// are absent.
void TesteCaixaResumoFecho::metodosDoMaiorParaOMenor()
{
    BdTeste bd;
    periodoComVendas(bd);
    const CaixaResumoFecho r = resumoLido(bd, sessaoFechada(bd));
    QCOMPARE(r.porMetodo.size(), 2);
    QCOMPARE(r.porMetodo[0].metodo, QString("CASH"));
    QCOMPARE(r.porMetodo[0].n, 3);
    QCOMPARE(r.porMetodo[0].total, 27.0);
    QCOMPARE(r.porMetodo[1].metodo, QString("MB"));
    QCOMPARE(r.porMetodo[1].n, 1);
    QCOMPARE(r.porMetodo[1].total, 5.0);
}

// The four rate columns of each document are merged by rate in ascending order. So 13% joins a's
// 5.00 + 0.65 with b's 8.00 + 1.04 into 13.00 + 1.69.
void TesteCaixaResumoFecho::ivaJuntaAsTaxasDasQuatroColunas()
{
    BdTeste bd;
    periodoComVendas(bd);
    const CaixaResumoFecho r = resumoLido(bd, sessaoFechada(bd));
    QCOMPARE(r.porIva.size(), 3);
    QCOMPARE(r.porIva[0].taxa, 6.0);
    QCOMPARE(r.porIva[0].base, 10.0);
    QCOMPARE(r.porIva[0].iva, 0.60);
    QCOMPARE(r.porIva[1].taxa, 13.0);
    QCOMPARE(r.porIva[1].base, 13.0);
    QCOMPARE(r.porIva[1].iva, 1.69);
    QCOMPARE(r.porIva[2].taxa, 23.0);
    QCOMPARE(r.porIva[2].base, 5.0);
    QCOMPARE(r.porIva[2].iva, 1.15);
}

// Items are grouped by code and ordered by value, highest first: C3 17.00, B2 10.00, then A1 with
// 2.00 + 3.00 = 5.00 and quantity 2 + 1.5 = 3.5.
void TesteCaixaResumoFecho::artigosPorCodigo()
{
    BdTeste bd;
    periodoComVendas(bd);
    const CaixaResumoFecho r = resumoLido(bd, sessaoFechada(bd));
    QCOMPARE(r.vendasArtigos.size(), 3);
    QCOMPARE(r.vendasArtigos[0].codigo, QString("C3"));
    QCOMPARE(r.vendasArtigos[0].valor, 17.0);
    QCOMPARE(r.vendasArtigos[1].codigo, QString("B2"));
    QCOMPARE(r.vendasArtigos[1].designacao, QString("Água"));
    QCOMPARE(r.vendasArtigos[2].codigo, QString("A1"));
    QCOMPARE(r.vendasArtigos[2].designacao, QString("Café")); // the greater of "Bica" and "Café"
    QCOMPARE(r.vendasArtigos[2].qtd, 3.5);
    QCOMPARE(r.vendasArtigos[2].valor, 5.0);
}

// Number 7 at 15:00 comes before number 8 at 16:30. FS and series A are not set by
// periodoComVendas, so they come from inserirDoc's defaults.
void TesteCaixaResumoFecho::documentosAnuladosComLinhas()
{
    BdTeste bd;
    periodoComVendas(bd);
    const CaixaResumoFecho r = resumoLido(bd, sessaoFechada(bd));
    QCOMPARE(r.anulacoes.size(), 2);
    const CaixaAnulacao &a = r.anulacoes[0];
    QCOMPARE(a.docType, QString("FS"));
    QCOMPARE(a.docSerie, QString("A"));
    QCOMPARE(a.numero, 7);
    QCOMPARE(a.hDoc, QString("15:00:00"));
    QCOMPARE(a.operador, QString("Ana"));
    QCOMPARE(a.totValor, 100.0);
    QCOMPARE(a.linhas.size(), 2);
    QCOMPARE(a.linhas[0].designacao, QString("Bica")); // by line number
    QCOMPARE(a.linhas[0].quantidade, 40.0);
    QCOMPARE(a.linhas[1].codigo, QString("Z9"));
    QCOMPARE(a.linhas[1].valor, 60.0);

    const CaixaAnulacao &semLinhas = r.anulacoes[1];
    QCOMPARE(semLinhas.docType, QString("FR"));
    QCOMPARE(semLinhas.numero, 8);
    QVERIFY(semLinhas.operador.isEmpty());
    QVERIFY(semLinhas.linhas.isEmpty());
}

// The 12:00 order by operator 99, who has no user, comes first with an empty name; the 21:07:45
// order follows.
void TesteCaixaResumoFecho::pedidosAnuladosDeTodosOsPostos()
{
    BdTeste bd;
    periodoComVendas(bd);
    const CaixaResumoFecho r = resumoLido(bd, sessaoFechada(bd));
    QCOMPARE(r.pedidosAnulados.size(), 2);
    QCOMPARE(r.pedidosAnulados[0].criadoEm, QString("2025-03-10 12:00:00"));
    QCOMPARE(r.pedidosAnulados[0].codigo, QString("C3"));
    QCOMPARE(r.pedidosAnulados[0].qtd, 2.5);
    QVERIFY(r.pedidosAnulados[0].operador.isEmpty());
    QCOMPARE(r.pedidosAnulados[1].mesaNome, QString("Mesa 4"));
    QCOMPARE(r.pedidosAnulados[1].designacao, QString("Bife"));
    QCOMPARE(r.pedidosAnulados[1].operador, QString("Ana"));
}

// For an open session the period ends at Relogio's current time, inclusive. With the clock at
// 18:00:00, the sales at 17:59:59 and 18:00:00 give 4 + 2 = 6.00, and the one a second later is
// left out.
void TesteCaixaResumoFecho::sessaoAbertaVaiAteAgora()
{
    BdTeste bd;
    bd.exec("INSERT INTO caixa_sessao (posto, estado, data_abertura) VALUES (1, 'aberta', ?)", {ABERTURA});
    const int sessao = bd.valor("SELECT max(id) FROM caixa_sessao").toInt();
    doc(bd, "17:59:59", 4.0);
    doc(bd, "18:00:00", 2.0);
    doc(bd, "18:00:01", 1000.0);
    Relogio::fixar(QDateTime(QDate(2025, 3, 10), QTime(18, 0, 0)));
    const CaixaResumoFecho r = resumoLido(bd, sessao);
    QCOMPARE(r.nDocs, 2);
    QCOMPARE(r.totValor, 6.0);
}

// An unknown id still reads successfully, as resumoLido verifies, and yields an empty summary
// rather than the fixture's sales.
void TesteCaixaResumoFecho::sessaoInexistenteDaResumoVazio()
{
    BdTeste bd;
    periodoComVendas(bd);
    const CaixaResumoFecho r = resumoLido(bd, 42);
    QCOMPARE(r.nDocs, 0);
    QCOMPARE(r.totValor, 0.0);
    QVERIFY(r.porMetodo.isEmpty());
    QVERIFY(r.porIva.isEmpty());
    QVERIFY(r.vendasArtigos.isEmpty());
    QVERIFY(r.anulacoes.isEmpty());
    QVERIFY(r.pedidosAnulados.isEmpty());
}

// Years of documents before the session must not be read for its summary.
void TesteCaixaResumoFecho::resumoLeSoOPeriodoDaSessao()
{
    BdTeste bd;
    periodoComVendas(bd);
    const int sessao = sessaoFechada(bd);
    // Writes documents spread over 700 days from 2022-01-01, half of them voided, each with all
    // four rate columns, a payment and a line. Every part of the summary therefore has old rows it
    // could scan.
    auto historia = [&bd](int quantos) {
        for (int i = 0; i < quantos; ++i) {
            const QString dia = QDate(2022, 1, 1).addDays(i % 700).toString("yyyy-MM-dd");
            const int id = doc(bd, "12:00:00", 3.0,
                               {{"d_doc", dia}, {"anulado", i % 2}, {"suj_taxa1", 23}, {"suj_taxa2", 13},
                                {"suj_taxa3", 6}, {"suj_taxa4", 0}});
            DocsTeste::inserirPagamento(bd, id, 2, "CASH", 3.0);
            DocsTeste::inserirLinha(bd, id, 1, "H", "Antigo", 1, 3.0);
        }
    };
    historia(10);
    // The probe is attached after only ten old documents, so poucos is the number of steps over
    // docs for one read with little history.
    SondaSqlite sonda(bd.sql());
    resumoLido(bd, sessao);
    const int poucos = sonda.passos("docs");

    // 300 more old documents may add at most 40 steps over docs; a read that went through them
    // would go past that.
    historia(300);
    sonda.limpar();
    const CaixaResumoFecho r = resumoLido(bd, sessao);
    QCOMPARE(r.nDocs, 2);
    QVERIFY2(sonda.passos("docs") <= poucos + 40, qPrintable(QString("%1 -> %2").arg(poucos).arg(sonda.passos("docs"))));
}

void TesteCaixaResumoFecho::mapaDoTalaoDeFecho()
{
    BdTeste bd;
    periodoComVendas(bd);
    // The caller supplies the two operator names and the expected, counted and difference amounts,
    // and the map echoes them beside the session's summary.
    const QVariantMap m = bd.db()->prepararCaixaReciboFechoQml(sessaoFechada(bd), "Ana", "Rui", 42.3, true, 41.5, -0.8);
    QCOMPARE(m.value("tipo").toString(), QString("fecho"));
    QCOMPARE(m.value("lojaNome").toString(), AppFiscal::marca());
    QCOMPARE(m.value("abertaPor").toString(), QString("Ana"));
    QCOMPARE(m.value("fechadaPor").toString(), QString("Rui"));
    QCOMPARE(m.value("dataAbertura").toString(), ABERTURA);
    QCOMPARE(m.value("dataFecho").toString(), FECHO);
    QCOMPARE(m.value("nDocs").toInt(), 2);
    QCOMPARE(m.value("totValor").toDouble(), 32.0);
    QCOMPARE(m.value("saldoEsperado").toDouble(), 42.3);
    QCOMPARE(m.value("comContagem").toBool(), true);
    QCOMPARE(m.value("saldoContado").toDouble(), 41.5);
    QCOMPARE(m.value("diferenca").toDouble(), -0.8);

    // Nested lists keep the summary's order: CASH first with 3 parts, and the 13% rate second,
    // with its IVA of 1.69 under the key valor.
    QCOMPARE(m.value("porMetodo").toList().value(0).toMap().value("n").toInt(), 3);
    QCOMPARE(m.value("resumoIva").toList().value(1).toMap().value("valor").toDouble(), 1.69);
    const QVariantMap artigo = m.value("vendasArtigos").toList().value(0).toMap();
    QCOMPARE(artigo.value("designacao").toString(), QString("C3")); // empty designation shows the code
    QCOMPARE(artigo.value("total").toDouble(), 17.0);
    const QVariantMap anulacao = m.value("anulacoes").toList().value(0).toMap();
    QCOMPARE(anulacao.value("hDoc").toString(), QString("15:00"));
    QCOMPARE(anulacao.value("linhas").toList().value(1).toMap().value("designacao").toString(), QString("Vinho"));
    const QVariantList pedidos = m.value("pedidosAnulados").toList();
    // An empty designation falls back to the code for orders too, and the 21:07:45 creation time
    // shows as 21:07.
    QCOMPARE(pedidos.value(0).toMap().value("designacao").toString(), QString("C3"));
    QCOMPARE(pedidos.value(1).toMap().value("criadoEm").toString(), QString("21:07"));
}

void TesteCaixaResumoFecho::mapasDeAberturaEMovimento()
{
    BdTeste bd;
    // The UPDATE covers a config row that exists and INSERT OR IGNORE one that does not;
    // AppFiscal::init then reloads the shop name.
    bd.exec("UPDATE config SET valor = 'Tasca do Rio' WHERE chave = 'loja_nome'");
    bd.exec("INSERT OR IGNORE INTO config (chave, valor) VALUES ('loja_nome', 'Tasca do Rio')");
    AppFiscal::init(bd.db());
    // dataHora is formatted as dd/MM/yyyy HH:mm:ss from the fixed clock. Comparing whole maps also
    // proves that no extra keys are set.
    Relogio::fixar(QDateTime(QDate(2025, 3, 10), QTime(9, 5, 30)));
    const QVariantMap abertura = bd.db()->prepararCaixaReciboAberturaQml(3, "Ana", 50.0);
    QCOMPARE(abertura, (QVariantMap{{"tipo", "abertura"}, {"lojaNome", "Tasca do Rio"}, {"sessaoId", 3},
                                    {"operadorNome", "Ana"}, {"dataHora", "10/03/2025 09:05:30"}, {"fundo", 50.0}}));
    const QVariantMap movimento = bd.db()->prepararCaixaReciboMovimentoQml(3, "Saída", "Ana", 20.0, "Gás", 30.0);
    QCOMPARE(movimento, (QVariantMap{{"tipo", "movimento"}, {"lojaNome", "Tasca do Rio"}, {"sessaoId", 3},
                                     {"tipoMov", "Saída"}, {"operadorNome", "Ana"},
                                     {"dataHora", "10/03/2025 09:05:30"}, {"valor", 20.0}, {"motivo", "Gás"},
                                     {"saldoApos", 30.0}}));
    // Empties the shop name again and reloads AppFiscal, so the name set here is not kept for
    // later tests.
    bd.exec("UPDATE config SET valor = '' WHERE chave = 'loja_nome'");
    AppFiscal::init(bd.db());
}

// A sale recorded by the sale writer, paid part by card and part in cash
// with change: the balance takes the cash applied to the bill, the summary
// the document with both methods.
void TesteCaixaResumoFecho::vendaRegistadaEntraNoSaldoENoResumo()
{
    BdTeste bd;
    QString erro;
    // Float 10.00. The opening is moved a minute back so that the sale, written at the current
    // time, falls after it.
    QVERIFY(bd.db()->caixaAbrir(7, 10.0, erro, 1));
    bd.exec("UPDATE caixa_sessao SET data_abertura = datetime('now','localtime','-1 minute')");
    ItemComanda item;
    item.codigo = "A1";
    item.designacao = "Bitoque";
    item.precoUnit = 12.30;
    item.iva = 13.0;
    // Card 5.00 and cash 7.30 towards the 12.30 bill, with 10.00 of cash handed over, leaving 2.70
    // in change.
    const VendaResult venda =
        bd.db()->registarVendaReal(0, {item}, {{"mb", 5.0, 5.0}, {"cash", 7.30, 10.0}}, 7, {}, "", "", "", "", "");
    QVERIFY2(venda.ok, qPrintable(venda.erro));
    // The balance takes the cash applied, not the cash handed over: 10.00 + 7.30 = 17.30.
    QCOMPARE(bd.db()->caixaEstado(1).saldo, 17.30);

    double esperado = 0;
    double diferenca = 0;
    // Closes with a count equal to the balance, then reads the summary of the session just closed.
    QVERIFY(bd.db()->caixaFechar(7, 17.30, true, esperado, diferenca, erro, 1));
    const CaixaResumoFecho r = resumoLido(bd, bd.valor("SELECT max(id) FROM caixa_sessao").toInt());
    QCOMPARE(r.nDocs, 1);
    QCOMPARE(r.totValor, 12.30);
    QCOMPARE(r.porMetodo.size(), 2);
    // CASH 7.30 ranks above MB 5.00 in the ordering by total.
    QCOMPARE(r.porMetodo[0].metodo, QString("CASH"));
    QCOMPARE(r.porMetodo[0].total, 7.30);
    double soma13 = 0;
    for (const CaixaPorIva &i : r.porIva) { // the writer's unused slots come with zero sums
        if (i.taxa == 13.0)
            soma13 = std::round((i.base + i.iva) * 100) / 100;
        else
            QCOMPARE(i.base + i.iva, 0.0);
    }
    // Base plus IVA is rounded to cents because the writer's split of 12.30 at 13% need not add up
    // exactly in doubles.
    QCOMPARE(soma13, 12.30);
    QCOMPARE(r.vendasArtigos.size(), 1);
    QCOMPARE(r.vendasArtigos[0].designacao, QString("Bitoque"));
}

QTEST_GUILESS_MAIN(TesteCaixaResumoFecho)
#include "tst_CaixaResumoFecho.moc"
