// Faults found by running the writers the way shops do: a bill paid twice, a
// clock set back or read before the lock, a data folder deleted under the
// program, a provisional bill or production record left behind, hostile
// buyer numbers, half cents and negative lines.

#include "AppFiscal.h"
#include "BdTeste.h"
#include "ContagemTabelas.h"
#include "FiscalManager.h"
#include "I18n.h"
#include "LojaDeVendas.h"
#include "Relogio.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QTest>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace {
using LojaDeVendas::OPERADOR;

// Builds one order line. Its code is the first three letters in capitals ("Queijo" gives "QUE"),
// and VAT defaults to 23.
ItemComanda linha(const QString &designacao, double quantidade, double preco, double iva = 23.0)
{
    ItemComanda i;
    i.designacao = designacao;
    i.codigo = designacao.left(3).toUpper();
    i.quantidade = quantidade;
    i.precoUnit = preco;
    i.iva = iva;
    return i;
}

// Inserts an open account for the given table, with no items and a total of 6.5, and returns the
// highest id, which is the new row. The sale's items come from the caller, not from this row.
int abrirConta(BdTeste &bd, int mesa = 1)
{
    bd.exec("INSERT INTO contas_abertas (mesa_id, itens, total) VALUES (?, '[]', 6.5)", {mesa});
    return bd.valor("SELECT max(id) FROM contas_abertas").toInt();
}

// An account of 0 means the sale closes no account. Items and payments default to LojaDeVendas'
// order, the buyer number is passed through, and the remaining arguments are empty.
VendaResult vender(BdTeste &bd, int conta = 0, const QList<ItemComanda> &itens = LojaDeVendas::pedido(),
                   const QList<PagamentoParcela> &pagamentos = LojaDeVendas::pagamento(),
                   const QString &nif = QString())
{
    return bd.db()->registarVendaReal(conta, itens, pagamentos, OPERADOR, {}, QString(), nif, QString(), QString(),
                                      QString());
}

VendaResult consulta(BdTeste &bd, int conta = 0, const QList<ItemComanda> &itens = LojaDeVendas::pedido())
{
    return bd.db()->registarConsulta(itens, 1, "Mesa 1", OPERADOR, conta);
}

// Qt's SQLite driver returns the raw sqlite3 pointer inside the handle QVariant. Unpacking it lets
// the test install its own busy handler on the fixture's connection.
sqlite3 *ligacaoDe(BdTeste &bd)
{
    return *static_cast<sqlite3 *const *>(bd.sql().driver()->handle().constData());
}

// Another writer holding the write lock; when the sale waits for it, the
// clock moves on and the other writer commits.
struct OutroEscritor
{
    // A second raw connection to the same file, which holds the write lock.
    sqlite3 *ligacao = nullptr;
    // The clock value to set when the sale first waits.
    QDateTime depois;
    // How many times SQLite has called the busy handler.
    int esperas = 0;
};

// Busy handler. On the first call it moves the clock to depois and commits the other connection,
// releasing the lock. It always returns 1, so SQLite retries; later calls only retry.
int aoEsperar(void *dados, int)
{
    auto *outro = static_cast<OutroEscritor *>(dados);
    if (++outro->esperas == 1) {
        Relogio::fixar(outro->depois);
        sqlite3_exec(outro->ligacao, "COMMIT", nullptr, nullptr, nullptr);
    }
    return 1;
}
} // namespace

class TesteDocumentosInteiros : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void contaPagaNoutroLadoRecusada();
    void relogioLidoDepoisDoTrinco();
    void relogioAtrasado_data();
    void relogioAtrasado();
    void ficheiroQueJaNaoEstaNoLugar_data();
    void ficheiroQueJaNaoEstaNoLugar();
    void registoDeProducaoLimpoNaVenda_data();
    void registoDeProducaoLimpoNaVenda();
    void consolidacaoFalhadaRecusa_data();
    void consolidacaoFalhadaRecusa();
    void nifDoComprador_data();
    void nifDoComprador();
    void arredondamento_data();
    void arredondamento();
    void meiosCentimosNaVenda_data();
    void meiosCentimosNaVenda();
    void linhasInvalidas_data();
    void linhasInvalidas();
};

