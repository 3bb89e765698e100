// velmorante-bench: times the sale writer and the screens that read the
// history, on an empty database and on ten years of generated history.
//
//   velmorante-bench [--cache FILE] [--documentos N] [--repeticoes N] [--regenerar] [--perfil]
//                    [--vendas-ecras N]
//                    [--so-gestao | --so-relatorios | --so-vendas | --so-sincronismo | --so-copias |
//                     --so-impressao | --so-catalogo] [--fluxo-lento MS]

#include "Catalogo.h"
#include "CopiaBaseDados.h"
#include "Copias.h"
#include "Ecras.h"
#include "Fluxos.h"
#include "Gestao.h"
#include "DatabaseManager.h"
#include "GeradorHistorico.h"
#include "Medicao.h"
#include "Papel.h"
#include "Perfil.h"
#include "PisoCApi.h"
#include "PisoSql.h"
#include "Relogio.h"
#include "Sincronismo.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {
// Untimed calls before each figure that goes through `medir`; `medirVendas` also runs this many
// sales untimed first.
const int AQUECIMENTO = 5;
const int OPERADOR = Catalogo::idOperador(1);
// Most that the median sale on the large history may cost over the median sale on the empty
// database.
const double ALVO_RACIO_HISTORIA = 1.2;
const double ALVO_PISO_SEM_ESPERA = 1.3;     // synchronous=OFF: the work alone
const double ALVO_PISO_DURABILIDADE = 1.3;   // the program's own synchronous setting
// Most statements one sale may run; `linhaContagem` also requires that none run outside the
// transaction.
const int ALVO_INSTRUCOES = 30;
const double ALVO_LEITURA_MS = 20.0;
const double ALVO_RELATORIO_MS = 300.0;
const int COPIAS = 3;   // backups and restores of the whole store, each in turn with its floor
const int IMPRESSOES = 3;   // prints of each printout on each paper, in turn

// The defaults match the parser's defaults, and `lerOpcoes` overwrites every field.
struct Opcoes
{
    QString cache;
    int documentos = 1000000;
    int repeticoes = 200;
    bool regenerar = false;
    bool perfil = false;
    int vendasEcras = 1000;
    bool soGestao = false;
    bool soRelatorios = false;
    bool soVendas = false;
    bool soSincronismo = false;
    bool soCopias = false;
    bool soImpressao = false;
    bool soCatalogo = false;
    int fluxoLentoMs = 0;
    QString lancar;    // set in a process the benchmark starts to time a launch
    QString bd;
};

// One static stream, so every line goes through the same buffer; `Qt::endl` flushes after each
// line.
QTextStream &saida()
{
    static QTextStream s(stdout);
    return s;
}

void escrever(const QString &linha)
{
    saida() << linha << Qt::endl;
}

// The work folder holds a copy of the whole history: it goes on any exit.
QTemporaryDir *g_pastaTrabalho = nullptr;

// `std::exit` does not unwind the stack, so the `QTemporaryDir` in `main` would never run its
// destructor. The work folder is therefore removed here by hand.
[[noreturn]] void falhar(const QString &motivo)
{
    QTextStream(stderr) << "velmorante-bench: " << motivo << Qt::endl;
    if (g_pastaTrabalho)
        g_pastaTrabalho->remove();
    std::exit(2);
}

// The data layer logs every sale (signature fallback, stock lines); the
// figures must not pay for a terminal scrolling.
void silenciar(QtMsgType tipo, const QMessageLogContext &, const QString &mensagem)
{
    // Only critical and fatal messages reach stderr; debug, info and warning messages are dropped.
    // A fatal message then aborts.
    if (tipo == QtCriticalMsg || tipo == QtFatalMsg)
        QTextStream(stderr) << mensagem << Qt::endl;
    if (tipo == QtFatalMsg)
        std::abort();
}

