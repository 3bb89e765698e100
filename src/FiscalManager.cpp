/*
 * Computes a document's money: a decimal rounding that reads each double's shortest text, VAT
 * buckets per rate and the totals drawn from them, buyer tax-number checks, the chained SHA-1
 * digest each document is signed with, and the QR payload built from the buckets grouped into four
 * bands. FiscalManager's static methods sit on the fis_ helpers: calcularTotais calls calcularIVA,
 * gerarStringQR groups its buckets, and every printed amount passes through fis_valorTexto. The
 * key-file helpers read a path from QSettings and use a SHA-256 digest when no key file can be
 * read. No state is held between calls.
 */
#include "FiscalManager.h"

#include "I18n.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <cmath>

const QString FiscalManager::TIPO_CM = QStringLiteral("CM");
const QString FiscalManager::TIPO_FS = QStringLiteral("FS");
const QString FiscalManager::SERIE = QStringLiteral("A");

namespace {
// The QSettings key caminhoChavePrivada reads; when it is unset, the path beside the executable is
// used.
const char *const CHAVE_CAMINHO_CHAVE = "fiscal/chave_privada";
// The number the QR carries for the issuer or the buyer when none was recorded; nifOuPadrao
// substitutes it only for an empty string.
const char *const NIF_PADRAO = "999999990";

// Running net and VAT sums of one group; they stay raw doubles until fis_valorTexto prints them.
struct SomaIva
{
    double liquido = 0.0;
    double imposto = 0.0;
};

// The QR groups rates into exempt, reduced, intermediate and normal.
struct GruposQr
{
    double isentoBase = 0.0;
    SomaIva reduzida;
    SomaIva intermedia;
    SomaIva normal;
};

// Sorts each bucket by its rate: 0.01% or less counts as exempt, and only its base is kept; below
// 9 is reduced, below 17 intermediate, anything else normal. Buckets at 6, 13 and 23 land in
// reduced, intermediate and normal, and two buckets in one band add together.
GruposQr agruparParaQr(const QList<IVALinha> &iva)
{
    GruposQr g;
    for (const IVALinha &l : iva) {
        if (l.taxa <= 0.01) {
            g.isentoBase += l.base;
            continue;
        }
        SomaIva &grupo = l.taxa < 9 ? g.reduzida : (l.taxa < 17 ? g.intermedia : g.normal);
        grupo.liquido += l.base;
        grupo.imposto += l.valor;
    }
    return g;
}

// Appends the band's base and VAT fields as a pair, or neither when its net sum is zero or
// negative, so a band the document lacks leaves no fields in the QR.
void juntarGrupo(QStringList &campos, const SomaIva &grupo, const char *campoBase,
                 const char *campoIva)
{
    if (grupo.liquido <= 0)
        return;
    campos << QLatin1String(campoBase) + fis_valorTexto(grupo.liquido)
           << QLatin1String(campoIva) + fis_valorTexto(grupo.imposto);
}

QString nifOuPadrao(const QString &nif)
{
    return nif.isEmpty() ? QString::fromLatin1(NIF_PADRAO) : nif;
}
} // namespace

namespace {
// Past this the shortest text may carry an exponent or whole units beyond what
// a 64-bit count of thousandths holds; such amounts are never money here.
const double LIMITE_DECIMAL = 1e12;

// The value in units of 10^-casas, rounded as its decimal text reads.
qint64 unidadesDecimais(double valor, int casas)
{
    // The shortest round-trip text in 'f' form; the sign is dropped here and put back at the end,
    // so rounding goes away from zero on both sides.
    const QString texto = QString::number(std::abs(valor), 'f', QLocale::FloatingPointShortest);
    const int ponto = texto.indexOf(QLatin1Char('.'));
    const QString inteira = ponto < 0 ? texto : texto.left(ponto);
    const QString fracao = ponto < 0 ? QString() : texto.mid(ponto + 1);
    qint64 unidades = inteira.toLongLong();
    // Builds the count digit by digit, padding a short fraction with zeros: 1.005 at two places
    // reads "1" and "005", giving 1, 10, 100.
    for (int i = 0; i < casas; ++i)
        unidades = unidades * 10 + (i < fracao.size() ? fracao.at(i).digitValue() : 0);
    // Only the first dropped digit decides: 1.005 gives 100 + 1 = 101 (1.01), 0.995 gives 99 + 1 =
    // 100 (1.00) with the carry done by the integer sum, and 1.0049 stays at 100.
    if (fracao.size() > casas && fracao.at(casas).digitValue() >= 5)
        ++unidades;
    return valor < 0 ? -unidades : unidades;
}

// 10^casas by repeated multiplication, exact in a double for small place counts; 1 for zero or
// negative casas.
double potenciaDez(int casas)
{
    double p = 1.0;
    for (int i = 0; i < casas; ++i)
        p *= 10.0;
    return p;
}
} // namespace

