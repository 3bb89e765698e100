#include "CasosTextoLongo.h"

#include "EcrasTeste.h"
#include "LarguraEcra.h"
#include "PainelTeste.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

namespace {
// Ignores the marks a text may carry where it may break.
QString limpo(QString texto)
{
    return texto.remove(QChar(0x200B));
}

bool emModelo(const QAbstractItemModel *modelo, const QString &inicio)
{
    if (!modelo)
        return false;
    for (int r = 0; r < modelo->rowCount(); ++r)
        for (int c = 0; c < modelo->columnCount(); ++c)
            if (limpo(modelo->index(r, c).data().toString()).contains(inicio))
                return true;
    return false;
}
} // namespace

void ContextoTextoLongo::verificar(QWidget *janela, const QString &onde)
{
    QCoreApplication::processEvents();
    ++verificados;
    problemas << LarguraEcra::problemas(janela, ecra, onde);
    // With VELMORANTE_CAPTURAS set, a picture of what was checked, to look at.
    PainelTeste::capturar(*janela, QStringLiteral("%1_%2_%3_%4_%5x%6")
                                       .arg(QString(onde).replace(QLatin1Char(' '), QLatin1Char('-')))
                                       .arg(texto.size())
                                       .arg(QLatin1String(texto.contains(QLatin1Char(' ')) ? "words" : "unbroken"),
                                            idioma)
                                       .arg(ecra->size().width())
                                       .arg(ecra->size().height()));
}

bool ContextoTextoLongo::mostrarNoEcra(QWidget &janela)
{
    janela.setGeometry(ecra->geometry());
    if (!EcrasTeste::mostrarEm(janela, ecra))
        return false;
    QCoreApplication::processEvents();
    return true;
}

GuiaoDialogos::Acao ContextoTextoLongo::verificarDialogo(const QString &onde, GuiaoDialogos::Acao depois)
{
    return [this, onde, depois](QDialog &dialogo) {
        if (!dialogo.parentWidget())
            dialogo.setScreen(ecra);
        dialogo.show();
        if (!QTest::qWaitForWindowExposed(&dialogo))
            problemas << onde + QStringLiteral(": the dialog was not shown");
        verificar(&dialogo, onde);
        return depois ? depois(dialogo) : int(QDialog::Rejected);
    };
}

bool ContextoTextoLongo::textoPresente(QWidget *raiz) const
{
    const QString inicio = texto.left(20);
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos << raiz;
    if (QWidget *painel = PainelTeste::painel(*raiz))
        todos << painel << painel->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(todos)) {
        QString mostrado;
        if (auto *l = qobject_cast<QLabel *>(w))
            mostrado = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            mostrado = b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            mostrado = e->text();
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            mostrado = t->toPlainText();
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (emModelo(c->model(), inicio))
                return true;
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            if (emModelo(v->model(), inicio))
                return true;
        }
        if (limpo(mostrado).contains(inicio))
            return true;
    }
    return false;
}
