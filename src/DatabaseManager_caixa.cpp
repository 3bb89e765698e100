#include "DatabaseManager.h"

#include "FiscalManager.h"

#include "AppFiscal.h"
#include "ConferenciaNoDisco.h"
#include "ConsultasPreparadas.h"
#include "DialetoSql.h"
#include "FalhaSqlite.h"
#include "I18n.h"
#include "PrinterManager.h"
#include "Relogio.h"
#include "TabelaTextos.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSqlError>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const int METODO_NUMERARIO = 2;
const int TAMANHO_DESCRICAO = 255;

double db_centimos(double valor)
{
    return fis_arredondarCent(valor);
}

// An amount a document's payments could carry, in cents: a NaN would
// otherwise reach the table's NOT NULL rule with the driver's text, and an
// amount of a billion or more would be stored as given.
bool db_montanteAceitavel(double valor)
{
    return fis_valorAceitavel(db_centimos(valor));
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

// The text of a statement that failed, or whose one row could not be read.
QString db_falhaDe(const QSqlQuery &q)
{
    return FalhaSqlite::texto(q.lastError());
}

// Cash part of each document: its cash payment rows when it has any, else its
// total when it was paid in cash alone. False when the statement fails.
bool db_vendasNumerario(const QSqlDatabase &db, int posto, const QString &abertura, QVariant &soma, QString &erro)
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
    if (!q.exec() || !q.next()) {
        erro = db_falhaDe(q);
        return false;
    }
    soma = q.value(0);
    return true;
}

// Fallback that ignores payment rows: totals of the cash-only documents.
bool db_vendasNumerarioSoTotais(const QSqlDatabase &db, int posto, const QString &abertura, double &soma,
                                QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(d.tot_valor), 0) FROM docs d")
              + db_filtroDocsDesde(db, QStringLiteral("d")) + QStringLiteral(" AND d.num_form_pag = ?"));
    db_ligarDesde(q, posto, abertura);
    q.addBindValue(METODO_NUMERARIO);
    if (!q.exec() || !q.next()) {
        erro = db_falhaDe(q);
        return false;
    }
    soma = q.value(0).toDouble();
    return true;
}

// Withdrawals are stored negative, so they lower the sum.
bool db_movimentosSessao(const QSqlDatabase &db, int sessaoId, double &soma, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(valor), 0) FROM caixa"
                             " WHERE sessao_id = ? AND mp = 1 AND tm NOT IN ('A', 'F')"));
    q.addBindValue(sessaoId);
    if (!q.exec() || !q.next()) {
        erro = db_falhaDe(q);
        return false;
    }
    soma = q.value(0).toDouble();
    return true;
}

// Expected cash of a session: float, cash sales since the opening, movements.
// A part that could not be read counts 0, for display; the answer says so,
// with the disk's text, and nothing is stored or refused on such a balance.
// The totals-only fallback stands in for the cash sales on screen only: it
// does not see the payment rows, so a balance from it is not one that was read.
bool _caixaSaldoCalc(const QSqlDatabase &db, int sessaoId, int posto, const QString &abertura,
                     double saldoInicial, double &saldo, QString &erro)
{
    QVariant soma;
    double vendas = 0.0;
    bool lido = db_vendasNumerario(db, posto, abertura, soma, erro);
    if (lido && !soma.isNull())
        vendas = soma.toDouble();
    else if (!db_vendasNumerarioSoTotais(db, posto, abertura, vendas, erro))
        lido = false;
    double movimentos = 0.0;
    if (!db_movimentosSessao(db, sessaoId, movimentos, erro))
        lido = false;
    saldo = db_centimos((saldoInicial + vendas) + movimentos);
    return lido;
}

// Greatest-plus-one numbering of a movement. A number that could not be
// read is no number: 1 would repeat one already given.
bool db_proximoNumero(QSqlQuery &q, int &numero, QString &erro)
{
    if (!q.exec() || !q.next()) {
        erro = db_falhaDe(q);
        return false;
    }
    numero = q.value(0).toInt() + 1;
    return true;
}

bool db_proximoLid(const QSqlDatabase &db, int &lid, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(MAX(lid), 0) FROM caixa"));
    return db_proximoNumero(q, lid, erro);
}

bool db_proximoContDoDia(const QSqlDatabase &db, int posto, int &cont, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(MAX(cont), 0) FROM caixa WHERE posto = ? AND d = ")
              + db_hoje(db));
    q.addBindValue(posto);
    return db_proximoNumero(q, cont, erro);
}

// The till's writes commit as they step: one the disk failed while it wrote
// may stand all the same, and `sql` looks it up on a connection of its own.
bool db_ficouApesarDe(const QSqlDatabase &db, const QSqlQuery &q, const QString &sql, const QVariantList &valores,
                      const QString &erro, bool *incerto)
{
    return ConferenciaNoDisco::podeTerFicado(q.lastError().nativeErrorCode().toInt())
           && ConferenciaNoDisco::gravadoApesarDaFalha(db, sql, valores, erro, incerto);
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
    // A row that could not be read says nothing of the session: not "closed".
    if (!preparada || !q.exec() || (!q.next() && q.lastError().isValid())) {
        m_ultimoErro = info.erro = db_falhaDe(q);
        info.estadoLido = info.saldoLido = false;
        return info;
    }
    if (!q.isValid())
        return info;
    info.aberta = true;
    info.sessaoId = q.value(0).toInt();
    info.dataAbertura = db_textoDataHora(q.value(1));
    info.saldoInicial = q.value(2).toDouble();
    info.operador = q.value(3).toString();
    info.saldoLido = _caixaSaldoCalc(m_db, info.sessaoId, posto, info.dataAbertura, info.saldoInicial, info.saldo,
                                     info.erro);
    if (!info.saldoLido)
        m_ultimoErro = info.erro;
    return info;
}

int DatabaseManager::caixaSessaoAbertaId(int posto)
{
    int id = 0;
    QString erro;
    return caixaSessaoAbertaId(posto, id, erro) ? id : -1;
}

bool DatabaseManager::caixaSessaoAbertaId(int posto, int &id, QString &erro)
{
    QSqlQuery q(m_db);
    const bool preparada =
        q.prepare(QStringLiteral("SELECT id FROM caixa_sessao WHERE posto = ? AND estado = 'aberta' LIMIT 1"));
    q.addBindValue(posto);
    if (!preparada || !q.exec() || (!q.next() && q.lastError().isValid())) {
        m_ultimoErro = erro = db_falhaDe(q);
        return false;
    }
    id = q.isValid() ? q.value(0).toInt() : 0;
    return true;
}

