#include "CofreSegredos.h"
#include "I18n.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TesteCofreSegredos : public QObject
{
    Q_OBJECT
private slots:
    void idaEVolta_data();
    void idaEVolta();
    void chaveSoDoDonoEUnica();
    void recusado_data();
    void recusado();
};

void TesteCofreSegredos::idaEVolta_data()
{
    QTest::addColumn<QString>("segredo");
    QTest::newRow("simples") << "Segr3do!pfx";
    QTest::newRow("vazio") << "";
    QTest::newRow("acentos e simbolos") << "pão€ção ☕ \"';--";
    QTest::newRow("longo") << QString(500, QLatin1Char('x'));
}

void TesteCofreSegredos::idaEVolta()
{
    QFETCH(QString, segredo);
    QTemporaryDir pasta;
    const CofreSegredos cofre(pasta.filePath("chaves/segredos.chave"));
    QString a, b, erro;
    QVERIFY2(cofre.proteger(segredo, "ctx", a, erro), qPrintable(erro));
    QVERIFY(cofre.proteger(segredo, "ctx", b, erro));
    QVERIFY(CofreSegredos::protegido(a));
    QVERIFY2(a != b, "each protection draws its own nonce");
    if (!segredo.isEmpty())
        QVERIFY(!a.contains(segredo));
    QString lido;
    QVERIFY2(cofre.revelar(a, "ctx", lido, erro), qPrintable(erro));
    QCOMPARE(lido, segredo);
    QVERIFY(cofre.revelar(b, "ctx", lido, erro));
    QCOMPARE(lido, segredo);
    QVERIFY(!CofreSegredos::protegido(segredo));
}

void TesteCofreSegredos::chaveSoDoDonoEUnica()
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("chaves/segredos.chave");
    const CofreSegredos cofre(caminho);
    QString protegido, erro;
    QVERIFY(cofre.proteger("um", "ctx", protegido, erro));
    QFile chave(caminho);
    QCOMPARE(chave.size(), qint64(32));
    const QFile::Permissions alheias = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                       | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(chave.permissions() & alheias, QFile::Permissions());
    QCOMPARE(QFile(pasta.filePath("chaves")).permissions() & alheias, QFile::Permissions());
    QVERIFY(chave.open(QIODevice::ReadOnly));
    const QByteArray antes = chave.readAll();
    chave.close();

    QVERIFY(cofre.proteger("dois", "ctx", protegido, erro));
    QVERIFY(chave.open(QIODevice::ReadOnly));
    QCOMPARE(chave.readAll(), antes);
}

void TesteCofreSegredos::recusado_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("erroEsperado");
    QTest::newRow("outra chave") << "outra chave" << "erro.segredo_ilegivel";
    QTest::newRow("valor alterado") << "valor alterado" << "erro.segredo_ilegivel";
    QTest::newRow("outro contexto") << "outro contexto" << "erro.segredo_ilegivel";
    QTest::newRow("truncado") << "truncado" << "erro.segredo_ilegivel";
    QTest::newRow("chave apagada") << "chave apagada" << "erro.segredo_chave_falhou";
}

void TesteCofreSegredos::recusado()
{
    QFETCH(QString, caso);
    QFETCH(QString, erroEsperado);
    const QString segredo = QStringLiteral("Segr3do!pfx");
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("chaves/segredos.chave");
    const CofreSegredos cofre(caminho);
    QString protegido, erro;
    QVERIFY(cofre.proteger(segredo, "ctx", protegido, erro));

    QByteArray contexto = "ctx";
    if (caso == "outra chave") {
        QVERIFY(QFile::remove(caminho));
        QString outro;
        QVERIFY(cofre.proteger("x", "ctx", outro, erro)); // makes a new key
    } else if (caso == "valor alterado") {
        QByteArray bruto = QByteArray::fromBase64(protegido.mid(5).toLatin1());
        bruto[bruto.size() - 20] = char(bruto.at(bruto.size() - 20) ^ 0x01);
        protegido = "gcm1:" + QString::fromLatin1(bruto.toBase64());
    } else if (caso == "outro contexto") {
        contexto = "outra_chave_config";
    } else if (caso == "truncado") {
        protegido = protegido.left(12);
    } else if (caso == "chave apagada") {
        QVERIFY(QFile::remove(caminho));
    }
    QString lido = QStringLiteral("inalterado");
    erro.clear();
    QVERIFY(!cofre.revelar(protegido, contexto, lido, erro));
    QCOMPARE(lido, QStringLiteral("inalterado"));
    QCOMPARE(erro, t(erroEsperado, {{"caminho", caminho}}));
    QVERIFY(!erro.contains(segredo));
}

QTEST_GUILESS_MAIN(TesteCofreSegredos)
#include "tst_CofreSegredos.moc"
