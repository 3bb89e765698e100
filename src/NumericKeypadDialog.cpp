/*
 * Three modal touch keypads: an amount keypad with a fixed number of decimal places, a digits-only
 * keypad that can mask what is typed, and an alphanumeric keyboard. Each one keeps its entry in
 * members; every touch key or typed key changes those members and then calls render, which
 * rewrites the visor. Each dialog builds a panel at its natural size, fixes it, and shows it
 * scaled inside a graphics scene. abrirParaCampo runs a dialog on the stack, seeded from a line
 * edit, and writes back only on acceptance. ligarAoCampo installs an event filter, owned by the
 * field, so a press on that field opens its keypad.
 */
#include "NumericKeypadDialog.h"

#include "AppFiscal.h"
#include "Dialogos.h"
#include "I18n.h"
#include "PainelEscalavelView.h"
#include "RotuloEncurtado.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {
// Digit keys of the two numeric keypads; the pressed state gives visible feedback because the keys
// never take focus.
const char *const ESTILO_TECLA =
    "QPushButton{background:#16213e;border:1px solid #0f3460;border-radius:8px;font-size:20px;"
    "font-weight:bold;color:#e0e0e0;}QPushButton:pressed{background:#e94560;color:white;}";
const char *const ESTILO_CONFIRMAR =
    "QPushButton{background:#1e6b3a;border:none;border-radius:8px;color:white;font-weight:bold;"
    "font-size:15px;}";
// Padded: the key takes only its text's width, which would touch its border.
const char *const ESTILO_CANCELAR =
    "QPushButton{background:#16213e;border:1px solid #0f3460;border-radius:8px;color:#9ca3af;"
    "font-size:14px;padding:0 14px;}";
const char *const ESTILO_CABECALHO = "font-size:18px;font-weight:bold;color:#e0e0e0;";
const char *const ESTILO_VISOR_NUMERICO =
    "font-size:30px;font-weight:bold;color:white;background:#0d1117;border:1px solid #374151;"
    "border-radius:8px;padding:12px 16px;";
const char *const ESTILO_VISOR_DIGITOS =
    "font-size:26px;font-weight:bold;color:white;background:#0d1117;border:1px solid #374151;"
    "border-radius:8px;padding:12px 16px;";

// The alphanumeric keys use larger text than the numeric ones; the two caps styles below are
// swapped in by atualizarLegendasTeclas.
const char *const ESTILO_TECLA_ALFA =
    "QPushButton{background:#16213e;border:1px solid #0f3460;border-radius:8px;font-size:28px;"
    "font-weight:bold;color:#e0e0e0;}QPushButton:pressed{background:#e94560;color:white;}";
const char *const ESTILO_MAIUSCULAS_LIGADO =
    "QPushButton{background:#e94560;border:1px solid #0f3460;border-radius:8px;font-size:15px;"
    "font-weight:bold;color:white;}";
const char *const ESTILO_MAIUSCULAS_DESLIGADO =
    "QPushButton{background:#16213e;border:1px solid #0f3460;border-radius:8px;font-size:15px;"
    "font-weight:bold;color:#e0e0e0;}QPushButton:pressed{background:#e94560;color:white;}";
const char *const ESTILO_CANCELAR_ALFA =
    "QPushButton{background:#16213e;border:1px solid #0f3460;border-radius:8px;color:#9ca3af;"
    "font-size:20px;}";
const char *const ESTILO_CONFIRMAR_ALFA =
    "QPushButton{background:#1e6b3a;border:none;border-radius:8px;color:white;font-weight:bold;"
    "font-size:20px;}";
const char *const ESTILO_CABECALHO_ALFA = "font-size:20px;font-weight:bold;color:#e0e0e0;";
const char *const ESTILO_VISOR_ALFA =
    "font-size:22px;font-weight:bold;color:white;background:#0d1117;border:1px solid #374151;"
    "border-radius:8px;padding:12px 16px;";

// A digit is appended only while the integer part is at most this, so the largest reachable value
// is 9999998 * 10 + 9 = 99999989, eight digits.
constexpr qint64 MAX_ANTES_DE_DIGITO = 9999998;
// "00" multiplies by 100 only up to this bound: 99998 becomes 9999800, and 99999 is left as it is.
constexpr qint64 MAX_ANTES_DE_00 = 99998;
// How long the point key must be held before it clears instead of entering decimal mode.
constexpr int LONGO_TOQUE_MS = 450;

