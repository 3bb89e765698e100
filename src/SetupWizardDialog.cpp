#include "SetupWizardDialog.h"

#include "AppFiscal.h"
#include "DatabaseManager.h"
#include "I18n.h"
#include "NumericKeypadDialog.h"
#include "RodaComFoco.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

namespace {
enum Passo { PassoIdiomaModulo = 0, PassoUtilizador = 1, PassoZonas = 2 };

const int maxDigitosPin = 10;

const char *const textoTitulo = "Velmotill — Bem-vindo / Welcome / Welkom";
const char *const textoPasso = "Passo %1 de 3   /   Step %1 of 3   /   Stap %1 van 3";
const char *const textoVoltar = "Voltar  /  Back  /  Terug";
const char *const textoSeguinte = "Seguinte  /  Next  /  Volgende";
const char *const textoConcluir = "Concluir  /  Finish  /  Voltooien";
const char *const textoNome = "Nome  /  Name  /  Naam";
const char *const textoPin = "PIN de acesso  /  Access PIN  /  Toegangs-PIN";
const char *const textoConfirmarPin = "Confirmar PIN  /  Confirm PIN  /  PIN bevestigen";
const char *const textoZona = "Zona  /  Zone";

const char *const erroNome = "Introduz um nome.\nEnter a name.\nVoer een naam in.";
const char *const erroPin = "O PIN deve ter só números, entre 4 e 10.\nThe PIN must be numbers only, between 4 and 10.\n"
                            "De PIN mag alleen cijfers bevatten, tussen 4 en 10.";
const char *const erroPinsDiferentes = "Os PINs não coincidem.\nThe PINs don't match.\nDe PIN's komen niet overeen.";
const char *const erroZonaSemNome = "Todas as zonas precisam de um nome.\nEvery zone needs a name.\n"
                                    "Elke zone heeft een naam nodig.";
// A lost write of the module or of the set-up mark must not pass for a finished set-up.
const char *const erroConfiguracao = "Erro ao gravar a configuração.\nError saving the settings.\n"
                                     "Fout bij opslaan van de instellingen.";

const char *const estilo =
    "QDialog { background-color: #1a1a2e; color: #e0e0e0; font-family: 'Segoe UI', Arial, sans-serif; }"
    "QLabel { background: transparent; color: #e0e0e0; }"
    "QLabel[class=\"subtitulo\"] { color: #9ca3af; font-size: 12px; }"
    "QLineEdit { background-color: #111827; color: #f9fafb; border: 1px solid #374151; border-radius: 6px;"
    " padding: 8px; font-size: 14px; selection-background-color: #f59e0b; }"
    "QSpinBox { background-color: #111827; color: #f9fafb; border: 1px solid #374151; border-radius: 6px;"
    " padding: 6px; font-size: 14px; }"
    "QPushButton { background-color: #16213e; color: #e0e0e0; border: 1px solid #0f3460; border-radius: 6px;"
    " padding: 8px 10px; font-size: 13px; }"
    "QPushButton:hover { border-color: #e94560; }"
    "QPushButton[class=\"opcao\"] { background-color: #16213e; color: #e0e0e0; border: 2px solid #0f3460;"
    " border-radius: 8px; padding: 12px 10px; font-size: 15px; min-height: 44px; min-width: 90px; }"
    "QPushButton[class=\"opcao\"]:hover { border-color: #e94560; }"
    "QPushButton[class=\"opcao\"]:checked { background-color: #e94560; border-color: #e94560; color: white;"
    " font-weight: bold; }"
    "QPushButton#btnVoltar { padding: 12px; font-size: 15px; min-height: 44px; }"
    "QPushButton#btnConcluir { background-color: #15803d; color: white; border: 1px solid #15803d;"
    " border-radius: 8px; padding: 12px; font-size: 16px; font-weight: bold; min-height: 46px; }"
    "QPushButton#btnConcluir:disabled { background-color: #16213e; color: #6b7280; border-color: #0f3460; }";

const char *const estiloTitulo = "font-size: 18px; font-weight: bold; color: #f59e0b;";
const char *const estiloRotulo = "font-weight: bold;";

QString txt(const char *texto)
{
    return QString::fromUtf8(texto);
}

QPushButton *criarBotaoOpcao(const QString &texto, const QString &codigo, QWidget *parent)
{
    auto *botao = new QPushButton(texto, parent);
    botao->setProperty("class", QStringLiteral("opcao"));
    botao->setCheckable(true);
    botao->setProperty("codigo", codigo);
    return botao;
}

QLabel *criarTitulo(const char *texto, QWidget *pai)
{
    auto *titulo = new QLabel(txt(texto), pai);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setWordWrap(true);
    titulo->setStyleSheet(txt(estiloTitulo));
    return titulo;
}

QLabel *criarSubtitulo(const char *texto, QWidget *pai)
{
    auto *subtitulo = new QLabel(txt(texto), pai);
    subtitulo->setProperty("class", QStringLiteral("subtitulo"));
    subtitulo->setAlignment(Qt::AlignCenter);
    subtitulo->setWordWrap(true);
    return subtitulo;
}

QLabel *criarRotulo(const char *texto, QWidget *pai)
{
    auto *rotulo = new QLabel(txt(texto), pai);
    rotulo->setStyleSheet(txt(estiloRotulo));
    return rotulo;
}

// Option buttons in rows of `colunas`, all in the exclusive group. The
// chosen one is drawn bold, which takes more room than its plain text: each
// asks for the room its bold text needs, so choosing one never cuts its name
// or its flag. Four countries take two rows, so the dialog fits a 1024 px
// screen.
QGridLayout *criarGrelhaOpcoes(const QList<std::pair<QString, QString>> &opcoes, QButtonGroup *grupo, int colunas,
                               QWidget *pai)
{
    auto *grelha = new QGridLayout;
    grelha->setSpacing(10);
    for (int i = 0; i < opcoes.size(); ++i) {
        const auto &[texto, codigo] = opcoes.at(i);
        QPushButton *botao = criarBotaoOpcao(texto, codigo, pai);
        botao->ensurePolished();
        QFont negrito = botao->font();
        negrito.setBold(true);
        const int maisLargo =
            QFontMetrics(negrito).horizontalAdvance(texto) - botao->fontMetrics().horizontalAdvance(texto);
        botao->setMinimumWidth(botao->sizeHint().width() + std::max(0, maisLargo));
        grupo->addButton(botao);
        grelha->addWidget(botao, i / colunas, i % colunas);
    }
    for (int c = 0; c < colunas; ++c)
        grelha->setColumnStretch(c, 1);
    return grelha;
}

QLineEdit *criarCampoPin(QWidget *pai)
{
    auto *campo = new QLineEdit(pai);
    campo->setEchoMode(QLineEdit::Password);
    campo->setMaxLength(maxDigitosPin);
    campo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), campo));
    return campo;
}

