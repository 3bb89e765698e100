#include "LeitorQr.h"

#include <QProcess>
#include <QTemporaryDir>

QString lerQr(const QImage &imagem)
{
    QTemporaryDir pasta;
    const QString ficheiro = pasta.filePath(QStringLiteral("qr.png"));
    if (!imagem.save(ficheiro))
        return QString();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), ficheiro});
    zbar.waitForFinished(-1);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}