bool DatabaseManager::caixaAbrir(int operador_id, double fundo, QString &erro, int posto, bool *incerto)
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
    if (!db_montanteAceitavel(fundo)) {
        erro = t(QStringLiteral("erro.documento_fora_limites"));
        return false;
    }
    QSqlQuery q(m_db);
    const bool preparada = q.prepare(QStringLiteral("INSERT INTO caixa_sessao (posto, estado, data_abertura, operador_abertura,"
                             " saldo_inicial, uid) VALUES (?, 'aberta', ")
              + db_agora(m_db) + QStringLiteral(", ?, ?, ?)"));
    const QString uid = db_novoUid();
    q.addBindValue(posto);
    q.addBindValue(operador_id);
    q.addBindValue(db_centimos(std::max(fundo, 0.0)));
    q.addBindValue(uid);
    if (!preparada || !q.exec()) {
        erro = FalhaSqlite::texto(q.lastError());
        return preparada
               && db_ficouApesarDe(m_db, q, QStringLiteral("SELECT count(*) FROM caixa_sessao WHERE uid = ?"), {uid},
                                   erro, incerto);
    }
    return true;
}

bool DatabaseManager::caixaMovimento(int operador_id, const QString &tipo, double valor,
                                     const QString &motivo, QString &erro, int posto, bool *incerto)
{
    const CaixaInfo info = caixaEstado(posto);
    // The balance bounds the withdrawal: one that was not read bounds nothing.
    if (!info.estadoLido || !info.saldoLido) {
        erro = info.erro;
        return false;
    }
    if (!info.aberta) {
        erro = t(QStringLiteral("erro.caixa_nao_aberta"));
        return false;
    }
    valor = db_centimos(valor);
    if (valor <= 0.0) {
        erro = t(QStringLiteral("caixa.valor_msg"));
        return false;
    }
    // What a document's payments may carry: a NaN would otherwise reach the
    // table's NOT NULL rule, and a billion or more would pass the balance
    // check after a float as large.
    if (!fis_valorAceitavel(valor)) {
        erro = t(QStringLiteral("erro.documento_fora_limites"));
        return false;
    }
    if (valor > info.saldo) {
        erro = t(QStringLiteral("erro.valor_superior_saldo"),
                 {{QStringLiteral("valor"), AppFiscal::moeda() + QString::number(info.saldo, 'f', 2)}});
        return false;
    }
    const QString motivoLimpo = motivo.trimmed();
    const QString descricao = (motivoLimpo.isEmpty() ? tipo : motivoLimpo).left(TAMANHO_DESCRICAO);
    int lid = 0;
    int cont = 0;
    if (!db_proximoLid(m_db, lid, erro) || !db_proximoContDoDia(m_db, posto, cont, erro))
        return false;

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
    const QString uid = db_novoUid();
    q.addBindValue(uid);
    if (!preparada || !q.exec()) {
        erro = FalhaSqlite::texto(q.lastError());
        return preparada
               && db_ficouApesarDe(m_db, q, QStringLiteral("SELECT count(*) FROM caixa WHERE uid = ?"), {uid}, erro,
                                   incerto);
    }
    return true;
}

bool DatabaseManager::caixaFechar(int operador_id, double saldoContado, bool comContagem, double &esperado,
                                  double &diferenca, QString &erro, int posto, bool *incerto)
{
    const CaixaInfo info = caixaEstado(posto);
    // A closing is stored from figures that were read, or not at all.
    if (!info.estadoLido || !info.saldoLido) {
        erro = info.erro;
        return false;
    }
    if (!info.aberta) {
        erro = t(QStringLiteral("erro.caixa_nao_aberta"));
        return false;
    }
    if (comContagem && !db_montanteAceitavel(saldoContado)) {
        erro = t(QStringLiteral("erro.documento_fora_limites"));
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
        erro = FalhaSqlite::texto(q.lastError());
        return preparada
               && db_ficouApesarDe(m_db, q,
                                   QStringLiteral("SELECT count(*) FROM caixa_sessao WHERE id = ? AND estado = 'fechada'"
                                                  " AND operador_fecho = ?"),
                                   {info.sessaoId, operador_id}, erro, incerto);
    }
    // Someone else closed it in between: this closing did not happen.
    if (q.numRowsAffected() != 1) {
        erro = t(QStringLiteral("erro.caixa_nao_aberta"));
        return false;
    }
    return true;
}

bool DatabaseManager::caixaDatasSessao(int sessaoId, QString &abertura, QString &fecho, QString &erro)
{
    erro.clear();
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT data_abertura, data_fecho FROM caixa_sessao WHERE id = ?"));
    q.addBindValue(sessaoId);
    if (!q.exec() || !q.next()) {
        // Empty only when the row is absent: a failed read is the disk's.
        if (q.lastError().isValid())
            erro = db_falhaDe(q);
        return false;
    }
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

// ---- Closing summary ----

namespace {

const int SLOTS_IVA = 4;

// The period of a session, both ends included, as "yyyy-MM-dd HH:mm:ss".
struct db_PeriodoCaixa {
    int posto = 1;
    QString de;
    QString ate;
};

// Documents of the terminal in the period. The plain `d_doc` range lets the
// date index keep the cost to the period's days.
QString db_filtroDocsPeriodo(const QSqlDatabase &db)
{
    return QStringLiteral(" WHERE d.posto = ? AND d.anulado = ? AND d.d_doc BETWEEN ? AND ? AND ")
           + db_juntarDataHora(db, QStringLiteral("d.d_doc"), QStringLiteral("d.h_doc"))
           + QStringLiteral(" BETWEEN ? AND ?");
}

void db_ligarPeriodo(QSqlQuery &q, const db_PeriodoCaixa &p, bool anulados)
{
    q.addBindValue(p.posto);
    q.addBindValue(anulados ? 1 : 0);
    q.addBindValue(p.de.left(10));
    q.addBindValue(p.ate.left(10));
    q.addBindValue(p.de);
    q.addBindValue(p.ate);
}

// Every read of the summary says whether it read, the disk's text in `erro`.
bool db_resumoTotais(const QSqlDatabase &db, const db_PeriodoCaixa &p, CaixaResumoFecho &r, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(d.tot_liquido), 0), COALESCE(SUM(d.tot_iva), 0),"
                             " COALESCE(SUM(d.tot_valor), 0) FROM docs d")
              + db_filtroDocsPeriodo(db));
    db_ligarPeriodo(q, p, false);
    if (!q.exec() || !q.next()) {
        erro = db_falhaDe(q);
        return false;
    }
    r.nDocs = q.value(0).toInt();
    r.totLiquido = q.value(1).toDouble();
    r.totIva = q.value(2).toDouble();
    r.totValor = q.value(3).toDouble();
    return true;
}

