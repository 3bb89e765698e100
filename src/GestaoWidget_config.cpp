// The settings pages of the management window: the page with its tabs, the
// general settings, and the peripherals (production sections, this terminal's devices and serial
// ports, printers, scales).
#include "GestaoWidget.h"

#include "AppFiscal.h"
#include "BalancaManager.h"
#include "ColunasLista.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "EnumeradorDispositivos.h"
#include "FolhasGestao.h"
#include "FormularioLista.h"
#include "I18n.h"
#include "ListaSemAlargar.h"
#include "NumericKeypadDialog.h"
#include "PrinterManager.h"
#include "RodaComFoco.h"
#include "TextoQuebravel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Used for the explanatory line at the top of each list page and of the devices page.
const QString ESTILO_INFO = QStringLiteral("color:#9ca3af;font-size:12px;background:transparent;");
const QString ESTILO_TITULO_SECCAO = QStringLiteral("color:#f3f4f6;font-size:13px;font-weight:bold;background:transparent;");
// Stored as baud:parity:stop bits:data bits. camposPortaCom fills any field a stored value lacks
// from this string, and the port dialog falls back to its first field when the speed is left
// empty.
const QString SERIE_POR_OMISSAO = QStringLiteral("9600:N:1:8");
// The length limit given to each text field tied to the alphanumeric keypad in this file.
const int MAX_TEXTO_CAMPO = 60;
// Upper bound for proximaOrdem: a list whose highest order is already 999 gives its next record
// 999 as well.
const int ORDEM_MAXIMA = 999;
const int ESPERA_BALANCA_MS = 1500;

// ---- Serial parameters of this terminal, in the application settings ----

QString portaComSettingsChave(const QString &porta)
{
    // Each port has its own settings key, e.g. "portas_com/COM3". Callers normalise the name
    // first, so "com3" and "COM3" share one entry.
    return QStringLiteral("portas_com/%1").arg(porta);
}

QString portaComConfigObter(const QString &porta)
{
    // QSettings() opens the application's default settings. A port never configured answers the
    // default string, so the label and the dialog always get four fields.
    return QSettings().value(portaComSettingsChave(porta), SERIE_POR_OMISSAO).toString();
}

void portaComConfigGravar(const QString &porta, const QString &baud, const QString &paridade, const QString &stopBits,
                          const QString &dataBits)
{
    // Written in the same colon order that camposPortaCom splits, e.g. 19200, E, 1 and 8 become
    // "19200:E:1:8".
    QSettings().setValue(portaComSettingsChave(porta),
                         QStringLiteral("%1:%2:%3:%4").arg(baud, paridade, stopBits, dataBits));
}

// Baud, parity, stop bits and data bits of a stored value; a missing field
// takes its default.
QStringList camposPortaCom(const QString &valor)
{
    // split keeps empty parts: "19200::2" gives three fields, and the empty middle one is kept as
    // empty rather than defaulted.
    const QStringList lidos = valor.split(QLatin1Char(':'));
    QStringList campos = SERIE_POR_OMISSAO.split(QLatin1Char(':'));
    // Only as many fields as the default has are taken. "9600:N:1:8:X" loses its fifth field, and
    // "4800" alone becomes 4800, N, 1, 8.
    for (int i = 0; i < campos.size() && i < lidos.size(); ++i)
        campos[i] = lidos.at(i);
    return campos;
}

QString portaComConfigLabel(const QString &valor)
{
    const QStringList c = camposPortaCom(valor);
    // The fields are reordered into the data-parity-stop shorthand, so "9600:N:1:8" reads "9600
    // baud, 8N1".
    return QStringLiteral("%1 baud, %2%3%4").arg(c.at(0), c.at(3), c.at(1), c.at(2));
}

QString normalizarNomePortaCom(const QString &nome)
{
    // Only names that start with COM, in any case, are upper-cased ("com3" becomes "COM3"). Any
    // other name stays exactly as detected.
    return nome.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ? nome.toUpper() : nome;
}

// "🔌 name — description", or the name alone.
QString textoPortaDetetada(const PortaSerieDetetada &porta)
{
    const QString nome = normalizarNomePortaCom(porta.nome);
    return QStringLiteral("🔌 %1").arg(porta.descricao.isEmpty() ? nome
                                                                : QStringLiteral("%1 — %2").arg(nome, porta.descricao));
}

QString textoTeste(const QString &linha4, const QString &linha5)
{
    // Rules of 32 characters frame the ticket. The caller supplies the fourth and fifth lines, and
    // may leave %1 or %2 in them to be filled in after the join.
    const QString igual(32, QLatin1Char('='));
    const QString traco(32, QLatin1Char('-'));
    return QStringList{igual, QStringLiteral("     TESTE DE IMPRESSAO"), igual, linha4, linha5, traco,
                       QStringLiteral("Se consegues ler isto, a ligacao"), QStringLiteral("a esta impressora esta OK."),
                       traco}
        .join(QLatin1Char('\n'));
}

QTableWidgetItem *celulaCentrada(const QString &texto)
{
    // setItem hands the item to the table, which then owns it.
    auto *item = new QTableWidgetItem(texto);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The horizontal padding of a list's cells (FolhasGestao::CSS_TABELA).
const int MARGEM_CELULA = 6;

// A list whose rows carry a button: its cells have no padding above and
// below, which would squeeze the button and cut its text.
void linhasComBotao(QTableWidget *tabela)
{
    // A default row height of 40 pixels leaves room for the button. colocarBotao raises any row it
    // finds too low, one row at a time.
    tabela->verticalHeader()->setDefaultSectionSize(40);
    // Appended to the sheet already set, so this must run after the list's own style is applied or
    // that style would replace it.
    tabela->setStyleSheet(tabela->styleSheet()
                          + QStringLiteral("QTableWidget::item { padding: 0 %1px; }").arg(MARGEM_CELULA));
}

// A row's button shown whole: measured once polished in its place, with
// some more width for its picture character, drawn wider than the font
// says. Its column is as wide as the widest button of the list with the
// cell's padding, and its row, when the button needs it, taller.
void colocarBotao(QTableWidget *tabela, int linha, int coluna, QPushButton *botao)
{
    auto *celula = new QWidget;
    // The name limits the transparent background to this holder, not to the button inside it.
    celula->setObjectName(QStringLiteral("celulaBotao"));
    celula->setStyleSheet(QStringLiteral("#celulaBotao { background: transparent; }"));
    auto *layout = new QHBoxLayout(celula);
    // Three pixels above and below and none at the sides; the width computed below adds the cell's
    // side padding instead.
    layout->setContentsMargins(0, 3, 0, 3);
    layout->addWidget(botao);
    tabela->setCellWidget(linha, coluna, celula);
    // The holder is polished before measuring so the button's style sheet is in force; a size hint
    // taken earlier would be the unstyled one.
    celula->ensurePolished();
    // E.g. a button whose hint is 90 pixels wide gets a minimum width of 106.
    botao->setMinimumWidth(botao->sizeHint().width() + 16);
    QHeaderView *cabecalho = tabela->horizontalHeader();
    const int grelha = tabela->showGrid() ? 1 : 0;
    // E.g. a holder hint of 110 in a list with grid lines gives 110 + 12 + 1 = 123.
    const int largura = celula->sizeHint().width() + 2 * MARGEM_CELULA + grelha;
    // The first button placed in a column that is not already fixed makes it fixed at this width.
    // A column that is already fixed, such as the ports list's 150-pixel one, keeps its width here
    // and can only grow.
    if (cabecalho->sectionResizeMode(coluna) != QHeaderView::Fixed) {
        cabecalho->setSectionResizeMode(coluna, QHeaderView::Fixed);
        cabecalho->resizeSection(coluna, largura);
    }
    // Later buttons can only widen the column, so it ends as wide as the widest button in it.
    cabecalho->resizeSection(coluna, std::max(cabecalho->sectionSize(coluna), largura));
    // A row is raised to the holder's height when the holder is taller, and is never lowered.
    tabela->setRowHeight(linha, std::max(tabela->rowHeight(linha), celula->sizeHint().height() + grelha));
}

QString textoEstado(bool ativo)
{
    // Translated on every call, so a reload after a language change shows the new words.
    return t(ativo ? QStringLiteral("gestao.estado_ativo") : QStringLiteral("gestao.estado_inativo"));
}

// The next order of a list: one above the highest, at least 1, at most 999.
template<typename Registo>
int proximaOrdem(const QList<Registo> &registos)
{
    // Starting from 0 means an empty list, or one whose orders are all 0 or below, proposes 1.
    int maior = 0;
    for (const Registo &r : registos)
        maior = std::max(maior, r.ordem);
    // E.g. orders 1, 3 and 5 give 6.
    return std::min(maior + 1, ORDEM_MAXIMA);
}

template<typename Registo>
const Registo *comId(const QList<Registo> &registos, int id)
{
    // Linear search for the first record with the id.
    const auto it = std::find_if(registos.cbegin(), registos.cend(), [id](const Registo &r) { return r.id == id; });
    // The pointer points into `registos`, so it is valid only while that list lives unchanged.
    // This is why each caller keeps its list alive until the dialog it feeds returns.
    return it == registos.cend() ? nullptr : &*it;
}
} // namespace

// ---- The settings page ----

QWidget *GestaoWidget::construirConfiguracoes()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabsConfig = new QTabWidget;
    tabsConfig->setObjectName(QStringLiteral("tabsConfig"));
    // The same tab sheet is used by the peripherals sub-tabs.
    tabsConfig->setStyleSheet(FolhasGestao::CSS_TABS_CONFIG);
    // retraduzirAbasConfig retitles these tabs by index using its own key array. A tab that is
    // added or moved must be changed in both places.
    tabsConfig->addTab(construirConfigGeral(), t(QStringLiteral("gestao.config_tab_geral")));
    tabsConfig->addTab(construirConfigLoja(), t(QStringLiteral("gestao.config_tab_loja")));
    tabsConfig->addTab(construirConfigPerifericos(), t(QStringLiteral("gestao.config_tab_perifericos")));
    tabsConfig->addTab(construirConfigZonasMesas(), t(QStringLiteral("gestao.config_tab_zonas_mesas")));
    tabsConfig->addTab(construirConfigUtilitarios(), t(QStringLiteral("gestao.config_tab_utilitarios")));
    layout->addWidget(tabsConfig, 1);
    // The general settings scroll down to Save past the language and module
    // selectors: a wheel turned over one on the way scrolls the page and
    // chooses nothing.
    RodaComFoco::protegerTodos(pagina);
    return pagina;
}

