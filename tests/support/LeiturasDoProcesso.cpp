#include "LeiturasDoProcesso.h"

#include <mutex>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::mutex g_trinco;
LeiturasDoProcesso::Desvio g_desvio;
thread_local bool t_aMapear = false;

ssize_t leitura(int fd, const std::function<ssize_t()> &real)
{
    LeiturasDoProcesso::Desvio desvio;
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        desvio = g_desvio;
    }
    return desvio ? desvio(fd, real) : real();
}

// A mapping of `n` bytes whose every page lies past the end of the file it
// maps, an empty one of its own: the kernel answers its first touch with
// SIGBUS, as it does a mapped page the disk would not give.
void *mapaIlegivel(void *onde, size_t n, int protecao, int modo)
{
    const int vazio = memfd_create("leitura-falhada", MFD_CLOEXEC);
    if (vazio < 0)
        return MAP_FAILED;
    void *mapa = reinterpret_cast<void *>(syscall(SYS_mmap, onde, n, protecao, modo, vazio, 0));
    close(vazio);
    return mapa;
}

void *mapear(void *onde, size_t n, int protecao, int modo, int fd, off_t posicao)
{
    if (fd >= 0 && !(modo & MAP_ANONYMOUS)) {
        t_aMapear = true;
        const bool falhou = leitura(fd, [] { return ssize_t(0); }) < 0;
        t_aMapear = false;
        if (falhou)
            return mapaIlegivel(onde, n, protecao, modo);
    }
    return reinterpret_cast<void *>(syscall(SYS_mmap, onde, n, protecao, modo, fd, posicao));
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

extern "C" void *mmap(void *onde, size_t n, int protecao, int modo, int fd, off_t posicao)
{
    return mapear(onde, n, protecao, modo, fd, posicao);
}

extern "C" void *mmap64(void *onde, size_t n, int protecao, int modo, int fd, off64_t posicao)
{
    return mapear(onde, n, protecao, modo, fd, posicao);
}

bool LeiturasDoProcesso::aMapear()
{
    return t_aMapear;
}

void LeiturasDoProcesso::desviar(Desvio desvio)
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_desvio = std::move(desvio);
}
