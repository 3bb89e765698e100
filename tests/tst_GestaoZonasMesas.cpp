/*
 * Tests the zones and tables pages of the management window end to end. A fixture opens the window
 * over a seeded database with a fake central server, and a dialog script answers each form or
 * message box. The assertions read back what the server received and what the lists show. A saved
 * change sends one POST to the zones-and-tables route and then a GET pull that rebuilds both
 * lists; a refused or unsent change pulls nothing and leaves both lists as they were. Each
 * scripted answer is queued before the click that opens its dialog.
 */
#include "BdTeste.h"
#include "FolhasGestao.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PartesDoTeste.h"
#include "RodaTeste.h"
#include "ServidorCentralTeste.h"
#include "WebSyncClient.h"
#include "ZonasTeste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

// The zones and tables pages of the settings: every change goes to the
// central server (a fake on 127.0.0.1), the catalogue is pulled back and the
// lists are read again from a real database.
class TesteGestaoZonasMesas : public QObject
{
    Q_OBJECT
private slots:
    // Each _data function fills the rows that the slot of the same name reads with QFETCH, so the
    // slot runs once per row.
    void semLigacaoSoAvisa_data();
    void semLigacaoSoAvisa();
    void propostaDeNome_data();
    void propostaDeNome();
    void envios_data();
    void envios();
    void recusas_data();
    void recusas();
    void apagarZonaRefazAmbasAsListas();
    void formulario_data();
    void formulario();
    void seletoresSoRodamComFoco_data();
    void seletoresSoRodamComFoco();
    void capturasDeEcra_data();
    void capturasDeEcra();
};

namespace {
// Short aliases for the two server routes: ZONAS_MESAS is the path that changes are posted to, and
// PULL is the path fetched afterwards to refresh the catalogue.
const QByteArray ZONAS_MESAS = ZonasTeste::ZONAS_MESAS;
const QByteArray PULL = ZonasTeste::PULL;

// Adds page-level lookups and readers on top of the inherited fixture. It reuses the fixture's
// constructors, window, database, server and dialog script as they are.
struct Montagem : ZonasTeste {
    using ZonasTeste::ZonasTeste;

    // Takes the first table widget found under the named page, so each page is expected to hold a
    // single list.
    QTableWidget *tabela(const QString &nomePagina) { return pagina(nomePagina)->findChild<QTableWidget *>(); }
    QPushButton *botao(const QString &nomePagina, const QString &nome)
    {
        return pagina(nomePagina)->findChild<QPushButton *>(nome);
    }
    // The row whose name cell reads `nome`, made current.
    void selecionar(const QString &nomePagina, const QString &nome)
    {
        // Scans column 0 from the top and stops at the first match, so with duplicate names the
        // upper row wins. Every row must have an item in column 0.
        QTableWidget *t = tabela(nomePagina);
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->text() == nome)
                return t->setCurrentCell(r, 0);
        // QFAIL records the failure and returns only from this helper, so the calling test keeps
        // running and later checks may fail as well.
        QFAIL(qPrintable(nome));
    }
    // The page's form: a new record's when `nome` is empty, else the one of
    // the row so named.
    void abrirFormulario(const QString &nomePagina, const QString &nome)
    {
        // An empty name opens the New form; any other name first selects that row and then clicks
        // Edit, so the form opens prefilled from it.
        if (nome.isEmpty())
            return botao(nomePagina, QStringLiteral("btnNovo"))->click();
        selecionar(nomePagina, nome);
        botao(nomePagina, QStringLiteral("btnEditar"))->click();
    }
    QStringList linhas(const QString &nomePagina)
    {
        // Flattens the table to one string per row with cells joined by '|'. An empty cell shows
        // as two bars in a row, as in "Varanda||4|3|…". Every cell must hold an item.
        QStringList r;
        QTableWidget *t = tabela(nomePagina);
        for (int i = 0; i < t->rowCount(); ++i) {
            QStringList celulas;
            for (int c = 0; c < t->columnCount(); ++c)
                celulas << t->item(i, c)->text();
            r << celulas.join('|');
        }
        return r;
    }
    // Keeps only the requests sent to the zones-and-tables route, in arrival order, and parses
    // each body as JSON so tests can compare whole objects.
    QList<QJsonObject> enviados()
    {
        QList<QJsonObject> r;
        for (const PedidoRecebido &p : servidor.pedidos())
            if (p.caminho == ZONAS_MESAS)
                r << p.json();
        return r;
    }
};

