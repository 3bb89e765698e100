/*
 * Reports printers and serial ports either from the system, through QPrinterInfo and
 * QSerialPortInfo, or from lists set by fixar. Both queries share one optional holding those
 * lists. While it holds a value, both return copies of it and the system is never asked; repor
 * empties it.
 */
#include "EnumeradorDispositivos.h"

#include <QPrinterInfo>
#include <QSerialPortInfo>
#include <optional>

namespace {
struct ListasFixas
{
    QList<ImpressoraInstalada> impressoras;
    QList<PortaSerieDetetada> portas;
};

std::optional<ListasFixas> &fixas()
{
    static std::optional<ListasFixas> listas;
    return listas;
}
}

QList<ImpressoraInstalada> EnumeradorDispositivos::impressoras()
{
    if (fixas())
        return fixas()->impressoras;
    QList<ImpressoraInstalada> lista;
    for (const QPrinterInfo &p : QPrinterInfo::availablePrinters())
        lista.append({p.printerName(), p.isDefault()});
    return lista;
}

QList<PortaSerieDetetada> EnumeradorDispositivos::portasSerie()
{
    if (fixas())
        return fixas()->portas;
    QList<PortaSerieDetetada> lista;
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        lista.append({p.portName(), p.description()});
    return lista;
}

void EnumeradorDispositivos::fixar(const QList<ImpressoraInstalada> &impressoras,
                                   const QList<PortaSerieDetetada> &portas)
{
    // Both lists are set together, so fixing only printers also fixes the ports to whatever list
    // was passed, possibly an empty one.
    fixas() = ListasFixas{impressoras, portas};
}

void EnumeradorDispositivos::repor()
{
    fixas().reset();
}
