#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <utility>

// The times of repeated calls of one operation, in milliseconds.
class Medicao
{
public:
    explicit Medicao(const QString &nome) : m_nome(nome) {}

    template <typename F>
    void cronometrar(F &&operacao)
    {
        QElapsedTimer relogio;
        relogio.start();
        operacao();
        acrescentar(relogio.nsecsElapsed() / 1e6);
    }

    // `aquecimento` untimed calls first, so caches and prepared statements
    // are warm, then `vezes` timed ones.
    template <typename F>
    static Medicao repetir(const QString &nome, int aquecimento, int vezes, F &&operacao)
    {
        for (int i = 0; i < aquecimento; ++i)
            operacao();
        Medicao m(nome);
        for (int i = 0; i < vezes; ++i)
            m.cronometrar(operacao);
        return m;
    }

    void acrescentar(double ms) { m_tempos.append(ms); }

    QString nome() const { return m_nome; }
    int vezes() const { return int(m_tempos.size()); }
    double mediana() const;
    double p95() const;       // nearest rank
    double maximo() const;
    double ultimo() const { return m_tempos.isEmpty() ? 0 : m_tempos.last(); }
    double primeiro() const { return m_tempos.isEmpty() ? 0 : m_tempos.first(); }
    // "<name>  median  x ms  p95  y ms  (n calls)"
    QString linha() const;
    // "<name>  median  x ms  worst  y ms  (n calls)": for a few long calls,
    // where the slowest is the one that is felt.
    QString linhaComPior() const;
    // The same with the first call beside them: where the first is the one
    // a user meets, on a process that has not run it before.
    QString linhaComPrimeiro() const;

private:
    QList<double> ordenados() const;

    QString m_nome;
    QList<double> m_tempos;
};

// Ends the benchmark with exit code 2, saying in which part and why.
[[noreturn]] void falharParte(const char *parte, const QString &motivo);

// "<name>  x  (target ≤ y: met|MISSED)"
QString linhaRacio(const QString &nome, double racio, double alvo);
// "<name>  median x ms  p95 y ms  (target <= z ms: met|MISSED)"
QString linhaAlvo(const Medicao &m, double alvoMs);

