// The settings pages of the management window.
#include "GestaoWidget.h"

#include <QWidget>

// The settings page keeps its place in the stack; its tabs come with their
// own builders.
QWidget *GestaoWidget::construirConfiguracoes()
{
    return new QWidget;
}

void GestaoWidget::retraduzirConfig()
{
}
