/*
 * Defines sqlite3_step itself, so every step in the process passes here; the current detour,
 * copied under the lock, may answer in SQLite's place, and the real step is the next sqlite3_step
 * in symbol lookup order. A thread-local pointer names the statement being stepped, which emCurso
 * reads during the step.
 */
#include "PassosDoProcesso.h"

#include <sqlite3.h>

#include <dlfcn.h>
#include <mutex>

namespace {
std::mutex g_trinco;
PassosDoProcesso::Desvio g_desvio;
thread_local sqlite3_stmt *t_emCurso = nullptr;

int passoReal(sqlite3_stmt *instrucao)
{
    // Looked up once, on the first real step.
    static const auto passo = reinterpret_cast<int (*)(sqlite3_stmt *)>(dlsym(RTLD_NEXT, "sqlite3_step"));
    return passo(instrucao);
}
} // namespace

void PassosDoProcesso::desviar(Desvio desvio)
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_desvio = std::move(desvio);
}

QString PassosDoProcesso::emCurso()
{
    if (!t_emCurso)
        return QString();
    char *comValores = sqlite3_expanded_sql(t_emCurso);
    if (!comValores) {
        const char *sql = sqlite3_sql(t_emCurso);
        return sql ? QString::fromUtf8(sql) : QString();
    }
    const QString r = QString::fromUtf8(comValores);
    sqlite3_free(comValores);
    return r;
}

extern "C" int sqlite3_step(sqlite3_stmt *instrucao)
{
    PassosDoProcesso::Desvio desvio;
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        // The copy lets the detour run without the lock held, so it may itself step statements or
        // call desviar.
        desvio = g_desvio;
    }
    sqlite3_stmt *const fora = t_emCurso;
    t_emCurso = instrucao;
    const int rc = desvio ? desvio(instrucao, [instrucao] { return passoReal(instrucao); }) : passoReal(instrucao);
    // Restoring the previous statement keeps the outer one current after a step nested inside
    // another.
    t_emCurso = fora;
    return rc;
}
