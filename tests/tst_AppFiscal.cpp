/*
 * Tests the fiscal module state that AppFiscal::init loads from the store's config: module code,
 * currency, brand, VAT rates and categories, cash presets, number format and the store's identity.
 * The stored code is trimmed and matched case-sensitively, and a missing, blank or unknown code
 * gets PT's values while keeping its own text. definirModuloFiscalQml is checked for refusing once
 * documents exist, when the write fails or when documents cannot be counted, each time leaving
 * both config and memory as they were; a failed or null init also keeps the previous state.
 */
#include "AppFiscal.h"
#include "BdTeste.h"

#include <QTest>

class TesteAppFiscal : public QObject
{
    Q_OBJECT
private slots:
    void porModulo_data();
    void porModulo();
    void categoriasPorOrdem();
    void taxaPorCodigo_data();
    void taxaPorCodigo();
    void fmt_data();
    void fmt();
    void initNuloNaoMuda();
    void identidadeDaLoja();
    void infoQmlMostraTextoGuardado();
    void definirModulo();
    void definirModuloBloqueadoComVendas();
    void definirModuloReportaFalhaDeEscrita();
    void leituraFalhadaNaoMuda();
    void definirModuloComVendasPorLer();

private:
    static void guardarModulo(BdTeste &bd, const QVariant &valor);
    static void carregar(BdTeste &bd, const QString &modulo);
    static void inserirDocumento(BdTeste &bd);
};

// A null value removes the key.
void TesteAppFiscal::guardarModulo(BdTeste &bd, const QVariant &valor)
{
    // Deleting first means a null value leaves the key absent and any other value replaces the old
    // one.
    bd.exec("DELETE FROM config WHERE chave = 'fiscal_modulo'");
    if (!valor.isNull())
        QVERIFY(bd.db()->configSet("fiscal_modulo", valor.toString()));
}

void TesteAppFiscal::carregar(BdTeste &bd, const QString &modulo)
{
    guardarModulo(bd, modulo);
    // init reloads AppFiscal's shared state from the store, so carregar both stores the code and
    // makes it current.
    AppFiscal::init(bd.db());
}

void TesteAppFiscal::inserirDocumento(BdTeste &bd)
{
    // One document row is enough for the module to count as used by sales.
    bd.exec("INSERT INTO docs (tipo_doc, numero, d_doc, h_doc, doc_serie, doc_type) "
            "VALUES (1, 1, '2024-05-01', '12:00:00', 'A', 'FS')");
}

