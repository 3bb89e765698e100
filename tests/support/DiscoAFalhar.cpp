/*
 * A SQLite VFS layer that wraps the previous default VFS. Each file it opens is a Ficheiro header
 * followed, in the same block, by the real file. Every call passes straight down except xWrite,
 * which is refused with a chosen code while a Falha is alive and the file's absolute path lies
 * inside its folder. instalar registers the layer as the default, so connections opened afterwards
 * without a named VFS go through it. Falha arms and disarms shared state under one mutex, and
 * recusadas counts the writes refused since arming. One method table, built from the first real
 * file opened, serves every file.
 */
#include "DiscoAFalhar.h"

#include "CopiaBaseDados.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <sqlite3.h>

namespace {
// Guards g_pasta, g_codigo and g_recusadas, which SQLite's threads and the test read and change.
QMutex g_trinco;
QByteArray g_pasta; // with its final "/"; empty while nothing is armed
int g_codigo = SQLITE_OK;
int g_recusadas = 0;

sqlite3_vfs g_camada;
sqlite3_vfs *g_real = nullptr;
sqlite3_io_methods g_metodos;

struct Ficheiro
{
    sqlite3_file base;
    // szOsFile reserves sizeof(Ficheiro) plus the real file's size, so the real file sits in the
    // same block.
    sqlite3_file *real; // right after this structure
    QByteArray caminho;
};

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<Ficheiro *>(f)->real;
}

int recusa(const QByteArray &caminho)
{
    QMutexLocker trinco(&g_trinco);
    // The trailing "/" stops "/tmp/a/" from matching "/tmp/ab/x". When nothing is armed, SQLITE_OK
    // lets the write through.
    if (g_pasta.isEmpty() || !caminho.startsWith(g_pasta))
        return SQLITE_OK;
    ++g_recusadas;
    // With g_codigo set to SQLITE_OK, matching writes are counted but still reach the real file.
    return g_codigo;
}

int escrever(sqlite3_file *f, const void *dados, int n, sqlite3_int64 posicao)
{
    // A nonzero code becomes the write's result, and the real file is never touched.
    if (const int codigo = recusa(reinterpret_cast<Ficheiro *>(f)->caminho))
        return codigo;
    return real(f)->pMethods->xWrite(real(f), dados, n, posicao);
}

int fechar(sqlite3_file *f)
{
    const int rc = real(f)->pMethods->xClose(real(f));
    // caminho was built by placement new in abrir, so its destructor is called by hand. The block
    // itself belongs to SQLite.
    reinterpret_cast<Ficheiro *>(f)->caminho.~QByteArray();
    return rc;
}

// Every other call goes down as it came.
void prepararMetodos(const sqlite3_io_methods *de)
{
    // The other members are zeroed, and iVersion is copied so that SQLite asks only for the
    // methods the real file has.
    g_metodos = sqlite3_io_methods{};
    g_metodos.iVersion = de->iVersion;
    g_metodos.xClose = fechar;
    g_metodos.xRead = [](sqlite3_file *f, void *d, int n, sqlite3_int64 p) { return real(f)->pMethods->xRead(real(f), d, n, p); };
    g_metodos.xWrite = escrever;
    g_metodos.xTruncate = [](sqlite3_file *f, sqlite3_int64 t) { return real(f)->pMethods->xTruncate(real(f), t); };
    g_metodos.xSync = [](sqlite3_file *f, int o) { return real(f)->pMethods->xSync(real(f), o); };
    g_metodos.xFileSize = [](sqlite3_file *f, sqlite3_int64 *t) { return real(f)->pMethods->xFileSize(real(f), t); };
    g_metodos.xLock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); };
    g_metodos.xUnlock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
    g_metodos.xCheckReservedLock = [](sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); };
    g_metodos.xFileControl = [](sqlite3_file *f, int o, void *a) { return real(f)->pMethods->xFileControl(real(f), o, a); };
    g_metodos.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
    g_metodos.xDeviceCharacteristics = [](sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
    if (de->iVersion >= 2) {
        g_metodos.xShmMap = [](sqlite3_file *f, int i, int t, int e, void volatile **p) {
            return real(f)->pMethods->xShmMap(real(f), i, t, e, p);
        };
        g_metodos.xShmLock = [](sqlite3_file *f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); };
        g_metodos.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
        g_metodos.xShmUnmap = [](sqlite3_file *f, int a) { return real(f)->pMethods->xShmUnmap(real(f), a); };
    }
    if (de->iVersion >= 3) {
        g_metodos.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return real(f)->pMethods->xFetch(real(f), o, n, p); };
        g_metodos.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) { return real(f)->pMethods->xUnfetch(real(f), o, p); };
    }
}

