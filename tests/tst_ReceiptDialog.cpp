/*
 * Tests what ReceiptDialog produces: its receipt HTML, its QR image, the printed page and the
 * window itself. The helpers build item lines and a baseline finished sale, write shop settings
 * and then reinitialise AppFiscal, fetch the image the dialog registers as resource "qr", and
 * check that fragments appear in order. init fixes the clock at 02/05/2026 09:00, so any text that
 * falls back to "now" shows that moment and never the sale's own 14/03/2026. cleanup frees the
 * clock and clears the print destination and printer choice hooks. The printing tests send output
 * to PDF and read it back with pdftotext.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "I18n.h"
#include "Impressao.h"
#include "LeitorQr.h"
#include "MainWindow.h"
#include "PainelTeste.h"
#include "PapelImpresso.h"
#include "ReceiptDialog.h"
#include "Relogio.h"

#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

namespace {
// Builds one order line; the rate defaults to 23, and an artigoId of 0 stands for a line with no
// article, which never merges with another line.
ItemComanda linha(int artigoId, const QString &designacao, double qtd, double preco, double iva = 23)
{
    ItemComanda i;
    i.artigoId = artigoId;
    i.designacao = designacao;
    i.quantidade = qtd;
    i.precoUnit = preco;
    i.iva = iva;
    return i;
}

// Baseline finished sale: a total of 12.50, paid 20.00 in cash, so the change is 7.50. Its stored
// date differs from the fixed clock, which lets the tests tell the two apart.
VendaResult vendaBase()
{
    VendaResult v;
    v.ok = true;
    v.docType = "FS";
    v.docSerie = "260001A";
    v.numero = 15;
    v.atcud = "FA12FA1-15";
    v.keyChrs = "aB3x";
    v.total = 12.50;
    v.troco = 7.50;
    v.emitNif = "999999990";
    v.adqNif = "999999990";
    v.dDoc = "2026-03-14";
    v.hDoc = "12:30:05";
    v.pagamentos = {{"cash", 12.50, 20.00}};
    return v;
}

// Each key is stored as "loja_" plus the key, next to the fiscal module (PT unless given).
// AppFiscal::init runs after all the writes.
void definirLoja(BdTeste &bd, const QMap<QString, QString> &valores, const QString &modulo = "PT")
{
    bd.db()->configSet("fiscal_modulo", modulo);
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        bd.db()->configSet("loja_" + it.key(), it.value());
    AppFiscal::init(bd.db());
}

// Assumes the dialog holds a QTextBrowser. If nothing is registered as "qr", the empty variant
// converts to a null image, and the QR tests rely on that.
QImage imagemQr(ReceiptDialog &dlg)
{
    auto *browser = dlg.findChild<QTextBrowser *>();
    return browser->document()->resource(QTextDocument::ImageResource, QUrl("qr")).value<QImage>();
}

// Each fragment appears, and after the previous one.
void verificarOrdem(const QString &html, const QStringList &fragmentos)
{
    // Each search starts just past the end of the previous match, so fragments may not overlap:
    // "a" then "b" fails on "ba". A failing QVERIFY2 returns from this helper only, and the caller
    // goes on.
    int desde = 0;
    for (const QString &f : fragmentos) {
        const int pos = html.indexOf(f, desde);
        QVERIFY2(pos >= 0, qPrintable("em falta ou fora de ordem: " + f));
        desde = pos + f.size();
    }
}
} // namespace

class TesteReceiptDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fragmentosPelaOrdem();
    void textosDeForaSaoEscapados();
    void dataEHoraDoDocumentoGuardado();
    void semDataGuardadaUsaOMomento();
    void linhas_data();
    void linhas();
    void qrLidoPorLeitorReal();
    void qrImpossivelDeixaReciboSemImagem();
    void imprimeParaPdf();
    void moduloMocambique();
    void modoConferencia();
    void consultaSemClienteNemPagamentos();
    void janelaDoRecibo();
    void capturas_data();
    void capturas();
};

void TesteReceiptDialog::init()
{
    Relogio::fixar(QDateTime(QDate(2026, 5, 2), QTime(9, 0, 0)));
}

void TesteReceiptDialog::cleanup()
{
    Relogio::libertar();
    Impressao::definirDestino({});
    Impressao::definirEscolha({});
}

void TesteReceiptDialog::fragmentosPelaOrdem()
{
    BdTeste bd;
    definirLoja(bd, {{"nome", "Tasca Azul"}, {"nome_fiscal", "Azul Lda"}, {"nif", "501234567"},
                     {"morada", "Rua A 1"}, {"cp", "1000-001"}, {"localidade", "Lisboa"}, {"pais", "Portugal"},
                     {"telefone", "210000000"}, {"email", "a@b.pt"}, {"site", "azul.pt"}, {"slogan", "Sempre bem"}});
    VendaResult v = vendaBase();
    v.segundaVia = true;
    v.nVia = 2;
    v.refsCm = {"CM 260001A/3", "CM 260001A/4"};
    v.adqNome = "Ana";
    v.adqNif = "123456789";
    v.adqMorada = "Rua B";
    v.adqCp = "2000-002";
    v.adqLocalidade = "Porto";
    // The third payment kind has no label of its own, so it prints under its raw key, "vale", with
    // €0,00.
    v.pagamentos = {{"mb", 5.00, 5.00}, {"cash", 7.50, 20.00}, {"vale", 0.0, 0.0}};
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50)}, v);
    const QString html = dlg.gerarHTML();

    // The VAT row is derived from the 12.50 total at 23%: 12.50 / 1.23 = 10.16 base, and 12.50 −
    // 10.16 = 2.34 VAT.
    verificarOrdem(html, {
        "<!DOCTYPE html>", "<meta charset=\"utf-8\">", "<body>",
        "style='border:2px solid #111;padding:4px;letter-spacing:2px;font-size:14px;'>2ª VIA (Nº 2)</td>",
        "<div class='center'>", "<div class='logo'>Tasca Azul</div>",
        "<div class='small' style='font-weight:bold;'>Azul Lda</div>",
        "<div class='small'>NIF: 501234567</div>",
        "<div class='small'>Rua A 1 &middot; 1000-001 Lisboa &middot; Portugal</div>",
        "<div class='small'>Tel: 210000000</div>",
        "<div class='small'>a@b.pt &middot; azul.pt</div>",
        "<hr class='dash' style='margin:6px 0;'>",
        "<div class='small'>Mesa: Mesa 4 &middot; Rui</div>",
        "<div class='small'>14/03/2026, 12:30:05</div>",
        "<div class='small'>FS 260001A/15</div>",
        "<div class='small'>Origem: CM 260001A/3, CM 260001A/4</div>",
        "<div style='margin-top:6px;text-align:left;'>",
        "<div class='small bold'>" + t("receipt.cliente_nome_label") + " Ana</div>",
        "<div class='small'>NIF: 123456789</div>",
        "<div class='small'>" + t("receipt.cliente_morada_label") + " Rua B</div>",
        "<div class='small'>2000-002 Porto</div>",
        "<hr class='dash'>", "<table width='100%'>", ">Qtd</th>", ">Descrição</th>", ">Preço Unit.</th>", ">IVA</th>", ">Total</th>",
        "<td>Bife</td>",
        "</table><hr class='dash'>",
        "<div class='right total-row'>TOTAL: €12,50</div>",
        "<div class='right small'>Troco: €7,50</div>",
        "<div class='right small' style='margin-top:2px;line-height:1.6;'>"
        "Multibanco: €5,00<br>Numerário: €7,50<br>vale: €0,00</div>",
        "<hr class='dash'><table width='100%'><tr><td>IVA 23%</td><td class='center'>Base: €10,16</td>"
        "<td class='right'>IVA: €2,34</td></tr></table><hr class='dash'>",
        "<div class='center small'>Processado por programa certificado</div>",
        "<div class='center small'>Nº TESTE/AT (chaves de teste)</div>",
        "<td class='hash-box'>aB3x</td>",
        "<div class='center small'>ATCUD: FA12FA1-15</div>",
        "<img src='qr' width='150' height='150'>",
        ">Obrigado!</div>",
        "font-style:italic; margin-top: 6px;'>Sempre bem</div>",
        "</body></html>",
    });
    QVERIFY(html.endsWith("</body></html>"));
    // A second call must give identical HTML.
    QCOMPARE(dlg.gerarHTML(), html);
}

void TesteReceiptDialog::textosDeForaSaoEscapados()
{
    BdTeste bd;
    definirLoja(bd, {{"nome", "<b>A&B</b>"}, {"slogan", "<script>x</script>"}, {"morada", "R. \"1\" <2>"}});
    VendaResult v = vendaBase();
    v.adqNome = "<i>Ana</i>";
    v.refsCm = {"CM <x>/1"};
    ReceiptDialog dlg("<Mesa>", "Rui & Co", {linha(1, "Bife <grande>", 1, 12.50)}, v);
    const QString html = dlg.gerarHTML();

    // Every raw form must be absent and its escaped form present; "&" becomes "&amp;" and double
    // quotes become "&quot;".
    for (const char *cru : {"<b>A&B</b>", "<script>", "<2>", "<i>Ana</i>", "<Mesa>", "Rui & Co", "<grande>", "<x>"})
        QVERIFY2(!html.contains(cru), qPrintable(cru));
    for (const char *escapado : {"&lt;b&gt;A&amp;B&lt;/b&gt;", "&lt;script&gt;x&lt;/script&gt;",
                                     "R. &quot;1&quot; &lt;2&gt;", "&lt;i&gt;Ana&lt;/i&gt;",
                                     "Mesa: &lt;Mesa&gt; &middot; Rui &amp; Co", "Bife &lt;grande&gt;",
                                     "Origem: CM &lt;x&gt;/1"})
        QVERIFY2(html.contains(escapado), qPrintable(escapado));
}

void TesteReceiptDialog::dataEHoraDoDocumentoGuardado()
{
    BdTeste bd;
    definirLoja(bd, {});
    const VendaResult v = vendaBase(); // a new sale, not a second copy
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50)}, v);
    // The stored date and time are printed, never the fixed clock's date, and the QR's F field
    // carries the same stored date.
    QVERIFY(dlg.gerarHTML().contains("<div class='small'>14/03/2026, 12:30:05</div>"));
    QVERIFY(!dlg.gerarHTML().contains("02/05/2026"));
    QVERIFY(lerQr(imagemQr(dlg)).contains("*F:20260314*"));
}

void TesteReceiptDialog::semDataGuardadaUsaOMomento()
{
    BdTeste bd;
    definirLoja(bd, {});
    VendaResult v = vendaBase();
    // With both stored fields empty, the receipt and the QR both fall back to the fixed clock.
    v.dDoc.clear();
    v.hDoc.clear();
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50)}, v);
    QVERIFY(dlg.gerarHTML().contains("<div class='small'>02/05/2026, 09:00:00</div>"));
    QVERIFY(lerQr(imagemQr(dlg)).contains("*F:20260502*"));
}

void TesteReceiptDialog::linhas_data()
{
    QTest::addColumn<QList<ItemComanda>>("itens");
    QTest::addColumn<QStringList>("linhas"); // "qtd|designação|preço|iva|total"
    QTest::addColumn<QString>("iva");        // the VAT table's first rate cell

    // A fractional quantity prints with three decimals (0,750 × 12,00 = 9,00), a whole one with
    // none. Lines merge only when article, price and rate all match: 2 + 1 coffees at 1,50 give 3
    // × 1,50 = 4,50. A rate with decimals prints with a point, unlike money, which uses a comma.
    QTest::newRow("peso fica em milésimas")
        << QList<ItemComanda>{linha(1, "Bacalhau", 0.75, 12.00)}
        << QStringList{"0,750|Bacalhau|€12,00|23%|€9,00"} << "IVA 23%";
    QTest::newRow("inteiro sem decimais")
        << QList<ItemComanda>{linha(1, "Cafe", 2, 0.80)} << QStringList{"2|Cafe|€0,80|23%|€1,60"} << "IVA 23%";
    QTest::newRow("mesmo artigo, preço e taxa juntam")
        << QList<ItemComanda>{linha(1, "Cafe", 2, 1.50), linha(2, "Agua", 1, 1.00), linha(1, "Cafe", 1, 1.50)}
        << QStringList{"3|Cafe|€1,50|23%|€4,50", "1|Agua|€1,00|23%|€1,00"} << "IVA 23%";
    QTest::newRow("preço diferente não junta")
        << QList<ItemComanda>{linha(1, "Cafe", 2, 1.50), linha(1, "Cafe", 1, 2.00)}
        << QStringList{"2|Cafe|€1,50|23%|€3,00", "1|Cafe|€2,00|23%|€2,00"} << "IVA 23%";
    QTest::newRow("taxa diferente não junta")
        << QList<ItemComanda>{linha(1, "Cafe", 1, 1.50, 23), linha(1, "Cafe", 1, 1.50, 13)}
        << QStringList{"1|Cafe|€1,50|23%|€1,50", "1|Cafe|€1,50|13%|€1,50"} << "IVA 13%";
    QTest::newRow("sem artigo nunca junta")
        << QList<ItemComanda>{linha(0, "Diversos", 1, 1.00), linha(0, "Outro", 1, 1.00)}
        << QStringList{"1|Diversos|€1,00|23%|€1,00", "1|Outro|€1,00|23%|€1,00"} << "IVA 23%";
    QTest::newRow("taxa com decimais")
        << QList<ItemComanda>{linha(1, "Pao", 1.5, 2.00, 13.5)} << QStringList{"1,500|Pao|€2,00|13.5%|€3,00"}
        << "IVA 13.5%";
}

// Judged on paper (A4, through the print button): the item rows stand between
// the headings and the total, one printed line each, and nothing else does.
void TesteReceiptDialog::linhas()
{
    QFETCH(QList<ItemComanda>, itens);
    QFETCH(QStringList, linhas);
    QFETCH(QString, iva);
    // The test depends on pdftotext and skips when the reader is missing.
    if (!PapelImpresso::leitorPresente())
        QSKIP("pdftotext is not installed (tools/dependencias.sh)");
    BdTeste bd;
    definirLoja(bd, {});
    ReceiptDialog dlg("Mesa 4", "Rui", itens, vendaBase());
    const QString pdf = QDir(bd.pasta()).filePath("recibo.pdf");
    PapelImpresso::escolherPdf(pdf, QPageSize(QPageSize::A4), false);
    auto *imprimir = dlg.findChild<QPushButton *>("btnImprimir");
    QVERIFY(imprimir);
    imprimir->click();
    const QStringList impressas = PapelImpresso::linhasDeTexto(PapelImpresso::lerPalavras(pdf));

    // The item rows are the lines after the heading line and before the first "TOTAL:" line, or up
    // to the end if none follows. They are compared exactly, so any extra or merged printed line
    // fails.
    const int cabecalho = impressas.indexOf("Qtd Descrição Preço Unit. IVA Total");
    QVERIFY2(cabecalho >= 0, qPrintable(impressas.join('\n')));
    int total = cabecalho + 1;
    while (total < impressas.size() && !impressas.at(total).startsWith("TOTAL:"))
        ++total;
    QStringList esperadas;
    for (const QString &l : linhas)
        esperadas << l.split('|').join(' ');
    QCOMPARE(impressas.mid(cabecalho + 1, total - cabecalho - 1), esperadas);
    bool taxa = false;
    // The rate may be on any printed line that starts with the expected rate followed by " Base:
    // ".
    for (const QString &linha : impressas)
        taxa = taxa || linha.startsWith(iva + " Base: ");
    QVERIFY2(taxa, qPrintable(impressas.join('\n')));
}

void TesteReceiptDialog::qrLidoPorLeitorReal()
{
    BdTeste bd;
    definirLoja(bd, {{"nif", "501234567"}});
    VendaResult v = vendaBase();
    v.emitNif = "501234567";
    v.adqNif = "123456789";
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50), linha(2, "Pao", 1, 1.06, 6)}, v);
    const QImage qr = imagemQr(dlg);
    QVERIFY(!qr.isNull());
    QCOMPARE(qr.width(), qr.height());
    // For example, version 2 has 25 modules: (25 + 8) × 4 = 132 px, and 132 / 4 − 8 − 21 = 4,
    // which is divisible by 4.
    QCOMPARE((qr.width() / 4 - 8 - 21) % 4, 0); // 4 × (S + 8) pixels for a symbol of S = 17 + 4·version modules
    // The 6% line of 1.06 splits into 1.00 base and 0.06 VAT, the 23% line of 12.50 into 10.16 and
    // 2.34, and N is 0.06 + 2.34 = 2.40. O carries the sale's total of 12.50, not the sum of the
    // items.
    QCOMPARE(lerQr(qr), QString("A:501234567*B:123456789*C:PT*D:FS*E:N*F:20260314*G:FS 260001A/15*"
                                "H:FA12FA1-15*I1:PT*I3:1.00*I4:0.06*I7:10.16*I8:2.34*N:2.40*O:12.50*"
                                "Q:aB3x*R:9999"));
}

void TesteReceiptDialog::qrImpossivelDeixaReciboSemImagem()
{
    BdTeste bd;
    definirLoja(bd, {});
    VendaResult v = vendaBase();
    v.atcud = QString(4000, 'X'); // beyond the largest symbol
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50)}, v);
    // When no symbol fits, there is no image and no img tag, but the rest of the receipt, total
    // and closing line included, is still produced.
    QVERIFY(imagemQr(dlg).isNull());
    const QString html = dlg.gerarHTML();
    QVERIFY(!html.contains("<img"));
    QVERIFY(html.contains("TOTAL: €12,50"));
    QVERIFY(html.contains(">Obrigado!</div>"));
}

void TesteReceiptDialog::imprimeParaPdf()
{
    BdTeste bd;
    definirLoja(bd, {{"nome", "Tasca Azul"}});
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath("recibo.pdf");
    QString htmlImpresso;
    bool tinhaQr = false;
    // The hook stands in for the printer: it keeps the document's HTML, notes whether the QR
    // resource is present, prints the document to the PDF and reports success.
    Impressao::definirDestino([&](QTextDocument &documento) {
        htmlImpresso = documento.toHtml();
        tinhaQr = !documento.resource(QTextDocument::ImageResource, QUrl("qr")).value<QImage>().isNull();
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        documento.print(&impressora);
        return true;
    });
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50)}, vendaBase());
    auto *btnImprimir = dlg.findChild<QPushButton *>("btnImprimir");
    QCOMPARE(btnImprimir->text(), t("receipt.imprimir"));
    QTest::mouseClick(btnImprimir, Qt::LeftButton);

    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(tinhaQr);
    QVERIFY(htmlImpresso.contains("Tasca Azul"));
    QProcess texto;
    // waitForFinished(-1) waits with no time limit for pdftotext to end.
    texto.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(texto.waitForFinished(-1));
    const QString extraido = QString::fromUtf8(texto.readAllStandardOutput());
    QVERIFY2(extraido.contains("TOTAL: €12,50"), qPrintable(extraido));
    QVERIFY(extraido.simplified().remove(' ').contains("TascaAzul")); // letter-spaced logo
}

void TesteReceiptDialog::moduloMocambique()
{
    BdTeste bd;
    // With the MZ module, NUIT replaces NIF for both parties and amounts show in MT. The
    // certification line, the QR image and the ATCUD are all left out.
    definirLoja(bd, {{"nif", "400000001"}}, "MZ");
    VendaResult v = vendaBase();
    v.adqNif = "123456789";
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 5.00)}, v);
    const QString html = dlg.gerarHTML();
    QVERIFY(html.contains("<div class='small'>NUIT: 400000001</div>"));
    QVERIFY(html.contains("<div class='small'>NUIT: 123456789</div>"));
    QVERIFY(html.contains("<td class='right inteiro'>MT 5,00</td>"));
    QVERIFY(html.contains("TOTAL: MT 12,50"));
    QVERIFY(!html.contains("Processado por programa certificado"));
    QVERIFY(!html.contains("<img"));
    QVERIFY(!html.contains("ATCUD"));
    QVERIFY(html.contains(">Obrigado!</div>"));
}

void TesteReceiptDialog::modoConferencia()
{
    BdTeste bd;
    definirLoja(bd, {});
    // Given a bare total instead of a VendaResult, the dialog makes a conference bill: it is dated
    // from the fixed clock, has no change line and no ATCUD, and its QR image is null.
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50)}, 12.50);
    const QString html = dlg.gerarHTML();
    verificarOrdem(html, {"<div class='small'>02/05/2026, 09:00:00</div>",
                          "<div class='small bold'>CONTA PROVISÓRIA — NÃO É FATURA</div>",
                          "TOTAL: €12,50",
                          "<div class='center small'>Documento não fiscal — apenas para conferência</div>",
                          ">Obrigado!</div>"});
    QVERIFY(!html.contains("Troco:"));
    QVERIFY(!html.contains("ATCUD"));
    QVERIFY(!html.contains("<img"));
    QVERIFY(imagemQr(dlg).isNull());
}

void TesteReceiptDialog::consultaSemClienteNemPagamentos()
{
    BdTeste bd;
    // An empty shop name falls back to AppFiscal::marca(), and an empty NIF leaves no empty div
    // behind. With no customer name and no payments, neither block appears, but the change line
    // still prints €0,00.
    definirLoja(bd, {{"nome", ""}, {"nif", ""}});
    VendaResult v = vendaBase();
    v.docType = "CM";
    v.troco = 0;
    v.pagamentos.clear();
    ReceiptDialog dlg("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50)}, v);
    const QString html = dlg.gerarHTML();
    QVERIFY(html.contains("<div class='small'>CM 260001A/15</div>"));
    QVERIFY(html.contains("<div class='logo'>" + AppFiscal::marca() + "</div>"));
    QVERIFY(!html.contains("margin-top:6px;text-align:left;"));
    QVERIFY(!html.contains("line-height:1.6"));
    QVERIFY(html.contains("Troco: €0,00"));
    QVERIFY(!html.contains("<div class='small'></div>"));
    QVERIFY(html.contains("<img src='qr'"));
}

// The window as the program shows it, under the main window's style: a
// frameless modal dialog whose bar holds the title, a print button 34 high and
// a square close button of 34.
void TesteReceiptDialog::janelaDoRecibo()
{
    BdTeste bd;
    definirLoja(bd, {{"nome", "Tasca Azul"}});
    QWidget principal;
    principal.setStyleSheet(MainWindow::estiloGlobal());
    auto *dlg = new ReceiptDialog("Mesa 4", "Rui", {linha(1, "Bife", 1, 12.50)}, vendaBase(), &principal);
    // The dialog is frameless and modal, with a fixed minimum size. The check runs after show() so
    // that sizes come from the applied style sheet.
    QCOMPARE(dlg->minimumSize(), QSize(580, 680));
    QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dlg->isModal());
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QStringList rotulos;
    for (const QLabel *r : dlg->findChildren<QLabel *>())
        rotulos << r->text();
    // Exactly two labels exist, the icon and the title; any other QLabel would break the
    // comparison.
    QCOMPARE(rotulos, (QStringList{"🧾", t("receipt.titulo")}));
    auto *imprimir = dlg->findChild<QPushButton *>("btnImprimir");
    auto *fechar = dlg->findChild<QPushButton *>("btnFechar");
    QCOMPARE(imprimir->height(), 34);
    QCOMPARE(fechar->size(), QSize(34, 34));
    QCOMPARE(fechar->text(), QString("✕"));
    fechar->click();
    // The close button ends the dialog as Accepted, not Rejected.
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
}

void TesteReceiptDialog::capturas_data()
{
    // Supplies the rows of size and language that the capture below uses as tamanho and lingua.
    PainelTeste::casosDeCaptura();
}

// A sale with a customer, long names and two parts, and a second copy, over
// the main window with its style and its room under the header.
void TesteReceiptDialog::capturas()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    definirLoja(bd, {{"nome", "Restaurante Panorâmico do Miradouro"}, {"nome_fiscal", "Panorâmico Lda"},
                     {"nif", "501234567"}, {"morada", "Avenida da República 1234"}, {"cp", "1000-001"},
                     {"localidade", "Lisboa"}, {"telefone", "213456789"}, {"slogan", "Volte sempre!"}});
    JanelaDeCaptura captura(bd.db(), tamanho, lingua);
    QVERIFY(captura.mostrada());
    MainWindow &janela = captura.janela();
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    VendaResult v = vendaBase();
    v.adqNome = "Maria da Conceição Albuquerque";
    v.adqNif = "123456789";
    v.adqMorada = "Rua das Flores 12";
    // 2 × 125 × 12.5 = 3125, paid as 2000 by Multibanco and 1125 in cash, with no change.
    v.total = 2 * 125 * 12.5;
    v.troco = 0;
    v.pagamentos = {{"mb", 2000, 2000}, {"cash", v.total - 2000, v.total - 2000}};
    const QList<ItemComanda> itens{linha(1, "Arroz de marisco à moda da casa com gambas", 125, 12.5),
                                   linha(2, "Vinho tinto da casa reserva especial", 125, 12.5, 13)};
    const QString mesa = "Esplanada do Jardim Municipal — Mesa 40";
    ReceiptDialog venda(mesa, "Maria da Conceição Albuquerque", itens, v, &janela);
    PainelTeste::capturar(venda, "ReceiptDialog_venda_" + sufixo);
    // The same sale again, marked as copy number 2, so that the second-copy banner is captured
    // over identical content.
    v.segundaVia = true;
    v.nVia = 2;
    ReceiptDialog copia(mesa, "Rui", itens, v, &janela);
    PainelTeste::capturar(copia, "ReceiptDialog_segunda_via_" + sufixo);
}

QTEST_MAIN(TesteReceiptDialog)
#include "tst_ReceiptDialog.moc"
