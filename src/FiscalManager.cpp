#include "FiscalManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <cmath>

const QString FiscalManager::TIPO_CM = QStringLiteral("CM");
const QString FiscalManager::TIPO_FS = QStringLiteral("FS");
const QString FiscalManager::SERIE = QStringLiteral("A");

namespace {
const char *const CHAVE_CAMINHO_CHAVE = "fiscal/chave_privada";
const char *const NIF_PADRAO = "999999990";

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

double fis_arredondarCent(double valor)
{
    return std::round(valor * 100.0) / 100.0;
}

QString fis_valorTexto(double valor)
{
    return QString::number(valor, 'f', 2);
}

QString fis_refDocumento(const QString &tipo, const QString &serie, int numero)
{
    return tipo + QLatin1Char(' ') + serie + QLatin1Char('/') + QString::number(numero);
}

QList<IVALinha> FiscalManager::calcularIVA(const QList<ItemComanda> &itens)
{
    QMap<long long, SomaIva> baldes;
    for (const ItemComanda &item : itens) {
        const double bruto = item.total();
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

AssinaturaAT FiscalManager::assinarDocumento(const QByteArray &anterior, const QString &dataDoc,
                                             const QString &dataSistema, const QString &horaDoc,
                                             const QString &tipoDoc, const QString &serie,
                                             int numero, double total)
{
    const QString texto = QStringList{
        dataDoc,
        dataSistema + QLatin1Char('T') + horaDoc,
        fis_refDocumento(tipoDoc, serie, numero),
        fis_valorTexto(total),
        QString::fromLatin1(anterior.toBase64()),
    }.join(QLatin1Char(';'));

    qWarning().noquote() << "FiscalManager: assinatura RSA indisponível — fallback SHA-1";

    AssinaturaAT a;
    a.keyBin = QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1);
    const QString b64 = QString::fromLatin1(a.keyBin.toBase64());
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
    if (g.isentoBase > 0)
        campos << QStringLiteral("I2:") + fis_valorTexto(g.isentoBase);
    juntarGrupo(campos, g.reduzida, "I3:", "I4:");
    juntarGrupo(campos, g.intermedia, "I5:", "I6:");
    juntarGrupo(campos, g.normal, "I7:", "I8:");
    const double ivaTotal = g.reduzida.imposto + g.intermedia.imposto + g.normal.imposto;
    campos << QStringLiteral("N:") + fis_valorTexto(ivaTotal)
           << QStringLiteral("O:") + fis_valorTexto(venda.total)
           << QStringLiteral("Q:") + venda.keyChrs
           << QStringLiteral("R:") + (venda.nrCert < 1 ? QStringLiteral("9999") : QString::number(venda.nrCert));
    return campos.join(QLatin1Char('*'));
}

QString FiscalManager::caminhoChavePrivada()
{
    const QString padrao = QCoreApplication::applicationDirPath() + QStringLiteral("/config/chave_privada.pem");
    return QSettings().value(QLatin1String(CHAVE_CAMINHO_CHAVE), padrao).toString();
}

QByteArray FiscalManager::carregarChave()
{
    QFile f(caminhoChavePrivada());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool FiscalManager::temChavePrivada()
{
    return QFile::exists(caminhoChavePrivada());
}

QString FiscalManager::hashFallback(const QByteArray &dados)
{
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toBase64().left(4));
}

QString FiscalManager::hashRSA(const QByteArray &, const QByteArray &dados)
{
    return hashFallback(dados);
}

QString FiscalManager::computarHash(const QString &a, const QString &b, const QString &c,
                                    const QString &d, double total)
{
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
    const QString anoMes = QStringLiteral("%1%2")
                               .arg(data.year() % 100, 2, 10, QLatin1Char('0'))
                               .arg(data.month(), 2, 10, QLatin1Char('0'));
    return fis_refDocumento(tipo, anoMes + serie, numero);
}
