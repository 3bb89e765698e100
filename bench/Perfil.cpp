/*
 * Profiles the SQL statements run on one SQLite connection. On a statement's start trace, it
 * stores the nanosecond time and whether the connection was in autocommit, keyed by the statement
 * handle. On the profile trace, it takes that entry back out and appends the SQL text and the
 * elapsed microseconds. A WAL hook keeps the page count reported after each commit. The destructor
 * removes the trace and restores SQLite's automatic checkpoint.
 */
#include "Perfil.h"

#include "ConsultasPreparadas.h"

#include <chrono>
#include <sqlite3.h>

namespace {
qint64 agoraNs()
{
    // A steady clock, so the differences taken here never go backwards.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}
}

Perfil::Perfil(const QSqlDatabase &db)
{
    m_ligacao = ConsultasPreparadas::ligacaoSqlite(db);
    // For a connection that is not SQLite, nothing is hooked, and the profile stays empty with the
    // WAL count at -1.
    if (m_ligacao) {
        sqlite3_trace_v2(m_ligacao, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &Perfil::aoTracar, this);
        // Installing this hook takes the place of SQLite's automatic checkpoint while the profile
        // lives.
        sqlite3_wal_hook(m_ligacao, &Perfil::aoGravar, this);
    }
}

Perfil::~Perfil()
{
    if (m_ligacao) {
        // Clears the trace so SQLite cannot call back into this object after it is gone.
        sqlite3_trace_v2(m_ligacao, 0, nullptr, nullptr);
        // Back to SQLite's own hook, which checkpoints every 1000 pages.
        sqlite3_wal_autocheckpoint(m_ligacao, 1000);
    }
}

int Perfil::aoGravar(void *contexto, sqlite3 *, const char *, int paginas)
{
    // Called after each commit into the write-ahead log. Only the latest page count is kept.
    // Returning SQLITE_OK lets the commit stand.
    static_cast<Perfil *>(contexto)->m_paginasWal = paginas;
    return SQLITE_OK;
}

// A statement that starts while the connection is in autocommit runs as its
// own transaction, unless it is the BEGIN that opens one.
int Perfil::aoTracar(unsigned tipo, void *contexto, void *instrucao, void *extra)
{
    auto *perfil = static_cast<Perfil *>(contexto);
    auto *stmt = static_cast<sqlite3_stmt *>(instrucao);
    if (tipo == SQLITE_TRACE_STMT) {
        const char *texto = static_cast<const char *>(extra);
        if (texto && qstrncmp(texto, "--", 2) == 0)
            return 0;   // a trigger's body, part of its statement
        // A BEGIN runs in autocommit but opens the transaction itself, so it is not marked as
        // outside one.
        const bool abre = sqlite3_strnicmp(sqlite3_sql(stmt), "BEGIN", 5) == 0;
        // If the same statement handle starts again before it finishes, its earlier start is
        // replaced.
        perfil->m_inicios.insert(stmt, {agoraNs(), sqlite3_get_autocommit(perfil->m_ligacao) && !abre});
        return 0;
    }
    if (tipo != SQLITE_TRACE_PROFILE)
        return 0;
    // take removes the entry. With no recorded start, the default Inicio has ns = 0, and the time
    // is written as 0.
    const Inicio inicio = perfil->m_inicios.take(stmt);
    perfil->m_instrucoes.append({QString::fromUtf8(sqlite3_sql(stmt)).simplified(),
                                 inicio.ns > 0 ? double(agoraNs() - inicio.ns) / 1e3 : 0.0, inicio.fora});
    return 0;
}

int Perfil::foraDaTransacao() const
{
    int n = 0;
    for (const Instrucao &i : m_instrucoes)
        n += i.fora ? 1 : 0;
    return n;
}

QStringList Perfil::relatorio() const
{
    QStringList linhas;
    double total = 0.0;
    for (const Instrucao &i : m_instrucoes) {
        linhas << QStringLiteral("  %1 µs %2 %3")
                      .arg(i.us, 9, 'f', 1)
                      .arg(i.fora ? QStringLiteral("(outside)") : QString(9, QLatin1Char(' ')))
                      .arg(i.sql.left(140));
        total += i.us;
    }
    linhas << QStringLiteral("  %1 statements (%2 outside the transaction), %3 µs in them; write-ahead log "
                             "at %4 pages after the last commit")
                  .arg(m_instrucoes.size())
                  .arg(foraDaTransacao())
                  .arg(total, 0, 'f', 1)
                  .arg(m_paginasWal);
    return linhas;
}
