/*
 * Runs the payment screen for one bill. The left half lists the items and the total; the right
 * half shows the total, the method buttons, the partial payments (parcelas) made so far, the
 * amount field with cash presets, a change-or-missing line, and the cancel and confirm buttons.
 * preparar loads a bill and resets everything. Each confirmation adds a parcela and lowers
 * restante, and once restante is within half a cent finalizarVenda asks for customer fiscal data,
 * records the sale, sends counter orders to production, shows the receipt and emits
 * pagamentoConcluido. The right panel sits in a graphics scene behind a scaling view, so every
 * change to its height goes through reencaixarEscalaDir. valorPreenchido marks a field value
 * filled by the program, which the next preset or keypad entry replaces instead of adding to.
 */
#include "PagamentoWidget.h"

#include "AppFiscal.h"
#include "ComandaProducaoDialog.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "EnvioProducao.h"
#include "FiscalManager.h"
#include "I18n.h"
#include "NumericKeypadDialog.h"
#include "PainelEscalavelView.h"
#include "ReceiptDialog.h"
#include "TextoQuebravel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Half a cent: two amounts closer than this count as equal, and a remainder at or below it counts
// as paid.
const double TOLERANCIA = 0.005;
const int ALTURA_PARCELA = 36;
// Caps the parcel list: 3 parcels take 3×36 = 108 pixels, while 4 would take 144 and are held at
// 110, with the list scrolling.
const int ALTURA_MAX_PARCELAS = 110;

struct MetodoInfo
{
    QString codigo;
    QString emoji;
    QString chave; // label key
};

const QList<MetodoInfo> &metodos()
{
    // The order counts: buttons and retraduzir pair with this list by index, and preparar checks
    // index 1 as cash.
    static const QList<MetodoInfo> lista{
        {QStringLiteral("mb"), QStringLiteral("💳"), QStringLiteral("pagamento.metodo_mb")},
        {QStringLiteral("cash"), QStringLiteral("💵"), QStringLiteral("pagamento.metodo_cash")},
        {QStringLiteral("mbway"), QStringLiteral("📱"), QStringLiteral("pagamento.metodo_mbway")},
        {QStringLiteral("outros"), QStringLiteral("📋"), QStringLiteral("pagamento.metodo_outros")},
    };
    return lista;
}

QString textoMetodo(const MetodoInfo &m)
{
    return m.emoji + QStringLiteral("  ") + t(m.chave);
}

MetodoInfo metodoPorCodigo(const QString &codigo)
{
    for (const MetodoInfo &m : metodos()) {
        if (m.codigo == codigo)
            return m;
    }
    // An unknown code is shown with no emoji and with the code itself as the label key.
    return {codigo, QString(), codigo};
}

