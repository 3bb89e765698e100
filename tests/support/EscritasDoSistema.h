#pragma once

#include <QString>

#include <sys/types.h>

#include <functional>

// Every write(2) this process makes through the C library's `write`, the
// toolkit's files included (a lock file, a file beside it), passes through
// here once this file is linked into the executable: its own `write` takes
// the C library's place for every caller. A test fails them, as a full or
// failing disk does, where support/EscritasDoProcesso reaches only SQLite's.
namespace EscritasDoSistema {
// What a write to the descriptor `fd` answers in its place; `real` makes the
// write itself and answers as the system does. A failure sets errno.
using Desvio = std::function<ssize_t(int fd, const std::function<ssize_t()> &real)>;
// From now on every write goes through `desvio`; an empty one writes as the
// system does.
void desviar(Desvio desvio);
// The file `fd` is open on, as the system names it.
QString caminhoDe(int fd);
} // namespace EscritasDoSistema
