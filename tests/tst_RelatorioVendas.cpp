#include "BdTeste.h"
#include "DocsTeste.h"
#include "DispositivosFalsos.h"
#include "I18n.h"
#include "Relogio.h"
#include "SondaSqlite.h"
#include "VendasTeste.h"

#include <QTest>

using namespace VendasTeste;

namespace {
const QStringList CHAVES_RELATORIO{"nDocs", "porMetodo", "resumoIva", "totIva",
                                   "totLiquido", "totValor", "vendasArtigos", "vendasOperador"};

QDateTime em(const QString &quando)
{
    return QDateTime::fromString(quando, "yyyy-MM-dd HH:mm:ss");
}

// A one-line sale paid by card at the given moment.
VendaResult venderEm(BdTeste &bd, const QString &quando, double preco = 2.00, int operador = 7)
{
    return vender(bd, em(quando), {linha("Cafe", 1, preco)}, {parte("mb", preco)}, operador);
}

// The entries of a report list, the given keys of each joined by "|";
// numbers with two decimals.
QString texto(const QVariant &lista, const QStringList &chaves)
{
    QStringList linhas;
    for (const QVariant &v : lista.toList()) {
        const QVariantMap m = v.toMap();
        QStringList campos;
        for (const QString &chave : chaves) {
            const QVariant campo = m.value(chave);
            campos << (campo.typeId() == QMetaType::Double ? QString::number(campo.toDouble(), 'f', 2)
                                                            : campo.toString());
        }
        linhas << campos.join('|');
    }
    return linhas.join("; ");
}

QString totais(const QVariantMap &r)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.value("nDocs").toInt())
        .arg(r.value("totLiquido").toDouble(), 0, 'f', 2)
        .arg(r.value("totIva").toDouble(), 0, 'f', 2)
        .arg(r.value("totValor").toDouble(), 0, 'f', 2);
}
} // namespace

class TesteRelatorioVendas : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void limitesDoDia_data();
    void limitesDoDia();
    void conteudoDoPeriodo();
    void periodoInvalidoNadaRelata_data();
    void periodoInvalidoNadaRelata();
    void instrucaoFalhadaDeixaDeFora_data();
    void instrucaoFalhadaDeixaDeFora();
    void diarioSaltaDiasSemVendas();
    void metodosSomamOTotal_data();
    void metodosSomamOTotal();
    void diarioCustaSempreAsMesmasInstrucoes();
    void imprimirTexto();
};

void TesteRelatorioVendas::cleanup()
{
    Relogio::libertar();
}

void TesteRelatorioVendas::limitesDoDia_data()
{
    QTest::addColumn<QString>("momento");
    QTest::addColumn<int>("conta");
    QTest::newRow("00:00:00 do dia conta") << "2026-03-05 00:00:00" << 1;
    QTest::newRow("23:59:59 do dia conta") << "2026-03-05 23:59:59" << 1;
    QTest::newRow("00:00:00 do dia seguinte fica fora") << "2026-03-06 00:00:00" << 0;
    QTest::newRow("23:59:59 da véspera fica fora") << "2026-03-04 23:59:59" << 0;
}

void TesteRelatorioVendas::limitesDoDia()
{
    QFETCH(QString, momento);
    QFETCH(int, conta);

    BdTeste bd;
    abrirCaixa(bd);
    venderEm(bd, momento);

    const QVariantMap r = bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05");
    QCOMPARE(r.value("nDocs").toInt(), conta);
    QCOMPARE(r.value("totValor").toDouble(), conta * 2.00);
    QCOMPARE(r.value("vendasArtigos").toList().size(), conta);
    const QVariantList dias = bd.db()->relatorioVendasDiarioQml("2026-03-05", "2026-03-05");
    QCOMPARE(dias.size(), conta);
}

