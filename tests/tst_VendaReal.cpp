/*
 * Tests for the sale-recording call registarVendaReal. Each test runs against a fresh BdTeste
 * database with one cash session opened and the clock fixed through Relogio. Helpers in the
 * anonymous namespace build order lines and payment parts, open sessions and table accounts, and
 * read rows back as '|'-joined strings, so one comparison checks many columns. The tests cover the
 * document type chosen by a total limit, separate numbering and hash chains per type, payment
 * rules and change, refusals that must leave every table untouched, merging of a table's
 * consultations, client data, tax-rate slots and a single clock reading.
 */
#include "BdTeste.h"
#include "CapturaLog.h"
#include "ContagemTabelas.h"
#include "I18n.h"
#include "Relogio.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
// Builds one order line whose code is "C" plus the name, so the default line gets code "CCafe",
// which the stored-line check expects.
ItemComanda linha(double qtd, double preco, double iva = 23, const QString &designacao = "Cafe")
{
    ItemComanda i;
    i.designacao = designacao;
    i.codigo = "C" + designacao;
    i.quantidade = qtd;
    i.precoUnit = preco;
    i.iva = iva;
    return i;
}

// Aggregate-initialises a payment part in field order: method, value, received. The tests expect a
// received amount below the value, including the default 0, to count as the value.
PagamentoParcela pag(const QString &metodo, double valor, double recebido = 0)
{
    return {metodo, valor, recebido};
}

void abrirCaixa(BdTeste &bd)
{
    // Opens one session in state 'aberta' for posto 1; the 'caixa fechada' refusal row closes it
    // to check that the sale is refused.
    bd.exec("INSERT INTO caixa_sessao (posto, estado, data_abertura, operador_abertura, saldo_inicial, uid) "
            "VALUES (1, 'aberta', '2026-03-14 08:00:00', 1, 0, 'sessao-1')");
}

int abrirConta(BdTeste &bd, int mesa = 1)
{
    // Inserts an open account for the given table and returns the newest id through max(id), which
    // relies on no other account row being inserted in between.
    bd.exec("INSERT INTO contas_abertas (mesa_id, itens, total) VALUES (?, '[]', 3)", {mesa});
    return bd.valor("SELECT max(id) FROM contas_abertas").toInt();
}

VendaResult vender(BdTeste &bd, const QList<ItemComanda> &itens, const QList<PagamentoParcela> &pagamentos,
                   int conta = 0, const QList<int> &consultas = {})
{
    // Records a sale with operator 7 and an empty client name, NIF, address, postcode and
    // locality; vendaAoBalcao shows that conta 0 is a sale with no account to close.
    return bd.db()->registarVendaReal(conta, itens, pagamentos, 7, consultas, "", "", "", "", "");
}

QByteArray sha1(const QString &texto)
{
    // Raw SHA-1 digest of the UTF-8 text, in the same binary form that key_bin is compared
    // against.
    return QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1);
}

QString textoValores(BdTeste &bd, const QString &colunas, const QString &onde)
{
    // Splices the column expressions and the FROM clause into the query text and returns the first
    // row's single value as a string.
    return bd.valor("SELECT " + colunas + " FROM " + onde).toString();
}
} // namespace

// QTest runs the private slots in declaration order, and each *_data slot feeds rows to the slot
// of the same name.
class TesteVendaReal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void vendaEmDinheiro();
    void tipoPeloLimite_data();
    void tipoPeloLimite();
    void fsEFrNumeradosEEncadeadosAParte();
    void cadeiaSaltaAnulados();
    void pagamentos_data();
    void pagamentos();
    void recusasNaoEscrevemNada_data();
    void recusasNaoEscrevemNada();
    void transacaoQueNaoComecaNaoEscreve();
    void consolidaConsultasDaMesa();
    void vendaAoBalcao();
    void dadosDoCliente();
    void cincoTaxas();
    void relogioLidoUmaVez_data();
    void relogioLidoUmaVez();
};

void TesteVendaReal::init()
{
    // Every test starts from the same fixed moment, so dates, times, series and hashes are
    // predictable; relogioLidoUmaVez overrides it per row.
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
}

