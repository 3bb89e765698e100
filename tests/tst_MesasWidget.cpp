/*
 * Tests MesasWidget, the table map, on a test store filled by prepararSala or by each test's own
 * inserts. The map shows an "all" tab followed by one tab per zone, and each tab holds a scroll
 * area whose grid holds the tiles. The helpers walk that widget tree: tiles() reads a page's grid,
 * and tileDaMesa finds a tile by the first line of its text. Other cases check the column count
 * per width, tile texts and colours, and the signals. They also check refreshes that keep the same
 * tiles, zone tabs built on first show, retranslation, fixed heights, long names, and screen
 * captures.
 */
#include "BdTeste.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "PainelTeste.h"
#include "TileMesa.h"

#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

// The table map: tabs, tiles and the signals that lead to other screens.
class TesteMesasWidget : public QObject
{
    Q_OBJECT
private slots:
    void colunas_data();
    void colunas();
    void abasPorZonaEmOrdem();
    void zonaComEComercial();
    void textosDosTiles();
    void tileEBotoesEmitemSinais();
    void semMesasSoAbaTodas();
    void colunasNovasSoMovemOsTiles();
    void abaDeZonaFeitaQuandoMostrada();
    void tileAtualizadoNoLugar_data();
    void tileAtualizadoNoLugar();
    void retraduzMudaTextos();
    void medidasSobOEstiloDaJanela_data();
    void medidasSobOEstiloDaJanela();
    void zonaDeNomeLongo_data();
    void zonaDeNomeLongo();
    void abaTodasInteiraAoLadoDeZonasLongas_data();
    void abaTodasInteiraAoLadoDeZonasLongas();
    void capturasDeEcra_data();
    void capturasDeEcra();
};

