#include "BdTeste.h"
#include "ChamadasABase.h"
#include "CopiasTeste.h"
#include "Relogio.h"
#include "VarrimentoEmPartes.h"

#include <QDeadlineTimer>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace CopiasTeste;

namespace {
// Another program as a shop's tool is: Python's sqlite3, which connects at
// its first statement and waits up to `espera` seconds for a lock another
// holds. Started before the restore, it is let in at one instant of it from
// whichever thread reaches that instant: plain descriptors and a process of
// the system's, no object of the toolkit's that belongs to a thread.
const char *const PROGRAMA = R"(
import sqlite3, sys
ligacao = None
for linha in sys.stdin:
    if ligacao is None:
        ligacao = sqlite3.connect(sys.argv[1], timeout=float(sys.argv[2]), isolation_level=None)
        print('entrou', flush=True)
    for lida in ligacao.execute(linha.strip().rstrip(';')).fetchall():
        print('|'.join(str(v) for v in lida), flush=True)
)";

// How long the other program waits for a lock: past the restore's own hold
// of the store on this small shop, so that one that comes while the restore
// holds the store gets in once it lets go.
const char *const ESPERA_DO_OUTRO = "2";

class ProgramaAoLado
{
public:
    ProgramaAoLado(const QString &caminho, QByteArray instrucoes)
        : m_instrucoes(std::move(instrucoes))
    {
        int entrada[2];
        int saida[2];
        if (pipe2(entrada, O_CLOEXEC) != 0 || pipe2(saida, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t accoes;
        posix_spawn_file_actions_init(&accoes);
        posix_spawn_file_actions_adddup2(&accoes, entrada[0], 0);
        posix_spawn_file_actions_adddup2(&accoes, saida[1], 1);
        const QByteArray base = caminho.toLocal8Bit();
        const char *argumentos[] = {"python3", "-c", PROGRAMA, base.constData(), ESPERA_DO_OUTRO, nullptr};
        if (posix_spawnp(&m_pid, "python3", &accoes, nullptr, const_cast<char **>(argumentos), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&accoes);
        ::close(entrada[0]);
        ::close(saida[1]);
        m_escrita = entrada[1];
        m_leitura = saida[0];
    }
    ~ProgramaAoLado()
    {
        largar();
        ::close(m_leitura);
    }
    ProgramaAoLado(const ProgramaAoLado &) = delete;
    ProgramaAoLado &operator=(const ProgramaAoLado &) = delete;

    // It runs its statements, and this returns once it ran all it could:
    // every one, or up to its error, or up to a lock it waits on.
    void entrar()
    {
        m_entrou = true;
        const QByteArray guiao = m_instrucoes + "SELECT 'pronto';\n";
        if (::write(m_escrita, guiao.constData(), size_t(guiao.size())) != guiao.size())
            return;
        const QDeadlineTimer prazo(20000);
        while (!prazo.hasExpired() && !pronto() && aCorrer() && !(m_saida.contains("entrou\n") && aDormir(m_pid)))
            ler(10);
    }
    bool entrou() const { return m_entrou; }
    // It ran every statement, or gave up, within its wait.
    bool assentar()
    {
        const QDeadlineTimer prazo(20000);
        while (!prazo.hasExpired() && !pronto() && aCorrer())
            ler(10);
        return pronto() || !aCorrer();
    }
    bool pronto() const { return m_saida.contains("pronto\n"); }
    QStringList gravadas() const
    {
        QStringList nomes;
        for (const QByteArray &linha : m_saida.split('\n'))
            if (linha.startsWith("gravada:"))
                nomes << QString::fromUtf8(linha.mid(8));
        return nomes;
    }
    // Ends, its open transaction undone, and lets the file go; killed if it
    // has not ended within its wait.
    void largar()
    {
        if (m_escrita >= 0)
            ::close(m_escrita);
        m_escrita = -1;
        const QDeadlineTimer prazo(20000);
        while (aCorrer() && !prazo.hasExpired())
            ler(10);
        if (aCorrer()) {
            ::kill(pid_t(m_pid), SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    bool aCorrer()
    {
        if (m_pid <= 0)
            return false;
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0)
            return true;
        ler(0);
        m_pid = -1;
        return false;
    }
    void ler(int ms)
    {
        pollfd p{m_leitura, POLLIN, 0};
        char bloco[4096];
        while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(m_leitura, bloco, sizeof bloco);
            if (n <= 0)
                break;
            m_saida.append(bloco, n);
            ms = 0;
        }
    }

    QByteArray m_instrucoes;
    QByteArray m_saida;
    pid_t m_pid = -1;
    int m_escrita = -1;
    int m_leitura = -1;
    std::atomic<bool> m_entrou{false};
};

enum Outro { DonoExclusivo, Escritor, Leitor };

// What each other program runs and then holds: the store locked for itself
// alone after its commit, as the tool that found the fault; a write of the
// default locking mode committed and a second one left open; a read.
QByteArray instrucoesDe(Outro outro)
{
    switch (outro) {
    case DonoExclusivo:
        return "PRAGMA locking_mode = EXCLUSIVE;\nBEGIN IMMEDIATE;\nINSERT INTO familias (nome) VALUES ('outro 1');\n"
               "COMMIT;\nSELECT 'gravada:outro 1';\n";
    case Escritor:
        return "BEGIN IMMEDIATE;\nINSERT INTO familias (nome) VALUES ('outro 1');\nCOMMIT;\n"
               "SELECT 'gravada:outro 1';\nBEGIN IMMEDIATE;\nINSERT INTO familias (nome) VALUES ('outro 2');\n";
    default:
        return "BEGIN;\nSELECT count(*) FROM docs;\n";
    }
}

// The docs a sale adds and the numbers it takes, read whole.
QString numeracao(BdTeste &bd)
{
    return bd.valor("SELECT count(DISTINCT numero) || '/' || count(*) || '/' || max(numero) FROM docs").toString();
}
} // namespace

class TesteReposicaoEmCadaChamada : public TesteComLoja
{
    Q_OBJECT
private slots:
    // The restore with another program coming before each of its calls on
    // the store's files, by program and by the journal the terminal runs in.
    void donoExclusivoEmWal_data() { chamadas(true); }
    void donoExclusivoEmWal() { outroAntesDaChamada(DonoExclusivo, true); }
    void donoExclusivoForaDoWal_data() { chamadas(false); }
    void donoExclusivoForaDoWal() { outroAntesDaChamada(DonoExclusivo, false); }
    void escritorEmWal_data() { chamadas(true); }
    void escritorEmWal() { outroAntesDaChamada(Escritor, true); }
    void escritorForaDoWal_data() { chamadas(false); }
    void escritorForaDoWal() { outroAntesDaChamada(Escritor, false); }
    void leitorEmWal_data() { chamadas(true); }
    void leitorEmWal() { outroAntesDaChamada(Leitor, true); }
    void leitorForaDoWal_data() { chamadas(false); }
    void leitorForaDoWal() { outroAntesDaChamada(Leitor, false); }

private:
    void chamadas(bool emWal);
    void outroAntesDaChamada(Outro outro, bool emWal);
};

// The restore traced once, alone, for the number of its calls on the store's
// files; a row for each, and one past the last. Between two of them nothing
// this process holds of the store changes: another program that comes
// anywhere between them meets what it meets before the second.
void TesteReposicaoEmCadaChamada::chamadas(bool emWal)
{
    static std::map<bool, int> contadas;
    if (!contadas.count(emWal)) {
        BdTeste bd(m_loja.base());
        if (!emWal)
            QVERIFY(religarForaDoWal(bd));
        const QByteArray base = bd.caminho().toLocal8Bit();
        ChamadasABase::vigiar(base.constData());
        QString erro;
        const bool feita = bd.db()->reporBackup(m_loja.backup(), erro);
        contadas[emWal] = ChamadasABase::contadas();
        ChamadasABase::vigiar(nullptr);
        QVERIFY2(feita, qPrintable(erro));
        qInfo("%s: %d calls on the store", emWal ? "WAL" : "rollback journal", contadas[emWal]);
    }
    QTest::addColumn<int>("chamada");
    const VarrimentoEmPartes::Parte parte = VarrimentoEmPartes::daVariavel("VELMORANTE_CHAMADAS_PARTE");
    for (int k = parte.primeira; k <= contadas[emWal] + 1; k += parte.passo)
        QTest::addRow("chamada %d", k) << k;
}

// Whatever instant another program takes the store at, the store is whole
// afterwards and holds the old content or the backup's, as the answer says.
// While the other holds it the terminal records nothing; once it lets go
// the same terminal sells on, and the store is still whole.
void TesteReposicaoEmCadaChamada::outroAntesDaChamada(Outro outro, bool emWal)
{
    QFETCH(int, chamada);
    BdTeste bd(m_loja.base());
    if (!emWal)
        QVERIFY(religarForaDoWal(bd));
    ProgramaAoLado lado(bd.caminho(), instrucoesDe(outro));
    const QByteArray base = bd.caminho().toLocal8Bit();
    ChamadasABase::vigiar(base.constData(), [&](int numero) {
        if (numero == chamada)
            lado.entrar();
    });
    QString erro;
    const bool feita = bd.db()->reporBackup(m_loja.backup(), erro);
    ChamadasABase::vigiar(nullptr);
    if (!lado.entrou())
        lado.entrar(); // this run made fewer calls: it comes right after
    QVERIFY(lado.assentar());
    QVERIFY(bd.db()->isConectado());
    QVERIFY2(!bd.db()->reposicaoIncerta(), qPrintable(erro));
    QVERIFY2(feita || !motivoDoUso(erro, bd.caminho()).isEmpty(), qPrintable(erro));

    // While it holds the store, a sale waits and is refused; a reader in
    // write-ahead logging keeps no writer out. The wait is not the subject.
    bd.exec("PRAGMA busy_timeout = 200");
    const bool vendidaAoLado = vender(bd, 1);
    bd.exec("PRAGMA busy_timeout = 5000");
    if (lado.pronto() && outro != Leitor)
        QVERIFY(!vendidaAoLado);
    const QStringList gravadas = lado.gravadas();
    const bool dentro = lado.pronto();
    lado.largar();
    qInfo("restore %s; the other program %s; a sale beside it %s", feita ? "done" : "refused",
          dentro ? "held the store" : "gave up", vendidaAoLado ? "stored" : "refused");

    QCOMPARE(verificacaoInteira(bd.caminho()), QString("ok"));
    const int documentos = (feita ? 2 : 7) + (vendidaAoLado ? 1 : 0);
    QCOMPARE(numeracao(bd), QString("%1/%1/%1").arg(documentos));
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), feita ? QString("1") : QString());
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    for (const QString &nome : gravadas) {
        const QString sql = QString(FAMILIAS_DO_OUTRO) + " AND nome = '" + nome + "'";
        QVERIFY2(bd.valor(sql).toInt() + (feita ? lerEm(anterior, sql).toInt() : 0) == 1, qPrintable(nome));
    }
    QCOMPARE(bd.valor(QString(FAMILIAS_DO_OUTRO) + " AND nome = 'outro 2'").toInt(), 0);

    QVERIFY(vender(bd, 1));
    QCOMPARE(numeracao(bd), QString("%1/%1/%1").arg(documentos + 1));
    QCOMPARE(verificacaoInteira(bd.caminho()), QString("ok"));
}

QTEST_MAIN(TesteReposicaoEmCadaChamada)
#include "tst_ReposicaoEmCadaChamada.moc"