// The dialog's sheet leaves each step button's plus or minus a strip 5 px
// wide and as tall as the button, so the plus came out as an upright bar
// running into the top edge: each symbol is drawn in a square in the middle
// of its button instead.
class SimbolosInteiros : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement elemento, const QStyleOption *opcao, QPainter *pintor,
                       const QWidget *widget) const override
    {
        if (elemento != PE_IndicatorSpinPlus && elemento != PE_IndicatorSpinMinus) {
            QProxyStyle::drawPrimitive(elemento, opcao, pintor, widget);
            return;
        }
        QStyleOption quadrado(*opcao);
        const int lado = std::min(opcao->rect.height(), 10) & ~1; // even: the cross sits in the middle
        quadrado.rect = QRect(0, 0, lado, lado);
        quadrado.rect.moveCenter(opcao->rect.center());
        QProxyStyle::drawPrimitive(elemento, &quadrado, pintor, widget);
    }
};

// One for the program, kept by the application so it outlives every spin box.
QStyle *estiloSimbolosInteiros()
{
    static QStyle *estilo = [] {
        auto *novo = new SimbolosInteiros;
        novo->setParent(qApp);
        return novo;
    }();
    return estilo;
}

QString codigoDe(const QButtonGroup *grupo)
{
    const QAbstractButton *escolhido = grupo->checkedButton();
    return escolhido ? escolhido->property("codigo").toString() : QString();
}
}

