/*
 * Qt Test cases for ComandaProducaoDialog, the production ticket of an order's new and cancelled
 * sections. They check the static gerarTextoParaImpressora 32-column printer text, the gerarCartao
 * HTML card for one section, the gerarHTML page that puts those cards under their titles, and the
 * dialog window itself. init fixes the clock through Relogio before every test so each expected
 * date reads the same, and cleanup gives the real clock back. The constructor takes the new
 * groups, then the cancelled groups, then the table, the operator and an optional parent. The
 * groups come from two local builders and reach the data-driven cases through the metatype
 * declared below.
 */
#include "BdTeste.h"
#include "ComandaProducaoDialog.h"
#include "Dialogos.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "MainWindow.h"
#include "PainelTeste.h"
#include "Relogio.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

// Without this declaration QTest::addColumn<ComandaSeccaoGrupo> and QFETCH could not hold the
// struct in a QVariant, so the edge-case table could not carry whole groups.
Q_DECLARE_METATYPE(ComandaSeccaoGrupo)

// Production tickets: the 32-column printer text and the on-screen cards.
class TesteComandaProducaoDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textoDoBar();
    void textoDaAnulacao();
    void textoCasosLimite_data();
    void textoCasosLimite();
    void cartaoEscapaEMostraComentarioEmMaiusculas();
    void cartaoDeAnulacao();
    void htmlSoComOsTitulosPresentes();
    void dialogoFechaPeloBotao();
    void cartaoComMolduraERegra_data();
    void cartaoComMolduraERegra();
    void capturasDeEcra_data();
    void capturasDeEcra();
};

namespace {
// A fully filled group: printer name and type set, one item with a kitchen comment, and a
// fractional quantity of 0.5 that the expected text prints as "0.50x", next to the whole 2 printed
// as "2x".
ComandaSeccaoGrupo grupoBar()
{
    ComandaSeccaoGrupo g;
    g.seccao = QStringLiteral("Bar");
    g.info.seccao = g.seccao;
    g.info.impressora = QStringLiteral("Impressora Bar");
    g.info.tipo = QStringLiteral("fisica");
    g.itens = {ItemProducao{QStringLiteral("Imperial"), 2, QStringLiteral("sem gelo")},
               ItemProducao{QStringLiteral("Vinho"), 0.5, QString()}};
    return g;
}

// Only the section and the items are set, so the printer info stays at its defaults; the tests
// that check the printer line fill info themselves.
ComandaSeccaoGrupo grupoCom(const QString &seccao, const QList<ItemProducao> &itens)
{
    ComandaSeccaoGrupo g;
    g.seccao = seccao;
    g.itens = itens;
    return g;
}
}

void TesteComandaProducaoDialog::init()
{
    // Fixed at 20:45:31; the expected texts show "20:45", so the seconds never reach the ticket.
    Relogio::fixar(QDateTime(QDate(2024, 3, 15), QTime(20, 45, 31)));
}

void TesteComandaProducaoDialog::cleanup()
{
    // Runs after every test, so each test starts from init's fixed time and nothing after this
    // suite sees a frozen clock.
    Relogio::libertar();
}

void TesteComandaProducaoDialog::textoDoBar()
{
    // The whole layout: a rule of 32 '=', the section uppercased and centred ("BAR" after 14
    // spaces), table and operator, date, a dashed rule, each item as "quantity x name" with its
    // comment on "  > ", and a closing dashed rule with no newline after it.
    QCOMPARE(ComandaProducaoDialog::gerarTextoParaImpressora(grupoBar(), false, "Mesa 5", "Ana"),
             QStringLiteral("================================\n"
                            "              BAR\n"
                            "================================\n"
                            "Mesa: Mesa 5  Op: Ana\n"
                            "15/03/2024 20:45\n"
                            "--------------------------------\n"
                            "2x Imperial\n"
                            "  > sem gelo\n"
                            "0.50x Vinho\n"
                            "--------------------------------"));
}

