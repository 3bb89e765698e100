#include "Arranque.h"
#include "CapturaLog.h"
#include "BdTeste.h"
#include "LojaDeVendas.h"
#include "DatabaseManager.h"
#include "EscritasDoSistema.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "MainWindow.h"
#include "OperacoesFicheiroRegistadas.h"
#include "TrincoPastaDados.h"

#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// What flock answers in this process while it is set: a file system that
// keeps no locks answers so.
int g_flockRecusado = 0;
}

extern "C" int flock(int fd, int operacao)
{
    if (g_flockRecusado != 0) {
        errno = g_flockRecusado;
        return -1;
    }
    return int(syscall(SYS_flock, fd, operacao));
}

namespace {
void escrever(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The start-up of this process, as the program runs it. Should it get as far
// as the event loop, the loop ends with 2 instead of waiting for a person.
int arrancarSemEsperar()
{
    QTimer guarda;
    QObject::connect(&guarda, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    guarda.start(100);
    return Arranque::arrancar(*qApp);
}

// The real program, headless, as if run from an AppImage in `pasta`.
void iniciarPrograma(QProcess &programa, const QString &pasta)
{
    auto ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("APPIMAGE", pasta + "/p.AppImage");
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    programa.setProcessEnvironment(ambiente);
    programa.start(VELMORANTE_EXE, {});
}

// Whether the process `pid` has the file `caminho` open.
bool temAberto(qint64 pid, const QString &caminho)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == caminho)
            return true;
    return false;
}

// The state the system gives the process `pid` ('R', 'S', 'Z' …).
char estadoDoProcesso(qint64 pid)
{
    const QByteArray stat = ler(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype fim = stat.lastIndexOf(')');
    return fim < 0 || fim + 2 >= stat.size() ? '?' : stat.at(fim + 2);
}

// The real program, headless, in a process of its own that nobody reaps
// until the test does: QProcess would reap it as soon as it ends.
pid_t iniciarSemColher(const QString &pasta)
{
    const QByteArray exe = VELMORANTE_EXE;
    const QByteArray appImage = (pasta + "/p.AppImage").toUtf8();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nada = ::open("/dev/null", O_WRONLY);
        ::dup2(nada, STDOUT_FILENO);
        ::dup2(nada, STDERR_FILENO);
        ::setenv("APPIMAGE", appImage.constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(exe.constData(), exe.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// This process's start-up in a child, killed by the system at its first
// write to the data folder's lock file, as a power cut there leaves it.
// True when it died so, and not otherwise.
bool morrerNaPrimeiraEscritaDoTrinco()
{
    GuiaoDialogos guiao; // a start that went on past the lock meets no person
    const QString trinco = Arranque::caminhoTrinco();
    const pid_t pid = ::fork();
    if (pid == 0) {
        EscritasDoSistema::desviar([trinco](int fd, const std::function<ssize_t()> &real) -> ssize_t {
            if (EscritasDoSistema::caminhoDe(fd) == trinco)
                ::raise(SIGKILL);
            return real();
        });
        arrancarSemEsperar();
        ::_exit(3);
    }
    int estado = 0;
    return pid > 0 && ::waitpid(pid, &estado, 0) == pid && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
}

// Waits for the program to have its store open in write-ahead logging, for as
// long as a loaded machine takes; false when it ended first.
bool esperarBaseAberta(QProcess &programa, const QString &base)
{
    while (!QFileInfo::exists(base + "-shm")) {
        if (programa.state() == QProcess::NotRunning)
            return QFileInfo::exists(base + "-shm");
        QTest::qWait(50);
    }
    return true;
}
}

class TesteArranque : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv("APPIMAGE"); }
    void pastaDados_data();
    void pastaDados();
    void moverBaseAntigaComCompanheiros();
    void moverBaseAntigaCommitDoWal();
    void naoMoveQuandoJaExiste();
    void falhaAoMoverRecusa();
    void abrirFalhaMostraCaixaCritica();
    void programaCriaBaseAoLadoDaAppImage();
    void executarMostraEcraCheioESaiAoConfirmar();
    void segundoProgramaNaMesmaPastaRecusado();
    void trincoDeQuemJaNaoCorre_data();
    void trincoDeQuemJaNaoCorre();
    void arranquesAosParesSoUmAbre();
    void pastaDeDadosSoDeLeitura_data();
    void pastaDeDadosSoDeLeitura();
    void trincoDeProgramaMortoNumDiscoSemEscrita_data();
    void trincoDeProgramaMortoNumDiscoSemEscrita();
    void pastaDadosImpossivelDizPorque_data();
    void pastaDadosImpossivelDizPorque();
    void walDeOutraLojaPostoDeParte();
    void moverComFluxos_data();
    void moverComFluxos();
    void copiasIncompletasRemovidasAoArrancar();
    void pastaDadosCriadaComFluxo_data();
    void pastaDadosCriadaComFluxo();
    void trincoInutilDizOQueFazer_data();
    void trincoInutilDizOQueFazer();
    void programaIniciadoNaoPrendeAPasta();
};

void TesteArranque::pastaDados_data()
{
    QTest::addColumn<bool>("definida");
    QTest::addColumn<bool>("vazia");
    QTest::newRow("APPIMAGE definida") << true << false;
    QTest::newRow("APPIMAGE vazia") << true << true;
    QTest::newRow("APPIMAGE ausente") << false << false;
}

void TesteArranque::pastaDados()
{
    QFETCH(bool, definida);
    QFETCH(bool, vazia);
    QTemporaryDir dir;
    if (definida)
        qputenv("APPIMAGE", vazia ? QByteArray() : (dir.path() + "/sub/../caixa.AppImage").toUtf8());
    const QString esperada = (definida && !vazia)
        ? dir.path() + "/data"
        : QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..") + "/data";
    const bool existia = QFileInfo::exists(esperada);
    QCOMPARE(pos_pastaDados(), esperada);
    QVERIFY(QFileInfo(esperada).isDir());
    if (definida && !vazia) {
        const auto p = QFileInfo(esperada).permissions();
        QVERIFY(!(p & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther)));
    }
    if (!existia && !(definida && !vazia))
        QDir(esperada).removeRecursively();
    // The older location never follows APPIMAGE.
    QCOMPARE(Arranque::caminhoBaseDadosAntiga(),
             QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..") + "/loja.sqlite");
}

void TesteArranque::moverBaseAntigaComCompanheiros()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/data");
    const QString antiga = dir.path() + "/loja.sqlite";
    const QString nova = dir.path() + "/data/loja.sqlite";
    escrever(antiga, "");   // an empty file is a valid, empty database
    escrever(antiga + "-shm", "shm");
    CapturaLog log;
    QVERIFY(Arranque::moverBaseDadosAntiga(antiga, nova));
    QVERIFY(QFileInfo::exists(nova));
    QVERIFY(!QFileInfo::exists(antiga));
    QVERIFY(!QFileInfo::exists(antiga + "-shm"));
    QVERIFY(log.contem("DB: loja.sqlite movido para " + dir.path() + "/data (deploy reorganizado)."));
}

void TesteArranque::moverBaseAntigaCommitDoWal()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/data");
    const QString antiga = dir.path() + "/loja.sqlite";
    const QString nova = dir.path() + "/data/loja.sqlite";
    {
        // A committed row still in the old "-wal": keep the connection open
        // while the move runs, as a crashed older install would leave it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "antiga");
        db.setDatabaseName(antiga);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("PRAGMA journal_mode = WAL"));
        QVERIFY(q.exec("PRAGMA wal_autocheckpoint = 0"));
        // An older store (it has `config`), so the connect does not provision it.
        QVERIFY(q.exec("CREATE TABLE config (chave VARCHAR(60) PRIMARY KEY, valor TEXT)"));
        QVERIFY(q.exec("CREATE TABLE docs (id INTEGER)"));
        QVERIFY(q.exec("INSERT INTO docs VALUES (42)"));
        QVERIFY(QFileInfo(antiga + "-wal").size() > 0);
        QVERIFY(Arranque::moverBaseDadosAntiga(antiga, nova));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("antiga");
    QFile::remove(nova + "-wal");
    QFile::remove(nova + "-shm");
    DatabaseManager db;
    QVERIFY(db.conectarSqlite(nova));
    QSqlQuery q(db.ligacao());
    QVERIFY(q.exec("SELECT id FROM docs"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 42);
}

void TesteArranque::naoMoveQuandoJaExiste()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/data");
    const QString antiga = dir.path() + "/loja.sqlite";
    const QString nova = dir.path() + "/data/loja.sqlite";
    escrever(antiga, "antiga");
    escrever(nova, "nova");
    CapturaLog log;
    QVERIFY(Arranque::moverBaseDadosAntiga(antiga, nova));
    QCOMPARE(ler(antiga), QByteArray("antiga"));
    QCOMPARE(ler(nova), QByteArray("nova"));
    QVERIFY(log.linhas().isEmpty());
}

