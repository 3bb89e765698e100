#include "Arranque.h"
#include "BdTeste.h"
#include "CapturaLog.h"
#include "ContagemTabelas.h"
#include "CopiaBaseDados.h"
#include "CopiasTeste.h"
#include "DocsTeste.h"
#include "EscritasDoProcesso.h"
#include "I18n.h"
#include "OperacoesFicheiroRegistadas.h"
#include "Relogio.h"
#include "SubstituicaoConteudo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace CopiasTeste;

namespace {
// How many names the file has: two when a second one was made for it.
int nomesDe(const QString &caminho)
{
    struct stat e {};
    return ::stat(QFile::encodeName(caminho).constData(), &e) == 0 ? int(e.st_nlink) : 0;
}

// A copy by hand of the database file `origem` in write-ahead logging, taken
// while a connection holds it with `instrucoes` committed into its log: the
// file as it stood, with the log when `comLog` (and its index when
// `comIndice`), else the file alone after the log was written into it.
void copiaAMao(const QString &origem, const QString &destino, const QStringList &instrucoes, bool comLog,
               bool comIndice)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(origem).constData(), &db), SQLITE_OK);
    const auto correr = [db](const QString &sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    bool feito = correr("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    for (const QString &sql : instrucoes)
        feito = feito && correr(sql);
    if (!comLog)
        feito = feito && correr("PRAGMA wal_checkpoint(TRUNCATE)");
    QStringList sufixos{""};
    if (comLog)
        sufixos << "-wal";
    if (comIndice)
        sufixos << "-shm";
    for (const QString &sufixo : sufixos)
        feito = feito && QFile::copy(origem + sufixo, destino + sufixo);
    const QByteArray erro = sqlite3_errmsg(db);
    sqlite3_close(db);
    QVERIFY2(feito, erro.constData());
}

// Runs `instrucoes` on the database at `caminho` while the index `indice`
// covers only the rows that `onde` picks: the rows change under it, and the
// index keeps what it held. Its own definition comes back after.
void comIndiceParcial(const QString &caminho, const QString &indice, const QString &onde, const QStringList &instrucoes)
{
    const QString definicao = lerEm(caminho, QString("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(indice)).toString();
    QVERIFY(!definicao.isEmpty());
    const auto definir = [&](const QString &sql) {
        executarEm(caminho, {"PRAGMA writable_schema = ON",
                             QString("UPDATE sqlite_master SET sql = '%1' WHERE name = '%2'")
                                 .arg(QString(sql).replace("'", "''"), indice)});
    };
    definir(definicao + " WHERE " + onde);
    executarEm(caminho, instrucoes);
    definir(definicao);
}

// Each file of a folder as another program finds it: its bytes, when it was
// last written, and whose it is.
QStringList estadoDaPasta(const QString &pasta)
{
    QStringList estado;
    for (const QString &nome : todosOsFicheiros(pasta)) {
        const QString caminho = pasta + "/" + nome;
        struct stat e {};
        if (::stat(QFile::encodeName(caminho).constData(), &e) != 0)
            return {"(sem stat) " + nome};
        const QByteArray resumo = QCryptographicHash::hash(lerBytes(caminho, 0, 1 << 28), QCryptographicHash::Sha1).toHex();
        estado << QString("%1 %2 %3.%4 %5:%6")
                      .arg(nome, resumo)
                      .arg(e.st_mtim.tv_sec)
                      .arg(e.st_mtim.tv_nsec)
                      .arg(e.st_uid)
                      .arg(e.st_gid);
    }
    return estado;
}

// The files of a folder made a day older; run as root, the database file
// `principal` also given another owner than the files beside it, as the
// files of a shop's other user would have: SQLite, run as root, gives that
// owner to a log it opens for writing.
void envelhecerEDarDono(const QString &pasta, const QString &principal)
{
    const timespec ontem{time(nullptr) - 86400, 0};
    const timespec tempos[2] = {ontem, ontem};
    for (const QString &nome : todosOsFicheiros(pasta))
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(pasta + "/" + nome).constData(), tempos, 0), 0);
    if (::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(principal).constData(), 4321, 4321), 0);
}

// A connection of SQLite's own on the database file `caminho`, in a rollback
// journal, that holds a write transaction of `sql` halfway, as a program
// cut off would leave it: its cache too small for the change, part of it is
// already written into the file, with the old pages in the "-journal".
// Rolled back when it goes.
class TransacaoAMeio
{
public:
    TransacaoAMeio(const QString &caminho, const QString &sql)
    {
        sqlite3_open(QFile::encodeName(caminho).constData(), &m_db);
        const QByteArray tudo =
            "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; PRAGMA cache_size = 8; BEGIN; " + sql.toUtf8();
        m_aMeio = sqlite3_exec(m_db, tudo.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
                  && QFileInfo(caminho + "-journal").size() > 0;
    }
    ~TransacaoAMeio()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    TransacaoAMeio(const TransacaoAMeio &) = delete;
    TransacaoAMeio &operator=(const TransacaoAMeio &) = delete;

    bool aMeio() const { return m_aMeio; }

private:
    sqlite3 *m_db = nullptr;
    bool m_aMeio = false;
};

// The restore's replacement as it is, on a store larger than its
// connection's cache, as a shop's of years is: the backup's pages spill into
// the store before the commit. `aoConfirmar` runs, with the store's
// connection, where the replacement asks whether to commit: every page of
// the backup but the last is written. The store's file as it was before is
// kept.
class SubstituicaoVigiada : public SubstituicaoConteudo
{
public:
    explicit SubstituicaoVigiada(std::function<void(sqlite3 *)> aoConfirmar)
        : m_aoConfirmar(std::move(aoConfirmar))
    {
        usar(this);
    }
    ~SubstituicaoVigiada() override { usar(nullptr); }
    SubstituicaoVigiada(const SubstituicaoVigiada &) = delete;
    SubstituicaoVigiada &operator=(const SubstituicaoVigiada &) = delete;

    QByteArray antes() const { return m_antes; }