void TesteDocumentosInteiros::init()
{
    // Each test starts from a fixed clock. QTest calls cleanup() after every test function, which
    // releases the clock again.
    Relogio::fixar(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
}

void TesteDocumentosInteiros::cleanup()
{
    Relogio::libertar();
}

// Two programs on one file both paid the same table's bill: the second found
// no account to close and went on. It must be refused, writing nothing.
void TesteDocumentosInteiros::contaPagaNoutroLadoRecusada()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const int conta = abrirConta(bd);
    QVERIFY(vender(bd, conta).ok);
    // Row counts of every table after the first sale; the second sale must leave all of them
    // unchanged.
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

    const VendaResult segunda = vender(bd, conta);
    QVERIFY(!segunda.ok);
    QCOMPARE(segunda.erro, t("erro.conta_ja_fechada"));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
}

// A sale that waited for another writer's lock is dated after that writer
// let go, never with the time it read before waiting.
void TesteDocumentosInteiros::relogioLidoDepoisDoTrinco()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    OutroEscritor outro;
    outro.depois = QDateTime(QDate(2026, 6, 10), QTime(12, 0, 7));
    // A second connection on the same file takes the write lock with BEGIN IMMEDIATE, so the
    // sale's write has to wait for it.
    QCOMPARE(sqlite3_open(bd.caminho().toUtf8().constData(), &outro.ligacao), SQLITE_OK);
    QCOMPARE(sqlite3_exec(outro.ligacao, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Installs aoEsperar as the busy handler on the fixture's own connection.
    sqlite3_busy_handler(ligacaoDe(bd), aoEsperar, &outro);

    const VendaResult r = vender(bd);
    // Setting a busy timeout replaces the custom handler, which points at the local outro, before
    // it goes out of scope.
    sqlite3_busy_timeout(ligacaoDe(bd), 5000);
    sqlite3_close(outro.ligacao);
    QVERIFY2(r.ok, qPrintable(r.erro));
    // The sale must have waited exactly once.
    QCOMPARE(outro.esperas, 1);
    // The document carries the time set inside the handler, seven seconds after noon, not the noon
    // read before waiting.
    QCOMPARE(r.dDoc + ' ' + r.hDoc, QString("2026-06-10 12:00:07"));
}

void TesteDocumentosInteiros::relogioAtrasado_data()
{
    QTest::addColumn<QDateTime>("primeiro");
    QTest::addColumn<QDateTime>("segundo");
    QTest::addColumn<bool>("segundoEConsulta");
    QTest::addColumn<bool>("aceite");
    const QDateTime dia10(QDate(2026, 6, 10), QTime(0, 30));
    // Each row makes one sale at primeiro, then a sale or provisional bill at segundo on the same
    // account. The rows show an earlier day being refused while an earlier hour on the same day,
    // or a later day, is accepted.
    QTest::newRow("venda no dia anterior") << dia10 << QDateTime(QDate(2026, 6, 9), QTime(23, 59)) << false << false;
    QTest::newRow("arranque na data do firmware") << dia10 << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << false
                                                  << false;
    QTest::newRow("consulta no dia anterior") << dia10 << QDateTime(QDate(2026, 6, 9), QTime(20, 0)) << true << false;
    QTest::newRow("fim da hora de verão: hora antes no mesmo dia")
        << QDateTime(QDate(2026, 10, 25), QTime(1, 50)) << QDateTime(QDate(2026, 10, 25), QTime(1, 30)) << false
        << true;
    // A provisional bill half an hour earlier on the same day is accepted.
    QTest::newRow("consulta uma hora antes no mesmo dia") << dia10 << dia10.addSecs(-1800) << true << true;
    QTest::newRow("dia seguinte") << dia10 << dia10.addDays(1) << false << true;
}

void TesteDocumentosInteiros::relogioAtrasado()
{
    QFETCH(QDateTime, primeiro);
    QFETCH(QDateTime, segundo);
    QFETCH(bool, segundoEConsulta);
    QFETCH(bool, aceite);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    Relogio::fixar(primeiro);
    // This first sale sets the last document date that later documents are checked against.
    QVERIFY(vender(bd).ok);
    const int conta = abrirConta(bd);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

    Relogio::fixar(segundo);
    const VendaResult r = segundoEConsulta ? consulta(bd, conta) : vender(bd, conta);
    QCOMPARE(r.ok, aceite);
    if (aceite)
        return;
    // The message gives both dates as yyyy-MM-dd: the attempted one and the last one written.
    QCOMPARE(r.erro, t("fis.relogio_atrasado", {{"data", segundo.date().toString("yyyy-MM-dd")},
                                                {"ultima", primeiro.date().toString("yyyy-MM-dd")}}));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    Relogio::fixar(primeiro);
    // With the clock set back to the first time, the next sale gets number 2, which proves the
    // refused attempt used no number.
    QCOMPARE(vender(bd, conta).numero, 2); // no number was used
}

void TesteDocumentosInteiros::ficheiroQueJaNaoEstaNoLugar_data()
{
    QTest::addColumn<bool>("substituido");
    QTest::addColumn<bool>("consultaPrimeiro");
    QTest::newRow("pasta de dados apagada: venda") << false << false;
    QTest::newRow("pasta de dados apagada: consulta") << false << true;
    QTest::newRow("ficheiro trocado por uma cópia") << true << false;
}

// Sales written to a file nobody will open again were answered as recorded.
void TesteDocumentosInteiros::ficheiroQueJaNaoEstaNoLugar()
{
    QFETCH(bool, substituido);
    QFETCH(bool, consultaPrimeiro);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    QVERIFY(vender(bd).ok);
    // Either the database file is swapped for a copy at the same path, or the whole data folder is
    // deleted while still open.
    if (substituido) {
        const QString copia = bd.pasta() + "/copia.sqlite";
        QVERIFY(QFile::copy(bd.caminho(), copia));
        QVERIFY(QFile::remove(bd.caminho()));
        QVERIFY(QFile::rename(copia, bd.caminho()));
    } else {
        QVERIFY(QDir(bd.pasta()).removeRecursively());
    }
    // The expected refusal names the database path.
    const QString esperado = t("erro.base_dados_movida", {{"caminho", bd.caminho()}});
    const VendaResult r = consultaPrimeiro ? consulta(bd) : vender(bd);
    QVERIFY(!r.ok);
    QCOMPARE(r.erro, esperado);
    // The refused write added no document beyond the first sale and no provisional bill.
    QCOMPARE(bd.valor("SELECT count(*) FROM docs").toInt(), 1);
    QCOMPARE(bd.valor("SELECT count(*) FROM consultas").toInt(), 0);
}

void TesteDocumentosInteiros::registoDeProducaoLimpoNaVenda_data()
{
    QTest::addColumn<bool>("limpezaFalha");
    QTest::newRow("a venda limpa o registo da mesa") << false;
    QTest::newRow("limpeza falhada recusa a venda") << true;
}

// The table's record of what went to the kitchen goes with its bill, in the
// same transaction: a crash after the sale must not keep the next party's
// identical order from printing.
void TesteDocumentosInteiros::registoDeProducaoLimpoNaVenda()
{
    QFETCH(bool, limpezaFalha);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const int conta = abrirConta(bd, 3);
    // Two production records for table 3, the table being billed, and one for table 4. Only table
    // 4's record may survive the sale.
    bd.exec("INSERT INTO mesa_comandas_enviadas (mesa_id, artigo_id, qtd) VALUES (3, 1, 2), (3, 5, 1), (4, 1, 1)");
    if (limpezaFalha)
        bd.exec("CREATE TRIGGER recusa BEFORE DELETE ON mesa_comandas_enviadas BEGIN SELECT RAISE(ABORT, 'recusa'); END");
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

    const VendaResult r = vender(bd, conta);
    QCOMPARE(r.ok, !limpezaFalha);
    if (limpezaFalha) {
        QVERIFY2(r.erro.contains("recusa"), qPrintable(r.erro));
        QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
        return;
    }
    // Only table 4's record remains.
    QCOMPARE(bd.valor("SELECT group_concat(mesa_id) FROM mesa_comandas_enviadas").toString(), QString("4"));
    // The sale also closed the account.
    QCOMPARE(bd.valor("SELECT count(*) FROM contas_abertas WHERE id = ?", {conta}).toInt(), 0);
}

void TesteDocumentosInteiros::consolidacaoFalhadaRecusa_data()
{
    QTest::addColumn<QString>("gatilho");
    // Fails either the insert that links the provisional bill to the sale or the update that marks
    // the bill as settled.
    QTest::newRow("ligação à venda falha")
        << "CREATE TRIGGER recusa BEFORE INSERT ON doc_consultas BEGIN SELECT RAISE(ABORT, 'recusa'); END";
    QTest::newRow("marcação da consulta falha")
        << "CREATE TRIGGER recusa BEFORE UPDATE ON consultas BEGIN SELECT RAISE(ABORT, 'recusa'); END";
}

// A provisional bill that cannot be linked stays open while the receipt says
// "Orig: CM …": the sale is refused instead.
void TesteDocumentosInteiros::consolidacaoFalhadaRecusa()
{
    QFETCH(QString, gatilho);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const int conta = abrirConta(bd);
    // A provisional bill is issued on the account before the trigger is added, so that issuing it
    // succeeds.
    QVERIFY(consulta(bd, conta).ok);
    bd.exec(gatilho);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

    const VendaResult r = vender(bd, conta);
    QVERIFY(!r.ok);
    QVERIFY2(r.erro.contains("recusa"), qPrintable(r.erro));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    // The provisional bill stays unsettled.
    QCOMPARE(bd.valor("SELECT consolidada FROM consultas").toInt(), 0);
}

void TesteDocumentosInteiros::nifDoComprador_data()
{
    QTest::addColumn<QString>("modulo");
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("recusa"); // empty: accepted
    // Portuguese numbers need nine digits and a valid check digit; blanks around the number are
    // trimmed. Full-width digits and QR field text are refused, and an unknown module is checked
    // as Portugal. Elsewhere up to 20 characters pass. Letter-prefixed foreign numbers pass up to
    // 20 characters, but hyphens, QR separators, control characters, non-ASCII letters or digits
    // before the letters are refused.
    QTest::newRow("sem número") << "PT" << "" << "";
    QTest::newRow("NIF válido") << "PT" << "123456789" << "";
    QTest::newRow("consumidor final") << "PT" << "999999990" << "";
    QTest::newRow("brancos à volta") << "PT" << " 501234560 " << "";
    QTest::newRow("dígito de controlo errado") << "PT" << "501234567" << "erro.nif_cliente_invalido_pt";
    QTest::newRow("oito algarismos") << "PT" << "12345678" << "erro.nif_cliente_invalido_pt";
    QTest::newRow("campos do QR") << "PT" << "5*Q:AAAA*R:1234" << "erro.nif_cliente_invalido";
    QTest::newRow("algarismos largos") << "PT" << "１２３４５６７８９" << "erro.nif_cliente_invalido";
    QTest::newRow("módulo desconhecido segue Portugal") << "XX" << "501234567" << "erro.nif_cliente_invalido_pt";
    QTest::newRow("outro país: vinte algarismos") << "MZ" << "12345678901234567890" << "";
    QTest::newRow("outro país: vinte e um") << "MZ" << "123456789012345678901" << "erro.nif_cliente_invalido";
    QTest::newRow("outro país: letra à frente") << "NL" << "NL123" << "";
    QTest::newRow("estrangeiro em Portugal") << "PT" << "ESB12345678" << "";
    QTest::newRow("estrangeiro em minúsculas") << "MZ" << "de123456789" << "";
    QTest::newRow("estrangeiro de vinte") << "PT" << "ATU1234567890123456X" << "";
    QTest::newRow("estrangeiro de vinte e um") << "PT" << "ATU1234567890123456XY" << "erro.nif_cliente_invalido";
    QTest::newRow("estrangeiro com separador do QR") << "IE" << "IE1*B:2" << "erro.nif_cliente_invalido";
    QTest::newRow("estrangeiro com hífen") << "PT" << "ES-B12345678" << "erro.nif_cliente_invalido";
    QTest::newRow("estrangeiro com carácter de controlo") << "NL" << "NL12\t34" << "erro.nif_cliente_invalido";
    QTest::newRow("letra que não é ASCII") << "PT" << "ÉS12345678" << "erro.nif_cliente_invalido";
    QTest::newRow("algarismo à frente de letras") << "NL" << "123NL" << "erro.nif_cliente_invalido";
}

void TesteDocumentosInteiros::nifDoComprador()
{
    QFETCH(QString, modulo);
    QFETCH(QString, nif);
    QFETCH(QString, recusa);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    // The module is stored before AppFiscal::init so that init picks it up for this sale.
    QVERIFY(bd.db()->configSet("fiscal_modulo", modulo));
    AppFiscal::init(bd.db());

    const VendaResult r = vender(bd, 0, LojaDeVendas::pedido(), LojaDeVendas::pagamento(), nif);
    QCOMPARE(r.ok, recusa.isEmpty());
    if (r.ok) {
        // The expected stored number is the trimmed input, or 999999990 when the input is blank.
        const QString guardado = nif.trimmed().isEmpty() ? QString("999999990") : nif.trimmed();
        QCOMPARE(bd.valor("SELECT contribuinte FROM docs").toString(), guardado);
        QCOMPARE(r.adqNif, guardado);
        return;
    }
    // The error text takes the trimmed number as its parameter.
    QCOMPARE(r.erro, t(recusa, {{"nif", nif.trimmed()}}));
    // The standalone check gives the same text as the sale did for the same inputs.
    QCOMPARE(fis_recusaNifComprador(nif.trimmed(), modulo), r.erro);
    QCOMPARE(bd.contar("docs"), 0);
}

void TesteDocumentosInteiros::arredondamento_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<int>("casas");
    QTest::addColumn<double>("esperado");
    // Halves round away from zero on the decimal as written. 1.005 gives 1.01 and 2.675 gives
    // 2.68, although their binary doubles lie just below, and 0.1 + 0.2 gives 0.3.
    QTest::newRow("0,5 × 2,01") << 0.5 * 2.01 << 2 << 1.01;
    QTest::newRow("0,5 × 0,57") << 0.5 * 0.57 << 2 << 0.29;
    QTest::newRow("1,005 escrito") << 1.005 << 2 << 1.01;
    QTest::newRow("2,675 escrito") << 2.675 << 2 << 2.68;
    QTest::newRow("metade negativa afasta-se do zero") << -1.005 << 2 << -1.01;
    QTest::newRow("abaixo de meio") << 1.00499 << 2 << 1.0;
    QTest::newRow("erro de soma binária") << 0.1 + 0.2 << 2 << 0.3;
    QTest::newRow("milésimas") << 0.0005 << 3 << 0.001;
    QTest::newRow("inteiro") << 12.0 << 2 << 12.0;
}

