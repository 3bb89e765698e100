/*
 * Serves the dining-room screens: active tables with their open-account totals, the sellable
 * catalogue and its families, open accounts, and orders sent to production. Each open account
 * keeps its item list as JSON text. Catalogue and routes are read through LeituraDireta on
 * SQLite's own API when the connection yields a sqlite3 handle, and through QSqlQuery otherwise;
 * both paths feed the same row templates. The two-argument readers report errors through an out
 * string and drop partial catalogues and routes, while the one-argument forms discard that string.
 * Sending an order compares the lines with the table's sent record, saves the new record and
 * cancellations in one transaction, then prints.
 */
#include "DatabaseManager.h"

#include "DialetoSql.h"
#include "EnvioProducao.h"
#include "FalhaSqlite.h"
#include "I18n.h"
#include "LeituraDireta.h"
#include "PastaImagens.h"
#include "Transacao.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QUrl>

#include <algorithm>

namespace {

// ---- Open-account item list (JSON) ----

// QJsonObject keeps its keys sorted and the compact writer prints doubles in
// their shortest round-trip form, which is exactly the stored format.
QJsonObject db_itemParaJson(const ItemComanda &item)
{
    QJsonObject o;
    o.insert(QStringLiteral("artigo_id"), item.artigoId);
    o.insert(QStringLiteral("codigo"), item.codigo);
    o.insert(QStringLiteral("designacao"), item.designacao);
    o.insert(QStringLiteral("preco_unit"), item.precoUnit);
    o.insert(QStringLiteral("iva"), item.iva);
    o.insert(QStringLiteral("quantidade"), item.quantidade);
    // The key is written only when there are comments; db_itemDeJson reads a missing key as an
    // empty list.
    if (!item.comentarios.isEmpty())
        o.insert(QStringLiteral("comentarios"), QJsonArray::fromStringList(item.comentarios));
    return o;
}

QString db_itensParaJson(const QList<ItemComanda> &itens)
{
    QJsonArray lista;
    for (const ItemComanda &item : itens)
        lista.append(db_itemParaJson(item));
    return QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact));
}

QString db_textoJson(const QJsonValue &v)
{
    // A non-string value, a number included, reads as empty text.
    return v.isString() ? v.toString() : QString();
}

double db_numeroJson(const QJsonValue &v, double omissao)
{
    // Only JSON numbers count: a numeric string such as "2" falls back to omissao.
    return v.isDouble() ? v.toDouble() : omissao;
}

// Lenient: every missing or mistyped key falls back to the record's default.
ItemComanda db_itemDeJson(const QJsonObject &o)
{
    ItemComanda item;
    item.artigoId = o.value(QStringLiteral("artigo_id")).toInt(0);
    item.codigo = db_textoJson(o.value(QStringLiteral("codigo")));
    item.designacao = db_textoJson(o.value(QStringLiteral("designacao")));
    item.precoUnit = db_numeroJson(o.value(QStringLiteral("preco_unit")), 0.0);
    // A missing VAT rate becomes 23 and a missing quantity 1, the same defaults db_itemDeMapa
    // uses.
    item.iva = db_numeroJson(o.value(QStringLiteral("iva")), 23.0);
    item.quantidade = db_numeroJson(o.value(QStringLiteral("quantidade")), 1.0);
    const QJsonValue comentarios = o.value(QStringLiteral("comentarios"));
    if (comentarios.isArray()) {
        for (const QJsonValue &c : comentarios.toArray())
            item.comentarios.append(db_textoJson(c));
    }
    return item;
}

// A text that is not a JSON array reads as no lines, never as a failure.
QList<ItemComanda> db_itensDeJson(const QString &texto)
{
    QList<ItemComanda> itens;
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8());
    // doc.array() is empty when the text is not an array. A non-object element becomes an item
    // with every default.
    for (const QJsonValue &v : doc.array())
        itens.append(db_itemDeJson(v.toObject()));
    return itens;
}

// ---- Meta-object maps ----

QVariantMap db_mesaParaMapa(const Mesa &m)
{
    return {{QStringLiteral("id"), m.id},
            {QStringLiteral("nome"), m.nome},
            {QStringLiteral("lugares"), m.lugares},
            {QStringLiteral("zona_id"), m.zonaId},
            {QStringLiteral("zona_nome"), m.zonaNome},
            {QStringLiteral("n_contas"), m.nContas},
            {QStringLiteral("total_aberto"), m.totalAberto},
            {QStringLiteral("multi_conta"), m.multiConta},
            {QStringLiteral("ultimo_operador"), m.ultimoOperador},
            {QStringLiteral("ultima_atividade"), m.ultimaAtividade},
            {QStringLiteral("ocupada"), m.ocupada()}};
}