void TesteVendaReal::cleanup()
{
    // Releases the fixed clock so that one test's setting cannot leak into the next.
    Relogio::libertar();
}

void TesteVendaReal::vendaEmDinheiro()
{
    BdTeste bd;
    abrirCaixa(bd);
    // 2 × 1.50 = 3.00 is paid in cash with 5.00 handed over, so the change is 5.00 − 3.00 = 2.00.
    const VendaResult r = vender(bd, {linha(2, 1.50)}, {pag("cash", 3.00, 5.00)});
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.docType, QString("FS"));
    QCOMPARE(r.docSerie, QString("260001A"));
    QCOMPARE(r.numero, 1);
    // The ATCUD is the series validation code stored in series_at (FA12FA1), a hyphen, then the
    // document number.
    QCOMPARE(r.atcud, QString("FA12FA1-1"));
    QCOMPARE(r.total, 3.00);
    QCOMPARE(r.troco, 2.00);
    QCOMPARE(r.dDoc, QString("2026-03-14"));
    QCOMPARE(r.hDoc, QString("12:30:05"));
    QCOMPARE(r.emitNif, QString("999999990"));
    QCOMPARE(r.adqNif, QString("999999990"));
    QCOMPARE(r.nrCert, 0);
    QCOMPARE(r.pagamentos.size(), 1);
    QCOMPARE(r.pagamentos.first().recebido, 5.00);
    // With no account and no consultations there are no CM references.
    QVERIFY(r.refsCm.isEmpty());

    const QString doc = QStringLiteral("docs WHERE id = %1").arg(r.docId);
    // One joined string checks every header column at once; obs is coalesced to 'NULL' because
    // concatenating a NULL in SQLite makes the whole string NULL.
    QCOMPARE(textoValores(bd, "tipo_doc || '|' || posto || '|' || numero || '|' || emitido || '|' || d_doc || '|' || "
                              "h_doc || '|' || d_venc || '|' || d_sys || '|' || num_operador || '|' || num_cf || '|' || "
                              "nome_cf || '|' || contribuinte || '|' || num_form_pag || '|' || des_form_pag || '|' || "
                              "nr_parcelas || '|' || n_dec || '|' || doc_type || '|' || doc_serie || '|' || atcud || '|' || "
                              "key_version || '|' || nr_cert || '|' || anulado || '|' || n_reimp || '|' || "
                              "coalesce(obs, 'NULL')", doc),
             QString("1|1|1|1|2026-03-14|12:30:05|2026-03-14|2026-03-14|7|0|Consumidor Final|999999990|2|"
                     "M:|CASH 3.00|R:5.00|T:2.00|1|2|FS|260001A|FA12FA1-1|1|0|0|0|NULL"));
    // Totals at 23% VAT included: the net amount is 3.00 / 1.23 = 2.439, rounded to 2.44, and the
    // VAT is 3.00 − 2.44 = 0.56. Received and paid both show 5.00, and nothing is pending.
    QCOMPARE(textoValores(bd, "printf('%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f', tot_valor, tot_liquido, tot_iva, "
                              "tot_material, tot_desconto, recebido, pago, pendente)", doc),
             QString("3.00 2.44 0.56 2.44 0.00 5.00 5.00 0.00"));
    // The four rate slots read 23, 13, 6 and 0 here; only the 23% slot holds amounts.
    QCOMPARE(textoValores(bd, "printf('(%g,%.2f,%.2f) (%g,%.2f,%.2f) (%g,%.2f,%.2f) (%g,%.2f,%.2f)', "
                              "suj_taxa1, suj_valor1, suj_iva1, suj_taxa2, suj_valor2, suj_iva2, "
                              "suj_taxa3, suj_valor3, suj_iva3, suj_taxa4, suj_valor4, suj_iva4)", doc),
             QString("(23,2.44,0.56) (13,0.00,0.00) (6,0.00,0.00) (0,0.00,0.00)"));
    // The first document of its type has no previous key, so the hashed text ends with a bare ';'
    // after the date, date-time, type series/number and total.
    QCOMPARE(bd.valor("SELECT key_bin FROM " + doc).toByteArray(),
             sha1("2026-03-14;2026-03-14T12:30:05;FS 260001A/1;3.00;"));
    QCOMPARE(bd.valor("SELECT key_chrs FROM " + doc).toString(), r.keyChrs);
    // The generated uid is expected to be 36 characters long.
    QCOMPARE(bd.valor("SELECT length(uid) FROM " + doc).toInt(), 36);

    QCOMPARE(bd.contar("doc_linhas"), 1);
    // The single stored line gets linha_f 5, keeps the quantity and unit price as given, and has a
    // NULL unit cost.
    QCOMPARE(textoValores(bd, "doc_id || '|' || tipo_doc || '|' || posto || '|' || numero || '|' || linha_f || '|' || "
                              "codigo || '|' || designacao || '|' || unidade || '|' || quantidade || '|' || com_iva || '|' || "
                              "preco_unit || '|' || iva || '|' || printf('%.2f', valor) || '|' || opr || '|' || "
                              "coalesce(custo_unit, 'NULL')", "doc_linhas"),
             QStringLiteral("%1|1|1|1|5|CCafe|Cafe|un|2|1|1.5|23|3.00|1|NULL").arg(r.docId));
    QCOMPARE(bd.contar("doc_pagamentos"), 1);
    // The payment row carries code 2 and label CASH for method "cash", and criado_em is the fixed
    // clock moment.
    QCOMPARE(textoValores(bd, "doc_id || '|' || metodo_cod || '|' || metodo_label || '|' || printf('%.2f', valor) || '|' || "
                              "criado_em", "doc_pagamentos"),
             QStringLiteral("%1|2|CASH|3.00|2026-03-14 12:30:05").arg(r.docId));
    // The sale also creates the active series record for type FS in the session's posto and the
    // current year.
    QCOMPARE(textoValores(bd, "tipo_doc || '|' || doc_type || '|' || doc_serie || '|' || posto || '|' || cod_validacao "
                              "|| '|' || ano || '|' || ativa", "series_at"),
             QString("1|FS|260001A|1|FA12FA1|2026|1"));
}

