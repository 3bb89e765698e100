#pragma once

#include <QString>
#include <QStringList>

// The files of a store: the database and what SQLite keeps beside it (its
// write-ahead log, the log's index and the rollback journal). Only SQLite's
// own connection opens them: a descriptor of anybody else's, once closed,
// drops every lock this process holds on the file, the terminal's included.
namespace FicheirosDaLoja {
// The four paths of the store at `loja`.
QStringList caminhos(const QString &loja);
// Whether `caminho` is one of them, by this name or any other (a link,
// another path to the same file). Asked of the file system, never by
// opening the file.
bool eDaLoja(const QString &caminho, const QString &loja);
}
