#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct sqlite3;

// A whole, checked copy of an SQLite database file under a new name, made by
// SQLite's online backup on a connection of its own: it can run on a worker
// thread while the program's connection goes on writing. The copy reads one
// snapshot from start to end (committed rows only, the write-ahead log
// included), is written under a temporary name that no listing shows, checked,
// flushed and only then renamed to its final name, which it never overwrites.
// Whatever stops it (a failure, a cancel) removes what it wrote.
//
// The quick check runs table by table (each with its indexes) on several
// connections at once, so it lasts about as long as the largest table; what
// such a check does not look at, the file's length and its list of free
// pages, is checked on the file itself. The full check is SQLite's own over
// the whole file.
class CopiaBaseDados
{
public:
    enum class Verificacao { Rapida, Completa };   // PRAGMA quick_check or integrity_check
    enum class Fase { Copiar, Verificar };
    enum class Resultado { PorFazer, Concluida, Cancelada, DestinoExiste, Falhou, Danificada };

    // What the temporary name adds to the final one.
    static const QString SUFIXO_PARCIAL;

    CopiaBaseDados(const QString &origem, const QString &destino, Verificacao verificacao = Verificacao::Rapida);

    // Called on the thread that runs the copy: the phase and, while copying,
    // the per cent of pages copied (the check reports 100).
    void definirProgresso(std::function<void(Fase, int)> progresso) { m_progresso = std::move(progresso); }
    // A last statement run on the checked copy, on its own connection, before
    // it is flushed and renamed; its failure fails the copy.
    void definirAcabamento(QByteArray sql) { m_acabamento = std::move(sql); }

    // Runs the copy to its end on the calling thread.
    Resultado executar();
    // From any thread: the copy stops at its next step, and its check at
    // once, unless it is already past its last chance (the rename).
    void cancelar();

    QString origem() const { return m_origem; }
    QString destino() const { return m_destino; }
    Resultado resultado() const { return m_resultado; }
    // Why it failed; empty for a cancel or an existing target.
    QString motivo() const { return m_motivo; }

private:
    class LigacaoVerificacao;

    Resultado criarParcial();
    Resultado copiar(sqlite3 *fonte, sqlite3 *copia);
    Resultado verificarEGuardar();
    Resultado verificar();
    Resultado verificarInteira();
    Resultado verificarPorTabelas();
    Resultado verificarPaginas(sqlite3 *copia);
    Resultado falhar(const QString &motivo, Resultado resultado = Resultado::Falhou);
    bool cancelada() const { return m_cancelada.load(); }
    void interromperVerificacao();
    void avisar(Fase fase, int porCento) const;

    QString m_origem;
    QString m_destino;
    QString m_parcial;
    Verificacao m_verificacao;
    std::function<void(Fase, int)> m_progresso;
    QByteArray m_acabamento;
    std::atomic<bool> m_cancelada{false};
    std::mutex m_trincoVerificacao;
    std::vector<sqlite3 *> m_verificacoes; // the connections checking the copy now
    Resultado m_resultado = Resultado::PorFazer;
    QString m_motivo;
};

// Runs a copy to its end and answers its result. By default on the calling
// thread; the screens run it on a worker thread behind a progress dialog.
using ExecutorCopia = std::function<CopiaBaseDados::Resultado(CopiaBaseDados &)>;
