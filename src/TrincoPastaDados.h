#pragma once

#include <QString>

// Who holds the data folder: a lock the kernel keeps on the lock file while
// this object's descriptor stays open, and drops when its process ends,
// however it ends (a kill, a power cut). The file's content only names the
// holder (its process number and machine) for whoever looks; a file left by
// a process that is gone, whatever it holds, never decides anything.
class TrincoPastaDados
{
public:
    enum class Resultado { Tomado, OutroPrograma, Falhou, TrincoInutil };

    explicit TrincoPastaDados(const QString &caminho);
    ~TrincoPastaDados();
    TrincoPastaDados(const TrincoPastaDados &) = delete;
    TrincoPastaDados &operator=(const TrincoPastaDados &) = delete;

    // Takes the lock, making the folder and the file when missing. Another
    // running program that holds it: OutroPrograma. A folder or file that
    // cannot be made, or a disk that takes no new file: Falhou, with the
    // folder and the system's words in `erro`. A lock file that is there but
    // cannot be used (a folder, a link, a pipe, another user's file) or a
    // file system that takes no lock: TrincoInutil, with the operator's text
    // in `erro`, naming the file or the folder and what to do.
    Resultado tomar(QString &erro);
    // The folder it holds.
    QString pasta() const;

private:
    // Whether a running program holds the existing file, read-only as a
    // folder the system has made read-only allows.
    bool presoPorOutro() const;
    bool escreverDono(QString &erro);
    QString falha(int sistema) const;
    // Why the lock file that is there cannot be used, or empty when it is
    // missing or the disk itself failed.
    QString ficheiroInutil(int sistema) const;
    QString semTrincos(int sistema) const;
    void largar();

    QString m_caminho;
    int m_fd = -1;
};
