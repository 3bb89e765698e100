#include "CasosTextoLongo.h"

QList<CasoTextoLongo> casosVenda()
{
    return {};
}
