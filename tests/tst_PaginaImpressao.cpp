#include "CaixaReciboDialog.h"
#include "LarguraEcra.h"
#include "PaginaImpressao.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QRegularExpression>
#include <QTextTable>
#include <limits>
#include <memory>

// The page layout decides, from the words' widths alone, how large a document
// prints and which runs break; Qt's own layout of the result is the judge.
class TestePaginaImpressao : public QObject
{
    Q_OBJECT
private slots:
    void dispostoComoOQtDispoe_data();
    void dispostoComoOQtDispoe();
    void colunasComoAsDoQt_data();
    void colunasComoAsDoQt();
    void partesNumaTabela_data();
    void partesNumaTabela();
    void nuncaAbaixoDe7pt_data();
    void nuncaAbaixoDe7pt();
    void cabeNaPagina_data();
    void cabeNaPagina();
    void numerosInteirosNoRolo58_data();
    void numerosInteirosNoRolo58();
    void formaEstreita_data();
    void formaEstreita();
    void formaEstreitaJulgaOQueImprime_data();
    void formaEstreitaJulgaOQueImprime();
};

namespace {
const QChar QUEBRA(0x200B);
// The printable width of the papers a shop prints on, in CSS pixels: a 72 mm
// roll with the 2 mm a printer without margins is given, an 80 mm roll with
// 4 mm margins, A5 and A4 with 10 mm.
const QList<std::pair<const char *, double>> PAPEIS{
    {"rolo 72 mm", 68 / 25.4 * 96}, {"rolo 80 mm", 72 / 25.4 * 96}, {"A5", 128 / 25.4 * 96}, {"A4", 190 / 25.4 * 96}};

CaixaAnulacao anulacao(int numero, const QString &operador, const QStringList &artigos)
{
    CaixaAnulacao a;
    a.docType = QStringLiteral("FS");
    a.docSerie = QStringLiteral("260001A");
    a.numero = numero;
    a.hDoc = QStringLiteral("13:42:10");
    a.operador = operador;
    a.totValor = 1500.0 + numero;
    for (const QString &artigo : artigos)
        a.linhas.append({QStringLiteral("P2"), artigo, 2, 12.0});
    return a;
}

// A day's closing with `anulados` cancelled documents of `operador`, whose
// items are `artigos`.
QString fecho(const QString &operador, const QStringList &artigos, int anulados, bool numeroAParte)
{
    CaixaResumoFecho r;
    r.nDocs = 40;
    r.totValor = 1875.40;
    r.porIva = {{6.0, 20.0, 1.2}, {23.0, 1480.54, 340.52}};
    r.porMetodo = {{QStringLiteral("CASH"), 9, 1820.40}, {QStringLiteral("MB"), 5, 67.0}};
    for (int i = 0; i < artigos.size(); ++i)
        r.vendasArtigos.append({QStringLiteral("A%1").arg(i), artigos.at(i), 125.0 - i, 1562.5 - i});
    for (int i = 0; i < anulados; ++i)
        r.anulacoes.append(anulacao(31 + i, operador, artigos));
    for (const QString &artigo : artigos)
        r.pedidosAnulados.append({QStringLiteral("Mesa 12"), artigo, QStringLiteral("B7"),
                                  QStringLiteral("2026-03-14 21:07:45"), operador, 2});
    return CaixaReciboDialog(3, operador, QStringLiteral("2026-03-14 08:00:00"), operador,
                             QStringLiteral("2026-03-14 23:10:00"), r, 170.40, true, 168.90, -1.50, nullptr)
        .gerarHTML(numeroAParte);
}

// A report table as the sales reports print it (bordered cells, amounts kept
// on one line), one row per name, in tables of `porParte` rows one after
// the other (all in one when 0). The first name sold `unidades` units: a
// month's figures widen the quantity and amount columns.
QString relatorio(const QStringList &nomes, int porParte = 0, int unidades = 1)
{
    const QString tabela = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='4' border='1' "
                                          "style='border-collapse:collapse;'>");
    QString html = QStringLiteral("<html><head><style>.inteiro { white-space: nowrap; }</style></head>"
                                  "<body style='font-family: sans-serif; font-size: 12px;'><h2>Vendas</h2>")
                   + tabela
                   + QStringLiteral("<tr><th align='left'>Código</th><th align='left'>Artigo</th>"
                                    "<th align='left'>Qtd</th><th align='left'>Total</th></tr>");
    for (int i = 0; i < nomes.size(); ++i) {
        if (porParte > 0 && i > 0 && i % porParte == 0)
            html += QStringLiteral("</table>") + tabela;
        const int vendidas = i == 0 ? unidades : 1;
        const double total = vendidas > 1 ? vendidas * 12.5 : 1234.5;
        html += QStringLiteral("<tr><td>C%1</td><td>%1</td><td class='inteiro'>%2</td>"
                               "<td class='inteiro'>€%3</td></tr>")
                    .arg(nomes.at(i).toHtmlEscaped(), QString::number(vendidas, 'f', 3),
                         QLocale(QLocale::Portuguese, QLocale::Portugal).toString(total, 'f', 2));
    }
    return html + QStringLiteral("</table><div>1 docs · Total: €1234,50</div></body></html>");
}

