/*
 * Qt Test cases that drive the user-management calls of the database object and then read the
 * `utilizadores` table back with SQL to see what was stored or left unchanged. The calls covered
 * are saving, deleting, the two listings and `autenticar`. Each test builds its own `BdTeste`, so
 * nothing carries over between tests or data rows. The helpers build the input record and seed one
 * known user by SQL, which skips the save checks. Refusals are checked three ways: the returned
 * false, the `erro` text compared with `t()` of a translation key, and a row count that must not
 * move.
 */
#include "BdTeste.h"
#include "CapturaLog.h"
#include "I18n.h"

#include <QRegularExpression>
#include <QTest>

// Each private slot is one test; a slot ending in `_data` feeds the slot of the same name row by
// row, and that slot reads each column with `QFETCH`.
class TesteUtilizadores : public QObject
{
    Q_OBJECT
private slots:
    void recusas_data();
    void recusas();
    void emailsAceites_data();
    void emailsAceites();
    void novoGravaColunas();
    void atualizarMantemUidEMarcaEnvio();
    void pinEmBrancoMantemOGuardado();
    void novoSemPinRecusado();
    void idInexistenteNaoEncontrado();
    void falhaNaVerificacaoDoPinRecusa();
    void listaPorNomeSemPin();
    void nenhumPinNoRegisto();
    void eliminar();
    void adaptadores();
    void pinDoTamanhoDoLogin_data();
    void pinDoTamanhoDoLogin();
    void novoSemPinPedePin();
    void eliminarComVerificacaoDeCaixaFalhadaRecusa();
    void ultimoGestorAtivo_data();
    void ultimoGestorAtivo();
};

namespace {
// The seeded user's PIN. Tests reuse it to provoke a PIN-in-use refusal, and to check that a blank
// PIN on update keeps it.
const QString PIN_ANA = QStringLiteral("13579");

// Only `nome` and `pinCode` are set; every other field keeps the `UtilizadorGestao` default. Tests
// that update a row set `id` themselves.
UtilizadorGestao utilizador(const QString &nome, const QString &pin)
{
    UtilizadorGestao u;
    u.nome = nome;
    u.pinCode = pin;
    return u;
}

// Inserts straight by SQL with `sync_pendente` 0, so a later save that sets it to 1 shows up. The
// id is looked up by the fixed uid rather than by name.
int inserirAna(BdTeste &bd, int ativo = 1)
{
    bd.exec("INSERT INTO utilizadores (nome, pin_code, ativo, uid, sync_pendente) VALUES ('Ana', ?, ?, 'uid-ana', 0)",
            {PIN_ANA, ativo});
    return bd.valor("SELECT id FROM utilizadores WHERE uid = 'uid-ana'").toInt();
}
}

// The checks run in a fixed order and stop at the first failure.
void TesteUtilizadores::recusas_data()
{
    // The `chave` column holds the translation key of the expected error. Rows with two faults
    // show which check wins: blank name beats everything, PIN format beats in-use, and in-use
    // beats a bad e-mail.
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("chave");
    QTest::newRow("nome em branco e email inválido") << "  " << "" << "sem-arroba" << "erro.nome_obrigatorio";
    QTest::newRow("nome em branco e PIN em uso") << "" << PIN_ANA << "" << "erro.nome_obrigatorio";
    QTest::newRow("PIN com letra") << "Rui" << "12a45" << "" << "erro.pin_numerico";
    QTest::newRow("PIN com sinal") << "Rui" << "-1234" << "" << "erro.pin_numerico";
    // Full-width and Arabic-Indic digits count as digits in Unicode, yet these rows expect the
    // non-numeric error. A check that accepted any Unicode digit would let them through.
    QTest::newRow("PIN de dígitos largos") << "Rui" << "１２３４５" << "" << "erro.pin_numerico";
    QTest::newRow("PIN de dígitos árabes") << "Rui" << "٣٤٥٦٧" << "" << "erro.pin_numerico";
    QTest::newRow("PIN não numérico e email inválido") << "Rui" << "abc" << "x" << "erro.pin_numerico";
    QTest::newRow("PIN em uso") << "Rui" << PIN_ANA << "" << "erro.pin_em_uso";
    // The padded copy of Ana's PIN must still collide, so the PIN is trimmed before the in-use
    // lookup.
    QTest::newRow("PIN em uso com espaços") << "Rui" << " " + PIN_ANA + " " << "" << "erro.pin_em_uso";
    QTest::newRow("PIN em uso e email inválido") << "Rui" << PIN_ANA << "x" << "erro.pin_em_uso";
    // These rows leave the PIN empty but expect the e-mail error, so e-mail validity is checked
    // ahead of the missing-PIN check that `novoSemPinRecusado` hits.
    QTest::newRow("email sem ponto depois da arroba") << "Rui" << "" << "rui@local" << "erro.email_invalido";
    QTest::newRow("email com espaço") << "Rui" << "" << "rui silva@x.pt" << "erro.email_invalido";
    QTest::newRow("email com duas arrobas") << "Rui" << "" << "rui@x@y.pt" << "erro.email_invalido";
    QTest::newRow("email sem nome") << "Rui" << "" << "@x.pt" << "erro.email_invalido";
}

