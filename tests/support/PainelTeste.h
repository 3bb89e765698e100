#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QPushButton;
class QWidget;
class DatabaseManager;
class MainWindow;

// Touch dialogs show their panel through a graphics scene, so the panel's
// widgets are not children of the dialog: these find them through the scene.
namespace PainelTeste {
QWidget *painel(QWidget &dialogo);
// The panel's button with exactly this text; fails the test when missing.
QPushButton *botao(QWidget &dialogo, const QString &texto);
// Texts of the panel's labels, top to bottom as created.
QStringList rotulos(QWidget &dialogo);
// Saves a picture of the dialog under the test's screenshot folder
// (VELMORANTE_CAPTURAS, when set).
void capturar(QWidget &dialogo, const QString &nome);
// The screenshot cases of a screen: columns "tamanho" (QSize) and "lingua",
// one row per size (1024x768, 1920x1080) and language (pt, en, nl).
void casosDeCaptura();
// The end of a screenshot's file name for a case, e.g. "1024x768_pt".
QString sufixoDeCaptura(const QSize &tamanho, const QString &lingua);

// The child of `pai` with this object name; warns when there is none.
template<typename T>
T *filho(const QObject &pai, const QString &nome)
{
    T *w = pai.findChild<T *>(nome);
    if (!w)
        qWarning("no child %s", qPrintable(nome));
    return w;
}
template<typename T>
T *filho(const QObject *pai, const QString &nome)
{
    return filho<T>(*pai, nome);
}
// The text of the label with this object name, as the operator reads it:
// without the marks where it may break.
QString textoDe(const QObject &pai, const QString &nome);
}

// The main window of a store shown at a display's size in one language, for
// the screenshots of what opens over it (its sheet, its room under the
// header); the language is Portuguese again once it goes.
class JanelaDeCaptura
{
public:
    JanelaDeCaptura(DatabaseManager *db, const QSize &tamanho, const QString &lingua);
    ~JanelaDeCaptura();
    // Shown and exposed.
    bool mostrada();
    MainWindow &janela() { return *m_janela; }

private:
    DatabaseManager *m_db;
    std::unique_ptr<MainWindow> m_janela;
};

// Starts a screenshot test fed by casosDeCaptura(): fetches `tamanho` and
// `lingua`, and skips the test when no screenshot folder is set.
#define INICIAR_CAPTURA()                                                                                           \
    QFETCH(QSize, tamanho);                                                                                        \
    QFETCH(QString, lingua);                                                                                       \
    if (qEnvironmentVariableIsEmpty("VELMORANTE_CAPTURAS"))                                                        \
        QSKIP("VELMORANTE_CAPTURAS is not set")
