#include "BdTeste.h"
#include "CopiasTeste.h"
#include "FluxosDoProcesso.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LojaDeVendas.h"
#include "MemoriaDoSistema.h"
#include "OperacoesFicheiro.h"
#include "Relogio.h"
#include "SubstituicaoConteudo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <map>
#include <memory>

// The test counts the flushes made on its folder and fails one of them with
// EIO, as a failing SD card or USB disk reports a write-back it lost. A
// failed flush flushes nothing; what was written stays in the system's
// cache, so a commit whose last flush failed may still have gone through.
namespace {
QMutex g_trinco;
int g_fluxos = 0;
QStringList g_ficheiros; // the file of each flush counted, in order
} // namespace

using namespace CopiasTeste;

namespace {
// Counts the flushes made on `pasta` for as long as it lives, failing the
// `falharNo`-th (from 1; 0 fails none) of files whose name holds `alvo`, and
// with `emDiante` every flush after it too, as a disk that stopped working.
class FluxosVigiados
{
public:
    explicit FluxosVigiados(const QString &pasta, int falharNo = 0, const QString &alvo = QString(),
                            bool emDiante = false)
    {
        {
            QMutexLocker trinco(&g_trinco);
            g_ficheiros.clear();
            g_fluxos = 0;
        }
        const QString dentro = QDir(pasta).canonicalPath() + QLatin1Char('/');
        FluxosDoProcesso::desviar([=](int fd, const std::function<int()> &real) {
            const QString ficheiro = ficheiroDoDescritor(fd);
            if (!ficheiro.startsWith(dentro))
                return real();
            QMutexLocker trinco(&g_trinco);
            g_ficheiros << ficheiro;
            if (!QFileInfo(ficheiro).fileName().contains(alvo))
                return real();
            const int n = ++g_fluxos;
            if (falharNo > 0 && (n == falharNo || (emDiante && n >= falharNo))) {
                errno = EIO;
                return -1;
            }
            trinco.unlock();
            return real();
        });
    }
    ~FluxosVigiados() { FluxosDoProcesso::desviar({}); }
    FluxosVigiados(const FluxosVigiados &) = delete;
    FluxosVigiados &operator=(const FluxosVigiados &) = delete;

    int contados() const
    {
        QMutexLocker trinco(&g_trinco);
        return g_fluxos;
    }
    QStringList ficheiros() const
    {
        QMutexLocker trinco(&g_trinco);
        return g_ficheiros;
    }
};

// The free space the restore is told its disk has.
class DiscoComEspaco : public OperacoesFicheiro
{
public:
    explicit DiscoComEspaco(qint64 livre) : m_livre(livre) { OperacoesFicheiro::usar(this); }
    ~DiscoComEspaco() override { OperacoesFicheiro::usar(nullptr); }
    DiscoComEspaco(const DiscoComEspaco &) = delete;
    DiscoComEspaco &operator=(const DiscoComEspaco &) = delete;
    qint64 espacoLivre(const QString &) override { return m_livre; }

private:
    qint64 m_livre;
};

} // namespace

class TesteReposicaoDisco : public TesteComLoja
{
    Q_OBJECT
private slots:
    void cadaFluxoFalhadoDizOQueABaseTem_data();
    void cadaFluxoFalhadoDizOQueABaseTem();
    void semEspacoRecusadaAntesDeTocar_data();
    void semEspacoRecusadaAntesDeTocar();
    void espacoAoLimiar_data();
    void espacoAoLimiar();
    void backupNoutraCodificacao_data();
    void backupNoutraCodificacao();
    void fluxosPoucosAoCrescer();
    void memoriaDevolvidaDepoisDaReposicao();
    void cacheDaSubstituicaoAMedidaDoBackup_data();
    void cacheDaSubstituicaoAMedidaDoBackup();
    void segundaReposicaoFalhadaSobreAPrimeira();
    void falhadaSobreBaseQueODiscoDanificou();
    void incertaFechaOTerminal();
    void falhaDeCopiaNaLinguaAtual_data();
    void falhaDeCopiaNaLinguaAtual();

private:
    // A shop whose store and backup hold `lastroMb` megabytes more, built
    // once for the tests that ask for it.
    const LojaComBackup *lojaCom(int lastroMb);

    std::map<int, std::unique_ptr<LojaComBackup>> m_lojasGrandes;
};

