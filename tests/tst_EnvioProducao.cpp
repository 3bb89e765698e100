/*
 * Exercises how a table's order reaches its production sections. EnvioProducao::calcularDiferenca
 * compares the current lines with the quantities already recorded as sent, and splits the result
 * into new and cancelled groups per section. The sending calls then print those groups, record the
 * cancellations and store the new sent quantities. The helpers build catalogue rows in a BdTeste
 * database, run a local TCP server that collects each ticket a section printer sends
 * (ImpressoraCozinha), and produce the exact ESC/POS bytes expected for a section. GuiaoDialogos
 * counts and scripts the dialogs shown and CapturaLog collects log lines. init fixes the clock
 * through Relogio and cleanup releases it, so every test sees the same time.
 */
#include "BdTeste.h"
#include "CapturaLog.h"
#include "ComandaProducaoDialog.h"
#include "DispositivosFalsos.h"
#include "EnvioProducao.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "PrinterManager.h"
#include "Relogio.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWidget>

using Quantidades = QMap<int, double>;

// Production routing: what a table sends, records and cancels.
class TesteEnvioProducao : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void diferenca_data();
    void diferenca();
    void gruposComOMesmoNomeSeJuntam();
    void rotasDoCatalogo();
    void registoSoGuardaPositivos();
    void anulacaoDoBalcaoSemMesa();
    void mesaQuatroNaCozinha();
    void balcaoNaoEnviaNada();
    void portaFechadaAvisaEGravaNaMesma();
    void impressoraQueNaoRespondeEsperaUmaVez();
    void falhaAMeioNaoPerdeORegisto();
    void seccoesDeEcraNumSoDialogo();
    void adaptadoresDevolvemEcraEFalhas();
};

namespace {
// Ids shared by the impressoras and seccoes rows the tests insert; COZINHA is both the kitchen
// printer's id and the kitchen section's id, and the kitchen section points at it.
const int COZINHA = 1;
const int BAR = 2;
const int ECRA = 3;

// Builds an order line with only the fields the routing reads; the same article may appear on
// several lines, and the difference is taken over all of them together.
ItemComanda linha(int artigo, const QString &nome, double qtd, const QStringList &comentarios = {})
{
    ItemComanda i;
    i.artigoId = artigo;
    i.designacao = nome;
    i.quantidade = qtd;
    i.comentarios = comentarios;
    return i;
}

// Route for one article: the section name plus a fixed printer, a physical type and the code "C" +
// name, so diferenca can check that each cancellation's code equals "C" followed by its
// designation.
ArtigoSeccaoInfo rota(const QString &seccao, const QString &nome)
{
    ArtigoSeccaoInfo r;
    r.seccao = seccao;
    r.impressora = QStringLiteral("P");
    r.tipo = QStringLiteral("fisica");
    r.codigo = QStringLiteral("C") + nome;
    r.designacao = nome;
    return r;
}

// A table "Mesa 4", items 1 "A" and 2 "Prego no pão" in section "Cozinha";
// the section's printer goes to `destino`.
void prepararCozinha(BdTeste &bd, const QString &destino)
{
    // Empties sections and printers first so the kitchen is the only route; article 3 is inserted
    // with no section, so it never gets a route.
    bd.exec("DELETE FROM seccoes");
    bd.exec("DELETE FROM impressoras");
    bd.exec("INSERT INTO impressoras (id, nome, tipo, destino) VALUES (?, 'Cozinha 1', 'fisica', ?)",
            {COZINHA, destino});
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (?, 'Cozinha', ?, 1)", {COZINHA, COZINHA});
    bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, seccao_id) VALUES "
            "(1, 'A1', 'A', 5, ?), (2, 'B1', 'Prego no pão', 6, ?), (3, 'X', 'Sem secção', 1, NULL)",
            {COZINHA, COZINHA});
}

// Expected ticket text: the dialog's own generator lays out an empty group for the section, and
// the expected lines are spliced in 32 characters before the end, so only the lines differ from
// what the sender prints.
QString texto(const QString &seccao, bool anulado, const QString &linhas)
{
    ComandaSeccaoGrupo g;
    g.seccao = seccao;
    QString t = ComandaProducaoDialog::gerarTextoParaImpressora(g, anulado, "Mesa 4", "Ana");
    return t.insert(t.size() - 32, linhas);
}

