/*
 * Builds the benchmark's shop by formula and writes it into a database with prepared inserts.
 * `artigo` derives each item's id, code, price, VAT, stock counting and recipe from its index
 * alone. `linha`, `movimentosDaLinha` and the typical sale reuse `artigo`, so their figures match
 * what `criar` wrote. `criar` marks setup as done, then writes operators, zones and tables,
 * families, ingredients and items with their warehouse stock, and finally recipe versions. It
 * stops at the first failing statement, with the driver's message and the SQL in `erro`.
 */
#include "Catalogo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace Catalogo {
namespace {
const int FICHA_CADA = 10;       // every tenth item (3, 13, 23, ...) has a recipe

bool correr(QSqlQuery &q, const QVariantList &valores, QString &erro)
{
    // Values are bound by position from 0, so the list must follow the placeholders' order.
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (q.exec())
        return true;
    erro = q.lastError().text() + QStringLiteral(" — ") + q.lastQuery();
    return false;
}

bool preparar(QSqlQuery &q, const QString &sql, QString &erro)
{
    if (q.prepare(sql))
        return true;
    erro = q.lastError().text() + QStringLiteral(" — ") + sql;
    return false;
}

bool executar(const QSqlDatabase &db, const QString &sql, QString &erro)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    erro = q.lastError().text() + QStringLiteral(" — ") + sql;
    return false;
}

bool criarOperadores(const QSqlDatabase &db, QString &erro)
{
    QSqlQuery q(db);
    if (!preparar(q, QStringLiteral("INSERT INTO utilizadores (id, nome, pin_code, papel) VALUES (?, ?, ?, 'mesas')"), erro))
        return false;
    // Operators 1..8 get ids 2..9, PIN codes "1001".."1008" and the role 'mesas'.
    for (int i = 1; i <= OPERADORES; ++i) {
        if (!correr(q, {idOperador(i), QStringLiteral("Operador %1").arg(i), QStringLiteral("%1").arg(1000 + i)}, erro))
            return false;
    }
    return true;
}

bool criarSala(const QSqlDatabase &db, QString &erro)
{
    // The tables, which name their zone by zona_id, are deleted before the zones.
    if (!executar(db, QStringLiteral("DELETE FROM mesas"), erro) || !executar(db, QStringLiteral("DELETE FROM zonas"), erro))
        return false;
    QSqlQuery zona(db);
    QSqlQuery mesa(db);
    if (!preparar(zona, QStringLiteral("INSERT INTO zonas (id, nome, ordem) VALUES (?, ?, ?)"), erro)
        || !preparar(mesa, QStringLiteral("INSERT INTO mesas (id, nome, lugares, zona_id, ordem) VALUES (?, ?, 4, ?, ?)"), erro))
        return false;
    const int porZona = MESAS / ZONAS;
    for (int z = 1; z <= ZONAS; ++z) {
        if (!correr(zona, {z, QStringLiteral("Zona %1").arg(z), z}, erro))
            return false;
        for (int m = 1; m <= porZona; ++m) {
            // 100 / 5 gives 20 tables per zone; zone 2, table 3 gets id (2 - 1) * 20 + 3 = 23, and
            // its ordem is 3 within the zone.
            const int id = (z - 1) * porZona + m;
            if (!correr(mesa, {id, QStringLiteral("Mesa %1").arg(id), z, m}, erro))
                return false;
        }
    }
    return true;
}

