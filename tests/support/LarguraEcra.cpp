#include "LarguraEcra.h"

#include "PainelTeste.h"
#include "TextosInteiros.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>

namespace {
QString nomeDe(const QWidget *w)
{
    QString texto;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        texto = b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        texto = l->text();
    else if (auto *e = qobject_cast<const QLineEdit *>(w))
        texto = e->text();
    else if (auto *c = qobject_cast<const QComboBox *>(w))
        texto = c->currentText();
    texto = texto.left(40);
    return QStringLiteral("%1#%2 '%3'").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), texto);
}

bool ehControlo(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QTextEdit *>(w);
}

// The widgets a check looks at: those under `raiz`, and those of a panel
// that a touch dialog shows through its graphics scene.
QList<QWidget *> raizes(QWidget *raiz)
{
    QList<QWidget *> todas{raiz};
    for (QGraphicsView *vista : raiz->findChildren<QGraphicsView *>()) {
        if (!vista->isVisible())
            continue;
        if (QWidget *painel = PainelTeste::painel(*vista->window()))
            if (!todas.contains(painel))
                todas << painel;
    }
    return todas;
}

template<typename T>
QList<T *> visiveis(QWidget *raiz)
{
    QList<T *> lista;
    for (QWidget *r : raizes(raiz))
        for (T *w : r->findChildren<T *>())
            if (w->isVisibleTo(r) && w->isVisible())
                lista << w;
    return lista;
}

