#include "DatabaseManager.h"

#include "AppFiscal.h"
#include "DialetoSql.h"
#include "I18n.h"

#include <QDateTime>
#include <QSqlError>
#include <cmath>

namespace {

const int METODO_NUMERARIO = 2;
const int TAMANHO_DESCRICAO = 255;

double db_centimos(double valor)
{
    return std::round(valor * 100.0) / 100.0;
}

// Date-times read back as "yyyy-MM-dd HH:mm:ss"; a value that does not read as
// one is kept as stored.
QString db_textoDataHora(const QVariant &valor)
{
    if (valor.isNull())
        return QString();
    const QDateTime dataHora = valor.toDateTime();
    return dataHora.isValid() ? dataHora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : valor.toString();
}

// A missing value of a numeric column, for binding NULL.
QVariant db_nulo()
{
    return QVariant(QMetaType::fromType<double>());
}

// Documents of the terminal from the opening onwards. The plain `d_doc` bound
// lets the date index narrow the search to the session's days; the joined
// comparison keeps the exact second.
QString db_filtroDocsDesde(const QSqlDatabase &db, const QString &tabela)
{
    return QStringLiteral(" WHERE %1.posto = ? AND %1.anulado = 0 AND %1.d_doc >= ? AND %2 >= ?")
        .arg(tabela, db_juntarDataHora(db, tabela + QStringLiteral(".d_doc"), tabela + QStringLiteral(".h_doc")));
}

void db_ligarDesde(QSqlQuery &q, int posto, const QString &abertura)
{
    q.addBindValue(posto);
    q.addBindValue(abertura.left(10));
    q.addBindValue(abertura);
}

// Cash part of each document: its cash payment rows when it has any, else its
// total when it was paid in cash alone. False when the statement fails.
bool db_vendasNumerario(const QSqlDatabase &db, int posto, const QString &abertura, QVariant &soma)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
                  "SELECT SUM(CASE"
                  " WHEN EXISTS (SELECT 1 FROM doc_pagamentos p WHERE p.doc_id = d.id)"
                  " THEN (SELECT COALESCE(SUM(p.valor), 0) FROM doc_pagamentos p"
                  "       WHERE p.doc_id = d.id AND p.metodo_cod = ?)"
                  " WHEN d.num_form_pag = ? THEN d.tot_valor"
                  " ELSE 0 END) FROM docs d")
              + db_filtroDocsDesde(db, QStringLiteral("d")));
    q.addBindValue(METODO_NUMERARIO);
    q.addBindValue(METODO_NUMERARIO);
    db_ligarDesde(q, posto, abertura);
    if (!q.exec() || !q.next())
        return false;
    soma = q.value(0);
    return true;
}

// Fallback that ignores payment rows: totals of the cash-only documents.
double db_vendasNumerarioSoTotais(const QSqlDatabase &db, int posto, const QString &abertura)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(d.tot_valor), 0) FROM docs d")
              + db_filtroDocsDesde(db, QStringLiteral("d")) + QStringLiteral(" AND d.num_form_pag = ?"));
    db_ligarDesde(q, posto, abertura);
    q.addBindValue(METODO_NUMERARIO);
    return q.exec() && q.next() ? q.value(0).toDouble() : 0.0;
}

// Withdrawals are stored negative, so they lower the sum.
double db_movimentosSessao(const QSqlDatabase &db, int sessaoId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM caixa"
                             " WHERE sessao_id = ? AND mp = 1 AND tm NOT IN ('A', 'F')"));
    q.addBindValue(sessaoId);
    return q.exec() && q.next() ? q.value(0).toDouble() : 0.0;
}

// Expected cash of a session: float, cash sales since the opening, movements.
double _caixaSaldoCalc(const QSqlDatabase &db, int sessaoId, int posto, const QString &abertura,
                       double saldoInicial)
{
    QVariant soma;
    double vendas = 0.0;
    if (db_vendasNumerario(db, posto, abertura, soma) && !soma.isNull())
        vendas = soma.toDouble();
    else
        vendas = db_vendasNumerarioSoTotais(db, posto, abertura);
    return db_centimos((saldoInicial + vendas) + db_movimentosSessao(db, sessaoId));
}

// Greatest-plus-one numbering of a movement; 1 when the query fails.
int db_proximoNumero(QSqlQuery &q)
{
    return q.exec() && q.next() ? q.value(0).toInt() + 1 : 1;
}

