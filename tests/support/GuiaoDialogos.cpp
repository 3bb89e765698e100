/*
 * Scripts the dialogs a test's code opens. While an instance lives, Dialogos runs each dialog
 * through executar, which records it and answers it with the next queued action, or rejects it
 * when no action is left. Actions run in the order queued, one per dialog, so they must be queued
 * before the code that opens the dialogs.
 */
#include "GuiaoDialogos.h"

#include "CaixaValorDialog.h"
#include "Dialogos.h"
#include "I18n.h"
#include "PainelTeste.h"
#include "TextoQuebravel.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

GuiaoDialogos::GuiaoDialogos()
{
    Dialogos::definirExecutor([this](QDialog &d) { return executar(d); });
}

GuiaoDialogos::~GuiaoDialogos()
{
    // Clears the executor, so dialogs opened later no longer reach this object.
    Dialogos::definirExecutor({});
}

void GuiaoDialogos::seguinte(Acao acao)
{
    m_acoes.enqueue(std::move(acao));
}

void GuiaoDialogos::clicar(const QString &textoBotao)
{
    seguinte([textoBotao](QDialog &d) { return clicarBotao(d, textoBotao); });
}

QString GuiaoDialogos::textoMostrado(QDialog &dialogo)
{
    auto *rotulo = dialogo.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    // Null for anything but a message box with its label; empty, not null, when no selection gives
    // any text.
    if (!qobject_cast<QMessageBox *>(&dialogo) || !rotulo)
        return QString();
    // Read back through a selection of all of it, the longest there is.
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Tries the label's source length first, then shorter ranges, so the first non-empty selection
    // is the longest.
    for (int n = int(rotulo->text().size()); n > 0; --n) {
        rotulo->setSelection(0, n);
        if (!rotulo->selectedText().isEmpty())
            return TextoQuebravel::semQuebras(rotulo->selectedText());
    }
    return QStringLiteral("");
}

QString GuiaoDialogos::descrever(const QList<Registo> &registos)
{
    QStringList linhas;
    for (const Registo &r : registos)
        linhas << r.classe + " | " + r.titulo + " | " + r.texto;
    return linhas.join('\n');
}

bool GuiaoDialogos::responderCaixaOuValor(QDialog &dialogo, int &resultado)
{
    if (auto *caixa = qobject_cast<QMessageBox *>(&dialogo)) {
        // Only a question is answered by clicking the translated yes button; other boxes answer
        // Accepted without a click.
        resultado = caixa->icon() == QMessageBox::Question ? clicarBotao(dialogo, t("app.sim"))
                                                            : int(QDialog::Accepted);
        return true;
    }
    auto *pad = qobject_cast<CaixaValorDialog *>(&dialogo);
    // Other dialogs return false and leave `resultado` untouched.
    if (!pad)
        return false;
    // Keys 2 then 0, an amount of 20, and fills the panel's text field if there is one, before
    // confirming.
    pad->teclaDigito(2);
    pad->teclaDigito(0);
    // The panel sits in a scene of its own.
    if (QWidget *painel = PainelTeste::painel(*pad); painel && painel->findChild<QLineEdit *>())
        painel->findChild<QLineEdit *>()->setText(QStringLiteral("Gás"));
    PainelTeste::botao(*pad, t("caixa.confirmar"))->click();
    resultado = pad->result();
    return true;
}

int GuiaoDialogos::clicarBotao(QDialog &dialogo, const QString &texto)
{
    auto *caixa = qobject_cast<QMessageBox *>(&dialogo);
    if (!caixa) {
        qWarning("GuiaoDialogos: %s is not a message box", dialogo.metaObject()->className());
        return QDialog::Rejected;
    }
    for (QAbstractButton *b : caixa->buttons()) {
        // The first button whose text matches exactly is clicked, and the answer is the box's
        // result after that click.
        if (b->text() == texto) {
            b->click();
            return caixa->result();
        }
    }
    qWarning("GuiaoDialogos: no button '%s'", qPrintable(texto));
    return QDialog::Rejected;
}

GuiaoDialogos::Acao GuiaoDialogos::escolherFicheiro(const QString &caminho, QString *pasta, QStringList *filtros)
{
    return noDialogo<QFileDialog>([=](QFileDialog &dialogo) {
        // The pointers are captured by value and written only when the dialog runs, so they must
        // outlive it.
        if (pasta)
            *pasta = dialogo.directory().absolutePath();
        if (filtros)
            *filtros = dialogo.nameFilters();
        dialogo.selectFile(caminho);
        return int(QDialog::Accepted);
    });
}

int GuiaoDialogos::executar(QDialog &dialogo)
{
    Registo r;
    r.classe = QString::fromLatin1(dialogo.metaObject()->className());
    r.titulo = dialogo.windowTitle();
    if (auto *caixa = qobject_cast<QMessageBox *>(&dialogo)) {
        r.texto = TextoQuebravel::semQuebras(caixa->text());
        r.icone = caixa->icon();
    }
    // Recorded before any action runs, so a dialog answered by rejection is still listed.
    m_registos.append(r);
    if (m_acoes.isEmpty())
        return QDialog::Rejected;
    return m_acoes.dequeue()(dialogo);
}
