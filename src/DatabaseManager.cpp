#include "DatabaseManager.h"

#include "AppFiscal.h"
#include "BalancaManager.h"
#include "ConferenciaNoDisco.h"
#include "ConsultasPreparadas.h"
#include "DialetoSql.h"
#include "FalhaSqlite.h"
#include "I18n.h"
#include "PrinterManager.h"
#include "Relogio.h"
#include "Transacao.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>

#include <optional>
#include <sqlite3.h>

namespace {
// Name under which QSqlDatabase registers this manager's one connection, for SQLite and ODBC
// alike; fecharLigacaoAtual removes the previous registration before addDatabase takes the name
// again.
const char *const NOME_LIGACAO = "pos_connection";

// Text for the ODBC connection string: braces keep a value from adding attributes.
QString odbcValor(QString valor)
{
    // Each closing brace is doubled and the whole value wrapped in braces, so a ';' or '=' inside
    // a password stays part of that value: the value a}b becomes {a}}b}.
    return QLatin1Char('{') + valor.replace(QLatin1String("}"), QLatin1String("}}")) + QLatin1Char('}');
}

// ---- Schema, provisioning and migrations ----

// Runs a script statement by statement, stopping at the first failure. The
// driver runs only the first statement of an exec, hence the split; no
// literal of the scripts may hold ";" or "--".
bool db_correrScriptSql(const QSqlDatabase &db, const QString &script, QString &erro)
{
    // Comments are cut line by line before the split: everything from the first "--" of a line to
    // its end goes, and the line break stays. For example "DROP x; -- old" keeps "DROP x; ".
    QString limpo;
    for (const QString &linha : script.split(QLatin1Char('\n'))) {
        const int comentario = linha.indexOf(QLatin1String("--"));
        limpo += (comentario < 0 ? linha : linha.left(comentario)) + QLatin1Char('\n');
    }
    // Splitting on ';' gives one piece per statement; a piece of only whitespace, such as what
    // follows the last ';', is skipped by the trim check below rather than run as an empty
    // statement.
    for (const QString &peca : limpo.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString instrucao = peca.trimmed();
        if (instrucao.isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(instrucao)) {
            // The error names the failing statement, cut to its first 120 characters, after the
            // driver's error text.
            erro = FalhaSqlite::texto(q.lastError()) + QStringLiteral(" — SQL: ") + instrucao.left(120);
            return false;
        }
    }
    return true;
}

// Reads a UTF-8 resource whole; a resource that cannot be opened gives an empty string, which the
// caller treats as a missing schema but as an empty seed that is simply not run.
QString db_lerRecursoSql(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// True only when the query runs and finds a table named config; a query that fails answers false
// as well.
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
    // provisionou is set before any work, so it stays true when provisioning then fails and the
    // caller closes the connection.
    provisionou = !db_temTabelaConfig(db);
    if (!provisionou)
        return true;
    qInfo().noquote() << "DB: loja.sqlite vazio em" << caminho
                      << "— a criar schema + dados de arranque automaticamente.";
    const QString schema = db_lerRecursoSql(QStringLiteral(":/sql/sqlite_schema.sql"));
    const QString seed = db_lerRecursoSql(QStringLiteral(":/sql/seed_inicial.sql"));
    // Only the schema is required: an empty seed script is allowed and skipped by the check
    // further down.
    if (schema.isEmpty()) {
        qWarning().noquote() << "DB: recurso :/sql/sqlite_schema.sql vazio ou em falta — verificar resources.qrc. "
                                "BD ficará sem tabelas.";
        erro = QStringLiteral("recurso :/sql/sqlite_schema.sql vazio ou em falta");
        return false;
    }
    // Both scripts run under this one transaction; every return before tx.commit leaves it
    // uncommitted, which is what keeps a failure from leaving a half-made schema.
    Transacao tx(db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    if (!db_correrScriptSql(db, schema, erro)) {
        qWarning().noquote() << "DB: falha a criar schema inicial —" << erro;
        return false;
    }
    // A seed failure fails the whole provisioning, schema included, since neither is committed
    // yet.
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
    // The key in schema_migrations; the list is applied in its own order, which runs in ascending
    // versao.
    int versao;
    // Recorded beside versao and written to the log when the migration applies or fails.
    QString descricao;
    // Empty for a migration that only runs its sql or its passo.
    QString tabela;
    QList<ColunaMigracao> colunas;
    // Appended after the ALTER statements, so columns and sql run as one script.
    QString sql;
    // A step that decides at run time what to do, in place of `sql`.
    bool (*passo)(const QSqlDatabase &db, QString &erro) = nullptr;
};

// The writers number by (series, type, terminal): a unique index makes a
// doubled number impossible. A store that already holds duplicates keeps its
// plain index (it must still start) and the duplicates are logged.
bool db_indicesNumeroUnico(const QSqlDatabase &db, QString &erro)
{
    // Both tables are handled alike and independently: duplicates in one do not keep the other
    // from getting its unique index.
    for (const QString &tabela : {QStringLiteral("docs"), QStringLiteral("consultas")}) {
        QSqlQuery q(db);
        // LIMIT 50 bounds what is logged; a single duplicate group is already enough to keep the
        // plain index.
        if (!q.exec(QStringLiteral("SELECT doc_serie, tipo_doc, posto, numero, COUNT(*) FROM %1 "
                                   "GROUP BY doc_serie, tipo_doc, posto, numero HAVING COUNT(*) > 1 LIMIT 50")
                        .arg(tabela))) {
            erro = FalhaSqlite::texto(q.lastError());
            return false;
        }
        QStringList repetidos;
        // Each duplicate is logged as series/type/terminal nº number (count×): series A, type FS,
        // terminal 1, number 7 held twice reads A/FS/1 nº 7 (2×).
        while (q.next())
            repetidos << QStringLiteral("%1/%2/%3 nº %4 (%5×)")
                             .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString(), q.value(4).toString());
        if (!repetidos.isEmpty()) {
            qWarning().noquote() << "DB:" << tabela << "tem números repetidos, fica o índice simples —"
                                 << repetidos.join(QStringLiteral(", "));
            // The step still answers true here, so migration 28 is recorded and the unique index
            // is not tried again on a later start.
            continue;
        }
        // IF NOT EXISTS lets the step run over a store that already has the index.
        if (!q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_%1_numero_unico "
                                   "ON %1 (doc_serie, tipo_doc, posto, numero)").arg(tabela))) {
            erro = FalhaSqlite::texto(q.lastError());
            return false;
        }
    }
    return true;
}

const QList<Migracao> &migracoes()
{
    // Built once, on the first call, and shared by db_autoMigrarSqlite and versaoEsquema; each
    // entry's versao must stay distinct, since schema_migrations keys on it.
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
        // Without these the sale writer, the provisional-bill writer and the
        // closing summary read the whole history at every call.
        {27, QStringLiteral("índices do histórico (cadeia de docs/consultas, consultas por conta, anulações por data)"),
         QString(), {},
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_cadeia ON docs (doc_serie, tipo_doc, numero);"
                        "CREATE INDEX IF NOT EXISTS idx_consultas_cadeia ON consultas (doc_serie, tipo_doc, numero);"
                        "CREATE INDEX IF NOT EXISTS idx_consultas_conta ON consultas (conta_aberta_id);"
                        "CREATE INDEX IF NOT EXISTS idx_anulacoes_criado ON pedido_anulacoes (criado_em)")},
        {28, QStringLiteral("números únicos por série em docs e consultas"), QString(), {}, QString(),
         db_indicesNumeroUnico},
        // The writers refuse a date before the latest stored one; without this
        // that check would read every provisional bill (docs has its own).
        {29, QStringLiteral("consultas por data"), QString(), {},
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_consultas_data ON consultas (d_doc)")},
        // A new family takes its id from the table, so no id may come back:
        // rebuilt with AUTOINCREMENT (stores made before it lack it), the
        // sequence starting above every id that a family or an item has named.
        {30, QStringLiteral("familias com AUTOINCREMENT"), QString(), {},
         QStringLiteral("CREATE TABLE familias_nova (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "nome VARCHAR(80) NOT NULL, cor_hex VARCHAR(9) DEFAULT NULL, img VARCHAR(255) DEFAULT NULL, "
                        "ativo TINYINT(1) NOT NULL DEFAULT 1, uid VARCHAR(36), "
                        "sync_pendente TINYINT(1) NOT NULL DEFAULT 0);"
                        "INSERT INTO familias_nova (id, nome, cor_hex, img, ativo, uid, sync_pendente) "
                        "SELECT id, nome, cor_hex, img, ativo, uid, sync_pendente FROM familias;"
                        "CREATE TEMP TABLE familias_seq AS SELECT max("
                        "COALESCE((SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'familias'), 0), "
                        "COALESCE((SELECT MAX(id) FROM familias), 0), "
                        "COALESCE((SELECT MAX(CAST(familia AS INTEGER)) FROM artigos), 0)) AS seq;"
                        "DROP TABLE familias;"
                        "ALTER TABLE familias_nova RENAME TO familias;"
                        "DELETE FROM sqlite_sequence WHERE name = 'familias';"
                        "INSERT INTO sqlite_sequence (name, seq) SELECT 'familias', seq FROM familias_seq;"
                        "DROP TABLE familias_seq;"
                        "CREATE UNIQUE INDEX IF NOT EXISTS idx_familias_uid ON familias (uid)")},
        // The back office reads a year of documents, their payments and lines:
        // every column it needs is in these indexes, so no row of the tables
        // themselves is read.
        {31, QStringLiteral("índices dos relatórios de vendas"), QString(), {},
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_relatorio ON docs (d_doc, posto, anulado, h_doc, "
                        "tot_liquido, tot_iva, tot_valor, num_operador, num_form_pag, "
                        "suj_taxa1, suj_valor1, suj_iva1, suj_taxa2, suj_valor2, suj_iva2, "
                        "suj_taxa3, suj_valor3, suj_iva3, suj_taxa4, suj_valor4, suj_iva4);"
                        "CREATE INDEX IF NOT EXISTS idx_doclinhas_relatorio "
                        "ON doc_linhas (doc_id, codigo, designacao, quantidade, valor);"
                        "CREATE INDEX IF NOT EXISTS idx_docpag_relatorio ON doc_pagamentos (doc_id, metodo_label, valor)")},
        // The sync page counts the rows above each cursor: through these
        // narrow indexes instead of the tables' wide rows.
        {32, QStringLiteral("índices por id das tabelas enviadas por cursor"), QString(), {},
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_docs_id ON docs (id);"
                        "CREATE INDEX IF NOT EXISTS idx_consultas_id ON consultas (id);"
                        "CREATE INDEX IF NOT EXISTS idx_stockmov_id ON stock_movimentos (id);"
                        "CREATE INDEX IF NOT EXISTS idx_caixa_id ON caixa (id);"
                        "CREATE INDEX IF NOT EXISTS idx_anulacoes_id ON pedido_anulacoes (id)")},
    };
    return lista;
}

