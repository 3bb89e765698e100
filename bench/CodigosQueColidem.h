#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The sales report of the last 365 days over codes chosen against the
// reports' table of texts: two copies of the history at `caminho` whose lines
// of those days carry 5,000 codes of six letters and digits, ordinary ones in
// one copy and, in the other, ones whose hashes share the low bits the table
// places them by under another seed than this process's (such a set is found
// in a second or two; under a fixed hash it would collide in every run).
// Both reports timed `vezes` times in turn. The lines to print: the two
// figures, then their ratio beside its target.
namespace CodigosQueColidem {
QStringList medir(const QString &caminho, const QDate &hoje, int vezes);
}