void TesteVendaReal::tipoPeloLimite_data()
{
    QTest::addColumn<QString>("limite");   // empty: the seeded row; "apagar": no row
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("tipo");
    // At exactly 100.00 the sale stays FS; one cent more makes it FR.
    QTest::newRow("100.00 e FS") << "" << 100.00 << "FS";
    QTest::newRow("100.01 e FR") << "" << 100.01 << "FR";
    QTest::newRow("limite 0 mantem 100") << "0" << 100.01 << "FR";
    QTest::newRow("sem linha mantem 100") << "apagar" << 100.00 << "FS";
    // A limit raised to 200 keeps a 150.00 sale as FS.
    QTest::newRow("limite 200") << "200" << 150.00 << "FS";
}

void TesteVendaReal::tipoPeloLimite()
{
    QFETCH(QString, limite);
    QFETCH(double, total);
    QFETCH(QString, tipo);
    BdTeste bd;
    abrirCaixa(bd);
    // "apagar" deletes the type-1 row from tipos_docs; any other non-empty value is written as
    // that row's limite_maxim.
    if (limite == "apagar")
        bd.exec("DELETE FROM tipos_docs WHERE numero = 1");
    else if (!limite.isEmpty())
        bd.exec("UPDATE tipos_docs SET limite_maxim = ? WHERE numero = 1", {limite.toDouble()});
    const VendaResult r = vender(bd, {linha(1, total)}, {pag("mb", total)});
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.docType, tipo);
    // tipo_doc stores 1 for FS and 2 for FR.
    QCOMPARE(bd.valor("SELECT tipo_doc FROM docs").toInt(), tipo == "FS" ? 1 : 2);
}

