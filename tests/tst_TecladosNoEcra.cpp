#include "BdTeste.h"
#include "CaixaDialog.h"
#include "CaixaValorDialog.h"
#include "Dialogos.h"
#include "EcrasTeste.h"
#include "I18n.h"
#include "MainWindow.h"
#include "NumericKeypadDialog.h"
#include "PagamentoWidget.h"
#include "PainelTeste.h"
#include "SetupWizardDialog.h"
#include "TabelasWidget.h"
#include "TextoQuebravel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The terminal itself on an X server (Xvfb), driven by taps alone as a shop
// with only a touch screen drives it: the first-run wizard is gone through,
// and every keyboard and keypad it opens is read from the X screen with its
// keys drawn; so are the keypads of the screens past it. An offscreen grab
// paints what an X server may show black.
constexpr int esperaMs = 20000; // for each window to come or go, on a busy machine

class TesteTecladosNoEcra : public QObject
{
    Q_OBJECT
public:
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void assistenteSoPorToques();
    void fundoDeCaixaPorToques();
    void pinDoUtilizadorPorToques();
    void valorENifDoPagamentoPorToques();

private:
    QString correr(const QString &programa, const QStringList &argumentos, QByteArray *saida = nullptr);
    bool arrancar(const QString &pasta);
    void entrarComTeclas(const QString &janela, const QString &pin);
    bool lojaComGerente(QTemporaryDir &loja, const QStringList &instrucoes = {});
    bool mostra(const QRect &janela, QWidget &replica, QWidget *w);
    bool tocarQuandoMostra(const QRect &janela, QWidget &replica, QWidget *w);
    QRect janelaComNome(const QString &nome, int espera = esperaMs);
    bool semJanelaComNome(const QString &nome);
    QImage ecra();
    void tocar(const QPoint &ponto);
    bool teclasDesenhadas(const QRect &janela, QWidget &replica, const QStringList &teclas, const QString &captura,
                          QString &porque);
    void tocarTeclas(const QRect &janela, QWidget &replica, const QStringList &teclas);
    QRect tecladoAoTocar(const QPoint &ponto, QWidget &replica, const QStringList &teclas, const QString &captura,
                         QString &porque);
    QRect principalComGerente(MainWindow &replica);
    QPoint campoAoAbrir(const QRect &janela, MainWindow &replica, QPushButton *botao, const QString &dialogo,
                        const QString &campo, QString &porque);

    QProcess m_servidor;
    QProcess m_programa;
    QString m_ecra; // ":N"
    QTemporaryDir m_pasta;
};

namespace {
const QString tituloAssistente = QStringLiteral("Velmotill — Bem-vindo / Welcome / Welkom");
const QString tituloNome = QStringLiteral("Nome  /  Name  /  Naam");
const QString tituloPin = QStringLiteral("PIN de acesso  /  Access PIN  /  Toegangs-PIN");
const QString tituloConfirmar = QStringLiteral("Confirmar PIN  /  Confirm PIN  /  PIN bevestigen");

// The centre of `w` in its window's coordinates.
QPoint centroNaJanela(const QWidget *w)
{
    return w->mapTo(w->window(), w->rect().center());
}

// Where `w` is drawn in its window: a widget of a panel shown through a
// graphics view is where the view puts it, scaled and centred.
QRect naJanela(QWidget *w)
{
    QWidget *painel = w;
    while (painel->parentWidget())
        painel = painel->parentWidget();
    QGraphicsProxyWidget *proxy = painel->graphicsProxyWidget();
    if (!proxy || proxy->scene()->views().isEmpty())
        return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    QGraphicsView *vista = proxy->scene()->views().constFirst();
    const QPolygonF naCena = proxy->mapToScene(QRectF(w->mapTo(painel, QPoint(0, 0)), QSizeF(w->size())));
    const QRect naVista = vista->mapFromScene(naCena).boundingRect();
    return QRect(vista->viewport()->mapTo(vista->window(), naVista.topLeft()), naVista.size());
}

// The key of a keypad's panel with this text, in the dialog's coordinates.
QRect teclaNoDialogo(QWidget &dialogo, const QString &texto)
{
    QWidget *painel = PainelTeste::painel(dialogo);
    if (!painel)
        return {};
    for (QPushButton *b : painel->findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return naJanela(b);
    }
    return {};
}

// The colour most of the area has.
QRgb corDeFundo(const QImage &imagem, const QRect &area)
{
    QHash<QRgb, int> contagem;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++contagem[imagem.pixel(x, y) | 0xff000000];
    }
    QRgb cor = 0;
    int maximo = -1;
    for (auto i = contagem.cbegin(); i != contagem.cend(); ++i) {
        if (i.value() > maximo) {
            maximo = i.value();
            cor = i.key();
        }
    }
    return cor;
}

