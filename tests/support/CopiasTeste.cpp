/*
 * Helpers for the backup and restore tests. They build a shop with a manual backup, read and
 * damage SQLite files by byte offsets of the file format, open short-lived connections under
 * unique names, drive another sqlite3 shell or Python process against the store, and check what a
 * restore left behind. Each side connection is added and removed within one call. OutroPrograma
 * writes its whole script at construction, keeps its input open and reads its output to tell when
 * it has settled. conferirResposta sorts a restore's answer into three kinds and counts it only
 * when every check passed.
 */
#include "CopiasTeste.h"

#include "BdTeste.h"
#include "CopiaBaseDados.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "LojaDeVendas.h"
#include "OperacoesFicheiroRegistadas.h"
#include "Relogio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <QtEndian>

#include <sys/syscall.h>

namespace CopiasTeste {
namespace {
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

// Every byte offset here is (page - 1) * PAGINA, so page 1 starts at byte 0 and page 3 at byte
// 8192.
const qint64 PAGINA = 4096;

void escreverBytes(const QString &caminho, qint64 posicao, const QByteArray &bytes)
{
    QFile f(caminho);
    // In a void helper, QVERIFY returns only from this helper. The caller keeps running with the
    // failure recorded by QTest.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(posicao));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

quint32 lerNumero(const QString &caminho, qint64 posicao)
{
    const QByteArray bytes = lerBytes(caminho, posicao, 4);
    // A short read, past the file's end, yields 0. Callers that require tronco > 1 then reject it.
    return bytes.size() == 4 ? qFromBigEndian<quint32>(bytes.constData()) : 0;
}

void escreverNumero(const QString &caminho, qint64 posicao, quint32 numero)
{
    // Big-endian, as SQLite stores its header and freelist integers.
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
    // Byte 0 of a page header is 0x05 for an interior table page and 0x02 for an interior index
    // page. Bytes 8 to 11 of an interior page hold its right-most child pointer. A leaf root, or a
    // header that could not be read, gives the root itself.
    const bool interior = cabecalho.size() == 12 && (cabecalho.at(0) == 0x05 || cabecalho.at(0) == 0x02);
    return interior ? qFromBigEndian<quint32>(cabecalho.constData() + 8) : raiz;
}
} // namespace

bool vender(BdTeste &bd, int n)
{
    // Each sale opens an account on terminal 1, fills it with the fixed order and total, then
    // registers it. The first failing step makes the whole call return false.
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

bool LojaComBackup::preparar(int lastroMb)
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    // Inserts lastroMb * 256 rows of 4000 random bytes each, so 2 gives 512 rows, about 2 MB.
    if (lastroMb > 0) {
        bd.exec("CREATE TABLE lastro (b BLOB)");
        bd.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO lastro SELECT randomblob(4000) FROM n")
                    .arg(lastroMb * 256));
    }
    QString backup, erro;
    // Two sales, the backup, then five more sales: the backup holds 2 sales and the store holds 7.
    if (!vender(bd, 2) || !bd.db()->fazerBackupManual("fecho", backup, erro) || !vender(bd, 5))
        return false;
    // QFile::copy does not overwrite an existing file, so a second preparar on the same object
    // returns false.
    bd.db()->desligar();
    return QFile::copy(bd.caminho(), base()) && QFile::copy(backup, this->backup());
}

void TesteComLoja::initTestCase()
{
    // The clock is held a minute early while the shop is built. init then holds it at INSTANTE for
    // each test, and cleanup releases it.
    Relogio::fixar(INSTANTE.addSecs(-60));
    QVERIFY(m_loja.preparar());
    Relogio::libertar();
}

void TesteComLoja::init()
{
    Relogio::fixar(INSTANTE);
}

void TesteComLoja::cleanup()
{
    Relogio::libertar();
}

QString motivoDoUso(const QString &erro, const QString &caminho)
{
    // Renders the refusal with the marker \x01 as its reason and splits at the marker, giving the
    // fixed text before and after the reason. The result is empty when the template does not split
    // in two or when erro does not start and end with those parts.
    const QStringList emVolta = t("erro.backup_base_em_uso", {{"caminho", caminho}, {"motivo", "\x01"}}).split('\x01');
    if (emVolta.size() != 2 || !erro.startsWith(emVolta.first()) || !erro.endsWith(emVolta.last()))
        return {};
    // For example, an erro of 30 characters with a 10-character prefix and a 5-character suffix
    // yields 15 characters starting at index 10.
    return erro.mid(emVolta.first().size(), erro.size() - emVolta.first().size() - emVolta.last().size());
}

bool aDormir(qint64 id)
{
    // On Linux, the first field of this file is the number of the system call the task is blocked
    // in. A running task writes "running", which toLong turns into 0, so it counts as awake.
    QFile f(QStringLiteral("/proc/%1/syscall").arg(id));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const long chamada = f.readAll().split(' ').value(0).toLong();
    return chamada == SYS_nanosleep || chamada == SYS_clock_nanosleep;
}

void executarEm(const QString &caminho, const QStringList &instrucoes)
{
    // The UUID name keeps this connection apart from the store's and from any other. The inner
    // scope destroys db before removeDatabase runs.
    const QString nome = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nome);
        db.setDatabaseName(caminho);
        // The first failing statement fails the test and stops the ones after it.
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        for (const QString &sql : instrucoes) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + " : " + sql));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

