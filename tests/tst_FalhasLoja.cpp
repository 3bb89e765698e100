#include "Arranque.h"
#include "BdTeste.h"
#include "CapturaLog.h"
#include "ContagemTabelas.h"
#include "CopiasTeste.h"
#include "DispositivosFalsos.h"
#include "EnvioProducao.h"
#include "EscritasDoProcesso.h"
#include "FiscalManager.h"
#include "FluxosDoProcesso.h"
#include "I18n.h"
#include "ImpressoraSemLeitura.h"
#include "LojaDeVendas.h"
#include "OperacoesFicheiro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <functional>
#include <signal.h>

// What the fiscal store and its backups keep when the program is killed, the power goes, the disk fills up, another
// program holds the file, the file is damaged or a printer stops reading.
class TesteFalhasLoja : public QObject
{
    Q_OBJECT
private slots:
    void mortoAMeioDaVenda();
    void mortoAMeioDaCopia_data();
    void mortoAMeioDaCopia();
    void mortoAoTrocarDeDiario();
    void copiaDuranteVendas();
    void discoCheio();
    void baseBloqueada();
    void ficheiroCorrompido_data();
    void ficheiroCorrompido();
    void impressoraEmFalha_data();
    void impressoraEmFalha();
};

namespace {
const int RONDAS = 40;
const int RONDAS_COPIA = 30;
const int ESPERA_OCUPADA_MS = 5000;   // the connection's busy timeout

VendaResult vender(BdTeste &bd, int conta)
{
    return bd.db()->registarVendaReal(conta, LojaDeVendas::pedido(), LojaDeVendas::pagamento(),
                                      LojaDeVendas::OPERADOR, {}, {}, {}, {}, {}, {});
}

int abrirConta(BdTeste &bd)
{
    const int conta = bd.db()->abrirConta(1, LojaDeVendas::OPERADOR, QString());
    bd.db()->atualizarConta(conta, LojaDeVendas::pedido(), LojaDeVendas::total());
    return conta;
}

// The first row the statement finds, as text; empty when it finds none.
QString primeiraLinha(const QSqlDatabase &db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        return QStringLiteral("falhou: ") + q.lastError().text() + QStringLiteral(" em ") + sql;
    if (!q.next())
        return {};
    QStringList colunas;
    for (int i = 0; i < q.record().count(); ++i)
        colunas << q.value(i).toString();
    return colunas.join(QLatin1Char('|'));
}

// Every document of a table, type and series signs the one before it.
QString cadeiaQuebrada(const QSqlDatabase &db, const QString &tabela)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT doc_type, doc_serie, tipo_doc, numero, d_doc, d_sys, h_doc, tot_valor, key_bin, "
                               "key_chrs FROM %1 WHERE anulado = 0 ORDER BY doc_type, doc_serie, tipo_doc, numero")
                    .arg(tabela)))
        return q.lastError().text();
    QString cadeia;
    QByteArray anterior;
    while (q.next()) {
        const QString esta = q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
        if (esta != cadeia)
            anterior.clear();
        cadeia = esta;
        const AssinaturaAT a = FiscalManager::assinarDocumento(
            anterior, q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(0).toString(),
            q.value(1).toString(), q.value(3).toInt(), q.value(7).toDouble());
        if (a.keyBin != q.value(8).toByteArray() || a.keyChrs != q.value(9).toString())
            return QStringLiteral("%1 %2 %3/%4").arg(tabela, q.value(0).toString(), q.value(1).toString(),
                                                     q.value(3).toString());
        anterior = a.keyBin;
    }
    return {};
}

