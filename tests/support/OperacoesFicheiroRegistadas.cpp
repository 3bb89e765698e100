/*
 * Records every file step the program makes while an instance lives, by installing itself as the
 * implementation of OperacoesFicheiro and SubstituicaoConteudo. Each step passes through fazer.
 * There, passo runs the before-hook, appends the record and its thread, and may spend a pending
 * failure; otherwise the real operation runs, then the after-hook. The records, threads, failures
 * and hooks share one mutex, since steps can come from worker threads.
 */
#include "OperacoesFicheiroRegistadas.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <sqlite3.h>

SubstituicaoRegistada::SubstituicaoRegistada(OperacoesFicheiroRegistadas &registo)
    : m_registo(registo)
{
    // Routes restores' replacement of a store's content through this object while it lives.
    SubstituicaoConteudo::usar(this);
}

SubstituicaoRegistada::~SubstituicaoRegistada()
{
    SubstituicaoConteudo::usar(nullptr);
}

bool SubstituicaoRegistada::substituir(const QString &de, sqlite3 *para, const std::function<bool()> &confirmar,
                                       QString &erro)
{
    // The target is recorded by the file name of the connection's main database.
    return m_registo.fazer(QStringLiteral("substituir"),
                           de + QLatin1Char('>') + QString::fromUtf8(sqlite3_db_filename(para, "main")), erro,
                           [&] { return SubstituicaoConteudo::substituir(de, para, confirmar, erro); });
}

OperacoesFicheiroRegistadas::OperacoesFicheiroRegistadas()
{
    OperacoesFicheiro::usar(this);
}

OperacoesFicheiroRegistadas::~OperacoesFicheiroRegistadas()
{
    OperacoesFicheiro::usar(nullptr);
}

bool OperacoesFicheiroRegistadas::passo(const QString &tipo, const QString &registo, QString &erro)
{
    // The hook is copied under the lock and called outside it, so the hook may itself call
    // registo() or falharEm without locking the mutex twice.
    std::function<void(const QString &, const QString &)> antes;
    {
        QMutexLocker trinco(&m_mutex);
        antes = m_antes;
    }
    if (antes)
        antes(tipo, registo);
    QMutexLocker trinco(&m_mutex);
    m_registo << tipo + QLatin1Char(':') + registo;
    // Record and thread are appended together, so index i of each list describes the same step.
    m_fios << QThread::currentThreadId();
    for (auto falha = m_falhas.begin(); falha != m_falhas.end(); ++falha) {
        // A failure that is still waiting only watches. The step that matches depoisDe clears the
        // wait but is not failed itself; the next matching step is.
        if (!falha->depoisDe.pattern().isEmpty()) {
            if (falha->depoisDe.match(m_registo.last()).hasMatch())
                falha->depoisDe.setPattern(QString());
            continue;
        }
        if (falha->tipo != tipo || !falha->padrao.match(registo).hasMatch())
            continue;
        // The loop returns right after erasing, so the iterator is not used again, and each step
        // spends at most one failure.
        m_falhas.erase(falha);
        m_falhados << int(m_registo.size()) - 1;
        erro = QStringLiteral("falha simulada");
        return false;
    }
    return true;
}

bool OperacoesFicheiroRegistadas::fazer(const QString &tipo, const QString &registo, QString &erro,
                                        const std::function<bool()> &real)
{
    if (!passo(tipo, registo, erro))
        return false;
    const bool feito = real();
    std::function<void(const QString &, const QString &)> depois;
    {
        QMutexLocker trinco(&m_mutex);
        depois = m_depois;
    }
    if (depois)
        depois(tipo, registo);
    return feito;
}

bool OperacoesFicheiroRegistadas::sincronizarFicheiro(const QString &caminho, QString &erro)
{
    return fazer(QStringLiteral("ficheiro"), caminho, erro,
                 [&] { return OperacoesFicheiro::sincronizarFicheiro(caminho, erro); });
}

bool OperacoesFicheiroRegistadas::sincronizarAberto(QFile &ficheiro, QString &erro)
{
    return fazer(QStringLiteral("descritor"), ficheiro.fileName(), erro,
                 [&] { return OperacoesFicheiro::sincronizarAberto(ficheiro, erro); });
}

bool OperacoesFicheiroRegistadas::sincronizarPasta(const QString &pasta, QString &erro)
{
    return fazer(QStringLiteral("pasta"), pasta, erro, [&] { return OperacoesFicheiro::sincronizarPasta(pasta, erro); });
}

bool OperacoesFicheiroRegistadas::renomear(const QString &de, const QString &para, bool substituir, QString &erro)
{
    return fazer(QStringLiteral("renomear"), de + QLatin1Char('>') + para, erro,
                 [&] { return OperacoesFicheiro::renomear(de, para, substituir, erro); });
}

void OperacoesFicheiroRegistadas::falharEm(const QString &tipo, const QString &padrao, const QString &depoisDe)
{
    QMutexLocker trinco(&m_mutex);
    // An empty depoisDe gives an empty pattern, so the failure waits for nothing.
    m_falhas.append({tipo, QRegularExpression(padrao), QRegularExpression(depoisDe)});
}

void OperacoesFicheiroRegistadas::antesDeCada(std::function<void(const QString &, const QString &)> acao)
{
    QMutexLocker trinco(&m_mutex);
    m_antes = std::move(acao);
}

void OperacoesFicheiroRegistadas::depoisDeCada(std::function<void(const QString &, const QString &)> acao)
{
    QMutexLocker trinco(&m_mutex);
    m_depois = std::move(acao);
}

QStringList OperacoesFicheiroRegistadas::registo() const
{
    QMutexLocker trinco(&m_mutex);
    return m_registo;
}

QStringList OperacoesFicheiroRegistadas::renomeacoes() const
{
    QStringList lista;
    for (const QString &r : registo()) {
        if (r.startsWith(QLatin1String("renomear:")))
            lista << r.mid(9);
    }
    return lista;
}

QString OperacoesFicheiroRegistadas::renomeacaoSemFluxo() const
{
    QMutexLocker trinco(&m_mutex);
    const QStringList &r = m_registo;
    // The step before or after `i` on the same thread, if any.
    const auto vizinho = [&](int i, int passo) {
        // Walks past the steps of other threads to the nearest step of the same thread.
        for (int j = i + passo; j >= 0 && j < r.size(); j += passo) {
            if (m_fios.at(j) == m_fios.at(i))
                return r.at(j);
        }
        return QString();
    };
    for (int i = 0; i < r.size(); ++i) {
        if (m_falhados.contains(i))
            continue;
        if (!r.at(i).startsWith(QLatin1String("renomear:")))
            continue;
        // section(':', 1) keeps everything after the first colon, so colons inside a path survive.
        // The first '>' splits source from target.
        const QString passo = r.at(i).section(QLatin1Char(':'), 1);
        const QString de = passo.section(QLatin1Char('>'), 0, 0);
        const QString para = passo.section(QLatin1Char('>'), 1);
        // For "renomear:/d/a.tmp>/d/a", the previous step on the same thread must be
        // "ficheiro:/d/a.tmp" and the next one "pasta:/d". A flush by descriptor does not count.
        if (vizinho(i, -1) != QStringLiteral("ficheiro:") + de
            || vizinho(i, 1) != QStringLiteral("pasta:") + QFileInfo(para).absolutePath())
            return r.at(i);
    }
    return {};
}
