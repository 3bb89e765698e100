/*
 * Builds the management screens' Qt style sheets once, as static strings, each made by joining its
 * lines with newlines. They cover tables and lists, plain and accent buttons, dialog forms and
 * configuration tabs, all on one dark palette with amber marking focus, the selected tab and the
 * accent button. The dialog form sheet takes in the CaixaVisivel rule through CSS_CAIXA_VISIVEL,
 * so the order of these definitions matters.
 */
#include "FolhasGestao.h"

#include "CaixaVisivel.h"

// Joins with '\n' and adds no trailing newline, so one sheet can be embedded as a single element
// of another's list, as CSS_DIALOG_FORM does, and still lands on lines of its own.
QString FolhasGestao::linhas(const QStringList &partes)
{
    return partes.join(QLatin1Char('\n'));
}

const QString FolhasGestao::CSS_TABELA = linhas({
    QStringLiteral("QTableWidget, QListWidget {"),
    QStringLiteral("background: #111827; color: #d1d5db; gridline-color: #1f2937;"),
    QStringLiteral("border: 1px solid #1f2937; border-radius: 8px; font-size: 13px;"),
    QStringLiteral("outline: 0;"),
    QStringLiteral("}"),
    QStringLiteral("QHeaderView::section {"),
    QStringLiteral("background: #1f2937; color: #9ca3af; padding: 8px;"),
    QStringLiteral("border: none; border-bottom: 1px solid #374151; font-weight: bold;"),
    QStringLiteral("}"),
    QStringLiteral("QTableWidget::item, QListWidget::item { padding: 6px; }"),
    QStringLiteral("QTableWidget::item:selected, QListWidget::item:selected { background: #1e3a5f; color: #ffffff; }"),
    QStringLiteral("/* Sem isto o estilo nativo desenha a sua própria moldura azul de cantos curvos à volta da "
                   "célula actual, mesmo sem edição, e parece uma caixa de texto solta sobre a linha "
                   "seleccionada; assim o fundo da selecção é a única marca visível. */"),
    QStringLiteral("QTableWidget::item:focus, QListWidget::item:focus { border: none; outline: none; }"),
});

// min-height: 0 sets no minimum, leaving a button's height to its padding and font.
const QString FolhasGestao::CSS_BTN = linhas({
    QStringLiteral("QPushButton { background: #1f2937; border: 1px solid #374151; color: #d1d5db;"),
    QStringLiteral("border-radius: 6px; font-size: 13px; padding: 7px 14px; min-height: 0; }"),
    QStringLiteral("QPushButton:hover { background: #374151; color: white; }"),
});

const QString FolhasGestao::CSS_BTN_ACCENT = linhas({
    QStringLiteral("QPushButton { background: #b45309; border: 1px solid #d97706; color: white;"),
    QStringLiteral("border-radius: 6px; font-size: 13px; font-weight: bold; padding: 7px 14px; min-height: 0; }"),
    QStringLiteral("QPushButton:hover { background: #d97706; }"),
});

// Must stay above CSS_DIALOG_FORM: statics in one file are built in order of definition, so placed
// below it this would still be empty when the dialog sheet embeds it.
const QString FolhasGestao::CSS_CAIXA_VISIVEL = CaixaVisivel::regra();

// Focused inputs keep their 1px border and only change its colour to amber, so a field does not
// shift when it takes focus.
const QString FolhasGestao::CSS_DIALOG_FORM = linhas({
    QStringLiteral("QDialog { background: #111827; }"),
    QStringLiteral("QLabel { color: #d1d5db; background: transparent; }"),
    QStringLiteral("QLineEdit, QSpinBox, QComboBox {"),
    QStringLiteral("background: #1f2937; border: 1px solid #374151; border-radius: 6px;"),
    QStringLiteral("color: #f3f4f6; padding: 7px; font-size: 14px;"),
    QStringLiteral("}"),
    QStringLiteral("QCheckBox { color: #d1d5db; background: transparent; }"),
    QStringLiteral("QLineEdit:focus, QSpinBox:focus, QComboBox:focus { border-color: #f59e0b; }"),
    CSS_CAIXA_VISIVEL,
});

// The selected tab is marked by amber text and a 2px underline; the others carry a transparent
// border of the same width, so tabs do not shift when selected.
const QString FolhasGestao::CSS_TABS_CONFIG = linhas({
    QStringLiteral("QTabWidget::pane { border: none; background: #0d1117; }"),
    QStringLiteral("QTabBar::tab {"),
    QStringLiteral("background: transparent; color: #9ca3af; padding: 10px 18px;"),
    QStringLiteral("font-size: 13px; border: none; border-bottom: 2px solid transparent;"),
    QStringLiteral("}"),
    QStringLiteral("QTabBar::tab:selected { color: #f59e0b; border-bottom: 2px solid #f59e0b; font-weight: bold; }"),
    QStringLiteral("QTabBar::tab:hover { color: #d1d5db; }"),
});