void TesteUtilizadores::recusas()
{
    QFETCH(QString, nome);
    QFETCH(QString, pin);
    QFETCH(QString, email);
    QFETCH(QString, chave);
    BdTeste bd;
    inserirAna(bd, 0); // an inactive holder still owns the PIN
    // The count is taken after Ana is inserted, so it includes her; any refused row must leave it
    // the same.
    const int antes = bd.contar("utilizadores");
    UtilizadorGestao u = utilizador(nome, pin);
    u.email = email;
    QString erro;
    QVERIFY(!bd.db()->gestaoSalvarUtilizador(u, erro));
    QCOMPARE(erro, t(chave));
    QCOMPARE(bd.contar("utilizadores"), antes);
}

void TesteUtilizadores::emailsAceites_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("guardado");
    QTest::newRow("simples") << "rui@casa.pt" << "rui@casa.pt";
    QTest::newRow("com espaços à volta") << "  rui@casa.pt " << "rui@casa.pt";
    // A trailing dot is accepted and kept as typed; only the surrounding spaces are trimmed off.
    QTest::newRow("termina em ponto") << "rui@casa.pt." << "rui@casa.pt.";
}

void TesteUtilizadores::emailsAceites()
{
    QFETCH(QString, email);
    BdTeste bd;
    UtilizadorGestao u = utilizador("Rui", "97531");
    u.email = email;
    QString erro;
    QVERIFY2(bd.db()->gestaoSalvarUtilizador(u, erro), qPrintable(erro));
    // `QTEST` compares against the `guardado` column of the current data row.
    QTEST(bd.valor("SELECT email FROM utilizadores WHERE nome = 'Rui'").toString(), "guardado");
}

void TesteUtilizadores::novoGravaColunas()
{
    BdTeste bd;
    // Padded `nome`, PIN and `papel` must come back trimmed. The whitespace-only `idioma` and the
    // never-set `email` must be stored as NULL, which is why columns 2 and 3 are read as `IS NULL`
    // and expected to be 1.
    UtilizadorGestao u = utilizador("  Rui  ", " 97531 ");
    u.idioma = "  ";
    u.papel = " caixa ";
    u.ativo = false;
    u.usaPos = true;
    u.gestorPos = true;
    u.superUser = false;
    QString erro;
    QVERIFY2(bd.db()->gestaoSalvarUtilizador(u, erro), qPrintable(erro));

    QSqlQuery q(bd.sql());
    QVERIFY(q.exec("SELECT nome, pin_code, email IS NULL, idioma IS NULL, papel, ativo, usa_pos, gestor_pos, "
                   "super_user, sync_pendente, uid FROM utilizadores WHERE nome = 'Rui'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Rui"));
    QCOMPARE(q.value(1).toString(), QString("97531"));
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toInt(), 1);
    QCOMPARE(q.value(4).toString(), QString("caixa"));
    QCOMPARE(q.value(5).toInt(), 0);
    QCOMPARE(q.value(6).toInt(), 1);
    QCOMPARE(q.value(7).toInt(), 1);
    QCOMPARE(q.value(8).toInt(), 0);
    // A new record is marked for sending (`sync_pendente` 1) and gets a uid in lowercase
    // 8-4-4-4-12 hexadecimal form.
    QCOMPARE(q.value(9).toInt(), 1);
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                .match(q.value(10).toString()).hasMatch());
}

