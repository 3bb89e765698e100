/*
 * Drives the terminal's main window and its login screen as an operator would, one fresh test
 * database (BdTeste) per test: clicks on the on-screen keypad, signals emitted by the screens, and
 * private slots invoked by name. GuiaoDialogos intercepts every dialog, records its title, text,
 * icon and class, and answers it through a scripted callback, so no test waits on a modal box.
 * Fault tests first build the window with no fault to count the reads (PassosFalhados for
 * statement steps, LeiturasEmSequencia for file reads), then fail each read k in turn. Layout
 * tests show the window at 1024x768 and 1920x1080 and measure geometry, text advances and grabbed
 * pixels. init calls I18n::init with no database before each test; cleanup calls Relogio::libertar
 * afterwards, because several tests fix the clock with Relogio::fixar.
 */
#include "AppFiscal.h"
#include "BdTeste.h"
#include "CaixaDialog.h"
#include "CaixaReciboDialog.h"
#include "CaixaValorDialog.h"
#include "ComandaWidget.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "LeiturasEmSequencia.h"
#include "LoginWidget.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "PaginasGestao.h"
#include "PassosFalhados.h"
#include "ReceiptDialog.h"
#include "RotuloEncurtado.h"
#include "Relogio.h"
#include "ServidorCentralTeste.h"
#include "SondaSqlite.h"
#include "TabelasWidget.h"
#include "TextosInteiros.h"
#include "TileMesa.h"
#include "WebSyncClient.h"

#include <QComboBox>
#include <QDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
// What a plain label keeps clear beside its text when it draws it.
int emVoltaDoTexto(const QLabel *l)
{
    // Subtracts the width of the rectangle caixaDoTexto reports from the label's own width. A 300
    // px label whose text box is 290 px returns 10, so a text fits only if its horizontal advance
    // is at most width minus this value.
    return l->width() - caixaDoTexto(l).width();
}

// The PIN panel lives in a graphics scene, outside the login screen's children.
QWidget *painelPin(LoginWidget *login)
{
    // Returns the widget of the first QGraphicsProxyWidget among the scene's items, or null when
    // the scene holds none. The other helpers search this widget for the keypad's buttons and the
    // PIN labels, because a findChild on the login widget would not reach them.
    for (QGraphicsItem *item : login->findChild<QGraphicsScene *>()->items())
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    return nullptr;
}

QPushButton *botao(LoginWidget *login, const QString &nome)
{
    // Buttons are looked up by object name inside the PIN panel: digit keys are named "tecla_"
    // plus their character, and the confirm key is "btnEntrar".
    return painelPin(login)->findChild<QPushButton *>(nome);
}

// Types a PIN on the on-screen keypad and presses the enter button.
void entrarComPin(LoginWidget *login, const QString &pin)
{
    // Each character of the PIN picks the key named after it, so "24680" clicks tecla_2, tecla_4,
    // tecla_6, tecla_8 and tecla_0 in that order, before the confirm key.
    for (const QChar c : pin)
        botao(login, QStringLiteral("tecla_") + c)->click();
    botao(login, "btnEntrar")->click();
}

// The terminal at full screen size `tamanho`, drawn.
bool mostrarEm(MainWindow &janela, const QSize &tamanho)
{
    // The geometry is set before show, so the first layout already happens at the requested size.
    // qWaitForWindowExposed returns false when the window never got exposed, and every caller
    // wraps it in QVERIFY.
    janela.setGeometry(QRect(QPoint(0, 0), tamanho));
    janela.show();
    return QTest::qWaitForWindowExposed(&janela);
}

QString textoPin(LoginWidget *login)
{
    // The PIN display is recognised by its glyphs alone: "●" for each typed digit and "·" for an
    // empty place, separated by two spaces. A fresh screen reads "·  ·  ·  ·"; two digits read "●
    // ●". An empty string comes back when no label holds either glyph.
    for (QLabel *l : painelPin(login)->findChildren<QLabel *>())
        if (l->text().contains(QStringLiteral("●")) || l->text().contains(QStringLiteral("·")))
            return l->text();
    return QString();
}

bool botaoComTextoEm(QWidget *w, const QString &texto)
{
    // Compares the exact text of every descendant button, so an emoji prefix and its spacing must
    // match as well.
    for (auto *b : w->findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return true;
    }
    return false;
}

int ecraAtual(MainWindow &janela)
{
    // Index of the window's stacked widget. In these tests 0 is the login screen and 1 the table
    // map (MainWindow::EcraMesas); opening an order moves it to 2.
    return janela.findChild<QStackedWidget *>()->currentIndex();
}

// A store with families and items, one family with a long name.
void criarCatalogo(BdTeste &bd)
{
    // Seven families, each given the same two articles. The second family has the long name that
    // tamanhosDosTiles looks for, and seven tiles give a full first row of six plus one tile
    // below.
    for (const char *nome : {"Bebidas", "Sobremesas e doçaria regional", "Pratos", "Cafés", "Entradas", "Vinhos",
                             "Petiscos"}) {
        bd.exec("INSERT INTO familias (nome) VALUES (?)", {QString::fromUtf8(nome)});
        // MAX(id) reads back the family just inserted, so both of the following articles point at
        // it.
        const QVariant id = bd.valor("SELECT MAX(id) FROM familias");
        bd.exec("INSERT INTO artigos (designacao, preco1, familia) VALUES ('Água das Pedras 25cl', 1.5, ?), "
                "('Bife à casa com batata frita e ovo', 12.5, ?)", {id, id});
    }
}

void configurarSync(BdTeste &bd, const QString &intervalo)
{
    // Writes the server URL, key and store id that make a sync link configured; no test here
    // expects this address to answer.
    bd.db()->configSet("sync_servidor_url", "http://127.0.0.1:9");
    bd.db()->configSet("sync_api_key", "chave");
    bd.db()->configSet("sync_loja_id", "1");
    // A null intervalo leaves sync_intervalo_min unwritten, which is the "ausente" row of
    // intervaloSync; an empty but non-null string would still be stored.
    if (!intervalo.isNull())
        bd.db()->configSet("sync_intervalo_min", intervalo);
}

}

// The first paint of the table map and of the order screen's family tiles:
// whether the order screen existed at the map's, and, at the tiles', those
// in the view that were not shown whole.
class PrimeirasPinturas : public QObject
{
public:
    // Installs the filter on the application rather than on a widget, so it sees paint events of
    // widgets created after it, such as the order screen. The destructor removes it again before
    // the window is destroyed.
    explicit PrimeirasPinturas(MainWindow &janela) : m_janela(janela) { qApp->installEventFilter(this); }
    ~PrimeirasPinturas() override { qApp->removeEventFilter(this); }

    // Set at the first paint of the MesasWidget or of any of its descendants, and never reset.
    bool mapaPintado = false;
    // Whether a ComandaWidget already existed at the moment of that first map paint.
    bool comandaNoMapa = false;
    // Set at the first paint of any widget named "tile"; its parent is then checked as the family
    // grid.
    bool tilesPintados = false;
    // Tiles that intersect the scroll area's viewport at that paint.
    int tilesEmVista = 0;
    // One entry per tile in view that was hidden or lacked its count text, or a single entry when
    // no scroll area was found.
    QStringList porMostrar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        // Only paint events of widgets are looked at. Returning false for every event lets all of
        // them through, so the filter observes and never changes what is drawn.
        if (evento->type() != QEvent::Paint || !objeto->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(objeto);
        // Looked up on every paint, because the map may not exist yet when the filter is
        // installed.
        auto *mapa = m_janela.findChild<MesasWidget *>();
        if (!mapaPintado && mapa && (w == mapa || mapa->isAncestorOf(w))) {
            mapaPintado = true;
            // The pointer converts to bool: true when findChild found the order screen.
            comandaNoMapa = m_janela.findChild<ComandaWidget *>();
        }
        // Only the first tile paint is checked; its parent widget is taken as the grid that holds
        // the tiles.
        if (!tilesPintados && w->objectName() == QLatin1String("tile") && w->parentWidget()) {
            tilesPintados = true;
            conferirTiles(w->parentWidget());
        }
        return false;
    }

private:
    // Every tile of the grid in the view of its scroll area: shown, with
    // its name and count.
    void conferirTiles(QWidget *grelha)
    {
        // The grid's parent is the viewport, whose parent is the QScrollArea, when the grid is the
        // area's own widget. Any other nesting gives null here and records the "no scroll area"
        // entry, which makes the test fail.
        auto *area = qobject_cast<QScrollArea *>(grelha->parentWidget()->parentWidget());
        if (!area) {
            porMostrar << QStringLiteral("no scroll area");
            return;
        }
        // The viewport's rect is in viewport coordinates, and each tile's corner is mapped into
        // the same coordinates, so tiles scrolled out of sight or below the visible part are
        // skipped.
        const QRect vista = area->viewport()->rect();
        // Direct children only, so a widget named "tile" nested inside another tile is not counted
        // twice.
        for (QWidget *tile : grelha->findChildren<QWidget *>(QStringLiteral("tile"), Qt::FindDirectChildrenOnly)) {
            if (!vista.intersects(QRect(tile->mapTo(area->viewport(), QPoint(0, 0)), tile->size())))
                continue;
            ++tilesEmVista;
            QStringList textos;
            for (QLabel *l : tile->findChildren<QLabel *>())
                textos << l->text();
            // Every family in comandaFeitaDepoisDoMapa has exactly one article, so a whole tile
            // shows the count text for n = 1. A hidden tile, or one without that label text, is
            // recorded with its position in view and its label texts.
            if (!tile->isVisible() || !textos.contains(t("familias.artigos_count", {{"n", 1}})))
                porMostrar << QString::number(tilesEmVista) + QStringLiteral(": ") + textos.join(QStringLiteral(", "));
        }
    }

    MainWindow &m_janela;
};

