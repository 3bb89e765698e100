/*
 * Tests the management window's database reads: the day's figures (documents, sales today,
 * yesterday and this month, open tables, active articles, receipts by payment method), a day's
 * documents and a document's lines. Each test builds a fresh BdTeste database and fills it through
 * DocsTeste or plain SQL. It then compares what the db() accessors return with fixed values or
 * with raw SQL run on the same rows. One test counts SQLite steps on docs through SondaSqlite to
 * show the figures do not grow with old history. Another breaks tables to check that a failed read
 * gives empty results and leaves an error naming the table.
 */
#include "BdTeste.h"
#include "DocsTeste.h"
#include "SondaSqlite.h"

#include <QTest>

// The management window's reads: the day's figures, a day's documents and a
// document's lines.
class TesteGestaoDados : public QObject
{
    Q_OBJECT
private slots:
    void figurasDoDia();
    void recebimentosPorMetodo();
    void igualAoQueAsInstrucoesAntigasDavam();
    void figurasNaoLeemOutrosMeses();
    void documentosDoDiaAte200();
    void linhasSoVendidasEmOrdem();
    void leituraFalhadaFicaRegistada();
};

namespace {
// Asks the database under test for its local date shifted by desvio, so expected dates use the
// same 'now' as the queries being tested; "-1 day" gives yesterday as an ISO date.
QString dia(BdTeste &bd, const QString &desvio = QStringLiteral("+0 day"))
{
    return bd.valor("SELECT date('now','localtime', ?)", {desvio}).toString();
}

// Flattens the per-method rows to "label|count|total" with two decimals, joined by "; ", so order,
// counts and sums of the whole list are checked in one comparison.
QString metodos(const QList<MetodoPagamento> &lista)
{
    QStringList textos;
    for (const MetodoPagamento &m : lista)
        textos << QStringLiteral("%1|%2|%3").arg(m.metodo).arg(m.n).arg(m.total, 0, 'f', 2);
    return textos.join("; ");
}
} // namespace

void TesteGestaoDados::figurasDoDia()
{
    // Documents inserted without d_doc fall on today: 10.0 and 2.5 count, the voided 99.0 counts
    // nowhere, and yesterday's 4.0 counts only for vendasOntem.
    BdTeste bd;
    const QString hoje = dia(bd);
    DocsTeste::inserirDoc(bd, {{"tot_valor", 10.0}});
    DocsTeste::inserirDoc(bd, {{"tot_valor", 2.5}, {"numero", 2}});
    DocsTeste::inserirDoc(bd, {{"tot_valor", 99.0}, {"numero", 3}, {"anulado", 1}});
    DocsTeste::inserirDoc(bd, {{"tot_valor", 4.0}, {"numero", 4}, {"d_doc", dia(bd, "-1 day")}});
    // Earlier this month unless today is the first; then it falls in the last month.
    const QString anteontem = dia(bd, "-2 day");
    DocsTeste::inserirDoc(bd, {{"tot_valor", 1.0}, {"numero", 5}, {"d_doc", anteontem}});
    // The table is emptied so only these three rows count; the expected 1 means table 1's two rows
    // count once and table 2, whose only row totals 0, is not counted.
    bd.exec("DELETE FROM contas_abertas");
    bd.exec("INSERT INTO contas_abertas (mesa_id, operador_id, itens, total, atualizado_em) VALUES "
            "(1, 1, '[]', 5, '2024-01-01 10:00:00'), (1, 1, '[]', 3, '2024-01-01 10:00:00'), "
            "(2, 1, '[]', 0, '2024-01-01 10:00:00')");
    bd.exec("DELETE FROM artigos");
    // Of the four articles, only A and B are neither desactivo nor apagado, so artigosAtivos is 2.
    bd.exec("INSERT INTO artigos (codigo, designacao, desactivo, apagado) VALUES ('A', 'a', 0, 0), ('B', 'b', 0, 0), "
            "('C', 'c', 1, 0), ('D', 'd', 0, 1)");

    const GestaoStats s = bd.db()->gestaoEstatisticas();
    QCOMPARE(s.docsHoje, 2);
    QCOMPARE(s.vendasHoje, 12.5);
    QCOMPARE(s.vendasOntem, 4.0);
    // The month starts from today's 12.5 and adds yesterday's 4.0 and the 1.0 of two days ago only
    // when their "YYYY-MM" matches today's; on the 2nd of a month that gives 12.5 + 4.0 = 16.5.
    double mes = 12.5;
    for (const QString &d : {dia(bd, "-1 day"), anteontem}) {
        if (d.left(7) == hoje.left(7))
            mes += d == anteontem ? 1.0 : 4.0;
    }
    QCOMPARE(s.vendasMes, mes);
    QCOMPARE(s.mesasAbertas, 1);
    QCOMPARE(s.artigosAtivos, 2);
}