// Where each cell of each table's rows starts (its text's top left corner),
// left to right, table after table.
QList<QList<QPointF>> inicioDasCelulas(const QTextDocument &documento)
{
    documento.documentLayout()->documentSize();
    QList<QList<QPointF>> linhas;
    for (QTextFrame *quadro : documento.rootFrame()->childFrames()) {
        auto *tabela = qobject_cast<QTextTable *>(quadro);
        for (int r = 0; tabela && r < tabela->rows(); ++r) {
            QList<QPointF> inicios;
            for (int c = 0; c < tabela->columns(); ++c)
                inicios << documento.documentLayout()
                               ->blockBoundingRect(tabela->cellAt(r, c).firstCursorPosition().block())
                               .topLeft();
            linhas << inicios;
        }
    }
    return linhas;
}

// The cells of `obtido` that do not start where those of `esperado` do: "row, cell: where, expected where".
QStringList celulasDeslocadas(const QList<QList<QPointF>> &obtido, const QList<QList<QPointF>> &esperado)
{
    if (obtido.size() != esperado.size())
        return {QStringLiteral("%1 rows where %2 were expected").arg(obtido.size()).arg(esperado.size())};
    QStringList deslocadas;
    for (int l = 0; l < esperado.size(); ++l)
        for (int c = 0; c < esperado.at(l).size(); ++c)
            if ((obtido.at(l).at(c) - esperado.at(l).at(c)).manhattanLength() >= 0.5)
                deslocadas << QStringLiteral("row %1, cell %2: %3,%4 where %5,%6")
                                  .arg(l).arg(c)
                                  .arg(obtido.at(l).at(c).x()).arg(obtido.at(l).at(c).y())
                                  .arg(esperado.at(l).at(c).x()).arg(esperado.at(l).at(c).y());
    return deslocadas;
}

const QStringList NOMES_DE_40_A_60{
    QStringLiteral("Bacalhau à Gomes de Sá com batata e ovo cozido"),
    QStringLiteral("Cogumelos salteados com alho e coentros frescos"),
    QStringLiteral("Francesinha especial com ovo, batata frita e molho picante"),
    QStringLiteral("Arroz de marisco para duas pessoas com gambas")};

// The text of the run of `texto` around `posicao`, from blank to blank, without break points.
QString trechoEm(const QString &texto, int posicao)
{
    int de = posicao;
    while (de > 0 && !texto.at(de - 1).isSpace())
        --de;
    int ate = posicao;
    while (ate < texto.size() && !texto.at(ate).isSpace())
        ++ate;
    return texto.mid(de, ate - de).remove(QUEBRA);
}

// Whether the document prints its smallest text at 7 pt on a page `largura`
// wide: the smallest print there is.
bool aoMenorTamanho(const QTextDocument &documento, double largura)
{
    double menor = std::numeric_limits<double>::infinity();
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next())
        for (auto f = bloco.begin(); !f.atEnd(); ++f) {
            const QFont letra = f.fragment().charFormat().font().resolve(documento.defaultFont());
            menor = std::min(menor, letra.pixelSize() > 0 ? letra.pixelSize() : letra.pointSizeF() * 96 / 72);
        }
    return menor * largura / documento.pageSize().width() <= 7.0 * 96 / 72 + 1e-6;
}

// Every line end of the laid out document that falls inside a run at one of
// the break points the layout added, where that run fits its line, is a
// heading or a word of up to 8 letters, or is a word of up to 12 letters on
// a print larger than 7 pt: "run (width) in a line of width".
QStringList partidos(const QTextDocument &documento, const QSet<QString> &cabecalhos, bool aoMenorTamanho)
{
    QStringList achados;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        const QTextLayout *disposicao = bloco.layout();
        const QString texto = bloco.text();
        for (int l = 0; l + 1 < disposicao->lineCount(); ++l) {
            const QTextLine linha = disposicao->lineAt(l);
            const int fim = linha.textStart() + linha.textLength();
            if (fim <= 0 || texto.at(fim - 1) != QUEBRA)
                continue;
            const QString trecho = trechoEm(texto, fim - 1);
            auto fragmento = bloco.begin();
            while (!fragmento.atEnd() && fragmento.fragment().position() + fragmento.fragment().length()
                                             <= bloco.position() + fim - 1)
                ++fragmento;
            const QFont letra = fragmento.fragment().charFormat().font().resolve(documento.defaultFont());
            const double largura = QFontMetricsF(letra).horizontalAdvance(trecho);
            if (largura <= linha.width() || trecho.size() <= 8 || cabecalhos.contains(trecho)
                || (trecho.size() <= 12 && !aoMenorTamanho))
                achados << QStringLiteral("%1 (%2) in a line of %3").arg(trecho).arg(largura).arg(linha.width());
        }
    }
    return achados;
}

