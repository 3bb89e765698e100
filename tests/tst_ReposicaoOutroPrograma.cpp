#include "BdTeste.h"
#include "CopiasTeste.h"
#include "I18n.h"
#include "OperacoesFicheiroRegistadas.h"
#include "PartesDoTeste.h"
#include "Relogio.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <memory>

using namespace CopiasTeste;

namespace {
// How a restore ends.
enum Desfecho { Feita, Falhou, EmUso };

// Under the store's lock: the copy kept of it takes its name (while the
// backup's copy may still be checked), the backup's copy goes into the
// store, and it went in.
const QString GUARDADA = QStringLiteral("antes:renomear:.*\\.bak_[0-9_]+\\.parcial>");
const QString ANTES_DE_SUBSTITUIR = QStringLiteral("antes:substituir:");
const QString DEPOIS_DE_SUBSTITUIR = QStringLiteral("depois:substituir:");
}

class TesteReposicaoOutroPrograma : public TesteComLoja
{
    Q_OBJECT
private slots:
    void outroProgramaNaBase_data();
    void outroProgramaNaBase();
    // A restore with another program on the store, by the instant it comes.
    void outroProgramaAntesDaReposicao_data() { linhasDoInstante(QStringLiteral("antes")); }
    void outroProgramaAntesDaReposicao() { outroProgramaEmCadaInstante(); }
    void outroProgramaAoGuardarABase_data() { linhasDoInstante(GUARDADA); }
    void outroProgramaAoGuardarABase() { outroProgramaEmCadaInstante(); }
    void outroProgramaAntesDaSubstituicao_data() { linhasDoInstante(ANTES_DE_SUBSTITUIR); }
    void outroProgramaAntesDaSubstituicao() { outroProgramaEmCadaInstante(); }
    void outroProgramaDepoisDaSubstituicao_data() { linhasDoInstante(DEPOIS_DE_SUBSTITUIR); }
    void outroProgramaDepoisDaSubstituicao() { outroProgramaEmCadaInstante(); }

private:
    static void linhasDoInstante(const QString &pedido);
    void outroProgramaEmCadaInstante();
};

void TesteReposicaoOutroPrograma::outroProgramaNaBase_data()
{
    QTest::addColumn<QString>("instrucoes"); // what the other program runs before the restore and keeps open
    QTest::addColumn<QString>("falha");      // steps made to fail, "tipo:padrão[ após registo]|..."
    QTest::addColumn<int>("resultado");
    const QString leitor = "SELECT count(*) FROM docs;";
    const QString leitura = "BEGIN; SELECT count(*) FROM docs;";
    const QString escritaWal = "BEGIN IMMEDIATE; INSERT INTO familias (nome) VALUES ('outro');";
    const QString substituicao = "substituir:.";
    QTest::newRow("aberta noutro programa: recusada") << leitor << QString() << int(EmUso);
    QTest::newRow("a meio de uma leitura: recusada") << leitura << QString() << int(EmUso);
    QTest::newRow("a meio de uma escrita: recusada") << escritaWal << QString() << int(EmUso);
    QTest::newRow("a meio de uma escrita, a substituição a falhar: recusada")
        << escritaWal << substituicao << int(EmUso);
    QTest::newRow("sozinha, a substituição a falhar") << QString() << substituicao << int(Falhou);
    QTest::newRow("sozinha, a gravação da cópia guardada a falhar")
        << QString() << "ficheiro:\\.bak_.*\\.parcial$" << int(Falhou);
}

// A shop's store may be held by another program (a viewer, a backup agent,
// a shell) that the data folder's lock does not keep out: its latest commits
// are in the log, its transaction's way back in the journal. A restore that
// cannot lock the store is refused with nothing touched; one whose copies or
// whose replacement fail leaves the store as it was. No sale goes missing,
// now or once the other program closes, and no number is issued twice.
void TesteReposicaoOutroPrograma::outroProgramaNaBase()
{
    QFETCH(QString, instrucoes);
    QFETCH(QString, falha);
    QFETCH(int, resultado);
    BdTeste bd(m_loja.base());
    const QString escolhido = m_loja.backup();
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
    // A store left as it was keeps nothing of the restore beside it.
    QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString());
    QVERIFY(vender(bd, 3));
    QCOMPARE(bd.contar("docs"), 10);
    QCOMPARE(bd.valor("SELECT count(DISTINCT numero) || '/' || max(numero) FROM docs").toString(), QString("10/10"));
    QCOMPARE(bd.valor("SELECT count(*) FROM familias WHERE nome = 'outro'").toInt(), 0);
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
}

