#pragma once

#include <QString>

// A message that quotes an outside text (a destination, a path, a name typed
// without blanks: none has a length limit) must wrap like any other. A label
// breaks its lines only between words, so one long unbroken run would set its
// width, and widen its page and the window past the screen. Such a run gets an
// invisible break opportunity (U+200B) after each of its characters: the text
// shows the same, and its end stays in view on a later line.
namespace TextoQuebravel {
QString comQuebras(const QString &texto);
}
