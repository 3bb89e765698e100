/*
 * Tests the till's amount pad: how touch keys, the keyboard and a long press on the decimal key
 * build the amount and its display, when confirming accepts or raises a warning, the reason field
 * and its keypad, and where the keys sit for subtitles of several lengths. The helpers find the
 * display and the reason field through PainelTeste, and they drive the decimal key's own QTimer by
 * hand, so a long press needs no real waiting. Tests that expect a box build a GuiaoDialogos
 * before acting. Afterwards they read its count and its last record.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "CaixaValorDialog.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "MainWindow.h"
#include "NumericKeypadDialog.h"
#include "PainelTeste.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// The amount as the pad shows it: the one label that starts with the currency.
QString visor(CaixaValorDialog &pad)
{
    // Scans the pad's label texts in order and returns the first that starts with the currency,
    // such as "€12,00" under the PT module.
    for (const QString &texto : PainelTeste::rotulos(pad)) {
        if (texto.startsWith(AppFiscal::moeda()))
            return texto;
    }
    // An empty string when no label starts with the currency, so a QCOMPARE against the expected
    // display fails and shows the empty text.
    return QString();
}

QLineEdit *campoMotivo(CaixaValorDialog &pad)
{
    QWidget *painel = PainelTeste::painel(pad);
    // Null when the pad has no panel or its panel holds no line edit. semTalaoNoEcra's sibling
    // semMotivoNaoHaCampo counts on that null. Callers that use setText on the result build the
    // pad with the reason flag set.
    return painel ? painel->findChild<QLineEdit *>() : nullptr;
}

// The decimal key's long-press timer runs out now: its timeout is handed to
// it as its own event, as the event loop hands it once the interval has
// passed, so no time is waited and a loaded machine changes nothing.
void esgotar(QTimer *temporizador)
{
    // The event carries the timer's own id, and sendEvent delivers it at once. QTimer treats it as
    // its timeout, so a single-shot timer stops just as it would after its interval.
    QTimerEvent fim(temporizador->timerId());
    QCoreApplication::sendEvent(temporizador, &fim);
}

// Holds the decimal key down and lets it go: a long press once its timer has
// run out, a short one while the timer still runs. False when the key or its
// timer is missing, or the timer did not run as asked.
bool premirPonto(QPushButton *ponto, bool longa)
{
    // A missing key, or a key with no child QTimer, returns false without pressing anything.
    auto *temporizador = ponto ? ponto->findChild<QTimer *>() : nullptr;
    if (!temporizador)
        return false;
    QTest::mousePress(ponto, Qt::LeftButton);
    // The press must start the timer. A short press is judged only on this.
    bool comoPedido = temporizador->isActive();
    if (longa) {
        // A long press expires the timer while the key is still down, and the timer must have
        // stopped before the key is released.
        esgotar(temporizador);
        comoPedido = comoPedido && !temporizador->isActive();
    }
    // The key is released in both cases, so the next token starts from a key that is up.
    QTest::mouseRelease(ponto, Qt::LeftButton);
    return comoPedido;
}

// Touch keys by their labels: digits and "00" clicked, "." pressed briefly,
// "<" the delete key, "C" a long press on ".". False when a press on "." did
// not run as asked.
bool tocar(CaixaValorDialog &pad, const QString &teclas)
{
    // Tokens are split on spaces and empty ones are skipped, so "" presses no key; the "novo" row
    // relies on that.
    for (const QString &tecla : teclas.split(' ', Qt::SkipEmptyParts)) {
        if (tecla == "<") {
            PainelTeste::botao(pad, t("caixa.apagar"))->click();
        } else if (tecla == "." || tecla == "C") {
            // Stops at the first decimal press that did not run as asked, so the caller's QVERIFY
            // fails there rather than at a later comparison.
            if (!premirPonto(PainelTeste::botao(pad, "."), tecla == "C"))
                return false;
        } else if (tecla == "00") {
            PainelTeste::botao(pad, "00")->click();
        } else {
            // Any other token is clicked one digit at a time: "9999999" is seven clicks on "9",
            // while "00" has its own key.
            for (const QChar digito : tecla)
                PainelTeste::botao(pad, QString(digito))->click();
        }
    }
    return true;
}
}

class TesteCaixaValorDialog : public QObject
{
    Q_OBJECT
private slots:
    void eurEscreveMoedaEVirgula_data();
    void eurEscreveMoedaEVirgula();
    void teclasDeToque_data();
    void teclasDeToque();
    void pressaoLongaDe450ms();
    void teclado_data();
    void teclado();
    void escapeRejeita();
    void zeroSoQuandoPermitido_data();
    void zeroSoQuandoPermitido();
    void motivoObrigatorio_data();
    void motivoObrigatorio();
    void campoDeMotivoAbreTeclado();
    void semMotivoNaoHaCampo();
    void teclasInteirasESeparadas_data();
    void teclasInteirasESeparadas();
    void valorMaximoCabe();
    void capturas_data();
    void capturas();
};

void TesteCaixaValorDialog::eurEscreveMoedaEVirgula_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("texto");
    // Under PT the euro sign comes first with no space, even before a minus, and the comma is the
    // decimal mark. Under MZ, "MT " leads.
    QTest::newRow("negativo depois do simbolo") << "PT" << -5.0 << "€-5,00";
    QTest::newRow("sem agrupar milhares") << "PT" << 1234567.891 << "€1234567,89";
    QTest::newRow("zero") << "PT" << 0.0 << "€0,00";
    QTest::newRow("metical") << "MZ" << 12.5 << "MT 12,50";
}

void TesteCaixaValorDialog::eurEscreveMoedaEVirgula()
{
    QFETCH(QString, modulo);
    QFETCH(double, valor);
    QFETCH(QString, texto);
    BdTeste bd;
    // eur() reads the module only after AppFiscal::init has read the new setting.
    bd.db()->configSet("fiscal_modulo", modulo);
    AppFiscal::init(bd.db());
    QCOMPARE(eur(valor), texto);
    // PT is put back and read again, since the other tests compare displays written with "€".
    bd.db()->configSet("fiscal_modulo", "PT");
    AppFiscal::init(bd.db());
}

void TesteCaixaValorDialog::teclasDeToque_data()
{
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<double>("valor");
    QTest::newRow("novo") << "" << "€0,00" << 0.0;
    QTest::newRow("inteiro") << "1 2" << "€12,00" << 12.0;
    // Decimal places show as typed, not padded: ". 5" reads €0,5, while the value is still 0.50.
    QTest::newRow("ponto e cinco") << ". 5" << "€0,5" << 0.50;
    QTest::newRow("ponto e 00") << ". 00" << "€0,00" << 0.0;
    // "00" after one decimal digit fills the second place: 3.5 becomes €3,50.
    QTest::newRow("00 completa as casas") << "3 . 5 00" << "€3,50" << 3.50;
    QTest::newRow("terceira casa ignorada") << "1 2 . 3 4 5" << "€12,34" << 12.34;
    // With "12." the first delete leaves decimal mode and the second removes the 2, leaving €1,00.
    QTest::newRow("apagar sai do modo decimal") << "1 2 . < <" << "€1,00" << 1.0;
    QTest::newRow("apagar a ultima casa") << "7 . 2 5 <" << "€7,2" << 7.20;
    // These rows pin the keys' edges. 9999999 followed by 9 would be 99999999 and is refused,
    // while 9999998 followed by 9 gives 99999989. 99999 followed by 00 stays put, while 99998
    // followed by 00 gives 9999800.
    QTest::newRow("9999999 nao aceita mais") << "9999999 9" << "€9999999,00" << 9999999.0;
    QTest::newRow("9999998 aceita oito digitos") << "9999998 9" << "€99999989,00" << 99999989.0;
    QTest::newRow("00 sobre 99999 nada faz") << "99999 00" << "€99999,00" << 99999.0;
    QTest::newRow("00 sobre 99998") << "99998 00" << "€9999800,00" << 9999800.0;
    // The long press clears both the amount and decimal mode, so a 3 typed next is read as €3,00.
    QTest::newRow("pressao longa limpa") << "1 2 . 5 C" << "€0,00" << 0.0;
    QTest::newRow("pressao longa nao entra em decimal") << "1 2 C 3" << "€3,00" << 3.0;
}

void TesteCaixaValorDialog::teclasDeToque()
{
    QFETCH(QString, teclas);
    QFETCH(QString, mostrado);
    QFETCH(double, valor);
    CaixaValorDialog pad("Sangria", "sub", false, nullptr, false);
    QVERIFY(tocar(pad, teclas));
    QCOMPARE(visor(pad), mostrado);
    QCOMPARE(pad.valor(), valor);
}

// The long press is the decimal key held for 450 ms, timed by the key's own
// single-shot timer: let go before it runs out, the key is the decimal
// point; once it runs out the amount is cleared with the key still down,
// and letting go adds nothing.
void TesteCaixaValorDialog::pressaoLongaDe450ms()
{
    CaixaValorDialog pad("Sangria", "sub", false, nullptr, false);
    QPushButton *ponto = PainelTeste::botao(pad, ".");
    QVERIFY(ponto);
    auto *temporizador = ponto->findChild<QTimer *>();
    QVERIFY(temporizador);
    // The long press is defined as one single-shot run of 450 ms.
    QCOMPARE(temporizador->interval(), 450);
    QVERIFY(temporizador->isSingleShot());
    QVERIFY(tocar(pad, "1 2"));

    QTest::mousePress(ponto, Qt::LeftButton);
    // While the key is held and the timer still runs, the display is unchanged. Only the release
    // makes the decimal point, so the 5 that follows reads €12,5.
    QVERIFY(temporizador->isActive());
    QCOMPARE(visor(pad), QString("€12,00"));
    QTest::mouseRelease(ponto, Qt::LeftButton);
    QVERIFY(!temporizador->isActive());
    QVERIFY(tocar(pad, "5"));
    QCOMPARE(visor(pad), QString("€12,5"));

    QTest::mousePress(ponto, Qt::LeftButton);
    QVERIFY(temporizador->isActive());
    // The amount is cleared while the key is still down. The release adds nothing, and the 3 lands
    // in whole units.
    esgotar(temporizador);
    QVERIFY(!temporizador->isActive());
    QCOMPARE(visor(pad), QString("€0,00"));
    QTest::mouseRelease(ponto, Qt::LeftButton);
    QVERIFY(tocar(pad, "3"));
    QCOMPARE(visor(pad), QString("€3,00"));
    QCOMPARE(pad.valor(), 3.0);
}

void TesteCaixaValorDialog::teclado_data()
{
    QTest::addColumn<QList<int>>("teclas");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<double>("valor");
    // Comma and period both act as the decimal point. Delete and C clear the amount, while A and
    // minus are ignored.
    QTest::newRow("virgula") << QList<int>{Qt::Key_1, Qt::Key_Comma, Qt::Key_5} << "€1,5" << 1.5;
    QTest::newRow("ponto") << QList<int>{Qt::Key_4, Qt::Key_Period, Qt::Key_0, Qt::Key_9} << "€4,09" << 4.09;
    QTest::newRow("backspace") << QList<int>{Qt::Key_1, Qt::Key_2, Qt::Key_Backspace} << "€1,00" << 1.0;
    QTest::newRow("delete limpa") << QList<int>{Qt::Key_8, Qt::Key_Period, Qt::Key_Delete} << "€0,00" << 0.0;
    QTest::newRow("c limpa") << QList<int>{Qt::Key_8, Qt::Key_C, Qt::Key_2} << "€2,00" << 2.0;
    QTest::newRow("outras teclas nada fazem") << QList<int>{Qt::Key_3, Qt::Key_A, Qt::Key_Minus} << "€3,00" << 3.0;
}

void TesteCaixaValorDialog::teclado()
{
    QFETCH(QList<int>, teclas);
    QFETCH(QString, mostrado);
    QFETCH(double, valor);
    CaixaValorDialog pad("Sangria", QString(), false, nullptr, false);
    for (const int tecla : teclas)
        QTest::keyClick(&pad, Qt::Key(tecla));
    QCOMPARE(visor(pad), mostrado);
    QCOMPARE(pad.valor(), valor);

    GuiaoDialogos guiao;
    // Return confirms. A positive amount is accepted with no box. A zero one is refused with one
    // box, because this pad is built with zero not allowed.
    QTest::keyClick(&pad, Qt::Key_Return);
    QCOMPARE(pad.result(), valor > 0 ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(guiao.quantos(), valor > 0 ? 0 : 1);
}

void TesteCaixaValorDialog::escapeRejeita()
{
    // Here zero is allowed and 5 is typed, so the rejection comes from Escape alone, which also
    // hides the pad.
    CaixaValorDialog pad("Sangria", QString(), false, nullptr, true);
    pad.show();
    QTest::keyClick(&pad, Qt::Key_5);
    QTest::keyClick(&pad, Qt::Key_Escape);
    QCOMPARE(pad.result(), int(QDialog::Rejected));
    QVERIFY(!pad.isVisible());
}

void TesteCaixaValorDialog::zeroSoQuandoPermitido_data()
{
    QTest::addColumn<bool>("permitirZero");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<bool>("aceite");
    QTest::newRow("zero permitido") << true << "" << true;
    QTest::newRow("zero recusado") << false << "" << false;
    // ". 00" is still zero and is refused. ". 0 1" is one cent, which is above zero and accepted.
    QTest::newRow("zero com casas recusado") << false << ". 00" << false;
    QTest::newRow("um centimo aceite") << false << ". 0 1" << true;
}

void TesteCaixaValorDialog::zeroSoQuandoPermitido()
{
    QFETCH(bool, permitirZero);
    QFETCH(QString, teclas);
    QFETCH(bool, aceite);
    GuiaoDialogos guiao;
    CaixaValorDialog pad("Abrir Caixa", QString(), false, nullptr, permitirZero);
    QVERIFY(tocar(pad, teclas));
    PainelTeste::botao(pad, t("caixa.confirmar"))->click();
    QCOMPARE(pad.result() == QDialog::Accepted, aceite);
    if (aceite) {
        QCOMPARE(guiao.quantos(), 0);
        return;
    }
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, t("caixa.valor_titulo"));
    QCOMPARE(guiao.ultimo().texto, t("caixa.valor_msg"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
}

void TesteCaixaValorDialog::motivoObrigatorio_data()
{
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("aviso");
    QTest::addColumn<QString>("motivo");
    // The amount is checked before the reason: with nothing typed, the amount warning appears even
    // though the reason is empty.
    QTest::newRow("valor vem antes do motivo") << "" << "" << "caixa.valor_msg" << "";
    QTest::newRow("motivo vazio") << "" << "5" << "caixa.motivo_msg" << "";
    // A reason of spaces alone counts as empty. A reason with content comes back trimmed, as
    // "Gás".
    QTest::newRow("motivo so de espacos") << "   " << "5" << "caixa.motivo_msg" << "";
    QTest::newRow("motivo aparado") << "  Gás  " << "5" << "" << "Gás";
}

void TesteCaixaValorDialog::motivoObrigatorio()
{
    QFETCH(QString, escrito);
    QFETCH(QString, teclas);
    QFETCH(QString, aviso);
    QFETCH(QString, motivo);
    GuiaoDialogos guiao;
    CaixaValorDialog pad("Saída", "sub", true, nullptr, false);
    campoMotivo(pad)->setText(escrito);
    QVERIFY(tocar(pad, teclas));
    // Enter on the keypad confirms the same way Return does.
    QTest::keyClick(&pad, Qt::Key_Enter);
    QCOMPARE(pad.motivo(), motivo);
    if (aviso.isEmpty()) {
        QCOMPARE(pad.result(), int(QDialog::Accepted));
        QCOMPARE(guiao.quantos(), 0);
        return;
    }
    QCOMPARE(pad.result(), int(QDialog::Rejected));
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().texto, t(aviso));
    // The title follows the warning: the amount title for the amount text, the reason title
    // otherwise.
    QCOMPARE(guiao.ultimo().titulo, t(aviso == "caixa.valor_msg" ? "caixa.valor_titulo" : "caixa.motivo_titulo"));
}

void TesteCaixaValorDialog::campoDeMotivoAbreTeclado()
{
    GuiaoDialogos guiao;
    CaixaValorDialog pad("Saída", "sub", true, nullptr, false);
    QLineEdit *campo = campoMotivo(pad);
    QVERIFY(campo);
    QCOMPARE(campo->maxLength(), 255);
    QCOMPARE(campo->placeholderText(), t("caixa.motivo_placeholder"));
    guiao.seguinte([](QDialog &teclado) {
        // The first dialog is taken to be the alphanumeric keypad; the recorded class is checked
        // after the click.
        auto &alfa = static_cast<AlfanumericoKeypadDialog &>(teclado);
        for (int i = 0; i < 80; ++i)
            alfa.inserirTexto("x");
        alfa.accept();
        return int(QDialog::Accepted);
    });
    // A click on the field opens the keypad, titled with the field's placeholder.
    QTest::mouseClick(campo, Qt::LeftButton);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().classe, QString("AlfanumericoKeypadDialog"));
    QCOMPARE(guiao.ultimo().titulo, t("caixa.motivo_placeholder"));
    // Eighty insertions leave a reason of sixty characters; the test pins this length, not the
    // field's 255.
    QCOMPARE(pad.motivo(), QString(60, 'x'));
}

void TesteCaixaValorDialog::semMotivoNaoHaCampo()
{
    CaixaValorDialog pad("Sangria", QString(), false, nullptr, false);
    QVERIFY(!campoMotivo(pad));
    QCOMPARE(pad.motivo(), QString());
    QCOMPARE(pad.windowTitle(), QString("Sangria"));
    QStringList esperados{"Sangria", "€0,00"};
    // Only the title and the display are labels; an empty subtitle adds none.
    QCOMPARE(PainelTeste::rotulos(pad), esperados); // no subtitle label when it is empty
}

// Subtitles of the three languages, on one line or wrapped onto two: every key
// shows whole inside the panel, at its height and with the grid's 6 px between
// rows.
void TesteCaixaValorDialog::teclasInteirasESeparadas_data()
{
    QTest::addColumn<QString>("subtitulo");
    QTest::addColumn<bool>("pedirMotivo");
    QTest::newRow("sem subtitulo") << "" << false;
    QTest::newRow("pt uma linha") << "Valor a retirar da gaveta e respetivo motivo." << true;
    QTest::newRow("en duas linhas") << "Amount to remove from the drawer and its reason." << true;
    QTest::newRow("nl duas linhas") << "Uit de kassalade te halen bedrag en de bijbehorende reden." << true;
    QTest::newRow("nl duas linhas sem motivo") << "Uit de kassalade te halen bedrag en de bijbehorende reden." << false;
}

void TesteCaixaValorDialog::teclasInteirasESeparadas()
{
    QFETCH(QString, subtitulo);
    QFETCH(bool, pedirMotivo);
    CaixaValorDialog pad("Saída", subtitulo, pedirMotivo, nullptr, false);
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    QWidget *painel = PainelTeste::painel(pad);
    QVERIFY(painel);
    // The dialog is exactly the panel's size, so no key can sit outside the visible scene.
    QCOMPARE(pad.size(), painel->size()); // the scene shows the whole panel
    QList<QRect> teclas;
    for (QPushButton *tecla : painel->findChildren<QPushButton *>()) {
        // Each key's rectangle is taken in panel coordinates, so it can be compared with the
        // panel's rect.
        const QRect r(tecla->mapTo(painel, QPoint(0, 0)), tecla->size());
        QVERIFY2(painel->rect().contains(r), qPrintable(tecla->text()));
        QVERIFY2(tecla->height() >= tecla->minimumHeight(), qPrintable(tecla->text()));
        teclas << r;
    }
    for (const QRect &cima : std::as_const(teclas)) {
        for (const QRect &baixo : std::as_const(teclas)) {
            // Two keys count as one column when their horizontal spans overlap.
            const bool mesmaColuna = cima.left() < baixo.right() && baixo.left() < cima.right();
            if (mesmaColuna && baixo.top() > cima.top())
                QVERIFY2(baixo.top() - cima.bottom() - 1 >= 6, qPrintable(QString("%1 px").arg(baixo.top() - cima.bottom() - 1)));
        }
    }
}

// The largest amount the keys reach shows whole, and the keys stay inside the
// dialog rather than being pushed past its right edge.
void TesteCaixaValorDialog::valorMaximoCabe()
{
    CaixaValorDialog pad("Abrir Caixa", "Fundo de maneio (numerário inicial).", false, nullptr, true);
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    // The largest amount the keys reach: 99999989 plus two decimal places.
    QVERIFY(tocar(pad, "9999998 9 . 9 9"));
    QCoreApplication::processEvents(); // lets a pending relayout happen
    QCOMPARE(visor(pad), QString("€99999989,99"));
    QWidget *painel = PainelTeste::painel(pad);
    QVERIFY(painel);
    for (QLabel *rotulo : painel->findChildren<QLabel *>()) {
        // The label showing the amount must fit its text inside its contents width.
        if (rotulo->text() == visor(pad))
            QVERIFY(rotulo->fontMetrics().horizontalAdvance(rotulo->text()) <= rotulo->contentsRect().width());
    }
    for (QPushButton *tecla : painel->findChildren<QPushButton *>())
        QVERIFY2(tecla->mapTo(painel, QPoint(tecla->width(), 0)).x() <= pad.width(), qPrintable(tecla->text()));
}

void TesteCaixaValorDialog::capturas_data()
{
    PainelTeste::casosDeCaptura();
}

// The pad with a reason over the main window, with its style and its room
// under the header.
void TesteCaixaValorDialog::capturas()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    JanelaDeCaptura captura(bd.db(), tamanho, lingua);
    QVERIFY(captura.mostrada());
    MainWindow &janela = captura.janela();
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    // The pad is parented to the main window so the capture shows it over the window, in the
    // case's size and language.
    CaixaValorDialog pad("Saída", t("caixa.retirar_gaveta") + t("caixa.retirar_gaveta_motivo"), true, &janela,
                         false);
    QVERIFY(tocar(pad, "1 2 . 5"));
    campoMotivo(pad)->setText("Pagamento ao fornecedor de gás");
    // The file name carries the suffix built from the case's size and language.
    PainelTeste::capturar(pad, "CaixaValorDialog_saida_" + sufixo);
}

QTEST_MAIN(TesteCaixaValorDialog)
#include "tst_CaixaValorDialog.moc"
