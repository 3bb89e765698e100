/*
 * Qt Test suite that drives the management window, GestaoWidget, against a BdTeste database
 * created for each test and checks what it shows, refuses, prints and paints. The helpers in the
 * anonymous namespace seed operators, documents, payments and lines, read tables and labels back
 * as text, and measure colour spread in grabbed images. Each slot builds a fresh database and
 * window, sets an operator with atualizarPermissoes, moves between pages through buttons looked up
 * by object name with filho, and then compares texts, colours or sizes. GuiaoDialogos intercepts
 * and records message boxes and dialogs, and Impressao::definirDestino redirects printouts.
 * cleanup restores the print destination and the Portuguese language after every test, so no test
 * leaks global state into the next one.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "DocsTeste.h"
#include "FolhasGestao.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "Impressao.h"
#include "MainWindow.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "ReceiptDialog.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QDir>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

// The management window: rights, dashboard, documents and reports on a real
// database file.
class TesteGestaoWidget : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls cleanup after every test function and after every data row.
    void cleanup();
    // Each _data slot fills the table for the slot of the same name, which then runs once per row.
    void eur_data();
    void eur();
    void carimboSincronizacao_data();
    void carimboSincronizacao();
    void folhasPintamAsCores_data();
    void folhasPintamAsCores();
    void botoesGuardamAsSuasMedidas_data();
    void botoesGuardamAsSuasMedidas();
    void barraDeNavegacao();
    void permissoes_data();
    void permissoes();
    void paginaSemDireitoDaLugarAosDocumentos();
    void tabelasEmiteSemMudarAVista();
    void comparacaoComOntem_data();
    void comparacaoComOntem();
    void recebimentosDoDia();
    void semVendasHoje();
    void documentosDoDia();
    void diaSemDocumentos();
    void calendarioLegivel();
    void mostradaDeNovoLeSoAVistaNoEcra();
    void detalheMostraDecimais();
    void detalheMostraNomesInteiros();
    void segundaVia_data();
    void segundaVia();
    void documentoIdZeroAvisa();
    void semSelecao_data();
    void semSelecao();
    void relatorios_data();
    void relatorios();
    void relatorioMudaTipoSemConsultar();
    void colunasDeOutroTipoNaoCortam_data();
    void colunasDeOutroTipoNaoCortam();
    void periodoSemDados();
    void caixaMostraOQuadrado_data();
    void caixaMostraOQuadrado();
    void periodoInvertido();
    void impressaoPorDiaEscapada();
    void impressaoParaPdf();
    void capturasDeEcra_data();
    void capturasDeEcra();
};

namespace {
// Asks SQLite for the local date shifted by desvio, such as "-1 day", so that "today" and
// "yesterday" follow the same clock the window queries. The result is SQLite's yyyy-MM-dd text,
// and the default "+0 day" gives today.
QString hoje(BdTeste &bd, const QString &desvio = QStringLiteral("+0 day"))
{
    return bd.valor("SELECT date('now','localtime', ?)", {desvio}).toString();
}

using PainelTeste::filho;

// Operator 5 with role "caixa"; the role's refusals given as group names.
void operadorCaixa(BdTeste &bd, const QStringList &recusados)
{
    // The user row has id 5, PIN 5555 and role 'caixa'. Tests pass 5 to atualizarPermissoes to log
    // this operator in.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, papel) VALUES (5, 'Caixa', '5555', 'caixa')");
    // Clears every role permission row, so only the refusals listed below apply. An empty list
    // leaves the table empty, which the "papel_permissoes vazio" row expects to grant tabelas,
    // configurações and dashboard.
    bd.exec("DELETE FROM papel_permissoes");
    for (const QString &grupo : recusados)
        bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('caixa', ?, 0)", {grupo});
}

// Renders each row as its cells' texts joined by '|'. A cell without an item becomes empty text,
// so column positions stay aligned in the compared strings.
QStringList linhasTabela(const QTableWidget *tabela)
{
    QStringList linhas;
    for (int r = 0; r < tabela->rowCount(); ++r) {
        QStringList celulas;
        for (int c = 0; c < tabela->columnCount(); ++c)
            celulas << (tabela->item(r, c) ? tabela->item(r, c)->text() : QString());
        linhas << celulas.join('|');
    }
    return linhas;
}

// Reads the header item text of each column in order.
QStringList titulosColunas(const QTableWidget *tabela)
{
    QStringList textos;
    for (int c = 0; c < tabela->columnCount(); ++c)
        textos << tabela->horizontalHeaderItem(c)->text();
    return textos;
}

// Texts of the receipts card, one entry per row or empty-state label.
QStringList recebimentos(QWidget &janela)
{
    QStringList textos;
    // The container is found by object name. Each item of its layout is either a bare QLabel, such
    // as the empty-state text, or a row widget with exactly two labels, a method and an amount.
    QLayout *layout = filho<QWidget>(janela, "linhasRecebimentos")->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *w = layout->itemAt(i)->widget();
        const QList<QLabel *> labels = w->findChildren<QLabel *>();
        // A bare label is tested before the child count, so it is taken whole. Widgets with any
        // other number of labels, such as the separator line, add nothing.
        if (auto *l = qobject_cast<QLabel *>(w))
            textos << l->text();
        else if (labels.size() == 2)
            textos << labels.at(0)->text() + " = " + labels.at(1)->text();
    }
    return textos;
}

// Two days with sales around a voided one: VAT 23 and 6, a card payment and
// a document without payment rows, an operator that no longer exists, and
// names that HTML would take for markup.
void prepararRelatorio(BdTeste &bd)
{
    // The operator name contains markup so the reports and printouts can be checked for escaping.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, 'Ana <b>', '7777')");
    // Document a is on 04/03 with VAT at 23%: base 10.00 plus VAT 2.30 gives 12.30, paid by one MB
    // payment row.
    const int a = DocsTeste::inserirDoc(bd, {{"d_doc", "2024-03-04"}, {"h_doc", "10:00:00"}, {"tot_valor", 12.30},
                                             {"tot_liquido", 10.0}, {"tot_iva", 2.30}, {"suj_taxa1", 23.0},
                                             {"suj_valor1", 10.0}, {"suj_iva1", 2.30}, {"num_operador", 7},
                                             {"num_form_pag", 1}});
    DocsTeste::inserirPagamento(bd, a, 1, "MB", 12.30);
    DocsTeste::inserirLinha(bd, a, 5, "C1", "Café & <Bolo>", 2, 12.30);
    // Document b is on 06/03 with VAT at 6%: base 5.00 plus VAT 0.30 gives 5.30. It has no payment
    // rows, and its operator 99 has no user row, so the operators report shows "—" for it.
    const int b = DocsTeste::inserirDoc(bd, {{"numero", 2}, {"d_doc", "2024-03-06"}, {"h_doc", "11:00:00"},
                                             {"tot_valor", 5.30}, {"tot_liquido", 5.0}, {"tot_iva", 0.30},
                                             {"suj_taxa1", 6.0}, {"suj_valor1", 5.0}, {"suj_iva1", 0.30},
                                             {"num_operador", 99}, {"num_form_pag", 2}});
    DocsTeste::inserirLinha(bd, b, 5, "A1", "Água", 1.5, 5.30);
    // Document c is voided. Its 100.00 must not appear anywhere, so the period totals stay 12.30 +
    // 5.30 = 17.60 over 2 docs, and 05/03 has no day section.
    const int c = DocsTeste::inserirDoc(bd, {{"numero", 3}, {"d_doc", "2024-03-05"}, {"tot_valor", 100.0},
                                             {"anulado", 1}, {"num_operador", 7}});
    DocsTeste::inserirPagamento(bd, c, 1, "MB", 100.0);
}

void definirPeriodo(GestaoWidget &janela, const QDate &de, const QDate &ate)
{
    // The reports page is opened before the dates are set, because each date change reads the
    // report again at once.
    PaginasGestao::abrir(janela, GestaoWidget::PaginaRelatorios);
    filho<QDateEdit>(janela, "relDe")->setDate(de);
    filho<QDateEdit>(janela, "relAte")->setDate(ate);
}

void abrirRelatorios(GestaoWidget &janela, int tipo)
{
    // Goes through the navigation bar first, as a user would, then picks the kind: 0 is VAT, 1 is
    // payment methods, 2 is articles and 3 is operators, as relatorios_data shows.
    QTest::mouseClick(filho<QPushButton>(janela, "btnNavRelatorios"), Qt::LeftButton);
    filho<QPushButton>(janela, QStringLiteral("btnRelatorio%1").arg(tipo))->click();
}

// The largest spread of one colour channel over a part of an image: near 0
// where nothing stands out from the ground.
int amplitudeDeCor(const QImage &imagem, const QRect &zona)
{
    // The minimum starts at 255 and the maximum at 0 per channel. If the zone misses the image,
    // nothing is scanned and the result is -255, which fails every threshold used by the callers.
    int minimo[3] = {255, 255, 255}, maximo[3] = {0, 0, 0};
    // Clipping to the image rectangle keeps pixel() from being called outside the image.
    const QRect dentro = zona.intersected(imagem.rect());
    for (int y = dentro.top(); y <= dentro.bottom(); ++y)
        for (int x = dentro.left(); x <= dentro.right(); ++x) {
            const QRgb cor = imagem.pixel(x, y);
            const int canais[3] = {qRed(cor), qGreen(cor), qBlue(cor)};
            for (int i = 0; i < 3; ++i) {
                minimo[i] = qMin(minimo[i], canais[i]);
                maximo[i] = qMax(maximo[i], canais[i]);
            }
        }
    // The widest of the three per-channel spreads is returned. For example, text at red 230 on a
    // ground at red 30 gives 200, and a flat area gives 0.
    return qMax(maximo[0] - minimo[0], qMax(maximo[1] - minimo[1], maximo[2] - minimo[2]));
}

// The HTML of a printout, taken where the printer would get it.
QString imprimirRelatorio(GestaoWidget &janela)
{
    QString html;
    // The destination receives the document the print button builds and returns true, so nothing
    // reaches a real printer.
    Impressao::definirDestino([&html](QTextDocument &documento) {
        html = documento.toHtml();
        return true;
    });
    filho<QPushButton>(janela, "btnRelImprimir")->click();
    // Resetting to an empty destination is needed because the lambda holds a reference to the
    // local html, which goes out of scope when this function returns.
    Impressao::definirDestino({});
    return html;
}
} // namespace

void TesteGestaoWidget::cleanup()
{
    // The print destination may have been left set by a test that failed before resetting it.
    Impressao::definirDestino({});
    // capturasDeEcra switches the global language. A temporary BdTeste is opened only to write
    // "pt" back, so later tests compare Portuguese texts.
    if (I18n::linguaAtual() != QLatin1String("pt")) {
        BdTeste bd;
        I18n::definirIdiomaGlobal(bd.db(), "pt");
    }
}

void TesteGestaoWidget::eur_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("texto");
    // Money is shown with the euro symbol first and a decimal comma.
    QTest::newRow("zero") << "PT" << 0.0 << "€0,00";
    QTest::newRow("meio") << "PT" << 12.5 << "€12,50";
    // A negative amount puts the minus sign after the symbol, not before it.
    QTest::newRow("negativo: sinal depois do símbolo") << "PT" << -3.2 << "€-3,20";
    // Thousands are grouped with a no-break space (U+00A0), so 12345.5 becomes €12 345,50.
    QTest::newRow("milhares agrupados") << "PT" << 12345.5 << QStringLiteral("€12\u00a0345,50");
    // Under the MZ fiscal module the symbol changes to "MT " with a space, and the same comma
    // decimals are kept.
    QTest::newRow("Moçambique") << "MZ" << 12.5 << "MT 12,50";
}

void TesteGestaoWidget::eur()
{
    QFETCH(QString, modulo);
    QFETCH(double, valor);
    BdTeste bd;
    // The fiscal module is read through AppFiscal::init, so the config value is set first and then
    // init is called again to apply it.
    bd.db()->configSet("fiscal_modulo", modulo);
    AppFiscal::init(bd.db());
    const QString texto = GestaoWidget::eur(valor);
    // PT is restored before the comparison, because QTEST returns on failure and would otherwise
    // leave MZ active for the rows and tests that follow.
    bd.db()->configSet("fiscal_modulo", "PT");
    AppFiscal::init(bd.db());
    QTEST(texto, "texto");
}

void TesteGestaoWidget::carimboSincronizacao_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("texto");
    // The stamp is day/month, then time with seconds, followed by a tick for success or a cross
    // for failure.
    QTest::newRow("sucesso") << true << QStringLiteral("07/03 14:05:09 ✓");
    QTest::newRow("falha") << false << QStringLiteral("07/03 14:05:09 ✗");
}

void TesteGestaoWidget::carimboSincronizacao()
{
    QFETCH(bool, ok);
    // The fixed instant 2024-03-07 14:05:09 gives "07/03 14:05:09", with the mark appended after a
    // space.
    QTEST(GestaoWidget::carimboSincronizacao(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)), ok), "texto");
}

void TesteGestaoWidget::folhasPintamAsCores_data()
{
    // Columns: the shared sheet's name, the named probe point, and the colour expected there as
    // lowercase #rrggbb.
    QTest::addColumn<QString>("folha");
    QTest::addColumn<QString>("onde");
    QTest::addColumn<QString>("cor");
    QTest::newRow("botão: fundo") << "CSS_BTN" << "fundo" << "#1f2937";
    QTest::newRow("botão: contorno") << "CSS_BTN" << "contorno" << "#374151";
    QTest::newRow("botão principal: fundo") << "CSS_BTN_ACCENT" << "fundo" << "#b45309";
    QTest::newRow("botão principal: contorno") << "CSS_BTN_ACCENT" << "contorno" << "#d97706";
    QTest::newRow("tabela: linha") << "CSS_TABELA" << "linha" << "#111827";
    QTest::newRow("tabela: linha escolhida") << "CSS_TABELA" << "linha escolhida" << "#1e3a5f";
    QTest::newRow("tabela: cabeçalho") << "CSS_TABELA" << "cabeçalho" << "#1f2937";
    QTest::newRow("abas: a escolhida sublinhada") << "CSS_TABS_CONFIG" << "aba escolhida" << "#f59e0b";
    QTest::newRow("diálogo: fundo") << "CSS_DIALOG_FORM" << "fundo" << "#111827";
    QTest::newRow("diálogo: campo") << "CSS_DIALOG_FORM" << "campo" << "#1f2937";
}

// Each shared sheet, applied under the program's own sheet, paints the
// window's colours where it is drawn.
void TesteGestaoWidget::folhasPintamAsCores()
{
    QFETCH(QString, folha);
    QFETCH(QString, onde);
    QFETCH(QString, cor);
    // Maps each row's sheet name to the sheet text from FolhasGestao.
    const QMap<QString, QString> folhas{{"CSS_BTN", FolhasGestao::CSS_BTN},
                                       {"CSS_BTN_ACCENT", FolhasGestao::CSS_BTN_ACCENT},
                                       {"CSS_TABELA", FolhasGestao::CSS_TABELA},
                                       {"CSS_TABS_CONFIG", FolhasGestao::CSS_TABS_CONFIG},
                                       {"CSS_DIALOG_FORM", FolhasGestao::CSS_DIALOG_FORM}};
    QWidget moldura;
    // The frame carries the program's global sheet, so the tested sheet is applied on a child
    // beneath it and must win where the two conflict.
    moldura.setStyleSheet(MainWindow::estiloGlobal());
    moldura.resize(600, 400);
    auto *layout = new QVBoxLayout(&moldura);
    auto *botao = new QPushButton("Guardar");
    auto *tabela = new QTableWidget(2, 1);
    tabela->setHorizontalHeaderLabels({"Nome"});
    tabela->setItem(0, 0, new QTableWidgetItem("Bar"));
    tabela->setItem(1, 0, new QTableWidgetItem("Cozinha"));
    auto *abas = new QTabWidget;
    abas->addTab(new QWidget, "Geral");
    abas->addTab(new QWidget, "Loja");
    // The dialog is a child of the frame, so it inherits the global sheet too, but it shows as its
    // own window.
    QDialog dialogo(&moldura);
    auto *campo = new QLineEdit(&dialogo);
    (new QVBoxLayout(&dialogo))->addWidget(campo);
    // The button is the default target, which covers both CSS_BTN and CSS_BTN_ACCENT.
    QWidget *alvo = botao;
    if (folha == "CSS_TABELA")
        alvo = tabela;
    else if (folha == "CSS_TABS_CONFIG")
        alvo = abas;
    else if (folha == "CSS_DIALOG_FORM")
        alvo = &dialogo;
    // Only the chosen widget gets the shared sheet. The others keep the global look and serve only
    // as probe locations.
    alvo->setStyleSheet(folhas.value(folha));
    layout->addWidget(botao, 0, Qt::AlignLeft);
    layout->addWidget(tabela);
    layout->addWidget(abas);
    moldura.show();
    QVERIFY(QTest::qWaitForWindowExposed(&moldura));
    // Row 0 is selected, so "linha escolhida" probes row 0 and "linha" probes the unselected row
    // 1.
    tabela->selectRow(0);
    // The dialog is shown and awaited only for the dialog rows, because grabbing an unshown
    // top-level gives no rendered ground.
    if (alvo == &dialogo) {
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
    }

    using Ponto = std::pair<QWidget *, QPoint>;
    // Probe points in each widget's own coordinates. "fundo" is at y=3, just inside the button's
    // border. "contorno" is the top pixel row, on the border. The table rows are probed 40 px
    // right of the cell centre, clear of the text. The tab probe is on the first tab's bottom
    // edge, where the underline is drawn.
    const QMap<QString, Ponto> pontos{
        {"fundo", alvo == &dialogo ? Ponto{&dialogo, {2, 2}} : Ponto{botao, {botao->width() / 2, 3}}},
        {"contorno", {botao, {botao->width() / 2, 0}}},
        {"linha", {tabela->viewport(), tabela->visualItemRect(tabela->item(1, 0)).center() + QPoint(40, 0)}},
        {"linha escolhida", {tabela->viewport(), tabela->visualItemRect(tabela->item(0, 0)).center() + QPoint(40, 0)}},
        {"cabeçalho", {tabela->horizontalHeader(), {3, 3}}},
        {"aba escolhida", {abas->tabBar(), {abas->tabBar()->tabRect(0).center().x(), abas->tabBar()->tabRect(0).bottom()}}},
        {"campo", {campo, {5, campo->height() / 2}}}};
    const auto [widget, ponto] = pontos.value(onde);
    // Guards against a probe outside the widget, which would read a pixel that was never painted.
    QVERIFY(widget->rect().contains(ponto));
    // grab() renders the widget with its style sheet, and name() gives lowercase #rrggbb to
    // compare with the data.
    QCOMPARE(QColor(widget->grab().toImage().pixel(ponto)).name(), cor);
}

void TesteGestaoWidget::botoesGuardamAsSuasMedidas_data()
{
    QTest::addColumn<QString>("folha");
    QTest::addColumn<bool>("negrito");
    // The rows carry the sheet text itself, and only the accent sheet is expected to make the
    // letters bold.
    QTest::newRow("CSS_BTN") << FolhasGestao::CSS_BTN << false;
    QTest::newRow("CSS_BTN_ACCENT") << FolhasGestao::CSS_BTN_ACCENT << true;
}

// The program's own sheet pads every button 10 x 16 px inside a 2 px border,
// in 15 px letters, at least 48 px high: the window's buttons keep their own
// 7 x 14 px padding, 1 px border and 13 px letters, as high as their text needs.
void TesteGestaoWidget::botoesGuardamAsSuasMedidas()
{
    QFETCH(QString, folha);
    QFETCH(bool, negrito);
    QWidget moldura;
    moldura.setStyleSheet(MainWindow::estiloGlobal());
    auto *layout = new QVBoxLayout(&moldura);
    auto *botao = new QPushButton("Guardar");
    botao->setStyleSheet(folha);
    layout->addWidget(botao, 0, Qt::AlignLeft);
    moldura.show();
    QVERIFY(QTest::qWaitForWindowExposed(&moldura));

    // The option is filled from the button, as the style would fill it when painting, so
    // subElementRect gives the area left for the text.
    QStyleOptionButton opcao;
    opcao.initFrom(botao);
    opcao.text = botao->text();
    // The contents rectangle is the button shrunk by 15 px left and right (14 padding + 1 border)
    // and 8 px top and bottom (7 + 1). The global sheet would have given 18 and 12.
    QCOMPARE(botao->style()->subElementRect(QStyle::SE_PushButtonContents, &opcao, botao),
             botao->rect().adjusted(15, 8, -15, -8));
    QCOMPARE(botao->font().pixelSize(), 13);
    QCOMPARE(botao->font().bold(), negrito);
    // Staying under 48 px shows the global minimum height was overridden. The height is printed on
    // failure.
    QVERIFY2(botao->height() < 48, qPrintable(QString::number(botao->height())));
    // The button is still at least the text height plus 16 px, which is 2 × (7 padding + 1
    // border).
    QVERIFY(botao->height() >= botao->fontMetrics().height() + 16);
}

// Under the program's own style sheet, which makes every button 48 px high,
// the navigation buttons keep their 38 px inside the 52 px bar.
void TesteGestaoWidget::barraDeNavegacao()
{
    BdTeste bd;
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    // Logs in with PaginasGestao::GERENTE so that all five navigation buttons are expected to be
    // visible below.
    janela.atualizarPermissoes(PaginasGestao::GERENTE);
    // The window is laid out inside a frame at 1024 × 768, so heights come from the real layout
    // and the global sheet.
    PaginasGestao::mostrarNoEcra(moldura, janela, QSize(1024, 768));
    for (const char *nome : {"btnNavDocumentos", "btnNavTabelas", "btnNavRelatorios", "btnNavSincronismo",
                             "btnNavConfiguracoes"}) {
        auto *botao = filho<QPushButton>(janela, nome);
        QVERIFY2(botao->isVisible(), nome);
        QCOMPARE(botao->height(), 38);
        // The button's geometry must fit inside its parent, the bar, so no part of it is clipped.
        QVERIFY2(botao->parentWidget()->rect().contains(botao->geometry()), nome);
    }
}

void TesteGestaoWidget::permissoes_data()
{
    // Columns: whether the window gets a database, the groups refused to 'caixa', and whether
    // tabelas, configurações and dashboard are expected to be granted.
    QTest::addColumn<bool>("comBd");
    QTest::addColumn<QStringList>("recusados");
    QTest::addColumn<bool>("tabelas");
    QTest::addColumn<bool>("configuracoes");
    QTest::addColumn<bool>("dashboard");
    QTest::newRow("caixa sem dashboard nem configurações") << true << QStringList{"dashboard", "configuracoes"}
                                                           << true << false << false;
    QTest::newRow("papel_permissoes vazio") << true << QStringList{} << true << true << true;
    QTest::newRow("caixa sem tabelas") << true << QStringList{"tabelas"} << false << true << true;
    // With no database, every right is refused, even though the role has no refusals.
    QTest::newRow("sem base de dados nada é concedido") << false << QStringList{} << false << false << false;
}

void TesteGestaoWidget::permissoes()
{
    QFETCH(bool, comBd);
    QFETCH(QStringList, recusados);
    QFETCH(bool, dashboard);
    BdTeste bd;
    // Operator 5 is inserted in every row, but in the no-database row the window never sees it.
    operadorCaixa(bd, recusados);
    GuiaoDialogos guiao;
    // A null database pointer is passed deliberately to test the path without data.
    GestaoWidget janela(comBd ? bd.db() : nullptr);
    janela.atualizarPermissoes(5);

    // isHidden is used instead of isVisible because the window is never shown, and isVisible would
    // be false for every button.
    QTEST(!filho<QPushButton>(janela, "btnNavTabelas")->isHidden(), "tabelas");
    QTEST(!filho<QPushButton>(janela, "btnNavConfiguracoes")->isHidden(), "configuracoes");
    // Going to Reports first means the title click below must choose where to return. The
    // dashboard is used when it is allowed, and otherwise the documents page, never Reports.
    filho<QPushButton>(janela, "btnNavRelatorios")->click();
    filho<QPushButton>(janela, "btnTitulo")->click();
    QCOMPARE(filho<QTabWidget>(janela, "tabsDashboard")->isHidden(), !dashboard);
    QCOMPARE(filho<QStackedWidget>(janela, "stackPaginas")->isHidden(), dashboard);
    QCOMPARE(filho<QStackedWidget>(janela, "stackPaginas")->currentIndex(),
             dashboard ? int(GestaoWidget::PaginaRelatorios) : int(GestaoWidget::PaginaDocumentos));
    // When the dashboard is refused, the documents button becomes the checked one. The Reports
    // button is left unchecked in both cases.
    QCOMPARE(filho<QPushButton>(janela, "btnNavDocumentos")->isChecked(), !dashboard);
    QCOMPARE(filho<QPushButton>(janela, "btnNavRelatorios")->isChecked(), false);
    // None of these refusals may raise a message box.
    QCOMPARE(guiao.quantos(), 0);
}

void TesteGestaoWidget::paginaSemDireitoDaLugarAosDocumentos()
{
    BdTeste bd;
    operadorCaixa(bd, {"configuracoes", "dashboard"});
    // User 6 has no role, so the 'caixa' refusals do not apply to it and it can open every page.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    auto *pilha = filho<QStackedWidget>(janela, "stackPaginas");
    auto *dashboard = filho<QTabWidget>(janela, "tabsDashboard");
    // User 6 is logged in first, so the configurations page is open when the rights change.
    janela.atualizarPermissoes(6);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    // On screen: the right goes while its page shows.
    filho<QPushButton>(janela, "btnNavConfiguracoes")->click();
    QCOMPARE(pilha->currentIndex(), int(GestaoWidget::PaginaConfiguracoes));
    // Logging in operator 5, who has no configurações right, while that page shows must move the
    // window to the documents page and move the check with it.
    janela.atualizarPermissoes(5);
    QCOMPARE(pilha->currentIndex(), int(GestaoWidget::PaginaDocumentos));
    QVERIFY(filho<QPushButton>(janela, "btnNavDocumentos")->isChecked());
    QVERIFY(!filho<QPushButton>(janela, "btnNavConfiguracoes")->isChecked());

    // Off screen: the next operator logs in while the dashboard waits, and
    // the window shows the documents when it comes back.
    janela.atualizarPermissoes(6);
    filho<QPushButton>(janela, "btnTitulo")->click();
    QVERIFY(dashboard->isVisible());
    janela.hide();
    janela.atualizarPermissoes(5);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // On showing again, the window must not return to the refused dashboard. It shows the pages
    // stack on documents.
    QVERIFY(dashboard->isHidden());
    QVERIFY(pilha->isVisible());
    QCOMPARE(pilha->currentIndex(), int(GestaoWidget::PaginaDocumentos));
    QVERIFY(filho<QPushButton>(janela, "btnNavDocumentos")->isChecked());
    QCOMPARE(guiao.quantos(), 0);
}

void TesteGestaoWidget::tabelasEmiteSemMudarAVista()
{
    BdTeste bd;
    // Only configurações is refused here, so tabelas is granted at login.
    operadorCaixa(bd, {"configuracoes"});
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(5);
    // The tables button only emits irTabelas for its owner to handle, so the spy counts emissions
    // while the dashboard stays in place.
    QSignalSpy irTabelas(&janela, &GestaoWidget::irTabelas);
    filho<QPushButton>(janela, "btnNavTabelas")->click();
    QCOMPARE(irTabelas.count(), 1);
    QVERIFY(!filho<QTabWidget>(janela, "tabsDashboard")->isHidden());

    // A right lost after the bar was drawn is still checked on the click.
    bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('caixa', 'tabelas', 0)");
    filho<QPushButton>(janela, "btnNavTabelas")->click();
    // The count stays at 1, so the second click re-read the right and did not emit. It raised the
    // "Sem permissão" warning instead.
    QCOMPARE(irTabelas.count(), 1);
    QCOMPARE(guiao.ultimo().titulo, QStringLiteral("Sem permissão"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
}

void TesteGestaoWidget::comparacaoComOntem_data()
{
    QTest::addColumn<double>("vendasHoje");
    QTest::addColumn<double>("vendasOntem");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("cor");
    // 38.60 against 20.00 is a 93% rise (18.60 / 20.00), shown with an up arrow in green, and
    // yesterday's total is in brackets.
    QTest::newRow("subida") << 38.60 << 20.0 << QStringLiteral("▲ 93% vs ontem (€20,00)") << "#27ae60";
    // No sales today against 20.00 yesterday is a 100% fall, shown with a down arrow in red.
    QTest::newRow("nada hoje") << 0.0 << 20.0 << QStringLiteral("▼ 100% vs ontem (€20,00)") << "#c0392b";
    // Equal totals count as a rise of 0% and stay green.
    QTest::newRow("igual") << 20.0 << 20.0 << QStringLiteral("▲ 0% vs ontem (€20,00)") << "#27ae60";
    // 22.50 against 20.00 is 12.5%, shown as 13, so the half is rounded up. The fall of 17.50 is
    // likewise shown as 13.
    QTest::newRow("meio ponto para cima") << 22.5 << 20.0 << QStringLiteral("▲ 13% vs ontem (€20,00)") << "#27ae60";
    QTest::newRow("meio ponto para baixo") << 17.5 << 20.0 << QStringLiteral("▼ 13% vs ontem (€20,00)") << "#c0392b";
    // With nothing yesterday no percentage can be taken, and a grey notice is shown instead.
    QTest::newRow("sem ontem") << 10.0 << 0.0 << QStringLiteral("sem dados de ontem") << "#6b7280";
}

void TesteGestaoWidget::comparacaoComOntem()
{
    QFETCH(double, vendasHoje);
    QFETCH(double, vendasOntem);
    BdTeste bd;
    // A zero amount means no document at all, not a document worth zero.
    if (vendasHoje > 0)
        DocsTeste::inserirDoc(bd, {{"tot_valor", vendasHoje}});
    if (vendasOntem > 0)
        DocsTeste::inserirDoc(bd, {{"tot_valor", vendasOntem}, {"numero", 2}, {"d_doc", hoje(bd, "-1 day")}});
    GestaoWidget janela(bd.db());
    // atualizarPermissoes is called with 0 before reading, and atualizarTudo then fills the
    // dashboard.
    janela.atualizarPermissoes(0);
    janela.atualizarTudo();
    auto *linha = filho<QLabel>(janela, "lblVsOntem");
    QTEST(linha->text(), "linha");
    QFETCH(QString, cor);
    // The colour is checked in the label's style sheet text, which is printed on failure.
    QVERIFY2(linha->styleSheet().contains("color: " + cor), qPrintable(linha->styleSheet()));
}

void TesteGestaoWidget::recebimentosDoDia()
{
    BdTeste bd;
    // A 25.00 document paid by one MB payment row.
    const int cartao = DocsTeste::inserirDoc(bd, {{"tot_valor", 25.0}});
    DocsTeste::inserirPagamento(bd, cartao, 1, "MB", 25.0);
    // An 8.60 cash document that has a CASH payment row.
    const int dinheiro = DocsTeste::inserirDoc(bd, {{"tot_valor", 8.60}, {"numero", 2}});
    DocsTeste::inserirPagamento(bd, dinheiro, 2, "CASH", 8.60);
    // A 5.00 document without payment rows but with num_form_pag 2. It still counts as cash: 8.60
    // + 5.00 = 13.60 over 2 docs.
    DocsTeste::inserirDoc(bd, {{"tot_valor", 5.0}, {"numero", 3}, {"num_form_pag", 2}});
    // A voided 100.00 document with an MB payment, which must be left out of the cards and the
    // totals.
    const int anulado = DocsTeste::inserirDoc(bd, {{"tot_valor", 100.0}, {"numero", 4}, {"anulado", 1}});
    DocsTeste::inserirPagamento(bd, anulado, 1, "MB", 100.0);
    // One article is added. The expected count is then read with the same filters, so the test
    // does not depend on how many rows the database started with.
    bd.exec("INSERT INTO artigos (codigo, designacao) VALUES ('X1', 'x')");

    GestaoWidget janela(bd.db());
    // Reading twice shows that a reload replaces the receipts rows instead of appending to them.
    for (int vez = 0; vez < 2; ++vez) {
        janela.atualizarTudo();
        QCOMPARE(recebimentos(janela),
                 QStringList({"💳 Multibanco = €25,00   ·   1 docs", "💵 Numerário = €13,60   ·   2 docs"}));
    }
    // Today's sales are 25.00 + 8.60 + 5.00 = 38.60 over 3 documents, and the voided one is
    // excluded.
    QCOMPARE(filho<QLabel>(janela, "lblVendasHoje")->text(), QStringLiteral("€38,60"));
    QCOMPARE(filho<QLabel>(janela, "lblDocsHoje")->text(), QStringLiteral("3"));
    QCOMPARE(filho<QLabel>(janela, "lblArtigosAtivos")->text(),
             QString::number(bd.valor("SELECT COUNT(*) FROM artigos WHERE desactivo = 0 AND apagado = 0").toInt()));
    // Two rows and the line between them, nothing left from the first load.
    QCOMPARE(filho<QWidget>(janela, "linhasRecebimentos")->layout()->count(), 3);
}

void TesteGestaoWidget::semVendasHoje()
{
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"tot_valor", 9.0}, {"d_doc", hoje(bd, "-1 day")}});
    GestaoWidget janela(bd.db());
    // Before the first atualizarTudo the card shows a dash, not a zero amount.
    QCOMPARE(filho<QLabel>(janela, "lblVendasHoje")->text(), QStringLiteral("—"));
    janela.atualizarTudo();
    // With no sales today the receipts card holds only the empty-state label.
    QCOMPARE(recebimentos(janela), QStringList{"Sem vendas hoje."});
    QCOMPARE(filho<QLabel>(janela, "lblVendasHoje")->text(), QStringLiteral("€0,00"));
    // Yesterday's 9.00 against nothing today gives a 100% fall.
    QCOMPARE(filho<QLabel>(janela, "lblVsOntem")->text(), QStringLiteral("▼ 100% vs ontem (€9,00)"));
}

void TesteGestaoWidget::documentosDoDia()
{
    BdTeste bd;
    // 205 documents today, each worth its number in euros, and the last one voided.
    for (int n = 1; n <= 205; ++n)
        DocsTeste::inserirDoc(bd, {{"numero", n}, {"tot_valor", n}, {"nome_cf", "Cliente"}, {"des_form_pag", "MB"},
                                   {"anulado", n == 205 ? 1 : 0}});
    // A document dated yesterday, which must not appear in today's list.
    DocsTeste::inserirDoc(bd, {{"numero", 900}, {"d_doc", hoje(bd, "-1 day")}});
    GestaoWidget janela(bd.db());
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    janela.atualizarTudo();
    auto *tabela = filho<QTableWidget>(janela, "tabelaDocumentos");
    // The list is capped at 200 rows with the newest first, so 205 down to 6 fills it. Row 199 is
    // FS A/6.
    QCOMPARE(tabela->rowCount(), 200);
    // Columns are number, time, customer, tax number, payment, total and state. Voided documents
    // are shown in red and normal ones in green.
    QCOMPARE(linhasTabela(tabela).first(), QStringLiteral("FS A/205|12:00:00|Cliente|999999990|MB|€205,00|Anulado"));
    QCOMPARE(tabela->item(0, 6)->foreground().color(), QColor("#c0392b"));
    QCOMPARE(tabela->item(1, 6)->text(), QStringLiteral("Normal"));
    QCOMPARE(tabela->item(1, 6)->foreground().color(), QColor("#27ae60"));
    QCOMPARE(tabela->item(199, 0)->text(), QStringLiteral("FS A/6"));
    // Each row keeps the document id in Qt::UserRole of its first cell, which the detail and
    // second copy actions rely on.
    QCOMPARE(tabela->item(0, 0)->data(Qt::UserRole).toInt(), bd.valor("SELECT max(id) FROM docs WHERE numero = 205").toInt());

    // Changing the date reloads the table at once, and yesterday holds only document 900.
    filho<QDateEdit>(janela, "dataDocumentos")->setDate(QDate::fromString(hoje(bd, "-1 day"), "yyyy-MM-dd"));
    QCOMPARE(linhasTabela(tabela).size(), 1);
}

// A day without documents is an empty table; a day with them shows them,
// every column but the customer's as wide as its texts and header.
void TesteGestaoWidget::diaSemDocumentos()
{
    BdTeste bd;
    // The long series and payment texts and the large totals make the columns wide, so widths can
    // be checked against content.
    for (int n = 1; n <= 3; ++n)
        DocsTeste::inserirDoc(bd, {{"numero", n}, {"doc_serie", "2026A0001-LOJA-DO-CENTRO"}, {"d_doc", hoje(bd, "-1 day")},
                                   {"des_form_pag", "Numerário 10,00 · MB WAY 5,00"}, {"tot_valor", 12345.67}});
    GestaoWidget janela(bd.db());
    janela.resize(1024, 768);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    filho<QPushButton>(janela, "btnNavDocumentos")->click();
    auto *tabela = filho<QTableWidget>(janela, "tabelaDocumentos");
    QVERIFY(tabela->isVisible());
    // A day without documents still has all 7 headers, just with no rows.
    QCOMPARE(tabela->rowCount(), 0);
    QCOMPARE(titulosColunas(tabela).size(), 7);

    // Moving the date to yesterday brings in the three documents.
    filho<QDateEdit>(janela, "dataDocumentos")->setDate(QDate::fromString(hoje(bd, "-1 day"), "yyyy-MM-dd"));
    QCOMPARE(tabela->rowCount(), 3);
    // Column 2, the customer, is left out. Every other column must fit both its first cell's text
    // and its header.
    for (int coluna : {0, 1, 3, 4, 5, 6}) {
        const int largura = tabela->columnWidth(coluna);
        QVERIFY2(largura >= tabela->fontMetrics().horizontalAdvance(tabela->item(0, coluna)->text()),
                 qPrintable(tabela->item(0, coluna)->text()));
        QVERIFY2(largura >= tabela->horizontalHeader()->sectionSizeHint(coluna),
                 qPrintable(tabela->horizontalHeaderItem(coluna)->text()));
    }
}

// Shown again, the window reads only the view on screen; each other page is
// read when it is next shown, once.
void TesteGestaoWidget::mostradaDeNovoLeSoAVistaNoEcra()
{
    BdTeste bd;
    // User 6 has no role and can open every page.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(6);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // The first show reads the dashboard, and there are no documents yet.
    QCOMPARE(filho<QLabel>(janela, "lblDocsHoje")->text(), QStringLiteral("0"));
    PaginasGestao::abrir(janela, GestaoWidget::PaginaSincronismo);
    auto *documentosSync = filho<QTableWidget>(janela, "tabelaSyncDocumentos");
    QCOMPARE(documentosSync->rowCount(), 0);
    // The documents page is the one on screen when the window is hidden.
    filho<QPushButton>(janela, "btnNavDocumentos")->click();
    janela.hide();
    // The document is inserted while the window is hidden.
    DocsTeste::inserirDoc(bd, {{"nome_cf", "Cliente Novo"}});

    janela.show();
    auto *documentos = filho<QTableWidget>(janela, "tabelaDocumentos");
    // Showing again reads only the page on screen, so the documents table sees the new row while
    // the dashboard count and the sync table stay as they were.
    QCOMPARE(documentos->rowCount(), 1);
    QCOMPARE(filho<QLabel>(janela, "lblDocsHoje")->text(), QStringLiteral("0"));
    QCOMPARE(documentosSync->rowCount(), 0);

    DocsTeste::inserirDoc(bd, {{"nome_cf", "Mais Um"}});
    // Opening the sync page reads it now, once, and picks up both documents.
    filho<QPushButton>(janela, "btnNavSincronismo")->click();
    QCOMPARE(documentosSync->rowCount(), 2);
    filho<QPushButton>(janela, "btnTitulo")->click();
    // The dashboard is read on its first display since the window came back, so it shows 2.
    QCOMPARE(filho<QLabel>(janela, "lblDocsHoje")->text(), QStringLiteral("2"));
    // A page already read since the window came back shows it as it was.
    filho<QPushButton>(janela, "btnNavDocumentos")->click();
    // The documents page was already read after the window came back, so it is not read again and
    // misses the second document.
    QCOMPARE(documentos->rowCount(), 1);
}

// The calendar under a date field, in the window's light text: its row of
// day names stands out from its ground.
void TesteGestaoWidget::calendarioLegivel()
{
    BdTeste bd;
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    PaginasGestao::mostrarNoEcra(moldura, janela, QSize(1024, 768));
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    auto *campo = filho<QDateEdit>(janela, "dataDocumentos");
    // The click lands 6 px from the right edge, on the drop-down part of the date field, to open
    // its calendar pop-up.
    QTest::mouseClick(campo, Qt::LeftButton, {}, QPoint(campo->width() - 6, campo->height() / 2));
    QCalendarWidget *calendario = campo->calendarWidget();
    // The pop-up appears asynchronously, so QTRY_VERIFY keeps polling until it is visible.
    QTRY_VERIFY(calendario->isVisible());
    // The day grid inside QCalendarWidget is an item view whose row 0 holds the day names.
    auto *vista = calendario->findChild<QAbstractItemView *>();
    QVERIFY(vista);
    const QImage imagem = vista->grab().toImage();
    int menor = 255;
    int nomes = 0;
    for (int c = 0; c < vista->model()->columnCount(); ++c) {
        const QModelIndex nome = vista->model()->index(0, c);
        // Header cells without text are skipped, so only the seven day names are measured.
        if (nome.data().toString().isEmpty())
            continue;
        ++nomes;
        // The weakest name sets the score: a single name fading into the ground fails the test.
        menor = qMin(menor, amplitudeDeCor(imagem, vista->visualRect(nome)));
    }
    QCOMPARE(nomes, 7);
    // The lowest colour spread among the day names must be at least 100.
    QVERIFY2(menor >= 100, qPrintable(QString::number(menor)));
}

void TesteGestaoWidget::detalheMostraDecimais()
{
    BdTeste bd;
    const int doc = DocsTeste::inserirDoc(bd, {});
    // 0.350 units worth 4.20 give a unit price of 4.20 / 0.35 = 12.00. The second line, 2 units
    // worth 1.60, gives 0.80.
    DocsTeste::inserirLinha(bd, doc, 5, "Q", "Queijo", 0.350, 4.20);
    DocsTeste::inserirLinha(bd, doc, 10, "C", "Café", 2.000, 1.60);
    // Unit prices are derived from value and quantity for every line, instead of being left to the
    // insert helper.
    bd.exec("UPDATE doc_linhas SET preco_unit = valor / quantidade");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(0);
    filho<QPushButton>(janela, "btnNavDocumentos")->click();
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    auto *tabela = filho<QTableWidget>(janela, "tabelaDocumentos");
    QStringList linhas;
    QString titulo;
    // The handler runs in place of the next dialog's exec. It records the title and rows, saves a
    // screenshot and rejects.
    guiao.seguinte([&](QDialog &d) {
        titulo = d.windowTitle();
        linhas = linhasTabela(d.findChild<QTableWidget *>());
        PainelTeste::capturar(d, "gestao_detalhe");
        return int(QDialog::Rejected);
    });
    // A click selects the first row and a double click then opens its detail.
    const QPoint celula = tabela->visualItemRect(tabela->item(0, 1)).center();
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, celula);
    QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, celula);
    QCOMPARE(titulo, QStringLiteral("Documento FS A/1"));
    // Quantities lose their trailing zeros, so 0.350 shows as 0,35 and 2.000 as 2, while money
    // keeps two decimals.
    QCOMPARE(linhas, QStringList({"Queijo|0,35|€12,00|€4,20", "Café|2|€0,80|€1,60"}));
}

// A long item name in the detail dialog is shown whole, not cut at the end:
// its cell is as tall as the name wrapped at the cell's width.
void TesteGestaoWidget::detalheMostraNomesInteiros()
{
    BdTeste bd;
    const QString nomes[] = {QStringLiteral("Vinho tinto reserva Douro 2019 garrafa de 75 cl"),
                             QStringLiteral("Bife da vazia grelhado com batata frita e ovo a cavalo")};
    const int doc = DocsTeste::inserirDoc(bd, {{"tot_valor", 1244.46}});
    // The 12 bottles total 1223.06 and the 2 steaks total 21.40, which add up to the document's
    // 1244.46.
    DocsTeste::inserirLinha(bd, doc, 1, "V1", nomes[0], 12, 1223.06);
    DocsTeste::inserirLinha(bd, doc, 2, "B9", nomes[1], 2, 21.40);
    GuiaoDialogos guiao;
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    janela.atualizarPermissoes(PaginasGestao::GERENTE);
    PaginasGestao::mostrarNoEcra(moldura, janela, QSize(1024, 768));
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    // The first row is selected so that btnVerDetalhe has a document to open.
    filho<QTableWidget>(janela, "tabelaDocumentos")->setCurrentCell(0, 0);
    QStringList cortados;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        if (!QTest::qWaitForWindowExposed(&d))
            cortados << QStringLiteral("dialog not shown");
        const auto *tabela = d.findChild<QTableWidget *>();
        const QFontMetrics letra(tabela->font());
        for (int r = 0; r < tabela->rowCount(); ++r) {
            const QRect celula = tabela->visualItemRect(tabela->item(r, 0));
            // The name is wrapped at the cell width less 12 px inside a 10000 px tall box, which
            // gives the height the whole text needs.
            const QRect precisa = letra.boundingRect(QRect(0, 0, celula.width() - 12, 10000), Qt::TextWordWrap,
                                                     tabela->item(r, 0)->text());
            // Each row whose cell is shorter than its wrapped name is collected with both heights,
            // and the list is printed on failure.
            if (precisa.height() > celula.height())
                cortados << QStringLiteral("%1 (%2 px in %3)").arg(tabela->item(r, 0)->text()).arg(precisa.height())
                                .arg(celula.height());
        }
        PainelTeste::capturar(d, "gestao_detalhe_nomes_longos");
        return int(QDialog::Rejected);
    });
    filho<QPushButton>(janela, "btnVerDetalhe")->click();
    // Exactly one dialog means the button opened the detail without any warning first.
    QCOMPARE(guiao.quantos(), 1);
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join("; ")));
}

void TesteGestaoWidget::segundaVia_data()
{
    QTest::addColumn<int>("anulado");
    QTest::addColumn<QString>("cliente");
    // One row has a normal document with a customer, the other a voided document without one.
    QTest::newRow("normal com cliente") << 0 << "Rui";
    QTest::newRow("anulado sem cliente") << 1 << "";
}

void TesteGestaoWidget::segundaVia()
{
    QFETCH(int, anulado);
    QFETCH(QString, cliente);
    BdTeste bd;
    const int doc = DocsTeste::inserirDoc(bd, {{"anulado", anulado}, {"nome_cf", cliente}, {"tot_valor", 3.0},
                                               {"num_form_pag", 2}});
    DocsTeste::inserirLinha(bd, doc, 5, "C", "Café", 2, 3.0);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    janela.atualizarTudo();
    auto *tabela = filho<QTableWidget>(janela, "tabelaDocumentos");
    // The second copy acts on the current row, so a cell is made current first.
    tabela->setCurrentCell(0, 0);
    QString html;
    guiao.seguinte([&](QDialog &d) {
        // The handler expects a ReceiptDialog and takes its generated HTML. Any other dialog
        // leaves html empty, and the checks below fail.
        auto *recibo = qobject_cast<ReceiptDialog *>(&d);
        html = recibo ? recibo->gerarHTML() : QString();
        return int(QDialog::Rejected);
    });
    filho<QPushButton>(janela, "btnSegundaVia")->click();
    // Printing a second copy raises the reprint counter from 0 to 1, and the receipt heading
    // carries that number.
    QCOMPARE(bd.valor("SELECT n_reimp FROM docs WHERE id = ?", {doc}).toInt(), 1);
    QVERIFY(html.contains("2ª VIA (Nº 1)"));
    QCOMPARE(html.contains("ANULADO"), anulado == 1);
    // An empty customer appears on the receipt as a dash.
    QVERIFY(html.contains(cliente.isEmpty() ? QStringLiteral("—") : cliente));
    // The list was read again and kept the same day.
    QCOMPARE(tabela->rowCount(), 1);
}

void TesteGestaoWidget::documentoIdZeroAvisa()
{
    BdTeste bd;
    // A document whose id is 0.
    DocsTeste::inserirDoc(bd, {{"id", 0}});
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    janela.atualizarTudo();
    auto *tabela = filho<QTableWidget>(janela, "tabelaDocumentos");
    tabela->setCurrentCell(0, 0);
    // An id of 0 is refused with a "Documento inválido." warning.
    filho<QPushButton>(janela, "btnSegundaVia")->click();
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, QStringLiteral("2ª via"));
    QCOMPARE(guiao.ultimo().texto, QStringLiteral("Documento inválido."));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    // The reprint counter is left at 0, so nothing was written for the refused copy.
    QCOMPARE(bd.valor("SELECT n_reimp FROM docs WHERE id = 0").toInt(), 0);
}

void TesteGestaoWidget::semSelecao_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("detalhe") << "btnVerDetalhe" << "Detalhe";
    QTest::newRow("segunda via") << "btnSegundaVia" << "2ª via";
}

void TesteGestaoWidget::semSelecao()
{
    QFETCH(QString, botao);
    BdTeste bd;
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    // The database has no documents, so nothing can be selected.
    janela.atualizarTudo();
    filho<QPushButton>(janela, botao)->click();
    QCOMPARE(guiao.quantos(), 1);
    QTEST(guiao.ultimo().titulo, "titulo");
    // Both buttons show the same information message when nothing is selected, each under its own
    // title.
    QCOMPARE(guiao.ultimo().texto, t("gestao.selecionar_doc"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Information);
}

void TesteGestaoWidget::relatorios_data()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QStringList>("cabecalhos");
    QTest::addColumn<QStringList>("linhas");
    // VAT rows are ordered 6% then 23%. The rates use a dot with two decimals, and the money uses
    // commas.
    QTest::newRow("IVA") << 0 << QStringList{"Taxa", "Base", "IVA", "Total"}
                         << QStringList{"6.00%|€5,00|€0,30|€5,30", "23.00%|€10,00|€2,30|€12,30"};
    // The payment rows add up to the period total: 12.30 + 5.30 = 17.60. Document b has no payment
    // rows, yet it appears as CASH.
    QTest::newRow("métodos somam o total") << 1 << QStringList{"Forma de pagamento", "Nº docs", "Total"}
                                           << QStringList{"MB|1|€12,30", "CASH|1|€5,30"};
    // Quantities have three decimals with a dot. The item name is shown in the table as typed,
    // markup characters included.
    QTest::newRow("artigos") << 2 << QStringList{"Código", "Artigo", "Qtd.", "Total"}
                             << QStringList{"C1|Café & <Bolo>|2.000|€12,30", "A1|Água|1.500|€5,30"};
    // The missing operator 99 appears as a dash. The voided document's operator 7 total does not
    // include its 100.00.
    QTest::newRow("operadores") << 3 << QStringList{"Operador", "Nº docs", "Total"}
                                << QStringList{"Ana <b>|1|€12,30", "—|1|€5,30"};
}

void TesteGestaoWidget::relatorios()
{
    QFETCH(int, tipo);
    BdTeste bd;
    prepararRelatorio(bd);
    GestaoWidget janela(bd.db());
    definirPeriodo(janela, QDate(2024, 3, 1), QDate(2024, 3, 31));
    abrirRelatorios(janela, tipo);
    auto *tabela = filho<QTableWidget>(janela, "tabelaRelatorio");
    QTEST(titulosColunas(tabela), "cabecalhos");
    QTEST(linhasTabela(tabela), "linhas");
    // The summary counts only the 2 documents that are not voided.
    QCOMPARE(filho<QLabel>(janela, "lblRelResumo")->text(), QStringLiteral("2 docs · Total: €17,60"));
}

void TesteGestaoWidget::relatorioMudaTipoSemConsultar()
{
    BdTeste bd;
    prepararRelatorio(bd);
    GestaoWidget janela(bd.db());
    definirPeriodo(janela, QDate(2024, 3, 1), QDate(2024, 3, 31));
    abrirRelatorios(janela, 0);
    // All lines are deleted after the VAT report was read.
    bd.exec("DELETE FROM doc_linhas");
    // Switching to articles still shows both rows, so changing the kind reuses what was already
    // read instead of querying again.
    filho<QPushButton>(janela, "btnRelatorio2")->click();
    QCOMPARE(filho<QTableWidget>(janela, "tabelaRelatorio")->rowCount(), 2);
    // A date change reads again at once.
    filho<QDateEdit>(janela, "relDe")->setDate(QDate(2024, 3, 2));
    QCOMPARE(filho<QTableWidget>(janela, "tabelaRelatorio")->rowCount(), 0);
}

void TesteGestaoWidget::colunasDeOutroTipoNaoCortam_data()
{
    QTest::addColumn<int>("antes");
    QTest::addColumn<int>("depois");
    QTest::newRow("IVA, depois artigos") << 0 << 2;
    QTest::newRow("IVA, depois operadores") << 0 << 3;
    QTest::newRow("pagamentos, depois artigos") << 1 << 2;
    QTest::newRow("artigos, depois IVA") << 2 << 0;
}

// A kind shown after another keeps none of its columns at a width the other
// left: every column but the stretched one is as wide as its header and texts.
void TesteGestaoWidget::colunasDeOutroTipoNaoCortam()
{
    QFETCH(int, antes);
    QFETCH(int, depois);
    BdTeste bd;
    prepararRelatorio(bd);
    // Document a is found by its date so a wide line can be added to it.
    const int doc = bd.valor("SELECT id FROM docs WHERE d_doc = '2024-03-04'").toInt();
    // The long code and the big amount force wide columns in the articles report.
    DocsTeste::inserirLinha(bd, doc, 10, "CAFE-EXPRESSO-DUPLO-GRANDE", "Café duplo", 12.5, 1234.5);
    GestaoWidget janela(bd.db());
    janela.resize(1024, 768);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    definirPeriodo(janela, QDate(2024, 3, 1), QDate(2024, 3, 31));
    abrirRelatorios(janela, antes);
    // The second kind is opened right after the first, over the same table.
    filho<QPushButton>(janela, QStringLiteral("btnRelatorio%1").arg(depois))->click();
    auto *tabela = filho<QTableWidget>(janela, "tabelaRelatorio");
    QHeaderView *cabecalho = tabela->horizontalHeader();
    for (int c = 0; c < tabela->columnCount(); ++c) {
        // The stretched column takes the leftover width, so it has no minimum to check.
        if (cabecalho->sectionResizeMode(c) == QHeaderView::Stretch)
            continue;
        // The cast reaches QAbstractItemView::sizeHintForColumn, which is public there, to get the
        // width the column's cells need.
        const int precisa = qMax(cabecalho->sectionSizeHint(c), static_cast<QAbstractItemView *>(tabela)->sizeHintForColumn(c));
        QVERIFY2(tabela->columnWidth(c) >= precisa,
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(titulosColunas(tabela).at(c)).arg(tabela->columnWidth(c))
                                .arg(precisa)));
    }
}

// A period without sales shows each kind as its table with headers and no
// rows; a period with sales fills it again.
void TesteGestaoWidget::periodoSemDados()
{
    BdTeste bd;
    prepararRelatorio(bd);
    GestaoWidget janela(bd.db());
    janela.resize(1024, 768);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // February 2024 has no documents in the seeded data.
    definirPeriodo(janela, QDate(2024, 2, 1), QDate(2024, 2, 29));
    auto *tabela = filho<QTableWidget>(janela, "tabelaRelatorio");
    // Expected column counts per kind: VAT 4, payments 3, articles 4, operators 3.
    const int colunas[] = {4, 3, 4, 3};
    for (int tipo = 0; tipo < 4; ++tipo) {
        abrirRelatorios(janela, tipo);
        QVERIFY(tabela->isVisible());
        QCOMPARE(tabela->rowCount(), 0);
        QCOMPARE(titulosColunas(tabela).size(), colunas[tipo]);
        QCOMPARE(filho<QLabel>(janela, "lblRelResumo")->text(), QStringLiteral("0 docs · Total: €0,00"));
    }

    // Extending the end to 31 March brings in the operators report's two rows.
    filho<QDateEdit>(janela, "relAte")->setDate(QDate(2024, 3, 31));
    QCOMPARE(tabela->rowCount(), 2);
}

void TesteGestaoWidget::caixaMostraOQuadrado_data()
{
    // Each row picks one of the two check boxes to inspect.
    QTest::addColumn<bool>("noDialogo"); // a dialog in the editing form's sheet, or the reports' summary box
    QTest::newRow("Resumido dos relatórios") << false;
    QTest::newRow("formulário de edição") << true;
}

// Unticked, a check box under the window's dark sheets still shows its
// square.
void TesteGestaoWidget::caixaMostraOQuadrado()
{
    QFETCH(bool, noDialogo);
    BdTeste bd;
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    PaginasGestao::mostrarNoEcra(moldura, janela, QSize(1024, 768));
    // The dialog is a child of the window, so it sits under the window's sheets as well as its
    // own.
    QDialog dialogo(&janela);
    QCheckBox *caixa = nullptr;
    QWidget *ecra = &moldura;
    if (noDialogo) {
        // The editing form's sheet is applied to a new dialog that holds a fresh check box.
        dialogo.setStyleSheet(FolhasGestao::CSS_DIALOG_FORM);
        caixa = new QCheckBox(QStringLiteral("Ativo"));
        (new QVBoxLayout(&dialogo))->addWidget(caixa);
        dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
        ecra = &dialogo;
    } else {
        PaginasGestao::abrir(janela, GestaoWidget::PaginaRelatorios);
        caixa = filho<QCheckBox>(janela, "chkRelResumido");
    }
    // The box is unticked so the test looks at the empty square only.
    caixa->setChecked(false);
    QStyleOptionButton opcao;
    opcao.initFrom(caixa);
    // The indicator rectangle comes in the check box's own coordinates.
    const QRect quadrado = caixa->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opcao, caixa);
    const QImage imagem = ecra->grab().toImage();
    // mapTo moves the indicator into the coordinates of the grabbed widget, the frame or the
    // dialog.
    const int amplitude = amplitudeDeCor(imagem, quadrado.translated(caixa->mapTo(ecra, QPoint(0, 0))));
    // The square's edge must differ from its surroundings by a colour spread of at least 60.
    QVERIFY2(amplitude >= 60, qPrintable(QString::number(amplitude)));
}

void TesteGestaoWidget::periodoInvertido()
{
    BdTeste bd;
    prepararRelatorio(bd);
    GestaoWidget janela(bd.db());
    // The start date, 31/03, is after the end date, 01/03.
    definirPeriodo(janela, QDate(2024, 3, 31), QDate(2024, 3, 1));
    abrirRelatorios(janela, 1);
    QCOMPARE(filho<QTableWidget>(janela, "tabelaRelatorio")->rowCount(), 0);
    QCOMPARE(filho<QLabel>(janela, "lblRelResumo")->text(), QStringLiteral("0 docs · Total: €0,00"));
    // Unticking the summary asks for the per-day layout.
    filho<QCheckBox>(janela, "chkRelResumido")->setChecked(false);
    const QString html = imprimirRelatorio(janela);
    // The printout still states the period exactly as entered, but it has no table and no day
    // heading.
    QVERIFY(html.contains("31/03/2024 — 01/03/2024"));
    QVERIFY(!html.contains("<table"));
    QVERIFY(!html.contains("<h3"));
}

void TesteGestaoWidget::impressaoPorDiaEscapada()
{
    BdTeste bd;
    prepararRelatorio(bd);
    GestaoWidget janela(bd.db());
    definirPeriodo(janela, QDate(2024, 3, 1), QDate(2024, 3, 31));
    abrirRelatorios(janela, 2);
    // The per-day layout prints a section for each day that has sales.
    filho<QCheckBox>(janela, "chkRelResumido")->setChecked(false);
    QTextDocument lido;
    // The captured HTML is parsed back into a document so its plain text can be checked as a
    // reader would see it.
    lido.setHtml(imprimirRelatorio(janela));
    const QString texto = lido.toPlainText();
    QVERIFY2(texto.contains("04/03/2024") && texto.contains("06/03/2024"), qPrintable(texto));
    // 05/03 holds only the voided document, so it gets no section.
    QVERIFY(!texto.contains("05/03/2024"));
    // The plain text shows the name with its markup characters, so the HTML had them escaped.
    QVERIFY(texto.contains("Café & <Bolo>"));
    // Each day carries its own summary: 12.30 on 04/03 and 5.30 on 06/03.
    QVERIFY(texto.contains("1 docs · Total: €12,30"));
    QVERIFY(texto.contains("1 docs · Total: €5,30"));

    abrirRelatorios(janela, 3);
    // The summarised operators report prints the operator name entity-escaped, never as a raw tag.
    filho<QCheckBox>(janela, "chkRelResumido")->setChecked(true);
    const QString html = imprimirRelatorio(janela);
    QVERIFY(html.contains("Ana &lt;b&gt;"));
    QVERIFY(!html.contains("Ana <b>"));
}

void TesteGestaoWidget::impressaoParaPdf()
{
    // The PDF text is read back with the external pdftotext tool, so the test is skipped where
    // that tool is not on the path.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    BdTeste bd;
    prepararRelatorio(bd);
    GestaoWidget janela(bd.db());
    definirPeriodo(janela, QDate(2024, 3, 1), QDate(2024, 3, 31));
    abrirRelatorios(janela, 0);
    // The PDF is written in the test database's folder.
    const QString pdf = QDir(bd.pasta()).filePath("relatorio.pdf");
    // This destination prints the document into a high-resolution PDF file, instead of capturing
    // its HTML.
    Impressao::definirDestino([&pdf](QTextDocument &documento) {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        documento.print(&impressora);
        return true;
    });
    filho<QPushButton>(janela, "btnRelImprimir")->click();
    QProcess texto;
    // With "-" as its output, pdftotext writes the extracted text to standard output.
    texto.start("pdftotext", {pdf, "-"});
    // A timeout of -1 waits as long as the tool takes.
    QVERIFY(texto.waitForFinished(-1));
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    // The VAT report's title, period, a rate, an amount and the summary must all survive into the
    // PDF.
    for (const char *esperado : {"Resumo de IVA", "01/03/2024 — 31/03/2024", "23.00%", "€12,30", "2 docs · Total: €17,60"})
        QVERIFY2(lido.contains(QString::fromUtf8(esperado)), qPrintable(lido));
}

void TesteGestaoWidget::capturasDeEcra_data()
{
    // The rows come from PainelTeste::casosDeCaptura.
    PainelTeste::casosDeCaptura();
}

void TesteGestaoWidget::capturasDeEcra()
{
    // The lingua and tamanho used below come from INICIAR_CAPTURA.
    INICIAR_CAPTURA();
    BdTeste bd;
    // The language is set globally for this row, and cleanup sets it back to pt afterwards.
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    prepararRelatorio(bd);
    // Extra documents for today, one of them voided, and one for yesterday, so the dashboard and
    // documents screenshots have content.
    const int a = DocsTeste::inserirDoc(bd, {{"numero", 10}, {"tot_valor", 42.5}, {"nome_cf", "Consumidor Final"},
                                             {"contribuinte", "999999990"}, {"des_form_pag", "MB 42,50"}});
    DocsTeste::inserirPagamento(bd, a, 1, "MB", 42.5);
    const int b = DocsTeste::inserirDoc(bd, {{"numero", 11}, {"tot_valor", 7.8}, {"h_doc", "13:10:00"},
                                             {"des_form_pag", "CASH 7,80"}, {"anulado", 1}});
    DocsTeste::inserirPagamento(bd, b, 2, "CASH", 7.8);
    DocsTeste::inserirDoc(bd, {{"numero", 12}, {"tot_valor", 20.0}, {"d_doc", hoje(bd, "-1 day")}});
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(6);
    // retraduzir applies the language set above to the window's texts before anything is captured.
    janela.retraduzir();
    janela.resize(tamanho);
    // The suffix built from the size and language keeps each row's images apart.
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    PainelTeste::capturar(janela, "gestao_dashboard_" + sufixo);
    filho<QPushButton>(janela, "btnNavDocumentos")->click();
    PainelTeste::capturar(janela, "gestao_documentos_" + sufixo);
    definirPeriodo(janela, QDate(2024, 3, 1), QDate(2024, 3, 31));
    abrirRelatorios(janela, 2);
    PainelTeste::capturar(janela, "gestao_relatorios_" + sufixo);
    QVERIFY(true);
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TesteGestaoWidget)
#include "tst_GestaoWidget.moc"
