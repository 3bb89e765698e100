#include "DatabaseManager.h"

#include "FiscalManager.h"

#include "AppFiscal.h"
#include "DialetoSql.h"
#include "I18n.h"
#include "PrinterManager.h"
#include "Relogio.h"

#include <QDateTime>
#include <QMap>
#include <QSqlError>
#include <cmath>

namespace {

const int METODO_NUMERARIO = 2;
const int TAMANHO_DESCRICAO = 255;

double db_centimos(double valor)
{
    return fis_arredondarCent(valor);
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

void db_resumoTotais(const QSqlDatabase &db, const db_PeriodoCaixa &p, CaixaResumoFecho &r)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(d.tot_liquido), 0), COALESCE(SUM(d.tot_iva), 0),"
                             " COALESCE(SUM(d.tot_valor), 0) FROM docs d")
              + db_filtroDocsPeriodo(db));
    db_ligarPeriodo(q, p, false);
    if (!q.exec() || !q.next())
        return;
    r.nDocs = q.value(0).toInt();
    r.totLiquido = q.value(1).toDouble();
    r.totIva = q.value(2).toDouble();
    r.totValor = q.value(3).toDouble();
}

QList<CaixaPorMetodo> db_resumoPorMetodo(const QSqlDatabase &db, const db_PeriodoCaixa &p)
{
    QList<CaixaPorMetodo> lista;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT pg.metodo_label, COUNT(*), SUM(pg.valor) FROM doc_pagamentos pg"
                             " JOIN docs d ON d.id = pg.doc_id")
              + db_filtroDocsPeriodo(db)
              + QStringLiteral(" GROUP BY pg.metodo_label ORDER BY SUM(pg.valor) DESC, pg.metodo_label"));
    db_ligarPeriodo(q, p, false);
    if (!q.exec())
        return lista;
    while (q.next())
        lista.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toDouble()});
    return lista;
}

// Each of the four VAT slots in turn, merged by rate in ascending order.
QList<CaixaPorIva> db_resumoPorIva(const QSqlDatabase &db, const db_PeriodoCaixa &p)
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
        if (!q.exec())
            continue;
        while (q.next()) {
            const double taxa = q.value(0).toDouble();
            CaixaPorIva &entrada = porTaxa[taxa];
            entrada.taxa = taxa;
            entrada.base += q.value(1).toDouble();
            entrada.iva += q.value(2).toDouble();
        }
    }
    return porTaxa.values();
}

QList<CaixaVendaArtigo> db_resumoArtigos(const QSqlDatabase &db, const db_PeriodoCaixa &p)
{
    QList<CaixaVendaArtigo> lista;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COALESCE(l.codigo, ''), MAX(l.designacao), SUM(l.quantidade), SUM(l.valor)"
                             " FROM doc_linhas l JOIN docs d ON d.id = l.doc_id")
              + db_filtroDocsPeriodo(db)
              + QStringLiteral(" GROUP BY COALESCE(l.codigo, '') ORDER BY SUM(l.valor) DESC, COALESCE(l.codigo, '')"));
    db_ligarPeriodo(q, p, false);
    if (!q.exec())
        return lista;
    while (q.next())
        lista.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    return lista;
}

// A voided document whose lines cannot be read is listed without them.
QList<CaixaAnulacaoLinha> db_linhasDocumento(const QSqlDatabase &db, int docId)
{
    QList<CaixaAnulacaoLinha> linhas;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT codigo, designacao, quantidade, valor FROM doc_linhas"
                             " WHERE doc_id = ? ORDER BY linha_f"));
    q.addBindValue(docId);
    if (!q.exec())
        return linhas;
    while (q.next())
        linhas.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    return linhas;
}

QList<CaixaAnulacao> db_resumoAnulacoes(const QSqlDatabase &db, const db_PeriodoCaixa &p)
{
    QList<CaixaAnulacao> lista;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT d.id, d.doc_type, d.doc_serie, d.h_doc, COALESCE(u.nome, ''), d.numero,"
                             " d.tot_valor FROM docs d LEFT JOIN utilizadores u ON u.id = d.num_operador")
              + db_filtroDocsPeriodo(db) + QStringLiteral(" ORDER BY d.id"));
    db_ligarPeriodo(q, p, true);
    if (!q.exec())
        return lista;
    while (q.next()) {
        CaixaAnulacao a;
        a.id = q.value(0).toInt();
        a.docType = q.value(1).toString();
        a.docSerie = q.value(2).toString();
        a.hDoc = q.value(3).toString();
        a.operador = q.value(4).toString();
        a.numero = q.value(5).toInt();
        a.totValor = q.value(6).toDouble();
        lista.append(a);
    }
    for (CaixaAnulacao &a : lista)
        a.linhas = db_linhasDocumento(db, a.id);
    return lista;
}

