/*
 * Reads QR symbols by running the zbarimg program on files in a temporary folder. The image comes
 * either from a QImage saved there as a PNG, or from the pages of a PDF that pdftoppm draws there
 * as grey PGM files. Both paths end in one zbarimg run over every file.
 */
#include "LeitorQr.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {
QString lerQrDe(const QStringList &imagens)
{
    // With no pages or no image, the answer is empty and zbarimg is not started.
    if (imagens.isEmpty())
        return QString();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("--quiet"), QStringLiteral("--raw")} + imagens);
    zbar.waitForFinished(-1);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}
} // namespace

QString lerQr(const QImage &imagem)
{
    QTemporaryDir pasta;
    const QString ficheiro = pasta.filePath(QStringLiteral("qr.png"));
    if (!imagem.save(ficheiro))
        return QString();
    return lerQrDe({ficheiro});
}

QString lerQrImpresso(const QString &pdf)
{
    QTemporaryDir pasta;
    QProcess ppm;
    // Grey and uncompressed: a reader needs no colour, and PNG costs more to write than to read.
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"), pdf,
                                           pasta.filePath(QStringLiteral("pagina"))});
    ppm.waitForFinished(-1);
    QStringList paginas;
    // The pages are taken in name order.
    for (const QFileInfo &f : QDir(pasta.path()).entryInfoList({QStringLiteral("pagina*.pgm")}, QDir::Files, QDir::Name))
        paginas << f.absoluteFilePath();
    return lerQrDe(paginas);
}
