/*
 * Exercises the data layer's floor and open-account data against a throwaway database from
 * BdTeste. Accounts are opened, given item lists and read back, and the stored item text is
 * compared character for character. Other tests seed tables with raw SQL through bd.exec and check
 * what mesas(), artigos(), familias() and the QML adapters derive, including order, defaults and
 * failure paths. Data-driven slots pair a _data method that builds rows with a body that reads
 * them through QFETCH and QTEST. Every slot that touches the database creates its own BdTeste, so
 * no slot depends on another.
 */
#include "BdTeste.h"
#include "CapturaLog.h"
#include "SondaSqlite.h"

#include <QTest>

// Floor data and open accounts of the data layer.
class TesteDadosSala : public QObject
{
    Q_OBJECT
private slots:
    void itensGravadosEmJsonCompacto();
    void formasDaListaGravada_data();
    void formasDaListaGravada();
    void leituraTolerante_data();
    void leituraTolerante();
    void contaAbertaSemRotuloFicaNula();
    void mesasAgregaContasEOrdena();
    void mesasFalhaDevolveListaVaziaEAvisa();
    void artigosFiltrosEOmissoes();
    void familiasAtivasPorId();
    void casasDecimais_data();
    void casasDecimais();
    void adaptadorAbreOuCarregaConta();
    void adaptadorNaoAbreContaSobreUmaIlegivel();
};

namespace {
// Quantity 2 at unit price 0.8 gives the 1.6 total that itensGravadosEmJsonCompacto passes to
// atualizarConta.
ItemComanda cafe()
{
    ItemComanda item;
    item.artigoId = 7;
    item.codigo = QStringLiteral("A1");
    item.designacao = QStringLiteral("Café");
    item.precoUnit = 0.8;
    item.iva = 23;
    item.quantidade = 2;
    item.comentarios = {QStringLiteral("sem gelo")};
    return item;
}
}

void TesteDadosSala::itensGravadosEmJsonCompacto()
{
    BdTeste bd;
    const int conta = bd.db()->abrirConta(3, 1, QString());
    QVERIFY(conta > 0);
    QVERIFY(bd.db()->atualizarConta(conta, {cafe()}, 1.6));

    // Keys come out in alphabetical order with no whitespace, and integral numbers such as iva 23
    // and quantidade 2 are written without a decimal point.
    QCOMPARE(bd.valor(QStringLiteral("SELECT itens FROM contas_abertas WHERE id = ?"), {conta}).toString(),
             QStringLiteral("[{\"artigo_id\":7,\"codigo\":\"A1\",\"comentarios\":[\"sem gelo\"],"
                            "\"designacao\":\"Café\",\"iva\":23,\"preco_unit\":0.8,\"quantidade\":2}]"));
    QCOMPARE(bd.valor(QStringLiteral("SELECT total FROM contas_abertas WHERE id = ?"), {conta}).toDouble(), 1.6);
    // The update must also set atualizado_em, not only itens and total.
    QVERIFY(!bd.valor(QStringLiteral("SELECT atualizado_em FROM contas_abertas WHERE id = ?"), {conta}).isNull());

    const QList<ContaAberta> contas = bd.db()->contasAbertas(3);
    QCOMPARE(contas.size(), 1);
    QCOMPARE(contas[0].id, conta);
    QCOMPARE(contas[0].itens.size(), 1);
    const ItemComanda lido = contas[0].itens[0];
    QCOMPARE(lido.artigoId, 7);
    QCOMPARE(lido.codigo, QStringLiteral("A1"));
    QCOMPARE(lido.designacao, QStringLiteral("Café"));
    QCOMPARE(lido.precoUnit, 0.8);
    // iva and quantidade read back as doubles, so they are compared against 23.0 and 2.0.
    QCOMPARE(lido.iva, 23.0);
    QCOMPARE(lido.quantidade, 2.0);
    QCOMPARE(lido.comentarios, QStringList{QStringLiteral("sem gelo")});
}