void TesteVendaReal::fsEFrNumeradosEEncadeadosAParte()
{
    BdTeste bd;
    abrirCaixa(bd);
    QStringList obtidos;
    QList<VendaResult> vendas;
    // Alternating totals around the 100.00 limit produce FS, FR, FS, FR; each type has its own
    // counter, so both reach number 2.
    for (double total : {100.00, 100.01, 100.00, 100.01}) {
        vendas << vender(bd, {linha(1, total)}, {pag("mb", total)});
        obtidos << vendas.last().docType + " " + vendas.last().atcud;
    }
    QCOMPARE(obtidos, (QStringList{"FS FA12FA1-1", "FR FA12FA1-1", "FS FA12FA1-2", "FR FA12FA1-2"}));
    const QByteArray fr1 = bd.valor("SELECT key_bin FROM docs WHERE id = ?", {vendas[1].docId}).toByteArray();
    // FR number 1 starts its own chain with no previous key, even though FS 1 was issued before
    // it.
    QCOMPARE(fr1, sha1("2026-03-14;2026-03-14T12:30:05;FR 260001A/1;100.01;"));
    QCOMPARE(bd.valor("SELECT key_bin FROM docs WHERE id = ?", {vendas[3].docId}).toByteArray(),
             sha1("2026-03-14;2026-03-14T12:30:05;FR 260001A/2;100.01;" + QString::fromLatin1(fr1.toBase64())));
    // One series record per document type.
    QCOMPARE(bd.valor("SELECT count(*) FROM series_at").toInt(), 2);
}

void TesteVendaReal::cadeiaSaltaAnulados()
{
    BdTeste bd;
    abrirCaixa(bd);
    const VendaResult primeiro = vender(bd, {linha(1, 1)}, {pag("mb", 1)});
    const VendaResult segundo = vender(bd, {linha(1, 2)}, {pag("mb", 2)});
    // Marks the second document annulled directly in the table, with no call to the sales code.
    bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {segundo.docId});
    const VendaResult terceiro = vender(bd, {linha(1, 3)}, {pag("mb", 3)});
    // Numbering is not reused: the third sale is number 3 even though number 2 is annulled.
    QCOMPARE(terceiro.numero, 3);
    const QByteArray anterior = bd.valor("SELECT key_bin FROM docs WHERE id = ?", {primeiro.docId}).toByteArray();
    QCOMPARE(bd.valor("SELECT key_bin FROM docs WHERE id = ?", {terceiro.docId}).toByteArray(),
             sha1("2026-03-14;2026-03-14T12:30:05;FS 260001A/3;3.00;" + QString::fromLatin1(anterior.toBase64())));
}

void TesteVendaReal::pagamentos_data()
{
    QTest::addColumn<QList<PagamentoParcela>>("partes");
    QTest::addColumn<int>("numFormPag");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("linhas");   // recorded payment rows
    QTest::addColumn<double>("troco");
    // MB 5.00 plus cash 7.20, with 10.00 handed over: received is 5.00 + 10.00 = 15.00, change is
    // 15.00 − 12.20 = 2.80, and this mixed payment gives num_form_pag 5.
    QTest::newRow("cartao e dinheiro")
        << QList<PagamentoParcela>{pag("mb", 5.00), pag("cash", 7.20, 10.00)} << 5
        << "M:|MB 5.00+CASH 7.20|R:15.00|T:2.80" << "1 MB 5.00;2 CASH 7.20" << 2.80;
    // The zero part is dropped, leaving one cash part, so num_form_pag is the cash code 2.
    QTest::newRow("parte a zero descartada")
        << QList<PagamentoParcela>{pag("mb", 0.00), pag("cash", 12.20)} << 2
        << "M:|CASH 12.20|R:12.20|T:0.00" << "2 CASH 12.20" << 0.0;
    // Over-tender on a card is not counted: received is the 12.20 value, and no change is given.
    QTest::newRow("cartao nao da troco")
        << QList<PagamentoParcela>{pag("mb", 12.20, 20.00)} << 1 << "M:|MB 12.20|R:12.20|T:0.00" << "1 MB 12.20" << 0.0;
    // "cheque" has no code and is dropped, while "mbway" maps to code 3.
    QTest::newRow("metodo desconhecido descartado")
        << QList<PagamentoParcela>{pag("cheque", 12.20), pag("mbway", 12.20)} << 3
        << "M:|MBWAY 12.20|R:12.20|T:0.00" << "3 MBWAY 12.20" << 0.0;
    // Cash handed over below the value counts as the value, so the change is never negative.
    QTest::newRow("dinheiro entregue a menos conta o valor")
        << QList<PagamentoParcela>{pag("cash", 12.20, 10.00)} << 2 << "M:|CASH 12.20|R:12.20|T:0.00"
        << "2 CASH 12.20" << 0.0;
    // 12.195 is stored and described as 12.20.
    QTest::newRow("outros arredondado ao centimo")
        << QList<PagamentoParcela>{pag("outros", 12.195)} << 4 << "M:|OUTROS 12.20|R:12.20|T:0.00"
        << "4 OUTROS 12.20" << 0.0;
}

