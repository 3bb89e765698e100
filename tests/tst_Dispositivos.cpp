/*
 * Tests the management of sections, printers and scales in DatabaseManager: how they are saved,
 * listed and deleted, the QML wrappers around those calls, and two device helpers that talk to
 * fake TCP devices. Each test builds its own BdTeste and usually empties the three tables first,
 * so counts and list positions start from nothing. The helpers in the anonymous namespace choose
 * the call by table name, so one data-driven test covers all three kinds of device. Several tests
 * add SQLite triggers that raise an abort so the store's write fails, then check that nothing
 * changed.
 */
#include "BdTeste.h"
#include "DispositivosFalsos.h"
#include "I18n.h"
#include "PrinterManager.h"
#include "Relogio.h"

#include <QRegularExpression>
#include <QTest>

// QTest runs each private slot as a test; a slot with a matching _data slot runs once per row that
// the _data slot adds.
class TesteDispositivos : public QObject
{
    Q_OBJECT
private slots:
    void nomeObrigatorio_data();
    void nomeObrigatorio();
    void tipoImpressoraNormalizado_data();
    void tipoImpressoraNormalizado();
    void balancaNormalizada_data();
    void balancaNormalizada();
    void impressoraDaSeccao_data();
    void impressoraDaSeccao();
    void umaSoImpressoraPorDefeito();
    void trocaDePorDefeitoFalhadaNaoDeixaSemNenhuma_data();
    void trocaDePorDefeitoFalhadaNaoDeixaSemNenhuma();
    void idInexistente_data();
    void idInexistente();
    void eliminacaoRecusada_data();
    void eliminacaoRecusada();
    void uidESyncPendente_data();
    void uidESyncPendente();
    void ordemDasListas();
    void adaptadoresDasListas();
    void adaptadoresDeGravacao();
    void lerPesoBalancaQml();
    void testarImpressoraQml();
};

namespace {
// A store with no sections, printers or scales (the initial data has some).
void esvaziar(BdTeste &bd)
{
    bd.exec("DELETE FROM seccoes");
    bd.exec("DELETE FROM impressoras");
    bd.exec("DELETE FROM balancas");
}

// Saves one neutral row of the named table.
bool gravar(DatabaseManager *db, const QString &tabela, int id, const QString &nome, QString &erro)
{
    // Any table name other than these two falls through to the scale call below.
    if (tabela == "seccoes")
        return db->gestaoSalvarSeccao(id, nome, 0, 0, true, erro);
    if (tabela == "impressoras")
        return db->gestaoSalvarImpressora(id, nome, "fisica", "127.0.0.1", 0, true, false, erro);
    return db->gestaoSalvarBalanca(id, nome, "rede", "127.0.0.1", "generico", "", 0, true, erro);
}

// The error text is dropped here; tests that need it read ultimoErro() afterwards.
bool eliminar(DatabaseManager *db, const QString &tabela, int id)
{
    QString erro;
    if (tabela == "seccoes")
        return db->gestaoEliminarSeccao(id, erro);
    if (tabela == "impressoras")
        return db->gestaoEliminarImpressora(id, erro);
    return db->gestaoEliminarBalanca(id, erro);
}

// Returns the new printer's id by looking its name up in the listing after the save. Returns 0 if
// the save fails or no name matches. With duplicate names the first listed match wins, so callers
// give each printer a distinct name.
int novaImpressora(DatabaseManager *db, const QString &nome, bool porDefeito)
{
    QString erro;
    if (!db->gestaoSalvarImpressora(0, nome, "fisica", "127.0.0.1", 0, true, porDefeito, erro))
        return 0;
    for (const ImpressoraInfo &i : db->listarImpressorasInfo()) {
        if (i.nome == nome)
            return i.id;
    }
    return 0;
}

// Names of the printers carrying the default mark, in listing order. Comparing this with a
// one-element list asserts that exactly one printer is the default.
QStringList impressorasPorDefeito(DatabaseManager *db)
{
    QStringList nomes;
    for (const ImpressoraInfo &i : db->listarImpressorasInfo()) {
        if (i.porDefeito)
            nomes << i.nome;
    }
    return nomes;
}

// A single column shared by the data functions that vary only by table; callers may add more
// columns after it.
void adicionarTabelas()
{
    QTest::addColumn<QString>("tabela");
}
}