// True only when the query runs and finds the row; a failed query reads as not recorded, so the
// migration is attempted.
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
    // A migration without a table skips the column checks and hands back its sql whole.
    tabelaEmFalta = false;
    if (m.tabela.isEmpty())
        return m.sql;
    const QStringList existentes = db_colunasDaTabela(db, m.tabela);
    tabelaEmFalta = existentes.isEmpty();
    QString script;
    // Worked example: migration 12 on an artigos table that has uid but not sync_pendente yields
    // one ALTER TABLE for sync_pendente followed by its CREATE UNIQUE INDEX; with both columns
    // present the result is empty. Each ALTER ends in ';' so the appended sql splits into its own
    // statements.
    for (const ColunaMigracao &c : m.colunas) {
        if (!existentes.contains(c.nome))
            script += QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(m.tabela, c.nome, c.definicao);
    }
    // An empty result with tabelaEmFalta false still reaches db_aplicarMigracao, which runs the
    // empty script as a success and records the version.
    return (tabelaEmFalta || script.isEmpty()) ? QString() : script + m.sql;
}

// Applies one migration in its own transaction. Returns false when the run
// has to stop (a statement or the record failed).
bool db_aplicarMigracao(const QSqlDatabase &db, const Migracao &m)
{
    // A transaction that will not open is logged but answers true: the run goes on to the next
    // migrations, and this one, left unrecorded, is attempted on a later start.
    Transacao tx(db);
    if (!tx.ok()) {
        qWarning().noquote() << "DB: migration" << m.versao
                             << "— não foi possível abrir transação, tenta no próximo arranque.";
        return true;
    }
    bool tabelaEmFalta = false;
    const QString instrucoes = db_instrucoesPendentes(db, m, tabelaEmFalta);
    // A missing table ends the migration without recording it, and the run continues with the next
    // one.
    if (tabelaEmFalta)
        return true; // rolled back; tried again once the table exists
    QString erro;
    // A migration with passo runs only that function; instrucoes is ignored for it.
    const bool aplicada = m.passo ? m.passo(db, erro) : db_correrScriptSql(db, instrucoes, erro);
    if (!aplicada) {
        qWarning().noquote() << "DB: migration" << m.versao << "(" << m.descricao << ") falhou —" << erro;
        // False here makes db_autoMigrarSqlite stop, so no later version is applied on this start;
        // the transaction is not committed.
        return false;
    }
    QSqlQuery q(db);
    // The record is written inside the same transaction as the statements, so a version is marked
    // applied exactly when its changes commit.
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
    // The table is created if missing and the result is not checked; if it could not be made, a
    // record's insert then fails and stops the run.
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations (versao INTEGER PRIMARY KEY, "
                          "descricao TEXT, aplicada_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    // Every connect walks the whole list; recorded versions are skipped, so one left unrecorded
    // earlier is tried again.
    for (const Migracao &m : migracoes()) {
        if (db_migracaoRegistada(db, m.versao))
            continue;
        if (!db_aplicarMigracao(db, m))
            return;
    }
}

} // namespace

// The highest versao in the migration list, not the highest one the store has recorded; with the
// list as it stands that is 32.
int DatabaseManager::versaoEsquema()
{
    int maior = 0;
    for (const Migracao &m : migracoes())
        maior = qMax(maior, m.versao);
    return maior;
}

// ---- File helpers shared by the data layer's sources ----

// The file holds PINs and the server key: owner only.
void restringirPermissoes(const QString &caminho)
{
    // Owner read and write only, for the database file and its -wal and -shm companions; a
    // companion that does not exist at this moment is skipped.
    const auto soDono = QFile::ReadOwner | QFile::WriteOwner;
    for (const QString &sufixo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(caminho + sufixo))
            QFile::setPermissions(caminho + sufixo, soDono);
    }
}

namespace {
// "<check>: <problem>" for what one of SQLite's checks answered: the first
// line of its first problem, past the line that names the database. A check
// answers up to a hundred problems, which no message can show.
QString db_primeiroProblema(const QString &verificacao, const QString &resposta)
{
    // Empty lines are dropped; the first line that does not start with the database header is the
    // problem reported.
    const QList<QStringView> linhas = QStringView(resposta).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // For an answer whose first line is the header and whose second reads X, the result is
    // "<check>: X".
    for (const QStringView linha : linhas) {
        if (!linha.startsWith(QLatin1String("*** in database ")))
            return verificacao + QStringLiteral(": ") + linha.toString();
    }
    // When every line is such a header, the answer is reported whole.
    return verificacao + QStringLiteral(": ") + resposta;
}
} // namespace

bool db_leituraRecusada(const QSqlQuery &q, LeituraRecusada &porque)
{
    // The text prefers the database's own message through textoSqlite, and the code is the native
    // error number read as an integer.
    porque.texto = textoSqlite(q.lastError());
    porque.codigo = q.lastError().nativeErrorCode().toInt();
    // Always false, so a caller can return its result directly as the refusal.
    return false;
}

// The schema and the configuration can be read. A damaged configuration would
// read as a store never set up, and the first-run wizard would then be run
// over its history; the table is small, so it is checked whole.
bool db_ficheiroLegivel(const QSqlDatabase &db, LeituraRecusada &porque)
{
    QSqlQuery q(db);
    // The first read of the schema: a file that is not an SQLite database fails here.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return db_leituraRecusada(q, porque);
    q.finish();
    // A store without config is readable: it is new and will be provisioned.
    if (!db_temTabelaConfig(db))
        return true;
    // quick_check limited to the config table and its indexes, a small and bounded read.
    if (!q.exec(QStringLiteral("PRAGMA quick_check(config)")))
        return db_leituraRecusada(q, porque);
    QStringList linhas;
    while (q.next())
        linhas << q.value(0).toString();
    // A read that stopped with an error, or that answered nothing at all, is a refusal with the
    // driver's text.
    if (q.lastError().isValid() || linhas.isEmpty())
        return db_leituraRecusada(q, porque);
    // Exactly one line reading ok means the table passed; any other answer is treated as damage.
    if (linhas == QStringList{QStringLiteral("ok")})
        return true;
    // Damage keeps every line of the answer and the name of the check, while the text shows only
    // its first problem.
    porque.verificacao = QStringLiteral("quick_check(config)");
    porque.linhas = linhas;
    porque.texto = db_primeiroProblema(porque.verificacao, linhas.value(0));
    return false;
}

QString textoSqlite(const QSqlError &erro)
{
    // The database's own message when it gave one, otherwise Qt's combined text.
    return erro.databaseText().isEmpty() ? erro.text() : erro.databaseText();
}

DatabaseManager::DatabaseManager(QObject *parent)
    : QObject(parent)
{
}

DatabaseManager::~DatabaseManager()
{
    // desligar releases the prepared statements and closes; m_db is then emptied so no handle
    // still refers to the connection when removeDatabase drops it.
    desligar();
    const QString nome = m_db.connectionName();
    m_db = QSqlDatabase();
    if (!nome.isEmpty())
        QSqlDatabase::removeDatabase(nome);
}

// ---- Connection ----

bool DatabaseManager::conectarSqlite(const QString &caminho)
{
    // Any earlier connection is closed and removed first, so the fixed name is free for
    // addDatabase.
    fecharLigacaoAtual();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(NOME_LIGACAO));
    m_db.setDatabaseName(caminho);
    // The path is kept even when the open below fails.
    m_caminhoFicheiro = caminho;
    FalhaSqlite::definirBase(m_db);

    auto falhar = [this](const QString &erro) {
        m_ultimoErro = erro;
        qWarning().noquote() << "DB: Erro ao ligar (SQLite):" << erro;
        return false;
    };
    // A failed open leaves Qt's error in m_ultimoErro and in the log through falhar.
    if (!m_db.open())
        return falhar(m_db.lastError().text());

    // A file SQLite cannot read as a database opens without complaint; probe it
    // before anything writes to it, so it is never provisioned over.
    {
        LeituraRecusada porque;
        if (!db_ficheiroLegivel(m_db, porque)) {
            // Closed before refusing, so nothing is written to the unreadable file.
            m_db.close();
            return falhar(porque.texto);
        }
    }

    {
        QSqlQuery q(m_db);
        // busy_timeout makes a statement wait up to 5000 ms for another connection's lock before
        // failing as busy; foreign_keys OFF leaves SQLite's foreign-key enforcement off. Neither
        // result is checked.
        q.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
        q.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    // A program that holds the file in its rollback journal keeps it out of
    // write-ahead logging: rather than wait for it, the terminal runs on in
    // that journal and switches before a later write, once it can.
    passarAWal(m_db);
    restringirPermissoes(caminho);

    bool provisionou = false;
    QString erro;
    // A provisioning failure closes the connection, so a half-made schema is never used.
    if (!db_provisionarSchemaSeVazio(m_db, caminho, provisionou, erro)) {
        m_db.close();
        return falhar(erro);
    }
    // Migrations run on every connect, after provisioning too; provisionou only decides whether
    // setup_concluido is written.
    atualizarEsquema(m_db, provisionou);
    qDebug().noquote() << "DB: Ligado (SQLite) a" << caminho;
    // The fiscal table and the writers' statements are set up only once the schema and its
    // migrations are in place.
    inicializarTabelaFiscal();
    prepararEscritores();
    return true;
}