void TesteArranque::falhaAoMoverRecusa()
{
    QTemporaryDir dir;
    const QString antiga = dir.path() + "/loja.sqlite";
    const QString nova = dir.path() + "/nao/existe/loja.sqlite"; // rename cannot create folders
    escrever(antiga, "");
    CapturaLog log;
    QVERIFY(!Arranque::moverBaseDadosAntiga(antiga, nova));
    QVERIFY(QFileInfo::exists(antiga));
    QVERIFY(log.contem("DB: falha ao mover loja.sqlite para " + dir.path() + "/nao/existe — a verificar manualmente."));
}

void TesteArranque::abrirFalhaMostraCaixaCritica()
{
    QTemporaryDir dir;
    // "data" is a plain file, so the data folder cannot exist (root ignores modes).
    escrever(dir.path() + "/data", "x");
    qputenv("APPIMAGE", (dir.path() + "/p.AppImage").toUtf8());
    GuiaoDialogos guiao;
    DatabaseManager db;
    QVERIFY(!Arranque::abrirBaseDados(db));
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, QString("Erro de ligação"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    QCOMPARE(guiao.ultimo().texto, "Não foi possível abrir a base de dados local.\n\nFicheiro tentado: "
                                       + dir.path() + "/data/loja.sqlite\n\nErro: " + db.ultimoErro());
    QVERIFY(!db.ultimoErro().isEmpty());
}

void TesteArranque::programaCriaBaseAoLadoDaAppImage()
{
    QTemporaryDir dir;
    QProcess programa;
    iniciarPrograma(programa, dir.path());
    QVERIFY(programa.waitForStarted());
    const QString base = dir.path() + "/data/loja.sqlite";
    QVERIFY(esperarBaseAberta(programa, base));
    QVERIFY(QFileInfo::exists(base));
    QVERIFY(QFileInfo::exists(base + "-wal"));
    programa.kill();
    programa.waitForFinished();
}

void TesteArranque::executarMostraEcraCheioESaiAoConfirmar()
{
    QTemporaryDir dir;
    qputenv("APPIMAGE", (dir.path() + "/p.AppImage").toUtf8());
    auto *db = new DatabaseManager;
    QVERIFY(Arranque::abrirBaseDados(*db));
    GuiaoDialogos guiao;
    bool ecraCheio = false;
    QTimer::singleShot(200, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *janela = qobject_cast<MainWindow *>(w)) {
                ecraCheio = janela->isFullScreen();
                guiao.clicar(t("app.sim"));
                janela->close();
            }
    });
    const int codigo = Arranque::executar(*qApp, db);
    QCOMPARE(codigo, 0);
    QVERIFY(ecraCheio);
    QCOMPARE(guiao.ultimo().texto, t("app.sair_pergunta"));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty()); // database closed and removed
}

