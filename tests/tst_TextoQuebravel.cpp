#include "TextoQuebravel.h"

#include <QLabel>
#include <QTest>

// Where a quoted outside text may break: only inside a run too long for a
// line, after each character as the reader sees it; the text reads the same.
class TesteTextoQuebravel : public QObject
{
    Q_OBJECT
private slots:
    void quebras_data();
    void quebras();
    void rotuloDobraACorrida();
};

namespace {
const QChar QUEBRA(0x200B);

// "|" marks where a break may fall.
QString comMarcas(QString texto)
{
    return texto.replace(QLatin1Char('|'), QUEBRA);
}
} // namespace

void TesteTextoQuebravel::quebras_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    const QString trinta(30, QLatin1Char('a'));
    const QString trintaMarcadas = QStringList(30, QStringLiteral("a")).join(QLatin1Char('|'));
    QTest::newRow("palavras e endereço ficam como estão")
        << QStringLiteral("Falha ao enviar dados para a impressora de rede 192.168.1.50:9100.")
        << QStringLiteral("Falha ao enviar dados para a impressora de rede 192.168.1.50:9100.");
    QTest::newRow("corrida de 30 inteira") << trinta + QStringLiteral(" fim") << trinta + QStringLiteral(" fim");
    QTest::newRow("corrida de 31 ou mais quebra após cada letra, o resto não")
        << QStringLiteral("impressora '") + trinta + QStringLiteral("').")
        << QStringLiteral("impressora ") + comMarcas(QStringLiteral("'|") + trintaMarcadas + QStringLiteral("|'|)|."));
    QTest::newRow("acento e emoji ficam com a sua letra")
        << QStringLiteral("🖨️") + trinta + QStringLiteral("e\u0301")
        << comMarcas(QStringLiteral("🖨️|") + trintaMarcadas + QStringLiteral("|e\u0301"));
}

void TesteTextoQuebravel::quebras()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    const QString quebravel = TextoQuebravel::comQuebras(texto);
    QCOMPARE(quebravel, esperado);
    QCOMPARE(QString(quebravel).remove(QUEBRA), texto);
}

// A word-wrapped label asks no more than a letter's width for a 150-character
// run, and lays it out on several lines in a narrow box.
void TesteTextoQuebravel::rotuloDobraACorrida()
{
    const QString corrida = QStringLiteral("Pratosdodiacomacompanhamentosvariados").repeated(4) + QStringLiteral("FIM");
    QLabel rotulo;
    rotulo.setWordWrap(true);
    rotulo.setText(corrida);
    const int inteira = rotulo.minimumSizeHint().width();
    rotulo.setText(TextoQuebravel::comQuebras(corrida));
    QVERIFY2(rotulo.minimumSizeHint().width() < inteira / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(rotulo.minimumSizeHint().width()).arg(inteira)));
    QVERIFY(rotulo.heightForWidth(200) >= 3 * rotulo.fontMetrics().height());
}

QTEST_MAIN(TesteTextoQuebravel)
#include "tst_TextoQuebravel.moc"
