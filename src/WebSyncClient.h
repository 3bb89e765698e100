#pragma once

#include <QObject>
#include <QString>

class DatabaseManager;

// The terminal's client of the central store server. This build keeps its
// link settings; the exchanges with the server are not part of it yet and
// answer that synchronisation is not available.
class WebSyncClient : public QObject
{
    Q_OBJECT
public:
    explicit WebSyncClient(DatabaseManager *db, QObject *parent = nullptr);

    void configurar(const QString &servidorUrl, const QString &apiKey, int lojaId);
    Q_INVOKABLE void carregarConfigDaBd();
    Q_INVOKABLE bool configurado() const;

    bool sincronizarAgora(QString &erro);
    bool lojaVaziaNoServidor(bool &vazia, QString &nomeLoja, QString &erro);

signals:
    void sincronizacaoConcluida(bool ok, const QString &mensagem);

private:
    DatabaseManager *db;
    QString servidorUrl;
    QString apiKey;
    int lojaId = 0;
};
