#pragma once

#include <QHash>
#include <QString>

// The built-in dictionaries, key → text, one per language, each built at its
// first use and kept unchanged until the program ends. All three hold the
// same keys.
namespace Dicionarios {
const QHash<QString, QString> &dicionarioPt();
const QHash<QString, QString> &dicionarioEn();
const QHash<QString, QString> &dicionarioNl();
}
