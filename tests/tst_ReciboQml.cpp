/*
 * Tests the map that the database builds for the QML receipt. Most cases feed it the map of a
 * second copy of a sale recorded at a fixed moment. init fixes the clock at MOMENTO_RECIBO and
 * cleanup releases it. segundaVia sells at MOMENTO_VENDA and then fixes the clock again before
 * asking for the copy, so the document's date and the moment of the copy can be told apart. The
 * cases check the exact key set, the shop and customer fields, the QR image as read by an external
 * decoder, line grouping, payment labels built under another language, and the voided flag on both
 * the map and the dialog's HTML.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "FiscalManager.h"
#include "I18n.h"
#include "ReceiptDialog.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace VendasTeste;

namespace {
// The sale moment and the receipt moment are four days apart, so a date on the receipt shows which
// one it came from.
const QDateTime MOMENTO_VENDA(QDate(2026, 3, 5), QTime(14, 7, 30));
const QDateTime MOMENTO_RECIBO(QDate(2026, 3, 9), QTime(10, 41, 12));
// This prefix opens a PNG data address. imagemDoEndereco strips it before decoding the base64 that
// follows.
const QString PREFIXO_PNG = "data:image/png;base64,";

QStringList chavesDoRecibo()
{
    // These are the keys the receipt map must hold, no more and no fewer.
    QStringList chaves{"numDoc", "segundaVia", "nVia", "anulado", "refsCm", "lojaNome", "lojaFiscalNome",
                       "lojaNifLabel", "lojaNif", "lojaEndereco", "lojaContactos", "lojaWeb", "lojaSlogan",
                       "temCliente", "clienteNome", "clienteNif", "clienteMorada", "clienteCp", "clienteLocalidade",
                       "mesaNome", "operadorNome", "dataDoc", "horaDoc", "modulo", "modoTeste", "numAt", "keyChrs",
                       "atcud", "qrImagem", "itens", "total", "troco", "pagamentos", "ivaBreakdown"};
    // The list is sorted because QVariantMap::keys() returns keys in ascending order, and QCOMPARE
    // checks order as well as content.
    chaves.sort();
    return chaves;
}

// The module is written to config first and AppFiscal is initialised again afterwards, so the
// change takes effect for the next receipt built.
void definirModulo(BdTeste &bd, const QString &modulo)
{
    bd.db()->configSet("fiscal_modulo", modulo);
    AppFiscal::init(bd.db());
}

// Pairs a recorded sale with the map returned for its second copy, so a test can compare the two.
struct SegundaViaMapa
{
    VendaResult venda;
    QVariantMap via;   // the second-copy adapter's answer
};

// A sale recorded by the writer, then its second copy in map form.
SegundaViaMapa segundaVia(BdTeste &bd, const QList<ItemComanda> &itens, const QList<PagamentoParcela> &pagamentos)
{
    // The till must be open before vender records a sale.
    abrirCaixa(bd);
    SegundaViaMapa s;
    s.venda = vender(bd, MOMENTO_VENDA, itens, pagamentos);
    // The clock is fixed again after the sale, so the copy is taken at MOMENTO_RECIBO whatever
    // moment vender left behind.
    Relogio::fixar(MOMENTO_RECIBO);
    s.via = bd.db()->prepararReimpressaoQml(int(s.venda.docId));
    return s;
}

QVariantMap reciboDaSegundaVia(BdTeste &bd, const QVariantMap &via)
{
    // The receipt is rebuilt only from the copy's map: the table name, lines, payments and the
    // "venda" submap, with the operator fixed as "Rui".
    return bd.db()->prepararReciboQml(via.value("mesaNome").toString(), "Rui", via.value("itens").toList(),
                                      via.value("pagamentos").toList(), via.value("venda").toMap());
}

QImage imagemDoEndereco(const QString &endereco)
{
    // Any address that is not a PNG data address gives a null image, which the QR test rejects
    // with isNull.
    if (!endereco.startsWith(PREFIXO_PNG))
        return QImage();
    return QImage::fromData(QByteArray::fromBase64(endereco.mid(PREFIXO_PNG.size()).toLatin1()), "PNG");
}

// The text a real QR reader finds in the image.
QString lerQr(const QImage &imagem)
{
    // The image goes to a temporary folder, because zbarimg reads a file. The folder is removed
    // when the function returns.
    QTemporaryDir pasta;
    const QString ficheiro = pasta.filePath("qr.png");
    if (!imagem.save(ficheiro))
        return QString();
    QProcess zbar;
    // --raw makes zbarimg print only the decoded text, and --quiet drops its summary. If the tool
    // is absent, the output is empty and the comparison fails.
    zbar.start("zbarimg", {"--quiet", "--raw", ficheiro});
    zbar.waitForFinished(-1);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// Renders each line as "name qty x price @rate% = total". QString::arg(double) uses the shortest
// form, so 1.50 prints as "1.5" and 1.00 prints as "1".
QString textoLinhas(const QVariant &lista)
{
    QStringList textos;
    for (const QVariant &v : lista.toList()) {
        const QVariantMap m = v.toMap();
        textos << QStringLiteral("%1 %2 x %3 @%4% = %5")
                      .arg(m.value("designacao").toString())
                      .arg(m.value("quantidade").toDouble())
                      .arg(m.value("precoUnit").toDouble())
                      .arg(m.value("iva").toDouble())
                      .arg(m.value("total").toDouble());
    }
    return textos.join(", ");
}
} // namespace

class TesteReciboQml : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void segundaViaDeVendaEmMapa();
    void qrDecifravelComOTextoDoDocumento();
    void outroModuloSemQr();
    void agrupamentoDasLinhas_data();
    void agrupamentoDasLinhas();
    void rotulosDosPagamentos();
    void condicaoDeCliente_data();
    void condicaoDeCliente();
    void dataDoMomentoQuandoODocumentoNaoTemData();
    void reciboDeSegundaViaAnulada_data();
    void reciboDeSegundaViaAnulada();
};

// Every case starts from the seeded shop under the Portuguese module.
void TesteReciboQml::init()
{
    // The clock is fixed before AppFiscal is initialised, so anything it reads at start sees
    // MOMENTO_RECIBO.
    Relogio::fixar(MOMENTO_RECIBO);
    BdTeste bd;
    AppFiscal::init(bd.db());
}

void TesteReciboQml::cleanup()
{
    // Releasing the clock keeps a fixed moment from leaking into the next case.
    Relogio::libertar();
}

void TesteReciboQml::segundaViaDeVendaEmMapa()
{
    BdTeste bd;
    // The shop name is left empty; lojaNome must then equal AppFiscal::marca().
    bd.db()->configSet("loja_nome", "");
    bd.db()->configSet("loja_morada", "Rua A");
    // The leading space is gone in the expected address "Rua A · 1000-001 Lisboa · Portugal",
    // which is street, then postcode with town, then country.
    bd.db()->configSet("loja_cp", " 1000-001");
    bd.db()->configSet("loja_localidade", "Lisboa");
    bd.db()->configSet("loja_telefone", "210000000");
    bd.db()->configSet("loja_site", "velmorante.pt");
    definirModulo(bd, "PT");
    // The two identical Cafe lines test that stored lines are not merged. Cash of 3.00 is tendered
    // with 5.00 and mb pays 1.00, so the total is 4.00, yet the copy reports change of 0.0.
    const SegundaViaMapa s = segundaVia(bd, {linha("Cafe", 1, 1.50), linha("Agua", 1, 1.00, 6), linha("Cafe", 1, 1.50)},
                                        {parte("cash", 3.00, 5.00), parte("mb", 1.00)});
    QVERIFY(s.via.value("ok").toBool());

    const QVariantMap r = reciboDaSegundaVia(bd, s.via);
    QCOMPARE(QStringList(r.keys()), chavesDoRecibo());
    // The document number is the type "FS", the sale's series, and number 1.
    QCOMPARE(r.value("numDoc").toString(), "FS " + s.venda.docSerie + "/1");
    QCOMPARE(r.value("segundaVia").toBool(), true);
    QCOMPARE(r.value("nVia").toInt(), 1);
    QCOMPARE(r.value("anulado").toBool(), false);
    QCOMPARE(r.value("lojaNome").toString(), AppFiscal::marca());
    QCOMPARE(r.value("lojaNifLabel").toString(), QString("NIF"));
    QCOMPARE(r.value("lojaNif").toString(), QString("999999990"));
    QCOMPARE(r.value("lojaEndereco").toString(), QString("Rua A · 1000-001 Lisboa · Portugal"));
    QCOMPARE(r.value("lojaContactos").toString(), QString("Tel: 210000000"));
    QCOMPARE(r.value("lojaWeb").toString(), QString("velmorante.pt"));
    QCOMPARE(r.value("mesaNome").toString(), QString("Consumidor Final"));
    QCOMPARE(r.value("operadorNome").toString(), QString("Rui"));
    // The document's date and time, not the moment of the copy.
    QCOMPARE(r.value("dataDoc").toString(), QString("05/03/2026"));
    QCOMPARE(r.value("horaDoc").toString(), QString("14:07:30"));
    QCOMPARE(r.value("modulo").toString(), QString("PT"));
    // The seeded store runs on test keys, so the AT number shows the test text instead of a
    // certificate number.
    QCOMPARE(r.value("modoTeste").toBool(), true);
    QCOMPARE(r.value("numAt").toString(), QString("Nº TESTE/AT (chaves de teste)"));
    QCOMPARE(r.value("keyChrs").toString(), s.venda.keyChrs);
    QCOMPARE(r.value("atcud").toString(), s.venda.atcud);
    QCOMPARE(r.value("temCliente").toBool(), false);
    QCOMPARE(r.value("clienteNif").toString(), QString());
    // Stored lines carry no item id: each keeps its own row.
    QCOMPARE(textoLinhas(r.value("itens")), QString("Cafe 1 x 1.5 @23% = 1.5, Agua 1 x 1 @6% = 1, Cafe 1 x 1.5 @23% = 1.5"));
    QCOMPARE(r.value("total").toDouble(), 4.00);
    QCOMPARE(r.value("troco").toDouble(), 0.0);
    // Payments keep their order, their method code, the label translated through t(), and their
    // value.
    QCOMPARE(r.value("pagamentos").toList(),
             (QVariantList{QVariantMap{{"metodo", "cash"}, {"label", t("pagamento.metodo_cash")}, {"valor", 3.0}},
                           QVariantMap{{"metodo", "mb"}, {"label", t("pagamento.metodo_mb")}, {"valor", 1.0}}}));
    // There are two rates, 6 and 23, and the 6 % entry comes first.
    QCOMPARE(r.value("ivaBreakdown").toList().size(), 2);
    QCOMPARE(r.value("ivaBreakdown").toList().at(0).toMap().value("taxa").toDouble(), 6.0);
}

void TesteReciboQml::qrDecifravelComOTextoDoDocumento()
{
    BdTeste bd;
    definirModulo(bd, "PT");
    // The sale is 2 x 1.50 = 3.00, paid exactly in cash.
    const SegundaViaMapa s = segundaVia(bd, {linha("Cafe", 2, 1.50)}, {parte("cash", 3.00)});
    const QVariantMap r = reciboDaSegundaVia(bd, s.via);

    const QImage imagem = imagemDoEndereco(r.value("qrImagem").toString());
    QVERIFY(!imagem.isNull());
    QList<ItemComanda> itens{linha("Cafe", 2, 1.50)};
    // The expected QR text is rebuilt from the sale marked as copy number 1. It uses the VAT of
    // the same lines and "20260305", which is MOMENTO_VENDA's date written as yyyyMMdd.
    VendaResult v = s.venda;
    v.segundaVia = true;
    v.nVia = 1;
    const QString esperado = FiscalManager::gerarStringQR(v, FiscalManager::calcularIVA(itens), "20260305", true);
    QCOMPARE(lerQr(imagem), esperado);
    // The same image the receipt dialog draws.
    QCOMPARE(imagem.convertToFormat(QImage::Format_RGB32), ReceiptDialog::gerarQrImagem(esperado, 4, 4));
}

void TesteReciboQml::outroModuloSemQr()
{
    BdTeste bd;
    // The sale is recorded under the default module and only then is the module switched. So the
    // receipt shows the Mozambican label and no QR, but keeps the sale's ATCUD and key characters.
    const SegundaViaMapa s = segundaVia(bd, {linha("Cafe", 2, 1.50)}, {parte("cash", 3.00)});
    definirModulo(bd, "MZ");
    const QVariantMap r = reciboDaSegundaVia(bd, s.via);
    QCOMPARE(r.value("modulo").toString(), QString("MZ"));
    QCOMPARE(r.value("lojaNifLabel").toString(), QString("NUIT"));
    QCOMPARE(r.value("qrImagem").toString(), QString());
    QCOMPARE(r.value("numAt").toString(), QString("Nº TESTE/AT (chaves de teste)"));
    QCOMPARE(r.value("keyChrs").toString(), s.venda.keyChrs);
    QCOMPARE(r.value("atcud").toString(), s.venda.atcud);
}

void TesteReciboQml::agrupamentoDasLinhas_data()
{
    // Each row gives raw item maps with fields left out, to exercise the defaults applied by
    // prepararReciboQml.
    QTest::addColumn<QVariantList>("itens");
    QTest::addColumn<QString>("esperado");
    // With no quantity and no rate, the line counts as 1 unit at 23 %.
    QTest::newRow("sem iva nem quantidade: uma unidade a 23 %")
        << QVariantList{QVariantMap{{"artigo_id", 4}, {"designacao", "Cafe"}, {"preco_unit", 1.5}}}
        << "Cafe 1 x 1.5 @23% = 1.5";
    // Lines with the same artigo_id, price and rate merge: 2 + 1 = 3 units, 3 x 1.5 = 4.5. The
    // merged row keeps the first designation, "Cafe", not "Cafe duplo".
    QTest::newRow("mesmo artigo, preço e taxa juntam")
        << QVariantList{QVariantMap{{"artigo_id", 4}, {"designacao", "Cafe"}, {"preco_unit", 1.5}, {"quantidade", 2}},
                        QVariantMap{{"artigo_id", 9}, {"designacao", "Agua"}, {"preco_unit", 1.0}, {"iva", 6}},
                        QVariantMap{{"artigo_id", 4}, {"designacao", "Cafe duplo"}, {"preco_unit", 1.5}}}
        << "Cafe 3 x 1.5 @23% = 4.5, Agua 1 x 1 @6% = 1";
    // Without an artigo_id, no two lines merge, even at the same rate.
    QTest::newRow("sem artigo_id cada linha fica sua")
        << QVariantList{QVariantMap{{"designacao", "Pao"}, {"preco_unit", 0.2}},
                        QVariantMap{{"designacao", "Manteiga"}, {"preco_unit", 0.5}, {"iva", 13}}}
        << "Pao 1 x 0.2 @23% = 0.2, Manteiga 1 x 0.5 @13% = 0.5";
    // A fractional quantity is kept: 0.75 x 12 = 9.
    QTest::newRow("peso de 0.75 fica 0.75")
        << QVariantList{QVariantMap{{"artigo_id", 5}, {"designacao", "Queijo"}, {"preco_unit", 12.0},
                                    {"quantidade", 0.75}, {"iva", 13.5}}}
        << "Queijo 0.75 x 12 @13.5% = 9";
    // A zero quantity shows a unit price of 0 and a total of 0, not the 3.0 given.
    QTest::newRow("quantidade zero tem preço 0")
        << QVariantList{QVariantMap{{"artigo_id", 5}, {"designacao", "Oferta"}, {"preco_unit", 3.0}, {"quantidade", 0}}}
        << "Oferta 0 x 0 @23% = 0";
}

void TesteReciboQml::agrupamentoDasLinhas()
{
    QFETCH(QVariantList, itens);
    QFETCH(QString, esperado);
    BdTeste bd;
    // There are no payments and no venda map, so only the lines matter.
    const QVariantMap r = bd.db()->prepararReciboQml("Mesa 1", "Rui", itens, {}, {});
    QCOMPARE(textoLinhas(r.value("itens")), esperado);
}

void TesteReciboQml::rotulosDosPagamentos()
{
    BdTeste bd;
    // English is active only while the receipt is built. Labels are resolved at that moment, and
    // Portuguese is restored before checking.
    I18n::definirIdiomaGlobal(bd.db(), "en");
    const QVariantMap r = bd.db()->prepararReciboQml(
        "Mesa 1", "Rui", {}, {QVariantMap{{"metodo", "outros"}, {"valor", 2}}, QVariantMap{{"metodo", "vale"}, {"valor", 1}}},
        {});
    const QString outrosEmIngles = t("pagamento.metodo_outros");
    I18n::definirIdiomaGlobal(bd.db(), "pt");

    // The English label must be a real translation: neither the bare key nor the Portuguese text.
    QVERIFY(outrosEmIngles != "pagamento.metodo_outros");
    QVERIFY(outrosEmIngles != t("pagamento.metodo_outros"));
    // "vale" has no translated label, so the method code itself is used as the label.
    QCOMPARE(r.value("pagamentos").toList(),
             (QVariantList{QVariantMap{{"metodo", "outros"}, {"label", outrosEmIngles}, {"valor", 2.0}},
                           QVariantMap{{"metodo", "vale"}, {"label", "vale"}, {"valor", 1.0}}}));
}

void TesteReciboQml::condicaoDeCliente_data()
{
    QTest::addColumn<QVariantMap>("venda");
    QTest::addColumn<bool>("temCliente");
    QTest::addColumn<QString>("clienteNif");
    // The final-consumer NIF alone means no customer. Adding a name makes one, but the NIF stays
    // hidden. A real NIF is shown, and a town alone also counts as a customer.
    QTest::newRow("consumidor final sem mais nada") << QVariantMap{{"adq_nif", "999999990"}} << false << QString();
    QTest::newRow("nome com o NIF de consumidor final")
        << QVariantMap{{"adq_nif", "999999990"}, {"adq_nome", "Ana"}} << true << QString();
    QTest::newRow("NIF do cliente") << QVariantMap{{"adq_nif", "501234567"}} << true << "501234567";
    QTest::newRow("só a localidade") << QVariantMap{{"adq_localidade", "Porto"}} << true << QString();
}

void TesteReciboQml::condicaoDeCliente()
{
    QFETCH(QVariantMap, venda);
    QFETCH(bool, temCliente);
    QFETCH(QString, clienteNif);
    BdTeste bd;
    const QVariantMap r = bd.db()->prepararReciboQml("Mesa 1", "Rui", {}, {}, venda);
    QCOMPARE(r.value("temCliente").toBool(), temCliente);
    QCOMPARE(r.value("clienteNif").toString(), clienteNif);
}

void TesteReciboQml::dataDoMomentoQuandoODocumentoNaoTemData()
{
    BdTeste bd;
    // A venda map with only a type has no date, series or number. The date and time then come from
    // the clock at MOMENTO_RECIBO, and the number is written "CM /0".
    const QVariantMap r = bd.db()->prepararReciboQml("Mesa 1", "Rui", {}, {}, {{"doc_type", "CM"}});
    QCOMPARE(r.value("dataDoc").toString(), QString("09/03/2026"));
    QCOMPARE(r.value("horaDoc").toString(), QString("10:41:12"));
    QCOMPARE(r.value("numDoc").toString(), QString("CM /0"));
}

// A copy of a voided document says so on the data map and on the receipt.
void TesteReciboQml::reciboDeSegundaViaAnulada_data()
{
    QTest::addColumn<bool>("anulado");
    QTest::newRow("documento válido") << false;
    QTest::newRow("documento anulado") << true;
}

void TesteReciboQml::reciboDeSegundaViaAnulada()
{
    QFETCH(bool, anulado);
    BdTeste bd;
    abrirCaixa(bd);
    const VendaResult venda =
        vender(bd, MOMENTO_VENDA, {linha("Cafe", 1, 1.50, 23, 4), linha("Cafe", 1, 1.50, 23, 4)}, {parte("cash", 3.00)});
    // The voided flag is written straight into docs, as 1 or 0 per row.
    bd.exec("UPDATE docs SET anulado = ? WHERE id = ?", {anulado ? 1 : 0, venda.docId});

    const QVariantMap via = bd.db()->prepararReimpressaoQml(int(venda.docId));
    QCOMPARE(reciboDaSegundaVia(bd, via).value("anulado").toBool(), anulado);

    QList<ItemComanda> itens;
    QString mesaNome;
    QString erro;
    // prepararReimpressao fills itens and mesaNome through its reference parameters.
    const VendaResult copia = bd.db()->prepararReimpressao(int(venda.docId), itens, mesaNome, erro);
    ReceiptDialog recibo(mesaNome, "Rui", itens, copia);
    const QString html = recibo.gerarHTML();
    QCOMPARE(html.contains(">ANULADO</td>"), anulado);
    // This is copy number 2 because prepararReimpressaoQml above already counted copy 1 of the
    // same document.
    QVERIFY(html.contains("2ª VIA (Nº 2)"));
    // Two stored lines of the same item stay two rows on the copy.
    QCOMPARE(html.count(">Cafe</td>"), 2);
}

QTEST_MAIN(TesteReciboQml)
#include "tst_ReciboQml.moc"