// Cancellations carry no terminal: those of every terminal are listed.
QList<CaixaPedidoAnulado> db_resumoPedidosAnulados(const QSqlDatabase &db, const db_PeriodoCaixa &p)
{
    QList<CaixaPedidoAnulado> lista;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT a.mesa_nome, a.designacao, a.codigo, a.criado_em, COALESCE(u.nome, ''), a.qtd"
                             " FROM pedido_anulacoes a LEFT JOIN utilizadores u ON u.id = a.num_operador"
                             " WHERE a.criado_em BETWEEN ? AND ? ORDER BY a.criado_em"));
    q.addBindValue(p.de);
    q.addBindValue(p.ate);
    if (!q.exec())
        return lista;
    while (q.next())
        lista.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toDouble()});
    return lista;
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

CaixaResumoFecho DatabaseManager::caixaResumoFecho(int sessaoId, int posto)
{
    CaixaResumoFecho resumo;
    db_PeriodoCaixa periodo;
    periodo.posto = posto;
    if (!caixaDatasSessao(sessaoId, periodo.de, periodo.ate))
        return resumo;
    // A session still open is summarised up to now.
    if (periodo.ate.isEmpty())
        periodo.ate = Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    db_resumoTotais(m_db, periodo, resumo);
    resumo.porMetodo = db_resumoPorMetodo(m_db, periodo);
    resumo.porIva = db_resumoPorIva(m_db, periodo);
    resumo.vendasArtigos = db_resumoArtigos(m_db, periodo);
    resumo.anulacoes = db_resumoAnulacoes(m_db, periodo);
    resumo.pedidosAnulados = db_resumoPedidosAnulados(m_db, periodo);
    return resumo;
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
    caixaDatasSessao(sessaoId, abertura, fecho);
    const CaixaResumoFecho resumo = caixaResumoFecho(sessaoId, posto);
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

// A period of whole days of one terminal. Split by day, every statement also
// groups by the document date, so the per-day report costs the same few
// statements as one period, whatever the number of days.
struct db_RelPeriodo {
    int posto = 1;
    QString de;
    QString ate;
    bool porDia = false;
};

struct db_RelIva {
    double base = 0.0;
    double valor = 0.0;
};

// One report (the period's, or one day's) while its statements are read.
struct db_RelDia {
    QVariantMap totais;
    QVariantList porMetodo;
    QMap<double, db_RelIva> porTaxa;
    QVariantList vendasArtigos;
    QVariantList vendasOperador;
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

QString db_relColunaDia(const db_RelPeriodo &p)
{
    return p.porDia ? QStringLiteral("d.d_doc") : QStringLiteral("''");
}

// " GROUP BY" over the given columns, led by the day when split by day.
QString db_relAgrupar(const db_RelPeriodo &p, const QString &colunas)
{
    return QStringLiteral(" GROUP BY ") + (p.porDia ? QStringLiteral("d.d_doc, ") : QString()) + colunas;
}

QString db_relOrdenar(const db_RelPeriodo &p, const QString &colunas)
{
    return QStringLiteral(" ORDER BY ") + (p.porDia ? QStringLiteral("d.d_doc, ") : QString()) + colunas;
}

// Documents of the period that count: this terminal, not voided, the joined
// date and time within both ends. The plain date bound lets the index narrow it.
QString db_relFiltro(const QSqlDatabase &db)
{
    return QStringLiteral(" WHERE d.posto = ? AND d.anulado = 0 AND d.d_doc BETWEEN ? AND ? AND ")
           + db_juntarDataHora(db, QStringLiteral("d.d_doc"), QStringLiteral("d.h_doc"))
           + QStringLiteral(" BETWEEN ? AND ?");
}

// Binds the values of one db_relFiltro.
void db_relLigar(QSqlQuery &q, const db_RelPeriodo &p)
{
    q.addBindValue(p.posto);
    q.addBindValue(p.de);
    q.addBindValue(p.ate);
    q.addBindValue(p.de + QStringLiteral(" 00:00:00"));
    q.addBindValue(p.ate + QStringLiteral(" 23:59:59"));
}

// Runs "SELECT <day>, <colunas> <origem> <filter> <resto>" with the period bound.
bool db_relCorrer(QSqlQuery &q, const QSqlDatabase &db, const db_RelPeriodo &p, const QString &colunas,
                  const QString &origem, const QString &resto)
{
    if (!q.prepare(QStringLiteral("SELECT ") + db_relColunaDia(p) + QStringLiteral(", ") + colunas
                   + QLatin1Char(' ') + origem + db_relFiltro(db) + resto))
        return false;
    db_relLigar(q, p);
    return q.exec();
}

// The totals open a day's report: a day without documents gives no row, and
// the lists of days that have none are dropped.
void db_relTotais(const QSqlDatabase &db, const db_RelPeriodo &p, QMap<QString, db_RelDia> &dias)
{
    QSqlQuery q(db);
    if (!db_relCorrer(q, db, p,
                      QStringLiteral("COUNT(*), COALESCE(SUM(d.tot_liquido), 0), COALESCE(SUM(d.tot_iva), 0),"
                                     " COALESCE(SUM(d.tot_valor), 0)"),
                      QStringLiteral("FROM docs d"),
                      p.porDia ? QStringLiteral(" GROUP BY d.d_doc") : QString()))
        return;
    while (q.next()) {
        QVariantMap &totais = dias[q.value(0).toString()].totais;
        totais.insert(QStringLiteral("nDocs"), q.value(1).toInt());
        totais.insert(QStringLiteral("totLiquido"), q.value(2).toDouble());
        totais.insert(QStringLiteral("totIva"), q.value(3).toDouble());
        totais.insert(QStringLiteral("totValor"), q.value(4).toDouble());
    }
}

// The rows of one list statement, each handed with its day's report.
template<typename Linha>
void db_relLinhas(QSqlQuery &q, QMap<QString, db_RelDia> &dias, Linha porLinha)
{
    while (q.next()) {
        const auto dia = dias.find(q.value(0).toString());
        if (dia != dias.end())
            porLinha(*dia);
    }
}

// Payment rows by their label; a document recorded without payment rows
// counts under the label of its own payment code, so the methods add up to
// the period's total.
void db_relPorMetodo(const QSqlDatabase &db, const db_RelPeriodo &p, QMap<QString, db_RelDia> &dias)
{
    const QString filtro = db_relFiltro(db);
    const QString agrupar = p.porDia ? QStringLiteral("dia, metodo") : QStringLiteral("metodo");
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT dia, metodo, COUNT(*), SUM(valor) FROM ("
                                  "SELECT ") + db_relColunaDia(p) + QStringLiteral(" AS dia, pg.metodo_label AS metodo,"
                                  " pg.valor AS valor FROM doc_pagamentos pg JOIN docs d ON d.id = pg.doc_id")
                   + filtro
                   + QStringLiteral(" UNION ALL SELECT ") + db_relColunaDia(p)
                   + QStringLiteral(", CASE d.num_form_pag WHEN 1 THEN 'MB' WHEN 2 THEN 'CASH' WHEN 3 THEN 'MBWAY'"
                                    " WHEN 4 THEN 'OUTROS' ELSE '—' END, d.tot_valor FROM docs d")
                   + filtro
                   + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM doc_pagamentos x WHERE x.doc_id = d.id)"
                                    ") m GROUP BY ") + agrupar
                   + QStringLiteral(" ORDER BY ") + (p.porDia ? QStringLiteral("dia, ") : QString())
                   + QStringLiteral("SUM(valor) DESC, metodo")))
        return;
    db_relLigar(q, p);
    db_relLigar(q, p);
    if (!q.exec())
        return;
    db_relLinhas(q, dias, [&q](db_RelDia &dia) {
        dia.porMetodo.append(QVariantMap{{QStringLiteral("metodo"), q.value(1).toString()},
                                         {QStringLiteral("n"), q.value(2).toInt()},
                                         {QStringLiteral("total"), q.value(3).toDouble()}});
    });
}

