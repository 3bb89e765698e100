/*
 * Checks that PainelEscalavelView scales a 400 x 300 scene rectangle into its viewport by the
 * given Qt::AspectRatioMode and centres it, and that with no scene or a zero-width scene its
 * transform stays the identity. Each row of ajusta_data feeds ajusta through QFETCH.
 */
#include "PainelEscalavelView.h"

#include <QGraphicsScene>
#include <QTest>

class TestePainelEscalavelView : public QObject
{
    Q_OBJECT
private slots:
    void ajusta_data();
    void ajusta();
    void semCenaOuCenaVaziaNaoMudaNada();
};

void TestePainelEscalavelView::ajusta_data()
{
    QTest::addColumn<int>("modo");
    QTest::addColumn<QSize>("vista");
    QTest::addColumn<double>("escalaX");
    QTest::addColumn<double>("escalaY");
    // The panel is 400 x 300 in every row.
    QTest::newRow("vista com o dobro fica a 1:1") << int(Qt::KeepAspectRatio) << QSize(800, 600) << 1.0 << 1.0;
    QTest::newRow("metade da largura: 0,5 nos dois sentidos") << int(Qt::KeepAspectRatio) << QSize(200, 300) << 0.5 << 0.5;
    // The height gives 150 / 300 = 0.5 and the width 1000 / 400 = 2.5; keeping the aspect ratio
    // takes the smaller, 0.5.
    QTest::newRow("altura limita") << int(Qt::KeepAspectRatio) << QSize(1000, 150) << 0.5 << 0.5;
    QTest::newRow("por expansao igual a manter proporcao") << int(Qt::KeepAspectRatioByExpanding) << QSize(200, 300) << 0.5 << 0.5;
    // Each axis scales on its own: 800 / 400 = 2.0 and 150 / 300 = 0.5.
    QTest::newRow("ignorar proporcao estica acima de 1:1") << int(Qt::IgnoreAspectRatio) << QSize(800, 150) << 2.0 << 0.5;
}

void TestePainelEscalavelView::ajusta()
{
    QFETCH(int, modo);
    QFETCH(QSize, vista);
    QFETCH(double, escalaX);
    QFETCH(double, escalaY);

    QGraphicsScene cena;
    cena.setSceneRect(0, 0, 400, 300);
    PainelEscalavelView v(&cena, nullptr, Qt::AspectRatioMode(modo));
    v.resize(vista);
    v.show();

    // The expected scales are worked out against `vista`, so the viewport must have exactly that
    // size.
    QCOMPARE(v.viewport()->size(), vista);
    QVERIFY(qAbs(v.transform().m11() - escalaX) < 0.02);
    QVERIFY(qAbs(v.transform().m22() - escalaY) < 0.02);
    const QPoint centro = v.mapFromScene(cena.sceneRect().center());
    // Allows 2 pixels, in x and y together, for rounding.
    QVERIFY2((centro - v.viewport()->rect().center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("centre at %1,%2").arg(centro.x()).arg(centro.y())));
}

void TestePainelEscalavelView::semCenaOuCenaVaziaNaoMudaNada()
{
    PainelEscalavelView semCena(nullptr, nullptr, Qt::KeepAspectRatio);
    semCena.resize(100, 100);
    semCena.show();
    QVERIFY(semCena.transform().isIdentity());

    QGraphicsScene cena;
    // A zero-width rectangle gives no width to scale by.
    cena.setSceneRect(0, 0, 0, 300);
    PainelEscalavelView v(&cena, nullptr, Qt::KeepAspectRatio);
    v.resize(100, 100);
    v.show();
    QVERIFY(v.transform().isIdentity());
}

QTEST_MAIN(TestePainelEscalavelView)
#include "tst_PainelEscalavelView.moc"
