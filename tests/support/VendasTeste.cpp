/*
 * Builds sale fixtures for tests on top of BdTeste and the real sale writer. abrirCaixa inserts
 * the open session the writer needs, linha and parte build order lines and payments, and vender
 * fixes the clock and records the sale. venderComArtigos chains these: the session, the catalogue
 * rows, then one cash payment of the lines' total.
 */
#include "VendasTeste.h"

#include "BdTeste.h"
#include "Relogio.h"

#include <QTest>

void VendasTeste::abrirCaixa(BdTeste &bd)
{
    bd.exec("INSERT INTO caixa_sessao (posto, estado, data_abertura, operador_abertura, saldo_inicial, uid) "
            "VALUES (1, 'aberta', '2026-01-01 08:00:00', 1, 0, 'sessao-vendas-teste')");
}

ItemComanda VendasTeste::linha(const QString &designacao, double quantidade, double preco, double iva,
                               int artigoId)
{
    ItemComanda item;
    item.artigoId = artigoId;
    // The code is the designation prefixed with C; a line named Agua gets the code CAgua.
    item.codigo = "C" + designacao;
    item.designacao = designacao;
    item.quantidade = quantidade;
    item.precoUnit = preco;
    item.iva = iva;
    return item;
}

PagamentoParcela VendasTeste::parte(const QString &metodo, double valor, double recebido)
{
    return {metodo, valor, recebido};
}

VendaResult VendasTeste::vender(BdTeste &bd, const QDateTime &quando, const QList<ItemComanda> &itens,
                                const QList<PagamentoParcela> &pagamentos, int operador, const QString &nomeCf)
{
    // Fixed before the call, so the writer runs at that moment, and not restored afterwards.
    Relogio::fixar(quando);
    const VendaResult r = bd.db()->registarVendaReal(0, itens, pagamentos, operador, {}, nomeCf, "", "", "", "");
    if (!r.ok)
        QTest::qFail(qPrintable("sale refused: " + r.erro), __FILE__, __LINE__);
    return r;
}

double VendasTeste::total(const QList<ItemComanda> &itens)
{
    double soma = 0.0;
    for (const ItemComanda &i : itens)
        soma += i.total();
    return soma;
}

VendaResult VendasTeste::venderComArtigos(BdTeste &bd, const QDateTime &quando, const QList<ItemComanda> &itens,
                                          const QString &nomeCf)
{
    abrirCaixa(bd);
    for (const ItemComanda &i : itens)
        bd.exec("INSERT INTO artigos (id, codigo, designacao) VALUES (?, ?, ?)", {i.artigoId, i.codigo, i.designacao});
    const double valor = total(itens);
    // The cash received equals the amount due, and the sale goes under operator 7.
    return vender(bd, quando, itens, {parte("cash", valor, valor)}, 7, nomeCf);
}
