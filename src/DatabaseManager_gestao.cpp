/*
 * Gathers the figures and lists for the management screen. These are the day's sales and document
 * count, yesterday's and the month's takings, tables with open accounts, active items, the day's
 * receipts per payment method, a day's documents and one document's lines. Each reader has a plain
 * form returning Qt structures and a Qml form that flattens them into QVariantMaps with
 * column-like keys. Every date is computed from the day the database reports. A failed step leaves
 * its figure at zero or its list empty, and the document readers also store the error text in
 * m_ultimoErro.
 */
#include "DatabaseManager.h"

#include "DialetoSql.h"
#include "FalhaSqlite.h"
#include "I18n.h"

#include <QMap>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

namespace {

// Caps the day's document list: the statement keeps the highest ids of that date, so on a busier
// day the oldest documents are left out.
const int LIMITE_DOCUMENTOS_DIA = 200;

// The first row of a statement without bound values; false when it fails or
// yields nothing, so the figure keeps its zero.
bool db_primeiraLinha(QSqlQuery &q, const QString &sql)
{
    return q.exec(sql) && q.next();
}

// Codes 1 to 4 get an icon and a translated label. Any other code, including the 0 that
// db_somarMetodos folds unknown codes into, gets the unknown-method label with no icon.
QString db_rotuloMetodo(int codigo)
{
    switch (codigo) {
    case 1: return QStringLiteral("💳 ") + t(QStringLiteral("pagamento.metodo_mb"));
    case 2: return QStringLiteral("💵 ") + t(QStringLiteral("pagamento.metodo_cash"));
    case 3: return QStringLiteral("📱 ") + t(QStringLiteral("pagamento.metodo_mbway"));
    case 4: return QStringLiteral("📄 ") + t(QStringLiteral("pagamento.metodo_outros"));
    default: return t(QStringLiteral("pagamento.metodo_outro_desconhecido"));
    }
}

// Adds each row (code, count, sum) to the method table; `soConhecidos` folds
// a code outside 1 to 4 into 0.
void db_somarMetodos(QSqlQuery &q, QMap<int, MetodoPagamento> &metodos, bool soConhecidos)
{
    while (q.next()) {
        int codigo = q.value(0).toInt();
        if (soConhecidos && (codigo < 1 || codigo > 4))
            codigo = 0;
        // operator[] creates a zeroed entry for a new code. The second source's rows therefore add
        // onto the first source's rows for the same code instead of replacing them, and the label
        // is the same each time for a given code.
        MetodoPagamento &m = metodos[codigo];
        m.metodo = db_rotuloMetodo(codigo);
        m.n += q.value(1).toInt();
        m.total += q.value(2).toDouble();
    }
}

// Receipts for one day come from two sources. Documents with rows in doc_pagamentos count once per
// payment row, and documents without any such row count once, by their num_form_pag and whole
// tot_valor. Example: a 10.00 document paid 6 by code 1 and 4 by code 2, plus a 5.00 document with
// num_form_pag 2 and no rows, give code 2 n=2 total 9.00 and code 1 n=1 total 6.00.
QList<MetodoPagamento> db_recebimentosDoDia(const QSqlDatabase &db, const QString &dia)
{
    QMap<int, MetodoPagamento> metodos;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT dp.metodo_cod, COUNT(*), COALESCE(SUM(dp.valor),0) FROM doc_pagamentos dp "
                             "JOIN docs d ON d.id = dp.doc_id WHERE d.d_doc = ? AND d.anulado = 0 "
                             "GROUP BY dp.metodo_cod"));
    q.addBindValue(dia);
    if (q.exec())
        db_somarMetodos(q, metodos, false);
    // NOT EXISTS keeps a document with payment rows from being counted again here. Its unknown
    // form codes are pooled under 0.
    q.prepare(QStringLiteral("SELECT d.num_form_pag, COUNT(*), COALESCE(SUM(d.tot_valor),0) FROM docs d "
                             "WHERE d.d_doc = ? AND d.anulado = 0 AND NOT EXISTS "
                             "(SELECT 1 FROM doc_pagamentos dp WHERE dp.doc_id = d.id) GROUP BY d.num_form_pag"));
    q.addBindValue(dia);
    if (q.exec())
        db_somarMetodos(q, metodos, true);
    QList<MetodoPagamento> lista = metodos.values();
    // Largest total first; among equal totals stable_sort keeps the map's ascending code order.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const MetodoPagamento &a, const MetodoPagamento &b) { return a.total > b.total; });
    return lista;
}

