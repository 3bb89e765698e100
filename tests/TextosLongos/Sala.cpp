#include "CasosTextoLongo.h"

QList<CasoTextoLongo> casosSala()
{
    return {};
}
