/*
 * Tests BalancaManager::lerPeso, which takes a destination string and a protocol name and fills in
 * a weight or an error text. Most cases run against BalancaTcpFalsa, a local TCP peer that sends
 * scripted byte chunks at set delays and can hang up afterwards. The helper ler pre-fills the
 * caller's weight and error, so every check can show that a failure leaves the weight alone and a
 * success leaves the error alone. The data-driven rows cover frame parsing per protocol. The other
 * slots cover refused destinations, the default port 9000, waiting and timing, refused connections
 * and a serial round trip over a pseudo-terminal pair.
 */
#include "BalancaManager.h"
#include "DestinoDispositivo.h"
#include "DispositivosFalsos.h"
#include "I18n.h"

#include <QElapsedTimer>
#include <QTest>

class TesteBalancaManager : public QObject
{
    Q_OBJECT
private slots:
    void pesoDasTramas_data();
    void pesoDasTramas();
    void destinosRecusados_data();
    void destinosRecusados();
    void portaPorOmissao9000();
    void balancaCalada();
    void primeirosBytesNaEsperaExtra();
    void portaFechada();
    void balancaSerieReal();
};

namespace {
// Negative on purpose: the rows expect negative frames to be refused, so a test can't get this
// value back as a parsed weight.
const double SEM_PESO = -7.0; // what the caller held before a failed reading
// A successful read must leave the caller's error text equal to this marker.
const QString ERRO_ANTES = QStringLiteral("antes");

// Reads with the caller's values in place, so a failure can be seen not to touch the weight.
bool ler(const QString &destino, const QString &protocolo, double &peso, QString &erro, int esperaMs = 1500)
{
    // Both outputs are overwritten before the call, so whatever lerPeso leaves in them is what the
    // checks see.
    peso = SEM_PESO;
    erro = ERRO_ANTES;
    return BalancaManager::lerPeso(destino, protocolo, peso, erro, esperaMs);
}
}

void TesteBalancaManager::pesoDasTramas_data()
{
    // Each element is one write to the socket; the first goes out at 0 ms.
    QTest::addColumn<QByteArrayList>("partes"); // sent 150 ms apart
    QTest::addColumn<bool>("desliga");
    QTest::addColumn<QString>("protocolo");
    QTest::addColumn<int>("espera");
    // A row holding SEM_PESO must fail with "not recognised" and keep the sentinel weight.
    QTest::addColumn<double>("peso"); // SEM_PESO: not recognised
    const QByteArrayList nada;
    QTest::newRow("vírgula e unidade") << QByteArrayList{"1,250 kg\r\n"} << false << "generico" << 1500 << 1.25;
    QTest::newRow("zero é peso") << QByteArrayList{"0.000\r\n"} << false << "generico" << 1500 << 0.0;
    QTest::newRow("a última leitura ganha") << QByteArrayList{"0.500\r\n0.750\r\n"} << false << "generico" << 1500
                                            << 0.75;
    QTest::newRow("1234,5 não fica abaixo de 1000") << QByteArrayList{"1234,5\r\n"} << false << "generico" << 1500
                                                    << SEM_PESO;
    QTest::newRow("sem separador decimal") << QByteArrayList{"1250 g\r\n"} << false << "generico" << 1500 << SEM_PESO;
    // The expected 1.234 means extra digits are cut, not rounded, since rounding would give 1.235.
    QTest::newRow("três casas no máximo") << QByteArrayList{"1.23456\r\n"} << false << "generico" << 1500 << 1.234;
    // The protocol name is padded and upper case here, so the reader is expected to trim it and
    // ignore case; the serial test passes "dibal_g".
    QTest::newRow("DIBAL_G tira STX e ETX") << QByteArrayList{"\x02" "1\x02.250\x03"} << false << "  DIBAL_G "
                                            << 1500 << 1.25;
    QTest::newRow("generico guarda o STX") << QByteArrayList{"\x02" "1\x02.250\x03"} << false << "generico" << 1500
                                           << SEM_PESO;
    QTest::newRow("protocolo vazio guarda o STX") << QByteArrayList{"1\x02.250\n"} << false << "" << 1500 << SEM_PESO;
    // Two ETX-closed frames arrive, and the last one (12.350) is the weight returned.
    QTest::newRow("dolar: ETX fecha cada trama") << QByteArrayList{"\x02" "12.345\x03\x02" "12.350\x03"} << false
                                                 << "dolar" << 1500 << 12.35;
    QTest::newRow("trama partida espera o fim") << QByteArrayList{"1.2", "50\r\n"} << false << "generico" << 1500
                                                << 1.25;
    // The unterminated "0.7" after the last line break is dropped, so 0.5 from the complete frame
    // wins.
    QTest::newRow("cauda incompleta é ignorada") << QByteArrayList{"0.500\r\n0.7"} << false << "generico" << 1500
                                                 << 0.5;
    // With only a 300 ms wait and no terminator, the half frame is never completed.
    QTest::newRow("só meia trama") << QByteArrayList{"1.2"} << false << "generico" << 300 << SEM_PESO;
    // No terminator is sent, but the peer hangs up after sending, and that is expected to close
    // the frame as 2.5.
    QTest::newRow("desligar fecha a trama") << QByteArrayList{"2.500"} << true << "generico" << 1500 << 2.5;
    QTest::newRow("negativo não é peso") << QByteArrayList{"-0.500\r\n"} << false << "generico" << 1500 << SEM_PESO;
    QTest::newRow("negativo com brancos") << QByteArrayList{"ST,GS,-  1.250kg\r\n"} << false << "generico" << 1500
                                          << SEM_PESO;
    QTest::newRow("negativo com zeros à esquerda") << QByteArrayList{"ST,-00001.250kg\r\n"} << false << "generico"
                                                   << 1500 << SEM_PESO;
    QTest::newRow("negativo longe do número") << QByteArrayList{"-ST,GS 1.250kg\r\n"} << false << "generico" << 1500
                                              << SEM_PESO;
    QTest::newRow("a última trama é negativa") << QByteArrayList{"1.100\r\n-0.200\r\n"} << false << "generico"
                                               << 1500 << SEM_PESO;
    QTest::newRow("trama de estado com peso") << QByteArrayList{"ST,GS,+  1.250kg\r\n"} << false << "tpv_1" << 1500
                                              << 1.25;
}

