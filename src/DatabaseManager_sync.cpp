#include "DatabaseManager.h"

#include "AppFiscal.h"
#include "ConferenciaNoDisco.h"
#include "ConsultasPreparadas.h"
#include "FalhaSqlite.h"
#include "I18n.h"
#include "Transacao.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <array>
#include <cmath>
#include <limits>

namespace {
// Movement tables: a row above the table's cursor is still to be sent.
struct TabelaCursor {
    const char *tabela;
    const char *chave;
    int SyncPendentes::*campo;
    const char *condicao; // what else a row needs to be sent
};

const TabelaCursor TABELAS_CURSOR[] = {
    {"docs", "sync_cursor_docs", &SyncPendentes::docs, ""},
    {"consultas", "sync_cursor_consultas", &SyncPendentes::consultas, ""},
    {"stock_movimentos", "sync_cursor_stockmov", &SyncPendentes::stock_movimentos, ""},
    {"caixa", "sync_cursor_caixa", &SyncPendentes::caixa, ""},
    // An open cash session is sent once it is closed.
    {"caixa_sessao", "sync_cursor_caixasessao", &SyncPendentes::caixa_sessao, " AND estado = 'fechada'"},
    {"pedido_anulacoes", "sync_cursor_anulacoes", &SyncPendentes::anulacoes, ""},
};
constexpr int N_CURSORES = int(std::size(TABELAS_CURSOR));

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

// The six cursors in the order of TABELAS_CURSOR, read in one statement; a
// cursor that is missing or not a whole number is 0, so its whole table waits.
// A read that failed is kept in `falha` when one is given.
std::array<qint64, N_CURSORES> db_lerCursores(ConsultasPreparadas &consultas, QString *falha = nullptr)
{
    static const QString sql = [] {
        QStringList chaves;
        for (const TabelaCursor &t : TABELAS_CURSOR)
            chaves << QStringLiteral("'%1'").arg(QLatin1String(t.chave));
        return QStringLiteral("SELECT chave, valor FROM config WHERE chave IN (%1)").arg(chaves.join(QLatin1Char(',')));
    }();
    std::array<qint64, N_CURSORES> cursores{};
    QString erro;
    LinhasLidas linhas = consultas.ler(sql, {}, erro);
    while (linhas.proxima()) {
        bool ok = false;
        const qint64 valor = linhas.valor(1).toString().toLongLong(&ok);
        const QString chave = linhas.valor(0).toString();
        for (int i = 0; i < N_CURSORES; ++i) {
            if (ok && chave == QLatin1String(TABELAS_CURSOR[i].chave))
                cursores[i] = valor;
        }
    }
    if (falha && falha->isEmpty())
        *falha = linhas.ok() ? linhas.erro() : erro;
    return cursores;
}

// One statement asks whether any row of the thirteen tables waits: each part
// stops at the first row it finds, above a cursor through the primary key.
QString db_sqlHaPendentes()
{
    QStringList partes;
    for (const TabelaCursor &t : TABELAS_CURSOR)
        partes << QStringLiteral("EXISTS(SELECT 1 FROM %1 WHERE id > ?%2)")
                      .arg(QLatin1String(t.tabela), QLatin1String(t.condicao));
    for (const TabelaFlag &t : TABELAS_FLAG)
        partes << QStringLiteral("EXISTS(SELECT 1 FROM %1 WHERE sync_pendente = 1)").arg(QLatin1String(t.tabela));
    return QStringLiteral("SELECT ") + partes.join(QStringLiteral(" OR "));
}

// A count; 0 when it could not be read, the first such failure kept in
// `falha` so that a caller that acts on the counts can refuse.
qint64 db_numero(ConsultasPreparadas &consultas, const QString &sql, const QVariantList &valores, QString &falha)
{
    QString erro;
    LinhasLidas linhas = consultas.ler(sql, valores, erro);
    if (linhas.proxima())
        return linhas.valor(0).toLongLong();
    if (falha.isEmpty())
        falha = linhas.ok() ? linhas.erro() : erro;
    return 0;
}

// Whole-table row counts, each taken at most once while this lives: the
// sync page shows the rows of tables whose pending rows it counts too. It
// keeps the first count of the same act that could not be read.
class TotaisTabelas
{
public:
    explicit TotaisTabelas(ConsultasPreparadas &consultas)
        : m_consultas(consultas)
    {
    }

    // The rows of `tabela`; 0 when they cannot be counted.
    qint64 total(const QString &tabela)
    {
        auto contado = m_totais.constFind(tabela);
        if (contado == m_totais.constEnd())
            contado = m_totais.insert(
                tabela, db_numero(m_consultas, QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela), {}, m_falha));
        return contado.value();
    }

    bool contado(const QString &tabela) const { return m_totais.contains(tabela); }

    // The disk's text of the first count that failed; empty while all were read.
    QString &falha() { return m_falha; }

private:
    ConsultasPreparadas &m_consultas;
    QHash<QString, qint64> m_totais;
    QString m_falha;
};

// The exact number of rows above `cursor`. Counting a range visits every row
// in it, while the whole table is counted from its narrowest index's pages
// without visiting rows, several times faster a row. So the rows above are
// visited when they are at most a quarter of the table and its whole count
// is not already known; otherwise the whole count serves: when the ids run
// without a gap the rows above follow from the highest id, else the smaller
// side of the cursor is visited.
qint64 db_contarAcimaDe(ConsultasPreparadas &consultas, TotaisTabelas &totais, const TabelaCursor &t, qint64 cursor)
{
    const QString tabela = QLatin1String(t.tabela);
    QString &falha = totais.falha();
    if (*t.condicao)
        return db_numero(consultas,
                         QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id > ?%2").arg(tabela, QLatin1String(t.condicao)),
                         {cursor}, falha);
    QString erro;
    qint64 menor = 0;
    qint64 maior = 0;
    bool lida = false;
    {
        LinhasLidas linhas = consultas.ler(
            QStringLiteral("SELECT (SELECT MIN(id) FROM %1), (SELECT MAX(id) FROM %1)").arg(tabela), {}, erro);
        const bool linha = linhas.proxima();
        if (!linha && falha.isEmpty())
            falha = linhas.ok() ? linhas.erro() : erro;
        lida = linha && !linhas.valor(1).isNull();
        menor = lida ? linhas.valor(0).toLongLong() : 0;
        maior = lida ? linhas.valor(1).toLongLong() : 0;
    }
    if (!lida || cursor >= maior)
        return 0;
    const qint64 ids = maior - menor + 1;
    const qint64 acimaNoMaximo = maior - qMax(cursor, menor - 1);
    const QString acima = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id > ?").arg(tabela);
    if (!totais.contado(tabela) && 4 * acimaNoMaximo <= ids)
        return db_numero(consultas, acima, {cursor}, falha);
    const qint64 total = totais.total(tabela);
    if (cursor < menor)
        return total;
    if (total == ids)
        return maior - cursor;
    if (2 * acimaNoMaximo <= ids)
        return db_numero(consultas, acima, {cursor}, falha);
    return total
           - db_numero(consultas, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id <= ?").arg(tabela), {cursor}, falha);
}

// The pending counts, reading each whole count through `totais`, which
// keeps the first read that failed.
SyncPendentes db_contarPendentes(ConsultasPreparadas &consultas, TotaisTabelas &totais)
{
    const std::array<qint64, N_CURSORES> cursores = db_lerCursores(consultas, &totais.falha());
    SyncPendentes r;
    for (int i = 0; i < N_CURSORES; ++i)
        r.*(TABELAS_CURSOR[i].campo) = int(db_contarAcimaDe(consultas, totais, TABELAS_CURSOR[i], cursores[i]));
    for (const TabelaFlag &t : TABELAS_FLAG)
        r.*(t.campo) = int(db_numero(
            consultas, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sync_pendente = 1").arg(QLatin1String(t.tabela)),
            {}, totais.falha()));
    return r;
}
}

