#include "DatabaseManager.h"

#include "AppFiscal.h"
#include "DialetoSql.h"
#include "FiscalManager.h"
#include "I18n.h"
#include "ReceiptDialog.h"
#include "Relogio.h"
#include "Transacao.h"

#include <QBuffer>
#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <algorithm>
#include <cmath>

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

// Runs an already prepared statement with new values.
bool correr(QSqlQuery &q, const QVariantList &valores, QString &erro)
{
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (q.exec())
        return true;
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

QVariantList DatabaseManager::presetsNumerarioQml()
{
    QVariantList valores;
    for (int valor : AppFiscal::presets())
        valores.append(valor);
    return valores;
}

// ---- Document writers: shared steps ----

namespace {
const char *const NIF_CONSUMIDOR_FINAL = "999999990";
const int POSTO = 1;

// The fields of a document that its number and signature depend on. The date,
// time and series all come from one reading of the clock.
struct CabecalhoFiscal
{
    int tipoDoc = 0;
    QString docType;
    QString serie;
    QDate dia;
    QString data;   // "yyyy-MM-dd"
    QString hora;   // "HH:mm:ss"
    double total = 0.0;
};

struct Numeracao
{
    int numero = 0;
    QString atcud;
    AssinaturaAT assinatura;
};

struct Totais
{
    QList<IVALinha> iva;
    double total = 0.0;
    double liquido = 0.0;
    double imposto = 0.0;
};

Totais calcularTotais(const QList<ItemComanda> &itens)
{
    Totais t;
    t.iva = FiscalManager::calcularIVA(itens);
    for (const ItemComanda &item : itens)
        t.total += item.total();
    for (const IVALinha &l : t.iva) {
        t.liquido += l.base;
        t.imposto += l.valor;
    }
    t.total = fis_arredondarCent(t.total);
    t.liquido = fis_arredondarCent(t.liquido);
    t.imposto = fis_arredondarCent(t.imposto);
    return t;
}

// Read once, after BEGIN IMMEDIATE: a writer that waited for the lock must not
// date its document before the one that held it.
CabecalhoFiscal cabecalhoAgora(DatabaseManager &dbm, double total)
{
    const QDateTime agora = Relogio::agora();
    CabecalhoFiscal c;
    c.dia = agora.date();
    c.data = agora.date().toString(QStringLiteral("yyyy-MM-dd"));
    c.hora = agora.time().toString(QStringLiteral("HH:mm:ss"));
    c.serie = dbm.docSerieAtual(POSTO, c.dia);
    c.total = total;
    return c;
}

// The refusal of a deactivated series, or the driver's text when the register
// cannot be read.
bool verificarSerieAtiva(DatabaseManager &dbm, const CabecalhoFiscal &c, QString &erro)
{
    dbm.garantirSeriesAt();
    bool ativa = false;
    if (!dbm.serieAtAtiva(c.tipoDoc, c.serie, POSTO, ativa, erro))
        return false;
    if (!ativa)
        erro = t(QStringLiteral("fis.serie_at_desativada_erro"),
                 {{QStringLiteral("doc_type"), c.docType}, {QStringLiteral("serie"), c.serie}});
    return ativa;
}

// A clock set back to an earlier day would date this document before the
// latest one stored; within one day an earlier time passes (the end of summer
// time moves the clock back an hour).
bool dataNaoRecua(const QSqlDatabase &db, const CabecalhoFiscal &c, QString &erro)
{
    QSqlQuery q(db);
    if (!correr(q, QStringLiteral("SELECT MAX(d) FROM (SELECT MAX(d_doc) AS d FROM docs "
                                  "UNION ALL SELECT MAX(d_doc) FROM consultas)"),
                {}, erro)
        || !q.next())
        return false;
    const QString ultima = q.value(0).toString();
    if (ultima.isEmpty() || c.data >= ultima)
        return true;
    erro = t(QStringLiteral("fis.relogio_atrasado"), {{QStringLiteral("data"), c.data}, {QStringLiteral("ultima"), ultima}});
    return false;
}

// Quantities above zero and prices not below it; anything else is not a sale.
bool linhasValidas(const QList<ItemComanda> &itens, QString &erro)
{
    for (const ItemComanda &item : itens) {
        if (!(item.quantidade > 0) || !(item.precoUnit >= 0)) {
            erro = t(QStringLiteral("erro.linha_invalida"), {{QStringLiteral("designacao"), item.designacao}});
            return false;
        }
    }
    return true;
}

// The file this connection writes to is no longer the one at its path (the
// data folder was deleted, or the file moved or replaced): a commit would go
// to a file nobody will open again.
bool ficheiroAindaNoLugar(const QSqlDatabase &db, const QString &caminho, QString &erro)
{
    if (!ficheiroBaseDadosMovido(db))
        return true;
    erro = t(QStringLiteral("erro.base_dados_movida"), {{QStringLiteral("caminho"), caminho}});
    return false;
}

bool proximoNumero(const QSqlDatabase &db, TabelaNumerada tabela, const CabecalhoFiscal &c,
                   int &numero, QString &erro)
{
    QSqlQuery q(db);
    if (!correr(q,
                QStringLiteral("SELECT COALESCE(MAX(numero),0)+1 FROM ") + nomeTabela(tabela)
                    + QStringLiteral(" WHERE doc_serie = ? AND tipo_doc = ? AND posto = ?") + db_forUpdate(db),
                {c.serie, c.tipoDoc, POSTO}, erro))
        return false;
    if (!q.next()) {
        erro = q.lastError().text();
        return false;
    }
    numero = q.value(0).toInt();
    return true;
}

// The digest of the latest earlier, not voided document of the same type and
// series. A chain that cannot be read is not signed over.
bool digestoAnterior(const QSqlDatabase &db, TabelaNumerada tabela, const CabecalhoFiscal &c,
                     int numero, QByteArray &digesto, QString &erro)
{
    QSqlQuery q(db);
    if (!correr(q,
                QStringLiteral("SELECT key_bin FROM ") + nomeTabela(tabela)
                    + QStringLiteral(" WHERE doc_type = ? AND doc_serie = ? AND tipo_doc = ? AND numero < ?"
                                     " AND anulado = 0 ORDER BY numero DESC LIMIT 1"),
                {c.docType, c.serie, c.tipoDoc, numero}, erro))
        return false;
    digesto = q.next() ? q.value(0).toByteArray() : QByteArray();
    return true;
}

// Number, ATCUD and signature, inside the writer's transaction.
bool numerarEAssinar(DatabaseManager &dbm, TabelaNumerada tabela, const CabecalhoFiscal &c,
                     Numeracao &n, QString &erro)
{
    const QSqlDatabase db = dbm.ligacao();
    QString codigo;
    QByteArray anterior;
    if (!proximoNumero(db, tabela, c, n.numero, erro)
        || !dbm.codValidacao(c.tipoDoc, c.docType, c.serie, POSTO, c.dia.year(), codigo, erro)
        || !digestoAnterior(db, tabela, c, n.numero, anterior, erro))
        return false;
    n.atcud = codigo + QLatin1Char('-') + QString::number(n.numero);
    n.assinatura = FiscalManager::assinarDocumento(anterior, c.data, c.data, c.hora, c.docType,
                                                   c.serie, n.numero, c.total);
    return true;
}

// The id of a just inserted document, looked up by its number when the driver
// does not report it.
qint64 idInserido(const QSqlDatabase &db, const QSqlQuery &insercao, TabelaNumerada tabela,
                  const CabecalhoFiscal &c, int numero)
{
    const qint64 id = insercao.lastInsertId().toLongLong();
    if (id > 0)
        return id;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id FROM ") + nomeTabela(tabela)
              + QStringLiteral(" WHERE doc_serie=? AND tipo_doc=? AND posto=? AND numero=?"));
    q.addBindValue(c.serie);
    q.addBindValue(c.tipoDoc);
    q.addBindValue(POSTO);
    q.addBindValue(numero);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

QVariant nuloSeVazio(const QString &texto)
{
    return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto);
}

QVariant nuloSeMenorQue1(qint64 valor)
{
    return valor < 1 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(valor);
}

void preencherDocumento(VendaResult &r, const CabecalhoFiscal &c, const Numeracao &n, double total)
{
    r.docType = c.docType;
    r.docSerie = c.serie;
    r.numero = n.numero;
    r.atcud = n.atcud;
    r.keyChrs = n.assinatura.keyChrs;
    r.nrCert = n.assinatura.nrCert;
    r.total = total;
    r.dDoc = c.data;
    r.hDoc = c.hora;
}
} // namespace