// Payment rows by code; documents without rows by their own code, an unknown
// one folded into 0; equal totals keep ascending code order.
void TesteGestaoDados::recebimentosPorMetodo()
{
    BdTeste bd;
    // One document paid in two rows (MB 6.0, CASH 4.0); documents without rows carry only
    // num_form_pag; one row uses code 7; the voided and yesterday's documents must add nothing.
    const int cartao = DocsTeste::inserirDoc(bd, {{"tot_valor", 10.0}});
    DocsTeste::inserirPagamento(bd, cartao, 1, "MB", 6.0);
    DocsTeste::inserirPagamento(bd, cartao, 2, "CASH", 4.0);
    DocsTeste::inserirDoc(bd, {{"tot_valor", 3.0}, {"num_form_pag", 2}});
    DocsTeste::inserirDoc(bd, {{"tot_valor", 2.0}, {"num_form_pag", 5}});
    const int estranho = DocsTeste::inserirDoc(bd, {{"tot_valor", 2.0}});
    DocsTeste::inserirPagamento(bd, estranho, 7, "X", 2.0);
    const int anulado = DocsTeste::inserirDoc(bd, {{"tot_valor", 50.0}, {"anulado", 1}});
    DocsTeste::inserirPagamento(bd, anulado, 1, "MB", 50.0);
    DocsTeste::inserirDoc(bd, {{"tot_valor", 9.0}, {"num_form_pag", 1}, {"d_doc", dia(bd, "-1 day")}});

    // Numerário 2|7.00 is the CASH row 4.0 plus the row-less document with code 2 (3.0); the two
    // 2.00 "Outro" entries stay separate, and equal totals come out in ascending code order.
    QCOMPARE(metodos(bd.db()->gestaoEstatisticas().porMetodo),
             QStringLiteral("💵 Numerário|2|7.00; 💳 Multibanco|1|6.00; — Outro|1|2.00; — Outro|1|2.00"));
    const QVariantMap qml = bd.db()->gestaoEstatisticasQml();
    // docs_hoje counts the four live documents of today (10, 3, 2 and 2), however many payment
    // rows each has.
    QCOMPARE(qml.value("docs_hoje").toInt(), 4);
    QCOMPARE(qml.value("por_metodo").toList().size(), 4);
}

