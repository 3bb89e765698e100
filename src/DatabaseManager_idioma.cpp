/*
 * Gives QML an operator's stored language and the I18n translation and language calls.
 */
#include "DatabaseManager.h"

#include "I18n.h"

#include <QSqlQuery>

QString DatabaseManager::operadorIdioma(int operadorId)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT idioma FROM utilizadores WHERE id = ?"));
    q.addBindValue(operadorId);
    // An unknown operator or a failed query gives an empty string.
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

QString DatabaseManager::tQml(const QString &chave, const QVariantMap &vars)
{
    return t(chave, vars);
}

QString DatabaseManager::linguaAtualQml()
{
    return I18n::linguaAtual();
}

bool DatabaseManager::definirIdiomaGlobalQml(const QString &codigo)
{
    I18n::definirIdiomaGlobal(this, codigo);
    // Reports true in every case.
    return true;
}
