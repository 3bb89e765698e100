#pragma once

#include <QString>

class QPushButton;

// Touch for the whole program. Lists and long pages scroll under a dragging
// finger, while a tap on a button inside them still clicks it; combo boxes
// open rows a finger can hit; and the touch-sized, dark looks of scroll bars,
// spin boxes and combo boxes are shared by every window.
namespace Toque {
// Once per process, before the first window is shown (a second call does
// nothing): scroll areas and combo boxes are prepared as they are polished,
// and every scroll bar of the program, in every window, takes the dark,
// finger-wide look.
void instalar();

// Style rules for spin boxes, combo boxes, check and radio buttons that a
// window's own style sheet includes, so its pages and dialogs inherit them.
// Sizes come from padding, never from min-height, so a size a widget sets
// itself always wins.
QString estiloControlos();

// The smallest side of anything a finger has to hit, in pixels on screen.
constexpr int ALVO_MINIMO = 40;

// A button of a screen's 52 px bottom bar on a `cor` background: a finger
// high, as wide as its text; the caller puts it in the bar's layout.
QPushButton *botaoDeBarra(const QString &cor);
}