// Sum of tot_valor of the documents that count, dated from `de` to `ate`;
// false when the statement fails.
bool db_vendasEntre(QSqlQuery &q, const QString &de, const QString &ate, double &soma)
{
    // BETWEEN includes both ends, so passing the same day twice gives that single day.
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(tot_valor),0) FROM docs WHERE d_doc BETWEEN ? AND ? AND anulado = 0"));
    q.addBindValue(de);
    q.addBindValue(ate);
    if (!q.exec() || !q.next())
        return false;
    soma = q.value(0).toDouble();
    return true;
}

} // namespace

// Today is the database's own; yesterday and the month follow from it. Every
// date goes in as a bound range on the stored date, which its index answers
// without reading the documents of other days.
GestaoStats DatabaseManager::gestaoEstatisticas()
{
    GestaoStats s;
    QSqlQuery q(m_db);
    // A failed or unreadable clock query leaves hoje invalid. Then every date-bound figure stays
    // at zero and porMetodo stays empty, while the table and item counts are still read.
    const QDate hoje = db_primeiraLinha(q, QStringLiteral("SELECT ") + db_hoje(m_db))
                           ? QDate::fromString(q.value(0).toString(), Qt::ISODate)
                           : QDate();
    const QString dia = hoje.toString(Qt::ISODate);
    const QString ontem = hoje.addDays(-1).toString(Qt::ISODate);
    if (hoje.isValid()) {
        q.prepare(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(tot_valor),0) FROM docs WHERE d_doc = ? AND anulado = 0"));
        q.addBindValue(dia);
        if (q.exec() && q.next()) {
            s.docsHoje = q.value(0).toInt();
            s.vendasHoje = q.value(1).toDouble();
        }
        db_vendasEntre(q, ontem, ontem, s.vendasOntem);
        // The month runs from day 1 to daysInMonth, so in a 30-day month the range is day 1 to day
        // 30 of that month.
        db_vendasEntre(q, QDate(hoje.year(), hoje.month(), 1).toString(Qt::ISODate),
                       QDate(hoje.year(), hoje.month(), hoje.daysInMonth()).toString(Qt::ISODate), s.vendasMes);
    }
    // Counts tables, not accounts: a table with two accounts above zero counts once, and accounts
    // totalling 0 make no table count.
    if (db_primeiraLinha(q, QStringLiteral("SELECT COUNT(DISTINCT mesa_id) FROM contas_abertas WHERE total > 0")))
        s.mesasAbertas = q.value(0).toInt();
    // COALESCE reads a null apagado as not deleted.
    if (db_primeiraLinha(q, QStringLiteral("SELECT COUNT(*) FROM artigos WHERE desactivo = 0 AND COALESCE(apagado, 0) = 0")))
        s.artigosAtivos = q.value(0).toInt();
    if (hoje.isValid())
        s.porMetodo = db_recebimentosDoDia(m_db, dia);
    return s;
}

QVariantMap DatabaseManager::gestaoEstatisticasQml()
{
    // Every figure goes to QML under a snake_case key, and por_metodo keeps the
    // largest-total-first order.
    const GestaoStats s = gestaoEstatisticas();
    QVariantList metodos;
    for (const MetodoPagamento &m : s.porMetodo)
        metodos.append(QVariantMap{{QStringLiteral("metodo"), m.metodo},
                                   {QStringLiteral("n"), m.n},
                                   {QStringLiteral("total"), m.total}});
    return {{QStringLiteral("vendas_hoje"), s.vendasHoje},
            {QStringLiteral("vendas_ontem"), s.vendasOntem},
            {QStringLiteral("vendas_mes"), s.vendasMes},
            {QStringLiteral("docs_hoje"), s.docsHoje},
            {QStringLiteral("mesas_abertas"), s.mesasAbertas},
            {QStringLiteral("artigos_ativos"), s.artigosAtivos},
            {QStringLiteral("por_metodo"), metodos}};
}

