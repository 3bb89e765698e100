/*
 * Puts a backup into a store through plain SQLite calls, one step after the other, and digests
 * what a store holds so that two results can be compared. `repor` takes the terminal's connection
 * out of write-ahead logging and locks the store on a connection of its own. It then copies the
 * store to a kept file, checks the backup, copies the backup over the store, and puts both
 * connections back in write-ahead logging, timing each step with `Voltas` into `Passos`.
 * `conteudo` reads the store inside one read transaction and hashes its schema and every table's
 * rows through `resumirTabela`. Every helper reports failure by returning false with SQLite's
 * message in `erro`.
 */
#include "CadeiaSqlite.h"

#include "ConsultasPreparadas.h"
#include "Processador.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

namespace {
QString erroDe(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A connection through SQLite's own file layer, closed however the scope
// ends.
class Ligacao
{
public:
    Ligacao(const QString &caminho, int modo)
    {
        // A failed open can still leave a handle, whose message is then used; a null handle gets
        // the out-of-memory text. The busy timeout makes later statements wait up to 5 seconds for
        // a lock before failing with SQLITE_BUSY.
        if (sqlite3_open_v2(QFile::encodeName(caminho).constData(), &m_db, modo, nullptr) == SQLITE_OK)
            sqlite3_busy_timeout(m_db, 5000);
        else
            m_erro = m_db ? erroDe(m_db) : QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM));
    }
    ~Ligacao() { fechar(); }
    Ligacao(const Ligacao &) = delete;
    Ligacao &operator=(const Ligacao &) = delete;

    // True only when the constructor stored no error; a handle left by a failed open is still
    // closed by the destructor.
    bool aberta() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; }
    sqlite3 *db() const { return m_db; }
    void fechar()
    {
        sqlite3_close_v2(m_db);
        // Nulling the handle lets `fechar` run twice, once by hand in `repor` and again from the
        // destructor.
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
    QString m_erro;
};

bool correr(sqlite3 *db, const QByteArray &sql, QString &erro)
{
    // Runs every statement of `sql` in turn, stops at the first error and collects no rows.
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    erro = erroDe(db);
    return false;
}

// `sql` stepped to its end, which tells whether a pragma that changes the
// file stood; its rows' first values, or false with why.
bool linhas(sqlite3 *db, const char *sql, QStringList &valores, QString &erro)
{
    sqlite3_stmt *q = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
    valores.clear();
    // `rc` is reset after each row so that the loop keeps stepping; a failed prepare skips the
    // loop and keeps its error code in `rc`.
    while (rc == SQLITE_OK && (rc = sqlite3_step(q)) == SQLITE_ROW) {
        valores << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
        rc = SQLITE_OK;
    }
    // Anything but SQLITE_DONE, a failed prepare included, is a failure.
    if (rc != SQLITE_DONE)
        erro = erroDe(db);
    sqlite3_finalize(q);
    return rc == SQLITE_DONE;
}

// `sql` answers `esperado` alone; else false with what it answered.
bool responde(sqlite3 *db, const char *sql, const QString &esperado, QString &erro)
{
    QStringList valores;
    if (!linhas(db, sql, valores, erro)) {
        erro = QStringLiteral("%1: %2").arg(QLatin1String(sql), erro);
        return false;
    }
    // Only a single matching row passes: `journal_mode` answering "delete" does, while no rows or
    // two rows fail. Several integrity_check problems are joined with "; " and cut to 300
    // characters.
    if (valores == QStringList{esperado})
        return true;
    erro = QStringLiteral("%1 answered: %2").arg(QLatin1String(sql), valores.join(QStringLiteral("; ")).left(300));
    return false;
}

