#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Ten years of a busy restaurant written straight into a new database, in
// bulk and in large transactions: sale documents with eight lines each, their
// payments, stock movements, provisional bills, order cancellations, one cash
// session per day with a withdrawal, today's open session with its first
// sales, and fifty open accounts on the table map.
namespace GeradorHistorico {
struct Parametros
{
    int documentos = 1000000;    // before today
    int anos = 10;
    QDate hoje;                  // the history ends the day before
};

// Called now and then with the documents written so far.
using Progresso = std::function<void(int)>;

// Writes the shop and its history into `caminho`, which must not exist.
bool gerar(const QString &caminho, const Parametros &p, const Progresso &progresso, QString &erro);

// The day a generated database stands on: the opening day of its open cash
// session (invalid when it has none).
QDate diaDeReferencia(const QSqlDatabase &db);
}
