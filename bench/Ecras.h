#pragma once

#include "Medicao.h"

#include <QString>
#include <QStringList>

// The screens, offscreen, at 1024 x 768 on the benchmark's shop (100 tables,
// 50 open accounts), each beside a baseline measured in the same run: a bare
// window launched and painted, the same number of plain push buttons laid out
// and painted. Then the program's resident memory over sales made through the
// real screens.
namespace Ecras {
struct Resultados
{
    Medicao janelaNua{QStringLiteral("baseline: new process, bare window painted")};
    Medicao arranque{QStringLiteral("new process, launch to login painted")};
    Medicao login{QStringLiteral("login to table map painted")};
    Medicao botoesMapa{QStringLiteral("baseline: 100 plain buttons laid out and painted")};
    Medicao mapa{QStringLiteral("table map refresh + paint (100 tables, 50 open)")};
    Medicao botoesComanda{QStringLiteral("baseline: 50 plain buttons laid out and painted")};
    Medicao comanda{QStringLiteral("order screen opened with 50 lines + paint")};
    Medicao linhaComanda{QStringLiteral("one more unit on a 50-line order + paint")};
    int vendas = 0;
    double msPorVenda = 0.0;
    qint64 kbOcioso = 0;     // resident after warming up (the peak, just reset)
    qint64 kbPico = 0;       // peak resident over the sales
};

// `pasta` holds the screens' own database; `vezes` timed calls per figure.
// Launches are timed on new processes of this program, started with
// "--lancar nua" or "--lancar programa --bd FILE".
Resultados medir(const QString &pasta, int vezes, int vendas);
// In such a process: shows the bare window or the program's main window on
// the database, writes one line to standard output once it is painted, and
// returns the exit code.
int lancar(const QString &modo, const QString &bd);
QStringList relatorio(const Resultados &r);
// The order screen opened again on a catalogue of many families (200 x 20,000
// and 2,000 x 100,000 items, in databases of their own in `pasta`), beside
// its items' statement run on a bare connection to the same file.
QStringList medirCatalogosGrandes(const QString &pasta, int vezes);
}
