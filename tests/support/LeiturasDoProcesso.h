#pragma once

#include <sys/types.h>

#include <functional>

// Every read this process makes from a file, SQLite's and the program's own,
// passes through here once this file is linked into the executable: its own
// read, pread and pread64 take the C library's place for every caller,
// SQLite's table of system calls included (it holds their addresses as the
// process resolved them). A test fails them, as a failing card or a stick
// pulled out does, the way support/EscritasDoProcesso fails SQLite's writes.
namespace LeiturasDoProcesso {
// What a read of the descriptor `fd` answers in its place; `real` makes the
// read itself and answers as the system does. A failure sets errno.
using Desvio = std::function<ssize_t(int fd, const std::function<ssize_t()> &real)>;
// From now on every read goes through `desvio`; an empty one reads as the
// system does.
void desviar(Desvio desvio);
} // namespace LeiturasDoProcesso
