/*
 * Drives the main window through its real PIN login and checks that the management window's texts
 * switch to the language of the operator who logs in, in a store whose global language is
 * Portuguese. Helpers find the PIN panel in the login screen's graphics scene and press its keys,
 * then open the management window by emitting the table map's signal. Other helpers flatten
 * headers, rows, tabs and every visible text into string lists so that whole screens can be
 * compared. Expected English comes straight from the English dictionary, and an absent key shows
 * as a marked placeholder, so it cannot match by accident. A probe of the SQL that runs proves
 * that a report loaded before the switch is retranslated without being queried again.
 */
#include "BdTeste.h"
#include "Dicionarios.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LoginWidget.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "SondaSqlite.h"
#include "TextoQuebravel.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

// The management window follows the language of the operator who logs in,
// driven through the main window's real login.
class TesteGestaoTraducao : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts and ends with Portuguese as the global language, so an English login in one
    // test cannot carry into the next.
    void init();
    void cleanup();
    void inglesNumaLojaPortuguesa_data();
    void inglesNumaLojaPortuguesa();
    void relatorioCarregadoVoltaSemConsultar();
    void mesmaLinguaSoRecarrega();
    void linhaDasCredenciaisAt_data();
    void linhaDasCredenciaisAt();
    void capturasDeEcra_data();
    void capturasDeEcra();
};

