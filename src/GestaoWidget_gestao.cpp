// The back-office pages of the management window: dashboard, documents with
// their second copy, and the sales reports.
#include "GestaoWidget.h"

#include "ColunasLista.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "FolhasGestao.h"
#include "I18n.h"
#include "Impressao.h"
#include "ReceiptDialog.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Card look shared by the five figure cards and the card of today's receipts; each card's child
// labels override it with their own transparent style.
const QString ESTILO_CARTAO = QStringLiteral("background: #1f2937; border: 1px solid #374151; border-radius: 10px;");
const QString ESTILO_ROTULO_DATA = QStringLiteral("color: #d1d5db; background: transparent; font-size: 13px;");
const QString ESTILO_CAIXA =
    QStringLiteral("QCheckBox { color: #d1d5db; background: transparent; font-size: 13px; }");
const QString ESTILO_NOTA_ONTEM =
    QStringLiteral("color: #6b7280; font-size: 11px; background: transparent; border: none;");
const QString ESTILO_DATA = QStringLiteral(
    "QDateEdit { background: #1f2937; border: 1px solid #374151; border-radius: 6px; color: #f3f4f6; "
    "padding: 6px 10px; font-size: 13px; }");
const QString ESTILO_BOTAO_RELATORIO = QStringLiteral(
    "QPushButton { background: #1f2937; border: 1px solid #374151; color: #d1d5db; border-radius: 6px; "
    "font-size: 13px; padding: 0 12px; }"
    "QPushButton:hover { background: #374151; }"
    "QPushButton:checked { background: #7c5a10; border: 1px solid #f59e0b; color: #f3f4f6; font-weight: bold; }");
// Dates go to the database queries in this ISO form and come back in it on each day of the per-day
// report. The screen form below is used by the date fields and by the printed period and day
// headings.
const QString FORMATO_DATA_ISO = QStringLiteral("yyyy-MM-dd");
const QString FORMATO_DATA_ECRA = QStringLiteral("dd/MM/yyyy");
// Fixed value passed next to the period to both report reads. The table and the per-day printout
// therefore query the same set.
const int POSTO = 1;

// Kinds of report: button and title key, the headers, and how many of the
// first columns hold names and codes, which break on paper; the others hold
// rates, counts, quantities and amounts, which print whole beside them.
struct TipoRelatorio
{
    // Translation key of the kind, used for its button and for the printed title.
    const char *chave;
    // Translation keys of the headers, in column order. Their count sets how many columns the
    // table has for this kind.
    QList<const char *> cabecalhos;
    // Cells whose column index is below this value print plain. The rest get the whole-value
    // class. For example, the item report has 2: code and name may break, while quantity and total
    // do not.
    int colunasDeNome;
};

// Looks up a report kind by button id. The id is clamped, so 7 returns the operator kind at index
// 3 and -1 returns the VAT kind.
const TipoRelatorio &tipoRelatorio(int id)
{
    static const TipoRelatorio tipos[] = {
        {"gestao.rel_iva", {"gestao.rel_col_taxa", "gestao.rel_col_base", "gestao.rel_col_iva", "gestao.rel_col_total"}, 0},
        {"gestao.rel_pagamento", {"gestao.rel_col_metodo", "gestao.rel_col_ndocs", "gestao.rel_col_total"}, 1},
        {"gestao.rel_artigos",
         {"gestao.rel_col_codigo", "gestao.col_artigo", "gestao.rel_col_qtd", "gestao.rel_col_total"},
         2},
        {"gestao.rel_operador", {"gestao.rel_col_operador", "gestao.rel_col_ndocs", "gestao.rel_col_total"}, 1},
    };
    return tipos[qBound(0, id, 3)];
}

// Month and day names in the calendar follow the operator's language; the
// field itself keeps one date format.
void traduzirCampoData(QDateEdit *campo)
{
    // Tolerates null so the retranslation methods can call it before their page has been built.
    if (!campo)
        return;
    campo->setLocale(I18n::localeAtual());
    // The popup calendar is a widget of its own and does not follow the field's locale by itself,
    // so it is set to the same one.
    campo->calendarWidget()->setLocale(campo->locale());
}

QDateEdit *criarCampoData(const QDate &data)
{
    // Created without a parent; the layout it is added to takes ownership.
    auto *campo = new QDateEdit(data);
    campo->setCalendarPopup(true);
    campo->setDisplayFormat(FORMATO_DATA_ECRA);
    campo->setStyleSheet(ESTILO_DATA);
    traduzirCampoData(campo);
    // The window's light text would sit on the calendar's white row of day
    // names: that row takes a dark ground.
    QTextCharFormat diasDaSemana;
    diasDaSemana.setForeground(QColor(QStringLiteral("#d1d5db")));
    diasDaSemana.setBackground(QColor(QStringLiteral("#1f2937")));
    campo->calendarWidget()->setHeaderTextFormat(diasDaSemana);
    return campo;
}

QFrame *criarSeparador(const QString &cor)
{
    auto *linha = new QFrame;
    // A one-pixel rule, used under the receipts title and between receipt rows.
    linha->setFixedHeight(1);
    linha->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cor));
    return linha;
}

