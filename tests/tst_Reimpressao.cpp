/*
 * Tests the second copy of a stored sale. prepararReimpressao returns the document as a
 * VendaResult, fills its lines and table label, raises docs.n_reimp and writes motivo_reimp. The
 * cases cover payments rebuilt from stored rows or from a single stored method, the table label,
 * voided documents, stored line order, refusals that write nothing, and adding n_reimp when a
 * store lacks it. A final case reaches the copy through the Gestão window while each disk read
 * fails in turn. Every case runs once per row of CacheDoTerminal::casos, applied in init.
 */
#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "ContagemTabelas.h"
#include "CopiasTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "ReceiptDialog.h"
#include "RegistoErrosSqlite.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace VendasTeste;

namespace {
const QDateTime MOMENTO_VENDA(QDate(2026, 3, 5), QTime(14, 7, 30));
// The copy is made four days after the sale, so the stored reason's timestamp differs from the
// document date.
const QDateTime MOMENTO_2A_VIA(QDate(2026, 3, 9), QTime(10, 41, 12));

// Groups the outputs of one call to prepararReimpressao: the result, plus the three values it
// fills by reference.
struct SegundaVia
{
    VendaResult r;
    QList<ItemComanda> itens;
    QString mesaNome;
    QString erro;
};

SegundaVia reimprimir(BdTeste &bd, int docId)
{
    Relogio::fixar(MOMENTO_2A_VIA);
    SegundaVia v;
    // The outputs start non-empty, so a refusal must visibly clear them and a success must replace
    // them.
    v.mesaNome = "por limpar";
    v.itens = {linha("por limpar", 1, 1)};
    v.r = bd.db()->prepararReimpressao(docId, v.itens, v.mesaNome, v.erro);
    return v;
}

// Each part is written as method, value and amount received, with two decimals. For example, "cash
// 5.60 0.00".
QString textoPartes(const QList<PagamentoParcela> &partes)
{
    QStringList textos;
    for (const PagamentoParcela &p : partes)
        textos << QStringLiteral("%1 %2 %3").arg(p.metodo).arg(p.valor, 0, 'f', 2).arg(p.recebido, 0, 'f', 2);
    return textos.join(", ");
}

// Each line is written as artigoId|codigo|designacao|qty|price|rate|comment count. arg(codigo,
// designacao) fills two placeholders at once, so an empty code gives "0||Cafe|2|1.5|23|0".
QString textoLinhas(const QList<ItemComanda> &itens)
{
    QStringList textos;
    for (const ItemComanda &i : itens)
        textos << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                      .arg(i.artigoId)
                      .arg(i.codigo, i.designacao)
                      .arg(i.quantidade)
                      .arg(i.precoUnit)
                      .arg(i.iva)
                      .arg(i.comentarios.size());
    return textos.join(", ");
}

// What a second copy could change, on a connection of its own.
QString reimpressoes(const QString &caminho)
{
    // Builds one string: each document as "id:n_reimp:reason", with "-" when there is no reason,
    // joined by ";". Then "|" and the number of documents follow, for example "…:1:2a via #1
    // 2026-03-09 10:41|1".
    return CopiasTeste::lerEm(caminho, "SELECT group_concat(id || ':' || n_reimp || ':' || ifnull(motivo_reimp, '-'), ';')"
                                       " || '|' || (SELECT count(*) FROM docs) FROM docs")
        .toString();
}

// Records one tap on the 2ª via button: reads counted, the statement that failed, the receipt
// HTML, the message boxes shown, and the stored reprint state afterwards.
struct Via {
    int contadas = 0;
    QString falhou; // the statement whose read failed
    QString recibo; // the receipt offered; empty when none
    QList<GuiaoDialogos::Registo> caixas;
    QString guardado;
};

// Gestão > Documentos, the day's one document chosen, 2ª via tapped, the
// `falharNo`-th read of the store's disk failing (none with 0); the receipt
// offered is kept and closed.
void segundaViaPorToque(BdTeste &bd, GestaoWidget &janela, int falharNo, bool emDiante, Via &v)
{
    GuiaoDialogos guiao;
    // The scripted handler copies the dialog's HTML and returns Rejected, so the modal receipt
    // closes at once.
    guiao.seguinte(GuiaoDialogos::noDialogo<ReceiptDialog>([&v](ReceiptDialog &recibo) {
        v.recibo = recibo.gerarHTML();
        return int(QDialog::Rejected);
    }));
    auto *tabela = PainelTeste::filho<QTableWidget>(janela, "tabelaDocumentos");
    auto *botao = PainelTeste::filho<QPushButton>(janela, "btnSegundaVia");
    QVERIFY(tabela && botao);
    // The day must hold exactly one document, and row 0 is selected before the tap.
    QCOMPARE(tabela->rowCount(), 1);
    tabela->setCurrentCell(0, 0);
    // Fixing the clock here puts MOMENTO_2A_VIA into the stored reason.
    Relogio::fixar(MOMENTO_2A_VIA);
    bd.exec("PRAGMA shrink_memory"); // every page the copy needs is read from the disk
    {
        // The fault injection lives only inside this block. The counts are taken before it ends,
        // and the stored state is read after the disk behaves again.
        const LeiturasEmSequencia leituras(bd.pasta(), falharNo, emDiante);
        QTest::mouseClick(botao, Qt::LeftButton);
        v.contadas = leituras.contadas();
        v.falhou = leituras.instrucao();
    }
    v.caixas = guiao.registos();
    v.guardado = reimpressoes(bd.caminho());
}

// The management window on the documents of the sale's day.
void abrirDocumentos(GestaoWidget &janela)
{
    // Opens the documents page and sets its date to the sale's day, so the one document is listed.
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    auto *dia = PainelTeste::filho<QDateEdit>(janela, "dataDocumentos");
    QVERIFY(dia);
    dia->setDate(MOMENTO_VENDA.date());
}
} // namespace

