#include "BdTeste.h"
#include "CapturaLog.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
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

QStringList ordenada(QStringList l)
{
    l.sort();
    return l;
}
}

class TesteEsquema : public QObject
{
    Q_OBJECT
private slots:
    void baseNovaTemTabelasEIndices();
    void baseNovaTemDadosIniciais();
};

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
        "idx_docs_data", "idx_docs_uid", "idx_doclinhas_doc", "idx_doccons_doc", "idx_doccons_cm",
        "idx_docpag_doc", "idx_consultas_serie", "idx_consultas_mesa", "idx_consultas_uid",
        "idx_consultalinhas_consulta", "idx_caixasessao_posto", "idx_caixasessao_uid", "idx_caixa_posto_data",
        "idx_caixa_sessao", "idx_caixa_uid", "idx_armazens_ativo", "idx_stockarmazem_armazem",
        "idx_stockmov_artigo", "idx_stockmov_armazem", "idx_stockmov_tipo", "idx_stockmov_doc",
        "idx_stockmov_uid", "idx_seccoes_uid", "idx_impressoras_uid", "idx_balancas_uid", "idx_anulacoes_mesa",
        "idx_anulacoes_uid", "idx_fichaversoes_artigo", "idx_artcomp_artigo", "idx_artcomp_versao",
        "idx_artcomp_ing"}));
    QCOMPARE(colunas(bd, "artigos"), QStringList({
        "id", "codigo", "designacao", "preco1", "iva", "familia", "img", "desactivo", "apagado", "stock",
        "baixa_stock", "custo_medio", "ficha_rendimento", "unidades", "flg_venda", "flg_compra", "iva_compra",
        "stock_minimo", "seccao_id", "uid", "sync_pendente", "iva_codigo", "iva_compra_codigo"}));
    QCOMPARE(colunas(bd, "balancas"), QStringList({
        "id", "nome", "tipo", "destino", "protocolo", "modelo", "ordem", "ativo", "uid", "sync_pendente"}));
    QCOMPARE(bd.contar("schema_migrations"), 26);
}

void TesteEsquema::baseNovaTemDadosIniciais()
{
    BdTeste bd;
    QCOMPARE(bd.contar("config"), 18);
    QCOMPARE(bd.valor("SELECT valor FROM config WHERE chave = 'setup_concluido'").toString(), QString("0"));
    QCOMPARE(bd.valor("SELECT valor FROM config WHERE chave = 'loja_nome'").toString(),
             QString::fromUtf8("Velmorante — Loja 1"));
    QCOMPARE(bd.contar("zonas"), 1);
    QCOMPARE(listar(bd, "SELECT nome FROM mesas ORDER BY id"),
             QStringList({"Salão 1", "Salão 2", "Salão 3", "Salão 4", "Salão 5", "Salão 6"}));
    QCOMPARE(bd.contar("utilizadores"), 1);
    QCOMPARE(bd.contar("seccoes"), 3);
    QCOMPARE(bd.contar("impressoras"), 1);
    QCOMPARE(bd.contar("tipos_docs"), 7);
    QCOMPARE(bd.contar("armazens"), 1);
}

QTEST_GUILESS_MAIN(TesteEsquema)
#include "tst_Esquema.moc"
