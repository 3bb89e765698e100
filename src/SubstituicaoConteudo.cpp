/*
 * Passes the content replacement straight to CopiaBaseDados and hands out one instance for the
 * whole process: the real one, or whichever one a test installed with usar.
 */
#include "SubstituicaoConteudo.h"

#include "CopiaBaseDados.h"

namespace {
// Null while the real instance is in use.
SubstituicaoConteudo *g_outra = nullptr;
}

bool SubstituicaoConteudo::substituir(const QString &de, sqlite3 *para, const std::function<bool()> &confirmar,
                                      QString &erro)
{
    return CopiaBaseDados::substituirConteudo(de, para, confirmar, erro);
}

SubstituicaoConteudo &SubstituicaoConteudo::atual()
{
    static SubstituicaoConteudo real;
    return g_outra ? *g_outra : real;
}

void SubstituicaoConteudo::usar(SubstituicaoConteudo *outra)
{
    g_outra = outra;
}