// The texts laid out past the page's margins, each with where it stands.
QStringList foraDaPagina(const QTextDocument &documento)
{
    documento.documentLayout()->documentSize();
    // Qt sets the columns on whole pixels.
    const double fim = documento.pageSize().width() - documento.documentMargin() + 0.5;
    QStringList fora;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        const QRectF caixa = documento.documentLayout()->blockBoundingRect(bloco);
        if (!bloco.text().trimmed().isEmpty() && (caixa.left() < documento.documentMargin() || caixa.right() > fim))
            fora << QStringLiteral("'%1' from %2 to %3 on a page %4 wide")
                        .arg(bloco.text()).arg(caixa.left()).arg(caixa.right()).arg(documento.pageSize().width());
    }
    return fora;
}

QSet<QString> palavrasDosCabecalhos(const QTextDocument &documento)
{
    QSet<QString> palavras;
    for (QTextFrame *quadro : documento.rootFrame()->childFrames())
        if (auto *tabela = qobject_cast<QTextTable *>(quadro))
            for (int c = 0; c < tabela->columns(); ++c) {
                QTextCursor celula = tabela->cellAt(0, c).firstCursorPosition();
                celula.setPosition(tabela->cellAt(0, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
                for (const QString &p : celula.selectedText().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    palavras.insert(p);
            }
    return palavras;
}
// The printable width of a 58 mm roll with the 2 mm a printer without margins
// is given, in CSS pixels.
const double ROLO_58 = 54 / 25.4 * 96;

// The lines table of a receipt as it prints them, under a small line of the
// header: monospace, headings and figures kept on one line (or in plain
// cells, where `inteiros` is false), one row a line of `linhas` (quantity,
// name, unit price, amount).
QString linhasDeRecibo(const QList<QStringList> &linhas, bool inteiros = true)
{
    const QString figura = inteiros ? QStringLiteral("<td class='inteiro'>") : QStringLiteral("<td>");
    QString html = QStringLiteral(
        "<html><head><style>body { font-family: 'Courier New', monospace; font-size: 13px; }"
        ".small { font-size: 11px; } table { border-collapse: collapse; }"
        "th { padding: 4px 2px; white-space: nowrap; } th.quebra { white-space: normal; }"
        "td { padding: 3px 2px; } .inteiro { white-space: nowrap; }</style></head><body>"
        "<div class='small'>Mesa: Mesa 4 · Rui</div><table width='100%'><tr><th>Qtd</th>"
        "<th width='25%'>Descrição</th><th class='quebra'>Preço Unit.</th><th>IVA</th><th>Total</th></tr>");
    for (const QStringList &l : linhas)
        html += QStringLiteral("<tr>%1%2</td><td>%3</td>%1%4</td>%1%5</td>%1%6</td></tr>")
                    .arg(figura, l.at(0), l.at(1), l.at(2), QStringLiteral("23%"), l.at(3));
    return html + QStringLiteral("</table></body></html>");
}

const QList<QStringList> LINHAS_DE_UM_MES{
    {"2", "Cogumelos salteados com alho e coentros frescos", "€2,20", "€4,40"},
    {"2007", "Bacalhau à Gomes de Sá com batata e ovo cozido", "€12,50", "€25087,50"}};
const QList<QStringList> LINHAS_GRANDES{
    {"12345", "Bacalhau à Gomes de Sá com batata e ovo cozido", "€12,50", "€154312,50"},
    {"1", "Arroz de marisco para duas pessoas com gambas", "€1234567,89", "€1234567,89"}};

// The text of the document's blocks that hold a number (the lines' cells
// hold one value each), as laid out: those printed on more than one line, or
// given break points.
QStringList numerosPartidos(const QTextDocument &documento)
{
    documento.documentLayout()->documentSize();
    QStringList partidos;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        const QString texto = bloco.text();
        if (!texto.contains(QRegularExpression(QStringLiteral("\\d"))))
            continue;
        if (texto.contains(QUEBRA) || bloco.layout()->lineCount() > 1)
            partidos << QString(texto).remove(QUEBRA);
    }
    return partidos;
}

// The texts printed under 7 pt on a page `largura` wide.
QStringList abaixoDe7pt(const QTextDocument &documento, double largura)
{
    const double escala = largura / documento.pageSize().width();
    QStringList pequenos;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next())
        for (auto f = bloco.begin(); !f.atEnd(); ++f) {
            const QFont letra = f.fragment().charFormat().font().resolve(documento.defaultFont());
            const double px = letra.pixelSize() > 0 ? letra.pixelSize() : letra.pointSizeF() * 96 / 72;
            if (px * escala * 72 / 96 < 7.0 - 1e-6)
                pequenos << QStringLiteral("%1 at %2 pt").arg(f.fragment().text()).arg(px * escala * 72 / 96);
        }
    return pequenos;
}

// A closing of a month: 2,007 units of each of a day's dishes, €25087,50 a
// line, sold, cancelled on two documents of `operador` and cancelled at the
// table `mesa`.
QString fechoDeUmMes(const QString &operador, const QString &mesa)
{
    CaixaResumoFecho r;
    r.nDocs = 400;
    r.totValor = 25154.50;
    r.porIva = {{6.0, 20.0, 1.2}, {23.0, 25087.50, 5770.13}};
    r.porMetodo = {{QStringLiteral("Multibanco"), 9, 25087.50}, {QStringLiteral("MB"), 5, 67.0}};
    for (int i = 0; i < NOMES_DE_40_A_60.size(); ++i)
        r.vendasArtigos.append({QStringLiteral("A%1").arg(i), NOMES_DE_40_A_60.at(i), 2007.0 - i, 25087.5 - i});
    for (int i = 0; i < 2; ++i) {
        CaixaAnulacao a = anulacao(31 + i, operador, {});
        a.totValor = 25087.50;
        for (const QString &artigo : NOMES_DE_40_A_60)
            a.linhas.append({QStringLiteral("P2"), artigo, 2007, 25087.50});
        r.anulacoes.append(a);
    }
    for (const QString &artigo : NOMES_DE_40_A_60)
        r.pedidosAnulados.append({mesa, artigo, QStringLiteral("B7"), QStringLiteral("2026-03-14 21:07:45"), operador, 2007});
    return CaixaReciboDialog(3, operador, QStringLiteral("2026-03-14 08:00:00"), operador,
                             QStringLiteral("2026-03-14 23:10:00"), r, 170.40, true, 168.90, -1.50, nullptr)
        .gerarHTML(true);
}

// Whether the set out document breaks a number or a word of up to 12
// letters (a run given break points), or lets a cell kept on one line wrap:
// it held `inteiras` such cells before.
bool perdeInteiros(const QTextDocument &documento, int inteiras)
{
    // Words at every blank, a no-break space's too: a mark joined to a word
    // by one (a cancelled line's dash) is no part of it.
    static const QRegularExpression BRANCOS(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    int agora = 0;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next()) {
        agora += bloco.blockFormat().nonBreakableLines() ? 1 : 0;
        for (const QString &trecho : bloco.text().split(BRANCOS, Qt::SkipEmptyParts))
            if (trecho.contains(QUEBRA)
                && (QString(trecho).remove(QUEBRA).size() <= 12 || trecho.contains(QRegularExpression(QStringLiteral("\\d")))))
                return true;
    }
    return agora < inteiras;
}

int linhasInteiras(const QTextDocument &documento)
{
    int inteiras = 0;
    for (QTextBlock bloco = documento.begin(); bloco.isValid(); bloco = bloco.next())
        inteiras += bloco.blockFormat().nonBreakableLines() ? 1 : 0;
    return inteiras;
}

// Rows "html", "largura": each document on each paper.
void linhasEmCadaPapel(const QList<std::pair<const char *, QString>> &documentos)
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<double>("largura");
    for (const auto &[documento, html] : documentos)
        for (const auto &[papel, largura] : PAPEIS)
            QTest::addRow("%s, %s", documento, papel) << html << largura;
}
} // namespace