QTableWidgetItem *celulaDireita(const QString &texto)
{
    auto *item = new QTableWidgetItem(texto);
    // Right alignment makes amounts in a column line up on their last digit.
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Quantities keep their decimals (0.350 kg is not 0); a whole one stays whole.
QString textoQuantidade(double quantidade)
{
    // A fixed Portuguese locale gives a decimal comma whatever the operator's language.
    static const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    // Rounding to three places first drops binary noise before the shortest form is taken. For
    // example, 0.34999999 becomes 0.35 and prints "0,35", and 2.0 prints "2".
    return pt.toString(std::round(quantidade * 1000.0) / 1000.0, 'f', QLocale::FloatingPointShortest);
}

QString resumoRelatorio(const RelatorioVendas &relatorio)
{
    // Document count and total of a report. Shown above the report table and printed under each
    // report block.
    return t(QStringLiteral("gestao.rel_resumo"),
             {{QStringLiteral("n"), QString::number(relatorio.nDocs)},
              {QStringLiteral("total"), GestaoWidget::eur(relatorio.totValor)}});
}
} // namespace

// ---- Dashboard ----

QWidget *GestaoWidget::criarCartao(const QString &titulo, QLabel *&valor, QLabel **extra, QLabel *&lblTitulo)
{
    // The new labels are handed back through the reference parameters, so the caller's members
    // point at them. When `extra` is non-null, a small note label goes under the value; only the
    // today's-sales card asks for one.
    auto *cartao = new QWidget;
    cartao->setStyleSheet(ESTILO_CARTAO);
    auto *layout = new QVBoxLayout(cartao);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(6);
    lblTitulo = new QLabel(titulo);
    lblTitulo->setWordWrap(true); // five cards share the width of a small screen
    lblTitulo->setStyleSheet(QStringLiteral("color: #9ca3af; font-size: 11px; font-weight: bold; letter-spacing: .5px; "
                                            "background: transparent; border: none;"));
    // A dash stands in the value until carregarDashboard writes the figure.
    valor = new QLabel(QStringLiteral("—"));
    valor->setStyleSheet(QStringLiteral("color: #f3f4f6; font-size: 26px; font-weight: bold; background: transparent; "
                                        "border: none;"));
    layout->addWidget(lblTitulo);
    layout->addWidget(valor);
    if (extra) {
        *extra = new QLabel;
        (*extra)->setStyleSheet(ESTILO_NOTA_ONTEM);
        layout->addWidget(*extra);
    }
    return cartao;
}

// Builds the row of five cards and, under it, the receipts card. Its rows layout is kept as a
// member so preencherRecebimentos can rebuild it on each load. This must run before
// carregarDashboard, which writes to the card labels.
QWidget *GestaoWidget::construirDashboard()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    auto *cartoes = new QHBoxLayout;
    cartoes->setSpacing(14);
    cartoes->addWidget(criarCartao(t(QStringLiteral("gestao.kpi_vendas_hoje")), lblVendasHoje, &lblVsOntem,
                                   lblTituloVendasHoje));
    cartoes->addWidget(criarCartao(t(QStringLiteral("gestao.kpi_docs_hoje")), lblDocsHoje, nullptr, lblTituloDocsHoje));
    cartoes->addWidget(criarCartao(t(QStringLiteral("gestao.kpi_vendas_mes")), lblVendasMes, nullptr, lblTituloVendasMes));
    cartoes->addWidget(criarCartao(t(QStringLiteral("gestao.kpi_mesas_abertas")), lblMesasAbertas, nullptr,
                                   lblTituloMesasAbertas));
    cartoes->addWidget(criarCartao(t(QStringLiteral("gestao.kpi_artigos_ativos")), lblArtigosAtivos, nullptr,
                                   lblTituloArtigosAtivos));
    // Fixed object names, unlike the visible texts, do not change with the language, so the labels
    // can be found by name.
    lblVendasHoje->setObjectName(QStringLiteral("lblVendasHoje"));
    lblVsOntem->setObjectName(QStringLiteral("lblVsOntem"));
    lblDocsHoje->setObjectName(QStringLiteral("lblDocsHoje"));
    lblVendasMes->setObjectName(QStringLiteral("lblVendasMes"));
    lblMesasAbertas->setObjectName(QStringLiteral("lblMesasAbertas"));
    lblArtigosAtivos->setObjectName(QStringLiteral("lblArtigosAtivos"));
    layout->addLayout(cartoes);

    cartaoRecebimentos = new QWidget;
    cartaoRecebimentos->setStyleSheet(ESTILO_CARTAO);
    auto *layoutCartao = new QVBoxLayout(cartaoRecebimentos);
    layoutCartao->setContentsMargins(18, 14, 18, 14);
    layoutCartao->setSpacing(8);
    lblTituloRecebimentos = new QLabel(t(QStringLiteral("gestao.recebimentos_hoje")));
    lblTituloRecebimentos->setStyleSheet(QStringLiteral("color: #9ca3af; font-size: 12px; font-weight: bold; "
                                                        "letter-spacing: .5px; background: transparent; border: none;"));
    layoutCartao->addWidget(lblTituloRecebimentos);
    layoutCartao->addWidget(criarSeparador(QStringLiteral("#374151")));
    // The receipt rows live in their own transparent container with its own layout, so the card's
    // background shows through while rows are swapped.
    auto *linhas = new QWidget;
    linhas->setObjectName(QStringLiteral("linhasRecebimentos"));
    linhas->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    layoutRecebimentos = new QVBoxLayout(linhas);
    layoutRecebimentos->setContentsMargins(0, 0, 0, 0);
    layoutRecebimentos->setSpacing(0);
    layoutCartao->addWidget(linhas);
    layout->addWidget(cartaoRecebimentos);
    layout->addStretch();
    return pagina;
}

