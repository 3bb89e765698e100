/*
 * Checks how PrinterManager turns text into printer bytes and how it reads and acts on a
 * destination string. Text conversion is checked both directly and through a fake TCP printer that
 * records what it receives. Network failures (a closed port, a listener that does not answer,
 * ports past 16 bits) are checked for their error text and, where it matters, their timing. The
 * network and serial destination grammars are checked field by field, and two tests use a
 * pseudo-terminal pair to see bytes and line settings reach a serial line. Tests that need port
 * 9100 free or a pty pair skip rather than fail when these are unavailable.
 */
#include "DestinoDispositivo.h"
#include "DispositivosFalsos.h"
#include "I18n.h"
#include "PrinterManager.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>

class TestePrinterManager : public QObject
{
    Q_OBJECT
private slots:
    void bytesEscPos_data();
    void bytesEscPos();
    void textoChegaAImpressoraDeRede_data();
    void textoChegaAImpressoraDeRede();
    void portaPorOmissao9100();
    void destinosRecusados_data();
    void destinosRecusados();
    void portaFechada();
    void impressoraQueNaoAtende();
    void portaForaDoIntervaloNaoDaVolta_data();
    void portaForaDoIntervaloNaoDaVolta();
    void gramaticaRede_data();
    void gramaticaRede();
    void gramaticaSerie_data();
    void gramaticaSerie();
    void impressoraSerieReal();
    void definicoesSerieChegamALinha();
};

// Lets expected bytes be written as spaced hex groups; QByteArray::fromHex skips characters that
// are not hex digits, so the spaces are only there for reading.
static QByteArray hex(const char *texto)
{
    return QByteArray::fromHex(texto);
}

void TestePrinterManager::bytesEscPos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    // Every expected sequence has the same leading and trailing bytes, so even an empty text
    // yields a complete job; rows differ only in the bytes between them. Going by the row names,
    // accented letters lose their accent, Latin-1 letters with no decomposition pass through as
    // one byte, and anything else becomes '?'.
    QTest::newRow("vazio") << QString() << hex("1B40 0A0A0A 1D5600");
    QTest::newRow("acentos") << QStringLiteral("Ação") << hex("1B40 4163616F 0A0A0A 1D5600");
    QTest::newRow("cedilha maiúscula e til") << QStringLiteral("ÇÃÕÉ") << hex("1B40 43414F45 0A0A0A 1D5600");
    QTest::newRow("latin-1 sem decomposição") << QStringLiteral("ºªßø") << hex("1B40 BAAADFF8 0A0A0A 1D5600");
    QTest::newRow("euro vira ?") << QStringLiteral("5€") << hex("1B40 353F 0A0A0A 1D5600");
    // A character outside the basic plane is two UTF-16 code units in a QString, and each unit
    // turns into its own '?'.
    QTest::newRow("fora do plano básico: dois ?") << QStringLiteral("a\U0001F600b") << hex("1B40 613F3F62 0A0A0A 1D5600");
    QTest::newRow("quebras sem CR") << QStringLiteral("a\nb") << hex("1B40 610A62 0A0A0A 1D5600");
}

void TestePrinterManager::bytesEscPos()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    // Both sides are compared as spaced hex so that a mismatch prints in a readable form.
    QCOMPARE(PrinterManager::textoParaEscPos(texto).toHex(' '), bytes.toHex(' '));
}

void TestePrinterManager::textoChegaAImpressoraDeRede_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Ação") << QStringLiteral("Ação") << hex("1B40 4163616F 0A0A0A 1D5600");
    QTest::newRow("vazio") << QString() << hex("1B40 0A0A0A 1D5600");
    // Names and comments come from outside: their control bytes must not
    // open the drawer, cut the paper or reset the printer.
    QTest::newRow("ESC p não abre a gaveta") << QString::fromLatin1(QByteArray("A\x1Bp0\x19" "B", 6))
                                             << hex("1B40 417030 42 0A0A0A 1D5600");
    // The explicit length keeps the embedded zero byte, which would otherwise end the C string.
    // The literal is split so that "\x00" does not swallow the following B as another hex digit.
    QTest::newRow("GS V não corta") << QString::fromLatin1(QByteArray("A\x1DV\x00" "B", 5))
                                    << hex("1B40 4156 42 0A0A0A 1D5600");
    QTest::newRow("ESC @ não reinicia") << QString::fromLatin1(QByteArray("A\x1B@B", 4)) << hex("1B40 414042 0A0A0A 1D5600");
    QTest::newRow("tab vira branco, LF fica, CR e DEL saem") << QStringLiteral("a\tb\r\nc\x7f")
                                                             << hex("1B40 6120620A63 0A0A0A 1D5600");
}

