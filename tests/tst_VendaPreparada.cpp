// The sale writer keeps its statements prepared on the connection and runs a
// whole sale inside one transaction: a statement reused after a refused sale
// must carry only the new sale's values, and a connection to another file
// must never meet the old one's statements.

#include "BdTeste.h"
#include "ConsultasPreparadas.h"
#include "LojaDeVendas.h"
#include "SondaSqlite.h"

#include <QSqlError>
#include <QTest>

namespace {
ItemComanda linha(const QString &designacao, double quantidade, double preco)
{
    ItemComanda i;
    i.designacao = designacao;
    i.codigo = designacao.left(3).toUpper();
    i.quantidade = quantidade;
    i.precoUnit = preco;
    i.iva = 23.0;
    return i;
}

VendaResult vender(BdTeste &bd, const QList<ItemComanda> &itens, const QList<PagamentoParcela> &pagamentos,
                   int conta = 0)
{
    return bd.db()->registarVendaReal(conta, itens, pagamentos, LojaDeVendas::OPERADOR, {}, QString(), QString(),
                                      QString(), QString(), QString());
}

QString linhasDoDocumento(BdTeste &bd, qint64 docId)
{
    return bd.valor("SELECT group_concat(designacao || ' ' || quantidade || ' ' || preco_unit || ' ' || valor, '; ') "
                    "FROM (SELECT * FROM doc_linhas WHERE doc_id = ? ORDER BY linha_f)",
                    {docId})
        .toString();
}
} // namespace

class TesteVendaPreparada : public QObject
{
    Q_OBJECT
private slots:
    void reusoDepoisDeVendaRecusada_data();
    void reusoDepoisDeVendaRecusada();
    void outroFicheiroNaoHerdaInstrucoes();
    void vendaInteiraDentroDaTransacao();
    void valoresGuardadosComoOsDaLigacao();
    void valoresLidosComoOsDaLigacao_data();
    void valoresLidosComoOsDaLigacao();
    void leituraSemLinhasCorreUmaVez();
    void cadaTextoASuaInstrucao();
    void parametrosSemValorSaoNulos();
};

void TesteVendaPreparada::reusoDepoisDeVendaRecusada_data()
{
    QTest::addColumn<QString>("gatilho");
    QTest::newRow("linha recusada a meio")
        << "CREATE TRIGGER recusa BEFORE INSERT ON doc_linhas WHEN NEW.designacao = 'Recusada' "
           "BEGIN SELECT RAISE(ABORT, 'recusa'); END";
    QTest::newRow("pagamento recusado")
        << "CREATE TRIGGER recusa BEFORE INSERT ON doc_pagamentos WHEN NEW.valor = 9.5 "
           "BEGIN SELECT RAISE(ABORT, 'recusa'); END";
    QTest::newRow("movimento de stock que não se desfaz")
        << "CREATE TRIGGER recusa BEFORE INSERT ON stock_movimentos WHEN NEW.qtd = -7 "
           "BEGIN SELECT RAISE(ABORT, 'recusa'); END;\n"
           "CREATE TRIGGER sem_volta BEFORE UPDATE OF stock ON artigos WHEN NEW.stock = OLD.stock + 7 "
           "BEGIN SELECT RAISE(ABORT, 'sem volta'); END";
}

// A refused sale leaves its values bound on the statements it ran; the next
// sale must store exactly its own lines, payments and number.
void TesteVendaPreparada::reusoDepoisDeVendaRecusada()
{
    QFETCH(QString, gatilho);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    QVERIFY(vender(bd, LojaDeVendas::pedido(), LojaDeVendas::pagamento()).ok);
    for (const QString &instrucao : gatilho.split(";\n"))
        bd.exec(instrucao);
    const int antes = bd.contar("docs");

    ItemComanda agua = LojaDeVendas::pedido().first();
    agua.quantidade = 7;
    const VendaResult recusada =
        vender(bd, {linha("Vinho", 2, 4.0), linha("Recusada", 1, 1.5), agua}, {{"mb", 9.5, 0}, {"cash", 10.5, 20}});
    QVERIFY(!recusada.ok);
    QCOMPARE(bd.contar("docs"), antes);

    const VendaResult r = vender(bd, {linha("Pão", 3, 1.1)}, {{"cash", 3.3, 5}});
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.numero, 2);
    QCOMPARE(linhasDoDocumento(bd, r.docId), QString("Pão 3 1.1 3.3"));
    QCOMPARE(bd.valor("SELECT group_concat(metodo_label || ' ' || valor) FROM doc_pagamentos WHERE doc_id = ?", {r.docId})
                 .toString(),
             QString("CASH 3.3"));
    QCOMPARE(bd.valor("SELECT tot_valor || ' ' || recebido || ' ' || numero FROM docs WHERE id = ?", {r.docId}).toString(),
             QString("3.3 5 2"));
    QCOMPARE(bd.valor("SELECT count(*) FROM stock_movimentos WHERE doc_id = ?", {r.docId}).toInt(), 0);
}