void TesteDadosSala::formasDaListaGravada_data()
{
    QTest::addColumn<QList<ItemComanda>>("itens");
    QTest::addColumn<QString>("esperado");

    // An empty list is stored as the text "[]", not as empty text or NULL.
    QTest::newRow("lista vazia") << QList<ItemComanda>{} << QStringLiteral("[]");

    ItemComanda semComentarios;
    semComentarios.artigoId = 1;
    semComentarios.designacao = QStringLiteral("Bife \"à\" casa\\n");
    semComentarios.precoUnit = 12.5;
    semComentarios.iva = 13;
    semComentarios.quantidade = 0.35;
    // With no comentarios the key is left out entirely, while an empty codigo is still written as
    // "". The designacao holds literal quotes and a backslash followed by n, not a newline, and
    // these must come out as \" and \\n.
    QTest::newRow("sem comentarios nao tem a chave; aspas e barra escapadas")
        << QList<ItemComanda>{semComentarios}
        << QStringLiteral("[{\"artigo_id\":1,\"codigo\":\"\",\"designacao\":\"Bife \\\"à\\\" casa\\\\n\","
                          "\"iva\":13,\"preco_unit\":12.5,\"quantidade\":0.35}]");

    ItemComanda doisComentarios = cafe();
    doisComentarios.comentarios = {QStringLiteral("sem gelo"), QStringLiteral("com limão")};
    // Both the order of the lines and the order of the comments within a line must be kept.
    QTest::newRow("dois comentarios pela ordem, duas linhas pela ordem")
        << QList<ItemComanda>{doisComentarios, semComentarios}
        << QStringLiteral("[{\"artigo_id\":7,\"codigo\":\"A1\",\"comentarios\":[\"sem gelo\",\"com limão\"],"
                          "\"designacao\":\"Café\",\"iva\":23,\"preco_unit\":0.8,\"quantidade\":2},"
                          "{\"artigo_id\":1,\"codigo\":\"\",\"designacao\":\"Bife \\\"à\\\" casa\\\\n\","
                          "\"iva\":13,\"preco_unit\":12.5,\"quantidade\":0.35}]");
}

void TesteDadosSala::formasDaListaGravada()
{
    QFETCH(QList<ItemComanda>, itens);
    QFETCH(QString, esperado);
    BdTeste bd;
    const int conta = bd.db()->abrirConta(1, 1, QString());
    QVERIFY(bd.db()->atualizarConta(conta, itens, 0));
    QCOMPARE(bd.valor(QStringLiteral("SELECT itens FROM contas_abertas WHERE id = ?"), {conta}).toString(), esperado);
    // Reading back must give as many lines as were written.
    QCOMPARE(bd.db()->contasAbertas(1).value(0).itens.size(), itens.size());
}

void TesteDadosSala::leituraTolerante_data()
{
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<int>("artigoId");
    QTest::addColumn<QString>("designacao");
    QTest::addColumn<double>("preco");
    QTest::addColumn<double>("iva");
    QTest::addColumn<double>("quantidade");
    QTest::addColumn<QStringList>("comentarios");

    // Text that does not parse, a top-level object and empty text all give zero lines, yet the
    // account itself is still returned. The per-line defaults are artigoId 0, empty designacao,
    // price 0, iva 23 and quantity 1.
    QTest::newRow("texto que nao e JSON") << "[{\"artigo_id\":" << 0 << 0 << "" << 0.0 << 23.0 << 1.0 << QStringList();
    QTest::newRow("objeto em vez de lista") << "{\"artigo_id\":1}" << 0 << 0 << "" << 0.0 << 23.0 << 1.0 << QStringList();
    QTest::newRow("texto vazio") << "" << 0 << 0 << "" << 0.0 << 23.0 << 1.0 << QStringList();
    // Each array element yields one line even when it is empty or not an object, and that line
    // holds only the defaults.
    QTest::newRow("objeto vazio da linha por omissao") << "[{}]" << 1 << 0 << "" << 0.0 << 23.0 << 1.0 << QStringList();
    QTest::newRow("elemento que nao e objeto") << "[5]" << 1 << 0 << "" << 0.0 << 23.0 << 1.0 << QStringList();
    // 2.5e0 reads as 2.5, but the quantity given as the string "2" is not converted and falls back
    // to 1.
    QTest::newRow("quantidade em texto le 1")
        << "[{\"artigo_id\":4,\"designacao\":\"Sopa\",\"preco_unit\":2.5e0,\"iva\":6,\"quantidade\":\"2\"}]"
        << 1 << 4 << "Sopa" << 2.5 << 6.0 << 1.0 << QStringList();
    // An artigo_id of 7.5 is not integral and reads as 0. Fields with the wrong type, and an iva
    // of null, fall back to the defaults.
    QTest::newRow("id com fracao le 0, tipos errados por omissao")
        << "[{\"artigo_id\":7.5,\"designacao\":3,\"preco_unit\":\"1\",\"iva\":null}]"
        << 1 << 0 << "" << 0.0 << 23.0 << 1.0 << QStringList();
    QTest::newRow("comentarios que nao sao lista")
        << "[{\"comentarios\":\"sem gelo\"}]" << 1 << 0 << "" << 0.0 << 23.0 << 1.0 << QStringList();
    // Non-string entries inside comentarios become empty strings in their own positions, so "a",
    // 1, "b" reads as "a", "", "b".
    QTest::newRow("comentario que nao e texto fica vazio")
        << "[{\"comentarios\":[\"a\",1,\"b\"],\"quantidade\":1.5}]"
        << 1 << 0 << "" << 0.0 << 23.0 << 1.5 << QStringList{"a", "", "b"};
}

