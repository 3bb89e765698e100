#include "Arranque.h"
#include "DatabaseManager.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Arranque::identificarAplicacao(app);

    auto *db = new DatabaseManager;
    if (!Arranque::abrirBaseDados(*db)) {
        delete db;
        return 1;
    }

    QMainWindow janela;
    janela.showFullScreen();
    const int codigo = app.exec();
    db->desligar();
    delete db;
    return codigo;
}
