#include "CasosTextoLongo.h"

QList<CasoTextoLongo> casosGestao()
{
    return {};
}