void GestaoWidget::carregarDashboard()
{
    // lblVendasHoje stands for all the card labels, because construirDashboard creates them
    // together. Without the page or a database, nothing is read.
    if (!lblVendasHoje || !db)
        return;
    // One read gives every figure on the page.
    const GestaoStats s = db->gestaoEstatisticas();
    lblVendasHoje->setText(eur(s.vendasHoje));
    lblDocsHoje->setText(QString::number(s.docsHoje));
    lblVendasMes->setText(eur(s.vendasMes));
    lblMesasAbertas->setText(QString::number(s.mesasAbertas));
    lblArtigosAtivos->setText(QString::number(s.artigosAtivos));
    preencherComparacaoOntem(s.vendasHoje, s.vendasOntem);
    preencherRecebimentos(s.porMetodo);
}

void GestaoWidget::preencherComparacaoOntem(double hoje, double ontem)
{
    // With no sale yesterday there is no base for a percentage. The grey note style is also set
    // again, which replaces the green or red left by an earlier load.
    if (ontem <= 0) {
        lblVsOntem->setText(t(QStringLiteral("gestao.sem_dados_ontem")));
        lblVsOntem->setStyleSheet(ESTILO_NOTA_ONTEM);
        return;
    }
    // For example, hoje 150 and ontem 120 give +25, shown as ▲ 25; hoje 90 gives -25, shown as ▼
    // 25. Only the rounded absolute value is printed.
    const double pct = (hoje - ontem) / ontem * 100.0;
    // An unchanged day counts as a rise and shows the green up arrow.
    const bool subiu = pct >= 0;
    lblVsOntem->setText(t(QStringLiteral("gestao.vs_ontem"),
                          {{QStringLiteral("seta"), subiu ? QStringLiteral("▲") : QStringLiteral("▼")},
                           {QStringLiteral("pct"), QString::number(static_cast<long long>(std::round(std::abs(pct))))},
                           {QStringLiteral("valor"), eur(ontem)}}));
    lblVsOntem->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: bold; background: transparent; "
                                             "border: none;")
                                  .arg(subiu ? QStringLiteral("#27ae60") : QStringLiteral("#c0392b")));
}

void GestaoWidget::preencherRecebimentos(const QList<MetodoPagamento> &metodos)
{
    // Empties the layout from the front until takeAt returns null. Each widget, separators
    // included, is deleted later rather than at once, and each layout item is deleted now.
    while (QLayoutItem *item = layoutRecebimentos->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // No payments today leaves a single note in place of the rows.
    if (metodos.isEmpty()) {
        auto *vazio = new QLabel(t(QStringLiteral("gestao.sem_vendas_hoje")));
        vazio->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 13px; background: transparent; border: none; "
                                            "padding: 8px 0;"));
        layoutRecebimentos->addWidget(vazio);
        return;
    }
    for (int i = 0; i < metodos.size(); ++i) {
        // Separators go only between rows, so three methods give two separators.
        if (i > 0)
            layoutRecebimentos->addWidget(criarSeparador(QStringLiteral("#2b3648")));
        const MetodoPagamento &m = metodos.at(i);
        auto *linha = new QWidget;
        linha->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        auto *layout = new QHBoxLayout(linha);
        layout->setContentsMargins(0, 9, 0, 9);
        // A payment without a method name shows a dash instead of an empty label.
        auto *nome = new QLabel(m.metodo.isEmpty() ? QStringLiteral("—") : m.metodo);
        nome->setStyleSheet(QStringLiteral("color: #d1d5db; font-size: 14px; background: transparent; border: none;"));
        auto *valor = new QLabel(eur(m.total) + QStringLiteral("   ·   ")
                                 + t(QStringLiteral("gestao.docs_count"), {{QStringLiteral("n"), m.n}}));
        valor->setStyleSheet(QStringLiteral("color: #f59e0b; font-size: 14px; font-weight: bold; "
                                            "background: transparent; border: none;"));
        layout->addWidget(nome);
        layout->addStretch();
        layout->addWidget(valor);
        layoutRecebimentos->addWidget(linha);
    }
}

// ---- Documents ----

