#include "VfsCopia.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One system call's worth: SQLite's Unix files take at most 128 KiB less a
// byte per read or write.
const int PEDACO = 64 * 1024;
// File controls that only this layer answers.
const int OP_LER_ADIANTADO = 0x56430001;
const int OP_DESCARREGAR = 0x56430002;

// One of the two layers over the same one of SQLite's: the one that reads the
// store, and the one that reads a file from outside and touches nothing
// beside it.
struct Camada {
    sqlite3_vfs *real;
    bool intocada;
};

// What SQLite holds for a file of this layer, followed in the same block by
// the file of the layer underneath.
struct Ficheiro {
    sqlite3_file base; // first, as SQLite reads it
    sqlite3_file *real;
    // The database file itself, not a log or a journal: its writes, which
    // SQLite makes a page at a time, are gathered into runs.
    bool principal;
    // A database file read only, without both its write-ahead log and the
    // log's index beside it: the index is kept in this connection's memory
    // (`regioes`) and a missing log reads as empty, so nothing is created.
    bool semCompanheiros;
    void **regioes;
    int nRegioes;
    // The first write held back that failed: SQLite was told those bytes
    // were written, so the file answers it to every later call.
    int erro;
    char *escrita;  // consecutive pages not yet written
    sqlite3_int64 inicioEscrita;
    int emEscrita;
    bool adiantar;
    int nivel;          // the lock held on the file now
    int nivelAdiantado; // the lock held when reading ahead began
    char *leitura; // the piece of the file last read ahead
    sqlite3_int64 inicioLeitura;
    int emLeitura;
    sqlite3_int64 tamanhoLido; // of the file when reading ahead began
    int descritor; // of a log or a journal read beside a file left untouched
};
const int TAMANHO_FICHEIRO = (sizeof(Ficheiro) + 7) & ~7;

Ficheiro *de(sqlite3_file *p)
{
    return reinterpret_cast<Ficheiro *>(p);
}

const Camada *camada(sqlite3_vfs *vfs)
{
    return static_cast<const Camada *>(vfs->pAppData);
}

sqlite3_vfs *abaixo(sqlite3_vfs *vfs)
{
    return camada(vfs)->real;
}

int escreverPendente(Ficheiro *f)
{
    if (f->erro != SQLITE_OK)
        return f->erro;
    if (f->emEscrita == 0)
        return SQLITE_OK;
    const int n = f->emEscrita;
    f->emEscrita = 0;
    const int rc = f->real->pMethods->xWrite(f->real, f->escrita, n, f->inicioEscrita);
    if (rc != SQLITE_OK && f->erro == SQLITE_OK)
        f->erro = rc;
    return rc;
}

void largarRegioes(Ficheiro *f);

bool noLidoAdiante(const Ficheiro *f, sqlite3_int64 posicao, int n)
{
    return posicao >= f->inicioLeitura && posicao + n <= f->inicioLeitura + f->emLeitura;
}

bool sobrepoem(sqlite3_int64 inicio, sqlite3_int64 n, sqlite3_int64 outroInicio, sqlite3_int64 outroN)
{
    return n > 0 && outroN > 0 && inicio < outroInicio + outroN && outroInicio < inicio + n;
}

// What is held back is written before a read of any of its bytes: reads
// elsewhere in the file find there what they would find after.
int escreverPendenteEm(Ficheiro *f, sqlite3_int64 posicao, sqlite3_int64 n)
{
    return sobrepoem(f->inicioEscrita, f->emEscrita, posicao, n) ? escreverPendente(f) : SQLITE_OK;
}

int fechar(sqlite3_file *p)
{
    Ficheiro *f = de(p);
    const int escrito = escreverPendente(f);
    const int rc = f->real->pMethods->xClose(f->real);
    sqlite3_free(f->escrita);
    sqlite3_free(f->leitura);
    largarRegioes(f);
    return escrito != SQLITE_OK ? escrito : rc;
}

