/*
 * Installs the process-wide overrides a test terminal needs when constructed; destruction lifts
 * the APPIMAGE variable, interface provider and device list again, while the global language set
 * through a scratch database stays.
 */
#include "InstalacaoTeste.h"

#include "BdTeste.h"
#include "EnumeradorDispositivos.h"
#include "I18n.h"
#include "PastaTeste.h"
#include "WebSyncClient.h"

InstalacaoTeste::InstalacaoTeste()
    : m_raiz(PastaTeste::modelo())
{
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), QStringLiteral("pt"));
    EnumeradorDispositivos::fixar({}, {});
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
    qputenv("APPIMAGE", (m_raiz.path() + QStringLiteral("/loja/pos.AppImage")).toUtf8());
}

InstalacaoTeste::~InstalacaoTeste()
{
    qunsetenv("APPIMAGE");
    WebSyncClient::definirFornecedorInterfaces({});
    EnumeradorDispositivos::repor();
}