QString formaVirgula(double valor)
{
    // Rounded to the cent first, then written with two decimals and a comma: 7 gives "7,00".
    return QString::number(fis_arredondarCent(valor), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Commas count as decimal points; anything else that is not a plain number
// (a grouped "2.345,50", letters) is refused.
bool lerMontante(const QString &texto, double &valor)
{
    bool ok = false;
    // "12,5" reads as 12.5, while "2.345,50" turns into "2.345.50" and is refused; empty text is
    // refused too, and non-finite results are rejected as well.
    valor = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(valor);
}

QString moedaSemEspacos()
{
    return AppFiscal::moeda().trimmed();
}

const char *const ESTILO_VERDE = "font-size: 18px; color: #10b981; font-weight: bold;";
const char *const ESTILO_VERMELHO = "font-size: 18px; color: #ef4444; font-weight: bold;";

const char *const ESTILO_BOTAO_METODO =
    "QPushButton { background: #1f2937; border: 2px solid #374151; border-radius: 10px; color: #d1d5db; "
    "font-size: 14px; font-weight: bold; }"
    "QPushButton:checked { background: #1f2937; border-color: #f59e0b; color: #f59e0b; }"
    "QPushButton:hover { border-color: #6b7280; }";

const char *const ESTILO_PRESET =
    "QPushButton { background: #1f2937; border: 1px solid #374151; border-radius: 8px; color: #d1d5db; "
    "font-size: 15px; font-weight: bold; }"
    "QPushButton:hover { background: #374151; border-color: #f59e0b; color: #f59e0b; }"
    "QPushButton:pressed { background: #f59e0b; color: #111827; }";

const char *const ESTILO_LIMPAR =
    "QPushButton { background: #1f2937; border: 1px solid #374151; border-radius: 8px; color: #9ca3af; "
    "font-size: 16px; font-weight: bold; }"
    "QPushButton:hover { background: #374151; border-color: #ef4444; color: #ef4444; }"
    "QPushButton:pressed { background: #ef4444; color: #111827; }";

const char *const ESTILO_DADOS_FISCAIS =
    "QDialog { background: #111827; }"
    "QLabel { color: #d1d5db; background: transparent; }"
    "QLineEdit { background: #1f2937; border: 1px solid #374151; border-radius: 6px; color: #f3f4f6; "
    "padding: 7px; font-size: 14px; }"
    "QLineEdit:focus { border-color: #f59e0b; }"
    "QPushButton#btnMais { background: transparent; border: 1px dashed #374151; color: #9ca3af; "
    "border-radius: 6px; padding: 6px; font-size: 12px; text-align: left; }"
    "QPushButton#btnMais:hover { border-color: #f59e0b; color: #f59e0b; }";

QLineEdit *novoCampo(const QString &nome, const QString &marcador = QString(), int limite = 0)
{
    auto *campo = new QLineEdit;
    campo->setObjectName(nome);
    campo->setPlaceholderText(marcador);
    // A limit of 0 or less leaves the field without a maximum length.
    if (limite > 0)
        campo->setMaxLength(limite);
    return campo;
}
} // namespace

PagamentoWidget::PagamentoWidget(DatabaseManager *db, QWidget *parent)
    : QWidget(parent), db(db)
{
    construirUI();
}

// ---------------------------------------------------------------------------
// Layout

void PagamentoWidget::construirUI()
{
    setStyleSheet(QStringLiteral("background: #111827;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The summary and the right half both stretch by 1, so each takes half the width.
    layout->addWidget(construirPainelResumo(), 1);

    auto *metadeDireita = new QWidget;
    metadeDireita->setStyleSheet(QStringLiteral("background: #111827;"));
    // The scaling view is added to this layout on the first reencaixarEscalaDir call.
    layoutDireito = new QVBoxLayout(metadeDireita);
    layoutDireito->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(metadeDireita, 1);

    construirPainelDireito();
    // On first use this builds the scene and the view around the right panel.
    reencaixarEscalaDir();
}

QWidget *PagamentoWidget::construirPainelResumo()
{
    auto *painel = new QWidget;
    // The object name lets the style sheet target only this widget.
    painel->setObjectName(QStringLiteral("painelResumo"));
    // Scoped so the border does not repeat on every label inside.
    painel->setStyleSheet(
        QStringLiteral("QWidget#painelResumo { background: #1f2937; border-right: 1px solid #374151; }"
                       "QLabel { background: transparent; }"));
    auto *layout = new QVBoxLayout(painel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);

    lblResumoTitulo = new QLabel(t(QStringLiteral("pagamento.resumo_titulo")));
    lblResumoTitulo->setStyleSheet(
        QStringLiteral("font-size: 15px; color: #6b7280; font-weight: bold; letter-spacing: 1px;"));
    lblResumo = new QLabel;
    lblResumo->setObjectName(QStringLiteral("lblResumo"));
    lblResumo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblResumo->setWordWrap(true);
    lblResumo->setStyleSheet(QStringLiteral("font-size: 17px; color: #d1d5db; line-height: 1.7;"));

    // A long bill scrolls inside its half: left to itself the summary would
    // make the screen taller than the display, its last lines, its total and
    // the confirm button beyond the bottom edge.
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("areaResumo"));
    area->setFrameShape(QFrame::NoFrame);
    // The label follows the area's width, so with horizontal scrolling off long text wraps and
    // only vertical scrolling remains.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    area->setWidget(lblResumo);

    layout->addWidget(lblResumoTitulo);
    layout->addWidget(area, 1);
    return painel;
}

void PagamentoWidget::construirPainelDireito()
{
    painelDireito = new QWidget;
    painelDireito->setObjectName(QStringLiteral("painelDireito"));
    painelDireito->setStyleSheet(QStringLiteral("background: #111827;"));
    auto *layout = new QVBoxLayout(painelDireito);
    layout->setContentsMargins(32, 20, 32, 18);
    layout->setSpacing(12);

    // Holds zero until preparar sets the bill's total.
    lblTotal = new QLabel(AppFiscal::moeda() + QStringLiteral("0,00"));
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignCenter);
    lblTotal->setStyleSheet(QStringLiteral("font-size: 40px; font-weight: bold; color: #f59e0b;"
                                           "background: #1f2937; border-radius: 12px; padding: 8px 24px;"));
    layout->addWidget(lblTotal);

    lblMetodoTitulo = new QLabel(t(QStringLiteral("pagamento.metodo_titulo")));
    lblMetodoTitulo->setStyleSheet(
        QStringLiteral("font-size: 13px; color: #6b7280; font-weight: bold; letter-spacing: 1px;"));
    layout->addWidget(lblMetodoTitulo);
    construirBotoesMetodo(layout);

    listaParcelas = new QListWidget;
    listaParcelas->setObjectName(QStringLiteral("listaParcelas"));
    listaParcelas->setFrameShape(QFrame::NoFrame);
    // The scroll bar takes the panel's dark background: its arrows are drawn
    // light, or they would be black on #111827.
    listaParcelas->setStyleSheet(QStringLiteral(
        "QListWidget { background: transparent; border: none; }QListWidget::item { border: none; }"
        "QScrollBar { color: #d1d5db; }"));
    // Rows are display only; each removes itself through its own button, so selection serves no
    // purpose.
    listaParcelas->setSelectionMode(QAbstractItemView::NoSelection);
    listaParcelas->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Shown by atualizarListaParcelas only once a parcela exists.
    listaParcelas->hide();
    layout->addWidget(listaParcelas);

    layout->addWidget(construirBlocoDinheiro());

    lblTroco = new QLabel(t(QStringLiteral("pagamento.troco_label"),
                            {{QStringLiteral("valor"), AppFiscal::moeda() + QStringLiteral("0,00")}}));
    lblTroco->setObjectName(QStringLiteral("lblTroco"));
    lblTroco->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTroco->setStyleSheet(QLatin1String(ESTILO_VERDE));
    layout->addWidget(lblTroco);
    layout->addStretch();

    auto *botoes = new QHBoxLayout;
    botoes->setSpacing(12);
    btnCancelar = new QPushButton(t(QStringLiteral("pagamento.cancelar")));
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setFixedHeight(60);
    btnCancelar->setMinimumWidth(150);
    btnCancelar->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: 1px solid #374151; color: #9ca3af; border-radius: 10px; "
        "font-size: 15px; }QPushButton:hover { border-color: #e94560; color: #e94560; }"));
    connect(btnCancelar, &QPushButton::clicked, this, &PagamentoWidget::cancelar);

    btnConfirmar = new QPushButton(t(QStringLiteral("pagamento.confirmar")));
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setFixedHeight(60);
    btnConfirmar->setStyleSheet(QStringLiteral(
        "QPushButton { background: #16a34a; border: none; color: white; border-radius: 10px; font-size: 17px; "
        "font-weight: bold; padding: 0 16px; }QPushButton:hover { background: #15803d; }QPushButton:pressed { background: #14532d; }"));
    connect(btnConfirmar, &QPushButton::clicked, this, &PagamentoWidget::onConfirmarPagamento);
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnConfirmar, 1);
    layout->addLayout(botoes);
}

