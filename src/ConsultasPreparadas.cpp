/*
 * Runs SQL either through Qt's QSqlQuery or, when LigacaoSqlite yields the native SQLite handle,
 * straight through SQLite's C API, and keeps every prepared statement for reuse. Statements are
 * cached by their text; texts written in the code are also found by address. ler hands back a
 * LinhasLidas that reads rows the same way from either path and resets the C statement when
 * destroyed. escrever runs a statement, records the last inserted id and the changed-row count,
 * and resets it at once. Cached C statements are finalized only when ConsultasPreparadas is
 * destroyed.
 */
#include "ConsultasPreparadas.h"

#include "FalhaSqlite.h"
#include "LeituraDireta.h"
#include "LigacaoSqlite.h"

#include <QSqlError>
#include <sqlite3.h>

namespace {
// Null as Qt's driver takes it: no value, or a null text or byte array.
bool valorNulo(const QVariant &v)
{
    if (v.isNull())
        return true;
    // An empty text that is not null still binds as text; only a null QString or QByteArray counts
    // as NULL.
    if (v.typeId() == QMetaType::QString)
        return v.toString().isNull();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isNull();
    return false;
}

// The texts Qt's SQLite driver gives for the same failures, told as the
// operator reads them.
QString erroSqlite(sqlite3 *ligacao, const char *contexto)
{
    // SQLite's own message comes first and the driver-style context after it, e.g. "… Unable to
    // fetch row".
    return FalhaSqlite::texto(ligacao, QString::fromUtf8(sqlite3_errmsg(ligacao)) + QLatin1Char(' ')
                                           + QLatin1String(contexto));
}

// Ready for its next run, which binds its values again.
void libertar(sqlite3_stmt *instrucao)
{
    // Reset keeps the statement and its bindings; it is finalized only by ~ConsultasPreparadas.
    sqlite3_reset(instrucao);
}
} // namespace

// ---- LinhasLidas ----

LinhasLidas::LinhasLidas(LinhasLidas &&outras) noexcept
    : m_ligacao(outras.m_ligacao), m_instrucao(outras.m_instrucao), m_consulta(outras.m_consulta),
      m_linhaPendente(outras.m_linhaPendente), m_fim(outras.m_fim), m_erro(std::move(outras.m_erro))
{
    // The moved-from object keeps no statement or query, so its destructor neither resets nor
    // finishes anything.
    outras.m_instrucao = nullptr;
    outras.m_consulta = nullptr;
}

LinhasLidas::~LinhasLidas()
{
    // Resetting here lets the cached statement run again on the next ler of the same SQL.
    if (m_instrucao)
        libertar(m_instrucao);
    if (m_consulta)
        m_consulta->finish();
}

bool LinhasLidas::proxima()
{
    // On the Qt path next() gives false both at the end and on failure, so m_erro is taken from
    // lastError in either case.
    if (m_consulta) {
        if (m_consulta->next())
            return true;
        m_erro = FalhaSqlite::texto(m_consulta->lastError());
        return false;
    }
    if (!m_instrucao || m_fim)
        return false;
    // correrC already stepped once; a first row it found is handed out here without stepping
    // again.
    if (m_linhaPendente) {
        m_linhaPendente = false;
        return true;
    }
    const int rc = sqlite3_step(m_instrucao);
    if (rc == SQLITE_ROW)
        return true;
    // Once SQLite reports done or an error, later calls return false without stepping.
    m_fim = true;
    if (rc != SQLITE_DONE)
        m_erro = erroSqlite(m_ligacao, "Unable to fetch row");
    return false;
}

QVariant LinhasLidas::valor(int coluna) const
{
    return m_consulta ? m_consulta->value(coluna) : LeituraDireta::valorDaColuna(m_instrucao, coluna);
}

bool LinhasLidas::nulo(int coluna) const
{
    return m_consulta ? m_consulta->isNull(coluna) : sqlite3_column_type(m_instrucao, coluna) == SQLITE_NULL;
}

