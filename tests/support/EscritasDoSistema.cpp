/*
 * Replaces the C library's write with one that hands each write to a mutex-guarded desvio.
 */
#include "EscritasDoSistema.h"

#include <QFileInfo>

#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::mutex g_trinco;
EscritasDoSistema::Desvio g_desvio;
} // namespace

extern "C" ssize_t write(int fd, const void *dados, size_t n)
{
    EscritasDoSistema::Desvio desvio;
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        desvio = g_desvio;
    }
    // Uses the raw system call, since calling write here would come back to this function.
    const auto real = [&] { return ssize_t(syscall(SYS_write, fd, dados, n)); };
    return desvio ? desvio(fd, real) : real();
}

void EscritasDoSistema::desviar(Desvio desvio)
{
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_desvio = std::move(desvio);
}

QString EscritasDoSistema::caminhoDe(int fd)
{
    // Reads the /proc/self/fd link; when there is no link the path is empty.
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}
