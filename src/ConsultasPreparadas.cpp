#include "ConsultasPreparadas.h"

#include <QSqlError>

ConsultasPreparadas::ConsultasPreparadas(const QSqlDatabase &db)
    : m_db(db)
{
}

ConsultasPreparadas::~ConsultasPreparadas() = default;

QSqlQuery *ConsultasPreparadas::preparada(const QString &sql, QString &erro)
{
    const auto existente = m_consultas.constFind(sql);
    if (existente != m_consultas.constEnd())
        return existente->get();
    auto q = std::make_shared<QSqlQuery>(m_db);
    // Rows are read once, in order: no copy of each kept for going back.
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        erro = q->lastError().text();
        return nullptr;
    }
    m_consultas.insert(sql, q);
    return q.get();
}

QSqlQuery *ConsultasPreparadas::correr(const QString &sql, const QVariantList &valores, QString &erro)
{
    QSqlQuery *q = preparada(sql, erro);
    if (!q)
        return nullptr;
    for (int i = 0; i < valores.size(); ++i)
        q->bindValue(i, valores.at(i));
    if (q->exec())
        return q;
    erro = q->lastError().text();
    return nullptr;
}
