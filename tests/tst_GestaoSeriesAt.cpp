/*
 * Tests the AT certificate setup and the AT series dialog of GestaoWidget by scripting every
 * dialog the widget opens. Each test builds a Loja, a throwaway SQLite store in a temporary
 * folder, and queues actions on a GuiaoDialogos before calling a widget slot. The queued actions
 * answer each dialog in the order it opens. The title, text and icon of each dialog are recorded
 * and checked afterwards. SQLite triggers added at run time force chosen writes to fail, to prove
 * that a save changes all or nothing. init fixes the clock for each test and cleanup releases it.
 */
#include "CapturaLog.h"
#include "DatabaseManager.h"
#include "FalhaSqlite.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "MainWindow.h"
#include "PainelTeste.h"
#include "PassosFalhados.h"
#include "PastaTeste.h"
#include "Relogio.h"
#include "TextosInteiros.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The certificate password the tests type in; database files, log lines and dialog texts are
// searched for it to prove it is never kept or shown as typed.
const QString SENHA = QStringLiteral("Segr3do!pfx-7Q");

// A store laid out as installed: the database in "data", so that the secret
// key lands in the sibling "chaves" folder of this test's own folder.
class Loja
{
public:
    // The folder comes from PastaTeste::modelo(); a failed connection aborts the run, so no test
    // goes on without a database.
    Loja()
        : m_pasta(PastaTeste::modelo())
    {
        // The database path is data/loja.sqlite, so this folder must exist before conectarSqlite
        // runs.
        QDir(m_pasta.path()).mkpath(QStringLiteral("data"));
        if (!m_db.conectarSqlite(caminhoDb()))
            qFatal("Loja: %s", qPrintable(m_db.ultimoErro()));
        // One-byte files named as the certificate and public key, so the file pickers can return
        // paths that exist; their content is only the byte "x".
        for (const char *nome : {"cert.pfx", "ChavePublicaAT.cer"}) {
            QFile f(ficheiro(QString::fromLatin1(nome)));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
    }
    // The pointer is to a member, so it is valid only while this Loja lives.
    DatabaseManager *db() { return &m_db; }
    // The series to register and the AT service's credentials stored.
    void prepararRegisto()
    {
        criarSeries();
        // These three config keys are among those registarComLeituraFalhada expects its failed
        // reads to have reached.
        m_db.configSet("at_utilizador", "123456789/1");
        m_db.configSet("at_password_enc", "c2VncmVkbw==");
        m_db.configSet("qwwcub_jxl_t3", "Y2hhdmU=");
    }
    QString caminhoDb() const { return m_pasta.filePath(QStringLiteral("data/loja.sqlite")); }
    // certificadoGuardadoProtegido checks that DatabaseManager::caminhoChaveSegredos() returns
    // this same path.
    QString caminhoChave() const { return m_pasta.filePath(QStringLiteral("chaves/segredos.chave")); }
    QString ficheiro(const QString &nome) const { return m_pasta.filePath(nome); }

    // Binds the values positionally, in list order, and returns the first column of the first row;
    // on a failed statement or no row it warns and returns an invalid QVariant, whose toInt() is
    // 0.
    QVariant valor(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q(m_db.ligacao());
        q.prepare(sql);
        for (const QVariant &v : valores)
            q.addBindValue(v);
        if (!q.exec() || !q.next()) {
            qWarning("Loja: %s", qPrintable(q.lastError().text()));
            return {};
        }
        return q.value(0);
    }
    // Failures only warn, so a broken setup statement shows up later as a failed comparison rather
    // than stopping the test.
    void exec(const QString &sql)
    {
        QSqlQuery q(m_db.ligacao());
        if (!q.exec(sql))
            qWarning("Loja: %s", qPrintable(q.lastError().text()));
    }
    // Tests whether the row exists, not its value, so a key stored with an empty value still
    // counts as written.
    bool temConfig(const QString &chave)
    {
        return valor(QStringLiteral("SELECT COUNT(*) FROM config WHERE chave = ?"), {chave}).toInt() > 0;
    }
    QString config(const QString &chave) { return m_db.configStr(chave); }
    // Three series as the sale writer registers them.
    void criarSeries()
    {
        // The table is ensured first so the insert has somewhere to go; ids follow insert order,
        // so dialog rows 0, 1 and 2 are expected to be FS, FR and CM.
        m_db.garantirSeriesAt();
        exec("INSERT INTO series_at (tipo_doc, doc_type, doc_serie, posto, cod_validacao, ano, ativa) VALUES "
             "(1, 'FS', '260101A', 1, 'FA12FA1', 2026, 1), "
             "(2, 'FR', '260101A', 1, 'OLDCOD2', 2026, 1), "
             "(10, 'CM', '260101A', 1, 'OLDCOD3', 2026, 1)");
    }
    // doc_type, code and flag of every series, in id order.
    QStringList series()
    {
        // Each entry reads like "FS|FA12FA1|1"; the query's result is not checked, so a failure
        // yields an empty list.
        QStringList linhas;
        QSqlQuery q(m_db.ligacao());
        q.exec(QStringLiteral("SELECT doc_type, cod_validacao, ativa FROM series_at ORDER BY id"));
        while (q.next())
            linhas << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
        return linhas;
    }

private:
    // Declared before m_db, so the folder exists when the database connects, and the database is
    // destroyed before the folder is removed.
    QTemporaryDir m_pasta;
    DatabaseManager m_db;
};

// Answers the next QInputDialog as if the text were typed and OK pressed; when eco is given, it
// first records the echo mode the dialog asked for.
GuiaoDialogos::Acao escreverPassword(const QString &texto, QLineEdit::EchoMode *eco = nullptr)
{
    return GuiaoDialogos::noDialogo<QInputDialog>([texto, eco](QInputDialog &pedido) {
        if (eco)
            *eco = pedido.textEchoMode();
        pedido.setTextValue(texto);
        return int(QDialog::Accepted);
    });
}

// The series dialog: `passo` edits its table, then it closes with `resultado`.
GuiaoDialogos::Acao noDialogoDeSeries(std::function<void(QTableWidget &)> passo, int resultado)
{
    // Without a table it rejects, so the test fails on its later checks instead of calling passo
    // on nothing.
    return [passo, resultado](QDialog &d) {
        auto *tabela = d.findChild<QTableWidget *>();
        if (!tabela) {
            qWarning("the series dialog has no table");
            return int(QDialog::Rejected);
        }
        passo(*tabela);
        return resultado;
    };
}

// Column 5 holds the active checkbox inside a container widget, hence the findChild.
QCheckBox *caixaAtiva(QTableWidget &tabela, int linha)
{
    return tabela.cellWidget(linha, 5)->findChild<QCheckBox *>();
}

// Column 6 holds the Register button inside a container widget.
QPushButton *botaoRegistar(QTableWidget &tabela, int linha)
{
    return tabela.cellWidget(linha, 6)->findChild<QPushButton *>();
}

// Queues, in the order the certificate flow opens them, the pfx picker, the password input, the
// public key picker and the closing OK box, then starts the flow.
void configurarCertificado(GestaoWidget &janela, GuiaoDialogos &guiao, Loja &loja, const QString &senha)
{
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(loja.ficheiro("cert.pfx")));
    guiao.seguinte(escreverPassword(senha));
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(loja.ficheiro("ChavePublicaAT.cer")));
    guiao.clicar(t("app.ok"));
    janela.configurarCertificadoAtClicado();
}
} // namespace