SetupWizardDialog::SetupWizardDialog(DatabaseManager *db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setWindowTitle(txt(textoTitulo));
    setStyleSheet(txt(estilo));
    setMinimumWidth(640);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    layout->setContentsMargins(28, 20, 28, 20);
    // Grows with the widest page and the longest step, never cutting a text.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    m_lblPasso = new QLabel(this);
    m_lblPasso->setObjectName(QStringLiteral("lblPasso"));
    m_lblPasso->setAlignment(Qt::AlignCenter);
    m_lblPasso->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    layout->addWidget(m_lblPasso);

    m_passos = new QStackedWidget(this);
    m_passos->addWidget(construirPassoIdiomaModulo());
    m_passos->addWidget(construirPassoUtilizador());
    m_passos->addWidget(construirPassoZonas());
    layout->addWidget(m_passos);

    m_lblErro = new QLabel(this);
    m_lblErro->setObjectName(QStringLiteral("lblErro"));
    m_lblErro->setWordWrap(true);
    m_lblErro->setAlignment(Qt::AlignCenter);
    m_lblErro->setStyleSheet(QStringLiteral("color: #f87171; font-size: 12px;"));
    m_lblErro->hide();
    layout->addWidget(m_lblErro);

    auto *separador = new QFrame(this);
    separador->setFrameShape(QFrame::HLine);
    separador->setStyleSheet(QStringLiteral("background-color: #0f3460; max-height: 1px; border: none;"));
    layout->addWidget(separador);

    auto *botoes = new QHBoxLayout;
    botoes->setSpacing(10);
    m_btnVoltar = new QPushButton(txt(textoVoltar), this);
    m_btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    m_btnSeguinte = new QPushButton(this);
    m_btnSeguinte->setObjectName(QStringLiteral("btnConcluir"));
    botoes->addWidget(m_btnVoltar, 1);
    botoes->addWidget(m_btnSeguinte, 1);
    layout->addLayout(botoes);

    connect(m_btnVoltar, &QPushButton::clicked, this, &SetupWizardDialog::voltarClicado);
    connect(m_btnSeguinte, &QPushButton::clicked, this, &SetupWizardDialog::seguinteClicado);

    adicionarLinhaZona(QStringLiteral("Salão"), 6);
    atualizarNavegacao();
    QString erro;
    if (!bloquearModuloSeHaVendas(erro))
        mostrarErro(PassoIdiomaModulo, erro);
}

SetupWizardDialog::~SetupWizardDialog() = default;

QWidget *SetupWizardDialog::construirPassoIdiomaModulo()
{
    auto *pagina = new QWidget(m_passos);
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    layout->addWidget(criarTitulo("Bem-vindo ao Velmotill!\nWelcome to Velmotill!\nWelkom bij Velmotill!", pagina));
    layout->addWidget(criarSubtitulo(
        "Só é preciso responder a isto uma vez. Podes mudar mais tarde em Gestão → Configurações.\n"
        "You'll only see this once. You can change it later in Management → Settings.\n"
        "Je ziet dit maar één keer. Je kunt dit later wijzigen in Beheer → Instellingen.",
        pagina));

    m_grupoIdioma = new QButtonGroup(this);
    m_grupoIdioma->setExclusive(true);
    layout->addWidget(criarRotulo("Língua da aplicação  /  Application language  /  Applicatietaal", pagina));
    layout->addLayout(criarGrelhaOpcoes({{QStringLiteral("Português"), QStringLiteral("pt")},
                                         {QStringLiteral("English"), QStringLiteral("en")},
                                         {QStringLiteral("Nederlands"), QStringLiteral("nl")}},
                                        m_grupoIdioma, 3, pagina));

    m_grupoModulo = new QButtonGroup(this);
    m_grupoModulo->setExclusive(true);
    layout->addWidget(criarRotulo("País / módulo fiscal  /  Country / fiscal module  /  Land / fiscale module", pagina));
    layout->addLayout(criarGrelhaOpcoes({{QStringLiteral("🇵🇹 Portugal"), QStringLiteral("PT")},
                                         {QStringLiteral("🇲🇿 Moçambique / Mozambique"), QStringLiteral("MZ")},
                                         {QStringLiteral("🇮🇪 Irlanda / Ireland (Internacional)"), QStringLiteral("IE")},
                                         {QStringLiteral("🇳🇱 Países Baixos / Netherlands"), QStringLiteral("NL")}},
                                        m_grupoModulo, 2, pagina));
    layout->addStretch();

    m_grupoIdioma->buttons().constFirst()->setChecked(true);
    m_grupoModulo->buttons().constFirst()->setChecked(true);
    return pagina;
}

