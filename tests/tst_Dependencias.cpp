#include "PastaTeste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

// The set-up script, when something is missing, waits for a package lock
// that another apt holds, the package lists' lock of an update included,
// instead of failing at once.
class TesteDependencias : public QObject
{
    Q_OBJECT
private slots:
    void esperaPelaTrancaDasListas();
};

namespace {
// No archive has it: the script finds it missing and goes to apt, which
// updates its lists and then cannot install it, so nothing is installed.
const char *const PACOTE_INEXISTENTE = "velmorante-pacote-que-nao-existe";
// As long as a daily update of the lists may hold their lock.
const int SEGURA_MS = 20000;

// apt's lists and downloads in `pasta`, from no source at all: an update
// takes the lists' lock there, as on the system's own lists, but reads
// nothing from the network and leaves the system's lists as they are.
QString configuracaoApt(const QString &pasta)
{
    for (const char *sub : {"lists/partial", "cache/archives/partial", "fontes"})
        QDir(pasta).mkpath(QLatin1String(sub));
    const QString caminho = pasta + QStringLiteral("/apt.conf");
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QStringLiteral("Dir::State::Lists \"%1/lists/\";\n"
                           "Dir::Cache \"%1/cache/\";\n"
                           "Dir::Etc::SourceList \"/dev/null\";\n"
                           "Dir::Etc::SourceParts \"%1/fontes/\";\n")
                .arg(pasta)
                .toUtf8());
    return caminho;
}

// A write lock on the whole file, taken as apt takes its locks (fcntl),
// held until it is let go or this goes.
class TrancaApt
{
public:
    explicit TrancaApt(const char *caminho) : m_fd(::open(caminho, O_RDWR | O_CREAT | O_CLOEXEC, 0640))
    {
        struct flock f = {};
        f.l_type = F_WRLCK;
        f.l_whence = SEEK_SET;
        // The lock file is in the test's own folder: nobody else holds it.
        m_trancada = m_fd >= 0 && ::fcntl(m_fd, F_SETLK, &f) == 0;
    }
    ~TrancaApt() { largar(); }
    TrancaApt(const TrancaApt &) = delete;
    TrancaApt &operator=(const TrancaApt &) = delete;

    bool trancada() const { return m_trancada; }
    void largar()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_trancada = false;
};
} // namespace

void TesteDependencias::esperaPelaTrancaDasListas()
{
    if (::geteuid() != 0)
        QSKIP("only root takes apt's locks and runs the set-up script's apt");
    if (QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty())
        QSKIP("no apt-get on this machine");
    QTemporaryDir pasta(PastaTeste::modelo());
    const QString configuracao = configuracaoApt(pasta.path());
    QVERIFY(!configuracao.isEmpty());
    TrancaApt listas(QFile::encodeName(pasta.path() + QStringLiteral("/lists/lock")).constData());
    QVERIFY(listas.trancada());

    QProcess script;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("APT_CONFIG"), configuracao);
    ambiente.insert(QStringLiteral("ESPERA_LOCK_APT"), QStringLiteral("120"));
    script.setProcessEnvironment(ambiente);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(VELMORANTE_RAIZ "/tools/dependencias.sh"),
                                          QLatin1String(PACOTE_INEXISTENTE)});
    QVERIFY(script.waitForStarted());
    // Still waiting while the lock is held: it neither failed nor went on.
    const bool acabouComATranca = script.waitForFinished(SEGURA_MS);
    QByteArray saida = script.readAll(); // all it printed, read once, in order
    QVERIFY2(!acabouComATranca, saida.constData());
    listas.largar();
    QVERIFY(script.waitForFinished(240000));
    saida += script.readAll();
    const QString texto = QString::fromUtf8(saida);
    // It met the lock and tried again...
    QVERIFY2(texto.contains(QLatin1String("Could not get lock")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("À espera de outro apt ou dpkg...")), qPrintable(texto));
    // ...and once the lock was let go no apt failed on it: apt went on from
    // the lists to the install, which no archive can serve.
    const qsizetype instalacao = texto.indexOf(QLatin1String("Unable to locate package"));
    QVERIFY2(instalacao >= 0, qPrintable(texto));
    QVERIFY2(texto.lastIndexOf(QLatin1String("Could not get lock")) < instalacao, qPrintable(texto));
    QCOMPARE(script.exitCode() != 0, true);
}

QTEST_GUILESS_MAIN(TesteDependencias)
#include "tst_Dependencias.moc"
