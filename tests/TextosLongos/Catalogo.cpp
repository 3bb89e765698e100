#include "CasosTextoLongo.h"

#include "GestaoWidget.h"
#include "MainWindow.h"
#include "PaginasGestao.h"
#include "TabelasWidget.h"
#include "WebSyncClient.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The seeded manager, a super user: every tab and button.
constexpr int GERENTE = 1;

// The catalogue window under the main window's sheet, as the seeded manager.
// Kept over a case's runs: shown again, it reads every list again.
struct Catalogo {
    QWidget janela;

    explicit Catalogo(ContextoTextoLongo &c)
    {
        janela.setStyleSheet(MainWindow::estiloGlobal());
        auto *layout = new QVBoxLayout(&janela);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tabelas = new TabelasWidget(c.bd.db(), &janela);
        layout->addWidget(tabelas);
        tabelas->atualizarPermissoes(GERENTE);
        tabelas->retraduzir();
    }
};

// The catalogue window filling the screen, on the tab that holds the list
// `lista`; nullptr when it could not be shown there.
QWidget *abrirLista(ContextoTextoLongo &c, const QString &lista)
{
    QWidget &janela = c.janelas<Catalogo>().janela;
    auto *abas = janela.findChild<QTabWidget *>();
    auto *tabela = janela.findChild<QTableWidget *>(lista);
    if (!abas || !tabela)
        return nullptr;
    abas->setCurrentWidget(tabela->parentWidget());
    return c.mostrarNoEcra(janela) ? &janela : nullptr;
}

// A list of the catalogue window, with the long text somewhere in its rows.
void verificarLista(ContextoTextoLongo &c, const QString &lista, const QString &onde)
{
    QWidget *janela = abrirLista(c, lista);
    QVERIFY(janela);
    QVERIFY(c.textoPresente(janela));
    c.verificar(janela, onde);
}

// Types the long text into the dialog's field `campo`, as a physical
// keyboard does, over what the field held.
GuiaoDialogos::Acao escrever(ContextoTextoLongo &c, const QString &campo, GuiaoDialogos::Acao depois)
{
    return [&c, campo, depois](QDialog &dialogo) {
        dialogo.show();
        if (auto *linha = QTest::qWaitForWindowExposed(&dialogo) ? dialogo.findChild<QLineEdit *>(campo) : nullptr) {
            linha->setFocus();
            linha->selectAll();
            QTest::keyClicks(linha, c.texto);
        } else {
            c.problemas << QStringLiteral("no field %1 to type in").arg(campo);
        }
        return depois(dialogo);
    };
}

// Opens the editor of the row of `lista` that shows `marca` with the Edit
// button `botao`, checks it (after typing into `campo`, when one is named)
// and asserts that the long text reached it.
void editarLinha(ContextoTextoLongo &c, QWidget &janela, const QString &lista, const QString &marca,
                 const QString &botao, const QString &onde, const QString &campo = QString())
{
    auto *tabela = janela.findChild<QTableWidget *>(lista);
    auto *editar = janela.findChild<QPushButton *>(botao);
    QVERIFY(tabela && editar);
    const QList<QTableWidgetItem *> achados = tabela->findItems(marca, Qt::MatchContains);
    QVERIFY2(!achados.isEmpty(), qPrintable(marca));
    tabela->setCurrentCell(achados.first()->row(), 0);
    bool presente = false;
    GuiaoDialogos::Acao acao = c.verificarDialogo(onde, [&c, &presente](QDialog &dialogo) {
        presente = c.textoPresente(&dialogo);
        return int(QDialog::Rejected);
    });
    c.guiao.seguinte(campo.isEmpty() ? acao : escrever(c, campo, acao));
    editar->click();
    QCOMPARE(c.guiao.quantos(), 1);
    QVERIFY(presente);
}

void editorNoCatalogo(ContextoTextoLongo &c, const QString &lista, const QString &marca, const QString &botao,
                      const QString &onde, const QString &campo = QString())
{
    QWidget *janela = abrirLista(c, lista);
    QVERIFY(janela);
    editarLinha(c, *janela, lista, marca, botao, onde, campo);
}

// ---- Items ----

const QString BIFE = QStringLiteral("Bife da vazia");

// An item named `nome` whose family and section are named `familia` and
// `seccao`, coded `codigo`.
void artigoCom(ContextoTextoLongo &c, const QString &familia, const QString &seccao, const QString &nome = BIFE,
               const QString &codigo = QStringLiteral("1"))
{
    c.bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (1, ?, '#e07b00'), (2, 'Bebidas', '')", {familia});
    c.bd.exec("UPDATE seccoes SET nome = ? WHERE id = 1", {seccao});
    c.bd.exec("INSERT INTO artigos (codigo, designacao, familia, seccao_id, preco1, iva) VALUES "
              "(?, ?, 1, 1, 999999.99, 23), ('2', 'Água', 2, 2, 1, 6)",
              {codigo, nome});
}

