#include "DatabaseManager.h"

#include "ConsultasPreparadas.h"
#include "CopiaBaseDados.h"
#include "FalhaSqlite.h"
#include "FicheirosDaLoja.h"
#include "I18n.h"
#include "MemoriaDoSistema.h"
#include "OperacoesFicheiro.h"
#include "Relogio.h"
#include "SubstituicaoConteudo.h"
#include "TamanhoEmDisco.h"
#include "Transacao.h"
#include "VfsCopia.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtEndian>

#include <sqlite3.h>

#include <future>
#include <limits>
#include <malloc.h>
#include <memory>
#include <thread>

// ---- Backups and restore ----

namespace {
QString db_carimbo()
{
    return Relogio::agora().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

// The copy kept beside the database file before its store is wiped or replaced.
QString db_nomeBackupAutomatico(const QString &caminho)
{
    return caminho + QStringLiteral(".bak_") + db_carimbo();
}

// The automatic backup's name for the store a restore replaces, or, when a
// restore in the same second took it, the same with the first free number.
QString db_nomeAnteriorLivre(const QString &caminho)
{
    const QString nome = db_nomeBackupAutomatico(caminho);
    QString livre = nome;
    for (int n = 2; QFileInfo::exists(livre) || QFileInfo::exists(livre + CopiaBaseDados::SUFIXO_PARCIAL); ++n)
        livre = nome + QLatin1Char('_') + QString::number(n);
    return livre;
}

// Another program is named only when SQLite met its lock on the store
// (`codigo`, SQLite's answer): whatever else kept the store from being
// locked for the restore is the store's disk, named with what to do.
QString db_baseNaoTrancada(const QString &caminho, const QString &motivo, int codigo)
{
    if (FalhaSqlite::outroPrograma(codigo))
        return t(QStringLiteral("erro.backup_base_em_uso"),
                 {{QStringLiteral("caminho"), caminho}, {QStringLiteral("motivo"), motivo}});
    return t(QStringLiteral("erro.backup_base_nao_preparada"),
             {{QStringLiteral("caminho"), caminho},
              {QStringLiteral("causa"), FalhaSqlite::motivoNoDisco(codigo, motivo, QFileInfo(caminho).absolutePath())}});
}

// The disk the backup is on would not read it: the backup may be sound.
QString db_backupIlegivel(const QString &caminhoBackup, const QString &motivo)
{
    return t(QStringLiteral("erro.backup_ilegivel"), {{QStringLiteral("caminho"), caminhoBackup},
                                                      {QStringLiteral("pasta"), QFileInfo(caminhoBackup).absolutePath()},
                                                      {QStringLiteral("erro"), motivo}});
}

// A disk that failed or filled up under the copy is named, with what to do.
QString db_falhaCopia(const QString &de, const QString &para, const QString &motivo)
{
    const QString texto = t(QStringLiteral("erro.backup_falha_copia"), {{QStringLiteral("de"), de}, {QStringLiteral("para"), para}});
    return motivo.isEmpty() ? texto
                            : texto + QStringLiteral(": ") + FalhaSqlite::motivoExplicado(motivo, QFileInfo(para).absolutePath());
}

// The copy kept of the store came back damaged from its check where the
// store, checked the same way, is whole: the store's disk wrote or read it
// wrong. The check's own lines went to the log.
QString db_guardadaDanificada(const QString &caminho, const QString &anterior, const QString &motivo)
{
    return t(QStringLiteral("erro.backup_copia_guardada_danificada"),
             {{QStringLiteral("caminho"), caminho},
              {QStringLiteral("copia"), anterior},
              {QStringLiteral("pasta"), QFileInfo(caminho).absolutePath()},
              {QStringLiteral("motivo"), motivo}});
}

// A backup of the database file at `destino`, checked, or false with why.
bool db_copiaVerificada(const QString &caminho, const QString &destino, QString &erro)
{
    CopiaBaseDados copia(caminho, destino);
    if (copia.executar() == CopiaBaseDados::Resultado::Concluida)
        return true;
    erro = db_falhaCopia(caminho, destino, copia.motivo());
    return false;
}


// A connection of its own on a database file, removed when it goes:
// read-only with nothing created beside the file, or, to write, on SQLite's
// own file layer, as the live store is always written.
class LigacaoAuxiliar
{
public:
    explicit LigacaoAuxiliar(const QString &caminho, bool escrita = false)
        : m_nome(QStringLiteral("auxiliar_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
        m_db.setDatabaseName(escrita ? caminho : VfsCopia::uriSoLeitura(caminho));
        if (!escrita)
            m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!m_db.open())
            m_erro = textoSqlite(m_db.lastError());
    }
    ~LigacaoAuxiliar()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nome);
    }
    LigacaoAuxiliar(const LigacaoAuxiliar &) = delete;
    LigacaoAuxiliar &operator=(const LigacaoAuxiliar &) = delete;