// init and cleanup run around each test slot; every slot ending in _data supplies the rows of the
// slot of the same name without it.
class TesteMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test, including every data row.
    void init() { I18n::init(nullptr); }
    void cleanup() { Relogio::libertar(); }
    void pinVazioEErrado();
    void pinPartilhadoRecusadoComoUmErrado();
    void pinAte10Digitos();
    void teclasFisicas();
    void loginAbreMapaNaLinguaDoOperador();
    void avisoCaixaDeOutroDia();
    void terminarSessaoVoltaAoLogin();
    void sairPerguntaComNaoPorOmissao();
    void botoesDeCaixaENomeDaLoja();
    void ecraConstruidoDepoisSegueLinguaEOperador();
    void comandaFeitaDepoisDoMapa_data();
    void comandaFeitaDepoisDoMapa();
    void idiomaRecusadoDeixaODaSessao_data();
    void idiomaRecusadoDeixaODaSessao();
    void sairLongeDaBorda_data();
    void sairLongeDaBorda();
    void abaUtilizadoresSegueCadaEntrada();
    void intervaloSync_data();
    void intervaloSync();
    void ligacaoSyncNaoLida();
    void nomeDaLojaLidoNaConstrucao_data();
    void nomeDaLojaLidoNaConstrucao();
    void paginaDaGestaoMostraOIntervaloDoTemporizador();
    void execucaoAntesDaGestaoFicaNaPagina_data();
    void execucaoAntesDaGestaoFicaNaPagina();
    void botaoSyncSoPerguntaSeAlgoEspera_data();
    void botaoSyncSoPerguntaSeAlgoEspera();
    void semSyncNadaCorre();
    void execucoesDeSyncNaoSeSobrepoem();
    void historicoPendenteDepoisDeUmaExecucao_data();
    void historicoPendenteDepoisDeUmaExecucao();
    void semExecucaoPeriodicaDuranteAsPerguntasDaLigacao();
    void mensagemLongaMostraOQueCabe_data();
    void mensagemLongaMostraOQueCabe();
    void nomeDaLojaEntreEspacosIguais_data();
    void nomeDaLojaEntreEspacosIguais();
    void nomeEEstadoRepartemOCabecalho_data();
    void nomeEEstadoRepartemOCabecalho();
    void entradaNaLinguaAtual_data();
    void entradaNaLinguaAtual();
    void barraDoMapaCabeNaBarra();
    void dialogosAbaixoDoCabecalho_data();
    void dialogosAbaixoDoCabecalho();
    void tamanhosDosTiles_data();
    void tamanhosDosTiles();
    void textosInteirosNosEcras_data();
    void textosInteirosNosEcras();
};

// Confirms an empty PIN and then an unknown one, checking the message the panel shows for each and
// that no login signal was emitted.
void TesteMainWindow::pinVazioEErrado()
{
    BdTeste bd;
    LoginWidget login(bd.db());
    login.show();
    QSignalSpy entrou(&login, &LoginWidget::loginSucesso);
    // Confirm with nothing typed must only show the empty-PIN message.
    botao(&login, "btnEntrar")->click();
    // Returns whichever of the two known messages a panel label currently shows, or an empty
    // string, so one helper checks both cases.
    auto mensagem = [&] {
        for (QLabel *l : painelPin(&login)->findChildren<QLabel *>())
            if (l->text() == t("login.pin_vazio") || l->text() == t("login.pin_incorreto"))
                return l->text();
        return QString();
    };
    QCOMPARE(mensagem(), t("login.pin_vazio"));
    entrarComPin(&login, "9999");
    QCOMPARE(mensagem(), t("login.pin_incorreto"));
    // A refused PIN is cleared from the display: four empty places, the same as a fresh screen.
    QCOMPARE(textoPin(&login), QString("·  ·  ·  ·"));
    QCOMPARE(entrou.count(), 0);
}

// A PIN two active users hold logs nobody in, and the refusal is the one a
// wrong PIN gets: no box, no user picked.
void TesteMainWindow::pinPartilhadoRecusadoComoUmErrado()
{
    BdTeste bd;
    // Two active users holding the same PIN, both allowed on the POS.
    bd.exec("INSERT INTO utilizadores (nome, pin_code, usa_pos, ativo) VALUES ('Ana', '24680', 1, 1), "
            "('Bruno', '24680', 1, 1)");
    LoginWidget login(bd.db());
    login.show();
    QSignalSpy entrou(&login, &LoginWidget::loginSucesso);
    GuiaoDialogos guiao;
    entrarComPin(&login, "24680");

    QCOMPARE(entrou.count(), 0);
    // No dialog was raised: the refusal shows only on the panel.
    QCOMPARE(guiao.quantos(), 0);
    // The database keeps the invalid-PIN error text while the panel shows the ordinary wrong-PIN
    // message.
    QCOMPARE(bd.db()->ultimoErro(), t("erro.pin_invalido"));
    QCOMPARE(textoPin(&login), QString("·  ·  ·  ·"));
    QStringList textos;
    for (QLabel *l : painelPin(&login)->findChildren<QLabel *>())
        textos << l->text();
    QVERIFY2(textos.contains(t("login.pin_incorreto")), qPrintable(textos.join(" | ")));
}

// Checks the PIN length limit and the on-screen backspace key.
void TesteMainWindow::pinAte10Digitos()
{
    BdTeste bd;
    LoginWidget login(bd.db());
    login.show();
    // Eleven presses of one digit key: the eleventh must be ignored.
    for (int i = 0; i < 11; ++i)
        botao(&login, "tecla_7")->click();
    QCOMPARE(textoPin(&login), QStringList(10, "●").join("  "));
    // The backspace key is named after its glyph like the digit keys, and removes one digit: ten
    // places become nine.
    botao(&login, "tecla_⌫")->click();
    QCOMPARE(textoPin(&login), QStringList(9, "●").join("  "));
}

// Physical keyboard input typed into the login widget instead of the keypad.
void TesteMainWindow::teclasFisicas()
{
    BdTeste bd;
    LoginWidget login(bd.db());
    login.show();
    QSignalSpy entrou(&login, &LoginWidget::loginSucesso);
    QTest::keyClicks(&login, "12a");
    // "12a" shows two dots: the digits count and the letter is ignored.
    QCOMPARE(textoPin(&login), QString("●  ●"));
    QTest::keyClick(&login, Qt::Key_Backspace);
    QTest::keyClick(&login, Qt::Key_Delete);
    // After Backspace and Delete the one remaining digit is gone and the empty display returns.
    QCOMPARE(textoPin(&login), QString("·  ·  ·  ·"));
    QTest::keyClicks(&login, VELMORANTE_PIN_GERENTE);
    QTest::keyClick(&login, Qt::Key_Return);
    // The manager's PIN followed by Return logs in exactly once.
    QCOMPARE(entrou.count(), 1);
}

// A manager whose stored language is English logs in and the map opens in English.
void TesteMainWindow::loginAbreMapaNaLinguaDoOperador()
{
    BdTeste bd;
    bd.exec("UPDATE utilizadores SET idioma = 'en' WHERE pin_code = '" VELMORANTE_PIN_GERENTE "'");
    MainWindow janela(bd.db());
    janela.show();
    // The window opens on the login screen and moves to the map after a good PIN.
    QCOMPARE(ecraAtual(janela), 0);
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    QCOMPARE(ecraAtual(janela), 1);
    QCOMPARE(I18n::linguaAtual(), QString("en"));
    // t() now translates into English, so the exit button's text is compared in the operator's
    // language.
    QCOMPARE(janela.findChild<QPushButton *>("btnSair")->text(), t("header.sair"));
}

// A cash session opened on an earlier day triggers a warning at login, then the cash dialog; a
// session of the same day triggers neither.
void TesteMainWindow::avisoCaixaDeOutroDia()
{
    BdTeste bd;
    // The clock is fixed at nine in the morning, so the session's opening date can be compared
    // with today.
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(9, 0)));
    QString erro;
    QVERIFY2(bd.db()->caixaAbrir(1, 10.0, erro, 1), qPrintable(erro));
    // Moves the open session's start to the previous evening: under eleven hours earlier, but a
    // different calendar day, which is what triggers the warning.
    bd.exec("UPDATE caixa_sessao SET data_abertura = '2026-03-13 22:10:00'");
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    // Two dialogs in order: the warning naming both dates in day/month/year form, then the
    // CaixaDialog itself.
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.registos()[0].titulo, t("caixa.data_divergente_titulo"));
    QCOMPARE(guiao.registos()[0].texto,
             t("caixa.data_divergente_msg", {{"dAbertura", "13/03/2026"}, {"dHoje", "14/03/2026"}}));
    QCOMPARE(guiao.registos()[1].classe, QString("CaixaDialog"));
    // The dialogs do not keep the operator off the map.
    QCOMPARE(ecraAtual(janela), 1);

    // Clears the recorded dialogs, so the second login's count starts from zero.
    guiao.limpar();
    // Now opened on the same day as the fixed clock, so no warning is due.
    bd.exec("UPDATE caixa_sessao SET data_abertura = '2026-03-14 08:00:00'");
    // Log out and log in again to trigger the check once more.
    janela.findChild<QPushButton *>("btnSair")->click();
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    QCOMPARE(guiao.quantos(), 0);
}

// While someone is logged in, the exit button logs out and returns to the login screen without
// asking anything.
void TesteMainWindow::terminarSessaoVoltaAoLogin()
{
    BdTeste bd;
    MainWindow janela(bd.db());
    janela.show();
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    QCOMPARE(ecraAtual(janela), 1);
    janela.findChild<QPushButton *>("btnSair")->click();
    QCOMPARE(ecraAtual(janela), 0);
}

