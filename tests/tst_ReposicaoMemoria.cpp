#include "BdTeste.h"
#include "CopiasTeste.h"
#include "DatabaseManager.h"
#include "MemoriaDoSistema.h"
#include "PastaTeste.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

// A restore fills page caches on the heap, memory the kernel cannot take
// back: on a terminal without swap, or under a control group's limit, more
// than the system gives ends the program in the middle of the restore. The
// test restores a backup in a program of its own placed in a control group
// whose limit is about three quarters of the backup's size (as 768 MiB is of
// a store of 1 GB), and that restore must answer as one without a limit
// does and leave the store as it does.
namespace {
// The variables that put this program in the role of the restoring one: the
// group's list of processes to join, the store and the backup.
const char *const VAR_GRUPO = "VELMORANTE_TESTE_GRUPO";
const char *const VAR_BASE = "VELMORANTE_TESTE_BASE";
const char *const VAR_BACKUP = "VELMORANTE_TESTE_BACKUP";

// The backup's size, of which the limit is three quarters.
const int LASTRO_MB = 96;

// How long the restoring program may take: a third of CTest's limit for the
// whole test, which its own restore and its store's building share.
const int ESPERA_DA_REPOSICAO_MS = 100 * 1000;

// The groups' names: this test's, followed by the process that made it.
const QString PREFIXO_DO_GRUPO = QStringLiteral("velmorante-teste-");

// The config rows each restore writes anew: its mark and the block on
// synchronisation.
const char *const CONFIG_DA_REPOSICAO = "('reposicao_marca', 'sync_bloqueado', 'sync_bloqueado_motivo')";

// The restore, as the restoring program: it joins the group, then restores;
// it prints what the system gives it once there, then the restore's error.
int reporNoGrupo()
{
    QFile procs(qEnvironmentVariable(VAR_GRUPO));
    if (!procs.open(QIODevice::WriteOnly) || procs.write(QByteArray::number(qint64(getpid()))) < 0 || !procs.flush()) {
        printf("could not join the group: %s\n", qPrintable(procs.errorString()));
        return 3;
    }
    procs.close();
    printf("disponivel %lld\n", static_cast<long long>(MemoriaDoSistema::disponivel()));
    DatabaseManager db;
    if (!db.conectarSqlite(qEnvironmentVariable(VAR_BASE))) {
        printf("could not open the store: %s\n", qPrintable(db.ultimoErro()));
        return 2;
    }
    QString erro;
    const bool ok = db.reporBackup(qEnvironmentVariable(VAR_BACKUP), erro);
    db.desligar();
    printf("%s\n", qPrintable(erro));
    return ok ? 0 : 1;
}

// A memory control group of its own, under this process's, removed with
// it, its processes ended first: cgroup v1's memory hierarchy, else v2's.
// Not made when the system gives none that this process may create. The
// groups an earlier run left, killed before it could remove them, go first.
class GrupoDeMemoria
{
public:
    explicit GrupoDeMemoria(qint64 limite)
    {
        const QString nome = QLatin1Char('/') + PREFIXO_DO_GRUPO + QString::number(getpid());
        for (const bool v2 : {false, true}) {
            const QString pai = grupoDoProcesso(v2);
            if (pai.isEmpty())
                continue;
            removerDeixados(pai);
            m_pasta = pai + nome;
            if (!QDir().mkdir(m_pasta)) {
                m_motivo += QStringLiteral("cannot create %1; ").arg(m_pasta);
                m_pasta.clear();
                continue;
            }
            if (escrever(v2 ? "memory.max" : "memory.limit_in_bytes", QByteArray::number(limite)))
                return;
            m_motivo += QStringLiteral("cannot set the memory limit of %1; ").arg(m_pasta);
            QDir().rmdir(m_pasta);
            m_pasta.clear();
        }
        if (m_motivo.isEmpty())
            m_motivo = QStringLiteral("no memory control group is mounted for this process");
    }
    ~GrupoDeMemoria()
    {
        if (!m_pasta.isEmpty())
            remover(m_pasta);
    }
    GrupoDeMemoria(const GrupoDeMemoria &) = delete;
    GrupoDeMemoria &operator=(const GrupoDeMemoria &) = delete;

