#include "RodaComFoco.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {
class FiltroRoda : public QObject
{
public:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() != QEvent::Wheel || static_cast<QWidget *>(alvo)->hasFocus())
            return false;
        // Ignored and filtered: the toolkit hands the wheel on to the parent,
        // so the scroll area under the selector scrolls.
        evento->ignore();
        return true;
    }
};

FiltroRoda &filtro()
{
    static FiltroRoda unico;
    return unico;
}
} // namespace

void RodaComFoco::proteger(QWidget *seletor)
{
    // The wheel alone must not give the focus either.
    seletor->setFocusPolicy(Qt::StrongFocus);
    seletor->installEventFilter(&filtro());
}

void RodaComFoco::protegerTodos(QWidget *raiz)
{
    for (QComboBox *c : raiz->findChildren<QComboBox *>())
        proteger(c);
    for (QAbstractSpinBox *s : raiz->findChildren<QAbstractSpinBox *>())
        proteger(s);
}
