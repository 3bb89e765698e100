#pragma once

#include "RegistosSala.h"
#include "RegistosVenda.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// One VAT bucket: every line at one rate, prices including VAT.
struct IVALinha
{
    double taxa = 0.0;   // percent, e.g. 23.0
    double base = 0.0;   // net amount, rounded to cents
    double valor = 0.0;  // VAT amount, rounded to cents
};

// A document's amounts: the VAT buckets and the sums, rounded to cents.
struct TotaisDocumento
{
    QList<IVALinha> iva;
    double total = 0.0;
    double liquido = 0.0;
    double imposto = 0.0;
};

// A document's place in the digest chain.
struct AssinaturaAT
{
    QByteArray keyBin;   // SHA-1 of the signed text; chained into the next document
    QString keyChrs;     // the four characters printed on the receipt
    int keyVersion = 1;
    int nrCert = 0;      // no certified key: the QR carries "9999"
};

// The calculations every fiscal document goes through. Static only: no
// instances, no state between calls.
class FiscalManager
{
public:
    FiscalManager() = delete;

    static const QString TIPO_CM;
    static const QString TIPO_FS;
    static const QString SERIE;

    // One bucket per rate (rate × 100 rounded), ascending; empty for no lines.
    static QList<IVALinha> calcularIVA(const QList<ItemComanda> &itens);
    // The buckets of calcularIVA, the lines' total and the buckets' net and VAT sums.
    static TotaisDocumento calcularTotais(const QList<ItemComanda> &itens);

    // Signs "date;sysdateTtime;TYPE SERIES/N;total;previous-base64".
    static AssinaturaAT assinarDocumento(const QByteArray &anterior, const QString &dataDoc,
                                         const QString &dataSistema, const QString &horaDoc,
                                         const QString &tipoDoc, const QString &serie,
                                         int numero, double total);

    // The tax-authority QR payload; `dataYmd` is the document date as "yyyyMMdd".
    static QString gerarStringQR(const VendaResult &venda, const QList<IVALinha> &iva,
                                 const QString &dataYmd, bool /*not used*/ = false);

    // Private-key helpers kept for a certified build; no live path calls them.
    static QString caminhoChavePrivada();
    static QByteArray carregarChave();
    static bool temChavePrivada();
    static QString hashFallback(const QByteArray &dados);
    static QString hashRSA(const QByteArray &chave, const QByteArray &dados);
    static QString computarHash(const QString &a, const QString &b, const QString &c,
                                const QString &d, double total);
    static QString formatarNumDoc(const QString &tipo, const QString &serie, int numero,
                                  const QDate &data);
};

// The program's one rounding of amounts and quantities: the value is read as
// the shortest decimal text that gives back the same double (what was typed or
// computed, "1.005" for 0.5 × 2.01) and that decimal is rounded to `casas`
// places, halves away from zero. Rounding the binary double itself would turn
// 1.005 (stored as 1.00499…) into 1.00.
double fis_arredondar(double valor, int casas);
// The signature assinarDocumento answers, without its warning: the writers
// say once that no private key is in use, not at every document.
AssinaturaAT fis_assinaturaDigesto(const QByteArray &anterior, const QString &dataDoc, const QString &dataSistema,
                                   const QString &horaDoc, const QString &tipoDoc, const QString &serie, int numero,
                                   double total);
// The warning assinarDocumento gives at each call: no private key signs, the
// plain digest does. The writers give it once.
void fis_avisarSemChave();
// A quantity, price or amount a document can carry: finite and below a
// thousand million either way. Beyond that a value is a slip or a broken
// record, and its sums no longer hold their cents.
bool fis_valorAceitavel(double valor);
// Money to cents: fis_arredondar(valor, 2).
double fis_arredondarCent(double valor);
// The same amount as a whole number of cents, for comparing amounts.
qint64 fis_centimos(double valor);
// Two amounts that come to the same cents.
bool fis_mesmoValor(double a, double b);
// A buyer's tax number, at most 20 characters: a foreign one is a letter
// followed by letters and digits (ASCII), stored and sent as typed; any other
// is digits only, under the Portuguese module (and any module it does not
// know) exactly 9 whose last is the modulo-11 check digit. Empty is the final
// consumer and passes.
bool fis_nifCompradorValido(const QString &nif, const QString &modulo);
// The refusal the operator reads for a buyer number that is not valid; empty
// when it is.
QString fis_recusaNifComprador(const QString &nif, const QString &modulo);
// Two decimals, full stop, no grouping: "12.20".
QString fis_valorTexto(double valor);
// A document's reference: "FS 260101A/15".
QString fis_refDocumento(const QString &tipo, const QString &serie, int numero);
