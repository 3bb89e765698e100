#pragma once

#include "RegistosSala.h"
#include "RegistosVenda.h"

#include <QDateTime>
#include <QList>
#include <QString>

class BdTeste;

// Sales recorded through the real sale writer at a chosen moment, for tests
// that read documents back.
namespace VendasTeste {
// An open cash session on terminal 1, which the sale writer requires.
void abrirCaixa(BdTeste &bd);
ItemComanda linha(const QString &designacao, double quantidade, double preco, double iva = 23.0,
                  int artigoId = 0);
PagamentoParcela parte(const QString &metodo, double valor, double recebido = 0.0);
// Fixes the clock at `quando` (and leaves it there) and records the sale by
// operator `operador`; fails the test when the writer refuses it.
VendaResult vender(BdTeste &bd, const QDateTime &quando, const QList<ItemComanda> &itens,
                   const QList<PagamentoParcela> &pagamentos, int operador = 7, const QString &nomeCf = QString());
// The sum of the lines' totals, unrounded, as the order screen shows it.
double total(const QList<ItemComanda> &itens);
// The order `itens` paid whole in cash as vender records it, on a till
// opened for it, its items first put in the catalogue under their ids,
// codes and names, as the printed documents look them up.
VendaResult venderComArtigos(BdTeste &bd, const QDateTime &quando, const QList<ItemComanda> &itens,
                             const QString &nomeCf);
}
