/*
 * Finds the sqlite3 handle under an open Qt connection, giving null when the driver is missing or
 * holds no sqlite3 handle.
 */
#include "LigacaoSqlite.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

sqlite3 *LigacaoSqlite::de(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
