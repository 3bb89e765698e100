#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The shown buttons, check boxes and one-line labels under `raiz` whose text
// needs more room than the box leaves it once borders, padding and a check
// box's indicator are taken off, one line each: "where 'text' box WxH, text
// WxH" (a table's tile by the lines it draws). Empty when every text is whole.
QStringList textosCortados(QWidget *raiz, const QString &onde);
