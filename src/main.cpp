/*
 * Calls CopiaBaseDados::prepararSqlite before the QApplication is built, then returns
 * Arranque::arrancar's result as the process exit code.
 */
#include "Arranque.h"
#include "CopiaBaseDados.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    CopiaBaseDados::prepararSqlite();
    QApplication app(argc, argv);
    Arranque::identificarAplicacao(app);
    return Arranque::arrancar(app);
}
