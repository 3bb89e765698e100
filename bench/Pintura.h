#pragma once

#include "Medicao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextStream>
#include <QWidget>
#include <cstdlib>

// Whether the target, or anything inside it, has been painted since the last
// reset: the whole of a window's dirty region is painted in one pass, so the
// first paint event means the pass has run.
class VigiaPintura : public QObject
{
public:
    explicit VigiaPintura(QWidget *alvo) : m_alvo(alvo) { qApp->installEventFilter(this); }
    ~VigiaPintura() override { qApp->removeEventFilter(this); }

    void preparar() { m_pintado = false; }
    // Runs the event loop until the target has been painted.
    void esperar()
    {
        QElapsedTimer limite;
        limite.start();
        while (!m_pintado) {
            QCoreApplication::processEvents();
            if (limite.elapsed() > 5000) {
                QTextStream(stderr) << "velmorante-bench: nothing was painted within 5 s" << Qt::endl;
                std::exit(2);
            }
        }
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint && objeto->isWidgetType()
            && (objeto == m_alvo || m_alvo->isAncestorOf(static_cast<QWidget *>(objeto))))
            m_pintado = true;
        return false;
    }

private:
    QWidget *m_alvo;
    bool m_pintado = false;
};

// Times an operation up to the paint it causes in `alvo`.
template <typename F>
void cronometrarPintura(Medicao &m, QWidget *alvo, F &&operacao)
{
    VigiaPintura vigia(alvo);
    vigia.preparar();
    m.cronometrar([&] {
        operacao();
        vigia.esperar();
    });
}

// Lets posted events and deferred deletions run.
inline void assentar()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
