#include "PapelImpresso.h"

#include "Impressao.h"

#include <QMap>
#include <QMarginsF>
#include <QPrinter>
#include <QProcess>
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

QList<PapelImpresso::Palavra> PapelImpresso::lerPalavras(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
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
            palavras.append({xml.readElementText(), QRectF(de, ate), pagina, numeroPagina});
        }
    }
    return palavras;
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