// The rows of a select run to its end; false, with the disk's text, when it
// could not run or stopped on a failure.
template<typename PorLinha>
bool db_lerTodas(QSqlQuery &q, QString &erro, PorLinha porLinha)
{
    if (!q.exec()) {
        erro = db_falhaDe(q);
        return false;
    }
    while (q.next())
        porLinha();
    if (q.lastError().isValid()) {
        erro = db_falhaDe(q);
        return false;
    }
    return true;
}

bool db_resumoPorMetodo(const QSqlDatabase &db, const db_PeriodoCaixa &p, QList<CaixaPorMetodo> &lista,
                        QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg.metodo_label, COUNT(*), SUM(pg.valor) FROM doc_pagamentos pg"
                             " JOIN docs d ON d.id = pg.doc_id")
              + db_filtroDocsPeriodo(db)
              + QStringLiteral(" GROUP BY pg.metodo_label ORDER BY SUM(pg.valor) DESC, pg.metodo_label"));
    db_ligarPeriodo(q, p, false);
    return db_lerTodas(q, erro, [&] { lista.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toDouble()}); });
}

// Each of the four VAT slots in turn, merged by rate in ascending order.
bool db_resumoPorIva(const QSqlDatabase &db, const db_PeriodoCaixa &p, QList<CaixaPorIva> &lista, QString &erro)
{
    QMap<double, CaixaPorIva> porTaxa;
    for (int k = 1; k <= SLOTS_IVA; ++k) {
        const QString n = QString::number(k);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT d.suj_taxa%1, COALESCE(SUM(d.suj_valor%1), 0), COALESCE(SUM(d.suj_iva%1), 0)"
                                 " FROM docs d").arg(n)
                  + db_filtroDocsPeriodo(db)
                  + QStringLiteral(" AND d.suj_taxa%1 IS NOT NULL GROUP BY d.suj_taxa%1").arg(n));
        db_ligarPeriodo(q, p, false);
        const bool lido = db_lerTodas(q, erro, [&] {
            const double taxa = q.value(0).toDouble();
            CaixaPorIva &entrada = porTaxa[taxa];
            entrada.taxa = taxa;
            entrada.base += q.value(1).toDouble();
            entrada.iva += q.value(2).toDouble();
        });
        if (!lido)
            return false;
    }
    lista = porTaxa.values();
    return true;
}

bool db_resumoArtigos(const QSqlDatabase &db, const db_PeriodoCaixa &p, QList<CaixaVendaArtigo> &lista,
                      QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(l.codigo, ''), MAX(l.designacao), SUM(l.quantidade), SUM(l.valor)"
                             " FROM doc_linhas l JOIN docs d ON d.id = l.doc_id")
              + db_filtroDocsPeriodo(db)
              + QStringLiteral(" GROUP BY COALESCE(l.codigo, '') ORDER BY SUM(l.valor) DESC, COALESCE(l.codigo, '')"));
    db_ligarPeriodo(q, p, false);
    return db_lerTodas(q, erro, [&] {
        lista.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    });
}

bool db_linhasDocumento(const QSqlDatabase &db, int docId, QList<CaixaAnulacaoLinha> &linhas, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT codigo, designacao, quantidade, valor FROM doc_linhas"
                             " WHERE doc_id = ? ORDER BY linha_f"));
    q.addBindValue(docId);
    return db_lerTodas(q, erro, [&] {
        linhas.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    });
}

bool db_resumoAnulacoes(const QSqlDatabase &db, const db_PeriodoCaixa &p, QList<CaixaAnulacao> &lista,
                        QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT d.id, d.doc_type, d.doc_serie, d.h_doc, COALESCE(u.nome, ''), d.numero,"
                             " d.tot_valor FROM docs d LEFT JOIN utilizadores u ON u.id = d.num_operador")
              + db_filtroDocsPeriodo(db) + QStringLiteral(" ORDER BY d.id"));
    db_ligarPeriodo(q, p, true);
    const bool lido = db_lerTodas(q, erro, [&] {
        CaixaAnulacao a;
        a.id = q.value(0).toInt();
        a.docType = q.value(1).toString();
        a.docSerie = q.value(2).toString();
        a.hDoc = q.value(3).toString();
        a.operador = q.value(4).toString();
        a.numero = q.value(5).toInt();
        a.totValor = q.value(6).toDouble();
        lista.append(a);
    });
    if (!lido)
        return false;
    for (CaixaAnulacao &a : lista) {
        if (!db_linhasDocumento(db, a.id, a.linhas, erro))
            return false;
    }
    return true;
}

// Cancellations carry no terminal: those of every terminal are listed.
bool db_resumoPedidosAnulados(const QSqlDatabase &db, const db_PeriodoCaixa &p, QList<CaixaPedidoAnulado> &lista,
                              QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT a.mesa_nome, a.designacao, a.codigo, a.criado_em, COALESCE(u.nome, ''), a.qtd"
                             " FROM pedido_anulacoes a LEFT JOIN utilizadores u ON u.id = a.num_operador"
                             " WHERE a.criado_em BETWEEN ? AND ? ORDER BY a.criado_em"));
    q.addBindValue(p.de);
    q.addBindValue(p.ate);
    return db_lerTodas(q, erro, [&] {
        lista.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toDouble()});
    });
}

QString db_caixaReciboLojaNome()
{
    const QString nome = AppFiscal::loja(QStringLiteral("nome"));
    return nome.isEmpty() ? AppFiscal::marca() : nome;
}

