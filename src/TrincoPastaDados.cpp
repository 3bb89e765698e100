#include "TrincoPastaDados.h"

#include "I18n.h"
#include "OperacoesFicheiro.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// A lock file is an ordinary file of the folder's own: never followed
// through a link (its target, anywhere, would be emptied and written), and
// never waited on (a pipe opened for reading waits for a writer).
const int MODO_ABERTURA = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

bool ficheiroComum(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// What the system answers when the disk, not the file, is at fault.
bool falhaDoDisco(int sistema)
{
    return sistema == EROFS || sistema == ENOSPC || sistema == EDQUOT || sistema == EIO;
}

// What a file system that keeps no locks answers to one.
bool semTrancas(int sistema)
{
    return sistema == ENOLCK || sistema == EOPNOTSUPP || sistema == ENOSYS || sistema == EINVAL;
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
    m_fd = ::open(QFile::encodeName(m_caminho).constData(), O_RDWR | O_CREAT | MODO_ABERTURA, 0600);
    if (m_fd < 0) {
        const int sistema = errno;
        if (presoPorOutro())
            return Resultado::OutroPrograma;
        erro = ficheiroInutil(sistema);
        if (!erro.isEmpty())
            return Resultado::TrincoInutil;
        erro = falha(sistema);
        return Resultado::Falhou;
    }
    if (!ficheiroComum(m_fd)) {
        largar();
        erro = ficheiroInutil(0);
        return Resultado::TrincoInutil;
    }
    if (!prender(m_fd)) {
        const int sistema = errno;
        largar();
        if (sistema == EWOULDBLOCK)
            return Resultado::OutroPrograma;
        erro = semTrancas(sistema) ? semTrincos(sistema) : falha(sistema);
        return semTrancas(sistema) ? Resultado::TrincoInutil : Resultado::Falhou;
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
    const int fd = ::open(QFile::encodeName(m_caminho).constData(), O_RDONLY | MODO_ABERTURA);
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

QString TrincoPastaDados::ficheiroInutil(int sistema) const
{
    struct stat info {};
    if (falhaDoDisco(sistema) || ::lstat(QFile::encodeName(m_caminho).constData(), &info) != 0)
        return QString();
    const QString porque = S_ISREG(info.st_mode) ? qt_error_string(sistema) : t(QStringLiteral("erro.trinco_nao_comum"));
    return t(QStringLiteral("erro.trinco_ficheiro"), {{QStringLiteral("ficheiro"), m_caminho}, {QStringLiteral("erro"), porque}});
}

QString TrincoPastaDados::semTrincos(int sistema) const
{
    return t(QStringLiteral("erro.trinco_sem_trincos"),
             {{QStringLiteral("pasta"), pasta()}, {QStringLiteral("erro"), qt_error_string(sistema)}});
}

void TrincoPastaDados::largar()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
