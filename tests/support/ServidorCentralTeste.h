#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// One part of a multipart form body.
struct ParteFormulario {
    QByteArray disposicao; // the Content-Disposition value as sent
    QByteArray tipo;
    QByteArray corpo;
};

// One request as the central store server received it.
struct PedidoRecebido {
    QByteArray metodo;
    QByteArray caminho; // query included
    QList<QPair<QByteArray, QByteArray>> cabecalhos; // in the order they arrived
    QByteArray corpo;

    // Value of a header (name compared without case); empty when absent.
    QByteArray cabecalho(const QByteArray &nome) const;
    bool temCabecalho(const QByteArray &nome) const;
    QJsonObject json() const;
    // The parts of a multipart/form-data body; empty for any other body.
    QList<ParteFormulario> partes() const;
};

// An 8x8 PNG of one colour, as a product image the server serves.
QByteArray pngDeTeste(Qt::GlobalColor cor);

// The URL of a port on 127.0.0.1 where nothing listens.
QString urlSemServidor();

// One scripted reply.
struct RespostaGuiao {
    int estado = 200;
    QByteArray corpo;
    QByteArray tipo = "application/json";
    int atrasoMs = 0;          // answer only after this wait
    bool semResposta = false;  // keep the connection open and never answer
    bool cortada = false;      // announce the whole body, send half of it and hang up
    QList<QPair<QByteArray, QByteArray>> cabecalhosExtra;
};

// A central store server on 127.0.0.1 for the tests: HTTP/1.1 in the test's
// own thread, routed by method and path (query included), recording every
// request. Each route plays its queued replies in turn and repeats the last
// one; a request without a route gets 404.
class ServidorCentralTeste : public QObject
{
    Q_OBJECT
public:
    explicit ServidorCentralTeste(QObject *parent = nullptr);

    // Base URL of the server ("http://127.0.0.1:<port>"), listening already.
    QString url() const;

    void responder(const QByteArray &metodo, const QByteArray &caminho, const RespostaGuiao &resposta);
    // Drops whatever the route still had queued.
    void substituir(const QByteArray &metodo, const QByteArray &caminho, const RespostaGuiao &resposta);
    void responderJson(const QByteArray &metodo, const QByteArray &caminho, const QJsonObject &corpo,
                       int estado = 200);
    void responderTexto(const QByteArray &metodo, const QByteArray &caminho, const QByteArray &corpo,
                        int estado = 200);

    const QList<PedidoRecebido> &pedidos() const { return m_pedidos; }
    // "GET /api/sync/ping.php" for every request received, in order.
    QStringList rotasPedidas() const;
    void limparPedidos() { m_pedidos.clear(); }

signals:
    void pedidoRecebido(const PedidoRecebido &pedido);

private:
    void lerDados(QTcpSocket *socket);
    void atender(QTcpSocket *socket, const PedidoRecebido &pedido);
    static void enviar(QTcpSocket *socket, const RespostaGuiao &resposta);

    QTcpServer m_servidor;
    QHash<QByteArray, QList<RespostaGuiao>> m_rotas;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<PedidoRecebido> m_pedidos;
};