    bool aberta() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; }
    QSqlDatabase &db() { return m_db; }

private:
    QString m_nome;
    QSqlDatabase m_db;
    QString m_erro;
};

// Tables without which a file is not a store of this program.
const char *const TABELAS_ESSENCIAIS[] = {
    "config", "schema_migrations", "tipos_docs", "docs", "doc_linhas", "doc_pagamentos", "consultas",
    "consulta_linhas", "caixa_sessao", "caixa", "artigos", "familias", "utilizadores",
};

// The header of a database file, read before SQLite opens it: as much of
// its first 100 bytes as the file has. False, with the system's words, when
// the disk would not read it; a file that cannot be opened is left for
// SQLite to say why.
bool db_lerCabecalho(const QString &caminho, QByteArray &cabecalho, QString &erro)
{
    QFile ficheiro(caminho);
    if (!ficheiro.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    cabecalho.resize(100);
    const qint64 lidos = ficheiro.read(cabecalho.data(), cabecalho.size());
    if (lidos < 0) {
        erro = ficheiro.errorString();
        return false;
    }
    cabecalho.resize(lidos);
    return true;
}

QString db_nomeCodificacao(quint32 codigo)
{
    switch (codigo) {
    case 2:
        return QStringLiteral("UTF-16le");
    case 3:
        return QStringLiteral("UTF-16be");
    default:
        return QString::number(codigo);
    }
}

// SQLite keeps a file's text in one encoding for good, named in its
// header's field (bytes 56 to 59: 1 is UTF-8, 2 and 3 UTF-16), and a
// connection cannot read content in another: the store must stay in the
// encoding it was made in, UTF-8. The field is read before SQLite opens the
// file, which it would read in the encoding the field names, its schema's
// words garbled; a field SQLite does not know it reads as UTF-8 on a
// connection of its own, but the terminal's connection, once the content is
// inside, fails on it. A file without SQLite's header is left to SQLite.
bool db_cabecalhoEmUtf8(const QByteArray &cabecalho, QString &motivo)
{
    static const QByteArray assinatura("SQLite format 3", 16);
    if (cabecalho.size() < 60 || !cabecalho.startsWith(assinatura))
        return true;
    const quint32 codificacao = qFromBigEndian<quint32>(cabecalho.constData() + 56);
    if (codificacao == 1)
        return true;
    motivo = t(QStringLiteral("erro.backup_motivo_codificacao"),
               {{QStringLiteral("codificacao"), db_nomeCodificacao(codificacao)}});
    return false;
}

// A file chosen for a restore must be a store of this program and nothing
// more: a trigger or a view would run its own SQL inside every later write or
// read, and our schema defines none. Its pages are checked on the copy.
bool db_backupValido(QSqlDatabase &db, LeituraRecusada &porque)
{
    if (!db_ficheiroLegivel(db, porque))
        return false;
    QSet<QString> tabelas;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT type, name FROM sqlite_master")))
        return db_leituraRecusada(q, porque);
    while (q.next()) {
        const QString tipo = q.value(0).toString();
        if (tipo == QLatin1String("trigger") || tipo == QLatin1String("view")) {
            porque.texto = t(tipo == QLatin1String("trigger") ? QStringLiteral("erro.backup_motivo_trigger")
                                                                : QStringLiteral("erro.backup_motivo_view"),
                             {{QStringLiteral("nome"), q.value(1)}});
            return false;
        }
        if (tipo == QLatin1String("table"))
            tabelas.insert(q.value(1).toString());
    }
    for (const char *tabela : TABELAS_ESSENCIAIS) {
        if (!tabelas.contains(QLatin1String(tabela))) {
            porque.texto = t(QStringLiteral("erro.backup_motivo_sem_tabela"),
                             {{QStringLiteral("tabela"), QLatin1String(tabela)}});
            return false;
        }
    }
    return true;
}

// The newest schema change the file records.
bool db_versaoDoFicheiro(QSqlDatabase &db, int &versao, LeituraRecusada &porque)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(versao), 0) FROM schema_migrations")) || !q.next())
        return db_leituraRecusada(q, porque);
    versao = q.value(0).toInt();
    return true;
}

