#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CaixaEmLeituras.h"
#include "CaixaDialog.h"
#include "CaixaReciboDialog.h"
#include "CaixaValorDialog.h"
#include "Dialogos.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "MainWindow.h"
#include "PainelTeste.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The till's acts by taps (Abrir Caixa; Sangria; Fechar Caixa in a shop
// that asks for a count) while the store's disk refuses one of the act's
// reads, each in turn, from the first to the last, with SQLite's cache and
// as in a store bigger than it, where every statement reads its pages from
// the disk.
// Each run either acts exactly as with no fault; or refuses naming the disk
// with nothing stored changed (read on a connection of its own), and acts
// once the disk answers; or acts as with no fault and says, naming the
// disk, that its slip could not be read: never a slip for a session it
// could not name, never a closing without the count the shop asks for.
namespace {
using CaixaEmLeituras::OPERADOR;
using CaixaEmLeituras::Resultado;

struct Ato {
    const char *nome;
    const char *botao;      // the button tapped on the till's dialog
    const char *semTalao;   // the box that says the act stands but its slip was not read
    const char *valor;      // typed on the amount pad: the float, the withdrawal, the count
    bool aberta;            // on the open till (else on a closed one)
    const char *recusa;     // the box of the act refused, which says so first
    const char *alcance;    // the statements whose reads the sweep must fail, split by "|"
    const char *alcanceUmaPagina; // more of them, with a cache of one page
};

const Ato ATOS[] = {
    {"abertura", "caixa.abrir_caixa", "caixa.recibo_abertura_erro", "70", false, "caixa.abertura_recusada",
     "SELECT id FROM caixa_sessao WHERE posto|INSERT INTO caixa_sessao (", ""},
    {"sangria", "caixa.sangria", "caixa.recibo_movimento_erro", "20", true, "caixa.sangria_recusada",
     "FROM caixa_sessao s LEFT JOIN utilizadores|MAX(cont), 0) FROM caixa|INSERT INTO caixa (",
     "SELECT id FROM caixa_sessao WHERE posto"},
    {"fecho com contagem", "caixa.fechar_caixa", "caixa.recibo_fecho_erro", "70", true, "caixa.fecho_recusado",
     "FROM caixa_sessao s LEFT JOIN utilizadores|SUM(valor), 0) FROM caixa WHERE sessao_id"
     "|EXISTS (SELECT 1 FROM doc_pagamentos",
     "UPDATE caixa_sessao SET estado = 'fechada'"},
};

// Answers every dialog the act opens as a manager would: the amount pad
// takes the act's amount and is confirmed, a question is answered yes, any
// other box is read, and the slip is taken.
GuiaoDialogos::Acao responder(const Ato &ato, Resultado &f)
{
    return [&ato, &f](QDialog &dialogo) {
        if (auto *pad = qobject_cast<CaixaValorDialog *>(&dialogo)) {
            for (const QChar c : QString::fromLatin1(ato.valor))
                pad->teclaDigito(c.digitValue());
            PainelTeste::botao(*pad, t("caixa.confirmar"))->click();
            return pad->result();
        }
        if (auto *recibo = qobject_cast<CaixaReciboDialog *>(&dialogo)) {
            f.recibo = CaixaEmLeituras::semHoras(recibo->gerarHTML());
            return int(QDialog::Accepted);
        }
        auto *caixa = qobject_cast<QMessageBox *>(&dialogo);
        if (caixa && caixa->icon() == QMessageBox::Question)
            return GuiaoDialogos::clicarBotao(dialogo, t("app.sim"));
        return int(QDialog::Accepted);
    };
}

// Taps the act's button on the till's dialog and answers what it asks.
CaixaEmLeituras::Ato tocar(const Ato &ato)
{
    return [&ato](CaixaDialog &caixa, const CaixaEmLeituras::TocarBotao &tocarBotao, Resultado &f) {
        GuiaoDialogos guiao;
        for (int i = 0; i < 6; ++i)
            guiao.seguinte(responder(ato, f));
        tocarBotao(PainelTeste::botao(caixa, t(ato.botao)));
        f.caixas = guiao.registos();
    };
}
} // namespace

class TesteCaixaTaloesLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cadaLeituraFalhada_data();
    void cadaLeituraFalhada();
    void semTalaoNoEcra_data();
    void semTalaoNoEcra();

private:
    QTemporaryDir m_pasta;
    QString fechada() const { return m_pasta.filePath("fechada.sqlite"); }
    QString aberta() const { return m_pasta.filePath("aberta.sqlite"); }
};

