/*
 * Builds one style-sheet rule that draws a visible 18 px check-box square, using `corMarcada` for
 * both the fill and the border of a ticked box.
 */
#include "CaixaVisivel.h"

QString CaixaVisivel::regra(const QString &corMarcada)
{
    return QStringLiteral("QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid #9ca3af; "
                          "border-radius: 4px; background: #1f2937; }"
                          "QCheckBox::indicator:checked { background: %1; border-color: %1; }"
                          "QCheckBox::indicator:disabled { background: #111827; }")
        .arg(corMarcada);
}
