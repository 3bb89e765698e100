/*
 * Picks where a test program's temporary folders are made and gives its settings and data folders
 * of their own. modelo puts the QTemporaryDir template under /dev/shm unless noDisco ran first or
 * that folder is missing or unwritable. The two others each make one folder on their first call
 * and keep it until the program ends, so noDisco must come before them.
 */
#include "PastaTeste.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {
bool g_noDisco = false;

bool haMemoria()
{
    static const bool ha = [] {
        const QFileInfo pasta(QStringLiteral("/dev/shm"));
        return pasta.isDir() && pasta.isWritable();
    }();
    return ha;
}
} // namespace

QString PastaTeste::modelo()
{
    const QString onde = !g_noDisco && haMemoria() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QString nome = QCoreApplication::applicationName();
    if (nome.isEmpty())
        nome = QStringLiteral("velmorante-teste");
    // With an application named t and memory available this gives /dev/shm/t-XXXXXX; QTemporaryDir
    // replaces the six X.
    return onde + QLatin1Char('/') + nome + QStringLiteral("-XXXXXX");
}

void PastaTeste::noDisco()
{
    g_noDisco = true;
}

void PastaTeste::definicoesProprias()
{
    // Static, so it is made once, on the first call. It is removed with its files only at program
    // exit, so the settings path stays valid while the program runs.
    static const QTemporaryDir pasta(modelo());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, pasta.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, pasta.path());
}

void PastaTeste::dadosProprios()
{
    static const QTemporaryDir pasta(modelo());
    qputenv("APPIMAGE", (pasta.path() + QStringLiteral("/velmorante.AppImage")).toUtf8());
}
