#pragma once

#include <QString>

// A text quoted from outside (a path, an address, a store's name typed
// without blanks) may hold a word wider than any box. Such a word gets
// zero-width break opportunities, so a wrapping label breaks it at the box's
// edge instead of running past it; shorter words wrap whole, as any word
// does. A path breaks after a "/" between two names, never right after its
// opening "(" or its root, its names kept whole, hyphens and all: only a
// name longer than a message box's line (40 letters) breaks between its
// letters. Two words joined by one "/" ("Input/output") are no path and
// stay whole. The marks draw nothing.
namespace TextoQuebravel {
QString comQuebras(const QString &texto);
// The text as it was, without the marks.
QString semQuebras(QString texto);
}
