#pragma once

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

// Answers the program's modal dialogs in tests. Each dialog that runs is
// recorded (class, title, text for message boxes, without the marks where it
// may break) and handled by the next queued action; with none queued it is
// rejected, as Escape would.
class GuiaoDialogos
{
public:
    struct Registo {
        QString classe;
        QString titulo;
        QString texto;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
    };
    using Acao = std::function<int(QDialog &)>;

    GuiaoDialogos();
    ~GuiaoDialogos();

    void seguinte(Acao acao);
    // Next message box: click the button with this text.
    void clicar(const QString &textoBotao);

    QList<Registo> registos() const { return m_registos; }
    Registo ultimo() const { return m_registos.isEmpty() ? Registo() : m_registos.last(); }
    int quantos() const { return m_registos.size(); }
    void limpar() { m_registos.clear(); }

    // Clicks the button of a message box whose text is `texto`.
    static int clicarBotao(QDialog &dialogo, const QString &texto);
    // What a script that goes through an act answers to a message box (a
    // question with Yes, any other closed) and to the till's amount pad (20,
    // with "Gás" for a reason where it asks one, confirmed), its result in
    // `resultado`; false for any other dialog, left to the caller.
    static bool responderCaixaOuValor(QDialog &dialogo, int &resultado);
    // The text a message box lays out, as the operator reads it (read as
    // markup, it is shorter than the text it was given); null when the dialog
    // is no message box.
    static QString textoMostrado(QDialog &dialogo);
    // The dialogs of `registos`, one a line: class, title and text.
    static QString descrever(const QList<Registo> &registos);
    // An action for a dialog of class D; any other dialog is rejected with a
    // warning.
    template<typename D>
    static Acao noDialogo(std::function<int(D &)> passo)
    {
        return [passo](QDialog &d) {
            auto *dialogo = qobject_cast<D *>(&d);
            if (!dialogo) {
                qWarning("expected a %s, got %s", D::staticMetaObject.className(), d.metaObject()->className());
                return int(QDialog::Rejected);
            }
            return passo(*dialogo);
        };
    }
    // A file dialog: picks `caminho`; notes the folder and filters it offered
    // when asked to.
    static Acao escolherFicheiro(const QString &caminho, QString *pasta = nullptr, QStringList *filtros = nullptr);

private:
    int executar(QDialog &dialogo);

    QQueue<Acao> m_acoes;
    QList<Registo> m_registos;
};