double LinhasLidas::numero(int coluna) const
{
    return m_consulta ? m_consulta->value(coluna).toDouble() : sqlite3_column_double(m_instrucao, coluna);
}

qint64 LinhasLidas::inteiro(int coluna) const
{
    return m_consulta ? m_consulta->value(coluna).toLongLong() : sqlite3_column_int64(m_instrucao, coluna);
}

QByteArray LinhasLidas::texto(int coluna) const
{
    if (m_consulta)
        return m_consulta->value(coluna).toString().toUtf8();
    const auto *dados = reinterpret_cast<const char *>(sqlite3_column_text(m_instrucao, coluna));
    // No copy is made: the bytes belong to SQLite and stay valid only until the statement steps
    // again or is reset.
    return QByteArray::fromRawData(dados, sqlite3_column_bytes(m_instrucao, coluna));
}

// ---- ConsultasPreparadas ----

sqlite3 *ConsultasPreparadas::ligacaoSqlite(const QSqlDatabase &db)
{
    return LigacaoSqlite::de(db);
}

ConsultasPreparadas::ConsultasPreparadas(const QSqlDatabase &db)
    : m_db(db), m_ligacao(ligacaoSqlite(db))
{
}

ConsultasPreparadas::~ConsultasPreparadas()
{
    for (sqlite3_stmt *instrucao : std::as_const(m_instrucoesC))
        sqlite3_finalize(instrucao);
}

QSqlQuery *ConsultasPreparadas::correrQt(const QString &sql, const QVariantList &valores, QString &erro)
{
    // Each distinct text is prepared once; later runs rebind and re-execute the same QSqlQuery.
    auto existente = m_consultas.constFind(sql);
    if (existente == m_consultas.constEnd()) {
        auto nova = std::make_shared<QSqlQuery>(m_db);
        // Rows are read once, in order: no copy of each kept for going back.
        nova->setForwardOnly(true);
        if (!nova->prepare(sql)) {
            erro = FalhaSqlite::texto(nova->lastError());
            return nullptr;
        }
        existente = m_consultas.insert(sql, nova);
    }
    QSqlQuery *q = existente->get();
    // Positional binding overwrites the values an earlier run left at positions 0 to size-1.
    for (int i = 0; i < valores.size(); ++i)
        q->bindValue(i, valores.at(i));
    if (q->exec())
        return q;
    erro = FalhaSqlite::texto(q->lastError());
    return nullptr;
}

