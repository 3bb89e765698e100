/*
 * Builds a small store in a new SQLite file with three monthly sales, then times the program's own
 * print buttons writing PDF. It times the month item report at three sizes and the day closing
 * slip at two, each on A4 and on a 72 mm roll, switching paper every turn. The 100-item report is
 * also timed as Qt alone prints the same filled document. The 300-cancellation slip is timed on
 * screen against a bare QTextBrowser showing the same markup. Impressao's chooser and destination
 * hooks are set before each timed print and cleared afterwards, and medir returns the figures
 * followed by each median ratio beside its target.
 */
#include "Papel.h"

#include "CaixaReciboDialog.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "Impressao.h"
#include "Janela.h"
#include "Medicao.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTime>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {
// A printout on the roll costs at most half as much again as on A4, and ten
// times the rows at most fifteen times the time: about linear.
const double ALVO_ROLO_A4 = 1.5;
// Worked example: if the 300-item report takes 40 ms, the 3,000-item one may take up to 600 ms and
// still meet this target.
const double ALVO_DEZ_VEZES = 15.0;
// A printout that needs no break point costs what Qt's own print of it does.
const double ALVO_PISO = 1.2;

// Items sold in months 1, 2 and 3. The 100-item month is compared with Qt's own print, and the
// other two months give the tenfold ratio.
const int ARTIGOS_POUCOS = 100;
const int ARTIGOS = 300;
const int ARTIGOS_MUITOS = 3000;
// Cancelled documents on the closing slip. Each one carries three lines, so 30 and 300 documents
// give 90 and 900 cancelled lines.
const int ANULADOS = 30;
const int ANULADOS_MUITOS = 300;

// On screen the slip chooses its rows for the preview's width and lays them
// out once: opened, it costs what a bare text view showing the same slip
// does; given another width, that one layout and the rows chosen again from
// the words' widths.
const double ALVO_ECRA = 1.2;
const double ALVO_ECRA_LARGURA = 1.5;
// Every preview opens at this size, and only its width changes afterwards, to OUTRA_LARGURA, with
// the height kept at 700.
const QSize ECRA(1024, 700);
const int OUTRA_LARGURA = 1280;

// Never returns, which lets botao end without a return statement. Every failure is reported under
// the part name "printing".
[[noreturn]] void falhar(const QString &motivo)
{
    falharParte("printing", motivo);
}

// A paper as the chooser sets it up. The name labels the figures, and the page size and margins go
// to the printer.
struct Folha
{
    const char *nome;
    QPageSize tamanho;
    QMarginsF margens; // millimetres: none, as roll printers often report their paper
};

const Folha A4{"A4", QPageSize(QPageSize::A4), QMarginsF(10, 10, 10, 10)};
// A 72 mm wide, 297 mm tall custom page. ExactMatch keeps Qt from snapping this size to a nearby
// standard one.
const Folha ROLO{"72 mm roll", QPageSize(QSizeF(72, 297), QPageSize::Millimeter, QStringLiteral("Rolo 72 mm"),
                                         QPageSize::ExactMatch), QMarginsF()};

// Item names as a restaurant writes them, 10 to 60 letters.
const QStringList NOMES{QStringLiteral("Bacalhau à Gomes de Sá com batata e ovo cozido"),
                        QStringLiteral("Cogumelos salteados com alho e coentros frescos"),
                        QStringLiteral("Francesinha especial com ovo, batata frita e molho picante"),
                        QStringLiteral("Arroz de marisco para duas pessoas"), QStringLiteral("Bica"),
                        QStringLiteral("Água das Pedras 0,25 l"), QStringLiteral("Prato do dia")};

QString nomeDoArtigo(int i)
{
    // The index is added to the name so every item is distinct. For example, i = 8 gives
    // NOMES.at(8 % 7 = 1), the mushrooms, followed by " 8".
    return NOMES.at(i % NOMES.size()) + QStringLiteral(" %1").arg(i);
}

void executar(QSqlQuery &q)
{
    // On failure, the failing SQL text is reported.
    if (!q.exec())
        falhar(q.lastQuery());
}

