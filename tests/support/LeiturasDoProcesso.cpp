#include "LeiturasDoProcesso.h"

#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::mutex g_trinco;
LeiturasDoProcesso::Desvio g_desvio;

ssize_t leitura(int fd, const std::function<ssize_t()> &real)
{
    LeiturasDoProcesso::Desvio desvio;
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        desvio = g_desvio;
    }
    return desvio ? desvio(fd, real) : real();
}
} // namespace

extern "C" ssize_t read(int fd, void *dados, size_t n)
{
    return leitura(fd, [&] { return ssize_t(syscall(SYS_read, fd, dados, n)); });
}

extern "C" ssize_t pread(int fd, void *dados, size_t n, off_t posicao)
{
    return leitura(fd, [&] { return ssize_t(syscall(SYS_pread64, fd, dados, n, posicao)); });
}

extern "C" ssize_t pread64(int fd, void *dados, size_t n, off64_t posicao)
{
    return leitura(fd, [&] { return ssize_t(syscall(SYS_pread64, fd, dados, n, posicao)); });
}

void LeiturasDoProcesso::desviar(Desvio desvio)
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_desvio = std::move(desvio);
}
