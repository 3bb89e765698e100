#include "AppFiscal.h"
#include "BdTeste.h"
#include "ComandaProducaoDialog.h"
#include "ComandaWidget.h"
#include "CopiasTeste.h"
#include "Dialogos.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "LojaDeVendas.h"
#include "MainWindow.h"
#include "PagamentoWidget.h"
#include "PainelTeste.h"
#include "PartesDoTeste.h"
#include "ReceiptDialog.h"
#include "RotuloQuebrado.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

// The order screen, the sending to production and the counter sale while
// the store's disk refuses reads, as SQLite's own I/O-error tests do: the act
// runs once per read it makes, that read failing with EIO (and, in the rows
// that say so, every read after it until the act ends). Each run either
// completes exactly as with no fault, or is refused with a box naming the
// disk, nothing stored changed; once the disk answers, the same screen
// completes it. The catalogue holds many families and items over many pages,
// so a read fails at a row past the first.
namespace {
const int MESA = 1;
const int FAMILIAS = 60;
const int PRIMEIRO_ARTIGO = 1000; // item 1000 + f, alone in family 100 + f
const int ANA = 11;               // a waiter, whose rights are read from her role

int artigo(int familia)
{
    return PRIMEIRO_ARTIGO + familia;
}

// What the operator saw in one step: the boxes' texts and the production
// tickets shown; every dialog is closed as its button does.
struct Visto {
    QStringList caixas;
    QStringList bilhetes;
    QStringList outros; // the titles of the other dialogs
    int recibos = 0;
};

class Testemunha
{
public:
    Testemunha()
    {
        Dialogos::definirExecutor([this](QDialog &d) {
            if (auto *producao = qobject_cast<ComandaProducaoDialog *>(&d)) {
                auto *bilhete = producao->findChild<QTextBrowser *>();
                m_visto.bilhetes << (bilhete ? bilhete->toPlainText() : QStringLiteral("?"));
            } else if (qobject_cast<QMessageBox *>(&d)) {
                m_visto.caixas << GuiaoDialogos::textoMostrado(d);
            } else if (qobject_cast<ReceiptDialog *>(&d)) {
                ++m_visto.recibos;
            } else if (d.objectName() != QLatin1String("dadosFiscaisCliente")) {
                m_visto.outros << d.windowTitle();
                return int(QDialog::Rejected);
            }
            return int(QDialog::Accepted);
        });
    }
    ~Testemunha() { Dialogos::definirExecutor({}); }
    Testemunha(const Testemunha &) = delete;
    Testemunha &operator=(const Testemunha &) = delete;

    Visto tirar() { return std::exchange(m_visto, Visto()); }

private:
    Visto m_visto;
};

bool todasNomeiamODisco(const QStringList &caixas, const QString &pasta)
{
    const QString disco = inicioDaFalhaDoDisco(pasta);
    return std::all_of(caixas.cbegin(), caixas.cend(), [&](const QString &c) { return c.contains(disco); });
}

// What the screens could change, read on a connection of its own: the sent
// record, the cancellations, the open accounts' lines, the documents.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT COALESCE((SELECT group_concat(e, ';') FROM (SELECT mesa_id || ':' || artigo_id || 'x' "
                              "|| qtd AS e FROM mesa_comandas_enviadas ORDER BY 1)), '') "
                              "|| '|' || COALESCE((SELECT group_concat(artigo_id || 'x' || qtd, ';') FROM pedido_anulacoes), '') "
                              "|| '|' || COALESCE((SELECT group_concat(itens, ';') FROM contas_abertas), '') "
                              "|| '|' || (SELECT count(*) FROM docs)")
        .toString();
}

QList<ItemComanda> linhas(const QList<std::pair<int, double>> &quantidades)
{
    QList<ItemComanda> itens;
    for (const auto &[familia, qtd] : quantidades) {
        ItemComanda item;
        item.artigoId = artigo(familia);
        item.codigo = QStringLiteral("F%1").arg(familia);
        item.designacao = QStringLiteral("Artigo %1").arg(familia);
        item.precoUnit = 2.0;
        item.quantidade = qtd;
        itens << item;
    }
    return itens;
}

// Table 1's order: the first, a middle and the last family's items, one of
// them taken back since it was sent.
QList<ItemComanda> pedidoDaMesa()
{
    return linhas({{1, 2}, {35, 1}, {30, 1}, {FAMILIAS, 3}});
}

// One item of each family: an account larger than a page.
QList<ItemComanda> umDeCada()
{
    QList<std::pair<int, double>> quantidades;
    for (int f = 1; f <= FAMILIAS; ++f)
        quantidades << std::pair{f, 1.0};
    return linhas(quantidades);
}

