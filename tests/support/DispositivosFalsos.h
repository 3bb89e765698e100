#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <termios.h>
#include <thread>
#include <vector>

// Stand-ins for the devices a terminal talks to, all on 127.0.0.1 or on a
// pseudo-terminal pair, so the drivers run over real sockets and ports.

// A serial port that does not exist, its number taken from this process's:
// the driver locks a port by its name before it opens it, so two test
// programs opening one missing port at the same instant would find it
// locked instead of missing.
QString portaSerieInexistente();

// A receipt printer: accepts connections and records the bytes of each. The
// driver does not need the event loop, so accepting happens afterwards.
class ImpressoraTcpFalsa
{
public:
    explicit ImpressoraTcpFalsa(quint16 porta = 0);
    bool aOuvir() const { return m_servidor.isListening(); }
    quint16 porta() const { return m_servidor.serverPort(); }
    QString destino() const;
    // The bytes of the next connection, read until its peer closes it.
    QByteArray recebido(int esperaMs = 3000);
    bool houveLigacao(int esperaMs);

private:
    QTcpServer m_servidor;
};

// A listener whose accept queue is full: a new connection is never answered,
// as with a printer that is switched off behind a switch.
class OuvinteSaturado
{
public:
    OuvinteSaturado();
    ~OuvinteSaturado();
    bool pronto() const { return m_porta != 0; }
    quint16 porta() const { return m_porta; }
    // The connections tried on it so far, other than those that fill its
    // queue: each waits unanswered in the system's table of sockets until its
    // caller gives up, and a watch of that table sees it there.
    int tentativas() const;

private:
    void vigiar();

    int m_ouvinte = -1;
    QList<int> m_enchimento;
    quint16 m_porta = 0;
    QSet<quint16> m_portasProprias;
    mutable std::mutex m_mutex;
    QSet<QByteArray> m_tentativas; // by socket inode
    std::atomic_bool m_fim{false};
    std::thread m_vigia;
};

struct EnvioBalanca
{
    int atrasoMs;
    QByteArray bytes;
};

// A scale on its own thread (the reader blocks the test's thread): takes one
// connection, sends each chunk after its delay, then hangs up or stays silent
// until the reader does.
class BalancaTcpFalsa
{
public:
    explicit BalancaTcpFalsa(const QList<EnvioBalanca> &envios, bool desligarNoFim = false,
                             quint16 porta = 0);
    ~BalancaTcpFalsa();
    bool pronta() const { return m_porta != 0; }
    quint16 porta() const { return m_porta; }
    QString destino() const;

private:
    void servir(int descritorOuvinte);

    QList<EnvioBalanca> m_envios;
    bool m_desligarNoFim;
    std::atomic_bool m_fim{false};
    quint16 m_porta = 0;
    std::thread m_fio;
};

// A pseudo-terminal pair made by socat, one end linked under a device name the
// drivers accept (e.g. /dev/ttyUSB90), the other kept open here.
class ParPty
{
public:
    explicit ParPty(const QString &ligacao);
    ~ParPty();
    bool pronto() const { return m_outro >= 0; }
    QString motivo() const { return m_motivo; }

    // Bytes arrived at the other end within the wait (stops early at `minimo`).
    QByteArray ler(int esperaMs, int minimo);
    // Writes at the other end after a delay (counted from this call), from a
    // thread of its own.
    void escreverDepois(int atrasoMs, const QByteArray &bytes);
    // Line settings of the linked end as the last user left them.
    bool atributos(termios &t) const;

private:
    QString m_ligacao;
    QTemporaryDir m_pasta;
    QProcess m_socat;
    int m_outro = -1;
    QString m_motivo;
    std::vector<std::thread> m_escritores;
};
