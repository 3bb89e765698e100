#include "OperacoesFicheiroRegistadas.h"

#include <QFileInfo>
#include <QMutexLocker>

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
    std::function<void(const QString &, const QString &)> antes;
    {
        QMutexLocker trinco(&m_mutex);
        antes = m_antes;
    }
    if (antes)
        antes(tipo, registo);
    QMutexLocker trinco(&m_mutex);
    m_registo << tipo + QLatin1Char(':') + registo;
    for (auto falha = m_falhas.begin(); falha != m_falhas.end(); ++falha) {
        if (!falha->depoisDe.pattern().isEmpty()) {
            if (falha->depoisDe.match(m_registo.last()).hasMatch())
                falha->depoisDe.setPattern(QString());
            continue;
        }
        if (falha->tipo != tipo || !falha->padrao.match(registo).hasMatch())
            continue;
        m_falhas.erase(falha);
        m_falhados << int(m_registo.size()) - 1;
        erro = QStringLiteral("falha simulada");
        return false;
    }
    return true;
}

bool OperacoesFicheiroRegistadas::sincronizarFicheiro(const QString &caminho, QString &erro)
{
    return passo(QStringLiteral("ficheiro"), caminho, erro) && OperacoesFicheiro::sincronizarFicheiro(caminho, erro);
}

bool OperacoesFicheiroRegistadas::sincronizarAberto(QFile &ficheiro, QString &erro)
{
    return passo(QStringLiteral("descritor"), ficheiro.fileName(), erro)
           && OperacoesFicheiro::sincronizarAberto(ficheiro, erro);
}

bool OperacoesFicheiroRegistadas::sincronizarPasta(const QString &pasta, QString &erro)
{
    return passo(QStringLiteral("pasta"), pasta, erro) && OperacoesFicheiro::sincronizarPasta(pasta, erro);
}

bool OperacoesFicheiroRegistadas::renomear(const QString &de, const QString &para, bool substituir, QString &erro)
{
    return passo(QStringLiteral("renomear"), de + QLatin1Char('>') + para, erro)
           && OperacoesFicheiro::renomear(de, para, substituir, erro);
}

bool OperacoesFicheiroRegistadas::ligar(const QString &de, const QString &para, QString &erro)
{
    return passo(QStringLiteral("ligar"), de + QLatin1Char('>') + para, erro) && OperacoesFicheiro::ligar(de, para, erro);
}

void OperacoesFicheiroRegistadas::falharEm(const QString &tipo, const QString &padrao, const QString &depoisDe)
{
    QMutexLocker trinco(&m_mutex);
    m_falhas.append({tipo, QRegularExpression(padrao), QRegularExpression(depoisDe)});
}

void OperacoesFicheiroRegistadas::antesDeCada(std::function<void(const QString &, const QString &)> acao)
{
    QMutexLocker trinco(&m_mutex);
    m_antes = std::move(acao);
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
    for (int i = 0; i < r.size(); ++i) {
        if (m_falhados.contains(i))
            continue;
        const bool renomeacao = r.at(i).startsWith(QLatin1String("renomear:"));
        if (!renomeacao && !r.at(i).startsWith(QLatin1String("ligar:")))
            continue;
        const QString passo = r.at(i).section(QLatin1Char(':'), 1);
        const QString de = passo.section(QLatin1Char('>'), 0, 0);
        const QString para = passo.section(QLatin1Char('>'), 1);
        if ((renomeacao && r.value(i - 1) != QStringLiteral("ficheiro:") + de)
            || r.value(i + 1) != QStringLiteral("pasta:") + QFileInfo(para).absolutePath())
            return r.at(i);
    }
    return {};
}
