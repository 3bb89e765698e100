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
// Module codes are compared exactly: an unknown code behaves as Portugal,
// except in the brand text, which carries it.
namespace AppFiscal {
void init(DatabaseManager *db);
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
