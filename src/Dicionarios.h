#pragma once

#include <QHash>
#include <QString>

// The built-in dictionaries, key → text, one per language, each built at its
// first use.
namespace Dicionarios {
const QHash<QString, QString> &portugues();
const QHash<QString, QString> &ingles();
const QHash<QString, QString> &neerlandes();
}