void TestePaginaImpressao::dispostoComoOQtDispoe_data()
{
    const QString maria = QStringLiteral("Maria Fernanda da Conceição Carvalho");
    const QString corrido = LarguraEcra::textoLongo(150, false);
    const QString emPalavras = LarguraEcra::textoLongo(150, true);
    const QList<std::pair<const char *, QString>> documentos{
        {"closing, a day's names, one row", fecho(maria, NOMES_DE_40_A_60, 10, false)},
        {"closing, a day's names, number apart", fecho(maria, NOMES_DE_40_A_60, 10, true)},
        {"closing, 150 unbroken beside a day's names", fecho(corrido, NOMES_DE_40_A_60 + QStringList{corrido}, 2, true)},
        {"closing, 150 in words", fecho(emPalavras, QStringList{emPalavras, QStringLiteral("Bica")}, 2, true)},
        {"report, a day's names", relatorio(NOMES_DE_40_A_60)},
        {"report, 150 unbroken beside a day's names", relatorio(NOMES_DE_40_A_60 + QStringList{corrido})},
        {"report, a month's figures", relatorio(NOMES_DE_40_A_60, 0, 2007)},
        {"report, a month's figures in parts", relatorio(NOMES_DE_40_A_60 + NOMES_DE_40_A_60, 4, 2007)},
    };
    linhasEmCadaPapel(documentos);
}

