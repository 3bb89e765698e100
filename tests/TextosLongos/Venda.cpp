#include "CasosTextoLongo.h"

#include "AppFiscal.h"
#include "CaixaDialog.h"
#include "ComandaProducaoDialog.h"
#include "Dialogos.h"
#include "EcrasTeste.h"
#include "I18n.h"
#include "LoginWidget.h"
#include "MainWindow.h"
#include "PagamentoWidget.h"
#include "PainelTeste.h"
#include "ReceiptDialog.h"
#include "SetupWizardDialog.h"
#include "VendasTeste.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The seeded manager, who holds the cash sessions and sells.
constexpr int GERENTE = 1;
const char *const CHAVES_LOJA[] = {"loja_nome",     "loja_nome_fiscal", "loja_slogan", "loja_nif",
                                   "loja_telefone", "loja_email",       "loja_site",   "loja_morada",
                                   "loja_localidade", "loja_cp",        "loja_pais"};

// Every shop field the receipts and slips print holds the long text while the
// case runs; the next case finds the shop of its own store again.
class LojaLonga
{
public:
    explicit LojaLonga(ContextoTextoLongo &c) : m_c(c) { definir(c.texto); }
    ~LojaLonga() { definir(QString()); }

private:
    void definir(const QString &texto)
    {
        for (const char *chave : CHAVES_LOJA)
            m_c.bd.db()->configSet(QLatin1String(chave), texto);
        AppFiscal::init(m_c.bd.db());
    }
    ContextoTextoLongo &m_c;
};

void operadorLongo(ContextoTextoLongo &c)
{
    c.bd.exec("UPDATE utilizadores SET nome = ? WHERE id = ?", {c.texto, GERENTE});
}

void textoMostrado(ContextoTextoLongo &c, QWidget &janela, const QString &onde)
{
    if (!c.textoPresente(&janela))
        c.problemas << onde + QStringLiteral(": the long text is not shown");
}

struct PassosDialogo {
    std::function<void(QDialog &)> antes; // fills it before it is checked
    bool comTexto = true;                 // the long text must be on it
    GuiaoDialogos::Acao depois;           // ends it; rejected when empty
};

// An action for the next dialog: filled, shown over its parent, checked.
GuiaoDialogos::Acao dialogo(ContextoTextoLongo &c, const QString &onde, PassosDialogo passos = {})
{
    return [&c, onde, passos](QDialog &d) {
        if (passos.antes)
            passos.antes(d);
        return c.verificarDialogo(onde, [&c, onde, passos](QDialog &mostrado) {
            if (passos.comTexto)
                textoMostrado(c, mostrado, onde);
            return passos.depois ? passos.depois(mostrado) : int(QDialog::Rejected);
        })(d);
    };
}

// An on-screen keyboard opened on a long text: its visor shows the text's
// end, where typing goes on.
GuiaoDialogos::Acao teclado(ContextoTextoLongo &c, const QString &onde)
{
    return dialogo(c, onde, {{}, false, {}});
}

int aceitar(QDialog &d)
{
    d.accept();
    return int(QDialog::Accepted);
}

// A window filling the screen under the main window's sheet, holding `ecra`
// as the terminal's stack holds a screen; dialogs open over it.
bool abrirJanela(ContextoTextoLongo &c, QWidget &janela, QWidget *ecra = nullptr)
{
    janela.setStyleSheet(MainWindow::estiloGlobal());
    auto *layout = new QVBoxLayout(&janela);
    layout->setContentsMargins(0, 0, 0, 0);
    if (ecra)
        layout->addWidget(ecra);
    return c.mostrarNoEcra(janela);
}

QList<ItemComanda> itensLongos(const QString &texto)
{
    return {VendasTeste::linha(texto, 125, 12.5, 23, 1), VendasTeste::linha(QStringLiteral("Água"), 2, 1.0, 6, 2)};
}
const double TOTAL_ITENS = 125 * 12.5 + 2;

