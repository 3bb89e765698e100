#pragma once

#include <QString>

class QApplication;
class TrincoPastaDados;
class DatabaseManager;

// The data folder (created on demand, owner only): beside the AppImage when
// APPIMAGE is set, else the parent of the executable's folder, plus "/data".
QString pos_pastaDados();

// First phase of start-up: the application's identity and the local database.
namespace Arranque {
void identificarAplicacao(QApplication &app);

QString caminhoBaseDados();        // data folder + "/loja.sqlite"
QString caminhoBaseDadosAntiga();  // where older installations kept it

// The lock file in the data folder that keeps a second program off it.
QString caminhoTrinco();
// Takes the data folder's lock for as long as `trinco` lives. While another
// running program holds it, shows the critical box naming the folder; when
// the folder or the lock file cannot be made, or the disk takes no new file,
// the box of a database that cannot be opened, with the real reason (a full,
// failing or read-only disk named as such); when the lock file is there but
// cannot be used, or the folder's file system keeps no locks, a box that
// names the file or the folder and says what to do. Either way returns false
// (the program then exits with code 1).
bool bloquearPastaDados(TrincoPastaDados &trinco);

// Moves an older database into place when none is there yet. A "-wal" or
// "-shm" already at the destination is set aside first. Returns false when a
// move was due and any rename failed.
bool moverBaseDadosAntiga(const QString &antiga, const QString &nova);

// Removes what copies killed half-way left beside the database file, in its
// backups folder and anywhere in its images folder: temporary backups,
// restore copies, item images not yet named and a second name of the store a
// restore made before it stopped. Finished backups and images are never touched.
void removerCopiasIncompletas(const QString &caminhoBd);

// Moves an older database if needed, removes unfinished copies and connects; on failure shows the
// critical box and returns false (the program then exits with code 1).
bool abrirBaseDados(DatabaseManager &db);

// The fiscal module, the shop's identity and the language, as stored. False,
// with the disk's reason in `erro`, when any of them could not be read:
// nothing in memory changed then, and the start is refused.
bool carregarConfiguracao(DatabaseManager &db, QString &erro);

// Whether the first-run wizard is due: the set-up mark is not exactly "1".
// False, with the disk's reason in `erro`, when the mark could not be read:
// a store in use is never taken for a new one.
bool assistentePendente(DatabaseManager &db, bool &pendente, QString &erro);
// Runs the first-run wizard when it is due; when it is accepted, reloads the
// fiscal module and the language it wrote. False, with the disk's reason in
// `erro`, when the mark or what the wizard wrote could not be read.
bool oferecerAssistente(DatabaseManager *db, QString &erro);

// What the start reads before the main window: the configuration, then the
// wizard when it is due. False, with the disk's reason in `erro`, when any
// of it could not be read: the start is then refused.
bool lerConfiguracaoInicial(DatabaseManager *db, QString &erro);

// Both phases once the application has its identity: the data folder's
// lock, the database, then `executar`. Returns 1 when the folder or the
// database cannot be used, else the event loop's exit code.
int arrancar(QApplication &app);

// Second phase: fiscal module, language, first-run wizard, the main window
// and the event loop. Takes the database object and deletes it on the way
// out, before the main window, and returns the event loop's exit code; 1,
// after a critical box naming the disk, when the configuration could not be
// read.
int executar(QApplication &app, DatabaseManager *db);
}
