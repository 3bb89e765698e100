#include "Arranque.h"
#include "BdTeste.h"
#include "CapturaLog.h"
#include "ContagemTabelas.h"
#include "CopiaBaseDados.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "LojaDeVendas.h"
#include "OperacoesFicheiroRegistadas.h"
#include "Relogio.h"
#include "VfsCopia.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <sqlite3.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
const QDateTime INSTANTE(QDate(2026, 3, 31), QTime(23, 59, 58));
// The rows the other program wrote, each a family named "outro N".
const char *const FAMILIAS_DO_OUTRO = "SELECT count(*) FROM familias WHERE nome LIKE 'outro %'";
const QString CARIMBO = QStringLiteral("20260331_235958");

// A connection of the test's own on another file; fails the test on an SQL error.
void executarEm(const QString &caminho, const QStringList &instrucoes)
{
    const QString nome = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nome);
        db.setDatabaseName(caminho);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        for (const QString &sql : instrucoes) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + " : " + sql));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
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

// The first value `sql` reads from another file; an invalid one when it
// cannot. Read-only unless asked: SQLite leaves the CHECK constraints of a
// read-only file unread.
QVariant lerEm(const QString &caminho, const QString &sql, bool soLeitura = true)
{
    const QString nome = QUuid::createUuid().toString();
    QVariant valor;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nome);
        db.setDatabaseName(caminho);
        if (soLeitura)
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                valor = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return valor;
}

// SQLite's whole-file check, CHECK constraints included: "ok", what it found
// first, or a text saying it could not run.
QString verificacaoInteira(const QString &caminho)
{
    const QVariant resultado = lerEm(caminho, "PRAGMA integrity_check", false);
    return resultado.isValid() ? resultado.toString() : QStringLiteral("(não correu)");
}

bool soDoDono(const QString &caminho)
{
    const QFile::Permissions p = QFileInfo(caminho).permissions();
    const QFile::Permissions outros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    return (p & QFile::ReadOwner) && (p & QFile::WriteOwner) && !(p & outros);
}

QStringList ficheirosComo(const QString &pasta, const QString &filtro)
{
    return QDir(pasta).entryList({filtro}, QDir::Files);
}

// Many documents, then one of their pages overwritten: the store still opens
// (its configuration is sound) but SQLite can no longer read it whole.
void danificarDocumentos(BdTeste &bd)
{
    bd.exec("BEGIN");
    for (int i = 1; i < 400; ++i)
        DocsTeste::inserirDoc(bd, {{"numero", i}, {"obs", QString(200, QChar('x'))}});
    bd.exec("COMMIT");
    bd.db()->desligar();
    {
        QFile f(bd.caminho());
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 pagina = 4096;
        QVERIFY(f.size() > 20 * pagina);
        f.seek(f.size() - 2 * pagina); // far from the configuration, created first
        f.write(QByteArray(pagina, '\xff'));
    }
    QVERIFY(bd.religar());
}

// Every file of a folder, hidden ones included.
QStringList todosOsFicheiros(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Rows enough that a change to all of them cannot stay in a small cache.
const QString SQL_LASTRO = QStringLiteral("CREATE TABLE lastro (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                          "SELECT i + 1 FROM n WHERE i < 3000) INSERT INTO lastro SELECT randomblob(4000) FROM n");

// Pages enough for a copy to take several steps.
void lastrar(BdTeste &bd)
{
    for (const QString &sql : SQL_LASTRO.split("; "))
        bd.exec(sql);
}

const qint64 PAGINA = 4096;

QByteArray lerBytes(const QString &caminho, qint64 posicao, qint64 n)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(posicao))
        return {};
    return f.read(n);
}

void escreverBytes(const QString &caminho, qint64 posicao, const QByteArray &bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(posicao));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

quint32 lerNumero(const QString &caminho, qint64 posicao)
{
    const QByteArray bytes = lerBytes(caminho, posicao, 4);
    return bytes.size() == 4 ? qFromBigEndian<quint32>(bytes.constData()) : 0;
}

void escreverNumero(const QString &caminho, qint64 posicao, quint32 numero)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(numero, bytes.data());
    escreverBytes(caminho, posicao, bytes);
}

