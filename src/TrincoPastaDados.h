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
    enum class Resultado { Tomado, OutroPrograma, Falhou };

    explicit TrincoPastaDados(const QString &caminho);
    ~TrincoPastaDados();
    TrincoPastaDados(const TrincoPastaDados &) = delete;
    TrincoPastaDados &operator=(const TrincoPastaDados &) = delete;

    // Takes the lock, making the folder and the file when missing. Another
    // running program that holds it: OutroPrograma. A folder or file that
    // cannot be made, or a disk that takes no new file: Falhou, with the
    // folder and the system's words in `erro`.
    Resultado tomar(QString &erro);
    // The folder it holds.
    QString pasta() const;

private:
    // Whether a running program holds the existing file, read-only as a
    // folder the system has made read-only allows.
    bool presoPorOutro() const;
    bool escreverDono(QString &erro);
    QString falha(int sistema) const;
    void largar();

    QString m_caminho;
    int m_fd = -1;
};
