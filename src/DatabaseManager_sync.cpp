#include "DatabaseManager.h"

#include "AppFiscal.h"
#include "I18n.h"
#include "Transacao.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Movement tables: a row above the table's cursor is still to be sent.
struct TabelaCursor {
    const char *tabela;
    const char *chave;
    int SyncPendentes::*campo;
};

const TabelaCursor TABELAS_CURSOR[] = {
    {"docs", "sync_cursor_docs", &SyncPendentes::docs},
    {"consultas", "sync_cursor_consultas", &SyncPendentes::consultas},
    {"stock_movimentos", "sync_cursor_stockmov", &SyncPendentes::stock_movimentos},
    {"caixa", "sync_cursor_caixa", &SyncPendentes::caixa},
    {"caixa_sessao", "sync_cursor_caixasessao", &SyncPendentes::caixa_sessao},
    {"pedido_anulacoes", "sync_cursor_anulacoes", &SyncPendentes::anulacoes},
};

// Tables edited in place: a flagged row is still to be sent.
struct TabelaFlag {
    const char *tabela;
    int SyncPendentes::*campo;
};

const TabelaFlag TABELAS_FLAG[] = {
    {"artigos", &SyncPendentes::artigos},
    {"seccoes", &SyncPendentes::seccoes},
    {"impressoras", &SyncPendentes::impressoras},
    {"balancas", &SyncPendentes::balancas},
    {"familias", &SyncPendentes::familias},
    {"utilizadores", &SyncPendentes::utilizadores},
    {"comentarios", &SyncPendentes::comentarios},
};

int contar(QSqlQuery &q)
{
    return (q.exec() && q.next()) ? q.value(0).toInt() : 0;
}
}

SyncPendentes DatabaseManager::syncContarPendentes()
{
    SyncPendentes r;
    for (const TabelaCursor &t : TABELAS_CURSOR) {
        bool ok = false;
        const qlonglong cursor = configStr(QLatin1String(t.chave), QStringLiteral("0")).toLongLong(&ok);
        const QString extra = qstrcmp(t.tabela, "caixa_sessao") == 0 ? QStringLiteral("AND estado = 'fechada'")
                                                                    : QString();
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id > ? %2").arg(QLatin1String(t.tabela), extra));
        q.addBindValue(ok ? cursor : 0);
        r.*(t.campo) = contar(q);
    }
    for (const TabelaFlag &t : TABELAS_FLAG) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sync_pendente = 1").arg(QLatin1String(t.tabela)));
        r.*(t.campo) = contar(q);
    }
    return r;
}

QVariantMap DatabaseManager::syncContarPendentesQml()
{
    const SyncPendentes p = syncContarPendentes();
    return {{QStringLiteral("docs"), p.docs},
            {QStringLiteral("consultas"), p.consultas},
            {QStringLiteral("stock_movimentos"), p.stock_movimentos},
            {QStringLiteral("caixa"), p.caixa},
            {QStringLiteral("caixa_sessao"), p.caixa_sessao},
            {QStringLiteral("anulacoes"), p.anulacoes},
            {QStringLiteral("artigos"), p.artigos},
            {QStringLiteral("seccoes"), p.seccoes},
            {QStringLiteral("impressoras"), p.impressoras},
            {QStringLiteral("familias"), p.familias},
            {QStringLiteral("utilizadores"), p.utilizadores},
            {QStringLiteral("comentarios"), p.comentarios},
            {QStringLiteral("balancas"), p.balancas},
            {QStringLiteral("total"), p.total()}};
}

// ---- Push: collecting pending rows and confirming what the server took ----