int abrir(sqlite3_vfs *, const char *nome, sqlite3_file *f, int flags, int *flagsSaida)
{
    auto *ficheiro = reinterpret_cast<Ficheiro *>(f);
    // With pMethods left null after a failed open, SQLite does not call xClose on this file.
    ficheiro->base.pMethods = nullptr;
    ficheiro->real = reinterpret_cast<sqlite3_file *>(ficheiro + 1);
    const int rc = g_real->xOpen(g_real, nome, ficheiro->real, flags, flagsSaida);
    // When the real open failed, caminho is never constructed, and fechar, which destroys it,
    // never runs for this file.
    if (!ficheiro->real->pMethods)
        return rc;
    // Filled once. Every later file gets this same table.
    if (!g_metodos.xWrite)
        prepararMetodos(ficheiro->real->pMethods);
    // A null name, as for a temporary file, gives an empty path that never matches an armed
    // folder.
    new (&ficheiro->caminho) QByteArray(nome ? QFileInfo(QString::fromUtf8(nome)).absoluteFilePath().toUtf8() : QByteArray());
    ficheiro->base.pMethods = &g_metodos;
    return rc;
}
} // namespace

void DiscoAFalhar::instalar()
{
    // Later calls do nothing.
    if (g_real)
        return;
    CopiaBaseDados::prepararSqlite(); // its settings come before SQLite starts, which registering starts
    g_real = sqlite3_vfs_find(nullptr);
    // Copying the real VFS keeps its version and path limits. Then only the members below are
    // replaced.
    g_camada = *g_real;
    g_camada.zName = "disco_a_falhar";
    g_camada.pNext = nullptr;
    g_camada.szOsFile = int(sizeof(Ficheiro)) + g_real->szOsFile;
    g_camada.xOpen = abrir;
    g_camada.xDelete = [](sqlite3_vfs *, const char *n, int s) { return g_real->xDelete(g_real, n, s); };
    g_camada.xAccess = [](sqlite3_vfs *, const char *n, int fl, int *r) { return g_real->xAccess(g_real, n, fl, r); };
    g_camada.xFullPathname = [](sqlite3_vfs *, const char *n, int t, char *s) { return g_real->xFullPathname(g_real, n, t, s); };
    g_camada.xDlOpen = [](sqlite3_vfs *, const char *n) { return g_real->xDlOpen(g_real, n); };
    g_camada.xDlError = [](sqlite3_vfs *, int n, char *s) { g_real->xDlError(g_real, n, s); };
    g_camada.xDlSym = [](sqlite3_vfs *, void *h, const char *s) { return g_real->xDlSym(g_real, h, s); };
    g_camada.xDlClose = [](sqlite3_vfs *, void *h) { g_real->xDlClose(g_real, h); };
    g_camada.xRandomness = [](sqlite3_vfs *, int n, char *s) { return g_real->xRandomness(g_real, n, s); };
    g_camada.xSleep = [](sqlite3_vfs *, int m) { return g_real->xSleep(g_real, m); };
    g_camada.xCurrentTime = [](sqlite3_vfs *, double *t) { return g_real->xCurrentTime(g_real, t); };
    g_camada.xGetLastError = [](sqlite3_vfs *, int n, char *s) { return g_real->xGetLastError(g_real, n, s); };
    g_camada.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *t) { return g_real->xCurrentTimeInt64(g_real, t); };
    // The system-call hooks are the layer's below: a layer over it has none.
    g_camada.xSetSystemCall = nullptr;
    g_camada.xGetSystemCall = nullptr;
    g_camada.xNextSystemCall = nullptr;
    // The 1 makes this layer the default VFS.
    sqlite3_vfs_register(&g_camada, 1);
}

DiscoAFalhar::Falha::Falha(const QString &pasta, int codigo)
{
    QMutexLocker trinco(&g_trinco);
    // Stores the absolute folder with "/" appended and resets the count of refusals.
    g_pasta = (QFileInfo(pasta).absoluteFilePath() + QLatin1Char('/')).toUtf8();
    g_codigo = codigo;
    g_recusadas = 0;
}

DiscoAFalhar::Falha::~Falha()
{
    QMutexLocker trinco(&g_trinco);
    // An empty folder disarms the layer; the code and the count stay as they were.
    g_pasta.clear();
}

int DiscoAFalhar::Falha::recusadas() const
{
    QMutexLocker trinco(&g_trinco);
    return g_recusadas;
}