bool DatabaseManager::syncHaPendentes()
{
    ConsultasPreparadas &consultas = preparadas();
    const std::array<qint64, N_CURSORES> cursores = db_lerCursores(consultas);
    static const QString sql = db_sqlHaPendentes();
    QString erro;
    LinhasLidas linhas = consultas.ler(sql, QVariantList(cursores.begin(), cursores.end()), erro);
    // A question that cannot be answered never reads as everything sent.
    return !linhas.proxima() || linhas.valor(0).toBool();
}

SyncPendentes DatabaseManager::syncContarPendentes()
{
    SyncPendentes pendentes;
    QString erro;
    syncContarPendentes(pendentes, erro);
    return pendentes;
}

bool DatabaseManager::syncContarPendentes(SyncPendentes &pendentes, QString &erro)
{
    ConsultasPreparadas &consultas = preparadas();
    TotaisTabelas totais(consultas);
    pendentes = db_contarPendentes(consultas, totais);
    if (totais.falha().isEmpty())
        return true;
    erro = totais.falha();
    return false;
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

// Every row of the select; false, with the disk's text in `erro`, when the
// select or any row past the first could not be read.
bool db_lerLinhas(QSqlQuery &q, QJsonArray &linhas, QString &erro)
{
    if (q.exec()) {
        while (q.next())
            linhas.append(db_linhaJson(q.record()));
    }
    if (!q.lastError().isValid())
        return true;
    qWarning().noquote() << "DB Query erro:" << q.lastError().text() << "\nSQL:" << q.lastQuery();
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

// The rows above `cursor`; empty with the first failure kept in `falha` when
// they could not be read.
QJsonArray db_tabelaDesdeId(const QSqlDatabase &db, const QString &tabela, qint64 cursor, int limite,
                            const QString &condicao, QString &falha)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE id > ? %2 ORDER BY id LIMIT ?").arg(tabela, condicao));
    q.addBindValue(cursor);
    q.addBindValue(limite);
    QJsonArray linhas;
    if (!db_lerLinhas(q, linhas, falha))
        return {};
    return linhas;
}

// Adds "linhas" to each row. A row whose lines cannot be read ends the batch
// before it, so it is never sent without them; its id is returned (0 when
// every row got its lines), and why in `falha`.
qint64 db_anexarLinhas(const QSqlDatabase &db, QJsonArray &linhas, const QString &tabelaFilha,
                       const QString &colunaPai, QString &falha)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY id").arg(tabelaFilha, colunaPai));
    for (int i = 0; i < linhas.size(); ++i) {
        QJsonObject linha = linhas.at(i).toObject();
        const qint64 id = linha.value(QStringLiteral("id")).toInteger();
        q.bindValue(0, id);
        QJsonArray filhas;
        if (!db_lerLinhas(q, filhas, falha)) {
            while (linhas.size() > i)
                linhas.removeLast();
            return id;
        }
        linha.insert(QStringLiteral("linhas"), filhas);
        linhas.replace(i, linha);
    }
    return 0;
}

QJsonArray db_catalogoPendentes(const QSqlDatabase &db, const ColunasCatalogo &c, int limite, QString &falha)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE sync_pendente = 1 ORDER BY id LIMIT ?")
                  .arg(QLatin1String(c.colunas), QLatin1String(c.tabela)));
    q.addBindValue(limite);
    QJsonArray linhas;
    if (!db_lerLinhas(q, linhas, falha))
        return {};
    return linhas;
}

// The cursor of `chave` among those db_lerCursores read.
qint64 db_cursorLido(const std::array<qint64, N_CURSORES> &cursores, const char *chave)
{
    for (int i = 0; i < N_CURSORES; ++i) {
        if (qstrcmp(TABELAS_CURSOR[i].chave, chave) == 0)
            return cursores[i];
    }
    return 0;
}

// The row as it is now, in the form it was sent in; empty when it no longer
// exists, false with the disk's text when it could not be read.
bool db_catalogoAtual(const QSqlDatabase &db, const ColunasCatalogo &c, qint64 id, QJsonObject &linha, QString &erro)
{
    linha = {};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(QLatin1String(c.colunas), QLatin1String(c.tabela)));
    q.addBindValue(id);
    if (q.exec() && q.next())
        linha = db_linhaJson(q.record());
    if (!q.lastError().isValid())
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}
}

QJsonObject DatabaseManager::syncRecolherPendentes(int limite, QString *erro)
{
    // A cursor that could not be read would send every row again, a table
    // that could not be read would go as having none: nothing is collected.
    QString falha;
    const std::array<qint64, N_CURSORES> cursores = db_lerCursores(preparadas(), &falha);
    QJsonObject pedido;
    for (const CursorEnvio &c : CURSORES_ENVIO) {
        QJsonArray linhas = db_tabelaDesdeId(m_db, QLatin1String(c.tabela), db_cursorLido(cursores, c.chave), limite,
                                             QLatin1String(c.condicao), falha);
        if (c.tabelaLinhas) {
            QString falhaLinhas;
            const qint64 semLinhas = db_anexarLinhas(m_db, linhas, QLatin1String(c.tabelaLinhas),
                                                     QLatin1String(c.colunaPai), falhaLinhas);
            // Lines the disk refused are the disk's failure, not the document's.
            if (FalhaSqlite::falhaDoDisco(falhaLinhas) && falha.isEmpty())
                falha = falhaLinhas;
            else if (semLinhas > 0 && erro)
                *erro = t(QStringLiteral("sync.erro_linhas_ilegiveis"), {{QStringLiteral("id"), semLinhas}});
        }
        pedido.insert(QLatin1String(c.tabela), linhas);
    }
    for (const ColunasCatalogo &c : COLUNAS_CATALOGO)
        pedido.insert(QLatin1String(c.tabela), db_catalogoPendentes(m_db, c, limite, falha));
    if (falha.isEmpty())
        return pedido;
    if (erro)
        *erro = falha;
    return {};
}

