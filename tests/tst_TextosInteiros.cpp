#include "EcrasTeste.h"
#include "TextosInteiros.h"
#include "Tinta.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

// The box the screen checks hold a label's text to is the one the label
// paints it in. A text too long for its label is clipped to that box, so its
// ink starts and ends where the same text painted into the box does.
class TesteTextosInteiros : public QObject
{
    Q_OBJECT
public:
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void caixaDoTextoComoPintada_data();
    void caixaDoTextoComoPintada();
};

void TesteTextosInteiros::caixaDoTextoComoPintada_data()
{
    QTest::addColumn<bool>("moldura");
    QTest::addColumn<int>("margem");
    QTest::addColumn<int>("recuo");
    QTest::addColumn<int>("alinhamento");
    QTest::newRow("no frame, left") << false << 0 << -1 << int(Qt::AlignLeft);
    QTest::newRow("frame, left") << true << 0 << -1 << int(Qt::AlignLeft);
    QTest::newRow("frame, right") << true << 0 << -1 << int(Qt::AlignRight);
    QTest::newRow("frame and margin, left") << true << 10 << -1 << int(Qt::AlignLeft);
    QTest::newRow("frame and margin, right") << true << 10 << -1 << int(Qt::AlignRight);
    QTest::newRow("frame and margin, centred") << true << 10 << -1 << int(Qt::AlignHCenter);
    QTest::newRow("own indent and margin, left") << false << 4 << 12 << int(Qt::AlignLeft);
}

void TesteTextosInteiros::caixaDoTextoComoPintada()
{
    QFETCH(bool, moldura);
    QFETCH(int, margem);
    QFETCH(int, recuo);
    QFETCH(int, alinhamento);
    const QString texto(80, QLatin1Char('H'));
    QLabel rotulo(texto);
    rotulo.setMinimumWidth(0);
    rotulo.setFixedSize(300, 40);
    if (moldura) {
        rotulo.setFrameShape(QFrame::Box);
        rotulo.setLineWidth(2);
    }
    rotulo.setMargin(margem);
    rotulo.setIndent(recuo);
    const Qt::Alignment lado = Qt::Alignment(alinhamento) | Qt::AlignVCenter;
    rotulo.setAlignment(lado);
    rotulo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rotulo));
    const QImage pintada = rotulo.grab().toImage();

    // The same text painted into the box alone, over the label's background.
    QImage esperada(pintada.size(), QImage::Format_ARGB32);
    esperada.fill(pintada.pixel(rotulo.contentsRect().topLeft()));
    QPainter pintor(&esperada);
    pintor.setFont(rotulo.font());
    pintor.setPen(rotulo.palette().color(rotulo.foregroundRole()));
    pintor.drawText(caixaDoTexto(&rotulo), int(lado), texto);
    pintor.end();

    // The ink of each inside the label's contents, on its top left pixel, the background.
    const QRect area = rotulo.contentsRect();
    const QPair<int, int> naCaixa = Tinta::colunas(esperada, area, esperada.pixel(area.topLeft()));
    QVERIFY(naCaixa.first >= 0);
    QCOMPARE(Tinta::colunas(pintada, area, pintada.pixel(area.topLeft())), naCaixa);
}

QTEST_MAIN(TesteTextosInteiros)
#include "tst_TextosInteiros.moc"
