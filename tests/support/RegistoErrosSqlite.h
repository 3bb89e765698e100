#pragma once

#include <QStringList>

// Records the SQLite library's own error log while it lives: among others,
// every statement that fails to prepare, which never reaches a trace. The
// log is process-wide and can only be set while no connection is open, so
// create it before the test's database and let it end after it.
class RegistoErrosSqlite
{
public:
    RegistoErrosSqlite();
    ~RegistoErrosSqlite();
    RegistoErrosSqlite(const RegistoErrosSqlite &) = delete;
    RegistoErrosSqlite &operator=(const RegistoErrosSqlite &) = delete;

    QStringList mensagens() const { return m_mensagens; }
    // Messages that contain `trecho`.
    QStringList com(const QString &trecho) const { return m_mensagens.filter(trecho); }

private:
    static void aoRegistar(void *contexto, int codigo, const char *mensagem);

    QStringList m_mensagens;
};