namespace {
// PIN of the English-speaking operator that operadorIngles inserts; entrar presses it one digit at
// a time.
const QString PIN_INGLES = QStringLiteral("2468");

// An English-speaking operator without super-user rights.
void operadorIngles(BdTeste &bd)
{
    // The 'en' value of idioma is what the login is expected to switch to; the PIN is bound as a
    // parameter instead of being spliced into the SQL.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, idioma) VALUES (20, 'Anne', ?, 'en')", {PIN_INGLES});
}

// The PIN panel lives in a graphics scene, outside the login screen's children.
QWidget *painelPin(LoginWidget *login)
{
    // Returns the widget of the first proxy item in the scene's item list, or null when the scene
    // holds no proxy item.
    for (QGraphicsItem *item : login->findChild<QGraphicsScene *>()->items())
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    return nullptr;
}

// Logs in the way an operator does: each character of the PIN clicks the button named tecla_
// followed by that character, then the enter button is clicked. For "2468" the clicks are tecla_2,
// tecla_4, tecla_6, tecla_8 and then btnEntrar.
void entrar(MainWindow &janela, const QString &pin)
{
    QWidget *painel = painelPin(janela.findChild<LoginWidget *>());
    for (const QChar c : pin)
        painel->findChild<QPushButton *>(QStringLiteral("tecla_") + c)->click();
    painel->findChild<QPushButton *>(QStringLiteral("btnEntrar"))->click();
}

// Logs out through the main window's exit button, so the next entrar goes through the login screen
// again.
void sair(MainWindow &janela)
{
    janela.findChild<QPushButton *>(QStringLiteral("btnSair"))->click();
}

// What the table map's management button does.
GestaoWidget *abrirGestao(MainWindow &janela)
{
    // Emitting irGestao directly has the button's effect without finding the button; the
    // management window is then looked up among the main window's children, where later logins
    // find the same instance again.
    emit janela.findChild<MesasWidget *>()->irGestao();
    return janela.findChild<GestaoWidget *>();
}

QString en(const QString &chave)
{
    // Looks the key up in the English dictionary. An absent key yields "<missing key>", so a
    // widget compared against a wrong or untranslated key fails with the key visible in the
    // message.
    return Dicionarios::dicionarioEn().value(chave, QStringLiteral("<missing %1>").arg(chave));
}

using PainelTeste::filho;

QStringList cabecalhos(const QTableWidget *tabela)
{
    QStringList textos;
    for (int c = 0; c < tabela->columnCount(); ++c) {
        const QTableWidgetItem *item = tabela->horizontalHeaderItem(c);
        textos << (item ? item->text() : QStringLiteral("<none>"));
    }
    return textos;
}

// Turns keys into expected English texts, keeping their order. An empty key gives an empty string,
// which matches only a column that has a header item with empty text, not one that has no item.
QStringList ingles(const QStringList &chaves)
{
    QStringList textos;
    for (const QString &chave : chaves)
        textos << (chave.isEmpty() ? QString() : en(chave));
    return textos;
}

// Tab captions in index order.
QStringList abas(const QTabWidget *abas)
{
    QStringList textos;
    for (int i = 0; i < abas->count(); ++i)
        textos << abas->tabText(i);
    return textos;
}

// Finds the named page and returns its first table descendant.
QTableWidget *tabelaDaPagina(QWidget *gestao, const QString &pagina)
{
    return filho<QWidget>(gestao, pagina)->findChild<QTableWidget *>();
}

// Flattens each row into one string with its cells joined by '|', reading an absent item as empty;
// a row of C1, Café and 2 reads "C1|Café|2".
QStringList linhas(const QTableWidget *tabela)
{
    QStringList textos;
    for (int r = 0; r < tabela->rowCount(); ++r) {
        QStringList celulas;
        for (int c = 0; c < tabela->columnCount(); ++c)
            celulas << (tabela->item(r, c) ? tabela->item(r, c)->text() : QString());
        textos << celulas.join('|');
    }
    return textos;
}

// Every text the window shows, tagged with where it is.
QStringList textos(QWidget *gestao)
{
    // Rows the dashboard replaced go at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Each text is prefixed with its widget kind and object name, and buttons and edits add their
    // tooltip or placeholder after " / ". Two snapshots are therefore equal only when the same
    // widgets, in the same findChildren order, hold the same texts.
    QStringList todos;
    for (auto *l : gestao->findChildren<QLabel *>())
        todos << "label " + l->objectName() + ": " + l->text();
    for (auto *b : gestao->findChildren<QPushButton *>())
        todos << "button " + b->objectName() + ": " + b->text() + " / " + b->toolTip();
    for (auto *c : gestao->findChildren<QCheckBox *>())
        todos << "check " + c->objectName() + ": " + c->text();
    for (auto *e : gestao->findChildren<QLineEdit *>())
        todos << "edit " + e->objectName() + ": " + e->text() + " / " + e->placeholderText();
    for (auto *a : gestao->findChildren<QTabWidget *>())
        todos << "tabs " + a->objectName() + ": " + abas(a).join('|');
    for (auto *t : gestao->findChildren<QTableWidget *>())
        todos << "table " + t->objectName() + ": " + cabecalhos(t).join('|') + " # " + linhas(t).join('#');
    for (auto *l : gestao->findChildren<QListWidget *>()) {
        for (int i = 0; i < l->count(); ++i)
            todos << "list " + l->objectName() + ": " + l->item(i)->text();
    }
    return todos;
}

// The report rows of prepararRelatorio's two documents in March 2024.
void prepararRelatorio(BdTeste &bd)
{
    // Two documents dated 4 and 6 March 2024, each with one line. They fall inside the 1–31 March
    // range that relatorioCarregadoVoltaSemConsultar sets, so its report shows two rows.
    const int a = DocsTeste::inserirDoc(bd, {{"d_doc", "2024-03-04"}, {"tot_valor", 12.30}, {"tot_liquido", 10.0},
                                             {"tot_iva", 2.30}, {"suj_taxa1", 23.0}, {"suj_valor1", 10.0},
                                             {"suj_iva1", 2.30}});
    DocsTeste::inserirLinha(bd, a, 1, "C1", "Café", 2, 12.30);
    const int b = DocsTeste::inserirDoc(bd, {{"numero", 2}, {"d_doc", "2024-03-06"}, {"tot_valor", 5.30},
                                             {"tot_liquido", 5.0}, {"tot_iva", 0.30}, {"suj_taxa1", 6.0},
                                             {"suj_valor1", 5.0}, {"suj_iva1", 0.30}});
    DocsTeste::inserirLinha(bd, b, 1, "A1", "Água", 1.5, 5.30);
}

// Reduces the probe's records to the set of distinct SQL texts, so order and repeats do not matter
// when sets are subtracted or intersected.
QSet<QString> instrucoes(const SondaSqlite &sonda)
{
    QSet<QString> sql;
    for (const SondaSqlite::Instrucao &i : sonda.instrucoes())
        sql.insert(i.sql);
    return sql;
}
} // namespace