// Documents already issued under a module must keep its currency and VAT
// rules. A store that cannot say whether it has any keeps every choice
// closed, and the finish is refused naming the disk until it can.
bool SetupWizardDialog::bloquearModuloSeHaVendas(QString &erro)
{
    bool vendas = true;
    QString guardado;
    const bool lido = m_db->existemVendasLocais(vendas, erro)
                      && (!vendas || m_db->configStr(QStringLiteral("fiscal_modulo"), QStringLiteral("PT"), guardado, erro));
    m_moduloBloqueado.clear();
    if (lido && vendas) {
        m_moduloBloqueado = guardado.trimmed();
        if (m_moduloBloqueado.isEmpty()) // read as Portugal, like the fiscal module does
            m_moduloBloqueado = QStringLiteral("PT");
    }
    for (QAbstractButton *botao : m_grupoModulo->buttons()) {
        if (!m_moduloBloqueado.isEmpty())
            botao->setChecked(botao->property("codigo").toString() == m_moduloBloqueado);
        botao->setEnabled(lido && !vendas);
    }
    return lido;
}

QWidget *SetupWizardDialog::construirPassoUtilizador()
{
    auto *pagina = new QWidget(m_passos);
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    layout->addWidget(criarTitulo("Criar utilizador administrador\nCreate administrator user\nBeheerder aanmaken",
                                  pagina));
    layout->addWidget(criarSubtitulo(
        "Este vai ser o teu utilizador principal, com acesso total à aplicação. Podes criar mais utilizadores "
        "depois em Gestão → Utilizadores.\n"
        "This will be your main user, with full access to the app. You can create more users later in "
        "Management → Users.\n"
        "Dit wordt je hoofdgebruiker, met volledige toegang tot de app. Je kunt later meer gebruikers aanmaken "
        "in Beheer → Gebruikers.",
        pagina));

    m_nome = new QLineEdit(pagina);
    layout->addWidget(criarRotulo(textoNome, pagina));
    layout->addWidget(m_nome);
    AlfanumericoKeypadDialog::ligarAoCampo(m_nome, txt(textoNome), this, 60);

    m_pin = criarCampoPin(pagina);
    layout->addWidget(criarRotulo(textoPin, pagina));
    layout->addWidget(m_pin);
    TextoNumericoDialog::ligarAoCampo(m_pin, txt(textoPin), this, maxDigitosPin);

    m_pinConfirmar = criarCampoPin(pagina);
    layout->addWidget(criarRotulo(textoConfirmarPin, pagina));
    layout->addWidget(m_pinConfirmar);
    TextoNumericoDialog::ligarAoCampo(m_pinConfirmar, txt(textoConfirmarPin), this, maxDigitosPin);

    layout->addStretch();
    return pagina;
}

