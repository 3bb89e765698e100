#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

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
        m_tempos.append(relogio.nsecsElapsed() / 1e6);
    }

    QString nome() const { return m_nome; }
    int vezes() const { return int(m_tempos.size()); }
    double mediana() const;
    double p95() const;       // nearest rank
    // "<name>  median  x ms  p95  y ms  (n calls)"
    QString linha() const;

private:
    QList<double> ordenados() const;

    QString m_nome;
    QList<double> m_tempos;
};

// "<name>  x  (target ≤ y: met|MISSED)"
QString linhaRacio(const QString &nome, double racio, double alvo);
// "<name>: median x ms (target < y ms: met|MISSED)"
QString linhaAlvo(const Medicao &m, double alvoMs);

