#include "TrincoPastaDados.h"

#include "OperacoesFicheiro.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Blocks nothing: an answer at once, held or not.
bool prender(int fd)
{
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool escreverTudo(int fd, const QByteArray &dados)
{
    qsizetype feito = 0;
    while (feito < dados.size()) {
        const ssize_t n = ::write(fd, dados.constData() + feito, size_t(dados.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        feito += n;
    }
    return true;
}
} // namespace

TrincoPastaDados::TrincoPastaDados(const QString &caminho) : m_caminho(caminho) {}

TrincoPastaDados::~TrincoPastaDados()
{
    largar();
}

TrincoPastaDados::Resultado TrincoPastaDados::tomar(QString &erro)
{
    if (!OperacoesFicheiro::criarPasta(pasta(), erro))
        return Resultado::Falhou;
    // Closed on exec: a program this one starts never keeps the folder held.
    m_fd = ::open(QFile::encodeName(m_caminho).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        const int sistema = errno;
        if (presoPorOutro())
            return Resultado::OutroPrograma;
        erro = falha(sistema);
        return Resultado::Falhou;
    }
    if (!prender(m_fd)) {
        const int sistema = errno;
        largar();
        if (sistema == EWOULDBLOCK)
            return Resultado::OutroPrograma;
        erro = falha(sistema);
        return Resultado::Falhou;
    }
    if (!escreverDono(erro)) {
        largar();
        return Resultado::Falhou;
    }
    return Resultado::Tomado;
}

QString TrincoPastaDados::pasta() const
{
    return QFileInfo(m_caminho).absolutePath();
}

bool TrincoPastaDados::presoPorOutro() const
{
    const int fd = ::open(QFile::encodeName(m_caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool livre = prender(fd);
    const bool preso = !livre && errno == EWOULDBLOCK;
    ::close(fd);
    return preso;
}

// The holder's process and machine, in place of whatever the file held. A
// disk that then takes no new file beside it (full, failing) would take no
// sale either: the start is refused naming it.
bool TrincoPastaDados::escreverDono(QString &erro)
{
    const QByteArray dono = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                            + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(m_fd, 0) != 0 || !escreverTudo(m_fd, dono)) {
        erro = falha(errno);
        return false;
    }
    QTemporaryFile prova(m_caminho);
    if (!prova.open() || prova.write(dono) != dono.size() || !prova.flush()) {
        erro = QStringLiteral("%1: %2").arg(pasta(), prova.errorString());
        return false;
    }
    return true;
}

QString TrincoPastaDados::falha(int sistema) const
{
    return QStringLiteral("%1: %2").arg(pasta(), qt_error_string(sistema));
}

void TrincoPastaDados::largar()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