// Sends with the database's current catalogue routes and operator 11, so cancellation rows can be
// expected with num_operador 11; tests pass mesa 0 for counter orders.
void enviar(BdTeste &bd, const QList<ItemComanda> &itens, QWidget *pai, int mesa = 4)
{
    EnvioProducao::enviarComandaSeccao(bd.db(), mesa, "Mesa 4", 11, "Ana", itens, bd.db()->mapaArtigoSeccao(), pai);
}

// A kitchen printer on 127.0.0.1 that hands back every ticket it received,
// one per connection, in arrival order.
class ImpressoraCozinha
{
public:
    // Listens on a free localhost port; destino() reports it in host:port form, ready for the
    // impressoras row.
    ImpressoraCozinha() { m_servidor.listen(QHostAddress::LocalHost); }
    QString destino() const { return "127.0.0.1:" + QString::number(m_servidor.serverPort()); }
    // Drains connections: after the pending ones it waits up to 300 ms for one more, so an empty
    // list means nothing connected in that window. Each connection is read until the peer closes
    // or stays silent for a second, giving one byte array per ticket in arrival order.
    QList<QByteArray> tickets()
    {
        QList<QByteArray> lista;
        while (m_servidor.hasPendingConnections() || m_servidor.waitForNewConnection(300)) {
            QTcpSocket *ligacao = m_servidor.nextPendingConnection();
            while (ligacao->state() == QAbstractSocket::ConnectedState && ligacao->waitForReadyRead(1000)) {
            }
            lista.append(ligacao->readAll());
            delete ligacao;
        }
        return lista;
    }

private:
    QTcpServer m_servidor;
};

// Expected bytes on the wire: the expected text passed through the same ESC/POS conversion that
// PrinterManager applies.
QByteArray escPos(const QString &seccao, bool anulado, const QString &linhas)
{
    return PrinterManager::textoParaEscPos(texto(seccao, anulado, linhas));
}

// Borrows a free localhost port and gives it back unused, so a printer aimed at it has its
// connection refused.
QString portaFechada()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return "127.0.0.1:" + QString::number(s.serverPort()); // closed when `s` goes
}
}

void TesteEnvioProducao::init()
{
    // Every test runs on the same fixed clock; cleanup must release it so that nothing later keeps
    // the frozen time.
    Relogio::fixar(QDateTime(QDate(2024, 6, 1), QTime(21, 10)));
}

void TesteEnvioProducao::cleanup()
{
    Relogio::libertar();
}

// Each row gives the current lines, the quantities already sent per article id, the expected new
// and cancelled items as "name qty [comments]" joined by '|', and the sent record afterwards. For
// example, A ordered 3 with 2 sent yields one new A and a record of 3.
void TesteEnvioProducao::diferenca_data()
{
    QTest::addColumn<QList<ItemComanda>>("itens");
    QTest::addColumn<Quantidades>("enviado");
    QTest::addColumn<QString>("novos");     // "name qty [comments]" per line
    QTest::addColumn<QString>("anulados");
    QTest::addColumn<Quantidades>("registo");

    QTest::newRow("nada mudou") << QList<ItemComanda>{linha(1, "A", 2)} << QMap<int, double>{{1, 2}} << "" << ""
                                << QMap<int, double>{{1, 2}};
    QTest::newRow("3 com 2 enviados manda 1") << QList<ItemComanda>{linha(1, "A", 3)} << QMap<int, double>{{1, 2}}
                                              << "A 1 []" << "" << QMap<int, double>{{1, 3}};
    // Lines use up the sent quantity in order: the sent 2 covers the first line's 1 and one unit
    // of the second, so the new unit carries only the second line's comments.
    QTest::newRow("duas linhas: a primeira coberta, a segunda manda o excesso com os seus comentarios")
        << QList<ItemComanda>{linha(1, "A", 1, {"mal passado"}), linha(1, "A", 2, {"sem sal", "bem passado"})}
        << QMap<int, double>{{1, 2}} << "A 1 [sem sal, bem passado]" << "" << QMap<int, double>{{1, 3}};
    // Article 2 was sent but is absent from the lines, so its whole 2 is cancelled under the
    // route's name Cat2 and it leaves the record.
    QTest::newRow("linha removida anula com o nome do catalogo e sai do registo")
        << QList<ItemComanda>{linha(1, "A", 1)} << QMap<int, double>{{1, 1}, {2, 2}} << "" << "Cat2 2 []"
        << QMap<int, double>{{1, 1}};
    // Weighed quantities work in fractions: sent 1.5, now ordered 1, gives a 0.5 cancellation and
    // a record of 1.
    QTest::newRow("pesado de 1.5 para 1 anula 0.5") << QList<ItemComanda>{linha(2, "B", 1)}
                                                    << QMap<int, double>{{2, 1.5}} << "" << "Cat2 0.5 []"
                                                    << QMap<int, double>{{2, 1}};
    // Article 9 has no route: its 4 ordered and its 1 recorded are both ignored, and it drops out
    // of the record.
    QTest::newRow("artigo sem rota nunca sai nem entra no registo")
        << QList<ItemComanda>{linha(9, "Z", 4), linha(1, "A", 1)} << QMap<int, double>{{9, 1}} << "A 1 []" << ""
        << QMap<int, double>{{1, 1}};
}

