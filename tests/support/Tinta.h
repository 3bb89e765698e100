#pragma once

#include <QImage>
#include <QPair>
#include <QRect>

// Ink: where a captured or printed image differs from its background, as a
// drawn text, rule or frame does.
namespace Tinta {
// Whether the pixel at `x`, `y` is ink on `fundo`: its grey differs from the
// background's by more than `contraste`. Outside the image there is none.
bool em(const QImage &imagem, int x, int y, QRgb fundo, int contraste = 40);
// The first and last columns inside `area` that hold ink on `fundo`; -1 and
// -1 when none does.
QPair<int, int> colunas(const QImage &imagem, const QRect &area, QRgb fundo, int contraste = 40);
}