namespace {
struct CursorEnvio {
    const char *tabela;
    const char *chave;
    const char *condicao;
    const char *tabelaLinhas;
    const char *colunaPai;
};

// The order the push reads and confirms them in.
const CursorEnvio CURSORES_ENVIO[] = {
    {"docs", "sync_cursor_docs", "", "doc_linhas", "doc_id"},
    {"consultas", "sync_cursor_consultas", "", "consulta_linhas", "consulta_id"},
    {"stock_movimentos", "sync_cursor_stockmov", "", nullptr, nullptr},
    {"caixa", "sync_cursor_caixa", "", nullptr, nullptr},
    {"caixa_sessao", "sync_cursor_caixasessao", "AND estado = 'fechada'", nullptr, nullptr},
    {"pedido_anulacoes", "sync_cursor_anulacoes", "", nullptr, nullptr},
};

// Catalogue rows travel with a fixed list of columns: never stock, costs,
// deletion marks, the local default printer or the pending flag itself.
struct ColunasCatalogo {
    const char *tabela;
    const char *colunas;
};

const ColunasCatalogo COLUNAS_CATALOGO[] = {
    {"artigos", "id, uid, codigo, designacao, preco1, iva, familia, desactivo, seccao_id, flg_venda, flg_compra, "
                "baixa_stock, stock_minimo, iva_compra, img, iva_codigo, iva_compra_codigo"},
    {"seccoes", "id, uid, nome, impressora_id, ordem, ativo"},
    {"impressoras", "id, uid, nome, tipo, destino, ordem, ativo"},
    {"balancas", "id, uid, nome, tipo, destino, protocolo, modelo, ordem, ativo"},
    {"familias", "id, uid, nome, cor_hex, img, ativo"},
    {"utilizadores", "id, uid, nome, email, pin_code, idioma, ativo, usa_pos, gestor_pos, super_user, papel"},
    {"comentarios", "id, uid, descricao"},
};

// Binary columns (the digest key_bin) travel as Base64: raw bytes do not
// survive being read as UTF-8 text.
QJsonObject db_linhaJson(const QSqlRecord &registo)
{
    QJsonObject o;
    for (int i = 0; i < registo.count(); ++i) {
        const QVariant v = registo.value(i);
        o.insert(registo.fieldName(i), v.typeId() == QMetaType::QByteArray
                                           ? QJsonValue(QString::fromLatin1(v.toByteArray().toBase64()))
                                           : QJsonValue::fromVariant(v));
    }
    return o;
}

bool db_lerLinhas(QSqlQuery &q, QJsonArray &linhas)
{
    if (!q.exec()) {
        qWarning().noquote() << "DB Query erro:" << q.lastError().text() << "\nSQL:" << q.lastQuery();
        return false;
    }
    while (q.next())
        linhas.append(db_linhaJson(q.record()));
    return true;
}

QJsonArray db_tabelaDesdeId(const QSqlDatabase &db, const QString &tabela, qint64 cursor, int limite,
                            const QString &condicao)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE id > ? %2 ORDER BY id LIMIT ?").arg(tabela, condicao));
    q.addBindValue(cursor);
    q.addBindValue(limite);
    QJsonArray linhas;
    if (!db_lerLinhas(q, linhas))
        return {};
    return linhas;
}

// Adds "linhas" to each row. A row whose lines cannot be read ends the batch
// before it, so it is never sent without them; its id is returned (0 when
// every row got its lines).
qint64 db_anexarLinhas(const QSqlDatabase &db, QJsonArray &linhas, const QString &tabelaFilha,
                       const QString &colunaPai)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY id").arg(tabelaFilha, colunaPai));
    for (int i = 0; i < linhas.size(); ++i) {
        QJsonObject linha = linhas.at(i).toObject();
        const qint64 id = linha.value(QStringLiteral("id")).toInteger();
        q.bindValue(0, id);
        QJsonArray filhas;
        if (!db_lerLinhas(q, filhas)) {
            while (linhas.size() > i)
                linhas.removeLast();
            return id;
        }
        linha.insert(QStringLiteral("linhas"), filhas);
        linhas.replace(i, linha);
    }
    return 0;
}