QVariantMap db_artigoParaMapa(const Artigo &a)
{
    return {{QStringLiteral("id"), a.id},
            {QStringLiteral("codigo"), a.codigo},
            {QStringLiteral("designacao"), a.designacao},
            {QStringLiteral("preco"), a.preco},
            {QStringLiteral("iva"), a.iva},
            {QStringLiteral("familia_id"), a.familiaId},
            {QStringLiteral("familia_nome"), a.familiaNome},
            {QStringLiteral("cor_hex"), a.corHex},
            {QStringLiteral("img"), a.img},
            {QStringLiteral("ativo"), a.ativo},
            {QStringLiteral("flg_venda"), a.flgVenda},
            {QStringLiteral("unidade"), a.unidade},
            {QStringLiteral("iva_codigo"), a.ivaCodigo}};
}

QVariantMap db_itemParaMapa(const ItemComanda &item)
{
    return {{QStringLiteral("artigo_id"), item.artigoId},
            {QStringLiteral("codigo"), item.codigo},
            {QStringLiteral("designacao"), item.designacao},
            {QStringLiteral("preco_unit"), item.precoUnit},
            {QStringLiteral("iva"), item.iva},
            {QStringLiteral("quantidade"), item.quantidade},
            {QStringLiteral("comentarios"), item.comentarios}};
}

// Mirrors db_itemParaMapa. Missing iva and quantidade fall back to 23 and 1; other missing keys
// give zero or empty.
ItemComanda db_itemDeMapa(const QVariantMap &m)
{
    ItemComanda item;
    item.artigoId = m.value(QStringLiteral("artigo_id")).toInt();
    item.codigo = m.value(QStringLiteral("codigo")).toString();
    item.designacao = m.value(QStringLiteral("designacao")).toString();
    item.precoUnit = m.value(QStringLiteral("preco_unit")).toDouble();
    item.iva = m.value(QStringLiteral("iva"), 23.0).toDouble();
    item.quantidade = m.value(QStringLiteral("quantidade"), 1.0).toDouble();
    item.comentarios = m.value(QStringLiteral("comentarios")).toStringList();
    return item;
}

// SQL COALESCE only replaces null, so an empty unit or VAT code is defaulted here.
QString db_seVazioEntao(const QString &texto, const QString &omissao)
{
    return texto.isEmpty() ? omissao : texto;
}

// ---- Items for sale ----

// A row of Qt's layer, read as LeituraDireta reads one: on a connection
// that is not SQLite.
struct LinhaQt {
    // Borrowed: the caller's query must outlive the row, and the caller's next() moves it.
    QSqlQuery &q;
    int inteiro(int coluna) const { return q.value(coluna).toInt(); }
    double numero(int coluna) const { return q.value(coluna).toDouble(); }
    bool logico(int coluna) const { return q.value(coluna).toBool(); }
    QString texto(int coluna) const { return q.value(coluna).toString(); }
    // On this layer a repeated text is simply read again.
    QString textoRepetido(int coluna) const { return texto(coluna); }
    bool nulo(int coluna) const { return q.value(coluna).isNull(); }
};

// One row of the items' statement. The family's name and colour, the unit
// and the VAT code repeat over the rows, which share one copy of each.
template<typename Linha>
void db_artigoDaLinha(Linha &l, Artigo &a)
{
    a.id = l.inteiro(0);
    a.codigo = l.texto(1);
    a.designacao = l.texto(2);
    a.preco = l.numero(3);
    a.iva = l.numero(4);
    a.familiaId = l.inteiro(5);
    a.familiaNome = l.textoRepetido(6);
    a.corHex = l.textoRepetido(7);
    a.img = l.textoRepetido(8);
    // The column is desactivo, so ativo is its negation.
    a.ativo = !l.logico(9);
    a.flgVenda = l.logico(10);
    a.unidade = db_seVazioEntao(l.textoRepetido(11), QStringLiteral("un"));
    a.ivaCodigo = db_seVazioEntao(l.textoRepetido(12), QStringLiteral("normal"));
}

// The route in the columns from `seccao` on (the section's name, then the
// printer's id, name, kind and address): the section's printer, or the
// screen (`ecra`, in the operator's language) without one.
template<typename Linha>
ArtigoSeccaoInfo db_rotaDasColunas(Linha &l, int seccao, const QString &ecra)
{
    // A null printer id means the LEFT JOIN found no printer for the section, which turns the
    // route into the screen. destino is read either way, from a null column when there is no
    // printer.
    const bool temImpressora = !l.nulo(seccao + 1);
    ArtigoSeccaoInfo info;
    info.seccao = l.textoRepetido(seccao);
    info.impressora = temImpressora ? l.textoRepetido(seccao + 2) : ecra;
    info.tipo = temImpressora ? l.textoRepetido(seccao + 3) : QStringLiteral("ecra");
    info.destino = l.textoRepetido(seccao + 4);
    return info;
}

// One row of the routes' statement: an item, its route, its code and name.
// The rows come in the items' order: each is offered the map's end first,
// and still goes to its own place when that is not it.
template<typename Linha>
void db_rotaDaLinha(Linha &l, const QString &ecra, QMap<int, ArtigoSeccaoInfo> &mapa)
{
    ArtigoSeccaoInfo info = db_rotaDasColunas(l, 1, ecra);
    info.codigo = l.texto(6);
    info.designacao = l.texto(7);
    mapa.insert(mapa.cend(), l.inteiro(0), info);
}

