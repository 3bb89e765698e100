/*
 * Steers the program's print path to a PDF, or captures the document it would print, then reads
 * the printed words back with pdftotext -bbox and checks them for cut amounts, words past a
 * margin, text under 7 pt and the text of each line. The print choice and the destination are set
 * through Impressao's hooks. lerPalavras glues back the pieces of a word drawn apart. The list
 * version merges several PDFs with pdfunite so the reader runs once, then gives each word back to
 * its PDF by page ranges counted from each file's /Count.
 */
#include "PapelImpresso.h"

#include "AppFiscal.h"
#include "BdTeste.h"
#include "I18n.h"
#include "Impressao.h"

#include <QMap>
#include <QPageLayout>
#include <QMarginsF>
#include <QPrinter>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <algorithm>

void PapelImpresso::escolherPdf(const QString &pdf, const QPageSize &papel, bool semMargens)
{
    // Captured by value, so the callback keeps its own pdf, papel and semMargens after this call
    // returns.
    Impressao::definirEscolha([=](QPrinter &impressora) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        impressora.setPageSize(papel);
        if (semMargens)
            impressora.setPageMargins(QMarginsF());
        return true;
    });
}

void PapelImpresso::escolherPdf(const QString &pdf, const QPageSize &papel, const QMarginsF &margens)
{
    Impressao::definirEscolha([=](QPrinter &impressora) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        impressora.setPageSize(papel);
        impressora.setPageMargins(margens, QPageLayout::Millimeter);
        return true;
    });
}

QList<PapelImpresso::Palavra> PapelImpresso::lerPalavras(const QString &pdf)
{
    QProcess p;
    // -bbox writes XHTML with a word element per word and its box in xMin, yMin, xMax and yMax;
    // "-" sends it to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // -1 waits with no timeout; the output is read only once the process has ended.
    p.waitForFinished(-1);
    QXmlStreamReader xml(p.readAllStandardOutput());
    QList<Palavra> palavras;
    QSizeF pagina;
    // Pages count from 1: the first page element raises the counter from 0.
    int numeroPagina = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            // Every word that follows carries this page's size until the next page element.
            pagina = QSizeF(a.value("width").toDouble(), a.value("height").toDouble());
            ++numeroPagina;
        } else if (xml.name() == QLatin1String("word")) {
            const QPointF de(a.value("xMin").toDouble(), a.value("yMin").toDouble());
            const QPointF ate(a.value("xMax").toDouble(), a.value("yMax").toDouble());
            const Palavra palavra{xml.readElementText(), QRectF(de, ate), pagina, numeroPagina};
            // A word drawn in pieces (a long run with break points between
            // its letters) is read as the pieces: they touch, as letters do,
            // or overlap a little, as the boxes of an "F" and an "r" do.
            const auto seguida = [&palavra](const Palavra &antes) {
                // Example: with a previous piece ending at 100.0 and 4 pt wide, a piece starting
                // at 100.3 (gap 0.3) or 98.5 (overlap 1.5, under half of 4) joins it; one at 100.6
                // or 97.9 does not.
                const double intervalo = palavra.caixa.left() - antes.caixa.right();
                return intervalo < 0.5 && intervalo > -antes.caixa.width() / 2;
            };
            // Only the last word read can take a piece, and only on the same page with tops within
            // half a point, so the pieces must arrive one after another.
            if (!palavras.isEmpty() && palavras.last().numeroPagina == numeroPagina
                && qAbs(palavras.last().caixa.top() - palavra.caixa.top()) < 0.5 && seguida(palavras.last())) {
                palavras.last().texto += palavra.texto;
                // The joined word's box is the union of the two pieces' boxes.
                palavras.last().caixa |= palavra.caixa;
            } else {
                palavras.append(palavra);
            }
        }
    }
    return palavras;
}

namespace {
// The pages of a PDF as Qt's writer writes it: one page tree, whose count
// stands in it as "/Count N".
int paginasDe(const QString &pdf)
{
    QFile ficheiro(pdf);
    if (!ficheiro.open(QIODevice::ReadOnly))
        return 0;
    // Only the first /Count match is read; a file that cannot be opened, or that has no match,
    // counts as 0 pages.
    static const QRegularExpression contagem(QStringLiteral("/Count (\\d+)"));
    return contagem.match(QString::fromLatin1(ficheiro.readAll())).captured(1).toInt();
}
} // namespace

QList<QList<PapelImpresso::Palavra>> PapelImpresso::lerPalavras(const QStringList &pdfs)
{
    QList<QList<Palavra>> porPdf(pdfs.size());
    if (pdfs.isEmpty())
        return porPdf;
    // The merged file sits beside the first PDF and is removed once it has been read.
    const QString juntos = pdfs.first() + QStringLiteral(".juntos.pdf");
    QProcess unir;
    unir.start(QStringLiteral("pdfunite"), QStringList(pdfs) << juntos);
    unir.waitForFinished(-1);
    QList<int> primeira; // the first page of each in the whole
    int paginas = 0;
    for (const QString &pdf : pdfs) {
        // Example: PDFs of 2, 3 and 1 pages start at pages 1, 3 and 6 of the whole.
        primeira << paginas + 1;
        paginas += paginasDe(pdf);
    }
    for (Palavra p : lerPalavras(juntos)) {
        // upper_bound finds the first start past the word's page, and the start before it is that
        // PDF's: page 4 with starts 1, 3, 6 gives index 1, renumbered to page 4 - 2 = 2.
        const int i = int(std::upper_bound(primeira.cbegin(), primeira.cend(), p.numeroPagina) - primeira.cbegin()) - 1;
        p.numeroPagina -= primeira.at(i) - 1;
        porPdf[i].append(p);
    }
    QFile::remove(juntos);
    return porPdf;
}

