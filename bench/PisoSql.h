#pragma once

#include "FilasPiso.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The floor as the benchmark first measured it: the rows of FilasPiso in one
// transaction through Qt's SQL layer, every statement prepared again for each
// sale, nothing looked up or checked.
class PisoSql
{
public:
    explicit PisoSql(const QSqlDatabase &db) : m_db(db) {}

    bool escrever(const FilasPiso::Venda &venda, QString &erro);

private:
    bool preparar(QString &erro);

    QSqlDatabase m_db;
    QList<QSqlQuery> m_consultas;
};