class TesteReimpressao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void primeiraESegundaViaDeVendaEmDinheiro();
    void partesDePagamento_data();
    void partesDePagamento();
    void rotulo_data();
    void rotulo();
    void documentoAnuladoMarcadoEContado();
    void linhasPelaOrdemGuardadaSemJuntar();
    void recusasNaoEscrevemNada_data();
    void recusasNaoEscrevemNada();
    void colunaAcrescentadaSoQuandoFalta_data();
    void colunaAcrescentadaSoQuandoFalta();
    void segundaViaComCadaLeituraFalhada_data();
    void segundaViaComCadaLeituraFalhada();
};

void TesteReimpressao::initTestCase_data()
{
    // The data rows supplied here make the runner repeat every case once per cache setting.
    CacheDoTerminal::casos();
}

void TesteReimpressao::init()
{
    // Applies the current row's cache setting before each case.
    CacheDoTerminal::aplicar();
}

void TesteReimpressao::cleanup()
{
    Relogio::libertar();
}

void TesteReimpressao::primeiraESegundaViaDeVendaEmDinheiro()
{
    BdTeste bd;
    // The NIF is stored with spaces; the copy's emitNif must come back trimmed.
    bd.db()->configSet("loja_nif", "  501234567 ");
    abrirCaixa(bd);
    // 2 x 1.50 + 2.60 = 5.60, with 10.00 tendered. The copy still reports change of 0.0 and
    // received 0.00.
    const VendaResult venda = vender(bd, MOMENTO_VENDA, {linha("Cafe", 2, 1.50), linha("Bolo", 1, 2.60, 13)},
                                     {parte("cash", 5.60, 10.00)});

    const SegundaVia v = reimprimir(bd, venda.docId);
    QVERIFY2(v.r.ok, qPrintable(v.erro));
    QVERIFY(v.erro.isEmpty());
    QVERIFY(v.r.erro.isEmpty());
    QCOMPARE(v.r.docId, venda.docId);
    QCOMPARE(v.r.docType, QString("FS"));
    QCOMPARE(v.r.docSerie, venda.docSerie);
    QCOMPARE(v.r.numero, venda.numero);
    QCOMPARE(v.r.atcud, venda.atcud);
    QCOMPARE(v.r.keyChrs, venda.keyChrs);
    QCOMPARE(v.r.nrCert, 0);
    QCOMPARE(v.r.total, 5.60);
    QCOMPARE(v.r.troco, 0.0);
    QCOMPARE(v.r.dDoc, QString("2026-03-05"));
    QCOMPARE(v.r.hDoc, QString("14:07:30"));
    QCOMPARE(v.r.emitNif, QString("501234567"));
    QCOMPARE(v.r.adqNif, QString("999999990"));
    QVERIFY(v.r.adqNome.isEmpty());
    QVERIFY(v.r.adqMorada.isEmpty());
    QVERIFY(v.r.refsCm.isEmpty());
    QVERIFY(v.r.segundaVia);
    QVERIFY(!v.r.anulado);
    QCOMPARE(v.r.nVia, 1);
    QCOMPARE(v.mesaNome, QString("Consumidor Final"));
    QCOMPARE(textoPartes(v.r.pagamentos), QString("cash 5.60 0.00"));
    // Lines come back with artigoId 0, an empty code and no comments.
    QCOMPARE(textoLinhas(v.itens), QString("0||Cafe|2|1.5|23|0, 0||Bolo|1|2.6|13|0"));
    QCOMPARE(bd.valor("SELECT n_reimp FROM docs WHERE id = ?", {venda.docId}).toInt(), 1);
    // The reason is "2a via #<count> yyyy-MM-dd HH:mm" from the clock, so seconds are dropped and
    // 10:41:12 becomes 10:41.
    QCOMPARE(bd.valor("SELECT motivo_reimp FROM docs WHERE id = ?", {venda.docId}).toString(),
             QString("2a via #1 2026-03-09 10:41"));

    // Each reprint raises the count, so the second one is number 2.
    const SegundaVia outra = reimprimir(bd, venda.docId);
    QVERIFY(outra.r.ok);
    QCOMPARE(outra.r.nVia, 2);
    QCOMPARE(bd.valor("SELECT n_reimp FROM docs WHERE id = ?", {venda.docId}).toInt(), 2);
    QVERIFY(bd.valor("SELECT motivo_reimp FROM docs WHERE id = ?", {venda.docId}).toString().startsWith("2a via #2 "));
}