// One sale on the 14th of `mes` of 2026 with `artigos` items of their own.
void venderNoMes(DatabaseManager &db, int mes, int artigos)
{
    QSqlQuery q(db.ligacao());
    // One invoice header. Its total matches the lines inserted below, which are priced at 12.5
    // each.
    q.prepare(QStringLiteral("INSERT INTO docs (tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type, anulado, "
                             "tot_valor, tot_liquido, tot_iva, num_form_pag) VALUES (1, 1, ?, ?, '12:00:00', 'A', "
                             "'FS', 0, ?, ?, 0, 1)"));
    // The month doubles as the document number, so the three sales are numbered 1, 2 and 3.
    q.addBindValue(mes);
    q.addBindValue(QDate(2026, mes, 14).toString(Qt::ISODate));
    // The total is the sum of the lines. For example, 300 items give 3,750.
    q.addBindValue(12.5 * artigos);
    q.addBindValue(12.5 * artigos);
    executar(q);
    // The new header's row id becomes doc_id on every line inserted below.
    const QVariant doc = q.lastInsertId();
    q.prepare(QStringLiteral("INSERT INTO doc_linhas (doc_id, linha_f, codigo, designacao, quantidade, valor) "
                             "VALUES (?, ?, ?, ?, 1, 12.5)"));
    // linha_f counts from 1, and the item codes run A0, A1, and so on.
    for (int i = 0; i < artigos; ++i) {
        q.addBindValue(doc);
        q.addBindValue(i + 1);
        q.addBindValue(QStringLiteral("A%1").arg(i));
        q.addBindValue(nomeDoArtigo(i));
        executar(q);
    }
}

// The shop: the months 1, 2 and 3 of 2026 sell 100, 300 and 3,000 items.
std::unique_ptr<DatabaseManager> loja(const QString &pasta)
{
    auto db = std::make_unique<DatabaseManager>();
    if (!db->conectarSqlite(QDir(pasta).filePath(QStringLiteral("papel.sqlite"))))
        falhar(db->ultimoErro());
    QSqlQuery q(db->ligacao());
    // All 3,400 inserts go into one transaction, so the store is built in a single commit.
    q.exec(QStringLiteral("BEGIN"));
    for (const auto &[mes, artigos] : {std::pair{1, ARTIGOS_POUCOS}, {2, ARTIGOS}, {3, ARTIGOS_MUITOS}})
        venderNoMes(*db, mes, artigos);
    if (!q.exec(QStringLiteral("COMMIT")))
        falhar(q.lastError().text());
    return db;
}

// A closing day with fixed totals, 20 items sold and `anulados` cancelled documents of three lines
// each. The cancellations are numbered from 31 and are a minute apart: with 300 of them, the last
// is number 330 at 16:59:00.
CaixaResumoFecho diaCom(int anulados)
{
    CaixaResumoFecho r;
    r.nDocs = 240;
    r.totValor = 3875.40;
    r.porIva = {{6.0, 320.0, 19.2}, {13.0, 640.0, 83.2}, {23.0, 2280.54, 524.52}};
    r.porMetodo = {{QStringLiteral("CASH"), 140, 1820.40}, {QStringLiteral("MB"), 100, 2055.0}};
    for (int i = 0; i < 20; ++i)
        r.vendasArtigos.append({QStringLiteral("A%1").arg(i), nomeDoArtigo(i), 12.0 + i, 150.0 + i});
    for (int i = 0; i < anulados; ++i) {
        CaixaAnulacao a;
        a.docType = QStringLiteral("FS");
        a.docSerie = QStringLiteral("260001A");
        a.numero = 31 + i;
        a.hDoc = QTime(12, 0).addSecs(60 * i).toString(QStringLiteral("HH:mm:ss"));
        a.operador = QStringLiteral("Maria Fernanda da Conceição Carvalho");
        a.totValor = 25.0 + i;
        for (int l = 0; l < 3; ++l)
            a.linhas.append({QStringLiteral("A%1").arg(l), nomeDoArtigo(i + l), 1, 8.0 + l});
        r.anulacoes.append(a);
    }
    return r;
}

void escolher(const Folha &papel, const QString &pdf)
{
    // papel is captured by reference, so it must outlive the chooser. Only the globals A4 and ROLO
    // are ever passed. pdf is captured by value.
    Impressao::definirEscolha([&papel, pdf](QPrinter &impressora) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        impressora.setPageSize(papel.tamanho);
        impressora.setPageMargins(papel.margens, QPageLayout::Millimeter);
        return true;
    });
}