// A shop that asks for a count at the closing; its till closed, or opened
// with €70.00 and a withdrawal of €5.00 and a cash sale of €0.80 since.
void TesteCaixaTaloesLeituras::initTestCase()
{
    BdTeste bd;
    QVERIFY(bd.db()->configSet("caixa_contagem_fecho", "1"));
    bd.db()->desligar();
    QVERIFY(QFile::copy(bd.caminho(), fechada()));
    QVERIFY(bd.religar());
    QString erro;
    QVERIFY2(bd.db()->caixaAbrir(OPERADOR, 70.0, erro, 1), qPrintable(erro));
    bd.exec("UPDATE caixa_sessao SET data_abertura = datetime('now', 'localtime', '-10 minutes')");
    QVERIFY2(bd.db()->caixaMovimento(OPERADOR, "Sangria", 5.0, QString(), erro, 1), qPrintable(erro));
    VendasTeste::vender(bd, QDateTime::currentDateTime().addSecs(-300), {VendasTeste::linha("Café", 1, 0.80)},
                        {VendasTeste::parte("cash", 0.80)});
    Relogio::libertar();
    QCOMPARE(bd.db()->caixaEstado(1).saldo, 65.80);
    bd.db()->desligar();
    QVERIFY(QFile::copy(bd.caminho(), aberta()));
}

void TesteCaixaTaloesLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteCaixaTaloesLeituras::init()
{
    CacheDoTerminal::aplicar();
}

void TesteCaixaTaloesLeituras::cadaLeituraFalhada_data()
{
    QTest::addColumn<int>("ato");
    QTest::addColumn<bool>("emDiante");
    for (int ato = 0; ato < int(std::size(ATOS)); ++ato) {
        QTest::addRow("%s, one read fails: a failing card", ATOS[ato].nome) << ato << false;
        QTest::addRow("%s, the disk fails from that read on", ATOS[ato].nome) << ato << true;
    }
}

void TesteCaixaTaloesLeituras::cadaLeituraFalhada()
{
    QFETCH(int, ato);
    QFETCH(bool, emDiante);
    const Ato &acao = ATOS[ato];
    const QString semente = acao.aberta ? aberta() : fechada();
    CaixaEmLeituras::Varrido v;
    CaixaEmLeituras::varrer(semente, tocar(acao), acao.semTalao, acao.recusa, emDiante, [&](const Resultado &certo) {
              const char *noTalao[] = {"#1", "#1", "€70,00"};
              QVERIFY2(certo.recibo.contains(QString::fromUtf8(noTalao[ato])), qPrintable(certo.recibo));
              QVERIFY2(!certo.recibo.contains("#-1") && !certo.recibo.contains("#0"), qPrintable(certo.recibo));
              // The shop asked for a count: the closing stores it.
              if (ato == 2)
                  QCOMPARE(certo.guardado, QString("1:fechada:70:65.8:70:4.2:7:0|1:1.1=-5|1"));
          }, v);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(v.recusados > 0);
    QStringList alcance = QString::fromUtf8(acao.alcance).split(QLatin1Char('|'));
    if (CacheDoTerminal::umaPagina() && *acao.alcanceUmaPagina)
        alcance += QString::fromUtf8(acao.alcanceUmaPagina).split(QLatin1Char('|'));
    exigirAlcance(v.falhadas, alcance);
}

void TesteCaixaTaloesLeituras::semTalaoNoEcra_data()
{
    PainelTeste::casosDeCaptura();
}

// The box of an opening whose slip could not be read, over the main window,
// for a data folder of a long path.
void TesteCaixaTaloesLeituras::semTalaoNoEcra()
{
    INICIAR_CAPTURA();
    BdTeste bd;
    JanelaDeCaptura captura(bd.db(), tamanho, lingua);
    QVERIFY(captura.mostrada());
    const QString pasta = QStringLiteral("/media/velmorante/") + QStringLiteral("dados-do-terminal-da-esplanada-do-rio/").repeated(3)
                          + QStringLiteral("data");
    const QString disco = t("erro.disco_falhou", {{"pasta", pasta}, {"erro", "database disk image is malformed: Input/output error"}});
    GuiaoDialogos guiao;
    guiao.seguinte([&](QDialog &caixa) {
        PainelTeste::capturar(caixa, "CaixaAbertaSemTalao_" + PainelTeste::sufixoDeCaptura(tamanho, lingua));
        return int(QDialog::Accepted);
    });
    Dialogos::avisar(&captura.janela(), t("caixa.titulo"), t("caixa.recibo_abertura_erro", {{"erro", disco}}));
    QCOMPARE(guiao.quantos(), 1);
}

QTEST_MAIN(TesteCaixaTaloesLeituras)
#include "tst_CaixaTaloesLeituras.moc"