void TesteUtilizadores::atualizarMantemUidEMarcaEnvio()
{
    BdTeste bd;
    UtilizadorGestao u = utilizador("Ana Maria", PIN_ANA); // her own PIN is not "in use"
    // A nonzero id makes this an update. The uid must stay `uid-ana`, and `sync_pendente` must go
    // from the seeded 0 to 1.
    u.id = inserirAna(bd);
    u.email = "ana@casa.pt";
    QString erro;
    QVERIFY2(bd.db()->gestaoSalvarUtilizador(u, erro), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT nome FROM utilizadores WHERE id = ?", {u.id}).toString(), QString("Ana Maria"));
    QCOMPARE(bd.valor("SELECT uid FROM utilizadores WHERE id = ?", {u.id}).toString(), QString("uid-ana"));
    QCOMPARE(bd.valor("SELECT sync_pendente FROM utilizadores WHERE id = ?", {u.id}).toInt(), 1);
    QCOMPARE(bd.valor("SELECT email FROM utilizadores WHERE id = ?", {u.id}).toString(), QString("ana@casa.pt"));

    u.email.clear(); // a cleared e-mail is stored as NULL
    QVERIFY(bd.db()->gestaoSalvarUtilizador(u, erro));
    QVERIFY(bd.valor("SELECT email FROM utilizadores WHERE id = ?", {u.id}).isNull());
}

void TesteUtilizadores::pinEmBrancoMantemOGuardado()
{
    BdTeste bd;
    // On an existing user a whitespace-only PIN is not refused; it keeps the stored PIN. The
    // second save below shows that a real PIN does replace it.
    UtilizadorGestao u = utilizador("Ana", "  ");
    u.id = inserirAna(bd);
    u.papel = "mesas";
    QString erro;
    QVERIFY2(bd.db()->gestaoSalvarUtilizador(u, erro), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT pin_code FROM utilizadores WHERE id = ?", {u.id}).toString(), PIN_ANA);
    QCOMPARE(bd.valor("SELECT papel FROM utilizadores WHERE id = ?", {u.id}).toString(), QString("mesas"));

    u.pinCode = "86420";
    QVERIFY2(bd.db()->gestaoSalvarUtilizador(u, erro), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT pin_code FROM utilizadores WHERE id = ?", {u.id}).toString(), QString("86420"));
}

void TesteUtilizadores::novoSemPinRecusado()
{
    BdTeste bd;
    const int antes = bd.contar("utilizadores");
    QString erro;
    QVERIFY(!bd.db()->gestaoSalvarUtilizador(utilizador("Rui", ""), erro));
    QVERIFY(!erro.isEmpty());
    // The error returned through `erro` must also be what `ultimoErro()` reports.
    QCOMPARE(bd.db()->ultimoErro(), erro);
    QCOMPARE(bd.contar("utilizadores"), antes);
}

void TesteUtilizadores::idInexistenteNaoEncontrado()
{
    BdTeste bd;
    const int id = inserirAna(bd);
    // The row is deleted first, so the update targets an id that no longer exists. It must fail
    // with `erroRegistoNaoEncontrado` rather than insert a new row.
    bd.exec("DELETE FROM utilizadores WHERE id = ?", {id});
    const int antes = bd.contar("utilizadores");
    UtilizadorGestao u = utilizador("Ana", "55555");
    u.id = id;
    QString erro;
    QVERIFY(!bd.db()->gestaoSalvarUtilizador(u, erro));
    QCOMPARE(erro, DatabaseManager::erroRegistoNaoEncontrado());
    QCOMPARE(bd.contar("utilizadores"), antes);
}

// The users table is put behind a view whose reads fail while its writes
// still reach the table: a lookup failure must not let the save through.
void TesteUtilizadores::falhaNaVerificacaoDoPinRecusa()
{
    BdTeste bd;
    bd.exec("ALTER TABLE utilizadores RENAME TO utilizadores_real");
    // Taking `abs` of the smallest 64-bit integer raises SQLite's integer overflow error. So reads
    // of the view that evaluate this WHERE clause fail with the text the test looks for.
    bd.exec("CREATE VIEW utilizadores AS SELECT * FROM utilizadores_real "
            "WHERE abs(-9223372036854775807 - 1) > 0");
    // The INSTEAD OF trigger forwards inserts to the real table, so writes would succeed and the
    // only failure left is in the read.
    bd.exec("CREATE TRIGGER utilizadores_ins INSTEAD OF INSERT ON utilizadores BEGIN "
            "INSERT INTO utilizadores_real (nome, pin_code, sync_pendente, uid) "
            "VALUES (NEW.nome, NEW.pin_code, NEW.sync_pendente, NEW.uid); END");
    // The count is taken on the real table, since counting through the view would hit the same
    // failure.
    const int antes = bd.contar("utilizadores_real");
    QString erro;
    QVERIFY(!bd.db()->gestaoSalvarUtilizador(utilizador("Rui", "97531"), erro));
    QVERIFY2(erro.contains("integer overflow"), qPrintable(erro));
    QCOMPARE(bd.contar("utilizadores_real"), antes);
}

void TesteUtilizadores::listaPorNomeSemPin()
{
    BdTeste bd;
    // Seeded users are cleared so the listing holds exactly these three rows.
    bd.exec("DELETE FROM utilizadores");
    bd.exec("INSERT INTO utilizadores (nome, pin_code, ativo, usa_pos, email, idioma, papel) VALUES "
            "('bruno', '11111', 0, 0, NULL, NULL, NULL), "
            "('Zé', '22222', 1, 1, 'ze@x.pt', 'en', 'caixa'), "
            "('Ana', '', 1, 1, NULL, NULL, NULL)");
    const QList<UtilizadorGestao> lista = bd.db()->listarUtilizadoresInfo();
    QCOMPARE(lista.size(), 3);
    QCOMPARE(lista.at(0).nome, QString("Ana"));
    // `Zé` sorts after `Ana` and before `bruno`, as in a byte-wise order where ASCII capitals come
    // first.
    QCOMPARE(lista.at(1).nome, QString("Zé")); // capitals before small letters
    QCOMPARE(lista.at(2).nome, QString("bruno"));
    // `temPin` reflects whether `pin_code` is non-empty; the loop below checks that `pinCode`
    // itself is never filled in by the listing.
    QCOMPARE(lista.at(0).temPin, false);
    QCOMPARE(lista.at(1).temPin, true);
    QCOMPARE(lista.at(1).email, QString("ze@x.pt"));
    QCOMPARE(lista.at(1).idioma, QString("en"));
    QCOMPARE(lista.at(1).papel, QString("caixa"));
    QCOMPARE(lista.at(2).ativo, false);
    QCOMPARE(lista.at(2).usaPos, false);
    QCOMPARE(lista.at(2).email, QString());
    for (const UtilizadorGestao &u : lista)
        QVERIFY(u.pinCode.isEmpty());

    // The maps for QML must carry no `pin_code` key and no value equal to either stored PIN;
    // `tem_pin` stands in for it.
    for (const QVariant &v : bd.db()->listarUtilizadoresQml()) {
        const QVariantMap m = v.toMap();
        QVERIFY(!m.contains("pin_code"));
        for (const QVariant &valor : m)
            QVERIFY(valor.toString() != "11111" && valor.toString() != "22222");
    }
    // Row 1 is expected to be `Zé`, the user with a PIN, in the same order as the list above.
    QCOMPARE(bd.db()->listarUtilizadoresQml().at(1).toMap().value("tem_pin").toBool(), true);
}

void TesteUtilizadores::nenhumPinNoRegisto()
{
    BdTeste bd;
    // `CapturaLog` collects the log lines written during the test. Both saves run, including the
    // second, which reuses the PIN, and both the matching and the wrong PIN are tried at login.
    // The search for `9753` matches both PINs and any part containing that prefix.
    CapturaLog log;
    QString erro;
    QVERIFY(bd.db()->gestaoSalvarUtilizador(utilizador("Rui", "97531"), erro));
    bd.db()->gestaoSalvarUtilizador(utilizador("Rita", "97531"), erro);
    bd.db()->listarUtilizadoresInfo();
    bd.db()->listarUtilizadoresQml();
    int id = 0;
    QString nome;
    bd.db()->autenticar("97531", id, nome);
    bd.db()->autenticar("97532", id, nome);
    for (const QString &linha : log.linhas())
        QVERIFY2(!linha.contains("9753"), qPrintable(linha));
}

void TesteUtilizadores::eliminar()
{
    BdTeste bd;
    const int id = inserirAna(bd);
    // An open cash session with Ana as the opening operator blocks her deletion.
    bd.exec("INSERT INTO caixa_sessao (posto, estado, operador_abertura) VALUES (2, 'aberta', ?)", {id});
    QString erro;
    QVERIFY(!bd.db()->gestaoEliminarUtilizador(id, erro));
    QCOMPARE(erro, t("erro.operador_caixa_aberta"));
    QCOMPARE(bd.valor("SELECT count(*) FROM utilizadores WHERE id = ?", {id}).toInt(), 1);

    // Once the session is closed, nothing holds her back.
    bd.exec("UPDATE caixa_sessao SET estado = 'fechada'");
    QVERIFY2(bd.db()->gestaoEliminarUtilizador(id, erro), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT count(*) FROM utilizadores WHERE id = ?", {id}).toInt(), 0);

    // Already gone: nothing left to do, and no failure.
    QVERIFY2(bd.db()->gestaoEliminarUtilizador(id, erro), qPrintable(erro));
}

void TesteUtilizadores::adaptadores()
{
    BdTeste bd;
    // The QML adapter takes the fields positionally and returns a map with `ok` and `erro`; `erro`
    // is empty on success.
    QVariantMap r = bd.db()->gestaoSalvarUtilizadorQml(0, "Rui", "", "97531", "nl", true, true, false, true, "gerente");
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("erro").toString(), QString());
    const int id = bd.valor("SELECT id FROM utilizadores WHERE nome = 'Rui'").toInt();
    QCOMPARE(bd.valor("SELECT super_user FROM utilizadores WHERE id = ?", {id}).toInt(), 1);
    QCOMPARE(bd.valor("SELECT idioma FROM utilizadores WHERE id = ?", {id}).toString(), QString("nl"));

    // A blank name gives the same translated error as the direct call.
    r = bd.db()->gestaoSalvarUtilizadorQml(0, "", "", "", "", true, true, false, false, "");
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("erro").toString(), t("erro.nome_obrigatorio"));

    r = bd.db()->gestaoEliminarUtilizadorQml(id);
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("erro").toString(), QString());
    // Deleting an id that is already gone still reports success with no error.
    r = bd.db()->gestaoEliminarUtilizadorQml(id);
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("erro").toString(), QString());
}

