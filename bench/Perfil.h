#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// Records every statement that finishes on a connection with the time it
// took, and whether it started outside a transaction, to show where an
// operation's time goes. SQLite's own profile clock counts whole milliseconds
// here, so the time runs from the statement's start trace to its profile
// trace on a nanosecond clock.
class Perfil
{
public:
    explicit Perfil(const QSqlDatabase &db);
    ~Perfil();
    Perfil(const Perfil &) = delete;
    Perfil &operator=(const Perfil &) = delete;

    int instrucoes() const { return int(m_instrucoes.size()); }
    // Statements that ran in autocommit: each its own transaction, so
    // something could change between them and the operation's others.
    int foraDaTransacao() const;
    // The statements in the order they finished, "  x.x µs  <sql>" (the wall
    // time from the first step to the end, rows handed over included), marked
    // when they ran outside the transaction, and their count and total.
    QStringList relatorio() const;

private:
    struct Instrucao
    {
        QString sql;
        double us = 0.0;
        bool fora = false;
    };
    static int aoTracar(unsigned tipo, void *contexto, void *instrucao, void *extra);
    static int aoGravar(void *contexto, sqlite3 *ligacao, const char *base, int paginas);

    sqlite3 *m_ligacao = nullptr;
    QList<Instrucao> m_instrucoes;
    struct Inicio
    {
        qint64 ns = 0;
        bool fora = false;
    };
    QHash<void *, Inicio> m_inicios;
    int m_paginasWal = -1;
};