// The store's invariants after any interruption; empty when all hold, else
// what broke and the first row that shows it.
QString violacaoDaLoja(const QSqlDatabase &db)
{
    const QString integridade = primeiraLinha(db, QStringLiteral("PRAGMA integrity_check"));
    if (integridade != QLatin1String("ok"))
        return QStringLiteral("integridade: ") + integridade;
    const QList<QPair<QString, QString>> verificacoes{
        {QStringLiteral("documento sem as suas linhas ou pagamentos"),
         QStringLiteral("SELECT id FROM docs d WHERE (SELECT count(*) FROM doc_linhas l WHERE l.doc_id = d.id) <> %1 "
                        "OR (SELECT count(*) FROM doc_pagamentos p WHERE p.doc_id = d.id) <> 2 "
                        "OR abs((SELECT sum(valor) FROM doc_pagamentos p WHERE p.doc_id = d.id) - d.tot_valor) > 0.001")
             .arg(LojaDeVendas::LINHAS_POR_VENDA)},
        {QStringLiteral("linha, pagamento ou movimento sem documento"),
         QStringLiteral("SELECT 'linha', id FROM doc_linhas WHERE doc_id NOT IN (SELECT id FROM docs) "
                        "UNION ALL SELECT 'pagamento', id FROM doc_pagamentos WHERE doc_id NOT IN (SELECT id FROM docs) "
                        "UNION ALL SELECT 'movimento', id FROM stock_movimentos WHERE doc_id NOT IN (SELECT id FROM docs) "
                        "UNION ALL SELECT 'linha de consulta', id FROM consulta_linhas "
                        "WHERE consulta_id NOT IN (SELECT id FROM consultas)")},
        {QStringLiteral("numeração com falha ou repetição"),
         QStringLiteral("SELECT 'docs', doc_serie, tipo_doc, count(*), count(DISTINCT numero), min(numero), max(numero) "
                        "FROM docs GROUP BY doc_serie, tipo_doc, posto "
                        "HAVING count(*) <> count(DISTINCT numero) OR min(numero) <> 1 OR max(numero) <> count(*) "
                        "UNION ALL SELECT 'consultas', doc_serie, tipo_doc, count(*), count(DISTINCT numero), "
                        "min(numero), max(numero) FROM consultas GROUP BY doc_serie, tipo_doc, posto "
                        "HAVING count(*) <> count(DISTINCT numero) OR min(numero) <> 1 OR max(numero) <> count(*)")},
        {QStringLiteral("documento com meia baixa de stock"),
         QStringLiteral("SELECT id FROM docs d WHERE (SELECT count(*) FROM stock_movimentos m WHERE m.doc_id = d.id) <> %1")
             .arg(LojaDeVendas::MOVIMENTOS_POR_VENDA)},
        {QStringLiteral("stock do artigo ou do armazém diferente dos seus movimentos"),
         QStringLiteral("SELECT a.id, a.stock, s.stock FROM artigos a JOIN stock_armazem s ON s.artigo_id = a.id "
                        "WHERE abs(a.stock - (%1 + (SELECT COALESCE(sum(qtd), 0) FROM stock_movimentos m "
                        "WHERE m.artigo_id = a.id))) > 0.0001 OR abs(s.stock - a.stock) > 0.0001")
             .arg(LojaDeVendas::STOCK_INICIAL)},
        {QStringLiteral("conta fechada sem venda ou venda sem fechar a conta"),
         QStringLiteral("SELECT (SELECT count(*) FROM docs), (SELECT count(*) FROM contas_abertas), seq "
                        "FROM sqlite_sequence WHERE name = 'contas_abertas' "
                        "AND seq <> (SELECT count(*) FROM docs) + (SELECT count(*) FROM contas_abertas)")},
        {QStringLiteral("consulta por consolidar de uma conta paga, ou consolidada sem o documento"),
         QStringLiteral("SELECT id FROM consultas c WHERE (consolidada = 1) <> "
                        "(NOT EXISTS (SELECT 1 FROM contas_abertas a WHERE a.id = c.conta_aberta_id)) "
                        "OR (consolidada = 1 AND NOT EXISTS (SELECT 1 FROM doc_consultas x JOIN docs d "
                        "ON d.id = x.doc_id WHERE x.consulta_id = c.id AND x.doc_id = c.doc_id_final))")},
    };
    for (const auto &[descricao, sql] : verificacoes) {
        const QString linha = primeiraLinha(db, sql);
        if (!linha.isEmpty())
            return descricao + QStringLiteral(": ") + linha;
    }
    for (const QString &tabela : {QStringLiteral("docs"), QStringLiteral("consultas")}) {
        const QString quebra = cadeiaQuebrada(db, tabela);
        if (!quebra.isEmpty())
            return QStringLiteral("cadeia quebrada em ") + quebra;
    }
    return {};
}