void TesteReimpressao::partesDePagamento_data()
{
    QTest::addColumn<QList<PagamentoParcela>>("pagamentos");
    QTest::addColumn<QStringList>("depois");   // statements on the stored document, bound to its id
    QTest::addColumn<QString>("esperado");

    const QString semLinhas = "DELETE FROM doc_pagamentos WHERE doc_id = ?";
    const QString metodoNulo = "UPDATE docs SET num_form_pag = NULL WHERE id = ?";
    // Both parts keep their stored order. The cash part shows 0.00 received, though 5.00 was
    // tendered.
    QTest::newRow("dinheiro e cartão pela ordem guardada")
        << QList<PagamentoParcela>{parte("cash", 2.00, 5.00), parte("mb", 1.00)} << QStringList()
        << "cash 2.00 0.00, mb 1.00 0.00";
    // With the payment rows deleted, the single stored method yields one part equal to the total.
    QTest::newRow("sem linhas de pagamento, método único 3")
        << QList<PagamentoParcela>{parte("mbway", 3.00)} << QStringList{semLinhas} << "mbway 3.00 0.00";
    // A stored method code that is not recognised is reported as "outros".
    QTest::newRow("código guardado desconhecido")
        << QList<PagamentoParcela>{parte("mbway", 3.00)}
        << QStringList{"UPDATE doc_pagamentos SET metodo_cod = 7 WHERE doc_id = ?"} << "outros 3.00 0.00";
    // With no rows and several methods at sale time, the copy carries no payment parts.
    QTest::newRow("sem linhas de pagamento, vários métodos")
        << QList<PagamentoParcela>{parte("cash", 2.00), parte("mb", 1.00)} << QStringList{semLinhas} << QString();
    QTest::newRow("sem linhas de pagamento, método nulo")
        << QList<PagamentoParcela>{parte("cash", 3.00)} << QStringList{semLinhas, metodoNulo} << QString();
}

