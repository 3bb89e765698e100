/*
 * Tests CofreSegredos, which protects a string under a context label using a key file at a given
 * path and reveals it again. proteger makes the key on first use, and revelar needs the same key
 * file. The tests check round trips, and that the key file is 32 bytes, owner-only and unchanged
 * by later use. They check the order in which new folders and the key are flushed, and what is
 * left, when OperacoesFicheiroRegistadas makes one flush fail. They also check the errors revelar
 * gives for another key, an altered, truncated or differently labelled value, and a deleted key.
 */
#include "CofreSegredos.h"
#include "I18n.h"
#include "OperacoesFicheiroRegistadas.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Every folder and file below `pasta`, relative to it.
QStringList conteudo(const QString &pasta)
{
    QStringList r;
    // Hidden entries are listed too and subfolders are walked, so any leftover key file or folder
    // shows in the comparison.
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(pasta).relativeFilePath(it.next());
    r.sort();
    return r;
}
}

class TesteCofreSegredos : public QObject
{
    Q_OBJECT
private slots:
    void idaEVolta_data();
    void idaEVolta();
    void chaveSoDoDonoEUnica();
    void chaveNoDiscoAntesDeUsada_data();
    void chaveNoDiscoAntesDeUsada();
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
    // Protecting the same secret twice must give two different values.
    QVERIFY2(a != b, "each protection draws its own nonce");
    // Skipped for the empty secret, since every string contains it.
    if (!segredo.isEmpty())
        QVERIFY(!a.contains(segredo));
    QString lido;
    QVERIFY2(cofre.revelar(a, "ctx", lido, erro), qPrintable(erro));
    QCOMPARE(lido, segredo);
    QVERIFY(cofre.revelar(b, "ctx", lido, erro));
    QCOMPARE(lido, segredo);
    // A plain secret must not be taken for a protected value.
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
    // No group or other permission bit may be set on the key file or on its folder.
    QCOMPARE(chave.permissions() & alheias, QFile::Permissions());
    QCOMPARE(QFile(pasta.filePath("chaves")).permissions() & alheias, QFile::Permissions());
    QVERIFY(chave.open(QIODevice::ReadOnly));
    const QByteArray antes = chave.readAll();
    chave.close();

    QVERIFY(cofre.proteger("dois", "ctx", protegido, erro));
    QVERIFY(chave.open(QIODevice::ReadOnly));
    // The second protection reads the existing key instead of writing a new one.
    QCOMPARE(chave.readAll(), antes);
}

void TesteCofreSegredos::chaveNoDiscoAntesDeUsada_data()
{
    QTest::addColumn<QString>("tipo");   // the flush made to fail, none when empty
    QTest::addColumn<QString>("onde");   // its path below the test folder
    QTest::addColumn<QStringList>("fica"); // what the failed protection leaves
    QTest::newRow("sem falha") << "" << "" << QStringList();
    QTest::newRow("pasta de cima da loja") << "pasta" << "" << QStringList();
    QTest::newRow("pasta de cima das chaves") << "pasta" << "loja" << QStringList();
    QTest::newRow("ficheiro da chave") << "ficheiro" << "loja/chaves/segredos.chave"
                                       << QStringList{"loja", "loja/chaves"};
    QTest::newRow("entrada da chave") << "pasta" << "loja/chaves" << QStringList{"loja", "loja/chaves"};
}

// Each new folder is flushed into the one above it as it is made, and the key
// and its entry before any value is protected with it; a flush that fails
// fails the protection and leaves nothing that the next one would not make
// and flush again.
void TesteCofreSegredos::chaveNoDiscoAntesDeUsada()
{
    QFETCH(QString, tipo);
    QFETCH(QString, onde);
    QFETCH(QStringList, fica);
    QTemporaryDir pasta;
    const QString raiz = pasta.path();
    const QString caminho = raiz + "/loja/chaves/segredos.chave";
    const CofreSegredos cofre(caminho);
    OperacoesFicheiroRegistadas operacoes;
    QStringList passos; // each flush, with what its folder or file held then
    // Runs before each flush and records its kind, its path relative to the test folder, and
    // either the folder's entries or the file's size at that moment.
    operacoes.antesDeCada([&](const QString &t, const QString &p) {
        const QString relativo = QDir(raiz).relativeFilePath(p);
        passos << t + ":" + relativo + " "
                      + (t == "pasta" ? QDir(p).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',')
                                      : QString::number(QFileInfo(p).size()));
    });
    if (!tipo.isEmpty())
        operacoes.falharEm(tipo, "^" + QRegularExpression::escape(QDir::cleanPath(raiz + "/" + onde)) + "$");
    // The order expected with no fault: the test folder holding loja, loja holding chaves, the
    // 32-byte key file, then chaves holding the key's entry.
    const QStringList esperados{"pasta:. loja", "pasta:loja chaves", "ficheiro:loja/chaves/segredos.chave 32",
                                "pasta:loja/chaves segredos.chave"};

    QString protegido, erro;
    const bool feito = cofre.proteger("Segr3do!pfx", "ctx", protegido, erro);
    if (tipo.isEmpty()) {
        QVERIFY2(feito, qPrintable(erro));
        QCOMPARE(passos, esperados);
        return;
    }
    QVERIFY(!feito);
    QCOMPARE(erro, t("erro.segredo_chave_falhou", {{"caminho", caminho}}));
    // A fault at either upper folder leaves nothing behind; at the key file or its entry, loja and
    // loja/chaves stay but no key file does.
    QCOMPARE(conteudo(raiz), fica);

    passos.clear();
    QVERIFY2(cofre.proteger("Segr3do!pfx", "ctx", protegido, erro), qPrintable(erro));
    // Folders that were left stand flushed; the others are made and flushed again.
    QCOMPARE(passos, esperados.mid(fica.isEmpty() ? 0 : 2));
    QString lido;
    QVERIFY2(cofre.revelar(protegido, "ctx", lido, erro), qPrintable(erro));
    QCOMPARE(lido, QStringLiteral("Segr3do!pfx"));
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
        // With the old key removed, this protection writes a new key, so the first value is then
        // read with a different key.
        QVERIFY(cofre.proteger("x", "ctx", outro, erro)); // makes a new key
    } else if (caso == "valor alterado") {
        // mid(5) drops the five characters of "gcm1:" before decoding the base64.
        QByteArray bruto = QByteArray::fromBase64(protegido.mid(5).toLatin1());
        // Flips the lowest bit of the byte 20 from the end, so the value no longer matches what
        // proteger wrote.
        bruto[bruto.size() - 20] = char(bruto.at(bruto.size() - 20) ^ 0x01);
        protegido = "gcm1:" + QString::fromLatin1(bruto.toBase64());
    } else if (caso == "outro contexto") {
        contexto = "outra_chave_config";
    } else if (caso == "truncado") {
        // Keeps "gcm1:" and only seven more characters.
        protegido = protegido.left(12);
    } else if (caso == "chave apagada") {
        // With the key file gone, the expected error names the key's path rather than an
        // unreadable value.
        QVERIFY(QFile::remove(caminho));
    }
    QString lido = QStringLiteral("inalterado");
    erro.clear();
    QVERIFY(!cofre.revelar(protegido, contexto, lido, erro));
    // A refused reveal must leave the output string as it was.
    QCOMPARE(lido, QStringLiteral("inalterado"));
    QCOMPARE(erro, t(erroEsperado, {{"caminho", caminho}}));
    // The error text must never carry the secret.
    QVERIFY(!erro.contains(segredo));
}

QTEST_GUILESS_MAIN(TesteCofreSegredos)
#include "tst_CofreSegredos.moc"
