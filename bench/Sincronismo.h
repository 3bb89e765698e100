#pragma once

#include <QString>
#include <QStringList>

// What the synchronisation status costs on the large history: the header's
// once-a-second question whether any row waits, and the exact counts the
// sync page shows (taken apart, and together as the page takes them, each
// table counted once; both must give the same numbers), and the page itself
// shown and painted in the program's window with its 50 documents listed,
// from the tap on its tab and with the window shown again while the page is
// on screen, each beside its target and beside a floor measured in the same
// run. Four states of the cursors: nothing ever sent (as the history is
// generated), half and three quarters of the rows of every table sent, and
// everything sent.
namespace Sincronismo {
// `caminho` is the benchmark's copy of the history; its cursors are put back
// as they were. `vezes` timed calls of the header's question.
QStringList medir(const QString &caminho, int vezes);
}
