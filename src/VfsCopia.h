#pragma once

#include <QString>

struct sqlite3;

// SQLite's online backup reads and writes a database one page per system
// call; on a store of gigabytes the calls cost more than the bytes. The
// connections of a copy open their files through this thin layer over
// SQLite's own: it writes a run of consecutive pages of the database file in
// one call and, when asked, reads the database file ahead in pieces of the
// same size. What it holds back is written before the file is flushed, read,
// sized, truncated, unlocked or closed. Only copies are written through it,
// never the live store nor its journal: a write it held back reaches the
// disk after SQLite was told it had. So a held-back write that fails stays
// that file's error: every later call on the file answers it, and no copy is
// whole after one.
//
// A copy's pages go in with its journal off, yet a copy still writes files
// beside it. A copy of a file in write-ahead logging (the store as the
// terminal runs, for a backup; a chosen file in that mode, for a restore)
// carries the mode in its first page: its next statement makes a "-wal" and
// a "-shm" beside it (a restore's last statement on its copy is written into
// that "-wal", then into the copy), and taking the copy out of the mode
// rewrites its first page under a rollback journal, "<copy>.parcial-journal",
// removed at that commit. Those files pass straight through to SQLite's
// layer, each write made when SQLite makes it: only the database file's
// writes are held back. SQLite reads nothing of what closing a journal
// answers, so a journal write held back until then that failed would go
// unseen. Nothing else changes: locks, logs and flushes are SQLite's own.
//
// A file opened read-only through it is read as SQLite reads it, its
// write-ahead log included, with nothing created beside it: SQLite's own
// layer makes a "-shm" index, and an empty "-wal" where there is none, and
// leaves both there. Where the file lacks either, the index is kept in the
// connection's memory and a missing log reads as empty; a file with both, as
// one in use has, is read through them.
//
// A second layer reads a file from outside and changes nothing beside it, its
// log and index included: the index is always kept in memory, the one beside
// the file never opened by the layer, and a log or a journal there is read on
// a descriptor of its own, never opened for writing nor given another owner.
// It is for a file no other program uses, which `emUsoNoutroPrograma` tells:
// that look opens the file and its index read-only, never creating either.
namespace VfsCopia {
// The name to open a connection with; registered on first use, never as the
// default. Null if it could not be registered: SQLite's own then serves.
const char *nome();
// The same for the layer that leaves everything beside the file untouched.
const char *nomeIntocado();

// From now on the connection's database file is read ahead, for as long as
// the lock the connection holds now: a read transaction it keeps until it is
// closed, under which the pages it reads from the file cannot change (SQLite's
// own memory map relies on the same), or the exclusive lock, under which only
// its own writes change them, and what those overwrite is read again. False
// when the file is not of this layer.
bool lerAdiantado(sqlite3 *db);

// The URI that opens `caminho` read only through the layer that leaves
// everything beside it untouched, for a connection that takes URIs (Qt's
// QSQLITE_OPEN_URI); a plain file URI if the layer could not be registered.
QString uriSoLeitura(const QString &caminho);

// Whether another process holds one of SQLite's locks on the database file
// `caminho` or on its log's index: it reads or writes the file now, or has
// it open in write-ahead logging. Each is opened read-only to ask, and
// closed at once; one that is not there is not created. Never for a file
// this process has open: the question drops this process's own locks on it.
bool emUsoNoutroPrograma(const QString &caminho);

// Writes out what the connection's database file still holds back: SQLite's
// result code, SQLITE_OK for a file of another layer.
int descarregar(sqlite3 *db);
} // namespace VfsCopia
