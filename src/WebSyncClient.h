#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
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

    // Minutes between automatic runs for a sync_intervalo_min value: below one
    // minute or unreadable is 5, and at most a day, so that the interval in
    // milliseconds fits a timer. The main window's timer and the sync page
    // both take it from here.
    static int intervaloAutomaticoMinutos(const QString &valor);

    void configurar(const QString &servidorUrl, const QString &apiKey, int lojaId);
    Q_INVOKABLE void configurarQml(const QString &servidorUrl, const QString &apiKey, int lojaId);
    // The link as the store holds it. One that could not be read leaves the
    // client as it was: false with the disk's text.
    bool carregarConfigDaBd(QString &erro);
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
    // The server ahead of this terminal's own series. A check the server could
    // not answer leaves a warning instead; false with the disk's text only
    // when the terminal's own numbering could not be read.
    bool verificarNumeracao(bool &desalinhado, QString &avisoNumeracao, QString &erro);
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
    // Uploads the images kept locally; true with the ones not sent named in
    // `erro`, false with the disk's text when the store could not be read or written.
    bool enviarImagensLocaisPendentes(QString &erro);

    // Zones and tables live on the central server: each change is one action
    // posted there, and it reaches the local tables through the next pull.
    bool zonasMesasPost(const QJsonObject &corpo, QString &erro, int *novoId = nullptr);
    bool zonaCriar(const QString &nome, int ordem, int &novoId, QString &erro);
    bool zonaEditar(int id, const QString &nome, int ordem, bool ativo, QString &erro);
    bool zonaApagar(int id, QString &erro);
    bool mesaCriar(const QString &nome, int lugares, int zonaId, int ordem, bool multiConta, int &novoId,
                   QString &erro);
    bool mesaEditar(int id, const QString &nome, int lugares, int zonaId, int ordem, bool ativo, bool multiConta,
                    QString &erro);
    bool mesaApagar(int id, QString &erro);
    // Uploads the terminal's zones and tables to a store whose server has none;
    // false when any of them could not be created, or, sending nothing, when
    // they could not all be read.
    bool enviarZonasMesasSeVazio(int &zonas, int &mesas, QString &erro);
    bool enviarPerfilLoja(const QVariantMap &campos, bool &aplicado, QString &erro);

    // Recovery of a store's numbering. obterHistorico only fetches the
    // history, for a caller that applies it together with other writes.
    bool obterHistorico(QJsonObject &resposta, QString &erro, int *totalDocs = nullptr, int *totalConsultas = nullptr);
    bool restaurarHistorico(QString &erro, int *totalDocs = nullptr, int *totalConsultas = nullptr);
    // Only a revision above the stored serie_revisao counts as a new series.
    bool iniciarNovaSerie(QString &erro, int &serieRevisao);

    Q_INVOKABLE QVariantMap lojaVaziaNoServidorQml();
    Q_INVOKABLE QVariantMap sincronizarAgoraQml();
    Q_INVOKABLE QVariantMap restaurarHistoricoQml();
    Q_INVOKABLE QVariantMap iniciarNovaSerieQml();
    Q_INVOKABLE QVariantMap descarregarImagensQml();
    Q_INVOKABLE QVariantMap enviarPerfilLojaQml(const QVariantMap &campos);
    Q_INVOKABLE QVariantMap enviarZonasMesasSeVazioQml();
    Q_INVOKABLE QVariantMap zonaCriarQml(const QString &nome, int ordem);
    Q_INVOKABLE QVariantMap zonaEditarQml(int id, const QString &nome, int ordem, bool ativo);
    Q_INVOKABLE QVariantMap zonaApagarQml(int id);
    Q_INVOKABLE QVariantMap mesaCriarQml(const QString &nome, int lugares, int zonaId, int ordem, bool multiConta);
    Q_INVOKABLE QVariantMap mesaEditarQml(int id, const QString &nome, int lugares, int zonaId, int ordem, bool ativo,
                                          bool multiConta);
    Q_INVOKABLE QVariantMap mesaApagarQml(int id);

private:
    QVariantMap resultadoComPull(bool ok, const QString &erro);

signals:
    void sincronizacaoConcluida(bool ok, const QString &mensagem);

private:
    bool ping(QJsonObject &resposta, QString &erro);
    bool ligadoALoja(QString &erro) const;
    QByteArray pedir(const QByteArray &metodo, const QString &caminho, const QByteArray &corpo, bool &ok,
                     QString &erro, int timeoutMs);
    bool confirmarEnvio(const QJsonObject &resposta, QJsonObject &pedido, QString &erro);
    bool executarSincronizacao(QString &erro, QString &mensagem);
    QString erroBloqueio() const;
    // Blocks the push behind a server ahead of this terminal; `erro` gets the
    // text the operator is told.
    void bloquearPorNumeracao(QString &erro);
    // Whether sending is blocked; false with `erro` when the flag could not
    // be read, which is never taken as "not blocked".
    bool lerBloqueio(bool &bloqueado, QString &erro) const;
    bool descarregarImagem(const QString &nome);

    DatabaseManager *db;
    QString servidorUrl;
    QString apiKey;
    int lojaId = 0;
    QString aviso;
    bool pedidoEmCurso = false;
};