int contar(BdTeste &bd, const QString &sql, const QVariantList &valores = {})
{
    return bd.valor(sql, valores).toInt();
}

QByteArray lerFicheiro(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void gravarFicheiro(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(conteudo), conteudo.size());
}

// A real store with a few sales, closed so that everything is in the main
// file, and the page number of `config`'s table.
QByteArray lojaFechada(int &paginaConfig, int &tamanhoPagina)
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    for (int i = 0; i < 5; ++i)
        vender(bd, abrirConta(bd));
    paginaConfig = contar(bd, "SELECT rootpage FROM sqlite_master WHERE name = 'config'");
    tamanhoPagina = contar(bd, "PRAGMA page_size");
    bd.db()->desligar();
    return lerFicheiro(bd.caminho());
}

// The helper program, started once per test; each worker it forks on a store
// is one program that a round kills. A program started per round cost most of
// the round on a loaded machine. A worker dies with the program.
class Vendedor
{
public:
    Vendedor() { m_programa.start(QStringLiteral(VELMORANTE_VENDEDOR), QStringList()); }

    // Starts a worker with the helper's arguments; empty once it says it is
    // ready, else what went wrong. However long a loaded machine takes: only
    // the program's end stops the wait.
    QString iniciar(const QStringList &argumentos)
    {
        m_pid = 0;
        if (!m_programa.waitForStarted(-1))
            return m_programa.errorString();
        m_programa.write(argumentos.join(QLatin1Char('\t')).toUtf8() + '\n');
        const QByteArray pronto = linha();
        if (pronto.startsWith("pronto "))
            m_pid = pronto.mid(7).toLongLong();
        return m_pid > 0 ? QString() : QString::fromLocal8Bit(pronto + ' ' + m_programa.readAllStandardError());
    }

    // Whether the worker has ended by itself, waiting for it at most `ms`.
    bool terminou(int ms)
    {
        return m_programa.canReadLine() || m_programa.state() != QProcess::Running
               || (m_programa.waitForReadyRead(ms) && m_programa.canReadLine());
    }

    // Kills the worker; empty unless it had stopped by itself, then how.
    QString matar()
    {
        if (m_pid <= 0)
            return QStringLiteral("sem trabalhador");
        if (!m_programa.canReadLine())
            ::kill(pid_t(m_pid), SIGKILL);
        m_pid = 0;
        const QByteArray fim = linha();
        if (fim == "fim sinal 9")
            return {};
        return QStringLiteral("parou sozinho (%1): %2")
            .arg(QString::fromLocal8Bit(fim), QString::fromLocal8Bit(m_programa.readAllStandardError()));
    }

    QString erros() { return QString::fromLocal8Bit(m_programa.readAllStandardError()); }

private:
    // The program's next line, however long it takes; empty once it has ended.
    QByteArray linha()
    {
        while (!m_programa.canReadLine() && m_programa.waitForReadyRead(-1)) {
        }
        return m_programa.readLine().trimmed();
    }

    QProcess m_programa;
    qint64 m_pid = 0;
};