void TesteComandaProducaoDialog::textoDaAnulacao()
{
    // A cancellation adds a centred "*** ANULACAO ***" line above the section and puts "-" before
    // every quantity; the comment lines stay as they were.
    QCOMPARE(ComandaProducaoDialog::gerarTextoParaImpressora(grupoBar(), true, "Mesa 5", "Ana"),
             QStringLiteral("================================\n"
                            "        *** ANULACAO ***\n"
                            "              BAR\n"
                            "================================\n"
                            "Mesa: Mesa 5  Op: Ana\n"
                            "15/03/2024 20:45\n"
                            "--------------------------------\n"
                            "-2x Imperial\n"
                            "  > sem gelo\n"
                            "-0.50x Vinho\n"
                            "--------------------------------"));
}

void TesteComandaProducaoDialog::textoCasosLimite_data()
{
    QTest::addColumn<ComandaSeccaoGrupo>("grupo");
    QTest::addColumn<bool>("anulado");
    QTest::addColumn<QString>("corpo"); // what stands between the two dashed rules
    // The section line as it must appear, padding included. "COZINHA" has 7 letters and gets 12
    // spaces, and "BAR" got 14: both fit (32 − length) / 2 rounded down.
    QTest::addColumn<QString>("seccaoCentrada");

    // A group with no items: the body is empty, so the two dashed rules come one right after the
    // other.
    QTest::newRow("grupo sem linhas") << grupoCom("Cozinha", {}) << false << "" << "            COZINHA";
    // A comment of spaces only prints no comment line, while " sem sal " keeps its own spaces
    // after the "  > " marker, giving "  >  sem sal ".
    QTest::newRow("comentario em branco nao imprime, espacos mantidos")
        << grupoCom("Cozinha", {{"Bife", 1, "   "}, {"Sopa", 3, " sem sal "}}) << false
        << "1x Bife\n3x Sopa\n  >  sem sal \n" << "            COZINHA";
    // Percent signs and "%1" / "%2" in names and comments must come out literally; the quantity 3
    // of a cancellation becomes "-3x".
    QTest::newRow("anulacao de 3 e por cento inalterado")
        << grupoCom("Cozinha", {{"Pudim 100% %1", 3, "%2 ok"}}) << true << "-3x Pudim 100% %1\n  > %2 ok\n"
        << "            COZINHA";
    // A 40-character section is wider than the 32 columns: it gets no padding and is not cut, only
    // uppercased. "&" and "<b>" in the item name print raw, since this is plain printer text.
    QTest::newRow("seccao de 40 caracteres sem espacos nem corte")
        << grupoCom(QString(40, QLatin1Char('k')), {{"Prato & <b>", 1, ""}}) << false << "1x Prato & <b>\n"
        << QString(40, QLatin1Char('K'));
}

void TesteComandaProducaoDialog::textoCasosLimite()
{
    QFETCH(ComandaSeccaoGrupo, grupo);
    QFETCH(bool, anulado);
    QFETCH(QString, corpo);
    QFETCH(QString, seccaoCentrada);
    // The dashed rule marks where the body starts and where the ticket ends.
    const QString regra(32, QLatin1Char('-'));
    const QString texto = ComandaProducaoDialog::gerarTextoParaImpressora(grupo, anulado, "T", "O");
    // The ticket must end on the closing rule, with no trailing newline.
    QVERIFY(texto.endsWith(QLatin1Char('\n') + regra));
    // section() with start 1 returns everything after the first "rule + newline"; the closing rule
    // has no newline after it, so it is not a separator and stays at the end of the result.
    QCOMPARE(texto.section(regra + QLatin1Char('\n'), 1), corpo + regra);
    // The centred section line must be a line of its own, padding and all.
    QVERIFY(texto.contains(QLatin1Char('\n') + seccaoCentrada + QLatin1Char('\n')));
}