    bool substituir(const QString &de, sqlite3 *para, const std::function<bool()> &confirmar, QString &erro) override
    {
        m_antes = lerBytes(QString::fromUtf8(sqlite3_db_filename(para, "main")), 0, 1 << 26);
        sqlite3_exec(para, "PRAGMA cache_size = 64", nullptr, nullptr, nullptr);
        return SubstituicaoConteudo::substituir(de, para, [&] {
            const bool inteira = confirmar();
            m_aoConfirmar(para);
            return inteira;
        }, erro);
    }

private:
    std::function<void(sqlite3 *)> m_aoConfirmar;
    QByteArray m_antes;
};

// The stores the rows start from. Each is built once, the first time a row
// asks for it, and kept closed, with a manual backup of it when it holds the
// 400 documents: every row works on a copy of its own, so a function's rows
// do not each migrate a store, fill it and back it up alike.
enum Semente {
    Vazia,
    UmDocumento,
    Documentos400,          // enough pages for a cut or a damage to reach into the trees
    Documentos400ELastro,   // and a ballast larger than a connection's cache
    Documentos400ELivres,   // and the ballast deleted: a list of free pages
    Livres,                 // only the list of free pages
};

class Sementes
{
public:
    QString loja(Semente semente) { return feita(semente) + ".sqlite"; }
    // The manual backup of a store of 400 documents, made once it was filled.
    QString backup(Semente semente) { return feita(semente) + ".backup.sqlite"; }

private:
    QString feita(Semente semente)
    {
        const QString nome = m_pasta.filePath(QString::number(int(semente)));
        if (QFileInfo::exists(nome + ".sqlite"))
            return nome;
        BdTeste bd;
        if (semente != Vazia && semente != Livres)
            DocsTeste::inserirDoc(bd, {{"numero", 1}});
        const bool documentos400 =
            semente == Documentos400 || semente == Documentos400ELastro || semente == Documentos400ELivres;
        if (documentos400) {
            bd.exec("BEGIN");
            for (int i = 2; i < 400; ++i)
                DocsTeste::inserirDoc(bd, {{"numero", i}, {"obs", QString(200, QChar('x'))}});
            bd.exec("COMMIT");
        }
        if (semente == Documentos400ELastro || semente == Documentos400ELivres || semente == Livres)
            lastrar(bd);
        if (semente == Documentos400ELivres || semente == Livres)
            bd.exec("DELETE FROM lastro");
        QString backup, erro;
        if (documentos400 && (!bd.db()->fazerBackupManual("semente", backup, erro)
                              || !QFile::copy(backup, nome + ".backup.sqlite")))
            qFatal("no backup of the seed store %s: %s", qPrintable(nome), qPrintable(erro));
        bd.db()->desligar();
        if (!QFile::copy(bd.caminho(), nome + ".sqlite"))
            qFatal("no seed store %s", qPrintable(nome));
        return nome;
    }

    QTemporaryDir m_pasta;
};
}

class TesteReposicaoBackup : public QObject
{
    Q_OBJECT
private slots:
    void init() { Relogio::fixar(INSTANTE); }
    void cleanup() { Relogio::libertar(); }

    void reposicaoRecusada_data();
    void reposicaoRecusada();
    void reposicaoSubstituiABase();
    void reposicaoSobreBaseDanificada();
    void escolhidoEmWalLidoSemNadaAoLado_data();
    void escolhidoEmWalLidoSemNadaAoLado();
    void escolhidoPorLerRecusadoComoTal_data();
    void escolhidoPorLerRecusadoComoTal();
    void motivosNaLinguaAtual_data();
    void motivosNaLinguaAtual();
    void guardadaDanificadaNaLinguaAtual_data();
    void guardadaDanificadaNaLinguaAtual();
    void reposicaoBloqueadaAntesDeEntrarNaBase();
    void anteriorGuardadaSemCompanheiros_data();
    void anteriorGuardadaSemCompanheiros();
    void mortoAntesDeCadaPasso();
    void mortoAMeioDaSubstituicao();
    void baseEDiarioNaCamadaDoSqlite();
    void anteriorComNomeLivre_data();
    void anteriorComNomeLivre();
    void aPropriaBaseNaLinguaAtual_data();
    void aPropriaBaseNaLinguaAtual();
    void fluxoAntesEDepoisDeCadaRenomeacao_data();
    void fluxoAntesEDepoisDeCadaRenomeacao();
    void fluxoFalhadoFalhaAOperacao_data();
    void fluxoFalhadoFalhaAOperacao();

private:
    Sementes m_semente;
};

// The operator's reading of damage SQLite found in a file, as a pattern: in
// the table `tabela` (a pattern), or, without one, in the file.
QString danificado(const QString &tabela = QString())
{
    if (tabela.isEmpty())
        return QRegularExpression::escape(t("erro.backup_motivo_danificado"));
    return QRegularExpression::escape(t("erro.backup_motivo_danificado_tabela", {{"tabela", "TABELA"}}))
        .replace("TABELA", tabela);
}

// The log line of one of SQLite's own lines, `linha` (a pattern), that the
// check `verificacao` (a pattern) answered on the copy of a backup.
QString noRegisto(const QString &verificacao, const QString &linha)
{
    return "DB: " + verificacao + " encontrou dano em .+\\.repor_.+ \\(cópia de .+\\): " + linha;
}

void TesteReposicaoBackup::reposicaoRecusada_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("chaveErro");
    QTest::addColumn<QString>("motivo");  // the reason the refusal gives, as a pattern; none when empty
    QTest::addColumn<QString>("registo"); // a line of SQLite's own in the log, as a pattern; none when empty
    QTest::addColumn<int>("linhas");      // how many such lines at least
    // The check of one table, or the whole file's, and the first problem it found.
    const QString numaTabelaOuNoFicheiro = "(" + danificado("\\w+") + "|" + danificado() + ")";
    const QString deUmaVerificacao = noRegisto("(integrity_check\\(\\w+\\)|quick_check)", "[^\\n]+");
    const QString naoLido = "DB: SQLite não leu .+ como base de dados: ";
    QTest::newRow("inexistente") << "inexistente" << "erro.backup_nao_encontrado" << QString() << QString() << 0;
    QTest::newRow("lixo") << "lixo" << "erro.backup_invalido" << QRegularExpression::escape(t("erro.backup_motivo_nao_e_base"))
                          << naoLido + "file is not a database" << 1;
    QTest::newRow("truncado") << "truncado" << "erro.backup_invalido" << danificado()
                              << naoLido + "database disk image is malformed" << 1;
    QTest::newRow("folha de uma tabela danificada")
        << "tabela" << "erro.backup_invalido" << numaTabelaOuNoFicheiro << deUmaVerificacao << 1;
    QTest::newRow("folha de um índice danificada")
        << "indice" << "erro.backup_invalido" << numaTabelaOuNoFicheiro << deUmaVerificacao << 1;
    // Its pages go into the store while checked, past what the store's cache
    // holds: the journal takes every one of them back.
    QTest::newRow("folha de uma tabela danificada, sobre uma base maior que a cache")
        << "base_grande" << "erro.backup_invalido" << numaTabelaOuNoFicheiro << deUmaVerificacao << 1;
    // The trees are sound, but one is read as the other kind: SQLite's checks
    // stop with an error of their own instead of a problem.
    QTest::newRow("raízes de um índice e de uma tabela trocadas")
        << "raizes_trocadas" << "erro.backup_invalido" << "(" + danificado("(docs|zonas)") + "|" + danificado() + ")"
        << noRegisto("(integrity_check\\((docs|zonas)\\)|quick_check)", "database disk image is malformed") << 1;
    QTest::newRow("índice sem o documento mais recente")
        << "indice_sem_ultimo" << "erro.backup_invalido" << danificado("docs")
        << noRegisto("integrity_check\\(docs\\)", "row 399 missing from index idx_docs_numero_unico") << 1;
    QTest::newRow("índice com entradas antigas")
        << "indice_antigo" << "erro.backup_invalido" << numaTabelaOuNoFicheiro << deUmaVerificacao << 1;
    QTest::newRow("uid repetido sob índice único")
        << "uid_repetido" << "erro.backup_invalido" << danificado("docs")
        << noRegisto("integrity_check\\(docs\\)", "non-unique entry in index idx_docs_uid") << 1;
    QTest::newRow("restrição CHECK violada")
        << "check" << "erro.backup_invalido" << danificado("caixa_sessao")
        << noRegisto("integrity_check\\(caixa_sessao\\)", "CHECK constraint failed in caixa_sessao") << 1;
    QTest::newRow("página livre que é de uma tabela")
        << "livres_na_tabela" << "erro.backup_invalido" << danificado()
        << noRegisto("quick_check", "On tree page \\d+ cell \\d+: 2nd reference to page \\d+") << 1;
    // A hundred pages in no list: SQLite names each, up to the hundred
    // problems it answers, and every one goes to the log.
    QTest::newRow("lista de páginas livres cortada")
        << "livres_cortada" << "erro.backup_invalido" << danificado()
        << noRegisto("quick_check", "Page \\d+ is never used") << 100;
    // The check cannot run on the file: the file is what is wrong.
    QTest::newRow("CHECK que chama uma função desconhecida")
        << "check_sem_funcao" << "erro.backup_invalido" << danificado("caixa_sessao")
        << noRegisto("integrity_check\\(caixa_sessao\\)", "unknown function: funcao_desconhecida\\(\\)") << 1;
    QTest::newRow("de outro programa") << "outro" << "erro.backup_invalido" << "falta a tabela config" << QString() << 0;
    QTest::newRow("sem schema_migrations") << "sem_migracoes" << "erro.backup_invalido"
                                           << "falta a tabela schema_migrations" << QString() << 0;
    QTest::newRow("com trigger") << "trigger" << "erro.backup_invalido"
                                 << "contém trigger espiao, que esta aplicação não define" << QString() << 0;
    QTest::newRow("com vista") << "vista" << "erro.backup_invalido"
                               << "contém view segredos, que esta aplicação não define" << QString() << 0;
    QTest::newRow("de um programa mais recente")
        << "recente" << "erro.backup_versao_recente" << QString() << QString() << 0;
}

