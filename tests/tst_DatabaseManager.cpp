#include "BdTeste.h"
#include "CapturaLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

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
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{"pos_connection"});
    QVERIFY(bd.db()->isConectado());
}

void TesteDatabaseManager::falhasDeAbertura_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<bool>("pastaExiste");
    QTest::newRow("pasta inexistente") << QByteArray() << false;
    QTest::newRow("lixo") << QByteArray("isto nao e uma base de dados sqlite, apenas texto qualquer").repeated(100) << true;
    QByteArray cabecalho("SQLite format 3");
    cabecalho.append('\0');
    QTest::newRow("truncado") << (cabecalho + QByteArray(84, '\x01')) << true;
}

void TesteDatabaseManager::falhasDeAbertura()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(bool, pastaExiste);
    QTemporaryDir dir;
    const QString caminho = dir.filePath(pastaExiste ? "loja.sqlite" : "falta/loja.sqlite");
    if (!conteudo.isEmpty()) {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    CapturaLog log;
    DatabaseManager db;
    QVERIFY(!db.conectarSqlite(caminho));
    QVERIFY(!db.ultimoErro().isEmpty());
    QVERIFY(log.contem("DB: Erro ao ligar (SQLite): " + db.ultimoErro()));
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
    QVERIFY(!bd.db()->executar(q, sql));
    QCOMPARE(bd.db()->ultimoErro(), q.lastError().text());
    QVERIFY(bd.db()->ultimoErro().contains("tabela_que_nao_existe"));
    QCOMPARE(log.linhas(QtWarningMsg).last(), "DB Query erro: " + bd.db()->ultimoErro() + "\nSQL: " + sql);
    QVERIFY(bd.db()->executar(q, "SELECT 1"));
}

void TesteDatabaseManager::ficheiroSoDoDono()
{
    BdTeste bd;
    const auto perms = QFileInfo(bd.caminho()).permissions();
    QVERIFY(perms.testFlag(QFile::ReadOwner) && perms.testFlag(QFile::WriteOwner));
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
}

QTEST_GUILESS_MAIN(TesteDatabaseManager)
#include "tst_DatabaseManager.moc"
