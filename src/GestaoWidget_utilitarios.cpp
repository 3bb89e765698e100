// The utilities tab: backups, restore, unlock, store reset and new series.
#include "GestaoWidget.h"

#include <QWidget>

QWidget *GestaoWidget::construirConfigUtilitarios()
{
    return new QWidget;
}