namespace {
// The map filling `janela`, under the window's style, shown at `tamanho`.
MesasWidget *mapaNaJanela(QWidget &janela, DatabaseManager *db, const QSize &tamanho)
{
    // The style is set before the map is added so the map is laid out under it, and zero margins
    // let the map fill the window.
    janela.setStyleSheet(MainWindow::estiloGlobal());
    auto *layout = new QVBoxLayout(&janela);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window owns the map, so the map goes when the window does.
    auto *mapa = new MesasWidget(db, &janela);
    layout->addWidget(mapa);
    janela.resize(tamanho);
    janela.show();
    return mapa;
}

// Zones 1 "Sala" and 2 "Esplanada"; tables without a zone and with a zone row missing.
void prepararSala(BdTeste &bd)
{
    // Clears the zones, the tables and the users, so only the rows below are on the map.
    bd.exec("DELETE FROM mesas");
    bd.exec("DELETE FROM zonas");
    bd.exec("DELETE FROM utilizadores");
    bd.exec("INSERT INTO zonas (id, nome) VALUES (1, 'Sala'), (2, 'Esplanada')");
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (11, 'Ana', '1111')");
    // Table 4 has no zone and table 5 points at a zone 9 with no row; each gets its own fallback
    // tab.
    bd.exec("INSERT INTO mesas (id, nome, lugares, zona_id, ordem) VALUES (1, 'S1', 6, 1, 1), (2, 'S2', 4, 1, 2), "
            "(3, 'E1', 2, 2, 1), (4, 'Balcão alto', 3, NULL, 0), (5, 'Perdida', 4, 9, 0), (6, 'S3', 4, 1, 3)");
    // Table 2 is held by Ana with 15.50. Operator 99 of table 3 has no user row. Table 6 is open
    // with a total of 0.
    bd.exec("INSERT INTO contas_abertas (mesa_id, operador_id, itens, total, atualizado_em) VALUES "
            "(2, 11, '[]', 15.5, '2024-05-01 13:00:00'), (3, 99, '[]', 3, '2024-05-01 13:00:00'), "
            "(6, 11, '[]', 0, '2024-05-01 13:00:00')");
}

QStringList titulosAbas(const QTabWidget *abas)
{
    QStringList titulos;
    for (int i = 0; i < abas->count(); ++i)
        titulos << abas->tabText(i);
    return titulos;
}

// Walks the page's grid in layout order, keeping only buttons; items with no widget give null and
// are skipped.
QList<QPushButton *> tiles(QWidget *pagina)
{
    QList<QPushButton *> lista;
    auto *area = qobject_cast<QScrollArea *>(pagina);
    auto *grelha = qobject_cast<QGridLayout *>(area->widget()->layout());
    for (int i = 0; i < grelha->count(); ++i) {
        if (auto *b = qobject_cast<QPushButton *>(grelha->itemAt(i)->widget()))
            lista << b;
    }
    return lista;
}

QPushButton *botaoComTexto(QWidget *w, const QString &texto)
{
    for (auto *b : w->findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

// The tile's background as painted, just inside its 2 px border.
QColor corDeFundo(QPushButton *tile)
{
    // grab() paints the tile into a picture, so the colour is what the style draws, not a
    // property.
    return tile->grab().toImage().pixelColor(tile->width() / 2, 4);
}

// A zone tab has tiles only once it has been shown, so callers show it first; this returns null
// when no tile's first line is the name.
QPushButton *tileDaMesa(MesasWidget &mapa, int aba, const QString &nome)
{
    for (auto *b : tiles(mapa.findChild<QTabWidget *>()->widget(aba))) {
        if (b->text().section('\n', 0, 0) == nome)
            return b;
    }
    return nullptr;
}

// indice counts layout items, in the order tiles() returns them.
int colunaDoTile(QWidget *pagina, int indice)
{
    auto *grelha = qobject_cast<QGridLayout *>(qobject_cast<QScrollArea *>(pagina)->widget()->layout());
    int linha = 0, coluna = 0, a = 0, b = 0;
    grelha->getItemPosition(indice, &linha, &coluna, &a, &b);
    return coluna;
}
}

// 363 and 364 straddle the step from one column to two, and 1052 is the first tested width with
// six. All rows fit a step of 172 px over 20 px (364 = 2×172 + 20, 1052 = 6×172 + 20, and 1920
// holds 11). A width of 0 still gives one column.
void TesteMesasWidget::colunas_data()
{
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("colunas");
    QTest::newRow("1024") << 1024 << 5;
    QTest::newRow("1023") << 1023 << 5;
    QTest::newRow("1052") << 1052 << 6;
    QTest::newRow("1920") << 1920 << 11;
    QTest::newRow("363") << 363 << 1;
    QTest::newRow("364") << 364 << 2;
    QTest::newRow("0") << 0 << 1;
}

// colunasParaLargura is called directly, without showing the map.
void TesteMesasWidget::colunas()
{
    QFETCH(int, largura);
    BdTeste bd;
    MesasWidget mapa(bd.db());
    QTEST(mapa.colunasParaLargura(largura), "colunas");
}

// A zone named "Sala & Bar" reads as written on its tab: its "&" marks no
// shortcut (the blank after it would be one, Alt+Space).
void TesteMesasWidget::zonaComEComercial()
{
    BdTeste bd;
    prepararSala(bd);
    bd.exec("UPDATE zonas SET nome = 'Sala & Bar' WHERE id = 1");
    MesasWidget mapa(bd.db());
    mapa.show();
    mapa.activateWindow();
    // Key presses reach shortcuts only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&mapa));
    auto *abas = mapa.findChild<QTabWidget *>();
    QVERIFY(abas);
    // The title may carry "&&", the escaped "&"; undoing that must give the name back.
    QVERIFY(titulosAbas(abas).join('|').replace("&&", "&").contains("Sala & Bar"));
    // Tab 0 is made current first, so any switch the key caused would show as another index.
    abas->setCurrentIndex(0);
    QTest::keyClick(mapa.windowHandle(), Qt::Key_Space, Qt::AltModifier);
    QCOMPARE(abas->currentIndex(), 0);
}

void TesteMesasWidget::abasPorZonaEmOrdem()
{
    BdTeste bd;
    prepararSala(bd);
    MesasWidget mapa(bd.db());
    auto *abas = mapa.findChild<QTabWidget *>();
    // Order by zone id: 0 for the table with no zone, then 1, 2 and the missing 9.
    QCOMPARE(titulosAbas(abas), (QStringList{t("mesas.todas"), t("mesas.zona_fallback", {{"n", 0}}), "Sala",
                                             "Esplanada", t("mesas.zona_fallback", {{"n", 9}})}));
    // The "all" tab holds all six tables.
    QCOMPARE(tiles(abas->widget(0)).size(), 6);
    // Zone tabs make their tiles when shown, so tabs 1 and 2 are shown before they are read.
    abas->setCurrentIndex(1);
    abas->setCurrentIndex(2);
    QStringList sala;
    for (auto *b : tiles(abas->widget(2)))
        sala << b->text().section('\n', 0, 0);
    // Sala's tables in their ordem order.
    QCOMPARE(sala, (QStringList{"S1", "S2", "S3"}));
    QCOMPARE(tiles(abas->widget(1)).value(0)->text().section('\n', 0, 0), QStringLiteral("Balcão alto"));
}

void TesteMesasWidget::textosDosTiles()
{
    BdTeste bd;
    prepararSala(bd);
    MesasWidget mapa(bd.db());
    mapa.resize(1024, 700);
    mapa.show(); // the colours are read from the painted tiles
    QVERIFY(QTest::qWaitForWindowExposed(&mapa));
    const QList<QPushButton *> todos = tiles(mapa.findChild<QTabWidget *>()->widget(0));
    QMap<QString, QPushButton *> porNome;
    for (auto *b : todos)
        porNome.insert(b->text().section('\n', 0, 0), b);

    // A free table shows its name and its seats.
    QCOMPARE(porNome["S1"]->text(), "S1\n" + t("mesas.lugares", {{"n", 6}}));
    // An occupied table shows its total with two decimals, then its operator.
    QCOMPARE(porNome["S2"]->text(), QStringLiteral("S2\n💶 15.50 €\n👤 Ana"));
    QCOMPARE(porNome["E1"]->text(), QStringLiteral("E1\n💶 3.00 €\n")); // no known operator
    QCOMPARE(porNome["S3"]->text(), "S3\n" + t("mesas.lugares", {{"n", 4}})); // open but empty: free
    // Occupied and free tiles are painted in two colours.
    QCOMPARE(corDeFundo(porNome["S2"]), QColor("#922b21"));
    QCOMPARE(corDeFundo(porNome["S3"]), QColor("#1e6b3a"));
    QCOMPARE(porNome["S1"]->height(), 110);
}

void TesteMesasWidget::tileEBotoesEmitemSinais()
{
    BdTeste bd;
    prepararSala(bd);
    MesasWidget mapa(bd.db());
    QSignalSpy selecionada(&mapa, &MesasWidget::mesaSelecionada);
    QSignalSpy gestao(&mapa, &MesasWidget::irGestao);
    QSignalSpy caixa(&mapa, &MesasWidget::irCaixa);

    QPushButton *e1 = nullptr;
    for (auto *b : tiles(mapa.findChild<QTabWidget *>()->widget(0))) {
        if (b->text().startsWith("E1\n"))
            e1 = b;
    }
    // Tables 3 ("E1") and 4 share the word "E1" nowhere else, so the startsWith match finds only
    // table 3.
    QTest::mouseClick(e1, Qt::LeftButton);
    // The counter button sends mesaSelecionada too, as table 0 named "Balcão", so two selections
    // are counted.
    QTest::mouseClick(botaoComTexto(&mapa, t("nav.balcao")), Qt::LeftButton);
    QTest::mouseClick(botaoComTexto(&mapa, t("nav.gestao")), Qt::LeftButton);
    QTest::mouseClick(botaoComTexto(&mapa, t("nav.caixa")), Qt::LeftButton);

    QCOMPARE(selecionada.size(), 2);
    QCOMPARE(selecionada[0], (QVariantList{3, "E1"}));
    QCOMPARE(selecionada[1], (QVariantList{0, "Balcão"}));
    QCOMPARE(gestao.size(), 1);
    QCOMPARE(caixa.size(), 1);
}

void TesteMesasWidget::semMesasSoAbaTodas()
{
    BdTeste bd;
    // No prepararSala: the new store's own tables, all made inactive.
    bd.exec("UPDATE mesas SET ativo = 0");
    MesasWidget mapa(bd.db());
    auto *abas = mapa.findChild<QTabWidget *>();
    QCOMPARE(titulosAbas(abas), QStringList{t("mesas.todas")});
    QVERIFY(tiles(abas->widget(0)).isEmpty());

    bd.exec("UPDATE mesas SET ativo = 1");
    // The refresh button re-reads the store. abas still points at the same tab widget afterwards.
    QTest::mouseClick(botaoComTexto(&mapa, t("mesas.atualizar")), Qt::LeftButton);
    QCOMPARE(tiles(abas->widget(0)).size(), 6); // the six tables of a new store
}

// A new column count moves the tiles made at the first fill; none is made
// again, on the tab shown or on one shown later.
void TesteMesasWidget::colunasNovasSoMovemOsTiles()
{
    BdTeste bd;
    prepararSala(bd);
    MesasWidget mapa(bd.db());
    mapa.resize(1024, 700);
    mapa.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mapa));
    auto *abas = mapa.findChild<QTabWidget *>();
    QWidget *pagina = abas->widget(0);
    const QList<QPushButton *> feitos = tiles(pagina);
    QCOMPARE(colunaDoTile(pagina, 5), 0); // sixth tile opens the second row of 5

