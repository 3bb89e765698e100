#pragma once

#include <QList>
#include <QString>

// A printer installed in the operating system.
struct ImpressoraInstalada
{
    QString nome;
    bool porDefeito = false;
};

// A serial port found on this machine, named as the system names it.
struct PortaSerieDetetada
{
    QString nome;
    QString descricao;
};

// What this machine reports of its printers and serial ports: the system's
// own lists by default, a fixed list in tests.
namespace EnumeradorDispositivos {
QList<ImpressoraInstalada> impressoras();
QList<PortaSerieDetetada> portasSerie();
// Replaces both lists until `repor` is called.
void fixar(const QList<ImpressoraInstalada> &impressoras, const QList<PortaSerieDetetada> &portas);
void repor();
}
