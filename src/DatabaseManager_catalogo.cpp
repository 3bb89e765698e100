/*
 * Reads and writes the catalogue in the store behind m_db: items, families and the comments list.
 * Each listing has a form that clears the list, runs its query through executar, reads every row
 * and returns false with erro on failure, and a short form that drops the error and returns what
 * was read. Saves check their input, then insert when the id marks a new row or update otherwise,
 * always setting sync_pendente to 1; new rows get a uid from db_novoUid. The ...Qml methods wrap
 * these for QML, turning structs into QVariantMap lists and outcomes into {ok, erro} maps.
 */
#include "DatabaseManager.h"

#include "AppFiscal.h"
#include "DialetoSql.h"
#include "FalhaSqlite.h"
#include "FiscalManager.h"
#include "I18n.h"

#include <QSqlError>

// ---- Catalogue and users maintenance ----

namespace {
// An id of 1 or more is bound as it is; 0 or a negative id becomes a null typed as Int. For
// example, an item with familia = 0 stores NULL rather than a family id 0.
QVariant db_idOuNulo(int id)
{
    return id >= 1 ? QVariant(id) : QVariant(QMetaType(QMetaType::Int));
}

// Empty text binds as a null typed as a string, so an item or family with no image stores NULL
// rather than ''.
QVariant db_nomeOuNulo(const QString &texto)
{
    return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto);
}

// Used on both read and write, so a stored or submitted empty unit or VAT code always comes back
// as the default.
QString db_ouPorOmissao(const QString &texto, const QString &porOmissao)
{
    return texto.isEmpty() ? porOmissao : texto;
}

// Runs a prepared save. A statement that touches no row names an id that is
// not there: reported, never taken for success.
bool db_correrEscrita(QSqlQuery &q, QString &erro)
{
    if (!q.exec()) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    if (q.numRowsAffected() < 1) {
        erro = DatabaseManager::erroRegistoNaoEncontrado();
        return false;
    }
    return true;
}

// The error text is dropped when ok is true, so text left in erro by an earlier step never reaches
// QML beside a success.
QVariantMap resultado(bool ok, const QString &erro)
{
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), ok ? QString() : erro}};
}
} // namespace

QList<ArtigoGestao> DatabaseManager::gestaoArtigos()
{
    // Errors are discarded: the caller gets the rows read before any failure, possibly none.
    QList<ArtigoGestao> lista;
    QString erro;
    gestaoArtigos(lista, erro);
    return lista;
}

bool DatabaseManager::gestaoArtigos(QList<ArtigoGestao> &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    // Soft-deleted items (apagado not 0) are left out. The LEFT JOIN keeps items whose family is
    // NULL or gone, with an empty family name and colour. The COALESCEs turn NULL unit and VAT
    // codes into their defaults.
    if (!executar(q, QStringLiteral(
                         "SELECT a.id, a.codigo, a.designacao, a.preco1, a.iva, a.familia, f.nome, f.cor_hex, "
                         "a.desactivo, a.seccao_id, a.flg_venda, a.flg_compra, a.baixa_stock, a.stock, "
                         "a.stock_minimo, a.iva_compra, a.img, COALESCE(a.unidades, 'un'), "
                         "COALESCE(a.iva_codigo, 'normal'), COALESCE(a.iva_compra_codigo, 'normal') "
                         "FROM artigos a LEFT JOIN familias f ON f.id = a.familia "
                         "WHERE COALESCE(a.apagado, 0) = 0 ORDER BY f.nome, a.designacao"))) {
        // executar leaves its failure text in m_ultimoErro.
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        ArtigoGestao a;
        a.id = q.value(0).toInt();
        a.codigo = q.value(1).toString();
        a.designacao = q.value(2).toString();
        a.preco1 = q.value(3).toDouble();
        a.iva = q.value(4).toDouble();
        a.familia = q.value(5).toInt();
        a.familia_nome = q.value(6).toString();
        a.cor_hex = q.value(7).toString();
        // Flags are stored as integers; any non-zero value reads as true.
        a.desactivo = q.value(8).toInt() != 0;
        a.seccao_id = q.value(9).toInt();
        a.flg_venda = q.value(10).toInt() != 0;
        a.flg_compra = q.value(11).toInt() != 0;
        a.baixa_stock = q.value(12).toInt() != 0;
        a.stock = q.value(13).toDouble();
        a.stock_minimo = q.value(14).toDouble();
        a.iva_compra = q.value(15).toDouble();
        a.img = q.value(16).toString();
        a.unidade = db_ouPorOmissao(q.value(17).toString(), QStringLiteral("un"));
        a.iva_codigo = db_ouPorOmissao(q.value(18).toString(), QStringLiteral("normal"));
        a.iva_compra_codigo = db_ouPorOmissao(q.value(19).toString(), QStringLiteral("normal"));
        lista.append(a);
    }
    // q.next() returns false both after the last row and on a failed step, so the outcome is left
    // to leituraAteAoFim, which fills erro.
    return leituraAteAoFim(q, erro);
}