// Documents on both sides of the turns of this month and year, each day with
// a voided one: the day's, yesterday's and the month's figures as the
// statements on the formatted date gave them.
void TesteGestaoDados::igualAoQueAsInstrucoesAntigasDavam()
{
    BdTeste bd;
    const QDate hoje = QDate::fromString(dia(bd), Qt::ISODate);
    const QDate inicioMes(hoje.year(), hoje.month(), 1);
    // The dates straddle the turns of the month and the year: today, yesterday, the month's first
    // and last day, the days just outside the month, a year either side, and the year's first day
    // with the day before it.
    const QList<QDate> dias{hoje, hoje.addDays(-1), inicioMes, inicioMes.addMonths(1).addDays(-1),
                            inicioMes.addDays(-1), inicioMes.addMonths(1), hoje.addYears(-1), hoje.addYears(1),
                            QDate(hoje.year(), 1, 1), QDate(hoje.year() - 1, 12, 31)};
    int numero = 0;
    for (const QDate &d : dias) {
        // Each date gets a live and a voided document, numbered 1 to 20, with tot_valor numero ×
        // 1.25 and a form code 1 + numero % 5, so from 1 to 5.
        for (int anulado : {0, 1}) {
            ++numero;
            const int doc = DocsTeste::inserirDoc(bd, {{"numero", numero}, {"d_doc", d.toString(Qt::ISODate)},
                                                       {"tot_valor", numero * 1.25}, {"anulado", anulado},
                                                       {"num_form_pag", 1 + numero % 5}});
            // Only numbers not divisible by 3 get a payment row, with code 1 + numero % 4 and the
            // whole total, so today's documents mix row and row-less payments.
            if (numero % 3)
                DocsTeste::inserirPagamento(bd, doc, 1 + numero % 4, "X", numero * 1.25);
        }
    }
    // Runs a raw statement on the same connection, giving the figures the date-formatting
    // statements produced.
    auto antigo = [&bd](const QString &sql) { return bd.valor(sql); };
    const GestaoStats s = bd.db()->gestaoEstatisticas();
    QCOMPARE(s.docsHoje, antigo("SELECT COUNT(*) FROM docs WHERE d_doc = date('now','localtime') AND anulado = 0").toInt());
    QCOMPARE(s.vendasHoje, antigo("SELECT COALESCE(SUM(tot_valor),0) FROM docs WHERE d_doc = date('now','localtime') "
                                  "AND anulado = 0").toDouble());
    QCOMPARE(s.vendasOntem, antigo("SELECT COALESCE(SUM(tot_valor),0) FROM docs "
                                   "WHERE d_doc = date('now','localtime','-1 day') AND anulado = 0").toDouble());
    QCOMPARE(s.vendasMes, antigo("SELECT COALESCE(SUM(tot_valor),0) FROM docs WHERE strftime('%Y-%m', d_doc) = "
                                 "strftime('%Y-%m','now','localtime') AND anulado = 0").toDouble());
    // From the 3rd on, the month's first day is neither today nor yesterday, so its documents make
    // the month larger than the two days together; on the 1st or 2nd that need not hold.
    QVERIFY(s.vendasMes > s.vendasHoje + s.vendasOntem || hoje.day() <= 2);
    int n = 0;
    double total = 0.0;
    for (const MetodoPagamento &m : s.porMetodo) {
        n += m.n;
        total += m.total;
    }
    // The method counts add up to one per payment row of today's live documents plus one per live
    // document with no row.
    QCOMPARE(n, antigo("SELECT (SELECT COUNT(*) FROM doc_pagamentos dp JOIN docs d ON d.id = dp.doc_id "
                       "WHERE d.d_doc = date('now','localtime') AND d.anulado = 0) + (SELECT COUNT(*) FROM docs d "
                       "WHERE d.d_doc = date('now','localtime') AND d.anulado = 0 AND NOT EXISTS "
                       "(SELECT 1 FROM doc_pagamentos dp WHERE dp.doc_id = d.id))").toInt());
    // Every payment row here carries its document's whole total, so the method totals must add up
    // to vendasHoje.
    QCOMPARE(total, s.vendasHoje);
}

// Years of history cost the day's and the month's figures nothing.
void TesteGestaoDados::figurasNaoLeemOutrosMeses()
{
    BdTeste bd;
    // Adds quantos documents with numbers from de, dated within 900 days of a fixed past date,
    // each with a cash row of 3.0.
    auto historia = [&bd](int de, int quantos) {
        for (int i = de; i < de + quantos; ++i) {
            const int doc = DocsTeste::inserirDoc(
                bd, {{"numero", i}, {"d_doc", QDate(2020, 1, 1).addDays(i % 900).toString(Qt::ISODate)},
                     {"tot_valor", 3.0}});
            DocsTeste::inserirPagamento(bd, doc, 2, "CASH", 3.0);
        }
    };
    historia(1, 10);
    DocsTeste::inserirDoc(bd, {{"numero", 5000}, {"tot_valor", 2.0}});
    // The first figures run with 10 history documents sets the baseline number of steps on docs.
    SondaSqlite sonda(bd.sql());
    bd.db()->gestaoEstatisticas();
    const int poucos = sonda.passos("docs");

    // 500 more history documents and a cleared probe; the second run may take at most 20 more
    // steps, so the reads must not walk the older rows.
    historia(11, 500);
    sonda.limpar();
    // Only the document numbered 5000, inserted without d_doc, is today's, so vendasHoje is its
    // 2.0.
    QCOMPARE(bd.db()->gestaoEstatisticas().vendasHoje, 2.0);
    QVERIFY2(sonda.passos("docs") <= poucos + 20, qPrintable(QString("%1 -> %2").arg(poucos).arg(sonda.passos("docs"))));
}

