#include "Dicionarios.h"

const QHash<QString, QString> &Dicionarios::portugues()
{
    static const QHash<QString, QString> dic;
    return dic;
}

const QHash<QString, QString> &Dicionarios::ingles()
{
    static const QHash<QString, QString> dic;
    return dic;
}

const QHash<QString, QString> &Dicionarios::neerlandes()
{
    static const QHash<QString, QString> dic;
    return dic;
}