// Four VAT slots per document; equal rates of different slots add up.
void db_relPorIva(const QSqlDatabase &db, const db_RelPeriodo &p, QMap<QString, db_RelDia> &dias)
{
    for (int k = 1; k <= 4; ++k) {
        const QString n = QString::number(k);
        QSqlQuery q(db);
        if (!db_relCorrer(q, db, p,
                          QStringLiteral("d.suj_taxa%1, COALESCE(SUM(d.suj_valor%1), 0), COALESCE(SUM(d.suj_iva%1), 0)")
                              .arg(n),
                          QStringLiteral("FROM docs d"),
                          QStringLiteral(" AND d.suj_taxa%1 IS NOT NULL").arg(n)
                              + db_relAgrupar(p, QStringLiteral("d.suj_taxa%1").arg(n))))
            continue;
        db_relLinhas(q, dias, [&q](db_RelDia &dia) {
            db_RelIva &soma = dia.porTaxa[q.value(1).toDouble()];
            soma.base += q.value(2).toDouble();
            soma.valor += q.value(3).toDouble();
        });
    }
}

void db_relArtigos(const QSqlDatabase &db, const db_RelPeriodo &p, QMap<QString, db_RelDia> &dias)
{
    QSqlQuery q(db);
    if (!db_relCorrer(q, db, p,
                      QStringLiteral("COALESCE(l.codigo, ''), MAX(l.designacao), SUM(l.quantidade), SUM(l.valor)"),
                      QStringLiteral("FROM doc_linhas l JOIN docs d ON d.id = l.doc_id"),
                      db_relAgrupar(p, QStringLiteral("COALESCE(l.codigo, '')"))
                          + db_relOrdenar(p, QStringLiteral("SUM(l.valor) DESC, COALESCE(l.codigo, '')"))))
        return;
    db_relLinhas(q, dias, [&q](db_RelDia &dia) {
        dia.vendasArtigos.append(QVariantMap{{QStringLiteral("codigo"), q.value(1).toString()},
                                             {QStringLiteral("designacao"), q.value(2).toString()},
                                             {QStringLiteral("qtd"), q.value(3).toDouble()},
                                             {QStringLiteral("total"), q.value(4).toDouble()}});
    });
}

