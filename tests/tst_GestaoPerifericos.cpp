/*
 * Tests the peripherals part of the management window's settings: sections, printers, scales, this
 * terminal's serial ports and its list of installed printers. Each test builds its own database
 * with BdTeste, clears the seeded devices with semDispositivos, opens a GestaoWidget on its
 * settings page and works its tables and buttons. GuiaoDialogos scripts the dialogs: a seguinte
 * callback inspects and answers the next dialog, clicar presets the answer to the next question,
 * and ultimo and quantos report what was shown. EnumeradorDispositivos::fixar sets the devices the
 * window may find; init empties that list and the settings before each test, and cleanup restores
 * it afterwards. Local TCP printers and scales and pty pairs receive what the window sends, so
 * every check reads real output.
 */
#include "BdTeste.h"
#include "DispositivosFalsos.h"
#include "EnumeradorDispositivos.h"
#include "FolhasGestao.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PastaTeste.h"
#include "RodaTeste.h"
#include "TextoQuebravel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

// The peripherals of the settings page: sections, this terminal's devices and
// serial ports, printers and scales, against a real database, printers and
// scales on 127.0.0.1, pty pairs, a fixed device list and settings kept in
// the test's own folder.
class TesteGestaoPerifericos : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. It points both settings formats at the temporary folder, so
    // every QSettings() made later by the tests or the window reads and writes there.
    void initTestCase();
    // Runs before each test. It gives each test empty settings and an empty device list, so port
    // settings or detected devices from an earlier test never show.
    void init();
    // Runs after each test and undoes the fixed device list set by init or by the test.
    void cleanup();
    void portaSerie_data();
    void portaSerie();
    void listaDeDispositivos();
    void testeAdHoc_data();
    void testeAdHoc();
    void testeDeImpressoraTcp();
    void impressoraSerieDetetadaLevaParametros();
    void botaoDeImpressoraActuaNoSeuRegisto();
    void lerPeso_data();
    void lerPeso();
    void balancaSerieDetetada();
    void botaoDeBalancaActuaNoSeuRegisto();
    void ordemProposta_data();
    void ordemProposta();
    void umaSoImpressoraPorDefeito();
    void seccaoComImpressoraEmFalta();
    void cancelarENaoNadaEscrevem();
    void eliminarLinhaQueJaNaoExiste_data();
    void eliminarLinhaQueJaNaoExiste();
    void gravarRegistoQueDesapareceu_data();
    void gravarRegistoQueDesapareceu();
    void formulario_data();
    void formulario();
    void dialogoDaPorta();
    void seletoresSoRodamComFoco_data();
    void seletoresSoRodamComFoco();
    void caixaPorMarcarVeSe();
    void trocaDeTipoDaBalanca_data();
    void trocaDeTipoDaBalanca();
    void dicaDoDestinoInteira_data();
    void dicaDoDestinoInteira();
    void botoesDasLinhasInteiros_data();
    void botoesDasLinhasInteiros();
    void nomesDasImpressorasInteiros_data();
    void nomesDasImpressorasInteiros();
    void nomesInteirosNasListas_data();
    void nomesInteirosNasListas();
    void impressorasInstaladasInteiras_data();
    void impressorasInstaladasInteiras();
    void capturasDeEcra_data();
    void capturasDeEcra();

private:
    // Created from the folder template PastaTeste::modelo() and kept for the whole run.
    // initTestCase makes it the settings location, so it must live as long as any QSettings use.
    QTemporaryDir m_definicoes{PastaTeste::modelo()};
};

namespace {
// Looks the page up by object name anywhere under the window. It returns null when no child has
// that name.
QWidget *pagina(GestaoWidget &janela, const QString &nome)
{
    return janela.findChild<QWidget *>(nome);
}

// Dereferences the page straight away, so the page name must exist. It returns the first table
// found under that page.
QTableWidget *tabela(GestaoWidget &janela, const QString &nomePagina)
{
    return pagina(janela, nomePagina)->findChild<QTableWidget *>();
}

// Finds a page button such as btnNovo, btnEditar or btnEliminar by object name, within that page
// only.
QPushButton *botao(GestaoWidget &janela, const QString &nomePagina, const QString &nome)
{
    return pagina(janela, nomePagina)->findChild<QPushButton *>(nome);
}

// A row's button may be the cell widget itself or sit inside a container set as the cell widget.
// Both are accepted.
QPushButton *botaoDaLinha(QTableWidget *tabela, int linha, int coluna)
{
    QWidget *celula = tabela->cellWidget(linha, coluna);
    if (auto *botao = qobject_cast<QPushButton *>(celula))
        return botao;
    // Returns null when the cell has no widget at all. Tests use this to check that screen
    // printers and printers without a destination get no Test button.
    return celula ? celula->findChild<QPushButton *>() : nullptr;
}

// The lines of what a printer received, its control bytes dropped.
QStringList linhasImpressas(const QByteArray &bytes)
{
    // Decodes the bytes as UTF-8, then removes every control character except the newline, which
    // sits outside both ranges. For example "A\x01B\nC" becomes the lines "AB" and "C", so tests
    // can index ticket lines with value().
    QString texto = QString::fromUtf8(bytes);
    texto.remove(QRegularExpression(QStringLiteral("[\\x00-\\x09\\x0b-\\x1f]")));
    return texto.split('\n');
}

// The store's seed brings a screen printer and three sections.
void semDispositivos(BdTeste &bd)
{
    // Empties all three device tables. Each test then adds only the rows it checks, and the seeded
    // screen printer and sections never shift row indexes.
    for (const char *tabela : {"seccoes", "impressoras", "balancas"})
        bd.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
}

// Inserts the row as active (ativo = 1) with an explicit id, so tests can later update or delete
// it by that id.
void inserirImpressora(BdTeste &bd, int id, const QString &nome, const QString &tipo, const QString &destino, int ordem)
{
    bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo) VALUES (?, ?, ?, ?, ?, 1)",
            {id, nome, tipo, destino, ordem});
}

// Inserts the scale as an active network scale ('rede') with the 'generico' protocol. Tests that
// need a serial scale insert the row themselves.
void inserirBalanca(BdTeste &bd, int id, const QString &nome, const QString &destino, int ordem)
{
    bd.exec("INSERT INTO balancas (id, nome, tipo, destino, protocolo, ordem, ativo) VALUES (?, ?, 'rede', ?, 'generico', ?, 1)",
            {id, nome, destino, ordem});
}
} // namespace

void TesteGestaoPerifericos::initTestCase()
{
    QCoreApplication::setOrganizationName("Velmorante");
    QCoreApplication::setApplicationName("Velmorante POS");
    // Redirects the native format and the INI format alike, in user scope, so the default
    // QSettings() lands in the folder whichever format it uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_definicoes.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_definicoes.path());
    // Fails the whole run if the default settings file still resolves outside the temporary
    // folder. Without this check, later tests could clear or overwrite real settings.
    QVERIFY(QSettings().fileName().startsWith(m_definicoes.path()));
}

void TesteGestaoPerifericos::init()
{
    // Removes every key, so the check that only one port key exists after a save starts from
    // nothing.
    QSettings().clear();
    // Fixes both the installed printers and the serial ports to empty lists until a test sets its
    // own.
    EnumeradorDispositivos::fixar({}, {});
}

void TesteGestaoPerifericos::cleanup()
{
    EnumeradorDispositivos::repor();
}

void TesteGestaoPerifericos::portaSerie_data()
{
    // Column meanings: porta is the name as enumerated, and guardado is the stored setting (""
    // means no key is written). rotulo is the summary in column 2, and aberto is the four combos
    // as the dialog opens, joined as baud|parity|stop|data. baudNovo is the edit text typed before
    // saving ("-" leaves it as it is), and gravado is the value written back.
    QTest::addColumn<QString>("porta");
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<QString>("aberto");
    QTest::addColumn<QString>("baudNovo");
    QTest::addColumn<QString>("gravado");
    // A setting with only baud and parity opens with stop 1 and data 8 filled in, and saving
    // writes all four fields.
    QTest::newRow("campos em falta") << "COM3" << "19200:E" << "19200 baud, 8E1" << "19200|E|1|8" << "-"
                                     << "19200:E:1:8";
    QTest::newRow("sem entrada") << "COM3" << "" << "9600 baud, 8N1" << "9600|N|1|8" << "-" << "9600:N:1:8";
    // A lower-case parity is shown as stored in the label ("8e1") but opens selected as "E", and
    // is saved upper-case.
    QTest::newRow("paridade minúscula") << "COM3" << "9600:e:1:8" << "9600 baud, 8e1" << "9600|E|1|8" << "-"
                                        << "9600:E:1:8";
    // Stop bits 3 and data bits 9 are shown in the label as stored ("9N3"). They are not choices
    // in the dialog, so it opens at 1 and 8, and saving writes 9600:N:1:8.
    QTest::newRow("bits fora da lista") << "COM3" << "9600:N:3:9" << "9600 baud, 9N3" << "9600|N|1|8" << "-"
                                        << "9600:N:1:8";
    // Clearing the baud text makes the save fall back to 9600, while the other three fields keep
    // O, 2 and 7.
    QTest::newRow("velocidade apagada") << "COM3" << "19200:O:2:7" << "19200 baud, 7O2" << "19200|O|2|7" << ""
                                        << "9600:O:2:7";
    QTest::newRow("com3 em minúsculas") << "com3" << "" << "9600 baud, 8N1" << "9600|N|1|8" << "-" << "9600:N:1:8";
    QTest::newRow("ttyUSB0 fica igual") << "ttyUSB0" << "57600:N:1:8" << "57600 baud, 8N1" << "57600|N|1|8" << "-"
                                        << "57600:N:1:8";
}

