#pragma once

#include <QString>

class QLocale;

// A size on disk as the manager's file manager or a USB stick's label shows
// it: decimal units (1 MB is 1,000,000 bytes), at most one decimal, in the
// number format of `local` ("763,8 MB" in Portuguese, "763.8 MB" in
// English). Binary units read some 5 % off those figures ("727,77 MiB").
namespace TamanhoEmDisco {
QString texto(qint64 bytes, const QLocale &local);
}