// The sellable catalogue's statement, with `colunasExtra` after its own
// columns.
QString db_sqlDosArtigos(bool soAtivos, const QString &colunasExtra = QString())
{
    // db_artigoDaLinha reads columns 0 to 12 by position, so colunasExtra starts at 13, which
    // artigosComRotas relies on. A null flg_venda counts as for sale, and soAtivos adds the
    // desactivo filter.
    return QStringLiteral(
               "SELECT a.id, a.codigo, a.designacao, a.preco1, a.iva, a.familia, f.nome, f.cor_hex, a.img, "
               "a.desactivo, COALESCE(a.flg_venda, 1), COALESCE(a.unidades, 'un'), COALESCE(a.iva_codigo, 'normal')")
        + colunasExtra + QStringLiteral(" FROM artigos a LEFT JOIN familias f ON f.id = a.familia")
        + QStringLiteral(" WHERE COALESCE(a.flg_venda, 1) = 1 AND COALESCE(a.apagado, 0) = 0")
        + (soAtivos ? QStringLiteral(" AND a.desactivo = 0") : QString())
        + QStringLiteral(" ORDER BY a.familia, a.designacao");
}

} // namespace

// ---- Tables and catalogue ----

QList<Mesa> DatabaseManager::mesas()
{
    QList<Mesa> lista;
    QString erro;
    // A failed read gives an empty list here; the error text is dropped.
    mesas(lista, erro);
    return lista;
}

bool DatabaseManager::mesas(QList<Mesa> &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    // For each active table, the grouped LEFT JOIN gives the count and sum of its open accounts (0
    // and 0 when there are none) and its latest update. The correlated subquery names the operator
    // of the most recently updated account, with a tie going to the higher id. m.ordem is grouped
    // so it can be sorted on.
    const QString sql = QStringLiteral(
        "SELECT m.id, m.nome, m.lugares, m.zona_id, z.nome, COUNT(c.id), COALESCE(SUM(c.total), 0), "
        "m.multi_conta, MAX(c.atualizado_em), "
        "(SELECT u.nome FROM contas_abertas c2 LEFT JOIN utilizadores u ON u.id = c2.operador_id "
        " WHERE c2.mesa_id = m.id ORDER BY c2.atualizado_em DESC, c2.id DESC LIMIT 1) "
        "FROM mesas m "
        "LEFT JOIN zonas z ON z.id = m.zona_id "
        "LEFT JOIN contas_abertas c ON c.mesa_id = m.id "
        "WHERE m.ativo = 1 "
        "GROUP BY m.id, m.nome, m.lugares, m.zona_id, m.multi_conta, z.nome, m.ordem "
        "ORDER BY m.zona_id, m.ordem, m.nome");
    if (!executar(q, sql)) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        Mesa m;
        m.id = q.value(0).toInt();
        m.nome = q.value(1).toString();
        m.lugares = q.value(2).toInt();
        m.zonaId = q.value(3).toInt();
        m.zonaNome = q.value(4).toString();
        m.nContas = q.value(5).toInt();
        m.totalAberto = q.value(6).toDouble();
        m.multiConta = q.value(7).toBool();
        m.ultimaAtividade = q.value(8).toString();
        m.ultimoOperador = q.value(9).toString();
        lista.append(m);
    }
    return leituraAteAoFim(q, erro);
}

// Filters the full table list in memory, so each call runs the whole grouped statement. A read
// failure gives an empty list.
QList<Mesa> DatabaseManager::mesasPorZona(int zonaId)
{
    QList<Mesa> lista;
    for (const Mesa &m : mesas()) {
        if (m.zonaId == zonaId)
            lista.append(m);
    }
    return lista;
}

QList<Artigo> DatabaseManager::artigos(bool soAtivos)
{
    QList<Artigo> lista;
    QString erro;
    artigos(soAtivos, lista, erro);
    return lista;
}

bool DatabaseManager::artigos(bool soAtivos, QList<Artigo> &lista, QString &erro)
{
    lista.clear();
    const QString sql = db_sqlDosArtigos(soAtivos);
    // A null handle means the connection is not SQLite; the same statement then goes through
    // QSqlQuery.
    sqlite3 *ligacao = LeituraDireta::ligacaoDe(m_db);
    if (!ligacao)
        return artigosPelaCamadaQt(sql, lista, erro);
    // A catalogue can hold a hundred thousand items: read on SQLite's own
    // API, each column straight into its field.
    LeituraDireta l(ligacao, sql);
    while (l.proxima())
        db_artigoDaLinha(l, lista.emplace_back());
    if (!l.falhou())
        return true;
    lista.clear(); // nothing of a catalogue read in part is used
    // The failure text goes both to the caller and to m_ultimoErro.
    erro = m_ultimoErro = l.erro();
    qWarning().noquote() << QStringLiteral("DB Query erro: %1\nSQL: %2").arg(m_ultimoErro, sql);
    return false;
}

