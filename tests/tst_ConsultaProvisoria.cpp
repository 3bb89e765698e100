/*
 * Tests registarConsulta, which records a provisional table consultation (doc type CM) under a
 * fixed clock. They check its numbering, its SHA-1 key chain, its totals and lines, and that it
 * leaves open tabs, sales documents and stock untouched. Each test opens its own BdTeste database,
 * so no state carries over between tests. Refusal cases compare every table's row count before and
 * after, to show that a failed consultation writes nothing.
 */
#include "BdTeste.h"
#include "ContagemTabelas.h"
#include "I18n.h"
#include "Relogio.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QTest>

namespace {
// Builds an item with code P1 and VAT 13, so each test sets only quantity, price and name.
ItemComanda linha(double qtd, double preco, const QString &designacao = "Prego")
{
    ItemComanda i;
    i.codigo = "P1";
    i.designacao = designacao;
    i.quantidade = qtd;
    i.precoUnit = preco;
    i.iva = 13;
    return i;
}

// Returns the raw 20-byte digest, not hex, because key_bin is compared byte for byte.
QByteArray sha1(const QString &texto)
{
    return QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1);
}
} // namespace

class TesteConsultaProvisoria : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void consultaDeDuasLinhas();
    void valoresNulos();
    void numeracaoEPropriaCadeia();
    void recusasNaoEscrevemNada_data();
    void recusasNaoEscrevemNada();
    void transacaoQueNaoComecaNaoEscreve();
    void serieDesativadaSoParaVendas();
    void semNifDaLoja();
};

void TesteConsultaProvisoria::init()
{
    // The fixed instant feeds d_doc, h_doc, d_sys and the hashed string, so the expected keys can
    // be written out literally.
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
}

void TesteConsultaProvisoria::cleanup()
{
    Relogio::libertar();
}

void TesteConsultaProvisoria::consultaDeDuasLinhas()
{
    BdTeste bd;
    // This open tab is what the consultation's conta_aberta_id refers to for table 3, and it must
    // survive the consultation unchanged.
    bd.exec("INSERT INTO contas_abertas (mesa_id, itens, total) VALUES (3, '[]', 6.75)");
    // Each line is 1.5 × 2.25 = 3.375, stored as 3.38, while the total is 6.75 (2 × 3.375). At 13%
    // VAT, 6.75 / 1.13 = 5.97 net and 0.78 tax.
    const VendaResult r = bd.db()->registarConsulta({linha(1.5, 2.25), linha(1.5, 2.25, "Bifana")}, 3, "Mesa 3", 7, 1);
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.docType, QString("CM"));
    QCOMPARE(r.docSerie, QString("260001A"));
    QCOMPARE(r.numero, 1);
    QCOMPARE(r.atcud, QString("FA12FA1-1"));
    QCOMPARE(r.total, 6.75);
    QCOMPARE(r.troco, 0.0);
    QCOMPARE(r.emitNif, QString("999999990"));
    QCOMPARE(r.adqNif, QString("999999990"));
    QCOMPARE(r.dDoc + " " + r.hDoc, QString("2026-03-14 12:30:05"));
    QVERIFY(r.refsCm.isEmpty() && r.pagamentos.isEmpty());

    // Two lines get linha_f 5 and 10, and uid has 36 characters.
    QCOMPARE(bd.valor("SELECT tipo_doc || '|' || doc_type || '|' || doc_serie || '|' || numero || '|' || posto || '|' || "
                      "d_doc || '|' || h_doc || '|' || d_sys || '|' || mesa_id || '|' || mesa_nome || '|' || "
                      "conta_aberta_id || '|' || num_operador || '|' || printf('%.2f|%.2f|%.2f', tot_liquido, tot_iva, "
                      "tot_valor) || '|' || key_version || '|' || nr_cert || '|' || atcud || '|' || anulado || '|' || "
                      "consolidada || '|' || coalesce(doc_id_final, 'NULL') || '|' || length(uid) FROM consultas").toString(),
             QString("10|CM|260001A|1|1|2026-03-14|12:30:05|2026-03-14|3|Mesa 3|1|7|5.97|0.78|6.75|1|0|FA12FA1-1|0|0|NULL|36"));
    // The first document of the chain hashes with nothing after the last semicolon.
    QCOMPARE(bd.valor("SELECT key_bin FROM consultas").toByteArray(),
             sha1("2026-03-14;2026-03-14T12:30:05;CM 260001A/1;6.75;"));
    QCOMPARE(bd.valor("SELECT group_concat(consulta_id || ' ' || linha_f || ' ' || codigo || ' ' || designacao || ' ' || "
                      "unidade || ' ' || quantidade || ' ' || preco_unit || ' ' || iva || ' ' || printf('%.2f', valor), ';') "
                      "FROM (SELECT * FROM consulta_linhas ORDER BY id)").toString(),
             QStringLiteral("%1 5 P1 Prego UN 1.5 2.25 13 3.38;%1 10 P1 Bifana UN 1.5 2.25 13 3.38").arg(r.docId));
    QCOMPARE(bd.valor("SELECT tipo_doc || doc_type || cod_validacao FROM series_at").toString(), QString("10CMFA12FA1"));
    QCOMPARE(bd.contar("contas_abertas"), 1);
    QCOMPARE(bd.contar("docs"), 0);
    QCOMPARE(bd.contar("stock_movimentos"), 0);
}

