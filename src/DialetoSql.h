#pragma once

#include <QSqlDatabase>
#include <QString>

// SQL fragments in the dialect of the live connection (SQLite, or MySQL through
// ODBC). Every statement that needs a date, time, locking or upsert fragment
// takes it from here so one statement text serves both.
bool db_ehSqlite(const QSqlDatabase &db);
QString db_hoje(const QSqlDatabase &db);
QString db_ontem(const QSqlDatabase &db);
QString db_agora(const QSqlDatabase &db);
QString db_horaAgora(const QSqlDatabase &db);
QString db_mesFormatCol(const QSqlDatabase &db, const QString &coluna);
QString db_mesFormatAgora(const QSqlDatabase &db);
QString db_forUpdate(const QSqlDatabase &db);
// Starts a transaction that holds the write lock from its first statement.
QString db_iniciarTransacao(const QSqlDatabase &db);
QString db_insertIgnore(const QSqlDatabase &db);
QString db_juntarDataHora(const QSqlDatabase &db, const QString &data, const QString &hora);
QString db_upsertStockArmazem(const QSqlDatabase &db);

// A new random row identity: 36 lower-case characters, no braces.
QString db_novoUid();
