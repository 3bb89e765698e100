/*
 * Tests the QML-facing adapters of DatabaseManager (registarVendaRealQml, registarConsultaQml,
 * prepararReimpressaoQml), called by name through the meta-object system. They check the exact key
 * set of each returned map, the defaults filled in for missing item and payment fields, the
 * consultation's own argument order and the reprint's nested maps. init fixes the clock and
 * cleanup releases it around every test.
 */
#include "BdTeste.h"
#include "I18n.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QTest>

using namespace VendasTeste;

namespace {
// Keys every sale, consultation and reprinted sale map carries; each case in
// conjuntosDeChaves_data appends its own extras.
const QStringList CHAVES_COMUNS{"atcud", "d_doc", "doc_serie", "doc_type", "emit_nif", "h_doc", "key_chrs",
                                "n_via", "nr_cert", "numero", "refs_cm", "segunda_via", "total", "troco", "adq_nif"};

// QVariantMap::keys() comes out in ascending key order, so the expected list is sorted the same
// way before the two are compared.
QStringList ordenadas(QStringList chaves)
{
    chaves.sort();
    return chaves;
}

// DirectConnection runs the method synchronously, so `resposta` is filled before this returns.
// When no method matches the name and argument types, a failure is recorded and the empty map is
// returned.
QVariantMap chamar(DatabaseManager *db, const char *metodo, QGenericArgument a0 = {}, QGenericArgument a1 = {},
                   QGenericArgument a2 = {}, QGenericArgument a3 = {}, QGenericArgument a4 = {},
                   QGenericArgument a5 = {})
{
    QVariantMap resposta;
    if (!QMetaObject::invokeMethod(db, metodo, Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, resposta), a0, a1, a2,
                                   a3, a4, a5))
        QTest::qFail(qPrintable(QString("no meta-object method %1").arg(metodo)), __FILE__, __LINE__);
    return resposta;
}

// No "iva" and no "quantidade", so the adapter's defaults are used; 1.50 matches PAGAMENTO_CAFE
// exactly.
const QVariantList ITENS_CAFE{QVariantMap{{"artigo_id", 4}, {"codigo", "CAF"}, {"designacao", "Cafe"},
                                          {"preco_unit", 1.50}}};
const QVariantList PAGAMENTO_CAFE{QVariantMap{{"metodo", "cash"}, {"valor", 1.50}}};

// Passes only the four leading arguments, so every buyer argument is left to the method's
// defaults.
QVariantMap venderPorNome(BdTeste &bd, const QVariantList &itens)
{
    return chamar(bd.db(), "registarVendaRealQml", Q_ARG(int, 0), Q_ARG(QVariantList, itens),
                  Q_ARG(QVariantList, PAGAMENTO_CAFE), Q_ARG(int, 7));
}
} // namespace

class TesteAdaptadoresDocumentos : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void conjuntosDeChaves_data();
    void conjuntosDeChaves();
    void vendaComValoresPorOmissao();
    void vendaComTodosOsArgumentos();
    void vendaRecusadaTemTodasAsChaves();
    void consultaTrocaAOrdemDosArgumentos();
    void segundaViaEmMapa();
};

void TesteAdaptadoresDocumentos::init()
{
    // Every test runs at the same fixed instant, and cleanup releases it so the fixed clock does
    // not outlive the test.
    Relogio::fixar(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30)));
}

void TesteAdaptadoresDocumentos::cleanup()
{
    Relogio::libertar();
}

void TesteAdaptadoresDocumentos::conjuntosDeChaves_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QStringList>("chaves");
    // A sale adds ok, erro, doc_id and four buyer fields: 15 common keys plus 7 gives 22.
    QTest::newRow("venda") << "venda"
                           << (QStringList(CHAVES_COMUNS) << "ok" << "erro" << "doc_id" << "adq_nome" << "adq_morada"
                                                          << "adq_cp" << "adq_localidade");
    QTest::newRow("consulta") << "consulta" << (QStringList(CHAVES_COMUNS) << "ok" << "erro" << "doc_id");
    QTest::newRow("segunda via") << "segunda via"
                                 << QStringList{"ok", "erro", "venda", "itens", "pagamentos", "mesaNome"};
    QTest::newRow("segunda via: venda") << "segunda via: venda" << (QStringList(CHAVES_COMUNS) << "anulado");
    QTest::newRow("segunda via: linha") << "segunda via: linha"
                                        << QStringList{"designacao", "preco_unit", "iva", "quantidade"};
    QTest::newRow("segunda via: pagamento") << "segunda via: pagamento" << QStringList{"metodo", "valor"};
    // A reprint of a document that does not exist answers with only ok and erro.
    QTest::newRow("segunda via de documento em falta") << "segunda via em falta" << QStringList{"ok", "erro"};
}

