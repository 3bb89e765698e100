/*
 * Builds, for each step of the sale writer's typical order, the SQL text and the positional values
 * to bind, so both benchmark floors write identical rows. sql maps an Instrucao to its statement.
 * documento gives the document row's values. depoisDoDocumento is called once the document's id is
 * known and returns each later (statement, values) pair in writing order. Both builders take their
 * totals from FiscalManager over Catalogo::vendaTipica, so they describe the same sale.
 */
#include "FilasPiso.h"

#include "Catalogo.h"
#include "DialetoSql.h"
#include "FiscalManager.h"

namespace {
// A null QVariant typed as a string, so the bound column receives a text-typed NULL rather than an
// untyped value.
QVariant textoNulo()
{
    return QVariant(QMetaType(QMetaType::QString));
}
} // namespace

// Each statement's ? placeholders take values in the order the builders below list them. Columns
// given as literals in the SQL, such as emitido 1 or pendente 0, have no matching value in those
// lists.
QString FilasPiso::sql(Instrucao instrucao, const QSqlDatabase &db)
{
    switch (instrucao) {
    case Documento:
        return QStringLiteral(
            "INSERT INTO docs (tipo_doc, posto, numero, emitido, d_doc, h_doc, d_venc, d_sys, num_operador, "
            "num_cf, nome_cf, contribuinte, cliente_morada, cliente_cp, cliente_localidade, num_form_pag, "
            "des_form_pag, nr_parcelas, n_dec, tot_material, tot_desconto, tot_liquido, tot_iva, tot_valor, "
            "suj_taxa1, suj_valor1, suj_iva1, suj_taxa2, suj_valor2, suj_iva2, "
            "suj_taxa3, suj_valor3, suj_iva3, suj_taxa4, suj_valor4, suj_iva4, "
            "recebido, pago, pendente, key_bin, key_chrs, key_version, nr_cert, doc_serie, doc_type, atcud, "
            "obs, uid) "
            "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 1, 2, ?, 0, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    case Linha:
        return QStringLiteral(
            "INSERT INTO doc_linhas (doc_id, tipo_doc, posto, numero, linha_f, codigo, designacao, unidade, "
            "quantidade, com_iva, preco_unit, iva, valor, opr) VALUES (?, ?, ?, ?, ?, ?, ?, 'un', ?, 1, ?, ?, ?, 1)");
    case Pagamento:
        return QStringLiteral(
            "INSERT INTO doc_pagamentos (doc_id, metodo_cod, metodo_label, valor, criado_em) VALUES (?, ?, ?, ?, ?)");
    case StockArtigo:
        return QStringLiteral("UPDATE artigos SET stock = stock + ? WHERE id = ?");
    case StockArmazem:
        // The stock upsert is the only statement whose text depends on the connection's dialect,
        // which is why db is passed in.
        return db_upsertStockArmazem(db);
    case Movimento:
        return QStringLiteral(
            "INSERT INTO stock_movimentos (artigo_id, armazem_id, codigo, designacao, tipo, qtd, stock_antes, "
            "stock_depois,  doc_id, doc_type, doc_serie, numero, num_operador, obs, uid) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    case Enviadas:
        return QStringLiteral("DELETE FROM mesa_comandas_enviadas WHERE mesa_id = "
                              "(SELECT mesa_id FROM contas_abertas WHERE id = ?)");
    case Conta:
        return QStringLiteral("DELETE FROM contas_abertas WHERE id = ?");
    // INSTRUCOES is the enum's count, not a statement. It, and any value outside the switch, falls
    // through to an empty string.
    case INSTRUCOES:
        break;
    }
    return QString();
}

QVariantList FilasPiso::documento(const Venda &v)
{
    const TotaisDocumento t = FiscalManager::calcularTotais(Catalogo::vendaTipica());
    // Records cash for the exact total, so received equals total and the change is 0.00. The
    // num_form_pag value of 2 below matches this cash payment.
    const QString pagamento = QStringLiteral("M:|CASH %1|R:%1|T:0.00").arg(fis_valorTexto(t.total));
    QVariantList valores{1, 1, v.numero, v.data, v.hora, v.data, v.data, Catalogo::idOperador(1),
                         QStringLiteral("Consumidor Final"), QStringLiteral("999999990"), QString(), QString(),
                         QString(), 2, pagamento, t.liquido, t.liquido,
                         t.imposto, t.total};
    // There are four VAT slots, pre-filled with rates 23, 13, 6 and 0 and zero amounts. The sale's
    // VAT summary overwrites them by position: with two summary entries, slots three and four keep
    // their defaults, and any entry past the fourth is dropped.
    QList<IVALinha> vagas{{23, 0, 0}, {13, 0, 0}, {6, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < t.iva.size() && i < vagas.size(); ++i)
        vagas[i] = t.iva.at(i);
    for (const IVALinha &l : vagas)
        valores << l.taxa << l.base << l.valor;
    valores << t.total << t.total << QByteArray(20, 'k') << QStringLiteral("kkkk") << 1 << 0 << v.serie
            << QStringLiteral("FS") << QStringLiteral("FA12FA1-%1").arg(v.numero) << textoNulo() << db_novoUid();
    return valores;
}

QList<QPair<FilasPiso::Instrucao, QVariantList>> FilasPiso::depoisDoDocumento(const Venda &v, qint64 docId)
{
    const QList<ItemComanda> itens = Catalogo::vendaTipica();
    const QList<int> indices = Catalogo::indicesVendaTipica();
    const double total = FiscalManager::calcularTotais(itens).total;
    QList<QPair<Instrucao, QVariantList>> filas;
    for (int i = 0; i < itens.size(); ++i) {
        const ItemComanda &l = itens.at(i);
        // linha_f runs 5, 10, 15 and so on, by line index.
        filas.append({Linha, {docId, 1, 1, v.numero, 5 * (i + 1), l.codigo, l.designacao, l.quantidade, l.precoUnit,
                              l.iva, fis_arredondarCent(l.total())}});
    }
    filas.append({Pagamento, {docId, 2, QStringLiteral("CASH"), total, v.data + QLatin1Char(' ') + v.hora}});
    for (int i = 0; i < itens.size(); ++i) {
        // A line can yield several stock movements. Each movement becomes three statements in a
        // fixed order: the article's stock, the warehouse row, then the movement record.
        for (const Catalogo::Movimento &m : Catalogo::movimentosDaLinha(itens.at(i), indices.at(i))) {
            filas.append({StockArtigo, {m.qtd, m.artigoId}});
            filas.append({StockArmazem, {m.artigoId, 1, m.qtd}});
            filas.append({Movimento, {m.artigoId, 1, m.codigo, m.designacao, QStringLiteral("venda"), m.qtd, 0.0, m.qtd,
                                      docId, QStringLiteral("FS"), v.serie, v.numero, Catalogo::idOperador(1),
                                      m.obs.isEmpty() ? textoNulo() : QVariant(m.obs), db_novoUid()}});
        }
    }
    // Enviadas finds its table through contas_abertas, so it must run before Conta deletes that
    // account. In the other order its subquery would match nothing and the sent-order rows would
    // stay.
    filas.append({Enviadas, {v.contaId}});
    filas.append({Conta, {v.contaId}});
    return filas;
}
