/*
 * Exercises three on-screen keypad dialogs (a numeric amount keypad, a digits-only keypad and an
 * alphanumeric keyboard) with Qt Test, driving them through their on-screen keys or physical key
 * events and reading back the display label. The helpers in the anonymous namespace find the panel
 * inside the dialog's graphics scene, look up keys by caption, read the label named "visor" and
 * press the confirm key. The field-helper tests queue handlers on a GuiaoDialogos with seguinte;
 * each handler receives the opened dialog and returns its result, and the records read through
 * quantos, ultimo and registos (class, title, text, icon) are checked afterwards. One test
 * switches the fiscal module to change the currency symbol, then restores it before asserting, so
 * later tests still see the euro sign.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "NumericKeypadDialog.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The keypads show their panel through a graphics scene, so the keys are
// found inside the proxied panel rather than among the dialog's children.
QWidget *painelDe(QDialog &d)
{
    // Only the first QGraphicsScene child is used; without one the helper returns null, so tecla
    // then yields null and visor yields its placeholder.
    auto *cena = d.findChild<QGraphicsScene *>();
    if (!cena)
        return nullptr;
    // Returns the widget of the first proxy in items() order, so the panel is expected to be the
    // only proxied widget in the scene.
    for (QGraphicsItem *item : cena->items()) {
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    }
    return nullptr;
}

QPushButton *tecla(QDialog &d, const QString &texto)
{
    QWidget *painel = painelDe(d);
    if (!painel)
        return nullptr;
    // Matching is by exact caption and the first match wins, so a key whose caption follows the
    // shift state ("q" against "Q") is found only in the matching state.
    for (QPushButton *b : painel->findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

QString visor(QDialog &d)
{
    QWidget *painel = painelDe(d);
    // The placeholder lets QCOMPARE report a readable mismatch rather than dereferencing a missing
    // panel or label.
    auto *rotulo = painel ? painel->findChild<QLabel *>(QStringLiteral("visor")) : nullptr;
    return rotulo ? rotulo->text() : QStringLiteral("<sem visor>");
}

// Clicks the keys named in `sequencia`, separated by blanks; "<" is erase.
bool tocar(QDialog &d, const QString &sequencia)
{
    // SkipEmptyParts makes an empty sequence click nothing and return true, which the rows with no
    // keys rely on to check only the opening display.
    for (const QString &nome : sequencia.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // "<" maps to the translated erase caption, so the test data stays the same whatever the
        // interface language.
        const QString texto = nome == QLatin1String("<") ? t(QStringLiteral("caixa.apagar")) : nome;
        QPushButton *b = tecla(d, texto);
        if (!b) {
            // Stops at the first missing key and returns false for QVERIFY; keys already clicked
            // stay applied.
            qWarning("no key '%s'", qPrintable(texto));
            return false;
        }
        b->click();
    }
    return true;
}

int confirmar(QDialog &d)
{
    // result() is read straight after the click, so it is Accepted only if the click accepted the
    // dialog; a rejected zero value leaves it Rejected.
    tecla(d, t(QStringLiteral("caixa.confirmar")))->click();
    return d.result();
}
}

// Qt Test slots: each *_data slot fills rows for the slot of the same name without the suffix,
// which reads the columns back with QFETCH.
class TesteTeclados : public QObject
{
    Q_OBJECT
private slots:
    // Numeric keypad
    void numericoSequencias_data();
    void numericoSequencias();
    void numericoTeclasFisicas_data();
    void numericoTeclasFisicas();
    void numericoToqueLongoNoPontoLimpa();
    void numericoToqueCurtoNoPontoPassaADecimais();
    void numericoNuncaConfirmaZero();
    void numericoMoedaDoModulo();
    void numericoAbrirParaCampo_data();
    void numericoAbrirParaCampo();
    void numericoEscapeDeixaCampo();
    void numericoLigadoAoCampoEscreveValor();

    // Digit keypad
    void digitosSequencias_data();
    void digitosSequencias();
    void digitosCampoEscondidoMostraPontos();
    void digitosConfirmarVazioEsvaziaCampo();

    // Alphanumeric keyboard
    void alfaMaiusculas();
    void alfaMaximoETeclasFisicas();
    void alfaTextoInicialCortado();
    void alfaLigadoAoCampo();

    void textoLongoNaoEmpurraTeclasParaFora();
    void valorMaximoCabeNoVisor_data();
    void valorMaximoCabeNoVisor();
};

// ---------------------------------------------------------------------------

void TesteTeclados::numericoSequencias_data()
{
    QTest::addColumn<double>("inicial");
    QTest::addColumn<bool>("moeda");
    QTest::addColumn<int>("casas");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("mostra");
    QTest::addColumn<double>("valor");

    // Trace from 12.5 with two places: the first erase only restores the hundredths zero (still
    // €12,50), the second drops the 5 (€12,00), the third leaves decimal entry without changing
    // the value, and the fourth drops the 2 (€1,00).
    QTest::newRow("pre-preenchido 12.5") << 12.5 << true << 2 << "" << "€12,50" << 12.5;
    QTest::newRow("digito substitui o pre-preenchido") << 12.5 << true << 2 << "7" << "€7,00" << 7.0;
    QTest::newRow("00 substitui o pre-preenchido") << 12.5 << true << 2 << "3 00" << "€300,00" << 300.0;
    QTest::newRow("apagar 1x repoe o zero da casa") << 12.5 << true << 2 << "<" << "€12,50" << 12.5;
    QTest::newRow("apagar 2x") << 12.5 << true << 2 << "< <" << "€12,00" << 12.0;
    QTest::newRow("apagar 3x sai dos decimais") << 12.5 << true << 2 << "< < <" << "€12,00" << 12.0;
    QTest::newRow("apagar 4x") << 12.5 << true << 2 << "< < < <" << "€1,00" << 1.0;
    QTest::newRow("ponto mantem o pre-preenchido") << 12.0 << true << 2 << ". 5" << "€12,50" << 12.5;
    QTest::newRow("aberto a zero") << 0.0 << true << 2 << "3" << "€3,00" << 3.0;
    QTest::newRow("aberto negativo fica a zero") << -4.0 << true << 2 << "" << "€0,00" << 0.0;
    QTest::newRow("inteiro e decimais") << 0.0 << true << 2 << "1 2 . 5" << "€12,50" << 12.5;
    QTest::newRow("tres casas sem moeda") << 0.0 << false << 3 << "1 . 5" << "1,500" << 1.5;
    QTest::newRow("casas a mais ignoradas") << 0.0 << true << 2 << "1 . 2 3 4" << "€1,23" << 1.23;
    QTest::newRow("00 em inteiros") << 0.0 << true << 2 << "5 00" << "€500,00" << 500.0;
    // These rows pin the integer limit as observed: 00 is refused on 100000, where it would make
    // eight integer digits, but accepted on 99998, giving seven; single digits reach 99999989,
    // while an eighth 9 after seven nines and any ninth digit are ignored.
    QTest::newRow("00 nada faz em 100000") << 0.0 << true << 2 << "1 0 0 0 0 0 00" << "€100000,00" << 100000.0;
    QTest::newRow("00 ainda aceite em 99998") << 0.0 << true << 2 << "9 9 9 9 8 00" << "€9999800,00" << 9999800.0;
    // With three places, 00 after "1 . 5" fills the two remaining places, so the following 7 finds
    // no free place and is dropped.
    QTest::newRow("00 preenche todas as casas") << 0.0 << false << 3 << "1 . 5 00 7" << "1,500" << 1.5;
    QTest::newRow("nove noves") << 0.0 << true << 2 << "9 9 9 9 9 9 9 9 9" << "€9999999,00" << 9999999.0;
    QTest::newRow("limite de digitos") << 0.0 << true << 2 << "9 9 9 9 9 9 8 9 9" << "€99999989,00" << 99999989.0;
    // With zero places the "." key changes nothing and the display has no decimal comma.
    QTest::newRow("sem casas") << 0.0 << true << 0 << "7 ." << "€7" << 7.0;
    QTest::newRow("pre-preenchido em tres casas") << 1.25 << false << 3 << "" << "1,250" << 1.25;
    // 0.125 rounds half away from zero to 0.13, and valor() returns that rounded value, not the
    // opening one.
    QTest::newRow("metade arredonda para longe do zero") << 0.125 << true << 2 << "" << "€0,13" << 0.13;
}

void TesteTeclados::numericoSequencias()
{
    QFETCH(double, inicial);
    QFETCH(bool, moeda);
    QFETCH(int, casas);
    QFETCH(QString, teclas);
    QFETCH(QString, mostra);
    QFETCH(double, valor);

    NumericKeypadDialog d(QStringLiteral("Valor"), inicial, nullptr, moeda, casas);
    QVERIFY(tocar(d, teclas));
    QCOMPARE(visor(d), mostra);
    // QCOMPARE on doubles is a fuzzy compare, so 1.23 built from entered digits matches the
    // literal.
    QCOMPARE(d.valor(), valor);
}

void TesteTeclados::numericoTeclasFisicas_data()
{
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("mostra");

    // Physical keys: comma and dot both enter decimals, c and C clear, and the "\b" character is
    // sent as a Backspace key.
    QTest::newRow("virgula") << "12,5" << "€12,50";
    QTest::newRow("ponto") << "12.5" << "€12,50";
    QTest::newRow("c limpa") << "12c" << "€0,00";
    QTest::newRow("C limpa") << "12C4" << "€4,00";
    QTest::newRow("backspace") << "123\b" << "€12,00";
}

void TesteTeclados::numericoTeclasFisicas()
{
    QFETCH(QString, escrito);
    QFETCH(QString, mostra);

    NumericKeypadDialog d(QStringLiteral("Valor"), 0, nullptr, true, 2);
    QTest::keyClicks(&d, escrito);
    QCOMPARE(visor(d), mostra);

    // Delete clears to zero after every row's input.
    QTest::keyClick(&d, Qt::Key_Delete);
    QCOMPARE(visor(d), QStringLiteral("€0,00"));
}

void TesteTeclados::numericoToqueLongoNoPontoLimpa()
{
    NumericKeypadDialog d(QStringLiteral("Valor"), 12.5, nullptr, true, 2);
    QPushButton *ponto = tecla(d, QStringLiteral("."));
    // Press without release, so only the long-press timer can act before the check below.
    QTest::mousePress(ponto, Qt::LeftButton);
    // Cleared while the key is still held, once its timer runs, however late
    // a loaded machine runs it.
    QTRY_COMPARE_WITH_TIMEOUT(visor(d), QStringLiteral("€0,00"), 60000);
    QTest::mouseRelease(ponto, Qt::LeftButton);
    QVERIFY(tocar(d, QStringLiteral("5")));
    QCOMPARE(visor(d), QStringLiteral("€5,00")); // still integer entry
}

void TesteTeclados::numericoToqueCurtoNoPontoPassaADecimais()
{
    NumericKeypadDialog d(QStringLiteral("Valor"), 0, nullptr, true, 2);
    QPushButton *ponto = tecla(d, QStringLiteral("."));
    // An immediate press and release is a short touch: it switches to decimals, so the 5 lands in
    // the tenths.
    QTest::mousePress(ponto, Qt::LeftButton);
    QTest::mouseRelease(ponto, Qt::LeftButton);
    QVERIFY(tocar(d, QStringLiteral("5")));
    QCOMPARE(visor(d), QStringLiteral("€0,50"));
}

void TesteTeclados::numericoNuncaConfirmaZero()
{
    GuiaoDialogos guiao;
    NumericKeypadDialog d(QStringLiteral("Valor"), 0, nullptr, true, 2);

    // Confirming zero does not accept; the test expects the dialog to stay open showing a warning
    // instead.
    QCOMPARE(confirmar(d), int(QDialog::Rejected));
    QTest::keyClick(&d, Qt::Key_Return);
    // Two warnings are expected: one from the confirm key and one from Return, each with the same
    // title, text and warning icon.
    QCOMPARE(guiao.quantos(), 2);
    for (const auto &r : guiao.registos()) {
        QCOMPARE(r.titulo, t(QStringLiteral("caixa.valor_titulo")));
        QCOMPARE(r.texto, t(QStringLiteral("caixa.valor_msg")));
        QCOMPARE(r.icone, QMessageBox::Warning);
    }
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(visor(d), QStringLiteral("€0,00"));

    // Once the value is non-zero, confirming accepts and the warning count stays at two.
    QVERIFY(tocar(d, QStringLiteral("4")));
    QCOMPARE(confirmar(d), int(QDialog::Accepted));
    QCOMPARE(guiao.quantos(), 2);
}

void TesteTeclados::numericoMoedaDoModulo()
{
    BdTeste bd;
    // The displays are captured under MZ and the module is reset to PT before any QCOMPARE,
    // because a failing compare returns early and would leave MZ in place for later tests.
    bd.db()->configSet(QStringLiteral("fiscal_modulo"), QStringLiteral("MZ"));
    AppFiscal::init(bd.db());
    NumericKeypadDialog comMoeda(QStringLiteral("Valor"), 12.5, nullptr, true, 2);
    NumericKeypadDialog semMoeda(QStringLiteral("Valor"), 12.5, nullptr, false, 2);
    const QString mostrado = visor(comMoeda);
    const QString semMoedaMostra = visor(semMoeda);
    bd.db()->configSet(QStringLiteral("fiscal_modulo"), QStringLiteral("PT")); // back to "€" for the rest
    AppFiscal::init(bd.db());
    QCOMPARE(mostrado, QStringLiteral("MT 12,50"));
    QCOMPARE(semMoedaMostra, QStringLiteral("12,50"));
}

void TesteTeclados::numericoAbrirParaCampo_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<bool>("ignorar");
    QTest::addColumn<QString>("mostra");

    // Only a plain decimal with comma or dot is taken as the opening value; text, empty, thousands
    // separators and negatives open at zero, as does asking to ignore the field.
    QTest::newRow("virgula decimal") << "12,5" << false << "€12,50";
    QTest::newRow("ponto decimal") << "7.25" << false << "€7,25";
    QTest::newRow("texto") << "abc" << false << "€0,00";
    QTest::newRow("vazio") << "" << false << "€0,00";
    QTest::newRow("milhares") << "1.234,50" << false << "€0,00";
    QTest::newRow("negativo") << "-5" << false << "€0,00";
    QTest::newRow("ignorar o campo") << "12,5" << true << "€0,00";
}

void TesteTeclados::numericoAbrirParaCampo()
{
    QFETCH(QString, campo);
    QFETCH(bool, ignorar);
    QFETCH(QString, mostra);

    GuiaoDialogos guiao;
    QString mostrado;
    // The handler records the display at opening, types 9 and confirms; the field gets "9,00",
    // without the currency symbol.
    guiao.seguinte([&mostrado](QDialog &d) {
        mostrado = visor(d);
        tocar(d, QStringLiteral("9"));
        return confirmar(d);
    });
    QLineEdit linha(campo);
    QVERIFY(NumericKeypadDialog::abrirParaCampo(&linha, QStringLiteral("Preço:"), nullptr, ignorar));
    QCOMPARE(mostrado, mostra);
    QCOMPARE(linha.text(), QStringLiteral("9,00"));
    QCOMPARE(guiao.ultimo().titulo, QStringLiteral("Preço:"));
}

void TesteTeclados::numericoEscapeDeixaCampo()
{
    GuiaoDialogos guiao;
    guiao.seguinte([](QDialog &d) {
        // Escape after typing cancels: abrirParaCampo returns false and the field keeps its text;
        // a null field also returns false.
        QTest::keyClick(&d, Qt::Key_5);
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    QLineEdit linha(QStringLiteral("12,50"));
    QVERIFY(!NumericKeypadDialog::abrirParaCampo(&linha, QStringLiteral("Preço:"), nullptr, false));
    QCOMPARE(linha.text(), QStringLiteral("12,50"));
    QVERIFY(!NumericKeypadDialog::abrirParaCampo(nullptr, QStringLiteral("Preço:"), nullptr, false));
}

void TesteTeclados::numericoLigadoAoCampoEscreveValor()
{
    GuiaoDialogos guiao;
    QLineEdit linha;
    // Binding the same field twice leaves only the later binding active: one dialog opens, titled
    // "Preço:".
    NumericKeypadDialog::ligarAoCampo(&linha, QStringLiteral("Antigo"), nullptr);
    NumericKeypadDialog::ligarAoCampo(&linha, QStringLiteral("Preço:"), nullptr);
    guiao.seguinte([](QDialog &d) {
        tocar(d, QStringLiteral("7"));
        return confirmar(d);
    });

    // A press on the bound field opens the keypad, whose queued handler types 7 and confirms.
    QTest::mousePress(&linha, Qt::LeftButton);

    QCOMPARE(linha.text(), QStringLiteral("7,00"));
    QCOMPARE(guiao.quantos(), 1); // only the later binding opened
    QCOMPARE(guiao.ultimo().classe, QStringLiteral("NumericKeypadDialog"));
    QCOMPARE(guiao.ultimo().titulo, QStringLiteral("Preço:"));
}

// ---------------------------------------------------------------------------

void TesteTeclados::digitosSequencias_data()
{
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<int>("maximo");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("texto");

    // The digits keypad keeps only the digits of the opening text and truncates to the maximum;
    // with maximum zero it accepts nothing, unlike the alphanumeric keyboard, where zero means no
    // limit.
    QTest::newRow("so os digitos do texto inicial") << "PT 50-987" << 20 << "" << "50987";
    QTest::newRow("texto inicial cortado ao maximo") << "123456789012" << 10 << "" << "1234567890";
    QTest::newRow("digito alem do maximo ignorado") << "1234567890" << 10 << "5" << "1234567890";
    QTest::newRow("zeros a esquerda ficam") << "" << 10 << "0 0 7" << "007";
    QTest::newRow("C limpa") << "123" << 10 << "C 4" << "4";
    QTest::newRow("apagar") << "123" << 10 << "<" << "12";
    QTest::newRow("apagar vazio") << "" << 10 << "<" << "";
    QTest::newRow("maximo zero") << "123" << 0 << "4" << "";
}

void TesteTeclados::digitosSequencias()
{
    QFETCH(QString, inicial);
    QFETCH(int, maximo);
    QFETCH(QString, teclas);
    QFETCH(QString, texto);

    TextoNumericoDialog d(QStringLiteral("NIF"), inicial, nullptr, maximo);
    QVERIFY(tocar(d, teclas));
    QCOMPARE(d.texto(), texto);
    QCOMPARE(visor(d), texto);
}

void TesteTeclados::digitosCampoEscondidoMostraPontos()
{
    GuiaoDialogos guiao;
    QString mostrado;
    guiao.seguinte([&mostrado](QDialog &d) {
        // With Password echo mode the display shows one dot per digit while the field receives the
        // real digits; Enter confirms.
        QTest::keyClicks(&d, QStringLiteral("4321"));
        mostrado = visor(d);
        QTest::keyClick(&d, Qt::Key_Enter);
        return d.result();
    });
    QLineEdit pin;
    pin.setEchoMode(QLineEdit::Password);
    TextoNumericoDialog::ligarAoCampo(&pin, QStringLiteral("PIN"), nullptr, 10);

    QTest::mousePress(&pin, Qt::LeftButton);

    QCOMPARE(mostrado, QStringLiteral("●●●●"));
    QCOMPARE(pin.text(), QStringLiteral("4321"));
    QCOMPARE(guiao.ultimo().classe, QStringLiteral("TextoNumericoDialog"));
}

void TesteTeclados::digitosConfirmarVazioEsvaziaCampo()
{
    GuiaoDialogos guiao;
    // The two handlers are consumed in order: the first clears and confirms an empty value
    // (returns true, field emptied), the second clears and escapes (returns false, field keeps
    // "123").
    guiao.seguinte([](QDialog &d) {
        tocar(d, QStringLiteral("C"));
        return confirmar(d);
    });
    guiao.seguinte([](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_Delete);
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    QLineEdit nif(QStringLiteral("PT 50-987"));
    QVERIFY(TextoNumericoDialog::abrirParaCampo(&nif, QStringLiteral("NIF"), nullptr, 20));
    QCOMPARE(nif.text(), QString());

    nif.setText(QStringLiteral("123"));
    QVERIFY(!TextoNumericoDialog::abrirParaCampo(&nif, QStringLiteral("NIF"), nullptr, 20));
    QCOMPARE(nif.text(), QStringLiteral("123"));
}

// ---------------------------------------------------------------------------

void TesteTeclados::alfaMaiusculas()
{
    AlfanumericoKeypadDialog d(QStringLiteral("Nome"), QString(), nullptr, 60);
    // With no text the display shows only the cursor bar.
    QCOMPARE(visor(d), QStringLiteral("|"));

    // The keyboard opens in lower case, since the first ⇧ is needed for "A" to exist; shift then
    // stays on across letters until pressed again.
    QVERIFY(tocar(d, QStringLiteral("⇧ A Ç Á 1 , . @")));
    // The space key is clicked directly because tocar maps only "<" to a translated caption.
    QVERIFY(tecla(d, t(QStringLiteral("valordialog.espaco"))));
    tecla(d, t(QStringLiteral("valordialog.espaco")))->click();
    QCOMPARE(d.texto(), QStringLiteral("AÇÁ1,.@ "));
    QVERIFY(tecla(d, QStringLiteral("Ç")));
    QVERIFY(tecla(d, QStringLiteral("Ã")));
    QVERIFY(!tecla(d, QStringLiteral("ç")));

    // A second ⇧ returns to lower case, after which only the lower-case letter keys are present.
    QVERIFY(tocar(d, QStringLiteral("Ç ⇧ ç")));
    QCOMPARE(d.texto(), QStringLiteral("AÇÁ1,.@ Çç"));
    QVERIFY(tecla(d, QStringLiteral("q")));
    QVERIFY(!tecla(d, QStringLiteral("Q")));
    QCOMPARE(visor(d), QStringLiteral("AÇÁ1,.@ Çç|"));
}

void TesteTeclados::alfaMaximoETeclasFisicas()
{
    AlfanumericoKeypadDialog d(QStringLiteral("Zona"), QString(), nullptr, 8);
    // With a maximum of 8, "Mesa 1!" uses seven characters; of "xyz" only the x fits and the
    // on-screen q is ignored.
    QTest::keyClicks(&d, QStringLiteral("Mesa 1!"));
    QCOMPARE(visor(d), QStringLiteral("Mesa 1!|"));

    QTest::keyClicks(&d, QStringLiteral("xyz"));
    QVERIFY(tocar(d, QStringLiteral("q")));
    QCOMPARE(d.texto(), QStringLiteral("Mesa 1!x"));

    // The erase key and Backspace each remove one character: "Mesa 1!x" becomes "Mesa 1".
    QVERIFY(tocar(d, QStringLiteral("<")));
    QTest::keyClick(&d, Qt::Key_Backspace);
    QCOMPARE(d.texto(), QStringLiteral("Mesa 1"));

    // A maximum of 0 means no limit here: 70 characters plus "b" make 71.
    AlfanumericoKeypadDialog semMaximo(QStringLiteral("Zona"), QString(70, QLatin1Char('a')), nullptr, 0);
    semMaximo.inserirTexto(QStringLiteral("b"));
    QCOMPARE(semMaximo.texto().size(), 71);
}

void TesteTeclados::alfaTextoInicialCortado()
{
    GuiaoDialogos guiao;
    guiao.seguinte([](QDialog &d) { return confirmar(d); });
    // The 70-character field is cut to the 60-character maximum on opening, so confirming
    // unchanged writes back only the sixty x characters.
    QLineEdit campo(QString(60, QLatin1Char('x')) + QString(10, QLatin1Char('y')));
    QVERIFY(AlfanumericoKeypadDialog::abrirParaCampo(&campo, QStringLiteral("Morada"), nullptr, 60));
    QCOMPARE(campo.text(), QString(60, QLatin1Char('x')));
}

void TesteTeclados::alfaLigadoAoCampo()
{
    GuiaoDialogos guiao;
    // First press: erase then Escape, so the field keeps "Bar". Second press: three Backspaces
    // empty "Bar" and Return writes the empty text.
    guiao.seguinte([](QDialog &d) {
        tocar(d, QStringLiteral("<"));
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    guiao.seguinte([](QDialog &d) {
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&d, Qt::Key_Backspace);
        QTest::keyClick(&d, Qt::Key_Return);
        return d.result();
    });
    QLineEdit campo(QStringLiteral("Bar"));
    AlfanumericoKeypadDialog::ligarAoCampo(&campo, QStringLiteral("Zona"), nullptr, 40);

    QTest::mousePress(&campo, Qt::LeftButton);
    QCOMPARE(campo.text(), QStringLiteral("Bar")); // cancelled

    QTest::mousePress(&campo, Qt::LeftButton);
    QCOMPARE(campo.text(), QString()); // an empty confirm empties the field
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.ultimo().classe, QStringLiteral("AlfanumericoKeypadDialog"));

    // A text longer than the field shows its start once written back.
    guiao.seguinte([](QDialog &d) {
        QTest::keyClicks(&d, QStringLiteral("Sobremesas e doces caseiros da casa"));
        QTest::keyClick(&d, Qt::Key_Return);
        return d.result();
    });
    // Narrowing the field makes the written text wider than it, so the cursor at 0 shows that the
    // start is kept in view.
    campo.resize(120, campo.sizeHint().height());
    QTest::mousePress(&campo, Qt::LeftButton);
    QCOMPARE(campo.text(), QStringLiteral("Sobremesas e doces caseiros da casa"));
    QCOMPARE(campo.cursorPosition(), 0);
}

// The panels are fixed at their natural size: a value wider than the visor
// was sized for must not grow the panel past the scene the view shows.
void TesteTeclados::textoLongoNaoEmpurraTeclasParaFora()
{
    NumericKeypadDialog numerico(QStringLiteral("Valor"), 0, nullptr, true, 2);
    // Shown so the panel is laid out before its size is taken as the reference.
    numerico.show();
    const QSize antes = painelDe(numerico)->size();
    QVERIFY(tocar(numerico, QStringLiteral("9 9 9 9 9 9 8 9")));
    QCoreApplication::processEvents(); // lets a pending relayout happen
    QCOMPARE(visor(numerico), QStringLiteral("€99999989,00"));
    QCOMPARE(painelDe(numerico)->size(), antes);
    // The scene rectangle must still equal the unchanged panel size, so the view keeps showing the
    // whole panel.
    QCOMPARE(numerico.findChild<QGraphicsScene *>()->sceneRect().size().toSize(), antes);

    AlfanumericoKeypadDialog alfa(QStringLiteral("Morada"), QString(), nullptr, 60);
    alfa.show();
    const QSize antesAlfa = painelDe(alfa)->size();
    // Sixty keys reach the maximum exactly, so every click should insert.
    for (int i = 0; i < 60; ++i)
        QVERIFY(tocar(alfa, QStringLiteral("w")));
    QCoreApplication::processEvents();
    QCOMPARE(painelDe(alfa)->size(), antesAlfa);
    QCOMPARE(alfa.texto(), QString(60, QLatin1Char('w')));
    // The end of the text, where typing goes on, stays in sight, and the
    // start gives way.
    QVERIFY(visor(alfa).endsWith(QStringLiteral("ww|")));
    QVERIFY(visor(alfa).startsWith(QChar(0x2026)));
}

void TesteTeclados::valorMaximoCabeNoVisor_data()
{
    QTest::addColumn<bool>("moeda");
    QTest::addColumn<int>("casas");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("mostra");
    QTest::newRow("montante") << true << 2 << "9 9 9 9 9 9 8 9 . 9 9" << "€99999989,99";
    QTest::newRow("quantidade") << false << 3 << "9 9 9 9 9 9 8 9 . 9 9 9" << "99999989,999";
}

// The integer part reaches eight digits: the largest value shows whole in the
// visor, currency symbol included.
void TesteTeclados::valorMaximoCabeNoVisor()
{
    QFETCH(bool, moeda);
    QFETCH(int, casas);
    QFETCH(QString, teclas);
    QFETCH(QString, mostra);
    NumericKeypadDialog d(QStringLiteral("Valor"), 0, nullptr, moeda, casas);
    d.show();
    // Waiting for exposure ensures the font metrics and contents rectangle come from the real
    // layout.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(tocar(d, teclas));
    QCOMPARE(visor(d), mostra);
    auto *rotulo = painelDe(d)->findChild<QLabel *>(QStringLiteral("visor"));
    // The expected text's pixel width must fit the label's contents width; on failure the message
    // reports both widths in pixels.
    QVERIFY2(rotulo->fontMetrics().horizontalAdvance(mostra) <= rotulo->contentsRect().width(),
             qPrintable(QStringLiteral("%1 px in %2").arg(rotulo->fontMetrics().horizontalAdvance(mostra))
                            .arg(rotulo->contentsRect().width())));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TesteTeclados)
#include "tst_Teclados.moc"
