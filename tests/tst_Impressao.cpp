#include "AppFiscal.h"
#include "BdTeste.h"
#include "CaixaReciboDialog.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "Impressao.h"
#include "LarguraEcra.h"
#include "LeitorQr.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PartesDoTeste.h"
#include "PapelImpresso.h"
#include "ReceiptDialog.h"
#include "Tinta.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QCheckBox>
#include <QDir>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTime>
#include <QAbstractTextDocumentLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

using PainelTeste::filho;

namespace {
const QPageSize ROLO_72(QSizeF(72, 297), QPageSize::Millimeter, QStringLiteral("Rolo 72 mm"), QPageSize::ExactMatch);
const QPageSize A4(QPageSize::A4);
const QPageSize ROLO_80(QSizeF(80, 297), QPageSize::Millimeter, QStringLiteral("Rolo 80 mm"), QPageSize::ExactMatch);
const QPageSize ROLO_58(QSizeF(58, 297), QPageSize::Millimeter, QStringLiteral("Rolo 58 mm"), QPageSize::ExactMatch);
// The receipts' QR image is drawn 150 CSS pixels wide: 1/96 inch each.
const double LADO_QR_MM = 150.0 / 96.0 * 25.4;
// No printer prints to the very edge of its paper.
const double MARGEM_PT = 2.0 / 25.4 * 72;

using PaginasGestao::relatoriosDeMarco;
using PapelImpresso::abaixoDe7Pontos;
using PapelImpresso::ALTURA_POR_PONTO;
using PapelImpresso::botaoImprimir;
using PapelImpresso::foraDaMargem;
using PapelImpresso::lerPalavras;
using PapelImpresso::linhasDeTexto;
using PapelImpresso::palavrasCurtas;
using PapelImpresso::Palavra;
using PapelImpresso::prepararLoja;
using PapelImpresso::textoAImprimir;
using PapelImpresso::valoresCortados;

double mediana(QList<double> valores)
{
    if (valores.isEmpty())
        return 0.0;
    std::sort(valores.begin(), valores.end());
    return valores.at(valores.size() / 2);
}

// Printed size of each image of the PDF, in millimetres (side by side).
QList<QSizeF> imagensImpressas(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    p.waitForFinished(-1);
    QList<QSizeF> tamanhos;
    const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    for (const QString &linha : linhas.mid(2)) {
        const QStringList c = linha.simplified().split(' ');
        if (c.size() < 14 || c.at(2) != QLatin1String("image"))
            continue;
        tamanhos.append(QSizeF(c.at(3).toDouble() / c.at(12).toDouble() * 25.4,
                               c.at(4).toDouble() / c.at(13).toDouble() * 25.4));
    }
    return tamanhos;
}

// A horizontal rule of a page: a run of ink across most of the page
// (separators, the signature line, heading underlines, a table's rows), in
// points from the top.
struct Regua
{
    double topo;
    double base;
};

constexpr int DPI = 150;

// A strip of one page of the PDF as printed ink, in grey at `dpi`: the whole
// page, or `altura` points of it from `topo` points down.
QImage paginaImpressa(const QString &pdf, int numero, int dpi = DPI, double topo = 0, double altura = 0)
{
    const QString prefixo = QFileInfo(pdf).absoluteDir().filePath(QStringLiteral("pagina-cinzenta"));
    const QString n = QString::number(numero);
    QStringList argumentos{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-f"), n,
                           QStringLiteral("-l"), n};
    if (altura > 0)
        argumentos << QStringLiteral("-y") << QString::number(qRound(topo * dpi / 72)) << QStringLiteral("-H")
                   << QString::number(qRound(altura * dpi / 72)) << QStringLiteral("-W") << QStringLiteral("100000");
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"), argumentos << QStringLiteral("-singlefile") << pdf << prefixo);
    ppm.waitForFinished(-1);
    return QImage(prefixo + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// The rules of printed ink drawn at `dpi` from `topo` points down its page.
QList<Regua> reguasEm(const QImage &pagina, int dpi = DPI, double topo = 0)
{
    QList<Regua> reguas;
    int linhaAnterior = -2;
    for (int y = 0; y < pagina.height(); ++y) {
        const uchar *pixeis = pagina.constScanLine(y);
        int corrida = 0;
        int maior = 0;
        for (int x = 0; x < pagina.width(); ++x) {
            corrida = pixeis[x] < 235 ? corrida + 1 : 0;
            maior = qMax(maior, corrida);
        }
        if (maior < pagina.width() * 0.7)
            continue;
        const double emCima = topo + y * 72.0 / dpi;
        if (y == linhaAnterior + 1)
            reguas.last().base = emCima + 72.0 / dpi;
        else
            reguas.append({emCima, emCima + 72.0 / dpi});
        linhaAnterior = y;
    }
    return reguas;
}

QList<Regua> reguasDaPrimeiraPagina(const QString &pdf)
{
    return reguasEm(paginaImpressa(pdf, 1));
}

// Ink of a frame: the receipts draw theirs in #888 and #111 on white.
bool tinta(const QImage &imagem, int x, int y)
{
    return Tinta::em(imagem, x, y, qRgb(255, 255, 255), 55);
}

// A frame around `texto` (in pixels of `imagem`): a line above and one below,
// each within `alcance` pixels and running past both ends of the text, and a
// line on either side running the text's whole height.
bool emoldurado(const QImage &imagem, const QRect &texto, int alcance)
{
    const auto horizontal = [&](int y) {
        for (int x = texto.left() - 2; x <= texto.right() + 2; ++x)
            if (!tinta(imagem, x, y))
                return false;
        return true;
    };
    const auto vertical = [&](int x) {
        for (int y = texto.top(); y <= texto.bottom(); ++y)
            if (!tinta(imagem, x, y))
                return false;
        return true;
    };
    bool acima = false;
    bool abaixo = false;
    for (int d = 1; d <= alcance; ++d) {
        acima = acima || horizontal(texto.top() - d);
        abaixo = abaixo || horizontal(texto.bottom() + d);
    }
    bool esquerda = false;
    for (int x = texto.left() - 1; x >= 0 && !esquerda; --x)
        esquerda = vertical(x);
    bool direita = false;
    for (int x = texto.right() + 1; x < imagem.width() && !direita; ++x)
        direita = vertical(x);
    return acima && abaixo && esquerda && direita;
}

// The printed words that spell `texto` on one line (blanks and the letter
// spacing may split it), or none.
QList<Palavra> palavrasDe(const QList<Palavra> &palavras, const QString &texto)
{
    const QString procurado = QString(texto).remove(QLatin1Char(' '));
    for (int i = 0; i < palavras.size(); ++i) {
        QString lido;
        for (int j = i; j < palavras.size() && procurado.startsWith(lido + palavras.at(j).texto); ++j) {
            if (palavras.at(j).numeroPagina != palavras.at(i).numeroPagina
                || qAbs(palavras.at(j).caixa.top() - palavras.at(i).caixa.top()) > 1)
                break;
            lido += palavras.at(j).texto;
            if (lido == procurado)
                return palavras.mid(i, j - i + 1);
        }
    }
    return {};
}

// Where the browser shows `texto`, in pixels of its viewport, once scrolled to it.
QRect ondeMostra(QTextBrowser *browser, const QString &texto)
{
    const QTextCursor achado = browser->document()->find(texto);
    if (achado.isNull())
        return QRect();
    const QTextBlock bloco = achado.block();
    const QTextLine linha = bloco.layout()->lineForTextPosition(achado.selectionStart() - bloco.position());
    const QRectF noBloco = linha.naturalTextRect();
    const QRectF caixaBloco = browser->document()->documentLayout()->blockBoundingRect(bloco);
    QRectF noDocumento = noBloco.translated(caixaBloco.topLeft() - bloco.layout()->boundingRect().topLeft());
    // The line's box runs from the cursor's position to the end of the text.
    noDocumento.setLeft(caixaBloco.left() + linha.cursorToX(achado.selectionStart() - bloco.position()));
    noDocumento.setRight(caixaBloco.left() + linha.cursorToX(achado.selectionEnd() - bloco.position()));
    browser->verticalScrollBar()->setValue(int(noDocumento.top()) - 60);
    QCoreApplication::processEvents();
    return noDocumento.translated(-browser->horizontalScrollBar()->value(), -browser->verticalScrollBar()->value())
        .toAlignedRect();
}

CaixaResumoFecho resumoDeUmDia()
{
    CaixaResumoFecho r;
    r.nDocs = 14;
    r.totValor = 187.40;
    r.porIva = {{6.0, 20.0, 1.2}, {13.0, 40.0, 5.2}, {23.0, 98.54, 22.66}};
    r.porMetodo = {{"CASH", 9, 120.40}, {"MB", 5, 67.0}};
    r.vendasArtigos = {{"B1", "Bica", 22, 19.80}, {"P2", "Prato do dia", 8, 96.0}, {"V3", "Vinho da casa", 6, 36.0},
                       {"A4", "Água 0,5 l", 11, 13.20}, {"S5", "Sobremesa", 7, 22.40}};
    CaixaAnulacao anulado;
    anulado.docType = "FS";
    anulado.docSerie = "260001A";
    anulado.numero = 31;
    anulado.hDoc = "13:42:10";
    anulado.operador = "Rui";
    anulado.totValor = 12.0;
    anulado.linhas = {{"P2", "Prato do dia", 1, 12.0}};
    r.anulacoes = {anulado};
    r.pedidosAnulados = {{"Mesa 12", "Bife à casa", "B7", "2026-03-14 21:07:45", "Fernanda", 1}};
    return r;
}

// A day whose names (operators, tables, items) are long and unbroken, with
// three-digit quantities: on a roll every column is squeezed beside them.
CaixaResumoFecho resumoDeNomesLongos()
{
    const QString longo = LarguraEcra::textoLongo(150, false);
    CaixaResumoFecho r = resumoDeUmDia();
    r.vendasArtigos.first().designacao = longo;
    r.vendasArtigos.first().qtd = 125;
    r.vendasArtigos.first().valor = 1562.5;
    r.anulacoes.first().operador = longo;
    r.anulacoes.first().linhas = {{"P2", longo, 125, 1500.0}};
    r.pedidosAnulados = {{longo, longo, "B7", "2026-03-14 21:07:45", longo, 125}};
    return r;
}

// The texts of a printout's names: items, the operator, the payment method
// and the table, everyday ones or long ones.
struct Textos
{
    QStringList artigos; // four names; the report's codes are made from the first
    QString operador;
    QString metodo;
    QString mesa;
    int anulados = 2; // cancelled documents on the closing slip
    double maiorValor = 1234.00; // the report's widest amount
    int unidades = 1; // of the report's first item
};

Textos textosDe(const QString &qual)
{
    // A day's names as a restaurant writes them, a day's cancellations and
    // amounts: on a roll the item report's name column has room for each word.
    if (qual == QLatin1String("nomes de 40 a 60"))
        return {{"Bacalhau à Gomes de Sá com batata e ovo cozido", "Cogumelos salteados com alho e coentros frescos",
                 "Francesinha especial com ovo, batata frita e molho picante",
                 "Arroz de marisco para duas pessoas com gambas"},
                "Maria Fernanda da Conceição Carvalho", "Dinheiro", "Esplanada", 10, 234.00};
    // The same names with a month's figures: thousands of units and tens of
    // thousands of euros widen the item report's quantity and amount columns.
    if (qual == QLatin1String("nomes de 40 a 60, um mes")) {
        Textos mes = textosDe(QStringLiteral("nomes de 40 a 60"));
        mes.unidades = 2007;
        mes.maiorValor = 25087.50;
        return mes;
    }
    if (qual == QLatin1String("dia a dia"))
        return {{"Café especial", "Água", "Bitoque", "Bacalhau com pimenta"}, "Fernanda", "Dinheiro", "Mesa 4"};
    if (qual == QLatin1String("oito letras"))
        return {{"Bacalhau Especial", "Sardinha Grelhada", "Limonada", "Croquete"}, "Fernanda Carvalho", "Dinheiro",
                "Terraços"};
    const QString longo = LarguraEcra::textoLongo(150, qual == QLatin1String("150 com espaços"));
    return {{longo, longo + QStringLiteral("2"), "Café", "Bitoque"}, longo, longo, longo};
}

// A cash session's summary that names what `textos` holds: its items sold,
// the lines of its cancelled documents and its cancelled order items.
CaixaResumoFecho resumoCom(const Textos &textos)
{
    CaixaResumoFecho r;
    r.nDocs = 14;
    r.totValor = 1875.40;
    r.porIva = {{6.0, 20.0, 1.2}, {13.0, 40.0, 5.2}, {23.0, 1480.54, 340.52}};
    r.porMetodo = {{textos.metodo, 9, 1820.40}, {"MB", 5, 67.0}};
    for (int i = 0; i < textos.artigos.size(); ++i)
        r.vendasArtigos.append({QStringLiteral("A%1").arg(i), textos.artigos.at(i), 125.0 - i, 1562.5 - i});
    for (int i = 0; i < textos.anulados; ++i) {
        CaixaAnulacao a;
        a.docType = "FS";
        a.docSerie = "260001A";
        a.numero = 31 + i;
        a.hDoc = QTime(13, 42, 10).addSecs(60 * i).toString(QStringLiteral("HH:mm:ss"));
        a.operador = textos.operador;
        a.totValor = 1500.0 + i;
        for (const QString &artigo : textos.artigos)
            a.linhas.append({"P2", artigo, 125, 12.0});
        r.anulacoes.append(a);
    }
    for (const QString &artigo : textos.artigos)
        r.pedidosAnulados.append({textos.mesa, artigo, "B7", "2026-03-14 21:07:45", textos.operador, 125});
    return r;
}

// The report page of a month with one sale of the names of `textos`.
std::unique_ptr<GestaoWidget> relatorioCom(BdTeste &bd, const Textos &textos)
{
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, ?, '7777')", {textos.operador});
    const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-14"}, {"tot_valor", 1249.50}, {"tot_liquido", 1015.85},
                                               {"tot_iva", 233.65}, {"suj_taxa1", 23.0}, {"suj_valor1", 1015.85},
                                               {"suj_iva1", 233.65}, {"num_operador", 7}, {"num_form_pag", 1}});
    DocsTeste::inserirPagamento(bd, doc, 1, textos.metodo, 1249.50);
    // The first item's code is made from its name, as a shop may make them.
    const QStringList codigos{QStringLiteral("C") + textos.artigos.first(), "B2", "B3", "B4"};
    const QList<double> valores{12.50, textos.maiorValor, 3.00, 0.00};
    for (int i = 0; i < textos.artigos.size(); ++i)
        DocsTeste::inserirLinha(bd, doc, i + 1, codigos.at(i), textos.artigos.at(i), i == 0 ? textos.unidades : i + 1,
                                valores.at(i));
    return relatoriosDeMarco(bd);
}

