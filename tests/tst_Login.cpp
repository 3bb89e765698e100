/*
 * Checks PIN login and the operator rights checks, each case on a fresh BdTeste store. Every test
 * inserts operators through `inserir`, may break or empty a table, then calls the store's
 * `autenticar`, `autenticarQml`, `operadorPodePermissao`, `operadorEhSuperUser` or
 * `operadorPodeGerirUtilizadores` and compares the answer. The data functions hold the tables of
 * cases, and the slot of the same name reads them with QFETCH or QTEST. No state passes between
 * cases.
 */
#include "BdTeste.h"
#include "CapturaLog.h"
#include "I18n.h"

#include <QTest>

// PIN login and the rights checks. Every test PIN has five or more digits so
// it never meets the four-digit PIN of the initial user.
class TesteLogin : public QObject
{
    Q_OBJECT
private slots:
    void autenticar_data();
    void autenticar();
    void autenticarQml();
    void permissao_data();
    void permissao();
    void permissaoRecusaConsultaFalhada_data();
    void permissaoRecusaConsultaFalhada();
    void superEGestor_data();
    void superEGestor();
};

namespace {
// One row of `utilizadores`. Its defaults are an active POS user who is neither manager nor super
// user, with a null role and PIN 24680.
struct Operador
{
    QString nome = QStringLiteral("Ana");
    QString pin = QStringLiteral("24680");
    int usaPos = 1;
    int ativo = 1;
    int gestor = 0;
    int superUser = 0;
    QVariant papel;
};

// Returns the new user's id as the largest id in the table, which is the row just inserted as long
// as ids only grow.
int inserir(BdTeste &bd, const Operador &o)
{
    bd.exec("INSERT INTO utilizadores (nome, pin_code, usa_pos, ativo, gestor_pos, super_user, papel) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {o.nome, o.pin, o.usaPos, o.ativo, o.gestor, o.superUser, o.papel});
    return bd.valor("SELECT max(id) FROM utilizadores").toInt();
}
}

void TesteLogin::autenticar_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<int>("usaPos");
    QTest::addColumn<int>("ativo");
    QTest::addColumn<int>("outroAtivoComMesmoPin"); // -1: no second user
    QTest::addColumn<bool>("entra");
    QTest::newRow("PIN certo") << "24680" << "24680" << 1 << 1 << -1 << true;
    QTest::newRow("PIN errado") << "24681" << "24680" << 1 << 1 << -1 << false;
    QTest::newRow("inativo") << "24680" << "24680" << 1 << 0 << -1 << false;
    QTest::newRow("sem acesso ao posto") << "24680" << "24680" << 0 << 1 << -1 << false;
    QTest::newRow("espaço antes") << " 24680" << "24680" << 1 << 1 << -1 << false;
    QTest::newRow("espaço depois") << "24680 " << "24680" << 1 << 1 << -1 << false;
    // Two active users with one PIN make the login ambiguous, so it is refused. An inactive second
    // user with that PIN does not block it (next row).
    QTest::newRow("PIN partilhado por dois ativos") << "24680" << "24680" << 1 << 1 << 1 << false;
    QTest::newRow("PIN partilhado com um inativo") << "24680" << "24680" << 1 << 1 << 0 << true;
    // An empty PIN never logs in, even against an empty stored one. A stored PIN with a letter is
    // refused even when typed exactly.
    QTest::newRow("PIN vazio contra PIN vazio") << "" << "" << 1 << 1 << -1 << false;
    QTest::newRow("PIN não numérico guardado") << "24a80" << "24a80" << 1 << 1 << -1 << false;
}

