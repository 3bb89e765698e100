#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The SQL floor of a read: the very statements one call of it runs on the
// program's connection, recorded with their values written in, prepared once
// on a bare connection of their own to the same file, and stepped to their
// last row. What the read does beyond that is its own work.
class PisoRelatorio
{
public:
    PisoRelatorio(const QString &caminho, const QSqlDatabase &db, const std::function<void()> &operacao);
    ~PisoRelatorio();
    PisoRelatorio(const PisoRelatorio &) = delete;
    PisoRelatorio &operator=(const PisoRelatorio &) = delete;

    // Every statement stepped to its end, then reset for the next run; false
    // with erro() set when one failed.
    bool correr();
    int instrucoes() const { return int(m_instrucoes.size()); }
    // Empty, or why the floor could not be built.
    QString erro() const { return m_erro; }

private:
    sqlite3 *m_ligacao = nullptr;
    std::vector<sqlite3_stmt *> m_instrucoes;
    QString m_erro;
};