// The column headings of each report kind.
QStringList cabecalhosDoRelatorio(int tipo)
{
    static const QList<QStringList> chaves{
        {"gestao.rel_col_taxa", "gestao.rel_col_base", "gestao.rel_col_iva", "gestao.rel_col_total"},
        {"gestao.rel_col_metodo", "gestao.rel_col_ndocs", "gestao.rel_col_total"},
        {"gestao.rel_col_codigo", "gestao.col_artigo", "gestao.rel_col_qtd", "gestao.rel_col_total"},
        {"gestao.rel_col_operador", "gestao.rel_col_ndocs", "gestao.rel_col_total"}};
    QStringList cabecalhos;
    for (const QString &chave : chaves.at(tipo))
        cabecalhos << t(chave);
    return cabecalhos;
}

const QStringList CABECALHOS_DO_FECHO{"IVA", "Base", "Valor", "Método", "Nº", "Total", "Artigo", "Qtd",
                                      "Doc", "Hora", "Operador", "Mesa"};

// The printed words that are the start of one of `curtas` whose rest
// follows on a line below: "Bacalha" over "u".
QStringList palavrasPartidas(const QList<Palavra> &palavras, const QStringList &curtas)
{
    QStringList partidas;
    for (const Palavra &p : palavras) {
        if (curtas.contains(p.texto))
            continue;
        for (const QString &palavra : curtas) {
            if (!palavra.startsWith(p.texto) || palavra.size() == p.texto.size())
                continue;
            const QString resto = palavra.mid(p.texto.size());
            for (const Palavra &q : palavras)
                if (q.numeroPagina == p.numeroPagina && q.caixa.top() > p.caixa.bottom() - 1
                    && q.caixa.top() < p.caixa.bottom() + 3 * p.caixa.height() && resto.startsWith(q.texto))
                    partidas << p.texto + QStringLiteral(" / ") + q.texto;
        }
    }
    return partidas;
}

// One printable document, built as the program builds it, with the QR text
// it shows on screen (empty when it shows none).
struct Documento
{
    std::unique_ptr<QWidget> janela;
    QString qrNoEcra;
    QString marca; // a text the printout must hold
    QStringList emoldurados; // texts the receipt draws a frame around
};

// A sale's second copy, as the terminal reprints it.
std::unique_ptr<ReceiptDialog> segundaViaDe(BdTeste &bd, int docId, VendaResult &copia)
{
    QList<ItemComanda> linhas;
    QString rotulo;
    QString erro;
    copia = bd.db()->prepararReimpressao(docId, linhas, rotulo, erro);
    if (!copia.ok)
        QTest::qFail(qPrintable("no second copy: " + erro), __FILE__, __LINE__);
    return std::make_unique<ReceiptDialog>(rotulo, QString(), linhas, copia);
}

Documento abrir(const QString &qual, BdTeste &bd)
{
    Documento d;
    if (qual == QLatin1String("venda") || qual.startsWith(QLatin1String("segunda via"))) {
        VendasTeste::abrirCaixa(bd);
        for (const auto &[id, nome] : {std::pair{1, "Bife da casa"}, {2, "Bica"}, {3, "Água 0,5 l"}})
            bd.exec("INSERT INTO artigos (id, codigo, designacao) VALUES (?, ?, ?)", {id, QString::number(id), nome});
        const QList<ItemComanda> itens{VendasTeste::linha("Bife da casa", 1, 14.50, 23, 1),
                                       VendasTeste::linha("Bica", 2, 0.90, 23, 2),
                                       VendasTeste::linha("Água 0,5 l", 1, 1.20, 6, 3)};
        const VendaResult venda = VendasTeste::vender(bd, QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)), itens,
                                                      {VendasTeste::parte("cash", 17.50, 20.00)}, 7, "Ana Lima");
        if (qual == QLatin1String("venda")) {
            d.janela = std::make_unique<ReceiptDialog>("Mesa 4", "Rui", itens, venda);
            d.marca = QStringLiteral("TOTAL:");
        } else {
            const bool anulada = qual == QLatin1String("segunda via anulada");
            if (anulada)
                bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {venda.docId});
            VendaResult copia;
            d.janela = segundaViaDe(bd, venda.docId, copia);
            d.marca = QStringLiteral("VIA");
            d.emoldurados = QStringList{QStringLiteral("2ª VIA (Nº 1)"), copia.keyChrs};
            if (anulada)
                d.emoldurados << QStringLiteral("ANULADO");
        }
        auto *browser = d.janela->findChild<QTextBrowser *>();
        const QImage qr = browser->document()->resource(QTextDocument::ImageResource, QUrl("qr")).value<QImage>();
        d.qrNoEcra = lerQr(qr);
    } else if (qual == QLatin1String("venda de nomes longos")) {
        VendasTeste::abrirCaixa(bd);
        const QString longo = LarguraEcra::textoLongo(150, false);
        const QList<ItemComanda> itens{VendasTeste::linha(longo, 125, 12.50, 23, 1),
                                       VendasTeste::linha("Água 0,5 l", 2, 1.20, 6, 2)};
        const VendaResult venda = VendasTeste::vender(bd, QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)), itens,
                                                      {VendasTeste::parte("cash", 1564.90, 1600.00)}, 7, longo);
        d.janela = std::make_unique<ReceiptDialog>(longo, longo, itens, venda);
        d.marca = QStringLiteral("TOTAL:");
    } else if (qual == QLatin1String("fecho de nomes longos")) {
        const QString longo = LarguraEcra::textoLongo(150, false);
        d.janela = std::make_unique<CaixaReciboDialog>(3, longo, "2026-03-14 08:00:00", longo, "2026-03-14 23:10:00",
                                                       resumoDeNomesLongos(), 170.40, true, 168.90, -1.50, nullptr);
        d.marca = QStringLiteral("FECHO");
    } else if (qual == QLatin1String("abertura")) {
        d.janela = std::make_unique<CaixaReciboDialog>(3, "Ana", "14/03/2026 08:00:00", 50.0, nullptr);
        d.marca = QStringLiteral("ABERTURA");
    } else if (qual == QLatin1String("saida")) {
        d.janela = std::make_unique<CaixaReciboDialog>(3, QStringLiteral("Saída"), "Ana", "14/03/2026 15:20:00", 20.0,
                                                       "Pagamento ao fornecedor do pão", nullptr);
        d.marca = QStringLiteral("SAÍDA");
    } else if (qual == QLatin1String("fecho")) {
        d.janela = std::make_unique<CaixaReciboDialog>(3, "Ana", "2026-03-14 08:00:00", "Rui", "2026-03-14 23:10:00",
                                                       resumoDeUmDia(), 170.40, true, 168.90, -1.50, nullptr);
        d.marca = QStringLiteral("FECHO");
    } else if (qual == QLatin1String("relatorio")) {
        const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-14"}, {"tot_valor", 12.30}, {"tot_liquido", 10.0},
                                                   {"tot_iva", 2.30}, {"suj_taxa1", 23.0}, {"suj_valor1", 10.0},
                                                   {"suj_iva1", 2.30}, {"num_form_pag", 1}});
        DocsTeste::inserirPagamento(bd, doc, 1, "MB", 12.30);
        auto janela = relatoriosDeMarco(bd);
        d.janela = std::move(janela);
        d.marca = QStringLiteral("€12,30");
    }
    return d;
}

