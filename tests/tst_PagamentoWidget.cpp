/*
 * Drives PagamentoWidget, the payment screen, against a test database: it checks methods, typed
 * and quick amounts, split payments, the customer dialog, the order summary and the layout of the
 * right-hand panel. That panel is placed in a QGraphicsScene through a proxy widget, so the
 * helpers painel and peca reach its pieces through the scene instead of the widget tree. Every
 * test builds a BdTeste, calls AppFiscal::init and, when a sale must be recorded, opens a cash
 * session. Dialogs are answered in order by GuiaoDialogos, and init pins Relogio to one moment
 * that cleanup releases.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "ComandaProducaoDialog.h"
#include "DispositivosFalsos.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeitorQr.h"
#include "MainWindow.h"
#include "NumericKeypadDialog.h"
#include "PagamentoWidget.h"
#include "PainelTeste.h"
#include "ReceiptDialog.h"
#include "Relogio.h"
#include "SondaSqlite.h"
#include "TextosInteiros.h"
#include "Tinta.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

namespace {
// The article code is "A" followed by the id, so ids 1 and 2 give A1 and A2.
ItemComanda linha(int artigoId, const QString &designacao, double qtd, double preco)
{
    ItemComanda i;
    i.artigoId = artigoId;
    i.codigo = QStringLiteral("A%1").arg(artigoId);
    i.designacao = designacao;
    i.quantidade = qtd;
    i.precoUnit = preco;
    return i;
}

// Without an open session a sale cannot be recorded; the "falhar" step relies on this by closing
// the session again.
void abrirCaixa(BdTeste &bd)
{
    bd.exec("INSERT INTO caixa_sessao (posto, estado, data_abertura, operador_abertura, saldo_inicial, uid) "
            "VALUES (1, 'aberta', '2026-03-14 08:00:00', 1, 0, 'sessao-1')");
}

QString textoTroco(const QString &valor)
{
    return t("pagamento.troco_label", {{"valor", valor}});
}

// The right-hand panel lives in a graphics scene, not under the screen.
// The screen shown at the size of the display it fills.
bool mostrarEm(PagamentoWidget &w, const QSize &tamanho)
{
    // Returns false if the window is never exposed, so callers wrap the call in QVERIFY.
    w.resize(tamanho);
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

QWidget *painel(PagamentoWidget &w)
{
    // Takes the first proxy widget among the items of the first graphics view's scene. If the
    // scene holds none, the result is nullptr.
    for (QGraphicsItem *item : w.findChild<QGraphicsView *>()->scene()->items()) {
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    }
    return nullptr;
}

template <typename T>
T *peca(PagamentoWidget &w, const QString &nome)
{
    // Searches only inside the panel, so widgets outside it, such as lblResumo, must be looked up
    // on the screen itself.
    return painel(w)->findChild<T *>(nome);
}

QString metodoMarcado(PagamentoWidget &w)
{
    QStringList marcados;
    // Every checked button is collected, so two checked methods would show as "mb,cash" and none
    // as an empty string.
    for (const char *m : {"mb", "cash", "mbway", "outros"}) {
        if (peca<QPushButton>(w, "metodo_" + QString(m))->isChecked())
            marcados << m;
    }
    return marcados.join(',');
}

// "mb €5,00|cash €2,50": what each row of the part list shows.
QString linhasParcelas(PagamentoWidget &w)
{
    auto *lista = peca<QListWidget>(w, "listaParcelas");
    // A hidden list and an empty one both give an empty string, which is what "parcelas:" with no
    // rows expects.
    if (lista->isHidden())
        return QString();
    QStringList linhas;
    for (int i = 0; i < lista->count(); ++i) {
        // Reads the first two labels of each row's widget: the method caption and the amount.
        const QList<QLabel *> rotulos = lista->itemWidget(lista->item(i))->findChildren<QLabel *>();
        linhas << rotulos.at(0)->text() + ' ' + rotulos.at(1)->text();
    }
    return linhas.join('|');
}

QString rotuloParcela(const QString &metodo, const QString &valor)
{
    // Rebuilds a row's caption as the screen writes it: icon, two blanks, translated method name,
    // then one blank and the amount. An unknown method gets no icon.
    const QMap<QString, QString> emoji{{"mb", "💳"}, {"cash", "💵"}, {"mbway", "📱"}, {"outros", "📋"}};
    return emoji.value(metodo) + "  " + t("pagamento.metodo_" + metodo) + ' ' + valor;
}

int aceitar(QDialog &d)
{
    // Returning Accepted lets a dialog script both close the dialog and report its result in one
    // call.
    d.accept();
    return QDialog::Accepted;
}

void escrever(QLineEdit *campo, const QString &texto)
{
    // Clearing first and then sending real key clicks makes the field react as if the operator
    // typed the text.
    campo->clear();
    QTest::keyClicks(campo, texto);
}

// The screen's room under the main window's header, on a small and a large screen.
void tamanhosDoEcra()
{
    // Each height is the display's minus the main window's header: 768 − 52 = 716 and 1080 − 52 =
    // 1028.
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("1024x768") << QSize(1024, 716);
    QTest::newRow("1920x1080") << QSize(1920, 1028);
}
} // namespace

class TestePagamentoWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pagamentos_data();
    void pagamentos();
    void estadoInicialEPresets_data();
    void estadoInicialEPresets();
    void presetsSoEmDinheiro();
    void painelCabeNoEcra_data();
    void painelCabeNoEcra();
    void painelFixoEntreToques_data();
    void painelFixoEntreToques();
    void semFaixaVaziaSemPresets_data();
    void semFaixaVaziaSemPresets();
    void resumoDoPedido();
    void legendasELinhasDasParcelas();
    void resumoOcupaALarguraToda_data();
    void resumoOcupaALarguraToda();
    void tecladoNoCampoDoValor();
    void dadosDoClienteChegamAoDocumento_data();
    void dadosDoClienteChegamAoDocumento();
    void dialogoDoClienteEOsSeusTeclados();
    void vendaDeMesaLimpaRegistoDeProducao();
    void balcaoEnviaProducaoDepoisDaVenda();
    void retraduz();
    void setasDaListaDeParcelasVisiveis();
    void contaLongaCabeNoEcra_data();
    void contaLongaCabeNoEcra();
    void capturas_data();
    void capturas();
};

void TestePagamentoWidget::init()
{
    // Fixing the clock gives every recorded document the same date and time; cleanup lets it run
    // again so later tests are not held at that moment.
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
}

void TestePagamentoWidget::cleanup()
{
    Relogio::libertar();
}

// Steps: "metodo:X" presses a method; "valor:T" types into the field;
// "preset:N", "limpar", "confirmar", "remover:i" press those buttons;
// "cliente" / "cliente-cancela" answer the next customer dialog, "cliente-nif:N"
// accepts it with that buyer number;
// "falhar" closes the cash session so that the sale cannot be recorded.
// Checks between steps: "campo:T", "troco:V", "falta:V", "metodo?:X",
// "parcelas:metodo valor|...".
void TestePagamentoWidget::pagamentos_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<QString>("gravado");   // payments recorded, then the amount handed over
    QTest::addColumn<QStringList>("avisos"); // "title: text" of every message box

    // 20,00 in cash on 12,50 shows 7,50 of change. The row records the payment at the 12.50 owed
    // and the amount handed over as 20.00.
    QTest::newRow("12,50 pago com 20 dá troco 7,50")
        << 12.50 << QStringList{"valor:20,00", "troco:€7,50", "cliente", "confirmar"} << "CASH 12.50 / 20.00"
        << QStringList{};
    // A card amount above what is left is not accepted: no change is shown, a box gives the limit
    // of €12,50, and the field keeps 12,51 with no part added.
    QTest::newRow("cartão acima do resto é recusado")
        << 12.50 << QStringList{"metodo:mb", "valor:12,51", "troco:€0,00", "confirmar", "campo:12,51", "parcelas:"}
        << "" << QStringList{t("pagamento.valor_excede_titulo") + ": " + t("pagamento.valor_excede_msg", {{"valor", "€12,50"}})};
    // A third decimal is dropped, so 12,504 by card is recorded as 12.50 paid and 12.50 received.
    QTest::newRow("cartão de 12,504 fica 12,50")
        << 12.50 << QStringList{"metodo:mb", "valor:12,504", "cliente", "confirmar"} << "MB 12.50 / 12.50"
        << QStringList{};
    // 5,00 in cash leaves 7,50 owed. Confirming adds the part, selects card for the rest and fills
    // the field with 7,50.
    QTest::newRow("parte parcial em dinheiro pré-seleciona cartão")
        << 12.50
        << QStringList{"valor:5,00", "falta:€7,50", "confirmar", "metodo?:mb", "campo:7,50", "troco:€0,00",
                       "parcelas:cash €5,00"}
        << "" << QStringList{};
    QTest::newRow("parte em cartão mantém o cartão")
        << 12.50 << QStringList{"metodo:mb", "valor:5,00", "confirmar", "metodo?:mb", "campo:7,50", "parcelas:mb €5,00"}
        << "" << QStringList{};
    // The cash part pays only the 7.50 left after 5 by card, while the amount received adds up
    // both: 5 + 10 = 15.00.
    QTest::newRow("duas partes gravadas pela ordem")
        << 12.50 << QStringList{"metodo:mb", "valor:5,00", "confirmar", "metodo:cash", "valor:10,00", "troco:€2,50",
                                "cliente", "confirmar"}
        << "MB 5.00, CASH 7.50 / 15.00" << QStringList{};
    // Quick amounts add to the field, 10 then 20 making 30,00 and 17,50 of change. After the clear
    // button empties the field, the next preset starts again from zero.
    QTest::newRow("montantes rápidos somam e o limpar esvazia")
        << 12.50
        << QStringList{"metodo:mb", "metodo:cash", "preset:10", "campo:10,00", "falta:€2,50", "preset:20",
                       "campo:30,00", "troco:€17,50", "limpar", "campo:", "troco:€0,00", "preset:5", "campo:5,00"}
        << "" << QStringList{};
    // Cancelling the customer dialog withdraws only the cash part that triggered it. The earlier
    // card part stays, 7,50 is left in the field and cash stays selected.
    QTest::newRow("cancelar o cliente tira só a última parte")
        << 12.50
        << QStringList{"metodo:mb", "valor:5,00", "confirmar", "metodo:cash", "valor:10,00", "cliente-cancela",
                       "confirmar", "parcelas:mb €5,00", "campo:7,50", "metodo?:cash"}
        << "" << QStringList{};
    // Recording fails because the session is closed. Both accepted parts are dropped, the field
    // returns to the full 12,50, card is selected, and a critical box shows its title.
    QTest::newRow("gravação falhada repõe as partes")
        << 12.50
        << QStringList{"falhar", "metodo:cash", "valor:5,00", "confirmar", "valor:7,50", "cliente", "confirmar",
                       "parcelas:", "campo:12,50", "metodo?:mb"}
        << "" << QStringList{t("pagamento.erro_gravar_titulo")};
    // A thousands separator makes the amount unreadable, so no change is shown and confirming only
    // warns that the amount is too low.
    QTest::newRow("valor agrupado não é número")
        << 12.50 << QStringList{"valor:2.345,50", "troco:€0,00", "confirmar", "parcelas:"} << ""
        << QStringList{t("pagamento.valor_insuficiente_titulo") + ": " + t("pagamento.valor_insuficiente_msg")};
    // 0.5 × 2.01 is meant to be half a cent above 1,00, yet as a binary double it falls just below
    // it. The card field must still show 1,01 and record 1.01.
    QTest::newRow("meio cêntimo: cartão de 1,01 aceite")
        << 0.5 * 2.01 << QStringList{"metodo:mb", "campo:1,01", "cliente", "confirmar"} << "MB 1.01 / 1.01"
        << QStringList{};
    // 0.5 × 0.57 is likewise meant to be 0,285. Paying 0,29 in cash must show no change and record
    // 0.29 both paid and received.
    QTest::newRow("meio cêntimo em dinheiro sem troco")
        << 0.5 * 0.57 << QStringList{"valor:0,29", "troco:€0,00", "cliente", "confirmar"} << "CASH 0.29 / 0.29"
        << QStringList{};
    // An invalid Portuguese tax number is caught after the customer dialog and before recording: a
    // box names the number, nothing is saved and the screen returns to 12,50 with no parts.
    QTest::newRow("NIF inválido avisado antes de gravar")
        << 12.50
        << QStringList{"metodo:mb", "cliente-nif:501234567", "confirmar", "parcelas:", "campo:12,50"} << ""
        << QStringList{t("pagamento.dados_fiscais_titulo") + ": "
                       + t("erro.nif_cliente_invalido_pt", {{"nif", "501234567"}})};
    QTest::newRow("número estrangeiro com separador do QR avisado")
        << 12.50 << QStringList{"metodo:mb", "cliente-nif:ESB1234*5678", "confirmar", "parcelas:", "campo:12,50"}
        << "" << QStringList{t("pagamento.dados_fiscais_titulo") + ": "
                             + t("erro.nif_cliente_invalido", {{"nif", "ESB1234*5678"}})};
    // Removing the only part hands its 5,00 back, so the field shows the whole 12,50 again and
    // card stays selected.
    QTest::newRow("remover a única parte devolve-a ao resto")
        << 12.50 << QStringList{"metodo:mb", "valor:5,00", "confirmar", "remover:0", "parcelas:", "campo:12,50",
                                "metodo?:mb"}
        << "" << QStringList{};
}

void TestePagamentoWidget::pagamentos()
{
    QFETCH(double, total);
    QFETCH(QStringList, passos);
    QFETCH(QString, gravado);
    QFETCH(QStringList, avisos);

    BdTeste bd;
    AppFiscal::init(bd.db());
    abrirCaixa(bd);
    GuiaoDialogos guiao;
    PagamentoWidget w(bd.db());
    QSignalSpy concluido(&w, &PagamentoWidget::pagamentoConcluido);
    // The single line's price equals the row's total, so the amount the screen starts from is
    // exactly that total.
    w.preparar(0, {linha(1, "Bife", 1, total)}, total, "Mesa 1", "Rui", 1, {}, 1);
    auto *campo = peca<QLineEdit>(w, "edtRecebido");

    for (const QString &passo : passos) {
        // The argument keeps everything after the first colon, so "parcelas:mb €5,00" passes "mb
        // €5,00" and a step with no colon passes an empty one.
        const QString acao = passo.section(':', 0, 0);
        const QString arg = passo.section(':', 1);
        if (acao == "metodo")
            peca<QPushButton>(w, "metodo_" + arg)->click();
        else if (acao == "valor")
            escrever(campo, arg);
        else if (acao == "preset")
            peca<QPushButton>(w, "preset_" + arg)->click();
        else if (acao == "limpar")
            peca<QPushButton>(w, "btnLimpar")->click();
        else if (acao == "confirmar")
            peca<QPushButton>(w, "btnConfirmar")->click();
        else if (acao == "remover")
            peca<QListWidget>(w, "listaParcelas")->findChildren<QPushButton *>("btnRemoverParcela").at(arg.toInt())->click();
        else if (acao == "cliente")
            guiao.seguinte(aceitar);
        else if (acao == "cliente-nif")
            guiao.seguinte([arg](QDialog &d) {
                d.findChild<QLineEdit *>("edtNif")->setText(arg);
                return aceitar(d);
            });
        else if (acao == "cliente-cancela")
            guiao.seguinte([](QDialog &d) { d.reject(); return int(QDialog::Rejected); });
        else if (acao == "falhar")
            bd.exec("UPDATE caixa_sessao SET estado = 'fechada'");
        else if (acao == "campo")
            QCOMPARE(campo->text(), arg);
        else if (acao == "troco")
            QCOMPARE(peca<QLabel>(w, "lblTroco")->text(), textoTroco(arg));
        else if (acao == "falta")
            QCOMPARE(peca<QLabel>(w, "lblTroco")->text(), t("pagamento.falta_label", {{"valor", arg}}));
        else if (acao == "metodo?")
            QCOMPARE(metodoMarcado(w), arg);
        else if (acao == "parcelas") {
            QStringList esperadas;
            for (const QString &p : arg.split('|', Qt::SkipEmptyParts))
                esperadas << rotuloParcela(p.section(' ', 0, 0), p.section(' ', 1));
            QCOMPARE(linhasParcelas(w), esperadas.join('|'));
        } else
            QFAIL(qPrintable("passo desconhecido " + passo));
    }

    QStringList caixas;
    for (const GuiaoDialogos::Registo &r : guiao.registos()) {
        if (r.classe == "QMessageBox")
            caixas << (r.texto.isEmpty() || r.icone == QMessageBox::Critical ? r.titulo : r.titulo + ": " + r.texto);
    }
    QCOMPARE(caixas, avisos);
    // Lists the recorded payments in insertion order with two decimals, then the amount received.
    // Rows that record nothing expect an empty string here.
    const QString pagamentosGravados =
        bd.valor("SELECT (SELECT group_concat(metodo_label || ' ' || printf('%.2f', valor), ', ') FROM "
                 "(SELECT * FROM doc_pagamentos ORDER BY id)) || ' / ' || printf('%.2f', recebido) FROM docs")
            .toString();
    QCOMPARE(pagamentosGravados, gravado);
    // The completion signal is expected once when a sale was recorded and never otherwise.
    QCOMPARE(concluido.count(), gravado.isEmpty() ? 0 : 1);
}

void TestePagamentoWidget::estadoInicialEPresets_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QStringList>("linhas"); // preset rows, "✕" for the clear button, "|" for a stretch

    QTest::newRow("PT") << "PT" << QStringList{"5€ 10€ 20€ 50€ ✕"};
    QTest::newRow("IE") << "IE" << QStringList{"5€ 10€ 20€ 50€ ✕"};
    // MZ has ten quick amounts in two rows of five, then the clear button alone on a third row
    // followed by a stretch.
    QTest::newRow("MZ") << "MZ" << QStringList{"1 MT 2 MT 5 MT 10 MT 20 MT", "50 MT 100 MT 200 MT 500 MT 1000 MT", "✕ |"};
}

void TestePagamentoWidget::estadoInicialEPresets()
{
    QFETCH(QString, modulo);
    QFETCH(QStringList, linhas);
    BdTeste bd;
    bd.db()->configSet("fiscal_modulo", modulo);
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());

    // Before preparar the screen shows a zero total and zero change, the list of parts is hidden
    // and cash is selected.
    QCOMPARE(peca<QLabel>(w, "lblTotal")->text(), AppFiscal::moeda() + "0,00");
    QCOMPARE(peca<QLabel>(w, "lblTroco")->text(), textoTroco(AppFiscal::moeda() + "0,00"));
    // The caption puts the currency in with its blanks trimmed, while the amounts use moeda()
    // exactly as returned.
    QCOMPARE(peca<QLabel>(w, "lblRecebido")->text(),
             t("pagamento.recebido_label", {{"moeda", AppFiscal::moeda().trimmed()}}));
    QVERIFY(peca<QListWidget>(w, "listaParcelas")->isHidden());
    QCOMPARE(metodoMarcado(w), QString("cash"));

    auto *presets = peca<QWidget>(w, "painelPresets");
    // The presets widget's layout holds a single inner layout, and each item of that inner layout
    // is one row of buttons.
    auto *interior = presets->layout()->itemAt(0)->layout();
    QStringList vistas;
    for (int r = 0; r < interior->count(); ++r) {
        QLayout *fila = interior->itemAt(r)->layout();
        QStringList textos;
        for (int i = 0; i < fila->count(); ++i) {
            if (auto *b = qobject_cast<QPushButton *>(fila->itemAt(i)->widget()))
                textos << b->text();
            else if (fila->itemAt(i)->spacerItem())
                textos << "|";
        }
        vistas << textos.join(' ');
    }
    QCOMPARE(vistas, linhas);
}

void TestePagamentoWidget::presetsSoEmDinheiro()
{
    BdTeste bd;
    bd.db()->configSet("fiscal_modulo", "MZ");
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    w.resize(1024, 700);
    w.show();
    w.preparar(0, {linha(1, "Bife", 1, 7)}, 7, "Mesa 1", "Rui", 1, {}, 1);
    const QSize comPresets = painel(w)->size();
    // In cash the field starts filled with the whole total.
    QCOMPARE(peca<QLineEdit>(w, "edtRecebido")->text(), QString("7,00"));

    peca<QPushButton>(w, "metodo_mb")->click();
    QVERIFY(peca<QWidget>(w, "painelPresets")->isHidden());
    QVERIFY(!peca<QPushButton>(w, "btnLimpar")->isVisible());
    QCOMPARE(peca<QLabel>(w, "lblRecebido")->text(), t("pagamento.valor_pagar_label", {{"moeda", "MT"}}));
    // The three rows of quick amounts give their room back at once.
    QVERIFY2(painel(w)->height() <= comPresets.height() - 3 * 40,
             qPrintable(QStringLiteral("%1 of %2").arg(painel(w)->height()).arg(comPresets.height())));
    // The panel is sized to its layout's hint, and the scene rectangle follows that size, so the
    // view never shows stale room.
    QCOMPARE(painel(w)->size(), painel(w)->layout()->sizeHint());
    QCOMPARE(w.findChild<QGraphicsView *>()->scene()->sceneRect().size(), QSizeF(painel(w)->size()));
    peca<QPushButton>(w, "metodo_cash")->click();
    // Returning to cash restores exactly the size the panel had with the presets showing.
    QCOMPARE(painel(w)->size(), comPresets);
    peca<QPushButton>(w, "metodo_mb")->click();

    // A new bill starts over in cash, with the cash caption.
    w.preparar(0, {linha(1, "Bife", 1, 7)}, 7, "Mesa 1", "Rui", 1, {}, 1);
    QCOMPARE(metodoMarcado(w), QString("cash"));
    QVERIFY(!peca<QWidget>(w, "painelPresets")->isHidden());
    QCOMPARE(peca<QLabel>(w, "lblRecebido")->text(), t("pagamento.recebido_label", {{"moeda", "MT"}}));
}

void TestePagamentoWidget::painelCabeNoEcra_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("modulo");
    // The heights here are 8 pixels shorter than the display sizes used elsewhere.
    QTest::newRow("1024x768") << QSize(1024, 708) << "PT";
    QTest::newRow("1024x768 MZ") << QSize(1024, 708) << "MZ";
    QTest::newRow("1920x1080") << QSize(1920, 1020) << "PT";
}

// The right panel is shown whole, never stretched, and centred in its half.
void TestePagamentoWidget::painelCabeNoEcra()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, modulo);
    BdTeste bd;
    bd.db()->configSet("fiscal_modulo", modulo);
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    QVERIFY(mostrarEm(w, tamanho));
    w.preparar(0, {linha(1, "Bife", 1, 12.5), linha(2, "Vinho", 1, 14)}, 26.5, "Mesa 1", "Rui", 1, {}, 1);
    auto *vista = w.findChild<QGraphicsView *>();
    // Shrinking and regrowing by one pixel forces the view through its resize handling once the
    // screen is laid out.
    vista->resize(vista->size() - QSize(1, 1)); // as the window manager would, once laid out
    vista->resize(vista->size() + QSize(1, 1));
    // The scene rectangle, mapped into view pixels, has to lie inside the viewport with one pixel
    // of slack on each side.
    const QRect mostrado = vista->mapFromScene(vista->sceneRect()).boundingRect();
    QVERIFY2(vista->viewport()->rect().adjusted(-1, -1, 1, 1).contains(mostrado),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(mostrado.x()).arg(mostrado.y()).arg(mostrado.width())
                            .arg(mostrado.height())));
    // The panel may be scaled down but never enlarged, and with equal horizontal and vertical
    // factors it is never stretched.
    QVERIFY(vista->transform().m11() <= 1.0);
    QCOMPARE(vista->transform().m11(), vista->transform().m22());
}

void TestePagamentoWidget::painelFixoEntreToques_data()
{
    tamanhosDoEcra();
}

// The panel is never shown enlarged. Among the methods without quick amounts
// nothing moves under the operator's finger, and back in cash every button is
// where it was.
void TestePagamentoWidget::painelFixoEntreToques()
{
    QFETCH(QSize, tamanho);
    BdTeste bd;
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    QVERIFY(mostrarEm(w, tamanho));
    w.preparar(0, {linha(1, "Bife", 1, 12.5)}, 12.5, "Mesa 1", "Rui", 1, {}, 1);
    auto *vista = w.findChild<QGraphicsView *>();
    // Maps a panel piece's top-left corner first into scene coordinates, which equal panel
    // coordinates, and then into the view.
    auto ondeEsta = [&](const char *nome) {
        QWidget *peca = painel(w)->findChild<QWidget *>(nome);
        return vista->mapFromScene(QPointF(peca->mapTo(painel(w), QPoint(0, 0))));
    };
    struct Vista
    {
        double escala;
        QPoint confirmar;
        QPoint metodo;
    };
    // Keyed by whether the method is cash. The cash entry is the screen as first shown, since cash
    // starts selected; the other entry is taken at the first card click.
    QMap<bool, Vista> porDinheiro; // what each kind of method first showed
    porDinheiro.insert(true, {vista->transform().m11(), ondeEsta("btnConfirmar"), ondeEsta("metodo_mbway")});
    // After the first card click, every later click is checked against the snapshot of its own
    // kind: scale, confirm button and the mbway button must not move.
    for (const char *m : {"mb", "mbway", "outros", "cash", "mb", "cash"}) {
        peca<QPushButton>(w, "metodo_" + QString(m))->click();
        const Vista agora{vista->transform().m11(), ondeEsta("btnConfirmar"), ondeEsta("metodo_mbway")};
        QVERIFY(agora.escala <= 1.0);
        const bool dinheiro = QString(m) == "cash";
        if (!porDinheiro.contains(dinheiro)) {
            porDinheiro.insert(dinheiro, agora);
            continue;
        }
        QCOMPARE(agora.escala, porDinheiro.value(dinheiro).escala);
        QCOMPARE(agora.confirmar, porDinheiro.value(dinheiro).confirmar);
        QCOMPARE(agora.metodo, porDinheiro.value(dinheiro).metodo);
    }
}

void TestePagamentoWidget::semFaixaVaziaSemPresets_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("lingua");
    for (const char *lingua : {"pt", "en", "nl"}) {
        QTest::addRow("1024x768 %s", lingua) << QSize(1024, 716) << QString(lingua);
        QTest::addRow("1920x1080 %s", lingua) << QSize(1920, 1028) << QString(lingua);
    }
}

// Card hides the quick amounts and the panel closes up at once, before any
// repaint: the amount's caption takes their place under the method buttons
// (or under the accepted parts), the panel is as tall as what it shows and
// is shown whole; cash brings them back to where they were.
void TestePagamentoWidget::semFaixaVaziaSemPresets()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    // The guard puts the global language back to pt even if a check ends the test early, so later
    // tests do not inherit it.
    const auto voltaAoPt = qScopeGuard([&bd] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    QVERIFY(mostrarEm(w, tamanho));
    w.preparar(0, {linha(1, "Bife", 1, 12.5)}, 12.5, "Mesa 1", "Rui", 1, {}, 1);
    QWidget *p = painel(w);
    QVERIFY(p);
    auto *vista = w.findChild<QGraphicsView *>();
    auto *presets = p->findChild<QWidget *>("painelPresets");
    auto *legenda = p->findChild<QLabel *>("lblRecebido");
    auto *ultimaFila = p->findChild<QPushButton *>("metodo_outros");
    auto *lista = p->findChild<QListWidget *>("listaParcelas");
    auto *campo = p->findChild<QLineEdit *>("edtRecebido");
    QVERIFY(vista && presets && legenda && ultimaFila && lista && campo);
    auto topo = [p](QWidget *x) { return x->mapTo(p, QPoint(0, 0)).y(); };
    auto fundo = [p](QWidget *x) { return x->mapTo(p, QPoint(0, x->height())).y(); };
    auto mostradoInteiro = [&] {
        const QRect mostrado = vista->mapFromScene(vista->scene()->sceneRect()).boundingRect();
        return vista->scene()->sceneRect() == QRectF(p->rect()) && vista->transform().m11() <= 1.0
               && vista->viewport()->rect().adjusted(-1, -1, 1, 1).contains(mostrado);
    };

    // The gap between the last row of method buttons and the presets is the spacing every later
    // layout must repeat.
    const int folga = topo(presets) - fundo(ultimaFila);
    const int alturaEmDinheiro = p->height();
    const int legendaEmDinheiro = topo(legenda);
    QVERIFY(folga >= 0);

    peca<QPushButton>(w, "metodo_mb")->click();
    QCOMPARE(topo(legenda) - fundo(ultimaFila), folga);
    // The panel shrinks by exactly the distance the caption moved up, so no empty band is left at
    // its bottom.
    QCOMPARE(p->height(), alturaEmDinheiro - (legendaEmDinheiro - topo(legenda)));
    QVERIFY(mostradoInteiro());
    QCOMPARE(textosCortados(p, "cartão"), QStringList());

    peca<QPushButton>(w, "metodo_cash")->click();
    QCOMPARE(topo(presets) - fundo(ultimaFila), folga);
    QCOMPARE(topo(legenda), legendaEmDinheiro);
    QCOMPARE(p->height(), alturaEmDinheiro);
    QVERIFY(mostradoInteiro());

    // A part in cash: card is preselected for the rest, its caption right
    // under the list of parts.
    escrever(campo, "5");
    peca<QPushButton>(w, "btnConfirmar")->click();
    QCOMPARE(metodoMarcado(w), QString("mb"));
    QVERIFY(lista->isVisible());
    // The list takes the presets' place, one gap under the method buttons, and the caption follows
    // it one gap further down.
    QCOMPARE(topo(lista) - fundo(ultimaFila), folga);
    QCOMPARE(topo(legenda) - fundo(lista), folga);
    QVERIFY(mostradoInteiro());
    QCOMPARE(textosCortados(p, "duas partes"), QStringList());
}

void TestePagamentoWidget::resumoDoPedido()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    // The quantities 1.5 and 0.5 are shown as 1 and 0, the name's angle brackets are escaped, and
    // the 99.999 total reads €100,00.
    w.preparar(3, {linha(1, "Arroz <de> pato", 1.5, 10), linha(2, "Pão", 0.5, 2)}, 99.999, "Mesa 1", "Rui", 1, {}, 1);
    const QString resumo = w.findChild<QLabel *>("lblResumo")->text();
    QVERIFY(resumo.contains(">1&times;&nbsp; Arroz &lt;de&gt; pato</td>"));
    QVERIFY(resumo.contains(">€15,00</td>"));
    QVERIFY(resumo.contains(">0&times;&nbsp; Pão</td>"));
    QVERIFY(resumo.contains(">" + t("pagamento.artigos_count", {{"n", 1}}) + "</td>"));
    // The total line in the summary and the large total label agree on the rounded amount.
    QVERIFY(resumo.contains(">" + t("comanda.total") + ": €100,00</td>"));
    QCOMPARE(peca<QLabel>(w, "lblTotal")->text(), QString("€100,00"));
}

void TestePagamentoWidget::resumoOcupaALarguraToda_data()
{
    tamanhosDoEcra();
}

// The summary's table spans its whole half: the amounts end at its right edge,
// however short the names, on a small and a large screen.
void TestePagamentoWidget::resumoOcupaALarguraToda()
{
    QFETCH(QSize, tamanho);
    BdTeste bd;
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    QVERIFY(mostrarEm(w, tamanho));
    w.preparar(0, {linha(1, "Bife", 1, 12.5), linha(2, "Vinho", 1, 14)}, 26.5, "Mesa 1", "Rui", 1, {}, 1);
    QCoreApplication::processEvents();
    auto *resumo = w.findChild<QLabel *>("lblResumo");
    // The summary must take nearly half the screen; 60 pixels are allowed for the margins around
    // it.
    QVERIFY(resumo->width() > tamanho.width() / 2 - 60);
    // The rightmost ink of the label: the end of the right-aligned amounts.
    const QImage imagem = resumo->grab().toImage();
    // Using the bottom-left pixel as background, the second value from colunas is the rightmost
    // column with ink; it must lie within 12 pixels of the label's right edge.
    const int direita = Tinta::colunas(imagem, imagem.rect(), imagem.pixel(0, imagem.height() - 1)).second;
    QVERIFY2(direita >= resumo->width() - 12, qPrintable(QString("%1 of %2").arg(direita).arg(resumo->width())));
}

void TestePagamentoWidget::tecladoNoCampoDoValor()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    GuiaoDialogos guiao;
    PagamentoWidget w(bd.db());
    w.preparar(0, {linha(1, "Bife", 1, 12.5)}, 12.5, "Mesa 1", "Rui", 1, {}, 1);
    auto *campo = peca<QLineEdit>(w, "edtRecebido");

    double inicial = -1;
    // Records the keypad's starting value, types 2 and 0, and accepts, which should give 20.
    guiao.seguinte([&](QDialog &d) {
        auto &teclado = static_cast<NumericKeypadDialog &>(d);
        inicial = teclado.valor();
        teclado.teclaDigito(2);
        teclado.teclaDigito(0);
        teclado.accept();
        return teclado.result();
    });
    QTest::mousePress(campo, Qt::LeftButton);
    QCOMPARE(guiao.ultimo().classe, QString("NumericKeypadDialog"));
    QCOMPARE(guiao.ultimo().titulo, t("pagamento.recebido_label", {{"moeda", "€"}}));
    // Although the field shows the 12,50 rest, the keypad opens at zero, so typing replaces the
    // rest instead of adding to it.
    QCOMPARE(inicial, 0.0); // the pre-filled rest is not edited
    QCOMPARE(campo->text(), QString("20,00"));
    // 20,00 received on 12,50 leaves 7,50 of change.
    QCOMPARE(peca<QLabel>(w, "lblTroco")->text(), textoTroco("€7,50"));

    // After an entry, the keypad opens at that amount; cancelling keeps it.
    guiao.seguinte([&](QDialog &d) {
        inicial = static_cast<NumericKeypadDialog &>(d).valor();
        return int(QDialog::Rejected);
    });
    QTest::mousePress(campo, Qt::LeftButton);
    // Once an amount has been entered, the keypad starts from it. The rejected second dialog
    // leaves the field untouched, and only two dialogs opened.
    QCOMPARE(inicial, 20.0);
    QCOMPARE(campo->text(), QString("20,00"));
    QCOMPARE(guiao.quantos(), 2);
}

void TestePagamentoWidget::dadosDoClienteChegamAoDocumento_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QString>("nif"); // as typed
    QTest::newRow("NIF português") << "PT" << " 123456789 ";
    QTest::newRow("número espanhol em Portugal") << "PT" << "ESB12345678";
    QTest::newRow("número alemão nos Países Baixos") << "NL" << "DE123456789";
    // A lower-case number of twenty characters is stored as typed, not converted to upper case.
    QTest::newRow("número em minúsculas, de vinte") << "PT" << "atu1234567890123456x";
}

// Name, tax number and address go from the dialog into the document, the
// receipt and the QR's buyer field, each as typed without the blanks around it.
void TestePagamentoWidget::dadosDoClienteChegamAoDocumento()
{
    QFETCH(QString, modulo);
    QFETCH(QString, nif);
    BdTeste bd;
    QVERIFY(bd.db()->configSet("fiscal_modulo", modulo));
    AppFiscal::init(bd.db());
    abrirCaixa(bd);
    GuiaoDialogos guiao;
    QString htmlRecibo;
    QString qr;
    // The customer script opens the extra fields with btnMais before filling the address, postcode
    // and town, then finishes the dialog.
    guiao.seguinte([nif](QDialog &d) {
        d.findChild<QLineEdit *>("edtNome")->setText("  Ana Lopes ");
        d.findChild<QLineEdit *>("edtNif")->setText(nif);
        d.findChild<QPushButton *>("btnMais")->click();
        d.findChild<QLineEdit *>("edtMorada")->setText("Rua <B>");
        d.findChild<QLineEdit *>("edtCodPostal")->setText("1000-001");
        d.findChild<QLineEdit *>("edtLocalidade")->setText(" Lisboa");
        d.findChild<QPushButton *>("btnFinalizar")->click();
        return d.result();
    });
    // The receipt script keeps the receipt's HTML and decodes the "qr" image resource of its text
    // browser, if it has one.
    guiao.seguinte(GuiaoDialogos::noDialogo<ReceiptDialog>([&](ReceiptDialog &recibo) {
        htmlRecibo = recibo.gerarHTML();
        if (auto *browser = recibo.findChild<QTextBrowser *>())
            qr = lerQr(browser->document()->resource(QTextDocument::ImageResource, QUrl("qr")).value<QImage>());
        return aceitar(recibo);
    }));
    PagamentoWidget w(bd.db());
    w.preparar(0, {linha(1, "Bife", 1, 12.5)}, 12.5, "Mesa 1", "Rui", 1, {}, 1);
    peca<QPushButton>(w, "btnConfirmar")->click();

    // Only the surrounding blanks are removed from the number; its spaces, case and letters stay
    // as typed.
    const QString guardado = nif.trimmed();
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.registos().at(0).titulo, t("pagamento.dados_fiscais_titulo"));
    QCOMPARE(guiao.registos().at(1).classe, QString("ReceiptDialog"));
    QCOMPARE(bd.valor("SELECT nome_cf || '|' || contribuinte || '|' || cliente_morada || '|' || cliente_cp || '|' || "
                      "cliente_localidade FROM docs").toString(),
             "Ana Lopes|" + guardado + "|Rua <B>|1000-001|Lisboa");
    QVERIFY(htmlRecibo.contains(t("receipt.cliente_nome_label").toHtmlEscaped() + " Ana Lopes</div>"));
    QVERIFY2(htmlRecibo.contains("NIF: " + guardado + "</div>"), qPrintable(htmlRecibo));
    // The address is stored raw in the document and escaped only in the receipt's HTML.
    QVERIFY(htmlRecibo.contains("Rua &lt;B&gt;"));
    QVERIFY(htmlRecibo.contains("TOTAL: €12,50"));
    // In every row, whatever the module, the QR's buyer field is expected to be followed by
    // "*C:PT*".
    QVERIFY2(qr.contains("*B:" + guardado + "*C:PT*"), qPrintable(qr));
}

void TestePagamentoWidget::dialogoDoClienteEOsSeusTeclados()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    abrirCaixa(bd);
    GuiaoDialogos guiao;
    QStringList abertos;
    bool moradaEscondida = false;
    int limiteNif = 0;
    QString marcadorNome;
    QWidget *pai = nullptr;
    int larguraMinima = 0;
    guiao.seguinte([&](QDialog &d) {
        pai = d.parentWidget();
        larguraMinima = d.minimumWidth();
        moradaEscondida = d.findChild<QWidget *>("painelMorada")->isHidden();
        limiteNif = d.findChild<QLineEdit *>("edtNif")->maxLength();
        marcadorNome = d.findChild<QLineEdit *>("edtNome")->placeholderText();
        // Opening the extra fields and then pressing each one should open that field's own keypad
        // over the customer dialog.
        d.findChild<QPushButton *>("btnMais")->click();
        for (const char *nome : {"edtNome", "edtNif", "edtMorada", "edtCodPostal", "edtLocalidade"})
            QTest::mousePress(d.findChild<QLineEdit *>(nome), Qt::LeftButton);
        return aceitar(d);
    });
    PagamentoWidget w(bd.db());
    w.preparar(0, {linha(1, "Bife", 1, 12.5)}, 12.5, "Mesa 1", "Rui", 1, {}, 1);
    peca<QPushButton>(w, "btnConfirmar")->click();

    QCOMPARE(pai, &w); // the toolkit centres it over the payment screen
    QCOMPARE(larguraMinima, 360);
    QVERIFY(moradaEscondida);
    QCOMPARE(limiteNif, 20);
    QCOMPARE(marcadorNome, t("pagamento.consumidor_final"));
    for (const GuiaoDialogos::Registo &r : guiao.registos())
        abertos << r.classe + ' ' + r.titulo;
    // Each pressed field except the postcode opens a keypad, the tax number on a numeric-text one.
    // After the customer dialog closes, the receipt follows with no title.
    QCOMPARE(abertos, (QStringList{"QDialog " + t("pagamento.dados_fiscais_titulo"),
                                   "AlfanumericoKeypadDialog " + t("pagamento.campo_nome_cliente"),
                                   "TextoNumericoDialog " + t("pagamento.campo_nif_cliente"),
                                   "AlfanumericoKeypadDialog " + t("pagamento.campo_morada"),
                                   "AlfanumericoKeypadDialog " + t("pagamento.campo_localidade"),
                                   "ReceiptDialog " + QString()}));
    // Every field left empty: the writer records the final consumer.
    QCOMPARE(bd.valor("SELECT nome_cf || '|' || contribuinte FROM docs").toString(),
             QString("Consumidor Final|999999990"));
}

// The grey captions and the rows of accepted parts as the screen draws them:
// captions in #6b7280, rows 36 high with their remove button of 24.
void TestePagamentoWidget::legendasELinhasDasParcelas()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    w.resize(1024, 716);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.preparar(0, {linha(1, "Bife", 1, 12.5)}, 12.5, "Mesa 1", "Rui", 1, {}, 1);
    QStringList cinzentos;
    // Collects captions from both the screen and the panel, because the panel's labels are not
    // children of the screen.
    for (QLabel *l : w.findChildren<QLabel *>() + painel(w)->findChildren<QLabel *>())
        if (l->palette().color(l->foregroundRole()) == QColor("#6b7280"))
            cinzentos << l->text();
    cinzentos.sort();
    QStringList esperados{t("pagamento.resumo_titulo"), t("pagamento.metodo_titulo"),
                          t("pagamento.recebido_label", {{"moeda", "€"}})};
    esperados.sort();
    QCOMPARE(cinzentos, esperados);

    // Two card parts of 5 and 2 on 12,50 leave the list with two rows whose sizes can be checked.
    peca<QPushButton>(w, "metodo_mb")->click();
    escrever(peca<QLineEdit>(w, "edtRecebido"), "5");
    peca<QPushButton>(w, "btnConfirmar")->click();
    escrever(peca<QLineEdit>(w, "edtRecebido"), "2");
    peca<QPushButton>(w, "btnConfirmar")->click();
    QCoreApplication::processEvents();
    auto *lista = peca<QListWidget>(w, "listaParcelas");
    QCOMPARE(lista->count(), 2);
    for (int i = 0; i < lista->count(); ++i) {
        QWidget *linhaParcela = lista->itemWidget(lista->item(i));
        // Each row is 36 high with margins of 10 on the left and 6 on the right, and holds a 24 ×
        // 24 remove button with a tooltip.
        QCOMPARE(linhaParcela->height(), 36);
        QCOMPARE(linhaParcela->layout()->contentsMargins(), QMargins(10, 0, 6, 0));
        auto *remover = linhaParcela->findChild<QPushButton *>("btnRemoverParcela");
        QCOMPARE(remover->size(), QSize(24, 24));
        QCOMPARE(remover->toolTip(), t("pagamento.remover_parcela_tooltip"));
    }
}

void TestePagamentoWidget::vendaDeMesaLimpaRegistoDeProducao()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    abrirCaixa(bd);
    ImpressoraTcpFalsa cozinha;
    // The kitchen section prints to a fake TCP printer, so any production ticket sent would show
    // up as a connection.
    bd.exec("INSERT INTO impressoras (id, nome, tipo, destino) VALUES (71, 'Cozinha 1', 'fisica', ?)", {cozinha.destino()});
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (71, 'Cozinha', 71, 1)");
    bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, seccao_id) VALUES (1, 'B', 'Bife', 12.5, 71)");
    // Tables 4 and 5 each have a record of sent items. Only table 4 has an account opened and is
    // paid here.
    bd.db()->comandaEnviadaGravar(4, {{1, 1.0}});
    bd.db()->comandaEnviadaGravar(5, {{1, 2.0}});
    const int conta = bd.db()->abrirConta(4, 1, QString());

    GuiaoDialogos guiao;
    guiao.seguinte(aceitar);
    PagamentoWidget w(bd.db());
    // The last argument names table 4 as the source of the bill.
    w.preparar(conta, {linha(1, "Bife", 1, 12.5)}, 12.5, "Mesa 4", "Rui", 1, {}, 4);
    // The probe is created just before confirming, so it records only the statements of the sale.
    SondaSqlite sonda(bd.sql());
    peca<QPushButton>(w, "btnConfirmar")->click();

    // The sale clears the record inside its own transaction: one commit, and
    // nothing of the table's record written after it.
    QStringList instrucoes;
    for (const SondaSqlite::Instrucao &i : sonda.instrucoes())
        instrucoes << i.sql;
    // Exactly one COMMIT and one statement touching the sent-items record, issued before that
    // commit, so the clear-up belongs to the sale's own transaction.
    QCOMPARE(instrucoes.filter("COMMIT").size(), 1);
    QVERIFY2(instrucoes.filter("mesa_comandas_enviadas").size() == 1, qPrintable(instrucoes.join('\n')));
    QVERIFY(instrucoes.indexOf(QRegularExpression(".*mesa_comandas_enviadas.*")) < instrucoes.indexOf("COMMIT"));
    QCOMPARE(bd.contar("docs"), 1);
    QVERIFY(bd.db()->comandaEnviadaObter(4).isEmpty());
    // Table 5's record keeps its quantity of 2, and the kitchen gets no ticket from a table sale.
    QCOMPARE(bd.db()->comandaEnviadaObter(5).value(1), 2.0);
    QVERIFY(!cozinha.houveLigacao(300));
    QCOMPARE(guiao.ultimo().classe, QString("ReceiptDialog"));
}

void TestePagamentoWidget::balcaoEnviaProducaoDepoisDaVenda()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    abrirCaixa(bd);
    ImpressoraTcpFalsa cozinha;
    // Section 71 prints to the fake kitchen printer, section 72 goes to a screen, and Pastel
    // belongs to no section.
    bd.exec("INSERT INTO impressoras (id, nome, tipo, destino) VALUES (71, 'Cozinha 1', 'fisica', ?), "
            "(72, 'Monitor', 'ecra', '')", {cozinha.destino()});
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (71, 'Cozinha', 71, 1), (72, 'Bar', 72, 1)");
    bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, seccao_id) VALUES (1, 'B', 'Bife', 10, 71), "
            "(2, 'I', 'Imperial', 2, 72), (3, 'P', 'Pastel', 1, NULL)");

    GuiaoDialogos guiao;
    guiao.seguinte(aceitar); // customer
    QString htmlEcra;
    guiao.seguinte([&](QDialog &d) {
        htmlEcra = static_cast<ComandaProducaoDialog &>(d).gerarHTML();
        return aceitar(d);
    });
    // Prices add to the 33 of the bill: 2 × 10 + 2 + 1 + 10.
    QList<ItemComanda> itens{linha(1, "Bife", 2, 10), linha(2, "Imperial", 1, 2), linha(3, "Pastel", 1, 1),
                             linha(1, "Bife", 1, 10)};
    itens[0].comentarios = QStringList{"mal passado"};
    PagamentoWidget w(bd.db());
    QSignalSpy concluido(&w, &PagamentoWidget::pagamentoConcluido);
    // The last argument is 0 and the label is "Balcão": a counter sale, which sends its production
    // after recording.
    w.preparar(0, itens, 33, "Balcão", "Rui", 1, {}, 0);
    peca<QPushButton>(w, "btnConfirmar")->click();

    QCOMPARE(bd.contar("docs"), 1);
    const QString ticket = QString::fromUtf8(cozinha.recebido());
    QVERIFY2(ticket.contains("Bife"), qPrintable(ticket));
    // The two Bife lines reach the kitchen as two entries, and the comment on the first one is not
    // printed.
    QCOMPARE(ticket.count("Bife"), 2); // equal items are not merged
    QVERIFY(!ticket.contains("mal passado"));
    QVERIFY(!ticket.contains("Imperial"));
    QVERIFY(!ticket.contains("Pastel"));
    QStringList ordem;
    for (const GuiaoDialogos::Registo &r : guiao.registos())
        ordem << r.classe;
    // The customer dialog comes first, then the production screen for the bar item, and the
    // receipt last.
    QCOMPARE(ordem, (QStringList{"QDialog", "ComandaProducaoDialog", "ReceiptDialog"}));
    QVERIFY(htmlEcra.contains("Imperial"));
    QVERIFY(!htmlEcra.contains("Pastel"));
    QCOMPARE(concluido.count(), 1);
}

void TestePagamentoWidget::retraduz()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    // The global language is changed after the screen is built, so only retraduzir can bring the
    // new texts.
    I18n::definirIdiomaGlobal(bd.db(), "en");
    w.retraduzir();
    QCOMPARE(peca<QPushButton>(w, "metodo_mb")->text(), "💳  " + t("pagamento.metodo_mb"));
    // Checks that the English text really differs from the Portuguese one, so the comparison above
    // proves something.
    QCOMPARE(t("pagamento.metodo_mb"), QString("Card"));
    QCOMPARE(peca<QPushButton>(w, "btnConfirmar")->text(), t("pagamento.confirmar"));
    QCOMPARE(peca<QLabel>(w, "lblRecebido")->text(), QString("Received (€)"));
    // Puts the global language back so the tests that follow run in Portuguese.
    I18n::definirIdiomaGlobal(bd.db(), "pt");
}

// Four parts overflow the list's 110 px: its scroll bar shows, arrows included,
// on the panel's dark background.
void TestePagamentoWidget::setasDaListaDeParcelasVisiveis()
{
    BdTeste bd;
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    w.resize(1024, 708);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.preparar(0, {linha(1, "Bife", 1, 29)}, 29, "Mesa 1", "Rui", 1, {}, 1);
    peca<QPushButton>(w, "metodo_mb")->click();
    // Four card parts of 1, 2, 3 and 4 on 29 leave 19 owed and four rows, enough to overflow the
    // list.
    for (const char *valor : {"1", "2", "3", "4"}) {
        escrever(peca<QLineEdit>(w, "edtRecebido"), valor);
        peca<QPushButton>(w, "btnConfirmar")->click();
    }
    auto *lista = peca<QListWidget>(w, "listaParcelas");
    QScrollBar *barra = lista->verticalScrollBar();
    QVERIFY(barra->isVisible());
    // The up arrow: inside its button, inner to the button's 2 px bevel, some
    // pixel must stand out from the button's own fill.
    const QImage imagem = barra->grab().toImage();
    const int lado = barra->width();
    // Takes the button's fill from a pixel a quarter across and three down, away from the arrow in
    // its middle.
    const int fundo = qGray(imagem.pixel(lado / 4, 3));
    int contraste = 0;
    // Scans a square of the bar's width at its top, three pixels in from each side, for the pixel
    // whose grey differs most from the fill.
    for (int y = 3; y < lado - 3; ++y)
        for (int x = 3; x < lado - 3; ++x)
            contraste = qMax(contraste, qAbs(qGray(imagem.pixel(x, y)) - fundo));
    QVERIFY2(contraste >= 60, qPrintable(QString::number(contraste)));
}

void TestePagamentoWidget::contaLongaCabeNoEcra_data()
{
    tamanhosDoEcra();
}

// A bill of forty lines: the screen stays the display's height, the confirm
// button on it, and the summary scrolls down to its total.
void TestePagamentoWidget::contaLongaCabeNoEcra()
{
    QFETCH(QSize, tamanho);
    BdTeste bd;
    AppFiscal::init(bd.db());
    PagamentoWidget w(bd.db());
    QVERIFY(mostrarEm(w, tamanho));
    QList<ItemComanda> itens;
    for (int i = 1; i <= 40; ++i)
        itens << linha(i, QStringLiteral("Prato %1").arg(i), 1, 10);
    // Forty lines at 10 make a total of 400.
    w.preparar(0, itens, 400, "Mesa 1", "Rui", 1, {}, 1);
    QCoreApplication::processEvents();
    // The screen's minimum height fits the display, so the long summary cannot push the window
    // past it and its size stays as given.
    QVERIFY(w.minimumSizeHint().height() <= tamanho.height()); // the window is never pushed past the display
    QCOMPARE(w.size(), tamanho);

    auto *vista = w.findChild<QGraphicsView *>();
    auto *confirmar = peca<QPushButton>(w, "btnConfirmar");
    const QRectF naCena(confirmar->mapTo(painel(w), QPoint(0, 0)), confirmar->size());
    // The confirm button's rectangle is mapped from the panel to the view, then shifted into
    // screen coordinates.
    const QRect noEcra = vista->mapFromScene(naCena).boundingRect().translated(vista->mapTo(&w, QPoint(0, 0)));
    QVERIFY(w.rect().contains(noEcra));

    // Scrolled to its end, wherever it scrolls, the summary shows its last
    // line and total whole, above the screen's bottom edge.
    auto *resumo = w.findChild<QLabel *>("lblResumo");
    // Every scroll area above the summary is moved to its end, wherever along the chain the
    // scrolling happens.
    for (QWidget *pai = resumo->parentWidget(); pai; pai = pai->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(pai))
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    }
    QCoreApplication::processEvents();
    // heightForWidth gives the height the summary needs at its current width. The label must be at
    // least that tall, and its bottom must fall within the display.
    const int precisa = resumo->heightForWidth(resumo->width());
    QVERIFY2(resumo->height() >= precisa, qPrintable(QStringLiteral("%1 < %2").arg(resumo->height()).arg(precisa)));
    const QPoint fim = resumo->mapTo(&w, QPoint(0, precisa));
    QVERIFY2(fim.y() <= tamanho.height(), qPrintable(QString::number(fim.y())));
}

void TestePagamentoWidget::capturas_data()
{
    PainelTeste::casosDeCaptura();
}

// The screen in the main window: cash, card, two parts and a long bill with
// long names and three-digit quantities.
void TestePagamentoWidget::capturas()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    AppFiscal::init(bd.db());
    JanelaDeCaptura captura(bd.db(), tamanho, lingua);
    QVERIFY(captura.mostrada());
    MainWindow &janela = captura.janela();
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);

    // Enters the screen through the main window, as the application does, instead of building it
    // on its own.
    janela.irParaPagamento(0, {linha(1, "Bife à casa com batata frita", 1, 12.5), linha(2, "Vinho tinto", 2, 14)},
                           40.5, {});
    auto *w = janela.findChild<PagamentoWidget *>();
    QVERIFY(w);
    PainelTeste::capturar(janela, "pagamento_dinheiro_" + sufixo);
    peca<QPushButton>(*w, "metodo_mb")->click();
    PainelTeste::capturar(janela, "pagamento_cartao_" + sufixo);
    // A card part of 20 on 40,50 leaves 20,50, and the 10 in cash added after it still leaves a
    // rest, so the screen shows two parts.
    escrever(peca<QLineEdit>(*w, "edtRecebido"), "20");
    peca<QPushButton>(*w, "btnConfirmar")->click();
    peca<QPushButton>(*w, "metodo_cash")->click();
    escrever(peca<QLineEdit>(*w, "edtRecebido"), "10");
    peca<QPushButton>(*w, "btnConfirmar")->click();
    PainelTeste::capturar(janela, "pagamento_duas_partes_" + sufixo);
    peca<QPushButton>(*w, "metodo_cash")->click();
    PainelTeste::capturar(janela, "pagamento_duas_partes_dinheiro_" + sufixo);

    QList<ItemComanda> itens;
    for (int i = 1; i <= 40; ++i)
        itens << linha(i, QStringLiteral("Arroz de marisco à moda da casa com gambas %1").arg(i), 125, 1234.5);
    // Forty lines of 125 at 1234.5 make a total of 40 × 125 × 1234.5 = 6 172 500, long enough to
    // test wide amounts in the summary.
    janela.irParaPagamento(0, itens, 40 * 125 * 1234.5, {});
    PainelTeste::capturar(janela, "pagamento_conta_longa_" + sufixo);
}

QTEST_MAIN(TestePagamentoWidget)
#include "tst_PagamentoWidget.moc"
