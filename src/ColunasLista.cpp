#include "ColunasLista.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <numeric>

namespace {
const char *const PROP_ESTICADA = "colunasListaEsticada";
const char *const PROP_PRINCIPAL = "colunasListaPrincipal";
const char *const NOME_VIGIA = "colunasListaVigia";

void aplicarEsticada(QTableView *tabela, int esticada)
{
    QHeaderView *cabecalho = tabela->horizontalHeader();
    cabecalho->setSectionResizeMode(QHeaderView::Interactive);
    cabecalho->setSectionResizeMode(esticada, QHeaderView::Stretch);
    for (int c = 0; c < cabecalho->count(); ++c) {
        if (c != esticada)
            cabecalho->resizeSection(c, std::max(cabecalho->defaultSectionSize(), cabecalho->sectionSizeHint(c)));
    }
}

// The largest width w such that the columns, each at min(quer, max(w, minimo)),
// fit in `livre`; each column at its minimum when not even that fits.
QList<int> repartir(const QList<int> &quer, const QList<int> &minimos, int livre)
{
    auto larguras = [&](int limite) {
        QList<int> r;
        for (int i = 0; i < quer.size(); ++i)
            r << std::min(quer.at(i), std::max(limite, minimos.at(i)));
        return r;
    };
    auto soma = [](const QList<int> &l) { return std::accumulate(l.cbegin(), l.cend(), 0); };
    if (soma(quer) <= livre)
        return quer;
    int baixo = 0;
    int alto = *std::max_element(quer.cbegin(), quer.cend());
    while (baixo < alto) {
        const int meio = (baixo + alto + 1) / 2;
        if (soma(larguras(meio)) <= livre)
            baixo = meio;
        else
            alto = meio - 1;
    }
    return larguras(baixo);
}

// The widest widget of the column's cells: a button has no "…" to end in.
int larguraDosWidgets(const QTableView *tabela, int coluna)
{
    int largura = 0;
    for (int linha = 0; linha < tabela->model()->rowCount(); ++linha)
        if (const QWidget *w = tabela->indexWidget(tabela->model()->index(linha, coluna)))
            largura = std::max(largura, w->sizeHint().width());
    return largura;
}

// Every column, `principal` among them, asks for its contents; when they do
// not all fit, the widest give way first, down to what `principal` then gets
// and no further, so the column that names the row is never the narrowest of
// those cut. `principal` takes what the others leave.
void aplicarAoConteudo(QTableView *tabela, int principal)
{
    QHeaderView *cabecalho = tabela->horizontalHeader();
    const QAbstractItemView *vista = tabela; // public there
    QList<int> colunas, quer, minimos;
    int livre = tabela->viewport()->width();
    for (int c = 0; c < cabecalho->count(); ++c) {
        if (tabela->isColumnHidden(c))
            continue;
        // A column its screen fixed (a row's button, measured with the cell's
        // padding) keeps its width.
        if (cabecalho->sectionResizeMode(c) == QHeaderView::Fixed) {
            livre -= cabecalho->sectionSize(c);
            continue;
        }
        colunas << c;
        minimos << std::max(cabecalho->sectionSizeHint(c), larguraDosWidgets(tabela, c));
        quer << std::max(minimos.last(), vista->sizeHintForColumn(c));
    }
    const QList<int> larguras = repartir(quer, minimos, livre);
    for (int i = 0; i < colunas.size(); ++i) {
        const bool esticada = colunas.at(i) == principal;
        cabecalho->setSectionResizeMode(colunas.at(i), esticada ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (!esticada)
            cabecalho->resizeSection(colunas.at(i), larguras.at(i));
    }
}

// Applies the list's rule again when its width, its header texts or its
// header's font change: a list built before it is shown takes the font of its
// window's style sheet only then, and its headers measured earlier would be
// cut.
class Vigia : public QObject
{
public:
    explicit Vigia(QTableView *tabela) : QObject(tabela), m_tabela(tabela)
    {
        setObjectName(QString::fromLatin1(NOME_VIGIA));
        // A row is one line high: a cell that wrapped would break "Cozinha"
        // and a long word apart at the blank and show "Cozinha …" alone.
        tabela->setWordWrap(false);
        tabela->viewport()->installEventFilter(this);
        tabela->horizontalHeader()->installEventFilter(this);
        connect(tabela->model(), &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation o) {
                    if (o == Qt::Horizontal)
                        aplicar();
                });
    }
    void aplicar()
    {
        const QVariant esticada = m_tabela->property(PROP_ESTICADA);
        if (esticada.isValid())
            aplicarEsticada(m_tabela, esticada.toInt());
        const QVariant principal = m_tabela->property(PROP_PRINCIPAL);
        if (principal.isValid())
            aplicarAoConteudo(m_tabela, principal.toInt());
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (objeto == m_tabela->horizontalHeader()) {
            if (evento->type() == QEvent::FontChange)
                aplicar();
        } else if (evento->type() == QEvent::Resize && m_tabela->property(PROP_PRINCIPAL).isValid()) {
            aplicar();
        }
        return false;
    }

private:
    QTableView *m_tabela;
};

Vigia *vigia(QTableView *tabela)
{
    if (QObject *v = tabela->findChild<QObject *>(QString::fromLatin1(NOME_VIGIA), Qt::FindDirectChildrenOnly))
        return static_cast<Vigia *>(v);
    return new Vigia(tabela);
}
} // namespace

// The last rule asked for is the list's.
void ColunasLista::esticarUma(QTableView *tabela, int esticada)
{
    tabela->setProperty(PROP_PRINCIPAL, QVariant());
    tabela->setProperty(PROP_ESTICADA, esticada);
    vigia(tabela)->aplicar();
}

void ColunasLista::ajustarAoConteudo(QTableView *tabela, int principal)
{
    tabela->setProperty(PROP_ESTICADA, QVariant());
    tabela->setProperty(PROP_PRINCIPAL, principal);
    vigia(tabela)->aplicar();
}
