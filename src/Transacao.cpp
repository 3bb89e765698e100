#include "Transacao.h"

#include "ConsultasPreparadas.h"
#include "DialetoSql.h"
#include "FalhaSqlite.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {
// This thread's connections, by name, whose database has still to go into
// write-ahead logging (a connection serves one thread).
thread_local QSet<QString> t_porPassarAWal;
} // namespace

bool transacaoAberta(const QSqlDatabase &db)
{
    if (!db_ehSqlite(db))
        return true;
    sqlite3 *ligacao = ConsultasPreparadas::ligacaoSqlite(db);
    return ligacao && sqlite3_get_autocommit(ligacao) == 0;
}

bool ficheiroBaseDadosMovido(const QSqlDatabase &db)
{
    sqlite3 *ligacao = ConsultasPreparadas::ligacaoSqlite(db);
    int movido = 0;
    return ligacao && sqlite3_file_control(ligacao, "main", SQLITE_FCNTL_HAS_MOVED, &movido) == SQLITE_OK
           && movido != 0;
}

EsperaPorTranca::EsperaPorTranca(const QSqlDatabase &db, int ms) : m_ligacao(ConsultasPreparadas::ligacaoSqlite(db))
{
    if (!m_ligacao)
        return;
    QSqlQuery q(db);
    m_anterior = q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next() ? q.value(0).toInt() : 0;
    sqlite3_busy_timeout(m_ligacao, ms);
}

EsperaPorTranca::~EsperaPorTranca()
{
    if (m_ligacao)
        sqlite3_busy_timeout(m_ligacao, m_anterior);
}

namespace {
// A switch to write-ahead logging whose commit failed (an I/O error on its
// flush) leaves the connection answering "wal" over a file still in its
// rollback journal, and answering so again to every later switch; its next
// read finds the file as it is and goes back to that journal. A read, then
// the question, tell what the file is.
bool ficheiroEmWal(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return false;
    q.finish();
    return q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() && q.value(0).toString() == QLatin1String("wal");
}

// A rollback journal left beside a file that then went back to write-ahead
// logging (its switch out of it cut short, or the journal no longer read)
// starts with zeros: SQLite never plays it back and, the file in write-ahead
// logging, never opens it again, so it would stay for good. SQLite's own
// switch out of write-ahead logging is a transaction in a rollback journal:
// it writes that journal anew and removes it as it commits, and the switch
// back does the same. A journal another program is writing is never touched:
// its lock keeps both switches out.
void largarDiarioParado(const QSqlDatabase &db, sqlite3 *ligacao)
{
    const char *ficheiro = sqlite3_db_filename(ligacao, "main");
    if (!ficheiro || !*ficheiro || !QFileInfo::exists(QString::fromUtf8(ficheiro) + QStringLiteral("-journal")))
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
}
} // namespace

bool passarAWal(const QSqlDatabase &db)
{
    sqlite3 *ligacao = ConsultasPreparadas::ligacaoSqlite(db);
    if (!ligacao)
        return false;
    bool wal = false;
    {
        const EsperaPorTranca semEspera(db, 0);
        largarDiarioParado(db, ligacao);
        QSqlQuery q(db);
        wal = q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && q.next()
              && q.value(0).toString() == QLatin1String("wal");
        q.finish();
        wal = wal && ficheiroEmWal(db);
    }
    if (wal)
        t_porPassarAWal.remove(db.connectionName());
    else
        t_porPassarAWal.insert(db.connectionName());
    return wal;
}

void retomarWal(const QSqlDatabase &db)
{
    if (!t_porPassarAWal.isEmpty() && t_porPassarAWal.contains(db.connectionName()) && !transacaoAberta(db))
        passarAWal(db);
}

Transacao::Transacao(const QSqlDatabase &db)
    : m_db(db)
{
    retomarWal(m_db);
    m_ativa = correr(db_iniciarTransacao(m_db), m_erro);
}

Transacao::Transacao(ConsultasPreparadas &consultas)
    : m_db(consultas.ligacao()), m_preparadas(&consultas)
{
    retomarWal(m_db);
    m_ativa = correr(db_iniciarTransacao(m_db), m_erro);
}

Transacao::~Transacao()
{
    QString ignorar;
    if (m_ativa)
        correr(QStringLiteral("ROLLBACK"), ignorar);
}

bool Transacao::correr(const QString &sql, QString &erro)
{
    if (m_preparadas)
        return m_preparadas->escrever(sql, {}, erro);
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

bool Transacao::commit(QString &erro)
{
    if (!m_ativa) {
        erro = m_erro;
        return false;
    }
    const bool feito = correr(QStringLiteral("COMMIT"), erro);
    // A commit that failed is ended here, not in the destructor: its caller
    // reads what the store holds on a connection of its own, which this
    // transaction's lock would keep waiting.
    if (!feito && aberta()) {
        QString ignorar;
        correr(QStringLiteral("ROLLBACK"), ignorar);
    }
    m_ativa = !feito && aberta(); // a rollback that failed is tried again by the destructor
    return feito;
}

PontoSalvaguarda::PontoSalvaguarda(const QSqlDatabase &db, const QString &nome)
    : m_db(db), m_nome(nome)
{
    m_exterior = !transacaoAberta(m_db);
    QSqlQuery q(m_db);
    m_ativo = q.exec(QStringLiteral("SAVEPOINT ") + m_nome);
    if (!m_ativo)
        m_erro = FalhaSqlite::texto(q.lastError());
}

PontoSalvaguarda::~PontoSalvaguarda()
{
    if (m_ativo) {
        QSqlQuery q(m_db);
        // A transaction the savepoint began ends with it, storing nothing:
        // left open after a statement the disk failed, it failed every later
        // statement of the connection, even with the disk back.
        if (m_exterior) {
            if (transacaoAberta(m_db))
                q.exec(QStringLiteral("ROLLBACK"));
            return;
        }
        q.exec(QStringLiteral("ROLLBACK TO ") + m_nome);
        q.exec(QStringLiteral("RELEASE ") + m_nome);
    }
}

bool PontoSalvaguarda::libertar(QString &erro)
{
    if (!m_ativo) {
        erro = m_erro;
        return false;
    }
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("RELEASE ") + m_nome)) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    m_ativo = false;
    return true;
}
