#pragma once

#include "CopiasTeste.h"
#include "LeiturasDoProcesso.h"

#include <QDir>
#include <QString>

#include <cerrno>
#include <functional>

// Counts the reads of the files in `pasta` while it lives, failing the
// `falharNo`-th with EIO (none when 0), as a failing card fails one read.
// The log's index ("-shm"), which SQLite reaches only through a mapping, is
// left out. Needs support/LeiturasDoProcesso.cpp in the test program.
class LeituraFalhada
{
public:
    LeituraFalhada(const QString &pasta, int falharNo)
    {
        contador() = 0;
        const QString dentro = QDir(pasta).canonicalPath() + QLatin1Char('/');
        LeiturasDoProcesso::desviar([=](int fd, const std::function<ssize_t()> &real) {
            const QString ficheiro = CopiasTeste::ficheiroDoDescritor(fd);
            if (!ficheiro.startsWith(dentro) || ficheiro.endsWith(QLatin1String("-shm")))
                return real();
            if (++contador() != falharNo)
                return real();
            errno = EIO;
            return ssize_t(-1);
        });
    }
    ~LeituraFalhada() { LeiturasDoProcesso::desviar({}); }
    LeituraFalhada(const LeituraFalhada &) = delete;
    LeituraFalhada &operator=(const LeituraFalhada &) = delete;

    int contadas() const { return contador(); }

private:
    static int &contador()
    {
        static int n = 0;
        return n;
    }
};