void PagamentoWidget::construirBotoesMetodo(QVBoxLayout *layout)
{
    auto *grelha = new QGridLayout;
    grelha->setSpacing(10);
    for (int i = 0; i < metodos().size(); ++i) {
        const MetodoInfo &m = metodos().at(i);
        auto *botao = new QPushButton(textoMetodo(m));
        botao->setObjectName(QStringLiteral("metodo_") + m.codigo);
        botao->setCheckable(true);
        botao->setFixedHeight(50);
        botao->setStyleSheet(QLatin1String(ESTILO_BOTAO_METODO));
        // Cash starts checked, matching the method preparar sets.
        botao->setChecked(m.codigo == QLatin1String("cash"));
        // The code is copied into the lambda so each button keeps its own value.
        const QString codigo = m.codigo;
        connect(botao, &QPushButton::clicked, this, [this, codigo] { onMetodoSelecionado(codigo); });
        // Two columns: the four methods fill a 2×2 grid, since i/2 gives the row and i%2 the
        // column.
        grelha->addWidget(botao, i / 2, i % 2);
        botoesMetodo.append(botao);
    }
    layout->addLayout(grelha);
}

QWidget *PagamentoWidget::construirBlocoDinheiro()
{
    blocoDinheiro = new QWidget;
    auto *layout = new QVBoxLayout(blocoDinheiro);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    painelPresets = new QWidget;
    painelPresets->setObjectName(QStringLiteral("painelPresets"));
    auto *layoutPresets = new QVBoxLayout(painelPresets);
    layoutPresets->setContentsMargins(0, 0, 0, 0);
    layoutPresets->setSpacing(8);
    auto *linhas = new QVBoxLayout;
    linhas->setSpacing(8);
    layoutPresets->addLayout(linhas);
    construirPresets(linhas);
    layout->addWidget(painelPresets);

    lblRecebido = new QLabel(t(QStringLiteral("pagamento.recebido_label"), {{QStringLiteral("moeda"), moedaSemEspacos()}}));
    lblRecebido->setObjectName(QStringLiteral("lblRecebido"));
    lblRecebido->setStyleSheet(QStringLiteral("font-size: 13px; color: #6b7280;"));
    layout->addWidget(lblRecebido);

    edtRecebido = new QLineEdit;
    edtRecebido->setObjectName(QStringLiteral("edtRecebido"));
    edtRecebido->setAlignment(Qt::AlignRight);
    edtRecebido->setPlaceholderText(QStringLiteral("0,00"));
    edtRecebido->setStyleSheet(QStringLiteral(
        "QLineEdit { font-size: 22px; padding: 10px 14px; background: #1f2937; border: 2px solid #374151; "
        "border-radius: 8px; color: #f9fafb; }QLineEdit:focus { border-color: #f59e0b; }"));
    // The field is not typed into: eventFilter catches a press on it and opens the keypad.
    edtRecebido->installEventFilter(this);
    connect(edtRecebido, &QLineEdit::textChanged, this, &PagamentoWidget::onRecebidoAlterado);
    // textEdited fires only on user edits, unlike textChanged, so a typed value becomes one that
    // presets add to.
    connect(edtRecebido, &QLineEdit::textEdited, this, [this] { valorPreenchido = false; });
    layout->addWidget(edtRecebido);
    return blocoDinheiro;
}

