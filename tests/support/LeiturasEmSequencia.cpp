#include "LeiturasEmSequencia.h"

#include "BdTeste.h"
#include "CopiasTeste.h"
#include "I18n.h"
#include "LeiturasDoProcesso.h"

#include <QDir>
#include <QTest>

#include <atomic>
#include <cerrno>

struct LeiturasEmSequencia::Estado {
    std::atomic<int> contadas{0};
    std::atomic<int> recusadas{0};
};

LeiturasEmSequencia::LeiturasEmSequencia(const QString &pasta, int falharNo, bool emDiante)
    : m_estado(std::make_shared<Estado>())
{
    const QString dentro = QDir(pasta).canonicalPath() + QLatin1Char('/');
    const std::shared_ptr<Estado> estado = m_estado;
    LeiturasDoProcesso::desviar([=](int fd, const std::function<ssize_t()> &real) {
        const QString ficheiro = CopiasTeste::ficheiroDoDescritor(fd);
        if (!ficheiro.startsWith(dentro) || ficheiro.endsWith(QLatin1String("-shm")))
            return real();
        const int n = ++estado->contadas;
        if (falharNo < 1 || n < falharNo || (n > falharNo && !emDiante))
            return real();
        ++estado->recusadas;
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

int LeiturasEmSequencia::aoTocar(BdTeste &bd, QWidget *botao, int falharNo, bool emDiante)
{
    bd.exec("PRAGMA shrink_memory");
    const LeiturasEmSequencia leituras(bd.pasta(), falharNo, emDiante);
    QTest::mouseClick(botao, Qt::LeftButton);
    return leituras.contadas();
}

QString inicioDaFalhaDoDisco(const QString &pasta)
{
    const QString marca = QStringLiteral("\x01");
    return t(QStringLiteral("erro.disco_falhou"), {{QStringLiteral("pasta"), pasta}, {QStringLiteral("erro"), marca}})
        .section(marca, 0, 0);
}
