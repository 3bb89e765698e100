#pragma once

#include <QSizeF>

#include <functional>
#include <memory>

class QPrinter;
class QTextDocument;

// How a filled document is set out on a page: the size it prints at and the
// runs of letters that may break between any two letters. Everything comes
// from the words' widths in each table column, as Qt's table layout will
// share the page among the columns; the document is then laid out once, by
// whoever draws it.
//
// Headings, numbers, the cells kept on one line (amounts, times) and words of
// up to 12 letters stay whole. A document that cannot hold them whole on the
// page prints smaller, never under 7 pt. A table that does not fit even so
// (a 58 mm roll) first takes the document's margin at its right, inside the
// paper; then prints its text smaller, down to 7 pt; only then do words of 9
// to 12 letters, then short words, then headings, break, and its headings
// and last its cells kept on one line wrap: every column stays on the paper.
// A longer run breaks only where it is wider than the column it ends up in.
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
    // prints smaller), the size of a table's text where the page is too
    // narrow for it, and the break points of the runs that must break. A
    // document with a narrow form gives it as `estreito`, which fills a
    // document in that form: it is printed instead where the first form, as
    // it would print, breaks a number or a word of up to 12 letters or wraps
    // a cell kept on one line, or where both keep them whole and the narrow
    // form's words print larger. Gives back the narrow form, set out, when
    // it is to be printed instead; null when `documento` is.
    std::unique_ptr<QTextDocument> dispor(QTextDocument &documento,
                                          const std::function<void(QTextDocument &)> &estreito = {}) const;

private:
    QSizeF m_tamanho;
};

// A document a view shows at one width after another, as the closing slip's
// preview does: its words are measured once, and at each width each table is
// given its columns in whole pixels, as Qt's layout shares that width where
// words wrap whole, before Qt lays it out. Left to share it, Qt rounds each
// column on its own, and a table often stood a pixel past its text; taking it
// for a table too wide, Qt measured every cell of it again as if any word
// could break, and a long table cost half as much again to lay out.
class DisposicaoNoEcra
{
public:
    // Measures `documento`, whose text must stay as it is while this lives.
    explicit DisposicaoNoEcra(QTextDocument &documento);
    ~DisposicaoNoEcra();

    // As PaginaImpressao::cabe, on a page `largura` wide.
    bool cabe(double largura) const;
    // Gives each table its columns on a page `largura` wide, in whole pixels.
    // A change of the document: done with no page set, nothing is laid out.
    void fixarColunas(double largura) const;

private:
    struct Medida;
    std::unique_ptr<Medida> m_medida;
};