// Text that is not a JSON object yields an empty object, and that empty object would then simply
// fail the comparison it is used in.
QJsonObject json(const QByteArray &texto)
{
    return QJsonDocument::fromJson(texto).object();
}

// Fills a form from "campo=valor" steps and saves it.
GuiaoDialogos::Acao preencher(const QStringList &passos)
{
    // The steps are captured by value, so the action stays valid after the caller's list is gone.
    return [passos](QDialog &d) {
        for (const QString &passo : passos) {
            // The field is the text before the first '=', and the value is everything after it, so
            // a value that contains '=' is kept whole.
            const QString campo = passo.section('=', 0, 0);
            const QString valor = passo.section('=', 1);
            // Any field name not matched here is taken as the object name of a spin box, e.g.
            // "campoOrdem=9" sets campoOrdem to 9; a non-numeric value sets 0. For the check
            // boxes, only "1" checks and any other value unchecks.
            if (campo == "nome")
                d.findChild<QLineEdit *>("campoNome")->setText(valor);
            else if (campo == "zona")
                d.findChild<QComboBox *>("campoZona")->setCurrentText(valor);
            else if (campo == "ativo")
                d.findChild<QCheckBox *>("campoAtivo")->setChecked(valor == "1");
            else if (campo == "multi")
                d.findChild<QCheckBox *>("campoMultiConta")->setChecked(valor == "1");
            else
                d.findChild<QSpinBox *>(campo)->setValue(valor.toInt());
        }
        // Always accepts, so every form filled this way is saved.
        return int(QDialog::Accepted);
    };
}

// Translation key of the "no zone" entry; tests pass it through t() before using it as combo text
// or expected cell text.
const QString NENHUMA = QStringLiteral("gestao.campo_zona_nenhuma");
} // namespace

void TesteGestaoZonasMesas::semLigacaoSoAvisa_data()
{
    QTest::addColumn<bool>("comCliente");
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<bool>("comSelecao");
    // 2 client states × 2 pages × 4 actions × 2 selection states gives 32 rows. "duplo" stands for
    // a double click on the first cell instead of a button.
    for (bool comCliente : {true, false}) {
        for (const char *pagina : {"paginaZonas", "paginaMesas"}) {
            for (const char *botao : {"btnNovo", "btnEditar", "btnEliminar", "duplo"}) {
                for (bool comSelecao : {false, true})
                    QTest::addRow("%s %s %s %s", comCliente ? "não configurado" : "sem cliente", pagina, botao,
                                  comSelecao ? "com linha" : "sem linha")
                        << comCliente << pagina << botao << comSelecao;
            }
        }
    }
}

void TesteGestaoZonasMesas::semLigacaoSoAvisa()
{
    QFETCH(bool, comCliente);
    QFETCH(QString, pagina);
    QFETCH(QString, botao);
    QFETCH(bool, comSelecao);
    BdTeste bd;
    ZonasTeste::loja(bd);
    // The client is always built but only attached when comCliente is true. Both cases must end in
    // the same "not configured" warning.
    WebSyncClient cliente{bd.db()};
    GestaoWidget janela{bd.db()};
    if (comCliente)
        janela.setSyncClient(&cliente);
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    GuiaoDialogos guiao;
    auto *tabela = janela.findChild<QWidget *>(pagina)->findChild<QTableWidget *>();
    // Without a selection the double click still targets cell (0,0), so the warning must come
    // before any check of the current row.
    if (comSelecao)
        tabela->setCurrentCell(0, 0);
    if (botao == "duplo")
        emit tabela->cellDoubleClicked(0, 0);
    else
        janela.findChild<QWidget *>(pagina)->findChild<QPushButton *>(botao)->click();
    // Exactly one box, the warning, so no form or confirmation opened before it.
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, t("gestao.sync_titulo_msg"));
    QCOMPARE(guiao.ultimo().texto, t("gestao.sync_nao_configurado_msg"));
    // Packs both counts into one number: two zones and five tables give 2*100+5 = 205. This only
    // decodes cleanly while there are fewer than 100 tables.
    QCOMPARE(bd.contar("zonas") * 100 + bd.contar("mesas"), 205);
}

