#pragma once

// A sweep that fails a restore at each of its steps in turn (each write, each
// read), which CTest runs in parts side by side: a part takes every step
// whose number, counted from 1, is its own in every n.
namespace VarrimentoEmPartes {
struct Parte {
    int primeira = 1;
    int passo = 1;
};

// The part the environment variable `variavel` gives as "k/n" (the k-th of
// every n); the whole sweep when it is unset.
Parte daVariavel(const char *variavel);

// Each part on a processor of its own among those allowed: a restore starts
// a thread per processor to check its copy, and on a busy machine thousands
// of restores then cost the part more in starting and ending threads than in
// the restores themselves. The copies still run beside each other.
void naSuaCpu(const Parte &parte);
}