void TesteReimpressao::partesDePagamento()
{
    QFETCH(QList<PagamentoParcela>, pagamentos);
    QFETCH(QStringList, depois);
    QFETCH(QString, esperado);

    BdTeste bd;
    abrirCaixa(bd);
    const VendaResult venda = vender(bd, MOMENTO_VENDA, {linha("Cafe", 2, 1.50)}, pagamentos);
    // Each statement is bound to the sale's document id.
    for (const QString &instrucao : depois)
        bd.exec(instrucao, {venda.docId});

    const SegundaVia v = reimprimir(bd, venda.docId);
    QVERIFY(v.r.ok);
    QCOMPARE(textoPartes(v.r.pagamentos), esperado);
    QCOMPARE(v.r.troco, 0.0);
}

void TesteReimpressao::rotulo_data()
{
    QTest::addColumn<QString>("nomeCf");
    QTest::addColumn<QString>("guardado");   // nome_cf rewritten after the sale, when set
    QTest::addColumn<QString>("esperado");
    QTest::newRow("consumidor final por omissão") << QString() << QString() << "Consumidor Final";
    QTest::newRow("nome do cliente") << "Ana Sousa" << QString() << "Ana Sousa";
    QTest::newRow("nome vazio mostra um travessão") << QString() << "" << "—";
}

void TesteReimpressao::rotulo()
{
    QFETCH(QString, nomeCf);
    QFETCH(QString, guardado);
    QFETCH(QString, esperado);

    BdTeste bd;
    abrirCaixa(bd);
    // nomeCf is handed to the sale as the customer-facing name.
    const VendaResult venda = vender(bd, MOMENTO_VENDA, {linha("Cafe", 1, 1.50)}, {parte("cash", 1.50)}, 7, nomeCf);
    // A null QString means leave nome_cf as sold. The empty string "" is not null, so it rewrites
    // nome_cf to empty, which the copy shows as "—".
    if (!guardado.isNull())
        bd.exec("UPDATE docs SET nome_cf = ? WHERE id = ?", {guardado, venda.docId});

    const SegundaVia v = reimprimir(bd, venda.docId);
    QVERIFY(v.r.ok);
    QCOMPARE(v.mesaNome, esperado);
    // Whatever the label, it never fills the buyer's name.
    QVERIFY(v.r.adqNome.isEmpty());
}

// A copy of a voided document must not pass for a valid receipt.
void TesteReimpressao::documentoAnuladoMarcadoEContado()
{
    BdTeste bd;
    abrirCaixa(bd);
    const VendaResult venda = vender(bd, MOMENTO_VENDA, {linha("Cafe", 1, 1.50)}, {parte("cash", 1.50)});
    // The document is voided after the sale. The copy is still allowed, is flagged, and is counted
    // in n_reimp.
    bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {venda.docId});

    const SegundaVia v = reimprimir(bd, venda.docId);
    QVERIFY(v.r.ok);
    QVERIFY(v.r.anulado);
    QCOMPARE(v.r.nVia, 1);
    QCOMPARE(bd.valor("SELECT n_reimp FROM docs WHERE id = ?", {venda.docId}).toInt(), 1);
}

void TesteReimpressao::linhasPelaOrdemGuardadaSemJuntar()
{
    BdTeste bd;
    abrirCaixa(bd);
    // The total is 1.50 + 1.00 + 2 x 1.20 = 4.90. The two Cafe lines stay two rows on the copy.
    const VendaResult venda = vender(bd, MOMENTO_VENDA,
                                     {linha("Cafe", 1, 1.50, 23, 4), linha("Agua", 1, 1.00, 6, 9),
                                      linha("Cafe", 2, 1.20, 23, 4)},
                                     {parte("mb", 4.90)});
    // Stored order is linha_f, not insertion order.
    bd.exec("UPDATE doc_linhas SET linha_f = 1 WHERE doc_id = ? AND designacao = 'Agua'", {venda.docId});

    const SegundaVia v = reimprimir(bd, venda.docId);
    QVERIFY(v.r.ok);
    QCOMPARE(textoLinhas(v.itens), QString("0||Agua|1|1|6|0, 0||Cafe|1|1.5|23|0, 0||Cafe|2|1.2|23|0"));
}