QWidget *SetupWizardDialog::construirPassoZonas()
{
    auto *pagina = new QWidget(m_passos);
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    layout->addWidget(criarTitulo("Zonas e mesas\nZones and tables\nZones en tafels", pagina));
    auto *aviso = new QLabel(
        txt("Estas zonas ficam só neste posto. Se mais tarde ligares esta loja a um servidor central "
            "(Gestão → Sincronismo), a primeira sincronização substitui-as pelas que estiverem lá.\n"
            "These zones stay on this device only. If you later connect this store to a central server "
            "(Management → Sync), the first sync will replace them with what's there.\n"
            "Deze zones blijven alleen op dit apparaat. Als je deze winkel later koppelt aan een centrale server "
            "(Beheer → Synchronisatie), vervangt de eerste synchronisatie ze door wat daar staat."),
        pagina);
    aviso->setWordWrap(true);
    aviso->setAlignment(Qt::AlignCenter);
    aviso->setStyleSheet(QStringLiteral("color: #d97706; font-size: 11px;"));
    layout->addWidget(aviso);

    auto *cabecalho = new QHBoxLayout;
    const QString estiloCabecalho = QStringLiteral("color: #9ca3af; font-size: 10px;");
    auto *colunaZona = new QLabel(txt(textoZona), pagina);
    colunaZona->setStyleSheet(estiloCabecalho);
    auto *colunaMesas = new QLabel(QStringLiteral("Mesas  /  Tables"), pagina);
    colunaMesas->setStyleSheet(estiloCabecalho);
    cabecalho->addWidget(colunaZona, 1);
    cabecalho->addWidget(colunaMesas, 0);
    cabecalho->addSpacing(36);
    layout->addLayout(cabecalho);

    // Zones the screen cannot hold scroll in their own area, so Back and
    // Finish stay on the screen.
    auto *linhas = new QWidget;
    auto *colunaLinhas = new QVBoxLayout(linhas);
    colunaLinhas->setContentsMargins(0, 0, 0, 0);
    m_layoutZonas = new QVBoxLayout;
    m_layoutZonas->setSpacing(6);
    colunaLinhas->addLayout(m_layoutZonas);
    colunaLinhas->addStretch();
    m_areaZonas = new QScrollArea(pagina);
    m_areaZonas->setFrameShape(QFrame::NoFrame);
    m_areaZonas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_areaZonas->setWidgetResizable(true);
    m_areaZonas->setWidget(linhas);
    // The rows stand on the dialog's own background.
    m_areaZonas->viewport()->setAutoFillBackground(false);
    linhas->setAutoFillBackground(false);
    layout->addWidget(m_areaZonas);

    auto *adicionar = new QPushButton(txt("➕  Adicionar zona  /  Add zone  /  Zone toevoegen"), pagina);
    connect(adicionar, &QPushButton::clicked, this, [this] { adicionarLinhaZona(QString(), 4); });
    layout->addWidget(adicionar);

    layout->addStretch();
    return pagina;
}

void SetupWizardDialog::adicionarLinhaZona(const QString &nome, int mesas)
{
    LinhaZona zona;
    zona.linha = new QWidget(m_areaZonas->widget());
    auto *layout = new QHBoxLayout(zona.linha);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    zona.nome = new QLineEdit(nome, zona.linha);
    AlfanumericoKeypadDialog::ligarAoCampo(zona.nome, txt(textoZona), this, 40);
    zona.mesas = new QSpinBox(zona.linha);
    zona.mesas->setRange(0, 60);
    // The dialog's sheet leaves the arrows dark on dark; plus and minus stay readable.
    zona.mesas->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    zona.mesas->setStyle(estiloSimbolosInteiros());
    zona.mesas->setValue(mesas);
    RodaComFoco::proteger(zona.mesas);
    zona.remover = new QPushButton(QStringLiteral("✕"), zona.linha);
    zona.remover->setFixedWidth(28);
    QWidget *linha = zona.linha;
    connect(zona.remover, &QPushButton::clicked, this, [this, linha] { removerLinhaZona(linha); });

    layout->addWidget(zona.nome, 1);
    layout->addWidget(zona.mesas);
    layout->addWidget(zona.remover);

    m_layoutZonas->addWidget(zona.linha);
    zona.linha->show();
    m_zonas.append(zona);
    atualizarBotoesRemover();
    ajustarAltura();
    if (isVisible())
        m_areaZonas->ensureWidgetVisible(zona.linha, 0, 0);
}

