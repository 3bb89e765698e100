#include "Perfil.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

Perfil::Perfil(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_ligacao = *static_cast<sqlite3 *const *>(handle.constData());
    if (m_ligacao) {
        sqlite3_trace_v2(m_ligacao, SQLITE_TRACE_PROFILE, &Perfil::aoTerminar, this);
        sqlite3_wal_hook(m_ligacao, &Perfil::aoGravar, this);
    }
}

Perfil::~Perfil()
{
    if (m_ligacao) {
        sqlite3_trace_v2(m_ligacao, 0, nullptr, nullptr);
        // Back to SQLite's own hook, which checkpoints every 1000 pages.
        sqlite3_wal_autocheckpoint(m_ligacao, 1000);
    }
}

int Perfil::aoGravar(void *contexto, sqlite3 *, const char *, int paginas)
{
    static_cast<Perfil *>(contexto)->m_paginasWal = paginas;
    return SQLITE_OK;
}

int Perfil::aoTerminar(unsigned tipo, void *contexto, void *instrucao, void *nanossegundos)
{
    if (tipo != SQLITE_TRACE_PROFILE)
        return 0;
    auto *perfil = static_cast<Perfil *>(contexto);
    perfil->m_instrucoes.append({QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(instrucao))).simplified(),
                                 double(*static_cast<sqlite3_int64 *>(nanossegundos)) / 1e6});
    return 0;
}

QStringList Perfil::relatorio() const
{
    QStringList linhas;
    double total = 0.0;
    for (const Instrucao &i : m_instrucoes) {
        linhas << QStringLiteral("  %1 ms  %2").arg(i.ms, 8, 'f', 3).arg(i.sql.left(150));
        total += i.ms;
    }
    linhas << QStringLiteral("  %1 statements, %2 ms inside SQLite; write-ahead log at %3 pages after the last commit")
                  .arg(m_instrucoes.size())
                  .arg(total, 0, 'f', 3)
                  .arg(m_paginasWal);
    return linhas;
}