bool DatabaseManager::artigosPelaCamadaQt(const QString &sql, QList<Artigo> &lista, QString &erro)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true); // read once, in order: the driver keeps no copy of every row
    if (!executar(q, sql)) {
        erro = m_ultimoErro;
        return false;
    }
    LinhaQt l{q};
    while (q.next())
        db_artigoDaLinha(l, lista.emplace_back());
    if (leituraAteAoFim(q, erro))
        return true;
    lista.clear();
    return false;
}

// Filters the active catalogue, so inactive items never appear here.
QList<Artigo> DatabaseManager::artigosPorFamilia(int familiaId)
{
    QList<Artigo> lista;
    for (const Artigo &a : artigos(true)) {
        if (a.familiaId == familiaId)
            lista.append(a);
    }
    return lista;
}

QVariantList DatabaseManager::familias()
{
    QVariantList lista;
    QString erro;
    familias(lista, erro);
    return lista;
}

bool DatabaseManager::familias(QVariantList &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // nome only orders rows with equal ids.
    if (!executar(q, QStringLiteral("SELECT id, nome, cor_hex, img FROM familias WHERE ativo = 1 ORDER BY id, nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        lista.append(QVariantMap{{QStringLiteral("id"), q.value(0).toInt()},
                                 {QStringLiteral("nome"), q.value(1).toString()},
                                 {QStringLiteral("cor_hex"), q.value(2).toString()},
                                 {QStringLiteral("img"), q.value(3).toString()}});
    }
    return leituraAteAoFim(q, erro);
}

int DatabaseManager::casasDecimaisUnidade(const QString &unidade)
{
    // Case and surrounding spaces are ignored, so " KG " gives 3. Every other unit, "un" and empty
    // included, gives 2.
    const QString u = unidade.trimmed().toLower();
    return (u == QLatin1String("kg") || u == QLatin1String("l") || u == QLatin1String("m")) ? 3 : 2;
}

// ---- Open accounts ----

QList<ContaAberta> DatabaseManager::contasAbertas(int mesaId)
{
    QList<ContaAberta> lista;
    QString erro;
    contasAbertas(mesaId, lista, erro);
    return lista;
}

bool DatabaseManager::contasAbertas(int mesaId, QList<ContaAberta> &contas, QString &erro)
{
    contas.clear();
    QSqlQuery q(m_db);
    // Lowest id first; contaAbrirOuCarregarQml loads the first account of this order.
    q.prepare(QStringLiteral("SELECT id, mesa_id, label, itens, total FROM contas_abertas WHERE mesa_id = ? ORDER BY id"));
    q.addBindValue(mesaId);
    if (!q.exec()) {
        m_ultimoErro = FalhaSqlite::texto(q.lastError());
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        ContaAberta c;
        c.id = q.value(0).toInt();
        c.mesaId = q.value(1).toInt();
        c.label = q.value(2).toString();
        // Item text that is not a JSON array gives an account with no items, not a failure.
        c.itens = db_itensDeJson(q.value(3).toString());
        c.total = q.value(4).toDouble();
        contas.append(c);
    }
    return leituraAteAoFim(q, erro);
}

int DatabaseManager::abrirConta(int mesaId, int operadorId, const QString &label)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO contas_abertas (mesa_id, label, operador_id, itens, total, atualizado_em) "
                             "VALUES (?, ?, ?, '[]', 0, ") + db_agora(m_db) + QStringLiteral(")"));
    q.addBindValue(mesaId);
    // An empty label is bound as a typed null, so the column stores NULL rather than empty text.
    q.addBindValue(label.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(label));
    q.addBindValue(operadorId);
    if (!q.exec()) {
        m_ultimoErro = FalhaSqlite::texto(q.lastError());
        return -1;
    }
    // -1 on failure; otherwise the new row's id as the driver reports it.
    return q.lastInsertId().toInt();
}

bool DatabaseManager::atualizarConta(int contaId, const QList<ItemComanda> &itens, double total)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE contas_abertas SET itens = ?, total = ?, atualizado_em = ")
              + db_agora(m_db) + QStringLiteral(" WHERE id = ?"));
    q.addBindValue(db_itensParaJson(itens));
    q.addBindValue(total);
    q.addBindValue(contaId);
    if (!q.exec()) {
        m_ultimoErro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    return true;
}