QWidget *GestaoWidget::construirDocumentos()
{
    // Builds the documents page: a date field and two buttons over a seven-column list. Changing
    // the date reloads the list. The buttons and a double click act on the selected row.
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto *topo = new QHBoxLayout;
    lblDataDocumentos = new QLabel(t(QStringLiteral("gestao.data_label")));
    lblDataDocumentos->setStyleSheet(ESTILO_ROTULO_DATA);
    const QDate hoje = QDate::currentDate();
    dataDocumentos = criarCampoData(hoje);
    dataDocumentos->setObjectName(QStringLiteral("dataDocumentos"));
    QTextCharFormat destaque;
    destaque.setBackground(QColor(QStringLiteral("#f59e0b")));
    destaque.setForeground(QColor(QStringLiteral("#111827")));
    destaque.setFontWeight(700);
    // Today is marked in the popup calendar, using the date taken once when the page is built.
    dataDocumentos->calendarWidget()->setDateTextFormat(hoje, destaque);
    btnVerDetalhe = new QPushButton(t(QStringLiteral("gestao.ver_detalhe")));
    btnVerDetalhe->setObjectName(QStringLiteral("btnVerDetalhe"));
    btnVerDetalhe->setStyleSheet(FolhasGestao::CSS_BTN);
    btnSegundaVia = new QPushButton(t(QStringLiteral("gestao.segunda_via")));
    btnSegundaVia->setObjectName(QStringLiteral("btnSegundaVia"));
    btnSegundaVia->setStyleSheet(FolhasGestao::CSS_BTN);
    topo->addWidget(lblDataDocumentos);
    topo->addWidget(dataDocumentos);
    topo->addStretch();
    topo->addWidget(btnVerDetalhe);
    topo->addWidget(btnSegundaVia);
    layout->addLayout(topo);

    // Seven columns: reference, time, customer, tax number, payment, total and state. Their
    // headers are not set here but by the retraduzirGestao call below, so one place keeps them.
    tabelaDocumentos = new QTableWidget(0, 7);
    tabelaDocumentos->setObjectName(QStringLiteral("tabelaDocumentos"));
    tabelaDocumentos->setStyleSheet(FolhasGestao::CSS_TABELA);
    tabelaDocumentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelaDocumentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabelaDocumentos->setSelectionMode(QAbstractItemView::SingleSelection);
    tabelaDocumentos->verticalHeader()->hide();
    // No column follows its contents while the table fills: each new cell
    // would measure the whole column again.
    tabelaDocumentos->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(tabelaDocumentos, 1);
    // Every label that method touches is checked for null, so calling it while only some pages
    // exist is fine.
    retraduzirGestao();

    // Both the button and a double click on a row open the same detail.
    connect(dataDocumentos, &QDateEdit::dateChanged, this, &GestaoWidget::carregarDocumentos);
    connect(btnVerDetalhe, &QPushButton::clicked, this, &GestaoWidget::verDocumentoSel);
    connect(btnSegundaVia, &QPushButton::clicked, this, &GestaoWidget::reimprimirDocumentoSel);
    connect(tabelaDocumentos, &QTableWidget::cellDoubleClicked, this, &GestaoWidget::verDocumentoSel);
    return pagina;
}

void GestaoWidget::carregarDocumentos()
{
    if (!tabelaDocumentos || !db)
        return;
    // Setting the row count up front trims leftover rows from a busier day; setItem then replaces
    // each cell of the rows kept.
    const QList<DocGestao> docs = db->gestaoDocumentos(dataDocumentos->date().toString(FORMATO_DATA_ISO));
    tabelaDocumentos->setRowCount(docs.size());
    for (int r = 0; r < docs.size(); ++r) {
        const DocGestao &d = docs.at(r);
        // The reference reads type, series and number. The document id rides in the first cell's
        // user data, so detail and reprint take it from the row without parsing this text.
        auto *ref = new QTableWidgetItem(QStringLiteral("%1 %2/%3").arg(d.docType, d.docSerie).arg(d.numero));
        ref->setData(Qt::UserRole, d.id);
        tabelaDocumentos->setItem(r, 0, ref);
        tabelaDocumentos->setItem(r, 1, new QTableWidgetItem(d.hDoc));
        tabelaDocumentos->setItem(r, 2, new QTableWidgetItem(d.nomeCf));
        tabelaDocumentos->setItem(r, 3, new QTableWidgetItem(d.contribuinte));
        tabelaDocumentos->setItem(r, 4, new QTableWidgetItem(d.desFormPag));
        tabelaDocumentos->setItem(r, 5, celulaDireita(eur(d.totValor)));
        auto *estado = new QTableWidgetItem(t(d.anulado ? QStringLiteral("gestao.doc_anulado")
                                                        : QStringLiteral("gestao.doc_normal")));
        // Cancelled documents show in red, the others in green.
        estado->setForeground(QColor(d.anulado ? QStringLiteral("#c0392b") : QStringLiteral("#27ae60")));
        tabelaDocumentos->setItem(r, 6, estado);
    }
    // Filled, every column is sized once to its texts, within the list; the
    // customer's takes the rest.
    ColunasLista::ajustarAoConteudo(tabelaDocumentos, 2);
}

void GestaoWidget::verDocumentoSel()
{
    // currentRow is -1 when nothing is selected, and the operator is told to pick a document.
    const int linha = tabelaDocumentos->currentRow();
    if (linha < 0) {
        Dialogos::informar(this, t(QStringLiteral("gestao.detalhe_titulo")), t(QStringLiteral("gestao.selecionar_doc")));
        return;
    }
    // carregarDocumentos sets column 0 on every row it fills, so the selected row has this cell.
    const QTableWidgetItem *celula = tabelaDocumentos->item(linha, 0);
    const QString ref = celula->text();
    // Without a database the dialog still opens, with an empty table.
    const QList<DocLinhaGestao> linhas = db ? db->gestaoLinhasDoc(celula->data(Qt::UserRole).toInt())
                                            : QList<DocLinhaGestao>();

    // The dialog lives on the stack and runs modally; the widgets created below belong to it
    // through its layout and go with it.
    QDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("dialogoDetalheDocumento"));
    dialogo.setWindowTitle(t(QStringLiteral("gestao.documento_titulo"), {{QStringLiteral("ref"), ref}}));
    dialogo.setMinimumWidth(480);
    dialogo.setStyleSheet(QStringLiteral("QDialog { background: #111827; } QLabel { color: #d1d5db; }"));
    auto *layout = new QVBoxLayout(&dialogo);
    layout->setContentsMargins(18, 18, 18, 14);
    auto *titulo = new QLabel(ref);
    titulo->setStyleSheet(QStringLiteral("color: #f59e0b; font-size: 16px; font-weight: bold; background: transparent;"));
    layout->addWidget(titulo);

    auto *tabela = new QTableWidget(linhas.size(), 4);
    tabela->setHorizontalHeaderLabels({t(QStringLiteral("gestao.col_artigo")), t(QStringLiteral("gestao.col_qtd")),
                                       t(QStringLiteral("gestao.col_preco")), t(QStringLiteral("gestao.col_total_maiusc"))});
    tabela->setStyleSheet(FolhasGestao::CSS_TABELA);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->verticalHeader()->hide();
    // A long item name wraps at whole words instead of losing its end: the
    // figures take only the room they need and each row grows to its name.
    QHeaderView *colunas = tabela->horizontalHeader();
    colunas->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int coluna = 1; coluna < 4; ++coluna)
        colunas->setSectionResizeMode(coluna, QHeaderView::ResizeToContents);
    tabela->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int r = 0; r < linhas.size(); ++r) {
        const DocLinhaGestao &l = linhas.at(r);
        tabela->setItem(r, 0, new QTableWidgetItem(l.designacao));
        // Quantities are centred and keep their decimals, as textoQuantidade formats them.
        auto *qtd = new QTableWidgetItem(textoQuantidade(l.quantidade));
        qtd->setTextAlignment(Qt::AlignCenter);
        tabela->setItem(r, 1, qtd);
        tabela->setItem(r, 2, celulaDireita(eur(l.precoUnit)));
        tabela->setItem(r, 3, celulaDireita(eur(l.valor)));
    }
    layout->addWidget(tabela, 1);

    auto *botoes = new QDialogButtonBox;
    botoes->setStyleSheet(FolhasGestao::CSS_BTN);
    // The only button is Close, which rejects the dialog.
    botoes->addButton(t(QStringLiteral("comum.fechar")), QDialogButtonBox::RejectRole);
    connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(botoes);
    Dialogos::executar(dialogo);
}

