#include "BdTeste.h"
#include "CaixaDialog.h"
#include "CaixaReciboDialog.h"
#include "CaixaValorDialog.h"
#include "CopiasTeste.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PainelTeste.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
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
const int OPERADOR = 7;

// What an act could change, on a connection of its own: the sessions with
// their stored figures, the movements with their numbers, the documents.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT group_concat(id || ':' || estado || ':' || saldo_inicial || ':'"
                              " || ifnull(saldo_esperado, '-') || ':' || ifnull(saldo_contado, '-') || ':'"
                              " || ifnull(diferenca, '-') || ':' || ifnull(operador_fecho, '-') || ':' || (data_fecho IS NULL),"
                              " ';') FROM caixa_sessao)"
                              " || '|' || (SELECT count(*) || ':' || group_concat(lid || '.' || cont || '=' || valor, ';') FROM caixa)"
                              " || '|' || (SELECT count(*) FROM docs)")
        .toString();
}

// A slip's times come from the store's clock, which runs on between runs.
QString semHoras(QString html)
{
    return html.replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d(:\\d\\d)?")), QStringLiteral("hh:mm"));
}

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
// answered before its slip, and the box that says its slip was not read
// (none where the act reads nothing after it stored).
struct Ato {
    const char *botao;
    const char *valor;        // typed on the pad; none for the closing's question
    const char *semTalao;
    const char *recusa;       // the box of the act refused, which says so first
};

const Ato FECHO{"caixa.fechar_caixa", nullptr, "caixa.recibo_fecho_erro", "caixa.fecho_recusado"};
const Ato SANGRIA{"caixa.sangria", "20", nullptr, "caixa.sangria_recusada"};

struct Resultado {
    int contadas = 0;
    QList<GuiaoDialogos::Registo> caixas;
    QString recibo;     // the slip shown, without its times; empty when none
    QString guardado;   // after the tap
    bool fechouJanela = false;
};

// Taps the act's button on the till's dialog and answers what it asks, the
// `falharNo`-th read of the store's disk failing (none with 0).
void tocar(BdTeste &bd, CaixaDialog &caixa, const Ato &ato, int falharNo, bool emDiante, Resultado &f)
{
    GuiaoDialogos guiao;
    if (ato.valor)
        guiao.seguinte(teclar(QString::fromLatin1(ato.valor)));
    else
        guiao.clicar(t("app.sim"));
    guiao.seguinte(GuiaoDialogos::noDialogo<CaixaReciboDialog>([&f](CaixaReciboDialog &recibo) {
        f.recibo = semHoras(recibo.gerarHTML());
        return int(QDialog::Accepted);
    }));
    QPushButton *botao = PainelTeste::botao(caixa, t(ato.botao));
    QVERIFY(botao);
    f.contadas = LeiturasEmSequencia::aoTocar(bd, botao, falharNo, emDiante);
    f.caixas = guiao.registos();
    f.guardado = guardado(bd.caminho());
    f.fechouJanela = caixa.result() == QDialog::Accepted;
}
} // namespace

class TesteCaixaLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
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
    Resultado certo;
    {
        BdTeste bd(semente());
        CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
        tocar(bd, caixa, acao, 0, false, certo);
    }
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(certo.guardado, ato == "fecho" ? "1:fechada:70:65.8:-:-:7:0|1:1.1=-5|2"
                                            : "1:aberta:70:-:-:-:-:1|2:1.1=-5;2.2=-20|2");
    const char *noTalao = ato == "fecho" ? "Saldo esperado: €65,80" : "SANGRIA DE CAIXA #1";
    QVERIFY2(certo.recibo.contains(QString::fromUtf8(noTalao)), qPrintable(certo.recibo));
    QVERIFY(certo.contadas > 0);

    int recusados = 0;
    int semTalao = 0;
    for (int n = 1; n <= certo.contadas; ++n) {
        BdTeste bd(semente());
        const QString antes = guardado(bd.caminho());
        CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
        Resultado f;
        tocar(bd, caixa, acao, n, emDiante, f);
        if (QTest::currentTestFailed())
            return;
        const QByteArray onde = QStringLiteral("read %1 of %2:\n%3\nstored: %4")
                                    .arg(n).arg(certo.contadas).arg(GuiaoDialogos::descrever(f.caixas), f.guardado).toUtf8();
        const QString disco = inicioDaFalhaDoDisco(bd.pasta());
        if (f.guardado == certo.guardado && !f.recibo.isEmpty()) {
            // Closed as with no fault.
            QVERIFY2(f.recibo == certo.recibo, onde.constData());
            QVERIFY2(GuiaoDialogos::descrever(f.caixas) == GuiaoDialogos::descrever(certo.caixas), onde.constData());
            QVERIFY2(f.fechouJanela == certo.fechouJanela, onde.constData());
        } else if (f.guardado == certo.guardado) {
            // Done from figures that were read; its slip could not be.
            QVERIFY2(acao.semTalao && f.caixas.size() == 2 && f.caixas.last().icone == QMessageBox::Warning,
                     onde.constData());
            const QString inicio = t(acao.semTalao, {{"erro", "\x01"}}).section('\x01', 0, 0);
            QVERIFY2(f.caixas.last().texto.startsWith(inicio + disco), onde.constData());
            QVERIFY2(f.fechouJanela == certo.fechouJanela, onde.constData());
            ++semTalao;
        } else {
            // Refused, naming the disk: nothing stored.
            QVERIFY2(f.guardado == antes, onde.constData());
            const QString recusa = t(acao.recusa, {{"erro", "\x01"}}).section('\x01', 0, 0);
            QVERIFY2(!f.caixas.isEmpty() && f.caixas.last().icone == QMessageBox::Warning
                         && f.caixas.last().texto.startsWith(recusa + disco),
                     onde.constData());
            QVERIFY2(f.recibo.isEmpty() && !f.fechouJanela, onde.constData());
            // The disk answers again: the same dialog acts.
            Resultado depois;
            tocar(bd, caixa, acao, 0, false, depois);
            QVERIFY2(depois.guardado == certo.guardado && depois.recibo == certo.recibo, onde.constData());
            ++recusados;
        }
    }
    qInfo("%d reads: %d refused, %d done without their slip", certo.contadas, recusados, semTalao);
    QVERIFY(recusados > 0);
}

QTEST_MAIN(TesteCaixaLeituras)
#include "tst_CaixaLeituras.moc"
