#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

// Statements prepared once per connection and run again with new values: the
// sale path runs the same few statements thousands of times a day. The owner
// drops them before its connection closes, so a reconnect (to this file or
// another) never runs a statement of the old connection.
class ConsultasPreparadas
{
public:
    explicit ConsultasPreparadas(const QSqlDatabase &db);
    ~ConsultasPreparadas();
    ConsultasPreparadas(const ConsultasPreparadas &) = delete;
    ConsultasPreparadas &operator=(const ConsultasPreparadas &) = delete;

    // The statement for `sql`, prepared on first use; null with `erro` set when
    // it cannot be prepared (a failed prepare is not kept).
    QSqlQuery *preparada(const QString &sql, QString &erro);
    // Prepares on first use, binds `valores` in order and runs it. A select's
    // rows are read from the returned statement and then released with finish().
    QSqlQuery *correr(const QString &sql, const QVariantList &valores, QString &erro);
    QSqlDatabase ligacao() const { return m_db; }

private:
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_consultas;
};
