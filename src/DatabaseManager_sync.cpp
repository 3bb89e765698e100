#include "DatabaseManager.h"

#include <QSqlQuery>

namespace {
// Movement tables: a row above the table's cursor is still to be sent.
struct TabelaCursor {
    const char *tabela;
    const char *chave;
    int SyncPendentes::*campo;
};

const TabelaCursor TABELAS_CURSOR[] = {
    {"docs", "sync_cursor_docs", &SyncPendentes::docs},
    {"consultas", "sync_cursor_consultas", &SyncPendentes::consultas},
    {"stock_movimentos", "sync_cursor_stockmov", &SyncPendentes::stock_movimentos},
    {"caixa", "sync_cursor_caixa", &SyncPendentes::caixa},
    {"caixa_sessao", "sync_cursor_caixasessao", &SyncPendentes::caixa_sessao},
    {"pedido_anulacoes", "sync_cursor_anulacoes", &SyncPendentes::anulacoes},
};

// Tables edited in place: a flagged row is still to be sent.
struct TabelaFlag {
    const char *tabela;
    int SyncPendentes::*campo;
};

const TabelaFlag TABELAS_FLAG[] = {
    {"artigos", &SyncPendentes::artigos},
    {"seccoes", &SyncPendentes::seccoes},
    {"impressoras", &SyncPendentes::impressoras},
    {"balancas", &SyncPendentes::balancas},
    {"familias", &SyncPendentes::familias},
    {"utilizadores", &SyncPendentes::utilizadores},
    {"comentarios", &SyncPendentes::comentarios},
};

int contar(QSqlQuery &q)
{
    return (q.exec() && q.next()) ? q.value(0).toInt() : 0;
}
}

SyncPendentes DatabaseManager::syncContarPendentes()
{
    SyncPendentes r;
    for (const TabelaCursor &t : TABELAS_CURSOR) {
        bool ok = false;
        const qlonglong cursor = configStr(QLatin1String(t.chave), QStringLiteral("0")).toLongLong(&ok);
        const QString extra = qstrcmp(t.tabela, "caixa_sessao") == 0 ? QStringLiteral("AND estado = 'fechada'")
                                                                    : QString();
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id > ? %2").arg(QLatin1String(t.tabela), extra));
        q.addBindValue(ok ? cursor : 0);
        r.*(t.campo) = contar(q);
    }
    for (const TabelaFlag &t : TABELAS_FLAG) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sync_pendente = 1").arg(QLatin1String(t.tabela)));
        r.*(t.campo) = contar(q);
    }
    return r;
}

QVariantMap DatabaseManager::syncContarPendentesQml()
{
    const SyncPendentes p = syncContarPendentes();
    return {{QStringLiteral("docs"), p.docs},
            {QStringLiteral("consultas"), p.consultas},
            {QStringLiteral("stock_movimentos"), p.stock_movimentos},
            {QStringLiteral("caixa"), p.caixa},
            {QStringLiteral("caixa_sessao"), p.caixa_sessao},
            {QStringLiteral("anulacoes"), p.anulacoes},
            {QStringLiteral("artigos"), p.artigos},
            {QStringLiteral("seccoes"), p.seccoes},
            {QStringLiteral("impressoras"), p.impressoras},
            {QStringLiteral("familias"), p.familias},
            {QStringLiteral("utilizadores"), p.utilizadores},
            {QStringLiteral("comentarios"), p.comentarios},
            {QStringLiteral("balancas"), p.balancas},
            {QStringLiteral("total"), p.total()}};
}