void TestePrinterManager::textoChegaAImpressoraDeRede()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    // Each fake listens on a port of its own, and recebido() returns every byte written to it, so
    // the comparison also catches extra bytes.
    ImpressoraTcpFalsa impressora;
    QVERIFY(impressora.aOuvir());
    QString erro;
    // Blanks around the destination are allowed.
    QVERIFY2(PrinterManager::imprimirTexto("  " + impressora.destino() + " ", texto, erro), qPrintable(erro));
    QVERIFY(erro.isEmpty());
    QCOMPARE(impressora.recebido().toHex(' '), bytes.toHex(' '));
}

void TestePrinterManager::portaPorOmissao9100()
{
    // Port 9100 is taken explicitly because a destination with no port must default to it; when
    // something else holds that port the test skips.
    ImpressoraTcpFalsa impressora(9100);
    if (!impressora.aOuvir())
        QSKIP("port 9100 on 127.0.0.1 is in use here");
    QString erro;
    QVERIFY2(PrinterManager::imprimirTexto("127.0.0.1", "x", erro), qPrintable(erro));
    QCOMPARE(impressora.recebido(), hex("1B40 78 0A0A0A 1D5600"));
}

void TestePrinterManager::destinosRecusados_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("erro");
    QTest::newRow("vazio") << "" << t("printer.erro_sem_destino");
    QTest::newRow("só brancos") << " \t " << t("printer.erro_sem_destino");
    QTest::newRow("bluetooth, endereço como escrito")
        << " bt:aa:BB:cc:dd:ee:ff " << t("printer.erro_bluetooth_nao_incluido", {{"endereco", "aa:BB:cc:dd:ee:ff"}});
    QTest::newRow("usb com brancos") << "  usb " << t("printer.erro_usb_nao_implementado");
    QTest::newRow("paridade inválida") << "COM1:9600:X"
                                       << t("printer.erro_cups_nao_incluido", {{"destino", "COM1:9600:X"}});
    QTest::newRow("impressora instalada, não aparada")
        << " lpt1 " << t("printer.erro_cups_nao_incluido", {{"destino", " lpt1 "}});
    QTest::newRow("porta série que não existe")
        << portaSerieInexistente().toLower()
        << t("printer.erro_abrir_com", {{"porta", portaSerieInexistente()}, {"detalhe", "No such file or directory"}});
}

void TestePrinterManager::destinosRecusados()
{
    QFETCH(QString, destino);
    QFETCH(QString, erro);
    QString obtido;
    QVERIFY(!PrinterManager::imprimirTexto(destino, "teste", obtido));
    QCOMPARE(obtido, erro);
}

void TestePrinterManager::portaFechada()
{
    // The fake is created and destroyed in this inner scope only to obtain a port number; once it
    // is gone nothing listens there, so the connection is refused.
    quint16 porta = 0;
    {
        ImpressoraTcpFalsa fechada;
        porta = fechada.porta();
    }
    const QString endereco = "127.0.0.1:" + QString::number(porta);
    QString erro;
    QVERIFY(!PrinterManager::imprimirTexto(endereco, "x", erro));
    // Refused at once, not waited out.
    QCOMPARE(erro, t("printer.erro_ligar_rede", {{"endereco", endereco}, {"detalhe", "Connection refused"}}));
}

