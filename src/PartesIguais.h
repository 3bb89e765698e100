#pragma once

#include <QList>

// How texts side by side share a row too short for all of them whole.
namespace PartesIguais {
// The widest any of the texts may be so that all fit in `sala`: each one
// narrower than that stays whole and the wider ones split what those leave
// evenly. The largest int when all fit whole.
int limite(QList<int> inteiras, int sala);
}
