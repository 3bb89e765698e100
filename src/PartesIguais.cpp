/*
 * Sorts the widths and compares each, narrowest first, with an even share of the room left: 10, 30
 * and 50 in 60 give 25.
 */
#include "PartesIguais.h"

#include <algorithm>
#include <limits>

int PartesIguais::limite(QList<int> inteiras, int sala)
{
    std::sort(inteiras.begin(), inteiras.end());
    int restantes = int(inteiras.size());
    for (const int inteira : std::as_const(inteiras)) {
        const int parte = std::max(0, sala) / restantes;
        if (inteira > parte)
            return parte;
        sala -= inteira;
        --restantes;
    }
    return std::numeric_limits<int>::max();
}