bool DatabaseManager::syncConfirmarEnvio(const QJsonObject &pedido, QString &erro)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    for (const CursorEnvio &c : CURSORES_ENVIO) {
        const QJsonValue valor = pedido.value(QLatin1String(c.tabela));
        if (!valor.isArray())
            continue;
        qint64 maior = 0;
        const QJsonArray linhas = valor.toArray();
        for (const QJsonValue &l : linhas)
            maior = qMax(maior, l.toObject().value(QStringLiteral("id")).toInteger());
        if (maior > 0 && !configSet(QLatin1String(c.chave), QString::number(maior), erro))
            return false; // the guard rolls back
    }
    for (const ColunasCatalogo &c : COLUNAS_CATALOGO) {
        const QJsonArray linhas = pedido.value(QLatin1String(c.tabela)).toArray();
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("UPDATE %1 SET sync_pendente = 0 WHERE id = ?").arg(QLatin1String(c.tabela)));
        for (const QJsonValue &valor : linhas) {
            const QJsonObject enviada = valor.toObject();
            const qint64 id = enviada.value(QStringLiteral("id")).toInteger();
            QJsonObject atual;
            if (!db_catalogoAtual(m_db, c, id, atual, erro))
                return false;
            // Edited while the push waited: its newer content still has to go up.
            if (atual != enviada)
                continue;
            q.bindValue(0, id);
            if (!q.exec()) {
                erro = FalhaSqlite::texto(q.lastError());
                return false;
            }
        }
    }
    return tx.commit(erro);
}

bool DatabaseManager::syncBloquear(const QString &motivo, QString &erro, bool *incerto)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    if (!configSet(QStringLiteral("sync_bloqueado"), QStringLiteral("1"), erro)
        || !configSet(QStringLiteral("sync_bloqueado_motivo"), motivo, erro))
        return false;
    return tx.commit(erro)
           || ConferenciaNoDisco::gravadoApesarDaFalha(
               m_db,
               QStringLiteral("SELECT count(*) = 2 FROM config WHERE (chave = 'sync_bloqueado' AND valor = '1')"
                              " OR (chave = 'sync_bloqueado_motivo' AND valor = ?)"),
               {motivo}, erro, incerto);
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

