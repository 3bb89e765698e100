#include "Impressao.h"

#include "Dialogos.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTextTable>
#include <algorithm>
#include <limits>

namespace {
Impressao::Destino &destinoAtual()
{
    static Impressao::Destino destino;
    return destino;
}

Impressao::Escolha &escolhaAtual()
{
    static Impressao::Escolha escolha;
    return escolha;
}

bool escolherImpressora(QPrinter &impressora, QWidget *pai)
{
    if (escolhaAtual())
        return escolhaAtual()(impressora);
    QPrintDialog dialogo(&impressora, pai);
    return Dialogos::executar(dialogo) == QDialog::Accepted;
}

// A run of letters without a blank, where it stands in the document.
struct Trecho
{
    int inicio;
    int tamanho;
    double largura; // CSS pixels
    bool emTabela;
};

// Every run of a line that may wrap; the cells kept on one line never break.
QList<Trecho> trechosQuebraveis(const QTextDocument &documento)
{
    QList<Trecho> trechos;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        if (bloco.blockFormat().nonBreakableLines())
            continue;
        const bool emTabela = QTextCursor(bloco).currentTable() != nullptr;
        for (auto f = bloco.begin(); !f.atEnd(); ++f) {
            const QString texto = f.fragment().text();
            const QFontMetricsF medida(f.fragment().charFormat().font());
            int i = 0;
            while (i < texto.size()) {
                while (i < texto.size() && texto.at(i).isSpace())
                    ++i;
                const int inicio = i;
                while (i < texto.size() && !texto.at(i).isSpace())
                    ++i;
                if (i > inicio)
                    trechos.append({f.fragment().position() + inicio, i - inicio,
                                    medida.horizontalAdvance(texto.mid(inicio, i - inicio)), emTabela});
            }
        }
    }
    return trechos;
}

// Lets the runs wider than their limit break between any two letters, with
// invisible break points: a run outside a table at the page's width, one in a
// table at `limiteTabela`. One edit block, so one undo takes it back.
void quebrarTrechos(QTextDocument &documento, const QList<Trecho> &trechos, double limiteTabela)
{
    const double largura = documento.pageSize().width() - 2 * documento.documentMargin();
    QTextCursor cursor(&documento);
    cursor.beginEditBlock();
    // From the end, so the positions of the runs before stay as read.
    for (auto t = trechos.crbegin(); t != trechos.crend(); ++t) {
        if (t->largura <= (t->emTabela ? std::min(limiteTabela, largura) : largura))
            continue;
        cursor.setPosition(t->inicio);
        cursor.setPosition(t->inicio + t->tamanho, QTextCursor::KeepAnchor);
        QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, cursor.selectedText());
        QList<int> fronteiras;
        for (int p = letras.toNextBoundary(); p > 0 && p < t->tamanho; p = letras.toNextBoundary())
            fronteiras.prepend(p);
        for (int p : fronteiras) {
            cursor.setPosition(t->inicio + p);
            cursor.insertText(QString(QChar(0x200B)));
        }
    }
    cursor.endEditBlock();
}

// Where each table of the document ends on the right.
QList<double> bordasDasTabelas(QTextDocument &documento)
{
    QList<double> bordas;
    QAbstractTextDocumentLayout *paginacao = documento.documentLayout();
    QTextTable *anterior = nullptr;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        QTextTable *tabela = QTextCursor(bloco).currentTable();
        if (tabela && tabela != anterior)
            bordas << paginacao->frameBoundingRect(tabela).right();
        anterior = tabela;
    }
    return bordas;
}

// Whether every table is no wider than when all its runs may break: as wide
// as the page gives it, or as its cells kept on one line need.
bool tabelasCabem(QTextDocument &documento, const QList<double> &bordasEstreitas)
{
    const QList<double> bordas = bordasDasTabelas(documento);
    for (int i = 0; i < bordas.size(); ++i)
        if (bordas.at(i) > bordasEstreitas.at(i) + 0.5)
            return false;
    return true;
}

