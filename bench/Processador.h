#pragma once

#include <QMap>
#include <QString>

// Processor time, in milliseconds: of the whole process, every thread
// counted, those that have ended included; and of the calling thread alone.
namespace Processador {
double doProcesso();
double doFio();
} // namespace Processador

// The processor time of SQLite's checks (every integrity_check and
// quick_check statement) on every connection the process opens while this
// lives, whoever opens it, by the file each check read: each statement timed
// on the thread that runs it, from its first step to its end. One at a time.
class VerificacoesCronometradas
{
public:
    VerificacoesCronometradas();
    ~VerificacoesCronometradas();
    VerificacoesCronometradas(const VerificacoesCronometradas &) = delete;
    VerificacoesCronometradas &operator=(const VerificacoesCronometradas &) = delete;

    // From now on counted anew.
    void zerar();
    // The checks' processor time since `zerar`, by the file they read.
    QMap<QString, double> porFicheiro() const;
};