// Keys that describe this terminal's own link, lock, cursors, set-up and the
// tax-authority certificate chosen on it: the store's shared configuration
// never overwrites them.
bool chaveConfigProtegida(const QString &chave)
{
    static const QStringList protegidas = {
        QStringLiteral("sync_servidor_url"), QStringLiteral("sync_api_key"), QStringLiteral("sync_loja_id"),
        QStringLiteral("sync_bloqueado"), QStringLiteral("sync_bloqueado_motivo"), QStringLiteral("setup_concluido"),
        QStringLiteral("serie_revisao"), QStringLiteral("at_ws_cert_pfx_path"), QStringLiteral("at_ws_cert_pfx_pass"),
        QStringLiteral("at_ws_pubkey_path")};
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
// An id sent as a JSON number or as a text of digits; anything else is 0.
qint64 db_idJson(const QJsonValue &v)
{
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? n : 0;
    }
    return v.toInteger(0);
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
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    for (const QString &c : colunas)
        q.addBindValue(db_valorJson(linha.value(c)));
    if (!q.exec()) {
        erro = FalhaSqlite::texto(q.lastError());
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

// The local row whose `coluna` holds `valor`; `linha.existe` false when there
// is none. False, with the disk's words in `erro`, when it could not be read:
// a pending row that could not be seen is never taken for an absent one.
bool db_linhaLocal(const QSqlDatabase &db, const QString &tabela, const QString &coluna, const QVariant &valor,
                   LinhaLocal &linha, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id, uid, sync_pendente FROM %1 WHERE %2 = ?").arg(tabela, coluna));
    q.addBindValue(valor);
    linha = {};
    const bool achada = q.exec() && q.next();
    if (q.lastError().isValid()) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    if (achada)
        linha = {true, q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt() == 1};
    return true;
}

enum class Destino { Escrever, Poupar, Ignorar };

// Which local row a pulled row lands on. A pending local row is never
// overwritten: it waits for its own push. False when a local row could not
// be read.
bool db_destinoPorUid(const QSqlDatabase &db, const SeccaoPull &s, QJsonObject &linha, Destino &destino,
                      QString &erro)
{
    const QString tabela = QLatin1String(s.chave);
    const QString uid = linha.value(QStringLiteral("uid")).toString();
    LinhaLocal local;
    if (!uid.isEmpty()) {
        if (!db_linhaLocal(db, tabela, QStringLiteral("uid"), uid, local, erro))
            return false;
        if (local.existe && local.id > 0) {
            linha.insert(QStringLiteral("id"), local.id);
            destino = local.pendente ? Destino::Poupar : Destino::Escrever;
            return true;
        }
    }
    const qint64 id = db_idJson(linha.value(QStringLiteral("id")));
    if (!db_linhaLocal(db, tabela, QStringLiteral("id"), id, local, erro))
        return false;
    destino = Destino::Escrever;
    if (local.existe && (local.pendente || (!local.uid.isEmpty() && local.uid != uid))) {
        qWarning().noquote() << QStringLiteral("DB: pull de %1 — id %2 %3").arg(tabela).arg(id).arg(
            QString::fromUtf8(s.descricao));
        destino = Destino::Ignorar;
    }
    return true;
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
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

bool db_aplicarSeccao(const QSqlDatabase &db, const SeccaoPull &s, const QJsonArray &linhas, QString &erro)
{
    const QStringList colunas = QString::fromLatin1(s.colunas).split(QLatin1Char(','));
    QStringList escritos;
    for (const QJsonValue &valor : linhas) {
        QJsonObject linha = valor.toObject();
        Destino destino = Destino::Escrever;
        if (s.identidade == Identidade::PorUid && !db_destinoPorUid(db, s, linha, destino, erro))
            return false;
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
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    q.prepare(QStringLiteral("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES (?, ?, ?)"));
    for (const QJsonValue &valor : permissoes) {
        const QJsonObject p = valor.toObject();
        q.bindValue(0, p.value(QStringLiteral("papel")).toString());
        q.bindValue(1, p.value(QStringLiteral("grupo")).toString());
        q.bindValue(2, db_permitido(p.value(QStringLiteral("permitido"))));
        if (!q.exec()) {
            erro = FalhaSqlite::texto(q.lastError());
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
        bool moduloFixo = true;
        if (!existemVendasLocais(moduloFixo, erro))
            return false;
        const QJsonArray pares = resposta.value(QStringLiteral("config")).toArray();
        for (const QJsonValue &valor : pares) {
            const QJsonObject par = valor.toObject();
            const QString chave = par.value(QStringLiteral("chave")).toString();
            QString texto;
            if (chave.isEmpty() || chaveConfigProtegida(chave)
                || (moduloFixo && chave == QLatin1String("fiscal_modulo"))
                || !textoConfig(par.value(QStringLiteral("valor")), texto))
                continue;
            if (!configSet(chave, texto, erro))
                return false; // the guard rolls back
        }
    }
    if (!tx.commit(erro))
        return false;
    AppFiscal::init(this);
    return true;
}

// ---- Image names of items and families ----

bool DatabaseManager::imagensReferenciadas(QStringList &nomes, QString &erro)
{
    nomes.clear();
    QSqlQuery q(m_db);
    if (!executar(q, QStringLiteral("SELECT img FROM artigos WHERE img IS NOT NULL AND img <> '' "
                                    "UNION SELECT img FROM familias WHERE img IS NOT NULL AND img <> ''"))) {
        erro = m_ultimoErro;
        return false;
    }
    while (q.next()) {
        const QString nome = q.value(0).toString().trimmed();
        if (!nome.isEmpty())
            nomes << nome;
    }
    return leituraAteAoFim(q, erro);
}

namespace {
bool imagensLocaisPendentes(DatabaseManager *dm, const QSqlDatabase &db, const char *tabela,
                            QList<QPair<int, QString>> &linhas, QString &erro)
{
    linhas.clear();
    QSqlQuery q(db);
    if (!dm->executar(q, QStringLiteral("SELECT id, img FROM %1 WHERE img LIKE 'local\\_%' ESCAPE '\\'")
                             .arg(QLatin1String(tabela)))) {
        erro = dm->ultimoErro();
        return false;
    }
    while (q.next())
        linhas.append({q.value(0).toInt(), q.value(1).toString()});
    return dm->leituraAteAoFim(q, erro);
}

bool atualizarImagem(const QSqlDatabase &db, const char *tabela, int id, const QString &nome, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE %1 SET img = ?, sync_pendente = 1 WHERE id = ?").arg(QLatin1String(tabela)));
    q.addBindValue(nome);
    q.addBindValue(id);
    if (q.exec())
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}
}

bool DatabaseManager::artigosComImagemLocalPendente(QList<QPair<int, QString>> &linhas, QString &erro)
{
    return imagensLocaisPendentes(this, m_db, "artigos", linhas, erro);
}

bool DatabaseManager::familiasComImagemLocalPendente(QList<QPair<int, QString>> &linhas, QString &erro)
{
    return imagensLocaisPendentes(this, m_db, "familias", linhas, erro);
}

bool DatabaseManager::registarImagensEnviadas(const QList<QPair<int, QString>> &artigos,
                                              const QList<QPair<int, QString>> &familias, QString &erro)
{
    if (artigos.isEmpty() && familias.isEmpty())
        return true;
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    for (const auto &[id, nome] : artigos)
        if (!atualizarImagem(m_db, "artigos", id, nome, erro))
            return false;
    for (const auto &[id, nome] : familias)
        if (!atualizarImagem(m_db, "familias", id, nome, erro))
            return false;
    return tx.commit(erro);
}

// ==== Data maintenance: status views, history restore and wipes ====



// ---- Status views ----

QList<DocSyncGestao> DatabaseManager::gestaoDocumentosSync(int limite)
{
    bool ok = false;
    const qlonglong lido = configStr(QStringLiteral("sync_cursor_docs"), QStringLiteral("0")).toLongLong(&ok);
    const qlonglong cursor = ok ? lido : 0;
    QList<DocSyncGestao> lista;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT id, doc_type, doc_serie, numero, d_doc, h_doc, tot_valor FROM docs "
                             "ORDER BY id DESC LIMIT ?"));
    q.addBindValue(limite);
    if (!q.exec())
        return lista;
    while (q.next()) {
        DocSyncGestao d;
        d.id = q.value(0).toInt();
        d.doc_type = q.value(1).toString();
        d.doc_serie = q.value(2).toString();
        d.numero = q.value(3).toInt();
        d.d_doc = q.value(4).toString();
        d.h_doc = q.value(5).toString();
        d.tot_valor = q.value(6).toDouble();
        d.enviado = cursor >= q.value(0).toLongLong();
        lista << d;
    }
    return lista;
}

namespace {
// The summarised tables, labelled, in the page's order.
QList<SyncTabelaInfo> db_resumoTabelas(TotaisTabelas &totais)
{
    struct TabelaResumo {
        const char *tabela;
        const char *rotulo;
    };
    static const TabelaResumo mapa[] = {
        {"artigos", "sync.tabela_artigos"},
        {"familias", "sync.tabela_familias"},
        {"zonas", "sync.tabela_zonas"},
        {"mesas", "sync.tabela_mesas"},
        {"utilizadores", "sync.tabela_operadores"},
        {"ficha_versoes", "sync.tabela_fichas_tecnicas"},
        {"artigo_componentes", "sync.tabela_componentes"},
        {"docs", "sync.tabela_documentos"},
        {"consultas", "sync.tabela_consultas"},
        {"stock_movimentos", "sync.tabela_stock_movimentos"},
        {"caixa", "sync.tabela_caixa"},
        {"seccoes", "sync.tabela_seccoes"},
        {"impressoras", "sync.tabela_impressoras"},
        {"balancas", "sync.tabela_balancas"},
        {"pedido_anulacoes", "sync.tabela_anulacoes"},
    };
    QList<SyncTabelaInfo> lista;
    for (const TabelaResumo &m : mapa) {
        SyncTabelaInfo info;
        info.nome = t(QLatin1String(m.rotulo));
        info.total = int(totais.total(QLatin1String(m.tabela)));
        lista << info;
    }
    return lista;
}
} // namespace

QList<SyncTabelaInfo> DatabaseManager::syncResumoTabelas()
{
    TotaisTabelas totais(preparadas());
    return db_resumoTabelas(totais);
}

// The tables first: the pending counts then take their whole counts from them.
SyncContagens DatabaseManager::syncContagens()
{
    ConsultasPreparadas &consultas = preparadas();
    TotaisTabelas totais(consultas);
    SyncContagens r;
    r.tabelas = db_resumoTabelas(totais);
    r.pendentes = db_contarPendentes(consultas, totais);
    return r;
}

QVariantList DatabaseManager::syncResumoTabelasQml()
{
    QVariantList lista;
    for (const SyncTabelaInfo &info : syncResumoTabelas())
        lista << QVariantMap{{QStringLiteral("nome"), info.nome}, {QStringLiteral("total"), info.total}};
    return lista;
}

// ---- History restore ----

namespace {
// Columns restored per table, in the order of their insert statements.
QList<QString> colunas(const char *lista)
{
    return QString::fromLatin1(lista).split(QLatin1Char(','));
}

const QList<QString> COLUNAS_DOCS = colunas(
    "tipo_doc,posto,numero,emitido,d_doc,h_doc,d_venc,d_sys,num_operador,num_cf,nome_cf,contribuinte,"
    "num_form_pag,des_form_pag,nr_parcelas,n_dec,tot_material,tot_desconto,tot_liquido,tot_iva,tot_valor,"
    "suj_taxa1,suj_valor1,suj_iva1,suj_taxa2,suj_valor2,suj_iva2,suj_taxa3,suj_valor3,suj_iva3,"
    "suj_taxa4,suj_valor4,suj_iva4,recebido,pago,pendente,key_bin,key_chrs,key_version,nr_cert,"
    "doc_serie,doc_type,atcud,obs,anulado,n_reimp,motivo_reimp,uid");
const QList<QString> COLUNAS_DOC_LINHAS = colunas(
    "tipo_doc,posto,numero,linha_f,codigo,designacao,unidade,quantidade,com_iva,preco_unit,iva,valor,opr,"
    "custo_unit");
const QList<QString> COLUNAS_CONSULTAS = colunas(
    "tipo_doc,doc_type,doc_serie,numero,posto,d_doc,h_doc,d_sys,mesa_id,mesa_nome,num_operador,tot_liquido,"
    "tot_iva,tot_valor,key_bin,key_chrs,key_version,nr_cert,atcud,anulado,consolidada,doc_id_final,uid");
const QList<QString> COLUNAS_CONSULTA_LINHAS = colunas(
    "linha_f,codigo,designacao,unidade,quantidade,preco_unit,iva,valor");
const QList<QString> COLUNAS_CAIXA_SESSAO = colunas(
    "posto,estado,data_abertura,operador_abertura,saldo_inicial,data_fecho,operador_fecho,saldo_esperado,"
    "saldo_contado,diferenca,uid");
const QList<QString> COLUNAS_CAIXA = colunas(
    "xid,lid,posto,d,cont,mp,h,tm,tipo,doc_mov,tipo_doc,numero,operador,descricao,valor,des_info,uid");

// A JSON value as the column receives it. Whole numbers go in as integers so
// that a text column never stores "5.0" for 5; the signature key comes as
// base64 text and is stored as its bytes.
QVariant db_valorRestauro(const QString &coluna, const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<qlonglong>(d);
        return d;
    }
    case QJsonValue::String:
        if (coluna == QLatin1String("key_bin"))
            return QByteArray::fromBase64(v.toString().toLatin1());
        return v.toString();
    default:
        return QVariant();
    }
}

QJsonArray db_seccao(const QJsonObject &resposta, const char *chave)
{
    const QJsonValue v = resposta.value(QLatin1String(chave));
    return v.isArray() ? v.toArray() : QJsonArray();
}

// The local id of the row with `uid`, -1 when there is none (or no uid).
// False, with the disk's words in `erro`, when it could not be read: a row
// held here that could not be seen is never restored a second time.
bool db_idLocalPorUid(QSqlDatabase &db, const QString &tabela, const QString &uid, long long &id, QString &erro)
{
    id = -1;
    if (uid.isEmpty())
        return true;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id FROM %1 WHERE uid = ?").arg(tabela));
    q.addBindValue(uid);
    const bool achada = q.exec() && q.next();
    if (q.lastError().isValid()) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    if (achada)
        id = q.value(0).toLongLong();
    return true;
}

long long db_inserirRestauro(QSqlDatabase &db, const QString &tabela, const QList<QString> &colunas,
                             const QJsonObject &elemento, const QString &colunaLigacao, long long ligacao,
                             QString &erro)
{
    QStringList nomes = colunas;
    if (!colunaLigacao.isEmpty())
        nomes << colunaLigacao;
    const QStringList marcas(nomes.size(), QStringLiteral("?"));
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))))) {
        erro = FalhaSqlite::texto(q.lastError());
        return -1;
    }
    for (const QString &coluna : colunas)
        q.addBindValue(db_valorRestauro(coluna, elemento.value(coluna)));
    if (!colunaLigacao.isEmpty())
        q.addBindValue(static_cast<qlonglong>(ligacao));
    if (!q.exec()) {
        erro = FalhaSqlite::texto(q.lastError()) + QStringLiteral(" — tabela: ") + tabela;
        return -1;
    }
    return q.lastInsertId().toLongLong();
}

