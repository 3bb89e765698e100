#pragma once

class QTableView;

// How a list shares its width among its columns, so that a stored text (no
// length limit: a physical keyboard or the central store brings any) never
// pushes a column out of the list nor makes it scroll sideways. A cell is one
// line: a long text shows as much as its column allows and ends in "…".
namespace ColunasLista {
// Column `esticada` takes the spare width; every other column keeps the
// header's default width, widened only to its own header where that would be
// cut (in bold, "Super User" needs a few pixels more than the default). Done
// again whenever the header's texts or font change, as in another language or
// once the list is shown under its window's style sheet.
void esticarUma(QTableView *tabela, int esticada);

// Each column fits its contents while the list has the room. When it has
// not, the widest give way first, never below their own header nor the
// widgets in their cells (a row's button), and never below what column
// `principal` then gets: the column that names the row is never the
// narrowest of those cut, and it takes what the others leave. With
// `principal` -1 every column fits its contents that way and none takes the
// rest. Done again whenever the list's visible width changes; call it again
// after the list is filled.
void ajustarAoConteudo(QTableView *tabela, int principal);
}