void TesteLogin::autenticar()
{
    QFETCH(QString, digitado);
    QFETCH(QString, guardado);
    QFETCH(int, usaPos);
    QFETCH(int, ativo);
    QFETCH(int, outroAtivoComMesmoPin);
    QFETCH(bool, entra);
    BdTeste bd;
    Operador o;
    o.pin = guardado;
    o.usaPos = usaPos;
    o.ativo = ativo;
    const int id = inserir(bd, o);
    if (outroAtivoComMesmoPin >= 0) {
        Operador outro;
        outro.nome = "Bruno";
        outro.pin = guardado;
        outro.ativo = outroAtivoComMesmoPin;
        inserir(bd, outro);
    }

    CapturaLog log;
    // Sentinel values: a refused login must leave both out parameters as they were.
    int operadorId = 77;
    QString nome = "antes";
    QCOMPARE(bd.db()->autenticar(digitado, operadorId, nome), entra);
    if (entra) {
        QCOMPARE(operadorId, id);
        QCOMPARE(nome, QString("Ana"));
    } else {
        QCOMPARE(operadorId, 77);
        QCOMPARE(nome, QString("antes"));
        QCOMPARE(bd.db()->ultimoErro(), t("erro.pin_invalido"));
    }
    // No case, refused or not, may write to the log.
    QVERIFY(log.linhas().isEmpty());
}

void TesteLogin::autenticarQml()
{
    BdTeste bd;
    const int id = inserir(bd, Operador{});
    QVariantMap r = bd.db()->autenticarQml("99999");
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("id").toInt(), 0);
    QCOMPARE(r.value("nome").toString(), QString());
    QCOMPARE(r.value("erro").toString(), t("erro.pin_invalido"));

    bd.exec("UPDATE utilizadores SET idioma = 'en' WHERE id = ?", {id});
    // The language is still the default after the refused login above; only a successful one
    // switches it to the operator's.
    QCOMPARE(I18n::linguaAtual(), QString("pt"));
    r = bd.db()->autenticarQml("24680");
    QCOMPARE(I18n::linguaAtual(), QString("en")); // the operator's language applies at login
    QCOMPARE(r.value("ok").toBool(), true);
    QCOMPARE(r.value("id").toInt(), id);
    QCOMPARE(r.value("nome").toString(), QString("Ana"));
    QCOMPARE(r.value("erro").toString(), QString());
}

void TesteLogin::permissao_data()
{
    QTest::addColumn<bool>("existe");
    QTest::addColumn<int>("superUser");
    QTest::addColumn<QVariant>("papel");
    QTest::addColumn<QVariant>("permitido"); // row ("caixa", "venda_alterar_preco"); null: no row
    QTest::addColumn<QString>("chave");
    QTest::addColumn<bool>("pode");
    const QString preco = "venda_alterar_preco";
    QTest::newRow("papel recusa") << true << 0 << QVariant("caixa") << QVariant(0) << preco << false;
    QTest::newRow("papel permite") << true << 0 << QVariant("caixa") << QVariant(1) << preco << true;
    // A key with no row in `papel_permissoes` is allowed. The key match is case-sensitive, so a
    // different case finds no row and is allowed too.
    QTest::newRow("chave sem linha") << true << 0 << QVariant("caixa") << QVariant(0) << "venda_fechar_conta" << true;
    QTest::newRow("chave com outra caixa") << true << 0 << QVariant("caixa") << QVariant(0) << "Venda_alterar_preco" << true;
    QTest::newRow("tabela vazia") << true << 0 << QVariant("caixa") << QVariant() << preco << true;
    QTest::newRow("super user acima do papel") << true << 1 << QVariant("caixa") << QVariant(0) << preco << true;
    QTest::newRow("sem papel") << true << 0 << QVariant() << QVariant(0) << preco << true;
    // A blank role counts as no role and is allowed. A role padded with spaces still matches
    // "caixa" and is refused, while "Caixa" misses the row and is allowed.
    QTest::newRow("papel em branco") << true << 0 << QVariant("   ") << QVariant(0) << preco << true;
    QTest::newRow("papel com espaços") << true << 0 << QVariant(" caixa ") << QVariant(0) << preco << false;
    QTest::newRow("papel Caixa maiúscula") << true << 0 << QVariant("Caixa") << QVariant(0) << preco << true;
    // A `permitido` value that is not a number refuses rather than allows.
    QTest::newRow("permitido não numérico") << true << 0 << QVariant("caixa") << QVariant("sim") << preco << false;
    QTest::newRow("operador inexistente") << false << 0 << QVariant() << QVariant() << preco << false;
}