void TesteGestaoTraducao::init()
{
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), "pt");
}

void TesteGestaoTraducao::cleanup()
{
    // Runs the same reset again, so Portuguese is global after the test whatever language its last
    // login set.
    init();
}

void TesteGestaoTraducao::inglesNumaLojaPortuguesa_data()
{
    // construidaAntes: a manager builds the window in Portuguese before the English login. The
    // third row builds it only after that login, and in that case its pages are necessarily opened
    // afterwards too.
    QTest::addColumn<bool>("construidaAntes");
    QTest::addColumn<bool>("paginasAntes"); // every page shown before the login
    QTest::newRow("construída em português antes do login") << true << true;
    QTest::newRow("páginas abertas só depois do login") << true << false;
    QTest::newRow("construída depois do login") << false << false;
}

void TesteGestaoTraducao::inglesNumaLojaPortuguesa()
{
    QFETCH(bool, construidaAntes);
    QFETCH(bool, paginasAntes);
    BdTeste bd;
    operadorIngles(bd);
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    // In the first two rows the manager's login comes first. The Voltar check proves the window
    // really was Portuguese before the switch.
    if (construidaAntes) {
        entrar(janela, VELMORANTE_PIN_GERENTE);
        GestaoWidget *emPortugues = abrirGestao(janela);
        if (paginasAntes)
            PaginasGestao::abrirTodas(*emPortugues);
        // Text with the arrow prefix, compared as a literal because it is not one dictionary
        // entry.
        QCOMPARE(filho<QPushButton>(emPortugues, "btnVoltar")->text(), QStringLiteral("‹  Voltar"));
        sair(janela);
    }
    // The English operator's login must itself switch the global language, and the next check
    // confirms this before any widget is read.
    entrar(janela, PIN_INGLES);
    QCOMPARE(I18n::linguaAtual(), QStringLiteral("en"));
    // When the window was built before, the same instance is looked up again rather than reopened,
    // so its English texts must come from the login and not from construction.
    GestaoWidget *gestao = construidaAntes ? janela.findChild<GestaoWidget *>() : abrirGestao(janela);
    // Pages not opened before the login are opened now, in English.
    if (!paginasAntes)
        PaginasGestao::abrirTodas(*gestao);

    // Top bar and navigation.
    QCOMPARE(filho<QPushButton>(gestao, "btnVoltar")->text(), QStringLiteral("‹  Back"));
    // Pairs of a button's object name and its dictionary key; each button's text must equal that
    // key's English entry.
    const QList<QPair<const char *, const char *>> botoes = {
        {"btnTitulo", "gestao.titulo"},
        {"btnAtualizar", "gestao.atualizar"},
        {"btnNavDocumentos", "gestao.tab_documentos"},
        {"btnNavTabelas", "nav.tabelas"},
        {"btnNavSincronismo", "gestao.tab_sincronismo"},
        {"btnNavConfiguracoes", "gestao.tab_configuracoes"},
        {"btnNavRelatorios", "gestao.tab_relatorios"},
        {"btnRelatorio0", "gestao.rel_iva"},
        {"btnRelatorio1", "gestao.rel_pagamento"},
        {"btnRelatorio2", "gestao.rel_artigos"},
        {"btnRelatorio3", "gestao.rel_operador"},
        {"btnRelImprimir", "gestao.rel_imprimir"},
        {"btnVerDetalhe", "gestao.ver_detalhe"},
        {"btnSegundaVia", "gestao.segunda_via"},
        {"btnAtualizarDispositivos", "gestao.config_atualizar_dispositivos"},
        {"btnTestarDestino", "gestao.config_testar_botao"},
        {"btnImportarConfig", "gestao.sync_importar_config"},
    };
    for (const auto &[nome, chave] : botoes)
        QCOMPARE(filho<QPushButton>(gestao, nome)->text(), en(chave));
    QCOMPARE(filho<QCheckBox>(gestao, "chkRelResumido")->text(), en("gestao.rel_resumido"));
    // The calendars under the date fields name the months in English too.
    for (const char *nome : {"dataDocumentos", "relDe", "relAte"})
        QCOMPARE(filho<QDateEdit>(gestao, nome)->calendarWidget()->locale().monthName(12), QStringLiteral("December"));
    QCOMPARE(filho<QLineEdit>(gestao, "campoTesteDestino")->placeholderText(), en("gestao.config_testar_placeholder"));
    auto *tituloTeste = filho<QLabel>(gestao, "lblTesteTitulo");
    QVERIFY(tituloTeste);
    QCOMPARE(tituloTeste->text(), en("gestao.config_testar_titulo"));

    // Every tab and sub-tab.
    QCOMPARE(abas(filho<QTabWidget>(gestao, "tabsDashboard")), ingles({"gestao.tab_dashboard"}));
    QCOMPARE(abas(filho<QTabWidget>(gestao, "tabsConfig")),
             ingles({"gestao.config_tab_geral", "gestao.config_tab_loja", "gestao.config_tab_perifericos",
                     "gestao.config_tab_zonas_mesas", "gestao.config_tab_utilitarios"}));
    QCOMPARE(abas(filho<QTabWidget>(gestao, "tabsPerifericos")),
             ingles({"gestao.config_tab_seccoes", "gestao.config_tab_dispositivos", "gestao.config_tab_impressoras",
                     "gestao.config_tab_balancas"}));
    QCOMPARE(abas(filho<QTabWidget>(gestao, "tabsZonasMesas")),
             ingles({"gestao.config_tab_zonas", "gestao.config_tab_mesas"}));

    // Every table header, the scales' empty seventh one included.
    QCOMPARE(cabecalhos(filho<QTableWidget>(gestao, "tabelaDocumentos")),
             ingles({"gestao.col_documento", "gestao.col_hora", "gestao.col_cliente", "gestao.col_nif",
                     "gestao.col_pagamento", "gestao.col_total_maiusc", "gestao.col_estado"}));
    QCOMPARE(cabecalhos(filho<QTableWidget>(gestao, "tabelaSyncContagens")),
             ingles({"gestao.sync_col_tabela", "gestao.sync_col_registos"}));
    QCOMPARE(cabecalhos(filho<QTableWidget>(gestao, "tabelaSyncDocumentos")),
             ingles({"gestao.col_documento", "gestao.sync_col_data", "gestao.col_hora", "gestao.col_total_maiusc",
                     "gestao.sync_col_sincronizado"}));
    QCOMPARE(cabecalhos(tabelaDaPagina(gestao, "paginaSeccoes")),
             ingles({"gestao.col_nome", "gestao.config_col_impressora", "gestao.config_col_ordem", "gestao.col_estado"}));
    // The printers' sixth header, the scales' seventh and the COM ports' fourth are blank, so each
    // must be a header item with empty text.
    QCOMPARE(cabecalhos(tabelaDaPagina(gestao, "paginaImpressoras")),
             ingles({"gestao.col_nome", "gestao.config_col_tipo", "gestao.config_col_destino", "gestao.config_col_ordem",
                     "gestao.col_estado", ""}));
    QCOMPARE(cabecalhos(tabelaDaPagina(gestao, "paginaBalancas")),
             ingles({"gestao.col_nome", "gestao.config_col_tipo", "gestao.bal_campo_modelo", "gestao.config_col_destino",
                     "gestao.config_col_ordem", "gestao.col_estado", ""}));
    QCOMPARE(cabecalhos(filho<QTableWidget>(gestao, "tabelaPortasCom")),
             ingles({"gestao.config_col_porta", "gestao.config_col_descricao", "gestao.config_col_velocidade", ""}));
    QCOMPARE(cabecalhos(tabelaDaPagina(gestao, "paginaZonas")),
             ingles({"gestao.col_nome", "gestao.config_col_n_mesas", "gestao.config_col_ordem", "gestao.col_estado"}));
    QCOMPARE(cabecalhos(tabelaDaPagina(gestao, "paginaMesas")),
             ingles({"gestao.col_nome", "gestao.config_col_zona", "gestao.config_col_lugares", "gestao.config_col_ordem",
                     "gestao.col_estado"}));

    // The list pages' info lines and buttons.
    const QList<QPair<const char *, const char *>> listas = {
        {"paginaSeccoes", "gestao.nova_seccao"}, {"paginaImpressoras", "gestao.nova_impressora"},
        {"paginaBalancas", "gestao.nova_balanca"}, {"paginaZonas", "gestao.nova_zona"},
        {"paginaMesas", "gestao.nova_mesa_config"}};
    // Each list page has its own btnNovo, btnEditar and btnEliminar, so the buttons are looked up
    // inside the page and not in the whole window.
    for (const auto &[pagina, novo] : listas) {
        QWidget *p = filho<QWidget>(gestao, pagina);
        QCOMPARE(filho<QPushButton>(p, "btnNovo")->text(), en(novo));
        QCOMPARE(filho<QPushButton>(p, "btnEditar")->text(), en("gestao.editar"));
        QCOMPARE(filho<QPushButton>(p, "btnEliminar")->text(), en("gestao.eliminar"));
    }

    // The tagged titles, captions and buttons of every page.
    QSet<QString> marcadas;
    // Any label or button that carries an i18nKey property must show that key's English text. The
    // keys found are collected so the next check can require that certain ones were tagged at all.
    for (auto *l : gestao->findChildren<QLabel *>()) {
        const QString chave = l->property("i18nKey").toString();
        if (!chave.isEmpty()) {
            marcadas.insert(chave);
            QCOMPARE(l->text(), en(chave));
        }
    }
    for (auto *b : gestao->findChildren<QPushButton *>()) {
        const QString chave = b->property("i18nKey").toString();
        if (!chave.isEmpty()) {
            marcadas.insert(chave);
            QCOMPARE(b->text(), en(chave));
        }
    }
    // These keys must be among the tagged widgets. Otherwise a widget that lost its tag would
    // simply be skipped by the loops above and pass unchecked.
    for (const char *chave : {"gestao.config_geral_empresa_titulo", "gestao.config_geral_nome",
                              "gestao.config_geral_guardar", "gestao.sync_titulo", "gestao.sync_agora",
                              "gestao.config_loja_titulo", "gestao.config_loja_servidor", "gestao.config_util_titulo",
                              "gestao.config_util_repor_desc", "gestao.sync_nova_serie_botao"})
        QVERIFY2(marcadas.contains(QString::fromLatin1(chave)), chave);
    // What the loaders write follows too, each page as it is shown.
    for (const char *botao : {"btnNavSincronismo", "btnNavConfiguracoes"})
        filho<QPushButton>(gestao, botao)->click();
    // These two labels are written by the pages' loaders, which the clicks above ran under
    // English. The expected texts are the not-configured and inactive ones.
    QCOMPARE(filho<QLabel>(gestao, "lblLojaServidor")->text(), en("gestao.sync_nao_configurado"));
    QCOMPARE(filho<QLabel>(gestao, "lblSyncEstado")->text(), en("gestao.sync_inativo"));

    // Through the permissions: a non-super operator sees the lock.
    auto *repor = filho<QPushButton>(gestao, "btnReporBackup");
    // The operator inserted by operadorIngles has no super-user flag, so the restore button shows
    // the locked caption with the warning as its tooltip. The caption is compared as a literal
    // because it joins a symbol and a text.
    QCOMPARE(repor->text(), QStringLiteral("🔒  Super admin only"));
    QCOMPARE(repor->toolTip(), en("gestao.config_util_super_admin_aviso"));
}

