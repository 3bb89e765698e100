/*
 * Checks the SQLite schema that DatabaseManager builds and migrates. A fresh file gets the full
 * schema, the seed data and one schema_migrations row per migration, and each reconnect applies
 * only the migrations not yet recorded. Older stores are imitated by dropping objects and deleting
 * migration rows from a fresh BdTeste base, then calling religar, and CapturaLog checks the exact
 * log lines. versoes, descricoes and linhaAplicada derive the expected numbers, descriptions and
 * log lines from DESCRICOES and DESCRICOES_POSTERIORES, so a new migration needs an entry there.
 * Other tests pin failed first provisioning, table constraints and column defaults.
 */
#include "BdTeste.h"
#include "CapturaLog.h"
#include "PastaTeste.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Returns the first column of each row; a failing query is only warned about and yields whatever
// was read, normally an empty list, which the caller's comparison then reports.
QStringList listar(BdTeste &bd, const QString &consulta)
{
    QStringList r;
    QSqlQuery q(bd.sql());
    if (!q.exec(consulta))
        qWarning("%s: %s", qPrintable(consulta), qPrintable(q.lastError().text()));
    while (q.next())
        r << q.value(0).toString();
    return r;
}

QStringList tabelas(BdTeste &bd)
{
    return listar(bd, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
}

QStringList indices(BdTeste &bd)
{
    return listar(bd, "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%' ORDER BY name");
}

QStringList colunas(BdTeste &bd, const QString &tabela)
{
    return listar(bd, "SELECT name FROM pragma_table_info('" + tabela + "')");
}

// Sorts a copy, so expected names can be written in any order and still match the ORDER BY name
// queries.
QStringList ordenada(QStringList l)
{
    l.sort();
    return l;
}

// "tabela", "tabela.coluna" or an index name ("idx_...").
bool existe(BdTeste &bd, const QString &objeto)
{
    // A name with exactly one dot is read as table.column; anything else must match exactly one
    // table or index name in sqlite_master.
    const QStringList partes = objeto.split('.');
    if (partes.size() == 2)
        return colunas(bd, partes[0]).contains(partes[1]);
    return bd.valor("SELECT count(*) FROM sqlite_master WHERE name = ?", {objeto}).toInt() == 1;
}

// Highest migration number; intervalo(n, ULTIMA_MIGRACAO) lists every migration from n onwards.
const int ULTIMA_MIGRACAO = 32;
// Every migration's number, in order (defined with the descriptions below).
QList<int> versoes();

// Migrations without a schema_migrations row, in versoes order, so expectations can be compared as
// lists.
QList<int> porRegistar(BdTeste &bd)
{
    QList<int> r;
    for (const int v : versoes()) {
        if (bd.valor("SELECT count(*) FROM schema_migrations WHERE versao = ?", {v}).toInt() == 0)
            r << v;
    }
    return r;
}

// The migrations numbered from `de` to `ate`.
QList<int> intervalo(int de, int ate)
{
    QList<int> r;
    for (const int v : versoes()) {
        if (v >= de && v <= ate)
            r << v;
    }
    return r;
}

// Description of migration n sits at index n - 1 (migrations 1 to 31). The text must match what
// each migration logs and stores, because linhaAplicada and baseNovaRegistaMigracoes compare it
// verbatim.
const QStringList DESCRICOES = {
    "mesas.ativo", "mesas.ordem", "contas_abertas.atualizado_em", "zonas.ordem", "zonas.ativo",
    "artigos.flg_venda", "utilizadores.idioma", "artigos.seccao_id", "familias.ativo",
    "tabelas da comanda de produção (seccoes/impressoras/mesa_comandas_enviadas/pedido_anulacoes)",
    "caixa_sessao.uid", "artigos.uid", "artigos.flg_compra/iva_compra/stock_minimo", "seccoes.uid/sync_pendente",
    "impressoras.uid/sync_pendente", "familias.uid/sync_pendente", "utilizadores.email/uid/sync_pendente",
    "utilizadores.papel", "tabela papel_permissoes (cache local das permissões por papel)",
    "docs.cliente_morada/cliente_cp/cliente_localidade", "artigos.apagado", "impressoras.por_defeito",
    "tabela comentarios", "artigos.iva_codigo/iva_compra_codigo", "tabela balancas", "balancas.modelo",
    "índices do histórico (cadeia de docs/consultas, consultas por conta, anulações por data)",
    "números únicos por série em docs e consultas", "consultas por data", "familias com AUTOINCREMENT",
    "índices dos relatórios de vendas"};

// Migrations numbered after a gap: a number may be taken by another change.
const QMap<int, QString> DESCRICOES_POSTERIORES = {{32, "índices por id das tabelas enviadas por cursor"}};

// Numbers 1 up to the list's size, then the later numbers in key order: here 1 to 31 followed by
// 32.
QList<int> versoes()
{
    QList<int> r;
    for (int v = 1; v <= DESCRICOES.size(); ++v)
        r << v;
    return r + DESCRICOES_POSTERIORES.keys();
}

QStringList descricoes()
{
    return DESCRICOES + DESCRICOES_POSTERIORES.values();
}

// For example, 10 gives DESCRICOES[9], while 32 is past the list and is looked up in the later
// map.
QString linhaAplicada(int versao)
{
    const QString descricao = versao <= DESCRICOES.size() ? DESCRICOES[versao - 1]
                                                           : DESCRICOES_POSTERIORES.value(versao);
    return QString("DB: migration %1 ( %2 ) aplicada.").arg(versao).arg(descricao);
}

// A database file written by someone else, with the given statements.
void criarFicheiro(const QString &caminho, const QStringList &instrucoes)
{
    {
        // Uses its own named connection inside a block, so the QSqlDatabase handle and the query
        // are gone before removeDatabase drops the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(caminho);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &i : instrucoes)
            QVERIFY2(q.exec(i), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}

// The first 120 characters of migration 10's statement for pedido_anulacoes.
const QString CRIAR_ANULACOES = QString(
    "CREATE TABLE IF NOT EXISTS pedido_anulacoes (id INTEGER PRIMARY KEY AUTOINCREMENT, mesa_id INTEGER, "
    "mesa_nome VARCHAR(50), artigo_id INTEGER, codigo VARCHAR(50)").left(120);
}

class TesteEsquema : public QObject
{
    Q_OBJECT
private slots:
    void baseNovaTemTabelasEIndices();
    void baseNovaTemDadosIniciais();
    void baseNovaRegistaMigracoes();
    void segundoArranqueNaoMuda();
    void setupConcluido_data();
    void setupConcluido();
    void pinDoGerenteVemDaCompilacao();
    void basesAntigas_data();
    void basesAntigas();
    void tabelaQueApareceEMigradaDepois();
    void numerosJaRepetidosFicamComIndiceSimples();
    void provisionamentoFalhado_data();
    void provisionamentoFalhado();
    void restricoes_data();
    void restricoes();
    void valoresPorOmissao_data();
    void valoresPorOmissao();
};

// Tables and idx_ indexes are compared as sorted sets, while the artigos and balancas columns are
// compared in declaration order, including the ones migrations add.
void TesteEsquema::baseNovaTemTabelasEIndices()
{
    BdTeste bd;
    QCOMPARE(tabelas(bd), ordenada({
        "zonas", "mesas", "familias", "comentarios", "artigos", "contas_abertas", "utilizadores", "config",
        "schema_migrations", "tipos_docs", "series_at", "docs", "doc_linhas", "doc_consultas", "doc_pagamentos",
        "consultas", "consulta_linhas", "caixa_sessao", "caixa", "armazens", "stock_armazem", "stock_movimentos",
        "seccoes", "impressoras", "balancas", "mesa_comandas_enviadas", "pedido_anulacoes", "papel_permissoes",
        "ficha_versoes", "artigo_componentes"}));
    QCOMPARE(indices(bd), ordenada({
        "idx_mesas_zona", "idx_familias_uid", "idx_comentarios_uid", "idx_artigos_familia", "idx_artigos_codigo",
        "idx_artigos_seccao", "idx_artigos_uid", "idx_contas_mesa", "idx_utilizadores_uid", "idx_docs_serie",
        "idx_docs_data", "idx_docs_cadeia", "idx_docs_uid", "idx_doclinhas_doc", "idx_doccons_doc", "idx_doccons_cm",
        "idx_docpag_doc", "idx_consultas_serie", "idx_consultas_mesa", "idx_consultas_cadeia",
        "idx_consultas_conta", "idx_consultas_uid",
        "idx_consultalinhas_consulta", "idx_caixasessao_posto", "idx_caixasessao_uid", "idx_caixa_posto_data",
        "idx_caixa_sessao", "idx_caixa_uid", "idx_armazens_ativo", "idx_stockarmazem_armazem",
        "idx_stockmov_artigo", "idx_stockmov_armazem", "idx_stockmov_tipo", "idx_stockmov_doc",
        "idx_stockmov_uid", "idx_seccoes_uid", "idx_impressoras_uid", "idx_balancas_uid", "idx_anulacoes_mesa",
        "idx_anulacoes_criado", "idx_anulacoes_uid", "idx_fichaversoes_artigo", "idx_artcomp_artigo", "idx_artcomp_versao",
        "idx_artcomp_ing", "idx_docs_numero_unico", "idx_consultas_numero_unico", "idx_consultas_data",
        "idx_docs_relatorio", "idx_doclinhas_relatorio", "idx_docpag_relatorio",
        "idx_docs_id", "idx_consultas_id", "idx_stockmov_id", "idx_caixa_id", "idx_anulacoes_id"}));
    QCOMPARE(colunas(bd, "artigos"), QStringList({
        "id", "codigo", "designacao", "preco1", "iva", "familia", "img", "desactivo", "apagado", "stock",
        "baixa_stock", "custo_medio", "ficha_rendimento", "unidades", "flg_venda", "flg_compra", "iva_compra",
        "stock_minimo", "seccao_id", "uid", "sync_pendente", "iva_codigo", "iva_compra_codigo"}));
    QCOMPARE(colunas(bd, "balancas"), QStringList({
        "id", "nome", "tipo", "destino", "protocolo", "modelo", "ordem", "ativo", "uid", "sync_pendente"}));
    // A fresh base records every migration, not only the ones it needed.
    QCOMPARE(bd.contar("schema_migrations"), versoes().size());
}

// Seed contents: each config key with its initial value, one zone, six tables of four seats in
// that zone, and the row counts of the other seeded tables.
void TesteEsquema::baseNovaTemDadosIniciais()
{
    BdTeste bd;
    QCOMPARE(listar(bd, "SELECT chave || '=' || valor FROM config ORDER BY chave"), QStringList({
        "caixa_contagem_fecho=0", "fiscal_modulo=PT", "loja_cp=", "loja_email=", "loja_localidade=",
        "loja_morada=", "loja_nif=999999990", "loja_nome=Velmorante — Loja 1", "loja_nome_fiscal=Velmorante Lda",
        "loja_pais=Portugal", "loja_site=", "loja_slogan=", "loja_telefone=", "setup_concluido=0",
        "sync_api_key=", "sync_intervalo_min=5", "sync_loja_id=", "sync_servidor_url="}));
    QCOMPARE(listar(bd, "SELECT id || ':' || nome || ':' || ordem || ':' || ativo FROM zonas"),
             QStringList{"1:Salão:0:1"});
    QCOMPARE(bd.valor("SELECT group_concat(id || ':' || lugares || ':' || zona_id || ':' || multi_conta || ':' || "
                      "ativo || ':' || ordem, ',') FROM mesas").toString(),
             QString("1:4:1:0:1:0,2:4:1:0:1:0,3:4:1:0:1:0,4:4:1:0:1:0,5:4:1:0:1:0,6:4:1:0:1:0"));
    QCOMPARE(listar(bd, "SELECT nome FROM mesas ORDER BY id"),
             QStringList({"Salão 1", "Salão 2", "Salão 3", "Salão 4", "Salão 5", "Salão 6"}));
    QCOMPARE(bd.contar("utilizadores"), 1);
    QCOMPARE(bd.contar("seccoes"), 3);
    QCOMPARE(bd.contar("impressoras"), 1);
    QCOMPARE(bd.contar("tipos_docs"), 7);
    QCOMPARE(bd.contar("armazens"), 1);
}

// Connects a DatabaseManager straight to a new file in a temporary folder, so the whole log of the
// first connect is visible: schema and seed creation, each migration's applied line in versoes
// order, then the connected line. The table then holds each description with its number in that
// order and a yyyy-MM-dd HH:mm:ss timestamp.
void TesteEsquema::baseNovaRegistaMigracoes()
{
    QTemporaryDir dir(PastaTeste::modelo());
    const QString caminho = dir.filePath("loja.sqlite");
    CapturaLog log;
    DatabaseManager db;
    QVERIFY(db.conectarSqlite(caminho));
    QStringList esperadas = {
        "DB: loja.sqlite vazio em " + caminho + " — a criar schema + dados de arranque automaticamente.",
        "DB: schema + seed inicial criados com sucesso."};
    for (const int v : versoes())
        esperadas << linhaAplicada(v);
    esperadas << "DB: Ligado (SQLite) a " + caminho;
    QCOMPARE(log.linhas(), esperadas);

    QSqlQuery q(db.ligacao());
    QVERIFY(q.exec("SELECT versao, descricao, aplicada_em FROM schema_migrations ORDER BY versao"));
    QStringList registadas;
    while (q.next()) {
        registadas << q.value(1).toString();
        QCOMPARE(q.value(0).toInt(), versoes().at(registadas.size() - 1));
        QVERIFY(QDateTime::fromString(q.value(2).toString(), "yyyy-MM-dd HH:mm:ss").isValid());
    }
    QCOMPARE(registadas, descricoes());
}

// The snapshot covers row counts, schema SQL, config values and migration timestamps, so any
// reapplied migration, re-run seed or rewritten setting would change it. The reconnect must log
// only the connected line.
void TesteEsquema::segundoArranqueNaoMuda()
{
    BdTeste bd;
    // Every table's row count, every schema object and every config value.
    auto retrato = [&bd] {
        QStringList r;
        for (const QString &t : tabelas(bd))
            r << t + "=" + QString::number(bd.contar(t));
        r << listar(bd, "SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY name");
        r << listar(bd, "SELECT chave || '=' || ifnull(valor, 'NULL') FROM config ORDER BY chave");
        r << listar(bd, "SELECT versao || ' ' || aplicada_em FROM schema_migrations ORDER BY versao");
        return r;
    };
    const QStringList antes = retrato();
    CapturaLog log;
    QVERIFY(bd.religar());
    QCOMPARE(log.linhas(), QStringList{"DB: Ligado (SQLite) a " + bd.caminho()});
    QCOMPARE(retrato(), antes);
}

// A fresh base stays unconfigured (0). An existing base missing the key comes back as 1 after a
// reconnect, while an explicit 0 or 1 is kept as it is.
void TesteEsquema::setupConcluido_data()
{
    QTest::addColumn<QString>("preparacao");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("base nova fica por configurar") << "" << "0";
    QTest::newRow("base existente sem a chave") << "DELETE FROM config WHERE chave = 'setup_concluido'" << "1";
    QTest::newRow("base existente com 0") << "UPDATE config SET valor = '0' WHERE chave = 'setup_concluido'" << "0";
    QTest::newRow("base existente com 1") << "UPDATE config SET valor = '1' WHERE chave = 'setup_concluido'" << "1";
}

void TesteEsquema::setupConcluido()
{
    QFETCH(QString, preparacao);
    QFETCH(QString, esperado);
    BdTeste bd;
    if (!preparacao.isEmpty())
        bd.exec(preparacao);
    QVERIFY(bd.religar());
    // The "ausente" default would show only if the reconnect left the key missing.
    QCOMPARE(bd.db()->configStr("setup_concluido", "ausente"), esperado);
}

// The manager PIN is a four-digit compile-time define. The seeded manager row carries it with
// every privilege flag set and its email, language, uid and role empty, and the seed resource no
// longer holds the @-delimited placeholder.
void TesteEsquema::pinDoGerenteVemDaCompilacao()
{
    BdTeste bd;
    const QString pin = QStringLiteral(VELMORANTE_PIN_GERENTE);
    QVERIFY(QRegularExpression("^[0-9]{4}$").match(pin).hasMatch());
    QCOMPARE(bd.valor("SELECT pin_code FROM utilizadores WHERE nome = 'Gerente' AND super_user = 1 "
                      "AND gestor_pos = 1 AND usa_pos = 1 AND ativo = 1").toString(), pin);
    QCOMPARE(bd.valor("SELECT count(*) FROM utilizadores WHERE email IS NULL AND idioma IS NULL AND uid IS NULL "
                      "AND papel IS NULL AND sync_pendente = 0").toInt(), 1);
    QFile seed(":/sql/seed_inicial.sql");
    QVERIFY(seed.open(QIODevice::ReadOnly));
    QVERIFY(!seed.readAll().contains("@VELMORANTE_PIN_GERENTE@"));
}

// Each row edits a fresh base to look older, then lists the migration numbers still unrecorded
// after the reconnect, the objects that must and must not exist, the log lines expected and
// forbidden, and the number of warnings.
void TesteEsquema::basesAntigas_data()
{
    QTest::addColumn<QStringList>("preparacao");
    QTest::addColumn<QList<int>>("naoRegistadas");
    QTest::addColumn<QStringList>("existem");
    QTest::addColumn<QStringList>("ausentes");
    QTest::addColumn<QStringList>("registo");
    QTest::addColumn<QStringList>("semRegisto");
    QTest::addColumn<int>("avisos");

    // Without mesas, migrations 1 and 2 are skipped silently and left unrecorded, while others
    // whose changes already exist (3, 10, 26) log as applied again because their rows were
    // deleted.
    QTest::newRow("sem mesas: 1 e 2 ficam por registar")
        << QStringList{"DROP TABLE mesas", "DELETE FROM schema_migrations"}
        << QList<int>{1, 2} << QStringList{} << QStringList{"mesas"}
        << QStringList{linhaAplicada(3), linhaAplicada(10), linhaAplicada(26)}
        << QStringList{"DB: migration 1 ", "DB: migration 2 "} << 0;
    QTest::newRow("artigos sem uid")
        << QStringList{"DROP INDEX idx_artigos_uid", "ALTER TABLE artigos DROP COLUMN uid",
                       "ALTER TABLE artigos DROP COLUMN sync_pendente",
                       "DELETE FROM schema_migrations WHERE versao = 12"}
        << QList<int>{} << QStringList{"artigos.uid", "artigos.sync_pendente", "idx_artigos_uid"} << QStringList{}
        << QStringList{linhaAplicada(12)} << QStringList{"DB: migration 11 "} << 0;
    // Migration 12 adds the missing sync_pendente without failing on the uid that is still there.
    QTest::newRow("artigos com uid e sem sync_pendente")
        << QStringList{"ALTER TABLE artigos DROP COLUMN sync_pendente",
                       "DELETE FROM schema_migrations WHERE versao = 12"}
        << QList<int>{} << QStringList{"artigos.uid", "artigos.sync_pendente", "idx_artigos_uid"} << QStringList{}
        << QStringList{linhaAplicada(12)} << QStringList{} << 0;
    QTest::newRow("utilizadores so sem email")
        << QStringList{"ALTER TABLE utilizadores DROP COLUMN email",
                       "DELETE FROM schema_migrations WHERE versao = 17"}
        << QList<int>{} << QStringList{"utilizadores.email", "utilizadores.uid"} << QStringList{}
        << QStringList{linhaAplicada(17)} << QStringList{} << 0;
    // With both rows gone, 25 recreates balancas and 26 still runs after it and logs its own line.
    QTest::newRow("sem balancas: 25 cria, 26 acrescenta modelo")
        << QStringList{"DROP TABLE balancas", "DELETE FROM schema_migrations WHERE versao IN (25, 26)"}
        << QList<int>{} << QStringList{"balancas.modelo", "balancas.sync_pendente", "idx_balancas_uid"}
        << QStringList{} << QStringList{linhaAplicada(25), linhaAplicada(26)} << QStringList{} << 0;
    QTest::newRow("sem indices do historico: 27 cria-os")
        << QStringList{"DROP INDEX idx_docs_cadeia", "DROP INDEX idx_consultas_cadeia", "DROP INDEX idx_consultas_conta",
                       "DROP INDEX idx_anulacoes_criado", "DELETE FROM schema_migrations WHERE versao = 27"}
        << QList<int>{}
        << QStringList{"idx_docs_cadeia", "idx_consultas_cadeia", "idx_consultas_conta", "idx_anulacoes_criado"}
        << QStringList{} << QStringList{linhaAplicada(27)} << QStringList{"DB: migration 26 "} << 0;
    QTest::newRow("sem numeros unicos: 28 cria-os")
        << QStringList{"DROP INDEX idx_docs_numero_unico", "DROP INDEX idx_consultas_numero_unico",
                       "DELETE FROM schema_migrations WHERE versao = 28"}
        << QList<int>{} << QStringList{"idx_docs_numero_unico", "idx_consultas_numero_unico"} << QStringList{}
        << QStringList{linhaAplicada(28)} << QStringList{"DB: migration 27 "} << 0;
    // Migration 32 runs on its own after the gap in numbers; 30 is still recorded, so it must not
    // run.
    QTest::newRow("sem indices por id: 32 cria-os")
        << QStringList{"DROP INDEX idx_docs_id", "DROP INDEX idx_consultas_id", "DROP INDEX idx_stockmov_id",
                       "DROP INDEX idx_caixa_id", "DROP INDEX idx_anulacoes_id",
                       "DELETE FROM schema_migrations WHERE versao = 32"}
        << QList<int>{}
        << QStringList{"idx_docs_id", "idx_consultas_id", "idx_stockmov_id", "idx_caixa_id", "idx_anulacoes_id"}
        << QStringList{} << QStringList{linhaAplicada(32)} << QStringList{"DB: migration 30 "} << 0;
    // An index already named pedido_anulacoes makes migration 10's CREATE TABLE fail. The
    // migration is undone (mesa_comandas_enviadas stays absent) and the run stops, so 11 and 26
    // never run and 10 to 32 stay unrecorded. One warning carries the description and the start of
    // the SQL.
    QTest::newRow("instrucao falha: desfaz e para")
        << QStringList{"DROP TABLE pedido_anulacoes", "DROP TABLE mesa_comandas_enviadas",
                       "CREATE INDEX pedido_anulacoes ON mesas (nome)",
                       "ALTER TABLE balancas DROP COLUMN modelo",
                       "DELETE FROM schema_migrations WHERE versao >= 10"}
        << intervalo(10, ULTIMA_MIGRACAO) << QStringList{"balancas.nome"}
        << QStringList{"mesa_comandas_enviadas", "balancas.modelo"}
        << QStringList{"DB: migration 10 ( " + DESCRICOES[9] + " ) falhou — ", " — SQL: " + CRIAR_ANULACOES}
        << QStringList{"DB: migration 11 ", "DB: migration 26 "} << 1;
    // A trigger refuses the record for version 5. The applied change is undone as well
    // (zonas.ativo stays absent), no later migration runs, and one warning is logged.
    QTest::newRow("registo falha: desfaz e para")
        << QStringList{"ALTER TABLE zonas DROP COLUMN ativo", "DELETE FROM schema_migrations WHERE versao >= 5",
                       "CREATE TRIGGER recusa BEFORE INSERT ON schema_migrations WHEN NEW.versao = 5 "
                       "BEGIN SELECT RAISE(ABORT, 'recusado'); END"}
        << intervalo(5, ULTIMA_MIGRACAO) << QStringList{"zonas.ordem"} << QStringList{"zonas.ativo"}
        << QStringList{"DB: migration 5 aplicada mas falhou a registar em schema_migrations: recusado"}
        << QStringList{"DB: migration 6 "} << 1;
}

void TesteEsquema::basesAntigas()
{
    QFETCH(QStringList, preparacao);
    QFETCH(QList<int>, naoRegistadas);
    QFETCH(QStringList, existem);
    QFETCH(QStringList, ausentes);
    QFETCH(QStringList, registo);
    QFETCH(QStringList, semRegisto);
    QFETCH(int, avisos);
    BdTeste bd;
    // Edits go through the open test connection before religar, so the reconnect sees them as an
    // existing store.
    for (const QString &i : preparacao)
        bd.exec(i);
    {
        CapturaLog log;
        QVERIFY(bd.religar()); // a failing migration never fails the connect
        for (const QString &l : registo)
            QVERIFY2(log.contem(l), qPrintable(l + "\n" + log.linhas().join('\n')));
        for (const QString &l : semRegisto)
            QVERIFY2(!log.contem(l), qPrintable(l));
        QCOMPARE(log.linhas(QtWarningMsg).size(), avisos);
        QVERIFY(!log.contem("DB: loja.sqlite vazio"));
    }
    QCOMPARE(porRegistar(bd), naoRegistadas);
    for (const QString &o : existem)
        QVERIFY2(existe(bd, o), qPrintable(o));
    for (const QString &o : ausentes)
        QVERIFY2(!existe(bd, o), qPrintable(o));

    // The next connect retries what is left and repeats nothing that is recorded.
    CapturaLog log;
    QVERIFY(bd.religar());
    QVERIFY(!log.contem(") aplicada."));
    // Whatever failed is tried again on each connect, so the same number of warnings comes back
    // and the same migrations stay unrecorded.
    QCOMPARE(log.linhas(QtWarningMsg).size(), avisos);
    QCOMPARE(porRegistar(bd), naoRegistadas);
}

namespace {
// One document insert; running it twice gives two docs with the same series, type, terminal and
// number.
const QString INSERIR_DOC = QStringLiteral(
    "INSERT INTO docs (tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type) "
    "VALUES (1, 1, 7, '2026-06-10', '12:00:00', '260101A', 'FS')");
}

// An old store that already holds a doubled number still starts: the
// duplicates are logged and the plain index stays.
void TesteEsquema::numerosJaRepetidosFicamComIndiceSimples()
{
    BdTeste bd;
    // Only the docs unique index and migration 28's row are removed, so the duplicate rows can go
    // in while the consultas unique index stays from the fresh base.
    bd.exec("DROP INDEX idx_docs_numero_unico");
    bd.exec("DELETE FROM schema_migrations WHERE versao = 28");
    bd.exec(INSERIR_DOC);
    bd.exec(INSERIR_DOC);
    CapturaLog log;
    QVERIFY(bd.religar());
    QVERIFY2(log.contem("DB: docs tem números repetidos, fica o índice simples — 260101A/1/1 nº 7 (2×)"),
             qPrintable(log.linhas().join('\n')));
    // The duplicates do not block the migration: 28 is still logged as applied, and both rows
    // survive.
    QVERIFY(log.contem(linhaAplicada(28)));
    QVERIFY(!existe(bd, "idx_docs_numero_unico"));
    QVERIFY(existe(bd, "idx_docs_serie"));
    QVERIFY(existe(bd, "idx_consultas_numero_unico"));
    QCOMPARE(bd.contar("docs"), 2);
}

// The first reconnect leaves 1 and 2 pending because mesas is missing. Once an older-shaped mesas
// with one row exists, the next reconnect applies exactly those two.
void TesteEsquema::tabelaQueApareceEMigradaDepois()
{
    BdTeste bd;
    bd.exec("DROP TABLE mesas");
    bd.exec("DELETE FROM schema_migrations");
    QVERIFY(bd.religar());
    QCOMPARE(porRegistar(bd), (QList<int>{1, 2}));
    bd.exec("CREATE TABLE mesas (id INTEGER PRIMARY KEY AUTOINCREMENT, nome VARCHAR(60) NOT NULL, "
            "lugares INTEGER NOT NULL DEFAULT 4, zona_id INTEGER, multi_conta TINYINT(1) NOT NULL DEFAULT 0)");
    bd.exec("INSERT INTO mesas (nome) VALUES ('Esplanada 1')");
    CapturaLog log;
    QVERIFY(bd.religar());
    QCOMPARE(log.linhas(QtInfoMsg), (QStringList{linhaAplicada(1), linhaAplicada(2)}));
    QCOMPARE(porRegistar(bd), QList<int>{});
    // Added after the columns the table had, with their defaults on the old row.
    QCOMPARE(colunas(bd, "mesas"),
             QStringList({"id", "nome", "lugares", "zona_id", "multi_conta", "ativo", "ordem"}));
    QCOMPARE(bd.valor("SELECT ativo || '/' || ordem FROM mesas").toString(), QString("1/0"));
}

// Each fixture leaves one conflicting table in the file. A docs table with only an id makes the
// idx_docs_serie index fail during schema creation, and a CHECK refusing the seed's zone name
// makes the zone insert fail. aviso is the warning prefix and instrucao a part of the error that
// names the failing SQL.
void TesteEsquema::provisionamentoFalhado_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("aviso");
    QTest::addColumn<QString>("instrucao");
    QTest::newRow("schema falha")
        << "CREATE TABLE docs (id INTEGER)" << "docs" << "DB: falha a criar schema inicial — "
        << " — SQL: CREATE INDEX IF NOT EXISTS idx_docs_serie ON docs (doc_serie, tipo_doc, posto, numero)";
    QTest::newRow("seed falha")
        << "CREATE TABLE zonas (id INTEGER PRIMARY KEY AUTOINCREMENT, nome VARCHAR(80) NOT NULL "
           "CHECK (nome <> 'Salão'), ordem INTEGER NOT NULL DEFAULT 0, ativo TINYINT(1) NOT NULL DEFAULT 1, "
           "armazem_id INTEGER)"
        << "zonas" << "DB: schema criado, mas falhou o seed inicial — " << " — SQL: INSERT INTO zonas (id, nome)";
}

// Two attempts in a row must fail the same way, since a failed provisioning leaves nothing behind;
// afterwards the file holds only the fixture's table.
void TesteEsquema::provisionamentoFalhado()
{
    QFETCH(QString, fixture);
    QFETCH(QString, tabela);
    QFETCH(QString, aviso);
    QFETCH(QString, instrucao);
    QTemporaryDir dir(PastaTeste::modelo());
    const QString caminho = dir.filePath("loja.sqlite");
    criarFicheiro(caminho, {fixture});
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        CapturaLog log;
        DatabaseManager db;
        QVERIFY(!db.conectarSqlite(caminho));
        QVERIFY2(db.ultimoErro().contains(instrucao), qPrintable(db.ultimoErro()));
        QVERIFY(log.linhas(QtWarningMsg).contains(aviso + db.ultimoErro()));
        QVERIFY(log.linhas(QtWarningMsg).contains("DB: Erro ao ligar (SQLite): " + db.ultimoErro()));
        QVERIFY(!log.contem("migration"));
    }
    // Rolled back whole: nothing but what the file had.
    criarFicheiro(caminho, {});
    // A separate connection reads the file. The query is finished, the connection closed and the
    // handle emptied before removeDatabase, so no handle remains on the connection being removed.
    QSqlDatabase ver = QSqlDatabase::addDatabase("QSQLITE", "ver");
    ver.setDatabaseName(caminho);
    QVERIFY(ver.open());
    QSqlQuery q(ver);
    QVERIFY(q.exec("SELECT group_concat(name) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), tabela);
    q.finish();
    ver.close();
    ver = QSqlDatabase();
    QSqlDatabase::removeDatabase("ver");
}

// Each row runs setup statements, then one statement that the schema's constraints must accept or
// refuse. The rows cover session states, stock movement types, a second ARM01 code, repeated
// non-null uids (several NULL uids pass), the same series in series_at for another year, and
// repeated document or consulta numbers (only a different posto passes).
void TesteEsquema::restricoes_data()
{
    QTest::addColumn<QStringList>("antes");
    QTest::addColumn<QString>("instrucao");
    QTest::addColumn<bool>("aceite");
    QTest::newRow("sessao 'aberto' recusada")
        << QStringList{} << "INSERT INTO caixa_sessao (estado) VALUES ('aberto')" << false;
    QTest::newRow("sessao 'fechada' aceite")
        << QStringList{} << "INSERT INTO caixa_sessao (estado) VALUES ('fechada')" << true;
    QTest::newRow("movimento de stock de tipo desconhecido")
        << QStringList{} << "INSERT INTO stock_movimentos (artigo_id, tipo, qtd) VALUES (1, 'oferta', 1)" << false;
    QTest::newRow("segundo ARM01")
        << QStringList{} << "INSERT INTO armazens (codigo, nome) VALUES ('ARM01', 'Outro')" << false;
    QTest::newRow("uid repetido")
        << QStringList{"INSERT INTO familias (nome, uid) VALUES ('a', 'u-1')"}
        << "INSERT INTO familias (nome, uid) VALUES ('b', 'u-1')" << false;
    QTest::newRow("varios uid NULL")
        << QStringList{"INSERT INTO comentarios (descricao) VALUES ('a')"}
        << "INSERT INTO comentarios (descricao) VALUES ('b')" << true;
    QTest::newRow("mesma serie em series_at")
        << QStringList{"INSERT INTO series_at (tipo_doc, doc_type, doc_serie, ano) VALUES (1, 'FS', 'A', 2024)"}
        << "INSERT INTO series_at (tipo_doc, doc_type, doc_serie, ano) VALUES (1, 'FS', 'A', 2025)" << false;
    QTest::newRow("documentos com o mesmo numero")
        << QStringList{"INSERT INTO docs (tipo_doc, numero, d_doc, h_doc, doc_serie, doc_type) "
                       "VALUES (1, 1, '2024-01-01', '10:00:00', 'A', 'FS')"}
        << "INSERT INTO docs (tipo_doc, numero, d_doc, h_doc, doc_serie, doc_type) "
           "VALUES (1, 1, '2024-01-01', '10:00:00', 'A', 'FS')" << false;
    QTest::newRow("consultas com o mesmo numero")
        << QStringList{"INSERT INTO consultas (tipo_doc, doc_type, doc_serie, numero, posto, d_doc, h_doc) "
                       "VALUES (10, 'CM', 'A', 3, 1, '2024-01-01', '10:00:00')"}
        << "INSERT INTO consultas (tipo_doc, doc_type, doc_serie, numero, posto, d_doc, h_doc) "
           "VALUES (10, 'CM', 'A', 3, 1, '2024-01-01', '10:00:00')" << false;
    QTest::newRow("o mesmo numero noutro terminal")
        << QStringList{"INSERT INTO docs (tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type) "
                       "VALUES (1, 1, 1, '2024-01-01', '10:00:00', 'A', 'FS')"}
        << "INSERT INTO docs (tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type) "
           "VALUES (1, 2, 1, '2024-01-01', '10:00:00', 'A', 'FS')" << true;
}

void TesteEsquema::restricoes()
{
    QFETCH(QStringList, antes);
    QFETCH(QString, instrucao);
    QFETCH(bool, aceite);
    BdTeste bd;
    for (const QString &i : antes)
        bd.exec(i);
    QSqlQuery q(bd.sql());
    // The success of exec is the verdict; setup statements go through bd.exec before it.
    QCOMPARE(q.exec(instrucao), aceite);
}

// Each row runs statements on a fresh seeded base and reads back one concatenated string, so each
// default shows as text.
void TesteEsquema::valoresPorOmissao_data()
{
    QTest::addColumn<QStringList>("instrucoes");
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("mesa so com nome")
        << QStringList{"DELETE FROM mesas", "INSERT INTO mesas (nome) VALUES ('M')"}
        << "SELECT lugares || '|' || ifnull(zona_id, 'NULL') || '|' || multi_conta || '|' || ativo || '|' || ordem "
           "FROM mesas" << "4|NULL|0|1|0";
    QTest::newRow("artigo so com designacao")
        << QStringList{"INSERT INTO artigos (designacao) VALUES ('A')"}
        << "SELECT codigo || '|' || preco1 || '|' || iva || '|' || unidades || '|' || flg_venda || '|' || "
           "flg_compra || '|' || baixa_stock || '|' || ficha_rendimento || '|' || "
           "ifnull(iva_codigo, 'NULL') || '|' || ifnull(iva_compra_codigo, 'NULL') FROM artigos"
        << "|0|23|un|1|0|0|1|NULL|NULL";
    QTest::newRow("linha de consulta em UN, de documento em un")
        << QStringList{"INSERT INTO consulta_linhas (consulta_id) VALUES (1)",
                       "INSERT INTO doc_linhas (doc_id) VALUES (1)"}
        << "SELECT (SELECT unidade FROM consulta_linhas) || '|' || (SELECT unidade FROM doc_linhas)" << "UN|un";
    QTest::newRow("movimento de stock sem tipo")
        << QStringList{"INSERT INTO stock_movimentos (artigo_id, qtd) VALUES (1, -2)"}
        << "SELECT tipo FROM stock_movimentos" << "ajuste";
    // Linking the same consulta to the same document twice keeps one row, so the second INSERT OR
    // IGNORE meets a uniqueness rule.
    QTest::newRow("mesma consulta ligada duas vezes")
        << QStringList{"INSERT OR IGNORE INTO doc_consultas (doc_id, consulta_id, cm_doc_type, cm_serie, cm_numero) "
                       "VALUES (1, 2, 'CM', 'A', 1)",
                       "INSERT OR IGNORE INTO doc_consultas (doc_id, consulta_id, cm_doc_type, cm_serie, cm_numero) "
                       "VALUES (1, 2, 'CM', 'A', 1)"}
        << "SELECT count(*) FROM doc_consultas" << "1";
    // The seeded sections are 1 to 3. The new one gets 4 and, once it is deleted, the next insert
    // reuses 4. In the next row mesas never reuses an id: 6 is deleted and the new table gets 7.
    QTest::newRow("seccao nova toma o id seguinte e reaproveita")
        << QStringList{"INSERT INTO seccoes (nome) VALUES ('Grelha')", "DELETE FROM seccoes WHERE id = 4",
                       "INSERT INTO seccoes (nome) VALUES ('Grelha')"}
        << "SELECT group_concat(id) FROM seccoes" << "1,2,3,4";
    QTest::newRow("mesa apagada nao volta a dar o id")
        << QStringList{"DELETE FROM mesas WHERE id = 6", "INSERT INTO mesas (nome) VALUES ('Nova')"}
        << "SELECT max(id) FROM mesas" << "7";
    // Pins the stored type: 1.5 stays real in preco1, while 2.00 comes back as the integer 2 in
    // custo_medio.
    QTest::newRow("precos decimais")
        << QStringList{"INSERT INTO artigos (designacao, preco1, custo_medio) VALUES ('A', 1.5, 2.00)"}
        << "SELECT typeof(preco1) || ' ' || preco1 || ' ' || typeof(custo_medio) || ' ' || custo_medio FROM artigos"
        << "real 1.5 integer 2";
    QTest::newRow("armazem principal")
        << QStringList{}
        << "SELECT codigo || '|' || nome || '|' || morada || '|' || localidade || '|' || principal || '|' || "
           "ativo || '|' || ordem FROM armazens" << "ARM01|Armazém Principal|||1|1|1";
    QTest::newRow("seccoes e impressora iniciais sem uid")
        << QStringList{}
        << "SELECT (SELECT group_concat(id || ':' || nome || ':' || impressora_id || ':' || ordem || ':' || ativo "
           "|| ':' || ifnull(uid, 'NULL') || ':' || sync_pendente, ',') FROM seccoes) || ' / ' || "
           "(SELECT id || ':' || nome || ':' || tipo || ':' || ifnull(destino, 'NULL') || ':' || ordem || ':' || "
           "ativo || ':' || ifnull(uid, 'NULL') || ':' || sync_pendente FROM impressoras)"
        << "1:Cozinha:1:1:1:NULL:0,2:Bar:1:2:1:NULL:0,3:Pastelaria:1:3:1:NULL:0 / 1:Ecrã:ecra:NULL:0:1:NULL:0";
    // Each seeded document type with its limit; only type 1 has a non-zero limit.
    QTest::newRow("tipos de documento")
        << QStringList{}
        << "SELECT group_concat(numero || '=' || limite_maxim, ',') FROM tipos_docs"
        << "1=100,2=0,3=0,4=0,5=0,6=0,10=0";
}

void TesteEsquema::valoresPorOmissao()
{
    QFETCH(QStringList, instrucoes);
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    BdTeste bd;
    for (const QString &i : instrucoes)
        bd.exec(i);
    QCOMPARE(bd.valor(consulta).toString(), esperado);
}

QTEST_GUILESS_MAIN(TesteEsquema)
#include "tst_Esquema.moc"
