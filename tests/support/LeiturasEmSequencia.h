#pragma once

#include <QString>

#include <memory>

class BdTeste;
class QWidget;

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

    // An act of a sweep: SQLite's page cache of `bd` given back, so every
    // page the act needs is read from the disk, then `botao` tapped while
    // the reads of the store's folder fail as above. The reads the tap made.
    static int aoTocar(BdTeste &bd, QWidget *botao, int falharNo, bool emDiante);

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
};

// The start of the operator's sentence that names the disk of `pasta` as
// the one that failed, up to the system's words.
QString inicioDaFalhaDoDisco(const QString &pasta);