bool db_inserirLinhas(QSqlDatabase &db, const QJsonObject &cabeca, const QString &tabela,
                      const QList<QString> &colunas, const QString &colunaLigacao, long long idCabeca,
                      QString &erro)
{
    for (const QJsonValue &linha : cabeca.value(QLatin1String("linhas")).toArray()) {
        if (db_inserirRestauro(db, tabela, colunas, linha.toObject(), colunaLigacao, idCabeca, erro) < 0)
            return false;
    }
    return true;
}

// The four tables whose cursors the restore raises, in the order it raises them.
const std::pair<const char *, const char *> CURSORES_RESTAURO[] = {
    {"docs", "sync_cursor_docs"},
    {"consultas", "sync_cursor_consultas"},
    {"caixa_sessao", "sync_cursor_caixasessao"},
    {"caixa", "sync_cursor_caixa"},
};

using Cursores = std::array<qint64, std::size(CURSORES_RESTAURO)>;

// The cursor stored under `chave`; 0 when none is or it is not a whole
// number. False, with the disk's words in `erro`, when it could not be read.
bool db_cursor(QSqlDatabase &db, const char *chave, qint64 &cursor, QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT valor FROM config WHERE chave = ?"));
    q.addBindValue(QLatin1String(chave));
    const bool achado = q.exec() && q.next();
    if (q.lastError().isValid()) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    bool ok = false;
    const qint64 valor = achado ? q.value(0).toString().toLongLong(&ok) : 0;
    cursor = ok ? valor : 0;
    return true;
}

// Restored rows take ids above every local one, so the cursors they raise
// would pass over any row made here and not yet sent, which would then never
// go. The restore waits until there is none: an open cash session counts too,
// since it goes once it is closed. The cursors read are kept in `cursores`.
bool db_nadaPorEnviar(QSqlDatabase &db, Cursores &cursores, QString &erro)
{
    for (size_t i = 0; i < cursores.size(); ++i) {
        const auto &[tabela, chave] = CURSORES_RESTAURO[i];
        if (!db_cursor(db, chave, cursores[i], erro))
            return false;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT EXISTS(SELECT 1 FROM %1 WHERE id > ?)").arg(QLatin1String(tabela)));
        q.addBindValue(cursores[i]);
        if (!q.exec() || !q.next()) {
            erro = FalhaSqlite::texto(q.lastError()) + QStringLiteral(" — tabela: ") + QLatin1String(tabela);
            return false;
        }
        if (q.value(0).toBool()) {
            erro = t(QStringLiteral("erro.historico_por_enviar"));
            return false;
        }
    }
    return true;
}

bool db_restaurarDocs(QSqlDatabase &db, const QJsonArray &docs, QHash<qint64, qint64> &mapaDocs, QString &erro)
{
    const QString tabela = QStringLiteral("docs");
    for (const QJsonValue &v : docs) {
        const QJsonObject doc = v.toObject();
        const qint64 idEnviado = db_idJson(doc.value(QLatin1String("id")));
        long long local = -1;
        if (!db_idLocalPorUid(db, tabela, doc.value(QLatin1String("uid")).toString(), local, erro))
            return false;
        if (local < 0) {
            local = db_inserirRestauro(db, tabela, COLUNAS_DOCS, doc, QString(), 0, erro);
            if (local < 0
                || !db_inserirLinhas(db, doc, QStringLiteral("doc_linhas"), COLUNAS_DOC_LINHAS,
                                     QStringLiteral("doc_id"), local, erro))
                return false;
        }
        // 0, a negative or a missing id names no document: a bill that
        // lacks "doc_id_final" must not find a document that lacks "id".
        if (idEnviado > 0)
            mapaDocs.insert(idEnviado, local);
    }
    return true;
}

bool db_restaurarConsultas(QSqlDatabase &db, const QJsonArray &consultas, const QHash<qint64, qint64> &mapaDocs,
                           QString &erro)
{
    const QString tabela = QStringLiteral("consultas");
    for (const QJsonValue &v : consultas) {
        QJsonObject consulta = v.toObject();
        long long guardada = -1;
        if (!db_idLocalPorUid(db, tabela, consulta.value(QLatin1String("uid")).toString(), guardada, erro))
            return false;
        if (guardada >= 0)
            continue;
        const qint64 final = db_idJson(consulta.value(QLatin1String("doc_id_final")));
        consulta.insert(QStringLiteral("doc_id_final"),
                        mapaDocs.contains(final) ? QJsonValue(mapaDocs.value(final)) : QJsonValue());
        const long long local = db_inserirRestauro(db, tabela, COLUNAS_CONSULTAS, consulta, QString(), 0, erro);
        if (local < 0
            || !db_inserirLinhas(db, consulta, QStringLiteral("consulta_linhas"), COLUNAS_CONSULTA_LINHAS,
                                 QStringLiteral("consulta_id"), local, erro))
            return false;
    }
    return true;
}