// The report read before the login comes back in English from what was
// loaded: no report query runs, and rows removed since do not vanish.
void TesteGestaoTraducao::relatorioCarregadoVoltaSemConsultar()
{
    BdTeste bd;
    operadorIngles(bd);
    prepararRelatorio(bd);
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    // The manager logs in first, so the report is chosen and loaded while Portuguese is current.
    entrar(janela, VELMORANTE_PIN_GERENTE);
    GestaoWidget *gestao = abrirGestao(janela);
    filho<QPushButton>(gestao, "btnNavRelatorios")->click();
    // btnRelatorio2 is the button the translation test expects to read gestao.rel_artigos.
    filho<QPushButton>(gestao, "btnRelatorio2")->click();
    filho<QDateEdit>(gestao, "relDe")->setDate(QDate(2024, 3, 1));

    // The probe starts only now, so it records what changing the end date runs, which is the
    // report query among other statements.
    SondaSqlite sonda(bd.sql());
    filho<QDateEdit>(gestao, "relAte")->setDate(QDate(2024, 3, 31));
    // Statements from the date change; the probe is then cleared so that the refresh's statements
    // can be told apart.
    QSet<QString> doRelatorio = instrucoes(sonda);
    sonda.limpar();
    filho<QPushButton>(gestao, "btnAtualizar")->click();
    // Removing what a plain refresh of the window also runs leaves the statements that belong to
    // the report alone.
    doRelatorio.subtract(instrucoes(sonda));
    // The remainder must not be empty, because an empty set would make the later check that no
    // report statement runs pass trivially.
    QVERIFY(!doRelatorio.isEmpty());

    auto *tabela = filho<QTableWidget>(gestao, "tabelaRelatorio");
    const QStringList linhasAntes = linhas(tabela);
    QCOMPARE(linhasAntes.size(), 2);
    QCOMPARE(cabecalhos(tabela).first(), QStringLiteral("Código"));
    // With every document line deleted, a fresh report query would return no rows, so unchanged
    // rows after the English login prove that they come from what was already loaded.
    bd.exec("DELETE FROM doc_linhas");
    sair(janela);
    // Cleared just before the login, so only what the login and its retranslation run is checked
    // against the report's statements.
    sonda.limpar();
    entrar(janela, PIN_INGLES);

    // No report statement ran, yet the headers are now English and the two rows are still there.
    QVERIFY(!instrucoes(sonda).intersects(doRelatorio));
    QCOMPARE(cabecalhos(tabela),
             ingles({"gestao.rel_col_codigo", "gestao.col_artigo", "gestao.rel_col_qtd", "gestao.rel_col_total"}));
    QCOMPARE(linhas(tabela), linhasAntes);
    QCOMPARE(filho<QLabel>(gestao, "lblRelDe")->text(), en("gestao.rel_de"));
    // Nothing was rebuilt: the same kind, dates and page.
    QVERIFY(filho<QPushButton>(gestao, "btnRelatorio2")->isChecked());
    QCOMPARE(filho<QDateEdit>(gestao, "relDe")->date(), QDate(2024, 3, 1));
    QCOMPARE(filho<QDateEdit>(gestao, "relAte")->date(), QDate(2024, 3, 31));
    auto *paginas = filho<QStackedWidget>(gestao, "stackPaginas");
    QVERIFY(!paginas->isHidden());
    QCOMPARE(paginas->currentIndex(), int(GestaoWidget::PaginaRelatorios));
    QVERIFY(filho<QPushButton>(gestao, "btnNavRelatorios")->isChecked());

    // Coming back to the window reloads its pages, not the report.
    abrirGestao(janela);
    QCOMPARE(linhas(tabela), linhasAntes);
}

