#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CapturaLog.h"
#include "CopiasTeste.h"
#include "FluxosDoProcesso.h"
#include "I18n.h"
#include "LeiturasDoProcesso.h"
#include "VarrimentoEmPartes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

// The test fails the reads of a restore one at a time, as a failing SD card
// or a USB stick pulled out does (EIO): the reads of the store, its journal,
// the copy kept of it and the checked copy of the backup, on the store's
// disk, and those of the backup on its own. SQLite reports such a read as a
// malformed file; the answer must name the disk that failed, never another
// program, and call the backup invalid only for its own content. CTest runs
// the sweep in parts side by side, each failing every read whose number,
// counted from 1, is its part (VELMORANTE_LEITURAS_PARTE, "k/n": the k-th of
// every n). The flushes are skipped: nothing here hangs on one.
namespace {
QMutex g_trinco;
int g_leituras = 0;
QStringList g_ficheiros; // the file of each read counted, in order
QString g_pastaFalhada;   // the folder whose disk failed, once it did

QString pastaDe(const QString &caminho)
{
    return QDir(QFileInfo(caminho).absolutePath()).canonicalPath();
}

// Counts the reads of files in `pastas` for as long as it lives, failing
// with EIO the `falharNo`-th and, with `emDiante`, every later read on the
// same disk (its folder), as a disk that stopped working. With `alvo`, only
// reads of files whose name matches it are counted and failed; with
// `soNoutrosFios`, only those made on other threads than this one, where a
// restore copies the backup. The index of a write-ahead log ("-shm"), which
// SQLite reaches only through a mapping whatever a program sets, is left
// out: the reads asked about are the restore's.
class LeiturasVigiadas
{
public:
    LeiturasVigiadas(const QStringList &pastas, int falharNo, bool emDiante,
                     const QRegularExpression &alvo = QRegularExpression(QStringLiteral(".")),
                     bool soNoutrosFios = false)
    {
        const Qt::HANDLE este = QThread::currentThreadId();
        {
            QMutexLocker trinco(&g_trinco);
            g_ficheiros.clear();
            g_leituras = 0;
            g_pastaFalhada.clear();
        }
        QStringList dentro;
        for (const QString &pasta : pastas)
            dentro << QDir(pasta).canonicalPath() + QLatin1Char('/');
        LeiturasDoProcesso::desviar([=](int fd, const std::function<ssize_t()> &real) {
            const QString ficheiro = CopiasTeste::ficheiroDoDescritor(fd);
            if (std::none_of(dentro.begin(), dentro.end(), [&](const QString &d) { return ficheiro.startsWith(d); })
                || ficheiro.endsWith(QLatin1String("-shm")) || !alvo.match(QFileInfo(ficheiro).fileName()).hasMatch()
                || (soNoutrosFios && QThread::currentThreadId() == este))
                return real();
            QMutexLocker trinco(&g_trinco);
            g_ficheiros << ficheiro;
            const int n = ++g_leituras;
            const bool falha = n == falharNo || (emDiante && n > falharNo && pastaDe(ficheiro) == g_pastaFalhada);
            if (n == falharNo)
                g_pastaFalhada = pastaDe(ficheiro);
            if (falha) {
                errno = EIO;
                return ssize_t(-1);
            }
            trinco.unlock();
            return real();
        });
    }
    ~LeiturasVigiadas() { LeiturasDoProcesso::desviar({}); }
    LeiturasVigiadas(const LeiturasVigiadas &) = delete;
    LeiturasVigiadas &operator=(const LeiturasVigiadas &) = delete;

    int contadas() const
    {
        QMutexLocker trinco(&g_trinco);
        return g_leituras;
    }
    QString ficheiro(int n) const
    {
        QMutexLocker trinco(&g_trinco);
        return g_ficheiros.value(n - 1);
    }
};

// The text of `chave` with `valores`, up to where its field `campo` starts.
QString inicioDe(const QString &chave, QMap<QString, QVariant> valores, const QString &campo)
{
    valores.insert(campo, QStringLiteral("\x01"));
    return t(chave, valores).section(QLatin1Char('\x01'), 0, 0);
}

// What an operator must never read: another program blamed, a good backup
// called invalid, or SQLite's checks in their own words.
const char *const TEXTOS_CRUS[] = {"quick_check", "integrity_check", "query aborted", "unable to get the page"};

// What a restore of `backup` answered with the `n`-th read in `pastas`
// failed (and, `emDiante`, every later read on its disk), counting only the
// reads of the files that `alvo` names.
struct LeituraFalhada {
    bool ok = false;
    int contadas = 0; // the reads counted
    QString falhada;  // the file of the `n`-th
};

LeituraFalhada reporFalhandoLeitura(BdTeste &bd, const QString &backup, const QStringList &pastas, int n, bool emDiante,
                               QString &texto, const QRegularExpression &alvo = QRegularExpression(QStringLiteral(".")))
{
    LeituraFalhada r;
    LeiturasVigiadas leituras(pastas, n, emDiante, alvo);
    r.ok = bd.db()->reporBackup(backup, texto);
    r.contadas = leituras.contadas();
    r.falhada = leituras.ficheiro(n);
    return r;
}
} // namespace