    bool criado() const { return !m_pasta.isEmpty(); }
    QString motivo() const { return m_motivo; }
    QString processos() const { return m_pasta + QStringLiteral("/cgroup.procs"); }

private:
    // The folder of this process's group in v1's memory hierarchy or in v2's.
    static QString grupoDoProcesso(bool v2)
    {
        const QString raiz = v2 ? (QFile::exists(QStringLiteral("/sys/fs/cgroup/cgroup.controllers"))
                                       ? QStringLiteral("/sys/fs/cgroup")
                                       : QStringLiteral("/sys/fs/cgroup/unified"))
                                : QStringLiteral("/sys/fs/cgroup/memory");
        QFile grupos(QStringLiteral("/proc/self/cgroup"));
        if (!grupos.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &linha : grupos.readAll().split('\n')) {
            const QList<QByteArray> campos = linha.split(':');
            if (campos.size() < 3)
                continue;
            const bool serve = v2 ? campos.at(0) == "0" : campos.at(1).split(',').contains("memory");
            const QString pasta = raiz + QString::fromUtf8(campos.at(2)).replace(QRegularExpression("/$"), QString());
            if (serve && QFile::exists(pasta + QStringLiteral("/cgroup.procs")))
                return pasta;
        }
        return {};
    }
    // A group whose every process is killed, waited for until it holds
    // none, within a bound, and then removed.
    static void remover(const QString &pasta)
    {
        QFile procs(pasta + QStringLiteral("/cgroup.procs"));
        for (int vez = 0; vez < 100 && procs.open(QIODevice::ReadOnly); ++vez) {
            const QList<QByteArray> pids = procs.readAll().split('\n');
            procs.close();
            bool algum = false;
            for (const QByteArray &pid : pids) {
                if (pid.toLongLong() > 0) {
                    ::kill(pid_t(pid.toLongLong()), SIGKILL);
                    algum = true;
                }
            }
            if (!algum)
                break;
            QThread::msleep(20);
        }
        QDir().rmdir(pasta);
    }
    // The groups of this test whose process is gone.
    static void removerDeixados(const QString &pai)
    {
        const QStringList grupos = QDir(pai).entryList({PREFIXO_DO_GRUPO + QLatin1Char('*')}, QDir::Dirs);
        for (const QString &grupo : grupos) {
            const pid_t dono = pid_t(grupo.mid(PREFIXO_DO_GRUPO.size()).toLongLong());
            if (dono > 0 && ::kill(dono, 0) != 0 && errno == ESRCH)
                remover(pai + QLatin1Char('/') + grupo);
        }
    }
    bool escrever(const char *ficheiro, const QByteArray &valor)
    {
        QFile f(m_pasta + QLatin1Char('/') + QLatin1String(ficheiro));
        return f.open(QIODevice::WriteOnly) && f.write(valor) == valor.size() && f.flush();
    }