// The report page of a shop whose operator, payment method, items and item
// codes bear a 150-letter name, in words or unbroken.
std::unique_ptr<GestaoWidget> relatorioDeNomesLongos(BdTeste &bd, bool emPalavras)
{
    const QString longo = LarguraEcra::textoLongo(150, emPalavras);
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, ?, '7777')", {longo});
    const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-14"}, {"tot_valor", 15.50}, {"tot_liquido", 12.60},
                                               {"tot_iva", 2.90}, {"suj_taxa1", 23.0}, {"suj_valor1", 12.60},
                                               {"suj_iva1", 2.90}, {"num_operador", 7}, {"num_form_pag", 1}});
    DocsTeste::inserirPagamento(bd, doc, 1, longo, 15.50);
    // Codes made from the names, as a shop may make them.
    DocsTeste::inserirLinha(bd, doc, 1, QStringLiteral("C") + longo, longo, 1, 12.50);
    DocsTeste::inserirLinha(bd, doc, 2, "B2", longo + QStringLiteral("2"), 2, 1234.00);
    DocsTeste::inserirLinha(bd, doc, 3, "B3", "Bica", 2, 3.00);
    return relatoriosDeMarco(bd);
}

// Prints the document with its print button, as the operator would, on `papel`.
void imprimirEm(Documento &d, const QPageSize &papel, bool semMargens, const QString &pdf)
{
    PapelImpresso::escolherPdf(pdf, papel, semMargens);
    QPushButton *imprimir = botaoImprimir(*d.janela);
    QVERIFY(imprimir);
    imprimir->click();
    QVERIFY(QFileInfo(pdf).size() > 0);
}

// Papers a shop prints on: A4 and A5 with the printer's own margins, the
// 72 and 58 mm rolls reported without margins, an 80 mm roll with 4 mm margins.
void escolherPapel(const QString &papel, const QString &pdf)
{
    if (papel == QLatin1String("A4"))
        PapelImpresso::escolherPdf(pdf, A4, false);
    else if (papel == QLatin1String("A5"))
        PapelImpresso::escolherPdf(pdf, QPageSize(QPageSize::A5), false);
    else if (papel == QLatin1String("rolo 72 mm"))
        PapelImpresso::escolherPdf(pdf, ROLO_72, true);
    else if (papel == QLatin1String("rolo 58 mm"))
        PapelImpresso::escolherPdf(pdf, ROLO_58, true);
    else
        PapelImpresso::escolherPdf(pdf, ROLO_80, QMarginsF(4, 4, 4, 4));
}

// The words of the document printed on `papel` into the test's folder.
QList<Palavra> palavrasImpressas(Documento &d, const BdTeste &bd, const QPageSize &papel, bool semMargens)
{
    const QString pdf = QDir(bd.pasta()).filePath(QStringLiteral("impresso.pdf"));
    imprimirEm(d, papel, semMargens, pdf);
    return QTest::currentTestFailed() ? QList<Palavra>() : lerPalavras(pdf);
}

// The reports of long names, each kind on A4, A5 and a 72 mm roll, printed
// from one shop for each kind of names and read back in one pass: by
// "relatorio de nomes longos, <kind>, <names>" and the paper's name.
QMap<QPair<QString, QString>, QList<Palavra>> relatoriosDeNomesLongosImpressos()
{
    QTemporaryDir pasta;
    QList<QPair<QString, QString>> chaves;
    QStringList pdfs;
    for (const char *nomes : {"em palavras", "corridos"}) {
        BdTeste bd;
        prepararLoja(bd);
        const std::unique_ptr<GestaoWidget> janela = relatorioDeNomesLongos(bd, qstrcmp(nomes, "em palavras") == 0);
        // "por dia" prints a block per day.
        for (const auto &[tipo, botao, resumido] : {std::tuple{"artigos", "btnRelatorio2", true},
                                                    {"artigos por dia", "btnRelatorio2", false},
                                                    {"operadores", "btnRelatorio3", true},
                                                    {"pagamentos", "btnRelatorio1", true}}) {
            filho<QCheckBox>(*janela, "chkRelResumido")->setChecked(resumido);
            QTest::mouseClick(filho<QPushButton>(*janela, botao), Qt::LeftButton);
            for (const QPageSize &papel : {A4, QPageSize(QPageSize::A5), ROLO_72}) {
                QPushButton *imprimir = botaoImprimir(*janela);
                if (!imprimir)
                    return {};
                pdfs << pasta.filePath(QStringLiteral("%1.pdf").arg(pdfs.size()));
                PapelImpresso::escolherPdf(pdfs.last(), papel, papel == ROLO_72);
                imprimir->click();
                chaves.append({QStringLiteral("relatorio de nomes longos, %1, %2").arg(tipo, nomes), papel.name()});
            }
        }
    }
    const QList<QList<Palavra>> lidas = PapelImpresso::lerPalavras(pdfs);
    QMap<QPair<QString, QString>, QList<Palavra>> porChave;
    for (int i = 0; i < chaves.size(); ++i)
        porChave.insert(chaves.at(i), lidas.at(i));
    return porChave;
}
} // namespace

class TesteImpressao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void papelLegivel_data();
    void papelLegivel();
    void reguasDesenhadas_data();
    void reguasDesenhadas();
    void cabecalhosEValoresInteirosNoRolo_data();
    void cabecalhosEValoresInteirosNoRolo();
    void valoresInteirosAoLadoDeNomesLongos_data();
    void valoresInteirosAoLadoDeNomesLongos();
    void palavrasInteirasNoPapel_data();
    void palavrasInteirasNoPapel();
    void valoresInteirosNoRoloDe58mm_data();
    void valoresInteirosNoRoloDe58mm();
    void fechoNoRoloDe58mm_data();
    void fechoNoRoloDe58mm();
    void reciboDoDiaADiaNoRoloDe58mm();
    void relatorioLongoComoUmaTabela_data();
    void relatorioLongoComoUmaTabela();
    void relatorioLongoComUmaReguaOndeAsPartesSeJuntam();
    void moldurasDesenhadas_data();
    void moldurasDesenhadas();
    void dialogoCanceladoNaoConstroiNemImprime();
    void capturas();
};

void TesteImpressao::initTestCase()
{
    for (const char *programa : {"pdftotext", "pdfunite", "pdftoppm", "pdfimages", "zbarimg"})
        if (QStandardPaths::findExecutable(programa).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (tools/dependencias.sh)").arg(programa)));
}

void TesteImpressao::cleanup()
{
    Impressao::definirEscolha({});
    Impressao::definirDestino({});
    Relogio::libertar();
    I18n::init(nullptr);
}

void TesteImpressao::papelLegivel_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QPageSize>("papel");
    QTest::addColumn<bool>("semMargens"); // as roll printers often report their paper
    for (const char *documento : {"venda", "segunda via", "abertura", "saida", "fecho", "relatorio"}) {
        QTest::addRow("%s, rolo 72 mm", documento) << QString::fromUtf8(documento) << ROLO_72 << true;
        QTest::addRow("%s, A4", documento) << QString::fromUtf8(documento) << A4 << false;
    }
}

// A customer and an inspector read the paper: body text at a receipt's size
// on a roll and on A4, nothing off the page, and a QR code of the size shown
// on screen that a reader decodes to the same text.
void TesteImpressao::papelLegivel()
{
    QFETCH(QString, documento);
    QFETCH(QPageSize, papel);
    QFETCH(bool, semMargens);
    BdTeste bd;
    prepararLoja(bd);
    Documento d = abrir(documento, bd);
    QVERIFY(d.janela);
    if (documento == QLatin1String("venda") || documento == QLatin1String("segunda via"))
        QVERIFY2(d.qrNoEcra.startsWith("A:501234567*"), qPrintable(d.qrNoEcra));

    const QString pdf = QDir(bd.pasta()).filePath(QStringLiteral("impresso.pdf"));
    imprimirEm(d, papel, semMargens, pdf);
    if (QTest::currentTestFailed())
        return;

    const QList<Palavra> palavras = lerPalavras(pdf);
    QVERIFY(!palavras.isEmpty());
    QList<double> alturas;
    QStringList textos;
    for (const Palavra &p : palavras) {
        alturas << p.caixa.height();
        textos << p.texto;
        QVERIFY2(p.caixa.left() >= MARGEM_PT && p.caixa.right() <= p.pagina.width() - MARGEM_PT,
                 qPrintable(QStringLiteral("at the paper's edge: %1 at %2..%3 of %4 pt")
                                .arg(p.texto).arg(p.caixa.left()).arg(p.caixa.right()).arg(p.pagina.width())));
    }
    QVERIFY2(qAbs(palavras.first().pagina.width() - papel.size(QPageSize::Point).width()) < 1, "printed on other paper");
    const double altura = mediana(alturas);
    QVERIFY2(altura >= 7.0 && altura <= 14.0, qPrintable(QStringLiteral("median word %1 pt high").arg(altura)));
    QVERIFY2(textos.join(' ').contains(d.marca), qPrintable(textos.join(' ')));

    if (!d.qrNoEcra.isEmpty()) {
        QCOMPARE(lerQrImpresso(pdf), d.qrNoEcra);
        const QList<QSizeF> imagens = imagensImpressas(pdf);
        QCOMPARE(imagens.size(), 1);
        QVERIFY2(qAbs(imagens.first().width() - LADO_QR_MM) < 2 && qAbs(imagens.first().height() - LADO_QR_MM) < 2,
                 qPrintable(QStringLiteral("QR printed %1 × %2 mm").arg(imagens.first().width()).arg(imagens.first().height())));
    }
}

