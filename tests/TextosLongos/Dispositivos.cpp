#include "CasosTextoLongo.h"

#include "EnumeradorDispositivos.h"
#include "GestaoWidget.h"
#include "MainWindow.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "WebSyncClient.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Tabs of the settings page.
constexpr int ABA_PERIFERICOS = 2;
constexpr int ABA_ZONAS_MESAS = 3;

// The devices the machine reports: a serial port gives the devices page its
// Configure button and the forms their detected entries.
struct DispositivosFixos {
    DispositivosFixos()
    {
        EnumeradorDispositivos::fixar({{QStringLiteral("EPSON TM-T20"), true}},
                                      {{QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART")}});
    }
    ~DispositivosFixos() { EnumeradorDispositivos::repor(); }
};

// The management window filling the screen as the terminal shows it (under
// the main window's sheet, below its 52 px header), on the settings tab `aba`
// and, within it, the page named `pagina`. Kept over a case's runs.
struct Gestao {
    DispositivosFixos dispositivos;
    QWidget moldura;
    GestaoWidget *janela;
    WebSyncClient *cliente;

    explicit Gestao(ContextoTextoLongo &c)
        : janela(new GestaoWidget(c.bd.db(), &moldura)), cliente(new WebSyncClient(c.bd.db(), &moldura))
    {
        moldura.setStyleSheet(MainWindow::estiloGlobal());
        auto *layout = new QVBoxLayout(&moldura);
        layout->setContentsMargins(0, 52, 0, 0);
        layout->addWidget(janela);
        // Zones and tables open their forms only with synchronisation set up;
        // nothing is sent while a form is only looked at.
        cliente->configurar(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("k"), 3);
        janela->setSyncClient(cliente);
    }

    void abrir(ContextoTextoLongo &c, int aba, const QString &pagina)
    {
        PaginasGestao::abrirConfiguracoes(*janela);
        QVERIFY(c.mostrarNoEcra(moldura));
        auto *abas = janela->findChild<QTabWidget *>(QStringLiteral("tabsConfig"));
        QVERIFY(abas);
        abas->setCurrentIndex(aba);
        QWidget *alvo = janela->findChild<QWidget *>(pagina);
        QVERIFY(alvo && alvo->parentWidget());
        // A page of a sub-tab: its tab widget holds it in a stack.
        if (auto *sub = qobject_cast<QTabWidget *>(alvo->parentWidget()->parentWidget()))
            sub->setCurrentWidget(alvo);
        QCoreApplication::processEvents();
        QVERIFY(alvo->isVisible());
    }

    QTableWidget *tabela(const QString &pagina) const
    {
        QWidget *p = janela->findChild<QWidget *>(pagina);
        return p ? p->findChild<QTableWidget *>() : nullptr;
    }

    QPushButton *botao(const QString &pagina, const QString &nome) const
    {
        QWidget *p = janela->findChild<QWidget *>(pagina);
        return p ? p->findChild<QPushButton *>(nome) : nullptr;
    }
};

void semDispositivos(BdTeste &bd)
{
    for (const char *tabela : {"seccoes", "impressoras", "balancas"})
        bd.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
}

// A list page on screen with its rows, checked as a whole.
void verLista(ContextoTextoLongo &c, int aba, const QString &pagina, const QString &onde)
{
    Gestao &g = c.janelas<Gestao>();
    g.abrir(c, aba, pagina);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(g.tabela(pagina));
    QVERIFY(c.textoPresente(g.tabela(pagina)));
    c.verificar(&g.moldura, onde);
}

void listaDeImpressoras(ContextoTextoLongo &c)
{
    semDispositivos(c.bd);
    c.bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo) VALUES "
              "(1, ?, 'fisica', '192.168.1.50:9100', 1, 1), (2, 'Bar', 'fisica', ?, 2, 1), "
              "(3, ?, 'ecra', '', 3, 0)",
              {c.texto, c.texto, c.texto});
    verLista(c, ABA_PERIFERICOS, QStringLiteral("paginaImpressoras"), QStringLiteral("printers list"));
}

void listaDeBalancas(ContextoTextoLongo &c)
{
    semDispositivos(c.bd);
    c.bd.exec("INSERT INTO balancas (id, nome, tipo, destino, protocolo, modelo, ordem, ativo) VALUES "
              "(1, ?, 'rede', ?, 'generico', ?, 1, 1), (2, 'Talho', 'serie', '', 'generico', '', 2, 1)",
              {c.texto, c.texto, c.texto});
    verLista(c, ABA_PERIFERICOS, QStringLiteral("paginaBalancas"), QStringLiteral("scales list"));
}

void listaDeSeccoes(ContextoTextoLongo &c)
{
    semDispositivos(c.bd);
    c.bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo) VALUES (1, ?, 'ecra', '', 1, 1)",
              {c.texto});
    c.bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ordem, ativo) VALUES (1, ?, 1, 1, 1), (2, 'Bar', 1, 2, 0)",
              {c.texto});
    verLista(c, ABA_PERIFERICOS, QStringLiteral("paginaSeccoes"), QStringLiteral("sections list"));
}