// Starts a worker on the store; a failed test unless it says it is ready.
void iniciarVendedor(Vendedor &vendedor, const QStringList &argumentos)
{
    const QString erro = vendedor.iniciar(argumentos);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

// Kills it; it must not have stopped by itself.
void matar(Vendedor &vendedor)
{
    const QString erro = vendedor.matar();
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

// Runs `verificar` on a connection of its own to another database file.
QString naCopia(const QString &caminho, const std::function<QString(const QSqlDatabase &)> &verificar)
{
    const QString nome = QUuid::createUuid().toString();
    QString resultado;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(caminho);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        resultado = db.open() ? verificar(db) : db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return resultado;
}

QStringList ficheiros(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QByteArray estragar(QByteArray conteudo, qsizetype de, qsizetype ate)
{
    for (qsizetype i = de; i < ate && i < conteudo.size(); ++i)
        conteudo[i] = char(0x5A ^ (i * 37));
    return conteudo;
}
} // namespace

void TesteFalhasLoja::mortoAMeioDaVenda()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    bd.db()->desligar();
    const quint32 semente = QRandomGenerator::global()->generate();
    qInfo("semente %u", semente);
    QRandomGenerator acaso(semente);

    Vendedor vendedor;
    for (int ronda = 0; ronda < RONDAS; ++ronda) {
        iniciarVendedor(vendedor, {bd.caminho()});
        QThread::msleep(acaso.bounded(1, 150));
        matar(vendedor);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(bd.religar());
        const QString violacao = violacaoDaLoja(bd.sql());
        QVERIFY2(violacao.isEmpty(), qPrintable(QStringLiteral("ronda %1: %2").arg(ronda).arg(violacao)));
        bd.db()->desligar();
    }
    QVERIFY(bd.religar());
    QVERIFY(bd.contar("docs") > 0);
    QVERIFY(bd.contar("consultas") > 0);
}

void TesteFalhasLoja::mortoAMeioDaCopia_data()
{
    QTest::addColumn<QString>("modo");
    QTest::newRow("backup manual") << "backup-manual";
    QTest::newRow("backup automatico") << "backup-automatico";
    QTest::newRow("reposicao") << "repor";
}

// Killed at any moment of a backup or a restore, a restart finds the store
// whole, either the old one or the restored one with synchronisation blocked;
// every backup it lists is whole, and what the copy left half-done goes at
// start-up.
void TesteFalhasLoja::mortoAMeioDaCopia()
{
    QFETCH(QString, modo);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    for (int i = 0; i < 60; ++i)
        vender(bd, abrirConta(bd));
    // Two backups told apart by the shop's name, neither blocked.
    QStringList backups;
    for (const QString &nome : {QStringLiteral("A"), QStringLiteral("B")}) {
        bd.db()->configSet(QStringLiteral("loja_nome"), nome);
        QString caminho, erro;
        QVERIFY2(bd.db()->fazerBackupManual(nome, caminho, erro), qPrintable(erro));
        backups << caminho;
    }
    bd.db()->configSet(QStringLiteral("loja_nome"), QStringLiteral("original"));
    bd.db()->desligar();
    const QString pastaBackups = bd.pasta() + QStringLiteral("/backups");
    const quint32 semente = QRandomGenerator::global()->generate();
    qInfo("semente %u", semente);
    QRandomGenerator acaso(semente);
    QSet<QString> vistos;

    Vendedor copiador;
    for (int ronda = 0; ronda < RONDAS_COPIA; ++ronda) {
        // Each round its own stretch of time stamps, so no name repeats.
        iniciarVendedor(copiador, QStringList{bd.caminho(), modo, QString::number(1800000000LL + ronda * 100000LL)} + backups);
        QThread::msleep(acaso.bounded(1, 150));
        matar(copiador);
        const QString onde = QStringLiteral("ronda %1: ").arg(ronda);

        // Before the restart's clean-up: every backup listed is whole.
        QVERIFY(bd.religar());
        for (const QVariant &v : bd.db()->listarBackupsQml()) {
            const QString caminho = v.toMap().value(QStringLiteral("caminho")).toString();
            QVERIFY2(!caminho.contains(QStringLiteral(".parcial")), qPrintable(onde + caminho));
            if (vistos.contains(caminho))
                continue;
            vistos.insert(caminho);
            QVERIFY2(QFileInfo(caminho).size() > 0, qPrintable(onde + caminho));
            const QString violacao = naCopia(caminho, violacaoDaLoja);
            QVERIFY2(violacao.isEmpty(), qPrintable(onde + caminho + QStringLiteral(": ") + violacao));
        }
        bd.db()->desligar();

        Arranque::removerCopiasIncompletas(bd.caminho());
        for (const QString &pasta : {bd.pasta(), pastaBackups}) {
            for (const QString &nome : ficheiros(pasta))
                QVERIFY2(!nome.contains(QStringLiteral(".parcial")) && !nome.contains(QStringLiteral(".repor_")),
                         qPrintable(onde + nome));
        }
        // Every store a restore replaced is kept whole, a file of its own.
        for (const QString &nome : QDir(bd.pasta()).entryList({QStringLiteral("loja.sqlite.bak_*")}, QDir::Files)) {
            const QString caminho = bd.pasta() + QLatin1Char('/') + nome;
            if (vistos.contains(caminho))
                continue;
            vistos.insert(caminho);
            QVERIFY2(!OperacoesFicheiro::mesmoFicheiro(caminho, bd.caminho()), qPrintable(onde + nome));
            const QString violacao = naCopia(caminho, violacaoDaLoja);
            QVERIFY2(violacao.isEmpty(), qPrintable(onde + nome + QStringLiteral(": ") + violacao));
        }
        QVERIFY(bd.religar());
        const QString violacao = violacaoDaLoja(bd.sql());
        QVERIFY2(violacao.isEmpty(), qPrintable(onde + violacao));
        const QString nome = bd.db()->configStr(QStringLiteral("loja_nome"));
        const QString bloqueio = bd.db()->configStr(QStringLiteral("sync_bloqueado")) + QLatin1Char('/')
                                 + bd.db()->configStr(QStringLiteral("sync_bloqueado_motivo"));
        if (nome == QLatin1String("original"))
            QVERIFY2(bloqueio == QLatin1String("/"), qPrintable(onde + bloqueio));
        else
            QVERIFY2((nome == QLatin1String("A") || nome == QLatin1String("B")) && bloqueio == QLatin1String("1/backup"),
                     qPrintable(onde + nome + QStringLiteral(" ") + bloqueio));
        bd.db()->desligar();
    }
}

// Killed before any write or flush a restore makes on the store, its log,
// its journal or its folder, as it takes the store out of write-ahead
// logging, replaces its content and puts it back: the terminal starts again
// on a whole store, the old one or the restored one, and once it has sold
// nothing is left beside the store. The journal of a switch out of
// write-ahead logging starts with zeros until it is flushed, and a journal
// that starts with zeros SQLite neither plays back nor removes.
void TesteFalhasLoja::mortoAoTrocarDeDiario()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    for (int i = 0; i < 3; ++i)
        QVERIFY(vender(bd, abrirConta(bd)).ok);
    QString backup, erro;
    QVERIFY2(bd.db()->fazerBackupManual(QStringLiteral("fecho"), backup, erro), qPrintable(erro));
    QVERIFY(vender(bd, abrirConta(bd)).ok); // in the log, for the switch to fold back
    const QString pasta = QDir(bd.pasta()).canonicalPath();
    const QStringList daBase{QStringLiteral("loja.sqlite"), QStringLiteral("loja.sqlite-journal"),
                             QStringLiteral("loja.sqlite-wal")};
    // What a kill leaves is what the calls before it wrote: the folder as it
    // stands, copied before each flush and before each run of writes to one
    // file (a kill inside the run leaves the same file, part written).
    // Copies and checks call from threads of their own: one at a time.
    QTemporaryDir mortes;
    QStringList instantes;
    QString anterior;
    QMutex trinco;
    const auto antesDe = [&](int fd, const QString &chamada) {
        const QString ficheiro = CopiasTeste::ficheiroDoDescritor(fd);
        if (ficheiro != pasta && !(QFileInfo(ficheiro).path() == pasta && daBase.contains(QFileInfo(ficheiro).fileName())))
            return;
        QMutexLocker guarda(&trinco);
        const QString instante = chamada + QLatin1Char(' ') + QFileInfo(ficheiro).fileName();
        const bool mesmaSerie = instante == anterior && chamada == QLatin1String("escrita");
        anterior = instante;
        if (mesmaSerie)
            return;
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), pasta, mortes.filePath(QString::number(instantes.size()))});
        instantes << instante;
    };
    QVERIFY(EscritasDoProcesso::desviar([&](int fd, const std::function<ssize_t()> &real) {
        antesDe(fd, QStringLiteral("escrita"));
        return real();
    }));
    FluxosDoProcesso::desviar([&](int fd, const std::function<int()> &real) {
        antesDe(fd, QStringLiteral("fluxo"));
        return real();
    });
    const bool reposta = bd.db()->reporBackup(backup, erro);
    EscritasDoProcesso::desviar({});
    FluxosDoProcesso::desviar({});
    QVERIFY2(reposta, qPrintable(erro));
    QVERIFY(instantes.filter(QStringLiteral("loja.sqlite-journal")).size() > 2);

    for (int i = 0; i < instantes.size(); ++i) {
        const QString onde = QStringLiteral("killed before %1 %2: ").arg(i).arg(instantes.at(i));
        const QString caminho = mortes.filePath(QString::number(i)) + QStringLiteral("/loja.sqlite");
        Arranque::removerCopiasIncompletas(caminho);
        {
            DatabaseManager terminal;
            QVERIFY2(terminal.conectarSqlite(caminho), qPrintable(onde + terminal.ultimoErro()));
            const int conta = terminal.abrirConta(1, LojaDeVendas::OPERADOR, QString());
            QVERIFY2(conta > 0 && terminal.atualizarConta(conta, LojaDeVendas::pedido(), LojaDeVendas::total()),
                     qPrintable(onde + terminal.ultimoErro()));
            const VendaResult venda = terminal.registarVendaReal(conta, LojaDeVendas::pedido(), LojaDeVendas::pagamento(),
                                                                 LojaDeVendas::OPERADOR, {}, {}, {}, {}, {}, {});
            QVERIFY2(venda.ok, qPrintable(onde + venda.erro));
            // The old store's 4 sales or the backup's 3, and this one.
            QVERIFY2(venda.numero == 5 || venda.numero == 4, qPrintable(onde + QString::number(venda.numero)));
            const QString violacao = violacaoDaLoja(terminal.ligacao());
            QVERIFY2(violacao.isEmpty(), qPrintable(onde + violacao));
            terminal.desligar();
        }
        const QStringList restos = CopiasTeste::restosAoLado(QFileInfo(caminho).path());
        QVERIFY2(restos.isEmpty(), qPrintable(onde + restos.join(QStringLiteral(", "))));
    }
}

