/*
 * The login screen, with a fingerprint panel on the left and a PIN panel on the right. The PIN
 * panel is placed in a graphics scene, so a scaling view can resize it as one piece. Digits from
 * the on-screen keypad or the keyboard build one PIN string, which the display shows as dots and
 * onConfirmar checks against the database. The biometric manager is started on each showing and
 * stopped on hiding. Its state signals drive the animated indicator and the status text. A
 * detected print logs in only once the database accepts that user.
 */
#include "LoginWidget.h"

#include "AppFiscal.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "I18n.h"
#include "PainelEscalavelView.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// Keypad styles: digit keys, the erase key, the enter button and the quit button.
const char *const ESTILO_DIGITO =
    "QPushButton {  background: #141d2e; border: 1px solid #1c2740;  border-radius: 10px; color: #d8e4f8;  "
    "font-size: 22px; font-weight: bold;}QPushButton:hover  { background: #1c2740; border-color: #2e4070; }"
    "QPushButton:pressed { background: #243060; color: #f59e0b; }";
const char *const ESTILO_APAGAR =
    "QPushButton {  background: #2a0f0f; border: 1px solid #5a1a1a;  border-radius: 10px; color: #e74c3c; "
    "font-size: 18px;}QPushButton:hover  { background: #5a1a1a; }QPushButton:pressed { background: #e74c3c; "
    "color: white; }";
const char *const ESTILO_ENTRAR =
    "QPushButton {  background: #0e2e18; border: 1px solid #27ae60;  border-radius: 10px; color: #2ecc71;  "
    "font-size: 16px; font-weight: bold;  padding: 0 22px;}QPushButton:hover  { background: #27ae60; color: "
    "white; }QPushButton:pressed { background: #1e8449; color: white; }";
// #2a3040 on the #0c1220 panel (1.45:1) left the quit button all but invisible.
const char *const ESTILO_FECHAR = "QPushButton { background: transparent; border: none; color: #9ca3af; "
                                  "font-size: 12px; }QPushButton:hover { color: #e74c3c; }";
const char *const ESTILO_ESTADO_ERRO = "color: #e74c3c; font-size: 14px; background: transparent;";
// Default gap in pixels between the PIN display's characters, and the most espacamentoPin ever
// returns.
const int ESPACAMENTO_PIN = 14;

// Style of the PIN display with a letter spacing of `espacamento` pixels; a negative value draws
// the characters closer than normal.
QString estiloPin(int espacamento)
{
    return QStringLiteral("font-size: 26px; letter-spacing: %1px; color: #f59e0b; background: #141d2e; "
                          "border-radius: 10px; padding: 0 18px;")
        .arg(espacamento);
}

// A centered label showing the resource logo scaled to fit a `lado` by `lado` square, keeping its
// proportions.
QLabel *logo(int lado, const QString &estilo)
{
    auto *l = new QLabel;
    l->setPixmap(QPixmap(QStringLiteral(":/icons/logo.png"))
                     .scaled(lado, lado, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(estilo);
    return l;
}

// A centered label with the given text and stylesheet; callers pass an empty text when retraduzir
// fills it later.
QLabel *rotulo(const QString &texto, const char *estilo)
{
    auto *l = new QLabel(texto);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QLatin1String(estilo));
    return l;
}
}

// ---- FingerprintWidget ----

FingerprintWidget::FingerprintWidget(QWidget *parent)
    : QWidget(parent), timer(new QTimer(this))
{
    // The fixed 200 x 200 size puts the centre at (100, 100), where every circle and the emoji are
    // drawn.
    setFixedSize(200, 200);
    connect(timer, &QTimer::timeout, this, [this] {
        // A 40 ms tick over 90 phases gives one pulse cycle of 3.6 s.
        fase = (fase + 1) % 90;
        update();
    });
}

void FingerprintWidget::setAtivo(bool a)
{
    ativo = a;
    // Each change of activity also clears the error colour, so onBioEstado calls setAtivo before
    // setErro.
    erro = false;
    if (a) {
        timer->start(40);
    } else {
        timer->stop();
        // Resets the phase so the next activation starts its rings from the inner radius.
        fase = 0;
    }
    update();
}

void FingerprintWidget::setErro(bool e)
{
    erro = e;
    update();
}

void FingerprintWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cx = width() / 2;
    const int cy = height() / 2;
    auto circulo = [&](int r) { p.drawEllipse(QRect(cx - r, cy - r, 2 * r, 2 * r)); };

    p.setBrush(Qt::NoBrush);
    if (ativo) {
        for (int k = 0; k < 3; ++k) {
            double inteira;
            // Each of the three rings is a third of a cycle apart: prog is the fractional part of
            // phase/90 plus k/3. At phase 45, ring 0 has prog 0.5, alpha 80 and radius 39 + 42 =
            // 81.
            const double prog = std::modf(fase / 90.0 + k / 3.0, &inteira);
            // Rings fade from alpha 160 at the inner radius to nearly 0 as they reach the outer
            // one.
            const int alfa = int(160 * (1 - prog));
            p.setPen(QPen(erro ? QColor(220, 50, 50, alfa) : QColor(30, 140, 255, alfa), 2));
            circulo(int(78 * prog) + 42);
        }
    } else {
        // With the reader idle, one still, opaque ring is drawn at radius 52.
        p.setPen(QPen(QColor(45, 65, 100, 255), 2));
        circulo(52);
    }

    p.setPen(Qt::NoPen);
    p.setBrush(erro ? QColor(60, 12, 12) : ativo ? QColor(6, 22, 66) : QColor(18, 26, 48));
    // The filled disc of radius 44 covers the start of the growing rings, which begin at radius
    // 42.
    circulo(44);

    QFont fonte;
    // Colour-emoji families for several platforms, tried in turn so the hand glyph can be found on
    // each.
    fonte.setFamilies({QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji"),
                       QStringLiteral("Apple Color Emoji")});
    fonte.setPointSize(28);
    p.setFont(fonte);
    p.setPen(erro ? QColor(255, 90, 90) : QColor(220, 230, 255));
    p.drawText(QRect(cx - 34, cy - 34, 68, 68), Qt::AlignCenter,
               erro ? QStringLiteral("✋") : QStringLiteral("🖐"));
}

// ---- LoginWidget ----

LoginWidget::LoginWidget(DatabaseManager *db, QWidget *parent)
    : QWidget(parent), db(db), bio(new BiometricManager(this))
{
    // The widgets are built before the reader's signals are connected, because the slots write to
    // the labels.
    construirUI();
    // Strong focus lets keyPressEvent receive typed digits once showEvent gives this widget focus.
    setFocusPolicy(Qt::StrongFocus);
    connect(bio, &BiometricManager::estadoMudou, this, &LoginWidget::onBioEstado);
    connect(bio, &BiometricManager::impressaoDetectada, this, &LoginWidget::onImpressaoDetectada);
}

void LoginWidget::construirUI()
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: #080d18;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *separador = new QFrame;
    separador->setFixedWidth(1);
    separador->setStyleSheet(QStringLiteral("background: #1a2535;"));

    auto *ladoPin = new QWidget;
    ladoPin->setStyleSheet(QStringLiteral("background: #0c1220;"));
    auto *layoutPin = new QVBoxLayout(ladoPin);
    layoutPin->setContentsMargins(0, 0, 0, 0);
    // Both panels are built before retraduzir, which writes to labels created in each.
    QWidget *painelBio = construirPainelBio();
    QWidget *painel = construirPainelPin();
    // The texts are set before adjustSize, so the panel's size, and with it the scene rect,
    // accounts for the translated labels.
    retraduzir();
    painel->adjustSize();
    cena = new QGraphicsScene(this);
    cena->setBackgroundBrush(QColor(QStringLiteral("#0c1220")));
    cena->addWidget(painel);
    // The scene keeps the panel's natural size. The view scales that rectangle as a whole to the
    // room the layout gives it.
    cena->setSceneRect(0, 0, painel->width(), painel->height());
    auto *vista = new PainelEscalavelView(cena, nullptr, Qt::KeepAspectRatio);
    vista->setStyleSheet(QStringLiteral("background: #0c1220; border: none;"));
    layoutPin->addWidget(vista);

    // The biometric side takes 6 parts of the width and the PIN side 4, with a 1 px separator
    // between them.
    layout->addWidget(painelBio, 6);
    layout->addWidget(separador, 0);
    layout->addWidget(ladoPin, 4);
    // Sets the initial placeholder dots, now that lblPin exists.
    atualizarDisplay();
}

