/*
 * Checks DatabaseManager's first-run setup, configurarZonasMesasIniciais, on a BdTeste store.
 * Given name/count pairs, it leaves one active zone per pair, ordered 0, 1, … by position, each
 * holding tables named "<zone> n" with order n from 1. Names are trimmed and counts of zero or
 * less give no tables. The setup is refused once setup_concluido is set, on an empty list or on a
 * blank name, and a failed insert undoes everything. A table with an open bill survives the reset
 * outside any zone. The Qml adapters wrap the same calls in QVariantMaps with snake_case keys.
 */
#include "BdTeste.h"
#include "I18n.h"

#include <QTest>

using Pares = QList<std::pair<QString, int>>;

class TesteZonasMesas : public QObject
{
    Q_OBJECT
private slots:
    void primeiroArranque_data();
    void primeiroArranque();
    void idsNovosEColunas();
    void recusasNaoMudamNada_data();
    void recusasNaoMudamNada();
    void mesaComContaAbertaFica();
    void falhaAMeioDesfazTudo();
    void listaMesasSemZonaPrimeiro();
    void adaptadores();

private:
    static QStringList zonasVistas(DatabaseManager *db);
    static QStringList mesasVistas(DatabaseManager *db);
};

// "name/order/tables" per zone, as the listing gives them.
QStringList TesteZonasMesas::zonasVistas(DatabaseManager *db)
{
    // One "name/order/tables" entry per zone, so zone order and table count are compared in a
    // single list.
    QStringList vistas;
    for (const ZonaInfo &z : db->listarZonasInfo())
        vistas << QStringLiteral("%1/%2/%3").arg(z.nome).arg(z.ordem).arg(z.nMesas);
    return vistas;
}

// "name@zone#order" per table, as the listing gives them.
QStringList TesteZonasMesas::mesasVistas(DatabaseManager *db)
{
    QStringList vistas;
    for (const MesaInfo &m : db->listarMesasInfo())
        vistas << QStringLiteral("%1@%2#%3").arg(m.nome, m.zonaNome).arg(m.ordem);
    return vistas;
}

void TesteZonasMesas::primeiroArranque_data()
{
    QTest::addColumn<Pares>("pares");
    QTest::addColumn<QStringList>("zonas");
    QTest::addColumn<QStringList>("mesas");
    // Six tables named "Salão 1" to "Salão 6" carry orders 1 to 6.
    QTest::newRow("uma zona de seis") << Pares{{"Salão", 6}}
                                      << QStringList{"Salão/0/6"}
                                      << QStringList{"Salão 1@Salão#1", "Salão 2@Salão#2", "Salão 3@Salão#3",
                                                     "Salão 4@Salão#4", "Salão 5@Salão#5", "Salão 6@Salão#6"};
    // "  Esplanada " is trimmed, and Bar with 0 and Sala with -3 both end up with no tables while
    // keeping their places 1 and 2.
    QTest::newRow("zona sem mesas e nomes aparados")
        << Pares{{"  Esplanada ", 2}, {"Bar", 0}, {"Sala", -3}}
        << QStringList{"Esplanada/0/2", "Bar/1/0", "Sala/2/0"}
        << QStringList{"Esplanada 1@Esplanada#1", "Esplanada 2@Esplanada#2"};
    // Duplicate zone names are accepted, and table numbering restarts at 1 in each zone.
    QTest::newRow("nomes repetidos") << Pares{{"Sala", 1}, {"Sala", 2}}
                                     << QStringList{"Sala/0/1", "Sala/1/2"}
                                     << QStringList{"Sala 1@Sala#1", "Sala 1@Sala#1", "Sala 2@Sala#2"};
}

void TesteZonasMesas::primeiroArranque()
{
    QFETCH(Pares, pares);
    BdTeste bd;
    QString erro;
    QVERIFY2(bd.db()->configurarZonasMesasIniciais(pares, erro), qPrintable(erro));
    QTEST(zonasVistas(bd.db()), "zonas");
    QTEST(mesasVistas(bd.db()), "mesas");
}

