/*
 * Builds a receipt, or a provisional bill in conference mode, as rich-text HTML and shows it in a
 * text browser under a bar that is given imprimir as its callback. Both constructors fix the
 * document's date and time and its VAT breakdown before construirUI runs. The fiscal constructor
 * also renders the QR code, which each document receives as a named image resource. gerarHTML
 * joins the parts in a fixed order: banners, shop header, customer, item table, totals, payments,
 * VAT table and footer. Printing refills its documents through the same gerarHTML, once with names
 * inline and once with names on rows of their own.
 */
#include "ReceiptDialog.h"

#include "AppFiscal.h"
#include "BarraRecibo.h"
#include "EncaixeDialogo.h"
#include "I18n.h"
#include "Impressao.h"
#include "Relogio.h"

#include <QMap>
#include <QPainter>
#include <QStringList>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <qrcodegen.hpp>

#include <cmath>
#include <tuple>

namespace {
const char *const NIF_CONSUMIDOR_FINAL = "999999990";
const char *const RECURSO_QR = "qr";

} // namespace

// Each module is an escala-pixel square, set inside a blank border of borda modules. A 21-module
// code at scale 4 with border 4 gives a side of 4 × 29 = 116 pixels.
QImage ReceiptDialog::gerarQrImagem(const QString &texto, int escala, int borda)
{
    try {
        const qrcodegen::QrCode qr =
            qrcodegen::QrCode::encodeText(texto.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int tamanho = qr.getSize();
        const int lado = escala * (tamanho + 2 * borda);
        QImage imagem(lado, lado, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        QPainter pintor(&imagem);
        for (int y = 0; y < tamanho; ++y) {
            for (int x = 0; x < tamanho; ++x) {
                if (qr.getModule(x, y))
                    pintor.fillRect((borda + x) * escala, (borda + y) * escala, escala, escala, Qt::black);
            }
        }
        return imagem;
    } catch (...) {
        // An encoding failure, such as a text too long for any QR version, yields a null image.
        // Every use of qrImagem checks isNull first.
        return QImage();
    }
}

namespace {
QString esc(const QString &texto)
{
    return texto.toHtmlEscaped();
}

QString divPequena(const QString &html)
{
    return html.isEmpty() ? QString() : QStringLiteral("<div class='small'>%1</div>").arg(html);
}

// Shows a quantity as it was sold: whole numbers bare, weights to thousandths.
QString textoQuantidade(double quantidade)
{
    // Rounding to thousandths first hides floating-point noise. 2.0 gives "2", while 1.5 becomes
    // 1500 thousandths and prints "1,500" with a decimal comma.
    const double milesimas = std::round(quantidade * 1000.0);
    if (std::fmod(milesimas, 1000.0) == 0.0)
        return QString::number(static_cast<qint64>(milesimas / 1000.0));
    return QString::number(milesimas / 1000.0, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A rate keeps its significant decimals: 23, 13.5.
QString textoTaxa(double taxa)
{
    // Rounds to hundredths and lets QString::number drop trailing zeros: 23.0 prints "23" and 13.5
    // prints "13.5".
    return QString::number(std::round(taxa * 100.0) / 100.0);
}

QString rotuloNif()
{
    // Only the MZ fiscal module labels the tax number NUIT; every other module uses NIF.
    return AppFiscal::modulo() == QLatin1String("MZ") ? QStringLiteral("NUIT: ") : QStringLiteral("NIF: ");
}

// Each part is escaped here, so callers pass raw text. Empty parts leave no stray separator.
QString juntarNaoVazios(const QStringList &partes)
{
    QStringList escapadas;
    for (const QString &parte : partes) {
        if (!parte.isEmpty())
            escapadas << esc(parte);
    }
    return escapadas.join(QStringLiteral(" &middot; "));
}

bool nifDeCliente(const QString &nif)
{
    // The NIF_CONSUMIDOR_FINAL value counts as no customer number, so it is not printed and is not
    // enough on its own to show a customer block.
    return !nif.isEmpty() && nif != QLatin1String(NIF_CONSUMIDOR_FINAL);
}

QString localidadeCompleta(const QString &cp, const QString &localidade)
{
    // Trimming drops the joining blank when either part is empty. An all-empty result then makes
    // divPequena emit nothing.
    return (cp + QLatin1Char(' ') + localidade).trimmed();
}

} // namespace

QList<ReceiptDialog::LinhaAgrupada> ReceiptDialog::agruparLinhas(const QList<ItemComanda> &itens)
{
    using Chave = std::tuple<int, qint64, qint64>;
    QMap<Chave, int> posicao;
    QList<LinhaAgrupada> linhas;
    for (const ItemComanda &item : itens) {
        // Lines merge only when the article, the unit price to four decimals and the rate to two
        // decimals all match. Rounding the doubles to integers puts 1.2 and 1.2000000001 under the
        // same key.
        const Chave chave{item.artigoId, std::llround(item.precoUnit * 10000.0), std::llround(item.iva * 100.0)};
        // An item whose artigoId is below 1 never merges: it always gets a line of its own and
        // never enters the map.
        const bool agrupavel = item.artigoId >= 1;
        if (!agrupavel || !posicao.contains(chave)) {
            if (agrupavel)
                posicao.insert(chave, linhas.size());
            // A new line starts at zero quantity and zero total, and the two lines below add in
            // every item, the first one included. Example: two items of article 5 at 1.50 with
            // quantities 1 and 2 give one line of quantity 3 and total 4.50.
            linhas.append({item.designacao, item.iva, item.precoUnit, 0.0, 0.0});
        }
        LinhaAgrupada &linha = agrupavel ? linhas[posicao.value(chave)] : linhas.last();
        linha.quantidade += item.quantidade;
        linha.total += item.total();
    }
    return linhas;
}

namespace {
// Written for Qt's rich text, which draws a rule in its background colour
// (borders on a rule are ignored) and loses a cell's style sheet border and
// padding when the cell has its own style attribute. Headings do not wrap, so
// that on a 72 mm roll none is cut inside its word; "Preço Unit." wraps between
// its words. Nor do quantities and amounts: squeezed on a roll, a cell breaks
// anywhere, and €12,50 would print as €12,5 over a 0.
const char *const ESTILO_RECIBO =
    "body { font-family: 'Courier New', Courier, monospace; font-size: 13px; "
    "margin: 0; padding: 20px 30px; color: #111; background: white; }"
    ".center { text-align: center; }"
    ".right { text-align: right; }"
    ".left { text-align: left; }"
    ".bold { font-weight: bold; }"
    ".small { font-size: 11px; color: #555; }"
    ".logo { font-size: 22px; font-weight: bold; letter-spacing: 6px; margin-bottom: 6px; }"
    "hr.dash { margin: 10px 0; background-color: #999; }"
    "table { width: 100%; border-collapse: collapse; }"
    "th { font-weight: bold; border-bottom: 1px solid #ccc; padding: 4px 2px; white-space: nowrap; }"
    "th.quebra { white-space: normal; }"
    "td { padding: 3px 2px; }"
    ".hash-box { display: inline-block; border: 1px solid #888; padding: 4px 14px; "
    "letter-spacing: 6px; font-size: 18px; font-weight: bold; margin: 8px 0; }"
    ".total-row { font-weight: bold; font-size: 15px; }";

// A dashed separator, whose colour and spacing come from the hr.dash rule above.
const char *const RISCO = "<hr class='dash'>";

// Qt's rich text draws no border around a division or a span, only around a
// table cell: the framed banners and the four hash characters sit in a cell.
QString faixa(const QString &texto)
{
    return QStringLiteral("<table width='100%' style='margin-bottom:8px;'><tr><td class='center bold' "
                          "style='border:2px solid #111;padding:4px;letter-spacing:2px;font-size:14px;'>%1</td>"
                          "</tr></table>")
        .arg(texto);
}
} // namespace

ReceiptDialog::ReceiptDialog(const QString &mesaNome, const QString &operadorNome, const QList<ItemComanda> &itens,
                             const VendaResult &venda, QWidget *parent)
    : QDialog(parent), mesaNome(mesaNome), operadorNome(operadorNome), itens(itens), venda(venda)
{
    configurarJanela();
    // The document's own date and time, whenever the writer stored them.
    const QDateTime agora = Relogio::agora();
    // venda.dDoc arrives as yyyy-MM-dd and is shown as dd/MM/yyyy. Without it, the clock's current
    // date stands in, and the time is chosen the same way.
    dataDoc = venda.dDoc.isEmpty()
                  ? agora.date().toString(QStringLiteral("dd/MM/yyyy"))
                  : QDate::fromString(venda.dDoc, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("dd/MM/yyyy"));
    horaDoc = venda.hDoc.isEmpty() ? agora.time().toString(QStringLiteral("HH:mm:ss")) : venda.hDoc;
    // A sale with no certificate number counts as a test document, which changes both the QR
    // string and the footer's certificate line.
    modoTeste = venda.nrCert == 0;
    ivaBreakdown = FiscalManager::calcularIVA(itens);
    // The QR date is parsed back from dataDoc, so it follows whichever date was chosen above,
    // turning dd/MM/yyyy into yyyyMMdd.
    const QString dataYmd =
        QDate::fromString(dataDoc, QStringLiteral("dd/MM/yyyy")).toString(QStringLiteral("yyyyMMdd"));
    qrImagem = gerarQrImagem(FiscalManager::gerarStringQR(venda, ivaBreakdown, dataYmd, modoTeste), 4, 4);
    construirUI();
}

ReceiptDialog::ReceiptDialog(const QString &mesaNome, const QString &operadorNome, const QList<ItemComanda> &itens,
                             double total, QWidget *parent)
    : QDialog(parent), mesaNome(mesaNome), operadorNome(operadorNome), itens(itens), modoConferencia(true)
{
    // Only the total is filled here: troco stays zero and qrImagem stays null, and modoConferencia
    // hides the change line and swaps the footer for the non-fiscal notice.
    venda.total = total;
    venda.troco = 0.0;
    configurarJanela();
    const QDateTime agora = Relogio::agora();
    dataDoc = agora.date().toString(QStringLiteral("dd/MM/yyyy"));
    horaDoc = agora.time().toString(QStringLiteral("HH:mm:ss"));
    ivaBreakdown = FiscalManager::calcularIVA(itens);
    construirUI();
}

void ReceiptDialog::configurarJanela()
{
    // The dialog is frameless and modal, kept below the app's header and never smaller than
    // 580×680.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    EncaixeDialogo::manterAbaixoDoCabecalho(this);
    setMinimumSize(580, 680);
}

void ReceiptDialog::construirUI()
{
    setStyleSheet(QStringLiteral("background: #1f2937;"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    QWidget *barra = BarraRecibo::criar(this, t(QStringLiteral("receipt.titulo")), [this] { imprimir(); });

    browser = new QTextBrowser;
    browser->setOpenLinks(false);
    browser->setStyleSheet(QStringLiteral("QTextBrowser { background: white; border: none; }"));
    // The image is registered under the same name the footer's img tag uses, so the browser finds
    // it when setHtml lays out the page.
    if (!qrImagem.isNull())
        browser->document()->addResource(QTextDocument::ImageResource, QUrl(QLatin1String(RECURSO_QR)), qrImagem);
    browser->setHtml(gerarHTML());
    // The view ignores the body's padding: without a margin the text would touch the paper's edges.
    browser->document()->setDocumentMargin(24);

    layout->addWidget(barra);
    layout->addWidget(browser);
}

QString ReceiptDialog::gerarHTML(bool nomesAParte) const
{
    // Impressao::REGRA_INTEIRO is appended to ESTILO_RECIBO. The item table's figure cells carry
    // the class 'inteiro'.
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%1</style></head><body>")
                       .arg(QLatin1String(ESTILO_RECIBO) + Impressao::REGRA_INTEIRO);
    if (venda.segundaVia) {
        // A numbered copy shows its number after the banner, as in "2ª VIA (Nº 2)"; an nVia below
        // 1 shows the bare banner.
        const QString numeroVia = venda.nVia >= 1 ? QStringLiteral(" (Nº %1)").arg(venda.nVia) : QString();
        html += faixa(QStringLiteral("2ª VIA") + numeroVia);
    }
    // A copy of a voided document must not pass for a valid receipt.
    if (venda.anulado)
        html += faixa(QStringLiteral("ANULADO"));
    html += htmlCabecalho();
    html += htmlCliente();
    html += QLatin1String(RISCO);
    html += htmlLinhas(nomesAParte);
    // The change line appears only on a real sale; the conference bill has none.
    html += QStringLiteral("<div class='right total-row'>TOTAL: %1</div>").arg(AppFiscal::fmt(venda.total));
    if (!modoConferencia)
        html += QStringLiteral("<div class='right small'>Troco: %1</div>").arg(AppFiscal::fmt(venda.troco));
    html += htmlPagamentos();
    html += htmlIva();
    html += htmlRodape();
    // The optional slogan comes after the footer and closes the receipt.
    const QString slogan = AppFiscal::loja(QStringLiteral("slogan"));
    if (!slogan.isEmpty())
        html += QStringLiteral("<div class='center small' style='font-style:italic; margin-top: 6px;'>%1</div>")
                    .arg(esc(slogan));
    html += QLatin1String("</body></html>");
    return html;
}

QString ReceiptDialog::htmlCabecalho() const
{
    const QString nome = AppFiscal::loja(QStringLiteral("nome"));
    const QString nomeFiscal = AppFiscal::loja(QStringLiteral("nome_fiscal"));
    const QString nif = AppFiscal::loja(QStringLiteral("nif"));
    const QString telefone = AppFiscal::loja(QStringLiteral("telefone"));

    QString html = QStringLiteral("<div class='center'>");
    // Without a shop name, the brand name takes the logo line.
    html += QStringLiteral("<div class='logo'>%1</div>").arg(esc(nome.isEmpty() ? AppFiscal::marca() : nome));
    if (!nomeFiscal.isEmpty())
        html += QStringLiteral("<div class='small' style='font-weight:bold;'>%1</div>").arg(esc(nomeFiscal));
    if (!nif.isEmpty())
        html += divPequena(rotuloNif() + esc(nif));
    // Address, post code with town, and country share one line, with the empty ones skipped.
    html += divPequena(juntarNaoVazios({AppFiscal::loja(QStringLiteral("morada")),
                                        localidadeCompleta(AppFiscal::loja(QStringLiteral("cp")),
                                                           AppFiscal::loja(QStringLiteral("localidade"))),
                                        AppFiscal::loja(QStringLiteral("pais"))}));
    if (!telefone.isEmpty())
        html += divPequena(QStringLiteral("Tel: ") + esc(telefone));
    html += divPequena(juntarNaoVazios({AppFiscal::loja(QStringLiteral("email")), AppFiscal::loja(QStringLiteral("site"))}));
    html += QStringLiteral("<hr class='dash' style='margin:6px 0;'>");
    html += divPequena(QStringLiteral("Mesa: %1 &middot; %2").arg(esc(mesaNome), esc(operadorNome)));
    html += divPequena(QStringLiteral("%1, %2").arg(esc(dataDoc), esc(horaDoc)));
    // A provisional bill states that it is not an invoice, in place of the document type, series
    // and number.
    if (modoConferencia)
        html += QStringLiteral("<div class='small bold'>CONTA PROVISÓRIA — NÃO É FATURA</div>");
    else
        html += divPequena(QStringLiteral("%1 %2/%3").arg(esc(venda.docType), esc(venda.docSerie),
                                                                QString::number(venda.numero)));
    if (!venda.refsCm.isEmpty())
        html += divPequena(QStringLiteral("Origem: ") + esc(venda.refsCm.join(QStringLiteral(", "))));
    html += QLatin1String("</div>");
    return html;
}

QString ReceiptDialog::htmlCliente() const
{
    const QString localidade = localidadeCompleta(venda.adqCp, venda.adqLocalidade);
    // Any one of a name, a real tax number, an address, a post code or a town brings in the
    // customer block. With none of them, nothing is added.
    const bool temCliente = !venda.adqNome.isEmpty() || nifDeCliente(venda.adqNif) || !venda.adqMorada.isEmpty()
                            || !venda.adqCp.isEmpty() || !venda.adqLocalidade.isEmpty();
    if (!temCliente)
        return QString();
    QString html = QStringLiteral("<div style='margin-top:6px;text-align:left;'>");
    if (!venda.adqNome.isEmpty())
        html += QStringLiteral("<div class='small bold'>%1 %2</div>")
                    .arg(esc(t(QStringLiteral("receipt.cliente_nome_label"))), esc(venda.adqNome));
    if (nifDeCliente(venda.adqNif))
        html += divPequena(rotuloNif() + esc(venda.adqNif));
    if (!venda.adqMorada.isEmpty())
        html += divPequena(esc(t(QStringLiteral("receipt.cliente_morada_label"))) + QLatin1Char(' ')
                           + esc(venda.adqMorada));
    html += divPequena(esc(localidade));
    html += QLatin1String("</div>");
    return html;
}

// The description takes a share of the width instead of growing with long
// designations: on a roll what is left goes to the figures, and the unit
// price column stays wider than either word of its heading. Where the
// figures leave the description no room for a word at the smallest print
// (large amounts on a 58 mm roll), it takes a row of its own above them,
// across the table, and the description prints whole words where one letter
// a line was left to it.
QString ReceiptDialog::htmlLinhas(bool nomesAParte) const
{
    // %1 takes the heading's extra attribute: either a four-column span on a row of its own, or a
    // quarter of the width beside the quantity.
    const QString descricao = QStringLiteral("<th class='left'%1>Descrição</th>");
    QString html = QStringLiteral("<table width='100%'>");
    // With names apart, the heading takes two rows: the description across four columns, then Qtd,
    // unit price, rate and total beneath it.
    if (nomesAParte)
        html += QStringLiteral("<tr>%1</tr><tr><th class='center'>Qtd</th>").arg(descricao.arg(QStringLiteral(" colspan='4'")));
    else
        html += QStringLiteral("<tr><th class='center'>Qtd</th>%1").arg(descricao.arg(QStringLiteral(" width='25%'")));
    html += QStringLiteral("<th class='right quebra'>Preço Unit.</th><th class='center'>IVA</th>"
                           "<th class='right'>Total</th></tr>");
    for (const LinhaAgrupada &linha : agruparLinhas(itens)) {
        const QString nome = esc(linha.designacao);
        // The three figure cells close the row in either layout; only the place of the name
        // differs.
        const QString figuras = QStringLiteral("<td class='right inteiro'>%1</td><td class='center inteiro'>%2%</td>"
                                               "<td class='right inteiro'>%3</td></tr>")
                                    .arg(AppFiscal::fmt(linha.precoUnit), textoTaxa(linha.iva), AppFiscal::fmt(linha.total));
        const QString quantidade = QStringLiteral("<td class='center inteiro'>%1</td>").arg(textoQuantidade(linha.quantidade));
        // With names apart, each item takes a row for its name and then a row for its quantity and
        // figures.
        if (nomesAParte)
            html += QStringLiteral("<tr><td colspan='4'>%1</td></tr><tr>").arg(nome) + quantidade + figuras;
        else
            html += QStringLiteral("<tr>") + quantidade + QStringLiteral("<td>%1</td>").arg(nome) + figuras;
    }
    html += QLatin1String("</table>");
    html += QLatin1String(RISCO);
    return html;
}

QString ReceiptDialog::htmlPagamentos() const
{
    // A method code that is not in the map prints as the code itself.
    static const QMap<QString, QString> kLabel{
        {QStringLiteral("mb"), QStringLiteral("Multibanco")},
        {QStringLiteral("cash"), QStringLiteral("Numerário")},
        {QStringLiteral("mbway"), QStringLiteral("MB Way")},
        {QStringLiteral("outros"), QStringLiteral("Outros")},
    };
    // A sale with no recorded payments adds no payments block.
    if (venda.pagamentos.isEmpty())
        return QString();
    QStringList partes;
    for (const PagamentoParcela &parcela : venda.pagamentos)
        partes << QStringLiteral("%1: %2").arg(esc(kLabel.value(parcela.metodo, parcela.metodo)),
                                               AppFiscal::fmt(parcela.valor));
    return QStringLiteral("<div class='right small' style='margin-top:2px;line-height:1.6;'>%1</div>")
        .arg(partes.join(QStringLiteral("<br>")));
}

QString ReceiptDialog::htmlIva() const
{
    QString html = QLatin1String(RISCO);
    html += QLatin1String("<table width='100%'>");
    // Each rate in the breakdown the constructor computed gets one row: the rate, the taxable base
    // and the tax amount.
    for (const IVALinha &linha : ivaBreakdown) {
        html += QStringLiteral("<tr><td>IVA %1%</td><td class='center'>Base: %2</td><td class='right'>IVA: %3</td></tr>")
                    .arg(textoTaxa(linha.taxa), AppFiscal::fmt(linha.base), AppFiscal::fmt(linha.valor));
    }
    html += QLatin1String("</table>");
    html += QLatin1String(RISCO);
    return html;
}

QString ReceiptDialog::htmlRodape() const
{
    const QString obrigado =
        QStringLiteral("<div class='center small' style='margin-top: 10px; font-size: 13px;'>Obrigado!</div>");
    // Conference bills end with the non-fiscal notice, and modules other than PT only thank. Only
    // PT prints the certificate line, the hash characters, the ATCUD and the QR code.
    if (modoConferencia)
        return QStringLiteral("<div class='center small'>Documento não fiscal — apenas para conferência</div>")
               + obrigado;
    if (AppFiscal::modulo() != QLatin1String("PT"))
        return obrigado;
    QString html = QStringLiteral("<div class='center small'>Processado por programa certificado</div>");
    // Test mode prints the test-keys line instead of the certificate number.
    html += QStringLiteral("<div class='center small'>%1</div>")
                .arg(modoTeste ? QStringLiteral("Nº TESTE/AT (chaves de teste)")
                               : QStringLiteral("Cert. AT nº %1").arg(venda.nrCert));
    // The cell's own margins (8px) and the division's (10px) become the table's.
    html += QStringLiteral("<table align='center' style='margin: 18px 0;'><tr><td class='hash-box'>%1</td></tr>"
                           "</table>")
                .arg(esc(venda.keyChrs));
    html += QStringLiteral("<div class='center small'>ATCUD: %1</div>").arg(esc(venda.atcud));
    // The 150-pixel size is the QR code's display size, separate from the image's own side in
    // pixels.
    if (!qrImagem.isNull())
        html += QStringLiteral("<div class='center' style='margin-top: 12px;'>"
                               "<img src='%1' width='150' height='150'></div>")
                    .arg(QLatin1String(RECURSO_QR));
    html += obrigado;
    return html;
}

void ReceiptDialog::imprimir()
{
    // preencher builds one filler per layout. Each filler registers the QR resource before
    // setHtml, as construirUI does, because the printed document is not the browser's.
    const auto preencher = [this](bool nomesAParte) {
        return [this, nomesAParte](QTextDocument &documento) {
            if (!qrImagem.isNull())
                documento.addResource(QTextDocument::ImageResource, QUrl(QLatin1String(RECURSO_QR)), qrImagem);
            documento.setHtml(gerarHTML(nomesAParte));
        };
    };
    // The first filler gives the table with names inline, and the second gives the narrow form,
    // with names on rows of their own.
    Impressao::imprimirDocumento(this, preencher(false), preencher(true));
}
