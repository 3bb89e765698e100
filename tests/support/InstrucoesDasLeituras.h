#pragma once

#include "LeiturasEmSequencia.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

// The statement each read of the disk was made for, in the order of the
// reads: while this lives, every statement the terminal's connection starts
// is noted with the reads counted before it, its values bound in.
class InstrucoesDasLeituras
{
public:
    InstrucoesDasLeituras(const QSqlDatabase &db, const LeiturasEmSequencia &leituras)
        : m_leituras(leituras)
    {
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            qFatal("not an SQLite connection");
        m_ligacao = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_trace_v2(m_ligacao, SQLITE_TRACE_STMT, &InstrucoesDasLeituras::aoComecar, this);
    }
    ~InstrucoesDasLeituras() { sqlite3_trace_v2(m_ligacao, 0, nullptr, nullptr); }

    // One statement per read counted (1-based reads at index - 1).
    QStringList porLeitura() const
    {
        QStringList r;
        for (int n = 1; n <= m_leituras.contadas(); ++n) {
            QString onde;
            for (const auto &[antes, sql] : m_inicios)
                if (antes < n)
                    onde = sql;
            r << onde;
        }
        return r;
    }

private:
    static int aoComecar(unsigned, void *contexto, void *p, void *)
    {
        auto *eu = static_cast<InstrucoesDasLeituras *>(contexto);
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(p));
        eu->m_inicios.append({eu->m_leituras.contadas(), QString::fromUtf8(sql)});
        sqlite3_free(sql);
        return 0;
    }

    const LeiturasEmSequencia &m_leituras;
    sqlite3 *m_ligacao = nullptr;
    QList<QPair<int, QString>> m_inicios;
};