class TesteGestaoSeriesAt : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linhaDeEstado_data();
    void linhaDeEstado();
    void certificadoGuardadoProtegido();
    void certificadoCanceladoNadaEscreve_data();
    void certificadoCanceladoNadaEscreve();
    void certificadoTudoOuNada();
    void passwordEmClaroProtegidaNaLeitura();
    void seriesGuardadas();
    void seriesUmaLinhaFalhaNenhumaMuda();
    void seriesCanceladoNadaMuda();
    void semSeries();
    void dialogoDeSeries();
    void botoesRegistarInteiros_data();
    void botoesRegistarInteiros();
    void registarParaAntesDoServico_data();
    void registarParaAntesDoServico();
    void registarComLeituraFalhada();
    void capturas_data();
    void capturas();
};

// A fixed instant gives every test the same time; cleanup releases it so nothing after the test
// keeps the fixed clock.
void TesteGestaoSeriesAt::init()
{
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
}

void TesteGestaoSeriesAt::cleanup()
{
    Relogio::libertar();
}

// An empty stored password selects the missing-credentials text; any stored password selects the
// OK text with the user filled in, even an empty user.
void TesteGestaoSeriesAt::linhaDeEstado_data()
{
    QTest::addColumn<QString>("passwordEnc");
    QTest::addColumn<QString>("utilizador");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("sem credenciais") << "" << "123456789/1" << t("gestao.config_util_at_credenciais_falta");
    QTest::newRow("com credenciais")
        << "c2VncmVkbw==" << "123456789/1" << t("gestao.config_util_at_credenciais_ok", {{"utilizador", "123456789/1"}});
    QTest::newRow("credenciais sem utilizador")
        << "c2VncmVkbw==" << "" << t("gestao.config_util_at_credenciais_ok", {{"utilizador", ""}});
}

