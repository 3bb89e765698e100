#include "PapelImpresso.h"

#include "Impressao.h"

#include <QMap>
#include <QPageLayout>
#include <QMarginsF>
#include <QPrinter>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <algorithm>

void PapelImpresso::escolherPdf(const QString &pdf, const QPageSize &papel, bool semMargens)
{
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
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(-1);
    QXmlStreamReader xml(p.readAllStandardOutput());
    QList<Palavra> palavras;
    QSizeF pagina;
    int numeroPagina = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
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
                const double intervalo = palavra.caixa.left() - antes.caixa.right();
                return intervalo < 0.5 && intervalo > -antes.caixa.width() / 2;
            };
            if (!palavras.isEmpty() && palavras.last().numeroPagina == numeroPagina
                && qAbs(palavras.last().caixa.top() - palavra.caixa.top()) < 0.5 && seguida(palavras.last())) {
                palavras.last().texto += palavra.texto;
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
    static const QRegularExpression contagem(QStringLiteral("/Count (\\d+)"));
    return contagem.match(QString::fromLatin1(ficheiro.readAll())).captured(1).toInt();
}
} // namespace

QList<QList<PapelImpresso::Palavra>> PapelImpresso::lerPalavras(const QStringList &pdfs)
{
    QList<QList<Palavra>> porPdf(pdfs.size());
    if (pdfs.isEmpty())
        return porPdf;
    const QString juntos = pdfs.first() + QStringLiteral(".juntos.pdf");
    QProcess unir;
    unir.start(QStringLiteral("pdfunite"), QStringList(pdfs) << juntos);
    unir.waitForFinished(-1);
    QList<int> primeira; // the first page of each in the whole
    int paginas = 0;
    for (const QString &pdf : pdfs) {
        primeira << paginas + 1;
        paginas += paginasDe(pdf);
    }
    for (Palavra p : lerPalavras(juntos)) {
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
        linhas << textos.join(' ');
    }
    return linhas;
}

bool PapelImpresso::leitorPresente()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}
