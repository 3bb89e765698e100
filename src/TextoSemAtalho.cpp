/*
 * Doubles every "&" so a button or tab draws it literally.
 */
#include "TextoSemAtalho.h"

QString textoSemAtalho(QString texto)
{
    return texto.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