// ---- Sale writer ----

namespace {
const int FORMA_PAGAMENTO_VARIAS = 5;

const QHash<QString, int> &kMetodoCod()
{
    static const QHash<QString, int> mapa{
        {QStringLiteral("mb"), 1}, {QStringLiteral("cash"), 2},
        {QStringLiteral("mbway"), 3}, {QStringLiteral("outros"), 4}};
    return mapa;
}

const QHash<QString, QString> &kMetodoLabel()
{
    static const QHash<QString, QString> mapa{
        {QStringLiteral("mb"), QStringLiteral("MB")}, {QStringLiteral("cash"), QStringLiteral("CASH")},
        {QStringLiteral("mbway"), QStringLiteral("MBWAY")}, {QStringLiteral("outros"), QStringLiteral("OUTROS")}};
    return mapa;
}

struct PagamentoDocumento
{
    QList<PagamentoParcela> partes;
    double soma = 0.0;
    double recebido = 0.0;
    double troco = 0.0;
    int numFormPag = 0;
    QString desFormPag;
};

// Keeps the parts with a known method and a positive amount, in cents; only
// cash keeps an amount handed over above what it settles.
QList<PagamentoParcela> normalizarPagamentos(const QList<PagamentoParcela> &pagamentos)
{
    QList<PagamentoParcela> partes;
    for (PagamentoParcela p : pagamentos) {
        if (!kMetodoCod().contains(p.metodo) || !(p.valor > 0))
            continue;
        p.valor = fis_arredondarCent(p.valor);
        p.recebido = p.recebido > 0 ? fis_arredondarCent(p.recebido) : p.valor;
        const bool dinheiroComTroco = p.metodo == QLatin1String("cash") && p.recebido >= p.valor;
        if (!dinheiroComTroco)
            p.recebido = p.valor;
        partes.append(p);
    }
    return partes;
}

QString descreverPagamento(const PagamentoDocumento &p, double total)
{
    QString partes;
    if (p.partes.size() == 1) {
        partes = kMetodoLabel().value(p.partes.first().metodo) + QLatin1Char(' ') + fis_valorTexto(total);
    } else {
        QStringList textos;
        for (const PagamentoParcela &parte : p.partes)
            textos << kMetodoLabel().value(parte.metodo) + QLatin1Char(' ') + fis_valorTexto(parte.valor);
        partes = textos.join(QLatin1Char('+'));
    }
    return QStringLiteral("M:|") + partes + QStringLiteral("|R:") + fis_valorTexto(p.recebido)
           + QStringLiteral("|T:") + fis_valorTexto(p.troco);
}

// The payment of a document, or false with the refusal when the parts do not
// settle the total to the cent.
bool prepararPagamento(const QList<PagamentoParcela> &pagamentos, double total,
                       PagamentoDocumento &p, QString &erro)
{
    p.partes = normalizarPagamentos(pagamentos);
    if (p.partes.isEmpty()) {
        erro = t(QStringLiteral("erro.forma_pagamento_falta"));
        return false;
    }
    double recebido = 0.0;
    for (const PagamentoParcela &parte : p.partes) {
        p.soma += parte.valor;
        recebido += parte.recebido;
    }
    if (!fis_mesmoValor(p.soma, total)) {
        erro = t(QStringLiteral("erro.soma_pagamentos"),
                 {{QStringLiteral("pago"), fis_valorTexto(p.soma)}, {QStringLiteral("total"), fis_valorTexto(total)}});
        return false;
    }
    p.recebido = fis_arredondarCent(recebido);
    p.troco = fis_arredondarCent(p.recebido - p.soma);
    p.numFormPag = p.partes.size() == 1 ? kMetodoCod().value(p.partes.first().metodo) : FORMA_PAGAMENTO_VARIAS;
    p.desFormPag = descreverPagamento(p, total);
    return true;
}

double limiteFaturaSimplificada(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT limite_maxim FROM tipos_docs WHERE numero = 1")) && q.next()
        && q.value(0).toDouble() > 0)
        return q.value(0).toDouble();
    return 100.0;
}