using namespace CopiasTeste;

class TesteReposicaoLeituras : public TesteComLoja
{
    Q_OBJECT
public:
    TesteReposicaoLeituras()
    {
        FluxosDoProcesso::desviar([](int, const std::function<int()> &) { return 0; });
        VarrimentoEmPartes::naSuaCpu(m_parte);
    }

private slots:
    void initTestCase_data();
    void init();
    void cadaLeituraFalhadaNomeiaODisco_data();
    void cadaLeituraFalhadaNomeiaODisco();
    void discoQueFalhaNaLinguaAtual_data();
    void discoQueFalhaNaLinguaAtual();
    void verificacaoQueNaoLeVaiParaORegisto();
    void verificacaoDaCopiaQueNaoLeResponde();
    void codificacaoLidaAntesDeAbrir_data();
    void codificacaoLidaAntesDeAbrir();

private:
    // The kind of text a failed restore answered, checked against the disk
    // of the read that failed: the store's (`bd`'s folder) or the backup's.
    QString tipoDoTexto(BdTeste &bd, const QString &texto, const QString &falhada);

    const VarrimentoEmPartes::Parte m_parte = VarrimentoEmPartes::daVariavel("VELMORANTE_LEITURAS_PARTE");
};

QString TesteReposicaoLeituras::tipoDoTexto(BdTeste &bd, const QString &texto, const QString &falhada)
{
    for (const char *cru : TEXTOS_CRUS)
        if (texto.contains(QLatin1String(cru)))
            return QStringLiteral("SQLite's own words: ") + texto;
    const QString backup = m_loja.backup();
    if (pastaDe(falhada) == pastaDe(backup)) {
        const QString ilegivel =
            inicioDe("erro.backup_ilegivel", {{"caminho", backup}, {"pasta", QFileInfo(backup).absolutePath()}}, "erro");
        return texto.startsWith(ilegivel) ? QStringLiteral("erro.backup_ilegivel") : "not the backup's disk: " + texto;
    }
    // The store's disk, named with what to do, in the answer's first part.
    const QString primeira = texto.section(QLatin1Char('\n'), 0, 0);
    if (!primeira.contains(inicioDe("erro.disco_falhou", {{"pasta", bd.pasta()}}, "erro")))
        return "not the store's disk: " + texto;
    QString tipo = "another text on the store's disk: " + texto;
    if (primeira.startsWith(inicioDe("erro.backup_base_nao_preparada", {{"caminho", bd.caminho()}}, "causa")))
        tipo = QStringLiteral("erro.backup_base_nao_preparada");
    else if (primeira.startsWith(inicioDe("erro.backup_falha_copia", {{"de", bd.caminho()}}, "para")))
        tipo = QStringLiteral("erro.backup_falha_copia (cópia guardada)");
    else if (primeira.startsWith(t("erro.backup_falha_copia", {{"de", backup}, {"para", bd.caminho()}})))
        tipo = QStringLiteral("erro.backup_falha_copia (cópia verificada)");
    return bd.db()->reposicaoIncerta() ? tipo + QStringLiteral(" + erro.backup_reposicao_incerta") : tipo;
}

// Every function runs with SQLite's cache and with one page, where the
// reads inside the restore's writes reach the disk too.
void TesteReposicaoLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteReposicaoLeituras::init()
{
    TesteComLoja::init();
    CacheDoTerminal::aplicar();
}

void TesteReposicaoLeituras::cadaLeituraFalhadaNomeiaODisco_data()
{
    QTest::addColumn<bool>("emDiante");
    QTest::newRow("one read fails: a failing card") << false;
    QTest::newRow("the disk fails from that read until the restore answers") << true;
}

