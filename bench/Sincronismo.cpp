/*
 * Measures the synchronisation status on the benchmark's copy of the history and returns the
 * report as lines. `Sincronismo::medir` saves the six cursor settings from `config`, times a floor
 * statement, then builds one `PaginaNoEcra` for the whole run. For each of four cursor fractions
 * it moves every cursor with `porCursores`, times the header's question, the count calls, the page
 * tapped and the window reopened, and checks that the counts taken together match those taken
 * apart. At the end it writes back the saved cursors, deleting the keys that had no row.
 * `PaginaNoEcra` finds its widgets by object name, and `filho` and `medir` end the process with
 * status 2 if a widget is missing or the table lists the wrong number of rows.
 */
#include "Sincronismo.h"

#include "AppFiscal.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "Janela.h"
#include "MainWindow.h"
#include "Medicao.h"
#include "Pintura.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextStream>
#include <QVariant>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {
// Targets handed to `linhaAlvo`: 1 ms for the header's question, 100 ms for every page figure.
const double ALVO_CABECALHO_MS = 1.0;
const double ALVO_PAGINA_MS = 100.0;
// Untimed calls passed to `Medicao::repetir` with every figure timed through `cronometrar`.
const int AQUECIMENTO = 3;
// Rows the sync table must list after every display, the untimed first one included; any other
// count ends the process with status 2.
const int DOCUMENTOS_DA_PAGINA = 50;

// Each table paired with the `config` key of its cursor. `porCursores` sets these keys, and
// `medir` saves and restores them in this order.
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

// Returns the first column of the first row, or 0 when the statement fails or yields no row.
qint64 valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : 0;
}

// The thirteen counters and the fifteen table counts, in order.
QList<qint64> numeros(const SyncPendentes &p, const QList<SyncTabelaInfo> &tabelas)
{
    // `medir` compares two of these lists element by element, so both calls must list the same
    // fields in the same order.
    QList<qint64> n{p.docs, p.consultas, p.stock_movimentos, p.caixa, p.caixa_sessao, p.anulacoes, p.artigos,
                    p.seccoes, p.impressoras, p.familias, p.utilizadores, p.comentarios, p.balancas};
    for (const SyncTabelaInfo &t : tabelas)
        n << t.total;
    return n;
}

template <typename W>
W *filho(QWidget *pai, const char *nome)
{
    // `findChild` searches every descendant, not only the direct children, by object name.
    auto *w = pai->findChild<W *>(QLatin1String(nome));
    if (!w) {
        QTextStream(stderr) << "velmorante-bench (sync page): no widget named " << nome << Qt::endl;
        std::exit(2);
    }
    return w;
}

// The program's window on the management window's synchronisation page, as
// the manager reaches it, up to the page painted: the tap on the page's tab,
// read while it waits (the window was left and opened again on the documents
// page), or the window opened again with the page on screen (left for the
// table map and opened again from it).
class PaginaNoEcra
{
public:
    // The tab is clicked and the events settled before the table is looked up, because the page
    // and its table exist only after their first display.
    explicit PaginaNoEcra(DatabaseManager &dbm)
    {
        AppFiscal::init(&dbm);
        I18n::init(&dbm);
        Janela::recusarDialogos(QStringLiteral("sync page"));
        m_janela = Janela::entrar(&dbm);
        m_gestao = Janela::abrirGestao(*m_janela);
        m_documentos = filho<QPushButton>(m_gestao, "btnNavDocumentos");
        m_sincronismo = filho<QPushButton>(m_gestao, "btnNavSincronismo");
        m_sair = filho<QPushButton>(m_gestao, "btnVoltar");
        m_sincronismo->click(); // built on its first display
        assentar();
        m_tabela = filho<QTableWidget>(m_gestao, "tabelaSyncDocumentos");
    }
    // The window is destroyed and its pending events run before the dialog executor is cleared.
    ~PaginaNoEcra()
    {
        m_janela.reset();
        assentar();
        Dialogos::definirExecutor({});
    }

