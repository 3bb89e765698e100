/*
 * Finds layout faults in a window shown on a screen and returns each as one readable line: a
 * window beyond the screen, clipped controls, sideways scrolling, tabs past their bar, overflowing
 * or needlessly shortened labels, cut combo entries, table columns and headers, and wrapping cells
 * that show little. Each check searches the window plus the panels its visible graphics views
 * show, keeps only visible widgets, and returns an empty list when nothing is found. problemas
 * runs the window-wide checks together and prefixes every line with the caller's place.
 */
#include "LarguraEcra.h"

#include "ListaSemAlargar.h"
#include "PainelTeste.h"
#include "TextosInteiros.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsView>
#include <QHeaderView>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeView>

#include <algorithm>

namespace {
// Labels a widget in reports as class#objectName plus at most 40 characters of its text, taken
// from whichever of button, label, line edit or combo box it is; any other widget gets empty
// quotes.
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

// Only these kinds count as controls for the clipping check; labels and containers are not checked
// there.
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
    // The root comes first so its own widgets are always searched; a panel reached from several
    // views is added once.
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

// isVisibleTo(r) drops widgets hidden beneath their root, and isVisible also requires every
// ancestor up to the window to be showing.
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

// True when some ancestor of w strictly below `ate` is a scroll area; `ate` itself and anything
// above it are not examined.
bool dentroDeRolagem(const QWidget *w, const QWidget *ate)
{
    for (const QWidget *p = w->parentWidget(); p && p != ate; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// Empty for a label Qt would render as rich text, so an empty result with non-empty text marks
// markup; the checks use that to tell rich labels apart.
QString textoSemMarcas(const QLabel *l)
{
    return l->textFormat() == Qt::PlainText || !Qt::mightBeRichText(l->text()) ? l->text() : QString();
}

const QChar RETICENCIAS(0x2026);

// The horizontal row that holds `w` directly, if any.
QBoxLayout *linhaDe(QWidget *w)
{
    QWidget *pai = w->parentWidget();
    if (!pai || !pai->layout())
        return nullptr;
    // Breadth-first through the parent's layout and its nested layouts for the item holding w; the
    // layout found is returned only when it runs horizontally, so a widget in a vertical box or
    // grid yields null.
    QList<QLayout *> porVer{pai->layout()};
    while (!porVer.isEmpty()) {
        QLayout *layout = porVer.takeFirst();
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() == w) {
                auto *linha = qobject_cast<QBoxLayout *>(layout);
                const bool deitada = linha && (linha->direction() == QBoxLayout::LeftToRight
                                               || linha->direction() == QBoxLayout::RightToLeft);
                return deitada ? linha : nullptr;
            }
            if (item->layout())
                porVer << item->layout();
        }
    }
    return nullptr;
}

// The room of the row `linha` that no text uses, where one more character of
// the shortened label would fit: stretches grown past what they ask, and
// plain labels wider than their whole text.
QStringList espacoVazio(QBoxLayout *linha, const QLabel *encurtado)
{
    QStringList vazio;
    // One wide character's advance is the threshold: less spare room could not have shown another
    // character.
    const int folga = encurtado->fontMetrics().horizontalAdvance(QLatin1Char('W'));
    for (int i = 0; i < linha->count(); ++i) {
        QLayoutItem *item = linha->itemAt(i);
        if (QSpacerItem *espaco = item->spacerItem()) {
            // Example: a spacer hinting 20 px laid out at 80 px has 60 px more; with 'W' 11 px
            // wide, that is reported.
            const int aMais = espaco->geometry().width() - espaco->sizeHint().width();
            if (aMais > folga)
                vazio << QStringLiteral("a stretch of %1 px").arg(aMais);
            continue;
        }
        auto *l = qobject_cast<QLabel *>(item->widget());
        // Only visible, single-line, plain, non-empty labels other than the shortened one are
        // measured; wrapped, rich, already shortened or multi-line texts have no single advance to
        // compare with a box.
        if (!l || l == encurtado || !l->isVisible() || l->wordWrap() || l->text().isEmpty()
            || !textoSemMarcas(l).size() || l->text().contains(RETICENCIAS) || l->text().contains(QLatin1Char('\n')))
            continue;
        const int aMais = caixaDoTexto(l).width() - l->fontMetrics().horizontalAdvance(l->text());
        if (aMais > folga)
            vazio << QStringLiteral("%1 px beside '%2'").arg(aMais).arg(l->text().left(40));
    }
    return vazio;
}

// The text a view draws in a cell, and the room it has there.
struct Celula {
    QString texto;
    QFont letra;
    QRect caixa;
    // Width left for the text after margins and any icon; below zero for a very narrow cell.
    int espaco = 0;
};

Celula celula(const QAbstractItemView *vista, const QModelIndex &indice)
{
    Celula c;
    c.texto = indice.data(Qt::DisplayRole).toString();
    const QVariant letra = indice.data(Qt::FontRole);
    c.letra = letra.isValid() ? letra.value<QFont>() : vista->font();
    c.caixa = vista->visualRect(indice);
    // The view keeps a focus margin clear on both sides of a cell's text.
    const int margem = vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, vista) + 1;
    // Example: a 100 px cell with a focus margin metric of 2 gives margem 3 and 94 px; a 16 px
    // icon takes 16 + 6 more, leaving 72.
    c.espaco = c.caixa.width() - 2 * margem;
    if (!indice.data(Qt::DecorationRole).isNull())
        c.espaco -= vista->iconSize().width() + 2 * margem;
    return c;
}