QWidget *GestaoWidget::construirConfigPerifericos()
{
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabsPerifericos = new QTabWidget;
    tabsPerifericos->setObjectName(QStringLiteral("tabsPerifericos"));
    tabsPerifericos->setStyleSheet(FolhasGestao::CSS_TABS_CONFIG);
    // These sub-tabs are also retitled by index, from the subAbas array in retraduzirAbasConfig;
    // the two orders must match.
    tabsPerifericos->addTab(construirConfigSeccoes(), t(QStringLiteral("gestao.config_tab_seccoes")));
    tabsPerifericos->addTab(construirConfigDispositivos(), t(QStringLiteral("gestao.config_tab_dispositivos")));
    tabsPerifericos->addTab(construirConfigImpressoras(), t(QStringLiteral("gestao.config_tab_impressoras")));
    tabsPerifericos->addTab(construirConfigBalancas(), t(QStringLiteral("gestao.config_tab_balancas")));
    layout->addWidget(tabsPerifericos, 1);
    return pagina;
}

void GestaoWidget::retraduzirAbasConfig()
{
    const char *const abas[] = {"gestao.config_tab_geral", "gestao.config_tab_loja", "gestao.config_tab_perifericos",
                                "gestao.config_tab_zonas_mesas", "gestao.config_tab_utilitarios"};
    // The limit of 5 matches the key array. A null tab widget, meaning the page is not built yet,
    // is skipped entirely.
    for (int i = 0; tabsConfig && i < tabsConfig->count() && i < 5; ++i)
        tabsConfig->setTabText(i, t(QString::fromLatin1(abas[i])));
    const char *const subAbas[] = {"gestao.config_tab_seccoes", "gestao.config_tab_dispositivos",
                                   "gestao.config_tab_impressoras", "gestao.config_tab_balancas"};
    // The limit of 4 matches the sub-tab keys.
    for (int i = 0; tabsPerifericos && i < tabsPerifericos->count() && i < 4; ++i)
        tabsPerifericos->setTabText(i, t(QString::fromLatin1(subAbas[i])));
}

void GestaoWidget::retraduzirPaginasConfig()
{
    // retraduzirPaginaLista skips any page whose table has not been built yet.
    for (PaginaLista *pagina : {&paginaSeccoes, &paginaImpressoras, &paginaBalancas})
        retraduzirPaginaLista(*pagina);
    retraduzirDispositivos();
}

// The keyboard title and the device list keep the language they were made
// in; the list follows its own refresh button. The test area's caption is
// tagged, as the pages' titles are.
void GestaoWidget::retraduzirDispositivos()
{
    // Each widget is checked on its own, because the devices page may not exist yet when the
    // language changes.
    if (lblInfoDispositivos)
        lblInfoDispositivos->setText(t(QStringLiteral("gestao.config_dispositivos_info")));
    if (btnAtualizarDispositivos)
        btnAtualizarDispositivos->setText(t(QStringLiteral("gestao.config_atualizar_dispositivos")));
    if (lblPortasComTitulo)
        lblPortasComTitulo->setText(t(QStringLiteral("gestao.config_portas_com_titulo")));
    if (btnTestarDestino)
        btnTestarDestino->setText(t(QStringLiteral("gestao.config_testar_botao")));
    if (campoTesteDestino)
        campoTesteDestino->setPlaceholderText(t(QStringLiteral("gestao.config_testar_placeholder")));
    // The fourth header stays empty because that column holds only the Configure buttons.
    if (tabelaPortasCom)
        tabelaPortasCom->setHorizontalHeaderLabels({t(QStringLiteral("gestao.config_col_porta")),
                                                    t(QStringLiteral("gestao.config_col_descricao")),
                                                    t(QStringLiteral("gestao.config_col_velocidade")), QString()});
}

// ---- General settings ----

namespace {
const QString ESTILO_CARTAO_CONFIG = QStringLiteral("background: #1f2937; border: 1px solid #374151; border-radius: 10px;");
const QString ESTILO_TITULO_CARTAO = QStringLiteral(
    "color: #9ca3af; font-size: 12px; font-weight: bold; letter-spacing: .5px; background: transparent; border: none;");
const QString ESTILO_NOTA = QStringLiteral("color: #6b7280; font-size: 12px; background: transparent; border: none;");
const QString ESTILO_ROTULO_CAMPO = QStringLiteral("color: #d1d5db; background: transparent; border: none;");
const QString ESTILO_CAMPO_LOJA = QStringLiteral(
    "QLineEdit { background: #111827; border: 1px solid #374151; border-radius: 6px; color: #f3f4f6; padding: 7px; "
    "font-size: 13px; }QLineEdit:focus { border-color: #f59e0b; }");
const QString ESTILO_COMBO = QStringLiteral(
    "QComboBox { background: #111827; border: 1px solid #374151; border-radius: 6px; color: #f3f4f6; padding: 7px; "
    "font-size: 13px; }");
const QString ESTILO_NOTA_FISCAL = QStringLiteral("font-size: 12px; background: transparent; border: none; color: %1;");
// Chosen when the stored language is missing or matches no entry.
const QString IDIOMA_POR_OMISSAO = QStringLiteral("pt");
// Chosen when no fiscal module is stored.
const QString MODULO_POR_OMISSAO = QStringLiteral("PT");

// Label key and configuration key of the shop's identity, in display and save order.
const std::pair<const char *, const char *> CAMPOS_LOJA[] = {
    {"gestao.config_geral_nome", "loja_nome"},
    {"gestao.config_geral_nome_fiscal", "loja_nome_fiscal"},
    {"gestao.config_geral_slogan", "loja_slogan"},
    {"gestao.config_geral_nif", "loja_nif"},
    {"gestao.config_geral_telefone", "loja_telefone"},
    {"gestao.config_geral_email", "loja_email"},
    {"gestao.config_geral_site", "loja_site"},
    {"gestao.config_geral_morada", "loja_morada"},
    {"gestao.config_geral_localidade", "loja_localidade"},
    {"gestao.config_geral_cp", "loja_cp"},
    {"gestao.config_geral_pais", "loja_pais"},
};

// The module names are the same in every language.
const std::pair<const char *, const char *> MODULOS_FISCAIS[] = {
    {"PT", "🇵🇹 Portugal"},
    {"MZ", "🇲🇿 Moçambique"},
    {"IE", "🇮🇪 Irlanda (Internacional)"},
    {"NL", "🇳🇱 Países Baixos"},
};

// Returns the card and hands back, through `layout`, the column its contents go into. Callers
// start with a null layout pointer and use it once this returns.
QWidget *cartaoConfig(QVBoxLayout *&layout)
{
    auto *cartao = new QWidget;
    cartao->setAttribute(Qt::WA_StyledBackground);
    cartao->setStyleSheet(ESTILO_CARTAO_CONFIG);
    layout = new QVBoxLayout(cartao);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    return cartao;
}

QFrame *separadorCartao()
{
    auto *linha = new QFrame;
    linha->setFixedHeight(1);
    linha->setStyleSheet(QStringLiteral("background: #374151; border: none;"));
    return linha;
}

// The entry carrying `codigo`, or `seNenhuma` when none does.
int indiceDoCodigo(const QComboBox *combo, const QString &codigo, int seNenhuma)
{
    // The match is exact and case-sensitive on the item's user data, so the code "pt" would not
    // match an entry stored as "PT".
    const int i = combo->findData(codigo, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return i >= 0 ? i : seNenhuma;
}
} // namespace

QLineEdit *GestaoWidget::criarCampoLoja(QFormLayout *formulario, const QString &chaveRotulo, const QString &chaveConfig)
{
    auto *campo = new QLineEdit;
    // The field is named after its configuration key, e.g. "loja_nif".
    campo->setObjectName(chaveConfig);
    campo->setStyleSheet(ESTILO_CAMPO_LOJA);
    AlfanumericoKeypadDialog::ligarAoCampo(campo, t(chaveRotulo), this, MAX_TEXTO_CAMPO);
    // The form puts a label at its row's top: as tall as the field, its
    // text sits level with the field's.
    QLabel *rotulo = criarLabelI18n(chaveRotulo, ESTILO_ROTULO_CAMPO);
    rotulo->setMinimumHeight(campo->sizeHint().height());
    rotulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    formulario->addRow(rotulo, campo);
    // Each field is recorded with its key in creation order. carregarConfigGeral fills the fields
    // in that order and guardarConfigGeralClicado writes them in that order.
    camposLoja.append({chaveConfig, campo});
    return campo;
}

QWidget *GestaoWidget::construirConfigGeral()
{
    auto *pagina = new QWidget;
    auto *layoutPagina = new QVBoxLayout(pagina);
    layoutPagina->setContentsMargins(0, 0, 0, 0);
    layoutPagina->setSpacing(0);
    // The content sits in a resizable scroll area, so on a short screen the cards keep their
    // height and the page scrolls down to Save.
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    layoutPagina->addWidget(area, 1);

    auto *conteudo = new QWidget;
    conteudo->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QVBoxLayout(conteudo);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);
    layout->setAlignment(Qt::AlignTop);
    area->setWidget(conteudo);

    // Notes are made through criarLabelI18n, so they follow the language just as the card titles
    // do.
    const auto nota = [this](const QString &chave) {
        QLabel *label = criarLabelI18n(chave, ESTILO_NOTA);
        label->setWordWrap(true);
        return label;
    };

    // While the stored values could not be read, the form says so above them
    // and offers to read them again.
    lblConfigGeralIlegivel = new QLabel;
    lblConfigGeralIlegivel->setObjectName(QStringLiteral("lblConfigGeralIlegivel"));
    lblConfigGeralIlegivel->setWordWrap(true);
    lblConfigGeralIlegivel->setStyleSheet(ESTILO_NOTA_FISCAL.arg(QStringLiteral("#f87171")));
    // Stays hidden until configGeralPorLer shows it with the disk's reason; a successful
    // carregarConfigGeral hides it again.
    lblConfigGeralIlegivel->hide();
    layout->addWidget(lblConfigGeralIlegivel);
    btnLerConfigGeral = new QPushButton(t(QStringLiteral("gestao.config_geral_ler_de_novo")));
    btnLerConfigGeral->setObjectName(QStringLiteral("btnLerConfigGeral"));
    btnLerConfigGeral->setStyleSheet(FolhasGestao::CSS_BTN);
    marcarBotaoI18n(btnLerConfigGeral, QStringLiteral("gestao.config_geral_ler_de_novo"));
    btnLerConfigGeral->hide();
    layout->addWidget(btnLerConfigGeral, 0, Qt::AlignLeft);
    // Reads both the memory and the form again. lerDadosDaLoja shows or hides the notice itself,
    // so the error text is not needed here.
    connect(btnLerConfigGeral, &QPushButton::clicked, this, [this] {
        QString erro;
        lerDadosDaLoja(erro); // a failure is told by the form itself
    });