// Backups taken while another program sells without pause: each one is a
// whole store of some moment, every document with its lines, payments and
// stock, the chains intact.
void TesteFalhasLoja::copiaDuranteVendas()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    Vendedor vendedor;
    iniciarVendedor(vendedor, {bd.caminho()});
    // Until the seller has sold or stopped, however loaded the machine.
    while (bd.contar(QStringLiteral("docs")) < 20 && !vendedor.terminou(5)) {
    }
    QVERIFY2(bd.contar(QStringLiteral("docs")) >= 20, qPrintable(vendedor.erros()));
    int anteriores = 0;
    for (int i = 0; i < 6; ++i) {
        QString caminho, erro;
        QVERIFY2(bd.db()->fazerBackupManual(QStringLiteral("durante%1").arg(i), caminho, erro), qPrintable(erro));
        const QString violacao = naCopia(caminho, violacaoDaLoja);
        QVERIFY2(violacao.isEmpty(), qPrintable(QStringLiteral("cópia %1: %2").arg(i).arg(violacao)));
        const int docs = naCopia(caminho, [](const QSqlDatabase &db) {
                             return primeiraLinha(db, QStringLiteral("SELECT count(*) FROM docs"));
                         }).toInt();
        QVERIFY(docs >= anteriores);
        anteriores = docs;
    }
    matar(vendedor);
}