void TesteDispositivos::nomeObrigatorio_data()
{
    adicionarTabelas();
    QTest::addColumn<QString>("nome");
    // Six rows: for each table, an empty name and a name of only blanks (space, tab, space).
    for (const char *tabela : {"seccoes", "impressoras", "balancas"}) {
        QTest::addRow("%s vazio", tabela) << tabela << "";
        QTest::addRow("%s só brancos", tabela) << tabela << " \t ";
    }
}

void TesteDispositivos::nomeObrigatorio()
{
    QFETCH(QString, tabela);
    QFETCH(QString, nome);
    BdTeste bd;
    // BdTeste may start with initial rows, so the check compares with this count rather than with
    // zero.
    const int antes = bd.contar(tabela);
    QString erro;
    QVERIFY(!gravar(bd.db(), tabela, 0, nome, erro));
    QCOMPARE(erro, t("erro.nome_obrigatorio"));
    QCOMPARE(bd.contar(tabela), antes);

    // Not even the other printers' default mark is touched.
    esvaziar(bd);
    // A holds the default mark. The refused save below asks for the mark too, so the name check
    // must refuse before any other printer's mark is cleared.
    novaImpressora(bd.db(), "A", true);
    QVERIFY(!bd.db()->gestaoSalvarImpressora(0, nome, "fisica", "", 0, true, true, erro));
    QCOMPARE(impressorasPorDefeito(bd.db()), QStringList{"A"});
}

void TesteDispositivos::tipoImpressoraNormalizado_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("gravado");
    // Only the exact lowercase "fisica" is kept. Capitals, a trailing blank and the empty string
    // are all expected to be stored as "ecra", so the type is neither trimmed nor case-folded.
    QTest::newRow("fisica") << "fisica" << "fisica";
    QTest::newRow("maiúscula") << "Fisica" << "ecra";
    QTest::newRow("branco a seguir") << "fisica " << "ecra";
    QTest::newRow("vazio") << "" << "ecra";
    QTest::newRow("ecra") << "ecra" << "ecra";
}

void TesteDispositivos::tipoImpressoraNormalizado()
{
    QFETCH(QString, tipo);
    QFETCH(QString, gravado);
    BdTeste bd;
    esvaziar(bd);
    QString erro;
    // The name and destination are padded with blanks to show they are stored untrimmed, with
    // order 2 and inactive.
    QVERIFY2(bd.db()->gestaoSalvarImpressora(0, " Bar ", tipo, " 10.0.0.9:9100 ", 2, false, false, erro),
             qPrintable(erro));
    const QList<ImpressoraInfo> lista = bd.db()->listarImpressorasInfo();
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].tipo, gravado);
    QCOMPARE(lista[0].nome, " Bar ");                // written as received
    QCOMPARE(lista[0].destino, " 10.0.0.9:9100 ");
    QCOMPARE(lista[0].ordem, 2);
    QCOMPARE(lista[0].ativo, false);
}

void TesteDispositivos::balancaNormalizada_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("protocolo");
    QTest::addColumn<QString>("modelo");
    QTest::addColumn<QString>("tipoGravado");
    QTest::addColumn<QString>("protocoloGravado");
    QTest::addColumn<QString>("modeloGravado");
    // The type is kept only as exactly "serie" and otherwise stored as "rede". An empty or blank
    // protocol becomes "generico", but any other protocol is kept as given, blanks and case
    // included. Only the model is trimmed.
    QTest::newRow("serie") << "serie" << "dibal_g" << "G-310" << "serie" << "dibal_g" << "G-310";
    QTest::newRow("Serie vira rede") << "Serie" << "dolar" << "" << "rede" << "dolar" << "";
    QTest::newRow("tipo vazio vira rede") << "" << "tpv_1" << "" << "rede" << "tpv_1" << "";
    QTest::newRow("protocolo vazio") << "rede" << "" << "" << "rede" << "generico" << "";
    QTest::newRow("protocolo em branco") << "rede" << "   " << "" << "rede" << "generico" << "";
    QTest::newRow("protocolo não aparado") << "rede" << " DIBAL_G " << "" << "rede" << " DIBAL_G " << "";
    QTest::newRow("modelo aparado") << "rede" << "generico" << "  Mettler 3600 " << "rede" << "generico"
                                    << "Mettler 3600";
}