// On the login screen, with nobody logged in, the exit button asks before quitting, and its
// default answer is No.
void TesteMainWindow::sairPerguntaComNaoPorOmissao()
{
    BdTeste bd;
    GuiaoDialogos guiao;
    QString padrao;
    // The scripted answer records the text of the box's default button and rejects the box, as a
    // No would.
    guiao.seguinte([&](QDialog &d) {
        auto *caixa = qobject_cast<QMessageBox *>(&d);
        // An empty string when the dialog is not a QMessageBox or has no default button, which
        // fails the comparison further down.
        padrao = caixa && caixa->defaultButton() ? caixa->defaultButton()->text() : QString();
        return QDialog::Rejected;
    });
    MainWindow janela(bd.db());
    janela.show();
    janela.findChild<QPushButton *>("btnSair")->click();
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, t("app.sair_titulo"));
    QCOMPARE(guiao.ultimo().texto, t("app.sair_pergunta"));
    QCOMPARE(padrao, t("app.nao"));
    // A rejected question keeps the window open and on the login screen.
    QVERIFY(janela.isVisible());
    QCOMPARE(ecraAtual(janela), 0);
}

// The cash button opens the cash dialog from both the map and the order screen without changing
// screen, and a store name sent by management reaches the header.
void TesteMainWindow::botoesDeCaixaENomeDaLoja()
{
    BdTeste bd;
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    // From the map the cash dialog opens over the map, which stays the current screen.
    emit janela.findChild<MesasWidget *>()->irCaixa();
    QCOMPARE(ecraAtual(janela), 1);
    // The order and management screens exist once shown.
    janela.abrirComanda(0, "Balcão");
    // The same signal from the order screen opens a second CaixaDialog.
    emit janela.findChild<ComandaWidget *>()->irCaixa();
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.registos()[0].classe, QString("CaixaDialog"));
    QCOMPARE(guiao.registos()[1].classe, QString("CaixaDialog"));
    // The order screen stays current after its dialog.
    QCOMPARE(ecraAtual(janela), 2);
    // Emitted so the management screen is built before its signal is emitted below.
    emit janela.findChild<MesasWidget *>()->irGestao();
    emit janela.findChild<GestaoWidget *>()->nomeLojaAtualizado("Café Central");
    // The header label takes the name sent with nomeLojaAtualizado.
    QCOMPARE(janela.findChild<QLabel *>("lblNomeLoja")->text(), QString("Café Central"));
}

// Screens are built when first shown: one built after the login still speaks
// the operator's language and acts with the operator's rights, and later
// logins and log-outs reach it.
void TesteMainWindow::ecraConstruidoDepoisSegueLinguaEOperador()
{
    BdTeste bd;
    bd.exec("UPDATE utilizadores SET idioma = 'en' WHERE pin_code = '" VELMORANTE_PIN_GERENTE "'");
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    // Neither screen exists before a login.
    QVERIFY(!janela.findChild<GestaoWidget *>());
    QVERIFY(!janela.findChild<ComandaWidget *>());
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    // Nor right after it: only the map is built by the login.
    QVERIFY(!janela.findChild<GestaoWidget *>());

    emit janela.findChild<MesasWidget *>()->irGestao();
    QCOMPARE(ecraAtual(janela), int(MainWindow::EcraGestao));
    auto *gestao = janela.findChild<GestaoWidget *>();
    // The manager's English reaches the screen built after the login.
    QCOMPARE(gestao->findChild<QPushButton *>("btnVoltar")->text(), QStringLiteral("‹  Back"));
    auto *catalogo = gestao->findChild<QPushButton *>("btnNavTabelas");
    QVERIFY(catalogo->isVisibleTo(gestao)); // the manager may open the catalogue
    // The catalogue opens with no dialog, as the manager's rights allow.
    catalogo->click();
    QCOMPARE(ecraAtual(janela), int(MainWindow::EcraTabelas));
    QCOMPARE(guiao.quantos(), 0);

    janela.findChild<QPushButton *>("btnSair")->click();
    // After log-out the already built screen hides the catalogue button again.
    QVERIFY(!catalogo->isVisibleTo(gestao)); // nobody logged in

    // The language is changed in the database between logins, so the next login must apply it to
    // the screen built earlier.
    bd.exec("UPDATE utilizadores SET idioma = 'pt' WHERE pin_code = '" VELMORANTE_PIN_GERENTE "'");
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    // The second login's Portuguese reaches the existing management screen.
    QCOMPARE(gestao->findChild<QPushButton *>("btnVoltar")->text(), QStringLiteral("‹  Voltar"));
    janela.abrirComanda(0, "Balcão");
    // The order screen, built only now, shows its pay button in the current language.
    QVERIFY(botaoComTextoEm(janela.findChild<ComandaWidget *>(), QStringLiteral("💳  Pagar")));
}

void TesteMainWindow::comandaFeitaDepoisDoMapa_data()
{
    // The same check at both target screen sizes.
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// After a login the order screen is made once the table map has been
// painted, never before that paint, and before any touch: the counter then
// opens on it, and at the first paint of its family tiles every one in the
// view is shown whole, on a catalogue that scrolls.
void TesteMainWindow::comandaFeitaDepoisDoMapa()
{
    QFETCH(QSize, tamanho);
    BdTeste bd;
    bd.exec("DELETE FROM artigos");
    bd.exec("DELETE FROM familias");
    // Sixty families of one article each: enough tiles to make the catalogue scroll, and every
    // tile's count reads one article.
    for (int f = 1; f <= 60; ++f) {
        bd.exec("INSERT INTO familias (id, nome) VALUES (?, ?)", {f, QString("F%1").arg(f)});
        bd.exec("INSERT INTO artigos (designacao, preco1, familia) VALUES (?, 1, ?)", {QString("A%1").arg(f), f});
    }
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, tamanho));
    // Installed after show but before the login, so the map's first paint is the first one the
    // filter sees.
    PrimeirasPinturas pinturas(janela);
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    // QTRY_VERIFY spins the event loop until the map has painted.
    QTRY_VERIFY(pinturas.mapaPintado);
    // The order screen must not exist yet at that paint.
    QVERIFY(!pinturas.comandaNoMapa);
    QCoreApplication::processEvents(); // what the map's paint left for after it
    auto *comanda = janela.findChild<ComandaWidget *>();
    QVERIFY(comanda);
    // Polished as well as constructed, so opening it later does not pay for styling.
    QVERIFY(comanda->testAttribute(Qt::WA_WState_Polished));
    // Building the order screen does not switch away from the map.
    QCOMPARE(ecraAtual(janela), int(MainWindow::EcraMesas));

    auto *mapa = janela.findChild<MesasWidget *>();
    QPushButton *balcao = nullptr;
    for (auto *b : mapa->findChildren<QPushButton *>())
        balcao = b->text() == t("nav.balcao") ? b : balcao;
    QVERIFY(balcao);
    balcao->click();
    QTRY_VERIFY(pinturas.tilesPintados);
    // The counter reuses the order screen built earlier rather than building another.
    QCOMPARE(janela.findChild<ComandaWidget *>(), comanda);
    // At least twelve tiles in view at both sizes, so the check covers a full screen of tiles and
    // not one or two.
    QVERIFY(pinturas.tilesEmVista >= 12);
    QVERIFY2(pinturas.porMostrar.isEmpty(), qPrintable(pinturas.porMostrar.join('\n')));
    QCOMPARE(guiao.quantos(), 0);
}

void TesteMainWindow::idiomaRecusadoDeixaODaSessao_data()
{
    // Each row has a stored shop language, the manager's own language (empty for none) and another
    // language chosen in the form whose save the database refuses.
    QTest::addColumn<QString>("guardada");  // the shop's, stored
    QTest::addColumn<QString>("operador");  // the manager's own, none when empty
    QTest::addColumn<QString>("escolhida"); // chosen in the general settings, refused
    QTest::newRow("operador en, pt guardado") << "pt" << "en" << "nl";
    QTest::newRow("operador nl, pt guardado") << "pt" << "nl" << "en";
    QTest::newRow("operador pt, en guardado") << "en" << "pt" << "nl";
    // In this row the manager has no language, so the session's language is the stored one, nl.
    QTest::newRow("operador sem lingua, nl guardado") << "nl" << "" << "en";
}

// General settings saved with another language that the disk refused left
// an English or Dutch manager in the shop's stored language. The box reads
// in the chosen language; then the session's own is current again, the
// manager's where they have one, on every screen, and the form shows what is
// stored.
void TesteMainWindow::idiomaRecusadoDeixaODaSessao()
{
    QFETCH(QString, guardada);
    QFETCH(QString, operador);
    QFETCH(QString, escolhida);
    // Row one: operator en, so the session is en; row four: operator empty, so the session is the
    // stored nl.
    const QString daSessao = operador.isEmpty() ? guardada : operador;
    BdTeste bd;
    QVERIFY(bd.db()->configSet("idioma", guardada));
    bd.exec("UPDATE utilizadores SET idioma = ? WHERE pin_code = ?", {operador, VELMORANTE_PIN_GERENTE});
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    QCOMPARE(I18n::linguaAtual(), daSessao);
    emit janela.findChild<MesasWidget *>()->irGestao();
    auto *gestao = janela.findChild<GestaoWidget *>();
    QVERIFY(gestao);
    // Opens the settings page, whose general tab holds the language combo and its save button.
    PaginasGestao::abrir(*gestao, GestaoWidget::PaginaConfiguracoes);
    auto *idioma = gestao->findChild<QComboBox *>("comboIdioma");
    auto *guardar = gestao->findChild<QPushButton *>("btnGuardarGeral");
    auto *abas = gestao->findChild<QTabWidget *>("tabsConfig");
    QVERIFY(idioma && guardar && abas);
    // Picks the chosen language by its item data rather than by its translated text.
    idioma->setCurrentIndex(idioma->findData(escolhida));
    // Triggers that abort any insert or update of the 'idioma' key, so the save fails inside the
    // database for this key only.
    for (const char *quando : {"INSERT", "UPDATE"})
        bd.exec(QString("CREATE TRIGGER recusar_idioma_%1 BEFORE %1 ON config WHEN NEW.chave = 'idioma' "
                        "BEGIN SELECT RAISE(ABORT, 'recusado'); END").arg(quando));
    QString linguaDaCaixa;
    // Records the language that is current while the warning box is shown; the test expects the
    // chosen, refused one.
    guiao.seguinte([&](QDialog &) {
        linguaDaCaixa = I18n::linguaAtual();
        return int(QDialog::Accepted);
    });
    guardar->click();

    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(linguaDaCaixa, escolhida);
    // After the refusal the stored value is unchanged.
    QCOMPARE(bd.db()->configStr("idioma"), guardada);
    QCOMPARE(I18n::linguaAtual(), daSessao);
    // The combo shows the stored language again, not the refused choice.
    QCOMPARE(idioma->currentData().toString(), guardada);
    QCOMPARE(abas->tabText(0), t("gestao.config_tab_geral"));
    // The header's exit button is back in the session's language.
    QCOMPARE(janela.findChild<QPushButton *>("btnSair")->text(), t("header.sair"));
    // The map was updated too: its refresh button reads in the session's language.
    QVERIFY(botaoComTextoEm(janela.findChild<MesasWidget *>(), t("mesas.atualizar")));
}

