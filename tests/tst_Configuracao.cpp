/*
 * Tests the database manager's config reads and writes (configStr, configBool, configSet) and its
 * existemVendasLocais check. Each test opens a fresh BdTeste store, seeds the key with plain SQL
 * through guardar, then compares what the manager returns. The rows require that a missing key
 * gives the caller's default, while a present key overrides it, even when it holds NULL or empty
 * text. When the config table is gone, the reads return the default, the write reports failure,
 * nothing is logged and ultimoErro is left unchanged.
 */
#include "BdTeste.h"
#include "CapturaLog.h"

#include <QMetaObject>
#include <QTest>

namespace {
// The one key every row reads and writes; loja_nome serves as a neighbour that must stay
// untouched.
const QString CHAVE = QStringLiteral("teste_chave");

// Puts the key in place when `presente`; an invalid QVariant stores NULL.
void guardar(BdTeste &bd, bool presente, const QVariant &valor)
{
    if (presente)
        bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES (?, ?)", {CHAVE, valor});
}
}

class TesteConfiguracao : public QObject
{
    Q_OBJECT
private slots:
    void ler_data();
    void ler();
    void gravar_data();
    void gravar();
    void semTabelaDaOPadraoEFalha();
    void adaptadoresSemPadrao();
    void vendasLocais();
};

void TesteConfiguracao::ler_data()
{
    QTest::addColumn<bool>("presente");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("padraoTexto");
    QTest::addColumn<QString>("esperadoTexto");
    QTest::addColumn<bool>("padraoBool");
    QTest::addColumn<bool>("esperadoBool");
    QTest::newRow("ausente: padrao") << false << QVariant() << "x" << "x" << true << true;
    QTest::newRow("ausente: padrao falso") << false << QVariant() << "" << "" << false << false;
    // A present NULL is not absence: the text read is empty and the flag is false, although both
    // defaults differ.
    QTest::newRow("NULL: vazio, nao o padrao") << true << QVariant() << "x" << "" << true << false;
    QTest::newRow("vazio: vazio") << true << QVariant("") << "x" << "" << true << false;
    QTest::newRow("brancos mantidos") << true << QVariant("  Loja  ") << "x" << "  Loja  " << true << false;
    // These three rows expect true from a value that is "1" once surrounding whitespace is
    // stripped, e.g. " 1 " or "1\n".
    QTest::newRow("1") << true << QVariant("1") << "" << "1" << false << true;
    QTest::newRow("1 entre brancos") << true << QVariant(" 1 ") << "" << " 1 " << false << true;
    QTest::newRow("1 com mudanca de linha") << true << QVariant("1\n") << "" << "1\n" << false << true;
    // Other spellings of truth ("true", "01", "2") give false even with a true default, so only
    // "1" counts.
    QTest::newRow("true") << true << QVariant("true") << "" << "true" << true << false;
    QTest::newRow("01") << true << QVariant("01") << "" << "01" << true << false;
    QTest::newRow("0") << true << QVariant("0") << "" << "0" << true << false;
    QTest::newRow("2") << true << QVariant("2") << "" << "2" << true << false;
}

void TesteConfiguracao::ler()
{
    QFETCH(bool, presente);
    QFETCH(QVariant, valor);
    QFETCH(QString, padraoTexto);
    QFETCH(QString, esperadoTexto);
    QFETCH(bool, padraoBool);
    QFETCH(bool, esperadoBool);
    BdTeste bd;
    guardar(bd, presente, valor);
    QCOMPARE(bd.db()->configStr(CHAVE, padraoTexto), esperadoTexto);
    QCOMPARE(bd.db()->configBool(CHAVE, padraoBool), esperadoBool);
}

void TesteConfiguracao::gravar_data()
{
    QTest::addColumn<bool>("presente");
    QTest::addColumn<QString>("novo");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("ausente: insere") << false << "abc" << "abc";
    QTest::newRow("presente: substitui") << true << "novo" << "novo";
    QTest::newRow("texto vazio fica texto vazio") << true << "" << "";
    QTest::newRow("QString nula fica texto vazio") << false << QString() << "";
    QTest::newRow("brancos mantidos") << false << " a b " << " a b ";
}

