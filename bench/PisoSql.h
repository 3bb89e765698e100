#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The floor of a sale: the rows the sale writer leaves for the benchmark's
// typical order (document, lines, payment, stock movements, the paid account
// gone), written in one transaction by plain statements, each prepared once
// and run for every row it writes, with nothing looked up or checked. What the
// writer spends above it is its own work.
class PisoSql
{
public:
    explicit PisoSql(const QSqlDatabase &db) : m_db(db) {}

    // One sale's rows under the given series, date, time and number.
    bool escrever(const QString &serie, const QString &data, const QString &hora, int numero, int contaId,
                  QString &erro);

private:
    bool preparar(QString &erro);

    QSqlDatabase m_db;
    QSqlQuery m_doc{m_db}, m_linha{m_db}, m_pagamento{m_db}, m_artigo{m_db}, m_armazem{m_db}, m_movimento{m_db},
        m_conta{m_db};
};