void TesteBalancaManager::pesoDasTramas()
{
    QFETCH(QByteArrayList, partes);
    QFETCH(bool, desliga);
    QFETCH(QString, protocolo);
    QFETCH(int, espera);
    QFETCH(double, peso);
    QList<EnvioBalanca> envios;
    for (const QByteArray &parte : partes)
        envios.append({envios.isEmpty() ? 0 : 150, parte});
    BalancaTcpFalsa balanca(envios, desliga);
    QVERIFY(balanca.pronta());
    double obtido = 0;
    QString erro;
    const bool ok = ler(balanca.destino(), protocolo, obtido, erro, espera);
    // The sentinel in the expected column chooses the failure checks over the success checks.
    if (peso == SEM_PESO) {
        QVERIFY(!ok);
        QCOMPARE(erro, t("balanca.erro_nao_reconhecido"));
        QCOMPARE(obtido, SEM_PESO);
    } else {
        QVERIFY2(ok, qPrintable(erro));
        QCOMPARE(erro, ERRO_ANTES);
        QCOMPARE(obtido, peso);
    }
}

void TesteBalancaManager::destinosRecusados_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("erro");
    QTest::newRow("vazio") << "" << t("balanca.erro_sem_destino");
    QTest::newRow("só brancos") << "   " << t("balanca.erro_sem_destino");
    QTest::newRow("bluetooth") << "BT:aa:bb:cc:dd:ee:ff" << t("balanca.erro_destino_invalido");
    QTest::newRow("usb") << " usb " << t("balanca.erro_destino_invalido");
    QTest::newRow("nome de impressora") << "lpt1" << t("balanca.erro_destino_invalido");
    QTest::newRow("paridade inválida") << "COM1:9600:X" << t("balanca.erro_destino_invalido");
    // Port 70000 is above 65535; the message carries DestinoRede's own invalid-port detail.
    QTest::newRow("porta 70000") << "127.0.0.1:70000"
                                 << t("balanca.erro_ligar_rede", {{"endereco", "127.0.0.1:70000"},
                                                                  {"detalhe", DestinoRede::erroPortaInvalida()}});
    // The destination is passed in lower case, but the message is expected to name the port as
    // portaSerieInexistente() returns it.
    QTest::newRow("porta série que não existe")
        << portaSerieInexistente().toLower()
        << t("balanca.erro_abrir_com", {{"porta", portaSerieInexistente()}, {"detalhe", "No such file or directory"}});
}

