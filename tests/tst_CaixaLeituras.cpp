#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CaixaEmLeituras.h"
#include "CaixaDialog.h"
#include "CaixaReciboDialog.h"
#include "CaixaValorDialog.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PainelTeste.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The till's acts by taps (Caixa > Fechar Caixa > Sim; Sangria) while the store's disk refuses one of the act's reads,
// each in turn, from the first to the last. Each run either acts exactly as
// with no fault, or refuses naming the disk with nothing stored changed
// (read on a connection of its own) and then acts once the disk answers, or
// acts as with no fault and says, naming the disk, that its slip could not
// be read: never a closing stored from a figure that was not read, never a
// slip of zeros.
namespace {
using CaixaEmLeituras::OPERADOR;
using CaixaEmLeituras::Resultado;

// The amount pad: the digits typed, then its confirm button.
GuiaoDialogos::Acao teclar(const QString &digitos)
{
    return GuiaoDialogos::noDialogo<CaixaValorDialog>([digitos](CaixaValorDialog &pad) {
        for (const QChar c : digitos)
            pad.teclaDigito(c.digitValue());
        PainelTeste::botao(pad, t("caixa.confirmar"))->click();
        return pad.result();
    });
}

// An act of the till: the button tapped, what the dialogs it opens are
// answered before its slip, the box that says its slip was not read, and the
// statements whose reads the sweep must fail (split by "|"; with a cache of
// one page, those of `alcanceUmaPagina` too).
struct Ato {
    const char *botao;
    const char *valor;        // typed on the pad; none for the closing's question
    const char *semTalao;
    const char *recusa;       // the box of the act refused, which says so first
    const char *alcance;
    const char *alcanceUmaPagina;
};

// The closing reads the session, its cash and its sales before it stores;
// with one page, its write reads too.
const Ato FECHO{"caixa.fechar_caixa", nullptr, "caixa.recibo_fecho_erro", "caixa.fecho_recusado",
                "FROM caixa_sessao s LEFT JOIN utilizadores|SUM(valor), 0) FROM caixa WHERE sessao_id"
                "|EXISTS (SELECT 1 FROM doc_pagamentos",
                "UPDATE caixa_sessao SET estado = 'fechada'"};
// The withdrawal reads the session and the day's count and stores; with
// one page, its slip's read comes after storing.
const Ato SANGRIA{"caixa.sangria", "20", "caixa.recibo_movimento_erro", "caixa.sangria_recusada",
                  "FROM caixa_sessao s LEFT JOIN utilizadores|MAX(cont), 0) FROM caixa|INSERT INTO caixa (",
                  "SELECT id FROM caixa_sessao WHERE posto"};

// Taps the act's button on the till's dialog and answers what it asks.
CaixaEmLeituras::Ato tocar(const Ato &ato)
{
    return [&ato](CaixaDialog &caixa, const CaixaEmLeituras::TocarBotao &tocarBotao, Resultado &f) {
        GuiaoDialogos guiao;
        if (ato.valor)
            guiao.seguinte(teclar(QString::fromLatin1(ato.valor)));
        else
            guiao.clicar(t("app.sim"));
        guiao.seguinte(GuiaoDialogos::noDialogo<CaixaReciboDialog>([&f](CaixaReciboDialog &recibo) {
            f.recibo = CaixaEmLeituras::semHoras(recibo.gerarHTML());
            return int(QDialog::Accepted);
        }));
        tocarBotao(PainelTeste::botao(caixa, t(ato.botao)));
        f.caixas = guiao.registos();
    };
}
} // namespace

class TesteCaixaLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cadaLeituraFalhada_data();
    void cadaLeituraFalhada();

private:
    QTemporaryDir m_pasta;
    QString semente() const { return m_pasta.filePath("loja.sqlite"); }
};

// A till opened with €70.00, a withdrawal of €5.00, a cash sale of €0.80
// and a card sale of €1.80: €65.80 expected in the drawer. Built once,
// copied for every run.
void TesteCaixaLeituras::initTestCase()
{
    BdTeste bd;
    QString erro;
    QVERIFY2(bd.db()->caixaAbrir(OPERADOR, 70.0, erro, 1), qPrintable(erro));
    bd.exec("UPDATE caixa_sessao SET data_abertura = datetime('now', 'localtime', '-10 minutes')");
    QVERIFY2(bd.db()->caixaMovimento(OPERADOR, "Sangria", 5.0, QString(), erro, 1), qPrintable(erro));
    const QDateTime agora = QDateTime::currentDateTime();
    VendasTeste::vender(bd, agora.addSecs(-300), {VendasTeste::linha("Café", 1, 0.80)},
                        {VendasTeste::parte("cash", 0.80)});
    VendasTeste::vender(bd, agora.addSecs(-200), {VendasTeste::linha("Tosta mista", 1, 1.80, 13.0)},
                        {VendasTeste::parte("mb", 1.80)});
    Relogio::libertar();
    QCOMPARE(bd.db()->caixaEstado(1).saldo, 65.80);
    bd.db()->desligar();
    QVERIFY(QFile::copy(bd.caminho(), semente()));
}

void TesteCaixaLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteCaixaLeituras::init()
{
    CacheDoTerminal::aplicar();
}

void TesteCaixaLeituras::cadaLeituraFalhada_data()
{
    QTest::addColumn<QString>("ato");
    QTest::addColumn<bool>("emDiante");
    for (const char *ato : {"fecho", "sangria"}) {
        QTest::addRow("%s, one read fails: a failing card", ato) << ato << false;
        QTest::addRow("%s, the disk fails from that read on", ato) << ato << true;
    }
}

void TesteCaixaLeituras::cadaLeituraFalhada()
{
    QFETCH(QString, ato);
    QFETCH(bool, emDiante);
    const Ato &acao = ato == "fecho" ? FECHO : SANGRIA;
    CaixaEmLeituras::Varrido v;
    CaixaEmLeituras::varrer(semente(), tocar(acao), acao.semTalao, acao.recusa, emDiante, [&](const Resultado &certo) {
              QCOMPARE(certo.guardado, ato == "fecho" ? "1:fechada:70:65.8:-:-:7:0|1:1.1=-5|2"
                                                      : "1:aberta:70:-:-:-:-:1|2:1.1=-5;2.2=-20|2");
              const char *noTalao = ato == "fecho" ? "Saldo esperado: €65,80" : "SANGRIA DE CAIXA #1";
              QVERIFY2(certo.recibo.contains(QString::fromUtf8(noTalao)), qPrintable(certo.recibo));
          }, v);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(v.recusados > 0);
    QStringList alcance = QString::fromUtf8(acao.alcance).split(QLatin1Char('|'));
    if (CacheDoTerminal::umaPagina())
        alcance += QString::fromUtf8(acao.alcanceUmaPagina).split(QLatin1Char('|'));
    exigirAlcance(v.falhadas, alcance);
}

QTEST_MAIN(TesteCaixaLeituras)
#include "tst_CaixaLeituras.moc"
