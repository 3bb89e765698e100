#include "PisoSql.h"

#include "Catalogo.h"
#include "DialetoSql.h"
#include "FiscalManager.h"

#include <QSqlError>
#include <QVariant>
#include <cmath>

namespace {
bool correr(QSqlQuery &q, const QVariantList &valores, QString &erro)
{
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (q.exec())
        return true;
    erro = q.lastError().text() + QStringLiteral(" — ") + q.lastQuery();
    return false;
}

bool executar(const QSqlDatabase &db, const QString &sql, QString &erro)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    erro = q.lastError().text();
    return false;
}

QVariant textoNulo()
{
    return QVariant(QMetaType(QMetaType::QString));
}
} // namespace

bool PisoSql::preparar(QString &erro)
{
    const QList<QPair<QSqlQuery *, QString>> instrucoes{
        {&m_doc, QStringLiteral(
             "INSERT INTO docs (tipo_doc, posto, numero, emitido, d_doc, h_doc, d_venc, d_sys, num_operador, "
             "num_cf, nome_cf, contribuinte, cliente_morada, cliente_cp, cliente_localidade, num_form_pag, "
             "des_form_pag, nr_parcelas, n_dec, tot_material, tot_desconto, tot_liquido, tot_iva, tot_valor, "
             "suj_taxa1, suj_valor1, suj_iva1, suj_taxa2, suj_valor2, suj_iva2, "
             "suj_taxa3, suj_valor3, suj_iva3, suj_taxa4, suj_valor4, suj_iva4, "
             "recebido, pago, pendente, key_bin, key_chrs, key_version, nr_cert, doc_serie, doc_type, atcud, "
             "obs, uid) "
             "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 1, 2, ?, 0, ?, ?, ?, "
             "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)")},
        {&m_linha, QStringLiteral(
             "INSERT INTO doc_linhas (doc_id, tipo_doc, posto, numero, linha_f, codigo, designacao, unidade, "
             "quantidade, com_iva, preco_unit, iva, valor, opr) VALUES (?, ?, ?, ?, ?, ?, ?, 'un', ?, 1, ?, ?, ?, 1)")},
        {&m_pagamento, QStringLiteral(
             "INSERT INTO doc_pagamentos (doc_id, metodo_cod, metodo_label, valor, criado_em) VALUES (?, ?, ?, ?, ?)")},
        {&m_artigo, QStringLiteral("UPDATE artigos SET stock = stock + ? WHERE id = ?")},
        {&m_armazem, db_upsertStockArmazem(m_db)},
        {&m_movimento, QStringLiteral(
             "INSERT INTO stock_movimentos (artigo_id, armazem_id, codigo, designacao, tipo, qtd, stock_antes, "
             "stock_depois,  doc_id, doc_type, doc_serie, numero, num_operador, obs, uid) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")},
        {&m_conta, QStringLiteral("DELETE FROM contas_abertas WHERE id = ?")},
    };
    for (const auto &[q, sql] : instrucoes) {
        if (!q->prepare(sql)) {
            erro = q->lastError().text() + QStringLiteral(" — ") + sql;
            return false;
        }
    }
    return true;
}

bool PisoSql::escrever(const QString &serie, const QString &data, const QString &hora, int numero, int contaId,
                       QString &erro)
{
    const QList<ItemComanda> itens = Catalogo::vendaTipica();
    const QList<int> indices = Catalogo::indicesVendaTipica();
    const QList<IVALinha> iva = FiscalManager::calcularIVA(itens);
    double total = 0.0;
    double liquido = 0.0;
    double imposto = 0.0;
    for (const ItemComanda &i : itens)
        total += i.total();
    for (const IVALinha &l : iva) {
        liquido += l.base;
        imposto += l.valor;
    }
    total = fis_arredondarCent(total);
    const int operador = Catalogo::idOperador(1);
    const QString pagamento = QStringLiteral("M:|CASH %1|R:%1|T:0.00").arg(fis_valorTexto(total));

    if (!executar(m_db, QStringLiteral("BEGIN IMMEDIATE"), erro))
        return false;
    if (!preparar(erro)) {
        QString ignorar;
        executar(m_db, QStringLiteral("ROLLBACK"), ignorar);
        return false;
    }
    QVariantList valores{1, 1, numero, data, hora, data, data, operador, QStringLiteral("Consumidor Final"),
                         QStringLiteral("999999990"), QString(), QString(), QString(), 2, pagamento,
                         fis_arredondarCent(liquido), fis_arredondarCent(liquido), fis_arredondarCent(imposto), total};
    QList<IVALinha> vagas{{23, 0, 0}, {13, 0, 0}, {6, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < iva.size() && i < vagas.size(); ++i)
        vagas[i] = iva.at(i);
    for (const IVALinha &v : vagas)
        valores << v.taxa << v.base << v.valor;
    valores << total << total << QByteArray(20, 'k') << QStringLiteral("kkkk") << 1 << 0 << serie
            << QStringLiteral("FS") << QStringLiteral("FA12FA1-%1").arg(numero) << textoNulo() << db_novoUid();
    bool ok = correr(m_doc, valores, erro);
    const qint64 docId = m_doc.lastInsertId().toLongLong();
    for (int i = 0; ok && i < itens.size(); ++i) {
        const ItemComanda &l = itens.at(i);
        ok = correr(m_linha, {docId, 1, 1, numero, 5 * (i + 1), l.codigo, l.designacao, l.quantidade, l.precoUnit,
                              l.iva, fis_arredondarCent(l.total())}, erro);
    }
    ok = ok && correr(m_pagamento, {docId, 2, QStringLiteral("CASH"), total, data + QLatin1Char(' ') + hora}, erro);
    for (int i = 0; ok && i < itens.size(); ++i) {
        for (const Catalogo::Movimento &m : Catalogo::movimentosDaLinha(itens.at(i), indices.at(i))) {
            ok = ok && correr(m_artigo, {m.qtd, m.artigoId}, erro) && correr(m_armazem, {m.artigoId, 1, m.qtd}, erro)
                 && correr(m_movimento, {m.artigoId, 1, m.codigo, m.designacao, QStringLiteral("venda"), m.qtd, 0.0,
                                         m.qtd, docId, QStringLiteral("FS"), serie, numero, operador,
                                         m.obs.isEmpty() ? textoNulo() : QVariant(m.obs), db_novoUid()}, erro);
        }
    }
    ok = ok && correr(m_conta, {contaId}, erro);
    if (ok && executar(m_db, QStringLiteral("COMMIT"), erro))
        return true;
    QString ignorar;
    executar(m_db, QStringLiteral("ROLLBACK"), ignorar);
    return false;
}