int DatabaseManager::proximoCodigoArtigo()
{
    int codigo = 1;
    QString erro;
    proximoCodigoArtigo(codigo, erro);
    return codigo;
}

bool DatabaseManager::proximoCodigoArtigo(int &codigo, QString &erro)
{
    // Set first, so a failed read leaves the fallback code 1.
    codigo = 1;
    QSqlQuery q(m_db);
    // Every item is read, soft-deleted ones too, so a deleted item's number is not handed out
    // again.
    if (!executar(q, QStringLiteral("SELECT codigo FROM artigos"))) {
        erro = m_ultimoErro;
        return false;
    }
    int maior = 0;
    while (q.next()) {
        bool ok = false;
        // Codes are text; only those that parse as base-10 integers after trimming count. For
        // codes "7", " 12 " and "A3", maior ends at 12 and the next code is 13. An empty table
        // gives 1.
        const int lido = q.value(0).toString().trimmed().toInt(&ok, 10);
        if (ok && lido > maior)
            maior = lido;
    }
    if (!leituraAteAoFim(q, erro))
        return false;
    codigo = maior + 1;
    return true;
}

QList<FamiliaGestao> DatabaseManager::gestaoFamilias()
{
    QList<FamiliaGestao> lista;
    QString erro;
    gestaoFamilias(lista, erro);
    return lista;
}