int db_proximoLid(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(MAX(lid), 0) FROM caixa"));
    return db_proximoNumero(q);
}

int db_proximoContDoDia(const QSqlDatabase &db, int posto)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(MAX(cont), 0) FROM caixa WHERE posto = ? AND d = ")
              + db_hoje(db));
    q.addBindValue(posto);
    return db_proximoNumero(q);
}

} // namespace

CaixaInfo DatabaseManager::caixaEstado(int posto)
{
    CaixaInfo info;
    QSqlQuery q(m_db);
    const bool preparada =
        q.prepare(QStringLiteral("SELECT s.id, s.data_abertura, s.saldo_inicial, COALESCE(u.nome, '')"
                                 " FROM caixa_sessao s LEFT JOIN utilizadores u ON u.id = s.operador_abertura"
                                 " WHERE s.posto = ? AND s.estado = 'aberta' LIMIT 1"));
    q.addBindValue(posto);
    if (!preparada || !q.exec()) {
        m_ultimoErro = q.lastError().text();
        return info;
    }
    if (!q.next())
        return info;
    info.aberta = true;
    info.sessaoId = q.value(0).toInt();
    info.dataAbertura = db_textoDataHora(q.value(1));
    info.saldoInicial = q.value(2).toDouble();
    info.operador = q.value(3).toString();
    info.saldo = _caixaSaldoCalc(m_db, info.sessaoId, posto, info.dataAbertura, info.saldoInicial);
    return info;
}