// With the file held at its size before each sale, sales go in whole while
// the pages have room, and one that needs a new page (at whichever insert it
// falls) is refused, naming the full disk, leaving everything as it was,
// its table open and its number unused.
void TesteFalhasLoja::discoCheio()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    QStringList motivos;
    int ultimo = 0;
    for (int i = 0; i < 3000 && motivos.size() < 12; ++i) {
        bd.exec("PRAGMA max_page_count = 1073741823");
        const int conta = abrirConta(bd);
        if (i % 2 == 0)
            QVERIFY(bd.db()->registarConsulta(LojaDeVendas::pedido(), 1, "Mesa 1", LojaDeVendas::OPERADOR, conta).ok);
        // No room at all, or a page or two: the refusal falls on another insert.
        bd.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(contar(bd, "PRAGMA page_count") + i % 3));
        const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());

        const VendaResult r = vender(bd, conta);
        if (r.ok) {
            QCOMPARE(r.numero, ++ultimo);
        } else {
            motivos << r.erro;
            // Said in the operator's language, naming the disk, SQLite's words after.
            QCOMPARE(r.erro, t("erro.disco_cheio", {{"pasta", bd.pasta()}, {"erro", "database or disk is full"}}));
            QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
            QCOMPARE(contar(bd, "SELECT count(*) FROM contas_abertas WHERE id = ?", {conta}), 1);
        }
        const QString violacao = violacaoDaLoja(bd.sql());
        QVERIFY2(violacao.isEmpty(), qPrintable(QStringLiteral("venda %1: %2").arg(i).arg(violacao)));
    }
    QVERIFY2(motivos.size() == 12, qPrintable(QString::number(motivos.size())));
    motivos.removeDuplicates();
    qInfo().noquote() << "recusas:" << motivos;
}