// A page of the tree `nome`: the rightmost child of its root, or the root
// when that is its only page.
qint64 paginaDe(const QString &caminho, const QString &nome)
{
    const qint64 raiz = lerEm(caminho, QString("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(nome)).toLongLong();
    const QByteArray cabecalho = lerBytes(caminho, (raiz - 1) * PAGINA, 12);
    const bool interior = cabecalho.size() == 12 && (cabecalho.at(0) == 0x05 || cabecalho.at(0) == 0x02);
    return interior ? qFromBigEndian<quint32>(cabecalho.constData() + 8) : raiz;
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

// Damage of one kind in a finished copy, before its check reads it.
void danificarCopia(const QString &copia, const QString &dano)
{
    const auto estragarPagina = [&](qint64 pagina) {
        QVERIFY(pagina > 1);
        escreverBytes(copia, (pagina - 1) * PAGINA, QByteArray(PAGINA, '\xff'));
    };
    const qint64 tronco = lerNumero(copia, 32); // the first page of the list of free pages
    const qint64 noTronco = (tronco - 1) * PAGINA;
    if (dano == "tabela") {
        estragarPagina(paginaDe(copia, "docs"));
    } else if (dano == "indice") {
        estragarPagina(paginaDe(copia, "idx_docs_data"));
    } else if (dano == "pequena") {
        estragarPagina(paginaDe(copia, "config"));
    } else if (dano == "ultima_pagina" || dano == "meia_pagina" || dano == "metade") {
        QFile f(copia);
        QVERIFY(f.resize(dano == "metade" ? f.size() / 2 : f.size() - (dano == "meia_pagina" ? PAGINA / 2 : PAGINA)));
    } else if (dano == "livres_folhas") {
        QVERIFY(tronco > 1);
        escreverNumero(copia, noTronco + 4, 5000);
    } else if (dano == "livres_repetida") {
        QVERIFY(tronco > 1 && lerNumero(copia, noTronco + 4) > 2);
        escreverNumero(copia, noTronco + 12, lerNumero(copia, noTronco + 8));
    } else if (dano == "livres_na_tabela") {
        QVERIFY(tronco > 1 && lerNumero(copia, noTronco + 4) > 0);
        escreverNumero(copia, noTronco + 8, quint32(paginaDe(copia, "docs")));
    } else if (dano == "livres_cortada") {
        // The list ends after its first trunk, and the header counts only
        // what is left: every page of the rest is in no list at all.
        QVERIFY(tronco > 1 && lerNumero(copia, noTronco) > 1);
        escreverNumero(copia, noTronco, 0);
        escreverNumero(copia, 36, 1 + lerNumero(copia, noTronco + 4));
    } else if (dano == "pagina_a_mais") {
        QFile f(copia);
        QVERIFY(f.resize(f.size() + PAGINA));
    } else if (dano == "livres_a_mais") {
        escreverNumero(copia, 36, lerNumero(copia, 36) + 1);
    } else if (dano == "livres_tronco") {
        QVERIFY(tronco > 1);
        escreverNumero(copia, 32, 0x7fffffff);
    } else if (dano == "livres_contagem") {
        QVERIFY(lerNumero(copia, 36) > 0);
        escreverNumero(copia, 36, lerNumero(copia, 36) - 1);
    } else {
        QFAIL(qPrintable("unknown damage " + dano));
    }
}

// While it lives, no file of the process grows past `bytes`: a full disk
// for whatever writes there.
class LimiteFicheiros
{
public:
    explicit LimiteFicheiros(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_anterior);
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = m_anterior;
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~LimiteFicheiros()
    {
        setrlimit(RLIMIT_FSIZE, &m_anterior);
        std::signal(SIGXFSZ, m_sinal);
    }

private:
    rlimit m_anterior{};
    void (*m_sinal)(int);
};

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

// Another program on Python's sqlite3 module: one statement a line from its
// input, each row it answers printed; it gives up at its first error.
const char *const PROGRAMA_PYTHON = R"(
import sqlite3, sys
ligacao = sqlite3.connect(sys.argv[1], timeout=float(sys.argv[2]), isolation_level=None)
print('entrou', flush=True)
for linha in sys.stdin:
    for linha_lida in ligacao.execute(linha.strip().rstrip(';')).fetchall():
        print('|'.join(str(v) for v in linha_lida), flush=True)
)";

// Whether the process sleeps now, as SQLite's wait for a lock does between
// its tries.
bool aDormir(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const long chamada = f.readAll().split(' ').value(0).toLong();
    return chamada == SYS_nanosleep || chamada == SYS_clock_nanosleep;
}

// Another program that opens the database file `caminho` as a shop's would:
// SQLite's own shell or Python's sqlite3 module, waiting up to 5 s for a
// lock another holds (`espera`, Python's own default) or not at all. It runs
// `instrucoes` (one statement after each ";") and gives up at its first
// error, as SQLite's "database is locked" when it does not wait; else it
// stays open with whatever it holds until it is let go. A row it commits it
// reports by a "gravada:<name>" line. Built when it has run all it could:
// every statement, or up to a lock it waits on, or up to its error.
class OutroPrograma
{
public:
    enum Tipo { Shell, Python };

    OutroPrograma(const QString &caminho, const QString &instrucoes, Tipo tipo = Shell, bool espera = false)
    {
        QByteArray guiao;
        if (tipo == Shell) {
            m_processo.start("sqlite3", {"-init", "/dev/null", "-batch", "-bail", caminho});
            guiao = QByteArray(espera ? ".timeout 5000\n" : "") + ".print entrou\n";
        } else {
            m_processo.start("python3", {"-c", PROGRAMA_PYTHON, caminho, espera ? "5" : "0"});
        }
        for (const QString &sql : instrucoes.split(';', Qt::SkipEmptyParts)) {
            if (!sql.trimmed().isEmpty())
                guiao += sql.trimmed().toUtf8() + ";\n";
        }
        m_processo.write(guiao + "SELECT 'pronto';\n");
        while (!assentou())
            m_processo.waitForReadyRead(10);
    }
    ~OutroPrograma() { largar(); }
    OutroPrograma(const OutroPrograma &) = delete;
    OutroPrograma &operator=(const OutroPrograma &) = delete;

    // It ran every statement.
    bool pronto() const { return m_saida.contains("pronto\n"); }
    bool aCorrer() const { return m_processo.state() == QProcess::Running; }
    // What SQLite told it when it gave up.
    QString erro() const { return m_erro; }
    // The names of the rows it reported committed.
    QStringList gravadas() const
    {
        QStringList nomes;
        for (const QByteArray &linha : m_saida.split('\n')) {
            if (linha.startsWith("gravada:"))
                nomes << QString::fromUtf8(linha.mid(8));
        }
        return nomes;
    }
    // Ends, its transaction undone, and lets the file go. One that still
    // waits on a lock a second after it was let go is killed, with nothing
    // more reported: a lock free by then would have let it in.
    void largar()
    {
        if (m_processo.state() == QProcess::NotRunning)
            return;
        m_processo.closeWriteChannel();
        QElapsedTimer aEsperar;
        while (!m_processo.waitForFinished(10)) {
            ler();
            if (!aDormir(m_processo.processId()))
                aEsperar.invalidate();
            else if (!aEsperar.isValid())
                aEsperar.start();
            else if (aEsperar.hasExpired(1000))
                m_processo.kill();
        }
        ler();
    }

private:
    void ler()
    {
        m_saida += m_processo.readAllStandardOutput();
        m_erro += QString::fromUtf8(m_processo.readAllStandardError()).trimmed();
    }
    bool assentou()
    {
        ler();
        return pronto() || m_processo.state() == QProcess::NotRunning
               || (m_saida.contains("entrou\n") && aDormir(m_processo.processId()));
    }

    QProcess m_processo;
    QByteArray m_saida;
    QString m_erro;
};

// The terminal connected again while another program reads the store in
// its rollback journal, which keeps the terminal there once it lets go.
bool religarForaDoWal(BdTeste &bd)
{
    bd.db()->desligar();
    OutroPrograma leitor(bd.caminho(), "PRAGMA journal_mode = DELETE; BEGIN; SELECT count(*) FROM docs;");
    return leitor.pronto() && bd.religar() && bd.valor("PRAGMA journal_mode").toString() == "delete";
}

// Where the text of `chave` in the current language, each of its fields
// standing for any text, matches `texto` whole.
bool textoDe(const QString &chave, const QString &texto)
{
    static const QRegularExpression campo(":[A-Za-z_][A-Za-z0-9_]*");
    const QStringList partes = t(chave).split(campo);
    QStringList escapadas;
    for (const QString &parte : partes)
        escapadas << QRegularExpression::escape(parte);
    return QRegularExpression(QRegularExpression::anchoredPattern(escapadas.join(".+"))).match(texto).hasMatch();
}

enum Operacao { Manual, Automatica, Reposicao };

// Runs one of the three copies; a restore restores `backup`.
bool copiar(BdTeste &bd, int operacao, const QString &backup, QString &caminho, QString &erro)
{
    switch (operacao) {
    case Manual:
        return bd.db()->fazerBackupManual("fecho", caminho, erro);
    case Automatica:
        return bd.db()->fazerBackupAntesDeTrocarLoja(caminho, erro);
    default:
        caminho = bd.caminho();
        return bd.db()->reporBackup(backup, erro);
    }
}

// `n` sales through the sale path, each with the next number.
bool vender(BdTeste &bd, int n)
{
    for (int i = 0; i < n; ++i) {
        const int conta = bd.db()->abrirConta(1, LojaDeVendas::OPERADOR, QString());
        if (conta <= 0 || !bd.db()->atualizarConta(conta, LojaDeVendas::pedido(), LojaDeVendas::total()))
            return false;
        if (!bd.db()->registarVendaReal(conta, LojaDeVendas::pedido(), LojaDeVendas::pagamento(),
                                        LojaDeVendas::OPERADOR, {}, {}, {}, {}, {}, {})
                 .ok)
            return false;
    }
    return true;
}

// A shop of 7 sales whose manual backup holds the first 2, closed, for many
// tests to copy: its store and its backup are built once.
class LojaComBackup
{
public:
    bool preparar()
    {
        BdTeste bd;
        LojaDeVendas::preparar(bd);
        QString backup, erro;
        if (!vender(bd, 2) || !bd.db()->fazerBackupManual("fecho", backup, erro) || !vender(bd, 5))
            return false;
        bd.db()->desligar();
        return QFile::copy(bd.caminho(), base()) && QFile::copy(backup, this->backup());
    }
    QString base() const { return m_pasta.filePath("loja.sqlite"); }
    // The backup of the first 2 sales, never written by a restore.
    QString backup() const { return m_pasta.filePath("fecho.sqlite"); }

private:
    QTemporaryDir m_pasta;
};

// File steps that fail, as "tipo:padrão após passo|…".
void falharNosPassos(OperacoesFicheiroRegistadas &operacoes, const QString &falha)
{
    for (const QString &f : falha.split('|', Qt::SkipEmptyParts)) {
        const QString passo = f.section(" após ", 0, 0);
        operacoes.falharEm(passo.section(':', 0, 0), passo.section(':', 1), f.section(" após ", 1));
    }
}

// How a restore ends.
enum Desfecho { Feita, Falhou, EmUso };
}

class TesteCopiasSeguranca : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Relogio::fixar(INSTANTE.addSecs(-60));
        QVERIFY(m_loja.preparar());
        Relogio::libertar();
    }
    void init() { Relogio::fixar(INSTANTE); }
    void cleanup() { Relogio::libertar(); }

    void nomeDoBackupManual_data();
    void nomeDoBackupManual();
    void copiaConsistenteEVerificada_data();
    void copiaConsistenteEVerificada();
    void mesmoSegundoNaoSobrescreve_data();
    void mesmoSegundoNaoSobrescreve();
    void copiaDeBaseDanificadaFalha();
    void semCaminhoDeFicheiro();
    void listagemDeBackups();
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
    void reposicaoBloqueadaAntesDeEntrarNaBase();
    void anteriorGuardadaSemCompanheiros_data();
    void anteriorGuardadaSemCompanheiros();
    void mortoAntesDeCadaPasso();
    void anteriorComNomeLivre_data();
    void anteriorComNomeLivre();
    void outroProgramaNaBase_data();
    void outroProgramaNaBase();
    void outroProgramaEmCadaInstante_data();
    void outroProgramaEmCadaInstante();
    void recusadaSemEsperaEDeVoltaAoWal_data();
    void recusadaSemEsperaEDeVoltaAoWal();
    void vendeDepoisDeUmDonoExclusivo();
    void aPropriaBaseNaLinguaAtual_data();
    void aPropriaBaseNaLinguaAtual();
    void fluxoAntesEDepoisDeCadaRenomeacao_data();
    void fluxoAntesEDepoisDeCadaRenomeacao();
    void fluxoFalhadoFalhaAOperacao_data();
    void fluxoFalhadoFalhaAOperacao();
    void copiaDanificadaRecusada_data();
    void copiaDanificadaRecusada();
    void discoCheioDuranteACopia();
    void nenhumEventoDuranteACopia_data();
    void nenhumEventoDuranteACopia();
    void pastaDeBackupsCriadaComFluxo_data();
    void pastaDeBackupsCriadaComFluxo();
    void sqliteJaIniciadoAvisaUmaVez();
    void camadaDeCopiaLeOQueEscreveu_data();
    void camadaDeCopiaLeOQueEscreveu();
    void verificacaoMaisLongaPrimeiro_data();
    void verificacaoMaisLongaPrimeiro();
    void verificacoesAoMesmoTempo_data();
    void verificacoesAoMesmoTempo();

private:
    LojaComBackup m_loja;
};

void TesteCopiasSeguranca::nomeDoBackupManual_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("ficheiro");
    QTest::newRow("espaços, acento e pontuação") << "  Fecho de Março!  " << "Fecho_de_Maro";
    QTest::newRow("vazio") << "" << "backup";
    QTest::newRow("só símbolos") << " *!? " << "backup";
    QTest::newRow("hífen e sublinhado ficam") << "fim-de_dia" << "fim-de_dia";
    QTest::newRow("barras não saem da pasta") << "../../etc/passwd" << "etcpasswd";
}

