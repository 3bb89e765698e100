/*
 * Carries out the steps of durable file handling on POSIX: an fsync on a path or on an open
 * descriptor, a rename that may or may not replace its target, free space and same-file checks,
 * and the sequences built from them. Every instance step is reached through atuais(), which
 * returns the object installed by usar() or else one static real instance, so a replacement sees
 * every step in order and can fail any of them. escreverNovo creates, fills and flushes a new
 * file, and guardarNovo follows it with darNomeFinal. criarPastas creates the missing folders
 * outermost first and flushes each one's parent before it goes on.
 */
#include "OperacoesFicheiro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The replacement set by usar(); while it is null, atuais() answers with the real instance.
OperacoesFicheiro *g_outras = nullptr;

// 0, or the error of fsync on `fd`.
int sincronizarDescritor(int fd)
{
    // fsync is retried when a signal interrupts it (EINTR); any other failure leaves the loop and
    // its errno is returned.
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

// A zero error leaves `erro` as it was; a nonzero one writes "path: system message" into it.
bool falhou(const QString &caminho, int erroSistema, QString &erro)
{
    if (erroSistema == 0)
        return false;
    erro = QStringLiteral("%1: %2").arg(caminho, qt_error_string(erroSistema));
    return true;
}

bool sincronizar(const QString &caminho, int modo, QString &erro)
{
    // Folders are opened read-only too, because fsync needs only a descriptor; O_CLOEXEC keeps the
    // descriptor from passing to a child started by exec.
    const int fd = ::open(QFile::encodeName(caminho).constData(), modo | O_CLOEXEC);
    // A failed open reports the open's own errno under the path.
    if (fd < 0)
        return !falhou(caminho, errno, erro);
    const int falha = sincronizarDescritor(fd);
    ::close(fd);
    return !falhou(caminho, falha, erro);
}

// The folder and any missing one above it, outermost first, the folder that
// holds each flushed right after it is made; `feitas` gets those this call made.
bool criarPastas(const QString &pasta, QStringList &feitas, QString &erro)
{
    // The path is made absolute and cleaned so that walking up through parents ends at an existing
    // folder, at the root at the latest.
    const QString caminho = QDir::cleanPath(QFileInfo(pasta).absoluteFilePath());
    QStringList porCriar; // outermost first
    // Walks up until a path exists and prepends each missing one: for /a/b/c where only /a exists,
    // porCriar becomes [/a/b, /a/b/c].
    for (QString p = caminho; !QFileInfo::exists(p); p = QFileInfo(p).absolutePath())
        porCriar.prepend(p);
    for (const QString &p : std::as_const(porCriar)) {
        // Only folders this call created go into `feitas`; EEXIST means the folder appeared in the
        // meantime, so it is accepted but is never removed later.
        if (::mkdir(QFile::encodeName(p).constData(), 0777) == 0) {
            feitas << p;
        } else if (errno != EEXIST) {
            erro = QStringLiteral("%1: %2").arg(p, qt_error_string(errno));
            return false;
        }
        // The parent is flushed even when the folder already existed, and the call goes through
        // atuais() so a test can watch or fail it.
        if (!OperacoesFicheiro::atuais().sincronizarPasta(QFileInfo(p).absolutePath(), erro))
            return false;
    }
    // The path may exist as a file and not a folder, which is reported as ENOTDIR.
    if (QFileInfo(caminho).isDir())
        return true;
    erro = QStringLiteral("%1: %2").arg(caminho, qt_error_string(ENOTDIR));
    return false;
}
} // namespace

bool OperacoesFicheiro::sincronizarFicheiro(const QString &caminho, QString &erro)
{
    return sincronizar(caminho, O_RDONLY, erro);
}

bool OperacoesFicheiro::sincronizarAberto(QFile &ficheiro, QString &erro)
{
    return !falhou(ficheiro.fileName(), sincronizarDescritor(ficheiro.handle()), erro);
}

bool OperacoesFicheiro::sincronizarPasta(const QString &pasta, QString &erro)
{
    // O_DIRECTORY makes the open fail when the path is not a folder.
    return sincronizar(pasta, O_RDONLY | O_DIRECTORY, erro);
}

bool OperacoesFicheiro::renomear(const QString &de, const QString &para, bool substituir, QString &erro)
{
    if (!substituir) {
        // Qt's rename never replaces an existing target.
        QFile ficheiro(de);
        if (ficheiro.rename(para))
            return true;
        erro = ficheiro.errorString();
        return false;
    }
    // std::rename replaces an existing target in one step on POSIX.
    if (std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0)
        return true;
    erro = qt_error_string(errno);
    return false;
}

qint64 OperacoesFicheiro::espacoLivre(const QString &pasta)
{
    const QStorageInfo disco(pasta);
    return disco.isValid() ? disco.bytesAvailable() : -1;
}