void zonasEMesas(BdTeste &bd, const QString &nome)
{
    for (const char *tabela : {"contas_abertas", "mesas", "zonas"})
        bd.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (1, ?, 1, 1), (2, 'Bar', 2, 1)", {nome});
    bd.exec("INSERT INTO mesas (id, nome, lugares, zona_id, ordem, ativo, multi_conta) VALUES "
            "(1, ?, 4, 1, 1, 1, 0), (2, 'Bar 1', 99, 2, 999, 0, 0)",
            {nome});
}

void listaDeZonas(ContextoTextoLongo &c)
{
    zonasEMesas(c.bd, c.texto);
    verLista(c, ABA_ZONAS_MESAS, QStringLiteral("paginaZonas"), QStringLiteral("zones list"));
}

void listaDeMesas(ContextoTextoLongo &c)
{
    zonasEMesas(c.bd, c.texto);
    verLista(c, ABA_ZONAS_MESAS, QStringLiteral("paginaMesas"), QStringLiteral("tables list"));
}

// The test of a destination typed on a physical keyboard: the refusal quotes
// it in the page's result line.
void testeDeDestino(ContextoTextoLongo &c)
{
    semDispositivos(c.bd);
    Gestao &g = c.janelas<Gestao>();
    g.abrir(c, ABA_PERIFERICOS, QStringLiteral("paginaDispositivos"));
    if (QTest::currentTestFailed())
        return;
    auto *campo = g.janela->findChild<QLineEdit *>(QStringLiteral("campoTesteDestino"));
    auto *testar = g.janela->findChild<QPushButton *>(QStringLiteral("btnTestarDestino"));
    QVERIFY(campo && testar);
    campo->setText(c.texto);
    testar->click();
    ContextoTextoLongo::assentar(&g.moldura);
    auto *resultado = g.janela->findChild<QLabel *>(QStringLiteral("lblResultadoTeste"));
    auto *pagina = g.janela->findChild<QScrollArea *>(QStringLiteral("paginaDispositivos"));
    QVERIFY(resultado && pagina);
    pagina->ensureWidgetVisible(resultado); // as the operator scrolls to it on a small screen
    QVERIFY(c.textoPresente(resultado));
    c.verificar(&g.moldura, QStringLiteral("devices page"));
}

// Every text field of a form typed full: line edits and editable lists.
void escreverEmTodos(QDialog &d, const QString &texto)
{
    for (QLineEdit *campo : d.findChildren<QLineEdit *>()) {
        if (qobject_cast<QAbstractSpinBox *>(campo->parentWidget()))
            continue;
        if (auto *lista = qobject_cast<QComboBox *>(campo->parentWidget()))
            lista->setEditText(texto);
        else
            campo->setText(texto);
    }
}

// A new record's form opened from its list page, every text field typed full
// on a physical keyboard once it shows, checked as it then stands.
void verFormulario(ContextoTextoLongo &c, int aba, const QString &pagina, const QString &onde)
{
    Gestao &g = c.janelas<Gestao>();
    g.abrir(c, aba, pagina);
    if (QTest::currentTestFailed())
        return;
    QPushButton *novo = g.botao(pagina, QStringLiteral("btnNovo"));
    QVERIFY(novo);
    bool presente = false;
    c.guiao.seguinte([&](QDialog &d) {
        d.show();
        if (QTest::qWaitForWindowExposed(&d))
            escreverEmTodos(d, c.texto);
        presente = c.textoPresente(&d);
        c.verificar(&d, onde);
        return int(QDialog::Rejected);
    });
    novo->click();
    QCOMPARE(c.guiao.quantos(), 1);
    QVERIFY(presente);
}

void editorDeImpressora(ContextoTextoLongo &c)
{
    semDispositivos(c.bd);
    verFormulario(c, ABA_PERIFERICOS, QStringLiteral("paginaImpressoras"), QStringLiteral("printer editor"));
}

void editorDeBalanca(ContextoTextoLongo &c)
{
    semDispositivos(c.bd);
    verFormulario(c, ABA_PERIFERICOS, QStringLiteral("paginaBalancas"), QStringLiteral("scale editor"));
}