void TesteDocumentosInteiros::arredondamento()
{
    QFETCH(double, valor);
    QFETCH(int, casas);
    QFETCH(double, esperado);
    // QCOMPARE on doubles uses Qt's fuzzy comparison.
    QCOMPARE(fis_arredondar(valor, casas), esperado);
    if (casas == 2)
        QCOMPARE(fis_centimos(valor), std::llround(esperado * 100));
}

void TesteDocumentosInteiros::meiosCentimosNaVenda_data()
{
    QTest::addColumn<double>("quantidade");
    QTest::addColumn<double>("preco");
    QTest::addColumn<double>("total");
    // 0.5 × 2.01 = 1.005, rounded to 1.01; 0.5 × 0.57 = 0.285, rounded to 0.29.
    QTest::newRow("0,5 × 2,01") << 0.5 << 2.01 << 1.01;
    QTest::newRow("0,5 × 0,57") << 0.5 << 0.57 << 0.29;
}

// The total, the line value and the payment check all round the amount as
// written: the cashier asks the right cent and is not refused.
void TesteDocumentosInteiros::meiosCentimosNaVenda()
{
    QFETCH(double, quantidade);
    QFETCH(double, preco);
    QFETCH(double, total);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    // One line paid by a single "mb" payment of exactly the rounded total, which must not be
    // refused as short.
    const VendaResult r = vender(bd, 0, {linha("Queijo", quantidade, preco)}, {{"mb", total, 0}});
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.total, total);
    QCOMPARE(bd.valor("SELECT tot_valor FROM docs").toDouble(), total);
    QCOMPARE(bd.valor("SELECT valor FROM doc_linhas").toDouble(), total);
}