bool dentroDeRolagem(const QWidget *w, const QWidget *ate)
{
    for (const QWidget *p = w->parentWidget(); p && p != ate; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

QString textoSemMarcas(const QLabel *l)
{
    return l->textFormat() == Qt::PlainText || !Qt::mightBeRichText(l->text()) ? l->text() : QString();
}
} // namespace

QString LarguraEcra::textoLongo(int n, bool comEspacos)
{
    const QString palavras = QStringLiteral("Pratos do dia com acompanhamentos variados ");
    const QString corrido = QStringLiteral("Pratosdodiacomacompanhamentosvariados");
    const QString fonte = comEspacos ? palavras : corrido;
    QString texto;
    while (texto.size() < n - 3)
        texto += fonte;
    texto.truncate(n - 3);
    // A blank at the cut would lose the end marker to trimming.
    if (texto.endsWith(QLatin1Char(' ')))
        texto[texto.size() - 1] = QLatin1Char('x');
    return texto + QStringLiteral("FIM");
}

QStringList LarguraEcra::janelaForaDoEcra(QWidget *janela, QScreen *ecra)
{
    // The client area: the terminal runs full screen, without a frame. The
    // offscreen platform adds a frame of its own and may place the window
    // by either, so the screen is taken that much larger.
    const QRect moldura = janela->geometry();
    const QRect comFrame = janela->frameGeometry();
    const QMargins folga(moldura.left() - comFrame.left(), moldura.top() - comFrame.top(),
                         comFrame.right() - moldura.right(), comFrame.bottom() - moldura.bottom());
    const QRect area = ecra->geometry();
    if (moldura.width() <= area.width() && moldura.height() <= area.height() && (area + folga).contains(moldura))
        return {};
    return {QStringLiteral("window %1 at %2,%3 %4x%5 beyond screen %6x%7")
                .arg(nomeDe(janela)).arg(moldura.x() - area.x()).arg(moldura.y() - area.y())
                .arg(moldura.width()).arg(moldura.height()).arg(area.width()).arg(area.height())};
}

QStringList LarguraEcra::controlosCortados(QWidget *janela)
{
    QStringList cortados;
    for (QWidget *r : raizes(janela)) {
        for (QWidget *w : r->findChildren<QWidget *>()) {
            if (!ehControlo(w) || !w->isVisible() || w->width() <= 0)
                continue;
            // Each widget that holds it must hold it whole; inside a scroll
            // area it may stand above or below any of them (the scroll area
            // and what holds it too), as it can be scrolled to.
            for (QWidget *p = w->parentWidget(); p; p = p == r ? nullptr : p->parentWidget()) {
                const QRect caixa(w->mapTo(p, QPoint(0, 0)), w->size());
                const bool rolavel = qobject_cast<QAbstractScrollArea *>(p->parentWidget()) || dentroDeRolagem(w, r);
                const bool foraLado = caixa.left() < 0 || caixa.right() > p->width() - 1;
                const bool foraAltura = !rolavel && (caixa.top() < 0 || caixa.bottom() > p->height() - 1);
                if (foraLado || foraAltura) {
                    cortados << QStringLiteral("%1 at %2,%3 %4x%5 outside %6 %7x%8")
                                    .arg(nomeDe(w)).arg(caixa.x()).arg(caixa.y()).arg(caixa.width())
                                    .arg(caixa.height()).arg(nomeDe(p)).arg(p->width()).arg(p->height());
                    break;
                }
            }
        }
    }
    return cortados;
}

QStringList LarguraEcra::rolagemLateral(QWidget *janela)
{
    QStringList rolam;
    for (QAbstractScrollArea *area : visiveis<QAbstractScrollArea>(janela)) {
        if (qobject_cast<QGraphicsView *>(area))
            continue; // scales its panel to fit
        if (area->horizontalScrollBar()->maximum() > 0)
            rolam << QStringLiteral("%1 scrolls sideways by %2 px").arg(nomeDe(area))
                         .arg(area->horizontalScrollBar()->maximum());
    }
    return rolam;
}

QStringList LarguraEcra::abasForaDaBarra(QWidget *janela)
{
    QStringList fora;
    for (QTabBar *barra : visiveis<QTabBar>(janela)) {
        for (int i = 0; i < barra->count(); ++i) {
            const QRect aba = barra->tabRect(i);
            if (barra->isTabVisible(i) && (aba.left() < 0 || aba.right() > barra->width() - 1))
                fora << QStringLiteral("tab '%1' at %2 + %3 outside its bar %4").arg(barra->tabText(i).left(40))
                            .arg(aba.x()).arg(aba.width()).arg(barra->width());
        }
    }
    return fora;
}

QStringList LarguraEcra::rotulosQueTransbordam(QWidget *janela)
{
    QStringList transbordam;
    for (QLabel *l : visiveis<QLabel>(janela)) {
        const bool rico = !textoSemMarcas(l).size() && !l->text().isEmpty();
        if (l->text().isEmpty() || (!l->wordWrap() && !rico))
            continue;
        QTextDocument documento;
        documento.setDefaultFont(l->font());
        documento.setDocumentMargin(0);
        if (rico)
            documento.setHtml(l->text());
        else
            documento.setPlainText(l->text());
        QRect caixa = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
        // Beside a frame the label keeps half an "x" clear on the side it aligns to.
        const int recuo = l->indent() < 0 && l->frameWidth()
                              ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - l->margin()
                              : l->indent();
        const Qt::Alignment lado = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
        if (recuo > 0 && (lado & (Qt::AlignLeft | Qt::AlignRight)))
            caixa.setWidth(caixa.width() - recuo);
        if (l->wordWrap())
            documento.setTextWidth(caixa.width());
        const int largura = qCeil(documento.idealWidth());
        const int altura = qCeil(documento.size().height());
        if (largura > caixa.width() + 1 || altura > caixa.height() + 2)
            transbordam << QStringLiteral("%1 box %2x%3, text %4x%5").arg(nomeDe(l)).arg(caixa.width())
                               .arg(caixa.height()).arg(largura).arg(altura);
    }
    return transbordam;
}

QStringList LarguraEcra::cabecalhosCortados(QHeaderView *cabecalho)
{
    QStringList cortados;
    QFont letra = cabecalho->font();
    letra.setBold(true);
    const QFontMetrics medida(letra);
    for (int secao = 0; secao < cabecalho->count(); ++secao) {
        if (cabecalho->isSectionHidden(secao))
            continue;
        QStyleOptionHeader opcao;
        opcao.initFrom(cabecalho);
        opcao.section = secao;
        opcao.text = cabecalho->model()->headerData(secao, cabecalho->orientation()).toString();
        opcao.rect = QRect(cabecalho->sectionViewportPosition(secao), 0, cabecalho->sectionSize(secao),
                           cabecalho->height());
        const QRect caixa = cabecalho->style()->subElementRect(QStyle::SE_HeaderLabel, &opcao, cabecalho);
        const int precisa = medida.horizontalAdvance(opcao.text);
        if (caixa.width() < precisa - 1)
            cortados << QStringLiteral("header '%1' room %2, text %3").arg(opcao.text).arg(caixa.width()).arg(precisa);
    }
    return cortados;
}

QStringList LarguraEcra::colunasCortadas(QTableView *lista)
{
    QStringList cortadas;
    QHeaderView *cabecalho = lista->horizontalHeader();
    if (cabecalho->isVisible())
        cortadas << cabecalhosCortados(cabecalho);
    const int largura = lista->viewport()->width();
    for (int c = 0; c < cabecalho->count(); ++c) {
        if (lista->isColumnHidden(c))
            continue;
        const int inicio = cabecalho->sectionViewportPosition(c);
        if (inicio < 0 || inicio + lista->columnWidth(c) > largura)
            cortadas << QStringLiteral("%1 column %2 at %3 + %4, list %5").arg(nomeDe(lista)).arg(c).arg(inicio)
                            .arg(lista->columnWidth(c)).arg(largura);
    }
    if (lista->textElideMode() == Qt::ElideNone)
        cortadas << QStringLiteral("%1 cuts its cells without \"…\"").arg(nomeDe(lista));
    return cortadas;
}

QStringList LarguraEcra::problemas(QWidget *janela, QScreen *ecra, const QString &onde)
{
    QStringList todos = janelaForaDoEcra(janela, ecra) + controlosCortados(janela) + rolagemLateral(janela)
                        + abasForaDaBarra(janela) + rotulosQueTransbordam(janela);
    for (QWidget *r : raizes(janela))
        todos << textosCortados(r, QString());
    for (QTableView *lista : visiveis<QTableView>(janela))
        todos << colunasCortadas(lista);
    for (QString &linha : todos)
        linha.prepend(onde + QStringLiteral(": "));
    return todos;
}
