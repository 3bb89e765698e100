#include "Dialogos.h"

#include "TextoQuebravel.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {
Dialogos::Executor &executorAtual()
{
    static Dialogos::Executor executor;
    return executor;
}

// The box's text copies as it shows, break marks and all, and a path pasted
// with them names no folder: what reaches the clipboard, or the selection a
// middle click pastes, is the text as it was given.
void tirarMarcasCopiadas(QClipboard::Mode modo)
{
    QClipboard *area = QGuiApplication::clipboard();
    const QString copiado = area->text(modo);
    const QString semMarcas = TextoQuebravel::semQuebras(copiado);
    if (semMarcas != copiado)
        area->setText(semMarcas, modo);
}

// The toolkit sizes a message box to its whole text when it is shown, however
// tall that is; this box then cuts its text to what the screen holds.
class CaixaNoEcra : public QMessageBox
{
public:
    CaixaNoEcra(Icon icone, const QString &titulo, const QString &texto, StandardButtons botoes, QWidget *pai)
        : QMessageBox(icone, titulo, QString(), botoes, pai)
    {
        // Texts from outside are shown as they are, never read as markup.
        setTextFormat(Qt::PlainText);
        setText(TextoQuebravel::comQuebras(texto));
        QClipboard *area = QGuiApplication::clipboard();
        connect(area, &QClipboard::dataChanged, this, [] { tirarMarcasCopiadas(QClipboard::Clipboard); });
        connect(area, &QClipboard::selectionChanged, this, [] { tirarMarcasCopiadas(QClipboard::Selection); });
    }

protected:
    void showEvent(QShowEvent *evento) override
    {
        QMessageBox::showEvent(evento); // sizes the box, then centres it over its parent
        if (!cortarAoEcra())
            return;
        adjustPosition(parentWidget());
        setAttribute(Qt::WA_Moved, false); // placed by the toolkit, not by us
    }

private:
    static QString inicio(const QString &texto, qsizetype n)
    {
        if (n > 0 && texto.at(n - 1).isHighSurrogate())
            --n;
        QString parte = TextoQuebravel::semQuebras(texto.left(n)).trimmed();
        return TextoQuebravel::comQuebras(parte + QStringLiteral("…"));
    }

    // The longest start of the text with which the box fits the screen. The
    // box is shown, so each new text sizes it again at once.
    bool cortarAoEcra()
    {
        const int alturaMaxima = screen()->availableGeometry().height() - (frameGeometry().height() - height());
        if (height() <= alturaMaxima)
            return false;
        const QString inteiro = text();
        qsizetype cabe = 0;
        qsizetype naoCabe = inteiro.size();
        while (naoCabe - cabe > 1) {
            const qsizetype meio = (cabe + naoCabe) / 2;
            setText(inicio(inteiro, meio));
            (height() <= alturaMaxima ? cabe : naoCabe) = meio;
        }
        setText(inicio(inteiro, cabe));
        return true;
    }
};

void mostrar(QWidget *pai, QMessageBox::Icon icone, const QString &titulo, const QString &texto)
{
    CaixaNoEcra caixa(icone, titulo, texto, QMessageBox::Ok, pai);
    Dialogos::executar(caixa);
}
} // namespace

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

// The second button's role makes it the answer to Escape and to the window's
// close button.
bool Dialogos::perguntar(QWidget *pai, const QString &titulo, const QString &texto, const Botao &sim,
                         const Botao &nao, bool simPorOmissao)
{
    CaixaNoEcra caixa(QMessageBox::Question, titulo, texto, QMessageBox::NoButton, pai);
    QPushButton *botaoSim = caixa.addButton(sim.texto, sim.papel);
    QPushButton *botaoNao = caixa.addButton(nao.texto, nao.papel);
    caixa.setDefaultButton(simPorOmissao ? botaoSim : botaoNao);
    executar(caixa);
    return caixa.clickedButton() == botaoSim;
}