    // 1023 keeps five columns, so the sixth tile stays at the head of row two.
    mapa.resize(1023, 700);
    QCoreApplication::processEvents();
    QCOMPARE(abas->widget(0), pagina);
    QCOMPARE(colunaDoTile(pagina, 5), 0);

    // At 1052 six columns fit, and the sixth tile moves up to column 5 of the first row.
    mapa.resize(1052, 700);
    QCoreApplication::processEvents();
    QCOMPARE(abas->widget(0), pagina);
    // The list compares pointers: the same buttons, moved and not rebuilt.
    QCOMPARE(tiles(pagina), feitos);
    QCOMPARE(colunaDoTile(pagina, 5), 5);
    // Only tab 0's six tiles exist, as no zone tab has been shown yet.
    QCOMPARE(mapa.findChildren<QPushButton *>("tileMesa").size(), feitos.size());

    // A zone's tab first shown now lays its tiles in the new columns.
    abas->setCurrentIndex(2);
    // Sala's three tiles, laid out in one row of the current six columns.
    QCOMPARE(tiles(abas->widget(2)).size(), 3);
    QCOMPARE(colunaDoTile(abas->widget(2), 2), 2);
}

// A refresh that finds the same tables keeps each tile and shows the new
// state: total, operator, colour and the name a touch sends.
void TesteMesasWidget::tileAtualizadoNoLugar_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("mesa");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("cor");
    // Each row gives the change, the table's name after it, the tile's expected text and
    // background.
    QTest::newRow("livre passa a ocupada")
        << "INSERT INTO contas_abertas (mesa_id, operador_id, itens, total, atualizado_em) "
           "VALUES (1, 12, '[]', 8.2, '2024-05-01 14:00:00')"
        << "S1" << QStringLiteral("S1\n💶 8.20 €\n👤 Rui") << "#922b21";
    QTest::newRow("novo total e outro operador")
        << "UPDATE contas_abertas SET total = 21, operador_id = 12, atualizado_em = '2024-05-01 14:00:00' "
           "WHERE mesa_id = 2"
        << "S2" << QStringLiteral("S2\n💶 21.00 €\n👤 Rui") << "#922b21";
    QTest::newRow("ocupada fica livre") << "DELETE FROM contas_abertas WHERE mesa_id = 2"
                                        << "S2" << "S2\n" + t("mesas.lugares", {{"n", 4}}) << "#1e6b3a";
    // A renamed table keeps its account; the new name is the one the tile shows and the signal
    // sends.
    QTest::newRow("mesa renomeada") << "UPDATE mesas SET nome = 'S2 janela' WHERE id = 2"
                                    << "S2 janela" << QStringLiteral("S2 janela\n💶 15.50 €\n👤 Ana") << "#922b21";
}