const LojaComBackup *TesteReposicaoDisco::lojaCom(int lastroMb)
{
    std::unique_ptr<LojaComBackup> &loja = m_lojasGrandes[lastroMb];
    if (!loja) {
        Relogio::fixar(INSTANTE.addSecs(-60));
        loja = std::make_unique<LojaComBackup>();
        const bool pronta = loja->preparar(lastroMb);
        Relogio::fixar(INSTANTE);
        if (!pronta)
            loja.reset();
    }
    return loja.get();
}

void TesteReposicaoDisco::cadaFluxoFalhadoDizOQueABaseTem_data()
{
    QTest::addColumn<bool>("emDiante");
    QTest::newRow("one flush fails") << false;
    QTest::newRow("the disk fails from that flush until the restore answers") << true;
}

// Every flush a restore makes fails in turn, the store's own commit among
// them: whatever the restore answers is what the store then holds, and once
// the disk works again the terminal sells on.
void TesteReposicaoDisco::cadaFluxoFalhadoDizOQueABaseTem()
{
    QFETCH(bool, emDiante);
    int respostas[3] = {0, 0, 0};
    for (int n = 1;; ++n) {
        BdTeste bd(m_loja.base());
        bool ok = false;
        QString erro;
        int contados = 0;
        QStringList ficheiros;
        {
            FluxosVigiados fluxos(bd.pasta(), n, QString(), emDiante);
            ok = bd.db()->reporBackup(m_loja.backup(), erro);
            contados = fluxos.contados();
            ficheiros = fluxos.ficheiros();
        }
        if (contados < n) {
            // No flush left to fail: the restore went through.
            QVERIFY2(ok, qPrintable(erro));
            break;
        }
        const QString falhado = QFileInfo(ficheiros.value(n - 1)).fileName();
        // No other program holds the store: a failed flush is the disk's.
        QVERIFY2(motivoDoUso(erro, bd.caminho()).isEmpty(), qPrintable(erro));
        conferirResposta(bd, ok, erro, QStringLiteral("flush %1 (%2): %3").arg(n).arg(falhado, erro).toUtf8(), respostas);
        if (QTest::currentTestFailed())
            return;
        // One flush that fails leaves a store SQLite can read.
        QVERIFY(emDiante || !bd.db()->reposicaoIncerta());
    }
    // Both ends were met: a flush that failed before the commit stood, and
    // one that failed after.
    QVERIFY2(respostas[RespostaFeita] > 0 && respostas[RespostaFalhada] > 0,
             qPrintable(QStringLiteral("%1 done, %2 failed").arg(respostas[RespostaFeita]).arg(respostas[RespostaFalhada])));
}

void TesteReposicaoDisco::semEspacoRecusadaAntesDeTocar_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<qint64>("livre"); // -2: twice the store
    QTest::addColumn<QString>("livreLido"); // the free room as the refusal reads it; empty: not looked at
    QTest::addColumn<QString>("separador"); // the language's decimal separator
    QTest::newRow("nothing free") << "pt" << qint64(0) << QString("0\u00a0kB") << ",";
    QTest::newRow("some room, pt") << "pt" << qint64(123456) << QString("123,5\u00a0kB") << ",";
    QTest::newRow("some room, en") << "en" << qint64(123456) << QString("123.5\u00a0kB") << ".";
    QTest::newRow("some room, nl") << "nl" << qint64(123456) << QString("123,5\u00a0kB") << ",";
    QTest::newRow("twice the store") << "pt" << qint64(-2) << QString() << ",";
}