void TesteRelatorioVendas::conteudoDoPeriodo()
{
    BdTeste bd;
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (70, 'Ana', '7070'), (71, 'Ana', '7171')");
    abrirCaixa(bd);
    // 23 % only: the first VAT slot holds 23.
    vender(bd, em("2026-03-05 09:00:00"), {linha("Cafe", 2, 1.50)}, {parte("cash", 3.00, 5.00)}, 70);
    // 13 % and 23 %: the first slot holds 13, the second 23; the rates merge.
    vender(bd, em("2026-03-05 12:00:00"), {linha("Cafe", 1, 1.50), linha("Bolo", 1, 2.26, 13)},
           {parte("cash", 2.00), parte("mb", 1.76)}, 71);
    // An operator that no longer exists.
    vender(bd, em("2026-03-06 18:30:00"), {linha("Agua", 3, 1.00, 6)}, {parte("mbway", 3.00)}, 99);
    // Voided, other terminal, outside the period: never counted.
    const VendaResult anulada = vender(bd, em("2026-03-06 19:00:00"), {linha("Cafe", 9, 1.50)}, {parte("cash", 13.50)});
    bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {anulada.docId});
    const VendaResult outroPosto = vender(bd, em("2026-03-06 19:10:00"), {linha("Cafe", 9, 1.50)}, {parte("cash", 13.50)});
    bd.exec("UPDATE docs SET posto = 2 WHERE id = ?", {outroPosto.docId});
    vender(bd, em("2026-03-07 00:00:00"), {linha("Cafe", 9, 1.50)}, {parte("cash", 13.50)});

    const QVariantMap r = bd.db()->relatorioVendasQml("2026-03-05", "2026-03-06");
    QCOMPARE(QStringList(r.keys()), CHAVES_RELATORIO);
    QCOMPARE(totais(r), QString("3 8.49 1.27 9.76"));
    QCOMPARE(texto(r.value("porMetodo"), {"metodo", "n", "total"}), QString("CASH|2|5.00; MBWAY|1|3.00; MB|1|1.76"));
    QCOMPARE(texto(r.value("resumoIva"), {"taxa", "base", "valor"}),
             QString("0.00|0.00|0.00; 6.00|2.83|0.17; 13.00|2.00|0.26; 23.00|3.66|0.84"));
    QCOMPARE(texto(r.value("vendasArtigos"), {"codigo", "designacao", "qtd", "total"}),
             QString("CCafe|Cafe|3.00|4.50; CAgua|Agua|3.00|3.00; CBolo|Bolo|1.00|2.26"));
    QCOMPARE(texto(r.value("vendasOperador"), {"operador", "n", "total"}),
             QString("Ana|1|3.76; Ana|1|3.00; —|1|3.00"));
}

void TesteRelatorioVendas::periodoInvalidoNadaRelata_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::newRow("invertido") << "2026-03-06" << "2026-03-05";
    QTest::newRow("mês sem zero") << "2026-3-05" << "2026-03-05";
    QTest::newRow("dia que não existe") << "2026-02-30" << "2026-03-05";
    QTest::newRow("vazio") << "" << "";
    QTest::newRow("texto que tenta mudar a instrução") << "2026-03-05" << "2026-03-05' OR '1'='1";
    QTest::newRow("com hora") << "2026-03-05 00:00:00" << "2026-03-05";
}

void TesteRelatorioVendas::periodoInvalidoNadaRelata()
{
    QFETCH(QString, de);
    QFETCH(QString, ate);

    BdTeste bd;
    abrirCaixa(bd);
    venderEm(bd, "2026-03-05 12:00:00");

    const QVariantMap r = bd.db()->relatorioVendasQml(de, ate);
    QCOMPARE(QStringList(r.keys()), CHAVES_RELATORIO);
    QCOMPARE(totais(r), QString("0 0.00 0.00 0.00"));
    for (const char *lista : {"porMetodo", "resumoIva", "vendasArtigos", "vendasOperador"})
        QVERIFY2(r.value(lista).toList().isEmpty(), lista);
    QVERIFY(bd.db()->relatorioVendasDiarioQml(de, ate).isEmpty());
}

void TesteRelatorioVendas::instrucaoFalhadaDeixaDeFora_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QStringList>("chaves");
    QTest::newRow("totais") << "docs" << "tot_liquido"
                            << QStringList{"porMetodo", "resumoIva", "vendasArtigos", "vendasOperador"};
    QTest::newRow("por método") << "doc_pagamentos" << "metodo_label" << CHAVES_RELATORIO;
}

void TesteRelatorioVendas::instrucaoFalhadaDeixaDeFora()
{
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(QStringList, chaves);

    BdTeste bd;
    abrirCaixa(bd);
    venderEm(bd, "2026-03-05 12:00:00");
    SondaSqlite sonda(bd.sql());
    sonda.negarLeitura(tabela, coluna);

    const QVariantMap r = bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05");
    QCOMPARE(QStringList(r.keys()), chaves);
    QCOMPARE(r.value("vendasArtigos").toList().size(), 1);
    QCOMPARE(r.value("porMetodo").toList().size(), tabela == "doc_pagamentos" ? 0 : 1);
}

void TesteRelatorioVendas::metodosSomamOTotal_data()
{
    QTest::addColumn<bool>("porDia");
    QTest::newRow("período") << false;
    QTest::newRow("por dia") << true;
}

// A document recorded without payment rows counts under its own payment code,
// so the methods add up to the total; an unknown code shows as a dash.
void TesteRelatorioVendas::metodosSomamOTotal()
{
    QFETCH(bool, porDia);
    BdTeste bd;
    const int pago = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"tot_valor", 4.0}, {"num_form_pag", 2}});
    DocsTeste::inserirPagamento(bd, pago, 2, "CASH", 4.0);
    DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", 2}, {"tot_valor", 6.0}, {"num_form_pag", 2}});
    DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", 3}, {"tot_valor", 2.5}, {"num_form_pag", 1}});
    DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", 4}, {"tot_valor", 1.0}, {"num_form_pag", 5}});
    DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", 5}, {"tot_valor", 9.0}, {"num_form_pag", 1},
                               {"anulado", 1}});

    const QVariantMap r = porDia ? bd.db()->relatorioVendasDiarioQml("2026-03-05", "2026-03-05").value(0).toMap()
                                 : bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05");
    QCOMPARE(texto(r.value("porMetodo"), {"metodo", "n", "total"}), QString("CASH|2|10.00; MB|1|2.50; —|1|1.00"));
    double soma = 0;
    for (const QVariant &m : r.value("porMetodo").toList())
        soma += m.toMap().value("total").toDouble();
    QCOMPARE(soma, r.value("totValor").toDouble());
}

