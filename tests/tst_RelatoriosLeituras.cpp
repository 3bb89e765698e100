#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "PastaTeste.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "Impressao.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"
#include "PapelImpresso.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <cmath>

// The reports page by taps (Relatórios, then each kind and Imprimir) while
// the store's disk refuses one of the act's reads, each in turn, from the
// first to the last. Each printout either holds exactly what it holds with
// no fault, or is refused with a box naming the disk and nothing printed;
// and once the disk answers, printing works. The page shows what it read
// and tells the disk at most once a tap.
namespace {
const int TIPOS = 4;

// Three days of March 2024 with sales around a voided one: 60 documents of
// two lines each, four VAT rates, three methods and a document without
// payment rows, three operators of whom one no longer exists. Every table
// the reports read spans several pages, so a read may fail past the first row.
void semear(BdTeste &bd)
{
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (7, 'Ana Sofia Carvalho', '7777')");
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (8, 'Rui Manuel Teixeira', '8888')");
    const char *const metodos[] = {"MB", "CASH", "MBWAY"};
    const double taxas[] = {23.0, 13.0, 6.0, 0.0};
    for (int i = 0; i < 60; ++i) {
        const QString dia = QStringLiteral("2024-03-0%1").arg(4 + 2 * (i % 3));
        const double taxa = taxas[i % 4];
        const double liquido = 2.0 + i * 0.35;
        const double iva = std::round(liquido * taxa) / 100.0;
        const int doc = DocsTeste::inserirDoc(
            bd, {{"numero", i + 1}, {"d_doc", dia}, {"h_doc", QStringLiteral("1%1:%2:00").arg(i % 10).arg(10 + i % 50)},
                 {"tot_valor", liquido + iva}, {"tot_liquido", liquido}, {"tot_iva", iva}, {"suj_taxa1", taxa},
                 {"suj_valor1", liquido}, {"suj_iva1", iva}, {"num_operador", i % 3 == 2 ? 99 : 7 + i % 2},
                 {"num_form_pag", 1 + i % 3}});
        if (i % 7 != 3)
            DocsTeste::inserirPagamento(bd, doc, 1 + i % 3, QString::fromLatin1(metodos[i % 3]), liquido + iva);
        for (int l = 0; l < 2; ++l)
            DocsTeste::inserirLinha(bd, doc, l + 1, QStringLiteral("A%1").arg((i + l) % 9),
                                    QStringLiteral("Artigo %1 com uma designação comprida para encher páginas")
                                        .arg((i + l) % 9),
                                    1 + l, (liquido + iva) / 2);
    }
    const int anulado = DocsTeste::inserirDoc(bd, {{"numero", 99}, {"d_doc", "2024-03-05"}, {"tot_valor", 100.0},
                                                   {"anulado", 1}, {"num_operador", 7}});
    DocsTeste::inserirPagamento(bd, anulado, 1, "MB", 100.0);
}

template<typename W>
W *filho(QWidget &pai, const QString &nome)
{
    auto *w = pai.findChild<W *>(nome);
    if (!w)
        qWarning("no %s", qPrintable(nome));
    return w;
}

struct Toque {
    QString impresso;                       // the printed text; null when nothing was printed
    QList<GuiaoDialogos::Registo> caixas;   // the boxes this tap opened
};

// The whole act: the reports page tapped, then each kind printed in turn.
// Element 0 is the page's tap, 1 to 4 the printouts of kinds 0 to 3.
struct Ato {
    QList<Toque> toques;
    int contadas = 0;
    QString falhou; // the statement whose read failed
};

QString descrever(const Ato &ato)
{
    QStringList linhas;
    for (int i = 0; i < ato.toques.size(); ++i) {
        linhas << QStringLiteral("tap %1: %2").arg(i).arg(ato.toques[i].impresso.isNull() ? "nothing printed"
                                                                                            : "printed");
        for (const GuiaoDialogos::Registo &r : ato.toques[i].caixas)
            linhas << "  box | " + r.titulo + " | " + r.texto;
    }
    return linhas.join('\n');
}

// One tap on `botao`: what it printed and the boxes it opened. As in a
// store bigger than SQLite's cache, what the page read before is read from
// the disk again.
Toque tocar(BdTeste &bd, QPushButton *botao)
{
    bd.exec("PRAGMA shrink_memory");
    Toque toque;
    Impressao::definirDestino([&toque](QTextDocument &documento) {
        toque.impresso = documento.toPlainText();
        return true;
    });
    GuiaoDialogos guiao;
    QTest::mouseClick(botao, Qt::LeftButton);
    Impressao::definirDestino({});
    toque.caixas = guiao.registos();
    return toque;
}

// The management window on the store, its reports set to March 2024, one
// block for the period or one a day; the page is left for the documents',
// so that the act's first tap reads the report.
bool prepararJanela(GestaoWidget &janela, bool porDia)
{
    PaginasGestao::abrir(janela, GestaoWidget::PaginaRelatorios);
    auto *de = filho<QDateEdit>(janela, "relDe");
    auto *ate = filho<QDateEdit>(janela, "relAte");
    auto *resumido = filho<QCheckBox>(janela, "chkRelResumido");
    if (!de || !ate || !resumido)
        return false;
    de->setDate(QDate(2024, 3, 1));
    ate->setDate(QDate(2024, 3, 31));
    if (porDia)
        QTest::mouseClick(resumido, Qt::LeftButton);
    PaginasGestao::abrir(janela, GestaoWidget::PaginaDocumentos);
    return resumido->isChecked() != porDia;
}

// Taps Relatórios, then each kind and Imprimir, the `falharNo`-th read of
// the store's disk failing (none with 0), or every read from it on.
void correrAto(BdTeste &bd, GestaoWidget &janela, int falharNo, bool emDiante, Ato &ato)
{
    auto *relatorios = filho<QPushButton>(janela, "btnNavRelatorios");
    auto *imprimir = filho<QPushButton>(janela, "btnRelImprimir");
    QVERIFY(relatorios && imprimir);
    QList<QPushButton *> tipos;
    for (int tipo = 0; tipo < TIPOS; ++tipo) {
        tipos << filho<QPushButton>(janela, QStringLiteral("btnRelatorio%1").arg(tipo));
        QVERIFY(tipos.last());
    }
    LeiturasEmSequencia leituras(bd.pasta(), falharNo, emDiante);
    ato.toques << tocar(bd, relatorios);
    for (QPushButton *tipo : tipos) {
        QTest::mouseClick(tipo, Qt::LeftButton);
        ato.toques << tocar(bd, imprimir);
    }
    ato.contadas = leituras.contadas();
    ato.falhou = leituras.instrucao();
}
} // namespace

class TesteRelatoriosLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void cadaLeituraFalhada_data();
    void cadaLeituraFalhada();
    void impressoraNadaRecebe();

private:
    QTemporaryDir m_pasta;
    QString semente() const { return m_pasta.filePath("loja.sqlite"); }
};

void TesteRelatoriosLeituras::initTestCase()
{
    BdTeste bd;
    semear(bd);
    bd.db()->desligar();
    QVERIFY(QFile::copy(bd.caminho(), semente()));
}

void TesteRelatoriosLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteRelatoriosLeituras::init()
{
    CacheDoTerminal::aplicar();
}

void TesteRelatoriosLeituras::cleanup()
{
    Impressao::definirDestino({});
    Impressao::definirEscolha({});
}

void TesteRelatoriosLeituras::cadaLeituraFalhada_data()
{
    QTest::addColumn<bool>("porDia");
    QTest::addColumn<bool>("emDiante");
    for (const bool porDia : {false, true}) {
        const char *relatorio = porDia ? "one block a day" : "the period";
        QTest::addRow("%s, one read fails: a failing card", relatorio) << porDia << false;
        QTest::addRow("%s, the disk fails from that read on", relatorio) << porDia << true;
    }
}

void TesteRelatoriosLeituras::cadaLeituraFalhada()
{
    QFETCH(bool, porDia);
    QFETCH(bool, emDiante);
    Ato certo;
    {
        BdTeste bd(semente());
        GestaoWidget janela(bd.db());
        QVERIFY(prepararJanela(janela, porDia));
        correrAto(bd, janela, 0, false, certo);
    }
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(certo.toques.size() == TIPOS + 1, qPrintable(descrever(certo)));
    QVERIFY2(certo.toques[0].caixas.isEmpty(), qPrintable(descrever(certo)));
    // Every kind printed, each with what the reads give: the rates, the
    // methods, the items and the operators, the deleted one as a dash.
    const char *const noPapel[TIPOS] = {"13.00%", "MBWAY", "Artigo 8 com uma", "Rui Manuel Teixeira"};
    for (int tipo = 0; tipo < TIPOS; ++tipo) {
        const Toque &toque = certo.toques[tipo + 1];
        QVERIFY2(toque.caixas.isEmpty() && toque.impresso.contains(QString::fromUtf8(noPapel[tipo]))
                     && toque.impresso.contains(porDia ? "20 docs · Total:" : "60 docs · Total:"),
                 qPrintable(toque.impresso));
    }
    QVERIFY(certo.toques[TIPOS].impresso.contains(QStringLiteral("—")));
    QVERIFY(certo.contadas > 0);

    int recusadas = 0;
    int avisos = 0; // the page's reads that failed, told as it showed
    QStringList falhadas;
    for (int n = 1; n <= certo.contadas; ++n) {
        BdTeste bd(semente());
        GestaoWidget janela(bd.db());
        QVERIFY(prepararJanela(janela, porDia));
        Ato f;
        correrAto(bd, janela, n, emDiante, f);
        if (QTest::currentTestFailed())
            return;
        falhadas << f.falhou;
        const QByteArray onde = QStringLiteral("read %1 of %2:\n%3").arg(n).arg(certo.contadas).arg(descrever(f)).toUtf8();
        const QString disco = inicioDaFalhaDoDisco(bd.pasta());
        QVERIFY2(f.toques.size() == certo.toques.size(), onde.constData());
        for (int i = 0; i < f.toques.size(); ++i) {
            const Toque &toque = f.toques[i];
            // The disk is told, once a tap at most.
            QVERIFY2(toque.caixas.size() <= 1, onde.constData());
            for (const GuiaoDialogos::Registo &caixa : toque.caixas)
                QVERIFY2(caixa.icone == QMessageBox::Critical && caixa.texto.startsWith(disco), onde.constData());
            if (i == 0 || toque.impresso == certo.toques[i].impresso)
                continue;
            // Refused, naming the disk: nothing printed.
            QVERIFY2(toque.impresso.isNull() && toque.caixas.size() == 1, onde.constData());
            ++recusadas;
        }
        if (!f.toques[0].caixas.isEmpty())
            ++avisos;
        // Once the disk answers, every kind prints as with no fault.
        Ato depois;
        correrAto(bd, janela, 0, false, depois);
        for (int i = 1; i < depois.toques.size(); ++i)
            QVERIFY2(depois.toques[i].impresso == certo.toques[i].impresso && depois.toques[i].caixas.isEmpty(),
                     onde.constData());
    }
    qInfo("%d reads: %d pages told the disk, %d printouts refused", certo.contadas, avisos, recusadas);
    QVERIFY(avisos > 0);
    // The period printed is read again when what the page showed was not
    // all read: with the disk back, it prints whole.
    if (emDiante || porDia)
        QVERIFY(recusadas > 0);
    // Each kind's figures: the rates, the methods, the items, the operators.
    exigirAlcance(falhadas, {QStringLiteral("suj_taxa1"), QStringLiteral("FROM doc_pagamentos"),
                             QStringLiteral("FROM doc_linhas"), QStringLiteral("FROM utilizadores")});
}

