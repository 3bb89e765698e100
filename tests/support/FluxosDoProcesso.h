#pragma once

#include <functional>

// Every flush to disk this process makes, SQLite's and the program's own,
// passes through here once this file is linked into the executable: its own
// fsync and fdatasync take the C library's place for every caller, SQLite's
// library included. A benchmark slows them, a test counts and fails them.
namespace FluxosDoProcesso {
// What a flush of the descriptor `fd` answers in its place; `real` makes the
// flush itself and answers as the system does.
using Desvio = std::function<int(int fd, const std::function<int()> &real)>;
// From now on every flush goes through `desvio`; an empty one flushes as
// the system does.
void desviar(Desvio desvio);
} // namespace FluxosDoProcesso