// Logging in again in the same language: the same texts, every page read
// again when it is shown.
void TesteGestaoTraducao::mesmaLinguaSoRecarrega()
{
    BdTeste bd;
    operadorIngles(bd);
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    entrar(janela, PIN_INGLES);
    GestaoWidget *gestao = abrirGestao(janela);
    PaginasGestao::abrirTodas(*gestao);
    // The first login the window sees also fills the report page from the
    // still empty report (its zero summary), which nobody sees before the
    // page loads its own.
    sair(janela);
    // The snapshot is taken after a second login, once the report page has replaced the zero
    // summary, so both snapshots compare windows in the same state.
    entrar(janela, PIN_INGLES);
    const QStringList antes = textos(gestao);
    sair(janela);
    entrar(janela, PIN_INGLES);
    // The same language logging in again must leave every text identical, down to table rows and
    // list items.
    QCOMPARE(textos(gestao), antes);

    // A new row in every table a page lists, plus a new store name, all written straight to the
    // database. Each must appear once its page is shown after the next login.
    DocsTeste::inserirDoc(bd, {{"nome_cf", "Cliente Novo"}});
    bd.exec("INSERT INTO seccoes (id, nome) VALUES (90, 'Secção Nova')");
    bd.exec("INSERT INTO impressoras (id, nome, destino) VALUES (90, 'Impressora Nova', '127.0.0.1:9100')");
    bd.exec("INSERT INTO balancas (id, nome, destino) VALUES (90, 'Balança Nova', '127.0.0.1:9000')");
    bd.exec("INSERT INTO zonas (id, nome) VALUES (90, 'Zona Nova')");
    bd.exec("INSERT INTO mesas (id, nome, zona_id) VALUES (90, 'Mesa Nova', 90)");
    bd.db()->configSet("loja_nome", "Loja Nova");
    sair(janela);
    entrar(janela, PIN_INGLES);

    // Each page reads the new rows as it is shown.
    abrirGestao(janela);
    // Clicking btnTitulo shows the page whose lblDocsHoje must now count the one document inserted
    // above.
    filho<QPushButton>(gestao, "btnTitulo")->click();
    QCOMPARE(filho<QLabel>(gestao, "lblDocsHoje")->text(), QStringLiteral("1"));
    for (const char *botao : {"btnNavDocumentos", "btnNavSincronismo", "btnNavConfiguracoes"})
        filho<QPushButton>(gestao, botao)->click();
    QVERIFY(linhas(filho<QTableWidget>(gestao, "tabelaDocumentos")).join('#').contains("Cliente Novo"));
    // The sync documents table must list exactly that one document.
    QCOMPARE(filho<QTableWidget>(gestao, "tabelaSyncDocumentos")->rowCount(), 1);
    const QList<QPair<const char *, const char *>> novos = {{"paginaSeccoes", "Secção Nova"},
                                                             {"paginaImpressoras", "Impressora Nova"},
                                                             {"paginaBalancas", "Balança Nova"},
                                                             {"paginaZonas", "Zona Nova"},
                                                             {"paginaMesas", "Mesa Nova"}};
    for (const auto &[pagina, nome] : novos)
        QVERIFY2(linhas(tabelaDaPagina(gestao, pagina)).join('#').contains(QString::fromUtf8(nome)), pagina);
    // The store name may sit in any line edit of the window, so every edit is searched; the name
    // label is checked separately.
    bool nomeLido = false;
    for (auto *campo : gestao->findChildren<QLineEdit *>())
        nomeLido = nomeLido || campo->text() == QLatin1String("Loja Nova");
    QVERIFY(nomeLido);
    QCOMPARE(filho<QLabel>(gestao, "lblLojaNome")->text(), QStringLiteral("Loja Nova"));
}

