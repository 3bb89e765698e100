/*
 * Builds a production ticket for each section group in two forms: a plain 32-column text for a
 * receipt printer, from the static text method, and HTML cards shown in a modal dialog. The
 * constructor keeps the new and cancelled groups, the table and operator names, and the time, then
 * construirUI loads gerarHTML's page into a text browser under a header with a close button.
 * gerarHTML places one card per group from gerarCartao, new groups first and cancelled ones after,
 * in red. The printer text reads the clock at each call; the cards all share the time taken at
 * construction.
 */
#include "ComandaProducaoDialog.h"

#include "I18n.h"
#include "Relogio.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// Characters per printed line: the separator rules span it, and centrado pads against it.
const int LARGURA_PAPEL = 32;
const char *const FORMATO_DATA_HORA = "dd/MM/yyyy HH:mm";

QString textoQuantidade(double qtd)
{
    // The cast truncates, so a whole quantity prints bare and any other prints with two decimals:
    // 2.0 gives "2", 1.5 gives "1.50".
    const auto inteiro = static_cast<qint64>(qtd);
    if (qtd == static_cast<double>(inteiro))
        return QString::number(inteiro);
    return QString::number(qtd, 'f', 2);
}

QString centrado(const QString &texto)
{
    // Pads on the left only, with half the spare columns rounded down: "COZINHA" (7 characters)
    // gets (32 - 7) / 2 = 12 spaces. A text of 32 characters or more gets none, since qMax keeps
    // the count from going negative.
    return QString(qMax(0, (LARGURA_PAPEL - static_cast<int>(texto.size())) / 2), QLatin1Char(' ')) + texto;
}

bool temComentario(const ItemProducao &item)
{
    // A comment of blanks only counts as none, in both the printed and the on-screen form.
    return !item.comentarios.trimmed().isEmpty();
}

QString agoraTexto()
{
    // Relogio's time is turned to local time before it is formatted.
    return Relogio::agora().toLocalTime().toString(QLatin1String(FORMATO_DATA_HORA));
}
}

ComandaProducaoDialog::ComandaProducaoDialog(const QList<ComandaSeccaoGrupo> &novos,
                                             const QList<ComandaSeccaoGrupo> &anulados, const QString &mesaNome,
                                             const QString &operadorNome, QWidget *parent)
    : QDialog(parent),
      novos(novos),
      anulados(anulados),
      mesaNome(mesaNome),
      operadorNome(operadorNome),
      dataHora(agoraTexto())
{
    // No title bar: the header that construirUI builds carries the title and the close button.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setMinimumSize(680, 560);
    // Must come after the member initialisers, because gerarHTML reads every one of them.
    construirUI();
}

QString ComandaProducaoDialog::gerarTextoParaImpressora(const ComandaSeccaoGrupo &grupo, bool anulado,
                                                        const QString &mesaNome, const QString &operadorNome)
{
    const QString duplo(LARGURA_PAPEL, QLatin1Char('='));
    const QString simples(LARGURA_PAPEL, QLatin1Char('-'));
    QString texto = duplo + QLatin1Char('\n');
    // The cancellation banner sits above the section's name, between the double rules.
    if (anulado)
        texto += centrado(QStringLiteral("*** ANULACAO ***")) + QLatin1Char('\n');
    texto += centrado(grupo.seccao.toUpper()) + QLatin1Char('\n');
    texto += duplo + QLatin1Char('\n');
    texto += QStringLiteral("Mesa: %1  Op: %2\n").arg(mesaNome, operadorNome);
    texto += agoraTexto() + QLatin1Char('\n');
    texto += simples + QLatin1Char('\n');
    for (const ItemProducao &item : grupo.itens) {
        // A cancelled line leads with a minus: two of "Bife" print as "-2x Bife". A comment
        // follows on its own indented line.
        texto += QStringLiteral("%1%2x %3\n")
                     .arg(anulado ? QStringLiteral("-") : QString(), textoQuantidade(item.qtd), item.nome);
        if (temComentario(item))
            texto += QStringLiteral("  > %1\n").arg(item.comentarios);
    }
    // Ends on the dashed rule with no newline after it.
    return texto + simples;
}