void TesteLogin::permissao()
{
    QFETCH(bool, existe);
    QFETCH(int, superUser);
    QFETCH(QVariant, papel);
    QFETCH(QVariant, permitido);
    QFETCH(QString, chave);
    BdTeste bd;
    Operador o;
    o.superUser = superUser;
    o.papel = papel;
    int id = inserir(bd, o);
    // The deleted id was real but no longer exists, so the check meets a missing operator rather
    // than id 0.
    if (!existe)
        bd.exec("DELETE FROM utilizadores WHERE id = ?", {id});
    // A null `permitido` leaves the permissions table empty.
    if (!permitido.isNull())
        bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('caixa', 'venda_alterar_preco', ?)",
                {permitido});
    QTEST(bd.db()->operadorPodePermissao(id, chave), "pode");
}

void TesteLogin::permissaoRecusaConsultaFalhada_data()
{
    QTest::addColumn<int>("id"); // 0: the user inserted by the test
    QTest::addColumn<QString>("avaria");
    QTest::newRow("sem operador") << -2 << QString();
    QTest::newRow("id negativo") << -1 << QString();
    QTest::newRow("tabela de utilizadores ilegível") << 0 << "ALTER TABLE utilizadores RENAME TO u_antiga";
    QTest::newRow("tabela de permissões ilegível") << 0 << "DROP TABLE papel_permissoes";
}

void TesteLogin::permissaoRecusaConsultaFalhada()
{
    QFETCH(int, id);
    QFETCH(QString, avaria);
    BdTeste bd;
    Operador o;
    o.papel = "caixa";
    // -2 becomes id 0, -1 stays negative, and 0 is replaced by the inserted user's id.
    if (id == 0)
        id = inserir(bd, o);
    else if (id == -2)
        id = 0;
    // Renaming or dropping a table makes the rights queries fail. All three checks must then
    // answer false, even for a real user.
    if (!avaria.isEmpty())
        bd.exec(avaria);
    QCOMPARE(bd.db()->operadorPodePermissao(id, "dashboard"), false);
    QCOMPARE(bd.db()->operadorEhSuperUser(id), false);
    QCOMPARE(bd.db()->operadorPodeGerirUtilizadores(id), false);
}

void TesteLogin::superEGestor_data()
{
    QTest::addColumn<int>("gestor");
    QTest::addColumn<int>("superUser");
    QTest::addColumn<bool>("ehSuper");
    QTest::addColumn<bool>("geri");
    QTest::newRow("nenhum") << 0 << 0 << false << false;
    QTest::newRow("gestor sem super") << 1 << 0 << false << true;
    // A super user may manage users even without the manager flag.
    QTest::newRow("super sem gestor") << 0 << 1 << true << true;
    // Only the value 1 counts as set; 2 grants neither right.
    QTest::newRow("flag 2 não é 1") << 2 << 2 << false << false;
}

void TesteLogin::superEGestor()
{
    QFETCH(int, gestor);
    QFETCH(int, superUser);
    BdTeste bd;
    Operador o;
    o.gestor = gestor;
    o.superUser = superUser;
    const int id = inserir(bd, o);
    QTEST(bd.db()->operadorEhSuperUser(id), "ehSuper");
    QTEST(bd.db()->operadorPodeGerirUtilizadores(id), "geri");
    // `id + 100` is above the largest id the test inserted, so no such user exists and both checks
    // refuse.
    QCOMPARE(bd.db()->operadorEhSuperUser(id + 100), false);
    QCOMPARE(bd.db()->operadorPodeGerirUtilizadores(id + 100), false);
}

QTEST_GUILESS_MAIN(TesteLogin)
#include "tst_Login.moc"