bool db_restaurarSessoes(QSqlDatabase &db, const QJsonArray &sessoes, QHash<qint64, qint64> &mapaSessoes,
                         QString &erro)
{
    const QString tabela = QStringLiteral("caixa_sessao");
    for (const QJsonValue &v : sessoes) {
        const QJsonObject sessao = v.toObject();
        const qint64 idTerminal = db_idJson(sessao.value(QLatin1String("sessao_local_id")));
        long long local = -1;
        if (!db_idLocalPorUid(db, tabela, sessao.value(QLatin1String("uid")).toString(), local, erro))
            return false;
        if (local < 0) {
            local = db_inserirRestauro(db, tabela, COLUNAS_CAIXA_SESSAO, sessao, QString(), 0, erro);
            if (local < 0)
                return false;
        }
        if (idTerminal > 0)
            mapaSessoes.insert(idTerminal, local);
    }
    return true;
}

bool db_restaurarMovimentos(QSqlDatabase &db, const QJsonArray &movimentos,
                            const QHash<qint64, qint64> &mapaSessoes, QString &erro)
{
    const QString tabela = QStringLiteral("caixa");
    for (const QJsonValue &v : movimentos) {
        const QJsonObject movimento = v.toObject();
        long long guardado = -1;
        if (!db_idLocalPorUid(db, tabela, movimento.value(QLatin1String("uid")).toString(), guardado, erro))
            return false;
        if (guardado >= 0)
            continue;
        const qint64 sessao = mapaSessoes.value(db_idJson(movimento.value(QLatin1String("sessao_id"))), 0);
        if (db_inserirRestauro(db, tabela, COLUNAS_CAIXA, movimento, QStringLiteral("sessao_id"), sessao, erro) < 0)
            return false;
    }
    return true;
}

// The cursors the restore raises, each with the value it rises to.
using SubidasCursores = QList<std::pair<const char *, qint64>>;

// Inside the restore's transaction, so that a table whose highest id could
// not be read refuses the restore: each cursor read before it is to rise to
// its table's highest id, never to fall.
bool db_subidasDosCursores(QSqlDatabase &db, const Cursores &cursores, SubidasCursores &subidas, QString &erro)
{
    for (size_t i = 0; i < cursores.size(); ++i) {
        const auto &[tabela, chave] = CURSORES_RESTAURO[i];
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(id),0) FROM %1").arg(QLatin1String(tabela))) || !q.next()) {
            erro = FalhaSqlite::texto(q.lastError()) + QStringLiteral(" — tabela: ") + QLatin1String(tabela);
            return false;
        }
        const qint64 maximo = q.value(0).toLongLong();
        if (maximo > cursores[i])
            subidas.append({chave, maximo});
    }
    return true;
}

// After the commit, so the restored rows are not sent back. A cursor that
// cannot be written stays as it was; the rows above it then go to the
// server, which knows them by uid.
void db_subirCursoresRestauro(DatabaseManager &bd, const SubidasCursores &subidas)
{
    for (const auto &[chave, maximo] : subidas)
        bd.configSet(QLatin1String(chave), QString::number(maximo));
}

// Every section of a history reply, inside the caller's transaction; nothing
// is written while a local row waits to be sent, nor when a local row or a
// cursor could not be read. `subidas` are the cursors to raise once it stands.
bool db_aplicarHistorico(QSqlDatabase &db, const QJsonObject &resposta, SubidasCursores &subidas, QString &erro)
{
    Cursores cursores{};
    QHash<qint64, qint64> mapaDocs;
    QHash<qint64, qint64> mapaSessoes;
    return db_nadaPorEnviar(db, cursores, erro) && db_restaurarDocs(db, db_seccao(resposta, "docs"), mapaDocs, erro)
           && db_restaurarConsultas(db, db_seccao(resposta, "consultas"), mapaDocs, erro)
           && db_restaurarSessoes(db, db_seccao(resposta, "caixa_sessoes"), mapaSessoes, erro)
           && db_restaurarMovimentos(db, db_seccao(resposta, "caixa_movimentos"), mapaSessoes, erro)
           && db_subidasDosCursores(db, cursores, subidas, erro);
}
} // namespace

bool DatabaseManager::syncAplicarHistorico(const QJsonObject &resposta, QString &erro)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    SubidasCursores subidas;
    if (!db_aplicarHistorico(m_db, resposta, subidas, erro) || !tx.commit(erro))
        return false; // the guard rolls back
    db_subirCursoresRestauro(*this, subidas);
    return true;
}

// ---- Local data wipes and unlocking ----

namespace {
// Everything that belongs to a store, children before their heads.
const char *const TABELAS_DA_LOJA[] = {
    "doc_linhas", "doc_consultas", "docs", "consulta_linhas", "consultas", "stock_movimentos",
    "stock_armazem", "caixa", "caixa_sessao", "pedido_anulacoes", "mesa_comandas_enviadas", "contas_abertas",
    "artigo_componentes", "ficha_versoes", "artigos", "familias", "mesas", "zonas", "utilizadores", "seccoes",
    "impressoras", "armazens", "series_at", "tipos_docs",
};

const char *const TABELAS_DE_MOVIMENTOS[] = {
    "doc_linhas", "doc_consultas", "docs", "consulta_linhas", "consultas", "stock_movimentos", "caixa",
    "caixa_sessao", "pedido_anulacoes",
};

const QString CURSORES_SYNC = QStringLiteral(
    "'sync_cursor_docs','sync_cursor_consultas','sync_cursor_stockmov','sync_cursor_caixa',"
    "'sync_cursor_caixasessao','sync_cursor_anulacoes'");

bool db_executarParte(QSqlDatabase &db, const QString &sql, const QString &parte, QString &erro)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    erro = FalhaSqlite::texto(q.lastError()) + QStringLiteral(" (") + parte + QLatin1Char(')');
    return false;
}

// Empties the tables in order; the payments of the documents that went go
// with them, so no payment is left pointing at nothing.
template<size_t N>
bool db_esvaziar(QSqlDatabase &db, const char *const (&tabelas)[N], QString &erro)
{
    for (const char *tabela : tabelas) {
        const QString nome = QLatin1String(tabela);
        if (!db_executarParte(db, QStringLiteral("DELETE FROM %1").arg(nome), nome, erro))
            return false;
    }
    return db_executarParte(db, QStringLiteral("DELETE FROM doc_pagamentos WHERE doc_id NOT IN (SELECT id FROM docs)"),
                            QStringLiteral("doc_pagamentos"), erro);
}