bool DatabaseManager::fecharConta(int contaId)
{
    QSqlQuery q(m_db);
    // An id that matches no row still succeeds, as a DELETE hitting nothing is no error.
    q.prepare(QStringLiteral("DELETE FROM contas_abertas WHERE id = ?"));
    q.addBindValue(contaId);
    if (!q.exec()) {
        m_ultimoErro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    return true;
}

// ---- Meta-object adapters ----

QVariantList DatabaseManager::mesasQml()
{
    QVariantList lista;
    for (const Mesa &m : mesas())
        lista.append(db_mesaParaMapa(m));
    return lista;
}

QVariantList DatabaseManager::artigosQml(bool so_ativos)
{
    QVariantList lista;
    for (const Artigo &a : artigos(so_ativos))
        lista.append(db_artigoParaMapa(a));
    return lista;
}

int DatabaseManager::casasDecimaisUnidadeQml(const QString &unidade)
{
    return casasDecimaisUnidade(unidade);
}

QString DatabaseManager::caminhoImagemQml(const QString &nome)
{
    const QString caminho = caminhoImagem(nome);
    // Gives a file URL only for an existing file. An empty result stands for no name, no path or a
    // missing file.
    return !caminho.isEmpty() && QFileInfo::exists(caminho) ? QUrl::fromLocalFile(caminho).toString() : QString();
}

QVariantMap DatabaseManager::contaAbrirOuCarregarQml(int mesa_id, int operador_id)
{
    int contaId = 0;
    QVariantList itens;
    // A mesa_id below 1 returns conta_id 0 with no items and opens nothing.
    if (mesa_id >= 1) {
        // Accounts that could not be read are not "no account": a new one would hide them.
        QList<ContaAberta> contas;
        QString erro;
        if (!contasAbertas(mesa_id, contas, erro))
            return {{QStringLiteral("conta_id"), -1}, {QStringLiteral("itens"), itens}, {QStringLiteral("erro"), erro}};
        if (contas.isEmpty()) {
            // abrirConta's -1 on failure goes back to QML as conta_id.
            contaId = abrirConta(mesa_id, operador_id, QString());
        } else {
            // Only the first account is loaded, even when the table holds several.
            contaId = contas.first().id;
            for (const ItemComanda &item : contas.first().itens)
                itens.append(db_itemParaMapa(item));
        }
    }
    return {{QStringLiteral("conta_id"), contaId}, {QStringLiteral("itens"), itens}};
}

bool DatabaseManager::atualizarContaQml(int conta_id, const QVariantList &itens, double total)
{
    QList<ItemComanda> lista;
    for (const QVariant &v : itens)
        lista.append(db_itemDeMapa(v.toMap()));
    return atualizarConta(conta_id, lista, total);
}

// ---- Production routing ----

namespace {

// Replaces the table's whole sent record; only positive quantities are kept.
bool db_gravarEnviadas(const QSqlDatabase &db, int mesaId, const QMap<int, double> &qtdPorArtigo, QString &erro)
{
    QSqlQuery apagar(db);
    apagar.prepare(QStringLiteral("DELETE FROM mesa_comandas_enviadas WHERE mesa_id = ?"));
    apagar.addBindValue(mesaId);
    if (!apagar.exec()) {
        erro = FalhaSqlite::texto(apagar.lastError());
        return false;
    }
    QSqlQuery inserir(db);
    inserir.prepare(QStringLiteral("INSERT INTO mesa_comandas_enviadas (mesa_id, artigo_id, qtd) VALUES (?, ?, ?)"));
    // QMap iterates by ascending item id.
    for (auto it = qtdPorArtigo.cbegin(); it != qtdPorArtigo.cend(); ++it) {
        // Zero or negative quantities are dropped, so an item fully taken back leaves no row.
        if (it.value() <= 0)
            continue;
        inserir.addBindValue(mesaId);
        inserir.addBindValue(it.key());
        inserir.addBindValue(it.value());
        if (!inserir.exec()) {
            erro = FalhaSqlite::texto(inserir.lastError());
            return false;
        }
    }
    return true;
}

// Each positive quantity becomes one row with a fresh uid from db_novoUid and the time from
// db_agora. A mesaId below 1 is stored as NULL while mesaNome is still kept. The first failing
// insert stops the loop with erro set.
bool db_inserirAnulacoes(const QSqlDatabase &db, int mesaId, const QString &mesaNome,
                         const QList<AnulacaoItem> &itens, int operadorId, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO pedido_anulacoes (mesa_id, mesa_nome, artigo_id, codigo, designacao, "
                             "seccao, qtd, num_operador, criado_em, uid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ")
              + db_agora(db) + QStringLiteral(", ?)"));
    for (const AnulacaoItem &item : itens) {
        if (item.qtd <= 0)
            continue;
        q.addBindValue(mesaId < 1 ? QVariant(QMetaType::fromType<int>()) : QVariant(mesaId));
        q.addBindValue(mesaNome);
        q.addBindValue(item.artigoId);
        q.addBindValue(item.codigo);
        q.addBindValue(item.designacao);
        q.addBindValue(item.seccao);
        q.addBindValue(item.qtd);
        q.addBindValue(operadorId);
        q.addBindValue(db_novoUid());
        if (!q.exec()) {
            erro = FalhaSqlite::texto(q.lastError());
            return false;
        }
    }
    return true;
}

QVariantList db_gruposParaEcra(const QList<ComandaSeccaoGrupo> &grupos, bool anulado)
{
    // anulado flags every group of one call; each item carries its name, quantity and comments.
    QVariantList lista;
    for (const ComandaSeccaoGrupo &g : grupos) {
        QVariantList itens;
        for (const ItemProducao &item : g.itens) {
            itens.append(QVariantMap{{QStringLiteral("nome"), item.nome},
                                     {QStringLiteral("qtd"), item.qtd},
                                     {QStringLiteral("comentarios"), item.comentarios}});
        }
        lista.append(QVariantMap{{QStringLiteral("seccao"), g.seccao},
                                 {QStringLiteral("anulado"), anulado},
                                 {QStringLiteral("itens"), itens}});
    }
    return lista;
}

QVariantMap db_resultadoParaMapa(const ResultadoImpressao &r)
{
    // New groups come before cancelled ones in the screen list.
    return {{QStringLiteral("ecra"), db_gruposParaEcra(r.ecraNovos, false) + db_gruposParaEcra(r.ecraAnulados, true)},
            {QStringLiteral("falhasImpressao"), r.falhas}};
}

double db_quantidadeDeMapa(const QVariantMap &m)
{
    // A missing quantidade counts as 1.
    return m.value(QStringLiteral("quantidade"), 1.0).toDouble();
}

} // namespace

