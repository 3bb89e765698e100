#include "CaixaReciboDialog.h"

#include "AppFiscal.h"
#include "BarraRecibo.h"
#include "CaixaValorDialog.h"
#include "EncaixeDialogo.h"
#include "I18n.h"
#include "Impressao.h"
#include "PaginaImpressao.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The view ignores the body's padding: without a margin the text would touch the paper's edges.
const int MARGEM_NO_ECRA = 24;
// The rich-text view does not take a table's width from the style sheet.
const QString TABELA = QStringLiteral("<table width=\"100%\">");
const QString SEPARADOR = QStringLiteral("<hr class=\"dash\">\n");
// Classes of the cells whose values must read whole.
const QString INTEIRO = Impressao::CLASSE_INTEIRO;
const QString CENTRO_INTEIRO = QStringLiteral("center ") + INTEIRO;
const QString DIREITA_INTEIRO = QStringLiteral("right ") + INTEIRO;
const QString RODAPE = QStringLiteral("<div class=\"center small\" style=\"margin-top: 10px;\">"
                                      "Documento interno — sem valor fiscal</div>\n");

QString esc(const QString &texto)
{
    return texto.toHtmlEscaped();
}

QString div(const QString &classe, const QString &conteudo, const QString &estilo = QString())
{
    const QString atributoEstilo = estilo.isEmpty() ? QString() : QStringLiteral(" style=\"%1\"").arg(estilo);
    return QStringLiteral("<div class=\"%1\"%2>").arg(classe, atributoEstilo) + conteudo + QStringLiteral("</div>\n");
}

// The alignment goes in a class: a cell with its own style attribute loses the
// style sheet's border and padding in Qt's rich text.
QString th(const QString &texto, const QString &alinhamento, int colunas = 1)
{
    const QString vao = colunas > 1 ? QStringLiteral(" colspan=\"%1\"").arg(colunas) : QString();
    return QStringLiteral("<th class=\"%1\"%2>%3</th>").arg(alinhamento, vao, texto);
}

// An empty cell holds a non-breaking space: when the last cell of a table is
// empty, Qt's rich text pulls the separator that follows into it.
QString td(const QString &conteudo, const QString &classe = QString(), const QString &estilo = QString(),
           int colunas = 1)
{
    QString abertura = QStringLiteral("<td");
    if (colunas > 1)
        abertura += QStringLiteral(" colspan=\"%1\"").arg(colunas);
    if (!classe.isEmpty())
        abertura += QStringLiteral(" class=\"%1\"").arg(classe);
    if (!estilo.isEmpty())
        abertura += QStringLiteral(" style=\"%1\"").arg(estilo);
    return abertura + QLatin1Char('>') + (conteudo.isEmpty() ? QStringLiteral("&nbsp;") : conteudo)
           + QStringLiteral("</td>");
}

QString linha(const QString &celulas)
{
    return QStringLiteral("<tr>") + celulas + QStringLiteral("</tr>\n");
}

// A row of the narrow form: a value beside its label.
QString rotulado(const QString &rotulo, const QString &valor, const QString &classe = QString())
{
    return linha(td(rotulo, QStringLiteral("bold")) + td(valor, classe));
}

QString titulo(const QString &texto)
{
    return div(QStringLiteral("bold small"), texto, QStringLiteral("margin-bottom:4px;"));
}

// Whole quantities without decimals, others with two (2, 1.50).
QString qtdFmt(double qtd)
{
    return QString::number(qtd, 'f', qtd == std::floor(qtd) ? 0 : 2);
}

// Rates keep their significant decimals (23, 13.5).
QString taxaFmt(double taxa)
{
    QString texto = QString::number(taxa, 'f', 2);
    while (texto.endsWith(QLatin1Char('0')))
        texto.chop(1);
    if (texto.endsWith(QLatin1Char('.')))
        texto.chop(1);
    return texto;
}