// Why the chosen file is no store of this program, as the operator reads
// it: what SQLite found wrong in its content in plain words, SQLite's own
// lines going to the log; the program's own reasons, and any other failure,
// as they are.
QString db_motivoDoEscolhido(const QString &caminhoBackup, const LeituraRecusada &porque)
{
    if (!porque.verificacao.isEmpty())
        return FalhaSqlite::danoExplicado(caminhoBackup, porque.verificacao, 0, porque.linhas);
    if (FalhaSqlite::sinalDeDano(porque.codigo))
        return FalhaSqlite::danoExplicado(caminhoBackup, QString(), porque.codigo, {porque.texto});
    return porque.texto;
}

// Why SQLite cannot read the chosen file as it stands, when the file itself is
// sound: a program took a lock on it since it was looked at, and held it
// through SQLite's wait, or it holds a transaction that SQLite undoes before
// a read, which it may not do on a file opened only for reading. Empty when
// neither.
QString db_porLerComoEsta(QSqlDatabase &db, const QString &caminhoBackup)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return {};
    const int codigo = q.lastError().nativeErrorCode().toInt() & 0xff;
    if (codigo == SQLITE_BUSY)
        return t(QStringLiteral("erro.backup_em_uso"), {{QStringLiteral("caminho"), caminhoBackup}});
    if (codigo == SQLITE_READONLY)
        return t(QStringLiteral("erro.backup_transacao_por_terminar"),
                 {{QStringLiteral("caminho"), caminhoBackup},
                  {QStringLiteral("diario"), caminhoBackup + QStringLiteral("-journal")}});
    return {};
}

