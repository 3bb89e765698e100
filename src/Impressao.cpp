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

bool Impressao::imprimirDocumento(QTextDocument &documento, QWidget *pai)
{
    if (destinoAtual())
        return destinoAtual()(documento);
    QPrinter impressora(QPrinter::HighResolution);
    QPrintDialog dialogo(&impressora, pai);
    if (Dialogos::executar(dialogo) != QDialog::Accepted)
        return false;
    documento.print(&impressora);
    return true;
}

void Impressao::definirDestino(Destino destino)
{
    destinoAtual() = std::move(destino);
}