void TesteMesasWidget::tileAtualizadoNoLugar()
{
    QFETCH(QString, sql);
    QFETCH(QString, mesa);
    QFETCH(QString, texto);
    QFETCH(QString, cor);
    BdTeste bd;
    prepararSala(bd);
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (12, 'Rui', '1212')");
    MesasWidget mapa(bd.db());
    mapa.resize(1024, 700);
    mapa.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mapa));
    auto *abas = mapa.findChild<QTabWidget *>();
    abas->setCurrentIndex(2); // the zone's tab has its tiles too
    abas->setCurrentIndex(0);
    const QList<QPushButton *> antes = tiles(abas->widget(0));
    const QList<QPushButton *> daZona = tiles(abas->widget(2));
    // Only "S1" maps to table 1; "S2" and "S2 janela" map to table 2.
    const int id = mesa == "S1" ? 1 : 2;
    // Looked up by the name before the change, so the same object is checked after it.
    QPushButton *tile = tileDaMesa(mapa, 0, id == 1 ? "S1" : "S2");
    QVERIFY(tile);

    bd.exec(sql);
    // atualizar() re-reads the store in place of a tap on the refresh button.
    mapa.atualizar();
    QCoreApplication::processEvents();
    QCOMPARE(tiles(abas->widget(0)), antes);
    QCOMPARE(tile->text(), texto);
    QCOMPARE(corDeFundo(tile), QColor(cor));
    QCOMPARE(tiles(abas->widget(2)), daZona);
    // The zone tab's tile is found by the name after the change.
    QCOMPARE(tileDaMesa(mapa, 2, mesa)->text(), texto); // the zone's tab too
    QSignalSpy selecionada(&mapa, &MesasWidget::mesaSelecionada);
    QTest::mouseClick(tile, Qt::LeftButton);
    // A touch sends the table's id and its current name.
    QCOMPARE(selecionada.value(0), (QVariantList{id, mesa}));
}