void TesteAppFiscal::porModulo_data()
{
    QTest::addColumn<QVariant>("guardado");
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QString>("moeda");
    QTest::addColumn<QString>("moedaSuf");
    QTest::addColumn<QString>("marca");
    QTest::addColumn<QList<double>>("taxas");
    QTest::addColumn<QList<int>>("presets");
    const QList<double> pt{23, 13, 6, 0};
    const QList<int> curtos{5, 10, 20, 50};
    // An absent or blank key gives PT. Only PT keeps the bare brand; every other code is appended
    // to it as given.
    QTest::newRow("chave ausente") << QVariant() << "PT" << "€" << "€" << "Velmorante" << pt << curtos;
    QTest::newRow("em branco") << QVariant("   ") << "PT" << "€" << "€" << "Velmorante" << pt << curtos;
    QTest::newRow("PT") << QVariant("PT") << "PT" << "€" << "€" << "Velmorante" << pt << curtos;
    // Surrounding spaces are trimmed. MZ puts a trailing space in the prefix "MT " and a leading
    // one in the suffix " MT", and has three rates and ten presets.
    QTest::newRow("MZ com espaços") << QVariant(" MZ ") << "MZ" << "MT " << " MT" << "VelmoranteMZ"
                                    << QList<double>{16, 5, 0}
                                    << QList<int>{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    // Matching is case-sensitive: "mz" gets PT's currency, rates and presets, but keeps its own
    // text in the module and the brand.
    QTest::newRow("mz minúsculo") << QVariant("mz") << "mz" << "€" << "€" << "Velmorantemz" << pt << curtos;
    QTest::newRow("IE") << QVariant("IE") << "IE" << "€" << "€" << "VelmoranteIE"
                        << QList<double>{23, 13.5, 9, 0} << curtos;
    QTest::newRow("NL") << QVariant("NL") << "NL" << "€" << "€" << "VelmoranteNL"
                        << QList<double>{21, 9, 0} << curtos;
    // An unknown code likewise falls back to PT values while keeping its own code and brand.
    QTest::newRow("código desconhecido") << QVariant("ES") << "ES" << "€" << "€" << "VelmoranteES" << pt << curtos;
}

void TesteAppFiscal::porModulo()
{
    QFETCH(QVariant, guardado);
    BdTeste bd;
    carregar(bd, "MZ"); // a previous module must not leak into the next load
    guardarModulo(bd, guardado);
    AppFiscal::init(bd.db());
    QTEST(AppFiscal::modulo(), "modulo");
    QTEST(AppFiscal::moeda(), "moeda");
    QTEST(AppFiscal::moedaSuf(), "moedaSuf");
    QTEST(AppFiscal::marca(), "marca");
    QTEST(AppFiscal::taxasIva(), "taxas");
    QTEST(AppFiscal::presets(), "presets");
}

void TesteAppFiscal::categoriasPorOrdem()
{
    BdTeste bd;
    carregar(bd, "IE");
    // IE lists four categories in this order, with English descriptions; the second is 13.5 %.
    const QVariantList cats = bd.db()->categoriasIvaQml();
    QCOMPARE(cats.size(), 4);
    const QStringList codigos{"normal", "reduzida", "reduzida2", "isento"};
    const QStringList descricoes{"Standard rate", "Reduced rate", "Second reduced rate", "Zero rate"};
    for (int i = 0; i < cats.size(); ++i) {
        const QVariantMap c = cats.at(i).toMap();
        QCOMPARE(c.value("codigo").toString(), codigos.at(i));
        QCOMPARE(c.value("descricao").toString(), descricoes.at(i));
    }
    QCOMPARE(cats.at(1).toMap().value("taxa").toDouble(), 13.5);

    carregar(bd, "PT");
    // Descriptions follow the loaded module: PT's second category and NL's third.
    QCOMPARE(AppFiscal::categoriasIva().at(1).descricao, QString("Taxa intermédia"));
    carregar(bd, "NL");
    QCOMPARE(AppFiscal::categoriasIva().at(2).descricao, QString("Nultarief / vrijgesteld"));
}

void TesteAppFiscal::taxaPorCodigo_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<double>("taxa");
    // An empty or blank code falls back to the module's standard rate. Codes are trimmed but
    // case-sensitive ("Reduzida" gets 23), and a code the module lacks also falls back (MZ
    // "intermedia" gets 16).
    QTest::newRow("PT vazio") << "PT" << "" << 23.0;
    QTest::newRow("PT só espaços") << "PT" << "   " << 23.0;
    QTest::newRow("PT reduzida com espaços") << "PT" << " reduzida " << 6.0;
    QTest::newRow("PT Reduzida maiúscula") << "PT" << "Reduzida" << 23.0;
    QTest::newRow("PT reduzida2 de outro módulo") << "PT" << "reduzida2" << 23.0;
    QTest::newRow("PT intermedia") << "PT" << "intermedia" << 13.0;
    QTest::newRow("IE reduzida2") << "IE" << "reduzida2" << 9.0;
    QTest::newRow("IE isento") << "IE" << "isento" << 0.0;
    QTest::newRow("MZ intermedia de outro módulo") << "MZ" << "intermedia" << 16.0;
    QTest::newRow("NL reduzida") << "NL" << "reduzida" << 9.0;
    // "mz" is not MZ, so PT's table answers: intermedia gives 13.
    QTest::newRow("mz minúsculo como PT") << "mz" << "intermedia" << 13.0;
}

