/*
 * Fills an SQLite database with a sales history: the catalogue, then day after day of documents
 * with their lines, payments and stock movements. Some tables also get a provisional bill or a
 * cancelled order. Each day gets one cash session, and the last day's session is left open; open
 * accounts come at the end. gerar connects and runs these steps in order, and escreverHistoria
 * drives a Gerador. Gerador prepares its statements once in preparar and keeps running ids,
 * per-series numbers and per-article stock across days. Its generator has a fixed seed, so equal
 * parameters give equal random choices; only the uids vary.
 */
#include "GeradorHistorico.h"

#include "Catalogo.h"
#include "DatabaseManager.h"
#include "FiscalManager.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QUuid>
#include <cmath>

namespace GeradorHistorico {
namespace {
const int LINHAS_POR_DOC = 8;
// Each day adds its full porDia to the running count, so commits happen only at day boundaries,
// once at least this many documents are pending.
const int DOCS_POR_TRANSACAO = 5000;
const int CONTAS_ABERTAS = 50;
// Each session opens with FUNDO_CAIXA and has one SANGRIA withdrawal, so the expected cash is
// FUNDO_CAIXA plus cash sales minus SANGRIA.
const double FUNDO_CAIXA = 100.0;
const double SANGRIA = 50.0;
const QTime PRIMEIRA_VENDA(10, 0);
const int SEGUNDOS_DE_SERVICO = 13 * 3600;     // sales run from 10:00 to 23:00
const int SEGUNDOS_HOJE = 9 * 3600 + 30 * 60;  // today, until 19:30

QString uid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The two-digit year is zero-padded and followed by a fixed suffix: ano % 100 of 7 gives
// "070001A".
QString serieDoAno(int ano)
{
    // As the sale writer names it for terminal 1 of a store without link.
    return QStringLiteral("%1").arg(ano % 100, 2, 10, QLatin1Char('0')) + QStringLiteral("0001A");
}

QString valorTexto(double v)
{
    return QString::number(v, 'f', 2);
}

// The cod is stored as metodo_cod. Cod 2 is the cash payment that dia adds to the session's cash.
struct Pagamento
{
    int cod = 0;
    QString label;
    double valor = 0.0;
};

// A document as the sale writer would have left it.
struct Documento
{
    qint64 id = 0;
    int tipoDoc = 1;
    QString docType;
    QString serie;
    int numero = 0;
    QString data;
    QString hora;
    int operador = 0;
    int mesa = 0;
    QList<int> indices;
    QList<ItemComanda> itens;
    QList<IVALinha> iva;
    double total = 0.0;
    double liquido = 0.0;
    double imposto = 0.0;
    QList<Pagamento> pagamentos;
    double recebido = 0.0;
    int numFormPag = 0;
    QString desFormPag;
    bool anulado = false;
    QString obs;
};

class Gerador
{
public:
    // The fixed seed makes each run draw the same sequence of operators, tables, articles,
    // payments and digests.
    explicit Gerador(const QSqlDatabase &db) : m_db(db), m_rng(20261214) {}

    bool preparar(QString &erro);
    bool dia(const QDate &dia, int nDocs, bool hoje, QString &erro);
    bool fecharStock(QString &erro);
    bool acertarSequenciaContas(QString &erro);
    // Ids start at 1 and rise by one per created document, so the last id equals the number of
    // documents.
    int documentosEscritos() const { return int(m_docId); }

private:
    Documento novoDocumento(const QDate &dia, const QTime &hora);
    void pagar(Documento &d);
    bool escreverDocumento(const Documento &d, QString &erro);
    bool escreverConsulta(Documento &d, QString &erro);
    bool escreverStock(const Documento &d, QString &erro);
    bool escreverAnulacao(const Documento &d, QString &erro);
    bool escreverSessao(const QDate &dia, bool aberta, double numerario, QString &erro);
    // Numbers are counted per series and document type, so invoices (1), receipt invoices (2) and
    // provisional bills (10) each start at 1 within a year's series.
    int proximoNumero(const QString &serie, int tipoDoc) { return ++m_numeros[serie + QString::number(tipoDoc)]; }
    QByteArray digestoAleatorio();
    bool correr(QSqlQuery &q, const QVariantList &valores, QString &erro);