// Every read a restore makes fails in turn. Whatever the restore answers
// names the disk of the read that failed: the store's, with what to do, or
// the backup's, which may be sound. The answer is what the store then holds,
// and once the disk works again and the terminal has started again, nothing
// is left beside the store and the terminal sells on. The answers are
// counted by their text.
void TesteReposicaoLeituras::cadaLeituraFalhadaNomeiaODisco()
{
    QFETCH(bool, emDiante);
    int respostas[3] = {0, 0, 0};
    QMap<QString, int> porTexto;
    for (int n = m_parte.primeira;; n += m_parte.passo) {
        BdTeste bd(m_loja.base());
        QString texto;
        const LeituraFalhada r =
            reporFalhandoLeitura(bd, m_loja.backup(), {bd.pasta(), pastaDe(m_loja.backup())}, n, emDiante, texto);
        const bool ok = r.ok;
        const QString falhada = r.falhada;
        if (r.contadas < n) {
            // No read left to fail: the restore went through.
            QVERIFY2(ok, qPrintable(texto));
            break;
        }
        const QByteArray onde = QStringLiteral("read %1 (%2): %3").arg(n).arg(QFileInfo(falhada).fileName(), texto).toUtf8();
        const QString tipo = ok ? QStringLiteral("feita") : tipoDoTexto(bd, texto, falhada);
        QVERIFY2(tipo.startsWith("feita") || tipo.startsWith("erro."), onde.constData());
        QVERIFY2(bd.religar(), onde.constData()); // the terminal starts again, the disk working
        conferirResposta(bd, ok, texto, onde, respostas);
        if (QTest::currentTestFailed())
            return;
        ++porTexto[tipo];
    }
    QStringList contagem;
    for (auto i = porTexto.cbegin(); i != porTexto.cend(); ++i)
        contagem << QStringLiteral("%1: %2").arg(i.key()).arg(i.value());
    qInfo().noquote() << QStringLiteral("respostas por texto (parte %1/%2): %3")
                             .arg(m_parte.primeira).arg(m_parte.passo).arg(contagem.join(QStringLiteral("; ")));
    QVERIFY2(respostas[RespostaFalhada] > 0, qPrintable(contagem.join("; ")));
}

void TesteReposicaoLeituras::discoQueFalhaNaLinguaAtual_data()
{
    QTest::addColumn<QString>("alvo");     // the files whose reads fail
    QTest::addColumn<int>("primeira");     // from this read of theirs on
    QTest::addColumn<QString>("palavras"); // the words of the failure: SQLite's, or the system's ("EIO")
    QTest::addColumn<bool>("naCopia");     // only the reads of the restore's copy of the backup
    QTest::addColumn<QString>("lingua");
    // SQLite calls a read of a database it could not make a malformed file,
    // and one of a journal or in a copy an I/O error. The journal of the
    // switch out of write-ahead logging that cannot be read stays beside the
    // store, its header zeroed: SQLite never plays it back nor removes it.
    for (const char *lingua : {"pt", "en", "nl"}) {
        QTest::newRow(qPrintable(QStringLiteral("the store, %1").arg(lingua))) << "^loja\\.sqlite$" << 1 << "EIO" << false << lingua;
        QTest::newRow(qPrintable(QStringLiteral("the store's log, as it leaves write-ahead logging, %1").arg(lingua)))
            << "^loja\\.sqlite-wal$" << 1 << "EIO" << false << lingua;
        QTest::newRow(qPrintable(QStringLiteral("the store's journal, as it leaves write-ahead logging, %1").arg(lingua)))
            << "^loja\\.sqlite-journal$" << 1 << "disk I/O error" << false << lingua;
        QTest::newRow(qPrintable(QStringLiteral("the copy kept of the store, %1").arg(lingua)))
            << "\\.bak_.*\\.parcial$" << 1 << "disk I/O error" << false << lingua;
        QTest::newRow(qPrintable(QStringLiteral("the checked copy of the backup, %1").arg(lingua)))
            << "\\.repor_" << 1 << "disk I/O error" << false << lingua;
        QTest::newRow(qPrintable(QStringLiteral("the backup, its header, %1").arg(lingua)))
            << "^fecho\\.sqlite$" << 1 << "EIO" << false << lingua;
    }
    QTest::newRow("the backup, as SQLite opens it") << "^fecho\\.sqlite$" << 2 << "disk I/O error" << false << "en";
    QTest::newRow("the backup, its schema") << "^fecho\\.sqlite$" << 3 << "EIO" << false << "nl";
    QTest::newRow("the backup, as it is copied") << "^fecho\\.sqlite$" << 1 << "disk I/O error" << true << "pt";
    QTest::newRow("the backup, its pages as they are copied") << "^fecho\\.sqlite$" << 2 << "disk I/O error" << true << "en";
}

