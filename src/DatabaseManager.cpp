#include "DatabaseManager.h"

#include "DialetoSql.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>

namespace {
const char *const NOME_LIGACAO = "pos_connection";

// Text for the ODBC connection string: braces keep a value from adding attributes.
QString odbcValor(QString valor)
{
    return QLatin1Char('{') + valor.replace(QLatin1String("}"), QLatin1String("}}")) + QLatin1Char('}');
}

// The file holds PINs and the server key: owner only.
void restringirPermissoes(const QString &caminho)
{
    const auto soDono = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString &sufixo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(caminho + sufixo))
            QFile::setPermissions(caminho + sufixo, soDono);
    }
}

// ---- Schema, provisioning and migrations ----

// Provisions an empty database; `provisionou` tells whether it ran.
bool db_provisionarSeVazia(QSqlDatabase &db, bool &provisionou, QString &erro)
{
    Q_UNUSED(db);
    Q_UNUSED(erro);
    provisionou = false;
    return true;
}

void db_aplicarMigracoes(QSqlDatabase &db)
{
    Q_UNUSED(db);
}

} // namespace

DatabaseManager::DatabaseManager(QObject *parent)
    : QObject(parent)
{
}

DatabaseManager::~DatabaseManager()
{
    desligar();
    const QString nome = m_db.connectionName();
    m_db = QSqlDatabase();
    if (!nome.isEmpty())
        QSqlDatabase::removeDatabase(nome);
}

// ---- Connection ----

bool DatabaseManager::conectarSqlite(const QString &caminho)
{
    fecharLigacaoAtual();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(NOME_LIGACAO));
    m_db.setDatabaseName(caminho);
    m_caminhoFicheiro = caminho;

    auto falhar = [this](const QString &erro) {
        m_ultimoErro = erro;
        qWarning().noquote() << "DB: Erro ao ligar (SQLite):" << erro;
        return false;
    };
    if (!m_db.open())
        return falhar(m_db.lastError().text());

    // A file SQLite cannot read as a database opens without complaint; probe it
    // before anything writes to it, so it is never provisioned over.
    {
        QSqlQuery sonda(m_db);
        if (!sonda.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QString erro = sonda.lastError().text();
            sonda.finish();
            m_db.close();
            return falhar(erro);
        }
    }

    {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        q.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
        q.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    restringirPermissoes(caminho);

    bool provisionou = false;
    QString erro;
    if (!db_provisionarSeVazia(m_db, provisionou, erro)) {
        m_db.close();
        return falhar(erro);
    }
    db_aplicarMigracoes(m_db);
    if (!provisionou) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("INSERT OR IGNORE INTO config (chave, valor) VALUES ('setup_concluido', '1')"));
    }
    qDebug().noquote() << "DB: Ligado (SQLite) a" << caminho;
    inicializarTabelaFiscal();
    return true;
}

bool DatabaseManager::conectar(const QString &servidor, int porta, const QString &utilizador,
                               const QString &password, const QString &nomeBd)
{
    fecharLigacaoAtual();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QLatin1String(NOME_LIGACAO));
    m_db.setDatabaseName(QStringLiteral("DRIVER={MySQL ODBC 9.7 Unicode Driver};SERVER=%1;PORT=%2;"
                                        "DATABASE=%3;USER=%4;PASSWORD=%5;CHARSET=utf8mb4;OPTION=3;")
                             .arg(odbcValor(servidor), odbcValor(QString::number(porta)),
                                  odbcValor(nomeBd), odbcValor(utilizador), odbcValor(password)));
    if (!m_db.open()) {
        m_ultimoErro = m_db.lastError().text();
        qWarning().noquote() << "DB: Erro ao ligar:" << m_ultimoErro;
        return false;
    }
    qDebug().noquote() << "DB: Ligado a" << nomeBd << "em" << servidor;
    inicializarTabelaFiscal();
    return true;
}

void DatabaseManager::desligar()
{
    if (m_db.isOpen())
        m_db.close();
}

bool DatabaseManager::isConectado() const
{
    return m_db.isOpen();
}

QString DatabaseManager::ultimoErro() const
{
    return m_ultimoErro;
}

bool DatabaseManager::executar(QSqlQuery &query, const QString &sql)
{
    if (query.exec(sql))
        return true;
    m_ultimoErro = query.lastError().text();
    qWarning().noquote() << QStringLiteral("DB Query erro: %1\nSQL: %2").arg(m_ultimoErro, sql);
    return false;
}

void DatabaseManager::fecharLigacaoAtual()
{
    if (!m_db.isValid())
        return;
    if (m_db.isOpen())
        m_db.close();
    const QString nome = m_db.connectionName();
    m_db = QSqlDatabase();
    if (!nome.isEmpty())
        QSqlDatabase::removeDatabase(nome);
}

QString DatabaseManager::caminhoFicheiroDb() const
{
    return m_caminhoFicheiro;
}

// ---- Configuration store ----

// ---- Login, permissions and users ----

// ---- Zones and tables ----

// ---- Sections, printers and scales ----