    QString m_pasta;
    QString m_motivo;
};

// What a store holds, read on a connection of its own: its schema and every
// row of every table, the rows each restore writes anew left out.
QByteArray conteudo(const QString &caminho)
{
    sqlite3 *db = nullptr;
    QCryptographicHash soma(QCryptographicHash::Sha1);
    if (sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    QStringList tabelas;
    const auto ler = [&](const QByteArray &sql, bool eTabelas) {
        sqlite3_stmt *q = nullptr;
        bool ok = sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr) == SQLITE_OK;
        int rc;
        while (ok && (rc = sqlite3_step(q)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(q); ++c) {
                const QByteArray valor(static_cast<const char *>(sqlite3_column_blob(q, c)), sqlite3_column_bytes(q, c));
                soma.addData(QByteArray::number(sqlite3_column_type(q, c)) + ':' + valor + '|');
                if (eTabelas)
                    tabelas << QString::fromUtf8(valor);
            }
        }
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(q);
        return ok;
    };
    bool ok = ler("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name", true);
    tabelas = tabelas.filter(QRegularExpression("^\\w+$"));
    for (const QString &tabela : std::as_const(tabelas)) {
        QByteArray sql = "SELECT * FROM \"" + tabela.toUtf8() + '"';
        if (tabela == QLatin1String("config"))
            sql += QByteArray(" WHERE chave NOT IN ") + CONFIG_DA_REPOSICAO;
        ok = ok && ler(sql + " ORDER BY rowid", false);
    }
    sqlite3_close(db);
    return ok ? soma.result() : QByteArray();
}
} // namespace

class TesteReposicaoMemoria : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reposicaoDentroDoLimiteDoGrupo();

private:
    CopiasTeste::LojaComBackup m_loja;
};

void TesteReposicaoMemoria::initTestCase()
{
    QVERIFY(m_loja.preparar(LASTRO_MB));
}

// The same backup restored without a limit, in this program, and by a
// program in a control group whose limit is three quarters of the backup:
// that program lives to its end, sees the limit, answers as this one does,
// and leaves the store with the same content.
void TesteReposicaoMemoria::reposicaoDentroDoLimiteDoGrupo()
{
    const qint64 tamanho = QFileInfo(m_loja.backup()).size();
    QVERIFY(tamanho >= LASTRO_MB * 1024 * 1024);
    const qint64 limite = tamanho * 3 / 4;
    GrupoDeMemoria grupo(limite);
    if (!grupo.criado())
        QSKIP(qPrintable(QStringLiteral("no memory control group could be made: ") + grupo.motivo()));

    BdTeste semLimite(m_loja.base());
    QString erro;
    QVERIFY2(semLimite.db()->reporBackup(m_loja.backup(), erro), qPrintable(erro));
    semLimite.db()->desligar();

    QTemporaryDir pasta(PastaTeste::modelo());
    const QString base = pasta.filePath(QStringLiteral("loja.sqlite"));
    QVERIFY(QFile::copy(m_loja.base(), base));
    QProcess reposicao;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(VAR_GRUPO, grupo.processos());
    ambiente.insert(VAR_BASE, base);
    ambiente.insert(VAR_BACKUP, m_loja.backup());
    reposicao.setProcessEnvironment(ambiente);
    reposicao.setProcessChannelMode(QProcess::MergedChannels);
    reposicao.start(QCoreApplication::applicationFilePath(), {});
    const bool acabou = reposicao.waitForFinished(ESPERA_DA_REPOSICAO_MS);
    if (!acabou) {
        reposicao.kill();
        reposicao.waitForFinished(5000);
    }
    QVERIFY2(acabou, "the restore in the group did not end in time");
    const QByteArray dito = reposicao.readAll();
    QVERIFY2(reposicao.exitStatus() == QProcess::NormalExit, ("ended by a signal, out of memory: " + dito).constData());
    QVERIFY2(reposicao.exitCode() == 0, dito.constData());
    qint64 disponivel = 0;
    for (const QByteArray &linha : dito.split('\n'))
        if (linha.startsWith("disponivel "))
            disponivel = linha.mid(11).toLongLong();
    QVERIFY2(disponivel > 0 && disponivel <= limite, dito.constData());

    const QByteArray esperado = conteudo(semLimite.caminho());
    QVERIFY(!esperado.isEmpty());
    QCOMPARE(conteudo(base), esperado);
    QCOMPARE(CopiasTeste::documentosEm(base), 2);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(VAR_GRUPO))
        return reporNoGrupo();
    TesteReposicaoMemoria teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_ReposicaoMemoria.moc"
