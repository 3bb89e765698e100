/*
 * Drives the first-start setup wizard the way an operator does, through its buttons and line
 * edits, and checks what it shows and what it stores. The Assistente helper finds each widget by
 * object name, text or place in the step stack, so the tests and the layout checks share one way
 * to reach steps 1 to 3. Layout tests open the dialog on screens of given sizes and measure
 * geometry, size hints and grabbed pixels; store tests read the config keys, users, zones and
 * tables the finish writes, with SQLite triggers forcing chosen writes to fail. The last tests go
 * through Arranque, where GuiaoDialogos answers the dialogs the start opens and counts them.
 */
#include "AppFiscal.h"
#include "Arranque.h"
#include "BdTeste.h"
#include "EcrasTeste.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "PainelTeste.h"
#include "RodaTeste.h"
#include "SetupWizardDialog.h"
#include "TextosInteiros.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionSpinBox>
#include <QTest>

namespace {
// The wizard's texts are compared whole, all three languages at once, because the dialog shows
// them together whatever language is chosen.
const QString textoSeguinte = QStringLiteral("Seguinte  /  Next  /  Volgende");
const QString textoConcluir = QStringLiteral("Concluir  /  Finish  /  Voltooien");
const QString erroNome = QStringLiteral("Introduz um nome.\nEnter a name.\nVoer een naam in.");
const QString erroPin = QStringLiteral("O PIN deve ter só números, entre 4 e 10.\nThe PIN must be numbers only, "
                                       "between 4 and 10.\nDe PIN mag alleen cijfers bevatten, tussen 4 en 10.");
const QString erroPinsDiferentes = QStringLiteral("Os PINs não coincidem.\nThe PINs don't match.\n"
                                                  "De PIN's komen niet overeen.");
const QString erroZonaSemNome = QStringLiteral("Todas as zonas precisam de um nome.\nEvery zone needs a name.\n"
                                               "Elke zone heeft een naam nodig.");
const QString erroConfiguracao = QStringLiteral("Erro ao gravar a configuração.\nError saving the settings.\n"
                                                "Fout bij opslaan van de instellingen.");
// The seeded manager's PIN, compiled in; after a finish it must no longer log in unless it happens
// to equal the new PIN.
const QString pinGerente = QStringLiteral(VELMORANTE_PIN_GERENTE);

// Drives the wizard the way an operator does, through its widgets.
class Assistente
{
public:
    explicit Assistente(SetupWizardDialog &d) : d(d) {}

    // The first stacked widget in the dialog; index 0 is the language and country step, 1 the
    // user, 2 the zones.
    QStackedWidget *passos() const { return d.findChild<QStackedWidget *>(); }
    int passo() const { return passos()->currentIndex(); }
    QString rotuloPasso() const { return d.findChild<QLabel *>("lblPasso")->text(); }
    QLabel *erro() const { return d.findChild<QLabel *>("lblErro"); }
    QPushButton *voltar() const { return d.findChild<QPushButton *>("btnVoltar"); }
    // The same button is Next on steps 1 and 2 and Finish on step 3; only its text changes.
    QPushButton *seguinte() const { return d.findChild<QPushButton *>("btnConcluir"); }
    // The dialog on screen at its zones step.
    bool mostrarNasZonas() const
    {
        // Jumps straight to the zones page, skipping the validation of step 2, so this is only for
        // layout checks.
        passos()->setCurrentIndex(2);
        d.show();
        return QTest::qWaitForWindowExposed(&d);
    }
    // The dialog opened on the screen of that size and taken to its zones
    // step: the language ("pt", "en" or "nl") chosen on step 1, an
    // administrator on step 2. False when there is no such screen.
    bool mostrarNasZonasEm(const QSize &tamanho, const QString &lingua)
    {
        // Null when no screen of that size exists; the caller then sees false.
        QScreen *ecra = EcrasTeste::ecra(tamanho);
        if (!ecra)
            return false;
        const QHash<QString, QString> botoes{{"pt", "Português"}, {"en", "English"}, {"nl", "Nederlands"}};
        botao(botoes.value(lingua))->click();
        if (!EcrasTeste::mostrarEm(d, ecra))
            return false;
        // From step 1 to step 2, a valid user, then on to step 3; processing events lets the
        // layout settle before the step is read.
        seguinte()->click();
        utilizador(QStringLiteral("Ana"), QStringLiteral("1234"), QStringLiteral("1234"));
        seguinte()->click();
        QCoreApplication::processEvents();
        // True only when step 2 accepted the user, so a refused user does not pass as a shown
        // zones step.
        return passo() == 2;
    }
    // Adds or removes rows, with the buttons, until there are `n`.
    void linhas(int n)
    {
        while (nomesZona().size() < n)
            botao(QStringLiteral("➕  Adicionar zona  /  Add zone  /  Zone toevoegen"))->click();
        while (nomesZona().size() > n)
            removerZona().constLast()->click();
        QCoreApplication::processEvents();
    }

    // Matches the full button text, flags included; with no match it warns and answers null.
    QPushButton *botao(const QString &texto) const
    {
        for (QPushButton *b : d.findChildren<QPushButton *>()) {
            if (b->text() == texto)
                return b;
        }
        qWarning("no button '%s'", qPrintable(texto));
        return nullptr;
    }
    // Found in child order: 0 is the name, 1 the PIN, 2 the confirmation, as utilizador() fills
    // them.
    QList<QLineEdit *> camposUtilizador() const { return passos()->widget(1)->findChildren<QLineEdit *>(); }
    QList<QLineEdit *> nomesZona() const
    {
        // Pending deferred deletions run first, so any widget waiting for one is no longer counted
        // as a row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QLineEdit *> campos;
        for (QLineEdit *campo : passos()->widget(2)->findChildren<QLineEdit *>()) {
            // A QSpinBox holds a QLineEdit of its own as a child; those are skipped so only zone
            // names are listed, in the same order as mesasZona().
            if (!qobject_cast<QAbstractSpinBox *>(campo->parent())) // not a spin box's own editor
                campos.append(campo);
        }
        return campos;
    }
    QList<QSpinBox *> mesasZona() const { return passos()->widget(2)->findChildren<QSpinBox *>(); }
    QList<QPushButton *> removerZona() const
    {
        QList<QPushButton *> botoes;
        for (QPushButton *b : passos()->widget(2)->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("✕"))
                botoes.append(b);
        }
        return botoes;
    }

