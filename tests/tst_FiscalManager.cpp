/*
 * Checks the fiscal helpers of FiscalManager against fixed numbers: VAT buckets built from order
 * lines, the chained document signature and its logged fallback, the QR text, key loading,
 * document numbering and cent rounding. The `linha`, `textoBaldes` and `documentoExemplo` helpers
 * build inputs and turn results into short strings. This lets each data row give its expectation
 * as one literal. `CapturaLog` collects the warnings emitted during a block so the tests can
 * assert on them. The QR rows feed `calcularIVA` output straight into `gerarStringQR`, so a bucket
 * error shows up in both tests.
 */
#include "CapturaLog.h"
#include "FiscalManager.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Only quantity, unit price and rate are set. The expected buckets show that the price already
// includes VAT: 2 x 1.50 at 23 gives 3.00 gross, and the base comes from dividing that by 1.23.
ItemComanda linha(double qtd, double preco, double iva)
{
    ItemComanda i;
    i.quantidade = qtd;
    i.precoUnit = preco;
    i.iva = iva;
    return i;
}

// Renders each bucket as "rate:base:vat", joined by single spaces, so an empty list gives "". The
// rate goes through `arg(double)`, so 23 prints as "23" and 22.99 as "22.99".
QString textoBaldes(const QList<IVALinha> &baldes)
{
    QStringList partes;
    for (const IVALinha &b : baldes)
        partes << QStringLiteral("%1:%2:%3").arg(b.taxa).arg(fis_valorTexto(b.base), fis_valorTexto(b.valor));
    return partes.join(QLatin1Char(' '));
}

// Sets only the fields the QR text reads. They surface in `inicio` in `stringQR_data` as A
// (emitter), D, G (type, series and number), H (ATCUD) and Q (key characters).
VendaResult documentoExemplo()
{
    VendaResult v;
    v.docType = "FS";
    v.docSerie = "260101A";
    v.numero = 15;
    v.atcud = "FA12FA1-15";
    v.emitNif = "999999990";
    v.keyChrs = "uA/0";
    return v;
}
} // namespace

class TesteFiscalManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void calcularIVA_data();
    void calcularIVA();
    void assinaturaDoPrimeiroDocumento();
    void assinaturaEncadeia();
    void stringQR_data();
    void stringQR();
    void funcoesDeChave();
    void formatarNumDoc();
    void arredondamentoAoCentimo_data();
    void arredondamentoAoCentimo();
    void resultadoPorOmissao();
};

void TesteFiscalManager::initTestCase()
{
    // Keeps QStandardPaths lookups in `funcoesDeChave` out of the user's real directories.
    QStandardPaths::setTestModeEnabled(true);
}

void TesteFiscalManager::calcularIVA_data()
{
    QTest::addColumn<QList<ItemComanda>>("itens");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("sem linhas") << QList<ItemComanda>{} << "";
    // 2 x 1.50 = 3.00 gross; 3.00 / 1.23 = 2.439 rounds to 2.44 base, and the VAT is 3.00 - 2.44 =
    // 0.56.
    QTest::newRow("2 x 1.50 a 23") << QList<ItemComanda>{linha(2, 1.50, 23)} << "23:2.44:0.56";
    // The 13% bucket comes before the 23% one, whatever the line order. For 23%: 7.00 / 1.23 =
    // 5.691 gives 5.69 base and 7.00 - 5.69 = 1.31. For 13%: 5.20 / 1.13 = 4.602 gives 4.60 and
    // 0.60.
    QTest::newRow("ordem crescente, IVA = bruto - liquido")
        << QList<ItemComanda>{linha(2, 3.50, 23), linha(1, 5.20, 13)} << "13:4.60:0.60 23:5.69:1.31";
    // The rate is rounded to two decimals before grouping, so 23.004 lands in the 23 bucket. Then
    // 2.46 / 1.23 = 2.00 base and 0.46 VAT.
    QTest::newRow("23.004 junta-se a 23")
        << QList<ItemComanda>{linha(1, 1.23, 23), linha(1, 1.23, 23.004)} << "23:2.00:0.46";
    // 22.994 rounds to 22.99, which differs from 23 and so opens a separate bucket, listed first
    // because it is lower.
    QTest::newRow("22.994 tem balde proprio")
        << QList<ItemComanda>{linha(1, 1.23, 23), linha(1, 1.23, 22.994)} << "22.99:1.00:0.23 23:1.00:0.23";
    // The three lines are added to 0.15 gross and then split once: 0.15 / 1.23 = 0.122 gives 0.12
    // base and 0.03 VAT.
    QTest::newRow("soma antes de arredondar")
        << QList<ItemComanda>{linha(1, 0.05, 23), linha(1, 0.05, 23), linha(1, 0.05, 23)} << "23:0.12:0.03";
    // A 0% rate still makes a bucket, with the whole amount as base and 0.00 VAT.
    QTest::newRow("isento") << QList<ItemComanda>{linha(3, 2.00, 0)} << "0:6.00:0.00";
}

