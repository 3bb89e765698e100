#include "Arranque.h"
#include "CopiaBaseDados.h"
#include "DatabaseManager.h"

#include <QApplication>
#include <QLockFile>

int main(int argc, char *argv[])
{
    CopiaBaseDados::prepararSqlite();
    QApplication app(argc, argv);
    Arranque::identificarAplicacao(app);

    QLockFile trinco(Arranque::caminhoTrinco());
    if (!Arranque::bloquearPastaDados(trinco))
        return 1;
    auto *db = new DatabaseManager;
    if (!Arranque::abrirBaseDados(*db)) {
        delete db;
        return 1;
    }
    return Arranque::executar(app, db);
}
