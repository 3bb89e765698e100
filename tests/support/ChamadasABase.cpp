/*
 * Counts the system calls that reach one store's files: open, openat, close, unlink and fcntl lock
 * commands, with their 64-bit names. Each such call on the store, or on its -wal, -shm or -journal
 * file, bumps a counter and runs vigiar's hook with the call's number before the real system call.
 * Paths are matched against the store path both as given and with its links resolved. Descriptors
 * are tracked in a flag table set when a matching open succeeds and cleared on close, and vigiar
 * also marks descriptors that are already open.
 */
#include "ChamadasABase.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::mutex g_trinco;
std::string g_base;
std::string g_baseReal; // the same, its links resolved, as the system names open files
ChamadasABase::Antes g_antes;
std::atomic<int> g_contadas{0};
std::atomic<bool> g_aVigiar{false};
// The descriptors open on the file and those beside it, by number.
const int DESCRITORES = 1 << 16;
// One flag per descriptor number below 65536; higher numbers are never counted.
std::atomic<bool> g_daBase[DESCRITORES];

bool daBase(const char *caminho, const std::string &base)
{
    const size_t n = base.size();
    // An empty base matches nothing. Otherwise the rest must be empty or exactly one of the three
    // suffixes, so loja.sqlite-wal matches and loja.sqlite.bak does not.
    if (n == 0 || std::strncmp(caminho, base.c_str(), n) != 0)
        return false;
    const char *resto = caminho + n;
    return !*resto || !std::strcmp(resto, "-wal") || !std::strcmp(resto, "-shm") || !std::strcmp(resto, "-journal");
}

bool caminhoDaBase(const char *caminho)
{
    // Checked before the lock, so calls made while nothing is watched cost one atomic load.
    if (!g_aVigiar || !caminho)
        return false;
    std::lock_guard<std::mutex> trinco(g_trinco);
    return daBase(caminho, g_base) || daBase(caminho, g_baseReal);
}

// The descriptors already open on the files, as the store's connection
// holds its own: their locks and their closing count too.
void marcarAbertos()
{
    // Scans descriptors 0 to 4095; n <= 0 means that number is not open.
    for (int fd = 0; fd < 4096; ++fd) {
        char ligacao[64];
        char alvo[4096];
        std::snprintf(ligacao, sizeof ligacao, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(ligacao, alvo, sizeof alvo - 1);
        if (n <= 0)
            continue;
        alvo[n] = '\0';
        g_daBase[fd] = daBase(alvo, g_base) || daBase(alvo, g_baseReal);
    }
}

bool descritorDaBase(int fd)
{
    return g_aVigiar && fd >= 0 && fd < DESCRITORES && g_daBase[fd];
}

void chamada()
{
    // Numbering restarts at 1 after vigiar. The hook is copied under the lock and called outside
    // it, so a hook that opens files does not block on g_trinco.
    const int numero = ++g_contadas;
    ChamadasABase::Antes antes;
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        antes = g_antes;
    }
    if (antes)
        antes(numero);
}

int abrir(int pasta, const char *caminho, int modo, mode_t permissoes)
{
    const bool daBase = caminhoDaBase(caminho);
    // The hook runs before the open reaches the system.
    if (daBase)
        chamada();
    const int fd = int(syscall(SYS_openat, pasta, caminho, modo, permissoes));
    if (fd >= 0 && fd < DESCRITORES)
        g_daBase[fd] = daBase;
    return fd;
}

mode_t permissoesDe(int modo, va_list &resto)
{
    return (modo & O_CREAT) || (modo & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(resto, int)) : 0;
}

bool ehTranca(int comando)
{
    return comando == F_SETLK || comando == F_SETLKW || comando == F_GETLK || comando == F_OFD_SETLK
           || comando == F_OFD_SETLKW || comando == F_OFD_GETLK;
}
} // namespace

extern "C" int open(const char *caminho, int modo, ...)
{
    va_list resto;
    va_start(resto, modo);
    const mode_t permissoes = permissoesDe(modo, resto);
    va_end(resto);
    return abrir(AT_FDCWD, caminho, modo, permissoes);
}

extern "C" int openat(int pasta, const char *caminho, int modo, ...)
{
    va_list resto;
    va_start(resto, modo);
    const mode_t permissoes = permissoesDe(modo, resto);
    va_end(resto);
    return abrir(pasta, caminho, modo, permissoes);
}

extern "C" int close(int fd)
{
    if (descritorDaBase(fd)) {
        // Counted before the close, and the mark is cleared so the number starts afresh if it is
        // reused.
        chamada();
        g_daBase[fd] = false;
    }
    return int(syscall(SYS_close, fd));
}

extern "C" int unlink(const char *caminho)
{
    if (caminhoDaBase(caminho))
        chamada();
    return int(syscall(SYS_unlinkat, AT_FDCWD, caminho, 0));
}

extern "C" int fcntl(int fd, int comando, ...)
{
    va_list resto;
    va_start(resto, comando);
    void *argumento = va_arg(resto, void *);
    va_end(resto);
    // Only record-lock commands, both classic and open-file-description, are counted; other fcntl
    // commands pass through uncounted.
    if (ehTranca(comando) && descritorDaBase(fd))
        chamada();
    return int(syscall(SYS_fcntl, fd, comando, argumento));
}

// The large-file names are the same calls on a 64-bit system: one body each.
extern "C" int open64(const char *caminho, int modo, ...) __attribute__((alias("open")));
extern "C" int openat64(int pasta, const char *caminho, int modo, ...) __attribute__((alias("openat")));
extern "C" int fcntl64(int fd, int comando, ...) __attribute__((alias("fcntl")));

void ChamadasABase::vigiar(const char *base, Antes antes)
{
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        g_base = base ? base : "";
        // realpath with nullptr allocates its result, which is freed here. If it fails, the
        // resolved base stays empty and matches nothing.
        char *real = base ? realpath(base, nullptr) : nullptr;
        g_baseReal = real ? real : "";
        std::free(real);
        g_antes = std::move(antes);
        marcarAbertos();
    }
    // The count resets, and watching turns on only after the base, the hook and the descriptor
    // marks are set. A null base turns watching off.
    g_contadas = 0;
    g_aVigiar = !g_base.empty();
}

int ChamadasABase::contadas()
{
    return g_contadas;
}
