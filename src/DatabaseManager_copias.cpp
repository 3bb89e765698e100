#include "DatabaseManager.h"

#include "CopiaBaseDados.h"
#include "I18n.h"
#include "OperacoesFicheiro.h"
#include "Relogio.h"
#include "VfsCopia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>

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

QString db_baseEmUso(const QString &caminho, const QString &motivo)
{
    return t(QStringLiteral("erro.backup_base_em_uso"),
             {{QStringLiteral("caminho"), caminho}, {QStringLiteral("motivo"), motivo}});
}

QString db_falhaCopia(const QString &de, const QString &para, const QString &motivo)
{
    const QString texto = QStringLiteral("Falha ao copiar %1 para %2").arg(de, para);
    return motivo.isEmpty() ? texto : texto + QStringLiteral(": ") + motivo;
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


// A connection of its own on another database file, removed when it goes;
// read-only unless asked, and then with nothing created beside the file.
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

// A file chosen for a restore must be a store of this program and nothing
// more: a trigger or a view would run its own SQL inside every later write or
// read, and our schema defines none. Its pages are checked on the copy.
bool db_backupValido(QSqlDatabase &db, QString &motivo)
{
    if (!db_ficheiroLegivel(db, motivo))
        return false;
    QSet<QString> tabelas;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT type, name FROM sqlite_master"))) {
        motivo = textoSqlite(q.lastError());
        return false;
    }
    while (q.next()) {
        const QString tipo = q.value(0).toString();
        if (tipo == QLatin1String("trigger") || tipo == QLatin1String("view")) {
            motivo = t(tipo == QLatin1String("trigger") ? QStringLiteral("erro.backup_motivo_trigger")
                                                          : QStringLiteral("erro.backup_motivo_view"),
                       {{QStringLiteral("nome"), q.value(1)}});
            return false;
        }
        if (tipo == QLatin1String("table"))
            tabelas.insert(q.value(1).toString());
    }
    for (const char *tabela : TABELAS_ESSENCIAIS) {
        if (!tabelas.contains(QLatin1String(tabela))) {
            motivo = t(QStringLiteral("erro.backup_motivo_sem_tabela"),
                       {{QStringLiteral("tabela"), QLatin1String(tabela)}});
            return false;
        }
    }
    return true;
}

// The newest schema change the file records.
bool db_versaoDoFicheiro(QSqlDatabase &db, int &versao, QString &motivo)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(versao), 0) FROM schema_migrations")) || !q.next()) {
        motivo = textoSqlite(q.lastError());
        return false;
    }
    versao = q.value(0).toInt();
    return true;
}

