/*
 * Replaces the C library's open, openat and fopen, with their 64-bit names, so that each open of a
 * watched path is noted with the return address of its caller before the real open runs. vigiar
 * sets the watched paths under a mutex and empties the records. registar makes each opened path
 * absolute and appends a record when it equals a watched path. recolher takes the records and uses
 * dladdr to turn each address into its library's file name and symbol.
 */
#include "AberturasDoProcesso.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <stdarg.h>
#include <stdio.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {
// One matched open: the absolute path, and the return address of the code that called open, openat
// or fopen. The address is resolved to a library only in recolher.
struct Registo {
    std::string caminho;
    const void *chamador;
};

std::mutex g_trinco;
std::vector<std::string> g_vigiados;   // the store's files, as given and as the system names them
std::vector<Registo> g_registos;
thread_local bool t_dentro = false;    // an open made while recording one is not recorded

// The path the system opens: `caminho` itself when absolute, else under the
// folder `pasta` names (a descriptor, or the working folder).
std::string absoluto(int pasta, const char *caminho)
{
    // A null path gives an empty string, which never equals a watched path, because vigiar stores
    // only paths built from a non-empty store path.
    if (!caminho)
        return std::string();
    if (caminho[0] == '/')
        return caminho;
    char base[PATH_MAX];
    if (pasta == AT_FDCWD) {
        // When the working folder can't be read, the relative path comes back unchanged, so it
        // matches only a watched path spelled the same way.
        if (!getcwd(base, sizeof base))
            return caminho;
    } else {
        // /proc/self/fd/N links to the folder the descriptor names. readlink writes no terminator,
        // hence the byte kept spare and the '\0' set at n. For example, descriptor 5 on /tmp/x
        // with "loja.sqlite" gives /tmp/x/loja.sqlite.
        const std::string ligacao = "/proc/self/fd/" + std::to_string(pasta);
        const ssize_t n = readlink(ligacao.c_str(), base, sizeof base - 1);
        if (n < 0)
            return caminho;
        base[n] = '\0';
    }
    return std::string(base) + '/' + caminho;
}

void registar(int pasta, const char *caminho, const void *chamador)
{
    // getcwd, readlink and string allocation run while an open is being recorded. Any open they
    // make on this thread returns here at once instead of recording itself.
    if (t_dentro)
        return;
    t_dentro = true;
    const std::string inteiro = absoluto(pasta, caminho);
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        for (const std::string &vigiado : g_vigiados) {
            // The match is exact string equality, so a spelling through other links or with ".."
            // is recorded only if vigiar stored that spelling.
            if (vigiado == inteiro) {
                g_registos.push_back({inteiro, chamador});
                break;
            }
        }
    }
    t_dentro = false;
}

mode_t modoDe(int flags, va_list &args)
{
    // The third argument exists only when the flags ask for creation. O_TMPFILE is compared with
    // == because its value includes the O_DIRECTORY bit, so O_DIRECTORY alone must not read an
    // argument.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

using FuncaoFopen = FILE *(*)(const char *, const char *);
FuncaoFopen seguinte(const char *nome)
{
    // RTLD_NEXT finds the next definition after this object, the C library's, so the call does not
    // land back here.
    return reinterpret_cast<FuncaoFopen>(dlsym(RTLD_NEXT, nome));
}
} // namespace

extern "C" int open(const char *caminho, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t modo = modoDe(flags, args);
    va_end(args);
    // The return address lies inside whatever called open, SQLite's library included when it opens
    // through its system-call table.
    registar(AT_FDCWD, caminho, __builtin_return_address(0));
    // The system call is made directly because the library's open is this function. openat with
    // AT_FDCWD does what open does.
    return int(syscall(SYS_openat, AT_FDCWD, caminho, flags, modo));
}

extern "C" int openat(int pasta, const char *caminho, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t modo = modoDe(flags, args);
    va_end(args);
    registar(pasta, caminho, __builtin_return_address(0));
    return int(syscall(SYS_openat, pasta, caminho, flags, modo));
}

extern "C" FILE *fopen(const char *caminho, const char *modo)
{
    registar(AT_FDCWD, caminho, __builtin_return_address(0));
    // Looked up once, on the first call; C++ makes this static's initialisation thread-safe.
    static const FuncaoFopen real = seguinte("fopen");
    return real(caminho, modo);
}

// On this system the 64-bit names open the same files in the same way: one
// body each, so the caller recorded is the same whichever name it called.
extern "C" int open64(const char *caminho, int flags, ...) __attribute__((alias("open")));
extern "C" int openat64(int pasta, const char *caminho, int flags, ...) __attribute__((alias("openat")));
extern "C" FILE *fopen64(const char *caminho, const char *modo) __attribute__((alias("fopen")));

void AberturasDoProcesso::vigiar(const QString &loja)
{
    // The list is built outside the lock and then moved in, and the old records are dropped with
    // it, so the records never mix two stores.
    std::vector<std::string> vigiados;
    if (!loja.isEmpty()) {
        char real[PATH_MAX];
        for (const char *sufixo : {"", "-wal", "-shm", "-journal"}) {
            const std::string caminho = (loja + QLatin1String(sufixo)).toStdString();
            vigiados.push_back(caminho);
            // The folder as the system names it, for an open that reached it by another name.
            const std::string pasta = caminho.substr(0, caminho.rfind('/'));
            if (realpath(pasta.c_str(), real))
                vigiados.push_back(std::string(real) + caminho.substr(caminho.rfind('/')));
        }
    }
    std::lock_guard<std::mutex> trinco(g_trinco);
    g_vigiados = std::move(vigiados);
    g_registos.clear();
}

QList<AberturasDoProcesso::Abertura> AberturasDoProcesso::recolher()
{
    std::vector<Registo> registos;
    {
        std::lock_guard<std::mutex> trinco(g_trinco);
        // The swap empties the shared records under the lock, so each open is returned by one
        // recolher only, and dladdr runs without the lock held.
        registos.swap(g_registos);
    }
    QList<Abertura> aberturas;
    for (const Registo &r : registos) {
        Dl_info info{};
        Abertura a;
        a.caminho = QString::fromStdString(r.caminho);
        if (dladdr(r.chamador, &info) && info.dli_fname) {
            // Only the last path component is kept; for example, /usr/lib/libsqlite3.so.0 becomes
            // libsqlite3.so.0.
            a.biblioteca = QString::fromLocal8Bit(info.dli_fname).section(QLatin1Char('/'), -1);
            // dli_sname is null when no exported symbol covers the address, and funcao is then
            // empty.
            a.funcao = QString::fromLocal8Bit(info.dli_sname ? info.dli_sname : "");
        }
        aberturas << a;
    }
    return aberturas;
}

bool AberturasDoProcesso::doSqlite(const Abertura &abertura)
{
    // A prefix match, so versioned names such as libsqlite3.so.0 count as SQLite's.
    return abertura.biblioteca.startsWith(QLatin1String("libsqlite3.so"));
}

QString AberturasDoProcesso::descrever(const QList<Abertura> &aberturas)
{
    QStringList linhas;
    for (const Abertura &a : aberturas)
        linhas << QStringLiteral("%1 by %2 %3").arg(a.caminho, a.biblioteca, a.funcao);
    return linhas.join(QLatin1Char('\n'));
}