QPushButton *botao(QWidget &janela, const QString &texto, const char *nome)
{
    // Returns the first child button matched by label or by object name.
    for (QPushButton *b : janela.findChildren<QPushButton *>())
        if (b->text() == texto || b->objectName() == QLatin1String(nome))
            return b;
    falhar(QStringLiteral("no print button"));
}

// A printout timed on both papers, paper after paper in turn.
struct PorPapel
{
    Medicao a4;
    Medicao rolo;
};

// Each turn prints on A4 and then on the roll, so any drift over the run falls on both papers
// alike. Each Medicao gets `vezes` samples.
PorPapel medirNosPapeis(const QString &nome, const QString &pdf, int vezes, const std::function<void()> &imprimir)
{
    PorPapel r{Medicao(nome + QStringLiteral(", A4")), Medicao(nome + QStringLiteral(", ") + ROLO.nome)};
    for (int v = 0; v < vezes; ++v) {
        for (const auto &[papel, medicao] : {std::pair{&A4, &r.a4}, {&ROLO, &r.rolo}}) {
            // The paper is chosen outside the timed call, so printer set-up is not counted in the
            // figure.
            escolher(*papel, pdf);
            medicao->cronometrar(imprimir);
        }
    }
    return r;
}

// The report page showing month `mes`.
void mostrarMes(GestaoWidget &janela, int mes)
{
    // From the 1st to the 28th, which takes in the one sale on the 14th of that month.
    janela.findChild<QDateEdit *>(QStringLiteral("relDe"))->setDate(QDate(2026, mes, 1));
    janela.findChild<QDateEdit *>(QStringLiteral("relAte"))->setDate(QDate(2026, mes, 28));
}

// The printout as it was printed before any layout of its own: filled by
// its print button as now, then printed by Qt with its page set and nothing
// else done to it. Each turn times the two and adds them.
Medicao medirPiso(const QString &nome, QPushButton *imprimir, const QString &pdf, int vezes)
{
    Medicao m(nome);
    for (int v = 0; v < vezes; ++v) {
        // Holds a copy of the filled document. The print button's own document may be gone by the
        // time Qt prints it below.
        std::unique_ptr<QTextDocument> preenchido;
        Impressao::definirDestino([&preenchido](QTextDocument &documento) {
            preenchido.reset(documento.clone());
            return true;
        });
        QElapsedTimer relogio;
        // The clock covers the click that fills the document, the printer set-up and Qt's print,
        // taken together as one sample.
        relogio.start();
        imprimir->click();
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        impressora.setPageSize(ROLO.tamanho);
        impressora.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
        if (!preenchido)
            falhar(QStringLiteral("nothing was printed"));
        // The paint rectangle in points is converted to pixels at 96 per inch. For example, a 68
        // mm wide rectangle is about 192.8 pt, which gives about 257 px.
        preenchido->setPageSize(impressora.pageLayout().paintRect(QPageLayout::Point).size() * 96.0 / 72.0);
        preenchido->print(&impressora);
        m.acrescentar(relogio.nsecsElapsed() / 1e6);
    }
    // The destination captured `preenchido` by reference, and that variable dies each turn, so no
    // destination may be left set once the loop is done.
    Impressao::definirDestino({});
    return m;
}

// Shown and painted at `tamanho`, its slip laid out whole: the time the
// window is frozen before the operator can read or scroll all of it.
void mostrarInteiro(QWidget &janela, const QSize &tamanho)
{
    // The size is set before showing, so the first show already lays out at the requested width.
    janela.resize(tamanho);
    if (!janela.isVisible())
        janela.show();
    // Lets the show and its paint run before the layout is forced.
    QCoreApplication::processEvents();
    QTextBrowser *vista = janela.findChild<QTextBrowser *>();
    if (!vista)
        falhar(QStringLiteral("no preview"));
    // Called only for its side effect: asking for the size finishes the layout of the whole
    // document.
    vista->document()->documentLayout()->documentSize();
}

struct NoEcra
{
    Medicao abrir;
    Medicao largura;
};