// A name that needs more room than a column squeezed to its header leaves.
const QString SOPA = QStringLiteral("Sopa de legumes da casa com pão");

void editorDeArtigo(ContextoTextoLongo &c, const QString &campo = QString())
{
    editorNoCatalogo(c, QStringLiteral("tabelaArtigos"), BIFE, QStringLiteral("btnEditarArtigo"),
                     QStringLiteral("item editor"), campo);
}

// The list, then the list filtered by the long family, chosen in the filter.
void familiaNaListaDeArtigos(ContextoTextoLongo &c)
{
    artigoCom(c, c.texto, QStringLiteral("Cozinha"), SOPA);
    QWidget *janela = abrirLista(c, QStringLiteral("tabelaArtigos"));
    QVERIFY(janela);
    QVERIFY(c.textoPresente(janela));
    c.verificar(janela, QStringLiteral("items tab"));
    auto *filtro = janela->findChild<QComboBox *>(QStringLiteral("filtroFamilia"));
    QVERIFY(filtro);
    const int familia = filtro->findText(c.texto);
    QVERIFY(familia >= 0);
    filtro->setCurrentIndex(familia);
    QCoreApplication::processEvents();
    c.verificar(janela, QStringLiteral("items tab, family filter"));
}

void codigoNaListaDeArtigos(ContextoTextoLongo &c)
{
    artigoCom(c, QStringLiteral("Carnes"), QStringLiteral("Cozinha"), SOPA, c.texto);
    verificarLista(c, QStringLiteral("tabelaArtigos"), QStringLiteral("items tab"));
}

void familiaNoEditorDeArtigo(ContextoTextoLongo &c)
{
    artigoCom(c, c.texto, QStringLiteral("Cozinha"));
    editorDeArtigo(c);
}

void seccaoNoEditorDeArtigo(ContextoTextoLongo &c)
{
    artigoCom(c, QStringLiteral("Carnes"), c.texto);
    editorDeArtigo(c);
}

void designacaoEscritaNoEditorDeArtigo(ContextoTextoLongo &c)
{
    artigoCom(c, QStringLiteral("Carnes"), QStringLiteral("Cozinha"));
    editorDeArtigo(c, QStringLiteral("campoDesignacao"));
}

void codigoEscritoNoEditorDeArtigo(ContextoTextoLongo &c)
{
    artigoCom(c, QStringLiteral("Carnes"), QStringLiteral("Cozinha"));
    editorDeArtigo(c, QStringLiteral("campoCodigo"));
}

// ---- Families, comments and users ----

void familiaComArtigos(ContextoTextoLongo &c)
{
    c.bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (1, ?, '#e07b00'), (2, 'Bebidas', '#1e3a5f')", {c.texto});
    c.bd.exec("INSERT INTO artigos (codigo, designacao, familia, preco1, iva) VALUES ('1', 'Bife', 1, 9, 23)");
}

void familiaNaListaDeFamilias(ContextoTextoLongo &c)
{
    familiaComArtigos(c);
    verificarLista(c, QStringLiteral("tabelaFamilias"), QStringLiteral("families tab"));
}

void familiaNoEditorDeFamilia(ContextoTextoLongo &c)
{
    familiaComArtigos(c);
    editorNoCatalogo(c, QStringLiteral("tabelaFamilias"), c.texto, QStringLiteral("btnEditarFamilia"),
                     QStringLiteral("family editor"));
}

void comentario(ContextoTextoLongo &c)
{
    c.bd.exec("INSERT INTO comentarios (id, descricao) VALUES (1, ?), (2, 'Sem sal')", {c.texto});
}

void comentarioNaLista(ContextoTextoLongo &c)
{
    comentario(c);
    verificarLista(c, QStringLiteral("tabelaComentarios"), QStringLiteral("comments tab"));
}

void comentarioNoEditor(ContextoTextoLongo &c)
{
    comentario(c);
    editorNoCatalogo(c, QStringLiteral("tabelaComentarios"), c.texto, QStringLiteral("btnEditarComentario"),
                     QStringLiteral("comment editor"));
}

// A waiter beside the seeded manager, with the long text as name or e-mail.
void utilizador(ContextoTextoLongo &c, const QString &nome, const QString &email)
{
    c.bd.exec("INSERT INTO utilizadores (id, nome, email, pin_code, papel) VALUES (50, ?, ?, '5050', 'mesas')",
              {nome, email});
}

void nomeNaListaDeUtilizadores(ContextoTextoLongo &c)
{
    utilizador(c, c.texto, QStringLiteral("ana@exemplo.pt"));
    verificarLista(c, QStringLiteral("tabelaUtilizadores"), QStringLiteral("users tab"));
}

void emailNaListaDeUtilizadores(ContextoTextoLongo &c)
{
    utilizador(c, QStringLiteral("Ana"), c.texto);
    verificarLista(c, QStringLiteral("tabelaUtilizadores"), QStringLiteral("users tab"));
}

