/*
 * Counts and refuses the reads of one store's files by installing a diversion in
 * LeiturasDoProcesso. It also sweeps an act over every read that act makes: a fault-free run
 * counts the reads, then each later run fails one of them and keeps the statement SQLite was
 * stepping at the first refusal.
 */
#include "LeiturasEmSequencia.h"

#include "BdTeste.h"
#include "CopiasTeste.h"
#include "I18n.h"
#include "LeiturasDoProcesso.h"
#include "PassosDoProcesso.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>

struct LeiturasEmSequencia::Estado {
    std::atomic<int> contadas{0};
    std::atomic<int> recusadas{0};
    QString instrucao; // written by the first refused read, read after the act
};

LeiturasEmSequencia::LeiturasEmSequencia(const QString &pasta, int falharNo, bool emDiante)
    : m_estado(std::make_shared<Estado>())
{
    // The trailing slash keeps out a sibling folder whose name starts the same way, as /x/loja2
    // beside /x/loja.
    const QString dentro = QDir(pasta).canonicalPath() + QLatin1Char('/');
    const std::shared_ptr<Estado> estado = m_estado;
    LeiturasDoProcesso::desviar([=](int fd, const std::function<ssize_t()> &real) {
        const QString ficheiro = CopiasTeste::ficheiroDoDescritor(fd);
        if (!ficheiro.startsWith(dentro) || ficheiro.endsWith(QLatin1String("-shm")))
            return real();
        const int n = ++estado->contadas;
        // With falharNo 3, reads 1 and 2 pass and read 3 fails. Later reads pass, unless emDiante,
        // which fails them all. With falharNo 0, no read fails.
        if (falharNo < 1 || n < falharNo || (n > falharNo && !emDiante))
            return real();
        if (++estado->recusadas == 1)
            estado->instrucao = PassosDoProcesso::emCurso();
        errno = EIO;
        return ssize_t(-1);
    });
}

LeiturasEmSequencia::~LeiturasEmSequencia()
{
    LeiturasDoProcesso::desviar({});
}

int LeiturasEmSequencia::contadas() const
{
    return m_estado->contadas;
}

int LeiturasEmSequencia::recusadas() const
{
    return m_estado->recusadas;
}

QString LeiturasEmSequencia::instrucao() const
{
    return m_estado->instrucao;
}

QString inicioDaFalhaDoDisco(const QString &pasta)
{
    const QString marca = QStringLiteral("\x01");
    return t(QStringLiteral("erro.disco_falhou"), {{QStringLiteral("pasta"), pasta}, {QStringLiteral("erro"), marca}})
        .section(marca, 0, 0);
}

VarrimentoDeLeituras::VarrimentoDeLeituras(bool emDiante)
    : m_emDiante(emDiante)
{
}

bool VarrimentoDeLeituras::proxima()
{
    // m_falharNo starts at -1, so the first call gives 0, the fault-free run. If that run counted
    // 4 reads, the next calls give 1 to 4, and the sixth call, at 5, answers false.
    ++m_falharNo;
    return m_falharNo == 0 || m_falharNo <= m_leituras;
}

void VarrimentoDeLeituras::falhando(BdTeste &bd, const std::function<void()> &ato)
{
    // These run before the counter is installed, so the reads of these statements are not counted.
    bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    bd.exec("PRAGMA shrink_memory");
    const LeiturasEmSequencia leituras(bd.pasta(), m_falharNo, m_emDiante);
    ato();
    // Each statement is kept once. An empty one, from no refusal or from a refusal outside a step,
    // is not kept.
    if (semFalha())
        m_leituras = leituras.contadas();
    else if (!leituras.instrucao().isEmpty() && !m_falhadas.contains(leituras.instrucao()))
        m_falhadas << leituras.instrucao();
}

void exigirAlcance(const QStringList &falhadas, const QStringList &esperadas)
{
    for (const QString &esperada : esperadas) {
        const bool alcancada = std::any_of(falhadas.cbegin(), falhadas.cend(),
                                           [&esperada](const QString &f) { return f.contains(esperada); });
        QVERIFY2(alcancada, qPrintable(QStringLiteral("no read failed inside \"%1\"; failed inside:\n%2")
                                           .arg(esperada, falhadas.join(QLatin1Char('\n')))));
    }
}