void TesteDocumentosInteiros::linhasInvalidas_data()
{
    QTest::addColumn<double>("quantidade");
    QTest::addColumn<double>("preco");
    QTest::addColumn<double>("iva");
    QTest::addColumn<int>("copias");       // lines like it on the document
    QTest::addColumn<double>("entregue");  // cash handed over; 0: the exact total
    QTest::addColumn<bool>("consultaEmVezDeVenda");
    QTest::addColumn<QString>("chave");    // empty: recorded
    const double infinito = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString invalida = "erro.linha_invalida";
    const QString linhaFora = "erro.linha_fora_limites";
    const QString documentoFora = "erro.documento_fora_limites";
    // Non-positive quantities, negative prices and NaN are invalid lines. Lines worth 1e9 or more,
    // infinite values, or negative or NaN VAT are beyond the line limit. Sums of 1e9 or more, or
    // cash of 1e12 or infinite cash, are beyond the document limit.
    QTest::newRow("quantidade negativa") << -1.0 << 2.0 << 23.0 << 1 << 0.0 << false << invalida;
    QTest::newRow("quantidade zero") << 0.0 << 2.0 << 23.0 << 1 << 0.0 << false << invalida;
    QTest::newRow("preço negativo") << 1.0 << -2.0 << 23.0 << 1 << 0.0 << false << invalida;
    QTest::newRow("quantidade que não é número") << nan << 2.0 << 23.0 << 1 << 0.0 << false << invalida;
    QTest::newRow("consulta com quantidade negativa") << -1.0 << 2.0 << 23.0 << 1 << 0.0 << true << invalida;
    QTest::newRow("consulta com preço negativo") << 1.0 << -0.01 << 23.0 << 1 << 0.0 << true << invalida;
    QTest::newRow("preço 1e308") << 1.0 << 1e308 << 23.0 << 1 << 0.0 << false << linhaFora;
    QTest::newRow("três unidades a 1e308") << 3.0 << 1e308 << 23.0 << 1 << 0.0 << false << linhaFora;
    QTest::newRow("preço infinito") << 1.0 << infinito << 23.0 << 1 << 0.0 << false << linhaFora;
    QTest::newRow("quantidade infinita") << infinito << 2.0 << 23.0 << 1 << 0.0 << false << linhaFora;
    QTest::newRow("preço de mil milhões") << 1.0 << 1e9 << 23.0 << 1 << 0.0 << false << linhaFora;
    QTest::newRow("valor da linha de mil milhões") << 1000.0 << 1e6 << 23.0 << 1 << 0.0 << false << linhaFora;
    QTest::newRow("IVA negativo") << 1.0 << 2.0 << -23.0 << 1 << 0.0 << false << linhaFora;
    QTest::newRow("IVA que não é número") << 1.0 << 2.0 << nan << 1 << 0.0 << false << linhaFora;
    QTest::newRow("consulta com preço 1e308") << 1.0 << 1e308 << 23.0 << 1 << 0.0 << true << linhaFora;
    QTest::newRow("consulta com IVA negativo") << 1.0 << 2.0 << -23.0 << 1 << 0.0 << true << linhaFora;
    // Two lines of 6e8 each are under the line limit, but with the 3.0 line they sum to 1.2e9.
    QTest::newRow("linhas que somam mil milhões") << 1.0 << 6e8 << 23.0 << 2 << 0.0 << false << documentoFora;
    QTest::newRow("consulta com linhas que somam mil milhões") << 1.0 << 6e8 << 23.0 << 2 << 0.0 << true
                                                                << documentoFora;
    QTest::newRow("dinheiro entregue de um bilião") << 1.0 << 2.0 << 23.0 << 1 << 1e12 << false << documentoFora;
    QTest::newRow("dinheiro entregue infinito") << 1.0 << 2.0 << 23.0 << 1 << infinito << false << documentoFora;
    // 999999996.99 plus the 3.0 line gives 999999999.99, one cent under 1e9, and is accepted.
    QTest::newRow("logo abaixo do limite") << 1.0 << 999999996.99 << 23.0 << 1 << 0.0 << false << QString();
    QTest::newRow("consulta logo abaixo do limite") << 1.0 << 999999996.99 << 23.0 << 1 << 0.0 << true << QString();
}

