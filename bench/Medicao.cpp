/*
 * Summarises a Medicao's recorded times and formats them as fixed-width report lines, along with
 * the shared target-verdict lines and the abort helper. Each statistic sorts a copy of the times,
 * so the recording order that primeiro and ultimo depend on is left intact. An empty Medicao
 * reports 0 for every figure.
 */
#include "Medicao.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdlib>

QList<double> Medicao::ordenados() const
{
    QList<double> t = m_tempos;
    std::sort(t.begin(), t.end());
    return t;
}

double Medicao::mediana() const
{
    const QList<double> t = ordenados();
    if (t.isEmpty())
        return 0.0;
    const qsizetype n = t.size();
    // Four times {1, 2, 3, 10} give (2 + 3) / 2 = 2.5; three times {1, 2, 10} give the middle
    // value, 2.
    return n % 2 ? t.at(n / 2) : (t.at(n / 2 - 1) + t.at(n / 2)) / 2.0;
}

double Medicao::p95() const
{
    const QList<double> t = ordenados();
    if (t.isEmpty())
        return 0.0;
    // Nearest rank: 10 times give ceil(9.5) - 1 = 9, the largest; 1 time gives ceil(0.95) - 1 = 0.
    // The clamp keeps the index inside the list.
    const qsizetype posicao = qsizetype(std::ceil(0.95 * double(t.size()))) - 1;
    return t.at(std::clamp<qsizetype>(posicao, 0, t.size() - 1));
}

double Medicao::maximo() const
{
    return m_tempos.isEmpty() ? 0.0 : *std::max_element(m_tempos.cbegin(), m_tempos.cend());
}

QString Medicao::linha() const
{
    // A width of -60 left-aligns the name and pads it to 60 characters, and the numbers take 9
    // characters with 3 decimals, so the lines form columns.
    return QStringLiteral("%1  median %2 ms  p95 %3 ms  (%4 calls)")
        .arg(m_nome, -60)
        .arg(mediana(), 9, 'f', 3)
        .arg(p95(), 9, 'f', 3)
        .arg(vezes());
}

QString Medicao::linhaComPior() const
{
    return QStringLiteral("%1  median %2 ms  worst %3 ms  (%4 calls)")
        .arg(m_nome, -60)
        .arg(mediana(), 9, 'f', 3)
        .arg(maximo(), 9, 'f', 3)
        .arg(vezes());
}

QString Medicao::linhaComPrimeiro() const
{
    return QStringLiteral("%1  median %2 ms  worst %3 ms  first %4 ms  (%5 calls)")
        .arg(m_nome, -60)
        .arg(mediana(), 9, 'f', 3)
        .arg(maximo(), 9, 'f', 3)
        .arg(primeiro(), 9, 'f', 3)
        .arg(vezes());
}

namespace {
QString veredicto(bool cumprido)
{
    return cumprido ? QStringLiteral("met") : QStringLiteral("MISSED");
}
}

QString linhaRacio(const QString &nome, double racio, double alvo)
{
    return QStringLiteral("%1  %2  (target <= %3: %4)")
        .arg(nome, -60)
        .arg(racio, 6, 'f', 2)
        .arg(alvo, 0, 'f', 1)
        .arg(veredicto(racio <= alvo));
}

QString linhaAlvo(const Medicao &m, double alvoMs)
{
    // Only the median decides the verdict; p95 is printed beside it but not judged.
    return QStringLiteral("%1  median %2 ms  p95 %3 ms  (target <= %4 ms: %5)")
        .arg(m.nome(), -60)
        .arg(m.mediana(), 9, 'f', 3)
        .arg(m.p95(), 9, 'f', 3)
        .arg(alvoMs, 0, 'f', 0)
        .arg(veredicto(m.mediana() <= alvoMs));
}

void falharParte(const char *parte, const QString &motivo)
{
    QTextStream(stderr) << "velmorante-bench (" << parte << "): " << motivo << Qt::endl;
    // Exit code 2 is the same code that Janela's failures use.
    std::exit(2);
}
