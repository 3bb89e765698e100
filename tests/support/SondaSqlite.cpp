/*
 * Wraps the raw sqlite3 connection behind a QSqlDatabase. The constructor attaches a profile trace
 * whose callback, aoTerminar, appends each finished statement's text and step count. negarLeitura
 * installs an authorizer that refuses reads of one table column. The destructor removes both hooks
 * through the stored pointer, so a probe must end before the connection it watches closes.
 */
#include "SondaSqlite.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

SondaSqlite::SondaSqlite(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The Qt SQLite driver hands out its handle as a QVariant holding a sqlite3 pointer. Any other
    // type name leaves the pointer null and stops the test.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_ligacao = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_ligacao)
        qFatal("SondaSqlite: not an SQLite connection");
    sqlite3_trace_v2(m_ligacao, SQLITE_TRACE_PROFILE, &SondaSqlite::aoTerminar, this);
}

SondaSqlite::~SondaSqlite()
{
    sqlite3_trace_v2(m_ligacao, 0, nullptr, nullptr);
    sqlite3_set_authorizer(m_ligacao, nullptr, nullptr);
}

int SondaSqlite::passos(const QString &trecho) const
{
    int total = 0;
    for (const Instrucao &i : m_instrucoes) {
        // Substring match on the statement text; an empty trecho matches every statement.
        if (i.sql.contains(trecho))
            total += i.passos;
    }
    return total;
}

void SondaSqlite::negarLeitura(const QString &tabela, const QString &coluna)
{
    m_tabelaNegada = tabela;
    m_colunaNegada = coluna;
    sqlite3_set_authorizer(m_ligacao, &SondaSqlite::autorizar, this);
}

int SondaSqlite::aoTerminar(unsigned tipo, void *contexto, void *p, void *)
{
    if (tipo != SQLITE_TRACE_PROFILE)
        return 0;
    auto *sonda = static_cast<SondaSqlite *>(contexto);
    auto *instrucao = static_cast<sqlite3_stmt *>(p);
    // Counted from zero at each run: a statement prepared once and run again
    // would otherwise report the steps of all its runs.
    sonda->m_instrucoes.append({QString::fromUtf8(sqlite3_sql(instrucao)),
                                sqlite3_stmt_status(instrucao, SQLITE_STMTSTATUS_VM_STEP, 1)});
    return 0;
}

int SondaSqlite::autorizar(void *contexto, int acao, const char *a, const char *b, const char *, const char *)
{
    auto *sonda = static_cast<SondaSqlite *>(contexto);
    // For a read, a and b are the table and the column. SQLITE_DENY makes preparing the statement
    // fail.
    if (acao == SQLITE_READ && sonda->m_tabelaNegada == QLatin1String(a)
        && sonda->m_colunaNegada == QLatin1String(b))
        return SQLITE_DENY;
    return SQLITE_OK;
}
