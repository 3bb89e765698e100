#include "FalhaSqlite.h"

#include "I18n.h"

#include <QSqlError>
#include <sqlite3.h>

namespace {
QString ocupada(const QString &palavrasSqlite)
{
    return t(QStringLiteral("erro.base_ocupada"), {{QStringLiteral("erro"), palavrasSqlite}});
}
} // namespace

QString FalhaSqlite::texto(const QSqlError &erro)
{
    if ((erro.nativeErrorCode().toInt() & 0xff) != SQLITE_BUSY)
        return erro.text();
    return ocupada(erro.databaseText().isEmpty() ? erro.text() : erro.databaseText());
}

QString FalhaSqlite::texto(sqlite3 *ligacao, const QString &texto)
{
    if (!ligacao || (sqlite3_errcode(ligacao) & 0xff) != SQLITE_BUSY)
        return texto;
    return ocupada(QString::fromUtf8(sqlite3_errmsg(ligacao)));
}