// The shop with a catalogue of many families, each with one item routed to
// one of three sections shown on screen, and table 1's order, part of it
// already sent; written once, compact, as the seed of every run.
void semear(const QString &destino)
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    bd.exec("BEGIN");
    bd.exec("INSERT OR IGNORE INTO mesas (id, nome) VALUES (1, 'Mesa 1')");
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, papel) VALUES (?, 'Ana', '1111', 'mesas')", {ANA});
    bd.exec("INSERT INTO comentarios (descricao) VALUES ('Sem sal')");
    bd.exec("INSERT INTO seccoes (id, nome) VALUES (1, 'Cozinha'), (2, 'Bar'), (3, 'Copa')");
    // Long names: the families take three pages, the items five.
    const QString enchimento = QStringLiteral("com molho ").repeated(15);
    for (int f = 1; f <= FAMILIAS; ++f) {
        bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (?, ?, '#336699')",
                {100 + f, QStringLiteral("Família %1 ").arg(f) + enchimento});
        bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, seccao_id, flg_venda, unidades) "
                "VALUES (?, ?, ?, 2.0, 23, ?, ?, 1, 'un')",
                {artigo(f), QStringLiteral("F%1").arg(f), QStringLiteral("Artigo %1 ").arg(f) + enchimento + enchimento,
                 100 + f, 1 + f % 3});
    }
    const QList<ItemComanda> pedido = pedidoDaMesa();
    const int conta = bd.db()->abrirConta(MESA, LojaDeVendas::OPERADOR, QString());
    QVERIFY(conta > 0 && bd.db()->atualizarConta(conta, pedido, VendasTeste::total(pedido)));
    // A second account of the table, over pages of its own: opening the table reads past its first account.
    QVERIFY(bd.db()->atualizarConta(bd.db()->abrirConta(MESA, LojaDeVendas::OPERADOR, QStringLiteral("Conta 2")), umDeCada(), 0));
    bd.exec("INSERT INTO mesa_comandas_enviadas (mesa_id, artigo_id, qtd) VALUES (1, ?, 1), (1, ?, 1), (1, ?, 2)",
            {artigo(1), artigo(35), artigo(30)});
    bd.exec("COMMIT");
    bd.exec("VACUUM INTO ?", {destino});
}

QPushButton *botaoComTexto(QWidget &w, const QString &texto)
{
    for (auto *b : w.findChildren<QPushButton *>()) {
        if (b->text() == texto && b->isVisible())
            return b;
    }
    return nullptr;
}

// The order screen as the main window shows it, over a copy of the seed
// that each run puts back, SQLite's page cache as the row asks: one screen
// for every run, as a terminal's serves table after table.
struct Ecra {
    BdTeste bd;
    QWidget janela;
    ComandaWidget *comanda = nullptr;
    QString semente;
    int paginasEmCache = 0;

    Ecra(const QString &semente_, int paginasEmCache_)
        : bd(semente_), semente(semente_), paginasEmCache(paginasEmCache_)
    {
        AppFiscal::init(bd.db());
        janela.setStyleSheet(MainWindow::estiloGlobal());
        auto *layout = new QVBoxLayout(&janela);
        comanda = new ComandaWidget(bd.db(), &janela);
        layout->addWidget(comanda);
        janela.resize(1024, 768);
        janela.show();
    }

