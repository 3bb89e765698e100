/*
 * Fake devices over real loopback sockets and a socat pseudo-terminal pair. The printer is a Qt
 * server whose connections the test accepts on demand. The saturated listener and the scale use
 * raw sockets, each with a background thread that the destructor stops through an atomic flag and
 * then joins. The saturated listener fills a zero-backlog queue with its own connections and
 * counts the other connections it sees connecting in /proc/net/tcp. The pty pair waits for socat's
 * two links and keeps the far end open.
 */
#include "DispositivosFalsos.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// 100 plus the pid modulo 900 stays in 100..999: a pid of 12345 gives 645, so COM745.
QString portaSerieInexistente()
{
    // COM1 to COM999 name no device on this system.
    return QStringLiteral("COM%1").arg(100 + QCoreApplication::applicationPid() % 900);
}

namespace {
const QString LOCAL = QStringLiteral("127.0.0.1");

// A listening socket on 127.0.0.1 at `porta` (0: any free one, written
// back); -1 on failure.
int ouvirLocal(int fila, quint16 &porta)
{
    // `porta` is overwritten with the bound port, so the request is kept apart; 0 lets the system
    // choose, and getsockname reads back its choice.
    const quint16 pedida = porta;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(pedida);
    socklen_t tamanho = sizeof endereco;
    // Any failure closes the descriptor, so a -1 result leaves the caller nothing to close.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&endereco), tamanho) != 0 || ::listen(fd, fila) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&endereco), &tamanho) != 0) {
        ::close(fd);
        return -1;
    }
    porta = ntohs(endereco.sin_port);
    return fd;
}

// Returns at once after a non-blocking connect; the handshake then completes, or waits, in the
// system.
int ligarSemEsperar(quint16 porta)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(porta);
    ::connect(fd, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco);
    return fd;
}
}

ImpressoraTcpFalsa::ImpressoraTcpFalsa(quint16 porta)
{
    m_servidor.listen(QHostAddress::LocalHost, porta);
}

QString ImpressoraTcpFalsa::destino() const
{
    return LOCAL + QLatin1Char(':') + QString::number(porta());
}

// Empty when no connection comes within the wait. Otherwise the same deadline bounds the whole
// read, which goes on while the peer stays connected, and the last readAll takes bytes that came
// with the close. Each call consumes and deletes one connection.
QByteArray ImpressoraTcpFalsa::recebido(int esperaMs)
{
    if (!m_servidor.waitForNewConnection(esperaMs))
        return {};
    QTcpSocket *ligacao = m_servidor.nextPendingConnection();
    QByteArray dados;
    const QDeadlineTimer prazo(esperaMs);
    do {
        dados += ligacao->readAll();
    } while (ligacao->state() == QAbstractSocket::ConnectedState
             && ligacao->waitForReadyRead(static_cast<int>(prazo.remainingTime())));
    dados += ligacao->readAll();
    delete ligacao;
    return dados;
}

// The answer comes from the pending queue, not from the wait, so an earlier connection counts too;
// it stays pending for recebido.
bool ImpressoraTcpFalsa::houveLigacao(int esperaMs)
{
    m_servidor.waitForNewConnection(esperaMs);
    return m_servidor.hasPendingConnections();
}

namespace {
// 127.0.0.1 and `porta` as the system's table of sockets writes them.
QByteArray enderecoNaTabela(quint16 porta)
{
    // Port 8080 gives "0100007F:1F90"; port 80 is "50", padded to "0050".
    return "0100007F:" + QByteArray::number(porta, 16).toUpper().rightJustified(4, '0');
}

// The IPv4 sockets of the system's table, each line split into its fields.
QList<QList<QByteArray>> tabelaDeSockets()
{
    QFile tabela(QStringLiteral("/proc/net/tcp"));
    QList<QList<QByteArray>> linhas;
    if (tabela.open(QIODevice::ReadOnly))
        for (const QByteArray &linha : tabela.readAll().split('\n'))
            linhas.append(linha.simplified().split(' '));
    return linhas;
}

// The connections waiting in the accept queue of the listener on `porta`;
// -1 when it is not there.
int naFilaDe(quint16 porta)
{
    const QByteArray local = enderecoNaTabela(porta);
    // Field 1 is the local address, 3 the state (0A is listening), and 4 the tx:rx queue pair,
    // whose rx half is read as the accept queue: "00000000:00000001" gives 1. Short rows, such as
    // the header, are skipped.
    for (const QList<QByteArray> &campos : tabelaDeSockets())
        if (campos.size() >= 5 && campos.at(1) == local && campos.at(3) == "0A")
            return campos.at(4).mid(campos.at(4).indexOf(':') + 1).toInt(nullptr, 16);
    return -1;
}
} // namespace

