/*
 * Serves "now" from the system clock unless a fixed instant has been set.
 */
#include "Relogio.h"

namespace {
QDateTime g_fixo;
}

QDateTime Relogio::agora()
{
    return g_fixo.isValid() ? g_fixo : QDateTime::currentDateTime();
}

void Relogio::fixar(const QDateTime &instante)
{
    g_fixo = instante;
}

void Relogio::libertar()
{
    // Invalid again, so agora returns to the live clock.
    g_fixo = QDateTime();
}