QMap<int, ArtigoSeccaoInfo> DatabaseManager::mapaArtigoSeccao()
{
    QMap<int, ArtigoSeccaoInfo> mapa;
    QString erro;
    mapaArtigoSeccao(mapa, erro);
    return mapa;
}

bool DatabaseManager::mapaArtigoSeccao(QMap<int, ArtigoSeccaoInfo> &mapa, QString &erro)
{
    mapa.clear();
    // The INNER JOIN drops items without an active section, and the LEFT JOIN keeps a section
    // without a printer. Item id is column 0, the route columns 1 to 5, code and name columns 6
    // and 7. Here a null flg_venda does not match, unlike the catalogue.
    const QString sql = QStringLiteral(
        "SELECT a.id, s.nome, i.id, i.nome, i.tipo, i.destino, a.codigo, a.designacao "
        "FROM artigos a "
        "INNER JOIN seccoes s ON s.id = a.seccao_id "
        "LEFT JOIN impressoras i ON i.id = s.impressora_id "
        "WHERE a.desactivo = 0 AND COALESCE(a.apagado, 0) = 0 AND a.flg_venda = 1 AND s.ativo = 1");
    sqlite3 *ligacao = LeituraDireta::ligacaoDe(m_db);
    if (!ligacao)
        return mapaArtigoSeccaoPelaCamadaQt(sql, mapa, erro);
    // Where every item has a section, this reads every item again: on
    // SQLite's own API, as the items themselves are read.
    const QString ecra = t(QStringLiteral("gestao.tipo_ecra_curto"));
    LeituraDireta l(ligacao, sql);
    while (l.proxima())
        db_rotaDaLinha(l, ecra, mapa);
    if (!l.falhou())
        return true;
    mapa.clear(); // nothing of routes read in part is used
    erro = m_ultimoErro = l.erro();
    qWarning().noquote() << QStringLiteral("DB Query erro: %1\nSQL: %2").arg(m_ultimoErro, sql);
    return false;
}

bool DatabaseManager::mapaArtigoSeccaoPelaCamadaQt(const QString &sql, QMap<int, ArtigoSeccaoInfo> &mapa,
                                                    QString &erro)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!executar(q, sql)) {
        erro = m_ultimoErro;
        return false;
    }
    const QString ecra = t(QStringLiteral("gestao.tipo_ecra_curto"));
    LinhaQt l{q};
    while (q.next())
        db_rotaDaLinha(l, ecra, mapa);
    if (leituraAteAoFim(q, erro))
        return true;
    mapa.clear();
    return false;
}

namespace {
// The active sections with their printers, by id: the routes' statement
// without its items.
bool db_seccoesAtivas(sqlite3 *ligacao, const QString &ecra, QHash<qint64, ArtigoSeccaoInfo> &seccoes, QString &sql,
                      QString &erro)
{
    // The statement goes back through sql so the caller's warning can show it.
    sql = QStringLiteral("SELECT s.id, s.nome, i.id, i.nome, i.tipo, i.destino FROM seccoes s "
                         "LEFT JOIN impressoras i ON i.id = s.impressora_id WHERE s.ativo = 1");
    LeituraDireta l(ligacao, sql);
    qint64 id = 0;
    while (l.proxima()) {
        // An id not stored as an integer is skipped, as the join would match no section with it.
        if (l.inteiroGuardado(0, id))
            seccoes.insert(id, db_rotaDasColunas(l, 1, ecra));
    }
    // erro is set on success too, from whatever LeituraDireta reports.
    erro = l.erro();
    return !l.falhou();
}
} // namespace