void TesteDispositivos::balancaNormalizada()
{
    QFETCH(QString, tipo);
    QFETCH(QString, protocolo);
    QFETCH(QString, modelo);
    BdTeste bd;
    esvaziar(bd);
    QString erro;
    // The destination "COM2" is stored as given, whatever the type.
    QVERIFY2(bd.db()->gestaoSalvarBalanca(0, "Talho", tipo, "COM2", protocolo, modelo, 1, true, erro),
             qPrintable(erro));
    const QList<BalancaInfo> lista = bd.db()->listarBalancasInfo();
    QCOMPARE(lista.size(), 1);
    // QTEST compares against the named column of the current data row.
    QTEST(lista[0].tipo, "tipoGravado");
    QTEST(lista[0].protocolo, "protocoloGravado");
    QTEST(lista[0].modelo, "modeloGravado");
    QCOMPARE(lista[0].destino, "COM2");
}

void TesteDispositivos::impressoraDaSeccao_data()
{
    QTest::addColumn<int>("impressora"); // -2: the printer that is saved, then deleted; -3: that one kept
    QTest::addColumn<bool>("nulo");
    QTest::addColumn<QString>("nome");
    // Ids 0 and -1 both mean no printer: the column is stored as NULL and the listing shows id 0
    // and the name "—".
    QTest::newRow("0 é nenhuma") << 0 << true << "—";
    QTest::newRow("-1 é nenhuma") << -1 << true << "—";
    QTest::newRow("impressora existente") << -3 << false << "Cozinha";
    // After the printer is deleted, the section's column still holds its id (not NULL), and only
    // the listed name falls back to "—".
    QTest::newRow("impressora eliminada") << -2 << false << "—";
}

void TesteDispositivos::impressoraDaSeccao()
{
    QFETCH(int, impressora);
    QFETCH(bool, nulo);
    BdTeste bd;
    esvaziar(bd);
    const int cozinha = novaImpressora(bd.db(), "Cozinha", false);
    // Both -2 and -3 stand for the real printer's id; only -2 deletes that printer afterwards.
    const int usada = impressora < -1 ? cozinha : impressora;
    QString erro;
    QVERIFY(bd.db()->gestaoSalvarSeccao(0, "Grelhados", usada, 0, true, erro));
    if (impressora == -2)
        QVERIFY(bd.db()->gestaoEliminarImpressora(cozinha, erro));

    // Reads the raw column, so the test checks what was stored, not only how the listing shows it.
    QCOMPARE(bd.valor("SELECT impressora_id IS NULL FROM seccoes").toBool(), nulo);
    const QList<SeccaoInfo> lista = bd.db()->listarSeccoesInfo();
    QCOMPARE(lista.size(), 1);
    // Expects impressoraId to equal cozinha even in the deleted-printer row, since the stored id
    // is not cleared.
    QCOMPARE(lista[0].impressoraId, nulo ? 0 : cozinha);
    QTEST(lista[0].impressoraNome, "nome");
}

void TesteDispositivos::umaSoImpressoraPorDefeito()
{
    BdTeste bd;
    esvaziar(bd);
    // Saving B with the default mark takes the mark away from A.
    const int a = novaImpressora(bd.db(), "A", true);
    novaImpressora(bd.db(), "B", true);
    QCOMPARE(impressorasPorDefeito(bd.db()), QStringList{"B"});
    QString erro;
    // Saving A again without the mark must leave B's mark alone.
    QVERIFY(bd.db()->gestaoSalvarImpressora(a, "A", "fisica", "", 0, true, false, erro));
    QCOMPARE(impressorasPorDefeito(bd.db()), QStringList{"B"});
}

void TesteDispositivos::trocaDePorDefeitoFalhadaNaoDeixaSemNenhuma_data()
{
    QTest::addColumn<int>("id"); // 0: a new printer whose insert the database refuses
    QTest::addColumn<QString>("erro");
    QTest::newRow("gravação recusada") << 0 << "recusado";
    // With id 999 the save is an update of a row that is not there, so it fails with the not-found
    // text before any insert.
    QTest::newRow("id que não existe") << 999 << DatabaseManager::erroRegistoNaoEncontrado();
}