QString db_dataHoraRecibo()
{
    return Relogio::agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString db_designacaoOuCodigo(const QString &designacao, const QString &codigo)
{
    return designacao.isEmpty() ? codigo : designacao;
}

QVariantList db_mapasPorMetodo(const QList<CaixaPorMetodo> &lista)
{
    QVariantList mapas;
    for (const CaixaPorMetodo &m : lista)
        mapas.append(QVariantMap{{QStringLiteral("metodo"), m.metodo},
                                 {QStringLiteral("n"), m.n},
                                 {QStringLiteral("total"), m.total}});
    return mapas;
}

QVariantList db_mapasIva(const QList<CaixaPorIva> &lista)
{
    QVariantList mapas;
    for (const CaixaPorIva &i : lista)
        mapas.append(QVariantMap{{QStringLiteral("taxa"), i.taxa},
                                 {QStringLiteral("base"), i.base},
                                 {QStringLiteral("valor"), i.iva}});
    return mapas;
}

QVariantList db_mapasArtigos(const QList<CaixaVendaArtigo> &lista)
{
    QVariantList mapas;
    for (const CaixaVendaArtigo &a : lista)
        mapas.append(QVariantMap{{QStringLiteral("designacao"), db_designacaoOuCodigo(a.designacao, a.codigo)},
                                 {QStringLiteral("qtd"), a.qtd},
                                 {QStringLiteral("total"), a.valor}});
    return mapas;
}

QVariantList db_mapasAnulacoes(const QList<CaixaAnulacao> &lista)
{
    QVariantList mapas;
    for (const CaixaAnulacao &a : lista) {
        QVariantList linhas;
        for (const CaixaAnulacaoLinha &l : a.linhas)
            linhas.append(QVariantMap{{QStringLiteral("designacao"), db_designacaoOuCodigo(l.designacao, l.codigo)},
                                      {QStringLiteral("quantidade"), l.quantidade},
                                      {QStringLiteral("valor"), l.valor}});
        mapas.append(QVariantMap{{QStringLiteral("docType"), a.docType},
                                 {QStringLiteral("docSerie"), a.docSerie},
                                 {QStringLiteral("numero"), a.numero},
                                 {QStringLiteral("hDoc"), a.hDoc.left(5)},
                                 {QStringLiteral("totValor"), a.totValor},
                                 {QStringLiteral("operador"), a.operador},
                                 {QStringLiteral("linhas"), linhas}});
    }
    return mapas;
}

QVariantList db_mapasPedidosAnulados(const QList<CaixaPedidoAnulado> &lista)
{
    QVariantList mapas;
    for (const CaixaPedidoAnulado &a : lista)
        mapas.append(QVariantMap{{QStringLiteral("criadoEm"), a.criadoEm.mid(11, 5)},
                                 {QStringLiteral("mesaNome"), a.mesaNome},
                                 {QStringLiteral("designacao"), db_designacaoOuCodigo(a.designacao, a.codigo)},
                                 {QStringLiteral("qtd"), a.qtd},
                                 {QStringLiteral("operador"), a.operador}});
    return mapas;
}

} // namespace

// A slip is printed from what was read: a summary with a part that could not
// be read is no summary, and `resumo` is left empty.
bool DatabaseManager::caixaResumoFecho(int sessaoId, int posto, CaixaResumoFecho &resumo, QString &erro)
{
    resumo = CaixaResumoFecho();
    db_PeriodoCaixa periodo;
    periodo.posto = posto;
    if (!caixaDatasSessao(sessaoId, periodo.de, periodo.ate, erro))
        return erro.isEmpty(); // a session with no row has the empty summary
    // A session still open is summarised up to now.
    if (periodo.ate.isEmpty())
        periodo.ate = Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    CaixaResumoFecho lido;
    if (!db_resumoTotais(m_db, periodo, lido, erro) || !db_resumoPorMetodo(m_db, periodo, lido.porMetodo, erro)
        || !db_resumoPorIva(m_db, periodo, lido.porIva, erro)
        || !db_resumoArtigos(m_db, periodo, lido.vendasArtigos, erro)
        || !db_resumoAnulacoes(m_db, periodo, lido.anulacoes, erro)
        || !db_resumoPedidosAnulados(m_db, periodo, lido.pedidosAnulados, erro))
        return false;
    resumo = lido;
    return true;
}

QVariantMap DatabaseManager::prepararCaixaReciboAberturaQml(int sessaoId, const QString &operadorNome, double fundo)
{
    return {{QStringLiteral("tipo"), QStringLiteral("abertura")},
            {QStringLiteral("lojaNome"), db_caixaReciboLojaNome()},
            {QStringLiteral("sessaoId"), sessaoId},
            {QStringLiteral("operadorNome"), operadorNome},
            {QStringLiteral("dataHora"), db_dataHoraRecibo()},
            {QStringLiteral("fundo"), fundo}};
}

QVariantMap DatabaseManager::prepararCaixaReciboMovimentoQml(int sessaoId, const QString &tipo,
                                                             const QString &operadorNome, double valor,
                                                             const QString &motivo, double saldoApos)
{
    return {{QStringLiteral("tipo"), QStringLiteral("movimento")},
            {QStringLiteral("lojaNome"), db_caixaReciboLojaNome()},
            {QStringLiteral("sessaoId"), sessaoId},
            {QStringLiteral("tipoMov"), tipo},
            {QStringLiteral("operadorNome"), operadorNome},
            {QStringLiteral("dataHora"), db_dataHoraRecibo()},
            {QStringLiteral("valor"), valor},
            {QStringLiteral("motivo"), motivo},
            {QStringLiteral("saldoApos"), saldoApos}};
}

QVariantMap DatabaseManager::prepararCaixaReciboFechoQml(int sessaoId, const QString &abertaPor,
                                                         const QString &fechadaPor, double saldoEsperado,
                                                         bool comContagem, double saldoContado, double diferenca,
                                                         int posto)
{
    QString abertura;
    QString fecho;
    QString erro;
    CaixaResumoFecho resumo;
    // A slip whose figures could not be read carries the disk's text, not zeros.
    if ((!caixaDatasSessao(sessaoId, abertura, fecho, erro) && !erro.isEmpty())
        || !caixaResumoFecho(sessaoId, posto, resumo, erro))
        return {{QStringLiteral("tipo"), QStringLiteral("fecho")}, {QStringLiteral("erro"), erro}};
    return {{QStringLiteral("tipo"), QStringLiteral("fecho")},
            {QStringLiteral("lojaNome"), db_caixaReciboLojaNome()},
            {QStringLiteral("sessaoId"), sessaoId},
            {QStringLiteral("abertaPor"), abertaPor},
            {QStringLiteral("fechadaPor"), fechadaPor},
            {QStringLiteral("dataAbertura"), abertura},
            {QStringLiteral("dataFecho"), fecho},
            {QStringLiteral("nDocs"), resumo.nDocs},
            {QStringLiteral("totValor"), resumo.totValor},
            {QStringLiteral("saldoEsperado"), saldoEsperado},
            {QStringLiteral("comContagem"), comContagem},
            {QStringLiteral("saldoContado"), saldoContado},
            {QStringLiteral("diferenca"), diferenca},
            {QStringLiteral("porMetodo"), db_mapasPorMetodo(resumo.porMetodo)},
            {QStringLiteral("resumoIva"), db_mapasIva(resumo.porIva)},
            {QStringLiteral("vendasArtigos"), db_mapasArtigos(resumo.vendasArtigos)},
            {QStringLiteral("anulacoes"), db_mapasAnulacoes(resumo.anulacoes)},
            {QStringLiteral("pedidosAnulados"), db_mapasPedidosAnulados(resumo.pedidosAnulados)}};
}