// Another program writing: refused after the busy timeout, nothing written,
// no number used, the table still open; once the other program lets go, the
// sale goes through as number 1.
void TesteFalhasLoja::baseBloqueada()
{
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const int conta = abrirConta(bd);
    const QMap<QString, int> antes = contarTodasAsTabelas(bd.sql());
    VendaResult r;
    qint64 esperou = 0;
    {
        QSqlDatabase outra = QSqlDatabase::addDatabase("QSQLITE", "outro_programa");
        outra.setDatabaseName(bd.caminho());
        QVERIFY(outra.open());
        {
            QSqlQuery q(outra);
            QVERIFY(q.exec("BEGIN IMMEDIATE"));
            QVERIFY(q.exec("DELETE FROM contas_abertas"));
            QElapsedTimer relogio;
            relogio.start();
            r = vender(bd, conta);
            esperou = relogio.elapsed();
            QVERIFY(q.exec("ROLLBACK"));
        }
        outra.close();
    }
    QSqlDatabase::removeDatabase("outro_programa");

    QVERIFY(!r.ok);
    QVERIFY2(r.erro.contains("locked"), qPrintable(r.erro));
    QVERIFY2(esperou >= ESPERA_OCUPADA_MS - 100, qPrintable(QString::number(esperou)));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), antes);
    QCOMPARE(contar(bd, "SELECT count(*) FROM contas_abertas WHERE id = ?", {conta}), 1);
    const VendaResult depois = vender(bd, conta);
    QVERIFY2(depois.ok, qPrintable(depois.erro));
    QCOMPARE(depois.numero, 1);
    QVERIFY(violacaoDaLoja(bd.sql()).isEmpty());
}

void TesteFalhasLoja::ficheiroCorrompido_data()
{
    int paginaConfig = 0;
    int tamanhoPagina = 0;
    const QByteArray loja = lojaFechada(paginaConfig, tamanhoPagina);
    QVERIFY(paginaConfig > 1);
    QTest::addColumn<QByteArray>("conteudo");
    QByteArray acaso(64 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(acaso.data()), acaso.size() / 4);
    QTest::newRow("cabecalho valido, resto ao acaso") << loja.left(100) + acaso;
    QTest::newRow("pagina do esquema estragada") << estragar(loja, 100, tamanhoPagina);
    QTest::newRow("pagina da configuracao estragada")
        << estragar(loja, qsizetype(paginaConfig - 1) * tamanhoPagina, qsizetype(paginaConfig) * tamanhoPagina);
    QTest::newRow("cortado a meio") << loja.left(loja.size() / 2);
    QTest::newRow("so o cabecalho") << loja.left(100);
}

