#pragma once

#include <QSizeF>

class QPrinter;
class QTextDocument;

// How a filled document is set out on a page: the size it prints at and the
// runs of letters that may break between any two letters. Everything comes
// from the words' widths in each table column, as Qt's table layout will
// share the page among the columns; the document is then laid out once, by
// whoever draws it.
//
// Headings, the cells kept on one line (numbers, amounts, times) and words of
// up to 12 letters stay whole. A document that cannot hold them whole on the
// page prints smaller, never under 7 pt; only then do words of 9 to 12
// letters, then short words, and last headings, break. A longer run breaks
// only where it is wider than the column it ends up in.
class PaginaImpressao
{
public:
    // A page whose printable area is `tamanho` CSS pixels (1/96 inch each).
    explicit PaginaImpressao(const QSizeF &tamanho);
    // The printable area of the printer's page; a printer that reports no
    // margins is given the text document's own 2 mm.
    static PaginaImpressao daImpressora(QPrinter &impressora);

    QSizeF tamanho() const { return m_tamanho; }
    // Gives the document this page, so that whoever fills it can ask `cabe`.
    void aplicar(QTextDocument &documento) const;
    // Whether the document, at its own size, holds every heading, every cell
    // kept on one line and every word of up to 8 letters whole on this page.
    bool cabe(const QTextDocument &documento) const;
    // Sets the document out for this page: its page size (larger when it
    // prints smaller) and the break points of the runs that must break.
    void dispor(QTextDocument &documento) const;

private:
    QSizeF m_tamanho;
};