void TesteComandaProducaoDialog::cartaoEscapaEMostraComentarioEmMaiusculas()
{
    // Names, comments and section hold HTML specials; the second item's comment is blank.
    ComandaSeccaoGrupo g = grupoCom("Bar & Co", {{"Gin <Tónico>", 2, "com limão & gelo"}, {"Água", 1, "  "}});
    g.info.impressora = QStringLiteral("Ecrã");
    g.info.tipo = QStringLiteral("ecra");
    // A card reads the table and operator given to the dialog, so those two also carry characters
    // that must be escaped.
    ComandaProducaoDialog dialogo({g}, {}, "Mesa <1>", "Ana & Rui");
    const QString cartao = dialogo.gerarCartao(g, false);

    QVERIFY(cartao.startsWith("<td style='vertical-align:top;padding:10px;'><table style='border-collapse:collapse;'>"
                              "<tr><td style='background:#fff;color:#000;border-radius:8px;padding:14px 16px;"
                              "width:250px;border:1px solid #ccc;'><table "));
    // The section name, escaped, is underlined by a 2 px black border.
    QVERIFY(cartao.contains("border-bottom:2px solid #000000;padding-bottom:6px;color:#000000;'>Bar &amp; Co</td>"));
    // For an "ecra" printer the printer line adds the short screen-type label after a "·"; the
    // table in bold and the operator are escaped, and the fixed clock gives the date.
    QVERIFY(cartao.contains("🖨️ Ecrã · " + t("gestao.tipo_ecra_curto") + "<br>" + t("comanda.mesa_label")
                            + ": <b>Mesa &lt;1&gt;</b> · Ana &amp; Rui<br>15/03/2024 20:45</div>"));
    // The quantity as "2&times;", the escaped name, and below it the comment uppercased after 💬,
    // escaped too.
    QVERIFY(cartao.contains("vertical-align:top;'>2&times;</td><td style='padding:5px 0;border-bottom:1px dashed #bbb;"
                            "color:#000000;'>Gin &lt;Tónico&gt;<br><span style='font-style:italic;font-weight:700;"
                            "font-size:16px;'>💬 COM LIMÃO &amp; GELO</span></td></tr>"));
    QVERIFY(cartao.contains(">Água</td></tr>")); // blank comment: no comment part
    QVERIFY(cartao.endsWith("</table></td></tr></table></td>"));
}

void TesteComandaProducaoDialog::cartaoDeAnulacao()
{
    ComandaSeccaoGrupo g = grupoCom("Cozinha", {{"Bife", 3, ""}});
    g.info.impressora = QStringLiteral("Cozinha 1");
    g.info.tipo = QStringLiteral("fisica");
    // The cancelled group goes in the second list; gerarCartao is told by its flag which kind to
    // draw.
    ComandaProducaoDialog dialogo({}, {g}, "Mesa 2", "Ana");
    const QString cartao = dialogo.gerarCartao(g, true);
    // A cancellation card has a 2 px red frame and, before its table, a red badge with the
    // translated cancellation text.
    QVERIFY(cartao.contains("border:2px solid #c0392b;'><div style='text-align:center;font-weight:800;font-size:12px;"
                            "color:#c0392b;letter-spacing:1px;padding-bottom:6px;'>"
                            + t("comanda.producao_anulacao_badge") + "</div>"));
    // Cancelled quantities start with the HTML minus entity, coloured red.
    QVERIFY(cartao.contains("color:#c0392b;width:46px;vertical-align:top;'>&minus;3&times;</td>"));
    // For a "fisica" printer the printer line is the name alone, with no type label.
    QVERIFY(cartao.contains("🖨️ Cozinha 1<br>"));
}