void TesteGestaoZonasMesas::propostaDeNome_data()
{
    QTest::addColumn<QString>("editar");
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<QStringList>("nomes");
    // Each step lists the name field's text right after it. A zone choice proposes "<zone> <n>"
    // until a name is typed: Sala gives "Sala 4" and Bar gives "Bar 1", but once "Janela" is
    // typed, choosing Sala again keeps it.
    QTest::newRow("nova mesa") << "" << QStringList{"zona=Sala", "zona=Bar", "nome=Janela", "zona=Sala"}
                               << QStringList{"Sala 4", "Bar 1", "Janela", "Janela"};
    // Choosing no zone keeps the last proposal, "Sala 4", instead of clearing it.
    QTest::newRow("sem zona deixa o nome") << "" << QStringList{"zona=Sala", "zona=-"}
                                           << QStringList{"Sala 4", "Sala 4"};
    // When editing "Sala 2", choosing Bar leaves the name alone. After the name is cleared,
    // choosing Sala proposes "Sala 3" rather than the "Sala 4" a new table gets, because the
    // edited table does not count itself.
    QTest::newRow("editada não se conta") << "Sala 2" << QStringList{"zona=Bar", "nome=", "zona=Sala"}
                                          << QStringList{"Sala 2", "", "Sala 3"};
    // Spaces count as no name, so choosing Bar replaces them with "Bar 1".
    QTest::newRow("nome só de espaços é vazio") << "" << QStringList{"nome=   ", "zona=Bar"}
                                                << QStringList{"   ", "Bar 1"};
}

void TesteGestaoZonasMesas::propostaDeNome()
{
    QFETCH(QString, editar);
    QFETCH(QStringList, passos);
    QFETCH(QStringList, nomes);
    Montagem m;
    QStringList vistos;
    // Records the name after every step and then rejects, so only the form's own reactions are
    // observed and nothing is saved.
    m.guiao.seguinte([&](QDialog &d) {
        auto *nome = d.findChild<QLineEdit *>("campoNome");
        auto *zona = d.findChild<QComboBox *>("campoZona");
        for (const QString &passo : std::as_const(passos)) {
            const QString valor = passo.section('=', 1);
            if (passo.startsWith("nome="))
                nome->setText(valor);
            else
                zona->setCurrentText(valor == "-" ? t(NENHUMA) : valor);
            vistos << nome->text();
        }
        return int(QDialog::Rejected);
    });
    m.abrirFormulario("paginaMesas", editar);
    QCOMPARE(vistos, nomes);
    // Cancelling the form must not reach the server at all.
    QVERIFY(m.servidor.pedidos().isEmpty());
}

