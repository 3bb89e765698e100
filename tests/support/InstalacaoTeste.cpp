#include "InstalacaoTeste.h"

InstalacaoTeste::InstalacaoTeste()
{
    qputenv("APPIMAGE", (m_raiz.path() + QStringLiteral("/loja/pos.AppImage")).toUtf8());
}

InstalacaoTeste::~InstalacaoTeste()
{
    qunsetenv("APPIMAGE");
}
