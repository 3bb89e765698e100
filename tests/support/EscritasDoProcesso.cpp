/*
 * Swaps SQLite's unix pwrite64 for a function that hands each write to the test's desvio, which is
 * kept under a mutex.
 */
#include "EscritasDoProcesso.h"

#include <sqlite3.h>

#include <mutex>

namespace {
std::mutex g_trinco;
EscritasDoProcesso::Desvio g_desvio;
using Pwrite64 = ssize_t (*)(int, const void *, size_t, off_t);
Pwrite64 g_real = nullptr;

ssize_t escrever(int fd, const void *dados, size_t n, off_t posicao)
{
    EscritasDoProcesso::Desvio desvio;
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        // Copied under the lock and called outside it, so a slow desvio does not hold the lock.
        desvio = g_desvio;
    }
    const auto real = [&] { return g_real(fd, dados, n, posicao); };
    return desvio ? desvio(fd, real) : real();
}

// SQLite's Unix layer writes every page and journal record with pwrite64;
// taken over once, for the whole process.
bool tomar()
{
    sqlite3_vfs *camada = sqlite3_vfs_find("unix");
    // xGetSystemCall and xSetSystemCall exist from version 3 of the layer.
    if (!camada || camada->iVersion < 3)
        return false;
    g_real = reinterpret_cast<Pwrite64>(camada->xGetSystemCall(camada, "pwrite64"));
    return g_real
           && camada->xSetSystemCall(camada, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(escrever)) == SQLITE_OK;
}
} // namespace

bool EscritasDoProcesso::desviar(Desvio desvio)
{
    // Static: the takeover runs once and its result is returned on every later call; the desvio is
    // stored even when the takeover failed.
    static const bool tomado = tomar();
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_desvio = std::move(desvio);
    return tomado;
}
