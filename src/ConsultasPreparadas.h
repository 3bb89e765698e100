#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The rows of one select run by ConsultasPreparadas::ler, read once and in
// order. The statement is released for its next run when this goes.
class LinhasLidas
{
public:
    LinhasLidas() = default;
    LinhasLidas(LinhasLidas &&outras) noexcept;
    LinhasLidas &operator=(LinhasLidas &&) = delete;
    LinhasLidas(const LinhasLidas &) = delete;
    LinhasLidas &operator=(const LinhasLidas &) = delete;
    ~LinhasLidas();

    // The select ran; false when it could not (ler then filled its `erro`).
    bool ok() const { return m_instrucao || m_consulta; }
    // Moves to the next row: false at the end, or on a failure with erro() set.
    bool proxima();
    // A column of the current row, as Qt's SQLite driver gives it.
    QVariant valor(int coluna) const;
    // The same without a QVariant each, for reads of many rows (a year of
    // document lines is close to a million).
    bool nulo(int coluna) const;
    double numero(int coluna) const;
    qint64 inteiro(int coluna) const;
    // UTF-8, valid until the next row; a null value reads as empty.
    QByteArray texto(int coluna) const;
    QString erro() const { return m_erro; }
    // proxima() stopped on a failure, not at the end.
    bool falhou() const { return !m_erro.isEmpty(); }

private:
    friend class ConsultasPreparadas;

    sqlite3 *m_ligacao = nullptr;
    sqlite3_stmt *m_instrucao = nullptr;
    QSqlQuery *m_consulta = nullptr;
    bool m_linhaPendente = false; // the first row, already stepped by ler
    bool m_fim = false;           // stepping on would run the select again
    QString m_erro;
};

// Statements prepared once per connection and run again with new values: the
// sale path runs the same few statements thousands of times a day. The owner
// drops them before its connection closes, so a reconnect (to this file or
// another) never runs a statement of the old connection.
class ConsultasPreparadas
{
public:
    explicit ConsultasPreparadas(const QSqlDatabase &db);
    // The SQLite connection under an open `db`; null on any other driver.
    static sqlite3 *ligacaoSqlite(const QSqlDatabase &db);
    ~ConsultasPreparadas();
    ConsultasPreparadas(const ConsultasPreparadas &) = delete;
    ConsultasPreparadas &operator=(const ConsultasPreparadas &) = delete;

    // Prepares on first use, binds `valores` in order and runs a select; its
    // rows are read from the answer. On SQLite it runs on the C API, as
    // escrever does: Qt's layer costs more per call than SQLite's own work
    // on the few rows a sale reads.
    LinhasLidas ler(const QString &sql, const QVariantList &valores, QString &erro);
    // The same for a statement that returns no rows, with the rows it touched
    // in `linhas` and the id it inserted in ultimoId(). Bound as Qt's driver
    // binds.
    bool escrever(const QString &sql, const QVariantList &valores, QString &erro, int *linhas = nullptr);
    qint64 ultimoId() const { return m_ultimoId; }
    QSqlDatabase ligacao() const { return m_db; }
    // Binds `valores` in order as Qt's SQLite driver does: a null value (a
    // null text or byte array too) as NULL, whole numbers as integers, bytes
    // as a blob, anything else as text.
    static bool ligarValores(sqlite3_stmt *instrucao, const QVariantList &valores);

private:
    // Other databases: Qt's layer, the statement prepared once and kept.
    QSqlQuery *correrQt(const QString &sql, const QVariantList &valores, QString &erro);
    // SQLite: the statement prepared once, bound and stepped to its first
    // row; null with `erro` set on a failure (the statement then reset).
    sqlite3_stmt *correrC(const QString &sql, const QVariantList &valores, int &rc, QString &erro);
    sqlite3_stmt *instrucaoC(const QString &sql, QString &erro);

    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_consultas;
    sqlite3 *m_ligacao = nullptr;   // null when the connection is not SQLite
    QHash<QString, sqlite3_stmt *> m_instrucoesC;
    // The same statements by the address of a text without an owner (a
    // literal; a text over raw data must stay unchanged while this lives).
    struct PorEndereco
    {
        qsizetype tamanho = 0;
        sqlite3_stmt *instrucao = nullptr;
    };
    QHash<const QChar *, PorEndereco> m_porEndereco;
    qint64 m_ultimoId = 0;
};