    // `vezes` timed taps after one untimed one.
    Medicao medirToque(const QString &nome, int vezes)
    {
        // Each round leaves the window from the documents page and opens it again there. Only the
        // click on the sync tab is timed.
        return medir(nome, vezes, [&] { mostrarDeNovo(m_documentos); }, [&] { m_sincronismo->click(); });
    }

    // `vezes` timed openings after one untimed one.
    Medicao medirDeNovo(const QString &nome, int vezes)
    {
        // Each round leaves the window with the sync page on screen. Only the reopening of the
        // management window, which comes back on that page, is timed.
        return medir(nome, vezes, [&] { sair(m_sincronismo); }, [&] { Janela::abrirGestao(*m_janela); });
    }

private:
    // Leaves the management window with the page of `pagina` on screen.
    void sair(QPushButton *pagina)
    {
        pagina->click();
        m_sair->click();
        assentar();
    }

    // Leaves from `pagina` and reopens the management window, so it shows `pagina` again.
    void mostrarDeNovo(QPushButton *pagina)
    {
        sair(pagina);
        Janela::abrirGestao(*m_janela);
        assentar();
    }

    // `preparar`, then `acao` timed up to the page painted with its
    // documents listed; the first time untimed.
    template <typename P, typename A>
    Medicao medir(const QString &nome, int vezes, P &&preparar, A &&acao)
    {
        // Runs `vezes + 1` rounds. Round 0 is timed into `aquecimento`, which is then dropped, so
        // `m` holds exactly `vezes` timings.
        Medicao m(nome);
        Medicao aquecimento{QString()};
        for (int v = 0; v <= vezes; ++v) {
            preparar();
            cronometrarPintura(v ? m : aquecimento, m_tabela, acao);
            // Checked after every round, so a page that lists the wrong number of rows stops the
            // run instead of timing a lighter page.
            if (m_tabela->rowCount() != DOCUMENTOS_DA_PAGINA) {
                QTextStream(stderr) << "velmorante-bench (sync page): " << m_tabela->rowCount()
                                    << " documents listed, not " << DOCUMENTOS_DA_PAGINA << Qt::endl;
                std::exit(2);
            }
        }
        return m;
    }

    // Owns the program's window; the pointers below are widgets found inside `m_gestao`.
    std::unique_ptr<MainWindow> m_janela;
    GestaoWidget *m_gestao = nullptr;
    QPushButton *m_documentos = nullptr;
    QPushButton *m_sincronismo = nullptr;
    QPushButton *m_sair = nullptr;
    QTableWidget *m_tabela = nullptr;
};

// Every cursor at `fracao` of its table's ids: 0 nothing sent, 1 everything.
void porCursores(DatabaseManager &dbm, double fracao)
{
    // The cursor is the lowest id plus the fraction of the id span. For example, ids 1 to 1001 at
    // 0.5 give 1 + 500 = 501. A fraction of 0 writes 0, not the lowest id, so no row counts as
    // sent. An empty table gives 0 for both bounds, and so a cursor of 0.
    for (const auto &[tabela, chave] : CURSORES) {
        const QString t = QLatin1String(tabela);
        const qint64 menor = valor(dbm.ligacao(), QStringLiteral("SELECT COALESCE(MIN(id), 0) FROM ") + t);
        const qint64 maior = valor(dbm.ligacao(), QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM ") + t);
        const qint64 cursor = fracao <= 0.0 ? 0 : menor + qint64(fracao * double(maior - menor));
        dbm.configSet(QLatin1String(chave), QString::number(cursor));
    }
}
}

