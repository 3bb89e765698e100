#include "Gestao.h"

#include "AppFiscal.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "Janela.h"
#include "MainWindow.h"
#include "Medicao.h"
#include "Pintura.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>
#include <cstdlib>
#include <memory>

namespace {
const double ALVO_PAINEL_MS = 50.0;
const double ALVO_RELATORIO_ANO_MS = 500.0;
const double ALVO_DOCUMENTOS_MS = 50.0;
const double ALVO_DE_NOVO_MS = 150.0;
const double ALVO_PRIMEIRA_VEZ_MS = 300.0;
const double ALVO_LOGIN_MS = 50.0;

[[noreturn]] void falhar(const QString &motivo)
{
    QTextStream(stderr) << "velmorante-bench (back office): " << motivo << Qt::endl;
    std::exit(2);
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
    Medicao aquecimento{QString()};
    for (int v = 0; v <= vezes; ++v) {
        const QDate dia = hoje.addDays(v % 2 ? -2 : -1);
        cronometrarPintura(v ? documentos : aquecimento, tabela, [&] { data->setDate(dia); });
        if (tabela->rowCount() != 200)
            falhar(QStringLiteral("a full day lists %1 documents, not 200").arg(tabela->rowCount()));
    }
    for (int v = 0; v <= vezes; ++v) {
        filho<QPushButton>(gestao, "btnVoltar")->click();
        assentar();
        cronometrarPintura(v ? deNovo : aquecimento, janela.get(), [&] { Janela::abrirGestao(*janela); });
    }
}
} // namespace

QStringList Gestao::medir(const QString &caminho, const QDate &hoje, int vezes)
{
    auto db = std::make_unique<DatabaseManager>();
    if (!db->conectarSqlite(caminho))
        falhar(db->ultimoErro());
    AppFiscal::init(db.get());
    I18n::init(db.get());
    Janela::recusarDialogos(QStringLiteral("back office"));

    const QString de = hoje.addDays(-364).toString(Qt::ISODate);
    const QString ate = hoje.toString(Qt::ISODate);
    Medicao painel = medirLeitura(QStringLiteral("gestaoEstatisticas(): the dashboard's figures"), vezes,
                                  [&] { db->gestaoEstatisticas(); });
    Medicao ano = medirLeitura(QStringLiteral("relatorioVendas(): 365 days"), vezes,
                               [&] { db->relatorioVendas(de, ate); });
    Medicao anoPorDia = medirLeitura(QStringLiteral("relatorioVendasDiario(): 365 days, per day"), vezes,
                                     [&] { db->relatorioVendasDiario(de, ate); });
    // The same days as maps, as the scripted front end gets them.
    Medicao anoPorDiaMapas = medirLeitura(QStringLiteral("relatorioVendasDiarioQml(): the same as maps"), vezes,
                                          [&] { db->relatorioVendasDiarioQml(de, ate); });
    Medicao documentos(QStringLiteral("documents page: a full day (200 listed) + paint"));
    Medicao deNovo(QStringLiteral("management window shown again, documents on screen + paint"));
    Medicao primeiraVez(QStringLiteral("management window first opened + paint"));
    Medicao login(QStringLiteral("login to table map painted, large history"));
    medirDocumentosEDeNovo(documentos, deNovo, db.get(), hoje, vezes);
    medirPrimeiraVez(primeiraVez, db.get(), vezes);
    Janela::medirLogin(login, db.get(), vezes);
    Dialogos::definirExecutor({});

    QStringList linhas{QString(),
                       QStringLiteral("Back office on the large history, %1 timed calls per figure:").arg(vezes)};
    for (const Medicao *m : {&painel, &ano, &anoPorDia, &anoPorDiaMapas, &documentos, &deNovo, &primeiraVez, &login})
        linhas << m->linha();
    linhas << QString();
    linhas << linhaAlvo(painel, ALVO_PAINEL_MS) << linhaAlvo(ano, ALVO_RELATORIO_ANO_MS)
           << linhaAlvo(anoPorDia, ALVO_RELATORIO_ANO_MS) << linhaAlvo(documentos, ALVO_DOCUMENTOS_MS)
           << linhaAlvo(deNovo, ALVO_DE_NOVO_MS) << linhaAlvo(primeiraVez, ALVO_PRIMEIRA_VEZ_MS)
           << linhaAlvo(login, ALVO_LOGIN_MS);
    return linhas;
}
