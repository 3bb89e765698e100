#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

// The box a label lays its text in and clips it to, as it paints it: its
// contents, less its margin on every side and its indent on each side it
// aligns to. A framed label with no indent of its own takes half an "x"
// from the frame, its margin counted in.
QRect caixaDoTexto(const QLabel *l);

// The shown buttons, check boxes and one-line labels under `raiz` whose text
// needs more room than the box leaves it once borders, padding and a check
// box's indicator are taken off, one line each: "where 'text' box WxH, text
// WxH" (a table's tile by the lines it draws). Empty when every text is whole.
QStringList textosCortados(QWidget *raiz, const QString &onde);
