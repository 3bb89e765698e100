#pragma once

#include <cstddef>

// The dictionary data as written in the program: one list of UTF-8 (key,
// text) pairs per language, turned into a hash at the first use of its
// language (Dicionarios.cpp).
namespace Dicionarios {
struct Par {
    const char *chave;
    const char *texto;
};

struct Lista {
    const Par *pares;
    std::size_t tamanho;
};

Lista paresPt();
Lista paresEn();
Lista paresNl();
}
