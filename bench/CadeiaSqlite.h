#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// SQLite's own way through the steps of a restore, on SQLite's own file
// layer, one step after the other: the store out of write-ahead logging and
// locked, a kept copy of it by the online backup, `PRAGMA integrity_check`
// of the backup, the online backup of the backup into the store, and the
// store back in write-ahead logging.
namespace CadeiaSqlite {
// The wall time of its steps, in milliseconds, and its check's processor
// time.
struct Passos
{
    double trancar = 0;     // the terminal's connection out of the log, the store's own one locked
    double guardar = 0;     // the kept copy
    double verificar = 0;   // integrity_check of the backup
    double verificarProcessador = 0;
    double repor = 0;       // the backup into the store
    double voltarAoWal = 0;
    QString camada;         // the file layer that wrote the store
};

// The backup at `backup` put into the store at `caminho`, which `terminal`
// holds in write-ahead logging, as the restore puts it: the terminal's
// connection takes the store out of the log; a connection of its own, with
// a rollback journal, `synchronous = FULL`, exclusive locking and a page
// cache of `cacheSize` (the value `PRAGMA cache_size` takes) locks it;
// the kept copy is written at `guardada`, with SQLite's own settings; the
// backup's check, on a connection that may write the file (SQLite reads a
// table's CHECK constraints only then), runs `memoriaDaVerificacao` first,
// the page cache one of the restore's checks gets; and the store goes back to write-ahead logging on
// the locked connection, then on the terminal's. False, with why, when a
// step failed or the check did not answer "ok" alone.
bool repor(const QSqlDatabase &terminal, const QString &caminho, const QString &backup, const QString &guardada,
           qint64 cacheSize, const QByteArray &memoriaDaVerificacao, Passos &passos, QString &erro);

// What the store at `caminho` holds, read on a connection of its own: a
// digest of its schema and of every row of every table, the `config` rows
// whose keys are in `chavesFora` left out; and the journal mode its file
// is in.
bool conteudo(const QString &caminho, const QStringList &chavesFora, QByteArray &resumo, QString &modoDiario,
              QString &erro);
} // namespace CadeiaSqlite