void garantirTabelasDaVenda(const QSqlDatabase &db)
{
    const bool sqlite = db_ehSqlite(db);
    QSqlQuery q(db);
    if (!tabelaExiste(db, QStringLiteral("doc_consultas"))) {
        q.exec(sqlite ? QStringLiteral(
                   "CREATE TABLE doc_consultas (id INTEGER PRIMARY KEY AUTOINCREMENT, doc_id INTEGER NOT NULL, "
                   "consulta_id INTEGER NOT NULL, cm_doc_type VARCHAR(5) NOT NULL, cm_serie VARCHAR(20) NOT NULL, "
                   "cm_numero INTEGER NOT NULL, criado_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                   "UNIQUE (doc_id, consulta_id))")
                      : QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS doc_consultas (id INT AUTO_INCREMENT PRIMARY KEY, doc_id INT NOT NULL, "
                   "consulta_id INT NOT NULL, cm_doc_type VARCHAR(5) NOT NULL, cm_serie VARCHAR(20) NOT NULL, "
                   "cm_numero INT NOT NULL, criado_em TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                   "UNIQUE KEY uk_doccons (doc_id, consulta_id))"));
        q.exec(QStringLiteral("CREATE INDEX idx_doccons_doc ON doc_consultas (doc_id)"));
        q.exec(QStringLiteral("CREATE INDEX idx_doccons_cm ON doc_consultas (consulta_id)"));
    }
    if (!tabelaExiste(db, QStringLiteral("doc_pagamentos"))) {
        q.exec(sqlite ? QStringLiteral(
                   "CREATE TABLE doc_pagamentos (id INTEGER PRIMARY KEY AUTOINCREMENT, doc_id INTEGER NOT NULL, "
                   "metodo_cod INTEGER NOT NULL, metodo_label VARCHAR(20) NOT NULL, valor DECIMAL(12,2) NOT NULL, "
                   "criado_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)")
                      : QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS doc_pagamentos (id INT AUTO_INCREMENT PRIMARY KEY, doc_id INT NOT NULL, "
                   "metodo_cod INT NOT NULL, metodo_label VARCHAR(20) NOT NULL, valor DECIMAL(12,2) NOT NULL, "
                   "criado_em TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(QStringLiteral("CREATE INDEX idx_docpag_doc ON doc_pagamentos (doc_id)"));
    }
}

struct ConsultaAConsolidar
{
    qint64 id = 0;
    QString docType;
    QString serie;
    int numero = 0;
    QString referencia() const { return fis_refDocumento(docType, serie, numero); }
};

// The open provisional bills of the account and the given ones.
bool consultasAConsolidar(const QSqlDatabase &db, int contaId, const QList<int> &consultaIds,
                          QList<ConsultaAConsolidar> &consultas, QString &erro)
{
    QStringList condicoes;
    if (contaId > 0)
        condicoes << QStringLiteral("conta_aberta_id = ?");
    if (!consultaIds.isEmpty()) {
        const QStringList marcas(consultaIds.size(), QStringLiteral("?"));
        condicoes << QStringLiteral("id IN (") + marcas.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (condicoes.isEmpty())
        return true;
    QVariantList valores;
    if (contaId > 0)
        valores << contaId;
    for (int id : consultaIds)
        valores << id;
    QSqlQuery q(db);
    if (!correr(q,
                QStringLiteral("SELECT id, doc_type, doc_serie, numero FROM consultas WHERE (")
                    + condicoes.join(QStringLiteral(" OR "))
                    + QStringLiteral(") AND anulado = 0 AND consolidada = 0 ORDER BY numero"),
                valores, erro))
        return false;
    while (q.next())
        consultas.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    return true;
}

// Four VAT slots, filled in ascending rate order over the defaults 23, 13, 6, 0.
QList<IVALinha> vagasIva(const QList<IVALinha> &baldes)
{
    QList<IVALinha> vagas{{23, 0, 0}, {13, 0, 0}, {6, 0, 0}, {0, 0, 0}};
    QList<IVALinha> ordenados = baldes;
    std::sort(ordenados.begin(), ordenados.end(),
              [](const IVALinha &a, const IVALinha &b) { return a.taxa < b.taxa; });
    for (int i = 0; i < ordenados.size() && i < vagas.size(); ++i)
        vagas[i] = ordenados.at(i);
    return vagas;
}

struct DadosCliente
{
    QString nome;
    QString contribuinte;
    QString morada;
    QString codPostal;
    QString localidade;
};

bool inserirDocumento(const QSqlDatabase &db, const CabecalhoFiscal &c, const Numeracao &n,
                      const Totais &tot, const PagamentoDocumento &pag, const DadosCliente &cliente,
                      int operadorId, const QString &obs, qint64 &docId, QString &erro)
{
    QVariantList valores{
        c.tipoDoc, POSTO, n.numero, c.data, c.hora, c.data, c.data, operadorId,
        cliente.nome.isEmpty() ? QStringLiteral("Consumidor Final") : cliente.nome,
        cliente.contribuinte.isEmpty() ? QString::fromLatin1(NIF_CONSUMIDOR_FINAL) : cliente.contribuinte,
        cliente.morada, cliente.codPostal, cliente.localidade, pag.numFormPag, pag.desFormPag,
        tot.liquido, tot.liquido, tot.imposto, tot.total};
    for (const IVALinha &s : vagasIva(tot.iva))
        valores << s.taxa << s.base << s.valor;
    valores << pag.recebido << pag.recebido << n.assinatura.keyBin << n.assinatura.keyChrs
            << n.assinatura.keyVersion << n.assinatura.nrCert << c.serie << c.docType << n.atcud
            << nuloSeVazio(obs) << db_novoUid();
    QSqlQuery q(db);
    if (!correr(q, QStringLiteral(
                "INSERT INTO docs (tipo_doc, posto, numero, emitido, d_doc, h_doc, d_venc, d_sys, num_operador, "
                "num_cf, nome_cf, contribuinte, cliente_morada, cliente_cp, cliente_localidade, num_form_pag, "
                "des_form_pag, nr_parcelas, n_dec, tot_material, tot_desconto, tot_liquido, tot_iva, tot_valor, "
                "suj_taxa1, suj_valor1, suj_iva1, suj_taxa2, suj_valor2, suj_iva2, "
                "suj_taxa3, suj_valor3, suj_iva3, suj_taxa4, suj_valor4, suj_iva4, "
                "recebido, pago, pendente, key_bin, key_chrs, key_version, nr_cert, doc_serie, doc_type, atcud, "
                "obs, uid) "
                "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 1, 2, ?, 0, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                valores, erro))
        return false;
    docId = idInserido(db, q, TabelaNumerada::Docs, c, n.numero);
    if (docId <= 0) {
        erro = QStringLiteral("Falha a obter o ID do documento.");
        return false;
    }
    return true;
}

bool inserirLinhasDocumento(const QSqlDatabase &db, qint64 docId, const CabecalhoFiscal &c, int numero,
                            const QList<ItemComanda> &itens, QString &erro)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "INSERT INTO doc_linhas (doc_id, tipo_doc, posto, numero, linha_f, codigo, designacao, unidade, "
            "quantidade, com_iva, preco_unit, iva, valor, opr) VALUES (?, ?, ?, ?, ?, ?, ?, 'un', ?, 1, ?, ?, ?, 1)"))) {
        erro = q.lastError().text();
        return false;
    }
    int linhaF = 5;
    for (const ItemComanda &item : itens) {
        if (!correr(q, {docId, c.tipoDoc, POSTO, numero, linhaF, item.codigo, item.designacao, item.quantidade,
                        item.precoUnit, item.iva, fis_arredondarCent(item.total())}, erro))
            return false;
        linhaF += 5;
    }
    return true;
}

bool inserirPagamentos(const QSqlDatabase &db, qint64 docId, const CabecalhoFiscal &c,
                       const QList<PagamentoParcela> &partes, QString &erro)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "INSERT INTO doc_pagamentos (doc_id, metodo_cod, metodo_label, valor, criado_em) VALUES (?, ?, ?, ?, ?)"))) {
        erro = q.lastError().text();
        return false;
    }
    for (const PagamentoParcela &p : partes) {
        if (!correr(q, {docId, kMetodoCod().value(p.metodo), kMetodoLabel().value(p.metodo), p.valor,
                        c.data + QLatin1Char(' ') + c.hora}, erro))
            return false;
    }
    return true;
}

// Marks the provisional bills as part of the sale. A bill that cannot be
// linked would stay open while the receipt names it: the sale is refused.
bool consolidarConsultas(const QSqlDatabase &db, qint64 docId, const QList<ConsultaAConsolidar> &consultas,
                         QString &erro)
{
    if (consultas.isEmpty())
        return true;
    QSqlQuery ligar(db);
    QSqlQuery marcar(db);
    if (!ligar.prepare(db_insertIgnore(db)
                       + QStringLiteral(" INTO doc_consultas (doc_id, consulta_id, cm_doc_type, cm_serie, cm_numero)"
                                        " VALUES (?, ?, ?, ?, ?)"))) {
        erro = ligar.lastError().text();
        return false;
    }
    if (!marcar.prepare(QStringLiteral("UPDATE consultas SET consolidada = 1, doc_id_final = ? WHERE id = ? AND consolidada = 0"))) {
        erro = marcar.lastError().text();
        return false;
    }
    for (const ConsultaAConsolidar &cm : consultas) {
        if (!correr(ligar, {docId, cm.id, cm.docType, cm.serie, cm.numero}, erro)
            || !correr(marcar, {docId, cm.id}, erro))
            return false;
        if (marcar.numRowsAffected() != 1) {
            erro = t(QStringLiteral("erro.consulta_ja_consolidada"), {{QStringLiteral("ref"), cm.referencia()}});
            return false;
        }
    }
    return true;
}

// Paying an open account closes exactly that row, and with it the table's
// record of what went to production (the next party's order must print). No
// row means it was paid or closed elsewhere: the sale is refused.
bool fecharContaPaga(const QSqlDatabase &db, int contaId, QString &erro)
{
    if (contaId <= 0)
        return true;
    QSqlQuery q(db);
    if (!correr(q, QStringLiteral("DELETE FROM mesa_comandas_enviadas WHERE mesa_id = "
                                  "(SELECT mesa_id FROM contas_abertas WHERE id = ?)"),
                {contaId}, erro)
        || !correr(q, QStringLiteral("DELETE FROM contas_abertas WHERE id = ?"), {contaId}, erro))
        return false;
    if (q.numRowsAffected() == 1)
        return true;
    erro = t(QStringLiteral("erro.conta_ja_fechada"));
    return false;
}
} // namespace