// What a new store is seeded with and the sale writer needs before the next
// pull: the seven document types with their limits and the main warehouse.
bool db_semearBaseDaLoja(QSqlDatabase &db, QString &erro)
{
    return db_executarParte(db,
                            QStringLiteral("INSERT INTO tipos_docs (numero, limite_maxim) VALUES (1, 100.00), "
                                           "(2, 0.00), (3, 0.00), (4, 0.00), (5, 0.00), (6, 0.00), (10, 0.00)"),
                            QStringLiteral("tipos_docs"), erro)
           && db_executarParte(db,
                               QStringLiteral("INSERT INTO armazens (codigo, nome, morada, localidade, principal, "
                                              "ativo, ordem) VALUES ('ARM01', 'Armazém Principal', '', '', 1, 1, 1)"),
                               QStringLiteral("armazens"), erro);
}

// A store's own data and its place in the central server's sequences; the
// link itself stays.
bool db_limparLoja(QSqlDatabase &db, QString &erro)
{
    return db_esvaziar(db, TABELAS_DA_LOJA, erro) && db_semearBaseDaLoja(db, erro)
           && db_executarParte(db,
                               QStringLiteral("DELETE FROM config WHERE chave LIKE 'loja_%' OR chave IN (%1)")
                                   .arg(CURSORES_SYNC),
                               QStringLiteral("config"), erro);
}

// The shop's identity, every row of it: a row that could not be read fails
// it, as the wipe after it would lose that row for good.
bool db_lerIdentidadeLoja(QSqlDatabase &db, QList<QPair<QString, QString>> &identidade, QString &erro)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT chave, valor FROM config WHERE chave LIKE 'loja_%'"))) {
        while (q.next())
            identidade.append({q.value(0).toString(), q.value(1).toString()});
    }
    if (!q.lastError().isValid())
        return true;
    erro = FalhaSqlite::texto(q.lastError()) + QStringLiteral(" (config)");
    return false;
}

// The automatic backup, then the wipe: the adapters' common steps.
QVariantMap db_backupELimpar(DatabaseManager &bd, bool (DatabaseManager::*limpar)(QString &))
{
    QVariantMap r{{QStringLiteral("ok"), false}};
    QString caminho;
    QString erro;
    if (!bd.fazerBackupAntesDeTrocarLoja(caminho, erro)) {
        r.insert(QStringLiteral("erro"), erro);
        return r;
    }
    r.insert(QStringLiteral("caminhoBackup"), caminho);
    if (!(bd.*limpar)(erro)) {
        r.insert(QStringLiteral("erro"), erro);
        return r;
    }
    r.insert(QStringLiteral("ok"), true);
    return r;
}

QVariantMap db_recusaSuperUser()
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("erro"), QStringLiteral("super_user")}};
}
} // namespace

bool DatabaseManager::limparTudoParaTrocaDeLoja(QString &erro)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    if (!db_limparLoja(m_db, erro))
        return false; // the guard rolls back
    return tx.commit(erro);
}

bool DatabaseManager::substituirPorHistorico(const QJsonObject &resposta, QString &erro)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    QList<QPair<QString, QString>> identidade;
    SubidasCursores subidas;
    if (!db_lerIdentidadeLoja(m_db, identidade, erro) || !db_limparLoja(m_db, erro)
        || !db_aplicarHistorico(m_db, resposta, subidas, erro))
        return false; // the guard rolls back
    for (const auto &[chave, valor] : std::as_const(identidade)) {
        if (!configSet(chave, valor, erro))
            return false; // the guard rolls back; the failure names the disk
    }
    if (!tx.commit(erro))
        return false;
    db_subirCursoresRestauro(*this, subidas);
    return true;
}

bool DatabaseManager::manterDadosLocaisPermitido(QString &erro)
{
    // Kept rows would be sent to the new store under the old store's numbering.
    SyncPendentes p;
    if (!syncContarPendentes(p, erro))
        return false;
    const int pendentes = p.docs + p.consultas + p.stock_movimentos + p.caixa + p.caixa_sessao + p.anulacoes;
    if (pendentes == 0)
        return true;
    erro = t(QStringLiteral("erro.manter_dados_com_pendentes"), {{QStringLiteral("n"), pendentes}});
    return false;
}

bool DatabaseManager::limparMovimentosLocais(QString &erro)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    if (!db_esvaziar(m_db, TABELAS_DE_MOVIMENTOS, erro)
        || !db_executarParte(m_db, QStringLiteral("DELETE FROM config WHERE chave IN (%1)").arg(CURSORES_SYNC),
                             QStringLiteral("cursores de sync"), erro))
        return false; // the guard rolls back
    return tx.commit(erro);
}

// Sales history goes with this wipe: only a super user, and only once a
// checked copy of it stands.
QVariantMap DatabaseManager::limparMovimentosLocaisQml(int operadorId)
{
    if (!operadorEhSuperUser(operadorId))
        return db_recusaSuperUser();
    QVariantMap r = db_backupELimpar(*this, &DatabaseManager::limparMovimentosLocais);
    if (r.value(QStringLiteral("ok")).toBool())
        r.insert(QStringLiteral("erro"), QString());
    return r;
}

QVariantMap DatabaseManager::limparParaRestaurarHistoricoQml()
{
    return db_backupELimpar(*this, &DatabaseManager::limparTudoParaTrocaDeLoja);
}

QVariantMap DatabaseManager::desbloquearSincronismoQml(int operadorId)
{
    if (!operadorEhSuperUser(operadorId))
        return db_recusaSuperUser();
    configSet(QStringLiteral("sync_bloqueado"), QStringLiteral("0"));
    configSet(QStringLiteral("sync_bloqueado_motivo"), QString());
    return {{QStringLiteral("ok"), true}};
}

QVariantMap DatabaseManager::desbloquearComResetQml(int operadorId)
{
    if (!operadorEhSuperUser(operadorId))
        return db_recusaSuperUser();
    QVariantMap r = db_backupELimpar(*this, &DatabaseManager::limparTudoParaTrocaDeLoja);
    if (r.value(QStringLiteral("ok")).toBool()) {
        configSet(QStringLiteral("sync_bloqueado"), QStringLiteral("0"));
        configSet(QStringLiteral("sync_bloqueado_motivo"), QString());
        configSet(QStringLiteral("sync_historico_verificado"), QStringLiteral("0"));
    }
    return r;
}

// ---- Store configuration import ----