void TesteGestaoPerifericos::portaSerie()
{
    QFETCH(QString, porta);
    QFETCH(QString, guardado);
    QFETCH(QString, baudNovo);
    QFETCH(QString, gravado);
    // Computes the name the window is expected to show and use as a key. A port enumerated as
    // "com3" appears as "COM3", while names such as ttyUSB0 are kept as they are.
    const QString nome = porta.startsWith("com") ? porta.toUpper() : porta;
    // With no stored value the dialog opens on its defaults, 9600 with N, 1 and 8, as the empty
    // rows of the data show.
    if (!guardado.isEmpty())
        QSettings().setValue("portas_com/" + nome, guardado);
    // The port is the only detected device, so it fills row 0 of the ports table.
    EnumeradorDispositivos::fixar({}, {{porta, "USB Serial"}});
    BdTeste bd;
    semDispositivos(bd);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    auto *portas = janela.findChild<QTableWidget *>("tabelaPortasCom");
    QCOMPARE(portas->item(0, 0)->text(), nome);
    QTEST(portas->item(0, 2)->text(), "rotulo");

    QString aberto;
    // Reads the four combos as the dialog opens, before anything changes. Parity is compared by
    // its item data, the stored letter, not by its shown text.
    guiao.seguinte([&](QDialog &d) {
        auto *baud = d.findChild<QComboBox *>("baud");
        aberto = QStringList{baud->currentText(), d.findChild<QComboBox *>("paridade")->currentData().toString(),
                             d.findChild<QComboBox *>("stopBits")->currentText(),
                             d.findChild<QComboBox *>("dataBits")->currentText()}
                     .join('|');
        // Replaces the baud text only in rows that give a new value. An empty value clears the
        // field.
        if (baudNovo != "-")
            baud->setEditText(baudNovo);
        return int(QDialog::Accepted);
    });
    botaoDaLinha(portas, 0, 3)->click();
    QTEST(aberto, "aberto");
    // The saved value is the normalised form of what the dialog held when accepted.
    QCOMPARE(QSettings().value("portas_com/" + nome).toString(), gravado);
    // The dialog writes exactly one key, the one for this port, and nothing else under any other
    // name.
    QCOMPARE(QSettings().allKeys(), QStringList{"portas_com/" + nome});
    // Saving also fills the ad-hoc test field with the port name and the saved settings, for
    // example "COM3:19200:E:1:8".
    QCOMPARE(janela.findChild<QLineEdit *>("campoTesteDestino")->text(), nome + ":" + gravado);
    // The row's label is refreshed from the new setting: only its baud part, before the first ':',
    // is checked.
    QVERIFY(portas->item(0, 2)->text().startsWith(gravado.section(':', 0, 0) + " baud"));
}

void TesteGestaoPerifericos::listaDeDispositivos()
{
    BdTeste bd;
    semDispositivos(bd);
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    auto *lista = janela.findChild<QListWidget *>("listaImpressorasLocais");
    auto *portas = janela.findChild<QTableWidget *>("tabelaPortasCom");
    // With no installed printers the list still holds one row, the "none found" text.
    QCOMPARE(lista->count(), 1);
    QCOMPARE(lista->item(0)->text(), t("gestao.config_sem_impressoras_windows"));
    QCOMPARE(portas->rowCount(), 1);
    QCOMPARE(portas->item(0, 0)->text(), t("gestao.config_sem_portas_com"));
    // With no serial ports, the single placeholder row spans all four columns of the ports table.
    QCOMPARE(portas->columnSpan(0, 0), 4);

    // Only the refresh button enumerates again.
    EnumeradorDispositivos::fixar({{"Laser", false}, {"Talões", true}}, {{"ttyS0", ""}, {"ttyUSB0", "FTDI"}});
    // atualizarTudo rereads the database but does not enumerate devices again, so the list keeps
    // its one placeholder row.
    janela.atualizarTudo();
    QCOMPARE(lista->count(), 1);
    // Only this button enumerates the devices again. After it, the list shows both printers.
    janela.findChild<QPushButton *>("btnAtualizarDispositivos")->click();
    QCOMPARE(lista->count(), 2);
    // The printer fixed as default gets two spaces and a star after its name.
    QCOMPARE(lista->item(1)->text(), QStringLiteral("Talões  ★"));
    QCOMPARE(portas->rowCount(), 2);
    // Real rows clear the placeholder's span, so column 0 goes back to a single column.
    QCOMPARE(portas->columnSpan(0, 0), 1);
    // A port with an empty description shows a dash in the description column.
    QCOMPARE(portas->item(0, 1)->text(), QStringLiteral("—"));
    QCOMPARE(portas->item(1, 1)->text(), QStringLiteral("FTDI"));
    // Each real port row gets a Configure button in column 3.
    QVERIFY(botaoDaLinha(portas, 1, 3));
}

void TesteGestaoPerifericos::testeAdHoc_data()
{
    QTest::addColumn<bool>("aberta");
    QTest::newRow("impressora a ouvir") << true;
    QTest::newRow("porta fechada") << false;
}

void TesteGestaoPerifericos::testeAdHoc()
{
    // The closed case tests that a refused connection is reported in the result label, not as a
    // dialog.
    QFETCH(bool, aberta);
    ImpressoraTcpFalsa impressora;
    QString destino = impressora.destino();
    // The second fake printer is destroyed at the end of this block, so only its address is kept
    // and nothing listens there when the test button is clicked.
    if (!aberta) {
        ImpressoraTcpFalsa fechada;
        destino = fechada.destino();
    }
    BdTeste bd;
    semDispositivos(bd);
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    // The spaces around the destination check that the field is trimmed before the window
    // connects.
    janela.findChild<QLineEdit *>("campoTesteDestino")->setText("  " + destino + "  ");
    janela.findChild<QPushButton *>("btnTestarDestino")->click();
    auto *resultado = janela.findChild<QLabel *>("lblResultadoTeste");
    if (aberta) {
        const QStringList linhas = linhasImpressas(impressora.recebido());
        QCOMPARE(linhas.value(3), QStringLiteral("VelmorantePOS - lumtor-qt"));
        QCOMPARE(linhas.value(4), "Destino: " + destino);
        QCOMPARE(resultado->text(), t("gestao.config_teste_ok"));
        // On success the label's style sheet carries the colour checked here, and on failure the
        // other colour below.
        QVERIFY(resultado->styleSheet().contains("#2ecc71"));
    } else {
        // On failure the label names the port, which is the part after the first ':' of the
        // destination.
        QVERIFY(resultado->text().contains(destino.section(':', 1)));
        QVERIFY(resultado->styleSheet().contains("#e74c3c"));
    }
}

void TesteGestaoPerifericos::testeDeImpressoraTcp()
{
    ImpressoraTcpFalsa impressora;
    BdTeste bd;
    semDispositivos(bd);
    // Row 0 is a physical printer with a live destination, row 1 a screen printer, and row 2 a
    // physical printer with no destination.
    inserirImpressora(bd, 1, "Bar", "fisica", impressora.destino(), 1);
    inserirImpressora(bd, 2, "Ecrã cozinha", "ecra", "", 2);
    inserirImpressora(bd, 3, "Sem destino", "fisica", "", 3);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QTableWidget *lista = tabela(janela, "paginaImpressoras");
    // Column 2 shows the destination, or a dash when there is none.
    QCOMPARE(lista->item(0, 2)->text(), impressora.destino());
    QCOMPARE(lista->item(2, 2)->text(), QStringLiteral("—"));
    // Neither a screen printer nor a printer without a destination gets a Test button in column 5.
    QVERIFY(!botaoDaLinha(lista, 1, 5));
    QVERIFY(!botaoDaLinha(lista, 2, 5));
    botaoDaLinha(lista, 0, 5)->click();
    const QStringList linhas = linhasImpressas(impressora.recebido());
    // The per-printer test ticket names the printer, unlike the ad-hoc ticket, which carries a
    // fixed heading.
    QCOMPARE(linhas.value(3), QStringLiteral("Impressora: Bar"));
    QCOMPARE(linhas.value(4), "Destino: " + impressora.destino());
    // The result is shown as a dialog titled with the printers' tab, not in the ad-hoc result
    // label.
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_tab_impressoras"));
    QCOMPARE(guiao.ultimo().texto, t("gestao.config_teste_ok"));

    // A printer that no longer listens: the driver's text in a warning.
    bd.exec("UPDATE impressoras SET destino = '127.0.0.1:1' WHERE id = 1");
    botaoDaLinha(lista, 0, 5)->click();
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QVERIFY(guiao.ultimo().texto.contains("127.0.0.1:1"));
}

