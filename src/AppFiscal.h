#pragma once

#include <QList>
#include <QString>

class DatabaseManager;

// One VAT category of the current fiscal module.
struct CategoriaIva
{
    QString codigo;
    QString descricao;
    double taxa = 0.0;
};

// Everything that depends on the country the shop trades in: module code,
// currency, brand, shop identity, VAT categories and quick cash amounts.
// Module-wide state loaded by init(); every other function only reads it.
// The state changes only on a read of the store that succeeded whole: a
// failed one leaves what was loaded before, so no receipt goes out without
// its issuer or under another country's module.
// Module codes are compared exactly: an unknown code behaves as Portugal,
// except in the brand text, which carries it.
namespace AppFiscal {
// False, with the disk's reason in `erro`, when the store could not be read.
bool init(DatabaseManager *db, QString &erro);
bool init(DatabaseManager *db);
QString modulo();
QString moeda();
QString moedaSuf();
QString marca();
QString loja(const QString &chave);
QList<int> presets();
QList<double> taxasIva();
QList<CategoriaIva> categoriasIva();
double taxaPorCodigo(const QString &codigo);
QString fmt(double valor);
}
