#pragma once

#include <QDateTime>

// The program's one source of "now". Code reads it once per operation, so a
// document's date, time and series year always come from the same instant.
// Tests fix it.
namespace Relogio {
QDateTime agora();
void fixar(const QDateTime &instante);
void libertar();
}
