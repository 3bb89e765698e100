/*
 * Reads processor time in milliseconds, for the whole process or for the calling thread. While a
 * VerificacoesCronometradas exists, an automatic extension installs a trace on every SQLite
 * connection opened. That trace times each integrity_check or quick_check by the running thread's
 * processor time. The totals are added into a process-wide map, keyed by database file and guarded
 * by a mutex, which zerar clears and porFicheiro copies.
 */
#include "Processador.h"

#include <sqlite3.h>

#include <ctime>
#include <mutex>

namespace {
double relogioMs(clockid_t relogio)
{
    timespec t{};
    clock_gettime(relogio, &t);
    // For example, 2 s and 500,000,000 ns give 2,500 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::mutex g_trinco;
QMap<QString, double> g_porFicheiro;
// The check the thread runs now, and its processor time when it began.
thread_local sqlite3_stmt *t_emCurso = nullptr;
thread_local double t_inicio = 0;

bool eVerificacao(sqlite3_stmt *q)
{
    const char *sql = sqlite3_sql(q);
    // A case-insensitive prefix match. 22 and 18 are the lengths of the two prefixes.
    return sql
           && (sqlite3_strnicmp(sql, "PRAGMA integrity_check", 22) == 0
               || sqlite3_strnicmp(sql, "PRAGMA quick_check", 18) == 0);
}

int aoTracar(unsigned tipo, void *, void *instrucao, void *)
{
    auto *q = static_cast<sqlite3_stmt *>(instrucao);
    // Only one check per thread is timed at a time. A check that starts while another runs on the
    // same thread is not counted.
    if (tipo == SQLITE_TRACE_STMT && !t_emCurso && eVerificacao(q)) {
        t_emCurso = q;
        t_inicio = Processador::doFio();
    } else if (tipo == SQLITE_TRACE_PROFILE && q == t_emCurso) {
        const double ms = Processador::doFio() - t_inicio;
        t_emCurso = nullptr;
        // The total is keyed by the file of the connection's main database.
        const QString ficheiro = QString::fromUtf8(sqlite3_db_filename(sqlite3_db_handle(q), "main"));
        // Checks on different threads add to the same map, so the update is made under the lock.
        std::lock_guard<std::mutex> guarda(g_trinco);
        g_porFicheiro[ficheiro] += ms;
    }
    return 0;
}

// Run by SQLite on every connection opened, as it opens.
int aoAbrir(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &aoTracar, nullptr);
    return SQLITE_OK;
}

// SQLite takes its extensions' entry points as a bare function type.
void (*const g_entrada)() = reinterpret_cast<void (*)()>(&aoAbrir);
} // namespace

double Processador::doProcesso()
{
    return relogioMs(CLOCK_PROCESS_CPUTIME_ID);
}

double Processador::doFio()
{
    return relogioMs(CLOCK_THREAD_CPUTIME_ID);
}

VerificacoesCronometradas::VerificacoesCronometradas()
{
    // Only connections opened after this call are traced. Connections already open are not.
    sqlite3_auto_extension(g_entrada);
}

VerificacoesCronometradas::~VerificacoesCronometradas()
{
    // Connections opened while the extension was registered keep their trace.
    sqlite3_cancel_auto_extension(g_entrada);
}

void VerificacoesCronometradas::zerar()
{
    std::lock_guard<std::mutex> guarda(g_trinco);
    g_porFicheiro.clear();
}

QMap<QString, double> VerificacoesCronometradas::porFicheiro() const
{
    std::lock_guard<std::mutex> guarda(g_trinco);
    // Returns a copy taken under the lock, so the caller reads it without holding the mutex.
    return g_porFicheiro;
}
