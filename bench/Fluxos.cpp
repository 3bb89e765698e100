#include "Fluxos.h"

#include <atomic>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<int> g_contados{0};
std::atomic<int> g_atrasoMs{0};

int fluxo(int fd, long chamada)
{
    ++g_contados;
    if (const int ms = g_atrasoMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return int(syscall(chamada, fd));
}
} // namespace

// The process's own definitions take the place of the C library's for every
// caller, SQLite's library included.
extern "C" int fsync(int fd)
{
    return fluxo(fd, SYS_fsync);
}

extern "C" int fdatasync(int fd)
{
    return fluxo(fd, SYS_fdatasync);
}

int Fluxos::contados()
{
    return g_contados;
}

void Fluxos::atrasar(int ms)
{
    g_atrasoMs = ms;
}