int DatabaseManager::caixaSessaoAbertaId(int posto)
{
    QSqlQuery q(m_db);
    const bool preparada =
        q.prepare(QStringLiteral("SELECT id FROM caixa_sessao WHERE posto = ? AND estado = 'aberta' LIMIT 1"));
    q.addBindValue(posto);
    if (!preparada || !q.exec()) {
        m_ultimoErro = q.lastError().text();
        return -1;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

bool DatabaseManager::caixaAbrir(int operador_id, double fundo, QString &erro, int posto)
{
    // An unanswered question about the open session must not let a second one in.
    const int aberta = caixaSessaoAbertaId(posto);
    if (aberta < 0) {
        erro = m_ultimoErro;
        return false;
    }
    if (aberta > 0) {
        erro = t(QStringLiteral("erro.caixa_ja_aberta"));
        return false;
    }
    QSqlQuery q(m_db);
    const bool preparada = q.prepare(QStringLiteral("INSERT INTO caixa_sessao (posto, estado, data_abertura, operador_abertura,"
                             " saldo_inicial, uid) VALUES (?, 'aberta', ")
              + db_agora(m_db) + QStringLiteral(", ?, ?, ?)"));
    q.addBindValue(posto);
    q.addBindValue(operador_id);
    q.addBindValue(db_centimos(std::max(fundo, 0.0)));
    q.addBindValue(db_novoUid());
    if (!preparada || !q.exec()) {
        erro = q.lastError().text();
        return false;
    }
    return true;
}

bool DatabaseManager::caixaMovimento(int operador_id, const QString &tipo, double valor,
                                     const QString &motivo, QString &erro, int posto)
{
    const CaixaInfo info = caixaEstado(posto);
    if (!info.aberta) {
        erro = t(QStringLiteral("erro.caixa_nao_aberta"));
        return false;
    }
    valor = db_centimos(valor);
    if (valor <= 0.0) {
        erro = t(QStringLiteral("caixa.valor_msg"));
        return false;
    }
    if (valor > info.saldo) {
        erro = t(QStringLiteral("erro.valor_superior_saldo"),
                 {{QStringLiteral("valor"), AppFiscal::moeda() + QString::number(info.saldo, 'f', 2)}});
        return false;
    }
    const QString motivoLimpo = motivo.trimmed();
    const QString descricao = (motivoLimpo.isEmpty() ? tipo : motivoLimpo).left(TAMANHO_DESCRICAO);
    const int lid = db_proximoLid(m_db);
    const int cont = db_proximoContDoDia(m_db, posto);

    QSqlQuery q(m_db);
    const bool preparada = q.prepare(QStringLiteral("INSERT INTO caixa (xid, lid, posto, d, cont, mp, h, tm, tipo, doc_mov,"
                             " tipo_doc, numero, operador, sessao_id, descricao, valor, des_info, uid)"
                             " VALUES (?, ?, ?, ")
              + db_hoje(m_db) + QStringLiteral(", ?, 1, ") + db_horaAgora(m_db)
              + QStringLiteral(", 'S', ?, 'M', 0, 0, ?, ?, ?, ?, '', ?)"));
    q.addBindValue(info.sessaoId);
    q.addBindValue(lid);
    q.addBindValue(posto);
    q.addBindValue(cont);
    q.addBindValue(tipo);
    q.addBindValue(operador_id);
    q.addBindValue(info.sessaoId);
    q.addBindValue(descricao);
    q.addBindValue(-valor);
    q.addBindValue(db_novoUid());
    if (!preparada || !q.exec()) {
        erro = q.lastError().text();
        return false;
    }
    return true;
}

bool DatabaseManager::caixaFechar(int operador_id, double saldoContado, bool comContagem, double &esperado,
                                  double &diferenca, QString &erro, int posto)
{
    const CaixaInfo info = caixaEstado(posto);
    if (!info.aberta) {
        erro = t(QStringLiteral("erro.caixa_nao_aberta"));
        return false;
    }
    esperado = info.saldo;
    QVariant contado = db_nulo();
    QVariant diferencaGravada = db_nulo();
    diferenca = 0.0;
    if (comContagem) {
        const double contadoCentimos = db_centimos(saldoContado);
        diferenca = db_centimos(contadoCentimos - esperado);
        contado = contadoCentimos;
        diferencaGravada = diferenca;
    }
    QSqlQuery q(m_db);
    const bool preparada = q.prepare(QStringLiteral("UPDATE caixa_sessao SET estado = 'fechada', data_fecho = ")
              + db_agora(m_db)
              + QStringLiteral(", operador_fecho = ?, saldo_esperado = ?, saldo_contado = ?, diferenca = ?"
                               " WHERE id = ? AND estado = 'aberta'"));
    q.addBindValue(operador_id);
    q.addBindValue(esperado);
    q.addBindValue(contado);
    q.addBindValue(diferencaGravada);
    q.addBindValue(info.sessaoId);
    if (!preparada || !q.exec()) {
        erro = q.lastError().text();
        return false;
    }
    // Someone else closed it in between: this closing did not happen.
    if (q.numRowsAffected() != 1) {
        erro = t(QStringLiteral("erro.caixa_nao_aberta"));
        return false;
    }
    return true;
}

bool DatabaseManager::caixaDatasSessao(int sessaoId, QString &abertura, QString &fecho)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT data_abertura, data_fecho FROM caixa_sessao WHERE id = ?"));
    q.addBindValue(sessaoId);
    if (!q.exec() || !q.next())
        return false;
    abertura = db_textoDataHora(q.value(0));
    fecho = db_textoDataHora(q.value(1));
    return true;
}

// ---- Adapters for a scripted front end ----

bool DatabaseManager::caixaAbertaQml(int posto)
{
    return caixaEstado(posto).aberta;
}

QVariantMap DatabaseManager::caixaEstadoQml(int posto)
{
    const CaixaInfo info = caixaEstado(posto);
    return {{QStringLiteral("aberta"), info.aberta},
            {QStringLiteral("sessao_id"), info.sessaoId},
            {QStringLiteral("data_abertura"), info.dataAbertura},
            {QStringLiteral("operador"), info.operador},
            {QStringLiteral("saldo_inicial"), info.saldoInicial},
            {QStringLiteral("saldo"), info.saldo}};
}

QVariantMap DatabaseManager::caixaAbrirQml(int operador_id, double fundo, int posto)
{
    QString erro;
    const bool ok = caixaAbrir(operador_id, fundo, erro, posto);
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), erro}};
}

QVariantMap DatabaseManager::caixaFecharQml(int operador_id, double saldoContado, bool comContagem, int posto)
{
    QString erro;
    double esperado = 0.0;
    double diferenca = 0.0;
    const bool ok = caixaFechar(operador_id, saldoContado, comContagem, esperado, diferenca, erro, posto);
    if (!ok) {
        esperado = 0.0;
        diferenca = 0.0;
    }
    return {{QStringLiteral("ok"), ok},
            {QStringLiteral("erro"), erro},
            {QStringLiteral("esperado"), esperado},
            {QStringLiteral("diferenca"), diferenca}};
}

QVariantMap DatabaseManager::caixaMovimentoQml(int operador_id, const QString &tipo, double valor,
                                               const QString &motivo, int posto)
{
    QString erro;
    const bool ok = caixaMovimento(operador_id, tipo, valor, motivo, erro, posto);
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), erro}};
}

