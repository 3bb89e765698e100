#include "TamanhoEmDisco.h"

#include <QLocale>

#include <cmath>

QString TamanhoEmDisco::texto(qint64 bytes, const QLocale &local)
{
    static const char *const UNIDADES[] = {"kB", "MB", "GB", "TB"};
    constexpr int ULTIMA = int(std::size(UNIDADES)) - 1;
    double valor = double(qMax<qint64>(0, bytes)) / 1000.0;
    int unidade = 0;
    // Rounded first, so 999.96 MB reads "1 GB", not "1000 MB".
    double decimas = std::round(valor * 10.0);
    while (decimas >= 10000.0 && unidade < ULTIMA) {
        valor /= 1000.0;
        ++unidade;
        decimas = std::round(valor * 10.0);
    }
    const double arredondado = decimas / 10.0;
    const bool inteiro = std::fmod(decimas, 10.0) == 0.0;
    // The unit never goes to the next line without its number.
    return local.toString(arredondado, 'f', inteiro ? 0 : 1) + QChar(0x00A0) + QLatin1String(UNIDADES[unidade]);
}