// artigos(true) and mapaArtigoSeccao() in two statements, the routes' one
// over the active sections alone: joined to the items' statement, it would
// look each item's section and printer up as it sorts them. Each item gives
// the section it would join (its section id where flg_venda = 1), and the
// join's own rule keeps its route: that id stored as an integer (a text or
// a real equals no section's id) among the active sections. The routes go
// into the map in the items' id order, as the routes' statement gives them.
bool DatabaseManager::artigosComRotas(QList<Artigo> &lista, QMap<int, ArtigoSeccaoInfo> &rotas, QString &erro)
{
    lista.clear();
    rotas.clear();
    sqlite3 *ligacao = LeituraDireta::ligacaoDe(m_db);
    if (!ligacao) {
        // Without SQLite both readers run in turn; if either fails, both outputs end empty.
        if (artigos(true, lista, erro) && mapaArtigoSeccao(rotas, erro))
            return true;
        lista.clear();
        return false;
    }
    QHash<qint64, ArtigoSeccaoInfo> seccoes;
    QString sql;
    if (db_seccoesAtivas(ligacao, t(QStringLiteral("gestao.tipo_ecra_curto")), seccoes, sql, erro)) {
        // The extra column lands at index 13. An item with a null flg_venda is in the catalogue
        // but gets a null section here, just as mapaArtigoSeccao's statement gives it no route.
        sql = db_sqlDosArtigos(true, QStringLiteral(", CASE WHEN a.flg_venda = 1 THEN a.seccao_id END"));
        LeituraDireta l(ligacao, sql);
        // Records where a routed item sits in lista, so its route takes the code and name from the
        // Artigo already read.
        struct ComRota {
            qint64 id;
            qsizetype indice; // in the list
            qint64 seccao;
        };
        QList<ComRota> comRota;
        qint64 id = 0;
        qint64 seccao = 0;
        while (l.proxima()) {
            db_artigoDaLinha(l, lista.emplace_back());
            // The id is read only for an item whose section is among the active ones.
            if (l.inteiroGuardado(13, seccao) && seccoes.contains(seccao) && l.inteiroGuardado(0, id))
                comRota.append({id, lista.size() - 1, seccao});
        }
        erro = l.erro();
        if (!l.falhou()) {
            // The catalogue comes ordered by family and name. Sorting by id lets each insert at
            // cend land at the map's end.
            std::sort(comRota.begin(), comRota.end(),
                      [](const ComRota &a, const ComRota &b) { return a.id < b.id; });
            for (const ComRota &r : comRota) {
                const Artigo &a = lista.at(r.indice);
                // Each item gets its own copy of its section's route, then its own code and name.
                ArtigoSeccaoInfo info = seccoes.value(r.seccao);
                info.codigo = a.codigo;
                info.designacao = a.designacao;
                rotas.insert(rotas.cend(), a.id, info);
            }
            return true;
        }
    }
    lista.clear(); // nothing of a catalogue or routes read in part is used
    rotas.clear();
    // erro here is the failing statement's text, from either the sections or the items.
    m_ultimoErro = erro;
    qWarning().noquote() << QStringLiteral("DB Query erro: %1\nSQL: %2").arg(m_ultimoErro, sql);
    return false;
}

QMap<int, double> DatabaseManager::comandaEnviadaObter(int mesaId)
{
    QMap<int, double> mapa;
    QString erro;
    comandaEnviadaObter(mesaId, mapa, erro);
    return mapa;
}