// The terminal's login: a long text typed on a keyboard reaches the PIN
// screen only as the PIN's dots, as many as a PIN may have; the operator of
// a long name logs in, and the table map shows that name on the table the
// operator keeps open.
void login(ContextoTextoLongo &c)
{
    operadorLongo(c);
    const int conta = c.bd.db()->abrirConta(1, GERENTE, QString());
    const ItemComanda linha = VendasTeste::linha(QStringLiteral("Bife"), 1, 9.5, 23, 1);
    QVERIFY(conta > 0 && c.bd.db()->atualizarConta(conta, {linha}, linha.total()));
    MainWindow janela(c.bd.db());
    QVERIFY(c.mostrarNoEcra(janela));
    auto *ecra = janela.findChild<LoginWidget *>();
    QVERIFY(ecra && ecra->isVisible());
    QSignalSpy entrou(ecra, &LoginWidget::loginSucesso);
    QTest::keyClicks(ecra, c.texto + QStringLiteral("01234567890123"));
    const QString pontos = QStringList(LoginWidget::PIN_MAX, QStringLiteral("●")).join(QStringLiteral("  "));
    QVERIFY(PainelTeste::rotulos(*ecra).contains(pontos));
    c.verificar(&janela, QStringLiteral("login, typed"));
    QTest::keyClick(ecra, Qt::Key_Return);
    c.verificar(&janela, QStringLiteral("login, wrong PIN"));
    QTest::keyClicks(ecra, QStringLiteral(VELMORANTE_PIN_GERENTE));
    QTest::keyClick(ecra, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(entrou.size(), 1);
    QCOMPARE(entrou.first().at(1).toString(), c.texto);
    QVERIFY(!ecra->isVisible());
    QVERIFY(c.textoPresente(&janela));
    c.verificar(&janela, QStringLiteral("login, table map"));
    QCOMPARE(c.guiao.quantos(), 0);
}

// The administrator's name and two zones typed long, and their keyboards.
void assistente(ContextoTextoLongo &c)
{
    SetupWizardDialog assistente(c.bd.db(), nullptr);
    auto *passos = assistente.findChild<QStackedWidget *>();
    auto *seguinte = assistente.findChild<QPushButton *>(QStringLiteral("btnConcluir"));
    QVERIFY(passos && seguinte);
    QVERIFY(EcrasTeste::mostrarEm(assistente, c.ecra));
    seguinte->click();
    const QList<QLineEdit *> campos = passos->currentWidget()->findChildren<QLineEdit *>();
    QCOMPARE(campos.size(), 3); // name, PIN and its confirmation
    campos.at(0)->setText(c.texto);
    campos.at(1)->setText(QStringLiteral("4321"));
    campos.at(2)->setText(QStringLiteral("4321"));
    QVERIFY(c.textoPresente(&assistente));
    c.verificar(&assistente, QStringLiteral("wizard, administrator"));
    c.guiao.seguinte(teclado(c, QStringLiteral("wizard, name keyboard")));
    QTest::mousePress(campos.at(0), Qt::LeftButton);

    seguinte->click();
    QCOMPARE(passos->currentIndex(), 2);
    for (QPushButton *b : passos->currentWidget()->findChildren<QPushButton *>())
        if (b->text().startsWith(QStringLiteral("➕")))
            b->click();
    QList<QLineEdit *> zonas;
    for (QLineEdit *campo : passos->currentWidget()->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(campo->parentWidget())) // a spin box's own field
            zonas << campo;
    QCOMPARE(zonas.size(), 2);
    for (QLineEdit *zona : std::as_const(zonas))
        zona->setText(c.texto);
    QVERIFY(c.textoPresente(&assistente));
    c.verificar(&assistente, QStringLiteral("wizard, zones"));
    // The remove key is narrower than the sheet's paddings, so its ✕ is drawn
    // over them: its pixels show it whole (tst_SetupWizardDialog).
    c.problemas.removeIf([](const QString &p) { return p.contains(QStringLiteral("'✕'")); });
    c.guiao.seguinte(teclado(c, QStringLiteral("wizard, zone keyboard")));
    QTest::mousePress(zonas.first(), Qt::LeftButton);
}

// A bill of a long item at a table of a long name: the payment screen, the
// customer's tax data typed long with one field's keyboard, and the receipt
// with the shop, the customer and the item long.
void pagamento(ContextoTextoLongo &c)
{
    LojaLonga loja(c);
    VendasTeste::abrirCaixa(c.bd);
    QWidget janela;
    auto *ecra = new PagamentoWidget(c.bd.db());
    ecra->preparar(0, itensLongos(c.texto), TOTAL_ITENS, c.texto, c.texto, GERENTE, {}, 1);
    QVERIFY(abrirJanela(c, janela, ecra));
    QVERIFY(c.textoPresente(&janela));
    c.verificar(&janela, QStringLiteral("payment"));

    const auto preencher = [&c](QDialog &d) {
        if (auto *mais = d.findChild<QPushButton *>(QStringLiteral("btnMais")))
            mais->click();
        for (const char *campo : {"edtNome", "edtMorada", "edtLocalidade"})
            if (auto *e = d.findChild<QLineEdit *>(QLatin1String(campo)))
                e->setText(c.texto);
        if (auto *nif = d.findChild<QLineEdit *>(QStringLiteral("edtNif")))
            nif->setText(QStringLiteral("123456789"));
        if (auto *cp = d.findChild<QLineEdit *>(QStringLiteral("edtCodPostal")))
            cp->setText(QStringLiteral("1000-001"));
    };
    const auto tecladoEFinalizar = [](QDialog &d) {
        QTest::mousePress(d.findChild<QLineEdit *>(QStringLiteral("edtNome")), Qt::LeftButton);
        return aceitar(d);
    };
    c.guiao.seguinte(dialogo(c, QStringLiteral("customer tax data"), {preencher, true, tecladoEFinalizar}));
    c.guiao.seguinte(teclado(c, QStringLiteral("customer name keyboard")));
    c.guiao.seguinte(dialogo(c, QStringLiteral("receipt")));
    auto *confirmar = PainelTeste::painel(*ecra)->findChild<QPushButton *>(QStringLiteral("btnConfirmar"));
    QVERIFY(confirmar);
    confirmar->click();
    QCOMPARE(c.bd.contar(QStringLiteral("docs")), 1);
}

// A stored sale of a long customer and a long item, shown again from the
// documents page: its label, the customer's name, stands as the table.
void segundaVia(ContextoTextoLongo &c)
{
    LojaLonga loja(c);
    VendasTeste::abrirCaixa(c.bd);
    const VendaResult venda = c.bd.db()->registarVendaReal(
        0, itensLongos(c.texto), {VendasTeste::parte(QStringLiteral("cash"), TOTAL_ITENS, 1600)}, GERENTE, {}, c.texto,
        QStringLiteral("123456789"), c.texto, QStringLiteral("1000-001"), c.texto);
    QVERIFY2(venda.ok, qPrintable(venda.erro));
    QList<ItemComanda> linhas;
    QString rotulo;
    QString erro;
    const VendaResult copia = c.bd.db()->prepararReimpressao(venda.docId, linhas, rotulo, erro);
    QVERIFY2(copia.ok, qPrintable(erro));
    QWidget janela;
    QVERIFY(abrirJanela(c, janela));
    c.guiao.seguinte(dialogo(c, QStringLiteral("second copy")));
    ReceiptDialog recibo(rotulo, QString(), linhas, copia, &janela);
    Dialogos::executar(recibo);
}

// New and cancelled quantities of a long item with a long comment, for a
// section of a long name shown on a screen of a long name.
void comandaProducao(ContextoTextoLongo &c)
{
    c.bd.exec("INSERT INTO impressoras (id, nome, tipo) VALUES (90, ?, 'ecra')", {c.texto});
    c.bd.exec("INSERT INTO seccoes (id, nome, impressora_id) VALUES (90, ?, 90)", {c.texto});
    c.bd.exec("INSERT INTO artigos (id, codigo, designacao, seccao_id) VALUES (90, '90', ?, 90)", {c.texto});
    const ArtigoSeccaoInfo rota = c.bd.db()->mapaArtigoSeccao().value(90);
    QCOMPARE(rota.seccao, c.texto);
    const ComandaSeccaoGrupo novos{rota.seccao, rota, {{rota.designacao, 125, c.texto}}};
    const ComandaSeccaoGrupo anulados{rota.seccao, rota, {{rota.designacao, 2, QString()}}};
    QWidget janela;
    QVERIFY(abrirJanela(c, janela));
    c.guiao.seguinte(dialogo(c, QStringLiteral("production ticket")));
    ComandaProducaoDialog producao({novos}, {anulados}, c.texto, c.texto, &janela);
    Dialogos::executar(producao);
}

// Runs the cash dialog of the operator of a long name over a full-screen
// window. The dialogs it opens take the actions queued before, in order: the
// first is the cash dialog's own.
void executarCaixa(ContextoTextoLongo &c)
{
    QWidget janela;
    QVERIFY(abrirJanela(c, janela));
    CaixaDialog caixa(c.bd.db(), GERENTE, c.texto, &janela);
    Dialogos::executar(caixa);
}

// The cash dialog's action: clicks the panel's button with this text.
GuiaoDialogos::Acao clicarNoPainel(const QString &texto)
{
    return [texto](QDialog &d) {
        if (QPushButton *b = PainelTeste::botao(d, texto))
            b->click();
        return d.result();
    };
}

void abrirCaixa(ContextoTextoLongo &c)
{
    QString erro;
    QVERIFY2(c.bd.db()->caixaAbrir(GERENTE, 50.0, erro, 1), qPrintable(erro));
}

// The open session of an operator of a long name.
void caixaAberta(ContextoTextoLongo &c)
{
    operadorLongo(c);
    abrirCaixa(c);
    c.guiao.seguinte(dialogo(c, QStringLiteral("cash dialog")));
    executarCaixa(c);
}

void talaoAbertura(ContextoTextoLongo &c)
{
    LojaLonga loja(c);
    c.guiao.seguinte(
        dialogo(c, QStringLiteral("cash dialog, closed"), {{}, false, clicarNoPainel(t(QStringLiteral("caixa.abrir_caixa")))}));
    c.guiao.seguinte(dialogo(c, QStringLiteral("opening amount pad"), {{}, false, aceitar}));
    c.guiao.seguinte(dialogo(c, QStringLiteral("opening slip")));
    executarCaixa(c);
    QVERIFY(c.bd.db()->caixaEstado(1).aberta);
}

// A "Saída" with a long reason typed on a physical keyboard, the on-screen
// keyboard opened on it, its slip, and the open view after it.
void talaoSaida(ContextoTextoLongo &c)
{
    LojaLonga loja(c);
    abrirCaixa(c);
    const auto escrever = [&c](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_5);
        if (auto *motivo = PainelTeste::painel(d)->findChild<QLineEdit *>())
            motivo->setText(c.texto);
    };
    const auto tecladoEConfirmar = [](QDialog &d) {
        QTest::mousePress(PainelTeste::painel(d)->findChild<QLineEdit *>(), Qt::LeftButton);
        return aceitar(d);
    };
    const auto saidaEDepois = [&c](QDialog &d) {
        clicarNoPainel(t(QStringLiteral("caixa.saida")))(d);
        c.verificar(&d, QStringLiteral("cash dialog after the withdrawal"));
        return int(QDialog::Rejected);
    };
    c.guiao.seguinte(dialogo(c, QStringLiteral("cash dialog"), {{}, false, saidaEDepois}));
    c.guiao.seguinte(dialogo(c, QStringLiteral("withdrawal pad"), {escrever, true, tecladoEConfirmar}));
    c.guiao.seguinte(teclado(c, QStringLiteral("reason keyboard")));
    c.guiao.seguinte(dialogo(c, QStringLiteral("withdrawal slip")));
    executarCaixa(c);
    QCOMPARE(c.bd.contar(QStringLiteral("caixa")), 1);
}