void TesteGestaoSeriesAt::linhaDeEstado()
{
    QFETCH(QString, passwordEnc);
    QFETCH(QString, utilizador);
    QFETCH(QString, esperado);
    Loja loja;
    loja.db()->configSet("at_password_enc", passwordEnc);
    loja.db()->configSet("at_utilizador", utilizador);
    GestaoWidget janela(loja.db());
    janela.atualizarStatusCredenciaisAt(); // no label yet: nothing to fill
    QLabel *estado = janela.construirStatusCredenciaisAt();
    QCOMPARE(estado->text(), QString());
    janela.atualizarStatusCredenciaisAt();
    QCOMPARE(estado->text(), esperado);
    // When the expected text holds "()", the empty user must leave the text ending in "().", with
    // nothing after the empty placeholder.
    if (esperado.contains("()"))
        QVERIFY(esperado.endsWith("()."));
    delete estado;
}

void TesteGestaoSeriesAt::certificadoGuardadoProtegido()
{
    Loja loja;
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    CapturaLog log;
    // Starts as Normal so the later check proves the dialog itself asked for Password.
    QLineEdit::EchoMode eco = QLineEdit::Normal;
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(loja.ficheiro("cert.pfx")));
    guiao.seguinte(escreverPassword(SENHA, &eco));
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(loja.ficheiro("ChavePublicaAT.cer")));
    guiao.clicar(t("app.ok"));
    janela.configurarCertificadoAtClicado();

    QCOMPARE(eco, QLineEdit::Password);
    // Four recorded dialogs: the two pickers, the password input and the closing OK box.
    QCOMPARE(guiao.quantos(), 4);
    QCOMPARE(guiao.registos().at(0).titulo, t("fis.at_ws_config_titulo"));
    QCOMPARE(guiao.registos().at(2).titulo, t("fis.at_ws_config_chave_publica"));
    QCOMPARE(guiao.ultimo().titulo, t("fis.at_ws_config_titulo"));
    QCOMPARE(guiao.ultimo().texto, t("fis.at_ws_config_ok"));
    QCOMPARE(loja.config("at_ws_cert_pfx_path"), loja.ficheiro("cert.pfx"));
    QCOMPARE(loja.config("at_ws_pubkey_path"), loja.ficheiro("ChavePublicaAT.cer"));

    // The stored value is neither empty nor the plain password, yet passwordCertificadoAt gives
    // the plain password back, so it is kept in a form the store can reverse.
    const QString guardado = loja.config("at_ws_cert_pfx_pass");
    QVERIFY(!guardado.isEmpty());
    QVERIFY(!guardado.contains(SENHA));
    QString lida, erro;
    QVERIFY2(loja.db()->passwordCertificadoAt(lida, erro), qPrintable(erro));
    QCOMPARE(lida, SENHA);

    // The key is kept apart from the data folder, where the database and its
    // backups live, and only its owner may read it.
    QCOMPARE(loja.db()->caminhoChaveSegredos(), loja.caminhoChave());
    QVERIFY(QFile::exists(loja.caminhoChave()));
    QVERIFY(!loja.caminhoChave().startsWith(QFileInfo(loja.caminhoDb()).absolutePath()));
    // Masks out owner and user read/write; any bit left over, such as group or other access, makes
    // the result non-empty and fails.
    QCOMPARE(QFile(loja.caminhoChave()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());

    // Neither the files of the database nor a registration let it out.
    loja.db()->configSet("at_utilizador", "123456789/1");
    loja.db()->configSet("at_password_enc", "c2VncmVkbw==");
    loja.criarSeries();
    // A Register click with credentials stored, before the files are searched, so a registration
    // that wrote or logged the password would be caught.
    guiao.seguinte(noDialogoDeSeries([](QTableWidget &tabela) { botaoRegistar(tabela, 0)->click(); }, QDialog::Rejected));
    janela.seriesAtClicado();
    for (const char *sufixo : {"", "-wal"}) {
        QFile f(loja.caminhoDb() + QLatin1String(sufixo));
        // The "-wal" file may not exist; a file that does not open is skipped.
        if (f.open(QIODevice::ReadOnly))
            QVERIFY2(!f.readAll().contains(SENHA.toUtf8()), qPrintable(f.fileName()));
    }
    for (const QString &linha : log.linhas())
        QVERIFY2(!linha.contains(SENHA), qPrintable(linha));
    for (const auto &r : guiao.registos())
        QVERIFY(!r.texto.contains(SENHA));
}