void TesteCopiasSeguranca::nomeDoBackupManual()
{
    QFETCH(QString, nome);
    QFETCH(QString, ficheiro);
    BdTeste bd;
    QVERIFY(bd.db()->listarBackupsQml().isEmpty()); // no folder yet
    const QVariantMap r = bd.db()->fazerBackupManualQml(nome);
    const QString esperado = bd.pasta() + "/backups/" + ficheiro + "_" + CARIMBO + ".sqlite";
    QVERIFY2(r.value("ok").toBool(), qPrintable(r.value("erro").toString()));
    QCOMPARE(r.value("caminho").toString(), esperado);
    QCOMPARE(r.value("erro").toString(), QString());
    QVERIFY(QFileInfo(esperado).isFile());
}

void TesteCopiasSeguranca::copiaConsistenteEVerificada_data()
{
    QTest::addColumn<bool>("manual");
    QTest::newRow("automática") << false;
    QTest::newRow("manual") << true;
}

void TesteCopiasSeguranca::copiaConsistenteEVerificada()
{
    QFETCH(bool, manual);
    BdTeste bd;
    // Committed but still in the write-ahead log: a plain copy of the file would miss it.
    const int id = DocsTeste::inserirDoc(bd, {{"numero", 41}, {"tot_valor", 12.5}});
    QString caminho, erro;
    const bool ok = manual ? bd.db()->fazerBackupManual("fecho", caminho, erro)
                           : bd.db()->fazerBackupAntesDeTrocarLoja(caminho, erro);
    QVERIFY2(ok, qPrintable(erro));
    if (!manual)
        QCOMPARE(caminho, bd.caminho() + ".bak_" + CARIMBO);
    QCOMPARE(lerEm(caminho, "PRAGMA integrity_check").toString(), QString("ok"));
    QCOMPARE(lerEm(caminho, QString("SELECT numero FROM docs WHERE id = %1").arg(id)).toInt(), 41);
    QVERIFY(soDoDono(caminho));
    QVERIFY(!QFileInfo::exists(caminho + "-wal"));
    QVERIFY(bd.db()->isConectado());
}

void TesteCopiasSeguranca::mesmoSegundoNaoSobrescreve_data()
{
    copiaConsistenteEVerificada_data();
}

void TesteCopiasSeguranca::mesmoSegundoNaoSobrescreve()
{
    QFETCH(bool, manual);
    BdTeste bd;
    auto copiar = [&](QString &caminho, QString &erro) {
        return manual ? bd.db()->fazerBackupManual("Fecho", caminho, erro)
                      : bd.db()->fazerBackupAntesDeTrocarLoja(caminho, erro);
    };
    QString primeiro, segundo, erro;
    QVERIFY2(copiar(primeiro, erro), qPrintable(erro));
    executarEm(primeiro, {"CREATE TABLE marca (x)"}); // tells the first copy apart
    QVERIFY(!copiar(segundo, erro));
    QCOMPARE(segundo, primeiro);
    QCOMPARE(erro, QString("Falha ao copiar %1 para %2").arg(bd.caminho(), primeiro));
    QCOMPARE(lerEm(primeiro, "SELECT count(*) FROM sqlite_master WHERE name = 'marca'").toInt(), 1);
}

// A copy that SQLite cannot make whole, or that fails its check, is no backup:
// nothing is left behind and the wipe that relied on it does not run.
void TesteCopiasSeguranca::copiaDeBaseDanificadaFalha()
{
    BdTeste bd;
    danificarDocumentos(bd);
    const int utilizadores = bd.contar("utilizadores");

    const QVariantMap r = bd.db()->limparParaRestaurarHistoricoQml();
    QCOMPARE(r.value("ok").toBool(), false);
    const QString copia = bd.caminho() + ".bak_" + CARIMBO;
    QVERIFY2(r.value("erro").toString().startsWith(QString("Falha ao copiar %1 para %2: ").arg(bd.caminho(), copia)),
             qPrintable(r.value("erro").toString()));
    QVERIFY(!QFileInfo::exists(copia));
    QCOMPARE(bd.contar("utilizadores"), utilizadores);
}

void TesteCopiasSeguranca::semCaminhoDeFicheiro()
{
    DatabaseManager db;
    QString caminho = "inalterado", erro;
    QVERIFY(!db.fazerBackupAntesDeTrocarLoja(caminho, erro));
    QCOMPARE(erro, t("erro.backup_sem_caminho"));
    QVERIFY(!db.fazerBackupManual("x", caminho, erro));
    QCOMPARE(erro, t("erro.backup_sem_caminho"));
    QCOMPARE(caminho, QString("inalterado"));
    QVERIFY(!db.reporBackup("/nao/existe.sqlite", erro));
    QCOMPARE(erro, t("erro.reposicao_sem_caminho"));
    QVERIFY(db.listarBackupsQml().isEmpty());
    const QVariantMap r = db.fazerBackupManualQml("x");
    QCOMPARE(r.value("ok").toBool(), false);
    QCOMPARE(r.value("caminho").toString(), QString());
    QCOMPARE(r.value("erro").toString(), t("erro.backup_sem_caminho"));
}

void TesteCopiasSeguranca::listagemDeBackups()
{
    BdTeste bd;
    QString antigo, novo, automatico, erro;
    QVERIFY(bd.db()->fazerBackupManual("antigo", antigo, erro));
    QVERIFY(bd.db()->fazerBackupManual("novo", novo, erro));
    QVERIFY(bd.db()->fazerBackupAntesDeTrocarLoja(automatico, erro));
    QVERIFY(QFile::copy(automatico, bd.pasta() + "/backups/" + QFileInfo(automatico).fileName()));
    const QDateTime ontem(QDate(2026, 3, 30), QTime(8, 5));
    const QDateTime hoje(QDate(2026, 3, 31), QTime(9, 15));
    for (const auto &[caminho, quando] : {std::pair{antigo, ontem}, std::pair{novo, hoje}}) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(quando, QFileDevice::FileModificationTime));
    }
    const QVariantList lista = bd.db()->listarBackupsQml();
    QCOMPARE(lista.size(), 2);
    const QVariantMap primeiro = lista.at(0).toMap();
    QCOMPARE(primeiro.value("nome").toString(), QFileInfo(novo).fileName());
    QCOMPARE(primeiro.value("caminho").toString(), novo);
    QCOMPARE(primeiro.value("dataHora").toString(), QString("31/03/2026 09:15"));
    QCOMPARE(lista.at(1).toMap().value("caminho").toString(), antigo);
}

void TesteCopiasSeguranca::reposicaoRecusada_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("chaveErro");
    QTest::addColumn<QString>("motivo"); // the reason the refusal gives, as a pattern; none when empty
    // SQLite's first problem, one line under the name of the check that found it.
    const QString deUmaVerificacao = "(integrity_check\\(\\w+\\)|quick_check): [^\\n]+";
    QTest::newRow("inexistente") << "inexistente" << "erro.backup_nao_encontrado" << QString();
    QTest::newRow("lixo") << "lixo" << "erro.backup_invalido" << "file is not a database";
    QTest::newRow("truncado") << "truncado" << "erro.backup_invalido" << "database disk image is malformed";
    QTest::newRow("folha de uma tabela danificada") << "tabela" << "erro.backup_invalido" << deUmaVerificacao;
    QTest::newRow("folha de um índice danificada") << "indice" << "erro.backup_invalido" << deUmaVerificacao;
    // Its pages go into the store while checked, past what the store's cache
    // holds: the journal takes every one of them back.
    QTest::newRow("folha de uma tabela danificada, sobre uma base maior que a cache")
        << "base_grande" << "erro.backup_invalido" << deUmaVerificacao;
    // The trees are sound, but one is read as the other kind: SQLite's checks
    // stop with an error of their own instead of a problem.
    QTest::newRow("raízes de um índice e de uma tabela trocadas")
        << "raizes_trocadas" << "erro.backup_invalido"
        << "(integrity_check\\((docs|zonas)\\)|quick_check): database disk image is malformed";
    QTest::newRow("índice sem o documento mais recente")
        << "indice_sem_ultimo" << "erro.backup_invalido"
        << "integrity_check\\(docs\\): row 399 missing from index idx_docs_numero_unico";
    QTest::newRow("índice com entradas antigas") << "indice_antigo" << "erro.backup_invalido" << deUmaVerificacao;
    QTest::newRow("uid repetido sob índice único")
        << "uid_repetido" << "erro.backup_invalido" << "integrity_check\\(docs\\): non-unique entry in index idx_docs_uid";
    QTest::newRow("restrição CHECK violada")
        << "check" << "erro.backup_invalido" << "integrity_check\\(caixa_sessao\\): CHECK constraint failed in caixa_sessao";
    QTest::newRow("página livre que é de uma tabela")
        << "livres_na_tabela" << "erro.backup_invalido" << "quick_check: On tree page \\d+ cell \\d+: 2nd reference to page \\d+";
    // A hundred pages in no list: SQLite names each.
    QTest::newRow("lista de páginas livres cortada")
        << "livres_cortada" << "erro.backup_invalido" << "quick_check: Page \\d+ is never used";
    // The check cannot run on the file: the file is what is wrong.
    QTest::newRow("CHECK que chama uma função desconhecida")
        << "check_sem_funcao" << "erro.backup_invalido"
        << "integrity_check\\(caixa_sessao\\): unknown function: funcao_desconhecida\\(\\)";
    QTest::newRow("de outro programa") << "outro" << "erro.backup_invalido" << "falta a tabela config";
    QTest::newRow("sem schema_migrations") << "sem_migracoes" << "erro.backup_invalido"
                                           << "falta a tabela schema_migrations";
    QTest::newRow("com trigger") << "trigger" << "erro.backup_invalido"
                                 << "contém trigger espiao, que esta aplicação não define";
    QTest::newRow("com vista") << "vista" << "erro.backup_invalido" << "contém view segredos, que esta aplicação não define";
    QTest::newRow("de um programa mais recente") << "recente" << "erro.backup_versao_recente" << QString();
}

