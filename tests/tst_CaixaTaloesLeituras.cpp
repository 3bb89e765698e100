#include "BdTeste.h"
#include "CaixaDialog.h"
#include "CaixaReciboDialog.h"
#include "CaixaValorDialog.h"
#include "CopiasTeste.h"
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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The till's acts by taps (Abrir Caixa; Sangria; Fechar Caixa in a shop
// that asks for a count) while the store's disk refuses one of the act's
// reads, each in turn, from the first to the last, in a store bigger than
// SQLite's cache, so that every statement reads its pages from the disk.
// Each run either acts exactly as with no fault; or refuses naming the disk
// with nothing stored changed (read on a connection of its own), and acts
// once the disk answers; or acts as with no fault and says, naming the
// disk, that its slip could not be read: never a slip for a session it
// could not name, never a closing without the count the shop asks for.
namespace {
const int OPERADOR = 7;

QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT ifnull(group_concat(id || ':' || estado || ':' || saldo_inicial || ':'"
                              " || ifnull(saldo_esperado, '-') || ':' || ifnull(saldo_contado, '-') || ':'"
                              " || ifnull(diferenca, '-') || ':' || ifnull(operador_fecho, '-'), ';'), '') FROM caixa_sessao)"
                              " || '|' || (SELECT count(*) || ':' || ifnull(group_concat(lid || '.' || valor, ';'), '') FROM caixa)")
        .toString();
}

// A slip's times come from the clock, which runs on between runs.
QString semHoras(QString html)
{
    return html.replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d(:\\d\\d)?")), QStringLiteral("hh:mm"));
}

struct Ato {
    const char *nome;
    const char *botao;      // the button tapped on the till's dialog
    const char *semTalao;   // the box that says the act stands but its slip was not read
    const char *valor;      // typed on the amount pad: the float, the withdrawal, the count
    bool aberta;            // on the open till (else on a closed one)
    const char *recusa;     // the box of the act refused, which says so first
};

const Ato ATOS[] = {
    {"abertura", "caixa.abrir_caixa", "caixa.recibo_abertura_erro", "70", false, "caixa.abertura_recusada"},
    {"sangria", "caixa.sangria", "caixa.recibo_movimento_erro", "20", true, "caixa.sangria_recusada"},
    {"fecho com contagem", "caixa.fechar_caixa", "caixa.recibo_fecho_erro", "70", true, "caixa.fecho_recusado"},
};

struct Resultado {
    int contadas = 0;
    QList<GuiaoDialogos::Registo> caixas;
    QString recibo;     // the slip shown, without its times; empty when none
    QString guardado;   // after the tap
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
            f.recibo = semHoras(recibo->gerarHTML());
            return int(QDialog::Accepted);
        }
        auto *caixa = qobject_cast<QMessageBox *>(&dialogo);
        if (caixa && caixa->icon() == QMessageBox::Question)
            return GuiaoDialogos::clicarBotao(dialogo, t("app.sim"));
        return int(QDialog::Accepted);
    };
}

void tocar(BdTeste &bd, CaixaDialog &caixa, const Ato &ato, int falharNo, bool emDiante, Resultado &f)
{
    GuiaoDialogos guiao;
    for (int i = 0; i < 6; ++i)
        guiao.seguinte(responder(ato, f));
    QPushButton *botao = PainelTeste::botao(caixa, t(ato.botao));
    QVERIFY(botao);
    bd.exec("PRAGMA shrink_memory");
    {
        LeiturasEmSequencia leituras(bd.pasta(), falharNo, emDiante);
        QTest::mouseClick(botao, Qt::LeftButton);
        f.contadas = leituras.contadas();
    }
    f.caixas = guiao.registos();
    f.guardado = guardado(bd.caminho());
}

QString descrever(const QList<GuiaoDialogos::Registo> &caixas)
{
    QStringList linhas;
    for (const GuiaoDialogos::Registo &r : caixas)
        linhas << r.classe + " | " + r.titulo + " | " + r.texto;
    return linhas.join('\n');
}
} // namespace

class TesteCaixaTaloesLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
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
    // As in a store bigger than SQLite's cache: what one statement read or
    // wrote is gone before the next reads it.
    const auto cacheMinima = [](BdTeste &bd) { bd.exec("PRAGMA cache_size = 1"); };
    Resultado certo;
    {
        BdTeste bd(semente);
        cacheMinima(bd);
        CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
        tocar(bd, caixa, acao, 0, false, certo);
    }
    if (QTest::currentTestFailed())
        return;
    const char *noTalao[] = {"#1", "#1", "€70,00"};
    QVERIFY2(certo.recibo.contains(QString::fromUtf8(noTalao[ato])), qPrintable(certo.recibo));
    QVERIFY2(!certo.recibo.contains("#-1") && !certo.recibo.contains("#0"), qPrintable(certo.recibo));
    // The shop asked for a count: the closing stores it.
    if (ato == 2)
        QCOMPARE(certo.guardado, QString("1:fechada:70:65.8:70:4.2:7|1:1.-5"));
    QVERIFY(certo.contadas > 0);

    int recusados = 0;
    int semTalao = 0;
    for (int n = 1; n <= certo.contadas; ++n) {
        BdTeste bd(semente);
        cacheMinima(bd);
        const QString antes = guardado(bd.caminho());
        CaixaDialog caixa(bd.db(), OPERADOR, "Rui", nullptr);
        Resultado f;
        tocar(bd, caixa, acao, n, emDiante, f);
        if (QTest::currentTestFailed())
            return;
        const QByteArray onde = QStringLiteral("read %1 of %2:\n%3\nstored: %4\nslip: %5")
                                    .arg(n).arg(certo.contadas).arg(descrever(f.caixas), f.guardado, f.recibo)
                                    .toUtf8();
        const QString disco = inicioDaFalhaDoDisco(bd.pasta());
        if (f.guardado == certo.guardado && !f.recibo.isEmpty()) {
            // Done as with no fault.
            QVERIFY2(f.recibo == certo.recibo, onde.constData());
            QVERIFY2(descrever(f.caixas) == descrever(certo.caixas), onde.constData());
        } else if (f.guardado == certo.guardado) {
            // Done from what was read; its slip could not be.
            QVERIFY2(!f.caixas.isEmpty() && f.caixas.last().icone == QMessageBox::Warning, onde.constData());
            const QString inicio = t(acao.semTalao, {{"erro", "\x01"}}).section('\x01', 0, 0);
            QVERIFY2(f.caixas.last().texto.startsWith(inicio + disco), onde.constData());
            ++semTalao;
        } else {
            // Refused, saying so and naming the disk: nothing stored.
            QVERIFY2(f.guardado == antes, onde.constData());
            const QString recusa = t(acao.recusa, {{"erro", "\x01"}}).section('\x01', 0, 0);
            QVERIFY2(!f.caixas.isEmpty() && f.caixas.last().icone == QMessageBox::Warning
                         && f.caixas.last().texto.startsWith(recusa + disco),
                     onde.constData());
            QVERIFY2(f.recibo.isEmpty(), onde.constData());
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
