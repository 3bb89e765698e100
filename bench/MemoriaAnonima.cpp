/*
 * Reads /proc/self/status into a map converted to MiB. The constructor resets the peak resident
 * size and keeps the current RssAnon; pico subtracts the file and shared-memory pages from the
 * peak.
 */
#include "MemoriaAnonima.h"

#include <QFile>
#include <QMap>

namespace {
// The lines of /proc/self/status asked for, in MiB.
QMap<QByteArray, double> estado()
{
    QMap<QByteArray, double> valores;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return valores;
    for (const QByteArray &linha : f.readAll().split('\n')) {
        const QList<QByteArray> partes = linha.simplified().split(' ');
        // "VmHWM:  2048 kB" becomes key "VmHWM" with 2048 / 1024 = 2 MiB; fields that are absent
        // read as 0 later.
        if (partes.size() >= 2 && partes.at(0).endsWith(':'))
            valores.insert(partes.at(0).chopped(1), partes.at(1).toDouble() / 1024);
    }
    return valores;
}
} // namespace

MemoriaAnonima::MemoriaAnonima()
{
    QFile limpar(QStringLiteral("/proc/self/clear_refs"));
    if (limpar.open(QIODevice::WriteOnly))
        limpar.write("5"); // the peak resident size set back to the present
    m_inicio = estado().value("RssAnon");
}

double MemoriaAnonima::pico() const
{
    const QMap<QByteArray, double> e = estado();
    return e.value("VmHWM") - e.value("RssFile") - e.value("RssShmem");
}
