// Works on a database, one act after another, until it is killed: the fault
// tests kill it at random moments and then look at what the store and its
// backups hold. Each line on its input starts one worker, its arguments
// separated by tabs:
//
//   <db>                              records sales
//   <db> backup-manual <segundo>      makes manual backups
//   <db> backup-automatico <segundo>  makes automatic backups
//   <db> repor <segundo> <a> <b>      restores backup a, then b, in turn
//
// A worker is a fork of this program, a process of its own with its own
// connection, so a round costs no program start: linking the program's many
// libraries again took most of a round on a loaded machine. A worker writes
// "pronto <pid>" once connected and exits non-zero when an act is refused;
// once it has ended, this program writes "fim sinal <n>" or "fim saida <n>"
// ("fim falha <errno>" when it could not fork) and reads the next line. A
// worker dies with this program.
//
// The copies' clock starts at <segundo> (seconds since 1970, UTC) and moves one
// second per copy, so no two copies ask for the same name.

#include "DatabaseManager.h"
#include "LojaDeVendas.h"
#include "Relogio.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void calar(QtMsgType, const QMessageLogContext &, const QString &) {}

int vender(DatabaseManager &db)
{
    const QList<ItemComanda> pedido = LojaDeVendas::pedido();
    for (int i = 0;; ++i) {
        const int mesa = 1 + i % 6;
        const int conta = db.abrirConta(mesa, LojaDeVendas::OPERADOR, QString());
        if (conta <= 0 || !db.atualizarConta(conta, pedido, LojaDeVendas::total())) {
            QTextStream(stderr) << "conta: " << db.ultimoErro() << Qt::endl;
            return 4;
        }
        // Every third table asks for the bill first.
        if (i % 3 == 0 && !db.registarConsulta(pedido, mesa, QStringLiteral("Mesa"), LojaDeVendas::OPERADOR, conta).ok) {
            QTextStream(stderr) << "consulta recusada" << Qt::endl;
            return 5;
        }
        const VendaResult r = db.registarVendaReal(conta, pedido, LojaDeVendas::pagamento(), LojaDeVendas::OPERADOR,
                                                   {}, {}, {}, {}, {}, {});
        if (!r.ok) {
            QTextStream(stderr) << "venda: " << r.erro << Qt::endl;
            return 6;
        }
    }
}

int copiar(DatabaseManager &db, const QStringList &args)
{
    const QString modo = args.value(1);
    const qint64 inicio = args.value(2).toLongLong();
    for (qint64 i = 0;; ++i) {
        Relogio::fixar(QDateTime::fromSecsSinceEpoch(inicio + i, Qt::UTC));
        QString caminho;
        QString erro;
        bool feito = false;
        if (modo == QLatin1String("backup-manual"))
            feito = db.fazerBackupManual(QStringLiteral("morto"), caminho, erro);
        else if (modo == QLatin1String("backup-automatico"))
            feito = db.fazerBackupAntesDeTrocarLoja(caminho, erro);
        else if (modo == QLatin1String("repor"))
            feito = db.reporBackup(args.value(3 + int(i % 2)), erro);
        else
            return 2;
        if (!feito) {
            QTextStream(stderr) << modo << ": " << erro << Qt::endl;
            return 7;
        }
    }
}

int trabalhar(const QStringList &args)
{
    qInstallMessageHandler(calar);
    DatabaseManager db;
    if (!db.conectarSqlite(args.value(0)))
        return 3;
    QTextStream(stdout) << "pronto " << getpid() << Qt::endl;
    return args.size() == 1 ? vender(db) : copiar(db, args);
}

// Forks a worker for `args`, waits for its end and says how it ended.
void correrTrabalhador(const QStringList &args)
{
    const pid_t programa = getpid();
    std::fflush(stdout);
    const pid_t trabalhador = fork();
    if (trabalhador == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != programa) // the program ended before the line above
            _exit(1);
        _exit(trabalhar(args));
    }
    int estado = 0;
    while (trabalhador > 0 && waitpid(trabalhador, &estado, 0) < 0 && errno == EINTR) {
    }
    if (trabalhador < 0)
        std::printf("fim falha %d\n", errno);
    else if (WIFSIGNALED(estado))
        std::printf("fim sinal %d\n", WTERMSIG(estado));
    else
        std::printf("fim saida %d\n", WEXITSTATUS(estado));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The database driver is loaded here, once, rather than by every worker.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("carregar"));
    QSqlDatabase::removeDatabase(QStringLiteral("carregar"));
    std::string linha;
    while (std::getline(std::cin, linha))
        correrTrabalhador(QString::fromStdString(linha).split(QLatin1Char('\t')));
    return 0;
}