    QVBoxLayout *empresa = nullptr;
    layout->addWidget(cartaoConfig(empresa));
    empresa->addWidget(criarLabelI18n(QStringLiteral("gestao.config_geral_empresa_titulo"), ESTILO_TITULO_CARTAO));
    empresa->addWidget(separadorCartao());
    empresa->addWidget(nota(QStringLiteral("gestao.config_geral_sync_aviso")));
    auto *formulario = new QFormLayout;
    formulario->setSpacing(10);
    formulario->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Creates one labelled field per entry of CAMPOS_LOJA, each also appended to camposLoja.
    for (const auto &[rotulo, chave] : CAMPOS_LOJA)
        criarCampoLoja(formulario, QString::fromLatin1(rotulo), QString::fromLatin1(chave));
    empresa->addLayout(formulario);

    QVBoxLayout *idioma = nullptr;
    layout->addWidget(cartaoConfig(idioma));
    idioma->addWidget(criarLabelI18n(QStringLiteral("gestao.config_geral_idioma_titulo"), ESTILO_TITULO_CARTAO));
    idioma->addWidget(separadorCartao());
    comboIdioma = new QComboBox;
    comboIdioma->setObjectName(QStringLiteral("comboIdioma"));
    comboIdioma->setStyleSheet(ESTILO_COMBO);
    const QMap<QString, QString> idiomas = I18n::idiomasDisponiveis(); // ordered by code
    for (auto it = idiomas.cbegin(); it != idiomas.cend(); ++it)
        comboIdioma->addItem(it.value(), it.key());
    idioma->addWidget(comboIdioma);
    idioma->addWidget(nota(QStringLiteral("gestao.config_geral_idioma_aviso")));

    QVBoxLayout *fiscal = nullptr;
    layout->addWidget(cartaoConfig(fiscal));
    fiscal->addWidget(criarLabelI18n(QStringLiteral("gestao.config_geral_fiscal_titulo"), ESTILO_TITULO_CARTAO));
    fiscal->addWidget(separadorCartao());
    comboModuloFiscal = new QComboBox;
    comboModuloFiscal->setObjectName(QStringLiteral("comboModuloFiscal"));
    comboModuloFiscal->setStyleSheet(ESTILO_COMBO + QStringLiteral("QComboBox:disabled { color: #6b7280; }"));
    for (const auto &[codigo, texto] : MODULOS_FISCAIS)
        comboModuloFiscal->addItem(QString::fromUtf8(texto), QString::fromLatin1(codigo));
    fiscal->addWidget(comboModuloFiscal);
    // carregarConfigGeral sets this label's text and colour, depending on whether any documents
    // exist.
    lblNotaFiscal = new QLabel;
    lblNotaFiscal->setObjectName(QStringLiteral("lblNotaFiscal"));
    lblNotaFiscal->setWordWrap(true);
    fiscal->addWidget(lblNotaFiscal);

    btnGuardarGeral = new QPushButton(t(QStringLiteral("gestao.config_geral_guardar")));
    btnGuardarGeral->setObjectName(QStringLiteral("btnGuardarGeral"));
    btnGuardarGeral->setStyleSheet(FolhasGestao::CSS_BTN_ACCENT);
    marcarBotaoI18n(btnGuardarGeral, QStringLiteral("gestao.config_geral_guardar"));
    layout->addWidget(btnGuardarGeral, 0, Qt::AlignLeft);
    connect(btnGuardarGeral, &QPushButton::clicked, this, &GestaoWidget::guardarConfigGeralClicado);
    return pagina;
}

// The whole form comes from one read, with the documents' check that locks
// the module. A failed read fills nothing: the fields are left empty and the
// form says why, and Save refuses until a read succeeds, so blanks are never
// written over what the store holds.
void GestaoWidget::carregarConfigGeral()
{
    // Nothing can be filled before the general page is built, because the module selector is
    // created together with it.
    if (!comboModuloFiscal || !db)
        return;
    // A single read covers the language, the module and every shop key.
    QStringList chaves{QStringLiteral("idioma"), QStringLiteral("fiscal_modulo")};
    for (const auto &[chave, campo] : std::as_const(camposLoja))
        chaves << chave;
    QHash<QString, QString> lidos;
    // Starts as locked, so the module stays locked unless the documents check reads that there are
    // none.
    bool bloqueado = true;
    QString erro;
    // && stops at the first failed read, so `erro` holds that read's reason. Both reads must
    // succeed for the form to count as read.
    configGeralLida = db->configLer(chaves, lidos, erro) && db->existemVendasLocais(bloqueado, erro);
    if (!configGeralLida) {
        configGeralPorLer(erro);
        return;
    }
    erroConfigGeral.clear();
    lblConfigGeralIlegivel->hide();
    btnLerConfigGeral->hide();
    // A key missing from the read leaves its field empty.
    for (const auto &[chave, campo] : std::as_const(camposLoja))
        campo->setText(lidos.value(chave));
    // An unknown language falls back to the shop's documented default.
    const int indicePt = indiceDoCodigo(comboIdioma, IDIOMA_POR_OMISSAO, 0);
    // E.g. a stored "xx" finds no entry and selects "pt". If "pt" is missing as well, the first
    // language is selected.
    comboIdioma->setCurrentIndex(
        indiceDoCodigo(comboIdioma, lidos.value(QStringLiteral("idioma"), IDIOMA_POR_OMISSAO), indicePt));
    // An unknown module code selects the first entry.
    comboModuloFiscal->setCurrentIndex(
        indiceDoCodigo(comboModuloFiscal, lidos.value(QStringLiteral("fiscal_modulo"), MODULO_POR_OMISSAO), 0));

    // Once documents exist the selector is disabled. moduloFiscalConfirmado then treats the save
    // as one with no module change.
    comboModuloFiscal->setEnabled(!bloqueado);
    lblNotaFiscal->show();
    // The red note says the module is locked; the amber note warns before any change.
    lblNotaFiscal->setText(t(bloqueado ? QStringLiteral("gestao.config_geral_fiscal_bloqueado")
                                       : QStringLiteral("gestao.config_geral_fiscal_aviso")));
    lblNotaFiscal->setStyleSheet(ESTILO_NOTA_FISCAL.arg(bloqueado ? QStringLiteral("#f87171") : QStringLiteral("#d97706")));
}

void GestaoWidget::configGeralPorLer(const QString &erro)
{
    // Marks the form as unread, so Save refuses with this reason until a read succeeds.
    configGeralLida = false;
    erroConfigGeral = erro;
    for (const auto &[chave, campo] : std::as_const(camposLoja))
        campo->clear();
    // The selectors show defaults, with the module one disabled, but none of this reaches the
    // store, because Save refuses first.
    comboIdioma->setCurrentIndex(indiceDoCodigo(comboIdioma, IDIOMA_POR_OMISSAO, 0));
    comboModuloFiscal->setCurrentIndex(0);
    comboModuloFiscal->setEnabled(false);
    lblNotaFiscal->hide();
    // The reason fills the {erro} placeholder of the notice.
    lblConfigGeralIlegivel->setText(t(QStringLiteral("gestao.config_geral_ilegivel"), {{QStringLiteral("erro"), erro}}));
    lblConfigGeralIlegivel->show();
    btnLerConfigGeral->show();
}

// Memory that could not be read keeps what it had, and the form says so
// until both are read again: the documents would otherwise go out with
// details other than the ones it shows.
bool GestaoWidget::lerDadosDaLoja(QString &erro)
{
    // Reads the shop's identity and module into memory; if this fails, memory keeps what it had.
    const bool lida = AppFiscal::init(db, erro);
    // The header's name is sent only after a successful read.
    if (lida)
        emit nomeLojaAtualizado(AppFiscal::loja(QStringLiteral("nome")));
    // The form is read again in every case, whatever happened to the memory read.
    carregarConfigGeral();
    // If memory failed but the form read, the form is marked unread with memory's reason, so what
    // it shows cannot differ from what documents use.
    if (!lida && configGeralLida)
        configGeralPorLer(erro);
    // If memory read but the form did not, the caller gets the form's reason.
    if (lida && !configGeralLida)
        erro = erroConfigGeral;
    // True only when both reads succeeded.
    return lida && configGeralLida;
}

bool GestaoWidget::moduloFiscalConfirmado(bool &mudar, QString &erro)
{
    // The module is not to be written unless a confirmed change below says so.
    mudar = false;
    // A disabled selector means documents lock the module or the form is unread. No change is
    // asked about and the save goes on.
    if (!comboModuloFiscal->isEnabled())
        return true;
    QString atual;
    // A failed read of the stored module returns false with the reason, and the caller refuses the
    // whole save.
    if (!db->configStr(QStringLiteral("fiscal_modulo"), MODULO_POR_OMISSAO, atual, erro))
        return false;
    // The chosen code equals the stored one, so there is nothing to ask.
    if (comboModuloFiscal->currentData().toString() == atual)
        return true;
    const int indiceAtual = indiceDoCodigo(comboModuloFiscal, atual, -1);
    // The question names the stored module by its display name, or by its raw code when no entry
    // carries that code.
    const QString de = indiceAtual >= 0 ? comboModuloFiscal->itemText(indiceAtual) : atual;
    mudar = perguntarSimNao(this, t(QStringLiteral("gestao.config_tab_geral")),
                            t(QStringLiteral("gestao.config_geral_fiscal_confirmar"),
                              {{QStringLiteral("de"), de}, {QStringLiteral("para"), comboModuloFiscal->currentText()}}),
                            false);
    // True here only means the reads succeeded. Whether to write is in `mudar`, which stays false
    // when the operator answers no.
    return true;
}