void TesteReimpressao::recusasNaoEscrevemNada_data()
{
    QTest::addColumn<int>("docId");
    QTest::addColumn<QString>("chaveErro");
    // Ids of zero or below give the invalid-document error, and an id with no document gives
    // not-found.
    QTest::newRow("id 0") << 0 << "erro.documento_invalido";
    QTest::newRow("id negativo") << -4 << "erro.documento_invalido";
    QTest::newRow("id que não existe") << 999 << "erro.documento_nao_encontrado";
}

void TesteReimpressao::recusasNaoEscrevemNada()
{
    QFETCH(int, docId);
    QFETCH(QString, chaveErro);

    BdTeste bd;
    abrirCaixa(bd);
    vender(bd, MOMENTO_VENDA, {linha("Cafe", 1, 1.50)}, {parte("cash", 1.50)});
    // Row counts of every table are captured before the refused copy, to prove it writes nothing.
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

    const SegundaVia v = reimprimir(bd, docId);
    QVERIFY(!v.r.ok);
    QCOMPARE(v.erro, t(chaveErro));
    QCOMPARE(v.r.erro, t(chaveErro));
    QVERIFY(v.itens.isEmpty());
    QVERIFY(v.mesaNome.isEmpty());
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    // No document gained a reprint count or a reason.
    QCOMPARE(bd.valor("SELECT sum(n_reimp) || '|' || count(motivo_reimp) FROM docs").toString(), QString("0|0"));
}

void TesteReimpressao::colunaAcrescentadaSoQuandoFalta_data()
{
    QTest::addColumn<bool>("semColuna");
    QTest::addColumn<int>("alteracoes");
    QTest::newRow("coluna presente: nada a acrescentar") << false << 0;
    QTest::newRow("loja antiga sem a coluna") << true << 1;
}

void TesteReimpressao::colunaAcrescentadaSoQuandoFalta()
{
    QFETCH(bool, semColuna);
    QFETCH(int, alteracoes);

    // The SQLite error log is captured from before the store is opened.
    RegistoErrosSqlite erros;
    BdTeste bd;
    abrirCaixa(bd);
    const VendaResult venda = vender(bd, MOMENTO_VENDA, {linha("Cafe", 1, 1.50)}, {parte("cash", 1.50)});
    if (semColuna)
        bd.exec("ALTER TABLE docs DROP COLUMN n_reimp");
    const int antes = bd.valor("SELECT count(*) FROM pragma_table_info('docs')").toInt();

    const SegundaVia v = reimprimir(bd, venda.docId);
    QVERIFY(v.r.ok);
    QCOMPARE(v.r.nVia, 1);
    QCOMPARE(bd.valor("SELECT n_reimp FROM docs WHERE id = ?", {venda.docId}).toInt(), 1);
    QCOMPARE(bd.valor("SELECT count(*) FROM pragma_table_info('docs')").toInt(), antes + alteracoes);
    // An ALTER on a column already there fails before it runs: only the
    // library's error log sees it.
    QCOMPARE(erros.com("duplicate column").size(), 0);
    // A second copy, with the column now present, must not try to add it again.
    QCOMPARE(reimprimir(bd, venda.docId).r.nVia, 2);
    QCOMPARE(erros.com("duplicate column").size(), 0);
}

void TesteReimpressao::segundaViaComCadaLeituraFalhada_data()
{
    QTest::addColumn<bool>("emDiante");
    // One row fails a single read, like a faulty card. The other fails that read and every read
    // after it.
    QTest::newRow("one read fails: a failing card") << false;
    QTest::newRow("the disk fails from that read on") << true;
}