// The closing of a session opened by an operator of a long name, with a long
// item sold, a voided sale and an order line cancelled at a long table.
void talaoFecho(ContextoTextoLongo &c)
{
    LojaLonga loja(c);
    operadorLongo(c);
    abrirCaixa(c);
    for (int i = 0; i < 2; ++i) {
        const VendaResult venda = c.bd.db()->registarVendaReal(
            0, itensLongos(c.texto), {VendasTeste::parte(QStringLiteral("cash"), TOTAL_ITENS, TOTAL_ITENS)},
            GERENTE, {}, QString(), QString(), QString(), QString(), QString());
        QVERIFY2(venda.ok, qPrintable(venda.erro));
        if (i == 1)
            c.bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {venda.docId});
    }
    QString erro;
    QVERIFY2(c.bd.db()->registarAnulacaoPedido(3, c.texto, {{1, QStringLiteral("1"), c.texto, c.texto, 2}}, GERENTE,
                                                erro),
             qPrintable(erro));
    c.guiao.seguinte(
        dialogo(c, QStringLiteral("cash dialog"), {{}, true, clicarNoPainel(t(QStringLiteral("caixa.fechar_caixa")))}));
    c.guiao.clicar(t(QStringLiteral("app.sim")));
    c.guiao.seguinte(dialogo(c, QStringLiteral("closing slip")));
    executarCaixa(c);
    QVERIFY(!c.bd.db()->caixaEstado(1).aberta);
}
} // namespace

QList<CasoTextoLongo> casosVenda()
{
    return {
        {QStringLiteral("login"), QStringLiteral("typed text, operator"), login},
        {QStringLiteral("first-run wizard"), QStringLiteral("administrator, zones"), assistente},
        {QStringLiteral("payment and receipt"), QStringLiteral("shop, table, operator, item, customer"), pagamento},
        {QStringLiteral("second copy"), QStringLiteral("shop, customer, item"), segundaVia},
        {QStringLiteral("production ticket"), QStringLiteral("section, screen, table, operator, item, comment"),
         comandaProducao},
        {QStringLiteral("cash dialog"), QStringLiteral("operator"), caixaAberta},
        {QStringLiteral("opening slip"), QStringLiteral("shop, operator"), talaoAbertura},
        {QStringLiteral("withdrawal pad and slip"), QStringLiteral("shop, operator, reason"), talaoSaida},
        {QStringLiteral("closing slip"), QStringLiteral("shop, operators, item, table"), talaoFecho},
    };
}