void TesteImpressao::reguasDesenhadas_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QPageSize>("papel");
    // The words of the paper in reading order; each "—" between two of them is
    // one rule across the page between those words, and there is no other.
    QTest::addColumn<QStringList>("sequencia");
    const QStringList saida{"Azul", "—", "SAÍDA", "—", "Operador:", "pão", "—", "Valor:", "—", "—", "Assinatura",
                            "Documento"};
    const QStringList abertura{"Azul", "—", "ABERTURA", "—", "Aberta", "Data/Hora:", "—", "Fundo", "—", "Documento"};
    // Heading underlines count as rules; the cancelled documents end on an
    // empty cell, which must not swallow the separator after them.
    const QStringList fecho{"Azul", "—", "FECHO", "—", "Aberta", "Fechada", "—",
                            "IVA", "—", "6%", "—", "TOTAL", "—",
                            "Método", "—", "CASH", "—",
                            "Vendas", "Artigo", "—", "Bica", "Sobremesa", "—",
                            "Anulações", "Doc", "—", "FS", "Prato", "—",
                            "Artigos", "Hora", "—", "21:07", "—", "Saldo"};
    const QStringList venda{"Azul", "—", "Mesa:", "FS", "Nome:", "—", "Qtd", "—", "Bife", "Água", "—", "TOTAL:",
                            "Numerário:", "—", "IVA", "IVA", "—", "Processado"};
    for (const auto &[papel, nome] : {std::pair{ROLO_72, "rolo 72 mm"}, {A4, "A4"}}) {
        QTest::addRow("saida, %s", nome) << "saida" << papel << saida;
        QTest::addRow("abertura, %s", nome) << "abertura" << papel << abertura;
        QTest::addRow("fecho, %s", nome) << "fecho" << papel << fecho;
        QTest::addRow("venda, %s", nome) << "venda" << papel << venda;
    }
}

// Qt's rich text ignores borders on rules and divisions: every separator, the
// heading underlines and the line to sign on must really be drawn on paper,
// the signature line right above "Assinatura" with room to sign above it.
void TesteImpressao::reguasDesenhadas()
{
    QFETCH(QString, documento);
    QFETCH(QPageSize, papel);
    QFETCH(QStringList, sequencia);
    BdTeste bd;
    prepararLoja(bd);
    Documento d = abrir(documento, bd);
    QVERIFY(d.janela);
    const QString pdf = QDir(bd.pasta()).filePath(QStringLiteral("impresso.pdf"));
    imprimirEm(d, papel, papel == ROLO_72, pdf);
    if (QTest::currentTestFailed())
        return;

    QList<Palavra> palavras = lerPalavras(pdf);
    std::sort(palavras.begin(), palavras.end(), [](const Palavra &a, const Palavra &b) {
        return qFuzzyCompare(a.caixa.top(), b.caixa.top()) ? a.caixa.left() < b.caixa.left()
                                                             : a.caixa.top() < b.caixa.top();
    });
    const QList<Regua> reguas = reguasDaPrimeiraPagina(pdf);
    QVERIFY(!reguas.isEmpty());
    int desde = 0;
    QRectF anterior;
    int esperadas = 0;
    for (const QString &item : sequencia) {
        if (item == QStringLiteral("—")) {
            ++esperadas;
            continue;
        }
        int i = desde;
        while (i < palavras.size() && palavras.at(i).texto != item)
            ++i;
        QVERIFY2(i < palavras.size(), qPrintable(QStringLiteral("missing or out of order: %1").arg(item)));
        const QRectF caixa = palavras.at(i).caixa;
        if (!anterior.isNull()) {
            QList<Regua> entre;
            for (const Regua &r : reguas)
                if (r.topo >= anterior.bottom() - 1 && r.base <= caixa.top() + 1)
                    entre << r;
            QVERIFY2(entre.size() == esperadas, qPrintable(QStringLiteral("%1 rule(s) before %2, expected %3")
                                                              .arg(entre.size()).arg(item).arg(esperadas)));
            if (item == QLatin1String("Assinatura")) {
                QVERIFY2(caixa.top() - entre.last().base < 8, "the signature line is not right above its caption");
                QVERIFY2(entre.last().topo - entre.first().base > 10 / 25.4 * 72, "no room to sign");
            }
        }
        anterior = caixa;
        esperadas = 0;
        desde = i + 1;
    }
}

void TesteImpressao::cabecalhosEValoresInteirosNoRolo_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("idioma");
    // Printed lines that hold column headings, word for word.
    QTest::addColumn<QStringList>("cabecalhos");
    for (const char *idioma : {"pt", "en", "nl"}) {
        QTest::addRow("venda, %s", idioma) << "venda" << idioma << QStringList{"Qtd Descrição Preço IVA Total", "Unit."};
        QTest::addRow("fecho, %s", idioma)
            << "fecho" << idioma
            << QStringList{"IVA Base Valor", "Método Nº Total", "Artigo Qtd Total", "Doc Hora Valor Operador",
                           "Hora Mesa Artigo Qtd Operador"};
    }
}

// On a 72 mm roll the tables are narrow: a heading may wrap between words but
// never inside one, and an amount is never cut, whatever the interface language.
void TesteImpressao::cabecalhosEValoresInteirosNoRolo()
{
    QFETCH(QString, documento);
    QFETCH(QString, idioma);
    QFETCH(QStringList, cabecalhos);
    BdTeste bd;
    prepararLoja(bd, idioma);
    Documento d = abrir(documento, bd);
    QVERIFY(d.janela);
    const QList<Palavra> palavras = palavrasImpressas(d, bd, ROLO_72, true);
    if (QTest::currentTestFailed())
        return;

    const QStringList linhas = linhasDeTexto(palavras);
    for (const QString &cabecalho : cabecalhos)
        QVERIFY2(linhas.contains(cabecalho), qPrintable(cabecalho + QStringLiteral(" not printed as such:\n")
                                                        + linhas.join('\n')));
    const QStringList cortados = valoresCortados(palavras);
    QVERIFY2(cortados.isEmpty(), qPrintable(QStringLiteral("amounts cut: ") + cortados.join(QStringLiteral(", "))));
}

void TesteImpressao::valoresInteirosAoLadoDeNomesLongos_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QPageSize>("papel");
    QTest::addColumn<QStringList>("valores"); // printed texts that must stand whole, each on one line
    QTest::newRow("venda, rolo 72 mm") << "venda de nomes longos" << ROLO_72
                                       << QStringList{"125", "€12,50", "23%", "€1562,50"};
    QTest::newRow("fecho, rolo 72 mm") << "fecho de nomes longos" << ROLO_72
                                       << QStringList{"125", "€1562,50", "13:42", "€1500,00", "21:07", "FS 260001A/31"};
    const QPageSize A5(QPageSize::A5);
    for (const char *nomes : {"em palavras", "corridos"}) {
        for (const auto &[papel, nomePapel] : {std::pair{A4, "A4"}, {A5, "A5"}, {ROLO_72, "rolo 72 mm"}}) {
            QTest::addRow("relatorio de artigos, nomes %s, %s", nomes, nomePapel)
                << QStringLiteral("relatorio de nomes longos, artigos, %1").arg(nomes) << papel
                << QStringList{"1.000", "€12,50", "2.000", "€1234,00", "€3,00"};
            QTest::addRow("relatorio de artigos por dia, nomes %s, %s", nomes, nomePapel)
                << QStringLiteral("relatorio de nomes longos, artigos por dia, %1").arg(nomes) << papel
                << QStringList{"1.000", "€12,50", "2.000", "€1234,00", "€3,00", "14/03/2026"};
            QTest::addRow("relatorio de operadores, nomes %s, %s", nomes, nomePapel)
                << QStringLiteral("relatorio de nomes longos, operadores, %1").arg(nomes) << papel
                << QStringList{"1", "€15,50"};
            QTest::addRow("relatorio de pagamentos, nomes %s, %s", nomes, nomePapel)
                << QStringLiteral("relatorio de nomes longos, pagamentos, %1").arg(nomes) << papel
                << QStringList{"1", "€15,50"};
        }
    }
}

// A long name squeezes every other column, on a 72 mm roll as on a printed
// report, and a cell breaks anywhere: a quantity, an amount, a time or a
// document's number must still print whole on one line, the name breaking
// instead, within the paper at a readable size.
void TesteImpressao::valoresInteirosAoLadoDeNomesLongos()
{
    QFETCH(QString, documento);
    QFETCH(QPageSize, papel);
    QFETCH(QStringList, valores);
    QList<Palavra> palavras;
    QString marca;
    if (documento.startsWith(QLatin1String("relatorio"))) {
        // Printed and read once, for every report row.
        static const QMap<QPair<QString, QString>, QList<Palavra>> relatorios = relatoriosDeNomesLongosImpressos();
        palavras = relatorios.value({documento, papel.name()});
        marca = QStringLiteral("€15,50");
    } else {
        BdTeste bd;
        prepararLoja(bd);
        Documento d = abrir(documento, bd);
        QVERIFY(d.janela);
        palavras = palavrasImpressas(d, bd, papel, papel == ROLO_72);
        if (QTest::currentTestFailed())
            return;
        marca = d.marca;
    }
    QVERIFY(!palavras.isEmpty());

    QStringList textos;
    QList<double> alturas;
    for (const Palavra &p : palavras) {
        textos << p.texto;
        alturas << p.caixa.height();
        QVERIFY2(p.caixa.left() >= MARGEM_PT && p.caixa.right() <= p.pagina.width() - MARGEM_PT,
                 qPrintable(QStringLiteral("at the paper's edge: ") + p.texto));
    }
    const double altura = mediana(alturas);
    QVERIFY2(altura >= 7.0 && altura <= 14.0, qPrintable(QStringLiteral("median word %1 pt high").arg(altura)));
    for (const QString &valor : std::as_const(valores))
        QVERIFY2(!palavrasDe(palavras, valor).isEmpty(), qPrintable(valor + QStringLiteral(" not printed whole:\n")
                                                                    + linhasDeTexto(palavras).join('\n')));
    QVERIFY2(textos.join(' ').contains(marca), qPrintable(marca + QStringLiteral(" not printed")));
    const QStringList cortados = valoresCortados(palavras);
    QVERIFY2(cortados.isEmpty(), qPrintable(QStringLiteral("amounts cut: ") + cortados.join(QStringLiteral(", "))));
}

namespace {
constexpr int FECHO = 4; // after the report kinds 0 to 3
const QStringList PAPEIS{"A4", "A5", "rolo 72 mm", "rolo 80 mm"};
const QStringList IDIOMAS{"pt", "en", "nl"};
const QStringList CONJUNTOS_DE_NOMES{"dia a dia",   "nomes de 40 a 60", "nomes de 40 a 60, um mes",
                                     "oito letras", "150 com espaços",  "150 corridos"};
// Words longer than 8 letters that the item columns of these printouts (the
// slip's items sold, the item report) hold whole at 7 pt or more, on a roll
// as on A4, also with a month's figures: "salt" printed over "eados" where
// the table had room, and "Francesi" over "nha" beside 2,007 units where a
// smaller print had room.
const QStringList PALAVRAS_QUE_CABEM{"salteados", "Francesinha"};

// One printout read back, with what its checks look for.
struct Impresso
{
    QList<Palavra> palavras;
    QStringList cabecalhos;
    QStringList valores; // printed texts that must stand whole, each on one line
    QString fim; // the text it ends with
};

// The printouts of the four report kinds and the closing slip, each printed
// on every paper through its print button, as the operator would, in every
// language and with every set of names, and all read back in one pass. A
// document that two sets of names fill alike (the VAT report names nothing)
// prints alike on the same paper: it is printed and read once for both.
class Impressoes
{
public:
    Impressoes()
    {
        for (const QString &idioma : IDIOMAS)
            for (const QString &nomes : CONJUNTOS_DE_NOMES)
                imprimirEmTodosOsPapeis(idioma, nomes);
        const QList<QList<Palavra>> lidas = PapelImpresso::lerPalavras(m_pdfs);
        for (auto i = m_impressos.begin(); i != m_impressos.end(); ++i)
            i.value().first.palavras = lidas.value(i.value().second);
    }