sqlite3_stmt *ConsultasPreparadas::instrucaoC(const QString &sql, QString &erro)
{
    // A text written in the code (QStringLiteral) lies unchanged where the
    // program was loaded: its address finds its statement without hashing
    // and comparing the whole text at every run.
    const bool noCodigo = !sql.data_ptr().isMutable();
    if (noCodigo) {
        const auto conhecido = m_porEndereco.constFind(sql.constData());
        // The size is compared as well, so another text starting at the same address but of a
        // different length falls back to lookup by text.
        if (conhecido != m_porEndereco.constEnd() && conhecido->tamanho == sql.size())
            return conhecido->instrucao;
    }
    sqlite3_stmt *instrucao = m_instrucoesC.value(sql);
    if (!instrucao) {
        const QByteArray texto = sql.toUtf8();
        // The length counts the terminating zero, which tells SQLite the text ends there;
        // PERSISTENT marks the statement as kept for many runs.
        if (sqlite3_prepare_v3(m_ligacao, texto.constData(), int(texto.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                               &instrucao, nullptr) != SQLITE_OK) {
            erro = erroSqlite(m_ligacao, "Unable to execute statement");
            sqlite3_finalize(instrucao);
            return nullptr;
        }
        m_instrucoesC.insert(sql, instrucao);
    }
    // A literal found by text is also recorded by address, so its next run skips the hash lookup.
    if (noCodigo)
        m_porEndereco.insert(sql.constData(), {sql.size(), instrucao});
    return instrucao;
}

bool ConsultasPreparadas::ligarValores(sqlite3_stmt *instrucao, const QVariantList &valores)
{
    int rc = SQLITE_OK;
    // Binding stops at the first failure; SQLite parameters are numbered from 1, so valores {5,
    // "a"} binds ?1 to 5 and ?2 to "a".
    for (int i = 0; i < valores.size() && rc == SQLITE_OK; ++i) {
        const QVariant &v = valores.at(i);
        const int n = i + 1;
        if (valorNulo(v)) {
            rc = sqlite3_bind_null(instrucao, n);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // Booleans and every integer type bind as 64-bit integers; true binds as 1.
            rc = sqlite3_bind_int64(instrucao, n, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(instrucao, n, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            rc = sqlite3_bind_blob(instrucao, n, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString texto = v.toString();
            // The length is in bytes of UTF-16, two per QChar; SQLITE_TRANSIENT makes SQLite copy
            // the local text.
            rc = sqlite3_bind_text16(instrucao, n, texto.constData(), int(texto.size()) * 2, SQLITE_TRANSIENT);
        }
        }
    }
    return rc == SQLITE_OK;
}

sqlite3_stmt *ConsultasPreparadas::correrC(const QString &sql, const QVariantList &valores, int &rc, QString &erro)
{
    sqlite3_stmt *instrucao = instrucaoC(sql, erro);
    if (!instrucao)
        return nullptr;
    // A parameter given no value runs as NULL, never with an earlier run's.
    if (valores.size() < sqlite3_bind_parameter_count(instrucao))
        sqlite3_clear_bindings(instrucao);
    if (!ligarValores(instrucao, valores)) {
        erro = erroSqlite(m_ligacao, "Unable to bind parameters");
        libertar(instrucao);
        return nullptr;
    }
    // One step: SQLITE_DONE for a write, SQLITE_ROW when a read has a first row.
    rc = sqlite3_step(instrucao);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return instrucao;
    erro = erroSqlite(m_ligacao, "Unable to fetch row");
    libertar(instrucao);
    return nullptr;
}

LinhasLidas ConsultasPreparadas::ler(const QString &sql, const QVariantList &valores, QString &erro)
{
    LinhasLidas linhas;
    if (!m_ligacao) {
        // Without the native handle the Qt path is used; a null query makes proxima return false
        // at once.
        linhas.m_consulta = correrQt(sql, valores, erro);
        return linhas;
    }
    int rc = SQLITE_OK;
    linhas.m_ligacao = m_ligacao;
    linhas.m_instrucao = correrC(sql, valores, rc, erro);
    // The row already fetched is flagged pending; with no row the reader starts at its end.
    linhas.m_linhaPendente = rc == SQLITE_ROW;
    linhas.m_fim = rc != SQLITE_ROW;
    return linhas;
}

bool ConsultasPreparadas::escrever(const QString &sql, const QVariantList &valores, QString &erro, int *linhas)
{
    if (!m_ligacao) {
        QSqlQuery *q = correrQt(sql, valores, erro);
        if (!q)
            return false;
        m_ultimoId = q->lastInsertId().toLongLong();
        if (linhas)
            *linhas = q->numRowsAffected();
        return true;
    }
    int rc = SQLITE_OK;
    sqlite3_stmt *instrucao = correrC(sql, valores, rc, erro);
    if (!instrucao)
        return false;
    // SQLite reports the last insert on this connection, whether or not this statement inserted.
    m_ultimoId = sqlite3_last_insert_rowid(m_ligacao);
    if (linhas)
        *linhas = sqlite3_changes(m_ligacao);
    // Writes leave nothing to read, so the statement is reset right away for its next run.
    libertar(instrucao);
    return true;
}