// Refused with the driver's reason, and the file left exactly as it was:
// nothing is created, provisioned or migrated over it.
void TesteFalhasLoja::ficheiroCorrompido()
{
    QFETCH(QByteArray, conteudo);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("loja.sqlite");
    gravarFicheiro(caminho, conteudo);
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        CapturaLog log;
        DatabaseManager db;
        QVERIFY(!db.conectarSqlite(caminho));
        QVERIFY(!db.ultimoErro().isEmpty());
        QVERIFY(log.contem("DB: Erro ao ligar (SQLite): " + db.ultimoErro()));
        QVERIFY(!log.contem("DB: loja.sqlite vazio"));
        QVERIFY(!log.contem("DB: migration"));
    }
    QCOMPARE(lerFicheiro(caminho), conteudo);
}

void TesteFalhasLoja::impressoraEmFalha_data()
{
    QTest::addColumn<QString>("impressora");
    QTest::addColumn<int>("pratos");
    QTest::addColumn<QString>("motivo"); // the failure's key; empty when printed
    QTest::addColumn<QString>("detalhe");
    QTest::addColumn<int>("esperaMinima");
    // The system takes a normal ticket whole and delivers it when the printer
    // reads again; only what it cannot hold makes the write time-out run.
    QTest::newRow("aceita e nunca le, talao normal") << "sem leitura" << 12 << "" << "" << 0;
    QTest::newRow("aceita e nunca le, talao maior que o que o sistema guarda")
        << "sem leitura" << 150000 << "printer.erro_enviar_rede" << "" << 3000;
    // Refused at once: no time-out runs.
    QTest::newRow("porta fechada") << "fechada" << 12 << "printer.erro_ligar_rede" << "Connection refused" << 0;
}

// The sale is recorded before its ticket goes out; a printer that cannot take
// the ticket costs only the driver's time-out that its fault runs into, is
// reported as a failure of its section with its reason, and changes nothing
// in the store.
void TesteFalhasLoja::impressoraEmFalha()
{
    QFETCH(QString, impressora);
    QFETCH(int, pratos);
    QFETCH(QString, motivo);
    QFETCH(QString, detalhe);
    QFETCH(int, esperaMinima);
    BdTeste bd;
    LojaDeVendas::preparar(bd);
    const VendaResult venda = vender(bd, abrirConta(bd));
    QVERIFY(venda.ok);
    const QMap<QString, int> gravado = contarTodasAsTabelas(bd.sql());

    ImpressoraSemLeitura semLeitura;
    QVERIFY(semLeitura.pronta());
    quint16 portaFechada = 0;
    {
        ImpressoraTcpFalsa fechada;
        portaFechada = fechada.porta();
    }
    ComandaSeccaoGrupo grupo;
    grupo.seccao = QStringLiteral("Cozinha");
    grupo.info.seccao = grupo.seccao;
    grupo.info.tipo = QStringLiteral("fisica");
    grupo.info.destino = impressora == QLatin1String("fechada") ? QStringLiteral("127.0.0.1:%1").arg(portaFechada)
                                                               : semLeitura.destino();
    for (int i = 0; i < pratos; ++i)
        grupo.itens.append({QStringLiteral("Prato do dia %1").arg(i), 1, QStringLiteral("sem sal, bem passado")});

    QElapsedTimer relogio;
    relogio.start();
    const ResultadoImpressao r = EnvioProducao::imprimir({grupo}, {}, QStringLiteral("Balcão"), QStringLiteral("Ana"));
    const qint64 esperou = relogio.elapsed();

    QCOMPARE(r.falhas.size(), motivo.isEmpty() ? 0 : 1);
    if (!motivo.isEmpty())
        QCOMPARE(r.falhas.first(), QStringLiteral("Cozinha: ")
                                       + t(motivo, {{QStringLiteral("endereco"), grupo.info.destino},
                                                    {QStringLiteral("detalhe"), detalhe}}));
    QVERIFY2(esperou >= esperaMinima, qPrintable(QString::number(esperou)));
    QCOMPARE(contarTodasAsTabelas(bd.sql()), gravado);
    QCOMPARE(contar(bd, "SELECT count(*) FROM docs WHERE id = ?", {int(venda.docId)}), 1);
    QVERIFY(violacaoDaLoja(bd.sql()).isEmpty());
}

QTEST_GUILESS_MAIN(TesteFalhasLoja)
#include "tst_FalhasLoja.moc"