    Impresso de(const QString &idioma, const QString &nomes, const QString &papel, int documento) const
    {
        return m_impressos.value({idioma, nomes, papel, documento}).first;
    }

private:
    void imprimirEmTodosOsPapeis(const QString &idioma, const QString &conjunto)
    {
        const Textos nomes = textosDe(conjunto);
        BdTeste bd;
        prepararLoja(bd, idioma);
        CaixaReciboDialog fecho(3, nomes.operador, "2026-03-14 08:00:00", nomes.operador, "2026-03-14 23:10:00",
                                resumoCom(nomes), 170.40, true, 168.90, -1.50, nullptr);
        const std::unique_ptr<GestaoWidget> relatorio = relatorioCom(bd, nomes);
        const QString fimDoRelatorio = t(QStringLiteral("gestao.rel_resumo"),
                                         {{QStringLiteral("n"), QStringLiteral("1")},
                                          {QStringLiteral("total"), GestaoWidget::eur(1249.50)}});
        for (const QString &papel : PAPEIS) {
            for (int documento = 0; documento <= FECHO; ++documento) {
                Impresso impresso;
                QWidget *janela = &fecho;
                if (documento == FECHO) {
                    impresso.cabecalhos = CABECALHOS_DO_FECHO;
                    impresso.valores = QStringList{"FS 260001A/31", "FS 260001A/32", "13:42", "13:43", "125", "124", "21:07"};
                    impresso.fim = QStringLiteral("Saldo esperado: €170,40 Saldo contado: €168,90 Diferença: €-1,50 "
                                                  "Documento interno — sem valor fiscal");
                } else {
                    janela = relatorio.get();
                    QTest::mouseClick(
                        filho<QPushButton>(*relatorio, qPrintable(QStringLiteral("btnRelatorio%1").arg(documento))),
                        Qt::LeftButton);
                    impresso.cabecalhos = cabecalhosDoRelatorio(documento);
                    const QList<QStringList> porTipo{
                        {"23.00%"}, {"1"}, {QString::number(nomes.unidades, 'f', 3), "2.000", "3.000", "4.000"}, {"1"}};
                    impresso.valores = porTipo.at(documento);
                    impresso.fim = fimDoRelatorio;
                }
                QPushButton *imprimir = botaoImprimir(*janela);
                const QString texto = papel + QLatin1Char('\n') + (imprimir ? textoAImprimir(*janela) : QString());
                if (imprimir && !m_porTexto.contains(texto)) {
                    m_porTexto.insert(texto, int(m_pdfs.size()));
                    m_pdfs << m_pasta.filePath(QStringLiteral("%1.pdf").arg(m_pdfs.size()));
                    escolherPapel(papel, m_pdfs.last());
                    imprimir->click();
                }
                // Without a print button, nothing printed: no words.
                m_impressos.insert({idioma, conjunto, papel, documento}, {impresso, m_porTexto.value(texto, -1)});
            }
        }
    }

    QTemporaryDir m_pasta;
    QStringList m_pdfs;
    QHash<QString, int> m_porTexto; // the PDF of each paper and document text
    // Each printout's checks and its PDF.
    QMap<std::tuple<QString, QString, QString, int>, QPair<Impresso, int>> m_impressos;
};

// The printed words from the first `de` to the first `ate` after it, in
// reading order.
QList<Palavra> entre(QList<Palavra> palavras, const char *de, const char *ate)
{
    std::sort(palavras.begin(), palavras.end(), [](const Palavra &a, const Palavra &b) {
        return std::tuple(a.numeroPagina, qRound(a.caixa.top()), a.caixa.left())
               < std::tuple(b.numeroPagina, qRound(b.caixa.top()), b.caixa.left());
    });
    const auto e = [](const char *texto) { return [texto](const Palavra &p) { return p.texto == QString::fromUtf8(texto); }; };
    const auto inicio = std::find_if(palavras.cbegin(), palavras.cend(), e(de));
    return QList<Palavra>(inicio, std::find_if(inicio, palavras.cend(), e(ate)));
}

// The other printed words on the line of `texto` (a cancelled document's number).
QStringList aoLadoDe(const QList<Palavra> &palavras, const QString &texto)
{
    const QList<Palavra> proprias = palavrasDe(palavras, texto);
    if (proprias.isEmpty())
        return {QStringLiteral("(not printed)")};
    QStringList outras;
    for (const Palavra &p : palavras)
        if (p.numeroPagina == proprias.first().numeroPagina && qAbs(p.caixa.top() - proprias.first().caixa.top()) < 1
            && !std::any_of(proprias.cbegin(), proprias.cend(), [&p](const Palavra &q) { return q.caixa == p.caixa; }))
            outras << p.texto;
    return outras;
}
} // namespace

namespace {
// An order of a day's names with a month's figures (2,007 units at €12,50)
// or with large ones (12,345 units, €1,234,567.89 for one).
QList<ItemComanda> pedidoDe(const QString &figuras)
{
    const QStringList nomes = textosDe(QStringLiteral("nomes de 40 a 60")).artigos;
    if (figuras == QLatin1String("um mes"))
        return {VendasTeste::linha(nomes.at(1), 2, 2.20, 6, 1), VendasTeste::linha(nomes.at(2), 3, 3.20, 23, 2),
                VendasTeste::linha(nomes.at(0), 2007, 12.50, 23, 3)};
    return {VendasTeste::linha(nomes.at(1), 2, 2.20, 6, 1), VendasTeste::linha(nomes.at(0), 12345, 12.50, 23, 2),
            VendasTeste::linha(nomes.at(3), 1, 1234567.89, 23, 3)};
}

const QStringList FIGURAS{"um mes", "grandes"};

// A document's lines as the store holds them, each as the receipt prints its
// row (quantity, unit price, rate, amount), then its total.
QList<QStringList> linhasGuardadas(BdTeste &bd, const QString &cabecalho, const QString &linhas, const QString &chave,
                                   int id)
{
    QList<QStringList> esperadas;
    QSqlQuery q(bd.sql());
    q.prepare(QStringLiteral("SELECT quantidade, preco_unit, iva, valor FROM %1 WHERE %2 = ? ORDER BY linha_f")
                  .arg(linhas, chave));
    q.addBindValue(id);
    if (!q.exec())
        QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
    while (q.next())
        esperadas.append({QString::number(q.value(0).toLongLong()), AppFiscal::fmt(q.value(1).toDouble()),
                          QString::number(q.value(2).toDouble()) + QLatin1Char('%'), AppFiscal::fmt(q.value(3).toDouble())});
    const double total = bd.valor(QStringLiteral("SELECT tot_valor FROM %1 WHERE id = ?").arg(cabecalho), {id}).toDouble();
    esperadas.append({QStringLiteral("TOTAL:"), AppFiscal::fmt(total)});
    return esperadas;
}

// The VAT report's rows as the store's documents that stand hold them: rate,
// base, VAT and their sum, in the management window's money text.
QList<QStringList> ivaGuardado(BdTeste &bd)
{
    QString porTaxa;
    for (int n = 1; n <= 4; ++n)
        porTaxa += QStringLiteral("%1SELECT suj_taxa%2 AS taxa, suj_valor%2 AS base, suj_iva%2 AS iva FROM docs WHERE anulado = 0")
                       .arg(n > 1 ? QStringLiteral(" UNION ALL ") : QString()).arg(n);
    QSqlQuery q(bd.sql());
    if (!q.exec(QStringLiteral("SELECT taxa, SUM(base), SUM(iva) FROM (%1) WHERE taxa IS NOT NULL "
                               "GROUP BY taxa ORDER BY taxa").arg(porTaxa)))
        QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
    QList<QStringList> esperadas;
    while (q.next()) {
        const double base = q.value(1).toDouble();
        const double iva = q.value(2).toDouble();
        esperadas.append({QString::number(q.value(0).toDouble(), 'f', 2) + QLatin1Char('%'), GestaoWidget::eur(base),
                          GestaoWidget::eur(iva), GestaoWidget::eur(base + iva)});
    }
    return esperadas;
}

// A printed text as its words read back: blanks of any kind are one blank.
QString comoLido(QString texto)
{
    return texto.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' ')).simplified();
}

// Whether the printed line `linha` holds the row `esperada` whole: it starts
// with the row's first text, ends with its last and holds the others in
// between, in order.
bool linhaCom(const QString &linha, const QStringList &esperada)
{
    const QString lida = comoLido(linha);
    const QString primeiro = comoLido(esperada.first());
    if (!(lida == primeiro || lida.startsWith(primeiro + QLatin1Char(' '))) || !lida.endsWith(comoLido(esperada.last())))
        return false;
    qsizetype desde = primeiro.size();
    for (const QString &texto : esperada.mid(1)) {
        desde = lida.indexOf(QLatin1Char(' ') + comoLido(texto), desde);
        if (desde < 0)
            return false;
        desde += comoLido(texto).size() + 1;
    }
    return true;
}

// Whether the printed lines from `de` on end with the texts of `esperada`,
// one each, as a row printed one value a line beside its headings.
bool umPorLinha(const QStringList &impressas, qsizetype de, const QStringList &esperada)
{
    if (de + esperada.size() > impressas.size())
        return false;
    for (qsizetype k = 0; k < esperada.size(); ++k) {
        const QString lida = comoLido(impressas.at(de + k));
        const QString texto = comoLido(esperada.at(k));
        if (!(lida == texto || lida.endsWith(QLatin1Char(' ') + texto)))
            return false;
    }
    return true;
}

// The rows of `esperadas` that the printed lines do not hold whole, on one
// line or one value a line.
QStringList linhasEmFalta(const QStringList &impressas, const QList<QStringList> &esperadas)
{
    QStringList emFalta;
    for (const QStringList &esperada : esperadas) {
        bool lida = false;
        for (qsizetype i = 0; i < impressas.size() && !lida; ++i)
            lida = linhaCom(impressas.at(i), esperada) || umPorLinha(impressas, i, esperada);
        if (!lida)
            emFalta << esperada.join(QLatin1Char(' '));
    }
    return emFalta;
}

