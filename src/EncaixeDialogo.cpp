#include "EncaixeDialogo.h"

#include <QDialog>
#include <QEvent>

namespace {
class Encaixe : public QObject
{
public:
    explicit Encaixe(QDialog *dialogo) : QObject(dialogo), m_dialogo(dialogo) {}

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        const bool encaixar = evento->type() == QEvent::Show
                              || (evento->type() == QEvent::Resize && m_dialogo->isVisible());
        if (objeto == m_dialogo && encaixar && !m_aEncaixar) {
            m_aEncaixar = true;
            encaixarNaArea();
            m_aEncaixar = false;
        }
        return QObject::eventFilter(objeto, evento);
    }

private:
    // The main window's stack of screens, the area under its header. A pad or
    // a slip may belong to another dialog (the cash register): the search goes
    // up from window to window until it meets the main window.
    QRect areaDosEcras() const
    {
        for (QWidget *pai = m_dialogo->parentWidget(); pai; pai = pai->window()->parentWidget()) {
            auto *ecras = pai->window()->findChild<QWidget *>(QStringLiteral("pilhaEcras"));
            if (ecras)
                return ecras->isVisible() ? QRect(ecras->mapToGlobal(QPoint(0, 0)), ecras->size()) : QRect();
        }
        return QRect();
    }

    void encaixarNaArea()
    {
        const QRect area = areaDosEcras();
        if (!area.isValid())
            return;
        const QSize tamanho = m_dialogo->size().boundedTo(area.size());
        if (tamanho != m_dialogo->size()) {
            if (m_dialogo->minimumSize() == m_dialogo->maximumSize())
                m_dialogo->setFixedSize(tamanho);
            else
                m_dialogo->resize(tamanho);
        }
        QRect destino(QPoint(0, 0), m_dialogo->size());
        destino.moveCenter(area.center());
        m_dialogo->move(destino.topLeft());
    }

    QDialog *m_dialogo;
    bool m_aEncaixar = false;
};
}

void EncaixeDialogo::manterAbaixoDoCabecalho(QDialog *dialogo)
{
    dialogo->installEventFilter(new Encaixe(dialogo));
}
