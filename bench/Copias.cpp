#include "Copias.h"

#include "CopiaBaseDados.h"
#include "CopiaComProgresso.h"
#include "DatabaseManager.h"
#include "Medicao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>


namespace {
const double ALVO_RACIO_COPIA = 3.0;
const double ALVO_PAUSA_MS = 100.0;
const int SONDA_MS = 5;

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

// The longest stretch the event loop went without answering while a manual
// backup ran as the utilities page runs it, behind its progress dialog.
bool maiorPausa(DatabaseManager &db, const QString &nome, double &pausaMs, QString &erro)
{
    QWidget janela;
    janela.resize(1024, 768);
    janela.show();
    QElapsedTimer relogio;
    qint64 ultimo = 0;
    pausaMs = 0;
    QTimer sonda;
    sonda.setTimerType(Qt::PreciseTimer);
    sonda.setInterval(SONDA_MS);
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        const qint64 agora = relogio.nsecsElapsed();
        pausaMs = qMax(pausaMs, (agora - ultimo) / 1e6);
        ultimo = agora;
    });
    relogio.start();
    sonda.start();
    QString destino;
    const bool ok = CopiaComProgresso::backupManual(&janela, &db, nome, destino, erro);
    pausaMs = qMax(pausaMs, (relogio.nsecsElapsed() - ultimo) / 1e6);
    QFile::remove(destino);
    return ok;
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
    Medicao pausas(QStringLiteral("longest event-loop pause during a backup behind its dialog"));
    copiarComCp(caminho, piso); // the file in the page cache for both
    QFile::remove(piso);
    for (int i = 0; i < vezes; ++i) {
        bool ok = true;
        cp.cronometrar([&] { ok = copiarComCp(caminho, piso); });
        QFile::remove(piso);
        if (!ok)
            return {QStringLiteral("backup: cp + sync failed")};
        QString destino;
        QString erro;
        QElapsedTimer relogio;
        const ExecutorCopia executar = [&](CopiaBaseDados &copia) {
            double verificar = -1;
            copia.definirProgresso([&](CopiaBaseDados::Fase fase, int) {
                if (fase == CopiaBaseDados::Fase::Verificar)
                    verificar = relogio.nsecsElapsed() / 1e6;
            });
            relogio.start();
            const CopiaBaseDados::Resultado resultado = copia.executar();
            if (verificar >= 0) {
                copias.acrescentar(verificar);
                verificacoes.acrescentar(relogio.nsecsElapsed() / 1e6 - verificar);
            }
            return resultado;
        };
        backup.cronometrar([&] { ok = db.fazerBackupManual(QStringLiteral("bench%1").arg(i), destino, erro, executar); });
        QFile::remove(destino);
        if (!ok)
            return {QStringLiteral("backup failed: ") + erro};
        double pausa = 0;
        if (!maiorPausa(db, QStringLiteral("pausa%1").arg(i), pausa, erro))
            return {QStringLiteral("backup behind its dialog failed: ") + erro};
        pausas.acrescentar(pausa);
    }
    QDir(pasta + QStringLiteral("/backups")).removeRecursively();
    return {QStringLiteral("Backup of a store of %1 MB, %2 times each, in turn:")
                .arg(QFileInfo(caminho).size() / (1024 * 1024))
                .arg(vezes),
            cp.linha(), backup.linha(), copias.linha(), verificacoes.linha(),
            linhaRacio(QStringLiteral("ratio backup (copy + check) / cp + sync"), backup.mediana() / cp.mediana(),
                       ALVO_RACIO_COPIA),
            linhaAlvo(pausas, ALVO_PAUSA_MS)};
}
