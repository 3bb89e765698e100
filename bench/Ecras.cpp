/*
 * Benchmarks the program's screens against plain baselines. It builds a SQLite shop with open
 * accounts on tables 1..50. It then times launching the process against a bare window, the login,
 * grids of plain buttons against the table map, opening a long order and adding a line to it, and
 * resident memory across sales clicked through the screens. `medir` runs these phases in a fixed
 * order on one store and fills `Resultados`, which `relatorio` turns into lines with ratios and
 * targets. `lancar` is the child process that `medirLancamento` starts; it prints one line once
 * painted. `medirCatalogosGrandes` times the order screen over two generated large catalogues
 * against their bare items' statement.
 */
#include "Ecras.h"

#include "AppFiscal.h"
#include "Catalogo.h"
#include "ComandaWidget.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "I18n.h"
#include "Janela.h"
#include "MainWindow.h"
#include "Medicao.h"
#include "MesasWidget.h"
#include "PagamentoWidget.h"
#include "Pintura.h"
#include "ReceiptDialog.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>

namespace {
using Ecras::Resultados;

using Janela::GERENTE;
using Janela::TAMANHO;
// The table whose account has 50 lines, opened in `medirMapaEComanda` to time a long order.
const int MESA_LONGA = 50;       // its account holds 50 lines
const int CONTAS_ABERTAS = 50;   // tables 1..50; the sales use 51..100
// Sales run before the peak is reset, so first-time allocations are not counted as growth.
const int VENDAS_AQUECIMENTO = 20;

// Never returns; the reason is reported under the "screens" part through `falharParte`.
[[noreturn]] void falhar(const QString &motivo)
{
    falharParte("screens", motivo);
}

// Finds the line that starts with `campo` followed by a colon and returns its first token. For
// example, "VmHWM:   123456 kB" gives 123456, in kB as the kernel reports it. Answers -1 when the
// file cannot be opened or the field is absent.
qint64 kbDoProcesso(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a field from matching a longer name that begins with the same letters.
    const QByteArray prefixo = QByteArray(campo) + ':';
    for (const QByteArray &linha : f.readAll().split('\n')) {
        if (linha.startsWith(prefixo))
            return linha.mid(prefixo.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Sets the peak resident size back to the present one.
void reporPico()
{
    // Writing "5" to this Linux file resets VmHWM. A failure stops the run so that a stale peak is
    // never reported.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        falhar(QStringLiteral("cannot reset the peak resident size"));
}

// The shop, an open cash session, 49 accounts of three lines on tables 1..49
// and one of 50 lines on table 50.
std::unique_ptr<DatabaseManager> criarLoja(const QString &caminho)
{
    auto dbm = std::make_unique<DatabaseManager>();
    QString erro;
    if (!dbm->conectarSqlite(caminho))
        falhar(dbm->ultimoErro());
    QSqlQuery q(dbm->ligacao());
    // Catalogo::criar runs between BEGIN and COMMIT, so its inserts form one transaction. The
    // chain short-circuits at the first failure. If BEGIN or COMMIT fails, `erro` is left as it
    // was.
    if (!q.exec(QStringLiteral("BEGIN")) || !Catalogo::criar(dbm->ligacao(), erro) || !q.exec(QStringLiteral("COMMIT"))
        || !dbm->caixaAbrir(GERENTE, 100.0, erro, 1))
        falhar(QStringLiteral("screens' database: ") + erro);
    for (int mesa = 1; mesa <= CONTAS_ABERTAS; ++mesa) {
        QList<ItemComanda> itens;
        const int linhas = mesa == MESA_LONGA ? 50 : 3;
        for (int i = 0; i < linhas; ++i)
            itens << Catalogo::linha(1 + (mesa + i) % Catalogo::ARTIGOS, 1 + i % 3);
        double total = 0.0;
        for (const ItemComanda &i : itens)
            total += i.total();
        // Operators rotate with the table, as 1 + table % OPERADORES.
        const int conta = dbm->abrirConta(mesa, Catalogo::idOperador(1 + mesa % Catalogo::OPERADORES), QString());
        // An id below 1 from abrirConta means no account was opened.
        if (conta < 1 || !dbm->atualizarConta(conta, itens, total))
            falhar(QStringLiteral("cannot open the accounts: ") + dbm->ultimoErro());
    }
    // Fiscal and translation state are set up on this same manager once its data exists.
    AppFiscal::init(dbm.get());
    I18n::init(dbm.get());
    return dbm;
}

// Returns the widget of the first proxy item found in the screen's graphics scene, or nullptr when
// the scene holds none.
QWidget *painelEmCena(QWidget *ecra)
{
    for (QGraphicsItem *item : ecra->findChild<QGraphicsScene *>()->items()) {
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    }
    return nullptr;
}

// Searches the whole child tree of `janela` for the first W and stops the run if there is none.
template <typename W>
W *ecra(QWidget &janela)
{
    auto *w = janela.findChild<W *>();
    if (!w)
        falhar(QStringLiteral("a screen is missing"));
    return w;
}

// Hidden buttons are skipped, so buttons on a screen that is not shown are never clicked.
QPushButton *botaoQueComeca(QWidget *w, const QString &inicio)
{
    for (auto *b : w->findChildren<QPushButton *>()) {
        if (b->isVisible() && b->text().startsWith(inicio))
            return b;
    }
    falhar(QStringLiteral("no button starting with ") + inicio);
}

// Catalogue tiles carry their texts in labels over a button.
QPushButton *tile(QWidget *w, const QString &texto)
{
    // Tiles are found by the object name "tile"; the button clicked is the one inside the tile
    // whose label matches exactly.
    for (auto *t : w->findChildren<QWidget *>(QStringLiteral("tile"))) {
        if (!t->isVisible())
            continue;
        for (auto *l : t->findChildren<QLabel *>()) {
            if (l->text() == texto)
                return t->findChild<QPushButton *>();
        }
    }
    falhar(QStringLiteral("no tile ") + texto);
}

// The same number of plain buttons, built into a scroll area and painted.
void medirBotoes(Medicao &m, int vezes, int quantos, int colunas, int altura)
{
    // A window of the program's size with a resizable scroll area filling it. setWidget destroys
    // the previous grid, so each turn builds and paints a new one.
    QWidget janela;
    janela.setGeometry(QRect(QPoint(0, 0), TAMANHO));
    auto *area = new QScrollArea(&janela);
    area->setWidgetResizable(true);
    area->setGeometry(janela.rect());
    janela.show();
    // Runs after show and before the loop, so the window's first appearance falls outside every
    // timed turn.
    assentar();
    for (int v = 0; v < vezes; ++v) {
        cronometrarPintura(m, area, [&] {
            auto *conteudo = new QWidget;
            auto *grelha = new QGridLayout(conteudo);
            for (int i = 0; i < quantos; ++i) {
                // Two-line labels, as on the table map's buttons.
                auto *b = new QPushButton(QStringLiteral("Mesa %1\n(4 lugares)").arg(i + 1), conteudo);
                b->setFixedHeight(altura);
                // Buttons fill rows left to right. With 5 columns, button 12 lands in row 2,
                // column 2.
                grelha->addWidget(b, i / colunas, i % colunas);
            }
            area->setWidget(conteudo);
        });
    }
}

// From starting the process to its first paint, as the operator waits for it.
void medirLancamento(Medicao &m, const QStringList &argumentos)
{
    // The timed span ends when the child writes to stdout, which `lancar` does only after its
    // first paint. The exit is checked outside that span, so shutdown is not timed. On a timeout
    // the error shows the last 500 bytes of stderr.
    QProcess processo;
    m.cronometrar([&] {
        processo.start(QCoreApplication::applicationFilePath(), argumentos);
        if (!processo.waitForReadyRead(30000))
            falhar(QStringLiteral("the launched window never reported its paint: ")
                   + QString::fromLocal8Bit(processo.readAllStandardError().right(500)));
    });
    if (!processo.waitForFinished(30000) || processo.exitCode() != 0)
        falhar(QStringLiteral("the launched window did not end cleanly"));
}

void medirArranque(Resultados &r, const QString &bd, int vezes)
{
    for (int v = 0; v < vezes; ++v) {
        // The bare window and the program alternate within each turn, so both run under similar
        // system conditions.
        medirLancamento(r.janelaNua, {QStringLiteral("--lancar"), QStringLiteral("nua")});
        medirLancamento(r.arranque, {QStringLiteral("--lancar"), QStringLiteral("programa"), QStringLiteral("--bd"), bd});
    }
}

void medirMapaEComanda(Resultados &r, DatabaseManager *db, int vezes)
{
    auto janela = Janela::entrar(db);
    auto *mapa = ecra<MesasWidget>(*janela);
    QList<ContaAberta> contas;
    QString erro;
    // The account of table 1 is the one rewritten before each refresh.
    if (!db->contasAbertas(1, contas, erro) || contas.isEmpty())
        falhar(QStringLiteral("table 1 has no account: ") + erro);
    // Each refresh finds one table changed, as after a payment.
    for (int v = 0; v < vezes; ++v) {
        // The total changes with the turn (10.0, 11.0, …). The returned status is not checked.
        db->atualizarConta(contas.first().id, contas.first().itens, 10.0 + v);
        cronometrarPintura(r.mapa, mapa, [&] { mapa->atualizar(); });
    }
    for (int v = 0; v < vezes; ++v) {
        cronometrarPintura(r.comanda, janela.get(),
                           [&] { janela->abrirComanda(MESA_LONGA, QStringLiteral("Mesa %1").arg(MESA_LONGA)); });
        auto *comanda = ecra<ComandaWidget>(*janela);
        // The family tile is clicked to reveal its articles. The article button is found before
        // the timed span, so only the click and its paint are measured.
        tile(comanda, QStringLiteral("Família 1"))->click();
        QPushButton *artigo = tile(comanda, QStringLiteral("Artigo 1"));
        assentar();
        cronometrarPintura(r.linhaComanda, comanda, [&] { artigo->click(); });
        // Going back to the map makes the next turn open the order afresh.
        janela->voltarMesas();
        assentar();
    }
}

// One sale through the screens: a free table, three items, paid in cash.
void venderPelosEcras(MainWindow &janela, int mesa)
{
    // The trailing newline keeps "Mesa 5" from matching the button "Mesa 51".
    botaoQueComeca(ecra<MesasWidget>(janela), QStringLiteral("Mesa %1\n").arg(mesa))->click();
    auto *comanda = ecra<ComandaWidget>(janela);
    tile(comanda, QStringLiteral("Família 1"))->click();
    for (const char *artigo : {"Artigo 2", "Artigo 3", "Artigo 1"})
        tile(comanda, QLatin1String(artigo))->click();
    // The pay button is matched by its translated label.
    botaoQueComeca(comanda, t(QStringLiteral("comanda.pagar")))->click();
    assentar();
    // The payment panel lives inside a graphics scene, so it is reached through its proxy rather
    // than by findChild on the screen.
    QWidget *painel = painelEmCena(ecra<PagamentoWidget>(janela));
    painel->findChild<QPushButton *>(QStringLiteral("btnConfirmar"))->click();
    assentar();
}

void medirMemoria(Resultados &r, DatabaseManager *db, int vendas)
{
    // The customer's details left empty, the receipt closed; anything else
    // is a refused sale.
    Dialogos::definirExecutor([](QDialog &d) {
        // Only the customer's details dialog and the receipt are accepted; any other dialog stops
        // the run with its text or class name.
        if (d.objectName() == QLatin1String("dadosFiscaisCliente") || qobject_cast<ReceiptDialog *>(&d))
            return int(QDialog::Accepted);
        auto *caixa = qobject_cast<QMessageBox *>(&d);
        falhar(QStringLiteral("unexpected dialog: ") + (caixa ? caixa->text() : d.metaObject()->className()));
    });
    auto janela = Janela::entrar(db);
    const int livres = Catalogo::MESAS - CONTAS_ABERTAS;
    for (int i = 0; i < VENDAS_AQUECIMENTO; ++i)
        venderPelosEcras(*janela, CONTAS_ABERTAS + 1 + i % livres);
    reporPico();
    // Read right after the reset, the peak equals the resident size at that moment.
    r.kbOcioso = kbDoProcesso("VmHWM");
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < vendas; ++i)
        venderPelosEcras(*janela, CONTAS_ABERTAS + 1 + i % livres);
    // qMax keeps zero sales from dividing by zero.
    r.msPorVenda = double(relogio.elapsed()) / qMax(1, vendas);
    r.kbPico = kbDoProcesso("VmHWM");
    r.vendas = vendas;
    // The default dialog executor is restored once the sales are done.
    Dialogos::definirExecutor({});
}

// The items' statement of the order screen's catalogue, as the data layer runs it.
const char *const SQL_ARTIGOS =
    "SELECT a.id, a.codigo, a.designacao, a.preco1, a.iva, a.familia, f.nome, f.cor_hex, a.img, "
    "a.desactivo, COALESCE(a.flg_venda, 1), COALESCE(a.unidades, 'un'), COALESCE(a.iva_codigo, 'normal') "
    "FROM artigos a LEFT JOIN familias f ON f.id = a.familia "
    "WHERE COALESCE(a.flg_venda, 1) = 1 AND COALESCE(a.apagado, 0) = 0 AND a.desactivo = 0 "
    "ORDER BY a.familia, a.designacao";

// The production sections the large catalogue's items go to, in turn: one
// with its printer, one shown on screen.
const int SECCOES_GRANDES[] = {901, 902};

// Even ids go to section 901, which has the printer; odd ids go to 902. For example, id 7 goes to
// 902.
int seccaoDoArtigo(int id)
{
    return SECCOES_GRANDES[id % 2];
}

// A catalogue of `familias` families sharing `artigos` items in turn, each
// item in a production section, as in a shop that sends every order to its
// kitchen or bar.
std::unique_ptr<DatabaseManager> criarCatalogoGrande(const QString &caminho, int familias, int artigos)
{
    auto dbm = std::make_unique<DatabaseManager>();
    if (!dbm->conectarSqlite(caminho))
        falhar(dbm->ultimoErro());
    QSqlQuery q(dbm->ligacao());
    QSqlQuery familia(dbm->ligacao());
    QSqlQuery artigo(dbm->ligacao());
    const bool pronto =
        q.exec(QStringLiteral("BEGIN"))
        && q.exec(QStringLiteral("INSERT INTO impressoras (id, nome, tipo, destino) VALUES (901, 'Cozinha', 'fisica', "
                                 "'127.0.0.1:9100')"))
        && q.exec(QStringLiteral("INSERT INTO seccoes (id, nome, impressora_id) VALUES (901, 'Cozinha', 901), "
                                 "(902, 'Bar', NULL)"))
        && familia.prepare(QStringLiteral("INSERT INTO familias (id, nome, cor_hex) VALUES (?, ?, '#336699')"))
        && artigo.prepare(QStringLiteral("INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, flg_venda, "
                                         "unidades, seccao_id) VALUES (?, ?, ?, 1.5, 23, ?, 1, 'un', ?)"));
    // Only the errors of `q` and `familia` are reported here.
    if (!pronto)
        falhar(QStringLiteral("large catalogue: ") + q.lastError().text() + familia.lastError().text());
    for (int f = 1; f <= familias; ++f) {
        familia.addBindValue(f);
        familia.addBindValue(QStringLiteral("Família %1").arg(f));
        if (!familia.exec())
            falhar(QStringLiteral("large catalogue: ") + familia.lastError().text());
    }
    for (int a = 1; a <= artigos; ++a) {
        artigo.addBindValue(a);
        artigo.addBindValue(QStringLiteral("G%1").arg(a));
        artigo.addBindValue(QStringLiteral("Artigo %1").arg(a));
        // Family 1 + id % familias. With 200 families, item 1 goes to family 2 and item 200 to
        // family 1. Family 1 therefore holds the multiples of `familias`.
        artigo.addBindValue(1 + a % familias);
        artigo.addBindValue(seccaoDoArtigo(a));
        if (!artigo.exec())
            falhar(QStringLiteral("large catalogue: ") + artigo.lastError().text());
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        falhar(QStringLiteral("large catalogue: ") + q.lastError().text());
    AppFiscal::init(dbm.get());
    I18n::init(dbm.get());
    return dbm;
}

// The statement stepped to its last row on SQLite's C API, every column read.
void correrNaLigacaoNua(sqlite3 *ligacao)
{
    // Every column is read as text, so each value's conversion is paid as a data layer reading all
    // values would pay it. Any end other than SQLITE_DONE stops the run.
    sqlite3_stmt *instrucao = nullptr;
    if (sqlite3_prepare_v2(ligacao, SQL_ARTIGOS, -1, &instrucao, nullptr) != SQLITE_OK)
        falhar(QStringLiteral("bare statement: ") + QString::fromUtf8(sqlite3_errmsg(ligacao)));
    int passo = SQLITE_ROW;
    while ((passo = sqlite3_step(instrucao)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(instrucao); ++c)
            sqlite3_column_text(instrucao, c);
    }
    sqlite3_finalize(instrucao);
    if (passo != SQLITE_DONE)
        falhar(QStringLiteral("bare statement: ") + QString::fromUtf8(sqlite3_errmsg(ligacao)));
}

// One more item in the catalogue's first family, as a manager adds one
// between two tables.
void acrescentarArtigo(DatabaseManager &dbm, int id)
{
    // Always in family 1, so the first tile's count rises by one.
    QSqlQuery artigo(dbm.ligacao());
    artigo.prepare(QStringLiteral("INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, flg_venda, "
                                  "unidades, seccao_id) VALUES (?, ?, ?, 1.5, 23, 1, 1, 'un', ?)"));
    artigo.addBindValue(id);
    artigo.addBindValue(QStringLiteral("G%1").arg(id));
    artigo.addBindValue(QStringLiteral("Artigo %1").arg(id));
    artigo.addBindValue(seccaoDoArtigo(id));
    if (!artigo.exec())
        falhar(QStringLiteral("large catalogue: ") + artigo.lastError().text());
}

// The families page holds a tile for every family, and the first one, in
// view, names its count.
void conferirTiles(ComandaWidget &comanda, int familias, int naPrimeira)
{
    // The tile count must equal `familias`, and a visible "Família 1" tile must carry the
    // translated count for `naPrimeira` items.
    const QList<QWidget *> tiles = comanda.findChildren<QWidget *>(QStringLiteral("tile"));
    const QString contagem = t(QStringLiteral("familias.artigos_count"), {{QStringLiteral("n"), naPrimeira}});
    bool mostrada = false;
    for (QWidget *tile : tiles) {
        QStringList textos;
        for (auto *l : tile->findChildren<QLabel *>())
            textos << l->text();
        // Once a matching tile is found, the flag stays true for the rest of the loop.
        mostrada = mostrada
                   || (tile->isVisible() && textos.contains(QStringLiteral("Família 1")) && textos.contains(contagem));
    }
    if (tiles.size() != familias || !mostrada)
        falhar(QStringLiteral("the families page shows %1 tiles, and not Família 1 with %2")
                   .arg(tiles.size())
                   .arg(contagem));
}

// In the program's window, the manager logged in: the counter's order opened
// from the table map up to its paint, as the counter's button does.
// The first opening builds the family tiles; the second follows one item
// added to the catalogue; the third finds the catalogue as it was. Each turn
// on a new window, its items' statement timed beside it in the same turn.
QStringList medirCatalogoGrande(const QString &pasta, int vezes, int familias, int artigos)
{
    // One file per family count, so the two sizes never share a store.
    const QString caminho = pasta + QStringLiteral("/catalogo-%1.sqlite").arg(familias);
    auto dbm = criarCatalogoGrande(caminho, familias, artigos);
    sqlite3 *ligacao = nullptr;
    // A separate read-only connection, so the bare statement does not go through DatabaseManager.
    if (sqlite3_open_v2(caminho.toUtf8().constData(), &ligacao, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        falhar(QStringLiteral("bare connection: ") + QString::fromUtf8(sqlite3_errmsg(ligacao)));
    const QString tamanho = QStringLiteral("%1 families x %2 items").arg(familias).arg(artigos);
    Medicao nua(QStringLiteral("baseline: its items' statement, bare connection, ") + tamanho);
    Medicao primeira(QStringLiteral("order screen's first opening + paint, ") + tamanho);
    Medicao aposMudanca(QStringLiteral("opened after one item added + paint, ") + tamanho);
    Medicao reaberta(QStringLiteral("opened again + paint, ") + tamanho);
    Janela::recusarDialogos(QStringLiteral("large catalogues"));
    correrNaLigacaoNua(ligacao);   // warm-up: the file's pages in the system's cache
    // Added ids continue after the last generated one, starting at artigos + 1.
    int proximoArtigo = artigos;
    int naPrimeira = artigos / familias;   // items fall in family 1 + id % familias
    for (int v = 0; v < vezes; ++v) {
        nua.cronometrar([&] { correrNaLigacaoNua(ligacao); });
        auto janela = Janela::entrar(dbm.get());
        const auto abrir = [&] { janela->abrirComanda(0, QStringLiteral("Balcão")); };
        // Each turn uses a new window, so this opening builds the family tiles anew.
        cronometrarPintura(primeira, janela.get(), abrir);
        auto *comanda = ecra<ComandaWidget>(*janela);
        conferirTiles(*comanda, familias, naPrimeira);
        janela->voltarMesas();
        assentar();
        // The item stays in the store, so `naPrimeira` keeps growing across turns. For example,
        // with 20000 items over 200 families the count is 101 after the first turn.
        acrescentarArtigo(*dbm, ++proximoArtigo);
        ++naPrimeira;
        cronometrarPintura(aposMudanca, janela.get(), abrir);
        janela->voltarMesas();
        assentar();
        cronometrarPintura(reaberta, janela.get(), abrir);
        conferirTiles(*comanda, familias, naPrimeira);
        // Destroying the window makes the next turn's first opening build the tiles again.
        janela.reset();
        assentar();
    }
    sqlite3_close(ligacao);
    // The memory of a first opening, in a turn of its own, untimed: the heap
    // the turns before let go is given back to the system first (which the
    // timed turns do not do: the pages it takes again would be timed), so
    // what is resident as it begins is in use.
    qint64 kbAntes = 0;
    qint64 kbPico = 0;
    {
        auto janela = Janela::entrar(dbm.get());
        assentar();
        // glibc's malloc_trim hands freed heap back to the system before the peak is reset.
        malloc_trim(0);
        reporPico();
        kbAntes = kbDoProcesso("VmRSS");
        // An unnamed measurement whose timing is discarded; only the memory readings are kept.
        Medicao fora{QString()};
        cronometrarPintura(fora, janela.get(), [&] { janela->abrirComanda(0, QStringLiteral("Balcão")); });
        kbPico = kbDoProcesso("VmHWM");
        conferirTiles(*ecra<ComandaWidget>(*janela), familias, naPrimeira);
    }
    assentar();
    Dialogos::definirExecutor({});
    // Each opening's median is divided by the bare statement's median and compared with a target
    // of 2.
    const auto racio = [&](const Medicao &m, const QString &nome, double alvo) {
        return linhaRacio(QStringLiteral("ratio %1 / its items' statement, %2").arg(nome, tamanho),
                          m.mediana() / nua.mediana(), alvo);
    };
    const QString memoria = QStringLiteral("peak resident over the first opening, %1  %2 MB (%3 MB as it began)")
                                .arg(tamanho)
                                .arg(kbPico / 1024.0, 0, 'f', 1)
                                .arg(kbAntes / 1024.0, 0, 'f', 1);
    return {nua.linha(), primeira.linhaComPrimeiro(), aposMudanca.linha(), reaberta.linha(), memoria,
            racio(primeira, QStringLiteral("first opening"), 2.0),
            racio(aposMudanca, QStringLiteral("opened after a change"), 2.0),
            racio(reaberta, QStringLiteral("opened again"), 2.0)};
}

QString linhaFixa(const QString &nome, const QString &valor)
{
    // A negative field width pads the name on the right to 60 characters, so the values line up.
    return QStringLiteral("%1  %2").arg(nome, -60).arg(valor);
}
} // namespace

Ecras::Resultados Ecras::medir(const QString &pasta, int vezes, int vendas)
{
    Resultados r;
    const QString bd = pasta + QStringLiteral("/ecras.sqlite");
    auto db = criarLoja(bd);
    // This warm-up's figures are thrown away by the reset on the next line.
    Janela::medirLogin(r.login, db.get(), 1);   // warm-up: fonts, styles, the first of everything
    r = Resultados();
    // Launches are capped at 10 turns and logins at 20, whatever `vezes` is.
    medirArranque(r, bd, qMin(vezes, 10));
    Janela::medirLogin(r.login, db.get(), qMin(vezes, 20));
    // The map baseline uses Catalogo::MESAS buttons in 5 columns of 110 px; the order baseline
    // uses 50 buttons in one column of 40 px.
    medirBotoes(r.botoesMapa, vezes, Catalogo::MESAS, 5, 110);
    medirBotoes(r.botoesComanda, vezes, 50, 1, 40);
    medirMapaEComanda(r, db.get(), vezes);
    // Memory is measured last, after every other phase has run.
    medirMemoria(r, db.get(), vendas);
    return r;
}

// In mode "programa" it opens the store and shows the main window; any other mode shows a bare
// widget. A store that cannot be opened returns 1, which the parent rejects.
int Ecras::lancar(const QString &modo, const QString &bd)
{
    std::unique_ptr<DatabaseManager> db;
    std::unique_ptr<QWidget> janela;
    if (modo == QLatin1String("programa")) {
        db = std::make_unique<DatabaseManager>();
        if (!db->conectarSqlite(bd))
            return 1;
        AppFiscal::init(db.get());
        I18n::init(db.get());
        janela = std::make_unique<MainWindow>(db.get());
    } else {
        janela = std::make_unique<QWidget>();
    }
    // The watcher is attached before show, so it is already in place for the window's first paint.
    VigiaPintura vigia(janela.get());
    janela->setGeometry(QRect(QPoint(0, 0), TAMANHO));
    janela->show();
    vigia.esperar();
    // This line ends the parent's waitForReadyRead; Qt::endl flushes it.
    QTextStream(stdout) << "pintado" << Qt::endl;
    return 0;
}

QStringList Ecras::relatorio(const Resultados &r)
{
    QStringList l;
    for (const Medicao *m : {&r.janelaNua, &r.arranque, &r.login, &r.botoesMapa, &r.mapa, &r.botoesComanda, &r.comanda,
                             &r.linhaComanda})
        l << m->linha();
    // Growth is the peak over the sales minus the resident size right after the reset.
    const double mbCrescimento = double(r.kbPico - r.kbOcioso) / 1024.0;
    l << linhaFixa(QStringLiteral("sales through the screens"),
                   QStringLiteral("%1, %2 ms each").arg(r.vendas).arg(r.msPorVenda, 0, 'f', 1));
    l << linhaFixa(QStringLiteral("resident memory: idle, peak over the sales"),
                   QStringLiteral("%1 MB, %2 MB").arg(r.kbOcioso / 1024.0, 0, 'f', 1).arg(r.kbPico / 1024.0, 0, 'f', 1));
    l << QString();
    l << linhaRacio(QStringLiteral("ratio launch to login / bare window"),
                    r.arranque.mediana() / r.janelaNua.mediana(), 2.0);
    l << linhaRacio(QStringLiteral("ratio table map refresh / 100 plain buttons"),
                    r.mapa.mediana() / r.botoesMapa.mediana(), 2.0);
    l << linhaAlvo(r.mapa, 16.0);
    l << linhaAlvo(r.comanda, 30.0);
    l << linhaAlvo(r.linhaComanda, 30.0);
    l << linhaAlvo(r.login, 50.0);
    // For example, 6 MB of growth over 500 sales gives 12 MB per 1000. With no sales the figure is
    // 0.
    l << linhaRacio(QStringLiteral("resident growth, MB per 1000 sales"),
                    r.vendas > 0 ? mbCrescimento * 1000.0 / r.vendas : 0.0, 2.0);
    return l;
}

QStringList Ecras::medirCatalogosGrandes(const QString &pasta, int vezes)
{
    // Two sizes, 200 families × 20000 items and 2000 × 100000, with their lines joined in that
    // order.
    return medirCatalogoGrande(pasta, vezes, 200, 20000) + medirCatalogoGrande(pasta, vezes, 2000, 100000);
}