// After connecting to another store, a sale goes to that store only and is
// numbered by it.
void TesteVendaPreparada::outroFicheiroNaoHerdaInstrucoes()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    QVERIFY(vender(bd, LojaDeVendas::pedido(), LojaDeVendas::pagamento()).ok);
    QVERIFY(vender(bd, LojaDeVendas::pedido(), LojaDeVendas::pagamento()).ok);
    const QString primeira = bd.caminho();

    QVERIFY(bd.db()->conectarSqlite(bd.pasta() + "/outra.sqlite"));
    LojaDeVendas::preparar(bd);
    const VendaResult r = vender(bd, LojaDeVendas::pedido(), LojaDeVendas::pagamento());
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(r.numero, 1);
    QCOMPARE(bd.contar("docs"), 1);
    QCOMPARE(bd.contar("stock_movimentos"), LojaDeVendas::MOVIMENTOS_POR_VENDA);

    QVERIFY(bd.db()->conectarSqlite(primeira));
    QCOMPARE(bd.contar("docs"), 2);
    QCOMPARE(vender(bd, LojaDeVendas::pedido(), LojaDeVendas::pagamento()).numero, 3);
}

// Nothing of a sale runs outside its transaction, the open-session check
// included: nothing can change between a check and the write it allows.
void TesteVendaPreparada::vendaInteiraDentroDaTransacao()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    bd.exec("INSERT INTO contas_abertas (mesa_id, itens, total) VALUES (1, '[]', 6.5)");
    const int conta = bd.valor("SELECT max(id) FROM contas_abertas").toInt();
    QVERIFY(vender(bd, LojaDeVendas::pedido(), LojaDeVendas::pagamento()).ok);

    SondaSqlite sonda(bd.sql());
    QVERIFY(vender(bd, LojaDeVendas::pedido(), LojaDeVendas::pagamento(), conta).ok);
    QStringList instrucoes;
    for (const SondaSqlite::Instrucao &i : sonda.instrucoes())
        instrucoes << i.sql;
    QVERIFY(instrucoes.size() > 2);
    QCOMPARE(instrucoes.first(), QString("BEGIN IMMEDIATE"));
    QCOMPARE(instrucoes.last(), QString("COMMIT"));
    QVERIFY2(instrucoes.filter("caixa_sessao").size() == 1, qPrintable(instrucoes.join('\n')));
}

// The writes of a sale bind their values straight on SQLite: a null text is
// stored as NULL and an empty one as '', bytes as a blob, numbers as numbers,
// as through the rest of the program's connection.
void TesteVendaPreparada::valoresGuardadosComoOsDaLigacao()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const VendaResult r = bd.db()->registarVendaReal(0, LojaDeVendas::pedido(), LojaDeVendas::pagamento(),
                                                     LojaDeVendas::OPERADOR, {}, QString(), QString(), "", QString(),
                                                     QString());
    QVERIFY2(r.ok, qPrintable(r.erro));
    QCOMPARE(bd.valor("SELECT typeof(cliente_morada) || ' ' || typeof(cliente_cp) || ' ' || quote(cliente_morada) || ' ' "
                      "|| typeof(key_bin) || ' ' || typeof(obs) || ' ' || typeof(numero) || ' ' || typeof(doc_serie) "
                      "FROM docs WHERE id = ?",
                      {r.docId})
                 .toString(),
             QString("text null '' blob null integer text"));
    QCOMPARE(bd.valor("SELECT key_chrs FROM docs WHERE id = ?", {r.docId}).toString(), r.keyChrs);
    QCOMPARE(bd.valor("SELECT count(*) FROM doc_linhas WHERE doc_id = ? AND typeof(preco_unit) IN ('real', 'integer')",
                      {r.docId})
                 .toInt(),
             LojaDeVendas::pedido().size());
}

void TesteVendaPreparada::valoresLidosComoOsDaLigacao_data()
{
    QTest::addColumn<QString>("expressao");
    QTest::newRow("inteiro") << "-9007199254740993";
    QTest::newRow("real") << "2.5";
    QTest::newRow("real infinito") << "1e308 * 10";
    QTest::newRow("texto") << "'Açorda de marisco €'";
    QTest::newRow("texto vazio") << "''";
    QTest::newRow("bytes") << "x'00ff10'";
    QTest::newRow("bytes vazios") << "x''";
    QTest::newRow("nulo") << "NULL";
    QTest::newRow("coluna de texto guardada como número") << "(SELECT valor FROM config WHERE chave = 'numero')";
}