void PagamentoWidget::construirPresets(QVBoxLayout *linhas)
{
    QHBoxLayout *linha = nullptr;
    int contagem = 0;
    for (int montante : AppFiscal::presets()) {
        // Five presets per row: with 7 presets, rows of 5 and 2 are made.
        if (contagem % 5 == 0) {
            linha = new QHBoxLayout;
            linha->setSpacing(8);
            linhas->addLayout(linha);
        }
        ++contagem;
        auto *botao = new QPushButton(QString::number(montante) + AppFiscal::moedaSuf());
        botao->setObjectName(QStringLiteral("preset_%1").arg(montante));
        botao->setFixedHeight(40);
        botao->setStyleSheet(QLatin1String(ESTILO_PRESET));
        connect(botao, &QPushButton::clicked, this, [this, montante] { onMontanteRapido(montante); });
        linha->addWidget(botao);
    }

    btnLimpar = new QPushButton(QStringLiteral("✕"));
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    btnLimpar->setFixedSize(40, 40);
    btnLimpar->setToolTip(t(QStringLiteral("pagamento.limpar_tooltip")));
    btnLimpar->setStyleSheet(QLatin1String(ESTILO_LIMPAR));
    connect(btnLimpar, &QPushButton::clicked, this, [this] {
        edtRecebido->clear();
        // After clearing, a preset adds to zero.
        valorPreenchido = false;
    });
    // With 7 presets the clear button joins the second row; with 10, or with none (no row yet), it
    // gets a new row, pushed left by a stretch.
    const bool linhaCheia = !linha || contagem % 5 == 0;
    if (linhaCheia) {
        linha = new QHBoxLayout;
        linha->setSpacing(8);
        linhas->addLayout(linha);
        linha->addWidget(btnLimpar);
        linha->addStretch();
    } else {
        linha->addWidget(btnLimpar);
    }
}

namespace {
// Like the view's own resize handling: shrink to fit, never enlarge, so the
// panel shows at one scale whether it was just refitted or resized.
void encaixarSemAmpliar(QGraphicsView *vista, const QRectF &area)
{
    const QSize visivel = vista->viewport()->size();
    // Takes the smaller of the width and height ratios, capped at 1: a 400×600 viewport over a
    // 500×600 area gives 0.8, and a larger viewport stays at 1.
    const double escala = std::min({visivel.width() / area.width(), visivel.height() / area.height(), 1.0});
    vista->setTransform(QTransform::fromScale(escala, escala));
    vista->centerOn(area.center());
}
}

void PagamentoWidget::reencaixarEscalaDir()
{
    QSize tamanho;
    // Style-sheet fonts count in the size hint only once the widget is polished.
    painelDireito->ensurePolished(); // style-sheet fonts count in the size hint
    if (QLayout *layout = painelDireito->layout()) {
        // Activating first gives the hint for the current content, for example after presets were
        // hidden or parcels were added.
        layout->activate();
        tamanho = layout->sizeHint();
    } else {
        tamanho = painelDireito->sizeHint();
    }
    painelDireito->resize(tamanho);

    // The scene, owned by this widget, is made once; the panel becomes its proxy widget, and the
    // view goes into the right half's layout.
    if (!cenaDireita) {
        cenaDireita = new QGraphicsScene(this);
        cenaDireita->setBackgroundBrush(QColor(QStringLiteral("#111827")));
        cenaDireita->addWidget(painelDireito);
        auto *vista = new PainelEscalavelView(cenaDireita, nullptr, Qt::KeepAspectRatio);
        layoutDireito->addWidget(vista);
    }
    const QRectF area(0, 0, tamanho.width(), tamanho.height());
    // The scene rect follows the panel's new size, so the view fits exactly the panel.
    cenaDireita->setSceneRect(area);
    if (!cenaDireita->views().isEmpty())
        encaixarSemAmpliar(cenaDireita->views().first(), area);
}

// ---------------------------------------------------------------------------
// One bill

void PagamentoWidget::preparar(int contaId, const QList<ItemComanda> &itens, double total, const QString &mesaNome,
                               const QString &operadorNome, int operadorId, const QList<int> &consultaIds, int mesaId)
{
    this->contaId = contaId;
    this->mesaId = mesaId;
    this->operadorId = operadorId;
    this->itens = itens;
    this->consultaIds = consultaIds;
    // The total is rounded to the cent, and restante starts from it with no parcelas.
    this->total = fis_arredondarCent(total);
    this->mesaNome = mesaNome;
    this->operadorNome = operadorNome;
    metodoAtual = QStringLiteral("cash");

    parcelas.clear();
    restante = this->total;
    atualizarListaParcelas();

    lblTotal->setText(AppFiscal::fmt(this->total));
    for (QPushButton *botao : std::as_const(botoesMetodo))
        botao->setChecked(false);
    // Index 1 is cash in metodos(), matching metodoAtual above.
    botoesMetodo.at(1)->setChecked(true);
    mostrarPresetsDinheiro(true);

    // The field starts at the amount still due, all selected; valorPreenchido makes the first
    // preset or keypad entry replace it.
    edtRecebido->setText(formaVirgula(restante));
    edtRecebido->selectAll();
    valorPreenchido = true;
    lblRecebido->setText(legendaMetodo(metodoAtual));
    atualizarValorLabel();
    atualizarResumo();
}

