#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// Every modal dialog and message box runs through here, so tests can answer
// them without a person: a test installs a handler that inspects the dialog,
// drives it and returns its result.
namespace Dialogos {
using Executor = std::function<int(QDialog &)>;

int executar(QDialog &dialogo);
void definirExecutor(Executor executor); // an empty executor restores exec()

void informar(QWidget *pai, const QString &titulo, const QString &texto);
void avisar(QWidget *pai, const QString &titulo, const QString &texto);
void erroCritico(QWidget *pai, const QString &titulo, const QString &texto);
}
