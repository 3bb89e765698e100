#pragma once

#include <QString>

// The images folder: the data folder followed by "/images". Item and family
// pictures are named relative to it, and a name from a row or from the
// central server is joined to it only when it cannot lead outside.
QString pastaImagens();

// True for a relative name that stays inside the images folder: not empty, not
// absolute, no drive letter, no backslash, no control character, and no empty
// or ".." path component.
bool nomeImagemDentroDaPasta(const QString &nome);

// The file of an image name inside the images folder; empty when the name
// breaks the rule above.
QString caminhoImagem(const QString &nome);
