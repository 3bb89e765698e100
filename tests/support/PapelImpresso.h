#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

class BdTeste;
class QPushButton;
class QWidget;

// Paper read back: a document printed through the program's own print path
// onto a PDF, whose words are read with `pdftotext -bbox`.
namespace PapelImpresso {
// How high pdftotext reads a word of the DejaVu faces the printouts print in
// (DejaVu Sans Mono for the receipts' Courier New), for each point of its size.
constexpr double ALTURA_POR_PONTO = 1.164;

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

// The printed amounts not whole: each must be the currency symbol, the units
// and two decimals, the thousands set apart by a blank on the same line
// ("€25 087,50"; the Portuguese number format leaves four digits before the
// first blank of a million: "€1129 171,05").
QStringList valoresCortados(const QList<Palavra> &palavras);
// The printed words past `margem` points from either side of their page,
// half a point aside for rounding.
QStringList foraDaMargem(const QList<Palavra> &palavras, double margem);
// The printed words under 7 pt.
QStringList abaixoDe7Pontos(const QList<Palavra> &palavras);
// The words of up to `letras` letters of `textos`, as they stand between
// blanks, each once: of up to 8, each fits a column of a 72 mm roll.
QStringList palavrasCurtas(const QStringList &textos, int letras = 8);

// The shop whose name, tax number and address head the printouts, with the
// fiscal module and the language `idioma` loaded from it.
void prepararLoja(BdTeste &bd, const QString &idioma = QStringLiteral("pt"));
// The print button of `janela` (a receipt's, a slip's or the reports'
// page); null when it has none.
QPushButton *botaoImprimir(QWidget &janela);
// The text of the document the print button of `janela` fills, as markup;
// nothing is printed.
QString textoAImprimir(QWidget &janela);
}