void TesteAppFiscal::taxaPorCodigo()
{
    QFETCH(QString, modulo);
    QFETCH(QString, codigo);
    BdTeste bd;
    carregar(bd, modulo);
    // The static lookup and its QML adapter must agree on every row.
    QTEST(AppFiscal::taxaPorCodigo(codigo), "taxa");
    QTEST(bd.db()->taxaIvaPorCodigoQml(codigo), "taxa");
}

void TesteAppFiscal::fmt_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("texto");
    // The prefix comes first, then the amount with two decimals and a comma. The minus sign
    // follows the symbol, and thousands are not grouped.
    QTest::newRow("euro") << "PT" << 1250.5 << "€1250,50";
    QTest::newRow("metical") << "MZ" << 1250.5 << "MT 1250,50";
    QTest::newRow("negativo") << "PT" << -3.0 << "€-3,00";
    QTest::newRow("sem agrupar milhares") << "NL" << 1234567.0 << "€1234567,00";
}

void TesteAppFiscal::fmt()
{
    QFETCH(QString, modulo);
    QFETCH(double, valor);
    BdTeste bd;
    carregar(bd, modulo);
    QTEST(AppFiscal::fmt(valor), "texto");
}

void TesteAppFiscal::initNuloNaoMuda()
{
    BdTeste bd;
    carregar(bd, "MZ");
    QVERIFY(bd.db()->configSet("loja_nome", "Tasca"));
    AppFiscal::init(bd.db());
    // A null store leaves everything already loaded untouched, including the store's name.
    AppFiscal::init(nullptr);
    QCOMPARE(AppFiscal::modulo(), QString("MZ"));
    QCOMPARE(AppFiscal::moeda(), QString("MT "));
    QCOMPARE(AppFiscal::loja("nome"), QString("Tasca"));
}

void TesteAppFiscal::identidadeDaLoja()
{
    BdTeste bd;
    // Values come back untrimmed, and keys are asked without the "loja_" prefix: asking for
    // "loja_nome" yields nothing.
    QVERIFY(bd.db()->configSet("loja_nome", "  Casa do Porto  "));
    QVERIFY(bd.db()->configSet("loja_pais", "Portugal"));
    QVERIFY(bd.db()->configSet("loja_nif", "509999999"));
    AppFiscal::init(bd.db());
    QCOMPARE(AppFiscal::loja("nome"), QString("  Casa do Porto  "));
    QCOMPARE(AppFiscal::loja("pais"), QString("Portugal"));
    QCOMPARE(AppFiscal::loja("nif"), QString("509999999"));
    QCOMPARE(AppFiscal::loja("loja_nome"), QString());
    QCOMPARE(AppFiscal::loja("inexistente"), QString());

    bd.exec("DELETE FROM config WHERE chave = 'loja_nif'");
    AppFiscal::init(bd.db());
    QCOMPARE(AppFiscal::loja("nif"), QString()); // a removed key does not keep its old value
}

void TesteAppFiscal::infoQmlMostraTextoGuardado()
{
    BdTeste bd;
    // The info reports the raw stored text "   " while the effective module is PT; with no
    // documents, nothing is blocked.
    carregar(bd, "   ");
    QVariantMap info = bd.db()->moduloFiscalInfoQml();
    QCOMPARE(info.value("atual").toString(), QString("   "));
    QCOMPARE(info.value("bloqueado").toBool(), false);
    QCOMPARE(AppFiscal::modulo(), QString("PT"));

    guardarModulo(bd, QVariant());
    // With the key gone, "atual" reports the effective PT.
    QCOMPARE(bd.db()->moduloFiscalInfoQml().value("atual").toString(), QString("PT"));
    // A single document blocks changing the module.
    inserirDocumento(bd);
    QCOMPARE(bd.db()->moduloFiscalInfoQml().value("bloqueado").toBool(), true);
}