// Each disk a restore reads from fails from one of its reads on, in each
// language: the answer says which disk could not be read and what to do,
// never another program, and never that the backup is invalid. The store
// is as it was, nothing is left beside it once the terminal has started
// again, and it sells on.
void TesteReposicaoLeituras::discoQueFalhaNaLinguaAtual()
{
    QFETCH(QString, alvo);
    QFETCH(int, primeira);
    QFETCH(QString, palavras);
    QFETCH(bool, naCopia);
    QFETCH(QString, lingua);
    if (palavras == "EIO")
        palavras = qt_error_string(EIO);
    BdTeste bd(m_loja.base());
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    QString texto;
    bool ok = true;
    {
        LeiturasVigiadas leituras({bd.pasta(), pastaDe(m_loja.backup())}, primeira, true, QRegularExpression(alvo),
                                  naCopia);
        ok = bd.db()->reporBackup(m_loja.backup(), texto);
        QVERIFY(leituras.contadas() >= primeira);
    }
    QVERIFY(!ok);
    const QString backup = m_loja.backup();
    const auto esperado = [&] {
        const QString disco = t("erro.disco_falhou", {{"pasta", bd.pasta()}, {"erro", palavras}});
        if (alvo.contains("fecho"))
            return t("erro.backup_ilegivel",
                     {{"caminho", backup}, {"pasta", QFileInfo(backup).absolutePath()}, {"erro", palavras}});
        if (alvo.contains("bak_"))
            return t("erro.backup_falha_copia", {{"de", bd.caminho()}, {"para", bd.caminho() + ".bak_" + CARIMBO}})
                   + ": " + disco;
        if (alvo.contains("repor_"))
            return t("erro.backup_falha_copia", {{"de", backup}, {"para", bd.caminho()}}) + ": " + disco;
        return t("erro.backup_base_nao_preparada",
                 {{"caminho", bd.caminho()},
                  {"causa", t("erro.disco_falhou", {{"pasta", bd.pasta()},
                                                     {"erro", t("erro.backup_motivo_sair_do_wal", {{"erro", palavras}})}})}});
    };
    QCOMPARE(texto, esperado());
    QVERIFY(!bd.db()->reposicaoIncerta());
    QVERIFY(bd.religar());
    int respostas[3] = {0, 0, 0};
    conferirResposta(bd, ok, texto, QByteArray(), respostas);
    if (lingua == "pt")
        return;
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    QVERIFY2(texto != esperado(), qPrintable("the same in Portuguese: " + texto));
}

// The check of the copy kept of the store meets a page its disk will not
// give: the operator reads that the store's disk failed and what to do;
// SQLite's check, in its own words, goes to the log for support.
void TesteReposicaoLeituras::verificacaoQueNaoLeVaiParaORegisto()
{
    const QRegularExpression guardada("\\.bak_.*\\.parcial$");
    int leituras = 0;
    {
        BdTeste bd(m_loja.base());
        LeiturasVigiadas todas({bd.pasta()}, 0, false, guardada);
        QString texto;
        QVERIFY2(bd.db()->reporBackup(m_loja.backup(), texto), qPrintable(texto));
        leituras = todas.contadas();
    }
    // The last reads of the copy are its check's, table by table.
    BdTeste bd(m_loja.base());
    CapturaLog log;
    QString texto;
    {
        LeiturasVigiadas vigiadas({bd.pasta()}, leituras - 2, true, guardada);
        QVERIFY(!bd.db()->reporBackup(m_loja.backup(), texto));
    }
    QCOMPARE(texto, t("erro.backup_falha_copia", {{"de", bd.caminho()}, {"para", bd.caminho() + ".bak_" + CARIMBO}}) + ": "
                        + t("erro.disco_falhou", {{"pasta", bd.pasta()}, {"erro", qt_error_string(EIO)}}));
    const QStringList cruas = log.linhas(QtWarningMsg).filter(QRegularExpression("quick_check\\(\\w+\\) não leu "));
    QVERIFY2(!cruas.isEmpty(), qPrintable(log.linhas().join('\n')));
    QVERIFY(bd.religar());
    int respostas[3] = {0, 0, 0};
    conferirResposta(bd, false, texto, QByteArray(), respostas);
}

