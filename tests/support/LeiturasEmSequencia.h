#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BdTeste;

// The reads of one act, failed one at a time as SQLite's own I/O-error tests
// do: while this lives, every read of a file in `pasta` (the store and its
// log; the log's index, which SQLite reaches only through a mapping, is left
// out) is counted, and the `falharNo`-th fails with EIO, as a failing card
// does; with `emDiante`, every later one too, as a disk that stopped
// working. With `falharNo` 0 the reads are only counted. Needs
// support/LeiturasDoProcesso.cpp and support/PassosDoProcesso.cpp in the
// test program.
class LeiturasEmSequencia
{
public:
    LeiturasEmSequencia(const QString &pasta, int falharNo, bool emDiante = false);
    ~LeiturasEmSequencia();
    LeiturasEmSequencia(const LeiturasEmSequencia &) = delete;
    LeiturasEmSequencia &operator=(const LeiturasEmSequencia &) = delete;

    int contadas() const;
    int recusadas() const;
    // The statement SQLite was stepping when the first read was refused, its
    // values bound in ("" when none was refused, or when SQLite read it
    // outside a step: opening a connection, preparing a statement).
    QString instrucao() const;

    struct Estado;

private:
    std::shared_ptr<Estado> m_estado;
};

// A sweep over the reads of one act, run as SQLite's own I/O-error tests
// run: first with no fault, then once per read that first run made, that
// read failing (with `emDiante`, every later one too). Each run sets up its
// own store and window and makes its act through `falhando`:
//     for (VarrimentoDeLeituras v; v.proxima();) { ...; v.falhando(bd, [&] { tap(); }); ... }
class VarrimentoDeLeituras
{
public:
    explicit VarrimentoDeLeituras(bool emDiante = false);

    // On to the next run; false once every read was failed.
    bool proxima();
    // The read this run fails: 0 in the first run, which fails none.
    int falharNo() const { return m_falharNo; }
    bool semFalha() const { return m_falharNo == 0; }
    // The run's act: the store's log folded into it and SQLite's page cache
    // given back, so that every page the act needs is read from the disk,
    // then `ato` while the run's read fails.
    void falhando(BdTeste &bd, const std::function<void()> &ato);
    // The reads the run with no fault made.
    int leituras() const { return m_leituras; }
    // The statements this sweep failed a read in, for exigirAlcance.
    QStringList falhadas() const { return m_falhadas; }

private:
    bool m_emDiante;
    int m_falharNo = -1;
    int m_leituras = 0;
    QStringList m_falhadas;
};

// A sweep proves its reach: `falhadas` are the statements its runs failed a
// read of (LeiturasEmSequencia::instrucao), and each of `esperadas` is a
// piece of one of them. Fails the test, naming what was not reached.
void exigirAlcance(const QStringList &falhadas, const QStringList &esperadas);

// The start of the operator's sentence that names the disk of `pasta` as
// the one that failed, up to the system's words.
QString inicioDaFalhaDoDisco(const QString &pasta);