QJsonArray db_catalogoPendentes(const QSqlDatabase &db, const ColunasCatalogo &c, int limite)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE sync_pendente = 1 ORDER BY id LIMIT ?")
                  .arg(QLatin1String(c.colunas), QLatin1String(c.tabela)));
    q.addBindValue(limite);
    QJsonArray linhas;
    if (!db_lerLinhas(q, linhas))
        return {};
    return linhas;
}

// The row as it is now, in the form it was sent in; empty when unreadable.
QJsonObject db_catalogoAtual(const QSqlDatabase &db, const ColunasCatalogo &c, qint64 id)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(QLatin1String(c.colunas), QLatin1String(c.tabela)));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {};
    return db_linhaJson(q.record());
}
}

QJsonObject DatabaseManager::syncRecolherPendentes(int limite, QString *erro)
{
    QJsonObject pedido;
    for (const CursorEnvio &c : CURSORES_ENVIO) {
        bool ok = false;
        const qint64 cursor = configStr(QLatin1String(c.chave), QStringLiteral("0")).toLongLong(&ok);
        QJsonArray linhas = db_tabelaDesdeId(m_db, QLatin1String(c.tabela), ok ? cursor : 0, limite,
                                             QLatin1String(c.condicao));
        if (c.tabelaLinhas) {
            const qint64 semLinhas = db_anexarLinhas(m_db, linhas, QLatin1String(c.tabelaLinhas),
                                                     QLatin1String(c.colunaPai));
            if (semLinhas > 0 && erro)
                *erro = t(QStringLiteral("sync.erro_linhas_ilegiveis"), {{QStringLiteral("id"), semLinhas}});
        }
        pedido.insert(QLatin1String(c.tabela), linhas);
    }
    for (const ColunasCatalogo &c : COLUNAS_CATALOGO)
        pedido.insert(QLatin1String(c.tabela), db_catalogoPendentes(m_db, c, limite));
    return pedido;
}

void DatabaseManager::syncConfirmarEnvio(const QJsonObject &pedido)
{
    for (const CursorEnvio &c : CURSORES_ENVIO) {
        const QJsonValue valor = pedido.value(QLatin1String(c.tabela));
        if (!valor.isArray())
            continue;
        qint64 maior = 0;
        const QJsonArray linhas = valor.toArray();
        for (const QJsonValue &l : linhas)
            maior = qMax(maior, l.toObject().value(QStringLiteral("id")).toInteger());
        if (maior > 0)
            configSet(QLatin1String(c.chave), QString::number(maior));
    }
    for (const ColunasCatalogo &c : COLUNAS_CATALOGO) {
        const QJsonArray linhas = pedido.value(QLatin1String(c.tabela)).toArray();
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("UPDATE %1 SET sync_pendente = 0 WHERE id = ?").arg(QLatin1String(c.tabela)));
        for (const QJsonValue &valor : linhas) {
            const QJsonObject enviada = valor.toObject();
            const qint64 id = enviada.value(QStringLiteral("id")).toInteger();
            // Edited while the push waited: its newer content still has to go up.
            if (db_catalogoAtual(m_db, c, id) != enviada)
                continue;
            q.bindValue(0, id);
            q.exec();
        }
    }
}

// ---- Catalogue pull ----

