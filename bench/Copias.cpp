#include "Copias.h"

#include "CadeiaSqlite.h"
#include "CopiaBaseDados.h"
#include "DatabaseManager.h"
#include "Fluxos.h"
#include "Medicao.h"
#include "MemoriaAnonima.h"
#include "MemoriaDoSistema.h"
#include "Processador.h"
#include "SubstituicaoConteudo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <optional>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const double ALVO_RACIO_COPIA = 3.0;
// Restore / chain in wall time: the turns' median, and every turn's.
const double ALVO_RACIO_CADEIA = 0.7;
const double ALVO_RACIO_CADEIA_PIOR = 1.0;
// Restore / chain in processor time, the turns' median: the restore checks
// both the backup and the store's kept copy, the chain the backup alone.
const double ALVO_RACIO_CADEIA_PROCESSADOR = 1.6;

bool correr(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The floor: the bytes of the file, on disk, flushed in this process as
// `sync` of the file flushes it, so that a slower flush slows it too.
bool copiarComCp(const QString &de, const QString &para)
{
    if (!correr(QStringLiteral("cp"), {de, para}))
        return false;
    QFile copia(para);
    return copia.open(QIODevice::ReadOnly) && ::fsync(copia.handle()) == 0;
}

// The copy a manual backup makes, timed in its two parts: writing it, then
// checking, flushing and renaming it.
bool copiaEmPartes(const QString &caminho, const QString &destino, Medicao &copias, Medicao &verificacoes)
{
    CopiaBaseDados copia(caminho, destino);
    QElapsedTimer relogio;
    double escrita = -1;
    copia.definirAntesDaVerificacao([&] { escrita = relogio.nsecsElapsed() / 1e6; });
    relogio.start();
    const bool feita = copia.executar() == CopiaBaseDados::Resultado::Concluida;
    if (feita && escrita >= 0) {
        copias.acrescentar(escrita);
        verificacoes.acrescentar(relogio.nsecsElapsed() / 1e6 - escrita);
    }
    QFile::remove(destino);
    return feita;
}

// One check on a connection of its own, opened as the restore opens its
// checks: the file writable, as SQLite reads a table's CHECK constraints only
// then, the connection's share of the memory set first, any answer of the
// settings dropped so that the check's is all that is printed; no
// ~/.sqliterc. What it answered when that was not "ok" alone; empty when it
// was.
QString verificarComSqlite3(const QString &sqlite3, const QString &ficheiro, const CopiaBaseDados::Exame &exame,
                            const QByteArray &memoria)
{
    QProcess p;
    const QString antes = QStringLiteral("-cmd");
    QString pragmas = QString::fromLatin1(CopiaBaseDados::memoriaDoExame(exame, memoria));
    if (exame.semRestricoes)
        pragmas += QStringLiteral(" PRAGMA ignore_check_constraints = ON;");
    p.start(sqlite3, {QStringLiteral("-init"), QStringLiteral("/dev/null"), QStringLiteral("-batch"),
                      QStringLiteral("-bail"), antes, QStringLiteral(".output /dev/null"), antes, pragmas, antes,
                      QStringLiteral(".output"), ficheiro, QString::fromUtf8(exame.sql)});
    p.waitForFinished(-1);
    const QByteArray resposta = p.readAllStandardOutput();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && resposta == "ok\n")
        return {};
    const QString dito = QString::fromUtf8(resposta + p.readAllStandardError()).trimmed();
    return exame.nome + QStringLiteral(": ") + (dito.isEmpty() ? p.errorString() : dito);
}

// SQLite's own checks of `ficheiro` run as the restore runs them: the same
// checks in the same order, each in a `sqlite3` process of its own, as many
// at once as the restore runs, each worker taking the next when its own
// ends. False, with the first check that did not answer "ok" and its
// answer, when any fails.
bool verificarComoAReposicao(const QString &sqlite3, const QString &ficheiro, const QList<CopiaBaseDados::Exame> &exames,
                             int emSimultaneo, const QByteArray &memoria, QString &erro)
{
    std::atomic<int> proxima{0};
    std::mutex trinco;
    erro.clear();
    const auto trabalhador = [&] {
        for (int i = proxima++; i < exames.size(); i = proxima++) {
            const QString falha = verificarComSqlite3(sqlite3, ficheiro, exames.at(i), memoria);
            std::lock_guard<std::mutex> guarda(trinco);
            if (erro.isEmpty())
                erro = falha;
        }
    };
    std::vector<std::thread> trabalhadores;
    for (int i = 0; i < emSimultaneo; ++i)
        trabalhadores.emplace_back(trabalhador);
    for (std::thread &t : trabalhadores)
        t.join();
    return erro.isEmpty();
}

