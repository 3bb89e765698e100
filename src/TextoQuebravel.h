#pragma once

#include <QString>

// A text quoted from outside (a path, an address, a store's name typed
// without blanks) may hold a word wider than any box. Such a word gets a
// zero-width break opportunity between its letters, so a wrapping label
// breaks it at the box's edge instead of running past it; shorter words wrap
// whole, as any word does. The marks draw nothing.
namespace TextoQuebravel {
QString comQuebras(const QString &texto);
// The text as it was, without the marks.
QString semQuebras(QString texto);
}