// A zone's tab makes its tiles when first shown, from the last refresh:
// what changed since the map was built shows on it.
void TesteMesasWidget::abaDeZonaFeitaQuandoMostrada()
{
    BdTeste bd;
    prepararSala(bd);
    MesasWidget mapa(bd.db());
    auto *abas = mapa.findChild<QTabWidget *>();
    // The change comes after the map is built but before tab 2 is first shown.
    bd.exec("UPDATE contas_abertas SET total = 21 WHERE mesa_id = 2");
    mapa.atualizar();
    abas->setCurrentIndex(2);
    QCOMPARE(tileDaMesa(mapa, 2, "S2")->text(), QStringLiteral("S2\n💶 21.00 €\n👤 Ana"));
    QCOMPARE(tiles(abas->widget(2)).size(), 3);
    // Showing the tab again makes no second set of tiles.
    abas->setCurrentIndex(0);
    abas->setCurrentIndex(2);
    QCOMPARE(tiles(abas->widget(2)).size(), 3);
}

void TesteMesasWidget::retraduzMudaTextos()
{
    BdTeste bd;
    MesasWidget mapa(bd.db());
    // The texts are read in English after retraduzir().
    I18n::definirIdiomaGlobal(bd.db(), "en");
    mapa.retraduzir();
    const QString balcao = t("nav.balcao");
    const QString todas = t("mesas.todas");
    // Back in Portuguese without retraduzir(), the map must still show the English texts.
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    // The two languages must differ here, or the checks below would prove nothing.
    QVERIFY(balcao != t("nav.balcao"));
    QVERIFY(botaoComTexto(&mapa, balcao));
    QCOMPARE(mapa.findChild<QTabWidget *>()->tabText(0), todas);

    QSignalSpy selecionada(&mapa, &MesasWidget::mesaSelecionada);
    botaoComTexto(&mapa, balcao)->click();
    QCOMPARE(selecionada.value(0), (QVariantList{0, "Balcão"})); // untranslated whatever the language
}