void TesteGestaoSeriesAt::certificadoCanceladoNadaEscreve_data()
{
    // How many of the queued answers are given before a dialog is left unanswered.
    QTest::addColumn<int>("passosAceites");
    QTest::newRow("no certificado") << 0;
    QTest::newRow("na password") << 1;
    QTest::newRow("na chave publica") << 2;
}

void TesteGestaoSeriesAt::certificadoCanceladoNadaEscreve()
{
    QFETCH(int, passosAceites);
    Loja loja;
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    const QList<GuiaoDialogos::Acao> passos = {GuiaoDialogos::escolherFicheiro(loja.ficheiro("cert.pfx")), escreverPassword(SENHA)};
    for (int i = 0; i < passosAceites; ++i)
        guiao.seguinte(passos.at(i));
    // The next dialog finds nothing queued and is cancelled.
    janela.configurarCertificadoAtClicado();

    // The cancelled dialog is recorded too: with 1, the pfx is picked, the password input is
    // cancelled, and two dialogs are recorded.
    QCOMPARE(guiao.quantos(), passosAceites + 1);
    for (const char *chave : {"at_ws_cert_pfx_path", "at_ws_cert_pfx_pass", "at_ws_pubkey_path"})
        QVERIFY2(!loja.temConfig(chave), chave);
}

