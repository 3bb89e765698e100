/*
 * Drives one full table sale through the real `MainWindow` screens by finding widgets and clicking
 * them, then checks the database, the kitchen ticket and the receipt HTML. Each test run starts
 * from a fixed clock, released in `cleanup`, so document dates and times are predictable. The
 * setup seeds one table, a kitchen printer aimed at a fake TCP listener and two articles, and
 * opens a cash session. It also records an earlier counter sale so the table's document has one to
 * chain onto. `GuiaoDialogos` answers the modal dialogs in the order they open, and records which
 * dialogs appeared.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "ComandaWidget.h"
#include "DispositivosFalsos.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LoginWidget.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "PagamentoWidget.h"
#include "ReceiptDialog.h"
#include "Relogio.h"

#include <QCryptographicHash>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

// One whole sale through the real screens: log in, take an order at a table,
// leave (the kitchen ticket goes out), come back, pay by card and cash.
namespace {
const int MESA = 7;

// Screens draw their panel as a widget inside a `QGraphicsScene`. This returns the widget of the
// first proxy item found, or nullptr if there is none.
QWidget *painelEmCena(QWidget *ecra)
{
    for (QGraphicsItem *item : ecra->findChild<QGraphicsScene *>()->items()) {
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    }
    return nullptr;
}

// Presses the keypad buttons named `tecla_` plus each character of the PIN, then the enter button.
void entrarComPin(LoginWidget *login, const QString &pin)
{
    QWidget *painel = painelEmCena(login);
    for (const QChar c : pin)
        painel->findChild<QPushButton *>(QStringLiteral("tecla_") + c)->click();
    painel->findChild<QPushButton *>("btnEntrar")->click();
}

// Exact text match over all descendant buttons, hidden ones included; the first match wins.
QPushButton *botaoComTexto(QWidget *w, const QString &texto)
{
    for (auto *b : w->findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

// Only visible buttons are matched, by prefix. Table buttons read `Mesa 7` followed by a newline
// and a second line, which is checked near the end of the test.
QPushButton *botaoQueComeca(QWidget *w, const QString &inicio)
{
    for (auto *b : w->findChildren<QPushButton *>()) {
        if (b->isVisible() && b->text().startsWith(inicio))
            return b;
    }
    return nullptr;
}

// Catalogue tiles carry their texts in labels over a button.
QPushButton *tile(QWidget *w, const QString &texto)
{
    // Hidden tiles are skipped, so only the tiles of the catalogue level on screen can match.
    for (auto *t : w->findChildren<QWidget *>("tile")) {
        if (!t->isVisible())
            continue;
        for (auto *l : t->findChildren<QLabel *>()) {
            if (l->text() == texto)
                return t->findChild<QPushButton *>();
        }
    }
    return nullptr;
}

// The index of the screen stack, compared with the `MainWindow` screen constants.
int ecra(MainWindow &janela)
{
    return janela.findChild<QStackedWidget *>()->currentIndex();
}

// SHA-1 of the UTF-8 text, used to recompute the document key.
QByteArray sha1(const QString &texto)
{
    return QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1);
}
} // namespace

class TesteVendaCompleta : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mesaDoPedidoAoRecibo();
};

void TesteVendaCompleta::init()
{
    I18n::init(nullptr);
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
}

void TesteVendaCompleta::cleanup()
{
    Relogio::libertar();
}

void TesteVendaCompleta::mesaDoPedidoAoRecibo()
{
    BdTeste bd;
    ImpressoraTcpFalsa cozinha;
    // The fake printer must be listening before its address goes into the printer row.
    QVERIFY(cozinha.aOuvir());
    bd.exec("DELETE FROM mesas");
    bd.exec("INSERT INTO mesas (id, nome) VALUES (?, 'Mesa 7')", {MESA});
    // The steak's section 81 prints to this printer. The beer has no section, so it must never
    // reach the kitchen ticket.
    bd.exec("INSERT INTO impressoras (id, nome, tipo, destino) VALUES (81, 'Cozinha 1', 'fisica', ?)",
            {cozinha.destino()});
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (81, 'Cozinha', 81, 1)");
    bd.exec("INSERT INTO familias (id, nome) VALUES (61, 'Pratos'), (62, 'Bebidas')");
    // The angle brackets in the steak's name test escaping: the ticket keeps them raw, while the
    // receipt must show `&lt;` and `&gt;`.
    bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, seccao_id, stock, baixa_stock) VALUES "
            "(71, 'BIF', 'Bife <da casa>', 12.50, 23, 61, 81, 10, 1), "
            "(72, 'IMP', 'Imperial', 2.00, 23, 62, NULL, 50, 1)");
    const int gerente = bd.valor("SELECT id FROM utilizadores WHERE pin_code = ?", {VELMORANTE_PIN_GERENTE}).toInt();
    QVERIFY(gerente > 0);
    QString erro;
    QVERIFY2(bd.db()->caixaAbrir(gerente, 20.0, erro, 1), qPrintable(erro));
    bd.exec("UPDATE caixa_sessao SET data_abertura = '2026-03-14 08:00:00'"); // opened today, by the fixed clock
    AppFiscal::init(bd.db());

    // An earlier counter sale: the table's document must chain onto it.
    ItemComanda cafe;
    cafe.designacao = "Café";
    cafe.precoUnit = 0.80;
    // A counter sale (account 0) paid 0.80 in cash. It becomes document 1, so the table's sale
    // must be document 2.
    const VendaResult anterior = bd.db()->registarVendaReal(0, {cafe}, {{"cash", 0.80, 0.80}}, gerente, {}, "", "", "", "", "");
    QVERIFY2(anterior.ok, qPrintable(anterior.erro));

    // Created before the window so its queued handlers are in place when the payment opens its
    // dialogs.
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.resize(1024, 768);
    janela.show();
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    QCOMPARE(ecra(janela), int(MainWindow::EcraMesas));
    const QString operador = bd.valor("SELECT nome FROM utilizadores WHERE id = ?", {gerente}).toString();

    // Open the table and order two steaks and three beers.
    auto *mesas = janela.findChild<MesasWidget *>();
    botaoQueComeca(mesas, "Mesa 7\n")->click();
    QCOMPARE(ecra(janela), int(MainWindow::EcraComanda));
    auto *comanda = janela.findChild<ComandaWidget *>();
    tile(comanda, "Pratos")->click();
    tile(comanda, "Bife <da casa>")->click();
    tile(comanda, "Bife <da casa>")->click();
    // Goes back from the dishes to the family list before opening drinks.
    botaoComTexto(comanda, t("familias.voltar"))->click();
    tile(comanda, "Bebidas")->click();
    for (int i = 0; i < 3; ++i)
        tile(comanda, "Imperial")->click();

    // Leaving the table sends the kitchen its ticket; the beers have no section.
    botaoComTexto(comanda, t("comanda.voltar"))->click();
    QCOMPARE(ecra(janela), int(MainWindow::EcraMesas));
    const QString ticket = QString::fromUtf8(cozinha.recebido());
    QVERIFY2(ticket.contains("Bife <da casa>"), qPrintable(ticket));
    QVERIFY(!ticket.contains("Imperial"));
    // The kitchen record keeps the quantity sent, 2 steaks, so they are not sent again.
    QCOMPARE(bd.valor("SELECT qtd FROM mesa_comandas_enviadas WHERE mesa_id = ? AND artigo_id = 71", {MESA}).toDouble(),
             2.0);
    // 2 × 12.50 + 3 × 2.00 = 31.00.
    QCOMPARE(bd.valor("SELECT printf('%.2f', total) FROM contas_abertas WHERE mesa_id = ?", {MESA}).toString(),
             QString("31.00"));

    // Back at the table, on to payment: nothing new goes to the kitchen.
    botaoQueComeca(mesas, "Mesa 7\n")->click();
    QCOMPARE(ecra(janela), int(MainWindow::EcraComanda));
    botaoComTexto(comanda, t("comanda.pagar"))->click();
    QCOMPARE(ecra(janela), int(MainWindow::EcraPagamento));
    // No new connection reaches the kitchen within the `houveLigacao(300)` wait.
    QVERIFY(!cozinha.houveLigacao(300));

    // 20,00 by card, the rest in cash with a 20 note.
    auto *pagamento = janela.findChild<PagamentoWidget *>();
    QWidget *painel = painelEmCena(pagamento);
    QCOMPARE(painel->findChild<QLabel *>("lblTotal")->text(), QString("€31,00"));
    auto *campo = painel->findChild<QLineEdit *>("edtRecebido");
    // Card for 20 first. After confirming, choosing cash must prefill the remaining 11,00, and the
    // 20 note gives 20 − 11 = 9,00 change.
    painel->findChild<QPushButton *>("metodo_mb")->click();
    campo->clear();
    QTest::keyClicks(campo, "20");
    painel->findChild<QPushButton *>("btnConfirmar")->click();
    painel->findChild<QPushButton *>("metodo_cash")->click();
    QCOMPARE(campo->text(), QString("11,00"));
    painel->findChild<QPushButton *>("preset_20")->click();
    QCOMPARE(painel->findChild<QLabel *>("lblTroco")->text(), t("pagamento.troco_label", {{"valor", "€9,00"}}));

    // The first dialog asks for fiscal data: set the NIF and accept. The second is the receipt,
    // whose HTML is captured.
    guiao.seguinte([](QDialog &d) {
        d.findChild<QLineEdit *>("edtNif")->setText("123456789");
        d.accept();
        return int(QDialog::Accepted);
    });
    QString recibo;
    guiao.seguinte([&](QDialog &d) {
        recibo = static_cast<ReceiptDialog &>(d).gerarHTML();
        d.accept();
        return int(QDialog::Accepted);
    });
    painel->findChild<QPushButton *>("btnConfirmar")->click();
    QCOMPARE(ecra(janela), int(MainWindow::EcraMesas));
    QStringList dialogos;
    for (const GuiaoDialogos::Registo &r : guiao.registos())
        dialogos << r.classe + ' ' + r.titulo;
    // Exactly these two dialogs, in this order.
    QCOMPARE(dialogos, (QStringList{"QDialog " + t("pagamento.dados_fiscais_titulo"), "ReceiptDialog "}));

    // The document, chained onto the previous one.
    const QString serie = anterior.docSerie;
    QCOMPARE(bd.contar("docs"), 2);
    const QString doc = "docs WHERE numero = 2";
    QCOMPARE(bd.valor("SELECT doc_type || ' ' || doc_serie || '/' || numero || '|' || printf('%.2f', tot_valor) || '|' || "
                      "printf('%.2f', recebido) || '|' || contribuinte || '|' || num_operador || '|' || d_doc || ' ' || "
                      "h_doc FROM " + doc).toString(),
             QStringLiteral("FS %1/2|31.00|40.00|123456789|%2|2026-03-14 12:30:05").arg(serie).arg(gerente));
    const QByteArray chaveAnterior = bd.valor("SELECT key_bin FROM docs WHERE numero = 1").toByteArray();
    // The key chains: SHA-1 over the document's date, timestamp, type/series/number and total,
    // plus the base64 of the previous document's key.
    QCOMPARE(bd.valor("SELECT key_bin FROM " + doc).toByteArray(),
             sha1(QStringLiteral("2026-03-14;2026-03-14T12:30:05;FS %1/2;31.00;%2")
                      .arg(serie, QString::fromLatin1(chaveAnterior.toBase64()))));
    const int docId = bd.valor("SELECT id FROM " + doc).toInt();

    // Its lines, payments, stock and the table left free.
    QCOMPARE(bd.valor("SELECT group_concat(codigo || ' ' || quantidade || ' ' || printf('%.2f', valor), ', ') FROM "
                      "(SELECT * FROM doc_linhas WHERE doc_id = ? ORDER BY id)", {docId}).toString(),
             QString("BIF 2 25.00, IMP 3 6.00"));
    QCOMPARE(bd.valor("SELECT group_concat(metodo_label || ' ' || printf('%.2f', valor), ', ') FROM "
                      "(SELECT * FROM doc_pagamentos WHERE doc_id = ? ORDER BY id)", {docId}).toString(),
             QString("MB 20.00, CASH 11.00"));
    // Stock 10 − 2 = 8 and 50 − 3 = 47, with one stock movement per line.
    QCOMPARE(bd.valor("SELECT group_concat(id || ':' || stock, ' ') FROM (SELECT * FROM artigos WHERE id IN (71, 72) "
                      "ORDER BY id)").toString(),
             QString("71:8 72:47"));
    QCOMPARE(bd.valor("SELECT count(*) FROM stock_movimentos WHERE doc_id = ?", {docId}).toInt(), 2);
    // Paying clears both the open account and the sent-to-kitchen record, and the table button is
    // back to its seats line.
    QCOMPARE(bd.valor("SELECT count(*) FROM contas_abertas WHERE mesa_id = ?", {MESA}).toInt(), 0);
    QCOMPARE(bd.valor("SELECT count(*) FROM mesa_comandas_enviadas WHERE mesa_id = ?", {MESA}).toInt(), 0);
    QVERIFY(botaoQueComeca(mesas, "Mesa 7\n" + t("mesas.lugares", {{"n", 4}})));

    // The receipt the operator saw.
    for (const QString &parte : {QStringLiteral("Mesa: Mesa 7 &middot; ") + operador.toHtmlEscaped(),
                                 QStringLiteral("14/03/2026, 12:30:05"), QStringLiteral("FS %1/2").arg(serie),
                                 QStringLiteral("<td>Bife &lt;da casa&gt;</td>"), QStringLiteral("TOTAL: €31,00"),
                                 QStringLiteral("Troco: €9,00"), QStringLiteral("Multibanco: €20,00<br>Numerário: €11,00"),
                                 QStringLiteral("NIF: 123456789"),
                                 QStringLiteral("ATCUD: ") + bd.valor("SELECT atcud FROM " + doc).toString()})
        QVERIFY2(recibo.contains(parte), qPrintable(parte));
}

// Widgets are shown, so a full application object is needed.
QTEST_MAIN(TesteVendaCompleta)
#include "tst_VendaCompleta.moc"