// Refuses, before anything is copied or replaced, this program's own store,
// a file that another program holds, one its disk will not read, one that
// cannot be read as it stands, one that is no store of this program, and one
// written by a newer program: this one would run on a schema it does not
// know. A file a program holds is refused at once, without SQLite's wait for
// its lock: it is no backup at rest, and could change between its check and
// its copy.
bool db_backupAceitavel(const QString &caminhoBackup, const QString &caminho, QString &erro)
{
    if (OperacoesFicheiro::mesmoFicheiro(caminhoBackup, caminho)) {
        erro = t(QStringLiteral("erro.backup_e_a_base"), {{QStringLiteral("caminho"), caminhoBackup}});
        return false;
    }
    // Its log, index or journal: the checks below would open and close it.
    if (FicheirosDaLoja::eDaLoja(caminhoBackup, caminho)) {
        erro = t(QStringLiteral("erro.ficheiro_da_loja"), {{QStringLiteral("caminho"), caminhoBackup}});
        return false;
    }
    if (VfsCopia::emUsoNoutroPrograma(caminhoBackup)) {
        erro = t(QStringLiteral("erro.backup_em_uso"), {{QStringLiteral("caminho"), caminhoBackup}});
        return false;
    }
    QByteArray cabecalho;
    QString motivo;
    if (!db_lerCabecalho(caminhoBackup, cabecalho, motivo)) {
        erro = db_backupIlegivel(caminhoBackup, motivo);
        return false;
    }
    if (!db_cabecalhoEmUtf8(cabecalho, motivo)) {
        erro = t(QStringLiteral("erro.backup_invalido"),
                 {{QStringLiteral("caminho"), caminhoBackup}, {QStringLiteral("motivo"), motivo}});
        return false;
    }
    LigacaoAuxiliar escolhido(caminhoBackup);
    erro = escolhido.aberta() ? db_porLerComoEsta(escolhido.db(), caminhoBackup) : QString();
    if (!erro.isEmpty())
        return false;
    int versao = 0;
    LeituraRecusada porque;
    if (!escolhido.aberta() || !db_backupValido(escolhido.db(), porque)
        || !db_versaoDoFicheiro(escolhido.db(), versao, porque)) {
        // SQLite calls a page the disk would not give a malformed file: the
        // backup is called invalid only for what its own content fails.
        if (!escolhido.aberta())
            porque.texto = escolhido.erro();
        sqlite3 *ligacao = ConsultasPreparadas::ligacaoSqlite(escolhido.db());
        const int sistema = FalhaSqlite::erroDoSistema(ligacao);
        if (sistema != 0) {
            erro = db_backupIlegivel(caminhoBackup, FalhaSqlite::palavrasDoSistema(ligacao, sistema, porque.texto));
        } else if (FalhaSqlite::falhaDoDisco(porque.texto)) {
            erro = db_backupIlegivel(caminhoBackup, porque.texto);
        } else {
            erro = t(QStringLiteral("erro.backup_invalido"),
                     {{QStringLiteral("caminho"), caminhoBackup},
                      {QStringLiteral("motivo"), db_motivoDoEscolhido(caminhoBackup, porque)}});
        }
        return false;
    }
    if (versao <= DatabaseManager::versaoEsquema())
        return true;
    erro = t(QStringLiteral("erro.backup_versao_recente"),
             {{QStringLiteral("versao_backup"), versao}, {QStringLiteral("versao_programa"), DatabaseManager::versaoEsquema()}});
    return false;
}

// The bytes of a database file with its write-ahead log, all that a copy
// of it may hold.
qint64 db_tamanhoComLog(const QString &caminho)
{
    return QFileInfo(caminho).size() + QFileInfo(caminho + QStringLiteral("-wal")).size();
}

// The store's page size, asked of the terminal's connection: a descriptor
// of our own on the store, once closed, would take with it every lock this
// process holds on the file, the terminal's included, and SQLite would go on
// as if it held them, writing beside another program. False, with the
// disk's text, when it could not be read.
bool db_tamanhoPagina(const QSqlDatabase &db, qint64 &tamanho, QString &erro)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA page_size")) || !q.next()) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    tamanho = q.value(0).toLongLong();
    return true;
}

// The header SQLite writes at the start of a rollback journal: one sector,
// 4 KiB on this system's file layer.
const qint64 CABECALHO_DIARIO = 4096;

// What a restore writes beside the store before anything of it can go: the
// kept copy of the store, the checked copy of the backup, the journal that
// saves the store's pages it overwrites (at most all of them, each with its
// page number and checksum, after its header) and what the store grows by;
// and a hundredth more, for the terminal's log and other writers meanwhile.
qint64 db_espacoDaReposicao(const QString &caminho, qint64 pagina, const QString &caminhoBackup)
{
    const qint64 base = db_tamanhoComLog(caminho);
    const qint64 backup = db_tamanhoComLog(caminhoBackup);
    const qint64 diario = CABECALHO_DIARIO + (base + pagina - 1) / pagina * (pagina + 8);
    const qint64 escrito = base + backup + diario + qMax<qint64>(0, backup - base);
    return escrito + escrito / 100;
}

// A restore that cannot finish is refused before it writes a byte: a disk
// filled on the way fails it only after the store was locked and copied.
bool db_espacoParaRepor(const QSqlDatabase &db, const QString &caminho, const QString &caminhoBackup, QString &erro)
{
    qint64 pagina = 0;
    if (!db_tamanhoPagina(db, pagina, erro))
        return false;
    const QString pasta = QFileInfo(caminho).absolutePath();
    const qint64 livre = OperacoesFicheiro::atuais().espacoLivre(pasta);
    const qint64 precisa = db_espacoDaReposicao(caminho, pagina, caminhoBackup);
    if (livre < 0 || livre >= precisa)
        return true;
    const QLocale local = I18n::localeAtual();
    erro = t(QStringLiteral("erro.backup_sem_espaco"), {{QStringLiteral("pasta"), pasta},
                                                         {QStringLiteral("precisa"), TamanhoEmDisco::texto(precisa, local)},
                                                         {QStringLiteral("livre"), TamanhoEmDisco::texto(livre, local)}});
    return false;
}