// Qt's rich text, which may break a word anywhere when its line has no room
// for it, takes a table cell's narrowest as one letter: beside amounts kept on
// one line, a column of names was squeezed until "Bacalhau" printed as
// "Bacalha" over "u" and a heading as "Códig" over "o". Laid out word by word,
// a column is at least as wide as its widest word. Only the runs too long for
// that are let break anywhere: a run wider than the page, and in the tables
// the widest runs, as few as the tables need to fit the page.
void manterPalavras(QTextDocument &documento)
{
    QTextOption opcao = documento.defaultTextOption();
    opcao.setWrapMode(QTextOption::WordWrap);
    documento.setDefaultTextOption(opcao);
    const QList<Trecho> trechos = trechosQuebraveis(documento);
    QList<double> limites{std::numeric_limits<double>::infinity()}; // from none broken to every one
    for (const Trecho &t : trechos)
        if (t.emTabela)
            limites << t.largura;
    limites << 0.0;
    std::sort(limites.begin(), limites.end(), std::greater<double>());
    limites.erase(std::unique(limites.begin(), limites.end()), limites.end());
    quebrarTrechos(documento, trechos, 0.0);
    const QList<double> bordasEstreitas = bordasDasTabelas(documento);
    documento.undo();
    // The widest limit with which the tables fit: they fit with every smaller one.
    int cabe = limites.size() - 1;
    int naoCabe = -1;
    while (cabe - naoCabe > 1) {
        const int meio = (cabe + naoCabe) / 2;
        quebrarTrechos(documento, trechos, limites.at(meio));
        (tabelasCabem(documento, bordasEstreitas) ? cabe : naoCabe) = meio;
        documento.undo();
    }
    quebrarTrechos(documento, trechos, limites.at(cabe));
}

// Receipts and reports are written for the on-screen preview, in CSS pixels.
// On paper a CSS pixel is 1/96 inch, as a browser prints it: the document is
// laid out on a page of that many pixels and drawn scaled to the printer.
// Left to itself, the text document lays out on the printer's own dots, and a
// 13px font prints 13 dots high: under 1 pt at 1200 dpi.
void definirPagina(QTextDocument &documento, QPrinter &impressora)
{
    // A printer that reports no margins gets the text document's own 2 mm.
    if (impressora.pageLayout().margins(QPageLayout::Millimeter).isNull())
        impressora.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    constexpr double PIXEIS_CSS_POR_PONTO = 96.0 / 72.0;
    documento.setPageSize(impressora.pageLayout().paintRect(QPageLayout::Point).size() * PIXEIS_CSS_POR_PONTO);
}

// Asks for a printer (or takes the test destination) and prints what
// `preencher` puts into `documento` once one was chosen.
bool imprimir(QTextDocument &documento, QWidget *pai, const std::function<void(QTextDocument &)> &preencher)
{
    if (destinoAtual()) {
        preencher(documento);
        return destinoAtual()(documento);
    }
    QPrinter impressora(QPrinter::HighResolution);
    if (!escolherImpressora(impressora, pai))
        return false;
    // The page is known before the document is filled, so that it can take
    // the layout that fits the page.
    definirPagina(documento, impressora);
    preencher(documento);
    manterPalavras(documento);
    documento.print(&impressora);
    return true;
}
}

bool Impressao::imprimirDocumento(QTextDocument &documento, QWidget *pai)
{
    return imprimir(documento, pai, [](QTextDocument &) {});
}

bool Impressao::imprimirDocumento(QWidget *pai, const std::function<void(QTextDocument &)> &preencher)
{
    QTextDocument documento;
    return imprimir(documento, pai, preencher);
}

void Impressao::definirDestino(Destino destino)
{
    destinoAtual() = std::move(destino);
}

void Impressao::definirEscolha(Escolha escolha)
{
    escolhaAtual() = std::move(escolha);
}
