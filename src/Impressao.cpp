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
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <functional>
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
    bool cabecalho; // in a table's first row, its headings
};

// On a 72 mm roll a column holds a word of this many letters: an everyday
// word, a heading or a name of that length never breaks.
constexpr int LETRAS_DE_PALAVRA_CURTA = 8;
// The smallest text a customer or an inspector reads on paper, in CSS pixels
// (7 pt).
constexpr double MENOR_LETRA_PX = 7.0 * 96.0 / 72.0;

// Every run of a line that may wrap; the cells kept on one line never break.
QList<Trecho> trechosQuebraveis(const QTextDocument &documento)
{
    QList<Trecho> trechos;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        if (bloco.blockFormat().nonBreakableLines())
            continue;
        const QTextTable *tabela = QTextCursor(bloco).currentTable();
        const bool cabecalho = tabela && tabela->cellAt(bloco.position()).row() == 0;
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
                                    medida.horizontalAdvance(texto.mid(inicio, i - inicio)), tabela != nullptr,
                                    cabecalho});
            }
        }
    }
    return trechos;
}

// The size of the document's smallest text, in CSS pixels.
double menorLetra(const QTextDocument &documento)
{
    double menor = std::numeric_limits<double>::infinity();
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        for (auto f = bloco.begin(); !f.atEnd(); ++f) {
            if (f.fragment().text().trimmed().isEmpty())
                continue;
            const QFont letra = f.fragment().charFormat().font().resolve(documento.defaultFont());
            menor = std::min(menor, letra.pixelSize() > 0 ? double(letra.pixelSize()) : letra.pointSizeF() * 96.0 / 72.0);
        }
    }
    return menor;
}

// Which runs may break between any two letters.
using Quebravel = std::function<bool(const Trecho &)>;

// Lets the runs that `quebravel` names, and every run wider than the page,
// break between any two letters, with invisible break points. One edit
// block, so one undo takes it back.
void quebrarTrechos(QTextDocument &documento, const QList<Trecho> &trechos, const Quebravel &quebravel)
{
    const double largura = documento.pageSize().width() - 2 * documento.documentMargin();
    QTextCursor cursor(&documento);
    cursor.beginEditBlock();
    // From the end, so the positions of the runs before stay as read.
    for (auto t = trechos.crbegin(); t != trechos.crend(); ++t) {
        if (t->largura <= largura && !(t->emTabela && quebravel(*t)))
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

// How wide the document lays out with the runs `quebravel` names let break:
// what does not fit widens it past its page. Whole pixels.
double larguraCom(QTextDocument &documento, const QList<Trecho> &trechos, const Quebravel &quebravel)
{
    quebrarTrechos(documento, trechos, quebravel);
    const double largura = documento.documentLayout()->frameBoundingRect(documento.rootFrame()).width();
    documento.undo();
    return largura;
}

// Whether a run may break before the document prints smaller: not a word of
// up to 8 letters, nor a heading.
bool quebraAntesDeReduzir(const Trecho &t)
{
    return t.tamanho > LETRAS_DE_PALAVRA_CURTA && !t.cabecalho;
}

// Whether the document fits its page with only the runs that may break
// before it prints smaller broken.
bool cabeComPalavrasInteiras(QTextDocument &documento, const QList<Trecho> &trechos)
{
    return larguraCom(documento, trechos, quebraAntesDeReduzir) <= std::ceil(documento.pageSize().width());
}

// A document that cannot hold its short words and headings whole on the page,
// as five columns of 8-letter words on a 72 mm roll, prints smaller: laid
// out on a page as much wider as it needs, never so wide that its smallest
// text would print under 7 pt.
void reduzirAteCaber(QTextDocument &documento, const QList<Trecho> &trechos)
{
    if (cabeComPalavrasInteiras(documento, trechos))
        return;
    const QSizeF pagina = documento.pageSize();
    const double menor = menorLetra(documento);
    const double menorEscala = std::isfinite(menor) ? std::min(1.0, MENOR_LETRA_PX / menor) : 1.0;
    const auto naEscala = [&documento, &pagina](double escala) { documento.setPageSize(pagina / escala); };
    naEscala(menorEscala);
    if (!cabeComPalavrasInteiras(documento, trechos))
        return;
    // The largest scale with which they fit, to a hundredth.
    double cabe = menorEscala;
    double naoCabe = 1.0;
    while (naoCabe - cabe > 0.01) {
        const double meio = (cabe + naoCabe) / 2;
        naEscala(meio);
        (cabeComPalavrasInteiras(documento, trechos) ? cabe : naoCabe) = meio;
    }
    naEscala(cabe);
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
    reduzirAteCaber(documento, trechos);
    QList<double> limites{std::numeric_limits<double>::infinity()}; // from none broken to every one
    for (const Trecho &t : trechos)
        if (t.emTabela)
            limites << t.largura;
    limites << 0.0;
    std::sort(limites.begin(), limites.end(), std::greater<double>());
    limites.erase(std::unique(limites.begin(), limites.end()), limites.end());
    const auto acimaDe = [&limites](int i) {
        // Headings break only where every other run does.
        return Quebravel([limite = limites.at(i)](const Trecho &t) {
            return t.largura > limite && (!t.cabecalho || limite == 0.0);
        });
    };
    // Cells kept on one line may leave the document wider than its page
    // however its runs break: the runs then break as little as that width allows.
    const double largura = std::max(std::ceil(documento.pageSize().width()),
                                    larguraCom(documento, trechos, [](const Trecho &) { return true; }));
    // The widest limit with which the document fits: it fits with every
    // smaller one. Most documents fit with no run broken, and are laid out
    // once more only.
    int cabe = limites.size() - 1;
    int naoCabe = -1;
    if (larguraCom(documento, trechos, acimaDe(0)) <= largura)
        cabe = 0;
    else
        naoCabe = 0;
    while (cabe - naoCabe > 1) {
        const int meio = (cabe + naoCabe) / 2;
        (larguraCom(documento, trechos, acimaDe(meio)) <= largura ? cabe : naoCabe) = meio;
    }
    quebrarTrechos(documento, trechos, acimaDe(cabe));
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

bool Impressao::cabeNaPagina(QTextDocument &documento)
{
    if (documento.pageSize().width() <= 0)
        return true; // no page: laid out as wide as its text
    QTextOption opcao = documento.defaultTextOption();
    opcao.setWrapMode(QTextOption::WordWrap);
    documento.setDefaultTextOption(opcao);
    return cabeComPalavrasInteiras(documento, trechosQuebraveis(documento));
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
