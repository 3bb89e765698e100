/*
 * Counts and slows this process's flushes through the FluxosDoProcesso hook. The counter is
 * atomic, so a flush on any thread is counted without a race.
 */
#include "Fluxos.h"

#include "FluxosDoProcesso.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<int> g_contados{0};
}

void Fluxos::atrasar(int ms)
{
    // The hook adds the delay before the real flush and returns that flush's own result.
    FluxosDoProcesso::desviar([ms](int, const std::function<int()> &real) {
        ++g_contados;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return real();
    });
}

int Fluxos::contados()
{
    return g_contados;
}