namespace {
enum class Identidade { PorUid, PorIdCentral };

enum class Fecho {
    Desativar,            // familias, artigos: a flag, pending rows spared; failure does not stop the pull
    ApagarComentarios,    // comentarios: delete, pending rows spared; failure does not stop the pull
    Apagar,               // zonas, ficha_versoes, artigo_componentes: delete
    ApagarMesas,          // mesas: delete, tables with an open account spared
    ApagarNaoPendentes,   // seccoes, impressoras, balancas
    DesativarUtilizadores // utilizadores: pending rows and the opener of an open cash session spared
};

struct SeccaoPull {
    const char *chave;
    const char *colunas; // written in this order, "id" (and "uid") first
    Identidade identidade;
    Fecho fecho;
    const char *campoFecho; // column set by a deactivating close
    const char *descricao;  // the rest of the skip warning
};

const SeccaoPull SECCOES_PULL[] = {
    {"familias", "id,uid,nome,cor_hex,img,ativo", Identidade::PorUid, Fecho::Desativar, "ativo = 0",
     "já usado localmente por outra família (uid diferente/pendente) — linha central ignorada nesta sincronização."},
    {"comentarios", "id,uid,descricao", Identidade::PorUid, Fecho::ApagarComentarios, nullptr,
     "já usado localmente por outro comentário (uid diferente/pendente) — linha central ignorada nesta sincronização."},
    {"artigos",
     "id,uid,codigo,designacao,preco1,iva,familia,img,desactivo,baixa_stock,ficha_rendimento,unidades,flg_venda,"
     "seccao_id,flg_compra,iva_compra,stock_minimo,iva_codigo,iva_compra_codigo",
     Identidade::PorUid, Fecho::Desativar, "desactivo = 1",
     "já usado localmente por outro artigo (uid diferente/pendente) — linha central ignorada nesta sincronização."},
    {"zonas", "id,nome,ordem,ativo,armazem_id", Identidade::PorIdCentral, Fecho::Apagar, nullptr, nullptr},
    {"mesas", "id,nome,lugares,zona_id,ordem,ativo,multi_conta", Identidade::PorIdCentral, Fecho::ApagarMesas, nullptr,
     nullptr},
    {"seccoes", "id,uid,nome,impressora_id,ordem,ativo", Identidade::PorUid, Fecho::ApagarNaoPendentes, nullptr,
     "já usado localmente por outra secção (uid diferente/pendente) — linha central ignorada nesta sincronização."},
    {"impressoras", "id,uid,nome,tipo,destino,ordem,ativo", Identidade::PorUid, Fecho::ApagarNaoPendentes, nullptr,
     "já usado localmente por outra impressora (uid diferente/pendente) — linha central ignorada nesta sincronização."},
    {"balancas", "id,uid,nome,tipo,destino,protocolo,modelo,ordem,ativo", Identidade::PorUid,
     Fecho::ApagarNaoPendentes, nullptr,
     "já usado localmente por outra balança (uid diferente/pendente) — linha central ignorada nesta sincronização."},
    {"ficha_versoes", "id,artigo_id,data_inicio,rendimento,criado_em,criado_por,nota", Identidade::PorIdCentral,
     Fecho::Apagar, nullptr, nullptr},
    {"artigo_componentes", "id,artigo_id,versao_id,ingrediente_id,quantidade", Identidade::PorIdCentral, Fecho::Apagar,
     nullptr, nullptr},
    {"utilizadores", "id,uid,nome,email,pin_code,usa_pos,ativo,gestor_pos,super_user,idioma,papel", Identidade::PorUid,
     Fecho::DesativarUtilizadores, nullptr,
     "já usado localmente por outro utilizador (uid diferente/pendente) — linha central ignorada nesta sincronização."},
};

// Keys that describe this terminal's own link, lock, cursors and set-up: the
// store's shared configuration never overwrites them.
bool chaveConfigProtegida(const QString &chave)
{
    static const QStringList protegidas = {
        QStringLiteral("sync_servidor_url"), QStringLiteral("sync_api_key"), QStringLiteral("sync_loja_id"),
        QStringLiteral("sync_bloqueado"), QStringLiteral("sync_bloqueado_motivo"), QStringLiteral("setup_concluido"),
        QStringLiteral("serie_revisao")};
    return protegidas.contains(chave) || chave.startsWith(QLatin1String("sync_cursor_"));
}

QVariant db_valorJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return static_cast<qint64>(d);
        return d;
    }
    default:
        return QVariant();
    }
}

