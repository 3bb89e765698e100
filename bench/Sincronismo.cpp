#include "Sincronismo.h"

#include "DatabaseManager.h"
#include "Medicao.h"

#include <QSqlQuery>
#include <QVariant>
#include <utility>

namespace {
const double ALVO_CABECALHO_MS = 1.0;
const double ALVO_PAGINA_MS = 100.0;
const int AQUECIMENTO = 3;

const std::pair<const char *, const char *> CURSORES[] = {
    {"docs", "sync_cursor_docs"},
    {"consultas", "sync_cursor_consultas"},
    {"stock_movimentos", "sync_cursor_stockmov"},
    {"caixa", "sync_cursor_caixa"},
    {"caixa_sessao", "sync_cursor_caixasessao"},
    {"pedido_anulacoes", "sync_cursor_anulacoes"},
};

template <typename F>
Medicao cronometrar(const QString &nome, int vezes, F &&operacao)
{
    return Medicao::repetir(nome, AQUECIMENTO, vezes, std::forward<F>(operacao));
}

qint64 valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : 0;
}

// The thirteen counters and the fifteen table counts, in order.
QList<qint64> numeros(const SyncPendentes &p, const QList<SyncTabelaInfo> &tabelas)
{
    QList<qint64> n{p.docs, p.consultas, p.stock_movimentos, p.caixa, p.caixa_sessao, p.anulacoes, p.artigos,
                    p.seccoes, p.impressoras, p.familias, p.utilizadores, p.comentarios, p.balancas};
    for (const SyncTabelaInfo &t : tabelas)
        n << t.total;
    return n;
}

// Every cursor at `fracao` of its table's ids: 0 nothing sent, 1 everything.
void porCursores(DatabaseManager &dbm, double fracao)
{
    for (const auto &[tabela, chave] : CURSORES) {
        const QString t = QLatin1String(tabela);
        const qint64 menor = valor(dbm.ligacao(), QStringLiteral("SELECT COALESCE(MIN(id), 0) FROM ") + t);
        const qint64 maior = valor(dbm.ligacao(), QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM ") + t);
        const qint64 cursor = fracao <= 0.0 ? 0 : menor + qint64(fracao * double(maior - menor));
        dbm.configSet(QLatin1String(chave), QString::number(cursor));
    }
}
}

QStringList Sincronismo::medir(const QString &caminho, int vezes)
{
    DatabaseManager dbm;
    if (!dbm.conectarSqlite(caminho))
        return {QStringLiteral("sync status: cannot open %1: %2").arg(caminho, dbm.ultimoErro())};
    QList<std::pair<QString, QVariant>> guardados;
    for (const auto &[tabela, chave] : CURSORES) {
        QSqlQuery q(dbm.ligacao());
        q.prepare(QStringLiteral("SELECT valor FROM config WHERE chave = ?"));
        q.addBindValue(QLatin1String(chave));
        guardados.append({QLatin1String(chave), q.exec() && q.next() ? q.value(0) : QVariant()});
    }

    const int vezesPagina = qMax(5, vezes / 10);
    QStringList linhas{QStringLiteral("Sync status on the large history (%1 calls of the header's question, %2 of "
                                      "the page's counts):")
                           .arg(vezes)
                           .arg(vezesPagina)};
    // The least any statement costs: one prepared, run and read.
    QSqlQuery piso(dbm.ligacao());
    piso.prepare(QStringLiteral("SELECT 1"));
    const Medicao mPiso = cronometrar(QStringLiteral("floor: one prepared SELECT 1"), vezes, [&] {
        piso.exec();
        piso.next();
        piso.finish();
    });
    linhas << mPiso.linha();
    // Three quarters sent leaves few enough rows above the cursors that they
    // are counted one by one.
    const std::pair<const char *, double> estados[] = {
        {"nothing sent", 0.0}, {"half sent", 0.5}, {"three quarters sent", 0.75}, {"everything sent", 1.0}};
    for (const auto &[nome, fracao] : estados) {
        porCursores(dbm, fracao);
        const SyncPendentes p = dbm.syncContarPendentes();
        const QString estado = QStringLiteral("%1, %2 waiting").arg(QLatin1String(nome)).arg(p.total());
        const Medicao cabecalho = cronometrar(QStringLiteral("header: any row waiting? (%1)").arg(estado), vezes,
                                        [&] { dbm.syncHaPendentes(); });
        const Medicao pendentes = cronometrar(QStringLiteral("page: pending counts (%1)").arg(estado), vezesPagina,
                                        [&] { dbm.syncContarPendentes(); });
        const Medicao separadas = cronometrar(QStringLiteral("page: pending counts + table counts (%1)").arg(estado),
                                        vezesPagina, [&] {
                                            dbm.syncContarPendentes();
                                            dbm.syncResumoTabelas();
                                        });
        const Medicao pagina = cronometrar(QStringLiteral("page: both, each table counted once, as the page (%1)").arg(estado),
                                     vezesPagina, [&] { dbm.syncContagens(); });
        linhas << linhaAlvo(cabecalho, ALVO_CABECALHO_MS)
               << QStringLiteral("%1  %2").arg(QStringLiteral("  ratio to the floor"), -60)
                      .arg(cabecalho.mediana() / mPiso.mediana(), 9, 'f', 1)
               << linhaAlvo(pendentes, ALVO_PAGINA_MS) << linhaAlvo(separadas, ALVO_PAGINA_MS)
               << linhaAlvo(pagina, ALVO_PAGINA_MS);
        // The counts taken together must be the ones taken apart.
        const SyncContagens juntas = dbm.syncContagens();
        linhas << QStringLiteral("%1  %2")
                      .arg(QStringLiteral("  counts taken together and apart"), -60)
                      .arg(numeros(juntas.pendentes, juntas.tabelas) == numeros(p, dbm.syncResumoTabelas())
                               ? QStringLiteral("the same")
                               : QStringLiteral("DIFFER"));
    }

    for (const auto &[chave, antes] : guardados) {
        if (antes.isValid()) {
            dbm.configSet(chave, antes.toString());
        } else {
            QSqlQuery q(dbm.ligacao());
            q.prepare(QStringLiteral("DELETE FROM config WHERE chave = ?"));
            q.addBindValue(chave);
            q.exec();
        }
    }
    return linhas;
}