void TesteGestaoZonasMesas::envios_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("selecionar");
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<QByteArray>("enviado");

    // The name is sent trimmed of spaces, and the order is proposed by the form rather than typed.
    QTest::newRow("nova zona, ordem proposta")
        << "paginaZonas" << "" << QStringList{"nome=  Terraço "}
        << QByteArray(R"({"acao":"nova_zona","nome":"Terraço","ordem":5})");
    QTest::newRow("editar zona")
        << "paginaZonas" << "Bar" << QStringList{"nome=Bar Novo", "campoOrdem=9", "ativo=0"}
        << QByteArray(R"({"acao":"editar_zona","id":2,"nome":"Bar Novo","ordem":9,"ativo":false})");
    QTest::newRow("nova mesa numa zona")
        << "paginaMesas" << "" << QStringList{"zona=Bar", "campoLugares=3", "multi=1"}
        << QByteArray(R"({"acao":"nova_mesa","nome":"Bar 1","lugares":3,"zona_id":2,"ordem":8,"multi_conta":true})");
    // 120 seats are asked for, but 99 are sent, because setValue clamps to the spin box's maximum.
    // With no zone, the body has no zona_id key at all; QJsonObject equality counts missing keys
    // but not key order.
    QTest::newRow("nova mesa sem zona")
        << "paginaMesas" << "" << QStringList{"nome=Esplanada", "campoLugares=120", "campoOrdem=2"}
        << QByteArray(R"({"acao":"nova_mesa","nome":"Esplanada","lugares":99,"ordem":2,"multi_conta":false})");
    QTest::newRow("editar mesa, mudar para sem zona")
        << "paginaMesas" << "Sala 2" << QStringList{"zona=-", "ativo=0", "multi=0"}
        << QByteArray(R"({"acao":"editar_mesa","id":2,"nome":"Sala 2","lugares":2,"ordem":2,"ativo":false,
                         "multi_conta":false})");
    // Varanda's zone cell is blank in the list (see apagarZonaRefazAmbasAsListas), yet saving it
    // untouched must still send its stored zona_id 77.
    QTest::newRow("mesa com zona em falta guardada sem mudar")
        << "paginaMesas" << "Varanda" << QStringList{}
        << QByteArray(R"({"acao":"editar_mesa","id":8,"nome":"Varanda","lugares":4,"zona_id":77,"ordem":3,
                         "ativo":true,"multi_conta":false})");
}

void TesteGestaoZonasMesas::envios()
{
    QFETCH(QString, pagina);
    QFETCH(QString, selecionar);
    QFETCH(QStringList, passos);
    QFETCH(QByteArray, enviado);
    Montagem m;
    // The server's answer comes back through the pull: a new row proves the
    // list was read again after it.
    m.servidor.responderTexto("POST", ZONAS_MESAS, R"({"ok":true,"id":40})");
    m.servidor.responderTexto("GET", PULL,
                              R"({"ok":true,"zonas":[{"id":1,"nome":"Sala","ordem":1,"ativo":1},
        {"id":2,"nome":"Bar","ordem":4,"ativo":1},{"id":40,"nome":"Nova","ordem":6,"ativo":1}],
        "mesas":[{"id":1,"nome":"Sala 1","lugares":4,"zona_id":1,"ordem":1,"ativo":1,"multi_conta":0},
        {"id":40,"nome":"Nova","lugares":2,"zona_id":null,"ordem":9,"ativo":1,"multi_conta":0}]})");
    // Replaces the "-" placeholder with the translated "no zone" entry, since that is the text the
    // combo actually holds.
    QStringList passosCompletos;
    for (const QString &p : std::as_const(passos))
        passosCompletos << (p == "zona=-" ? "zona=" + t(NENHUMA) : p);
    m.guiao.seguinte(preencher(passosCompletos));
    m.abrirFormulario(pagina, selecionar);
    // One dialog only, the form itself: a successful save shows no message box.
    QCOMPARE(m.guiao.quantos(), 1);
    // The pull must follow the POST; a pull first or missing would leave the list stale.
    QCOMPARE(m.servidor.rotasPedidas(), QStringList({"POST " + ZONAS_MESAS, "GET " + PULL}));
    QCOMPARE(m.enviados().first(), json(enviado));
    // Only the pull's answer contains "Nova", so seeing that row proves the list was rebuilt from
    // it.
    QVERIFY(m.linhas(pagina).join(',').contains("Nova|"));
}

