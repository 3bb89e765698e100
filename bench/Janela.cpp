/*
 * Drives the main window for the screen figures. mostrar builds and shows it on the login screen,
 * entrar logs the manager in on top of that, and abrirGestao opens the management window from the
 * table map. medirLogin times that login on a new window each turn. A missing management window
 * ends the process with code 2, and so does any dialog once recusarDialogos has installed its
 * executor.
 */
#include "Janela.h"

#include "Dialogos.h"
#include "GestaoWidget.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "Pintura.h"

#include <QDialog>
#include <QMessageBox>
#include <QTextStream>
#include <cstdlib>

std::unique_ptr<MainWindow> Janela::mostrar(DatabaseManager *db)
{
    auto janela = std::make_unique<MainWindow>(db);
    // The geometry is set before show, so every figure paints the same 1024x768 area from its
    // first paint.
    janela->setGeometry(QRect(QPoint(0, 0), TAMANHO));
    janela->show();
    assentar();
    return janela;
}

std::unique_ptr<MainWindow> Janela::entrar(DatabaseManager *db)
{
    auto janela = mostrar(db);
    janela->onLoginSucesso(GERENTE, QStringLiteral("Gerente"));
    assentar(); // the table map painted
    assentar(); // and what its paint left for after it, before the operator's first touch
    return janela;
}

GestaoWidget *Janela::abrirGestao(MainWindow &janela)
{
    // The signal is emitted as the table map's button would emit it, and the widget is then looked
    // up by type.
    emit janela.findChild<MesasWidget *>()->irGestao();
    auto *gestao = janela.findChild<GestaoWidget *>();
    if (!gestao) {
        QTextStream(stderr) << "velmorante-bench: the management window did not open" << Qt::endl;
        std::exit(2);
    }
    return gestao;
}

void Janela::medirLogin(Medicao &m, DatabaseManager *db, int vezes)
{
    for (int v = 0; v < vezes; ++v) {
        auto janela = mostrar(db);
        // The window is built before the timer starts, so only the login and the paint it causes
        // are timed.
        cronometrarPintura(m, janela.get(), [&] { janela->onLoginSucesso(GERENTE, QStringLiteral("Gerente")); });
        // The window is destroyed and pending events are drained before the next turn, so each
        // login meets a new window.
        janela.reset();
        assentar();
    }
}

void Janela::recusarDialogos(const QString &bloco)
{
    // This executor replaces every dialog's run and never returns, because it always exits.
    Dialogos::definirExecutor([bloco](QDialog &d) -> int {
        auto *caixa = qobject_cast<QMessageBox *>(&d);
        QTextStream(stderr) << "velmorante-bench (" << bloco << "): unexpected dialog: "
                            << (caixa ? caixa->text() : QString::fromLatin1(d.metaObject()->className())) << Qt::endl;
        std::exit(2);
    });
}
