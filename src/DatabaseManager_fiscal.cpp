#include "DatabaseManager.h"

#include "DialetoSql.h"
#include "Relogio.h"

#include <QDebug>
#include <QSqlError>

namespace {
const char *const CODIGO_PROVISORIO = "FA12FA1";

// Prepares, binds and runs a statement; on failure `erro` holds the driver's
// text of the step that failed (a failed prepare keeps its own text).
bool correr(QSqlQuery &q, const QString &sql, const QVariantList &valores, QString &erro)
{
    if (q.prepare(sql)) {
        for (const QVariant &v : valores)
            q.addBindValue(v);
        if (q.exec())
            return true;
    }
    erro = q.lastError().text();
    return false;
}

// Only these tables carry numbered documents; their names are never taken
// from a caller's text.
enum class TabelaNumerada { Docs, Consultas };

QString nomeTabela(TabelaNumerada tabela)
{
    return tabela == TabelaNumerada::Docs ? QStringLiteral("docs") : QStringLiteral("consultas");
}

// Revision number as spreadsheet column letters: 0 = A, 25 = Z, 26 = AA.
QString docSerieLetra(int revisao)
{
    QString letras;
    for (int n = qMax(revisao, 0); n >= 0; n = n / 26 - 1)
        letras.prepend(QChar(u'A' + n % 26));
    return letras;
}

QString doisDigitos(int valor)
{
    return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0'));
}

QVariantMap maxNumerosPorTipo(const QSqlDatabase &db, TabelaNumerada tabela, const QString &serie)
{
    QVariantMap maximos;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT tipo_doc, MAX(numero) AS mx FROM ") + nomeTabela(tabela)
              + QStringLiteral(" WHERE doc_serie = ? GROUP BY tipo_doc"));
    q.addBindValue(serie);
    if (!q.exec())
        return maximos;
    while (q.next())
        maximos.insert(QString::number(q.value(0).toInt()), q.value(1).toInt());
    return maximos;
}

bool tabelaExiste(const QSqlDatabase &db, const QString &nome)
{
    QSqlQuery q(db);
    if (db_ehSqlite(db)) {
        q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
        q.addBindValue(nome);
        return q.exec() && q.next();
    }
    q.prepare(QStringLiteral("SHOW TABLES LIKE ?"));
    q.addBindValue(nome);
    return q.exec() && q.next();
}
} // namespace

bool DatabaseManager::inicializarTabelaFiscal()
{
    if (db_ehSqlite(m_db))
        return true;
    QSqlQuery q(m_db);
    const bool ok = q.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS lumtor_qt_documentos ("
        "id INT AUTO_INCREMENT PRIMARY KEY, "
        "tipo VARCHAR(5) NOT NULL, "
        "serie VARCHAR(5) NOT NULL, "
        "numero INT NOT NULL, "
        "data_doc VARCHAR(10) NOT NULL, "
        "hora_doc VARCHAR(8) NOT NULL, "
        "total DECIMAL(10,2) NOT NULL, "
        "hash TEXT NOT NULL, "
        "conta_id INT DEFAULT NULL, "
        "criado_em TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
        "UNIQUE KEY uk_num (tipo, serie, numero))"));
    if (!ok) {
        m_ultimoErro = q.lastError().text();
        qWarning().noquote() << "DB: Erro ao criar tabela fiscal:" << m_ultimoErro;
    }
    return ok;
}

// ---- Series and numbering ----

QString DatabaseManager::docSerieAtual(int posto, const QDate &dia)
{
    const QDate data = dia.isValid() ? dia : Relogio::agora().date();
    const int loja = configStr(QStringLiteral("sync_loja_id"), QStringLiteral("0")).toInt();
    return doisDigitos(data.year() % 100) + doisDigitos(loja) + doisDigitos(posto) + serieLetraAtual();
}

QString DatabaseManager::serieLetraAtual()
{
    return docSerieLetra(configStr(QStringLiteral("serie_revisao"), QStringLiteral("0")).toInt());
}

QVariantMap DatabaseManager::numeracaoLocalInfo(int posto)
{
    const QString serie = docSerieAtual(posto);
    return {
        {QStringLiteral("doc_serie"), serie},
        {QStringLiteral("docs"), maxNumerosPorTipo(m_db, TabelaNumerada::Docs, serie)},
        {QStringLiteral("consultas"), maxNumerosPorTipo(m_db, TabelaNumerada::Consultas, serie)},
    };
}

// ---- Series register ----