// Two names of one file, a second link included.
bool db_mesmoFicheiro(const QString &a, const QString &b)
{
    struct stat ea {}, eb {};
    return ::stat(QFile::encodeName(a).constData(), &ea) == 0 && ::stat(QFile::encodeName(b).constData(), &eb) == 0
           && ea.st_dev == eb.st_dev && ea.st_ino == eb.st_ino;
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
// a file that another program holds, one that cannot be read as it stands,
// one that is no store of this program, and one written by a newer program:
// this one would run on a schema it does not know. A file a program holds is
// refused at once, without SQLite's wait for its lock: it is no backup at
// rest, and could change between its check and its copy.
bool db_backupAceitavel(const QString &caminhoBackup, const QString &caminho, QString &erro)
{
    if (db_mesmoFicheiro(caminhoBackup, caminho)) {
        erro = t(QStringLiteral("erro.backup_e_a_base"), {{QStringLiteral("caminho"), caminhoBackup}});
        return false;
    }
    if (VfsCopia::emUsoNoutroPrograma(caminhoBackup)) {
        erro = t(QStringLiteral("erro.backup_em_uso"), {{QStringLiteral("caminho"), caminhoBackup}});
        return false;
    }
    LigacaoAuxiliar escolhido(caminhoBackup);
    erro = escolhido.aberta() ? db_porLerComoEsta(escolhido.db(), caminhoBackup) : QString();
    if (!erro.isEmpty())
        return false;
    QString motivo;
    int versao = 0;
    if (!escolhido.aberta() || !db_backupValido(escolhido.db(), motivo)
        || !db_versaoDoFicheiro(escolhido.db(), versao, motivo)) {
        erro = t(QStringLiteral("erro.backup_invalido"),
                 {{QStringLiteral("caminho"), caminhoBackup},
                  {QStringLiteral("motivo"), escolhido.aberta() ? motivo : escolhido.erro()}});
        return false;
    }
    if (versao <= DatabaseManager::versaoEsquema())
        return true;
    erro = t(QStringLiteral("erro.backup_versao_recente"),
             {{QStringLiteral("versao_backup"), versao}, {QStringLiteral("versao_programa"), DatabaseManager::versaoEsquema()}});
    return false;
}

// A restored store is blocked before it takes the database's name, so a
// program killed at any moment restarts on the old store or on the restored,
// blocked one.
const char *const SQL_BLOQUEAR_COPIA_REPOSTA =
    "INSERT INTO config (chave, valor) VALUES ('sync_bloqueado', '1'), ('sync_bloqueado_motivo', 'backup') "
    "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor";

// A name beside the database file for a copy about to be renamed over it.
QString db_nomeReposicao(const QString &caminho)
{
    return caminho + QStringLiteral(".repor_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// How a swap of database files ended.
enum class Troca {
    Feita,        // the new file has the name, on disk
    Falhou,       // the name still holds the file it held; the new one is gone
    EmUso,        // the same: another program opened the store since it was closed
    PorConfirmar, // the new file has the name, but a power cut may undo it
};

// The logs SQLite left beside the closed database file.
QStringList db_logsDeixados(const QString &caminho)
{
    QStringList logs;
    for (const char *sufixo : {"-wal", "-journal"}) {
        if (QFileInfo::exists(caminho + QLatin1String(sufixo)))
            logs << QLatin1String(sufixo);
    }
    return logs;
}

// Puts `novo` in the place of the closed database file in one rename, so the
// path always names a whole file. The file was closed with nothing beside it;
// a log found there now is another program's, on the store: it stays with
// the store, and the swap does not happen, or the new file would read it as
// its own.
Troca db_trocarFicheiro(const QString &novo, const QString &caminho, QString &motivo)
{
    if (!db_logsDeixados(caminho).isEmpty()) {
        QFile::remove(novo);
        return Troca::EmUso;
    }
    if (OperacoesFicheiro::renomearDuravel(novo, caminho, true, motivo))
        return Troca::Feita;
    if (!QFileInfo::exists(novo))
        return Troca::PorConfirmar;
    QFile::remove(novo);
    return Troca::Falhou;
}

// The store closed whole in its one file: out of write-ahead logging, its log
// folded back, and held by no other program. One that holds it (a viewer, a
// backup agent, a shell; the data folder's lock keeps out only a second
// terminal) keeps the latest commits in the log, or its transaction's way
// back in the journal, and a swap would leave either behind. Nothing is
// changed when it is not.
//
// Closed, it stays closed to every other program while this lives: its
// connection keeps SQLite's exclusive lock, so a program that opens the store
// before the swap stood waits or is refused, and never writes a log or a
// journal that the file put in its place would read as its own. Once the
// swap stood, a program that opened the old file finds it moved, and SQLite
// refuses it every write there, the switch to write-ahead logging included.
class BaseFechada
{
public:
    explicit BaseFechada(const QString &caminho)
        : m_base(std::make_unique<LigacaoAuxiliar>(caminho, true)), m_ficheiro(caminho)
    {
        if (!m_base->aberta()) {
            m_motivo = m_base->erro();
            return;
        }
        QSqlQuery q(m_base->db());
        // A reader about to finish is waited for, briefly.
        q.exec(QStringLiteral("PRAGMA busy_timeout = 1000"));
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")) || !q.next()
            || q.value(0).toString() != QLatin1String("delete")) {
            m_motivo = t(QStringLiteral("erro.backup_motivo_sair_do_wal"),
                         {{QStringLiteral("erro"), textoSqlite(q.lastError())}});
            return;
        }
        // Out of write-ahead logging, a program that holds the store without
        // a transaction shows only by the lock it takes for one. The lock
        // taken here is kept; nothing is written, so no journal is left.
        if (!q.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")) || !q.exec(QStringLiteral("BEGIN EXCLUSIVE"))
            || !q.exec(QStringLiteral("COMMIT"))) {
            m_motivo = t(QStringLiteral("erro.backup_motivo_sem_trinco"),
                         {{QStringLiteral("erro"), textoSqlite(q.lastError())}});
            return;
        }
        const QStringList logs = db_logsDeixados(caminho);
        if (!logs.isEmpty())
            m_motivo = t(QStringLiteral("erro.backup_motivo_log_ao_lado"),
                         {{QStringLiteral("logs"), logs.join(QStringLiteral(", "))}});
    }
    ~BaseFechada() { largar(); }
    BaseFechada(const BaseFechada &) = delete;
    BaseFechada &operator=(const BaseFechada &) = delete;

    bool fechada() const { return m_motivo.isEmpty(); }
    QString motivo() const { return m_motivo; }

    // The closed file's bytes are read on this descriptor, kept open until
    // the lock goes: closing a descriptor of the file in this process would
    // drop every lock the process holds on it.
    QFile &ficheiro()
    {
        if (!m_ficheiro.isOpen())
            m_ficheiro.open(QIODevice::ReadOnly);
        return m_ficheiro;
    }

    // Lets other programs in: the connection goes first, with its lock.
    void largar()
    {
        m_base.reset();
        m_ficheiro.close();
    }

private:
    std::unique_ptr<LigacaoAuxiliar> m_base;
    QFile m_ficheiro;
    QString m_motivo;
};

// The bytes of the file open as `de`, owner only before the first of them.
// Written by our own checked writes and flushed on the descriptor that wrote
// them: QFile::copy ignores a failed flush of its own, and a flush on another
// descriptor then answers done.
OperacoesFicheiro::Escrita db_copiaDe(QFile &de)
{
    return [&de](QFile &copia, QString &motivo) {
        restringirPermissoes(copia.fileName());
        return OperacoesFicheiro::copiarConteudo(de, copia, motivo);
    };
}

// The closed database file byte for byte, flushed before it takes its name.
// Never overwrites a file.
bool db_guardarFicheiroFechado(BaseFechada &base, const QString &destino, QString &motivo)
{
    const QString parcial = destino + CopiaBaseDados::SUFIXO_PARCIAL;
    QFile::remove(parcial);
    return OperacoesFicheiro::guardarNovo(parcial, destino, db_copiaDe(base.ficheiro()), motivo);
}

// The store, closed whole, kept under `anterior` for the restore that
// replaces it: it opens with nothing beside it, as backups do. On a store of
// years a copy would write the whole file again, so `anterior` is a second
// name of the file itself, on disk before the swap: a power cut or a kill
// after the swap finds it, and start-up removes one that the swap never
// followed. Where the file system has no second names, the file is copied
// under `anterior`. Never overwrites a file.
bool db_guardarAnterior(const QString &caminho, BaseFechada &base, const QString &anterior, QString &motivo)
{
    if (QFileInfo::exists(anterior)) {
        motivo = t(QStringLiteral("erro.backup_motivo_nome_ocupado"));
        return false;
    }
    OperacoesFicheiro &op = OperacoesFicheiro::atuais();
    QString semLigacao;
    if (!op.ligar(caminho, anterior, semLigacao))
        return db_guardarFicheiroFechado(base, anterior, motivo);
    if (op.sincronizarPasta(QFileInfo(anterior).absolutePath(), motivo))
        return true;
    QFile::remove(anterior); // a second name of the store, still in place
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
    m_reposicaoPorConfirmar = false;
    const QString caminho = m_caminhoFicheiro;
    if (caminho.isEmpty()) {
        erro = t(QStringLiteral("erro.reposicao_sem_caminho"));
        return false;
    }
    if (!QFileInfo(caminhoBackup).isFile()) {
        erro = t(QStringLiteral("erro.backup_nao_encontrado"), {{QStringLiteral("caminho"), caminhoBackup}});
        return false;
    }
    if (!db_backupAceitavel(caminhoBackup, caminho, erro))
        return false;
    // A copy of the backup beside the database file, given SQLite's whole
    // check, as a file from outside must be, and already blocked.
    const QString temporario = db_nomeReposicao(caminho);
    CopiaBaseDados reposta(caminhoBackup, temporario, CopiaBaseDados::Verificacao::Completa);
    reposta.definirAcabamento(SQL_BLOQUEAR_COPIA_REPOSTA);
    const CopiaBaseDados::Resultado r = reposta.executar();
    if (r == CopiaBaseDados::Resultado::Danificada) {
        erro = t(QStringLiteral("erro.backup_invalido"),
                 {{QStringLiteral("caminho"), caminhoBackup}, {QStringLiteral("motivo"), reposta.motivo()}});
        return false;
    }
    if (r != CopiaBaseDados::Resultado::Concluida) {
        erro = db_falhaCopia(caminhoBackup, caminho, reposta.motivo());
        return false;
    }
    QString motivo;
    desligar();
    BaseFechada fechada(caminho);
    if (!fechada.fechada()) {
        fechada.largar();
        erro = db_baseEmUso(caminho, fechada.motivo());
        QFile::remove(temporario);
        conectarSqlite(caminho);
        return false;
    }
    // The database in use is kept as the closed file itself: whole, even when
    // damaged (what a restore is for).
    const QString anterior = db_nomeAnteriorLivre(caminho);
    if (!db_guardarAnterior(caminho, fechada, anterior, motivo)) {
        fechada.largar();
        erro = db_falhaCopia(caminho, anterior, motivo);
        QFile::remove(temporario);
        conectarSqlite(caminho);
        return false;
    }
    const Troca troca = db_trocarFicheiro(temporario, caminho, motivo);
    fechada.largar(); // the swap stood, or the store is in its place again
    switch (troca) {
    case Troca::Feita:
        break;
    case Troca::Falhou:
    case Troca::EmUso:
        // The store is still in place, with whatever another program wrote
        // beside it since: what was kept of it goes, a second name or a copy
        // of it as it was closed.
        QFile::remove(anterior);
        erro = troca == Troca::EmUso ? db_baseEmUso(caminho, t(QStringLiteral("erro.backup_motivo_aberta_depois")))
                                     : db_falhaCopia(caminhoBackup, caminho, motivo);
        conectarSqlite(caminho);
        return false;
    case Troca::PorConfirmar:
        // `anterior` is now the only name of the store replaced: it stays.
        erro = t(QStringLiteral("erro.backup_troca_por_confirmar"),
                 {{QStringLiteral("anterior"), anterior}, {QStringLiteral("motivo"), motivo}});
        m_reposicaoPorConfirmar = true;
        conectarSqlite(caminho);
        return false;
    }
    if (!religarFicheiroReposto(caminho)) {
        // Never leave the terminal without its store: the previous database
        // comes back from the file just kept.
        fecharLigacaoAtual();
        const QString devolvida = db_nomeReposicao(caminho);
        CopiaBaseDados volta(anterior, devolvida);
        const bool reposto = volta.executar() == CopiaBaseDados::Resultado::Concluida
                             && db_trocarFicheiro(devolvida, caminho, motivo) == Troca::Feita && conectarSqlite(caminho);
        erro = t(reposto ? QStringLiteral("erro.backup_religar_reposto") : QStringLiteral("erro.backup_religar_falhou"));
        return false;
    }
    configSet(QStringLiteral("sync_bloqueado"), QStringLiteral("1"));
    configSet(QStringLiteral("sync_bloqueado_motivo"), QStringLiteral("backup"));
    return true;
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
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), erro}};
}