VendaResult DatabaseManager::registarVendaReal(int conta_id, const QList<ItemComanda> &itens,
                                               const QList<PagamentoParcela> &pagamentos, int operador_id,
                                               const QList<int> &consulta_ids, const QString &nome_cf,
                                               const QString &contribuinte, const QString &morada,
                                               const QString &cod_postal, const QString &localidade)
{
    VendaResult r;
    if (itens.isEmpty()) {
        r.erro = t(QStringLiteral("erro.conta_vazia"));
        return r;
    }
    if (pagamentos.isEmpty()) {
        r.erro = t(QStringLiteral("erro.forma_pagamento_falta"));
        return r;
    }
    const QString nif = contribuinte.trimmed();
    r.erro = fis_recusaNifComprador(nif, AppFiscal::modulo());
    if (!r.erro.isEmpty() || !linhasValidas(itens, r.erro))
        return r;
    const Totais tot = calcularTotais(itens);
    PagamentoDocumento pag;
    if (!prepararPagamento(pagamentos, tot.total, pag, r.erro))
        return r;
    garantirTabelasDaVenda(m_db);

    Transacao tx(m_db);
    if (!tx.ok()) {
        r.erro = tx.erro();
        return r;
    }
    const int sessao = caixaSessaoAbertaId(POSTO);
    if (sessao < 0) {
        r.erro = m_ultimoErro;
        return r;
    }
    if (sessao == 0) {
        r.erro = t(QStringLiteral("erro.caixa_fechada_venda"));
        return r;
    }
    CabecalhoFiscal c = cabecalhoAgora(*this, tot.total);
    const bool faturaRecibo = tot.total > limiteFaturaSimplificada(m_db);
    c.tipoDoc = faturaRecibo ? 2 : 1;
    c.docType = faturaRecibo ? QStringLiteral("FR") : FiscalManager::TIPO_FS;
    QList<ConsultaAConsolidar> consultas;
    if (!verificarSerieAtiva(*this, c, r.erro) || !dataNaoRecua(m_db, c, r.erro)
        || !consultasAConsolidar(m_db, conta_id, consulta_ids, consultas, r.erro))
        return r;
    for (const ConsultaAConsolidar &cm : consultas)
        r.refsCm << cm.referencia();
    const QString obs = r.refsCm.isEmpty() ? QString() : QStringLiteral("Orig: ") + r.refsCm.join(QStringLiteral(", "));

    Numeracao n;
    const DadosCliente cliente{nome_cf, nif, morada, cod_postal, localidade};
    if (!numerarEAssinar(*this, TabelaNumerada::Docs, c, n, r.erro)
        || !inserirDocumento(m_db, c, n, tot, pag, cliente, operador_id, obs, r.docId, r.erro)
        || !inserirLinhasDocumento(m_db, r.docId, c, n.numero, itens, r.erro)
        || !inserirPagamentos(m_db, r.docId, c, pag.partes, r.erro))
        return r;

    const QStringList falhasStock = baixarStockVenda(itens, r.docId, c.docType, c.serie, n.numero, operador_id, c.dia);
    for (const QString &falha : falhasStock)
        qWarning().noquote() << "Stock: erro na baixa (doc" << r.docId << "):" << falha;
    if (!tx.aberta()) {
        r.erro = falhasStock.isEmpty() ? tx.erro() : falhasStock.last();
        return r;
    }
    if (!consolidarConsultas(m_db, r.docId, consultas, r.erro) || !fecharContaPaga(m_db, conta_id, r.erro)
        || !ficheiroAindaNoLugar(m_db, m_caminhoFicheiro, r.erro))
        return r;

    QString erroCommit;
    if (!tx.commit(erroCommit)) {
        r.erro = QStringLiteral("Erro ao gravar: ") + erroCommit;
        return r;
    }
    preencherDocumento(r, c, n, tot.total);
    r.ok = true;
    r.troco = pag.troco;
    r.pagamentos = pag.partes;
    r.emitNif = configStr(QStringLiteral("loja_nif")).trimmed();
    r.adqNif = nif.isEmpty() ? QString::fromLatin1(NIF_CONSUMIDOR_FINAL) : nif;
    r.adqNome = nome_cf.trimmed();
    r.adqMorada = morada.trimmed();
    r.adqCp = cod_postal.trimmed();
    r.adqLocalidade = localidade.trimmed();
    return r;
}

// ---- Stock deduction ----

int DatabaseManager::armazemPrincipalId()
{
    QSqlQuery q(m_db);
    for (const char *sql : {"SELECT id FROM armazens WHERE principal = 1 AND ativo = 1 ORDER BY id LIMIT 1",
                            "SELECT id FROM armazens WHERE ativo = 1 ORDER BY id LIMIT 1"}) {
        if (q.exec(QLatin1String(sql)) && q.next())
            return q.value(0).toInt();
    }
    return 0;
}

double DatabaseManager::fichaAtiva(int artigoId, QList<FichaComponente> &componentes, const QDate &dia)
{
    componentes.clear();
    QSqlQuery versao(m_db);
    versao.prepare(QStringLiteral("SELECT id, rendimento FROM ficha_versoes WHERE artigo_id = ? AND data_inicio <= ? "
                                  "ORDER BY data_inicio DESC, id DESC LIMIT 1"));
    versao.addBindValue(artigoId);
    versao.addBindValue(dia.toString(QStringLiteral("yyyy-MM-dd")));
    if (!versao.exec() || !versao.next())
        return 1.0;
    const qint64 versaoId = versao.value(0).toLongLong();
    const double rendimento = versao.value(1).toDouble() > 0 ? versao.value(1).toDouble() : 1.0;

    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "SELECT ac.ingrediente_id, ac.quantidade, a.codigo, a.designacao, COALESCE(a.baixa_stock,0) AS baixa_stock "
        "FROM artigo_componentes ac JOIN artigos a ON a.id = ac.ingrediente_id WHERE ac.versao_id = ?"));
    q.addBindValue(versaoId);
    if (!q.exec())
        return rendimento;
    while (q.next()) {
        FichaComponente f;
        f.ingredienteId = q.value(0).toInt();
        f.quantidade = q.value(1).toDouble();
        f.codigo = q.value(2).toString();
        f.designacao = q.value(3).toString();
        f.baixaStock = q.value(4).toInt() != 0;
        componentes.append(f);
    }
    return rendimento;
}

// One movement, all or nothing: the item's stock, the warehouse's stock and
// the movement row stand or fall together.
QString DatabaseManager::stockAplicarMovimento(int artigoId, int armazemId, double qtd, const QString &tipo,
                                               qint64 docId, const QString &docType, const QString &serie,
                                               int numero, int operadorId, const QString &obs)
{
    if (artigoId <= 0)
        return {};
    QSqlQuery artigo(m_db);
    artigo.prepare(QStringLiteral("SELECT codigo, designacao, stock FROM artigos WHERE id = ?"));
    artigo.addBindValue(artigoId);
    if (!artigo.exec() || !artigo.next())
        return t(QStringLiteral("erro.artigo_nao_encontrado"));
    const QString codigo = artigo.value(0).toString();
    const QString designacao = artigo.value(1).toString();
    const double antes = artigo.value(2).toDouble();

    PontoSalvaguarda ponto(m_db, QStringLiteral("movimento_stock"));
    if (!ponto.ok())
        return ponto.erro();
    QString erro;
    QSqlQuery q(m_db);
    if (!correr(q, QStringLiteral("UPDATE artigos SET stock = stock + ? WHERE id = ?"), {qtd, artigoId}, erro))
        return erro;
    if (armazemId > 0 && !correr(q, db_upsertStockArmazem(m_db), {artigoId, armazemId, qtd}, erro))
        return erro;
    if (!correr(q, QStringLiteral(
                "INSERT INTO stock_movimentos (artigo_id, armazem_id, codigo, designacao, tipo, qtd, stock_antes, "
                "stock_depois,  doc_id, doc_type, doc_serie, numero, num_operador, obs, uid) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {artigoId, nuloSeMenorQue1(armazemId), codigo, designacao, tipo, qtd, antes, antes + qtd,
                 nuloSeMenorQue1(docId), docType, serie, numero, nuloSeMenorQue1(operadorId), nuloSeVazio(obs),
                 db_novoUid()},
                erro))
        return erro;
    return ponto.libertar(erro) ? QString() : erro;
}

