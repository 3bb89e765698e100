/*
 * Turns taps on a digit pad, or keys of a physical keyboard, into one amount kept as an integer
 * part plus up to two decimal digits typed so far, and optionally asks for a reason. The
 * constructor builds the panel, sizes it once for the widest amount, puts it in a scaling scene
 * and only then shows the real amount. Each key handler changes `parteInteira`, `decimais` or
 * `modoDecimal` and then calls `render()`, so the display always follows that state. `accept()`
 * checks the amount and the reason before closing, and `valor()` and `motivo()` are read after the
 * dialog closes.
 */
#include "CaixaValorDialog.h"

#include "AppFiscal.h"
#include "Dialogos.h"
#include "EncaixeDialogo.h"
#include "I18n.h"
#include "NumericKeypadDialog.h"
#include "PainelEscalavelView.h"

#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char *const ESTILO_TECLA =
    "QPushButton{background:#16213e;border:1px solid #0f3460;border-radius:8px;font-size:20px;"
    "font-weight:bold;color:#e0e0e0;}QPushButton:pressed{background:#e94560;color:white;}";
const char *const ESTILO_CONFIRMAR =
    "QPushButton{background:#1e6b3a;border:none;border-radius:8px;color:white;font-weight:bold;font-size:15px;}";
// Padded: the key takes only its text's width, which would touch its border.
const char *const ESTILO_CANCELAR = "QPushButton{background:#16213e;border:1px solid #0f3460;border-radius:8px;"
                                    "color:#9ca3af;font-size:14px;padding:0 14px;}";
const char *const COR_FUNDO = "#16213e";

// 9999998 is the largest part that still takes one more digit: 9999998 × 10 + 9 = 99999989, eight
// digits; from 9999999 on, a digit is ignored.
const qint64 MAXIMO_ANTES_DE_DIGITO = 9999998; // the integer part then reaches eight digits
// With "00", 99998 × 100 = 9999800, which is still at most the limit above, so one more single
// digit fits.
const qint64 MAXIMO_ANTES_DE_00 = 99998;
const int CASAS = 2;
const int PRESSAO_LONGA_MS = 450;
const int MAXIMO_MOTIVO = 255;
const int MAXIMO_MOTIVO_TECLADO = 60;
// The pad is sized to show it: the keys reach eight integer digits (99999989),
// and a wider amount would push the keys past the dialog's edge.
const double VALOR_MAIS_LARGO = 99999999.99;

// Keys take no focus, so the dialog's own `keyPressEvent` keeps getting the physical keyboard and
// Return is not sent to a focused button.
QPushButton *novaTecla(const QString &texto, int altura, const char *estilo)
{
    auto *tecla = new QPushButton(texto);
    tecla->setMinimumHeight(altura);
    tecla->setFocusPolicy(Qt::NoFocus);
    tecla->setStyleSheet(QString::fromLatin1(estilo));
    return tecla;
}
}

// Defined outside the anonymous namespace so other files reach it through the header.
QString eur(double valor)
{
    return AppFiscal::fmt(valor);
}

CaixaValorDialog::CaixaValorDialog(const QString &titulo, const QString &subtitulo, bool pedirMotivo,
                                   QWidget *parent, bool permitirZero)
    : QDialog(parent)
    , pedirMotivo(pedirMotivo)
    , permitirZero(permitirZero)
{
    setWindowTitle(titulo);
    setModal(true);
    EncaixeDialogo::manterAbaixoDoCabecalho(this);
    setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order matters: `encaixarNaCena` needs `visor` from `construirPainel`, and it leaves the
    // widest sample amount on the display, which `render()` then replaces with zero.
    encaixarNaCena(construirPainel(titulo, subtitulo));
    render();
}

QWidget *CaixaValorDialog::construirPainel(const QString &titulo, const QString &subtitulo)
{
    auto *painel = new QWidget;
    auto *layout = new QVBoxLayout(painel);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(10);

    auto *rotuloTitulo = new QLabel(titulo);
    rotuloTitulo->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;color:#e0e0e0;"));
    layout->addWidget(rotuloTitulo);
    if (!subtitulo.isEmpty()) {
        auto *rotuloSub = new QLabel(subtitulo);
        rotuloSub->setWordWrap(true);
        rotuloSub->setStyleSheet(QStringLiteral("font-size:12px;color:#9ca3af;"));
        layout->addWidget(rotuloSub);
    }
    visor = new QLabel;
    visor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    visor->setStyleSheet(QStringLiteral("font-size:30px;font-weight:bold;color:white;background:#0d1117;"
                                        "border:1px solid #374151;border-radius:8px;padding:12px 16px;"));
    layout->addWidget(visor);
    // The field exists only when a reason is asked for; `motivo()` and `accept()` test
    // `pedirMotivo` or the pointer before using it.
    if (pedirMotivo) {
        campoMotivo = new QLineEdit;
        campoMotivo->setMaxLength(MAXIMO_MOTIVO);
        campoMotivo->setPlaceholderText(t(QStringLiteral("caixa.motivo_placeholder")));
        // Readable on the dark panel and big enough to touch.
        campoMotivo->setMinimumHeight(48);
        campoMotivo->setStyleSheet(QStringLiteral("QLineEdit{background:#0d1117;border:1px solid #374151;"
                                                  "border-radius:8px;padding:0 12px;font-size:15px;color:#e0e0e0;}"));
        AlfanumericoKeypadDialog::ligarAoCampo(campoMotivo, t(QStringLiteral("caixa.motivo_placeholder")), this,
                                               MAXIMO_MOTIVO_TECLADO);
        layout->addWidget(campoMotivo);
    }
    layout->addWidget(construirTeclas());
    layout->addWidget(construirBotoes());
    return painel;
}