void TesteAppFiscal::definirModulo()
{
    BdTeste bd;
    carregar(bd, "PT");
    // The value is stored with its space, while the loaded module is trimmed to NL, and the brand
    // follows at once: the definition reloads the state.
    const QVariantMap r = bd.db()->definirModuloFiscalQml(" NL");
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("erro").toString(), QString());
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), QString(" NL")); // stored exactly as given
    QCOMPARE(AppFiscal::modulo(), QString("NL"));
    QCOMPARE(bd.db()->marcaQml(), QString("VelmoranteNL"));
}

void TesteAppFiscal::definirModuloBloqueadoComVendas()
{
    BdTeste bd;
    carregar(bd, "PT");
    inserirDocumento(bd);
    // Refused as "bloqueado"; the stored and loaded module stay PT, and so does the currency.
    const QVariantMap r = bd.db()->definirModuloFiscalQml("MZ");
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("erro").toString(), QString("bloqueado"));
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), QString("PT"));
    QCOMPARE(AppFiscal::modulo(), QString("PT"));
    QCOMPARE(bd.db()->moedaQml(), QString("€"));
}

void TesteAppFiscal::definirModuloReportaFalhaDeEscrita()
{
    BdTeste bd;
    carregar(bd, "PT");
    // Every UPDATE of config aborts, so writing the new module fails with "gravacao_falhou" and PT
    // stays stored and loaded.
    bd.exec("CREATE TRIGGER recusa_config BEFORE UPDATE ON config BEGIN SELECT RAISE(ABORT, 'so leitura'); END");
    const QVariantMap r = bd.db()->definirModuloFiscalQml("MZ");
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("erro").toString(), QString("gravacao_falhou"));
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), QString("PT"));
    QCOMPARE(AppFiscal::modulo(), QString("PT"));
    QCOMPARE(bd.db()->moedaSufQml(), QString("€"));
}

// A store whose settings cannot be read changes nothing in memory: a
// Mozambique shop stays under its module, in meticais, with its issuer.
void TesteAppFiscal::leituraFalhadaNaoMuda()
{
    BdTeste bd;
    QVERIFY(bd.db()->configSet("loja_nome", "Tasca"));
    QVERIFY(bd.db()->configSet("loja_nif", "400123456"));
    carregar(bd, "MZ");
    // With config renamed, reading fails: the overload taking an error string returns false and
    // fills it.
    bd.exec("ALTER TABLE config RENAME TO config_fora");
    QString erro;
    QVERIFY(!AppFiscal::init(bd.db(), erro));
    QVERIFY(!erro.isEmpty());
    QCOMPARE(AppFiscal::modulo(), QString("MZ"));
    QCOMPARE(AppFiscal::moeda(), QString("MT "));
    QCOMPARE(AppFiscal::loja("nome"), QString("Tasca"));
    QCOMPARE(AppFiscal::loja("nif"), QString("400123456"));
}

// Documents that cannot be counted refuse the change with the reason, never
// as "there are already sales".
void TesteAppFiscal::definirModuloComVendasPorLer()
{
    BdTeste bd;
    carregar(bd, "PT");
    // With docs renamed, counting documents fails, and config must keep PT.
    bd.exec("ALTER TABLE docs RENAME TO docs_fora");
    const QVariantMap r = bd.db()->definirModuloFiscalQml("MZ");
    QCOMPARE(r.value("ok").toBool(), false);
    QVERIFY2(r.value("erro").toString().contains("docs"), qPrintable(r.value("erro").toString()));
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), QString("PT"));
    QCOMPARE(AppFiscal::modulo(), QString("PT"));
}

QTEST_GUILESS_MAIN(TesteAppFiscal)
#include "tst_AppFiscal.moc"