void DatabaseManager::garantirSeriesAt()
{
    if (tabelaExiste(m_db, QStringLiteral("series_at")))
        return;
    QSqlQuery q(m_db);
    if (db_ehSqlite(m_db)) {
        q.exec(QStringLiteral(
            "CREATE TABLE series_at ("
            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "tipo_doc INTEGER NOT NULL, "
            "doc_type VARCHAR(5) NOT NULL, "
            "doc_serie VARCHAR(20) NOT NULL, "
            "posto INTEGER NOT NULL DEFAULT 1, "
            "cod_validacao VARCHAR(16) NOT NULL DEFAULT 'FA12FA1', "
            "ano INTEGER NOT NULL, "
            "ativa TINYINT(1) NOT NULL DEFAULT 1, "
            "criado_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
            "UNIQUE (tipo_doc, doc_serie, posto))"));
        return;
    }
    q.exec(QStringLiteral(
        "CREATE TABLE series_at ("
        "id INT AUTO_INCREMENT PRIMARY KEY, "
        "tipo_doc INT NOT NULL, "
        "doc_type VARCHAR(5) NOT NULL, "
        "doc_serie VARCHAR(20) NOT NULL, "
        "posto INT NOT NULL DEFAULT 1, "
        "cod_validacao VARCHAR(16) NOT NULL DEFAULT 'FA12FA1', "
        "ano INT NOT NULL, "
        "ativa TINYINT(1) NOT NULL DEFAULT 1, "
        "criado_em TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
        "UNIQUE KEY uk_series_at (tipo_doc, doc_serie, posto))"));
}

bool DatabaseManager::codValidacao(int tipoDoc, const QString &docType, const QString &serie,
                                   int posto, int ano, QString &codigo, QString &erro)
{
    QSqlQuery q(m_db);
    if (!correr(q, QStringLiteral("SELECT cod_validacao FROM series_at WHERE tipo_doc = ? AND doc_serie = ? AND posto = ? LIMIT 1"),
                {tipoDoc, serie, posto}, erro))
        return false;
    if (q.next()) {
        codigo = q.value(0).toString();
        return true;
    }
    QSqlQuery ins(m_db);
    if (!correr(ins,
                db_insertIgnore(m_db)
                    + QStringLiteral(" INTO series_at (tipo_doc, doc_type, doc_serie, posto, cod_validacao, ano, ativa)"
                                     " VALUES (?, ?, ?, ?, 'FA12FA1', ?, 1)"),
                {tipoDoc, docType, serie, posto, ano}, erro))
        return false;
    codigo = QString::fromLatin1(CODIGO_PROVISORIO);
    return true;
}

bool DatabaseManager::serieAtAtiva(int tipoDoc, const QString &serie, int posto, bool &ativa,
                                   QString &erro)
{
    QSqlQuery q(m_db);
    if (!correr(q, QStringLiteral("SELECT ativa FROM series_at WHERE tipo_doc = ? AND doc_serie = ? AND posto = ? LIMIT 1"),
                {tipoDoc, serie, posto}, erro))
        return false;
    // An unregistered series may issue documents.
    ativa = !q.next() || q.value(0).toInt() == 1;
    return true;
}

QList<DatabaseManager::SerieAt> DatabaseManager::listarSeriesAt()
{
    garantirSeriesAt();
    QList<SerieAt> series;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT id, doc_type, doc_serie, posto, ano, cod_validacao, ativa "
                               "FROM series_at ORDER BY ano DESC, doc_serie, posto")))
        return series;
    while (q.next()) {
        SerieAt s;
        s.id = q.value(0).toInt();
        s.docType = q.value(1).toString();
        s.docSerie = q.value(2).toString();
        s.posto = q.value(3).toInt();
        s.ano = q.value(4).toInt();
        s.codValidacao = q.value(5).toString();
        s.ativa = q.value(6).toInt() == 1;
        series.append(s);
    }
    return series;
}

bool DatabaseManager::guardarCodValidacaoSerie(int id, const QString &codValidacao, bool ativa,
                                               QString &erro)
{
    const QString codigo = codValidacao.trimmed();
    QSqlQuery q(m_db);
    return correr(q, QStringLiteral("UPDATE series_at SET cod_validacao = ?, ativa = ? WHERE id = ?"),
                  {codigo.isEmpty() ? QString::fromLatin1(CODIGO_PROVISORIO) : codigo, ativa ? 1 : 0, id}, erro);
}

bool DatabaseManager::atCredenciaisConfiguradas()
{
    return !configStr(QStringLiteral("at_password_enc")).isEmpty();
}

QString DatabaseManager::atUtilizadorConfigurado()
{
    return configStr(QStringLiteral("at_utilizador"));
}

QVariantList DatabaseManager::listarSeriesAtQml()
{
    QVariantList lista;
    for (const SerieAt &s : listarSeriesAt()) {
        lista.append(QVariantMap{
            {QStringLiteral("id"), s.id},
            {QStringLiteral("doc_type"), s.docType},
            {QStringLiteral("doc_serie"), s.docSerie},
            {QStringLiteral("posto"), s.posto},
            {QStringLiteral("ano"), s.ano},
            {QStringLiteral("cod_validacao"), s.codValidacao},
            {QStringLiteral("ativa"), s.ativa},
        });
    }
    return lista;
}

QVariantMap DatabaseManager::guardarSerieAtQml(int id, const QString &codValidacao, bool ativa)
{
    QString erro;
    const bool ok = guardarCodValidacaoSerie(id, codValidacao, ativa, erro);
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), erro}};
}