// Uses routes 1 and 2, both in Cozinha. Besides the formatted groups, it checks that anulacoes
// holds one entry per cancelled item, each carrying its route's code and section.
void TesteEnvioProducao::diferenca()
{
    QFETCH(QList<ItemComanda>, itens);
    QFETCH(Quantidades, enviado);
    const QMap<int, ArtigoSeccaoInfo> rotas{{1, rota("Cozinha", "Cat1")}, {2, rota("Cozinha", "Cat2")}};
    const DiferencaProducao d = EnvioProducao::calcularDiferenca(itens, enviado, rotas);

    // Flattens every group's items, in section-key order, into the row's "name qty [comments]"
    // format.
    auto descrever = [](const QMap<QString, ComandaSeccaoGrupo> &grupos) {
        QStringList linhas;
        for (const ComandaSeccaoGrupo &g : grupos) {
            for (const ItemProducao &i : g.itens)
                linhas << QStringLiteral("%1 %2 [%3]").arg(i.nome).arg(i.qtd).arg(i.comentarios);
        }
        return linhas.join('|');
    };
    QTEST(descrever(d.novos), "novos");
    QTEST(descrever(d.anulados), "anulados");
    QTEST(d.registo, "registo");
    QCOMPARE(d.anulacoes.size(), d.anulados.value("Cozinha").itens.size());
    for (const AnulacaoItem &a : d.anulacoes) {
        QCOMPARE(a.codigo, "C" + a.designacao);
        QCOMPARE(a.seccao, QStringLiteral("Cozinha"));
    }
}

// Groups are keyed by section name alone: two Bar routes with different destinations merge into
// one group of two items, and the keys come out sorted.
void TesteEnvioProducao::gruposComOMesmoNomeSeJuntam()
{
    ArtigoSeccaoInfo outra = rota("Bar", "Cat2");
    outra.destino = QStringLiteral("127.0.0.1:9200");
    const QMap<int, ArtigoSeccaoInfo> rotas{{1, rota("Bar", "Cat1")}, {2, outra}, {3, rota("Adega", "Cat3")}};
    const DiferencaProducao d =
        EnvioProducao::calcularDiferenca({linha(2, "B", 1), linha(1, "A", 1), linha(3, "C", 1)}, {}, rotas);
    QCOMPARE(d.novos.keys(), (QStringList{"Adega", "Bar"}));
    QCOMPARE(d.novos["Bar"].itens.size(), 2);
    QCOMPARE(d.novos["Bar"].info.designacao, QStringLiteral("Cat1")); // route of the last line added
}