QVariant lerEm(const QString &caminho, const QString &sql, bool soLeitura)
{
    const QString nome = QUuid::createUuid().toString();
    QVariant valor;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nome);
        db.setDatabaseName(caminho);
        if (soLeitura)
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
        // When opening, executing or fetching a row fails, valor stays an invalid QVariant.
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

QString verificacaoInteira(const QString &caminho)
{
    // Opened read-write so that the check covers the CHECK constraints. An invalid result means
    // the file could not be opened or queried.
    const QVariant resultado = lerEm(caminho, "PRAGMA integrity_check", false);
    return resultado.isValid() ? resultado.toString() : QStringLiteral("(não correu)");
}

bool soDoDono(const QString &caminho)
{
    const QFile::Permissions p = QFileInfo(caminho).permissions();
    const QFile::Permissions outros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // Requires owner read and write and no group or other bits. The owner's execute bit is
    // allowed.
    return (p & QFile::ReadOwner) && (p & QFile::WriteOwner) && !(p & outros);
}

QStringList ficheirosComo(const QString &pasta, const QString &filtro)
{
    return QDir(pasta).entryList({filtro}, QDir::Files);
}

QStringList todosOsFicheiros(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void danificarDocumentos(BdTeste &bd)
{
    bd.exec("BEGIN");
    // Inserts 399 documents numbered 1 to 399, each with a 200-character note, in one transaction.
    // That is enough for the file to pass the 20 pages checked below.
    for (int i = 1; i < 400; ++i)
        DocsTeste::inserirDoc(bd, {{"numero", i}, {"obs", QString(200, QChar('x'))}});
    bd.exec("COMMIT");
    bd.db()->desligar();
    {
        QFile f(bd.caminho());
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 pagina = 4096;
        QVERIFY(f.size() > 20 * pagina);
        // Overwrites the next-to-last page with 0xff bytes and leaves the file's length unchanged.
        f.seek(f.size() - 2 * pagina); // far from the configuration, created first
        f.write(QByteArray(pagina, '\xff'));
    }
    // Reconnecting makes the store read the damaged bytes from disk.
    QVERIFY(bd.religar());
}

void lastrar(BdTeste &bd)
{
    // Splitting on "; " gives the two statements of SQL_LASTRO: the CREATE and the recursive
    // INSERT of 3000 blobs.
    for (const QString &sql : SQL_LASTRO.split("; "))
        bd.exec(sql);
}

QByteArray lerBytes(const QString &caminho, qint64 posicao, qint64 n)
{
    QFile f(caminho);
    // An unopenable file or a failed seek gives an empty array. Near the end of the file, read may
    // return fewer than n bytes.
    if (!f.open(QIODevice::ReadOnly) || !f.seek(posicao))
        return {};
    return f.read(n);
}

void danificarCopia(const QString &copia, const QString &dano)
{
    const auto estragarPagina = [&](qint64 pagina) {
        // Page 1 holds the file header and the schema, so it is never overwritten and the damage
        // stays inside one tree.
        QVERIFY(pagina > 1);
        escreverBytes(copia, (pagina - 1) * PAGINA, QByteArray(PAGINA, '\xff'));
    };
    // Header offset 32 holds the first freelist trunk page and offset 36 the total count of free
    // pages. On a trunk page, bytes 0 to 3 hold the next trunk, bytes 4 to 7 the count of leaves,
    // and leaf page numbers start at byte 8.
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
        // "metade" halves the file, "meia_pagina" cuts 2048 bytes and "ultima_pagina" cuts 4096.
        QVERIFY(f.resize(dano == "metade" ? f.size() / 2 : f.size() - (dano == "meia_pagina" ? PAGINA / 2 : PAGINA)));
    } else if (dano == "livres_folhas") {
        QVERIFY(tronco > 1);
        // Claims 5000 leaves, more than one 4096-byte trunk can list: (4096 - 8) / 4 = 1022.
        escreverNumero(copia, noTronco + 4, 5000);
    } else if (dano == "livres_repetida") {
        QVERIFY(tronco > 1 && lerNumero(copia, noTronco + 4) > 2);
        // The second leaf slot takes the first slot's page, so one page is listed twice. This
        // needs more than 2 leaves.
        escreverNumero(copia, noTronco + 12, lerNumero(copia, noTronco + 8));
    } else if (dano == "livres_na_tabela") {
        QVERIFY(tronco > 1 && lerNumero(copia, noTronco + 4) > 0);
        // The first leaf becomes a page of the docs tree, so a page in use is listed as free.
        escreverNumero(copia, noTronco + 8, quint32(paginaDe(copia, "docs")));
    } else if (dano == "livres_cortada") {
        // The list ends after its first trunk, and the header counts only
        // what is left: every page of the rest is in no list at all.
        QVERIFY(tronco > 1 && lerNumero(copia, noTronco) > 1);
        escreverNumero(copia, noTronco, 0);
        // The count becomes the trunk plus its own leaves: 10 leaves give 11.
        escreverNumero(copia, 36, 1 + lerNumero(copia, noTronco + 4));
    } else if (dano == "pagina_a_mais") {
        QFile f(copia);
        // Appends one page past those the rest of the file accounts for.
        QVERIFY(f.resize(f.size() + PAGINA));
    } else if (dano == "livres_a_mais") {
        // The header now claims one more free page than the list holds.
        escreverNumero(copia, 36, lerNumero(copia, 36) + 1);
    } else if (dano == "livres_tronco") {
        QVERIFY(tronco > 1);
        // Points the trunk at page 0x7fffffff, past the end of any file these tests build.
        escreverNumero(copia, 32, 0x7fffffff);
    } else if (dano == "livres_contagem") {
        QVERIFY(lerNumero(copia, 36) > 0);
        // The header now claims one free page fewer than the list holds.
        escreverNumero(copia, 36, lerNumero(copia, 36) - 1);
    } else {
        QFAIL(qPrintable("unknown damage " + dano));
    }
}