bool quebraLinhas(const QAbstractItemView *vista)
{
    if (auto *tabela = qobject_cast<const QTableView *>(vista))
        return tabela->wordWrap();
    if (auto *lista = qobject_cast<const QListView *>(vista))
        return lista->wordWrap();
    if (auto *arvore = qobject_cast<const QTreeView *>(vista))
        return arvore->wordWrap();
    return false;
}

} // namespace

QModelIndexList LarguraEcra::celulasMostradas(const QAbstractItemView *vista)
{
    QModelIndexList mostradas;
    const QAbstractItemModel *modelo = vista->model();
    if (!modelo)
        return mostradas;
    // A hidden row or column has no box; a cell scrolled away has one
    // outside the viewport.
    const QRect area = vista->viewport()->rect();
    // Only rows and columns directly under the root index are visited; a tree's nested children
    // are not.
    for (int r = 0; r < modelo->rowCount(vista->rootIndex()); ++r)
        for (int c = 0; c < modelo->columnCount(vista->rootIndex()); ++c) {
            const QModelIndex indice = modelo->index(r, c, vista->rootIndex());
            // Cells covered by an index widget are left to the widget checks.
            if (vista->indexWidget(indice))
                continue;
            const QRect caixa = vista->visualRect(indice);
            if (caixa.isValid() && caixa.intersects(area))
                mostradas << indice;
        }
    return mostradas;
}

// Builds exactly n characters, for n of 3 or more, ending in FIM. Example n = 10 with blanks:
// 'Pratos ' fills 7, its trailing blank becomes 'x', giving 'PratosxFIM'.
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

