#include "PartesDoTeste.h"

#include <QByteArrayList>
#include <QMetaMethod>

#include <vector>

namespace {
// A test function as Qt Test finds one: a private slot without parameters
// that is neither a fixture nor a table of rows.
bool funcaoDeTeste(const QMetaMethod &metodo)
{
    const QByteArray nome = metodo.name();
    return metodo.methodType() == QMetaMethod::Slot && metodo.access() == QMetaMethod::Private
           && metodo.parameterCount() == 0 && !nome.endsWith("_data") && nome != "initTestCase"
           && nome != "cleanupTestCase" && nome != "init" && nome != "cleanup";
}
} // namespace

void PartesDoTeste::escolher(const QMetaObject &classe, int &argc, char **&argv)
{
    const QByteArray pedida = qgetenv("VELMORANTE_PARTE");
    if (pedida.isEmpty())
        return;
    const QByteArrayList kn = pedida.split('/');
    bool okK = false, okN = false;
    const int k = kn.value(0).toInt(&okK);
    const int n = kn.value(1).toInt(&okN);
    if (kn.size() != 2 || !okK || !okN || n < 1 || k < 1 || k > n)
        qFatal("VELMORANTE_PARTE must be k/n with 1 <= k <= n, not %s", pedida.constData());
    // Lives as long as the program: the application keeps the command line.
    static QByteArrayList argumentos;
    static std::vector<char *> ponteiros;
    for (int i = 0; i < argc; ++i)
        argumentos << QByteArray(argv[i]);
    int indice = 0;
    for (int i = 0; i < classe.methodCount(); ++i) {
        const QMetaMethod metodo = classe.method(i);
        if (funcaoDeTeste(metodo) && indice++ % n == k - 1)
            argumentos << metodo.name();
    }
    if (argumentos.size() == argc)
        qFatal("part %s has no test function", pedida.constData());
    for (QByteArray &argumento : argumentos)
        ponteiros.push_back(argumento.data());
    ponteiros.push_back(nullptr);
    argc = int(argumentos.size());
    argv = ponteiros.data();
}