void TesteZonasMesas::idsNovosEColunas()
{
    BdTeste bd;
    // The seed's highest ids are read first to show that new zones and tables get fresh ids rather
    // than reused ones.
    const int maxZona = bd.valor("SELECT max(id) FROM zonas").toInt();
    const int maxMesa = bd.valor("SELECT max(id) FROM mesas").toInt();
    QString erro;
    // After setup a single zone is listed, so the seed's earlier zones are gone.
    QVERIFY2(bd.db()->configurarZonasMesasIniciais({{"Salão", 6}}, erro), qPrintable(erro));
    const QList<ZonaInfo> zonas = bd.db()->listarZonasInfo();
    QCOMPARE(zonas.size(), 1);
    QVERIFY(zonas.at(0).id > maxZona);
    QVERIFY(zonas.at(0).ativo);
    for (const MesaInfo &m : bd.db()->listarMesasInfo()) {
        QVERIFY(m.id > maxMesa);
        QCOMPARE(m.zonaId, zonas.at(0).id);
        // New tables get 4 seats, are active, and are not multi-account.
        QCOMPARE(m.lugares, 4);
        QVERIFY(m.ativo);
        QVERIFY(!m.multiConta);
    }
}

void TesteZonasMesas::recusasNaoMudamNada_data()
{
    QTest::addColumn<Pares>("pares");
    QTest::addColumn<bool>("jaConfigurado");
    QTest::addColumn<QString>("erro");
    QTest::newRow("assistente concluído") << Pares{{"Sala", 2}} << true
                                          << "O assistente de primeiro arranque já foi concluído — operação bloqueada.";
    QTest::newRow("lista vazia") << Pares{} << false << "Nenhuma zona indicada.";
    // The first pair is valid but the second is blank, so validation of the whole list must happen
    // before anything is written.
    QTest::newRow("último nome em branco") << Pares{{"Sala", 2}, {"   ", 1}} << false << t("erro.nome_obrigatorio");
}

void TesteZonasMesas::recusasNaoMudamNada()
{
    QFETCH(Pares, pares);
    QFETCH(bool, jaConfigurado);
    BdTeste bd;
    if (jaConfigurado) {
        QString erro;
        QVERIFY(bd.db()->configurarZonasMesasIniciais({{"Salão", 3}}, erro));
        // A completed setup plus setup_concluido = 1 reproduces a store where the wizard is over.
        QVERIFY(bd.db()->configSet("setup_concluido", "1"));
    }
    const QStringList zonas = zonasVistas(bd.db());
    const QStringList mesas = mesasVistas(bd.db());
    QString erro;
    // Each refusal is checked by comparing the listings before and after, not only the message.
    QVERIFY(!bd.db()->configurarZonasMesasIniciais(pares, erro));
    QTEST(erro, "erro");
    QCOMPARE(zonasVistas(bd.db()), zonas);
    QCOMPARE(mesasVistas(bd.db()), mesas);
}

void TesteZonasMesas::mesaComContaAbertaFica()
{
    BdTeste bd;
    const int mesaId = bd.valor("SELECT id FROM mesas WHERE nome = 'Salão 3'").toInt();
    const int zonaAntiga = bd.valor("SELECT zona_id FROM mesas WHERE id = ?", {mesaId}).toInt();
    // An open bill on Salão 3 is what keeps that table through the reset.
    bd.exec("INSERT INTO contas_abertas (mesa_id, itens, total) VALUES (?, '[]', 12.5)", {mesaId});
    QString erro;
    QVERIFY2(bd.db()->configurarZonasMesasIniciais({{"Sala", 2}}, erro), qPrintable(erro));

    QCOMPARE(zonasVistas(bd.db()), QStringList{"Sala/0/2"}); // the kept table counts in no zone
    const QList<MesaInfo> mesas = bd.db()->listarMesasInfo();
    QCOMPARE(mesas.size(), 3);
    QCOMPARE(mesas.at(0).id, mesaId);
    QCOMPARE(mesas.at(0).nome, QString("Salão 3"));
    // The table still points at its old zone id, but that zone no longer exists, so zonaNome is
    // empty and it is listed first.
    QCOMPARE(mesas.at(0).zonaId, zonaAntiga);
    QCOMPARE(mesas.at(0).zonaNome, QString());
}