// Cancelled documents are included, with anulado set. The LEFT JOIN leaves operador empty when no
// user row matches num_operador. On a failed prepare or exec the error text is stored and the list
// comes back empty, just as for a day with no documents.
QList<DocGestao> DatabaseManager::gestaoDocumentos(const QString &data)
{
    QList<DocGestao> lista;
    QSqlQuery q(m_db);
    // Only the date is bound; the limit is put into the text by arg.
    const bool preparada = q.prepare(QStringLiteral("SELECT d.id, d.doc_type, d.doc_serie, d.numero, d.d_doc, d.h_doc, d.tot_valor, d.tot_iva, "
                             "d.tot_liquido, d.des_form_pag, d.nome_cf, d.contribuinte, d.anulado, u.nome AS operador "
                             "FROM docs d LEFT JOIN utilizadores u ON u.id = d.num_operador "
                             "WHERE d.d_doc = ? ORDER BY d.id DESC LIMIT %1")
                  .arg(LIMITE_DOCUMENTOS_DIA));
    q.addBindValue(data);
    if (!preparada || !q.exec()) {
        m_ultimoErro = FalhaSqlite::texto(q.lastError());
        return lista;
    }
    while (q.next()) {
        // Fields are read by column name, so the select's column order can change freely; operador
        // relies on the AS alias.
        const QSqlRecord r = q.record();
        DocGestao d;
        d.id = r.value(QStringLiteral("id")).toInt();
        d.docType = r.value(QStringLiteral("doc_type")).toString();
        d.docSerie = r.value(QStringLiteral("doc_serie")).toString();
        d.numero = r.value(QStringLiteral("numero")).toInt();
        d.dDoc = r.value(QStringLiteral("d_doc")).toString();
        d.hDoc = r.value(QStringLiteral("h_doc")).toString();
        d.desFormPag = r.value(QStringLiteral("des_form_pag")).toString();
        d.nomeCf = r.value(QStringLiteral("nome_cf")).toString();
        d.contribuinte = r.value(QStringLiteral("contribuinte")).toString();
        d.operador = r.value(QStringLiteral("operador")).toString();
        d.totValor = r.value(QStringLiteral("tot_valor")).toDouble();
        d.totIva = r.value(QStringLiteral("tot_iva")).toDouble();
        d.totLiquido = r.value(QStringLiteral("tot_liquido")).toDouble();
        d.anulado = r.value(QStringLiteral("anulado")).toInt() != 0;
        lista.append(d);
    }
    return lista;
}

QVariantList DatabaseManager::gestaoDocumentosQml(const QString &data)
{
    QVariantList lista;
    for (const DocGestao &d : gestaoDocumentos(data))
        lista.append(QVariantMap{
            {QStringLiteral("id"), d.id},
            {QStringLiteral("numDoc"), QStringLiteral("%1 %2/%3").arg(d.docType, d.docSerie).arg(d.numero)},
            {QStringLiteral("h_doc"), d.hDoc},
            {QStringLiteral("nome_cf"), d.nomeCf},
            {QStringLiteral("contribuinte"), d.contribuinte},
            {QStringLiteral("des_form_pag"), d.desFormPag},
            {QStringLiteral("tot_valor"), d.totValor},
            {QStringLiteral("anulado"), d.anulado}});
    return lista;
}

QList<DocLinhaGestao> DatabaseManager::gestaoLinhasDoc(int docId)
{
    QList<DocLinhaGestao> lista;
    QSqlQuery q(m_db);
    // Only lines with opr = 1, in linha_f order.
    const bool preparada = q.prepare(QStringLiteral("SELECT designacao, quantidade, preco_unit, iva, valor FROM doc_linhas "
                                                    "WHERE doc_id = ? AND opr = 1 ORDER BY linha_f"));
    q.addBindValue(docId);
    if (!preparada || !q.exec()) {
        m_ultimoErro = FalhaSqlite::texto(q.lastError());
        return lista;
    }
    while (q.next())
        lista.append({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                      q.value(4).toDouble()});
    return lista;
}

QVariantList DatabaseManager::gestaoLinhasDocQml(int docId)
{
    QVariantList lista;
    for (const DocLinhaGestao &l : gestaoLinhasDoc(docId))
        lista.append(QVariantMap{{QStringLiteral("designacao"), l.designacao},
                                 {QStringLiteral("quantidade"), l.quantidade},
                                 {QStringLiteral("preco_unit"), l.precoUnit},
                                 {QStringLiteral("iva"), l.iva},
                                 {QStringLiteral("valor"), l.valor}});
    return lista;
}
