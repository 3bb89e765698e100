#include "Gestao.h"

#include "AppFiscal.h"
#include "CodigosQueColidem.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "Janela.h"
#include "MainWindow.h"
#include "Medicao.h"
#include "Pintura.h"
#include "PisoRelatorio.h"

#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <memory>

namespace {
const double ALVO_PAINEL_MS = 50.0;
const double ALVO_RELATORIO_ANO_MS = 500.0;
// A report may take twice the time of its own statements, and a little more
// for its lists, however large the history.
const double ALVO_RACIO_PISO = 2.0;
const double ALVO_FOLGA_PISO_MS = 25.0;
const double ALVO_DOCUMENTOS_MS = 50.0;
const double ALVO_DE_NOVO_MS = 150.0;
const double ALVO_PRIMEIRA_VEZ_MS = 300.0;
const double ALVO_LOGIN_MS = 50.0;

[[noreturn]] void falhar(const QString &motivo)
{
    falharParte("back office", motivo);
}

template <typename W>
W *filho(QWidget *pai, const char *nome)
{
    auto *w = pai->findChild<W *>(QLatin1String(nome));
    if (!w)
        falhar(QStringLiteral("no widget named ") + QLatin1String(nome));
    return w;
}

template <typename F>
Medicao medirLeitura(const QString &nome, int vezes, F &&operacao)
{
    return Medicao::repetir(nome, 1, vezes, std::forward<F>(operacao));
}

// A report and its SQL floor.
struct ComPiso {
    Medicao relatorio;
    Medicao piso;
    int instrucoes = 0;
};

// The sales reports of the last 365 days, each beside its SQL floor.
struct Relatorios {
    ComPiso ano;
    ComPiso anoPorDia;
    ComPiso anoPorDiaMapas;   // the same days as maps, as the scripted front end gets them
};

// A report and its floor timed call after call in turn, so that a change of
// the machine's load falls on both. Each report has its own turns: what one
// leaves to free (a year of maps) is paid by its own next call, as when a
// manager asks for it again. The call that records the floor's statements
// warms the report up.
ComPiso medirComPiso(const QString &nome, const QString &caminho, DatabaseManager *db, int vezes,
                     const std::function<void()> &operacao)
{
    PisoRelatorio piso(caminho, db->ligacao(), operacao);
    if (!piso.erro().isEmpty() || !piso.correr())
        falhar(nome + QStringLiteral(", SQL floor: ") + piso.erro());
    ComPiso r{Medicao(nome), Medicao(QStringLiteral("  its SQL floor, the same statements on a bare connection")),
              piso.instrucoes()};
    for (int v = 0; v < vezes; ++v) {
        r.relatorio.cronometrar(operacao);
        r.piso.cronometrar([&] {
            if (!piso.correr())
                falhar(nome + QStringLiteral(", SQL floor: ") + piso.erro());
        });
    }
    return r;
}

Relatorios relatoriosComPiso(const QString &caminho, DatabaseManager *db, const QDate &hoje, int vezes)
{
    const QString de = hoje.addDays(-364).toString(Qt::ISODate);
    const QString ate = hoje.toString(Qt::ISODate);
    return {medirComPiso(QStringLiteral("relatorioVendas(): 365 days"), caminho, db, vezes,
                         [&] { db->relatorioVendas(de, ate); }),
            medirComPiso(QStringLiteral("relatorioVendasDiario(): 365 days, per day"), caminho, db, vezes,
                         [&] { db->relatorioVendasDiario(de, ate); }),
            medirComPiso(QStringLiteral("relatorioVendasDiarioQml(): the same as maps"), caminho, db, vezes,
                         [&] { db->relatorioVendasDiarioQml(de, ate); })};
}

// "<name>  median x ms = r × its SQL floor of y ms (n statements)", then with
// `comAlvo` "(target <= 2 × floor + 25 = z ms: met|MISSED)".
QString linhaPiso(const ComPiso &c, bool comAlvo)
{
    const double piso = c.piso.mediana();
    const double alvo = ALVO_RACIO_PISO * piso + ALVO_FOLGA_PISO_MS;
    const QString linha = QStringLiteral("%1  median %2 ms = %3 × its SQL floor of %4 ms (%5 statements)")
                              .arg(c.relatorio.nome(), -60)
                              .arg(c.relatorio.mediana(), 9, 'f', 3)
                              .arg(c.relatorio.mediana() / piso, 0, 'f', 2)
                              .arg(piso, 0, 'f', 3)
                              .arg(c.instrucoes);
    if (!comAlvo)
        return linha + QStringLiteral("  (no target)");
    return linha + QStringLiteral("  (target <= %1 × floor + %2 = %3 ms: %4)")
                       .arg(ALVO_RACIO_PISO, 0, 'f', 0)
                       .arg(ALVO_FOLGA_PISO_MS, 0, 'f', 0)
                       .arg(alvo, 0, 'f', 1)
                       .arg(c.relatorio.mediana() <= alvo ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

// The system's load averages over 1, 5 and 15 minutes.
QString cargaMedia()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

std::unique_ptr<DatabaseManager> ligar(const QString &caminho)
{
    auto db = std::make_unique<DatabaseManager>();
    if (!db->conectarSqlite(caminho))
        falhar(db->ultimoErro());
    AppFiscal::init(db.get());
    I18n::init(db.get());
    return db;
}

// Each report with its floor, then each against its targets: under the time
// of a year, and within twice its floor and a little more. The maps have no
// target: a year of days as maps is what the scripted front end asks for.
QStringList linhasRelatorios(const Relatorios &r)
{
    QStringList linhas;
    for (const ComPiso *c : {&r.ano, &r.anoPorDia, &r.anoPorDiaMapas})
        linhas << c->relatorio.linha() << c->piso.linha();
    linhas << QString() << linhaAlvo(r.ano.relatorio, ALVO_RELATORIO_ANO_MS)
           << linhaAlvo(r.anoPorDia.relatorio, ALVO_RELATORIO_ANO_MS);
    linhas << linhaPiso(r.ano, true) << linhaPiso(r.anoPorDia, true) << linhaPiso(r.anoPorDiaMapas, false);
    return linhas;
}

void medirPrimeiraVez(Medicao &m, DatabaseManager *db, int vezes)
{
    for (int v = 0; v < vezes; ++v) {
        auto janela = Janela::entrar(db);
        cronometrarPintura(m, janela.get(), [&] { Janela::abrirGestao(*janela); });
        janela.reset();
        assentar();
    }
}

// The documents of two full days in turn, then the window shown again with
// one of them on screen. The first call of each is a warm-up.
void medirDocumentosEDeNovo(Medicao &documentos, Medicao &deNovo, DatabaseManager *db, const QDate &hoje, int vezes)
{
    auto janela = Janela::entrar(db);
    GestaoWidget *gestao = Janela::abrirGestao(*janela);
    filho<QPushButton>(gestao, "btnNavDocumentos")->click();
    auto *data = filho<QDateEdit>(gestao, "dataDocumentos");
    auto *tabela = filho<QTableWidget>(gestao, "tabelaDocumentos");
    // What the data layer holds for each day, whatever the history's size.
    const int doDia[] = {int(db->gestaoDocumentos(hoje.addDays(-1).toString(Qt::ISODate)).size()),
                         int(db->gestaoDocumentos(hoje.addDays(-2).toString(Qt::ISODate)).size())};
    Medicao aquecimento{QString()};
    for (int v = 0; v <= vezes; ++v) {
        const QDate dia = hoje.addDays(v % 2 ? -2 : -1);
        cronometrarPintura(v ? documentos : aquecimento, tabela, [&] { data->setDate(dia); });
        if (tabela->rowCount() != doDia[v % 2] || tabela->rowCount() == 0)
            falhar(QStringLiteral("%1 lists %2 documents, not %3")
                       .arg(dia.toString(Qt::ISODate))
                       .arg(tabela->rowCount())
                       .arg(doDia[v % 2]));
    }
    for (int v = 0; v <= vezes; ++v) {
        filho<QPushButton>(gestao, "btnVoltar")->click();
        assentar();
        cronometrarPintura(v ? deNovo : aquecimento, janela.get(), [&] { Janela::abrirGestao(*janela); });
    }
}
} // namespace

QStringList Gestao::medirRelatorios(const QString &caminho, const QDate &hoje, int vezes)
{
    // Its copies taken while nothing holds the history open.
    const QStringList colisoes = CodigosQueColidem::medir(caminho, hoje, vezes);
    auto db = ligar(caminho);
    const QString cargaAntes = cargaMedia();
    const Relatorios r = relatoriosComPiso(caminho, db.get(), hoje, vezes);
    return QStringList{QString(), QStringLiteral("Sales reports on the large history, %1 timed calls per figure, "
                                                 "load %2 -> %3:")
                                      .arg(vezes)
                                      .arg(cargaAntes, cargaMedia())}
           + linhasRelatorios(r) + colisoes;
}

QStringList Gestao::medir(const QString &caminho, const QDate &hoje, int vezes)
{
    // Its copies taken while nothing holds the history open.
    const QStringList colisoes = CodigosQueColidem::medir(caminho, hoje, vezes);
    auto db = ligar(caminho);
    Janela::recusarDialogos(QStringLiteral("back office"));

    const QString cargaAntes = cargaMedia();
    Medicao painel = medirLeitura(QStringLiteral("gestaoEstatisticas(): the dashboard's figures"), vezes,
                                  [&] { db->gestaoEstatisticas(); });
    const Relatorios relatorios = relatoriosComPiso(caminho, db.get(), hoje, vezes);
    const int porDia = int(db->gestaoDocumentos(hoje.addDays(-1).toString(Qt::ISODate)).size());
    Medicao documentos(QStringLiteral("documents page: a full day (%1 listed) + paint").arg(porDia));
    Medicao deNovo(QStringLiteral("management window shown again, documents on screen + paint"));
    Medicao primeiraVez(QStringLiteral("management window first opened + paint"));
    Medicao login(QStringLiteral("login to table map painted, large history"));
    medirDocumentosEDeNovo(documentos, deNovo, db.get(), hoje, vezes);
    medirPrimeiraVez(primeiraVez, db.get(), vezes);
    Janela::medirLogin(login, db.get(), vezes);
    Dialogos::definirExecutor({});

    QStringList linhas{QString(), QStringLiteral("Back office on the large history, %1 timed calls per figure, "
                                                 "load %2 -> %3:")
                                      .arg(vezes)
                                      .arg(cargaAntes, cargaMedia())};
    for (const Medicao *m : {&painel, &documentos, &deNovo, &primeiraVez, &login})
        linhas << m->linha();
    linhas << QString();
    linhas << linhaAlvo(painel, ALVO_PAINEL_MS) << linhaAlvo(documentos, ALVO_DOCUMENTOS_MS)
           << linhaAlvo(deNovo, ALVO_DE_NOVO_MS) << linhaAlvo(primeiraVez, ALVO_PRIMEIRA_VEZ_MS)
           << linhaAlvo(login, ALVO_LOGIN_MS);
    return linhas + QStringList{QString()} + linhasRelatorios(relatorios) + colisoes;
}
