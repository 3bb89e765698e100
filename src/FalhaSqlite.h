#pragma once

#include <QString>

class QSqlError;
struct sqlite3;

// The text of a failed statement as the operator reads it. When another
// program held the store past the connection's wait for it, SQLite's words
// ("database is locked") name no program and no way out: a sentence in the
// operator's language says so, with SQLite's words after. Any other failure
// keeps the driver's text as it was.
namespace FalhaSqlite {
QString texto(const QSqlError &erro);
// The same for a statement run on SQLite's own API: `texto` is the driver's
// form of the failure, `ligacao` the connection it failed on.
QString texto(sqlite3 *ligacao, const QString &texto);
}