// The screen is shown again after every log-out, often in the last
// operator's language: all of its texts follow the language of that moment.
void LoginWidget::retraduzir()
{
    lblBioTitulo->setText(t(QStringLiteral("login.bio_titulo")));
    // Every retranslation resets the status to "reader unavailable" until the biometric manager
    // reports a state.
    lblBioEstado->setText(t(QStringLiteral("login.leitor_indisponivel")));
    lblSubtitulo->setText(t(QStringLiteral("login.subtitulo")));
    btnEntrar->setText(t(QStringLiteral("login.entrar")));
    btnFechar->setText(t(QStringLiteral("login.fechar_app")));
}

QWidget *LoginWidget::construirPainelBio()
{
    auto *painel = new QWidget;
    painel->setStyleSheet(QStringLiteral("background: #04070f;"));
    auto *layout = new QVBoxLayout(painel);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(18);
    fingerprintWidget = new FingerprintWidget;
    layout->addWidget(fingerprintWidget, 0, Qt::AlignCenter);
    lblBioTitulo = rotulo(QString(), "color: #e8edf8; font-size: 20px; font-weight: bold; background: transparent;");
    layout->addWidget(lblBioTitulo);
    lblBioEstado = rotulo(QString(), "color: #4b5563; font-size: 14px; background: transparent;");
    layout->addWidget(lblBioEstado);
    return painel;
}