void TesteReposicaoBackup::reposicaoRecusada()
{
    QFETCH(QString, caso);
    QFETCH(QString, chaveErro);
    QFETCH(QString, motivo);
    QFETCH(QString, registo);
    QFETCH(int, linhas);
    // A damage needs a backup of many documents to reach into the trees.
    const bool danificado = !QStringList{"inexistente", "lixo", "outro", "sem_migracoes", "trigger", "vista", "recente"}
                                 .contains(caso);
    const Semente semente = !danificado                ? UmDocumento
                            : caso.startsWith("livres") ? Documentos400ELivres
                            : caso == "base_grande"     ? Documentos400ELastro
                                                        : Documentos400;
    BdTeste bd(m_semente.loja(semente));
    QString escolhido, erro;
    if (danificado) { // the backup the seed made of itself, beside the store as the program keeps one
        escolhido = bd.pasta() + "/backups/grande.sqlite";
        QVERIFY(QDir().mkpath(bd.pasta() + "/backups"));
        QVERIFY(QFile::copy(m_semente.backup(semente), escolhido));
    } else {
        QVERIFY(bd.db()->fazerBackupManual(caso, escolhido, erro));
    }
    if (caso == "inexistente") {
        QVERIFY(QFile::remove(escolhido));
    } else if (caso == "lixo") {
        QFile f(escolhido);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("isto não é uma base de dados").repeated(200));
    } else if (danificado) {
        if (caso == "base_grande")
            bd.exec("UPDATE lastro SET b = zeroblob(4000) WHERE rowid % 2 = 0");
        if (caso == "truncado") {
            QFile f(escolhido);
            QVERIFY(f.resize(f.size() / 2));
        } else if (caso == "indice_sem_ultimo") {
            comIndiceParcial(escolhido, "idx_docs_numero_unico", "id < 399", {"REINDEX idx_docs_numero_unico"});
        } else if (caso == "indice_antigo") {
            comIndiceParcial(escolhido, "idx_docs_data", "0", {"UPDATE docs SET d_doc = '2001-01-01' WHERE id <= 10"});
        } else if (caso == "uid_repetido") {
            executarEm(escolhido, {"PRAGMA writable_schema = ON",
                                   "UPDATE sqlite_master SET sql = replace(sql, 'UNIQUE ', '') WHERE name = 'idx_docs_uid'"});
            executarEm(escolhido, {"UPDATE docs SET uid = 'repetido' WHERE id IN (1, 2)"});
            executarEm(escolhido, {"PRAGMA writable_schema = ON",
                                   "UPDATE sqlite_master SET sql = replace(sql, 'CREATE INDEX', 'CREATE UNIQUE INDEX') "
                                   "WHERE name = 'idx_docs_uid'"});
        } else if (caso == "check") {
            executarEm(escolhido, {"PRAGMA ignore_check_constraints = ON",
                                   "INSERT INTO caixa_sessao (estado) VALUES ('perdida')"});
        } else if (caso == "raizes_trocadas") {
            const QString indice = lerEm(escolhido, "SELECT rootpage FROM sqlite_master WHERE name = 'idx_docs_data'").toString();
            const QString tabela = lerEm(escolhido, "SELECT rootpage FROM sqlite_master WHERE name = 'zonas'").toString();
            QVERIFY(indice.toInt() > 1 && tabela.toInt() > 1);
            executarEm(escolhido, {"PRAGMA writable_schema = ON",
                                   "UPDATE sqlite_master SET rootpage = " + tabela + " WHERE name = 'idx_docs_data'",
                                   "UPDATE sqlite_master SET rootpage = " + indice + " WHERE name = 'zonas'"});
        } else if (caso == "check_sem_funcao") {
            executarEm(escolhido, {"INSERT INTO caixa_sessao (estado) VALUES ('aberta')", "PRAGMA writable_schema = ON",
                                   "UPDATE sqlite_master SET sql = replace(sql, 'CHECK (estado IN', "
                                   "'CHECK (funcao_desconhecida(estado) AND estado IN') WHERE name = 'caixa_sessao'"});
        } else {
            danificarCopia(escolhido, caso == "base_grande" ? "tabela" : caso);
        }
        const QString inteira = verificacaoInteira(escolhido);
        QVERIFY2(!inteira.isEmpty() && inteira != "ok",
                 "SQLite's whole-file check finds nothing wrong: no damage to look for");
    } else if (caso == "outro") {
        QVERIFY(QFile::remove(escolhido));
        executarEm(escolhido, {"CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT)",
                               "INSERT INTO clientes (nome) VALUES ('Ana')"});
    } else if (caso == "sem_migracoes") {
        executarEm(escolhido, {"DROP TABLE schema_migrations"});
    } else if (caso == "trigger") {
        executarEm(escolhido, {"CREATE TRIGGER espiao AFTER INSERT ON docs BEGIN "
                               "UPDATE config SET valor = 'x' WHERE chave = 'sync_api_key'; END"});
    } else if (caso == "vista") {
        executarEm(escolhido, {"CREATE VIEW segredos AS SELECT valor FROM config"});
    } else if (caso == "recente") {
        executarEm(escolhido, {"INSERT INTO schema_migrations (versao, descricao) VALUES (99999, 'futura')"});
    }
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    CapturaLog log;
    QVERIFY(!bd.db()->reporBackup(escolhido, erro));
    QVERIFY2(erro.startsWith(t(chaveErro, {{"caminho", escolhido}}).section('(', 0, 0)), qPrintable(erro));
    const QRegularExpression linhaCrua(QRegularExpression::anchoredPattern(registo));
    QVERIFY2(log.linhas(QtWarningMsg).filter(linhaCrua).size() >= linhas, qPrintable(log.linhas().join('\n')));
    if (!motivo.isEmpty()) {
        const QStringList emVolta = t(chaveErro, {{"caminho", escolhido}, {"motivo", "\x01"}}).split('\x01');
        QCOMPARE(emVolta.size(), 2);
        QVERIFY2(erro.endsWith(emVolta.last()), qPrintable(erro));
        const QString dado = erro.mid(emVolta.first().size(), erro.size() - emVolta.first().size() - emVolta.last().size());
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(motivo)).match(dado).hasMatch(), qPrintable(dado));
    }
    if (caso == "recente")
        QCOMPARE(erro, t(chaveErro, {{"versao_backup", 99999}, {"versao_programa", DatabaseManager::versaoEsquema()}}));
    QVERIFY(bd.db()->isConectado());
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
    if (caso == "base_grande")
        QCOMPARE(bd.valor("SELECT count(*) FROM lastro WHERE b = zeroblob(4000)").toInt(), 1500);
    QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
    QVERIFY(ficheirosComo(bd.pasta(), "*.repor_*").isEmpty());
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString());
}

