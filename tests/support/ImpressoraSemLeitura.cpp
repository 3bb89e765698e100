#include "ImpressoraSemLeitura.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const int BUFFER_RECECAO = 4096;
const int FILA = 8;
}

// Never accepted: the kernel answers the handshake for the queue and keeps
// what arrives in each connection's receive buffer, which nobody empties.
ImpressoraSemLeitura::ImpressoraSemLeitura()
{
    m_ouvinte = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_ouvinte < 0)
        return;
    ::setsockopt(m_ouvinte, SOL_SOCKET, SO_RCVBUF, &BUFFER_RECECAO, sizeof BUFFER_RECECAO);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (::bind(m_ouvinte, reinterpret_cast<sockaddr *>(&endereco), tamanho) == 0 && ::listen(m_ouvinte, FILA) == 0
        && ::getsockname(m_ouvinte, reinterpret_cast<sockaddr *>(&endereco), &tamanho) == 0)
        m_porta = ntohs(endereco.sin_port);
}

ImpressoraSemLeitura::~ImpressoraSemLeitura()
{
    if (m_ouvinte >= 0)
        ::close(m_ouvinte);
}

QString ImpressoraSemLeitura::destino() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_porta);
}
