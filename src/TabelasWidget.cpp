/*
 * Builds the catalogue screen: tabs for items, families and comments, plus a users tab that is
 * shown only while the operator may manage users. Each tab lists rows read from DatabaseManager
 * and keeps each record's id as UserRole data in the row's first cell. Its buttons open modal
 * editors that read the records again, check the operator's right again, save through the data
 * layer and then reload the lists. showEvent and retraduzir call atualizarPermissoes before
 * atualizarTudo. That sets the operator and the rights, and aplicarDireitos then shows or hides
 * the users tab and the catalogue buttons. Refusals go through shared helpers, which lead the
 * message with the record that was not saved or deleted whenever a read failed.
 */
#include "TabelasWidget.h"

#include "AppFiscal.h"
#include "CaixaVisivel.h"
#include "ColunasLista.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "FormularioLista.h"
#include "I18n.h"
#include "IconesPeloNome.h"
#include "ListaSemAlargar.h"
#include "NumericKeypadDialog.h"
#include "PastaImagens.h"
#include "RegistoComId.h"
#include "WebSyncClient.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// One sheet shared by all four lists. The focus rule draws no box around the current cell, so only
// the selected row's colour marks the choice.
const QString CSS_TABELA_TAB = QStringLiteral(
    "QTableWidget { background:#111827; color:#d1d5db; gridline-color:#1f2937; border:1px solid #1f2937; "
    "border-radius:8px; font-size:13px; outline:none; }"
    "QHeaderView::section { background:#1f2937; color:#9ca3af; padding:8px; border:none; "
    "border-bottom:1px solid #374151; font-weight:bold; }"
    "QTableWidget::item { padding:6px; }"
    "QTableWidget::item:selected { background:#1e3a5f; color:#ffffff; }"
    "QTableWidget::item:focus { border:none; outline:none; }");
// The plain button look, used for Edit, Delete, Refresh, the image button and the editors' Save /
// Cancel rows.
const QString CSS_BTN_TAB = QStringLiteral(
    "QPushButton { background:#1f2937; border:1px solid #374151; color:#d1d5db; border-radius:6px; "
    "font-size:13px; padding:7px 14px; min-height:0; }"
    "QPushButton:hover { background:#374151; color:#ffffff; }");
// The accent look, given only to each tab's New button.
const QString CSS_BTN_ACCENT_TAB = QStringLiteral(
    "QPushButton { background:#b45309; border:1px solid #d97706; color:#ffffff; border-radius:6px; "
    "font-size:13px; font-weight:bold; padding:7px 14px; min-height:0; }"
    "QPushButton:hover { background:#d97706; }");
// A bare list of declarations with no selector. The family filter wraps it in a QComboBox selector
// so that it does not reach the open list.
const QString CSS_CAMPO_BARRA = QStringLiteral(
    "background:#1f2937; border:1px solid #374151; border-radius:6px; color:#f3f4f6; padding:6px 10px; "
    "font-size:13px;");

// The editors' sheet: a dark page, light labels, the listed fields boxed in
// grey with an amber border while focused and, when the editor has check
// boxes, their light text. The box itself is drawn here too: left to the
// platform it is dark on the dark page, and an unticked one cannot be seen.
QString cssEditor(const QStringList &campos, bool comCaixas)
{
    // One focus selector per field type, e.g. {"QLineEdit", "QComboBox"} gives "QLineEdit:focus,
    // QComboBox:focus", joined in the same order as the base selectors.
    QStringList focados;
    for (const QString &campo : campos)
        focados << campo + QStringLiteral(":focus");
    // The focus rule comes after the base rule and changes only the border colour, so a focused
    // field keeps the base background, padding and font.
    QString css = QStringLiteral("QDialog { background:#111827; }"
                                 "QLabel { color:#d1d5db; background:transparent; }")
                  + campos.join(QStringLiteral(", "))
                  + QStringLiteral(" { background:#1f2937; border:1px solid #374151; border-radius:6px; "
                                   "color:#f3f4f6; padding:7px; font-size:14px; }")
                  + focados.join(QStringLiteral(", ")) + QStringLiteral(" { border-color:#f59e0b; }");
    // Only editors that contain check boxes get the check-box rules.
    if (comCaixas)
        css += QStringLiteral("QCheckBox { color:#d1d5db; spacing:8px; }") + CaixaVisivel::regra();
    return css;
}

// Built once at start-up. The item editor styles line edits, spin boxes and combo boxes, and it
// has check boxes.
const QString CSS_EDITOR_ARTIGO = cssEditor({QStringLiteral("QLineEdit"), QStringLiteral("QSpinBox"),
                                             QStringLiteral("QDoubleSpinBox"), QStringLiteral("QComboBox")},
                                            true);
// The family and comment editors have only line edits and no check boxes.
const QString CSS_EDITOR_TEXTO = cssEditor({QStringLiteral("QLineEdit")}, false);
// The user editor has line edits, combo boxes and its flag check boxes.
const QString CSS_EDITOR_UTILIZADOR = cssEditor({QStringLiteral("QLineEdit"), QStringLiteral("QComboBox")}, true);
// The colour of a new family. It also stands in wherever the colour field holds no valid colour
// name.
const QString COR_FAMILIA_POR_OMISSAO = QStringLiteral("#e07b00");
// The right checked before any item or family is created, edited or deleted. It also decides
// whether those buttons are visible.
const QString PERMISSAO_ARTIGOS = QStringLiteral("misc_editar_artigos");
// What the box of a refused editor says first.
const char *const ARTIGO_NAO_GUARDADO = "gestao.artigo_nao_guardado";
const char *const FAMILIA_NAO_GUARDADA = "gestao.familia_nao_guardada";
const char *const COMENTARIO_NAO_GUARDADO = "gestao.comentario_nao_guardado";
const char *const UTILIZADOR_NAO_GUARDADO = "gestao.utilizador_nao_guardado";
// The deletion keys lead a refusal only when a read failed, such as a right or a super-user check.
// A deletion the data layer itself refuses is shown with its bare text.
const char *const UTILIZADOR_NAO_ELIMINADO = "gestao.utilizador_nao_eliminado";
const char *const ARTIGO_NAO_ELIMINADO = "gestao.artigo_nao_eliminado";
const char *const FAMILIA_NAO_ELIMINADA = "gestao.familia_nao_eliminada";
// The role codes, in the order the editor's role list shows them. papelLabel translates only these
// codes.
const QStringList PAPEIS = {QStringLiteral("admin"), QStringLiteral("gerente"), QStringLiteral("caixa"),
                            QStringLiteral("mesas"), QStringLiteral("aprendiz")};

// The currency symbol from AppFiscal is put in front of a Portuguese-formatted amount with always
// two decimals, e.g. 3.5 gives the symbol followed by "3,50". The locale is built once.
QString eurTab(double valor)
{
    static const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    return AppFiscal::moeda() + pt.toString(valor, 'f', 2);
}

QString papelLabel(const QString &codigo)
{
    // A code outside PAPEIS, including an empty one, shows an em dash instead of a translated
    // role.
    return PAPEIS.contains(codigo) ? t(QStringLiteral("gestao.papel_") + codigo) : QStringLiteral("\u2014");
}

