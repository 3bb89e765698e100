#include "ListaSemAlargar.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {
// About what a short name needs; the form's other fields set its width.
const int CARACTERES_PEDIDOS = 12;
}

ListaSemAlargar::ListaSemAlargar(QWidget *pai)
    : QComboBox(pai)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(CARACTERES_PEDIDOS);
}

// As a combo box paints itself, but the chosen entry is shortened to its
// field: the style would cut it at the edge with no sign.
void ListaSemAlargar::paintEvent(QPaintEvent *)
{
    QStylePainter pintor(this);
    pintor.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opcao;
    initStyleOption(&opcao);
    pintor.drawComplexControl(QStyle::CC_ComboBox, opcao);
    const QRect campo = style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, this);
    // The style draws the text one pixel in from each side of the field.
    opcao.currentText = fontMetrics().elidedText(opcao.currentText, Qt::ElideRight, campo.width() - 2);
    pintor.drawControl(QStyle::CE_ComboBoxLabel, opcao);
}
