#pragma once

#include <QSqlDatabase>
#include <QString>

class ConsultasPreparadas;
struct sqlite3;

// Whether the connection is inside a transaction. SQLite undoes a whole
// transaction by itself when a statement fails for want of disk or memory;
// whatever ran after that would be written one statement at a time, so a
// writer that goes on past a failure asks first. True when the driver cannot
// tell.
bool transacaoAberta(const QSqlDatabase &db);

// Whether the file the connection writes to is no longer the one at its path
// (deleted, renamed or replaced). False when the driver cannot tell.
bool ficheiroBaseDadosMovido(const QSqlDatabase &db);

// Puts the connection's SQLite database in write-ahead logging without
// waiting for a lock another program holds on it. While one does, the
// connection runs on in its rollback journal, and the switch is tried again,
// as cheaply, before each write that asks through retomarWal (every
// Transacao does) until it takes. True once in write-ahead logging.
bool passarAWal(const QSqlDatabase &db);
// Before a write: the switch tried again on a connection where it has not
// yet taken, outside a transaction. Nothing on any other connection.
void retomarWal(const QSqlDatabase &db);

// Sets the connection's wait for a lock another program holds to `ms` for as
// long as this lives; the wait it had comes back after.
class EsperaPorTranca
{
public:
    EsperaPorTranca(const QSqlDatabase &db, int ms);
    ~EsperaPorTranca();
    EsperaPorTranca(const EsperaPorTranca &) = delete;
    EsperaPorTranca &operator=(const EsperaPorTranca &) = delete;

private:
    sqlite3 *m_ligacao;
    int m_anterior = 0;
};

// Guard for writes that must stand together: begins a transaction on
// construction (BEGIN IMMEDIATE on SQLite, START TRANSACTION on MySQL), ROLLBACK
// in the destructor unless commit() succeeded. IMMEDIATE takes the write lock
// up front, so two terminals never interleave a numbering read and its insert.
class Transacao
{
public:
    explicit Transacao(const QSqlDatabase &db);
    // The same over statements prepared once on the connection, for a writer
    // that runs many times a day.
    explicit Transacao(ConsultasPreparadas &consultas);
    ~Transacao();
    Transacao(const Transacao &) = delete;
    Transacao &operator=(const Transacao &) = delete;

    bool ok() const { return m_ativa; }
    QString erro() const { return m_erro; }
    // Begun and still open: see transacaoAberta.
    bool aberta() const { return m_ativa && transacaoAberta(m_db); }
    // Commits; on failure fills erro, rolls back and returns false.
    bool commit(QString &erro);

private:
    bool correr(const QString &sql, QString &erro);

    QSqlDatabase m_db;
    ConsultasPreparadas *m_preparadas = nullptr;
    bool m_ativa = false;
    QString m_erro;
};

// A savepoint inside an open transaction: a group of statements applied
// all-or-nothing without ending the surrounding transaction.
class PontoSalvaguarda
{
public:
    PontoSalvaguarda(const QSqlDatabase &db, const QString &nome);
    ~PontoSalvaguarda();
    PontoSalvaguarda(const PontoSalvaguarda &) = delete;
    PontoSalvaguarda &operator=(const PontoSalvaguarda &) = delete;

    bool ok() const { return m_ativo; }
    QString erro() const { return m_erro; }
    bool libertar(QString &erro);

private:
    QSqlDatabase m_db;
    QString m_nome;
    bool m_ativo = false;
    bool m_exterior = false; // it began the transaction itself
    QString m_erro;
};