void TesteReposicaoBackup::reposicaoSubstituiABase()
{
    BdTeste bd(m_semente.loja(UmDocumento));
    bd.db()->configSet("sync_bloqueado", "0");
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    DocsTeste::inserirDoc(bd, {{"numero", 3}});

    const QVariantMap r = bd.db()->reporBackupQml(escolhido);
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("erro").toString()));
    QCOMPARE(r.value("erro").toString(), QString());
    QVERIFY(bd.db()->isConectado());
    QCOMPARE(bd.contar("docs"), 1);
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("1"));
    QCOMPARE(bd.db()->configStr("sync_bloqueado_motivo"), QString("backup"));
    QVERIFY(soDoDono(bd.caminho()));
    // The database it replaced was kept, whole.
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    QCOMPARE(lerEm(anterior, "SELECT count(*) FROM docs").toInt(), 3);
    QCOMPARE(lerEm(anterior, "SELECT valor FROM config WHERE chave = 'sync_bloqueado'").toString(), QString("0"));
    QVERIFY(ficheirosComo(bd.pasta(), "*.repor_*").isEmpty());
    QVERIFY(QFileInfo(escolhido).isFile());
}

void TesteReposicaoBackup::reposicaoSobreBaseDanificada()
{
    BdTeste bd(m_semente.loja(Vazia));
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("antes", escolhido, erro));
    danificarDocumentos(bd);

    QVERIFY2(bd.db()->reporBackup(escolhido, erro), qPrintable(erro));
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
    QCOMPARE(bd.contar("docs"), 0);
    // The damaged store is kept as it was, for whoever wants to rescue it.
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    QVERIFY(QFileInfo(anterior).size() > 20 * 4096);
    QVERIFY(soDoDono(anterior));
    QVERIFY(lerEm(anterior, "PRAGMA integrity_check").toString() != "ok");
}

void TesteReposicaoBackup::escolhidoEmWalLidoSemNadaAoLado_data()
{
    QTest::addColumn<bool>("comLog");     // its "-wal" came with it, holding rows the file lacks
    QTest::addColumn<bool>("comIndice");  // and its "-shm"
    QTest::addColumn<QString>("noLog");   // what the rows written last hold
    QTest::addColumn<QString>("chaveErro"); // the refusal; none when restored
    QTest::newRow("só o ficheiro: reposto") << false << false << "familia" << QString();
    QTest::newRow("com o seu -wal: reposto") << true << false << "familia" << QString();
    QTest::newRow("com o seu -wal e o seu -shm: reposto") << true << true << "familia" << QString();
    QTest::newRow("só o ficheiro: recusado antes da cópia") << false << false << "recente"
                                                            << "erro.backup_versao_recente";
    QTest::newRow("com o seu -wal: recusado pelo que o -wal tem") << true << false << "check" << "erro.backup_invalido";
}

// A store copied by hand is in write-ahead logging, maybe with its log. The
// restore reads it as SQLite reads it, log included, and creates nothing
// beside it, whether it restores it or refuses it; what came with it stays
// as it came: its bytes, the time it was last written, its owner.
void TesteReposicaoBackup::escolhidoEmWalLidoSemNadaAoLado()
{
    QFETCH(bool, comLog);
    QFETCH(bool, comIndice);
    QFETCH(QString, noLog);
    QFETCH(QString, chaveErro);
    BdTeste bd(m_semente.loja(Vazia));
    QString backup, erro;
    QVERIFY(bd.db()->fazerBackupManual("fonte", backup, erro));
    const QString pasta = bd.pasta() + "/a_mao";
    QVERIFY(QDir().mkpath(pasta));
    const QString escolhido = pasta + "/loja.sqlite";
    const QMap<QString, QString> instrucoes{
        {"familia", "INSERT INTO familias (nome) VALUES ('Só no log')"},
        {"recente", "INSERT INTO schema_migrations (versao, descricao) VALUES (99999, 'futura')"},
        {"check", "PRAGMA ignore_check_constraints = ON; INSERT INTO caixa_sessao (estado) VALUES ('perdida')"}};
    copiaAMao(backup, escolhido, {instrucoes.value(noLog)}, comLog, comIndice);
    const QStringList ficheiros = todosOsFicheiros(pasta);
    QCOMPARE(ficheiros.size(), 1 + int(comLog) + int(comIndice));
    const QByteArray log = lerBytes(escolhido + "-wal", 0, 1 << 24);
    QCOMPARE(log.isEmpty(), !comLog);
    envelhecerEDarDono(pasta, escolhido);
    const QStringList estado = estadoDaPasta(pasta);

    CapturaLog registo;
    const bool reposto = bd.db()->reporBackup(escolhido, erro);
    QCOMPARE(todosOsFicheiros(pasta), ficheiros);
    QCOMPARE(lerBytes(escolhido + "-wal", 0, 1 << 24), log);
    QCOMPARE(estadoDaPasta(pasta), estado);
    if (chaveErro.isEmpty()) {
        QVERIFY2(reposto, qPrintable(erro));
        QCOMPARE(bd.valor("SELECT count(*) FROM familias WHERE nome = 'Só no log'").toInt(), 1);
        return;
    }
    QVERIFY(!reposto);
    QVERIFY2(erro.startsWith(t(chaveErro, {{"caminho", escolhido}}).section('(', 0, 0)), qPrintable(erro));
    if (noLog != "check")
        return;
    QCOMPARE(erro, t(chaveErro, {{"caminho", escolhido},
                                 {"motivo", t("erro.backup_motivo_danificado_tabela", {{"tabela", "caixa_sessao"}})}}));
    QVERIFY2(registo.contem("integrity_check(caixa_sessao) encontrou dano em "), qPrintable(registo.linhas().join('\n')));
    QVERIFY2(registo.contem("CHECK constraint failed in caixa_sessao"), qPrintable(registo.linhas().join('\n')));
}

void TesteReposicaoBackup::escolhidoPorLerRecusadoComoTal_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("chaveErro");
    QTest::newRow("copiado a meio de uma transação, com o seu diário")
        << "diario_quente" << "erro.backup_transacao_por_terminar";
    QTest::newRow("numa transação exclusiva de outro programa") << "exclusiva" << "erro.backup_em_uso";
    QTest::newRow("aberto noutro programa em write-ahead logging") << "wal" << "erro.backup_em_uso";
    QTest::newRow("a base de dados deste programa") << "propria" << "erro.backup_e_a_base";
}