    // A fresh store under the same screen.
    bool deNovo()
    {
        if (!bd.reporDe(semente))
            return false;
        if (paginasEmCache > 0)
            bd.exec(QStringLiteral("PRAGMA cache_size = %1").arg(paginasEmCache));
        return true;
    }
    void abrir(int operador = LojaDeVendas::OPERADOR)
    {
        comanda->carregarMesa(MESA, QStringLiteral("Mesa 1"), operador, QStringLiteral("Rui"));
    }
    QString total() const { return comanda->findChild<QLabel *>(QStringLiteral("lblTotal"))->text(); }
    int familias() const { return int(comanda->findChildren<QWidget *>(QStringLiteral("tile")).size()); }
    bool tocar(const QString &texto)
    {
        QPushButton *b = botaoComTexto(*comanda, texto);
        if (!b)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
        return true;
    }
    // The first tile of the families page, then the first of its items.
    bool tocarPrimeiroTile(int pagina)
    {
        auto *paginas = comanda->findChild<QStackedWidget *>();
        if (!paginas || !paginas->widget(pagina))
            return false;
        for (auto *w : paginas->widget(pagina)->findChildren<QWidget *>()) {
            auto *botao = w->objectName() == QLatin1String("tile") ? w->findChild<QPushButton *>() : nullptr;
            if (botao) {
                QTest::mouseClick(botao, Qt::LeftButton);
                QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }
    // The notice that stands in the order list's place while the table's
    // account could not be read: its text, empty when it is not shown.
    QString avisoConta() const
    {
        auto *aviso = comanda->findChild<RotuloQuebrado *>(QStringLiteral("lblAvisoConta"));
        return aviso && aviso->isVisible() ? aviso->textoInteiro() : QString();
    }
    bool listaVisivel() const { return comanda->findChild<QListWidget *>()->isVisible(); }
    bool tocarLerConta()
    {
        auto *b = comanda->findChild<QPushButton *>(QStringLiteral("btnLerConta"));
        if (!b || !b->isVisible())
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents(); // the catalogue's queued reading, when it was read again too
        return true;
    }
    bool tocarLerDeNovo()
    {
        auto *b = comanda->findChild<QPushButton *>(QStringLiteral("btnLerCatalogo"));
        if (!b || !b->isVisible())
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents(); // the button's queued reading
        return true;
    }
};

// One run of a sweep over an act's reads: the read that failed (none in
// run 0) of those the act made, what the act showed, and what the store
// held before and after it, read on a connection of its own.
struct Corrida {
    int n = 0;
    int contadas = 0;
    QByteArray onde;
    Visto visto;
    QString antes;
    QString depois;
    Testemunha &testemunha; // still watching, for a touch once the disk answers

    // The act made fewer reads than n: none of them failed, and the sweep ends.
    bool semLeituraAFalhar() const { return contadas < n; }
};

// The sweep of an act on the screen `e`, as SQLite's I/O-error tests run
// one: each run on a fresh store under the same screen, brought to the act
// by `preparar` with no box shown, then `agir` while the run's read fails
// (with `emDiante`, every read after it too), from none until the act
// makes fewer reads than that. `conferir` checks every run; the sweep fails a
// read in each statement of `alcance`.
void varrerLeituras(Ecra &e, bool emDiante, const std::function<void()> &preparar, const std::function<void()> &agir,
                    const std::function<void(const Corrida &)> &conferir, const QStringList &alcance)
{
    QStringList falhadas;
    for (int n = 0;; ++n) {
        QVERIFY(e.deNovo());
        Testemunha testemunha;
        preparar();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(testemunha.tirar().caixas.isEmpty());
        Corrida c{n, 0, {}, {}, guardado(e.bd.caminho()), {}, testemunha};
        {
            LeiturasEmSequencia leituras(e.bd.pasta(), n, emDiante);
            agir();
            c.contadas = leituras.contadas();
            falhadas << leituras.instrucao();
        }
        if (QTest::currentTestFailed())
            return;
        c.onde = QStringLiteral("read %1 of %2").arg(n).arg(c.contadas).toUtf8();
        c.visto = testemunha.tirar();
        c.depois = guardado(e.bd.caminho());
        conferir(c);
        if (QTest::currentTestFailed())
            return;
        if (n > 0 && c.semLeituraAFalhar())
            break;
    }
    exigirAlcance(falhadas, alcance);
}
} // namespace

class TesteComandaLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // The opening's sweep is long: one function per cache, so that CTest's
    // parts share it.
    void aberturaDaMesa_data();
    void aberturaDaMesa();
    void aberturaDaMesaComUmaPagina_data();
    void aberturaDaMesaComUmaPagina();
    void aberturaDaMesaComQuatroPaginas_data();
    void aberturaDaMesaComQuatroPaginas();
    void envioParaProducao_data();
    void envioParaProducao();
    void direitosIlegiveisNomeiamODisco_data();
    void direitosIlegiveisNomeiamODisco();
    void vendaAoBalcao_data();
    void vendaAoBalcao();
    void artigoTocado_data();
    void artigoTocado();
    void contaIlegivelNaoAge_data();
    void contaIlegivelNaoAge();

private:
    void abrirAMesa();

    QTemporaryDir m_pasta;
    QString m_semente;
};

void TesteComandaLeituras::initTestCase()
{
    QVERIFY(m_pasta.isValid());
    m_semente = m_pasta.filePath(QStringLiteral("semente.sqlite"));
    semear(m_semente);
    QVERIFY(QFileInfo::exists(m_semente));
}

void TesteComandaLeituras::init()
{
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
}

void TesteComandaLeituras::cleanup()
{
    Relogio::libertar();
}

namespace {
// SQLite's default cache, and one of a few pages or of one, where every
// statement reads its pages again as in a store much bigger than its cache,
// those an INSERT or UPDATE reads among them.
void linhasPorCacheEDisco(std::initializer_list<int> caches = {0, 4, 1})
{
    QTest::addColumn<int>("paginasEmCache");
    QTest::addColumn<bool>("emDiante");
    for (const int paginas : caches) {
        for (const bool emDiante : {false, true}) {
            const QString nome = QStringLiteral("%1, %2").arg(paginas ? QStringLiteral("cache of %1 pages").arg(paginas)
                                                                      : QStringLiteral("default cache"),
                                                              emDiante ? QStringLiteral("the disk fails from that read on")
                                                                       : QStringLiteral("one read fails"));
            QTest::newRow(qPrintable(nome)) << paginas << emDiante;
        }
    }
}
} // namespace

void TesteComandaLeituras::aberturaDaMesa_data()
{
    linhasPorCacheEDisco({0});
}

void TesteComandaLeituras::aberturaDaMesa()
{
    abrirAMesa();
}

// The same with a cache of one page, where the accounts' and the
// catalogue's statements read their pages again.
void TesteComandaLeituras::aberturaDaMesaComUmaPagina_data()
{
    linhasPorCacheEDisco({1});
}