// A number read as a 64-bit integer; a numeric string counts.
qint64 db_idJson(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

bool db_upsertPorId(const QSqlDatabase &db, const QString &tabela, const QStringList &colunas,
                    const QJsonObject &linha, QString &erro)
{
    QStringList marcas;
    QStringList atribuicoes;
    const bool sqlite = db.driverName().contains(QLatin1String("SQLITE"));
    for (const QString &c : colunas) {
        marcas << QStringLiteral("?");
        if (c != QLatin1String("id"))
            atribuicoes << (sqlite ? QStringLiteral("%1=excluded.%1") : QStringLiteral("%1=VALUES(%1)")).arg(c);
    }
    const QString clausula = sqlite ? QStringLiteral("ON CONFLICT(id) DO UPDATE SET ")
                                    : QStringLiteral("ON DUPLICATE KEY UPDATE ");
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) %4%5")
                       .arg(tabela, colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')), clausula,
                            atribuicoes.join(QLatin1Char(','))))) {
        erro = q.lastError().text();
        return false;
    }
    for (const QString &c : colunas)
        q.addBindValue(db_valorJson(linha.value(c)));
    if (!q.exec()) {
        erro = q.lastError().text();
        return false;
    }
    return true;
}

struct LinhaLocal {
    bool existe = false;
    qint64 id = 0;
    QString uid;
    bool pendente = false;
};

LinhaLocal db_linhaLocal(const QSqlDatabase &db, const QString &tabela, const QString &coluna, const QVariant &valor)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id, uid, sync_pendente FROM %1 WHERE %2 = ?").arg(tabela, coluna));
    q.addBindValue(valor);
    LinhaLocal r;
    if (q.exec() && q.next())
        r = {true, q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt() == 1};
    return r;
}

enum class Destino { Escrever, Poupar, Ignorar };

// Which local row a pulled row lands on. A pending local row is never
// overwritten: it waits for its own push.
Destino db_destinoPorUid(const QSqlDatabase &db, const SeccaoPull &s, QJsonObject &linha)
{
    const QString tabela = QLatin1String(s.chave);
    const QString uid = linha.value(QStringLiteral("uid")).toString();
    if (!uid.isEmpty()) {
        const LinhaLocal local = db_linhaLocal(db, tabela, QStringLiteral("uid"), uid);
        if (local.existe && local.id > 0) {
            linha.insert(QStringLiteral("id"), local.id);
            return local.pendente ? Destino::Poupar : Destino::Escrever;
        }
    }
    const qint64 id = db_idJson(linha.value(QStringLiteral("id")));
    const LinhaLocal local = db_linhaLocal(db, tabela, QStringLiteral("id"), id);
    if (local.existe && (local.pendente || (!local.uid.isEmpty() && local.uid != uid))) {
        qWarning().noquote() << QStringLiteral("DB: pull de %1 — id %2 %3").arg(tabela).arg(id).arg(
            QString::fromUtf8(s.descricao));
        return Destino::Ignorar;
    }
    return Destino::Escrever;
}

