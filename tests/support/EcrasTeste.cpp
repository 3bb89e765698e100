#include "EcrasTeste.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

void EcrasTeste::prepararOffscreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // Read when the application starts, so it lives as long as the program.
    static QTemporaryFile configuracao;
    if (!configuracao.open()) {
        qWarning("EcrasTeste: no file for the screen list");
        return;
    }
    configuracao.write(R"({"screens": [
        {"name": "1024x768", "x": 0, "y": 0, "width": 1024, "height": 768},
        {"name": "1920x1080", "x": 1024, "y": 0, "width": 1920, "height": 1080}]})");
    configuracao.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configuracao.fileName().toLocal8Bit());
}

QScreen *EcrasTeste::ecra(const QSize &tamanho)
{
    for (QScreen *e : QGuiApplication::screens()) {
        if (e->geometry().size() == tamanho)
            return e;
    }
    return nullptr;
}

bool EcrasTeste::mostrarEm(QWidget &janela, QScreen *ecra)
{
    janela.setScreen(ecra);
    // With several screens a dialog without a parent opens on the pointer's.
    QCursor::setPos(ecra->geometry().center());
    janela.show();
    return QTest::qWaitForWindowExposed(&janela);
}