OuvinteSaturado::OuvinteSaturado()
{
    quint16 porta = 0;
    // On failure m_porta stays 0, so pronto() is false and no watcher runs.
    m_ouvinte = ouvirLocal(0, porta);
    if (m_ouvinte < 0)
        return;
    // A backlog of 0 still queues one connection; two more make sure it is full.
    for (int i = 0; i < 3; ++i) {
        // Filler descriptors stay open until the destructor; their local ports are noted so the
        // watcher does not count them.
        const int fd = ligarSemEsperar(porta);
        m_enchimento.append(fd);
        sockaddr_in local{};
        socklen_t tamanho = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &tamanho) == 0)
            m_portasProprias.insert(ntohs(local.sin_port));
    }
    // Full once a connection waits in its queue: on a loaded machine the
    // handshake may take longer than any fixed pause.
    const QDeadlineTimer prazo(10000);
    while (naFilaDe(porta) < 1 && !prazo.hasExpired())
        QThread::msleep(5);
    // Set only now, and the watcher is started after it and after m_portasProprias is filled,
    // since vigiar reads both without the mutex.
    m_porta = porta;
    m_vigia = std::thread(&OuvinteSaturado::vigiar, this);
}

int OuvinteSaturado::tentativas() const
{
    const std::lock_guard<std::mutex> trinco(m_mutex);
    return int(m_tentativas.size());
}

// Every 10 ms, the IPv4 sockets still connecting (state 02) to this port,
// each told apart by its inode. An unanswered attempt stays there for as long
// as its caller waits (seconds), so none passes unseen.
void OuvinteSaturado::vigiar()
{
    const QByteArray destino = enderecoNaTabela(m_porta);
    while (!m_fim) {
        for (const QList<QByteArray> &campos : tabelaDeSockets()) {
            // Field 2 is the remote address and 9 the inode; short rows such as the header and the
            // empty last line are skipped.
            if (campos.size() < 10 || campos.at(2) != destino || campos.at(3) != "02")
                continue;
            const QByteArray &local = campos.at(1);
            if (m_portasProprias.contains(quint16(local.mid(local.indexOf(':') + 1).toUInt(nullptr, 16))))
                continue;
            const std::lock_guard<std::mutex> trinco(m_mutex);
            // Keyed by inode, so an attempt seen on many passes counts once.
            m_tentativas.insert(campos.at(9));
        }
        QThread::msleep(10);
    }
}

OuvinteSaturado::~OuvinteSaturado()
{
    // The watcher checks the flag once per pass, so the join waits at most one pass and its 10 ms
    // pause.
    m_fim = true;
    if (m_vigia.joinable())
        m_vigia.join();
    for (int fd : std::as_const(m_enchimento))
        ::close(fd);
    if (m_ouvinte >= 0)
        ::close(m_ouvinte);
}

BalancaTcpFalsa::BalancaTcpFalsa(const QList<EnvioBalanca> &envios, bool desligarNoFim, quint16 porta)
    : m_envios(envios), m_desligarNoFim(desligarNoFim), m_porta(porta)
{
    // Backlog 4. The port is resolved before the thread starts, so destino() is final once the
    // constructor returns; a failure resets it to 0, so pronta() is false.
    const int ouvinte = ouvirLocal(4, m_porta);
    if (ouvinte >= 0)
        m_fio = std::thread(&BalancaTcpFalsa::servir, this, ouvinte);
    else
        m_porta = 0;
}

BalancaTcpFalsa::~BalancaTcpFalsa()
{
    // servir sees the flag within 50 ms while polling, but not during a chunk's delay, which the
    // join waits out.
    m_fim = true;
    if (m_fio.joinable())
        m_fio.join();
}

QString BalancaTcpFalsa::destino() const
{
    return LOCAL + QLatin1Char(':') + QString::number(m_porta);
}

