#include "Impressao.h"

#include "Dialogos.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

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

// Receipts and reports are written for the on-screen preview, in CSS pixels.
// On paper a CSS pixel is 1/96 inch, as a browser prints it: the document is
// laid out on a page of that many pixels and drawn scaled to the printer.
// Left to itself, the text document lays out on the printer's own dots, and a
// 13px font prints 13 dots high: under 1 pt at 1200 dpi.
void imprimirNaPagina(QTextDocument &documento, QPrinter &impressora)
{
    // A printer that reports no margins gets the text document's own 2 mm.
    if (impressora.pageLayout().margins(QPageLayout::Millimeter).isNull())
        impressora.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    constexpr double PIXEIS_CSS_POR_PONTO = 96.0 / 72.0;
    documento.setPageSize(impressora.pageLayout().paintRect(QPageLayout::Point).size() * PIXEIS_CSS_POR_PONTO);
    documento.print(&impressora);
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
    preencher(documento);
    imprimirNaPagina(documento, impressora);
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