// A line or document beyond what a document can carry writes nothing: not a
// number, an infinite one, one of a thousand million or more, a negative VAT
// rate (an item priced 1e308 was once numbered, chained and paid as inf).
void TesteDocumentosInteiros::linhasInvalidas()
{
    QFETCH(double, quantidade);
    QFETCH(double, preco);
    QFETCH(double, iva);
    QFETCH(int, copias);
    QFETCH(double, entregue);
    QFETCH(bool, consultaEmVezDeVenda);
    QFETCH(QString, chave);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    // The valid 3.0 line keeps the document from being empty; copias copies of the line under test
    // are appended.
    QList<ItemComanda> itens{linha("Vinho", 1, 3.0)};
    for (int i = 0; i < copias; ++i)
        itens << linha("Desconto", quantidade, preco, iva);
    // The payment uses the total that FiscalManager computes for the same items, so only the line
    // under test can cause a refusal.
    const double total = FiscalManager::calcularTotais(itens).total;
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    const VendaResult r = consultaEmVezDeVenda ? consulta(bd, 0, itens)
                                               : vender(bd, 0, itens, {{"cash", total, entregue}});
    if (chave.isEmpty()) {
        QVERIFY2(r.ok, qPrintable(r.erro));
        QCOMPARE(r.total, 1000000000.0 - 0.01);
        return;
    }
    QVERIFY(!r.ok);
    // The expected message is built with the line's designation, "Desconto".
    QCOMPARE(r.erro, t(chave, {{"designacao", "Desconto"}}));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
}

QTEST_MAIN(TesteDocumentosInteiros)
#include "tst_DocumentosInteiros.moc"
