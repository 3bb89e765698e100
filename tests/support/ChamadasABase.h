#pragma once

#include <functional>

// Every call this process makes that opens, closes, locks or removes one
// database file or a file SQLite keeps beside it (its "-wal", "-shm" and
// "-journal") passes through here once this file is linked into the
// executable: open, openat, close, unlink and the lock commands of fcntl
// take the C library's place for every caller, SQLite's table of system
// calls included. Only at these calls does what this process holds of the
// file change, so they are every instant at which another program may come
// between two of the process's own steps on it. A test counts them, and acts
// before a chosen one.
namespace ChamadasABase {
// Runs before each such call, on the thread that makes it, with the call's
// number counted from 1 since `vigiar`. It must not itself call on the file.
using Antes = std::function<void(int numero)>;
// From now on the calls on the database file `base` (an absolute path) are
// counted from 1, each after `antes` ran for it; a null one watches none.
void vigiar(const char *base, Antes antes = {});
// The calls counted since `vigiar`.
int contadas();
} // namespace ChamadasABase