// The six documents of one order in the shop `bd`, each with the rows it must
// print as the store holds them, handed to `usar` one by one: the receipt of
// its sale, the second copy, the provisional bill, the check of the
// unrecorded order, the VAT report, and the second copy once the sale is voided.
void documentosDoPedido(BdTeste &bd, const QString &figuras,
                        const std::function<void(const QString &, QWidget &, const QList<QStringList> &)> &usar)
{
    const QList<ItemComanda> itens = pedidoDe(figuras);
    const double total = VendasTeste::total(itens);
    const VendaResult venda =
        VendasTeste::venderComArtigos(bd, QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)), itens, "Ana Lima");
    const QList<QStringList> daVenda = linhasGuardadas(bd, "docs", "doc_linhas", "doc_id", venda.docId);
    {
        ReceiptDialog recibo("Mesa 4", "Rui", itens, venda);
        usar(QStringLiteral("recibo"), recibo, daVenda);
    }
    const auto segundaVia = [&](const QString &documento) {
        VendaResult copia;
        usar(documento, *segundaViaDe(bd, venda.docId, copia), daVenda);
    };
    segundaVia(QStringLiteral("segunda via"));
    const VendaResult consulta = bd.db()->registarConsulta(itens, 4, "Mesa 4", 7, 0);
    if (!consulta.ok)
        QTest::qFail(qPrintable("no provisional bill: " + consulta.erro), __FILE__, __LINE__);
    {
        ReceiptDialog recibo("Mesa 4", "Rui", itens, consulta);
        usar(QStringLiteral("consulta"), recibo,
             linhasGuardadas(bd, "consultas", "consulta_linhas", "consulta_id", consulta.docId));
    }
    {
        ReceiptDialog conferencia("Mesa 4", "Rui", itens, total);
        usar(QStringLiteral("conferencia"), conferencia, daVenda);
    }
    const std::unique_ptr<GestaoWidget> relatorio = relatoriosDeMarco(bd);
    QTest::mouseClick(filho<QPushButton>(*relatorio, "btnRelatorio0"), Qt::LeftButton);
    usar(QStringLiteral("relatorio de IVA"), *relatorio, ivaGuardado(bd));
    // Voided last: the report leaves a voided sale out.
    bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {venda.docId});
    segundaVia(QStringLiteral("segunda via anulada"));
}

// The six documents of each order, in each language, printed on a 58 mm roll
// through their print buttons and read back in one pass.
class ImpressoesNoRolo58
{
public:
    struct Impresso
    {
        QList<Palavra> palavras;
        QList<QStringList> linhas; // each row's texts, as the store holds them
    };

    ImpressoesNoRolo58()
    {
        for (const QString &idioma : IDIOMAS) {
            for (const QString &figuras : FIGURAS) {
                BdTeste bd;
                prepararLoja(bd, idioma);
                documentosDoPedido(bd, figuras, [&](const QString &documento, QWidget &janela,
                                                    const QList<QStringList> &linhas) {
                    QPushButton *imprimir = botaoImprimir(janela);
                    if (!imprimir)
                        return;
                    m_pdfs << m_pasta.filePath(QStringLiteral("%1.pdf").arg(m_pdfs.size()));
                    escolherPapel(QStringLiteral("rolo 58 mm"), m_pdfs.last());
                    imprimir->click();
                    m_chaves << std::tuple{idioma, figuras, documento};
                    m_impressos.insert(m_chaves.last(), {{}, linhas});
                });
            }
        }
        const QList<QList<Palavra>> lidas = PapelImpresso::lerPalavras(m_pdfs);
        for (int i = 0; i < m_chaves.size(); ++i)
            m_impressos[m_chaves.at(i)].palavras = lidas.value(i);
    }

    Impresso de(const QString &idioma, const QString &figuras, const QString &documento) const
    {
        return m_impressos.value({idioma, figuras, documento});
    }

private:
    QTemporaryDir m_pasta;
    QStringList m_pdfs;
    QList<std::tuple<QString, QString, QString>> m_chaves; // of each PDF
    QMap<std::tuple<QString, QString, QString>, Impresso> m_impressos;
};

} // namespace

void TesteImpressao::valoresInteirosNoRoloDe58mm_data()
{
    QTest::addColumn<QString>("documento");
    QTest::addColumn<QString>("figuras");
    QTest::addColumn<QString>("idioma");
    for (const char *documento :
         {"recibo", "segunda via", "segunda via anulada", "consulta", "conferencia", "relatorio de IVA"})
        for (const QString &figuras : FIGURAS)
            for (const QString &idioma : IDIOMAS)
                QTest::addRow("%s, %s, %s", documento, qPrintable(figuras), qPrintable(idioma))
                    << QString::fromLatin1(documento) << figuras << idioma;
}

// The narrowest common roll, 58 mm: a table too wide for it at the smallest
// print still lies inside the paper. Each line's amount, quantity, price and
// rate read back whole, on the line of its row or one a line, as the store
// holds them, where the names wrap instead, their short words whole; no word
// lies past the paper's edge and none prints under 7 pt.
void TesteImpressao::valoresInteirosNoRoloDe58mm()
{
    QFETCH(QString, documento);
    QFETCH(QString, figuras);
    QFETCH(QString, idioma);
    // Printed and read once, for every row.
    static const ImpressoesNoRolo58 impressoes;
    const ImpressoesNoRolo58::Impresso impresso = impressoes.de(idioma, figuras, documento);
    const QList<Palavra> &palavras = impresso.palavras;
    QVERIFY(!palavras.isEmpty());
    QVERIFY(!impresso.linhas.isEmpty());
    const QStringList linhas = linhasDeTexto(palavras);

    const QStringList fora = foraDaMargem(palavras, MARGEM_PT);
    const QStringList pequenas = abaixoDe7Pontos(palavras);
    QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("off the paper: ") + fora.join(", ")));
    QVERIFY2(pequenas.isEmpty(), qPrintable(QStringLiteral("under 7 pt: ") + pequenas.join(", ")));
    const QStringList emFalta = linhasEmFalta(linhas, impresso.linhas);
    QVERIFY2(emFalta.isEmpty(), qPrintable(QStringLiteral("rows not read back whole:\n") + emFalta.join('\n')
                                           + QStringLiteral("\nprinted:\n") + linhas.join('\n')));
    const QStringList cortados = valoresCortados(palavras);
    QVERIFY2(cortados.isEmpty(), qPrintable(QStringLiteral("amounts cut: ") + cortados.join(QStringLiteral(", "))));
    // Beside large figures the description has room for a letter or two a
    // line: it takes a row of its own, and its short words print whole.
    const QStringList curtas =
        palavrasCurtas(textosDe(QStringLiteral("nomes de 40 a 60")).artigos << QStringLiteral("Qtd Preço Unit. IVA Total"));
    const QStringList partidas = palavrasPartidas(palavras, curtas);
    QVERIFY2(partidas.isEmpty(), qPrintable(QStringLiteral("words cut: ") + partidas.join(QStringLiteral(", "))
                                            + QLatin1Char('\n') + linhas.join('\n')));
}

namespace {
// A closing whose operator's name is two everyday words and whose items are
// a day's names, with a month's figures (2,007 units, €25087,50) or large
// ones (12,345 units, €1234567,89) in every table.
Textos textosDoFecho()
{
    Textos textos = textosDe(QStringLiteral("nomes de 40 a 60"));
    textos.operador = QStringLiteral("Fernandinha Carvalhosa");
    return textos;
}

CaixaResumoFecho resumoDeFiguras(const QString &figuras)
{
    const bool mes = figuras == QLatin1String("um mes");
    const double unidades = mes ? 2007 : 12345;
    const double valor = mes ? 25087.50 : 1234567.89;
    CaixaResumoFecho r = resumoCom(textosDoFecho());
    r.porIva.last() = {23.0, valor, valor};
    r.porMetodo.first().total = valor;
    for (CaixaVendaArtigo &a : r.vendasArtigos)
        a = {a.codigo, a.designacao, unidades, valor};
    for (CaixaAnulacao &a : r.anulacoes) {
        a.totValor = valor;
        for (CaixaAnulacaoLinha &l : a.linhas)
            l = {l.codigo, l.designacao, unidades, valor};
    }
    for (CaixaPedidoAnulado &p : r.pedidosAnulados)
        p.qtd = unidades;
    return r;
}
} // namespace

void TesteImpressao::fechoNoRoloDe58mm_data()
{
    QTest::addColumn<QString>("figuras");
    QTest::addColumn<QString>("idioma");
    for (const QString &figuras : FIGURAS)
        for (const QString &idioma : IDIOMAS)
            QTest::addRow("%s, %s", qPrintable(figuras), qPrintable(idioma)) << figuras << idioma;
}

// The closing slip on a 58 mm roll, beside a month's or large figures: the
// names of the items, cancelled or sold, the operator's and the headings
// print their words of everyday length (up to 12 letters) whole, where the
// cancelled items' names printed a letter a line and the operator as
// "Fernandi" over "nha Carv" over "alhosa"; every amount, quantity, time and
// document number whole, inside the paper, at 7 pt or more, down to its last line.
void TesteImpressao::fechoNoRoloDe58mm()
{
    QFETCH(QString, figuras);
    QFETCH(QString, idioma);
    BdTeste bd;
    prepararLoja(bd, idioma);
    const Textos textos = textosDoFecho();
    CaixaReciboDialog fecho(3, textos.operador, "2026-03-14 08:00:00", textos.operador, "2026-03-14 23:10:00",
                            resumoDeFiguras(figuras), 170.40, true, 168.90, -1.50, nullptr);
    QPushButton *imprimir = botaoImprimir(fecho);
    QVERIFY(imprimir);
    const QString pdf = QDir(bd.pasta()).filePath(QStringLiteral("fecho.pdf"));
    escolherPapel(QStringLiteral("rolo 58 mm"), pdf);
    imprimir->click();
    const QList<Palavra> palavras = lerPalavras(pdf);
    QVERIFY(!palavras.isEmpty());
    const QStringList linhas = linhasDeTexto(palavras);

    const QStringList fora = foraDaMargem(palavras, MARGEM_PT) + abaixoDe7Pontos(palavras);
    QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("off the paper or under 7 pt: ") + fora.join(", ")));
    QVERIFY2(linhas.join(QLatin1Char(' ')).endsWith(QStringLiteral("Documento interno — sem valor fiscal")),
             qPrintable(linhas.join('\n')));
    const QStringList cortados = valoresCortados(palavras);
    QVERIFY2(cortados.isEmpty(), qPrintable(QStringLiteral("amounts cut: ") + cortados.join(QStringLiteral(", "))));
    const QString unidades = figuras == QLatin1String("um mes") ? QStringLiteral("2007") : QStringLiteral("12345");
    for (const QString &valor : {QStringLiteral("FS 260001A/31"), QStringLiteral("FS 260001A/40"),
                                 QStringLiteral("13:42"), QStringLiteral("21:07"), unidades})
        QVERIFY2(!palavrasDe(palavras, valor).isEmpty(),
                 qPrintable(valor + QStringLiteral(" not printed whole:\n") + linhas.join('\n')));
    const QStringList correntes =
        palavrasCurtas(textos.artigos + QStringList{textos.operador, textos.metodo, textos.mesa} + CABECALHOS_DO_FECHO, 12);
    const QStringList partidas = palavrasPartidas(palavras, correntes);
    QVERIFY2(partidas.isEmpty(), qPrintable(QStringLiteral("words cut: ") + partidas.join(QStringLiteral(", "))
                                            + QLatin1Char('\n') + linhas.join('\n')));
}