// The trigger refuses only the public key path, the third setting written, so the two written
// before it must be rolled back as well.
void TesteGestaoSeriesAt::certificadoTudoOuNada()
{
    Loja loja;
    loja.exec("CREATE TRIGGER recusa_chave BEFORE INSERT ON config WHEN NEW.chave = 'at_ws_pubkey_path' "
              "BEGIN SELECT RAISE(ABORT, 'chave publica recusada'); END");
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    CapturaLog log;
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(loja.ficheiro("cert.pfx")));
    guiao.seguinte(escreverPassword(SENHA));
    guiao.seguinte(GuiaoDialogos::escolherFicheiro(loja.ficheiro("ChavePublicaAT.cer")));
    guiao.clicar(t("app.ok"));
    janela.configurarCertificadoAtClicado();

    // The failure is told in a warning box whose text does not hold the password.
    QCOMPARE(guiao.ultimo().titulo, t("comum.erro"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QVERIFY(!guiao.ultimo().texto.contains(SENHA));
    for (const char *chave : {"at_ws_cert_pfx_path", "at_ws_cert_pfx_pass", "at_ws_pubkey_path"})
        QVERIFY2(!loja.temConfig(chave), chave);
    for (const QString &linha : log.linhas())
        QVERIFY(!linha.contains(SENHA));
}

// A password stored as typed is still read back, and the first read replaces it with the protected
// form.
void TesteGestaoSeriesAt::passwordEmClaroProtegidaNaLeitura()
{
    Loja loja;
    loja.db()->configSet("at_ws_cert_pfx_pass", SENHA);
    QString lida, erro;
    QVERIFY(loja.db()->passwordCertificadoAt(lida, erro));
    QCOMPARE(lida, SENHA);
    const QString guardado = loja.config("at_ws_cert_pfx_pass");
    QVERIFY(!guardado.contains(SENHA));
    // A second read returns the same password and leaves the stored value unchanged, so protected
    // values are not protected again.
    QVERIFY(loja.db()->passwordCertificadoAt(lida, erro));
    QCOMPARE(lida, SENHA);
    QCOMPARE(loja.config("at_ws_cert_pfx_pass"), guardado);

    // Without its key the value does not open, and the error does not name it.
    loja.db()->configSet("at_ws_cert_pfx_pass", guardado);
    // Without the key file the protected value cannot be read, and the error text must not carry
    // the password.
    QVERIFY(QFile::remove(loja.caminhoChave()));
    QVERIFY(!loja.db()->passwordCertificadoAt(lida, erro));
    QVERIFY(!erro.contains(SENHA));
}

// One edit per row: row 0 gets a code with spaces, row 1 is cleared, and row 2 is unchecked.
void TesteGestaoSeriesAt::seriesGuardadas()
{
    Loja loja;
    loja.criarSeries();
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    guiao.seguinte(noDialogoDeSeries([](QTableWidget &tabela) {
        tabela.item(0, 4)->setText("  AAJFJMVNTN ");
        tabela.item(1, 4)->setText("");    // cleared: back to the placeholder
        caixaAtiva(tabela, 2)->setChecked(false);
    }, QDialog::Accepted));
    guiao.clicar(t("app.ok"));
    janela.seriesAtClicado();

    // Row 0 is saved trimmed, the cleared FR row is saved as FA12FA1, and CM keeps its code with
    // ativa 0.
    QCOMPARE(loja.series(), (QStringList{"FS|AAJFJMVNTN|1", "FR|FA12FA1|1", "CM|OLDCOD3|0"}));
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_util_series_at"));
    QCOMPARE(guiao.ultimo().texto, t("msg.at_series_guardadas"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Information);
}

void TesteGestaoSeriesAt::seriesUmaLinhaFalhaNenhumaMuda()
{
    Loja loja;
    loja.criarSeries();
    // The last row fails: the rows above it must not stay saved.
    loja.exec("CREATE TRIGGER recusa_cm BEFORE UPDATE ON series_at WHEN NEW.doc_type = 'CM' "
              "BEGIN SELECT RAISE(ABORT, 'serie CM recusada'); END");
    // A snapshot before the dialog; the all-or-nothing save must leave exactly these rows.
    const QStringList antes = loja.series();
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    guiao.seguinte(noDialogoDeSeries([](QTableWidget &tabela) {
        for (int linha = 0; linha < tabela.rowCount(); ++linha) {
            tabela.item(linha, 4)->setText("NOVO" + QString::number(linha));
            caixaAtiva(tabela, linha)->setChecked(false);
        }
    }, QDialog::Accepted));
    guiao.clicar(t("app.ok"));
    janela.seriesAtClicado();

    QCOMPARE(loja.series(), antes);
    // Two dialogs: the series dialog and the error box; no success box comes first.
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.ultimo().titulo, t("comum.erro"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    // The error box carries the trigger's own message.
    QVERIFY2(guiao.ultimo().texto.contains("serie CM recusada"), qPrintable(guiao.ultimo().texto));
}

void TesteGestaoSeriesAt::seriesCanceladoNadaMuda()
{
    Loja loja;
    loja.criarSeries();
    const QStringList antes = loja.series();
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    guiao.seguinte(noDialogoDeSeries([](QTableWidget &tabela) {
        tabela.item(0, 4)->setText("PERDIDO");
        caixaAtiva(tabela, 1)->setChecked(false);
    }, QDialog::Rejected));
    janela.seriesAtClicado();
    QCOMPARE(loja.series(), antes);
    // One dialog only: rejecting the series dialog shows no message box after it.
    QCOMPARE(guiao.quantos(), 1);
}

// With no series stored, the dialog shows the empty-list text and the two buttons in this order,
// and opening it creates no rows.
void TesteGestaoSeriesAt::semSeries()
{
    Loja loja;
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    QStringList textos;
    QStringList botoes;
    guiao.seguinte([&](QDialog &d) {
        for (const QLabel *l : d.findChildren<QLabel *>())
            textos << l->text();
        for (const QPushButton *b : d.findChildren<QPushButton *>())
            botoes << b->text();
        return int(QDialog::Accepted);
    });
    janela.seriesAtClicado();
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_util_series_at"));
    QVERIFY(textos.contains(t("fis.at_series_vazio")));
    QCOMPARE(botoes, (QStringList{t("fis.at_ws_config_botao"), t("app.ok")}));
    QCOMPARE(loja.valor("SELECT COUNT(*) FROM series_at").toInt(), 0);
}

// The series dialog as it opens: a dialog of the window, 760 x 420, rows 40
// high, each Register button at least 110 x 28 and whole in its column.
void TesteGestaoSeriesAt::dialogoDeSeries()
{
    Loja loja;
    loja.criarSeries();
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    QWidget *pai = nullptr;
    QSize tamanho;
    int altura = 0;
    QList<QSize> botoes;
    int coluna = 0;
    QString dica;
    guiao.seguinte(noDialogoDeSeries([&](QTableWidget &tabela) {
        pai = tabela.window()->parentWidget();
        tamanho = tabela.window()->size();
        altura = tabela.verticalHeader()->defaultSectionSize();
        coluna = tabela.columnWidth(6);
        for (int linha = 0; linha < tabela.rowCount(); ++linha)
            botoes << botaoRegistar(tabela, linha)->minimumSize();
        dica = botaoRegistar(tabela, 0)->toolTip();
    }, QDialog::Rejected));
    janela.seriesAtClicado();
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_util_series_at"));
    QCOMPARE(pai, &janela);
    QCOMPARE(tamanho, QSize(760, 420));
    QCOMPARE(altura, 40);
    QCOMPARE(botoes.size(), 3);
    for (const QSize &b : std::as_const(botoes)) {
        QVERIFY(b.width() >= 110 && b.height() >= 28);
        // Each button's column is at least 12 pixels wider than the button's minimum width.
        QVERIFY(coluna >= b.width() + 12);
    }
    QCOMPARE(dica, t("fis.at_ws_registar_tooltip"));
}

void TesteGestaoSeriesAt::botoesRegistarInteiros_data()
{
    QTest::addColumn<QString>("lingua");
    for (const char *lingua : {"pt", "en", "nl"})
        QTest::newRow(lingua) << lingua;
}

// A table sizes its cells by its items, not by the buttons in them: each row's
// Register button still shows its whole text, under the program's own sheet.
void TesteGestaoSeriesAt::botoesRegistarInteiros()
{
    QFETCH(QString, lingua);
    Loja loja;
    loja.criarSeries();
    // The language is set for the whole program; it is set back to "pt" after the dialog so later
    // tests start from the default.
    I18n::definirIdiomaGlobal(loja.db(), lingua);
    QWidget moldura;
    moldura.setStyleSheet(MainWindow::estiloGlobal());
    GestaoWidget janela(loja.db(), &moldura);
    GuiaoDialogos guiao;
    int botoes = 0;
    QStringList cortados;
    guiao.seguinte(noDialogoDeSeries([&](QTableWidget &tabela) {
        tabela.window()->show();
        // If the window never shows, the lambda returns early, botoes stays 0 and the count check
        // below fails.
        if (!QTest::qWaitForWindowExposed(tabela.window()))
            return;
        for (int linha = 0; linha < tabela.rowCount(); ++linha) {
            botoes += botaoRegistar(tabela, linha) ? 1 : 0;
            // textosCortados reports any text clipped inside the cell's widget, labelled with the
            // row, so a failure names the row.
            cortados << textosCortados(tabela.cellWidget(linha, 6), QStringLiteral("linha %1").arg(linha));
        }
    }, QDialog::Rejected));
    janela.seriesAtClicado();
    I18n::definirIdiomaGlobal(loja.db(), "pt");
    QCOMPARE(botoes, 3);
    QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join('\n')));
}

void TesteGestaoSeriesAt::registarParaAntesDoServico_data()
{
    QTest::addColumn<bool>("comCertificado");
    QTest::addColumn<QString>("senhaCertificado");
    QTest::addColumn<QString>("esperado");
    // Without a certificate the certificate message comes first; with a certificate, even one with
    // an empty password, the credentials message is shown.
    QTest::newRow("sem certificado") << false << "" << "fis.at_ws_erro_sem_certificado";
    QTest::newRow("com certificado") << true << SENHA << "fis.at_ws_erro_sem_credenciais";
    QTest::newRow("password do certificado vazia") << true << "" << "fis.at_ws_erro_sem_credenciais";
}

// The service client of this build deciphers no authority password, so a
// registration always stops at the credentials message, before the service.
void TesteGestaoSeriesAt::registarParaAntesDoServico()
{
    QFETCH(bool, comCertificado);
    QFETCH(QString, senhaCertificado);
    QFETCH(QString, esperado);
    Loja loja;
    loja.prepararRegisto();
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    if (comCertificado)
        configurarCertificado(janela, guiao, loja, senhaCertificado);
    // Clears the records of the certificate flow, so index 1 below is the box shown after the
    // Register click.
    guiao.limpar();

    QString codigoDepois;
    guiao.seguinte(noDialogoDeSeries([&](QTableWidget &tabela) {
        botaoRegistar(tabela, 1)->click();
        codigoDepois = tabela.item(1, 4)->text();
    }, QDialog::Rejected));
    guiao.clicar(t("app.ok"));
    janela.seriesAtClicado();

    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.registos().at(1).titulo, t("gestao.config_util_series_at"));
    QCOMPARE(guiao.registos().at(1).texto, t(esperado));
    QCOMPARE(guiao.registos().at(1).icone, QMessageBox::Information);
    // A registration that stops before the service leaves the FR row's code as it was.
    QCOMPARE(codigoDepois, QString("OLDCOD2"));
}