// In one run a waiter, then a manager, then the waiter again: the catalogue's
// users tab is there only while the manager is logged in.
void TesteMainWindow::sairLongeDaBorda_data()
{
    // Three languages at two sizes, six rows; each row's language becomes the manager's own.
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("tamanho");
    for (const char *lingua : {"pt", "en", "nl"}) {
        QTest::addRow("%s 1024", lingua) << lingua << QSize(1024, 768);
        QTest::addRow("%s 1920", lingua) << lingua << QSize(1920, 1080);
    }
}

// The header's exit button, as drawn: "🔒  Afmelden" touched its border. On
// its middle rows, where the border is straight, what is drawn inside stays
// clear of it by the rounded corner's room on each side.
void TesteMainWindow::sairLongeDaBorda()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    BdTeste bd;
    // The manager's stored language is the row's, so the login makes it current.
    bd.exec("UPDATE utilizadores SET idioma = ? WHERE pin_code = ?", {lingua, VELMORANTE_PIN_GERENTE});
    MainWindow janela(bd.db());
    janela.resize(tamanho);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    // Sets Portuguese as the global language when the test ends, so later tests start from
    // Portuguese whatever this login made current.
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    auto *sair = janela.findChild<QPushButton *>("btnSair");
    QVERIFY(sair);
    QCOMPARE(sair->text(), t("header.sair"));
    QVERIFY(sair->isVisible());
    // A fixed 34 px height and at least 80 px of width in every language.
    QCOMPARE(sair->height(), 34);
    QVERIFY(sair->width() >= 80);
    const QImage imagem = sair->grab().toImage();
    // The reference colour is taken in the middle of the fourth row, above the text and inside the
    // border.
    const QColor fundo = imagem.pixelColor(imagem.width() / 2, 3); // above the text, inside the border
    int esquerda = imagem.width(), direita = -1;
    // Only rows 10 up to height minus 10 are scanned, rows 10 to 23 of the 34, where the rounded
    // corners no longer bend the border; the outermost column on each side, the border itself, is
    // skipped. A pixel whose summed red, green and blue difference from the reference exceeds 60
    // counts as drawn, and the leftmost and rightmost such columns bound the text and its icon.
    for (int y = 10; y < imagem.height() - 10; ++y) {
        for (int x = 1; x < imagem.width() - 1; ++x) {
            const QColor c = imagem.pixelColor(x, y);
            if (std::abs(c.red() - fundo.red()) + std::abs(c.green() - fundo.green()) + std::abs(c.blue() - fundo.blue()) > 60) {
                esquerda = std::min(esquerda, x);
                direita = std::max(direita, x);
            }
        }
    }
    QVERIFY2(direita >= 0, "nothing drawn");
    // The smaller of the two clear runs between the border and the drawing. In a 90 px button
    // drawn from column 8 to column 80, the left run is 7 and the right 90 - 2 - 80 = 8, so 7,
    // which passes the 5 px floor.
    const int folga = std::min(esquerda - 1, imagem.width() - 2 - direita);
    QVERIFY2(folga >= 5, qPrintable(QStringLiteral("%1 px from the border, %2 px wide").arg(folga).arg(sair->width())));
}

// A waiter's PIN, then the manager's, then the waiter's again in one window: the catalogue's
// fourth tab is present only for the manager.
void TesteMainWindow::abaUtilizadoresSegueCadaEntrada()
{
    BdTeste bd;
    // A second active POS user without the manager flag.
    bd.exec("INSERT INTO utilizadores (nome, pin_code, usa_pos, ativo, gestor_pos) VALUES ('Ana', '24680', 1, 1, 0)");
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, QSize(1024, 768)));
    const QList<QPair<QString, bool>> entradas{{QStringLiteral("24680"), false},
                                               {QStringLiteral(VELMORANTE_PIN_GERENTE), true},
                                               {QStringLiteral("24680"), false}};
    // Each entry is a PIN and whether that user manages; the catalogue is reopened after every
    // login.
    for (const auto &[pin, gere] : entradas) {
        entrarComPin(janela.findChild<LoginWidget *>(), pin);
        emit janela.findChild<MesasWidget *>()->irGestao();
        auto *catalogo = janela.findChild<GestaoWidget *>()->findChild<QPushButton *>("btnNavTabelas");
        QVERIFY(catalogo);
        catalogo->click();
        QCOMPARE(ecraAtual(janela), int(MainWindow::EcraTabelas));
        // Lets the tab bar lay out before its tab rectangles are read.
        QCoreApplication::processEvents();
        auto *abas = janela.findChild<TabelasWidget *>()->findChild<QTabWidget *>();
        QVERIFY(abas);
        QCOMPARE(abas->count(), 4);
        // The fourth tab is visible exactly when the logged-in user manages.
        QVERIFY2(abas->isTabVisible(3) == gere, qPrintable(pin));
        QVERIFY2(abas->tabBar()->tabRect(3).isValid() == gere, qPrintable(pin)); // given its place in the bar
        // Logs out between entries, so the next login starts from the login screen.
        janela.findChild<QPushButton *>("btnSair")->click();
        QCOMPARE(ecraAtual(janela), 0);
    }
    QCOMPARE(guiao.quantos(), 0);
}

void TesteMainWindow::intervaloSync_data()
{
    // Stored minutes paired with the expected timer interval in ms.
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("ms");
    // A missing, zero, negative or non-numeric value falls back to 5 minutes (300000 ms); "2"
    // gives 120000.
    QTest::newRow("ausente") << QString() << 300000;
    QTest::newRow("2") << "2" << 120000;
    QTest::newRow("0") << "0" << 300000;
    QTest::newRow("-3") << "-3" << 300000;
    QTest::newRow("abc") << "abc" << 300000;
    // Above 1440 minutes the interval is capped at one day, 86400000 ms, even for a value beyond
    // the range of a 32-bit int.
    QTest::newRow("5000 limitado a um dia") << "5000" << 1440 * 60000;
    QTest::newRow("enorme limitado a um dia") << "99999999" << 1440 * 60000;
    QTest::newRow("além de um inteiro limitado a um dia") << "99999999999" << 1440 * 60000;
}

void TesteMainWindow::intervaloSync()
{
    QFETCH(QString, valor);
    QFETCH(int, ms);
    BdTeste bd;
    configurarSync(bd, valor);
    MainWindow janela(bd.db());
    // Both timers are found by object name; they exist only while a link is configured, as
    // semSyncNadaCorre shows.
    auto *periodico = janela.findChild<QTimer *>("timerSync");
    auto *inicial = janela.findChild<QTimer *>("timerSyncInicial");
    QVERIFY(periodico && inicial);
    QCOMPARE(periodico->interval(), ms);
    QVERIFY(periodico->isActive());
    // The initial timer is a single shot at 5000 ms, whatever the stored interval.
    QCOMPARE(inicial->interval(), 5000);
    QVERIFY(inicial->isSingleShot());
    QVERIFY(janela.findChild<QPushButton *>("btnSync")->isEnabled());
}

// The window built with each read statement's step failing in turn: a link
// or an interval that could not be read schedules no automatic run, picks
// no default, and the header names the disk.
void TesteMainWindow::ligacaoSyncNaoLida()
{
    // The four config keys of the link, quoted as they appear in the failed statement's text.
    const QStringList chaves{"'sync_servidor_url'", "'sync_api_key'", "'sync_loja_id'", "'sync_intervalo_min'"};
    QStringList alcancadas;
    int passos = 0;
    // Run 0 has no fault and counts the statement steps the window's construction takes; runs 1 to
    // that count fail the k-th step. The k == 0 condition makes sure the counting run happens
    // before passos is known.
    for (int k = 0; k == 0 || k <= passos; ++k) {
        BdTeste bd;
        configurarSync(bd, "2");
        std::unique_ptr<MainWindow> janela;
        QString falhada;
        {
            // The fault lives only while the window is constructed and ends before any checks.
            PassosFalhados falha(k);
            janela = std::make_unique<MainWindow>(bd.db());
            if (k == 0)
                passos = falha.contados();
            falhada = falha.falhada();
        }
        auto *periodico = janela->findChild<QTimer *>("timerSync");
        auto *estado = janela->findChild<RotuloEncurtado *>("lblSyncStatus");
        QVERIFY(estado);
        if (k == 0) {
            // Without a fault the stored "2" gives a 120000 ms timer.
            QVERIFY(periodico && periodico->interval() == 120000);
            continue;
        }
        // Finds which link key the failed statement read, by its quoted key in the statement text.
        const auto chave = std::find_if(chaves.cbegin(), chaves.cend(),
                                        [&](const QString &c) { return falhada.contains(c); });
        if (chave == chaves.cend())
            continue; // another read of the window's: not this test's
        alcancadas << *chave;
        const QByteArray caso = QByteArray::number(k) + ": " + falhada.toUtf8() + " | " + estado->textoInteiro().toUtf8();
        // A link key that could not be read leaves no periodic timer at all, not one at a default
        // interval.
        QVERIFY2(!periodico, caso.constData());
        // The status label's full text names the disk failure.
        QVERIFY2(estado->textoInteiro().contains(t("header.sync_falhou_disco")), caso.constData());
    }
    // Every link key must have been the failed read in some run, so each read was really reached.
    for (const QString &chave : chaves)
        QVERIFY2(alcancadas.contains(chave), qPrintable(chave));
}

