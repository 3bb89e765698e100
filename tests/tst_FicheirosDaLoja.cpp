#include "AberturasDoProcesso.h"
#include "AppFiscal.h"
#include "Arranque.h"
#include "BdTeste.h"
#include "DatabaseManager.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LojaDeVendas.h"
#include "PainelTeste.h"
#include "PaginasGestao.h"
#include "PastaTeste.h"
#include "TabelasWidget.h"
#include "TrincoPastaDados.h"
#include "WebSyncClient.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QProcess>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// Nothing in the process opens the store's files but SQLite's connection: a
// close of any other descriptor on them drops every lock SQLite holds there,
// and another program's look at the store then takes its log away.
class TesteFicheirosDaLoja : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogoNaPastaDeixaOsTrincos_data();
    void dialogoNaPastaDeixaOsTrincos();
    void umDiaSoOSqliteAbreALoja();
    void ficheiroDaLojaEscolhidoRecusado_data();
    void ficheiroDaLojaEscolhidoRecusado();
};

namespace {
using PainelTeste::filho;

const QStringList DIALOGOS{QStringLiteral("repor"), QStringLiteral("importar"), QStringLiteral("certificado"),
                           QStringLiteral("imagem")};

QStringList ficheirosDaLoja(const QString &loja)
{
    return {loja, loja + QStringLiteral("-wal"), loja + QStringLiteral("-shm"), loja + QStringLiteral("-journal")};
}

// Shows a file dialog on `pasta` with every file listed, waits until the
// model has named each of the store's files there, asks each row its icon
// and type, and cancels. `listados` gets the store's files it named.
GuiaoDialogos::Acao listarNaPasta(const QString &pasta, QStringList &listados)
{
    return GuiaoDialogos::noDialogo<QFileDialog>([&listados, pasta](QFileDialog &d) {
        auto *modelo = d.findChild<QFileSystemModel *>();
        if (!modelo)
            return int(QDialog::Rejected);
        d.show();
        d.setNameFilter(QStringLiteral("*"));
        d.setDirectory(pasta);
        QStringList presentes;
        for (const QString &f : ficheirosDaLoja(pasta + QStringLiteral("/loja.sqlite")))
            if (QFileInfo::exists(f))
                presentes << f;
        const auto nomeados = [&] {
            for (const QString &f : presentes) {
                const QModelIndex i = modelo->index(f);
                if (!i.isValid() || modelo->type(i).isEmpty())
                    return false;
            }
            return true;
        };
        // Each wait ends at the model's next rows or data; the clock only
        // ends a hang, well within CTest's limit.
        const QDeadlineTimer fim(60000);
        while (!nomeados() && !fim.hasExpired()) {
            QEventLoop espera;
            QObject::connect(modelo, &QAbstractItemModel::rowsInserted, &espera, &QEventLoop::quit);
            QObject::connect(modelo, &QAbstractItemModel::dataChanged, &espera, &QEventLoop::quit);
            QObject::connect(modelo, &QFileSystemModel::directoryLoaded, &espera, &QEventLoop::quit);
            QTimer::singleShot(fim.remainingTime(), &espera, &QEventLoop::quit);
            espera.exec();
        }
        QCoreApplication::processEvents();
        const QModelIndex raiz = modelo->index(pasta);
        for (int r = 0; r < modelo->rowCount(raiz); ++r) {
            const QModelIndex i = modelo->index(r, 0, raiz);
            if (!i.data(Qt::DecorationRole).value<QIcon>().isNull() && !modelo->index(r, 2, raiz).data().toString().isEmpty()
                && presentes.contains(modelo->filePath(i)))
                listados << modelo->filePath(i);
        }
        return int(QDialog::Rejected);
    });
}

// Opens the file dialog `qual` by the taps a manager makes; the dialog
// itself is handled by `naEscolha`.
void abrirDialogo(const QString &qual, DatabaseManager &db, GuiaoDialogos &guiao, const GuiaoDialogos::Acao &naEscolha,
                  WebSyncClient *cliente = nullptr)
{
    if (qual == QLatin1String("imagem")) {
        TabelasWidget tabelas(&db);
        tabelas.setSyncClient(cliente);
        tabelas.atualizarPermissoes(PaginasGestao::GERENTE);
        tabelas.atualizarTudo();
        auto *artigos = filho<QTableWidget>(tabelas, QStringLiteral("tabelaArtigos"));
        if (!artigos || artigos->rowCount() == 0)
            return;
        artigos->setCurrentCell(0, 0);
        guiao.seguinte([](QDialog &editor) {
            if (auto *botao = filho<QPushButton>(editor, QStringLiteral("btnImagem")))
                botao->click();
            return int(QDialog::Rejected);
        });
        guiao.seguinte(naEscolha);
        filho<QPushButton>(tabelas, QStringLiteral("btnEditarArtigo"))->click();
        return;
    }
    GestaoWidget janela(&db);
    PaginasGestao::abrirConfiguracoes(janela);
    if (qual == QLatin1String("repor")) {
        guiao.clicar(t(QStringLiteral("app.sim")));
        guiao.seguinte(naEscolha);
        filho<QPushButton>(janela, QStringLiteral("btnReporBackup"))->click();
    } else if (qual == QLatin1String("certificado")) {
        guiao.seguinte([](QDialog &series) {
            if (auto *botao = filho<QPushButton>(series, QStringLiteral("btnCertificadoAt")))
                botao->click();
            return int(QDialog::Rejected);
        });
        guiao.seguinte(naEscolha);
        filho<QPushButton>(janela, QStringLiteral("btnSeriesAt"))->click();
    } else if (qual == QLatin1String("importar")) {
        PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
        guiao.seguinte(naEscolha);
        filho<QPushButton>(janela, QStringLiteral("btnImportarConfig"))->click();
    }
}

bool vender(DatabaseManager &db)
{
    const QList<ItemComanda> pedido = LojaDeVendas::pedido();
    const int conta = db.abrirConta(1, LojaDeVendas::OPERADOR, QString());
    if (conta <= 0 || !db.atualizarConta(conta, pedido, LojaDeVendas::total()))
        return false;
    return db.registarVendaReal(conta, pedido, LojaDeVendas::pagamento(), LojaDeVendas::OPERADOR, {}, {}, {}, {}, {}, {})
        .ok;
}

// The terminal, in a process of its own: connects to `loja`, shows the file
// dialog `qual` on the store's folder and cancels it, then writes "pronto"
// and how many of the store's files the dialog named. On "vender" it records
// a sale and writes "vendido"; then it waits to be killed.
int terminal(const QString &qual, const QString &loja)
{
    PastaTeste::definicoesProprias();
    DatabaseManager db;
    if (!db.conectarSqlite(loja))
        return 3;
    AppFiscal::init(&db);
    I18n::init(&db);
    QStringList listados;
    {
        GuiaoDialogos guiao;
        abrirDialogo(qual, db, guiao, listarNaPasta(QFileInfo(loja).absolutePath(), listados));
    }
    std::cout << "pronto " << listados.size() << std::endl;
    std::string linha;
    while (std::getline(std::cin, linha)) {
        if (linha == "vender")
            std::cout << (vender(db) ? "vendido" : "recusado") << std::endl;
    }
    return 0;
}

// The locks of process `pid` on `caminho`, as /proc/locks lists them ("READ", "WRITE").
QStringList trincosDe(qint64 pid, const QString &caminho)
{
    struct stat info {};
    if (::stat(QFile::encodeName(caminho).constData(), &info) != 0)
        return {QStringLiteral("no file")};
    const QString ficheiro = QString::asprintf("%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                                               static_cast<unsigned long long>(info.st_ino));
    QFile trincos(QStringLiteral("/proc/locks"));
    if (!trincos.open(QIODevice::ReadOnly))
        return {QStringLiteral("no /proc/locks")};
    QStringList tipos;
    for (const QByteArray &linha : trincos.readAll().split('\n')) {
        const QStringList campos = QString::fromLatin1(linha).simplified().split(QLatin1Char(' '));
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        if (campos.size() >= 6 && campos.at(1) == QLatin1String("POSIX") && campos.at(4).toLongLong() == pid
            && campos.at(5) == ficheiro)
            tipos << campos.at(3);
    }
    return tipos;
}

// Another program looks at the store with SQLite's own shell: opens it,
// reads it and closes it. The number it read.
QString outroProgramaLe(const QString &loja)
{
    QProcess sqlite3;
    sqlite3.start(QStringLiteral("sqlite3"), {loja, QStringLiteral("SELECT count(*) FROM docs;")});
    if (!sqlite3.waitForFinished(60000) || sqlite3.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromLocal8Bit(sqlite3.readAllStandardError());
    return QString::fromLatin1(sqlite3.readAllStandardOutput()).trimmed();
}

QByteArray linhaDe(QProcess &processo)
{
    // Ends at the line, or at the process's end.
    while (!processo.canReadLine() && processo.state() == QProcess::Running)
        processo.waitForReadyRead(60000);
    return processo.readLine().trimmed();
}
} // namespace

void TesteFicheirosDaLoja::initTestCase()
{
    PastaTeste::definicoesProprias();
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(), "sqlite3 is needed");
}

void TesteFicheirosDaLoja::dialogoNaPastaDeixaOsTrincos_data()
{
    QTest::addColumn<QString>("dialogo");
    for (const QString &d : DIALOGOS)
        QTest::newRow(qPrintable(d)) << d;
}

// After each dialog listed the store's folder, the terminal still holds
// SQLite's locks; another program's look leaves the log in place; and a
// sale recorded then survives the terminal's kill, in a whole store.
void TesteFicheirosDaLoja::dialogoNaPastaDeixaOsTrincos()
{
    QFETCH(QString, dialogo);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const QString loja = bd.caminho();
    const int antes = bd.contar(QStringLiteral("docs"));
    bd.db()->desligar(); // the terminal below is the only program on the store

    QProcess terminal;
    terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    terminal.start(QCoreApplication::applicationFilePath(), {QStringLiteral("terminal"), dialogo, loja});
    QVERIFY(terminal.waitForStarted());
    const auto matar = qScopeGuard([&] {
        terminal.kill();
        terminal.waitForFinished();
    });
    const QByteArray pronto = linhaDe(terminal);
    // The dialog named the store, its log and its index.
    QCOMPARE(pronto, QByteArray("pronto 3"));

    QVERIFY2(trincosDe(terminal.processId(), loja).contains(QLatin1String("READ")),
             qPrintable(trincosDe(terminal.processId(), loja).join(QLatin1Char(' '))));
    QVERIFY2(trincosDe(terminal.processId(), loja + "-shm").contains(QLatin1String("READ")),
             qPrintable(trincosDe(terminal.processId(), loja + "-shm").join(QLatin1Char(' '))));
    QCOMPARE(outroProgramaLe(loja), QString::number(antes));
    QVERIFY(QFileInfo::exists(loja + "-wal"));
    QVERIFY(QFileInfo::exists(loja + "-shm"));

    terminal.write("vender\n");
    QCOMPARE(linhaDe(terminal), QByteArray("vendido"));
    ::kill(pid_t(terminal.processId()), SIGKILL);
    QVERIFY(terminal.waitForFinished());
    QCOMPARE(terminal.exitStatus(), QProcess::CrashExit);

    QVERIFY(bd.religar());
    QCOMPARE(bd.valor(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(bd.contar(QStringLiteral("docs")), antes + 1);
}

// A day of the terminal, traced: every open of the store's files is made by
// SQLite's library.
void TesteFicheirosDaLoja::umDiaSoOSqliteAbreALoja()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const QString pasta = bd.pasta();
    const QString loja = bd.caminho();
    bd.db()->desligar();
    AberturasDoProcesso::vigiar(loja);
    const auto parar = qScopeGuard([] { AberturasDoProcesso::vigiar(QString()); });
    QStringList outras;
    int doSqlite = 0;
    QMap<QString, bool> chegou;
    const auto ato = [&](const QString &nome, bool feito) {
        chegou[nome] = feito;
        const QList<AberturasDoProcesso::Abertura> aberturas = AberturasDoProcesso::recolher();
        for (const AberturasDoProcesso::Abertura &a : aberturas) {
            if (AberturasDoProcesso::doSqlite(a))
                ++doSqlite;
            else
                outras << nome + QStringLiteral(": ") + AberturasDoProcesso::descrever({a});
        }
    };

    // The start's steps on the data folder, as the program takes them.
    TrincoPastaDados trinco(pasta + QStringLiteral("/loja.lock"));
    const bool tomado = Arranque::bloquearPastaDados(trinco);
    Arranque::removerCopiasIncompletas(loja);
    const bool ligado = bd.religar();
    AppFiscal::init(bd.db());
    I18n::init(bd.db());
    ato(QStringLiteral("start"), tomado && ligado);
    const int aoArrancar = doSqlite;
    QVERIFY2(aoArrancar > 0, "the trace saw none of SQLite's opens of the store at the start");

    const int docs = bd.contar(QStringLiteral("docs"));
    ato(QStringLiteral("sale"), vender(*bd.db()) && bd.contar(QStringLiteral("docs")) == docs + 1);

    GuiaoDialogos guiao;
    {
        GestaoWidget janela(bd.db());
        PaginasGestao::abrirConfiguracoes(janela);
        // A name that is one of the store's files' own.
        guiao.seguinte(GuiaoDialogos::noDialogo<QInputDialog>([](QInputDialog &d) {
            d.setTextValue(QStringLiteral("loja.sqlite-shm"));
            return int(QDialog::Accepted);
        }));
        filho<QPushButton>(janela, QStringLiteral("btnBackupManual"))->click();
        const QStringList copias = QDir(pasta + QStringLiteral("/backups")).entryList({QStringLiteral("*.sqlite")}, QDir::Files);
        ato(QStringLiteral("backup"), copias.size() == 1 && guiao.ultimo().icone == QMessageBox::Information);
        guiao.limpar();

        PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
        auto *pilha = filho<QStackedWidget>(janela, QStringLiteral("stackPaginas"));
        ato(QStringLiteral("sync page"), pilha && pilha->currentIndex() == GestaoWidget::PaginaSincronismo);
        int abas = 0;
        PaginasGestao::abrirConfiguracoes(janela);
        for (QTabWidget *separadores : janela.findChildren<QTabWidget *>()) {
            for (int i = 0; i < separadores->count(); ++i, ++abas)
                separadores->setCurrentIndex(i);
        }
        PaginasGestao::abrirTodas(janela);
        ato(QStringLiteral("settings"), abas > 0);
    }

    for (const QString &dialogo : DIALOGOS) {
        QStringList listados;
        abrirDialogo(dialogo, *bd.db(), guiao, listarNaPasta(pasta, listados));
        // The store, its log and its index, each named by the dialog.
        ato(dialogo + QStringLiteral(" dialog"), listados.size() == 3);
    }

    {
        const QString copia = QDir(pasta + QStringLiteral("/backups"))
                                  .entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files)
                                  .value(0)
                                  .absoluteFilePath();
        GestaoWidget janela(bd.db());
        PaginasGestao::abrirConfiguracoes(janela);
        guiao.limpar();
        guiao.clicar(t(QStringLiteral("app.sim")));
        guiao.seguinte(GuiaoDialogos::escolherFicheiro(copia));
        guiao.clicar(t(QStringLiteral("app.sim")));
        filho<QPushButton>(janela, QStringLiteral("btnReporBackup"))->click();
        ato(QStringLiteral("restore"), guiao.ultimo().texto == t(QStringLiteral("gestao.config_util_repor_ok")));
    }
    ato(QStringLiteral("sale after the restore"), vender(*bd.db()));

    const QStringList atos{QStringLiteral("start"), QStringLiteral("sale"), QStringLiteral("backup"),
                           QStringLiteral("sync page"), QStringLiteral("settings"), QStringLiteral("repor dialog"),
                           QStringLiteral("importar dialog"), QStringLiteral("certificado dialog"),
                           QStringLiteral("imagem dialog"), QStringLiteral("restore"), QStringLiteral("sale after the restore")};
    for (const QString &a : atos)
        QVERIFY2(chegou.value(a), qPrintable(QStringLiteral("the day did not reach: ") + a));
    QCOMPARE(chegou.size(), atos.size());
    // The backup and the restore open the store through SQLite too.
    QVERIFY2(doSqlite > aoArrancar, "the trace saw no SQLite open of the store after the start");
    for (const QString &o : outras)
        qWarning().noquote() << o;
    QVERIFY2(outras.isEmpty(), qPrintable(QStringLiteral("%1 opens of the store's files not made by SQLite").arg(outras.size())));
}

void TesteFicheirosDaLoja::ficheiroDaLojaEscolhidoRecusado_data()
{
    QTest::addColumn<QString>("dialogo");
    QTest::addColumn<QString>("ficheiro");
    QTest::addColumn<QString>("recusa");
    for (const QString &d : DIALOGOS) {
        for (const QString &f : {QStringLiteral("loja.sqlite"), QStringLiteral("loja.sqlite-wal"), QStringLiteral("loja.sqlite-shm")}) {
            const bool propria = d == QLatin1String("repor") && f == QLatin1String("loja.sqlite");
            QTest::newRow(qPrintable(d + QLatin1Char(' ') + f))
                << d << f << (propria ? QStringLiteral("erro.backup_e_a_base") : QStringLiteral("erro.ficheiro_da_loja"));
        }
    }
}

// A store's file typed in a dialog's name field, past its filter, is
// refused with a box that names it, and nothing but SQLite opens it: the
// terminal keeps its locks.
void TesteFicheirosDaLoja::ficheiroDaLojaEscolhidoRecusado()
{
    QFETCH(QString, dialogo);
    QFETCH(QString, ficheiro);
    QFETCH(QString, recusa);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const QString loja = bd.caminho();
    const QString escolhido = bd.pasta() + QLatin1Char('/') + ficheiro;
    QVERIFY(QFileInfo::exists(escolhido));
    // A local copy of an image would go beside the program otherwise.
    qputenv("APPIMAGE", (bd.pasta() + QStringLiteral("/velmorante.AppImage")).toUtf8());
    const auto semAppImage = qScopeGuard([] { qunsetenv("APPIMAGE"); });
    WebSyncClient cliente(bd.db());
    cliente.configurar(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("chave"), 1);

    AberturasDoProcesso::vigiar(loja);
    const auto parar = qScopeGuard([] { AberturasDoProcesso::vigiar(QString()); });
    GuiaoDialogos guiao;
    const GuiaoDialogos::Acao escolher = GuiaoDialogos::escolherFicheiro(escolhido);
    abrirDialogo(dialogo, *bd.db(), guiao, [&](QDialog &d) {
        if (dialogo == QLatin1String("repor")) // "Restore this file?"
            guiao.clicar(t(QStringLiteral("app.sim")));
        return escolher(d);
    }, &cliente);
    QList<AberturasDoProcesso::Abertura> outras;
    for (const AberturasDoProcesso::Abertura &a : AberturasDoProcesso::recolher())
        if (!AberturasDoProcesso::doSqlite(a))
            outras << a;
    QVERIFY2(outras.isEmpty(), qPrintable(AberturasDoProcesso::descrever(outras)));

    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().texto, t(recusa, {{QStringLiteral("caminho"), escolhido}}));
    QVERIFY(trincosDe(QCoreApplication::applicationPid(), loja).contains(QLatin1String("READ")));
    QVERIFY(trincosDe(QCoreApplication::applicationPid(), loja + QStringLiteral("-shm")).contains(QLatin1String("READ")));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "terminal") == 0)
        return terminal(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TesteFicheirosDaLoja teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_FicheirosDaLoja.moc"