void TesteCopiasSeguranca::reposicaoRecusada()
{
    QFETCH(QString, caso);
    QFETCH(QString, chaveErro);
    QFETCH(QString, motivo);
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual(caso, escolhido, erro));
    if (caso == "inexistente") {
        QVERIFY(QFile::remove(escolhido));
    } else if (caso == "lixo") {
        QFile f(escolhido);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("isto não é uma base de dados").repeated(200));
    } else if (caso != "outro" && caso != "sem_migracoes" && caso != "trigger" && caso != "vista" && caso != "recente") {
        QVERIFY(QFile::remove(escolhido));
        bd.exec("BEGIN");
        for (int i = 2; i < 400; ++i) // enough pages for the cut or the damage to reach into the trees
            DocsTeste::inserirDoc(bd, {{"numero", i}, {"obs", QString(200, QChar('x'))}});
        bd.exec("COMMIT");
        if (caso.startsWith("livres") || caso == "base_grande")
            lastrar(bd);
        if (caso.startsWith("livres"))
            bd.exec("DELETE FROM lastro");
        QVERIFY(bd.db()->fazerBackupManual("grande", escolhido, erro));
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
    QVERIFY(!bd.db()->reporBackup(escolhido, erro));
    QVERIFY2(erro.startsWith(t(chaveErro, {{"caminho", escolhido}}).section('(', 0, 0)), qPrintable(erro));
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

void TesteCopiasSeguranca::reposicaoSubstituiABase()
{
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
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

void TesteCopiasSeguranca::reposicaoSobreBaseDanificada()
{
    BdTeste bd;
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

void TesteCopiasSeguranca::escolhidoEmWalLidoSemNadaAoLado_data()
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
void TesteCopiasSeguranca::escolhidoEmWalLidoSemNadaAoLado()
{
    QFETCH(bool, comLog);
    QFETCH(bool, comIndice);
    QFETCH(QString, noLog);
    QFETCH(QString, chaveErro);
    BdTeste bd;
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
    if (noLog == "check")
        QVERIFY2(erro.contains("integrity_check(caixa_sessao): CHECK constraint failed"), qPrintable(erro));
}

void TesteCopiasSeguranca::escolhidoPorLerRecusadoComoTal_data()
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
void TesteCopiasSeguranca::escolhidoPorLerRecusadoComoTal()
{
    QFETCH(QString, caso);
    QFETCH(QString, chaveErro);
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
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

void TesteCopiasSeguranca::motivosNaLinguaAtual_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("chaveMotivo");
    // What makes the chosen file refused before its copy, and the damage its
    // copy's check finds on the file itself.
    const QList<QPair<QString, QString>> casos{
        {"outro", "erro.backup_motivo_sem_tabela"},
        {"trigger", "erro.backup_motivo_trigger"},
        {"vista", "erro.backup_motivo_view"},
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
void TesteCopiasSeguranca::motivosNaLinguaAtual()
{
    QFETCH(QString, lingua);
    QFETCH(QString, caso);
    QFETCH(QString, chaveMotivo);
    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    QCOMPARE(I18n::linguaAtual(), lingua);
    QString motivo;
    QString escolhido, erro;
    if (caso == "outro" || caso == "trigger" || caso == "vista") {
        QVERIFY(bd.db()->fazerBackupManual(caso, escolhido, erro));
        if (caso == "outro") {
            QVERIFY(QFile::remove(escolhido));
            executarEm(escolhido, {"CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT)"});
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
        lastrar(bd);
        bd.exec("DELETE FROM lastro");
        QVERIFY(QDir(bd.pasta()).mkpath("backups"));
        CopiaBaseDados copia(bd.caminho(), bd.pasta() + "/backups/danificada.sqlite");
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

// Killed once the backup's content is in the store, the program must
// restart on a blocked store: the lock is in the copy before it goes in.
void TesteCopiasSeguranca::reposicaoBloqueadaAntesDeEntrarNaBase()
{
    BdTeste bd;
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

void TesteCopiasSeguranca::anteriorGuardadaSemCompanheiros_data()
{
    QTest::addColumn<QString>("falha"); // the steps made to fail, as in outroProgramaNaBase
    QTest::addColumn<bool>("feita");
    QTest::newRow("com segundos nomes") << QString() << true;
    QTest::newRow("sistema de ficheiros sem segundos nomes") << "ligar:." << true;
    QTest::newRow("a substituição falha") << "substituir:." << false;
}

// The store a restore replaces is kept whole under the automatic backup's
// name, as a plain file like the backups: read, it leaves nothing beside it.
// It is a copy of its own, whether the file system gives a file second names
// or not. When the backup could not be put in the store, which then runs on
// as it was, it goes: nothing of the restore is left beside the store.
void TesteCopiasSeguranca::anteriorGuardadaSemCompanheiros()
{
    QFETCH(QString, falha);
    QFETCH(bool, feita);
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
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
    QVERIFY(operacoes.registo().filter(QRegularExpression("^ligar:")).isEmpty());
    QVERIFY(bd.db()->isConectado());
    QCOMPARE(bd.contar("docs"), feita ? 1 : 2);
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString(feita ? "1" : ""));
    QVERIFY(ficheirosComo(bd.pasta(), "*.repor_*").isEmpty());
    if (!feita) {
        QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
        return;
    }
    QVERIFY(!OperacoesFicheiro::mesmoFicheiro(anterior, bd.caminho()));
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
void TesteCopiasSeguranca::mortoAntesDeCadaPasso()
{
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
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

void TesteCopiasSeguranca::anteriorComNomeLivre_data()
{
    QTest::addColumn<bool>("porReposicao"); // the name was taken by a restore, else by an automatic backup
    QTest::newRow("segunda reposição no mesmo segundo") << true;
    QTest::newRow("reposição depois de um backup automático no mesmo segundo") << false;
}

// The store a restore replaces is kept under the automatic backup's name of
// this second; when a copy made in the same second has it, under the first
// free one after it. The copy that had the name stays as it was.
void TesteCopiasSeguranca::anteriorComNomeLivre()
{
    QFETCH(bool, porReposicao);
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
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

void TesteCopiasSeguranca::outroProgramaNaBase_data()
{
    QTest::addColumn<QString>("instrucoes"); // what the other program runs before the restore and keeps open
    QTest::addColumn<QString>("falha");      // steps made to fail, "tipo:padrão[ após registo]|..."
    QTest::addColumn<int>("resultado");
    QTest::addColumn<bool>("guardadaFica"); // the copy of the store made under its lock stays
    const QString leitor = "SELECT count(*) FROM docs;";
    const QString leitura = "BEGIN; SELECT count(*) FROM docs;";
    const QString escritaWal = "BEGIN IMMEDIATE; INSERT INTO familias (nome) VALUES ('outro');";
    const QString substituicao = "substituir:.";
    QTest::newRow("aberta noutro programa: recusada") << leitor << QString() << int(EmUso) << false;
    QTest::newRow("a meio de uma leitura: recusada") << leitura << QString() << int(EmUso) << false;
    QTest::newRow("a meio de uma escrita: recusada") << escritaWal << QString() << int(EmUso) << false;
    QTest::newRow("a meio de uma escrita, a substituição a falhar: recusada")
        << escritaWal << substituicao << int(EmUso) << false;
    QTest::newRow("sozinha, a substituição a falhar") << QString() << substituicao << int(Falhou) << false;
    QTest::newRow("sozinha, sem segundos nomes, a substituição a falhar")
        << QString() << "ligar:.|" + substituicao << int(Falhou) << false;
    QTest::newRow("sozinha, a gravação da cópia guardada a falhar")
        << QString() << "ficheiro:\\.bak_.*\\.parcial$" << int(Falhou) << false;
}

// A shop's store may be held by another program (a viewer, a backup agent,
// a shell) that the data folder's lock does not keep out: its latest commits
// are in the log, its transaction's way back in the journal. A restore that
// cannot lock the store is refused with nothing touched; one whose copies or
// whose replacement fail leaves the store as it was. No sale goes missing,
// now or once the other program closes, and no number is issued twice.
void TesteCopiasSeguranca::outroProgramaNaBase()
{
    QFETCH(QString, instrucoes);
    QFETCH(QString, falha);
    QFETCH(int, resultado);
    QFETCH(bool, guardadaFica);
    BdTeste bd(m_loja.base());
    const QString escolhido = m_loja.backup();
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    OperacoesFicheiroRegistadas operacoes;
    falharNosPassos(operacoes, falha);
    std::unique_ptr<OutroPrograma> outro;
    QStringList logsDoOutro; // what it holds beside the store
    if (!instrucoes.isEmpty()) {
        outro = std::make_unique<OutroPrograma>(bd.caminho(), instrucoes);
        QVERIFY2(outro->pronto(), qPrintable(outro->erro()));
        logsDoOutro = todosOsFicheiros(bd.pasta()).filter(QRegularExpression("^loja\\.sqlite-(wal|journal)$"));
    }

    QString erro;
    const bool feita = bd.db()->reporBackup(escolhido, erro);
    QVERIFY(bd.db()->isConectado());
    QCOMPARE(feita, resultado == Feita);
    if (resultado == EmUso)
        QVERIFY2(erro.startsWith(t("erro.backup_base_em_uso", {{"caminho", bd.caminho()}, {"motivo", "§"}}).section("§", 0, 0)),
                 qPrintable(erro));
    else if (resultado == Falhou)
        QVERIFY2(erro.startsWith("Falha ao copiar ") && erro.endsWith("falha simulada"), qPrintable(erro));
    QVERIFY(ficheirosComo(bd.pasta(), "*.repor_*").isEmpty());
    if (outro) {
        // What the other program holds beside the store is still there for it.
        QVERIFY(!logsDoOutro.isEmpty());
        for (const QString &log : logsDoOutro)
            QVERIFY2(QFileInfo::exists(bd.pasta() + "/" + log), qPrintable(log));
        QVERIFY(outro->aCorrer()); // it held the store throughout
        outro->largar();
    }
    QCOMPARE(ficheirosComo(bd.pasta(), "*.bak_*"), guardadaFica ? QStringList{QFileInfo(anterior).fileName()} : QStringList());
    if (guardadaFica)
        QCOMPARE(lerEm(anterior, "SELECT count(*) FROM docs").toInt(), 7);
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString());
    QVERIFY(vender(bd, 3));
    QCOMPARE(bd.contar("docs"), 10);
    QCOMPARE(bd.valor("SELECT count(DISTINCT numero) || '/' || max(numero) FROM docs").toString(), QString("10/10"));
    QCOMPARE(bd.valor("SELECT count(*) FROM familias WHERE nome = 'outro'").toInt(), 0);
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
}

// The reason inside a refusal as in use: empty when it is another refusal.
QString motivoDoUso(const QString &erro, const QString &caminho)
{
    const QStringList emVolta = t("erro.backup_base_em_uso", {{"caminho", caminho}, {"motivo", "\x01"}}).split('\x01');
    if (emVolta.size() != 2 || !erro.startsWith(emVolta.first()) || !erro.endsWith(emVolta.last()))
        return {};
    return erro.mid(emVolta.first().size(), erro.size() - emVolta.first().size() - emVolta.last().size());
}

void TesteCopiasSeguranca::outroProgramaEmCadaInstante_data()
{
    QTest::addColumn<QString>("instrucoes"); // what the other program runs, and keeps open
    QTest::addColumn<int>("programa");       // OutroPrograma::Tipo
    QTest::addColumn<bool>("espera");        // it waits up to 5 s for a lock another holds
    QTest::addColumn<QString>("instante");   // "antes" the restore, or "antes:"/"depois:" the first step matching the rest
    QTest::addColumn<bool>("foraDoWal");     // the terminal runs in a rollback journal, as a program kept it there
    QTest::addColumn<QString>("falha");      // steps made to fail, as in outroProgramaNaBase
    QTest::addColumn<bool>("discoLento");    // each flush of the file steps takes 25 ms more
    QTest::addColumn<bool>("recusada");      // else done
    const QString escritorWal = "PRAGMA journal_mode = WAL; INSERT INTO familias (nome) VALUES ('outro 1'); "
                                "SELECT 'gravada:outro 1';";
    const QString escritor = "PRAGMA journal_mode = DELETE; BEGIN; INSERT INTO familias (nome) VALUES ('outro 1'); "
                             "COMMIT; SELECT 'gravada:outro 1';";
    const QString leitor = "BEGIN; SELECT count(*) FROM docs;";
    const QString dono = "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM docs;";
    // Under the store's lock: the copy kept of it takes its name (while the
    // backup's copy may still be checked), the backup's copy goes into the
    // store, and it went in.
    const QString guardada = "antes:renomear:.*\\.bak_[0-9_]+\\.parcial>";
    const QString antesDeSubstituir = "antes:substituir:";
    const QString depoisDeSubstituir = "depois:substituir:";
    const QList<QPair<const char *, QString>> papeis{
        {"escritor em WAL", escritorWal}, {"escritor sem WAL", escritor}, {"leitor", leitor}};
    const QList<QPair<const char *, QString>> instantes{
        {"antes da reposição", "antes"}, {"ao guardar a base", guardada},
        {"antes da substituição", antesDeSubstituir}, {"logo depois da substituição", depoisDeSubstituir}};
    const auto nomePrograma = [](int programa) { return programa == OutroPrograma::Python ? "python" : "sqlite3"; };
    int par = 0;
    for (const auto &[instante, quando] : instantes) {
        for (const auto &[papel, instrucoes] : papeis) {
            // Each program, with its wait and without, at every instant.
            const bool pythonEspera = par++ % 2 == 0;
            for (const bool espera : {false, true}) {
                const int programa = pythonEspera == espera ? OutroPrograma::Python : OutroPrograma::Shell;
                // Open in write-ahead logging beside the terminal, it holds the store.
                const bool recusada = quando == "antes" && instrucoes != escritor;
                QTest::addRow("%s %s, %s%s", papel, instante, nomePrograma(programa), espera ? ", à espera" : "")
                    << instrucoes << programa << espera << quando << false << QString() << false << recusada;
            }
        }
    }
    for (const auto &[papel, instrucoes] : papeis) {
        QTest::addRow("%s antes da substituição, sem segundos nomes, python à espera", papel)
            << instrucoes << int(OutroPrograma::Python) << true << antesDeSubstituir << false << "ligar:." << false
            << false;
        QTest::addRow("%s ao guardar a base, disco lento, sqlite3 à espera", papel)
            << instrucoes << int(OutroPrograma::Shell) << true << guardada << false << QString() << true << false;
    }
    // A writer in the rollback journal, where the terminal runs in one too: it
    // commits before the lock, or waits on it, or is told the store is locked.
    for (const auto &[instante, quando] : {instantes.at(0), instantes.at(2)}) {
        for (const bool espera : {false, true}) {
            const int programa = espera ? OutroPrograma::Python : OutroPrograma::Shell;
            QTest::addRow("escritor sem WAL %s, terminal fora do WAL, %s%s", instante, nomePrograma(programa),
                          espera ? ", à espera" : "")
                << escritor << programa << espera << quando << true << QString() << false << false;
        }
    }
    // Another program that wants the store for itself alone, before the
    // restore and right after the backup went in: it cannot have it while
    // the terminal holds it.
    QTest::newRow("dono exclusivo antes da reposição, sqlite3")
        << dono << int(OutroPrograma::Shell) << false << "antes" << false << QString() << false << false;
    for (const bool espera : {false, true})
        QTest::addRow("dono exclusivo logo depois da substituição, %s", espera ? "python à espera" : "sqlite3")
            << dono << int(espera ? OutroPrograma::Python : OutroPrograma::Shell) << espera << depoisDeSubstituir
            << false << QString() << false << false;
}

// Another program may open the store at any instant of a restore. Either the
// restore is refused with nothing lost, or it is done and the terminal runs
// on a whole restored store, holding nothing of the store it replaced; what
// the other program reports committed is in the store or in the copy kept of
// the one replaced. Every file the restore leaves is whole, and once the
// other program lets go the same terminal sells on, without a restart.
void TesteCopiasSeguranca::outroProgramaEmCadaInstante()
{
    QFETCH(QString, instrucoes);
    QFETCH(int, programa);
    QFETCH(bool, espera);
    QFETCH(QString, instante);
    QFETCH(bool, foraDoWal);
    QFETCH(QString, falha);
    QFETCH(bool, discoLento);
    QFETCH(bool, recusada);
    BdTeste bd(m_loja.base());
    const QString escolhido = m_loja.backup();
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    const auto tipo = OutroPrograma::Tipo(programa);
    if (foraDoWal)
        QVERIFY(religarForaDoWal(bd));
    OperacoesFicheiroRegistadas operacoes;
    falharNosPassos(operacoes, falha);
    std::unique_ptr<OutroPrograma> outro;
    if (instante == "antes")
        outro = std::make_unique<OutroPrograma>(bd.caminho(), instrucoes, tipo, espera);
    const QRegularExpression quando(instante.section(':', 1));
    const auto chegar = [&](const QString &momento, const QString &tipoPasso, const QString &registo) {
        if (!outro && instante.startsWith(momento) && quando.match(tipoPasso + ":" + registo).hasMatch())
            outro = std::make_unique<OutroPrograma>(bd.caminho(), instrucoes, tipo, espera);
    };
    operacoes.antesDeCada([&](const QString &tipoPasso, const QString &registo) {
        if (discoLento && (tipoPasso == "ficheiro" || tipoPasso == "pasta"))
            QThread::msleep(25);
        chegar("antes:", tipoPasso, registo);
    });
    operacoes.depoisDeCada([&](const QString &tipoPasso, const QString &registo) { chegar("depois:", tipoPasso, registo); });

    QElapsedTimer relogio;
    relogio.start();
    QString erro;
    const bool feita = bd.db()->reporBackup(escolhido, erro);
    if (!feita)
        qInfo("refused in %lld ms", relogio.elapsed());
    operacoes.antesDeCada({});
    operacoes.depoisDeCada({});
    QVERIFY2(outro, "the other program never came");
    QVERIFY(bd.db()->isConectado());
    QCOMPARE(feita, !recusada);
    if (recusada) {
        const QString motivo = motivoDoUso(erro, bd.caminho());
        QVERIFY2(textoDe("erro.backup_motivo_sair_do_wal", motivo) || textoDe("erro.backup_motivo_sem_trinco", motivo),
                 qPrintable(erro));
    }
    // A program that would not wait was told the store is locked, or got in.
    QVERIFY2(espera || outro->pronto() || outro->erro().contains("database is locked"), qPrintable(outro->erro()));
    outro->largar();
    const QStringList gravadas = outro->gravadas();

    // Every file left is whole; what the other program reported committed is
    // kept, in the store or in the copy of the one replaced.
    for (const QString &nome : todosOsFicheiros(bd.pasta()))
        QVERIFY2(!nome.contains(".repor_") && !nome.contains(".parcial"), qPrintable(nome));
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
    const auto doOutro = [](const QString &caminho, const QString &nome) {
        return lerEm(caminho, QString(FAMILIAS_DO_OUTRO) + " AND nome = '" + nome + "'").toInt();
    };
    for (const QString &nome : gravadas)
        QVERIFY2(bd.valor(QString(FAMILIAS_DO_OUTRO) + " AND nome = '" + nome + "'").toInt()
                         + (feita ? doOutro(anterior, nome) : 0) == 1,
                 qPrintable(nome));
    if (feita) {
        // The store replaced, kept whole with every sale it held.
        QCOMPARE(verificacaoInteira(anterior), QString("ok"));
        QCOMPARE(lerEm(anterior, "SELECT count(*) FROM docs").toInt(), 7);
        QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("1"));
    } else {
        QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
        QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString());
    }
    const int vendidas = feita ? 2 : 7;
    QCOMPARE(bd.contar("docs"), vendidas);
    for (int vez = 0; vez < 2; ++vez) {
        QVERIFY(vender(bd, 2));
        const int total = vendidas + 2 * (vez + 1);
        QCOMPARE(bd.valor("SELECT count(DISTINCT numero) || '/' || max(numero) FROM docs").toString(),
                 QString("%1/%1").arg(total));
        QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
        QVERIFY(bd.religar());
        QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("wal"));
    }
}

void TesteCopiasSeguranca::recusadaSemEsperaEDeVoltaAoWal_data()
{
    QTest::addColumn<QString>("instrucoes"); // what the other program holds, in its rollback journal
    QTest::addColumn<QString>("ato");        // the next act of business once it lets go
    const QString leitura = "PRAGMA journal_mode = DELETE; BEGIN; SELECT count(*) FROM docs;";
    const QString escrita = "PRAGMA journal_mode = DELETE; INSERT INTO familias (nome) VALUES ('outro 1'); "
                            "SELECT 'gravada:outro 1'; BEGIN IMMEDIATE; INSERT INTO familias (nome) VALUES ('outro 2');";
    for (const QString ato : {"venda", "configuracao"}) {
        QTest::addRow("numa leitura, depois %s", qPrintable(ato)) << leitura << ato;
        QTest::addRow("numa escrita, depois %s", qPrintable(ato)) << escrita << ato;
    }
}

// A program that holds the store in its rollback journal, with a read or a
// write transaction, as one may since the terminal last switched it out of
// write-ahead logging. The terminal starts without waiting out its lock and
// runs on in that journal; a restore is refused as soon as the store's lock
// cannot be taken, and the terminal is back at once. Once the program lets
// go, the next act of business puts the store back in write-ahead logging.
void TesteCopiasSeguranca::recusadaSemEsperaEDeVoltaAoWal()
{
    QFETCH(QString, instrucoes);
    QFETCH(QString, ato);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    bd.db()->configSet("setup_concluido", "1"); // a shop's store, set up long ago
    QVERIFY(vender(bd, 2));
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    QVERIFY(vender(bd, 1));
    bd.db()->desligar();
    OutroPrograma outro(bd.caminho(), instrucoes);
    QVERIFY2(outro.pronto(), qPrintable(outro.erro()));

    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(bd.religar());
    qInfo("connected in %lld ms", relogio.elapsed());
    QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("delete"));
    relogio.restart();
    QVERIFY(!bd.db()->reporBackup(escolhido, erro));
    qInfo("refused in %lld ms", relogio.elapsed());
    const QString motivo = motivoDoUso(erro, bd.caminho());
    QVERIFY2(textoDe("erro.backup_motivo_sem_trinco", motivo) && motivo.endsWith("database is locked"), qPrintable(erro));
    QVERIFY(bd.db()->isConectado());
    QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
    QVERIFY(ficheirosComo(bd.pasta(), "*.repor_*").isEmpty());
    QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("delete"));
    QVERIFY(outro.aCorrer()); // it held the store throughout
    outro.largar();
    const QStringList gravadas = outro.gravadas();

    if (ato == "venda")
        QVERIFY(vender(bd, 1));
    else
        QVERIFY(bd.db()->configSet("impressora_recibos", "balcao"));
    QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("wal"));
    QVERIFY(QFileInfo::exists(bd.caminho() + "-wal"));
    QCOMPARE(bd.contar("docs"), ato == "venda" ? 4 : 3);
    QCOMPARE(bd.valor(FAMILIAS_DO_OUTRO).toInt(), int(gravadas.size()));
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
}

// Another program takes the store for itself alone, longer than the
// terminal waits for a lock, as it may while the terminal runs in a rollback
// journal. A restore is refused at once; a sale and a single statement fail
// saying why in the operator's language, the sale leaving its account as it
// was; once the program lets go, the same terminal sells that account, back
// in write-ahead logging.
void TesteCopiasSeguranca::vendeDepoisDeUmDonoExclusivo()
{
    BdTeste bd(m_loja.base());
    I18n::definirIdiomaGlobal(bd.db(), "en");
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    const int conta = bd.db()->abrirConta(1, LojaDeVendas::OPERADOR, QString());
    QVERIFY(conta > 0 && bd.db()->atualizarConta(conta, LojaDeVendas::pedido(), LojaDeVendas::total()));
    QVERIFY(religarForaDoWal(bd));
    QElapsedTimer tomada;
    OutroPrograma dono(bd.caminho(), "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM docs;");
    tomada.start();
    QVERIFY2(dono.pronto(), qPrintable(dono.erro()));

    QElapsedTimer relogio;
    relogio.start();
    QString erro;
    QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
    qInfo("restore refused in %lld ms", relogio.elapsed());
    QVERIFY2(erro.startsWith(t("erro.backup_base_em_uso", {{"caminho", bd.caminho()}, {"motivo", "§"}}).section("§", 0, 0)),
             qPrintable(erro));
    const auto venda = [&] {
        return bd.db()->registarVendaReal(conta, LojaDeVendas::pedido(), LojaDeVendas::pagamento(),
                                          LojaDeVendas::OPERADOR, {}, {}, {}, {}, {}, {});
    };
    const VendaResult recusada = venda();
    QVERIFY(!recusada.ok);
    QCOMPARE(recusada.erro, t("erro.base_ocupada", {{"erro", "database is locked"}}));
    // A single statement, outside any transaction, says the same.
    QCOMPARE(bd.db()->abrirConta(2, LojaDeVendas::OPERADOR, QString()), -1);
    QCOMPARE(bd.db()->ultimoErro(), t("erro.base_ocupada", {{"erro", "database is locked"}}));
    // The program holds the store 8 s, then lets go.
    QTest::qWait(int(qMax<qint64>(0, 8000 - tomada.elapsed())));
    QVERIFY(dono.aCorrer());
    dono.largar();

    const VendaResult feita = venda();
    QVERIFY2(feita.ok, qPrintable(feita.erro));
    QCOMPARE(bd.contar("docs"), 8);
    QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("wal"));
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    QVERIFY(recusada.erro != t("erro.base_ocupada", {{"erro", "database is locked"}}));
}

void TesteCopiasSeguranca::aPropriaBaseNaLinguaAtual_data()
{
    QTest::addColumn<QString>("lingua");
    for (const char *lingua : {"pt", "en", "nl"})
        QTest::newRow(lingua) << lingua;
}

// The store itself, chosen to be restored, is refused for what it is, not as
// a file another program holds, in the language of the screen.
void TesteCopiasSeguranca::aPropriaBaseNaLinguaAtual()
{
    QFETCH(QString, lingua);
    BdTeste bd;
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

void TesteCopiasSeguranca::fluxoAntesEDepoisDeCadaRenomeacao_data()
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
void TesteCopiasSeguranca::fluxoAntesEDepoisDeCadaRenomeacao()
{
    QFETCH(int, operacao);
    QFETCH(int, renomeacoes);
    BdTeste bd;
    QString backup, caminho, erro;
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    Relogio::fixar(INSTANTE.addSecs(1));
    OperacoesFicheiroRegistadas operacoes;
    QVERIFY2(copiar(bd, operacao, backup, caminho, erro), qPrintable(erro));
    const QStringList registo = operacoes.registo();
    const QRegularExpression paraABase(">" + QRegularExpression::escape(bd.caminho()) + "$");
    QCOMPARE(operacoes.renomeacoes().size(), renomeacoes);
    QVERIFY2(operacoes.renomeacaoSemFluxo().isEmpty(), qPrintable(registo.join('\n')));
    QCOMPARE(registo.filter(QRegularExpression("^ligar:")), QStringList());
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

void TesteCopiasSeguranca::fluxoFalhadoFalhaAOperacao_data()
{
    QTest::addColumn<int>("operacao");
    QTest::addColumn<QString>("passo");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<bool>("semLigacao"); // the file system gives a file no second name
    QTest::newRow("manual: a cópia") << int(Manual) << "ficheiro" << "\\.parcial$" << false;
    QTest::newRow("manual: a pasta") << int(Manual) << "pasta" << "/backups$" << false;
    QTest::newRow("automático: a cópia") << int(Automatica) << "ficheiro" << "\\.bak_" << false;
    QTest::newRow("automático: a pasta") << int(Automatica) << "pasta" << "." << false;
    QTest::newRow("reposição: a cópia guardada da base") << int(Reposicao) << "ficheiro" << "\\.bak_.*\\.parcial$" << false;
    QTest::newRow("reposição: o nome da cópia guardada da base")
        << int(Reposicao) << "renomear" << "\\.bak_.*\\.parcial>" << false;
    QTest::newRow("reposição sem segundos nomes: a cópia guardada da base")
        << int(Reposicao) << "ficheiro" << "\\.bak_.*\\.parcial$" << true;
}

// A flush that fails is a failed operation: nothing is reported made, no copy
// is left under a final name, and the store in use stays as it was.
void TesteCopiasSeguranca::fluxoFalhadoFalhaAOperacao()
{
    QFETCH(int, operacao);
    QFETCH(QString, passo);
    QFETCH(QString, padrao);
    QFETCH(bool, semLigacao);
    BdTeste bd;
    DocsTeste::inserirDoc(bd, {{"numero", 1}});
    QString backup, caminho, erro;
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    DocsTeste::inserirDoc(bd, {{"numero", 2}});
    Relogio::fixar(INSTANTE.addSecs(1));
    const QStringList backups = todosOsFicheiros(bd.pasta() + "/backups");
    OperacoesFicheiroRegistadas operacoes;
    if (semLigacao)
        operacoes.falharEm("ligar", ".");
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

void TesteCopiasSeguranca::copiaDanificadaRecusada_data()
{
    QTest::addColumn<QString>("dano");
    QTest::addColumn<bool>("naOrigem"); // the file copied is damaged, else the copy before its check
    QTest::addColumn<bool>("daLigacao"); // copied on a connection that holds the sound store open
    QTest::newRow("folha de uma tabela grande") << "tabela" << false << false;
    QTest::newRow("folha de um índice") << "indice" << false << false;
    QTest::newRow("tabela de uma página") << "pequena" << false << false;
    QTest::newRow("sem a última página") << "ultima_pagina" << false << false;
    QTest::newRow("sem o fim da última página") << "meia_pagina" << false << false;
    QTest::newRow("cortada a meio") << "metade" << false << false;
    QTest::newRow("páginas livres: folhas a mais num tronco") << "livres_folhas" << false << false;
    QTest::newRow("páginas livres: folha repetida") << "livres_repetida" << false << false;
    QTest::newRow("páginas livres: contagem errada no cabeçalho") << "livres_contagem" << false << false;
    // SQLite refuses to read it from its first page.
    QTest::newRow("origem cortada a meio") << "metade" << true << false;
    // The store the copy was made from passes the same check: the damage is the copy's.
    QTest::newRow("da ligação: folha de uma tabela grande") << "tabela" << false << true;
    QTest::newRow("da ligação: páginas livres, folha repetida") << "livres_repetida" << false << true;
}

// The copy is checked table by table: whatever SQLite's whole-file check
// would find in a damaged copy, the check by tables refuses too, and the
// copy goes. A source that SQLite reads as damaged makes a damaged copy.
void TesteCopiasSeguranca::copiaDanificadaRecusada()
{
    QFETCH(QString, dano);
    QFETCH(bool, naOrigem);
    QFETCH(bool, daLigacao);
    BdTeste bd;
    bd.exec("BEGIN");
    for (int i = 1; i < 400; ++i)
        DocsTeste::inserirDoc(bd, {{"numero", i}, {"obs", QString(200, QChar('x'))}});
    bd.exec("COMMIT");
    if (dano.startsWith("livres")) {
        lastrar(bd);
        bd.exec("DELETE FROM lastro");
    }
    QString origem = bd.caminho();
    QString inteira = "ok";
    if (naOrigem) {
        QString erro;
        QVERIFY(bd.db()->fazerBackupManual("origem", origem, erro));
        danificarCopia(origem, dano);
        inteira = verificacaoInteira(origem);
    }
    QVERIFY(QDir(bd.pasta()).mkpath("backups"));
    const QString destino = bd.pasta() + "/backups/danificada.sqlite";
    sqlite3 *ligacao = nullptr;
    const auto fechar = qScopeGuard([&] { sqlite3_close(ligacao); });
    if (daLigacao)
        QCOMPARE(sqlite3_open(QFile::encodeName(origem).constData(), &ligacao), SQLITE_OK);
    auto copia = daLigacao ? std::make_unique<CopiaBaseDados>(ligacao, destino)
                           : std::make_unique<CopiaBaseDados>(origem, destino);
    copia->definirAntesDaVerificacao([&] {
        if (naOrigem)
            return;
        const QString parcial = destino + CopiaBaseDados::SUFIXO_PARCIAL;
        danificarCopia(parcial, dano);
        inteira = lerEm(parcial, "PRAGMA quick_check").toString();
    });
    const CopiaBaseDados::Resultado r = copia->executar();
    QVERIFY2(inteira != "ok", "the whole-file check finds nothing wrong: no damage to look for");
    // A copy cut short may already fail the first read of its pages.
    QVERIFY2(r == CopiaBaseDados::Resultado::Danificada || (!naOrigem && r == CopiaBaseDados::Resultado::Falhou),
             qPrintable(copia->motivo()));
    QVERIFY(!copia->motivo().isEmpty());
    QCOMPARE(ficheirosComo(bd.pasta() + "/backups", "danificada*"), QStringList());
    QCOMPARE(bd.contar("docs"), 399);
}

// A copy that cannot be written whole fails as such, and leaves nothing.
void TesteCopiasSeguranca::discoCheioDuranteACopia()
{
    BdTeste bd;
    lastrar(bd);
    bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const qint64 tamanho = QFileInfo(bd.caminho()).size();
    QString caminho, erro;
    bool feito = true;
    {
        LimiteFicheiros limite(rlim_t(tamanho / 2));
        feito = bd.db()->fazerBackupManual("cheio", caminho, erro);
    }
    QVERIFY(!feito);
    QVERIFY2(erro.startsWith(QString("Falha ao copiar %1 para %2: ").arg(bd.caminho(), caminho)), qPrintable(erro));
    QCOMPARE(todosOsFicheiros(bd.pasta() + "/backups"), QStringList());
    QVERIFY2(bd.db()->fazerBackupManual("depois", caminho, erro), qPrintable(erro));
    QCOMPARE(lerEm(caminho, "SELECT count(*) FROM lastro").toInt(), 3000);
}

void TesteCopiasSeguranca::nenhumEventoDuranteACopia_data()
{
    QTest::addColumn<int>("operacao");
    QTest::newRow("backup manual") << int(Manual);
    QTest::newRow("backup automático") << int(Automatica);
    QTest::newRow("reposição") << int(Reposicao);
}

// A copy holds the graphical thread to its end: a timer that is due, or a
// call already queued (the periodic synchronisation, a touch), waits until it
// returns, so nothing uses the store between a restore's close and reopening.
void TesteCopiasSeguranca::nenhumEventoDuranteACopia()
{
    QFETCH(int, operacao);
    BdTeste bd;
    lastrar(bd);
    QString backup, caminho, erro;
    QVERIFY(bd.db()->fazerBackupManual("antes", backup, erro));
    Relogio::fixar(INSTANTE.addSecs(1));
    QStringList corridos;
    QTimer::singleShot(0, [&] { corridos << "temporizador"; });
    QMetaObject::invokeMethod(qApp, [&] { corridos << "chamada"; }, Qt::QueuedConnection);

    QVERIFY2(copiar(bd, operacao, backup, caminho, erro), qPrintable(erro));
    QCOMPARE(corridos, QStringList());
    QTRY_COMPARE(corridos.size(), 2);
}

void TesteCopiasSeguranca::pastaDeBackupsCriadaComFluxo_data()
{
    QTest::addColumn<bool>("fluxoFalha");
    QTest::newRow("primeiro backup manual") << false;
    QTest::newRow("o fluxo da pasta de dados falha") << true;
}

// The first manual backup makes the backups folder; the data folder that
// holds it is flushed before the copy goes in, or the backup is refused and
// the folder goes, to be made again by the next one.
void TesteCopiasSeguranca::pastaDeBackupsCriadaComFluxo()
{
    QFETCH(bool, fluxoFalha);
    BdTeste bd;
    const QString backups = bd.pasta() + "/backups";
    OperacoesFicheiroRegistadas operacoes;
    if (fluxoFalha)
        operacoes.falharEm("pasta", "^" + QRegularExpression::escape(bd.pasta()) + "$");
    bool pastaFeitaAoFluxo = false;
    operacoes.antesDeCada([&](const QString &tipo, const QString &registo) {
        if (tipo == "pasta" && registo == bd.pasta())
            pastaFeitaAoFluxo = QFileInfo(backups).isDir() && todosOsFicheiros(backups).isEmpty();
    });
    QString caminho, erro;
    const bool feito = bd.db()->fazerBackupManual("primeiro", caminho, erro);

    QVERIFY(pastaFeitaAoFluxo);
    QCOMPARE(operacoes.registo().first(), "pasta:" + bd.pasta());
    if (!fluxoFalha) {
        QVERIFY2(feito, qPrintable(erro));
        QVERIFY(QFileInfo(caminho).isFile());
        return;
    }
    QVERIFY(!feito);
    QCOMPARE(erro, t("erro.backup_pasta_falhou", {{"pasta", backups}}));
    QVERIFY(!QFileInfo::exists(backups));
    QVERIFY2(bd.db()->fazerBackupManual("segundo", caminho, erro), qPrintable(erro));
    QCOMPARE(operacoes.registo().count("pasta:" + bd.pasta()), 2);
}

// Too late, once SQLite serves a connection, to turn its memory count off:
// the refusal is said once in the log, however often it is asked.
void TesteCopiasSeguranca::sqliteJaIniciadoAvisaUmaVez()
{
    BdTeste bd;
    CapturaLog log;
    CopiaBaseDados::prepararSqlite();
    CopiaBaseDados::prepararSqlite();
    QCOMPARE(log.linhas(QtWarningMsg).filter(QRegularExpression("^SQLite: ")).size(), 1);
}

void TesteCopiasSeguranca::camadaDeCopiaLeOQueEscreveu_data()
{
    QTest::addColumn<bool>("adiantado"); // the file read ahead under the exclusive lock
    QTest::newRow("escritas retidas") << false;
    QTest::newRow("escritas retidas e leitura adiantada") << true;
}

// The copy layer holds writes back and reads ahead: a transaction larger
// than the connection's cache, under the exclusive lock, reads back what it
// wrote, pages spilled to the file included; a page written where the file
// was read ahead reads as written once the cache let it go; the file is whole.
void TesteCopiasSeguranca::camadaDeCopiaLeOQueEscreveu()
{
    QFETCH(bool, adiantado);
    QTemporaryDir pasta;
    sqlite3 *db = nullptr;
    const auto fechar = qScopeGuard([&] { sqlite3_close(db); });
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(pasta.filePath("f.sqlite")).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, VfsCopia::nome()),
             SQLITE_OK);
    const auto correr = [&](const QByteArray &sql) {
        QVERIFY2(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    };
    const auto numero = [&](const char *sql) {
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
        const qint64 n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
        sqlite3_finalize(q);
        return n;
    };
    const auto encher = [](const char *tabela, int linhas) {
        return QStringLiteral("CREATE TABLE %1 (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %2) INSERT INTO %1 SELECT randomblob(1000) FROM n;")
            .arg(QLatin1String(tabela))
            .arg(linhas)
            .toUtf8();
    };
    // `u` in the file's first pages, read ahead with its first one.
    correr("PRAGMA cache_size = 10; " + encher("u", 8) + encher("t", 2000));
    correr("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT");
    if (adiantado)
        QVERIFY(VfsCopia::lerAdiantado(db));
    correr("BEGIN");
    QCOMPARE(numero("SELECT sum(length(x)) FROM t"), qint64(2000000));
    correr("UPDATE t SET x = zeroblob(1000) WHERE rowid % 3 = 0");
    QCOMPARE(numero("SELECT count(*) FROM t WHERE x = zeroblob(1000)"), qint64(666));
    correr("COMMIT");
    QCOMPARE(numero("SELECT count(*) FROM t WHERE x = zeroblob(1000)"), qint64(666));
    correr("PRAGMA shrink_memory");
    QCOMPARE(numero("SELECT count(*) FROM u WHERE x = zeroblob(1000)"), qint64(0));
    correr("UPDATE u SET x = zeroblob(1000) WHERE rowid = 8");
    correr("PRAGMA shrink_memory");
    QCOMPARE(numero("SELECT count(*) FROM u WHERE x = zeroblob(1000)"), qint64(1));
    sqlite3_close(db);
    db = nullptr;
    QCOMPARE(lerEm(pasta.filePath("f.sqlite"), "SELECT count(*) FROM t WHERE x = zeroblob(1000)").toInt(), 666);
    QCOMPARE(verificacaoInteira(pasta.filePath("f.sqlite")), QString("ok"));
}

void TesteCopiasSeguranca::verificacaoMaisLongaPrimeiro_data()
{
    QTest::addColumn<int>("linhas");     // document lines: two indexes
    QTest::addColumn<int>("movimentos"); // stock movements: six
    QTest::addColumn<QString>("primeira");
    QTest::newRow("como num histórico de anos: 2,5 linhas por movimento") << 25000 << 10000 << "stock_movimentos";
    QTest::newRow("muitas mais linhas do que movimentos") << 40000 << 5000 << "doc_linhas";
}

// The checks of a file from outside start with the longest, the table whose
// rows are looked up in the most index entries, and the pass over the whole
// file right after it: on two processors a long check started late is what
// the restore waits for.
void TesteCopiasSeguranca::verificacaoMaisLongaPrimeiro()
{
    QFETCH(int, linhas);
    QFETCH(int, movimentos);
    QFETCH(QString, primeira);
    BdTeste bd;
    const QString serie = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ";
    bd.exec(serie.arg(linhas) + "INSERT INTO doc_linhas (doc_id, codigo) SELECT i, 'A' || i FROM n");
    bd.exec(serie.arg(movimentos)
            + "INSERT INTO stock_movimentos (artigo_id, qtd, uid) SELECT i % 7, 1, 'u' || i FROM n");
    QString escolhido, erro;
    QVERIFY(bd.db()->fazerBackupManual("fecho", escolhido, erro));
    QList<CopiaBaseDados::Exame> exames;
    QVERIFY2(CopiaBaseDados::exames(escolhido, CopiaBaseDados::Verificacao::Completa, exames, erro), qPrintable(erro));
    QVERIFY(exames.size() > 2);
    QCOMPARE(exames.at(0).nome, "integrity_check(" + primeira + ")");
    QCOMPARE(exames.at(1).nome, QString("quick_check"));
}

void TesteCopiasSeguranca::verificacoesAoMesmoTempo_data()
{
    QTest::addColumn<int>("processadores"); // those this thread may run on
    QTest::addColumn<bool>("completa");     // a file from outside, else a copy of the store
    QTest::addColumn<int>("exames");
    QTest::addColumn<int>("esperado");
    QTest::newRow("reposição em 2 processadores") << 2 << true << 33 << 2;
    QTest::newRow("reposição em 1 processador") << 1 << true << 33 << 1;
    QTest::newRow("reposição de uma só verificação") << 2 << true << 1 << 1;
    QTest::newRow("cópia da loja em 2 processadores") << 2 << false << 33 << 2;
}

// The checks run at once on as many processors as the process may use, as
// an affinity or a cpuset limits them, not as many as the machine has.
void TesteCopiasSeguranca::verificacoesAoMesmoTempo()
{
    QFETCH(int, processadores);
    QFETCH(bool, completa);
    QFETCH(int, exames);
    QFETCH(int, esperado);
    cpu_set_t antes;
    QCOMPARE(sched_getaffinity(0, sizeof antes, &antes), 0);
    if (CPU_COUNT(&antes) <= processadores)
        QSKIP("no more processors than the limit: nothing to show");
    cpu_set_t limitado;
    CPU_ZERO(&limitado);
    for (int cpu = 0, postos = 0; cpu < CPU_SETSIZE && postos < processadores; ++cpu) {
        if (CPU_ISSET(cpu, &antes)) {
            CPU_SET(cpu, &limitado);
            ++postos;
        }
    }
    QCOMPARE(sched_setaffinity(0, sizeof limitado, &limitado), 0);
    const auto verificacao = completa ? CopiaBaseDados::Verificacao::Completa : CopiaBaseDados::Verificacao::Paginas;
    const int emSimultaneo = CopiaBaseDados::emSimultaneo(verificacao, exames);
    sched_setaffinity(0, sizeof antes, &antes);
    QCOMPARE(emSimultaneo, esperado);
}

QTEST_MAIN(TesteCopiasSeguranca)
#include "tst_CopiasSeguranca.moc"
