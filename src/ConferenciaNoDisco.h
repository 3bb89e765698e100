#pragma once

#include <QString>
#include <QVariantList>

class QSqlDatabase;

// A commit the disk failed may have stood all the same: its pages may have
// reached the file before the step that failed. What the operator is told
// then comes from what the store holds, read on a connection of its own,
// opened for the look and closed after it, never from the connection that
// wrote, whose cache may hold pages the disk never got.
namespace ConferenciaNoDisco {
// Whether a statement that commits as it steps (one written outside a
// transaction) and failed with SQLite's extended result `codigo` may have
// committed all the same: the disk failed while it wrote or flushed. A read
// the disk refused, another program's lock or a rule of the table stopped
// it before its commit: nothing of it was stored.
bool podeTerFicado(int codigo);
// After a write that failed with `falha`: runs `sql`, one row of one value,
// true when the act's rows stand, with `valores` bound, on a new connection
// to the database of `db`. True when the act stands all the same.
// Otherwise false, and `incerto` (when given) says whether that is because
// the store could not be opened or read. Both go to the log.
bool gravadoApesarDaFalha(const QSqlDatabase &db, const QString &sql, const QVariantList &valores,
                          const QString &falha, bool *incerto);
} // namespace ConferenciaNoDisco