// Number fields of the editors: two decimals with a decimal comma, read back
// with "," as the point. Only a plain decimal reads: an optional sign, digits
// and one separator; exponents, "inf", "nan", grouping and anything else
// count as 0.
QString textoNumero(double valor)
{
    // For example, 3.5 becomes "3,50" and 12 becomes "12,00".
    return QString::number(valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

double lerNumero(const QString &texto)
{
    // The comma becomes a point before matching. So "1,5" reads 1.5, "12." reads 12 and ".5" reads
    // 0.5, while "1e3", "1.234,5" (two separators) and an empty field all give 0.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString numero = texto.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (!decimal.match(numero).hasMatch())
        return 0.0;
    bool ok = false;
    const double valor = numero.toDouble(&ok);
    // A digit run too long for a double overflows; either the failed flag or the finiteness check
    // turns it into 0.
    return ok && std::isfinite(valor) ? valor : 0.0;
}

QString rotuloCategoriaIva(const CategoriaIva &c)
{
    // Whole rates print without decimals and others with one, with a point: 23 gives "23% (…)",
    // 13.5 gives "13.5% (…)".
    const bool inteira = c.taxa == std::round(c.taxa);
    return QString::number(c.taxa, 'f', inteira ? 0 : 1) + QStringLiteral("% (") + c.descricao
           + QStringLiteral(")");
}

// Black or white, whichever reads better on `fundo`: a family's colour may
// be light (orange, yellow), where white text would fade into it.
QColor textoSobre(const QColor &fundo)
{
    // Relative luminance as in WCAG: each sRGB channel is linearised, then the three are weighted.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luz = 0.2126 * linear(fundo.redF()) + 0.7152 * linear(fundo.greenF()) + 0.0722 * linear(fundo.blueF());
    // Contrast ratios against white (luminance 1) and against black (luminance 0). For L = 0.2,
    // white gives 1.05/0.25 = 4.2 and black gives 0.25/0.05 = 5, so the text is black. The two
    // meet near L ≈ 0.18, and a tie picks white.
    const double contrasteBranco = 1.05 / (luz + 0.05);
    const double contrastePreto = (luz + 0.05) / 0.05;
    return contrasteBranco >= contrastePreto ? QColor(Qt::white) : QColor(Qt::black);
}

// The text is left empty here. aplicarTextos fills it in, so a language change can set it again.
QPushButton *botao(const QString &nome, const QString &estilo, QWidget *pai = nullptr)
{
    auto *b = new QPushButton(pai);
    b->setObjectName(nome);
    b->setStyleSheet(estilo);
    return b;
}

QTableWidget *novaTabela(const QString &nome, int colunas)
{
    // Starts with no rows and no parent; the tab page's layout takes it. It is read-only and
    // selects one whole row at a time, so currentRow always names a single record.
    auto *tabela = new QTableWidget(0, colunas);
    tabela->setObjectName(nome);
    tabela->setStyleSheet(CSS_TABELA_TAB);
    tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    tabela->verticalHeader()->setVisible(false);
    return tabela;
}

void definirCabecalhos(QTableWidget *tabela, const QStringList &chaves)
{
    // Skipped for a list that does not exist.
    if (!tabela)
        return;
    QStringList textos;
    for (const QString &chave : chaves)
        textos << t(chave);
    tabela->setHorizontalHeaderLabels(textos);
}

void definirTexto(QAbstractButton *b, const char *chave)
{
    if (b)
        b->setText(t(QString::fromLatin1(chave)));
}

// The page of a tab: a button row (new, stretch, edit, delete) over the table.
QWidget *paginaDeAba(QWidget *topo, QPushButton *novo, QPushButton *editar, QPushButton *eliminar,
                     QTableWidget *tabela, QWidget *antesDosBotoes = nullptr)
{
    auto *pagina = new QWidget;
    // The object name matches the "#paginaAba" rule of the tab sheet, which paints the page's
    // background.
    pagina->setObjectName(QStringLiteral("paginaAba"));
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    // Only the users tab passes a widget here: its information label goes above the buttons.
    if (antesDosBotoes)
        layout->addWidget(antesDosBotoes);
    auto *barra = new QHBoxLayout;
    if (topo)
        barra->addWidget(topo);
    barra->addWidget(novo);
    barra->addStretch();
    barra->addWidget(editar);
    barra->addWidget(eliminar);
    layout->addLayout(barra);
    // Stretch 1 gives the table all the height left below the button row.
    layout->addWidget(tabela, 1);
    return pagina;
}

// A modal editor over the catalogue window, titled by what it creates or
// edits.
void prepararEditor(QDialog &dialogo, bool novo, const char *chaveNovo, const char *chaveEditar, int larguraMinima,
                    const QString &estilo)
{
    // The keys are Latin-1 C strings. A new record gets the "new" title, an existing one the
    // "edit" title.
    dialogo.setWindowTitle(t(QString::fromLatin1(novo ? chaveNovo : chaveEditar)));
    dialogo.setMinimumWidth(larguraMinima);
    dialogo.setStyleSheet(estilo);
}

// The standard Save / Cancel pair of the editors, with the style's icons.
void guardarCancelar(QDialogButtonBox *caixa)
{
    // The box is cleared first, so it ends with exactly these two buttons whatever it held before.
    caixa->clear();
    caixa->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    caixa->button(QDialogButtonBox::Save)->setText(t(QStringLiteral("comum.guardar")));
    caixa->button(QDialogButtonBox::Cancel)->setText(t(QStringLiteral("comum.cancelar")));
    caixa->setStyleSheet(CSS_BTN_TAB);
}

QDialogButtonBox *botoesGuardarCancelar(QDialog *dialogo)
{
    // Unparented until the form's addRow takes it. Save and Cancel are wired to accept and reject
    // the given dialog.
    auto *caixa = new QDialogButtonBox;
    guardarCancelar(caixa);
    QObject::connect(caixa, &QDialogButtonBox::accepted, dialogo, &QDialog::accept);
    QObject::connect(caixa, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    return caixa;
}

// The one-field editors: their form straight on the dialog.
QFormLayout *formularioSimples(QDialog &dialogo)
{
    auto *form = new QFormLayout(&dialogo);
    form->setSpacing(12);
    form->setContentsMargins(20, 20, 20, 16);
    return form;
}

// Adds the Save / Cancel row across the form and runs the editor; true when saved.
bool executarSimples(QDialog &dialogo, QFormLayout *form)
{
    // A row given only a widget spans both columns, so the buttons sit under the fields and labels
    // alike.
    form->addRow(botoesGuardarCancelar(&dialogo));
    return Dialogos::executar(dialogo) == QDialog::Accepted;
}

// The larger editors: the settings form, whose fields sit on a page that
// scrolls over the Save / Cancel row, in the catalogue's look.
void prepararFormulario(FormularioLista &form, bool novo, const char *chaveNovo, const char *chaveEditar,
                        int larguraMinima, const QString &estilo)
{
    // Title, width and sheet go on the form's dialog, and its own button box gets the translated
    // Save / Cancel pair.
    prepararEditor(form.dialogo, novo, chaveNovo, chaveEditar, larguraMinima, estilo);
    guardarCancelar(form.caixaDeBotoes());
}

void selecionarPorDado(QComboBox *lista, const QVariant &valor)
{
    // A value not in the list selects the first entry: "no family", "no section", "all families",
    // the global language, no role, the first VAT category or "un".
    const int i = lista->findData(valor);
    lista->setCurrentIndex(i < 0 ? 0 : i);
}

// Uploads a chosen image file, or keeps it locally for the next run: the
// client's own operation for items or for families.
using EnvioImagem = std::function<bool(WebSyncClient *, const QString &, QString &, bool &, QString &)>;

bool enviarImagemArtigo(WebSyncClient *cliente, const QString &caminho, QString &nome, bool &enviado, QString &erro)
{
    return cliente->enviarOuGuardarImagemArtigo(caminho, nome, enviado, erro);
}

bool enviarImagemFamilia(WebSyncClient *cliente, const QString &caminho, QString &nome, bool &enviado, QString &erro)
{
    return cliente->enviarOuGuardarImagemFamilia(caminho, nome, enviado, erro);
}

// The image field of the item and family editors: a preview and a button that
// chooses a file and hands it to the client. The name changes only on a
// successful choice and is written only when the editor saves.
class CampoImagem : public QWidget
{
public:
    // The preview is fixed at 64 px and the picture is scaled to 60 px, so it fits inside the
    // label's 1 px border.
    CampoImagem(const QString &nome, WebSyncClient *cliente, EnvioImagem envio, QWidget *pai)
        : QWidget(pai), m_nome(nome), m_cliente(cliente), m_envio(std::move(envio))
    {
        setObjectName(QStringLiteral("campoImagem"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_preview = new QLabel;
        m_preview->setObjectName(QStringLiteral("previewImagem"));
        m_preview->setFixedSize(64, 64);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setWordWrap(true);
        m_preview->setStyleSheet(QStringLiteral("background:#1f2937; border:1px solid #374151; border-radius:6px; "
                                                "color:#6b7280; font-size:10px;"));
        m_botao = botao(QStringLiteral("btnImagem"), CSS_BTN_TAB);
        m_botao->setText(t(QStringLiteral("gestao.escolher_imagem")));
        connect(m_botao, &QPushButton::clicked, this, [this] { escolher(); });
        layout->addWidget(m_preview);
        layout->addWidget(m_botao);
        layout->addStretch();
        atualizarPreview();
    }

    QString nome() const { return m_nome; }

private:
    void atualizarPreview()
    {
        QPixmap imagem;
        // An empty path, or a file that does not load, shows the "no image" text instead of a
        // picture.
        const QString caminho = caminhoImagem(m_nome);
        if (!caminho.isEmpty())
            imagem.load(caminho);
        if (imagem.isNull()) {
            m_preview->setPixmap(QPixmap());
            m_preview->setText(t(QStringLiteral("gestao.sem_imagem")));
            return;
        }
        m_preview->setText(QString());
        m_preview->setPixmap(imagem.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    QString ficheiroEscolhido()
    {
        QFileDialog dialogo(this, t(QStringLiteral("gestao.escolher_imagem")), QString(),
                            t(QStringLiteral("gestao.filtro_imagens")));
        IconesPeloNome::preparar(dialogo);
        // Only one existing file can be picked.
        dialogo.setFileMode(QFileDialog::ExistingFile);
        if (Dialogos::executar(dialogo) != QDialog::Accepted)
            return QString();
        // value(0) gives an empty path when nothing was selected, which escolher treats like a
        // cancel.
        return dialogo.selectedFiles().value(0);
    }

    void escolher()
    {
        const QString caminho = ficheiroEscolhido();
        if (caminho.isEmpty())
            return;
        // Without a sync client nothing is sent and the current name stays.
        if (!m_cliente) {
            Dialogos::avisar(this, t(QStringLiteral("comum.erro")), t(QStringLiteral("gestao.erro_sync_nao_configurado")));
            return;
        }
        // The caption is kept so it can be put back once the call returns, whether it worked or
        // not.
        const QString legenda = m_botao->text();
        m_botao->setEnabled(false);
        m_botao->setText(t(QStringLiteral("gestao.a_enviar_imagem")));
        // Lets the disabled button and its "sending" caption paint before the send or local save
        // runs.
        QCoreApplication::processEvents();
        QString nome, erro;
        bool enviado = false;
        const bool ok = m_envio(m_cliente, caminho, nome, enviado, erro);
        m_botao->setEnabled(true);
        m_botao->setText(legenda);
        // On failure m_nome is unchanged, so saving the editor keeps the image it had before.
        if (!ok) {
            Dialogos::avisar(this, t(QStringLiteral("comum.erro")), erro);
            return;
        }
        m_nome = nome;
        atualizarPreview();
        // A file kept locally still becomes the field's name. The user is only told that it was
        // not uploaded yet.
        if (!enviado)
            Dialogos::informar(this, t(QStringLiteral("gestao.escolher_imagem")),
                               t(QStringLiteral("gestao.imagem_guardada_local")));
    }

    QString m_nome;
    WebSyncClient *m_cliente;
    EnvioImagem m_envio;
    QLabel *m_preview = nullptr;
    QPushButton *m_botao = nullptr;
};

// A filled field shows the start of its text, however long.
QLineEdit *campoTexto(const QString &nome, const QString &texto)
{
    auto *campo = new QLineEdit(texto);
    campo->setObjectName(nome);
    campo->setCursorPosition(0);
    return campo;
}

QLineEdit *campoComTeclado(const QString &nome, const QString &texto, const QString &titulo, QWidget *pai)
{
    QLineEdit *campo = campoTexto(nome, texto);
    // Binds the on-screen alphanumeric keyboard to the field, titled with the field's label.
    AlfanumericoKeypadDialog::ligarAoCampo(campo, titulo, pai, 60);
    return campo;
}

QLineEdit *campoNumero(const QString &nome, double valor, const QString &titulo, QWidget *pai)
{
    QLineEdit *campo = campoTexto(nome, textoNumero(valor));
    // The numeric keypad edits the text. lerNumero reads it back when the editor saves.
    NumericKeypadDialog::ligarAoCampo(campo, titulo, pai);
    return campo;
}

QComboBox *listaIva(const QString &nome, const QList<CategoriaIva> &categorias, const QString &codigo)
{
    auto *lista = new QComboBox;
    lista->setObjectName(nome);
    for (const CategoriaIva &c : categorias)
        lista->addItem(rotuloCategoriaIva(c), c.codigo);
    selecionarPorDado(lista, codigo);
    return lista;
}

QCheckBox *caixa(const QString &nome, const QString &texto, bool marcada)
{
    auto *c = new QCheckBox(texto);
    c->setObjectName(nome);
    c->setChecked(marcada);
    return c;
}

// The box of a refused act says first which record was not saved (the key
// `recusa`, none for an act with no such sentence), then why.
QString textoDaRecusa(const char *recusa, const QString &erro)
{
    // The key's {erro} placeholder takes the error text. With no key, the error alone is shown.
    return recusa ? t(QString::fromLatin1(recusa), {{QStringLiteral("erro"), erro}}) : erro;
}

// A read an act needed failed: the act is refused with the disk's text.
void recusarLeitura(QWidget *pai, const char *recusa, const QString &erro)
{
    // A failed read is shown as a critical error, unlike a refused save, which is a warning.
    Dialogos::erroCritico(pai, t(QStringLiteral("comum.erro")), textoDaRecusa(recusa, erro));
}

// A save the data layer refused.
void recusarGravacao(QWidget *pai, const char *recusa, const QString &erro)
{
    Dialogos::avisar(pai, t(QStringLiteral("comum.erro")), textoDaRecusa(recusa, erro));
}

// The one permission refusal of the window; `erro`, when a right could not
// be read, names the disk instead of the operator's role.
void recusarPermissao(QWidget *pai, const QString &erro = QString(), const char *recusa = nullptr)
{
    // An empty erro means the right was read and denied, so the generic permission box is shown
    // instead.
    if (!erro.isEmpty())
        recusarLeitura(pai, recusa, erro);
    else
        Dialogos::avisar(pai, t(QStringLiteral("perm.negado_titulo")), t(QStringLiteral("perm.negado_msg")));
}

QTableWidgetItem *celula(const QString &texto, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    // Left-aligned and vertically centred by default. Prices, rates and flags pass their own
    // alignment.
    auto *item = new QTableWidgetItem(texto);
    item->setTextAlignment(alinhamento);
    return item;
}
// The current row of a list; -1, after telling the user to pick one, when
// none is current.
int linhaEscolhida(QWidget *pai, const QTableWidget *tabela, const QString &chaveTitulo, const QString &chaveAviso)
{
    // currentRow is -1 when no row is current, e.g. on an empty list or before any click.
    const int linha = tabela->currentRow();
    if (linha < 0)
        Dialogos::informar(pai, t(chaveTitulo), t(chaveAviso));
    return linha;
}

// The record id kept in the first cell of a row.
int idDaLinha(const QTableWidget *tabela, int linha)
{
    // Each loader stores the record's id as UserRole data on the column-0 cell of every row it
    // writes.
    return tabela->item(linha, 0)->data(Qt::UserRole).toInt();
}
} // namespace

TabelasWidget::TabelasWidget(DatabaseManager *db, QWidget *parent)
    : QWidget(parent), db(db)
{
    // The widgets must exist before aplicarTextos names them. All visible texts are set there, so
    // retraduzir can simply run it again.
    construirUI();
    aplicarTextos();
}

void TabelasWidget::construirUI()
{
    setObjectName(QStringLiteral("tabelasWidget"));
    // WA_StyledBackground makes a plain QWidget paint the background of its id-selector rule.
    setStyleSheet(QStringLiteral("#tabelasWidget { background:#0d1117; }"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *cabecalho = new QWidget;
    cabecalho->setObjectName(QStringLiteral("cabecalhoTabelas"));
    cabecalho->setFixedHeight(56);
    cabecalho->setAttribute(Qt::WA_StyledBackground, true);
    cabecalho->setStyleSheet(QStringLiteral("#cabecalhoTabelas { background:#0d1117; border-bottom:1px solid #1f2937; }"));
    auto *linha = new QHBoxLayout(cabecalho);
    linha->setContentsMargins(16, 0, 16, 0);
    btnVoltar = botao(QStringLiteral("btnVoltar"),
                      QStringLiteral("QPushButton { background:transparent; border:1px solid #374151; border-radius:20px; "
                                     "color:#f59e0b; font-size:13px; font-weight:bold; padding:6px 16px; min-height:0; }"
                                     "QPushButton:hover { background:#1f2937; }"));
    connect(btnVoltar, &QPushButton::clicked, this, &TabelasWidget::voltar);
    lblTitulo = new QLabel;
    lblTitulo->setStyleSheet(QStringLiteral("color:#f3f4f6; font-size:18px; font-weight:bold; background:transparent;"));
    btnAtualizar = botao(QStringLiteral("btnAtualizar"), CSS_BTN_TAB);
    // Refresh reads all four lists again.
    connect(btnAtualizar, &QPushButton::clicked, this, &TabelasWidget::atualizarTudo);
    linha->addWidget(btnVoltar);
    linha->addSpacing(12);
    linha->addWidget(lblTitulo);
    linha->addStretch();
    linha->addWidget(btnAtualizar);

    abas = new QTabWidget;
    abas->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border:none; background:#0d1117; }"
        "#paginaAba, QTabBar { background:#0d1117; }"
        "QTabBar::tab { background:transparent; color:#9ca3af; padding:12px 22px; font-size:14px; border:none; "
        "border-bottom:2px solid transparent; }"
        "QTabBar::tab:selected { color:#f59e0b; border-bottom:2px solid #f59e0b; font-weight:bold; }"
        "QTabBar::tab:hover { color:#d1d5db; }"));
    // The tabs start untitled. aplicarTextos titles them by index 0 to 2 and by the stored users
    // index, so this order must stay as it is.
    abas->addTab(construirArtigos(), QString());
    abas->addTab(construirFamilias(), QString());
    abas->addTab(construirComentarios(), QString());
    // The users tab is hidden until aplicarDireitos finds that the operator may manage users.
    indiceAbaUtilizadores = abas->addTab(construirUtilizadores(), QString());
    abas->setTabVisible(indiceAbaUtilizadores, false);

    layout->addWidget(cabecalho);
    layout->addWidget(abas, 1);
}

void TabelasWidget::setSyncClient(WebSyncClient *cliente)
{
    // Kept for the image fields of editors opened later. While it is null, choosing an image only
    // warns.
    syncClient = cliente;
}

// Every show applies the rights again, so rights the disk did not give at
// login are told, and taken up once it answers.
void TabelasWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Rights come first, so the lists load under the current operator's rights. operadorId is
    // whatever the last atualizarPermissoes set.
    atualizarPermissoes(operadorId);
    atualizarTudo();
}

void TabelasWidget::atualizarTudo()
{
    // Each loader returns at once when its table does not exist.
    carregarArtigos();
    carregarFamilias();
    carregarComentarios();
    carregarUtilizadores();
}

bool TabelasWidget::verificarPermissao(const QString &permissao, const char *recusa)
{
    QString erro;
    // A null db counts as denied with no error text, which gives the generic permission box.
    if (db && db->operadorPodePermissao(operadorId, permissao, erro))
        return true;
    recusarPermissao(this, erro, recusa);
    return false;
}

// The chosen row of the items or families list, once the operator may edit
// the catalogue; -1 otherwise. The missing selection is told first.
int TabelasWidget::linhaDoCatalogo(const QTableWidget *tabela, const QString &chaveTitulo, const QString &chaveAviso,
                                   const char *recusa)
{
    // The selection is checked before the right, so a missing row is reported without any
    // permission box.
    const int linha = linhaEscolhida(this, tabela, chaveTitulo, chaveAviso);
    if (linha < 0 || !verificarPermissao(PERMISSAO_ARTIGOS, recusa))
        return -1;
    return linha;
}

// Deletes the chosen item or family, named by the text in the given column,
// after the checks and the question; the whole window is read again.
// `recusa` leads a refusal on a right that could not be read.
void TabelasWidget::eliminarDoCatalogo(const QTableWidget *tabela, const QString &chaveAviso, int colunaNome,
                                       const char *recusa, const TextosEliminacao &textos,
                                       const std::function<bool(int, QString &)> &apagar)
{
    const int linha = linhaDoCatalogo(tabela, QStringLiteral("gestao.eliminar_titulo"), chaveAviso, recusa);
    if (linha < 0)
        return;
    // The lambda holds apagar by reference. eliminarAposPergunta calls it before this function
    // returns.
    const int id = idDaLinha(tabela, linha);
    // Items are named by their designation (column 1) and families by their name (column 0).
    eliminarAposPergunta(textos, tabela->item(linha, colunaNome)->text(),
                         [&apagar, id](QString &erro) { return apagar(id, erro); }, [this] { atualizarTudo(); });
}

// Asks, with No as the default, before deleting the record the text names;
// on a yes deletes it and reloads, or tells why it was not deleted as the
// data layer says it: a rule's refusal by its sentence, any other failure
// led by the record that was not deleted.
void TabelasWidget::eliminarAposPergunta(const TextosEliminacao &textos, const QString &nome,
                                         const std::function<bool(QString &)> &apagar,
                                         const std::function<void()> &recarregar)
{
    // The placeholder named by the marker, "nome" or "desc", takes the record's text.
    if (!perguntarSimNao(this, t(QString::fromLatin1(textos.perguntaTitulo)),
                         t(QString::fromLatin1(textos.pergunta), {{QString::fromLatin1(textos.marcador), nome}}),
                         false))
        return;
    QString erro;
    if (apagar(erro)) {
        // Only a successful delete reloads. A refused one leaves the list as it was.
        recarregar();
        return;
    }
    Dialogos::avisar(this, t(QStringLiteral("comum.erro")), erro);
}

// ---- Items tab ----

QWidget *TabelasWidget::construirArtigos()
{
    // Typing refilters the items already loaded; the database is not read again.
    pesquisaArtigo = new QLineEdit;
    pesquisaArtigo->setObjectName(QStringLiteral("pesquisaArtigo"));
    pesquisaArtigo->setClearButtonEnabled(true);
    pesquisaArtigo->setFixedWidth(220);
    pesquisaArtigo->setStyleSheet(CSS_CAMPO_BARRA);
    AlfanumericoKeypadDialog::ligarAoCampo(pesquisaArtigo, t(QStringLiteral("gestao.pesquisar_artigo")), this, 60);
    connect(pesquisaArtigo, &QLineEdit::textChanged, this, &TabelasWidget::aplicarFiltroArtigos);

    // A long family chosen ends in "…" inside its fixed width.
    filtroFamilia = new ListaSemAlargar;
    filtroFamilia->setObjectName(QStringLiteral("filtroFamilia"));
    filtroFamilia->setFixedWidth(180);
    // Only the box itself: a sheet without a selector would reach its open
    // list too, whose padding then cuts long family names short.
    filtroFamilia->setStyleSheet(QStringLiteral("QComboBox { %1 }").arg(CSS_CAMPO_BARRA));
    // Changing the family refilters at once. carregarArtigos blocks this while it rebuilds the
    // list.
    connect(filtroFamilia, &QComboBox::currentIndexChanged, this, &TabelasWidget::aplicarFiltroArtigos);

    btnNovoArtigo = botao(QStringLiteral("btnNovoArtigo"), CSS_BTN_ACCENT_TAB);
    btnEditarArtigo = botao(QStringLiteral("btnEditarArtigo"), CSS_BTN_TAB);
    btnEliminarArtigo = botao(QStringLiteral("btnEliminarArtigo"), CSS_BTN_TAB);
    connect(btnNovoArtigo, &QPushButton::clicked, this, &TabelasWidget::novoArtigo);
    connect(btnEditarArtigo, &QPushButton::clicked, this, &TabelasWidget::editarArtigoSel);
    connect(btnEliminarArtigo, &QPushButton::clicked, this, &TabelasWidget::eliminarArtigoSel);

    // Six columns: code, designation, family, price, VAT and state, in the order used by
    // renderArtigosFiltrados and by aplicarTextos' headers.
    tabelaArtigos = novaTabela(QStringLiteral("tabelaArtigos"), 6);
    // A double click goes through the same checks as the Edit button.
    connect(tabelaArtigos, &QTableWidget::itemDoubleClicked, this, &TabelasWidget::editarArtigoSel);

    auto *pesquisa = new QWidget;
    // As wide as its two fields: the bar's stretch takes the rest.
    pesquisa->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *linhaPesquisa = new QHBoxLayout(pesquisa);
    linhaPesquisa->setContentsMargins(0, 0, 0, 0);
    linhaPesquisa->addWidget(pesquisaArtigo);
    linhaPesquisa->addWidget(filtroFamilia);
    return paginaDeAba(pesquisa, btnNovoArtigo, btnEditarArtigo, btnEliminarArtigo, tabelaArtigos);
}

void TabelasWidget::carregarArtigos()
{
    if (!tabelaArtigos)
        return;
    // With no db the list is emptied. The loaded list is kept so that filtering does not read
    // again.
    artigosCarregados = db ? db->gestaoArtigos() : QList<ArtigoGestao>();

    // The chosen family's id, with 0 for "all", is read before clear() empties the list.
    const int escolhida = filtroFamilia->currentData().toInt();
    // By name in plain character order; one entry per name, with the larger id.
    QMap<QString, int> familias;
    for (const ArtigoGestao &a : std::as_const(artigosCarregados)) {
        // Only families that have items appear, e.g. ids 3 and 7 under one name give a single
        // entry holding 7.
        if (a.familia > 0)
            familias[a.familia_nome] = std::max(familias.value(a.familia_nome, 0), a.familia);
    }
    // Signals are blocked so that clear() and each addItem do not run the filter over a half-built
    // list. One filter pass follows.
    filtroFamilia->blockSignals(true);
    filtroFamilia->clear();
    filtroFamilia->addItem(t(QStringLiteral("gestao.filtro_familia_todas")), 0);
    for (auto it = familias.cbegin(); it != familias.cend(); ++it)
        filtroFamilia->addItem(it.key(), it.value());
    // A family no longer listed falls back to index 0, "all families".
    selecionarPorDado(filtroFamilia, escolhida);
    filtroFamilia->blockSignals(false);
    aplicarFiltroArtigos();
}

void TabelasWidget::aplicarFiltroArtigos()
{
    if (!tabelaArtigos)
        return;
    // An empty text matches every item. Otherwise the designation or the code must contain it,
    // ignoring case, e.g. "ab" matches code "AB12".
    const QString texto = pesquisaArtigo->text().trimmed();
    const int familia = filtroFamilia->currentData().toInt();
    QList<ArtigoGestao> visiveis;
    for (const ArtigoGestao &a : std::as_const(artigosCarregados)) {
        // Family 0 means all families.
        if (familia != 0 && a.familia != familia)
            continue;
        if (!texto.isEmpty() && !a.designacao.contains(texto, Qt::CaseInsensitive)
            && !a.codigo.contains(texto, Qt::CaseInsensitive))
            continue;
        visiveis.append(a);
    }
    renderArtigosFiltrados(visiveis);
}

void TabelasWidget::renderArtigosFiltrados(const QList<ArtigoGestao> &artigos)
{
    // The row count follows the filtered list, and rows beyond it are dropped. Every cell of each
    // kept row is replaced.
    tabelaArtigos->setRowCount(artigos.size());
    for (int i = 0; i < artigos.size(); ++i) {
        const ArtigoGestao &a = artigos.at(i);
        auto *codigo = celula(a.codigo);
        codigo->setData(Qt::UserRole, a.id);
        tabelaArtigos->setItem(i, 0, codigo);
        tabelaArtigos->setItem(i, 1, celula(a.designacao));
        tabelaArtigos->setItem(i, 2, celula(a.familia_nome));
        tabelaArtigos->setItem(i, 3, celula(eurTab(a.preco1), Qt::AlignRight | Qt::AlignVCenter));
        // The rate is shown as a whole percent, with no decimals.
        tabelaArtigos->setItem(i, 4, celula(QString::number(a.iva, 'f', 0) + QStringLiteral("%"), Qt::AlignCenter));
        auto *estado = celula(t(a.desactivo ? QStringLiteral("gestao.estado_inativo") : QStringLiteral("gestao.estado_ativo")));
        // The state's colour follows desactivo, just like its text.
        estado->setForeground(QColor(a.desactivo ? QStringLiteral("#c0392b") : QStringLiteral("#27ae60")));
        tabelaArtigos->setItem(i, 5, estado);
    }
    ColunasLista::ajustarAoConteudo(tabelaArtigos, 1);
}

void TabelasWidget::novoArtigo()
{
    // The right comes first, so an operator who is refused never reads the next code.
    if (!verificarPermissao(PERMISSAO_ARTIGOS, ARTIGO_NAO_GUARDADO))
        return;
    // A code proposed from a list that could not be read could be taken.
    int codigo = 0;
    QString erro;
    if (!db->proximoCodigoArtigo(codigo, erro)) {
        recusarLeitura(this, ARTIGO_NAO_GUARDADO, erro);
        return;
    }
    ArtigoGestao artigo;
    // The proposed number goes in as text. id stays 0, so the editor shows the "new" title and the
    // initial stock field.
    artigo.codigo = QString::number(codigo);
    if (dialogoArtigo(artigo))
        atualizarTudo();
}

void TabelasWidget::editarArtigoSel()
{
    // Gives -1 after telling the user when no row is chosen or the right is missing.
    const int linha = linhaDoCatalogo(tabelaArtigos, QStringLiteral("gestao.editar"),
                                      QStringLiteral("gestao.selecionar_artigo"), ARTIGO_NAO_GUARDADO);
    if (linha < 0)
        return;
    // A list that could not be read is no item gone: the disk is told.
    QList<ArtigoGestao> artigos;
    QString erro;
    if (!db->gestaoArtigos(artigos, erro)) {
        recusarLeitura(this, ARTIGO_NAO_GUARDADO, erro);
        return;
    }
    ArtigoGestao artigo;
    // The editor opens only when registoComId finds the row's id in the fresh list, and the lists
    // reload only when it saves.
    if (registoComId(artigos, idDaLinha(tabelaArtigos, linha), artigo) && dialogoArtigo(artigo))
        atualizarTudo();
}

void TabelasWidget::eliminarArtigoSel()
{
    // Items are named by their designation, in column 1.
    eliminarDoCatalogo(tabelaArtigos, QStringLiteral("gestao.selecionar_artigo"), 1, ARTIGO_NAO_ELIMINADO,
                       {"gestao.eliminar_artigo_titulo", "gestao.eliminar_artigo_msg", "nome"},
                       [this](int id, QString &erro) { return db->gestaoEliminarArtigo(id, erro); });
}

bool TabelasWidget::dialogoArtigo(ArtigoGestao &artigo)
{
    // Lists that could not be read would save the item with no family or
    // no section (no longer sent to production): the editor is not opened.
    QList<std::pair<int, QString>> familias;
    QList<SeccaoInfo> seccoes;
    QString erro;
    // Sections are read only if the families were read. erro holds the text of whichever read
    // failed.
    if (!db->familiasSimples(familias, erro) || !db->listarSeccoesInfo(seccoes, erro)) {
        recusarLeitura(this, ARTIGO_NAO_GUARDADO, erro);
        return false;
    }
    FormularioLista editor(this, QString());
    // id 0 means a new item, which sets the title.
    prepararFormulario(editor, artigo.id == 0, "gestao.novo_artigo_titulo", "gestao.editar_artigo_titulo", 620,
                       CSS_EDITOR_ARTIGO);
    QDialog &dialogo = editor.dialogo;
    QFormLayout *form = editor.campos;

    auto rotulo = [](const char *chave) { return t(QString::fromLatin1(chave)); };
    QLineEdit *codigo = campoComTeclado(QStringLiteral("campoCodigo"), artigo.codigo, rotulo("gestao.campo_codigo"), &dialogo);
    QLineEdit *designacao = campoComTeclado(QStringLiteral("campoDesignacao"), artigo.designacao,
                                            rotulo("gestao.campo_designacao"), &dialogo);
    QLineEdit *preco = campoNumero(QStringLiteral("campoPreco"), artigo.preco1, rotulo("gestao.campo_preco"), &dialogo);
    const QList<CategoriaIva> categorias = AppFiscal::categoriasIva();
    // The item's VAT code preselects its category. An unknown code falls back to the first
    // category.
    QComboBox *iva = listaIva(QStringLiteral("listaIva"), categorias, artigo.iva_codigo);

    auto *familia = new ListaSemAlargar;
    familia->setObjectName(QStringLiteral("listaFamilia"));
    familia->addItem(rotulo("gestao.sem_familia"), 0);
    for (const auto &[id, nome] : std::as_const(familias))
        familia->addItem(nome, id);
    selecionarPorDado(familia, artigo.familia);

    auto *seccao = new ListaSemAlargar;
    seccao->setObjectName(QStringLiteral("listaSeccao"));
    seccao->addItem(rotulo("gestao.sem_seccao"), 0);
    for (const SeccaoInfo &s : std::as_const(seccoes)) {
        // Inactive sections are left out, except the item's own one, so saving an item unchanged
        // keeps its section.
        if (s.ativo || s.id == artigo.seccao_id)
            seccao->addItem(s.nome, s.id);
    }
    selecionarPorDado(seccao, artigo.seccao_id);

    QCheckBox *vende = caixa(QStringLiteral("caixaVende"), rotulo("gestao.campo_vende_se"), artigo.flg_venda);
    QCheckBox *compra = caixa(QStringLiteral("caixaCompra"), rotulo("gestao.campo_compra_se"), artigo.flg_compra);
    // The box shows "active", the reverse of the stored desactivo.
    QCheckBox *ativo = caixa(QStringLiteral("caixaAtivo"), rotulo("gestao.campo_ativo"), !artigo.desactivo);
    auto *tipo = new QHBoxLayout;
    tipo->addWidget(vende);
    tipo->addWidget(compra);
    tipo->addWidget(ativo);
    tipo->addStretch();

    QComboBox *ivaCompra = listaIva(QStringLiteral("listaIvaCompra"), categorias, artigo.iva_compra_codigo);
    auto *unidade = new QComboBox;
    unidade->setObjectName(QStringLiteral("listaUnidade"));
    // Unit codes are stored; only their labels are translated.
    const std::pair<const char *, const char *> unidades[] = {
        {"un", "gestao.unidade_un"}, {"kg", "gestao.unidade_kg"}, {"l", "gestao.unidade_l"}, {"m", "gestao.unidade_m"}};
    for (const auto &[codigo, chave] : unidades)
        unidade->addItem(rotulo(chave), QString::fromLatin1(codigo));
    // An item with no unit opens on "un".
    selecionarPorDado(unidade, artigo.unidade.isEmpty() ? QStringLiteral("un") : artigo.unidade);
    QCheckBox *controlaStock = caixa(QStringLiteral("caixaStock"), rotulo("gestao.campo_controlar_stock"),
                                     artigo.baixa_stock);
    QLineEdit *stockMinimo = campoNumero(QStringLiteral("campoStockMinimo"), artigo.stock_minimo,
                                         rotulo("gestao.campo_stock_minimo"), &dialogo);
    // Only a new item (id ≤ 0) gets an initial stock field. An existing one keeps the stock it was
    // read with.
    QLineEdit *stockInicial = artigo.id <= 0 ? campoNumero(QStringLiteral("campoStockInicial"), artigo.stock,
                                                           rotulo("gestao.campo_stock_inicial"), &dialogo)
                                             : nullptr;
    // Starts from the stored image name. A new image chosen here is written only when the editor
    // saves.
    auto *imagem = new CampoImagem(artigo.img, syncClient, enviarImagemArtigo, &dialogo);

    form->addRow(rotulo("gestao.campo_codigo"), codigo);
    form->addRow(rotulo("gestao.campo_designacao"), designacao);
    form->addRow(rotulo("gestao.campo_preco"), preco);
    form->addRow(rotulo("gestao.campo_iva"), iva);
    form->addRow(rotulo("gestao.campo_familia"), familia);
    form->addRow(rotulo("gestao.campo_seccao"), seccao);
    form->addRow(rotulo("gestao.campo_tipo"), tipo);
    form->addRow(rotulo("gestao.campo_iva_compra"), ivaCompra);
    form->addRow(rotulo("gestao.campo_unidade"), unidade);
    form->addRow(rotulo("gestao.campo_controlar_stock"), controlaStock);
    form->addRow(rotulo("gestao.campo_stock_minimo"), stockMinimo);
    if (stockInicial)
        form->addRow(rotulo("gestao.campo_stock_inicial"), stockInicial);
    form->addRow(rotulo("gestao.campo_imagem"), imagem);

    // Nothing is copied into artigo before this, so a cancelled editor leaves the caller's record
    // as it was.
    if (!editor.aceite())
        return false;

    artigo.codigo = codigo->text().trimmed();
    artigo.designacao = designacao->text().trimmed();
    // An unreadable price is saved as 0, e.g. "abc" or "1e3".
    artigo.preco1 = lerNumero(preco->text());
    artigo.iva_codigo = iva->currentData().toString();
    // The stored rate is derived from the chosen category's code through AppFiscal, never typed.
    artigo.iva = AppFiscal::taxaPorCodigo(artigo.iva_codigo);
    artigo.iva_compra_codigo = ivaCompra->currentData().toString();
    artigo.iva_compra = AppFiscal::taxaPorCodigo(artigo.iva_compra_codigo);
    artigo.familia = familia->currentData().toInt();
    artigo.seccao_id = seccao->currentData().toInt();
    artigo.flg_venda = vende->isChecked();
    artigo.flg_compra = compra->isChecked();
    artigo.desactivo = !ativo->isChecked();
    artigo.unidade = unidade->currentData().toString();
    artigo.baixa_stock = controlaStock->isChecked();
    artigo.stock_minimo = lerNumero(stockMinimo->text());
    artigo.img = imagem->nome();
    if (stockInicial)
        artigo.stock = lerNumero(stockInicial->text());

    // On a refusal artigo already holds the typed values, but the caller reloads only on true.
    if (db->gestaoSalvarArtigo(artigo, erro))
        return true;
    recusarGravacao(this, ARTIGO_NAO_GUARDADO, erro);
    return false;
}

// ---- Families tab ----

QWidget *TabelasWidget::construirFamilias()
{
    btnNovaFamilia = botao(QStringLiteral("btnNovaFamilia"), CSS_BTN_ACCENT_TAB);
    btnEditarFamilia = botao(QStringLiteral("btnEditarFamilia"), CSS_BTN_TAB);
    btnEliminarFamilia = botao(QStringLiteral("btnEliminarFamilia"), CSS_BTN_TAB);
    connect(btnNovaFamilia, &QPushButton::clicked, this, &TabelasWidget::novaFamilia);
    connect(btnEditarFamilia, &QPushButton::clicked, this, &TabelasWidget::editarFamiliaSel);
    connect(btnEliminarFamilia, &QPushButton::clicked, this, &TabelasWidget::eliminarFamiliaSel);

    // Four columns: name, colour, active and total, matching aplicarTextos' headers.
    tabelaFamilias = novaTabela(QStringLiteral("tabelaFamilias"), 4);
    connect(tabelaFamilias, &QTableWidget::itemDoubleClicked, this, &TabelasWidget::editarFamiliaSel);
    return paginaDeAba(nullptr, btnNovaFamilia, btnEditarFamilia, btnEliminarFamilia, tabelaFamilias);
}

void TabelasWidget::carregarFamilias()
{
    if (!tabelaFamilias)
        return;
    // With no db the list is emptied.
    const QList<FamiliaGestao> familias = db ? db->gestaoFamilias() : QList<FamiliaGestao>();
    tabelaFamilias->setRowCount(familias.size());
    for (int i = 0; i < familias.size(); ++i) {
        const FamiliaGestao &f = familias.at(i);
        auto *nome = celula(f.nome);
        nome->setData(Qt::UserRole, f.id);
        tabelaFamilias->setItem(i, 0, nome);
        auto *cor = celula(f.cor_hex);
        // Only a valid colour name paints the cell. An empty or invalid one shows its bare text.
        if (!f.cor_hex.isEmpty() && QColor::isValidColorName(f.cor_hex)) {
            const QColor fundo = QColor::fromString(f.cor_hex);
            cor->setBackground(fundo);
            // The text is black or white, whichever contrasts more with the family's colour.
            cor->setForeground(textoSobre(fundo));
        }
        tabelaFamilias->setItem(i, 1, cor);
        tabelaFamilias->setItem(i, 2, celula(QString::number(f.ativos), Qt::AlignCenter));
        tabelaFamilias->setItem(i, 3, celula(QString::number(f.total), Qt::AlignCenter));
    }
    ColunasLista::esticarUma(tabelaFamilias, 0);
}

void TabelasWidget::novaFamilia()
{
    if (!verificarPermissao(PERMISSAO_ARTIGOS, FAMILIA_NAO_GUARDADA))
        return;
    FamiliaGestao familia;
    // A new family opens with the default colour already filled in.
    familia.cor_hex = COR_FAMILIA_POR_OMISSAO;
    if (dialogoFamilia(familia))
        atualizarTudo();
}

void TabelasWidget::editarFamiliaSel()
{
    const int linha = linhaDoCatalogo(tabelaFamilias, QStringLiteral("gestao.editar"),
                                      QStringLiteral("gestao.selecionar_familia"), FAMILIA_NAO_GUARDADA);
    if (linha < 0)
        return;
    QList<FamiliaGestao> familias;
    QString erro;
    if (!db->gestaoFamilias(familias, erro)) {
        recusarLeitura(this, FAMILIA_NAO_GUARDADA, erro);
        return;
    }
    FamiliaGestao familia;
    if (registoComId(familias, idDaLinha(tabelaFamilias, linha), familia) && dialogoFamilia(familia))
        atualizarTudo();
}

void TabelasWidget::eliminarFamiliaSel()
{
    eliminarDoCatalogo(tabelaFamilias, QStringLiteral("gestao.selecionar_familia"), 0, FAMILIA_NAO_ELIMINADA,
                       {"gestao.eliminar_familia_titulo", "gestao.eliminar_familia_msg", "nome"},
                       [this](int id, QString &erro) { return db->gestaoEliminarFamilia(id, erro); });
}

bool TabelasWidget::dialogoFamilia(FamiliaGestao &familia)
{
    // A stack dialog. Its fields are parented to it through the form, so they go when this
    // function returns.
    QDialog dialogo(this);
    prepararEditor(dialogo, familia.id == 0, "gestao.nova_familia_titulo", "gestao.editar_familia_titulo", 360,
                   CSS_EDITOR_TEXTO);
    QFormLayout *form = formularioSimples(dialogo);

    QLineEdit *nome = campoComTeclado(QStringLiteral("campoNome"), familia.nome, t(QStringLiteral("gestao.campo_nome")),
                                      &dialogo);
    // An empty stored colour shows the default, so saving the editor unchanged writes the default.
    QLineEdit *cor = campoComTeclado(QStringLiteral("campoCor"),
                                     familia.cor_hex.isEmpty() ? COR_FAMILIA_POR_OMISSAO : familia.cor_hex,
                                     t(QStringLiteral("gestao.escolher_cor")), &dialogo);
    cor->setPlaceholderText(t(QStringLiteral("gestao.cor_placeholder")));
    QPushButton *amostra = botao(QStringLiteral("amostraCor"), QString());
    amostra->setFixedWidth(34);
    amostra->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    amostra->setCursor(Qt::PointingHandCursor);
    amostra->setToolTip(t(QStringLiteral("gestao.escolher_cor")));
    // An invalid text, e.g. "#12", falls back to the default for the swatch and the picker. The
    // field keeps what was typed.
    auto corDoTexto = [cor] {
        const QString texto = cor->text();
        return QColor::isValidColorName(texto) ? QColor::fromString(texto) : QColor::fromString(COR_FAMILIA_POR_OMISSAO);
    };
    auto pintarAmostra = [amostra, corDoTexto] {
        amostra->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #374151; border-radius: 6px; }"
                                              "QPushButton:hover { border-color: #f59e0b; }")
                                   .arg(corDoTexto().name(QColor::HexRgb)));
    };
    pintarAmostra();
    // The swatch repaints on each edit. The dialog as context ends the connection when it goes.
    connect(cor, &QLineEdit::textChanged, &dialogo, pintarAmostra);
    // The picker opens on the current colour. An accepted choice is written as #rrggbb into the
    // field, which repaints the swatch through textChanged.
    connect(amostra, &QPushButton::clicked, &dialogo, [&dialogo, cor, corDoTexto] {
        QColorDialog escolha(corDoTexto(), &dialogo);
        escolha.setWindowTitle(t(QStringLiteral("gestao.escolher_cor")));
        if (Dialogos::executar(escolha) == QDialog::Accepted)
            cor->setText(escolha.currentColor().name(QColor::HexRgb));
    });
    auto *linhaCor = new QHBoxLayout;
    linhaCor->setSpacing(8);
    linhaCor->addWidget(cor, 1);
    linhaCor->addWidget(amostra);

    auto *imagem = new CampoImagem(familia.img, syncClient, enviarImagemFamilia, &dialogo);

    form->addRow(t(QStringLiteral("gestao.campo_nome")), nome);
    form->addRow(t(QStringLiteral("gestao.campo_cor_hex")), linhaCor);
    form->addRow(t(QStringLiteral("gestao.campo_imagem")), imagem);

    if (!executarSimples(dialogo, form))
        return false;
    QString erro;
    // The colour is saved as typed, trimmed. carregarFamilias colours the cell only when it is a
    // valid colour name.
    if (db->gestaoSalvarFamilia(familia.id, nome->text().trimmed(), cor->text().trimmed(), imagem->nome(), erro))
        return true;
    recusarGravacao(this, FAMILIA_NAO_GUARDADA, erro);
    return false;
}

// ---- Comments tab ----

QWidget *TabelasWidget::construirComentarios()
{
    btnNovoComentario = botao(QStringLiteral("btnNovoComentario"), CSS_BTN_ACCENT_TAB);
    btnEditarComentario = botao(QStringLiteral("btnEditarComentario"), CSS_BTN_TAB);
    btnEliminarComentario = botao(QStringLiteral("btnEliminarComentario"), CSS_BTN_TAB);
    connect(btnNovoComentario, &QPushButton::clicked, this, &TabelasWidget::novoComentario);
    connect(btnEditarComentario, &QPushButton::clicked, this, &TabelasWidget::editarComentarioSel);
    connect(btnEliminarComentario, &QPushButton::clicked, this, &TabelasWidget::eliminarComentarioSel);

    // A single column that takes the whole width.
    tabelaComentarios = novaTabela(QStringLiteral("tabelaComentarios"), 1);
    ColunasLista::esticarUma(tabelaComentarios, 0);
    connect(tabelaComentarios, &QTableWidget::itemDoubleClicked, this, &TabelasWidget::editarComentarioSel);
    return paginaDeAba(nullptr, btnNovoComentario, btnEditarComentario, btnEliminarComentario, tabelaComentarios);
}

void TabelasWidget::carregarComentarios()
{
    if (!tabelaComentarios)
        return;
    const QList<ComentarioGestao> comentarios = db ? db->gestaoComentarios() : QList<ComentarioGestao>();
    // An empty list shows one disabled, unselectable row with the "no comments" text.
    // comentarioSelecionado recognises it by its missing selectable flag.
    if (comentarios.isEmpty()) {
        tabelaComentarios->setRowCount(1);
        auto *vazio = celula(t(QStringLiteral("gestao.sem_comentarios")));
        vazio->setFlags(vazio->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        tabelaComentarios->setItem(0, 0, vazio);
        return;
    }
    tabelaComentarios->setRowCount(comentarios.size());
    for (int i = 0; i < comentarios.size(); ++i) {
        auto *item = celula(comentarios.at(i).descricao);
        item->setData(Qt::UserRole, comentarios.at(i).id);
        tabelaComentarios->setItem(i, 0, item);
    }
}

// The id of the current row, or 0 for the empty-list row or a row without an
// id; 0 too, after telling the user to pick one, when no row is current.
int TabelasWidget::comentarioSelecionado(const QString &chaveTitulo, QString &texto)
{
    const int linha = linhaEscolhida(this, tabelaComentarios, chaveTitulo, QStringLiteral("gestao.selecionar_comentario"));
    if (linha < 0)
        return 0;
    const QTableWidgetItem *item = tabelaComentarios->item(linha, 0);
    // The placeholder row, or a missing cell, gives 0 without any message.
    if (!item || !(item->flags() & Qt::ItemIsSelectable))
        return 0;
    texto = item->text();
    // A missing or negative id comes out as 0, which callers treat as no choice.
    return std::max(0, item->data(Qt::UserRole).toInt());
}

void TabelasWidget::novoComentario()
{
    // A new comment has id 0, so the editor shows the "new" title.
    ComentarioGestao comentario;
    if (dialogoComentario(comentario))
        atualizarTudo();
}

void TabelasWidget::editarComentarioSel()
{
    QString texto;
    const int id = comentarioSelecionado(QStringLiteral("gestao.editar"), texto);
    // 0 covers both no current row (the user was already told) and the placeholder row.
    if (id == 0)
        return;
    QList<ComentarioGestao> comentarios;
    QString erro;
    if (!db->gestaoComentarios(comentarios, erro)) {
        recusarLeitura(this, COMENTARIO_NAO_GUARDADO, erro);
        return;
    }
    ComentarioGestao comentario;
    if (registoComId(comentarios, id, comentario) && dialogoComentario(comentario))
        atualizarTudo();
}

void TabelasWidget::eliminarComentarioSel()
{
    QString texto;
    const int id = comentarioSelecionado(QStringLiteral("gestao.eliminar_titulo"), texto);
    if (id == 0)
        return;
    // "desc" is the question's placeholder, filled with the comment's text from the row.
    eliminarAposPergunta({"gestao.eliminar_comentario_titulo", "gestao.eliminar_comentario_msg", "desc"}, texto,
                         [this, id](QString &erro) { return db->gestaoEliminarComentario(id, erro); },
                         [this] { atualizarTudo(); });
}

bool TabelasWidget::dialogoComentario(ComentarioGestao &comentario)
{
    QDialog dialogo(this);
    prepararEditor(dialogo, comentario.id == 0, "gestao.novo_comentario_titulo", "gestao.editar_comentario_titulo",
                   360, CSS_EDITOR_TEXTO);
    QFormLayout *form = formularioSimples(dialogo);
    QLineEdit *descricao = campoComTeclado(QStringLiteral("campoDescricao"), comentario.descricao,
                                           t(QStringLiteral("gestao.campo_descricao")), &dialogo);
    form->addRow(t(QStringLiteral("gestao.campo_descricao")), descricao);
    if (!executarSimples(dialogo, form))
        return false;
    QString erro;
    // Saved with its id, 0 for a new comment, and the trimmed text.
    if (db->gestaoSalvarComentario(comentario.id, descricao->text().trimmed(), erro))
        return true;
    recusarGravacao(this, COMENTARIO_NAO_GUARDADO, erro);
    return false;
}

// ---- Users tab ----

QWidget *TabelasWidget::construirUtilizadores()
{
    lblInfoUtilizadores = new QLabel;
    lblInfoUtilizadores->setWordWrap(true);
    lblInfoUtilizadores->setStyleSheet(QStringLiteral("color:#9ca3af;font-size:12px;background:transparent;"));
    btnNovoUtilizador = botao(QStringLiteral("btnNovoUtilizador"), CSS_BTN_ACCENT_TAB);
    btnEditarUtilizador = botao(QStringLiteral("btnEditarUtilizador"), CSS_BTN_TAB);
    btnEliminarUtilizador = botao(QStringLiteral("btnEliminarUtilizador"), CSS_BTN_TAB);
    connect(btnNovoUtilizador, &QPushButton::clicked, this, &TabelasWidget::novoUtilizador);
    connect(btnEditarUtilizador, &QPushButton::clicked, this, &TabelasWidget::editarUtilizadorSel);
    connect(btnEliminarUtilizador, &QPushButton::clicked, this, &TabelasWidget::eliminarUtilizadorSel);

    // The name takes the spare width; the other six keep their width, so a
    // long e-mail ends in "…" instead of pushing them off the list.
    tabelaUtilizadores = novaTabela(QStringLiteral("tabelaUtilizadores"), 7);
    connect(tabelaUtilizadores, &QTableWidget::itemDoubleClicked, this, &TabelasWidget::editarUtilizadorSel);
    return paginaDeAba(nullptr, btnNovoUtilizador, btnEditarUtilizador, btnEliminarUtilizador, tabelaUtilizadores,
                       lblInfoUtilizadores);
}

void TabelasWidget::carregarUtilizadores()
{
    // Unlike the other loaders, with no db the list keeps the rows it had.
    if (!tabelaUtilizadores || !db)
        return;
    const QList<UtilizadorGestao> utilizadores = db->listarUtilizadoresInfo();
    tabelaUtilizadores->setRowCount(utilizadores.size());
    const auto simNao = [](bool v) { return t(v ? QStringLiteral("app.sim") : QStringLiteral("app.nao")); };
    for (int i = 0; i < utilizadores.size(); ++i) {
        const UtilizadorGestao &u = utilizadores.at(i);
        auto *nome = celula(u.nome);
        nome->setData(Qt::UserRole, u.id);
        tabelaUtilizadores->setItem(i, 0, nome);
        tabelaUtilizadores->setItem(i, 1, celula(u.email));
        // The PIN itself is never shown: four dots when one is set, empty otherwise.
        tabelaUtilizadores->setItem(i, 2, celula(u.temPin ? QStringLiteral("\u25CF\u25CF\u25CF\u25CF") : QString()));
        tabelaUtilizadores->setItem(i, 3, celula(papelLabel(u.papel), Qt::AlignCenter));
        tabelaUtilizadores->setItem(i, 4, celula(simNao(u.gestorPos), Qt::AlignCenter));
        tabelaUtilizadores->setItem(i, 5, celula(simNao(u.superUser), Qt::AlignCenter));
        tabelaUtilizadores->setItem(i, 6, celula(t(u.ativo ? QStringLiteral("gestao.estado_ativo")
                                                           : QStringLiteral("gestao.estado_inativo")),
                                                 Qt::AlignCenter));
    }
    ColunasLista::esticarUma(tabelaUtilizadores, 0);
}

// A super user's account (its PIN, its active flag, the account itself) is
// handed over only by another super user. `recusa` leads a refusal on a
// read that failed.
bool TabelasWidget::podeMexerEmUtilizador(int id, const char *recusa)
{
    QString erro;
    // The target is read first. A target that is not a super user needs no further read. For a
    // super user the operator is read too: a failed read refuses with the disk's text, and a plain
    // "no" gives the generic permission box.
    const bool alvoSuper = db->operadorEhSuperUser(id, erro);
    if (erro.isEmpty() && (!alvoSuper || db->operadorEhSuperUser(operadorId, erro)))
        return true;
    recusarPermissao(this, erro, recusa);
    return false;
}

void TabelasWidget::novoUtilizador()
{
    UtilizadorGestao utilizador;
    // A new account needs no super-user check. Only the users list is reloaded.
    if (dialogoUtilizador(utilizador))
        carregarUtilizadores();
}

void TabelasWidget::editarUtilizadorSel()
{
    if (!tabelaUtilizadores)
        return;
    const int linha = linhaEscolhida(this, tabelaUtilizadores, QStringLiteral("gestao.editar"),
                                     QStringLiteral("gestao.selecionar_utilizador"));
    if (linha < 0)
        return;
    // The id is read from the row before the list is read again.
    const int id = idDaLinha(tabelaUtilizadores, linha);
    // A list that could not be read is no account gone: the disk is told.
    QList<UtilizadorGestao> utilizadores;
    QString erro;
    if (!db->listarUtilizadoresInfo(utilizadores, erro)) {
        recusarLeitura(this, UTILIZADOR_NAO_GUARDADO, erro);
        return;
    }
    UtilizadorGestao utilizador;
    // The account must still exist before its super-user status is checked.
    if (!registoComId(utilizadores, id, utilizador) || !podeMexerEmUtilizador(id, UTILIZADOR_NAO_GUARDADO))
        return;
    if (dialogoUtilizador(utilizador))
        carregarUtilizadores();
}

void TabelasWidget::eliminarUtilizadorSel()
{
    if (!tabelaUtilizadores)
        return;
    const int linha = linhaEscolhida(this, tabelaUtilizadores, QStringLiteral("gestao.eliminar_utilizador_titulo"),
                                     QStringLiteral("gestao.selecionar_utilizador"));
    if (linha < 0)
        return;
    const int id = idDaLinha(tabelaUtilizadores, linha);
    // Checked before the question, so a refused operator is never asked.
    if (!podeMexerEmUtilizador(id, UTILIZADOR_NAO_ELIMINADO))
        return;
    eliminarAposPergunta({"gestao.eliminar_utilizador_titulo", "gestao.eliminar_utilizador_msg", "nome"},
                         tabelaUtilizadores->item(linha, 0)->text(),
                         [this, id](QString &erro) { return db->gestaoEliminarUtilizador(id, erro); },
                         [this] { carregarUtilizadores(); });
}

bool TabelasWidget::dialogoUtilizador(UtilizadorGestao &utilizador)
{
    // With no db the operator counts as no super user.
    const bool operadorSuper = db && db->operadorEhSuperUser(operadorId);
    FormularioLista editor(this, QString());
    prepararFormulario(editor, utilizador.id == 0, "gestao.novo_utilizador_titulo", "gestao.editar_utilizador_titulo",
                       420, CSS_EDITOR_UTILIZADOR);
    QDialog &dialogo = editor.dialogo;
    QFormLayout *form = editor.campos;

    QLineEdit *nome = campoComTeclado(QStringLiteral("campoNome"), utilizador.nome, t(QStringLiteral("gestao.campo_nome")),
                                      &dialogo);
    QLineEdit *email = campoComTeclado(QStringLiteral("campoEmail"), utilizador.email,
                                       t(QStringLiteral("gestao.campo_email")), &dialogo);
    // A stored PIN is never read back: the field opens empty and, left
    // empty, keeps the stored one.
    QLineEdit *pin = campoTexto(QStringLiteral("campoPin"), utilizador.pinCode);
    // The same 10-character limit as the keypad bound to it.
    pin->setMaxLength(10);
    pin->setEchoMode(QLineEdit::Password);
    TextoNumericoDialog::ligarAoCampo(pin, t(QStringLiteral("gestao.campo_pin")), &dialogo, 10);

    auto *idioma = new QComboBox;
    idioma->setObjectName(QStringLiteral("listaIdioma"));
    // The first entry has an empty code, so an account without its own language opens on the
    // global setting.
    idioma->addItem(t(QStringLiteral("gestao.campo_idioma_global")), QString());
    const QMap<QString, QString> idiomas = I18n::idiomasDisponiveis();
    for (auto it = idiomas.cbegin(); it != idiomas.cend(); ++it)
        idioma->addItem(it.value(), it.key());
    selecionarPorDado(idioma, utilizador.idioma);

    auto *papel = new QComboBox;
    papel->setObjectName(QStringLiteral("listaPapel"));
    // The "none" role has an empty code and is the entry an unknown role falls back to.
    papel->addItem(QStringLiteral("\u2014 ") + t(QStringLiteral("gestao.papel_nenhum")) + QStringLiteral(" \u2014"),
                   QString());
    for (const QString &codigo : PAPEIS)
        papel->addItem(papelLabel(codigo), codigo);
    selecionarPorDado(papel, utilizador.papel);

    QCheckBox *ativo = caixa(QStringLiteral("caixaAtivo"), t(QStringLiteral("gestao.estado_ativo")), utilizador.ativo);
    QCheckBox *usaPos = caixa(QStringLiteral("caixaUsaPos"), t(QStringLiteral("gestao.campo_usa_pos")), utilizador.usaPos);
    QCheckBox *gestor = caixa(QStringLiteral("caixaGestor"), t(QStringLiteral("gestao.campo_gestor_pos")),
                              utilizador.gestorPos);
    QCheckBox *superUser = caixa(QStringLiteral("caixaSuperUser"), t(QStringLiteral("gestao.campo_super_user")),
                                 utilizador.superUser);
    // Only a super user can change this flag. Others see it disabled, with a tooltip that says
    // why.
    superUser->setEnabled(operadorSuper);
    if (!operadorSuper)
        superUser->setToolTip(t(QStringLiteral("gestao.config_util_super_admin_aviso")));

    form->addRow(t(QStringLiteral("gestao.campo_nome")), nome);
    form->addRow(t(QStringLiteral("gestao.campo_email")), email);
    form->addRow(t(QStringLiteral("gestao.campo_pin")), pin);
    form->addRow(t(QStringLiteral("gestao.campo_idioma")), idioma);
    form->addRow(t(QStringLiteral("gestao.campo_papel")), papel);
    form->addRow(t(QStringLiteral("gestao.col_estado")), ativo);
    form->addRow(QString(), usaPos);
    form->addRow(QString(), gestor);
    form->addRow(QString(), superUser);

    if (!editor.aceite())
        return false;
    // Edits go to a copy, so a refused save leaves the caller's record untouched. It is copied
    // back only after success.
    UtilizadorGestao copia = utilizador;
    copia.nome = nome->text().trimmed();
    copia.email = email->text().trimmed();
    copia.pinCode = pin->text().trimmed();
    copia.idioma = idioma->currentData().toString();
    copia.papel = papel->currentData().toString();
    copia.ativo = ativo->isChecked();
    copia.usaPos = usaPos->isChecked();
    copia.gestorPos = gestor->isChecked();
    // A non-super operator always saves the stored flag, whatever the disabled box shows.
    copia.superUser = operadorSuper ? superUser->isChecked() : utilizador.superUser;
    QString erro;
    if (!db->gestaoSalvarUtilizador(copia, erro)) {
        recusarGravacao(this, UTILIZADOR_NAO_GUARDADO, erro);
        return false;
    }
    utilizador = copia;
    return true;
}

// ---- Permissions and language ----

// Rights that could not be read change nothing on screen for the operator
// they were read for before (the disk is told while the window shows);
// another operator gets nothing. Every act checks its right again.
void TabelasWidget::atualizarPermissoes(int id)
{
    operadorId = id;
    QString erro;
    // If reading the user-management right fails, erro is set and the catalogue right is not read.
    const bool gere = db && db->operadorPodeGerirUtilizadores(id, erro);
    const bool edita = erro.isEmpty() && db && db->operadorPodePermissao(id, PERMISSAO_ARTIGOS, erro);
    const bool ok = erro.isEmpty();
    // For example, rights for operator 5 were read before and now fail: they are kept. A switch to
    // operator 6 whose read fails leaves both off.
    if (ok || direitosDe != id) {
        gereUtilizadores = ok && gere;
        editaCatalogo = ok && edita;
    }
    direitosDe = id;
    aplicarDireitos();
    // Told only while visible. showEvent runs this again, so a failure while hidden is told when
    // the window shows.
    if (!ok && isVisible())
        recusarPermissao(this, erro);
}

void TabelasWidget::aplicarDireitos()
{
    // Only when it changes: on a tab bar that is off screen, setting a tab's
    // visibility again to what it already is clears the bar's pending layout,
    // and a tab just shown there would never get its place.
    if (abas && indiceAbaUtilizadores >= 0 && abas->isTabVisible(indiceAbaUtilizadores) != gereUtilizadores)
        abas->setTabVisible(indiceAbaUtilizadores, gereUtilizadores);
    // Users are reloaded only while the operator may see that tab.
    if (gereUtilizadores)
        carregarUtilizadores();
    // Only the item and family buttons follow the right. The comment buttons always show.
    for (QPushButton *b : {btnNovoArtigo, btnEditarArtigo, btnEliminarArtigo, btnNovaFamilia, btnEditarFamilia,
                           btnEliminarFamilia}) {
        if (b)
            b->setVisible(editaCatalogo);
    }
}

void TabelasWidget::retraduzir()
{
    aplicarTextos();
    // Rights and lists are done again because the lists hold translated texts: states, yes/no,
    // roles and the "all families" entry.
    atualizarPermissoes(operadorId);
    atualizarTudo();
}

void TabelasWidget::aplicarTextos()
{
    definirTexto(btnVoltar, "gestao.voltar");
    if (lblTitulo)
        lblTitulo->setText(t(QStringLiteral("tabelas.titulo")));
    definirTexto(btnAtualizar, "gestao.atualizar");
    if (abas) {
        // Indices 0 to 2 follow the order in which construirUI added the tabs.
        abas->setTabText(0, t(QStringLiteral("gestao.tab_artigos")));
        abas->setTabText(1, t(QStringLiteral("gestao.tab_familias")));
        abas->setTabText(2, t(QStringLiteral("gestao.tab_comentarios")));
        if (indiceAbaUtilizadores >= 0)
            abas->setTabText(indiceAbaUtilizadores, t(QStringLiteral("gestao.config_tab_utilizadores")));
    }

    definirTexto(btnNovoArtigo, "gestao.novo_artigo");
    definirTexto(btnEditarArtigo, "gestao.editar");
    definirTexto(btnEliminarArtigo, "gestao.eliminar");
    if (pesquisaArtigo)
        pesquisaArtigo->setPlaceholderText(t(QStringLiteral("gestao.pesquisar_artigo")));
    // Only the first entry, "all families", is translated. The others are family names.
    if (filtroFamilia && filtroFamilia->count() > 0)
        filtroFamilia->setItemText(0, t(QStringLiteral("gestao.filtro_familia_todas")));
    definirCabecalhos(tabelaArtigos, {QStringLiteral("gestao.col_codigo"), QStringLiteral("gestao.col_designacao"),
                                      QStringLiteral("gestao.col_familia"), QStringLiteral("gestao.col_preco"),
                                      QStringLiteral("gestao.col_iva"), QStringLiteral("gestao.col_estado")});

    definirTexto(btnNovaFamilia, "gestao.nova_familia");
    definirTexto(btnEditarFamilia, "gestao.editar");
    definirTexto(btnEliminarFamilia, "gestao.eliminar");
    definirCabecalhos(tabelaFamilias, {QStringLiteral("gestao.col_nome"), QStringLiteral("gestao.col_cor"),
                                       QStringLiteral("gestao.col_ativos"), QStringLiteral("gestao.col_total")});

    definirTexto(btnNovoComentario, "gestao.novo_comentario");
    definirTexto(btnEditarComentario, "gestao.editar");
    definirTexto(btnEliminarComentario, "gestao.eliminar");
    definirCabecalhos(tabelaComentarios, {QStringLiteral("gestao.col_descricao")});

    if (lblInfoUtilizadores)
        lblInfoUtilizadores->setText(t(QStringLiteral("gestao.config_utilizadores_info")));
    definirTexto(btnNovoUtilizador, "gestao.novo_utilizador");
    definirTexto(btnEditarUtilizador, "gestao.editar");
    definirTexto(btnEliminarUtilizador, "gestao.eliminar");
    definirCabecalhos(tabelaUtilizadores,
                      {QStringLiteral("gestao.col_nome"), QStringLiteral("gestao.col_email"),
                       QStringLiteral("gestao.col_pin"), QStringLiteral("gestao.col_papel"),
                       QStringLiteral("gestao.col_gestor"), QStringLiteral("gestao.col_super_user"),
                       QStringLiteral("gestao.col_estado")});
}