// A disk without room for what a restore writes beside the store refuses
// it before a byte is written, naming the disk's room, not another program:
// in decimal units as the manager's file manager shows them, at most one
// decimal, in the language's number format.
void TesteReposicaoDisco::semEspacoRecusadaAntesDeTocar()
{
    QFETCH(QString, lingua);
    QFETCH(qint64, livre);
    QFETCH(QString, livreLido);
    QFETCH(QString, separador);
    BdTeste bd(m_loja.base());
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    if (livre < 0)
        livre = -livre * QFileInfo(bd.caminho()).size();
    const QStringList antes = todosOsFicheiros(bd.pasta());
    QString erro;
    {
        DiscoComEspaco disco(livre);
        FluxosVigiados fluxos(bd.pasta());
        QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
        QCOMPARE(fluxos.contados(), 0);
    }
    const QString pasta = QFileInfo(bd.caminho()).absolutePath();
    const QString esperado = t("erro.backup_sem_espaco", {{"pasta", pasta}, {"precisa", "§"}, {"livre", "¤"}});
    const QString antesDoPreciso = esperado.section("§", 0, 0);
    const QString entreOsDois = esperado.section("§", 1).section("¤", 0, 0);
    const QString depoisDoLivre = esperado.section("¤", 1);
    QVERIFY2(erro.startsWith(antesDoPreciso) && erro.endsWith(depoisDoLivre), qPrintable(erro));
    const QStringList tamanhos =
        erro.mid(antesDoPreciso.size(), erro.size() - antesDoPreciso.size() - depoisDoLivre.size()).split(entreOsDois);
    QCOMPARE(tamanhos.size(), 2);
    const QRegularExpression tamanho(QStringLiteral("^[0-9]+(\\%1[0-9])?\u00a0(kB|MB)$").arg(separador));
    QVERIFY2(tamanho.match(tamanhos[0]).hasMatch() && tamanho.match(tamanhos[1]).hasMatch(), qPrintable(erro));
    if (!livreLido.isEmpty())
        QCOMPARE(tamanhos[1], livreLido);
    QCOMPARE(todosOsFicheiros(bd.pasta()), antes);
    QCOMPARE(bd.contar("docs"), 7);
    QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("wal"));
    QVERIFY(vender(bd, 1));
    if (lingua != "pt") {
        I18n::definirIdiomaGlobal(bd.db(), "pt");
        QVERIFY2(!erro.startsWith(t("erro.backup_sem_espaco", {{"pasta", pasta}}).section(pasta, 0, 0)),
                 qPrintable("the same in Portuguese: " + erro));
    }
    // With the room it needs, the same restore goes through.
    DiscoComEspaco disco(qint64(4) * QFileInfo(bd.caminho()).size() + 4 * 4096);
    QVERIFY2(bd.db()->reporBackup(m_loja.backup(), erro), qPrintable(erro));
    QCOMPARE(bd.contar("docs"), 2);
}

void TesteReposicaoDisco::espacoAoLimiar_data()
{
    QTest::addColumn<qint64>("pagina"); // the store's page size
    QTest::newRow("4 KiB pages") << qint64(4096);
    QTest::newRow("512-byte pages") << qint64(512);
    QTest::newRow("64 KiB pages") << qint64(65536);
}

// The room a restore needs, to the byte: the kept copy of the store, the
// checked copy of the backup, the journal of every page of the store (its
// 4 KiB header, then each page with 8 bytes of its own, pages of the size
// the store has) and a hundredth more. A byte less is refused before
// anything is touched; that much lets the restore through.
void TesteReposicaoDisco::espacoAoLimiar()
{
    QFETCH(qint64, pagina);
    QTemporaryDir pasta;
    QString semente = m_loja.base();
    if (pagina != 4096) {
        semente = pasta.filePath("loja.sqlite");
        QVERIFY(QFile::copy(m_loja.base(), semente));
        executarEm(semente, {"PRAGMA journal_mode = DELETE", QStringLiteral("PRAGMA page_size = %1").arg(pagina), "VACUUM"});
    }
    BdTeste bd(semente);
    const qint64 base = QFileInfo(bd.caminho()).size() + QFileInfo(bd.caminho() + "-wal").size();
    const qint64 backup = QFileInfo(m_loja.backup()).size();
    QCOMPARE(bd.valor("PRAGMA page_size").toLongLong(), pagina);
    const qint64 diario = 4096 + (base + pagina - 1) / pagina * (pagina + 8);
    const qint64 escrito = base + backup + diario + qMax<qint64>(0, backup - base);
    const qint64 limiar = escrito + escrito / 100;
    const QStringList antes = todosOsFicheiros(bd.pasta());
    QString erro;
    {
        DiscoComEspaco disco(limiar - 1);
        FluxosVigiados fluxos(bd.pasta());
        QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
        QCOMPARE(fluxos.contados(), 0);
    }
    QVERIFY2(textoDe("erro.backup_sem_espaco", erro), qPrintable(erro));
    QCOMPARE(todosOsFicheiros(bd.pasta()), antes);
    DiscoComEspaco disco(limiar);
    QVERIFY2(bd.db()->reporBackup(m_loja.backup(), erro), qPrintable(erro));
    QCOMPARE(bd.contar("docs"), 2);
}