// Everything the save decides on is read before anything is written: a read
// that fails refuses the save whole, naming the disk. The language changes
// before the writes, so the whole save speaks it: a refused write's reason
// (a full disk named, and what to do) as well as the box around it. When the
// language itself was refused, the session's own is current again once the
// box is read.
void GestaoWidget::guardarConfigGeralClicado()
{
    if (!comboModuloFiscal || !db)
        return;
    // Every refusal before the writes goes through this box, with the reason in {erro}.
    const auto recusar = [this](const QString &motivo) {
        Dialogos::avisar(this, t(QStringLiteral("gestao.config_tab_geral")),
                         t(QStringLiteral("gestao.config_geral_guardar_recusado"), {{QStringLiteral("erro"), motivo}}));
    };
    // A form that was not read holds blanks and defaults rather than stored values, so the save is
    // refused with the reason it could not be read.
    if (!configGeralLida) {
        recusar(erroConfigGeral);
        return;
    }
    bool mudarModulo = false;
    bool vendas = false;
    QString erroLeitura;
    // If either read fails, the whole save is refused before anything is written.
    if (!moduloFiscalConfirmado(mudarModulo, erroLeitura)
        // Checks for documents again: one may have been recorded since the load.
        || (mudarModulo && !db->existemVendasLocais(vendas, erroLeitura))) {
        recusar(erroLeitura);
        return;
    }
    const QString idioma = comboIdioma->currentData().toString();
    // The session's language before the switch, kept so it can be put back if the language write
    // is refused.
    const QString linguaAntes = I18n::linguaAtual();
    I18n::definirIdiomaGlobal(db, idioma);
    // Taken after the switch, so every box below is in the chosen language.
    const QString titulo = t(QStringLiteral("gestao.config_tab_geral"));

    bool tudoGravado = true;
    QString erro; // the first refused write's reason
    // Any failed write sets tudoGravado to false. Only the first failure's reason is kept for the
    // box, e.g. the first key a full disk refused.
    const auto gravar = [&](const QString &chave, const QString &valor) {
        QString motivo;
        if (db->configSet(chave, valor, motivo))
            return true;
        if (tudoGravado)
            erro = motivo;
        tudoGravado = false;
        return false;
    };
    // The module is written only when the operator confirmed a change.
    if (mudarModulo) {
        // If documents were recorded since the load, the module is not written and the operator is
        // told; the rest of the save still goes on.
        if (vendas)
            Dialogos::avisar(this, titulo, t(QStringLiteral("gestao.config_geral_fiscal_bloqueado")));
        else
            gravar(QStringLiteral("fiscal_modulo"), comboModuloFiscal->currentData().toString());
    }
    // Shop fields are written trimmed and in camposLoja order. A failed write does not stop the
    // ones after it.
    for (const auto &[chave, campo] : std::as_const(camposLoja))
        gravar(chave, campo->text().trimmed());
    // Written again for its answer: the language switch tells none.
    const bool idiomaGravado = gravar(QStringLiteral("idioma"), idioma);
    // The header and the form show what is stored, which after a refused
    // write is the old value; what could not be read back is said as such.
    QString erroRelida;
    // Read back whatever the writes did, so the header and the form show what is actually stored.
    const bool relida = lerDadosDaLoja(erroRelida);
    // Three outcomes: everything written and read back; everything written but not readable,
    // naming the read's reason; or some write refused, naming that reason, with a separate text
    // when the read back also failed.
    if (tudoGravado && relida)
        Dialogos::informar(this, titulo, t(QStringLiteral("gestao.config_geral_guardar_ok")));
    else if (tudoGravado)
        Dialogos::avisar(this, titulo, t(QStringLiteral("gestao.config_geral_guardar_ok_ilegivel"),
                                         {{QStringLiteral("erro"), erroRelida}}));
    else
        Dialogos::avisar(this, titulo, t(relida ? QStringLiteral("gestao.config_geral_guardar_erro")
                                                : QStringLiteral("gestao.config_geral_guardar_erro_ilegivel"),
                                         {{QStringLiteral("erro"), erro}}));
    // Runs after the box, so the box is read in the chosen language before the session goes back
    // to the earlier one.
    if (!idiomaGravado)
        reporIdiomaGuardado(linguaAntes);
}

// A language the disk did not take changed nothing: the session speaks
// `linguaAntes` again, the operator's own where they have one, on this
// window and, through idiomaReposto, on every other screen.
void GestaoWidget::reporIdiomaGuardado(const QString &linguaAntes)
{
    I18n::init(nullptr, linguaAntes); // the language itself, not the store's
    // This window is retranslated first; idiomaReposto then tells the other screens to follow.
    retraduzir();
    emit idiomaReposto();
}

// ---- The list-page pattern ----

QWidget *GestaoWidget::construirPaginaLista(PaginaLista &p, const QString &chaveInfo, const QString &chaveNovo,
                                            const QStringList &chavesColunas, int colunaEsticada)
{
    // The keys are kept so retraduzirPaginaLista can set every text again when the language
    // changes.
    p.chaveInfo = chaveInfo;
    p.chaveNovo = chaveNovo;
    p.chavesColunas = chavesColunas;
    auto *pagina = new QWidget;
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    p.info = new QLabel;
    p.info->setWordWrap(true);
    p.info->setStyleSheet(ESTILO_INFO);
    layout->addWidget(p.info);

    auto *botoes = new QHBoxLayout;
    p.btnNovo = new QPushButton;
    p.btnNovo->setObjectName(QStringLiteral("btnNovo"));
    p.btnNovo->setStyleSheet(FolhasGestao::CSS_BTN_ACCENT);
    p.btnEditar = new QPushButton;
    p.btnEditar->setObjectName(QStringLiteral("btnEditar"));
    p.btnEditar->setStyleSheet(FolhasGestao::CSS_BTN);
    p.btnEliminar = new QPushButton;
    p.btnEliminar->setObjectName(QStringLiteral("btnEliminar"));
    p.btnEliminar->setStyleSheet(FolhasGestao::CSS_BTN);
    botoes->addWidget(p.btnNovo);
    botoes->addStretch();
    botoes->addWidget(p.btnEditar);
    botoes->addWidget(p.btnEliminar);
    layout->addLayout(botoes);

    // One column per key. An empty key gives a column with a blank header, used for the rows'
    // buttons.
    p.tabela = new QTableWidget(0, chavesColunas.size());
    p.tabela->setStyleSheet(FolhasGestao::CSS_TABELA);
    // Cells are read-only and one whole row is selected at a time, so Edit and Delete act on the
    // current row.
    p.tabela->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.tabela->setSelectionMode(QAbstractItemView::SingleSelection);
    p.tabela->verticalHeader()->hide();
    layout->addWidget(p.tabela, 1);
    // Texts and headers are set before the column widths are fixed.
    retraduzirPaginaLista(p);
    // One column takes the rest, the others keep the default width: a long
    // stored text ends in "…" and never pushes a column out of the list.
    ColunasLista::esticarUma(p.tabela, colunaEsticada);
    return pagina;
}

void GestaoWidget::retraduzirPaginaLista(PaginaLista &p)
{
    // A page that is not built yet has no widgets to retitle.
    if (!p.tabela)
        return;
    p.info->setText(t(p.chaveInfo));
    p.btnNovo->setText(t(p.chaveNovo));
    p.btnEditar->setText(t(QStringLiteral("gestao.editar")));
    p.btnEliminar->setText(t(QStringLiteral("gestao.eliminar")));
    QStringList cabecalhos;
    for (const QString &chave : std::as_const(p.chavesColunas))
        cabecalhos << (chave.isEmpty() ? QString() : t(chave));
    p.tabela->setHorizontalHeaderLabels(cabecalhos);
}

int GestaoWidget::idSelecionado(const PaginaLista &p, const QString &titulo, const QString &chaveSelecionar)
{
    // currentRow is -1 when no row is current. A row without a column-0 item also counts as no
    // selection.
    const int linha = p.tabela->currentRow();
    const QTableWidgetItem *celula = linha < 0 ? nullptr : p.tabela->item(linha, 0);
    if (!celula) {
        Dialogos::informar(this, titulo, t(chaveSelecionar));
        return 0;
    }
    // The id comes from the user-data role that each load sets on column 0.
    return celula->data(Qt::UserRole).toInt();
}

void GestaoWidget::eliminarSelecionado(const PaginaLista &p, const TextosEliminar &textos,
                                       const std::function<bool(int, QString &)> &apagar,
                                       const std::function<void()> &recarregar)
{
    if (!p.tabela || !db)
        return;
    // The title key is translated here; the selection message key is translated inside
    // idSelecionado.
    const int id = idSelecionado(p, t(QString::fromLatin1(textos.semSelecaoTitulo)),
                                 QString::fromLatin1(textos.selecionar));
    if (id == 0)
        return;
    // The column-0 item exists, because idSelecionado took the id from it.
    const QString nome = p.tabela->item(p.tabela->currentRow(), 0)->text();
    // The question carries the record's name in {nome}. Any answer other than yes leaves the
    // record in place.
    if (!perguntarSimNao(this, t(QString::fromLatin1(textos.perguntaTitulo)),
                         t(QString::fromLatin1(textos.pergunta), {{QStringLiteral("nome"), nome}}), false))
        return;
    // A rule's refusal by its sentence, any other failure led by the record
    // that was not deleted: the data layer says which.
    QString erro;
    if (!apagar(id, erro)) {
        // The data layer's own text is shown unchanged.
        Dialogos::avisar(this, t(QStringLiteral("comum.erro")), erro);
        return;
    }
    // The list is read again only after a successful delete.
    recarregar();
}

void GestaoWidget::avisarRegistoDesaparecido(const QString &titulo, const std::function<void()> &recarregar)
{
    Dialogos::avisar(this, titulo, t(QStringLiteral("gestao.registo_desaparecido")));
    recarregar();
}

// ---- Production sections ----

QWidget *GestaoWidget::construirConfigSeccoes()
{
    // Column 0, the name, takes the remaining width and also holds each row's id.
    QWidget *pagina = construirPaginaLista(paginaSeccoes, QStringLiteral("gestao.config_seccoes_info"),
                                           QStringLiteral("gestao.nova_seccao"),
                                           {QStringLiteral("gestao.col_nome"), QStringLiteral("gestao.config_col_impressora"),
                                            QStringLiteral("gestao.config_col_ordem"), QStringLiteral("gestao.col_estado")},
                                           0);
    pagina->setObjectName(QStringLiteral("paginaSeccoes"));
    connect(paginaSeccoes.btnNovo, &QPushButton::clicked, this, &GestaoWidget::novaSeccao);
    connect(paginaSeccoes.btnEditar, &QPushButton::clicked, this, &GestaoWidget::editarSeccaoSel);
    connect(paginaSeccoes.btnEliminar, &QPushButton::clicked, this, &GestaoWidget::eliminarSeccaoSel);
    // A double-click edits the current row, just like the Edit button.
    connect(paginaSeccoes.tabela, &QTableWidget::cellDoubleClicked, this, &GestaoWidget::editarSeccaoSel);
    return pagina;
}

void GestaoWidget::carregarConfigSeccoes()
{
    QTableWidget *tabela = paginaSeccoes.tabela;
    if (!tabela || !db)
        return;
    // setRowCount keeps existing rows and only adjusts the count; every cell is then replaced
    // below.
    const QList<SeccaoInfo> seccoes = db->listarSeccoesInfo();
    tabela->setRowCount(seccoes.size());
    for (int r = 0; r < seccoes.size(); ++r) {
        const SeccaoInfo &s = seccoes.at(r);
        auto *nome = new QTableWidgetItem(s.nome);
        // This is the id that Edit and Delete read through idSelecionado.
        nome->setData(Qt::UserRole, s.id);
        tabela->setItem(r, 0, nome);
        tabela->setItem(r, 1, new QTableWidgetItem(s.impressoraNome));
        tabela->setItem(r, 2, celulaCentrada(QString::number(s.ordem)));
        tabela->setItem(r, 3, celulaCentrada(textoEstado(s.ativo)));
    }
    // The printers' names whole where the room holds them, the name first.
    ColunasLista::ajustarAoConteudo(tabela, 0);
}