// Only articles that are active, not deleted, for sale and in an existing active section get a
// route: 3 has no section, 11 an inactive one, 13 is deactivated, 14 deleted, 15 not for sale and
// 16 points at a missing section. Sections with no printer (10) or a missing printer (12) still
// route, as a screen.
void TesteEnvioProducao::rotasDoCatalogo()
{
    BdTeste bd;
    prepararCozinha(bd, QString());
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (5, 'Sem impressora', NULL, 1), "
            "(6, 'Inativa', 1, 0), (7, 'Impressora perdida', 99, 1)");
    // Clears every destination, so the route for article 2 must report destino as a null QString.
    bd.exec("UPDATE impressoras SET destino = NULL");
    bd.exec("INSERT INTO artigos (id, designacao, seccao_id, desactivo, apagado, flg_venda) VALUES "
            "(10, 'Ecrã', 5, 0, 0, 1), (11, 'Inativa', 6, 0, 0, 1), (12, 'Perdida', 7, 0, 0, 1), "
            "(13, 'Desativado', 1, 1, 0, 1), (14, 'Apagado', 1, 0, 1, 1), (15, 'Não vende', 1, 0, 0, 0), "
            "(16, 'Secção inexistente', 42, 0, 0, 1)");

    const QMap<int, ArtigoSeccaoInfo> mapa = bd.db()->mapaArtigoSeccao();
    QCOMPARE(mapa.keys(), (QList<int>{1, 2, 10, 12}));
    QCOMPARE(mapa[2].seccao, QStringLiteral("Cozinha"));
    QCOMPARE(mapa[2].impressora, QStringLiteral("Cozinha 1"));
    QCOMPARE(mapa[2].tipo, QStringLiteral("fisica"));
    QCOMPARE(mapa[2].destino, QString());
    QCOMPARE(mapa[2].codigo, QStringLiteral("B1"));
    QCOMPARE(mapa[2].designacao, QStringLiteral("Prego no pão"));
    for (int semImpressora : {10, 12}) {
        QCOMPARE(mapa[semImpressora].impressora, t("gestao.tipo_ecra_curto"));
        QCOMPARE(mapa[semImpressora].tipo, QStringLiteral("ecra"));
    }
}

// Each save replaces the table's whole record and drops zero and negative quantities; clearing
// table 4 leaves table 5's record in place.
void TesteEnvioProducao::registoSoGuardaPositivos()
{
    BdTeste bd;
    QVERIFY(bd.db()->comandaEnviadaGravar(4, {{1, 2}, {2, 0}, {3, -1}, {5, 0.25}}));
    QCOMPARE(bd.db()->comandaEnviadaObter(4), (QMap<int, double>{{1, 2}, {5, 0.25}}));
    QVERIFY(bd.db()->comandaEnviadaGravar(4, {{7, 1}}));
    QCOMPARE(bd.db()->comandaEnviadaObter(4), (QMap<int, double>{{7, 1}}));
    QVERIFY(bd.db()->comandaEnviadaGravar(5, {{7, 3}}));
    bd.db()->comandaEnviadaLimpar(4);
    QVERIFY(bd.db()->comandaEnviadaObter(4).isEmpty());
    QCOMPARE(bd.db()->comandaEnviadaObter(5).size(), 1);
}

// The empty list succeeds without writing. Of the two cancellations only the positive 1.5 is
// stored, and table 0 is stored as a NULL mesa_id.
void TesteEnvioProducao::anulacaoDoBalcaoSemMesa()
{
    BdTeste bd;
    QString erro;
    QVERIFY(bd.db()->registarAnulacaoPedido(0, "Balcão", {}, 3, erro));
    QVERIFY(bd.db()->registarAnulacaoPedido(0, "Balcão", {{1, "A1", "A", "Bar", 0}, {2, "B1", "B", "Bar", 1.5}}, 3, erro));
    QCOMPARE(bd.contar("pedido_anulacoes"), 1);
    QVERIFY(bd.valor("SELECT mesa_id FROM pedido_anulacoes").isNull());
    QCOMPARE(bd.valor("SELECT qtd FROM pedido_anulacoes").toDouble(), 1.5);
    QCOMPARE(bd.valor("SELECT num_operador FROM pedido_anulacoes").toInt(), 3);
}

