#include "CopiaBaseDados.h"

#include "DatabaseManager.h"
#include "FalhaSqlite.h"
#include "I18n.h"
#include "OperacoesFicheiro.h"
#include "VfsCopia.h"

#include <QBitArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <future>
#include <sched.h>
#include <thread>

namespace {
// Instructions between two looks at whether the check was stopped.
const int INSTRUCOES_POR_OLHAR = 100000;
// Connections that check a copy of the store at once, one table at a time:
// enough for the largest table to set the pace on a store of years.
const int VERIFICACOES_MAX = 4;
// The page cache of the connections of a complete check, in KiB: each holds
// at most 256 MB, and all together at most what 8 such connections held, so
// a machine of more processors gives each less and none ever needs more
// memory than 8 processors did. Where the system gives less, each gets its
// share of that, and no less than this much: a check with a smaller cache
// reads the same pages again, slower and as sound.
const qint64 CACHE_LIGACAO_KIB = 256 * 1024;
const qint64 ORCAMENTO_CACHE_KIB = 8 * CACHE_LIGACAO_KIB;
const qint64 CACHE_LIGACAO_MINIMA_KIB = 1024;
// The cache of a check that reads each page once: SQLite's default. Fresh
// heap for every page it reads would cost a fault of the kernel's on each,
// for pages never read again.
const char *const MEMORIA_UMA_LEITURA = "PRAGMA cache_size = -2000;";
// The pages a restore's replacement writes wait in the store's connection's
// cache until its commit: each time they overflow it SQLite flushes the
// journal before it writes them out, a flush per few megabytes at its
// default size. With room for the backup's pages, up to this many KiB, a
// store of years spills a few times at most.
const qint64 CACHE_SUBSTITUICAO_KIB = 256 * 1024;
// The part of the memory the system gives when a restore starts that its
// caches may fill: the rest is the program's and every other program's,
// and the system's page cache, which holds the files the restore reads.
const qint64 PARTE_DA_MEMORIA = 4;
// The part of the backup's pages a check connection's cache may hold in a
// restore. A table's check reads its own pages once; its index probes land
// again on the indexes' upper pages and on the leaves near the last, and
// the system's page cache answers a read of any other in less than a fault
// of the kernel's on fresh heap costs: a cache of the whole table only
// fills, a page and a fault at a time.
const qint64 PARTE_DAS_PAGINAS = 16;

// The processors this thread may run on: std::thread::hardware_concurrency()
// counts those of the machine, past any affinity or cpuset limit.
int processadoresPermitidos()
{
    cpu_set_t conjunto;
    if (sched_getaffinity(0, sizeof conjunto, &conjunto) == 0)
        return std::max(1, CPU_COUNT(&conjunto));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// One connection of SQLite's own, closed however the scope ends.
class Ligacao
{
public:
    Ligacao(const QString &caminho, int modo, const char *vfs = nullptr)
    {
        m_codigo = sqlite3_open_v2(QFile::encodeName(caminho).constData(), &m_db, modo, vfs);
        if (m_codigo != SQLITE_OK)
            m_erro = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(SQLITE_NOMEM));
        else
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~Ligacao() { sqlite3_close_v2(m_db); }
    Ligacao(const Ligacao &) = delete;
    Ligacao &operator=(const Ligacao &) = delete;

    bool aberta() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; }
    // SQLite reads the file's header as it opens it: the disk would not give it.
    bool ilegivel() const { return (m_codigo & 0xff) == SQLITE_IOERR; }
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    int m_codigo = SQLITE_OK;
    QString m_erro;
};

// What last failed on `db`, a read its disk refused in the system's words.
QString erroDe(sqlite3 *db)
{
    return FalhaSqlite::palavrasDaFalha(db, sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

bool correr(sqlite3 *db, const char *sql, QString &erro)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    erro = erroDe(db);
    return false;
}

// What SQLite answered `rc` for on `db` is damage of the file's: a read the
// disk refused, which SQLite also calls a malformed file, is not.
bool danificada(int rc, sqlite3 *db)
{
    return FalhaSqlite::sinalDeDano(rc) && FalhaSqlite::erroDoSistema(db) == 0;
}

// What one of its checks answers for a file it cannot check: damage, or,
// the statement being ours, a schema whose checks cannot run, such as a
// CHECK constraint that calls a function this program does not have.
bool verificacaoRecusada(int rc)
{
    return FalhaSqlite::sinalDeDano(rc) || (rc & 0xff) == SQLITE_ERROR;
}

bool lerNumero(sqlite3 *db, const char *sql, qint64 &valor, QString &erro)
{
    sqlite3_stmt *q = nullptr;
    const bool lido = sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW;
    if (lido)
        valor = sqlite3_column_int64(q, 0);
    else
        erro = erroDe(db);
    sqlite3_finalize(q);
    return lido;
}

// Steps of a backup until SQLite answers other than busy: the step's answer.
int passo(sqlite3_backup *copia, int paginas)
{
    int rc;
    while ((rc = sqlite3_backup_step(copia, paginas)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
        sqlite3_sleep(10);
    return rc;
}

// Every page of `fonte` into `destino` under one read transaction of
// `fonte`, ended when done: SQLITE_DONE, or SQLite's code of what failed,
// with its text. `adiantar` reads `fonte`'s file ahead, for a connection
// that reads nothing else until it is closed. With `confirmar`, every page
// but the last is copied first, and the last, whose step commits, only once
// it answers true; else `destino` is left as it was.
int copiarPaginas(sqlite3 *fonte, sqlite3 *destino, bool adiantar, QString &erro,
                  const std::function<bool()> &confirmar = {})
{
    int rc = sqlite3_exec(fonte, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        erro = erroDe(fonte);
        sqlite3_exec(fonte, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    // Under that transaction the pages read from the file cannot change.
    if (adiantar)
        VfsCopia::lerAdiantado(fonte);
    sqlite3_backup *copia = sqlite3_backup_init(destino, "main", fonte, "main");
    if (!copia) {
        erro = erroDe(destino);
        rc = sqlite3_errcode(destino);
    } else {
        rc = SQLITE_OK;
        if (confirmar && (rc = passo(copia, 0)) == SQLITE_OK)
            rc = passo(copia, std::max(0, sqlite3_backup_pagecount(copia) - 1));
        if (rc == SQLITE_OK && confirmar && !confirmar())
            rc = SQLITE_ABORT;
        if (rc == SQLITE_OK)
            rc = passo(copia, -1);
        const int fim = sqlite3_backup_finish(copia);
        if (rc != SQLITE_DONE)
            erro = QString::fromUtf8(sqlite3_errstr(rc));
        else if (fim != SQLITE_OK)
            erro = erroDe(destino);
        rc = rc == SQLITE_DONE && fim != SQLITE_OK ? fim : rc;
    }
    sqlite3_exec(fonte, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

void removerComCompanheiros(const QString &caminho)
{
    for (const char *sufixo : {"", "-journal", "-wal", "-shm"})
        QFile::remove(caminho + QLatin1String(sufixo));
}

// `texto` between `aspa`s, each one inside doubled: '"' for a name, '\'' for
// a text.
QByteArray entreAspas(const QString &texto, char aspa)
{
    const QString uma(QLatin1Char{aspa});
    return aspa + QString(texto).replace(uma, uma + uma).toUtf8() + aspa;
}

// A guess at a table's rows that reads a few pages: its last rowid (none
// for a table without one).
qint64 ultimaLinha(sqlite3 *db, const QString &tabela)
{
    qint64 linhas = 0;
    QString erro;
    return lerNumero(db, "SELECT max(rowid) FROM " + entreAspas(tabela, '"'), linhas, erro) ? linhas : 0;
}

// Every table of the file, the schema's own included, the longest to check
// first: the check ends about when its longest table does. A table's check
// looks every row up in each of its indexes, which costs far more than the
// walk that reads the row: its rows times its indexes (its rows alone when it
// has none) tell its length, where its rows times its trees would put a
// table of many rows and two indexes before one of fewer rows and six.
bool tabelasPorTamanho(sqlite3 *db, QStringList &tabelas, QString &erro)
{
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT t.name, (SELECT count(*) FROM sqlite_master i"
                           " WHERE i.type = 'index' AND i.tbl_name = t.name)"
                           " FROM sqlite_master t WHERE t.type = 'table'",
                           -1, &q, nullptr)
        != SQLITE_OK) {
        erro = erroDe(db);
        return false;
    }
    QList<QPair<qint64, QString>> porTamanho{{0, QStringLiteral("sqlite_master")}};
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        const QString nome = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
        porTamanho.append({ultimaLinha(db, nome) * std::max<qint64>(1, sqlite3_column_int64(q, 1)), nome});
    }
    if (rc != SQLITE_DONE)
        erro = erroDe(db);
    sqlite3_finalize(q);
    std::stable_sort(porTamanho.begin(), porTamanho.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    tabelas.clear();
    for (const auto &[tamanho, nome] : porTamanho)
        tabelas.append(nome);
    return rc == SQLITE_DONE;
}

// SQLite's list of free pages, walked on the file as its whole-file check
// walks it: trunk pages chained from the header, each naming its leaves;
// every page once, within the file, and as many as the header counts.
bool listaLivreInteira(QFile &ficheiro, qint64 tamanhoPagina, qint64 paginas, qint64 livres, QString &motivo)
{
    const QByteArray cabecalho = ficheiro.read(100);
    if (cabecalho.size() != 100) {
        motivo = ficheiro.errorString();
        return false;
    }
    const qint64 folhasPorTronco = (tamanhoPagina - quint8(cabecalho.at(20))) / 4 - 2;
    const qint64 paginaDosTrincos = 0x40000000 / tamanhoPagina + 1; // SQLite's lock bytes: never a page
    QBitArray vista(livres > 0 ? paginas + 1 : 0);
    qint64 contadas = 0;
    const auto aceitar = [&](quint32 pagina) {
        if (contadas >= livres || pagina < 2 || pagina > paginas || pagina == paginaDosTrincos || vista.testBit(pagina))
            return false;
        vista.setBit(pagina);
        ++contadas;
        return true;
    };
    QByteArray pagina;
    for (quint32 tronco = qFromBigEndian<quint32>(cabecalho.constData() + 32); tronco != 0;
         tronco = qFromBigEndian<quint32>(pagina.constData())) {
        if (!aceitar(tronco)) {
            motivo = t(QStringLiteral("erro.backup_motivo_livre_invalida"), {{QStringLiteral("pagina"), tronco}});
            return false;
        }
        if (!ficheiro.seek((tronco - 1) * tamanhoPagina) || (pagina = ficheiro.read(tamanhoPagina)).size() != tamanhoPagina) {
            motivo = ficheiro.errorString();
            return false;
        }
        const quint32 folhas = qFromBigEndian<quint32>(pagina.constData() + 4);
        if (folhas > folhasPorTronco) {
            motivo = t(QStringLiteral("erro.backup_motivo_livre_folhas"),
                       {{QStringLiteral("folhas"), folhas}, {QStringLiteral("pagina"), tronco}});
            return false;
        }
        for (quint32 i = 0; i < folhas; ++i) {
            const quint32 folha = qFromBigEndian<quint32>(pagina.constData() + 8 + 4 * i);
            if (!aceitar(folha)) {
                motivo = t(QStringLiteral("erro.backup_motivo_livre_folha_invalida"),
                           {{QStringLiteral("folha"), folha}, {QStringLiteral("pagina"), tronco}});
                return false;
            }
        }
    }
    if (contadas == livres)
        return true;
    motivo = t(QStringLiteral("erro.backup_motivo_livre_contagem"),
               {{QStringLiteral("contadas"), contadas}, {QStringLiteral("livres"), livres}});
    return false;
}
} // namespace

// A connection that checks the copy: read-only, unless the check is the
// complete one, which must write nothing either but needs the constraints
// that SQLite reads only for a file it may write. Once one table is found
// damaged the others need no reading: a stop interrupts what this connection
// runs at once, even inside SQLite's walk of one large tree, which calls no
// progress callback; the callback still catches a stop that came between the
// look before a statement and its start.
class CopiaBaseDados::LigacaoVerificacao
{
public:
    explicit LigacaoVerificacao(CopiaBaseDados &copia)
        : m_copia(copia),
          m_ligacao(copia.m_parcial,
                    copia.m_verificacao == Verificacao::Completa ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY)
    {
        if (!m_ligacao.aberta())
            return;
        sqlite3_progress_handler(
            db(), INSTRUCOES_POR_OLHAR,
            [](void *eu) { return static_cast<CopiaBaseDados *>(eu)->m_verificacaoParada.load() ? 1 : 0; }, &copia);
        std::lock_guard<std::mutex> trinco(copia.m_trincoVerificacao);
        copia.m_verificacoes.push_back(db());
    }
    ~LigacaoVerificacao()
    {
        if (!m_ligacao.aberta())
            return;
        std::lock_guard<std::mutex> trinco(m_copia.m_trincoVerificacao);
        std::vector<sqlite3 *> &ligacoes = m_copia.m_verificacoes;
        ligacoes.erase(std::remove(ligacoes.begin(), ligacoes.end(), db()), ligacoes.end());
    }
    LigacaoVerificacao(const LigacaoVerificacao &) = delete;
    LigacaoVerificacao &operator=(const LigacaoVerificacao &) = delete;

    bool aberta() const { return m_ligacao.aberta(); }
    QString erro() const { return m_ligacao.erro(); }
    sqlite3 *db() const { return m_ligacao.db(); }

    // One check, unless the checks were stopped.
    Resultado correr(const Exame &exame, Resposta &resposta)
    {
        if (!m_copia.m_verificacaoParada)
            return examinar(db(), exame, resposta);
        resposta = Resposta();
        return Resultado::Falhou;
    }

private:
    CopiaBaseDados &m_copia;
    Ligacao m_ligacao;
};

const QString CopiaBaseDados::SUFIXO_PARCIAL = QStringLiteral(".parcial");

CopiaBaseDados::CopiaBaseDados(const QString &origem, const QString &destino, Verificacao verificacao)
    : m_origem(origem), m_destino(destino), m_parcial(destino + SUFIXO_PARCIAL), m_verificacao(verificacao),
      m_memoriaKib(ORCAMENTO_CACHE_KIB)
{
}

CopiaBaseDados::CopiaBaseDados(sqlite3 *origem, const QString &destino)
    : m_origem(QString::fromUtf8(sqlite3_db_filename(origem, "main"))), m_destino(destino),
      m_parcial(destino + SUFIXO_PARCIAL), m_verificacao(Verificacao::Paginas), m_ligacaoOrigem(origem),
      m_memoriaKib(ORCAMENTO_CACHE_KIB)
{
}

bool CopiaBaseDados::substituirConteudo(const QString &origem, sqlite3 *destino, const std::function<bool()> &confirmar,
                                        QString &erro)
{
    Ligacao fonte(origem, SQLITE_OPEN_READONLY, VfsCopia::nome());
    if (!fonte.aberta()) {
        erro = fonte.erro();
        return false;
    }
    return copiarPaginas(fonte.db(), destino, true, erro, confirmar) == SQLITE_DONE;
}

// One check on `db`: Concluida when its only row is "ok"; Danificada when it
// found problems, or when the file leaves it unable to run; Falhou when it
// could not run for another reason or was stopped. What it answered is in
// `resposta`.
CopiaBaseDados::Resultado CopiaBaseDados::examinar(sqlite3 *db, const Exame &exame, Resposta &resposta)
{
    resposta = Resposta();
    QString erro;
    if (!correr(db, exame.semRestricoes ? "PRAGMA ignore_check_constraints = ON" : "PRAGMA ignore_check_constraints = OFF",
                erro)) {
        resposta.linhas = QStringList{erro};
        return Resultado::Falhou;
    }
    sqlite3_stmt *q = nullptr;
    int rc = sqlite3_prepare_v2(db, exame.sql.constData(), -1, &q, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(q);
    const auto linha = [q] { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0))); };
    Resultado r = Resultado::Danificada;
    if (rc == SQLITE_ROW && linha() == QLatin1String("ok")) {
        // A check stopped after its "ok" found nothing: only more rows, or
        // damage met on the way, are damage.
        r = Resultado::Concluida;
        if ((rc = sqlite3_step(q)) == SQLITE_ROW)
            r = Resultado::Danificada;
        else if (rc != SQLITE_DONE)
            r = verificacaoRecusada(rc) ? Resultado::Danificada : Resultado::Falhou;
    } else if (rc != SQLITE_ROW) {
        r = verificacaoRecusada(rc) ? Resultado::Danificada : Resultado::Falhou;
    }
    // Every problem it answers, unless a read failed: a disk that fails
    // would be asked again for every page left.
    bool seguir = r == Resultado::Danificada && rc == SQLITE_ROW;
    while (seguir) {
        resposta.linhas << linha();
        seguir = FalhaSqlite::erroDoSistema(db) == 0 && (rc = sqlite3_step(q)) == SQLITE_ROW;
    }
    // A check that stops on the file adds SQLite's words; one stopped by
    // another check's failure keeps what it answered.
    if (r == Resultado::Danificada && rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_INTERRUPT) {
        resposta.codigo = rc;
        resposta.linhas << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(q);
    // A page the disk would not give is no damage of the file's: the check
    // could not read it. Its own lines are for the log.
    const int sistema = r == Resultado::Danificada ? FalhaSqlite::erroDoSistema(db) : 0;
    if (sistema != 0) {
        for (const QString &dita : std::as_const(resposta.linhas))
            qWarning().noquote() << QStringLiteral("DB: %1 não leu %2: %3")
                                        .arg(exame.nome, QString::fromUtf8(sqlite3_db_filename(db, "main")), dita);
        resposta = Resposta{0, {qt_error_string(sistema)}};
        r = Resultado::Falhou;
    } else if (r == Resultado::Falhou) {
        resposta = Resposta{rc, {erroDe(db)}};
    }
    return r;
}

// A table held against its indexes looks each of its rows up in every index:
// with the indexes' pages in memory that costs a walk, without them a read
// per row. Each connection keeps the pages it read in its cache, which
// fills only as far as its check reads. The file is never mapped: a read
// that fails on a mapped page is no error SQLite can answer, the kernel
// ends the process (SIGBUS), and the copies checked are on the store's own
// disk, whose failure the terminal must live through to name it. Read by
// SQLite's ordinary reads, a page the disk refuses is an error the check
// answers.
QByteArray CopiaBaseDados::memoriaDaVerificacao(int ligacoes, qint64 orcamentoKib)
{
    const qint64 parte = std::min(ORCAMENTO_CACHE_KIB, orcamentoKib) / std::max(1, ligacoes);
    const qint64 porLigacao = std::max(CACHE_LIGACAO_MINIMA_KIB, std::min(CACHE_LIGACAO_KIB, parte));
    return "PRAGMA cache_size = -" + QByteArray::number(porLigacao) + ";";
}

QByteArray CopiaBaseDados::memoriaDoExame(const Exame &exame, const QByteArray &memoria)
{
    return exame.umaLeitura ? QByteArray(MEMORIA_UMA_LEITURA) : memoria;
}

// The caches fill only as far as the pages read, yet every page they hold
// is the heap's: bounded by what the system gives, the replacement's first,
// as each of its overflows costs a flush of the journal, where a check's
// costs reads the system's page cache answers. A restore needs no more than
// the backup's pages in the replacement's cache, nor a part of them in a
// check's.
CopiaBaseDados::MemoriaDaReposicao CopiaBaseDados::memoriaDaReposicao(qint64 bytes, int ligacoes, qint64 disponivel)
{
    const qint64 paginasKib = bytes / 1024 + 1024;
    const qint64 porLigacaoKib = std::max(CACHE_LIGACAO_MINIMA_KIB, paginasKib / PARTE_DAS_PAGINAS);
    MemoriaDaReposicao m{std::min(CACHE_SUBSTITUICAO_KIB, paginasKib),
                         std::min(ORCAMENTO_CACHE_KIB, std::max(1, ligacoes) * std::min(CACHE_LIGACAO_KIB, porLigacaoKib))};
    if (disponivel < 0)
        return m;
    const qint64 parteKib = disponivel / PARTE_DA_MEMORIA / 1024;
    m.substituicaoKib = std::max<qint64>(CACHE_LIGACAO_MINIMA_KIB, std::min(m.substituicaoKib, parteKib / 2));
    m.verificacaoKib = std::min(m.verificacaoKib, std::max<qint64>(0, parteKib - m.substituicaoKib));
    return m;
}

int CopiaBaseDados::emSimultaneo(Verificacao verificacao, qsizetype exames)
{
    const int processadores = processadoresPermitidos();
    const int maximo = verificacao == Verificacao::Completa ? processadores : std::min(VERIFICACOES_MAX, processadores);
    return int(std::max<qsizetype>(1, std::min<qsizetype>(maximo, exames)));
}

bool CopiaBaseDados::exames(const QString &caminho, Verificacao verificacao, QList<Exame> &lista, QString &erro)
{
    Ligacao ficheiro(caminho, SQLITE_OPEN_READONLY, VfsCopia::nome());
    if (!ficheiro.aberta()) {
        erro = ficheiro.erro();
        return false;
    }
    QStringList tabelas;
    if (!tabelasPorTamanho(ficheiro.db(), tabelas, erro))
        return false;
    lista = examesDe(tabelas, verificacao);
    return true;
}

void CopiaBaseDados::prepararSqlite()
{
    [[maybe_unused]] static const bool feito = [] {
        const int rc = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        if (rc != SQLITE_OK)
            qWarning().noquote() << "SQLite: a contagem de memória ficou ligada:" << sqlite3_errstr(rc);
        return rc == SQLITE_OK;
    }();
}

CopiaBaseDados::Resultado CopiaBaseDados::executar()
{
    m_motivo.clear();
    m_origemIlegivel = false;
    m_danoSoNaCopia = false;
    m_exameFalhado.reset();
    m_verificacaoParada = false;
    if (QFileInfo::exists(m_destino))
        return Resultado::DestinoExiste;
    // A file of this name can only be what a killed copy left.
    removerComCompanheiros(m_parcial);
    Resultado r = criarParcial();
    if (r == Resultado::Concluida) {
        Ligacao copia(m_parcial, SQLITE_OPEN_READWRITE, VfsCopia::nome());
        r = !copia.aberta() ? falhar(copia.erro()) : copiarDaOrigem(copia.db());
    }
    if (r == Resultado::Concluida && m_antesDaVerificacao)
        m_antesDaVerificacao();
    if (r == Resultado::Concluida)
        r = m_entrega ? verificarEEntregar() : verificarEGuardar();
    QString erro;
    if (r == Resultado::Concluida && !m_entrega && !OperacoesFicheiro::darNomeFinal(m_parcial, m_destino, erro))
        r = falhar(erro);
    if (r != Resultado::Concluida || m_entrega)
        removerComCompanheiros(m_parcial);
    return r;
}

CopiaBaseDados::Resultado CopiaBaseDados::criarParcial()
{
    QFile alvo(m_parcial);
    if (!alvo.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return falhar(alvo.errorString());
    alvo.close();
    restringirPermissoes(m_parcial); // owner only before it holds a byte
    return Resultado::Concluida;
}

void CopiaBaseDados::pararVerificacao()
{
    m_verificacaoParada = true;
    std::lock_guard<std::mutex> trinco(m_trincoVerificacao);
    for (sqlite3 *db : m_verificacoes)
        sqlite3_interrupt(db);
}

// The check on connections of its own: the one that wrote the copy would
// read it back half as fast. On a large store the flush is long: it runs
// while the check reads the copy, and the rename's own flush then finds
// little left to write.
CopiaBaseDados::Resultado CopiaBaseDados::verificarEGuardar()
{
    QString erroFluxo;
    bool fluxoFeito = true;
    std::thread fluxo([&] { fluxoFeito = OperacoesFicheiro::atuais().sincronizarFicheiro(m_parcial, erroFluxo); });
    Resultado r = verificar();
    fluxo.join();
    if (r == Resultado::Concluida && !fluxoFeito)
        r = falhar(erroFluxo);
    return r;
}

// The copy handed over while the check runs; what it is handed to waits for
// the check's answer before it makes anything of it final, and a failure of
// its own stops the check, which then has nothing left to decide. One that
// the check's answer stopped fails for the check's reason.
CopiaBaseDados::Resultado CopiaBaseDados::verificarEEntregar()
{
    std::promise<bool> veredicto;
    std::shared_future<bool> inteira = veredicto.get_future().share();
    QString motivoEntrega;
    bool entregue = false;
    bool recusada = false;
    std::thread entrega([&] {
        entregue = m_entrega(
            m_parcial,
            [&] {
                recusada = !inteira.get();
                return !recusada;
            },
            motivoEntrega);
        if (!entregue)
            pararVerificacao();
    });
    Resultado r = verificar();
    veredicto.set_value(r == Resultado::Concluida);
    entrega.join();
    if (!entregue && !recusada && r != Resultado::Danificada)
        r = falhar(motivoEntrega.isEmpty() ? m_motivo : motivoEntrega);
    return r;
}

CopiaBaseDados::Resultado CopiaBaseDados::verificar()
{
    Resultado r = verificarPorTabelas();
    if (r == Resultado::Danificada && danoDaOrigem()) {
        m_motivo.clear();
        r = Resultado::Concluida;
    }
    m_danoSoNaCopia = r == Resultado::Danificada && m_ligacaoOrigem;
    return r;
}

// From the connection given, or from one of the copy's own on the file; a
// file from outside is read with nothing beside it touched.
// The last statement on the copy, its values bound: SQLite's answer to its
// last step.
int CopiaBaseDados::acabar(sqlite3 *copia) const
{
    sqlite3_stmt *q = nullptr;
    int rc = sqlite3_prepare_v2(copia, m_acabamento.constData(), -1, &q, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < m_valoresAcabamento.size(); ++i) {
        const QByteArray valor = m_valoresAcabamento.at(i).toUtf8();
        rc = sqlite3_bind_text(q, i + 1, valor.constData(), int(valor.size()), SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        }
    sqlite3_finalize(q);
    return rc;
}

CopiaBaseDados::Resultado CopiaBaseDados::copiarDaOrigem(sqlite3 *copia)
{
    if (m_ligacaoOrigem)
        return copiar(m_ligacaoOrigem, false, copia);
    Ligacao fonte(m_origem, SQLITE_OPEN_READONLY,
                  m_verificacao == Verificacao::Completa ? VfsCopia::nomeIntocado() : VfsCopia::nome());
    if (fonte.aberta())
        return copiar(fonte.db(), true, copia);
    m_origemIlegivel = fonte.ilegivel();
    return falhar(fonte.erro());
}

// The copy is the snapshot that one read transaction saw, held from the
// first page to the last: writers elsewhere neither restart it nor show in
// it. A source SQLite reads as damaged, at its first page or any other, is
// a damaged copy.
CopiaBaseDados::Resultado CopiaBaseDados::copiar(sqlite3 *fonte, bool adiantar, sqlite3 *copia)
{
    QString erro;
    if (!correr(copia, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", erro))
        return falhar(erro);
    int rc = copiarPaginas(fonte, copia, adiantar, erro);
    if (rc != SQLITE_DONE) {
        // A read the source's disk refused is no damage of the source's.
        m_origemIlegivel = FalhaSqlite::erroDoSistema(fonte) != 0;
        if (danificada(rc, fonte))
            return falhar(FalhaSqlite::danoExplicado(m_origem, QString(), rc, {erro}), Resultado::Danificada);
        return falhar(erro);
    }
    // The last statement, on the copy its check then reads whole.
    if (!m_acabamento.isEmpty() && (rc = acabar(copia)) != SQLITE_DONE) {
        if (danificada(rc, copia))
            return falhar(FalhaSqlite::danoExplicado(m_parcial, QString(), rc, {QString::fromUtf8(sqlite3_errmsg(copia))}),
                          Resultado::Danificada);
        return falhar(erroDe(copia));
    }
    // The pages carry the store's write-ahead-log mode: the copy is a plain
    // file, with nothing beside it.
    if (!correr(copia, "PRAGMA journal_mode = DELETE;", erro))
        return falhar(erro);
    const int escrita = VfsCopia::descarregar(copia);
    if (escrita != SQLITE_OK)
        return falhar(QString::fromUtf8(sqlite3_errstr(escrita)));
    return Resultado::Concluida;
}

// A copy of the store is checked for damage, not for values the writers
// would refuse: those were checked as each row was written, and evaluating
// them again on every row would double the check. A copy of a file from
// outside gets both. The largest tables go first: the check ends about when
// they do.
QList<CopiaBaseDados::Exame> CopiaBaseDados::examesDe(const QStringList &tabelas, Verificacao verificacao)
{
    const bool completa = verificacao == Verificacao::Completa;
    const QLatin1String pragma(completa ? "integrity_check" : "quick_check");
    QList<Exame> lista;
    for (const QString &tabela : tabelas) {
        lista.append({"PRAGMA " + QByteArray(pragma.data()) + '(' + entreAspas(tabela, '\'') + ')', !completa,
                      QStringLiteral("%1(%2)").arg(pragma, tabela)});
    }
    // The pass over the whole file lasts about as long as a large table, and
    // leaves the constraints to the tables' own checks.
    if (completa)
        lista.insert(std::min<qsizetype>(1, lista.size()),
                     {"PRAGMA quick_check", true, QStringLiteral("quick_check"), true});
    return lista;
}

// Each connection takes the next check until none is left or one fails; the
// first failure stops the others, whose own outcome then no longer counts.
// What the failed check found the operator reads in plain words, once the
// checks are done; SQLite's own lines go to the log.
CopiaBaseDados::Resultado CopiaBaseDados::verificarPorTabelas()
{
    QStringList tabelas;
    {
        LigacaoVerificacao copia(*this);
        if (!copia.aberta())
            return falhar(copia.erro());
        const Resultado r = verificarPaginas(copia.db());
        if (r != Resultado::Concluida)
            return r;
        QString erro;
        if (!tabelasPorTamanho(copia.db(), tabelas, erro))
            return falhaAoVerificar(copia.db(), erro);
    }
    const QList<Exame> lista = examesDe(tabelas, m_verificacao);
    const bool completa = m_verificacao == Verificacao::Completa;
    // A file from outside has as many checks start at once as the processors
    // allow: its largest table, held against all its indexes, sets the pace.
    const int fios = emSimultaneo(m_verificacao, lista.size());
    const QByteArray memoria = memoriaDaVerificacao(fios, m_memoriaKib);
    std::atomic<int> proxima{0};
    std::mutex trinco;
    Resultado primeiraFalha = Resultado::Concluida;
    Resposta falha;
    const auto verificador = [&] {
        LigacaoVerificacao copia(*this);
        QString erro = copia.erro();
        Exame exame{{}, false, QString()};
        Resposta resposta;
        Resultado r = copia.aberta() ? Resultado::Concluida : Resultado::Falhou;
        if (r == Resultado::Falhou)
            resposta.linhas = QStringList{erro};
        while (r == Resultado::Concluida && !m_verificacaoParada) {
            const int i = proxima++;
            if (i >= lista.size())
                break;
            exame = lista.at(i);
            if (completa && !correr(copia.db(), memoriaDoExame(exame, memoria).constData(), erro)) {
                resposta = Resposta{0, {erro}};
                r = Resultado::Falhou;
            } else {
                r = copia.correr(exame, resposta);
            }
        }
        if (r == Resultado::Concluida)
            return;
        std::lock_guard<std::mutex> guarda(trinco);
        if (primeiraFalha != Resultado::Concluida)
            return;
        primeiraFalha = r;
        falha = resposta;
        m_exameFalhado = exame;
        pararVerificacao();
    };
    std::vector<std::thread> outros;
    for (int i = 1; i < fios; ++i)
        outros.emplace_back(verificador);
    verificador();
    for (std::thread &fio : outros)
        fio.join();
    if (primeiraFalha == Resultado::Danificada)
        return falhar(danoDaCopia(m_exameFalhado->nome, falha), primeiraFalha);
    if (primeiraFalha == Resultado::Falhou)
        return falhar(falha.linhas.value(0), primeiraFalha);
    return primeiraFalha;
}

// What a check found wrong in the copy, as the operator reads it; SQLite's
// lines go to the log, under the copy and the file it was made from.
QString CopiaBaseDados::danoDaCopia(const QString &verificacao, const Resposta &resposta) const
{
    return FalhaSqlite::danoExplicado(QStringLiteral("%1 (cópia de %2)").arg(m_parcial, m_origem), verificacao,
                                      resposta.codigo, resposta.linhas);
}

// A statement of the check failed on the copy: damage of the copy's when
// SQLite answered so for its content, not for a read the disk refused.
CopiaBaseDados::Resultado CopiaBaseDados::falhaAoVerificar(sqlite3 *copia, const QString &erro)
{
    const int rc = sqlite3_extended_errcode(copia);
    if (!danificada(rc, copia))
        return falhar(erro);
    return falhar(danoDaCopia(QString(), Resposta{rc, {QString::fromUtf8(sqlite3_errmsg(copia))}}),
                  Resultado::Danificada);
}

// What a check table by table does not read. The file must hold its pages
// and no more: a copy cut short, or grown, reads otherwise. The list of free
// pages, which no table reaches, must be whole. Whether a free page is also
// in a table, or a page is in no list at all, only a pass over the whole file
// says: the complete check makes it; a copy of the store goes without, as
// SQLite itself writes neither.
CopiaBaseDados::Resultado CopiaBaseDados::verificarPaginas(sqlite3 *copia)
{
    qint64 tamanhoPagina = 0;
    qint64 paginas = 0;
    qint64 livres = 0;
    QString erro;
    if (!lerNumero(copia, "PRAGMA page_size", tamanhoPagina, erro) || !lerNumero(copia, "PRAGMA page_count", paginas, erro)
        || !lerNumero(copia, "PRAGMA freelist_count", livres, erro))
        return falhaAoVerificar(copia, erro);
    QFile ficheiro(m_parcial);
    if (!ficheiro.open(QIODevice::ReadOnly))
        return falhar(ficheiro.errorString());
    if (ficheiro.size() != paginas * tamanhoPagina) {
        const QMap<QString, QVariant> valores{{QStringLiteral("bytes"), ficheiro.size()},
                                              {QStringLiteral("paginas"), paginas},
                                              {QStringLiteral("pedidos"), paginas * tamanhoPagina}};
        return falhar(t(QStringLiteral("erro.backup_motivo_tamanho"), valores), Resultado::Danificada);
    }
    QString motivo;
    if (listaLivreInteira(ficheiro, tamanhoPagina, paginas, livres, motivo))
        return Resultado::Concluida;
    if (ficheiro.error() != QFileDevice::NoError) // the disk would not give a page
        return falhar(ficheiro.errorString());
    m_exameFalhado = Exame{"PRAGMA quick_check", true, QStringLiteral("quick_check")}; // what walks the list
    return falhar(motivo, Resultado::Danificada);
}

// A copy made on a connection is its store page for page: a check that fails
// on the copy and on the store alike found the store's own damage, which the
// copy keeps whole for whoever rescues what the store holds. One that the
// store passes found the copy's.
bool CopiaBaseDados::danoDaOrigem()
{
    if (!m_ligacaoOrigem || !m_exameFalhado)
        return false;
    Resposta resposta;
    const Resultado r = examinar(m_ligacaoOrigem, *m_exameFalhado, resposta);
    QString erro;
    correr(m_ligacaoOrigem, "PRAGMA ignore_check_constraints = OFF", erro);
    return r == Resultado::Danificada;
}

CopiaBaseDados::Resultado CopiaBaseDados::falhar(const QString &motivo, Resultado resultado)
{
    m_motivo = motivo;
    return resultado;
}