// An everyday receipt on a 58 mm roll: its table fits whole at the size the
// receipt prints, and keeps that size, where it printed at 7.64 pt beside
// the rest at 8.27 pt.
void TesteImpressao::reciboDoDiaADiaNoRoloDe58mm()
{
    BdTeste bd;
    prepararLoja(bd);
    VendasTeste::abrirCaixa(bd);
    const QStringList nomes = textosDe(QStringLiteral("dia a dia")).artigos;
    const QList<double> precos{0.90, 1.20, 9.50, 14.50};
    QList<ItemComanda> itens;
    double total = 0.0;
    for (int i = 0; i < nomes.size(); ++i) {
        bd.exec("INSERT INTO artigos (id, codigo, designacao) VALUES (?, ?, ?)", {i + 1, QString::number(i + 1), nomes.at(i)});
        itens << VendasTeste::linha(nomes.at(i), 1, precos.at(i), 23, i + 1);
        total += precos.at(i);
    }
    const VendaResult venda = VendasTeste::vender(bd, QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)), itens,
                                                  {VendasTeste::parte("cash", total, total)}, 7, "Ana Lima");
    ReceiptDialog recibo("Mesa 4", "Rui", itens, venda);
    QPushButton *imprimir = botaoImprimir(recibo);
    QVERIFY(imprimir);
    const QString pdf = QDir(bd.pasta()).filePath(QStringLiteral("recibo.pdf"));
    escolherPapel(QStringLiteral("rolo 58 mm"), pdf);
    imprimir->click();
    const QList<Palavra> palavras = lerPalavras(pdf);
    const QStringList linhas = linhasDeTexto(palavras);

    const QStringList fora = foraDaMargem(palavras, MARGEM_PT) + abaixoDe7Pontos(palavras);
    QVERIFY2(fora.isEmpty(), qPrintable(QStringLiteral("off the paper or under 7 pt: ") + fora.join(", ")));
    // The thanks below the table are of the table's size.
    const QList<Palavra> obrigado = palavrasDe(palavras, QStringLiteral("Obrigado!"));
    QVERIFY2(!obrigado.isEmpty(), qPrintable(linhas.join('\n')));
    for (const QString &palavra : palavrasCurtas(nomes, 12)) {
        const auto impressa = std::find_if(palavras.cbegin(), palavras.cend(),
                                           [&](const Palavra &p) { return p.texto == palavra; });
        QVERIFY2(impressa != palavras.cend(), qPrintable(palavra + QStringLiteral(" not printed whole:\n") + linhas.join('\n')));
        QVERIFY2(qAbs(impressa->caixa.height() - obrigado.first().caixa.height()) < 0.05,
                 qPrintable(QStringLiteral("%1 at %2 pt, the receipt at %3 pt")
                                .arg(palavra)
                                .arg(impressa->caixa.height() / ALTURA_POR_PONTO)
                                .arg(obrigado.first().caixa.height() / ALTURA_POR_PONTO)));
    }
}

void TesteImpressao::palavrasInteirasNoPapel_data()
{
    QTest::addColumn<QString>("papel");
    QTest::addColumn<int>("documento"); // a report kind, or FECHO
    QTest::addColumn<QString>("textos");
    QTest::addColumn<QString>("idioma");
    const char *documentos[] = {"relatorio de IVA", "relatorio de pagamentos", "relatorio de artigos",
                                "relatorio de operadores", "fecho"};
    for (const QString &idioma : IDIOMAS)
        for (const QString &textos : CONJUNTOS_DE_NOMES)
            for (const QString &papel : PAPEIS)
                for (int documento = 0; documento <= FECHO; ++documento)
                    QTest::addRow("%s, %s, %s, %s", documentos[documento], qPrintable(textos), qPrintable(papel),
                                  qPrintable(idioma))
                        << papel << documento << textos << idioma;
}

// On every paper, a roll as A4: headings and words of up to 8 letters print
// whole, as do numbers and the words that fit their column; only a run
// longer than its column breaks, within the paper, at a readable size, and
// every printout prints all it holds, down to its last line. Where the paper
// is wide enough, a cancelled document's number, time, value and operator
// share one row; on a roll the number has a row of its own.
void TesteImpressao::palavrasInteirasNoPapel()
{
    QFETCH(QString, papel);
    QFETCH(int, documento);
    QFETCH(QString, textos);
    QFETCH(QString, idioma);
    const Textos nomes = textosDe(textos);
    // Printed and read once, for every row.
    static const Impressoes impressoes;
    const Impresso impresso = impressoes.de(idioma, textos, papel, documento);
    const QList<Palavra> &palavras = impresso.palavras;
    QVERIFY(!palavras.isEmpty());
    const QStringList linhas = linhasDeTexto(palavras);

    QList<double> alturas;
    for (const Palavra &p : palavras) {
        alturas << p.caixa.height();
        QVERIFY2(p.caixa.left() >= MARGEM_PT && p.caixa.right() <= p.pagina.width() - MARGEM_PT,
                 qPrintable(QStringLiteral("off the paper: ") + p.texto));
    }
    const double altura = mediana(alturas);
    QVERIFY2(altura >= 7.0 && altura <= 14.0, qPrintable(QStringLiteral("median word %1 pt high").arg(altura)));
    QVERIFY2(linhas.join(QLatin1Char(' ')).endsWith(impresso.fim),
             qPrintable(QStringLiteral("does not end with \"%1\":\n").arg(impresso.fim) + linhas.join('\n')));
    // A heading too wide for its column wraps between its words, never inside one.
    QStringList partidos;
    for (const QString &cabecalho : impresso.cabecalhos)
        for (const QString &palavra : cabecalho.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (palavrasDe(palavras, palavra).isEmpty())
                partidos << palavra;
    QVERIFY2(partidos.isEmpty(), qPrintable(QStringLiteral("heading words cut: ") + partidos.join(", ")
                                            + QLatin1Char('\n') + linhas.join('\n')));
    const QStringList curtas =
        palavrasCurtas(nomes.artigos + QStringList{nomes.operador, nomes.metodo, nomes.mesa} + impresso.cabecalhos);
    QStringList partidas = palavrasPartidas(palavras, curtas);
    // On the slip, the items sold run from their title to the cancelled documents'.
    const QList<Palavra> artigos = documento == FECHO ? entre(palavras, "Vendas", "Anulações") : palavras;
    partidas << palavrasPartidas(artigos, PALAVRAS_QUE_CABEM);
    QVERIFY2(partidas.isEmpty(), qPrintable(QStringLiteral("words cut: ") + partidas.join(QStringLiteral(", "))
                                            + QLatin1Char('\n') + linhas.join('\n')));
    for (const QString &valor : impresso.valores)
        QVERIFY2(!palavrasDe(palavras, valor).isEmpty(),
                 qPrintable(valor + QStringLiteral(" not printed whole:\n") + linhas.join('\n')));
    const QStringList cortados = valoresCortados(palavras);
    QVERIFY2(cortados.isEmpty(), qPrintable(QStringLiteral("amounts cut: ") + cortados.join(QStringLiteral(", "))));

    if (documento != FECHO)
        return;
    if (papel.startsWith(QLatin1String("rolo"))) {
        // Four columns would leave the number room for six characters.
        for (const char *numero : {"FS 260001A/31", "FS 260001A/32"}) {
            const QStringList aoLado = aoLadoDe(palavras, QString::fromUtf8(numero));
            QVERIFY2(aoLado.isEmpty(), qPrintable(QStringLiteral("%1 beside %2 on a roll:\n").arg(numero, aoLado.join(' '))
                                                  + linhas.join('\n')));
        }
        return;
    }
    for (const auto &[numero, hora, valor] : {std::tuple{"FS 260001A/31", "13:42", "€1500,00"},
                                              {"FS 260001A/32", "13:43", "€1501,00"}}) {
        const QStringList aoLado = aoLadoDe(palavras, QString::fromUtf8(numero));
        QVERIFY2(aoLado.contains(QLatin1String(hora)) && aoLado.contains(QString::fromUtf8(valor))
                     && std::any_of(aoLado.cbegin(), aoLado.cend(),
                                    [&](const QString &p) { return nomes.operador.startsWith(p); }),
                 qPrintable(QStringLiteral("%1 not on one row with its time, value and operator:\n").arg(numero)
                            + linhas.join('\n')));
    }
}

void TesteImpressao::relatorioLongoComoUmaTabela_data()
{
    QTest::addColumn<QString>("papel");
    for (const char *papel : {"A4", "rolo 72 mm"})
        QTest::newRow(papel) << papel;
}

// A report of hundreds of items prints every row, down to its summary, in
// one table: its columns stand where they stood from the first row to the
// last, whatever the names of each stretch of rows.
void TesteImpressao::relatorioLongoComoUmaTabela()
{
    QFETCH(QString, papel);
    BdTeste bd;
    prepararLoja(bd);
    constexpr int ARTIGOS = 450;
    const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-14"}, {"tot_valor", 12.5 * ARTIGOS},
                                               {"tot_liquido", 12.5 * ARTIGOS}, {"num_form_pag", 1}});
    for (int i = 0; i < ARTIGOS; ++i)
        DocsTeste::inserirLinha(bd, doc, i + 1, QStringLiteral("A%1").arg(i),
                                i < 200 ? QStringLiteral("Bica")
                                        : QStringLiteral("Francesinha especial com ovo e batata frita %1").arg(i),
                                1, 12.5);
    const std::unique_ptr<GestaoWidget> janela = relatoriosDeMarco(bd);
    QTest::mouseClick(filho<QPushButton>(*janela, "btnRelatorio2"), Qt::LeftButton);
    const QString pdf = QDir(bd.pasta()).filePath(QStringLiteral("impresso.pdf"));
    escolherPapel(papel, pdf);
    QPushButton *imprimir = botaoImprimir(*janela);
    QVERIFY(imprimir);
    imprimir->click();
    const QList<Palavra> palavras = lerPalavras(pdf);

    QList<double> quantidades; // where each row's quantity starts
    for (const Palavra &p : palavras)
        if (p.texto == QLatin1String("1.000"))
            quantidades << p.caixa.left();
    QCOMPARE(quantidades.size(), ARTIGOS);
    const auto [menor, maior] = std::minmax_element(quantidades.cbegin(), quantidades.cend());
    QVERIFY2(*maior - *menor < 0.5, qPrintable(QStringLiteral("quantities from %1 to %2 pt").arg(*menor).arg(*maior)));
    const QString fim = t(QStringLiteral("gestao.rel_resumo"), {{QStringLiteral("n"), QStringLiteral("1")},
                                                                {QStringLiteral("total"), GestaoWidget::eur(12.5 * ARTIGOS)}});
    QVERIFY2(linhasDeTexto(palavras).join(QLatin1Char(' ')).endsWith(fim), qPrintable(fim + QStringLiteral(" not last")));
}

