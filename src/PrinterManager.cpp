/*
 * Turns a text into an ESC/POS byte stream and sends it to the destination the string describes: a
 * network address or a serial port. Bluetooth, USB and anything else end with a translated error
 * instead. Each send opens its own socket or port, writes everything within one shared deadline
 * and closes it, reporting failure through the `erro` out-parameter.
 */
#include "PrinterManager.h"

#include "DestinoDispositivo.h"
#include "I18n.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTcpSocket>

namespace {
// Time-outs in milliseconds. The write time-out covers the whole stream, not each chunk.
const int ESPERA_LIGAR_MS = 3000;
const int ESPERA_ESCRITA_MS = 3000;
const int ESPERA_DESLIGAR_MS = 1000;
const quint16 PORTA_REDE_OMISSAO = 9100;

// Decomposes and drops the combining marks, so "ç" prints as "c".
QString semAcentos(const QString &texto)
{
    QString limpo;
    // Form D splits a letter such as "ç" into its base letter and a non-spacing mark, which the
    // loop then drops.
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    limpo.reserve(decomposto.size());
    for (const QChar c : decomposto) {
        if (c.category() != QChar::Mark_NonSpacing)
            limpo.append(c);
    }
    return limpo;
}

// Text from outside (item names, comments, operators) must never carry
// printer commands: C0 controls and DEL go, a tab becomes a blank and a line
// feed stays. Only the driver's own command bytes reach the printer.
QString semControlos(const QString &texto)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == QLatin1Char('\t'))
            limpo.append(QLatin1Char(' '));
        else if (c == QLatin1Char('\n') || (c.unicode() >= 0x20 && c.unicode() != 0x7F))
            limpo.append(c);
    }
    return limpo;
}

bool parecePortaBluetooth(const QString &destino, QString &endereco)
{
    // Accepts "BT:" followed by six colon-separated hex pairs, in any case and with blanks allowed
    // around it. Only the pairs go back in `endereco`.
    static const QRegularExpression padrao(
        QStringLiteral("^\\s*BT:([0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2}){5})\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = padrao.match(destino);
    if (!m.hasMatch())
        return false;
    endereco = m.captured(1);
    return true;
}

bool pareceUsb(const QString &destino)
{
    return destino.trimmed().compare(QLatin1String("USB"), Qt::CaseInsensitive) == 0;
}

// Every byte handed over within the write time-out. One wait returns after
// the first chunk, so a printer that stops reading half-way would otherwise
// count as printed, and closing would drop the rest.
bool escreverTudo(QIODevice &dispositivo)
{
    // One deadline serves the whole loop: each wait gets only what is left, so a slow printer
    // cannot stretch the total past 3 s.
    const QDeadlineTimer prazo(ESPERA_ESCRITA_MS);
    while (dispositivo.bytesToWrite() > 0) {
        if (prazo.hasExpired() || !dispositivo.waitForBytesWritten(int(prazo.remainingTime())))
            return false;
    }
    return true;
}

bool enviarRede(const DestinoRede &rede, const QByteArray &dados, QString &erro)
{
    QTcpSocket socket;
    if (!ligarRede(socket, rede, ESPERA_LIGAR_MS, QStringLiteral("printer.erro_ligar_rede"), erro))
        return false;
    // write may accept fewer bytes than it was given, and either shortfall counts as a failed
    // send.
    if (socket.write(dados) != dados.size() || !escreverTudo(socket)) {
        erro = t(QStringLiteral("printer.erro_enviar_rede"),
                 {{QStringLiteral("endereco"), rede.endereco()}});
        // abort drops the unsent bytes at once instead of waiting for them to go out.
        socket.abort();
        return false;
    }
    socket.flush();
    socket.disconnectFromHost();
    // The disconnect may already be done when nothing is pending. Otherwise it waits up to a
    // second, and the result is ignored because the bytes were already written.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(ESPERA_DESLIGAR_MS);
    return true;
}

bool enviarSerie(const DestinoSerie &serie, const QByteArray &dados, QString &erro)
{
    QSerialPort porta;
    configurarPortaSerie(porta, serie);
    if (!porta.open(QIODevice::WriteOnly)) {
        erro = t(QStringLiteral("printer.erro_abrir_com"),
                 {{QStringLiteral("porta"), serie.porta},
                  {QStringLiteral("detalhe"), porta.errorString()}});
        return false;
    }
    if (porta.write(dados) != dados.size() || !escreverTudo(porta)) {
        erro = t(QStringLiteral("printer.erro_enviar_com"), {{QStringLiteral("porta"), serie.porta}});
        porta.close();
        return false;
    }
    porta.close();
    return true;
}
}

QByteArray PrinterManager::textoParaEscPos(const QString &texto)
{
    const QString limpo = semAcentos(semControlos(texto));
    QByteArray dados("\x1B\x40");
    dados.reserve(limpo.size() + 8);
    // Each remaining character at or below 0xFF becomes one Latin-1 byte. Anything else, such as
    // "€", becomes '?'.
    for (const QChar c : limpo)
        dados.append(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
    dados.append("\n\n\n");
    // The explicit length keeps the final zero byte, where appending a plain C string would stop
    // just before it.
    dados.append("\x1D\x56\x00", 3);
    return dados;
}

bool PrinterManager::imprimirTexto(const QString &destino, const QString &texto, QString &erro)
{
    if (destino.trimmed().isEmpty()) {
        erro = t(QStringLiteral("printer.erro_sem_destino"));
        return false;
    }
    const QByteArray dados = textoParaEscPos(texto);

    DestinoRede rede;
    // The checks run in this order, so a string read as a network address never reaches the serial
    // test. Anything that none of them accepts falls through to the last error.
    if (pareceEnderecoRede(destino, PORTA_REDE_OMISSAO, rede))
        return enviarRede(rede, dados, erro);
    QString enderecoBt;
    if (parecePortaBluetooth(destino, enderecoBt)) {
        erro = t(QStringLiteral("printer.erro_bluetooth_nao_incluido"),
                 {{QStringLiteral("endereco"), enderecoBt}});
        return false;
    }
    if (pareceUsb(destino)) {
        erro = t(QStringLiteral("printer.erro_usb_nao_implementado"));
        return false;
    }
    DestinoSerie serie;
    if (parecePortaCom(destino, serie))
        return enviarSerie(serie, dados, erro);
    erro = t(QStringLiteral("printer.erro_cups_nao_incluido"), {{QStringLiteral("destino"), destino}});
    return false;
}