void nomeNoEditorDeUtilizador(ContextoTextoLongo &c)
{
    utilizador(c, c.texto, QStringLiteral("ana@exemplo.pt"));
    editorNoCatalogo(c, QStringLiteral("tabelaUtilizadores"), c.texto, QStringLiteral("btnEditarUtilizador"),
                     QStringLiteral("user editor"));
}

void emailNoEditorDeUtilizador(ContextoTextoLongo &c)
{
    utilizador(c, QStringLiteral("Ana"), c.texto);
    editorNoCatalogo(c, QStringLiteral("tabelaUtilizadores"), c.texto, QStringLiteral("btnEditarUtilizador"),
                     QStringLiteral("user editor"));
}

// ---- Section and table editors of the settings ----

// The management window in its frame, kept over a case's runs.
using Gestao = GestaoEmMoldura;

// Tables change only on the central server: their editor opens once a link
// is configured. Nothing is sent: the editor is cancelled. The client is made
// first, so that it outlives the window that points to it.
struct Ligacao {
    WebSyncClient cliente;

    explicit Ligacao(ContextoTextoLongo &c) : cliente(c.bd.db())
    {
        cliente.configurar(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("k"), 1);
    }
};

struct GestaoLigada : Ligacao, Gestao {
    explicit GestaoLigada(ContextoTextoLongo &c) : Ligacao(c), Gestao(c) { janela.setSyncClient(&cliente); }
};

// The management window on the settings page `pagina`, as the program
// shows it on this screen; then the editor of the page's row that shows
// `marca`.
void editorDaConfiguracao(ContextoTextoLongo &c, Gestao &g, const QString &pagina, const QString &marca,
                          const QString &onde)
{
    PaginasGestao::abrirConfiguracoes(g.janela);
    QWidget *p = g.janela.findChild<QWidget *>(pagina);
    auto *tabela = p ? p->findChild<QTableWidget *>() : nullptr;
    QVERIFY(tabela);
    PaginasGestao::mostrarAba(p);
    QVERIFY(c.mostrarNoEcra(g.moldura));
    PaginasGestao::mostrarNoEcra(g.moldura, g.janela, c.ecra->size());
    editarLinha(c, *p, tabela->objectName(), marca, QStringLiteral("btnEditar"), onde);
}

void impressoraNoEditorDeSeccao(ContextoTextoLongo &c)
{
    c.bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem) VALUES (2, ?, 'fisica', '192.168.1.50:9100', 2)",
              {c.texto});
    c.bd.exec("UPDATE seccoes SET impressora_id = 2 WHERE id = 1");
    editorDaConfiguracao(c, c.janelas<Gestao>(), QStringLiteral("paginaSeccoes"), QStringLiteral("Cozinha"),
                         QStringLiteral("section editor"));
}

void zonaNoEditorDeMesa(ContextoTextoLongo &c)
{
    c.bd.exec("UPDATE zonas SET nome = ? WHERE id = 1", {c.texto});
    c.bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (2, 'Bar', 2, 1)");
    editorDaConfiguracao(c, c.janelas<GestaoLigada>(), QStringLiteral("paginaMesas"), QStringLiteral("Salão 1"),
                         QStringLiteral("table editor"));
}
} // namespace

QList<CasoTextoLongo> casosCatalogo()
{
    return {
        {QStringLiteral("items tab"), QStringLiteral("family"), familiaNaListaDeArtigos},
        {QStringLiteral("items tab"), QStringLiteral("code"), codigoNaListaDeArtigos},
        {QStringLiteral("item editor"), QStringLiteral("family in its list"), familiaNoEditorDeArtigo},
        {QStringLiteral("item editor"), QStringLiteral("section in its list"), seccaoNoEditorDeArtigo},
        {QStringLiteral("item editor"), QStringLiteral("description typed"), designacaoEscritaNoEditorDeArtigo},
        {QStringLiteral("item editor"), QStringLiteral("code typed"), codigoEscritoNoEditorDeArtigo},
        {QStringLiteral("section editor"), QStringLiteral("printer in its list"), impressoraNoEditorDeSeccao},
        {QStringLiteral("table editor"), QStringLiteral("zone in its list"), zonaNoEditorDeMesa},
        {QStringLiteral("families tab"), QStringLiteral("family"), familiaNaListaDeFamilias},
        {QStringLiteral("family editor"), QStringLiteral("family"), familiaNoEditorDeFamilia},
        {QStringLiteral("comments tab"), QStringLiteral("comment"), comentarioNaLista},
        {QStringLiteral("comment editor"), QStringLiteral("comment"), comentarioNoEditor},
        {QStringLiteral("users tab"), QStringLiteral("user name"), nomeNaListaDeUtilizadores},
        {QStringLiteral("users tab"), QStringLiteral("e-mail"), emailNaListaDeUtilizadores},
        {QStringLiteral("user editor"), QStringLiteral("user name"), nomeNoEditorDeUtilizador},
        {QStringLiteral("user editor"), QStringLiteral("e-mail"), emailNoEditorDeUtilizador},
    };
}