void TesteDispositivos::trocaDePorDefeitoFalhadaNaoDeixaSemNenhuma()
{
    QFETCH(int, id);
    QFETCH(QString, erro);
    BdTeste bd;
    esvaziar(bd);
    novaImpressora(bd.db(), "A", true);
    // This temporary trigger aborts only inserts named 'Falha', with the message 'recusado'. The
    // id-999 row never reaches it because that path fails on the missing row first.
    bd.exec("CREATE TEMP TRIGGER recusar BEFORE INSERT ON impressoras WHEN NEW.nome = 'Falha' "
            "BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    QString obtido;
    // The failed save asks for the default mark. If A's mark were cleared before the failing write
    // and not rolled back, A would lose it.
    QVERIFY(!bd.db()->gestaoSalvarImpressora(id, "Falha", "fisica", "", 0, true, true, obtido));
    QVERIFY2(obtido.contains(erro), qPrintable(obtido));
    // The text returned through the out-parameter must be the same as the store's last error.
    QCOMPARE(bd.db()->ultimoErro(), obtido);
    QCOMPARE(impressorasPorDefeito(bd.db()), QStringList{"A"});
    QCOMPARE(bd.contar("impressoras"), 1);
    // The guard left no transaction open behind it.
    QVERIFY(bd.db()->gestaoSalvarImpressora(0, "B", "fisica", "", 0, true, true, obtido));
    // B ends up as the only default, which also shows that A's mark is cleared when a save
    // succeeds.
    QCOMPARE(impressorasPorDefeito(bd.db()), QStringList{"B"});
}

void TesteDispositivos::idInexistente_data()
{
    adicionarTabelas();
    // One row per table; eliminacaoRecusada and uidESyncPendente reuse this data.
    for (const char *tabela : {"seccoes", "impressoras", "balancas"})
        QTest::addRow("%s", tabela) << tabela;
}

void TesteDispositivos::idInexistente()
{
    QFETCH(QString, tabela);
    BdTeste bd;
    QString erro;
    // Ensures the table has at least one row, so max(id) is not NULL.
    QVERIFY(gravar(bd.db(), tabela, 0, "Existe", erro));
    const int antes = bd.contar(tabela);
    // An id above every existing one: if max(id) is 3, the id used is 53.
    const int id = bd.valor("SELECT max(id) FROM " + tabela).toInt() + 50;

    QVERIFY(!gravar(bd.db(), tabela, id, "Fantasma", erro));
    QCOMPARE(erro, DatabaseManager::erroRegistoNaoEncontrado());
    QCOMPARE(bd.valor("SELECT count(*) FROM " + tabela + " WHERE nome = 'Fantasma'").toInt(), 0);

    // Deleting a row that is not there leaves it not there: no failure.
    QVERIFY(eliminar(bd.db(), tabela, id));
    QCOMPARE(bd.contar(tabela), antes);

    const int existente = bd.valor("SELECT id FROM " + tabela + " WHERE nome = 'Existe'").toInt();
    QVERIFY(eliminar(bd.db(), tabela, existente));
    QCOMPARE(bd.contar(tabela), antes - 1);
    // Deleting the same id a second time also succeeds, so a repeated delete is not an error.
    QVERIFY(eliminar(bd.db(), tabela, existente));
}

// A delete the database refuses is a failure, with the driver's text.
void TesteDispositivos::eliminacaoRecusada()
{
    QFETCH(QString, tabela);
    BdTeste bd;
    QString erro;
    QVERIFY(gravar(bd.db(), tabela, 0, "Fica", erro));
    const int id = bd.valor("SELECT id FROM " + tabela + " WHERE nome = 'Fica'").toInt();
    // A permanent trigger that aborts every delete on the table, with the message 'recusado'.
    bd.exec("CREATE TRIGGER recusar BEFORE DELETE ON " + tabela + " BEGIN SELECT RAISE(ABORT, 'recusado'); END");
    QVERIFY(!eliminar(bd.db(), tabela, id));
    QVERIFY2(bd.db()->ultimoErro().contains("recusado"), qPrintable(bd.db()->ultimoErro()));
    // The row is still present after the refused delete.
    QCOMPARE(bd.valor("SELECT count(*) FROM " + tabela + " WHERE id = ?", {id}).toInt(), 1);
}

// Uses the same one-row-per-table data as idInexistente.
void TesteDispositivos::eliminacaoRecusada_data()
{
    idInexistente_data();
}

void TesteDispositivos::uidESyncPendente_data()
{
    idInexistente_data();
}

void TesteDispositivos::uidESyncPendente()
{
    QFETCH(QString, tabela);
    BdTeste bd;
    QString erro;
    QVERIFY(gravar(bd.db(), tabela, 0, "Nova", erro));
    // The %1 is filled with a column name through arg(), giving one query per column.
    const QString seleccao = "SELECT %1 FROM " + tabela + " WHERE nome = ?";
    const int id = bd.valor(seleccao.arg("id"), {"Nova"}).toInt();
    const QString uid = bd.valor(seleccao.arg("uid"), {"Nova"}).toString();
    // The uid must be lowercase hex in groups of 8, 4, 4, 4 and 12 characters.
    QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(uid).hasMatch(),
             qPrintable(uid));
    // A newly created row starts marked as pending sync.
    QCOMPARE(bd.valor(seleccao.arg("sync_pendente"), {"Nova"}).toInt(), 1);

    // Clears the flag on every row so that the update below visibly sets it again.
    bd.exec("UPDATE " + tabela + " SET sync_pendente = 0");
    QVERIFY(gravar(bd.db(), tabela, id, "Renomeada", erro));
    // Renaming keeps the uid and raises the pending-sync flag again.
    QCOMPARE(bd.valor(seleccao.arg("uid"), {"Renomeada"}).toString(), uid);
    QCOMPARE(bd.valor(seleccao.arg("sync_pendente"), {"Renomeada"}).toInt(), 1);
}