int ler(sqlite3_file *p, void *destino, int n, sqlite3_int64 posicao)
{
    Ficheiro *f = de(p);
    if (f->erro != SQLITE_OK)
        return f->erro;
    const int rc = escreverPendenteEm(f, posicao, n);
    if (rc != SQLITE_OK)
        return rc;
    if (f->adiantar && n < PEDACO) {
        if (!noLidoAdiante(f, posicao, n)) {
            const int pedaco = int(std::min<sqlite3_int64>(PEDACO, f->tamanhoLido - posicao));
            f->emLeitura = 0;
            if (pedaco >= n && escreverPendenteEm(f, posicao, pedaco) == SQLITE_OK
                && f->real->pMethods->xRead(f->real, f->leitura, pedaco, posicao) == SQLITE_OK) {
                f->inicioLeitura = posicao;
                f->emLeitura = pedaco;
            }
        }
        if (noLidoAdiante(f, posicao, n)) {
            std::memcpy(destino, f->leitura + (posicao - f->inicioLeitura), size_t(n));
            return SQLITE_OK;
        }
    }
    return f->real->pMethods->xRead(f->real, destino, n, posicao);
}

int escrever(sqlite3_file *p, const void *origem, int n, sqlite3_int64 posicao)
{
    Ficheiro *f = de(p);
    if (f->erro != SQLITE_OK)
        return f->erro;
    if (sobrepoem(f->inicioLeitura, f->emLeitura, posicao, n))
        f->emLeitura = 0;
    if (f->emEscrita > 0 && (posicao != f->inicioEscrita + f->emEscrita || f->emEscrita + n > PEDACO)) {
        const int rc = escreverPendente(f);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (f->principal && !f->escrita)
        f->escrita = static_cast<char *>(sqlite3_malloc(PEDACO));
    if (!f->principal || !f->escrita || n >= PEDACO)
        return f->real->pMethods->xWrite(f->real, origem, n, posicao);
    if (f->emEscrita == 0)
        f->inicioEscrita = posicao;
    std::memcpy(f->escrita + f->emEscrita, origem, size_t(n));
    f->emEscrita += n;
    return SQLITE_OK;
}

int truncar(sqlite3_file *p, sqlite3_int64 tamanho)
{
    Ficheiro *f = de(p);
    f->emLeitura = 0;
    const int rc = escreverPendente(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xTruncate(f->real, tamanho);
}

int sincronizar(sqlite3_file *p, int flags)
{
    Ficheiro *f = de(p);
    const int rc = escreverPendente(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xSync(f->real, flags);
}

int tamanho(sqlite3_file *p, sqlite3_int64 *tamanho)
{
    Ficheiro *f = de(p);
    const int rc = escreverPendente(f);
    return rc != SQLITE_OK ? rc : f->real->pMethods->xFileSize(f->real, tamanho);
}

int trancar(sqlite3_file *p, int nivel)
{
    Ficheiro *f = de(p);
    if (f->erro != SQLITE_OK)
        return f->erro;
    const int rc = f->real->pMethods->xLock(f->real, nivel);
    if (rc == SQLITE_OK)
        f->nivel = nivel;
    return rc;
}

// Another connection may read the file once the lock goes: what is held back
// is written first. Another may write it once the lock that kept it out goes:
// what was read ahead is forgotten.
int destrancar(sqlite3_file *p, int nivel)
{
    Ficheiro *f = de(p);
    const int rc = escreverPendente(f);
    if (nivel < f->nivelAdiantado || nivel == SQLITE_LOCK_NONE) {
        f->adiantar = false;
        f->emLeitura = 0;
    }
    const int rcReal = f->real->pMethods->xUnlock(f->real, nivel);
    if (rcReal == SQLITE_OK)
        f->nivel = nivel;
    return rc != SQLITE_OK ? rc : rcReal;
}

int haReservado(sqlite3_file *p, int *resultado)
{
    return de(p)->real->pMethods->xCheckReservedLock(de(p)->real, resultado);
}

int controlar(sqlite3_file *p, int operacao, void *argumento)
{
    Ficheiro *f = de(p);
    if (f->erro != SQLITE_OK)
        return f->erro;
    if (operacao == OP_LER_ADIANTADO) {
        if (!f->principal)
            return SQLITE_NOTFOUND;
        if (!f->leitura)
            f->leitura = static_cast<char *>(sqlite3_malloc(PEDACO));
        if (!f->leitura)
            return SQLITE_NOMEM;
        const int rc = f->real->pMethods->xFileSize(f->real, &f->tamanhoLido);
        f->adiantar = rc == SQLITE_OK;
        f->nivelAdiantado = f->nivel;
        f->emLeitura = 0;
        return rc;
    }
    const int rc = escreverPendente(f);
    if (operacao == OP_DESCARREGAR)
        return rc;
    return rc != SQLITE_OK ? rc : f->real->pMethods->xFileControl(f->real, operacao, argumento);
}

int tamanhoSetor(sqlite3_file *p)
{
    return de(p)->real->pMethods->xSectorSize(de(p)->real);
}

int caracteristicas(sqlite3_file *p)
{
    return de(p)->real->pMethods->xDeviceCharacteristics(de(p)->real);
}

// The log's index, in the layer's memory for a file read with nothing
// beside it: one connection alone reads it, so every lock is its own.
int mapearPartilhada(sqlite3_file *p, int regiao, int tamanho, int alargar, void volatile **mapa)
{
    Ficheiro *f = de(p);
    if (!f->semCompanheiros)
        return f->real->pMethods->xShmMap(f->real, regiao, tamanho, alargar, mapa);
    *mapa = nullptr;
    if (regiao >= f->nRegioes) {
        if (!alargar)
            return SQLITE_OK;
        auto **mais = static_cast<void **>(sqlite3_realloc64(f->regioes, sizeof(void *) * (regiao + 1)));
        if (!mais)
            return SQLITE_NOMEM;
        std::fill(mais + f->nRegioes, mais + regiao + 1, nullptr);
        f->regioes = mais;
        f->nRegioes = regiao + 1;
    }
    if (!f->regioes[regiao] && alargar) {
        f->regioes[regiao] = sqlite3_malloc(tamanho);
        if (!f->regioes[regiao])
            return SQLITE_NOMEM;
        std::memset(f->regioes[regiao], 0, size_t(tamanho));
    }
    *mapa = f->regioes[regiao];
    return SQLITE_OK;
}

int trancarPartilhada(sqlite3_file *p, int inicio, int n, int flags)
{
    Ficheiro *f = de(p);
    return f->semCompanheiros ? SQLITE_OK : f->real->pMethods->xShmLock(f->real, inicio, n, flags);
}

void barreiraPartilhada(sqlite3_file *p)
{
    Ficheiro *f = de(p);
    if (f->semCompanheiros)
        std::atomic_thread_fence(std::memory_order_seq_cst);
    else
        f->real->pMethods->xShmBarrier(f->real);
}

void largarRegioes(Ficheiro *f)
{
    for (int i = 0; i < f->nRegioes; ++i)
        sqlite3_free(f->regioes[i]);
    sqlite3_free(f->regioes);
    f->regioes = nullptr;
    f->nRegioes = 0;
}

int desmapearPartilhada(sqlite3_file *p, int apagar)
{
    Ficheiro *f = de(p);
    if (!f->semCompanheiros)
        return f->real->pMethods->xShmUnmap(f->real, apagar);
    largarRegioes(f);
    return SQLITE_OK;
}

// Version 2: without xFetch, SQLite never maps these files in memory, so
// every read and write passes here.
const sqlite3_io_methods METODOS = {
    2,
    fechar,
    ler,
    escrever,
    truncar,
    sincronizar,
    tamanho,
    trancar,
    destrancar,
    haReservado,
    controlar,
    tamanhoSetor,
    caracteristicas,
    mapearPartilhada,
    trancarPartilhada,
    barreiraPartilhada,
    desmapearPartilhada,
    nullptr,
    nullptr,
};

// A file that is only ever read: it closes, reads and tells its size its own
// way; every write is refused and everything else does nothing.
constexpr sqlite3_io_methods metodosSoDeLer(int (*fechar)(sqlite3_file *),
                                            int (*ler)(sqlite3_file *, void *, int, sqlite3_int64),
                                            int (*tamanho)(sqlite3_file *, sqlite3_int64 *))
{
    return {
        1,
        fechar,
        ler,
        [](sqlite3_file *, const void *, int, sqlite3_int64) { return SQLITE_READONLY; },
        [](sqlite3_file *, sqlite3_int64) { return SQLITE_READONLY; },
        [](sqlite3_file *, int) { return SQLITE_OK; },
        tamanho,
        [](sqlite3_file *, int) { return SQLITE_OK; },
        [](sqlite3_file *, int) { return SQLITE_OK; },
        [](sqlite3_file *, int *resultado) {
            *resultado = 0;
            return SQLITE_OK;
        },
        [](sqlite3_file *, int, void *) { return SQLITE_NOTFOUND; },
        [](sqlite3_file *) { return 4096; },
        [](sqlite3_file *) { return 0; },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
}

// The write-ahead log of a file read with nothing beside it, where there is
// none: empty, and never written, as a reader never writes one.
const sqlite3_io_methods METODOS_LOG_AUSENTE = metodosSoDeLer(
    [](sqlite3_file *) { return SQLITE_OK; },
    [](sqlite3_file *, void *destino, int n, sqlite3_int64) {
        std::memset(destino, 0, size_t(n));
        return SQLITE_IOERR_SHORT_READ;
    },
    [](sqlite3_file *, sqlite3_int64 *tamanho) {
        *tamanho = 0;
        return SQLITE_OK;
    });

// A log or a journal beside a file left untouched, read on a descriptor of
// our own: SQLite's layer opens both for writing, even for a reader, and when
// the program runs as root gives them the owner of the database file.
int lerDescritor(sqlite3_file *p, void *destino, int n, sqlite3_int64 posicao)
{
    char *para = static_cast<char *>(destino);
    int lidos = 0;
    while (lidos < n) {
        const ssize_t r = ::pread(de(p)->descritor, para + lidos, size_t(n - lidos), off_t(posicao + lidos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return SQLITE_IOERR_READ;
        if (r == 0)
            break;
        lidos += int(r);
    }
    if (lidos == n)
        return SQLITE_OK;
    std::memset(para + lidos, 0, size_t(n - lidos));
    return SQLITE_IOERR_SHORT_READ;
}

const sqlite3_io_methods METODOS_SO_LEITURA = metodosSoDeLer(
    [](sqlite3_file *p) {
        ::close(de(p)->descritor);
        return SQLITE_OK;
    },
    lerDescritor,
    [](sqlite3_file *p, sqlite3_int64 *tamanho) {
        struct stat estado {};
        if (::fstat(de(p)->descritor, &estado) != 0)
            return SQLITE_IOERR_FSTAT;
        *tamanho = estado.st_size;
        return SQLITE_OK;
    });

bool existe(sqlite3_vfs *vfs, const QByteArray &caminho)
{
    int resultado = 0;
    return abaixo(vfs)->xAccess(abaixo(vfs), caminho.constData(), SQLITE_ACCESS_EXISTS, &resultado) == SQLITE_OK
           && resultado != 0;
}

// A log or a journal beside a file left untouched: a missing log reads as
// empty, and what is there is read on a descriptor of our own.
int abrirAoLado(const char *nome, sqlite3_file *p, int flags, int *flagsSaida)
{
    Ficheiro *f = de(p);
    f->descritor = ::open(nome, O_RDONLY | O_CLOEXEC);
    if (f->descritor < 0 && (errno != ENOENT || !(flags & SQLITE_OPEN_WAL)))
        return SQLITE_CANTOPEN;
    p->pMethods = f->descritor < 0 ? &METODOS_LOG_AUSENTE : &METODOS_SO_LEITURA;
    if (flagsSaida)
        *flagsSaida = SQLITE_OPEN_READONLY | (flags & SQLITE_OPEN_WAL);
    return SQLITE_OK;
}

const int AO_LADO = SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL;

int abrir(sqlite3_vfs *vfs, const char *nome, sqlite3_file *p, int flags, int *flagsSaida)
{
    Ficheiro *f = de(p);
    std::memset(f, 0, sizeof(Ficheiro));
    f->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(p) + TAMANHO_FICHEIRO);
    f->principal = flags & SQLITE_OPEN_MAIN_DB;
    const bool intocada = camada(vfs)->intocada;
    if (intocada && nome && (flags & AO_LADO))
        return abrirAoLado(nome, p, flags, flagsSaida);
    if (intocada && f->principal)
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    if (flags & SQLITE_OPEN_WAL) {
        const Ficheiro *base = de(sqlite3_database_file_object(nome));
        if (base->semCompanheiros) {
            if (!existe(vfs, nome)) {
                p->pMethods = &METODOS_LOG_AUSENTE;
                if (flagsSaida)
                    *flagsSaida = SQLITE_OPEN_READONLY | SQLITE_OPEN_WAL;
                return SQLITE_OK;
            }
            flags &= ~SQLITE_OPEN_CREATE;
        }
    }
    const int rc = abaixo(vfs)->xOpen(abaixo(vfs), nome, f->real, flags, flagsSaida);
    p->pMethods = rc == SQLITE_OK ? &METODOS : nullptr;
    if (rc == SQLITE_OK && f->principal && (flags & SQLITE_OPEN_READONLY))
        f->semCompanheiros =
            intocada || !existe(vfs, QByteArray(nome) + "-wal") || !existe(vfs, QByteArray(nome) + "-shm");
    return rc;
}

sqlite3_vfs criar(const Camada &c, const char *nome)
{
    sqlite3_vfs *real = c.real;
    sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = TAMANHO_FICHEIRO + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = nome;
    vfs.pAppData = const_cast<Camada *>(&c);
    vfs.xOpen = abrir;
    // A reader removes nothing; one that leaves a file untouched, not even
    // what SQLite's own reader would.
    vfs.xDelete = [](sqlite3_vfs *v, const char *nome, int sync) {
        return camada(v)->intocada ? SQLITE_IOERR_DELETE : abaixo(v)->xDelete(abaixo(v), nome, sync);
    };
    vfs.xAccess = [](sqlite3_vfs *v, const char *nome, int flags, int *resultado) {
        return abaixo(v)->xAccess(abaixo(v), nome, flags, resultado);
    };
    vfs.xFullPathname = [](sqlite3_vfs *v, const char *nome, int n, char *saida) {
        return abaixo(v)->xFullPathname(abaixo(v), nome, n, saida);
    };
    vfs.xDlOpen = [](sqlite3_vfs *v, const char *nome) { return abaixo(v)->xDlOpen(abaixo(v), nome); };
    vfs.xDlError = [](sqlite3_vfs *v, int n, char *saida) { abaixo(v)->xDlError(abaixo(v), n, saida); };
    vfs.xDlSym = [](sqlite3_vfs *v, void *biblioteca, const char *simbolo) {
        return abaixo(v)->xDlSym(abaixo(v), biblioteca, simbolo);
    };
    vfs.xDlClose = [](sqlite3_vfs *v, void *biblioteca) { abaixo(v)->xDlClose(abaixo(v), biblioteca); };
    vfs.xRandomness = [](sqlite3_vfs *v, int n, char *saida) { return abaixo(v)->xRandomness(abaixo(v), n, saida); };
    vfs.xSleep = [](sqlite3_vfs *v, int micros) { return abaixo(v)->xSleep(abaixo(v), micros); };
    vfs.xCurrentTime = [](sqlite3_vfs *v, double *agora) { return abaixo(v)->xCurrentTime(abaixo(v), agora); };
    vfs.xGetLastError = [](sqlite3_vfs *v, int n, char *saida) {
        return abaixo(v)->xGetLastError(abaixo(v), n, saida);
    };
    if (real->iVersion >= 2 && real->xCurrentTimeInt64)
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs *v, sqlite3_int64 *agora) {
            return abaixo(v)->xCurrentTimeInt64(abaixo(v), agora);
        };
    return vfs;
}

// `c` over SQLite's default layer, registered under `nome`; null if SQLite
// refused it.
const char *registar(Camada &c, sqlite3_vfs &vfs, const char *nome)
{
    c.real = sqlite3_vfs_find(nullptr);
    if (!c.real)
        return nullptr;
    vfs = criar(c, nome);
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
}

// Whether a process other than this one holds a lock of SQLite's on
// `n` bytes of `caminho` from `inicio`. The descriptor opened to ask drops,
// when closed, every lock of this process on the file.
bool trancadoPorOutro(const QByteArray &caminho, off_t inicio, off_t n)
{
    const int descritor = ::open(caminho.constData(), O_RDONLY | O_CLOEXEC);
    if (descritor < 0)
        return false;
    struct flock trinco {};
    trinco.l_type = F_WRLCK;
    trinco.l_whence = SEEK_SET;
    trinco.l_start = inicio;
    trinco.l_len = n;
    const bool trancado = ::fcntl(descritor, F_GETLK, &trinco) == 0 && trinco.l_type != F_UNLCK;
    ::close(descritor);
    return trancado;
}
} // namespace

const char *VfsCopia::nome()
{
    static Camada camada{nullptr, false};
    static sqlite3_vfs vfs;
    static const char *const registado = registar(camada, vfs, "velmorante-copia");
    return registado;
}

const char *VfsCopia::nomeIntocado()
{
    static Camada camada{nullptr, true};
    static sqlite3_vfs vfs;
    static const char *const registado = registar(camada, vfs, "velmorante-copia-intocada");
    return registado;
}

bool VfsCopia::lerAdiantado(sqlite3 *db)
{
    return sqlite3_file_control(db, "main", OP_LER_ADIANTADO, nullptr) == SQLITE_OK;
}

namespace {
QString uriPor(const QString &caminho, const char *camada)
{
    const QString uri = QUrl::fromLocalFile(caminho).toString(QUrl::FullyEncoded);
    return camada ? uri + QStringLiteral("?vfs=") + QLatin1String(camada) : uri;
}
} // namespace

QString VfsCopia::uriSoLeitura(const QString &caminho)
{
    return uriPor(caminho, nomeIntocado());
}

// SQLite's Unix layer locks a database file from 1 GiB on: the pending, the
// reserved and the 510 shared bytes; and its log's index from byte 120: the
// log's eight locks, then the byte each connection holds while open.
bool VfsCopia::emUsoNoutroPrograma(const QString &caminho)
{
    const QByteArray ficheiro = QFile::encodeName(caminho);
    return trancadoPorOutro(ficheiro, 0x40000000, 512) || trancadoPorOutro(ficheiro + "-shm", 120, 9);
}

int VfsCopia::descarregar(sqlite3 *db)
{
    const int rc = sqlite3_file_control(db, "main", OP_DESCARREGAR, nullptr);
    return rc == SQLITE_NOTFOUND ? SQLITE_OK : rc;
}