void TesteAdaptadoresDocumentos::conjuntosDeChaves()
{
    QFETCH(QString, caso);
    QFETCH(QStringList, chaves);

    // A fresh store per row, with the till opened before any sale.
    BdTeste bd;
    abrirCaixa(bd);
    QVariantMap mapa;
    if (caso == "venda") {
        mapa = venderPorNome(bd, ITENS_CAFE);
    } else if (caso == "consulta") {
        mapa = chamar(bd.db(), "registarConsultaQml", Q_ARG(int, 3), Q_ARG(QString, "Mesa 3"), Q_ARG(int, 7),
                      Q_ARG(QVariantList, ITENS_CAFE));
    } else if (caso == "segunda via em falta") {
        // A fresh store has issued no document 999.
        mapa = chamar(bd.db(), "prepararReimpressaoQml", Q_ARG(int, 999));
    } else {
        // The four reprint rows share one sale. value(0) on an empty list yields an invalid
        // variant, whose toMap() is empty, so a missing line or payment fails the key comparison
        // instead of crashing.
        const qint64 docId = venderPorNome(bd, ITENS_CAFE).value("doc_id").toLongLong();
        const QVariantMap via = chamar(bd.db(), "prepararReimpressaoQml", Q_ARG(int, int(docId)));
        mapa = caso == "segunda via"          ? via
               : caso == "segunda via: venda" ? via.value("venda").toMap()
               : caso == "segunda via: linha" ? via.value("itens").toList().value(0).toMap()
                                              : via.value("pagamentos").toList().value(0).toMap();
    }
    // Only the names of the keys are compared here; the values are checked by the other tests.
    QCOMPARE(QStringList(mapa.keys()), ordenadas(chaves));
}

// An item without VAT and quantity is one unit at 23 %; a payment without an
// amount handed over hands over exactly its amount.
void TesteAdaptadoresDocumentos::vendaComValoresPorOmissao()
{
    BdTeste bd;
    abrirCaixa(bd);
    const QVariantMap r = venderPorNome(bd, ITENS_CAFE);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("erro").toString()));
    // doc_id must arrive as a 64-bit integer, not as an int or a double.
    QCOMPARE(r.value("doc_id").typeId(), QMetaType::LongLong);
    QCOMPARE(r.value("doc_type").toString(), QString("FS"));
    QCOMPARE(r.value("numero").toInt(), 1);
    QCOMPARE(r.value("total").toDouble(), 1.50);
    QCOMPARE(r.value("troco").toDouble(), 0.0);
    QCOMPARE(r.value("adq_nome").toString(), QString("Consumidor Final"));
    QCOMPARE(r.value("adq_nif").toString(), QString("999999990"));
    QCOMPARE(r.value("segunda_via").toBool(), false);
    QCOMPARE(r.value("refs_cm").toStringList(), QStringList());
    // SQLite's concatenation prints the default quantity as 1 and the price as 1.5; 23 is the
    // default VAT.
    QCOMPARE(bd.valor("SELECT codigo || '|' || designacao || '|' || quantidade || '|' || preco_unit || '|' || iva "
                      "FROM doc_linhas").toString(),
             QString("CAF|Cafe|1|1.5|23"));
    QCOMPARE(bd.valor("SELECT printf('%.2f', recebido) || '|' || nome_cf FROM docs").toString(),
             QString("1.50|Consumidor Final"));
}

void TesteAdaptadoresDocumentos::vendaComTodosOsArgumentos()
{
    BdTeste bd;
    abrirCaixa(bd);
    // The quantity comes as the string "2" and is stored as the number 2.
    const QVariantList itens{QVariantMap{{"artigo_id", 4}, {"designacao", "Bolo"}, {"preco_unit", 2.00},
                                         {"iva", 13}, {"quantidade", "2"}}};
    QVariantMap resposta;
    // Called directly rather than through chamar, which takes at most six arguments while this
    // call passes ten.
    QVERIFY(QMetaObject::invokeMethod(
        bd.db(), "registarVendaRealQml", Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, resposta), Q_ARG(int, 0),
        Q_ARG(QVariantList, itens),
        Q_ARG(QVariantList, (QVariantList{QVariantMap{{"metodo", "cash"}, {"valor", 4.00}, {"recebido", 5}}})),
        Q_ARG(int, 7), Q_ARG(QVariantList, {}), Q_ARG(QString, "Ana Sousa"), Q_ARG(QString, "501234560"),
        Q_ARG(QString, "Rua A"), Q_ARG(QString, "1000-001"), Q_ARG(QString, "Lisboa")));
    QVERIFY2(resposta.value("ok").toBool(), qPrintable(resposta.value("erro").toString()));
    // 2 × 2.00 = 4.00 paid against 5 received gives 1.00 of change.
    QCOMPARE(resposta.value("troco").toDouble(), 1.00);
    QCOMPARE(resposta.value("adq_nome").toString(), QString("Ana Sousa"));
    QCOMPARE(resposta.value("adq_nif").toString(), QString("501234560"));
    QCOMPARE(resposta.value("adq_localidade").toString(), QString("Lisboa"));
    QCOMPARE(bd.valor("SELECT quantidade || '|' || iva FROM doc_linhas").toString(), QString("2|13"));
}