    QSqlDatabase m_db;
    QRandomGenerator m_rng;
    // These statements are prepared once in preparar and rebound for every row. preparar must
    // therefore succeed before dia is called.
    QSqlQuery m_doc{m_db}, m_linha{m_db}, m_pagamento{m_db}, m_stock{m_db}, m_consulta{m_db},
        m_consultaLinha{m_db}, m_docConsulta{m_db}, m_anulacao{m_db}, m_sessao{m_db}, m_caixa{m_db};
    qint64 m_docId = 0;
    qint64 m_consultaId = 0;
    int m_sessaoId = 0;
    // Counts every document with a table, used as the open-account id it was paid from.
    // acertarSequenciaContas later sets the table sequence to this value.
    int m_contaId = 0;
    QHash<QString, int> m_numeros;
    // Holds the running stock per article id, for the stock_antes and stock_depois columns and for
    // fecharStock's final values.
    QHash<int, double> m_stockAtual;
};

// Binds values by position, so the list must follow the placeholder order. On failure, erro gets
// the driver message followed by the query text.
bool Gerador::correr(QSqlQuery &q, const QVariantList &valores, QString &erro)
{
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    if (q.exec())
        return true;
    erro = q.lastError().text() + QStringLiteral(" — ") + q.lastQuery();
    return false;
}

bool Gerador::preparar(QString &erro)
{
    const QList<QPair<QSqlQuery *, QString>> instrucoes{
        {&m_doc, QStringLiteral(
             "INSERT INTO docs (id, tipo_doc, posto, numero, emitido, d_doc, h_doc, d_venc, d_sys, num_operador, "
             "num_cf, nome_cf, contribuinte, num_form_pag, des_form_pag, nr_parcelas, n_dec, tot_material, "
             "tot_desconto, tot_liquido, tot_iva, tot_valor, suj_taxa1, suj_valor1, suj_iva1, suj_taxa2, suj_valor2, "
             "suj_iva2, suj_taxa3, suj_valor3, suj_iva3, suj_taxa4, suj_valor4, suj_iva4, recebido, pago, pendente, "
             "key_bin, key_chrs, key_version, nr_cert, doc_serie, doc_type, atcud, obs, anulado, uid) "
             "VALUES (?, ?, 1, ?, 1, ?, ?, ?, ?, ?, 0, 'Consumidor Final', '999999990', ?, ?, 1, 2, ?, 0, ?, ?, ?, "
             "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 1, 0, ?, ?, ?, ?, ?, ?)")},
        {&m_linha, QStringLiteral(
             "INSERT INTO doc_linhas (doc_id, tipo_doc, posto, numero, linha_f, codigo, designacao, unidade, "
             "quantidade, com_iva, preco_unit, iva, valor, opr) VALUES (?, ?, 1, ?, ?, ?, ?, 'un', ?, 1, ?, ?, ?, 1)")},
        {&m_pagamento, QStringLiteral(
             "INSERT INTO doc_pagamentos (doc_id, metodo_cod, metodo_label, valor, criado_em) VALUES (?, ?, ?, ?, ?)")},
        {&m_stock, QStringLiteral(
             "INSERT INTO stock_movimentos (artigo_id, armazem_id, codigo, designacao, tipo, qtd, stock_antes, "
             "stock_depois, doc_id, doc_type, doc_serie, numero, num_operador, obs, criado_em, uid) "
             "VALUES (?, 1, ?, ?, 'venda', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")},
        {&m_consulta, QStringLiteral(
             "INSERT INTO consultas (id, tipo_doc, doc_type, doc_serie, numero, posto, d_doc, h_doc, d_sys, mesa_id, "
             "mesa_nome, conta_aberta_id, num_operador, tot_liquido, tot_iva, tot_valor, key_bin, key_chrs, "
             "key_version, nr_cert, atcud, consolidada, doc_id_final, uid) "
             "VALUES (?, 10, 'CM', ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?, 1, ?, ?)")},
        {&m_consultaLinha, QStringLiteral(
             "INSERT INTO consulta_linhas (consulta_id, linha_f, codigo, designacao, unidade, quantidade, preco_unit, "
             "iva, valor) VALUES (?, ?, ?, ?, 'UN', ?, ?, ?, ?)")},
        {&m_docConsulta, QStringLiteral(
             "INSERT INTO doc_consultas (doc_id, consulta_id, cm_doc_type, cm_serie, cm_numero, criado_em) "
             "VALUES (?, ?, 'CM', ?, ?, ?)")},
        {&m_anulacao, QStringLiteral(
             "INSERT INTO pedido_anulacoes (mesa_id, mesa_nome, artigo_id, codigo, designacao, seccao, qtd, "
             "num_operador, criado_em, uid) VALUES (?, ?, ?, ?, ?, 'Cozinha', 1, ?, ?, ?)")},
        {&m_sessao, QStringLiteral(
             "INSERT INTO caixa_sessao (id, posto, estado, data_abertura, operador_abertura, saldo_inicial, "
             "data_fecho, operador_fecho, saldo_esperado, saldo_contado, diferenca, uid) "
             "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")},
        {&m_caixa, QStringLiteral(
             "INSERT INTO caixa (xid, lid, posto, d, cont, mp, h, tm, tipo, doc_mov, tipo_doc, numero, operador, "
             "sessao_id, descricao, valor, des_info, uid) "
             "VALUES (?, ?, 1, ?, 1, 1, '16:00:00', 'S', 'Sangria', 'M', 0, 0, ?, ?, 'Sangria', ?, '', ?)")},
    };
    // Stops at the first statement that fails to prepare, naming it in erro.
    for (const auto &[q, sql] : instrucoes) {
        if (!q->prepare(sql)) {
            erro = q->lastError().text() + QStringLiteral(" — ") + sql;
            return false;
        }
    }
    // Only ingredients and articles that take down stock start at STOCK_INICIAL. Any other id that
    // escreverStock touches is created at 0 by operator[].
    for (int i = 1; i <= Catalogo::INGREDIENTES; ++i)
        m_stockAtual.insert(Catalogo::idIngrediente(i), Catalogo::STOCK_INICIAL);
    for (int i = 1; i <= Catalogo::ARTIGOS; ++i) {
        if (Catalogo::artigo(i).baixaStock)
            m_stockAtual.insert(Catalogo::artigo(i).id, Catalogo::STOCK_INICIAL);
    }
    return true;
}

QByteArray Gerador::digestoAleatorio()
{
    // The 20 bytes come from m_rng, not from a system source, so they repeat from run to run.
    QByteArray bytes(20, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(m_rng.bounded(256));
    return bytes;
}

Documento Gerador::novoDocumento(const QDate &dia, const QTime &hora)
{
    // Seven of the ten entries are 1, two are 2 and one is 3, giving quantities of 1, 2 and 3 with
    // 70%, 20% and 10% odds.
    static const double quantidades[] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 3};
    Documento d;
    d.id = ++m_docId;
    d.data = dia.toString(QStringLiteral("yyyy-MM-dd"));
    d.hora = hora.toString(QStringLiteral("HH:mm:ss"));
    d.operador = Catalogo::idOperador(1 + int(m_rng.bounded(Catalogo::OPERADORES)));
    // About 60% of documents get a table from 1 to MESAS. The rest get 0, meaning no table, which
    // skips the bill, the account and the cancellation in dia.
    d.mesa = m_rng.bounded(100) < 60 ? 1 + int(m_rng.bounded(Catalogo::MESAS)) : 0;
    for (int i = 0; i < LINHAS_POR_DOC; ++i) {
        // Articles are drawn from 1 to ARTIGOS with repeats, so a document can list the same
        // article twice.
        const int indice = 1 + int(m_rng.bounded(Catalogo::ARTIGOS));
        d.indices << indice;
        d.itens << Catalogo::linha(indice, quantidades[m_rng.bounded(10)]);
    }
    // The total is summed from the line totals, while the net and the tax come from the VAT
    // summary. Each sum is rounded to cents only after adding.
    d.iva = FiscalManager::calcularIVA(d.itens);
    for (const ItemComanda &item : d.itens)
        d.total += item.total();
    for (const IVALinha &l : d.iva) {
        d.liquido += l.base;
        d.imposto += l.valor;
    }
    d.total = fis_arredondarCent(d.total);
    d.liquido = fis_arredondarCent(d.liquido);
    d.imposto = fis_arredondarCent(d.imposto);
    // A total above 100.00 makes a receipt invoice (FR, type 2); otherwise a simplified invoice
    // (FS, type 1) is made. Each type is numbered separately.
    const bool faturaRecibo = d.total > 100.0;
    d.tipoDoc = faturaRecibo ? 2 : 1;
    d.docType = faturaRecibo ? QStringLiteral("FR") : QStringLiteral("FS");
    d.serie = serieDoAno(dia.year());
    d.numero = proximoNumero(d.serie, d.tipoDoc);
    // About 3 documents in 1000 are marked as cancelled. They are still written, but their cash is
    // not counted in the session.
    d.anulado = m_rng.bounded(1000) < 3;
    pagar(d);
    return d;
}

// Cash, card, phone or other in one part, or card and cash split.
void Gerador::pagar(Documento &d)
{
    // sorte 0–44 pays in cash, 45–79 by card (MB), 80–87 by MBWAY and 88–89 as OUTROS. 90–99
    // splits the total between card and cash.
    const int sorte = int(m_rng.bounded(100));
    if (sorte >= 90) {
        // The card takes half rounded to cents and cash takes the rest, so the two parts always
        // add up to the total: 12.34 gives 6.17 and 6.17.
        const double cartao = fis_arredondarCent(d.total / 2);
        d.pagamentos = {{1, QStringLiteral("MB"), cartao}, {2, QStringLiteral("CASH"), fis_arredondarCent(d.total - cartao)}};
        d.recebido = d.total;
        d.numFormPag = 5;
        d.desFormPag = QStringLiteral("M:|MB %1+CASH %2|R:%3|T:0.00")
                           .arg(valorTexto(cartao), valorTexto(d.pagamentos.last().valor), valorTexto(d.total));
        return;
    }
    const Pagamento p = sorte < 45   ? Pagamento{2, QStringLiteral("CASH"), d.total}
                        : sorte < 80 ? Pagamento{1, QStringLiteral("MB"), d.total}
                        : sorte < 88 ? Pagamento{3, QStringLiteral("MBWAY"), d.total}
                                     : Pagamento{4, QStringLiteral("OUTROS"), d.total};
    d.pagamentos = {p};
    // Cash received is rounded up to the next multiple of 5: a total of 12.34 gives 15.00 received
    // and 2.66 change in T. A total of exactly 15.00 gives no change.
    d.recebido = p.cod == 2 ? std::ceil(d.total / 5.0) * 5.0 : d.total;
    d.numFormPag = p.cod;
    d.desFormPag = QStringLiteral("M:|%1 %2|R:%3|T:%4")
                       .arg(p.label, valorTexto(d.total), valorTexto(d.recebido), valorTexto(d.recebido - d.total));
}

bool Gerador::escreverDocumento(const Documento &d, QString &erro)
{
    const QByteArray digesto = digestoAleatorio();
    // A 20-byte digest encodes to 28 base64 characters, so characters 0, 10 and 20, used for
    // key_chrs below, always exist.
    const QString base64 = QString::fromLatin1(digesto.toBase64());
    QVariantList valores{d.id, d.tipoDoc, d.numero, d.data, d.hora, d.data, d.data, d.operador, d.numFormPag,
                         d.desFormPag, d.liquido, d.liquido, d.imposto, d.total};
    // These are the same four VAT slots as the sale writer's, overwritten in order by the
    // document's VAT summary.
    QList<IVALinha> vagas{{23, 0, 0}, {13, 0, 0}, {6, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < d.iva.size() && i < vagas.size(); ++i)
        vagas[i] = d.iva.at(i);
    for (const IVALinha &v : vagas)
        valores << v.taxa << v.base << v.valor;
    // recebido is bound twice, for the recebido and pago columns.
    valores << d.recebido << d.recebido << digesto
            << QString(base64.at(0)) + base64.at(10) + base64.at(20) + QLatin1Char('0') << d.serie << d.docType
            << QStringLiteral("FA12FA1-%1").arg(d.numero)
            << (d.obs.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(d.obs)) << (d.anulado ? 1 : 0)
            << uid();
    if (!correr(m_doc, valores, erro))
        return false;
    for (int i = 0; i < d.itens.size(); ++i) {
        const ItemComanda &l = d.itens.at(i);
        if (!correr(m_linha, {d.id, d.tipoDoc, d.numero, 5 * (i + 1), l.codigo, l.designacao, l.quantidade, l.precoUnit,
                              l.iva, fis_arredondarCent(l.total())}, erro))
            return false;
    }
    for (const Pagamento &p : d.pagamentos) {
        // Each payment is stamped with the document's own date and time.
        if (!correr(m_pagamento, {d.id, p.cod, p.label, p.valor, d.data + QLatin1Char(' ') + d.hora}, erro))
            return false;
    }
    return true;
}

// The table's provisional bill, printed ten minutes before it was paid.
bool Gerador::escreverConsulta(Documento &d, QString &erro)
{
    const qint64 id = ++m_consultaId;
    const int numero = proximoNumero(d.serie, 10);
    const QString hora = QTime::fromString(d.hora, QStringLiteral("HH:mm:ss")).addSecs(-600).toString(QStringLiteral("HH:mm:ss"));
    const QByteArray digesto = digestoAleatorio();
    if (!correr(m_consulta, {id, d.serie, numero, d.data, hora, d.data, d.mesa, QStringLiteral("Mesa %1").arg(d.mesa),
                             m_contaId, d.operador, d.liquido, d.imposto, d.total, digesto,
                             QString::fromLatin1(digesto.toBase64().left(4)), QStringLiteral("FA12FA1-%1").arg(numero),
                             d.id, uid()}, erro))
        return false;
    for (int i = 0; i < d.itens.size(); ++i) {
        const ItemComanda &l = d.itens.at(i);
        if (!correr(m_consultaLinha, {id, 5 * (i + 1), l.codigo, l.designacao, l.quantidade, l.precoUnit, l.iva,
                                      fis_arredondarCent(l.total())}, erro))
            return false;
    }
    // Once written, the document's obs points back to the bill, and doc_consultas links the two
    // both ways.
    d.obs = QStringLiteral("Orig: ") + fis_refDocumento(QStringLiteral("CM"), d.serie, numero);
    return correr(m_docConsulta, {d.id, id, d.serie, numero, d.data + QLatin1Char(' ') + d.hora}, erro);
}

bool Gerador::escreverStock(const Documento &d, QString &erro)
{
    const QString quando = d.data + QLatin1Char(' ') + d.hora;
    for (int i = 0; i < d.itens.size(); ++i) {
        for (const Catalogo::Movimento &m : Catalogo::movimentosDaLinha(d.itens.at(i), d.indices.at(i))) {
            // Each movement's quantity is added to the running stock exactly as given. The row
            // records the stock before and after, so consecutive movements of one article chain
            // up.
            double &stock = m_stockAtual[m.artigoId];
            const double antes = stock;
            stock += m.qtd;
            if (!correr(m_stock, {m.artigoId, m.codigo, m.designacao, m.qtd, antes, stock, d.id, d.docType, d.serie,
                                  d.numero, d.operador,
                                  m.obs.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(m.obs), quando,
                                  uid()}, erro))
                return false;
        }
    }
    return true;
}

bool Gerador::escreverAnulacao(const Documento &d, QString &erro)
{
    // The cancelled item is always the document's first line, logged as one unit five minutes
    // before the sale.
    const ItemComanda &l = d.itens.first();
    const QString hora = QTime::fromString(d.hora, QStringLiteral("HH:mm:ss")).addSecs(-300).toString(QStringLiteral("HH:mm:ss"));
    return correr(m_anulacao, {d.mesa, QStringLiteral("Mesa %1").arg(d.mesa), l.artigoId, l.codigo, l.designacao,
                               d.operador, d.data + QLatin1Char(' ') + hora, uid()}, erro);
}

bool Gerador::escreverSessao(const QDate &dia, bool aberta, double numerario, QString &erro)
{
    // Today's session is open, so its closing fields are typed NULLs. A closed session counts
    // exactly the expected cash, so the difference is 0. For example, 230.50 in cash sales gives
    // 100 + 230.50 − 50 = 280.50.
    const QString data = dia.toString(QStringLiteral("yyyy-MM-dd"));
    const int operador = Catalogo::idOperador(1);
    const double esperado = fis_arredondarCent(FUNDO_CAIXA + numerario - SANGRIA);
    const QVariant nulo(QMetaType(QMetaType::Double));
    if (!correr(m_sessao, {m_sessaoId, aberta ? QStringLiteral("aberta") : QStringLiteral("fechada"),
                           data + QStringLiteral(" 09:30:00"), operador, FUNDO_CAIXA,
                           aberta ? QVariant(QMetaType(QMetaType::QString)) : QVariant(data + QStringLiteral(" 23:45:00")),
                           aberta ? QVariant(QMetaType(QMetaType::Int)) : QVariant(operador),
                           aberta ? nulo : QVariant(esperado), aberta ? nulo : QVariant(esperado),
                           aberta ? nulo : QVariant(0.0), uid()}, erro))
        return false;
    // The withdrawal row reuses the session id for xid, lid and sessao_id and stores SANGRIA as a
    // negative amount.
    return correr(m_caixa, {m_sessaoId, m_sessaoId, data, operador, m_sessaoId, -SANGRIA, uid()}, erro);
}

bool Gerador::dia(const QDate &dia, int nDocs, bool hoje, QString &erro)
{
    // Each day opens a new session id, shared by its session and withdrawal rows.
    ++m_sessaoId;
    double numerario = 0.0;
    const int segundos = hoje ? SEGUNDOS_HOJE : SEGUNDOS_DE_SERVICO;
    for (int i = 0; i < nDocs; ++i) {
        // Sales are spread evenly from 10:00 with up to 29 seconds of jitter. With 46,800 seconds
        // and 100 documents, document 50 falls at 16:30:00 plus the jitter.
        const QTime hora = PRIMEIRA_VENDA.addSecs(qint64(i) * segundos / nDocs + m_rng.bounded(30));
        Documento d = novoDocumento(dia, hora);
        // The account counter rises for every table document, whether or not a bill is written, so
        // each table sale has its own account id.
        if (d.mesa > 0)
            ++m_contaId;
        if (d.mesa > 0 && m_rng.bounded(100) < 20 && !escreverConsulta(d, erro))
            return false;
        if (!escreverDocumento(d, erro) || !escreverStock(d, erro))
            return false;
        if (d.mesa > 0 && m_rng.bounded(100) < 5 && !escreverAnulacao(d, erro))
            return false;
        if (!d.anulado) {
            // Only the cash parts of payments count, including the cash half of a split, and only
            // on documents that are not cancelled.
            for (const Pagamento &p : d.pagamentos)
                numerario += p.cod == 2 ? p.valor : 0.0;
        }
    }
    return escreverSessao(dia, hoje, numerario, erro);
}

// Writes each tracked article's final running stock to both the article and its warehouse 1 row.
// The hash's iteration order does not matter here.
bool Gerador::fecharStock(QString &erro)
{
    QSqlQuery artigo(m_db);
    QSqlQuery armazem(m_db);
    artigo.prepare(QStringLiteral("UPDATE artigos SET stock = ? WHERE id = ?"));
    armazem.prepare(QStringLiteral("UPDATE stock_armazem SET stock = ? WHERE artigo_id = ? AND armazem_id = 1"));
    for (auto it = m_stockAtual.cbegin(); it != m_stockAtual.cend(); ++it) {
        if (!correr(artigo, {it.value(), it.key()}, erro) || !correr(armazem, {it.value(), it.key()}, erro))
            return false;
    }
    return true;
}

// New accounts follow the ones the history paid.
bool Gerador::acertarSequenciaContas(QString &erro)
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'contas_abertas'"));
    q.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('contas_abertas', ?)"));
    return correr(q, {m_contaId}, erro);
}

bool executar(const QSqlDatabase &db, const QString &sql, QString &erro)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    erro = q.lastError().text() + QStringLiteral(" — ") + sql;
    return false;
}

bool abrirContas(DatabaseManager &dbm, QString &erro)
{
    for (int i = 0; i < CONTAS_ABERTAS; ++i) {
        // Accounts go on tables 1, 3, 5 and so on, cycling through MESAS: i = 3 gives table 7.
        // Each account gets 3 to 6 lines, with quantities alternating between 1 and 2.
        const int mesa = 1 + (i * 2) % Catalogo::MESAS;
        const int conta = dbm.abrirConta(mesa, Catalogo::idOperador(1 + i % Catalogo::OPERADORES), QString());
        QList<ItemComanda> itens;
        double total = 0.0;
        for (int l = 0; l < 3 + i % 4; ++l) {
            itens << Catalogo::linha(1 + (i * 7 + l * 13) % Catalogo::ARTIGOS, 1 + l % 2);
            total += itens.last().total();
        }
        // A non-positive account id or a failed update ends the loop, with erro taken from the
        // manager.
        if (conta <= 0 || !dbm.atualizarConta(conta, itens, fis_arredondarCent(total))) {
            erro = dbm.ultimoErro();
            return false;
        }
    }
    return true;
}

bool escreverHistoria(const QSqlDatabase &db, const Parametros &p, const Progresso &progresso, QString &erro)
{
    Gerador g(db);
    if (!g.preparar(erro))
        return false;
    // The loop runs from inicio to today inclusive, so it covers dias + 1 days. porDia is the
    // rounded-up quotient: 1,000,000 documents over 365 days gives 2,740 per day. Today gets half
    // of that and its session stays open.
    const QDate inicio = p.hoje.addYears(-p.anos);
    const int dias = int(inicio.daysTo(p.hoje));
    const int porDia = (p.documentos + dias - 1) / dias;
    int desdeCommit = 0;
    if (!executar(db, QStringLiteral("BEGIN"), erro))
        return false;
    for (QDate dia = inicio; dia <= p.hoje; dia = dia.addDays(1)) {
        const bool hoje = dia == p.hoje;
        if (!g.dia(dia, hoje ? porDia / 2 : porDia, hoje, erro))
            return false;
        desdeCommit += porDia;
        if (desdeCommit >= DOCS_POR_TRANSACAO) {
            if (!executar(db, QStringLiteral("COMMIT"), erro) || !executar(db, QStringLiteral("BEGIN"), erro))
                return false;
            desdeCommit = 0;
            // Progress is reported only after each commit, with the number of documents created so
            // far.
            if (progresso)
                progresso(g.documentosEscritos());
        }
    }
    // The final stock, the account sequence and the last partial batch of days are committed
    // together in the open transaction.
    return g.fecharStock(erro) && g.acertarSequenciaContas(erro) && executar(db, QStringLiteral("COMMIT"), erro);
}
} // namespace

