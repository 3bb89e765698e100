#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Every modal dialog and message box runs through here, so tests can answer
// them without a person: a test installs a handler that inspects the dialog,
// drives it and returns its result.
//
// Every message box and question is also built here, so each keeps within
// its screen whatever text it quotes: a long word (a path, an address, a
// name typed without blanks) breaks at the box's edge, and a text too tall
// for the screen is cut to what fits, ending in "…", so the buttons stay on
// screen. Until it is shown a box holds its whole text, break marks
// included (TextoQuebravel); a part of it copied leaves the marks behind.
namespace Dialogos {
using Executor = std::function<int(QDialog &)>;

int executar(QDialog &dialogo);
void definirExecutor(Executor executor); // an empty executor restores exec()

void informar(QWidget *pai, const QString &titulo, const QString &texto);
void avisar(QWidget *pai, const QString &titulo, const QString &texto);
void erroCritico(QWidget *pai, const QString &titulo, const QString &texto);

struct Botao {
    QString texto;
    QMessageBox::ButtonRole papel;
};
// A question with two buttons; true only when the first was clicked.
bool perguntar(QWidget *pai, const QString &titulo, const QString &texto, const Botao &sim, const Botao &nao,
               bool simPorOmissao);
}
