/*
 * Lists the visible push buttons, check boxes, radio buttons and plain one-line labels under a
 * root widget whose text does not fit. For each one it compares the room the style or label leaves
 * for text with the size the text needs in the widget's font. caixaDoTexto reproduces a label's
 * text rectangle, and the verificar lambda compares the sizes and formats each entry.
 */
#include "TextosInteiros.h"

#include "TileMesa.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

QRect caixaDoTexto(const QLabel *l)
{
    const int m = l->margin();
    const QRect caixa = l->contentsRect().marginsRemoved(QMargins(m, m, m, m));
    int recuo = l->indent();
    // A negative indent on a framed label becomes half the width of 'x' less the margin. For
    // example, an 'x' of 8 pixels and a margin of 1 give 3.
    if (recuo < 0 && l->frameWidth() > 0)
        recuo = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - m;
    // A zero or negative indent, given or computed, leaves the box as it is.
    if (recuo <= 0)
        return caixa;
    // A plain text takes its sides from its own direction.
    const Qt::Alignment lado = QStyle::visualAlignment(l->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                                       l->alignment());
    // The indent comes off only the sides the alignment names. Left-aligned, vertically centred
    // text loses it on the left only.
    return caixa.adjusted(lado & Qt::AlignLeft ? recuo : 0, lado & Qt::AlignTop ? recuo : 0,
                          lado & Qt::AlignRight ? -recuo : 0, lado & Qt::AlignBottom ? -recuo : 0);
}

QStringList textosCortados(QWidget *raiz, const QString &onde)
{
    QStringList cortados;
    auto verificar = [&](const QWidget *w, const QString &texto, const QRect &caixa) {
        const QFontMetrics medida(w->font());
        // A text of several lines needs its widest line, one line's height each.
        const QSize precisa = texto.contains(QLatin1Char('\n')) ? medida.size(0, texto)
                                                                 : QSize(medida.horizontalAdvance(texto), medida.height());
        // One pixel of slack each way: a 99-pixel box passes a 100-pixel text, but a 98-pixel box
        // does not.
        if (caixa.height() < precisa.height() - 1 || caixa.width() < precisa.width() - 1)
            cortados << QStringLiteral("%1 '%2' box %3x%4, text %5x%6").arg(onde, texto).arg(caixa.width())
                            .arg(caixa.height()).arg(precisa.width()).arg(precisa.height());
    };
    for (QPushButton *b : raiz->findChildren<QPushButton *>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        QStyleOptionButton opcao;
        opcao.initFrom(b);
        opcao.text = b->text();
        // A table's tile wraps its text itself: what it draws must fit.
        auto *tile = qobject_cast<TileMesa *>(b);
        verificar(b, tile ? tile->linhasDesenhadas().join(QLatin1Char('\n')) : b->text(),
                  b->style()->subElementRect(QStyle::SE_PushButtonContents, &opcao, b));
    }
    // A check box's text stands beside its indicator, in the room the style
    // leaves it there.
    for (QAbstractButton *b : raiz->findChildren<QAbstractButton *>()) {
        // QAbstractButton also matches push buttons, so only check boxes and radio buttons go on
        // from here.
        const bool caixa = qobject_cast<QCheckBox *>(b);
        if ((!caixa && !qobject_cast<QRadioButton *>(b)) || !b->isVisible() || b->text().isEmpty())
            continue;
        QStyleOptionButton opcao;
        opcao.initFrom(b);
        opcao.text = b->text();
        opcao.icon = b->icon();
        opcao.iconSize = b->iconSize();
        verificar(b, b->text(), b->style()->subElementRect(caixa ? QStyle::SE_CheckBoxContents
                                                                 : QStyle::SE_RadioButtonContents, &opcao, b));
    }
    // Word-wrapped and rich-text labels are left out, since the one-line metrics used here do not
    // describe them.
    for (QLabel *l : raiz->findChildren<QLabel *>())
        if (l->isVisible() && !l->text().isEmpty() && !l->wordWrap() && !Qt::mightBeRichText(l->text()))
            verificar(l, l->text(), caixaDoTexto(l));
    return cortados;
}