// A short word, its blank, then an unbroken run, n characters in all for n of 8 or more since
// 'Sala ' takes 5: a wrapping layout can break only after the word.
QString LarguraEcra::palavraETextoCorrido(int n)
{
    return QStringLiteral("Sala ") + textoLongo(n - 5, false);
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
    // Example: with a 1 px frame each side, a 1024x768 client at 1,1 on a 1024x768 screen passes,
    // its right edge 1024 lying within the screen grown by 1 px; the size test still rejects
    // anything larger than the screen.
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
                // Once w sits under any scroll area below the root, the vertical test is off for
                // every holder; otherwise only for a holder whose parent is a scroll area.
                const bool rolavel = qobject_cast<QAbstractScrollArea *>(p->parentWidget()) || dentroDeRolagem(w, r);
                // Horizontal clipping counts regardless of scrolling; sideways scrolling is
                // reported by rolagemLateral.
                const bool foraLado = caixa.left() < 0 || caixa.right() > p->width() - 1;
                const bool foraAltura = !rolavel && (caixa.top() < 0 || caixa.bottom() > p->height() - 1);
                if (foraLado || foraAltura) {
                    cortados << QStringLiteral("%1 at %2,%3 %4x%5 outside %6 %7x%8")
                                    .arg(nomeDe(w)).arg(caixa.x()).arg(caixa.y()).arg(caixa.width())
                                    .arg(caixa.height()).arg(nomeDe(p)).arg(p->width()).arg(p->height());
                    // Only the first holder that clips is reported, so one control gives at most
                    // one line.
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
        // The horizontal bar's maximum is how far the content overflows the viewport, so any
        // positive value means content wider than shown.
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
            // Hidden tabs are ignored; a visible one must lie wholly within the bar's width.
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
        // A label counts as rich when textoSemMarcas drops its non-empty text; unwrapped plain
        // labels are skipped here.
        const bool rico = !textoSemMarcas(l).size() && !l->text().isEmpty();
        if (l->text().isEmpty() || (!l->wordWrap() && !rico))
            continue;
        QTextDocument documento;
        documento.setDefaultFont(l->font());
        // Zero margin so the laid-out size compares directly with the label's text box.
        documento.setDocumentMargin(0);
        if (rico)
            documento.setHtml(l->text());
        else
            documento.setPlainText(l->text());
        const QRect caixa = caixaDoTexto(l);
        // A wrapping label is laid out at its box width, so overflow shows as extra height or a
        // word wider than the box; an unwrapped rich label keeps its natural width.
        if (l->wordWrap())
            documento.setTextWidth(caixa.width());
        const int largura = qCeil(documento.idealWidth());
        const int altura = qCeil(documento.size().height());
        // One pixel of width and two of height are tolerated for rounding between the document and
        // the label's layout.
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
    // Texts are measured bold, so a section that would clip bold text is reported even when its
    // font is regular.
    letra.setBold(true);
    const QFontMetrics medida(letra);
    for (int secao = 0; secao < cabecalho->count(); ++secao) {
        if (cabecalho->isSectionHidden(secao))
            continue;
        QStyleOptionHeader opcao;
        opcao.initFrom(cabecalho);
        opcao.section = secao;
        opcao.text = cabecalho->model()->headerData(secao, cabecalho->orientation()).toString();
        // The section's rectangle in viewport coordinates lets the style return the label area
        // left inside its own margins.
        opcao.rect = QRect(cabecalho->sectionViewportPosition(secao), 0, cabecalho->sectionSize(secao),
                           cabecalho->height());
        const QRect caixa = cabecalho->style()->subElementRect(QStyle::SE_HeaderLabel, &opcao, cabecalho);
        const int precisa = medida.horizontalAdvance(opcao.text);
        // Example: a 60 px label area reports a 62 px text but not a 61 px one.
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
        // A visible column must start inside the viewport and end by its right edge; a column at
        // 300 of width 150 in a 400 px viewport ends at 450 and is reported.
        if (inicio < 0 || inicio + lista->columnWidth(c) > largura)
            cortadas << QStringLiteral("%1 column %2 at %3 + %4, list %5").arg(nomeDe(lista)).arg(c).arg(inicio)
                            .arg(lista->columnWidth(c)).arg(largura);
    }
    // With ElideNone a cut cell shows no ellipsis, so the view is reported once whatever its cells
    // hold.
    if (lista->textElideMode() == Qt::ElideNone)
        cortadas << QStringLiteral("%1 cuts its cells without \"…\"").arg(nomeDe(lista));
    cortadas << colunaQueNomeiaEncolhida(lista);
    return cortadas;
}

QStringList LarguraEcra::textosEncurtados(QWidget *janela)
{
    QStringList achados;
    for (QLabel *l : visiveis<QLabel>(janela)) {
        // A text of several lines may mark lines left out with "…": only a
        // one-line text is shortened to its room.
        if (l->wordWrap() || !textoSemMarcas(l).contains(RETICENCIAS) || l->text().contains(QLatin1Char('\n')))
            continue;
        const QFontMetrics medida = l->fontMetrics();
        const int espaco = caixaDoTexto(l).width();
        // Shortened to its mark alone, or a sign beside it: no word of the
        // text is left on either side (a field's display keeps its end).
        const QString resto = QString(l->text()).remove(RETICENCIAS);
        if (std::none_of(resto.cbegin(), resto.cend(), [](QChar letra) { return letra.isLetterOrNumber(); }))
            achados << QStringLiteral("%1 shortened to nothing in %2 px").arg(nomeDe(l)).arg(espaco);
        // One more character would have fitted: it shows less than its room allows.
        const int sobra = espaco - medida.horizontalAdvance(l->text());
        if (sobra > medida.horizontalAdvance(QLatin1Char('W')))
            achados << QStringLiteral("%1 shortened with %2 px of its room unused").arg(nomeDe(l)).arg(sobra);
        // Spare room elsewhere in the same horizontal row, stretches or loose labels, means the
        // layout could have given this label more.
        if (QBoxLayout *linha = linhaDe(l)) {
            const QStringList vazio = espacoVazio(linha, l);
            if (!vazio.isEmpty())
                achados << QStringLiteral("%1 shortened while its row keeps %2 empty").arg(nomeDe(l),
                                                                                          vazio.join(QStringLiteral(", ")));
        }
    }
    return achados;
}

QStringList LarguraEcra::celulasQueQuebram(QAbstractItemView *vista)
{
    QStringList achadas;
    if (!quebraLinhas(vista))
        return achadas;
    for (const QModelIndex &indice : celulasMostradas(vista)) {
        const Celula c = celula(vista, indice);
        const QFontMetrics medida(c.letra);
        // Skipped: explicit multi-line text, a row tall enough for two lines, and text that fits
        // its room, as none loses words to a break.
        if (c.texto.contains(QLatin1Char('\n')) || c.caixa.height() >= 2 * medida.lineSpacing()
            || medida.horizontalAdvance(c.texto) <= c.espaco)
            continue;
        // A row of one line breaks the text where a view that wraps breaks
        // it, and shows that first line alone: when it breaks at a blank
        // before a long word, most of the room stays empty.
        QTextLayout linhas(c.texto, c.letra);
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WordWrap);
        linhas.setTextOption(opcao);
        linhas.beginLayout();
        QTextLine primeira = linhas.createLine();
        primeira.setLineWidth(c.espaco);
        linhas.endLayout();
        // textLength counts the first line's characters including a trailing blank, hence the
        // trim. Example: if 'Sala' takes 30 px of a 200 px room, that is under 100 and reported.
        const QString mostrada = c.texto.left(primeira.textLength()).trimmed();
        if (medida.horizontalAdvance(mostrada) < c.espaco / 2)
            achadas << QStringLiteral("%1 cell %2,%3 '%4' wraps in one line of %5 px: shows '%6 …'")
                           .arg(nomeDe(vista)).arg(indice.row()).arg(indice.column()).arg(c.texto.left(40))
                           .arg(c.espaco).arg(mostrada);
    }
    return achadas;
}