bool textoDe(const QString &chave, const QString &texto)
{
    // Each field such as ":caminho" becomes ".+" between the escaped literal parts, and the
    // anchored pattern must match the whole text. For example, "Falhou :motivo." matches "Falhou
    // disco cheio.".
    static const QRegularExpression campo(":[A-Za-z_][A-Za-z0-9_]*");
    const QStringList partes = t(chave).split(campo);
    QStringList escapadas;
    for (const QString &parte : partes)
        escapadas << QRegularExpression::escape(parte);
    return QRegularExpression(QRegularExpression::anchoredPattern(escapadas.join(".+"))).match(texto).hasMatch();
}

bool copiar(BdTeste &bd, int operacao, const QString &backup, QString &caminho, QString &erro)
{
    switch (operacao) {
    case Manual:
        // The manual and automatic backups report the new copy's path in caminho. Any other value
        // restores `backup` over the store, and caminho is set to the store's own path.
        return bd.db()->fazerBackupManual("fecho", caminho, erro);
    case Automatica:
        return bd.db()->fazerBackupAntesDeTrocarLoja(caminho, erro);
    default:
        caminho = bd.caminho();
        return bd.db()->reporBackup(backup, erro);
    }
}

void falharNosPassos(OperacoesFicheiroRegistadas &operacoes, const QString &falha)
{
    for (const QString &f : falha.split('|', Qt::SkipEmptyParts)) {
        // Each piece reads "tipo:padrão após passo". The type ends at the first ':' and the
        // pattern runs to " após ". For example, "renomear:*.sqlite após sync" calls
        // falharEm("renomear", "*.sqlite", "sync"). A piece without " após " passes an empty step.
        const QString passo = f.section(" após ", 0, 0);
        operacoes.falharEm(passo.section(':', 0, 0), passo.section(':', 1), f.section(" após ", 1));
    }
}