// A serial port chosen from the detected list brings the parameters this
// terminal keeps for it; the test ticket goes out through that port.
void TesteGestaoPerifericos::impressoraSerieDetetadaLevaParametros()
{
    // Creates a pty pair so the window can open the port as if it were a serial printer. The test
    // is skipped, not failed, when no pair can be made.
    ParPty par(QStringLiteral("/dev/ttyUSB95"));
    if (!par.pronto())
        QSKIP(qPrintable("no pty pair: " + par.motivo()));
    // The parameters this terminal keeps for the port. The new printer's destination must carry
    // them.
    QSettings().setValue("portas_com/ttyUSB95", "19200:E:2:7");
    EnumeradorDispositivos::fixar({{"Laser", true}}, {{"ttyUSB95", "socat"}});
    BdTeste bd;
    semDispositivos(bd);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    QStringList oferecidos;
    QString nome;
    guiao.seguinte([&](QDialog &d) {
        // The detected-device selector lists a prompt first, then installed printers, then ports
        // with their description after a dash.
        auto *detetados = d.findChild<QComboBox *>("detetados");
        for (int i = 0; i < detetados->count(); ++i)
            oferecidos << detetados->itemText(i);
        // Index 2 picks the port, which follows the prompt and the one printer.
        detetados->setCurrentIndex(2);
        // Choosing the port fills the first line edit, the name, with the port's name.
        nome = d.findChildren<QLineEdit *>().first()->text();
        return int(QDialog::Accepted);
    });
    botao(janela, "paginaImpressoras", "btnNovo")->click();
    QCOMPARE(oferecidos, QStringList({t("gestao.imp_escolher_detectado"), QStringLiteral("🖨️ Laser"),
                                      QStringLiteral("🔌 ttyUSB95 — socat")}));
    QCOMPARE(nome, QStringLiteral("ttyUSB95"));
    // The saved destination joins the port name with its stored parameters, 19200:E:2:7, and not
    // with any defaults.
    QCOMPARE(bd.valor("SELECT destino FROM impressoras WHERE nome = 'ttyUSB95'").toString(),
             QStringLiteral("ttyUSB95:19200:E:2:7"));

    QTableWidget *lista = tabela(janela, "paginaImpressoras");
    botaoDaLinha(lista, 0, 5)->click();
    QCOMPARE(guiao.ultimo().texto, t("gestao.config_teste_ok"));
    // Reads what reached the other end of the pair. On failure the bytes are printed as the
    // message.
    const QByteArray chegou = par.ler(2000, 200);
    QVERIFY2(chegou.contains("Destino: ttyUSB95:19200:E:2:7"), chegou.constData());
}

// The other printer moved into the deleted one's row: its button still tests
// its own printer, and the deleted one's says it is gone.
void TesteGestaoPerifericos::botaoDeImpressoraActuaNoSeuRegisto()
{
    ImpressoraTcpFalsa primeira;
    ImpressoraTcpFalsa segunda;
    BdTeste bd;
    semDispositivos(bd);
    inserirImpressora(bd, 1, "Bar", "fisica", primeira.destino(), 1);
    inserirImpressora(bd, 2, "Cozinha", "fisica", segunda.destino(), 2);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QTableWidget *lista = tabela(janela, "paginaImpressoras");
    // Both buttons are kept before the delete, so the clicks below act on buttons of the list as
    // it was first built.
    QPushButton *doBar = botaoDaLinha(lista, 0, 5);
    QPushButton *daCozinha = botaoDaLinha(lista, 1, 5);
    bd.exec("DELETE FROM impressoras WHERE id = 1");

    // Clicking the deleted printer's button reports the record as gone and connects nowhere, not
    // even to the printer now in its row.
    doBar->click();
    QCOMPARE(guiao.ultimo().texto, t("gestao.registo_desaparecido"));
    QVERIFY(!segunda.houveLigacao(300));
    // That click also rereads the list, which now holds only the other printer.
    QCOMPARE(lista->rowCount(), 1);

    // The list was rebuilt, so the other printer's button is fetched again from row 0 instead of
    // using the pointer kept before.
    daCozinha = botaoDaLinha(lista, 0, 5);
    daCozinha->click();
    QCOMPARE(linhasImpressas(segunda.recebido()).value(3), QStringLiteral("Impressora: Cozinha"));
}

void TesteGestaoPerifericos::lerPeso_data()
{
    QTest::addColumn<QByteArray>("envio");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("icone");
    // The scale's decimal comma is read as a weight and shown with three decimals: "1,25" becomes
    // "1.250 kg".
    QTest::newRow("peso com vírgula") << QByteArray("ST,GS,  1,25 kg\r\n") << QStringLiteral("Balcão: 1.250 kg")
                                      << int(QMessageBox::Information);
    // A scale that sends nothing gives a warning with the fixed no-data text. The empty text in
    // this row selects that key in lerPeso.
    QTest::newRow("balança muda") << QByteArray() << QString() << int(QMessageBox::Warning);
}

void TesteGestaoPerifericos::lerPeso()
{
    QFETCH(QByteArray, envio);
    QFETCH(QString, texto);
    // An empty reply list makes the fake scale accept the connection but send nothing.
    BalancaTcpFalsa balanca(envio.isEmpty() ? QList<EnvioBalanca>{} : QList<EnvioBalanca>{{50, envio}});
    QVERIFY(balanca.pronta());
    BdTeste bd;
    semDispositivos(bd);
    inserirBalanca(bd, 1, "Balcão", balanca.destino(), 1);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    // The Read weight button sits in column 6 of the scales' table.
    botaoDaLinha(tabela(janela, "paginaBalancas"), 0, 6)->click();
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_tab_balancas"));
    QTEST(int(guiao.ultimo().icone), "icone");
    // The message is the scale's name, a colon and the weight. When the scale stays silent it is
    // the translated error instead.
    QCOMPARE(guiao.ultimo().texto, texto.isEmpty() ? t("balanca.erro_sem_dados") : texto);
}

