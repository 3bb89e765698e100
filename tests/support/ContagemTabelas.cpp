/*
 * Reads the names of the user tables from sqlite_master, then counts each table's rows. A table
 * whose count cannot be read maps to -1.
 */
#include "ContagemTabelas.h"

#include <QSqlQuery>
#include <QStringList>

QMap<QString, int> contarTodasAsTabelas(const QSqlDatabase &db)
{
    // All names are gathered before counting because the same query object is reused for every
    // count.
    QStringList tabelas;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    while (q.next())
        tabelas << q.value(0).toString();
    QMap<QString, int> contagens;
    for (const QString &tabela : tabelas) {
        q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(tabela));
        contagens.insert(tabela, q.next() ? q.value(0).toInt() : -1);
    }
    return contagens;
}