// The key of the mark that the restored content carries, new at each
// restore: after a failure whose commit may still have gone through, the
// store tells by it which content it holds. It stays there, read by nothing
// else: taking it out would cost the store another commit and its flushes.
const QString CHAVE_MARCA_REPOSICAO = QStringLiteral("reposicao_marca");

// A restored store is blocked in the copy that takes the store's place, so
// a program killed at any moment restarts on the old store or on the
// restored, blocked one; the copy carries the mark, the key and the mark
// bound in that order.
const char *const SQL_BLOQUEAR_COPIA_REPOSTA =
    "INSERT INTO config (chave, valor) VALUES ('sync_bloqueado', '1'), ('sync_bloqueado_motivo', 'backup'), (?, ?) "
    "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor";

// `sql` run to its last step, its first value `valor` when one is given: a
// pragma that changes the file answers its row before it commits, and only
// the step after tells whether the commit stood.
bool db_correr(QSqlQuery &q, const char *sql, const QString &valor = QString())
{
    if (!q.exec(QLatin1String(sql)))
        return false;
    const QString primeiro = q.next() ? q.value(0).toString() : QString();
    while (q.next()) {
    }
    return !q.lastError().isValid() && (valor.isEmpty() || primeiro == valor);
}

enum class ConteudoDaBase { Reposto, Anterior, Desconhecido };

// Which content the store holds after a failed replacement, as it is on
// disk, read on the connection that holds its lock: its cache may hold pages
// the disk never got, so it goes first, and the read rolls back a journal the
// failure left hot. The old content counts only once SQLite's quick check
// finds it whole.
ConteudoDaBase db_conteudoNoDisco(const QSqlDatabase &db, const QString &marca)
{
    sqlite3_db_release_memory(ConsultasPreparadas::ligacaoSqlite(db));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT valor FROM config WHERE chave = ?"));
    q.addBindValue(CHAVE_MARCA_REPOSICAO);
    if (!q.exec())
        return ConteudoDaBase::Desconhecido;
    if (q.next() && q.value(0).toString() == marca)
        return ConteudoDaBase::Reposto;
    q.finish();
    const bool inteira = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
                         && q.value(0).toString() == QLatin1String("ok") && !q.next() && !q.lastError().isValid();
    return inteira ? ConteudoDaBase::Anterior : ConteudoDaBase::Desconhecido;
}

