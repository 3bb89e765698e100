#pragma once

#include "RegistosSala.h"
#include "RegistosVenda.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The benchmark's shop: operators, five zones of twenty tables, stock-counted
// ingredients and the items for sale. It is defined by formula, so every
// database of a run (empty or with ten years of history) holds the same shop
// under the same ids.
namespace Catalogo {
const int OPERADORES = 8;        // user ids 2..9 (1 is the seeded manager)
const int ZONAS = 5;
const int MESAS = 100;           // table ids 1..100, twenty per zone
const int INGREDIENTES = 20;     // item ids 1..20, not for sale
const int ARTIGOS = 200;         // item ids 21..220
const double STOCK_INICIAL = 1000000.0;

struct Componente
{
    int ingrediente = 0;         // 1..INGREDIENTES
    double quantidade = 0.0;     // per unit sold
};

struct Artigo
{
    int indice = 0;              // 1..ARTIGOS
    int id = 0;
    QString codigo;
    QString designacao;
    double preco = 0.0;
    double iva = 23.0;
    bool baixaStock = false;
    QList<Componente> ficha;     // a recipe replaces the item's own deduction
};

Artigo artigo(int indice);
inline int idIngrediente(int indice) { return indice; }
QString codigoIngrediente(int indice);
QString designacaoIngrediente(int indice);
inline int idOperador(int indice) { return 1 + indice; }   // indice 1..OPERADORES

ItemComanda linha(int indice, double quantidade);

// One stock movement a sold line causes: the item itself or each ingredient.
struct Movimento
{
    int artigoId = 0;
    QString codigo;
    QString designacao;
    double qtd = 0.0;            // negative: stock leaves
    QString obs;
};
QList<Movimento> movimentosDaLinha(const ItemComanda &linha, int indice);

// The order the benchmark sells: eight lines, two stock-counted items and one
// made by recipe among them, paid in cash.
QList<ItemComanda> vendaTipica();
QList<int> indicesVendaTipica();
double totalVendaTipica();
QList<PagamentoParcela> pagamentoVendaTipica();

// Writes the shop into a freshly provisioned database, replacing the seeded
// zone and tables.
bool criar(const QSqlDatabase &db, QString &erro);
}