void TesteZonasMesas::falhaAMeioDesfazTudo()
{
    BdTeste bd;
    // The trigger aborts inserting "Bar 2", after Sala, its tables, Bar and "Bar 1" were already
    // written. All of that must be rolled back, and the SQLite message must reach the error.
    bd.exec("CREATE TRIGGER mesa_recusada BEFORE INSERT ON mesas WHEN NEW.nome = 'Bar 2' "
            "BEGIN SELECT RAISE(ABORT, 'mesa recusada'); END");
    const QStringList zonas = zonasVistas(bd.db());
    const QStringList mesas = mesasVistas(bd.db());
    QString erro;
    QVERIFY(!bd.db()->configurarZonasMesasIniciais({{"Sala", 2}, {"Bar", 3}}, erro));
    QVERIFY2(erro.contains("mesa recusada"), qPrintable(erro));
    QCOMPARE(zonasVistas(bd.db()), zonas);
    QCOMPARE(mesasVistas(bd.db()), mesas);
}

void TesteZonasMesas::listaMesasSemZonaPrimeiro()
{
    BdTeste bd;
    // A table inserted with no zona_id is listed first, and its NULL zone reads as 0.
    bd.exec("INSERT INTO mesas (nome, ativo, multi_conta, lugares) VALUES ('Balcão alto', 0, 1, 2)");
    const QList<MesaInfo> mesas = bd.db()->listarMesasInfo();
    QCOMPARE(mesas.first().nome, QString("Balcão alto"));
    QCOMPARE(mesas.first().zonaId, 0);
    QCOMPARE(mesas.first().ativo, false);
    QCOMPARE(mesas.first().multiConta, true);
    QCOMPARE(mesas.first().lugares, 2);
}

void TesteZonasMesas::adaptadores()
{
    BdTeste bd;
    // A missing or non-numeric "mesas" gives the zone no tables and does not refuse the request.
    const QVariantList pedido{QVariantMap{{"nome", "Sala"}, {"mesas", 2}},
                              QVariantMap{{"nome", "Bar"}},
                              QVariantMap{{"nome", "Terraço"}, {"mesas", "muitas"}}};
    QVariantMap r = bd.db()->configurarZonasMesasIniciaisQml(pedido);
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("erro").toString(), QString());
    QCOMPARE(zonasVistas(bd.db()), (QStringList{"Sala/0/2", "Bar/1/0", "Terraço/2/0"}));

    const QVariantMap zona = bd.db()->listarZonasInfoQml().at(0).toMap();
    QCOMPARE(zona.value("nome").toString(), QString("Sala"));
    QCOMPARE(zona.value("n_mesas").toInt(), 2);
    QCOMPARE(zona.value("ativo").toBool(), true);
    // Index 1 is "Sala 2", since Sala's tables come first in the listing.
    const QVariantMap mesa = bd.db()->listarMesasInfoQml().at(1).toMap();
    QCOMPARE(mesa.value("nome").toString(), QString("Sala 2"));
    QCOMPARE(mesa.value("zona_nome").toString(), QString("Sala"));
    QCOMPARE(mesa.value("ordem").toInt(), 2);
    QCOMPARE(mesa.value("lugares").toInt(), 4);
    QCOMPARE(mesa.value("multi_conta").toBool(), false);

    // A map without "nome" fails with the name-required error and ok set to false.
    r = bd.db()->configurarZonasMesasIniciaisQml({QVariantMap{{"mesas", 3}}});
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("erro").toString(), t("erro.nome_obrigatorio"));
}

QTEST_GUILESS_MAIN(TesteZonasMesas)
#include "tst_ZonasMesas.moc"