// Two programs on one data folder numbered the same bill twice. While one
// runs, another is refused with a box naming the folder; once it is gone
// (killed, its lock left behind), the folder is free again.
void TesteArranque::segundoProgramaNaMesmaPastaRecusado()
{
    QTemporaryDir dir;
    QProcess programa;
    iniciarPrograma(programa, dir.path());
    QVERIFY(programa.waitForStarted());
    QVERIFY(esperarBaseAberta(programa, dir.path() + "/data/loja.sqlite"));

    qputenv("APPIMAGE", (dir.path() + "/p.AppImage").toUtf8());
    GuiaoDialogos guiao;
    QCOMPARE(arrancarSemEsperar(), 1);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    QVERIFY2(guiao.ultimo().texto.startsWith("O programa já está aberto com a pasta de dados " + dir.path() + "/data."),
             qPrintable(guiao.ultimo().texto));

    programa.kill();
    QVERIFY(programa.waitForFinished());
    QVERIFY(QFileInfo::exists(Arranque::caminhoTrinco()));
    TrincoPastaDados trinco(Arranque::caminhoTrinco());
    QVERIFY(Arranque::bloquearPastaDados(trinco));
    QCOMPARE(guiao.quantos(), 1);
}

void TesteArranque::trincoDeQuemJaNaoCorre_data()
{
    QTest::addColumn<QString>("deixado"); // what the gone program left
    QTest::newRow("ficheiro vazio") << "vazio";
    QTest::newRow("lixo") << "lixo";
    QTest::newRow("processo -1") << "-1";
    QTest::newRow("número de um programa aberto noutra pasta") << "outro vivo";
    QTest::newRow(".rmlock deixado") << "rmlock";
    QTest::newRow("morto na primeira escrita") << "primeira escrita";
    QTest::newRow("morto e por colher") << "por colher";
}

// A lock file a program left when it stopped (a kill, a power cut between
// the file's creation and its first write) refused every later start for
// ever, with a disk that could not make a file: the disk was fine. A program
// that is gone holds nothing, whatever its file says, and the next start
// takes the folder, naming itself in the file.
void TesteArranque::trincoDeQuemJaNaoCorre()
{
    QFETCH(QString, deixado);
    QTemporaryDir dir;
    const QString dados = dir.path() + "/data";
    const QString trinco = dados + "/loja.lock";
    QVERIFY(QDir().mkpath(dados));
    qputenv("APPIMAGE", (dir.path() + "/p.AppImage").toUtf8());
    const QByteArray maquina = QSysInfo::machineHostName().toUtf8();
    QTemporaryDir outraLoja;
    QProcess outro;
    pid_t porColher = 0;
    auto colher = qScopeGuard([&] {
        outro.kill();
        outro.waitForFinished();
        if (porColher > 0) {
            ::kill(porColher, SIGKILL);
            ::waitpid(porColher, nullptr, 0);
        }
    });
    if (deixado == "vazio") {
        escrever(trinco, "");
    } else if (deixado == "lixo") {
        escrever(trinco, QByteArray("\x00\xff\x13lixo\n\n\xfe", 9));
    } else if (deixado == "-1") {
        escrever(trinco, "-1\n" + maquina + "\n\n");
    } else if (deixado == "outro vivo") {
        // After a power cut its number may be that of a program running now.
        QVERIFY(outraLoja.isValid());
        iniciarPrograma(outro, outraLoja.path());
        QVERIFY(outro.waitForStarted());
        QVERIFY(esperarBaseAberta(outro, outraLoja.path() + "/data/loja.sqlite"));
        escrever(trinco, QByteArray::number(outro.processId()) + "\nvelmorante-pos\n" + maquina + "\n");
    } else if (deixado == "rmlock") {
        QProcess terminado; // its number names no process any more
        terminado.start("true", {});
        QVERIFY(terminado.waitForStarted());
        const qint64 pid = terminado.processId();
        QVERIFY(terminado.waitForFinished());
        escrever(trinco, QByteArray::number(pid) + "\nvelmorante-pos\n" + maquina + "\n");
        escrever(trinco + ".rmlock", "");
    } else if (deixado == "primeira escrita") {
        QVERIFY(morrerNaPrimeiraEscritaDoTrinco());
        QVERIFY(QFileInfo::exists(trinco));
        QCOMPARE(QFileInfo(trinco).size(), 0);
    } else {
        porColher = iniciarSemColher(dir.path());
        QVERIFY(porColher > 0);
        while (!temAberto(porColher, dados + "/loja.sqlite")) {
            QVERIFY2(estadoDoProcesso(porColher) != 'Z', "the program ended before it opened its store");
            QTest::qWait(20);
        }
        QCOMPARE(::kill(porColher, SIGKILL), 0);
        while (estadoDoProcesso(porColher) != 'Z')
            QTest::qWait(20);
    }
    GuiaoDialogos guiao;

    QCOMPARE(arrancarSemEsperar(), 2); // the event loop ran: the folder and the store were taken
    for (const GuiaoDialogos::Registo &caixa : guiao.registos())
        QVERIFY2(caixa.icone != QMessageBox::Critical, qPrintable(caixa.texto));
    QCOMPARE(ler(trinco), QByteArray::number(QCoreApplication::applicationPid()) + "\n" + maquina + "\n");
}