void TesteGestaoPerifericos::balancaSerieDetetada()
{
    // A pty pair for a serial scale. The test is skipped when none can be made.
    ParPty par(QStringLiteral("/dev/ttyUSB96"));
    if (!par.pronto())
        QSKIP(qPrintable("no pty pair: " + par.motivo()));
    QSettings().setValue("portas_com/ttyUSB96", "4800:N:1:8");
    EnumeradorDispositivos::fixar({}, {{"ttyUSB96", ""}});
    BdTeste bd;
    semDispositivos(bd);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    guiao.seguinte([](QDialog &d) {
        d.findChildren<QLineEdit *>().first()->setText("Fiambre");
        // Index 1 of the kind selector is serial, as the saved 'serie' shows.
        d.findChild<QComboBox *>("tipo")->setCurrentIndex(1);
        // Index 1 of the serial destination selector is the one detected port, after its first
        // entry.
        d.findChild<QComboBox *>("destinoSerie")->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    botao(janela, "paginaBalancas", "btnNovo")->click();
    // A serial scale's destination carries the port's stored parameters, 4800:N:1:8, just as a
    // serial printer's does.
    QCOMPARE(bd.valor("SELECT tipo || ' ' || destino FROM balancas WHERE nome = 'Fiambre'").toString(),
             QStringLiteral("serie ttyUSB96:4800:N:1:8"));

    // Writes a reading to the pty after a delay, so it arrives while the window is already waiting
    // for the reply.
    par.escreverDepois(300, "0,350\r\n");
    botaoDaLinha(tabela(janela, "paginaBalancas"), 0, 6)->click();
    QCOMPARE(guiao.ultimo().texto, QStringLiteral("Fiambre: 0.350 kg"));

    // Its form opens on that port; once the port's settings change, on the
    // stored destination marked as not detected now.
    QSettings().setValue("portas_com/ttyUSB96", "9600:N:1:8");
    QString escolhido;
    guiao.seguinte([&](QDialog &d) {
        escolhido = d.findChild<QComboBox *>("destinoSerie")->currentText();
        return int(QDialog::Rejected);
    });
    // Selects row 0, because Edit acts on the current row.
    tabela(janela, "paginaBalancas")->setCurrentCell(0, 0);
    botao(janela, "paginaBalancas", "btnEditar")->click();
    // The form keeps the saved destination selectable and marks it as not detected now, instead of
    // silently switching to the port's new settings.
    QCOMPARE(escolhido, QStringLiteral("🔌 ttyUSB96  (não detetada agora)"));
}

void TesteGestaoPerifericos::botaoDeBalancaActuaNoSeuRegisto()
{
    // Each fake scale answers with its own weight, so a reply shows which scale the window
    // reached.
    BalancaTcpFalsa primeira({{50, "1,000 kg\r\n"}});
    BalancaTcpFalsa segunda({{50, "2,500 kg\r\n"}});
    BdTeste bd;
    semDispositivos(bd);
    inserirBalanca(bd, 1, "Talho", primeira.destino(), 1);
    inserirBalanca(bd, 2, "Balcão", segunda.destino(), 2);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QTableWidget *lista = tabela(janela, "paginaBalancas");
    QPushButton *doTalho = botaoDaLinha(lista, 0, 6);
    QPushButton *doBalcao = botaoDaLinha(lista, 1, 6);
    // Deletes the first scale only in the database, leaving the list as it was built.
    bd.exec("DELETE FROM balancas WHERE id = 1");
    // The remaining scale's button still reads its own scale, 2.500 kg, before any rebuild.
    doBalcao->click();
    QCOMPARE(guiao.ultimo().texto, QStringLiteral("Balcão: 2.500 kg"));
    // The deleted scale's button reports the record as gone and rereads the list down to one row.
    doTalho->click();
    QCOMPARE(guiao.ultimo().texto, t("gestao.registo_desaparecido"));
    QCOMPARE(lista->rowCount(), 1);
}

void TesteGestaoPerifericos::ordemProposta_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("tabelaBd");
    QTest::addColumn<QList<int>>("ordens");
    QTest::addColumn<int>("proposta");
    // A new section or scale proposes one more than the highest order in use: {3, 7} gives 8, and
    // no rows give 1.
    QTest::newRow("secções 3 e 7") << "paginaSeccoes" << "seccoes" << QList<int>{3, 7} << 8;
    QTest::newRow("nenhuma secção") << "paginaSeccoes" << "seccoes" << QList<int>{} << 1;
    // With 999 already taken the proposal stays at 999, which shows the order field's upper limit.
    QTest::newRow("secção no limite") << "paginaSeccoes" << "seccoes" << QList<int>{999} << 999;
    QTest::newRow("balanças 3 e 7") << "paginaBalancas" << "balancas" << QList<int>{3, 7} << 8;
    // A new printer's order starts at 0 whatever the orders already used.
    QTest::newRow("impressora nova fica a 0") << "paginaImpressoras" << "impressoras" << QList<int>{3, 7} << 0;
}

void TesteGestaoPerifericos::ordemProposta()
{
    QFETCH(QString, pagina);
    QFETCH(QString, tabelaBd);
    QFETCH(QList<int>, ordens);
    BdTeste bd;
    semDispositivos(bd);
    for (int ordem : ordens)
        bd.exec(QStringLiteral("INSERT INTO %1 (nome, ordem) VALUES (?, ?)").arg(tabelaBd), {"x", ordem});
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    int proposta = -1;
    guiao.seguinte([&](QDialog &d) {
        // The order is the only spin box in each of these forms.
        proposta = d.findChild<QSpinBox *>()->value();
        return int(QDialog::Rejected);
    });
    botao(janela, pagina, "btnNovo")->click();
    QTEST(proposta, "proposta");
    // Rejecting the form inserts nothing.
    QCOMPARE(bd.contar(tabelaBd), ordens.size());
}

void TesteGestaoPerifericos::umaSoImpressoraPorDefeito()
{
    BdTeste bd;
    semDispositivos(bd);
    // An existing default printer must lose that mark once another printer is saved as the
    // default.
    bd.exec("INSERT INTO impressoras (id, nome, tipo, por_defeito) VALUES (1, 'Bar', 'fisica', 1)");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    guiao.seguinte([](QDialog &d) {
        // The name is given with spaces around it, and the result shows it saved trimmed.
        d.findChildren<QLineEdit *>().first()->setText("  Cozinha  ");
        // Ticks every box in the form, the default box among them.
        for (QCheckBox *c : d.findChildren<QCheckBox *>())
            c->setChecked(true);
        return int(QDialog::Accepted);
    });
    botao(janela, "paginaImpressoras", "btnNovo")->click();
    // Exactly one printer keeps por_defeito = 1, the new one.
    QCOMPARE(bd.valor("SELECT group_concat(nome) FROM impressoras WHERE por_defeito = 1").toString(),
             QStringLiteral("Cozinha"));
    QCOMPARE(tabela(janela, "paginaImpressoras")->rowCount(), 2);
}

void TesteGestaoPerifericos::seccaoComImpressoraEmFalta()
{
    BdTeste bd;
    semDispositivos(bd);
    inserirImpressora(bd, 1, "Bar", "ecra", "", 1);
    inserirImpressora(bd, 2, "Inativa", "fisica", "127.0.0.1:9100", 2);
    bd.exec("UPDATE impressoras SET ativo = 0 WHERE id = 2");
    // The section points at printer 99, which does not exist.
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ordem) VALUES (5, 'Cozinha', 99, 1)");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QTableWidget *lista = tabela(janela, "paginaSeccoes");
    // A missing printer shows as a dash in column 1.
    QCOMPARE(lista->item(0, 1)->text(), QStringLiteral("—"));
    // Column 0 keeps the record's id in Qt::UserRole. Edit and delete read it from there.
    QCOMPARE(lista->item(0, 0)->data(Qt::UserRole).toInt(), 5);
    QStringList escolhas;
    QString atual;
    guiao.seguinte([&](QDialog &d) {
        // The section form has a single combo, the printer selector.
        auto *impressora = d.findChild<QComboBox *>();
        for (int i = 0; i < impressora->count(); ++i)
            escolhas << impressora->itemText(i);
        atual = impressora->currentText();
        return int(QDialog::Accepted);
    });
    lista->setCurrentCell(0, 0);
    botao(janela, "paginaSeccoes", "btnEditar")->click();
    // The selector offers "none" and then every printer, the inactive one included.
    QCOMPARE(escolhas, QStringList({t("gestao.campo_impressora_nenhuma"), "Bar", "Inativa"}));
    // A missing printer opens the form on "none", not on some other printer.
    QCOMPARE(atual, t("gestao.campo_impressora_nenhuma"));
    // Accepting the form unchanged writes NULL, dropping the reference to the missing printer.
    QVERIFY(bd.valor("SELECT impressora_id FROM seccoes WHERE id = 5").isNull());
}

void TesteGestaoPerifericos::cancelarENaoNadaEscrevem()
{
    BdTeste bd;
    semDispositivos(bd);
    // sync_pendente starts at 0, so any write would show as a change in the check below.
    bd.exec("INSERT INTO seccoes (id, nome, ordem, sync_pendente) VALUES (5, 'Cozinha', 1, 0)");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QTableWidget *lista = tabela(janela, "paginaSeccoes");
    lista->setCurrentCell(0, 0);
    // Changes the name and then cancels, so the change must not be saved.
    guiao.seguinte([](QDialog &d) {
        d.findChildren<QLineEdit *>().first()->setText("Outra");
        return int(QDialog::Rejected);
    });
    botao(janela, "paginaSeccoes", "btnEditar")->click();
    // Presets the answer No to the delete question that follows.
    guiao.clicar(t("app.nao"));
    botao(janela, "paginaSeccoes", "btnEliminar")->click();
    QCOMPARE(guiao.ultimo().titulo, t("gestao.eliminar_seccao_titulo"));
    // The question names the section in double quotes.
    QVERIFY(guiao.ultimo().texto.contains("\"Cozinha\""));
    // Neither the cancelled edit nor the refused delete changed the row, its sync mark included.
    QCOMPARE(bd.valor("SELECT nome || sync_pendente FROM seccoes").toString(), QStringLiteral("Cozinha0"));

    guiao.clicar(t("app.sim"));
    botao(janela, "paginaSeccoes", "btnEliminar")->click();
    // After Yes the row is deleted and the list reread, so it becomes empty.
    QCOMPARE(bd.contar("seccoes"), 0);
    QCOMPARE(lista->rowCount(), 0);
    // With the list empty no row is selected, and Delete asks for a selection.
    botao(janela, "paginaSeccoes", "btnEliminar")->click();
    QCOMPARE(guiao.ultimo().texto, t("gestao.selecionar_seccao"));
}

void TesteGestaoPerifericos::eliminarLinhaQueJaNaoExiste_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("tabelaBd");
    QTest::addColumn<bool>("removidaAntes"); // else the store refuses the delete
    QTest::addColumn<QString>("chaveTitulo");
    QTest::addColumn<QString>("chaveFalha");
    // One entry per page. Each gives two data rows, one where the row is already gone and one
    // where the store refuses the delete.
    const struct {
        const char *nome, *pagina, *tabela, *titulo, *falha;
    } paginas[] = {
        {"secção", "paginaSeccoes", "seccoes", "gestao.eliminar_seccao_titulo", "gestao.erro_eliminar_seccao"},
        {"impressora", "paginaImpressoras", "impressoras", "gestao.eliminar_impressora_titulo",
         "gestao.erro_eliminar_impressora"},
        {"balança", "paginaBalancas", "balancas", "gestao.eliminar_balanca_titulo", "gestao.erro_eliminar_balanca"},
    };
    // Gives three pages times two cases, six rows in all.
    for (const auto &p : paginas) {
        QTest::addRow("%s já removida", p.nome) << p.pagina << p.tabela << true << p.titulo << p.falha;
        QTest::addRow("%s recusada", p.nome) << p.pagina << p.tabela << false << p.titulo << p.falha;
    }
}

