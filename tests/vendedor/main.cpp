// Works on the database given as its first argument, one act after another,
// until it is killed: the fault tests kill it at random moments and then look
// at what the store and its backups hold. Writes "pronto" once connected;
// exits non-zero when an act is refused.
//
//   velmorante-vendedor <db>                              records sales
//   velmorante-vendedor <db> backup-manual <segundo>      makes manual backups
//   velmorante-vendedor <db> backup-automatico <segundo>  makes automatic backups
//   velmorante-vendedor <db> repor <segundo> <a> <b>      restores backup a, then b, in turn
//
// The copies' clock starts at <segundo> (seconds since 1970, UTC) and moves one
// second per copy, so no two copies ask for the same name.

#include "DatabaseManager.h"
#include "LojaDeVendas.h"
#include "Relogio.h"

#include <QCoreApplication>
#include <QTextStream>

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
    const QString modo = args.value(2);
    const qint64 inicio = args.value(3).toLongLong();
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
            feito = db.reporBackup(args.value(4 + int(i % 2)), erro);
        else
            return 2;
        if (!feito) {
            QTextStream(stderr) << modo << ": " << erro << Qt::endl;
            return 7;
        }
    }
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qInstallMessageHandler(calar);
    DatabaseManager db;
    if (!db.conectarSqlite(QString::fromLocal8Bit(argv[1])))
        return 3;
    QTextStream(stdout) << "pronto" << Qt::endl;
    return argc == 2 ? vender(db) : copiar(db, app.arguments());
}
