#pragma once

#include <QString>
#include <QStringList>

// Every open this process makes of a file, by path, passes through here once
// this file is linked into the executable: its own open, open64, openat,
// openat64, fopen and fopen64 take the C library's place for every caller,
// SQLite's table of system calls included. A test watches one store's files
// (the store and its -wal, -shm and -journal) and learns which library made
// each open of them: SQLite's, or anybody else's (the toolkit reading a file
// to name its type, the program's own QFile).
namespace AberturasDoProcesso {
struct Abertura {
    QString caminho;
    QString biblioteca;   // the file name of the caller's library or program
    QString funcao;       // the caller's symbol, when the library exports it
};
// From now on the opens of `loja`'s files are recorded; an empty path stops.
void vigiar(const QString &loja);
// The opens recorded since `vigiar`, or since the last call.
QList<Abertura> recolher();
// Whether the open was made by SQLite's own library.
bool doSqlite(const Abertura &abertura);
// One line per open, for a failure's message.
QString descrever(const QList<Abertura> &aberturas);
} // namespace AberturasDoProcesso