void TesteGestaoDados::documentosDoDiaAte200()
{
    BdTeste bd;
    // User 7 exists; operator 99 has no user row, which the list shows as an empty operator name.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, 'Rita', '7777')");
    for (int n = 1; n <= 205; ++n)
        DocsTeste::inserirDoc(bd, {{"numero", n}, {"num_operador", n == 205 ? 7 : 99}, {"anulado", n == 204 ? 1 : 0}});
    DocsTeste::inserirDoc(bd, {{"numero", 999}, {"d_doc", dia(bd, "-1 day")}});

    const QList<DocGestao> docs = bd.db()->gestaoDocumentos(dia(bd));
    // Newest first and capped at 200, the list runs from 205 down to 6, with the voided 204 second
    // and still listed.
    QCOMPARE(docs.size(), 200);
    QCOMPARE(docs.first().numero, 205);
    QCOMPARE(docs.first().operador, QStringLiteral("Rita"));
    QVERIFY(docs.at(1).anulado);
    QCOMPARE(docs.at(2).operador, QString());
    QCOMPARE(docs.last().numero, 6);
    // The QML form of the list exposes a composed numDoc for each entry, checked here on the
    // first.
    QCOMPARE(bd.db()->gestaoDocumentosQml(dia(bd)).first().toMap().value("numDoc").toString(),
             QStringLiteral("FS A/205"));
}

void TesteGestaoDados::linhasSoVendidasEmOrdem()
{
    BdTeste bd;
    const int doc = DocsTeste::inserirDoc(bd, {});
    // Lines go in out of order (10, 5, 15), and the one with linha_f 15 then gets opr = 0, which
    // leaves it out of the read.
    DocsTeste::inserirLinha(bd, doc, 10, "B", "Queijo", 0.350, 4.2);
    DocsTeste::inserirLinha(bd, doc, 5, "A", "Café", 2, 1.6);
    DocsTeste::inserirLinha(bd, doc, 15, "C", "Anulada", 1, 1);
    bd.exec("UPDATE doc_linhas SET opr = 0 WHERE linha_f = 15");

    // The result is ordered by linha_f, so Café (5) comes before Queijo (10), and Queijo's
    // fractional quantity 0.350 comes back as stored.
    const QList<DocLinhaGestao> linhas = bd.db()->gestaoLinhasDoc(doc);
    QCOMPARE(linhas.size(), 2);
    QCOMPARE(linhas.at(0).designacao, QStringLiteral("Café"));
    QCOMPARE(linhas.at(1).quantidade, 0.350);
    QCOMPARE(bd.db()->gestaoLinhasDocQml(doc).size(), 2);
}

void TesteGestaoDados::leituraFalhadaFicaRegistada()
{
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {});
    // With doc_linhas gone the line read fails, returns an empty list and leaves an error naming
    // the table.
    bd.exec("DROP TABLE doc_linhas");
    QVERIFY(bd.db()->gestaoLinhasDoc(1).isEmpty());
    QVERIFY(bd.db()->ultimoErro().contains("doc_linhas"));
    // With docs renamed, the document list and the figures both fail: no list, a zero count and no
    // payment methods.
    bd.exec("ALTER TABLE docs RENAME TO docs_velhos");
    QVERIFY(bd.db()->gestaoDocumentos(dia(bd)).isEmpty());
    QVERIFY(bd.db()->ultimoErro().contains("docs"));
    const GestaoStats s = bd.db()->gestaoEstatisticas();
    QCOMPARE(s.docsHoje, 0);
    QVERIFY(s.porMetodo.isEmpty());
}

QTEST_GUILESS_MAIN(TesteGestaoDados)
#include "tst_GestaoDados.moc"
