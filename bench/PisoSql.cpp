/*
 * Writes one sale through Qt's SQL layer in a single BEGIN IMMEDIATE transaction. Each call
 * prepares every FilasPiso statement again, binds each statement's values by position and runs
 * them. The document row's id is given to the rows that follow it. It commits on success and rolls
 * back on any failure.
 */
#include "PisoSql.h"

#include <QSqlError>
#include <QVariant>

namespace {
bool correr(QSqlQuery &q, const QVariantList &valores, QString &erro)
{
    // Binds by position, from 0 to size - 1, in the order FilasPiso gives the values.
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
} // namespace

bool PisoSql::preparar(QString &erro)
{
    // Clears and rebuilds the list on each call, so its index always matches FilasPiso::Instrucao.
    m_consultas.clear();
    for (int i = 0; i < FilasPiso::INSTRUCOES; ++i) {
        const QString sql = FilasPiso::sql(FilasPiso::Instrucao(i), m_db);
        m_consultas.append(QSqlQuery(m_db));
        if (!m_consultas.last().prepare(sql)) {
            erro = m_consultas.last().lastError().text() + QStringLiteral(" — ") + sql;
            return false;
        }
    }
    return true;
}

bool PisoSql::escrever(const FilasPiso::Venda &venda, QString &erro)
{
    if (!executar(m_db, QStringLiteral("BEGIN IMMEDIATE"), erro))
        return false;
    // Preparation takes place inside the open transaction, and a preparation error also ends in
    // the rollback below.
    bool ok = preparar(erro) && correr(m_consultas[FilasPiso::Documento], FilasPiso::documento(venda), erro);
    if (ok) {
        // The document's row id, read from the query that inserted it, is given to the rows that
        // follow.
        const qint64 docId = m_consultas[FilasPiso::Documento].lastInsertId().toLongLong();
        for (const auto &[instrucao, valores] : FilasPiso::depoisDoDocumento(venda, docId)) {
            if (!(ok = correr(m_consultas[instrucao], valores, erro)))
                break;
        }
    }
    if (ok && executar(m_db, QStringLiteral("COMMIT"), erro))
        return true;
    QString ignorar;
    // The rollback's own error is ignored, so `erro` keeps the first failure.
    executar(m_db, QStringLiteral("ROLLBACK"), ignorar);
    return false;
}