QString ouTraco(const QString &texto)
{
    return texto.isEmpty() ? QStringLiteral("—") : texto;
}

QString designacaoOuCodigo(const QString &designacao, const QString &codigo)
{
    return designacao.isEmpty() ? codigo : designacao;
}

QString numeroDe(const CaixaAnulacao &a)
{
    return esc(a.docType) + QLatin1Char(' ') + esc(a.docSerie) + QLatin1Char('/') + QString::number(a.numero);
}

// A line of a cancelled document: its item's name, then its quantity and value.
QString linhaAnulada(const CaixaAnulacaoLinha &l, bool estreita)
{
    const QString cinza = QStringLiteral("color:#555;");
    // The dash, joined to the name, sets the line in: on a roll a dash apart
    // printed alone on its line, above the name.
    const QString nome = td(QStringLiteral("–&#8288;&nbsp;") + esc(designacaoOuCodigo(l.designacao, l.codigo)),
                            QStringLiteral("small"), cinza, estreita ? 2 : 1);
    const QString figuras = td(qtdFmt(l.quantidade), QStringLiteral("small center inteiro"), cinza)
                            + td(eur(l.valor), QStringLiteral("right small inteiro"), cinza);
    if (estreita)
        return linha(nome) + linha(figuras);
    return linha(nome + figuras + td(QString()));
}

QString lojaNome()
{
    const QString nome = AppFiscal::loja(QStringLiteral("nome"));
    return nome.isEmpty() ? AppFiscal::marca() : nome;
}

// Written for Qt's rich text, which draws fewer styles than a browser: a rule
// takes its colour from its background (its borders are ignored), only table
// cells draw borders (the signature line is a cell's), and headings do not wrap,
// so that a narrow roll never cuts one inside its word. Nor do the short values
// (amounts, quantities, times) and a cancelled document's number: beside a long
// name on a roll a cell breaks anywhere, and 21:07 would print as 21:0 over a 7.
QString cabecalhoHtml()
{
    return QStringLiteral(
        "\n<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
        "body { font-family: 'Courier New', Courier, monospace; font-size: 13px; "
        "margin: 0; padding: 20px 30px; color: #111; background: white; }\n"
        ".center { text-align: center; }\n"
        ".right { text-align: right; }\n"
        ".left { text-align: left; }\n"
        ".bold { font-weight: bold; }\n"
        ".small { font-size: 11px; color: #555; }\n"
        ".logo { font-size: 20px; font-weight: bold; letter-spacing: 4px; margin-bottom: 6px; }\n"
        "hr.dash { margin: 10px 0; background-color: #999; }\n"
        "table { width: 100%; border-collapse: collapse; }\n"
        "th { font-weight: bold; border-bottom: 1px solid #ccc; padding: 4px 2px; white-space: nowrap; }\n"
        "td { padding: 3px 2px; }\n"
        ".total-row { font-weight: bold; font-size: 15px; }\n"
        ".assinatura { margin-top: 55px; }\n"
        ".assinatura-linha { border-top: 1px solid #333; padding: 4px 0 0 0; }\n")
        + Impressao::REGRA_INTEIRO + QStringLiteral("</style></head><body>\n")
        + div(QStringLiteral("center"), div(QStringLiteral("logo"), esc(lojaNome()))) + SEPARADOR;
}

QString tituloRecibo(const QString &texto)
{
    return div(QStringLiteral("center bold"), texto, QStringLiteral("font-size:15px;"));
}

} // namespace

CaixaReciboDialog::CaixaReciboDialog(int sessaoId, const QString &operadorNome, const QString &dataHora,
                                     double fundo, QWidget *parent)
    : QDialog(parent)
    , tipo(Abertura)
    , sessaoId(sessaoId)
    , operadorNome(operadorNome)
    , dataHora(dataHora)
    , fundo(fundo)
{
    construirUI();
}

