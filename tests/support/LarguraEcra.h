#pragma once

#include <QModelIndexList>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QHeaderView;
class QScreen;
class QTableView;
class QWidget;

// What a stored or typed text of any length must never do to a screen: make
// a window larger than the terminal's screen, push a button or a field out of
// its window or cut it, make a list scroll sideways, show a text cut without
// "…", or shorten a text to less than its room allows, or while room of its
// row stays empty. Each finding is one line that says where.
namespace LarguraEcra {
// A text of `n` characters, in words or in one unbroken run, whose last
// characters differ from its first, so a cut end shows.
QString textoLongo(int n, bool comEspacos);
// The same length as a short word, a blank and one unbroken run: a view
// that wraps at the blank shows the word alone.
QString palavraETextoCorrido(int n);

// Everything below, on the shown window `janela` (a main window, a page's
// frame or a dialog) as it stands on `ecra`. `onde` prefixes each line.
QStringList problemas(QWidget *janela, QScreen *ecra, const QString &onde);

// The window, with its frame, larger than the screen or not wholly on it.
QStringList janelaForaDoEcra(QWidget *janela, QScreen *ecra);
// Shown buttons and fields not wholly inside their window, or cut sideways by
// a widget that holds them (cut from above or below only by a scroll area,
// which can be scrolled).
QStringList controlosCortados(QWidget *janela);
// Shown lists and scroll areas that can be scrolled sideways.
QStringList rolagemLateral(QWidget *janela);
// Tabs of a shown tab bar that stand outside it: a long title pushes the
// others off, and the bar scrolls.
QStringList abasForaDaBarra(QWidget *janela);
// Shown wrapped or rich labels whose text does not fit their box (a long
// unbroken word runs past its edge).
QStringList rotulosQueTransbordam(QWidget *janela);
// Sections of a shown list's header whose text is cut, and columns that stand
// outside the list's visible width.
QStringList colunasCortadas(QTableView *lista);
QStringList cabecalhosCortados(QHeaderView *cabecalho);
// A list's text cut in the column that names its row (the stretched one)
// while a wider column is cut too: the widest give way first.
QStringList colunaQueNomeiaEncolhida(QTableView *lista);
// One-line cells of a view that wraps its text: a cell of a short word and a
// long one shows the short word alone, and most of its room stays empty.
QStringList celulasQueQuebram(QAbstractItemView *vista);
// Shown one-line labels shortened with "…" to nothing, to less than their
// room allows, or while their row keeps room empty.
QStringList textosEncurtados(QWidget *janela);
// Tabs shortened in a bar that holds a tab named `nome`, a stored name:
// the stored names give way first, the program's own words stay whole.
QStringList abasEncurtadas(QWidget *janela, const QString &nome);
// Closed drop-down lists whose chosen entry is cut without "…".
QStringList listasCortadas(QWidget *janela);

// The cells a view shows, row by row: none of a hidden row or column, none
// scrolled out of its viewport, none under a widget of its own.
QModelIndexList celulasMostradas(const QAbstractItemView *vista);
}