void TesteBalancaManager::destinosRecusados()
{
    QFETCH(QString, destino);
    QFETCH(QString, erro);
    double peso = 0;
    QString obtido;
    QVERIFY(!ler(destino, "generico", peso, obtido));
    QCOMPARE(obtido, erro);
    QCOMPARE(peso, SEM_PESO);
}

void TesteBalancaManager::portaPorOmissao9000()
{
    // The peer listens on the fixed port 9000, and the destination is given with no port at all.
    BalancaTcpFalsa balanca({{0, "3.000\r\n"}}, false, 9000);
    // Skips instead of failing when something else already holds the port.
    if (!balanca.pronta())
        QSKIP("port 9000 on 127.0.0.1 is in use here");
    double peso = 0;
    QString erro;
    QVERIFY2(ler("127.0.0.1", "generico", peso, erro), qPrintable(erro));
    QCOMPARE(peso, 3.0);
}

// The reader's waits with a short caller wait: 300 ms, then the fixed extra 500 ms.
void TesteBalancaManager::balancaCalada()
{
    BalancaTcpFalsa balanca({});
    QVERIFY(balanca.pronta());
    double peso = 0;
    QString erro;
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(!ler(balanca.destino(), "generico", peso, erro, 300));
    const qint64 decorrido = relogio.elapsed();
    // 300 ms of caller wait plus the extra 500 ms add up to 800; the check accepts anything from
    // 750 up.
    QVERIFY2(decorrido >= 750, qPrintable(QString::number(decorrido)));
    QCOMPARE(erro, t("balanca.erro_sem_dados"));
    QCOMPARE(peso, SEM_PESO);
}

void TesteBalancaManager::primeirosBytesNaEsperaExtra()
{
    // 550 ms falls after the 300 ms caller wait but inside the extra 500 ms, which ends at 800 ms.
    BalancaTcpFalsa balanca({{550, "4,750\r\n"}});
    QVERIFY(balanca.pronta());
    double peso = 0;
    QString erro;
    QVERIFY2(ler(balanca.destino(), "generico", peso, erro, 300), qPrintable(erro));
    QCOMPARE(peso, 4.75);
}

void TesteBalancaManager::portaFechada()
{
    quint16 porta = 0;
    {
        // The listener is destroyed at the end of this block, so its port number is known but
        // nothing accepts on it.
        ImpressoraTcpFalsa fechada;
        porta = fechada.porta();
    }
    const QString endereco = "127.0.0.1:" + QString::number(porta);
    double peso = 0;
    QString erro;
    QVERIFY(!ler(endereco, "generico", peso, erro));
    // The detail is expected to be the system's text for a refused connection.
    QCOMPARE(erro, t("balanca.erro_ligar_rede", {{"endereco", endereco}, {"detalhe", "Connection refused"}}));
}

void TesteBalancaManager::balancaSerieReal()
{
    // The pair is reached through the link name given here, which is used as the destination
    // below.
    ParPty par(QStringLiteral("/dev/ttyUSB91"));
    if (!par.pronto())
        QSKIP(qPrintable("no serial round trip: " + par.motivo()));
    // The frame is split across two writes at 200 ms and 350 ms. The reader must join "\x02"
    // "12.3" and "45\x03" before the DIBAL_G framing is stripped.
    par.escreverDepois(200, QByteArray("\x02" "12.3", 5));
    par.escreverDepois(350, QByteArray("45\x03", 3));
    double peso = 0;
    QString erro;
    QVERIFY2(ler("ttyUSB91:4800:E:1:7", "dibal_g", peso, erro), qPrintable(erro));
    QCOMPARE(peso, 12.345);
}

QTEST_GUILESS_MAIN(TesteBalancaManager)
#include "tst_BalancaManager.moc"