    void utilizador(const QString &nome, const QString &pin, const QString &confirmacao)
    {
        const auto campos = camposUtilizador();
        campos.at(0)->setText(nome);
        campos.at(1)->setText(pin);
        campos.at(2)->setText(confirmacao);
    }
    // Replaces the zone rows by these (name, tables) pairs.
    void zonas(const QList<std::pair<QString, int>> &lista)
    {
        while (nomesZona().size() < lista.size())
            botao(QStringLiteral("➕  Adicionar zona  /  Add zone  /  Zone toevoegen"))->click();
        while (nomesZona().size() > lista.size())
            removerZona().constLast()->click();
        // Lists are fetched again for each row because the count changed above and the old
        // pointers may be gone.
        for (int i = 0; i < lista.size(); ++i) {
            nomesZona().at(i)->setText(lista.at(i).first);
            mesasZona().at(i)->setValue(lista.at(i).second);
        }
    }
    // Language and module by button text, then through to step 3 and finish.
    void preencherEConcluir(const QString &lingua, const QString &modulo, const QString &nome, const QString &pin,
                            const QList<std::pair<QString, int>> &lista)
    {
        // Three Next clicks take a valid run to Finish; when a step refuses, the later clicks land
        // on that same step again and the zone edits still reach the step-3 widgets.
        botao(lingua)->click();
        botao(modulo)->click();
        seguinte()->click();
        utilizador(nome, pin, pin);
        seguinte()->click();
        zonas(lista);
        seguinte()->click();
    }

private:
    SetupWizardDialog &d;
};

// The longest zone name the wizard takes: 40 characters.
QString nomeLongo(int i)
{
    // The index padded to two digits, then cut at 40: for 3, "03 " plus the 39-character name is
    // 42 long and loses its last two letters.
    return QStringLiteral("%1 Esplanada coberta junto ao jardim norte").arg(i, 2, 10, QChar('0')).left(40);
}

// Where the dialog fails to stay usable on its screen: outside the screen,
// Back or Finish out of reach, a row squeezed, a text cut.
QStringList faltasNoEcra(SetupWizardDialog &d, QScreen *ecra, const QString &onde)
{
    Assistente a(d);
    QStringList faltas;
    // The available area leaves out panels the system reserves, and the frame geometry includes
    // the title bar, so both must fit.
    const QRect area = ecra->availableGeometry();
    if (!area.contains(d.frameGeometry()))
        faltas << QStringLiteral("%1: dialog %2 off the screen %3").arg(onde, QDebug::toString(d.frameGeometry()),
                                                                     QDebug::toString(area));
    for (QPushButton *b : {a.voltar(), a.seguinte()}) {
        // childAt at the button's centre catches a widget drawn over the button even when it lies
        // inside the screen and the dialog.
        const QPoint centro = b->mapTo(&d, b->rect().center());
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!b->isVisible() || !area.contains(global) || !d.rect().contains(b->geometry())
            || d.childAt(centro) != b)
            faltas << QStringLiteral("%1: '%2' out of reach at %3").arg(onde, b->text(), QDebug::toString(global));
    }
    const QList<QLineEdit *> nomes = a.nomesZona();
    for (int i = 0; i < nomes.size(); ++i) {
        const QWidget *linha = nomes.at(i)->parentWidget();
        // A row shorter than its size hint has been squeezed by the layout instead of the dialog
        // growing or scrolling.
        if (linha->height() != linha->sizeHint().height())
            faltas << QStringLiteral("%1: row %2 is %3 px, asks %4 px").arg(onde).arg(i + 1).arg(linha->height())
                          .arg(linha->sizeHint().height());
    }
    // The message wraps, so its needed height depends on its width; a label shorter than that
    // height cuts lines.
    if (a.erro()->isVisible() && a.erro()->height() < a.erro()->heightForWidth(a.erro()->width()))
        faltas << QStringLiteral("%1: the message is cut").arg(onde);
    // The remove key is narrower than the sheet's paddings, so its ✕ is drawn
    // over them: the pixels show it whole (simbolosDasMesasInteiros).
    for (const QString &cortado : textosCortados(&d, onde)) {
        // Entries naming '✕' are dropped here and measured in pixels in simbolosDasMesasInteiros
        // instead.
        if (!cortado.contains(QStringLiteral("'✕'")))
            faltas << cortado;
    }
    return faltas;
}

// With a screenshot folder set, a picture of the screen with the dialog where
// it stands on it.
void capturarNoEcra(QWidget &d, QScreen *ecra, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VELMORANTE_CAPTURAS");
    // Without VELMORANTE_CAPTURAS set nothing is drawn or saved.
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    QImage imagem(ecra->geometry().size(), QImage::Format_RGB32);
    imagem.fill(Qt::black);
    QPainter pintor(&imagem);
    // The grab covers the dialog's client area, placed at its offset from the screen's top-left on
    // a black image of the screen's size.
    pintor.drawPixmap(d.mapToGlobal(QPoint(0, 0)) - ecra->geometry().topLeft(), d.grab());
    pintor.end();
    imagem.save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

// The light pixels (the symbol) inside a rectangle of an image.
QRect marcaClara(const QImage &imagem, const QRect &caixa)
{
    // The bounding box of every pixel lighter than 128 in the box, not its shape; empty when none
    // is lit.
    QRect marca;
    for (int y = caixa.top(); y <= caixa.bottom(); ++y)
        for (int x = caixa.left(); x <= caixa.right(); ++x)
            if (QColor(imagem.pixel(x, y)).lightness() > 128)
                marca |= QRect(x, y, 1, 1);
    return marca;
}

// Four tables in Sala and two in Esplanada, six tables in all.
const QList<std::pair<QString, int>> zonasAna = {{QStringLiteral("Sala"), 4}, {QStringLiteral("Esplanada"), 2}};

void concluirComoAna(SetupWizardDialog &d)
{
    Assistente(d).preencherEConcluir(QStringLiteral("English"), QStringLiteral("🇲🇿 Moçambique / Mozambique"),
                                     QStringLiteral("Ana"), QStringLiteral("1234"), zonasAna);
}

void armadilha(BdTeste &bd, const QString &tabela, const QString &quando)
{
    // Two triggers, before insert and before update, so any write to the table aborts with
    // 'escrita recusada'; `quando` is an optional WHEN clause, and with "WHEN NEW.chave =
    // 'fiscal_modulo'" only that config key fails. The names depend only on the table, which is
    // what desarmar drops.
    bd.exec(QStringLiteral("CREATE TRIGGER armadilha_%1 BEFORE INSERT ON %1 %2 "
                           "BEGIN SELECT RAISE(ABORT, 'escrita recusada'); END")
                .arg(tabela, quando));
    bd.exec(QStringLiteral("CREATE TRIGGER armadilha_upd_%1 BEFORE UPDATE ON %1 %2 "
                           "BEGIN SELECT RAISE(ABORT, 'escrita recusada'); END")
                .arg(tabela, quando));
}

// Whether the wizard is due, the mark read without a fault.
bool pendente(DatabaseManager &db)
{
    bool pendente = false;
    QString erro;
    // A failed read stops the run, so a test never takes a read error for "not pending".
    if (!Arranque::assistentePendente(db, pendente, erro))
        qFatal("setup mark unreadable: %s", qPrintable(erro));
    return pendente;
}

// The start's offer of the wizard, which reads without a fault here.
void oferecer(DatabaseManager *db)
{
    QString erro;
    if (!Arranque::oferecerAssistente(db, erro))
        qFatal("start refused: %s", qPrintable(erro));
}

void desarmar(BdTeste &bd, const QString &tabela)
{
    bd.exec(QStringLiteral("DROP TRIGGER armadilha_%1").arg(tabela));
    bd.exec(QStringLiteral("DROP TRIGGER armadilha_upd_%1").arg(tabela));
}
}