bool gerar(const QString &caminho, const Parametros &p, const Progresso &progresso, QString &erro)
{
    DatabaseManager dbm;
    if (!dbm.conectarSqlite(caminho)) {
        erro = dbm.ultimoErro();
        return false;
    }
    const QSqlDatabase db = dbm.ligacao();
    // Bulk load: nothing is lost that a new run cannot write again.
    if (!executar(db, QStringLiteral("PRAGMA synchronous = OFF"), erro)
        || !executar(db, QStringLiteral("PRAGMA cache_size = -1000000"), erro)
        || !executar(db, QStringLiteral("BEGIN"), erro) || !Catalogo::criar(db, erro)
        || !executar(db, QStringLiteral("COMMIT"), erro) || !escreverHistoria(db, p, progresso, erro)
        || !abrirContas(dbm, erro))
        return false;
    // A TRUNCATE checkpoint copies the write-ahead log into the database file and empties the log.
    return executar(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), erro);
}

// Returns the date of the session left open, from the first ten characters of data_abertura. An
// invalid QDate is returned when the query fails or no session is open.
QDate diaDeReferencia(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT substr(data_abertura, 1, 10) FROM caixa_sessao WHERE estado = 'aberta' LIMIT 1"))
        || !q.next())
        return {};
    return QDate::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd"));
}
}