// A sound file that SQLite cannot read as it stands is refused for what is
// wrong, so no shop throws a good backup away, and nothing beside it changes.
// Once the other program lets it go, or SQLite has undone its transaction,
// it is restored.
void TesteReposicaoBackup::escolhidoPorLerRecusadoComoTal()
{
    QFETCH(QString, caso);
    QFETCH(QString, chaveErro);
    BdTeste bd(m_semente.loja(UmDocumento));
    QString backup, erro;
    QVERIFY(bd.db()->fazerBackupManual("fonte", backup, erro));
    const QString pasta = bd.pasta() + "/de_fora";
    QVERIFY(QDir().mkpath(pasta));
    QString escolhido = pasta + "/loja.sqlite";
    std::unique_ptr<OutroPrograma> outro;
    if (caso == "diario_quente") {
        executarEm(backup, SQL_LASTRO.split("; "));
        TransacaoAMeio transacao(backup, "UPDATE lastro SET b = zeroblob(4000)");
        QVERIFY(transacao.aMeio());
        QVERIFY(QFile::copy(backup, escolhido));
        QVERIFY(QFile::copy(backup + "-journal", escolhido + "-journal"));
    } else if (caso == "propria") {
        escolhido = bd.caminho();
    } else {
        QVERIFY(QFile::copy(backup, escolhido));
        outro = std::make_unique<OutroPrograma>(
            escolhido, caso == "wal" ? "PRAGMA journal_mode = WAL; SELECT count(*) FROM config;" : "BEGIN EXCLUSIVE;");
        QVERIFY(outro->pronto());
    }
    QStringList estado;
    if (caso != "propria") {
        envelhecerEDarDono(pasta, escolhido);
        estado = estadoDaPasta(pasta);
    }
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

    QVERIFY(!bd.db()->reporBackup(escolhido, erro));
    QCOMPARE(erro, t(chaveErro, {{"caminho", escolhido}, {"diario", escolhido + "-journal"}}));
    QVERIFY(bd.db()->isConectado());
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
    QVERIFY(ficheirosComo(bd.pasta(), "*.repor_*").isEmpty());
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString());
    if (caso == "propria")
        return;
    QCOMPARE(estadoDaPasta(pasta), estado);
    if (outro) {
        QVERIFY(outro->aCorrer()); // it held the file throughout
        outro->largar();
    } else {
        // Opened to be written, the file has its transaction undone.
        QCOMPARE(lerEm(escolhido, "SELECT count(*) FROM docs", false).toInt(), 1);
        QVERIFY(!QFileInfo::exists(escolhido + "-journal"));
    }
    QVERIFY2(bd.db()->reporBackup(escolhido, erro), qPrintable(erro));
    QCOMPARE(bd.contar("docs"), 1);
}

void TesteReposicaoBackup::motivosNaLinguaAtual_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("chaveMotivo");
    // What makes the chosen file refused before its copy, and the damage its
    // copy's check finds on the file itself; what SQLite's own checks find,
    // in a table or in the whole file, in the operator's words.
    const QList<QPair<QString, QString>> casos{
        {"outro", "erro.backup_motivo_sem_tabela"},
        {"trigger", "erro.backup_motivo_trigger"},
        {"vista", "erro.backup_motivo_view"},
        {"lixo", "erro.backup_motivo_nao_e_base"},
        {"tabela", "erro.backup_motivo_danificado_tabela"},
        {"livres_na_tabela", "erro.backup_motivo_danificado"},
        {"pagina_a_mais", "erro.backup_motivo_tamanho"},
        {"livres_tronco", "erro.backup_motivo_livre_invalida"},
        {"livres_folhas", "erro.backup_motivo_livre_folhas"},
        {"livres_repetida", "erro.backup_motivo_livre_folha_invalida"},
        {"livres_a_mais", "erro.backup_motivo_livre_contagem"},
    };
    for (const QString lingua : {"pt", "en", "nl"}) {
        for (const auto &[caso, chave] : casos)
            QTest::addRow("%s: %s", qPrintable(lingua), qPrintable(caso)) << lingua << caso << chave;
    }
}

// The program's own reasons for refusing a file are in the language of the
// screen, inside the sentence that carries them.
void TesteReposicaoBackup::motivosNaLinguaAtual()
{
    QFETCH(QString, lingua);
    QFETCH(QString, caso);
    QFETCH(QString, chaveMotivo);
    const bool antesDaCopia = caso == "outro" || caso == "trigger" || caso == "vista" || caso == "lixo";
    BdTeste bd(m_semente.loja(antesDaCopia ? Vazia : Livres));
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    QCOMPARE(I18n::linguaAtual(), lingua);
    QString motivo;
    QString escolhido, erro;
    if (antesDaCopia) {
        QVERIFY(bd.db()->fazerBackupManual(caso, escolhido, erro));
        if (caso == "outro") {
            QVERIFY(QFile::remove(escolhido));
            executarEm(escolhido, {"CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT)"});
        } else if (caso == "lixo") {
            QFile f(escolhido);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("isto não é uma base de dados").repeated(200));
        } else if (caso == "trigger") {
            executarEm(escolhido, {"CREATE TRIGGER espiao AFTER INSERT ON docs BEGIN "
                                   "UPDATE config SET valor = 'x' WHERE chave = 'sync_api_key'; END"});
        } else {
            executarEm(escolhido, {"CREATE VIEW segredos AS SELECT valor FROM config"});
        }
        QVERIFY(!bd.db()->reporBackup(escolhido, erro));
        const QStringList emVolta = t("erro.backup_invalido", {{"caminho", escolhido}, {"motivo", "\x01"}}).split('\x01');
        QCOMPARE(emVolta.size(), 2);
        QVERIFY2(erro.startsWith(emVolta.first()) && erro.endsWith(emVolta.last()), qPrintable(erro));
        motivo = erro.mid(emVolta.first().size(), erro.size() - emVolta.first().size() - emVolta.last().size());
    } else {
        QVERIFY(QDir(bd.pasta()).mkpath("backups"));
        // A free page that is also a table's only the whole file's check finds.
        CopiaBaseDados copia(bd.caminho(), bd.pasta() + "/backups/danificada.sqlite",
                             caso == "livres_na_tabela" ? CopiaBaseDados::Verificacao::Completa
                                                        : CopiaBaseDados::Verificacao::Paginas);
        copia.definirAntesDaVerificacao([&] { danificarCopia(copia.destino() + CopiaBaseDados::SUFIXO_PARCIAL, caso); });
        QCOMPARE(copia.executar(), CopiaBaseDados::Resultado::Danificada);
        motivo = copia.motivo();
    }
    QVERIFY2(textoDe(chaveMotivo, motivo), qPrintable(motivo));
    if (lingua != "pt") {
        I18n::definirIdiomaGlobal(bd.db(), "pt");
        QVERIFY2(!textoDe(chaveMotivo, motivo), qPrintable("the same in Portuguese: " + motivo));
    }
}