class TesteSetupWizardDialog : public QObject
{
    Q_OBJECT
public:
    // Run before the application object exists, which the screen preparation must precede.
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void init();
    void estadoInicial();
    void navegacaoGuardaValores();
    void tocarNosCamposAbreTeclados_data();
    void tocarNosCamposAbreTeclados();
    void camposPinSoDigitosAteDez();
    void verificacoesDoPasso2_data();
    void verificacoesDoPasso2();
    void linhasDeZona();
    void linhasGuardamAAlturaAoAdicionar();
    void linhasGuardamAAlturaComAMensagem_data();
    void linhasGuardamAAlturaComAMensagem();
    void botoesDasMesasVisiveis();
    void simbolosDasMesasInteiros_data();
    void simbolosDasMesasInteiros();
    void muitasZonasCabemNoEcra_data();
    void muitasZonasCabemNoEcra();
    void removerZonasVoltaAoTamanho_data();
    void removerZonasVoltaAoTamanho();
    void linhaNovaAVista();
    void rodaSoMudaAsMesasComFoco();
    void capturasDoPasso3_data();
    void capturasDoPasso3();
    void cadaPaisInteiroQuandoEscolhido_data();
    void cadaPaisInteiroQuandoEscolhido();
    void concluirGravaTudo();
    void fecharCedoNaoConfigura();
    void falhasAoConcluir_data();
    void falhasAoConcluir();
    void novaTentativaAtualizaOMesmoUtilizador_data();
    void novaTentativaAtualizaOMesmoUtilizador();
    void moduloBloqueadoComVendas();
    void arranqueMostraAssistenteSoSemConfiguracao_data();
    void arranqueMostraAssistenteSoSemConfiguracao();
    void arranqueRecarregaSoQuandoAceite_data();
    void arranqueRecarregaSoQuandoAceite();
    void arranqueComAssistenteConcluido();
};

void TesteSetupWizardDialog::init()
{
    // A fresh default store re-initialises the fiscal module and the language, so a module or
    // language finished by an earlier test does not carry over.
    BdTeste bd;
    AppFiscal::init(bd.db());
    I18n::init(bd.db());
}

void TesteSetupWizardDialog::estadoInicial()
{
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    // Read before choosing a language, to show the choice alone writes nothing.
    const QString idiomaAntes = bd.db()->configStr("idioma");
    QCOMPARE(d.windowTitle(), QStringLiteral("Velmotill — Bem-vindo / Welcome / Welkom"));
    QCOMPARE(a.rotuloPasso(), QStringLiteral("Passo 1 de 3   /   Step 1 of 3   /   Stap 1 van 3"));
    QVERIFY(a.voltar()->isHidden());
    QCOMPARE(a.seguinte()->text(), textoSeguinte);
    QVERIFY(a.botao(QStringLiteral("Português"))->isChecked());
    QVERIFY(a.botao(QStringLiteral("🇵🇹 Portugal"))->isChecked());
    QVERIFY(a.botao(QStringLiteral("🇵🇹 Portugal"))->isEnabled());
    QCOMPARE(a.nomesZona().size(), 1);
    QCOMPARE(a.nomesZona().at(0)->text(), QStringLiteral("Salão"));
    QCOMPARE(a.mesasZona().at(0)->value(), 6);
    // With a single row the remove key is hidden, so at least one zone always stays.
    QVERIFY(a.removerZona().at(0)->isHidden());
    QVERIFY(a.erro()->isHidden());

    // Choosing a language translates nothing: nobody has confirmed it yet.
    a.botao(QStringLiteral("Nederlands"))->click();
    QVERIFY(a.botao(QStringLiteral("Nederlands"))->isChecked());
    QVERIFY(!a.botao(QStringLiteral("Português"))->isChecked());
    QCOMPARE(a.seguinte()->text(), textoSeguinte);
    QCOMPARE(bd.db()->configStr("idioma"), idiomaAntes);
}

void TesteSetupWizardDialog::navegacaoGuardaValores()
{
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    a.seguinte()->click();
    QCOMPARE(a.passo(), 1);
    QCOMPARE(a.rotuloPasso(), QStringLiteral("Passo 2 de 3   /   Step 2 of 3   /   Stap 2 van 3"));
    QVERIFY(!a.voltar()->isHidden());
    a.utilizador("Ana", "1234", "1234");
    a.seguinte()->click();
    QCOMPARE(a.passo(), 2);
    QCOMPARE(a.rotuloPasso(), QStringLiteral("Passo 3 de 3   /   Step 3 of 3   /   Stap 3 van 3"));
    QCOMPARE(a.seguinte()->text(), textoConcluir);
    a.zonas({{"Bar", 3}, {"Terraço", 5}});

    // Going back keeps what was typed; the confirmation field still holds its PIN.
    a.voltar()->click();
    QCOMPARE(a.passo(), 1);
    QCOMPARE(a.seguinte()->text(), textoSeguinte);
    QCOMPARE(a.camposUtilizador().at(0)->text(), QStringLiteral("Ana"));
    QCOMPARE(a.camposUtilizador().at(2)->text(), QStringLiteral("1234"));
    a.voltar()->click();
    QCOMPARE(a.passo(), 0);
    QVERIFY(a.voltar()->isHidden());
    // Two Next clicks return to step 3 because step 2 still holds a valid user, and the zones
    // typed earlier are still there.
    a.seguinte()->click();
    a.seguinte()->click();
    QCOMPARE(a.nomesZona().size(), 2);
    QCOMPARE(a.nomesZona().at(1)->text(), QStringLiteral("Terraço"));
    QCOMPARE(a.mesasZona().at(1)->value(), 5);
}

void TesteSetupWizardDialog::tocarNosCamposAbreTeclados_data()
{
    QTest::addColumn<int>("passo");
    QTest::addColumn<int>("campo");
    QTest::addColumn<QString>("classe");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("nome") << 1 << 0 << "AlfanumericoKeypadDialog" << "Nome  /  Name  /  Naam";
    QTest::newRow("PIN") << 1 << 1 << "TextoNumericoDialog" << "PIN de acesso  /  Access PIN  /  Toegangs-PIN";
    QTest::newRow("confirmação") << 1 << 2 << "TextoNumericoDialog"
                                 << "Confirmar PIN  /  Confirm PIN  /  PIN bevestigen";
    QTest::newRow("zona") << 2 << 0 << "AlfanumericoKeypadDialog" << "Zona  /  Zone";
}

void TesteSetupWizardDialog::tocarNosCamposAbreTeclados()
{
    QFETCH(int, passo);
    QFETCH(int, campo);
    QFETCH(QString, classe);
    QFETCH(QString, titulo);
    BdTeste bd;
    // Records the dialogs opened while it lives, read back by quantos() and ultimo().
    GuiaoDialogos guiao;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    // Step 1 uses the user fields by index; step 2 uses the first zone name.
    QLineEdit *alvo = (passo == 1 ? a.camposUtilizador() : a.nomesZona()).at(campo);
    QTest::mouseClick(alvo, Qt::LeftButton);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().classe, classe);
    QCOMPARE(guiao.ultimo().titulo, titulo);
}