void TesteVendaReal::pagamentos()
{
    QFETCH(QList<PagamentoParcela>, partes);
    QFETCH(int, numFormPag);
    QFETCH(QString, descricao);
    QFETCH(QString, linhas);
    QFETCH(double, troco);
    BdTeste bd;
    abrirCaixa(bd);
    const VendaResult r = vender(bd, {linha(1, 12.20)}, partes);
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(bd.valor("SELECT num_form_pag FROM docs").toInt(), numFormPag);
    QCOMPARE(bd.valor("SELECT des_form_pag FROM docs").toString(), descricao);
    // group_concat over a subquery ordered by id lists the payment rows in insertion order.
    QCOMPARE(bd.valor("SELECT group_concat(metodo_cod || ' ' || metodo_label || ' ' || printf('%.2f', valor), ';') "
                      "FROM (SELECT * FROM doc_pagamentos ORDER BY id)").toString(), linhas);
    QCOMPARE(r.troco, troco);
    // There is one returned payment per recorded row, counted from the separators.
    QCOMPARE(r.pagamentos.size(), linhas.count(';') + 1);
}

void TesteVendaReal::recusasNaoEscrevemNada_data()
{
    QTest::addColumn<QList<ItemComanda>>("itens");
    QTest::addColumn<QList<PagamentoParcela>>("partes");
    QTest::addColumn<QString>("preparacao");
    QTest::addColumn<QString>("erro");
    // Valid defaults: one 12.20 line paid exactly in cash, so each row changes only the input or
    // setup it is about.
    const QList<ItemComanda> conta{linha(1, 12.20)};
    const QList<PagamentoParcela> certo{pag("cash", 12.20)};
    // Expected messages are built with t() from the same keys and parameters; the check only needs
    // r.erro to contain them.
    QTest::newRow("sem linhas") << QList<ItemComanda>{} << certo << "" << t("erro.conta_vazia");
    QTest::newRow("sem pagamento") << conta << QList<PagamentoParcela>{} << "" << t("erro.forma_pagamento_falta");
    // A single zero-value part leaves no valid part, which gives the same error as no payment at
    // all.
    QTest::newRow("nenhuma parte valida") << conta << QList<PagamentoParcela>{pag("mb", 0)} << ""
                                          << t("erro.forma_pagamento_falta");
    QTest::newRow("caixa fechada") << conta << certo << "UPDATE caixa_sessao SET estado = 'fechada'"
                                   << t("erro.caixa_fechada_venda");
    // The sum must match exactly: 12.19 and 12.21 are both refused, and the amounts are shown to
    // two decimals.
    QTest::newRow("um centimo a menos") << conta << QList<PagamentoParcela>{pag("cash", 12.19)} << ""
                                        << t("erro.soma_pagamentos", {{"pago", "12.19"}, {"total", "12.20"}});
    QTest::newRow("um centimo a mais") << conta << QList<PagamentoParcela>{pag("mb", 12.21)} << ""
                                       << t("erro.soma_pagamentos", {{"pago", "12.21"}, {"total", "12.20"}});
    // Pre-inserts the FS series for this posto and year with ativa 0, so the sale finds it
    // disabled and must stop.
    QTest::newRow("serie desativada")
        << conta << certo
        << "INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano, ativa) VALUES (1, 'FS', '260001A', 1, 2026, 0)"
        << t("fis.serie_at_desativada_erro", {{"doc_type", "FS"}, {"serie", "260001A"}});
    // Database errors reach r.erro with their driver text.
    QTest::newRow("sessao de caixa ilegivel") << conta << certo << "DROP TABLE caixa_sessao" << "no such table: caixa_sessao";
    // The newline separates two statements that run in turn; the view keeps the name series_at but
    // has no ativa column.
    QTest::newRow("registo de series ilegivel")
        << conta << certo << "DROP TABLE series_at\nCREATE VIEW series_at AS SELECT 1 AS x" << "no such column: ativa";
    // Makes creating the series record fail.
    QTest::newRow("codigo de validacao falha")
        << conta << certo
        << "CREATE TRIGGER t_series BEFORE INSERT ON series_at BEGIN SELECT RAISE(ABORT, 'registo recusado'); END"
        << "registo recusado";
    // These triggers abort at later stages; they check that a failure after the document row is
    // written still leaves nothing behind.
    QTest::newRow("falha depois do documento")
        << conta << certo
        << "CREATE TRIGGER t_linhas BEFORE INSERT ON doc_linhas BEGIN SELECT RAISE(ABORT, 'linha recusada'); END"
        << "linha recusada";
    QTest::newRow("falha num pagamento")
        << conta << certo
        << "CREATE TRIGGER t_pag BEFORE INSERT ON doc_pagamentos BEGIN SELECT RAISE(ABORT, 'pagamento recusado'); END"
        << "pagamento recusado";
}