bool DatabaseManager::comandaEnviadaObter(int mesaId, QMap<int, double> &mapa, QString &erro)
{
    mapa.clear();
    QSqlQuery q(m_db);
    // The quantities already sent to production for the table, by item id.
    q.prepare(QStringLiteral("SELECT artigo_id, qtd FROM mesa_comandas_enviadas WHERE mesa_id = ?"));
    q.addBindValue(mesaId);
    if (!q.exec()) {
        erro = m_ultimoErro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    while (q.next())
        mapa.insert(q.value(0).toInt(), q.value(1).toDouble());
    return leituraAteAoFim(q, erro);
}

bool DatabaseManager::comandaEnviadaGravar(int mesaId, const QMap<int, double> &qtdPorArtigo)
{
    QString erro;
    // Goes through registarEnvioProducao with no cancellations, so the record is replaced inside a
    // transaction. Operator 0 goes into no row, as no cancellation row is written.
    if (registarEnvioProducao(mesaId, QString(), qtdPorArtigo, {}, 0, erro))
        return true;
    m_ultimoErro = erro;
    return false;
}

void DatabaseManager::comandaEnviadaLimpar(int mesaId)
{
    QSqlQuery q(m_db);
    // Removes every sent-quantity row of the table, outside any transaction.
    q.prepare(QStringLiteral("DELETE FROM mesa_comandas_enviadas WHERE mesa_id = ?"));
    q.addBindValue(mesaId);
    q.exec();
}

bool DatabaseManager::registarAnulacaoPedido(int mesaId, const QString &mesaNome, const QList<AnulacaoItem> &itens,
                                             int operadorId, QString &erro)
{
    // Writes cancellations on their own, without the transaction registarEnvioProducao opens.
    return db_inserirAnulacoes(m_db, mesaId, mesaNome, itens, operadorId, erro);
}

bool DatabaseManager::registarEnvioProducao(int mesaId, const QString &mesaNome, const QMap<int, double> &qtdPorArtigo,
                                            const QList<AnulacaoItem> &anulacoes, int operadorId, QString &erro)
{
    // Transacao scopes the writes: an early return after a failed step leaves without commit, and
    // only commit's outcome reports success.
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    if (!db_gravarEnviadas(m_db, mesaId, qtdPorArtigo, erro))
        return false;
    if (!db_inserirAnulacoes(m_db, mesaId, mesaNome, anulacoes, operadorId, erro))
        return false;
    return tx.commit(erro);
}

QVariantMap DatabaseManager::enviarComandaSeccaoQml(int mesa_id, const QString &mesa_nome, int operador_id,
                                                    const QString &operador_nome, const QVariantList &itens)
{
    // Every early return gives this shape with enviado false.
    QVariantMap resultado{{QStringLiteral("enviado"), false},
                          {QStringLiteral("ecra"), QVariantList()},
                          {QStringLiteral("falhasImpressao"), QStringList()}};
    if (mesa_id < 1)
        return resultado;
    // Routes or a sent record that could not be read would drop or resend items.
    QString erro;
    QMap<int, ArtigoSeccaoInfo> rotas;
    QMap<int, double> enviado;
    // Either read failing stops before anything is written or printed; erro carries the text to
    // QML.
    if (!mapaArtigoSeccao(rotas, erro) || !comandaEnviadaObter(mesa_id, enviado, erro)) {
        resultado.insert(QStringLiteral("erro"), erro);
        return resultado;
    }
    QList<ItemComanda> linhas;
    QMap<int, QString> nomesAnulacao;
    for (const QVariant &v : itens) {
        const QVariantMap m = v.toMap();
        ItemComanda linha;
        linha.artigoId = m.value(QStringLiteral("artigo_id")).toInt();
        linha.quantidade = db_quantidadeDeMapa(m);
        linha.designacao = m.value(QStringLiteral("designacao")).toString();
        linha.comentarios = m.value(QStringLiteral("comentarios")).toStringList();
        // The first non-empty name seen for an item is kept for its cancellation, even when later
        // lines of that item carry another.
        if (!linha.designacao.isEmpty() && !nomesAnulacao.contains(linha.artigoId))
            nomesAnulacao.insert(linha.artigoId, linha.designacao);
        if (linha.designacao.isEmpty())
            linha.designacao = rotas.value(linha.artigoId).designacao;
        linhas.append(linha);
    }
    const DiferencaProducao d = EnvioProducao::calcularDiferenca(linhas, enviado, rotas, nomesAnulacao);
    // Nothing changed: nothing is saved or printed, and enviado stays false.
    if (d.vazia())
        return resultado;
    // The record is saved before printing, so a print failure shows up in falhasImpressao while
    // the saved record stands.
    if (!registarEnvioProducao(mesa_id, mesa_nome, d.registo, d.anulacoes, operador_id, erro)) {
        qWarning().noquote() << "Falha ao registar envio à produção:" << erro;
        // A failed save is logged and nothing prints. No erro key is added here, unlike the read
        // failures.
        return resultado;
    }
    resultado = db_resultadoParaMapa(
        EnvioProducao::imprimir(d.novos.values(), d.anulados.values(), mesa_nome, operador_nome));
    resultado.insert(QStringLiteral("enviado"), true);
    return resultado;
}

QVariantMap DatabaseManager::enviarComandaBalcaoQml(const QString &mesa_nome, const QString &operador_nome,
                                                    const QVariantList &itens)
{
    // A counter order is printed as given: there is no sent record and no difference, so every
    // routed item goes out on each call.
    QMap<int, ArtigoSeccaoInfo> rotas;
    QString erro;
    if (!mapaArtigoSeccao(rotas, erro)) {
        // An empty result gives empty screen and failure lists, and erro is added to them.
        QVariantMap recusa = db_resultadoParaMapa({});
        recusa.insert(QStringLiteral("erro"), erro);
        return recusa;
    }
    QMap<QString, ComandaSeccaoGrupo> grupos;
    for (const QVariant &v : itens) {
        const QVariantMap m = v.toMap();
        const auto rota = rotas.constFind(m.value(QStringLiteral("artigo_id")).toInt());
        // Items without a route are skipped.
        if (rota == rotas.constEnd())
            continue;
        // Groups by section name, so sections sharing a name share one group and keep the last
        // item's route.
        ComandaSeccaoGrupo &g = grupos[rota->seccao];
        g.seccao = rota->seccao;
        g.info = *rota;
        // The line carries only name and quantity; the comments are not passed on.
        g.itens.append({m.value(QStringLiteral("designacao")).toString(), db_quantidadeDeMapa(m), QString()});
    }
    // QMap hands the groups over in section-name order.
    return db_resultadoParaMapa(EnvioProducao::imprimir(grupos.values(), {}, mesa_nome, operador_nome));
}