// Every page of `de` into `para` by SQLite's online backup, in one step,
// waiting out a lock as the sqlite3 shell's .backup and .restore do.
bool copiar(sqlite3 *de, sqlite3 *para, QString &erro)
{
    sqlite3_backup *copia = sqlite3_backup_init(para, "main", de, "main");
    if (!copia) {
        // A failed backup init leaves its error on the destination connection.
        erro = erroDe(para);
        return false;
    }
    int rc;
    // Step -1 copies all remaining pages at once; SQLITE_BUSY and SQLITE_LOCKED are retried every
    // 10 ms, with no limit on retries.
    while ((rc = sqlite3_backup_step(copia, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
        sqlite3_sleep(10);
    // Finish always runs so that the backup object is released, even after a failed step; the
    // step's own code explains a failure first.
    const int fim = sqlite3_backup_finish(copia);
    if (rc == SQLITE_DONE && fim == SQLITE_OK)
        return true;
    erro = rc != SQLITE_DONE ? QString::fromUtf8(sqlite3_errstr(rc)) : erroDe(para);
    return false;
}

QString nomeDaCamada(sqlite3 *db)
{
    char *nome = nullptr;
    // The name comes back in memory SQLite allocated, freed with `sqlite3_free`; "?" stands in
    // when the call fails or gives no name.
    const QString camada = sqlite3_file_control(db, "main", SQLITE_FCNTL_VFSNAME, &nome) == SQLITE_OK && nome
                               ? QString::fromUtf8(nome)
                               : QStringLiteral("?");
    sqlite3_free(nome);
    return camada;
}

// The wall time since the last call, in milliseconds.
class Voltas
{
public:
    Voltas() { m_relogio.start(); }
    double volta()
    {
        const double agora = m_relogio.nsecsElapsed() / 1e6;
        // The first lap counts from construction, because `m_ultima` starts at 0; laps taken at
        // 120 ms and then 350 ms give 120 and 230.
        const double duracao = agora - m_ultima;
        m_ultima = agora;
        return duracao;
    }

private:
    QElapsedTimer m_relogio;
    double m_ultima = 0;
};

bool falhar(const QString &passo, const QString &motivo, QString &erro)
{
    erro = passo + QStringLiteral(": ") + motivo;
    return false;
}

// The backup's check: its every answer, "ok" alone when it is whole.
bool verificar(const QString &backup, const QByteArray &memoria, CadeiaSqlite::Passos &passos, QString &erro)
{
    // Opened writable, as the header explains; `memoria` holds the settings run before the check.
    Ligacao ficheiro(backup, SQLITE_OPEN_READWRITE);
    if (!ficheiro.aberta())
        return falhar(QStringLiteral("opening the backup"), ficheiro.erro(), erro);
    if (!correr(ficheiro.db(), memoria, erro))
        return false;
    // Processor time is read just around the integrity_check, so opening the file and applying the
    // settings are left out of `verificarProcessador`.
    const double antes = Processador::doFio();
    const bool inteiro = responde(ficheiro.db(), "PRAGMA integrity_check", QStringLiteral("ok"), erro);
    passos.verificarProcessador = Processador::doFio() - antes;
    return inteiro;
}

// The content of one table, row by row, into `resumo`: each value with its
// type, texts and blobs with their length.
bool resumirTabela(sqlite3 *db, const QString &tabela, const QStringList &chavesFora, QCryptographicHash &resumo,
                   QString &erro)
{
    // The table name is quoted as an identifier with any inner double quote doubled, so a"b
    // becomes "a""b".
    QByteArray sql = "SELECT * FROM \"" + QString(tabela).replace(QLatin1Char('"'), QStringLiteral("\"\"")).toUtf8() + '"';
    const bool filtrar = tabela == QLatin1String("config") && !chavesFora.isEmpty();
    // Three keys give "?,?,?": "?," is repeated three times and the trailing comma is chopped.
    if (filtrar)
        sql += " WHERE chave NOT IN (" + QByteArray("?,").repeated(chavesFora.size()).chopped(1) + ')';
    sqlite3_stmt *q = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr);
    for (int i = 0; filtrar && rc == SQLITE_OK && i < chavesFora.size(); ++i)
        rc = sqlite3_bind_text(q, i + 1, chavesFora.at(i).toUtf8().constData(), -1, SQLITE_TRANSIENT);
    // The SQL text goes into the digest first, so the table name and the filter separate one
    // table's rows from the next.
    resumo.addData(sql);
    while (rc == SQLITE_OK && (rc = sqlite3_step(q)) == SQLITE_ROW) {
        for (int c = 0, colunas = sqlite3_column_count(q); c < colunas; ++c) {
            const char tipo = char(sqlite3_column_type(q, c));
            // A type byte before each value keeps integer 1 apart from text "1". Text and blobs
            // are prefixed by their length, so that bytes cannot shift across neighbouring values.
            resumo.addData(QByteArrayView(&tipo, 1));
            if (tipo == SQLITE_INTEGER) {
                const qint64 v = sqlite3_column_int64(q, c);
                resumo.addData(QByteArrayView(reinterpret_cast<const char *>(&v), sizeof v));
            } else if (tipo == SQLITE_FLOAT) {
                const double v = sqlite3_column_double(q, c);
                resumo.addData(QByteArrayView(reinterpret_cast<const char *>(&v), sizeof v));
            } else if (tipo != SQLITE_NULL) {
                // Text is read as a blob so that its stored bytes are hashed without conversion.
                const void *bytes = sqlite3_column_blob(q, c);
                const int tamanho = sqlite3_column_bytes(q, c);
                resumo.addData(QByteArrayView(reinterpret_cast<const char *>(&tamanho), sizeof tamanho));
                resumo.addData(QByteArrayView(static_cast<const char *>(bytes), tamanho));
            }
        }
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_DONE)
        erro = tabela + QStringLiteral(": ") + erroDe(db);
    sqlite3_finalize(q);
    return rc == SQLITE_DONE;
}
} // namespace

bool CadeiaSqlite::repor(const QSqlDatabase &terminal, const QString &caminho, const QString &backup,
                         const QString &guardada, qint64 cacheSize, const QByteArray &memoriaDaVerificacao,
                         Passos &passos, QString &erro)
{
    // Reset first, so that after a failure the steps not reached stay at 0.
    passos = {};
    Voltas voltas;
    sqlite3 *doTerminal = ConsultasPreparadas::ligacaoSqlite(terminal);
    // `journal_mode` answers the mode now in force, so the answer "delete" shows that the switch
    // took.
    if (!responde(doTerminal, "PRAGMA journal_mode = DELETE", QStringLiteral("delete"), erro))
        return falhar(QStringLiteral("the terminal's connection out of write-ahead logging"), erro, erro);
    Ligacao base(caminho, SQLITE_OPEN_READWRITE);
    if (!base.aberta())
        return falhar(QStringLiteral("opening the store"), base.erro(), erro);
    // Exclusive locking mode takes its lock only on first access; the empty exclusive transaction
    // takes it now, and the mode keeps it after the commit.
    const QByteArray trancar = "PRAGMA synchronous = FULL; PRAGMA cache_size = " + QByteArray::number(cacheSize)
                               + "; PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;";
    if (!correr(base.db(), trancar, erro) || !responde(base.db(), "PRAGMA journal_mode = DELETE", QStringLiteral("delete"), erro))
        return falhar(QStringLiteral("locking the store"), erro, erro);
    passos.trancar = voltas.volta();
    {
        // The inner scope closes the kept copy's connection before the lap is timed.
        Ligacao copia(guardada, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!copia.aberta() || !copiar(base.db(), copia.db(), erro))
            return falhar(QStringLiteral("the kept copy"), copia.aberta() ? erro : copia.erro(), erro);
    }
    passos.guardar = voltas.volta();
    // The backup is checked before anything is written into the store, so a failed check leaves
    // the store as it was.
    if (!verificar(backup, memoriaDaVerificacao, passos, erro))
        return falhar(QStringLiteral("the backup's check"), erro, erro);
    passos.verificar = voltas.volta();
    {
        Ligacao de(backup, SQLITE_OPEN_READONLY);
        if (!de.aberta() || !copiar(de.db(), base.db(), erro))
            return falhar(QStringLiteral("the backup into the store"), de.aberta() ? erro : de.erro(), erro);
    }
    passos.repor = voltas.volta();
    passos.camada = nomeDaCamada(base.db());
    // The exclusive lock goes back to normal locking before write-ahead logging is asked for on
    // this connection.
    if (!correr(base.db(), "PRAGMA locking_mode = NORMAL", erro)
        || !responde(base.db(), "PRAGMA journal_mode = WAL", QStringLiteral("wal"), erro))
        return falhar(QStringLiteral("the store back in write-ahead logging"), erro, erro);
    // This connection is closed before the terminal's connection switches back to write-ahead
    // logging.
    base.fechar();
    if (!responde(doTerminal, "PRAGMA journal_mode = WAL", QStringLiteral("wal"), erro))
        return falhar(QStringLiteral("the terminal's connection back in write-ahead logging"), erro, erro);
    passos.voltarAoWal = voltas.volta();
    return true;
}

bool CadeiaSqlite::conteudo(const QString &caminho, const QStringList &chavesFora, QByteArray &resumo,
                            QString &modoDiario, QString &erro)
{
    Ligacao base(caminho, SQLITE_OPEN_READONLY);
    if (!base.aberta()) {
        erro = base.erro();
        return false;
    }
    QStringList modo;
    QStringList esquema;
    QStringList tabelas;
    // One snapshot for all.
    if (!linhas(base.db(), "PRAGMA journal_mode", modo, erro) || !correr(base.db(), "BEGIN", erro)
        || !linhas(base.db(), "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, '') FROM sqlite_master "
                              "ORDER BY type, name", esquema, erro)
        || !linhas(base.db(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", tabelas, erro))
        return false;
    modoDiario = modo.value(0);
    QCryptographicHash soma(QCryptographicHash::Sha1);
    // Schema rows, ordered by type and name and joined by newlines, go into the digest before any
    // table's rows.
    soma.addData(esquema.join(QLatin1Char('\n')).toUtf8());
    for (const QString &tabela : tabelas) {
        if (!resumirTabela(base.db(), tabela, chavesFora, soma, erro))
            return false;
    }
    resumo = soma.result();
    return true;
}
