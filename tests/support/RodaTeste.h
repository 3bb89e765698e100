#pragma once

#include <QStringList>

class QWidget;

// The mouse wheel as the window system turns it: the events reach the widget
// under the pointer first and go on to its parents while it ignores them.
namespace RodaTeste {
// Turns the wheel `entalhes` notches over the middle of `alvo`: negative
// downwards, positive upwards.
void rodarSobre(QWidget *alvo, int entalhes);
// Every combo and spin box under `raiz` whose value the wheel changes while
// it has no focus (two notches down, then two up), one line each:
// "name: before -> after". Empty when the wheel changes none of them.
QStringList seletoresQueRodamSemFoco(QWidget *raiz);
}
