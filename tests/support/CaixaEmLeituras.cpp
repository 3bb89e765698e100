/*
 * Taps the till dialog's acts while a sweep fails the disk reads, and checks each run against the
 * run that has no fault. varrer copies the seed store for each run, opens a CaixaDialog on it and
 * taps the act through the sweep. The run the sweep reports as fault-free becomes the reference.
 * Every faulted run must then either match the reference fully, match it but lack its slip behind
 * a warning that names the disk, or leave the store as it was and act correctly when tapped again
 * with the disk answering. guardado reads stores on a connection of its own.
 */
#include "CaixaEmLeituras.h"

#include "BdTeste.h"
#include "CaixaDialog.h"
#include "CopiasTeste.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {
using namespace CaixaEmLeituras;

// Taps the act on a new till dialog over `bd`, through the sweep's run when
// one is given, else with the disk answering.
void tocar(BdTeste &bd, CaixaDialog &caixa, const Ato &ato, VarrimentoDeLeituras *varrimento, Resultado &f)
{
    // The act chooses the button. The click is handed with the store to the sweep's falhando when
    // a sweep is given, otherwise it is made directly.
    ato(caixa, [&](QPushButton *botao) {
        // QVERIFY returns only from this lambda, so varrer checks QTest::currentTestFailed after
        // tocar.
        QVERIFY(botao);
        const auto clique = [botao] { QTest::mouseClick(botao, Qt::LeftButton); };
        if (varrimento)
            varrimento->falhando(bd, clique);
        else
            clique();
    }, f);
    f.guardado = guardado(bd.caminho());
    f.fechouJanela = caixa.result() == QDialog::Accepted;
}

// The dialogs of a tap but its last.
QString antesDoUltimo(const QList<GuiaoDialogos::Registo> &caixas)
{
    // mid(0, size - 1) drops the last dialog; with one dialog, none is described.
    return GuiaoDialogos::descrever(caixas.mid(0, caixas.size() - 1));
}
} // namespace

QString CaixaEmLeituras::guardado(const QString &caminho)
{
    // One string per store, with the sessions' figures ('-' for null, 1 for a session with no
    // close date), the movement count and lines, and the document count, joined by '|'. Two stores
    // then compare with one string equality.
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT ifnull(group_concat(id || ':' || estado || ':' || saldo_inicial || ':'"
                              " || ifnull(saldo_esperado, '-') || ':' || ifnull(saldo_contado, '-') || ':'"
                              " || ifnull(diferenca, '-') || ':' || ifnull(operador_fecho, '-') || ':' || (data_fecho IS NULL),"
                              " ';'), '') FROM caixa_sessao)"
                              " || '|' || (SELECT count(*) || ':' || ifnull(group_concat(lid || '.' || cont || '=' || valor, ';'), '')"
                              " FROM caixa)"
                              " || '|' || (SELECT count(*) FROM docs)")
        .toString();
}

QString CaixaEmLeituras::semHoras(QString html)
{
    // For example, "at 14:05:33" becomes "at hh:mm", so slips from runs at different times compare
    // equal.
    return html.replace(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d(:\\d\\d)?")), QStringLiteral("hh:mm"));
}

void CaixaEmLeituras::varrer(const QString &semente, const Ato &ato, const char *semTalao, const char *recusa,
                             bool emDiante, const std::function<void(const Resultado &)> &conferir, Varrido &v)
{
    Resultado certo;
    VarrimentoDeLeituras varrimento(emDiante);
    while (varrimento.proxima()) {
        // A fresh copy of the seed for every run, so no earlier run's writes reach this one.
        BdTeste bd(semente);
        const QString antes = guardado(bd.caminho());
        CaixaDialog caixa(bd.db(), OPERADOR, QStringLiteral("Rui"), nullptr);
        Resultado f;
        tocar(bd, caixa, ato, &varrimento, f);
        if (QTest::currentTestFailed())
            return;
        if (varrimento.semFalha()) {
            certo = f;
            conferir(certo);
            if (QTest::currentTestFailed())
                return;
            v.leituras = varrimento.leituras();
            // With no reads there is nothing to fail, and every run would pass without testing
            // anything.
            QVERIFY2(v.leituras > 0, "the act read nothing from the disk");
            continue;
        }
        // Names the failed read's index against the reference run's read count, with the run's
        // dialogs, stored state and slip.
        const QByteArray onde = QStringLiteral("read %1 of %2:\n%3\nstored: %4\nslip: %5")
                                    .arg(varrimento.falharNo())
                                    .arg(v.leituras)
                                    .arg(GuiaoDialogos::descrever(f.caixas), f.guardado, f.recibo)
                                    .toUtf8();
        const QString disco = inicioDaFalhaDoDisco(bd.pasta());
        // The outcome is told by state. The same store with a slip is full success. The same store
        // without a slip means the act stood but its slip read failed. Any other store must equal
        // the state before the tap.
        if (f.guardado == certo.guardado && !f.recibo.isEmpty()) {
            // Done as with no fault.
            QVERIFY2(f.recibo == certo.recibo, onde.constData());
            QVERIFY2(GuiaoDialogos::descrever(f.caixas) == GuiaoDialogos::descrever(certo.caixas), onde.constData());
            QVERIFY2(f.fechouJanela == certo.fechouJanela, onde.constData());
        } else if (f.guardado == certo.guardado) {
            // Done from figures that were read; its slip could not be: the
            // same dialogs as with no fault, one box in the slip's place.
            QVERIFY2(semTalao && !f.caixas.isEmpty() && f.caixas.last().icone == QMessageBox::Warning, onde.constData());
            // Translating with '\x01' as the error and cutting there keeps the text before the
            // error. The box must start with that text followed by the start of the disk's failure
            // message for this folder.
            const QString inicio = t(semTalao, {{"erro", "\x01"}}).section('\x01', 0, 0);
            QVERIFY2(f.caixas.last().texto.startsWith(inicio + disco), onde.constData());
            QVERIFY2(antesDoUltimo(f.caixas) == antesDoUltimo(certo.caixas), onde.constData());
            QVERIFY2(f.fechouJanela == certo.fechouJanela, onde.constData());
            ++v.semTalao;
        } else {
            // Refused, saying so and naming the disk: nothing stored.
            QVERIFY2(f.guardado == antes, onde.constData());
            const QString inicio = t(recusa, {{"erro", "\x01"}}).section('\x01', 0, 0);
            QVERIFY2(!f.caixas.isEmpty() && f.caixas.last().icone == QMessageBox::Warning
                         && f.caixas.last().texto.startsWith(inicio + disco),
                     onde.constData());
            QVERIFY2(f.recibo.isEmpty() && !f.fechouJanela, onde.constData());
            // The disk answers again: the same dialog acts.
            Resultado depois;
            // The same dialog, now without the sweep: the refusal must leave it able to act,
            // ending with the reference's store and slip.
            tocar(bd, caixa, ato, nullptr, depois);
            QVERIFY2(depois.guardado == certo.guardado && depois.recibo == certo.recibo, onde.constData());
            ++v.recusados;
        }
    }
    // Reached only when no check returned early.
    v.falhadas = varrimento.falhadas();
    qInfo("%d reads: %d refused, %d done without their slip", v.leituras, v.recusados, v.semTalao);
}