namespace {
struct ArtigoStock
{
    int id = 0;
    bool baixaStock = false;
};

// The catalogue item of an order line, by id or else by its trimmed code;
// false (logged) when the line cannot be matched.
bool artigoDaLinha(const QSqlDatabase &db, const ItemComanda &item, ArtigoStock &artigo)
{
    QSqlQuery q(db);
    if (item.artigoId >= 1) {
        q.prepare(QStringLiteral("SELECT id, COALESCE(baixa_stock,0) AS baixa_stock FROM artigos WHERE id = ?"));
        q.addBindValue(item.artigoId);
    } else {
        const QString codigo = item.codigo.trimmed();
        if (codigo.isEmpty()) {
            qWarning().noquote() << "Stock: item sem artigo_id nem código —" << item.designacao
                                 << "— stock não desconta.";
            return false;
        }
        q.prepare(QStringLiteral("SELECT id, COALESCE(baixa_stock,0) AS baixa_stock FROM artigos WHERE codigo = ? LIMIT 1"));
        q.addBindValue(codigo);
    }
    if (!q.exec()) {
        qWarning().noquote() << "Stock: falha ao pesquisar artigo" << item.designacao << "—" << q.lastError().text();
        return false;
    }
    if (!q.next()) {
        qWarning().noquote() << "Stock: artigo NÃO encontrado (artigo_id=" << item.artigoId << "codigo=" << item.codigo
                             << "designacao=" << item.designacao << ") — stock não desconta.";
        return false;
    }
    artigo.id = q.value(0).toInt();
    artigo.baixaStock = q.value(1).toInt() != 0;
    return true;
}

double arredondarMilesimas(double valor)
{
    return fis_arredondar(valor, 3);
}
} // namespace

QStringList DatabaseManager::baixarStockVenda(const QList<ItemComanda> &itens, qint64 docId, const QString &docType,
                                              const QString &serie, int numero, int operadorId, const QDate &dia)
{
    QStringList erros;
    const int armazem = armazemPrincipalId();
    const QString venda = QStringLiteral("venda");
    // A failure that undid the caller's transaction ends the deduction: every
    // movement after it would be written on its own, without the sale.
    const bool emTransacao = transacaoAberta(m_db);
    auto transacaoPerdida = [&] { return emTransacao && !transacaoAberta(m_db); };
    for (const ItemComanda &item : itens) {
        if (item.quantidade <= 0) {
            qWarning().noquote() << "Stock: item ignorado (qtd<=0) — designacao=" << item.designacao;
            continue;
        }
        ArtigoStock artigo;
        if (!artigoDaLinha(m_db, item, artigo))
            continue;
        QList<FichaComponente> componentes;
        const double rendimento = fichaAtiva(artigo.id, componentes, dia);
        qDebug().noquote() << "Stock: item" << item.designacao << "artigo_id=" << artigo.id << "baixa_stock="
                           << artigo.baixaStock << "n_componentes_ficha=" << componentes.size()
                           << "rendimento=" << rendimento;

        if (!componentes.isEmpty()) {
            for (const FichaComponente &comp : componentes) {
                if (!comp.baixaStock) {
                    qWarning().noquote() << "Stock: ingrediente" << comp.codigo << comp.designacao << "(id"
                                         << comp.ingredienteId << ") tem baixa_stock=0 — não desconta.";
                    continue;
                }
                const double qtd = arredondarMilesimas(comp.quantidade / rendimento * item.quantidade);
                if (comp.ingredienteId <= 0 || qtd <= 0)
                    continue;
                const QString falha = stockAplicarMovimento(comp.ingredienteId, armazem, -qtd, venda, docId, docType,
                                                            serie, numero, operadorId,
                                                            QStringLiteral("Ficha: ") + item.designacao);
                if (!falha.isEmpty()) {
                    erros << QStringLiteral("ingrediente %1: %2").arg(comp.ingredienteId).arg(falha);
                    if (transacaoPerdida())
                        return erros;
                }
            }
            continue;
        }
        if (!artigo.baixaStock) {
            qWarning().noquote() << "Stock: artigo" << item.designacao << "(id" << artigo.id
                                 << ") tem baixa_stock=0 na BD — não desconta"
                                 << "(se devia descontar, activa \"Controla stock\" em Admin > Artigos).";
            continue;
        }
        const QString falha = stockAplicarMovimento(artigo.id, armazem, -item.quantidade, venda, docId, docType,
                                                    serie, numero, operadorId, QString());
        if (falha.isEmpty()) {
            qDebug().noquote() << "Stock: OK — artigo (id" << artigo.id << ")" << item.designacao << "descontado"
                               << item.quantidade;
        } else {
            erros << QStringLiteral("artigo %1: %2").arg(artigo.id).arg(falha);
            qWarning().noquote() << "Stock: falha ao descontar artigo (id" << artigo.id << ")" << item.designacao
                                 << "—" << falha;
            if (transacaoPerdida())
                return erros;
        }
    }
    return erros;
}

// ---- Provisional bill writer ----

namespace {
bool inserirConsulta(const QSqlDatabase &db, const CabecalhoFiscal &c, const Numeracao &n, const Totais &tot,
                     int mesaId, const QString &mesaNome, int operadorId, int contaAbertaId, qint64 &id,
                     QString &erro)
{
    QSqlQuery q(db);
    if (!correr(q, QStringLiteral(
                "INSERT INTO consultas ( tipo_doc, doc_type, doc_serie, numero, posto, d_doc, h_doc, d_sys, mesa_id, "
                "mesa_nome, conta_aberta_id, num_operador, tot_liquido, tot_iva, tot_valor, key_bin, key_chrs, "
                "key_version, nr_cert, atcud, uid) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {c.tipoDoc, c.docType, c.serie, n.numero, POSTO, c.data, c.hora, c.data, nuloSeMenorQue1(mesaId),
                 nuloSeVazio(mesaNome), nuloSeMenorQue1(contaAbertaId), operadorId, tot.liquido, tot.imposto,
                 tot.total, n.assinatura.keyBin, n.assinatura.keyChrs, n.assinatura.keyVersion, n.assinatura.nrCert,
                 n.atcud, db_novoUid()},
                erro))
        return false;
    id = idInserido(db, q, TabelaNumerada::Consultas, c, n.numero);
    if (id <= 0) {
        erro = QStringLiteral("Falha a obter o ID da consulta.");
        return false;
    }
    return true;
}

bool inserirLinhasConsulta(const QSqlDatabase &db, qint64 consultaId, const QList<ItemComanda> &itens, QString &erro)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "INSERT INTO consulta_linhas ( consulta_id, linha_f, codigo, designacao, unidade, quantidade, preco_unit, "
            "iva, valor) VALUES (?, ?, ?, ?, 'UN', ?, ?, ?, ?)"))) {
        erro = q.lastError().text();
        return false;
    }
    int linhaF = 5;
    for (const ItemComanda &item : itens) {
        if (!correr(q, {consultaId, linhaF, item.codigo, item.designacao, item.quantidade, item.precoUnit, item.iva,
                        fis_arredondarCent(item.total())}, erro))
            return false;
        linhaF += 5;
    }
    return true;
}
} // namespace