void TesteSetupWizardDialog::camposPinSoDigitosAteDez()
{
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    for (int i : {1, 2}) {
        QLineEdit *campo = a.camposUtilizador().at(i);
        QCOMPARE(campo->echoMode(), QLineEdit::Password);
        // Letters and the space are refused and digits stop at ten: of the eleven digits typed,
        // the last '1' is dropped, leaving 1234567890.
        QTest::keyClicks(campo, "12a3 45678901");
        QCOMPARE(campo->text(), QStringLiteral("1234567890"));
    }
}

void TesteSetupWizardDialog::verificacoesDoPasso2_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("confirmacao");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("nome em branco") << "   " << "1234" << "1234" << erroNome;
    // The name is checked before the PIN, so a blank name with a short PIN reports the name.
    QTest::newRow("nome em branco e PIN curto") << "" << "12" << "" << erroNome;
    QTest::newRow("PIN de 3 dígitos") << "Ana" << "123" << "123" << erroPin;
    QTest::newRow("PIN vazio") << "Ana" << "" << "" << erroPin;
    QTest::newRow("confirmação diferente") << "Ana" << "1234" << "4321" << erroPinsDiferentes;
    QTest::newRow("PIN de 4 dígitos") << "Ana" << "1234" << "1234" << QString();
    QTest::newRow("PIN de 10 dígitos") << "Ana" << "1234567890" << "1234567890" << QString();
    // Both name and PIN are trimmed before the checks, so " 98765 " matches "98765".
    QTest::newRow("espaços à volta") << " Ana " << " 98765 " << "98765" << QString();
}

void TesteSetupWizardDialog::verificacoesDoPasso2()
{
    QFETCH(QString, nome);
    QFETCH(QString, pin);
    QFETCH(QString, confirmacao);
    QFETCH(QString, mensagem);
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    a.seguinte()->click();
    a.utilizador(nome, pin, confirmacao);
    a.seguinte()->click();
    QCOMPARE(a.passo(), mensagem.isEmpty() ? 2 : 1);
    QCOMPARE(a.erro()->isHidden(), mensagem.isEmpty());
    QCOMPARE(a.erro()->text(), mensagem);
    // Step 2 writes nothing: the seeded user keeps its name whether the step passed or not.
    QCOMPARE(bd.valor("SELECT nome FROM utilizadores").toString(), QStringLiteral("Gerente"));
}

void TesteSetupWizardDialog::linhasDeZona()
{
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    a.botao(QStringLiteral("➕  Adicionar zona  /  Add zone  /  Zone toevoegen"))->click();
    QCOMPARE(a.nomesZona().size(), 2);
    QCOMPARE(a.nomesZona().at(1)->text(), QString());
    // A new row starts with no name and four tables, within 0 to 60.
    QCOMPARE(a.mesasZona().at(1)->value(), 4);
    QCOMPARE(a.mesasZona().at(1)->minimum(), 0);
    QCOMPARE(a.mesasZona().at(1)->maximum(), 60);
    for (QPushButton *b : a.removerZona())
        QVERIFY(!b->isHidden());

    // Removing the first row leaves the empty one just added, and with one row the remove key
    // hides again.
    a.removerZona().at(0)->click(); // the "Salão" row
    QCOMPARE(a.nomesZona().size(), 1);
    QCOMPARE(a.nomesZona().at(0)->text(), QString());
    QVERIFY(a.removerZona().at(0)->isHidden());

    // A zone with no tables is still a zone.
    a.seguinte()->click();
    a.utilizador("Ana", "1234", "1234");
    a.seguinte()->click();
    // A zone with 0 tables and one at the 60 maximum; the name is stored trimmed.
    a.zonas({{"  Pátio  ", 0}, {"Bar", 60}});
    a.seguinte()->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const QList<ZonaInfo> zonas = bd.db()->listarZonasInfo();
    QCOMPARE(zonas.size(), 2);
    QCOMPARE(zonas.at(0).nome, QStringLiteral("Pátio"));
    QCOMPARE(zonas.at(0).nMesas, 0);
    QCOMPARE(zonas.at(1).nMesas, 60);
}

// Each added zone row keeps the height it asks for: the dialog grows with
// the rows instead of squeezing them.
void TesteSetupWizardDialog::linhasGuardamAAlturaAoAdicionar()
{
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonas());
    for (int zonas = 2; zonas <= 6; ++zonas) {
        a.botao(QStringLiteral("➕  Adicionar zona  /  Add zone  /  Zone toevoegen"))->click();
        // Layout runs on events, so sizes are read only after they are processed.
        QCoreApplication::processEvents();
        QCOMPARE(a.nomesZona().size(), zonas);
        for (int i = 0; i < zonas; ++i) {
            QWidget *linha = a.nomesZona().at(i)->parentWidget();
            QVERIFY2(linha->height() == linha->sizeHint().height(),
                     qPrintable(QString("%1 zones, row %2: %3 px, asks %4 px")
                                    .arg(zonas).arg(i + 1).arg(linha->height()).arg(linha->sizeHint().height())));
        }
    }
}

// The message under the rows takes room of its own: the rows, four to six of
// them, keep the height they ask for and their names stay whole.
void TesteSetupWizardDialog::linhasGuardamAAlturaComAMensagem_data()
{
    QTest::addColumn<int>("zonas");
    QTest::newRow("4 zonas") << 4;
    QTest::newRow("5 zonas") << 5;
    QTest::newRow("6 zonas") << 6;
}

void TesteSetupWizardDialog::linhasGuardamAAlturaComAMensagem()
{
    QFETCH(int, zonas);
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonas());
    // Only the first row is named; the blank ones make the finish refuse and show the message
    // under the rows.
    QList<std::pair<QString, int>> lista{{QStringLiteral("Esplanada coberta junto ao jardim norte"), 4}};
    for (int i = 1; i < zonas; ++i)
        lista.append({QString(), 4}); // blank: the finish answers with the message
    a.zonas(lista);
    QCoreApplication::processEvents();
    a.seguinte()->click();
    QCoreApplication::processEvents();
    QCOMPARE(a.erro()->text(), erroZonaSemNome);
    QVERIFY(a.erro()->isVisible());
    for (int i = 0; i < zonas; ++i) {
        QWidget *linha = a.nomesZona().at(i)->parentWidget();
        QVERIFY2(linha->height() == linha->sizeHint().height(),
                 qPrintable(QString("row %1: %2 px, asks %3 px").arg(i + 1).arg(linha->height())
                                .arg(linha->sizeHint().height())));
    }
    // The message itself must be tall enough for its wrapped text at its width.
    QVERIFY(a.erro()->height() >= a.erro()->heightForWidth(a.erro()->width()));
}

// The table count's step buttons show a light mark on the dark field: the
// dialog's sheet would leave the toolkit's arrows dark on dark.
void TesteSetupWizardDialog::botoesDasMesasVisiveis()
{
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonas());
    QSpinBox *mesas = a.mesasZona().constFirst();
    const QImage imagem = mesas->grab().toImage();
    int claros = 0;
    // Only the right quarter is scanned, where the step buttons sit: for a spin box 120 px wide,
    // columns 90 to 119.
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = imagem.width() * 3 / 4; x < imagem.width(); ++x)
            claros += QColor(imagem.pixel(x, y)).lightness() > 128;
    QVERIFY2(claros > 0, "no mark on the step buttons");
}