// gerarHTML opens a dark page and adds a title and a row of cards only for a list that is not
// empty; the two titles differ in colour and top margin.
void TesteComandaProducaoDialog::htmlSoComOsTitulosPresentes()
{
    const ComandaSeccaoGrupo g = grupoCom("Cozinha", {});
    const QString inicio = "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='font-family: "
                           "\"Courier New\", Courier, monospace; margin:14px; background:#374151;'>";

    ComandaProducaoDialog soAnulados({}, {g}, "M", "O");
    const QString html = soAnulados.gerarHTML();
    QCOMPARE(html, inicio + "<div style='color:#ffb4a8;font-size:14px;font-weight:700;margin:14px 0 4px 6px;'>"
                       + t("comanda.producao_anulacoes_titulo")
                       + "</div><table style='border-collapse:collapse;'><tr>" + soAnulados.gerarCartao(g, true)
                       + "</tr></table></body></html>");

    // The same group given twice gives two cards, in the order of the list.
    ComandaProducaoDialog soNovos({g, g}, {}, "M", "O");
    QCOMPARE(soNovos.gerarHTML(), inicio + "<div style='color:#f9fafb;font-size:14px;font-weight:700;"
                                           "margin:6px 0 4px 6px;'>" + t("comanda.producao_titulo")
                                      + "</div><table style='border-collapse:collapse;'><tr>"
                                      + soNovos.gerarCartao(g, false) + soNovos.gerarCartao(g, false)
                                      + "</tr></table></body></html>");
}