// ---- Sales reports ----

namespace {

// A period of whole days of one terminal, reported whole or day by day.
struct db_RelPeriodo {
    int posto = 1;
    QString de;
    QString ate;
    bool porDia = false;
};

struct db_RelSoma {
    int numero = 0;   // of its key, over the period
    int n = 0;
    double total = 0.0;
};

struct db_RelIva {
    double taxa = 0.0;
    double base = 0.0;
    double valor = 0.0;
};

struct db_RelArtigo {
    int numero = 0;        // of its code, over the period
    int designacao = -1;   // the greatest, in SQLite's text order; -1 while none
    double qtd = 0.0;
    double total = 0.0;
};

// A document without an operator: one group of its own, apart from every user id.
const qint64 SEM_OPERADOR = std::numeric_limits<qint64>::min();

// The numbers a report's groups are kept under: each text or operator met
// over the period gets the next one.
struct db_RelChaves {
    TabelaTextos codigos;
    TabelaTextos designacoes;
    TabelaTextos rotulos;
    QHash<qint64, int> operadorPorId;
    std::vector<qint64> operadores;   // ids by number

    int operador(qint64 id)
    {
        const auto it = operadorPorId.constFind(id);
        if (it != operadorPorId.cend())
            return *it;
        operadores.push_back(id);
        return *operadorPorId.insert(id, int(operadores.size() - 1));
    }
};

// A day's groups of one list, in the order first met, each under the number
// of its key: a day holds its own groups only, however many keys the period
// has. Rows come document after document, and documents day after day: a
// day's groups are searched only when its rows come again after another
// day's, and from then on by this number -> place in `grupos`.
template<typename Grupo>
struct db_RelGrupos {
    std::vector<Grupo> grupos;
    bool deixado = false;
    QHash<int, int> posicoes;

    // The place of the number's group, made when new, for a number last
    // added to another day: unless this day was left and come back to, the
    // number has no group here yet.
    int posicao(int numero)
    {
        if (!deixado)
            return novo(numero);
        if (posicoes.isEmpty()) {
            for (size_t i = 0; i < grupos.size(); ++i)
                posicoes.insert(grupos[i].numero, int(i));
        }
        const auto it = posicoes.constFind(numero);
        return it != posicoes.cend() ? *it : novo(numero);
    }

    void limpar()
    {
        grupos.clear();
        posicoes.clear();
    }

private:
    int novo(int numero)
    {
        Grupo grupo;
        grupo.numero = numero;
        grupos.push_back(grupo);
        if (deixado)
            posicoes.insert(numero, int(grupos.size() - 1));
        return int(grupos.size() - 1);
    }
};

// The groups of one list over a pass of rows: where each number's group was
// added to last is kept, so a key met again on the same day finds its group
// without a search, and a day this pass leaves is marked left.
template<typename Grupo>
class db_RelUltimos
{
public:
    Grupo &grupo(db_RelGrupos<Grupo> &dia, int numero)
    {
        if (&dia != m_atual) {
            if (m_atual)
                m_atual->deixado = true;
            m_atual = &dia;
        }
        if (size_t(numero) >= m_ultimos.size())
            m_ultimos.resize(size_t(numero) + 1);
        Ultimo &ultimo = m_ultimos[size_t(numero)];
        if (ultimo.dia != &dia)
            ultimo = {&dia, dia.posicao(numero)};
        return dia.grupos[size_t(ultimo.posicao)];
    }

private:
    struct Ultimo {
        db_RelGrupos<Grupo> *dia = nullptr;
        int posicao = 0;
    };
    std::vector<Ultimo> m_ultimos;   // by number
    db_RelGrupos<Grupo> *m_atual = nullptr;
};

// One report (the period's, or one day's) while its rows are added up. SQLite
// groups by sorting every row, a year's million lines included; these groups
// are kept by the numbers of their keys instead, and each list is ordered
// once at the end.
struct db_RelDia {
    bool comTotais = false;
    int nDocs = 0;
    double totLiquido = 0.0;
    double totIva = 0.0;
    double totValor = 0.0;
    db_RelGrupos<db_RelSoma> porMetodo;    // by label
    std::vector<db_RelIva> porTaxa;        // in the order first met: a few rates
    db_RelGrupos<db_RelArtigo> artigos;    // by code
    db_RelGrupos<db_RelSoma> operadores;   // by operator

    // Equal rates of different slots add up.
    db_RelIva &iva(double taxa)
    {
        for (db_RelIva &i : porTaxa) {
            if (i.taxa == taxa)
                return i;
        }
        porTaxa.push_back({taxa, 0.0, 0.0});
        return porTaxa.back();
    }
};

// Dates of a report must be "yyyy-MM-dd"; anything else is an invalid date.
QDate db_relData(const QString &texto)
{
    const QString formato = QStringLiteral("yyyy-MM-dd");
    const QDate data = QDate::fromString(texto, formato);
    return data.isValid() && data.toString(formato) == texto ? data : QDate();
}

bool db_relPeriodoValido(const QString &de, const QString &ate)
{
    const QDate inicio = db_relData(de);
    const QDate fim = db_relData(ate);
    return inicio.isValid() && fim.isValid() && inicio <= fim;
}

// Documents that count: this terminal, not voided, the joined date and time
// within both ends. The plain date range lets the index narrow the search. A
// date after the first day's start and before the last day is inside whatever
// its time, so the joined text is built only for the two end days.
QString db_relFiltro(const QSqlDatabase &db)
{
    return QStringLiteral(" WHERE d.posto = ? AND d.anulado = 0 AND d.d_doc BETWEEN ? AND ?"
                          " AND (d.d_doc > ? AND d.d_doc < ? AND d.h_doc IS NOT NULL OR ")
           + db_juntarDataHora(db, QStringLiteral("d.d_doc"), QStringLiteral("d.h_doc"))
           + QStringLiteral(" BETWEEN ? AND ?)");
}

QVariantList db_relValores(const db_RelPeriodo &p)
{
    const QString inicio = p.de + QStringLiteral(" 00:00:00");
    return {p.posto, p.de, p.ate, inicio, p.ate, inicio, p.ate + QStringLiteral(" 23:59:59")};
}

// Whether a select ran and every one of its rows was read; `erro` gets the
// failure (that of running it, or of the row it stopped on) when not.
bool db_relLidas(const LinhasLidas &linha, const QString &erroAoCorrer, QString &erro)
{
    if (linha.ok() && !linha.falhou())
        return true;
    erro = linha.ok() ? linha.erro() : erroAoCorrer;
    return false;
}

// A document that counts, as the reads of its payments and lines need it.
struct db_RelDoc {
    qint64 id = 0;
    db_RelDia *dia = nullptr;
    int formaPagamento = 0;   // its payment code when it is 1 to 4, else 0
    double totValor = 0.0;
    bool comPagamentos = false;
};

// The documents that count, in ascending id.
using db_RelDocs = std::vector<db_RelDoc>;

// The labels of the payment codes of a document without payment rows.
const char *const ROTULOS_FORMA_PAGAMENTO[] = {"—", "MB", "CASH", "MBWAY", "OUTROS"};

// The report each document adds to: that of its day (the date in column 1),
// or the period's. Documents come day after day, so a day is looked up once
// per run of them.
class db_RelDias
{
public:
    db_RelDias(QMap<QString, db_RelDia> &dias, bool porDia) : m_dias(dias), m_porDia(porDia) {}

