#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// Records every statement that finishes on a connection with the time SQLite
// spent in it, and whether it started outside a transaction, to show where an
// operation's time goes.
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
    // The statements in the order they finished, "  x.x µs  <sql>", marked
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
    QHash<void *, bool> m_foraAoComecar;
    int m_paginasWal = -1;
};