// A window made by `abrir`, opened at ECRA and given another width, `vezes`
// times.
NoEcra medirNoEcra(const QString &nome, int vezes, const std::function<QWidget *()> &abrir)
{
    NoEcra m{Medicao(nome + QStringLiteral(", opened")), Medicao(nome + QStringLiteral(", another width"))};
    for (int v = 0; v < vezes; ++v) {
        // Created inside the opening measurement and reused for the width change. It is destroyed
        // at the end of each turn, outside both timed calls.
        std::unique_ptr<QWidget> janela;
        m.abrir.cronometrar([&] {
            janela.reset(abrir());
            mostrarInteiro(*janela, ECRA);
        });
        m.largura.cronometrar([&] { mostrarInteiro(*janela, QSize(OUTRA_LARGURA, ECRA.height())); });
    }
    return m;
}

// The slip as the preview showed it before it chose its rows: its markup in
// a bare text view, set out by Qt alone.
QWidget *vistaNua(const QString &html)
{
    // Has no parent, so the caller owns it. medirNoEcra holds it in a unique_ptr.
    auto *janela = new QWidget;
    auto *layout = new QVBoxLayout(janela);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *vista = new QTextBrowser;
    vista->setHtml(html);
    // The preview's margin, so the bare view wraps its lines in the same width.
    vista->document()->setDocumentMargin(24);
    layout->addWidget(vista);
    return janela;
}

double racio(const Medicao &a, const Medicao &b)
{
    // A ratio of medians. For example, 30 ms on the roll over 20 ms on A4 gives 1.5, which is
    // exactly ALVO_ROLO_A4.
    return a.mediana() / b.mediana();
}
} // namespace