void GestaoWidget::novaSeccao()
{
    if (!db)
        return;
    // The list is read first so the next order can be proposed. A failed read refuses before the
    // form opens, naming the section that was not saved.
    QList<SeccaoInfo> seccoes;
    QString erro;
    if (!listaLida(db->listarSeccoesInfo(seccoes, erro), erro, "gestao.seccao_nao_guardada"))
        return;
    SeccaoInfo nova;
    // E.g. sections with orders 1, 2 and 10 propose 11.
    nova.ordem = proximaOrdem(seccoes);
    // The list is read again only when the dialog saved.
    if (dialogoSeccao(nova))
        carregarConfigSeccoes();
}

void GestaoWidget::editarSeccaoSel()
{
    if (!paginaSeccoes.tabela || !db)
        return;
    const int id = idSelecionado(paginaSeccoes, t(QStringLiteral("gestao.editar")),
                                 QStringLiteral("gestao.selecionar_seccao"));
    if (id == 0)
        return;
    // The record is read fresh rather than from the table, so the form starts from what is stored.
    QList<SeccaoInfo> seccoes;
    QString erro;
    if (!listaLida(db->listarSeccoesInfo(seccoes, erro), erro, "gestao.seccao_nao_guardada"))
        return;
    const SeccaoInfo *seccao = comId(seccoes, id);
    // An id no longer in the list opens no dialog. `seccoes` lives until the dialog returns, which
    // keeps the pointer valid.
    if (seccao && dialogoSeccao(*seccao))
        carregarConfigSeccoes();
}

void GestaoWidget::eliminarSeccaoSel()
{
    // The five texts, in order: the no-selection title, its message, the question's title, the
    // question, and a null server-failure text for this local delete.
    eliminarSelecionado(paginaSeccoes,
                        {"gestao.eliminar_seccao_titulo", "gestao.selecionar_seccao", "gestao.eliminar_seccao_titulo",
                         "gestao.eliminar_seccao_msg", nullptr},
                        [this](int id, QString &erro) { return db->gestaoEliminarSeccao(id, erro); },
                        [this] { carregarConfigSeccoes(); });
}

bool GestaoWidget::dialogoSeccao(const SeccaoInfo &seccao)
{
    // The printer is chosen from these.
    QList<ImpressoraInfo> impressoras;
    QString erro;
    // The printer choice is built from this list. A list that cannot be read whole refuses before
    // the form opens, naming the section that was not saved.
    if (!listaLida(db->listarImpressorasInfo(impressoras, erro), erro, "gestao.seccao_nao_guardada"))
        return false;
    // Id 0 means a new section; any other id means an edit.
    FormularioLista form(this, t(seccao.id == 0 ? QStringLiteral("gestao.nova_seccao_titulo")
                                                : QStringLiteral("gestao.editar_seccao_titulo")));
    form.dialogo.setObjectName(QStringLiteral("dialogoSeccao"));
    QLineEdit *nome = form.texto(QStringLiteral("gestao.campo_nome"), seccao.nome, t(QStringLiteral("gestao.campo_nome")));
    auto *impressora = new ListaSemAlargar;
    // Entry 0 carries id 0 and means no printer. It stays selected when the section's printer is
    // not in the list.
    impressora->addItem(t(QStringLiteral("gestao.campo_impressora_nenhuma")), 0);
    for (const ImpressoraInfo &i : std::as_const(impressoras)) {
        impressora->addItem(i.nome, i.id);
        // E.g. a section with printer id 7 selects the entry whose data is 7.
        if (i.id == seccao.impressoraId)
            impressora->setCurrentIndex(impressora->count() - 1);
    }
    form.campos->addRow(t(QStringLiteral("gestao.campo_impressora")), impressora);
    QSpinBox *ordem = form.ordem(seccao.ordem);
    QCheckBox *ativo = form.caixa(QStringLiteral("gestao.col_estado"), QStringLiteral("gestao.estado_ativo"), seccao.ativo);
    // Cancel writes nothing.
    if (!form.aceite())
        return false;
    // Saved with the chosen entry's printer id, 0 for none. Section id 0 makes the data layer
    // create the section.
    if (!db->gestaoSalvarSeccao(seccao.id, nome->text().trimmed(), impressora->currentData().toInt(), ordem->value(),
                                ativo->isChecked(), erro)) {
        // A refusal shows a box naming the unsaved section, followed by the data layer's reason.
        recusarGravacao("gestao.seccao_nao_guardada", erro);
        return false;
    }
    return true;
}

// ---- This terminal's devices and serial ports ----

// The page scrolls: on a small screen its lists keep their height.
QWidget *GestaoWidget::construirConfigDispositivos()
{
    auto *pagina = new QScrollArea;
    pagina->setObjectName(QStringLiteral("paginaDispositivos"));
    pagina->setFrameShape(QFrame::NoFrame);
    pagina->setWidgetResizable(true);
    auto *conteudo = new QWidget;
    pagina->setWidget(conteudo);
    // The content's layout sits inside the scroll area, so the lists below keep their fixed
    // maximum heights.
    auto *layout = new QVBoxLayout(conteudo);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);

    lblInfoDispositivos = new QLabel(t(QStringLiteral("gestao.config_dispositivos_info")));
    lblInfoDispositivos->setWordWrap(true);
    lblInfoDispositivos->setStyleSheet(ESTILO_INFO);
    layout->addWidget(lblInfoDispositivos);

    auto *linhaAtualizar = new QHBoxLayout;
    btnAtualizarDispositivos = new QPushButton(t(QStringLiteral("gestao.config_atualizar_dispositivos")));
    btnAtualizarDispositivos->setObjectName(QStringLiteral("btnAtualizarDispositivos"));
    btnAtualizarDispositivos->setStyleSheet(FolhasGestao::CSS_BTN);
    linhaAtualizar->addWidget(btnAtualizarDispositivos);
    linhaAtualizar->addStretch();
    layout->addLayout(linhaAtualizar);

    listaImpressorasLocais = new QListWidget;
    listaImpressorasLocais->setObjectName(QStringLiteral("listaImpressorasLocais"));
    // A printer's name, however long, wraps inside the list's width (a long
    // run breaks between its letters) and never pushes the list sideways. A
    // row's side padding would come on top of the width its name wraps in:
    // the list keeps that room instead.
    listaImpressorasLocais->setStyleSheet(
        FolhasGestao::CSS_TABELA
        + QStringLiteral("QListWidget { padding: 0px 6px; } QListWidget::item { padding: 6px 0px; }"));
    // Capped at 160 pixels; further printers scroll inside the list.
    listaImpressorasLocais->setMaximumHeight(160);
    listaImpressorasLocais->setWordWrap(true);
    // Adjust lays the items out again when the width changes, so wrapped names wrap again.
    listaImpressorasLocais->setResizeMode(QListView::Adjust);
    listaImpressorasLocais->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(listaImpressorasLocais);

    lblPortasComTitulo = new QLabel(t(QStringLiteral("gestao.config_portas_com_titulo")));
    lblPortasComTitulo->setStyleSheet(ESTILO_TITULO_SECCAO);
    layout->addWidget(lblPortasComTitulo);

    // Four columns: port, description, stored parameters, and the Configure button.
    tabelaPortasCom = new QTableWidget(0, 4);
    tabelaPortasCom->setObjectName(QStringLiteral("tabelaPortasCom"));
    tabelaPortasCom->setStyleSheet(FolhasGestao::CSS_TABELA);
    tabelaPortasCom->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelaPortasCom->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabelaPortasCom->setSelectionMode(QAbstractItemView::SingleSelection);
    tabelaPortasCom->verticalHeader()->hide();
    // Placed before the resize modes; it sets the row height and the cell padding that the buttons
    // need.
    linhasComBotao(tabelaPortasCom);
    QHeaderView *cabecalho = tabelaPortasCom->horizontalHeader();
    cabecalho->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    cabecalho->setSectionResizeMode(1, QHeaderView::Stretch);
    cabecalho->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The button column is fixed at 150 pixels, and colocarBotao widens it when a button needs
    // more.
    cabecalho->setSectionResizeMode(3, QHeaderView::Fixed);
    tabelaPortasCom->setColumnWidth(3, 150);
    tabelaPortasCom->setMaximumHeight(160);
    layout->addWidget(tabelaPortasCom);

    auto *caixaTeste = new QFrame;
    caixaTeste->setObjectName(QStringLiteral("caixaTeste"));
    caixaTeste->setStyleSheet(
        QStringLiteral("QFrame#caixaTeste { background:#111827; border:1px solid #1f2937; border-radius:8px; }"));
    auto *layoutTeste = new QVBoxLayout(caixaTeste);
    layoutTeste->setContentsMargins(16, 14, 16, 14);
    layoutTeste->setSpacing(10);
    QLabel *tituloTeste = criarLabelI18n(QStringLiteral("gestao.config_testar_titulo"), ESTILO_TITULO_SECCAO);
    tituloTeste->setObjectName(QStringLiteral("lblTesteTitulo"));
    layoutTeste->addWidget(tituloTeste);
    auto *linhaTeste = new QHBoxLayout;
    campoTesteDestino = new QLineEdit;
    campoTesteDestino->setObjectName(QStringLiteral("campoTesteDestino"));
    campoTesteDestino->setPlaceholderText(t(QStringLiteral("gestao.config_testar_placeholder")));
    campoTesteDestino->setStyleSheet(QStringLiteral(
        "QLineEdit { background:#1f2937; border:1px solid #374151; border-radius:6px; color:#f3f4f6; padding:7px; "
        "font-size:13px; }QLineEdit:focus { border-color:#f59e0b; }"));
    AlfanumericoKeypadDialog::ligarAoCampo(campoTesteDestino, t(QStringLiteral("gestao.config_testar_titulo")), this,
                                           MAX_TEXTO_CAMPO);
    btnTestarDestino = new QPushButton(t(QStringLiteral("gestao.config_testar_botao")));
    btnTestarDestino->setObjectName(QStringLiteral("btnTestarDestino"));
    btnTestarDestino->setStyleSheet(FolhasGestao::CSS_BTN_ACCENT);
    linhaTeste->addWidget(campoTesteDestino, 1);
    linhaTeste->addWidget(btnTestarDestino);
    layoutTeste->addLayout(linhaTeste);
    lblResultadoTeste = new QLabel;
    lblResultadoTeste->setObjectName(QStringLiteral("lblResultadoTeste"));
    lblResultadoTeste->setWordWrap(true);
    lblResultadoTeste->setStyleSheet(QStringLiteral("font-size:12px;background:transparent;"));
    layoutTeste->addWidget(lblResultadoTeste);
    layout->addWidget(caixaTeste);
    layout->addStretch();

    // Also sets the port table's headers, which nothing above sets.
    retraduzirDispositivos();
    connect(btnAtualizarDispositivos, &QPushButton::clicked, this, &GestaoWidget::carregarConfigDispositivosLocais);
    connect(btnTestarDestino, &QPushButton::clicked, this, &GestaoWidget::testarDestinoAdHoc);
    // A double-click copies the port's name into the test field, so it can be tried as a
    // destination.
    connect(tabelaPortasCom, &QTableWidget::cellDoubleClicked, this, [this](int linha) {
        if (const QTableWidgetItem *porta = tabelaPortasCom->item(linha, 0))
            campoTesteDestino->setText(porta->text());
    });
    // Devices are detected once when the page is built; the refresh button detects them again.
    carregarConfigDispositivosLocais();
    return pagina;
}

