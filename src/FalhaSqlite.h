#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlError;
struct sqlite3;

// The text of a failed statement as the operator reads it. SQLite's own
// words name no program, no disk and no way out ("database is locked",
// "database or disk is full", "disk I/O error"): when another program held
// the store past the connection's wait for it, when the disk is full and
// when the disk failed, a sentence in the operator's language says so and
// what to do, with SQLite's words after. SQLite answers a read the disk
// refused as a malformed file: that is the disk's failure too, with the
// system's words after SQLite's; real damage, with no error of the system
// behind it, is told as the store damaged and what to do, SQLite's words
// after. Any other failure keeps the driver's text as it was.
namespace FalhaSqlite {
QString texto(const QSqlError &erro);
// The same for a statement run on SQLite's own API: `texto` is the driver's
// form of the failure, `ligacao` the connection it failed on.
QString texto(sqlite3 *ligacao, const QString &texto);

// For a reason some step kept as text (a copy's, a lock's): whether SQLite's
// or the system's own words in it name a full or failing disk.
bool falhaDoDisco(const QString &motivo);
// Such a reason as the operator's sentence for that disk, named by the
// folder `pasta` on it, with the reason after; any other reason as it is.
QString motivoExplicado(const QString &motivo, const QString &pasta);

// Whether SQLite's result `codigo` is another program's lock on the file:
// the one failure for which another program is named.
bool outroPrograma(int codigo);
// The same as motivoExplicado for a failure SQLite answered `codigo` to on a
// file the terminal keeps in `pasta` (the store, its journal, a copy beside
// it): a read that disk refused SQLite reports as a malformed file, which is
// that disk's failure too.
QString motivoNoDisco(int codigo, const QString &motivo, const QString &pasta);
// The error the system gave the last call on the connection's database file,
// or else on its journal or write-ahead log, that failed (a read, a write, a
// flush); 0 when none did. SQLite reports a
// read the disk refused as a malformed file: this tells the one from damage.
int erroDoSistema(sqlite3 *ligacao);
// SQLite's words `texto` for a failure it answered `codigo` to on
// `ligacao`; for a read the disk refused, which SQLite calls a malformed
// file, the system's words, which name the disk, SQLite's going to the log.
QString palavrasDaFalha(sqlite3 *ligacao, int codigo, const QString &texto);
// The system's words for the error `sistema` it gave a call on `ligacao`'s
// database file, SQLite's words `texto` for that failure going to the log.
QString palavrasDoSistema(sqlite3 *ligacao, int sistema, const QString &texto);

// Whether SQLite answered `codigo` for a file it cannot read as a database:
// a malformed one, or none at all. A read the disk refused SQLite answers
// the same way: erroDoSistema tells the two apart.
bool sinalDeDano(int codigo);
// What SQLite found wrong in the content of a database file, as the
// operator reads it: that the file is not a database at all, or that it is
// damaged, in the table the check was of when it was one table's. The check
// is `verificacao` ("integrity_check(docs)", "quick_check"), empty for a
// statement that met the damage; `codigo` is what SQLite answered when it
// stopped on the file, 0 when a check answered its problems; `linhas` are
// SQLite's own lines, every one of them, which go to the log, saying
// `ficheiro`.
QString danoExplicado(const QString &ficheiro, const QString &verificacao, int codigo, const QStringList &linhas);

// The store the terminal works on, by its connection: its folder names the
// disk when a failed statement tells no file of its own, and its files tell
// a read the disk refused from damage.
void definirBase(const QSqlDatabase &base);
}
