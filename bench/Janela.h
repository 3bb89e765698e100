#pragma once

#include "Medicao.h"

#include <QSize>
#include <memory>

class DatabaseManager;
class GestaoWidget;
class MainWindow;

// The program's main window as the screen figures drive it.
namespace Janela {
const QSize TAMANHO(1024, 768);
const int GERENTE = 1;   // the seeded manager: every permission

// Shown at TAMANHO on `db`, on its login screen.
std::unique_ptr<MainWindow> mostrar(DatabaseManager *db);
// Shown and the manager logged in: the table map.
std::unique_ptr<MainWindow> entrar(DatabaseManager *db);
// What the table map's management button does; the run ends when the
// management window does not open.
GestaoWidget *abrirGestao(MainWindow &janela);
// `vezes` times on a new window: the manager's login up to the table map painted.
void medirLogin(Medicao &m, DatabaseManager *db, int vezes);
// Any dialog the figures do not expect ends the run, naming it; `bloco`
// names the block of figures in the message.
void recusarDialogos(const QString &bloco);
}