void TestePrinterManager::impressoraQueNaoAtende()
{
    OuvinteSaturado surdo;
    QVERIFY(surdo.pronto());
    const QString endereco = "127.0.0.1:" + QString::number(surdo.porta());
    QString erro;
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(!PrinterManager::imprimirTexto(endereco, "x", erro));
    const qint64 decorrido = relogio.elapsed();
    // An elapsed time of at least 2900 ms shows that the connect waited for a timeout instead of
    // failing at once, and a count of one attempt shows that it did not retry.
    QVERIFY2(decorrido >= 2900, qPrintable(QString::number(decorrido)));
    QCOMPARE(surdo.tentativas(), 1);
    QCOMPARE(erro, t("printer.erro_ligar_rede", {{"endereco", endereco}, {"detalhe", "Socket operation timed out"}}));
}

void TestePrinterManager::portaForaDoIntervaloNaoDaVolta_data()
{
    QTest::addColumn<QString>("porta");
    QTest::addColumn<quint16>("portaDaVolta");
    // Each port is past 16 bits or zero: 70000 − 65536 = 4464 and 65536 − 65536 = 0. A fake
    // listens on the wrapped port so that a truncated value would be caught connecting there.
    QTest::newRow("70000 não vira 4464") << "70000" << quint16(4464);
    QTest::newRow("65536 não vira 0") << "65536" << quint16(0);
    QTest::newRow("0") << "0" << quint16(0);
}

void TestePrinterManager::portaForaDoIntervaloNaoDaVolta()
{
    QFETCH(QString, porta);
    QFETCH(quint16, portaDaVolta);
    ImpressoraTcpFalsa daVolta(portaDaVolta);
    QString erro;
    QVERIFY(!PrinterManager::imprimirTexto("127.0.0.1:" + porta, "x", erro));
    QCOMPARE(erro, t("printer.erro_ligar_rede",
                     {{"endereco", "127.0.0.1:" + porta}, {"detalhe", DestinoRede::erroPortaInvalida()}}));
    // No listener check is made for the 0 row, because a fake asked for port 0 gets some free port
    // and not port 0. A connection to the wrapped port would show the number was truncated and not
    // refused.
    if (portaDaVolta != 0 && daVolta.aOuvir())
        QVERIFY(!daVolta.houveLigacao(200));
}

void TestePrinterManager::gramaticaRede_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<bool>("rede");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("porta");
    // Only digit groups are accepted: four dotted groups pass even with values above 255, and a
    // port of up to five digits passes the grammar (70000 is refused later, when connecting).
    // Three groups, a six-digit port or a host name all fail.
    QTest::newRow("sem porta: 9100") << "192.168.1.50" << true << "192.168.1.50" << 9100;
    QTest::newRow("porta com brancos") << "  192.168.1.50:9101 " << true << "192.168.1.50" << 9101;
    QTest::newRow("números acima de 255") << "999.300.1.1" << true << "999.300.1.1" << 9100;
    QTest::newRow("porta de cinco dígitos") << "10.0.0.1:70000" << true << "10.0.0.1" << 70000;
    QTest::newRow("três grupos") << "10.0.0:9100" << false << "" << 0;
    QTest::newRow("porta de seis dígitos") << "10.0.0.1:123456" << false << "" << 0;
    QTest::newRow("nome") << "impressora.local" << false << "" << 0;
}

void TestePrinterManager::gramaticaRede()
{
    QFETCH(QString, destino);
    QFETCH(bool, rede);
    DestinoRede obtido;
    // 9100 is passed in as the default port, which is what a destination without one receives.
    QCOMPARE(pareceEnderecoRede(destino, 9100, obtido), rede);
    if (!rede)
        return;
    QTEST(obtido.host, "host");
    QTEST(obtido.porta, "porta");
}