// `vezes` times the header's question; the page figures take a tenth of that, but never fewer than
// 5.
QStringList Sincronismo::medir(const QString &caminho, int vezes)
{
    DatabaseManager dbm;
    if (!dbm.conectarSqlite(caminho))
        return {QStringLiteral("sync status: cannot open %1: %2").arg(caminho, dbm.ultimoErro())};
    // Values held before the run; an invalid `QVariant` marks a key that had no row, and that key
    // is deleted again at the end.
    QList<std::pair<QString, QVariant>> guardados;
    for (const auto &[tabela, chave] : CURSORES) {
        QSqlQuery q(dbm.ligacao());
        q.prepare(QStringLiteral("SELECT valor FROM config WHERE chave = ?"));
        q.addBindValue(QLatin1String(chave));
        guardados.append({QLatin1String(chave), q.exec() && q.next() ? q.value(0) : QVariant()});
    }

    // For example, 200 calls give 20 page calls, and 30 calls give 5.
    const int vezesPagina = qMax(5, vezes / 10);
    QStringList linhas{QStringLiteral("Sync status on the large history (%1 calls of the header's question, %2 of "
                                      "the page's counts and of the page shown, offscreen at %3x%4):")
                           .arg(vezes)
                           .arg(vezesPagina)
                           .arg(Janela::TAMANHO.width())
                           .arg(Janela::TAMANHO.height())};
    // The least any statement costs: one prepared, run and read.
    QSqlQuery piso(dbm.ligacao());
    // Prepared once, outside the timed lambda, so each call pays only for the run, the step and
    // the finish. `finish` releases the statement so the next `exec` starts afresh.
    piso.prepare(QStringLiteral("SELECT 1"));
    const Medicao mPiso = cronometrar(QStringLiteral("floor: one prepared SELECT 1"), vezes, [&] {
        piso.exec();
        piso.next();
        piso.finish();
    });
    linhas << mPiso.linha();
    // Three quarters sent leaves few enough rows above the cursors that they
    // are counted one by one.
    PaginaNoEcra ecra(dbm);
    const std::pair<const char *, double> estados[] = {
        {"nothing sent", 0.0}, {"half sent", 0.5}, {"three quarters sent", 0.75}, {"everything sent", 1.0}};
    for (const auto &[nome, fracao] : estados) {
        // The cursors move first, and `p` is counted right after. `p` supplies the waiting total
        // in every label of this state and the apart counts for the check below.
        porCursores(dbm, fracao);
        const SyncPendentes p = dbm.syncContarPendentes();
        const QString estado = QStringLiteral("%1, %2 waiting").arg(QLatin1String(nome)).arg(p.total());
        // The operation's result is ignored; only its time matters.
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
        const Medicao mostrada = ecra.medirToque(
            QStringLiteral("page: shown and painted, %1 documents (%2)").arg(DOCUMENTOS_DA_PAGINA).arg(estado),
            vezesPagina);
        const Medicao deNovo = ecra.medirDeNovo(
            QStringLiteral("page on screen: window shown again + paint (%1)").arg(estado), vezesPagina);
        // The ratio of medians: a header median of 0.05 ms over a floor of 0.01 ms prints 5.0.
        linhas << linhaAlvo(cabecalho, ALVO_CABECALHO_MS)
               << QStringLiteral("%1  %2").arg(QStringLiteral("  ratio to the floor"), -60)
                      .arg(cabecalho.mediana() / mPiso.mediana(), 9, 'f', 1)
               << linhaAlvo(pendentes, ALVO_PAGINA_MS) << linhaAlvo(separadas, ALVO_PAGINA_MS)
               << linhaAlvo(pagina, ALVO_PAGINA_MS) << linhaAlvo(mostrada, ALVO_PAGINA_MS)
               << linhaAlvo(deNovo, ALVO_PAGINA_MS);
        // The counts taken together must be the ones taken apart.
        const SyncContagens juntas = dbm.syncContagens();
        // `numeros` turns both sides into 28 numbers. The together side comes from
        // `syncContagens`; the apart side uses `p` from before the timings and a fresh
        // `syncResumoTabelas`.
        linhas << QStringLiteral("%1  %2")
                      .arg(QStringLiteral("  counts taken together and apart"), -60)
                      .arg(numeros(juntas.pendentes, juntas.tabelas) == numeros(p, dbm.syncResumoTabelas())
                               ? QStringLiteral("the same")
                               : QStringLiteral("DIFFER"));
    }

    // Runs after all four states so the cursors end as they began. A key that had no row is
    // deleted rather than written back empty.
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
