#pragma once

class QWidget;

// On a page that scrolls, the mouse wheel turned over a selector on the way
// down would change its value (a language, a fiscal module, a port) without
// the operator ever choosing it. A protected selector takes the wheel only
// while it has the focus; otherwise the wheel scrolls the page under it.
namespace RodaComFoco {
// Protects one combo or spin box.
void proteger(QWidget *seletor);
// Protects every combo and spin box that `raiz` holds now.
void protegerTodos(QWidget *raiz);
}
