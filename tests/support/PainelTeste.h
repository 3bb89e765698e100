#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;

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
}