void TesteMesasWidget::medidasSobOEstiloDaJanela_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// The heights the screen fixes hold under the window's 48 px buttons.
void TesteMesasWidget::medidasSobOEstiloDaJanela()
{
    QFETCH(QSize, tamanho);
    BdTeste bd;
    prepararSala(bd);
    QWidget janela;
    MesasWidget *mapa = mapaNaJanela(janela, bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QCoreApplication::processEvents();

    // Layout item 0 is the header and item 2 the bottom bar.
    QWidget *cabecalho = mapa->layout()->itemAt(0)->widget();
    // 44 px less 4 px above and below leaves 36 px, enough for the 32 px refresh button.
    QCOMPARE(cabecalho->height(), 44);
    QCOMPARE(cabecalho->layout()->contentsMargins(), QMargins(16, 4, 16, 4));
    QCOMPARE(botaoComTexto(mapa, t("mesas.atualizar"))->size(), QSize(120, 32));

    QWidget *barra = mapa->layout()->itemAt(2)->widget();
    // The bar's 38 px buttons must lie inside its 52 px.
    QCOMPARE(barra->height(), 52);
    for (const char *chave : {"nav.balcao", "nav.caixa", "nav.gestao", "nav.mesas"}) {
        QPushButton *b = botaoComTexto(barra, t(chave));
        QVERIFY2(b, chave);
        QCOMPARE(b->height(), 38);
        QVERIFY(barra->rect().contains(b->geometry()));
    }
    for (QPushButton *tile : tiles(mapa->findChild<QTabWidget *>()->widget(0)))
        QCOMPARE(tile->height(), 110);
}

void TesteMesasWidget::zonaDeNomeLongo_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<int>("aba");
    // Each size is tested on the "all" tab (0) and on the long zone's own tab (2).
    for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QByteArray ecra = QByteArray::number(tamanho.width()) + "x" + QByteArray::number(tamanho.height());
        QTest::newRow(ecra + " todas") << tamanho << 0;
        QTest::newRow(ecra + " zona") << tamanho << 2;
    }
}