double fis_arredondar(double valor, int casas)
{
    // Infinities, NaN and values at or past LIMITE_DECIMAL skip the text route and round the
    // scaled binary value instead.
    if (!std::isfinite(valor) || std::abs(valor) >= LIMITE_DECIMAL)
        return std::round(valor * potenciaDez(casas)) / potenciaDez(casas);
    return double(unidadesDecimais(valor, casas)) / potenciaDez(casas);
}

bool fis_valorAceitavel(double valor)
{
    // The limit is exclusive: 1e9 itself is refused, as are NaN and infinities.
    return std::isfinite(valor) && std::abs(valor) < 1e9;
}

double fis_arredondarCent(double valor)
{
    return fis_arredondar(valor, 2);
}

qint64 fis_centimos(double valor)
{
    // The same split as fis_arredondar: huge or non-finite amounts round the scaled double, and
    // everything else takes the decimal reading, so 1.005 gives 101 cents.
    if (!std::isfinite(valor) || std::abs(valor) >= LIMITE_DECIMAL)
        return std::llround(valor * 100.0);
    return unidadesDecimais(valor, 2);
}

bool fis_mesmoValor(double a, double b)
{
    // Compares whole cents, not doubles: 0.1 + 0.2 reads "0.30000000000000004" and 0.3 reads
    // "0.3", both 30 cents, so they match.
    return fis_centimos(a) == fis_centimos(b);
}

