#pragma once

#include <QString>
#include <QtGlobal>

// A printer that takes the connection and never reads, as one out of paper
// with its buffer full: 127.0.0.1 completes the handshake, a few kilobytes
// fit into the small receive buffer, and every byte after that waits.
class ImpressoraSemLeitura
{
public:
    ImpressoraSemLeitura();
    ~ImpressoraSemLeitura();
    ImpressoraSemLeitura(const ImpressoraSemLeitura &) = delete;
    ImpressoraSemLeitura &operator=(const ImpressoraSemLeitura &) = delete;

    bool pronta() const { return m_porta != 0; }
    QString destino() const;

private:
    int m_ouvinte = -1;
    quint16 m_porta = 0;
};
