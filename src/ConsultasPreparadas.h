#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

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
    // The same for a statement that returns no rows, with the rows it touched
    // in `linhas` and the id it inserted in ultimoId(). On SQLite it runs on
    // the C API, bound as Qt's driver binds: Qt's layer costs more per call
    // than SQLite's own work on a row of a sale.
    bool escrever(const QString &sql, const QVariantList &valores, QString &erro, int *linhas = nullptr);
    qint64 ultimoId() const { return m_ultimoId; }
    QSqlDatabase ligacao() const { return m_db; }
    // Binds `valores` in order as Qt's SQLite driver does: a null value (a
    // null text or byte array too) as NULL, whole numbers as integers, bytes
    // as a blob, anything else as text.
    static bool ligarValores(sqlite3_stmt *instrucao, const QVariantList &valores);

private:
    sqlite3_stmt *instrucaoC(const QString &sql, QString &erro);

    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_consultas;
    sqlite3 *m_ligacao = nullptr;   // null when the connection is not SQLite
    QHash<QString, sqlite3_stmt *> m_instrucoesC;
    qint64 m_ultimoId = 0;
};
