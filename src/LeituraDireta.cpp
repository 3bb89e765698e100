#include "LeituraDireta.h"

#include "FalhaSqlite.h"
#include "LigacaoSqlite.h"

#include <QByteArray>
#include <QStringView>
#include <sqlite3.h>

#include <limits>

namespace {
bool soAscii(const unsigned char *bytes, int tamanho)
{
    unsigned char todos = 0;
    for (int i = 0; i < tamanho; ++i)
        todos |= bytes[i];
    return todos < 0x80;
}

// The text of one column of the row SQLite stands on, as Qt's driver reads
// it: SQLite's own conversion to UTF-16, which has its own answer for bytes
// that are not UTF-8. A text of ASCII alone converts the same anywhere, and
// skips SQLite's copy. The pointer first, then its size: SQLite's rule for
// these pairs.
QString textoDaColuna(sqlite3_stmt *instrucao, int coluna)
{
    const auto *bytes = sqlite3_column_text(instrucao, coluna);
    const int tamanho = sqlite3_column_bytes(instrucao, coluna);
    if (bytes && soAscii(bytes, tamanho))
        return QString::fromLatin1(reinterpret_cast<const char *>(bytes), tamanho);
    const auto *texto = static_cast<const QChar *>(sqlite3_column_text16(instrucao, coluna));
    return QString(texto, sqlite3_column_bytes16(instrucao, coluna) / qsizetype(sizeof(QChar)));
}
} // namespace

sqlite3 *LeituraDireta::ligacaoDe(const QSqlDatabase &db)
{
    return LigacaoSqlite::de(db);
}

LeituraDireta::LeituraDireta(sqlite3 *ligacao, const QString &sql)
    : m_ligacao(ligacao)
{
    const QByteArray texto = sql.toUtf8();
    if (sqlite3_prepare_v3(m_ligacao, texto.constData(), int(texto.size()) + 1, 0, &m_instrucao, nullptr)
        != SQLITE_OK) {
        // The words Qt's driver gives the same failure.
        m_erro = FalhaSqlite::texto(m_ligacao, QString::fromUtf8(sqlite3_errmsg(m_ligacao))
                                                   + QStringLiteral(" Unable to execute statement"));
        sqlite3_finalize(m_instrucao);
        m_instrucao = nullptr;
        m_fim = true;
        return;
    }
    m_anteriores.resize(sqlite3_column_count(m_instrucao));
}

LeituraDireta::~LeituraDireta()
{
    sqlite3_finalize(m_instrucao);
}

bool LeituraDireta::proxima()
{
    if (m_fim)
        return false;
    const int rc = sqlite3_step(m_instrucao);
    if (rc == SQLITE_ROW)
        return true;
    m_fim = true;
    if (rc != SQLITE_DONE)
        m_erro = FalhaSqlite::texto(m_ligacao, QString::fromUtf8(sqlite3_errmsg(m_ligacao))
                                                   + QStringLiteral(" Unable to fetch row"));
    // Done with: whatever it held of the file is let go now, not when the
    // reader goes.
    sqlite3_reset(m_instrucao);
    return false;
}

QVariant LeituraDireta::valorDaColuna(sqlite3_stmt *instrucao, int coluna)
{
    switch (sqlite3_column_type(instrucao, coluna)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(instrucao, coluna));
    case SQLITE_FLOAT:
        return sqlite3_column_double(instrucao, coluna);
    case SQLITE_BLOB: {
        // The pointer first, then its size: SQLite's rule for these pairs.
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(instrucao, coluna));
        return QByteArray(bytes, sqlite3_column_bytes(instrucao, coluna));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return textoDaColuna(instrucao, coluna);
    }
}

bool LeituraDireta::nulo(int coluna) const
{
    return sqlite3_column_type(m_instrucao, coluna) == SQLITE_NULL;
}

int LeituraDireta::inteiro(int coluna) const
{
    switch (sqlite3_column_type(m_instrucao, coluna)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(m_instrucao, coluna);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
        break;
    }
    case SQLITE_NULL:
        return 0;
    default:
        break;
    }
    return valor(coluna).toInt();
}

bool LeituraDireta::inteiroGuardado(int coluna, qint64 &valor) const
{
    if (sqlite3_column_type(m_instrucao, coluna) != SQLITE_INTEGER)
        return false;
    valor = sqlite3_column_int64(m_instrucao, coluna);
    return true;
}

double LeituraDireta::numero(int coluna) const
{
    switch (sqlite3_column_type(m_instrucao, coluna)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_instrucao, coluna);
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(m_instrucao, coluna));
    case SQLITE_NULL:
        return 0.0;
    default:
        return valor(coluna).toDouble();
    }
}

bool LeituraDireta::logico(int coluna) const
{
    switch (sqlite3_column_type(m_instrucao, coluna)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(m_instrucao, coluna) != 0;
    case SQLITE_NULL:
        return false;
    default:
        return valor(coluna).toBool();
    }
}

QString LeituraDireta::texto(int coluna) const
{
    switch (sqlite3_column_type(m_instrucao, coluna)) {
    case SQLITE_TEXT:
        return textoDaColuna(m_instrucao, coluna);
    case SQLITE_NULL:
        return QString();
    default:
        return valor(coluna).toString();
    }
}

QString LeituraDireta::textoRepetido(int coluna)
{
    if (sqlite3_column_type(m_instrucao, coluna) != SQLITE_TEXT)
        return texto(coluna);
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_instrucao, coluna));
    const int tamanho = sqlite3_column_bytes(m_instrucao, coluna);
    Anterior &anterior = m_anteriores[coluna];
    // A null pointer makes a null text, never the same as a stored one.
    if (!bytes || anterior.texto.isNull() || QByteArrayView(bytes, tamanho) != anterior.bytes) {
        anterior.bytes = QByteArray(bytes, tamanho);
        anterior.texto = textoDaColuna(m_instrucao, coluna);
    }
    return anterior.texto;
}