// The checked copy of the backup fails to read from each of its reads on,
// its check's among them. The checks read it through SQLite's reads, which
// a failing disk refuses with an error, never through a mapping, whose page
// the disk would not give ends the process (SIGBUS): the check answers, the
// operator reads that the store's disk failed, the store is as it was, and
// the terminal lives on and sells.
void TesteReposicaoLeituras::verificacaoDaCopiaQueNaoLeResponde()
{
    const QRegularExpression copia("\\.repor_");
    // With every read answered, no page of the copy is mapped: a mapping
    // is caught whichever read it would have met failing.
    {
        BdTeste bd(m_loja.base());
        const QRegularExpression ficheiroDaCopia("\\.repor_\\w+(\\.parcial)?$");
        QMutex trinco;
        QStringList mapeados;
        LeiturasDoProcesso::desviar([&](int fd, const std::function<ssize_t()> &real) {
            const QString ficheiro = CopiasTeste::ficheiroDoDescritor(fd);
            if (LeiturasDoProcesso::aMapear() && ficheiroDaCopia.match(ficheiro).hasMatch()) {
                QMutexLocker guarda(&trinco);
                mapeados << ficheiro;
            }
            return real();
        });
        QString texto;
        const bool ok = bd.db()->reporBackup(m_loja.backup(), texto);
        LeiturasDoProcesso::desviar({});
        QVERIFY2(ok, qPrintable(texto));
        QVERIFY2(mapeados.isEmpty(), qPrintable("mapped: " + mapeados.join(QStringLiteral(", "))));
    }
    const QRegularExpression verificacaoQueNaoLeu("^DB: (integrity_check\\(\\w+\\)|quick_check) não leu .*\\.repor_");
    int verificacoes = 0; // the restores whose check met the failing disk
    for (int n = 1;; ++n) {
        BdTeste bd(m_loja.base());
        CapturaLog log;
        QString texto;
        const LeituraFalhada r = reporFalhandoLeitura(bd, m_loja.backup(), {bd.pasta()}, n, true, texto, copia);
        const bool ok = r.ok;
        const QString falhada = r.falhada;
        if (r.contadas < n) {
            QVERIFY2(ok, qPrintable(texto));
            break;
        }
        const QByteArray onde = QStringLiteral("read %1 (%2): %3").arg(n).arg(QFileInfo(falhada).fileName(), texto).toUtf8();
        QVERIFY2(!ok, onde.constData());
        QCOMPARE(tipoDoTexto(bd, texto, falhada), QStringLiteral("erro.backup_falha_copia (cópia verificada)"));
        if (!log.linhas(QtWarningMsg).filter(verificacaoQueNaoLeu).isEmpty())
            ++verificacoes;
        QVERIFY2(bd.religar(), onde.constData());
        int respostas[3] = {0, 0, 0};
        conferirResposta(bd, ok, texto, onde, respostas);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(verificacoes > 0);
}

void TesteReposicaoLeituras::codificacaoLidaAntesDeAbrir_data()
{
    QTest::addColumn<quint32>("campo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("lingua");
    QTest::newRow("UTF-16le named on a UTF-8 file, pt") << quint32(2) << "UTF-16le" << "pt";
    QTest::newRow("UTF-16be named on a UTF-8 file, en") << quint32(3) << "UTF-16be" << "en";
    QTest::newRow("UTF-16le named on a UTF-8 file, nl") << quint32(2) << "UTF-16le" << "nl";
    QTest::newRow("no encoding named") << quint32(0) << "0" << "pt";
}

// A backup whose header names another text encoding than its content's is
// refused for that, the header read before SQLite opens the file: SQLite
// would read the schema in the encoding the header names, and answer with
// its words garbled.
void TesteReposicaoLeituras::codificacaoLidaAntesDeAbrir()
{
    QFETCH(quint32, campo);
    QFETCH(QString, nome);
    QFETCH(QString, lingua);
    QTemporaryDir pasta;
    const QString outra = pasta.filePath("outra.sqlite");
    QVERIFY(QFile::copy(m_loja.backup(), outra));
    {
        QFile ficheiro(outra);
        QVERIFY(ficheiro.open(QIODevice::ReadWrite) && ficheiro.seek(56));
        QByteArray bytes(4, '\0');
        qToBigEndian(campo, bytes.data());
        QCOMPARE(ficheiro.write(bytes), qint64(4));
    }
    BdTeste bd(m_loja.base());
    I18n::definirIdiomaGlobal(bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    const QStringList antes = todosOsFicheiros(bd.pasta());
    QString erro;
    QVERIFY(!bd.db()->reporBackup(outra, erro));
    QCOMPARE(erro, t("erro.backup_invalido",
                     {{"caminho", outra}, {"motivo", t("erro.backup_motivo_codificacao", {{"codificacao", nome}})}}));
    QCOMPARE(todosOsFicheiros(bd.pasta()), antes);
    QVERIFY(vender(bd, 1));
}

QTEST_MAIN(TesteReposicaoLeituras)
#include "tst_ReposicaoLeituras.moc"