VendaResult DatabaseManager::registarConsulta(const QList<ItemComanda> &itens, int mesaId, const QString &mesaNome,
                                              int operadorId, int contaAbertaId)
{
    VendaResult r;
    if (itens.isEmpty()) {
        r.erro = t(QStringLiteral("erro.conta_vazia"));
        return r;
    }
    if (!linhasValidas(itens, r.erro))
        return r;
    const Totais tot = calcularTotais(itens);

    Transacao tx(m_db);
    if (!tx.ok()) {
        r.erro = tx.erro();
        return r;
    }
    CabecalhoFiscal c = cabecalhoAgora(*this, tot.total);
    c.tipoDoc = 10;
    c.docType = FiscalManager::TIPO_CM;
    Numeracao n;
    if (!verificarSerieAtiva(*this, c, r.erro) || !dataNaoRecua(m_db, c, r.erro)
        || !numerarEAssinar(*this, TabelaNumerada::Consultas, c, n, r.erro)
        || !inserirConsulta(m_db, c, n, tot, mesaId, mesaNome, operadorId, contaAbertaId, r.docId, r.erro)
        || !inserirLinhasConsulta(m_db, r.docId, itens, r.erro)
        || !ficheiroAindaNoLugar(m_db, m_caminhoFicheiro, r.erro))
        return r;
    QString erroCommit;
    if (!tx.commit(erroCommit)) {
        r.erro = QStringLiteral("Erro ao gravar: ") + erroCommit;
        return r;
    }
    preencherDocumento(r, c, n, tot.total);
    r.ok = true;
    r.emitNif = configStr(QStringLiteral("loja_nif")).trimmed();
    r.adqNif = QString::fromLatin1(NIF_CONSUMIDOR_FINAL);
    return r;
}

// ---- Second copy of a sale ----

namespace {
const QHash<int, QString> &kCodMetodo()
{
    static const QHash<int, QString> mapa{
        {1, QStringLiteral("mb")}, {2, QStringLiteral("cash")},
        {3, QStringLiteral("mbway")}, {4, QStringLiteral("outros")}};
    return mapa;
}

// Stores made before the reprint counter existed get it on the first second
// copy; the probe keeps the ALTER from running when the column is there.
void garantirColunaReimpressao(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    const QString contar = db_ehSqlite(db)
        ? QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('docs') WHERE name = 'n_reimp'")
        : QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                         "AND TABLE_NAME = 'docs' AND COLUMN_NAME = 'n_reimp'");
    if (q.exec(contar) && q.next() && q.value(0).toInt() > 0)
        return;
    q.exec(QStringLiteral("ALTER TABLE `docs` ADD COLUMN `n_reimp` SMALLINT UNSIGNED NOT NULL DEFAULT 0"));
}

struct DocumentoGuardado
{
    VendaResult venda;
    QString nomeCf;
    int numFormPag = 0;
};

bool lerDocumentoGuardado(const QSqlDatabase &db, int docId, DocumentoGuardado &doc)
{
    QSqlQuery q(db);
    QString erro;
    if (!correr(q, QStringLiteral("SELECT doc_type, doc_serie, numero, d_doc, h_doc, nome_cf, contribuinte, tot_valor, "
                                  "key_chrs, nr_cert, atcud, COALESCE(n_reimp, 0), num_form_pag, anulado "
                                  "FROM docs WHERE id = ?"),
                {docId}, erro)
        || !q.next())
        return false;
    VendaResult &r = doc.venda;
    r.docId = docId;
    r.docType = q.value(0).toString();
    r.docSerie = q.value(1).toString();
    r.numero = q.value(2).toInt();
    r.dDoc = q.value(3).toString();
    r.hDoc = q.value(4).toString();
    r.adqNif = q.value(6).toString();
    r.total = q.value(7).toDouble();
    r.keyChrs = q.value(8).toString();
    r.nrCert = q.value(9).toInt();
    r.atcud = q.value(10).toString();
    r.segundaVia = true;
    r.nVia = q.value(11).toInt() + 1;
    r.anulado = q.value(13).toInt() != 0;
    doc.nomeCf = q.value(5).toString();
    doc.numFormPag = q.value(12).toInt();
    return true;
}

// The stored parts; a document recorded without payment rows falls back on
// its single payment method for the whole total.
QList<PagamentoParcela> pagamentosGuardados(const QSqlDatabase &db, int docId, int numFormPag, double total)
{
    QList<PagamentoParcela> partes;
    QSqlQuery q(db);
    QString erro;
    if (correr(q, QStringLiteral("SELECT metodo_cod, valor FROM doc_pagamentos WHERE doc_id = ? ORDER BY id"),
               {docId}, erro)) {
        while (q.next())
            partes.append({kCodMetodo().value(q.value(0).toInt(), QStringLiteral("outros")), q.value(1).toDouble(),
                           0.0});
    }
    if (partes.isEmpty() && kCodMetodo().contains(numFormPag))
        partes.append({kCodMetodo().value(numFormPag), total, 0.0});
    return partes;
}

QList<ItemComanda> linhasGuardadas(const QSqlDatabase &db, int docId)
{
    QList<ItemComanda> itens;
    QSqlQuery q(db);
    QString erro;
    if (!correr(q, QStringLiteral("SELECT designacao, quantidade, preco_unit, iva FROM doc_linhas WHERE doc_id = ? "
                                  "ORDER BY linha_f, id"),
                {docId}, erro))
        return itens;
    while (q.next()) {
        ItemComanda item;
        item.designacao = q.value(0).toString();
        item.quantidade = q.value(1).toDouble();
        item.precoUnit = q.value(2).toDouble();
        item.iva = q.value(3).toDouble();
        itens.append(item);
    }
    return itens;
}

void contarReimpressao(const QSqlDatabase &db, int docId, const QString &motivo)
{
    QSqlQuery q(db);
    QString erro;
    correr(q, QStringLiteral("UPDATE docs SET n_reimp = COALESCE(n_reimp, 0) + 1, motivo_reimp = ? WHERE id = ?"),
           {motivo, docId}, erro);
}
} // namespace

VendaResult DatabaseManager::prepararReimpressao(int docId, QList<ItemComanda> &itens, QString &mesaNome,
                                                 QString &erro)
{
    itens.clear();
    mesaNome.clear();
    VendaResult falha;
    if (docId < 1) {
        erro = falha.erro = t(QStringLiteral("erro.documento_invalido"));
        return falha;
    }
    garantirColunaReimpressao(m_db);
    DocumentoGuardado doc;
    if (!lerDocumentoGuardado(m_db, docId, doc)) {
        erro = falha.erro = t(QStringLiteral("erro.documento_nao_encontrado"));
        return falha;
    }
    VendaResult r = doc.venda;
    r.ok = true;
    r.emitNif = configStr(QStringLiteral("loja_nif")).trimmed();
    r.pagamentos = pagamentosGuardados(m_db, docId, doc.numFormPag, r.total);
    mesaNome = doc.nomeCf.isEmpty() ? QStringLiteral("—") : doc.nomeCf;
    itens = linhasGuardadas(m_db, docId);
    const QString quando = Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    contarReimpressao(m_db, docId, QStringLiteral("2a via #%1 %2").arg(r.nVia).arg(quando));
    return r;
}