// The figures of the turns: wall times, and processor times of every
// thread of the process.
struct Figuras
{
    Medicao cp{QStringLiteral("floor C, cp + sync of the store")};
    Medicao verificacoesSqlite{QStringLiteral("floor F, sqlite3: the restore's checks, as many at once")};
    Medicao backup{QStringLiteral("fazerBackupManual: copy + quick_check")};
    Medicao copias{QStringLiteral("  of which the copy, before its check")};
    Medicao verificacoes{QStringLiteral("  and the check by tables, the flush beside it, the rename")};
    Medicao reposicao{QStringLiteral("reporBackup: the backup put back")};
    Medicao cadeia{QStringLiteral("SQLite's own chain, the same steps one after the other")};
    Medicao cadeiaTrancar{QStringLiteral("  of which the store out of the log and locked")};
    Medicao cadeiaGuardar{QStringLiteral("  the kept copy of the store")};
    Medicao cadeiaVerificar{QStringLiteral("  integrity_check of the backup")};
    Medicao cadeiaRepor{QStringLiteral("  the backup into the store")};
    Medicao cadeiaWal{QStringLiteral("  the store back in write-ahead logging")};
    Medicao reposicaoProcessador{QStringLiteral("reporBackup, processor time")};
    Medicao verificacoesProcessador{QStringLiteral("  of which its checks of the backup's copy")};
    Medicao guardadaProcessador{QStringLiteral("  and its checks of the kept copy")};
    Medicao cadeiaProcessador{QStringLiteral("SQLite's own chain, processor time")};
    Medicao cadeiaVerificacaoProcessador{QStringLiteral("  of which its integrity_check")};
    QList<double> racioCadeia;            // restore / chain in wall time, turn by turn
    QList<double> racioCadeiaProcessador; // and in processor time
    QList<double> picoReposicao;          // the peak anonymous memory of each restore, MiB
    QList<double> picoCadeia;             // and of each chain
    double memoriaAntes = 0;              // the anonymous memory before the last restore
    int fluxosReposicao = 0;              // the flushes of the last restore
    int fluxosCadeia = 0;                 // and of the last chain
};

// The restore's own replacement, which notes the file layers that write
// the store (SQLite's own is "unix", and a layer of ours over it would show
// before it) and the page cache it writes with, which SQLite's own chain
// then takes.
class CamadaDaBase : public SubstituicaoConteudo
{
public:
    CamadaDaBase() { usar(this); }
    ~CamadaDaBase() override { usar(nullptr); }
    CamadaDaBase(const CamadaDaBase &) = delete;
    CamadaDaBase &operator=(const CamadaDaBase &) = delete;

