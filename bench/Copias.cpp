#include "Copias.h"

#include "CopiaBaseDados.h"
#include "DatabaseManager.h"
#include "Fluxos.h"
#include "Medicao.h"
#include "SubstituicaoConteudo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include <atomic>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {
const double ALVO_RACIO_COPIA = 3.0;
const double ALVO_RACIO_REPOSICAO_VERIFICADA = 1.5;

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
// then, the connection's share of the memory and the mapping set first,
// their answers dropped so that the check's is all that is printed; no
// ~/.sqliterc. What it answered when that was not "ok" alone; empty when it
// was.
QString verificarComSqlite3(const QString &sqlite3, const QString &ficheiro, const CopiaBaseDados::Exame &exame,
                            const QByteArray &memoria)
{
    QProcess p;
    const QString antes = QStringLiteral("-cmd");
    QString pragmas = QString::fromLatin1(memoria);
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
                             int emSimultaneo, QString &erro)
{
    const QByteArray memoria = CopiaBaseDados::memoriaDaVerificacao(emSimultaneo);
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

// The figures of the turns.
struct Figuras
{
    Medicao cp{QStringLiteral("floor C, cp + sync of the store")};
    Medicao verificacoesSqlite{QStringLiteral("floor F, sqlite3: the restore's checks, as many at once")};
    Medicao backup{QStringLiteral("fazerBackupManual: copy + quick_check")};
    Medicao copias{QStringLiteral("  of which the copy, before its check")};
    Medicao verificacoes{QStringLiteral("  and the check by tables, the flush beside it, the rename")};
    Medicao reposicao{QStringLiteral("reporBackup: the backup put back")};
    int fluxosReposicao = 0; // the flushes of the last restore
};

// The restore's own replacement, which notes the file layers that write
// the store: SQLite's own is "unix", and a layer of ours over it would show
// before it.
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
        return SubstituicaoConteudo::substituir(de, para, confirmar, erro);
    }
    QString camadas() const { return m_camadas.isEmpty() ? QStringLiteral("?") : m_camadas; }

private:
    QString m_camadas;
};

// The system's load averages over 1, 5 and 15 minutes.
QString cargaDoSistema()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

// One turn's floors and restore, the restore's ratio to C + F, and the load
// as the turn began and ended: one slow turn can be the machine's.
QString linhaDaVolta(int volta, const Figuras &f, bool comSqlite3, const QString &cargaAntes, const QString &cargaDepois)
{
    const double c = f.cp.ultimo();
    const double v = f.verificacoesSqlite.ultimo();
    const double reposicao = f.reposicao.ultimo();
    const QString linha = QStringLiteral("turn %1: C %2 ms, ").arg(volta).arg(c, 0, 'f', 0);
    const QString carga = QStringLiteral(", %1 flushes, load %2 -> %3").arg(f.fluxosReposicao).arg(cargaAntes, cargaDepois);
    if (!comSqlite3)
        return linha + QStringLiteral("restore %1 ms").arg(reposicao, 0, 'f', 0) + carga;
    return linha
           + QStringLiteral("F %1 ms, restore %2 ms, restore / (C + F) %3")
                 .arg(v, 0, 'f', 0)
                 .arg(reposicao, 0, 'f', 0)
                 .arg(reposicao / (c + v), 0, 'f', 2)
           + carga;
}

QString linhaRacioSemAlvo(const QString &nome, double racio)
{
    return QStringLiteral("%1  %2").arg(nome, -60).arg(racio, 6, 'f', 2);
}

// The floors, the backup and the restore, then the ratios with their
// targets; without `sqlite3`, a line that says so in place of the checks'
// floor, and no ratio to it.
QStringList relatorio(const Figuras &f, bool comSqlite3)
{
    QStringList linhas{f.cp.linhaComPior()};
    linhas << (comSqlite3 ? f.verificacoesSqlite.linhaComPior()
                          : QStringLiteral("%1  no sqlite3 found: no such floor, nor the ratios to it")
                                .arg(f.verificacoesSqlite.nome(), -60));
    for (const Medicao *m : {&f.backup, &f.copias, &f.verificacoes, &f.reposicao})
        linhas << m->linhaComPior();
    linhas << linhaRacio(QStringLiteral("ratio backup (copy + check) / cp + sync"), f.backup.mediana() / f.cp.mediana(),
                         ALVO_RACIO_COPIA)
           << linhaRacioSemAlvo(QStringLiteral("ratio restore / cp + sync"), f.reposicao.mediana() / f.cp.mediana());
    if (!comSqlite3)
        return linhas;
    const double verificacoes = f.verificacoesSqlite.mediana();
    return linhas << linhaRacioSemAlvo(QStringLiteral("ratio restore / checks"), f.reposicao.mediana() / verificacoes)
                  << linhaRacio(QStringLiteral("ratio restore / (cp + sync + checks)"),
                                f.reposicao.mediana() / (f.cp.mediana() + verificacoes),
                                ALVO_RACIO_REPOSICAO_VERIFICADA)
                  << linhaRacioSemAlvo(QStringLiteral("  the same for the worst restore"),
                                       f.reposicao.maximo() / (f.cp.mediana() + verificacoes));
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
    // copy follows each backup.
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
    const CamadaDaBase camada;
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
        const int fluxosAntes = Fluxos::contados();
        f.reposicao.cronometrar([&] { ok = db.reporBackup(aRepor, erro); });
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
                verificado = verificarComoAReposicao(sqlite3, aRepor, exames, emSimultaneo, falhaVerificacoes);
            });
        QFile::remove(aRepor);
        for (const QString &deixado : QDir(pastaDaBase).entryList({QFileInfo(caminho).fileName() + QStringLiteral(".bak_*")}))
            QFile::remove(pastaDaBase + QLatin1Char('/') + deixado);
        if (!ok)
            return {QStringLiteral("restore failed: ") + erro};
        if (!verificado)
            return {QStringLiteral("sqlite3's checks of the backup failed: ") + falhaVerificacoes};
        voltas << linhaDaVolta(i + 1, f, !sqlite3.isEmpty(), cargaAntes, cargaDoSistema());
        f.backup.cronometrar([&] { ok = db.fazerBackupManual(QStringLiteral("bench%1").arg(i), aRepor, erro); });
        if (!ok)
            return {QStringLiteral("backup failed: ") + erro};
        assentar();
    }
    QDir(pasta + QStringLiteral("/backups")).removeRecursively();
    return QStringList{QStringLiteral("Backup of a store of %1 MB, %2 times each, in turn; the checks' floor runs the "
                                      "restore's %3 checks (each table's, sqlite_master included, and the whole "
                                      "file's) in its order, %4 at once as it does:")
                           .arg(QFileInfo(caminho).size() / (1024 * 1024))
                           .arg(vezes)
                           .arg(exames.size())
                           .arg(emSimultaneo)}
           + voltas
           + QStringList{QStringLiteral("the restore writes the store and its journal through the file layers: %1")
                             .arg(camada.camadas())}
           + relatorio(f, !sqlite3.isEmpty());
}
