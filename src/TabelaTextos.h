#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

// Texts read from rows (codes, designations, labels), each kept once under a
// number from 0 up and converted once. A year's lines look a few hundred codes
// up close to a million times: the numbers are found in a table of open
// addressing whose slots keep each text's hash, so a probe compares bytes only
// when the hashes agree.
class TabelaTextos
{
public:
    using Espalhar = size_t (*)(QByteArrayView bytes, size_t semente);

    // Tests pass a hash of their own, to make texts collide at will.
    explicit TabelaTextos(Espalhar espalhar = &TabelaTextos::espalhar);

    // The number of the text; copied only when new.
    int id(QByteArrayView bytes);
    const QByteArray &bytes(int id) const { return m_bytes[size_t(id)]; }
    QString texto(int id);

    // Qt's keyed hash of the bytes; a table keys it with this process's seed
    // (QHashSeed::globalSeed()). Codes reach the lines from the catalogue,
    // typed or pulled from the central server: under a fixed hash a set of
    // them that shares its low bits is easy to find, and turns every look-up
    // into a walk past all of them.
    static size_t espalhar(QByteArrayView bytes, size_t semente);

private:
    struct Vaga {
        size_t hash = 0;
        int id = -1;   // -1: free
    };

    void crescer();

    Espalhar m_espalhar;
    size_t m_semente;
    std::vector<Vaga> m_vagas;   // a power of two
    std::vector<QByteArray> m_bytes;
    std::vector<std::optional<QString>> m_textos;
};