OutroPrograma::OutroPrograma(const QString &caminho, const QString &instrucoes, Tipo tipo, bool espera)
{
    QByteArray guiao;
    if (tipo == Shell) {
        // "-init /dev/null" keeps any personal start-up file from running, and "-bail" stops the
        // shell at its first error.
        m_processo.start("sqlite3", {"-init", "/dev/null", "-batch", "-bail", caminho});
        // ".timeout 5000" gives the shell a 5-second busy wait only when `espera` is set. ".print
        // entrou" marks that it has opened the file.
        guiao = QByteArray(espera ? ".timeout 5000\n" : "") + ".print entrou\n";
    } else {
        m_processo.start("python3", {"-c", PROGRAMA_PYTHON, caminho, espera ? "5" : "0"});
    }
    for (const QString &sql : instrucoes.split(';', Qt::SkipEmptyParts)) {
        if (!sql.trimmed().isEmpty())
            guiao += sql.trimmed().toUtf8() + ";\n";
    }
    // "pronto" is printed only after every earlier statement has run. Standard input stays open,
    // so the process keeps whatever it holds until largar closes it.
    m_processo.write(guiao + "SELECT 'pronto';\n");
    while (!assentou())
        m_processo.waitForReadyRead(10);
}

QStringList OutroPrograma::gravadas() const
{
    QStringList nomes;
    for (const QByteArray &linha : m_saida.split('\n')) {
        if (linha.startsWith("gravada:"))
            nomes << QString::fromUtf8(linha.mid(8));
    }
    return nomes;
}

bool OutroPrograma::aEsperar()
{
    // waitForFinished(0) lets QProcess notice an exit without blocking.
    const bool acabou = m_processo.state() != QProcess::Running || m_processo.waitForFinished(0);
    ler();
    return !acabou && !pronto() && m_erro.isEmpty();
}