CaixaReciboDialog::CaixaReciboDialog(int sessaoId, const QString &abertaPor, const QString &dataAbertura,
                                     const QString &fechadaPor, const QString &dataFecho,
                                     const CaixaResumoFecho &resumo, double saldoEsperado, bool comContagem,
                                     double saldoContado, double diferenca, QWidget *parent)
    : QDialog(parent)
    , tipo(Fecho)
    , sessaoId(sessaoId)
    , abertaPor(abertaPor)
    , fechadaPor(fechadaPor)
    , dataAbertura(dataAbertura)
    , dataFecho(dataFecho)
    , resumo(resumo)
    , saldoEsperado(saldoEsperado)
    , saldoContado(saldoContado)
    , diferenca(diferenca)
    , comContagem(comContagem)
{
    construirUI();
}

CaixaReciboDialog::CaixaReciboDialog(int sessaoId, const QString &tipoMov, const QString &operadorNome,
                                     const QString &dataHora, double valor, const QString &motivo,
                                     QWidget *parent)
    : QDialog(parent)
    , tipo(Movimento)
    , sessaoId(sessaoId)
    , operadorNome(operadorNome)
    , dataHora(dataHora)
    , tipoMov(tipoMov)
    , motivo(motivo)
    , valor(valor)
{
    construirUI();
}

CaixaReciboDialog::~CaixaReciboDialog() = default;

void CaixaReciboDialog::construirUI()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    EncaixeDialogo::manterAbaixoDoCabecalho(this);
    setMinimumSize(480, 680);
    setStyleSheet(QStringLiteral("background: #1f2937;"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    const char *chaveTitulo = tipo == Abertura   ? "caixa.recibo_titulo_abertura"
                              : tipo == Movimento ? "caixa.recibo_titulo_movimento"
                                                  : "caixa.recibo_titulo_fecho";
    QWidget *barra = BarraRecibo::criar(this, t(QString::fromLatin1(chaveTitulo)), [this] { imprimir(); });
    layout->addWidget(barra);

    preview = new QTextBrowser;
    preview->setOpenLinks(false);
    preview->setStyleSheet(QStringLiteral("QTextBrowser { background: white; border: none; }"));
    // The slip is laid out once per width the preview takes (see
    // disporParaALargura), not for each width of its viewport: the scroll bar
    // a long slip shows resized the viewport while the slip filled it, and
    // each size laid the whole slip out again.
    preview->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // Up to the first layout: a bar that came after it resized the viewport,
    // which made Qt lay the slip out a second time.
    preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    preview->document()->setDocumentMargin(MARGEM_NO_ECRA);
    encherPreview(false);
    // The viewport's size, once it has it: laid out before, the slip was laid
    // out again by Qt when the viewport took its new width.
    preview->viewport()->installEventFilter(this);
    layout->addWidget(preview);
}

// Fills the preview, each cancelled document's number on a row of its own
// or not. A document with no page lays nothing out: the slip is laid out
// once the preview gives it its width.
void CaixaReciboDialog::encherPreview(bool numeroAParte)
{
    QTextDocument *documento = preview->document();
    documento->setPageSize(QSizeF(0, 0));
    disposicaoNoEcra.reset();
    documento->setHtml(gerarHTML(numeroAParte));
    numeroAParteNoEcra = numeroAParte;
}

// The words of the text the preview holds, measured once for every width it
// takes, at the first: the preview then has the font its style gives it.
const DisposicaoNoEcra &CaixaReciboDialog::disposicao()
{
    if (!disposicaoNoEcra)
        disposicaoNoEcra = std::make_unique<DisposicaoNoEcra>(*preview->document());
    return *disposicaoNoEcra;
}

bool CaixaReciboDialog::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == preview->viewport() && evento->type() == QEvent::Resize)
        disporParaALargura(preview->width());
    return QDialog::eventFilter(objeto, evento);
}

