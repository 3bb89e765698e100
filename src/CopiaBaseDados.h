#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

// A whole, checked copy of an SQLite database file under a new name, made by
// SQLite's online backup on a connection of its own, or on the connection
// given that holds the database open. The copy reads one
// snapshot from start to end (committed rows only, the write-ahead log
// included), is written under a temporary name that no listing shows, checked,
// flushed and only then renamed to its final name, which it never overwrites.
// Whatever stops it removes what it wrote. It runs to its end on the calling
// thread: the threads it starts to check and flush are joined before it
// returns, and no event of the caller's is handled meanwhile.
//
// The check runs table by table (each with its indexes) on several
// connections at once, so it lasts about as long as the largest table; what
// such a check does not look at, the file's length and its list of free
// pages, is checked on the file itself. A copy of a file from outside, whose
// rows no writer of ours checked, gets SQLite's whole check instead (see
// `Verificacao`).
class CopiaBaseDados
{
public:
    enum class Resultado { Concluida, DestinoExiste, Falhou, Danificada };
    // `Paginas`: every table's pages and indexes read whole, for a copy of
    //   the store itself, whose rows were checked as they were written.
    // `Completa`: all that SQLite's whole-file integrity check refuses, run
    //   as the same checks in parallel: each table with its indexes held
    //   against its rows, uniqueness and constraints, beside one pass over
    //   the whole file that accounts for every page.
    enum class Verificacao { Paginas, Completa };

    // What the temporary name adds to the final one.
    static const QString SUFIXO_PARCIAL;

    // One of SQLite's checks a connection runs: its statement, whether it
    // leaves CHECK constraints out, the name a failure is reported under, and
    // whether it reads each page once (a pass over the whole file), so that
    // a cache of more than a few pages would only fill the heap.
    struct Exame
    {
        QByteArray sql;
        bool semRestricoes;
        QString nome;
        bool umaLeitura = false;
    };
    // The checks of a copy of the file at `caminho`, in the order they
    // start; false, with why, when its tables cannot be listed.
    static bool exames(const QString &caminho, Verificacao verificacao, QList<Exame> &lista, QString &erro);
    // How many of `exames` checks run at once: as many as the processors
    // the calling thread may run on, which an affinity or a cpuset limits,
    // and for a copy of the store no more than a few.
    static int emSimultaneo(Verificacao verificacao, qsizetype exames);
    // What each of `ligacoes` connections of the complete check sets before
    // it reads: its share of a page-cache budget of `orcamentoKib` KiB,
    // 256 MB at the most. The file is read, never mapped in memory.
    static QByteArray memoriaDaVerificacao(int ligacoes, qint64 orcamentoKib);
    // What a connection of the complete check sets before `exame`, given
    // its share `memoria`: a check that reads each page once gets SQLite's
    // default cache, which it recycles, the others their share.
    static QByteArray memoriaDoExame(const Exame &exame, const QByteArray &memoria);

    // The heap a restore's page caches may fill, in KiB: the replacement's,
    // which holds the pages it writes into the store until its commit, and
    // the one that the connections of the backup's check share.
    struct MemoriaDaReposicao
    {
        qint64 substituicaoKib;
        qint64 verificacaoKib;
    };
    // For a restore of a backup of `bytes` (its log included) checked on
    // `ligacoes` connections, by what the system gives when it starts
    // (`disponivel` bytes, -1 unknown): a share of that, never more than such
    // a restore fills, and for each check connection a part of the backup's
    // pages.
    static MemoriaDaReposicao memoriaDaReposicao(qint64 bytes, int ligacoes, qint64 disponivel);

    CopiaBaseDados(const QString &origem, const QString &destino, Verificacao verificacao = Verificacao::Paginas);
    // A copy of the database open on `origem`, read on that connection (which
    // holds no transaction when the copy starts, and holds none after), as
    // a store is copied while it stays locked. Damage the copy's check finds
    // that the same check finds on `origem` is the database's own: the copy
    // keeps it and stands.
    CopiaBaseDados(sqlite3 *origem, const QString &destino);

