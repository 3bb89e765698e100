#pragma once

#include <sys/types.h>

#include <functional>

// Every write SQLite makes to a file in this process, through its own file
// layer or a layer of ours over it, passes through here once `desviar` was
// called: SQLite's own table of system calls takes this in place of the C
// library's. A test fails them, as a failing card or a full disk does.
namespace EscritasDoProcesso {
// What a write to the descriptor `fd` answers in its place; `real` makes the
// write itself and answers as the system does. A failure sets errno.
using Desvio = std::function<ssize_t(int fd, const std::function<ssize_t()> &real)>;
// From now on every write goes through `desvio`; an empty one writes as the
// system does. False when SQLite has no such call to take over.
bool desviar(Desvio desvio);
} // namespace EscritasDoProcesso