// On the real print path, a printer chosen (here a PDF): a report a day
// whose reads fail gives the printer nothing; with the disk back, the same
// tap prints it.
void TesteRelatoriosLeituras::impressoraNadaRecebe()
{
    if (!PapelImpresso::leitorPresente())
        QSKIP("pdftotext is not installed");
    BdTeste bd(semente());
    GestaoWidget janela(bd.db());
    QVERIFY(prepararJanela(janela, true));
    auto *relatorios = filho<QPushButton>(janela, "btnNavRelatorios");
    auto *imprimir = filho<QPushButton>(janela, "btnRelImprimir");
    QVERIFY(relatorios && imprimir);
    QTest::mouseClick(relatorios, Qt::LeftButton);
    const QTemporaryDir saida(PastaTeste::modelo()); // its own, once per cache
    const QString pdf = QDir(saida.path()).filePath("por-dia.pdf");
    PapelImpresso::escolherPdf(pdf, QPageSize(QPageSize::A4), false);
    GuiaoDialogos guiao;
    bd.exec("PRAGMA shrink_memory");
    {
        LeiturasEmSequencia leituras(bd.pasta(), 1, true);
        QTest::mouseClick(imprimir, Qt::LeftButton);
        QVERIFY(leituras.recusadas() > 0);
    }
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(guiao.quantos(), 1);
    QVERIFY2(guiao.ultimo().texto.startsWith(inicioDaFalhaDoDisco(bd.pasta())), qPrintable(guiao.ultimo().texto));

    QTest::mouseClick(imprimir, Qt::LeftButton);
    const QString lido = PapelImpresso::linhasDeTexto(PapelImpresso::lerPalavras(pdf)).join('\n');
    for (const char *dia : {"04/03/2024", "06/03/2024", "08/03/2024"})
        QVERIFY2(lido.contains(QString::fromLatin1(dia)), qPrintable(lido));
    QCOMPARE(guiao.quantos(), 1);
}

QTEST_MAIN(TesteRelatoriosLeituras)
#include "tst_RelatoriosLeituras.moc"