QWidget *CaixaValorDialog::construirTeclas()
{
    auto *teclas = new QWidget;
    auto *grelha = new QGridLayout(teclas);
    grelha->setContentsMargins(0, 0, 0, 0);
    grelha->setSpacing(6);
    // Digits 1 to 9 fill a 3 × 3 grid by their value: 7 goes to row (7−1)/3 = 2, column (7−1)%3 =
    // 0.
    for (int d = 1; d <= 9; ++d) {
        QPushButton *tecla = novaTecla(QString::number(d), 52, ESTILO_TECLA);
        connect(tecla, &QPushButton::clicked, this, [this, d] { teclaDigito(d); });
        grelha->addWidget(tecla, (d - 1) / 3, (d - 1) % 3);
    }

    // A long press on the decimal key clears the amount instead.
    QPushButton *ponto = novaTecla(QStringLiteral("."), 52, ESTILO_TECLA);
    // A long press is timed by hand: `pressed` arms a single-shot 450 ms timer, its timeout marks
    // the press long and clears the amount, and `released` stops the timer and adds the decimal
    // point only if that mark is unset. The timer is a child of the key, so it goes when the key
    // does.
    auto *temporizador = new QTimer(ponto);
    temporizador->setSingleShot(true);
    temporizador->setInterval(PRESSAO_LONGA_MS);
    connect(ponto, &QPushButton::pressed, this, [this, temporizador] {
        pressaoLonga = false;
        temporizador->start();
    });
    connect(temporizador, &QTimer::timeout, this, [this] {
        pressaoLonga = true;
        teclaLimpar();
    });
    connect(ponto, &QPushButton::released, this, [this, temporizador] {
        temporizador->stop();
        if (!pressaoLonga)
            teclaPonto();
    });
    grelha->addWidget(ponto, 3, 0);

    QPushButton *zero = novaTecla(QStringLiteral("0"), 52, ESTILO_TECLA);
    connect(zero, &QPushButton::clicked, this, [this] { teclaDigito(0); });
    grelha->addWidget(zero, 3, 1);
    QPushButton *duploZero = novaTecla(QStringLiteral("00"), 52, ESTILO_TECLA);
    connect(duploZero, &QPushButton::clicked, this, &CaixaValorDialog::tecla00);
    grelha->addWidget(duploZero, 3, 2);
    QPushButton *apagar = novaTecla(t(QStringLiteral("caixa.apagar")), 52, ESTILO_TECLA);
    connect(apagar, &QPushButton::clicked, this, &CaixaValorDialog::teclaApagar);
    grelha->addWidget(apagar, 4, 0, 1, 3);
    return teclas;
}

QWidget *CaixaValorDialog::construirBotoes()
{
    auto *botoes = new QWidget;
    auto *linha = new QHBoxLayout(botoes);
    linha->setContentsMargins(0, 0, 0, 0);
    QPushButton *cancelar = novaTecla(t(QStringLiteral("caixa.cancelar")), 46, ESTILO_CANCELAR);
    connect(cancelar, &QPushButton::clicked, this, &CaixaValorDialog::reject);
    QPushButton *confirmar = novaTecla(t(QStringLiteral("caixa.confirmar")), 46, ESTILO_CONFIRMAR);
    connect(confirmar, &QPushButton::clicked, this, &CaixaValorDialog::accept);
    // Cancel keeps its text's width and Confirm takes the rest of the row.
    linha->addWidget(cancelar, 0);
    linha->addWidget(confirmar, 1);
    return botoes;
}