void TesteVendaReal::recusasNaoEscrevemNada()
{
    QFETCH(QList<ItemComanda>, itens);
    QFETCH(QList<PagamentoParcela>, partes);
    QFETCH(QString, preparacao);
    QFETCH(QString, erro);
    BdTeste bd;
    abrirCaixa(bd);
    const int conta = abrirConta(bd);
    // An open consultation on the account lets each refusal also check that the consultation is
    // neither consolidated nor linked.
    const VendaResult cm = bd.db()->registarConsulta({linha(1, 12.20)}, 1, "Mesa 1", 7, conta);
    QVERIFY(cm.ok);
    // Setup runs after the consultation, so its effects are already in the before-count.
    for (const QString &instrucao : preparacao.split("\n", Qt::SkipEmptyParts))
        bd.exec(instrucao);
    // The row count of every table, taken just before the sale, must be identical after it.
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

    const VendaResult r = vender(bd, itens, partes, conta);
    QVERIFY(!r.ok);
    QVERIFY2(r.erro.contains(erro), qPrintable(r.erro));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    // The account must stay open.
    QCOMPARE(bd.valor("SELECT count(*) FROM contas_abertas WHERE id = ?", {conta}).toInt(), 1);
    QCOMPARE(bd.valor("SELECT consolidada FROM consultas").toInt(), 0);
    QVERIFY(bd.valor("SELECT doc_id_final FROM consultas").isNull());
}

void TesteVendaReal::transacaoQueNaoComecaNaoEscreve()
{
    BdTeste bd;
    abrirCaixa(bd);
    const int conta = abrirConta(bd);
    // With a zero busy timeout, the blocked write fails at once instead of waiting for the other
    // connection.
    bd.exec("PRAGMA busy_timeout = 0");
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    VendaResult r;
    {
        QSqlDatabase outra = QSqlDatabase::addDatabase("QSQLITE", "outra_ligacao");
        outra.setDatabaseName(bd.caminho());
        QVERIFY(outra.open());
        QSqlQuery bloqueio(outra);
        // BEGIN IMMEDIATE takes the write lock on the same file and holds it through the sale.
        QVERIFY(bloqueio.exec("BEGIN IMMEDIATE"));
        r = vender(bd, {linha(1, 3)}, {pag("cash", 3)}, conta);
        bloqueio.exec("ROLLBACK");
        outra.close();
    }
    QSqlDatabase::removeDatabase("outra_ligacao");
    QVERIFY(!r.ok);
    // SQLite's busy error text contains "locked".
    QVERIFY2(r.erro.contains("locked"), qPrintable(r.erro));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
}