void TesteAdaptadoresDocumentos::vendaRecusadaTemTodasAsChaves()
{
    BdTeste bd;
    abrirCaixa(bd);
    // An empty item list is refused with erro.conta_vazia.
    const QVariantMap r = venderPorNome(bd, {});
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("erro").toString(), t("erro.conta_vazia"));
    // Even when refused, the map has all 22 keys of a successful sale (15 common plus the 7 the
    // venda row adds).
    QCOMPARE(r.size(), CHAVES_COMUNS.size() + 7);
    QCOMPARE(bd.contar("docs"), 0);
}

void TesteAdaptadoresDocumentos::consultaTrocaAOrdemDosArgumentos()
{
    BdTeste bd;
    // No till is opened: a consultation is recorded without one. Its arguments are table id, table
    // name, operator and then the items.
    const QVariantMap r = chamar(bd.db(), "registarConsultaQml", Q_ARG(int, 3), Q_ARG(QString, "Mesa 3"),
                                 Q_ARG(int, 7), Q_ARG(QVariantList, ITENS_CAFE));
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("erro").toString()));
    QCOMPARE(r.value("doc_type").toString(), QString("CM"));
    QCOMPARE(r.value("refs_cm").toStringList(), QStringList());
    // Without a fifth argument, conta_aberta_id stays NULL, and coalesce spells it out.
    QCOMPARE(bd.valor("SELECT mesa_id || '|' || mesa_nome || '|' || num_operador || '|' || "
                      "coalesce(conta_aberta_id, 'NULL') FROM consultas").toString(),
             QString("3|Mesa 3|7|NULL"));
    QCOMPARE(bd.valor("SELECT designacao || '|' || quantidade || '|' || iva FROM consulta_linhas").toString(),
             QString("Cafe|1|23"));

    // A fifth argument, 12, is stored as the consultation's open bill.
    const QVariantMap comConta = chamar(bd.db(), "registarConsultaQml", Q_ARG(int, 3), Q_ARG(QString, "Mesa 3"),
                                        Q_ARG(int, 7), Q_ARG(QVariantList, ITENS_CAFE), Q_ARG(int, 12));
    QVERIFY(comConta.value("ok").toBool());
    QCOMPARE(bd.valor("SELECT conta_aberta_id FROM consultas WHERE id = ?", {comConta.value("doc_id")}).toInt(), 12);
}

void TesteAdaptadoresDocumentos::segundaViaEmMapa()
{
    BdTeste bd;
    abrirCaixa(bd);
    // Two lines, 2 × 1.50 + 1.00 = 4.00, paid as 2.00 cash (5.00 handed over) and 2.00 "mb".
    const VendaResult venda = vender(bd, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 30)),
                                     {linha("Cafe", 2, 1.50), linha("Agua", 1, 1.00, 6)},
                                     {parte("cash", 2.00, 5.00), parte("mb", 2.00)});
    // Annulled straight in the table, to see the reprint report it.
    bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {venda.docId});

    const QVariantMap r = chamar(bd.db(), "prepararReimpressaoQml", Q_ARG(int, int(venda.docId)));
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("erro").toString(), QString());
    QCOMPARE(r.value("mesaNome").toString(), QString("Consumidor Final"));
    const QVariantMap v = r.value("venda").toMap();
    QCOMPARE(v.value("segunda_via").toBool(), true);
    QCOMPARE(v.value("n_via").toInt(), 1);
    QCOMPARE(v.value("anulado").toBool(), true);
    QCOMPARE(v.value("d_doc").toString(), QString("2026-03-05"));
    QCOMPARE(v.value("h_doc").toString(), QString("14:07:30"));
    QCOMPARE(v.value("total").toDouble(), 4.00);
    // The reprint's change is expected to be 0.0, although the cash part handed over 5.00 against
    // 2.00.
    QCOMPARE(v.value("troco").toDouble(), 0.0);
    // Each line reprints with just these four keys, with numbers as doubles, in the sale's order.
    QCOMPARE(r.value("itens").toList(),
             (QVariantList{QVariantMap{{"designacao", "Cafe"}, {"preco_unit", 1.5}, {"iva", 23.0}, {"quantidade", 2.0}},
                           QVariantMap{{"designacao", "Agua"}, {"preco_unit", 1.0}, {"iva", 6.0}, {"quantidade", 1.0}}}));
    QCOMPARE(r.value("pagamentos").toList(),
             (QVariantList{QVariantMap{{"metodo", "cash"}, {"valor", 2.0}}, QVariantMap{{"metodo", "mb"}, {"valor", 2.0}}}));
}

QTEST_GUILESS_MAIN(TesteAdaptadoresDocumentos)
#include "tst_AdaptadoresDocumentos.moc"