void PagamentoWidget::atualizarResumo()
{
    // Qt's rich text takes a table's width from the attribute, not from the style.
    // A long name breaks inside its cell, or it would push the amounts past the
    // summary's edge.
    QString html = QStringLiteral(
        "<table width='100%' style='width:100%; border-collapse:collapse; font-size:17px;'>");
    qint64 artigos = 0;
    for (const ItemComanda &item : std::as_const(itens)) {
        // The count and the shown quantity drop any fraction: 1.5 shows as 1×, while the line
        // amount comes from item.total().
        const qint64 inteiros = static_cast<qint64>(std::trunc(item.quantidade));
        artigos += inteiros;
        html += QStringLiteral("<tr><td style='color:#d1d5db; padding:7px 4px; border-bottom:1px solid #374151;'>"
                               "%1&times;&nbsp; %2</td><td style='color:#f59e0b; text-align:right; padding:7px 4px; "
                               "border-bottom:1px solid #374151; white-space:nowrap;'>%3%4</td></tr>")
                    .arg(QString::number(inteiros), TextoQuebravel::comQuebras(item.designacao).toHtmlEscaped(),
                         AppFiscal::moeda(), formaVirgula(item.total()));
    }
    html += QStringLiteral("<tr><td colspan='2' style='padding-top:10px;'></td></tr><tr><td style='color:#9ca3af; "
                           "font-size:15px; padding:2px 4px;'>%1</td><td style='color:#f9fafb; font-size:19px; "
                           "font-weight:bold; text-align:right; padding:2px 4px;'>%2: %3%4</td></tr></table>")
                .arg(t(QStringLiteral("pagamento.artigos_count"), {{QStringLiteral("n"), artigos}}),
                     t(QStringLiteral("comanda.total")), AppFiscal::moeda(), formaVirgula(total));
    lblResumo->setText(html);
}

QString PagamentoWidget::legendaMetodo(const QString &metodo) const
{
    // Cash asks for the amount received; other methods ask for the amount to pay.
    const QString chave = metodo == QLatin1String("cash") ? QStringLiteral("pagamento.recebido_label")
                                                          : QStringLiteral("pagamento.valor_pagar_label");
    return t(chave, {{QStringLiteral("moeda"), moedaSemEspacos()}});
}

void PagamentoWidget::onMetodoSelecionado(const QString &metodo)
{
    metodoAtual = metodo;
    for (int i = 0; i < botoesMetodo.size(); ++i)
        botoesMetodo.at(i)->setChecked(metodos().at(i).codigo == metodo);
    mostrarPresetsDinheiro(metodo == QLatin1String("cash"));
    // Any change of method refills the field with the amount still due, as a program value.
    edtRecebido->setText(formaVirgula(restante));
    valorPreenchido = true;
    edtRecebido->selectAll();
    lblRecebido->setText(legendaMetodo(metodo));
    atualizarValorLabel();
}

void PagamentoWidget::mostrarPresetsDinheiro(bool mostrar)
{
    painelPresets->setVisible(mostrar);
    blocoDinheiro->layout()->activate(); // passes the new height up to the panel's layout
    reencaixarEscalaDir();
}

void PagamentoWidget::onMontanteRapido(double valor)
{
    double inicio = 0.0;
    // A preset adds to the typed amount; when the field holds the program's value or is unreadable
    // it starts from zero. Due 12,40: pressing 20 gives 20,00, then 10 gives 30,00.
    if (!lerMontante(edtRecebido->text(), inicio) || valorPreenchido)
        inicio = 0.0;
    valorPreenchido = false;
    edtRecebido->setText(formaVirgula(inicio + valor));
}

void PagamentoWidget::onRecebidoAlterado(const QString &)
{
    atualizarValorLabel();
}

