#include "RotuloQuebrado.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QtMath>
#include <QTextLayout>

RotuloQuebrado::RotuloQuebrado(const QString &texto, QWidget *pai) : QLabel(texto, pai), m_texto(texto)
{
    setWordWrap(true);
}

QStringList RotuloQuebrado::linhas(const QString &texto, const QFont &fonte, int largura, int maximo)
{
    if (texto.isEmpty())
        return {QString()};
    largura = qMax(1, largura);
    QTextLayout layout(texto, fonte);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    QStringList pedacos;
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        linha.setLineWidth(largura);
        if (maximo > 0 && pedacos.size() == maximo - 1) {
            // The last line allowed: the rest of the text, ending in "…" when it does not fit.
            pedacos.append(QFontMetrics(fonte).elidedText(texto.mid(linha.textStart()).trimmed(), Qt::ElideRight,
                                                          largura));
            break;
        }
        pedacos.append(texto.mid(linha.textStart(), linha.textLength()).trimmed());
    }
    layout.endLayout();
    return pedacos;
}

void RotuloQuebrado::definirTexto(const QString &texto)
{
    if (texto == m_texto)
        return;
    m_texto = texto;
    if (testAttribute(Qt::WA_Resized))
        quebrar();
    else
        setText(texto);
    updateGeometry();
}

int RotuloQuebrado::heightForWidth(int largura) const
{
    const int n = int(linhas(m_texto, font(), larguraDoTexto(largura)).size());
    const QMargins margens = contentsMargins();
    return alturaDeLinhas(n) + margens.top() + margens.bottom() + 2 * margin() + recuo(Qt::Vertical);
}

QSize RotuloQuebrado::minimumSizeHint() const
{
    const QMargins margens = contentsMargins();
    return QSize(margens.left() + margens.right() + 2 * margin() + fontMetrics().horizontalAdvance(QLatin1Char('W')),
                 margens.top() + margens.bottom() + 2 * margin() + alturaDeLinhas(1));
}

void RotuloQuebrado::resizeEvent(QResizeEvent *evento)
{
    QLabel::resizeEvent(evento);
    quebrar();
}

// A style that changes the font (a sheet set after the text) changes where
// the lines break.
void RotuloQuebrado::changeEvent(QEvent *evento)
{
    QLabel::changeEvent(evento);
    if (evento->type() != QEvent::FontChange)
        return;
    updateGeometry();
    if (testAttribute(Qt::WA_Resized))
        quebrar();
}

// Broken only at blanks and whole, the text is shown as it stands: the label
// breaks it at the same places itself.
QString RotuloQuebrado::textoPara(int largura, int maximo) const
{
    const QStringList partes = linhas(m_texto, font(), largura, maximo);
    if (partes.join(QLatin1Char(' ')) == m_texto.simplified())
        return m_texto;
    return partes.join(QLatin1Char('\n'));
}

int RotuloQuebrado::larguraDoTexto(int larguraRotulo) const
{
    const QMargins margens = contentsMargins();
    return larguraRotulo - margens.left() - margens.right() - 2 * margin() - recuo(Qt::Horizontal);
}

// The room QLabel keeps clear beside a frame on the side the text is aligned
// to: the lines are broken to the width it really draws them in.
int RotuloQuebrado::recuo(Qt::Orientation direcao) const
{
    int recuo = indent();
    if (recuo < 0 && frameWidth())
        recuo = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    const Qt::Alignment lados = QStyle::visualAlignment(layoutDirection(), alignment())
                                & (direcao == Qt::Horizontal ? (Qt::AlignLeft | Qt::AlignRight)
                                                             : (Qt::AlignTop | Qt::AlignBottom));
    return lados ? qMax(0, recuo) : 0;
}

// Lines take their fractional height, which rounding down would undercount:
// each is taken at its whole pixels above.
int RotuloQuebrado::alturaDeLinhas(int n) const
{
    const QFontMetricsF medida(font());
    return qCeil(medida.height()) + (n - 1) * qCeil(medida.lineSpacing());
}

// The lines the label's height holds, one at the least.
int RotuloQuebrado::linhasQueCabem() const
{
    const QFontMetricsF medida(font());
    const int altura = contentsRect().height() - 2 * margin() - recuo(Qt::Vertical);
    return qMax(1, 1 + (altura - alturaDeLinhas(1)) / qCeil(medida.lineSpacing()));
}

void RotuloQuebrado::quebrar()
{
    setText(textoPara(larguraDoTexto(width()), linhasQueCabem()));
}
