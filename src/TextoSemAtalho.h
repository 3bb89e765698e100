#pragma once

#include <QString>

// A button or a tab reads "&" as the mark of a shortcut letter. A stored text
// shown on one (a kitchen comment, a zone's name) keeps its "&" as written,
// and no letter of it becomes a shortcut.
QString textoSemAtalho(QString texto);