void TesteReposicaoBackup::guardadaDanificadaNaLinguaAtual_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::newRow("pt") << "pt";
    QTest::newRow("en") << "en";
    QTest::newRow("nl") << "nl";
}

// The store's disk writes a page of the copy kept of the store wrong: the
// copy's check finds it damaged where the store, checked the same way, is
// whole. The operator reads, in the language of the screen, that the
// store's disk wrote or read the copy wrong and what to do; SQLite's lines
// go to the log. Nothing was restored and nothing is left beside the store.
void TesteReposicaoBackup::guardadaDanificadaNaLinguaAtual()
{
    QFETCH(QString, lingua);
    BdTeste bd(m_semente.loja(UmDocumento));
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    const qint64 pagina = lerEm(bd.caminho(), "SELECT rootpage FROM sqlite_master WHERE name = 'docs'").toLongLong();
    const qint64 tamanho = lerEm(bd.caminho(), "PRAGMA page_size").toLongLong();
    QVERIFY(pagina > 1 && tamanho > 0);
    // After each of SQLite's writes to the kept copy, the page of the
    // documents is not what SQLite wrote.
    const QRegularExpression guardada("\\.bak_.*\\.parcial$");
    QVERIFY(EscritasDoProcesso::desviar([=](int fd, const std::function<ssize_t()> &real) {
        const ssize_t escrito = real();
        if (escrito > 0 && guardada.match(ficheiroDoDescritor(fd)).hasMatch()) {
            const QByteArray lixo(tamanho, '\xff');
            if (::pwrite(fd, lixo.constData(), size_t(lixo.size()), (pagina - 1) * tamanho) != lixo.size())
                qFatal("the kept copy could not be damaged");
        }
        return escrito;
    }));
    const auto semDesvio = qScopeGuard([] { EscritasDoProcesso::desviar({}); });
    CapturaLog log;
    QVERIFY(!bd.db()->reporBackup(escolhido, erro));
    EscritasDoProcesso::desviar({});
    const auto esperado = [&] {
        return t("erro.backup_copia_guardada_danificada",
                 {{"caminho", bd.caminho()},
                  {"copia", bd.caminho() + ".bak_" + CARIMBO},
                  {"pasta", bd.pasta()},
                  {"motivo", t("erro.backup_motivo_danificado_tabela", {{"tabela", "docs"}})}});
    };
    QCOMPARE(erro, esperado());
    const QRegularExpression crua("^DB: quick_check\\(docs\\) encontrou dano em .+\\.bak_.+\\.parcial \\(cópia de "
                                  + QRegularExpression::escape(bd.caminho()) + "\\): .+");
    QVERIFY2(!log.linhas(QtWarningMsg).filter(crua).isEmpty(), qPrintable(log.linhas().join('\n')));
    QVERIFY(!bd.db()->reposicaoIncerta());
    QCOMPARE(bd.contar("docs"), 2);
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
    QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
    QVERIFY(ficheirosComo(bd.pasta(), "*.repor_*").isEmpty());
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString());
    if (lingua == "pt")
        return;
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    QVERIFY2(erro != esperado(), qPrintable("the same in Portuguese: " + erro));
}

// Killed once the backup's content is in the store, the program must
// restart on a blocked store: the lock is in the copy before it goes in.
void TesteReposicaoBackup::reposicaoBloqueadaAntesDeEntrarNaBase()
{
    BdTeste bd(m_semente.loja(Vazia));
    bd.db()->configSet("sync_bloqueado", "0");
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    OperacoesFicheiroRegistadas operacoes;
    QStringList naCopia;
    operacoes.antesDeCada([&](const QString &tipo, const QString &registo) {
        if (tipo == "substituir" && registo.endsWith(">" + bd.caminho())) {
            const QString copia = registo.section('>', 0, 0);
            naCopia << lerEm(copia, "SELECT valor FROM config WHERE chave = 'sync_bloqueado'").toString()
                    << lerEm(copia, "SELECT valor FROM config WHERE chave = 'sync_bloqueado_motivo'").toString();
        }
    });
    QVERIFY2(bd.db()->reporBackup(escolhido, erro), qPrintable(erro));
    QCOMPARE(naCopia, (QStringList{"1", "backup"}));
    QCOMPARE(lerEm(escolhido, "SELECT valor FROM config WHERE chave = 'sync_bloqueado'").toString(), QString("0"));
}

void TesteReposicaoBackup::anteriorGuardadaSemCompanheiros_data()
{
    QTest::addColumn<QString>("falha"); // the steps made to fail, as in outroProgramaNaBase
    QTest::addColumn<bool>("feita");
    QTest::newRow("feita") << QString() << true;
    QTest::newRow("a substituição falha") << "substituir:." << false;
}

// The store a restore replaces is kept whole under the automatic backup's
// name, as a plain file like the backups: read, it leaves nothing beside it.
// It is a copy of its own, not a second name of the store. When the backup
// could not be put in the store, which then runs on as it was, it goes:
// nothing of the restore is left beside the store.
void TesteReposicaoBackup::anteriorGuardadaSemCompanheiros()
{
    QFETCH(QString, falha);
    QFETCH(bool, feita);
    BdTeste bd(m_semente.loja(UmDocumento));
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    lastrar(bd);
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    OperacoesFicheiroRegistadas operacoes;
    falharNosPassos(operacoes, falha);

    QCOMPARE(bd.db()->reporBackup(escolhido, erro), feita);
    if (!feita)
        QCOMPARE(erro, QString("Falha ao copiar %1 para %2: falha simulada").arg(escolhido, bd.caminho()));
    QVERIFY2(operacoes.renomeacaoSemFluxo().isEmpty(), qPrintable(operacoes.registo().join('\n')));
    QVERIFY(bd.db()->isConectado());
    QCOMPARE(bd.contar("docs"), feita ? 1 : 2);
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString(feita ? "1" : ""));
    QVERIFY(ficheirosComo(bd.pasta(), "*.repor_*").isEmpty());
    if (!feita) {
        QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
        return;
    }
    QVERIFY(!OperacoesFicheiro::mesmoFicheiro(anterior, bd.caminho()));
    QCOMPARE(nomesDe(bd.caminho()), 1);
    QCOMPARE(nomesDe(anterior), 1);
    QCOMPARE(verificacaoInteira(anterior), QString("ok"));
    QCOMPARE(lerEm(anterior, "SELECT count(*) FROM docs").toInt(), 2);
    QCOMPARE(lerEm(anterior, "SELECT count(*) FROM lastro WHERE b = zeroblob(4000)").toInt(), 0);
    QCOMPARE(ficheirosComo(bd.pasta(), "*.bak_*"), QStringList{QFileInfo(anterior).fileName()});
    QCOMPARE(todosOsFicheiros(bd.pasta()).filter(QFileInfo(anterior).fileName()), QStringList{QFileInfo(anterior).fileName()});
}

