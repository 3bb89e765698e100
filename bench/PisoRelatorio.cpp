/*
 * Builds the SQL floor of a read. The constructor traces the program's SQLite connection while
 * `operacao` runs and collects each statement's SQL with its bound values expanded into it. It
 * then prepares those statements on a new read-only connection to `caminho`. correr steps each
 * statement to its end and resets it, so it can be called again and again to time the bare SQL.
 * The destructor finalizes the statements and closes the connection.
 */
#include "PisoRelatorio.h"

#include "ConsultasPreparadas.h"

#include <QStringList>
#include <sqlite3.h>

namespace {
int aoComecar(unsigned, void *contexto, void *instrucao, void *extra)
{
    const char *texto = static_cast<const char *>(extra);
    if (texto && qstrncmp(texto, "--", 2) == 0)
        return 0;   // a trigger's body, part of its statement
    // The values are written into the text as literals. When SQLite cannot expand the statement,
    // it returns null and the statement is not recorded.
    char *expandida = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(instrucao));
    if (expandida)
        static_cast<QStringList *>(contexto)->append(QString::fromUtf8(expandida));
    sqlite3_free(expandida);
    return 0;
}
}

PisoRelatorio::PisoRelatorio(const QString &caminho, const QSqlDatabase &db, const std::function<void()> &operacao)
{
    sqlite3 *programa = ConsultasPreparadas::ligacaoSqlite(db);
    if (!programa) {
        m_erro = QStringLiteral("the program's connection is not SQLite");
        return;
    }
    QStringList instrucoes;
    // The trace is set only around `operacao` and removed right after, because its context is the
    // local list.
    sqlite3_trace_v2(programa, SQLITE_TRACE_STMT, &aoComecar, &instrucoes);
    operacao();
    sqlite3_trace_v2(programa, 0, nullptr, nullptr);

    // SQLite may hand back a connection even when the open fails, which is why its message is read
    // here and why the destructor closes it.
    if (sqlite3_open_v2(caminho.toUtf8().constData(), &m_ligacao, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        m_erro = QString::fromUtf8(sqlite3_errmsg(m_ligacao));
        return;
    }
    for (const QString &sql : std::as_const(instrucoes)) {
        sqlite3_stmt *instrucao = nullptr;
        const QByteArray texto = sql.toUtf8();
        // Stops at the first statement that fails to prepare. The statements prepared before it
        // stay in the list, and the destructor finalizes them.
        if (sqlite3_prepare_v3(m_ligacao, texto.constData(), int(texto.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                               &instrucao, nullptr) != SQLITE_OK) {
            m_erro = QString::fromUtf8(sqlite3_errmsg(m_ligacao)) + QStringLiteral(": ") + sql;
            sqlite3_finalize(instrucao);
            return;
        }
        m_instrucoes.push_back(instrucao);
    }
}

PisoRelatorio::~PisoRelatorio()
{
    for (sqlite3_stmt *instrucao : m_instrucoes)
        sqlite3_finalize(instrucao);
    sqlite3_close(m_ligacao);
}

bool PisoRelatorio::correr()
{
    for (sqlite3_stmt *instrucao : m_instrucoes) {
        int rc = SQLITE_ROW;
        // Steps past every row until the statement reports anything other than a row.
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(instrucao);
        sqlite3_reset(instrucao);
        // Returns at the first failing statement, and the statements after it are not run on this
        // call.
        if (rc != SQLITE_DONE) {
            m_erro = QString::fromUtf8(sqlite3_errmsg(m_ligacao));
            return false;
        }
    }
    return true;
}
