/*
 * Turns a counter into a six-character base-36 code and filters codes by the low bits of
 * TabelaTextos::espalhar under one seed. Each public function goes through escrever, which fills a
 * fixed buffer, so scanning many codes allocates only for those it keeps.
 */
#include "CodigosColidentes.h"

#include "TabelaTextos.h"

namespace {
constexpr int LETRAS = 6;
// "100000" in base 36: the first code of six letters and digits.
constexpr qint64 PRIMEIRO = 36LL * 36 * 36 * 36 * 36;

// The code `n` into its six characters, without allocating: a search hashes
// millions of them.
void escrever(qint64 n, char (&codigo)[LETRAS])
{
    static const char DIGITOS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Adding PRIMEIRO makes n = 0 come out as "100000" and n = 35 as "10000Z". The loop keeps only
    // the six lowest base-36 digits.
    n += PRIMEIRO;
    for (int i = LETRAS - 1; i >= 0; --i, n /= 36)
        codigo[i] = DIGITOS[n % 36];
}
} // namespace

QString CodigosColidentes::codigo(qint64 n)
{
    char codigo[LETRAS];
    escrever(n, codigo);
    return QString::fromLatin1(codigo, LETRAS);
}

QStringList CodigosColidentes::ordinarios(int quantos)
{
    QStringList codigos;
    codigos.reserve(quantos);
    for (int n = 0; n < quantos; ++n)
        codigos << codigo(n);
    return codigos;
}

QStringList CodigosColidentes::comBitsBaixosIguais(int quantos, int bits, size_t semente)
{
    // `bits` must be below the width of size_t. For example, bits = 3 gives the mask 7.
    const size_t mascara = (size_t(1) << bits) - 1;
    char codigo[LETRAS];
    escrever(0, codigo);
    // The target is the 0-th code's own low bits, so the 0-th code is always the first one
    // returned when quantos > 0.
    const size_t alvo = TabelaTextos::espalhar(QByteArrayView(codigo, LETRAS), semente) & mascara;
    QStringList codigos;
    codigos.reserve(quantos);
    // No bound is set on n: the scan stops only once `quantos` codes have matched, and it does not
    // run at all when quantos <= 0.
    for (qint64 n = 0; codigos.size() < quantos; ++n) {
        escrever(n, codigo);
        if ((TabelaTextos::espalhar(QByteArrayView(codigo, LETRAS), semente) & mascara) == alvo)
            codigos << QString::fromLatin1(codigo, LETRAS);
    }
    return codigos;
}
