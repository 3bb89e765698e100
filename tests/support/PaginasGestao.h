#pragma once

#include "GestaoWidget.h"

#include <QSize>

#include <memory>

class BdTeste;

// The management window builds each page of its stack on its first display:
// a test reaches a page's widgets by opening it, as its navigation button does.
namespace PaginasGestao {
// Shows the page (documents, synchronisation, settings or reports); the
// settings page needs the "configuracoes" right of the window's operator.
void abrir(GestaoWidget &janela, GestaoWidget::Pagina pagina);
// Opens each page in turn and comes back to the view shown before.
void abrirTodas(GestaoWidget &janela);
// The seeded manager: every right, and a super user.
constexpr int GERENTE = 1;
// Logs `operador` in on the window, as the main window does at login, and
// opens the settings page.
void abrirConfiguracoes(GestaoWidget &janela, int operador = GERENTE);
// Makes `pagina` the page shown by every tab widget that holds it, as the
// settings' tabs and sub-tabs do when tapped.
void mostrarAba(QWidget *pagina);
// Taps the row of the page's list whose first cell reads `nome`, and checks
// that it became the current row.
void tocarLinha(QWidget *pagina, const QString &nome);
// Taps the page's button of that object name, which must be shown.
void tocarBotao(QWidget *pagina, const QString &nome);
// Shows the window as the program does on a screen of this size: under the
// main window's style sheet, below its 52 px header. `moldura` stands for the
// main window and must be the window's parent.
void mostrarNoEcra(QWidget &moldura, GestaoWidget &janela, const QSize &ecra);
// A window on the shop in `bd` showing its reports page, opened by a tap on
// its button, over March 2026: the month the printing tests sell in.
std::unique_ptr<GestaoWidget> relatoriosDeMarco(BdTeste &bd);
}