void TesteReposicaoDisco::backupNoutraCodificacao_data()
{
    QTest::addColumn<QString>("codificacao");
    QTest::addColumn<QString>("lingua");
    QTest::newRow("UTF-16le") << "UTF-16le" << "pt";
    QTest::newRow("UTF-16be") << "UTF-16be" << "en";
    // SQLite reads a field it does not know as UTF-8, and its checks pass.
    QTest::newRow("a header that names no encoding") << "4" << "nl";
}

// A backup whose text SQLite keeps in another encoding than the store's
// could not be read by the terminal's connection once inside: it is refused
// with the file's other checks, before anything is touched, and the same
// terminal sells on.
void TesteReposicaoDisco::backupNoutraCodificacao()
{
    QFETCH(QString, codificacao);
    QFETCH(QString, lingua);
    QTemporaryDir pasta;
    const QString outra = pasta.filePath("utf16.sqlite");
    if (codificacao.startsWith("UTF")) {
        QProcess despejo;
        QProcess carga;
        despejo.setStandardOutputProcess(&carga);
        despejo.start("sqlite3", {m_loja.backup(), ".dump"});
        carga.start("sqlite3", {"-cmd", QStringLiteral("PRAGMA encoding = '%1'").arg(codificacao), outra});
        QVERIFY(despejo.waitForFinished(-1) && carga.waitForFinished(-1));
        QCOMPARE(carga.exitCode(), 0);
    } else {
        QVERIFY(QFile::copy(m_loja.backup(), outra));
        QFile ficheiro(outra);
        QVERIFY(ficheiro.open(QIODevice::ReadWrite) && ficheiro.seek(56));
        QByteArray campo(4, '\0');
        qToBigEndian<quint32>(codificacao.toUInt(), campo.data());
        QCOMPARE(ficheiro.write(campo), qint64(4));
        ficheiro.close();
        QCOMPARE(verificacaoInteira(outra), QString("ok"));
        QCOMPARE(lerEm(outra, "PRAGMA encoding").toString(), QString("UTF-8"));
    }
    QCOMPARE(QProcess::execute("sqlite3", {outra, "PRAGMA encoding"}), 0);

    BdTeste bd(m_loja.base());
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    const QStringList antes = todosOsFicheiros(bd.pasta());
    QString erro;
    QVERIFY(!bd.db()->reporBackup(outra, erro));
    QCOMPARE(erro, t("erro.backup_invalido",
                     {{"caminho", outra}, {"motivo", t("erro.backup_motivo_codificacao", {{"codificacao", codificacao}})}}));
    QCOMPARE(todosOsFicheiros(bd.pasta()), antes);
    QVERIFY(vender(bd, 1));
    QCOMPARE(bd.contar("docs"), 8);
    QVERIFY(bd.db()->abrirConta(2, LojaDeVendas::OPERADOR, QString()) > 0);
}

// The store's journal spills out of the page cache of the connection that
// replaces its content, and each spill flushes the journal: a restore of a
// store four times larger makes at most twice the flushes, and few.
void TesteReposicaoDisco::fluxosPoucosAoCrescer()
{
    int fluxos[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const LojaComBackup *loja = lojaCom(i == 0 ? 12 : 48);
        QVERIFY(loja);
        BdTeste bd(loja->base());
        QString erro;
        FluxosVigiados vigiados(bd.pasta());
        QVERIFY2(bd.db()->reporBackup(loja->backup(), erro), qPrintable(erro));
        fluxos[i] = vigiados.contados();
    }
    QVERIFY2(fluxos[1] <= 2 * fluxos[0] && fluxos[1] <= 40,
             qPrintable(QStringLiteral("%1 flushes, then %2 for 4 times the data").arg(fluxos[0]).arg(fluxos[1])));
}

