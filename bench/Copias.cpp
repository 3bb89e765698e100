#include "Copias.h"

#include "CopiaBaseDados.h"
#include "DatabaseManager.h"
#include "Medicao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <memory>
#include <utility>
#include <vector>

namespace {
const double ALVO_RACIO_COPIA = 3.0;
const double ALVO_RACIO_REPOSICAO_VERIFICADA = 1.3;

bool correr(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The floor: the bytes of the file, on disk.
bool copiarComCp(const QString &de, const QString &para)
{
    return correr(QStringLiteral("cp"), {de, para}) && correr(QStringLiteral("sync"), {para});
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

QString literal(const QString &texto)
{
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Every table of the store, its schema table included: integrity_check takes
// it by name and checks its tree, which no other table's check reads. Empty
// when they cannot be read.
QStringList tabelasDe(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        return {};
    QStringList nomes{QStringLiteral("sqlite_master")};
    while (q.next())
        nomes << q.value(0).toString();
    return nomes;
}

// One check on a connection of its own, opened as the restore opens its
// checks: the file writable, as SQLite reads a table's CHECK constraints only
// then, the cache and the mapping set first, their answers dropped so that
// the check's is all that is printed; no ~/.sqliterc. The pass over the whole
// file leaves the constraints to the tables' checks, as the restore's does.
std::unique_ptr<QProcess> iniciarVerificacao(const QString &sqlite3, const QString &ficheiro, const QString &pragma,
                                             bool semRestricoes)
{
    auto p = std::make_unique<QProcess>();
    const QString antes = QStringLiteral("-cmd");
    QString memoria = QString::fromLatin1(CopiaBaseDados::MEMORIA_VERIFICACAO_COMPLETA);
    if (semRestricoes)
        memoria += QStringLiteral(" PRAGMA ignore_check_constraints = ON;");
    p->start(sqlite3, {QStringLiteral("-init"), QStringLiteral("/dev/null"), QStringLiteral("-batch"),
                       QStringLiteral("-bail"), antes, QStringLiteral(".output /dev/null"), antes, memoria, antes,
                       QStringLiteral(".output"), ficheiro, pragma});
    return p;
}

// What a check answered when it was not "ok" alone; empty when it was.
QString falhaDe(QProcess &p)
{
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(-1);
    const QByteArray resposta = p.readAllStandardOutput();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && resposta == "ok\n")
        return {};
    const QString dito = QString::fromUtf8(resposta + p.readAllStandardError()).trimmed();
    return dito.isEmpty() ? p.errorString() : dito;
}

// SQLite's own checks of `ficheiro` run as the restore runs them: the whole
// file's quick_check and each table's integrity_check, each in a `sqlite3`
// process of its own, all started at once. False, with the first check that
// did not answer "ok" and its answer, when any fails.
bool verificarComSqlite3(const QString &sqlite3, const QString &ficheiro, const QStringList &tabelas, QString &erro)
{
    QStringList pragmas{QStringLiteral("PRAGMA quick_check")};
    for (const QString &tabela : tabelas)
        pragmas << QStringLiteral("PRAGMA integrity_check(%1)").arg(literal(tabela));
    std::vector<std::pair<QString, std::unique_ptr<QProcess>>> verificacoes;
    for (const QString &pragma : pragmas)
        verificacoes.emplace_back(pragma, iniciarVerificacao(sqlite3, ficheiro, pragma, pragma == pragmas.first()));
    erro.clear();
    for (auto &[pragma, processo] : verificacoes) {
        const QString falha = falhaDe(*processo);
        if (erro.isEmpty() && !falha.isEmpty())
            erro = pragma + QStringLiteral(": ") + falha;
    }
    return erro.isEmpty();
}

// The figures of the turns.
struct Figuras
{
    Medicao cp{QStringLiteral("floor, cp + sync of the store")};
    Medicao verificacoesSqlite{QStringLiteral("floor, sqlite3 at once: every table's check + quick_check")};
    Medicao backup{QStringLiteral("fazerBackupManual: copy + quick_check")};
    Medicao copias{QStringLiteral("  of which the copy, before its check")};
    Medicao verificacoes{QStringLiteral("  and the check by tables, the flush beside it, the rename")};
    Medicao reposicao{QStringLiteral("reporBackup: the backup put back")};
};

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
    // Every backup of the store has its tables.
    const QStringList tabelas = tabelasDe(db.ligacao());
    if (tabelas.isEmpty())
        return {QStringLiteral("backup: cannot list the tables of ") + caminho};
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString piso = pasta + QStringLiteral("/piso-cp.sqlite");
    Figuras f;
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
    assentar(); // also the store in the page cache for all
    for (int i = 0; i < vezes; ++i) {
        bool ok = true;
        f.cp.cronometrar([&] { ok = copiarComCp(caminho, piso); });
        QFile::remove(piso);
        if (!ok)
            return {QStringLiteral("backup: cp + sync failed")};
        if (!copiaEmPartes(caminho, pasta + QStringLiteral("/partes%1.sqlite").arg(i), f.copias, f.verificacoes))
            return {QStringLiteral("backup in parts failed")};
        // Its check, the keeping of the store it replaces and the reopening.
        f.reposicao.cronometrar([&] { ok = db.reporBackup(aRepor, erro); });
        // The checks' floor reads the file just put back, once the restore
        // has read it: the restore's own checks read the copy it has just
        // written, so both find their file in the page cache, and the restore
        // and the cp find theirs as they would without this floor, which
        // writes nothing.
        bool verificado = true;
        QString falhaVerificacoes;
        if (ok && !sqlite3.isEmpty())
            f.verificacoesSqlite.cronometrar(
                [&] { verificado = verificarComSqlite3(sqlite3, aRepor, tabelas, falhaVerificacoes); });
        QFile::remove(aRepor);
        for (const QString &deixado : QDir(pastaDaBase).entryList({QFileInfo(caminho).fileName() + QStringLiteral(".bak_*")}))
            QFile::remove(pastaDaBase + QLatin1Char('/') + deixado);
        if (!ok)
            return {QStringLiteral("restore failed: ") + erro};
        if (!verificado)
            return {QStringLiteral("sqlite3's checks of the backup failed: ") + falhaVerificacoes};
        f.backup.cronometrar([&] { ok = db.fazerBackupManual(QStringLiteral("bench%1").arg(i), aRepor, erro); });
        if (!ok)
            return {QStringLiteral("backup failed: ") + erro};
        assentar();
    }
    QDir(pasta + QStringLiteral("/backups")).removeRecursively();
    return QStringList{QStringLiteral("Backup of a store of %1 MB, %2 times each, in turn; the checks' floor reads %3 "
                                      "tables (sqlite_master included) and the whole file:")
                           .arg(QFileInfo(caminho).size() / (1024 * 1024))
                           .arg(vezes)
                           .arg(tabelas.size())}
           + relatorio(f, !sqlite3.isEmpty());
}