void GestaoWidget::reimprimirDocumentoSel()
{
    const int linha = tabelaDocumentos->currentRow();
    if (linha < 0) {
        Dialogos::informar(this, t(QStringLiteral("gestao.segunda_via_titulo")), t(QStringLiteral("gestao.selecionar_doc")));
        return;
    }
    // Without a database, nothing happens once a row is selected.
    if (!db)
        return;
    const int docId = tabelaDocumentos->item(linha, 0)->data(Qt::UserRole).toInt();
    QList<ItemComanda> itens;
    QString mesaNome;
    QString erro;
    // The read fills the items, table name and error text through the out parameters. When it
    // fails, the warning shows the database's message, or a generic one if the message is empty.
    const VendaResult venda = db->prepararReimpressao(docId, itens, mesaNome, erro);
    if (!venda.ok) {
        Dialogos::avisar(this, t(QStringLiteral("gestao.segunda_via_titulo")),
                         erro.isEmpty() ? t(QStringLiteral("gestao.erro_reimprimir")) : erro);
        return;
    }
    // The receipt is shown modally, with this window as parent, and is deleted later once closed.
    // Afterwards the list is read again, so it reflects the database after the reprint.
    auto *recibo = new ReceiptDialog(mesaNome, QString(), itens, venda, this);
    Dialogos::executar(*recibo);
    recibo->deleteLater();
    carregarDocumentos();
}

// ---- Reports ----

QWidget *GestaoWidget::construirRelatorios()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto *periodo = new QHBoxLayout;
    const QDate hoje = QDate::currentDate();
    lblRelDe = new QLabel(t(QStringLiteral("gestao.rel_de")));
    lblRelDe->setObjectName(QStringLiteral("lblRelDe"));
    lblRelDe->setStyleSheet(ESTILO_ROTULO_DATA);
    // Start of the current month: on the 17th, addDays(1 - 17) steps back 16 days to the 1st.
    relDe = criarCampoData(hoje.addDays(1 - hoje.day()));
    relDe->setObjectName(QStringLiteral("relDe"));
    lblRelAte = new QLabel(t(QStringLiteral("gestao.rel_ate")));
    lblRelAte->setStyleSheet(ESTILO_ROTULO_DATA);
    relAte = criarCampoData(hoje);
    relAte->setObjectName(QStringLiteral("relAte"));
    periodo->addWidget(lblRelDe);
    periodo->addWidget(relDe);
    periodo->addWidget(lblRelAte);
    periodo->addWidget(relAte);
    periodo->addStretch();
    layout->addLayout(periodo);

    auto *tipos = new QHBoxLayout;
    // Exclusive group with ids 0 to 3, the same ids tipoRelatorio and relatorioAtual use. A click
    // emits idClicked, which switches the kind.
    grupoRelatorio = new QButtonGroup(this);
    grupoRelatorio->setExclusive(true);
    for (int id = 0; id < 4; ++id) {
        auto *botao = new QPushButton(t(QString::fromLatin1(tipoRelatorio(id).chave)));
        botao->setObjectName(QStringLiteral("btnRelatorio%1").arg(id));
        botao->setCheckable(true);
        botao->setFixedHeight(34);
        botao->setStyleSheet(ESTILO_BOTAO_RELATORIO);
        // Called again after each retranslation in retraduzirRelatorios, when the button text
        // changes.
        reservarNegrito(botao);
        grupoRelatorio->addButton(botao, id);
        botoesRelatorio.append(botao);
        tipos->addWidget(botao);
    }
    // The VAT kind starts checked.
    botoesRelatorio.first()->setChecked(true);
    tipos->addStretch();
    layout->addLayout(tipos);

    auto *acoes = new QHBoxLayout;
    lblRelResumo = new QLabel;
    lblRelResumo->setObjectName(QStringLiteral("lblRelResumo"));
    lblRelResumo->setStyleSheet(QStringLiteral("color: #f59e0b; background: transparent; font-size: 13px; font-weight: bold;"));
    chkRelResumido = new QCheckBox(t(QStringLiteral("gestao.rel_resumido")));
    chkRelResumido->setObjectName(QStringLiteral("chkRelResumido"));
    // Checked, the printout uses the totals already read for the screen. Unchecked, it reads each
    // day of the period when printing.
    chkRelResumido->setChecked(true);
    chkRelResumido->setStyleSheet(ESTILO_CAIXA + FolhasGestao::CSS_CAIXA_VISIVEL);
    btnRelImprimir = new QPushButton(t(QStringLiteral("gestao.rel_imprimir")));
    btnRelImprimir->setObjectName(QStringLiteral("btnRelImprimir"));
    btnRelImprimir->setStyleSheet(FolhasGestao::CSS_BTN);
    acoes->addWidget(lblRelResumo);
    acoes->addStretch();
    acoes->addWidget(chkRelResumido);
    acoes->addWidget(btnRelImprimir);
    layout->addLayout(acoes);

    tabelaRelatorio = new QTableWidget;
    tabelaRelatorio->setObjectName(QStringLiteral("tabelaRelatorio"));
    tabelaRelatorio->setStyleSheet(FolhasGestao::CSS_TABELA);
    tabelaRelatorio->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelaRelatorio->setSelectionMode(QAbstractItemView::NoSelection);
    tabelaRelatorio->verticalHeader()->hide();
    layout->addWidget(tabelaRelatorio, 1);

    // Either date rereads the database. A kind button only refills from the figures already held.
    connect(relDe, &QDateEdit::dateChanged, this, &GestaoWidget::carregarRelatorios);
    connect(relAte, &QDateEdit::dateChanged, this, &GestaoWidget::carregarRelatorios);
    connect(grupoRelatorio, &QButtonGroup::idClicked, this, &GestaoWidget::selecionarRelatorio);
    connect(btnRelImprimir, &QPushButton::clicked, this, &GestaoWidget::imprimirRelatorioClicado);
    return pagina;
}