bool DatabaseManager::gestaoFamilias(QList<FamiliaGestao> &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    // The apagado test sits in the ON clause, not in WHERE, so a family whose items are all
    // deleted still appears with count 0. For a family with three items, one deleted and one
    // desactivo = 1, total is 2 and ativos is 1. An item with desactivo NULL does not count as
    // active.
    if (!executar(q, QStringLiteral(
                         "SELECT f.id, f.nome, f.cor_hex, f.img, COUNT(a.id), "
                         "COALESCE(SUM(CASE WHEN a.desactivo = 0 THEN 1 ELSE 0 END), 0) "
                         "FROM familias f LEFT JOIN artigos a ON a.familia = f.id AND COALESCE(a.apagado, 0) = 0 "
                         "GROUP BY f.id, f.nome, f.cor_hex, f.img ORDER BY f.nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        FamiliaGestao f;
        f.id = q.value(0).toInt();
        f.nome = q.value(1).toString();
        f.cor_hex = q.value(2).toString();
        f.img = q.value(3).toString();
        f.total = q.value(4).toInt();
        f.ativos = q.value(5).toInt();
        lista.append(f);
    }
    return leituraAteAoFim(q, erro);
}

QList<std::pair<int, QString>> DatabaseManager::familiasSimples()
{
    QList<std::pair<int, QString>> lista;
    QString erro;
    familiasSimples(lista, erro);
    return lista;
}

bool DatabaseManager::familiasSimples(QList<std::pair<int, QString>> &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    if (!executar(q, QStringLiteral("SELECT id, nome FROM familias ORDER BY nome"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next())
        lista.append({q.value(0).toInt(), q.value(1).toString()});
    return leituraAteAoFim(q, erro);
}

namespace {
// An item's numbers within what a sale of it can carry, as the sale writer
// bounds its lines, and no negative VAT rate; a negative price is the
// operator's to choose. The stock counts only where it is written, on insert.
bool db_artigoDentroDosLimites(const ArtigoGestao &a, bool novo)
{
    return fis_valorAceitavel(a.preco1) && fis_valorAceitavel(a.iva) && a.iva >= 0
           && fis_valorAceitavel(a.iva_compra) && a.iva_compra >= 0 && fis_valorAceitavel(a.stock_minimo)
           && (!novo || fis_valorAceitavel(a.stock));
}
} // namespace

// Checks the designation, then the number limits, before anything reaches the store. An update
// writes neither stock nor uid, so the stored stock and uid stay as they are.
bool DatabaseManager::gestaoSalvarArtigo(const ArtigoGestao &a, QString &erro)
{
    if (a.designacao.trimmed().isEmpty()) {
        erro = t(QStringLiteral("erro.designacao_obrigatoria"));
        return false;
    }
    // Any id of 0 or below means a new item.
    const bool novo = a.id < 1;
    if (!db_artigoDentroDosLimites(a, novo)) {
        erro = t(QStringLiteral("erro.linha_fora_limites"), {{QStringLiteral("designacao"), a.designacao.trimmed()}});
        return false;
    }
    QSqlQuery q(m_db);
    if (novo)
        q.prepare(QStringLiteral(
            "INSERT INTO artigos (codigo, designacao, preco1, iva, familia, desactivo, seccao_id, flg_venda, "
            "flg_compra, baixa_stock, stock_minimo, iva_compra, img, unidades, iva_codigo, iva_compra_codigo, "
            "stock, uid, sync_pendente) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"));
    else
        q.prepare(QStringLiteral(
            "UPDATE artigos SET codigo = ?, designacao = ?, preco1 = ?, iva = ?, familia = ?, desactivo = ?, "
            "seccao_id = ?, flg_venda = ?, flg_compra = ?, baixa_stock = ?, stock_minimo = ?, iva_compra = ?, "
            "img = ?, unidades = ?, iva_codigo = ?, iva_compra_codigo = ?, sync_pendente = 1 WHERE id = ?"));
    // The first sixteen values fill the same columns in the same order in both statements. Only
    // the tail differs: stock and uid for an insert, the WHERE id for an update.
    q.addBindValue(a.codigo);
    q.addBindValue(a.designacao);
    q.addBindValue(a.preco1);
    q.addBindValue(a.iva);
    q.addBindValue(db_idOuNulo(a.familia));
    q.addBindValue(a.desactivo ? 1 : 0);
    q.addBindValue(db_idOuNulo(a.seccao_id));
    q.addBindValue(a.flg_venda ? 1 : 0);
    q.addBindValue(a.flg_compra ? 1 : 0);
    q.addBindValue(a.baixa_stock ? 1 : 0);
    q.addBindValue(a.stock_minimo);
    q.addBindValue(a.iva_compra);
    q.addBindValue(db_nomeOuNulo(a.img));
    q.addBindValue(db_ouPorOmissao(a.unidade, QStringLiteral("un")));
    q.addBindValue(db_ouPorOmissao(a.iva_codigo, QStringLiteral("normal")));
    q.addBindValue(db_ouPorOmissao(a.iva_compra_codigo, QStringLiteral("normal")));
    if (novo) {
        q.addBindValue(a.stock);
        q.addBindValue(db_novoUid());
    } else {
        q.addBindValue(a.id);
    }
    // The failure text goes both to the caller and to m_ultimoErro.
    if (db_correrEscrita(q, erro))
        return true;
    m_ultimoErro = erro;
    return false;
}

// A row already gone (deleted by another path, or by a pull) leaves nothing
// to do: that is not a failure.
bool DatabaseManager::gestaoEliminarArtigo(int id, QString &erro)
{
    // Items are only marked apagado = 1, so they leave gestaoArtigos and the family counts. Their
    // codes still count in proximoCodigoArtigo.
    return eliminarRegisto(QStringLiteral("UPDATE artigos SET apagado = 1 WHERE id = ?"),
                           QStringLiteral("SELECT count(*) = 0 FROM artigos WHERE id = ? AND apagado = 0"), id,
                           "gestao.erro_eliminar_artigo", "gestao.artigo_nao_eliminado", erro);
}

// A new family takes its id from the table (AUTOINCREMENT): an id once used,
// still named by the items of a deleted family, is never handed out again.
bool DatabaseManager::gestaoSalvarFamilia(int id, const QString &nome, const QString &cor, const QString &img,
                                          QString &erro)
{
    // The name must not be blank once trimmed. The colour is stored as given, even if empty.
    if (nome.trimmed().isEmpty()) {
        erro = t(QStringLiteral("erro.nome_obrigatorio"));
        return false;
    }
    QSqlQuery q(m_db);
    if (id > 0)
        q.prepare(QStringLiteral("UPDATE familias SET nome = ?, cor_hex = ?, img = ?, sync_pendente = 1 WHERE id = ?"));
    else
        q.prepare(QStringLiteral("INSERT INTO familias (nome, cor_hex, img, uid, sync_pendente) VALUES (?, ?, ?, ?, 1)"));
    q.addBindValue(nome);
    q.addBindValue(cor);
    q.addBindValue(db_nomeOuNulo(img));
    // Both statements have four placeholders. The last one is the WHERE id for an update and the
    // new uid for an insert.
    q.addBindValue(id > 0 ? QVariant(id) : QVariant(db_novoUid()));
    if (db_correrEscrita(q, erro))
        return true;
    m_ultimoErro = erro;
    return false;
}

bool DatabaseManager::gestaoEliminarFamilia(int id, QString &erro)
{
    // Families are deleted outright. Items that named the family keep its id and are then listed
    // with an empty family name.
    return eliminarRegisto(QStringLiteral("DELETE FROM familias WHERE id = ?"),
                           QStringLiteral("SELECT count(*) = 0 FROM familias WHERE id = ?"), id,
                           "gestao.erro_eliminar_familia", "gestao.familia_nao_eliminada", erro);
}

QList<ComentarioGestao> DatabaseManager::gestaoComentarios()
{
    QList<ComentarioGestao> lista;
    QString erro;
    gestaoComentarios(lista, erro);
    return lista;
}

bool DatabaseManager::gestaoComentarios(QList<ComentarioGestao> &lista, QString &erro)
{
    lista.clear();
    QSqlQuery q(m_db);
    if (!executar(q, QStringLiteral("SELECT id, descricao FROM comentarios ORDER BY descricao"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next())
        lista.append({q.value(0).toInt(), q.value(1).toString()});
    return leituraAteAoFim(q, erro);
}

bool DatabaseManager::gestaoSalvarComentario(int id, const QString &descricao, QString &erro)
{
    if (descricao.trimmed().isEmpty()) {
        erro = t(QStringLiteral("erro.designacao_obrigatoria"));
        return false;
    }
    QSqlQuery q(m_db);
    // The id rule matches items: below 1 inserts. The second value bound is the uid for an insert
    // and the WHERE id for an update.
    if (id < 1)
        q.prepare(QStringLiteral("INSERT INTO comentarios (descricao, uid, sync_pendente) VALUES (?, ?, 1)"));
    else
        q.prepare(QStringLiteral("UPDATE comentarios SET descricao = ?, sync_pendente = 1 WHERE id = ?"));
    q.addBindValue(descricao);
    q.addBindValue(id < 1 ? QVariant(db_novoUid()) : QVariant(id));
    if (db_correrEscrita(q, erro))
        return true;
    m_ultimoErro = erro;
    return false;
}

bool DatabaseManager::gestaoEliminarComentario(int id, QString &erro)
{
    // Comments are deleted outright, not marked.
    return eliminarRegisto(QStringLiteral("DELETE FROM comentarios WHERE id = ?"),
                           QStringLiteral("SELECT count(*) = 0 FROM comentarios WHERE id = ?"), id,
                           "gestao.erro_eliminar_comentario", "gestao.comentario_nao_eliminado", erro);
}

// ---- Adapters for the meta-object system ----

QVariantList DatabaseManager::gestaoArtigosQml()
{
    QVariantList lista;
    // Read errors are dropped, so a failed read shows as an empty or partial list. The unit goes
    // out under "unidade"; the family colour is not included.
    for (const ArtigoGestao &a : gestaoArtigos())
        lista.append(QVariantMap{{QStringLiteral("id"), a.id},
                                 {QStringLiteral("codigo"), a.codigo},
                                 {QStringLiteral("designacao"), a.designacao},
                                 {QStringLiteral("preco1"), a.preco1},
                                 {QStringLiteral("iva"), a.iva},
                                 {QStringLiteral("familia"), a.familia},
                                 {QStringLiteral("familia_nome"), a.familia_nome},
                                 {QStringLiteral("desactivo"), a.desactivo},
                                 {QStringLiteral("seccao_id"), a.seccao_id},
                                 {QStringLiteral("flg_venda"), a.flg_venda},
                                 {QStringLiteral("flg_compra"), a.flg_compra},
                                 {QStringLiteral("baixa_stock"), a.baixa_stock},
                                 {QStringLiteral("stock"), a.stock},
                                 {QStringLiteral("stock_minimo"), a.stock_minimo},
                                 {QStringLiteral("iva_compra"), a.iva_compra},
                                 {QStringLiteral("img"), a.img},
                                 {QStringLiteral("unidade"), a.unidade},
                                 {QStringLiteral("iva_codigo"), a.iva_codigo},
                                 {QStringLiteral("iva_compra_codigo"), a.iva_compra_codigo}});
    return lista;
}

QVariantList DatabaseManager::gestaoFamiliasQml()
{
    QVariantList lista;
    // The counts go out as "total_artigos" and "artigos_ativos"; the image is not included.
    for (const FamiliaGestao &f : gestaoFamilias())
        lista.append(QVariantMap{{QStringLiteral("id"), f.id},
                                 {QStringLiteral("nome"), f.nome},
                                 {QStringLiteral("cor_hex"), f.cor_hex},
                                 {QStringLiteral("total_artigos"), f.total},
                                 {QStringLiteral("artigos_ativos"), f.ativos}});
    return lista;
}

QVariantList DatabaseManager::familiasSimplesQml()
{
    QVariantList lista;
    for (const auto &[id, nome] : familiasSimples())
        lista.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("nome"), nome}});
    return lista;
}

QString DatabaseManager::proximoCodigoArtigoQml()
{
    // A failed read still yields "1", the fallback set in proximoCodigoArtigo.
    return QString::number(proximoCodigoArtigo());
}

// The VAT percents follow the category codes; the map's own percents are not read.
QVariantMap DatabaseManager::gestaoSalvarArtigoQml(const QVariantMap &dados)
{
    ArtigoGestao a;
    // A missing id reads as 0, so the save inserts. A missing flg_venda defaults to true, and a
    // missing unit or VAT code to "un" and "normal".
    a.id = dados.value(QStringLiteral("id"), 0).toInt();
    a.codigo = dados.value(QStringLiteral("codigo")).toString();
    a.designacao = dados.value(QStringLiteral("designacao")).toString();
    a.preco1 = dados.value(QStringLiteral("preco1"), 0.0).toDouble();
    a.familia = dados.value(QStringLiteral("familia"), 0).toInt();
    a.seccao_id = dados.value(QStringLiteral("seccao_id"), 0).toInt();
    a.flg_venda = dados.value(QStringLiteral("flg_venda"), true).toBool();
    a.flg_compra = dados.value(QStringLiteral("flg_compra"), false).toBool();
    a.baixa_stock = dados.value(QStringLiteral("baixa_stock"), false).toBool();
    a.stock = dados.value(QStringLiteral("stock"), 0.0).toDouble();
    a.stock_minimo = dados.value(QStringLiteral("stock_minimo"), 0.0).toDouble();
    a.img = dados.value(QStringLiteral("img")).toString();
    a.unidade = dados.value(QStringLiteral("unidade"), QStringLiteral("un")).toString();
    a.desactivo = dados.value(QStringLiteral("desactivo"), false).toBool();
    a.iva_codigo = dados.value(QStringLiteral("iva_codigo"), QStringLiteral("normal")).toString();
    a.iva_compra_codigo = dados.value(QStringLiteral("iva_compra_codigo"), QStringLiteral("normal")).toString();
    a.iva = AppFiscal::taxaPorCodigo(a.iva_codigo);
    a.iva_compra = AppFiscal::taxaPorCodigo(a.iva_compra_codigo);
    QString erro;
    const bool ok = gestaoSalvarArtigo(a, erro);
    return resultado(ok, erro);
}

bool DatabaseManager::gestaoEliminarArtigoQml(int id)
{
    QString erro;
    // Only success or failure reaches QML; the error text stays in erro and, for a failed write,
    // in m_ultimoErro.
    return gestaoEliminarArtigo(id, erro);
}

// Takes no image: an existing family keeps the one it has.
QVariantMap DatabaseManager::gestaoSalvarFamiliaQml(int id, const QString &nome, const QString &cor)
{
    // A new family gets no image, which is stored as NULL.
    QString img;
    QString erro;
    if (id > 0) {
        // An image that could not be read would be saved as none.
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT img FROM familias WHERE id = ?"));
        q.addBindValue(id);
        if (!q.exec())
            return resultado(false, FalhaSqlite::texto(q.lastError()));
        // When no row matches the id, img stays empty. gestaoSalvarFamilia's update then touches
        // no row and reports the record as not found.
        if (q.next())
            img = q.value(0).toString();
        else if (!leituraAteAoFim(q, erro))
            return resultado(false, erro);
    }
    // erro may still hold text from the read above; resultado drops it when the save succeeds.
    const bool ok = gestaoSalvarFamilia(id, nome, cor, img, erro);
    return resultado(ok, erro);
}

bool DatabaseManager::gestaoEliminarFamiliaQml(int id)
{
    QString erro;
    return gestaoEliminarFamilia(id, erro);
}

QVariantList DatabaseManager::gestaoComentariosQml()
{
    QVariantList lista;
    for (const ComentarioGestao &c : gestaoComentarios())
        lista.append(QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("descricao"), c.descricao}});
    return lista;
}

QVariantMap DatabaseManager::gestaoSalvarComentarioQml(int id, const QString &descricao)
{
    QString erro;
    const bool ok = gestaoSalvarComentario(id, descricao, erro);
    return resultado(ok, erro);
}

bool DatabaseManager::gestaoEliminarComentarioQml(int id)
{
    QString erro;
    return gestaoEliminarComentario(id, erro);
}

QVariantList DatabaseManager::taxasIvaQml()
{
    QVariantList lista;
    // The rates come out in the order AppFiscal::taxasIva gives them.
    for (double taxa : AppFiscal::taxasIva())
        lista.append(taxa);
    return lista;
}