    bool substituir(const QString &de, sqlite3 *para, const std::function<bool()> &confirmar, QString &erro) override
    {
        char *nome = nullptr;
        if (sqlite3_file_control(para, "main", SQLITE_FCNTL_VFSNAME, &nome) == SQLITE_OK && nome)
            m_camadas = QString::fromUtf8(nome);
        sqlite3_free(nome);
        sqlite3_stmt *q = nullptr;
        if (sqlite3_prepare_v2(para, "PRAGMA cache_size", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            m_cacheSize = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        return SubstituicaoConteudo::substituir(de, para, confirmar, erro);
    }
    QString camadas() const { return m_camadas.isEmpty() ? QStringLiteral("?") : m_camadas; }
    // What `PRAGMA cache_size` answered: pages, or KiB when negative.
    qint64 cacheSize() const { return m_cacheSize; }

private:
    QString m_camadas;
    qint64 m_cacheSize = 0;
};

// The system's load averages over 1, 5 and 15 minutes.
QString cargaDoSistema()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

// A page cache as `PRAGMA cache_size` gives it: KiB when negative, else
// pages.
QString textoDaCache(qint64 cacheSize)
{
    return cacheSize < 0 ? QStringLiteral("%1 KiB").arg(-cacheSize) : QStringLiteral("%1 pages").arg(cacheSize);
}

// The part of the restore's processor time its checks took.
double parteDasVerificacoes(const Figuras &f)
{
    return (f.verificacoesProcessador.ultimo() + f.guardadaProcessador.ultimo()) / f.reposicaoProcessador.ultimo();
}

// One turn's floors, restore and SQLite's own chain, the restore's ratios
// to C + F and to the chain, the flushes each made, and the load as the turn
// began and ended: one slow turn can be the machine's.
QString linhaDaVolta(int volta, const Figuras &f, bool comSqlite3, const QString &cargaAntes, const QString &cargaDepois)
{
    const double c = f.cp.ultimo();
    const double v = f.verificacoesSqlite.ultimo();
    const double reposicao = f.reposicao.ultimo();
    QString linha = QStringLiteral("turn %1: C %2 ms, ").arg(volta).arg(c, 0, 'f', 0);
    if (comSqlite3)
        linha += QStringLiteral("F %1 ms, ").arg(v, 0, 'f', 0);
    linha += QStringLiteral("restore %1 ms, ").arg(reposicao, 0, 'f', 0);
    if (comSqlite3)
        linha += QStringLiteral("restore / (C + F) %1, ").arg(reposicao / (c + v), 0, 'f', 2);
    return linha
           + QStringLiteral("chain %1 ms, restore / chain %2; processor: restore %3 ms (its checks %4 %), chain %5 ms, "
                            "restore / chain %6; peak anonymous memory: restore %7 MiB (from %8), chain %9 MiB; "
                            "flushes: restore %10, chain %11; load %12 -> %13")
                 .arg(f.cadeia.ultimo(), 0, 'f', 0)
                 .arg(f.racioCadeia.last(), 0, 'f', 2)
                 .arg(f.reposicaoProcessador.ultimo(), 0, 'f', 0)
                 .arg(100 * parteDasVerificacoes(f), 0, 'f', 0)
                 .arg(f.cadeiaProcessador.ultimo(), 0, 'f', 0)
                 .arg(f.racioCadeiaProcessador.last(), 0, 'f', 2)
                 .arg(f.picoReposicao.last(), 0, 'f', 0)
                 .arg(f.memoriaAntes, 0, 'f', 0)
                 .arg(f.picoCadeia.last(), 0, 'f', 0)
                 .arg(f.fluxosReposicao)
                 .arg(f.fluxosCadeia)
                 .arg(cargaAntes, cargaDepois);
}

QString linhaRacioSemAlvo(const QString &nome, double racio)
{
    return QStringLiteral("%1  %2").arg(nome, -60).arg(racio, 6, 'f', 2);
}

double pior(const QList<double> &valores)
{
    return valores.isEmpty() ? 0.0 : *std::max_element(valores.cbegin(), valores.cend());
}

// The first turn's: the restore a manager makes is a terminal's first.
double primeiro(const QList<double> &valores)
{
    return valores.isEmpty() ? 0.0 : valores.first();
}

double mediana(QList<double> valores)
{
    if (valores.isEmpty())
        return 0.0;
    std::sort(valores.begin(), valores.end());
    const qsizetype n = valores.size();
    return n % 2 ? valores.at(n / 2) : (valores.at(n / 2 - 1) + valores.at(n / 2)) / 2;
}

// The floors, the backup, the restore and SQLite's own chain, then the
// ratios, with their targets where they have one; without `sqlite3`, a
// line that says so in place of the checks' floor, and no ratio to it.
QStringList relatorio(const Figuras &f, bool comSqlite3)
{
    QStringList linhas{f.cp.linhaComPior()};
    linhas << (comSqlite3 ? f.verificacoesSqlite.linhaComPior()
                          : QStringLiteral("%1  no sqlite3 found: no such floor, nor the ratios to it")
                                .arg(f.verificacoesSqlite.nome(), -60));
    for (const Medicao *m : {&f.backup, &f.copias, &f.verificacoes, &f.reposicao, &f.cadeia, &f.cadeiaTrancar,
                             &f.cadeiaGuardar, &f.cadeiaVerificar, &f.cadeiaRepor, &f.cadeiaWal,
                             &f.reposicaoProcessador, &f.verificacoesProcessador, &f.guardadaProcessador,
                             &f.cadeiaProcessador, &f.cadeiaVerificacaoProcessador})
        linhas << m->linhaComPrimeiro();
    const double verificacoesNaReposicao = f.verificacoesProcessador.mediana() + f.guardadaProcessador.mediana();
    linhas << linhaRacio(QStringLiteral("ratio backup (copy + check) / cp + sync"), f.backup.mediana() / f.cp.mediana(),
                         ALVO_RACIO_COPIA)
           << linhaRacio(QStringLiteral("ratio restore / SQLite's own chain, wall time, the turns' median"),
                         mediana(f.racioCadeia), ALVO_RACIO_CADEIA)
           << linhaRacio(QStringLiteral("  the same in the worst turn"), pior(f.racioCadeia), ALVO_RACIO_CADEIA_PIOR)
           << linhaRacioSemAlvo(QStringLiteral("  the same in the first turn"), primeiro(f.racioCadeia))
           << linhaRacio(QStringLiteral("ratio restore / SQLite's own chain, processor time, the turns' median"),
                         mediana(f.racioCadeiaProcessador), ALVO_RACIO_CADEIA_PROCESSADOR)
           << linhaRacioSemAlvo(QStringLiteral("  the same in the worst turn"), pior(f.racioCadeiaProcessador))
           << linhaRacioSemAlvo(QStringLiteral("  the same in the first turn"), primeiro(f.racioCadeiaProcessador))
           << QStringLiteral("%1  restore %2 MiB (worst %3, first %4), chain %5 MiB (worst %6, first %7)")
                  .arg(QStringLiteral("peak anonymous memory, the turns' median"), -60)
                  .arg(mediana(f.picoReposicao), 0, 'f', 0)
                  .arg(pior(f.picoReposicao), 0, 'f', 0)
                  .arg(primeiro(f.picoReposicao), 0, 'f', 0)
                  .arg(mediana(f.picoCadeia), 0, 'f', 0)
                  .arg(pior(f.picoCadeia), 0, 'f', 0)
                  .arg(primeiro(f.picoCadeia), 0, 'f', 0)
           << QStringLiteral("%1  %2 %  (the backup's copy %3 %, the kept copy %4 %; the chain's check %5 % of its own)")
                  .arg(QStringLiteral("the restore's checks, of its processor time"), -60)
                  .arg(100 * verificacoesNaReposicao / f.reposicaoProcessador.mediana(), 4, 'f', 0)
                  .arg(100 * f.verificacoesProcessador.mediana() / f.reposicaoProcessador.mediana(), 0, 'f', 0)
                  .arg(100 * f.guardadaProcessador.mediana() / f.reposicaoProcessador.mediana(), 0, 'f', 0)
                  .arg(100 * f.cadeiaVerificacaoProcessador.mediana() / f.cadeiaProcessador.mediana(), 0, 'f', 0)
           << linhaRacioSemAlvo(QStringLiteral("ratio restore / cp + sync"), f.reposicao.mediana() / f.cp.mediana());
    if (!comSqlite3)
        return linhas;
    const double verificacoes = f.verificacoesSqlite.mediana();
    return linhas << linhaRacioSemAlvo(QStringLiteral("ratio restore / checks"), f.reposicao.mediana() / verificacoes)
                  << linhaRacioSemAlvo(QStringLiteral("ratio restore / (cp + sync + checks)"),
                                       f.reposicao.mediana() / (f.cp.mediana() + verificacoes))
                         + QStringLiteral("  (for information)")
                  << linhaRacioSemAlvo(QStringLiteral("  the same for the worst restore"),
                                       f.reposicao.maximo() / (f.cp.mediana() + verificacoes));
}

// The config rows a restore writes into what it puts back, and SQLite's own
// chain does not: the block on synchronisation and the restore's mark.
const QStringList CHAVES_DA_REPOSICAO{QStringLiteral("sync_bloqueado"), QStringLiteral("sync_bloqueado_motivo"),
                                      QStringLiteral("reposicao_marca")};

// What the store holds, and that it is back in write-ahead logging; false,
// with why, when it cannot be read or is not.
bool conteudoEmWal(const QString &caminho, QByteArray &resumo, QString &erro)
{
    QString modo;
    if (!CadeiaSqlite::conteudo(caminho, CHAVES_DA_REPOSICAO, resumo, modo, erro))
        return false;
    if (modo == QLatin1String("wal"))
        return true;
    erro = QStringLiteral("the store is left in journal mode ") + modo;
    return false;
}

// The processor time of the restore's checks, split by the copy they read:
// the store's kept copy, under the automatic backup's name, or the backup's.
void notarVerificacoes(const QMap<QString, double> &porFicheiro, const QString &caminho, Figuras &f)
{
    const QString guardada = QFileInfo(caminho).absoluteFilePath() + QStringLiteral(".bak_");
    double daGuardada = 0;
    double doBackup = 0;
    for (auto i = porFicheiro.cbegin(); i != porFicheiro.cend(); ++i)
        (QFileInfo(i.key()).absoluteFilePath().startsWith(guardada) ? daGuardada : doBackup) += i.value();
    f.guardadaProcessador.acrescentar(daGuardada);
    f.verificacoesProcessador.acrescentar(doBackup);
}

void notarCadeia(const CadeiaSqlite::Passos &p, double processador, Figuras &f)
{
    f.cadeiaTrancar.acrescentar(p.trancar);
    f.cadeiaGuardar.acrescentar(p.guardar);
    f.cadeiaVerificar.acrescentar(p.verificar);
    f.cadeiaRepor.acrescentar(p.repor);
    f.cadeiaWal.acrescentar(p.voltarAoWal);
    f.cadeiaProcessador.acrescentar(processador);
    f.cadeiaVerificacaoProcessador.acrescentar(p.verificarProcessador);
    f.racioCadeia << f.reposicao.ultimo() / f.cadeia.ultimo();
    f.racioCadeiaProcessador << f.reposicaoProcessador.ultimo() / processador;
}

// The memory the C library keeps freed for this process's threads goes back
// to the system, every arena's: the next restore or chain fills fresh pages,
// a fault of the kernel's each, as one in a fresh process does.
void devolverOHeap()
{
    malloc_trim(0);
}

void removerComCompanheiros(const QString &caminho)
{
    for (const char *sufixo : {"", "-journal", "-wal", "-shm"})
        QFile::remove(caminho + QLatin1String(sufixo));
}
} // namespace

QStringList Copias::medir(const QString &caminho, const QString &pasta, int vezes)
{
    DatabaseManager db;
    if (!db.conectarSqlite(caminho))
        return {QStringLiteral("backup: cannot open %1: %2").arg(caminho, db.ultimoErro())};
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString piso = pasta + QStringLiteral("/piso-cp.sqlite");
    Figuras f;
    QStringList voltas;
    const QString pastaDaBase = QFileInfo(caminho).absolutePath();
    // A copy of the whole store that follows the writing of another whole
    // file that stays runs several times slower, whatever the copy, and the
    // one after it does not: so the restore puts back the backup of the turn
    // before, that backup goes before this turn's is made, and an untimed
    // copy follows each backup and each restore.
    const auto assentar = [&] {
        copiarComCp(caminho, piso);
        QFile::remove(piso);
    };
    QString aRepor;
    QString erro;
    if (!db.fazerBackupManual(QStringLiteral("bench"), aRepor, erro))
        return {QStringLiteral("backup failed: ") + erro};
    // The restore's own checks of the backup, in its order.
    QList<CopiaBaseDados::Exame> exames;
    if (!CopiaBaseDados::exames(aRepor, CopiaBaseDados::Verificacao::Completa, exames, erro))
        return {QStringLiteral("backup: cannot list the checks of %1: %2").arg(aRepor, erro)};
    const int emSimultaneo = CopiaBaseDados::emSimultaneo(CopiaBaseDados::Verificacao::Completa, exames.size());
    // The page cache each of the restore's checks gets, by what the system
    // gives now, as the restore reckons it.
    const CopiaBaseDados::MemoriaDaReposicao memoria =
        CopiaBaseDados::memoriaDaReposicao(QFileInfo(aRepor).size(), emSimultaneo, MemoriaDoSistema::disponivel());
    const QByteArray memoriaDaVerificacao = CopiaBaseDados::memoriaDaVerificacao(emSimultaneo, memoria.verificacaoKib);
    const CamadaDaBase camada;
    VerificacoesCronometradas verificacoesCronometradas;
    // SQLite's own chain keeps its copy of the store beside it, as the
    // restore does.
    const QString guardadaDaCadeia = caminho + QStringLiteral(".cadeia");
    QString camadaDaCadeia;
    assentar(); // also the store in the page cache for all
    for (int i = 0; i < vezes; ++i) {
        const QString cargaAntes = cargaDoSistema();
        bool ok = true;
        f.cp.cronometrar([&] { ok = copiarComCp(caminho, piso); });
        QFile::remove(piso);
        if (!ok)
            return {QStringLiteral("backup: cp + sync failed")};
        if (!copiaEmPartes(caminho, pasta + QStringLiteral("/partes%1.sqlite").arg(i), f.copias, f.verificacoes))
            return {QStringLiteral("backup in parts failed")};
        // Under the store's lock: the store kept, the backup copied, checked
        // and put into the store, and the store back in write-ahead logging.
        int fluxosAntes = Fluxos::contados();
        verificacoesCronometradas.zerar();
        double processadorAntes = Processador::doProcesso();
        // Each restore and each chain starts on a heap given back to the
        // system, as the first restore of a terminal's day does: one that
        // reused what the turn before left would pay for none of its pages.
        devolverOHeap();
        std::optional<MemoriaAnonima> memoriaAnonima(std::in_place);
        f.reposicao.cronometrar([&] { ok = db.reporBackup(aRepor, erro); });
        f.reposicaoProcessador.acrescentar(Processador::doProcesso() - processadorAntes);
        f.picoReposicao << memoriaAnonima->pico();
        f.memoriaAntes = memoriaAnonima->inicio();
        notarVerificacoes(verificacoesCronometradas.porFicheiro(), caminho, f);
        f.fluxosReposicao = Fluxos::contados() - fluxosAntes;
        // The checks' floor reads the file just put back, once the restore
        // has read it: the restore's own checks read the copy it has just
        // written, so both find their file in the page cache, and the restore
        // and the cp find theirs as they would without this floor, which
        // writes nothing.
        bool verificado = true;
        QString falhaVerificacoes;
        if (ok && !sqlite3.isEmpty())
            f.verificacoesSqlite.cronometrar([&] {
                verificado = verificarComoAReposicao(sqlite3, aRepor, exames, emSimultaneo, memoriaDaVerificacao,
                                                     falhaVerificacoes);
            });
        for (const QString &deixado : QDir(pastaDaBase).entryList({QFileInfo(caminho).fileName() + QStringLiteral(".bak_*")}))
            QFile::remove(pastaDaBase + QLatin1Char('/') + deixado);
        if (!ok)
            return {QStringLiteral("restore failed: ") + erro};
        if (!verificado)
            return {QStringLiteral("sqlite3's checks of the backup failed: ") + falhaVerificacoes};
        QByteArray daReposicao;
        if (!conteudoEmWal(caminho, daReposicao, erro))
            return {QStringLiteral("after the restore: ") + erro};
        assentar();
        // SQLite's own chain puts the same backup into the store the restore
        // has just written, on its own file layer.
        fluxosAntes = Fluxos::contados();
        devolverOHeap();
        processadorAntes = Processador::doProcesso();
        memoriaAnonima.emplace();
        CadeiaSqlite::Passos passos;
        f.cadeia.cronometrar([&] {
            ok = CadeiaSqlite::repor(db.ligacao(), caminho, aRepor, guardadaDaCadeia, camada.cacheSize(),
                                     memoriaDaVerificacao, passos, erro);
        });
        const double processadorDaCadeia = Processador::doProcesso() - processadorAntes;
        f.picoCadeia << memoriaAnonima->pico();
        f.fluxosCadeia = Fluxos::contados() - fluxosAntes;
        removerComCompanheiros(guardadaDaCadeia);
        QFile::remove(aRepor);
        if (!ok)
            return {QStringLiteral("SQLite's own chain failed: ") + erro};
        notarCadeia(passos, processadorDaCadeia, f);
        camadaDaCadeia = passos.camada;
        QByteArray daCadeia;
        if (!conteudoEmWal(caminho, daCadeia, erro))
            return {QStringLiteral("after SQLite's own chain: ") + erro};
        if (daCadeia != daReposicao)
            return {QStringLiteral("SQLite's own chain left the store with other content than the restore did")};
        voltas << linhaDaVolta(i + 1, f, !sqlite3.isEmpty(), cargaAntes, cargaDoSistema());
        f.backup.cronometrar([&] { ok = db.fazerBackupManual(QStringLiteral("bench%1").arg(i), aRepor, erro); });
        if (!ok)
            return {QStringLiteral("backup failed: ") + erro};
        assentar();
    }
    QDir(pasta + QStringLiteral("/backups")).removeRecursively();
    return QStringList{QStringLiteral("Backup of a store of %1 MB, %2 times each, in turn; the checks' floor runs the "
                                      "restore's %3 checks (each table's, sqlite_master included, and the whole "
                                      "file's) in its order, %4 at once as it does; SQLite's own chain puts the same "
                                      "backup into the store after each restore:")
                           .arg(QFileInfo(caminho).size() / (1024 * 1024))
                           .arg(vezes)
                           .arg(exames.size())
                           .arg(emSimultaneo)}
           + voltas
           + QStringList{QStringLiteral("the restore writes the store and its journal through the file layers: %1, with a "
                                        "page cache of %2; SQLite's own chain through: %3, with the same cache")
                             .arg(camada.camadas(), textoDaCache(camada.cacheSize()), camadaDaCadeia)}
           + relatorio(f, !sqlite3.isEmpty());
}