QString ComandaProducaoDialog::gerarCartao(const ComandaSeccaoGrupo &grupo, bool anulado) const
{
    // Red marks a cancellation in the quantities, the names, the rule under the title and the
    // border.
    const QString cor = anulado ? QStringLiteral("#c0392b") : QStringLiteral("#000000");
    const QString borda = anulado ? QStringLiteral("2px solid #c0392b") : QStringLiteral("1px solid #ccc");

    QString linhas;
    for (const ItemProducao &item : grupo.itens) {
        // The comment is upper-cased and then escaped, like the item, section, destination and
        // people's names below, so a "<" in any of them shows as text rather than markup.
        const QString comentario = temComentario(item)
            ? QStringLiteral("<br><span style='font-style:italic;font-weight:700;font-size:16px;'>💬 %1</span>")
                  .arg(item.comentarios.toUpper().toHtmlEscaped())
            : QString();
        // The quantity cell is 46 px wide; a cancelled line shows "−2×" in it.
        linhas += QStringLiteral(
                      "<tr><td style='padding:5px 0;border-bottom:1px dashed #bbb;font-weight:800;color:%1;"
                      "width:46px;vertical-align:top;'>%2%3&times;</td><td style='padding:5px 0;"
                      "border-bottom:1px dashed #bbb;color:%1;'>%4%5</td></tr>")
                      .arg(cor, anulado ? QStringLiteral("&minus;") : QString(), textoQuantidade(item.qtd),
                           item.nome.toHtmlEscaped(), comentario);
    }

    // The badge appears only on cancelled cards, with its text from the translation table.
    const QString selo = anulado
        ? QStringLiteral("<div style='text-align:center;font-weight:800;font-size:12px;color:#c0392b;"
                         "letter-spacing:1px;padding-bottom:6px;'>%1</div>")
              .arg(t(QStringLiteral("comanda.producao_anulacao_badge")))
        : QString();
    // A group sent to a screen names its device followed by the short screen label; any other type
    // names the device alone.
    const QString destino = grupo.info.tipo == QLatin1String("ecra")
        ? grupo.info.impressora + QStringLiteral(" · ") + t(QStringLiteral("gestao.tipo_ecra_curto"))
        : grupo.info.impressora;

    // Qt's rich text draws no border on a division, only on a table cell, and
    // takes a table's full width only from its attribute: the card and its
    // name are cells, so the frame and the rule under the name show.
    return QStringLiteral(
               "<td style='vertical-align:top;padding:10px;'><table style='border-collapse:collapse;'><tr><td "
               "style='background:#fff;color:#000;border-radius:8px;padding:14px 16px;width:250px;border:%1;'>%2"
               "<table width='100%' style='border-collapse:collapse;margin-bottom:8px;'><tr><td style='text-align:center;"
               "font-weight:800;font-size:16px;border-bottom:2px solid %3;padding-bottom:6px;color:%3;'>%4</td></tr>"
               "</table><div style='font-size:11px;color:#444;margin-bottom:8px;line-height:1.5;'>"
               "🖨️ %5<br>%6: <b>%7</b> · %8<br>%9</div><table style='width:100%;border-collapse:collapse;"
               "font-size:15px;'>%10</table></td></tr></table></td>")
        .arg(borda, selo, cor, grupo.seccao.toHtmlEscaped(), destino.toHtmlEscaped(),
             t(QStringLiteral("comanda.mesa_label")), mesaNome.toHtmlEscaped(), operadorNome.toHtmlEscaped(),
             dataHora, linhas);
}

// A list with no groups adds no heading, so two empty lists leave an empty body.
QString ComandaProducaoDialog::gerarHTML() const
{
    QString cartoesNovos;
    for (const ComandaSeccaoGrupo &g : novos)
        cartoesNovos += gerarCartao(g, false);
    QString cartoesAnulados;
    for (const ComandaSeccaoGrupo &g : anulados)
        cartoesAnulados += gerarCartao(g, true);

    QString corpo;
    // gerarCartao returns a table cell, so each list's cards sit side by side in one table row
    // under their heading.
    if (!cartoesNovos.isEmpty()) {
        corpo += QStringLiteral("<div style='color:#f9fafb;font-size:14px;font-weight:700;margin:6px 0 4px 6px;'>"
                                "%1</div><table style='border-collapse:collapse;'><tr>%2</tr></table>")
                     .arg(t(QStringLiteral("comanda.producao_titulo")), cartoesNovos);
    }
    if (!cartoesAnulados.isEmpty()) {
        corpo += QStringLiteral("<div style='color:#ffb4a8;font-size:14px;font-weight:700;margin:14px 0 4px 6px;'>"
                                "%1</div><table style='border-collapse:collapse;'><tr>%2</tr></table>")
                     .arg(t(QStringLiteral("comanda.producao_anulacoes_titulo")), cartoesAnulados);
    }
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'></head><body style='font-family: "
                          "\"Courier New\", Courier, monospace; margin:14px; background:#374151;'>%1</body></html>")
        .arg(corpo);
}

void ComandaProducaoDialog::construirUI()
{
    setStyleSheet(QStringLiteral("background: #1f2937;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *cabecalho = new QWidget(this);
    cabecalho->setFixedHeight(52);
    cabecalho->setStyleSheet(QStringLiteral("background: #111827; border-bottom: 1px solid #374151;"));
    auto *linha = new QHBoxLayout(cabecalho);
    linha->setContentsMargins(16, 0, 16, 0);
    auto *icone = new QLabel(QStringLiteral("📋"), cabecalho);
    icone->setStyleSheet(QStringLiteral("font-size: 20px; background: transparent;"));
    linha->addWidget(icone);
    linha->addSpacing(8);
    auto *titulo = new QLabel(t(QStringLiteral("comanda.producao_titulo")), cabecalho);
    titulo->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; color: #f9fafb; background: transparent;"));
    linha->addWidget(titulo);
    linha->addStretch();
    auto *fechar = new QPushButton(t(QStringLiteral("comum.fechar")), cabecalho);
    fechar->setFixedHeight(34);
    fechar->setStyleSheet(QStringLiteral(
        "QPushButton { background: #e67e22; border: none; color: white; border-radius: 6px; font-size: 13px; "
        "font-weight: bold; padding: 0 22px; min-height: 0; }QPushButton:hover { background: #d97706; }"));
    // Closing accepts the dialog.
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    linha->addWidget(fechar);
    layout->addWidget(cabecalho);

    browser = new QTextBrowser(this);
    // Links are not followed, so a click never replaces the tickets.
    browser->setOpenLinks(false);
    browser->setStyleSheet(QStringLiteral("QTextBrowser { background: #374151; border: none; }"));
    browser->setHtml(gerarHTML());
    // Stretch 1 gives the browser all the height below the 52 px header.
    layout->addWidget(browser, 1);
}