void TesteComandaLeituras::aberturaDaMesaComUmaPagina()
{
    abrirAMesa();
}

void TesteComandaLeituras::aberturaDaMesaComQuatroPaginas_data()
{
    linhasPorCacheEDisco({4});
}

void TesteComandaLeituras::aberturaDaMesaComQuatroPaginas()
{
    abrirAMesa();
}

// Table 1 opened with each of its reads failing in turn. Opened whole, it
// shows every family and the bill; refused, a box names the disk, the bill
// shows no amount and nothing stored changes, and an account that could not
// be read says so in the list's place, naming the disk. With the disk back,
// that notice's button or the families page's (or "Pagar" itself) reads
// again what was missing, and "Pagar" sends every item still due to its
// section and goes on with the whole bill. The sweep reaches the account's
// read: some run shows its notice.
void TesteComandaLeituras::abrirAMesa()
{
    QFETCH(int, paginasEmCache);
    QFETCH(bool, emDiante);
    const QString pagar = t(QStringLiteral("comanda.pagar"));
    QString totalEsperado;
    QStringList bilhetesEsperados;
    QString guardadoEsperado;
    int recusas = 0;
    int contasNaoLidas = 0;
    QStringList falhadas;
    Ecra e(m_semente, paginasEmCache);
    for (int n = 0;; ++n) {
        QVERIFY(e.deNovo());
        const QString antes = guardado(e.bd.caminho());
        Testemunha testemunha;
        QSignalSpy pagou(e.comanda, &ComandaWidget::irPagar);
        int contadas = 0;
        QString falhou; // the statement whose read failed
        {
            LeiturasEmSequencia leituras(e.bd.pasta(), n, emDiante);
            e.abrir();
            contadas = leituras.contadas();
            falhou = leituras.instrucao();
        }
        if (!falhadas.contains(falhou))
            falhadas << falhou;
        const QByteArray onde = QStringLiteral("read %1 of %2").arg(n).arg(contadas).toUtf8();
        const Visto aberto = testemunha.tirar();
        const QString totalAberto = e.total();
        const int familiasAbertas = e.familias();
        const QString guardadoAberto = guardado(e.bd.caminho());
        const QString avisoAberto = e.avisoConta();
        const bool listaAberta = e.listaVisivel();

        const bool lerConta = e.tocarLerConta();
        const bool lerDeNovo = lerConta || e.tocarLerDeNovo();
        const Visto relido = testemunha.tirar();
        const QString totalRelido = e.total();
        const QString avisoRelido = e.avisoConta();
        QVERIFY2(e.tocar(pagar), onde.constData());
        const Visto pago = testemunha.tirar();

        if (n == 0) {
            QVERIFY2(aberto.caixas.isEmpty() && pago.caixas.isEmpty(), qPrintable((aberto.caixas + pago.caixas).join('\n')));
            QCOMPARE(familiasAbertas, FAMILIAS);
            totalEsperado = totalAberto;
            bilhetesEsperados = pago.bilhetes;
            guardadoEsperado = guardado(e.bd.caminho());
            QCOMPARE(bilhetesEsperados.size(), 1); // the new items and the cancelled one, on one screen
            QVERIFY(!lerDeNovo);
            QVERIFY(avisoAberto.isEmpty() && listaAberta);
            QCOMPARE(pagou.size(), 1);
            continue;
        }
        if (contadas < n)
            break; // no read left to fail
        // An account not read whole is never shown as the table's bill.
        QVERIFY2(!falhou.contains(QLatin1String("FROM contas_abertas")) || !aberto.caixas.isEmpty(),
                 qPrintable(onde + ": the accounts could not be read and nothing said so; the bill shows " + totalAberto));
        // The account's notice is the box's text, in place of the list.
        QVERIFY2(avisoAberto.isEmpty() == listaAberta, onde.constData());
        if (!avisoAberto.isEmpty()) {
            ++contasNaoLidas;
            QVERIFY2(aberto.caixas == QStringList{avisoAberto}, qPrintable(onde + ": " + avisoAberto));
            QVERIFY2(avisoAberto.startsWith(t(QStringLiteral("comanda.conta_erro"), {{QStringLiteral("erro"), QString()}})),
                     qPrintable(onde + ": " + avisoAberto));
            QVERIFY2(totalAberto == QStringLiteral("—"), qPrintable(onde + ": the bill shows " + totalAberto));
        }
        if (aberto.caixas.isEmpty()) {
            QVERIFY2(totalAberto == totalEsperado && familiasAbertas == FAMILIAS, onde.constData());
        } else {
            ++recusas;
            QVERIFY2(todasNomeiamODisco(aberto.caixas, e.bd.pasta()), qPrintable(onde + ": " + aberto.caixas.join('\n')));
            QVERIFY2(aberto.caixas.size() == 1, qPrintable(onde + ": " + aberto.caixas.join('\n')));
            QVERIFY2(totalAberto == totalEsperado || totalAberto == QStringLiteral("—"),
                     qPrintable(onde + ": the bill shows " + totalAberto));
            QVERIFY2(familiasAbertas == FAMILIAS || familiasAbertas == 0, onde.constData());
            QVERIFY2(guardadoAberto == antes, qPrintable(onde + ": " + guardadoAberto));
        }
        // The disk answers again: either button brings back the bill, and
        // the account's brings back the catalogue too.
        QVERIFY2(lerConta == !avisoAberto.isEmpty(), onde.constData());
        QVERIFY2(!lerDeNovo || (totalRelido == totalEsperado && avisoRelido.isEmpty()),
                 qPrintable(onde + ": the bill shows " + totalRelido));
        QVERIFY2(!lerConta || e.familias() == FAMILIAS, onde.constData());
        QVERIFY2(relido.caixas.isEmpty() && pago.caixas.isEmpty(),
                 qPrintable(onde + ": " + (relido.caixas + pago.caixas).join('\n')));
        QVERIFY2(pagou.size() == 1 && qFuzzyCompare(pagou.first().at(2).toDouble(), VendasTeste::total(pedidoDaMesa())),
                 onde.constData());
        QVERIFY2(e.total() == totalEsperado && e.familias() == FAMILIAS, qPrintable(onde + ": " + e.total()));
        QVERIFY2(pago.bilhetes == bilhetesEsperados, qPrintable(onde + ": " + pago.bilhetes.join("\n--\n")));
        QVERIFY2(guardado(e.bd.caminho()) == guardadoEsperado, onde.constData());
    }
    QVERIFY(recusas > 0);
    QVERIFY(contasNaoLidas > 0);
    // The catalogue, its routes and the table's accounts, the second's row
    // among them.
    exigirAlcance(falhadas, {QStringLiteral("FROM artigos a LEFT JOIN familias"),
                             QStringLiteral("FROM seccoes s LEFT JOIN impressoras"),
                             QStringLiteral("FROM contas_abertas WHERE mesa_id")});
}