    db_RelDia *de(const LinhasLidas &linha)
    {
        const QByteArray dia = m_porDia ? linha.texto(1) : QByteArray();
        if (!m_atual || dia != m_ultimo) {
            m_ultimo = QByteArray(dia.constData(), dia.size());
            m_atual = &m_dias[QString::fromUtf8(m_ultimo)];
        }
        return m_atual;
    }

private:
    QMap<QString, db_RelDia> &m_dias;
    bool m_porDia;
    QByteArray m_ultimo;
    db_RelDia *m_atual = nullptr;
};

// The documents that count, each under its day's report, in one pass over
// them. With `figuras` the pass also adds up the totals, the four VAT slots
// and the operators; the totals open each day's report, and a period always
// has them, 0 without documents.
bool db_relDocumentos(ConsultasPreparadas &consultas, const db_RelPeriodo &p, bool figuras,
                      QMap<QString, db_RelDia> &dias, db_RelDocs &docs, db_RelChaves &chaves, QString &erro)
{
    QString colunas = QStringLiteral("d.id, d.d_doc, CASE d.num_form_pag WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 3"
                                     " WHEN 4 THEN 4 ELSE 0 END, d.tot_valor");
    if (figuras)
        colunas += QStringLiteral(", d.tot_liquido, d.tot_iva, d.num_operador,"
                                  " d.suj_taxa1, d.suj_valor1, d.suj_iva1, d.suj_taxa2, d.suj_valor2, d.suj_iva2,"
                                  " d.suj_taxa3, d.suj_valor3, d.suj_iva3, d.suj_taxa4, d.suj_valor4, d.suj_iva4");
    dias.clear();
    docs.clear();
    if (!p.porDia)
        dias.insert(QString(), db_RelDia());
    db_RelDias porDia(dias, p.porDia);
    db_RelUltimos<db_RelSoma> operadores;
    QString erroAoCorrer;
    LinhasLidas linha = consultas.ler(QStringLiteral("SELECT ") + colunas + QStringLiteral(" FROM docs d")
                                          + db_relFiltro(consultas.ligacao()),
                                      db_relValores(p), erroAoCorrer);
    while (linha.proxima()) {
        db_RelDia &dia = *porDia.de(linha);
        const double totValor = linha.numero(3);
        docs.push_back({linha.inteiro(0), &dia, int(linha.inteiro(2)), totValor, false});
        if (!figuras)
            continue;
        ++dia.nDocs;
        dia.totLiquido += linha.numero(4);
        dia.totIva += linha.numero(5);
        dia.totValor += totValor;
        db_RelSoma &operador =
            operadores.grupo(dia.operadores, chaves.operador(linha.nulo(6) ? SEM_OPERADOR : linha.inteiro(6)));
        ++operador.n;
        operador.total += totValor;
        for (int taxa = 7; taxa < 19; taxa += 3) {
            if (linha.nulo(taxa))
                continue;
            db_RelIva &iva = dia.iva(linha.numero(taxa));
            iva.base += linha.numero(taxa + 1);
            iva.valor += linha.numero(taxa + 2);
        }
    }
    if (!db_relLidas(linha, erroAoCorrer, erro)) {
        dias.clear();
        docs.clear();
        return false;
    }
    for (db_RelDia &dia : dias)
        dia.comTotais = figuras;
    // Read by date and time, documents mostly come in id order already.
    const auto antes = [](const db_RelDoc &a, const db_RelDoc &b) { return a.id < b.id; };
    if (!std::is_sorted(docs.begin(), docs.end(), antes))
        std::sort(docs.begin(), docs.end(), antes);
    return true;
}

// The documents' ids as ranges to read their rows from: ids closer than this
// share a range, and the rows of the documents between them that do not count
// are passed over.
const qint64 SALTO_NUMA_FAIXA = 64;

QList<QPair<qint64, qint64>> db_relFaixas(const db_RelDocs &docs)
{
    QList<QPair<qint64, qint64>> faixas;
    for (const db_RelDoc &doc : docs) {
        if (faixas.isEmpty() || doc.id - faixas.last().second > SALTO_NUMA_FAIXA)
            faixas.append({doc.id, doc.id});
        else
            faixas.last().second = doc.id;
    }
    return faixas;
}

// Hands each row of `sql` to the document it belongs to, when that document
// counts. The statement reads one range of document ids at a time (two bound
// values) in ascending id (column 0): a range scan of the index instead of a
// look-up per document, and the rows meet the documents in order.
template<typename PorLinha>
bool db_relPorDocumento(ConsultasPreparadas &consultas, const QString &sql, db_RelDocs &docs, PorLinha porLinha,
                        QString &erro)
{
    size_t i = 0;
    for (const auto &[de, ate] : db_relFaixas(docs)) {
        QString erroAoCorrer;
        LinhasLidas linha = consultas.ler(sql, {de, ate}, erroAoCorrer);
        while (linha.proxima()) {
            const qint64 id = linha.inteiro(0);
            while (i < docs.size() && docs[i].id < id)
                ++i;
            if (i < docs.size() && docs[i].id == id)
                porLinha(docs[i], linha);
        }
        if (!db_relLidas(linha, erroAoCorrer, erro))
            return false;
    }
    return true;
}

// Payment rows by their label; a document recorded without payment rows
// counts under the label of its own payment code, so the methods add up to
// the period's total.
bool db_relPagamentos(ConsultasPreparadas &consultas, db_RelDocs &docs, TabelaTextos &rotulos, QString &erro)
{
    db_RelUltimos<db_RelSoma> metodos;
    const bool lidos = db_relPorDocumento(
        consultas,
        QStringLiteral("SELECT doc_id, metodo_label, valor FROM doc_pagamentos WHERE doc_id BETWEEN ? AND ?"
                       " ORDER BY doc_id"),
        docs, [&rotulos, &metodos](db_RelDoc &doc, const LinhasLidas &linha) {
            doc.comPagamentos = true;
            db_RelSoma &metodo = metodos.grupo(doc.dia->porMetodo, rotulos.id(linha.texto(1)));
            ++metodo.n;
            metodo.total += linha.numero(2);
        },
        erro);
    if (!lidos)
        return false;
    for (const db_RelDoc &doc : docs) {
        if (doc.comPagamentos)
            continue;
        db_RelSoma &metodo =
            metodos.grupo(doc.dia->porMetodo, rotulos.id(QByteArrayView(ROTULOS_FORMA_PAGAMENTO[doc.formaPagamento])));
        ++metodo.n;
        metodo.total += doc.totValor;
    }
    return true;
}

// Lines by code (lines without one form one group), with the greatest
// designation among them.
bool db_relArtigos(ConsultasPreparadas &consultas, db_RelDocs &docs, db_RelChaves &chaves, QString &erro)
{
    db_RelUltimos<db_RelArtigo> artigos;
    return db_relPorDocumento(
        consultas,
        QStringLiteral("SELECT doc_id, codigo, designacao, quantidade, valor FROM doc_linhas"
                       " WHERE doc_id BETWEEN ? AND ? ORDER BY doc_id"),
        docs, [&chaves, &artigos](db_RelDoc &doc, const LinhasLidas &linha) {
            db_RelArtigo &artigo = artigos.grupo(doc.dia->artigos, chaves.codigos.id(linha.texto(1)));
            artigo.qtd += linha.numero(3);
            artigo.total += linha.numero(4);
            // A null text has no data; an empty one has.
            const QByteArray designacao = linha.texto(2);
            if (designacao.isNull() && linha.nulo(2))
                return;
            if (artigo.designacao < 0 || chaves.designacoes.bytes(artigo.designacao) < designacao)
                artigo.designacao = chaves.designacoes.id(designacao);
        },
        erro);
}

// Operator names by id, for the per-operator list: those read before a
// failure, which makes the others dashes on screen only.
bool db_relNomesOperadores(ConsultasPreparadas &consultas, QHash<qint64, QString> &nomes, QString &erro)
{
    QString erroAoCorrer;
    LinhasLidas linha = consultas.ler(QStringLiteral("SELECT id, nome FROM utilizadores"), {}, erroAoCorrer);
    while (linha.proxima()) {
        if (!linha.nulo(1))
            nomes.insert(linha.inteiro(0), linha.valor(1).toString());
    }
    return db_relLidas(linha, erroAoCorrer, erro);
}

// A group of a list as it is ordered: its sum in cents, then its key.
template<typename Grupo>
struct db_RelOrdem {
    qint64 centimos = 0;
    int numero = 0;
    const Grupo *grupo = nullptr;
};

// The groups of one list, largest sum first; sums equal to the cent in the
// order of their keys (`antes`, on their numbers).
template<typename Grupo, typename Antes>
std::vector<db_RelOrdem<Grupo>> db_relOrdenados(const db_RelGrupos<Grupo> &lista, Antes antes)
{
    std::vector<db_RelOrdem<Grupo>> ordenados;
    ordenados.reserve(lista.grupos.size());
    for (const Grupo &g : lista.grupos)
        ordenados.push_back({qRound64(g.total * 100.0), g.numero, &g});
    std::sort(ordenados.begin(), ordenados.end(), [&antes](const auto &a, const auto &b) {
        return a.centimos != b.centimos ? a.centimos > b.centimos : antes(a.numero, b.numero);
    });
    return ordenados;
}

// A day's report as the callers get it: lists ordered, texts converted once
// for every day that shares them.
RelatorioVendas db_relRegisto(const db_RelDia &dia, const QHash<qint64, QString> &nomes, db_RelChaves &chaves)
{
    const auto textoAntes = [](const TabelaTextos &textos) {
        return [&textos](int a, int b) { return textos.bytes(a) < textos.bytes(b); };
    };
    RelatorioVendas r;
    r.comTotais = dia.comTotais;
    r.nDocs = dia.nDocs;
    r.totLiquido = dia.totLiquido;
    r.totIva = dia.totIva;
    r.totValor = dia.totValor;
    for (const auto &m : db_relOrdenados(dia.porMetodo, textoAntes(chaves.rotulos)))
        r.porMetodo.append({chaves.rotulos.texto(m.numero), m.grupo->n, m.grupo->total});
    std::vector<const db_RelIva *> taxas;
    taxas.reserve(dia.porTaxa.size());
    for (const db_RelIva &i : dia.porTaxa)
        taxas.push_back(&i);
    std::sort(taxas.begin(), taxas.end(), [](const db_RelIva *a, const db_RelIva *b) { return a->taxa < b->taxa; });
    r.resumoIva.reserve(qsizetype(taxas.size()));
    for (const db_RelIva *i : taxas)
        r.resumoIva.append({i->taxa, i->base, i->valor});
    const auto artigos = db_relOrdenados(dia.artigos, textoAntes(chaves.codigos));
    r.vendasArtigos.reserve(qsizetype(artigos.size()));
    for (const auto &a : artigos)
        r.vendasArtigos.append({chaves.codigos.texto(a.numero),
                                a.grupo->designacao < 0 ? QString() : chaves.designacoes.texto(a.grupo->designacao),
                                a.grupo->qtd, a.grupo->total});
    // Per operator id, so two users of the same name stay apart; a deleted or
    // missing operator shows as a dash.
    const auto idAntes = [&chaves](int a, int b) {
        return chaves.operadores[size_t(a)] < chaves.operadores[size_t(b)];
    };
    for (const auto &o : db_relOrdenados(dia.operadores, idAntes))
        r.vendasOperador.append(
            {nomes.value(chaves.operadores[size_t(o.numero)], QStringLiteral("—")), o.grupo->n, o.grupo->total});
    return r;
}

// The reports of the period: one under an empty key, or one per day with
// documents under its date. Three reads whatever the number of days: the
// documents, then their payments and their lines by ranges of ids. A read
// that fails leaves its figures out: the totals (and with them the days and
// the lists they hold), or its list. False, with the first failure in
// `erro`, when any read failed.
bool db_relatorios(ConsultasPreparadas &consultas, const db_RelPeriodo &p, db_RelChaves &chaves,
                   QMap<QString, db_RelDia> &dias, QString &erro)
{
    db_RelDocs docs;
    bool lido = true;
    QString falha;
    const auto falhou = [&] {
        if (lido)
            erro = falha;
        lido = false;
    };
    if (!db_relDocumentos(consultas, p, true, dias, docs, chaves, falha)) {
        falhou();
        // A period still lists its payments and items.
        if (p.porDia || !db_relDocumentos(consultas, p, false, dias, docs, chaves, falha)) {
            dias.clear();
            if (!p.porDia)
                dias.insert(QString(), db_RelDia());
            return false;
        }
    }
    if (!db_relPagamentos(consultas, docs, chaves.rotulos, falha)) {
        falhou();
        for (db_RelDia &dia : dias)
            dia.porMetodo.limpar();
    }
    if (!db_relArtigos(consultas, docs, chaves, falha)) {
        falhou();
        for (db_RelDia &dia : dias)
            dia.artigos.limpar();
    }
    return lido;
}

// The map of the scripted front end: the totals only when they were read.
QVariantMap db_relMapa(const RelatorioVendas &r)
{
    QVariantMap mapa;
    if (r.comTotais) {
        mapa.insert(QStringLiteral("nDocs"), r.nDocs);
        mapa.insert(QStringLiteral("totLiquido"), r.totLiquido);
        mapa.insert(QStringLiteral("totIva"), r.totIva);
        mapa.insert(QStringLiteral("totValor"), r.totValor);
    }
    QVariantList porMetodo;
    porMetodo.reserve(r.porMetodo.size());
    for (const CaixaPorMetodo &m : r.porMetodo)
        porMetodo.append(QVariantMap{{QStringLiteral("metodo"), m.metodo},
                                     {QStringLiteral("n"), m.n},
                                     {QStringLiteral("total"), m.total}});
    QVariantList resumoIva;
    resumoIva.reserve(r.resumoIva.size());
    for (const CaixaPorIva &i : r.resumoIva)
        resumoIva.append(QVariantMap{{QStringLiteral("taxa"), i.taxa},
                                     {QStringLiteral("base"), i.base},
                                     {QStringLiteral("valor"), i.iva}});
    QVariantList artigos;
    artigos.reserve(r.vendasArtigos.size());
    for (const CaixaVendaArtigo &a : r.vendasArtigos)
        artigos.append(QVariantMap{{QStringLiteral("codigo"), a.codigo},
                                   {QStringLiteral("designacao"), a.designacao},
                                   {QStringLiteral("qtd"), a.qtd},
                                   {QStringLiteral("total"), a.valor}});
    QVariantList operadores;
    operadores.reserve(r.vendasOperador.size());
    for (const RelatorioPorOperador &o : r.vendasOperador)
        operadores.append(QVariantMap{{QStringLiteral("operador"), o.operador},
                                      {QStringLiteral("n"), o.n},
                                      {QStringLiteral("total"), o.total}});
    mapa.insert(QStringLiteral("porMetodo"), porMetodo);
    mapa.insert(QStringLiteral("resumoIva"), resumoIva);
    mapa.insert(QStringLiteral("vendasArtigos"), artigos);
    mapa.insert(QStringLiteral("vendasOperador"), operadores);
    return mapa;
}

} // namespace

