#pragma once

#include "Medicao.h"

#include <QStringList>

// The back office on the large history, offscreen at 1024x768: the
// dashboard's figures, the sales reports of the last 365 days (the period and
// day by day), the documents page of a full day (200 documents listed), the
// management window shown again and opened for the first time, and login to
// the table map; each beside its target.
namespace Gestao {
QStringList medir(const HistoriaGrande &historia);
}