void TesteGestaoZonasMesas::recusas_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("nome");
    // The expected error is a translation key when it starts with "gestao.", the server's own
    // reason text otherwise, or "transporte" for a connection failure. "pedidos" is how many
    // requests should reach the fake server.
    QTest::addColumn<QByteArray>("resposta"); // empty: nothing listens
    QTest::addColumn<QString>("erro");
    QTest::addColumn<int>("pedidos");

    const QByteArray recusa = R"({"ok":false,"erro":"Nome repetido"})";
    for (const char *pagina : {"paginaZonas", "paginaMesas"}) {
        // A blank name is refused in the form itself, so nothing is sent.
        QTest::addRow("%s: nome em branco", pagina) << pagina << "btnNovo" << "   " << recusa << "gestao.campo_nome" << 0;
        QTest::addRow("%s: novo recusado", pagina) << pagina << "btnNovo" << "X" << recusa << "Nome repetido" << 1;
        QTest::addRow("%s: editar recusado", pagina) << pagina << "btnEditar" << "X" << recusa << "Nome repetido" << 1;
        QTest::addRow("%s: eliminar recusado", pagina) << pagina << "btnEliminar" << "" << recusa << "Nome repetido" << 1;
        // Rows with an empty answer point the client at an address with no server, so the fake
        // server counts no requests.
        QTest::addRow("%s: servidor inalcançável", pagina)
            << pagina << "btnEliminar" << "" << QByteArray() << "transporte" << 0;
        QTest::addRow("%s: servidor inalcançável ao criar", pagina)
            << pagina << "btnNovo" << "X" << QByteArray() << "transporte" << 0;
    }
}

void TesteGestaoZonasMesas::recusas()
{
    QFETCH(QString, pagina);
    QFETCH(QString, botao);
    QFETCH(QString, nome);
    QFETCH(QByteArray, resposta);
    QFETCH(QString, erro);
    QFETCH(int, pedidos);
    Montagem m;
    if (resposta.isEmpty())
        m.cliente.configurar(urlSemServidor(), QStringLiteral("k"), 3);
    m.servidor.responderTexto("POST", ZONAS_MESAS, resposta);
    const QStringList zonasAntes = m.linhas("paginaZonas");
    const QStringList mesasAntes = m.linhas("paginaMesas");
    m.selecionar(pagina, pagina == "paginaZonas" ? "Sala" : "Sala 1");
    // The lists keep what they show even when the data under them changes.
    m.bd.exec("UPDATE zonas SET nome = 'Mudada' WHERE id = 2");
    m.bd.exec("UPDATE mesas SET nome = 'Mudada' WHERE id = 9");
    // Delete only asks for confirmation, answered "Sim"; the other buttons open the form with just
    // the name filled in.
    if (botao == "btnEliminar")
        m.guiao.clicar(t("app.sim"));
    else
        m.guiao.seguinte(preencher({"nome=" + nome}));
    m.botao(pagina, botao)->click();

    QCOMPARE(m.servidor.pedidos().size(), pedidos);
    QCOMPARE(m.guiao.ultimo().titulo, t("comum.erro"));
    // The box says first which change was not made, then the server's reason.
    const QString desfecho = QStringLiteral("gestao.%1_nao_%2")
                                 .arg(pagina == "paginaZonas" ? "zona" : "mesa",
                                      botao == "btnEliminar" ? "eliminada" : "guardada");
    // Transport errors carry varying text, so only the prefix is checked: the outcome message with
    // an empty reason.
    if (erro == "transporte")
        QVERIFY2(m.guiao.ultimo().texto.startsWith(t(desfecho, {{"erro", ""}})), qPrintable(m.guiao.ultimo().texto));
    else
        QCOMPARE(m.guiao.ultimo().texto, erro.startsWith("gestao.") ? t(erro) : t(desfecho, {{"erro", erro}}));
    QCOMPARE(m.linhas("paginaZonas"), zonasAntes);
    QCOMPARE(m.linhas("paginaMesas"), mesasAntes);
    // The filter is a case-sensitive substring match on "METHOD path" strings, so any pull request
    // would show up here.
    QVERIFY(m.servidor.rotasPedidas().filter("pull").isEmpty());
}

