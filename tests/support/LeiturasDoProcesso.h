#pragma once

#include <sys/types.h>

#include <functional>

// Every read this process makes from a file, SQLite's and the program's own,
// passes through here once this file is linked into the executable: its own
// read, pread and pread64 take the C library's place for every caller,
// SQLite's table of system calls included (it holds their addresses as the
// process resolved them). A test fails them, as a failing card or a stick
// pulled out does, the way support/EscritasDoProcesso fails SQLite's writes.
//
// A file mapped in memory is read page by page as its pages are first
// touched, with no call to fail: mmap and mmap64 take the C library's place
// too, and the mapping of a file is one read, asked as it is made. When that
// read fails, so does every page of the mapping, as a failing disk fails a
// mapped page: the process gets SIGBUS at the first touch.
namespace LeiturasDoProcesso {
// What a read of the descriptor `fd` answers in its place; `real` makes the
// read itself and answers as the system does (for a mapping, it reads
// nothing and answers 0). A failure sets errno.
using Desvio = std::function<ssize_t(int fd, const std::function<ssize_t()> &real)>;
// From now on every read goes through `desvio`; an empty one reads as the
// system does.
void desviar(Desvio desvio);
// Inside a `Desvio`: whether what it is asked is a mapping of the file.
bool aMapear();
} // namespace LeiturasDoProcesso
