/*
 * While a CapturaLog lives, a Qt message handler is installed that appends every message's type
 * and text to a list shared under a mutex. It then forwards the message to the handler that was
 * installed before. The query methods read that list under the same mutex.
 */
#include "CapturaLog.h"

#include <QList>
#include <QMutex>
#include <QPair>

namespace {
// Lines come from every thread that logs: a copy's checks run on several.
QMutex g_trinco;
QList<QPair<QtMsgType, QString>> g_linhas;
QtMessageHandler g_anterior = nullptr;

void gravar(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    {
        // The lock covers only the append, so the previous handler runs without it.
        QMutexLocker trinco(&g_trinco);
        g_linhas.append({tipo, texto});
    }
    if (g_anterior)
        g_anterior(tipo, contexto, texto);
}
}

CapturaLog::CapturaLog()
{
    QMutexLocker trinco(&g_trinco);
    g_linhas.clear();
    // Clearing at construction makes each capture start empty. The replaced handler is kept so the
    // destructor can restore it.
    g_anterior = qInstallMessageHandler(gravar);
}

CapturaLog::~CapturaLog()
{
    qInstallMessageHandler(g_anterior);
    g_anterior = nullptr;
}

QStringList CapturaLog::linhas() const
{
    // Copies the texts under the lock, so callers get a snapshot that later messages don't change.
    QMutexLocker trinco(&g_trinco);
    QStringList r;
    for (const auto &l : g_linhas)
        r << l.second;
    return r;
}

QStringList CapturaLog::linhas(QtMsgType tipo) const
{
    QMutexLocker trinco(&g_trinco);
    QStringList r;
    for (const auto &l : g_linhas)
        if (l.first == tipo)
            r << l.second;
    return r;
}

bool CapturaLog::contem(const QString &texto) const
{
    QMutexLocker trinco(&g_trinco);
    for (const auto &l : g_linhas)
        if (l.second.contains(texto))
            return true;
    return false;
}

void CapturaLog::limpar()
{
    QMutexLocker trinco(&g_trinco);
    g_linhas.clear();
}
