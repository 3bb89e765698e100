#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The back office on the large history `caminho` (its day `hoje`), offscreen
// at 1024x768: the dashboard's figures, the sales reports of the last 365
// days (the period and day by day) each beside its SQL floor, the documents
// page of a full day (all its documents listed), the management window shown
// again and opened for the first time, and login to the table map; `vezes`
// timed calls of each. The lines to print: a title with the system's load,
// the figures, then each beside its target; last, the year report over codes
// that collide in its table of texts (CodigosQueColidem).
namespace Gestao {
QStringList medir(const QString &caminho, const QDate &hoje, int vezes);
// The sales reports alone, as medir times and prints them.
QStringList medirRelatorios(const QString &caminho, const QDate &hoje, int vezes);
}