bool PagamentoWidget::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == edtRecebido && evento->type() == QEvent::MouseButtonPress) {
        // The keypad is told whether the field holds the program's value; when it accepts, the
        // field holds the operator's amount, so presets then add to it.
        if (NumericKeypadDialog::abrirParaCampo(edtRecebido, lblRecebido->text(), this, valorPreenchido))
            valorPreenchido = false;
        // Returning true consumes the press, so the field never receives it.
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

void PagamentoWidget::atualizarValorLabel()
{
    const QString zero = AppFiscal::moeda() + QStringLiteral("0,00");
    double montante = 0.0;
    QString texto = t(QStringLiteral("pagamento.troco_label"), {{QStringLiteral("valor"), zero}});
    const char *estilo = ESTILO_VERDE;
    // An unreadable, zero or negative amount keeps the green zero change.
    if (lerMontante(edtRecebido->text(), montante) && montante > 0) {
        const double diferenca = montante - restante;
        // Due 12,40 and received 10 gives 2,40 missing in red; received 20 in cash gives 7,60
        // change. An excess with another method keeps zero change, and confirming it is refused.
        if (diferenca < -TOLERANCIA) {
            texto = t(QStringLiteral("pagamento.falta_label"), {{QStringLiteral("valor"), AppFiscal::fmt(-diferenca)}});
            estilo = ESTILO_VERMELHO;
        } else if (diferenca > TOLERANCIA && metodoAtual == QLatin1String("cash")) {
            texto = t(QStringLiteral("pagamento.troco_label"), {{QStringLiteral("valor"), AppFiscal::fmt(diferenca)}});
        }
    }
    lblTroco->setText(texto);
    lblTroco->setStyleSheet(QLatin1String(estilo));
}

void PagamentoWidget::atualizarListaParcelas()
{
    listaParcelas->clear();
    listaParcelas->setVisible(!parcelas.isEmpty());
    // As tall as its rows, up to the cap, so no gap opens above the amounts.
    listaParcelas->setFixedHeight(qMin(ALTURA_MAX_PARCELAS, ALTURA_PARCELA * int(parcelas.size())));
    for (int i = 0; i < parcelas.size(); ++i) {
        const PagamentoParcela &parcela = parcelas.at(i);
        auto *linha = new QWidget;
        linha->setStyleSheet(QStringLiteral("background: #1f2937; border-radius: 6px;"));
        auto *layout = new QHBoxLayout(linha);
        layout->setContentsMargins(10, 0, 6, 0);
        layout->setSpacing(8);

        auto *nome = new QLabel(textoMetodo(metodoPorCodigo(parcela.metodo)));
        nome->setStyleSheet(QStringLiteral("color: #d1d5db; font-size: 12px;"));
        auto *valor = new QLabel(AppFiscal::fmt(parcela.valor));
        valor->setStyleSheet(QStringLiteral("color: #f59e0b; font-size: 12px; font-weight: bold;"));
        auto *remover = new QPushButton(QStringLiteral("✕"));
        remover->setObjectName(QStringLiteral("btnRemoverParcela"));
        remover->setFixedSize(24, 24);
        remover->setToolTip(t(QStringLiteral("pagamento.remover_parcela_tooltip")));
        remover->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: #ef4444; "
                                              "font-size: 14px; }QPushButton:hover { color: #fca5a5; }"));
        // The index is captured; the list is rebuilt after every change, so indices match
        // parcelas.
        connect(remover, &QPushButton::clicked, this, [this, i] { removerParcela(i); });
        layout->addWidget(nome, 1);
        layout->addWidget(valor);
        layout->addWidget(remover);

        auto *item = new QListWidgetItem(listaParcelas);
        item->setSizeHint(QSize(0, ALTURA_PARCELA));
        listaParcelas->setItemWidget(item, linha);
    }
    // The list height changed, so the panel is refitted.
    reencaixarEscalaDir();
}

void PagamentoWidget::removerParcela(int index)
{
    // An index out of range does nothing.
    if (index < 0 || index >= parcelas.size())
        return;
    // The applied part returns to restante, rounded to the cent, and the field is refilled through
    // onMetodoSelecionado.
    restante = fis_arredondarCent(restante + parcelas.at(index).valor);
    parcelas.removeAt(index);
    atualizarListaParcelas();
    onMetodoSelecionado(metodoAtual);
}

void PagamentoWidget::onConfirmarPagamento()
{
    double montante = 0.0;
    // A missing, unreadable or non-positive amount is refused whatever the method.
    if (!lerMontante(edtRecebido->text(), montante) || montante <= 0) {
        Dialogos::avisar(this, t(QStringLiteral("pagamento.valor_insuficiente_titulo")),
                         t(QStringLiteral("pagamento.valor_insuficiente_msg")));
        return;
    }
    double aplicado = montante;
    if (metodoAtual == QLatin1String("cash")) {
        // Cash applies only what is still due: due 12,40 and received 20 applies 12,40, and the 20
        // is kept as the amount handed.
        aplicado = qMin(montante, restante);
    } else if (montante > restante + TOLERANCIA) {
        Dialogos::avisar(this, t(QStringLiteral("pagamento.valor_excede_titulo")),
                         t(QStringLiteral("pagamento.valor_excede_msg"),
                           {{QStringLiteral("valor"), AppFiscal::fmt(restante)}}));
        return;
    }
    // Each parcela keeps its method, the applied amount and the amount handed, both rounded to the
    // cent.
    parcelas.append({metodoAtual, fis_arredondarCent(aplicado), fis_arredondarCent(montante)});
    restante = fis_arredondarCent(restante - aplicado);
    // When something is still due, the list is redrawn and MB is selected for the next part, its
    // field filled with the new remainder.
    if (restante > TOLERANCIA) {
        atualizarListaParcelas();
        onMetodoSelecionado(QStringLiteral("mb"));
        return;
    }
    finalizarVenda();
}

// ---------------------------------------------------------------------------
// Checkout

