/*
 * Checks how DatabaseManager opens a SQLite file. A new file ends in WAL mode with a 5000 ms busy
 * timeout and foreign keys off, and connecting twice leaves a single named connection. Files that
 * cannot be opened are refused, with the reason in ultimoErro and in the log, and their bytes are
 * left untouched. configuracaoDanificada builds a small database through its own connection and
 * then overwrites six bytes at offset 4096 + 8, so the schema opens but the config table fails its
 * check.
 */
#include "BdTeste.h"
#include "CapturaLog.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A file whose configuration table has the offsets of its rows overwritten.
QByteArray configuracaoDanificada()
{
    // QTemporaryDir deletes the file when the function returns, so the bytes are read before then.
    QTemporaryDir dir;
    const QString caminho = dir.filePath("c.sqlite");
    {
        // The inner block destroys every QSqlDatabase handle before removeDatabase; a handle still
        // alive would make Qt warn that the connection is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "danificar");
        db.setDatabaseName(caminho);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec("CREATE TABLE config (chave TEXT PRIMARY KEY, valor TEXT)");
            q.exec("INSERT INTO config VALUES ('a', '1'), ('b', '2')");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("danificar");
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // A file shorter than two 4096-byte pages is returned unchanged.
    if (bytes.size() >= 2 * 4096)
        bytes.replace(4096 + 8, 6, QByteArray("\0\0\0\0\xff\xff", 6)); // the root page's cell offsets
    return bytes;
}
} // namespace

class TesteDatabaseManager : public QObject
{
    Q_OBJECT
private slots:
    void abreFicheiroNovoEmWal();
    void ligarDuasVezesDeixaUmaLigacao();
    void falhasDeAbertura_data();
    void falhasDeAbertura();
    void executarRegistaErro();
    void ficheiroSoDoDono();
};

void TesteDatabaseManager::abreFicheiroNovoEmWal()
{
    BdTeste bd;
    QVERIFY(QFileInfo::exists(bd.caminho()));
    QVERIFY(QFileInfo::exists(bd.caminho() + "-wal"));
    QVERIFY(QFileInfo::exists(bd.caminho() + "-shm"));
    // These values are set by the manager when it opens the file.
    QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("wal"));
    QCOMPARE(bd.valor("PRAGMA busy_timeout").toInt(), 5000);
    QCOMPARE(bd.valor("PRAGMA foreign_keys").toInt(), 0);
    QCOMPARE(bd.db()->caminhoFicheiroDb(), bd.caminho());
    QVERIFY(bd.db()->isConectado());
}

void TesteDatabaseManager::ligarDuasVezesDeixaUmaLigacao()
{
    BdTeste bd;
    QVERIFY(bd.db()->conectarSqlite(bd.caminho()));
    // A second conectarSqlite reuses "pos_connection" rather than adding another connection name.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{"pos_connection"});
    QVERIFY(bd.db()->isConectado());
}

void TesteDatabaseManager::falhasDeAbertura_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<bool>("pastaExiste");
    QTest::addColumn<QString>("motivo"); // the reason given, as a pattern; not looked at when empty
    QTest::newRow("pasta inexistente") << QByteArray() << false << QString();
    QTest::newRow("lixo") << QByteArray("isto nao e uma base de dados sqlite, apenas texto qualquer").repeated(100) << true
                          << "file is not a database";
    QByteArray cabecalho("SQLite format 3");
    cabecalho.append('\0');
    // Only the magic string followed by 84 bytes; the empty motivo means any reason is accepted.
    QTest::newRow("truncado") << (cabecalho + QByteArray(84, '\x01')) << true << QString();
    // The schema reads, the configuration does not: the first problem SQLite
    // finds in it, under the name of its check.
    QTest::newRow("configuração danificada") << configuracaoDanificada() << true
                                             << "quick_check\\(config\\): On tree page 2 cell \\d+: .+";
}

void TesteDatabaseManager::falhasDeAbertura()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(bool, pastaExiste);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    // The missing "falta" folder makes the open fail; nothing is written there because conteudo is
    // empty.
    const QString caminho = dir.filePath(pastaExiste ? "loja.sqlite" : "falta/loja.sqlite");
    if (!conteudo.isEmpty()) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    CapturaLog log;
    DatabaseManager db;
    // caminhoFicheiroDb keeps the requested path even after a failure.
    QVERIFY(!db.conectarSqlite(caminho));
    QVERIFY(!db.ultimoErro().isEmpty());
    QVERIFY(log.contem("DB: Erro ao ligar (SQLite): " + db.ultimoErro()));
    if (!motivo.isEmpty())
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(motivo)).match(db.ultimoErro()).hasMatch(),
                 qPrintable(db.ultimoErro()));
    QCOMPARE(db.caminhoFicheiroDb(), caminho);
    if (!conteudo.isEmpty()) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), conteudo); // never provisioned over
    }
}

void TesteDatabaseManager::executarRegistaErro()
{
    BdTeste bd;
    CapturaLog log;
    QSqlQuery q(bd.sql());
    const QString sql = "SELECT * FROM tabela_que_nao_existe";
    // On failure executar copies the query's lastError text into ultimoErro and logs a warning
    // that includes the SQL.
    QVERIFY(!bd.db()->executar(q, sql));
    QCOMPARE(bd.db()->ultimoErro(), q.lastError().text());
    QVERIFY(bd.db()->ultimoErro().contains("tabela_que_nao_existe"));
    QCOMPARE(log.linhas(QtWarningMsg).last(), "DB Query erro: " + bd.db()->ultimoErro() + "\nSQL: " + sql);
    // The same query object still succeeds afterwards.
    QVERIFY(bd.db()->executar(q, "SELECT 1"));
}

void TesteDatabaseManager::ficheiroSoDoDono()
{
    BdTeste bd;
    // The owner can read and write the file; group and others get neither read nor write.
    const auto perms = QFileInfo(bd.caminho()).permissions();
    QVERIFY(perms.testFlag(QFile::ReadOwner) && perms.testFlag(QFile::WriteOwner));
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
}

QTEST_GUILESS_MAIN(TesteDatabaseManager)
#include "tst_DatabaseManager.moc"