// The panel keeps its natural size inside a scene; the view scales it down
// on small screens.
void CaixaValorDialog::encaixarNaCena(QWidget *painel)
{
    painel->setStyleSheet(QStringLiteral("background: transparent;"));
    // The panel is measured with the widest amount showing, so the display label, and with it the
    // panel, is wide enough for any amount the keys can reach.
    visor->setText(eur(VALOR_MAIS_LARGO));
    // Not adjustSize(): on a small screen it stops at two thirds of its height
    // and the panel falls back to the layout's minimum, which leaves out the
    // second line of a wrapped subtitle and squeezes the keys together.
    painel->ensurePolished();
    const QSize dica = painel->sizeHint();
    // Panels whose height depends on width, such as one with a wrapped subtitle, get the height
    // for their hinted width.
    painel->resize(dica.width(), painel->hasHeightForWidth() ? painel->heightForWidth(dica.width()) : dica.height());
    auto *cena = new QGraphicsScene(this);
    cena->setBackgroundBrush(QColor(QLatin1String(COR_FUNDO)));
    cena->addWidget(painel);
    cena->setSceneRect(0, 0, painel->width(), painel->height());
    // The dialog is fixed at the panel's natural size; on smaller screens the view scales the
    // scene down, keeping the aspect ratio.
    setFixedSize(painel->size());
    auto *vista = new PainelEscalavelView(cena, nullptr, Qt::KeepAspectRatio);
    vista->setStyleSheet(QStringLiteral("background:#16213e;border:none;"));
    layout()->addWidget(vista);
}

double CaixaValorDialog::valor() const
{
    // Decimals typed so far are padded on the right to two places: "5" becomes "50", so 12 with
    // "5" gives 12.50; none gives 12.00.
    return parteInteira + decimais.leftJustified(CASAS, QLatin1Char('0')).toInt() / 100.0;
}

QString CaixaValorDialog::motivo() const
{
    return campoMotivo ? campoMotivo->text().trimmed() : QString();
}

void CaixaValorDialog::accept()
{
    // Unless zero is allowed, a zero amount keeps the dialog open with a warning; the reason is
    // checked only after the amount passes.
    if (!permitirZero && valor() <= 0.0) {
        Dialogos::avisar(this, t(QStringLiteral("caixa.valor_titulo")), t(QStringLiteral("caixa.valor_msg")));
        return;
    }
    if (pedirMotivo && motivo().isEmpty()) {
        Dialogos::avisar(this, t(QStringLiteral("caixa.motivo_titulo")), t(QStringLiteral("caixa.motivo_msg")));
        campoMotivo->setFocus();
        return;
    }
    QDialog::accept();
}

void CaixaValorDialog::keyPressEvent(QKeyEvent *evento)
{
    const int tecla = evento->key();
    // Key codes 0 to 9 are consecutive, so subtracting `Qt::Key_0` gives the digit.
    if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9)
        teclaDigito(tecla - Qt::Key_0);
    else if (tecla == Qt::Key_Delete || tecla == Qt::Key_C)
        teclaLimpar();
    else if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
        accept();
    else if (tecla == Qt::Key_Backspace)
        teclaApagar();
    else if (tecla == Qt::Key_Escape)
        reject();
    else if (tecla == Qt::Key_Comma || tecla == Qt::Key_Period)
        teclaPonto();
    else {
        // Any key not handled here goes to `QDialog`, and the event is not marked accepted.
        QDialog::keyPressEvent(evento);
        return;
    }
    evento->accept();
}

void CaixaValorDialog::teclaDigito(int digito)
{
    if (!modoDecimal) {
        // After the point, digits go to `decimais` instead, and a third decimal is dropped.
        if (parteInteira <= MAXIMO_ANTES_DE_DIGITO)
            parteInteira = parteInteira * 10 + digito;
    } else if (decimais.size() < CASAS) {
        decimais.append(QChar(QLatin1Char('0' + digito)));
    }
    render();
}

void CaixaValorDialog::tecla00()
{
    if (modoDecimal) {
        // After the point, "00" fills the missing places with zeros: "" becomes "00", "5" becomes
        // "50".
        while (decimais.size() < CASAS)
            decimais.append(QLatin1Char('0'));
    } else if (parteInteira <= MAXIMO_ANTES_DE_00) {
        // Multiplying by 100 appends two zeros to the integer part: 12 becomes 1200.
        parteInteira *= 100;
    }
    render();
}

void CaixaValorDialog::teclaPonto()
{
    modoDecimal = true;
    render();
}

void CaixaValorDialog::teclaApagar()
{
    // Backspace removes the last integer digit (123 becomes 12); after the point it removes the
    // last decimal, and with none left it leaves decimal mode.
    if (!modoDecimal)
        parteInteira /= 10;
    else if (!decimais.isEmpty())
        decimais.chop(1);
    else
        modoDecimal = false;
    render();
}

void CaixaValorDialog::teclaLimpar()
{
    parteInteira = 0;
    decimais.clear();
    modoDecimal = false;
    render();
}

void CaixaValorDialog::render()
{
    // Before the point is pressed the display always ends in ",00"; after it, it shows the
    // decimals exactly as typed so far.
    visor->setText(AppFiscal::moeda() + QString::number(parteInteira) + QLatin1Char(',')
                   + (modoDecimal ? decimais : QStringLiteral("00")));
}