// A tap on the replica where the X screen got it: the middle of `w`, on
// whatever child is drawn there.
void tocarNaReplica(QWidget *w)
{
    const QPoint meio = w->rect().center();
    QWidget *alvo = w->childAt(meio) ? w->childAt(meio) : w;
    QTest::mouseClick(alvo, Qt::LeftButton, {}, alvo->mapFrom(w, meio));
}

bool perto(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 12;
}

// A pixel of the key's label: far lighter or darker than its background.
bool contrasta(QRgb c, QRgb fundo)
{
    return std::abs(qGray(c) - qGray(fundo)) > 80;
}
// The button of `raiz` shown with the text of `chave`.
QPushButton *botaoComTexto(QWidget &raiz, const QString &chave)
{
    for (QPushButton *b : raiz.findChildren<QPushButton *>()) {
        if (b->isVisible() && b->text() == t(chave))
            return b;
    }
    return nullptr;
}
} // namespace

QString TesteTecladosNoEcra::correr(const QString &programa, const QStringList &argumentos, QByteArray *saida)
{
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("DISPLAY"), m_ecra);
    p.setProcessEnvironment(ambiente);
    p.start(programa, argumentos);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("%1 did not end").arg(programa);
    }
    if (saida)
        *saida = p.readAllStandardOutput();
    return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError());
}

void TesteTecladosNoEcra::initTestCase()
{
    for (const char *ferramenta : {"Xvfb", "xdotool", "import"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(ferramenta)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: run tools/dependencias.sh as root").arg(ferramenta)));
    QVERIFY(m_pasta.isValid());
    // The server picks a free display and writes its number.
    m_servidor.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                              QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(m_servidor.waitForStarted());
    QDeadlineTimer prazo(esperaMs);
    while (!m_servidor.canReadLine() && !prazo.hasExpired())
        m_servidor.waitForReadyRead(200);
    const QByteArray numero = m_servidor.readLine().trimmed();
    QVERIFY2(!numero.isEmpty(), "Xvfb gave no display");
    m_ecra = QStringLiteral(":") + QString::fromLatin1(numero);

}

// The terminal on the X server, its data folder in `pasta`.
bool TesteTecladosNoEcra::arrancar(const QString &pasta)
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("DISPLAY"), m_ecra);
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambiente.insert(QStringLiteral("APPIMAGE"), pasta + QStringLiteral("/velmorante.AppImage"));
    m_programa.setProcessEnvironment(ambiente);
    m_programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_programa.start(QStringLiteral(VELMORANTE_EXE), {});
    return m_programa.waitForStarted();
}

void TesteTecladosNoEcra::cleanup()
{
    if (m_programa.state() == QProcess::NotRunning)
        return;
    m_programa.kill();
    m_programa.waitForFinished();
}

void TesteTecladosNoEcra::cleanupTestCase()
{
    for (QProcess *p : {&m_programa, &m_servidor}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished();
        }
    }
}

// The window of that title once it is shown, in screen coordinates; empty
// when it did not come in time.
QRect TesteTecladosNoEcra::janelaComNome(const QString &nome, int espera)
{
    const QString padrao = QStringLiteral("^") + QRegularExpression::escape(nome) + QStringLiteral("$");
    QDeadlineTimer prazo(espera);
    while (!prazo.hasExpired()) {
        QByteArray janelas;
        correr(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), padrao}, &janelas);
        const QByteArray janela = janelas.trimmed().split('\n').last();
        QByteArray geometria;
        if (!janela.isEmpty()
            && correr(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                  QString::fromLatin1(janela)}, &geometria).isEmpty()) {
            QHash<QByteArray, int> valores;
            for (const QByteArray &linha : geometria.split('\n')) {
                const QList<QByteArray> partes = linha.split('=');
                if (partes.size() == 2)
                    valores.insert(partes.at(0), partes.at(1).toInt());
            }
            return QRect(valores.value("X"), valores.value("Y"), valores.value("WIDTH"), valores.value("HEIGHT"));
        }
        QTest::qWait(200);
    }
    return {};
}