// Rows the server no longer sends. Answers false only when the failure must stop the pull.
bool db_fecharSeccao(const QSqlDatabase &db, const SeccaoPull &s, const QStringList &escritos, bool arrayVazio,
                     QString &erro)
{
    const QString tabela = QLatin1String(s.chave);
    const QString foraDaLista = escritos.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" AND id NOT IN (%1)").arg(escritos.join(QLatin1Char(',')));
    QString sql;
    bool paraPull = true;
    switch (s.fecho) {
    case Fecho::Desativar:
        paraPull = false;
        if (escritos.isEmpty())
            return true;
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE sync_pendente = 0%3").arg(tabela, QLatin1String(s.campoFecho),
                                                                               foraDaLista);
        break;
    case Fecho::ApagarComentarios:
        paraPull = false;
        if (escritos.isEmpty() && !arrayVazio)
            return true;
        sql = QStringLiteral("DELETE FROM comentarios WHERE sync_pendente = 0%1").arg(foraDaLista);
        break;
    case Fecho::Apagar:
        sql = QStringLiteral("DELETE FROM %1 WHERE 1 = 1%2").arg(tabela, foraDaLista);
        break;
    case Fecho::ApagarMesas:
        sql = QStringLiteral("DELETE FROM mesas WHERE id NOT IN (SELECT mesa_id FROM contas_abertas "
                             "WHERE mesa_id IS NOT NULL)%1")
                  .arg(foraDaLista);
        break;
    case Fecho::ApagarNaoPendentes:
        sql = QStringLiteral("DELETE FROM %1 WHERE sync_pendente = 0%2").arg(tabela, foraDaLista);
        break;
    case Fecho::DesativarUtilizadores:
        paraPull = false;
        if (escritos.isEmpty())
            return true;
        sql = QStringLiteral("UPDATE utilizadores SET ativo = 0 WHERE sync_pendente = 0%1 AND id NOT IN "
                             "(SELECT operador_abertura FROM caixa_sessao WHERE estado = 'aberta' "
                             "AND operador_abertura IS NOT NULL)")
                  .arg(foraDaLista);
        break;
    }
    QSqlQuery q(db);
    if (q.exec(sql) || !paraPull)
        return true;
    erro = q.lastError().text();
    return false;
}

bool db_aplicarSeccao(const QSqlDatabase &db, const SeccaoPull &s, const QJsonArray &linhas, QString &erro)
{
    const QStringList colunas = QString::fromLatin1(s.colunas).split(QLatin1Char(','));
    QStringList escritos;
    for (const QJsonValue &valor : linhas) {
        QJsonObject linha = valor.toObject();
        const Destino destino = s.identidade == Identidade::PorUid ? db_destinoPorUid(db, s, linha)
                                                                    : Destino::Escrever;
        if (destino == Destino::Ignorar)
            continue;
        if (destino == Destino::Escrever && !db_upsertPorId(db, QLatin1String(s.chave), colunas, linha, erro))
            return false;
        escritos << QString::number(db_idJson(linha.value(QStringLiteral("id"))));
    }
    return db_fecharSeccao(db, s, escritos, linhas.isEmpty(), erro);
}

int db_permitido(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isString())
        return v.toString().toInt();
    return v.toInt();
}

bool db_substituirPermissoes(const QSqlDatabase &db, const QJsonArray &permissoes, QString &erro)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("DELETE FROM papel_permissoes"))) {
        erro = q.lastError().text();
        return false;
    }
    q.prepare(QStringLiteral("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES (?, ?, ?)"));
    for (const QJsonValue &valor : permissoes) {
        const QJsonObject p = valor.toObject();
        q.bindValue(0, p.value(QStringLiteral("papel")).toString());
        q.bindValue(1, p.value(QStringLiteral("grupo")).toString());
        q.bindValue(2, db_permitido(p.value(QStringLiteral("permitido"))));
        if (!q.exec()) {
            erro = q.lastError().text();
            return false;
        }
    }
    return true;
}

// A number or a flag keeps its meaning as text ("1"/"0" for flags, as the
// configuration stores them); null carries no value and is skipped.
bool textoConfig(const QJsonValue &v, QString &texto)
{
    switch (v.type()) {
    case QJsonValue::String:
        texto = v.toString();
        return true;
    case QJsonValue::Bool:
        texto = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    case QJsonValue::Double:
        texto = QString::number(v.toDouble(), 'g', 17);
        return true;
    default:
        return false;
    }
}

QString seccaoInvalida(const QString &chave)
{
    return t(QStringLiteral("sync.erro_resposta_inesperada")) + QStringLiteral(" (") + chave + QLatin1Char(')');
}
}

