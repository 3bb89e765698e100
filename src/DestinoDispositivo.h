#pragma once

#include <QChar>
#include <QString>

class QSerialPort;
class QTcpSocket;

// The destination grammar shared by the receipt-printer driver and the scale
// reader: "a.b.c.d[:port]" for a TCP device and "COMn" / "[/dev/]tty{USB,ACM,S}n"
// with optional ":baud:parity:stop:data" for a serial one.

struct DestinoRede
{
    QString host;
    int porta = 0; // as written; may lie outside what TCP accepts

    bool portaValida() const { return porta >= 1 && porta <= 65535; }
    // What the drivers report for a port TCP cannot address.
    static QString erroPortaInvalida() { return QStringLiteral("porta fora de 1 a 65535"); }
    QString endereco() const { return host + QLatin1Char(':') + QString::number(porta); }
};

struct DestinoSerie
{
    QString porta; // normalised: COMn upper-cased, "/dev/" removed
    int baud = 9600;
    QChar paridade = QLatin1Char('N');
    QString stopBits = QStringLiteral("1");
    int dataBits = 8;
};

// Each returns false and leaves its output untouched when the destination
// lacks its form; on success every field is filled, defaults included.
bool pareceEnderecoRede(const QString &destino, int portaOmissao, DestinoRede &rede);
bool parecePortaCom(const QString &destino, DestinoSerie &serie);

// Connects to a TCP device, refusing a port TCP cannot carry before it could
// wrap onto another one; on failure `erro` is the text of `chaveErro`
// (":endereco", ":detalhe") with the reason.
bool ligarRede(QTcpSocket &socket, const DestinoRede &rede, int esperaMs, const QString &chaveErro, QString &erro);

// Name, speed in both directions, data bits, parity, stop bits, no flow control.
void configurarPortaSerie(QSerialPort &porta, const DestinoSerie &serie);
