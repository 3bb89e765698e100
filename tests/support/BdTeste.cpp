#include "BdTeste.h"

#include "PastaTeste.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

BdTeste::BdTeste()
    : m_pasta(PastaTeste::modelo())
    , m_db(std::make_unique<DatabaseManager>())
{
    if (!m_db->conectarSqlite(caminho()))
        qFatal("BdTeste: cannot open %s: %s", qPrintable(caminho()), qPrintable(m_db->ultimoErro()));
}

BdTeste::BdTeste(const QString &semente)
    : m_pasta(PastaTeste::modelo())
    , m_db(std::make_unique<DatabaseManager>())
{
    if (!QFile::copy(semente, caminho()) || !m_db->conectarSqlite(caminho()))
        qFatal("BdTeste: cannot open a copy of %s: %s", qPrintable(semente), qPrintable(m_db->ultimoErro()));
}

BdTeste::~BdTeste() = default;

QVariant BdTeste::valor(const QString &consulta, const QVariantList &valores)
{
    QSqlQuery q(sql());
    q.prepare(consulta);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        qWarning("BdTeste: %s: %s", qPrintable(consulta), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

int BdTeste::contar(const QString &tabela)
{
    return valor(QStringLiteral("SELECT count(*) FROM ") + tabela).toInt();
}

QStringList BdTeste::configuracao()
{
    QStringList r;
    QSqlQuery q(sql());
    if (!q.exec(QStringLiteral("SELECT chave, valor FROM config ORDER BY chave")))
        qWarning("BdTeste: %s", qPrintable(q.lastError().text()));
    while (q.next())
        r << q.value(0).toString() + "=" + q.value(1).toString();
    return r;
}

void BdTeste::exec(const QString &instrucao, const QVariantList &valores)
{
    QSqlQuery q(sql());
    q.prepare(instrucao);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        qWarning("BdTeste: %s: %s", qPrintable(instrucao), qPrintable(q.lastError().text()));
}

bool BdTeste::religar()
{
    m_db->desligar();
    return m_db->conectarSqlite(caminho());
}

bool BdTeste::reporDe(const QString &semente)
{
    m_db->desligar();
    QDir pasta(m_pasta.path());
    const auto todos = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo &f : pasta.entryInfoList(todos)) {
        const bool removido = f.isDir() && !f.isSymLink() ? QDir(f.filePath()).removeRecursively()
                                                          : pasta.remove(f.fileName());
        if (!removido)
            return false;
    }
    return QFile::copy(semente, caminho()) && m_db->conectarSqlite(caminho());
}