void TesteComandaLeituras::envioParaProducao_data()
{
    linhasPorCacheEDisco();
}

// Leaving table 1 for the map sends its new items and its cancellation,
// each read of the sending failing in turn. Sent whole, the tickets show
// every item and the record holds them; refused, a box names the disk, no
// ticket shows, nothing stored changes and the screen stays; touched again
// once the disk answers, it sends them all, once.
void TesteComandaLeituras::envioParaProducao()
{
    QFETCH(int, paginasEmCache);
    QFETCH(bool, emDiante);
    const QString mesas = t(QStringLiteral("nav.mesas"));
    QStringList bilhetesEsperados;
    QString guardadoEsperado;
    int recusas = 0;
    Ecra e(m_semente, paginasEmCache);
    std::optional<QSignalSpy> voltou;
    const auto preparar = [&] {
        voltou.emplace(e.comanda, &ComandaWidget::voltarPedido);
        e.abrir();
    };
    const auto agir = [&] { QVERIFY(e.tocar(mesas)); };
    varrerLeituras(e, emDiante, preparar, agir, [&](const Corrida &c) {
        const QByteArray &onde = c.onde;
        const Visto &enviado = c.visto;
        if (c.n == 0) {
            QVERIFY2(enviado.caixas.isEmpty(), qPrintable(enviado.caixas.join('\n')));
            QCOMPARE(enviado.bilhetes.size(), 1);
            QCOMPARE(voltou->size(), 1);
            bilhetesEsperados = enviado.bilhetes;
            guardadoEsperado = c.depois;
            QVERIFY(guardadoEsperado != c.antes);
            return;
        }
        if (c.semLeituraAFalhar())
            return;
        if (enviado.caixas.isEmpty()) {
            QVERIFY2(enviado.bilhetes == bilhetesEsperados, qPrintable(onde + ": " + enviado.bilhetes.join("\n--\n")));
            QVERIFY2(c.depois == guardadoEsperado && voltou->size() == 1, onde.constData());
            return;
        }
        ++recusas;
        QVERIFY2(todasNomeiamODisco(enviado.caixas, e.bd.pasta()), qPrintable(onde + ": " + enviado.caixas.join('\n')));
        QVERIFY2(enviado.bilhetes.isEmpty(), qPrintable(onde + ": " + enviado.bilhetes.join("\n--\n")));
        QVERIFY2(c.depois == c.antes, qPrintable(onde + ": " + c.depois));
        QVERIFY2(voltou->isEmpty(), onde.constData());
        // The disk answers again.
        QVERIFY(e.tocar(mesas));
        const Visto deNovo = c.testemunha.tirar();
        QVERIFY2(deNovo.caixas.isEmpty(), qPrintable(onde + ": " + deNovo.caixas.join('\n')));
        QVERIFY2(deNovo.bilhetes == bilhetesEsperados, qPrintable(onde + ": " + deNovo.bilhetes.join("\n--\n")));
        QVERIFY2(guardado(e.bd.caminho()) == guardadoEsperado && voltou->size() == 1, onde.constData());
    }, {QStringLiteral("FROM mesa_comandas_enviadas WHERE mesa_id"), QStringLiteral("INSERT INTO pedido_anulacoes")});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(recusas > 0);
}

