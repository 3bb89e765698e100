/*
 * Replaces fsync and fdatasync with functions that hand each flush to a mutex-guarded desvio.
 */
#include "FluxosDoProcesso.h"

#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::mutex g_trinco;
FluxosDoProcesso::Desvio g_desvio;

int fluxo(int fd, long chamada)
{
    FluxosDoProcesso::Desvio desvio;
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        desvio = g_desvio;
    }
    // The system call number passed by the caller makes the real flush, not the library functions
    // replaced here.
    const auto real = [&] { return int(syscall(chamada, fd)); };
    return desvio ? desvio(fd, real) : real();
}
} // namespace

extern "C" int fsync(int fd)
{
    return fluxo(fd, SYS_fsync);
}

extern "C" int fdatasync(int fd)
{
    return fluxo(fd, SYS_fdatasync);
}

void FluxosDoProcesso::desviar(Desvio desvio)
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_desvio = std::move(desvio);
}
