#include "BdTeste.h"
#include "CopiasTeste.h"
#include "EscritasDoProcesso.h"
#include "FluxosDoProcesso.h"
#include "VarrimentoEmPartes.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTest>

#include <cerrno>

// The test fails SQLite's writes to its folder one at a time, as a failing
// SD card (EIO) or a disk another program filled (ENOSPC) does. CTest runs it
// in parts side by side, each failing every write whose number, counted from
// 1, is its part (VELMORANTE_ESCRITAS_PARTE, "k/n": the k-th of every n), so
// that together they fail every write. A write that failed is not on disk,
// but nothing of that hangs on a flush: the flushes are skipped, which keeps
// the many restores off a busy disk.
namespace {
QMutex g_trinco;
int g_escritas = 0;
QStringList g_ficheiros; // the file of each write counted, in order

// Counts SQLite's writes to files of `pasta` for as long as it lives,
// failing the `falharNo`-th with `erro`, and with `emDiante` every write
// after it too, as a disk that stopped working.
class EscritasVigiadas
{
public:
    EscritasVigiadas(const QString &pasta, int falharNo, int erro, bool emDiante)
    {
        {
            QMutexLocker trinco(&g_trinco);
            g_ficheiros.clear();
            g_escritas = 0;
        }
        const QString dentro = QDir(pasta).canonicalPath() + QLatin1Char('/');
        m_tomadas = EscritasDoProcesso::desviar([=](int fd, const std::function<ssize_t()> &real) {
            const QString ficheiro = CopiasTeste::ficheiroDoDescritor(fd);
            if (!ficheiro.startsWith(dentro))
                return real();
            QMutexLocker trinco(&g_trinco);
            g_ficheiros << ficheiro;
            const int n = ++g_escritas;
            if (n == falharNo || (emDiante && n >= falharNo)) {
                errno = erro;
                return ssize_t(-1);
            }
            trinco.unlock();
            return real();
        });
    }
    ~EscritasVigiadas() { EscritasDoProcesso::desviar({}); }
    EscritasVigiadas(const EscritasVigiadas &) = delete;
    EscritasVigiadas &operator=(const EscritasVigiadas &) = delete;

    bool tomadas() const { return m_tomadas; }
    int contadas() const
    {
        QMutexLocker trinco(&g_trinco);
        return g_escritas;
    }
    QString ficheiro(int n) const
    {
        QMutexLocker trinco(&g_trinco);
        return QFileInfo(g_ficheiros.value(n - 1)).fileName();
    }

private:
    bool m_tomadas = false;
};
} // namespace

using namespace CopiasTeste;

class TesteReposicaoEscritas : public TesteComLoja
{
    Q_OBJECT
public:
    TesteReposicaoEscritas()
    {
        FluxosDoProcesso::desviar([](int, const std::function<int()> &) { return 0; });
        VarrimentoEmPartes::naSuaCpu(m_parte);
    }

private slots:
    void cadaEscritaFalhadaDizOQueABaseTem_data();
    void cadaEscritaFalhadaDizOQueABaseTem();
    void cadaEscritaFalhadaDoBackupFalhaOBackup_data();
    void cadaEscritaFalhadaDoBackupFalhaOBackup();

private:
    const VarrimentoEmPartes::Parte m_parte = VarrimentoEmPartes::daVariavel("VELMORANTE_ESCRITAS_PARTE");
};

void TesteReposicaoEscritas::cadaEscritaFalhadaDizOQueABaseTem_data()
{
    QTest::addColumn<int>("erro");
    QTest::addColumn<bool>("emDiante");
    QTest::newRow("one write fails: a failing card") << EIO << false;
    QTest::newRow("the card fails from that write until the restore answers") << EIO << true;
    QTest::newRow("one write fails: another program filled the disk") << ENOSPC << false;
    QTest::newRow("the disk is full from that write until the restore answers") << ENOSPC << true;
}

// Every write a restore makes fails in turn: of the store, its journal, the
// kept copy and the checked copy. Whatever the restore answers is what the
// store then holds, every document is in the store or in the kept copy, and
// once the disk works again the terminal sells on.
void TesteReposicaoEscritas::cadaEscritaFalhadaDizOQueABaseTem()
{
    QFETCH(int, erro);
    QFETCH(bool, emDiante);
    int respostas[3] = {0, 0, 0};
    for (int n = m_parte.primeira;; n += m_parte.passo) {
        BdTeste bd(m_loja.base());
        bool ok = false;
        QString texto;
        int contadas = 0;
        QString falhada;
        {
            EscritasVigiadas escritas(bd.pasta(), n, erro, emDiante);
            QVERIFY(escritas.tomadas());
            ok = bd.db()->reporBackup(m_loja.backup(), texto);
            contadas = escritas.contadas();
            falhada = escritas.ficheiro(n);
        }
        if (contadas < n) {
            // No write left to fail: the restore went through.
            QVERIFY2(ok, qPrintable(texto));
            break;
        }
        conferirResposta(bd, ok, texto, QStringLiteral("write %1 (%2): %3").arg(n).arg(falhada, texto).toUtf8(),
                         respostas);
        if (QTest::currentTestFailed())
            return;
    }
    // Few writes come after the commit stood, so a part may meet no restore
    // answered done; every part meets failed ones.
    QVERIFY2(respostas[RespostaFalhada] > 0, qPrintable(QStringLiteral("%1 failed").arg(respostas[RespostaFalhada])));
}

void TesteReposicaoEscritas::cadaEscritaFalhadaDoBackupFalhaOBackup_data()
{
    QTest::addColumn<int>("erro");
    QTest::addColumn<bool>("emDiante");
    QTest::newRow("one write fails: a failing card") << EIO << false;
    QTest::newRow("the disk is full from that write on") << ENOSPC << true;
}

// A backup whose copy meets a failed write says it failed and leaves no
// part of itself; the store sells on, and once the disk works the same
// backup is made whole.
void TesteReposicaoEscritas::cadaEscritaFalhadaDoBackupFalhaOBackup()
{
    QFETCH(int, erro);
    QFETCH(bool, emDiante);
    BdTeste bd(m_loja.base());
    const QString backups = bd.pasta() + "/backups";
    for (int n = m_parte.primeira;; n += m_parte.passo) {
        bool ok = false;
        QString caminho;
        QString texto;
        int contadas = 0;
        {
            EscritasVigiadas escritas(bd.pasta(), n, erro, emDiante);
            ok = bd.db()->fazerBackupManual("noite", caminho, texto);
            contadas = escritas.contadas();
        }
        if (contadas < n) {
            QVERIFY2(ok, qPrintable(texto));
            QCOMPARE(documentosEm(caminho), bd.contar("docs"));
            break;
        }
        const QByteArray onde = QStringLiteral("write %1: %2").arg(n).arg(texto).toUtf8();
        QVERIFY2(!ok && !texto.isEmpty(), onde.constData());
        QVERIFY2(todosOsFicheiros(backups).isEmpty(), (onde + todosOsFicheiros(backups).join(", ").toUtf8()).constData());
        QVERIFY2(restosAoLado(bd.pasta()).isEmpty(), onde.constData());
        QVERIFY2(vender(bd, 1), onde.constData());
    }
}

QTEST_MAIN(TesteReposicaoEscritas)
#include "tst_ReposicaoEscritas.moc"