// In each visible bar holding a tab whose text starts with nome's first 20 characters, finds other
// tabs whose text exceeds the style's text area by more than a pixel, reporting the named tab's
// width beside them.
QStringList LarguraEcra::abasEncurtadas(QWidget *janela, const QString &nome)
{
    QStringList achadas;
    for (QTabBar *barra : visiveis<QTabBar>(janela)) {
        QList<int> doNome;
        for (int i = 0; i < barra->count(); ++i)
            if (barra->tabText(i).startsWith(nome.left(20)))
                doNome << i;
        if (doNome.isEmpty())
            continue;
        for (int i = 0; i < barra->count(); ++i) {
            if (!barra->isTabVisible(i) || doNome.contains(i))
                continue;
            QStyleOptionTab opcao;
            opcao.initFrom(barra);
            opcao.rect = barra->tabRect(i);
            opcao.text = barra->tabText(i);
            opcao.shape = barra->shape();
            opcao.icon = barra->tabIcon(i);
            opcao.iconSize = barra->iconSize();
            opcao.documentMode = barra->documentMode();
            const QRect caixa = barra->style()->subElementRect(QStyle::SE_TabBarTabText, &opcao, barra);
            const int precisa = barra->fontMetrics().horizontalAdvance(opcao.text);
            if (precisa > caixa.width() + 1)
                achadas << QStringLiteral("tab '%1' shortened to %2 px beside the stored name's tab of %3 px")
                               .arg(opcao.text.left(40)).arg(opcao.rect.width())
                               .arg(barra->tabRect(doNome.first()).width());
        }
    }
    return achadas;
}