QStringList Papel::medir(const QString &pasta, int vezes)
{
    // The store must exist before the translations and the management window, both of which are
    // given its database.
    const std::unique_ptr<DatabaseManager> db = loja(pasta);
    I18n::init(db.get());
    Janela::recusarDialogos(QStringLiteral("printing"));
    const QString pdf = QDir(pasta).filePath(QStringLiteral("impresso.pdf"));

    GestaoWidget gestao(db.get());
    // Moves to the reports page, then opens the second report, whose print button is the one timed
    // below.
    botao(gestao, QString(), "btnNavRelatorios")->click();
    botao(gestao, QString(), "btnRelatorio2")->click();
    QPushButton *imprimirRelatorio = botao(gestao, QString(), "btnRelImprimir");
    const auto relatorio = [&](int mes, int artigos) {
        mostrarMes(gestao, mes);
        return medirNosPapeis(QStringLiteral("item report, %1 items").arg(artigos), pdf, vezes,
                              [&] { imprimirRelatorio->click(); });
    };
    // The 100-item report must be measured right before medirPiso, while month 1 is still shown.
    // That way the floor fills the same report.
    const PorPapel poucos = relatorio(1, ARTIGOS_POUCOS);
    const Medicao piso = medirPiso(QStringLiteral("  filled as now and printed by Qt alone, 72 mm roll"),
                                   imprimirRelatorio, pdf, vezes);
    const PorPapel artigos = relatorio(2, ARTIGOS);
    const PorPapel muitos = relatorio(3, ARTIGOS_MUITOS);

    const auto fecho = [&](int anulados) {
        // Built anew for each count of cancellations, and destroyed when the lambda returns, after
        // its prints have been timed.
        CaixaReciboDialog recibo(3, QStringLiteral("Ana"), QStringLiteral("2026-03-14 08:00:00"), QStringLiteral("Rui"),
                                 QStringLiteral("2026-03-14 23:10:00"), diaCom(anulados), 170.40, true, 168.90, -1.50,
                                 nullptr);
        // Found by its translated label.
        QPushButton *imprimir = botao(recibo, t(QStringLiteral("receipt.imprimir")), "");
        return medirNosPapeis(QStringLiteral("closing slip, %1 cancelled documents").arg(anulados), pdf, vezes,
                              [&] { imprimir->click(); });
    };
    const PorPapel fechoDia = fecho(ANULADOS);
    const PorPapel fechoMuitos = fecho(ANULADOS_MUITOS);
    // Each call returns a new dialog, which the caller owns.
    const auto reciboNoEcra = [] {
        return new CaixaReciboDialog(3, QStringLiteral("Ana"), QStringLiteral("2026-03-14 08:00:00"),
                                     QStringLiteral("Rui"), QStringLiteral("2026-03-14 23:10:00"),
                                     diaCom(ANULADOS_MUITOS), 170.40, true, 168.90, -1.50, nullptr);
    };
    // The markup of the 300-cancellation slip, taken once from a throwaway dialog, so the bare
    // view shows exactly the same slip.
    const QString htmlMuitos = std::unique_ptr<CaixaReciboDialog>(reciboNoEcra())->gerarHTML();
    const QString noEcra = QStringLiteral("closing slip on screen, %1 cancelled documents").arg(ANULADOS_MUITOS);
    const NoEcra ecra = medirNoEcra(noEcra, vezes, reciboNoEcra);
    const NoEcra ecraNu = medirNoEcra(QStringLiteral("  the same in a bare text view"), vezes,
                                      [&htmlMuitos] { return vistaNua(htmlMuitos); });
    // Clears the print chooser and the dialog executor hooks once all printing is done.
    Impressao::definirEscolha({});
    Dialogos::definirExecutor({});

    QStringList linhas{QString(), QStringLiteral("Printing to PDF through the print buttons, %1 times each:").arg(vezes)};
    // For each printout, the A4 figure is followed by the roll figure, in the order the
    // measurements were made.
    for (const PorPapel *p : {&poucos, &artigos, &muitos, &fechoDia, &fechoMuitos})
        linhas << p->a4.linhaComPior() << p->rolo.linhaComPior();
    linhas << piso.linhaComPior();
    for (const NoEcra *e : {&ecra, &ecraNu})
        linhas << e->abrir.linhaComPior() << e->largura.linhaComPior();
    linhas << QString();
    linhas << linhaRacio(QStringLiteral("ratio roll/A4, item report of %1 items").arg(ARTIGOS_MUITOS),
                         racio(muitos.rolo, muitos.a4), ALVO_ROLO_A4)
           << linhaRacio(QStringLiteral("ratio roll/A4, closing slip of %1 cancelled documents").arg(ANULADOS_MUITOS),
                         racio(fechoMuitos.rolo, fechoMuitos.a4), ALVO_ROLO_A4);
    // The tenfold item report on each paper, 3,000 against 300 items, judged against
    // ALVO_DEZ_VEZES.
    for (const auto &[muitas, poucas, papel] : {std::tuple{&muitos.a4, &artigos.a4, A4.nome},
                                                {&muitos.rolo, &artigos.rolo, ROLO.nome}})
        linhas << linhaRacio(QStringLiteral("ratio %1/%2 items, item report, %3").arg(ARTIGOS_MUITOS).arg(ARTIGOS).arg(papel),
                             racio(*muitas, *poucas), ALVO_DEZ_VEZES);
    // The same test for the closing slip, 300 against 30 cancelled documents.
    for (const auto &[muitas, poucas, papel] : {std::tuple{&fechoMuitos.a4, &fechoDia.a4, A4.nome},
                                                {&fechoMuitos.rolo, &fechoDia.rolo, ROLO.nome}})
        linhas << linhaRacio(QStringLiteral("ratio %1/%2 cancelled documents, closing slip, %3")
                                 .arg(ANULADOS_MUITOS).arg(ANULADOS).arg(papel),
                             racio(*muitas, *poucas), ALVO_DEZ_VEZES);
    // Both sides print the same 100-item report on the roll, so only the way it is printed
    // differs.
    linhas << linhaRacio(QStringLiteral("ratio %1-item report, 72 mm roll / printed by Qt alone").arg(ARTIGOS_POUCOS),
                         racio(poucos.rolo, piso), ALVO_PISO);
    linhas << linhaRacio(QStringLiteral("ratio %1, opened / bare text view").arg(noEcra), racio(ecra.abrir, ecraNu.abrir),
                         ALVO_ECRA)
           << linhaRacio(QStringLiteral("ratio %1, another width / bare text view").arg(noEcra),
                         racio(ecra.largura, ecraNu.largura), ALVO_ECRA_LARGURA);
    return linhas;
}
