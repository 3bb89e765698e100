#pragma once

#include "RegistosSala.h"
#include "RegistosVenda.h"

#include <QList>

class BdTeste;

// A shop for tests that record one sale after another: an item counted in
// stock, an item made by recipe from two counted ingredients, an item without
// stock, and an open cash session on terminal 1.
namespace LojaDeVendas {
const int AGUA = 1;
const int BOLO = 2;
const int FARINHA = 3;
const int ACUCAR = 4;
const int CAFE = 5;
const int OPERADOR = 1;
const double STOCK_INICIAL = 100000.0;
const int LINHAS_POR_VENDA = 3;
const int MOVIMENTOS_POR_VENDA = 3;   // the water and the cake's two ingredients

void preparar(BdTeste &bd);
QList<ItemComanda> pedido();
double total();
QList<PagamentoParcela> pagamento();
}
