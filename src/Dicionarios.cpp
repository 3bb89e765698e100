/*
 * Turns each language's static UTF-8 pair list into a hash the first time that language is asked
 * for. The hash then lives in a function-local static, which C++ initialises once even under
 * concurrent first calls.
 */
#include "Dicionarios.h"

#include "DicionariosDados.h"

namespace {
QHash<QString, QString> construir(Dicionarios::Lista lista)
{
    QHash<QString, QString> dic;
    dic.reserve(static_cast<qsizetype>(lista.tamanho));
    for (std::size_t i = 0; i < lista.tamanho; ++i)
        dic.insert(QString::fromUtf8(lista.pares[i].chave), QString::fromUtf8(lista.pares[i].texto));
    return dic;
}
}

const QHash<QString, QString> &Dicionarios::dicionarioPt()
{
    static const QHash<QString, QString> dic = construir(paresPt());
    return dic;
}

const QHash<QString, QString> &Dicionarios::dicionarioEn()
{
    static const QHash<QString, QString> dic = construir(paresEn());
    return dic;
}

const QHash<QString, QString> &Dicionarios::dicionarioNl()
{
    static const QHash<QString, QString> dic = construir(paresNl());
    return dic;
}