// Two programs started together over a lock a killed one left: in a pair the
// loser once gave a failing disk as its reason. In each of 25 pairs exactly
// one opens the store, and the other, which never opens it, says the folder
// is already open.
void TesteArranque::arranquesAosParesSoUmAbre()
{
    QTemporaryDir dir;
    const QString dados = dir.path() + "/data";
    const QString base = dados + "/loja.sqlite";
    QVERIFY(QDir().mkpath(dados));
    escrever(dados + "/loja.lock", "-1\n\n\n");
    const QByteArray recusa = "Arranque recusado: O programa já está aberto com a pasta de dados " + dados.toUtf8() + ".";
    enum Estado { Aguarda, Abriu, Recusou, Terminou };
    for (int par = 1; par <= 25; ++par) {
        QProcess programas[2];
        QByteArray erros[2];
        qint64 pids[2];
        for (int i = 0; i < 2; ++i)
            iniciarPrograma(programas[i], dir.path());
        for (int i = 0; i < 2; ++i) {
            QVERIFY(programas[i].waitForStarted());
            pids[i] = programas[i].processId();
        }
        auto matar = qScopeGuard([&] {
            for (QProcess &p : programas) {
                p.kill();
                p.waitForFinished();
            }
        });
        auto estado = [&](int i) {
            erros[i] += programas[i].readAllStandardError();
            if (erros[i].contains("Arranque recusado"))
                return Recusou;
            if (temAberto(pids[i], base))
                return Abriu;
            return programas[i].state() == QProcess::NotRunning ? Terminou : Aguarda;
        };
        // A bound for a machine that never lets them answer, not a timing.
        const QDeadlineTimer limite(120000);
        Estado estados[2] = {Aguarda, Aguarda};
        while ((estados[0] = estado(0)) == Aguarda || (estados[1] = estado(1)) == Aguarda) {
            QVERIFY2(!limite.hasExpired(), qPrintable(QString("pair %1: no answer").arg(par)));
            QTest::qWait(20);
        }
        const QString relato = QString("pair %1: %2 / %3\n%4\n%5").arg(par).arg(estados[0]).arg(estados[1])
                                   .arg(QString::fromUtf8(erros[0]), QString::fromUtf8(erros[1]));
        QVERIFY2((estados[0] == Abriu && estados[1] == Recusou) || (estados[0] == Recusou && estados[1] == Abriu),
                 qPrintable(relato));
        const int vencido = estados[0] == Recusou ? 0 : 1;
        QVERIFY2(erros[vencido].contains(recusa), qPrintable(relato));
        QVERIFY2(!temAberto(pids[vencido], base), qPrintable(relato));
    }
}

void TesteArranque::pastaDeDadosSoDeLeitura_data()
{
    QTest::addColumn<QString>("antes"); // the data folder's state when its disk turned read-only
    QTest::newRow("pasta com trinco deixado") << "trinco";
    QTest::newRow("pasta sem trinco") << "pasta";
    QTest::newRow("pasta por criar") << "nada";
    QTest::newRow("programa aberto") << "programa";
}

