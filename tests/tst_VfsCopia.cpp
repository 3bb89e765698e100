#include "CopiasTeste.h"
#include "EscritasDoProcesso.h"
#include "VfsCopia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cerrno>

// The layer that copies a store gathers a database file's writes and makes
// them later: a run it held back that then fails was already answered
// written, so the file keeps that error for every later call.
class TesteVfsCopia : public QObject
{
    Q_OBJECT
private slots:
    void escritaRetidaQueFalhaFicaNoFicheiro_data();
    void escritaRetidaQueFalhaFicaNoFicheiro();
};

void TesteVfsCopia::escritaRetidaQueFalhaFicaNoFicheiro_data()
{
    QTest::addColumn<QString>("chamada");
    for (const char *chamada : {"write", "read", "sync", "size", "truncate", "lock", "unlock", "file control", "close"})
        QTest::newRow(chamada) << chamada;
}

void TesteVfsCopia::escritaRetidaQueFalhaFicaNoFicheiro()
{
    QFETCH(QString, chamada);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("copia.sqlite");
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             VfsCopia::nome()),
             SQLITE_OK);
    const auto fechar = qScopeGuard([&] { sqlite3_close_v2(db); });
    QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; CREATE TABLE t (x)", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    sqlite3_file *ficheiro = nullptr;
    QCOMPARE(sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &ficheiro), SQLITE_OK);
    QVERIFY(ficheiro && ficheiro->pMethods);
    const sqlite3_io_methods &m = *ficheiro->pMethods;
    const QByteArray pagina(4096, 'v');
    QCOMPARE(m.xWrite(ficheiro, pagina.constData(), int(pagina.size()), 4096), SQLITE_OK); // held back

    // The disk refuses the run when it is written out, then works again.
    const QString dentro = QDir(pasta.path()).canonicalPath() + QLatin1Char('/');
    QVERIFY(EscritasDoProcesso::desviar([&](int fd, const std::function<ssize_t()> &real) {
        if (!CopiasTeste::ficheiroDoDescritor(fd).startsWith(dentro))
            return real();
        errno = EIO;
        return ssize_t(-1);
    }));
    const int falha = m.xSync(ficheiro, SQLITE_SYNC_NORMAL);
    EscritasDoProcesso::desviar({});
    QCOMPARE(falha & 0xff, SQLITE_IOERR);

    char lido[16];
    sqlite3_int64 tamanho = 0;
    int rc = SQLITE_OK;
    if (chamada == "write")
        rc = m.xWrite(ficheiro, pagina.constData(), int(pagina.size()), 8192);
    else if (chamada == "read")
        rc = m.xRead(ficheiro, lido, sizeof lido, 0);
    else if (chamada == "sync")
        rc = m.xSync(ficheiro, SQLITE_SYNC_NORMAL);
    else if (chamada == "size")
        rc = m.xFileSize(ficheiro, &tamanho);
    else if (chamada == "truncate")
        rc = m.xTruncate(ficheiro, 4096);
    else if (chamada == "lock")
        rc = m.xLock(ficheiro, SQLITE_LOCK_SHARED);
    else if (chamada == "unlock")
        rc = m.xUnlock(ficheiro, SQLITE_LOCK_NONE);
    else if (chamada == "file control")
        rc = VfsCopia::descarregar(db);
    else {
        // Closed by hand: the connection must not close it again.
        rc = m.xClose(ficheiro);
        ficheiro->pMethods = nullptr;
    }
    QCOMPARE(rc, falha);
}

QTEST_MAIN(TesteVfsCopia)
#include "tst_VfsCopia.moc"