// The page shows what could be read; once filled, it names the disk that
// kept the rest.
void GestaoWidget::carregarRelatorios()
{
    // Only runs once the page's date fields exist and a database is set.
    if (!db || !relDe || !relAte)
        return;
    // The table is filled even after a failed read, showing what was returned, and the warning
    // comes after.
    const bool lido = lerRelatorio();
    preencherTabelaRelatorioAtual();
    if (!lido)
        avisarLeituraFalhada(relatorioFalha);
}

bool GestaoWidget::lerRelatorio()
{
    // Cleared first so an earlier failure's text cannot be reported for this read.
    relatorioFalha.clear();
    // The result is kept in relatorioLido so printing knows whether the figures shown are
    // complete.
    relatorioLido = db->relatorioVendas(relDe->date().toString(FORMATO_DATA_ISO),
                                        relAte->date().toString(FORMATO_DATA_ISO), POSTO, relatorioDados,
                                        relatorioFalha);
    return relatorioLido;
}

void GestaoWidget::selecionarRelatorio(int id)
{
    // No read here: every kind is cut from the same relatorioDados.
    relatorioAtual = id;
    preencherTabelaRelatorioAtual();
}

QStringList GestaoWidget::cabecalhosRelatorio() const
{
    QStringList cabecalhos;
    // Headers are translated on each call, so they follow a change of language.
    for (const char *chave : tipoRelatorio(relatorioAtual).cabecalhos)
        cabecalhos << t(QString::fromLatin1(chave));
    return cabecalhos;
}

// The cell texts of the current kind, shared by the table and the printout.
QList<QStringList> GestaoWidget::linhasRelatorio(const RelatorioVendas &relatorio) const
{
    QList<QStringList> linhas;
    switch (relatorioAtual) {
    case 0:
        // VAT kind: the rate with two decimals and a percent sign, then base, VAT and their sum.
        // For example, base 100.00 and VAT 23.00 give a total of 123.00.
        for (const CaixaPorIva &iva : relatorio.resumoIva)
            linhas.append({QString::number(iva.taxa, 'f', 2) + QLatin1Char('%'), eur(iva.base), eur(iva.iva),
                           eur(iva.base + iva.iva)});
        break;
    case 1:
        for (const CaixaPorMetodo &m : relatorio.porMetodo)
            linhas.append({m.metodo, QString::number(m.n), eur(m.total)});
        break;
    case 2:
        for (const CaixaVendaArtigo &a : relatorio.vendasArtigos)
            linhas.append({a.codigo, a.designacao, QString::number(a.qtd, 'f', 3), eur(a.valor)});
        break;
    default:
        for (const RelatorioPorOperador &o : relatorio.vendasOperador)
            linhas.append({o.operador, QString::number(o.n), eur(o.total)});
        break;
    }
    return linhas;
}

