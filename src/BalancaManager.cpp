/*
 * Reads one weight from a scale that sends its readings unasked. The destination is taken as a
 * network address or else a serial port. Bytes are gathered until a frame end (newline, carriage
 * return or ETX) arrives or the wait runs out. The last complete, non-blank frame is kept, STX and
 * ETX are stripped for the framed protocols, and the last number shaped like a weight is parsed.
 */
#include "BalancaManager.h"

#include "DestinoDispositivo.h"
#include "I18n.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>

#include <algorithm>

namespace {
const int ESPERA_LIGAR_MS = 3000;
const int ESPERA_EXTRA_MS = 500;
const int ESPERA_DESLIGAR_MS = 500;
const int PORTA_REDE_OMISSAO = 9000;
const char STX = '\x02';
const char ETX = '\x03';

bool ehFimDeTrama(char c)
{
    return c == '\n' || c == '\r' || c == ETX;
}

bool temTramaCompleta(const QByteArray &dados)
{
    return std::any_of(dados.cbegin(), dados.cend(), ehFimDeTrama);
}

// Reads until a frame end has arrived or the wait is over; a scale that
// streams continuously is caught mid-frame, and half a number is not a weight.
void lerAteFimDeTrama(QIODevice &dispositivo, int esperaMs, QByteArray &dados)
{
    // A negative wait would make a deadline that never expires, so it is raised to 0; a wait of 0
    // is already expired and only reads what is buffered.
    const QDeadlineTimer prazo(qMax(esperaMs, 0));
    while (!temTramaCompleta(dados)) {
        // It waits only when nothing is buffered, and each wait gets just the deadline's remaining
        // time, so the whole loop stays within `esperaMs`.
        if (dispositivo.bytesAvailable() == 0
            && !dispositivo.waitForReadyRead(static_cast<int>(prazo.remainingTime())))
            return;
        dados += dispositivo.readAll();
        if (prazo.hasExpired())
            return;
    }
}

void lerComEsperaExtra(QIODevice &dispositivo, int esperaMs, QByteArray &dados)
{
    lerAteFimDeTrama(dispositivo, esperaMs, dados);
    // When no frame end came in time, one more 500 ms wait follows, so a call with 1500 ms reads
    // for at most about 2000 ms after connecting.
    if (!temTramaCompleta(dados))
        lerAteFimDeTrama(dispositivo, ESPERA_EXTRA_MS, dados);
}

bool lerRede(const DestinoRede &rede, int esperaMs, QByteArray &dados, QString &erro)
{
    QTcpSocket socket;
    if (!ligarRede(socket, rede, ESPERA_LIGAR_MS, QStringLiteral("balanca.erro_ligar_rede"), erro))
        return false;
    lerComEsperaExtra(socket, esperaMs, dados);
    // A scale that hangs up after its reading has ended that frame.
    if (socket.state() != QAbstractSocket::ConnectedState && !dados.isEmpty())
        dados.append('\n');
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(ESPERA_DESLIGAR_MS);
    return true;
}

bool lerSerie(const DestinoSerie &serie, int esperaMs, QByteArray &dados, QString &erro)
{
    QSerialPort porta;
    configurarPortaSerie(porta, serie);
    // Opened read-only: the scale is only listened to.
    if (!porta.open(QIODevice::ReadOnly)) {
        erro = t(QStringLiteral("balanca.erro_abrir_com"),
                 {{QStringLiteral("porta"), serie.porta},
                  {QStringLiteral("detalhe"), porta.errorString()}});
        return false;
    }
    lerComEsperaExtra(porta, esperaMs, dados);
    porta.close();
    return true;
}

// The last frame that a frame end closed, blank frames skipped; the tail after
// the last frame end is still being sent and is ignored.
QByteArray ultimaTramaCompleta(const QByteArray &dados)
{
    QByteArray ultima;
    QByteArray atual;
    for (const char c : dados) {
        if (!ehFimDeTrama(c)) {
            atual.append(c);
            continue;
        }
        // Example: "\x02 1.250\x03\r\n" gives "\x02 1.250" at ETX. The empty frames closed by CR
        // and LF fail the trimmed check and do not replace it.
        if (!atual.trimmed().isEmpty())
            ultima = atual;
        atual.clear();
    }
    return ultima;
}

QByteArray removerFramingControlo(const QByteArray &dados)
{
    QByteArray limpo = dados;
    limpo.replace(STX, QByteArray()).replace(ETX, QByteArray());
    return limpo;
}

bool protocoloComFraming(const QString &protocolo)
{
    // Spaces and case are ignored, so " DOLAR " counts as framed.
    const QString p = protocolo.trimmed().toLower();
    return p == QLatin1String("dolar") || p == QLatin1String("tpv_1") || p == QLatin1String("dibal_g");
}

// The last reading from 0 up to 1000 (exclusive) wins. A minus sign anywhere
// before the number (a scale under its tare, "-00001.250" as well as "- 1.250")
// makes the frame not a weight.
bool extrairPesoGenerico(const QByteArray &dados, double &peso)
{
    // One to four digits, a point or comma, then one to three digits. "0001,250" yields 1.25,
    // while "12345.6" matches "2345.6", which is dropped as 1000 or more.
    static const QRegularExpression padrao(QStringLiteral("\\d{1,4}[.,]\\d{1,3}"));
    const QString texto = QString::fromLatin1(dados);
    bool encontrado = false;
    double candidato = 0.0;
    for (auto it = padrao.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // This is checked before each match, so a minus anywhere in front refuses the frame even
        // after a valid number: "1.250 -0.500" returns false.
        if (texto.left(m.capturedStart()).contains(QLatin1Char('-')))
            return false;
        const double valor = m.captured().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        if (valor >= 0.0 && valor < 1000.0) {
            candidato = valor;
            encontrado = true;
        }
    }
    // On failure `peso` keeps whatever the caller put in it.
    if (encontrado)
        peso = candidato;
    return encontrado;
}
}

bool BalancaManager::lerPeso(const QString &destino, const QString &protocolo, double &peso,
                             QString &erro, int esperaMs)
{
    if (destino.trimmed().isEmpty()) {
        erro = t(QStringLiteral("balanca.erro_sem_destino"));
        return false;
    }
    QByteArray dados;
    DestinoRede rede;
    DestinoSerie serie;
    if (pareceEnderecoRede(destino, PORTA_REDE_OMISSAO, rede)) {
        if (!lerRede(rede, esperaMs, dados, erro))
            return false;
    } else if (parecePortaCom(destino, serie)) {
        if (!lerSerie(serie, esperaMs, dados, erro))
            return false;
    } else {
        erro = t(QStringLiteral("balanca.erro_destino_invalido"));
        return false;
    }
    // The link opened, but nothing at all arrived within the wait.
    if (dados.isEmpty()) {
        erro = t(QStringLiteral("balanca.erro_sem_dados"));
        return false;
    }
    // If no frame end was ever seen, the result is empty, and the parse below reports the frame as
    // unrecognised rather than as missing data.
    QByteArray trama = ultimaTramaCompleta(dados);
    if (protocoloComFraming(protocolo))
        trama = removerFramingControlo(trama);
    if (!extrairPesoGenerico(trama, peso)) {
        erro = t(QStringLiteral("balanca.erro_nao_reconhecido"));
        return false;
    }
    return true;
}
