#include "Arranque.h"
#include "DatabaseManager.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Arranque::identificarAplicacao(app);

    auto *db = new DatabaseManager;
    if (!Arranque::abrirBaseDados(*db)) {
        delete db;
        return 1;
    }
    return Arranque::executar(app, db);
}