void TesteDadosSala::leituraTolerante()
{
    QFETCH(QString, guardado);
    QFETCH(int, linhas);
    BdTeste bd;
    // The raw insert bypasses the writer, so the reader meets the malformed text as stored. The
    // total of 4.5 shows that the total is read whatever happens to the items.
    bd.exec(QStringLiteral("INSERT INTO contas_abertas (mesa_id, itens, total) VALUES (2, ?, 4.5)"), {guardado});

    const QList<ContaAberta> contas = bd.db()->contasAbertas(2);
    QCOMPARE(contas.size(), 1);
    QCOMPARE(contas[0].total, 4.5);
    QCOMPARE(contas[0].itens.size(), linhas);
    // Rows that expect no lines carry no item values worth checking.
    if (linhas == 0)
        return;
    const ItemComanda item = contas[0].itens[0];
    QTEST(item.artigoId, "artigoId");
    QTEST(item.designacao, "designacao");
    QTEST(item.precoUnit, "preco");
    QTEST(item.iva, "iva");
    QTEST(item.quantidade, "quantidade");
    QTEST(item.comentarios, "comentarios");
}

void TesteDadosSala::contaAbertaSemRotuloFicaNula()
{
    BdTeste bd;
    // Both accounts belong to table 5. The second gets a label, which lets the read-back tell them
    // apart.
    const int semRotulo = bd.db()->abrirConta(5, 2, QString());
    const int comRotulo = bd.db()->abrirConta(5, 2, QStringLiteral("Conta 2"));
    // The account opened later gets the larger id.
    QVERIFY(semRotulo > 0 && comRotulo > semRotulo);
    // An empty QString label is stored as SQL NULL, and a new account starts with items "[]".
    QVERIFY(bd.valor(QStringLiteral("SELECT label FROM contas_abertas WHERE id = ?"), {semRotulo}).isNull());
    QCOMPARE(bd.valor(QStringLiteral("SELECT itens FROM contas_abertas WHERE id = ?"), {semRotulo}).toString(),
             QStringLiteral("[]"));

    const QList<ContaAberta> contas = bd.db()->contasAbertas(5);
    QCOMPARE(contas.size(), 2);
    QCOMPARE(contas[0].id, semRotulo); // the oldest account comes first
    QCOMPARE(contas[0].label, QString());
    QCOMPARE(contas[1].label, QStringLiteral("Conta 2"));

    // fecharConta removes the account from what contasAbertas returns.
    QVERIFY(bd.db()->fecharConta(semRotulo));
    QCOMPARE(bd.db()->contasAbertas(5).size(), 1);
}

