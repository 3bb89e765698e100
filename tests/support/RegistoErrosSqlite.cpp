/*
 * Installs an SQLite log callback for as long as the object lives, and appends each logged message
 * to its list. The library is shut down around each change because the log can only be configured
 * while it is not initialised.
 */
#include "RegistoErrosSqlite.h"

#include <QtGlobal>
#include <sqlite3.h>

RegistoErrosSqlite::RegistoErrosSqlite()
{
    sqlite3_shutdown();
    if (sqlite3_config(SQLITE_CONFIG_LOG, &RegistoErrosSqlite::aoRegistar, this) != SQLITE_OK)
        qFatal("RegistoErrosSqlite: the SQLite library is still in use");
    sqlite3_initialize();
}

RegistoErrosSqlite::~RegistoErrosSqlite()
{
    sqlite3_shutdown();
    sqlite3_config(SQLITE_CONFIG_LOG, nullptr, nullptr);
    sqlite3_initialize();
}

void RegistoErrosSqlite::aoRegistar(void *contexto, int, const char *mensagem)
{
    static_cast<RegistoErrosSqlite *>(contexto)->m_mensagens << QString::fromUtf8(mensagem);
}
