#include "BdTeste.h"
#include "CopiasTeste.h"
#include "I18n.h"
#include "LojaDeVendas.h"
#include "Relogio.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace CopiasTeste;

class TesteReposicaoEsperaTranca : public TesteComLoja
{
    Q_OBJECT
private slots:
    void recusadaSemEsperaEDeVoltaAoWal_data();
    void recusadaSemEsperaEDeVoltaAoWal();
    void vendeDepoisDeUmDonoExclusivo();
    void recusadaAntesDeOutroQueEspera();
    void esperaPorQuemEstaAAcabar();
};

void TesteReposicaoEsperaTranca::recusadaSemEsperaEDeVoltaAoWal_data()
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
void TesteReposicaoEsperaTranca::recusadaSemEsperaEDeVoltaAoWal()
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

    QVERIFY(bd.religar());
    QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("delete"));
    QVERIFY(!bd.db()->reporBackup(escolhido, erro));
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
// journal. A restore is refused at once; a sale, a single statement and a
// management write fail saying why in the operator's language, the sale
// leaving its account as it was and the write its user; once the program
// lets go, the same terminal sells that account, back in write-ahead logging.
void TesteReposicaoEsperaTranca::vendeDepoisDeUmDonoExclusivo()
{
    BdTeste bd(m_loja.base());
    I18n::definirIdiomaGlobal(bd.db(), "en");
    const auto emPortugues = qScopeGuard([&] { I18n::definirIdiomaGlobal(bd.db(), "pt"); });
    const int conta = bd.db()->abrirConta(1, LojaDeVendas::OPERADOR, QString());
    QVERIFY(conta > 0 && bd.db()->atualizarConta(conta, LojaDeVendas::pedido(), LojaDeVendas::total()));
    const QString nome = bd.valor("SELECT nome FROM utilizadores WHERE id = ?", {LojaDeVendas::OPERADOR}).toString();
    QVERIFY(!nome.isEmpty());
    QVERIFY(religarForaDoWal(bd));
    OutroPrograma dono(bd.caminho(), "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM docs;");
    QVERIFY2(dono.pronto(), qPrintable(dono.erro()));

    QString erro;
    QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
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
    // A management write, in a transaction of its own, says the same.
    UtilizadorGestao operador;
    operador.id = LojaDeVendas::OPERADOR;
    operador.nome = nome + QStringLiteral(" novo");
    operador.gestorPos = true;
    QVERIFY(!bd.db()->gestaoSalvarUtilizador(operador, erro));
    QCOMPARE(erro, t("erro.base_ocupada", {{"erro", "database is locked"}}));
    // Its checks made, the program lets go.
    QVERIFY(dono.aCorrer());
    dono.largar();

    const VendaResult feita = venda();
    QVERIFY2(feita.ok, qPrintable(feita.erro));
    QCOMPARE(bd.contar("docs"), 8);
    QCOMPARE(bd.valor("SELECT nome FROM utilizadores WHERE id = ?", {LojaDeVendas::OPERADOR}).toString(), nome);
    QCOMPARE(bd.valor("PRAGMA journal_mode").toString(), QString("wal"));
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
    I18n::definirIdiomaGlobal(bd.db(), "pt");
    QVERIFY(recusada.erro != t("erro.base_ocupada", {{"erro", "database is locked"}}));
}

// A restore that cannot lock the store is refused after a short wait for the
// lock: within the wait of a program that came before it to the same lock
// and waits up to 5 s, as a shop's tool does. It answers while that program
// still waits.
void TesteReposicaoEsperaTranca::recusadaAntesDeOutroQueEspera()
{
    BdTeste bd(m_loja.base());
    QVERIFY(religarForaDoWal(bd));
    OutroPrograma dono(bd.caminho(), "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM docs;");
    QVERIFY2(dono.pronto(), qPrintable(dono.erro()));
    OutroPrograma aEspera(bd.caminho(), "SELECT count(*) FROM docs;", OutroPrograma::Shell, true);
    QVERIFY2(aEspera.aEsperar(), qPrintable(aEspera.erro()));

    QString erro;
    QVERIFY(!bd.db()->reporBackup(m_loja.backup(), erro));
    QVERIFY2(aEspera.aEsperar(), qPrintable("the other program stopped waiting first: " + aEspera.erro()));
    QVERIFY2(!motivoDoUso(erro, bd.caminho()).isEmpty(), qPrintable(erro));
    QVERIFY(bd.db()->isConectado());
    QVERIFY(ficheirosComo(bd.pasta(), "*.bak_*").isEmpty());
}

// A program about to finish with the store is waited for: one that holds it
// in a read when the restore starts, and ends while the restore waits on its
// lock, lets the restore through.
void TesteReposicaoEsperaTranca::esperaPorQuemEstaAAcabar()
{
    BdTeste bd(m_loja.base());
    QVERIFY(religarForaDoWal(bd));
    OutroPrograma leitor(bd.caminho(), "PRAGMA journal_mode = DELETE; BEGIN; SELECT count(*) FROM docs;");
    QVERIFY2(leitor.pronto(), qPrintable(leitor.erro()));
    // The reader ends once this thread sleeps in SQLite's wait for its lock.
    const qint64 fio = ::gettid();
    const qint64 doLeitor = leitor.pid();
    std::atomic<bool> feita{false};
    std::atomic<bool> terminado{false};
    std::thread vigia([&] {
        while (!feita && !terminado) {
            if (aDormir(fio))
                terminado = ::kill(pid_t(doLeitor), SIGKILL) == 0;
            else
                std::this_thread::yield();
        }
    });

    QString erro;
    const bool reposta = bd.db()->reporBackup(m_loja.backup(), erro);
    feita = true;
    vigia.join();
    QVERIFY2(terminado, "the restore never waited on the reader's lock");
    QVERIFY2(reposta, qPrintable(erro));
    QCOMPARE(bd.contar("docs"), 2);
    QCOMPARE(bd.db()->configStr("sync_bloqueado"), QString("1"));
    QCOMPARE(bd.valor("PRAGMA integrity_check").toString(), QString("ok"));
}

QTEST_MAIN(TesteReposicaoEsperaTranca)
#include "tst_ReposicaoEsperaTranca.moc"
