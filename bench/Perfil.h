#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// Records every statement that finishes on a connection with the time SQLite
// spent in it, to show where an operation's time goes.
class Perfil
{
public:
    explicit Perfil(const QSqlDatabase &db);
    ~Perfil();
    Perfil(const Perfil &) = delete;
    Perfil &operator=(const Perfil &) = delete;

    // The statements in the order they finished, "  x.xxx ms  <sql>", and
    // their count and total.
    QStringList relatorio() const;

private:
    struct Instrucao
    {
        QString sql;
        double ms = 0.0;
    };
    static int aoTerminar(unsigned tipo, void *contexto, void *instrucao, void *nanossegundos);
    static int aoGravar(void *contexto, sqlite3 *ligacao, const char *base, int paginas);

    sqlite3 *m_ligacao = nullptr;
    QList<Instrucao> m_instrucoes;
    int m_paginasWal = -1;
};
