/*
 * Reads from the environment which share of a sweep this process runs, and pins the process to one
 * allowed processor chosen from that share's number.
 */
#include "VarrimentoEmPartes.h"

#include <QStringList>
#include <QtGlobal>

#include <sched.h>

VarrimentoEmPartes::Parte VarrimentoEmPartes::daVariavel(const char *variavel)
{
    const QStringList parte = qEnvironmentVariable(variavel, QStringLiteral("1/1")).split(QLatin1Char('/'));
    const Parte lida{parte.value(0).toInt(), parte.value(1).toInt()};
    // An unset variable reads "1/1". Inputs such as "0/3" or "4/3" stop the test.
    if (lida.primeira < 1 || lida.primeira > lida.passo)
        qFatal("%s must read k/n, 1 <= k <= n", variavel);
    return lida;
}

void VarrimentoEmPartes::naSuaCpu(const Parte &parte)
{
    cpu_set_t permitidos;
    // If the allowed set cannot be read, the process keeps its current affinity.
    if (sched_getaffinity(0, sizeof permitidos, &permitidos) != 0)
        return;
    // Parts wrap round the allowed processors. With four allowed, part 6 takes index 1, the second
    // one allowed.
    const int escolhida = (parte.primeira - 1) % CPU_COUNT(&permitidos);
    for (int cpu = 0, vistas = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &permitidos) && vistas++ == escolhida) {
            cpu_set_t uma;
            CPU_ZERO(&uma);
            CPU_SET(cpu, &uma);
            sched_setaffinity(0, sizeof uma, &uma);
            return;
        }
    }
}