void TesteGestaoZonasMesas::apagarZonaRefazAmbasAsListas()
{
    Montagem m;
    // Table rows read name|zone|seats|order|state. Varanda's zone is blank because its zone is not
    // in the list, while Balcão, which has no zone, shows the "no zone" entry.
    QCOMPARE(m.linhas("paginaMesas").filter("Varanda|").first(), QStringLiteral("Varanda||4|3|") + t("gestao.estado_ativo"));
    QCOMPARE(m.linhas("paginaMesas").filter("Balcão|").first(),
             QStringLiteral("Balcão|%1|1|5|%2").arg(t(NENHUMA), t("gestao.estado_ativo")));
    m.servidor.responderTexto("POST", ZONAS_MESAS, R"({"ok":true})");
    // After the delete, the pull returns only Bar, and Sala 1 now has a null zone. Both lists must
    // be rebuilt from this, not just the zones list.
    m.servidor.responderTexto("GET", PULL, R"({"ok":true,"zonas":[{"id":2,"nome":"Bar","ordem":4,"ativo":1}],
        "mesas":[{"id":1,"nome":"Sala 1","lugares":4,"zona_id":null,"ordem":1,"ativo":1,"multi_conta":0}]})");
    m.selecionar("paginaZonas", "Sala");
    m.guiao.clicar(t("app.sim"));
    m.botao("paginaZonas", "btnEliminar")->click();

    // The single box is the confirmation, so a successful delete adds no message of its own.
    QCOMPARE(m.guiao.quantos(), 1);
    QCOMPARE(m.guiao.ultimo().titulo, t("gestao.eliminar_zona_titulo"));
    QCOMPARE(m.guiao.ultimo().texto, t("gestao.eliminar_zona_msg", {{"nome", "Sala"}}));
    QCOMPARE(m.enviados(), QList<QJsonObject>{json(R"({"acao":"apagar_zona","id":1})")});
    QCOMPARE(m.servidor.rotasPedidas(), QStringList({"POST " + ZONAS_MESAS, "GET " + PULL}));
    QCOMPARE(m.linhas("paginaZonas"), QStringList{"Bar|0|4|" + t("gestao.estado_ativo")});
    // Sala 1 now shows the "no zone" entry, proving that the tables list was rebuilt as well.
    QCOMPARE(m.linhas("paginaMesas"), QStringList{QStringLiteral("Sala 1|%1|4|1|%2").arg(t(NENHUMA), t("gestao.estado_ativo"))});
}

void TesteGestaoZonasMesas::formulario_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("linha"); // "" for New
    QTest::addColumn<QString>("chaveTitulo");
    QTest::newRow("zona nova") << "paginaZonas" << "" << "gestao.nova_zona_titulo";
    QTest::newRow("zona") << "paginaZonas" << "Bar" << "gestao.editar_zona_titulo";
    QTest::newRow("mesa nova") << "paginaMesas" << "" << "gestao.nova_mesa_titulo";
    QTest::newRow("mesa") << "paginaMesas" << "Sala 2" << "gestao.editar_mesa_titulo";
}

// Each form is a dialog of the window, titled by its key alone, at least 420
// wide, in the editing dialogs' sheet; opening it sends nothing.
void TesteGestaoZonasMesas::formulario()
{
    QFETCH(QString, pagina);
    QFETCH(QString, linha);
    QFETCH(QString, chaveTitulo);
    Montagem m;
    QWidget *pai = nullptr;
    int largura = 0;
    QString folha;
    // Copies the parent, minimum width and style sheet while the dialog exists, then rejects, so
    // nothing is saved.
    m.guiao.seguinte([&](QDialog &d) {
        pai = d.parentWidget();
        largura = d.minimumWidth();
        folha = d.styleSheet();
        return int(QDialog::Rejected);
    });
    m.abrirFormulario(pagina, linha);
    QCOMPARE(m.guiao.quantos(), 1);
    QCOMPARE(m.guiao.ultimo().classe, QStringLiteral("QDialog"));
    QCOMPARE(m.guiao.ultimo().titulo, t(chaveTitulo));
    QCOMPARE(pai, &m.janela);
    QCOMPARE(largura, 420);
    QCOMPARE(folha, FolhasGestao::CSS_DIALOG_FORM);
    QVERIFY(m.servidor.pedidos().isEmpty());
}

void TesteGestaoZonasMesas::seletoresSoRodamComFoco_data()
{
    // Reuses the same four forms, new and edited, for both pages.
    formulario_data();
}

