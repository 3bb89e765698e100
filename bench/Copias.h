#pragma once

#include <QString>
#include <QStringList>

// The manual backup (SQLite's online copy of the store, then its quick check)
// beside its floor: `cp` of the same file followed by `sync` of the copy.
namespace Copias {
// Times both `vezes` times in turn on the store at `caminho`, copies written
// in `pasta`; answers the lines to print, the ratio with its target last.
QStringList medir(const QString &caminho, const QString &pasta, int vezes);
}
