#include "WebSyncClient.h"

#include "DatabaseManager.h"

namespace {
QString semBarraFinal(QString url)
{
    url = url.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString indisponivel()
{
    return QStringLiteral("Sincronização não disponível nesta versão.");
}
}

WebSyncClient::WebSyncClient(DatabaseManager *db, QObject *parent)
    : QObject(parent), db(db)
{
}

void WebSyncClient::configurar(const QString &url, const QString &chave, int loja)
{
    servidorUrl = semBarraFinal(url);
    apiKey = chave.trimmed();
    lojaId = loja;
}

void WebSyncClient::carregarConfigDaBd()
{
    if (!db)
        return;
    configurar(db->configStr(QStringLiteral("sync_servidor_url")), db->configStr(QStringLiteral("sync_api_key")),
               db->configStr(QStringLiteral("sync_loja_id"), QStringLiteral("0")).toInt());
}

bool WebSyncClient::configurado() const
{
    return !servidorUrl.isEmpty() && !apiKey.isEmpty() && lojaId >= 1;
}

bool WebSyncClient::sincronizarAgora(QString &erro)
{
    erro = indisponivel();
    emit sincronizacaoConcluida(false, erro);
    return false;
}

bool WebSyncClient::lojaVaziaNoServidor(bool &vazia, QString &nomeLoja, QString &erro)
{
    Q_UNUSED(vazia);
    Q_UNUSED(nomeLoja);
    erro = indisponivel();
    return false;
}
