#pragma once

#include <QString>

// On the dark sheets the style draws a check box's tick but not its square,
// so an unticked box shows nothing. Every screen with check boxes adds this
// one rule: an 18 px square outlined in light grey, filled with `corMarcada`
// when ticked.
namespace CaixaVisivel {
QString regra(const QString &corMarcada = QStringLiteral("#f59e0b"));
}
