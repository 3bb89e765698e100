#include "CasosTextoLongo.h"

#include "MainWindow.h"
#include "TabelasWidget.h"

#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The seeded manager, a super user: every tab and button.
constexpr int GERENTE = 1;

// The catalogue window filling the screen under the main window's sheet,
// on the tab that holds the list `lista`.
void abrirLista(ContextoTextoLongo &c, QWidget &janela, const QString &lista)
{
    janela.setStyleSheet(MainWindow::estiloGlobal());
    auto *layout = new QVBoxLayout(&janela);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabelas = new TabelasWidget(c.bd.db(), &janela);
    layout->addWidget(tabelas);
    tabelas->atualizarPermissoes(GERENTE);
    tabelas->retraduzir();
    auto *abas = tabelas->findChild<QTabWidget *>();
    auto *tabela = tabelas->findChild<QTableWidget *>(lista);
    QVERIFY(abas && tabela);
    abas->setCurrentWidget(tabela->parentWidget());
    QVERIFY(c.mostrarNoEcra(janela));
}

void familiaNaListaDeArtigos(ContextoTextoLongo &c)
{
    c.bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (1, ?, '#e07b00'), (2, 'Bebidas', '')", {c.texto});
    c.bd.exec("INSERT INTO artigos (codigo, designacao, familia, preco1, iva) VALUES "
              "('1', 'Bife da vazia', 1, 999999.99, 23), ('2', 'Água', 2, 1, 6)");
    QWidget janela;
    abrirLista(c, janela, QStringLiteral("tabelaArtigos"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(c.textoPresente(&janela));
    c.verificar(&janela, QStringLiteral("items tab"));
}
} // namespace

QList<CasoTextoLongo> casosCatalogo()
{
    return {
        {QStringLiteral("items tab"), QStringLiteral("family"), familiaNaListaDeArtigos},
    };
}