bool criarArtigos(const QSqlDatabase &db, QString &erro)
{
    QSqlQuery familia(db);
    QSqlQuery artigo(db);
    QSqlQuery armazem(db);
    if (!preparar(familia, QStringLiteral("INSERT INTO familias (id, nome, cor_hex) VALUES (?, ?, '#336699')"), erro)
        || !preparar(artigo, QStringLiteral("INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, stock, "
                                            "baixa_stock, flg_venda, unidades) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), erro)
        || !preparar(armazem, QStringLiteral("INSERT INTO stock_armazem (artigo_id, armazem_id, stock) VALUES (?, 1, ?)"), erro))
        return false;
    // 200 / 20 gives 10 families; item i goes to family (i - 1) / 20 + 1, so item 20 is in family
    // 1 and item 21 in family 2.
    for (int f = 1; f <= ARTIGOS / 20; ++f) {
        if (!correr(familia, {f, QStringLiteral("Família %1").arg(f)}, erro))
            return false;
    }
    for (int i = 1; i <= INGREDIENTES; ++i) {
        // Ingredients have price 0, VAT 23 and no family; their stock is counted (baixa_stock 1),
        // they are not for sale (flg_venda 0) and their unit is kg.
        if (!correr(artigo, {idIngrediente(i), codigoIngrediente(i), designacaoIngrediente(i), 0.0, 23.0, QVariant(),
                             STOCK_INICIAL, 1, 0, QStringLiteral("kg")}, erro)
            || !correr(armazem, {idIngrediente(i), STOCK_INICIAL}, erro))
            return false;
    }
    for (int i = 1; i <= ARTIGOS; ++i) {
        const Artigo a = Catalogo::artigo(i);
        // Only stock-counted items get initial stock and a warehouse row; the others get 0 and no
        // row.
        const double stock = a.baixaStock ? STOCK_INICIAL : 0.0;
        if (!correr(artigo, {a.id, a.codigo, a.designacao, a.preco, a.iva, (i - 1) / 20 + 1, stock,
                             a.baixaStock ? 1 : 0, 1, QStringLiteral("un")}, erro))
            return false;
        if (a.baixaStock && !correr(armazem, {a.id, stock}, erro))
            return false;
    }
    return true;
}

bool criarFichas(const QSqlDatabase &db, QString &erro)
{
    QSqlQuery versao(db);
    QSqlQuery componente(db);
    if (!preparar(versao, QStringLiteral("INSERT INTO ficha_versoes (id, artigo_id, data_inicio, rendimento) "
                                         "VALUES (?, ?, '2000-01-01', 1)"), erro)
        || !preparar(componente, QStringLiteral("INSERT INTO artigo_componentes (artigo_id, versao_id, ingrediente_id, "
                                                "quantidade) VALUES (?, ?, ?, ?)"), erro))
        return false;
    // Version ids run 1, 2, … in item order over the recipe items 3, 13, …, 193, so they end at
    // 20.
    int versaoId = 0;
    for (int i = 1; i <= ARTIGOS; ++i) {
        const Artigo a = artigo(i);
        if (a.ficha.isEmpty())
            continue;
        if (!correr(versao, {++versaoId, a.id}, erro))
            return false;
        for (const Componente &c : a.ficha) {
            if (!correr(componente, {a.id, versaoId, idIngrediente(c.ingrediente), c.quantidade}, erro))
                return false;
        }
    }
    return true;
}
} // namespace

Artigo artigo(int indice)
{
    Artigo a;
    a.indice = indice;
    // Item ids follow the ingredients' ids: index 1 gets id 21 and code "A001", index 200 gets id
    // 220.
    a.id = INGREDIENTES + indice;
    a.codigo = QStringLiteral("A%1").arg(indice, 3, 10, QLatin1Char('0'));
    a.designacao = QStringLiteral("Artigo %1").arg(indice);
    // Prices run from 0.80 to 9.00; index 3 gives 111 % 83 = 28, so 0.80 + 2.80 = 3.60.
    a.preco = 0.80 + ((indice * 37) % 83) / 10.0;
    // Multiples of 5 take 13 and, among the rest, multiples of 7 take 6, so 35 takes 13 and 14
    // takes 6; all others take 23.
    a.iva = indice % 5 == 0 ? 13.0 : (indice % 7 == 0 ? 6.0 : 23.0);
    if (indice % FICHA_CADA == 3) {
        // Index 13 gives 13 / 10 = 1: ingredients 1 % 20 + 1 = 2 at 0.150 and 8 % 20 + 1 = 9 at
        // 0.020 per unit. Recipe items are never stock-counted.
        a.ficha = {{(indice / FICHA_CADA) % INGREDIENTES + 1, 0.150},
                   {(indice / FICHA_CADA + 7) % INGREDIENTES + 1, 0.020}};
    } else {
        // Indices 1, 5, 9, … are stock-counted, except those that have a recipe.
        a.baixaStock = indice % 4 == 1;
    }
    return a;
}

QString codigoIngrediente(int indice)
{
    // Two digits, zero-padded: index 1 gives "I01".
    return QStringLiteral("I%1").arg(indice, 2, 10, QLatin1Char('0'));
}

QString designacaoIngrediente(int indice)
{
    return QStringLiteral("Ingrediente %1").arg(indice);
}

ItemComanda linha(int indice, double quantidade)
{
    const Artigo a = artigo(indice);
    ItemComanda item;
    item.artigoId = a.id;
    item.codigo = a.codigo;
    item.designacao = a.designacao;
    item.precoUnit = a.preco;
    item.iva = a.iva;
    item.quantidade = quantidade;
    return item;
}

QList<Movimento> movimentosDaLinha(const ItemComanda &linha, int indice)
{
    const Artigo a = artigo(indice);
    QList<Movimento> movimentos;
    for (const Componente &c : a.ficha) {
        // Rounded to three decimals; 0.150 per unit times 2 units gives 0.300, written as -0.300.
        const double qtd = std::round(c.quantidade * linha.quantidade * 1000.0) / 1000.0;
        movimentos.append({idIngrediente(c.ingrediente), codigoIngrediente(c.ingrediente),
                           designacaoIngrediente(c.ingrediente), -qtd, QStringLiteral("Ficha: ") + a.designacao});
    }
    // A recipe item moves only its ingredients; an item with neither a recipe nor counted stock
    // gives no movement.
    if (a.ficha.isEmpty() && a.baixaStock)
        movimentos.append({a.id, a.codigo, a.designacao, -linha.quantidade, QString()});
    return movimentos;
}

QList<int> indicesVendaTipica()
{
    // Indices 1 to 10 without 7 and 9; among them, 1 and 5 are stock-counted and 3 has a recipe.
    return {1, 2, 3, 4, 5, 6, 8, 10};
}

QList<ItemComanda> vendaTipica()
{
    const QList<double> quantidades{1, 2, 1, 1, 1, 2, 1, 1};
    const QList<int> indices = indicesVendaTipica();
    QList<ItemComanda> itens;
    for (int i = 0; i < indices.size(); ++i)
        itens.append(linha(indices.at(i), quantidades.at(i)));
    return itens;
}

double totalVendaTipica()
{
    double total = 0.0;
    for (const ItemComanda &i : vendaTipica())
        total += i.total();
    // The line totals are summed first, then rounded once to cents.
    return std::round(total * 100.0) / 100.0;
}

QList<PagamentoParcela> pagamentoVendaTipica()
{
    // A single cash part, with the rounded total given as both of its amounts.
    return {{QStringLiteral("cash"), totalVendaTipica(), totalVendaTipica()}};
}

bool criar(const QSqlDatabase &db, QString &erro)
{
    // INSERT OR REPLACE sets the key whether or not it was already seeded; the && chain stops at
    // the first failure.
    return executar(db, QStringLiteral("INSERT OR REPLACE INTO config (chave, valor) VALUES ('setup_concluido', '1')"), erro)
           && criarOperadores(db, erro) && criarSala(db, erro) && criarArtigos(db, erro) && criarFichas(db, erro);
}
}