Opcoes lerOpcoes(const QCoreApplication &app)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Benchmark of the sale path on an empty and a ten-year database."));
    p.addHelpOption();
    const QCommandLineOption cache(QStringLiteral("cache"), QStringLiteral("Generated history kept between runs."),
                                   QStringLiteral("ficheiro"), QStringLiteral(VELMORANTE_BENCH_CACHE));
    const QCommandLineOption documentos(QStringLiteral("documentos"),
                                        QStringLiteral("Documents of the history (before today)."),
                                        QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption repeticoes(QStringLiteral("repeticoes"), QStringLiteral("Timed calls per figure."),
                                        QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption regenerar(QStringLiteral("regenerar"), QStringLiteral("Generate the history again."));
    const QCommandLineOption perfil(QStringLiteral("perfil"),
                                    QStringLiteral("Also list the statements of one call of each operation on the "
                                                   "large database, with their times."));
    const QCommandLineOption vendasEcras(QStringLiteral("vendas-ecras"),
                                         QStringLiteral("Sales made through the screens to watch resident memory."),
                                         QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption soGestao(QStringLiteral("so-gestao"),
                                      QStringLiteral("Only the back office on the large history."));
    const QCommandLineOption soRelatorios(QStringLiteral("so-relatorios"),
                                          QStringLiteral("Only the sales reports of a year on the large history, "
                                                         "beside their SQL floor."));
    const QCommandLineOption soVendas(QStringLiteral("so-vendas"),
                                      QStringLiteral("Only the sales on the empty database beside their floors."));
    const QCommandLineOption soSincronismo(QStringLiteral("so-sincronismo"),
                                           QStringLiteral("Only the synchronisation status on the large history."));
    const QCommandLineOption soCopias(QStringLiteral("so-copias"),
                                      QStringLiteral("Only the backups and the restore on the large history."));
    const QCommandLineOption fluxoLento(QStringLiteral("fluxo-lento"),
                                        QStringLiteral("Each flush to disk this many milliseconds slower, as on an "
                                                       "SD card."),
                                        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption soImpressao(QStringLiteral("so-impressao"),
                                         QStringLiteral("Only printing, on a store of its own; no history needed."));
    const QCommandLineOption soCatalogo(QStringLiteral("so-catalogo"),
                                        QStringLiteral("Only the order screen on large catalogues; no history "
                                                       "needed."));
    QCommandLineOption lancar(QStringLiteral("lancar"), QStringLiteral("(internal) launch a window to be timed."),
                              QStringLiteral("nua|programa"));
    QCommandLineOption bd(QStringLiteral("bd"), QStringLiteral("(internal) database of the launched program."),
                          QStringLiteral("ficheiro"));
    // Hidden from `--help`; they are set only on processes the benchmark starts itself.
    lancar.setFlags(QCommandLineOption::HiddenFromHelp);
    bd.setFlags(QCommandLineOption::HiddenFromHelp);
    p.addOptions({cache, documentos, repeticoes, regenerar, perfil, vendasEcras, soGestao, soRelatorios, soVendas,
                  soSincronismo, soCopias, soImpressao, soCatalogo, fluxoLento, lancar, bd});
    // `process` prints help and exits on `--help`, and reports and exits on an unknown option.
    p.process(app);
    Opcoes o;
    // Made absolute, so the work folder, the partial file and the rename all resolve beside the
    // same file.
    o.cache = QFileInfo(p.value(cache)).absoluteFilePath();
    o.documentos = p.value(documentos).toInt();
    o.repeticoes = p.value(repeticoes).toInt();
    o.regenerar = p.isSet(regenerar);
    o.perfil = p.isSet(perfil);
    o.vendasEcras = p.value(vendasEcras).toInt();
    o.soGestao = p.isSet(soGestao);
    o.soRelatorios = p.isSet(soRelatorios);
    o.soVendas = p.isSet(soVendas);
    o.soSincronismo = p.isSet(soSincronismo);
    o.soCopias = p.isSet(soCopias);
    o.soImpressao = p.isSet(soImpressao);
    o.soCatalogo = p.isSet(soCatalogo);
    o.fluxoLentoMs = p.value(fluxoLento).toInt();
    o.lancar = p.value(lancar);
    o.bd = p.value(bd);
    // `toInt` yields 0 for text that is not a number, so a malformed value fails this check too.
    if (o.documentos < 1000 || o.repeticoes < 1)
        falhar(QStringLiteral("--documentos must be at least 1000 and --repeticoes at least 1"));
    // Counts the set flags, so that at most one `--so-` option runs.
    if (int(o.soGestao) + int(o.soRelatorios) + int(o.soVendas) + int(o.soSincronismo) + int(o.soCopias)
            + int(o.soImpressao) + int(o.soCatalogo) > 1)
        falhar(QStringLiteral("--so-gestao, --so-relatorios, --so-vendas, --so-sincronismo, --so-copias, "
                              "--so-impressao and --so-catalogo exclude each other"));
    return o;
}

// The history is generated once, under a temporary name, and renamed when
// complete: a run cut short never leaves a half cache behind.
void garantirCache(const Opcoes &o)
{
    // A cache that exists is reused unless `--regenerar` is set.
    if (QFile::exists(o.cache) && !o.regenerar)
        return;
    QDir().mkpath(QFileInfo(o.cache).absolutePath());
    const QString parcial = o.cache + QStringLiteral(".a-gerar");
    // Both names are cleared together with their `-wal` and `-shm` files. Otherwise a stale
    // journal could sit beside the new file.
    for (const QString &f : {o.cache, parcial}) {
        for (const QString &sufixo : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(f + sufixo);
    }
    escrever(QStringLiteral("Generating %1 documents of history into %2 (once; a few minutes)...")
                 .arg(o.documentos).arg(o.cache));
    QElapsedTimer relogio;
    relogio.start();
    GeradorHistorico::Parametros p;
    p.documentos = o.documentos;
    p.hoje = QDate::currentDate();
    QString erro;
    auto progresso = [&](int docs) {
        // Prints only for counts just past a hundred-thousand mark: 203000 prints, 250000 does
        // not. How often it prints depends on how often `gerar` reports.
        if (docs % 100000 < 5000)
            QTextStream(stderr) << "  " << docs << " documents, " << relogio.elapsed() / 1000 << " s" << Qt::endl;
    };
    if (!GeradorHistorico::gerar(parcial, p, progresso, erro))
        falhar(QStringLiteral("generating the history failed: ") + erro);
    // Journal files under the partial name are removed before the rename, so none is left under a
    // name nothing opens again.
    for (const QString &sufixo : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(parcial + sufixo);
    // The cache name appears only once the file is complete.
    if (!QFile::rename(parcial, o.cache))
        falhar(QStringLiteral("cannot rename ") + parcial);
    escrever(QStringLiteral("Generated in %1 s.").arg(relogio.elapsed() / 1000));
}

int contar(const QSqlDatabase &db, const QString &tabela)
{
    QSqlQuery q(db);
    // Returns -1 when the count fails, so a failure is told apart from an empty table.
    return q.exec(QStringLiteral("SELECT count(*) FROM ") + tabela) && q.next() ? q.value(0).toInt() : -1;
}

void descreverHistoria(DatabaseManager &dbm, const QString &caminho)
{
    const QSqlDatabase db = dbm.ligacao();
    escrever(QStringLiteral("History: %1 documents, %2 lines, %3 payments, %4 stock movements, %5 provisional bills, "
                            "%6 cash sessions, %7 MB")
                 .arg(contar(db, QStringLiteral("docs")))
                 .arg(contar(db, QStringLiteral("doc_linhas")))
                 .arg(contar(db, QStringLiteral("doc_pagamentos")))
                 .arg(contar(db, QStringLiteral("stock_movimentos")))
                 .arg(contar(db, QStringLiteral("consultas")))
                 .arg(contar(db, QStringLiteral("caixa_sessao")))
                 .arg(QFileInfo(caminho).size() / (1024 * 1024)));
}

std::unique_ptr<DatabaseManager> ligar(const QString &caminho)
{
    auto dbm = std::make_unique<DatabaseManager>();
    if (!dbm->conectarSqlite(caminho))
        falhar(QStringLiteral("cannot open %1: %2").arg(caminho, dbm->ultimoErro()));
    return dbm;
}

// Start-up up to an open, migrated database: the object and its connect.
Medicao medirArranque(const QString &nome, int vezes, const std::function<QString(int)> &caminho)
{
    // Only the construction and the connect are timed. The path is computed before the timed
    // lambda. Each `dbm` is destroyed at the end of its iteration, outside the timing.
    Medicao m(nome);
    for (int i = 0; i < vezes; ++i) {
        std::unique_ptr<DatabaseManager> dbm;
        const QString ficheiro = caminho(i);
        m.cronometrar([&] {
            dbm = std::make_unique<DatabaseManager>();
            if (!dbm->conectarSqlite(ficheiro))
                falhar(dbm->ultimoErro());
        });
    }
    return m;
}

template <typename F>
Medicao medir(const QString &nome, int vezes, F &&operacao)
{
    return Medicao::repetir(nome, AQUECIMENTO, vezes, std::forward<F>(operacao));
}

struct Vendas
{
    Medicao venda;
    Medicao piso;       // the same rows through Qt's SQL layer, prepared per sale
    Medicao pisoC;      // the same rows on SQLite's C API, prepared once
};

// The accounts the timed sales pay, opened beforehand in one transaction so
// that nothing else touches the disk between the timed writes.
QList<int> abrirContas(DatabaseManager &dbm, int quantas)
{
    // `BEGIN` and `COMMIT` run as plain statements on the connection the data layer uses, so every
    // `abrirConta` falls inside one transaction.
    QSqlQuery q(dbm.ligacao());
    q.exec(QStringLiteral("BEGIN"));
    QList<int> contas;
    for (int i = 0; i < quantas; ++i)
        contas << dbm.abrirConta(1 + i % Catalogo::MESAS, OPERADOR, QString());
    // Fails if the commit fails or if any `abrirConta` returned -1.
    if (!q.exec(QStringLiteral("COMMIT")) || contas.contains(-1))
        falhar(QStringLiteral("cannot open the accounts: ") + dbm.ultimoErro());
    return contas;
}

FilasPiso::Venda vendaDoPiso(DatabaseManager &dbm, int numero, int contaId)
{
    // The series and the date and time come from the fixed clock, so a floor sale carries the same
    // date as the writer's sale.
    const QDateTime agora = Relogio::agora();
    return {dbm.docSerieAtual(1, agora.date()), agora.date().toString(QStringLiteral("yyyy-MM-dd")),
            agora.time().toString(QStringLiteral("HH:mm:ss")), numero, contaId};
}

VendaResult venderTipica(DatabaseManager &dbm, int conta)
{
    return dbm.registarVendaReal(conta, Catalogo::vendaTipica(), Catalogo::pagamentoVendaTipica(), OPERADOR, {}, {},
                                 {}, {}, {}, {});
}

// The writer and its two floors take turns, so all meet the same cache and
// the same write-ahead log.
Vendas medirVendas(DatabaseManager &dbm, const QString &onde, int vezes)
{
    // Three accounts a round, for the writer, the Qt floor and the C floor in turn. For example,
    // 200 timed rounds need 3 × 205 = 615 accounts.
    const QList<int> contas = abrirContas(dbm, 3 * (AQUECIMENTO + vezes));
    // Prepared once, before any sale, so its statements' preparation stays out of every timing.
    PisoCApi pisoC(dbm.ligacao());
    if (!pisoC.valido())
        falhar(QStringLiteral("C floor: ") + pisoC.erro());

    Vendas v{Medicao(QStringLiteral("registarVendaReal, ") + onde),
             Medicao(QStringLiteral("floor, Qt SQL prepared per sale, ") + onde),
             Medicao(QStringLiteral("floor, C API prepared once, ") + onde)};
    for (int i = 0; i < AQUECIMENTO + vezes; ++i) {
        // The first `AQUECIMENTO` rounds run all three writes untimed.
        const bool conta = i >= AQUECIMENTO;
        VendaResult r;
        auto vender = [&] { r = venderTipica(dbm, contas.at(3 * i)); };
        conta ? v.venda.cronometrar(vender) : vender();
        if (!r.ok)
            falhar(QStringLiteral("sale refused: ") + r.erro);
        QString erro;
        // The floors continue the writer's numbering at `r.numero + 1` and `+ 2`. Their rows are
        // built outside the timed lambdas, so the series lookup is never timed.
        const FilasPiso::Venda depois = vendaDoPiso(dbm, r.numero + 1, contas.at(3 * i + 1));
        auto escreverPiso = [&] {
            // A new `PisoSql` inside the timed lambda, so the Qt floor pays for preparing its
            // statements on every sale.
            if (!PisoSql(dbm.ligacao()).escrever(depois, erro))
                falhar(QStringLiteral("floor failed: ") + erro);
        };
        conta ? v.piso.cronometrar(escreverPiso) : escreverPiso();
        const FilasPiso::Venda maisDepois = vendaDoPiso(dbm, r.numero + 2, contas.at(3 * i + 2));
        auto escreverPisoC = [&] {
            if (!pisoC.escrever(maisDepois, erro))
                falhar(QStringLiteral("C floor failed: ") + erro);
        };
        conta ? v.pisoC.cronometrar(escreverPisoC) : escreverPisoC();
    }
    return v;
}

// `instrucoes` counts the statements run; `fora` counts those run outside a transaction.
struct Contagem
{
    int instrucoes = 0;
    int fora = 0;
};

// The statements of one sale by the writer and by the C floor.
struct Instrucoes
{
    Contagem venda;
    Contagem piso;
};

// The first `Perfil` lives only in the block around the writer's sale. The second is made after
// `PisoCApi` and the rows are built, so only the C floor's writes are counted.
Instrucoes contarInstrucoes(DatabaseManager &dbm)
{
    const QList<int> contas = abrirContas(dbm, 2);
    Instrucoes r;
    VendaResult venda;
    {
        Perfil perfil(dbm.ligacao());
        venda = venderTipica(dbm, contas.at(0));
        r.venda = {perfil.instrucoes(), perfil.foraDaTransacao()};
    }
    if (!venda.ok)
        falhar(QStringLiteral("sale refused: ") + venda.erro);
    PisoCApi piso(dbm.ligacao());
    const FilasPiso::Venda filas = vendaDoPiso(dbm, venda.numero + 1, contas.at(1));
    Perfil perfil(dbm.ligacao());
    QString erro;
    if (!piso.escrever(filas, erro))
        falhar(QStringLiteral("C floor failed: ") + erro);
    r.piso = {perfil.instrucoes(), perfil.foraDaTransacao()};
    return r;
}

// Rows of every table of the database.
QMap<QString, qint64> filasPorTabela(const QSqlDatabase &db)
{
    QMap<QString, qint64> filas;
    QSqlQuery q(db);
    // The name filter leaves out SQLite's internal tables.
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    while (q.next())
        filas.insert(q.value(0).toString(), contar(db, q.value(0).toString()));
    return filas;
}

// Keeps only the tables whose count changed. A table missing from `antes` is compared against 0,
// which `QMap::value` returns for an absent key.
QMap<QString, qint64> diferenca(const QMap<QString, qint64> &depois, const QMap<QString, qint64> &antes)
{
    QMap<QString, qint64> d;
    for (auto i = depois.cbegin(); i != depois.cend(); ++i) {
        if (i.value() != antes.value(i.key()))
            d.insert(i.key(), i.value() - antes.value(i.key()));
    }
    return d;
}

QString descreverDiferenca(const QMap<QString, qint64> &d)
{
    QStringList partes;
    for (auto i = d.cbegin(); i != d.cend(); ++i)
        partes << QStringLiteral("%1 %2%3").arg(i.key(), i.value() > 0 ? QStringLiteral("+") : QString()).arg(i.value());
    return partes.join(QStringLiteral(", "));
}

// The rows each table gains or loses over `vendas` sales by the writer and
// over as many by the C floor: the ratio is honest only when they are the same.
QString compararFilas(DatabaseManager &dbm, int vendas)
{
    // The first `vendas` accounts go to the writer and the rest to the floor.
    const QList<int> contas = abrirContas(dbm, 2 * vendas);
    const QMap<QString, qint64> antes = filasPorTabela(dbm.ligacao());
    int numero = 0;
    for (int i = 0; i < vendas; ++i) {
        const VendaResult r = venderTipica(dbm, contas.at(i));
        if (!r.ok)
            falhar(QStringLiteral("sale refused: ") + r.erro);
        // Holds the last sale's number, so the floor's sales follow it without a gap.
        numero = r.numero;
    }
    const QMap<QString, qint64> doEscritor = filasPorTabela(dbm.ligacao());
    PisoCApi piso(dbm.ligacao());
    QString erro;
    for (int i = 0; i < vendas; ++i) {
        if (!piso.escrever(vendaDoPiso(dbm, numero + 1 + i, contas.at(vendas + i)), erro))
            falhar(QStringLiteral("C floor failed: ") + erro);
    }
    const QMap<QString, qint64> escritor = diferenca(doEscritor, antes);
    const QMap<QString, qint64> pisoC = diferenca(filasPorTabela(dbm.ligacao()), doEscritor);
    const QString nome = QStringLiteral("rows per table after %1 sales, writer and C floor").arg(vendas);
    // `QMap` equality compares keys and values, so the same tables must change by the same
    // amounts.
    if (escritor == pisoC)
        return QStringLiteral("%1  the same: %2").arg(nome, -60).arg(descreverDiferenca(escritor));
    return QStringLiteral("%1  DIFFER: writer %2; floor %3")
        .arg(nome, -60)
        .arg(descreverDiferenca(escritor), descreverDiferenca(pisoC));
}

template <typename F>
void perfilar(DatabaseManager &dbm, const QString &nome, F &&operacao)
{
    // The profile covers the operation, and it stays alive while its report is written.
    Perfil perfil(dbm.ligacao());
    operacao();
    escrever(nome + QLatin1Char(':'));
    for (const QString &linha : perfil.relatorio())
        escrever(linha);
}

// One sale by the writer and by each floor, statement by statement.
void perfilarVenda(DatabaseManager &dbm, const QString &onde)
{
    const QList<int> contas = abrirContas(dbm, 3);
    VendaResult venda;
    perfilar(dbm, QStringLiteral("registarVendaReal, ") + onde, [&] { venda = venderTipica(dbm, contas.at(0)); });
    const FilasPiso::Venda filasSql = vendaDoPiso(dbm, venda.numero + 1, contas.at(1));
    perfilar(dbm, QStringLiteral("floor, Qt SQL, ") + onde, [&] {
        QString erro;
        if (!PisoSql(dbm.ligacao()).escrever(filasSql, erro))
            falhar(erro);
    });
    PisoCApi pisoC(dbm.ligacao());
    const FilasPiso::Venda filasC = vendaDoPiso(dbm, venda.numero + 2, contas.at(2));
    perfilar(dbm, QStringLiteral("floor, C API, ") + onde, [&] {
        QString erro;
        if (!pisoC.escrever(filasC, erro))
            falhar(erro);
    });
}

// The summary and the error are discarded; the call is made only to time it.
void resumoDoFecho(DatabaseManager &dbm, int sessao)
{
    CaixaResumoFecho resumo;
    QString erro;
    dbm.caixaResumoFecho(sessao, 1, resumo, erro);
}

// One call of each reading operation, statement by statement.
void perfilarLeituras(DatabaseManager &dbm, int sessao)
{
    perfilar(dbm, QStringLiteral("mesas"), [&] { dbm.mesas(); });
    perfilar(dbm, QStringLiteral("caixaEstado"), [&] { dbm.caixaEstado(1); });
    perfilar(dbm, QStringLiteral("caixaResumoFecho"), [&] { resumoDoFecho(dbm, sessao); });
    const QDate hoje = Relogio::agora().date();
    perfilar(dbm, QStringLiteral("relatorioVendas"), [&] {
        dbm.relatorioVendas(QDate(hoje.year(), hoje.month(), 1).toString(Qt::ISODate),
                               QDate(hoje.year(), hoje.month(), hoje.daysInMonth()).toString(Qt::ISODate));
    });
}

int sessaoAberta(DatabaseManager &dbm)
{
    // A session id of 0 or below means no open cash session, and the run stops.
    const int sessao = dbm.caixaSessaoAbertaId(1);
    if (sessao <= 0)
        falhar(QStringLiteral("no open cash session"));
    return sessao;
}

struct BaseVazia
{
    Medicao arranque;
    QString sincronizacao;     // the program's own synchronous setting
    Vendas vendas;
    Vendas semEsperaDisco;     // the work of each, without the disk's wait
    Instrucoes instrucoes;
    QString filas;             // the rows each writes, compared
};

// SQLite reports the setting as 0 to 3 and the names are indexed in that order. A value outside
// the list prints as its own number.
QString sincronizacao(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA synchronous")) || !q.next())
        return QStringLiteral("?");
    const QStringList nomes{QStringLiteral("OFF"), QStringLiteral("NORMAL"), QStringLiteral("FULL"),
                            QStringLiteral("EXTRA")};
    return nomes.value(q.value(0).toInt(), q.value(0).toString());
}

BaseVazia medirBaseVazia(const QString &pasta, int vezes, bool perfil)
{
    // Ten start-ups, each on a new file from `nova-0` to `nova-9`, so each creates its database.
    // The other fields start empty and are filled below.
    BaseVazia r{medirArranque(QStringLiteral("start-up, new database (provisioned)"), 10,
                              [&](int i) { return pasta + QStringLiteral("/nova-%1.sqlite").arg(i); }),
                {}, {Medicao({}), Medicao({}), Medicao({})}, {Medicao({}), Medicao({}), Medicao({})}, {}, {}};
    auto dbm = ligar(pasta + QStringLiteral("/vazia.sqlite"));
    QString erro;
    QSqlQuery q(dbm->ligacao());
    // The catalogue is created in one transaction, then the cash session is opened with 100.0 in
    // the drawer. Any failure ends the run.
    if (!q.exec(QStringLiteral("BEGIN")) || !Catalogo::criar(dbm->ligacao(), erro) || !q.exec(QStringLiteral("COMMIT"))
        || !dbm->caixaAbrir(OPERADOR, 100.0, erro, 1))
        falhar(QStringLiteral("empty database: ") + erro);
    r.sincronizacao = sincronizacao(dbm->ligacao());
    r.vendas = medirVendas(*dbm, QStringLiteral("empty database"), vezes);
    r.instrucoes = contarInstrucoes(*dbm);
    r.filas = compararFilas(*dbm, 20);
    // Set only after the durable figures, the instruction count and the row comparison, so those
    // all use the program's own setting. It stays OFF for the profile that follows.
    q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    r.semEsperaDisco = medirVendas(*dbm, QStringLiteral("empty database, synchronous=OFF"), vezes);
    if (perfil)
        perfilarVenda(*dbm, QStringLiteral("empty database, synchronous=OFF"));
    return r;
}

struct BaseGrande
{
    Medicao arranque;
    Medicao mapa;
    Medicao saldo;
    Medicao resumo;
    Medicao relatorio;
    Medicao relatorioDiario;
    Vendas vendas;
};

// The reads first, on today's session as the history left it; then the sales.
BaseGrande medirBaseGrande(const QString &caminho, const QDate &hoje, const Opcoes &o)
{
    // Twenty start-ups of the same file, each opening and migrating it anew.
    Medicao arranque = medirArranque(QStringLiteral("start-up, large database (open + migrated)"), 20,
                                     [&](int) { return caminho; });
    auto dbm = ligar(caminho);
    const int sessao = sessaoAberta(*dbm);
    const QString mesDe = QDate(hoje.year(), hoje.month(), 1).toString(Qt::ISODate);
    const QString mesAte = QDate(hoje.year(), hoje.month(), hoje.daysInMonth()).toString(Qt::ISODate);
    // Reports take a tenth of the calls, at least one: 200 gives 20, and 5 gives 1.
    const int vezesRelatorio = qMax(1, o.repeticoes / 10);
    // Members initialise in declaration order, so every read is timed before `medirVendas` adds
    // rows.
    BaseGrande r{
        arranque,
        medir(QStringLiteral("mesas(): 100 tables, 50 open accounts"), o.repeticoes, [&] { dbm->mesas(); }),
        medir(QStringLiteral("caixaEstado(): expected cash balance"), o.repeticoes, [&] { dbm->caixaEstado(1); }),
        medir(QStringLiteral("caixaResumoFecho(): today's session"), o.repeticoes,
              [&] { resumoDoFecho(*dbm, sessao); }),
        medir(QStringLiteral("relatorioVendas(): this month"), vezesRelatorio,
              [&] { dbm->relatorioVendas(mesDe, mesAte); }),
        medir(QStringLiteral("relatorioVendasDiario(): this month, per day"), vezesRelatorio,
              [&] { dbm->relatorioVendasDiario(mesDe, mesAte); }),
        {Medicao({}), Medicao({}), Medicao({})}};
    // The reads come first, so they see today's session just as the history left it.
    r.vendas = medirVendas(*dbm, QStringLiteral("large database"), o.repeticoes);
    if (o.perfil) {
        perfilarVenda(*dbm, QStringLiteral("large database"));
        perfilarLeituras(*dbm, sessao);
    }
    return r;
}

QString linhaContagem(const QString &nome, const Contagem &c)
{
    // Marked met only when the statement count is within the target and no statement ran outside
    // the transaction.
    return QStringLiteral("%1  %2 statements, %3 outside the transaction  (target <= %4 and 0: %5)")
        .arg(nome, -60)
        .arg(c.instrucoes)
        .arg(c.fora)
        .arg(ALVO_INSTRUCOES)
        .arg(c.instrucoes <= ALVO_INSTRUCOES && c.fora == 0 ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

double racio(const Medicao &a, const Medicao &b)
{
    // The ratio of medians: a writer at 2.4 ms over a floor at 2.0 ms gives 1.2.
    return a.mediana() / b.mediana();
}

void escreverInstrucoesEFilas(const BaseVazia &vazia)
{
    escrever(linhaContagem(QStringLiteral("statements per sale, registarVendaReal"), vazia.instrucoes.venda));
    escrever(QStringLiteral("%1  %2 statements").arg(QStringLiteral("statements per sale, floor"), -60)
                 .arg(vazia.instrucoes.piso.instrucoes));
    escrever(vazia.filas);
}

QString sincronizacaoDoPrograma(const BaseVazia &vazia)
{
    return QStringLiteral("synchronous=%1 (the program's)").arg(vazia.sincronizacao);
}

void escreverRaciosBaseVazia(const BaseVazia &vazia)
{
    escrever(linhaRacio(QStringLiteral("ratio sale/C floor, synchronous=OFF, empty database"),
                        racio(vazia.semEsperaDisco.venda, vazia.semEsperaDisco.pisoC), ALVO_PISO_SEM_ESPERA));
    escrever(linhaRacio(QStringLiteral("ratio sale/C floor, %1, empty database").arg(sincronizacaoDoPrograma(vazia)),
                        racio(vazia.vendas.venda, vazia.vendas.pisoC), ALVO_PISO_DURABILIDADE));
}

void escreverRacioPisoQt(const Vendas &v)
{
    escrever(QStringLiteral("%1  %2  (the Qt SQL floor per sale, for comparison)")
                 .arg(QStringLiteral("ratio Qt SQL floor/C floor, ") + v.pisoC.nome().section(QStringLiteral(", "), 2), -60)
                 .arg(racio(v.piso, v.pisoC), 6, 'f', 2));
}

void escreverMedicoes(const Vendas &v)
{
    for (const Medicao *m : {&v.venda, &v.piso, &v.pisoC})
        escrever(m->linha());
}

// The sales on the empty database alone: the writer's own work beside its floors.
void escreverBaseVazia(const BaseVazia &vazia)
{
    // Measurements first, then counts and ratios, with the synchronous=OFF ratios ahead of the
    // durable ones.
    for (const Vendas *v : {&vazia.vendas, &vazia.semEsperaDisco})
        escreverMedicoes(*v);
    escrever(QString());
    escreverInstrucoesEFilas(vazia);
    escreverRaciosBaseVazia(vazia);
    for (const Vendas *v : {&vazia.semEsperaDisco, &vazia.vendas})
        escreverRacioPisoQt(*v);
}

void escreverResultados(const BaseVazia &vazia, const BaseGrande &grande)
{
    for (const Vendas *v : {&vazia.vendas, &grande.vendas, &vazia.semEsperaDisco})
        escreverMedicoes(*v);
    for (const Medicao *m : {&grande.mapa, &grande.saldo, &grande.resumo, &grande.relatorio, &grande.relatorioDiario,
                             &grande.arranque, &vazia.arranque})
        escrever(m->linha());
    escrever(QString());
    escreverInstrucoesEFilas(vazia);
    // Compares the writer on the large history with the writer on the empty database, against
    // `ALVO_RACIO_HISTORIA`.
    escrever(linhaRacio(QStringLiteral("ratio sale(large)/sale(empty)"), racio(grande.vendas.venda, vazia.vendas.venda),
                        ALVO_RACIO_HISTORIA));
    // What the size of the file costs any writer, this run's disk included.
    escrever(QStringLiteral("%1  %2  (the same rows on the C floor, for comparison)")
                 .arg(QStringLiteral("ratio C floor(large)/C floor(empty)"), -60)
                 .arg(racio(grande.vendas.pisoC, vazia.vendas.pisoC), 6, 'f', 2));
    escreverRaciosBaseVazia(vazia);
    escrever(linhaRacio(QStringLiteral("ratio sale/C floor, %1, large database").arg(sincronizacaoDoPrograma(vazia)),
                        racio(grande.vendas.venda, grande.vendas.pisoC), ALVO_PISO_DURABILIDADE));
    for (const Vendas *v : {&vazia.semEsperaDisco, &vazia.vendas, &grande.vendas})
        escreverRacioPisoQt(*v);
    for (const Medicao *m : {&grande.mapa, &grande.saldo, &grande.resumo})
        escrever(linhaAlvo(*m, ALVO_LEITURA_MS));
    escrever(linhaAlvo(grande.relatorio, ALVO_RELATORIO_MS));
}

// A copy of the cache to work on, brought up to the current schema (a
// migration added since the cache was made runs on the copy: the cache is
// never written, other runs may be reading it), and the day its history
// stands on.
QString copiarCache(const QString &cache, const QTemporaryDir &pasta, QDate &hoje)
{
    // The work is done on a copy inside the work folder, so the cache file is only read.
    const QString copia = pasta.filePath(QStringLiteral("loja.sqlite"));
    if (!QFile::copy(cache, copia))
        falhar(QStringLiteral("cannot copy the cache"));
    QElapsedTimer migracao;
    migracao.start();
    auto dbm = ligar(copia);
    escrever(QStringLiteral("Copy opened and migrated in %1 s.").arg(migracao.elapsed() / 1000.0, 0, 'f', 1));
    // `diaDeReferencia` gives an invalid date when the copy has no open cash session.
    hoje = GeradorHistorico::diaDeReferencia(dbm->ligacao());
    if (!hoje.isValid())
        falhar(QStringLiteral("the cache has no open cash session; run with --regenerar"));
    descreverHistoria(*dbm, copia);
    return copia;
}
} // namespace

int main(int argc, char *argv[])
{
    CopiaBaseDados::prepararSqlite(); // as the terminal does
    // The screens are measured offscreen, whatever display there is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmorante-bench"));
    const Opcoes o = lerOpcoes(app);
    qInstallMessageHandler(silenciar);
    // A process started to time a launch returns here, before any cache or work folder is made.
    if (!o.lancar.isEmpty())
        return Ecras::lancar(o.lancar, o.bd);
    // The empty-database sales, printing and catalogue runs need no history, so they skip
    // generating it.
    if (!o.soVendas && !o.soImpressao && !o.soCatalogo)
        garantirCache(o);
    Fluxos::atrasar(o.fluxoLentoMs); // once the history stands, which is no part of a figure

    // The `XXXXXX` is replaced by a unique suffix, so concurrent runs beside the same cache get
    // separate folders.
    QTemporaryDir pasta(QFileInfo(o.cache).absolutePath() + QStringLiteral("/trabalho-XXXXXX"));
    if (!pasta.isValid())
        falhar(QStringLiteral("cannot create a work folder beside the cache"));
    // Lets `falhar` remove the folder, since `std::exit` bypasses `pasta`'s destructor.
    g_pastaTrabalho = &pasta;
    // The sales on the empty database need no history; the clock stands as in
    // a whole run.
    if (o.soVendas) {
        // Fixed at 20:00 on today's date, because no history day exists in this mode.
        Relogio::fixar(QDateTime(QDate::currentDate(), QTime(20, 0)));
        escreverBaseVazia(medirBaseVazia(pasta.path(), o.repeticoes, o.perfil));
        // Cleared before `pasta` goes out of scope and its destructor removes the folder.
        g_pastaTrabalho = nullptr;
        return 0;
    }
    if (o.soImpressao) {
        for (const QString &linha : Papel::medir(pasta.path(), IMPRESSOES))
            escrever(linha);
        g_pastaTrabalho = nullptr;
        return 0;
    }
    if (o.soCatalogo) {
        for (const QString &linha : Ecras::medirCatalogosGrandes(pasta.path(), qMax(5, o.repeticoes / 10)))
            escrever(linha);
        g_pastaTrabalho = nullptr;
        return 0;
    }
    QDate hoje;
    // Also sets `hoje` to the history's last day; the run stops if the copy has none.
    const QString grande = copiarCache(o.cache, pasta, hoje);
    // The clock stands at 20:00 on the history's last day, whenever the run.
    Relogio::fixar(QDateTime(hoje, QTime(20, 0)));
    escrever(QStringLiteral("Clock fixed at %1 20:00:00; %2 timed calls per figure.\n")
                 .arg(hoje.toString(Qt::ISODate)).arg(o.repeticoes));

    // Screen figures take a tenth of the calls, at least 5: 200 gives 20.
    const int vezesEcras = qMax(5, o.repeticoes / 10);
    if (o.soGestao) {
        for (const QString &linha : Gestao::medir(grande, hoje, vezesEcras))
            escrever(linha);
        g_pastaTrabalho = nullptr;
        return 0;
    }
    if (o.soRelatorios) {
        for (const QString &linha : Gestao::medirRelatorios(grande, hoje, vezesEcras))
            escrever(linha);
        g_pastaTrabalho = nullptr;
        return 0;
    }
    if (o.soSincronismo) {
        for (const QString &linha : Sincronismo::medir(grande, o.repeticoes))
            escrever(linha);
        g_pastaTrabalho = nullptr;
        return 0;
    }
    if (o.soCopias) {
        for (const QString &linha : Copias::medir(grande, pasta.path(), COPIAS))
            escrever(linha);
        g_pastaTrabalho = nullptr;
        return 0;
    }
    // Both databases are measured before any result is written, so all the figures print together.
    const BaseVazia vazia = medirBaseVazia(pasta.path(), o.repeticoes, o.perfil);
    const BaseGrande cheia = medirBaseGrande(grande, hoje, o);
    escreverResultados(vazia, cheia);
    // Runs on the copy already used by the large-database figures, so it sees the sales
    // `medirBaseGrande` added.
    for (const QString &linha : Sincronismo::medir(grande, o.repeticoes))
        escrever(linha);
    escrever(QString());
    escrever(QStringLiteral("Screens, offscreen at 1024x768, %1 timed calls per figure:").arg(vezesEcras));
    // The screens' own shop opens its cash session by the database's clock:
    // a run on a later day than the history's would stop at the login's
    // warning about a session opened on another day.
    Relogio::libertar();
    for (const QString &linha : Ecras::relatorio(Ecras::medir(pasta.path(), vezesEcras, o.vendasEcras)))
        escrever(linha);
    for (const QString &linha : Ecras::medirCatalogosGrandes(pasta.path(), vezesEcras))
        escrever(linha);
    // Fixed again on the history's day for the management screens, which read the large history.
    Relogio::fixar(QDateTime(hoje, QTime(20, 0)));
    for (const QString &linha : Gestao::medir(grande, hoje, vezesEcras))
        escrever(linha);
    for (const QString &linha : Papel::medir(pasta.path(), IMPRESSOES))
        escrever(linha);
    // Last: each copy of the whole store pushes the store's pages out of the
    // system's cache, where a terminal in use keeps them.
    escrever(QString());
    for (const QString &linha : Copias::medir(grande, pasta.path(), COPIAS))
        escrever(linha);
    g_pastaTrabalho = nullptr;
    return 0;
}
