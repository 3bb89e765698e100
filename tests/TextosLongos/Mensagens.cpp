#include "CasosTextoLongo.h"

QList<CasoTextoLongo> casosMensagens()
{
    return {};
}