void BalancaTcpFalsa::servir(int descritorOuvinte)
{
    int cliente = -1;
    // One connection only: the listener is closed right after it, or when the end flag stops the
    // polling first.
    while (!m_fim && cliente < 0) {
        pollfd espera{descritorOuvinte, POLLIN, 0};
        if (::poll(&espera, 1, 50) > 0)
            cliente = ::accept(descritorOuvinte, nullptr, nullptr);
    }
    ::close(descritorOuvinte);
    if (cliente < 0)
        return;
    for (const EnvioBalanca &envio : std::as_const(m_envios)) {
        QThread::msleep(static_cast<unsigned long>(envio.atrasoMs));
        // MSG_NOSIGNAL turns a send to a peer that hung up into an error instead of SIGPIPE;
        // either that error or the end flag stops the sending.
        if (m_fim || ::send(cliente, envio.bytes.constData(), envio.bytes.size(), MSG_NOSIGNAL) < 0)
            break;
    }
    // Silent until the reader hangs up (or the test ends).
    char lixo[64];
    // Skipped with desligarNoFim, so the connection closes right after the last chunk; otherwise
    // incoming bytes are dropped until recv returns 0 or fails.
    while (!m_fim && !m_desligarNoFim) {
        pollfd espera{cliente, POLLIN, 0};
        if (::poll(&espera, 1, 50) > 0 && ::recv(cliente, lixo, sizeof lixo, 0) <= 0)
            break;
    }
    ::close(cliente);
}

ParPty::ParPty(const QString &ligacao)
    : m_ligacao(ligacao)
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) {
        m_motivo = QStringLiteral("socat is not installed");
        return;
    }
    // exists() is false for a dangling symlink, which isSymLink still catches.
    if (QFileInfo::exists(ligacao) || QFileInfo(ligacao).isSymLink()) {
        m_motivo = ligacao + QStringLiteral(" already exists; not touching it");
        return;
    }
    const QString outro = m_pasta.filePath(QStringLiteral("outro"));
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("pty,raw,echo=0,link=") + ligacao,
                   QStringLiteral("pty,raw,echo=0,link=") + outro});
    // Until both ends are linked or socat gives up, however loaded the machine;
    // the wait on it is what notices that it ended.
    while (m_socat.state() != QProcess::NotRunning && !(QFileInfo::exists(ligacao) && QFileInfo::exists(outro)))
        m_socat.waitForFinished(20);
    // socat ended first; the short wait lets its exit finish so its error output can go into the
    // reason.
    if (!QFileInfo::exists(ligacao) || !QFileInfo::exists(outro)) {
        m_socat.waitForFinished(100);
        m_motivo = QStringLiteral("socat could not link %1 (root needed): %2")
                       .arg(ligacao, QString::fromLocal8Bit(m_socat.readAllStandardError()).trimmed());
        return;
    }
    // Non-blocking so ler can poll; O_NOCTTY keeps the pty from becoming this process's
    // controlling terminal.
    m_outro = ::open(QFile::encodeName(outro).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_outro < 0)
        m_motivo = QStringLiteral("cannot open the other end of the pty pair");
}

ParPty::~ParPty()
{
    // Writers use m_outro, so each is joined, waiting out its delay, before the descriptor is
    // closed.
    for (std::thread &escritor : m_escritores)
        escritor.join();
    if (m_outro >= 0)
        ::close(m_outro);
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(2000))
            m_socat.kill();
        m_socat.waitForFinished(1000);
    }
}

QByteArray ParPty::ler(int esperaMs, int minimo)
{
    QByteArray dados;
    const QDeadlineTimer prazo(esperaMs);
    // Stops at `minimo` bytes, at the deadline, or when poll sees nothing or fails. A `minimo` of
    // 0 returns empty at once, and a read with no bytes just polls again.
    while (dados.size() < minimo && !prazo.hasExpired()) {
        pollfd espera{m_outro, POLLIN, 0};
        if (::poll(&espera, 1, static_cast<int>(prazo.remainingTime())) <= 0)
            break;
        char bloco[256];
        const ssize_t n = ::read(m_outro, bloco, sizeof bloco);
        if (n > 0)
            dados.append(bloco, static_cast<int>(n));
    }
    return dados;
}

void ParPty::escreverDepois(int atrasoMs, const QByteArray &bytes)
{
    // Captured by value; the destructor keeps the descriptor open until the thread ends.
    const int fd = m_outro;
    m_escritores.emplace_back([fd, atrasoMs, bytes] {
        QThread::msleep(static_cast<unsigned long>(atrasoMs));
        if (::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) < 0)
            qWarning("ParPty: write failed");
    });
}

bool ParPty::atributos(termios &t) const
{
    const int fd = ::open(QFile::encodeName(m_ligacao).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::tcgetattr(fd, &t) == 0;
    ::close(fd);
    return ok;
}
