/*
 * Drives a GestaoWidget in tests. Pages are opened by clicking their navigation buttons, tabs are
 * chosen by walking up the widget tree, and rows and buttons are tapped with mouse clicks. The
 * window is placed in a frame of a given screen size.
 */
#include "PaginasGestao.h"

#include "BdTeste.h"
#include "MainWindow.h"
#include "PainelTeste.h"

#include <QDateEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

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
    // A value outside the four pages gives an empty name, and botao then stops the program.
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
    // A hidden stack means the dashboard is shown. The view and the page are kept so they can be
    // put back after every page has been opened once.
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
    // Permissions are set first, so the page opens with that operator's rights in place.
    janela.atualizarPermissoes(operador);
    abrir(janela, GestaoWidget::PaginaConfiguracoes);
}

void PaginasGestao::mostrarAba(QWidget *pagina)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget. So a widget whose parent is a stack
    // inside a tab widget is a tab page. Each enclosing tab page is made current, so nested tabs
    // all show.
    for (QWidget *w = pagina; w && w->parentWidget(); w = w->parentWidget())
        if (auto *abas = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget()))
            if (qobject_cast<QStackedWidget *>(w->parentWidget()))
                abas->setCurrentWidget(w);
}

void PaginasGestao::tocarLinha(QWidget *pagina, const QString &nome)
{
    QVERIFY(pagina);
    auto *tabela = pagina->findChild<QTableWidget *>();
    QVERIFY(tabela);
    int linha = -1;
    // There is no break, so with duplicate names the last matching row is tapped.
    for (int r = 0; r < tabela->rowCount(); ++r) {
        if (tabela->item(r, 0)->text() == nome)
            linha = r;
    }
    QVERIFY2(linha >= 0, qPrintable(nome));
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {},
                      tabela->visualRect(tabela->model()->index(linha, 0)).center());
    // The click must have made the row current, or the test fails here.
    QCOMPARE(tabela->currentRow(), linha);
}

void PaginasGestao::tocarBotao(QWidget *pagina, const QString &nome)
{
    QVERIFY(pagina);
    auto *botao = pagina->findChild<QPushButton *>(nome);
    QVERIFY(botao);
    QVERIFY(botao->isVisible());
    QTest::mouseClick(botao, Qt::LeftButton);
}

void PaginasGestao::mostrarNoEcra(QWidget &moldura, GestaoWidget &janela, const QSize &ecra)
{
    const int cabecalho = 52;
    // Set again, the same sheet would polish every widget again.
    if (moldura.styleSheet() != MainWindow::estiloGlobal())
        moldura.setStyleSheet(MainWindow::estiloGlobal());
    moldura.resize(ecra);
    // On a 1024×600 screen, the page sits at y 52, 1024 wide and 548 high, under the 52-pixel
    // header.
    janela.setGeometry(0, cabecalho, ecra.width(), ecra.height() - cabecalho);
    moldura.show();
    if (!QTest::qWaitForWindowExposed(&moldura))
        qWarning("PaginasGestao: the window was not exposed");
}

std::unique_ptr<GestaoWidget> PaginasGestao::relatoriosDeMarco(BdTeste &bd)
{
    auto janela = std::make_unique<GestaoWidget>(bd.db());
    // The page is opened by clicking, then the from and to fields are set to span the whole of
    // March.
    QTest::mouseClick(PainelTeste::filho<QPushButton>(*janela, "btnNavRelatorios"), Qt::LeftButton);
    PainelTeste::filho<QDateEdit>(*janela, "relDe")->setDate(QDate(2026, 3, 1));
    PainelTeste::filho<QDateEdit>(*janela, "relAte")->setDate(QDate(2026, 3, 31));
    return janela;
}