// The registration with each read statement's step failing in turn, with
// the certificate and the credentials stored: every failed read is told as
// the disk's failure, never as no certificate or no credentials.
void TesteGestaoSeriesAt::registarComLeituraFalhada()
{
    QStringList falhadas;
    int passos = 0;
    // Run 0 fails nothing and counts the read steps into passos; runs 1 to passos each fail one
    // step, so with 7 steps the loop runs 8 times, each on a fresh store.
    for (int k = 0; k == 0 || k <= passos; ++k) {
        Loja loja;
        loja.prepararRegisto();
        GestaoWidget janela(loja.db());
        GuiaoDialogos guiao;
        configurarCertificado(janela, guiao, loja, SENHA);
        guiao.limpar();
        guiao.seguinte(noDialogoDeSeries([&](QTableWidget &tabela) {
            // The failure is armed only around the click, so building the store and the
            // certificate setup are never affected.
            PassosFalhados falha(k);
            botaoRegistar(tabela, 1)->click();
            if (k == 0)
                passos = falha.contados();
            else
                falhadas << falha.falhada();
        }, QDialog::Rejected));
        guiao.clicar(t("app.ok"));
        janela.seriesAtClicado();

        QCOMPARE(guiao.quantos(), 2);
        const GuiaoDialogos::Registo caixa = guiao.registos().at(1);
        const QByteArray caso = QByteArray::number(k) + ": " + caixa.texto.toUtf8();
        QCOMPARE(caixa.titulo, t("gestao.config_util_series_at"));
        if (k == 0) {
            QVERIFY(passos > 0);
            QVERIFY2(caixa.texto == t("fis.at_ws_erro_sem_credenciais"), caso.constData());
            continue;
        }
        // Every failed read must be reported as a disk failure, in a warning box, and the FR row
        // must keep its old code.
        QVERIFY2(FalhaSqlite::falhaDoDisco(caixa.texto), caso.constData());
        QCOMPARE(caixa.icone, QMessageBox::Warning);
        QCOMPARE(loja.series().at(1), QString("FR|OLDCOD2|1"));
    }
    // The sweep reached the certificate's and the credentials' reads.
    for (const char *chave : {"'at_ws_cert_pfx_path'", "'at_ws_pubkey_path'", "'at_utilizador'", "'at_password_enc'",
                              "'qwwcub_jxl_t3'"})
        QVERIFY2(!falhadas.filter(QLatin1String(chave)).isEmpty(), qPrintable(falhadas.join('\n')));
}

