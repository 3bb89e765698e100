/*
 * Tests the cash-drawer slip dialog in its three kinds (opening, movement and closing) through the
 * HTML it generates, the lines it prints to a PDF, the widgets it builds and how its preview lays
 * out at different window widths. Helpers in the unnamed namespace build a closing summary that
 * fills every section and a long one that stresses width and length. They also list table cells
 * that end past the text and build closing HTML with fixed session data. Tests that change the
 * shop name set it in a test database, call AppFiscal::init so the dialog sees it, and set it back
 * to empty afterwards. cleanup clears the print hooks after every test.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "CaixaReciboDialog.h"
#include "I18n.h"
#include "Impressao.h"
#include "MainWindow.h"
#include "PainelTeste.h"
#include "PapelImpresso.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>
#include <memory>

namespace {
// Builds a closing summary that reaches every section: three VAT rates, two payment methods, two
// item sales, one cancelled document with lines and one without, and two cancelled orders. Some
// fields are left empty on purpose so the slip has to show a fallback for them.
CaixaResumoFecho resumoCompleto()
{
    CaixaResumoFecho r;
    r.nDocs = 3;
    r.totValor = 45.5;
    // Each entry reads as rate, base, value; the paper test expects the first as "6% €10,00
    // €0,60".
    r.porIva = {{6.0, 10.0, 0.6}, {13.5, 20.0, 2.7}, {23.0, 5.0, 1.15}};
    // The angle brackets in the second method check that it is printed literally and escaped in
    // HTML, as "<MB> 1 €15,50".
    r.porMetodo = {{"CASH", 2, 30.0}, {"<MB>", 1, 15.5}};
    // The second sale has no designation, so the slip shows its code instead, with a fractional
    // quantity: "C3 1.50 €12,00" on paper.
    r.vendasArtigos = {{"A1", "Bica & Pastel", 2, 3.0}, {"C3", "", 1.5, 12.0}};
    CaixaAnulacao comLinhas;
    comLinhas.docType = "FS";
    comLinhas.docSerie = "A";
    comLinhas.numero = 7;
    comLinhas.hDoc = "09:05:30";
    comLinhas.operador = "Ana";
    comLinhas.totValor = 100;
    // The second line's empty designation also falls back to its code, printed as "– A1 40
    // €40,00".
    comLinhas.linhas = {{"Z9", "Vinho <tinto>", 1, 60.0}, {"A1", "", 40, 40.0}};
    // This cancellation has no operator and no lines; paper shows "—" for the operator and then
    // "Sem linhas registadas.".
    CaixaAnulacao semLinhas;
    semLinhas.docType = "FR";
    semLinhas.docSerie = "B";
    semLinhas.numero = 8;
    semLinhas.hDoc = "16:30:10";
    semLinhas.totValor = 5;
    r.anulacoes = {comLinhas, semLinhas};
    // The second order has empty table, item and operator; the slip prints its time, a dash for
    // the table, its code and a dash for the operator: "12:00 — C3 2.50 —".
    r.pedidosAnulados = {{"Mesa 4", "Bife", "B7", "2025-03-10 21:07:45", "Rui", 1},
                         {"", "", "C3", "2025-03-10 12:00:00", "", 2.5}};
    return r;
}

// A long day: 150-character names, with blanks and without, everywhere a
// name stands, and 300 cancelled documents of three lines each.
CaixaResumoFecho resumoLongo()
{
    // A 15-character phrase repeated ten times gives 150 characters that can wrap at blanks.
    const QString comBrancos = QStringLiteral("Maria Fernanda ").repeated(10);
    // 150 characters with no blank, so a table cell holding it cannot wrap at a space.
    const QString semBrancos = QString(150, QLatin1Char('W'));
    CaixaResumoFecho r = resumoCompleto();
    r.porMetodo.append({semBrancos, 1, 1.0});
    r.vendasArtigos.append({"L1", comBrancos, 1, 1.0});
    r.vendasArtigos.append({"L2", semBrancos, 1, 1.0});
    r.pedidosAnulados.append({comBrancos, semBrancos, "L1", "2025-03-10 21:07:45", comBrancos, 1});
    // Drops the two cancellations inherited from resumoCompleto so only the 300 built below
    // remain.
    r.anulacoes.clear();
    for (int i = 0; i < 300; ++i) {
        CaixaAnulacao a;
        a.docType = "FS";
        a.docSerie = "260001A";
        // Numbers run from 31 to 330 and values from 25 to 324, so no two documents are the same.
        a.numero = 31 + i;
        a.hDoc = "12:00:00";
        // Odd indices get the name with blanks and even ones the name without, so both kinds
        // alternate down the list.
        a.operador = i % 2 ? comBrancos : semBrancos;
        a.totValor = 25.0 + i;
        a.linhas = {{"A1", comBrancos, 1, 8.0}, {"A2", semBrancos, 2, 9.0}, {"A3", "Bica", 1, 0.8}};
        r.anulacoes.append(a);
    }
    return r;
}

// The cells of the document's tables whose text, with their padding, ends
// past the document's text, each with how far past.
QStringList celulasForaDoTexto(const QTextDocument &documento)
{
    QAbstractTextDocumentLayout *disposicao = documento.documentLayout();
    // Forces the whole document to be laid out, so the block rectangles read below are final and
    // not estimates.
    disposicao->documentSize(); // laid out to its foot
    // The right edge of the text area. For example, a page width of 400 with a margin of 4 gives
    // 396.
    const double fim = documento.pageSize().width() - documento.documentMargin();
    QStringList fora;
    // Only tables that sit directly in the root frame are visited; a table nested inside another
    // frame is not checked.
    for (QTextFrame *quadro : documento.rootFrame()->childFrames()) {
        auto *tabela = qobject_cast<QTextTable *>(quadro);
        if (!tabela)
            continue;
        for (int r = 0; r < tabela->rows(); ++r) {
            // Only the last column is measured, since its cell is the one whose right edge can
            // pass the text.
            const QTextTableCell celula = tabela->cellAt(r, tabela->columns() - 1);
            const QTextTableCellFormat formato = celula.format().toTableCellFormat();
            // Uses the cell's own right padding when it sets one, and otherwise the padding that
            // the table gives every cell.
            const double folga = formato.hasProperty(QTextFormat::TableCellRightPadding) ? formato.rightPadding()
                                                                                        : tabela->format().cellPadding();
            const QTextBlock bloco = celula.firstCursorPosition().block();
            // For example, a block ending at 393.5 with padding 3 against an edge of 396 gives
            // 0.5, which is reported as past.
            const double alem = disposicao->blockBoundingRect(bloco).right() + folga - fim;
            // Only a strictly positive overhang counts, so a cell ending exactly at the edge
            // passes.
            if (alem > 0)
                fora << QStringLiteral("'%1' %2 px past").arg(bloco.text()).arg(alem);
        }
    }
    return fora;
}

// Builds a closing dialog for session 12 with expected balance 50 and counted 45, and returns its
// HTML. The difference defaults to −5 and can be changed through the last argument. The dialog is
// a temporary with no parent and is gone once the HTML is taken.
QString fecho(const CaixaResumoFecho &resumo, bool comContagem, double diferenca = -5.0)
{
    return CaixaReciboDialog(12, "Ana", "2025-03-10 10:00:00", "Rui", "2025-03-10 22:00:00", resumo, 50.0,
                             comContagem, 45.0, diferenca, nullptr)
        .gerarHTML();
}
}

// QTest runs each private slot as a test function; each slot ending in _data supplies the rows for
// the slot of the same name.
class TesteCaixaReciboDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void talaoDeAbertura();
    void talaoDeMovimento_data();
    void talaoDeMovimento();
    void talaoDeFechoCompleto();
    void talaoNoPapel_data();
    void talaoNoPapel();
    void talaoDeFechoSemVendas();
    void fechoSemContagem();
    void textosDeForaSaoEscapados();
    void nomeDaLojaOuMarca();
    void janelaEImpressao();
    void anuladosNoEcra_data();
    void anuladosNoEcra();
    void abreNoInicio_data();
    void abreNoInicio();
    void nadaMaisLargoQueAVista_data();
    void nadaMaisLargoQueAVista();
    void tabelasDentroDoTexto_data();
    void tabelasDentroDoTexto();
    void dispostoUmaVezPorLargura_data();
    void dispostoUmaVezPorLargura();
    void capturas_data();
    void capturas();
};

// Runs after every test function. It empties the print destination and print choice so that a hook
// set by one test does not reach the next, such as janelaEImpressao's lambda that captures a local
// by reference.
void TesteCaixaReciboDialog::cleanup()
{
    Impressao::definirDestino({});
    Impressao::definirEscolha({});
}

// The opening slip checks the document head (the doctype after a newline, the UTF-8 charset, the
// body and signature styles) and then its exact tail. The amount must be written with a decimal
// comma and the euro sign.
void TesteCaixaReciboDialog::talaoDeAbertura()
{
    const QString html = CaixaReciboDialog(3, "Ana", "10/03/2025 09:05:30", 50.0, nullptr).gerarHTML();
    QVERIFY(html.startsWith("\n<!DOCTYPE html>"));
    QVERIFY(html.contains("<meta charset=\"utf-8\">"));
    QVERIFY(html.contains("body { font-family: 'Courier New', Courier, monospace; font-size: 13px; "
                          "margin: 0; padding: 20px 30px; color: #111; background: white; }"));
    QVERIFY(html.contains(".assinatura { margin-top: 55px; }\n"
                          ".assinatura-linha { border-top: 1px solid #333; padding: 4px 0 0 0; }"));
    QVERIFY(html.endsWith("</body></html>"));
    // Unlike the movement slip, the opening slip's body has no signature table between the last
    // rule and the footer.
    const QString corpo =
        "<div class=\"center bold\" style=\"font-size:15px;\">ABERTURA DE CAIXA #3</div>\n"
        "<hr class=\"dash\">\n"
        "<div class=\"small\">Aberta por: Ana</div>\n"
        "<div class=\"small\">Data/Hora: 10/03/2025 09:05:30</div>\n"
        "<hr class=\"dash\">\n"
        "<div class=\"right total-row\">Fundo de maneio: €50,00</div>\n"
        "<hr class=\"dash\">\n"
        "<div class=\"center small\" style=\"margin-top: 10px;\">Documento interno — sem valor fiscal</div>\n"
        "</body></html>";
    QVERIFY2(html.endsWith(corpo), qPrintable(html));
}

// Each row gives a movement type, its reason, the title expected for session 3, and the reason
// line expected in the body, which is empty when there is no reason.
void TesteCaixaReciboDialog::talaoDeMovimento_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("linhaMotivo");
    QTest::newRow("sangria sem motivo") << "Sangria" << "" << "SANGRIA DE CAIXA #3" << "";
    QTest::newRow("saida com motivo") << "Saída" << "Gás" << "SAÍDA DE CAIXA #3"
                                      << "<div class=\"small\">Motivo: Gás</div>\n";
}

// A movement slip carries the operator, the time, the reason line only when there is a reason, the
// amount and a signature table.
void TesteCaixaReciboDialog::talaoDeMovimento()
{
    QFETCH(QString, tipo);
    QFETCH(QString, motivo);
    QFETCH(QString, titulo);
    QFETCH(QString, linhaMotivo);
    const QString html = CaixaReciboDialog(3, tipo, "Ana", "10/03/2025 11:00:00", 20.0, motivo, nullptr).gerarHTML();
    const QString corpo =
        "<div class=\"center bold\" style=\"font-size:15px;\">" + titulo + "</div>\n"
        "<hr class=\"dash\">\n"
        "<div class=\"small\">Operador: Ana</div>\n"
        "<div class=\"small\">Data/Hora: 10/03/2025 11:00:00</div>\n"
        + linhaMotivo +
        "<hr class=\"dash\">\n"
        "<div class=\"right total-row\">Valor: €20,00</div>\n"
        "<hr class=\"dash\">\n"
        "<div style=\"margin-top: 10px;\"><table width=\"100%\" class=\"assinatura\"><tr>"
        "<td class=\"assinatura-linha\">Assinatura</td></tr></table></div>\n"
        "<div class=\"center small\" style=\"margin-top: 10px;\">Documento interno — sem valor fiscal</div>\n"
        "</body></html>";
    QVERIFY2(html.endsWith(corpo), qPrintable(html));
    // The reason label appears exactly when the reason is non-empty, and nowhere else in the
    // document.
    QCOMPARE(html.contains("Motivo:"), !motivo.isEmpty());
}

// Each part is searched for from the end of the one before, so a missing section or one out of
// order fails with that part's text.
void TesteCaixaReciboDialog::talaoDeFechoCompleto()
{
    const QString html = fecho(resumoCompleto(), true);
    const QStringList partes{
        "<div class=\"center bold\" style=\"font-size:15px;\">FECHO DE CAIXA #12</div>",
        "<div class=\"small\">Aberta por: Ana &middot; 2025-03-10 10:00:00</div>",
        "<div class=\"small\">Fechada por: Rui &middot; 2025-03-10 22:00:00</div>",
        "<div class=\"right total-row\">TOTAL VENDAS: €45,50</div>",
        "<div class=\"right small\">3 documento(s)</div>",
        "<div class=\"bold small\" style=\"margin-bottom:4px;\">Vendas por Artigo</div>",
        "<div class=\"bold small\" style=\"margin-bottom:4px;\">Anulações de Documentos</div>",
        "<div class=\"bold small\" style=\"margin-bottom:4px;\">Artigos Anulados (pedidos)</div>",
        "<div class=\"right\">Saldo esperado: €50,00</div>\n"
        "<div class=\"right\">Saldo contado: €45,00</div>\n"
        "<div class=\"right bold\">Diferença: €-5,00</div>\n"
        "<div class=\"center small\" style=\"margin-top: 10px;\">Documento interno — sem valor fiscal</div>\n"
        "</body></html>"};
    int desde = 0;
    for (const QString &parte : partes) {
        const int onde = html.indexOf(parte, desde);
        QVERIFY2(onde >= 0, qPrintable("em falta ou fora de ordem: " + parte));
        // The next search starts where this part ends. For example, a part found at 100 with
        // length 20 moves the start to 120.
        desde = onde + parte.size();
    }
    // With sales present, the empty-period notice must not appear.
    QVERIFY(!html.contains("Sem vendas no período."));
}

// Each row gives the slip kind and the exact text lines the PDF must hold, in order. Rates and
// quantities use a decimal point, while money uses a comma.
void TesteCaixaReciboDialog::talaoNoPapel_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QStringList>("linhas"); // printed lines, in this order, word for word
    QTest::newRow("abertura") << "abertura"
                              << QStringList{"ABERTURA DE CAIXA #3", "Aberta por: Ana", "Data/Hora: 10/03/2025 09:05:30",
                                             "Fundo de maneio: €50,00", "Documento interno — sem valor fiscal"};
    QTest::newRow("saída") << "saida"
                           << QStringList{"SAÍDA DE CAIXA #3", "Operador: Ana", "Data/Hora: 10/03/2025 11:00:00",
                                          "Motivo: Gás <fatura>", "Valor: €20,00", "Assinatura",
                                          "Documento interno — sem valor fiscal"};
    QTest::newRow("fecho") << "fecho"
                           << QStringList{"FECHO DE CAIXA #12",
                                          "Aberta por: Ana · 2025-03-10 10:00:00",
                                          "Fechada por: Rui · 2025-03-10 22:00:00",
                                          "IVA Base Valor",
                                          "6% €10,00 €0,60",
                                          "13.5% €20,00 €2,70",
                                          "23% €5,00 €1,15",
                                          "TOTAL VENDAS: €45,50",
                                          "3 documento(s)",
                                          "Método Nº Total",
                                          "CASH 2 €30,00",
                                          "<MB> 1 €15,50",
                                          "Vendas por Artigo",
                                          "Artigo Qtd Total",
                                          "Bica & Pastel 2 €3,00",
                                          "C3 1.50 €12,00",
                                          "Anulações de Documentos",
                                          "Doc Hora Valor Operador",
                                          "FS A/7 09:05 €100,00 Ana",
                                          "– Vinho <tinto> 1 €60,00",
                                          "– A1 40 €40,00",
                                          "FR B/8 16:30 €5,00 —",
                                          "Sem linhas registadas.",
                                          "Artigos Anulados (pedidos)",
                                          "Hora Mesa Artigo Qtd Operador",
                                          "21:07 Mesa 4 Bife 1 Rui",
                                          "12:00 — C3 2.50 —",
                                          "Saldo esperado: €50,00",
                                          "Saldo contado: €45,00",
                                          "Diferença: €-5,00",
                                          "Documento interno — sem valor fiscal"};
}

// The slip as printed on A4 through its print button: every row of every
// table on one line, its cells in order, and outside texts as they came.
void TesteCaixaReciboDialog::talaoNoPapel()
{
    QFETCH(QString, tipo);
    QFETCH(QStringList, linhas);
    // Without the PDF text reader the printed lines cannot be read back, so the row is skipped
    // rather than failed.
    if (!PapelImpresso::leitorPresente())
        QSKIP("pdftotext is not installed (tools/dependencias.sh)");
    // The movement slip's reason holds angle brackets to check that markup characters reach paper
    // as plain text.
    std::unique_ptr<CaixaReciboDialog> recibo;
    if (tipo == "abertura")
        recibo = std::make_unique<CaixaReciboDialog>(3, "Ana", "10/03/2025 09:05:30", 50.0, nullptr);
    else if (tipo == "saida")
        recibo = std::make_unique<CaixaReciboDialog>(3, "Saída", "Ana", "10/03/2025 11:00:00", 20.0, "Gás <fatura>",
                                                     nullptr);
    else
        recibo = std::make_unique<CaixaReciboDialog>(12, "Ana", "2025-03-10 10:00:00", "Rui", "2025-03-10 22:00:00",
                                                     resumoCompleto(), 50.0, true, 45.0, -5.0, nullptr);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath("talao.pdf");
    // Sends the next print to an A4 PDF file inside the temporary folder, which is removed when
    // the test ends.
    PapelImpresso::escolherPdf(pdf, QPageSize(QPageSize::A4), false);
    QPushButton *imprimir = nullptr;
    // The print button is found by its translated label; if several matched, the last one found
    // would be used.
    for (QPushButton *b : recibo->findChildren<QPushButton *>())
        if (b->text() == t("receipt.imprimir"))
            imprimir = b;
    QVERIFY(imprimir);
    imprimir->click();
    // Reads the PDF's words back and joins them into lines, so each entry stands for one printed
    // line.
    const QStringList impressas = PapelImpresso::linhasDeTexto(PapelImpresso::lerPalavras(pdf));
    QVERIFY(!impressas.isEmpty());
    int desde = 0;
    for (const QString &linha : linhas) {
        // indexOf matches whole entries only, so each expected text must be an entire printed line
        // and not part of one.
        const int onde = impressas.indexOf(linha, desde);
        QVERIFY2(onde >= 0, qPrintable("not printed as one line, or out of order: " + linha + "\n"
                                       + impressas.join('\n')));
        // Other printed lines may fall between the expected ones, but those expected must come in
        // the given order.
        desde = onde + 1;
    }
}

// With an empty summary, the VAT and method tables keep their header rows and no data rows. Totals
// read zero, the empty-period notice follows, and the item, cancellation and order sections are
// left out.
void TesteCaixaReciboDialog::talaoDeFechoSemVendas()
{
    const QString html = fecho(CaixaResumoFecho(), true);
    QVERIFY(html.contains("<table width=\"100%\"><tr><th class=\"left\">IVA</th><th class=\"right\">Base</th>"
                          "<th class=\"right\">Valor</th></tr>\n</table>\n<hr class=\"dash\">"));
    QVERIFY(html.contains("<th class=\"right\">Total</th></tr>\n</table>\n<hr class=\"dash\">"));
    QVERIFY(html.contains("<div class=\"right total-row\">TOTAL VENDAS: €0,00</div>\n"
                          "<div class=\"right small\">0 documento(s)</div>"));
    QVERIFY(html.contains("<div class=\"center small\" style=\"color:#777;\">Sem vendas no período.</div>\n"
                          "<hr class=\"dash\">"));
    QVERIFY(!html.contains(">Artigo<"));
    QVERIFY(!html.contains("Anulações de Documentos"));
    QVERIFY(!html.contains("Artigos Anulados"));
    QCOMPARE(html.count("<hr class=\"dash\">"), 7); // shop, title, session, VAT, totals, methods, items
}

// Without a cash count, only the expected balance is shown; the counted balance and the difference
// lines are absent.
void TesteCaixaReciboDialog::fechoSemContagem()
{
    const QString html = fecho(CaixaResumoFecho(), false);
    QVERIFY(html.contains("Saldo esperado: €50,00"));
    QVERIFY(!html.contains("Saldo contado"));
    QVERIFY(!html.contains("Diferença"));
}

// Names, dates, labels, designations and table names come from outside:
// none may add markup to the receipt.
void TesteCaixaReciboDialog::textosDeForaSaoEscapados()
{
    // The same marker goes into every outside text. Its raw form must never appear, and its
    // escaped form must be counted to show that each field was escaped.
    const QString marca = "<i>x</i>&";
    const QString escapado = "&lt;i&gt;x&lt;/i&gt;&amp;";
    CaixaResumoFecho r;
    r.porMetodo = {{marca, 1, 1.0}};
    r.vendasArtigos = {{"c", marca, 1, 1.0}};
    CaixaAnulacao a;
    a.docType = marca;
    a.docSerie = marca;
    a.operador = marca;
    a.linhas = {{"c", marca, 1, 1.0}};
    r.anulacoes = {a};
    r.pedidosAnulados = {{marca, marca, "c", "2025-03-10 21:07:45", marca, 1}};
    const QString html =
        CaixaReciboDialog(1, marca, marca, marca, marca, r, 0, false, 0, 0, nullptr).gerarHTML();
    QVERIFY(!html.contains(marca));
    // Thirteen fields carry the marker: opener, opening time, closer, closing time, one method,
    // one sale, the document's type, series and operator, one line designation, and the order's
    // table, item and operator.
    QCOMPARE(html.count(escapado), 13);

    const QString mov = CaixaReciboDialog(1, "Saída", marca, marca, 1.0, marca, nullptr).gerarHTML();
    QVERIFY(!mov.contains(marca));
    // Three fields here: operator, date/time and reason; the type is a plain word.
    QCOMPARE(mov.count(escapado), 3);
    const QString abertura = CaixaReciboDialog(1, marca, marca, 1.0, nullptr).gerarHTML();
    QVERIFY(!abertura.contains(marca));
    // Two fields here: operator and date/time.
    QCOMPARE(abertura.count(escapado), 2);
}

void TesteCaixaReciboDialog::nomeDaLojaOuMarca()
{
    // AppFiscal::init is called after each config change so that the dialog reads the new shop
    // name.
    BdTeste bd;
    bd.db()->configSet("loja_nome", "");
    AppFiscal::init(bd.db());
    const QString logo = "<div class=\"center\"><div class=\"logo\">%1</div>\n</div>\n<hr class=\"dash\">";
    // With an empty shop name, the header shows AppFiscal::marca() in the logo block.
    QVERIFY(CaixaReciboDialog(1, "Ana", "", 0, nullptr).gerarHTML().contains(logo.arg(AppFiscal::marca())));
    bd.db()->configSet("loja_nome", "Tasca <Rio>");
    AppFiscal::init(bd.db());
    // A set shop name replaces the brand in the logo block and is escaped like every other outside
    // text.
    QVERIFY(CaixaReciboDialog(1, "Ana", "", 0, nullptr).gerarHTML().contains(logo.arg("Tasca &lt;Rio&gt;")));
    // Restores the empty name so later tests get the brand again.
    bd.db()->configSet("loja_nome", "");
    AppFiscal::init(bd.db());
}

// Under the main window's style, which the slip inherits: print 34 high, close
// a square of 34.
void TesteCaixaReciboDialog::janelaEImpressao()
{
    // The dialog is parented to a widget with the main window's style sheet so that it inherits
    // that style.
    QWidget principal;
    principal.setStyleSheet(MainWindow::estiloGlobal());
    CaixaReciboDialog recibo(12, "Ana", "a", "Rui", "f", resumoCompleto(), 50, true, 45, -5, &principal);
    QCOMPARE(recibo.minimumSize(), QSize(480, 680));
    QVERIFY(recibo.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(recibo.isModal());
    // The closing dialog has exactly two labels: the icon first, then the translated closing
    // title.
    QStringList rotulos;
    for (const QLabel *r : recibo.findChildren<QLabel *>())
        rotulos << r->text();
    QCOMPARE(rotulos, (QStringList{"🧾", t("caixa.recibo_titulo_fecho")}));
    QVERIFY(recibo.findChild<QTextBrowser *>()->toPlainText().contains("FECHO DE CAIXA #12"));

    QString impresso;
    // Printing goes to this lambda instead of a printer; it keeps the document's plain text and
    // reports success.
    Impressao::definirDestino([&impresso](QTextDocument &documento) {
        impresso = documento.toPlainText();
        return true;
    });
    QPushButton *imprimir = nullptr;
    QPushButton *fechar = nullptr;
    for (QPushButton *b : recibo.findChildren<QPushButton *>()) {
        if (b->text() == t("receipt.imprimir"))
            imprimir = b;
        if (b->text() == "✕")
            fechar = b;
    }
    QVERIFY(imprimir && fechar);
    // Button sizes are checked only once the window is exposed, after style and layout have
    // applied.
    recibo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recibo));
    QCOMPARE(imprimir->height(), 34);
    QCOMPARE(fechar->size(), QSize(34, 34));
    imprimir->click();
    QVERIFY(impresso.contains("FECHO DE CAIXA #12"));
    QVERIFY(impresso.contains("Diferença: €-5,00"));
    QVERIFY(recibo.isVisible()); // printing leaves the receipt open
    fechar->click();
    // Closing with ✕ ends the dialog as accepted.
    QCOMPARE(recibo.result(), int(QDialog::Accepted));

    CaixaReciboDialog abertura(1, "Ana", "", 0, nullptr);
    // For the other kinds, the second label holds their own translated title.
    QVERIFY(abertura.findChildren<QLabel *>().value(1)->text() == t("caixa.recibo_titulo_abertura"));
    CaixaReciboDialog movimento(1, "Sangria", "Ana", "", 1, "", nullptr);
    QVERIFY(movimento.findChildren<QLabel *>().value(1)->text() == t("caixa.recibo_titulo_movimento"));
}

void TesteCaixaReciboDialog::anuladosNoEcra_data()
{
    // A short series fits beside the time at both widths; the long series fits only at 1024 px,
    // not at 480.
    QTest::addColumn<QString>("serie");
    QTest::addColumn<int>("largura");
    QTest::addColumn<bool>("umaLinha");
    // A series kept whole, as long as a shop may name one.
    const QString longa = QStringLiteral("260001A-ESPLANADA-MIRADOURO");
    QTest::newRow("a short series, 480 px") << "A" << 480 << true;
    QTest::newRow("a short series, 1024 px") << "A" << 1024 << true;
    QTest::newRow("a long series, 480 px") << longa << 480 << false;
    QTest::newRow("a long series, 1024 px") << longa << 1024 << true;
}

// The preview sets a cancelled document's number, time, value and operator
// on one row where its width holds them, as paper does; where it does not,
// the number takes a row of its own.
void TesteCaixaReciboDialog::anuladosNoEcra()
{
    // The test finds the cancelled document's number in the preview's document. If its cell spans
    // a single column, it reads the first block of the next cell in that row. The number stands on
    // one row with the time exactly when that text is the time cut to hours and minutes.
    QFETCH(QString, serie);
    QFETCH(int, largura);
    QFETCH(bool, umaLinha);
    CaixaResumoFecho resumo = resumoCompleto();
    resumo.anulacoes.first().docSerie = serie;
    CaixaReciboDialog recibo(12, "Ana", "a", "Rui", "f", resumo, 50, true, 45, -5, nullptr);
    // The width is set before showing so that the first layout uses it; the QCOMPARE then confirms
    // the window took that width.
    recibo.resize(largura, 680);
    recibo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recibo));
    auto *preview = recibo.findChild<QTextBrowser *>();
    QVERIFY(preview);
    QCOMPARE(recibo.width(), largura);

    const QTextCursor numero = preview->document()->find("FS " + serie + "/7");
    QVERIFY(!numero.isNull());
    QTextTable *tabela = numero.currentTable();
    QVERIFY(tabela);
    const QTextTableCell celula = tabela->cellAt(numero);
    QString aoLado;
    // When the number's cell spans several columns it has a row of its own, aoLado stays empty,
    // and the check expects false.
    if (celula.columnSpan() == 1) {
        QTextCursor hora = tabela->cellAt(celula.row(), celula.column() + 1).firstCursorPosition();
        // Selecting to the end of the block gives the cell's first line, here "09:05" from the
        // document's "09:05:30".
        hora.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        aoLado = hora.selectedText();
    }
    QCOMPARE(aoLado == "09:05", umaLinha);
    // The slip's foot is still there whichever way the rows were set out.
    QVERIFY(preview->toPlainText().contains("Diferença: €-5,00"));
}

void TesteCaixaReciboDialog::abreNoInicio_data()
{
    QTest::addColumn<QString>("serie"); // of the first cancelled document; none when empty
    QTest::newRow("no cancelled document") << "";
    QTest::newRow("the number beside the time") << "A";
    QTest::newRow("the number on its own row") << "260001A-ESPLANADA-MIRADOURO";
}

// A slip taller than the preview opens at its top, its title in view,
// however its rows were set out for the preview's width.
void TesteCaixaReciboDialog::abreNoInicio()
{
    QFETCH(QString, serie);
    CaixaResumoFecho resumo = resumoCompleto();
    if (serie.isEmpty())
        resumo.anulacoes.clear();
    else
        resumo.anulacoes.first().docSerie = serie;
    CaixaReciboDialog recibo(12, "Ana", "a", "Rui", "f", resumo, 50, true, 45, -5, nullptr);
    recibo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recibo));
    QScrollBar *barra = recibo.findChild<QTextBrowser *>()->verticalScrollBar();
    QVERIFY(barra->maximum() > 0);
    QCOMPARE(barra->value(), 0);
}

// Each width is paired with a second one it moves to. The last pair goes from 1920 down to 480, so
// shrinking is covered too. Every pair runs for short names and for the long day.
void TesteCaixaReciboDialog::nadaMaisLargoQueAVista_data()
{
    QTest::addColumn<bool>("longo");
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("outraLargura");
    for (const bool longo : {false, true}) {
        for (const auto &[largura, outra] : {std::pair{480, 900}, {900, 1024}, {1024, 1280}, {1280, 1920}, {1920, 480}})
            QTest::addRow("%s, %d px, then %d px", longo ? "long names, 300 cancelled" : "short names", largura, outra)
                << longo << largura << outra;
    }
}

// The whole slip stands inside the preview: no sideways scrolling at any
// width, opened at it or come to it, with the scroll bar a long slip shows.
void TesteCaixaReciboDialog::nadaMaisLargoQueAVista()
{
    // The long case uses a 150-character shop name and an operator of 153 characters, nine
    // repeated seventeen times, in both operator fields.
    QFETCH(bool, longo);
    QFETCH(int, largura);
    QFETCH(int, outraLargura);
    BdTeste bd;
    bd.db()->configSet("loja_nome", longo ? QString(150, QLatin1Char('M')) : QString("Tasca"));
    AppFiscal::init(bd.db());
    // The guard restores the shop name when the function returns, including the early return after
    // a failed QVERIFY.
    const auto repor = qScopeGuard([&bd] {
        bd.db()->configSet("loja_nome", "");
        AppFiscal::init(bd.db());
    });
    const QString operador = longo ? QStringLiteral("Ana Rita ").repeated(17) : QStringLiteral("Ana");
    CaixaReciboDialog recibo(12, operador, "2025-03-10 10:00:00", operador, "2025-03-10 22:00:00",
                             longo ? resumoLongo() : resumoCompleto(), 50, true, 45, -5, nullptr);
    auto *preview = recibo.findChild<QTextBrowser *>();
    QVERIFY(preview);
    recibo.resize(largura, 680);
    recibo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recibo));
    for (const int w : {largura, outraLargura}) {
        recibo.resize(w, 680);
        QCoreApplication::processEvents();
        QCOMPARE(recibo.width(), w);
        // The vertical bar must be shown at each width, since these slips are taller than the
        // view.
        QVERIFY(preview->verticalScrollBar()->isVisible());
        const QSizeF inteiro = preview->document()->documentLayout()->documentSize(); // laid out to its foot
        // The width is rounded up, so 460.3 counts as 461. It passes in a 461 px viewport, while
        // 461.2 would count as 462 and fail.
        QVERIFY2(std::ceil(inteiro.width()) <= preview->viewport()->width(),
                 qPrintable(QString("%1 px wide in a view of %2 px").arg(inteiro.width()).arg(preview->viewport()->width())));
        // A second round of events lets the scroll bar ranges follow the layout just forced before
        // the horizontal bar is read.
        QCoreApplication::processEvents();
        QCOMPARE(preview->horizontalScrollBar()->maximum(), 0);
    }
    QVERIFY(preview->toPlainText().contains("Diferença: €-5,00"));
}

// Each row tests four widths in a row; the long day is checked only from 1277 px.
void TesteCaixaReciboDialog::tabelasDentroDoTexto_data()
{
    QTest::addColumn<bool>("longo");
    QTest::addColumn<int>("largura"); // the first of four in a row
    for (const int largura : {480, 1024, 1277})
        QTest::addRow("short names, %d px and the next three", largura) << false << largura;
    QTest::newRow("long names, 300 cancelled, 1277 px and the next three") << true << 1277;
}

// Every table of the slip ends within its text, whatever the width. Left to
// share a table's width in fractions of a pixel, Qt rounded each column on its
// own and a table stood a pixel past the text at about two widths in five;
// taking it for a table too wide, Qt measured every cell of it again, and a
// long slip took half as long again to take a new width.
void TesteCaixaReciboDialog::tabelasDentroDoTexto()
{
    QFETCH(bool, longo);
    QFETCH(int, largura);
    CaixaReciboDialog recibo(12, "Ana", "a", "Rui", "f", longo ? resumoLongo() : resumoCompleto(), 50, true, 45, -5,
                             nullptr);
    auto *preview = recibo.findChild<QTextBrowser *>();
    QVERIFY(preview);
    recibo.resize(largura, 680);
    recibo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recibo));
    // Four consecutive widths, for example 1277 to 1280, catch an overhang that shows only at some
    // widths.
    for (int w = largura; w < largura + 4; ++w) {
        recibo.resize(w, 680);
        QCoreApplication::processEvents();
        QCOMPARE(recibo.width(), w);
        const QStringList fora = celulasForaDoTexto(*preview->document());
        QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("at %1 px: ").arg(w) + fora.join(QLatin1Char('\n'))));
    }
}

// The series column doubles as a switch: empty means no cancellations, "*" means the long day,
// "abertura" means an opening slip, and any other text is the first cancellation's series.
void TesteCaixaReciboDialog::dispostoUmaVezPorLargura_data()
{
    QTest::addColumn<QString>("serie"); // of the first cancelled document; none when empty, "*" a long day
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("outraLargura");
    const QString longa = QStringLiteral("260001A-ESPLANADA-MIRADOURO");
    QTest::newRow("no cancelled document") << "" << 1024 << 1280;
    QTest::newRow("the number beside the time") << "A" << 1024 << 480;
    QTest::newRow("the number takes its own row") << longa << 1024 << 480;
    QTest::newRow("the number back beside the time") << longa << 480 << 1024;
    QTest::newRow("300 cancelled documents") << "*" << 1024 << 1280;
    QTest::newRow("an opening slip, shorter than the view") << "abertura" << 1024 << 1280;
}

// The preview lays the slip out once when it opens and once for each new
// width, whichever rows the width takes, and not at all for a width it
// already has: each layout of a long slip freezes the window.
void TesteCaixaReciboDialog::dispostoUmaVezPorLargura()
{
    QFETCH(QString, serie);
    QFETCH(int, largura);
    QFETCH(int, outraLargura);
    // For "abertura" the summary is still set up, but it goes unused, since the opening dialog
    // takes none.
    CaixaResumoFecho resumo = serie == "*" ? resumoLongo() : resumoCompleto();
    if (serie.isEmpty())
        resumo.anulacoes.clear();
    else if (serie != "*")
        resumo.anulacoes.first().docSerie = serie;
    const bool abertura = serie == "abertura";
    std::unique_ptr<CaixaReciboDialog> dialogo =
        abertura ? std::make_unique<CaixaReciboDialog>(3, "Ana", "10/03/2025 09:05:30", 50.0, nullptr)
                 : std::make_unique<CaixaReciboDialog>(12, "Ana", "a", "Rui", "f", resumo, 50, true, 45, -5, nullptr);
    CaixaReciboDialog &recibo = *dialogo;
    auto *preview = recibo.findChild<QTextBrowser *>();
    QVERIFY(preview);
    QAbstractTextDocumentLayout *disposicao = preview->document()->documentLayout();
    QSignalSpy vezes(disposicao, &QAbstractTextDocumentLayout::update); // once each time it is set out anew
    // Flushes events, forces the layout to the document's end, and flushes again, so that a
    // pending layout is counted now. It then clears the spy so that each step is counted on its
    // own.
    const auto dispostas = [&] {
        QCoreApplication::processEvents();
        disposicao->documentSize(); // to its foot, so nothing is left to lay out later
        QCoreApplication::processEvents();
        const int n = int(vezes.count());
        vezes.clear();
        return n;
    };
    recibo.resize(largura, 680);
    recibo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recibo));
    // Opening lays the slip out once.
    QCOMPARE(dispostas(), 1);
    recibo.resize(outraLargura, 680);
    // A new width costs exactly one more layout.
    QCOMPARE(dispostas(), 1);
    recibo.resize(outraLargura, 720);
    // A change of height alone must cause no layout at all.
    QCOMPARE(dispostas(), 0);
    // Only the opening slip is shorter than the view and shows no vertical bar; every slip stays
    // at its top after the resizes.
    QCOMPARE(preview->verticalScrollBar()->isVisible(), !abertura);
    QCOMPARE(preview->verticalScrollBar()->value(), 0);
}

// The capture rows come from PainelTeste and are shared with the other panels' capture tests.
void TesteCaixaReciboDialog::capturas_data()
{
    PainelTeste::casosDeCaptura();
}

// The three slips over the main window, with its style and its room under the
// header.
void TesteCaixaReciboDialog::capturas()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    // A long shop name with accented letters, to see how the header takes it.
    bd.db()->configSet("loja_nome", "Restaurante Panorâmico do Miradouro");
    AppFiscal::init(bd.db());
    JanelaDeCaptura captura(bd.db(), tamanho, lingua);
    QVERIFY(captura.mostrada());
    MainWindow &janela = captura.janela();
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    const QString operador = "Maria da Conceição Albuquerque";
    // Large amounts, a long operator name and a long reason show how the slips take wide values
    // over the main window.
    CaixaReciboDialog abertura(12, operador, "10/03/2025 10:00:00", 99999.99, &janela);
    PainelTeste::capturar(abertura, "CaixaReciboDialog_abertura_" + sufixo);
    CaixaReciboDialog movimento(12, "Saída", operador, "10/03/2025 15:00:00", 1234.5,
                                "Pagamento ao fornecedor de gás e de água engarrafada", &janela);
    PainelTeste::capturar(movimento, "CaixaReciboDialog_movimento_" + sufixo);
    CaixaReciboDialog fecho(12, operador, "2025-03-10 10:00:00", "Rui", "2025-03-10 22:00:00", resumoCompleto(), 50,
                            true, 45, -5, &janela);
    PainelTeste::capturar(fecho, "CaixaReciboDialog_fecho_" + sufixo);
}

// QTEST_MAIN supplies main() and runs the slots. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TesteCaixaReciboDialog)
#include "tst_CaixaReciboDialog.moc"