// The login takes 4 to 10 digits: a PIN saved at any other length locks its
// user out.
void TesteUtilizadores::pinDoTamanhoDoLogin_data()
{
    // The rows sit on both sides of each limit: 3 and 4 digits, 10 and 11.
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("aceite");
    QTest::newRow("um algarismo") << "1" << false;
    QTest::newRow("três") << "123" << false;
    QTest::newRow("quatro") << "2468" << true;
    QTest::newRow("dez") << "1357924680" << true;
    QTest::newRow("onze") << "13579246801" << false;
}

void TesteUtilizadores::pinDoTamanhoDoLogin()
{
    QFETCH(QString, pin);
    QFETCH(bool, aceite);
    BdTeste bd;
    const int antes = bd.contar("utilizadores");
    QString erro;
    QCOMPARE(bd.db()->gestaoSalvarUtilizador(utilizador("Rui", pin), erro), aceite);
    // The count rises by one only when the PIN is accepted.
    QCOMPARE(bd.contar("utilizadores"), antes + (aceite ? 1 : 0));
    if (!aceite)
        QCOMPARE(erro, t("erro.pin_tamanho"));
}

void TesteUtilizadores::novoSemPinPedePin()
{
    BdTeste bd;
    QString erro;
    // A new user with a whitespace-only PIN is refused as having no PIN, unlike the update case in
    // `pinEmBrancoMantemOGuardado`.
    QVERIFY(!bd.db()->gestaoSalvarUtilizador(utilizador("Rui", "  "), erro));
    QCOMPARE(erro, t("erro.pin_obrigatorio"));
}