void TesteMainWindow::nomeDaLojaLidoNaConstrucao_data()
{
    QTest::addColumn<bool>("noFicheiro"); // or at a statement's step
    QTest::addColumn<int>("paginasEmCache"); // 0: SQLite's own
    // Faults at the file or at a statement's step, each with SQLite's own cache and with a single
    // page.
    QTest::newRow("ficheiro") << true << 0;
    QTest::newRow("ficheiro, cache de 1 página") << true << 1;
    QTest::newRow("passo") << false << 0;
    QTest::newRow("passo, cache de 1 página") << false << 1;
}

// The window built with each of its reads failing in turn, at the file or
// at a statement's step, with SQLite's cache and with one page: the header
// shows the shop's name as the store holds it, the one the start read whole,
// never a blank or the brand.
void TesteMainWindow::nomeDaLojaLidoNaConstrucao()
{
    QFETCH(bool, noFicheiro);
    QFETCH(int, paginasEmCache);
    const QString nome = QStringLiteral("Tasca do Zé — Largo da Sé");
    // Set before any BdTeste in the loop is built; the guard sets it back to 0 when the test ends.
    BdTeste::paginasEmCache(paginasEmCache);
    const auto cacheDoSQLite = qScopeGuard([] { BdTeste::paginasEmCache(0); });
    QStringList falhadas;
    int leituras = 0;
    // Run 0 counts the reads the window's construction makes; runs 1 to that count fail each one
    // in turn.
    for (int k = 0; k == 0 || k <= leituras; ++k) {
        BdTeste bd;
        bd.db()->configSet("loja_nome", nome);
        configurarSync(bd, "5");
        // AppFiscal::init reads the store before any fault, so the name is known whole at start.
        QVERIFY(AppFiscal::init(bd.db())); // the start's whole read
        QCOMPARE(AppFiscal::loja("nome"), nome);
        std::unique_ptr<MainWindow> janela;
        QString falhada;
        if (noFicheiro) {
            // The checkpoint moves the write-ahead log into the database file and truncates the
            // log, and shrink_memory frees SQLite's cache, so the window's reads go to the file
            // where LeiturasEmSequencia counts them.
            bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            bd.exec("PRAGMA shrink_memory");
            const LeiturasEmSequencia falha(bd.pasta(), k);
            janela = std::make_unique<MainWindow>(bd.db());
            if (k == 0)
                leituras = falha.contadas();
            falhada = falha.instrucao();
        } else {
            const PassosFalhados falha(k);
            janela = std::make_unique<MainWindow>(bd.db());
            if (k == 0)
                leituras = falha.contados();
            falhada = falha.falhada();
        }
        // Collects each failed statement for the reach check at the end.
        if (!falhada.isEmpty())
            falhadas << falhada;
        auto *rotulo = janela->findChild<RotuloEncurtado *>("lblNomeLoja");
        QVERIFY(rotulo);
        const QByteArray caso =
            QByteArray::number(k) + ": " + falhada.toUtf8() + " | «" + rotulo->textoInteiro().toUtf8() + "»";
        // Whatever read failed, the header shows the full name read at start.
        QVERIFY2(rotulo->textoInteiro() == nome, caso.constData());
    }
    QVERIFY(leituras > 0);
    // At least one run must have failed the read of 'loja_nome' itself.
    exigirAlcance(falhadas, {QStringLiteral("'loja_nome'")});
}

// The sync page says what the periodic timer does, also where the stored value is capped.
void TesteMainWindow::paginaDaGestaoMostraOIntervaloDoTemporizador()
{
    BdTeste bd;
    // 5000 minutes is above the one-day cap, so the timer runs every 1440 minutes.
    configurarSync(bd, "5000");
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    // The timer's interval converted to minutes; read before any login.
    const int minutos = janela.findChild<QTimer *>("timerSync")->interval() / 60000;
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    emit janela.findChild<MesasWidget *>()->irGestao();
    PaginasGestao::abrir(*janela.findChild<GestaoWidget *>(), GestaoWidget::PaginaSincronismo);
    QCOMPARE(minutos, 1440);
    // The page's text takes its minutes from the capped timer, not from the stored 5000.
    QCOMPARE(janela.findChild<GestaoWidget *>()->findChild<QLabel *>("lblUltimaSync")->text(),
             t("gestao.sync_nenhuma_sessao", {{"min", minutos}}));
}

void TesteMainWindow::execucaoAntesDaGestaoFicaNaPagina_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("execução bem sucedida") << true;
    QTest::newRow("execução falhada") << false;
}

// A run that ends before the management window is first opened is on its
// sync page once the window is built.
void TesteMainWindow::execucaoAntesDaGestaoFicaNaPagina()
{
    QFETCH(bool, ok);
    BdTeste bd;
    ServidorCentralTeste servidor; // without routes every request is refused
    if (ok) {
        servidor.responderJson("GET", "/api/sync/ping.php", {{"ok", true}});
        servidor.responderJson("GET", "/api/sync/pull.php?loja_id=1", {{"ok", true}});
    }
    configurarSync(bd, "5");
    // Points the link at the local test server.
    bd.db()->configSet("sync_servidor_url", servidor.url());
    // Marks the history as verified, as the empty-store row of
    // historicoPendenteDepoisDeUmaExecucao leaves it.
    bd.db()->configSet("sync_historico_verificado", "1");
    const QDateTime fim(QDate(2026, 3, 30), QTime(9, 15, 2));
    // Fixes the clock at the time the run is expected to end.
    Relogio::fixar(fim);
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    // invokeMethod by name reaches the private slot; the run completes before the management
    // screen exists.
    QMetaObject::invokeMethod(&janela, "sincronizarManualmente");
    QVERIFY(!janela.findChild<GestaoWidget *>());

    // Ten minutes later, so a stamp taken at login or at opening would differ from the run's end.
    Relogio::fixar(fim.addSecs(600));
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    emit janela.findChild<MesasWidget *>()->irGestao();
    auto *gestao = janela.findChild<GestaoWidget *>();
    PaginasGestao::abrir(*gestao, GestaoWidget::PaginaSincronismo);
    // The expected stamp is built from the run's end time and its result.
    const QString carimbo = GestaoWidget::carimboSincronizacao(fim, ok);
    QCOMPARE(gestao->findChild<QLabel *>("lblUltimaSync")->text(), carimbo);
    QCOMPARE(gestao->findChild<QLabel *>("lblSyncUltimaLinha")->text(),
             t("gestao.sync_ultima_prefixo", {{"valor", carimbo}}));
    // Neither row raised a dialog, the refused run included.
    QCOMPARE(guiao.quantos(), 0);
}

void TesteMainWindow::botaoSyncSoPerguntaSeAlgoEspera_data()
{
    // Whether the link is configured.
    QTest::addColumn<bool>("configurado");
    QTest::newRow("sem ligação: nem uma pergunta") << false;
    QTest::newRow("com ligação") << true;
}

// The clock's tick colours the sync button: it asks the database only while
// a link is configured, and then only whether a row waits, with the same
// work for one waiting row as for a thousand.
void TesteMainWindow::botaoSyncSoPerguntaSeAlgoEspera()
{
    QFETCH(bool, configurado);
    BdTeste bd;
    if (configurado)
        configurarSync(bd, "5");
    MainWindow janela(bd.db());
    // The probe records each statement run on the raw SQLite handle with the number of steps it
    // took.
    SondaSqlite sonda(bd.sql());
    // A tick's work: the steps its statements took.
    QStringList contagens;
    // One tick: invokes the clock slot, records any statement containing COUNT(, sums the steps of
    // all recorded statements, then clears the probe for the next tick.
    auto tique = [&] {
        QMetaObject::invokeMethod(&janela, "atualizarRelogio");
        int passos = 0;
        for (const SondaSqlite::Instrucao &i : sonda.instrucoes()) {
            if (i.sql.contains("COUNT(", Qt::CaseInsensitive))
                contagens << i.sql;
            passos += i.passos;
        }
        sonda.limpar();
        return passos;
    };
    auto verde = [&] { return janela.findChild<QPushButton *>("btnSync")->styleSheet().contains("#15803d"); };
    // The first tick may do one-off work; the second is the baseline with nothing waiting.
    const int primeiro = tique();
    const int segundo = tique();
    QCOMPARE(verde(), configurado);
    // A thousand documents inserted in one transaction; the probe is cleared afterwards so only
    // the tick's own statements count.
    bd.exec("BEGIN");
    for (int n = 1; n <= 1000; ++n)
        bd.exec("INSERT INTO docs (tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type) "
                "VALUES (1, 1, ?, '2026-01-01', '10:00:00', 'A', 'FS')", {n});
    bd.exec("COMMIT");
    sonda.limpar();
    const int terceiro = tique();
    // With rows waiting the button is no longer green.
    QVERIFY(!verde());
    // No tick ran a COUNT( statement, configured or not.
    QCOMPARE(contagens, QStringList());
    if (!configurado) {
        // Without a link the ticks run no statement steps at all.
        QCOMPARE(primeiro + segundo + terceiro, 0);
        return;
    }
    QVERIFY(primeiro > 0);
    const int semNadaPorEnviar = segundo;
    const int comMilPorEnviar = terceiro;
    // A thousand waiting rows must add fewer than 100 steps over the baseline, so the check stops
    // at the first waiting row.
    QVERIFY2(comMilPorEnviar - semNadaPorEnviar < 100,
             qPrintable(QStringLiteral("%1 → %2").arg(semNadaPorEnviar).arg(comMilPorEnviar)));
}