void TesteConsultaProvisoria::valoresNulos()
{
    BdTeste bd;
    // Zero or empty table id, table name and tab id are stored as NULL, but operator 0 is stored
    // as 0.
    const VendaResult r = bd.db()->registarConsulta({linha(1, 2.25)}, 0, "", 0, 0);
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(bd.valor("SELECT coalesce(mesa_id, 'NULL') || '|' || coalesce(mesa_nome, 'NULL') || '|' || "
                      "coalesce(conta_aberta_id, 'NULL') || '|' || coalesce(num_operador, 'NULL') FROM consultas").toString(),
             QString("NULL|NULL|NULL|0"));
    QCOMPARE(bd.contar("consulta_linhas"), 1);
}

void TesteConsultaProvisoria::numeracaoEPropriaCadeia()
{
    BdTeste bd;
    bd.exec("INSERT INTO caixa_sessao (posto, estado, uid) VALUES (1, 'aberta', 's1')");
    const VendaResult primeira = bd.db()->registarConsulta({linha(1, 1)}, 1, "Mesa 1", 7, 0);
    const VendaResult anulada = bd.db()->registarConsulta({linha(1, 2)}, 1, "Mesa 1", 7, 0);
    // An annulled consultation still uses up its number.
    bd.exec("UPDATE consultas SET anulado = 1 WHERE id = ?", {anulada.docId});
    // A real sale is numbered in its own series and starts at 1, so it neither takes a
    // consultation number nor joins their chain.
    const VendaResult venda = bd.db()->registarVendaReal(0, {linha(1, 5)}, {{"mb", 5, 5}}, 7, {}, "", "", "", "", "");
    const VendaResult terceira = bd.db()->registarConsulta({linha(1, 3)}, 1, "Mesa 1", 7, 0);
    QCOMPARE(venda.numero, 1);
    QCOMPARE(terceira.numero, 3);
    QCOMPARE(terceira.atcud, QString("FA12FA1-3"));
    // The third consultation's key is expected to chain to the first one's key in base64, skipping
    // the annulled second.
    const QByteArray anterior = bd.valor("SELECT key_bin FROM consultas WHERE id = ?", {primeira.docId}).toByteArray();
    QCOMPARE(bd.valor("SELECT key_bin FROM consultas WHERE id = ?", {terceira.docId}).toByteArray(),
             sha1("2026-03-14;2026-03-14T12:30:05;CM 260001A/3;3.00;" + QString::fromLatin1(anterior.toBase64())));
}