bool TesteTecladosNoEcra::semJanelaComNome(const QString &nome)
{
    const QString padrao = QStringLiteral("^") + QRegularExpression::escape(nome) + QStringLiteral("$");
    QDeadlineTimer prazo(esperaMs);
    while (!prazo.hasExpired()) {
        QByteArray janelas;
        correr(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), padrao}, &janelas);
        if (janelas.trimmed().isEmpty())
            return true;
        QTest::qWait(200);
    }
    return false;
}

// The whole X screen as the server holds it. Not xwd: the program's windows
// have a colour map of their own, and xwd, which then puts the screen
// together window by window, shows the wizard's digit keypad as a black box
// where the server's frame buffer holds its keys drawn.
QImage TesteTecladosNoEcra::ecra()
{
    QByteArray png;
    const QString erro = correr(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                          QStringLiteral("png:-")}, &png);
    if (!erro.isEmpty())
        qWarning("import: %s", qPrintable(erro));
    return QImage::fromData(png, "PNG");
}

void TesteTecladosNoEcra::tocar(const QPoint &ponto)
{
    const QString erro = correr(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(ponto.x()),
                                                           QString::number(ponto.y()),
                                                           QStringLiteral("click"), QStringLiteral("1")});
    if (!erro.isEmpty())
        qWarning("xdotool: %s", qPrintable(erro));
    QTest::qWait(150); // a finger does not tap faster
}

// Each key of `teclas` on the X screen has its background and pixels of its
// label that stand out from it: drawn, not a uniform box. The replica is the
// same dialog built and shown here, whose panel tells where each key stands
// and what its background is; it must be as large as the window on the screen.
bool TesteTecladosNoEcra::teclasDesenhadas(const QRect &janela, QWidget &replica, const QStringList &teclas,
                                           const QString &captura, QString &porque)
{
    if (!replica.isVisible() && !EcrasTeste::mostrarEm(replica, EcrasTeste::ecra(QSize(1024, 768)))) {
        porque = QStringLiteral("the dialog built here was not shown");
        return false;
    }
    if (janela.size() != replica.size()) {
        porque = QStringLiteral("window %1x%2, built here %3x%4")
                     .arg(janela.width()).arg(janela.height()).arg(replica.width()).arg(replica.height());
        return false;
    }
    // Each key's own background, as the dialog paints it offscreen.
    const QImage pintada = replica.grab().toImage();
    // The first paint comes after the window is shown.
    QDeadlineTimer prazo(esperaMs);
    while (true) {
        const QImage imagem = ecra();
        QStringList pretas;
        for (const QString &texto : teclas) {
            const QRect naReplica = teclaNoDialogo(replica, texto).adjusted(3, 3, -3, -3);
            const QRgb fundoDaTecla = naReplica.isEmpty() ? 0 : corDeFundo(pintada, naReplica);
            const QRect tecla = naReplica.translated(janela.topLeft());
            int luz = 0, fundo = 0;
            for (int y = tecla.top(); y <= tecla.bottom(); ++y) {
                for (int x = tecla.left(); x <= tecla.right(); ++x) {
                    const QRgb c = imagem.pixel(x, y);
                    luz += contrasta(c, fundoDaTecla) ? 1 : 0;
                    fundo += perto(c, fundoDaTecla) ? 1 : 0;
                }
            }
            if (tecla.isEmpty() || luz < 10 || fundo < tecla.width() * tecla.height() / 3)
                pretas << QStringLiteral("%1 (%2 of the label, %3 key-coloured of %4)")
                              .arg(texto).arg(luz).arg(fundo).arg(tecla.width() * tecla.height());
        }
        if (pretas.isEmpty() || prazo.hasExpired()) {
            const QString capturas = qEnvironmentVariable("VELMORANTE_CAPTURAS");
            if (!capturas.isEmpty())
                imagem.save(capturas + QLatin1Char('/') + captura + QStringLiteral(".png"));
            porque = QStringLiteral("keys not drawn: ") + pretas.join(QStringLiteral(", "));
            return pretas.isEmpty();
        }
        QTest::qWait(200);
    }
}