// Currency prefix, two decimals, comma separator: 0 gives the currency followed by "0,00". It only
// seeds the visor, whose text construirPainel and render replace.
QString nkdFmt(double v)
{
    return AppFiscal::moeda() + QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Touch keys never take the focus, so typed keys always reach the dialog.
QPushButton *criarTecla(const QString &texto, int alturaMinima, const char *estilo)
{
    auto *tecla = new QPushButton(texto);
    tecla->setMinimumHeight(alturaMinima);
    tecla->setFocusPolicy(Qt::NoFocus);
    tecla->setStyleSheet(QString::fromLatin1(estilo));
    return tecla;
}

// Every key of the alphanumeric grid, and its space and erase keys.
QPushButton *criarTeclaAlfa(const QString &texto)
{
    // Minimum 62 px high and 78 px wide, so even a one-letter key stays a thumb-sized target.
    QPushButton *tecla = criarTecla(texto, 62, ESTILO_TECLA_ALFA);
    tecla->setMinimumWidth(78);
    return tecla;
}

// Every column as wide as the widest single key, so no key of the grid ends
// up too narrow for a thumb next to a long label. The keys have no padding of
// their own: the margin keeps a long label such as "⌫ Apagar" off the border.
void igualarColunas(QGridLayout *grelha)
{
    // Extra width added on top of the widest key; with a widest sizeHint of 60 px, every column
    // gets a minimum of 84 px.
    const int margem = 24;
    int largura = 0;
    for (int i = 0; i < grelha->count(); ++i) {
        int linha = 0, coluna = 0, linhas = 0, colunas = 0;
        grelha->getItemPosition(i, &linha, &coluna, &linhas, &colunas);
        // Keys spanning several columns, such as the numeric erase key across three, are skipped
        // so their width is not forced onto a single column.
        if (colunas == 1)
            largura = qMax(largura, grelha->itemAt(i)->widget()->sizeHint().width());
    }
    for (int c = 0; c < grelha->columnCount(); ++c)
        grelha->setColumnMinimumWidth(c, largura + margem);
}

QLabel *criarRotulo(const QString &texto, const char *estilo)
{
    auto *rotulo = new QLabel(texto);
    rotulo->setStyleSheet(QString::fromLatin1(estilo));
    return rotulo;
}

// The label is aligned both horizontally and vertically centred, and it is named "visor" so its
// style can be addressed.
void vestirVisor(QLabel *visor, Qt::Alignment alinhamento, const char *estilo)
{
    visor->setStyleSheet(QString::fromLatin1(estilo));
    visor->setObjectName(QStringLiteral("visor"));
    visor->setAlignment(alinhamento | Qt::AlignVCenter);
}

// The transparent background lets the scene's background show through. Callers cast layout() back
// to QVBoxLayout, which holds because the layout is created here.
QWidget *criarPainel(int margem, int espacamento)
{
    auto *painel = new QWidget;
    painel->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QVBoxLayout(painel);
    layout->setContentsMargins(margem, margem, margem, margem);
    layout->setSpacing(espacamento);
    return painel;
}

// The panel keeps its natural size and is shown scaled to fit through a
// graphics scene; the dialog owns the scene, the scene owns the panel. The
// panel is then fixed, and the visor no longer asks for the width of its
// text, so a long value can never push keys out of the scene.
void montarCena(QDialog *dialogo, QWidget *painel, QLabel *visor)
{
    // adjustSize runs while the visor still holds the widest sample text, so the fixed panel size
    // already fits it.
    painel->adjustSize();
    painel->setFixedSize(painel->size());
    // Ignored horizontally so later texts never change the panel's width; the height is pinned to
    // the height it just got.
    visor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    visor->setFixedHeight(visor->height());
    // The dialog starts at the panel's size; the scaling view then keeps the aspect ratio if the
    // dialog is resized.
    dialogo->setFixedSize(painel->size());
    auto *cena = new QGraphicsScene(dialogo);
    cena->setBackgroundBrush(QColor(QStringLiteral("#16213e")));
    cena->addWidget(painel);
    cena->setSceneRect(0, 0, painel->width(), painel->height());
    auto *vista = new PainelEscalavelView(cena, nullptr, Qt::KeepAspectRatio);
    vista->setStyleSheet(QStringLiteral("background:#16213e;border:none;"));
    // Relies on prepararDialogo having given the dialog its layout first, which is why every
    // constructor calls it before construirPainel.
    dialogo->layout()->addWidget(vista);
}

// Creates the zero-margin vertical layout that montarCena later fills with the scaling view. The
// modal flag makes the dialog block input to its parent windows.
void prepararDialogo(QDialog *dialogo, const QString &titulo)
{
    dialogo->setWindowTitle(titulo);
    dialogo->setModal(true);
    auto *layout = new QVBoxLayout(dialogo);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Cancel keeps its natural width while confirm stretches over the rest. Only cancel is wired here:
// each caller connects confirm to its own accept.
QHBoxLayout *linhaCancelarConfirmar(QDialog *dialogo, QPushButton *cancelar, QPushButton *confirmar)
{
    auto *linha = new QHBoxLayout;
    linha->addWidget(cancelar, 0);
    linha->addWidget(confirmar, 1);
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    return linha;
}

// Opens a keypad when its field is pressed; lives as long as the field. The
// press is consumed whatever the keypad's outcome, so the field never sees it.
class FiltroCliqueCampo : public QObject
{
public:
    // The filter's parent is the field, so it is deleted with the field; pai is only passed on as
    // the keypad's parent.
    FiltroCliqueCampo(QLineEdit *campo, const QString &titulo, QWidget *pai)
        : QObject(campo), campo(campo), titulo(titulo), pai(pai)
    {
        campo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        // Only a mouse press on the watched field opens the keypad; every other event, and events
        // of other objects, go on as usual.
        if (alvo == campo && evento->type() == QEvent::MouseButtonPress) {
            abrir();
            return true;
        }
        return QObject::eventFilter(alvo, evento);
    }
    virtual void abrir() = 0;

    QLineEdit *campo;
    QString titulo;
    QWidget *pai;
};

class CliqueAbreTeclado : public FiltroCliqueCampo
{
public:
    using FiltroCliqueCampo::FiltroCliqueCampo;

protected:
    // false makes the keypad start from the field's current value.
    void abrir() override { NumericKeypadDialog::abrirParaCampo(campo, titulo, pai, false); }
};

class CliqueAbreTecladoTexto : public FiltroCliqueCampo
{
public:
    CliqueAbreTecladoTexto(QLineEdit *campo, const QString &titulo, QWidget *pai, int maximo)
        : FiltroCliqueCampo(campo, titulo, pai), maximo(maximo)
    {
    }

protected:
    void abrir() override { TextoNumericoDialog::abrirParaCampo(campo, titulo, pai, maximo); }

private:
    int maximo;
};

class CliqueAbreTecladoAlfa : public FiltroCliqueCampo
{
public:
    CliqueAbreTecladoAlfa(QLineEdit *campo, const QString &titulo, QWidget *pai, int maximo)
        : FiltroCliqueCampo(campo, titulo, pai), maximo(maximo)
    {
    }

protected:
    void abrir() override { AlfanumericoKeypadDialog::abrirParaCampo(campo, titulo, pai, maximo); }

private:
    int maximo;
};

// Maps Key_0..Key_9 to 0..9 and returns -1 for any other key, which the callers use to fall
// through to their switch.
int digitoDaTecla(const QKeyEvent *evento)
{
    const int k = evento->key();
    return (k >= Qt::Key_0 && k <= Qt::Key_9) ? k - Qt::Key_0 : -1;
}
}

// ---------------------------------------------------------------------------
// NumericKeypadDialog

NumericKeypadDialog::NumericKeypadDialog(const QString &titulo, double valor, QWidget *parent,
                                         bool mostrarMoeda, int casas)
    : QDialog(parent), mostrarMoeda(mostrarMoeda), casas(casas)
{
    // Fills the value before the panel exists; render is called last so the visor drops the sample
    // text used for sizing and shows the filled value.
    preencher(valor);
    prepararDialogo(this, titulo);
    construirPainel(titulo);
    render();
}

NumericKeypadDialog::~NumericKeypadDialog() = default;

void NumericKeypadDialog::preencher(double valor)
{
    // Zero, negative, NaN (which fails valor > 0) and infinite values leave the empty state, so
    // the keypad opens at 0.
    if (!(valor > 0) || !std::isfinite(valor))
        return;
    // p is 10^casas, 100 for two places and 1 for none.
    const auto p = static_cast<qint64>(std::llround(std::pow(10.0, casas)));
    // 12.5 with two places gives n = 1250, so parteInteira 12 and resto 50, giving decimais "50".
    // 12.05 gives resto 5, padded to "05". 12.00 leaves integer mode.
    const qint64 n = std::llround(valor * static_cast<double>(p));
    parteInteira = n / p;
    const qint64 resto = n % p;
    if (resto > 0) {
        modoDecimal = true;
        decimais = QString::number(resto).rightJustified(casas, QLatin1Char('0'));
    }
    // The next digit or "00" starts from zero instead of appending to the prefilled value.
    substituir = true;
}

void NumericKeypadDialog::construirPainel(const QString &titulo)
{
    QWidget *painel = criarPainel(18, 10);
    auto *layout = static_cast<QVBoxLayout *>(painel->layout());
    layout->addWidget(criarRotulo(titulo, ESTILO_CABECALHO));
    visor = new QLabel(nkdFmt(0));
    vestirVisor(visor, Qt::AlignRight, ESTILO_VISOR_NUMERICO);
    layout->addWidget(visor);

    auto *grelha = new QGridLayout;
    grelha->setSpacing(6);
    // Digit d goes to row (d-1)/3 and column (d-1)%3: 5 lands at row 1, column 1, giving the
    // phone-style 1-9 layout.
    for (int d = 1; d <= 9; ++d) {
        QPushButton *tecla = criarTecla(QString::number(d), 52, ESTILO_TECLA);
        connect(tecla, &QPushButton::clicked, this, [this, d] { teclaDigito(d); });
        grelha->addWidget(tecla, (d - 1) / 3, (d - 1) % 3);
    }
    grelha->addWidget(criarTeclaPonto(), 3, 0);
    QPushButton *zero = criarTecla(QStringLiteral("0"), 52, ESTILO_TECLA);
    connect(zero, &QPushButton::clicked, this, [this] { teclaDigito(0); });
    grelha->addWidget(zero, 3, 1);
    QPushButton *duploZero = criarTecla(QStringLiteral("00"), 52, ESTILO_TECLA);
    connect(duploZero, &QPushButton::clicked, this, &NumericKeypadDialog::tecla00);
    grelha->addWidget(duploZero, 3, 2);
    QPushButton *apagar = criarTecla(t(QStringLiteral("caixa.apagar")), 52, ESTILO_TECLA);
    connect(apagar, &QPushButton::clicked, this, &NumericKeypadDialog::teclaApagar);
    // The erase key spans all three columns of the last row, so igualarColunas ignores it when
    // measuring.
    grelha->addWidget(apagar, 4, 0, 1, 3);
    igualarColunas(grelha);
    layout->addLayout(grelha);

    QPushButton *cancelar = criarTecla(t(QStringLiteral("caixa.cancelar")), 46, ESTILO_CANCELAR);
    QPushButton *confirmar = criarTecla(t(QStringLiteral("caixa.confirmar")), 46, ESTILO_CONFIRMAR);
    // Routed to the overridden accept, which refuses a zero value.
    connect(confirmar, &QPushButton::clicked, this, &NumericKeypadDialog::accept);
    layout->addLayout(linhaCancelarConfirmar(this, cancelar, confirmar));

    // Sized for the widest value the keys can reach: eight integer digits
    // (99999989), so the last digit typed never pushes the currency out of sight.
    QString maisLargo = AppFiscal::moeda() + QStringLiteral("99999999");
    // With two places the sample is the currency followed by "99999999,00", a digit wider than any
    // reachable value.
    if (casas > 0)
        maisLargo += QLatin1Char(',') + QString(casas, QLatin1Char('0'));
    visor->setText(maisLargo);
    montarCena(this, painel, visor);
}

// A short press switches to decimal entry on release; held for 450 ms it
// clears the value at once and the release then does nothing.
QPushButton *NumericKeypadDialog::criarTeclaPonto()
{
    QPushButton *tecla = criarTecla(QStringLiteral("."), 52, ESTILO_TECLA);
    // The timer is owned by the key. It fires once per press, after LONGO_TOQUE_MS.
    auto *temporizador = new QTimer(tecla);
    temporizador->setSingleShot(true);
    temporizador->setInterval(LONGO_TOQUE_MS);
    // Shared by the three lambdas so the release handler knows whether the timeout already fired
    // during this press.
    auto toqueLongo = std::make_shared<bool>(false);
    connect(tecla, &QPushButton::pressed, this, [temporizador, toqueLongo] {
        *toqueLongo = false;
        temporizador->start();
    });
    connect(temporizador, &QTimer::timeout, this, [this, toqueLongo] {
        *toqueLongo = true;
        teclaLimpar();
    });
    connect(tecla, &QPushButton::released, this, [this, temporizador, toqueLongo] {
        temporizador->stop();
        // A release before the timeout stops the timer and enters decimal mode; after a long press
        // the release only stops the already-fired timer.
        if (!*toqueLongo)
            teclaPonto();
    });
    return tecla;
}

double NumericKeypadDialog::valor() const
{
    // With no decimal places only the integer part counts, even if decimais holds digits.
    if (casas <= 0)
        return static_cast<double>(parteInteira);
    // decimais is padded on the right: "5" with two places becomes "50", so 12 plus 50/100 gives
    // 12.5; an empty string gives 0.
    const int fracao = QString(decimais).leftJustified(casas, QLatin1Char('0')).toInt();
    return static_cast<double>(parteInteira) + fracao / std::pow(10.0, casas);
}

// Only digit and "00" keys call this, so point and erase keep editing the prefilled value instead
// of wiping it.
void NumericKeypadDialog::recomecarSeSubstituir()
{
    if (!substituir)
        return;
    parteInteira = 0;
    decimais.clear();
    modoDecimal = false;
    substituir = false;
}

void NumericKeypadDialog::teclaDigito(int d)
{
    recomecarSeSubstituir();
    if (modoDecimal) {
        // Digits past the configured number of places are dropped silently.
        if (decimais.size() < casas)
            decimais += QString::number(d);
    } else if (parteInteira <= MAX_ANTES_DE_DIGITO) {
        parteInteira = parteInteira * 10 + d;
    }
    render();
}

void NumericKeypadDialog::tecla00()
{
    recomecarSeSubstituir();
    // In decimal mode "00" fills the remaining places with zeros: "5" with two places becomes
    // "50". Any places already filled stay as they are.
    if (modoDecimal)
        decimais = decimais.leftJustified(casas, QLatin1Char('0'));
    else if (parteInteira <= MAX_ANTES_DE_00)
        parteInteira *= 100;
    render();
}

void NumericKeypadDialog::teclaPonto()
{
    // Keeps the current value; pressing it again while already in decimal mode changes nothing.
    substituir = false;
    modoDecimal = true;
    render();
}

void NumericKeypadDialog::teclaApagar()
{
    substituir = false;
    // Erases the last decimal digit; once decimais is empty, one press leaves decimal mode and the
    // next removes an integer digit.
    if (modoDecimal) {
        if (decimais.isEmpty())
            modoDecimal = false;
        else
            decimais.chop(1);
    } else {
        // Integer division drops the last digit: 123 becomes 12, and 0 stays 0.
        parteInteira /= 10;
    }
    render();
}

void NumericKeypadDialog::teclaLimpar()
{
    substituir = false;
    parteInteira = 0;
    decimais.clear();
    modoDecimal = false;
    render();
}

QString NumericKeypadDialog::textoVisor() const
{
    QString texto = mostrarMoeda ? AppFiscal::moeda() : QString();
    texto += QString::number(parteInteira);
    if (casas > 0) {
        // Places not yet typed show as zeros: integer 12 shows "12,00", and 12 with decimais "5"
        // shows "12,50", which matches valor().
        const QString casasMostradas = modoDecimal ? decimais : QString();
        texto += QLatin1Char(',') + casasMostradas.leftJustified(casas, QLatin1Char('0'));
    }
    return texto;
}

void NumericKeypadDialog::render()
{
    // visor is null until construirPainel has run, so calls before then only change the members.
    if (visor)
        visor->setText(textoVisor());
}

void NumericKeypadDialog::accept()
{
    // A zero value keeps the dialog open with a warning; both the confirm key and Enter come
    // through here.
    if (valor() <= 0) {
        Dialogos::avisar(this, t(QStringLiteral("caixa.valor_titulo")), t(QStringLiteral("caixa.valor_msg")));
        return;
    }
    QDialog::accept();
}

void NumericKeypadDialog::keyPressEvent(QKeyEvent *event)
{
    const int digito = digitoDaTecla(event);
    if (digito >= 0) {
        teclaDigito(digito);
        event->accept();
        return;
    }
    // Comma and period both enter decimal mode, and C or Delete clears the entry. Unhandled keys
    // go to QDialog and return without accepting the event.
    switch (event->key()) {
    case Qt::Key_Comma:
    case Qt::Key_Period:
        teclaPonto();
        break;
    case Qt::Key_Backspace:
        teclaApagar();
        break;
    case Qt::Key_Delete:
    case Qt::Key_C:
        teclaLimpar();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool NumericKeypadDialog::abrirParaCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                                         bool ignorarValorCampo)
{
    if (!campo)
        return false;
    double inicial = 0;
    if (!ignorarValorCampo) {
        bool ok = false;
        // The field's comma is turned into a period: "12,50" reads as 12.5. Unparseable text
        // leaves the keypad starting at zero.
        const double lido = campo->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            inicial = lido;
    }
    // Opened with the currency shown and two places, whatever the caller's field holds.
    NumericKeypadDialog teclado(titulo, inicial, parent, true, 2);
    // On anything but acceptance the field is left untouched and false is returned.
    if (Dialogos::executar(teclado) != QDialog::Accepted)
        return false;
    // Written back with two places and a comma: 12.5 becomes "12,50".
    campo->setText(QString::number(teclado.valor(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    return true;
}

void NumericKeypadDialog::ligarAoCampo(QLineEdit *campo, const QString &titulo, QWidget *parent)
{
    // The filter is created with the field as parent, so nothing has to delete it.
    if (campo)
        new CliqueAbreTeclado(campo, titulo, parent);
}

// ---------------------------------------------------------------------------
// TextoNumericoDialog

TextoNumericoDialog::TextoNumericoDialog(const QString &titulo, const QString &textoInicial,
                                         QWidget *parent, int maxDigitos, bool mascarar)
    : QDialog(parent), maxDigitos(maxDigitos), mascarar(mascarar)
{
    // Only the digits are kept: "PT 50-987" opens as "50987".
    for (const QChar c : textoInicial) {
        // Stops once maxDigitos digits are kept; with maxDigitos zero or below the entry starts
        // empty.
        if (m_texto.size() >= maxDigitos)
            break;
        // Only ASCII digits count; letters, spaces and signs are skipped.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            m_texto += c;
    }
    prepararDialogo(this, titulo);
    construirPainel(titulo);
    render();
}

TextoNumericoDialog::~TextoNumericoDialog() = default;

void TextoNumericoDialog::construirPainel(const QString &titulo)
{
    QWidget *painel = criarPainel(18, 10);
    auto *layout = static_cast<QVBoxLayout *>(painel->layout());
    layout->addWidget(criarRotulo(titulo, ESTILO_CABECALHO));
    visor = new QLabel;
    vestirVisor(visor, Qt::AlignRight, ESTILO_VISOR_DIGITOS);
    layout->addWidget(visor);

    auto *grelha = new QGridLayout;
    grelha->setSpacing(6);
    auto teclaDeDigito = [this](int d) {
        QPushButton *tecla = criarTecla(QString::number(d), 52, ESTILO_TECLA);
        connect(tecla, &QPushButton::clicked, this, [this, d] { teclaDigito(d); });
        return tecla;
    };
    for (int d = 1; d <= 9; ++d)
        grelha->addWidget(teclaDeDigito(d), (d - 1) / 3, (d - 1) % 3);
    // The C key sits bottom-left in place of the numeric keypad's point key and clears the whole
    // entry.
    QPushButton *limpar = criarTecla(QStringLiteral("C"), 52, ESTILO_TECLA);
    connect(limpar, &QPushButton::clicked, this, &TextoNumericoDialog::teclaLimpar);
    grelha->addWidget(limpar, 3, 0);
    grelha->addWidget(teclaDeDigito(0), 3, 1);
    QPushButton *apagar = criarTecla(t(QStringLiteral("caixa.apagar")), 52, ESTILO_TECLA);
    connect(apagar, &QPushButton::clicked, this, &TextoNumericoDialog::teclaApagar);
    grelha->addWidget(apagar, 3, 2);
    igualarColunas(grelha);
    layout->addLayout(grelha);

    QPushButton *cancelar = criarTecla(t(QStringLiteral("caixa.cancelar")), 46, ESTILO_CANCELAR);
    QPushButton *confirmar = criarTecla(t(QStringLiteral("caixa.confirmar")), 46, ESTILO_CONFIRMAR);
    connect(confirmar, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(linhaCancelarConfirmar(this, cancelar, confirmar));

    // maxDigitos zeros size the visor for a full entry before montarCena fixes it; qMax keeps the
    // count from going negative.
    visor->setText(QString(qMax(0, maxDigitos), QLatin1Char('0')));
    montarCena(this, painel, visor);
}

void TextoNumericoDialog::teclaDigito(int d)
{
    // Digits past maxDigitos are ignored, but the visor is still refreshed.
    if (m_texto.size() < maxDigitos)
        m_texto += QString::number(d);
    render();
}

void TextoNumericoDialog::teclaApagar()
{
    m_texto.chop(1);
    render();
}

void TextoNumericoDialog::teclaLimpar()
{
    m_texto.clear();
    render();
}

void TextoNumericoDialog::render()
{
    // When masked, one mask character is shown per digit, so only the count of digits is visible.
    if (visor)
        visor->setText(mascarar ? QString(m_texto.size(), QChar(0x25CF)) : m_texto);
}

void TextoNumericoDialog::keyPressEvent(QKeyEvent *event)
{
    const int digito = digitoDaTecla(event);
    if (digito >= 0) {
        teclaDigito(digito);
        event->accept();
        return;
    }
    // Unlike the amount keypad there is no decimal key, and C is not handled, so only Delete
    // clears here.
    switch (event->key()) {
    case Qt::Key_Backspace:
        teclaApagar();
        break;
    case Qt::Key_Delete:
        teclaLimpar();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool TextoNumericoDialog::abrirParaCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                                         int maxDigitos)
{
    if (!campo)
        return false;
    // Any echo mode other than Normal, such as Password, makes the keypad mask its entry.
    const bool escondeTexto = campo->echoMode() != QLineEdit::Normal;
    TextoNumericoDialog teclado(titulo, campo->text(), parent, maxDigitos, escondeTexto);
    if (Dialogos::executar(teclado) != QDialog::Accepted)
        return false;
    // The field receives only the digits typed, so any other characters it held before are gone.
    campo->setText(teclado.texto());
    return true;
}

void TextoNumericoDialog::ligarAoCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                                       int maxDigitos)
{
    if (campo)
        new CliqueAbreTecladoTexto(campo, titulo, parent, maxDigitos);
}

// ---------------------------------------------------------------------------
// AlfanumericoKeypadDialog

AlfanumericoKeypadDialog::AlfanumericoKeypadDialog(const QString &titulo, const QString &textoInicial,
                                                   QWidget *parent, int maxLen)
    : QDialog(parent), m_texto(textoInicial), maxLen(maxLen)
{
    // Truncation and the insert limit apply only when maxLen is positive; zero or less means no
    // limit.
    if (maxLen > 0 && m_texto.size() > maxLen)
        m_texto.truncate(maxLen);
    prepararDialogo(this, titulo);
    construirPainel(titulo);
    render();
}

AlfanumericoKeypadDialog::~AlfanumericoKeypadDialog() = default;

void AlfanumericoKeypadDialog::construirPainel(const QString &titulo)
{
    QWidget *painel = criarPainel(24, 12);
    auto *layout = static_cast<QVBoxLayout *>(painel->layout());
    layout->addWidget(criarRotulo(titulo, ESTILO_CABECALHO_ALFA));
    // A text wider than the visor shows its end, where typing goes on.
    visor = new RotuloEncurtado(QString(), nullptr, RotuloEncurtado::Pedido::Nada, Qt::ElideLeft);
    vestirVisor(visor, Qt::AlignLeft, ESTILO_VISOR_ALFA);
    visor->setIndent(0); // its border would otherwise indent the text
    visor->setMinimumHeight(52);
    layout->addWidget(visor);
    layout->addWidget(construirGrelha());

    auto *linha = new QHBoxLayout;
    linha->setSpacing(8);
    QPushButton *espaco = criarTeclaAlfa(t(QStringLiteral("valordialog.espaco")));
    connect(espaco, &QPushButton::clicked, this, &AlfanumericoKeypadDialog::teclaEspaco);
    QPushButton *apagar = criarTeclaAlfa(t(QStringLiteral("caixa.apagar")));
    connect(apagar, &QPushButton::clicked, this, &AlfanumericoKeypadDialog::teclaApagar);
    QPushButton *cancelar = criarTecla(t(QStringLiteral("caixa.cancelar")), 62, ESTILO_CANCELAR_ALFA);
    QPushButton *confirmar = criarTecla(t(QStringLiteral("caixa.confirmar")), 62, ESTILO_CONFIRMAR_ALFA);
    cancelar->setMinimumWidth(100);
    confirmar->setMinimumWidth(100);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmar, &QPushButton::clicked, this, &QDialog::accept);
    // Space takes three parts of the row's width, and erase, cancel and confirm two parts each.
    linha->addWidget(espaco, 3);
    linha->addWidget(apagar, 2);
    linha->addWidget(cancelar, 2);
    linha->addWidget(confirmar, 2);
    layout->addLayout(linha);

    montarCena(this, painel, visor);
}

QWidget *AlfanumericoKeypadDialog::construirGrelha()
{
    // The rows are shared by every dialog and built once. Rows 0-2 have ten keys each, row 3 holds
    // shift, the seven z-row letters, comma and period, and row 4 the nine accented vowels plus
    // "@" in column 9.
    static const QStringList digitos = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
    static const QStringList linhaQ = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
    static const QStringList linhaA = {"a", "s", "d", "f", "g", "h", "j", "k", "l", "ç"};
    static const QStringList linhaZ = {"z", "x", "c", "v", "b", "n", "m"};
    static const QStringList vogaisAcentuadas = {"á", "é", "í", "ó", "ú", "ã", "õ", "à", "â"};

    auto *grelhaWidget = new QWidget;
    auto *grelha = new QGridLayout(grelhaWidget);
    grelha->setContentsMargins(0, 0, 0, 0);
    grelha->setSpacing(8);
    for (int c = 0; c < digitos.size(); ++c)
        grelha->addWidget(criarTeclaCaracter(digitos.at(c)), 0, c);
    for (int c = 0; c < linhaQ.size(); ++c)
        grelha->addWidget(criarTeclaLetra(linhaQ.at(c)), 1, c);
    for (int c = 0; c < linhaA.size(); ++c)
        grelha->addWidget(criarTeclaLetra(linhaA.at(c)), 2, c);

    // Kept as a member so its style can show whether caps is on.
    teclaMaiusculas = criarTeclaAlfa(QStringLiteral("⇧"));
    connect(teclaMaiusculas, &QPushButton::clicked, this, &AlfanumericoKeypadDialog::alternarMaiusculas);
    grelha->addWidget(teclaMaiusculas, 3, 0);
    for (int c = 0; c < linhaZ.size(); ++c)
        grelha->addWidget(criarTeclaLetra(linhaZ.at(c)), 3, c + 1);
    grelha->addWidget(criarTeclaCaracter(QStringLiteral(",")), 3, 8);
    grelha->addWidget(criarTeclaCaracter(QStringLiteral(".")), 3, 9);

    for (int c = 0; c < vogaisAcentuadas.size(); ++c)
        grelha->addWidget(criarTeclaLetra(vogaisAcentuadas.at(c)), 4, c);
    grelha->addWidget(criarTeclaCaracter(QStringLiteral("@")), 4, 9);
    return grelhaWidget;
}

QPushButton *AlfanumericoKeypadDialog::criarTeclaLetra(const QString &letra)
{
    QPushButton *tecla = criarTeclaAlfa(letra);
    // The lower-case base letter is stored on the key so the case is applied when the key is
    // typed, not taken from its changing caption.
    tecla->setProperty("baseChar", letra);
    // Registered so atualizarLegendasTeclas can recaption every letter key when caps changes.
    teclasLetra.append(tecla);
    connect(tecla, &QPushButton::clicked, this, [this, tecla] {
        const QString base = tecla->property("baseChar").toString().left(1);
        inserirTexto(maiusculas ? base.toUpper() : base);
    });
    return tecla;
}

// A key that types its own label, whatever the caps toggle.
QPushButton *AlfanumericoKeypadDialog::criarTeclaCaracter(const QString &caracter)
{
    QPushButton *tecla = criarTeclaAlfa(caracter);
    connect(tecla, &QPushButton::clicked, this, [this, caracter] { inserirTexto(caracter); });
    return tecla;
}

void AlfanumericoKeypadDialog::inserirTexto(const QString &s)
{
    // Once the limit is reached further input is dropped; the check is made before appending.
    if (maxLen > 0 && m_texto.size() >= maxLen)
        return;
    m_texto += s;
    render();
}

void AlfanumericoKeypadDialog::teclaApagar()
{
    m_texto.chop(1);
    render();
}

void AlfanumericoKeypadDialog::teclaEspaco()
{
    inserirTexto(QStringLiteral(" "));
}

void AlfanumericoKeypadDialog::alternarMaiusculas()
{
    // Caps stays on until toggled again; it affects only letter keys, not digits or punctuation.
    maiusculas = !maiusculas;
    atualizarLegendasTeclas();
}

void AlfanumericoKeypadDialog::atualizarLegendasTeclas()
{
    for (QPushButton *tecla : std::as_const(teclasLetra)) {
        const QString base = tecla->property("baseChar").toString();
        tecla->setText(maiusculas ? base.toUpper() : base);
    }
    // The shift key's style shows whether caps is on.
    if (teclaMaiusculas)
        teclaMaiusculas->setStyleSheet(QString::fromLatin1(
            maiusculas ? ESTILO_MAIUSCULAS_LIGADO : ESTILO_MAIUSCULAS_DESLIGADO));
}

void AlfanumericoKeypadDialog::render()
{
    if (!visor)
        return;
    // The "|" is only shown as a caret and is not part of texto(); eliding on the left keeps it
    // and the newest characters in view.
    visor->definirTexto(m_texto + QLatin1Char('|'));
}

void AlfanumericoKeypadDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        break;
    case Qt::Key_Backspace:
        teclaApagar();
        break;
    case Qt::Key_Space:
        teclaEspaco();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        // Any printable text from a physical key is inserted as typed, with the case the keyboard
        // gave it, whatever the caps toggle. Empty or non-printable text goes to QDialog.
        if (event->text().isEmpty() || !event->text().at(0).isPrint()) {
            QDialog::keyPressEvent(event);
            return;
        }
        inserirTexto(event->text());
        break;
    }
    event->accept();
}

bool AlfanumericoKeypadDialog::abrirParaCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                                              int maxLen)
{
    if (!campo)
        return false;
    // Starts from the field's full text, cut to maxLen by the constructor if needed.
    AlfanumericoKeypadDialog teclado(titulo, campo->text(), parent, maxLen);
    if (Dialogos::executar(teclado) != QDialog::Accepted)
        return false;
    campo->setText(teclado.texto());
    campo->setCursorPosition(0); // a text longer than the field shows its start, not its end
    return true;
}

void AlfanumericoKeypadDialog::ligarAoCampo(QLineEdit *campo, const QString &titulo, QWidget *parent,
                                            int maxLen)
{
    if (campo)
        new CliqueAbreTecladoAlfa(campo, titulo, parent, maxLen);
}