// A period without documents still reports its zero totals.
RelatorioVendas DatabaseManager::relatorioVendas(const QString &de, const QString &ate, int posto)
{
    RelatorioVendas relatorio;
    QString erro;
    relatorioVendas(de, ate, posto, relatorio, erro);
    return relatorio;
}

bool DatabaseManager::relatorioVendas(const QString &de, const QString &ate, int posto, RelatorioVendas &relatorio,
                                      QString &erro)
{
    db_RelChaves chaves;
    if (!db_relPeriodoValido(de, ate)) {
        db_RelDia vazio;
        vazio.comTotais = true;
        relatorio = db_relRegisto(vazio, {}, chaves);
        return true;
    }
    QMap<QString, db_RelDia> dias;
    QHash<qint64, QString> nomes;
    QString falhaDosNomes; // the first failure is the one told
    const bool lido = db_relatorios(preparadas(), {posto, de, ate, false}, chaves, dias, erro);
    const bool nomesLidos = db_relNomesOperadores(preparadas(), nomes, lido ? erro : falhaDosNomes);
    relatorio = db_relRegisto(dias.value(QString()), nomes, chaves);
    return lido && nomesLidos;
}

QList<RelatorioVendas> DatabaseManager::relatorioVendasDiario(const QString &de, const QString &ate, int posto)
{
    QList<RelatorioVendas> relatorios;
    QString erro;
    relatorioVendasDiario(de, ate, posto, relatorios, erro);
    return relatorios;
}

