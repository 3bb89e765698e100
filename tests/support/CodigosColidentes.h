#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

// Item codes of six letters and digits, as a catalogue holds them, and sets
// of them chosen against the sales reports' table of texts: codes whose
// hashes under one seed share their low bits, so that such a table keeps
// them in one run of slots. Whoever types or pulls codes into a catalogue can
// search for such a set, as these functions do.
namespace CodigosColidentes {
// The `n`-th code, counted from "100000" (base 36, upper case).
QString codigo(qint64 n);
// The first `quantos` codes from the 0-th.
QStringList ordinarios(int quantos);
// The first `quantos` codes whose hashes under `semente` share their low
// `bits` bits with the 0-th code's.
QStringList comBitsBaixosIguais(int quantos, int bits, size_t semente);
}
