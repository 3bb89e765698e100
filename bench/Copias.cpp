#include "Copias.h"

#include "CopiaBaseDados.h"
#include "DatabaseManager.h"
#include "Medicao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>


namespace {
const double ALVO_RACIO_COPIA = 3.0;
const double ALVO_RACIO_REPOSICAO = 3.0;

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
} // namespace

QStringList Copias::medir(const QString &caminho, const QString &pasta, int vezes)
{
    DatabaseManager db;
    if (!db.conectarSqlite(caminho))
        return {QStringLiteral("backup: cannot open %1: %2").arg(caminho, db.ultimoErro())};
    const QString piso = pasta + QStringLiteral("/piso-cp.sqlite");
    Medicao cp(QStringLiteral("floor, cp + sync of the store"));
    Medicao backup(QStringLiteral("fazerBackupManual: copy + quick_check"));
    Medicao copias(QStringLiteral("  of which the copy, before its check"));
    Medicao verificacoes(QStringLiteral("  and the check by tables, the flush beside it, the rename"));
    Medicao reposicao(QStringLiteral("reporBackup: the backup put back"));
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
        cp.cronometrar([&] { ok = copiarComCp(caminho, piso); });
        QFile::remove(piso);
        if (!ok)
            return {QStringLiteral("backup: cp + sync failed")};
        if (!copiaEmPartes(caminho, pasta + QStringLiteral("/partes%1.sqlite").arg(i), copias, verificacoes))
            return {QStringLiteral("backup in parts failed")};
        // Its check, the keeping of the store it replaces and the reopening.
        reposicao.cronometrar([&] { ok = db.reporBackup(aRepor, erro); });
        QFile::remove(aRepor);
        for (const QString &deixado : QDir(pastaDaBase).entryList({QFileInfo(caminho).fileName() + QStringLiteral(".bak_*")}))
            QFile::remove(pastaDaBase + QLatin1Char('/') + deixado);
        if (!ok)
            return {QStringLiteral("restore failed: ") + erro};
        backup.cronometrar([&] { ok = db.fazerBackupManual(QStringLiteral("bench%1").arg(i), aRepor, erro); });
        if (!ok)
            return {QStringLiteral("backup failed: ") + erro};
        assentar();
    }
    QDir(pasta + QStringLiteral("/backups")).removeRecursively();
    return {QStringLiteral("Backup of a store of %1 MB, %2 times each, in turn:")
                .arg(QFileInfo(caminho).size() / (1024 * 1024))
                .arg(vezes),
            cp.linhaComPior(), backup.linhaComPior(), copias.linhaComPior(), verificacoes.linhaComPior(),
            reposicao.linhaComPior(),
            linhaRacio(QStringLiteral("ratio backup (copy + check) / cp + sync"), backup.mediana() / cp.mediana(),
                       ALVO_RACIO_COPIA),
            linhaRacio(QStringLiteral("ratio restore / cp + sync"), reposicao.mediana() / cp.mediana(),
                       ALVO_RACIO_REPOSICAO)};
}