// ---- Meta-object adapters of the document writers ----

namespace {
ItemComanda itemDoMapa(const QVariantMap &m)
{
    ItemComanda item;
    item.artigoId = m.value(QStringLiteral("artigo_id"), 0).toInt();
    item.codigo = m.value(QStringLiteral("codigo")).toString();
    item.designacao = m.value(QStringLiteral("designacao")).toString();
    item.precoUnit = m.value(QStringLiteral("preco_unit"), 0.0).toDouble();
    item.iva = m.value(QStringLiteral("iva"), 23.0).toDouble();
    item.quantidade = m.value(QStringLiteral("quantidade"), 1.0).toDouble();
    return item;
}

QList<ItemComanda> itensDosMapas(const QVariantList &lista)
{
    QList<ItemComanda> itens;
    for (const QVariant &v : lista)
        itens.append(itemDoMapa(v.toMap()));
    return itens;
}

QList<PagamentoParcela> pagamentosDosMapas(const QVariantList &lista)
{
    QList<PagamentoParcela> partes;
    for (const QVariant &v : lista) {
        const QVariantMap m = v.toMap();
        const double valor = m.value(QStringLiteral("valor"), 0.0).toDouble();
        partes.append({m.value(QStringLiteral("metodo")).toString(), valor,
                       m.value(QStringLiteral("recebido"), valor).toDouble()});
    }
    return partes;
}

QList<int> inteirosDaLista(const QVariantList &lista)
{
    QList<int> valores;
    for (const QVariant &v : lista)
        valores.append(v.toInt());
    return valores;
}

// The keys every writer's map form shares.
QVariantMap mapaDocumento(const VendaResult &r)
{
    return {{QStringLiteral("doc_type"), r.docType},
            {QStringLiteral("doc_serie"), r.docSerie},
            {QStringLiteral("numero"), r.numero},
            {QStringLiteral("atcud"), r.atcud},
            {QStringLiteral("total"), r.total},
            {QStringLiteral("troco"), r.troco},
            {QStringLiteral("d_doc"), r.dDoc},
            {QStringLiteral("h_doc"), r.hDoc},
            {QStringLiteral("segunda_via"), r.segundaVia},
            {QStringLiteral("n_via"), r.nVia},
            {QStringLiteral("key_chrs"), r.keyChrs},
            {QStringLiteral("nr_cert"), r.nrCert},
            {QStringLiteral("emit_nif"), r.emitNif},
            {QStringLiteral("adq_nif"), r.adqNif}};
}

QVariantMap mapaResultado(const VendaResult &r)
{
    QVariantMap m = mapaDocumento(r);
    m.insert(QStringLiteral("ok"), r.ok);
    m.insert(QStringLiteral("erro"), r.erro);
    m.insert(QStringLiteral("doc_id"), r.docId);
    return m;
}
} // namespace

QVariantMap DatabaseManager::registarVendaRealQml(int conta_id, const QVariantList &itens,
                                                  const QVariantList &pagamentos, int operador_id,
                                                  const QVariantList &consulta_ids, const QString &nome_cf,
                                                  const QString &contribuinte, const QString &morada,
                                                  const QString &cod_postal, const QString &localidade)
{
    const VendaResult r = registarVendaReal(conta_id, itensDosMapas(itens), pagamentosDosMapas(pagamentos),
                                            operador_id, inteirosDaLista(consulta_ids), nome_cf, contribuinte,
                                            morada, cod_postal, localidade);
    QVariantMap m = mapaResultado(r);
    m.insert(QStringLiteral("adq_nome"), r.adqNome);
    m.insert(QStringLiteral("adq_morada"), r.adqMorada);
    m.insert(QStringLiteral("adq_cp"), r.adqCp);
    m.insert(QStringLiteral("adq_localidade"), r.adqLocalidade);
    m.insert(QStringLiteral("refs_cm"), r.refsCm);
    return m;
}

QVariantMap DatabaseManager::registarConsultaQml(int mesa_id, const QString &mesa_nome, int operador_id,
                                                 const QVariantList &itens, int conta_aberta_id)
{
    QVariantMap m = mapaResultado(registarConsulta(itensDosMapas(itens), mesa_id, mesa_nome, operador_id,
                                                   conta_aberta_id));
    m.insert(QStringLiteral("refs_cm"), QStringList());
    return m;
}

QVariantMap DatabaseManager::prepararReimpressaoQml(int doc_id)
{
    QList<ItemComanda> itens;
    QString mesaNome;
    QString erro;
    const VendaResult r = prepararReimpressao(doc_id, itens, mesaNome, erro);
    if (!r.ok)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("erro"), erro}};

    QVariantMap venda = mapaDocumento(r);
    venda.insert(QStringLiteral("refs_cm"), r.refsCm);
    venda.insert(QStringLiteral("anulado"), r.anulado);
    QVariantList linhas;
    for (const ItemComanda &item : itens)
        linhas.append(QVariantMap{{QStringLiteral("designacao"), item.designacao},
                                  {QStringLiteral("preco_unit"), item.precoUnit},
                                  {QStringLiteral("iva"), item.iva},
                                  {QStringLiteral("quantidade"), item.quantidade}});
    QVariantList partes;
    for (const PagamentoParcela &p : r.pagamentos)
        partes.append(QVariantMap{{QStringLiteral("metodo"), p.metodo}, {QStringLiteral("valor"), p.valor}});
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("erro"), QString()},
            {QStringLiteral("venda"), venda},
            {QStringLiteral("itens"), linhas},
            {QStringLiteral("pagamentos"), partes},
            {QStringLiteral("mesaNome"), mesaNome}};
}

// ---- Receipt data map ----