// A name beside the database file for the checked copy of a backup that a
// restore puts in the store.
QString db_nomeReposicao(const QString &caminho)
{
    return caminho + QStringLiteral(".repor_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The wait for another program's lock that is left until `prazo`.
int db_esperaAte(const QDeadlineTimer &prazo)
{
    return int(qMax<qint64>(0, prazo.remainingTime()));
}

// How long a restore waits for the store's lock: a program about to finish
// a read or a write is waited for; one that holds the store is not.
const int ESPERA_TRANCA_MS = 1000;

// The heap a restore's page caches may fill: a share of what the system
// gives as it starts (its control group's limit included), never more than
// a backup of this size fills, on as many check connections as it may run.
CopiaBaseDados::MemoriaDaReposicao db_memoriaDaReposicao(const QString &caminhoBackup)
{
    return CopiaBaseDados::memoriaDaReposicao(
        db_tamanhoComLog(caminhoBackup),
        CopiaBaseDados::emSimultaneo(CopiaBaseDados::Verificacao::Completa, std::numeric_limits<int>::max()),
        MemoriaDoSistema::disponivel());
}

// The store locked against every other program for as long as this lives,
// out of write-ahead logging, on a connection of its own that reads and
// writes nothing else: its log folded back into the file, its rollback
// journal the only file beside it while locked. The terminal's own
// connection, which holds the store in write-ahead logging, takes it out
// first; it holds nothing after, and waits while this holds the lock.
// Whatever another program committed before the lock is in the file; a
// program that comes after waits on the lock, or is told the store is
// locked, and never meets a file of this one's beside the store.
class BaseTrancada
{
public:
    // `cacheKib`: the page cache the replacement may fill.
    BaseTrancada(const QSqlDatabase &terminal, const QString &caminho, qint64 cacheKib)
    {
        const QDeadlineTimer prazo(ESPERA_TRANCA_MS);
        {
            const EsperaPorTranca espera(terminal, db_esperaAte(prazo));
            QSqlQuery q(terminal);
            // The log folded back first, while it is still open: leaving
            // write-ahead logging closes it even when it fails, and the
            // system's error on its read goes with it.
            if (!db_correr(q, "PRAGMA wal_checkpoint")
                || !db_correr(q, "PRAGMA journal_mode = DELETE", QStringLiteral("delete"))) {
                falhar("erro.backup_motivo_sair_do_wal", terminal, q);
                return;
            }
        }
        m_base = std::make_unique<LigacaoAuxiliar>(caminho, true);
        if (!m_base->aberta()) {
            m_motivo = m_base->erro();
            return;
        }
        const EsperaPorTranca espera(m_base->db(), db_esperaAte(prazo));
        QSqlQuery q(m_base->db());
        // Every flush SQLite makes, whatever the store had: a power cut finds
        // the old store or the restored one.
        const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(cacheKib);
        if (!db_correr(q, "PRAGMA synchronous = FULL") || !db_correr(q, cache.constData())
            || !db_correr(q, "PRAGMA locking_mode = EXCLUSIVE")
            || !db_correr(q, "BEGIN EXCLUSIVE") || !db_correr(q, "COMMIT")) {
            falhar("erro.backup_motivo_sem_trinco", m_base->db(), q);
            return;
        }
        // Another program may have put it back in write-ahead logging before
        // the lock: under the lock it comes out again, with that program's commits.
        if (!db_correr(q, "PRAGMA journal_mode = DELETE", QStringLiteral("delete")))
            falhar("erro.backup_motivo_sair_do_wal", m_base->db(), q);
    }
    ~BaseTrancada() { largar(); }
    BaseTrancada(const BaseTrancada &) = delete;
    BaseTrancada &operator=(const BaseTrancada &) = delete;

    bool trancada() const { return m_motivo.isEmpty(); }
    QString motivo() const { return m_motivo; }
    // SQLite's answer to the step that failed; 0 when it gave none.
    int codigo() const { return m_codigo; }
    QSqlDatabase db() const { return m_base->db(); }
    sqlite3 *ligacao() const { return ConsultasPreparadas::ligacaoSqlite(m_base->db()); }

    // Lets other programs in, the store back in write-ahead logging: switched
    // while still locked, so no other program can keep it out; the lock goes
    // with the connection.
    void largar()
    {
        if (!m_base)
            return;
        if (m_base->aberta()) {
            QSqlQuery q(m_base->db());
            db_correr(q, "PRAGMA locking_mode = NORMAL");
            if (trancada())
                db_correr(q, "PRAGMA journal_mode = WAL");
        }
        m_base.reset();
    }

private:
    // The step `chave` failed on `db`, as `q` tells.
    void falhar(const char *chave, const QSqlDatabase &db, const QSqlQuery &q)
    {
        m_codigo = q.lastError().nativeErrorCode().toInt();
        const QString palavras =
            FalhaSqlite::palavrasDaFalha(ConsultasPreparadas::ligacaoSqlite(db), m_codigo, textoSqlite(q.lastError()));
        m_motivo = t(QLatin1String(chave), {{QStringLiteral("erro"), palavras}});
    }

    std::unique_ptr<LigacaoAuxiliar> m_base;
    QString m_motivo;
    int m_codigo = 0;
};

// Under the store's lock: the store kept as it stands under the automatic
// backup's name, while the backup is copied and blocked; then, the store
// kept whole, the copy of the backup goes into it while SQLite's whole check
// reads it, the transaction that puts it there committed only once the check
// found it whole. The store's file is never renamed, linked nor removed: its
// content is replaced in one of its transactions, so another program's
// descriptor reads the old store or the restored one, and a cut at any
// instant leaves one of the two. `incerta` when it failed and the store may
// hold either.
bool db_reporSobATranca(BaseTrancada &base, const QString &caminho, const QString &caminhoBackup,
                        qint64 memoriaVerificacaoKib, QString &erro, bool &incerta)
{
    const QString anterior = db_nomeAnteriorLivre(caminho);
    CopiaBaseDados guardada(base.ligacao(), anterior);
    std::promise<bool> guardadaInteira;
    std::future<bool> guardadaFeita = guardadaInteira.get_future();
    // The store's content went into the replacement: whatever it answered,
    // an I/O error at its commit may have come after the commit stood.
    bool tentada = false;
    const QString marca = QUuid::createUuid().toString(QUuid::Id128);
    CopiaBaseDados reposta(caminhoBackup, db_nomeReposicao(caminho), CopiaBaseDados::Verificacao::Completa);
    reposta.definirAcabamento(SQL_BLOQUEAR_COPIA_REPOSTA, {CHAVE_MARCA_REPOSICAO, marca});
    reposta.definirMemoria(memoriaVerificacaoKib);
    reposta.definirEntrega([&](const QString &copia, const std::function<bool()> &inteira, QString &motivo) {
        if (!guardadaFeita.get())
            return false;
        tentada = true;
        return SubstituicaoConteudo::atual().substituir(copia, base.ligacao(), inteira, motivo);
    });
    CopiaBaseDados::Resultado r = CopiaBaseDados::Resultado::Falhou;
    std::thread aoLado([&] { r = reposta.executar(); });
    const CopiaBaseDados::Resultado g = guardada.executar();
    guardadaInteira.set_value(g == CopiaBaseDados::Resultado::Concluida);
    aoLado.join();
    const ConteudoDaBase conteudo = r == CopiaBaseDados::Resultado::Concluida ? ConteudoDaBase::Reposto
                                    : tentada ? db_conteudoNoDisco(base.db(), marca)
                                              : ConteudoDaBase::Anterior;
    if (conteudo == ConteudoDaBase::Reposto)
        return true;
    // As it was, the store needs no copy; one it may not be as it was keeps it.
    if (g == CopiaBaseDados::Resultado::Concluida && conteudo == ConteudoDaBase::Anterior)
        QFile::remove(anterior);
    erro = r == CopiaBaseDados::Resultado::Danificada
               ? t(QStringLiteral("erro.backup_invalido"),
                   {{QStringLiteral("caminho"), caminhoBackup}, {QStringLiteral("motivo"), reposta.motivo()}})
           : guardada.danoSoNaCopia()                  ? db_guardadaDanificada(caminho, anterior, guardada.motivo())
           : g != CopiaBaseDados::Resultado::Concluida ? db_falhaCopia(caminho, anterior, guardada.motivo())
           : reposta.origemIlegivel()                  ? db_backupIlegivel(caminhoBackup, reposta.motivo())
                                                       : db_falhaCopia(caminhoBackup, caminho, reposta.motivo());
    incerta = conteudo == ConteudoDaBase::Desconhecido;
    if (incerta)
        erro += QStringLiteral("\n") + t(QStringLiteral("erro.backup_reposicao_incerta"), {{QStringLiteral("anterior"), anterior}});
    return false;
}
} // namespace

bool DatabaseManager::fazerBackupAntesDeTrocarLoja(QString &caminhoBackup, QString &erro)
{
    if (m_caminhoFicheiro.isEmpty()) {
        erro = t(QStringLiteral("erro.backup_sem_caminho"));
        return false;
    }
    caminhoBackup = db_nomeBackupAutomatico(m_caminhoFicheiro);
    return db_copiaVerificada(m_caminhoFicheiro, caminhoBackup, erro);
}

bool DatabaseManager::fazerBackupManual(const QString &nome, QString &caminhoBackup, QString &erro)
{
    if (m_caminhoFicheiro.isEmpty()) {
        erro = t(QStringLiteral("erro.backup_sem_caminho"));
        return false;
    }
    static const QRegularExpression foraDoNome(QStringLiteral("[^A-Za-z0-9 _-]"));
    QString limpo = nome.trimmed().remove(foraDoNome).replace(QLatin1Char(' '), QLatin1Char('_'));
    if (limpo.isEmpty())
        limpo = QStringLiteral("backup");
    const QString carimbo = db_carimbo();
    const QString pasta = QFileInfo(m_caminhoFicheiro).absolutePath() + QStringLiteral("/backups");
    QString motivo;
    // A folder made but not flushed goes again: the next backup makes it anew.
    if (!OperacoesFicheiro::criarPastaOuNada(pasta, motivo)) {
        erro = t(QStringLiteral("erro.backup_pasta_falhou"), {{QStringLiteral("pasta"), pasta}});
        return false;
    }
    caminhoBackup = pasta + QLatin1Char('/') + limpo + QLatin1Char('_') + carimbo + QStringLiteral(".sqlite");
    return db_copiaVerificada(m_caminhoFicheiro, caminhoBackup, erro);
}

bool DatabaseManager::reporBackup(const QString &caminhoBackup, QString &erro)
{
    const QString caminho = m_caminhoFicheiro;
    if (caminho.isEmpty()) {
        erro = t(QStringLiteral("erro.reposicao_sem_caminho"));
        return false;
    }
    if (!QFileInfo(caminhoBackup).isFile()) {
        erro = t(QStringLiteral("erro.backup_nao_encontrado"), {{QStringLiteral("caminho"), caminhoBackup}});
        return false;
    }
    if (!db_backupAceitavel(caminhoBackup, caminho, erro) || !db_espacoParaRepor(m_db, caminho, caminhoBackup, erro))
        return false;
    // The terminal's connection stays open throughout, holding no read of
    // the store: its writers' statements go, and come back when next used.
    largarPreparadas();
    bool reposta = false;
    m_reposicaoIncerta = false;
    {
        const CopiaBaseDados::MemoriaDaReposicao memoria = db_memoriaDaReposicao(caminhoBackup);
        BaseTrancada base(m_db, caminho, memoria.substituicaoKib);
        if (!base.trancada())
            erro = db_baseNaoTrancada(caminho, base.motivo(), base.codigo());
        else if ((reposta = db_reporSobATranca(base, caminho, caminhoBackup, memoria.verificacaoKib, erro,
                                               m_reposicaoIncerta)))
            atualizarEsquema(base.db(), false); // a backup of an older program, before anyone reads it
    }
    // The copies and the replacement filled their caches on threads of their
    // own, whose freed memory the C library keeps for them: it goes back to
    // the system, as the terminal runs on for days.
    malloc_trim(0);
    retomarLigacao(reposta);
    return reposta;
}

QVariantMap DatabaseManager::fazerBackupManualQml(const QString &nome)
{
    QString caminho;
    QString erro;
    const bool ok = fazerBackupManual(nome, caminho, erro);
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("caminho"), caminho}, {QStringLiteral("erro"), erro}};
}

QVariantList DatabaseManager::listarBackupsQml()
{
    QVariantList lista;
    if (m_caminhoFicheiro.isEmpty())
        return lista;
    const QDir pasta(QFileInfo(m_caminhoFicheiro).absolutePath() + QStringLiteral("/backups"));
    const QFileInfoList ficheiros = pasta.entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Time);
    for (const QFileInfo &f : ficheiros) {
        lista << QVariantMap{{QStringLiteral("nome"), f.fileName()},
                             {QStringLiteral("caminho"), f.absoluteFilePath()},
                             {QStringLiteral("dataHora"), f.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm"))}};
    }
    return lista;
}

QVariantMap DatabaseManager::reporBackupQml(const QString &caminhoBackup)
{
    QString erro;
    const bool ok = reporBackup(caminhoBackup, erro);
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), erro}, {QStringLiteral("incerta"), m_reposicaoIncerta}};
}