void PagamentoWidget::finalizarVenda()
{
    QString nome, nif, morada, codPostal, localidade;
    // Runs after the last parcela has been added; refusing here takes that parcela back so the
    // screen returns to its state before the confirm.
    const bool aceite = perguntarDadosFiscaisCliente(nome, nif, morada, codPostal, localidade);
    // Said here, before the writer refuses it with the same text.
    const QString recusaNif = aceite ? fis_recusaNifComprador(nif, AppFiscal::modulo()) : QString();
    if (!recusaNif.isEmpty())
        Dialogos::avisar(this, t(QStringLiteral("pagamento.dados_fiscais_titulo")), recusaNif);
    if (!aceite || !recusaNif.isEmpty()) {
        // The parcela that completed the payment is removed and its applied value returned to
        // restante.
        if (!parcelas.isEmpty())
            restante = fis_arredondarCent(restante + parcelas.takeLast().valor);
        atualizarListaParcelas();
        onMetodoSelecionado(metodoAtual);
        return;
    }

    // A table's items went to production when the operator left the order, and
    // the sale clears the table's record of them; a counter order goes once
    // it is paid, so its routes are read before: a sale whose items could
    // not reach their sections is not made.
    QMap<int, ArtigoSeccaoInfo> rotas;
    QString erroRotas;
    // Only counter orders (mesaId 0 or less) read the routes, and a failure refuses the sale
    // before anything is recorded.
    if (mesaId <= 0 && !db->mapaArtigoSeccao(rotas, erroRotas)) {
        recusarVenda(erroRotas);
        return;
    }
    const VendaResult venda =
        db->registarVendaReal(contaId, itens, parcelas, operadorId, consultaIds, nome, nif, morada, codPostal, localidade);
    if (!venda.ok) {
        // `incerto` selects the message that says the sale may already stand.
        recusarVenda(venda.erro, venda.incerto);
        return;
    }
    // Counter items go to production only after the sale is recorded.
    if (mesaId <= 0)
        enviarProducaoBalcao(rotas);

    auto *recibo = new ReceiptDialog(mesaNome, operadorNome, itens, venda, this);
    // The receipt is modal; pagamentoConcluido is emitted only after it closes, and only on this
    // success path.
    Dialogos::executar(*recibo);
    recibo->deleteLater();
    emit pagamentoConcluido();
}

// Nothing recorded: the payment starts again. A sale that may stand is told
// so, with where to look before it is charged again.
void PagamentoWidget::recusarVenda(const QString &erro, bool incerto)
{
    Dialogos::erroCritico(this, t(QStringLiteral("pagamento.erro_gravar_titulo")),
                          t(incerto ? QStringLiteral("pagamento.venda_incerta_msg")
                                    : QStringLiteral("pagamento.erro_gravar_msg"),
                            {{QStringLiteral("erro"), erro}}));
    // Every parcela is dropped and restante returns to the full total, so payment starts again
    // from MB.
    parcelas.clear();
    restante = total;
    atualizarListaParcelas();
    onMetodoSelecionado(QStringLiteral("mb"));
}

void PagamentoWidget::enviarProducaoBalcao(const QMap<int, ArtigoSeccaoInfo> &rotas)
{
    QMap<QString, ComandaSeccaoGrupo> grupos;
    for (const ItemComanda &item : std::as_const(itens)) {
        const auto rota = rotas.constFind(item.artigoId);
        // Items with no route to a section are left out of production.
        if (rota == rotas.constEnd())
            continue;
        // Items are grouped by section name, each group keeping that section's route data.
        ComandaSeccaoGrupo &grupo = grupos[rota->seccao];
        grupo.seccao = rota->seccao;
        grupo.info = *rota;
        grupo.itens.append({item.designacao, item.quantidade, QString()});
    }
    // With nothing to send, nothing is printed or shown.
    if (grupos.isEmpty())
        return;

    const ResultadoImpressao r = EnvioProducao::imprimir(grupos.values(), {}, mesaNome, operadorNome);
    // Items meant for a screen are shown in a modal dialog; print failures are reported one per
    // line.
    if (!r.ecraNovos.isEmpty()) {
        auto *dialogo = new ComandaProducaoDialog(r.ecraNovos, {}, mesaNome, operadorNome, this);
        Dialogos::executar(*dialogo);
        dialogo->deleteLater();
    }
    if (!r.falhas.isEmpty())
        Dialogos::avisar(this, t(QStringLiteral("comanda.producao_titulo")),
                         t(QStringLiteral("comanda.impressao_falhou"),
                           {{QStringLiteral("detalhe"), r.falhas.join(QLatin1Char('\n'))}}));
}