void TesteSetupWizardDialog::simbolosDasMesasInteiros_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// The plus and the minus of the table count each show whole inside their
// step button, a cross as wide as it is tall and a flat bar; so does the ✕ of
// the remove key.
void TesteSetupWizardDialog::simbolosDasMesasInteiros()
{
    QFETCH(QSize, tamanho);
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonasEm(tamanho, "pt"));
    // Two rows, because the remove key is hidden with one.
    a.linhas(2);
    QPushButton *remover = a.removerZona().constFirst();
    QVERIFY(remover->isVisible());
    // The search leaves out a 2 px ring, and the mark must also keep clear of the next pixel, so a
    // mark touching 3 px of the edge counts as cut; it must be at least 5 px wide and square
    // within 1 px.
    const QRect xis = marcaClara(remover->grab().toImage(), remover->rect().adjusted(2, 2, -2, -2));
    QVERIFY2(remover->rect().adjusted(3, 3, -3, -3).contains(xis) && xis.width() >= 5
                 && qAbs(xis.width() - xis.height()) <= 1,
             qPrintable(QDebug::toString(xis) + " in " + QDebug::toString(remover->rect())));

    QSpinBox *mesas = a.mesasZona().constFirst();
    // A value strictly inside the range keeps both step buttons enabled, matching the stepEnabled
    // given to the style below.
    QVERIFY(mesas->value() > mesas->minimum() && mesas->value() < mesas->maximum());
    const QImage imagem = mesas->grab().toImage();
    QStyleOptionSpinBox opcao;
    // The option is built as the spin box paints itself, so the style answers the same rectangle
    // for each step button.
    opcao.initFrom(mesas);
    opcao.buttonSymbols = mesas->buttonSymbols();
    opcao.frame = mesas->hasFrame();
    opcao.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame
                        | QStyle::SC_SpinBoxEditField;
    opcao.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    for (const QStyle::SubControl botao : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect caixa = mesas->style()->subControlRect(QStyle::CC_SpinBox, &opcao, botao, mesas);
        const QRect marca = marcaClara(imagem, caixa);
        const QString onde = QStringLiteral("%1 in %2").arg(QDebug::toString(marca), QDebug::toString(caixa));
        QVERIFY2(!marca.isEmpty(), qPrintable(onde));
        QVERIFY2(caixa.adjusted(1, 1, -1, -1).contains(marca), qPrintable("symbol cut: " + onde));
        QVERIFY2(marca.width() >= 5, qPrintable("symbol too narrow: " + onde));
        if (botao == QStyle::SC_SpinBoxUp) {
            QVERIFY2(qAbs(marca.width() - marca.height()) <= 1, qPrintable("no cross: " + onde));
            // Lit through the middle both ways.
            const QPoint meio = marca.center();
            // The lit pixels in the row through the centre span the mark's full width, and those
            // in the centre column its full height, which a plus does and a box's outline at its
            // middle would not.
            QCOMPARE(marcaClara(imagem, QRect(marca.left(), meio.y(), marca.width(), 1)).width(), marca.width());
            QCOMPARE(marcaClara(imagem, QRect(meio.x(), marca.top(), 1, marca.height())).height(), marca.height());
        } else {
            // A minus: at most half as tall as it is wide.
            QVERIFY2(marca.height() * 2 <= marca.width(), qPrintable("no bar: " + onde));
        }
    }
}

void TesteSetupWizardDialog::muitasZonasCabemNoEcra_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<int>("zonas");
    QTest::addColumn<bool>("comErro");
    // Two sizes by three languages by four cases, 24 rows; the cases with the error leave the last
    // name blank.
    for (const QSize tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
        for (const char *lingua : {"pt", "en", "nl"}) {
            const QString caso = QStringLiteral("%1x%2 %3").arg(tamanho.width()).arg(tamanho.height()).arg(lingua);
            QTest::addRow("%s, 8 zonas", qPrintable(caso)) << tamanho << lingua << 8 << false;
            QTest::addRow("%s, 12 zonas", qPrintable(caso)) << tamanho << lingua << 12 << false;
            QTest::addRow("%s, 7 zonas e o erro", qPrintable(caso)) << tamanho << lingua << 7 << true;
            QTest::addRow("%s, 40 zonas e o erro", qPrintable(caso)) << tamanho << lingua << 40 << true;
        }
    }
}

// However many zones, the dialog stays on its screen with Back and Finish in
// reach; the rows that do not fit scroll.
void TesteSetupWizardDialog::muitasZonasCabemNoEcra()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    QFETCH(int, zonas);
    QFETCH(bool, comErro);
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonasEm(tamanho, lingua));
    // The screen is taken after showing, since the dialog sits on the one mostrarNasZonasEm chose.
    QScreen *ecra = d.screen();
    a.linhas(zonas);
    for (int i = 0; i < zonas; ++i)
        a.nomesZona().at(i)->setText(comErro && i == zonas - 1 ? QString() : nomeLongo(i + 1));
    if (comErro) {
        a.seguinte()->click();
        QCoreApplication::processEvents();
        QCOMPARE(a.erro()->text(), erroZonaSemNome);
    }
    const QStringList faltas = faltasNoEcra(d, ecra, QTest::currentDataTag());
    QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));

    // Back and Next again must land on step 3 after the refusal, so the refusal does not block
    // leaving the step.
    a.voltar()->click();
    QCOMPARE(a.passo(), 1);
    a.seguinte()->click();
    QCOMPARE(a.passo(), 2);
    if (!comErro)
        return;
    // With the blank name filled, the finish goes through and stores one zone per row.
    a.nomesZona().constLast()->setText(nomeLongo(zonas));
    a.seguinte()->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(bd.contar("zonas"), zonas);
}

void TesteSetupWizardDialog::removerZonasVoltaAoTamanho_data()
{
    PainelTeste::casosDeCaptura(); // each screen size in each language
}

// Rows added and then removed bring the dialog back to the size and place it
// had with that many rows, down to the one it opened with.
void TesteSetupWizardDialog::removerZonasVoltaAoTamanho()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonasEm(tamanho, lingua));
    QScreen *ecra = d.screen();
    // lugares[n - 1] holds the dialog's geometry with n rows, so lugares[0] is the one it opened
    // with.
    const int maximo = 14;
    QList<QRect> lugares{d.frameGeometry()};
    for (int n = 2; n <= maximo; ++n) {
        a.linhas(n);
        lugares << d.frameGeometry();
        QVERIFY2(ecra->availableGeometry().contains(d.frameGeometry()), qPrintable(QString::number(n)));
    }
    // The dialog must have grown with the rows, or the comparisons on the way down would prove
    // nothing.
    QVERIFY(lugares.last().height() > lugares.first().height());
    for (int n = maximo - 1; n >= 1; --n) {
        a.linhas(n);
        // Each count on the way down must give exactly the geometry recorded for it on the way up;
        // with n = 1, the opening one.
        QCOMPARE(d.frameGeometry(), lugares.at(n - 1));
        const QStringList faltas = faltasNoEcra(d, ecra, QStringLiteral("%1 zonas").arg(n));
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));
    }
}

