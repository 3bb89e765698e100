#pragma once

#include "DatabaseManager.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

// A connected DatabaseManager on a fresh loja.sqlite in its own temporary
// folder, with small helpers to look at what was written.
class BdTeste
{
public:
    BdTeste();
    // A copy of the store file `semente` (closed, up to date), connected:
    // many stores alike without migrating each.
    explicit BdTeste(const QString &semente);
    ~BdTeste();

    DatabaseManager *db() { return m_db.get(); }
    QString pasta() const { return m_pasta.path(); }
    QString caminho() const { return m_pasta.filePath(QStringLiteral("loja.sqlite")); }
    QSqlDatabase sql() const { return m_db->ligacao(); }

    // First column of the first row; fails the test on an SQL error.
    QVariant valor(const QString &consulta, const QVariantList &valores = {});
    int contar(const QString &tabela);
    // The whole configuration table, one "chave=valor" per row, by key.
    QStringList configuracao();
    // Runs a statement; fails the test on an SQL error.
    void exec(const QString &instrucao, const QVariantList &valores = {});
    // Disconnects and connects again to the same file.
    bool religar();
    // Disconnects, puts a copy of the store file `semente` in place of the
    // store and of everything beside it, and connects again: a fresh store
    // under the same DatabaseManager, for windows that outlive it.
    bool reporDe(const QString &semente);

    // The store `preparar` makes of a fresh one, closed, made once in the
    // program's life under `nome`: for BdTeste(semente), many stores alike
    // without migrating each.
    static QString semente(const QString &nome, const std::function<void(BdTeste &)> &preparar);

    // The page cache every store connected from now on gives its terminal's
    // connection, in pages; 0 leaves SQLite's own.
    static void paginasEmCache(int paginas);

private:
    bool ligar();

    QTemporaryDir m_pasta;
    std::unique_ptr<DatabaseManager> m_db;
};