void TesteConfiguracao::gravar()
{
    QFETCH(bool, presente);
    QFETCH(QString, novo);
    QFETCH(QString, esperado);
    BdTeste bd;
    guardar(bd, presente, "antigo");
    // The row count grows by one only when configSet inserts a new key; replacing an existing key
    // leaves it unchanged.
    const int antes = bd.contar("config");
    const QString lojaNome = bd.db()->configStr("loja_nome");
    QVERIFY(bd.db()->configSet(CHAVE, novo));
    QCOMPARE(bd.contar("config"), antes + (presente ? 0 : 1));
    QCOMPARE(bd.valor("SELECT typeof(valor) FROM config WHERE chave = ?", {CHAVE}).toString(), QString("text"));
    QCOMPARE(bd.valor("SELECT valor FROM config WHERE chave = ?", {CHAVE}).toString(), esperado);
    QCOMPARE(bd.db()->configStr(CHAVE, "padrao"), esperado);
    QCOMPARE(bd.db()->configStr("loja_nome"), lojaNome); // only that key changed
}

void TesteConfiguracao::semTabelaDaOPadraoEFalha()
{
    BdTeste bd;
    bd.exec("DROP TABLE config");
    const QString erroAntes = bd.db()->ultimoErro();
    CapturaLog log;
    QCOMPARE(bd.db()->configStr(CHAVE, "d"), QString("d"));
    QCOMPARE(bd.db()->configBool(CHAVE, true), true);
    QCOMPARE(bd.db()->configBool(CHAVE, false), false);
    QVERIFY(!bd.db()->configSet(CHAVE, "1"));
    QVERIFY(log.linhas().isEmpty());
    QCOMPARE(bd.db()->ultimoErro(), erroAntes);
}

void TesteConfiguracao::adaptadoresSemPadrao()
{
    BdTeste bd;
    DatabaseManager *db = bd.db();
    bool gravou = false;
    // Called by name through the meta-object and without a default argument, so these succeed only
    // while the methods stay invokable with these signatures; a missing key yields a null QString
    // and false.
    QVERIFY(QMetaObject::invokeMethod(db, "configSet", Q_RETURN_ARG(bool, gravou),
                                      Q_ARG(QString, CHAVE), Q_ARG(QString, "1")));
    QVERIFY(gravou);
    QString texto;
    QVERIFY(QMetaObject::invokeMethod(db, "configStr", Q_RETURN_ARG(QString, texto), Q_ARG(QString, CHAVE)));
    QCOMPARE(texto, QString("1"));
    QVERIFY(QMetaObject::invokeMethod(db, "configStr", Q_RETURN_ARG(QString, texto),
                                      Q_ARG(QString, "chave_ausente")));
    QCOMPARE(texto, QString());
    bool flag = false;
    QVERIFY(QMetaObject::invokeMethod(db, "configBool", Q_RETURN_ARG(bool, flag), Q_ARG(QString, CHAVE)));
    QVERIFY(flag);
    QVERIFY(QMetaObject::invokeMethod(db, "configBool", Q_RETURN_ARG(bool, flag), Q_ARG(QString, "chave_ausente")));
    QVERIFY(!flag);
}

void TesteConfiguracao::vendasLocais()
{
    BdTeste bd;
    // A fresh store has no rows in docs, so this starts false.
    QVERIFY(!bd.db()->existemVendasLocais());
    bd.exec("INSERT INTO docs (tipo_doc, numero, d_doc, h_doc, doc_serie, doc_type) "
            "VALUES (1, 1, '2024-05-01', '12:00:00', 'A', 'FS')");
    QVERIFY(bd.db()->existemVendasLocais());
    bd.exec("UPDATE docs SET anulado = 1");
    QVERIFY(bd.db()->existemVendasLocais()); // a cancelled document still counts
    bd.exec("DROP TABLE docs");
    QVERIFY(bd.db()->existemVendasLocais()); // a count that fails must not free the fiscal module
}

// Builds a QCoreApplication-based main that runs every private slot, each _data row in turn.
QTEST_GUILESS_MAIN(TesteConfiguracao)
#include "tst_Configuracao.moc"