bool DatabaseManager::syncAplicarCatalogo(const QJsonObject &resposta, QString &erro)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    for (const SeccaoPull &s : SECCOES_PULL) {
        const QString chave = QLatin1String(s.chave);
        if (!resposta.contains(chave))
            continue;
        // Only an explicit array may empty a table; anything else is a broken reply.
        if (!resposta.value(chave).isArray()) {
            erro = seccaoInvalida(chave);
            return false;
        }
        if (!db_aplicarSeccao(m_db, s, resposta.value(chave).toArray(), erro))
            return false;
    }
    if (resposta.contains(QStringLiteral("papel_permissoes"))) {
        if (!resposta.value(QStringLiteral("papel_permissoes")).isArray()) {
            erro = seccaoInvalida(QStringLiteral("papel_permissoes"));
            return false;
        }
        if (!db_substituirPermissoes(m_db, resposta.value(QStringLiteral("papel_permissoes")).toArray(), erro))
            return false;
    }
    if (resposta.contains(QStringLiteral("config"))) {
        if (!resposta.value(QStringLiteral("config")).isArray()) {
            erro = seccaoInvalida(QStringLiteral("config"));
            return false;
        }
        // With sales recorded the fiscal module is frozen on this terminal.
        const bool moduloFixo = existemVendasLocais();
        const QJsonArray pares = resposta.value(QStringLiteral("config")).toArray();
        for (const QJsonValue &valor : pares) {
            const QJsonObject par = valor.toObject();
            const QString chave = par.value(QStringLiteral("chave")).toString();
            QString texto;
            if (chave.isEmpty() || chaveConfigProtegida(chave)
                || (moduloFixo && chave == QLatin1String("fiscal_modulo"))
                || !textoConfig(par.value(QStringLiteral("valor")), texto))
                continue;
            configSet(chave, texto);
        }
    }
    if (!tx.commit(erro))
        return false;
    AppFiscal::init(this);
    return true;
}

// ---- Image names of items and families ----

QStringList DatabaseManager::imagensReferenciadas()
{
    QSqlQuery q(m_db);
    QStringList nomes;
    if (!executar(q, QStringLiteral("SELECT img FROM artigos WHERE img IS NOT NULL AND img <> '' "
                                    "UNION SELECT img FROM familias WHERE img IS NOT NULL AND img <> ''")))
        return nomes;
    while (q.next()) {
        const QString nome = q.value(0).toString().trimmed();
        if (!nome.isEmpty())
            nomes << nome;
    }
    return nomes;
}

namespace {
QList<QPair<int, QString>> imagensLocaisPendentes(DatabaseManager *dm, const QSqlDatabase &db, const char *tabela)
{
    QSqlQuery q(db);
    QList<QPair<int, QString>> r;
    if (!dm->executar(q, QStringLiteral("SELECT id, img FROM %1 WHERE img LIKE 'local\\_%' ESCAPE '\\'")
                             .arg(QLatin1String(tabela))))
        return r;
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toString()});
    return r;
}

bool atualizarImagem(const QSqlDatabase &db, const char *tabela, int id, const QString &nome)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE %1 SET img = ?, sync_pendente = 1 WHERE id = ?").arg(QLatin1String(tabela)));
    q.addBindValue(nome);
    q.addBindValue(id);
    return q.exec();
}
}

QList<QPair<int, QString>> DatabaseManager::artigosComImagemLocalPendente()
{
    return imagensLocaisPendentes(this, m_db, "artigos");
}

QList<QPair<int, QString>> DatabaseManager::familiasComImagemLocalPendente()
{
    return imagensLocaisPendentes(this, m_db, "familias");
}

bool DatabaseManager::atualizarImagemArtigo(int id, const QString &nome)
{
    return atualizarImagem(m_db, "artigos", id, nome);
}

bool DatabaseManager::atualizarImagemFamilia(int id, const QString &nome)
{
    return atualizarImagem(m_db, "familias", id, nome);
}
