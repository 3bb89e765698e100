/*
 * Parses a device destination text into either a TCP or a serial description, then either applies
 * a serial description to a QSerialPort or opens a TCP connection with a bounded wait. Each parser
 * tests the raw text against its own pattern and fills its struct only on a match, so a caller can
 * try one after the other. The local helpers turn the stored parity letter and stop-bit text into
 * Qt enums, falling back to no parity and one stop bit for anything they do not recognise.
 */
#include "DestinoDispositivo.h"

#include "I18n.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>

namespace {
QString normalizarNomePorta(const QString &nome)
{
    // Upper-casing makes "com3" and "COM3" name the same port.
    if (nome.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return nome.toUpper();
    // "/dev/ttyUSB0" is stored as "ttyUSB0", so the typed and bare forms store alike.
    if (nome.startsWith(QLatin1String("/dev/")))
        return nome.mid(5);
    return nome;
}

QSerialPort::Parity paridadeQt(QChar letra)
{
    if (letra == QLatin1Char('E'))
        return QSerialPort::EvenParity;
    if (letra == QLatin1Char('O'))
        return QSerialPort::OddParity;
    return QSerialPort::NoParity;
}

QSerialPort::StopBits stopBitsQt(const QString &texto)
{
    if (texto == QLatin1String("2"))
        return QSerialPort::TwoStop;
    if (texto == QLatin1String("1.5"))
        return QSerialPort::OneAndHalfStop;
    return QSerialPort::OneStop;
}
}

bool pareceEnderecoRede(const QString &destino, int portaOmissao, DestinoRede &rede)
{
    static const QRegularExpression padrao(
        QStringLiteral("^\\s*(\\d{1,3}(?:\\.\\d{1,3}){3})(?::(\\d{1,5}))?\\s*$"));
    const QRegularExpressionMatch m = padrao.match(destino);
    if (!m.hasMatch())
        return false;
    rede.host = m.captured(1);
    // The port has at most five digits, so it can reach 99999; ligarRede checks the range.
    rede.porta = m.hasCaptured(2) ? m.captured(2).toInt() : portaOmissao;
    return true;
}

bool parecePortaCom(const QString &destino, DestinoSerie &serie)
{
    // Fields are positional, so parity needs a baud rate before it. "ttyUSB0:19200:e:2:7" gives
    // port "ttyUSB0", baud 19200, parity 'E', stop "2" and 7 data bits.
    static const QRegularExpression padrao(
        QStringLiteral("^\\s*(COM\\d{1,3}|(?:/dev/)?tty(?:USB|ACM|S)\\d{1,3})(?::(\\d{3,7}))?"
                       "(?::([NEOneo]))?(?::(1\\.5|1|2))?(?::([5678]))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = padrao.match(destino);
    if (!m.hasMatch())
        return false;
    serie.porta = normalizarNomePorta(m.captured(1));
    serie.baud = m.hasCaptured(2) ? m.captured(2).toInt() : 9600;
    // Upper-casing lets paridadeQt compare only against 'E' and 'O'.
    serie.paridade = m.hasCaptured(3) ? m.captured(3).at(0).toUpper() : QLatin1Char('N');
    serie.stopBits = m.hasCaptured(4) ? m.captured(4) : QStringLiteral("1");
    serie.dataBits = m.hasCaptured(5) ? m.captured(5).toInt() : 8;
    return true;
}

void configurarPortaSerie(QSerialPort &porta, const DestinoSerie &serie)
{
    porta.setPortName(serie.porta);
    porta.setBaudRate(serie.baud, QSerialPort::AllDirections);
    // The parser admits only 5 to 8, which match the numeric values of Qt's Data5..Data8.
    porta.setDataBits(static_cast<QSerialPort::DataBits>(serie.dataBits));
    porta.setParity(paridadeQt(serie.paridade));
    porta.setStopBits(stopBitsQt(serie.stopBits));
    porta.setFlowControl(QSerialPort::NoFlowControl);
}

bool ligarRede(QTcpSocket &socket, const DestinoRede &rede, int esperaMs, const QString &chaveErro, QString &erro)
{
    // Builds erro from the translated key with the address and reason, and yields false so that
    // each failure path is a single return.
    auto falhar = [&](const QString &detalhe) {
        erro = t(chaveErro, {{QStringLiteral("endereco"), rede.endereco()}, {QStringLiteral("detalhe"), detalhe}});
        return false;
    };
    // Checking before the quint16 cast keeps, say, 65537 from becoming port 1.
    if (!rede.portaValida())
        return falhar(DestinoRede::erroPortaInvalida());
    socket.connectToHost(rede.host, static_cast<quint16>(rede.porta));
    // Blocks for up to esperaMs; errorString then carries the socket's own reason.
    if (!socket.waitForConnected(esperaMs))
        return falhar(socket.errorString());
    return true;
}