// A row that another path removed since the list was read is deleted all
// the same: after the question nothing more is said and the list is read
// again. A delete the store refuses keeps the fixed failure text and the row.
void TesteGestaoPerifericos::eliminarLinhaQueJaNaoExiste()
{
    QFETCH(QString, pagina);
    QFETCH(QString, tabelaBd);
    QFETCH(bool, removidaAntes);
    QFETCH(QString, chaveTitulo);
    QFETCH(QString, chaveFalha);
    BdTeste bd;
    semDispositivos(bd);
    bd.exec(QStringLiteral("INSERT INTO %1 (id, nome, ordem) VALUES (1, 'Primeira', 1), (2, 'Segunda', 2)").arg(tabelaBd));
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QTableWidget *lista = tabela(janela, pagina);
    // Selects "Primeira" before the database changes behind the list.
    lista->setCurrentCell(0, 0);
    if (removidaAntes)
        bd.exec(QStringLiteral("DELETE FROM %1 WHERE id = 1").arg(tabelaBd));
    else
        bd.exec(QStringLiteral("CREATE TRIGGER recusar BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                    .arg(tabelaBd));
    guiao.clicar(t("app.sim"));
    botao(janela, pagina, "btnEliminar")->click();

    if (removidaAntes) {
        // Only the confirmation question is shown, with no error and no second message.
        QCOMPARE(guiao.quantos(), 1);
        QCOMPARE(guiao.ultimo().titulo, t(chaveTitulo));
        QCOMPARE(lista->rowCount(), 1);
        // The list is read again, so only "Segunda" remains.
        QCOMPARE(lista->item(0, 0)->text(), QStringLiteral("Segunda"));
    } else {
        // The question followed by one error warning.
        QCOMPARE(guiao.quantos(), 2);
        QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
        QCOMPARE(guiao.ultimo().titulo, t("comum.erro"));
        // The warning shows the fixed failure text for the page, not the trigger's own message.
        QCOMPARE(guiao.ultimo().texto, t(chaveFalha));
        // A refused delete keeps both rows.
        QCOMPARE(lista->rowCount(), 2);
    }
}

void TesteGestaoPerifericos::gravarRegistoQueDesapareceu_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("tabelaBd");
    QTest::addColumn<QString>("recusa");
    QTest::newRow("secção") << "paginaSeccoes" << "seccoes" << "gestao.seccao_nao_guardada";
    QTest::newRow("impressora") << "paginaImpressoras" << "impressoras" << "gestao.impressora_nao_guardada";
    QTest::newRow("balança") << "paginaBalancas" << "balancas" << "gestao.balanca_nao_guardada";
}

// A row removed by another path while its form is open is not written back:
// the save says the record was not saved, as it is not found, and nothing is
// inserted in its place.
void TesteGestaoPerifericos::gravarRegistoQueDesapareceu()
{
    QFETCH(QString, pagina);
    QFETCH(QString, tabelaBd);
    QFETCH(QString, recusa);
    BdTeste bd;
    semDispositivos(bd);
    bd.exec(QStringLiteral("INSERT INTO %1 (id, nome, ordem) VALUES (1, 'Primeira', 1)").arg(tabelaBd));
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    guiao.seguinte([&](QDialog &d) {
        d.findChildren<QLineEdit *>().first()->setText("Renomeada");
        // Deletes the row while the form is still open, between reading the record and saving it.
        bd.exec(QStringLiteral("DELETE FROM %1").arg(tabelaBd));
        return int(QDialog::Accepted);
    });
    tabela(janela, pagina)->setCurrentCell(0, 0);
    botao(janela, pagina, "btnEditar")->click();
    // The form followed by one error warning.
    QCOMPARE(guiao.quantos(), 2);
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Warning);
    QCOMPARE(guiao.ultimo().titulo, t("comum.erro"));
    // The warning is the page's not-saved text, with its erro placeholder filled with the
    // record-not-found text.
    QCOMPARE(guiao.ultimo().texto, t(recusa, {{"erro", t("erro.registo_nao_encontrado")}}));
    // Nothing is inserted in place of the deleted row.
    QCOMPARE(bd.contar(tabelaBd), 0);
}

void TesteGestaoPerifericos::formulario_data()
{
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<QString>("botaoPagina");
    QTest::addColumn<QString>("chaveTitulo");
    QTest::newRow("secção nova") << "paginaSeccoes" << "btnNovo" << "gestao.nova_seccao_titulo";
    QTest::newRow("secção") << "paginaSeccoes" << "btnEditar" << "gestao.editar_seccao_titulo";
    QTest::newRow("impressora nova") << "paginaImpressoras" << "btnNovo" << "gestao.nova_impressora_titulo";
    QTest::newRow("impressora") << "paginaImpressoras" << "btnEditar" << "gestao.editar_impressora_titulo";
    QTest::newRow("balança nova") << "paginaBalancas" << "btnNovo" << "gestao.nova_balanca_titulo";
    QTest::newRow("balança") << "paginaBalancas" << "btnEditar" << "gestao.editar_balanca_titulo";
}

// Each form is a dialog of the window, with the window manager's own frame,
// titled by its key alone, at least 420 wide, in the editing dialogs' sheet;
// it opens with every field in sight.
void TesteGestaoPerifericos::formulario()
{
    QFETCH(QString, pagina);
    QFETCH(QString, botaoPagina);
    QFETCH(QString, chaveTitulo);
    BdTeste bd;
    semDispositivos(bd);
    // One section, one printer and one scale give the Edit rows their row 0 to select.
    bd.exec("INSERT INTO seccoes (id, nome, ordem) VALUES (5, 'Cozinha', 1)");
    inserirImpressora(bd, 1, "Bar", "fisica", "", 1);
    inserirBalanca(bd, 1, "Balcão", "", 1);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    QWidget *pai = nullptr;
    QString folha;
    bool semMoldura = true;
    int largura = 0;
    bool tudoAVista = false;
    // Captures the dialog's parent, sheet, frame flag and minimum width before showing it.
    guiao.seguinte([&](QDialog &d) {
        pai = d.parentWidget();
        folha = d.styleSheet();
        semMoldura = d.windowFlags().testFlag(Qt::FramelessWindowHint);
        largura = d.minimumWidth();
        // Shows the dialog and processes events so its layout settles before the scroll bars are
        // checked.
        d.show();
        QCoreApplication::processEvents();
        auto *area = d.findChild<QScrollArea *>();
        // Counts as in sight only if the form has a scroll area and neither of its bars shows.
        tudoAVista = area && !area->verticalScrollBar()->isVisible() && !area->horizontalScrollBar()->isVisible();
        return int(QDialog::Rejected);
    });
    // Selecting row 0 is needed for Edit and harmless for New.
    tabela(janela, pagina)->setCurrentCell(0, 0);
    botao(janela, pagina, botaoPagina)->click();
    QCOMPARE(guiao.quantos(), 1);
    // The recorded class is exactly QDialog, not a subclass.
    QCOMPARE(guiao.ultimo().classe, QStringLiteral("QDialog"));
    QCOMPARE(guiao.ultimo().titulo, t(chaveTitulo));
    QCOMPARE(pai, &janela);
    // The frameless hint must be off, so the window manager draws the frame.
    QVERIFY(!semMoldura);
    // The minimum width must be 420.
    QCOMPARE(largura, 420);
    // The form must use the shared form style sheet, unchanged.
    QCOMPARE(folha, FolhasGestao::CSS_DIALOG_FORM);
    QVERIFY(tudoAVista);
}

// The port dialog: its own title, width and sheet.
void TesteGestaoPerifericos::dialogoDaPorta()
{
    // One detected port gives the ports table a row 0 with a Configure button.
    EnumeradorDispositivos::fixar({}, {{"ttyUSB0", ""}});
    BdTeste bd;
    semDispositivos(bd);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    QWidget *pai = nullptr;
    int largura = 0;
    QString folha;
    guiao.seguinte([&](QDialog &d) {
        pai = d.parentWidget();
        largura = d.minimumWidth();
        folha = d.styleSheet();
        return int(QDialog::Rejected);
    });
    botaoDaLinha(janela.findChild<QTableWidget *>("tabelaPortasCom"), 0, 3)->click();
    QCOMPARE(guiao.ultimo().titulo, t("gestao.config_com_titulo"));
    QCOMPARE(pai, &janela);
    // The port dialog has its own minimum width of 340, narrower than the forms' 420.
    QCOMPARE(largura, 340);
    // The port dialog uses its own fixed sheet, not the forms' shared one.
    QCOMPARE(folha, QStringLiteral("QDialog { background: #111827; }"
                                   "QLabel { color: #d1d5db; background: transparent; }"
                                   "QComboBox { background: #1f2937; border: 1px solid #374151; "
                                   "border-radius: 6px; color: #f3f4f6; padding: 6px; }"));
}

void TesteGestaoPerifericos::seletoresSoRodamComFoco_data()
{
    QTest::addColumn<QString>("pagina");
    // An empty button name means the port dialog, opened from the ports table instead of a page
    // button.
    QTest::addColumn<QString>("botaoPagina"); // "" for the first row's Configure button
    QTest::newRow("secção nova") << "paginaSeccoes" << "btnNovo";
    QTest::newRow("impressora nova") << "paginaImpressoras" << "btnNovo";
    QTest::newRow("impressora") << "paginaImpressoras" << "btnEditar";
    QTest::newRow("balança nova") << "paginaBalancas" << "btnNovo";
    // The scale's row is inserted as serial, so its form opens with the serial destination editor.
    QTest::newRow("balança série") << "paginaBalancas" << "btnEditar";
    QTest::newRow("porta série") << "paginaDispositivos" << "";
}

// A form scrolls on a small screen: a wheel turned over one of its selectors
// without focus changes none of them (kind, port, protocol, order...).
void TesteGestaoPerifericos::seletoresSoRodamComFoco()
{
    QFETCH(QString, pagina);
    QFETCH(QString, botaoPagina);
    // One detected printer and two ports fill the forms' detected-device and port selectors.
    EnumeradorDispositivos::fixar({{"Epson TM-T20", true}}, {{"ttyUSB0", "USB Serial"}, {"ttyS0", ""}});
    BdTeste bd;
    semDispositivos(bd);
    bd.exec("INSERT INTO seccoes (id, nome, ordem) VALUES (5, 'Cozinha', 1)");
    inserirImpressora(bd, 1, "Bar", "fisica", "192.168.1.50:9100", 1);
    // A serial scale with its own protocol and order 3, so its selectors open on values other than
    // the first.
    bd.exec("INSERT INTO balancas (id, nome, tipo, destino, protocolo, ordem, ativo) "
            "VALUES (1, 'Balcão', 'serie', 'ttyS0:9600:N:1:8', 'dolar', 3, 1)");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    int seletores = 0;
    QStringList mudados;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        // Counts the combos and spin boxes, so the check cannot pass on a form that has none.
        seletores = int(d.findChildren<QComboBox *>().size() + d.findChildren<QAbstractSpinBox *>().size());
        // Returns the selectors that a wheel turned over them without focus did change. The list
        // must be empty.
        mudados = RodaTeste::seletoresQueRodamSemFoco(&d);
        return int(QDialog::Rejected);
    });
    if (botaoPagina.isEmpty()) {
        QPushButton *configurar = botaoDaLinha(janela.findChild<QTableWidget *>("tabelaPortasCom"), 0, 3);
        QVERIFY(configurar);
        configurar->click();
    } else {
        tabela(janela, pagina)->setCurrentCell(0, 0);
        botao(janela, pagina, botaoPagina)->click();
    }
    // Exactly one dialog opened, so the counts above came from the intended form.
    QCOMPARE(guiao.quantos(), 1);
    QVERIFY(seletores > 0);
    QVERIFY2(mudados.isEmpty(), qPrintable(mudados.join('\n')));
}