void GestaoWidget::preencherTabelaRelatorioAtual()
{
    if (!tabelaRelatorio)
        return;
    lblRelResumo->setText(resumoRelatorio(relatorioDados));
    const QStringList cabecalhos = cabecalhosRelatorio();
    const QList<QStringList> linhas = linhasRelatorio(relatorioDados);
    // clear drops the items and the headers, and the column count then follows the kind: 4 columns
    // for VAT and items, 3 for payment and operator.
    tabelaRelatorio->clear();
    tabelaRelatorio->setColumnCount(cabecalhos.size());
    tabelaRelatorio->setHorizontalHeaderLabels(cabecalhos);
    tabelaRelatorio->setRowCount(linhas.size());
    for (int r = 0; r < linhas.size(); ++r) {
        for (int c = 0; c < linhas.at(r).size(); ++c)
            tabelaRelatorio->setItem(r, c, new QTableWidgetItem(linhas.at(r).at(c)));
    }
    // Filled, every column is sized to its texts, so none keeps a width an
    // earlier kind left; the item and operator reports give the rest of the
    // width to their names. A long name or code ends in "…" rather than push
    // the other columns out of the list.
    const int nome = relatorioAtual == 2 ? 1 : relatorioAtual == 3 ? 0 : -1;
    ColunasLista::ajustarAoConteudo(tabelaRelatorio, nome);
}

// Every text goes in escaped: item names and labels come from outside. Qt
// lays a long table out in more than its rows' time (3,000 rows took 15
// times 300): the rows go in tables of a few hundred, one after the other,
// which the page layout prints as one table. `umValorPorLinha` prints each
// row as its values one under the other, each beside its heading, the first
// shaded as the headings are: on a 58 mm roll four amounts side by side
// ("€1 129 171,05") do not fit even at 7 pt.
QString GestaoWidget::gerarHtmlBlocoRelatorio(const RelatorioVendas &relatorio, bool umValorPorLinha) const
{
    // Rows per HTML table. For 450 rows, the table is closed and reopened at rows 200 and 400,
    // giving blocks of 200, 200 and 50.
    constexpr int LINHAS_POR_TABELA = 200;
    const QString tabela = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='4' border='1' "
                                          "style='border-collapse:collapse;'>");
    const QString sombra = QStringLiteral(" style='background:#eee;'");
    const QStringList cabecalhos = cabecalhosRelatorio();
    // value() returns an empty heading for a column beyond the headers.
    const auto cabecalho = [&](int coluna, const QString &estilo) {
        return QStringLiteral("<th align='left'") + estilo + QLatin1Char('>') + cabecalhos.value(coluna).toHtmlEscaped()
               + QStringLiteral("</th>");
    };
    const int colunasDeNome = tipoRelatorio(relatorioAtual).colunasDeNome;
    // Columns at or past colunasDeNome get the whole-value class. For the payment report (1), the
    // method stays plain while count and total get the class.
    const auto celula = [&](int coluna, const QString &texto, const QString &estilo) {
        const QString classe = coluna < colunasDeNome ? QString()
                                                      : QStringLiteral(" class='") + Impressao::CLASSE_INTEIRO + QLatin1Char('\'');
        return QStringLiteral("<td") + classe + estilo + QLatin1Char('>') + texto.toHtmlEscaped() + QStringLiteral("</td>");
    };
    QString html = tabela;
    // Wide form: one shaded header row at the top, then one table row per report line. The header
    // row is not repeated when a new table starts.
    if (!umValorPorLinha) {
        html += QStringLiteral("<tr>");
        for (int coluna = 0; coluna < cabecalhos.size(); ++coluna)
            html += cabecalho(coluna, sombra);
        html += QStringLiteral("</tr>");
    }
    const QList<QStringList> linhas = linhasRelatorio(relatorio);
    for (int i = 0; i < linhas.size(); ++i) {
        const QStringList &linha = linhas.at(i);
        if (i > 0 && i % LINHAS_POR_TABELA == 0)
            html += QStringLiteral("</table>") + tabela;
        if (!umValorPorLinha) {
            html += QStringLiteral("<tr>");
            for (int coluna = 0; coluna < linha.size(); ++coluna)
                html += celula(coluna, linha.at(coluna), QString());
            html += QStringLiteral("</tr>");
            continue;
        }
        // Narrow form: a report line becomes one table row per column, heading beside value. A VAT
        // line thus gives four rows, the first one shaded.
        for (int coluna = 0; coluna < linha.size(); ++coluna) {
            const QString estilo = coluna == 0 ? sombra : QString();
            html += QStringLiteral("<tr>") + cabecalho(coluna, estilo) + celula(coluna, linha.at(coluna), estilo)
                    + QStringLiteral("</tr>");
        }
    }
    // Each block ends with its own count and total.
    html += QStringLiteral("</table><div style='margin:4px 0 14px; font-weight:bold;'>%1</div>")
                .arg(resumoRelatorio(relatorio).toHtmlEscaped());
    return html;
}

bool GestaoWidget::diasDoRelatorio(QList<RelatorioVendas> &dias, QString &erro)
{
    // The list is emptied first. In summary mode, or without a database, no day is read and the
    // call reports success with an empty list.
    dias.clear();
    if (chkRelResumido->isChecked() || !db)
        return true;
    // One report per day of the same period, for the same fixed value as the screen read.
    return db->relatorioVendasDiario(relDe->date().toString(FORMATO_DATA_ISO),
                                     relAte->date().toString(FORMATO_DATA_ISO), POSTO, dias, erro);
}