void TesteConsultaProvisoria::recusasNaoEscrevemNada_data()
{
    QTest::addColumn<QList<ItemComanda>>("itens");
    QTest::addColumn<QString>("preparacao");
    QTest::addColumn<QString>("erro");
    const QList<ItemComanda> itens{linha(1, 2.25), linha(2, 1.10)};
    // With no lines, the refusal comes before any series is created.
    QTest::newRow("sem linhas") << QList<ItemComanda>{} << "" << t("erro.conta_vazia");
    QTest::newRow("serie desativada")
        << itens
        << "INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano, ativa) VALUES (10, 'CM', '260001A', 1, 2026, 0)"
        << t("fis.serie_at_desativada_erro", {{"doc_type", "CM"}, {"serie", "260001A"}});
    // Aborting the series insert stands in for a failure while registering the validation code.
    QTest::newRow("codigo de validacao falha")
        << itens << "CREATE TRIGGER t_series BEFORE INSERT ON series_at BEGIN SELECT RAISE(ABORT, 'registo recusado'); END"
        << "registo recusado";
    // Aborting the second line, after the header and the first line are in, shows that the whole
    // consultation is rolled back.
    QTest::newRow("segunda linha falha")
        << itens
        << "CREATE TRIGGER t_linha BEFORE INSERT ON consulta_linhas WHEN NEW.linha_f = 10 "
           "BEGIN SELECT RAISE(ABORT, 'linha recusada'); END"
        << "linha recusada";
}

void TesteConsultaProvisoria::recusasNaoEscrevemNada()
{
    QFETCH(QList<ItemComanda>, itens);
    QFETCH(QString, preparacao);
    QFETCH(QString, erro);
    BdTeste bd;
    if (!preparacao.isEmpty())
        bd.exec(preparacao);
    // Counts are taken after the setup SQL, so only writes made by registarConsulta could change
    // them.
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    const VendaResult r = bd.db()->registarConsulta(itens, 1, "Mesa 1", 7, 0);
    QVERIFY(!r.ok);
    QVERIFY2(r.erro.contains(erro), qPrintable(r.erro));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
}

void TesteConsultaProvisoria::transacaoQueNaoComecaNaoEscreve()
{
    BdTeste bd;
    // With no busy wait, the blocked write fails at once instead of waiting for the other
    // connection.
    bd.exec("PRAGMA busy_timeout = 0");
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    VendaResult r;
    {
        QSqlDatabase outra = QSqlDatabase::addDatabase("QSQLITE", "outra_ligacao");
        outra.setDatabaseName(bd.caminho());
        QVERIFY(outra.open());
        QSqlQuery bloqueio(outra);
        // An immediate transaction holds the write lock, so the consultation's own transaction
        // cannot start.
        QVERIFY(bloqueio.exec("BEGIN IMMEDIATE"));
        r = bd.db()->registarConsulta({linha(1, 2.25)}, 1, "Mesa 1", 7, 0);
        bloqueio.exec("ROLLBACK");
        outra.close();
    }
    QSqlDatabase::removeDatabase("outra_ligacao");
    QVERIFY(!r.ok);
    QVERIFY2(r.erro.contains("locked"), qPrintable(r.erro));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
}

void TesteConsultaProvisoria::serieDesativadaSoParaVendas()
{
    BdTeste bd;
    // Inactive FS and FR series with the same code must not block CM, which gets its own active
    // type 10 series.
    bd.exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano, ativa) VALUES (1, 'FS', '260001A', 1, 2026, 0)");
    bd.exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, ano, ativa) VALUES (2, 'FR', '260001A', 1, 2026, 0)");
    const VendaResult r = bd.db()->registarConsulta({linha(1, 2.25)}, 1, "Mesa 1", 7, 0);
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(bd.valor("SELECT count(*) FROM series_at WHERE tipo_doc = 10 AND ativa = 1").toInt(), 1);
}

void TesteConsultaProvisoria::semNifDaLoja()
{
    BdTeste bd;
    // Without the shop's tax number, the issuer is left empty but the buyer still defaults to
    // 999999990.
    bd.exec("DELETE FROM config WHERE chave = 'loja_nif'");
    const VendaResult r = bd.db()->registarConsulta({linha(1, 2.25)}, 1, "Mesa 1", 7, 0);
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.emitNif, QString());
    QCOMPARE(r.adqNif, QString("999999990"));
}

QTEST_GUILESS_MAIN(TesteConsultaProvisoria)
#include "tst_ConsultaProvisoria.moc"