// The unticked "Default" box must stand out from the dark form: its square
// holds pixels well lighter than the panel.
void TesteGestaoPerifericos::caixaPorMarcarVeSe()
{
    BdTeste bd;
    semDispositivos(bd);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    int maisClaro = 0;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        QCheckBox *porDefeito = nullptr;
        // Finds the default box by its translated text.
        for (QCheckBox *c : d.findChildren<QCheckBox *>()) {
            if (c->text() == t("gestao.imp_por_defeito"))
                porDefeito = c;
        }
        // Leaves maisClaro at 0 when the box is missing or already ticked, so the check below
        // fails.
        if (!porDefeito || porDefeito->isChecked())
            return int(QDialog::Rejected);
        QStyleOptionButton opcao;
        opcao.initFrom(porDefeito);
        // Asks the box's own style where it draws the indicator, so only the square is grabbed.
        const QRect quadrado = porDefeito->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opcao, porDefeito);
        const QImage imagem = porDefeito->grab(quadrado).toImage();
        for (int y = 0; y < imagem.height(); ++y) {
            for (int x = 0; x < imagem.width(); ++x)
                maisClaro = std::max(maisClaro, qGray(imagem.pixel(x, y)));
        }
        return int(QDialog::Rejected);
    });
    botao(janela, "paginaImpressoras", "btnNovo")->click();
    // The brightest pixel of the unticked square must exceed 100. On failure the value is printed.
    QVERIFY2(maisClaro > 100, qPrintable(QString::number(maisClaro)));
}

void TesteGestaoPerifericos::trocaDeTipoDaBalanca_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<int>("novoTipo");
    // Index 0 of the kind selector is network and index 1 is serial. Each row starts on the other
    // kind.
    QTest::newRow("série para rede") << "serie" << "ttyUSB0:9600:N:1:8" << 0;
    QTest::newRow("rede para série") << "rede" << "192.168.1.20:9000" << 1;
}

// Switching a scale's kind in its form shows the other destination editor
// (and the help under the network one) with every field still in sight and
// no editor stretched into the room the other left.
void TesteGestaoPerifericos::trocaDeTipoDaBalanca()
{
    QFETCH(QString, tipo);
    QFETCH(QString, destino);
    QFETCH(int, novoTipo);
    EnumeradorDispositivos::fixar({}, {{"ttyUSB0", ""}});
    BdTeste bd;
    semDispositivos(bd);
    bd.exec("INSERT INTO balancas (id, nome, tipo, destino, protocolo, ordem, ativo) VALUES (1, 'Talho', ?, ?, 'generico', 1, 1)",
            {tipo, destino});
    GuiaoDialogos guiao;
    // A frame holds the window so mostrarNoEcra can show it at a fixed 1024x768 screen size.
    QWidget moldura;
    GestaoWidget janela(bd.db(), &moldura);
    PaginasGestao::abrirConfiguracoes(janela);
    PaginasGestao::mostrarNoEcra(moldura, janela, QSize(1024, 768));
    janela.atualizarTudo();
    bool tudoAVista = false;
    int alturaEditor = 0;
    int alturaProposta = 0;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        // Switches the kind and processes events again, so the layout reacts before anything is
        // measured.
        d.findChild<QComboBox *>("tipo")->setCurrentIndex(novoTipo);
        QCoreApplication::processEvents();
        auto *area = d.findChild<QScrollArea *>();
        tudoAVista = !area->verticalScrollBar()->isVisible() && !area->horizontalScrollBar()->isVisible();
        const auto *destinos = d.findChild<QStackedWidget *>();
        // The height of the editor now shown.
        alturaEditor = destinos->currentWidget()->height();
        // A stacked widget's size hint takes the larger of its pages, so this height is the one
        // both editors can use.
        alturaProposta = destinos->sizeHint().height(); // the taller of its two editors
        return int(QDialog::Rejected);
    });
    tabela(janela, "paginaBalancas")->setCurrentCell(0, 0);
    botao(janela, "paginaBalancas", "btnEditar")->click();
    QCOMPARE(guiao.quantos(), 1);
    QVERIFY(tudoAVista);
    // The visible editor takes just the proposed height, neither shrunk nor stretched.
    QCOMPARE(alturaEditor, alturaProposta);
}

void TesteGestaoPerifericos::dicaDoDestinoInteira_data()
{
    QTest::addColumn<QString>("lingua");
    // Each language gives one row, so every translation of the hint is checked.
    for (const char *lingua : {"pt", "en", "nl"})
        QTest::newRow(lingua) << lingua;
}

// The empty destination field of a new printer shows its hint whole, as the
// field paints it: not cut short with an ellipsis.
void TesteGestaoPerifericos::dicaDoDestinoInteira()
{
    QFETCH(QString, lingua);
    BdTeste bd;
    semDispositivos(bd);
    // Sets the global language for this row. It is reset to pt after the form has closed.
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    PaginasGestao::abrirConfiguracoes(janela);
    QString dica;
    QString mostrada;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        // Finds the destination field by its translated placeholder.
        for (QLineEdit *campo : d.findChildren<QLineEdit *>()) {
            if (campo->placeholderText() != t("gestao.config_testar_placeholder"))
                continue;
            dica = campo->placeholderText();
            QStyleOptionFrame opcao;
            opcao.initFrom(campo);
            // Sets the frame width as the line edit does, so the contents rect below matches the
            // one it paints.
            opcao.lineWidth = campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, campo);
            // The area the text is painted in: the style's contents rect minus the field's text
            // margins.
            const QRect texto = campo->style()
                                    ->subElementRect(QStyle::SE_LineEditContents, &opcao, campo)
                                    .marginsRemoved(campo->textMargins());
            // Removes 2 px on each side for the line edit's inner margin, the room the placeholder
            // finally gets.
            const int margem = 2; // the line edit's own inner margin on each side
            // Elides the hint to that width. The result equals the hint only when it fits whole.
            mostrada = campo->fontMetrics().elidedText(dica, Qt::ElideRight, texto.width() - 2 * margem);
        }
        return int(QDialog::Rejected);
    });
    botao(janela, "paginaImpressoras", "btnNovo")->click();
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    // The placeholder was found, so the comparison is not made on two empty strings.
    QVERIFY(!dica.isEmpty());
    QCOMPARE(mostrada, dica);
}

void TesteGestaoPerifericos::botoesDasLinhasInteiros_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("nomePagina");
    QTest::addColumn<int>("coluna");
    for (const char *lingua : {"pt", "en", "nl"}) {
        // Column 5 holds the printers' Test button, column 6 the scales' Read weight and column 3
        // the ports' Configure.
        QTest::addRow("%s impressoras", lingua) << lingua << "paginaImpressoras" << 5;
        QTest::addRow("%s balanças", lingua) << lingua << "paginaBalancas" << 6;
        QTest::addRow("%s portas", lingua) << lingua << "paginaDispositivos" << 3;
    }
}

// A row's Test, Read weight or Configure button shows whole in its list on a
// 1024x768 screen, whatever the language: not cut at its side, nor its text
// at the bottom by the cell's padding.
void TesteGestaoPerifericos::botoesDasLinhasInteiros()
{
    QFETCH(QString, lingua);
    QFETCH(QString, nomePagina);
    QFETCH(int, coluna);
    EnumeradorDispositivos::fixar({}, {{"ttyUSB0", "FT232R USB UART"}});
    BdTeste bd;
    semDispositivos(bd);
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    inserirImpressora(bd, 1, "Bar", "fisica", "192.168.1.50:9100", 1);
    inserirBalanca(bd, 1, "Balcão", "192.168.1.20:9000", 1);
    // A user with id 6, whose permissions are then given to the window. The settings are reached
    // through the window's own navigation, so the layout matches real use.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(6);
    janela.retraduzir();
    // The window is shown at 1024x768 and exposed before anything is measured.
    janela.resize(1024, 768);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.findChild<QPushButton *>("btnNavConfiguracoes")->click();
    // Index 2 of the settings tabs is the one holding the peripherals' tabs used next.
    janela.findChild<QTabWidget *>("tabsConfig")->setCurrentIndex(2);
    janela.findChild<QTabWidget *>("tabsPerifericos")->setCurrentWidget(pagina(janela, nomePagina));
    QTableWidget *lista = tabela(janela, nomePagina);
    QCoreApplication::processEvents();
    QPushButton *b = botaoDaLinha(lista, 0, coluna);
    QVERIFY(b);
    // Nothing around it (its cell, the list) cuts any of it off.
    QCOMPARE(b->visibleRegion().boundingRect(), b->rect());
    // The button is at least as wide and as tall as its size hint, so its text is not cut.
    QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
    QVERIFY2(b->height() >= b->sizeHint().height(), qPrintable(b->text()));
    I18n::definirIdiomaGlobal(bd.db(), "pt");
}

