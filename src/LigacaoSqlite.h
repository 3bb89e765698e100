#pragma once

class QSqlDatabase;
struct sqlite3;

// The SQLite connection under Qt's driver, for the calls Qt does not offer
// (the statement cache, the transaction guards, the failure texts). It
// depends on nothing of the program, so each of those can ask it.
namespace LigacaoSqlite {
// The SQLite connection under an open `db`; null on any other driver.
sqlite3 *de(const QSqlDatabase &db);
}