// A stored record's form opened with Edit on its row, as it stands.
void editarPrimeira(ContextoTextoLongo &c, int aba, const QString &pagina, const QString &onde)
{
    Gestao &g = c.janelas<Gestao>();
    g.abrir(c, aba, pagina);
    if (QTest::currentTestFailed())
        return;
    QTableWidget *lista = g.tabela(pagina);
    QPushButton *editar = g.botao(pagina, QStringLiteral("btnEditar"));
    QVERIFY(lista && editar);
    lista->selectRow(0);
    bool presente = false;
    c.guiao.seguinte([&](QDialog &d) {
        d.show();
        presente = QTest::qWaitForWindowExposed(&d) && c.textoPresente(&d);
        c.verificar(&d, onde);
        return int(QDialog::Rejected);
    });
    editar->click();
    QCOMPARE(c.guiao.quantos(), 1);
    QVERIFY(presente);
}

// A serial scale whose port this machine does not report: the form lists it
// beside the detected ones, by its stored name.
void balancaSerieGuardada(ContextoTextoLongo &c)
{
    semDispositivos(c.bd);
    c.bd.exec("INSERT INTO balancas (id, nome, tipo, destino, protocolo, modelo, ordem, ativo) VALUES "
              "(1, ?, 'serie', ?, 'generico', ?, 1, 1)",
              {c.texto, c.texto + QStringLiteral(":9600:N:1:8"), c.texto});
    editarPrimeira(c, ABA_PERIFERICOS, QStringLiteral("paginaBalancas"), QStringLiteral("stored scale editor"));
}

// An installed printer's name comes from the system, of any length.
void impressoraInstaladaLonga(ContextoTextoLongo &c)
{
    semDispositivos(c.bd);
    c.bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo) VALUES (1, 'Cozinha', 'fisica', ?, 1, 1)",
              {c.texto});
    Gestao &g = c.janelas<Gestao>();
    EnumeradorDispositivos::fixar({{c.texto, true}}, {{QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART")}});
    g.abrir(c, ABA_PERIFERICOS, QStringLiteral("paginaImpressoras"));
    if (QTest::currentTestFailed())
        return;
    QTableWidget *lista = g.tabela(QStringLiteral("paginaImpressoras"));
    QPushButton *editar = g.botao(QStringLiteral("paginaImpressoras"), QStringLiteral("btnEditar"));
    QVERIFY(lista && editar);
    lista->selectRow(0);
    bool presente = false;
    c.guiao.seguinte([&](QDialog &d) {
        d.show();
        auto *detetados = d.findChild<QComboBox *>(QStringLiteral("detetados"));
        if (!QTest::qWaitForWindowExposed(&d) || !detetados)
            return int(QDialog::Rejected);
        // The form with the long name among the detected ones, then chosen
        // there: a closed list shows only its chosen entry.
        c.verificar(&d, QStringLiteral("printer editor, installed printer listed"));
        detetados->setCurrentIndex(detetados->findData(c.texto));
        QCoreApplication::processEvents();
        presente = c.textoPresente(detetados);
        c.verificar(&d, QStringLiteral("printer editor, installed printer chosen"));
        return int(QDialog::Rejected);
    });
    editar->click();
    QCOMPARE(c.guiao.quantos(), 1);
    QVERIFY(presente);
}

void editorDeZona(ContextoTextoLongo &c)
{
    zonasEMesas(c.bd, QStringLiteral("Sala"));
    verFormulario(c, ABA_ZONAS_MESAS, QStringLiteral("paginaZonas"), QStringLiteral("zone editor"));
}
} // namespace

QList<CasoTextoLongo> casosDispositivos()
{
    return {
        {QStringLiteral("printers list"), QStringLiteral("name and destination"), listaDeImpressoras},
        {QStringLiteral("scales list"), QStringLiteral("name, model and destination"), listaDeBalancas},
        {QStringLiteral("sections list"), QStringLiteral("name and printer"), listaDeSeccoes},
        {QStringLiteral("zones list"), QStringLiteral("zone"), listaDeZonas},
        {QStringLiteral("tables list"), QStringLiteral("name and zone"), listaDeMesas},
        {QStringLiteral("devices page"), QStringLiteral("tested destination"), testeDeDestino},
        {QStringLiteral("printer editor"), QStringLiteral("name and destination"), editorDeImpressora},
        {QStringLiteral("scale editor"), QStringLiteral("name, model and destination"), editorDeBalanca},
        {QStringLiteral("zone editor"), QStringLiteral("name"), editorDeZona},
        {QStringLiteral("scale editor"), QStringLiteral("stored serial port"), balancaSerieGuardada},
        {QStringLiteral("printer editor"), QStringLiteral("installed printer"), impressoraInstaladaLonga},
    };
}