// Sent {1:2, 2:1}. The two A lines total 3, so one A is printed. Article 2 is no longer ordered,
// so one Prego no pão cancellation follows under its catalogue name and is recorded with table,
// operator 11, a 36-character uid and a timestamp. With only printed sections there is no dialog,
// and resending the same lines finds no difference.
void TesteEnvioProducao::mesaQuatroNaCozinha()
{
    BdTeste bd;
    ImpressoraCozinha cozinha;
    prepararCozinha(bd, cozinha.destino());
    QVERIFY(bd.db()->comandaEnviadaGravar(4, {{1, 2}, {2, 1}}));
    GuiaoDialogos guiao;
    QWidget ecra;

    enviar(bd, {linha(1, "A", 2), linha(1, "A", 1)}, &ecra);

    QCOMPARE(cozinha.tickets(), (QList<QByteArray>{escPos("Cozinha", false, "1x A\n"),
                                                    escPos("Cozinha", true, "-1x Prego no pão\n")}));
    QCOMPARE(bd.db()->comandaEnviadaObter(4), (QMap<int, double>{{1, 3}}));
    QCOMPARE(bd.contar("pedido_anulacoes"), 1);
    QCOMPARE(bd.valor("SELECT mesa_id || '|' || mesa_nome || '|' || artigo_id || '|' || codigo || '|' || designacao "
                      "|| '|' || seccao || '|' || qtd || '|' || num_operador FROM pedido_anulacoes").toString(),
             QStringLiteral("4|Mesa 4|2|B1|Prego no pão|Cozinha|1|11"));
    QCOMPARE(bd.valor("SELECT length(uid) FROM pedido_anulacoes").toInt(), 36);
    QVERIFY(!bd.valor("SELECT criado_em FROM pedido_anulacoes").toString().isEmpty());
    QCOMPARE(guiao.quantos(), 0);

    enviar(bd, {linha(1, "A", 2), linha(1, "A", 1)}, &ecra);
    QVERIFY(cozinha.tickets().isEmpty());
    QCOMPARE(bd.contar("pedido_anulacoes"), 1);
    QCOMPARE(guiao.quantos(), 0);
}

// Table 0 never goes through this sender: no ticket, no record and no dialog, even without a
// parent widget.
void TesteEnvioProducao::balcaoNaoEnviaNada()
{
    BdTeste bd;
    ImpressoraCozinha cozinha;
    prepararCozinha(bd, cozinha.destino());
    GuiaoDialogos guiao;
    enviar(bd, {linha(1, "A", 2)}, nullptr, 0);
    QVERIFY(cozinha.tickets().isEmpty());
    QCOMPARE(bd.contar("mesa_comandas_enviadas"), 0);
    QCOMPARE(guiao.quantos(), 0);
}

// A printer that refuses the connection yields exactly one warning naming the section and
// PrinterManager's reason for that destination. The sent quantities are saved anyway, so the next
// send finds nothing to print.
void TesteEnvioProducao::portaFechadaAvisaEGravaNaMesma()
{
    BdTeste bd;
    const QString destino = portaFechada();
    prepararCozinha(bd, destino);
    QString motivo;
    // Obtains the exact failure text for this destination, to build the expected warning text.
    QVERIFY(!PrinterManager::imprimirTexto(destino, "x", motivo));
    GuiaoDialogos guiao;
    QWidget ecra;

    enviar(bd, {linha(1, "A", 2)}, &ecra);

    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().titulo, t("comanda.producao_titulo"));
    QCOMPARE(guiao.ultimo().texto, t("comanda.impressao_falhou", {{"detalhe", "Cozinha: " + motivo}}));
    QCOMPARE(bd.db()->comandaEnviadaObter(4), (QMap<int, double>{{1, 2}}));

    guiao.limpar();
    enviar(bd, {linha(1, "A", 2)}, &ecra); // counted as sent: nothing again
    QCOMPARE(guiao.quantos(), 0);
}

