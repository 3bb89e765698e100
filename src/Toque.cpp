#include "Toque.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScroller>
#include <QStyledItemDelegate>
#include <QTextEdit>

namespace {
const char *const NOME_FILTRO = "filtroToque";

// The scroll bar's whole width takes a finger; the handle is drawn inside
// it with a margin, so the bar looks lighter than the room it takes.
const char *const ESTILO_BARRAS =
    "QScrollBar:vertical { background: transparent; width: 40px; margin: 0; border: none; }"
    "QScrollBar:horizontal { background: transparent; height: 40px; margin: 0; border: none; }"
    "QScrollBar::handle { background: #374151; border-radius: 8px; margin: 8px; }"
    "QScrollBar::handle:vertical { min-height: 48px; }"
    "QScrollBar::handle:horizontal { min-width: 48px; }"
    "QScrollBar::handle:hover { background: #4b5563; }"
    "QScrollBar::handle:pressed { background: #6b7280; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }";

// Text areas that take typing select text by dragging, and a graphics view
// shows a panel that never scrolls: neither is scrolled by a finger.
bool rolaComODedo(const QAbstractScrollArea *area)
{
    if (qobject_cast<const QGraphicsView *>(area))
        return false;
    if (auto *texto = qobject_cast<const QTextEdit *>(area); texto && !texto->isReadOnly())
        return false;
    if (auto *texto = qobject_cast<const QPlainTextEdit *>(area); texto && !texto->isReadOnly())
        return false;
    return area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
        || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void prepararArea(QAbstractScrollArea *area)
{
    if (!rolaComODedo(area) || QScroller::hasScroller(area->viewport()))
        return;
    // The mouse gesture also serves a touch screen: touches a widget does not
    // take arrive as mouse presses. A tap still reaches the button under it.
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *rolador = QScroller::scroller(area->viewport());
    QScrollerProperties propriedades = rolador->scrollerProperties();
    propriedades.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                                 QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    propriedades.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                                 QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    rolador->setScrollerProperties(propriedades);
    // Scrolled item by item, a list would jump a whole row per pixel dragged.
    if (auto *vista = qobject_cast<QAbstractItemView *>(area)) {
        vista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        vista->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
}

// Qt's own combo delegates draw menu rows that ignore the style sheet; the
// styled delegate honours the rows' touch height.
void prepararCombo(QComboBox *combo)
{
    if (QByteArray(combo->itemDelegate()->metaObject()->className()).startsWith("QCombo"))
        combo->setItemDelegate(new QStyledItemDelegate(combo));
}

class FiltroToque : public QObject
{
public:
    explicit FiltroToque(QObject *pai) : QObject(pai) { setObjectName(QLatin1String(NOME_FILTRO)); }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::Polish)
            return false;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(objeto))
            prepararArea(area);
        else if (auto *combo = qobject_cast<QComboBox *>(objeto))
            prepararCombo(combo);
        return false;
    }
};
}

void Toque::instalar()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || app->findChild<FiltroToque *>(QLatin1String(NOME_FILTRO), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new FiltroToque(app));
    app->setStyleSheet(app->styleSheet() + QLatin1String(ESTILO_BARRAS));
}

QString Toque::estiloControlos()
{
    return QStringLiteral(
        // Minus on the left, plus on the right, each a full-height square.
        // The style's size hint leaves no room for the value between two
        // such buttons: the minimum width keeps some.
        "QAbstractSpinBox { background-color: #16213e; color: #e0e0e0; border: 2px solid #0f3460; "
        "border-radius: 6px; padding: 11px 4px; font-size: 16px; min-width: 140px; }"
        "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 44px; "
        "height: 40px; background: #0f3460; border: none; }"
        "QAbstractSpinBox::up-button { subcontrol-position: right; border-top-right-radius: 6px; "
        "border-bottom-right-radius: 6px; }"
        "QAbstractSpinBox::down-button { subcontrol-position: left; border-top-left-radius: 6px; "
        "border-bottom-left-radius: 6px; }"
        "QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed { background: #e94560; }"
        "QAbstractSpinBox::up-button:disabled, QAbstractSpinBox::down-button:disabled { background: #1f2937; }"
        "QAbstractSpinBox::up-arrow { image: url(:/icons/mais.png); width: 16px; height: 16px; }"
        "QAbstractSpinBox::down-arrow { image: url(:/icons/menos.png); width: 16px; height: 16px; }"
        // A plain list under the box: the menu-like pop-up keeps a light system frame.
        "QComboBox { background-color: #16213e; color: #e0e0e0; border: 2px solid #0f3460; border-radius: 6px; "
        "padding: 9px 12px; font-size: 16px; combobox-popup: 0; }"
        "QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: right; width: 44px; "
        "background: #0f3460; border: none; border-top-right-radius: 6px; border-bottom-right-radius: 6px; }"
        "QComboBox::down-arrow { image: url(:/icons/seta_baixo.png); width: 14px; height: 14px; }"
        "QComboBox QFrame { background-color: #16213e; border: none; }"
        "QComboBox QAbstractItemView { background-color: #16213e; color: #e0e0e0; border: 2px solid #0f3460; "
        "outline: 0; selection-background-color: #0f3460; selection-color: white; }"
        "QComboBox QAbstractItemView::item { min-height: 40px; padding: 0 12px; }"
        "QCheckBox, QRadioButton { spacing: 12px; padding: 8px 0; }"
        "QCheckBox::indicator, QRadioButton::indicator { width: 26px; height: 26px; }");
}

// The height is fixed, not taken from the style: the window's padding would
// make the button taller than the bar.
QPushButton *Toque::botaoDeBarra(const QString &cor)
{
    auto *botao = new QPushButton;
    botao->setFixedHeight(ALVO_MINIMO);
    botao->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    botao->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; border: 1px solid #374151; color: #d1d5db; border-radius: 6px; "
        "font-size: 13px; padding: 0 12px; min-height: 0; }QPushButton:hover { background: #374151; }").arg(cor));
    return botao;
}