void TesteTecladosNoEcra::tocarTeclas(const QRect &janela, QWidget &replica, const QStringList &teclas)
{
    for (const QString &texto : teclas)
        tocar(janela.topLeft() + teclaNoDialogo(replica, texto).center());
}

// The wizard from its first page to its last by taps: Next, the name on the
// keyboard, the PIN and its confirmation on the digit keypad, Next, Finish.
// Each keyboard and keypad is read from the screen with its keys drawn; the
// administrator is then in the store with that name and PIN.
void TesteTecladosNoEcra::assistenteSoPorToques()
{
    // The same wizard built here on a screen of the same size: where each of
    // its widgets stands in its window.
    BdTeste bd;
    SetupWizardDialog replica(bd.db());
    QVERIFY(EcrasTeste::mostrarEm(replica, EcrasTeste::ecra(QSize(1024, 768))));
    auto *passos = replica.findChild<QStackedWidget *>();
    auto *seguinte = replica.findChild<QPushButton *>(QStringLiteral("btnConcluir"));
    QVERIFY(passos && seguinte);

    QVERIFY(arrancar(m_pasta.path()));
    QRect assistente = janelaComNome(tituloAssistente);
    QVERIFY2(!assistente.isEmpty(), "the wizard was not shown");
    QCOMPARE(assistente.size(), replica.size());
    tocar(assistente.topLeft() + centroNaJanela(seguinte));
    seguinte->click(); // the replica follows, its buttons laid out for the page
    QCOMPARE(passos->currentIndex(), 1);
    const QList<QLineEdit *> campos = passos->widget(1)->findChildren<QLineEdit *>();
    QCOMPARE(campos.size(), 3);

    // The name, on the keyboard.
    AlfanumericoKeypadDialog alfa(tituloNome, QString(), nullptr, 60);
    QString porque;
    const QRect teclado = tecladoAoTocar(assistente.topLeft() + centroNaJanela(campos.at(0)), alfa,
                                         {"1", "q", "a", "z", "n", "@", "⇧"}, "xvfb_teclado_nome", porque);
    QVERIFY2(!teclado.isEmpty(), qPrintable(porque));
    tocarTeclas(teclado, alfa, {"a", "n", "a", t("caixa.confirmar")});
    QVERIFY(semJanelaComNome(tituloNome));

    // The PIN and its confirmation, on the digit keypad.
    for (const auto &[campo, titulo, captura] : {std::tuple{campos.at(1), tituloPin, "xvfb_teclado_pin"},
                                                 std::tuple{campos.at(2), tituloConfirmar, "xvfb_teclado_confirmar_pin"}}) {
        TextoNumericoDialog digitos(titulo, QString(), nullptr, 10, true);
        const QRect teclas = tecladoAoTocar(assistente.topLeft() + centroNaJanela(campo), digitos,
                                            {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "C"},
                                            QString::fromLatin1(captura), porque);
        QVERIFY2(!teclas.isEmpty(), qPrintable(titulo + QStringLiteral(": ") + porque));
        tocarTeclas(teclas, digitos, {"4", "3", "2", "1", t("caixa.confirmar")});
        QVERIFY(semJanelaComNome(titulo));
    }

    // Next, then Finish on the zones page.
    tocar(assistente.topLeft() + centroNaJanela(seguinte));
    campos.at(0)->setText(QStringLiteral("ana"));
    campos.at(1)->setText(QStringLiteral("4321"));
    campos.at(2)->setText(QStringLiteral("4321"));
    seguinte->click();
    QCOMPARE(passos->currentIndex(), 2);
    assistente = janelaComNome(tituloAssistente);
    QCOMPARE(assistente.size(), replica.size());
    tocar(assistente.topLeft() + centroNaJanela(seguinte));
    QVERIFY2(semJanelaComNome(tituloAssistente), "the wizard did not finish");

    m_programa.terminate();
    QVERIFY(m_programa.waitForFinished(esperaMs));
    {
        QSqlDatabase loja = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lida"));
        loja.setDatabaseName(m_pasta.filePath(QStringLiteral("data/loja.sqlite")));
        QVERIFY(loja.open());
        QSqlQuery q(loja);
        QVERIFY(q.exec(QStringLiteral("SELECT nome, pin_code FROM utilizadores WHERE super_user = 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ana"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("4321"));
        QVERIFY(q.exec(QStringLiteral("SELECT valor FROM config WHERE chave = 'setup_concluido'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lida"));
}

// A PIN typed on the physical keyboard into the window of that title.
void TesteTecladosNoEcra::entrarComTeclas(const QString &janela, const QString &pin)
{
    QStringList argumentos = {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                              QStringLiteral("^") + QRegularExpression::escape(janela) + QStringLiteral("$"),
                              QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("key"),
                              QStringLiteral("--delay"), QStringLiteral("60")};
    for (const QChar c : pin)
        argumentos << QString(c);
    argumentos << QStringLiteral("Return");
    const QString erro = correr(QStringLiteral("xdotool"), argumentos);
    if (!erro.isEmpty())
        qWarning("xdotool: %s", qPrintable(erro));
}

// A store past the wizard in `loja`'s data folder, with its seeded manager
// and what `instrucoes` add.
bool TesteTecladosNoEcra::lojaComGerente(QTemporaryDir &loja, const QStringList &instrucoes)
{
    if (!loja.isValid() || !QDir().mkpath(loja.filePath(QStringLiteral("data"))))
        return false;
    DatabaseManager db;
    if (!db.conectarSqlite(loja.filePath(QStringLiteral("data/loja.sqlite"))))
        return false;
    bool feita = db.configSet(QStringLiteral("setup_concluido"), QStringLiteral("1"));
    for (const QString &instrucao : instrucoes)
        feita = feita && QSqlQuery(db.ligacao()).exec(instrucao);
    db.desligar();
    return feita;
}

// The X screen shows `w` where and as the replica, the same window built
// here, draws it: the screen has come to the page that holds it.
bool TesteTecladosNoEcra::mostra(const QRect &janela, QWidget &replica, QWidget *w)
{
    const QRect area = naJanela(w);
    const QImage esperada = replica.grab(area).toImage();
    QDeadlineTimer prazo(esperaMs);
    while (!prazo.hasExpired()) {
        const QImage imagem = ecra().copy(area.translated(janela.topLeft()));
        qint64 diferenca = 0;
        for (int y = 0; y < esperada.height() && y < imagem.height(); ++y) {
            for (int x = 0; x < esperada.width() && x < imagem.width(); ++x) {
                const QRgb a = esperada.pixel(x, y), b = imagem.pixel(x, y);
                diferenca += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        }
        if (imagem.size() == esperada.size() && diferenca < 8LL * area.width() * area.height())
            return true;
        QTest::qWait(200);
    }
    return false;
}

// Taps `ponto` on the X screen, where a field opens the keypad that
// `replica` is built here as: the keypad comes up with each of `teclas`
// drawn. Its window on the screen; empty, with `porque`, when it did not
// open or a key was not drawn.
QRect TesteTecladosNoEcra::tecladoAoTocar(const QPoint &ponto, QWidget &replica, const QStringList &teclas,
                                          const QString &captura, QString &porque)
{
    tocar(ponto);
    const QRect teclado = janelaComNome(replica.windowTitle());
    if (teclado.isEmpty()) {
        porque = replica.windowTitle() + QStringLiteral(": the keypad did not open");
        return {};
    }
    return teclasDesenhadas(teclado, replica, teclas, captura, porque) ? teclado : QRect();
}

// The main window built here is logged in as the seeded manager, and the
// program's own, on the X screen, by its PIN typed on the keyboard: where
// the program's stands on the screen; empty when it was not shown.
QRect TesteTecladosNoEcra::principalComGerente(MainWindow &replica)
{
    replica.onLoginSucesso(1, QStringLiteral("Gerente"));
    const QRect janela = janelaComNome(replica.windowTitle());
    if (!janela.isEmpty())
        entrarComTeclas(replica.windowTitle(), QStringLiteral(VELMORANTE_PIN_GERENTE));
    return janela;
}

// Taps `botao` on the X screen and on the replica, which opens the dialog
// named `dialogo` (any, when empty): the program's comes up on the screen as
// large as the replica's. Where its field named `campo` stands on the
// screen; null, with `porque`, when it did not.
QPoint TesteTecladosNoEcra::campoAoAbrir(const QRect &janela, MainWindow &replica, QPushButton *botao,
                                         const QString &dialogo, const QString &campo, QString &porque)
{
    QString titulo;
    QSize tamanho;
    QRect noDialogo;
    Dialogos::definirExecutor([&](QDialog &d) {
        const bool este = dialogo.isEmpty() || d.objectName() == dialogo;
        if (este && EcrasTeste::mostrarEm(d, EcrasTeste::ecra(QSize(1024, 768)))) {
            titulo = d.windowTitle();
            tamanho = d.size();
            if (auto *w = d.findChild<QLineEdit *>(campo))
                noDialogo = naJanela(w);
        }
        return int(QDialog::Rejected);
    });
    const bool tocado = tocarQuandoMostra(janela, replica, botao);
    if (tocado)
        botao->click();
    Dialogos::definirExecutor({});
    const QRect aberto = noDialogo.isEmpty() ? QRect() : janelaComNome(titulo);
    if (!tocado || aberto.isEmpty() || aberto.size() != tamanho) {
        porque = QStringLiteral("%1 did not open as the replica's (%2 on the screen)")
                     .arg(campo, aberto.isEmpty() ? QStringLiteral("none") : QStringLiteral("another size"));
        return {};
    }
    return aberto.topLeft() + noDialogo.center();
}

// Taps `w` on the X screen once it shows there; false when it never does.
bool TesteTecladosNoEcra::tocarQuandoMostra(const QRect &janela, QWidget &replica, QWidget *w)
{
    if (!w || !mostra(janela, replica, w))
        return false;
    tocar(janela.topLeft() + naJanela(w).center());
    return true;
}

// Past the wizard, on a store with its manager: the till opened by taps
// (Caixa, Abrir Caixa), its float typed on the amount keypad, which is read
// from the X screen with its keys drawn; the float tapped is the one stored.
void TesteTecladosNoEcra::fundoDeCaixaPorToques()
{
    QTemporaryDir loja;
    QVERIFY(lojaComGerente(loja));
    QVERIFY(arrancar(loja.path()));

    // The same screens built here on a store alike, on a screen of the same
    // size: where each of their widgets stands in its window.
    BdTeste bd;
    JanelaDeCaptura principal(bd.db(), QSize(1024, 768), QStringLiteral("pt"));
    QVERIFY(principal.mostrada());
    const QRect janela = principalComGerente(principal.janela());
    QVERIFY2(!janela.isEmpty(), "the main window was not shown");
    QPushButton *botaoCaixa = botaoComTexto(principal.janela(), QStringLiteral("nav.caixa"));
    QVERIFY(botaoCaixa);

    CaixaDialog caixa(bd.db(), 1, QStringLiteral("Gerente"), nullptr);
    QVERIFY(EcrasTeste::mostrarEm(caixa, EcrasTeste::ecra(QSize(1024, 768))));
    QRect janelaCaixa;
    QDeadlineTimer prazo(esperaMs);
    while (janelaCaixa.isEmpty() && !prazo.hasExpired()) { // a tap before the login ends opens nothing
        tocar(janela.topLeft() + naJanela(botaoCaixa).center());
        janelaCaixa = janelaComNome(caixa.windowTitle(), 2000);
    }
    QVERIFY2(!janelaCaixa.isEmpty(), "the till did not open");
    QCOMPARE(janelaCaixa.size(), caixa.size());
    QPushButton *abrir = PainelTeste::botao(caixa, t(QStringLiteral("caixa.abrir_caixa")));
    QVERIFY(abrir);

    CaixaValorDialog fundo(t(QStringLiteral("caixa.abrir_caixa_titulo")), t(QStringLiteral("caixa.abrir_caixa_sub")),
                           false, nullptr, true);
    QString porque;
    const QRect teclas = tecladoAoTocar(janelaCaixa.topLeft() + naJanela(abrir).center(), fundo,
                                        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "00"},
                                        QStringLiteral("xvfb_teclado_fundo_caixa"), porque);
    QVERIFY2(!teclas.isEmpty(), qPrintable(porque));
    tocarTeclas(teclas, fundo, {"5", "0", t(QStringLiteral("caixa.confirmar"))});
    QVERIFY(semJanelaComNome(fundo.windowTitle()));

    QSqlDatabase lida = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fundo"));
    lida.setDatabaseName(loja.filePath(QStringLiteral("data/loja.sqlite")));
    QVERIFY(lida.open());
    {
        QSqlQuery q(lida);
        QVERIFY(q.exec(QStringLiteral("SELECT saldo_inicial FROM caixa_sessao WHERE estado = 'aberta'")));
        QVERIFY2(q.next(), "no till session was opened");
        QCOMPARE(q.value(0).toDouble(), 50.0);
    }
    lida.close();
    lida = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fundo"));
}

// Gestão, Tabelas, the users' tab and a new user by taps: the editor's PIN
// keypad is read from the X screen with its keys drawn.
void TesteTecladosNoEcra::pinDoUtilizadorPorToques()
{
    QTemporaryDir loja;
    QVERIFY(lojaComGerente(loja));
    QVERIFY(arrancar(loja.path()));

    BdTeste bd;
    JanelaDeCaptura principal(bd.db(), QSize(1024, 768), QStringLiteral("pt"));
    QVERIFY(principal.mostrada());
    MainWindow &replica = principal.janela();
    const QRect janela = principalComGerente(replica);
    QVERIFY2(!janela.isEmpty(), "the main window was not shown");

    QPushButton *gestao = botaoComTexto(replica, QStringLiteral("nav.gestao"));
    QVERIFY(gestao);
    QVERIFY(tocarQuandoMostra(janela, replica, gestao));
    gestao->click();
    QPushButton *tabelas = replica.findChild<QPushButton *>(QStringLiteral("btnNavTabelas"));
    QVERIFY(tocarQuandoMostra(janela, replica, tabelas));
    tabelas->click();
    auto *ecraTabelas = replica.findChild<TabelasWidget *>();
    QVERIFY(ecraTabelas);
    auto *abas = ecraTabelas->findChild<QTabWidget *>();
    QVERIFY(abas);
    QPushButton *novo = ecraTabelas->findChild<QPushButton *>(QStringLiteral("btnNovoUtilizador"));
    QVERIFY(novo);
    int abaUtilizadores = -1;
    for (int i = 0; i < abas->count(); ++i) {
        if (abas->widget(i)->isAncestorOf(novo))
            abaUtilizadores = i;
    }
    QVERIFY(abaUtilizadores >= 0);
    QVERIFY(mostra(janela, replica, abas->tabBar()));
    const QRect aba = abas->tabBar()->tabRect(abaUtilizadores);
    tocar(janela.topLeft() + naJanela(abas->tabBar()).topLeft() + aba.center());
    abas->setCurrentIndex(abaUtilizadores);

    // The user editor, and its PIN field.
    QString porque;
    const QPoint campoPin = campoAoAbrir(janela, replica, novo, QString(), QStringLiteral("campoPin"), porque);
    QVERIFY2(!campoPin.isNull(), qPrintable(porque));
    TextoNumericoDialog digitos(t(QStringLiteral("gestao.campo_pin")), QString(), nullptr, 10, true);
    QVERIFY2(!tecladoAoTocar(campoPin, digitos,
                             {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "C"},
                             QStringLiteral("xvfb_teclado_pin_utilizador"), porque)
                  .isEmpty(),
             qPrintable(porque));
}

// A counter sale by taps (Balcão, an item, Pagar): the amount keypad of the
// payment screen and, at Confirmar Pagamento, the customer's tax number
// keypad are read from the X screen with their keys drawn.
void TesteTecladosNoEcra::valorENifDoPagamentoPorToques()
{
    // A till open today and one item to sell.
    const QStringList venda = {
        QStringLiteral("INSERT INTO caixa_sessao (posto, estado, data_abertura, operador_abertura, saldo_inicial, uid) "
                       "VALUES (1, 'aberta', datetime('now', 'localtime'), 1, 0, 'sessao-1')"),
        QStringLiteral("INSERT INTO familias (id, nome) VALUES (1, 'Pratos')"),
        QStringLiteral("INSERT INTO artigos (designacao, preco1, familia) VALUES ('Sopa', 3, 1)")};
    QTemporaryDir loja;
    QVERIFY(lojaComGerente(loja, venda));
    QVERIFY(arrancar(loja.path()));

    BdTeste bd;
    for (const QString &instrucao : venda)
        bd.exec(instrucao);
    JanelaDeCaptura principal(bd.db(), QSize(1024, 768), QStringLiteral("pt"));
    QVERIFY(principal.mostrada());
    MainWindow &replica = principal.janela();
    const QRect janela = principalComGerente(replica);
    QVERIFY2(!janela.isEmpty(), "the main window was not shown");

    QPushButton *balcao = botaoComTexto(replica, QStringLiteral("nav.balcao"));
    QVERIFY(tocarQuandoMostra(janela, replica, balcao));
    balcao->click();
    // The family, then its item: each a tile that names it.
    const auto tileCom = [&replica](const QString &nome) -> QWidget * {
        for (QWidget *tile : replica.findChildren<QWidget *>(QStringLiteral("tile"))) {
            for (QLabel *rotulo : tile->findChildren<QLabel *>()) {
                if (tile->isVisible() && TextoQuebravel::semQuebras(rotulo->text()) == nome)
                    return tile;
            }
        }
        return nullptr;
    };
    QWidget *pratos = tileCom(QStringLiteral("Pratos"));
    QVERIFY(tocarQuandoMostra(janela, replica, pratos));
    tocarNaReplica(pratos);
    QWidget *sopa = tileCom(QStringLiteral("Sopa"));
    QVERIFY(tocarQuandoMostra(janela, replica, sopa));
    tocarNaReplica(sopa);
    QPushButton *pagar = botaoComTexto(replica, QStringLiteral("comanda.pagar"));
    QVERIFY(tocarQuandoMostra(janela, replica, pagar));
    pagar->click();

    // The amount, on the payment screen's keypad.
    auto *pagamento = replica.findChild<PagamentoWidget *>();
    QVERIFY(pagamento && pagamento->isVisible());
    QWidget *painel = PainelTeste::painel(*pagamento); // the screen's right-hand panel, in its scene
    QVERIFY(painel);
    auto *recebido = painel->findChild<QLineEdit *>(QStringLiteral("edtRecebido"));
    auto *rotuloRecebido = painel->findChild<QLabel *>(QStringLiteral("lblRecebido"));
    QVERIFY(recebido && rotuloRecebido);
    QPushButton *confirmar = painel->findChild<QPushButton *>(QStringLiteral("btnConfirmar"));
    QVERIFY(mostra(janela, replica, confirmar)); // the field itself shows its focus as it may
    NumericKeypadDialog valor(rotuloRecebido->text(), 0, nullptr, true, 2);
    QString porque;
    const QRect teclas = tecladoAoTocar(janela.topLeft() + naJanela(recebido).center(), valor,
                                        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "00", "."},
                                        QStringLiteral("xvfb_teclado_valor_pagamento"), porque);
    QVERIFY2(!teclas.isEmpty(), qPrintable(porque));
    tocarTeclas(teclas, valor, {"3", t(QStringLiteral("caixa.confirmar"))});
    QVERIFY(semJanelaComNome(valor.windowTitle()));

    // The customer's data, asked at Confirmar Pagamento, and its tax number field.
    const QPoint campoNif = campoAoAbrir(janela, replica, confirmar, QStringLiteral("dadosFiscaisCliente"),
                                         QStringLiteral("edtNif"), porque);
    QVERIFY2(!campoNif.isNull(), qPrintable(porque));
    TextoNumericoDialog nif(t(QStringLiteral("pagamento.campo_nif_cliente")), QString(), nullptr, 20);
    QVERIFY2(!tecladoAoTocar(campoNif, nif,
                             {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "C"},
                             QStringLiteral("xvfb_teclado_nif_cliente"), porque)
                  .isEmpty(),
             qPrintable(porque));
}

QTEST_MAIN(TesteTecladosNoEcra)
#include "tst_TecladosNoEcra.moc"