// Kitchen and Bar share printer 1, which points at the OuvinteSaturado port. Three tickets are
// due: Imperial for Bar, then A and the Prego no pão cancellation for Cozinha. The listener sees a
// single attempt and all three failures report the same reason, Bar first. The record still moves
// to the new lines, with article 1's missing quantity counted as 1.
void TesteEnvioProducao::impressoraQueNaoRespondeEsperaUmaVez()
{
    BdTeste bd;
    OuvinteSaturado surdo;
    QVERIFY(surdo.pronto());
    prepararCozinha(bd, "127.0.0.1:" + QString::number(surdo.porta()));
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (?, 'Bar', ?, 1)", {BAR, COZINHA});
    bd.exec("INSERT INTO artigos (id, codigo, designacao, seccao_id) VALUES (20, 'I', 'Imperial', ?)", {BAR});
    QVERIFY(bd.db()->comandaEnviadaGravar(4, {{2, 1}}));

    const QVariantMap r = bd.db()->enviarComandaSeccaoQml(
        4, "Mesa 4", 11, "Ana", {QVariantMap{{"artigo_id", 1}}, QVariantMap{{"artigo_id", 20}, {"quantidade", 2}}});

    // Three tickets on one silent printer: one connection waited out, not three.
    QCOMPARE(surdo.tentativas(), 1);
    const QStringList falhas = r.value("falhasImpressao").toStringList();
    QCOMPARE(falhas.size(), 3);
    // The reason is whatever follows the first ": " in "Section: reason".
    const QString motivo = falhas[0].section(": ", 1);
    QVERIFY(!motivo.isEmpty());
    QCOMPARE(falhas, (QStringList{"Bar: " + motivo, "Cozinha: " + motivo, "Cozinha: " + motivo}));
    QCOMPARE(bd.db()->comandaEnviadaObter(4), (QMap<int, double>{{1, 1}, {20, 2}}));
}

// A trigger aborts every insert into pedido_anulacoes. The failed write leaves the record and the
// cancellations untouched, prints nothing, and shows the database error in one dialog and in the
// log, so recording comes before printing. Once the trigger is dropped, the same send prints the
// same two tickets exactly once.
void TesteEnvioProducao::falhaAMeioNaoPerdeORegisto()
{
    BdTeste bd;
    ImpressoraCozinha cozinha;
    prepararCozinha(bd, cozinha.destino());
    QVERIFY(bd.db()->comandaEnviadaGravar(4, {{1, 2}, {2, 1}}));
    bd.exec("CREATE TRIGGER anulacoes_falham BEFORE INSERT ON pedido_anulacoes "
            "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    GuiaoDialogos guiao;
    CapturaLog log;
    QWidget ecra;

    enviar(bd, {linha(1, "A", 3)}, &ecra);

    QCOMPARE(bd.db()->comandaEnviadaObter(4), (QMap<int, double>{{1, 2}, {2, 1}}));
    QCOMPARE(bd.contar("pedido_anulacoes"), 0);
    QVERIFY(cozinha.tickets().isEmpty());
    QCOMPARE(guiao.quantos(), 1);
    QVERIFY(guiao.ultimo().texto.contains("disco cheio"));
    QVERIFY(log.contem("Falha ao registar envio à produção: disco cheio"));

    bd.exec("DROP TRIGGER anulacoes_falham");
    enviar(bd, {linha(1, "A", 3)}, &ecra); // the next leave sends the same difference, once
    QCOMPARE(cozinha.tickets(), (QList<QByteArray>{escPos("Cozinha", false, "1x A\n"),
                                                    escPos("Cozinha", true, "-1x Prego no pão\n")}));
    QCOMPARE(bd.db()->comandaEnviadaObter(4), (QMap<int, double>{{1, 3}}));
    QCOMPARE(bd.contar("pedido_anulacoes"), 1);
}

// Bar prints to a screen-type printer and Pastelaria has none, so both become screen sections
// shown together in one ComandaProducaoDialog, while Cozinha still gets its physical ticket.
// Pastel was sent once and is no longer ordered, so the dialog shows its cancellation.
void TesteEnvioProducao::seccoesDeEcraNumSoDialogo()
{
    BdTeste bd;
    ImpressoraCozinha cozinha;
    prepararCozinha(bd, cozinha.destino());
    bd.exec("INSERT INTO impressoras (id, nome, tipo) VALUES (2, 'Monitor', 'ecra')");
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (?, 'Bar', 2, 1), (?, 'Pastelaria', NULL, 1)",
            {BAR, ECRA});
    bd.exec("INSERT INTO artigos (id, codigo, designacao, seccao_id) VALUES (20, 'I', 'Imperial', ?), "
            "(30, 'P', 'Pastel', ?)", {BAR, ECRA});
    QVERIFY(bd.db()->comandaEnviadaGravar(4, {{30, 1}}));
    GuiaoDialogos guiao;
    QString html;
    bool cozinhaJaImpressa = false;
    // Scripted answer for the dialog: it captures the HTML, notes whether the kitchen ticket has
    // already arrived, and accepts.
    guiao.seguinte([&](QDialog &d) {
        html = static_cast<ComandaProducaoDialog &>(d).gerarHTML();
        cozinhaJaImpressa = cozinha.tickets().size() == 1;
        return int(QDialog::Accepted);
    });
    QWidget ecra;

    enviar(bd, {linha(1, "A", 1), linha(20, "Imperial", 2, {"sem gelo"})}, &ecra);

    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().classe, QStringLiteral("ComandaProducaoDialog"));
    QVERIFY(cozinhaJaImpressa); // printed first, then shown
    QVERIFY(html.contains(">Bar</td>"));
    QVERIFY(html.contains("🖨️ Monitor · " + t("gestao.tipo_ecra_curto")));
    QVERIFY(html.contains("💬 SEM GELO"));
    QVERIFY(html.contains(">Pastelaria</td>"));
    QVERIFY(html.contains("&minus;1&times;"));
    QVERIFY(!html.contains(">Cozinha</td>"));
}

