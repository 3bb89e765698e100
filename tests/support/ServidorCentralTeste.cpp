/*
 * Implements a scripted HTTP server for tests, and the parsing of the requests it records. Each
 * socket's bytes collect in m_buffers until lerDados sees a full head and a Content-Length body.
 * The request is then appended to m_pedidos, signalled and handed to atender. atender picks the
 * route's reply from m_rotas and sends it, at once or after a timer, and then closes the
 * connection. Route keys join method and path with one space, and responder and atender both build
 * them that way.
 */
#include "ServidorCentralTeste.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

// Returns the first header whose name matches, so a repeated header yields only its first value.
QByteArray PedidoRecebido::cabecalho(const QByteArray &nome) const
{
    for (const auto &c : cabecalhos)
        if (c.first.compare(nome, Qt::CaseInsensitive) == 0)
            return c.second;
    return {};
}

bool PedidoRecebido::temCabecalho(const QByteArray &nome) const
{
    for (const auto &c : cabecalhos)
        if (c.first.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QJsonObject PedidoRecebido::json() const
{
    return QJsonDocument::fromJson(corpo).object();
}

// Walks the body from one boundary marker to the next. With boundary X, each part lies between
// "--X" plus CRLF and the next CRLF "--X", and "--X--" ends the walk. A part's headers end at its
// first blank line.
QList<ParteFormulario> PedidoRecebido::partes() const
{
    QList<ParteFormulario> r;
    const QByteArray tipo = cabecalho("Content-Type");
    const int i = tipo.indexOf("boundary=");
    if (!tipo.startsWith("multipart/form-data") || i < 0)
        return r;
    // 9 is the length of "boundary="; a quoted boundary loses its first and last characters.
    QByteArray fronteira = tipo.mid(i + 9).trimmed();
    if (fronteira.startsWith('"'))
        fronteira = fronteira.mid(1, fronteira.size() - 2);
    const QByteArray marca = "--" + fronteira;
    qsizetype pos = corpo.indexOf(marca);
    while (pos >= 0) {
        const qsizetype inicio = pos + marca.size();
        if (corpo.mid(inicio, 2) == "--")
            break;
        // A part with no marker after it is dropped, and the walk ends.
        const qsizetype fim = corpo.indexOf("\r\n" + marca, inicio);
        if (fim < 0)
            break;
        // Skips the CRLF that follows the marker.
        const QByteArray bloco = corpo.mid(inicio + 2, fim - inicio - 2);
        const qsizetype fimCabecalho = bloco.indexOf("\r\n\r\n");
        ParteFormulario parte;
        const QList<QByteArray> linhas = bloco.left(fimCabecalho).split('\n');
        for (const QByteArray &linha : linhas) {
            const qsizetype doisPontos = linha.indexOf(':');
            const QByteArray nome = linha.left(doisPontos).trimmed();
            const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
            if (nome.compare("Content-Disposition", Qt::CaseInsensitive) == 0)
                parte.disposicao = valor;
            else if (nome.compare("Content-Type", Qt::CaseInsensitive) == 0)
                parte.tipo = valor;
        }
        parte.corpo = bloco.mid(fimCabecalho + 4);
        r.append(parte);
        // Steps past the CRLF so the next search lands on the marker that closed this part.
        pos = fim + 2;
    }
    return r;
}

ServidorCentralTeste::ServidorCentralTeste(QObject *parent) : QObject(parent)
{
    // Port 0 lets the system choose a free port, which url reads back.
    m_servidor.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
            // Parented to the server, so sockets still open are deleted with it.
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { lerDados(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // Drops any partial request still buffered for that connection.
                m_buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

QString ServidorCentralTeste::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_servidor.serverPort());
}

void ServidorCentralTeste::responder(const QByteArray &metodo, const QByteArray &caminho,
                                     const RespostaGuiao &resposta)
{
    // Queues the reply after earlier ones. atender takes from the front while more than one
    // remains.
    m_rotas[metodo + ' ' + caminho].append(resposta);
}

void ServidorCentralTeste::substituir(const QByteArray &metodo, const QByteArray &caminho,
                                      const RespostaGuiao &resposta)
{
    m_rotas[metodo + ' ' + caminho] = {resposta};
}

void ServidorCentralTeste::responderJson(const QByteArray &metodo, const QByteArray &caminho,
                                         const QJsonObject &corpo, int estado)
{
    RespostaGuiao r;
    r.estado = estado;
    r.corpo = QJsonDocument(corpo).toJson(QJsonDocument::Compact);
    responder(metodo, caminho, r);
}

void ServidorCentralTeste::responderTexto(const QByteArray &metodo, const QByteArray &caminho,
                                          const QByteArray &corpo, int estado)
{
    RespostaGuiao r;
    r.estado = estado;
    r.corpo = corpo;
    r.tipo = "text/html";
    responder(metodo, caminho, r);
}

QStringList ServidorCentralTeste::rotasPedidas() const
{
    QStringList r;
    for (const PedidoRecebido &p : m_pedidos)
        r << QString::fromLatin1(p.metodo + ' ' + p.caminho);
    return r;
}

// Waits for the whole head and a body of Content-Length bytes, then answers.
void ServidorCentralTeste::lerDados(QTcpSocket *socket)
{
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();
    // Nothing is parsed until the blank line after the head arrives; later readyRead calls add to
    // the same buffer.
    const int fimCabecalho = buf.indexOf("\r\n\r\n");
    if (fimCabecalho < 0)
        return;
    const QList<QByteArray> linhas = buf.left(fimCabecalho).split('\n');
    PedidoRecebido p;
    // For a request line such as "GET /a?b=1 HTTP/1.1", method and path are its first two words.
    const QList<QByteArray> partes = linhas.value(0).trimmed().split(' ');
    p.metodo = partes.value(0);
    p.caminho = partes.value(1);
    qsizetype tamanho = 0;
    for (int i = 1; i < linhas.size(); ++i) {
        const QByteArray linha = linhas.at(i).trimmed();
        const int doisPontos = linha.indexOf(':');
        // Skips any line with no name before a colon.
        if (doisPontos <= 0)
            continue;
        const QByteArray nome = linha.left(doisPontos).trimmed();
        const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
        p.cabecalhos.append({nome, valor});
        if (nome.compare("Content-Length", Qt::CaseInsensitive) == 0)
            tamanho = valor.toLongLong();
    }
    // Waits for the rest of the body. With the head ending at offset 100 and Content-Length 20,
    // 124 bytes are needed.
    if (buf.size() < fimCabecalho + 4 + tamanho)
        return;
    p.corpo = buf.mid(fimCabecalho + 4, tamanho);
    // Emptied whole for the next request on this socket; any extra bytes already read go with it.
    buf.clear();
    m_pedidos.append(p);
    emit pedidoRecebido(p);
    atender(socket, p);
}

void ServidorCentralTeste::atender(QTcpSocket *socket, const PedidoRecebido &pedido)
{
    RespostaGuiao resposta;
    resposta.estado = 404;
    resposta.corpo = "{\"ok\":false,\"erro\":\"sem rota\"}";
    auto rota = m_rotas.find(pedido.metodo + ' ' + pedido.caminho);
    if (rota != m_rotas.end() && !rota->isEmpty())
        resposta = rota->size() > 1 ? rota->takeFirst() : rota->first();
    // Leaves the socket open and unanswered until the client gives up.
    if (resposta.semResposta)
        return;
    if (resposta.atrasoMs <= 0) {
        enviar(socket, resposta);
        return;
    }
    // The QPointer turns null if the socket is deleted during the wait, for instance after the
    // client disconnects, and the timer then sends nothing.
    QPointer<QTcpSocket> alvo(socket);
    QTimer::singleShot(resposta.atrasoMs, this, [alvo, resposta] {
        if (alvo)
            enviar(alvo, resposta);
    });
}

void ServidorCentralTeste::enviar(QTcpSocket *socket, const RespostaGuiao &resposta)
{
    // The reason phrase is fixed; only the status code varies.
    QByteArray cabeca = "HTTP/1.1 " + QByteArray::number(resposta.estado) + " Resposta\r\n";
    cabeca += "Content-Type: " + resposta.tipo + "\r\n";
    cabeca += "Content-Length: " + QByteArray::number(resposta.corpo.size()) + "\r\n";
    for (const auto &c : resposta.cabecalhosExtra)
        cabeca += c.first + ": " + c.second + "\r\n";
    cabeca += "Connection: close\r\n\r\n";
    // A cut reply still announces the full Content-Length, so the client sees the body end early.
    // For a 10-byte body, 5 bytes are sent.
    socket->write(cabeca + (resposta.cortada ? resposta.corpo.left(resposta.corpo.size() / 2) : resposta.corpo));
    // Together with Connection: close, this serves exactly one request per connection.
    socket->disconnectFromHost();
}

QByteArray pngDeTeste(Qt::GlobalColor cor)
{
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(cor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return bytes;
}

// Binds a free port, reads its number and releases it, so the URL names a port with no listener.
QString urlSemServidor()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(s.serverPort());
    s.close();
    return url;
}