// A row added below the ones in view scrolls into view, ready for its name.
void TesteSetupWizardDialog::linhaNovaAVista()
{
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonasEm(QSize(1024, 768), "pt"));
    auto *area = d.findChild<QScrollArea *>();
    QVERIFY(area);
    for (int n = 2; n <= 20; ++n) {
        a.linhas(n);
        QWidget *nova = a.nomesZona().constLast()->parentWidget();
        // The new row's rectangle in the viewport's own coordinates, so it can be compared with
        // the visible area.
        const QRect noVisor(nova->mapTo(area->viewport(), QPoint(0, 0)), nova->size());
        QVERIFY2(area->viewport()->rect().contains(noVisor),
                 qPrintable(QStringLiteral("%1 zones: row at %2 in %3").arg(n).arg(QDebug::toString(noVisor),
                                                                            QDebug::toString(area->viewport()->rect()))));
    }
}

// Turning the wheel down the rows must not change a table count on the way:
// a count takes the wheel only once it has the focus.
void TesteSetupWizardDialog::rodaSoMudaAsMesasComFoco()
{
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonasEm(QSize(1024, 768), "pt"));
    // Twenty rows make the area scroll, which the wheel needs to move it.
    a.linhas(20);
    QSpinBox *mesas = a.mesasZona().constFirst();
    auto *area = d.findChild<QScrollArea *>();
    QVERIFY(area);
    QScrollBar *barra = area->verticalScrollBar();
    QVERIFY(barra->maximum() > 0);
    // Focus is only given inside the active window, so the focused half of the test needs it.
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(!mesas->hasFocus());
    // A wheel step down over the unfocused first count leaves its 6; the area scrolls in its
    // place.
    RodaTeste::rodarSobre(mesas, -1);
    QCOMPARE(mesas->value(), 6);
    QVERIFY(barra->value() > 0); // the rows scrolled instead
    mesas->setFocus();
    QVERIFY(mesas->hasFocus());
    const int rolagem = barra->value();
    // Once focused the count takes the wheel, 6 to 7, and the rows no longer scroll.
    RodaTeste::rodarSobre(mesas, 1);
    QCOMPARE(mesas->value(), 7);
    QCOMPARE(barra->value(), rolagem);
}

void TesteSetupWizardDialog::capturasDoPasso3_data()
{
    PainelTeste::casosDeCaptura();
}

// Pictures of step 3 on the screen with 1, 8 and 15 zones of the longest
// names, and with the message under 15 of them.
void TesteSetupWizardDialog::capturasDoPasso3()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QVERIFY(a.mostrarNasZonasEm(tamanho, lingua));
    QScreen *ecra = d.screen();
    for (int zonas : {1, 8, 15}) {
        a.linhas(zonas);
        for (int i = 0; i < zonas; ++i)
            a.nomesZona().at(i)->setText(nomeLongo(i + 1));
        capturarNoEcra(d, ecra, QStringLiteral("assistente_zonas%1_%2").arg(zonas)
                                    .arg(PainelTeste::sufixoDeCaptura(tamanho, lingua)));
    }
    // The last of the 15 names is cleared so Finish refuses and the picture shows the message.
    a.nomesZona().constLast()->clear();
    a.seguinte()->click();
    capturarNoEcra(d, ecra, "assistente_zonas15_erro_" + PainelTeste::sufixoDeCaptura(tamanho, lingua));
}

void TesteSetupWizardDialog::cadaPaisInteiroQuandoEscolhido_data()
{
    PainelTeste::casosDeCaptura();
}

// Step 1 on the screen, in each language, with each country chosen in turn:
// the chosen one, drawn bold, shows its name and flag whole, and the
// dialog stays on the screen.
void TesteSetupWizardDialog::cadaPaisInteiroQuandoEscolhido()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    QScreen *ecra = EcrasTeste::ecra(tamanho);
    QVERIFY(ecra);
    BdTeste bd;
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    const QHash<QString, QString> idiomas{{"pt", "Português"}, {"en", "English"}, {"nl", "Nederlands"}};
    // The language is chosen before showing, so the dialog is measured in that language's texts.
    QTest::mouseClick(a.botao(idiomas.value(lingua)), Qt::LeftButton);
    QVERIFY(EcrasTeste::mostrarEm(d, ecra));
    const QStringList paises{QStringLiteral("🇵🇹 Portugal"), QStringLiteral("🇲🇿 Moçambique / Mozambique"),
                             QStringLiteral("🇮🇪 Irlanda / Ireland (Internacional)"),
                             QStringLiteral("🇳🇱 Países Baixos / Netherlands")};
    for (const QString &pais : paises) {
        QPushButton *botao = a.botao(pais);
        QVERIFY(botao);
        QTest::mouseClick(botao, Qt::LeftButton);
        QVERIFY(botao->isChecked());
        QCoreApplication::processEvents();
        const QStringList cortados = textosCortados(&d, pais);
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join('\n')));
        // The sheet draws the chosen one bold, which the check above does
        // not measure: its text and the sheet's padding and border.
        QFont negrito = botao->font();
        negrito.setBold(true);
        // For a bold text 150 px wide this asks 150 + 20 + 4 = 174 px of the button.
        const int precisa = QFontMetrics(negrito).horizontalAdvance(pais) + 2 * 10 + 2 * 2;
        QVERIFY2(botao->width() >= precisa, qPrintable(QStringLiteral("%1: %2 px for %3").arg(pais)
                                                            .arg(botao->width()).arg(precisa)));
        QVERIFY2(ecra->availableGeometry().contains(d.frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(d.frameGeometry().width()).arg(d.frameGeometry().height())));
        QVERIFY(d.rect().contains(QRect(botao->mapTo(&d, QPoint(0, 0)), botao->size())));
        capturarNoEcra(d, ecra, QStringLiteral("assistente_pais%1_%2").arg(paises.indexOf(pais))
                                    .arg(PainelTeste::sufixoDeCaptura(tamanho, lingua)));
    }
}

