/*
 * Drives the general settings tab of GestaoWidget against a real test database. The tab loads shop
 * identity, language and fiscal module into fields and selectors and saves them trimmed. It asks
 * before changing the module and refuses to change it once documents exist. It reports write and
 * read failures instead of a success box. `GuiaoDialogos` records each message box and answers
 * them with the text queued by `clicar`, so the tests count and inspect dialogs. Layout tests show
 * the window at each capture size and language and check that Save, warnings and texts are whole
 * on screen. `cleanup` resets the global language and AppFiscal state, because that state outlives
 * each test's database.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "DocsTeste.h"
#include "EnumeradorDispositivos.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "RodaTeste.h"
#include "TextosInteiros.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

// The general settings tab: the shop's identity, language and fiscal module
// read from and written to a real database file.
class TesteGestaoConfigGeral : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void carregar_data();
    void carregar();
    void guardarAparaEEmite();
    void perguntaDoModulo_data();
    void perguntaDoModulo();
    void escritaRecusadaNaoDizGuardado();
    void vendasPorLerRecusamSemAsAfirmar();
    void guardarNoFimDoFormulario();
    void guardarInteiroNoFimDaPagina_data();
    void guardarInteiroNoFimDaPagina();
    void rodaSoEscolheComFoco_data();
    void rodaSoEscolheComFoco();
    void capturasDeEcra_data();
    void capturasDeEcra();
    void avisoDeLeituraInteiro_data();
    void avisoDeLeituraInteiro();
};

namespace {
// Looks widgets up by object name. A missing name returns null, and the next call on it crashes
// the test.
QComboBox *combo(GestaoWidget &janela, const char *nome)
{
    return janela.findChild<QComboBox *>(QLatin1String(nome));
}

// Line edits are named after the config key they edit, so the key doubles as the lookup name.
QLineEdit *campo(GestaoWidget &janela, const char *chave)
{
    return janela.findChild<QLineEdit *>(QLatin1String(chave));
}

void guardar(GestaoWidget &janela)
{
    // Clicks the real button, so the whole save path runs, including any dialogs that
    // `GuiaoDialogos` intercepts.
    janela.findChild<QPushButton *>(QStringLiteral("btnGuardarGeral"))->click();
}

void escolher(QComboBox *c, const QString &codigo)
{
    // `findData` returns -1 for an unknown code, which would leave the selector with no choice.
    c->setCurrentIndex(c->findData(codigo));
}

// The scroll area that holds `w`.
QScrollArea *areaDe(QWidget *w)
{
    // Climbs parents until it meets a QScrollArea. It returns null if none encloses `w`.
    while (w && !qobject_cast<QScrollArea *>(w))
        w = w->parentWidget();
    return qobject_cast<QScrollArea *>(w);
}
} // namespace

void TesteGestaoConfigGeral::init()
{
    // Fixes the device enumerator's results to empty lists before each test.
    EnumeradorDispositivos::fixar({}, {});
}

void TesteGestaoConfigGeral::cleanup()
{
    // Language and AppFiscal state are global. Resetting them from a fresh database stops one
    // test's saved language or shop data from leaking into the next.
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    AppFiscal::init(bd.db());
}

void TesteGestaoConfigGeral::carregar_data()
{
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QString>("docs"); // "" or "um" (one document)
    QTest::addColumn<QString>("idiomaMostrado");
    QTest::addColumn<QString>("moduloMostrado");
    QTest::addColumn<bool>("seletorAtivo");
    QTest::addColumn<QString>("corNota");
    QTest::addColumn<bool>("pergunta"); // saving untouched asks about the module

    // Amber (#d97706) is the note colour when the module can still change; red (#f87171) when a
    // document locks it.
    QTest::newRow("sem documentos") << "en" << "MZ" << "" << "en" << "MZ" << true << "#d97706" << false;
    // One stored document disables the module selector and shows the blocked note.
    QTest::newRow("um documento bloqueia o módulo") << "nl" << "IE" << "um" << "nl" << "IE" << false << "#f87171" << false;
    // An unknown language code shows and then saves as "pt", as the check on `idioma` after saving
    // shows.
    QTest::newRow("idioma desconhecido escolhe português") << "de" << "PT" << "" << "pt" << "PT" << true << "#d97706" << false;
    QTest::newRow("idioma vazio escolhe português") << "" << "PT" << "" << "pt" << "PT" << true << "#d97706" << false;
    // An unknown module shows as Portugal. Because that differs from the stored "XX", saving asks
    // about the module even though nothing was touched.
    QTest::newRow("módulo desconhecido mostra Portugal") << "pt" << "XX" << "" << "pt" << "PT" << true << "#d97706" << true;
    // Codes are matched case-sensitively, so "mz" is treated like an unknown code.
    QTest::newRow("módulo em minúsculas não conta") << "pt" << "mz" << "" << "pt" << "PT" << true << "#d97706" << true;
}

void TesteGestaoConfigGeral::carregar()
{
    QFETCH(QString, idioma);
    QFETCH(QString, modulo);
    QFETCH(QString, docs);
    QFETCH(bool, seletorAtivo);
    QFETCH(QString, corNota);
    QFETCH(bool, pergunta);
    BdTeste bd;
    bd.db()->configSet("idioma", idioma);
    bd.db()->configSet("fiscal_modulo", modulo);
    bd.db()->configSet("loja_nif", "501234567");
    if (docs == "um")
        DocsTeste::inserirDoc(bd, {});
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();

    QTEST(combo(janela, "comboIdioma")->currentData().toString(), "idiomaMostrado");
    QTEST(combo(janela, "comboModuloFiscal")->currentData().toString(), "moduloMostrado");
    QCOMPARE(combo(janela, "comboModuloFiscal")->isEnabled(), seletorAtivo);
    auto *nota = janela.findChild<QLabel *>("lblNotaFiscal");
    // The note text follows the selector's state: the warning while it is enabled, the blocked
    // text while disabled.
    QCOMPARE(nota->text(), t(seletorAtivo ? "gestao.config_geral_fiscal_aviso" : "gestao.config_geral_fiscal_bloqueado"));
    QVERIFY2(nota->styleSheet().contains("color: " + corNota), qPrintable(nota->styleSheet()));
    QCOMPARE(campo(janela, "loja_nif")->text(), QStringLiteral("501234567"));
    QCOMPARE(campo(janela, "loja_nome")->text(), bd.db()->configStr("loja_nome"));

    // A locked module is never asked about; the rest still saves. The
    // question, when asked, is left unanswered (No).
    campo(janela, "loja_morada")->setText(" Rua Direita 1 ");
    guardar(janela);
    // The question (when asked) comes first and the saved box last, so two dialogs with the
    // question and one without.
    QCOMPARE(guiao.quantos(), pergunta ? 2 : 1);
    QCOMPARE(guiao.ultimo().texto, t("gestao.config_geral_guardar_ok"));
    QCOMPARE(bd.db()->configStr("loja_morada"), QStringLiteral("Rua Direita 1"));
    // The language saved is the one shown, so an unknown or empty stored language is replaced by
    // "pt".
    QTEST(bd.db()->configStr("idioma"), "idiomaMostrado");
    // The module stays as stored: either the selector is locked or the unanswered question counts
    // as No.
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), modulo);
}

void TesteGestaoConfigGeral::guardarAparaEEmite()
{
    BdTeste bd;
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QSignalSpy nomes(&janela, &GestaoWidget::nomeLojaAtualizado);
    // Surrounding spaces must be trimmed before storing, before the signal and in the field shown
    // afterwards.
    campo(janela, "loja_nome")->setText("  Café Central  ");
    // Spaces only become an empty stored value.
    campo(janela, "loja_pais")->setText("   ");
    escolher(combo(janela, "comboIdioma"), "en");
    guardar(janela);

    QCOMPARE(bd.db()->configStr("loja_nome"), QStringLiteral("Café Central"));
    QCOMPARE(bd.db()->configStr("loja_pais", "x"), QString());
    // `nomeLojaAtualizado` fires once per save with the trimmed name. AppFiscal's shop name and
    // the global language follow the same save.
    QCOMPARE(nomes.count(), 1);
    QCOMPARE(nomes.first().at(0).toString(), QStringLiteral("Café Central"));
    QCOMPARE(AppFiscal::loja("nome"), QStringLiteral("Café Central"));
    QCOMPARE(bd.db()->configStr("idioma"), QStringLiteral("en"));
    QCOMPARE(I18n::linguaAtual(), QStringLiteral("en"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Information);
    QCOMPARE(guiao.ultimo().texto, t("gestao.config_geral_guardar_ok"));
    QCOMPARE(campo(janela, "loja_nome")->text(), QStringLiteral("Café Central"));

    // Clearing the name still emits the signal, now with an empty string.
    campo(janela, "loja_nome")->clear();
    guardar(janela);
    QCOMPARE(nomes.count(), 2);
    QCOMPARE(nomes.last().at(0).toString(), QString());
}

void TesteGestaoConfigGeral::perguntaDoModulo_data()
{
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QString>("resposta"); // "" when no question is expected
    QTest::addColumn<bool>("documentoDepoisDeCarregar");
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("final");
    QTest::addColumn<bool>("avisoBloqueado");

    // Each row chooses MZ after loading. The `de` column is how the stored module is named in the
    // question.
    QTest::newRow("sim muda o módulo") << "PT" << "app.sim" << false << "🇵🇹 Portugal" << "MZ" << false;
    QTest::newRow("não deixa o módulo") << "PT" << "app.nao" << false << "🇵🇹 Portugal" << "PT" << false;
    // A document written between loading and saving must still block the change: a blocked notice
    // appears and the module stays PT.
    QTest::newRow("documento entretanto gravado recusa") << "PT" << "app.sim" << true << "🇵🇹 Portugal" << "PT" << true;
    // An unknown stored code is named as the raw code in the question, and a Yes still changes it
    // to MZ.
    QTest::newRow("código desconhecido aparece como tal") << "XX" << "app.sim" << false << "XX" << "MZ" << false;
}

void TesteGestaoConfigGeral::perguntaDoModulo()
{
    QFETCH(QString, guardado);
    QFETCH(QString, resposta);
    QFETCH(bool, documentoDepoisDeCarregar);
    QFETCH(QString, de);
    QFETCH(bool, avisoBloqueado);
    BdTeste bd;
    bd.db()->configSet("fiscal_modulo", guardado);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    escolher(combo(janela, "comboModuloFiscal"), "MZ");
    // Inserted after the tab loaded, so only the check made at save time can see it.
    if (documentoDepoisDeCarregar)
        DocsTeste::inserirDoc(bd, {});
    campo(janela, "loja_nome")->setText("Loja");
    // Queues the answer the next question box will receive.
    guiao.clicar(t(resposta));
    guardar(janela);

    const QList<GuiaoDialogos::Registo> caixas = guiao.registos();
    QCOMPARE(caixas.first().texto, t("gestao.config_geral_fiscal_confirmar", {{"de", de}, {"para", "🇲🇿 Moçambique"}}));
    // The question first, then the blocked notice when a late document refuses the change, then
    // the saved box; the shop name is saved in every case.
    QCOMPARE(caixas.size(), avisoBloqueado ? 3 : 2);
    if (avisoBloqueado)
        QCOMPARE(caixas.at(1).texto, t("gestao.config_geral_fiscal_bloqueado"));
    QCOMPARE(caixas.last().texto, t("gestao.config_geral_guardar_ok"));
    QTEST(bd.db()->configStr("fiscal_modulo"), "final");
    QCOMPARE(bd.db()->configStr("loja_nome"), QStringLiteral("Loja"));
    QTEST(combo(janela, "comboModuloFiscal")->currentData().toString(), "final");
    // After the save the selector is disabled exactly when a document now exists.
    QCOMPARE(combo(janela, "comboModuloFiscal")->isEnabled(), !documentoDepoisDeCarregar);
    // Nothing changed, nothing asked.
    guiao.limpar();
    guardar(janela);
    QCOMPARE(guiao.quantos(), 1);
}

// config refuses every write: the failure is told, never the saved box.
void TesteGestaoConfigGeral::escritaRecusadaNaoDizGuardado()
{
    BdTeste bd;
    bd.db()->configSet("loja_nome", "Antiga");
    // Both triggers abort every insert and update on config, so every write from the save fails.
    bd.exec("CREATE TRIGGER recusar_insert BEFORE INSERT ON config BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    bd.exec("CREATE TRIGGER recusar_update BEFORE UPDATE ON config BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QSignalSpy nomes(&janela, &GestaoWidget::nomeLojaAtualizado);
    campo(janela, "loja_nome")->setText("Nova");
    guardar(janela);

    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    // The error box carries the database text, made of the trigger's message followed by the
    // driver's "Unable to fetch row".
    QCOMPARE(guiao.ultimo().texto, t("gestao.config_geral_guardar_erro", {{"erro", "recusado Unable to fetch row"}}));
    QCOMPARE(bd.db()->configStr("loja_nome"), QStringLiteral("Antiga"));
    QCOMPARE(campo(janela, "loja_nome")->text(), QStringLiteral("Antiga"));
    // After the failure the field is reloaded from storage and the signal carries the stored name,
    // not the typed one.
    QCOMPARE(nomes.first().at(0).toString(), QStringLiteral("Antiga"));
}

// The documents cannot be counted when the module's change is confirmed:
// the save is refused with the reason and nothing is written, never told as
// "there are already sales".
void TesteGestaoConfigGeral::vendasPorLerRecusamSemAsAfirmar()
{
    BdTeste bd;
    bd.db()->configSet("fiscal_modulo", "PT");
    bd.db()->configSet("loja_nome", "Antiga");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    escolher(combo(janela, "comboModuloFiscal"), "MZ");
    campo(janela, "loja_nome")->setText("Nova");
    const QStringList antes = bd.configuracao();
    // Renaming the table makes the document count fail at confirmation time.
    bd.exec("ALTER TABLE docs RENAME TO docs_fora");
    guiao.clicar(t("app.sim"));
    guardar(janela);

    const QList<GuiaoDialogos::Registo> caixas = guiao.registos();
    QCOMPARE(caixas.size(), 2);
    // Only the part of the refused message before the error is compared; the error itself must
    // name the docs table.
    QVERIFY2(caixas.last().texto.startsWith(t("gestao.config_geral_guardar_recusado", {{"erro", ""}}).trimmed()),
             qPrintable(caixas.last().texto));
    QVERIFY2(caixas.last().texto.contains("docs"), qPrintable(caixas.last().texto));
    // Neither the module nor the new shop name may reach the config table.
    QCOMPARE(bd.configuracao(), antes);
}

// Save is the last thing of the scrolled form, under the cards, on its left.
void TesteGestaoConfigGeral::guardarNoFimDoFormulario()
{
    BdTeste bd;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    auto *guardar = janela.findChild<QPushButton *>("btnGuardarGeral");
    // The button sits straight in the scrolled content widget; content's parent is the viewport,
    // whose parent is the scroll area.
    QWidget *conteudo = guardar->parentWidget();
    auto *area = qobject_cast<QScrollArea *>(conteudo->parentWidget()->parentWidget());
    QVERIFY(area);
    QCOMPARE(area->widget(), conteudo);
    auto *layout = qobject_cast<QVBoxLayout *>(conteudo->layout());
    // Save must be the layout's last item, left-aligned, so it follows every card.
    QCOMPARE(layout->indexOf(guardar), layout->count() - 1);
    QCOMPARE(layout->itemAt(layout->count() - 1)->alignment(), Qt::AlignLeft);
}

void TesteGestaoConfigGeral::guardarInteiroNoFimDaPagina_data()
{
    PainelTeste::casosDeCaptura();
}

// A store without sales shows the longer fiscal note, which wraps; scrolled
// to the end, Save shows whole above the navigation bar.
void TesteGestaoConfigGeral::guardarInteiroNoFimDaPagina()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    // Sixty-character values in all eleven shop fields make the form as long and wide as it gets.
    for (const char *chave : {"loja_nome", "loja_nome_fiscal", "loja_slogan", "loja_nif", "loja_telefone", "loja_email",
                              "loja_site", "loja_morada", "loja_localidade", "loja_cp", "loja_pais"})
        bd.db()->configSet(chave, QString(60, QLatin1Char('W')));
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    PaginasGestao::mostrarNoEcra(moldura, janela, tamanho);
    PaginasGestao::abrirConfiguracoes(janela);
    auto *guardar = janela.findChild<QPushButton *>("btnGuardarGeral");
    QVERIFY(guardar);
    QScrollArea *area = areaDe(guardar);
    QVERIFY(area);
    // Events are processed first so the layout settles and the scroll bar's maximum is final;
    // again afterwards so the scroll takes effect before positions are read.
    QCoreApplication::processEvents();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();

    QWidget *visor = area->viewport();
    // Save's rectangle in viewport coordinates; it must lie fully inside the visible viewport and
    // be at least its hinted height.
    const QRect noVisor(guardar->mapTo(visor, QPoint(0, 0)), guardar->size());
    QVERIFY2(visor->rect().contains(noVisor), qPrintable(QStringLiteral("Save %1,%2 %3x%4 in a %5x%6 viewport")
                                                             .arg(noVisor.x()).arg(noVisor.y()).arg(noVisor.width())
                                                             .arg(noVisor.height()).arg(visor->width()).arg(visor->height())));
    QVERIFY2(guardar->height() >= guardar->sizeHint().height(), qPrintable(QString::number(guardar->height())));
    // The page ends above the navigation bar, and the window on the screen.
    const QWidget *barraNav = janela.findChild<QPushButton *>("btnNavDocumentos")->parentWidget();
    QVERIFY(visor->mapTo(&janela, QPoint(0, visor->height())).y() <= barraNav->y());
    QVERIFY(moldura.rect().contains(janela.geometry()));
    // Lists texts within Save's parent that do not fit, and must come back empty.
    const QStringList cortados = textosCortados(guardar->parentWidget(), "geral");
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join('\n')));
}

void TesteGestaoConfigGeral::rodaSoEscolheComFoco_data()
{
    QTest::addColumn<QString>("seletor");
    QTest::addColumn<bool>("focado");
    QTest::addColumn<QString>("mostrado"); // after two notches down
    QTest::addColumn<bool>("paginaRola");
    // Without focus the wheel scrolls the page and the selector keeps its stored value.
    QTest::newRow("idioma sem foco") << "comboIdioma" << false << "en" << true;
    QTest::newRow("módulo sem foco") << "comboModuloFiscal" << false << "MZ" << true;
    // With focus, two notches down move the language from "en" to "pt" and the page does not
    // scroll.
    QTest::newRow("idioma com foco") << "comboIdioma" << true << "pt" << false;
}

// At 1024x768 the page scrolls down to Save past the selectors: a wheel
// turned over one on the way scrolls the page and chooses nothing, so Save
// keeps the stored choice. Only the focused selector takes the wheel.
void TesteGestaoConfigGeral::rodaSoEscolheComFoco()
{
    QFETCH(QString, seletor);
    QFETCH(bool, focado);
    QFETCH(QString, mostrado);
    QFETCH(bool, paginaRola);
    BdTeste bd;
    bd.db()->configSet("idioma", "en");
    bd.db()->configSet("fiscal_modulo", "MZ");
    GuiaoDialogos guiao;
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    PaginasGestao::mostrarNoEcra(moldura, janela, QSize(1024, 768));
    PaginasGestao::abrirConfiguracoes(janela);
    QComboBox *alvo = combo(janela, qPrintable(seletor));
    QVERIFY(alvo);
    QScrollArea *area = areaDe(alvo);
    QVERIFY(area);
    QCOMPARE(area->verticalScrollBar()->value(), 0);
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    if (focado) {
        // Activating the window first lets the focus request take effect.
        QApplication::setActiveWindow(&moldura);
        alvo->setFocus();
        QVERIFY(alvo->hasFocus());
    } else {
        QVERIFY(!alvo->hasFocus());
    }

    // Negative notches turn the wheel down.
    RodaTeste::rodarSobre(alvo, -2);
    QCOMPARE(alvo->currentData().toString(), mostrado);
    QCOMPARE(area->verticalScrollBar()->value() > 0, paginaRola);
    guardar(janela);
    // Only a focused selector's wheel choice reaches storage; the module is never touched in these
    // rows.
    QCOMPARE(bd.db()->configStr("idioma"), focado ? mostrado : QStringLiteral("en"));
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), QStringLiteral("MZ"));
}

void TesteGestaoConfigGeral::capturasDeEcra_data()
{
    PainelTeste::casosDeCaptura();
}

void TesteGestaoConfigGeral::capturasDeEcra()
{
    // The macro provides `tamanho` and `lingua` for the current capture row.
    INICIAR_CAPTURA();
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    bd.db()->configSet("loja_nome", "Café Central");
    bd.db()->configSet("loja_morada", "Rua Direita 1");
    DocsTeste::inserirDoc(bd, {});
    // A user with id 6 is added and given the permissions used for the window before it is
    // translated and opened on the settings page.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(6);
    janela.retraduzir();
    janela.resize(tamanho);
    janela.findChild<QPushButton *>("btnNavConfiguracoes")->click();
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    PainelTeste::capturar(janela, "gestao_config_geral_" + sufixo);
    QVERIFY(true);
}

void TesteGestaoConfigGeral::avisoDeLeituraInteiro_data()
{
    PainelTeste::casosDeCaptura();
}

// A form whose values could not be read says so at its top, with the button
// that reads them again, whole on the screen in every language; the fields
// are empty and Save is refused.
void TesteGestaoConfigGeral::avisoDeLeituraInteiro()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    bd.db()->configSet("loja_nome", "Café Central");
    GuiaoDialogos guiao;
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    PaginasGestao::mostrarNoEcra(moldura, janela, tamanho);
    // The config table disappears after the window is shown but before the settings page opens, so
    // the page's reading fails.
    bd.exec("ALTER TABLE config RENAME TO config_fora");
    PaginasGestao::abrirConfiguracoes(janela);
    // Switches to the tab that holds Save, where the warning and the reread button live.
    PaginasGestao::mostrarAba(janela.findChild<QPushButton *>("btnGuardarGeral"));
    QCoreApplication::processEvents();

    auto *aviso = janela.findChild<QLabel *>("lblConfigGeralIlegivel");
    auto *lerDeNovo = janela.findChild<QPushButton *>("btnLerConfigGeral");
    QVERIFY(aviso && lerDeNovo);
    QVERIFY(aviso->isVisible() && lerDeNovo->isVisible());
    QVERIFY(aviso->text().startsWith(t("gestao.config_geral_ilegivel", {{"erro", ""}}).trimmed()));
    QCOMPARE(campo(janela, "loja_nome")->text(), QString());
    QScrollArea *area = areaDe(lerDeNovo);
    QVERIFY(area);
    QWidget *visor = area->viewport();
    for (QWidget *w : {static_cast<QWidget *>(aviso), static_cast<QWidget *>(lerDeNovo)}) {
        const QRect noVisor(w->mapTo(visor, QPoint(0, 0)), w->size());
        QVERIFY2(visor->rect().contains(noVisor), qPrintable(w->objectName()));
    }
    // The warning must be tall enough for its wrapped text at its current width.
    QVERIFY(aviso->height() >= aviso->heightForWidth(aviso->width()));
    const QStringList cortados = textosCortados(lerDeNovo->parentWidget(), "geral");
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join('\n')));
    // Screenshots are saved only when that environment variable is set.
    if (!qEnvironmentVariableIsEmpty("VELMORANTE_CAPTURAS"))
        PainelTeste::capturar(moldura, "gestao_config_geral_ilegivel_" + PainelTeste::sufixoDeCaptura(tamanho, lingua));

    guiao.limpar();
    // With nothing read, Save is refused in a single box instead of writing empty fields.
    guardar(janela);
    QCOMPARE(guiao.quantos(), 1);
    QVERIFY(guiao.ultimo().texto.startsWith(t("gestao.config_geral_guardar_recusado", {{"erro", ""}}).trimmed()));
    // Restores the table. The stored name survived, and the reread button must hide the warning
    // and fill the fields.
    bd.exec("ALTER TABLE config_fora RENAME TO config");
    QCOMPARE(bd.db()->configStr("loja_nome"), QStringLiteral("Café Central"));
    QTest::mouseClick(lerDeNovo, Qt::LeftButton);
    QVERIFY(!aviso->isVisible());
    QCOMPARE(campo(janela, "loja_nome")->text(), QStringLiteral("Café Central"));
}

QTEST_MAIN(TesteGestaoConfigGeral)
#include "tst_GestaoConfigGeral.moc"
