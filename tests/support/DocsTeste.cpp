/*
 * Test helpers that insert sale documents, their payments and their lines with plain SQL through
 * BdTeste; a document is inserted first and its id is passed to the other two.
 */
#include "DocsTeste.h"

#include "BdTeste.h"

#include <QDate>
#include <QStringList>

int DocsTeste::inserirDoc(BdTeste &bd, const QVariantMap &colunas)
{
    QVariantMap linha{{"tipo_doc", 1},
                      {"posto", 1},
                      {"numero", 1},
                      {"d_doc", QDate::currentDate().toString("yyyy-MM-dd")},
                      {"h_doc", "12:00:00"},
                      {"doc_serie", "A"},
                      {"doc_type", "FS"},
                      {"anulado", 0}};
    // Given columns replace defaults or add new ones, their keys used as column names as they
    // stand; for example, FS A on terminal 1 with numbers up to 3 gets 4.
    for (auto it = colunas.constBegin(); it != colunas.constEnd(); ++it)
        linha.insert(it.key(), it.value());
    // Numbers are unique in their sequence: without one given, the next free.
    if (!colunas.contains("numero"))
        linha.insert("numero", bd.valor("SELECT COALESCE(MAX(numero), 0) + 1 FROM docs "
                                        "WHERE doc_serie = ? AND tipo_doc = ? AND posto = ?",
                                        {linha.value("doc_serie"), linha.value("tipo_doc"), linha.value("posto")}));
    // QVariantMap keeps its keys sorted, and keys() and values() follow that same order, so
    // columns and placeholders line up.
    QStringList marcas;
    for (int i = 0; i < linha.size(); ++i)
        marcas << "?";
    bd.exec(QString("INSERT INTO docs (%1) VALUES (%2)").arg(linha.keys().join(", "), marcas.join(", ")),
            linha.values());
    // The id returned is the highest in docs, taken as the new row's.
    return bd.valor("SELECT max(id) FROM docs").toInt();
}

void DocsTeste::inserirPagamento(BdTeste &bd, int docId, int metodoCod, const QString &metodoLabel, double valor)
{
    bd.exec("INSERT INTO doc_pagamentos (doc_id, metodo_cod, metodo_label, valor) VALUES (?, ?, ?, ?)",
            {docId, metodoCod, metodoLabel, valor});
}

void DocsTeste::inserirLinha(BdTeste &bd, int docId, int linhaF, const QString &codigo,
                             const QString &designacao, double quantidade, double valor)
{
    bd.exec("INSERT INTO doc_linhas (doc_id, linha_f, codigo, designacao, quantidade, valor)"
            " VALUES (?, ?, ?, ?, ?, ?)",
            {docId, linhaF, codigo, designacao, quantidade, valor});
}