void TesteComandaProducaoDialog::dialogoFechaPeloBotao()
{
    ComandaSeccaoGrupo g = grupoBar();
    g.info.tipo = QStringLiteral("ecra");
    QWidget janela;
    janela.setStyleSheet(MainWindow::estiloGlobal());
    // The parent carries the main window's style sheet, so the sizes below are measured as the
    // application draws them.
    ComandaProducaoDialog dialogo({g}, {grupoCom("Cozinha", {{"Bife", 1, ""}})}, "Mesa 5", "Ana", &janela);
    QVERIFY(dialogo.isModal());
    // Modal, at least 680 × 560 and frameless.
    QCOMPARE(dialogo.minimumSize(), QSize(680, 560));
    QVERIFY(dialogo.windowFlags().testFlag(Qt::FramelessWindowHint));
    auto *browser = dialogo.findChild<QTextBrowser *>();
    QVERIFY(browser);
    QVERIFY(browser->toPlainText().contains("Imperial"));
    QCOMPARE(browser->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(browser->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // The close button keeps its 34 px under the window's 48 px buttons.
    dialogo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
    QPushButton *fecharBotao = nullptr;
    // The close button is found by its translated text; the last match wins.
    for (auto *b : dialogo.findChildren<QPushButton *>()) {
        if (b->text() == t("comum.fechar"))
            fecharBotao = b;
    }
    QVERIFY(fecharBotao);
    QCOMPARE(fecharBotao->height(), 34);
    // The bar that holds the close button is 52 px high.
    QCOMPARE(fecharBotao->parentWidget()->height(), 52);
    dialogo.hide();

    GuiaoDialogos guiao;
    // The queued action runs on the next dialog that Dialogos::executar runs: it clicks close and
    // hands back the dialog's result, which must then be Accepted.
    guiao.seguinte([](QDialog &d) {
        QPushButton *fechar = nullptr;
        for (auto *b : d.findChildren<QPushButton *>()) {
            if (b->text() == t("comum.fechar"))
                fechar = b;
        }
        if (fechar)
            fechar->click();
        return d.result();
    });
    QCOMPARE(Dialogos::executar(dialogo), int(QDialog::Accepted));
}

void TesteComandaProducaoDialog::capturasDeEcra_data()
{
    // The size and language rows come from PainelTeste::casosDeCaptura; INICIAR_CAPTURA gives this
    // test the lingua and tamanho it uses.
    PainelTeste::casosDeCaptura();
}

// The tickets on screen, a picture per size and language for the eye.
void TesteComandaProducaoDialog::capturasDeEcra()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    // The language is set on the test database for this capture and set back to Portuguese at the
    // end, so later tests meet their Portuguese texts.
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    ComandaSeccaoGrupo g = grupoBar();
    g.info.tipo = QStringLiteral("ecra");
    QWidget janela;
    janela.setStyleSheet(MainWindow::estiloGlobal());
    ComandaProducaoDialog dialogo({g}, {grupoCom("Cozinha", {{"Bife", 1, ""}})}, "Mesa 5", "Ana", &janela);
    dialogo.resize(tamanho);
    PainelTeste::capturar(dialogo, "comanda_producao_" + PainelTeste::sufixoDeCaptura(tamanho, lingua));
    I18n::definirIdiomaGlobal(bd.db(), "pt");
}

void TesteComandaProducaoDialog::cartaoComMolduraERegra_data()
{
    QTest::addColumn<bool>("anulado");
    QTest::addColumn<QColor>("corRegra");
    QTest::addColumn<QColor>("corMoldura");
    // The rule is black on an ordinary card and red on a cancellation; the frame is #cccccc, the
    // 1px #ccc border, or the same red.
    QTest::newRow("pedido") << false << QColor("#000000") << QColor("#cccccc");
    QTest::newRow("anulação") << true << QColor("#c0392b") << QColor("#c0392b");
}

// As drawn on screen: the section name is underlined by its rule, and the
// card is framed, in red for a cancellation.
void TesteComandaProducaoDialog::cartaoComMolduraERegra()
{
    QFETCH(bool, anulado);
    QFETCH(QColor, corRegra);
    QFETCH(QColor, corMoldura);
    ComandaSeccaoGrupo g = grupoCom("Cozinha", {{"Bife", 1, ""}});
    g.info.impressora = QStringLiteral("Ecrã 2");
    g.info.tipo = QStringLiteral("ecra");
    // The group goes into the new list or into the cancelled one, depending on the case.
    ComandaProducaoDialog dialogo(anulado ? QList<ComandaSeccaoGrupo>() : QList<ComandaSeccaoGrupo>{g},
                                  anulado ? QList<ComandaSeccaoGrupo>{g} : QList<ComandaSeccaoGrupo>(), "Mesa 5",
                                  "Ana");
    dialogo.resize(1024, 768);
    dialogo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
    auto *browser = dialogo.findChild<QTextBrowser *>();
    // The viewport is grabbed, so its pixels share coordinates with cursorRect below.
    const QImage imagem = browser->viewport()->grab().toImage();
    // Colours count as equal when their summed channel differences stay under 40, which allows for
    // anti-aliased edges.
    auto perto = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40;
    };

    // The first "Cozinha" in the document is the card's section name; the cursor at its start
    // gives the rectangle of that text.
    const QTextCursor nome = browser->document()->find("Cozinha");
    QVERIFY(!nome.isNull());
    QTextCursor inicio(browser->document());
    inicio.setPosition(nome.selectionStart());
    const QRect texto = browser->cursorRect(inicio);

    // The rule: a long run of its colour under the name.
    int maiorTraco = 0;
    // Up to 16 rows under the text are scanned, keeping the longest horizontal run of pixels in
    // the rule's colour.
    for (int y = texto.bottom() + 1; y <= texto.bottom() + 16 && y < imagem.height(); ++y) {
        int traco = 0;
        for (int x = 0; x < imagem.width(); ++x) {
            traco = perto(imagem.pixelColor(x, y), corRegra) ? traco + 1 : 0;
            maiorTraco = qMax(maiorTraco, traco);
        }
    }
    QVERIFY2(maiorTraco >= 100, qPrintable(QString("longest run under the name: %1 px").arg(maiorTraco)));

    // The frame: crossed on the way from the name to the page's background.
    const int y = texto.center().y();
    bool moldura = false;
    // Walking left from the name, along its middle row, until the page's dark background is met;
    // the frame's colour must be crossed on the way.
    for (int x = texto.left() - 1; x >= 0 && !perto(imagem.pixelColor(x, y), QColor("#374151")); --x)
        moldura = moldura || perto(imagem.pixelColor(x, y), corMoldura);
    QVERIFY2(moldura, "no frame left of the card's name");
}

QTEST_MAIN(TesteComandaProducaoDialog)
#include "tst_ComandaProducaoDialog.moc"
