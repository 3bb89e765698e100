#include "CasosTextoLongo.h"

QList<CasoTextoLongo> casosDispositivos()
{
    return {};
}