// Without a link configured neither sync timer exists, the sync button is disabled and the status
// is empty, while the clock's timer still runs.
void TesteMainWindow::semSyncNadaCorre()
{
    BdTeste bd;
    MainWindow janela(bd.db());
    QVERIFY(!janela.findChild<QTimer *>("timerSync"));
    QVERIFY(!janela.findChild<QTimer *>("timerSyncInicial"));
    QVERIFY(!janela.findChild<QPushButton *>("btnSync")->isEnabled());
    QVERIFY(janela.findChild<QLabel *>("lblSyncStatus")->text().isEmpty());
    QVERIFY(janela.findChild<QTimer *>("timerRelogio")->isActive());
}

// A tick that falls while a run waits for the server must not start a second run.
void TesteMainWindow::execucoesDeSyncNaoSeSobrepoem()
{
    BdTeste bd;
    configurarSync(bd, "5");
    MainWindow janela(bd.db());
    // The window's own sync client, whose completion signal marks the end of each run.
    auto *cliente = janela.findChild<WebSyncClient *>();
    auto *botao = janela.findChild<QPushButton *>("btnSync");
    int execucoes = 0;
    bool botaoDuranteExecucao = true;
    // On each completion: count the run, note the button's state, then ask for a periodic run from
    // inside the completion handler.
    connect(cliente, &WebSyncClient::sincronizacaoConcluida, &janela, [&] {
        ++execucoes;
        botaoDuranteExecucao = botao->isEnabled();
        QMetaObject::invokeMethod(&janela, "executarSyncPeriodico");
    });
    // The manual run completes within this call.
    QMetaObject::invokeMethod(&janela, "sincronizarManualmente");
    // One run: the periodic request made from the completion handler did not start another.
    QCOMPARE(execucoes, 1);
    // The button was disabled while the run was completing.
    QVERIFY(!botaoDuranteExecucao);
    // It is enabled again afterwards.
    QVERIFY(botao->isEnabled());
    QMetaObject::invokeMethod(&janela, "executarSyncPeriodico");
    // The next periodic request runs; the one made inside its own completion was refused too, so
    // the count is exactly two.
    QCOMPARE(execucoes, 2);
}

// The header shows the run's result, then, while the store's history is unconfirmed,
// asks the store server whether the store already has documents.
void TesteMainWindow::historicoPendenteDepoisDeUmaExecucao_data()
{
    QTest::addColumn<int>("docsNoServidor");
    QTest::addColumn<QString>("cabecalho");
    QTest::addColumn<QString>("verificado");

    // A store with twelve documents: the header shows history pending and the verified flag stays
    // empty.
    QTest::newRow("loja com documentos") << 12 << t("header.sync_historico_pendente") << "";
    // An empty store: the header shows the run's result with the numbering check's failure, since
    // no route for that check is set here, and the flag becomes "1".
    QTest::newRow("loja vazia") << 0
                                << QStringLiteral("⇅ ") + t("gestao.sync_enviado_ok", {{"n", 0}})
                                       + QStringLiteral(" — ⚠ ") + t("gestao.sync_verificacao_numeracao_falhou")
                                << "1";
}

void TesteMainWindow::historicoPendenteDepoisDeUmaExecucao()
{
    QFETCH(int, docsNoServidor);
    QFETCH(QString, cabecalho);
    QFETCH(QString, verificado);
    BdTeste bd;
    ServidorCentralTeste servidor;
    QJsonObject ping{{"ok", true}, {"loja", "Café Sol"}, {"docs_no_servidor", docsNoServidor}};
    servidor.responderJson("GET", "/api/sync/ping.php", ping);
    servidor.responderJson("GET", "/api/sync/pull.php?loja_id=1", {{"ok", true}});
    configurarSync(bd, "5");
    // Points the link at the local test server.
    bd.db()->configSet("sync_servidor_url", servidor.url());
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, QSize(1920, 1080))); // where the header has room for the whole text
    QMetaObject::invokeMethod(&janela, "sincronizarManualmente");
    // Two pings in each row: the run's own and the history question.
    QCOMPARE(servidor.rotasPedidas().count("GET /api/sync/ping.php"), 2);
    QCOMPARE(janela.findChild<QLabel *>("lblSyncStatus")->text(), cabecalho);
    // The verified flag as each row expects.
    QCOMPARE(bd.db()->configStr("sync_historico_verificado"), verificado);
}

// A tick that falls while the store link asks its questions starts no run:
// it would send this terminal's data before the operator has decided.
void TesteMainWindow::semExecucaoPeriodicaDuranteAsPerguntasDaLigacao()
{
    BdTeste bd;
    ServidorCentralTeste servidor;
    // Three documents on the server, so the link asks whether to restore before sending.
    servidor.responderJson("GET", "/api/sync/ping.php", {{"ok", true}, {"loja", "Café Sol"}, {"docs_no_servidor", 3}});
    servidor.responderJson("GET", "/api/sync/pull.php?loja_id=1", {{"ok", true}});
    configurarSync(bd, "5");
    bd.db()->configSet("sync_servidor_url", servidor.url());
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    janela.show();
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    emit janela.findChild<MesasWidget *>()->irGestao();
    int execucoes = 0;
    connect(janela.findChild<WebSyncClient *>(), &WebSyncClient::sincronizacaoConcluida, &janela,
            [&execucoes] { ++execucoes; });
    int execucoesNaPergunta = -1;
    // While the question is open: request a periodic run, record how many runs finished so far,
    // then answer No.
    guiao.seguinte([&](QDialog &d) {
        QMetaObject::invokeMethod(&janela, "executarSyncPeriodico");
        execucoesNaPergunta = execucoes;
        return GuiaoDialogos::clicarBotao(d, t("app.nao"));
    });
    // Opens the sync page, where the run-now button lives.
    PaginasGestao::abrir(*janela.findChild<GestaoWidget *>(), GestaoWidget::PaginaSincronismo);
    janela.findChild<GestaoWidget *>()->findChild<QPushButton *>("btnSyncAgora")->click();
    // The question names the store reported by the ping.
    QCOMPARE(guiao.ultimo().texto, t("gestao.sync_restaurar_pergunta", {{"loja", "Café Sol"}}));
    // The periodic request made during the question ran nothing.
    QCOMPARE(execucoesNaPergunta, 0);
    QCOMPARE(execucoes, 1); // Sync now's own run, once the question is answered
}

void TesteMainWindow::mensagemLongaMostraOQueCabe_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("chave");
    // Three languages by two of the longest messages, six rows.
    for (const char *lingua : {"pt", "en", "nl"})
        for (const char *chave : {"gestao.sync_bloqueado_erro", "gestao.sync_bloqueado_erro_numeracao"})
            QTest::addRow("%s %s", lingua, chave) << lingua << chave;
}

// A run's message longer than the header's room neither widens the window nor
// is cut short of its room: it shows as much as fits and ends in "…", at 1024
// px and again once the window is wider.
void TesteMainWindow::mensagemLongaMostraOQueCabe()
{
    QFETCH(QString, lingua);
    QFETCH(QString, chave);
    BdTeste bd;
    configurarSync(bd, "5");
    // The language is made global before the window is built.
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, QSize(1024, 768)));
    const QString completo = QStringLiteral("⚠ ") + t(chave);
    // Emits a failed run with the message minus its two-character "⚠ " prefix; the header shows it
    // with the prefix again, which is what completo holds.
    emit janela.findChild<WebSyncClient *>()->sincronizacaoConcluida(false, completo.mid(2));
    auto *estado = janela.findChild<QLabel *>("lblSyncStatus");
    auto verificar = [&](const QSize &tamanho) {
        const QString mostrado = estado->text();
        const QString onde = QStringLiteral("%1 px: '%2'").arg(tamanho.width()).arg(mostrado);
        // What is shown fits inside the label's room for text.
        QVERIFY2(estado->fontMetrics().horizontalAdvance(mostrado) <= estado->width() - emVoltaDoTexto(estado),
                 qPrintable(onde));
        // A message that fits whole needs no more checks.
        if (mostrado == completo)
            return;
        QVERIFY2(mostrado.endsWith(QStringLiteral("…")), qPrintable(onde));
        // Without the trailing "…" the rest must be a non-empty start of the full message.
        const QString parte = mostrado.chopped(1);
        QVERIFY2(!parte.isEmpty() && completo.startsWith(parte), qPrintable(onde));
        // One more character plus "…" would no longer fit, so the label is filled as far as it can
        // be.
        const QString umMais = completo.left(parte.size() + 1) + QStringLiteral("…");
        QVERIFY2(estado->fontMetrics().horizontalAdvance(umMais) > estado->width() - emVoltaDoTexto(estado),
                 qPrintable(onde));
    };
    // The long message does not widen the window beyond 1024 px.
    QVERIFY(janela.minimumSizeHint().width() <= 1024);
    verificar(QSize(1024, 768));
    // The test only means something if the message is really shortened at 1024 px.
    QVERIFY2(estado->text() != completo, "the longest messages do not fit at 1024 px");
    const int mostradoAntes = estado->text().size();
    // A wider window, laid out by the event loop before the next check.
    janela.setGeometry(0, 0, 1920, 1080);
    QCoreApplication::processEvents();
    verificar(QSize(1920, 1080));
    // The wider header shows more characters than before.
    QVERIFY(estado->text().size() > mostradoAntes);
}

void TesteMainWindow::nomeDaLojaEntreEspacosIguais_data()
{
    QTest::addColumn<QString>("mensagem");
    // With no message at all, or a short one.
    QTest::newRow("sem mensagem") << QString();
    QTest::newRow("mensagem curta") << QStringLiteral("OK");
}