void TesteDispositivos::ordemDasListas()
{
    BdTeste bd;
    esvaziar(bd);
    QString erro;
    // Saved out of order; inactive rows are listed like the others.
    QVERIFY(bd.db()->gestaoSalvarSeccao(0, "bar", 0, 1, true, erro));
    QVERIFY(bd.db()->gestaoSalvarSeccao(0, "Zeta", 0, 0, false, erro));
    QVERIFY(bd.db()->gestaoSalvarSeccao(0, "Bar", 0, 1, true, erro));
    QVERIFY(bd.db()->gestaoSalvarSeccao(0, "Adega", 0, 1, true, erro));
    QStringList nomes;
    for (const SeccaoInfo &s : bd.db()->listarSeccoesInfo())
        nomes << s.nome;
    // Zeta, with order 0, comes first even though it is inactive. Rows with order 1 follow by
    // name, with "Bar" before "bar".
    QCOMPARE(nomes, (QStringList{"Zeta", "Adega", "Bar", "bar"}));

    // Both printers have order 0, so "a" precedes "b" by name; the inactive "b" is listed second.
    QVERIFY(bd.db()->gestaoSalvarImpressora(0, "b", "ecra", "", 0, false, false, erro));
    QVERIFY(bd.db()->gestaoSalvarImpressora(0, "a", "ecra", "", 0, true, false, erro));
    // Scale "z" has order 0 and comes before "y" with order 5, so order sorts before name.
    QVERIFY(bd.db()->gestaoSalvarBalanca(0, "y", "rede", "", "", "", 5, true, erro));
    QVERIFY(bd.db()->gestaoSalvarBalanca(0, "z", "rede", "", "", "", 0, false, erro));
    const QList<ImpressoraInfo> impressoras = bd.db()->listarImpressorasInfo();
    QCOMPARE(impressoras.size(), 2);
    QCOMPARE(impressoras[0].nome, "a");
    QCOMPARE(impressoras[1].ativo, false);
    const QList<BalancaInfo> balancas = bd.db()->listarBalancasInfo();
    QCOMPARE(balancas.size(), 2);
    QCOMPARE(balancas[0].nome, "z");
}

void TesteDispositivos::adaptadoresDasListas()
{
    BdTeste bd;
    esvaziar(bd);
    QString erro;
    QVERIFY(bd.db()->gestaoSalvarSeccao(0, "Bar", 0, 3, true, erro));
    QVERIFY(bd.db()->gestaoSalvarImpressora(0, "P", "fisica", "COM1", 1, true, true, erro));
    QVERIFY(bd.db()->gestaoSalvarBalanca(0, "S", "serie", "COM2", "dolar", "M", 2, false, erro));

    // The QML wrapper returns a list of maps. QVariantMap::keys() comes back sorted, which is why
    // the expected key lists are alphabetical.
    const QVariantMap seccao = bd.db()->listarSeccoesInfoQml().value(0).toMap();
    QCOMPARE(seccao.keys(), (QStringList{"ativo", "id", "impressora", "impressora_id", "nome", "ordem"}));
    // A section with no printer shows "—", and its impressora_id is still an Int, not a null
    // variant.
    QCOMPARE(seccao["impressora"].toString(), "—");
    QCOMPARE(seccao["impressora_id"].typeId(), QMetaType::Int);
    QCOMPARE(seccao["ordem"], QVariant(3));
    QCOMPARE(seccao["ativo"], QVariant(true));

    const QVariantMap impressora = bd.db()->listarImpressorasInfoQml().value(0).toMap();
    // The printer map exposes the default mark under the key "por_defeito".
    QCOMPARE(impressora.keys(), (QStringList{"ativo", "destino", "id", "nome", "ordem", "por_defeito", "tipo"}));
    QCOMPARE(impressora["por_defeito"], QVariant(true));
    QCOMPARE(impressora["destino"], QVariant("COM1"));

    const QVariantMap balanca = bd.db()->listarBalancasInfoQml().value(0).toMap();
    QCOMPARE(balanca.keys(),
             (QStringList{"ativo", "destino", "id", "modelo", "nome", "ordem", "protocolo", "tipo"}));
    QCOMPARE(balanca["ativo"], QVariant(false));
    QCOMPARE(balanca["protocolo"], QVariant("dolar"));
}

