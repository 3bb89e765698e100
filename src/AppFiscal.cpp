/*
 * Keeps the country-dependent settings in file-scope globals that init rewrites from the
 * configuration store and that every accessor reads back. Before any successful init the values
 * are Portugal's: module PT, the euro, the base brand and an empty shop map. The VAT tables, cash
 * presets and fmt branch on the module at each call rather than caching, so they always follow the
 * last init that succeeded. Call init after the database is open and before anything formats
 * amounts or prints shop data.
 */
#include "AppFiscal.h"

#include "DatabaseManager.h"
#include "FiscalManager.h"

#include <QHash>
#include <QMap>
#include <QStringList>

namespace {
const QString MARCA_BASE = QStringLiteral("Velmorante");

QString g_mod = QStringLiteral("PT");
QString g_moeda = QStringLiteral("€");
QString g_marca = MARCA_BASE;
// Keyed by the bare names in CHAVES_LOJA, without the "loja_" prefix the store uses.
QMap<QString, QString> g_loja;

// Each name is stored under "loja_" plus the name, for example "loja_nif"; init builds both the
// query list and the map from this one table.
const char *const CHAVES_LOJA[] = {"nome", "nome_fiscal", "slogan", "nif", "telefone", "email",
                                   "site", "morada", "localidade", "cp", "pais"};
}

bool AppFiscal::init(DatabaseManager *db, QString &erro)
{
    // A null store gives false with erro left as it was and the globals unchanged.
    if (!db)
        return false;
    QStringList chaves{QStringLiteral("fiscal_modulo")};
    for (const char *chave : CHAVES_LOJA)
        chaves << QLatin1String("loja_") + QLatin1String(chave);
    QHash<QString, QString> lidos;
    if (!db->configLer(chaves, lidos, erro))
        return false;
    QString codigo = lidos.value(QStringLiteral("fiscal_modulo")).trimmed();
    // An absent or blank module key means Portugal.
    if (codigo.isEmpty())
        codigo = QStringLiteral("PT");
    g_mod = codigo;
    // Mozambique's symbol carries a trailing blank, so fmt(12.5) gives "MT 12,50"; every other
    // module uses the euro.
    g_moeda = codigo == QLatin1String("MZ") ? QStringLiteral("MT ") : QStringLiteral("€");
    // For example "MZ" gives the base brand followed by "MZ"; Portugal keeps the bare brand.
    g_marca = codigo == QLatin1String("PT") ? MARCA_BASE : MARCA_BASE + codigo;
    for (const char *chave : CHAVES_LOJA)
        g_loja.insert(QLatin1String(chave), lidos.value(QLatin1String("loja_") + QLatin1String(chave)));
    return true;
}

bool AppFiscal::init(DatabaseManager *db)
{
    QString erro;
    // The reason is discarded; the caller learns only whether the read succeeded.
    return init(db, erro);
}

QString AppFiscal::modulo()
{
    return g_mod;
}

QString AppFiscal::moeda()
{
    return g_moeda;
}

// After an amount a symbol of two or more letters is set apart by a blank ("500 MT"), "€" is not ("20€").
QString AppFiscal::moedaSuf()
{
    const QString simbolo = g_moeda.trimmed();
    // Trimming removes the blank that fmt's prefix form carries: "MT " becomes "MT", two letters,
    // so the result is " MT".
    return simbolo.size() >= 2 ? QLatin1Char(' ') + simbolo : simbolo;
}

QString AppFiscal::marca()
{
    return g_marca;
}

QString AppFiscal::loja(const QString &chave)
{
    return g_loja.value(chave);
}

QList<int> AppFiscal::presets()
{
    if (g_mod == QLatin1String("MZ"))
        return {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    return {5, 10, 20, 50};
}

QList<CategoriaIva> AppFiscal::categoriasIva()
{
    if (g_mod == QLatin1String("MZ"))
        return {{QStringLiteral("normal"), QStringLiteral("Taxa normal"), 16},
                {QStringLiteral("reduzida"), QStringLiteral("Taxa reduzida"), 5},
                {QStringLiteral("isento"), QStringLiteral("Isento"), 0}};
    if (g_mod == QLatin1String("IE"))
        return {{QStringLiteral("normal"), QStringLiteral("Standard rate"), 23},
                {QStringLiteral("reduzida"), QStringLiteral("Reduced rate"), 13.5},
                {QStringLiteral("reduzida2"), QStringLiteral("Second reduced rate"), 9},
                {QStringLiteral("isento"), QStringLiteral("Zero rate"), 0}};
    if (g_mod == QLatin1String("NL"))
        return {{QStringLiteral("normal"), QStringLiteral("Standaardtarief"), 21},
                {QStringLiteral("reduzida"), QStringLiteral("Verlaagd tarief"), 9},
                {QStringLiteral("isento"), QStringLiteral("Nultarief / vrijgesteld"), 0}};
    return {{QStringLiteral("normal"), QStringLiteral("Taxa normal"), 23},
            {QStringLiteral("intermedia"), QStringLiteral("Taxa intermédia"), 13},
            {QStringLiteral("reduzida"), QStringLiteral("Taxa reduzida"), 6},
            {QStringLiteral("isento"), QStringLiteral("Isento"), 0}};
}

QList<double> AppFiscal::taxasIva()
{
    QList<double> taxas;
    // The rates keep the table order, so Portugal gives 23, 13, 6, 0.
    for (const CategoriaIva &c : categoriasIva())
        taxas.append(c.taxa);
    return taxas;
}

// A code the module lacks (another country's, a miscased one) gets the module's normal rate.
double AppFiscal::taxaPorCodigo(const QString &codigo)
{
    QString c = codigo.trimmed();
    if (c.isEmpty())
        c = QStringLiteral("normal");
    const QList<CategoriaIva> categorias = categoriasIva();
    for (const CategoriaIva &cat : categorias) {
        if (cat.codigo == c)
            return cat.taxa;
    }
    for (const CategoriaIva &cat : categorias) {
        if (cat.codigo == QLatin1String("normal"))
            return cat.taxa;
    }
    // Each table above includes "normal", so the shown tables never reach this line.
    return 0.0;
}

QString AppFiscal::fmt(double valor)
{
    // The amount is rounded to cents, printed with exactly two decimals, and its point is swapped
    // for a comma: 12.5 becomes "12.50", then "€12,50".
    return g_moeda + QString::number(fis_arredondarCent(valor), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}
