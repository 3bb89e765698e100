#include "CodigosColidentes.h"
#include "TabelaTextos.h"

#include <QHashFunctions>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(TabelaTextos::Espalhar)

namespace {
// Every text under one hash: each probe meets a slot of the same hash, and
// only the bytes tell the texts apart.
size_t todosIguais(QByteArrayView, size_t)
{
    return 0x5a5a;
}

// The process's hash with its low 40 bits cleared: every text starts its
// probe at the same slot, whatever the size of the table.
size_t bitsBaixosIguais(QByteArrayView bytes, size_t semente)
{
    return TabelaTextos::espalhar(bytes, semente) << 40;
}

// The hash of the process, noting the seed a table hands it.
size_t sementeDada = 0;
size_t guardarSemente(QByteArrayView bytes, size_t semente)
{
    sementeDada = semente;
    return TabelaTextos::espalhar(bytes, semente);
}
} // namespace

class TesteTabelaTextos : public QObject
{
    Q_OBJECT
private slots:
    void cadaTextoUmNumero_data();
    void cadaTextoUmNumero();
    void emFaltaEVazioSaoUmTextoVazio();
    void outraSementeEspalhaOsQueColidiam();
    void semeadaPeloProcesso();
};

void TesteTabelaTextos::cadaTextoUmNumero_data()
{
    QTest::addColumn<TabelaTextos::Espalhar>("espalhar");
    QTest::newRow("hash do processo") << &TabelaTextos::espalhar;
    QTest::newRow("todos com o mesmo hash") << &todosIguais;
    QTest::newRow("bits baixos iguais") << &bitsBaixosIguais;
}

// Texts that differ in case, accents, blanks, length or a last byte (a zero
// one too) are numbered apart, from 0 up in the order first met, and the same
// bytes from another buffer find their number again, while the table grows
// several times over.
void TesteTabelaTextos::cadaTextoUmNumero()
{
    QFETCH(TabelaTextos::Espalhar, espalhar);
    const QByteArray longo(300, 'x');
    QList<QByteArray> textos{"A1", "a1", "A1 ", " A1", "A 1", "\xc3\x89" "1", "E\xcc\x81" "1", "",
                             longo + "1", longo + "2", "ABCDEFGH", QByteArray("ABCDEFGH\0", 9), "ABCDEFG",
                             QByteArray("\0", 1)};
    for (const QString &codigo : CodigosColidentes::ordinarios(300))
        textos.append(codigo.toLatin1());
    TabelaTextos tabela(espalhar);

    for (int i = 0; i < textos.size(); ++i)
        QCOMPARE(tabela.id(textos.at(i)), i);
    for (int i = int(textos.size()) - 1; i >= 0; --i) {
        const QByteArray copia(textos.at(i).constData(), textos.at(i).size());
        QCOMPARE(tabela.id(copia), i);
        QCOMPARE(tabela.bytes(i), textos.at(i));
        QCOMPARE(tabela.texto(i), QString::fromUtf8(textos.at(i)));
    }
}

// A missing text (a NULL column reads as a null view) and an empty one are
// one text, empty and not null, whichever comes first.
void TesteTabelaTextos::emFaltaEVazioSaoUmTextoVazio()
{
    TabelaTextos tabela;
    const int emFalta = tabela.id(QByteArrayView());
    QCOMPARE(tabela.id(QByteArrayView("", 0)), emFalta);
    QVERIFY(!tabela.bytes(emFalta).isNull());
    QVERIFY(!tabela.texto(emFalta).isNull());
    QVERIFY(tabela.texto(emFalta).isEmpty());
}

// Codes found to share their low bits under one process's seed spread out
// under another's: the seed keys the whole hash, not just its last step.
void TesteTabelaTextos::outraSementeEspalhaOsQueColidiam()
{
    const int bits = 16;
    const size_t mascara = (size_t(1) << bits) - 1;
    const size_t semente = 0x2545f4914f6cdd1dULL;
    QSet<size_t> mesmaSemente;
    QSet<size_t> outraSemente;
    for (const QString &codigo : CodigosColidentes::comBitsBaixosIguais(32, bits, semente)) {
        const QByteArray c = codigo.toLatin1();
        mesmaSemente.insert(TabelaTextos::espalhar(c, semente) & mascara);
        outraSemente.insert(TabelaTextos::espalhar(c, semente ^ 0x9e3779b97f4a7c15ULL) & mascara);
    }
    QCOMPARE(mesmaSemente.size(), 1);
    QVERIFY2(outraSemente.size() > 24, qPrintable(QString::number(outraSemente.size())));
}

// A table hashes under the seed of the process it runs in, never under one of
// its own: a set of codes found to collide under a fixed seed, or under
// another run's, is spread out here. A seed drawn afresh is the one the next
// table hands its hash.
void TesteTabelaTextos::semeadaPeloProcesso()
{
    QHashSeed::resetRandomGlobalSeed();
    TabelaTextos tabela(&guardarSemente);
    tabela.id("A1");
    QCOMPARE(sementeDada, size_t(QHashSeed::globalSeed()));
}

QTEST_GUILESS_MAIN(TesteTabelaTextos)
#include "tst_TabelaTextos.moc"