bool DatabaseManager::relatorioVendasDiario(const QString &de, const QString &ate, int posto,
                                            QList<RelatorioVendas> &relatorios, QString &erro)
{
    relatorios.clear();
    if (!db_relPeriodoValido(de, ate))
        return true;
    db_RelChaves chaves;
    QMap<QString, db_RelDia> dias;
    QHash<qint64, QString> nomes;
    QString falhaDosNomes; // the first failure is the one told
    const bool lido = db_relatorios(preparadas(), {posto, de, ate, true}, chaves, dias, erro);
    const bool nomesLidos = db_relNomesOperadores(preparadas(), nomes, lido ? erro : falhaDosNomes);
    relatorios.reserve(dias.size());
    for (auto it = dias.constBegin(); it != dias.constEnd(); ++it) {
        relatorios.append(db_relRegisto(it.value(), nomes, chaves));
        relatorios.last().data = it.key();
    }
    return lido && nomesLidos;
}

QVariantMap DatabaseManager::relatorioVendasQml(const QString &de, const QString &ate, int posto)
{
    return db_relMapa(relatorioVendas(de, ate, posto));
}

QVariantList DatabaseManager::relatorioVendasDiarioQml(const QString &de, const QString &ate, int posto)
{
    QVariantList relatorios;
    for (const RelatorioVendas &dia : relatorioVendasDiario(de, ate, posto)) {
        QVariantMap mapa = db_relMapa(dia);
        mapa.insert(QStringLiteral("data"), dia.data);
        relatorios.append(mapa);
    }
    return relatorios;
}

QVariantMap DatabaseManager::imprimirTextoQml(const QString &destino, const QString &texto)
{
    QString erro;
    const bool ok = PrinterManager::imprimirTexto(destino, texto, erro);
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), ok ? QString() : erro}};
}