// The report writes its rows in tables of 200, which the page layout joins
// into one. On a roll, a report of thousands of items prints one rule where
// two parts meet, as thick as the rule between any two rows: two rules a
// hair apart printed as one thick, doubled line.
void TesteImpressao::relatorioLongoComUmaReguaOndeAsPartesSeJuntam()
{
    BdTeste bd;
    prepararLoja(bd);
    constexpr int ARTIGOS = 3000;
    constexpr int POR_PARTE = 200;
    const auto codigo = [](int i) { return QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')); };
    const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-14"}, {"tot_valor", 12.5 * ARTIGOS},
                                               {"tot_liquido", 12.5 * ARTIGOS}, {"num_form_pag", 1}});
    bd.exec("BEGIN");
    for (int i = 0; i < ARTIGOS; ++i)
        DocsTeste::inserirLinha(bd, doc, i + 1, codigo(i), QStringLiteral("Bica %1").arg(i), 1, 12.5);
    bd.exec("COMMIT");
    const std::unique_ptr<GestaoWidget> janela = relatoriosDeMarco(bd);
    QTest::mouseClick(filho<QPushButton>(*janela, "btnRelatorio2"), Qt::LeftButton);
    const QString pdf = QDir(bd.pasta()).filePath(QStringLiteral("impresso.pdf"));
    escolherPapel(QStringLiteral("rolo 72 mm"), pdf);
    QPushButton *imprimir = botaoImprimir(*janela);
    QVERIFY(imprimir);
    imprimir->click();

    static const QRegularExpression CODIGO(QStringLiteral("^A\\d{4}$"));
    QMap<QString, Palavra> codigos; // where each row prints its code
    for (const Palavra &p : lerPalavras(pdf))
        if (CODIGO.match(p.texto).hasMatch())
            codigos.insert(p.texto, p);
    QCOMPARE(codigos.size(), ARTIGOS);
    // Drawn fine enough that a rule is several dots thick.
    constexpr int DPI_FINO = 300;
    const auto espessura = [](const Regua &r) { return r.base - r.topo; };
    int vistas = 0;
    QStringList juncoes;
    for (int k = POR_PARTE; k < ARTIGOS; k += POR_PARTE) {
        const Palavra antes = codigos.value(codigo(k - 2));
        const Palavra depois = codigos.value(codigo(k));
        // Where a page breaks between them, each page ends or starts with its own edge.
        if (antes.numeroPagina != depois.numeroPagina)
            continue;
        ++vistas;
        // From the last part's last but one row to the next part's first: the
        // rule between two rows of a part, then the one where the parts meet.
        const double topo = antes.caixa.top();
        const QList<Regua> reguas = reguasEm(
            paginaImpressa(pdf, depois.numeroPagina, DPI_FINO, topo, depois.caixa.bottom() - topo), DPI_FINO, topo);
        QStringList vistasAqui;
        for (const Regua &r : reguas)
            vistasAqui << QStringLiteral("%1 pt thick at %2").arg(espessura(r)).arg(r.topo);
        if (reguas.size() != 2 || espessura(reguas.at(1)) > espessura(reguas.at(0)) + 1.5 * 72 / DPI_FINO)
            juncoes << QStringLiteral("%1 to %2, page %3: %4")
                           .arg(codigo(k - 1), codigo(k)).arg(depois.numeroPagina).arg(vistasAqui.join(", "));
    }
    QVERIFY(vistas > 0);
    QVERIFY2(juncoes.isEmpty(), qPrintable(QStringLiteral("rows and the rules between them:\n") + juncoes.join('\n')));
}

void TesteImpressao::moldurasDesenhadas_data()
{
    QTest::addColumn<QString>("onde"); // "ecra" or the paper
    QTest::addColumn<QString>("documento");
    for (const char *documento : {"segunda via", "segunda via anulada"}) {
        QTest::addRow("%s, ecrã", documento) << "ecra" << documento;
        QTest::addRow("%s, rolo 72 mm", documento) << "rolo" << documento;
        QTest::addRow("%s, A4", documento) << "A4" << documento;
    }
}

// Qt's rich text draws no border around a division or a span: the frame of
// the "2ª VIA" and "ANULADO" banners and of the four hash characters must be
// drawn on screen and on paper, around texts that stay readable.
void TesteImpressao::moldurasDesenhadas()
{
    QFETCH(QString, onde);
    QFETCH(QString, documento);
    BdTeste bd;
    prepararLoja(bd);
    Documento d = abrir(documento, bd);
    QVERIFY(d.janela);
    QCOMPARE(d.emoldurados.size(), documento.endsWith(QLatin1String("anulada")) ? 3 : 2);

    if (onde == QLatin1String("ecra")) {
        d.janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.janela.get()));
        auto *browser = d.janela->findChild<QTextBrowser *>();
        for (const QString &texto : std::as_const(d.emoldurados)) {
            const QRect caixa = ondeMostra(browser, texto);
            QVERIFY2(caixa.isValid(), qPrintable(texto + QStringLiteral(" not shown")));
            const QImage imagem = browser->viewport()->grab().toImage();
            QVERIFY2(emoldurado(imagem, caixa, 14), qPrintable(texto + QStringLiteral(" has no frame on screen")));
        }
        return;
    }

    const QString pdf = QDir(bd.pasta()).filePath(QStringLiteral("impresso.pdf"));
    imprimirEm(d, onde == QLatin1String("rolo") ? ROLO_72 : A4, onde == QLatin1String("rolo"), pdf);
    if (QTest::currentTestFailed())
        return;
    const QList<Palavra> palavras = lerPalavras(pdf);
    QMap<int, QImage> paginas; // each page drawn once
    for (const QString &texto : std::as_const(d.emoldurados)) {
        const QList<Palavra> escritas = palavrasDe(palavras, texto);
        QVERIFY2(!escritas.isEmpty(), qPrintable(texto + QStringLiteral(" not printed whole")));
        QRectF caixa;
        for (const Palavra &p : escritas) {
            caixa |= p.caixa;
            QVERIFY2(p.caixa.height() >= 7.0, qPrintable(QStringLiteral("%1 printed %2 pt high").arg(p.texto).arg(p.caixa.height())));
        }
        const double escala = DPI / 72.0;
        const QRect emPixeis = QRectF(caixa.topLeft() * escala, caixa.size() * escala).toAlignedRect();
        const int numero = escritas.first().numeroPagina;
        if (!paginas.contains(numero))
            paginas.insert(numero, paginaImpressa(pdf, numero));
        QVERIFY2(emoldurado(paginas.value(numero), emPixeis, 30),
                 qPrintable(texto + QStringLiteral(" has no frame on paper")));
    }
}

// Cancelling the print dialog prints nothing, and a costly document (the
// per-day report) is not even built.
void TesteImpressao::dialogoCanceladoNaoConstroiNemImprime()
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("nada.pdf"));
    Impressao::definirEscolha([&](QPrinter &impressora) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        return false;
    });
    bool construido = false;
    QVERIFY(!Impressao::imprimirDocumento(nullptr, [&](QTextDocument &documento) {
        construido = true;
        documento.setHtml(QStringLiteral("<p>x</p>"));
    }));
    QVERIFY(!construido);
    QVERIFY(!QFileInfo::exists(pdf));
}

// The printouts for a person to look at, each document on a 72 mm roll and on
// A4, the closing slip and the item report of a day's long names in each
// language, and the documents of an order of a month's and of large figures
// on the 72 and 58 mm rolls in each language; written only when
// VELMORANTE_CAPTURAS names a folder.
void TesteImpressao::capturas()
{
    const QString pasta = qEnvironmentVariable("VELMORANTE_CAPTURAS");
    if (pasta.isEmpty())
        QSKIP("VELMORANTE_CAPTURAS is not set");
    QDir().mkpath(pasta);
    for (const char *documento : {"venda", "segunda via", "segunda via anulada", "abertura", "saida", "fecho"}) {
        for (const auto &[papel, nome] : {std::pair{ROLO_72, "rolo72"}, {A4, "A4"}}) {
            BdTeste bd;
            prepararLoja(bd);
            Documento d = abrir(QString::fromUtf8(documento), bd);
            QVERIFY(d.janela);
            const QString ficheiro = QStringLiteral("%1_%2.pdf").arg(QString::fromUtf8(documento).replace(' ', '-'), nome);
            imprimirEm(d, papel, papel == ROLO_72, QDir(pasta).filePath(ficheiro));
        }
    }
    const Textos nomes = textosDe(QStringLiteral("nomes de 40 a 60"));
    for (const char *idioma : {"pt", "en", "nl"}) {
        BdTeste bd;
        prepararLoja(bd, QString::fromLatin1(idioma));
        CaixaReciboDialog fecho(3, nomes.operador, "2026-03-14 08:00:00", nomes.operador, "2026-03-14 23:10:00",
                                resumoCom(nomes), 170.40, true, 168.90, -1.50, nullptr);
        const std::unique_ptr<GestaoWidget> relatorio = relatorioCom(bd, nomes);
        QTest::mouseClick(filho<QPushButton>(*relatorio, "btnRelatorio2"), Qt::LeftButton);
        for (const auto &[janela, documento] : {std::pair<QWidget *, const char *>{&fecho, "fecho-longo"},
                                                {relatorio.get(), "artigos-longo"}}) {
            for (const char *papel : {"A4", "rolo 72 mm"}) {
                const QString pdf = QDir(pasta).filePath(
                    QStringLiteral("%1_%2_%3.pdf").arg(documento, QString::fromLatin1(papel).remove(' '), idioma));
                escolherPapel(papel, pdf);
                QPushButton *imprimir = botaoImprimir(*janela);
                QVERIFY(imprimir);
                imprimir->click();
            }
        }
        for (const QString &figuras : FIGURAS) {
            BdTeste pedido;
            prepararLoja(pedido, QString::fromLatin1(idioma));
            documentosDoPedido(pedido, figuras, [&](const QString &documento, QWidget &janela,
                                                     const QList<QStringList> &) {
                for (const char *papel : {"rolo 72 mm", "rolo 58 mm"}) {
                    escolherPapel(papel, QDir(pasta).filePath(QStringLiteral("%1_%2_%3_%4.pdf")
                                                                  .arg(QString(documento).replace(' ', '-'),
                                                                       QString(figuras).replace(' ', '-'),
                                                                       QString::fromLatin1(papel).remove(' '), idioma)));
                    if (QPushButton *imprimir = botaoImprimir(janela))
                        imprimir->click();
                }
            });
        }
    }
}

QTEST_MAIN_EM_PARTES(TesteImpressao)
#include "tst_Impressao.moc"
