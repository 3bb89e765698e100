#include "DatabaseManager.h"

#include "DialetoSql.h"
#include "Transacao.h"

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

// Runs a script statement by statement, stopping at the first failure. The
// driver runs only the first statement of an exec, hence the split; no
// literal of the scripts may hold ";" or "--".
bool db_correrScriptSql(const QSqlDatabase &db, const QString &script, QString &erro)
{
    QString limpo;
    for (const QString &linha : script.split(QLatin1Char('\n'))) {
        const int comentario = linha.indexOf(QLatin1String("--"));
        limpo += (comentario < 0 ? linha : linha.left(comentario)) + QLatin1Char('\n');
    }
    for (const QString &peca : limpo.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString instrucao = peca.trimmed();
        if (instrucao.isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(instrucao)) {
            erro = q.lastError().text() + QStringLiteral(" — SQL: ") + instrucao.left(120);
            return false;
        }
    }
    return true;
}

QString db_lerRecursoSql(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool db_temTabelaConfig(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='config'")) && q.next();
}

// Creates schema and initial data on a database without `config`, all in one
// transaction: a failure leaves the file as it was and fails the connect,
// instead of running on a half-made database. `provisionou` tells whether
// provisioning was due.
bool db_provisionarSchemaSeVazio(const QSqlDatabase &db, const QString &caminho, bool &provisionou,
                                 QString &erro)
{
    provisionou = !db_temTabelaConfig(db);
    if (!provisionou)
        return true;
    qInfo().noquote() << "DB: loja.sqlite vazio em" << caminho
                      << "— a criar schema + dados de arranque automaticamente.";
    const QString schema = db_lerRecursoSql(QStringLiteral(":/sql/sqlite_schema.sql"));
    const QString seed = db_lerRecursoSql(QStringLiteral(":/sql/seed_inicial.sql"));
    if (schema.isEmpty()) {
        qWarning().noquote() << "DB: recurso :/sql/sqlite_schema.sql vazio ou em falta — verificar resources.qrc. "
                                "BD ficará sem tabelas.";
        erro = QStringLiteral("recurso :/sql/sqlite_schema.sql vazio ou em falta");
        return false;
    }
    Transacao tx(db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    if (!db_correrScriptSql(db, schema, erro)) {
        qWarning().noquote() << "DB: falha a criar schema inicial —" << erro;
        return false;
    }
    if (!seed.isEmpty() && !db_correrScriptSql(db, seed, erro)) {
        qWarning().noquote() << "DB: schema criado, mas falhou o seed inicial —" << erro;
        return false;
    }
    if (!tx.commit(erro))
        return false;
    qInfo().noquote() << "DB: schema + seed inicial criados com sucesso.";
    return true;
}

struct ColunaMigracao
{
    QString nome;
    QString definicao;
};

// One numbered schema change. A migration with a table adds, in order, each
// of its columns that the table lacks and then runs `sql`; with every column
// in place it is only recorded. One without a table runs `sql` always, every
// statement tolerating objects that exist. Numbers are never reused.
struct Migracao
{
    int versao;
    QString descricao;
    QString tabela;
    QList<ColunaMigracao> colunas;
    QString sql;
};

const QList<Migracao> &migracoes()
{
    static const QList<Migracao> lista = {
        {1, QStringLiteral("mesas.ativo"), QStringLiteral("mesas"),
         {{QStringLiteral("ativo"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 1")}}, QString()},
        {2, QStringLiteral("mesas.ordem"), QStringLiteral("mesas"),
         {{QStringLiteral("ordem"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")}}, QString()},
        {3, QStringLiteral("contas_abertas.atualizado_em"), QStringLiteral("contas_abertas"),
         {{QStringLiteral("atualizado_em"), QStringLiteral("TEXT")}}, QString()},
        {4, QStringLiteral("zonas.ordem"), QStringLiteral("zonas"),
         {{QStringLiteral("ordem"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")}}, QString()},
        {5, QStringLiteral("zonas.ativo"), QStringLiteral("zonas"),
         {{QStringLiteral("ativo"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 1")}}, QString()},
        {6, QStringLiteral("artigos.flg_venda"), QStringLiteral("artigos"),
         {{QStringLiteral("flg_venda"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 1")}}, QString()},
        {7, QStringLiteral("utilizadores.idioma"), QStringLiteral("utilizadores"),
         {{QStringLiteral("idioma"), QStringLiteral("VARCHAR(5) DEFAULT NULL")}}, QString()},
        {8, QStringLiteral("artigos.seccao_id"), QStringLiteral("artigos"),
         {{QStringLiteral("seccao_id"), QStringLiteral("INTEGER")}}, QString()},
        {9, QStringLiteral("familias.ativo"), QStringLiteral("familias"),
         {{QStringLiteral("ativo"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 1")}}, QString()},
        {10,
         QStringLiteral("tabelas da comanda de produção (seccoes/impressoras/mesa_comandas_enviadas/pedido_anulacoes)"),
         QString(), {},
         QStringLiteral(
             "CREATE TABLE IF NOT EXISTS seccoes (id INTEGER PRIMARY KEY, nome VARCHAR(60) NOT NULL, "
             "impressora_id INTEGER, ordem INTEGER NOT NULL DEFAULT 0, ativo TINYINT(1) NOT NULL DEFAULT 1);"
             "CREATE TABLE IF NOT EXISTS impressoras (id INTEGER PRIMARY KEY, nome VARCHAR(80) NOT NULL, "
             "tipo VARCHAR(10) NOT NULL DEFAULT 'fisica', destino VARCHAR(150), ordem INTEGER NOT NULL DEFAULT 0, "
             "ativo TINYINT(1) NOT NULL DEFAULT 1);"
             "CREATE TABLE IF NOT EXISTS mesa_comandas_enviadas (mesa_id INTEGER NOT NULL, artigo_id INTEGER NOT NULL, "
             "qtd DECIMAL(12,3) NOT NULL DEFAULT 0, PRIMARY KEY (mesa_id, artigo_id));"
             "CREATE TABLE IF NOT EXISTS pedido_anulacoes (id INTEGER PRIMARY KEY AUTOINCREMENT, mesa_id INTEGER, "
             "mesa_nome VARCHAR(50), artigo_id INTEGER, codigo VARCHAR(50), designacao VARCHAR(255), "
             "seccao VARCHAR(60), qtd DECIMAL(12,3) NOT NULL DEFAULT 0, num_operador INTEGER, "
             "criado_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, uid VARCHAR(36));"
             "CREATE UNIQUE INDEX IF NOT EXISTS idx_anulacoes_uid ON pedido_anulacoes (uid);"
             "CREATE INDEX IF NOT EXISTS idx_artigos_seccao ON artigos (seccao_id)")},
        {11, QStringLiteral("caixa_sessao.uid"), QStringLiteral("caixa_sessao"),
         {{QStringLiteral("uid"), QStringLiteral("VARCHAR(36)")}},
         QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_caixasessao_uid ON caixa_sessao (uid)")},
        {12, QStringLiteral("artigos.uid"), QStringLiteral("artigos"),
         {{QStringLiteral("uid"), QStringLiteral("VARCHAR(36)")},
          {QStringLiteral("sync_pendente"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 0")}},
         QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_artigos_uid ON artigos (uid)")},
        {13, QStringLiteral("artigos.flg_compra/iva_compra/stock_minimo"), QStringLiteral("artigos"),
         {{QStringLiteral("flg_compra"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 0")},
          {QStringLiteral("iva_compra"), QStringLiteral("DECIMAL(5,2) NOT NULL DEFAULT 23.00")},
          {QStringLiteral("stock_minimo"), QStringLiteral("DECIMAL(12,3) NOT NULL DEFAULT 0")}},
         QString()},
        {14, QStringLiteral("seccoes.uid/sync_pendente"), QStringLiteral("seccoes"),
         {{QStringLiteral("uid"), QStringLiteral("VARCHAR(36)")},
          {QStringLiteral("sync_pendente"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 0")}},
         QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_seccoes_uid ON seccoes (uid)")},
        {15, QStringLiteral("impressoras.uid/sync_pendente"), QStringLiteral("impressoras"),
         {{QStringLiteral("uid"), QStringLiteral("VARCHAR(36)")},
          {QStringLiteral("sync_pendente"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 0")}},
         QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_impressoras_uid ON impressoras (uid)")},
        {16, QStringLiteral("familias.uid/sync_pendente"), QStringLiteral("familias"),
         {{QStringLiteral("uid"), QStringLiteral("VARCHAR(36)")},
          {QStringLiteral("sync_pendente"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 0")}},
         QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_familias_uid ON familias (uid)")},
        {17, QStringLiteral("utilizadores.email/uid/sync_pendente"), QStringLiteral("utilizadores"),
         {{QStringLiteral("email"), QStringLiteral("VARCHAR(190)")},
          {QStringLiteral("uid"), QStringLiteral("VARCHAR(36)")},
          {QStringLiteral("sync_pendente"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 0")}},
         QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_utilizadores_uid ON utilizadores (uid)")},
        {18, QStringLiteral("utilizadores.papel"), QStringLiteral("utilizadores"),
         {{QStringLiteral("papel"), QStringLiteral("VARCHAR(20) DEFAULT NULL")}}, QString()},
        {19, QStringLiteral("tabela papel_permissoes (cache local das permissões por papel)"), QString(), {},
         QStringLiteral("CREATE TABLE IF NOT EXISTS papel_permissoes (papel VARCHAR(20) NOT NULL, "
                        "grupo VARCHAR(30) NOT NULL, permitido TINYINT(1) NOT NULL DEFAULT 1, "
                        "PRIMARY KEY (papel, grupo))")},
        {20, QStringLiteral("docs.cliente_morada/cliente_cp/cliente_localidade"), QStringLiteral("docs"),
         {{QStringLiteral("cliente_morada"), QStringLiteral("VARCHAR(150)")},
          {QStringLiteral("cliente_cp"), QStringLiteral("VARCHAR(20)")},
          {QStringLiteral("cliente_localidade"), QStringLiteral("VARCHAR(80)")}},
         QString()},
        {21, QStringLiteral("artigos.apagado"), QStringLiteral("artigos"),
         {{QStringLiteral("apagado"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 0")}}, QString()},
        {22, QStringLiteral("impressoras.por_defeito"), QStringLiteral("impressoras"),
         {{QStringLiteral("por_defeito"), QStringLiteral("TINYINT(1) NOT NULL DEFAULT 0")}}, QString()},
        {23, QStringLiteral("tabela comentarios"), QString(), {},
         QStringLiteral("CREATE TABLE IF NOT EXISTS comentarios (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "descricao VARCHAR(120) NOT NULL, uid VARCHAR(36), "
                        "sync_pendente TINYINT(1) NOT NULL DEFAULT 0);"
                        "CREATE UNIQUE INDEX IF NOT EXISTS idx_comentarios_uid ON comentarios (uid)")},
        {24, QStringLiteral("artigos.iva_codigo/iva_compra_codigo"), QStringLiteral("artigos"),
         {{QStringLiteral("iva_codigo"), QStringLiteral("VARCHAR(20)")},
          {QStringLiteral("iva_compra_codigo"), QStringLiteral("VARCHAR(20)")}},
         QString()},
        {25, QStringLiteral("tabela balancas"), QString(), {},
         QStringLiteral("CREATE TABLE IF NOT EXISTS balancas (id INTEGER PRIMARY KEY, nome VARCHAR(80) NOT NULL, "
                        "tipo VARCHAR(10) NOT NULL DEFAULT 'rede', destino VARCHAR(150), "
                        "protocolo VARCHAR(20) NOT NULL DEFAULT 'generico', ordem INTEGER NOT NULL DEFAULT 0, "
                        "ativo TINYINT(1) NOT NULL DEFAULT 1, uid VARCHAR(36), "
                        "sync_pendente TINYINT(1) NOT NULL DEFAULT 0);"
                        "CREATE UNIQUE INDEX IF NOT EXISTS idx_balancas_uid ON balancas (uid)")},
        {26, QStringLiteral("balancas.modelo"), QStringLiteral("balancas"),
         {{QStringLiteral("modelo"), QStringLiteral("VARCHAR(40)")}}, QString()},
    };
    return lista;
}

bool db_migracaoRegistada(const QSqlDatabase &db, int versao)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM schema_migrations WHERE versao = ?"));
    q.addBindValue(versao);
    return q.exec() && q.next();
}

// Column names of a table; empty when the table does not exist.
QStringList db_colunasDaTabela(const QSqlDatabase &db, const QString &tabela)
{
    QStringList colunas;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
        while (q.next())
            colunas << q.value(1).toString();
    }
    return colunas;
}

// The statements a migration still has to run: every missing column, then
// its own statements. Empty when its table is missing or it is already in place.
QString db_instrucoesPendentes(const QSqlDatabase &db, const Migracao &m, bool &tabelaEmFalta)
{
    tabelaEmFalta = false;
    if (m.tabela.isEmpty())
        return m.sql;
    const QStringList existentes = db_colunasDaTabela(db, m.tabela);
    tabelaEmFalta = existentes.isEmpty();
    QString script;
    for (const ColunaMigracao &c : m.colunas) {
        if (!existentes.contains(c.nome))
            script += QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(m.tabela, c.nome, c.definicao);
    }
    return (tabelaEmFalta || script.isEmpty()) ? QString() : script + m.sql;
}

// Applies one migration in its own transaction. Returns false when the run
// has to stop (a statement or the record failed).
bool db_aplicarMigracao(const QSqlDatabase &db, const Migracao &m)
{
    Transacao tx(db);
    if (!tx.ok()) {
        qWarning().noquote() << "DB: migration" << m.versao
                             << "— não foi possível abrir transação, tenta no próximo arranque.";
        return true;
    }
    bool tabelaEmFalta = false;
    const QString instrucoes = db_instrucoesPendentes(db, m, tabelaEmFalta);
    if (tabelaEmFalta)
        return true; // rolled back; tried again once the table exists
    QString erro;
    if (!db_correrScriptSql(db, instrucoes, erro)) {
        qWarning().noquote() << "DB: migration" << m.versao << "(" << m.descricao << ") falhou —" << erro;
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO schema_migrations (versao, descricao) VALUES (?, ?)"));
    q.addBindValue(m.versao);
    q.addBindValue(m.descricao);
    if (!q.exec()) {
        qWarning().noquote() << "DB: migration" << m.versao
                             << "aplicada mas falhou a registar em schema_migrations:" << q.lastError().text();
        return false;
    }
    if (!tx.commit(erro)) {
        qWarning().noquote() << "DB: migration" << m.versao << "(" << m.descricao << ") falhou —" << erro;
        return false;
    }
    qInfo().noquote() << "DB: migration" << m.versao << "(" << m.descricao << ") aplicada.";
    return true;
}

void db_autoMigrarSqlite(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations (versao INTEGER PRIMARY KEY, "
                          "descricao TEXT, aplicada_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    for (const Migracao &m : migracoes()) {
        if (db_migracaoRegistada(db, m.versao))
            continue;
        if (!db_aplicarMigracao(db, m))
            return;
    }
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
    if (!db_provisionarSchemaSeVazio(m_db, caminho, provisionou, erro)) {
        m_db.close();
        return falhar(erro);
    }
    db_autoMigrarSqlite(m_db);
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

namespace {
// The stored value of a key; false when the key is absent or the read failed.
bool db_lerConfig(const QSqlDatabase &db, const QString &chave, QVariant &valor)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT valor FROM config WHERE chave=?")))
        return false;
    q.addBindValue(chave);
    if (!q.exec() || !q.next())
        return false;
    valor = q.value(0);
    return true;
}
}

QString DatabaseManager::configStr(const QString &chave, const QString &padrao) const
{
    QVariant valor;
    return db_lerConfig(m_db, chave, valor) ? valor.toString() : padrao;
}

bool DatabaseManager::configBool(const QString &chave, bool padrao) const
{
    QVariant valor;
    return db_lerConfig(m_db, chave, valor) ? valor.toString().trimmed() == QLatin1String("1") : padrao;
}

bool DatabaseManager::configSet(const QString &chave, const QString &valor)
{
    QSqlQuery q(m_db);
    const QString sql = db_ehSqlite(m_db)
        ? QStringLiteral("INSERT INTO config (chave, valor) VALUES (?, ?) "
                         "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor")
        : QStringLiteral("INSERT INTO config (chave, valor) VALUES (?, ?) "
                         "ON DUPLICATE KEY UPDATE valor = VALUES(valor)");
    if (!q.prepare(sql))
        return false;
    q.addBindValue(chave);
    // The driver would store a null QString as NULL: a value is always text.
    q.addBindValue(valor.isNull() ? QStringLiteral("") : valor);
    return q.exec();
}

bool DatabaseManager::existemVendasLocais() const
{
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM docs")) && q.next() && q.value(0).toInt() > 0;
}

// ---- Login, permissions and users ----

// ---- Zones and tables ----

// ---- Sections, printers and scales ----