void TesteRelatorioVendas::diarioSaltaDiasSemVendas()
{
    BdTeste bd;
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (70, 'Ana', '7070')");
    abrirCaixa(bd);
    venderEm(bd, "2026-03-05 09:00:00", 2.00, 70);
    venderEm(bd, "2026-03-05 23:59:59", 3.00, 70);
    vender(bd, em("2026-03-07 10:00:00"), {linha("Agua", 1, 1.00, 6)}, {parte("cash", 1.00)}, 70);
    const VendaResult anulada = venderEm(bd, "2026-03-08 10:00:00");
    bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {anulada.docId});
    const VendaResult outroPosto = venderEm(bd, "2026-03-09 10:00:00");
    bd.exec("UPDATE docs SET posto = 2 WHERE id = ?", {outroPosto.docId});
    venderEm(bd, "2026-03-11 10:00:00");

    const QVariantList dias = bd.db()->relatorioVendasDiarioQml("2026-03-04", "2026-03-10");
    QCOMPARE(dias.size(), 2);
    const QVariantMap dia5 = dias.at(0).toMap();
    const QVariantMap dia7 = dias.at(1).toMap();
    QStringList chavesDoDia = QStringList(CHAVES_RELATORIO) << "data";
    chavesDoDia.sort();
    QCOMPARE(QStringList(dia5.keys()), chavesDoDia);
    QCOMPARE(dia5.value("data").toString(), QString("2026-03-05"));
    QCOMPARE(totais(dia5), QString("2 4.07 0.93 5.00"));
    QCOMPARE(texto(dia5.value("porMetodo"), {"metodo", "n", "total"}), QString("MB|2|5.00"));
    QCOMPARE(texto(dia5.value("vendasArtigos"), {"codigo", "qtd", "total"}), QString("CCafe|2.00|5.00"));
    QCOMPARE(texto(dia5.value("vendasOperador"), {"operador", "n", "total"}), QString("Ana|2|5.00"));
    QCOMPARE(dia7.value("data").toString(), QString("2026-03-07"));
    QCOMPARE(totais(dia7), QString("1 0.94 0.06 1.00"));
    QCOMPARE(texto(dia7.value("porMetodo"), {"metodo", "n", "total"}), QString("CASH|1|1.00"));
    QCOMPARE(texto(dia7.value("vendasArtigos"), {"codigo", "qtd", "total"}), QString("CAgua|1.00|1.00"));
    QCOMPARE(texto(dia7.value("resumoIva"), {"taxa", "base", "valor"}),
             QString("0.00|0.00|0.00; 6.00|0.94|0.06; 13.00|0.00|0.00"));

    // Each day's report equals the period report of that day alone.
    for (const QVariant &v : dias) {
        QVariantMap dia = v.toMap();
        const QString data = dia.take("data").toString();
        QCOMPARE(dia, bd.db()->relatorioVendasQml(data, data));
    }
}

// The per-day report must not run its statements once per day.
void TesteRelatorioVendas::diarioCustaSempreAsMesmasInstrucoes()
{
    BdTeste bd;
    abrirCaixa(bd);
    venderEm(bd, "2026-03-05 12:00:00");
    SondaSqlite sonda(bd.sql());

    bd.db()->relatorioVendasDiarioQml("2026-03-04", "2026-03-06");
    const int tresDias = sonda.instrucoes().size();
    sonda.limpar();
    bd.db()->relatorioVendasDiarioQml("2025-03-05", "2027-03-05");
    QCOMPARE(sonda.instrucoes().size(), tresDias);
    QVERIFY(tresDias <= 8);
}

void TesteRelatorioVendas::imprimirTexto()
{
    BdTeste bd;
    ImpressoraTcpFalsa impressora;
    QVERIFY(impressora.aOuvir());

    const QVariantMap ok = bd.db()->imprimirTextoQml(impressora.destino(), "Relatorio de vendas");
    QCOMPARE(ok, (QVariantMap{{"ok", true}, {"erro", QString()}}));
    QVERIFY(impressora.recebido().contains("Relatorio de vendas"));

    const QVariantMap falha = bd.db()->imprimirTextoQml("  ", "x");
    QCOMPARE(falha, (QVariantMap{{"ok", false}, {"erro", t("printer.erro_sem_destino")}}));
}

QTEST_GUILESS_MAIN(TesteRelatorioVendas)
#include "tst_RelatorioVendas.moc"