// The second copy of a sale of two lines paid in two parts, each of its
// reads failing in turn: it is offered whole, as with no fault, or refused
// naming the disk (never "not found") with its counter as it was, and then
// offered once the disk answers. Never a copy without its lines or payments.
void TesteReimpressao::segundaViaComCadaLeituraFalhada()
{
    QFETCH(bool, emDiante);
    // The sale is recorded once and the store closed, so the file is complete before being copied.
    // Every attempt then starts from the same seed with no reprints.
    QTemporaryDir pasta;
    const QString semente = pasta.filePath("loja.sqlite");
    {
        BdTeste bd;
        bd.db()->configSet("loja_nif", "501234567");
        abrirCaixa(bd);
        vender(bd, MOMENTO_VENDA, {linha("Cafe", 2, 1.50), linha("Bolo", 1, 2.60, 13)},
               {parte("mb", 2.00), parte("cash", 3.60, 5.00)});
        bd.db()->desligar();
        QVERIFY(QFile::copy(bd.caminho(), semente));
    }
    // A run without faults gives the reference receipt and stored state, and the number of reads
    // to step through.
    Via certa;
    {
        BdTeste bd(semente);
        GestaoWidget janela(bd.db());
        abrirDocumentos(janela);
        segundaViaPorToque(bd, janela, 0, false, certa);
    }
    // The loop depends on the reference run, so a failure there ends the case.
    if (QTest::currentTestFailed())
        return;
    // "3,60" is the cash part, shown with a decimal comma in the receipt HTML.
    for (const char *parte : {"2ª VIA (Nº 1)", "Cafe", "Bolo", "3,60"})
        QVERIFY2(certa.recibo.contains(QString::fromUtf8(parte)), parte);
    QVERIFY2(certa.guardado.endsWith(":1:2a via #1 2026-03-09 10:41|1"), qPrintable(certa.guardado));

    int recusadas = 0;
    QStringList falhadas;
    // Read n is made to fail, alone or from then on, for every n from 1 to the count seen without
    // faults.
    for (int n = 1; n <= certa.contadas; ++n) {
        BdTeste bd(semente);
        const QString antes = reimpressoes(bd.caminho());
        GestaoWidget janela(bd.db());
        abrirDocumentos(janela);
        Via v;
        segundaViaPorToque(bd, janela, n, emDiante, v);
        if (QTest::currentTestFailed())
            return;
        // Collects the statement each failing read belonged to, for exigirAlcance below.
        falhadas << v.falhou;
        const QByteArray onde = QStringLiteral("read %1 of %2:\n%3\nstored: %4")
                                    .arg(n).arg(certa.contadas).arg(GuiaoDialogos::descrever(v.caixas), v.guardado).toUtf8();
        // If a receipt was still offered, both it and the stored state must match the fault-free
        // run exactly.
        if (!v.recibo.isEmpty()) {
            QVERIFY2(v.recibo == certa.recibo && v.guardado == certa.guardado, onde.constData());
            continue;
        }
        // On refusal the stored state must be unchanged, with one warning box titled for the
        // second copy whose text opens with the disk-failure message.
        QVERIFY2(v.guardado == antes, onde.constData());
        QVERIFY2(v.caixas.size() == 1 && v.caixas[0].titulo == t("gestao.segunda_via_titulo")
                     && v.caixas[0].icone == QMessageBox::Warning
                     && v.caixas[0].texto.startsWith(inicioDaFalhaDoDisco(bd.pasta())),
                 onde.constData());
        // The disk answers again: the same window offers the copy.
        Via depois;
        segundaViaPorToque(bd, janela, 0, false, depois);
        QVERIFY2(depois.recibo == certa.recibo && depois.guardado == certa.guardado, onde.constData());
        ++recusadas;
    }
    qInfo("%d reads: %d refused", certa.contadas, recusadas);
    // At least one injected failure must lead to a refusal.
    QVERIFY(recusadas > 0);
    // The document and its payments; with one page, its lines and the copy's count written too.
    QStringList alcance{QStringLiteral("FROM docs WHERE id"), QStringLiteral("FROM doc_pagamentos")};
    if (CacheDoTerminal::umaPagina())
        alcance << QStringLiteral("FROM doc_linhas") << QStringLiteral("UPDATE docs SET n_reimp");
    // falhadas holds the statement hit by each failing read; exigirAlcance is given it along with
    // the fragments listed above.
    exigirAlcance(falhadas, alcance);
}

QTEST_MAIN(TesteReimpressao)
#include "tst_Reimpressao.moc"
