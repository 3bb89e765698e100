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
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

namespace {
const QChar RETICENCIAS(0x2026);

// Ignores the marks a text may carry where it may break.
QString limpo(QString texto)
{
    return texto.remove(QChar(0x200B));
}

// A shown text holds the long one: its start whole, or, shortened, what
// is left of it before the "…".
bool mostra(const QString &mostrado, const QString &texto)
{
    const QString visto = limpo(mostrado);
    // A text wrapped by hand: its lines joined again, at a blank or inside a word.
    const QString inicio = texto.left(20);
    if (QString(visto).remove(QLatin1Char('\n')).contains(inicio)
        || QString(visto).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(inicio))
        return true;
    for (const QString &linha : visto.split(QLatin1Char('\n'))) {
        // Shortened at its end, or at its start (a field's display keeps the end).
        const QString antes = linha.section(RETICENCIAS, 0, 0).trimmed();
        const QString depois = linha.section(RETICENCIAS, -1).trimmed();
        if (linha.contains(RETICENCIAS)
            && ((!antes.isEmpty() && texto.startsWith(antes)) || (!depois.isEmpty() && texto.endsWith(depois))))
            return true;
    }
    return false;
}

// The cells a view shows: a cell in a hidden row or column, or scrolled
// out of the viewport, is not on screen.
bool emVista(const QAbstractItemView *vista, const QString &texto)
{
    const QModelIndexList celulas = LarguraEcra::celulasMostradas(vista);
    return std::any_of(celulas.cbegin(), celulas.cend(), [&texto](const QModelIndex &celula) {
        return limpo(celula.data().toString()).contains(texto.left(20));
    });
}

bool emAbas(const QTabBar *barra, const QString &texto)
{
    for (int i = 0; i < barra->count(); ++i)
        if (barra->isTabVisible(i) && mostra(barra->tabText(i), texto))
            return true;
    return false;
}
} // namespace

void ContextoTextoLongo::assentar(QWidget *janela)
{
    int niveis = 0;
    for (QWidget *w : janela->findChildren<QWidget *>()) {
        int nivel = 0;
        for (QWidget *acima = w; acima != janela; acima = acima->parentWidget())
            ++nivel;
        niveis = std::max(niveis, nivel);
    }
    for (int passo = 0; passo <= niveis; ++passo)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

void ContextoTextoLongo::verificar(QWidget *janela, const QString &onde)
{
    assentar(janela);
    ++verificados;
    problemas << LarguraEcra::problemas(janela, ecra, onde);
    for (const QString &aba : LarguraEcra::abasEncurtadas(janela, texto))
        problemas << onde + QStringLiteral(": ") + aba;
    // With VELMORANTE_CAPTURAS set, a picture of what was checked, to look at.
    PainelTeste::capturar(*janela, QStringLiteral("%1_%2_%3_%4_%5x%6")
                                       .arg(QString(onde).replace(QLatin1Char(' '), QLatin1Char('-')))
                                       .arg(texto.size())
                                       .arg(QLatin1String(texto.count(QLatin1Char(' ')) > 1 ? "words" : texto.contains(QLatin1Char(' ')) ? "word-unbroken" : "unbroken"),
                                            idioma)
                                       .arg(ecra->size().width())
                                       .arg(ecra->size().height()));
}

bool ContextoTextoLongo::mostrarNoEcra(QWidget &janela)
{
    // A window kept from the case's previous run is shown again, and reads
    // this run's store.
    janela.hide();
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
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos << raiz;
    if (QWidget *painel = PainelTeste::painel(*raiz))
        todos << painel << painel->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(todos)) {
        // A text on a hidden page or in a hidden row never reaches the screen.
        if (!w->isVisible())
            continue;
        QString mostrado;
        if (auto *l = qobject_cast<QLabel *>(w))
            mostrado = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            mostrado = b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            mostrado = e->text();
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            mostrado = t->toPlainText();
        else if (auto *barra = qobject_cast<QTabBar *>(w)) {
            if (emAbas(barra, texto))
                return true;
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // A closed drop-down shows its chosen entry; the others only once opened.
            mostrado = c->currentText();
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            if (emVista(v, texto))
                return true;
        }
        if (mostra(mostrado, texto))
            return true;
    }
    return false;
}