QStringList PapelImpresso::linhasDeTexto(const QList<Palavra> &palavras)
{
    QMap<QPair<int, int>, QList<Palavra>> porLinha; // by page, then top to a tenth of a point
    for (const Palavra &p : palavras)
        porLinha[{p.numeroPagina, qRound(p.caixa.top() * 10)}].append(p);
    QStringList linhas;
    for (QList<Palavra> &linha : porLinha) {
        std::sort(linha.begin(), linha.end(),
                  [](const Palavra &a, const Palavra &b) { return a.caixa.left() < b.caixa.left(); });
        QStringList textos;
        for (const Palavra &p : linha)
            textos << p.texto;
        // Words are joined with a single blank, whatever the gap between them on paper.
        linhas << textos.join(' ');
    }
    return linhas;
}

bool PapelImpresso::leitorPresente()
{
    // Only pdftotext is looked for; reading several PDFs also starts pdfunite.
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QStringList PapelImpresso::valoresCortados(const QList<Palavra> &palavras)
{
    // The first form needs groups of three digits after 1 to 4 leading ones; the second takes any
    // run of digits with no blank, so "€1234567,89" passes too.
    static const QRegularExpression VALOR(QStringLiteral("^€-?\\d{1,4}( \\d{3})*,\\d\\d$|^€-?\\d+,\\d\\d$"));
    // A following word of three digits, with or without decimals, is read as the next thousands
    // group of the same amount.
    static const QRegularExpression MILHARES(QStringLiteral("^\\d{3}(,\\d\\d)?$"));
    QStringList cortados;
    for (int i = 0; i < palavras.size(); ++i) {
        if (!palavras.at(i).texto.contains(QStringLiteral("€")))
            continue;
        QString valor = palavras.at(i).texto;
        // Groups are appended while on the same page, within 1 pt of height, and only until the
        // value has its comma: "€25" then "087,50" gives "€25 087,50".
        for (int j = i + 1; j < palavras.size() && palavras.at(j).numeroPagina == palavras.at(i).numeroPagina
                            && qAbs(palavras.at(j).caixa.top() - palavras.at(i).caixa.top()) < 1
                            && MILHARES.match(palavras.at(j).texto).hasMatch() && !valor.contains(QLatin1Char(','));
             ++j)
            valor += QLatin1Char(' ') + palavras.at(j).texto;
        // Whatever fails both forms is reported, e.g. a lone "€25" whose decimals never followed.
        if (!VALOR.match(valor).hasMatch())
            cortados << valor;
    }
    return cortados;
}

QStringList PapelImpresso::foraDaMargem(const QList<Palavra> &palavras, double margem)
{
    QStringList fora;
    for (const Palavra &p : palavras)
        if (p.caixa.left() < margem - 0.5 || p.caixa.right() > p.pagina.width() - margem + 0.5)
            fora << QStringLiteral("%1 at %2..%3 of %4 pt").arg(p.texto).arg(p.caixa.left()).arg(p.caixa.right())
                        .arg(p.pagina.width());
    return fora;
}

QStringList PapelImpresso::abaixoDe7Pontos(const QList<Palavra> &palavras)
{
    QStringList pequenas;
    for (const Palavra &p : palavras)
        if (p.caixa.height() < 7.0 * ALTURA_POR_PONTO - 0.05)
            pequenas << QStringLiteral("%1 (%2 pt)").arg(p.texto).arg(p.caixa.height() / ALTURA_POR_PONTO);
    return pequenas;
}

QStringList PapelImpresso::palavrasCurtas(const QStringList &textos, int letras)
{
    QStringList curtas;
    for (const QString &texto : textos)
        for (const QString &palavra : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (palavra.size() <= letras && !curtas.contains(palavra))
                curtas << palavra;
    return curtas;
}

void PapelImpresso::prepararLoja(BdTeste &bd, const QString &idioma)
{
    for (const auto &[chave, valor] : {std::pair{"loja_nome", "Tasca Azul"}, {"loja_nif", "501234567"},
                                       {"loja_morada", "Rua Augusta 12"}, {"loja_localidade", "Lisboa"}})
        bd.db()->configSet(chave, valor);
    // All settings are written before the init calls, which take the same database.
    bd.db()->configSet("idioma", idioma);
    AppFiscal::init(bd.db());
    I18n::init(bd.db());
}

QPushButton *PapelImpresso::botaoImprimir(QWidget &janela)
{
    for (QPushButton *b : janela.findChildren<QPushButton *>())
        if (b->text() == t(QStringLiteral("receipt.imprimir")) || b->objectName() == QLatin1String("btnRelImprimir"))
            return b;
    return nullptr;
}

QString PapelImpresso::textoAImprimir(QWidget &janela)
{
    QString html;
    // html is captured by reference, so the destination is cleared again below before this
    // function returns.
    Impressao::definirDestino([&html](QTextDocument &documento) {
        html = documento.toHtml();
        return true;
    });
    if (QPushButton *imprimir = botaoImprimir(janela))
        imprimir->click();
    Impressao::definirDestino({});
    return html;
}