void GestaoWidget::carregarConfigDispositivosLocais()
{
    if (listaImpressorasLocais) {
        listaImpressorasLocais->clear();
        // The printers installed on this computer, as detected right now.
        const QList<ImpressoraInstalada> impressoras = EnumeradorDispositivos::impressoras();
        if (impressoras.isEmpty())
            listaImpressorasLocais->addItem(t(QStringLiteral("gestao.config_sem_impressoras_windows")));
        for (const ImpressoraInstalada &i : impressoras)
            listaImpressorasLocais->addItem(TextoQuebravel::comQuebras(i.nome)
                                            + (i.porDefeito ? QStringLiteral("  ★") : QString()));
    }
    if (!tabelaPortasCom)
        return;
    // An earlier empty-state row spanned all four columns. Without clearing the span, it would
    // cover the first port's row.
    tabelaPortasCom->clearSpans();
    // Emptying first removes the old rows together with their buttons.
    tabelaPortasCom->setRowCount(0);
    const QList<PortaSerieDetetada> portas = EnumeradorDispositivos::portasSerie();
    if (portas.isEmpty()) {
        // No ports: one row whose text spans the full width, with no button.
        tabelaPortasCom->setRowCount(1);
        tabelaPortasCom->setItem(0, 0, new QTableWidgetItem(t(QStringLiteral("gestao.config_sem_portas_com"))));
        tabelaPortasCom->setSpan(0, 0, 1, 4);
        return;
    }
    tabelaPortasCom->setRowCount(portas.size());
    for (int r = 0; r < portas.size(); ++r) {
        // The normalised name is both shown and used as the settings key, e.g. "com3" is shown as
        // "COM3".
        const QString nome = normalizarNomePortaCom(portas.at(r).nome);
        tabelaPortasCom->setItem(r, 0, new QTableWidgetItem(nome));
        tabelaPortasCom->setItem(r, 1, new QTableWidgetItem(portas.at(r).descricao.isEmpty() ? QStringLiteral("—")
                                                                                            : portas.at(r).descricao));
        // The stored or default parameters, e.g. "9600 baud, 8N1" for a port never configured.
        tabelaPortasCom->setItem(r, 2, new QTableWidgetItem(portaComConfigLabel(portaComConfigObter(nome))));
        auto *configurar = new QPushButton(t(QStringLiteral("gestao.config_com_botao")));
        configurar->setStyleSheet(FolhasGestao::CSS_BTN);
        // The button knows its row, not its port: configurarPortaComLinha reads the name from that
        // row's cell when clicked.
        connect(configurar, &QPushButton::clicked, this, [this, r] { configurarPortaComLinha(r); });
        colocarBotao(tabelaPortasCom, r, 3, configurar);
    }
}

void GestaoWidget::testarDestinoAdHoc()
{
    if (!campoTesteDestino || !lblResultadoTeste)
        return;
    // If nothing is typed, nothing is printed and the result line keeps its previous text.
    const QString destino = campoTesteDestino->text().trimmed();
    if (destino.isEmpty())
        return;
    QString erro;
    // The destination is passed exactly as typed. It may carry serial parameters, since the port
    // dialog writes e.g. "COM3:9600:N:1:8" into this field.
    const bool ok = PrinterManager::imprimirTexto(
        destino, textoTeste(QStringLiteral("VelmorantePOS - lumtor-qt"), QStringLiteral("Destino: %1").arg(destino)), erro);
    // Green on success, red on failure.
    lblResultadoTeste->setStyleSheet(QStringLiteral("color:%1;font-size:12px;background:transparent;")
                                         .arg(ok ? QStringLiteral("#2ecc71") : QStringLiteral("#e74c3c")));
    // The driver's text quotes the destination, which may be one long run.
    lblResultadoTeste->setText(ok ? t(QStringLiteral("gestao.config_teste_ok")) : TextoQuebravel::comQuebras(erro));
}