void TestePrinterManager::gramaticaSerie_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<bool>("serie");
    QTest::addColumn<QString>("porta");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("paridade");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<int>("dados");
    // Defaults are 9600 N 1 8. A lone number after the port is read by its value, so 7 means data
    // bits and 2 means stop bits. COM names are uppercased, "/dev/" is dropped and parity is
    // uppercased. Fields out of order, a bad parity or a name outside the grammar are not serial.
    QTest::newRow("com3") << "com3" << true << "COM3" << 9600 << "N" << "1" << 8;
    QTest::newRow("/dev/ttyUSB0 completo") << "/dev/ttyUSB0:19200:E:2:7" << true << "ttyUSB0" << 19200 << "E"
                                           << "2" << 7;
    QTest::newRow("COM1:7 são bits de dados") << "COM1:7" << true << "COM1" << 9600 << "N" << "1" << 7;
    QTest::newRow("COM1:2 são stop bits") << "COM1:2" << true << "COM1" << 9600 << "N" << "2" << 8;
    QTest::newRow("COM1:N:8") << "COM1:N:8" << true << "COM1" << 9600 << "N" << "1" << 8;
    QTest::newRow("paridade minúscula, 1.5") << " ttyS1:4800:o:1.5 " << true << "ttyS1" << 4800 << "O" << "1.5" << 8;
    QTest::newRow("ttyACM sem /dev/") << "ttyACM12" << true << "ttyACM12" << 9600 << "N" << "1" << 8;
    QTest::newRow("COM1:9600:X") << "COM1:9600:X" << false << "" << 0 << "" << "" << 0;
    QTest::newRow("lpt1") << "lpt1" << false << "" << 0 << "" << "" << 0;
    QTest::newRow("ordem trocada") << "COM1:8:N" << false << "" << 0 << "" << "" << 0;
}

void TestePrinterManager::gramaticaSerie()
{
    QFETCH(QString, destino);
    QFETCH(bool, serie);
    DestinoSerie obtido;
    QCOMPARE(parecePortaCom(destino, obtido), serie);
    if (!serie)
        return;
    QTEST(obtido.porta, "porta");
    QTEST(obtido.baud, "baud");
    // Converted to QString so that it compares with the string column.
    QTEST(QString(obtido.paridade), "paridade");
    QTEST(obtido.stopBits, "stop");
    QTEST(obtido.dataBits, "dados");
}

void TestePrinterManager::impressoraSerieReal()
{
    // The pty is named like a USB serial device so that the destination below parses as a serial
    // port.
    ParPty par(QStringLiteral("/dev/ttyUSB90"));
    if (!par.pronto())
        QSKIP(qPrintable("no serial round trip: " + par.motivo()));
    QString erro;
    QVERIFY2(PrinterManager::imprimirTexto("/dev/ttyUSB90:19200:E:2:7", QStringLiteral("Pão"), erro),
             qPrintable(erro));
    const QByteArray esperado = hex("1B40 50616F 0A0A0A 1D5600");
    // Waits at most 2000 for exactly as many bytes as the expected job holds.
    QCOMPARE(par.ler(2000, esperado.size()).toHex(' '), esperado.toHex(' '));
}

// The port restores its line settings on close, so they are read while it is open.
void TestePrinterManager::definicoesSerieChegamALinha()
{
    ParPty par(QStringLiteral("/dev/ttyUSB93"));
    if (!par.pronto())
        QSKIP(qPrintable("no pty pair: " + par.motivo()));
    DestinoSerie serie;
    QVERIFY(parecePortaCom("/dev/ttyUSB93:19200:E:2:7", serie));
    QSerialPort porta;
    configurarPortaSerie(porta, serie);
    QVERIFY2(porta.open(QIODevice::WriteOnly), qPrintable(porta.errorString()));
    termios linha{};
    QVERIFY(par.atributos(linha));
    // Both output and input speed must show the 19200 taken from the destination.
    QCOMPARE(cfgetospeed(&linha), speed_t(B19200));
    QCOMPARE(cfgetispeed(&linha), speed_t(B19200));
    // A pty always forces 8 data bits without parity; those two are covered by the grammar.
    QVERIFY(linha.c_cflag & CSTOPB);
    // No hardware flow control may be set on the line.
    QVERIFY(!(linha.c_cflag & CRTSCTS));
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestePrinterManager)
#include "tst_PrinterManager.moc"