void TesteFiscalManager::calcularIVA()
{
    QFETCH(QList<ItemComanda>, itens);
    QFETCH(QString, esperado);
    QCOMPARE(textoBaldes(FiscalManager::calcularIVA(itens)), esperado);
}

void TesteFiscalManager::assinaturaDoPrimeiroDocumento()
{
    CapturaLog log;
    // An empty previous key marks the first document in the chain. The result must match the fixed
    // key, characters and version below, and log exactly one warning about the SHA-1 fallback.
    const AssinaturaAT a = FiscalManager::assinarDocumento({}, "2026-03-14", "2026-03-14", "12:30:05",
                                                           "FS", "260101A", 15, 12.20);
    QCOMPARE(QString::fromLatin1(a.keyBin.toBase64()), QString("uEznSqaamfAwV35P2mgO/tSxxdY="));
    QCOMPARE(a.keyChrs, QString("uA/0"));
    QCOMPARE(a.keyVersion, 1);
    QCOMPARE(a.nrCert, 0);
    QCOMPARE(log.linhas(QtWarningMsg),
             QStringList{"FiscalManager: assinatura RSA indisponível — fallback SHA-1"});
}

void TesteFiscalManager::assinaturaEncadeia()
{
    const AssinaturaAT primeira = FiscalManager::assinarDocumento({}, "2026-03-14", "2026-03-14",
                                                                  "12:30:05", "FS", "260101A", 15, 12.20);
    const AssinaturaAT segunda = FiscalManager::assinarDocumento(primeira.keyBin, "2026-03-14", "2026-03-14",
                                                                 "12:31:00", "FS", "260101A", 16, 3);
    // The text hashed for the next document: document date, date and time joined by "T", type,
    // series and number, total with two decimals, and the previous key in Base64, all separated by
    // semicolons.
    const QByteArray texto = "2026-03-14;2026-03-14T12:31:00;FS 260101A/16;3.00;uEznSqaamfAwV35P2mgO/tSxxdY=";
    QCOMPARE(segunda.keyBin, QCryptographicHash::hash(texto, QCryptographicHash::Sha1));
    // Only the length and the last character of the key characters are pinned, because they depend
    // on the new hash.
    QCOMPARE(segunda.keyChrs.size(), 4);
    QCOMPARE(segunda.keyChrs.at(3), QChar('0'));
}

void TesteFiscalManager::stringQR_data()
{
    QTest::addColumn<QList<ItemComanda>>("itens");
    QTest::addColumn<QString>("adqNif");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("nrCert");
    QTest::addColumn<QString>("esperado");
    // Fixed prefix for every row; B is 999999990 when the buyer NIF is empty, and F is the date
    // string passed to `gerarStringQR`.
    const QString inicio = "A:999999990*B:999999990*C:PT*D:FS*E:N*F:20260314*G:FS 260101A/15*H:FA12FA1-15*I1:PT*";
    // Fields I5/I6 carry the 13% bucket and I7/I8 the 23% bucket. N is their VAT sum 0.60 + 1.31 =
    // 1.91, O the total, and R prints 9999 when `nrCert` is 0.
    QTest::newRow("exemplo 23 e 13")
        << QList<ItemComanda>{linha(2, 3.50, 23), linha(1, 5.20, 13)} << "" << 12.20 << 0
        << inicio + "I5:4.60*I6:0.60*I7:5.69*I8:1.31*N:1.91*O:12.20*Q:uA/0*R:9999";
    // I2 is the exempt base and I3/I4 the 6% bucket (2.12 / 1.06 = 2.00, VAT 0.12). I7/I8 here is
    // 3.50 / 1.23 = 2.85 with 0.65 VAT, so N = 0.12 + 0.60 + 0.65 = 1.37.
    QTest::newRow("isento, reduzida, intermedia e normal")
        << QList<ItemComanda>{linha(1, 10.00, 0), linha(2, 1.06, 6), linha(1, 3.50, 23), linha(1, 5.20, 13)}
        << "123456789" << 20.82 << 0
        << QString(inicio).replace("B:999999990", "B:123456789")
               + "I2:10.00*I3:2.00*I4:0.12*I5:4.60*I6:0.60*I7:2.85*I8:0.65*N:1.37*O:20.82*Q:uA/0*R:9999";
    QTest::newRow("so taxa normal")
        << QList<ItemComanda>{linha(2, 1.50, 23)} << "" << 3.0 << 0
        << inicio + "I7:2.44*I8:0.56*N:0.56*O:3.00*Q:uA/0*R:9999";
    QTest::newRow("sem linhas") << QList<ItemComanda>{} << "" << 0.0 << 0 << inicio + "N:0.00*O:0.00*Q:uA/0*R:9999";
    // A non-zero certificate number replaces 9999 in R.
    QTest::newRow("certificado") << QList<ItemComanda>{} << "" << 0.0 << 1234
                                 << inicio + "N:0.00*O:0.00*Q:uA/0*R:1234";
}

