// Records sales on the database given as its argument, one after another,
// until it is killed: the fault tests kill it at random moments and then look
// at what the store holds. Writes "pronto" once connected; exits non-zero when
// a sale is refused.

#include "DatabaseManager.h"
#include "LojaDeVendas.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
void calar(QtMsgType, const QMessageLogContext &, const QString &) {}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    qInstallMessageHandler(calar);
    DatabaseManager db;
    if (!db.conectarSqlite(QString::fromLocal8Bit(argv[1])))
        return 3;
    QTextStream(stdout) << "pronto" << Qt::endl;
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