// The dialog's minimum height leaves out what its wrapped texts take at its
// width, so a new row or a message would squeeze all rows: the dialog takes
// the height its pages ask instead, never less than it opened with. The rows
// ask for their whole height while the screen holds them; what it cannot hold
// scrolls, so Back and Finish stay on it. The dialog keeps its middle, so it
// grows up and down alike and goes back where it stood when rows go.
void SetupWizardDialog::ajustarAltura()
{
    QWidget *linhas = m_areaZonas->widget();
    linhas->layout()->activate();
    const int alturaLinhas = linhas->sizeHint().height();
    m_areaZonas->setFixedHeight(alturaLinhas);
    if (!isVisible())
        return;
    const int meio = geometry().top() + height() / 2;
    if (m_alturaInicial == 0)
        m_alturaInicial = height();
    // The zones page and the stack of pages each follow a change on an event
    // of their own: they are laid out now, from the page up, to be measured.
    // The minimum counts too, as it measures the wrapped texts narrower.
    const auto alturaPedida = [this] {
        m_passos->widget(PassoZonas)->layout()->activate();
        m_passos->layout()->activate();
        layout()->activate();
        return std::max(layout()->totalHeightForWidth(width()), minimumHeight());
    };

    const QRect area = screen()->availableGeometry();
    const int cima = geometry().top() - frameGeometry().top();
    const int baixo = frameGeometry().bottom() - geometry().bottom();
    const int cabe = area.height() - cima - baixo;
    const int excesso = alturaPedida() - cabe;
    if (excesso > 0) {
        const int umaLinha = m_zonas.constFirst().linha->sizeHint().height();
        m_areaZonas->setFixedHeight(std::max(umaLinha, alturaLinhas - excesso));
    }
    const int altura = std::min(std::max(alturaPedida(), m_alturaInicial), cabe);

    resize(width(), altura);
    const int topo = std::clamp(meio - altura / 2, area.top() + cima, area.bottom() - baixo - altura + 1);
    move(x(), topo - cima);
    // The scroll range follows the rows on an event of its own too.
    QCoreApplication::sendPostedEvents(m_areaZonas->viewport(), QEvent::LayoutRequest);
}

void SetupWizardDialog::removerLinhaZona(QWidget *linha)
{
    for (int i = 0; i < m_zonas.size(); ++i) {
        if (m_zonas.at(i).linha != linha)
            continue;
        m_layoutZonas->removeWidget(linha);
        linha->deleteLater();
        m_zonas.removeAt(i);
        break;
    }
    if (m_zonas.isEmpty())
        adicionarLinhaZona(QString(), 4);
    atualizarBotoesRemover();
    ajustarAltura();
}

// Step 3 never runs out of rows, so a lone row has nothing to remove.
void SetupWizardDialog::atualizarBotoesRemover()
{
    const bool varias = m_zonas.size() > 1;
    for (const LinhaZona &zona : std::as_const(m_zonas))
        zona.remover->setVisible(varias);
}

void SetupWizardDialog::atualizarNavegacao()
{
    const int i = m_passos->currentIndex();
    m_lblPasso->setText(txt(textoPasso).arg(i + 1));
    m_btnVoltar->setVisible(i > PassoIdiomaModulo);
    m_btnSeguinte->setText(txt(i == PassoZonas ? textoConcluir : textoSeguinte));
}

void SetupWizardDialog::irParaPasso(int indice)
{
    m_passos->setCurrentIndex(indice);
    atualizarNavegacao();
}

void SetupWizardDialog::mostrarErro(int passo, const QString &texto)
{
    irParaPasso(passo);
    m_lblErro->setText(texto);
    m_lblErro->show();
    ajustarAltura();
}

void SetupWizardDialog::limparErro()
{
    m_lblErro->hide();
    m_lblErro->clear();
    ajustarAltura();
}

bool SetupWizardDialog::utilizadorValido()
{
    static const QRegularExpression rePin(QStringLiteral("^[0-9]{4,10}$"));
    const QString pin = m_pin->text().trimmed();
    if (m_nome->text().trimmed().isEmpty())
        mostrarErro(PassoUtilizador, txt(erroNome));
    else if (!rePin.match(pin).hasMatch())
        mostrarErro(PassoUtilizador, txt(erroPin));
    else if (m_pinConfirmar->text().trimmed() != pin)
        mostrarErro(PassoUtilizador, txt(erroPinsDiferentes));
    else
        return true;
    return false;
}

