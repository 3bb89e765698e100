#pragma once

#include <QString>

// Reads one weight from a scale that transmits its readings unasked, over TCP
// or a serial port. Nothing is ever sent to the scale. Each call opens and
// closes its own connection and blocks until a reading, a time-out or an error.
class BalancaManager
{
public:
    // True with `peso` set (kilograms, 0 up to but not including 1000); false
    // with `erro` set to one translated sentence. `esperaMs` bounds the wait
    // for a complete frame; callers pass 1500.
    static bool lerPeso(const QString &destino, const QString &protocolo, double &peso,
                        QString &erro, int esperaMs);
};