QStringList LarguraEcra::listasCortadas(QWidget *janela)
{
    QStringList cortadas;
    for (QComboBox *lista : visiveis<QComboBox>(janela)) {
        // That list elides its chosen entry itself; an editable one scrolls its field.
        if (dynamic_cast<ListaSemAlargar *>(lista) || lista->isEditable() || lista->currentText().isEmpty())
            continue;
        QStyleOptionComboBox opcao;
        opcao.initFrom(lista);
        opcao.currentText = lista->currentText();
        opcao.editable = false;
        opcao.frame = lista->hasFrame();
        // SC_ComboBoxEditField is the area the style leaves for the chosen text beside the arrow;
        // text more than one pixel wider is cut.
        const QRect campo = lista->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField,
                                                           lista);
        const int precisa = lista->fontMetrics().horizontalAdvance(opcao.currentText);
        if (precisa > campo.width() + 1)
            cortadas << QStringLiteral("%1 cuts its chosen entry without \"…\": room %2, text %3").arg(nomeDe(lista))
                            .arg(campo.width()).arg(precisa);
    }
    return cortadas;
}

QStringList LarguraEcra::colunaQueNomeiaEncolhida(QTableView *lista)
{
    QHeaderView *cabecalho = lista->horizontalHeader();
    // When several visible columns stretch, the last one is taken as the column that names the
    // row.
    int esticada = -1;
    for (int c = 0; c < cabecalho->count(); ++c)
        if (!lista->isColumnHidden(c) && cabecalho->sectionResizeMode(c) == QHeaderView::Stretch)
            esticada = c;
    if (esticada < 0)
        return {};
    // The columns whose text is cut: they gave way.
    QList<int> cederam;
    for (const QModelIndex &indice : celulasMostradas(lista)) {
        const Celula c = celula(lista, indice);
        // A column is counted once, on its first shown cell wider than its room by more than a
        // pixel.
        if (!cederam.contains(indice.column()) && QFontMetrics(c.letra).horizontalAdvance(c.texto) > c.espaco + 1)
            cederam << indice.column();
    }
    // Nothing is reported unless the stretched column is itself cut.
    if (!cederam.contains(esticada))
        return {};
    QStringList achadas;
    const int largura = lista->columnWidth(esticada);
    // Any cut column over 2 px wider than the stretched one is reported, which never includes the
    // stretched column itself; with it at 120 px, a cut column of 123 px is reported, 122 px is
    // not.
    for (int c : std::as_const(cederam))
        if (lista->columnWidth(c) > largura + 2)
            achadas << QStringLiteral("%1 column %2 keeps %3 px while the column that names the row, %4, is cut "
                                      "to %5 px").arg(nomeDe(lista)).arg(c).arg(lista->columnWidth(c)).arg(esticada)
                           .arg(largura);
    return achadas;
}

QStringList LarguraEcra::problemas(QWidget *janela, QScreen *ecra, const QString &onde)
{
    // The window-wide checks run first, then cell wrapping per view, textosCortados per root, and
    // column checks per table.
    QStringList todos = janelaForaDoEcra(janela, ecra) + controlosCortados(janela) + rolagemLateral(janela)
                        + abasForaDaBarra(janela) + rotulosQueTransbordam(janela)
                        + textosEncurtados(janela) + listasCortadas(janela);
    for (QAbstractItemView *vista : visiveis<QAbstractItemView>(janela))
        todos << celulasQueQuebram(vista);
    for (QWidget *r : raizes(janela))
        todos << textosCortados(r, QString());
    for (QTableView *lista : visiveis<QTableView>(janela))
        todos << colunasCortadas(lista);
    // Each line gets the caller's place label, so reports from several windows or states stay
    // distinguishable.
    for (QString &linha : todos)
        linha.prepend(onde + QStringLiteral(": "));
    return todos;
}
