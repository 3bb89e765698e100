/*
 * Writes one sale through SQLite's C API on the program's own connection. The constructor prepares
 * each FilasPiso statement and the BEGIN IMMEDIATE, COMMIT and ROLLBACK statements once, and stops
 * at the first preparation error, which valido() then reports. escrever binds and steps those
 * statements inside one transaction. The document row's id is passed to the rows that follow it.
 * Any failure ends in a rollback.
 */
#include "PisoCApi.h"

#include "ConsultasPreparadas.h"

#include <sqlite3.h>

PisoCApi::PisoCApi(const QSqlDatabase &db)
{
    m_ligacao = ConsultasPreparadas::ligacaoSqlite(db);
    // On this early return both arrays stay null, and finalizing a null statement does nothing.
    if (!m_ligacao) {
        m_erro = QStringLiteral("not an SQLite connection");
        return;
    }
    for (int i = 0; i < FilasPiso::INSTRUCOES && m_erro.isEmpty(); ++i)
        m_instrucoes[i] = preparar(FilasPiso::sql(FilasPiso::Instrucao(i), db));
    // Listed in the order of the Controlo enum, Begin, Commit and Rollback, which indexes
    // m_controlo.
    const QStringList controlo{QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK")};
    for (int i = 0; i < CONTROLOS && m_erro.isEmpty(); ++i)
        m_controlo[i] = preparar(controlo.at(i));
}

PisoCApi::~PisoCApi()
{
    for (sqlite3_stmt *s : m_instrucoes)
        sqlite3_finalize(s);
    for (sqlite3_stmt *s : m_controlo)
        sqlite3_finalize(s);
}

sqlite3_stmt *PisoCApi::preparar(const QString &sql)
{
    const QByteArray texto = sql.toUtf8();
    sqlite3_stmt *instrucao = nullptr;
    // The length given counts the terminating zero, as SQLite's prepare accepts. On error, m_erro
    // names the SQL, and the statement returned may be null.
    if (sqlite3_prepare_v3(m_ligacao, texto.constData(), int(texto.size()) + 1, SQLITE_PREPARE_PERSISTENT, &instrucao,
                           nullptr) != SQLITE_OK)
        m_erro = QString::fromUtf8(sqlite3_errmsg(m_ligacao)) + QStringLiteral(" — ") + sql;
    return instrucao;
}

// Binds as the program's writer does, so both do the same work per value.
bool PisoCApi::correr(sqlite3_stmt *instrucao, const QVariantList &valores, QString &erro)
{
    // A binding failure becomes SQLITE_MISUSE, so it takes the same error path as a failed step.
    int rc = ConsultasPreparadas::ligarValores(instrucao, valores) ? SQLITE_OK : SQLITE_MISUSE;
    if (rc == SQLITE_OK)
        rc = sqlite3_step(instrucao);
    // The reset comes before the result is checked, so the statement is ready for the next sale
    // even after an error.
    sqlite3_reset(instrucao);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    erro = QString::fromUtf8(sqlite3_errmsg(m_ligacao)) + QStringLiteral(" — ")
           + QString::fromUtf8(sqlite3_sql(instrucao));
    return false;
}

bool PisoCApi::escrever(const FilasPiso::Venda &venda, QString &erro)
{
    if (!correr(m_controlo[Begin], {}, erro))
        return false;
    bool ok = correr(m_instrucoes[FilasPiso::Documento], FilasPiso::documento(venda), erro);
    if (ok) {
        // Read right after the document insert, before the following rows move the connection's
        // last row id.
        const qint64 docId = sqlite3_last_insert_rowid(m_ligacao);
        for (const auto &[instrucao, valores] : FilasPiso::depoisDoDocumento(venda, docId)) {
            if (!(ok = correr(m_instrucoes[instrucao], valores, erro)))
                break;
        }
    }
    if (ok && correr(m_controlo[Commit], {}, erro))
        return true;
    QString ignorar;
    // The rollback's own error is discarded, so `erro` keeps the first failure.
    correr(m_controlo[Rollback], {}, ignorar);
    return false;
}