// Per operator id, so two users of the same name stay apart; a deleted or
// missing operator shows as a dash.
void db_relOperadores(const QSqlDatabase &db, const db_RelPeriodo &p, QMap<QString, db_RelDia> &dias)
{
    QSqlQuery q(db);
    if (!db_relCorrer(q, db, p, QStringLiteral("MAX(u.nome), COUNT(*), SUM(d.tot_valor)"),
                      QStringLiteral("FROM docs d LEFT JOIN utilizadores u ON u.id = d.num_operador"),
                      db_relAgrupar(p, QStringLiteral("d.num_operador"))
                          + db_relOrdenar(p, QStringLiteral("SUM(d.tot_valor) DESC, d.num_operador"))))
        return;
    db_relLinhas(q, dias, [&q](db_RelDia &dia) {
        const QVariant nome = q.value(1);
        dia.vendasOperador.append(
            QVariantMap{{QStringLiteral("operador"), nome.isNull() ? QStringLiteral("—") : nome.toString()},
                        {QStringLiteral("n"), q.value(2).toInt()},
                        {QStringLiteral("total"), q.value(3).toDouble()}});
    });
}

QVariantMap db_relMapa(const db_RelDia &dia)
{
    QVariantList resumoIva;
    for (auto it = dia.porTaxa.constBegin(); it != dia.porTaxa.constEnd(); ++it)
        resumoIva.append(QVariantMap{{QStringLiteral("taxa"), it.key()},
                                     {QStringLiteral("base"), it.value().base},
                                     {QStringLiteral("valor"), it.value().valor}});
    QVariantMap mapa = dia.totais;
    mapa.insert(QStringLiteral("porMetodo"), dia.porMetodo);
    mapa.insert(QStringLiteral("resumoIva"), resumoIva);
    mapa.insert(QStringLiteral("vendasArtigos"), dia.vendasArtigos);
    mapa.insert(QStringLiteral("vendasOperador"), dia.vendasOperador);
    return mapa;
}

// The reports of the period: one under an empty key, or one per day with
// documents under its date.
QMap<QString, db_RelDia> db_relatorios(const QSqlDatabase &db, const db_RelPeriodo &p)
{
    QMap<QString, db_RelDia> dias;
    if (!p.porDia)
        dias.insert(QString(), db_RelDia());
    db_relTotais(db, p, dias);
    db_relPorMetodo(db, p, dias);
    db_relPorIva(db, p, dias);
    db_relArtigos(db, p, dias);
    db_relOperadores(db, p, dias);
    return dias;
}

// What a period without documents reports.
QVariantMap db_relatorioVazio()
{
    db_RelDia vazio;
    vazio.totais = {{QStringLiteral("nDocs"), 0},
                    {QStringLiteral("totLiquido"), 0.0},
                    {QStringLiteral("totIva"), 0.0},
                    {QStringLiteral("totValor"), 0.0}};
    return db_relMapa(vazio);
}

} // namespace

QVariantMap DatabaseManager::relatorioVendasQml(const QString &de, const QString &ate, int posto)
{
    if (!db_relPeriodoValido(de, ate))
        return db_relatorioVazio();
    return db_relMapa(db_relatorios(m_db, {posto, de, ate, false}).value(QString()));
}

QVariantList DatabaseManager::relatorioVendasDiarioQml(const QString &de, const QString &ate, int posto)
{
    QVariantList relatorios;
    if (!db_relPeriodoValido(de, ate))
        return relatorios;
    const QMap<QString, db_RelDia> dias = db_relatorios(m_db, {posto, de, ate, true});
    for (auto it = dias.constBegin(); it != dias.constEnd(); ++it) {
        QVariantMap mapa = db_relMapa(it.value());
        mapa.insert(QStringLiteral("data"), it.key());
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
