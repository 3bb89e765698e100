#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "RegistosSync.h"

class DatabaseManager;
class QJsonObject;

// The terminal's client of the central store server. Every request waits in
// a local event loop with a timeout; while one is in flight the client takes
// no second exchange, so a timer or a button that fires during the wait gets
// a clear refusal instead of an interleaved run.
class WebSyncClient : public QObject
{
    Q_OBJECT
public:
    explicit WebSyncClient(DatabaseManager *db, QObject *parent = nullptr);

    // The list of network interfaces the terminal identifies itself with;
    // tests replace it. An empty function restores the platform's own list.
    using FornecedorInterfaces = std::function<QList<InterfaceRede>()>;
    static void definirFornecedorInterfaces(FornecedorInterfaces fornecedor);
    // Caps every wait at `ms` so tests can reach a timeout quickly; 0 restores the real timeouts.
    static void limitarEsperasParaTestes(int ms);

    void configurar(const QString &servidorUrl, const QString &apiKey, int lojaId);
    Q_INVOKABLE void configurarQml(const QString &servidorUrl, const QString &apiKey, int lojaId);
    Q_INVOKABLE void carregarConfigDaBd();
    Q_INVOKABLE bool configurado() const;

    // Summary of the rows the server failed to apply in the last push it accepted.
    QString avisoDoEnvio() const { return aviso; }

    QByteArray get(const QString &caminho, bool &ok, QString &erro, int timeoutMs);
    QByteArray post(const QString &caminho, const QByteArray &corpo, bool &ok, QString &erro, int timeoutMs);

    bool testarLigacao(QString &erro);
    bool lojaVaziaNoServidor(bool &vazia, QString &nomeLoja, QString &erro);
    bool catalogoZonasMesasVazioNoServidor(bool &vazio, QString &erro);

    bool enviarPendentes(QString &erro, int *enviados = nullptr);
    bool receberCatalogo(QString &erro);
    // The server ahead of this terminal's own series; cannot fail, a check that
    // could not be made leaves a warning instead.
    void verificarNumeracao(bool &desalinhado, QString &avisoNumeracao);
    // One full run; emits sincronizacaoConcluida exactly once before returning.
    bool sincronizarAgora(QString &erro);

    // Images: downloads of missing files, uploads, and images kept locally
    // until a run uploads them.
    bool descarregarImagens(QString &erro, int *escritas = nullptr);
    bool enviarImagemGenerica(const QString &caminho, QString &ficheiroServidor, QString &erro);
    bool enviarImagemArtigo(const QString &caminho, QString &ficheiroServidor, QString &erro);
    bool enviarImagemFamilia(const QString &caminho, QString &ficheiroServidor, QString &erro);
    bool guardarImagemLocalPendente(const QString &caminho, QString &nomePendente, QString &erro);
    bool enviarOuGuardarImagemGenerica(const QString &caminho, QString &nomeImagem, bool &enviada, QString &erro);
    bool enviarOuGuardarImagemArtigo(const QString &caminho, QString &nomeImagem, bool &enviada, QString &erro);
    bool enviarOuGuardarImagemFamilia(const QString &caminho, QString &nomeImagem, bool &enviada, QString &erro);
    bool enviarImagensLocaisPendentes(QString &erro);

signals:
    void sincronizacaoConcluida(bool ok, const QString &mensagem);

private:
    bool ping(QJsonObject &resposta, QString &erro);
    QByteArray pedir(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo, bool &ok,
                     QString &erro, int timeoutMs);
    bool confirmarEnvio(const QJsonObject &resposta, QJsonObject &pedido, QString &erro);
    bool executarSincronizacao(QString &erro, QString &mensagem);
    QString erroBloqueio() const;
    bool envioBloqueado() const;
    bool descarregarImagem(const QString &nome);

    DatabaseManager *db;
    QString servidorUrl;
    QString apiKey;
    int lojaId = 0;
    QString aviso;
    bool pedidoEmCurso = false;
};