// The document set out for a page, then laid out by Qt: every table within
// the page, and a run broken only where it is wider than its column; never a
// heading or a word of up to 8 letters, and a word of up to 12 letters only
// once the print is as small as it goes.
void TestePaginaImpressao::dispostoComoOQtDispoe()
{
    QFETCH(QString, html);
    QFETCH(double, largura);
    QTextDocument documento;
    documento.setHtml(html);
    const PaginaImpressao pagina(QSizeF(largura, 1000));
    pagina.aplicar(documento);
    pagina.dispor(documento);

    const QStringList fora = foraDaPagina(documento);
    QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QLatin1Char('\n'))));
    const QStringList achados =
        partidos(documento, palavrasDosCabecalhos(documento), aoMenorTamanho(documento, largura));
    QVERIFY2(achados.isEmpty(), qPrintable(QStringLiteral("broken where it fits, or a heading or short word broken:\n")
                                           + achados.join(QLatin1Char('\n'))));
}

void TestePaginaImpressao::colunasComoAsDoQt_data()
{
    const QString dia = QStringLiteral("<tr><td>Bica</td><td class='inteiro'>1.000</td><td>Café de saco</td></tr>"
                                       "<tr><td>Água</td><td class='inteiro'>€12,50</td><td>Sardinhas</td></tr>");
    const QList<std::pair<const char *, QString>> documentos{
        {"closing, a day's names, one row", fecho(QStringLiteral("Fernanda"), {"Bica", "Água das Pedras"}, 2, false)},
        {"report", relatorio({"Bica", "Arroz de marisco", "Francesinha especial com ovo"})},
        {"report, 150 unbroken", relatorio({"Bica", LarguraEcra::textoLongo(150, false)})},
        {"bordered cells apart",
         QStringLiteral("<style>.inteiro { white-space: nowrap; }</style><table width='100%' border='2' cellspacing='3' "
                        "cellpadding='5'>")
             + dia + QStringLiteral("</table>")},
        {"a column of a quarter",
         QStringLiteral("<style>.inteiro { white-space: nowrap; }</style><table width='100%'><tr><td>Qtd</td>"
                        "<td width='25%'>Descrição</td><td>Total</td></tr>")
             + dia + QStringLiteral("</table>")},
        {"two framed banners, a margin apart",
         QStringLiteral("<table width='100%' style='margin-bottom:8px;'><tr><td style='border:2px solid #111;"
                        "padding:4px;'>2ª VIA</td></tr></table><table width='100%' style='margin-bottom:8px;'><tr>"
                        "<td style='border:2px solid #111;padding:4px;'>ANULADO</td></tr></table>")},
        {"a cell over two columns",
         QStringLiteral("<style>.inteiro { white-space: nowrap; }</style><table width='100%' border='1' "
                        "style='border-collapse:collapse;'><tr><td colspan='2' class='inteiro'>FS 260001A/31 "
                        "13:42</td><td>Ana</td></tr>")
             + dia + QStringLiteral("</table>")},
    };
    linhasEmCadaPapel(documentos);
}

