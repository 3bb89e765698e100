/*
 * Returns SQL text fragments in either SQLite or MySQL syntax, choosing per call from the
 * connection's driver name through db_ehSqlite. Callers splice the fragments into their statement
 * text. The functions keep no state, and db_novoUid does not look at the connection at all.
 */
#include "DialetoSql.h"

#include <QSqlDriver>
#include <QUuid>

bool db_ehSqlite(const QSqlDatabase &db)
{
    // A driver name containing "SQLITE", such as QSQLITE, selects the SQLite form; every other
    // driver gets the MySQL form.
    return db.driverName().contains(QLatin1String("SQLITE"));
}

QString db_hoje(const QSqlDatabase &db)
{
    // SQLite's 'now' is UTC, and 'localtime' moves it to the machine's local date.
    return db_ehSqlite(db) ? QStringLiteral("date('now','localtime')") : QStringLiteral("CURDATE()");
}

QString db_ontem(const QSqlDatabase &db)
{
    return db_ehSqlite(db) ? QStringLiteral("date('now','localtime','-1 day')")
                           : QStringLiteral("CURDATE() - INTERVAL 1 DAY");
}

QString db_agora(const QSqlDatabase &db)
{
    return db_ehSqlite(db) ? QStringLiteral("datetime('now','localtime')") : QStringLiteral("NOW()");
}

QString db_horaAgora(const QSqlDatabase &db)
{
    return db_ehSqlite(db) ? QStringLiteral("time('now','localtime')") : QStringLiteral("CURTIME()");
}

QString db_mesFormatCol(const QSqlDatabase &db, const QString &coluna)
{
    // For a column "v.data" the SQLite form becomes "strftime('%Y-%m', v.data)", a year-month text
    // that compares alike in both dialects.
    const QString modelo = db_ehSqlite(db) ? QStringLiteral("strftime('%Y-%m', %1)")
                                           : QStringLiteral("DATE_FORMAT(%1,'%Y-%m')");
    // Plain replacement: "%Y" and "%m" belong to the SQL text.
    QString r = modelo;
    return r.replace(QLatin1String("%1"), coluna);
}

QString db_mesFormatAgora(const QSqlDatabase &db)
{
    return db_ehSqlite(db) ? QStringLiteral("strftime('%Y-%m','now','localtime')")
                           : QStringLiteral("DATE_FORMAT(NOW(),'%Y-%m')");
}

QString db_forUpdate(const QSqlDatabase &db)
{
    // SQLite has no FOR UPDATE, so the fragment is empty; locking there comes from the IMMEDIATE
    // start that db_iniciarTransacao returns.
    return db_ehSqlite(db) ? QString() : QStringLiteral(" FOR UPDATE");
}

// SQLite takes the write lock only at the first write unless told IMMEDIATE;
// MySQL locks rows as they are read FOR UPDATE and knows no IMMEDIATE.
QString db_iniciarTransacao(const QSqlDatabase &db)
{
    return db_ehSqlite(db) ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("START TRANSACTION");
}

QString db_insertIgnore(const QSqlDatabase &db)
{
    // Both forms skip a row that collides with a unique key instead of failing the statement.
    return db_ehSqlite(db) ? QStringLiteral("INSERT OR IGNORE") : QStringLiteral("INSERT IGNORE");
}

QString db_juntarDataHora(const QSqlDatabase &db, const QString &data, const QString &hora)
{
    // data and hora are SQL expressions inserted as they are. The two-argument arg fills %1 and %2
    // in one pass, so a '%' inside data is not read again.
    const QString modelo = db_ehSqlite(db) ? QStringLiteral("(%1 || ' ' || %2)")
                                           : QStringLiteral("TIMESTAMP(%1, %2)");
    return modelo.arg(data, hora);
}

QString db_upsertStockArmazem(const QSqlDatabase &db)
{
    // The placeholders bind, in order, item, warehouse and quantity; a unique key on (artigo_id,
    // armazem_id) is needed. A stock of 5 followed by an upsert of 3 leaves 8, and a negative
    // quantity subtracts.
    if (db_ehSqlite(db))
        return QStringLiteral("INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (?, ?, ?) "
                              "ON CONFLICT(artigo_id, armazem_id) DO UPDATE SET stock = stock + excluded.stock");
    return QStringLiteral("INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (?, ?, ?) "
                          "ON DUPLICATE KEY UPDATE stock = stock + VALUES(stock)");
}

QString db_novoUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