namespace {
// The kernel's resident-memory lines of this process: VmRSS and its anonymous,
// file and shared parts, so a failure says which of them grew.
QList<QByteArray> linhasResidentes()
{
    QFile estado("/proc/self/status");
    if (!estado.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> linhas;
    for (const QByteArray &linha : estado.readAll().split('\n'))
        if (linha.startsWith("VmRSS:") || linha.startsWith("Rss"))
            linhas << linha.simplified();
    return linhas;
}

// The memory the process holds, in KiB, from those lines.
qint64 residente(const QList<QByteArray> &linhas)
{
    for (const QByteArray &linha : linhas)
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

// A restore of a 48 MB store leaves the terminal holding what it held
// before, within 4 MiB: the caches it filled, on threads of
// their own, go back to the system.
void TesteReposicaoDisco::memoriaDevolvidaDepoisDaReposicao()
{
    const LojaComBackup *loja = lojaCom(48);
    QVERIFY(loja);
    BdTeste bd(loja->base());
    QVERIFY(vender(bd, 1));
    const QList<QByteArray> antes = linhasResidentes();
    QVERIFY(residente(antes) > 0);
    QString erro;
    QVERIFY2(bd.db()->reporBackup(loja->backup(), erro), qPrintable(erro));
    const QList<QByteArray> depois = linhasResidentes();
    QVERIFY2(residente(depois) - residente(antes) < 4 * 1024,
             (antes.join(", ") + "; then " + depois.join(", ")).constData());
}

namespace {
// A replacement whose commit failed with an I/O error before it stood: it
// waits for the check as the real one does, lets `antes` act on the store
// through the connection that holds it, and answers the error, having
// replaced nothing.
class SubstituicaoQueFalha : public SubstituicaoConteudo
{
public:
    explicit SubstituicaoQueFalha(std::function<void(sqlite3 *)> antes = {}) : m_antes(std::move(antes)) { usar(this); }
    ~SubstituicaoQueFalha() override { usar(nullptr); }
    SubstituicaoQueFalha(const SubstituicaoQueFalha &) = delete;
    SubstituicaoQueFalha &operator=(const SubstituicaoQueFalha &) = delete;

    bool substituir(const QString &, sqlite3 *para, const std::function<bool()> &confirmar, QString &erro) override
    {
        confirmar();
        if (m_antes)
            m_antes(para);
        erro = QStringLiteral("disk I/O error");
        return false;
    }

private:
    std::function<void(sqlite3 *)> m_antes;
};

// The real replacement, with the memory that the page cache of the store's
// connection holds at the instant it asks to commit: every page of the
// backup but the last is written into that cache.
class SubstituicaoMedida : public SubstituicaoConteudo
{
public:
    SubstituicaoMedida() { usar(this); }
    ~SubstituicaoMedida() override { usar(nullptr); }
    SubstituicaoMedida(const SubstituicaoMedida &) = delete;
    SubstituicaoMedida &operator=(const SubstituicaoMedida &) = delete;

    qint64 cache() const { return m_cache; }

    bool substituir(const QString &de, sqlite3 *para, const std::function<bool()> &confirmar, QString &erro) override
    {
        return SubstituicaoConteudo::substituir(de, para, [&] {
            int usada = 0, maxima = 0;
            if (sqlite3_db_status(para, SQLITE_DBSTATUS_CACHE_USED, &usada, &maxima, 0) == SQLITE_OK)
                m_cache = usada;
            return confirmar();
        }, erro);
    }

private:
    qint64 m_cache = -1;
};

// The first number `sql` reads on `db`; -1 when it cannot.
qint64 numeroEm(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *q = nullptr;
    qint64 numero = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        numero = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    return numero;
}

// The first page of the documents' table overwritten on the disk through
// the store's own file, behind the cache of the connection `db`, which still
// holds it whole: as a failing card gives back other bytes than it took.
bool danificarDocumentosNoDisco(sqlite3 *db)
{
    const qint64 pagina = numeroEm(db, "PRAGMA page_size");
    const qint64 raiz = numeroEm(db, "SELECT rootpage FROM sqlite_master WHERE name = 'docs'");
    sqlite3_file *ficheiro = nullptr;
    if (pagina <= 0 || raiz < 2 || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &ficheiro) != SQLITE_OK
        || !ficheiro || !ficheiro->pMethods)
        return false;
    const QByteArray lixo(int(pagina), '\xff');
    return ficheiro->pMethods->xWrite(ficheiro, lixo.constData(), int(lixo.size()), (raiz - 1) * pagina) == SQLITE_OK;
}
} // namespace

namespace {
// The ballast of a backup whose every page the replacement's cache may hold
// on this machine: a restore's caches take a quarter of what the system
// gives, the replacement's half of that, and the rest of the program and
// the checks' threads need some too. 48 MB where the system gives about
// 450 MB or more.
int lastroDoBackupQueCabe()
{
    const qint64 disponivelMb = MemoriaDoSistema::disponivel() / (1024 * 1024);
    return int(qBound(qint64(0), disponivelMb / 8 - 8, qint64(48)));
}

// Smaller than this, a backup's pages fit the cache SQLite gives by default,
// and the test would not tell the replacement's cache from it.
const int LASTRO_MINIMO_MB = 12;
} // namespace

void TesteReposicaoDisco::cacheDaSubstituicaoAMedidaDoBackup_data()
{
    QTest::addColumn<int>("baseMb");   // the ballast of the store replaced
    QTest::addColumn<int>("backupMb"); // and of the backup restored
    QTest::newRow("a small backup over a store of years") << 48 << 0;
    QTest::newRow("a backup of years over a small store") << 0 << lastroDoBackupQueCabe();
}

// The connection that replaces the store holds in its page cache, when it
// commits, every page of the backup and little more (a quarter for SQLite's
// own bookkeeping of each page, and 2 MiB), whatever the store it replaces:
// a store of years read whole for its kept copy does not stay in the
// terminal's memory for a small backup, and a large backup's pages wait
// there for the commit, none spilled to the store before it.
void TesteReposicaoDisco::cacheDaSubstituicaoAMedidaDoBackup()
{
    QFETCH(int, baseMb);
    QFETCH(int, backupMb);
    if (baseMb == 0 && backupMb < LASTRO_MINIMO_MB)
        QSKIP(qPrintable(QStringLiteral("the system gives this process %1 MiB: a backup of %2 MB or more, whose "
                                        "pages a restore may hold in its cache, needs about %3 MiB")
                             .arg(MemoriaDoSistema::disponivel() / (1024 * 1024))
                             .arg(LASTRO_MINIMO_MB)
                             .arg((LASTRO_MINIMO_MB + 8) * 8)));
    const LojaComBackup *lojaDaBase = baseMb > 0 ? lojaCom(baseMb) : &m_loja;
    const LojaComBackup *lojaDoBackup = backupMb > 0 ? lojaCom(backupMb) : &m_loja;
    QVERIFY(lojaDaBase && lojaDoBackup);
    BdTeste bd(lojaDaBase->base());
    const qint64 base = QFileInfo(bd.caminho()).size();
    const qint64 backup = QFileInfo(lojaDoBackup->backup()).size();
    QString erro;
    SubstituicaoMedida medida;
    FluxosDoProcesso::desviar([](int, const std::function<int()> &) { return 0; }); // the disk is not the subject
    const auto fluxosReais = qScopeGuard([] { FluxosDoProcesso::desviar({}); });
    QVERIFY2(bd.db()->reporBackup(lojaDoBackup->backup(), erro), qPrintable(erro));
    const QByteArray medidas = QStringLiteral("%1 bytes in the cache for a backup of %2 over a store of %3")
                                   .arg(medida.cache()).arg(backup).arg(base).toUtf8();
    QVERIFY2(medida.cache() >= backup, medidas.constData());
    QVERIFY2(medida.cache() <= backup * 5 / 4 + 2 * 1024 * 1024, medidas.constData());
}

// Each restore marks its own content: a second restore whose commit failed
// over a store the first restored, and which still carries the first one's
// mark, is answered failed, with that store as it was.
void TesteReposicaoDisco::segundaReposicaoFalhadaSobreAPrimeira()
{
    BdTeste bd(m_loja.base());
    QString erro;
    QVERIFY2(bd.db()->reporBackup(m_loja.backup(), erro), qPrintable(erro));
    QVERIFY(vender(bd, 3));
    QCOMPARE(bd.contar("docs"), 5);
    const QStringList antes = todosOsFicheiros(bd.pasta());
    Relogio::fixar(INSTANTE.addSecs(60)); // its kept copy under a name of its own
    {
        SubstituicaoQueFalha falha;
        QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
    }
    QVERIFY2(!erro.isEmpty() && !bd.db()->reposicaoIncerta(), qPrintable(erro));
    QCOMPARE(bd.contar("docs"), 5);
    QCOMPARE(todosOsFicheiros(bd.pasta()), antes);
}

// The replacement fails, and the store's disk gives back a damaged page
// where the connection that held the store has it whole in its cache: the
// store is judged by what its disk holds, which SQLite's quick check finds
// damaged. The answer is that the store may hold either content, never that
// it is as it was, and the copy kept of it stays, whole.
void TesteReposicaoDisco::falhadaSobreBaseQueODiscoDanificou()
{
    BdTeste bd(m_loja.base());
    QString erro;
    bool danificada = false;
    {
        SubstituicaoQueFalha falha([&](sqlite3 *base) { danificada = danificarDocumentosNoDisco(base); });
        QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
    }
    QVERIFY(danificada);
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    QVERIFY2(bd.db()->reposicaoIncerta(), qPrintable(erro));
    QVERIFY2(erro.endsWith(t("erro.backup_reposicao_incerta", {{"anterior", anterior}})), qPrintable(erro));
    QCOMPARE(documentosEm(anterior), 7);
}

// On screen, the disk failing from each flush of a restore on until it
// answers: the terminal ends once its box is closed when the store holds the
// backup or may hold it, so that start-up reads it before any sale, and
// sells on when the restore failed with the store as it was.
void TesteReposicaoDisco::incertaFechaOTerminal()
{
    int incertas = 0;
    for (int n = 1;; ++n) {
        BdTeste bd(m_loja.base());
        GestaoWidget janela(bd.db());
        janela.atualizarPermissoes(bd.valor("SELECT id FROM utilizadores WHERE super_user = 1 LIMIT 1").toInt());
        QSignalSpy saida(&janela, &GestaoWidget::sairDaAplicacao);
        GuiaoDialogos guiao;
        guiao.clicar(t("app.sim"));
        guiao.seguinte(GuiaoDialogos::escolherFicheiro(m_loja.backup()));
        guiao.clicar(t("app.sim"));
        guiao.clicar(t("app.ok"));
        int contados = 0;
        {
            FluxosVigiados fluxos(bd.pasta(), n, QString(), true);
            janela.reporBackupClicado();
            contados = fluxos.contados();
        }
        QCOMPARE(guiao.quantos(), 4);
        const QByteArray onde = QStringLiteral("flush %1: %2").arg(n).arg(guiao.ultimo().texto).toUtf8();
        const bool feita = guiao.ultimo().texto == t("gestao.config_util_repor_ok");
        const bool incerta = guiao.ultimo().texto.contains(
            t("erro.backup_reposicao_incerta", {{"anterior", bd.caminho() + ".bak_" + CARIMBO}}));
        QVERIFY2(incerta == bd.db()->reposicaoIncerta(), onde.constData());
        QVERIFY2(saida.count() == (feita || incerta ? 1 : 0), onde.constData());
        incertas += incerta ? 1 : 0;
        if (contados < n)
            break;
    }
    QVERIFY(incertas > 0);
}

void TesteReposicaoDisco::falhaDeCopiaNaLinguaAtual_data()
{
    QTest::addColumn<QString>("lingua");
    for (const char *lingua : {"pt", "en", "nl"})
        QTest::newRow(lingua) << lingua;
}

// A copy that fails says so in the operator's language, and that the disk
// failed with what to do, the system's own words after it.
void TesteReposicaoDisco::falhaDeCopiaNaLinguaAtual()
{
    QFETCH(QString, lingua);
    BdTeste bd(m_loja.base());
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    const QString anterior = bd.caminho() + ".bak_" + CARIMBO;
    QString erro;
    {
        FluxosVigiados fluxos(bd.pasta(), 1, ".bak_");
        QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
    }
    QCOMPARE(erro, t("erro.backup_falha_copia", {{"de", bd.caminho()}, {"para", anterior}}) + QStringLiteral(": ")
                       + t("erro.disco_falhou", {{"pasta", bd.pasta()},
                                                 {"erro", QStringLiteral("%1.parcial: %2").arg(anterior, qt_error_string(EIO))}}));
    QCOMPARE(bd.contar("docs"), 7);
    if (lingua == "pt")
        return;
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    QVERIFY2(!erro.startsWith(t("erro.backup_falha_copia", {{"de", bd.caminho()}, {"para", anterior}})),
             qPrintable("the same in Portuguese: " + erro));
}

QTEST_MAIN(TesteReposicaoDisco)
#include "tst_ReposicaoDisco.moc"