// Where nothing breaks, the columns get the very widths Qt's layout gives
// them when left to itself at the size the document prints, on every paper:
// the layout shares a table's width as Qt does. It prints smaller, or breaks
// a run, only where Qt's layout, keeping every word whole, runs past the
// paper.
void TestePaginaImpressao::colunasComoAsDoQt()
{
    QFETCH(QString, html);
    QFETCH(double, largura);
    const auto disposto = [&](const QSizeF &tamanho, bool pelaPagina) {
        auto documento = std::make_unique<QTextDocument>();
        documento->setHtml(html);
        const PaginaImpressao pagina(tamanho);
        pagina.aplicar(*documento);
        QTextOption opcao = documento->defaultTextOption();
        opcao.setWrapMode(QTextOption::WordWrap);
        documento->setDefaultTextOption(opcao);
        if (pelaPagina)
            pagina.dispor(*documento);
        return documento;
    };
    const QSizeF papel(largura, 1000);
    const auto nosso = disposto(papel, true);
    if (nosso->pageSize().width() != largura)
        QVERIFY2(!foraDaPagina(*disposto(papel, false)).isEmpty(), "printed smaller where it fits as it is");
    const auto proprio = disposto(nosso->pageSize(), false);
    if (nosso->characterCount() != proprio->characterCount()) {
        QVERIFY2(!foraDaPagina(*proprio).isEmpty(), "broken where it fits whole at the size it prints");
        return;
    }
    const QStringList deslocadas = celulasDeslocadas(inicioDasCelulas(*nosso), inicioDasCelulas(*proprio));
    QVERIFY2(deslocadas.isEmpty(), qPrintable(deslocadas.join(QLatin1Char('\n'))));
}

void TestePaginaImpressao::partesNumaTabela_data()
{
    QTest::addColumn<double>("largura");
    for (const auto &[papel, largura] : PAPEIS)
        QTest::newRow(papel) << largura;
}

// A table written as several, one after the other, prints as the one table
// would: every cell where it stands in the one table (the columns of all
// parts where the first part's are, whatever the names of each, and where
// two parts meet one rule, not two), within the page.
void TestePaginaImpressao::partesNumaTabela()
{
    QFETCH(double, largura);
    QStringList nomes;
    for (int i = 0; i < 30; ++i)
        nomes << (i < 10 ? QStringLiteral("Bica") : QStringLiteral("Francesinha especial com ovo e batata frita"));
    const auto disposto = [&](int porParte) {
        auto documento = std::make_unique<QTextDocument>();
        documento->setHtml(relatorio(nomes, porParte));
        // One long page: where a page breaks, a part starts on the next page.
        const PaginaImpressao pagina(QSizeF(largura, 100000));
        pagina.aplicar(*documento);
        pagina.dispor(*documento);
        return documento;
    };
    const auto emPartes = disposto(10);
    QCOMPARE(emPartes->rootFrame()->childFrames().size(), 3);
    const QStringList deslocadas = celulasDeslocadas(inicioDasCelulas(*emPartes), inicioDasCelulas(*disposto(0)));
    QVERIFY2(deslocadas.isEmpty(), qPrintable(deslocadas.join(QLatin1Char('\n'))));
    const QStringList fora = foraDaPagina(*emPartes);
    QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QLatin1Char('\n'))));
}

void TestePaginaImpressao::nuncaAbaixoDe7pt_data()
{
    QTest::addColumn<int>("colunas");
    QTest::addColumn<int>("letraPx");
    QTest::newRow("five columns of 8 letters at 13px") << 5 << 13;
    QTest::newRow("ten columns of 8 letters at 13px") << 10 << 13;
    QTest::newRow("ten columns of 8 letters at 11px") << 10 << 11;
}

// A table of 8-letter words too wide for a 72 mm roll prints smaller, as
// small as it needs, but its text never under 7 pt: there its words break.
void TestePaginaImpressao::nuncaAbaixoDe7pt()
{
    QFETCH(int, colunas);
    QFETCH(int, letraPx);
    QString html = QStringLiteral("<body style='font-size: %1px'><table width='100%'><tr>").arg(letraPx);
    for (int c = 0; c < colunas; ++c)
        html += QStringLiteral("<td>Bacalhau</td>");
    html += QStringLiteral("</tr></table></body>");
    QTextDocument documento;
    documento.setHtml(html);
    const double rolo = PAPEIS.first().second;
    const PaginaImpressao pagina(QSizeF(rolo, 1000));
    pagina.aplicar(documento);
    pagina.dispor(documento);

    const double escala = rolo / documento.pageSize().width();
    QVERIFY2(letraPx * escala >= 7.0 * 96 / 72 - 1e-9,
             qPrintable(QStringLiteral("printed at %1 pt").arg(letraPx * escala * 72 / 96)));
    const QStringList fora = foraDaPagina(documento);
    QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QLatin1Char('\n'))));
}

void TestePaginaImpressao::cabeNaPagina_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<double>("largura");
    QTest::addColumn<bool>("cabe");
    const QString umaLinha = fecho(QStringLiteral("Fernanda"), NOMES_DE_40_A_60, 2, false);
    const QString aParte = fecho(QStringLiteral("Fernanda"), NOMES_DE_40_A_60, 2, true);
    QTest::newRow("one row a cancelled document, 72 mm roll") << umaLinha << PAPEIS.at(0).second << false;
    QTest::newRow("one row a cancelled document, 80 mm roll") << umaLinha << PAPEIS.at(1).second << false;
    QTest::newRow("one row a cancelled document, A5") << umaLinha << PAPEIS.at(2).second << true;
    QTest::newRow("number apart, 72 mm roll") << aParte << PAPEIS.at(0).second << true;
}