void SetupWizardDialog::seguinteClicado()
{
    limparErro();
    switch (m_passos->currentIndex()) {
    case PassoIdiomaModulo:
        irParaPasso(PassoUtilizador);
        break;
    case PassoUtilizador:
        if (utilizadorValido())
            irParaPasso(PassoZonas);
        break;
    default:
        concluirClicado();
        break;
    }
}

void SetupWizardDialog::voltarClicado()
{
    limparErro();
    if (m_passos->currentIndex() > PassoIdiomaModulo)
        irParaPasso(m_passos->currentIndex() - 1);
}

QString SetupWizardDialog::moduloEscolhido() const
{
    return m_moduloBloqueado.isEmpty() ? codigoDe(m_grupoModulo) : m_moduloBloqueado;
}

// The user turned into the administrator: the first user in name order (the
// seeded manager, whose PIN is the build's default, on a new store), or a
// new one; a retry after a refused finish keeps the first one's choice. A
// list the disk did not give is no "no users": false, with the disk's reason,
// and nothing is written, so the seeded manager never stays beside the new
// administrator.
bool SetupWizardDialog::registoAdministrador(const QString &idioma, UtilizadorGestao &u, QString &erro)
{
    QList<UtilizadorGestao> utilizadores;
    if (!m_db->listarUtilizadoresInfo(utilizadores, erro))
        return false;
    u = UtilizadorGestao();
    if (m_administradorId < 0) {
        if (!utilizadores.isEmpty())
            u = utilizadores.constFirst();
        m_administradorId = u.id;
    } else {
        for (const UtilizadorGestao &existente : std::as_const(utilizadores)) {
            if (existente.id == m_administradorId)
                u = existente;
        }
    }
    u.nome = m_nome->text().trimmed();
    u.pinCode = m_pin->text().trimmed();
    u.idioma = idioma;
    u.ativo = true;
    u.usaPos = true;
    u.gestorPos = true;
    u.superUser = true;
    u.papel = QStringLiteral("admin");
    return true;
}

// Everything is read first and written in one transaction: a refused finish
// leaves the store as it was, and is told on the step it concerns.
void SetupWizardDialog::concluirClicado()
{
    limparErro();
    QString erro;
    if (!bloquearModuloSeHaVendas(erro)) {
        mostrarErro(PassoIdiomaModulo, erro);
        return;
    }
    const QString idioma = codigoDe(m_grupoIdioma);
    const QString modulo = moduloEscolhido();
    if (idioma.isEmpty() || modulo.isEmpty())
        return;

    QList<std::pair<QString, int>> zonas;
    for (const LinhaZona &zona : std::as_const(m_zonas)) {
        const QString nome = zona.nome->text().trimmed();
        if (nome.isEmpty()) {
            mostrarErro(PassoZonas, txt(erroZonaSemNome));
            return;
        }
        zonas.append({nome, zona.mesas->value()});
    }

    UtilizadorGestao administrador;
    if (!registoAdministrador(idioma, administrador, erro)) {
        mostrarErro(PassoUtilizador, erro);
        return;
    }
    // The refusals the store gives speak the language chosen.
    const QString linguaAntes = I18n::linguaAtual();
    I18n::init(nullptr, idioma);
    DatabaseManager::ParteArranque falhou = DatabaseManager::ParteArranque::Configuracao;
    if (!m_db->concluirPrimeiroArranque(idioma, m_moduloBloqueado.isEmpty() ? modulo : QString(), administrador,
                                        zonas, falhou, erro)) {
        const int passo = falhou == DatabaseManager::ParteArranque::Administrador ? PassoUtilizador
                          : falhou == DatabaseManager::ParteArranque::Zonas     ? PassoZonas
                                                                                : PassoIdiomaModulo;
        I18n::init(nullptr, linguaAntes);
        mostrarErro(passo, erro.isEmpty() ? txt(erroConfiguracao) : erro);
        return;
    }
    AppFiscal::init(m_db); // a failed read keeps the module; the start reads it again
    accept();
}
