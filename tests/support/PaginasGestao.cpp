#include "PaginasGestao.h"

#include <QPushButton>
#include <QStackedWidget>

namespace {
const char *botaoDaPagina(GestaoWidget::Pagina pagina)
{
    switch (pagina) {
    case GestaoWidget::PaginaDocumentos:
        return "btnNavDocumentos";
    case GestaoWidget::PaginaSincronismo:
        return "btnNavSincronismo";
    case GestaoWidget::PaginaConfiguracoes:
        return "btnNavConfiguracoes";
    case GestaoWidget::PaginaRelatorios:
        return "btnNavRelatorios";
    }
    return "";
}

QPushButton *botao(GestaoWidget &janela, const char *nome)
{
    auto *b = janela.findChild<QPushButton *>(QLatin1String(nome));
    if (!b)
        qFatal("PaginasGestao: no button %s", nome);
    return b;
}
} // namespace

void PaginasGestao::abrir(GestaoWidget &janela, GestaoWidget::Pagina pagina)
{
    botao(janela, botaoDaPagina(pagina))->click();
}

void PaginasGestao::abrirTodas(GestaoWidget &janela)
{
    auto *pilha = janela.findChild<QStackedWidget *>(QStringLiteral("stackPaginas"));
    const bool dashboard = pilha->isHidden();
    const auto pagina = GestaoWidget::Pagina(pilha->currentIndex());
    for (GestaoWidget::Pagina p : {GestaoWidget::PaginaDocumentos, GestaoWidget::PaginaSincronismo,
                                   GestaoWidget::PaginaConfiguracoes, GestaoWidget::PaginaRelatorios})
        abrir(janela, p);
    if (dashboard)
        botao(janela, "btnTitulo")->click();
    else
        abrir(janela, pagina);
}

void PaginasGestao::abrirConfiguracoes(GestaoWidget &janela, int operador)
{
    janela.atualizarPermissoes(operador);
    abrir(janela, GestaoWidget::PaginaConfiguracoes);
}