// Whether a document holds its headings, values and short words whole on a
// page at its own size: the closing slip gives a cancelled document's number
// a row of its own where the one row does not fit.
void TestePaginaImpressao::cabeNaPagina()
{
    QFETCH(QString, html);
    QFETCH(double, largura);
    QFETCH(bool, cabe);
    QTextDocument documento;
    documento.setHtml(html);
    QCOMPARE(PaginaImpressao(QSizeF(largura, 1000)).cabe(documento), cabe);
}

void TestePaginaImpressao::numerosInteirosNoRolo58_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("numerosInteiros"); // whether the numbers can print whole at 7 pt
    QTest::newRow("a receipt's lines, a month's figures") << linhasDeRecibo(LINHAS_DE_UM_MES) << true;
    QTest::newRow("a receipt's lines, large figures") << linhasDeRecibo(LINHAS_GRANDES) << true;
    // Where no cell keeps them on one line, the numbers are told from the words.
    QTest::newRow("a receipt's lines in plain cells, a month's figures") << linhasDeRecibo(LINHAS_DE_UM_MES, false) << true;
    QTest::newRow("a receipt's lines in plain cells, large figures") << linhasDeRecibo(LINHAS_GRANDES, false) << true;
    QString largos = QStringLiteral("<body style='font-size: 13px'><style>.inteiro { white-space: nowrap; }</style>"
                                    "<table width='100%'><tr>");
    for (int c = 0; c < 4; ++c)
        largos += QStringLiteral("<td class='inteiro'>€1234567,89</td>");
    QTest::newRow("four amounts side by side") << largos + QStringLiteral("</tr></table></body>") << false;
}

// A table too wide for a 58 mm roll even at 7 pt with its words broken: its
// text prints smaller, never under 7 pt, and its headings and names wrap
// where its numbers print whole, each on one line. Where the numbers alone
// are wider than the paper they break too: nothing lies past its edge.
void TestePaginaImpressao::numerosInteirosNoRolo58()
{
    QFETCH(QString, html);
    QFETCH(bool, numerosInteiros);
    QTextDocument documento;
    documento.setHtml(html);
    const PaginaImpressao pagina(QSizeF(ROLO_58, 1000));
    pagina.aplicar(documento);
    pagina.dispor(documento);

    const QStringList fora = foraDaPagina(documento);
    QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QLatin1Char('\n'))));
    const QStringList pequenos = abaixoDe7pt(documento, ROLO_58);
    QVERIFY2(pequenos.isEmpty(), qPrintable(pequenos.join(QLatin1Char('\n'))));
    if (numerosInteiros) {
        const QStringList partidos = numerosPartidos(documento);
        QVERIFY2(partidos.isEmpty(), qPrintable(QStringLiteral("numbers broken: ") + partidos.join(QStringLiteral(", "))));
    }
}

namespace {
// A narrow form that keeps its words whole at its full size, one that
// keeps them whole only at a smaller print (three amounts side by side),
// and one that breaks its numbers even at 7 pt on an 80 mm roll (eight).
const QString ESTREITA_INTEIRA = QStringLiteral("<p>Forma estreita</p>");
QString estreitaAoLado(int valores)
{
    QString html = QStringLiteral("<body style='font-size: 13px'><style>.inteiro { white-space: nowrap; }</style>"
                                  "<p>Forma estreita</p><table width='100%'><tr>");
    for (int c = 0; c < valores; ++c)
        html += QStringLiteral("<td class='inteiro'>€1234567,89</td>");
    return html + QStringLiteral("</tr></table></body>");
}
const QString ESTREITA_MENOR = estreitaAoLado(3);
const QString ESTREITA_PARTIDA = estreitaAoLado(8);
} // namespace