// The QML adapters return plain maps. For table 0 nothing is sent and enviado is false. For table
// 4 a line without a designation prints under its route's name, while a screen line keeps its own
// name, quantity and comments in the returned ecra list. The counter adapter prints under the
// given designation, skips article 3 (no route), omits enviado and records nothing under 0.
void TesteEnvioProducao::adaptadoresDevolvemEcraEFalhas()
{
    BdTeste bd;
    ImpressoraCozinha cozinha;
    prepararCozinha(bd, cozinha.destino());
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ativo) VALUES (?, 'Pastelaria', NULL, 1)", {ECRA});
    bd.exec("INSERT INTO artigos (id, codigo, designacao, seccao_id) VALUES (30, 'P', 'Pastel', ?)", {ECRA});

    QVariantMap r = bd.db()->enviarComandaSeccaoQml(0, "Balcão", 1, "Ana", {QVariantMap{{"artigo_id", 1}}});
    QCOMPARE(r.value("enviado").toBool(), false);

    const QVariantList itens{QVariantMap{{"artigo_id", 1}}, QVariantMap{{"artigo_id", 30}, {"designacao", "Pastel de nata"},
                                                                       {"quantidade", 2}, {"comentarios", QStringList{"quente"}}}};
    r = bd.db()->enviarComandaSeccaoQml(4, "Mesa 4", 11, "Ana", itens);
    QCOMPARE(r.value("enviado").toBool(), true);
    QCOMPARE(r.value("falhasImpressao").toStringList(), QStringList());
    QCOMPARE(cozinha.tickets(), QList<QByteArray>{escPos("Cozinha", false, "1x A\n")}); // the route's name
    const QVariantList ecra = r.value("ecra").toList();
    QCOMPARE(ecra.size(), 1);
    const QVariantMap grupo = ecra[0].toMap();
    QCOMPARE(grupo.value("seccao").toString(), QStringLiteral("Pastelaria"));
    QCOMPARE(grupo.value("anulado").toBool(), false);
    const QVariantMap item = grupo.value("itens").toList().value(0).toMap();
    QCOMPARE(item.value("nome").toString(), QStringLiteral("Pastel de nata"));
    QCOMPARE(item.value("qtd").toDouble(), 2.0);
    QCOMPARE(item.value("comentarios").toString(), QStringLiteral("quente"));
    QCOMPARE(bd.db()->comandaEnviadaObter(4), (QMap<int, double>{{1, 1}, {30, 2}}));

    r = bd.db()->enviarComandaBalcaoQml("Balcão", "Ana", {QVariantMap{{"artigo_id", 2}, {"designacao", "Prego"},
                                                                      {"quantidade", 3}},
                                                          QVariantMap{{"artigo_id", 3}}});
    QVERIFY(!r.contains("enviado"));
    QVERIFY(r.value("ecra").toList().isEmpty());
    ComandaSeccaoGrupo g;
    g.seccao = "Cozinha";
    g.itens = {{"Prego", 3, QString()}};
    QCOMPARE(cozinha.tickets(), QList<QByteArray>{PrinterManager::textoParaEscPos(
                                    ComandaProducaoDialog::gerarTextoParaImpressora(g, false, "Balcão", "Ana"))});
    QCOMPARE(bd.db()->comandaEnviadaObter(0).size(), 0);
}

QTEST_MAIN(TesteEnvioProducao)
#include "tst_EnvioProducao.moc"