void TesteComandaLeituras::vendaAoBalcao_data()
{
    linhasPorCacheEDisco();
}

// A counter order of items of the first, a middle and the last family (and
// one with no section) paid by card, each read of the payment failing in
// turn. Made whole, it is recorded, every routed item shows on its section's
// ticket and the receipt follows; refused, a box names the disk, no ticket
// and no receipt show, nothing stored changes. Confirmed again once the disk
// answers, the sale is made whole.
void TesteComandaLeituras::vendaAoBalcao()
{
    QFETCH(int, paginasEmCache);
    QFETCH(bool, emDiante);
    QList<ItemComanda> pedido = linhas({{1, 1}, {35, 2}, {FAMILIAS, 1}});
    ItemComanda agua = LojaDeVendas::pedido().first();
    pedido << agua;
    const double total = VendasTeste::total(pedido);
    QStringList bilhetesEsperados;
    QString guardadoEsperado;
    int recusas = 0;
    QStringList falhadas;
    for (int n = 0;; ++n) {
        BdTeste bd(m_semente);
        if (paginasEmCache > 0)
            bd.exec(QStringLiteral("PRAGMA cache_size = %1").arg(paginasEmCache));
        AppFiscal::init(bd.db());
        const QString antes = guardado(bd.caminho());
        Testemunha testemunha;
        PagamentoWidget pagamento(bd.db());
        pagamento.preparar(0, pedido, total, QStringLiteral("Balcão"), QStringLiteral("Rui"), LojaDeVendas::OPERADOR,
                           {}, 0);
        QWidget *painel = PainelTeste::painel(pagamento);
        QVERIFY(painel);
        auto *cartao = painel->findChild<QPushButton *>(QStringLiteral("metodo_mb"));
        auto *confirmar = painel->findChild<QPushButton *>(QStringLiteral("btnConfirmar"));
        QVERIFY(cartao && confirmar);
        cartao->click();
        int contadas = 0;
        {
            LeiturasEmSequencia leituras(bd.pasta(), n, emDiante);
            confirmar->click();
            contadas = leituras.contadas();
            falhadas << leituras.instrucao();
        }
        const QByteArray onde = QStringLiteral("read %1 of %2").arg(n).arg(contadas).toUtf8();
        const Visto vendido = testemunha.tirar();
        const QString guardadoVendido = guardado(bd.caminho());
        if (n == 0) {
            QVERIFY2(vendido.caixas.isEmpty(), qPrintable(vendido.caixas.join('\n')));
            QCOMPARE(vendido.bilhetes.size(), 1);
            QCOMPARE(vendido.recibos, 1);
            for (const int f : {1, 35, FAMILIAS})
                QVERIFY(vendido.bilhetes.first().contains(QStringLiteral("Artigo %1").arg(f)));
            bilhetesEsperados = vendido.bilhetes;
            guardadoEsperado = guardadoVendido;
            QVERIFY(guardadoEsperado != antes);
            continue;
        }
        if (contadas < n)
            break;
        if (vendido.caixas.isEmpty()) {
            QVERIFY2(vendido.bilhetes == bilhetesEsperados && vendido.recibos == 1,
                     qPrintable(onde + ": " + vendido.bilhetes.join("\n--\n")));
            QVERIFY2(guardadoVendido == guardadoEsperado, onde.constData());
            continue;
        }
        ++recusas;
        QVERIFY2(todasNomeiamODisco(vendido.caixas, bd.pasta()), qPrintable(onde + ": " + vendido.caixas.join('\n')));
        QVERIFY2(vendido.bilhetes.isEmpty() && vendido.recibos == 0,
                 qPrintable(onde + ": " + vendido.bilhetes.join("\n--\n")));
        QVERIFY2(guardadoVendido == antes, qPrintable(onde + ": " + guardadoVendido));
        // The disk answers again.
        cartao->click();
        confirmar->click();
        const Visto deNovo = testemunha.tirar();
        QVERIFY2(deNovo.caixas.isEmpty(), qPrintable(onde + ": " + deNovo.caixas.join('\n')));
        QVERIFY2(deNovo.bilhetes == bilhetesEsperados && deNovo.recibos == 1, onde.constData());
        QVERIFY2(guardado(bd.caminho()) == guardadoEsperado, onde.constData());
    }
    QVERIFY(recusas > 0);
    // What the sale stores, and the routing that sends its items to their sections.
    exigirAlcance(falhadas, {QStringLiteral("FROM artigos a INNER JOIN seccoes s"), QStringLiteral("INSERT INTO docs ("),
                             QStringLiteral("INSERT INTO doc_linhas ("), QStringLiteral("INSERT INTO doc_pagamentos (")});
}

