#include "InstalacaoTeste.h"

#include "WebSyncClient.h"

InstalacaoTeste::InstalacaoTeste()
{
    qputenv("APPIMAGE", (m_raiz.path() + QStringLiteral("/loja/pos.AppImage")).toUtf8());
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

InstalacaoTeste::~InstalacaoTeste()
{
    WebSyncClient::definirFornecedorInterfaces({});
    qunsetenv("APPIMAGE");
}
