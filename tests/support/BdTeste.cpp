/*
 * Gives each test a DatabaseManager connected to loja.sqlite in its own temporary folder, either
 * fresh or copied from a seed store. semente builds each seed once per name: it runs the
 * preparation on a fresh store, disconnects, and copies the file aside, and later stores start
 * from that copy. Every connection made through ligar applies the page cache size last set by
 * paginasEmCache.
 */
#include "BdTeste.h"

#include "PastaTeste.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
int g_paginasEmCache = 0;
}

BdTeste::BdTeste()
    : m_pasta(PastaTeste::modelo())
    , m_db(std::make_unique<DatabaseManager>())
{
    // A store that can't be opened aborts the whole test program, not just the current test.
    if (!ligar())
        qFatal("BdTeste: cannot open %s: %s", qPrintable(caminho()), qPrintable(m_db->ultimoErro()));
}

BdTeste::BdTeste(const QString &semente)
    : m_pasta(PastaTeste::modelo())
    , m_db(std::make_unique<DatabaseManager>())
{
    // QFile::copy does not overwrite an existing file, so this relies on the new temporary folder
    // being empty.
    if (!QFile::copy(semente, caminho()) || !ligar())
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
    // A failed exec only logs a warning. next() then finds no row, so an invalid QVariant is
    // returned.
    return q.next() ? q.value(0) : QVariant();
}

int BdTeste::contar(const QString &tabela)
{
    // The table name is spliced into the text because SQL placeholders bind values, not
    // identifiers.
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
    return ligar();
}

bool BdTeste::reporDe(const QString &semente)
{
    // Disconnecting first frees the old files. Every entry beside the store goes too, and the
    // first one that can't be removed returns false, leaving the store disconnected.
    m_db->desligar();
    QDir pasta(m_pasta.path());
    const auto todos = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo &f : pasta.entryInfoList(todos)) {
        const bool removido = f.isDir() && !f.isSymLink() ? QDir(f.filePath()).removeRecursively()
                                                          : pasta.remove(f.fileName());
        if (!removido)
            return false;
    }
    return QFile::copy(semente, caminho()) && ligar();
}

QString BdTeste::semente(const QString &nome, const std::function<void(BdTeste &)> &preparar)
{
    // Function statics hold one folder and one name-to-file map for the program's life. The folder
    // is removed at exit.
    static QTemporaryDir pasta(PastaTeste::modelo());
    static QHash<QString, QString> feitas;
    if (!feitas.contains(nome)) {
        const QString destino = pasta.filePath(nome + QStringLiteral(".sqlite"));
        BdTeste bd;
        preparar(bd);
        // The store is closed before the copy, since BdTeste(semente) expects a closed store file.
        bd.db()->desligar();
        if (!QFile::copy(bd.caminho(), destino))
            qFatal("BdTeste: cannot keep the store %s", qPrintable(destino));
        feitas.insert(nome, destino);
    }
    return feitas.value(nome);
}

void BdTeste::paginasEmCache(int paginas)
{
    g_paginasEmCache = paginas;
}

bool BdTeste::ligar()
{
    if (!m_db->conectarSqlite(caminho()))
        return false;
    // Sent after every connect, because cache_size holds only for the connection that set it.
    if (g_paginasEmCache > 0)
        exec(QStringLiteral("PRAGMA cache_size = %1").arg(g_paginasEmCache));
    return true;
}
