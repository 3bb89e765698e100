#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

// Row count of every table of the database, to show that a refused write
// left the whole store as it was.
QMap<QString, int> contarTodasAsTabelas(const QSqlDatabase &db);