void TesteComandaLeituras::direitosIlegiveisNomeiamODisco_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("depois");  // what the touch opens once the disk answers
    QTest::addColumn<QString>("alcance"); // the statement whose read fails first
    QTest::newRow("Pagar: the right to close the bill") << "comanda.pagar" << "" << "FROM utilizadores WHERE id";
    QTest::newRow("Limpar: the right to clear the bill") << "comanda.limpar" << "comanda.limpar_titulo"
                                                         << "FROM utilizadores WHERE id";
    QTest::newRow("Comentário: the kitchen comments") << "comanda.btn_comentario" << "comanda.comentarios_titulo"
                                                      << "FROM comentarios";
}

// A waiter's touch whose rights, or the kitchen comments, cannot be read
// while the disk fails: refused all the same, with one box that names the
// disk, never "no permission" nor "no comments"; nothing stored changes and
// nothing is paid. Touched again once the disk answers, it goes on.
void TesteComandaLeituras::direitosIlegiveisNomeiamODisco()
{
    QFETCH(QString, botao);
    QFETCH(QString, depois);
    QFETCH(QString, alcance);
    Ecra e(m_semente, 0);
    QVERIFY(e.deNovo());
    Testemunha testemunha;
    QSignalSpy pagou(e.comanda, &ComandaWidget::irPagar);
    e.abrir(ANA);
    QVERIFY(testemunha.tirar().caixas.isEmpty());
    const QString antes = guardado(e.bd.caminho());
    e.bd.exec("PRAGMA shrink_memory"); // as in a store bigger than SQLite's cache
    {
        LeiturasEmSequencia leituras(e.bd.pasta(), 1, true);
        QVERIFY(e.tocar(t(botao)));
        QVERIFY(leituras.contadas() > 0);
        exigirAlcance({leituras.instrucao()}, {alcance});
    }
    const Visto recusado = testemunha.tirar();
    QCOMPARE(recusado.caixas.size(), 1);
    QVERIFY2(todasNomeiamODisco(recusado.caixas, e.bd.pasta()), qPrintable(recusado.caixas.join('\n')));
    QVERIFY(recusado.outros.isEmpty() && recusado.bilhetes.isEmpty());
    QVERIFY(pagou.isEmpty());
    QCOMPARE(guardado(e.bd.caminho()), antes);

    QVERIFY(e.tocar(t(botao)));
    const Visto aceite = testemunha.tirar();
    if (depois.isEmpty()) {
        QVERIFY2(aceite.caixas.isEmpty(), qPrintable(aceite.caixas.join('\n')));
        QCOMPARE(pagou.size(), 1);
    } else {
        // The question or the comments, declined.
        QCOMPARE(aceite.caixas.size() + aceite.outros.size(), 1);
        QVERIFY2(aceite.outros.contains(t(depois)) || !aceite.caixas.first().contains(inicioDaFalhaDoDisco(e.bd.pasta())),
                 qPrintable((aceite.caixas + aceite.outros).join('\n')));
    }
}

void TesteComandaLeituras::artigoTocado_data()
{
    linhasPorCacheEDisco();
}

// An item touched with each of its reads failing in turn: added as with no
// fault, or refused with one box that names the disk and nothing stored
// changed. A till whose session could not be read is never told as closed,
// nor is the waiter sent to open it.
void TesteComandaLeituras::artigoTocado()
{
    QFETCH(int, paginasEmCache);
    QFETCH(bool, emDiante);
    QString guardadoEsperado;
    int recusas = 0;
    Ecra e(m_semente, paginasEmCache);
    std::optional<QSignalSpy> caixa;
    const auto preparar = [&] {
        caixa.emplace(e.comanda, &ComandaWidget::irCaixa);
        e.abrir();
        QVERIFY(e.tocarPrimeiroTile(0));
        e.bd.exec("PRAGMA shrink_memory"); // as in a store bigger than SQLite's cache
    };
    const auto agir = [&] { QVERIFY(e.tocarPrimeiroTile(1)); };
    varrerLeituras(e, emDiante, preparar, agir, [&](const Corrida &c) {
        const QByteArray &onde = c.onde;
        const Visto &visto = c.visto;
        QVERIFY2(caixa->isEmpty(), onde.constData());
        if (c.n == 0) {
            QVERIFY2(visto.caixas.isEmpty(), qPrintable(visto.caixas.join('\n')));
            guardadoEsperado = c.depois;
            QVERIFY(guardadoEsperado != c.antes);
            return;
        }
        if (c.semLeituraAFalhar())
            return;
        if (visto.caixas.isEmpty()) {
            QVERIFY2(c.depois == guardadoEsperado, onde.constData());
        } else {
            ++recusas;
            QVERIFY2(visto.caixas.size() == 1, qPrintable(onde + ": " + visto.caixas.join('\n')));
            QVERIFY2(todasNomeiamODisco(visto.caixas, e.bd.pasta()), qPrintable(onde + ": " + visto.caixas.join('\n')));
            QVERIFY2(c.depois == c.antes, onde.constData());
        }
    }, {QStringLiteral("FROM caixa_sessao s LEFT JOIN"), QStringLiteral("UPDATE contas_abertas SET itens")});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(recusas > 0);
}

