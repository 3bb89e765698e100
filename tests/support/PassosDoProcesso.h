#pragma once

#include <QString>

#include <functional>

struct sqlite3_stmt;

// Every step SQLite takes on a statement of this process passes through here
// once this file is linked into the test program: its sqlite3_step takes the
// library's place for every caller, Qt's driver included. A test can answer
// a step in SQLite's place, and a read of the store's files made during a
// step can tell which statement made it.
namespace PassosDoProcesso {
// What a step of `instrucao` answers in its place; `real` takes the step
// itself and answers as SQLite does.
using Desvio = std::function<int(sqlite3_stmt *instrucao, const std::function<int()> &real)>;
// From now on every step goes through `desvio`; an empty one steps as SQLite
// does.
void desviar(Desvio desvio);
// The statement this thread is stepping (the innermost, when one step runs
// another), its values bound in (a write of one key tells from a write of
// another); empty outside a step: a read SQLite makes while it prepares a
// statement or opens a connection.
QString emCurso();
} // namespace PassosDoProcesso