QWidget *LoginWidget::construirPainelPin()
{
    auto *painel = new QWidget;
    painel->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QVBoxLayout(painel);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(32, 14, 32, 10);
    layout->setSpacing(0);

    layout->addWidget(logo(56, QStringLiteral("background: transparent;")));
    layout->addSpacing(4);
    layout->addWidget(rotulo(AppFiscal::marca() + QStringLiteral(" POS"),
                             "font-size: 17px; font-weight: bold; color: #f59e0b; letter-spacing: 2px; "
                             "background: transparent;"));
    layout->addSpacing(2);
    lblSubtitulo = rotulo(QString(), "font-size: 13px; color: #4b5563; background: transparent;");
    layout->addWidget(lblSubtitulo);
    layout->addSpacing(8);
    lblPin = new QLabel;
    lblPin->setAlignment(Qt::AlignCenter);
    lblPin->setStyleSheet(estiloPin(ESPACAMENTO_PIN));
    // A fixed height and a 360 px minimum width match the keypad and the enter button, so the
    // column keeps one width.
    lblPin->setFixedHeight(44);
    lblPin->setMinimumWidth(360);
    layout->addWidget(lblPin);
    layout->addSpacing(4);
    lblMensagem = rotulo(QString(), "color: #e74c3c; font-size: 12px; background: transparent;");
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    // A fixed height keeps the layout still when a message appears or is cleared.
    lblMensagem->setFixedHeight(16);
    layout->addWidget(lblMensagem);
    layout->addSpacing(8);
    layout->addWidget(construirTeclado(), 1);
    layout->addSpacing(8);

    btnEntrar = new QPushButton;
    btnEntrar->setObjectName(QStringLiteral("btnEntrar"));
    btnEntrar->setMaximumWidth(360);
    btnEntrar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnEntrar->setFixedHeight(44);
    btnEntrar->setStyleSheet(QLatin1String(ESTILO_ENTRAR));
    connect(btnEntrar, &QPushButton::clicked, this, &LoginWidget::onConfirmar);
    layout->addWidget(btnEntrar, 0, Qt::AlignHCenter);
    layout->addSpacing(8);

    btnFechar = new QPushButton;
    btnFechar->setObjectName(QStringLiteral("btnFecharApp"));
    btnFechar->setFixedHeight(24);
    btnFechar->setStyleSheet(QLatin1String(ESTILO_FECHAR));
    // Quitting goes straight to the application's quit, not through this window.
    connect(btnFechar, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    layout->addWidget(btnFechar, 0, Qt::AlignHCenter);
    return painel;
}

QWidget *LoginWidget::construirTeclado()
{
    auto *teclado = new QWidget;
    teclado->setStyleSheet(QStringLiteral("background: transparent;"));
    teclado->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    teclado->setMaximumWidth(360);
    auto *grelha = new QGridLayout(teclado);
    grelha->setSpacing(7);
    grelha->setContentsMargins(0, 0, 0, 0);
    // Creates an expanding key at (linha, coluna), spanning `colunas` columns and named "tecla_"
    // plus its text.
    auto tecla = [&](const QString &texto, const char *estilo, int linha, int coluna, int colunas) {
        auto *b = new QPushButton(texto);
        b->setObjectName(QStringLiteral("tecla_") + texto);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setMinimumHeight(40);
        b->setStyleSheet(QLatin1String(estilo));
        grelha->addWidget(b, linha, coluna, 1, colunas);
        return b;
    };
    for (int d = 1; d <= 9; ++d) {
        const QString digito = QString::number(d);
        // Digit d sits at row (d-1)/3, column (d-1)%3; for example 5 goes to row 1, column 1, and
        // 7 to row 2, column 0.
        QPushButton *b = tecla(digito, ESTILO_DIGITO, (d - 1) / 3, (d - 1) % 3, 1);
        // The digit is captured by value, so each button sends its own digit.
        connect(b, &QPushButton::clicked, this, [this, digito] { onTeclaPin(digito); });
    }
    connect(tecla(QStringLiteral("⌫"), ESTILO_APAGAR, 3, 0, 1), &QPushButton::clicked, this, &LoginWidget::onApagar);
    // The zero key shares the last row with erase and spans its two right columns.
    connect(tecla(QStringLiteral("0"), ESTILO_DIGITO, 3, 1, 2), &QPushButton::clicked, this,
            [this] { onTeclaPin(QStringLiteral("0")); });
    // Equal stretches make every cell the same size, so the keys fill the area the keypad is
    // given.
    for (int i = 0; i < 3; ++i)
        grelha->setColumnStretch(i, 1);
    for (int i = 0; i < 4; ++i)
        grelha->setRowStretch(i, 1);
    return teclado;
}

void LoginWidget::atualizarDisplay()
{
    // An empty PIN shows a four-dot placeholder. Otherwise each digit is a ● joined by two spaces,
    // so 3 digits give 7 characters.
    const QString texto = pin.isEmpty() ? QStringLiteral("·  ·  ·  ·")
                                        : QStringList(pin.size(), QStringLiteral("●")).join(QStringLiteral("  "));
    // The text passed here is never empty, so espacamentoPin never divides by zero.
    const QString estilo = estiloPin(espacamentoPin(texto));
    // The stylesheet is replaced only when the spacing changes, so a key press that keeps it does
    // not restyle the label.
    if (lblPin->styleSheet() != estilo)
        lblPin->setStyleSheet(estilo);
    lblPin->setText(texto);
}

// The display keeps its width: its dots are spaced 14 px apart while they fit
// it, closer (down to overlapping the blanks between them) when a long PIN's
// last dots would otherwise be cut off.
int LoginWidget::espacamentoPin(const QString &texto) const
{
    // Polishing first makes the stylesheet's 26 px font and padding part of the font and the
    // contents rect measured below.
    lblPin->ensurePolished();
    QFont letra = lblPin->font();
    letra.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    // The room left in the label once the text is measured without extra spacing.
    const int sobra = lblPin->contentsRect().width() - QFontMetrics(letra).horizontalAdvance(texto);
    // The leftover room is shared among the characters, up to 14 px each. For example, 50 px left
    // over 10 characters gives 5, and -25 gives floor(-2.5) = -3.
    return std::min(ESPACAMENTO_PIN, static_cast<int>(std::floor(double(sobra) / texto.size())));
}

void LoginWidget::onTeclaPin(const QString &tecla)
{
    // Keys beyond PIN_MAX are ignored, so the PIN never exceeds the bound.
    if (pin.size() >= PIN_MAX)
        return;
    pin += tecla;
    // Typing again hides the last error message.
    lblMensagem->clear();
    atualizarDisplay();
}

void LoginWidget::onApagar()
{
    if (pin.isEmpty())
        return;
    pin.chop(1);
    atualizarDisplay();
}

void LoginWidget::onConfirmar()
{
    // An empty PIN is refused with a message and never reaches the database.
    if (pin.isEmpty()) {
        lblMensagem->setText(t(QStringLiteral("login.pin_vazio")));
        return;
    }
    int id = 0;
    QString nome;
    QString erro;
    // Without a database, ok is false and erro stays empty, so the screen reports an incorrect
    // PIN.
    const bool ok = db && db->autenticar(pin, id, nome, erro);
    // The PIN is cleared before the outcome is handled, so it is never kept after a lookup,
    // whatever the result.
    pin.clear();
    atualizarDisplay();
    if (!ok && !erro.isEmpty()) {
        // A PIN the disk did not let us look up is no wrong PIN.
        lblMensagem->clear();
        Dialogos::erroCritico(this, t(QStringLiteral("comum.erro")), erro);
        return;
    }
    // A lookup that ran and found no match is reported as a wrong PIN in the message label.
    if (!ok) {
        lblMensagem->setText(t(QStringLiteral("login.pin_incorreto")));
        return;
    }
    lblMensagem->clear();
    emit loginSucesso(id, nome);
}

void LoginWidget::onImpressaoDetectada(int utilizadorId, const QString &)
{
    // A reader only names a user; whether that user may log in is the database's word.
    QString nome;
    // Ids below 1 are turned down before asking the database. The name shown after login comes
    // from the database, not from the reader.
    if (utilizadorId < 1 || !db || !db->operadorPodeEntrar(utilizadorId, nome)) {
        fingerprintWidget->setErro(true);
        lblBioEstado->setText(t(QStringLiteral("login.impressao_nao_reconhecida")));
        lblBioEstado->setStyleSheet(QLatin1String(ESTILO_ESTADO_ERRO));
        return;
    }
    // The reader is stopped before the signal is emitted, so it does not keep reading while the
    // session opens.
    bio->parar();
    emit loginSucesso(utilizadorId, nome);
}

void LoginWidget::onBioEstado(BiometricManager::Estado estado, const QString &msg)
{
    // Gives the status label the given colour, keeping its size and transparent background.
    auto estilo = [this](const char *cor) {
        lblBioEstado->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; background: transparent;")
                                        .arg(QLatin1String(cor)));
    };
    switch (estado) {
    case BiometricManager::Aguardar:
        fingerprintWidget->setAtivo(true);
        fingerprintWidget->setErro(false);
        lblBioEstado->setText(msg);
        estilo("#3b82f6");
        break;
    // The animation state is left as it is while reading. An empty message falls back to the
    // "processing" text.
    case BiometricManager::Lendo:
        fingerprintWidget->setErro(false);
        lblBioEstado->setText(msg.isEmpty() ? t(QStringLiteral("login.a_processar")) : msg);
        estilo("#f59e0b");
        break;
    case BiometricManager::ErroLeitura:
        // A read error keeps the animation running, with the rings and disc turned red.
        fingerprintWidget->setErro(true);
        lblBioEstado->setText(msg);
        estilo("#e74c3c");
        break;
    case BiometricManager::NaoDisponivel:
        fingerprintWidget->setAtivo(false);
        fingerprintWidget->setErro(false);
        lblBioEstado->setText(t(QStringLiteral("login.leitor_indisponivel")));
        estilo("#374151");
        break;
    case BiometricManager::Inativo:
    // Both idle and success stop the animation and blank the status line.
    case BiometricManager::Sucesso:
        fingerprintWidget->setAtivo(false);
        fingerprintWidget->setErro(false);
        lblBioEstado->clear();
        break;
    }
}

void LoginWidget::keyPressEvent(QKeyEvent *event)
{
    const int k = event->key();
    // Qt::Key_0 to Key_9 are consecutive codes, so k - Key_0 is the digit; Key_7, for example,
    // gives "7".
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        onTeclaPin(QString::number(k - Qt::Key_0));
    else if (k == Qt::Key_Backspace || k == Qt::Key_Delete)
        onApagar();
    else if (k == Qt::Key_Return || k == Qt::Key_Enter)
        onConfirmar();
    else
        QWidget::keyPressEvent(event);
}

void LoginWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing starts a fresh attempt: current language, empty PIN, no message, reader
    // started, and focus for typed digits.
    retraduzir();
    pin.clear();
    lblMensagem->clear();
    atualizarDisplay();
    bio->iniciar();
    setFocus(Qt::OtherFocusReason);
}

void LoginWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The reader runs only while the screen is visible.
    bio->parar();
}
