#include "TabelaTextos.h"

#include <QHashFunctions>
#include <algorithm>

TabelaTextos::TabelaTextos(Espalhar espalhar) : m_espalhar(espalhar), m_semente(QHashSeed::globalSeed()) {}

int TabelaTextos::id(QByteArrayView bytes)
{
    if (2 * (m_bytes.size() + 1) > m_vagas.size())
        crescer();
    const size_t h = m_espalhar(bytes, m_semente);
    const size_t mascara = m_vagas.size() - 1;
    for (size_t i = h & mascara;; i = (i + 1) & mascara) {
        Vaga &vaga = m_vagas[i];
        if (vaga.id < 0) {
            vaga = {h, int(m_bytes.size())};
            // A missing text (a NULL column) is kept as an empty one, so
            // that it converts to an empty QString, not a null one.
            m_bytes.emplace_back(bytes.isNull() ? "" : bytes.data(), bytes.size());
            m_textos.emplace_back();
            return vaga.id;
        }
        if (vaga.hash == h && QByteArrayView(m_bytes[size_t(vaga.id)]) == bytes)
            return vaga.id;
    }
}

QString TabelaTextos::texto(int id)
{
    std::optional<QString> &texto = m_textos[size_t(id)];
    if (!texto)
        texto = QString::fromUtf8(m_bytes[size_t(id)]);
    return *texto;
}

size_t TabelaTextos::espalhar(QByteArrayView bytes, size_t semente)
{
    return qHashBits(bytes.data(), size_t(bytes.size()), semente);
}

// Twice the slots, kept at most half full.
void TabelaTextos::crescer()
{
    std::vector<Vaga> antigas(std::max<size_t>(64, 2 * m_vagas.size()));
    antigas.swap(m_vagas);
    const size_t mascara = m_vagas.size() - 1;
    for (const Vaga &vaga : antigas) {
        if (vaga.id < 0)
            continue;
        size_t i = vaga.hash & mascara;
        while (m_vagas[i].id >= 0)
            i = (i + 1) & mascara;
        m_vagas[i] = vaga;
    }
}
