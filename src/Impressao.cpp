/*
 * Routes document printing through two replaceable hooks held in function-local statics. The
 * destination takes the filled document instead of a printer. The choice replaces the print
 * dialog. `imprimirDocumentoLido` either fills the document and hands it to the destination, or
 * waits until a printer is chosen. It then lays the page onto the document, fills it, and prints
 * it, or the narrow form `PaginaImpressao::dispor` returns.
 */
#include "Impressao.h"

#include "Dialogos.h"
#include "PaginaImpressao.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <functional>
#include <memory>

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
    // A set choice replaces the dialog entirely, and its answer decides whether printing goes
    // ahead.
    if (escolhaAtual())
        return escolhaAtual()(impressora);
    QPrintDialog dialogo(&impressora, pai);
    return Dialogos::executar(dialogo) == QDialog::Accepted;
}

}

bool Impressao::cabeNaPagina(const QTextDocument &documento)
{
    // A width of zero or less means no page was applied, as with the destination path.
    if (documento.pageSize().width() <= 0)
        return true; // no page: laid out as wide as its text
    return PaginaImpressao(documento.pageSize()).cabe(documento);
}

bool Impressao::imprimirDocumento(QWidget *pai, const Preenchimento &preencher, const Preenchimento &estreito)
{
    return imprimirDocumentoLido(
        pai,
        [&preencher](QTextDocument &documento) {
            preencher(documento);
            return true;
        },
        estreito);
}

bool Impressao::imprimirDocumentoLido(QWidget *pai, const PreenchimentoLido &preencher, const Preenchimento &estreito)
{
    QTextDocument documento;
    // With a destination set, no printer or page is involved, so the document is filled without a
    // page size.
    if (destinoAtual())
        return preencher(documento) && destinoAtual()(documento);
    QPrinter impressora(QPrinter::HighResolution);
    if (!escolherImpressora(impressora, pai))
        return false;
    // The page is known before the document is filled, so that it can take
    // the layout that fits the page.
    const PaginaImpressao pagina = PaginaImpressao::daImpressora(impressora);
    pagina.aplicar(documento);
    if (!preencher(documento))
        return false;
    // A null result means the first form stays and is printed as filled.
    const std::unique_ptr<QTextDocument> estreita = pagina.dispor(documento, estreito);
    (estreita ? *estreita : documento).print(&impressora);
    return true;
}

void Impressao::definirDestino(Destino destino)
{
    destinoAtual() = std::move(destino);
}

void Impressao::definirEscolha(Escolha escolha)
{
    escolhaAtual() = std::move(escolha);
}