void TesteDadosSala::mesasAgregaContasEOrdena()
{
    BdTeste bd;
    // Rows already in these tables are removed, so only the zones, users and tables inserted below
    // exist.
    bd.exec(QStringLiteral("DELETE FROM mesas"));
    bd.exec(QStringLiteral("DELETE FROM zonas"));
    bd.exec(QStringLiteral("DELETE FROM utilizadores"));
    bd.exec(QStringLiteral("INSERT INTO zonas (id, nome) VALUES (1, 'Sala'), (2, 'Esplanada')"));
    bd.exec(QStringLiteral("INSERT INTO utilizadores (id, nome, pin_code) VALUES (11, 'Ana', '1111'), (12, 'Rui', '2222')"));
    // The rows cover a table with no zone, an inactive table (Velha), zone 9 with no row in zonas,
    // and S0 and S1 sharing ordem 1.
    bd.exec(QStringLiteral("INSERT INTO mesas (id, nome, lugares, zona_id, multi_conta, ativo, ordem) VALUES "
                           "(1, 'E1', 2, 2, 0, 1, 0), (2, 'S2', 4, 1, 0, 1, 2), (3, 'S1', 6, 1, 1, 1, 1), "
                           "(4, 'Balcão alto', 3, NULL, 0, 1, 0), (5, 'Velha', 4, 1, 0, 0, 0), "
                           "(6, 'Perdida', 4, 9, 0, 1, 0), (7, 'S0', 4, 1, 0, 1, 1)"));
    // Table 3 has two accounts. Table 1 has one with total 0 whose operator 99 is not in
    // utilizadores. Table 5 is inactive but still has an account.
    bd.exec(QStringLiteral("INSERT INTO contas_abertas (mesa_id, operador_id, itens, total, atualizado_em) VALUES "
                           "(3, 12, '[]', 10, '2024-05-01 12:30:00'), (3, 11, '[]', 5.5, '2024-05-01 13:05:00'), "
                           "(1, 99, '[]', 0, '2024-05-01 11:00:00'), (5, 11, '[]', 3, '2024-05-01 11:00:00')"));

    const QList<Mesa> mesas = bd.db()->mesas();
    QStringList nomes;
    for (const Mesa &m : mesas)
        nomes << m.nome;
    // The table with no zone comes first, then zone ids ascending (1, 2, 9), then ordem, then
    // name: S0 comes before S1 although its id 7 is higher. Velha is left out because it is
    // inactive.
    QCOMPARE(nomes, (QStringList{"Balcão alto", "S0", "S1", "S2", "E1", "Perdida"}));

    // A NULL zone reads as zonaId 0 with an empty name, and a table with no accounts has zero
    // aggregates and empty activity fields.
    const Mesa semZona = mesas[0];
    QCOMPARE(semZona.zonaId, 0);
    QCOMPARE(semZona.zonaNome, QString());
    QCOMPARE(semZona.lugares, 3);
    QCOMPARE(semZona.nContas, 0);
    QCOMPARE(semZona.totalAberto, 0.0);
    QCOMPARE(semZona.ultimoOperador, QString());
    QCOMPARE(semZona.ultimaAtividade, QString());

    // nContas counts both accounts and totalAberto sums 10 + 5.5 = 15.5. The last operator and the
    // last activity come from the account with the later atualizado_em, which is operator 11's
    // account.
    const Mesa duasContas = mesas[2];
    QCOMPARE(duasContas.id, 3);
    QCOMPARE(duasContas.zonaNome, QStringLiteral("Sala"));
    QCOMPARE(duasContas.nContas, 2);
    QCOMPARE(duasContas.totalAberto, 15.5);
    QVERIFY(duasContas.multiConta);
    QVERIFY(duasContas.ocupada());
    QCOMPARE(duasContas.ultimoOperador, QStringLiteral("Ana"));
    QCOMPARE(duasContas.ultimaAtividade, QStringLiteral("2024-05-01 13:05:00"));

    // ocupada() is false here although nContas is 1, so having an account is not enough to count
    // as occupied.
    const Mesa contaVazia = mesas[4];
    QCOMPARE(contaVazia.nContas, 1);
    QCOMPARE(contaVazia.totalAberto, 0.0);
    QVERIFY(!contaVazia.ocupada());
    QCOMPARE(contaVazia.ultimoOperador, QString()); // operator 99 does not exist

    // A zone id with no matching row keeps its id but gets an empty zone name, and the table is
    // still listed.
    QCOMPARE(mesas[5].zonaId, 9);
    QCOMPARE(mesas[5].zonaNome, QString());

    // Zone 1 gives S0, S1 and S2; the inactive Velha is excluded.
    QCOMPARE(bd.db()->mesasPorZona(1).size(), 3);
    // mesasQml follows the same order as mesas(), so index 2 is S1, with snake_case keys.
    const QVariantMap mapa = bd.db()->mesasQml().value(2).toMap();
    QCOMPARE(mapa.value("total_aberto").toDouble(), 15.5);
    QCOMPARE(mapa.value("ocupada").toBool(), true);
    QCOMPARE(mapa.value("ultimo_operador").toString(), QStringLiteral("Ana"));
}