void TesteGestaoPerifericos::nomesDasImpressorasInteiros_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("nomePagina");
    QTest::addColumn<int>("coluna"); // the printer's name
    QTest::addColumn<int>("largura");
    for (const char *lingua : {"pt", "en", "nl"}) {
        // Each language is checked at two screen widths, 1024 and 1920.
        for (int largura : {1024, 1920}) {
            // The printer's name is in column 0 of the printers' table and in column 1 of the
            // sections' table.
            QTest::addRow("%s %d impressoras", lingua, largura) << lingua << "paginaImpressoras" << 0 << largura;
            QTest::addRow("%s %d secções", lingua, largura) << lingua << "paginaSeccoes" << 1 << largura;
        }
    }
}

// The printers' names showed as "Impressora ..." in Printers and Sections,
// beside wide empty columns: each shows whole where the list has the room.
void TesteGestaoPerifericos::nomesDasImpressorasInteiros()
{
    QFETCH(QString, lingua);
    QFETCH(QString, nomePagina);
    QFETCH(int, coluna);
    QFETCH(int, largura);
    BdTeste bd;
    semDispositivos(bd);
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    // Resets the language to pt however the test ends, a failed check included.
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    // Two long printer names, both referenced by the two sections.
    inserirImpressora(bd, 1, "Impressora da cozinha principal", "fisica", "192.168.1.50:9100", 1);
    inserirImpressora(bd, 2, "Impressora do bar da esplanada", "ecra", "", 2);
    bd.exec("INSERT INTO seccoes (nome, impressora_id, ordem) VALUES ('Cozinha', 1, 1), ('Bar', 2, 2)");
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(6);
    janela.retraduzir();
    janela.resize(largura, largura == 1024 ? 768 : 1080);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.findChild<QPushButton *>("btnNavConfiguracoes")->click();
    janela.findChild<QTabWidget *>("tabsConfig")->setCurrentIndex(2);
    janela.findChild<QTabWidget *>("tabsPerifericos")->setCurrentWidget(pagina(janela, nomePagina));
    QTableWidget *lista = tabela(janela, nomePagina);
    QVERIFY(lista);
    QCoreApplication::processEvents();
    QCOMPARE(lista->rowCount(), 2);
    // sizeHintForColumn is protected in QTableView and public in QAbstractItemView, so it is
    // called through the base pointer.
    const QAbstractItemView *vista = lista; // its size hint is public there
    // The name column is at least as wide as its content needs. On failure both widths are
    // printed.
    QVERIFY2(lista->columnWidth(coluna) >= vista->sizeHintForColumn(coluna),
             qPrintable(QStringLiteral("%1 < %2").arg(lista->columnWidth(coluna)).arg(vista->sizeHintForColumn(coluna))));
    QVERIFY(LarguraEcra::colunasCortadas(lista).isEmpty());
}

void TesteGestaoPerifericos::nomesInteirosNasListas_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("ecra");
    for (const char *lingua : {"pt", "nl"}) {
        // Each language is checked at two screen sizes.
        for (const QSize ecra : {QSize(1024, 768), QSize(1920, 1080)})
            QTest::addRow("%s %dx%d", lingua, ecra.width(), ecra.height()) << lingua << ecra;
    }
}

namespace {
// What a column needs to show its cells and its header whole, a row's
// button included.
int larguraPedida(QTableView *lista, int coluna)
{
    const QAbstractItemView *vista = lista; // its size hint is public there
    // Starts from the larger of the cells' hint and the header's hint.
    int pedida = std::max(vista->sizeHintForColumn(coluna), lista->horizontalHeader()->sectionSizeHint(coluna));
    for (int linha = 0; linha < lista->model()->rowCount(); ++linha) {
        // A row's button is a widget set on the cell, and the cells' hint leaves it out, so its
        // own width hint is included.
        if (const QWidget *w = lista->indexWidget(lista->model()->index(linha, coluna)))
            pedida = std::max(pedida, w->sizeHint().width());
    }
    return pedida;
}

// A list whose first column, the one that names its rows, is shorter than
// its names while room stays empty: after the last column, or in another
// column wider than it needs. Columns the screen fixed keep their width.
QString nomeCortadoAoLadoDeVazio(QTableView *lista)
{
    const QAbstractItemView *vista = lista;
    // The name column fits, so there is nothing to report.
    if (lista->columnWidth(0) >= vista->sizeHintForColumn(0))
        return {};
    QHeaderView *cabecalho = lista->horizontalHeader();
    int ocupada = 0;
    QStringList vazias;
    for (int c = 0; c < cabecalho->count(); ++c) {
        // Hidden columns take no room and are skipped.
        if (lista->isColumnHidden(c))
            continue;
        ocupada += lista->columnWidth(c);
        // The first column and columns with Fixed resize mode are never reported. Others are
        // reported when more than 1 px wider than they need.
        if (c > 0 && cabecalho->sectionResizeMode(c) != QHeaderView::Fixed
            && lista->columnWidth(c) > larguraPedida(lista, c) + 1)
            vazias << QStringLiteral("column %1: %2 px for %3").arg(c).arg(lista->columnWidth(c)).arg(larguraPedida(lista, c));
    }
    // Space left after the last column counts when it exceeds 1 px. For example, a 800 px viewport
    // holding 300 + 200 px of columns reports "300 px after the last column".
    if (ocupada < lista->viewport()->width() - 1)
        vazias << QStringLiteral("%1 px after the last column").arg(lista->viewport()->width() - ocupada);
    if (vazias.isEmpty())
        return {};
    // The report gives the names' width, the column's width and every empty room found.
    return QStringLiteral("names %1 px in %2 px, beside: %3")
        .arg(vista->sizeHintForColumn(0))
        .arg(lista->columnWidth(0))
        .arg(vazias.join(QStringLiteral("; ")));
}
// The management window on a screen of `ecra`, its peripherals' tabs open.
struct PerifericosNoEcra {
    // janela is built first and then reparented into moldura, which mostrarNoEcra shows at the
    // given screen size.
    PerifericosNoEcra(BdTeste &bd, const QSize &ecra) : janela(bd.db())
    {
        janela.setParent(&moldura);
        PaginasGestao::mostrarNoEcra(moldura, janela, ecra);
        PaginasGestao::abrirConfiguracoes(janela);
        // Shows the peripherals' tabs when they exist. The tests check abas() themselves.
        if (QTabWidget *a = abas())
            PaginasGestao::mostrarAba(a);
    }
    // The body runs before the members are destroyed. It detaches janela, so the destruction of
    // moldura does not delete a member object a second time.
    ~PerifericosNoEcra() { janela.setParent(nullptr); }

    QTabWidget *abas() { return janela.findChild<QTabWidget *>("tabsPerifericos"); }

    // Declared before janela, so it is built first and destroyed last.
    QWidget moldura; // holds the window while the test runs, never deletes it
    GestaoWidget janela;
};
} // namespace

// Every list of the peripherals page, with names of some 40 letters and of
// 150: the column that names the rows shows them whole where the list has
// the room, and is shortened only where no room stays empty beside it.
// Scales' names showed as "Balança do ..." beside a wide empty column. The
// installed printers' list has one column: it is reached, with no rule of
// columns to hold.
void TesteGestaoPerifericos::nomesInteirosNasListas()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, ecra);
    // A name of 150 letters in words, used for the longest rows of every list.
    const QString longo = LarguraEcra::textoLongo(150, true);
    // Each device list gets a name of some 40 letters and a 150-letter name.
    EnumeradorDispositivos::fixar({{"Impressora térmica do balcão da esplanada", true}, {longo, false}},
                                  {{"ttyUSB0", "Conversor série USB da balança do talho"}, {"ttyS0", longo}});
    BdTeste bd;
    semDispositivos(bd);
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    inserirImpressora(bd, 1, "Impressora da cozinha principal", "fisica", "192.168.1.50:9100", 1);
    inserirImpressora(bd, 2, longo, "ecra", "", 2);
    // Each table gets one name of some 40 letters and one of 150.
    bd.exec("INSERT INTO seccoes (nome, impressora_id, ordem) VALUES ('Cozinha da sala principal do rio', 1, 1), "
            "(?, 2, 2)", {longo});
    inserirBalanca(bd, 1, "Balança do talho da loja principal", "192.168.1.20:9000", 1);
    inserirBalanca(bd, 2, longo, "", 2);
    GuiaoDialogos guiao;
    PerifericosNoEcra ecraDosPerifericos(bd, ecra);
    QTabWidget *abas = ecraDosPerifericos.abas();
    QVERIFY(abas);
    QStringList vistas;
    // Visits every peripherals tab and processes events so each list is laid out before it is
    // checked.
    for (int i = 0; i < abas->count(); ++i) {
        abas->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString nomePagina = abas->widget(i)->objectName();
        for (QAbstractItemView *lista : abas->widget(i)->findChildren<QAbstractItemView *>()) {
            // Skips lists that are not shown and the tables' own header views.
            if (!lista->isVisible() || qobject_cast<QHeaderView *>(lista))
                continue;
            const QString onde = nomePagina + QLatin1Char('/') + lista->metaObject()->className();
            vistas << onde;
            // Each list holds exactly its two fixture rows.
            QVERIFY2(lista->model()->rowCount() == 2, qPrintable(onde));
            if (auto *tabela = qobject_cast<QTableView *>(lista)) {
                // No table scrolls sideways.
                QVERIFY2(lista->horizontalScrollBar()->maximum() == 0, qPrintable(onde + ": scrolls sideways"));
                // The name column may be shorter than its names only when no room stays empty
                // beside it.
                const QString achado = nomeCortadoAoLadoDeVazio(tabela);
                QVERIFY2(achado.isEmpty(), qPrintable(onde + ": " + achado));
                QVERIFY2(LarguraEcra::colunasCortadas(tabela).isEmpty(),
                         qPrintable(onde + ": " + LarguraEcra::colunasCortadas(tabela).join('\n')));
            }
        }
    }
    // Sorting the visited lists and comparing them with the fixed five checks that each expected
    // list was shown and checked.
    vistas.sort();
    QCOMPARE(vistas, QStringList({"paginaBalancas/QTableWidget", "paginaDispositivos/QListWidget",
                                  "paginaDispositivos/QTableWidget", "paginaImpressoras/QTableWidget",
                                  "paginaSeccoes/QTableWidget"}));
    // No dialog opened along the way. If one did, its description is printed.
    QVERIFY2(guiao.quantos() == 0, qPrintable(GuiaoDialogos::descrever(guiao.registos())));
}