// Killed before or after any step of a restore, a restart finds a whole
// store: the one it had, or the restored one, blocked, with the store it
// replaced kept whole beside it as a file of its own. A copy kept of the old
// one before the kill is whole too.
void TesteReposicaoBackup::mortoAntesDeCadaPasso()
{
    BdTeste bd(m_semente.loja(UmDocumento));
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    // What a kill leaves is what the steps before it wrote, flushed or not:
    // the folder copied as it stands. The copies' steps come from their own
    // threads: one at a time.
    QTemporaryDir mortes;
    QStringList passos;
    QMutex trinco;
    const auto guardarPasta = [&](const QString &quando, const QString &tipo, const QString &registo) {
        QMutexLocker guarda(&trinco);
        QProcess::execute("cp", {"-a", bd.pasta(), mortes.filePath(QString::number(passos.size()))});
        passos << quando + tipo + ":" + registo;
    };
    OperacoesFicheiroRegistadas operacoes;
    operacoes.antesDeCada([&](const QString &tipo, const QString &registo) { guardarPasta("antes de ", tipo, registo); });
    operacoes.depoisDeCada([&](const QString &tipo, const QString &registo) { guardarPasta("depois de ", tipo, registo); });
    QVERIFY2(bd.db()->reporBackup(escolhido, erro), qPrintable(erro));
    operacoes.antesDeCada({});
    operacoes.depoisDeCada({});
    QCOMPARE(passos.filter(QRegularExpression("^depois de substituir:")).size(), 1);

    for (int i = 0; i < passos.size(); ++i) {
        const QString pasta = mortes.filePath(QString::number(i));
        const QString caminho = pasta + "/loja.sqlite";
        const QString onde = passos.at(i) + ": ";
        Arranque::removerCopiasIncompletas(caminho);
        QVERIFY2(verificacaoInteira(caminho) == "ok", qPrintable(onde + verificacaoInteira(caminho)));
        const int docs = lerEm(caminho, "SELECT count(*) FROM docs").toInt();
        const QString bloqueio = lerEm(caminho, "SELECT group_concat(valor, '/') FROM config "
                                                "WHERE chave IN ('sync_bloqueado', 'sync_bloqueado_motivo')")
                                     .toString();
        const QStringList anteriores = ficheirosComo(pasta, "loja.sqlite.bak_*");
        if (docs == 2)
            QVERIFY2(bloqueio.isEmpty(), qPrintable(onde + bloqueio));
        else
            QVERIFY2(docs == 1 && bloqueio == "1/backup" && anteriores.size() == 1, qPrintable(onde + bloqueio));
        for (const QString &nome : anteriores) {
            const QString anterior = pasta + "/" + nome;
            QVERIFY2(!OperacoesFicheiro::mesmoFicheiro(anterior, caminho), qPrintable(onde));
            QCOMPARE(lerEm(anterior, "SELECT count(*) FROM docs").toInt(), 2);
            QCOMPARE(verificacaoInteira(anterior), QString("ok"));
        }
    }
}

// Killed while the backup goes into the store, part of it written over the
// store and the store's journal hot, the program restarts on the old store,
// whole and not blocked: SQLite's journal brings it back.
void TesteReposicaoBackup::mortoAMeioDaSubstituicao()
{
    BdTeste bd(m_semente.loja(UmDocumento));
    lastrar(bd);
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    bd.exec("UPDATE lastro SET b = zeroblob(4000)"); // every page of it unlike the backup's
    QTemporaryDir morte;
    const QString pasta = morte.filePath("dados");
    const QString caminho = pasta + "/loja.sqlite";
    SubstituicaoVigiada substituicao([&](sqlite3 *) { QProcess::execute("cp", {"-a", bd.pasta(), pasta}); });
    QVERIFY2(bd.db()->reporBackup(escolhido, erro), qPrintable(erro));
    QVERIFY2(QFileInfo(caminho + "-journal").size() > 0, "no journal at the instant");
    QVERIFY2(!substituicao.antes().isEmpty() && lerBytes(caminho, 0, 1 << 26) != substituicao.antes(),
             "nothing of the backup in the store yet");

    Arranque::removerCopiasIncompletas(caminho);
    QCOMPARE(verificacaoInteira(caminho), QString("ok"));
    QVERIFY(!QFileInfo::exists(caminho + "-journal"));
    QCOMPARE(lerEm(caminho, "SELECT count(*) FROM docs").toInt(), 2);
    QCOMPARE(lerEm(caminho, "SELECT count(*) FROM lastro WHERE b = zeroblob(4000)").toInt(), 3000);
    QCOMPARE(lerEm(caminho, "SELECT count(*) FROM config WHERE chave IN ('sync_bloqueado', 'sync_bloqueado_motivo')").toInt(), 0);
}

namespace {
// The methods that read and write the file `qual` of the database open on
// `db` (SQLITE_FCNTL_FILE_POINTER: the database file, or
// SQLITE_FCNTL_JOURNAL_POINTER: its journal); null when it is not open.
const sqlite3_io_methods *metodosDe(sqlite3 *db, int qual)
{
    sqlite3_file *ficheiro = nullptr;
    return sqlite3_file_control(db, "main", qual, &ficheiro) == SQLITE_OK && ficheiro ? ficheiro->pMethods : nullptr;
}
} // namespace