void OutroPrograma::largar()
{
    if (m_processo.state() == QProcess::NotRunning)
        return;
    // Closing standard input ends both scripts' input, so each one exits.
    m_processo.closeWriteChannel();
    QElapsedTimer aEsperar;
    // The timer runs only while every poll finds the child asleep, and any waking poll resets it.
    // A kill therefore follows about one second of unbroken sleep.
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

void OutroPrograma::ler()
{
    m_saida += m_processo.readAllStandardOutput();
    // Standard error is trimmed on each read and appended with no separator between reads.
    m_erro += QString::fromUtf8(m_processo.readAllStandardError()).trimmed();
}

bool OutroPrograma::assentou()
{
    ler();
    // "entrou" followed by sleeping means the child opened the file and now sits in a lock wait,
    // so the constructor returns while it waits.
    return pronto() || m_processo.state() == QProcess::NotRunning
           || (m_saida.contains("entrou\n") && aDormir(m_processo.processId()));
}

bool religarForaDoWal(BdTeste &bd)
{
    bd.db()->desligar();
    // The reader switches the file to DELETE mode and keeps a read transaction open while the
    // terminal reconnects. It is let go when the function returns, after the journal mode has been
    // checked.
    OutroPrograma leitor(bd.caminho(), "PRAGMA journal_mode = DELETE; BEGIN; SELECT count(*) FROM docs;");
    return leitor.pronto() && bd.religar() && bd.valor("PRAGMA journal_mode").toString() == "delete";
}

QString ficheiroDoDescritor(int fd)
{
    // The symlink under /proc/self/fd names the file open on the descriptor. The result is empty
    // when the descriptor is not open.
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

int documentosEm(const QString &caminho)
{
    // A copy that fails the integrity check is never counted.
    if (verificacaoInteira(caminho) != QLatin1String("ok"))
        return -1;
    return lerEm(caminho, "SELECT count(*) FROM docs").toInt();
}

QStringList restosAoLado(const QString &pasta)
{
    QStringList restos;
    for (const QString &nome : todosOsFicheiros(pasta))
        if (nome.endsWith("-journal") || nome.contains(".repor_") || nome.contains(CopiaBaseDados::SUFIXO_PARCIAL))
            restos << nome;
    return restos;
}

namespace {
// Documents numbered twice in one series: a restore answered as failed
// whose store took the backup would number from the backup's last.
const char *const NUMEROS_REPETIDOS =
    "SELECT count(*) FROM (SELECT 1 FROM docs GROUP BY tipo_doc, posto, numero HAVING count(*) > 1)";

void conferirAResposta(BdTeste &bd, bool ok, const QString &texto, const QByteArray &onde, Resposta &resposta)
{
    QVERIFY2(bd.db()->isConectado(), onde.constData());
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    if (ok) {
        resposta = RespostaFeita;
        // Done: the backup's 2 documents are in the store, sync is blocked for "backup", and
        // exactly one kept copy exists, named after CARIMBO, holding the 7 documents whole.
        QVERIFY2(texto.isEmpty() && !bd.db()->reposicaoIncerta(), onde.constData());
        QVERIFY2(bd.contar("docs") == 2, onde.constData());
        QVERIFY2(bd.db()->configStr("sync_bloqueado") == "1", onde.constData());
        QVERIFY2(bd.db()->configStr("sync_bloqueado_motivo") == "backup", onde.constData());
        QVERIFY2(ficheirosComo(bd.pasta(), "*.bak_*") == QStringList{QFileInfo(anterior).fileName()}, onde.constData());
        QVERIFY2(documentosEm(anterior) == 7, onde.constData());
    } else if (bd.db()->reposicaoIncerta()) {
        resposta = RespostaIncerta;
        // Uncertain: the message ends by naming the kept copy. After a restart the store may hold
        // either set of documents.
        QVERIFY2(texto.endsWith(t("erro.backup_reposicao_incerta", {{"anterior", anterior}})), onde.constData());
        QVERIFY2(documentosEm(anterior) == 7, onde.constData());
        QVERIFY2(bd.religar(), onde.constData()); // the terminal starts again
        const int docs = bd.contar("docs");
        QVERIFY2(docs == 2 || docs == 7, onde.constData());
    } else {
        resposta = RespostaFalhada;
        // Failed: there is a message, the store keeps its 7 documents, sync is not blocked and no
        // copy is kept.
        QVERIFY2(!texto.isEmpty(), onde.constData());
        QVERIFY2(bd.contar("docs") == 7, onde.constData());
        QVERIFY2(bd.db()->configStr("sync_bloqueado") != "1", onde.constData());
        QVERIFY2(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty(), onde.constData());
    }
    const QStringList restos = restosAoLado(bd.pasta());
    QVERIFY2(restos.isEmpty(), (onde + " left " + restos.join(", ").toUtf8()).constData());
    QVERIFY2(bd.valor("PRAGMA integrity_check").toString() == "ok", onde.constData());
    // Two more sales must not repeat a number, whichever documents the store now holds.
    QVERIFY2(vender(bd, 2), onde.constData());
    QVERIFY2(bd.valor(NUMEROS_REPETIDOS).toInt() == 0, onde.constData());
    QVERIFY2(bd.valor("PRAGMA journal_mode").toString() == "wal", onde.constData());
    QVERIFY2(QFileInfo::exists(bd.caminho() + "-wal"), onde.constData());
    const int docs = bd.contar("docs");
    // Reconnecting must keep the same count and write-ahead logging.
    QVERIFY2(bd.religar(), onde.constData());
    QVERIFY2(bd.contar("docs") == docs, onde.constData());
    QVERIFY2(bd.valor("PRAGMA journal_mode").toString() == "wal", onde.constData());
}
} // namespace

void conferirResposta(BdTeste &bd, bool ok, const QString &texto, const QByteArray &onde, int (&respostas)[3])
{
    // Initialised so that resposta is defined even when a check returns early; such a call is not
    // counted anyway.
    Resposta resposta = RespostaFalhada;
    conferirAResposta(bd, ok, texto, onde, resposta);
    if (!QTest::currentTestFailed())
        ++respostas[resposta];
}
} // namespace CopiasTeste