// The slip's text is as wide as the preview beside the scroll bar a long slip
// shows, whether the bar shows or not, so the bar's coming never sets it out
// again. Its tables' columns, set in whole pixels, keep every table within
// it, so the view never scrolls sideways.
void CaixaReciboDialog::disporParaALargura(int larguraDaVista)
{
    const int largura = larguraDaVista - 2 * preview->frameWidth() - preview->verticalScrollBar()->sizeHint().width();
    if (largura == larguraNoEcra)
        return;
    const bool primeira = larguraNoEcra < 0;
    larguraNoEcra = largura;
    const bool numeroAParte = numeroAParteNaLargura(largura);
    const bool textoNovo = numeroAParte != numeroAParteNoEcra;
    if (textoNovo)
        encherPreview(numeroAParte);
    // The tables' columns in whole pixels, set while the slip has no page, so
    // that Qt lays it out once, at this width (see DisposicaoNoEcra).
    preview->document()->setPageSize(QSizeF(0, 0));
    disposicao().fixarColunas(largura);
    preview->setLineWrapColumnOrWidth(largura);
    // New text carried the view's cursor to its end, and the view after it:
    // the slip opened at its foot.
    if (primeira || textoNovo)
        preview->moveCursor(QTextCursor::Start);
    if (primeira)
        preview->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// On screen as on paper, a cancelled document's number shares its row where
// the preview's text holds that row. Measured from the words' widths, as for
// paper: nothing is laid out here.
bool CaixaReciboDialog::numeroAParteNaLargura(int largura)
{
    if (tipo != Fecho || resumo.anulacoes.isEmpty())
        return false;
    QTextDocument umaLinha;
    umaLinha.setDocumentMargin(MARGEM_NO_ECRA);
    umaLinha.setPageSize(QSizeF(largura, -1));
    if (!primeiraNumaLinhaCabe(umaLinha))
        return true;
    if (!numeroAParteNoEcra)
        return !disposicao().cabe(largura);
    umaLinha.setHtml(gerarHTML());
    return !PaginaImpressao(umaLinha.pageSize()).cabe(umaLinha);
}

// Every text that comes from outside is escaped: names, dates, designations,
// labels and the reason can all hold markup characters.
QString CaixaReciboDialog::gerarHTML(bool numeroAParte) const
{
    return htmlDaForma(numeroAParte ? NumeroAParte : UmaLinha);
}

QString CaixaReciboDialog::htmlDaForma(Forma forma) const
{
    QString corpo;
    if (tipo == Abertura)
        corpo = htmlAbertura();
    else if (tipo == Movimento)
        corpo = htmlMovimento();
    else
        corpo = htmlFecho(forma);
    return cabecalhoHtml() + corpo + QStringLiteral("</body></html>");
}

QString CaixaReciboDialog::htmlAbertura() const
{
    return tituloRecibo(QStringLiteral("ABERTURA DE CAIXA #%1").arg(sessaoId)) + SEPARADOR
           + div(QStringLiteral("small"), QStringLiteral("Aberta por: ") + esc(operadorNome))
           + div(QStringLiteral("small"), QStringLiteral("Data/Hora: ") + esc(dataHora)) + SEPARADOR
           + div(QStringLiteral("right total-row"), QStringLiteral("Fundo de maneio: ") + eur(fundo)) + SEPARADOR
           + RODAPE;
}

QString CaixaReciboDialog::htmlMovimento() const
{
    QString html = tituloRecibo(esc(tipoMov.toUpper()) + QStringLiteral(" DE CAIXA #%1").arg(sessaoId))
                   + SEPARADOR + div(QStringLiteral("small"), QStringLiteral("Operador: ") + esc(operadorNome))
                   + div(QStringLiteral("small"), QStringLiteral("Data/Hora: ") + esc(dataHora));
    if (!motivo.isEmpty())
        html += div(QStringLiteral("small"), QStringLiteral("Motivo: ") + esc(motivo));
    return html + SEPARADOR + div(QStringLiteral("right total-row"), QStringLiteral("Valor: ") + eur(valor))
           + SEPARADOR
           + QStringLiteral("<div style=\"margin-top: 10px;\"><table width=\"100%\" class=\"assinatura\"><tr>"
                            "<td class=\"assinatura-linha\">Assinatura</td></tr></table></div>\n")
           + RODAPE;
}

QString CaixaReciboDialog::htmlFecho(Forma forma) const
{
    QString html = tituloRecibo(QStringLiteral("FECHO DE CAIXA #%1").arg(sessaoId)) + SEPARADOR
                   + div(QStringLiteral("small"),
                         QStringLiteral("Aberta por: ") + esc(abertaPor) + QStringLiteral(" &middot; ")
                             + esc(dataAbertura))
                   + div(QStringLiteral("small"),
                         QStringLiteral("Fechada por: ") + esc(fechadaPor) + QStringLiteral(" &middot; ")
                             + esc(dataFecho))
                   + SEPARADOR;
    html += htmlTabelaIva();
    html += div(QStringLiteral("right total-row"), QStringLiteral("TOTAL VENDAS: ") + eur(resumo.totValor))
            + div(QStringLiteral("right small"), QStringLiteral("%1 documento(s)").arg(resumo.nDocs)) + SEPARADOR;
    html += htmlTabelaMetodos();
    html += htmlArtigos(forma);
    html += htmlAnulacoes(resumo.anulacoes, forma);
    html += htmlPedidosAnulados(forma);
    html += div(QStringLiteral("right"), QStringLiteral("Saldo esperado: ") + eur(saldoEsperado));
    if (comContagem) {
        html += div(QStringLiteral("right"), QStringLiteral("Saldo contado: ") + eur(saldoContado));
        html += div(QStringLiteral("right bold"), QStringLiteral("Diferença: ") + eur(diferenca));
    }
    return html + RODAPE;
}

QString CaixaReciboDialog::htmlTabelaIva() const
{
    QString html = TABELA
                   + linha(th(QStringLiteral("IVA"), QStringLiteral("left")) + th(QStringLiteral("Base"), QStringLiteral("right"))
                           + th(QStringLiteral("Valor"), QStringLiteral("right")));
    for (const CaixaPorIva &i : resumo.porIva)
        html += linha(td(taxaFmt(i.taxa) + QLatin1Char('%'), INTEIRO) + td(eur(i.base), DIREITA_INTEIRO)
                      + td(eur(i.iva), DIREITA_INTEIRO));
    return html + QStringLiteral("</table>\n") + SEPARADOR;
}

QString CaixaReciboDialog::htmlTabelaMetodos() const
{
    QString html = TABELA
                   + linha(th(QStringLiteral("Método"), QStringLiteral("left")) + th(QStringLiteral("Nº"), QStringLiteral("center"))
                           + th(QStringLiteral("Total"), QStringLiteral("right")));
    for (const CaixaPorMetodo &m : resumo.porMetodo)
        html += linha(td(esc(m.metodo)) + td(QString::number(m.n), CENTRO_INTEIRO) + td(eur(m.total), DIREITA_INTEIRO));
    return html + QStringLiteral("</table>\n") + SEPARADOR;
}

// In the narrow form each item's name takes a row across the table, above
// its quantity and total.
QString CaixaReciboDialog::htmlArtigos(Forma forma) const
{
    QString html = titulo(QStringLiteral("Vendas por Artigo"));
    if (resumo.vendasArtigos.isEmpty())
        return html + div(QStringLiteral("center small"), QStringLiteral("Sem vendas no período."), QStringLiteral("color:#777;"))
               + SEPARADOR;
    const bool estreita = forma == Estreita;
    const QString figuras = th(QStringLiteral("Qtd"), QStringLiteral("center")) + th(QStringLiteral("Total"), QStringLiteral("right"));
    html += TABELA
            + (estreita ? linha(th(QStringLiteral("Artigo"), QStringLiteral("left"), 2)) + linha(figuras)
                        : linha(th(QStringLiteral("Artigo"), QStringLiteral("left")) + figuras));
    for (const CaixaVendaArtigo &a : resumo.vendasArtigos) {
        const QString nome = td(esc(designacaoOuCodigo(a.designacao, a.codigo)), QString(), QString(), estreita ? 2 : 1);
        const QString valores = td(qtdFmt(a.qtd), CENTRO_INTEIRO) + td(eur(a.valor), DIREITA_INTEIRO);
        html += estreita ? linha(nome) + linha(valores) : linha(nome + valores);
    }
    return html + QStringLiteral("</table>\n") + SEPARADOR;
}

QString CaixaReciboDialog::htmlAnulacoes(const QList<CaixaAnulacao> &anulacoes, Forma forma)
{
    if (anulacoes.isEmpty())
        return QString();
    QString html = titulo(QStringLiteral("Anulações de Documentos")) + TABELA;
    if (forma == Estreita) {
        html += linha(th(QStringLiteral("Doc"), QStringLiteral("left"), 2));
        for (const CaixaAnulacao &a : anulacoes)
            html += anulacaoEstreita(a);
        return html + QStringLiteral("</table>\n") + SEPARADOR;
    }
    html += linha(th(QStringLiteral("Doc"), QStringLiteral("left")) + th(QStringLiteral("Hora"), QStringLiteral("left"))
                  + th(QStringLiteral("Valor"), QStringLiteral("right")) + th(QStringLiteral("Operador"), QStringLiteral("left")));
    for (const CaixaAnulacao &a : anulacoes) {
        const QString resto = td(esc(a.hDoc.left(5)), INTEIRO) + td(eur(a.totValor), QStringLiteral("right bold ") + INTEIRO)
                              + td(esc(ouTraco(a.operador)));
        if (forma == NumeroAParte)
            html += linha(td(numeroDe(a), QStringLiteral("bold ") + INTEIRO, QString(), 4)) + linha(td(QString()) + resto);
        else
            html += linha(td(numeroDe(a), QStringLiteral("bold ") + INTEIRO) + resto);
        if (a.linhas.isEmpty())
            html += linha(td(QStringLiteral("Sem linhas registadas."), QStringLiteral("small"),
                             QStringLiteral("color:#999;padding-left:14px;"), 4));
        for (const CaixaAnulacaoLinha &l : a.linhas)
            html += linhaAnulada(l, false);
    }
    return html + QStringLiteral("</table>\n") + SEPARADOR;
}

// A cancelled document in the narrow form: its number on a row of its own,
// its time, value and operator each beside its label, then its lines.
QString CaixaReciboDialog::anulacaoEstreita(const CaixaAnulacao &a)
{
    QString html = linha(td(numeroDe(a), QStringLiteral("bold ") + INTEIRO, QString(), 2))
                   + rotulado(QStringLiteral("Hora"), esc(a.hDoc.left(5)), INTEIRO)
                   + rotulado(QStringLiteral("Valor"), eur(a.totValor), QStringLiteral("right bold ") + INTEIRO)
                   + rotulado(QStringLiteral("Operador"), esc(ouTraco(a.operador)));
    if (a.linhas.isEmpty())
        html += linha(td(QStringLiteral("Sem linhas registadas."), QStringLiteral("small"),
                         QStringLiteral("color:#999;padding-left:14px;"), 2));
    for (const CaixaAnulacaoLinha &l : a.linhas)
        html += linhaAnulada(l, true);
    return html;
}

// In the narrow form each item's name takes a row across the table, its
// time, table, quantity and operator each beside its label below it.
QString CaixaReciboDialog::htmlPedidosAnulados(Forma forma) const
{
    if (resumo.pedidosAnulados.isEmpty())
        return QString();
    QString html = titulo(QStringLiteral("Artigos Anulados (pedidos)")) + TABELA;
    if (forma == Estreita) {
        html += linha(th(QStringLiteral("Artigo"), QStringLiteral("left"), 2));
        for (const CaixaPedidoAnulado &p : resumo.pedidosAnulados)
            html += linha(td(esc(designacaoOuCodigo(p.designacao, p.codigo)), QStringLiteral("bold"), QString(), 2))
                    + rotulado(QStringLiteral("Hora"), esc(p.criadoEm.mid(11, 5)), INTEIRO)
                    + rotulado(QStringLiteral("Mesa"), esc(ouTraco(p.mesaNome)))
                    + rotulado(QStringLiteral("Qtd"), qtdFmt(p.qtd), INTEIRO)
                    + rotulado(QStringLiteral("Operador"), esc(ouTraco(p.operador)));
        return html + QStringLiteral("</table>\n") + SEPARADOR;
    }
    html += linha(th(QStringLiteral("Hora"), QStringLiteral("left")) + th(QStringLiteral("Mesa"), QStringLiteral("left"))
                  + th(QStringLiteral("Artigo"), QStringLiteral("left")) + th(QStringLiteral("Qtd"), QStringLiteral("center"))
                  + th(QStringLiteral("Operador"), QStringLiteral("left")));
    for (const CaixaPedidoAnulado &p : resumo.pedidosAnulados)
        html += linha(td(esc(p.criadoEm.mid(11, 5)), INTEIRO) + td(esc(ouTraco(p.mesaNome)))
                      + td(esc(designacaoOuCodigo(p.designacao, p.codigo))) + td(qtdFmt(p.qtd), CENTRO_INTEIRO)
                      + td(esc(ouTraco(p.operador))));
    return html + QStringLiteral("</table>\n") + SEPARADOR;
}

// A cancelled document's number, time, value and operator share a row where
// the page holds them; on a roll the number, which identifies the document,
// takes a row to itself, where the four columns left it room for six
// characters and "FS 260001A/1" printed as FS, 26000, 1A/1.
void CaixaReciboDialog::preencherParaAPagina(QTextDocument &documento) const
{
    const bool escolher = tipo == Fecho && !resumo.anulacoes.isEmpty();
    bool preenchido = false;
    if (!escolher || primeiraNumaLinhaCabe(documento)) {
        documento.setHtml(gerarHTML());
        preenchido = !escolher || Impressao::cabeNaPagina(documento);
    }
    if (!preenchido)
        documento.setHtml(gerarHTML(true));
}

// A row only ever widens the columns: where the first cancelled document
// alone does not fit on one row, the whole slip is not read to find out.
bool CaixaReciboDialog::primeiraNumaLinhaCabe(const QTextDocument &documento) const
{
    QTextDocument ensaio;
    ensaio.setDocumentMargin(documento.documentMargin());
    ensaio.setPageSize(documento.pageSize());
    ensaio.setHtml(cabecalhoHtml() + htmlAnulacoes({resumo.anulacoes.first()}, UmaLinha) + QStringLiteral("</body></html>"));
    return Impressao::cabeNaPagina(ensaio);
}

// The closing slip has a narrow form: where a table would break a name's
// word of everyday length, a number or a heading (a 58 mm roll: beside the
// figures the cancelled items' names printed a letter a line and the
// operator as "Fernandi" over "nha"), or where it prints larger, it is
// printed instead.
void CaixaReciboDialog::imprimir()
{
    Impressao::Preenchimento estreito;
    if (tipo == Fecho)
        estreito = [this](QTextDocument &documento) { documento.setHtml(htmlDaForma(Estreita)); };
    Impressao::imprimirDocumento(this, [this](QTextDocument &documento) { preencherParaAPagina(documento); }, estreito);
}
