#pragma once

#include <QString>
#include <QStringList>

// The manual backup (SQLite's online copy of the store, then its quick check)
// and the restore of that backup (under the store's lock, the store kept as
// a checked copy while the chosen file is copied and checked, its copy put
// into the store meanwhile and committed once found whole) beside their floor:
// `cp` of the same file followed by `sync` of the copy (C); and the restore
// also beside C plus SQLite's own checks of the backup it put back (F), run
// as the restore runs them, the same checks in its order and as many at once,
// through the `sqlite3` shell, when there is one; and the restore beside
// SQLite's own chain for the same steps on the same files, in wall time and
// in processor time.
namespace Copias {
// Times each `vezes` times in turn on the store at `caminho`, copies written
// in `pasta`; answers the lines to print: each turn's figures with the
// system's load, then the medians, the ratios with their targets last.
QStringList medir(const QString &caminho, const QString &pasta, int vezes);
}