void TesteGestaoTraducao::linhaDasCredenciaisAt_data()
{
    // English and Dutch, each with and without stored credentials: four rows.
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<bool>("credenciais");
    for (const char *lingua : {"en", "nl"}) {
        QTest::addRow("%s, sem credenciais", lingua) << QString(lingua) << false;
        QTest::addRow("%s, com credenciais", lingua) << QString(lingua) << true;
    }
}

// The utilities' tax-authority line, written in Portuguese when the page was
// first shown, is in the language of the operator who logs in next.
void TesteGestaoTraducao::linhaDasCredenciaisAt()
{
    QFETCH(QString, lingua);
    QFETCH(bool, credenciais);
    BdTeste bd;
    const QString pin = QStringLiteral("1357");
    // A second operator whose idioma is the row's language; the manager's login comes first, in
    // Portuguese.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, idioma) VALUES (21, 'Operador', ?, ?)", {pin, lingua});
    // Only the rows with credentials store a user and an encoded password; the other rows expect
    // the line for missing credentials.
    if (credenciais) {
        bd.db()->configSet("at_utilizador", "123456789/1");
        bd.db()->configSet("at_password_enc", "c2VncmVkbw==");
    }
    // Evaluated at each call rather than once, so its two uses, before and after the operator's
    // login, can differ, as the inequality check below requires.
    const auto linha = [&] {
        return credenciais ? t("gestao.config_util_at_credenciais_ok", {{"utilizador", "123456789/1"}})
                           : t("gestao.config_util_at_credenciais_falta");
    };
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    entrar(janela, VELMORANTE_PIN_GERENTE);
    GestaoWidget *gestao = abrirGestao(janela);
    PaginasGestao::abrirTodas(*gestao);
    auto *estado = filho<QLabel>(gestao, "lblStatusAt");
    QVERIFY(estado);
    const QString emPortugues = linha();
    QCOMPARE(TextoQuebravel::semQuebras(estado->text()), emPortugues);
    sair(janela);

    entrar(janela, pin);
    QCOMPARE(I18n::linguaAtual(), lingua);
    abrirGestao(janela);
    // The configuration page is shown again, so its loader runs under the new language.
    filho<QPushButton>(gestao, "btnNavConfiguracoes")->click();
    // Guards against a language in which both texts coincide, which would make the final
    // comparison prove nothing.
    QVERIFY(linha() != emPortugues);
    QCOMPARE(TextoQuebravel::semQuebras(estado->text()), linha());
}