// The status takes only the room its message needs, so the store's name stays
// centred between the brand and the status, as when no message was shown.
void TesteMainWindow::nomeDaLojaEntreEspacosIguais()
{
    QFETCH(QString, mensagem);
    BdTeste bd;
    // Written straight into the config table.
    bd.exec("INSERT OR REPLACE INTO config (chave, valor) VALUES ('loja_nome', 'Loja 1')");
    configurarSync(bd, "5");
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, QSize(1024, 768)));
    // A null message means no run was reported.
    if (!mensagem.isNull())
        emit janela.findChild<WebSyncClient *>()->sincronizacaoConcluida(true, mensagem);
    QCoreApplication::processEvents();
    QLabel *versao = nullptr;
    // The version label is found by its text.
    for (QLabel *l : janela.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("V:0.01Beta"))
            versao = l;
    QVERIFY(versao);
    auto *nome = janela.findChild<QLabel *>("lblNomeLoja");
    auto *estado = janela.findChild<QLabel *>("lblSyncStatus");
    // A shown message carries the "⇅ " prefix of a successful run.
    QCOMPARE(estado->text(), mensagem.isNull() ? QString() : QStringLiteral("⇅ ") + mensagem);
    // The gap from the version label to the name and the gap from the name to the status must be
    // within 2 px of each other.
    const int esquerda = nome->geometry().left() - versao->geometry().right();
    const int direita = estado->geometry().left() - nome->geometry().right();
    QVERIFY2(qAbs(esquerda - direita) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(esquerda).arg(direita)));
    // Its 12 px right margin and the label's own few pixels around the text.
    QVERIFY2(estado->width() <= estado->fontMetrics().horizontalAdvance(estado->text()) + 12 + 10,
             qPrintable(QString::number(estado->width())));
}

void TesteMainWindow::nomeEEstadoRepartemOCabecalho_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("mensagem"); // a translation key, or the message itself
    // The texts used by the "de 150" rows: one with spaces, one run together.
    const QString longoComEspacos = LarguraEcra::textoLongo(150, true);
    const QString longoCorrido = LarguraEcra::textoLongo(150, false);
    // Three languages by two sizes by seven name and message cases, 42 rows.
    for (const char *lingua : {"pt", "en", "nl"}) {
        for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
            const auto linha = [&](const char *caso, const QString &nome, const QString &mensagem) {
                QTest::addRow("%s, %s %d", caso, lingua, tamanho.width()) << lingua << tamanho << nome << mensagem;
            };
            linha("nome curto, erro curto", QStringLiteral("Café Central"), QStringLiteral("Connection refused"));
            linha("nome curto, erro longo", QStringLiteral("Café Central"), "gestao.sync_bloqueado_erro_numeracao");
            linha("nome curto, erro de 150", QStringLiteral("Café Central"), longoComEspacos);
            linha("nome de 150, erro curto", longoComEspacos, "gestao.sync_verificacao_numeracao_falhou");
            linha("nome corrido de 150, erro curto", longoCorrido, "gestao.sync_verificacao_numeracao_falhou");
            linha("nome de 150, erro longo", longoComEspacos, "gestao.sync_bloqueado_erro");
            linha("nome corrido de 150, erro de 150", longoCorrido, longoComEspacos);
        }
    }
}

// The store's name and a synchronisation message share the header's room:
// a text that fits half of it shows whole, neither is shortened to nothing,
// and no room stays empty around them while either is shortened.
void TesteMainWindow::nomeEEstadoRepartemOCabecalho()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    QFETCH(QString, nome);
    QFETCH(QString, mensagem);
    BdTeste bd;
    bd.db()->configSet("loja_nome", nome);
    configurarSync(bd, "5");
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&bd] { I18n::definirIdiomaGlobal(bd.db(), QStringLiteral("pt")); });
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, tamanho));
    // Strings starting with "gestao." are translation keys; any other string is the message
    // itself.
    const QString texto = mensagem.startsWith(QStringLiteral("gestao.")) ? t(mensagem) : mensagem;
    emit janela.findChild<WebSyncClient *>()->sincronizacaoConcluida(false, texto);
    QCoreApplication::processEvents();

    QLabel *versao = nullptr;
    for (QLabel *l : janela.findChildren<QLabel *>())
        if (l->text() == QStringLiteral("V:0.01Beta"))
            versao = l;
    auto *rotuloNome = janela.findChild<QLabel *>("lblNomeLoja");
    auto *estado = janela.findChild<QLabel *>("lblSyncStatus");
    auto *botaoSync = janela.findChild<QPushButton *>("btnSync");
    QVERIFY(versao && rotuloNome && estado && botaoSync);
    // A failed run's message shows with the "⚠ " prefix.
    const QString estadoInteiro = QStringLiteral("⚠ ") + texto;
    // Width a label needs to show a string whole: the text's advance plus the label's own margin
    // around it.
    const auto inteira = [&](QLabel *l, const QString &s) {
        return l->fontMetrics().horizontalAdvance(s) + emVoltaDoTexto(l);
    };
    // The room between the version label and the sync button, less 1 px and three 6 px spacings.
    // With the version ending at 200 and the button starting at 900, the room is 900 - 200 - 1 -
    // 18 = 681 and half of it 340.
    const int sala = botaoSync->geometry().left() - versao->geometry().right() - 1 - 3 * 6;
    const int metade = sala / 2;
    const QString onde = QStringLiteral("room %1; name %2 of %3 '%4'; status %5 of %6 '%7'")
                             .arg(sala).arg(rotuloNome->width()).arg(inteira(rotuloNome, nome))
                             .arg(rotuloNome->text().left(20)).arg(estado->width())
                             .arg(inteira(estado, estadoInteiro)).arg(estado->text().left(20));
    const bool nomeInteiro = rotuloNome->text() == nome;
    const bool estadoCompleto = estado->text() == estadoInteiro;
    // Each text is either whole or ends in "…".
    QVERIFY2(nomeInteiro || rotuloNome->text().endsWith(QStringLiteral("…")), qPrintable(onde));
    QVERIFY2(estadoCompleto || estado->text().endsWith(QStringLiteral("…")), qPrintable(onde));
    // What is shown fits where the label draws it: nothing cut at its edge.
    for (QLabel *l : {rotuloNome, estado})
        QVERIFY2(inteira(l, l->text()) <= l->width(), qPrintable(onde));
    // A text that fits half the room shows whole.
    QVERIFY2(nomeInteiro || inteira(rotuloNome, nome) > metade, qPrintable(onde));
    QVERIFY2(estadoCompleto || inteira(estado, estadoInteiro) > metade, qPrintable(onde));
    // A shortened one keeps at least half, or all the other leaves.
    for (QLabel *l : {rotuloNome, estado}) {
        // The other label of the pair.
        const QLabel *outro = l == rotuloNome ? estado : rotuloNome;
        const bool cortado = l->text() != (l == rotuloNome ? nome : estadoInteiro);
        // A shortened label keeps at least half the room, or everything the other label leaves,
        // less 1 px.
        if (cortado)
            QVERIFY2(l->width() >= std::min(metade, sala - outro->width()) - 1, qPrintable(onde));
    }
    // Side by side, inside the room, and nothing empty around them while
    // either is shortened.
    QVERIFY2(rotuloNome->geometry().left() > versao->geometry().right(), qPrintable(onde));
    QVERIFY2(estado->geometry().left() > rotuloNome->geometry().right(), qPrintable(onde));
    QVERIFY2(estado->geometry().right() < botaoSync->geometry().left(), qPrintable(onde));
    // While either is shortened, the two together fill the room to within 2 px.
    if (!nomeInteiro || !estadoCompleto)
        QVERIFY2(rotuloNome->width() + estado->width() >= sala - 2, qPrintable(onde));
    // The name, shortened one letter at a time, fills its label to the "…".
    if (!nomeInteiro) {
        const int mostrado = inteira(rotuloNome, rotuloNome->text());
        // The shortened name fills its label to within twice the font's widest glyph.
        QVERIFY2(mostrado >= rotuloNome->width() - 2 * rotuloNome->fontMetrics().maxWidth(), qPrintable(onde));
    }
    // Neither text makes the window ask for more than the row's width.
    QVERIFY(janela.minimumSizeHint().width() <= tamanho.width());
}

void TesteMainWindow::entradaNaLinguaAtual_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::newRow("en") << "en";
    QTest::newRow("nl") << "nl";
    QTest::newRow("pt") << "pt";
}

// After a log-out the login screen shows every text in the language then
// current (the last operator's), and the header's exit button reads whole in
// its 80 px, or the more its text needs, in that language too.
void TesteMainWindow::entradaNaLinguaAtual()
{
    QFETCH(QString, lingua);
    BdTeste bd;
    // Every row sets the manager's own language.
    bd.exec("UPDATE utilizadores SET idioma = ? WHERE pin_code = '" VELMORANTE_PIN_GERENTE "'", {lingua});
    MainWindow janela(bd.db());
    janela.show();
    auto *botaoSair = janela.findChild<QPushButton *>("btnSair");
    QCOMPARE(botaoSair->text(), t("header.sair"));
    auto *login = janela.findChild<LoginWidget *>();
    entrarComPin(login, VELMORANTE_PIN_GERENTE);
    // Logging out keeps the last operator's language current.
    botaoSair->click();
    QCOMPARE(ecraAtual(janela), 0);
    QCOMPARE(I18n::linguaAtual(), lingua);

    QStringList textos;
    // Gathers texts from the login widget and from the PIN panel, since the panel is not among the
    // login widget's children.
    for (QWidget *parte : {static_cast<QWidget *>(login), painelPin(login)}) {
        for (QLabel *l : parte->findChildren<QLabel *>())
            textos << l->text();
        for (QPushButton *b : parte->findChildren<QPushButton *>())
            textos << b->text();
    }
    // Each of these keys must show in full, in the current language.
    for (const char *chave : {"login.bio_titulo", "login.leitor_indisponivel", "login.subtitulo", "login.entrar",
                              "login.fechar_app"})
        QVERIFY2(textos.contains(t(chave)), chave);
    QCOMPARE(botaoSair->text(), t("header.sair"));
    // At least 80 px wide, or the more its text needs.
    QVERIFY(botaoSair->width() >= 80);
    // The advance of the button's text in its own font.
    const int largura = botaoSair->fontMetrics().horizontalAdvance(botaoSair->text());
    // inside its 1 px border, clear of its 6 px corners
    QVERIFY2(largura <= botaoSair->width() - 2 * 7, qPrintable(QString::number(largura)));
}