void TesteGestaoPerifericos::impressorasInstaladasInteiras_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QSize>("ecra");
    for (const char *lingua : {"pt", "en", "nl"}) {
        for (const QSize ecra : {QSize(1024, 768), QSize(1920, 1080)})
            QTest::addRow("%s %dx%d", lingua, ecra.width(), ecra.height()) << lingua << ecra;
    }
}

// The installed printers' list, with a name of 150 letters in words, one of
// 150 in one run, a short word before such a run and an everyday name: the
// list never scrolls sideways, and each name shows whole, wrapped inside the
// list's width, its first line never the short word alone.
void TesteGestaoPerifericos::impressorasInstaladasInteiras()
{
    QFETCH(QString, lingua);
    QFETCH(QSize, ecra);
    // An everyday name, 150 letters in words, 150 letters in one run, and a short word before such
    // a run.
    const QStringList nomes{QStringLiteral("Impressora térmica do balcão da esplanada"),
                            LarguraEcra::textoLongo(150, true), LarguraEcra::textoLongo(150, false),
                            LarguraEcra::palavraETextoCorrido(150)};
    QList<ImpressoraInstalada> instaladas;
    for (const QString &nome : nomes)
        instaladas.append({nome, instaladas.isEmpty()});
    EnumeradorDispositivos::fixar(instaladas, {});
    BdTeste bd;
    semDispositivos(bd);
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    PerifericosNoEcra ecraDosPerifericos(bd, ecra);
    GestaoWidget &janela = ecraDosPerifericos.janela;
    QTabWidget *abas = ecraDosPerifericos.abas();
    QVERIFY(abas);
    abas->setCurrentWidget(pagina(janela, "paginaDispositivos"));
    QCoreApplication::processEvents();
    auto *lista = janela.findChild<QListWidget *>("listaImpressorasLocais");
    QVERIFY(lista);
    QVERIFY(lista->isVisible());
    QCOMPARE(lista->count(), nomes.size());
    // Neither the list itself nor anything in the frame scrolls sideways.
    QCOMPARE(lista->horizontalScrollBar()->maximum(), 0);
    const QStringList rolam = LarguraEcra::rolagemLateral(&ecraDosPerifericos.moldura);
    QVERIFY2(rolam.isEmpty(), qPrintable(rolam.join('\n')));
    QVERIFY2(LarguraEcra::celulasQueQuebram(lista).isEmpty(),
             qPrintable(LarguraEcra::celulasQueQuebram(lista).join('\n')));
    // The horizontal room the list keeps inside each item, plus 1 px.
    const int margem = lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1;
    for (int i = 0; i < lista->count(); ++i) {
        const QString texto = lista->item(i)->text();
        // Removing the breaks from the item text gives back the name, followed by the star for the
        // default printer.
        QCOMPARE(TextoQuebravel::semQuebras(texto), nomes.at(i) + (i == 0 ? QStringLiteral("  ★") : QString()));
        const QRect caixa = lista->visualItemRect(lista->item(i));
        // Every item lies inside the list's viewport width.
        QVERIFY2(caixa.left() >= 0 && caixa.right() < lista->viewport()->width(),
                 qPrintable(QStringLiteral("row %1 at %2 + %3, list %4").arg(i).arg(caixa.left()).arg(caixa.width())
                                .arg(lista->viewport()->width())));
        // Laid out in the row's room, every line fits it and all lines fit its height.
        const QFontMetrics medida(lista->font());
        // Lays the text out word-wrapped at the item's inner width, with a height large enough
        // never to clip, to measure what it needs.
        const QRect precisa = medida.boundingRect(QRect(0, 0, caixa.width() - 2 * margem, 100000),
                                                  Qt::TextWordWrap, texto);
        // The wrapped text fits both the width and the height of its item.
        QVERIFY2(precisa.width() <= caixa.width() - 2 * margem && precisa.height() <= caixa.height(),
                 qPrintable(QStringLiteral("row %1 needs %2x%3 in %4x%5").arg(i).arg(precisa.width())
                                .arg(precisa.height()).arg(caixa.width() - 2 * margem).arg(caixa.height())));
    }
    // Saves a capture named with this row's screen size and language.
    PainelTeste::capturar(ecraDosPerifericos.moldura, "impressorasInstaladas_" + PainelTeste::sufixoDeCaptura(ecra, lingua));
}

void TesteGestaoPerifericos::capturasDeEcra_data()
{
    // The capture rows come from PainelTeste::casosDeCaptura, shared with other capture tests.
    PainelTeste::casosDeCaptura();
}

void TesteGestaoPerifericos::capturasDeEcra()
{
    // The lingua and tamanho used below come from INICIAR_CAPTURA.
    INICIAR_CAPTURA();
    EnumeradorDispositivos::fixar({{"HP LaserJet", false}, {"EPSON TM-T20", true}},
                                  {{"ttyUSB0", "FT232R USB UART"}, {"ttyS0", ""}});
    // A stored setting for the first port, so its row shows parameters other than the defaults.
    QSettings().setValue("portas_com/ttyUSB0", "19200:E:1:8");
    BdTeste bd;
    semDispositivos(bd);
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    bd.exec("DELETE FROM seccoes");
    inserirImpressora(bd, 1, "Bar", "fisica", "192.168.1.50:9100", 1);
    inserirImpressora(bd, 2, "Cozinha (ecrã)", "ecra", "", 2);
    // A section without a printer, so the capture shows its dash.
    bd.exec("INSERT INTO seccoes (nome, impressora_id, ordem) VALUES ('Bar', 1, 1), ('Cozinha', 2, 2), ('Pastelaria', NULL, 3)");
    inserirBalanca(bd, 1, "Balcão", "192.168.1.20:9000", 1);
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (6, 'Gerente', '6666')");
    GuiaoDialogos guiao;
    GestaoWidget janela(bd.db());
    janela.atualizarPermissoes(6);
    janela.retraduzir();
    janela.resize(tamanho);
    janela.findChild<QPushButton *>("btnNavConfiguracoes")->click();
    janela.findChild<QTabWidget *>("tabsConfig")->setCurrentIndex(2);
    const QString sufixo = PainelTeste::sufixoDeCaptura(tamanho, lingua);
    const QStringList paginas{"paginaSeccoes", "paginaDispositivos", "paginaImpressoras", "paginaBalancas"};
    // Captures each peripherals tab, then the edit form of its row 0.
    for (int i = 0; i < paginas.size(); ++i) {
        janela.findChild<QTabWidget *>("tabsPerifericos")->setCurrentIndex(i);
        PainelTeste::capturar(janela, paginas.at(i) + "_" + sufixo);
        // The devices tab has no Edit button, so it gets no form capture here.
        if (i == 1)
            continue;
        // i is captured by value, so the callback names the page that opened its dialog.
        guiao.seguinte([&, i](QDialog &d) {
            PainelTeste::capturar(d, "form_" + paginas.at(i) + "_" + sufixo);
            return int(QDialog::Rejected);
        });
        QTableWidget *lista = tabela(janela, paginas.at(i));
        lista->setCurrentCell(0, 0);
        botao(janela, paginas.at(i), "btnEditar")->click();
    }
    guiao.seguinte([&](QDialog &d) {
        PainelTeste::capturar(d, "form_portaCom_" + sufixo);
        return int(QDialog::Rejected);
    });
    // The port dialog opens from the first port's Configure button.
    botaoDaLinha(janela.findChild<QTableWidget *>("tabelaPortasCom"), 0, 3)->click();
    BdTeste pt;
    // Resets the global language to pt through a fresh BdTeste.
    I18n::definirIdiomaGlobal(pt.db(), "pt");
    // Three forms plus the port dialog make four dialogs.
    QCOMPARE(guiao.quantos(), 4);
}

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TesteGestaoPerifericos)
#include "tst_GestaoPerifericos.moc"
