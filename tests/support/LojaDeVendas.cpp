/*
 * Seeds the shop's articles, their warehouse stock, the cake's recipe and an open cash session. It
 * also gives the order, the total and the payment that every sale uses.
 */
#include "LojaDeVendas.h"

#include "BdTeste.h"

namespace LojaDeVendas {
namespace {
ItemComanda linha(int artigo, const QString &codigo, const QString &designacao, double preco, double iva,
                  double quantidade)
{
    ItemComanda i;
    i.artigoId = artigo;
    i.codigo = codigo;
    i.designacao = designacao;
    i.precoUnit = preco;
    i.iva = iva;
    i.quantidade = quantidade;
    return i;
}
} // namespace

void preparar(BdTeste &bd)
{
    // Only water, flour and sugar get stock and baixa_stock 1. Cake and coffee start at 0 with it
    // off.
    bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, iva, stock, baixa_stock, flg_venda) VALUES "
            "(?, 'AG', 'Água', 1.50, 23, ?, 1, 1), (?, 'BO', 'Bolo', 3.20, 13, 0, 0, 1), "
            "(?, 'FA', 'Farinha', 0, 23, ?, 1, 0), (?, 'AC', 'Açúcar', 0, 23, ?, 1, 0), "
            "(?, 'CF', 'Café', 0.90, 23, 0, 0, 1)",
            {AGUA, STOCK_INICIAL, BOLO, FARINHA, STOCK_INICIAL, ACUCAR, STOCK_INICIAL, CAFE});
    bd.exec("INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (?, 1, ?), (?, 1, ?), (?, 1, ?)",
            {AGUA, STOCK_INICIAL, FARINHA, STOCK_INICIAL, ACUCAR, STOCK_INICIAL});
    bd.exec("INSERT INTO ficha_versoes (id, artigo_id, data_inicio, rendimento) VALUES (1, ?, '2000-01-01', 1)", {BOLO});
    // Under recipe version 1, each cake takes 0.2 of flour and 0.05 of sugar.
    bd.exec("INSERT INTO artigo_componentes (artigo_id, versao_id, ingrediente_id, quantidade) VALUES "
            "(?, 1, ?, 0.2), (?, 1, ?, 0.05)",
            {BOLO, FARINHA, BOLO, ACUCAR});
    bd.exec("INSERT INTO caixa_sessao (posto, estado, data_abertura, operador_abertura, saldo_inicial, uid) "
            "VALUES (1, 'aberta', '2000-01-01 08:00:00', ?, 0, 'sessao-testes')",
            {OPERADOR});
}

QList<ItemComanda> pedido()
{
    // Three lines, LINHAS_POR_VENDA. The water and the cake's two ingredients give
    // MOVIMENTOS_POR_VENDA.
    return {linha(AGUA, "AG", "Água", 1.50, 23, 1), linha(BOLO, "BO", "Bolo", 3.20, 13, 1),
            linha(CAFE, "CF", "Café", 0.90, 23, 2)};
}

double total()
{
    // The order's lines: 1.50 + 3.20 + 2 × 0.90 = 6.50.
    return 6.50;
}

QList<PagamentoParcela> pagamento()
{
    // The parts 2.50 and 4.00 add up to 6.50, the total.
    return {{QStringLiteral("mb"), 2.50, 0}, {QStringLiteral("cash"), 4.00, 5.00}};
}
}