// The window-wide button style must not push the bottom bar's buttons out of the bar.
void TesteMainWindow::barraDoMapaCabeNaBarra()
{
    BdTeste bd;
    MainWindow janela(bd.db());
    janela.resize(1024, 768);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    QCoreApplication::processEvents();
    // After the login with the window-wide style applied.
    auto *mapa = janela.findChild<MesasWidget *>();
    // Each bar button is found by its translated text; it must lie inside its parent's rect and
    // keep a 38 px height.
    for (const char *chave : {"nav.balcao", "nav.caixa", "nav.gestao", "nav.mesas"}) {
        QPushButton *b = nullptr;
        for (QPushButton *candidato : mapa->findChildren<QPushButton *>())
            if (candidato->text() == t(chave))
                b = candidato;
        QVERIFY2(b, chave);
        QVERIFY2(b->parentWidget()->rect().contains(b->geometry()), chave);
        QCOMPARE(b->height(), 38);
    }

    // The management window's bar has the same guard against the window-wide minimum.
    emit mapa->irGestao();
    // Lets the management screen built by the signal lay out before it is measured.
    QCoreApplication::processEvents();
    auto *gestao = janela.findChild<GestaoWidget *>();
    QVERIFY(gestao);
    // The management bar's buttons, found by object name, get the same check.
    for (const char *nome : {"btnNavDocumentos", "btnNavTabelas", "btnNavRelatorios", "btnNavSincronismo",
                             "btnNavConfiguracoes"}) {
        auto *b = gestao->findChild<QPushButton *>(nome);
        QVERIFY2(b, nome);
        QVERIFY2(b->parentWidget()->rect().contains(b->geometry()), nome);
        QCOMPARE(b->height(), 38);
    }
}

void TesteMainWindow::dialogosAbaixoDoCabecalho_data()
{
    // Two sizes by four dialog kinds, eight rows.
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<int>("tipo");
    // The names follow tipo: 0 cash register, 1 amount with reason, 2 cash slip, 3 receipt.
    const char *nomes[] = {"caixa", "valor com motivo", "talao de caixa", "recibo"};
    for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)})
        for (int tipo = 0; tipo < 4; ++tipo)
            QTest::addRow("%dx%d %s", tamanho.width(), tamanho.height(), nomes[tipo]) << tamanho << tipo;
}

// The cash and receipt dialogs open over the screens, never over the header.
void TesteMainWindow::dialogosAbaixoDoCabecalho()
{
    QFETCH(QSize, tamanho);
    QFETCH(int, tipo);
    BdTeste bd;
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, tamanho));
    QWidget *ecras = janela.findChild<QStackedWidget *>();
    // The screens' area in global coordinates, the same coordinates a dialog's frame uses.
    const QRect area(ecras->mapToGlobal(QPoint(0, 0)), ecras->size());
    // The screens start at least 52 px from the top, below the header.
    QVERIFY(area.top() >= 52);

    // As in the program, the pad and the slip belong to the cash register dialog.
    CaixaDialog caixa(bd.db(), 1, "Ana", &janela);
    // Kind 0 is a second cash dialog on the window; kinds 1 and 2 hang off the cash dialog; kind 3
    // is a receipt on the window with no items and an empty sale result.
    std::unique_ptr<QDialog> dialogo;
    if (tipo == 0)
        dialogo = std::make_unique<CaixaDialog>(bd.db(), 1, "Ana", &janela);
    else if (tipo == 1)
        dialogo = std::make_unique<CaixaValorDialog>("Saída", "Valor e motivo", true, &caixa, false);
    else if (tipo == 2)
        dialogo = std::make_unique<CaixaReciboDialog>(1, "Ana", "14/03/2026 09:00:00", 50.0, &caixa);
    else
        dialogo = std::make_unique<ReceiptDialog>("Mesa 1", "Ana", QList<ItemComanda>(), VendaResult(), &janela);
    dialogo->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialogo.get()));
    QCoreApplication::processEvents();
    // The dialog's frame, decoration included, must lie wholly inside the screens' area.
    QVERIFY2(area.contains(dialogo->frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4").arg(dialogo->x()).arg(dialogo->y()).arg(dialogo->width()).arg(dialogo->height())));
}

void TesteMainWindow::tamanhosDosTiles_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// Under the window-wide style: the table tiles keep the height they ask for,
// and the six family columns share the width equally however long a name is.
void TesteMainWindow::tamanhosDosTiles()
{
    QFETCH(QSize, tamanho);
    BdTeste bd;
    criarCatalogo(bd);
    GuiaoDialogos guiao;
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, tamanho));
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    QCoreApplication::processEvents();
    const QList<TileMesa *> mesas = janela.findChild<MesasWidget *>()->findChildren<TileMesa *>();
    QVERIFY(!mesas.isEmpty());
    // Every visible table tile is 110 px high.
    for (const TileMesa *mesa : mesas)
        if (mesa->isVisible())
            QCOMPARE(mesa->height(), 110);

    // Opens the order screen on the map's first table.
    janela.abrirComanda(mesas.constFirst()->mesaId(), mesas.constFirst()->mesaNome());
    QCoreApplication::processEvents();
    auto *comanda = janela.findChild<ComandaWidget *>();
    QList<QWidget *> familias;
    // Only visible tiles of the order screen count.
    for (QWidget *w : comanda->findChildren<QWidget *>("tile"))
        if (w->isVisible())
            familias.append(w);
    // The seven families created by criarCatalogo.
    QCOMPARE(familias.size(), 7);
    // Sorted by row, then by column, into reading order.
    std::sort(familias.begin(), familias.end(), [](QWidget *a, QWidget *b) {
        return std::make_pair(a->y(), a->x()) < std::make_pair(b->y(), b->x());
    });
    // Six in the first row, one below in the first column, all of one width.
    for (int i = 0; i < familias.size(); ++i) {
        QVERIFY2(qAbs(familias.at(i)->width() - familias.at(0)->width()) <= 1,
                 qPrintable(QString("column %1: %2 px, first %3 px").arg(i % 6).arg(familias.at(i)->width())
                                .arg(familias.at(0)->width())));
        // And every family tile is 160 px high.
        QCOMPARE(familias.at(i)->height(), 160);
    }
    // The seventh tile starts the second row under the first.
    QCOMPARE(familias.at(6)->x(), familias.at(0)->x());
    QLabel *nomeLongo = nullptr;
    // The second tile in reading order must hold the long name.
    for (QLabel *nome : familias.at(1)->findChildren<QLabel *>())
        if (nome->text() == QStringLiteral("Sobremesas e doçaria regional"))
            nomeLongo = nome;
    QVERIFY(nomeLongo);
    // The long name wraps inside its tile rather than widening it.
    QVERIFY(nomeLongo->wordWrap() && nomeLongo->width() < familias.at(1)->width());
}

void TesteMainWindow::textosInteirosNosEcras_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("tamanho");
    // Three languages at two sizes, six rows.
    for (const char *lingua : {"pt", "en", "nl"})
        for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)})
            QTest::addRow("%s %dx%d", lingua, tamanho.width(), tamanho.height()) << lingua << tamanho;
}

// Every button and one-line label of the screens and of every page and tab of
// the management and catalogue windows shows its text whole, in each language.
void TesteMainWindow::textosInteirosNosEcras()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, tamanho);
    BdTeste bd;
    criarCatalogo(bd);
    // Every user's language and the global language are set, so the login screen already reads in
    // the row's language.
    bd.exec("UPDATE utilizadores SET idioma = ?", {lingua});
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    MainWindow janela(bd.db());
    QVERIFY(mostrarEm(janela, tamanho));
    // The login screen is checked before any login, each report tagged with its place.
    QStringList cortados = textosCortados(&janela, QStringLiteral("login"));
    entrarComPin(janela.findChild<LoginWidget *>(), VELMORANTE_PIN_GERENTE);
    QCoreApplication::processEvents();
    // Lets pending layout run, then adds the cut texts of the current state under the given place
    // name.
    auto fotografar = [&](const QString &onde) {
        QCoreApplication::processEvents();
        cortados += textosCortados(&janela, onde);
    };
    fotografar(QStringLiteral("mapa"));
    // Opens the order screen on the counter, table 0.
    emit janela.findChild<MesasWidget *>()->mesaSelecionada(0, QStringLiteral("Balcão"));
    fotografar(QStringLiteral("comanda"));
    emit janela.findChild<MesasWidget *>()->irGestao();
    auto *gestao = janela.findChild<GestaoWidget *>();
    // Each of the four management pages is opened and checked in turn.
    for (const auto pagina : {GestaoWidget::PaginaDocumentos, GestaoWidget::PaginaSincronismo,
                              GestaoWidget::PaginaRelatorios, GestaoWidget::PaginaConfiguracoes}) {
        PaginasGestao::abrir(*gestao, pagina);
        fotografar(QStringLiteral("gestão %1").arg(int(pagina)));
    }
    // Steps through the tabs of every tab widget under the given window, checking after each
    // switch; a hidden tab widget is skipped.
    auto percorrerAbas = [&](QWidget *janelaAbas, const QString &nome) {
        for (QTabWidget *abas : janelaAbas->findChildren<QTabWidget *>()) {
            for (int i = 0; abas->isVisible() && i < abas->count(); ++i) {
                abas->setCurrentIndex(i);
                fotografar(QStringLiteral("%1 '%2'").arg(nome, abas->tabText(i)));
            }
        }
    };
    percorrerAbas(gestao, QStringLiteral("configurações"));
    // Opens the catalogue screen so its tabs can be walked too.
    emit gestao->irTabelas();
    percorrerAbas(janela.findChild<TabelasWidget *>(), QStringLiteral("tabelas"));
    // The same cut text seen in several places is reported once.
    cortados.removeDuplicates();
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TesteMainWindow)
#include "tst_MainWindow.moc"
