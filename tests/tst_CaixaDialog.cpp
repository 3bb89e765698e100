/*
 * Tests CaixaDialog, the till dialog, on a test database (BdTeste), with the clock fixed by
 * Relogio in init and released in cleanup. GuiaoDialogos holds queued answers for each modal
 * dialog the till opens and records its title, text, class and icon. teclar answers the amount pad
 * and guardarRecibo keeps the slip's HTML. Each test presses a button found through PainelTeste,
 * then checks which dialogs appeared, the caixa and caixa_sessao rows, and the slip's text. The
 * last slot captures both views over the main window for each size and language case.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "CaixaDialog.h"
#include "CaixaReciboDialog.h"
#include "CaixaValorDialog.h"
#include "DocsTeste.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "MainWindow.h"
#include "NumericKeypadDialog.h"
#include "PainelTeste.h"
#include "Relogio.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Id 7 matches the utilizadores row that some tests insert, so the operator's name can be
// resolved.
const int OPERADOR = 7;

// Pad answer: type the amount (and the reason), then press confirm; the
// pad's own result says whether it closed.
GuiaoDialogos::Acao teclar(const QString &valor, const QString &motivo = QString())
{
    // Captures by value because the lambda runs later, when the pad opens inside the button's
    // click.
    return [valor, motivo](QDialog &d) {
        auto *pad = qobject_cast<CaixaValorDialog *>(&d);
        // Any other dialog is rejected with a warning, so the test's own checks fail instead of
        // the code casting a wrong type.
        if (!pad) {
            qWarning("expected the amount pad, got %s", d.metaObject()->className());
            return int(QDialog::Rejected);
        }
        // The reason goes into the pad's first line edit; when no reason is given this sets it to
        // an empty string.
        if (QLineEdit *campo = PainelTeste::painel(*pad)->findChild<QLineEdit *>())
            campo->setText(motivo);
        // "52.5" is typed as 5, 2, point, 5. An empty string types nothing and confirms the pad at
        // zero.
        for (const QChar c : valor) {
            if (c == '.')
                pad->teclaPonto();
            else
                pad->teclaDigito(c.digitValue());
        }
        PainelTeste::botao(*pad, t("caixa.confirmar"))->click();
        // Returns the pad's own result, so a pad that stays open after confirm (the value is
        // refused) is reported as not accepted.
        return pad->result();
    };
}

// Receipt answer: keep its HTML and close it.
GuiaoDialogos::Acao guardarRecibo(QString &html)
{
    // Captures by reference, so the caller's QString must outlive the click that runs this answer.
    return [&html](QDialog &d) {
        if (auto *recibo = qobject_cast<CaixaReciboDialog *>(&d))
            html = recibo->gerarHTML();
        // Any dialog is accepted here; one that isn't a receipt leaves html unchanged.
        d.accept();
        return int(QDialog::Accepted);
    };
}

void abrirSessao(BdTeste &bd, double fundo)
{
    QString erro;
    // Opens on post 1, the post that caixaSessaoAbertaId(1) and caixaEstado(1) read; the error
    // text is not checked.
    bd.db()->caixaAbrir(OPERADOR, fundo, erro, 1);
}

void carregar(QPushButton *botao)
{
    // Fails the test at once when the button was not found, before clicking.
    QVERIFY(botao);
    botao->click();
}
}

class TesteCaixaDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { Relogio::libertar(); }
    void vistaFechada();
    void abrirComFundoZero();
    void abrirCancelado();
    void vistaAberta();
    void operadorDesconhecidoMostraTraco();
    void sangriaAtualizaOSaldo();
    void saidaSemMotivoNaoChegaABaseDeDados();
    void movimentoAcimaDoSaldoAvisa();
    void fecharSemContagem();
    void fecharSemContagemRespondeNao();
    void fecharComContagem_data();
    void fecharComContagem();
    void fecharGavetaVazia_data();
    void fecharGavetaVazia();
    void fecharJanela();
    void capturas_data();
    void capturas();
};

void TesteCaixaDialog::init()
{
    // This fixed time is what the receipts print on their Data/Hora line.
    Relogio::fixar(QDateTime(QDate(2025, 3, 10), QTime(9, 5, 30)));
}

void TesteCaixaDialog::vistaFechada()
{
    BdTeste bd;
    CaixaDialog caixa(bd.db(), OPERADOR, "Ana", nullptr);
    QCOMPARE(caixa.windowTitle(), t("caixa.titulo"));
    QVERIFY(caixa.isModal());
    QCOMPARE(PainelTeste::rotulos(caixa),
             (QStringList{"🔒", t("caixa.fechada_titulo"), t("caixa.fechada_sub")}));
    QVERIFY(PainelTeste::botao(caixa, t("caixa.abrir_caixa")));
    QVERIFY(PainelTeste::botao(caixa, t("caixa.fechar_janela")));
}

void TesteCaixaDialog::abrirComFundoZero()
{
    BdTeste bd;
    GuiaoDialogos guiao;
    QString recibo;
    // An empty amount confirms the pad at zero, and then the opening receipt is closed.
    guiao.seguinte(teclar(""));
    guiao.seguinte(guardarRecibo(recibo));
    CaixaDialog caixa(bd.db(), OPERADOR, "Ana", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.abrir_caixa")));

    // Exactly two dialogs: the amount pad first, then the receipt.
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.registos()[0].titulo, t("caixa.abrir_caixa_titulo"));
    QCOMPARE(guiao.registos()[1].classe, QString("CaixaReciboDialog"));
    QCOMPARE(caixa.result(), int(QDialog::Accepted));
    const int sessao = bd.db()->caixaSessaoAbertaId(1);
    QVERIFY(sessao > 0);
    QCOMPARE(bd.valor("SELECT saldo_inicial FROM caixa_sessao").toDouble(), 0.0);
    QCOMPARE(bd.valor("SELECT operador_abertura FROM caixa_sessao").toInt(), OPERADOR);
    QVERIFY(recibo.contains(QString("ABERTURA DE CAIXA #%1").arg(sessao)));
    QVERIFY(recibo.contains("Aberta por: Ana"));
    QVERIFY(recibo.contains("Data/Hora: 10/03/2025 09:05:30"));
    QVERIFY(recibo.contains("Fundo de maneio: €0,00"));
}

void TesteCaixaDialog::abrirCancelado()
{
    BdTeste bd;
    GuiaoDialogos guiao; // the pad is rejected
    CaixaDialog caixa(bd.db(), OPERADOR, "Ana", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.abrir_caixa")));
    // Only the pad appeared, no session was stored, and the closed view still offers the open
    // button.
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(bd.contar("caixa_sessao"), 0);
    QVERIFY(PainelTeste::botao(caixa, t("caixa.abrir_caixa")));
}

void TesteCaixaDialog::vistaAberta()
{
    BdTeste bd;
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, 'Ana', '1')");
    abrirSessao(bd, 50.0);
    bd.exec("UPDATE caixa_sessao SET data_abertura = '2025-03-10 08:00:00'");
    // A cash payment of 12.3 made after the 08:00 opening gives 50 + 12.3 = €62,30 on the balance
    // label.
    const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2025-03-10"}, {"h_doc", "08:30:00"}, {"tot_valor", 12.3},
                                               {"num_form_pag", 2}});
    DocsTeste::inserirPagamento(bd, doc, 2, "CASH", 12.3);
    CaixaDialog caixa(bd.db(), OPERADOR, "Ana", nullptr);
    QCOMPARE(PainelTeste::rotulos(caixa),
             (QStringList{t("caixa.saldo_titulo"), "€62,30", t("caixa.aberta_badge"),
                          t("caixa.aberta_por", {{"operador", "Ana"}, {"data", "2025-03-10 08:00:00"},
                                                 {"fundo", "€50,00"}})}));
    // The open view offers four actions; the key is printed when one is missing.
    for (const char *chave : {"caixa.sangria", "caixa.saida", "caixa.fechar_caixa", "caixa.fechar_janela"})
        QVERIFY2(PainelTeste::botao(caixa, t(chave)), chave);
}

void TesteCaixaDialog::operadorDesconhecidoMostraTraco()
{
    BdTeste bd;
    // No utilizadores row exists for id 7, so the opening line is expected to show "—" for the
    // operator.
    abrirSessao(bd, 5.0);
    const QString abertura = bd.db()->caixaEstado(1).dataAbertura;
    CaixaDialog caixa(bd.db(), OPERADOR, "Ana", nullptr);
    QCOMPARE(PainelTeste::rotulos(caixa).value(3),
             t("caixa.aberta_por", {{"operador", "—"}, {"data", abertura}, {"fundo", "€5,00"}}));
}

void TesteCaixaDialog::sangriaAtualizaOSaldo()
{
    BdTeste bd;
    abrirSessao(bd, 50.0);
    GuiaoDialogos guiao;
    QString recibo;
    guiao.seguinte(teclar("20"));
    guiao.seguinte(guardarRecibo(recibo));
    CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.sangria")));

    QCOMPARE(guiao.registos()[0].titulo, QString("Sangria"));
    // A withdrawal is stored as a negative amount: 20 typed gives -20.
    QCOMPARE(bd.valor("SELECT valor FROM caixa").toDouble(), -20.0);
    QCOMPARE(bd.valor("SELECT descricao FROM caixa").toString(), QString("Sangria"));
    QVERIFY(recibo.contains("SANGRIA DE CAIXA #"));
    QVERIFY(recibo.contains("Operador: Rui"));
    QVERIFY(!recibo.contains("Motivo:"));
    QCOMPARE(caixa.result(), int(QDialog::Rejected)); // still open
    // Flushes deferred deletes so the old panel is gone before its labels are read; the balance
    // becomes 50 − 20 = €30,00.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(PainelTeste::rotulos(caixa).value(1), QString("€30,00"));
    // the rebuilt panel is measured with its new content
    QCOMPARE(caixa.size(), PainelTeste::painel(caixa)->sizeHint());
}

void TesteCaixaDialog::saidaSemMotivoNaoChegaABaseDeDados()
{
    BdTeste bd;
    abrirSessao(bd, 50.0);
    GuiaoDialogos guiao;
    // A reason of only spaces counts as no reason: a message appears and no caixa row is written.
    guiao.seguinte(teclar("10", "   "));
    CaixaDialog caixa(bd.db(), OPERADOR, "Ana", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.saida")));
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.registos()[0].titulo, QString("Saída"));
    QCOMPARE(guiao.registos()[1].texto, t("caixa.motivo_msg"));
    QCOMPARE(bd.contar("caixa"), 0);

    QString recibo;
    // The reason is stored trimmed: " Gás " becomes "Gás".
    guiao.seguinte(teclar("10", " Gás "));
    guiao.seguinte(guardarRecibo(recibo));
    carregar(PainelTeste::botao(caixa, t("caixa.saida")));
    QCOMPARE(bd.valor("SELECT descricao FROM caixa").toString(), QString("Gás"));
    QCOMPARE(bd.valor("SELECT tipo FROM caixa").toString(), QString("Saída"));
    QVERIFY(recibo.contains("SAÍDA DE CAIXA #"));
    QVERIFY(recibo.contains("Motivo: Gás"));
}

void TesteCaixaDialog::movimentoAcimaDoSaldoAvisa()
{
    BdTeste bd;
    abrirSessao(bd, 50.0);
    GuiaoDialogos guiao;
    // 60 is more than the €50 balance, so the pad is followed by a warning and nothing is stored.
    guiao.seguinte(teclar("60"));
    CaixaDialog caixa(bd.db(), OPERADOR, "Ana", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.sangria")));
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.ultimo().titulo, t("caixa.titulo"));
    // The amount inside the error is expected with a dot ("€50.00"), unlike the comma format on
    // the labels.
    QCOMPARE(guiao.ultimo().texto,
             t("caixa.sangria_recusada", {{"erro", t("erro.valor_superior_saldo", {{"valor", "€50.00"}})}}));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(bd.contar("caixa"), 0);
}

void TesteCaixaDialog::fecharSemContagem()
{
    BdTeste bd;
    abrirSessao(bd, 50.0);
    GuiaoDialogos guiao;
    bool naoPorOmissao = false;
    // Records whether "não" is the default button, then answers "sim".
    guiao.seguinte([&naoPorOmissao](QDialog &d) {
        auto &pergunta = static_cast<QMessageBox &>(d);
        naoPorOmissao = pergunta.defaultButton() && pergunta.defaultButton()->text() == t("app.nao");
        return GuiaoDialogos::clicarBotao(d, t("app.sim"));
    });
    QString recibo;
    guiao.seguinte(guardarRecibo(recibo));
    CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.fechar_caixa")));

    QCOMPARE(guiao.quantos(), 2); // no information box without a count
    QCOMPARE(guiao.registos()[0].titulo, t("caixa.fechar_caixa_titulo"));
    QCOMPARE(guiao.registos()[0].texto, t("caixa.fechar_pergunta", {{"valor", "€50,00"}}));
    QVERIFY(naoPorOmissao);
    QCOMPARE(caixa.result(), int(QDialog::Accepted));
    QCOMPARE(bd.valor("SELECT estado FROM caixa_sessao").toString(), QString("fechada"));
    // Without a count, the counted balance stays NULL.
    QVERIFY(bd.valor("SELECT saldo_contado FROM caixa_sessao").isNull());
    QVERIFY(recibo.contains("FECHO DE CAIXA #"));
    QVERIFY(recibo.contains("Fechada por: Rui"));
    QVERIFY(recibo.contains("Saldo esperado: €50,00"));
    QVERIFY(!recibo.contains("Saldo contado"));
}

void TesteCaixaDialog::fecharSemContagemRespondeNao()
{
    BdTeste bd;
    abrirSessao(bd, 50.0);
    GuiaoDialogos guiao; // the question is dismissed
    CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.fechar_caixa")));
    QCOMPARE(guiao.quantos(), 1);
    // The session is still open and the close button is still shown.
    QCOMPARE(bd.db()->caixaSessaoAbertaId(1) > 0, true);
    QVERIFY(PainelTeste::botao(caixa, t("caixa.fechar_caixa")));
}

void TesteCaixaDialog::fecharComContagem_data()
{
    QTest::addColumn<QString>("contado");
    QTest::addColumn<QString>("diferenca");
    QTest::addColumn<QString>("linhaDiferenca");
    // A count of 45 against €50 expected: the message shows a shortfall of €5,00 and the receipt's
    // difference line shows €-5,00.
    QTest::newRow("quebra escrita positiva") << "45" << t("caixa.quebra", {{"valor", "€5,00"}}) << "€-5,00";
    // 52.5 counted against 50 gives a surplus of €2,50.
    QTest::newRow("sobra") << "52.5" << t("caixa.sobra", {{"valor", "€2,50"}}) << "€2,50";
    QTest::newRow("sem diferenca") << "50" << t("caixa.sem_diferenca") << "€0,00";
}

void TesteCaixaDialog::fecharComContagem()
{
    QFETCH(QString, contado);
    QFETCH(QString, diferenca);
    QFETCH(QString, linhaDiferenca);
    BdTeste bd;
    // This setting makes closing ask for a counted amount on the pad.
    bd.db()->configSet("caixa_contagem_fecho", "1");
    abrirSessao(bd, 50.0);
    GuiaoDialogos guiao;
    guiao.seguinte(teclar(contado));
    // The information box that reports the closing is dismissed with its OK button.
    guiao.seguinte([](QDialog &d) { return GuiaoDialogos::clicarBotao(d, "OK"); });
    QString recibo;
    guiao.seguinte(guardarRecibo(recibo));
    CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.fechar_caixa")));

    // Pad, information box and receipt: three dialogs in that order.
    QCOMPARE(guiao.quantos(), 3);
    QCOMPARE(guiao.registos()[0].titulo, t("caixa.fecho_contagem_titulo"));
    QCOMPARE(guiao.registos()[1].titulo, t("caixa.fechada_titulo"));
    QCOMPARE(guiao.registos()[1].icone, QMessageBox::Information);
    QCOMPARE(guiao.registos()[1].texto,
             t("caixa.fechada_msg", {{"esperado", "€50,00"}, {"contado", eur(contado.toDouble())}, {"dif", diferenca}}));
    QCOMPARE(bd.valor("SELECT saldo_contado FROM caixa_sessao").toDouble(), contado.toDouble());
    QVERIFY(recibo.contains("Saldo contado: " + eur(contado.toDouble())));
    QVERIFY(recibo.contains("Diferença: " + linhaDiferenca));
    if (contado == "45")
        QVERIFY(guiao.registos()[1].texto.endsWith("(quebra de €5,00)"));
    QCOMPARE(caixa.result(), int(QDialog::Accepted));
}

void TesteCaixaDialog::fecharGavetaVazia_data()
{
    QTest::addColumn<double>("fundo");
    QTest::addColumn<double>("sangria");
    QTest::addColumn<bool>("aceite");
    QTest::newRow("nada esperado: zero fecha") << 0.0 << 0.0 << true;
    QTest::newRow("sangria levou tudo: zero fecha") << 20.0 << 20.0 << true;
    QTest::newRow("dinheiro esperado: zero recusado") << 50.0 << 0.0 << false;
    // 20 − 19.99 leaves €0,01 expected, so a zero count is refused.
    QTest::newRow("um cêntimo esperado: zero recusado") << 20.0 << 19.99 << false;
}

// The count pad confirmed as it opens, at zero: an empty drawer is the count
// where nothing is expected, or such a session could never close; where cash
// is expected the pad refuses it, as it would close on a false shortfall.
void TesteCaixaDialog::fecharGavetaVazia()
{
    QFETCH(double, fundo);
    QFETCH(double, sangria);
    QFETCH(bool, aceite);
    BdTeste bd;
    bd.db()->configSet("caixa_contagem_fecho", "1");
    abrirSessao(bd, fundo);
    QString erro;
    if (sangria > 0)
        QVERIFY2(bd.db()->caixaMovimento(OPERADOR, "Sangria", sangria, QString(), erro, 1), qPrintable(erro));
    GuiaoDialogos guiao;
    guiao.seguinte(GuiaoDialogos::noDialogo<CaixaValorDialog>([](CaixaValorDialog &pad) {
        QPushButton *confirmar = PainelTeste::botao(pad, t("caixa.confirmar"));
        if (!confirmar)
            return int(QDialog::Rejected);
        // Presses confirm with the pad still at zero, as it opened.
        QTest::mouseClick(confirmar, Qt::LeftButton);
        if (pad.result() != QDialog::Accepted)
            pad.reject(); // still open after its warning: the operator cancels
        return pad.result();
    }));
    CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.fechar_caixa")));

    QVERIFY(guiao.quantos() >= 2);
    QCOMPARE(guiao.registos()[0].titulo, t("caixa.fecho_contagem_titulo"));
    if (!aceite) {
        // Only the pad and its warning appeared; the session stays open with no count stored.
        QCOMPARE(guiao.quantos(), 2);
        QCOMPARE(guiao.registos()[1].titulo, t("caixa.valor_titulo"));
        QCOMPARE(guiao.registos()[1].texto, t("caixa.valor_msg"));
        QCOMPARE(guiao.registos()[1].icone, QMessageBox::Warning);
        QCOMPARE(bd.valor("SELECT estado FROM caixa_sessao").toString(), QString("aberta"));
        QVERIFY(bd.valor("SELECT saldo_contado FROM caixa_sessao").isNull());
        QVERIFY(caixa.result() != QDialog::Accepted);
        return;
    }
    // Nothing expected and nothing counted: both €0,00 with no difference.
    QCOMPARE(guiao.registos()[1].texto,
             t("caixa.fechada_msg", {{"esperado", "€0,00"}, {"contado", "€0,00"}, {"dif", t("caixa.sem_diferenca")}}));
    QCOMPARE(bd.valor("SELECT estado FROM caixa_sessao").toString(), QString("fechada"));
    QCOMPARE(bd.valor("SELECT saldo_contado FROM caixa_sessao").toDouble(), 0.0);
    QCOMPARE(caixa.result(), int(QDialog::Accepted));
}

void TesteCaixaDialog::fecharJanela()
{
    BdTeste bd;
    CaixaDialog caixa(bd.db(), OPERADOR, "Ana", nullptr);
    carregar(PainelTeste::botao(caixa, t("caixa.fechar_janela")));
    // Closing the window accepts the dialog without creating a session.
    QCOMPARE(caixa.result(), int(QDialog::Accepted));
    QCOMPARE(bd.contar("caixa_sessao"), 0);
}

void TesteCaixaDialog::capturas_data()
{
    // The size and language rows come from PainelTeste.
    PainelTeste::casosDeCaptura();
}

// Both views over the main window, with its style and its room under the header.
void TesteCaixaDialog::capturas()
{
    // The tamanho and lingua used below are set by this macro from the current data row.
    INICIAR_CAPTURA();
    BdTeste bd;
    JanelaDeCaptura captura(bd.db(), tamanho, lingua);
    QVERIFY(captura.mostrada());
    MainWindow &janela = captura.janela();
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    // The closed view is captured before any session exists.
    CaixaDialog fechada(bd.db(), OPERADOR, "Ana", &janela);
    PainelTeste::capturar(fechada, "CaixaDialog_fechada_" + sufixo);
    // A long operator name and a large fund put long text on the open view's labels for its
    // capture.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, 'Maria da Conceição Albuquerque', '1')");
    abrirSessao(bd, 99999.99);
    CaixaDialog aberta(bd.db(), OPERADOR, "Maria da Conceição Albuquerque", &janela);
    PainelTeste::capturar(aberta, "CaixaDialog_aberta_" + sufixo);
}

QTEST_MAIN(TesteCaixaDialog)
#include "tst_CaixaDialog.moc"