// A failing disk usually turns read-only; the start said a bare "Read-only
// file system". It names the disk's failure, the data folder and what to do,
// as for a failing write; a program still running there stays "already open".
void TesteArranque::pastaDeDadosSoDeLeitura()
{
    QFETCH(QString, antes);
    if (geteuid() != 0)
        QSKIP("only root mounts a folder read-only here");
    QTemporaryDir dir;
    const QString disco = dir.path() + "/disco";
    const QString vista = dir.path() + "/so-leitura"; // the same folder, read-only
    QVERIFY(QDir().mkpath(disco) && QDir().mkpath(vista));
    if (antes != "nada")
        QVERIFY(QDir().mkpath(disco + "/data"));
    if (antes == "trinco")
        escrever(disco + "/data/loja.lock", "1\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    QProcess programa;
    auto desmontar = qScopeGuard([&] {
        programa.kill();
        programa.waitForFinished();
        QProcess::execute("umount", {"-l", vista});
    });
    if (antes == "programa") {
        iniciarPrograma(programa, disco);
        QVERIFY(programa.waitForStarted());
        QVERIFY(esperarBaseAberta(programa, disco + "/data/loja.sqlite"));
    }
    if (QProcess::execute("mount", {"--bind", disco, vista}) != 0)
        QSKIP("no folder can be mounted here");
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,bind,ro", vista}), 0);
    const QString dados = vista + "/data";
    qputenv("APPIMAGE", (vista + "/p.AppImage").toUtf8());
    GuiaoDialogos guiao;

    QCOMPARE(arrancarSemEsperar(), 1);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, QString("Erro de ligação"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    if (antes == "programa") {
        QVERIFY2(guiao.ultimo().texto.startsWith("O programa já está aberto com a pasta de dados " + dados + "."),
                 qPrintable(guiao.ultimo().texto));
        return;
    }
    const QString falhou = t("erro.disco_falhou",
                             {{"pasta", dados}, {"erro", dados + ": " + QString::fromLocal8Bit(strerror(EROFS))}});
    QCOMPARE(guiao.ultimo().texto,
             "Não foi possível abrir a base de dados local.\n\nFicheiro tentado: " + dados + "/loja.sqlite\n\nErro: " + falhou);
}

void TesteArranque::trincoDeProgramaMortoNumDiscoSemEscrita_data()
{
    QTest::addColumn<bool>("pequeno"); // a real disk of a few megabytes, filled; else its writes refused
    QTest::addColumn<int>("erro");     // the system's answer to a write there
    QTest::newRow("disco pequeno cheio") << true << ENOSPC;
    QTest::newRow("disco cheio") << false << ENOSPC;
    QTest::newRow("disco a falhar") << false << EIO;
}

// A program killed (a power cut, a crash) leaves its lock file, which the
// next start replaces by making a file: on a full or failing disk it cannot,
// and the start said a program was already open when none was. It names that
// disk, the data folder on it and what to do; with the disk back, the same
// start takes the folder.
void TesteArranque::trincoDeProgramaMortoNumDiscoSemEscrita()
{
    QFETCH(bool, pequeno);
    QFETCH(int, erro);
    QTemporaryDir dir;
    const QString raiz = dir.path() + "/disco";
    QVERIFY(QDir().mkpath(raiz));
    if (pequeno && (geteuid() != 0 || QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=32m", "tmpfs", raiz}) != 0))
        QSKIP("no small disk can be mounted here");
    auto desmontar = qScopeGuard([&] {
        EscritasDoSistema::desviar({});
        if (pequeno)
            QProcess::execute("umount", {"-l", raiz});
    });
    QProcess programa;
    iniciarPrograma(programa, raiz);
    QVERIFY(programa.waitForStarted());
    const QString dados = raiz + "/data";
    QVERIFY(esperarBaseAberta(programa, dados + "/loja.sqlite"));
    programa.kill();
    QVERIFY(programa.waitForFinished());
    QVERIFY(QFileInfo::exists(dados + "/loja.lock"));

    QFile enchimento(raiz + "/enchimento");
    if (pequeno) {
        QVERIFY(enchimento.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray bloco(64 * 1024, 'x');
        while (enchimento.write(bloco) == bloco.size()) {
        }
    } else {
        EscritasDoSistema::desviar([&](int fd, const std::function<ssize_t()> &real) -> ssize_t {
            if (!EscritasDoSistema::caminhoDe(fd).startsWith(dados + "/"))
                return real();
            errno = erro;
            return -1;
        });
    }
    qputenv("APPIMAGE", (raiz + "/p.AppImage").toUtf8());
    GuiaoDialogos guiao;

    QCOMPARE(arrancarSemEsperar(), 1);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, QString("Erro de ligação"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    const QString disco = t(erro == ENOSPC ? "erro.disco_cheio" : "erro.disco_falhou",
                            {{"pasta", dados}, {"erro", dados + ": " + QString::fromLocal8Bit(strerror(erro))}});
    QCOMPARE(guiao.ultimo().texto,
             "Não foi possível abrir a base de dados local.\n\nFicheiro tentado: " + dados + "/loja.sqlite\n\nErro: " + disco);

    EscritasDoSistema::desviar({});
    QVERIFY(!enchimento.isOpen() || enchimento.remove());
    TrincoPastaDados trinco(Arranque::caminhoTrinco());
    QVERIFY(Arranque::bloquearPastaDados(trinco));
    QCOMPARE(guiao.quantos(), 1);
}

void TesteArranque::pastaDadosImpossivelDizPorque_data()
{
    QTest::addColumn<QString>("ficheiro");   // under the test's folder, made a plain file; empty: none
    QTest::addColumn<QString>("semEscrita"); // under the test's folder, a folder made read-only; empty: none
    QTest::addColumn<int>("erro");           // the system's answer about the data folder
    QTest::newRow("data é um ficheiro") << "caixa/data" << "" << ENOTDIR;
    QTest::newRow("pasta acima é um ficheiro") << "caixa" << "" << ENOTDIR;
    QTest::newRow("pasta acima sem escrita") << "" << "caixa" << EACCES;
    QTest::newRow("pasta de dados sem escrita") << "" << "caixa/data" << EACCES;
}

// A data folder that cannot be made, or cannot take the lock file, was
// reported as a program already open: the box names the database it could
// not reach and the system's own reason, and the program exits with 1.
void TesteArranque::pastaDadosImpossivelDizPorque()
{
    QFETCH(QString, ficheiro);
    QFETCH(QString, semEscrita);
    QFETCH(int, erro);
    if (!semEscrita.isEmpty() && geteuid() == 0)
        QSKIP("root writes in a folder without write permission");
    QTemporaryDir dir;
    if (!ficheiro.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(ficheiro)).absolutePath()));
        escrever(dir.filePath(ficheiro), "x");
    }
    if (!semEscrita.isEmpty()) {
        QVERIFY(QDir().mkpath(dir.filePath(semEscrita)));
        QVERIFY(QFile::setPermissions(dir.filePath(semEscrita), QFile::ReadOwner | QFile::ExeOwner));
    }
    auto devolverEscrita = qScopeGuard([&] {
        if (!semEscrita.isEmpty())
            QFile::setPermissions(dir.filePath(semEscrita), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    qputenv("APPIMAGE", dir.filePath("caixa/p.AppImage").toUtf8());
    const QString dados = dir.filePath("caixa/data");
    GuiaoDialogos guiao;

    QCOMPARE(arrancarSemEsperar(), 1);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, QString("Erro de ligação"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    QCOMPARE(guiao.ultimo().texto, "Não foi possível abrir a base de dados local.\n\nFicheiro tentado: " + dados
                                       + "/loja.sqlite\n\nErro: " + dados + ": " + QString::fromLocal8Bit(strerror(erro)));
}

// A "-wal" of another store lying where the old store moves in was replayed
// into it (5 documents became 30). It is set aside, kept, and never applied.
void TesteArranque::walDeOutraLojaPostoDeParte()
{
    QTemporaryDir dir;
    const QString antiga = dir.path() + "/loja.sqlite";
    const QString nova = dir.path() + "/data/loja.sqlite";
    QVERIFY(QDir().mkpath(dir.path() + "/data"));
    auto venderAoBalcao = [](BdTeste &bd, int vendas) {
        LojaDeVendas::preparar(bd);
        for (int i = 0; i < vendas; ++i)
            QVERIFY(bd.db()->registarVendaReal(0, LojaDeVendas::pedido(), LojaDeVendas::pagamento(),
                                               LojaDeVendas::OPERADOR, {}, {}, {}, {}, {}, {}).ok);
    };
    {
        BdTeste loja;
        venderAoBalcao(loja, 5);
        loja.db()->desligar();
        QVERIFY(QFile::copy(loja.caminho(), antiga));
    }
    QByteArray walAlheio;
    {
        BdTeste outra;
        venderAoBalcao(outra, 30);
        walAlheio = ler(outra.caminho() + "-wal");
        outra.db()->desligar();
    }
    QVERIFY(!walAlheio.isEmpty());
    escrever(nova + "-wal", walAlheio);

    QVERIFY(Arranque::moverBaseDadosAntiga(antiga, nova));
    const QStringList postosDeParte = QDir(dir.path() + "/data").entryList({"loja.sqlite-wal.orfao-*"});
    QCOMPARE(postosDeParte.size(), 1);
    QCOMPARE(ler(dir.path() + "/data/" + postosDeParte.first()), walAlheio);

    DatabaseManager db;
    QVERIFY(db.conectarSqlite(nova));
    QSqlQuery q(db.ligacao());
    QVERIFY(q.exec("SELECT count(*) FROM docs") && q.next());
    QCOMPARE(q.value(0).toInt(), 5);
}

void TesteArranque::moverComFluxos_data()
{
    QTest::addColumn<QString>("passo"); // empty: none fails
    QTest::addColumn<QString>("padrao");
    QTest::newRow("todos") << "" << "";
    QTest::newRow("falha o fluxo do log posto de parte") << "ficheiro" << "/data/loja\\.sqlite-wal$";
    QTest::newRow("falha o fluxo da base") << "ficheiro" << "^(?!.*/data/).*/loja\\.sqlite$";
    QTest::newRow("falha o fluxo da pasta de dados") << "pasta" << "/data$";
}

// The moved store and the set-aside log are on disk under their new names
// before the program goes on; a flush that fails stops the start-up.
void TesteArranque::moverComFluxos()
{
    QFETCH(QString, passo);
    QFETCH(QString, padrao);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + "/data"));
    const QString antiga = dir.path() + "/loja.sqlite";
    const QString nova = dir.path() + "/data/loja.sqlite";
    escrever(antiga, "");
    escrever(antiga + "-shm", "shm");
    escrever(nova + "-wal", "log de outra loja");
    OperacoesFicheiroRegistadas operacoes;
    if (!passo.isEmpty())
        operacoes.falharEm(passo, padrao);

    QCOMPARE(Arranque::moverBaseDadosAntiga(antiga, nova), passo.isEmpty());
    if (!passo.isEmpty())
        return;
    const QStringList renomeacoes = operacoes.renomeacoes();
    QCOMPARE(renomeacoes.size(), 3);
    QVERIFY(renomeacoes.at(0).startsWith(nova + "-wal>" + nova + "-wal.orfao-"));
    QCOMPARE(renomeacoes.at(1), antiga + ">" + nova);
    QCOMPARE(renomeacoes.at(2), antiga + "-shm>" + nova + "-shm");
    QVERIFY2(operacoes.renomeacaoSemFluxo().isEmpty(), qPrintable(operacoes.registo().join('\n')));
    // The folder the store left is flushed too.
    const int movida = operacoes.registo().indexOf("renomear:" + renomeacoes.at(1));
    QCOMPARE(operacoes.registo().value(movida + 2), "pasta:" + dir.path());
}

// A copy killed half-way leaves files that no listing shows; the next start
// removes them and keeps every finished backup and image as it was.
void TesteArranque::copiasIncompletasRemovidasAoArrancar()
{
    QTemporaryDir dir;
    const QString dados = dir.path() + "/data/";
    QVERIFY(QDir().mkpath(dados + "backups"));
    QVERIFY(QDir().mkpath(dados + "images/fotos"));
    const QStringList restos{"loja.sqlite.repor_0123456789ab", "loja.sqlite.repor_0123456789ab.parcial",
                             "loja.sqlite.repor_0123456789ab.parcial-journal",
                             "loja.sqlite.bak_20260101_000001.parcial", "backups/fecho_20260101_000001.sqlite.parcial",
                             "backups/fecho_20260101_000001.sqlite.parcial-journal",
                             "images/local_0123456789abcdef0123456789abcdef.png.parcial",
                             "images/fotos/nova.png.parcial"};
    const QStringList guardados{"loja.sqlite.bak_20260101_000000", "backups/fecho_20260101_000000.sqlite",
                                "backups/outro.sqlite", "images/local_0123456789abcdef0123456789abcdef.png",
                                "images/srv.png", "images/fotos/nova.png"};
    for (const QString &nome : restos + guardados)
        escrever(dados + nome, nome.toUtf8());
    // A restore stopped after naming the store as its automatic backup and
    // before the swap: that name is the store itself.
    escrever(dados + "loja.sqlite", QByteArray());
    const QString segundoNome = dados + "loja.sqlite.bak_20260101_000002";
    QVERIFY2(::link(QFile::encodeName(dados + "loja.sqlite").constData(), QFile::encodeName(segundoNome).constData()) == 0,
             std::strerror(errno));
    qputenv("APPIMAGE", (dir.path() + "/p.AppImage").toUtf8());
    DatabaseManager db;
    QVERIFY(Arranque::abrirBaseDados(db));

    QVERIFY(!QFileInfo::exists(segundoNome));
    for (const QString &nome : restos)
        QVERIFY2(!QFileInfo::exists(dados + nome), qPrintable(nome));
    for (const QString &nome : guardados)
        QCOMPARE(ler(dados + nome), nome.toUtf8());
}

void TesteArranque::pastaDadosCriadaComFluxo_data()
{
    QTest::addColumn<QString>("acima"); // the folder of the AppImage, under the test's folder
    QTest::addColumn<bool>("acimaExiste");
    QTest::newRow("primeiro arranque") << "caixa" << true;
    QTest::newRow("também a pasta acima por criar") << "caixa" << false;
    QTest::newRow("duas pastas acima por criar") << "opt/caixa" << false;
}

// A folder the program creates is on disk before anything goes into it: the
// folder that holds it is flushed right after, each level in turn.
void TesteArranque::pastaDadosCriadaComFluxo()
{
    QFETCH(QString, acima);
    QFETCH(bool, acimaExiste);
    QTemporaryDir dir;
    const QString base = dir.path() + "/" + acima;
    if (acimaExiste)
        QVERIFY(QDir().mkpath(base));
    qputenv("APPIMAGE", (base + "/p.AppImage").toUtf8());
    QStringList esperado;
    for (QString p = base + "/data"; !QFileInfo::exists(p); p = QFileInfo(p).absolutePath())
        esperado.prepend("pasta:" + QFileInfo(p).absolutePath() + " com " + QFileInfo(p).fileName());
    OperacoesFicheiroRegistadas operacoes;
    QStringList fluxos; // each step, with the folders the flushed one then holds (one at most here)
    operacoes.antesDeCada([&](const QString &tipo, const QString &pasta) {
        fluxos << tipo + ":" + pasta + " com "
                      + QDir(pasta).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(',');
    });

    QCOMPARE(pos_pastaDados(), base + "/data");
    QCOMPARE(fluxos, esperado);
    // Once there, nothing more is flushed.
    pos_pastaDados();
    QCOMPARE(fluxos.size(), esperado.size());
}

void TesteArranque::trincoInutilDizOQueFazer_data()
{
    QTest::addColumn<QString>("trinco");  // what stands at data/loja.lock
    QTest::addColumn<QString>("chave");   // the text the box says
    QTest::addColumn<int>("erro");        // the system's words in it; 0: it is no ordinary file
    QTest::newRow("uma pasta") << "pasta" << "erro.trinco_ficheiro" << 0;
    QTest::newRow("uma ligação quebrada") << "ligacao quebrada" << "erro.trinco_ficheiro" << 0;
    QTest::newRow("uma ligação a outro ficheiro") << "ligacao" << "erro.trinco_ficheiro" << 0;
    QTest::newRow("um pipe") << "pipe" << "erro.trinco_ficheiro" << 0;
    QTest::newRow("de outro utilizador") << "alheio" << "erro.trinco_ficheiro" << EACCES;
    QTest::newRow("disco sem trincos") << "sem trincos" << "erro.trinco_sem_trincos" << ENOLCK;
}

// A lock file that cannot be used, or a file system that takes no lock, was
// told as the data folder's failure ("…/data: Is a directory"). The box
// names the lock file (or the folder's file system), says what to do, and
// doing it lets the next start take the folder. A pipe there never holds the
// start, and a link is never followed: what it points to stays as it was.
void TesteArranque::trincoInutilDizOQueFazer()
{
    QFETCH(QString, trinco);
    QFETCH(QString, chave);
    QFETCH(int, erro);
    QTemporaryDir dir;
    const QString dados = dir.path() + "/caixa/data";
    const QString ficheiro = dados + "/loja.lock";
    const QString alvo = dir.path() + "/alvo";
    QVERIFY(QDir().mkpath(dados));
    escrever(alvo, "de outro programa\n");
    if (trinco == "pasta")
        QVERIFY(QDir().mkpath(ficheiro));
    else if (trinco == "ligacao quebrada")
        QVERIFY(QFile::link(dir.path() + "/nada/loja.lock", ficheiro));
    else if (trinco == "ligacao")
        QVERIFY(QFile::link(alvo, ficheiro));
    else if (trinco == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(ficheiro).constData(), 0600), 0);
    else if (trinco == "alheio")
        escrever(ficheiro, "1\nroot\n");
    // Another user's file, in a folder of the user who runs the terminal.
    const bool comoOutro = trinco == "alheio" && geteuid() == 0;
    const uid_t ninguem = 65534;
    if (comoOutro) {
        for (const QString &p : {dir.path(), dir.path() + "/caixa", dados})
            QCOMPARE(::chown(QFile::encodeName(p).constData(), ninguem, ninguem), 0);
        QVERIFY(QFile::setPermissions(ficheiro, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    } else if (trinco == "alheio") {
        QVERIFY(QFile::setPermissions(ficheiro, QFile::ReadOwner | QFile::ReadOther));
    }
    qputenv("APPIMAGE", (dir.path() + "/caixa/p.AppImage").toUtf8());
    GuiaoDialogos guiao;
    {
        if (comoOutro)
            QCOMPARE(::seteuid(ninguem), 0);
        g_flockRecusado = trinco == "sem trincos" ? ENOLCK : 0;
        const auto deVolta = qScopeGuard([&] {
            g_flockRecusado = 0;
            if (comoOutro)
                QCOMPARE(::seteuid(0), 0);
        });
        QCOMPARE(arrancarSemEsperar(), 1);
    }
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, QString("Erro de ligação"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Critical);
    const QString palavras = erro == 0 ? t("erro.trinco_nao_comum") : QString::fromLocal8Bit(strerror(erro));
    const QString esperado = chave == "erro.trinco_sem_trincos"
                                 ? t(chave, {{"pasta", dados}, {"erro", palavras}})
                                 : t(chave, {{"ficheiro", ficheiro}, {"erro", palavras}});
    QCOMPARE(guiao.ultimo().texto, esperado);
    QCOMPARE(ler(alvo), QByteArray("de outro programa\n"));

    // What the box says to do: the file deleted, the disk able to lock.
    if (QFileInfo(ficheiro).isDir())
        QVERIFY(QDir(ficheiro).removeRecursively());
    else if (trinco != "sem trincos")
        QVERIFY(QFile::remove(ficheiro));
    TrincoPastaDados tomado(ficheiro);
    QVERIFY(Arranque::bloquearPastaDados(tomado));
    QCOMPARE(guiao.quantos(), 1);
}

// A program the terminal starts lives on after it: had it kept the lock
// file's descriptor, the folder would stay "already open" with no terminal
// running. The terminal, in a child, takes the folder, starts a program and
// is killed; the next start takes the folder while that program still runs.
void TesteArranque::programaIniciadoNaoPrendeAPasta()
{
    QTemporaryDir dir;
    qputenv("APPIMAGE", (dir.path() + "/p.AppImage").toUtf8());
    const QByteArray trinco = QFile::encodeName(Arranque::caminhoTrinco());
    // The program started writes its number from its own code, once
    // executed: by then the system has closed whatever it did not inherit.
    int canal[2];
    QCOMPARE(::pipe2(canal, O_CLOEXEC), 0);
    const pid_t terminal = ::fork();
    if (terminal == 0) {
        TrincoPastaDados pasta(QFile::decodeName(trinco));
        QString erro;
        if (pasta.tomar(erro) != TrincoPastaDados::Resultado::Tomado)
            ::_exit(3);
        const pid_t iniciado = ::fork();
        if (iniciado == 0) {
            ::dup2(canal[1], STDOUT_FILENO);
            ::execlp("sh", "sh", "-c", "echo $$; exec sleep 600", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::raise(SIGKILL);
    }
    ::close(canal[1]);
    QByteArray dito;
    char c;
    while (!dito.endsWith('\n') && ::read(canal[0], &c, 1) == 1)
        dito += c;
    ::close(canal[0]);
    const pid_t iniciado = dito.trimmed().toInt();
    const auto acabar = qScopeGuard([&] {
        if (iniciado > 0) {
            ::kill(iniciado, SIGKILL);
            ::waitpid(iniciado, nullptr, 0);
        }
    });
    int estado = 0;
    QCOMPARE(::waitpid(terminal, &estado, 0), terminal);
    QVERIFY2(iniciado > 0, dito.constData());
    QVERIFY(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
    QCOMPARE(::kill(iniciado, 0), 0); // the program it started runs on

    GuiaoDialogos guiao;
    TrincoPastaDados pasta(Arranque::caminhoTrinco());
    QVERIFY(Arranque::bloquearPastaDados(pasta));
    QCOMPARE(guiao.quantos(), 0);
}

QTEST_MAIN(TesteArranque)
#include "tst_Arranque.moc"