void TesteDadosSala::mesasFalhaDevolveListaVaziaEAvisa()
{
    BdTeste bd;
    // Without zonas the query in mesas() fails. The failure is reported as an empty list, a
    // non-empty ultimoErro and a warning that includes the SQL.
    bd.exec(QStringLiteral("DROP TABLE zonas"));
    CapturaLog log;
    QVERIFY(bd.db()->mesas().isEmpty());
    QVERIFY(!bd.db()->ultimoErro().isEmpty());
    QVERIFY(log.contem(QStringLiteral("DB Query erro: ") + bd.db()->ultimoErro() + QStringLiteral("\nSQL: SELECT")));
}

void TesteDadosSala::artigosFiltrosEOmissoes()
{
    BdTeste bd;
    // Family 2 is inactive.
    bd.exec(QStringLiteral("INSERT INTO familias (id, nome, cor_hex, ativo) VALUES (1, 'Bebidas', '#3366ff', 1), "
                           "(2, 'Antigas', '#999999', 0)"));
    // The rows cover empty unidades, NULL iva_codigo, no family, a deactivated article, a deleted
    // article, and flg_venda 0.
    bd.exec(QStringLiteral("INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, desactivo, apagado, "
                           "unidades, flg_venda, iva_codigo) VALUES "
                           "(1, 'B2', 'Sumo', 1.5, 23, 1, 0, 0, '', 1, NULL), "
                           "(2, 'B1', 'Água', 1, 6, 1, 0, 0, 'kg', 1, 'reduzida'), "
                           "(3, 'X', 'Sem família', 2, 23, NULL, 0, 0, 'un', 1, 'normal'), "
                           "(4, 'D', 'Desativado', 2, 23, 2, 1, 0, 'un', 1, 'normal'), "
                           "(5, 'A', 'Apagado', 2, 23, 1, 0, 1, 'un', 1, 'normal'), "
                           "(6, 'N', 'Não vende', 2, 23, 1, 0, 0, 'un', 0, 'normal')"));

    // artigos(true) keeps only sellable articles that are neither deactivated nor deleted. The
    // article with no family is still listed.
    const QList<Artigo> ativos = bd.db()->artigos(true);
    QStringList nomes;
    for (const Artigo &a : ativos)
        nomes << a.designacao;
    QCOMPARE(nomes, (QStringList{"Sem família", "Sumo", "Água"})); // byte order: "Á" after "S"

    // Empty unidades reads as "un" and NULL iva_codigo reads as "normal".
    const Artigo sumo = ativos[1];
    QCOMPARE(sumo.codigo, QStringLiteral("B2"));
    QCOMPARE(sumo.preco, 1.5);
    QCOMPARE(sumo.familiaId, 1);
    QCOMPARE(sumo.familiaNome, QStringLiteral("Bebidas"));
    QCOMPARE(sumo.corHex, QStringLiteral("#3366ff"));
    QCOMPARE(sumo.unidade, QStringLiteral("un"));
    QCOMPARE(sumo.ivaCodigo, QStringLiteral("normal"));
    QVERIFY(sumo.flgVenda);
    QVERIFY(sumo.ativo);
    QCOMPARE(ativos[2].unidade, QStringLiteral("kg"));
    QCOMPARE(ativos[2].ivaCodigo, QStringLiteral("reduzida"));

    // artigos(false) adds the deactivated article but still leaves out the deleted one and the one
    // with flg_venda 0, which gives 4.
    const QList<Artigo> todos = bd.db()->artigos(false);
    QCOMPARE(todos.size(), 4);
    QCOMPARE(todos.last().designacao, QStringLiteral("Desativado"));
    QVERIFY(!todos.last().ativo);
    QCOMPARE(todos.last().familiaNome, QStringLiteral("Antigas")); // inactive family still named

    // Family 1 has four articles, but only Sumo and Água pass the deleted and sellable filters.
    QCOMPARE(bd.db()->artigosPorFamilia(1).size(), 2);
    QCOMPARE(bd.db()->artigosQml(false).size(), 4);
}