// A failed open-session check must not pass for "no open session".
void TesteUtilizadores::eliminarComVerificacaoDeCaixaFalhadaRecusa()
{
    BdTeste bd;
    const int id = inserirAna(bd);
    // With the table renamed, the open-session query fails. Its error must name the table, and the
    // user must stay in place.
    bd.exec("ALTER TABLE caixa_sessao RENAME TO caixa_sessao_guardada");
    QString erro;
    QVERIFY(!bd.db()->gestaoEliminarUtilizador(id, erro));
    QVERIFY2(erro.contains("caixa_sessao"), qPrintable(erro));
    QCOMPARE(bd.valor("SELECT count(*) FROM utilizadores WHERE id = ?", {id}).toInt(), 1);
}

void TesteUtilizadores::ultimoGestorAtivo_data()
{
    QTest::addColumn<QString>("acao"); // "eliminar", "desativar" or "despromover"
    QTest::addColumn<bool>("haOutroGestor");
    for (const char *acao : {"eliminar", "desativar", "despromover"}) {
        // `addRow` builds each row name from the action.
        QTest::addRow("%s o último gestor", acao) << QString(acao) << false;
        QTest::addRow("%s com outro gestor ativo", acao) << QString(acao) << true;
    }
}

// Nobody would be left to manage users.
void TesteUtilizadores::ultimoGestorAtivo()
{
    QFETCH(QString, acao);
    QFETCH(bool, haOutroGestor);
    BdTeste bd;
    bd.exec("DELETE FROM utilizadores");
    // Ana is the only one with `gestor_pos` set. Rui is a super user who is active only when
    // `haOutroGestor` is true, and Zé is neither. So an active super user counts as another
    // manager, and an inactive one does not.
    bd.exec("INSERT INTO utilizadores (nome, pin_code, ativo, gestor_pos, super_user, uid) VALUES "
            "('Ana', '13579', 1, 1, 0, 'uid-ana'), ('Rui', '24680', ?, 0, 1, 'uid-rui'), "
            "('Zé', '11223', 1, 0, 0, 'uid-ze')",
            {haOutroGestor ? 1 : 0});
    const int ana = bd.valor("SELECT id FROM utilizadores WHERE nome = 'Ana'").toInt();
    QString erro;
    bool ok = false;
    if (acao == "eliminar") {
        ok = bd.db()->gestaoEliminarUtilizador(ana, erro);
    } else {
        // The empty PIN keeps the stored one on update, and each action clears exactly one flag.
        UtilizadorGestao u = utilizador("Ana", "");
        u.id = ana;
        u.ativo = acao != "desativar";
        u.gestorPos = acao != "despromover";
        ok = bd.db()->gestaoSalvarUtilizador(u, erro);
    }
    QCOMPARE(ok, haOutroGestor);
    if (!haOutroGestor) {
        QCOMPARE(erro, t("erro.ultimo_gestor"));
        // Concatenating `ativo` and `gestor_pos` must give `11`: after the refusal, both flags are
        // still set.
        QCOMPARE(bd.valor("SELECT ativo || gestor_pos FROM utilizadores WHERE id = ?", {ana}).toString(),
                 QString("11"));
    }
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TesteUtilizadores)
#include "tst_Utilizadores.moc"
