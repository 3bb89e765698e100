#include "RodaTeste.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>
#include <cstdlib>

namespace {
// A sent event does not travel to the parents, and sending marks it as not
// spontaneous: handed to the application as it is, it travels as one from
// the window system does.
void entalhe(QWidget *alvo, int sentido)
{
    const QPointF local = QRectF(alvo->rect()).center();
    QWheelEvent evento(local, alvo->mapToGlobal(local), QPoint(), QPoint(0, 120 * sentido), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&evento);
    qApp->notify(alvo, &evento);
}

QString valor(const QWidget *seletor)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(seletor))
        return QStringLiteral("%1 '%2'").arg(combo->currentIndex()).arg(combo->currentText());
    return static_cast<const QAbstractSpinBox *>(seletor)->text();
}
} // namespace

void RodaTeste::rodarSobre(QWidget *alvo, int entalhes)
{
    for (int i = 0; i < std::abs(entalhes); ++i)
        entalhe(alvo, entalhes < 0 ? -1 : 1);
}

QStringList RodaTeste::seletoresQueRodamSemFoco(QWidget *raiz)
{
    QList<QWidget *> seletores;
    for (QComboBox *c : raiz->findChildren<QComboBox *>())
        seletores << c;
    for (QAbstractSpinBox *s : raiz->findChildren<QAbstractSpinBox *>())
        seletores << s;
    QStringList mudados;
    for (QWidget *seletor : std::as_const(seletores)) {
        seletor->clearFocus();
        const QString antes = valor(seletor);
        // Looked at after each notch: down then up would come back to the start.
        for (int sentido : {-1, -1, 1, 1}) {
            entalhe(seletor, sentido);
            if (valor(seletor) != antes) {
                mudados << QStringLiteral("%1: %2 -> %3").arg(seletor->objectName(), antes, valor(seletor));
                break;
            }
        }
    }
    return mudados;
}
