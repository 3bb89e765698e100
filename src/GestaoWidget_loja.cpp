// The store link: the store configuration import and the first-link
// history check.
#include "GestaoWidget.h"

#include <QWidget>

QWidget *GestaoWidget::construirConfigLoja()
{
    return new QWidget;
}

void GestaoWidget::verificarELimparMovimentosDeTeste()
{
}