namespace {
bool algarismoAscii(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool letraAscii(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool soAlgarismos(const QString &nif)
{
    return std::all_of(nif.cbegin(), nif.cend(), algarismoAscii);
}

// A foreign number ("ESB12345678", "DE123456789"): a letter first, then
// letters and digits, none of which can break the QR's fields.
bool nifEstrangeiro(const QString &nif)
{
    // A letter first, then only ASCII letters and digits, each character checked; the 20-character
    // cap is applied by the caller.
    return !nif.isEmpty() && letraAscii(nif.front())
           && std::all_of(nif.cbegin(), nif.cend(), [](QChar c) { return letraAscii(c) || algarismoAscii(c); });
}

bool nifPortuguesValido(const QString &nif)
{
    // Weights 9 down to 2 go on the first eight digits; the check digit is 11 minus the sum's
    // remainder, or 0 when the remainder is 0 or 1. For 123456789 the sum is 156, the remainder 2
    // and the check 9, which matches the last digit. digitValue holds here because the caller has
    // already required digits.
    if (nif.size() != 9)
        return false;
    int soma = 0;
    for (int i = 0; i < 8; ++i)
        soma += nif.at(i).digitValue() * (9 - i);
    const int resto = soma % 11;
    const int controlo = resto < 2 ? 0 : 11 - resto;
    return nif.at(8).digitValue() == controlo;
}
} // namespace

bool fis_nifCompradorValido(const QString &nif, const QString &modulo)
{
    // Order matters: empty passes before any rule, and the length cap comes before the foreign
    // test. A digit-only number never counts as foreign, since it starts with a digit.
    if (nif.isEmpty())
        return true;
    if (nif.size() > 20)
        return false;
    if (nifEstrangeiro(nif))
        return true;
    if (!soAlgarismos(nif))
        return false;
    // An unknown module behaves as Portugal, as everywhere else.
    static const QStringList outrosModulos{QStringLiteral("MZ"), QStringLiteral("IE"), QStringLiteral("NL")};
    // Under the listed modules any digit string of up to 20 passes; otherwise exactly nine digits
    // with a matching check digit are required.
    return outrosModulos.contains(modulo) || nifPortuguesValido(nif);
}

QString fis_recusaNifComprador(const QString &nif, const QString &modulo)
{
    if (fis_nifCompradorValido(nif, modulo))
        return {};
    // Plain digits that still fail can only have failed the Portuguese rule.
    const bool regraPortuguesa = nif.size() <= 20 && soAlgarismos(nif);
    return t(regraPortuguesa ? QStringLiteral("erro.nif_cliente_invalido_pt") : QStringLiteral("erro.nif_cliente_invalido"),
             {{QStringLiteral("nif"), nif}});
}

QString fis_valorTexto(double valor)
{
    // Rounds by the decimal reading first, so 1.005 prints "1.01", then fixes two places with '.'
    // whatever the locale.
    return QString::number(fis_arredondarCent(valor), 'f', 2);
}

QString fis_refDocumento(const QString &tipo, const QString &serie, int numero)
{
    // Type, space, series, slash, number: ("FS", "A", 15) gives "FS A/15".
    return tipo + QLatin1Char(' ') + serie + QLatin1Char('/') + QString::number(numero);
}

QList<IVALinha> FiscalManager::calcularIVA(const QList<ItemComanda> &itens)
{
    // Keyed by the rate times 100 rounded, so 23 and 23.0000001 share a bucket, and QMap's key
    // order yields ascending rates.
    QMap<long long, SomaIva> baldes;
    for (const ItemComanda &item : itens) {
        const double bruto = item.total();
        // Prices include VAT, so the net is taken out of the gross: 12.30 at 23% gives 10.00 net
        // and 2.30 VAT.
        const double liquido = bruto / (1.0 + item.iva / 100.0);
        SomaIva &balde = baldes[std::llround(item.iva * 100.0)];
        balde.liquido += liquido;
        balde.imposto += bruto - liquido;
    }
    QList<IVALinha> linhas;
    for (auto it = baldes.cbegin(); it != baldes.cend(); ++it)
        linhas.append({it.key() / 100.0, fis_arredondarCent(it->liquido), fis_arredondarCent(it->imposto)});
    return linhas;
}

TotaisDocumento FiscalManager::calcularTotais(const QList<ItemComanda> &itens)
{
    TotaisDocumento t;
    t.iva = calcularIVA(itens);
    for (const ItemComanda &item : itens)
        t.total += item.total();
    for (const IVALinha &l : t.iva) {
        t.liquido += l.base;
        t.imposto += l.valor;
    }
    t.total = fis_arredondarCent(t.total);
    t.liquido = fis_arredondarCent(t.liquido);
    t.imposto = fis_arredondarCent(t.imposto);
    return t;
}

AssinaturaAT FiscalManager::assinarDocumento(const QByteArray &anterior, const QString &dataDoc,
                                             const QString &dataSistema, const QString &horaDoc,
                                             const QString &tipoDoc, const QString &serie,
                                             int numero, double total)
{
    // Warns at every call, then signs exactly as fis_assinaturaDigesto does.
    fis_avisarSemChave();
    return fis_assinaturaDigesto(anterior, dataDoc, dataSistema, horaDoc, tipoDoc, serie, numero, total);
}

void fis_avisarSemChave()
{
    qWarning().noquote() << "FiscalManager: assinatura RSA indisponível — fallback SHA-1";
}

AssinaturaAT fis_assinaturaDigesto(const QByteArray &anterior, const QString &dataDoc, const QString &dataSistema,
                                   const QString &horaDoc, const QString &tipoDoc, const QString &serie, int numero,
                                   double total)
{
    // anterior is the previous document's keyBin, put into the text as base64, which chains each
    // digest to the one before it. The total goes in as fis_valorTexto prints it, so amounts equal
    // to the cent sign the same.
    const QString texto = QStringList{
        dataDoc,
        dataSistema + QLatin1Char('T') + horaDoc,
        fis_refDocumento(tipoDoc, serie, numero),
        fis_valorTexto(total),
        QString::fromLatin1(anterior.toBase64()),
    }.join(QLatin1Char(';'));

    AssinaturaAT a;
    a.keyBin = QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1);
    const QString b64 = QString::fromLatin1(a.keyBin.toBase64());
    // The printed characters are those at positions 0, 10, 20 and 30 of the base64 digest, with
    // '0' for any position past its end.
    for (int pos : {0, 10, 20, 30})
        a.keyChrs += pos < b64.size() ? b64.at(pos) : QLatin1Char('0');
    return a;
}

QString FiscalManager::gerarStringQR(const VendaResult &venda, const QList<IVALinha> &iva,
                                     const QString &dataYmd, bool)
{
    const GruposQr g = agruparParaQr(iva);
    QStringList campos{
        QStringLiteral("A:") + nifOuPadrao(venda.emitNif),
        QStringLiteral("B:") + nifOuPadrao(venda.adqNif),
        QStringLiteral("C:PT"),
        QStringLiteral("D:") + venda.docType,
        QStringLiteral("E:N"),
        QStringLiteral("F:") + dataYmd,
        QStringLiteral("G:") + fis_refDocumento(venda.docType, venda.docSerie, venda.numero),
        QStringLiteral("H:") + venda.atcud,
        QStringLiteral("I1:PT"),
    };
    // The exempt base appears only when positive; the taxed bands follow the same rule through
    // juntarGrupo.
    if (g.isentoBase > 0)
        campos << QStringLiteral("I2:") + fis_valorTexto(g.isentoBase);
    juntarGrupo(campos, g.reduzida, "I3:", "I4:");
    juntarGrupo(campos, g.intermedia, "I5:", "I6:");
    juntarGrupo(campos, g.normal, "I7:", "I8:");
    // N sums only the three taxed bands' VAT; the exempt band adds base but no VAT.
    const double ivaTotal = g.reduzida.imposto + g.intermedia.imposto + g.normal.imposto;
    // Any certificate number below 1, AssinaturaAT's default 0 included, prints "9999".
    campos << QStringLiteral("N:") + fis_valorTexto(ivaTotal)
           << QStringLiteral("O:") + fis_valorTexto(venda.total)
           << QStringLiteral("Q:") + venda.keyChrs
           << QStringLiteral("R:") + (venda.nrCert < 1 ? QStringLiteral("9999") : QString::number(venda.nrCert));
    return campos.join(QLatin1Char('*'));
}

QString FiscalManager::caminhoChavePrivada()
{
    const QString padrao = QCoreApplication::applicationDirPath() + QStringLiteral("/config/chave_privada.pem");
    // A configured path wins; otherwise config/chave_privada.pem beside the executable is used.
    return QSettings().value(QLatin1String(CHAVE_CAMINHO_CHAVE), padrao).toString();
}

QByteArray FiscalManager::carregarChave()
{
    QFile f(caminhoChavePrivada());
    // A missing or unreadable file gives an empty array, which computarHash treats as no key.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool FiscalManager::temChavePrivada()
{
    // Checks existence only: a file that is present but unreadable still counts, though
    // carregarChave then returns empty.
    return QFile::exists(caminhoChavePrivada());
}

QString FiscalManager::hashFallback(const QByteArray &dados)
{
    // The first four base64 characters of the SHA-256 digest.
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toBase64().left(4));
}

QString FiscalManager::hashRSA(const QByteArray &, const QByteArray &dados)
{
    return hashFallback(dados);
}

QString FiscalManager::computarHash(const QString &a, const QString &b, const QString &c,
                                    const QString &d, double total)
{
    // The four fields and the total at two places, joined by ';' and encoded as UTF-8.
    const QByteArray dados = QStringList{a, b, c, d, fis_valorTexto(total)}.join(QLatin1Char(';')).toUtf8();
    const QByteArray chave = carregarChave();
    if (chave.isEmpty()) {
        qDebug().noquote() << "FiscalManager: sem chave privada, a usar fallback SHA-256";
        return hashFallback(dados);
    }
    return hashRSA(chave, dados);
}

QString FiscalManager::formatarNumDoc(const QString &tipo, const QString &serie, int numero,
                                      const QDate &data)
{
    // Year modulo 100 and month, each padded to two digits: 7 and 3 give "0703", placed before the
    // series as in "FS 0703A/15".
    const QString anoMes = QStringLiteral("%1%2")
                               .arg(data.year() % 100, 2, 10, QLatin1Char('0'))
                               .arg(data.month(), 2, 10, QLatin1Char('0'));
    return fis_refDocumento(tipo, anoMes + serie, numero);
}