void TesteDadosSala::familiasAtivasPorId()
{
    BdTeste bd;
    // The rows are inserted out of id order, with NULL and empty values for cor_hex and img.
    bd.exec(QStringLiteral("INSERT INTO familias (id, nome, cor_hex, img, ativo) VALUES "
                           "(3, 'Sobremesas', NULL, 'doce.png', 1), (1, 'Bebidas', '#fff', NULL, 1), (2, 'X', '', '', 0)"));
    // Only active families are returned, in id order, and NULL columns read as empty strings.
    const QVariantList familias = bd.db()->familias();
    QCOMPARE(familias.size(), 2);
    const QVariantMap primeira = familias[0].toMap();
    QCOMPARE(primeira.value("id").toInt(), 1);
    QCOMPARE(primeira.value("nome").toString(), QStringLiteral("Bebidas"));
    QCOMPARE(primeira.value("img").toString(), QString());
    QCOMPARE(familias[1].toMap().value("cor_hex").toString(), QString());
    QCOMPARE(familias[1].toMap().value("img").toString(), QStringLiteral("doce.png"));
}

void TesteDadosSala::casasDecimais_data()
{
    QTest::addColumn<QString>("unidade");
    QTest::addColumn<int>("casas");
    // The unit is trimmed and case-folded: kg, l and m give 3 decimal places, while "un" and an
    // empty unit give 2.
    QTest::newRow("kg com espacos e maiusculas") << " KG " << 3;
    QTest::newRow("litro") << "l" << 3;
    QTest::newRow("metro") << "M" << 3;
    QTest::newRow("unidade") << "un" << 2;
    QTest::newRow("vazia") << "" << 2;
}

void TesteDadosSala::casasDecimais()
{
    QFETCH(QString, unidade);
    QTEST(DatabaseManager::casasDecimaisUnidade(unidade), "casas");
}

void TesteDadosSala::adaptadorAbreOuCarregaConta()
{
    BdTeste bd;
    // Table 0 returns conta_id 0 and creates no account row.
    const QVariantMap balcao = bd.db()->contaAbrirOuCarregarQml(0, 1);
    QCOMPARE(balcao.value("conta_id").toInt(), 0);
    QCOMPARE(bd.contar(QStringLiteral("contas_abertas")), 0);

    // The first call on table 4 opens a new account with no items.
    const QVariantMap nova = bd.db()->contaAbrirOuCarregarQml(4, 1);
    const int conta = nova.value("conta_id").toInt();
    QVERIFY(conta > 0);
    QVERIFY(nova.value("itens").toList().isEmpty());

    // This item has no iva or quantidade, so reading it back shows the defaults 23 and 1.
    QVariantList itens{QVariantMap{{"artigo_id", 7}, {"codigo", "A1"}, {"designacao", "Café"}, {"preco_unit", 0.8},
                                   {"comentarios", QStringList{"sem gelo"}}}};
    QVERIFY(bd.db()->atualizarContaQml(conta, itens, 0.8));

    // The second call loads the existing account instead of opening another, so the count stays at
    // 1.
    const QVariantMap carregada = bd.db()->contaAbrirOuCarregarQml(4, 1);
    QCOMPARE(carregada.value("conta_id").toInt(), conta);
    const QVariantMap linha = carregada.value("itens").toList().value(0).toMap();
    QCOMPARE(linha.value("iva").toDouble(), 23.0);
    QCOMPARE(linha.value("quantidade").toDouble(), 1.0);
    QCOMPARE(linha.value("comentarios").toStringList(), QStringList{"sem gelo"});
    QCOMPARE(bd.contar(QStringLiteral("contas_abertas")), 1);
}

// Accounts that could not be read are refused with their failure, never
// taken for a table without one: a new account would hide the stored one.
void TesteDadosSala::adaptadorNaoAbreContaSobreUmaIlegivel()
{
    BdTeste bd;
    QVERIFY(bd.db()->abrirConta(4, 1, QString()) > 0);
    SondaSqlite sonda(bd.sql());
    sonda.negarLeitura(QStringLiteral("contas_abertas"), QStringLiteral("itens"));
    const QVariantMap r = bd.db()->contaAbrirOuCarregarQml(4, 1);
    // The refusal is signalled by conta_id -1 together with a non-empty erro.
    QCOMPARE(r.value("conta_id").toInt(), -1);
    QVERIFY(!r.value("erro").toString().isEmpty());
    QCOMPARE(bd.contar(QStringLiteral("contas_abertas")), 1);
}

QTEST_GUILESS_MAIN(TesteDadosSala)
#include "tst_DadosSala.moc"
