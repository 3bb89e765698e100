#pragma once

#include <QByteArray>
#include <QString>

// Prints plain text on an ESC/POS receipt printer reached over TCP or a serial
// port. Every call opens and closes its own connection and blocks until the
// bytes are handed over or a time-out ends it.
class PrinterManager
{
public:
    // True when the whole stream was handed over; otherwise false with `erro`
    // set to one translated sentence (`erro` is left alone on success).
    static bool imprimirTexto(const QString &destino, const QString &texto, QString &erro);

    // ESC @, the text without accents and control characters in Latin-1,
    // three line feeds, GS V 0.
    static QByteArray textoParaEscPos(const QString &texto);
};