void TesteVendaReal::consolidaConsultasDaMesa()
{
    BdTeste bd;
    abrirCaixa(bd);
    const int conta = abrirConta(bd, 1);
    const int outraConta = abrirConta(bd, 2);
    // Each consultation has two lines of 1.5 × 2.25 = 3.375, 6.75 in all, which matches the sale
    // below.
    auto consulta = [&](int c) { return bd.db()->registarConsulta({linha(1.5, 2.25), linha(1.5, 2.25)}, 1, "Mesa 1", 7, c); };
    const VendaResult cm1 = consulta(conta);
    const VendaResult anulada = consulta(conta);
    const VendaResult daOutra = consulta(outraConta);
    const VendaResult cm4 = consulta(conta);
    // Annulling the second consultation keeps it out of the merge.
    bd.exec("UPDATE consultas SET anulado = 1 WHERE id = ?", {anulada.docId});

    // The other table's consultation joins only because its id is passed explicitly.
    const VendaResult r = vender(bd, {linha(1.5, 2.25), linha(1.5, 2.25)}, {pag("cash", 6.75)}, conta,
                                 {int(daOutra.docId)});
    QVERIFY2(r.ok, qPrintable(r.erro));
    // References are listed by consultation number: 1, 3 (the other table's) and 4; number 2 is
    // annulled.
    QCOMPARE(r.refsCm, (QStringList{"CM 260001A/1", "CM 260001A/3", "CM 260001A/4"}));
    QCOMPARE(bd.valor("SELECT obs FROM docs").toString(), QString("Orig: CM 260001A/1, CM 260001A/3, CM 260001A/4"));
    // Merged consultations get consolidada 1 and the sale's doc id, while the annulled one keeps 0
    // and no id.
    QCOMPARE(bd.valor("SELECT group_concat(id || ':' || consolidada || ':' || coalesce(doc_id_final, '-'), ' ') "
                      "FROM (SELECT * FROM consultas ORDER BY id)").toString(),
             QStringLiteral("%1:1:%5 %2:0:- %3:1:%5 %4:1:%5")
                 .arg(cm1.docId).arg(anulada.docId).arg(daOutra.docId).arg(cm4.docId).arg(r.docId));
    QCOMPARE(bd.valor("SELECT group_concat(consulta_id || ' ' || cm_doc_type || ' ' || cm_serie || ' ' || cm_numero, ';') "
                      "FROM (SELECT * FROM doc_consultas WHERE doc_id = ? ORDER BY cm_numero)", {r.docId}).toString(),
             QStringLiteral("%1 CM 260001A 1;%2 CM 260001A 3;%3 CM 260001A 4").arg(cm1.docId).arg(daOutra.docId).arg(cm4.docId));
    // The sold account is removed, but the other table's account stays, even though one of its
    // consultations was merged.
    QCOMPARE(bd.valor("SELECT count(*) FROM contas_abertas WHERE id = ?", {conta}).toInt(), 0);
    QCOMPARE(bd.valor("SELECT count(*) FROM contas_abertas WHERE id = ?", {outraConta}).toInt(), 1);
}

void TesteVendaReal::vendaAoBalcao()
{
    BdTeste bd;
    abrirCaixa(bd);
    const int conta = abrirConta(bd);
    QVERIFY(bd.db()->registarConsulta({linha(1, 3)}, 1, "Mesa 1", 7, conta).ok);
    // With conta 0 and no ids, nothing is merged: obs stays NULL, and the open account and its
    // consultation are untouched.
    const VendaResult r = vender(bd, {linha(1, 3)}, {pag("cash", 3)});
    QVERIFY2(r.ok, qPrintable(r.erro));
    QVERIFY(bd.valor("SELECT obs FROM docs").isNull());
    QCOMPARE(bd.contar("contas_abertas"), 1);
    QCOMPARE(bd.contar("doc_consultas"), 0);
    QCOMPARE(bd.valor("SELECT consolidada FROM consultas").toInt(), 0);
}

void TesteVendaReal::dadosDoCliente()
{
    BdTeste bd;
    abrirCaixa(bd);
    // Without loja_nif, the emitter NIF comes back empty.
    bd.exec("DELETE FROM config WHERE chave = 'loja_nif'");
    // The name is all blanks, and the address parts carry padding.
    const VendaResult r = bd.db()->registarVendaReal(0, {linha(1, 3)}, {pag("cash", 3)}, 7, {}, "   ", "123456789",
                                                     " Rua A ", " 1000-001 ", " Lisboa ");
    QVERIFY2(r.ok, qPrintable(r.erro));
    // The values are stored as given, spaces included.
    QCOMPARE(bd.valor("SELECT nome_cf || '|' || contribuinte || '|' || cliente_morada || '|' || cliente_cp || '|' || "
                      "cliente_localidade FROM docs").toString(),
             QString("   |123456789| Rua A | 1000-001 | Lisboa "));
    // The result trims them, so an all-blank name becomes empty.
    QCOMPARE(r.adqNome, QString());
    QCOMPARE(r.adqNif, QString("123456789"));
    QCOMPARE(r.adqMorada, QString("Rua A"));
    QCOMPARE(r.adqCp, QString("1000-001"));
    QCOMPARE(r.adqLocalidade, QString("Lisboa"));
    QCOMPARE(r.emitNif, QString());
}