void GestaoWidget::configurarPortaComLinha(int linha)
{
    // Stops when the table is not built or the row has no port cell.
    const QTableWidgetItem *celula = tabelaPortasCom ? tabelaPortasCom->item(linha, 0) : nullptr;
    if (!celula)
        return;
    // Normalised again so the settings key matches the one the list used.
    const QString porta = normalizarNomePortaCom(celula->text().trimmed());
    if (porta.isEmpty())
        return;
    // Four fields from the stored value or the defaults, e.g. a stored "19200:E" gives 19200, E,
    // 1, 8.
    const QStringList atual = camposPortaCom(portaComConfigObter(porta));

    QDialog dialogo(this);
    dialogo.setObjectName(QStringLiteral("dialogoPortaCom"));
    dialogo.setWindowTitle(t(QStringLiteral("gestao.config_com_titulo")));
    dialogo.setMinimumWidth(340);
    dialogo.setStyleSheet(QStringLiteral("QDialog { background: #111827; }"
                                         "QLabel { color: #d1d5db; background: transparent; }"
                                         "QComboBox { background: #1f2937; border: 1px solid #374151; "
                                         "border-radius: 6px; color: #f3f4f6; padding: 6px; }"));
    auto *form = new QFormLayout(&dialogo);
    form->setSpacing(12);
    form->setContentsMargins(20, 20, 20, 16);
    auto *nome = new QLabel(porta);
    nome->setStyleSheet(QStringLiteral("font-weight:bold;color:#f59e0b;background:transparent;"));
    form->addRow(t(QStringLiteral("gestao.config_com_porta")), nome);
    auto *baud = new QComboBox;
    baud->setObjectName(QStringLiteral("baud"));
    // Editable, so a speed not in the list can be typed, and a stored unlisted speed is still
    // shown.
    baud->setEditable(true);
    baud->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                    QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")});
    baud->setEditText(atual.at(0));
    form->addRow(t(QStringLiteral("gestao.config_com_baud")), baud);
    auto *paridade = new QComboBox;
    paridade->setObjectName(QStringLiteral("paridade"));
    paridade->addItem(t(QStringLiteral("gestao.config_com_paridade_nenhuma")), QStringLiteral("N"));
    paridade->addItem(t(QStringLiteral("gestao.config_com_paridade_par")), QStringLiteral("E"));
    paridade->addItem(t(QStringLiteral("gestao.config_com_paridade_impar")), QStringLiteral("O"));
    // Parity is matched upper-cased against the codes; an unknown value selects None, at index 0.
    paridade->setCurrentIndex(std::max(0, paridade->findData(atual.at(1).toUpper())));
    form->addRow(t(QStringLiteral("gestao.config_com_paridade")), paridade);
    auto *stopBits = new QComboBox;
    stopBits->setObjectName(QStringLiteral("stopBits"));
    stopBits->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    // An unknown stop-bit value selects 1.
    stopBits->setCurrentIndex(std::max(0, stopBits->findText(atual.at(2))));
    form->addRow(t(QStringLiteral("gestao.config_com_stopbits")), stopBits);
    auto *dataBits = new QComboBox;
    dataBits->setObjectName(QStringLiteral("dataBits"));
    dataBits->addItems({QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    const int bits = dataBits->findText(atual.at(3));
    // An unknown data-bit value selects 8, at index 3.
    dataBits->setCurrentIndex(bits < 0 ? 3 : bits);
    form->addRow(t(QStringLiteral("gestao.config_com_databits")), dataBits);
    auto *botoes = new QDialogButtonBox;
    botoes->addButton(t(QStringLiteral("comum.guardar")), QDialogButtonBox::AcceptRole);
    botoes->addButton(t(QStringLiteral("comum.cancelar")), QDialogButtonBox::RejectRole);
    botoes->setStyleSheet(FolhasGestao::CSS_BTN);
    connect(botoes, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    form->addRow(botoes);
    // Applies the same wheel guard as the settings page, here to this dialog's selectors.
    RodaComFoco::protegerTodos(&dialogo);
    // Cancel leaves the stored parameters unchanged.
    if (Dialogos::executar(dialogo) != QDialog::Accepted)
        return;

    QString velocidade = baud->currentText().trimmed();
    // An emptied speed field stores the default speed, which is the first field of "9600:N:1:8".
    if (velocidade.isEmpty())
        velocidade = SERIE_POR_OMISSAO.section(QLatin1Char(':'), 0, 0);
    const QString par = paridade->currentData().toString();
    // Stored as baud:parity:stop:data, e.g. 19200, E, 1, 8 become "19200:E:1:8".
    portaComConfigGravar(porta, velocidade, par, stopBits->currentText(), dataBits->currentText());
    // Read back after writing, so the row and the test field show what the settings actually hold.
    const QString valor = portaComConfigObter(porta);
    // The parameters cell is created if it is missing, so the label always has an item to go into.
    if (!tabelaPortasCom->item(linha, 2))
        tabelaPortasCom->setItem(linha, 2, new QTableWidgetItem);
    tabelaPortasCom->item(linha, 2)->setText(portaComConfigLabel(valor));
    if (campoTesteDestino)
        campoTesteDestino->setText(porta + QLatin1Char(':') + valor);
}

// ---- Printers ----

QWidget *GestaoWidget::construirConfigImpressoras()
{
    // Six columns, the last with a blank header for the Test buttons; the destination column takes
    // the remaining width.
    QWidget *pagina = construirPaginaLista(
        paginaImpressoras, QStringLiteral("gestao.config_impressoras_info"), QStringLiteral("gestao.nova_impressora"),
        {QStringLiteral("gestao.col_nome"), QStringLiteral("gestao.config_col_tipo"), QStringLiteral("gestao.config_col_destino"),
         QStringLiteral("gestao.config_col_ordem"), QStringLiteral("gestao.col_estado"), QString()},
        2);
    pagina->setObjectName(QStringLiteral("paginaImpressoras"));
    // Called after construirPaginaLista, whose table sheet this appends to.
    linhasComBotao(paginaImpressoras.tabela);
    connect(paginaImpressoras.btnNovo, &QPushButton::clicked, this, &GestaoWidget::novaImpressora);
    connect(paginaImpressoras.btnEditar, &QPushButton::clicked, this, &GestaoWidget::editarImpressoraSel);
    connect(paginaImpressoras.btnEliminar, &QPushButton::clicked, this, &GestaoWidget::eliminarImpressoraSel);
    connect(paginaImpressoras.tabela, &QTableWidget::cellDoubleClicked, this, &GestaoWidget::editarImpressoraSel);
    return pagina;
}

void GestaoWidget::carregarConfigImpressoras()
{
    QTableWidget *tabela = paginaImpressoras.tabela;
    if (!tabela || !db)
        return;
    const QList<ImpressoraInfo> impressoras = db->listarImpressorasInfo();
    tabela->setRowCount(impressoras.size());
    for (int r = 0; r < impressoras.size(); ++r) {
        const ImpressoraInfo &i = impressoras.at(r);
        auto *nome = new QTableWidgetItem(i.nome);
        nome->setData(Qt::UserRole, i.id);
        tabela->setItem(r, 0, nome);
        // Only the "fisica" type counts as physical; any other stored type is shown as the screen
        // type.
        const bool fisica = i.tipo == QLatin1String("fisica");
        tabela->setItem(r, 1, new QTableWidgetItem(t(fisica ? QStringLiteral("gestao.config_tipo_fisica")
                                                            : QStringLiteral("gestao.config_tipo_ecra"))));
        tabela->setItem(r, 2, new QTableWidgetItem(i.destino.isEmpty() ? QStringLiteral("—") : i.destino));
        tabela->setItem(r, 3, celulaCentrada(QString::number(i.ordem)));
        tabela->setItem(r, 4, celulaCentrada(textoEstado(i.ativo)));
        // setRowCount reuses rows, so a button left from the previous load is removed before
        // deciding whether this printer gets one.
        tabela->removeCellWidget(r, 5);
        // Only a physical printer with a destination can be sent a test ticket.
        if (fisica && !i.destino.isEmpty()) {
            auto *testar = new QPushButton(t(QStringLiteral("gestao.config_testar_botao")));
            testar->setStyleSheet(FolhasGestao::CSS_BTN);
            const int id = i.id;
            connect(testar, &QPushButton::clicked, this, [this, id] { testarImpressora(id); });
            colocarBotao(tabela, r, 5, testar);
        }
    }
    // The names whole where the room holds them, beside no empty column.
    ColunasLista::ajustarAoConteudo(tabela, 0);
}

// The button knows its printer by id, so a list changed by another path
// never sends the ticket to a different printer.
void GestaoWidget::testarImpressora(int id)
{
    if (!db)
        return;
    const QString titulo = t(QStringLiteral("gestao.config_tab_impressoras"));
    QList<ImpressoraInfo> impressoras;
    QString erro;
    // A failed read names the disk and prints nothing. No record key is passed, because nothing
    // was being saved.
    if (!listaLida(db->listarImpressorasInfo(impressoras, erro), erro))
        return;
    const ImpressoraInfo *impressora = comId(impressoras, id);
    // The printer was deleted after the list was shown; the operator is told and the list is read
    // again.
    if (!impressora) {
        avisarRegistoDesaparecido(titulo, [this] { carregarConfigImpressoras(); });
        return;
    }
    // %1 and %2 are left in the ticket's lines and filled here with the printer's name and
    // destination, in that order.
    if (!PrinterManager::imprimirTexto(impressora->destino,
                                       textoTeste(QStringLiteral("Impressora: %1"), QStringLiteral("Destino: %2"))
                                           .arg(impressora->nome, impressora->destino),
                                       erro)) {
        // The printing layer's reason is shown unchanged.
        Dialogos::avisar(this, titulo, erro);
        return;
    }
    Dialogos::informar(this, titulo, t(QStringLiteral("gestao.config_teste_ok")));
}

void GestaoWidget::novaImpressora()
{
    ImpressoraInfo nova;
    // A new printer starts as physical.
    nova.tipo = QStringLiteral("fisica");
    if (db && dialogoImpressora(nova))
        carregarConfigImpressoras();
}

void GestaoWidget::editarImpressoraSel()
{
    if (!paginaImpressoras.tabela || !db)
        return;
    const int id = idSelecionado(paginaImpressoras, t(QStringLiteral("gestao.editar")),
                                 QStringLiteral("gestao.selecionar_impressora"));
    if (id == 0)
        return;
    QList<ImpressoraInfo> impressoras;
    QString erro;
    if (!listaLida(db->listarImpressorasInfo(impressoras, erro), erro, "gestao.impressora_nao_guardada"))
        return;
    const ImpressoraInfo *impressora = comId(impressoras, id);
    // Same fresh read and pointer lifetime as the section edit; an id that has gone opens no
    // dialog.
    if (impressora && dialogoImpressora(*impressora))
        carregarConfigImpressoras();
}

void GestaoWidget::eliminarImpressoraSel()
{
    // Same pattern as the section delete, with the generic delete title in the no-selection box.
    eliminarSelecionado(paginaImpressoras,
                        {"gestao.eliminar_titulo", "gestao.selecionar_impressora", "gestao.eliminar_impressora_titulo",
                         "gestao.eliminar_impressora_msg", nullptr},
                        [this](int id, QString &erro) { return db->gestaoEliminarImpressora(id, erro); },
                        [this] { carregarConfigImpressoras(); });
}

bool GestaoWidget::dialogoImpressora(const ImpressoraInfo &impressora)
{
    FormularioLista form(this, t(impressora.id == 0 ? QStringLiteral("gestao.nova_impressora_titulo")
                                                    : QStringLiteral("gestao.editar_impressora_titulo")));
    form.dialogo.setObjectName(QStringLiteral("dialogoImpressora"));
    QLineEdit *nome = form.texto(QStringLiteral("gestao.campo_nome"), impressora.nome, t(QStringLiteral("gestao.campo_nome")));
    auto *tipo = new QComboBox;
    tipo->addItem(t(QStringLiteral("gestao.config_tipo_fisica")), QStringLiteral("fisica"));
    tipo->addItem(t(QStringLiteral("gestao.config_tipo_ecra")), QStringLiteral("ecra"));
    // Any type other than "ecra" opens as physical.
    tipo->setCurrentIndex(impressora.tipo == QLatin1String("ecra") ? 1 : 0);
    form.campos->addRow(t(QStringLiteral("gestao.campo_tipo")), tipo);
    QLineEdit *destino = form.texto(QStringLiteral("gestao.config_col_destino"), impressora.destino,
                                    t(QStringLiteral("gestao.config_col_destino")));
    destino->setPlaceholderText(t(QStringLiteral("gestao.config_testar_placeholder")));

    // A serial port carries the parameters this terminal keeps for it, as the
    // scale form does; its bare name goes to the name field.
    auto *detetados = new ListaSemAlargar;
    detetados->setObjectName(QStringLiteral("detetados"));
    detetados->addItem(t(QStringLiteral("gestao.imp_escolher_detectado")));
    for (const ImpressoraInstalada &i : EnumeradorDispositivos::impressoras()) {
        // Installed printers carry their own name as the destination.
        detetados->addItem(QStringLiteral("🖨️ %1").arg(i.nome), i.nome);
        // A second role keeps the bare name that is proposed for the name field.
        detetados->setItemData(detetados->count() - 1, i.nome, Qt::UserRole + 1);
    }
    for (const PortaSerieDetetada &p : EnumeradorDispositivos::portasSerie()) {
        const QString porta = normalizarNomePortaCom(p.nome);
        // Serial ports carry the port plus this terminal's stored parameters, e.g.
        // "COM3:9600:N:1:8", while the name field is offered just "COM3".
        detetados->addItem(textoPortaDetetada(p), porta + QLatin1Char(':') + portaComConfigObter(porta));
        detetados->setItemData(detetados->count() - 1, porta, Qt::UserRole + 1);
    }
    // The dialog is the connection's context, so the connection ends together with the dialog.
    connect(detetados, &QComboBox::currentIndexChanged, &form.dialogo, [detetados, destino, nome](int indice) {
        const QString valor = detetados->itemData(indice).toString();
        // The first entry has no data, so choosing it changes nothing.
        if (valor.isEmpty())
            return;
        destino->setText(valor);
        // A name already typed is kept; only an empty name field takes the detected name.
        if (nome->text().trimmed().isEmpty())
            nome->setText(detetados->itemData(indice, Qt::UserRole + 1).toString());
    });
    form.campos->addRow(t(QStringLiteral("gestao.imp_detectado_titulo")), detetados);
    QSpinBox *ordem = form.ordem(impressora.ordem);
    QCheckBox *ativo = form.caixa(QStringLiteral("gestao.col_estado"), QStringLiteral("gestao.estado_ativo"),
                                  impressora.ativo);
    QCheckBox *porDefeito = form.caixa(QStringLiteral("gestao.imp_por_defeito_label"), QStringLiteral("gestao.imp_por_defeito"),
                                       impressora.porDefeito);
    if (!form.aceite())
        return false;
    QString erro;
    // Id 0 creates a printer, any other id updates one; text fields are saved trimmed.
    if (!db->gestaoSalvarImpressora(impressora.id, nome->text().trimmed(), tipo->currentData().toString(),
                                    destino->text().trimmed(), ordem->value(), ativo->isChecked(),
                                    porDefeito->isChecked(), erro)) {
        recusarGravacao("gestao.impressora_nao_guardada", erro);
        return false;
    }
    return true;
}

// ---- Scales ----

QWidget *GestaoWidget::construirConfigBalancas()
{
    // Seven columns, the last with a blank header for the Read weight buttons; the destination
    // column takes the remaining width.
    QWidget *pagina = construirPaginaLista(
        paginaBalancas, QStringLiteral("gestao.config_balancas_info"), QStringLiteral("gestao.nova_balanca"),
        {QStringLiteral("gestao.col_nome"), QStringLiteral("gestao.config_col_tipo"), QStringLiteral("gestao.bal_campo_modelo"),
         QStringLiteral("gestao.config_col_destino"), QStringLiteral("gestao.config_col_ordem"),
         QStringLiteral("gestao.col_estado"), QString()},
        3);
    pagina->setObjectName(QStringLiteral("paginaBalancas"));
    // Must follow construirPaginaLista, whose sheet it extends.
    linhasComBotao(paginaBalancas.tabela);
    connect(paginaBalancas.btnNovo, &QPushButton::clicked, this, &GestaoWidget::novaBalanca);
    connect(paginaBalancas.btnEditar, &QPushButton::clicked, this, &GestaoWidget::editarBalancaSel);
    connect(paginaBalancas.btnEliminar, &QPushButton::clicked, this, &GestaoWidget::eliminarBalancaSel);
    connect(paginaBalancas.tabela, &QTableWidget::cellDoubleClicked, this, &GestaoWidget::editarBalancaSel);
    return pagina;
}

void GestaoWidget::carregarConfigBalancas()
{
    QTableWidget *tabela = paginaBalancas.tabela;
    if (!tabela || !db)
        return;
    const QList<BalancaInfo> balancas = db->listarBalancasInfo();
    tabela->setRowCount(balancas.size());
    for (int r = 0; r < balancas.size(); ++r) {
        const BalancaInfo &b = balancas.at(r);
        auto *nome = new QTableWidgetItem(b.nome);
        nome->setData(Qt::UserRole, b.id);
        tabela->setItem(r, 0, nome);
        // Only "serie" is shown as serial; any other stored type is shown as network.
        tabela->setItem(r, 1, new QTableWidgetItem(t(b.tipo == QLatin1String("serie") ? QStringLiteral("gestao.config_tipo_serie")
                                                                                      : QStringLiteral("gestao.config_tipo_rede"))));
        tabela->setItem(r, 2, new QTableWidgetItem(b.modelo.isEmpty() ? QStringLiteral("—") : b.modelo));
        tabela->setItem(r, 3, new QTableWidgetItem(b.destino.isEmpty() ? QStringLiteral("—") : b.destino));
        tabela->setItem(r, 4, celulaCentrada(QString::number(b.ordem)));
        tabela->setItem(r, 5, celulaCentrada(textoEstado(b.ativo)));
        // As with the printers, a reused row's old button is removed first.
        tabela->removeCellWidget(r, 6);
        // Any scale with a destination, network or serial, gets a Read weight button.
        if (!b.destino.isEmpty()) {
            auto *ler = new QPushButton(t(QStringLiteral("gestao.bal_ler_peso_botao")));
            ler->setStyleSheet(FolhasGestao::CSS_BTN);
            const int id = b.id;
            connect(ler, &QPushButton::clicked, this, [this, id] { lerPesoBalanca(id); });
            colocarBotao(tabela, r, 6, ler);
        }
    }
    // The names whole where the room holds them, beside no empty column.
    ColunasLista::ajustarAoConteudo(tabela, 0);
}

// Like the printers' Test, the button reads the scale it was made for.
void GestaoWidget::lerPesoBalanca(int id)
{
    if (!db)
        return;
    const QString titulo = t(QStringLiteral("gestao.config_tab_balancas"));
    QList<BalancaInfo> balancas;
    QString erro;
    // The scale is read again by id, so the button reads the scale it was made for even if the
    // rows have changed.
    if (!listaLida(db->listarBalancasInfo(balancas, erro), erro))
        return;
    const BalancaInfo *balanca = comId(balancas, id);
    if (!balanca) {
        avisarRegistoDesaparecido(titulo, [this] { carregarConfigBalancas(); });
        return;
    }
    double peso = 0.0;
    // Uses the scale's stored destination and protocol. On failure, the scale layer's reason is
    // shown unchanged.
    if (!BalancaManager::lerPeso(balanca->destino, balanca->protocolo, peso, erro, ESPERA_BALANCA_MS)) {
        Dialogos::avisar(this, titulo, erro);
        return;
    }
    // The weight is shown with three decimals, e.g. 0.5 appears as "0.500".
    Dialogos::informar(this, titulo,
                       t(QStringLiteral("gestao.bal_peso_lido"),
                         {{QStringLiteral("nome"), balanca->nome}, {QStringLiteral("peso"), QString::number(peso, 'f', 3)}}));
}

void GestaoWidget::novaBalanca()
{
    if (!db)
        return;
    QList<BalancaInfo> balancas;
    QString erro;
    if (!listaLida(db->listarBalancasInfo(balancas, erro), erro, "gestao.balanca_nao_guardada"))
        return;
    BalancaInfo nova;
    // A new scale starts as a network scale with the next order.
    nova.tipo = QStringLiteral("rede");
    nova.ordem = proximaOrdem(balancas);
    if (dialogoBalanca(nova))
        carregarConfigBalancas();
}

void GestaoWidget::editarBalancaSel()
{
    if (!paginaBalancas.tabela || !db)
        return;
    const int id = idSelecionado(paginaBalancas, t(QStringLiteral("gestao.editar")),
                                 QStringLiteral("gestao.selecionar_balanca"));
    if (id == 0)
        return;
    QList<BalancaInfo> balancas;
    QString erro;
    if (!listaLida(db->listarBalancasInfo(balancas, erro), erro, "gestao.balanca_nao_guardada"))
        return;
    const BalancaInfo *balanca = comId(balancas, id);
    if (balanca && dialogoBalanca(*balanca))
        carregarConfigBalancas();
}

void GestaoWidget::eliminarBalancaSel()
{
    eliminarSelecionado(paginaBalancas,
                        {"gestao.eliminar_titulo", "gestao.selecionar_balanca", "gestao.eliminar_balanca_titulo",
                         "gestao.eliminar_balanca_msg", nullptr},
                        [this](int id, QString &erro) { return db->gestaoEliminarBalanca(id, erro); },
                        [this] { carregarConfigBalancas(); });
}

bool GestaoWidget::dialogoBalanca(const BalancaInfo &balanca)
{
    FormularioLista form(this, t(balanca.id == 0 ? QStringLiteral("gestao.nova_balanca_titulo")
                                                 : QStringLiteral("gestao.editar_balanca_titulo")));
    form.dialogo.setObjectName(QStringLiteral("dialogoBalanca"));
    const bool serie = balanca.tipo == QLatin1String("serie");
    QLineEdit *nome = form.texto(QStringLiteral("gestao.campo_nome"), balanca.nome, t(QStringLiteral("gestao.campo_nome")));
    auto *tipo = new QComboBox;
    tipo->setObjectName(QStringLiteral("tipo"));
    // Index 0 is network and index 1 is serial, the same indices as the destination stack below;
    // the type handler relies on that match.
    tipo->addItem(t(QStringLiteral("gestao.config_tipo_rede")), QStringLiteral("rede"));
    tipo->addItem(t(QStringLiteral("gestao.config_tipo_serie")), QStringLiteral("serie"));
    tipo->setCurrentIndex(serie ? 1 : 0);
    form.campos->addRow(t(QStringLiteral("gestao.campo_tipo")), tipo);
    auto *modelo = new QComboBox;
    modelo->setEditable(true);
    // A typed model is kept only as text and is not added to the list; the save reads the current
    // text.
    modelo->setInsertPolicy(QComboBox::NoInsert);
    modelo->addItems({QString(), QStringLiteral("ASEP"), QStringLiteral("PPI"), QStringLiteral("CAS PP"),
                      QStringLiteral("DIGO CKout"), QStringLiteral("EPS BM1")});
    // The stored model is shown even when it is not one of the listed ones.
    modelo->setEditText(balanca.modelo);
    form.campos->addRow(t(QStringLiteral("gestao.bal_campo_modelo")), modelo);

    // Both editors are built and kept. Switching the type only shows the other one, so neither
    // loses its contents.
    auto *destinos = new QStackedWidget;
    auto *rede = new QLineEdit(balanca.destino);
    rede->setObjectName(QStringLiteral("destinoRede"));
    rede->setPlaceholderText(t(QStringLiteral("gestao.bal_destino_placeholder")));
    AlfanumericoKeypadDialog::ligarAoCampo(rede, t(QStringLiteral("gestao.config_col_destino")), &form.dialogo,
                                           MAX_TEXTO_CAMPO);
    auto *portas = new ListaSemAlargar;
    portas->setObjectName(QStringLiteral("destinoSerie"));
    // The first entry's empty data saves an empty destination if it is still chosen for a serial
    // scale.
    portas->addItem(t(QStringLiteral("gestao.imp_escolher_detectado")), QString());
    for (const PortaSerieDetetada &p : EnumeradorDispositivos::portasSerie()) {
        const QString porta = normalizarNomePortaCom(p.nome);
        portas->addItem(textoPortaDetetada(p), porta + QLatin1Char(':') + portaComConfigObter(porta));
    }
    // A stored destination that is not among the detected ports, e.g. an unplugged
    // "COM4:9600:N:1:8", gets its own entry labelled with the port part and a not-detected note,
    // so an edit keeps it.
    if (!balanca.destino.isEmpty() && portas->findData(balanca.destino) < 0)
        portas->addItem(QStringLiteral("🔌 %1  (%2)").arg(balanca.destino.section(QLatin1Char(':'), 0, 0),
                                                        t(QStringLiteral("gestao.bal_porta_nao_detetada"))),
                        balanca.destino);
    // findData always finds the destination here, because it was added above when missing.
    if (serie && !balanca.destino.isEmpty())
        portas->setCurrentIndex(portas->findData(balanca.destino));
    destinos->addWidget(rede);
    destinos->addWidget(portas);
    destinos->setCurrentIndex(serie ? 1 : 0);
    form.campos->addRow(t(QStringLiteral("gestao.config_col_destino")), destinos);
    auto *ajuda = new QLabel(t(QStringLiteral("gestao.bal_destino_ajuda")));
    ajuda->setWordWrap(true);
    ajuda->setStyleSheet(QStringLiteral("color:#6b7280;font-size:10px;background:transparent;"));
    // The help applies only to the network destination.
    ajuda->setVisible(!serie);
    form.campos->addRow(QString(), ajuda);
    // The form fits the shown editor: the help gets its room, and the port
    // choice is not stretched into the room the help leaves.
    connect(tipo, &QComboBox::currentIndexChanged, &form.dialogo, [destinos, ajuda, &form](int indice) {
        destinos->setCurrentIndex(indice);
        ajuda->setVisible(indice == 0);
        // form outlives this handler: the handler is tied to form.dialogo, which belongs to the
        // form.
        form.ajustarAoConteudo();
    });

    auto *protocolo = new QComboBox;
    protocolo->setObjectName(QStringLiteral("protocolo"));
    protocolo->addItem(t(QStringLiteral("gestao.bal_protocolo_generico")), QStringLiteral("generico"));
    protocolo->addItem(QStringLiteral("DOLAR$"), QStringLiteral("dolar"));
    protocolo->addItem(QStringLiteral("TPV_1"), QStringLiteral("tpv_1"));
    protocolo->addItem(QStringLiteral("DIBAL G"), QStringLiteral("dibal_g"));
    // An unknown stored protocol selects the generic one.
    protocolo->setCurrentIndex(std::max(0, protocolo->findData(balanca.protocolo)));
    form.campos->addRow(t(QStringLiteral("gestao.bal_campo_protocolo")), protocolo);
    QSpinBox *ordem = form.ordem(balanca.ordem);
    QCheckBox *ativo = form.caixa(QStringLiteral("gestao.col_estado"), QStringLiteral("gestao.estado_ativo"), balanca.ativo);
    if (!form.aceite())
        return false;
    // The type chosen at save time decides which editor's destination is written; the other
    // editor's value is discarded.
    const bool ficaSerie = tipo->currentData().toString() == QLatin1String("serie");
    QString erro;
    // A serial scale saves the port entry's data (port and parameters); a network scale saves the
    // trimmed text.
    if (!db->gestaoSalvarBalanca(balanca.id, nome->text().trimmed(), tipo->currentData().toString(),
                                 ficaSerie ? portas->currentData().toString() : rede->text().trimmed(),
                                 protocolo->currentData().toString(), modelo->currentText().trimmed(), ordem->value(),
                                 ativo->isChecked(), erro)) {
        recusarGravacao("gestao.balanca_nao_guardada", erro);
        return false;
    }
    return true;
}
