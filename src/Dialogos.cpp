#include "Dialogos.h"

#include <QDialog>

namespace {
Dialogos::Executor &executorAtual()
{
    static Dialogos::Executor executor;
    return executor;
}

void mostrar(QWidget *pai, QMessageBox::Icon icone, const QString &titulo, const QString &texto)
{
    QMessageBox caixa(icone, titulo, texto, QMessageBox::Ok, pai);
    Dialogos::executar(caixa);
}
}

int Dialogos::executar(QDialog &dialogo)
{
    if (executorAtual())
        return executorAtual()(dialogo);
    return dialogo.exec();
}

void Dialogos::definirExecutor(Executor executor)
{
    executorAtual() = std::move(executor);
}

void Dialogos::informar(QWidget *pai, const QString &titulo, const QString &texto)
{
    mostrar(pai, QMessageBox::Information, titulo, texto);
}

void Dialogos::avisar(QWidget *pai, const QString &titulo, const QString &texto)
{
    mostrar(pai, QMessageBox::Warning, titulo, texto);
}

void Dialogos::erroCritico(QWidget *pai, const QString &titulo, const QString &texto)
{
    mostrar(pai, QMessageBox::Critical, titulo, texto);
}
