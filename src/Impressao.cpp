#include "Impressao.h"

#include "Dialogos.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {
Impressao::Destino &destinoAtual()
{
    static Impressao::Destino destino;
    return destino;
}
}

namespace {
// Asks for a printer (or takes the test destination) and prints what
// `preencher` puts into `documento` once one was chosen.
bool imprimir(QTextDocument &documento, QWidget *pai, const std::function<void(QTextDocument &)> &preencher)
{
    if (destinoAtual()) {
        preencher(documento);
        return destinoAtual()(documento);
    }
    QPrinter impressora(QPrinter::HighResolution);
    QPrintDialog dialogo(&impressora, pai);
    if (Dialogos::executar(dialogo) != QDialog::Accepted)
        return false;
    preencher(documento);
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