namespace {
// The store id counts only as a JSON number with a whole value.
int db_lojaIdDoFicheiro(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

QString db_textoDoFicheiro(const QJsonObject &o, const QString &chave)
{
    const QJsonValue v = o.value(chave);
    return v.isString() ? v.toString() : QString();
}

QVariantMap db_respostaImportacao(const QString &erro = QString())
{
    QVariantMap r{{QStringLiteral("ok"), false}, {QStringLiteral("precisaTrocarLoja"), false}};
    if (!erro.isEmpty())
        r.insert(QStringLiteral("erro"), erro);
    return r;
}
} // namespace

const QStringList &DatabaseManager::camposEmpresaOpcionais()
{
    static const QStringList campos = {
        QStringLiteral("loja_nome_fiscal"), QStringLiteral("loja_slogan"),   QStringLiteral("loja_nif"),
        QStringLiteral("loja_telefone"),    QStringLiteral("loja_email"),    QStringLiteral("loja_site"),
        QStringLiteral("loja_morada"),      QStringLiteral("loja_localidade"), QStringLiteral("loja_cp"),
        QStringLiteral("loja_pais")};
    return campos;
}

DatabaseManager::LeituraConfigLoja DatabaseManager::lerConfigLoja(const QString &caminho, ConfigLojaFicheiro &config)
{
    QFile ficheiro(caminho);
    if (!ficheiro.open(QIODevice::ReadOnly | QIODevice::Text))
        return LeituraConfigLoja::ErroLer;
    const QByteArray conteudo = ficheiro.readAll();
    ficheiro.close();
    QJsonParseError falha;
    const QJsonDocument documento = QJsonDocument::fromJson(conteudo, &falha);
    if (falha.error != QJsonParseError::NoError || !documento.isObject())
        return LeituraConfigLoja::ErroJson;
    const QJsonObject o = documento.object();

    config = ConfigLojaFicheiro();
    config.servidorUrl = db_textoDoFicheiro(o, QStringLiteral("sync_servidor_url")).trimmed();
    config.apiKey = db_textoDoFicheiro(o, QStringLiteral("sync_api_key")).trimmed();
    config.lojaId = db_lojaIdDoFicheiro(o.value(QStringLiteral("sync_loja_id")));
    config.lojaNome = db_textoDoFicheiro(o, QStringLiteral("loja_nome"));
    config.moduloFiscal = db_textoDoFicheiro(o, QStringLiteral("fiscal_modulo")).trimmed();
    for (const QString &chave : camposEmpresaOpcionais()) {
        const QString valor = db_textoDoFicheiro(o, chave).trimmed();
        if (!valor.isEmpty())
            config.empresa.append({chave, valor});
    }
    if (config.servidorUrl.isEmpty() || config.apiKey.isEmpty() || config.lojaId == 0)
        return LeituraConfigLoja::ErroCampos;
    return LeituraConfigLoja::Lida;
}

// The link and the identity stand or fall together: a half-written link
// would point the terminal at one store with another store's key.
bool DatabaseManager::gravarConfigLoja(const ConfigLojaFicheiro &config, bool manterDadosLocais, QString &erro,
                                       bool limparLoja)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    if (limparLoja && !db_limparLoja(m_db, erro))
        return false; // the guard rolls back
    // Read after the wipe: a wiped terminal has no sale that locks the module.
    QList<QPair<QString, QString>> escritas = {{QStringLiteral("sync_servidor_url"), config.servidorUrl},
                                               {QStringLiteral("sync_api_key"), config.apiKey},
                                               {QStringLiteral("sync_loja_id"), config.lojaIdTexto()},
                                               {QStringLiteral("sync_historico_verificado"), QStringLiteral("0")}};
    if (!config.lojaNome.isEmpty())
        escritas.append({QStringLiteral("loja_nome"), config.lojaNome});
    if (!manterDadosLocais) {
        bool haVendas = true;
        if (!config.moduloFiscal.isEmpty() && !existemVendasLocais(haVendas, erro))
            return false;
        if (!config.moduloFiscal.isEmpty() && !haVendas)
            escritas.append({QStringLiteral("fiscal_modulo"), config.moduloFiscal});
        escritas.append(config.empresa);
    }
    for (const auto &[chave, valor] : std::as_const(escritas)) {
        QString motivo;
        if (!configSet(chave, valor, motivo)) {
            // A full or failing disk is named as such; anything else names the key.
            erro = FalhaSqlite::falhaDoDisco(motivo) ? motivo
                                                     : QStringLiteral("Falha ao gravar %1 — tabela: config").arg(chave);
            return false; // the guard rolls back
        }
    }
    return tx.commit(erro);
}

QVariantMap DatabaseManager::importarConfigJsonQml(const QString &caminhoOuUrl, bool forcarTroca,
                                                   bool manterDadosLocais)
{
    ConfigLojaFicheiro config;
    switch (lerConfigLoja(caminhoOuUrl, config)) {
    case LeituraConfigLoja::ErroLer:
        return db_respostaImportacao(t(QStringLiteral("erro.ficheiro_ler")));
    case LeituraConfigLoja::ErroJson:
        return db_respostaImportacao(t(QStringLiteral("erro.ficheiro_json_invalido")));
    case LeituraConfigLoja::ErroCampos:
        return db_respostaImportacao(t(QStringLiteral("erro.ficheiro_config_incompleto")));
    case LeituraConfigLoja::Lida:
        break;
    }
    const QString lojaIdTexto = config.lojaIdTexto();

    QVariantMap r = db_respostaImportacao();
    // A stored link that could not be read is no link: a change of store asks,
    // backs up and wipes first.
    QString lojaGuardada;
    QString erro;
    if (!configStr(QStringLiteral("sync_loja_id"), QStringLiteral("0"), lojaGuardada, erro))
        return db_respostaImportacao(t(QStringLiteral("gestao.sync_importar_recusada"), {{QStringLiteral("erro"), erro}}));
    const bool trocaDeLoja = !lojaGuardada.isEmpty() && lojaGuardada != QLatin1String("0") && lojaGuardada != lojaIdTexto;
    if (trocaDeLoja && !forcarTroca) {
        QString lojaAnterior;
        if (!configStr(QStringLiteral("loja_nome"), lojaGuardada, lojaAnterior, erro))
            return db_respostaImportacao(
                t(QStringLiteral("gestao.sync_importar_recusada"), {{QStringLiteral("erro"), erro}}));
        r.insert(QStringLiteral("precisaTrocarLoja"), true);
        r.insert(QStringLiteral("lojaAnterior"), lojaAnterior);
        r.insert(QStringLiteral("lojaNova"), config.lojaNome.isEmpty() ? lojaIdTexto : config.lojaNome);
        r.insert(QStringLiteral("novoUrl"), config.servidorUrl);
        r.insert(QStringLiteral("novoApiKey"), config.apiKey);
        r.insert(QStringLiteral("novoLojaId"), config.lojaId);
        r.insert(QStringLiteral("erro"), t(QStringLiteral("erro.posto_configurado_outra_loja")));
        return r;
    }
    if (trocaDeLoja && manterDadosLocais) {
        if (!manterDadosLocaisPermitido(erro)) {
            r.insert(QStringLiteral("erro"), erro);
            return r;
        }
    } else if (trocaDeLoja) {
        QString caminhoBackup;
        if (!fazerBackupAntesDeTrocarLoja(caminhoBackup, erro)) {
            r.insert(QStringLiteral("erro"),
                     t(QStringLiteral("gestao.sync_trocar_loja_erro_backup"), {{QStringLiteral("erro"), erro}}));
            return r;
        }
        r.insert(QStringLiteral("caminhoBackup"), caminhoBackup);
    }

    if (!gravarConfigLoja(config, manterDadosLocais, erro, trocaDeLoja && !manterDadosLocais)) {
        r.insert(QStringLiteral("erro"), t(QStringLiteral("erro.config_loja_gravar"), {{QStringLiteral("erro"), erro}}));
        return r;
    }
    AppFiscal::init(this);
    r.insert(QStringLiteral("ok"), true);
    r.insert(QStringLiteral("loja"), config.lojaNome);
    r.insert(QStringLiteral("lojaId"), lojaIdTexto);
    r.insert(QStringLiteral("url"), config.servidorUrl);
    return r;
}