// A wheel turned over the zone, seats or order of a form without focus
// changes nothing; the form scrolls on a small screen.
void TesteGestaoZonasMesas::seletoresSoRodamComFoco()
{
    QFETCH(QString, pagina);
    QFETCH(QString, linha);
    Montagem m;
    int seletores = 0;
    QStringList mudados;
    m.guiao.seguinte([&](QDialog &d) {
        // Shows the dialog and processes events so it is laid out before the wheel is tried.
        d.show();
        QCoreApplication::processEvents();
        seletores = int(d.findChildren<QComboBox *>().size() + d.findChildren<QAbstractSpinBox *>().size());
        mudados = RodaTeste::seletoresQueRodamSemFoco(&d);
        return int(QDialog::Rejected);
    });
    m.abrirFormulario(pagina, linha);
    QCOMPARE(m.guiao.quantos(), 1);
    // Guards against an empty check: with no selectors found, the wheel test would pass without
    // testing anything.
    QVERIFY(seletores > 0);
    QVERIFY2(mudados.isEmpty(), qPrintable(mudados.join('\n')));
}

void TesteGestaoZonasMesas::capturasDeEcra_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("lingua");
    // 2 sizes × 3 languages gives 6 rows, each producing its own set of image files.
    for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)})
        for (const char *lingua : {"pt", "en", "nl"})
            QTest::addRow("%dx%d %s", tamanho.width(), tamanho.height(), lingua) << tamanho << lingua;
}

void TesteGestaoZonasMesas::capturasDeEcra()
{
    INICIAR_CAPTURA();
    Montagem m;
    // Inserts user 6 so that atualizarPermissoes(6) has a user to load before the window is shown.
    m.bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    I18n::definirIdiomaGlobal(m.bd.db(), lingua);
    m.janela.atualizarPermissoes(6);
    m.janela.retraduzir();
    m.janela.resize(tamanho);
    m.janela.findChild<QPushButton *>("btnNavConfiguracoes")->click();
    m.janela.findChild<QTabWidget *>("tabsConfig")->setCurrentIndex(3);
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    auto *sub = m.janela.findChild<QTabWidget *>("tabsZonasMesas");
    // Captures both sub-tabs, indexes 0 and 1, into files named zonasmesas_<index>_<suffix>.
    for (int i = 0; i < 2; ++i) {
        sub->setCurrentIndex(i);
        PainelTeste::capturar(m.janela, QStringLiteral("zonasmesas_%1_%2").arg(i).arg(sufixo));
    }
    // Only the 1024-wide rows go on to capture the two forms; the wider rows stop after the pages.
    if (tamanho.width() != 1024) {
        // The language was set through definirIdiomaGlobal, so both exits set it back to "pt"
        // before the next row starts.
        BdTeste pt;
        I18n::definirIdiomaGlobal(pt.db(), "pt");
        return;
    }
    // Queued before the Edit click that opens the table form; it sizes the dialog to its hint,
    // captures it and rejects.
    m.guiao.seguinte([&](QDialog &d) {
        d.resize(d.sizeHint());
        d.show();
        QCoreApplication::processEvents();
        PainelTeste::capturar(d, "dialogo_mesa_" + lingua);
        return int(QDialog::Rejected);
    });
    m.selecionar("paginaMesas", "Sala 2");
    m.botao("paginaMesas", "btnEditar")->click();
    // The next answer is queued only after the table form is closed, and it serves the zone form
    // opened below.
    m.guiao.seguinte([&](QDialog &d) {
        d.resize(d.sizeHint());
        d.show();
        QCoreApplication::processEvents();
        PainelTeste::capturar(d, "dialogo_zona_" + lingua);
        return int(QDialog::Rejected);
    });
    m.selecionar("paginaZonas", "Sala");
    m.botao("paginaZonas", "btnEditar")->click();
    BdTeste pt;
    I18n::definirIdiomaGlobal(pt.db(), "pt");
}

QTEST_MAIN_EM_PARTES(TesteGestaoZonasMesas)
#include "tst_GestaoZonasMesas.moc"