void TesteSetupWizardDialog::concluirGravaTudo()
{
    BdTeste bd;
    // An e-mail on the seeded user, to show the finish updates that same user rather than adding
    // one.
    bd.exec("UPDATE utilizadores SET email = 'gerente@loja.pt'");
    const int idGerente = bd.valor("SELECT id FROM utilizadores").toInt();
    SetupWizardDialog d(bd.db());
    concluirComoAna(d);

    QCOMPARE(d.result(), int(QDialog::Accepted));
    DatabaseManager *db = bd.db();
    // The finish stores language, module and the mark, and applies module and language right away.
    QCOMPARE(db->configStr("idioma"), QStringLiteral("en"));
    QCOMPARE(db->configStr("fiscal_modulo"), QStringLiteral("MZ"));
    QCOMPARE(db->configStr("setup_concluido"), QStringLiteral("1"));
    QVERIFY(!pendente(*db));
    QCOMPARE(AppFiscal::modulo(), QStringLiteral("MZ"));
    QCOMPARE(I18n::linguaAtual(), QStringLiteral("en"));

    const QList<UtilizadorGestao> utilizadores = db->listarUtilizadoresInfo();
    QCOMPARE(utilizadores.size(), 1);
    const UtilizadorGestao ana = utilizadores.at(0);
    QCOMPARE(ana.id, idGerente);
    QCOMPARE(ana.nome, QStringLiteral("Ana"));
    QCOMPARE(ana.email, QStringLiteral("gerente@loja.pt"));
    QCOMPARE(ana.idioma, QStringLiteral("en"));
    QCOMPARE(ana.papel, QStringLiteral("admin"));
    // The administrator gets every flag and keeps the seeded id and e-mail, with the chosen
    // language.
    QVERIFY(ana.ativo && ana.usaPos && ana.gestorPos && ana.superUser);
    int id = 0;
    QString nome;
    QVERIFY(db->autenticar("1234", id, nome));
    QCOMPARE(id, idGerente);
    // Only checked when the seeded PIN differs from 1234, since otherwise the new PIN would match
    // it.
    if (pinGerente != QLatin1String("1234"))
        QVERIFY(!db->autenticar(pinGerente, id, nome));

    const QList<ZonaInfo> zonas = db->listarZonasInfo();
    QCOMPARE(zonas.size(), 2);
    QCOMPARE(zonas.at(0).nome, QStringLiteral("Sala"));
    QCOMPARE(zonas.at(0).ordem, 0);
    QCOMPARE(zonas.at(1).nome, QStringLiteral("Esplanada"));
    QCOMPARE(zonas.at(1).ordem, 1);
    QStringList mesas;
    for (const MesaInfo &m : db->listarMesasInfo())
        mesas << m.zonaNome + "/" + m.nome;
    // Each zone's tables are named after it and numbered from 1, in the zones' order.
    QCOMPARE(mesas, QStringList({"Sala/Sala 1", "Sala/Sala 2", "Sala/Sala 3", "Sala/Sala 4",
                                 "Esplanada/Esplanada 1", "Esplanada/Esplanada 2"}));
}

void TesteSetupWizardDialog::fecharCedoNaoConfigura()
{
    BdTeste bd;
    {
        SetupWizardDialog d(bd.db());
        Assistente a(d);
        a.botao(QStringLiteral("English"))->click();
        a.seguinte()->click();
        a.utilizador("Ana", "1234", "1234");
        a.seguinte()->click();
        d.show();
        // Escape on step 3 rejects the dialog although steps 1 and 2 were valid.
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }
    // Nothing was stored: the mark stays "0" and the seeded user keeps its name.
    QCOMPARE(bd.db()->configStr("setup_concluido"), QStringLiteral("0"));
    QCOMPARE(bd.valor("SELECT nome FROM utilizadores").toString(), QStringLiteral("Gerente"));
    // The stored "0" survives a new start, so the wizard comes back.
    QVERIFY(bd.religar());
    QVERIFY(pendente(*bd.db()));
}

void TesteSetupWizardDialog::falhasAoConcluir_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("quando");
    QTest::addColumn<QString>("zona");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<int>("passo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<bool>("administrador");
    QTest::addColumn<bool>("zonasNovas");

    // A refused finish writes nothing: not the language, the module, the
    // administrator, a zone or the mark.
    QTest::newRow("zona sem nome") << "" << "" << "  " << "1234" << 2 << erroZonaSemNome << "pt" << "PT"
                                   << false << false;
    // 5678 is the PIN of Zé, inserted below, so the finish is refused and the wizard returns to
    // step 2.
    QTest::newRow("PIN de outro utilizador") << "" << "" << "Sala" << "5678" << 1
                                             << "This PIN is already in use." << "pt" << "PT" << false << false;
    QTest::newRow("gravar o utilizador falha") << "utilizadores" << "" << "Sala" << "1234" << 1
                                               << "escrita recusada" << "pt" << "PT" << false << false;
    QTest::newRow("gravar as zonas falha") << "zonas" << "" << "Sala" << "1234" << 2 << "escrita recusada"
                                           << "pt" << "PT" << false << false;
    // Only the fiscal_modulo key fails, and the wizard returns to step 1, where the module is
    // chosen.
    QTest::newRow("gravar o módulo falha") << "config" << "WHEN NEW.chave = 'fiscal_modulo'" << "Sala" << "1234"
                                           << 0 << "escrita recusada" << "pt" << "PT" << false << false;
    // Only the mark's write fails, after everything else, and still nothing of the rest remains
    // stored.
    QTest::newRow("gravar a marca de concluído falha")
        << "config" << "WHEN NEW.chave = 'setup_concluido'" << "Sala" << "1234" << 2 << "escrita recusada" << "pt"
        << "PT" << false << false;
}

void TesteSetupWizardDialog::falhasAoConcluir()
{
    QFETCH(QString, tabela);
    QFETCH(QString, quando);
    QFETCH(QString, zona);
    QFETCH(QString, pin);
    QFETCH(int, passo);
    QFETCH(QString, mensagem);
    QFETCH(QString, idioma);
    QFETCH(QString, modulo);
    QFETCH(bool, administrador);
    QFETCH(bool, zonasNovas);
    BdTeste bd;
    bd.exec("INSERT INTO utilizadores (nome, pin_code, ativo, usa_pos) VALUES ('Zé', '5678', 1, 1)");
    if (!tabela.isEmpty())
        armadilha(bd, tabela, quando);
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    a.preencherEConcluir("English", "🇲🇿 Moçambique / Mozambique", "Ana", pin, {{zona, 4}});

    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(a.passo(), passo);
    QVERIFY(!a.erro()->isHidden());
    QVERIFY2(a.erro()->text().contains(mensagem), qPrintable(a.erro()->text()));
    // The second argument is the default when the key is absent, so "pt" here means the language
    // was not written.
    QCOMPARE(bd.db()->configStr("idioma", "pt"), idioma);
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), modulo);
    QCOMPARE(bd.valor("SELECT count(*) FROM utilizadores WHERE nome = 'Ana'").toInt(), administrador ? 1 : 0);
    QCOMPARE(bd.valor("SELECT count(*) FROM zonas WHERE nome = 'Sala'").toInt(), zonasNovas ? 1 : 0);
    QCOMPARE(bd.db()->configStr("setup_concluido"), QStringLiteral("0"));

    // Mended, the same finish goes through.
    if (tabela.isEmpty())
        return;
    desarmar(bd, tabela);
    // Next is clicked from the step the refusal left until Finish: three clicks from step 1, one
    // from step 3.
    for (int i = a.passo(); i <= 2; ++i)
        a.seguinte()->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(bd.db()->configStr("setup_concluido"), QStringLiteral("1"));
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), QStringLiteral("MZ"));
    QCOMPARE(bd.contar("zonas"), 1);
    // The single zone Sala with its four tables.
    QCOMPARE(bd.contar("mesas"), 4);
}

void TesteSetupWizardDialog::novaTentativaAtualizaOMesmoUtilizador_data()
{
    QTest::addColumn<bool>("semUtilizadores");
    QTest::newRow("o gerente semeado") << false;
    QTest::newRow("sem utilizadores, um novo") << true;
}