void TesteFiscalManager::stringQR()
{
    QFETCH(QList<ItemComanda>, itens);
    QFETCH(QString, adqNif);
    QFETCH(double, total);
    QFETCH(int, nrCert);
    QFETCH(QString, esperado);
    VendaResult v = documentoExemplo();
    v.adqNif = adqNif;
    v.total = total;
    v.nrCert = nrCert;
    // The buckets come from `calcularIVA`, so these rows also depend on its rounding and ordering.
    QCOMPARE(FiscalManager::gerarStringQR(v, FiscalManager::calcularIVA(itens), "20260314", false), esperado);
}

void TesteFiscalManager::funcoesDeChave()
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("chave.pem");
    // Points the key setting at a file that does not exist yet, inside an empty temporary folder.
    QSettings().setValue("fiscal/chave_privada", caminho);
    QVERIFY(!FiscalManager::temChavePrivada());
    QVERIFY(FiscalManager::carregarChave().isEmpty());
    {
        CapturaLog log;
        // `computarHash` joins its fields with semicolons and prints the amount with two decimals
        // (1.5 becomes "1.50") before hashing. Without a key it must equal `hashFallback` and log
        // the SHA-256 fallback message.
        QCOMPARE(FiscalManager::computarHash("a", "b", "c", "d", 1.5),
                 FiscalManager::hashFallback("a;b;c;d;1.50"));
        QVERIFY(log.linhas().contains("FiscalManager: sem chave privada, a usar fallback SHA-256"));
    }
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("-----SEGREDO-----");
    f.close();
    QVERIFY(FiscalManager::temChavePrivada());
    QCOMPARE(FiscalManager::carregarChave(), QByteArray("-----SEGREDO-----"));
    CapturaLog log;
    // Even with a key file present, the hash still equals the fallback for this file content. The
    // loop below checks that no log line repeats the key's contents.
    QCOMPARE(FiscalManager::computarHash("a", "b", "c", "d", 1.5), FiscalManager::hashFallback("a;b;c;d;1.50"));
    for (const QString &l : log.linhas())
        QVERIFY2(!l.contains("SEGREDO"), qPrintable(l));
    // The fallback result is four characters long.
    QCOMPARE(FiscalManager::hashFallback("abc").size(), 4);
    QSettings().remove("fiscal/chave_privada");
    // Once the setting is removed, the default key path ends in config/chave_privada.pem.
    QVERIFY(FiscalManager::caminhoChavePrivada().endsWith("config/chave_privada.pem"));
}

void TesteFiscalManager::formatarNumDoc()
{
    // The series gets the two-digit year and month prefixed: 2026-03-14 with "A" becomes "2603A",
    // followed by "/15".
    QCOMPARE(FiscalManager::formatarNumDoc("FS", "A", 15, QDate(2026, 3, 14)), QString("FS 2603A/15"));
}

void TesteFiscalManager::arredondamentoAoCentimo_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<double>("esperado");
    // 3.375 is exactly representable, so this checks the true half case rounds up to 3.38.
    QTest::newRow("meio para cima") << 3.375 << 3.38;
    // Halves move away from zero: -0.125 becomes -0.13, not -0.12.
    QTest::newRow("negativo afasta-se de zero") << -0.125 << -0.13;
    QTest::newRow("ja em centimos") << 12.20 << 12.20;
}

void TesteFiscalManager::arredondamentoAoCentimo()
{
    QFETCH(double, valor);
    QFETCH(double, esperado);
    QCOMPARE(fis_arredondarCent(valor), esperado);
}

void TesteFiscalManager::resultadoPorOmissao()
{
    // A default-built result must read as failed and empty, with every counter and amount at zero.
    const VendaResult v;
    QVERIFY(!v.ok);
    QVERIFY(v.erro.isEmpty() && v.docType.isEmpty() && v.atcud.isEmpty() && v.dDoc.isEmpty());
    QCOMPARE(v.docId, 0);
    QCOMPARE(v.numero, 0);
    QCOMPARE(v.nrCert, 0);
    QCOMPARE(v.total, 0.0);
    QCOMPARE(v.troco, 0.0);
    QVERIFY(v.refsCm.isEmpty() && v.pagamentos.isEmpty());
    QVERIFY(!v.segundaVia);
    QCOMPARE(v.nVia, 0);
}

QTEST_GUILESS_MAIN(TesteFiscalManager)
#include "tst_FiscalManager.moc"
