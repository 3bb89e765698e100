#pragma once

#include <QString>
#include <QStringList>

// The management window's style sheets: tables and lists, ordinary and
// main-action buttons, editing dialogs, the settings tab widgets. The list
// form (FormularioLista) wears them too, so they live apart from the window.
// Each sheet is its lines joined by line breaks.
namespace FolhasGestao {
QString linhas(const QStringList &partes);

extern const QString CSS_TABELA;
extern const QString CSS_BTN;
extern const QString CSS_BTN_ACCENT;
// A check box whose unticked square is seen on the dark pages and dialogs.
extern const QString CSS_CAIXA_VISIVEL;
extern const QString CSS_DIALOG_FORM;
extern const QString CSS_TABS_CONFIG;
}
