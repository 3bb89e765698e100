#include "BdTeste.h"
#include "CapturaLog.h"
#include "CopiaBaseDados.h"
#include "CopiasTeste.h"
#include "DocsTeste.h"
#include "I18n.h"
#include "OperacoesFicheiroRegistadas.h"
#include "Relogio.h"
#include "VfsCopia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>
#include <memory>
#include <sched.h>
#include <sys/resource.h>

using namespace CopiasTeste;

namespace {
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
}

class TesteCopiasSeguranca : public QObject
{
    Q_OBJECT
private slots:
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
    // Only a copy made on a connection is held against the database itself.
    QCOMPARE(copia->danoSoNaCopia(), daLigacao && r == CopiaBaseDados::Resultado::Danificada);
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