void DatabaseManager::atualizarEsquema(const QSqlDatabase &db, bool provisionou)
{
    db_autoMigrarSqlite(db);
    // A store provisioned on this connect is left unmarked, so the first-run wizard runs; a store
    // that already existed is taken as set up.
    if (provisionou)
        return;
    // Written only where it is missing: a write waits out another program's
    // transaction, and the store is most often marked already.
    QSqlQuery q(db);
    // Any existing row, whatever its value, counts as marked; a failed read falls through to the
    // insert, which INSERT OR IGNORE keeps from replacing a row.
    if (!q.exec(QStringLiteral("SELECT 1 FROM config WHERE chave = 'setup_concluido'")) || !q.next())
        q.exec(QStringLiteral("INSERT OR IGNORE INTO config (chave, valor) VALUES ('setup_concluido', '1')"));
}

// Another program may hold the store now: the switch to write-ahead logging
// is tried again before a later write, and nothing here waits for it; the
// writers' statements are prepared when first used. A store whose content
// was replaced gets the sale's tables it may lack.
void DatabaseManager::retomarLigacao(bool conteudoNovo)
{
    // The WAL switch and the permissions are redone on each resumption; prepararEscritores runs
    // only when the content was replaced.
    passarAWal(m_db);
    restringirPermissoes(m_caminhoFicheiro);
    if (conteudoNovo)
        prepararEscritores();
}

bool DatabaseManager::conectar(const QString &servidor, int porta, const QString &utilizador,
                               const QString &password, const QString &nomeBd)
{
    // The ODBC path gets no readability probe, provisioning or migrations; the server's schema is
    // used as it stands.
    fecharLigacaoAtual();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QLatin1String(NOME_LIGACAO));
    // Every value given by the caller goes through odbcValor, the port included, so none can add
    // attributes; the charset and option values are fixed.
    m_db.setDatabaseName(QStringLiteral("DRIVER={MySQL ODBC 9.7 Unicode Driver};SERVER=%1;PORT=%2;"
                                        "DATABASE=%3;USER=%4;PASSWORD=%5;CHARSET=utf8mb4;OPTION=3;")
                             .arg(odbcValor(servidor), odbcValor(QString::number(porta)),
                                  odbcValor(nomeBd), odbcValor(utilizador), odbcValor(password)));
    if (!m_db.open()) {
        // On this path m_ultimoErro holds Qt's text, not FalhaSqlite's.
        m_ultimoErro = m_db.lastError().text();
        qWarning().noquote() << "DB: Erro ao ligar:" << m_ultimoErro;
        return false;
    }
    qDebug().noquote() << "DB: Ligado a" << nomeBd << "em" << servidor;
    inicializarTabelaFiscal();
    prepararEscritores();
    return true;
}