// While a restore writes the backup into the store, the store and its
// journal are written by SQLite's own file layer, with the methods it writes
// a database and its journal with on a connection of its own: each write
// made when SQLite makes it, none held back by a layer of ours that would
// answer it made before the disk took it.
void TesteReposicaoBackup::baseEDiarioNaCamadaDoSqlite()
{
    QTemporaryDir pasta;
    sqlite3 *propria = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(pasta.filePath("propria.sqlite")).constData(), &propria,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"),
             SQLITE_OK);
    const auto fechar = qScopeGuard([&] { sqlite3_close_v2(propria); });
    QCOMPARE(sqlite3_exec(propria, "CREATE TABLE t (x); BEGIN; INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
             SQLITE_OK);
    const sqlite3_io_methods *base = metodosDe(propria, SQLITE_FCNTL_FILE_POINTER);
    const sqlite3_io_methods *diario = metodosDe(propria, SQLITE_FCNTL_JOURNAL_POINTER);
    QVERIFY(base && diario);

    BdTeste bd(m_semente.loja(UmDocumento));
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    QByteArray camada;
    const sqlite3_io_methods *daBase = nullptr;
    const sqlite3_io_methods *doDiario = nullptr;
    SubstituicaoVigiada substituicao([&](sqlite3 *para) {
        sqlite3_vfs *vfs = nullptr;
        if (sqlite3_file_control(para, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK && vfs)
            camada = vfs->zName;
        daBase = metodosDe(para, SQLITE_FCNTL_FILE_POINTER);
        doDiario = metodosDe(para, SQLITE_FCNTL_JOURNAL_POINTER);
    });
    QVERIFY2(bd.db()->reporBackup(escolhido, erro), qPrintable(erro));
    QCOMPARE(bd.contar("docs"), 1);
    QCOMPARE(camada, QByteArray("unix"));
    QVERIFY(daBase == base);
    QVERIFY(doDiario == diario);
}

void TesteReposicaoBackup::anteriorComNomeLivre_data()
{
    QTest::addColumn<bool>("porReposicao"); // the name was taken by a restore, else by an automatic backup
    QTest::newRow("segunda reposição no mesmo segundo") << true;
    QTest::newRow("reposição depois de um backup automático no mesmo segundo") << false;
}

// The store a restore replaces is kept under the automatic backup's name of
// this second; when a copy made in the same second has it, under the first
// free one after it. The copy that had the name stays as it was.
void TesteReposicaoBackup::anteriorComNomeLivre()
{
    QFETCH(bool, porReposicao);
    BdTeste bd(m_semente.loja(UmDocumento));
    QString escolhido, primeira, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    if (porReposicao) {
        QVERIFY2(bd.db()->reporBackup(escolhido, erro), qPrintable(erro));
        primeira = bd.caminho() + ".bak_" + CARIMBO;
    } else {
        QVERIFY2(bd.db()->fazerBackupAntesDeTrocarLoja(primeira, erro), qPrintable(erro));
    }
    const QByteArray naPrimeira = lerBytes(primeira, 0, 1 << 26);
    const int docs = bd.contar("docs");
    DocsTeste::inserirDoc(bd, {{"numero", 3}});

    QVERIFY2(bd.db()->reporBackup(escolhido, erro), qPrintable(erro));
    const QString segunda = bd.caminho() + ".bak_" + CARIMBO + "_2";
    QCOMPARE(ficheirosComo(bd.pasta(), "*.bak_*"),
             (QStringList{QFileInfo(primeira).fileName(), QFileInfo(segunda).fileName()}));
    QCOMPARE(lerBytes(primeira, 0, 1 << 26), naPrimeira);
    QCOMPARE(lerEm(segunda, "SELECT count(*) FROM docs").toInt(), docs + 1);
    QCOMPARE(verificacaoInteira(segunda), QString("ok"));
    QCOMPARE(bd.contar("docs"), 1);
}

void TesteReposicaoBackup::aPropriaBaseNaLinguaAtual_data()
{
    QTest::addColumn<QString>("lingua");
    for (const char *lingua : {"pt", "en", "nl"})
        QTest::newRow(lingua) << lingua;
}

// The store itself, chosen to be restored, is refused for what it is, not as
// a file another program holds, in the language of the screen.
void TesteReposicaoBackup::aPropriaBaseNaLinguaAtual()
{
    QFETCH(QString, lingua);
    BdTeste bd(m_semente.loja(Vazia));
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    QCOMPARE(I18n::linguaAtual(), lingua);
    QString erro;
    QVERIFY(!bd.db()->reporBackup(bd.caminho(), erro));
    QCOMPARE(erro, t("erro.backup_e_a_base", {{"caminho", bd.caminho()}}));
    if (lingua == "pt")
        return;
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    QVERIFY2(erro != t("erro.backup_e_a_base", {{"caminho", bd.caminho()}}), qPrintable("the same in Portuguese: " + erro));
}

void TesteReposicaoBackup::fluxoAntesEDepoisDeCadaRenomeacao_data()
{
    QTest::addColumn<int>("operacao");
    QTest::addColumn<int>("renomeacoes"); // a restore: the copy kept of the store
    QTest::newRow("backup manual") << int(Manual) << 1;
    QTest::newRow("backup automático") << int(Automatica) << 1;
    QTest::newRow("reposição") << int(Reposicao) << 1;
}

// A power cut after "done" must not undo it: each file is on disk before it
// takes its name, and the name is on disk before the operation answers. A
// restore renames and links nothing onto the store: the backup goes into it
// once the copy kept of it took its name.
void TesteReposicaoBackup::fluxoAntesEDepoisDeCadaRenomeacao()
{
    QFETCH(int, operacao);
    QFETCH(int, renomeacoes);
    BdTeste bd(m_semente.loja(Vazia));
    QString backup, caminho, erro;
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    Relogio::fixar(INSTANTE.addSecs(1));
    OperacoesFicheiroRegistadas operacoes;
    QVERIFY2(copiar(bd, operacao, backup, caminho, erro), qPrintable(erro));
    const QStringList registo = operacoes.registo();
    const QRegularExpression paraABase(">" + QRegularExpression::escape(bd.caminho()) + "$");
    QCOMPARE(operacoes.renomeacoes().size(), renomeacoes);
    QVERIFY2(operacoes.renomeacaoSemFluxo().isEmpty(), qPrintable(registo.join('\n')));
    QCOMPARE(nomesDe(bd.caminho()), 1);
    if (operacao != Reposicao) {
        QCOMPARE(operacoes.renomeacoes().filter(QRegularExpression(">" + QRegularExpression::escape(caminho) + "$")).size(), 1);
        return;
    }
    QCOMPARE(operacoes.renomeacoes().filter(paraABase), QStringList());
    const QStringList substituicoes = registo.filter(QRegularExpression("^substituir:"));
    QCOMPARE(substituicoes.size(), 1);
    QVERIFY(substituicoes.first().contains(paraABase));
    const int guardada = registo.indexOf(QRegularExpression("^renomear:.*>" + QRegularExpression::escape(bd.caminho())
                                                            + "\\.bak_20260331_235959$"));
    QVERIFY2(guardada >= 0 && guardada < registo.indexOf(substituicoes.first()), qPrintable(registo.join('\n')));
}

void TesteReposicaoBackup::fluxoFalhadoFalhaAOperacao_data()
{
    QTest::addColumn<int>("operacao");
    QTest::addColumn<QString>("passo");
    QTest::addColumn<QString>("padrao");
    QTest::newRow("manual: a cópia") << int(Manual) << "ficheiro" << "\\.parcial$";
    QTest::newRow("manual: a pasta") << int(Manual) << "pasta" << "/backups$";
    QTest::newRow("automático: a cópia") << int(Automatica) << "ficheiro" << "\\.bak_";
    QTest::newRow("automático: a pasta") << int(Automatica) << "pasta" << ".";
    QTest::newRow("reposição: a cópia guardada da base") << int(Reposicao) << "ficheiro" << "\\.bak_.*\\.parcial$";
    QTest::newRow("reposição: o nome da cópia guardada da base")
        << int(Reposicao) << "renomear" << "\\.bak_.*\\.parcial>";
}

// A flush that fails is a failed operation: nothing is reported made, no copy
// is left under a final name, and the store in use stays as it was.
void TesteReposicaoBackup::fluxoFalhadoFalhaAOperacao()
{
    QFETCH(int, operacao);
    QFETCH(QString, passo);
    QFETCH(QString, padrao);
    BdTeste bd(m_semente.loja(UmDocumento));
    QString backup, caminho, erro;
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    Relogio::fixar(INSTANTE.addSecs(1));
    const QStringList backups = todosOsFicheiros(bd.pasta() + "/backups");
    OperacoesFicheiroRegistadas operacoes;
    operacoes.falharEm(passo, padrao);

    QVERIFY(!copiar(bd, operacao, backup, caminho, erro));
    QVERIFY2(erro.startsWith(QString("Falha ao copiar %1 para ").arg(bd.caminho())), qPrintable(erro));
    QVERIFY2(erro.endsWith("falha simulada"), qPrintable(erro));
    QVERIFY(bd.db()->isConectado());
    QCOMPARE(bd.contar("docs"), 2);
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString());
    QCOMPARE(todosOsFicheiros(bd.pasta() + "/backups"), backups);
    for (const QString &nome : todosOsFicheiros(bd.pasta()))
        QVERIFY2(nome.startsWith("loja.sqlite") && !nome.contains(".repor_") && !nome.contains(".parcial")
                     && !nome.contains(".bak_"),
                 qPrintable(nome));
}

QTEST_MAIN(TesteReposicaoBackup)
#include "tst_ReposicaoBackup.moc"