// The sale reads on SQLite's C API: every value must come out as Qt's driver
// gives it (type, null or not, value), since the callers convert it the same way.
void TesteVendaPreparada::valoresLidosComoOsDaLigacao()
{
    QFETCH(QString, expressao);
    BdTeste bd;
    bd.exec("INSERT INTO config (chave, valor) VALUES ('numero', 12)");
    const QString sql = "SELECT " + expressao + ", ?";
    QSqlQuery qt(bd.sql());
    QVERIFY(qt.prepare(sql));
    qt.addBindValue(7);
    QVERIFY(qt.exec() && qt.next());

    ConsultasPreparadas consultas(bd.sql());
    QString erro;
    LinhasLidas c = consultas.ler(sql, {7}, erro);
    QVERIFY2(c.ok(), qPrintable(erro));
    QVERIFY(c.proxima());
    for (int coluna : {0, 1}) {
        const QVariant esperado = qt.value(coluna);
        const QVariant lido = c.valor(coluna);
        QCOMPARE(lido.typeId(), esperado.typeId());
        QCOMPARE(lido.isNull(), esperado.isNull());
        QCOMPARE(lido, esperado);
    }
    QVERIFY(!c.proxima());
    QCOMPARE(c.erro(), QString());
}

// A select without rows runs once however often it is asked for the next
// row, and its statement is free again for other values; a failure reads as
// Qt's driver words it.
void TesteVendaPreparada::leituraSemLinhasCorreUmaVez()
{
    BdTeste bd;
    ConsultasPreparadas consultas(bd.sql());
    const QString sql = "SELECT chave FROM config WHERE chave = ?";
    SondaSqlite sonda(bd.sql());
    QString erro;
    {
        LinhasLidas nenhuma = consultas.ler(sql, {"não existe"}, erro);
        QVERIFY(nenhuma.ok());
        QVERIFY(!nenhuma.proxima());
        QVERIFY(!nenhuma.proxima());
        QCOMPARE(nenhuma.erro(), QString());
    }
    QCOMPARE(sonda.instrucoes().size(), 1);
    bd.db()->configSet("lida", "1");
    LinhasLidas uma = consultas.ler(sql, {"lida"}, erro);
    QVERIFY(uma.proxima());
    QCOMPARE(uma.valor(0).toString(), QString("lida"));
    QVERIFY(!uma.proxima());

    for (const QString &falha : {QString("SELECT x FROM tabela_que_nao_existe"),
                                 QString("SELECT abs(-9223372036854775807 - 1)")}) {
        QSqlQuery qt(bd.sql());
        QVERIFY(!(qt.prepare(falha) && qt.exec()));
        erro.clear();
        QVERIFY(!consultas.ler(falha, {}, erro).ok());
        QCOMPARE(erro, qt.lastError().text());
    }
}

// A statement is found again by its text, a text written in the code also by
// its address: different literals, a text built while running and a shorter
// text over a literal's characters each run their own statement, in any order.
void TesteVendaPreparada::cadaTextoASuaInstrucao()
{
    BdTeste bd;
    ConsultasPreparadas consultas(bd.sql());
    auto primeiroValor = [&](const QString &sql) {
        QString erro;
        LinhasLidas linhas = consultas.ler(sql, {}, erro);
        return linhas.proxima() ? linhas.valor(0).toInt() : -1;
    };
    const QString doze = QStringLiteral("SELECT 12");
    const QString construido = QStringLiteral("SELECT ") + QString::number(1);
    for (int vez = 0; vez < 2; ++vez) {
        QCOMPARE(primeiroValor(QStringLiteral("SELECT 1")), 1);
        QCOMPARE(primeiroValor(QStringLiteral("SELECT 2")), 2);
        QCOMPARE(primeiroValor(construido), 1);
        QCOMPARE(primeiroValor(doze), 12);
        QCOMPARE(primeiroValor(QString::fromRawData(doze.constData(), 8)), 1);
    }
}

// A run that gives a statement fewer values than it has parameters runs the
// others as NULL, never with the values of the run before.
void TesteVendaPreparada::parametrosSemValorSaoNulos()
{
    BdTeste bd;
    ConsultasPreparadas consultas(bd.sql());
    const QString sql = QStringLiteral("SELECT ?, ? IS NULL");
    QString erro;
    for (const QVariantList &valores : {QVariantList{1, 2}, QVariantList{3}}) {
        LinhasLidas linhas = consultas.ler(sql, valores, erro);
        QVERIFY2(linhas.proxima(), qPrintable(erro));
        QCOMPARE(linhas.inteiro(0), valores.first().toLongLong());
        QCOMPARE(linhas.inteiro(1), valores.size() == 1 ? 1 : 0);
    }
}

QTEST_GUILESS_MAIN(TesteVendaPreparada)
#include "tst_VendaPreparada.moc"