void TesteGestaoSeriesAt::capturas_data()
{
    QTest::addColumn<QString>("idioma");
    QTest::newRow("pt") << "pt";
    QTest::newRow("en") << "en";
    QTest::newRow("nl") << "nl";
}

// Pictures of the series dialog as it opens and filling a 1024x768 and a
// 1920x1080 screen; taken only when VELMORANTE_CAPTURAS names a folder.
void TesteGestaoSeriesAt::capturas()
{
    QFETCH(QString, idioma);
    Loja loja;
    loja.criarSeries();
    I18n::definirIdiomaGlobal(loja.db(), idioma);
    GestaoWidget janela(loja.db());
    GuiaoDialogos guiao;
    QStringList cabecalhos;
    // Collects the column headers, then captures the dialog at its opening size and at two screen
    // sizes, each under a name built from the language and the size.
    guiao.seguinte([&](QDialog &d) {
        auto *tabela = d.findChild<QTableWidget *>();
        for (int c = 0; c < tabela->columnCount(); ++c)
            cabecalhos << tabela->horizontalHeaderItem(c)->text();
        PainelTeste::capturar(d, "series_at_" + idioma + "_inicial");
        for (const QSize tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
            d.resize(tamanho);
            PainelTeste::capturar(d, QString("series_at_%1_%2x%3").arg(idioma).arg(tamanho.width()).arg(tamanho.height()));
        }
        return int(QDialog::Rejected);
    });
    janela.seriesAtClicado();
    I18n::definirIdiomaGlobal(loja.db(), "pt");
    QCOMPARE(cabecalhos.size(), 7);
    // Seven headers, none left as the raw key, so the header texts were found in every language.
    QVERIFY(!cabecalhos.contains(QString("fis.at_col_doctype")));
}

// QTEST_MAIN supplies main(); the .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TesteGestaoSeriesAt)
#include "tst_GestaoSeriesAt.moc"