void TesteDispositivos::adaptadoresDeGravacao()
{
    BdTeste bd;
    esvaziar(bd);
    // A save through the QML wrapper reports ok plus an error text that is a null QString on
    // success.
    QCOMPARE(bd.db()->gestaoSalvarSeccaoQml(0, "Bar", 0, 0, true),
             (QVariantMap{{"ok", true}, {"erro", QString()}}));
    // A name of only a blank is refused with the required-name message.
    QCOMPARE(bd.db()->gestaoSalvarImpressoraQml(0, " ", "fisica", "", 0, true, false),
             (QVariantMap{{"ok", false}, {"erro", t("erro.nome_obrigatorio")}}));
    // Id 77 does not exist, so the save reports the not-found text.
    QCOMPARE(bd.db()->gestaoSalvarBalancaQml(77, "S", "rede", "", "", "", 0, true),
             (QVariantMap{{"ok", false}, {"erro", DatabaseManager::erroRegistoNaoEncontrado()}}));
    const int id = bd.valor("SELECT id FROM seccoes").toInt();
    // Each delete wrapper returns a bool. Repeating the delete, and deleting that id from the
    // other two emptied tables, still returns true because deleting a missing row succeeds.
    QVERIFY(bd.db()->gestaoEliminarSeccaoQml(id));
    QCOMPARE(bd.contar("seccoes"), 0);
    QVERIFY(bd.db()->gestaoEliminarSeccaoQml(id));
    QVERIFY(bd.db()->gestaoEliminarImpressoraQml(id));
    QVERIFY(bd.db()->gestaoEliminarBalancaQml(id));
}

void TesteDispositivos::lerPesoBalancaQml()
{
    BdTeste bd;
    // An empty destination is refused with weight 0.0 and the no-destination message.
    QCOMPARE(bd.db()->lerPesoBalancaQml("", "generico"),
             (QVariantMap{{"ok", false}, {"peso", 0.0}, {"erro", t("balanca.erro_sem_destino")}}));
    // A fake TCP scale scripted with one reply. pronta() confirms it is listening before the read.
    BalancaTcpFalsa balanca({{0, "\x02" "0,845\x03"}});
    QVERIFY(balanca.pronta());
    // The protocol is passed in uppercase, and the reply "0,845" with a decimal comma must come
    // back as 0.845.
    QCOMPARE(bd.db()->lerPesoBalancaQml(balanca.destino(), "DIBAL_G"),
             (QVariantMap{{"ok", true}, {"peso", 0.845}, {"erro", QString()}}));
}

void TesteDispositivos::testarImpressoraQml()
{
    BdTeste bd;
    // Fixes the clock so the timestamp line on the test page, day/month/year then time, can be
    // predicted.
    Relogio::fixar(QDateTime(QDate(2024, 3, 9), QTime(8, 5, 7)));
    ImpressoraTcpFalsa impressora;
    QCOMPARE(bd.db()->testarImpressoraQml(impressora.destino()), (QVariantMap{{"ok", true}, {"erro", QString()}}));
    // The bytes the fake printer received must equal textoParaEscPos of the expected three-line
    // text, so both sides go through the same encoder.
    QCOMPARE(impressora.recebido(),
             PrinterManager::textoParaEscPos("TESTE DE IMPRESSORA\nVelmorante POS (Android)\n09/03/2024 08:05:07\n"));
    // A destination of only a blank is refused with the printer's no-destination message.
    QCOMPARE(bd.db()->testarImpressoraQml(" "),
             (QVariantMap{{"ok", false}, {"erro", t("printer.erro_sem_destino")}}));
    Relogio::libertar();
}

QTEST_GUILESS_MAIN(TesteDispositivos)
#include "tst_Dispositivos.moc"
