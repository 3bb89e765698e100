#include "ConsultasPreparadas.h"

#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>

namespace {
// Null as Qt's driver takes it: no value, or a null text or byte array.
bool valorNulo(const QVariant &v)
{
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isNull();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isNull();
    return false;
}

QString erroSqlite(sqlite3 *ligacao, const char *contexto)
{
    return QString::fromUtf8(sqlite3_errmsg(ligacao)) + QLatin1Char(' ') + QLatin1String(contexto);
}
} // namespace

ConsultasPreparadas::ConsultasPreparadas(const QSqlDatabase &db)
    : m_db(db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (db.isOpen() && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_ligacao = *static_cast<sqlite3 *const *>(handle.constData());
}

ConsultasPreparadas::~ConsultasPreparadas()
{
    for (sqlite3_stmt *instrucao : std::as_const(m_instrucoesC))
        sqlite3_finalize(instrucao);
}

QSqlQuery *ConsultasPreparadas::preparada(const QString &sql, QString &erro)
{
    const auto existente = m_consultas.constFind(sql);
    if (existente != m_consultas.constEnd())
        return existente->get();
    auto q = std::make_shared<QSqlQuery>(m_db);
    // Rows are read once, in order: no copy of each kept for going back.
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        erro = q->lastError().text();
        return nullptr;
    }
    m_consultas.insert(sql, q);
    return q.get();
}

QSqlQuery *ConsultasPreparadas::correr(const QString &sql, const QVariantList &valores, QString &erro)
{
    QSqlQuery *q = preparada(sql, erro);
    if (!q)
        return nullptr;
    for (int i = 0; i < valores.size(); ++i)
        q->bindValue(i, valores.at(i));
    if (q->exec())
        return q;
    erro = q->lastError().text();
    return nullptr;
}

sqlite3_stmt *ConsultasPreparadas::instrucaoC(const QString &sql, QString &erro)
{
    const auto existente = m_instrucoesC.constFind(sql);
    if (existente != m_instrucoesC.constEnd())
        return existente.value();
    const QByteArray texto = sql.toUtf8();
    sqlite3_stmt *instrucao = nullptr;
    if (sqlite3_prepare_v3(m_ligacao, texto.constData(), int(texto.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                           &instrucao, nullptr) != SQLITE_OK) {
        erro = erroSqlite(m_ligacao, "Unable to execute statement");
        sqlite3_finalize(instrucao);
        return nullptr;
    }
    m_instrucoesC.insert(sql, instrucao);
    return instrucao;
}

bool ConsultasPreparadas::ligarValores(sqlite3_stmt *instrucao, const QVariantList &valores)
{
    int rc = SQLITE_OK;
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
            rc = sqlite3_bind_text16(instrucao, n, texto.constData(), int(texto.size()) * 2, SQLITE_TRANSIENT);
        }
        }
    }
    return rc == SQLITE_OK;
}

bool ConsultasPreparadas::escrever(const QString &sql, const QVariantList &valores, QString &erro, int *linhas)
{
    if (!m_ligacao) {
        QSqlQuery *q = correr(sql, valores, erro);
        if (!q)
            return false;
        m_ultimoId = q->lastInsertId().toLongLong();
        if (linhas)
            *linhas = q->numRowsAffected();
        return true;
    }
    sqlite3_stmt *instrucao = instrucaoC(sql, erro);
    if (!instrucao)
        return false;
    if (!ligarValores(instrucao, valores)) {
        erro = erroSqlite(m_ligacao, "Unable to bind parameters");
        sqlite3_reset(instrucao);
        sqlite3_clear_bindings(instrucao);
        return false;
    }
    const int rc = sqlite3_step(instrucao);
    const bool feito = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (feito) {
        m_ultimoId = sqlite3_last_insert_rowid(m_ligacao);
        if (linhas)
            *linhas = sqlite3_changes(m_ligacao);
    } else {
        erro = erroSqlite(m_ligacao, "Unable to fetch row");
    }
    sqlite3_reset(instrucao);
    sqlite3_clear_bindings(instrucao);
    return feito;
}