    // The content of the database open on `destino` replaced by that of the
    // database file `origem`: SQLite's online backup into it, one transaction
    // of `destino` under its own locks and journal, so a cut at any instant
    // leaves the one or the other whole. `destino` holds no transaction.
    // Every page but the last is written first; the last, with the commit,
    // only once `confirmar` answers true. False, with SQLite's text, when the
    // content was not replaced.
    static bool substituirConteudo(const QString &origem, sqlite3 *destino, const std::function<bool()> &confirmar,
                                   QString &erro);

    // To be called before this process first uses SQLite: SQLite counts the
    // memory it holds under one lock for the whole process, which every
    // allocation takes, and the checks on several connections at once would
    // queue on it. Nothing here reads that count. Only the first call acts;
    // when SQLite refuses, it says so once in the log.
    static void prepararSqlite();

    // A last statement run on the copy once written, before its check, with
    // `valores` bound to its parameters in order; its failure fails the copy.
    void definirAcabamento(QByteArray sql, QStringList valores = {})
    {
        m_acabamento = std::move(sql);
        m_valoresAcabamento = std::move(valores);
    }
    // Runs once the copy is written under its temporary name, before anything
    // reads it back: where a benchmark splits the copy's time from the check's
    // and a test damages the copy.
    void definirAntesDaVerificacao(std::function<void()> acao) { m_antesDaVerificacao = std::move(acao); }
    // A copy that only passes through: once written it is handed, on a thread
    // of its own while its check runs, to `entrega` with the copy's file and
    // a call that waits for the check and answers whether the copy is whole;
    // what it makes final it makes only after that call answered true. Such
    // a copy is neither flushed nor named, and goes however it ends; it is
    // done when its check and `entrega` both are.
    using Entrega = std::function<bool(const QString &copia, const std::function<bool()> &inteira, QString &motivo)>;
    void definirEntrega(Entrega entrega) { m_entrega = std::move(entrega); }
    // The page cache, in KiB, that the connections of a complete check share.
    void definirMemoria(qint64 kib) { m_memoriaKib = kib; }

    Resultado executar();

    QString destino() const { return m_destino; }
    // Why it failed; empty for an existing target.
    QString motivo() const { return m_motivo; }
    // It failed because the disk under the file it copies from would not
    // read it: the file itself may be sound.
    bool origemIlegivel() const { return m_origemIlegivel; }
    // Its check found damage in a copy made on a connection where the
    // database itself, checked the same way, is whole: the disk wrote or
    // read the copy wrong.
    bool danoSoNaCopia() const { return m_danoSoNaCopia; }

private:
    class LigacaoVerificacao;
    // What one check answered: every line, or why it could not run; and
    // SQLite's code when it stopped on the file, 0 when it answered.
    struct Resposta
    {
        int codigo = 0;
        QStringList linhas;
    };

    Resultado criarParcial();
    Resultado copiarDaOrigem(sqlite3 *copia);
    int acabar(sqlite3 *copia) const;
    Resultado copiar(sqlite3 *fonte, bool adiantar, sqlite3 *copia);
    Resultado verificarEGuardar();
    Resultado verificarEEntregar();
    Resultado verificar();
    Resultado verificarPorTabelas();
    static QList<Exame> examesDe(const QStringList &tabelas, Verificacao verificacao);
    static Resultado examinar(sqlite3 *db, const Exame &exame, Resposta &resposta);
    Resultado verificarPaginas(sqlite3 *copia);
    Resultado falhaAoVerificar(sqlite3 *copia, const QString &erro);
    QString danoDaCopia(const QString &verificacao, const Resposta &resposta) const;
    bool danoDaOrigem();
    Resultado falhar(const QString &motivo, Resultado resultado = Resultado::Falhou);
    void pararVerificacao();

    QString m_origem;
    QString m_destino;
    QString m_parcial;
    Verificacao m_verificacao;
    sqlite3 *m_ligacaoOrigem = nullptr; // the connection to copy from, when given
    std::optional<Exame> m_exameFalhado; // the check that found the copy damaged
    QByteArray m_acabamento;
    QStringList m_valoresAcabamento;
    std::function<void()> m_antesDaVerificacao;
    Entrega m_entrega;
    qint64 m_memoriaKib;
    std::atomic<bool> m_verificacaoParada{false};
    std::mutex m_trincoVerificacao;
    std::vector<sqlite3 *> m_verificacoes; // the connections checking the copy now
    QString m_motivo;
    bool m_origemIlegivel = false;
    bool m_danoSoNaCopia = false;
};