namespace {
// The receipt's QR image as a PNG data address; empty when it cannot be made.
QString db_qrImagemBase64(const QString &texto, int escala, int borda)
{
    const QImage imagem = ReceiptDialog::gerarQrImagem(texto, escala, borda);
    if (imagem.isNull())
        return {};
    QByteArray png;
    QBuffer destino(&png);
    if (!destino.open(QIODevice::WriteOnly) || !imagem.save(&destino, "PNG"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

VendaResult vendaDoMapa(const QVariantMap &m)
{
    VendaResult v;
    v.docType = m.value(QStringLiteral("doc_type")).toString();
    v.docSerie = m.value(QStringLiteral("doc_serie")).toString();
    v.numero = m.value(QStringLiteral("numero")).toInt();
    v.atcud = m.value(QStringLiteral("atcud")).toString();
    v.keyChrs = m.value(QStringLiteral("key_chrs")).toString();
    v.nrCert = m.value(QStringLiteral("nr_cert")).toInt();
    v.total = m.value(QStringLiteral("total")).toDouble();
    v.troco = m.value(QStringLiteral("troco")).toDouble();
    v.emitNif = m.value(QStringLiteral("emit_nif")).toString();
    v.adqNif = m.value(QStringLiteral("adq_nif")).toString();
    v.adqNome = m.value(QStringLiteral("adq_nome")).toString();
    v.adqMorada = m.value(QStringLiteral("adq_morada")).toString();
    v.adqCp = m.value(QStringLiteral("adq_cp")).toString();
    v.adqLocalidade = m.value(QStringLiteral("adq_localidade")).toString();
    v.segundaVia = m.value(QStringLiteral("segunda_via")).toBool();
    v.nVia = m.value(QStringLiteral("n_via")).toInt();
    v.dDoc = m.value(QStringLiteral("d_doc")).toString();
    v.hDoc = m.value(QStringLiteral("h_doc")).toString();
    v.anulado = m.value(QStringLiteral("anulado")).toBool();
    for (const QVariant &ref : m.value(QStringLiteral("refs_cm")).toList())
        v.refsCm << ref.toString();
    return v;
}

QString juntarNaoVazios(const QStringList &partes)
{
    QStringList presentes;
    for (const QString &parte : partes) {
        if (!parte.isEmpty())
            presentes << parte;
    }
    return presentes.join(QStringLiteral(" · "));
}

bool nifDeCliente(const QString &nif)
{
    return !nif.isEmpty() && nif != QLatin1String(NIF_CONSUMIDOR_FINAL);
}

QVariantList mapasLinhasRecibo(const QList<ItemComanda> &itens)
{
    QVariantList linhas;
    for (const ReceiptDialog::LinhaAgrupada &l : ReceiptDialog::agruparLinhas(itens))
        linhas.append(QVariantMap{{QStringLiteral("designacao"), l.designacao},
                                  {QStringLiteral("quantidade"), l.quantidade},
                                  {QStringLiteral("precoUnit"), l.quantidade > 0 ? l.total / l.quantidade : 0.0},
                                  {QStringLiteral("iva"), l.iva},
                                  {QStringLiteral("total"), l.total}});
    return linhas;
}

QVariantList mapasPagamentosRecibo(const QList<PagamentoParcela> &partes)
{
    const QHash<QString, QString> rotulos{
        {QStringLiteral("mb"), t(QStringLiteral("pagamento.metodo_mb"))},
        {QStringLiteral("cash"), t(QStringLiteral("pagamento.metodo_cash"))},
        {QStringLiteral("mbway"), t(QStringLiteral("pagamento.metodo_mbway"))},
        {QStringLiteral("outros"), t(QStringLiteral("pagamento.metodo_outros"))}};
    QVariantList mapas;
    for (const PagamentoParcela &p : partes)
        mapas.append(QVariantMap{{QStringLiteral("metodo"), p.metodo},
                                 {QStringLiteral("label"), rotulos.value(p.metodo, p.metodo)},
                                 {QStringLiteral("valor"), p.valor}});
    return mapas;
}

QVariantList mapasIva(const QList<IVALinha> &baldes)
{
    QVariantList mapas;
    for (const IVALinha &b : baldes)
        mapas.append(QVariantMap{{QStringLiteral("taxa"), b.taxa},
                                 {QStringLiteral("base"), b.base},
                                 {QStringLiteral("valor"), b.valor}});
    return mapas;
}

QVariantMap mapaLoja()
{
    const QString nome = AppFiscal::loja(QStringLiteral("nome"));
    const QString telefone = AppFiscal::loja(QStringLiteral("telefone"));
    const QString localidade =
        (AppFiscal::loja(QStringLiteral("cp")) + QLatin1Char(' ') + AppFiscal::loja(QStringLiteral("localidade")))
            .trimmed();
    return {{QStringLiteral("lojaNome"), nome.isEmpty() ? AppFiscal::marca() : nome},
            {QStringLiteral("lojaFiscalNome"), AppFiscal::loja(QStringLiteral("nome_fiscal"))},
            {QStringLiteral("lojaNifLabel"),
             AppFiscal::modulo() == QLatin1String("MZ") ? QStringLiteral("NUIT") : QStringLiteral("NIF")},
            {QStringLiteral("lojaNif"), AppFiscal::loja(QStringLiteral("nif"))},
            {QStringLiteral("lojaEndereco"),
             juntarNaoVazios({AppFiscal::loja(QStringLiteral("morada")), localidade,
                              AppFiscal::loja(QStringLiteral("pais"))})},
            {QStringLiteral("lojaContactos"), telefone.isEmpty() ? QString() : QStringLiteral("Tel: ") + telefone},
            {QStringLiteral("lojaWeb"),
             juntarNaoVazios({AppFiscal::loja(QStringLiteral("email")), AppFiscal::loja(QStringLiteral("site"))})},
            {QStringLiteral("lojaSlogan"), AppFiscal::loja(QStringLiteral("slogan"))}};
}

QVariantMap mapaCliente(const VendaResult &v)
{
    const bool temCliente = !v.adqNome.isEmpty() || nifDeCliente(v.adqNif) || !v.adqMorada.isEmpty()
                            || !v.adqCp.isEmpty() || !v.adqLocalidade.isEmpty();
    return {{QStringLiteral("temCliente"), temCliente},
            {QStringLiteral("clienteNome"), v.adqNome},
            {QStringLiteral("clienteNif"), nifDeCliente(v.adqNif) ? v.adqNif : QString()},
            {QStringLiteral("clienteMorada"), v.adqMorada},
            {QStringLiteral("clienteCp"), v.adqCp},
            {QStringLiteral("clienteLocalidade"), v.adqLocalidade}};
}
} // namespace

QVariantMap DatabaseManager::prepararReciboQml(const QString &mesa_nome, const QString &operador_nome,
                                               const QVariantList &itens, const QVariantList &pagamentos,
                                               const QVariantMap &venda)
{
    const QList<ItemComanda> linhas = itensDosMapas(itens);
    VendaResult v = vendaDoMapa(venda);
    v.pagamentos = pagamentosDosMapas(pagamentos);

    // As on the receipt: the document's own date and time whenever they are known.
    const QDateTime agora = Relogio::agora();
    const QDate dia = v.dDoc.isEmpty() ? agora.date() : QDate::fromString(v.dDoc, QStringLiteral("yyyy-MM-dd"));
    const QString horaDoc = v.hDoc.isEmpty() ? agora.time().toString(QStringLiteral("HH:mm:ss")) : v.hDoc;
    const bool modoTeste = v.nrCert == 0;
    const QList<IVALinha> iva = FiscalManager::calcularIVA(linhas);
    const QString qrImagem =
        AppFiscal::modulo() == QLatin1String("PT")
            ? db_qrImagemBase64(FiscalManager::gerarStringQR(v, iva, dia.toString(QStringLiteral("yyyyMMdd")), modoTeste),
                                4, 4)
            : QString();

    QVariantMap mapa = mapaLoja();
    mapa.insert(mapaCliente(v));
    mapa.insert({{QStringLiteral("numDoc"), QStringLiteral("%1 %2/%3").arg(v.docType, v.docSerie).arg(v.numero)},
                 {QStringLiteral("segundaVia"), v.segundaVia},
                 {QStringLiteral("nVia"), v.nVia},
                 {QStringLiteral("anulado"), v.anulado},
                 {QStringLiteral("refsCm"), v.refsCm},
                 {QStringLiteral("mesaNome"), mesa_nome},
                 {QStringLiteral("operadorNome"), operador_nome},
                 {QStringLiteral("dataDoc"), dia.toString(QStringLiteral("dd/MM/yyyy"))},
                 {QStringLiteral("horaDoc"), horaDoc},
                 {QStringLiteral("modulo"), AppFiscal::modulo()},
                 {QStringLiteral("modoTeste"), modoTeste},
                 {QStringLiteral("numAt"), modoTeste ? QStringLiteral("Nº TESTE/AT (chaves de teste)")
                                                     : QStringLiteral("Cert. AT nº %1").arg(v.nrCert)},
                 {QStringLiteral("keyChrs"), v.keyChrs},
                 {QStringLiteral("atcud"), v.atcud},
                 {QStringLiteral("qrImagem"), qrImagem},
                 {QStringLiteral("itens"), mapasLinhasRecibo(linhas)},
                 {QStringLiteral("total"), v.total},
                 {QStringLiteral("troco"), v.troco},
                 {QStringLiteral("pagamentos"), mapasPagamentosRecibo(v.pagamentos)},
                 {QStringLiteral("ivaBreakdown"), mapasIva(iva)}});
    return mapa;
}
