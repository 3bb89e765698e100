#include "PainelTeste.h"

#include "Toque.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QLineEdit>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

QWidget *PainelTeste::painel(QWidget &dialogo)
{
    const auto *cena = dialogo.findChild<QGraphicsScene *>();
    if (!cena)
        return nullptr;
    for (QGraphicsItem *item : cena->items()) {
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    }
    return nullptr;
}

QPushButton *PainelTeste::botao(QWidget &dialogo, const QString &texto)
{
    if (QWidget *p = painel(dialogo)) {
        for (QPushButton *b : p->findChildren<QPushButton *>()) {
            if (b->text() == texto && !b->isHidden())
                return b;
        }
    }
    qWarning("PainelTeste: no button '%s'", qPrintable(texto));
    return nullptr;
}

QStringList PainelTeste::rotulos(QWidget &dialogo)
{
    QStringList textos;
    if (QWidget *p = painel(dialogo)) {
        for (const QLabel *r : p->findChildren<QLabel *>()) {
            if (!r->isHidden())
                textos << r->text();
        }
    }
    return textos;
}

void PainelTeste::capturar(QWidget &dialogo, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VELMORANTE_CAPTURAS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    dialogo.show();
    QTest::qWait(50);
    dialogo.grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

void PainelTeste::casosDeCaptura()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("lingua");
    for (const char *lingua : {"pt", "en", "nl"}) {
        QTest::newRow(qPrintable(QStringLiteral("1024x768 %1").arg(lingua))) << QSize(1024, 768) << lingua;
        QTest::newRow(qPrintable(QStringLiteral("1920x1080 %1").arg(lingua))) << QSize(1920, 1080) << lingua;
    }
}

QString PainelTeste::sufixoDeCaptura(const QSize &tamanho, const QString &lingua)
{
    return QStringLiteral("%1x%2_%3").arg(tamanho.width()).arg(tamanho.height()).arg(lingua);
}

QString PainelTeste::textoDe(const QObject &pai, const QString &nome)
{
    const auto *rotulo = filho<QLabel>(pai, nome);
    return rotulo ? rotulo->text() : QString();
}

namespace {
// How much a widget is scaled on screen: 1, or the scale of the graphics
// view whose scene shows the panel it belongs to.
double escalaNoEcra(const QWidget *w, const QList<QGraphicsView *> &vistas)
{
    const QWidget *topo = w->window();
    for (QGraphicsView *vista : vistas) {
        for (QGraphicsItem *item : vista->scene()->items()) {
            auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item);
            if (proxy && proxy->widget() == topo)
                return vista->transform().m11();
        }
    }
    return 1.0;
}

QWidget *painelDaCena(QGraphicsView *vista)
{
    for (QGraphicsItem *item : vista->scene()->items())
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    return nullptr;
}

}

// Every visible control a finger uses on a screen, scaled panels included,
// whose smaller side on screen is below the touch minimum: "name WxH".
QStringList PainelTeste::alvosPequenos(QWidget *ecra)
{
    QList<QGraphicsView *> vistas = ecra->findChildren<QGraphicsView *>();
    QList<QWidget *> raizes{ecra};
    for (QGraphicsView *vista : vistas)
        if (QWidget *painel = painelDaCena(vista))
            raizes.append(painel);
    QStringList pequenos;
    auto verificar = [&](const QWidget *w, QSizeF tamanho, const QString &nome) {
        tamanho *= escalaNoEcra(w, vistas);
        if (qMin(tamanho.width(), tamanho.height()) < Toque::ALVO_MINIMO - 0.5)
            pequenos << QStringLiteral("%1 %2x%3").arg(nome).arg(tamanho.width(), 0, 'f', 0).arg(tamanho.height(), 0, 'f', 0);
    };
    for (QWidget *raiz : raizes) {
        for (QWidget *w : raiz->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(raiz) || !w->isEnabled())
                continue;
            const QString nome = QStringLiteral("%1 '%2'").arg(QLatin1String(w->metaObject()->className()),
                                                              w->property("text").toString());
            // The text field of a spin or an editable combo box is inside a
            // box that is measured itself.
            const bool campoDeCaixa = qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                                      || qobject_cast<QComboBox *>(w->parentWidget());
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QScrollBar *>(w)
                || (qobject_cast<QLineEdit *>(w) && !campoDeCaixa))
                verificar(w, w->size(), nome);
            if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
                QStyleOptionSpinBox opcao;
                opcao.initFrom(spin);
                opcao.subControls = QStyle::SC_All;
                opcao.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
                for (QStyle::SubControl sc : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown})
                    verificar(spin, spin->style()->subControlRect(QStyle::CC_SpinBox, &opcao, sc, spin)
                                        .intersected(spin->rect()).size(), nome + QStringLiteral(" arrow"));
                verificar(spin, spin->size(), nome);
            }
            if (auto *abas = qobject_cast<QTabBar *>(w))
                for (int i = 0; i < abas->count(); ++i)
                    verificar(abas, abas->tabRect(i).size(), QStringLiteral("tab '%1'").arg(abas->tabText(i)));
        }
    }
    return pequenos;
}
