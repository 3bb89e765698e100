#pragma once

#include <QString>

#include <memory>

// The reads of one act, failed one at a time as SQLite's own I/O-error tests
// do: while this lives, every read of a file in `pasta` (the store and its
// log; the log's index, which SQLite reaches only through a mapping, is left
// out) is counted, and the `falharNo`-th fails with EIO, as a failing card
// does; with `emDiante`, every later one too, as a disk that stopped
// working. With `falharNo` 0 the reads are only counted. Needs
// support/LeiturasDoProcesso.cpp in the test program.
class LeiturasEmSequencia
{
public:
    LeiturasEmSequencia(const QString &pasta, int falharNo, bool emDiante = false);
    ~LeiturasEmSequencia();
    LeiturasEmSequencia(const LeiturasEmSequencia &) = delete;
    LeiturasEmSequencia &operator=(const LeiturasEmSequencia &) = delete;

    int contadas() const;
    int recusadas() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
};

// The start of the operator's sentence that names the disk of `pasta` as
// the one that failed, up to the system's words.
QString inicioDaFalhaDoDisco(const QString &pasta);