// A wizard zone named near its 40-character limit gives table names wider
// than a tile: the columns stay equal, the map does not scroll sideways and
// every name is drawn whole inside its tile.
void TesteMesasWidget::zonaDeNomeLongo()
{
    QFETCH(QSize, tamanho);
    QFETCH(int, aba);
    BdTeste bd;
    QString erro;
    // Three tables for Sala and 14 for the long zone: 17 on the "all" tab.
    QVERIFY2(bd.db()->configurarZonasMesasIniciais({{"Sala", 3}, {"Esplanada com vista para o mar e jardim", 14}}, erro),
             qPrintable(erro));
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (50, 'Marta', '5050')");
    // The pattern takes names whose last three characters are a blank, a "1" and any one more.
    // Those tiles get a total and an operator, making them taller in text.
    bd.exec("INSERT INTO contas_abertas (mesa_id, operador_id, itens, total, atualizado_em) "
            "SELECT id, 50, '[]', 123.45, '2024-05-01 13:00:00' FROM mesas WHERE nome LIKE '% 1_'");
    QWidget janela;
    MesasWidget *mapa = mapaNaJanela(janela, bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto *abas = mapa->findChild<QTabWidget *>();
    QCOMPARE(abas->tabText(2), QString("Esplanada com vista para o mar e jardim"));
    abas->setCurrentIndex(aba);
    QCoreApplication::processEvents();

    auto *pagina = qobject_cast<QScrollArea *>(abas->currentWidget());
    // A maximum of 0 means there is no sideways scroll.
    QCOMPARE(pagina->horizontalScrollBar()->maximum(), 0);
    const QList<QPushButton *> todos = tiles(pagina);
    QCOMPARE(todos.size(), aba == 0 ? 17 : 14);
    for (QPushButton *tile : todos) {
        const QString nome = tile->text().section('\n', 0, 0);
        // Equal stretches may round one pixel apart.
        QVERIFY2(qAbs(tile->width() - todos.first()->width()) <= 1,
                 qPrintable(QString("%1: %2 px, first %3 px").arg(nome).arg(tile->width()).arg(todos.first()->width())));
        QCOMPARE(tile->height(), 110);
        // Each tile lies wholly in the viewport, none cut off at its right edge.
        QVERIFY(pagina->viewport()->rect().contains(QRect(tile->mapTo(pagina->viewport(), QPoint(0, 0)), tile->size())));
        // The white letters keep off the tile's edges: nothing is cut there.
        const QImage imagem = tile->grab().toImage();
        for (int y = 0; y < imagem.height(); ++y) {
            for (int x = 0; x < imagem.width(); ++x) {
                // A band 4 px deep along each edge of the tile.
                const bool beira = x < 4 || x >= imagem.width() - 4 || y < 4 || y >= imagem.height() - 4;
                const QColor cor = imagem.pixelColor(x, y);
                // A pixel whose three channels are all at least 200 is near white, so it is taken
                // for a letter, and none may fall in the band.
                QVERIFY2(!beira || qMin(cor.red(), qMin(cor.green(), cor.blue())) < 200,
                         qPrintable(QString("%1: letter at %2,%3").arg(nome).arg(x).arg(y)));
            }
        }
    }
}

void TesteMesasWidget::abaTodasInteiraAoLadoDeZonasLongas_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<int>("comprimento");
    QTest::addColumn<bool>("espacos");
    // Three languages × two sizes × two lengths × spaces or not: 24 rows.
    for (const char *lingua : {"pt", "en", "nl"})
        for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)})
            for (const int comprimento : {60, 150})
                for (const bool espacos : {true, false})
                    QTest::addRow("%s %d, %d %s", lingua, tamanho.width(), comprimento,
                                  espacos ? "words" : "unbroken")
                        << lingua << tamanho << comprimento << espacos;
}

