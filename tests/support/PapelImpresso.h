#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

// Paper read back: a document printed through the program's own print path
// onto a PDF, whose words are read with `pdftotext -bbox`.
namespace PapelImpresso {
struct Palavra
{
    QString texto;
    QRectF caixa; // points, from the top left corner of its page
    QSizeF pagina;
    int numeroPagina = 1;
};

// The next print asks no one: it goes to `pdf` on `papel`, with no margins
// when `semMargens` (as roll printers often report their paper).
void escolherPdf(const QString &pdf, const QPageSize &papel, bool semMargens);
// The same, with the margins `margens` (millimetres) as the printer reports them.
void escolherPdf(const QString &pdf, const QPageSize &papel, const QMarginsF &margens);
// Every word of a PDF with its box.
QList<Palavra> lerPalavras(const QString &pdf);
// The words of each of `pdfs` (pages numbered from 1 in each), read in one
// pass: `pdfunite` puts them together, and the reader starts once for all.
QList<QList<Palavra>> lerPalavras(const QStringList &pdfs);
// The words of each printed line, left to right, one text per line.
QStringList linhasDeTexto(const QList<Palavra> &palavras);
// Whether `pdftotext` is there to read the paper with.
bool leitorPresente();
}