void DatabaseManager::desligar()
{
    // The prepared statements are released before the close; desligar keeps the connection
    // registered, unlike fecharLigacaoAtual.
    largarPreparadas();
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

QString DatabaseManager::erroRegistoNaoEncontrado()
{
    // Translated text used wherever an update or delete finds no row with the given id.
    return t(QStringLiteral("erro.registo_nao_encontrado"));
}

bool DatabaseManager::executar(QSqlQuery &query, const QString &sql)
{
    if (query.exec(sql))
        return true;
    // On failure the statement's text is logged with the error, and m_ultimoErro keeps the error
    // for the caller to copy.
    m_ultimoErro = FalhaSqlite::texto(query.lastError());
    qWarning().noquote() << QStringLiteral("DB Query erro: %1\nSQL: %2").arg(m_ultimoErro, sql);
    return false;
}

bool DatabaseManager::leituraAteAoFim(const QSqlQuery &query, QString &erro)
{
    // Called after a loop over next(): a loop that stopped because of an error looks like the end
    // of the rows, and only lastError tells the two apart.
    if (!query.lastError().isValid())
        return true;
    erro = m_ultimoErro = FalhaSqlite::texto(query.lastError());
    qWarning().noquote() << QStringLiteral("DB Query erro: %1\nSQL: %2").arg(m_ultimoErro, query.lastQuery());
    return false;
}

void DatabaseManager::fecharLigacaoAtual()
{
    // With no connection registered it only releases the prepared statements.
    largarPreparadas();
    if (!m_db.isValid())
        return;
    if (m_db.isOpen())
        m_db.close();
    const QString nome = m_db.connectionName();
    // Same order as the destructor: m_db is emptied before the registration is removed.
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
// The stored value of a key, null when the key is absent; false, with the
// disk's text, when the read failed.
bool db_lerConfig(const QSqlDatabase &db, const QString &chave, std::optional<QVariant> &valor, QString &erro)
{
    // Three outcomes: a row sets valor, even when the stored value is NULL, and answers true; no
    // row and no error leaves valor empty and answers true; an error fills erro and answers false.
    valor.reset();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT valor FROM config WHERE chave=?"));
    q.addBindValue(chave);
    if (q.exec() && q.next()) {
        valor = q.value(0);
        return true;
    }
    if (!q.lastError().isValid())
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}
}

QString DatabaseManager::configStr(const QString &chave, const QString &padrao) const
{
    QString valor;
    QString erro;
    // A failed read falls back to padrao and its error text is dropped.
    return configStr(chave, padrao, valor, erro) ? valor : padrao;
}

bool DatabaseManager::configStr(const QString &chave, const QString &padrao, QString &valor, QString &erro) const
{
    std::optional<QVariant> lido;
    if (!db_lerConfig(m_db, chave, lido, erro))
        return false;
    // A key present with a NULL value reads as the empty string, not as padrao.
    valor = lido ? lido->toString() : padrao;
    return true;
}

bool DatabaseManager::configLer(const QStringList &chaves, QHash<QString, QString> &valores, QString &erro) const
{
    valores.clear();
    if (chaves.isEmpty())
        return true;
    // One placeholder per key, so three keys give IN (?,?,?); every key is bound, never pasted
    // into the SQL.
    QStringList marcas;
    for (int i = 0; i < chaves.size(); ++i)
        marcas << QStringLiteral("?");
    const QString sql =
        QStringLiteral("SELECT chave, valor FROM config WHERE chave IN (%1)").arg(marcas.join(QLatin1Char(',')));
    QSqlQuery q(m_db);
    if (q.prepare(sql)) {
        for (const QString &chave : chaves)
            q.addBindValue(chave);
        // Keys not in config are simply absent from valores; a key asked twice is bound twice and
        // read once.
        if (q.exec()) {
            while (q.next())
                valores.insert(q.value(0).toString(), q.value(1).toString());
        }
        if (!q.lastError().isValid())
            return true;
    }
    // Any failure, in prepare, exec or the reads, clears valores, so a partial result is never
    // handed back.
    valores.clear();
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

bool DatabaseManager::configBool(const QString &chave, bool padrao) const
{
    bool valor = padrao;
    QString erro;
    // A failed read answers padrao.
    return configBool(chave, padrao, valor, erro) ? valor : padrao;
}

bool DatabaseManager::configBool(const QString &chave, bool padrao, bool &valor, QString &erro) const
{
    std::optional<QVariant> lido;
    if (!db_lerConfig(m_db, chave, lido, erro))
        return false;
    // Only a value that trims to "1" is true: "true", "2" or a NULL value all read as false.
    valor = lido ? lido->toString().trimmed() == QLatin1String("1") : padrao;
    return true;
}

bool DatabaseManager::configSet(const QString &chave, const QString &valor)
{
    QString erro;
    return configSet(chave, valor, erro);
}

bool DatabaseManager::configSet(const QString &chave, const QString &valor, QString &erro)
{
    retomarWal(m_db);
    QSqlQuery q(m_db);
    // The upsert's dialect follows the driver: SQLite's ON CONFLICT(chave) needs chave to be
    // unique or the key, and the server form updates on a duplicate key.
    const QString sql = db_ehSqlite(m_db)
        ? QStringLiteral("INSERT INTO config (chave, valor) VALUES (?, ?) "
                         "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor")
        : QStringLiteral("INSERT INTO config (chave, valor) VALUES (?, ?) "
                         "ON DUPLICATE KEY UPDATE valor = VALUES(valor)");
    // A failed prepare and a failed exec both end below with the driver's text in erro.
    if (q.prepare(sql)) {
        q.addBindValue(chave);
        // The driver would store a null QString as NULL: a value is always text.
        q.addBindValue(valor.isNull() ? QStringLiteral("") : valor);
        if (q.exec())
            return true;
    }
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

// A count that cannot be made answers yes: an unreadable store must never
// unfreeze the fiscal module.
bool DatabaseManager::existemVendasLocais() const
{
    // Worked cases: a failed count gives !false, so true; a count that finds no documents gives
    // false || false, so false.
    bool existem = true;
    QString erro;
    return !existemVendasLocais(existem, erro) || existem;
}

bool DatabaseManager::existemVendasLocais(bool &existem, QString &erro) const
{
    QSqlQuery q(m_db);
    // EXISTS answers one row, 0 or 1, and stops at the first document it finds.
    if (q.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM docs)")) && q.next()) {
        existem = q.value(0).toInt() != 0;
        return true;
    }
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

// ---- Login, permissions and users ----

namespace {
// A PIN is one or more ASCII digits; other digit scripts would never match
// the digits the login keypad and the central server exchange.
bool db_pinValido(const QString &pin)
{
    // An empty PIN is never valid.
    if (pin.isEmpty())
        return false;
    for (const QChar c : pin) {
        // Compares UTF-16 code units, so full-width digits or those of other scripts fall outside
        // '0'..'9' and are refused.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The login keypad takes 4 to 10 digits: a PIN of any other length locks its
// user out.
const int PIN_MINIMO = 4;
// Both bounds are inclusive: PINs of 4 through 10 digits pass db_validarUtilizador.
const int PIN_MAXIMO = 10;

QVariant db_textoOuNulo(const QString &texto)
{
    // An empty string becomes a typed null, so the column stores NULL rather than an empty text.
    return texto.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(texto);
}

QVariantMap db_resultado(bool ok, const QString &erro)
{
    // erro is emptied on success, so QML sees an empty text whenever ok is true.
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), ok ? QString() : erro}};
}
}

QVariantMap DatabaseManager::moduloFiscalInfoQml()
{
    // The module defaults to PT when the key is absent or unreadable; bloqueado is true whenever
    // sales exist or cannot be counted.
    return {{QStringLiteral("atual"), configStr(QStringLiteral("fiscal_modulo"), QStringLiteral("PT"))},
            {QStringLiteral("bloqueado"), existemVendasLocais()}};
}

QVariantMap DatabaseManager::definirModuloFiscalQml(const QString &modulo)
{
    // Three refusals in order: the count failed (its text), documents exist ("bloqueado"), the
    // write failed ("gravacao_falhou"); only a successful write re-runs AppFiscal::init with this
    // manager.
    bool vendas = true;
    QString erro;
    if (!existemVendasLocais(vendas, erro))
        return db_resultado(false, erro);
    if (vendas)
        return db_resultado(false, QStringLiteral("bloqueado"));
    if (!configSet(QStringLiteral("fiscal_modulo"), modulo))
        return db_resultado(false, QStringLiteral("gravacao_falhou"));
    AppFiscal::init(this);
    return db_resultado(true, QString());
}

QString DatabaseManager::marcaQml()
{
    // These forward the current fiscal module's values to QML.
    return AppFiscal::marca();
}

QString DatabaseManager::moedaQml()
{
    return AppFiscal::moeda();
}

QString DatabaseManager::moedaSufQml()
{
    return AppFiscal::moedaSuf();
}

double DatabaseManager::taxaIvaPorCodigoQml(const QString &codigo)
{
    return AppFiscal::taxaPorCodigo(codigo);
}

QVariantList DatabaseManager::categoriasIvaQml()
{
    QVariantList lista;
    // One map per VAT category, carrying its code, description and rate.
    for (const CategoriaIva &c : AppFiscal::categoriasIva())
        lista.append(QVariantMap{{QStringLiteral("codigo"), c.codigo},
                                 {QStringLiteral("descricao"), c.descricao},
                                 {QStringLiteral("taxa"), c.taxa}});
    return lista;
}

// A PIN held by two active operators with terminal access logs nobody in:
// the login must not pick one of two people (a pull can bring such a pair).
bool DatabaseManager::autenticar(const QString &pin, int &operadorId, QString &operadorNome)
{
    // erro is dropped here; the refusal's text is in m_ultimoErro in every case.
    QString erro;
    return autenticar(pin, operadorId, operadorNome, erro);
}

bool DatabaseManager::autenticar(const QString &pin, int &operadorId, QString &operadorNome, QString &erro)
{
    erro.clear();
    // A malformed PIN never reaches the query and ends as pin_invalido.
    if (db_pinValido(pin)) {
        QSqlQuery q(m_db);
        // LIMIT 2 reads no more than needed to tell one holder from two.
        q.prepare(QStringLiteral("SELECT id, nome FROM utilizadores "
                                 "WHERE pin_code = ? AND usa_pos = 1 AND ativo = 1 LIMIT 2"));
        q.addBindValue(pin);
        if (!q.exec()) {
            erro = m_ultimoErro = FalhaSqlite::texto(q.lastError());
            return false;
        }
        // A row that could not be read, the second holder's too, is no "nobody".
        const bool um = q.next();
        // Worked cases: no row gives um false; one row gives um true and dois false, a login; a
        // second row gives dois true and the PIN is refused.
        const int id = um ? q.value(0).toInt() : 0;
        const QString nome = um ? q.value(1).toString() : QString();
        const bool dois = um && q.next();
        // A read error here returns with erro and m_ultimoErro set, before the outcome is judged.
        if (!leituraAteAoFim(q, erro))
            return false;
        if (um && !dois) {
            operadorId = id;
            operadorNome = nome;
            return true;
        }
    }
    // A wrong or shared PIN leaves erro empty and puts the text only in m_ultimoErro, which is how
    // a caller tells it from a failed read.
    m_ultimoErro = t(QStringLiteral("erro.pin_invalido"));
    return false;
}

bool DatabaseManager::operadorPodeEntrar(int operadorId, QString &operadorNome)
{
    // A failed query and an operator who is missing, inactive or without terminal access all
    // answer false alike; no error text is kept.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT nome FROM utilizadores WHERE id = ? AND usa_pos = 1 AND ativo = 1"));
    q.addBindValue(operadorId);
    if (!q.exec() || !q.next())
        return false;
    operadorNome = q.value(0).toString();
    return true;
}

QVariantMap DatabaseManager::autenticarQml(const QString &pin)
{
    int id = 0;
    QString nome;
    // On refusal id stays 0 and nome empty; the operator's language is set only on success.
    const bool ok = autenticar(pin, id, nome);
    if (ok)
        I18n::setOperador(this, id);
    // The error text is m_ultimoErro, which holds pin_invalido or the read failure.
    QVariantMap r = db_resultado(ok, m_ultimoErro);
    r.insert(QStringLiteral("id"), id);
    r.insert(QStringLiteral("nome"), nome);
    return r;
}

bool DatabaseManager::operadorEhSuperUser(int operadorId)
{
    QString erro;
    return operadorEhSuperUser(operadorId, erro);
}

// The operator's row for a rights check: false for an unknown operator
// (refused) and for a failed read, which alone fills `erro`.
bool DatabaseManager::lerOperador(QSqlQuery &q, const QString &sql, int operadorId, QString &erro)
{
    // Outcomes: exec fails, false with erro; no row, false with erro filled only when the read
    // itself failed; a row, true with q positioned on it.
    q.prepare(sql);
    q.addBindValue(operadorId);
    if (!q.exec()) {
        erro = m_ultimoErro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    if (!q.next()) {
        leituraAteAoFim(q, erro);
        return false;
    }
    return true;
}

bool DatabaseManager::operadorEhSuperUser(int operadorId, QString &erro)
{
    erro.clear();
    // Ids below 1 are refused without a query.
    if (operadorId < 1)
        return false;
    QSqlQuery q(m_db);
    if (!lerOperador(q, QStringLiteral("SELECT super_user FROM utilizadores WHERE id = ?"), operadorId, erro))
        return false;
    return q.value(0).toInt() == 1;
}

bool DatabaseManager::operadorPodeGerirUtilizadores(int operadorId)
{
    QString erro;
    return operadorPodeGerirUtilizadores(operadorId, erro);
}

bool DatabaseManager::operadorPodeGerirUtilizadores(int operadorId, QString &erro)
{
    erro.clear();
    if (operadorId < 1)
        return false;
    QSqlQuery q(m_db);
    if (!lerOperador(q, QStringLiteral("SELECT gestor_pos, super_user FROM utilizadores WHERE id = ?"), operadorId, erro))
        return false;
    // Either flag set to 1 grants it.
    return q.value(0).toInt() == 1 || q.value(1).toInt() == 1;
}

// Permissions the role's rows do not mention are granted, so a terminal that
// never received a permission list limits nobody.
bool DatabaseManager::operadorPodePermissao(int operadorId, const QString &chave)
{
    QString erro;
    return operadorPodePermissao(operadorId, chave, erro);
}

bool DatabaseManager::operadorPodePermissao(int operadorId, const QString &chave, QString &erro)
{
    erro.clear();
    if (operadorId < 1)
        return false;
    QSqlQuery q(m_db);
    if (!lerOperador(q, QStringLiteral("SELECT papel, super_user FROM utilizadores WHERE id = ?"), operadorId, erro))
        return false;
    // A super user holds every permission, and so does a user with a blank role.
    if (q.value(1).toInt() == 1)
        return true;
    const QString papel = q.value(0).toString().trimmed();
    if (papel.isEmpty())
        return true;

    // Example: role caixa and key relatorios with no row in papel_permissoes are granted; a row
    // with permitido 0 is refused; a failed read gives false with erro.
    QSqlQuery p(m_db);
    p.prepare(QStringLiteral("SELECT permitido FROM papel_permissoes WHERE papel = ? AND grupo = ?"));
    p.addBindValue(papel);
    p.addBindValue(chave);
    if (!p.exec()) {
        erro = m_ultimoErro = FalhaSqlite::texto(p.lastError());
        return false;
    }
    // No row means granted, unless reading stopped with an error.
    if (!p.next())
        return leituraAteAoFim(p, erro);
    return p.value(0).toInt() != 0;
}

QList<UtilizadorGestao> DatabaseManager::listarUtilizadoresInfo()
{
    QList<UtilizadorGestao> lista;
    QString erro;
    listarUtilizadoresInfo(lista, erro);
    return lista;
}

bool DatabaseManager::listarUtilizadoresInfo(QList<UtilizadorGestao> &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    // The PIN itself is not selected: the last column only tells whether one is set.
    if (!executar(q, QStringLiteral("SELECT id, nome, email, idioma, ativo, usa_pos, gestor_pos, super_user, papel, "
                                    "pin_code IS NOT NULL AND pin_code <> '' "
                                    "FROM utilizadores ORDER BY nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        UtilizadorGestao u;
        u.id = q.value(0).toInt();
        u.nome = q.value(1).toString();
        u.email = q.value(2).toString();
        u.idioma = q.value(3).toString();
        u.ativo = q.value(4).toInt() != 0;
        u.usaPos = q.value(5).toInt() != 0;
        u.gestorPos = q.value(6).toInt() != 0;
        u.superUser = q.value(7).toInt() != 0;
        u.papel = q.value(8).toString();
        u.temPin = q.value(9).toInt() != 0;
        lista.append(u);
    }
    // A read that stopped early fails the listing, with the rows read so far still in lista.
    return leituraAteAoFim(q, erro);
}

namespace {
// Checks in order; the first failure fills erro. A failed uniqueness lookup
// refuses too: it must never pass for "PIN free".
bool db_validarUtilizador(const QSqlDatabase &db, const UtilizadorGestao &u, QString &erro)
{
    if (u.nome.trimmed().isEmpty()) {
        erro = t(QStringLiteral("erro.nome_obrigatorio"));
        return false;
    }
    // The PIN is trimmed before every check, and an empty one skips them all.
    const QString pin = u.pinCode.trimmed();
    if (!pin.isEmpty()) {
        if (!db_pinValido(pin)) {
            erro = t(QStringLiteral("erro.pin_numerico"));
            return false;
        }
        if (pin.size() < PIN_MINIMO || pin.size() > PIN_MAXIMO) {
            erro = t(QStringLiteral("erro.pin_tamanho"));
            return false;
        }
        QSqlQuery q(db);
        // Uniqueness covers every user, active or not, except this one; a new user's id below 1
        // excludes nobody.
        q.prepare(QStringLiteral("SELECT 1 FROM utilizadores WHERE pin_code = ? AND id <> ? LIMIT 1"));
        q.addBindValue(pin);
        q.addBindValue(u.id);
        if (!q.exec()) {
            erro = FalhaSqlite::texto(q.lastError());
            return false;
        }
        if (q.next()) {
            erro = t(QStringLiteral("erro.pin_em_uso"));
            return false;
        }
    }
    const QString email = u.email.trimmed();
    static const QRegularExpression reEmail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!email.isEmpty() && !reEmail.match(email).hasMatch()) {
        erro = t(QStringLiteral("erro.email_invalido"));
        return false;
    }
    // Checked after the others, so a new user's other faults are reported first.
    if (pin.isEmpty() && u.id <= 0) {
        erro = t(QStringLiteral("erro.pin_obrigatorio"));
        return false;
    }
    return true;
}
}

namespace {
// Whether the stored user `id` is the only active one who may manage users:
// taking that away would leave nobody able to manage them. A failed lookup
// answers true (refuse), its words in `falha` when given, else in `erro`.
bool db_ultimoGestorAtivo(const QSqlDatabase &db, int id, QString &erro, QString *falha = nullptr)
{
    // SUM(id = ?) is 1 when this user is among the active managers and SUM(id <> ?) counts the
    // others. Example: user 5 alone gives (1, 0) and is the last; with no active managers at all
    // both sums are NULL, read as 0, and the answer is false.
    QSqlQuery q(db);
    const bool preparada = q.prepare(QStringLiteral("SELECT SUM(id = ?), SUM(id <> ?) FROM utilizadores "
                                                    "WHERE ativo = 1 AND (gestor_pos = 1 OR super_user = 1)"));
    q.addBindValue(id);
    q.addBindValue(id);
    if (!preparada || !q.exec() || !q.next()) {
        (falha ? *falha : erro) = FalhaSqlite::texto(q.lastError());
        // A failed lookup is a refusal; its text goes to falha when given, otherwise to erro.
        return true;
    }
    if (q.value(0).toInt() > 0 && q.value(1).toInt() == 0) {
        erro = t(QStringLiteral("erro.ultimo_gestor"));
        return true;
    }
    return false;
}

// The user's delete under its rules, true once the store holds it: a
// refusal by a rule leaves its sentence in `erro`, a failure of the store
// its words in `falha`.
bool db_eliminarUtilizador(const QSqlDatabase &db, int id, QString &erro, QString &falha, bool &noCommit)
{
    // The checks and the delete run inside one transaction; every return before commit leaves it
    // uncommitted.
    Transacao tx(db);
    if (!tx.ok()) {
        falha = tx.erro();
        return false;
    }
    QSqlQuery c(db);
    // An operator who opened a till that is still open (estado 'aberta') cannot be deleted.
    const bool preparada =
        c.prepare(QStringLiteral("SELECT 1 FROM caixa_sessao WHERE estado = 'aberta' AND operador_abertura = ? LIMIT 1"));
    c.addBindValue(id);
    if (!preparada || !c.exec()) {
        falha = FalhaSqlite::texto(c.lastError());
        return false;
    }
    if (c.next()) {
        erro = t(QStringLiteral("erro.operador_caixa_aberta"));
        return false;
    }
    // Refused when the user is the last active manager; a failed lookup's text lands in falha.
    if (db_ultimoGestorAtivo(db, id, erro, &falha))
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM utilizadores WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        falha = FalhaSqlite::texto(q.lastError());
        return false;
    }
    if (tx.commit(falha)) // a user already gone leaves nothing to do
        return true;
    // noCommit marks the one case where the delete ran but its commit failed, which the caller
    // checks on disk.
    noCommit = true;
    return false;
}

// A delete that failed with `falha`, answered by what the store holds: one
// whose commit failed (`noCommit`) may have stood, which `eliminado` reads
// on a connection of its own. True when it stood; otherwise `erro` leads
// with `naoEliminado`, or says it could not be confirmed.
bool db_eliminacaoFalhada(const QSqlDatabase &db, bool noCommit, const QString &eliminado, int id,
                          const QString &falha, const char *naoEliminado, QString &erro)
{
    bool incerto = false;
    // Only a failed commit is looked up on disk; any other failure is reported as not deleted
    // without a read.
    if (noCommit && ConferenciaNoDisco::gravadoApesarDaFalha(db, eliminado, {id}, falha, &incerto))
        return true;
    // The message key is eliminacao_incerta when the disk check could not tell, otherwise
    // naoEliminado; falha fills its erro placeholder.
    erro = t(QLatin1String(incerto ? "gestao.eliminacao_incerta" : naoEliminado), {{QStringLiteral("erro"), falha}});
    return false;
}
}

// A stored user saved with a blank PIN keeps the PIN it has: listings never
// hand the PIN out, so the editor cannot send it back.
namespace {
// A user's row written inside the caller's transaction, after its checks.
bool db_gravarUtilizador(const QSqlDatabase &db, const UtilizadorGestao &u, QString &erro)
{
    if (!db_validarUtilizador(db, u, erro))
        return false;
    // An id of 0 or below inserts, above 0 updates.
    const bool novo = u.id <= 0;
    const QString pin = u.pinCode.trimmed();
    // A new user always writes its PIN, which validation made required; a stored user writes it
    // only when one was given.
    const bool gravaPin = novo || !pin.isEmpty();
    const bool continuaGestor = u.ativo && (u.gestorPos || u.superUser);
    // Only a stored user who stops being an active manager is checked against the last-manager
    // rule.
    if (!novo && !continuaGestor && db_ultimoGestorAtivo(db, u.id, erro))
        return false;
    QSqlQuery q(db);
    if (novo) {
        q.prepare(QStringLiteral("INSERT INTO utilizadores (nome, email, pin_code, idioma, ativo, usa_pos, "
                                 "gestor_pos, super_user, papel, sync_pendente, uid) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"));
    } else {
        // The pin_code assignment is present only when gravaPin, and its bind below is guarded the
        // same way, so placeholders and values stay in step.
        q.prepare(QStringLiteral("UPDATE utilizadores SET nome = ?, email = ?, ")
                  + (gravaPin ? QStringLiteral("pin_code = ?, ") : QString())
                  + QStringLiteral("idioma = ?, ativo = ?, usa_pos = ?, gestor_pos = ?, super_user = ?, "
                                   "papel = ?, sync_pendente = 1 WHERE id = ?"));
    }
    q.addBindValue(u.nome.trimmed());
    q.addBindValue(db_textoOuNulo(u.email.trimmed()));
    if (gravaPin)
        q.addBindValue(db_textoOuNulo(pin));
    q.addBindValue(db_textoOuNulo(u.idioma.trimmed()));
    q.addBindValue(u.ativo ? 1 : 0);
    q.addBindValue(u.usaPos ? 1 : 0);
    q.addBindValue(u.gestorPos ? 1 : 0);
    q.addBindValue(u.superUser ? 1 : 0);
    q.addBindValue(db_textoOuNulo(u.papel.trimmed()));
    // The last value is the new uid for an insert, or the id for the UPDATE's WHERE.
    q.addBindValue(novo ? QVariant(db_novoUid()) : QVariant(u.id));
    if (!q.exec()) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    // An update that matched no row means the user is gone.
    if (q.numRowsAffected() < 1) {
        erro = DatabaseManager::erroRegistoNaoEncontrado();
        return false;
    }
    return true;
}
}

bool DatabaseManager::gestaoSalvarUtilizador(const UtilizadorGestao &u, QString &erro)
{
    // The checks in db_gravarUtilizador and the write commit together or not at all.
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = m_ultimoErro = tx.erro();
        return false;
    }
    if (!db_gravarUtilizador(m_db, u, erro)) {
        m_ultimoErro = erro;
        return false;
    }
    return tx.commit(erro);
}

bool DatabaseManager::gestaoEliminarUtilizador(int id, QString &erro)
{
    QString falha;
    bool noCommit = false;
    if (db_eliminarUtilizador(m_db, id, erro, falha, noCommit))
        return true;
    if (falha.isEmpty())
        return false; // refused by the rule that keeps a till or a manager
    // The count confirms the row is gone; a user already absent counts as deleted.
    if (db_eliminacaoFalhada(m_db, noCommit, QStringLiteral("SELECT count(*) = 0 FROM utilizadores WHERE id = ?"),
                             id, falha, "gestao.utilizador_nao_eliminado", erro))
        return true;
    m_ultimoErro = falha;
    return false;
}

QVariantList DatabaseManager::listarUtilizadoresQml()
{
    QVariantList lista;
    // tem_pin is passed to QML, not the PIN.
    for (const UtilizadorGestao &u : listarUtilizadoresInfo())
        lista.append(QVariantMap{{QStringLiteral("id"), u.id},
                                 {QStringLiteral("nome"), u.nome},
                                 {QStringLiteral("email"), u.email},
                                 {QStringLiteral("tem_pin"), u.temPin},
                                 {QStringLiteral("idioma"), u.idioma},
                                 {QStringLiteral("ativo"), u.ativo},
                                 {QStringLiteral("usa_pos"), u.usaPos},
                                 {QStringLiteral("gestor_pos"), u.gestorPos},
                                 {QStringLiteral("super_user"), u.superUser},
                                 {QStringLiteral("papel"), u.papel}});
    return lista;
}

QVariantMap DatabaseManager::gestaoSalvarUtilizadorQml(int id, const QString &nome, const QString &email,
                                                       const QString &pinCode, const QString &idioma,
                                                       bool ativo, bool usaPos, bool gestorPos,
                                                       bool superUser, const QString &papel)
{
    UtilizadorGestao u;
    u.id = id;
    u.nome = nome;
    u.email = email;
    u.pinCode = pinCode;
    u.idioma = idioma;
    u.ativo = ativo;
    u.usaPos = usaPos;
    u.gestorPos = gestorPos;
    u.superUser = superUser;
    u.papel = papel;
    QString erro;
    const bool ok = gestaoSalvarUtilizador(u, erro);
    return db_resultado(ok, erro);
}

QVariantMap DatabaseManager::gestaoEliminarUtilizadorQml(int id)
{
    QString erro;
    const bool ok = gestaoEliminarUtilizador(id, erro);
    return db_resultado(ok, erro);
}


// ---- Zones and tables ----

QList<ZonaInfo> DatabaseManager::listarZonasInfo()
{
    QList<ZonaInfo> lista;
    QString erro;
    listarZonasInfo(lista, erro);
    return lista;
}

bool DatabaseManager::listarZonasInfo(QList<ZonaInfo> &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    // The table count comes from a subquery per zone; zones list by ordem, then name.
    if (!executar(q, QStringLiteral("SELECT z.id, z.nome, z.ordem, z.ativo, "
                                    "(SELECT COUNT(*) FROM mesas m WHERE m.zona_id = z.id) AS n_mesas "
                                    "FROM zonas z ORDER BY z.ordem, z.nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        ZonaInfo z;
        z.id = q.value(0).toInt();
        z.nome = q.value(1).toString();
        z.ordem = q.value(2).toInt();
        z.ativo = q.value(3).toInt() != 0;
        z.nMesas = q.value(4).toInt();
        lista.append(z);
    }
    return leituraAteAoFim(q, erro);
}

QList<MesaInfo> DatabaseManager::listarMesasInfo()
{
    QList<MesaInfo> lista;
    QString erro;
    listarMesasInfo(lista, erro);
    return lista;
}

bool DatabaseManager::listarMesasInfo(QList<MesaInfo> &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    // LEFT JOIN keeps tables whose zone row is missing, with an empty zona_nome; a NULL zona_id
    // reads as 0.
    if (!executar(q, QStringLiteral("SELECT m.id, m.nome, m.lugares, m.zona_id, z.nome AS zona_nome, "
                                    "m.ordem, m.ativo, m.multi_conta "
                                    "FROM mesas m LEFT JOIN zonas z ON z.id = m.zona_id "
                                    "ORDER BY m.zona_id, m.ordem, m.nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        MesaInfo m;
        m.id = q.value(0).toInt();
        m.nome = q.value(1).toString();
        m.lugares = q.value(2).toInt();
        m.zonaId = q.value(3).toInt();
        m.zonaNome = q.value(4).toString();
        m.ordem = q.value(5).toInt();
        m.ativo = q.value(6).toInt() != 0;
        m.multiConta = q.value(7).toInt() != 0;
        lista.append(m);
    }
    return leituraAteAoFim(q, erro);
}

namespace {
bool db_executarPreparada(QSqlQuery &q, const QVariantList &valores, QString &erro)
{
    // Values bind by position from 0, so one prepared statement serves every row.
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (q.exec())
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

// Tables that still hold an open account stay, so no running order is orphaned.
bool db_substituirZonasMesas(QSqlDatabase &db, const QList<std::pair<QString, int>> &zonas, QString &erro)
{
    QSqlQuery q(db);
    // Deletes every table not named by an open account, then every zone, before inserting the new
    // ones.
    if (!q.exec(QStringLiteral("DELETE FROM mesas WHERE id NOT IN "
                               "(SELECT mesa_id FROM contas_abertas WHERE mesa_id IS NOT NULL)"))
        || !q.exec(QStringLiteral("DELETE FROM zonas"))) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    QSqlQuery zona(db);
    QSqlQuery mesa(db);
    if (!zona.prepare(QStringLiteral("INSERT INTO zonas (nome, ordem, ativo) VALUES (?, ?, 1)"))) {
        erro = FalhaSqlite::texto(zona.lastError());
        return false;
    }
    if (!mesa.prepare(QStringLiteral("INSERT INTO mesas (nome, lugares, zona_id, multi_conta, ativo, ordem) "
                                     "VALUES (?, 4, ?, 0, 1, ?)"))) {
        erro = FalhaSqlite::texto(mesa.lastError());
        return false;
    }
    // Zones get ordem 0, 1, 2 in list order; each table is named after its zone and number, with
    // ordem equal to that number, 4 seats and multi_conta 0. Example: ("Sala", 2) gives zone Sala
    // and tables "Sala 1" and "Sala 2".
    int ordem = 0;
    for (const auto &[nomeBruto, nMesas] : zonas) {
        const QString nome = nomeBruto.trimmed();
        if (!db_executarPreparada(zona, {nome, ordem++}, erro))
            return false;
        // The new zone's id, read from its insert, links its tables.
        const qlonglong zonaId = zona.lastInsertId().toLongLong();
        // A count of 0 or less gives the zone no tables.
        for (int n = 1; n <= nMesas; ++n) {
            if (!db_executarPreparada(mesa, {QStringLiteral("%1 %2").arg(nome).arg(n), zonaId, n}, erro))
                return false;
        }
    }
    return true;
}
}

namespace {
// The first zones and tables, inside the caller's transaction: refused once
// the first-run wizard is done, or when its mark cannot be read.
bool db_zonasMesasIniciais(QSqlDatabase &db, const QList<std::pair<QString, int>> &zonas, QString &erro)
{
    std::optional<QVariant> marca;
    if (!db_lerConfig(db, QStringLiteral("setup_concluido"), marca, erro))
        return false;
    // Only the value "1" blocks; an absent mark or any other value lets the setup run.
    if (marca && marca->toString() == QLatin1String("1")) {
        erro = QStringLiteral("O assistente de primeiro arranque já foi concluído — operação bloqueada.");
        return false;
    }
    if (zonas.isEmpty()) {
        erro = QStringLiteral("Nenhuma zona indicada.");
        return false;
    }
    // Every name is checked before anything is deleted.
    for (const auto &zona : zonas) {
        if (zona.first.trimmed().isEmpty()) {
            erro = t(QStringLiteral("erro.nome_obrigatorio"));
            return false;
        }
    }
    return db_substituirZonasMesas(db, zonas, erro);
}
}

bool DatabaseManager::configurarZonasMesasIniciais(const QList<std::pair<QString, int>> &zonas, QString &erro)
{
    // The deletes and inserts commit together or not at all.
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    if (!db_zonasMesasIniciais(m_db, zonas, erro))
        return false;
    return tx.commit(erro);
}

bool DatabaseManager::concluirPrimeiroArranque(const QString &idioma, const QString &modulo,
                                               const UtilizadorGestao &administrador,
                                               const QList<std::pair<QString, int>> &zonas, ParteArranque &falhou,
                                               QString &erro)
{
    // falhou names the step running when a failure returns: Configuracao covers the transaction,
    // the sales count and the language and module writes.
    falhou = ParteArranque::Configuracao;
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    bool vendas = true;
    if (!existemVendasLocais(vendas, erro))
        return false;
    // A module with documents issued under it stays.
    const bool gravarModulo = !modulo.isEmpty() && !vendas;
    // configSet writes through m_db, so these writes are part of tx.
    if (!configSet(QStringLiteral("idioma"), idioma, erro)
        || (gravarModulo && !configSet(QStringLiteral("fiscal_modulo"), modulo, erro)))
        return false;
    falhou = ParteArranque::Administrador;
    if (!db_gravarUtilizador(m_db, administrador, erro))
        return false;
    falhou = ParteArranque::Zonas;
    // setup_concluido is written after db_zonasMesasIniciais has read it, so that check still sees
    // the store as not yet set up.
    if (!db_zonasMesasIniciais(m_db, zonas, erro)
        || !configSet(QStringLiteral("setup_concluido"), QStringLiteral("1"), erro))
        return false;
    return tx.commit(erro);
}

QVariantList DatabaseManager::listarZonasInfoQml()
{
    QVariantList lista;
    for (const ZonaInfo &z : listarZonasInfo())
        lista.append(QVariantMap{{QStringLiteral("id"), z.id},
                                 {QStringLiteral("nome"), z.nome},
                                 {QStringLiteral("ordem"), z.ordem},
                                 {QStringLiteral("ativo"), z.ativo},
                                 {QStringLiteral("n_mesas"), z.nMesas}});
    return lista;
}

QVariantList DatabaseManager::listarMesasInfoQml()
{
    QVariantList lista;
    for (const MesaInfo &m : listarMesasInfo())
        lista.append(QVariantMap{{QStringLiteral("id"), m.id},
                                 {QStringLiteral("nome"), m.nome},
                                 {QStringLiteral("lugares"), m.lugares},
                                 {QStringLiteral("zona_id"), m.zonaId},
                                 {QStringLiteral("zona_nome"), m.zonaNome},
                                 {QStringLiteral("ordem"), m.ordem},
                                 {QStringLiteral("ativo"), m.ativo},
                                 {QStringLiteral("multi_conta"), m.multiConta}});
    return lista;
}

QVariantMap DatabaseManager::configurarZonasMesasIniciaisQml(const QVariantList &zonas)
{
    QList<std::pair<QString, int>> pares;
    for (const QVariant &v : zonas) {
        const QVariantMap m = v.toMap();
        bool numero = false;
        // A value of mesas that is not a number gives 0 tables.
        const int nMesas = m.value(QStringLiteral("mesas")).toInt(&numero);
        pares.append({m.value(QStringLiteral("nome")).toString(), numero ? nMesas : 0});
    }
    QString erro;
    const bool ok = configurarZonasMesasIniciais(pares, erro);
    return db_resultado(ok, erro);
}

// ---- Sections, printers and scales ----

namespace {
// Shown as the printer's name when a section has no printer row to join.
const QString SEM_IMPRESSORA = QStringLiteral("\u2014");

// Inserts (id below 1, with a new uid) or updates the row `id`, marking it for
// the synchronisation client. Table and column names are fixed by the callers.
bool db_gravarDispositivo(const QSqlDatabase &db, const QString &tabela, const QStringList &colunas,
                          QVariantList valores, int id, QString &erro)
{
    // Worked example, seccoes with four columns: an insert becomes INSERT INTO seccoes (nome,
    // impressora_id, ordem, ativo, sync_pendente, uid) VALUES (?,?,?,?, 1, ?); an update becomes
    // UPDATE seccoes SET nome = ?, impressora_id = ?, ordem = ?, ativo = ?, sync_pendente = 1
    // WHERE id = ?.
    QString sql;
    if (id < 1) {
        sql = QStringLiteral("INSERT INTO %1 (%2, sync_pendente, uid) VALUES (%3 1, ?)")
                  .arg(tabela, colunas.join(QStringLiteral(", ")), QStringLiteral("?,").repeated(colunas.size()));
        // The uid for an insert, or the id for an update, goes last, matching the last
        // placeholder.
        valores.append(db_novoUid());
    } else {
        sql = QStringLiteral("UPDATE %1 SET %2 = ?, sync_pendente = 1 WHERE id = ?")
                  .arg(tabela, colunas.join(QStringLiteral(" = ?, ")));
        valores.append(id);
    }
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &valor : std::as_const(valores))
        q.addBindValue(valor);
    if (!q.exec()) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    // Only an update can match no row, which means the record was removed.
    if (id >= 1 && q.numRowsAffected() < 1) {
        erro = DatabaseManager::erroRegistoNaoEncontrado();
        return false;
    }
    return true;
}

// The delete of one of the devices' rows by id.
QString db_eliminarPorId(const char *tabela)
{
    return QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(QLatin1String(tabela));
}

// Whether that row is gone.
QString db_ausentePorId(const char *tabela)
{
    // count(*) = 0 answers 1 once the row is gone.
    return QStringLiteral("SELECT count(*) = 0 FROM %1 WHERE id = ?").arg(QLatin1String(tabela));
}

bool db_limparImpressoraPorDefeito(const QSqlDatabase &db, QString &erro)
{
    QSqlQuery q(db);
    // Clears the flag on every printer, so at most one holds it after the save that follows.
    if (q.exec(QStringLiteral("UPDATE impressoras SET por_defeito = 0 WHERE por_defeito = 1")))
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

// True when the name is missing, with erro filled; the device writers then save the name as given,
// untrimmed.
bool nomeEmFalta(const QString &nome, QString &erro)
{
    if (!nome.trimmed().isEmpty())
        return false;
    erro = t(QStringLiteral("erro.nome_obrigatorio"));
    return true;
}

QVariantMap resultadoGravacao(bool ok, const QString &erro)
{
    // Same shape as db_resultado.
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), ok ? QString() : erro}};
}
} // namespace

namespace {
// A trigger's RAISE, a constraint: the store's own rule refused the statement.
bool db_recusadoPorRegra(const QSqlError &erro)
{
    // SQLite's extended codes keep the primary code in their low 8 bits, so every kind of
    // constraint failure matches: 787, a foreign-key failure, gives 787 & 0xff = 19,
    // SQLITE_CONSTRAINT.
    return (erro.nativeErrorCode().toInt() & 0xff) == SQLITE_CONSTRAINT;
}
} // namespace

// A row already gone is not a failure: after the delete it is not there.
bool DatabaseManager::eliminarRegisto(const QString &sql, const QString &eliminado, int id, const char *recusa,
                                      const char *naoEliminado, QString &erro)
{
    // falha starts with the transaction's open error, if any, so a transaction that would not open
    // ends as a failure below.
    QString falha;
    bool noCommit = false;
    {
        Transacao tx(m_db);
        falha = tx.erro();
        if (tx.ok()) {
            QSqlQuery q(m_db);
            q.prepare(sql);
            q.addBindValue(id);
            if (q.exec()) {
                // A failed commit may have let the delete stand, so it is checked on disk after
                // the scope.
                if (tx.commit(falha))
                    return true;
                noCommit = true;
            } else if (db_recusadoPorRegra(q.lastError())) {
                m_ultimoErro = textoSqlite(q.lastError());
                erro = t(QLatin1String(recusa));
                return false;
            } else {
                falha = FalhaSqlite::texto(q.lastError());
            }
        }
    } // rolled back before the store is read again
    if (db_eliminacaoFalhada(m_db, noCommit, eliminado, id, falha, naoEliminado, erro))
        return true;
    m_ultimoErro = falha;
    return false;
}

QList<SeccaoInfo> DatabaseManager::listarSeccoesInfo()
{
    QList<SeccaoInfo> seccoes;
    QString erro;
    listarSeccoesInfo(seccoes, erro);
    return seccoes;
}

bool DatabaseManager::listarSeccoesInfo(QList<SeccaoInfo> &seccoes, QString &erro)
{
    seccoes.clear();
    QSqlQuery q(m_db);
    if (!executar(q, QStringLiteral("SELECT s.id, s.nome, s.impressora_id, s.ordem, s.ativo, i.id, i.nome "
                                    "FROM seccoes s LEFT JOIN impressoras i ON i.id = s.impressora_id "
                                    "ORDER BY s.ordem, s.nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        SeccaoInfo s;
        s.id = q.value(0).toInt();
        s.nome = q.value(1).toString();
        s.impressoraId = q.value(2).toInt();
        s.ordem = q.value(3).toInt();
        s.ativo = q.value(4).toInt() != 0;
        // A NULL printer id from the join, no printer set or one since removed, shows the
        // placeholder name; impressoraId reads 0 for a NULL column.
        s.impressoraNome = q.value(5).isNull() ? SEM_IMPRESSORA : q.value(6).toString();
        seccoes.append(s);
    }
    return leituraAteAoFim(q, erro);
}

bool DatabaseManager::gestaoSalvarSeccao(int id, const QString &nome, int impressora_id, int ordem, bool ativo,
                                         QString &erro)
{
    if (nomeEmFalta(nome, erro))
        return false;
    // An id below 1 stores NULL, typed as int.
    const QVariant impressora = impressora_id >= 1 ? QVariant(impressora_id) : QVariant(QMetaType::fromType<int>());
    if (db_gravarDispositivo(m_db, QStringLiteral("seccoes"),
                             {QStringLiteral("nome"), QStringLiteral("impressora_id"), QStringLiteral("ordem"),
                              QStringLiteral("ativo")},
                             {nome, impressora, ordem, ativo ? 1 : 0}, id, erro))
        return true;
    m_ultimoErro = erro;
    return false;
}

bool DatabaseManager::gestaoEliminarSeccao(int id, QString &erro)
{
    return eliminarRegisto(db_eliminarPorId("seccoes"), db_ausentePorId("seccoes"), id, "gestao.erro_eliminar_seccao",
                           "gestao.seccao_nao_eliminada", erro);
}

QList<ImpressoraInfo> DatabaseManager::listarImpressorasInfo()
{
    QList<ImpressoraInfo> impressoras;
    QString erro;
    listarImpressorasInfo(impressoras, erro);
    return impressoras;
}

bool DatabaseManager::listarImpressorasInfo(QList<ImpressoraInfo> &impressoras, QString &erro)
{
    impressoras.clear();
    QSqlQuery q(m_db);
    if (!executar(q, QStringLiteral("SELECT id, nome, tipo, destino, ordem, ativo, por_defeito "
                                    "FROM impressoras ORDER BY ordem, nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        ImpressoraInfo i;
        i.id = q.value(0).toInt();
        i.nome = q.value(1).toString();
        i.tipo = q.value(2).toString();
        i.destino = q.value(3).toString();
        i.ordem = q.value(4).toInt();
        i.ativo = q.value(5).toInt() != 0;
        i.porDefeito = q.value(6).toInt() != 0;
        impressoras.append(i);
    }
    return leituraAteAoFim(q, erro);
}

bool DatabaseManager::gestaoSalvarImpressora(int id, const QString &nome, const QString &tipo,
                                             const QString &destino, int ordem, bool ativo, bool porDefeito,
                                             QString &erro)
{
    if (nomeEmFalta(nome, erro))
        return false;
    // Any type but fisica is stored as ecra.
    const QString tipoGravado = tipo == QLatin1String("fisica") ? tipo : QStringLiteral("ecra");
    // Clearing the old default and writing the new one stand or fall together:
    // a failed write must not leave the terminal without a default printer.
    Transacao tx(m_db);
    QString falha = tx.erro();
    // The chain stops at the first failure; porDefeito false skips the clearing, so other printers
    // keep their default flag.
    if (tx.ok() && (!porDefeito || db_limparImpressoraPorDefeito(m_db, falha))
        && db_gravarDispositivo(m_db, QStringLiteral("impressoras"),
                                {QStringLiteral("nome"), QStringLiteral("tipo"), QStringLiteral("destino"),
                                 QStringLiteral("ordem"), QStringLiteral("ativo"), QStringLiteral("por_defeito")},
                                {nome, tipoGravado, destino, ordem, ativo ? 1 : 0, porDefeito ? 1 : 0}, id, falha)
        && tx.commit(falha))
        return true;
    // falha holds whichever step failed, the transaction's open included.
    erro = falha;
    m_ultimoErro = falha;
    return false;
}

bool DatabaseManager::gestaoEliminarImpressora(int id, QString &erro)
{
    return eliminarRegisto(db_eliminarPorId("impressoras"), db_ausentePorId("impressoras"), id,
                           "gestao.erro_eliminar_impressora", "gestao.impressora_nao_eliminada", erro);
}

QList<BalancaInfo> DatabaseManager::listarBalancasInfo()
{
    QList<BalancaInfo> balancas;
    QString erro;
    listarBalancasInfo(balancas, erro);
    return balancas;
}

bool DatabaseManager::listarBalancasInfo(QList<BalancaInfo> &balancas, QString &erro)
{
    balancas.clear();
    QSqlQuery q(m_db);
    if (!executar(q, QStringLiteral("SELECT id, nome, tipo, destino, protocolo, modelo, ordem, ativo "
                                    "FROM balancas ORDER BY ordem, nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        BalancaInfo b;
        b.id = q.value(0).toInt();
        b.nome = q.value(1).toString();
        b.tipo = q.value(2).toString();
        b.destino = q.value(3).toString();
        b.protocolo = q.value(4).toString();
        b.modelo = q.value(5).toString();
        b.ordem = q.value(6).toInt();
        b.ativo = q.value(7).toInt() != 0;
        balancas.append(b);
    }
    return leituraAteAoFim(q, erro);
}

bool DatabaseManager::gestaoSalvarBalanca(int id, const QString &nome, const QString &tipo, const QString &destino,
                                          const QString &protocolo, const QString &modelo, int ordem, bool ativo,
                                          QString &erro)
{
    if (nomeEmFalta(nome, erro))
        return false;
    // Any type but serie is stored as rede and a blank protocol as generico; the model is trimmed.
    const QString tipoGravado = tipo == QLatin1String("serie") ? tipo : QStringLiteral("rede");
    const QString protocoloGravado = protocolo.trimmed().isEmpty() ? QStringLiteral("generico") : protocolo;
    if (db_gravarDispositivo(m_db, QStringLiteral("balancas"),
                             {QStringLiteral("nome"), QStringLiteral("tipo"), QStringLiteral("destino"),
                              QStringLiteral("protocolo"), QStringLiteral("modelo"), QStringLiteral("ordem"),
                              QStringLiteral("ativo")},
                             {nome, tipoGravado, destino, protocoloGravado, modelo.trimmed(), ordem, ativo ? 1 : 0},
                             id, erro))
        return true;
    m_ultimoErro = erro;
    return false;
}

bool DatabaseManager::gestaoEliminarBalanca(int id, QString &erro)
{
    return eliminarRegisto(db_eliminarPorId("balancas"), db_ausentePorId("balancas"), id, "gestao.erro_eliminar_balanca",
                           "gestao.balanca_nao_eliminada", erro);
}

QVariantList DatabaseManager::listarSeccoesInfoQml()
{
    QVariantList lista;
    // impressora carries the joined printer name or the placeholder.
    for (const SeccaoInfo &s : listarSeccoesInfo())
        lista.append(QVariantMap{{QStringLiteral("id"), s.id},
                                 {QStringLiteral("nome"), s.nome},
                                 {QStringLiteral("impressora"), s.impressoraNome},
                                 {QStringLiteral("impressora_id"), s.impressoraId},
                                 {QStringLiteral("ordem"), s.ordem},
                                 {QStringLiteral("ativo"), s.ativo}});
    return lista;
}

QVariantMap DatabaseManager::gestaoSalvarSeccaoQml(int id, const QString &nome, int impressora_id, int ordem,
                                                   bool ativo)
{
    QString erro;
    const bool ok = gestaoSalvarSeccao(id, nome, impressora_id, ordem, ativo, erro);
    return resultadoGravacao(ok, erro);
}

bool DatabaseManager::gestaoEliminarSeccaoQml(int id)
{
    QString erro;
    // Only the outcome reaches QML; a store failure's text stays in m_ultimoErro.
    return gestaoEliminarSeccao(id, erro);
}

QVariantList DatabaseManager::listarImpressorasInfoQml()
{
    QVariantList lista;
    for (const ImpressoraInfo &i : listarImpressorasInfo())
        lista.append(QVariantMap{{QStringLiteral("id"), i.id},
                                 {QStringLiteral("nome"), i.nome},
                                 {QStringLiteral("tipo"), i.tipo},
                                 {QStringLiteral("destino"), i.destino},
                                 {QStringLiteral("ordem"), i.ordem},
                                 {QStringLiteral("ativo"), i.ativo},
                                 {QStringLiteral("por_defeito"), i.porDefeito}});
    return lista;
}

QVariantMap DatabaseManager::gestaoSalvarImpressoraQml(int id, const QString &nome, const QString &tipo,
                                                       const QString &destino, int ordem, bool ativo,
                                                       bool porDefeito)
{
    QString erro;
    const bool ok = gestaoSalvarImpressora(id, nome, tipo, destino, ordem, ativo, porDefeito, erro);
    return resultadoGravacao(ok, erro);
}

bool DatabaseManager::gestaoEliminarImpressoraQml(int id)
{
    QString erro;
    return gestaoEliminarImpressora(id, erro);
}

QVariantList DatabaseManager::listarBalancasInfoQml()
{
    QVariantList lista;
    for (const BalancaInfo &b : listarBalancasInfo())
        lista.append(QVariantMap{{QStringLiteral("id"), b.id},
                                 {QStringLiteral("nome"), b.nome},
                                 {QStringLiteral("tipo"), b.tipo},
                                 {QStringLiteral("destino"), b.destino},
                                 {QStringLiteral("protocolo"), b.protocolo},
                                 {QStringLiteral("modelo"), b.modelo},
                                 {QStringLiteral("ordem"), b.ordem},
                                 {QStringLiteral("ativo"), b.ativo}});
    return lista;
}

QVariantMap DatabaseManager::gestaoSalvarBalancaQml(int id, const QString &nome, const QString &tipo,
                                                    const QString &destino, const QString &protocolo,
                                                    const QString &modelo, int ordem, bool ativo)
{
    QString erro;
    const bool ok = gestaoSalvarBalanca(id, nome, tipo, destino, protocolo, modelo, ordem, ativo, erro);
    return resultadoGravacao(ok, erro);
}

bool DatabaseManager::gestaoEliminarBalancaQml(int id)
{
    QString erro;
    return gestaoEliminarBalanca(id, erro);
}

QVariantMap DatabaseManager::lerPesoBalancaQml(const QString &destino, const QString &protocolo)
{
    double peso = 0.0;
    QString erro;
    const bool ok = BalancaManager::lerPeso(destino, protocolo, peso, erro, 1500);
    // peso stays 0.0 unless BalancaManager::lerPeso fills it.
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("peso"), peso}, {QStringLiteral("erro"), erro}};
}

QVariantMap DatabaseManager::testarImpressoraQml(const QString &destino)
{
    // The test slip carries the current time from Relogio, formatted dd/MM/yyyy HH:mm:ss.
    const QString texto = QStringLiteral("TESTE DE IMPRESSORA\nVelmorante POS (Android)\n")
        + Relogio::agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QLatin1Char('\n');
    QString erro;
    const bool ok = PrinterManager::imprimirTexto(destino, texto, erro);
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), erro}};
}