void TestePaginaImpressao::formaEstreita_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("estreitaHtml");
    QTest::addColumn<double>("largura");
    QTest::addColumn<bool>("preenchida"); // the narrow form filled, to be judged
    QTest::addColumn<bool>("estreita"); // and printed
    const QString umMes = linhasDeRecibo(LINHAS_DE_UM_MES);
    const QString grandes = linhasDeRecibo(LINHAS_GRANDES);
    const double rolo72 = PAPEIS.first().second;
    QTest::newRow("large figures, 58 mm roll") << grandes << ESTREITA_INTEIRA << ROLO_58 << true << true;
    QTest::newRow("large figures, 58 mm roll, narrow form broken too") << grandes << ESTREITA_PARTIDA << ROLO_58 << true << true;
    QTest::newRow("a month's figures, 58 mm roll, narrow form larger") << umMes << ESTREITA_INTEIRA << ROLO_58 << true << true;
    QTest::newRow("a month's figures, 58 mm roll, narrow form broken") << umMes << ESTREITA_PARTIDA << ROLO_58 << true << false;
    QTest::newRow("a month's figures, 72 mm roll, narrow form smaller") << umMes << ESTREITA_MENOR << rolo72 << true << false;
    QTest::newRow("large figures, 72 mm roll, narrow form larger") << grandes << ESTREITA_MENOR << rolo72 << true << true;
    QTest::newRow("a month's figures, A4") << umMes << ESTREITA_INTEIRA << PAPEIS.last().second << false << false;
}

// Of a document's two forms, the one that keeps its numbers and its words of
// up to 12 letters whole; of two that do, the one that prints larger, the
// first on a tie; where the first breaks them, the narrow one. A first form
// that prints whole at its full size is printed as it was filled, and the
// narrow form is not filled to be judged.
void TestePaginaImpressao::formaEstreita()
{
    QFETCH(QString, html);
    QFETCH(QString, estreitaHtml);
    QFETCH(double, largura);
    QFETCH(bool, preenchida);
    QFETCH(bool, estreita);
    QTextDocument documento;
    documento.setHtml(html);
    const PaginaImpressao pagina(QSizeF(largura, 1000));
    pagina.aplicar(documento);
    int preenchidas = 0;
    const std::unique_ptr<QTextDocument> impressa = pagina.dispor(documento, [&](QTextDocument &d) {
        ++preenchidas;
        d.setHtml(estreitaHtml);
    });
    QCOMPARE(preenchidas > 0, preenchida);
    QCOMPARE(impressa != nullptr, estreita);
    if (impressa)
        QVERIFY(impressa->toPlainText().startsWith(QLatin1String("Forma estreita")));
}

void TestePaginaImpressao::formaEstreitaJulgaOQueImprime_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<double>("largura");
    const QString maria = QStringLiteral("Maria Fernanda da Conceição Carvalho");
    const QList<std::pair<const char *, QString>> documentos{
        {"closing of a month", fechoDeUmMes(QStringLiteral("Fernandinha Carvalhosa"), QStringLiteral("Esplanada do rio 12"))},
        {"closing, a day's names, cancelled orders only",
         fecho(QStringLiteral("Fernanda"), {"Café especial", "Água", "Bitoque", "Bacalhau com pimenta"}, 0, false)},
        {"closing, a day's names", fecho(maria, NOMES_DE_40_A_60, 2, true)},
        {"a receipt's lines, a month's figures", linhasDeRecibo(LINHAS_DE_UM_MES)},
        {"a receipt's lines, large figures", linhasDeRecibo(LINHAS_GRANDES)},
        {"report, a month's figures", relatorio(NOMES_DE_40_A_60, 0, 2007)}};
    // Rolls whose driver reports margins of 0 (given 2 mm), 0.5, 1, 1.5 and 5 mm.
    for (const auto &[documento, html] : documentos)
        for (const int rolo : {58, 72, 80})
            for (const double margem : {2.0, 0.5, 1.0, 1.5, 5.0})
                QTest::addRow("%s, %d mm roll, %g mm margins", documento, rolo, margem)
                    << html << (rolo - 2 * margem) / 25.4 * 96;
}

// Whether a document keeps its numbers, its cells kept on one line and its
// words of up to 12 letters whole on a page (where the closing slip keeps
// its column form) is what the layout of that page then prints, at the
// driver's margins: the choice asked whether each table held them at its
// smallest print while the layout broke them at a larger one. With a narrow
// form that breaks its numbers, the first form is printed wherever it
// keeps them whole.
void TestePaginaImpressao::formaEstreitaJulgaOQueImprime()
{
    QFETCH(QString, html);
    QFETCH(double, largura);
    const PaginaImpressao pagina(QSizeF(largura, 1000));
    QTextDocument primeira;
    primeira.setHtml(html);
    pagina.aplicar(primeira);
    const int linhas = linhasInteiras(primeira);
    pagina.dispor(primeira);
    QTextDocument documento;
    documento.setHtml(html);
    pagina.aplicar(documento);
    const std::unique_ptr<QTextDocument> estreita =
        pagina.dispor(documento, [](QTextDocument &d) { d.setHtml(ESTREITA_PARTIDA); });

    QCOMPARE(estreita != nullptr, perdeInteiros(primeira, linhas));
}

QTEST_MAIN(TestePaginaImpressao)
#include "tst_PaginaImpressao.moc"