bool OperacoesFicheiro::mesmoFicheiro(const QString &a, const QString &b)
{
    struct stat sa;
    struct stat sb;
    // Both stats must succeed, and the files match by device and inode; stat follows symbolic
    // links.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

OperacoesFicheiro &OperacoesFicheiro::atuais()
{
    static OperacoesFicheiro reais;
    // The real instance is a function-local static, built on first use.
    return g_outras ? *g_outras : reais;
}

void OperacoesFicheiro::usar(OperacoesFicheiro *outras)
{
    g_outras = outras;
}

bool OperacoesFicheiro::renomearDuravel(const QString &de, const QString &para, bool substituir, QString &erro)
{
    OperacoesFicheiro &op = atuais();
    const QString pastaDe = QFileInfo(de).absolutePath();
    const QString pastaPara = QFileInfo(para).absolutePath();
    // Steps stop at the first failure, whose message stays in `erro`. The file is flushed before
    // it is renamed, and the folders afterwards; the source folder is flushed as well only when it
    // differs from the target folder.
    return op.sincronizarFicheiro(de, erro) && op.renomear(de, para, substituir, erro)
           && op.sincronizarPasta(pastaPara, erro) && (pastaDe == pastaPara || op.sincronizarPasta(pastaDe, erro));
}

bool OperacoesFicheiro::darNomeFinal(const QString &de, const QString &para, QString &erro)
{
    if (renomearDuravel(de, para, false, erro))
        return true;
    // When `de` is gone, the rename took place and only a folder flush failed, so the new name is
    // removed; when `de` still exists, nothing was renamed and `para` is left alone.
    if (!QFileInfo::exists(de))
        QFile::remove(para);
    return false;
}

bool OperacoesFicheiro::escreverNovo(const QString &caminho, const Escrita &escrever, QString &erro)
{
    QFile ficheiro(caminho);
    // NewOnly fails when the file exists; Unbuffered sends each write straight to the system so it
    // reports its own failure.
    if (!ficheiro.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        erro = QStringLiteral("%1: %2").arg(caminho, ficheiro.errorString());
        return false;
    }
    bool escrito = escrever(ficheiro, erro) && atuais().sincronizarAberto(ficheiro, erro);
    ficheiro.close();
    // close can report an error of its own, which fails the whole like any other step.
    if (escrito && ficheiro.error() != QFileDevice::NoError) {
        erro = QStringLiteral("%1: %2").arg(caminho, ficheiro.errorString());
        escrito = false;
    }
    if (!escrito)
        QFile::remove(caminho);
    return escrito;
}

bool OperacoesFicheiro::guardarNovo(const QString &parcial, const QString &para, const Escrita &escrever,
                                    QString &erro)
{
    if (!escreverNovo(parcial, escrever, erro))
        return false;
    if (darNomeFinal(parcial, para, erro))
        return true;
    // After a failed darNomeFinal the partial file may still exist (no rename took place); when
    // the rename did take place it is already gone and this remove does nothing.
    QFile::remove(parcial);
    return false;
}

bool OperacoesFicheiro::copiarConteudo(const QString &origem, QFile &copia, QString &erro)
{
    QFile de(origem);
    if (!de.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("%1: %2").arg(origem, de.errorString());
        return false;
    }
    return copiarConteudo(de, copia, erro);
}

bool OperacoesFicheiro::copiarConteudo(QFile &origem, QFile &copia, QString &erro)
{
    // Seeking to 0 makes the copy start at the first byte wherever the caller left the position.
    if (!origem.isOpen() || !origem.seek(0)) {
        erro = QStringLiteral("%1: %2").arg(origem.fileName(), origem.errorString());
        return false;
    }
    QByteArray bloco(1024 * 1024, Qt::Uninitialized);
    qint64 lidos = 0;
    // Only the bytes actually read are written; read returns 0 at the end and -1 on an error.
    while ((lidos = origem.read(bloco.data(), bloco.size())) > 0) {
        if (copia.write(bloco.constData(), lidos) != lidos) {
            erro = QStringLiteral("%1: %2").arg(copia.fileName(), copia.errorString());
            return false;
        }
    }
    if (lidos == 0)
        return true;
    erro = QStringLiteral("%1: %2").arg(origem.fileName(), origem.errorString());
    return false;
}

bool OperacoesFicheiro::criarPasta(const QString &pasta, QString &erro)
{
    QStringList feitas;
    return criarPastas(pasta, feitas, erro);
}

bool OperacoesFicheiro::criarPastaOuNada(const QString &pasta, QString &erro)
{
    QStringList feitas;
    if (criarPastas(pasta, feitas, erro))
        return true;
    // Removes innermost first, since rmdir only removes empty folders; a folder that got contents
    // in the meantime stays.
    for (auto p = feitas.crbegin(); p != feitas.crend(); ++p)
        QDir().rmdir(*p);
    return false;
}
