#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// Looks into the SQLite connection under a DatabaseManager: records every
// statement that finishes with the work it took (virtual-machine steps, which
// grow with every row visited), and can refuse reading a column so that a
// query fails on demand.
class SondaSqlite
{
public:
    struct Instrucao {
        QString sql;
        int passos = 0;
    };

    explicit SondaSqlite(const QSqlDatabase &db);
    ~SondaSqlite();
    SondaSqlite(const SondaSqlite &) = delete;
    SondaSqlite &operator=(const SondaSqlite &) = delete;

    QList<Instrucao> instrucoes() const { return m_instrucoes; }
    // Steps of the recorded statements whose text contains `trecho`.
    int passos(const QString &trecho) const;
    void limpar() { m_instrucoes.clear(); }

    // Statements that read `tabela`.`coluna` fail to prepare from now on.
    void negarLeitura(const QString &tabela, const QString &coluna);

private:
    static int aoTerminar(unsigned tipo, void *contexto, void *p, void *x);
    static int autorizar(void *contexto, int acao, const char *a, const char *b, const char *c, const char *d);

    sqlite3 *m_ligacao = nullptr;
    QList<Instrucao> m_instrucoes;
    QString m_tabelaNegada;
    QString m_colunaNegada;
};