// The rows whose other program comes at the instant `pedido`.
void TesteReposicaoOutroPrograma::linhasDoInstante(const QString &pedido)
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
    const QString &guardada = GUARDADA;
    const QString &antesDeSubstituir = ANTES_DE_SUBSTITUIR;
    const QString &depoisDeSubstituir = DEPOIS_DE_SUBSTITUIR;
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
            if (quando != pedido)
                continue;
            for (const bool espera : {false, true}) {
                const int programa = pythonEspera == espera ? OutroPrograma::Python : OutroPrograma::Shell;
                // Open in write-ahead logging beside the terminal, it holds the store.
                const bool recusada = quando == "antes" && instrucoes != escritor;
                QTest::addRow("%s %s, %s%s", papel, instante, nomePrograma(programa), espera ? ", à espera" : "")
                    << instrucoes << programa << espera << quando << false << QString() << false << recusada;
            }
            // Right before the backup goes in, the other program waits too.
            if (quando == antesDeSubstituir) {
                const int outro = pythonEspera ? OutroPrograma::Shell : OutroPrograma::Python;
                QTest::addRow("%s %s, %s, à espera", papel, instante, nomePrograma(outro))
                    << instrucoes << outro << true << quando << false << QString() << false << false;
            }
        }
    }
    for (const auto &[papel, instrucoes] : papeis) {
        if (pedido == guardada)
            QTest::addRow("%s ao guardar a base, disco lento, sqlite3 à espera", papel)
                << instrucoes << int(OutroPrograma::Shell) << true << guardada << false << QString() << true << false;
    }
    // A writer in the rollback journal, where the terminal runs in one too: it
    // commits before the lock, or waits on it, or is told the store is locked.
    for (const auto &[instante, quando] : {instantes.at(0), instantes.at(2)}) {
        for (const bool espera : {false, true}) {
            if (quando != pedido)
                continue;
            const int programa = espera ? OutroPrograma::Python : OutroPrograma::Shell;
            QTest::addRow("escritor sem WAL %s, terminal fora do WAL, %s%s", instante, nomePrograma(programa),
                          espera ? ", à espera" : "")
                << escritor << programa << espera << quando << true << QString() << false << false;
        }
    }
    // Another program that wants the store for itself alone, before the
    // restore and right after the backup went in: it cannot have it while
    // the terminal holds it.
    if (pedido == "antes")
        QTest::newRow("dono exclusivo antes da reposição, sqlite3")
            << dono << int(OutroPrograma::Shell) << false << "antes" << false << QString() << false << false;
    for (const bool espera : {false, true}) {
        if (pedido == depoisDeSubstituir)
            QTest::addRow("dono exclusivo logo depois da substituição, %s", espera ? "python à espera" : "sqlite3")
                << dono << int(espera ? OutroPrograma::Python : OutroPrograma::Shell) << espera << depoisDeSubstituir
                << false << QString() << false << false;
    }
}

// Another program may open the store at any instant of a restore. Either the
// restore is refused with nothing lost, or it is done and the terminal runs
// on a whole restored store, holding nothing of the store it replaced; what
// the other program reports committed is in the store or in the copy kept of
// the one replaced. Every file the restore leaves is whole, and once the
// other program lets go the same terminal sells on, without a restart.
void TesteReposicaoOutroPrograma::outroProgramaEmCadaInstante()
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

    QString erro;
    const bool feita = bd.db()->reporBackup(escolhido, erro);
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

QTEST_MAIN_EM_PARTES(TesteReposicaoOutroPrograma)
#include "tst_ReposicaoOutroPrograma.moc"