bool PagamentoWidget::perguntarDadosFiscaisCliente(QString &nome, QString &nif, QString &morada, QString &codPostal,
                                                   QString &localidade)
{
    // The dialog lives on the stack; its fields and buttons belong to it through its layout and go
    // with it.
    QDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("dadosFiscaisCliente"));
    dialogo.setWindowTitle(t(QStringLiteral("pagamento.dados_fiscais_titulo")));
    dialogo.setMinimumWidth(360);
    dialogo.setStyleSheet(QLatin1String(ESTILO_DADOS_FISCAIS));

    auto *layout = new QVBoxLayout(&dialogo);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);

    auto *info = new QLabel(t(QStringLiteral("pagamento.dados_fiscais_info")));
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("color: #9ca3af; font-size: 12px;"));
    layout->addWidget(info);

    const QString tituloNome = t(QStringLiteral("pagamento.campo_nome_cliente"));
    const QString tituloNif = t(QStringLiteral("pagamento.campo_nif_cliente"));
    const QString tituloMorada = t(QStringLiteral("pagamento.campo_morada"));
    const QString tituloLocalidade = t(QStringLiteral("pagamento.campo_localidade"));
    QLineEdit *edtNome = novoCampo(QStringLiteral("edtNome"), t(QStringLiteral("pagamento.consumidor_final")));
    QLineEdit *edtNif = novoCampo(QStringLiteral("edtNif"), t(QStringLiteral("pagamento.nif_placeholder")), 20);
    QLineEdit *edtMorada = novoCampo(QStringLiteral("edtMorada"));
    QLineEdit *edtCodPostal = novoCampo(QStringLiteral("edtCodPostal"), QStringLiteral("0000-000"), 20);
    QLineEdit *edtLocalidade = novoCampo(QStringLiteral("edtLocalidade"));

    auto *formulario = new QFormLayout;
    formulario->setSpacing(10);
    formulario->addRow(tituloNome, edtNome);
    formulario->addRow(tituloNif, edtNif);
    layout->addLayout(formulario);

    auto *btnMais = new QPushButton(QStringLiteral("+ ") + t(QStringLiteral("pagamento.campos_adicionais")));
    btnMais->setObjectName(QStringLiteral("btnMais"));
    btnMais->setCursor(Qt::PointingHandCursor);
    layout->addWidget(btnMais);

    auto *painelMorada = new QWidget;
    painelMorada->setObjectName(QStringLiteral("painelMorada"));
    auto *formularioMorada = new QFormLayout(painelMorada);
    formularioMorada->setContentsMargins(0, 0, 0, 0);
    formularioMorada->setSpacing(10);
    formularioMorada->addRow(tituloMorada, edtMorada);
    formularioMorada->addRow(t(QStringLiteral("pagamento.campo_cod_postal")), edtCodPostal);
    formularioMorada->addRow(tituloLocalidade, edtLocalidade);
    painelMorada->hide();
    layout->addWidget(painelMorada);

    // painelMorada starts hidden, so the first click shows it and hides the button, which leaves
    // no way to hide the panel again; adjustSize grows the dialog to fit.
    connect(btnMais, &QPushButton::clicked, &dialogo, [&dialogo, btnMais, painelMorada] {
        const bool mostrar = painelMorada->isHidden();
        painelMorada->setVisible(mostrar);
        btnMais->setVisible(!mostrar);
        dialogo.adjustSize();
    });

    auto *caixaBotoes = new QDialogButtonBox;
    QPushButton *btnFinalizar = caixaBotoes->addButton(t(QStringLiteral("pagamento.finalizar_venda")),
                                                       QDialogButtonBox::AcceptRole);
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    btnFinalizar->setStyleSheet(QStringLiteral(
        "QPushButton { background: #16a34a; border: none; color: white; border-radius: 8px; padding: 8px 16px; "
        "font-size: 14px; font-weight: bold; }QPushButton:hover { background: #15803d; }"));
    QPushButton *btnCancelarDados = caixaBotoes->addButton(t(QStringLiteral("comum.cancelar")),
                                                           QDialogButtonBox::RejectRole);
    btnCancelarDados->setObjectName(QStringLiteral("btnCancelarDados"));
    btnCancelarDados->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: 1px solid #374151; color: #9ca3af; border-radius: 8px; "
        "padding: 8px 16px; font-size: 14px; }QPushButton:hover { border-color: #e94560; color: #e94560; }"));
    connect(caixaBotoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(caixaBotoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    layout->addWidget(caixaBotoes);

    // Name, address and locality open the text keyboard for up to 60 characters; the NIF opens the
    // digit keypad for up to 20 digits.
    AlfanumericoKeypadDialog::ligarAoCampo(edtNome, tituloNome, &dialogo, 60);
    TextoNumericoDialog::ligarAoCampo(edtNif, tituloNif, &dialogo, 20);
    AlfanumericoKeypadDialog::ligarAoCampo(edtMorada, tituloMorada, &dialogo, 60);
    AlfanumericoKeypadDialog::ligarAoCampo(edtLocalidade, tituloLocalidade, &dialogo, 60);

    edtNome->setFocus();
    // On cancel, false is returned and the output strings are left as they were.
    if (Dialogos::executar(dialogo) != QDialog::Accepted)
        return false;
    // Values come back trimmed; empty fields come back as empty strings.
    nome = edtNome->text().trimmed();
    nif = edtNif->text().trimmed();
    morada = edtMorada->text().trimmed();
    codPostal = edtCodPostal->text().trimmed();
    localidade = edtLocalidade->text().trimmed();
    return true;
}

void PagamentoWidget::retraduzir()
{
    // Each pointer is checked, so this is harmless when called before the widgets exist.
    if (lblResumoTitulo)
        lblResumoTitulo->setText(t(QStringLiteral("pagamento.resumo_titulo")));
    if (lblMetodoTitulo)
        lblMetodoTitulo->setText(t(QStringLiteral("pagamento.metodo_titulo")));
    if (btnLimpar)
        btnLimpar->setToolTip(t(QStringLiteral("pagamento.limpar_tooltip")));
    if (lblRecebido)
        lblRecebido->setText(legendaMetodo(metodoAtual));
    if (btnCancelar)
        btnCancelar->setText(t(QStringLiteral("pagamento.cancelar")));
    if (btnConfirmar)
        btnConfirmar->setText(t(QStringLiteral("pagamento.confirmar")));
    // Bounded by both lists and paired by index, as the buttons were built.
    for (int i = 0; i < botoesMetodo.size() && i < metodos().size(); ++i)
        botoesMetodo.at(i)->setText(textoMetodo(metodos().at(i)));
}
