#pragma once

#include <QFile>
#include <QString>

#include <functional>

// The flush and rename steps by which a file takes its final name. A rename
// is only as durable as the data it names and the folder entry it writes: the
// file is flushed before it and its folder after it, or a power cut can undo
// what was reported done. One seam, so a test can watch the order and make a
// step fail. Files written here are written and flushed through it too.
class OperacoesFicheiro
{
public:
    virtual ~OperacoesFicheiro() = default;

    virtual bool sincronizarFicheiro(const QString &caminho, QString &erro);
    // The same on the descriptor that wrote `ficheiro`, still open: a failed
    // write-back is reported there, where a flush on a descriptor opened once
    // the failure was reported elsewhere answers done.
    virtual bool sincronizarAberto(QFile &ficheiro, QString &erro);
    virtual bool sincronizarPasta(const QString &pasta, QString &erro);
    // Without `substituir` an existing target fails the rename and stays as it was.
    virtual bool renomear(const QString &de, const QString &para, bool substituir, QString &erro);

    // The bytes this process may still write on the file system of the
    // folder `pasta`; -1 when it cannot be told.
    virtual qint64 espacoLivre(const QString &pasta);

    // True when both paths name one file, as two names of it do.
    static bool mesmoFicheiro(const QString &a, const QString &b);

    // The ones in use: the real ones unless a test put others in their place.
    static OperacoesFicheiro &atuais();
    // nullptr puts the real ones back. Not to be changed while a copy runs.
    static void usar(OperacoesFicheiro *outras);

    // Flushes `de`, renames it to `para`, then flushes the folder of `para`
    // (and that of `de`, when it is another one). Any step that fails fails
    // the whole and says which.
    static bool renomearDuravel(const QString &de, const QString &para, bool substituir, QString &erro);
    // The same for a finished file taking a name no file has: a rename whose
    // folder could not be flushed is undone, as a power cut may undo it, so
    // the file is neither reported nor left as made. `de` must exist.
    static bool darNomeFinal(const QString &de, const QString &para, QString &erro);
    // A new file `caminho`, never over an existing one, filled by `escrever`
    // through unbuffered writes, each of which reports its own failure, and
    // flushed on the descriptor that wrote it. Any step that fails fails the
    // whole, says why and leaves no file.
    using Escrita = std::function<bool(QFile &ficheiro, QString &erro)>;
    static bool escreverNovo(const QString &caminho, const Escrita &escrever, QString &erro);
    // A file written so under the name `parcial`, then given the name `para`
    // as darNomeFinal gives it. On failure neither name is left.
    static bool guardarNovo(const QString &parcial, const QString &para, const Escrita &escrever, QString &erro);
    // The bytes of the file `origem` written into `copia`, each write checked.
    static bool copiarConteudo(const QString &origem, QFile &copia, QString &erro);
    // The same from `origem` opened for reading by the caller, from its first
    // byte; it stays open.
    static bool copiarConteudo(QFile &origem, QFile &copia, QString &erro);
    // Creates the folder `pasta` and any missing folder above it, flushing
    // the folder that holds each one right after creating it: a new folder is
    // only as durable as its entry in its parent. False, saying which, when
    // one cannot be made or flushed; what was made stays.
    static bool criarPasta(const QString &pasta, QString &erro);
    // The same for a folder whose contents must survive a power cut: on
    // failure the folders it made are removed again while still empty, so
    // the next call makes and flushes them anew instead of finding them.
    static bool criarPastaOuNada(const QString &pasta, QString &erro);
};