void TesteVendaReal::cincoTaxas()
{
    BdTeste bd;
    abrirCaixa(bd);
    // Five rates, each with price 1 plus the rate, summing to 1.23 + 1.13 + 1.06 + 1.00 + 1.05 =
    // 5.47.
    const QList<ItemComanda> itens{linha(1, 1.23, 23), linha(1, 1.13, 13), linha(1, 1.06, 6), linha(1, 1.00, 0),
                                   linha(1, 1.05, 5)};
    const VendaResult r = vender(bd, itens, {pag("cash", 5.47)});
    QVERIFY2(r.ok, qPrintable(r.erro));
    // There are only four rate slots; the expected slots hold 0, 5, 6 and 13 in ascending order,
    // while tot_valor still counts all five lines.
    QCOMPARE(bd.valor("SELECT printf('%g %g %g %g|%.2f', suj_taxa1, suj_taxa2, suj_taxa3, suj_taxa4, tot_valor) "
                      "FROM docs").toString(),
             QString("0 5 6 13|5.47"));
    QCOMPARE(bd.contar("doc_linhas"), 5);
    // Line numbers step by 5: 5, 10, 15, 20, 25.
    QCOMPARE(bd.valor("SELECT group_concat(linha_f, ',') FROM (SELECT linha_f FROM doc_linhas ORDER BY id)").toString(),
             QString("5,10,15,20,25"));
}

void TesteVendaReal::relogioLidoUmaVez_data()
{
    QTest::addColumn<QDateTime>("agora");
    QTest::addColumn<QString>("loja");
    QTest::addColumn<QString>("esperado");   // d_doc h_doc doc_serie
    // The expected series is the year's last two digits, the store id padded to at least two
    // digits, then 01A: store 7 gives ..0701A and store 123 gives ..12301A. The last second of a
    // year must keep that year in both the date and the series.
    QTest::newRow("ultimo segundo do ano") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << "0"
                                           << "2025-12-31 23:59:59 250001A";
    QTest::newRow("zeros a esquerda") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)) << "7"
                                      << "2026-01-02 03:04:05 260701A";
    QTest::newRow("loja de tres algarismos") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)) << "123"
                                             << "2026-01-02 03:04:05 2612301A";
}

// Date, time and series come from one reading of the clock, in the stored
// forms, and the payment is stamped with the same moment.
void TesteVendaReal::relogioLidoUmaVez()
{
    QFETCH(QDateTime, agora);
    QFETCH(QString, loja);
    QFETCH(QString, esperado);
    BdTeste bd;
    abrirCaixa(bd);
    // sync_loja_id supplies the store part of the series.
    bd.db()->configSet("sync_loja_id", loja);
    // Overrides the moment fixed in init for this row.
    Relogio::fixar(agora);
    const VendaResult r = vender(bd, {linha(1, 3)}, {pag("cash", 3)});
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.docSerie, esperado.section(' ', 2));
    QCOMPARE(bd.valor("SELECT d_doc || ' ' || h_doc || ' ' || doc_serie FROM docs").toString(), esperado);
    // The series record's year matches the moment's year.
    QCOMPARE(bd.valor("SELECT ano FROM series_at").toInt(), agora.date().year());
    QCOMPARE(r.dDoc + " " + r.hDoc, esperado.section(' ', 0, 1));
    // The payment stamp uses the same moment in "date time" form.
    QCOMPARE(bd.valor("SELECT criado_em FROM doc_pagamentos").toString(), esperado.section(' ', 0, 1));
}

QTEST_GUILESS_MAIN(TesteVendaReal)
#include "tst_VendaReal.moc"