QString GestaoWidget::gerarHtmlRelatorioAtual(const QList<RelatorioVendas> &dias, bool umValorPorLinha) const
{
    const QString titulo = t(QString::fromLatin1(tipoRelatorio(relatorioAtual).chave));
    // The whole-value rule goes in the head so the class put on cells takes effect.
    QString html = QStringLiteral("<html><head><style>%1</style></head>").arg(Impressao::REGRA_INTEIRO);
    html += QStringLiteral("<body style='font-family: sans-serif; font-size: 12px;'>"
                           "<h2 style='margin-bottom:2px;'>%1</h2>"
                           "<div style='color:#555; margin-bottom:10px;'>%2 — %3</div>")
                .arg(titulo.toHtmlEscaped(), relDe->date().toString(FORMATO_DATA_ECRA),
                     relAte->date().toString(FORMATO_DATA_ECRA));
    // In summary mode the printout shows the figures on screen. Otherwise each day gets a heading
    // and its own block.
    if (chkRelResumido->isChecked()) {
        html += gerarHtmlBlocoRelatorio(relatorioDados, umValorPorLinha);
    } else {
        for (const RelatorioVendas &dia : dias) {
            // Day headings are shown in dd/MM/yyyy. A date that does not parse is printed as it
            // came, escaped.
            const QDate lida = QDate::fromString(dia.data, FORMATO_DATA_ISO);
            html += QStringLiteral("<h3 style='margin:10px 0 2px;'>%1</h3>")
                        .arg(lida.isValid() ? lida.toString(FORMATO_DATA_ECRA) : dia.data.toHtmlEscaped());
            html += gerarHtmlBlocoRelatorio(dia, umValorPorLinha);
        }
    }
    html += QStringLiteral("</body></html>");
    return html;
}

// The HTML is built only once a printer was chosen: the per-day printout
// runs a report per day, once, whichever form the paper takes. Figures that
// could not all be read are shown, never printed: the report shown is read
// again first, and a printout whose reads fail is refused naming the disk.
void GestaoWidget::imprimirRelatorioClicado()
{
    // Only summary mode prints the screen's figures, so only it depends on the last read. After a
    // failed read it reads and refills once more, and stops with the warning if that read also
    // fails.
    if (chkRelResumido->isChecked() && !relatorioLido && db) {
        lerRelatorio();
        preencherTabelaRelatorioAtual();
        if (!relatorioLido) {
            avisarLeituraFalhada(relatorioFalha);
            return;
        }
    }
    QList<RelatorioVendas> dias;
    bool diasLidos = true;
    QString erro;
    // The first callback reads the days and writes the wide form; returning false stops the
    // printout. The second writes the one-value-per-line form from the same captured days, without
    // reading again.
    Impressao::imprimirDocumentoLido(
        this,
        [&](QTextDocument &documento) {
            diasLidos = diasDoRelatorio(dias, erro);
            if (diasLidos)
                documento.setHtml(gerarHtmlRelatorioAtual(dias, false));
            return diasLidos;
        },
        [&](QTextDocument &documento) { documento.setHtml(gerarHtmlRelatorioAtual(dias, true)); });
    // The warning comes once the print call has returned, with the database's error text.
    if (!diasLidos)
        avisarLeituraFalhada(erro);
}

void GestaoWidget::retraduzirRelatorios()
{
    // Each widget is checked, so this can run before the reports page has been built.
    if (lblRelDe)
        lblRelDe->setText(t(QStringLiteral("gestao.rel_de")));
    if (lblRelAte)
        lblRelAte->setText(t(QStringLiteral("gestao.rel_ate")));
    traduzirCampoData(relDe);
    traduzirCampoData(relAte);
    for (int id = 0; id < botoesRelatorio.size(); ++id) {
        botoesRelatorio.at(id)->setText(t(QString::fromLatin1(tipoRelatorio(id).chave)));
        // Run again after the new text is set, as at build time.
        reservarNegrito(botoesRelatorio.at(id));
    }
    if (btnRelImprimir)
        btnRelImprimir->setText(t(QStringLiteral("gestao.rel_imprimir")));
    if (chkRelResumido)
        chkRelResumido->setText(t(QStringLiteral("gestao.rel_resumido")));
    // Refilling retranslates the headers and the summary line from the figures already held.
    preencherTabelaRelatorioAtual();
}

void GestaoWidget::retraduzirGestao()
{
    // Each title label is paired with its key. Null labels are skipped, so this runs whether or
    // not the dashboard and documents pages exist yet.
    const std::pair<QLabel *, const char *> titulos[] = {
        {lblTituloVendasHoje, "gestao.kpi_vendas_hoje"}, {lblTituloDocsHoje, "gestao.kpi_docs_hoje"},
        {lblTituloVendasMes, "gestao.kpi_vendas_mes"}, {lblTituloMesasAbertas, "gestao.kpi_mesas_abertas"},
        {lblTituloArtigosAtivos, "gestao.kpi_artigos_ativos"}, {lblTituloRecebimentos, "gestao.recebimentos_hoje"},
        {lblDataDocumentos, "gestao.data_label"}};
    for (const auto &[label, chave] : titulos) {
        if (label)
            label->setText(t(QString::fromLatin1(chave)));
    }
    traduzirCampoData(dataDocumentos);
    if (btnVerDetalhe)
        btnVerDetalhe->setText(t(QStringLiteral("gestao.ver_detalhe")));
    if (btnSegundaVia)
        btnSegundaVia->setText(t(QStringLiteral("gestao.segunda_via")));
    // The only place the documents list gets its headers, both at build time and on a change of
    // language.
    if (tabelaDocumentos)
        tabelaDocumentos->setHorizontalHeaderLabels(
            {t(QStringLiteral("gestao.col_documento")), t(QStringLiteral("gestao.col_hora")),
             t(QStringLiteral("gestao.col_cliente")), t(QStringLiteral("gestao.col_nif")),
             t(QStringLiteral("gestao.col_pagamento")), t(QStringLiteral("gestao.col_total_maiusc")),
             t(QStringLiteral("gestao.col_estado"))});
}