// Another user that comes first by name after a failed finish must not be
// the one the retry turns into the administrator.
void TesteSetupWizardDialog::novaTentativaAtualizaOMesmoUtilizador()
{
    QFETCH(bool, semUtilizadores);
    BdTeste bd;
    if (semUtilizadores)
        bd.exec("DELETE FROM utilizadores");
    // The zones' writes fail, so the first finish is refused at step 3 after the user step.
    armadilha(bd, "zonas", "");
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    const QVariant gerente = bd.valor("SELECT id FROM utilizadores WHERE nome = 'Gerente'");
    a.preencherEConcluir("Português", "🇵🇹 Portugal", "Zulmira", "1234", zonasAna);
    QCOMPARE(a.passo(), 2);
    // The refused finish left no user renamed.
    QCOMPARE(bd.valor("SELECT count(*) FROM utilizadores WHERE nome = 'Zulmira'").toInt(), 0);
    // Maria sorts before Zulmira, and with no seeded user she is the only user before the retry.
    bd.exec("INSERT INTO utilizadores (nome, pin_code, ativo, usa_pos) VALUES ('Maria', '5678', 1, 1)");

    desarmar(bd, "zonas");
    a.seguinte()->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Zulmira and Maria: either the seeded manager was renamed, or with none a new user was added.
    QCOMPARE(bd.contar("utilizadores"), 2);
    // The seeded manager became the administrator, or with none a new user did.
    QCOMPARE(bd.valor("SELECT count(*) FROM utilizadores WHERE nome = 'Gerente'").toInt(), 0);
    if (!semUtilizadores)
        QCOMPARE(bd.valor("SELECT id FROM utilizadores WHERE nome = 'Zulmira'"), gerente);
    QCOMPARE(bd.valor("SELECT pin_code FROM utilizadores WHERE nome = 'Maria'").toString(), QStringLiteral("5678"));
    // Maria keeps her PIN and gets no role, so the retry did not turn her into the administrator.
    QVERIFY(bd.valor("SELECT papel FROM utilizadores WHERE nome = 'Maria'").isNull());
}

void TesteSetupWizardDialog::moduloBloqueadoComVendas()
{
    BdTeste bd;
    bd.db()->configSet("fiscal_modulo", "NL");
    // A document in the store locks the fiscal module.
    bd.exec("INSERT INTO docs (tipo_doc, numero, d_doc, h_doc, doc_serie, doc_type) "
            "VALUES (1, 1, '2024-05-01', '12:00:00', 'A', 'FS')");
    SetupWizardDialog d(bd.db());
    Assistente a(d);
    QPushButton *nl = a.botao(QStringLiteral("🇳🇱 Países Baixos / Netherlands"));
    QPushButton *pt = a.botao(QStringLiteral("🇵🇹 Portugal"));
    QVERIFY(nl->isChecked());
    // Both country buttons are disabled and the stored NL stays checked; a click on Portugal
    // changes nothing.
    QVERIFY(!nl->isEnabled() && !pt->isEnabled());
    QTest::mouseClick(pt, Qt::LeftButton);
    QVERIFY(!pt->isChecked());

    a.preencherEConcluir("English", "🇵🇹 Portugal", "Ana", "1234", zonasAna);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // The finish goes through with English, but the module stays NL in the store and in AppFiscal.
    QCOMPARE(bd.db()->configStr("fiscal_modulo"), QStringLiteral("NL"));
    QCOMPARE(AppFiscal::modulo(), QStringLiteral("NL"));
}

void TesteSetupWizardDialog::arranqueMostraAssistenteSoSemConfiguracao_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<bool>("mostra");
    QTest::newRow("\"1\"") << QVariant("1") << false;
    QTest::newRow("\"0\" (base nova)") << QVariant("0") << true;
    // Only the exact text "1" marks the wizard done; " 1", empty and absent all count as pending.
    QTest::newRow("\" 1\"") << QVariant(" 1") << true;
    QTest::newRow("vazio") << QVariant("") << true;
    QTest::newRow("ausente") << QVariant() << true;
}

void TesteSetupWizardDialog::arranqueMostraAssistenteSoSemConfiguracao()
{
    QFETCH(QVariant, valor);
    QFETCH(bool, mostra);
    BdTeste bd;
    // An invalid QVariant stands for the row being deleted outright, the "ausente" case.
    if (valor.isValid())
        bd.db()->configSet("setup_concluido", valor.toString());
    else
        bd.exec("DELETE FROM config WHERE chave = 'setup_concluido'");
    GuiaoDialogos guiao;
    oferecer(bd.db());
    QCOMPARE(guiao.quantos(), mostra ? 1 : 0);
    if (mostra)
        QCOMPARE(guiao.ultimo().classe, QStringLiteral("SetupWizardDialog"));
}

void TesteSetupWizardDialog::arranqueRecarregaSoQuandoAceite_data()
{
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("modulo");
    QTest::newRow("aceite") << int(QDialog::Accepted) << "nl" << "IE";
    QTest::newRow("fechado") << int(QDialog::Rejected) << "pt" << "PT";
}

void TesteSetupWizardDialog::arranqueRecarregaSoQuandoAceite()
{
    QFETCH(int, resultado);
    QFETCH(QString, lingua);
    QFETCH(QString, modulo);
    BdTeste bd;
    GuiaoDialogos guiao;
    // The handler answers the next dialog without showing it: it writes Dutch and IE, then returns
    // the chosen result.
    guiao.seguinte([&bd, resultado](QDialog &) {
        bd.db()->configSet("idioma", "nl");
        bd.db()->configSet("fiscal_modulo", "IE");
        return resultado;
    });
    oferecer(bd.db());
    // Language and module are reloaded only on Accepted; when rejected they stay at pt and PT from
    // init.
    QCOMPARE(I18n::linguaAtual(), lingua);
    QCOMPARE(AppFiscal::modulo(), modulo);
}

void TesteSetupWizardDialog::arranqueComAssistenteConcluido()
{
    BdTeste bd;
    GuiaoDialogos guiao;
    // The real wizard is driven inside the start and its own result handed back.
    guiao.seguinte([](QDialog &d) {
        concluirComoAna(static_cast<SetupWizardDialog &>(d));
        return d.result();
    });
    oferecer(bd.db());
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(I18n::linguaAtual(), QStringLiteral("en"));
    QCOMPARE(AppFiscal::modulo(), QStringLiteral("MZ"));
    // Mozambique's currency and English translations are already in use after the same start.
    QCOMPARE(AppFiscal::moeda(), QStringLiteral("MT "));
    QCOMPARE(t("erro.pin_em_uso"), QStringLiteral("This PIN is already in use."));
    // The next start goes straight to the main window.
    QVERIFY(bd.religar());
    oferecer(bd.db());
    // After reconnecting, the stored mark keeps the start from opening the wizard again, so the
    // count stays 1.
    QCOMPARE(guiao.quantos(), 1);
}

QTEST_MAIN(TesteSetupWizardDialog)
#include "tst_SetupWizardDialog.moc"
