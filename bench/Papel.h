#pragma once

#include <QString>
#include <QStringList>

// Printing, through the program's print buttons with a PDF printer chosen, on
// A4 and on a 72 mm roll: the item report of a month of 300 and of 3,000
// items (kept in a new store in `pasta`) and the closing slip of a day with
// 30 and with 300 cancelled documents, each `vezes` times, paper after paper
// in turn; and the 100-item report beside the floor of a small printout: the
// same document filled as now, then printed by Qt with its page set and
// nothing else, as printouts were before their layout of their own. On
// screen, the closing slip of 300 cancelled documents opened and given
// another width, beside a bare text view showing the same slip. The lines to
// print: the figures, then each ratio beside its target.
namespace Papel {
QStringList medir(const QString &pasta, int vezes);
}