void TesteGestaoTraducao::capturasDeEcra_data()
{
    PainelTeste::casosDeCaptura();
}

// Built in Portuguese, then re-translated: longer texts must still fit.
void TesteGestaoTraducao::capturasDeEcra()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    prepararRelatorio(bd);
    GuiaoDialogos guiao;
    // Built directly, without the main window, while Portuguese is global, and only then switched
    // to the row's language and retranslated, which is the path whose longer texts the pictures
    // check.
    GestaoWidget janela(bd.db());
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    janela.atualizarPermissoes(1);
    janela.retraduzir();
    janela.resize(tamanho);
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    PainelTeste::capturar(janela, "gestao_retraduzida_dashboard_" + sufixo);
    filho<QPushButton>(&janela, "btnNavRelatorios")->click();
    filho<QDateEdit>(&janela, "relDe")->setDate(QDate(2024, 3, 1));
    PainelTeste::capturar(janela, "gestao_retraduzida_relatorios_" + sufixo);
    filho<QPushButton>(&janela, "btnNavConfiguracoes")->click();
    auto *config = filho<QTabWidget>(&janela, "tabsConfig");
    // One picture per configuration tab.
    for (int aba = 0; aba < config->count(); ++aba) {
        config->setCurrentIndex(aba);
        PainelTeste::capturar(janela, QStringLiteral("gestao_retraduzida_config%1_").arg(aba) + sufixo);
    }
    // Index 2 of tabsConfig and index 3 of tabsPerifericos are the peripherals tab and its scales
    // sub-tab, in the order inglesNumaLojaPortuguesa lists them.
    config->setCurrentIndex(2);
    filho<QTabWidget>(&janela, "tabsPerifericos")->setCurrentIndex(3);
    PainelTeste::capturar(janela, "gestao_retraduzida_balancas_" + sufixo);
    // Passes whenever no step above aborted; the pictures are the output.
    QVERIFY(true);
}

QTEST_MAIN(TesteGestaoTraducao)
#include "tst_GestaoTraducao.moc"
