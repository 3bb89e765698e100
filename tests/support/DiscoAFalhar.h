#pragma once

#include <QString>

// SQLite's file layer for this process, over its own, under every
// connection opened after it is installed: while a failure is armed, every
// write to a file in one folder fails as a full disk (SQLITE_FULL, as
// SQLite reports a write the system refused for want of room) or a failing
// disk (SQLITE_IOERR_WRITE) fails it. Nothing is written then.
namespace DiscoAFalhar {
// Once, before the test's first connection: the layer becomes SQLite's
// default.
void instalar();

// Writes to files in `pasta` fail with `codigo` while this lives.
class Falha
{
public:
    Falha(const QString &pasta, int codigo);
    ~Falha();
    Falha(const Falha &) = delete;
    Falha &operator=(const Falha &) = delete;

    // Writes refused so far.
    int recusadas() const;
};
}
