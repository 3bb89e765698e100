#pragma once

#include <QSize>

class QScreen;
class QWidget;

// A window of its own (the first-run wizard opens before the main window)
// must fit the screen it opens on. The offscreen platform has one 800x600
// screen; a test program that calls prepararOffscreen() from its initMain()
// gets the screens the terminal runs on instead, side by side: 1024x768 and
// 1920x1080.
namespace EcrasTeste {
// Before the application is built (a test class's static initMain()); does
// nothing under another platform.
void prepararOffscreen();
// The screen of exactly this size; nullptr when there is none.
QScreen *ecra(const QSize &tamanho);
// Opens the window on that screen where the toolkit places a new window
// there (a dialog centred), and waits until it is shown.
bool mostrarEm(QWidget &janela, QScreen *ecra);
}