// Two zones of long names beside a short one: their tabs give way and end
// in "…", while the first tab, "All", and the short zone keep their whole
// words, and every tab stays in the bar.
void TesteMesasWidget::abaTodasInteiraAoLadoDeZonasLongas()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    QFETCH(int, comprimento);
    QFETCH(bool, espacos);
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    // Puts Portuguese back even when a check fails and the test returns early.
    const auto emPortugues = qScopeGuard([&bd] { I18n::definirIdiomaGlobal(bd.db(), QStringLiteral("pt")); });
    bd.exec("DELETE FROM mesas");
    bd.exec("DELETE FROM zonas");
    const QString longo = LarguraEcra::textoLongo(comprimento, espacos);
    // The second long name differs only in its last character, so both long tabs ask for the same
    // width.
    bd.exec("INSERT INTO zonas (id, nome) VALUES (1, 'Salão'), (2, ?), (3, ?)",
            {longo, longo.chopped(1) + QStringLiteral("2")});
    bd.exec("INSERT INTO mesas (id, nome, lugares, zona_id, ordem) VALUES (1, 'S1', 4, 1, 1), (2, 'E1', 4, 2, 1), "
            "(3, 'T1', 4, 3, 1)");
    QWidget janela;
    MesasWidget *mapa = mapaNaJanela(janela, bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QCoreApplication::processEvents();
    auto *abas = mapa->findChild<QTabWidget *>();
    QVERIFY(abas);
    // The tabs are "all", Salão and the two long zones.
    QCOMPARE(abas->count(), 4);
    // "All" and the short zone alone in a bar of the same style: their whole
    // widths.
    QWidget moldura;
    // A bar with the same styles holding only the two short tabs, so nothing squeezes them: their
    // natural widths.
    moldura.setStyleSheet(MainWindow::estiloGlobal());
    auto *sozinhas = new QTabWidget(&moldura);
    sozinhas->setStyleSheet(abas->styleSheet());
    sozinhas->addTab(new QWidget, abas->tabText(0));
    sozinhas->addTab(new QWidget, abas->tabText(1));
    moldura.resize(tamanho);
    moldura.show();
    QVERIFY(QTest::qWaitForWindowExposed(&moldura));

    QTabBar *barra = abas->tabBar();
    const QString onde = QStringLiteral("All %1 of %2; short zone %3 of %4; long zones %5, %6; bar %7")
                             .arg(barra->tabRect(0).width()).arg(sozinhas->tabBar()->tabRect(0).width())
                             .arg(barra->tabRect(1).width()).arg(sozinhas->tabBar()->tabRect(1).width())
                             .arg(barra->tabRect(2).width()).arg(barra->tabRect(3).width()).arg(barra->width());
    // Neither "all" nor the short zone may be narrower than its natural width.
    for (int i : {0, 1})
        QVERIFY2(barra->tabRect(i).width() >= sozinhas->tabBar()->tabRect(i).width(), qPrintable(onde));
    // Every tab lies inside the bar, so none is pushed out of it.
    for (int i = 0; i < abas->count(); ++i)
        QVERIFY2(barra->rect().contains(barra->tabRect(i)), qPrintable(onde));
    // The long zones give way no further than the tabs they spare.
    for (int i : {2, 3})
        QVERIFY2(barra->tabRect(i).width() >= barra->tabRect(1).width(), qPrintable(onde));
}

void TesteMesasWidget::capturasDeEcra_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// A busy floor of three zones; its pictures are taken only when
// VELMORANTE_CAPTURAS names a folder.
void TesteMesasWidget::capturasDeEcra()
{
    QFETCH(QSize, tamanho);
    BdTeste bd;
    bd.exec("DELETE FROM mesas");
    bd.exec("DELETE FROM zonas");
    bd.exec("INSERT INTO zonas (id, nome) VALUES (1, 'Salão'), (2, 'Esplanada'), (3, 'Terraço')");
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (50, 'Marta', '5050')");
    // Thirty tables, ten per zone. For i = 13 the zone is (13 − 1) / 10 + 1 = 2, the name
    // "Esplanada 3", and the seats 2 + (13 % 3) × 2 = 4.
    for (int i = 1; i <= 30; ++i) {
        const int zona = (i - 1) / 10 + 1;
        const QString nome = QStringList{"Salão", "Esplanada", "Terraço"}[zona - 1] + " " + QString::number((i - 1) % 10 + 1);
        bd.exec("INSERT INTO mesas (id, nome, lugares, zona_id, ordem) VALUES (?, ?, ?, ?, ?)",
                {i, nome, 2 + (i % 3) * 2, zona, i});
        // Every third table is occupied with 7.5 × i, e.g. 22.50 for table 3.
        if (i % 3 == 0)
            bd.exec("INSERT INTO contas_abertas (mesa_id, operador_id, itens, total, atualizado_em) "
                    "VALUES (?, 50, '[]', ?, '2024-05-01 13:00:00')", {i, 7.5 * i});
    }
    QWidget janela;
    auto *mapa = mapaNaJanela(janela, bd.db(), tamanho);
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QCoreApplication::processEvents();
    // The "all" tab and one per zone.
    QCOMPARE(mapa->findChild<QTabWidget *>()->count(), 4);
    // Named by size, e.g. mesas_1024x768.
    PainelTeste::capturar(janela, QStringLiteral("mesas_%1x%2").arg(tamanho.width()).arg(tamanho.height()));
}

QTEST_MAIN(TesteMesasWidget)
#include "tst_MesasWidget.moc"