void TesteComandaLeituras::contaIlegivelNaoAge_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("efeito"); // what the touch does once the account is read
    QTest::newRow("Pagar") << "comanda.pagar" << "pagar";
    QTest::newRow("Imp.Conta") << "imp_conta" << "recibo";
    QTest::newRow("Limpar") << "comanda.limpar" << "pergunta";
    QTest::newRow("Comentário") << "comanda.btn_comentario" << "comentarios";
    QTest::newRow("Ler a conta de novo") << "comanda.conta_ler_de_novo" << "conta";
}

// Table 1 opened while its disk refuses every read: its account is not
// read, and the screen says so in the list's place, naming the disk. Each
// button touched while the disk still fails reads the account again and is
// refused with one box that names the disk: nothing sent, printed, paid,
// asked or stored, and the notice stays. Touched once the disk answers, it
// acts on the account it has just read.
void TesteComandaLeituras::contaIlegivelNaoAge()
{
    QFETCH(QString, botao);
    QFETCH(QString, efeito);
    const QString texto = botao == QLatin1String("imp_conta")
        ? QStringLiteral("🖨  ") + t(QStringLiteral("comanda.imp_conta_curto"))
        : t(botao);
    Ecra e(m_semente, 0);
    QVERIFY(e.deNovo());
    const QString antes = guardado(e.bd.caminho());
    Testemunha testemunha;
    QSignalSpy pagou(e.comanda, &ComandaWidget::irPagar);
    e.bd.exec("PRAGMA shrink_memory"); // as in a store bigger than SQLite's cache
    {
        LeiturasEmSequencia leituras(e.bd.pasta(), 1, true);
        e.abrir();
        QVERIFY(leituras.recusadas() > 0);
    }
    const QString aviso = e.avisoConta();
    QVERIFY2(!aviso.isEmpty() && !e.listaVisivel(), "the account's notice is not on the screen");
    QVERIFY2(todasNomeiamODisco({aviso}, e.bd.pasta()), qPrintable(aviso));
    QCOMPARE(testemunha.tirar().caixas, QStringList{aviso});
    QCOMPARE(e.total(), QStringLiteral("—"));

    {
        LeiturasEmSequencia leituras(e.bd.pasta(), 1, true);
        QVERIFY2(e.tocar(texto), qPrintable(texto));
        QVERIFY2(leituras.recusadas() > 0, "the touch did not read the account again");
    }
    const Visto recusado = testemunha.tirar();
    QCOMPARE(recusado.caixas.size(), 1);
    QVERIFY2(todasNomeiamODisco(recusado.caixas, e.bd.pasta()), qPrintable(recusado.caixas.join('\n')));
    QVERIFY(recusado.bilhetes.isEmpty() && recusado.recibos == 0 && recusado.outros.isEmpty());
    QVERIFY(pagou.isEmpty());
    QCOMPARE(guardado(e.bd.caminho()), antes);
    QVERIFY(!e.avisoConta().isEmpty() && !e.listaVisivel());
    QCOMPARE(e.total(), QStringLiteral("—"));

    // The disk answers again.
    QVERIFY(e.tocar(texto));
    const Visto feito = testemunha.tirar();
    QVERIFY2(e.avisoConta().isEmpty() && e.listaVisivel(), qPrintable(e.avisoConta()));
    QCOMPARE(e.total(), AppFiscal::moeda() + QString::number(VendasTeste::total(pedidoDaMesa()), 'f', 2));
    if (efeito == QLatin1String("pagar")) {
        QVERIFY2(feito.caixas.isEmpty(), qPrintable(feito.caixas.join('\n')));
        QCOMPARE(feito.bilhetes.size(), 1);
        QCOMPARE(pagou.size(), 1);
        QVERIFY(qFuzzyCompare(pagou.first().at(2).toDouble(), VendasTeste::total(pedidoDaMesa())));
    } else if (efeito == QLatin1String("recibo")) {
        QVERIFY2(feito.caixas.isEmpty(), qPrintable(feito.caixas.join('\n')));
        QCOMPARE(feito.recibos, 1);
    } else if (efeito == QLatin1String("pergunta")) {
        QCOMPARE(feito.caixas.size(), 1);
        QVERIFY2(!feito.caixas.first().contains(inicioDaFalhaDoDisco(e.bd.pasta())), qPrintable(feito.caixas.first()));
    } else if (efeito == QLatin1String("comentarios")) {
        QVERIFY2(feito.caixas.isEmpty(), qPrintable(feito.caixas.join('\n')));
        QCOMPARE(feito.outros, QStringList{t(QStringLiteral("comanda.comentarios_titulo"))});
    } else {
        QVERIFY2(feito.caixas.isEmpty(), qPrintable(feito.caixas.join('\n')));
        QCOMPARE(e.familias(), FAMILIAS); // the catalogue, which the disk did not give either
        QCOMPARE(guardado(e.bd.caminho()), antes);
    }
}

QTEST_MAIN_EM_PARTES(TesteComandaLeituras)
#include "tst_ComandaLeituras.moc"
