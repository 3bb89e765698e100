/*
 * Builds the 52 px title bar of a receipt dialog: an icon and the title on the left, a stretch,
 * then a print button that runs the caller's callback and a close button. The bar is returned
 * without a parent; the caller's layout takes ownership.
 */
#include "BarraRecibo.h"

#include "I18n.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QWidget *BarraRecibo::criar(QDialog *dialogo, const QString &titulo, const std::function<void()> &imprimir)
{
    auto *barra = new QWidget;
    barra->setFixedHeight(52);
    barra->setStyleSheet(QStringLiteral("background: #111827; border-bottom: 1px solid #374151;"));
    auto *layout = new QHBoxLayout(barra);
    layout->setContentsMargins(16, 0, 16, 0);

    auto *icone = new QLabel(QStringLiteral("🧾"));
    icone->setStyleSheet(QStringLiteral("font-size: 20px; background: transparent;"));
    auto *rotulo = new QLabel(titulo);
    rotulo->setStyleSheet(
        QStringLiteral("font-size: 17px; font-weight: bold; color: #f9fafb; background: transparent;"));

    auto *btnImprimir = new QPushButton(t(QStringLiteral("receipt.imprimir")));
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnImprimir->setFixedHeight(34);
    // The sheet's `min-height: 0` clears any taller minimum a wider style sheet sets, so the fixed
    // 34 px height holds.
    btnImprimir->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1e293b; border: 1px solid #374151; color: #d1d5db; border-radius: 6px; "
        "font-size: 13px; padding: 0 14px; min-height: 0; }"
        "QPushButton:hover { background: #374151; color: white; }"));
    // With `dialogo` as the context, the connection is dropped once the dialog is destroyed.
    QObject::connect(btnImprimir, &QPushButton::clicked, dialogo, imprimir);

    auto *btnFechar = new QPushButton(QStringLiteral("✕"));
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    // Square, 34 px: a minimum of 0 in the sheet would shrink it to the cross's
    // width; 32 px inside its 1 px border.
    btnFechar->setFixedSize(34, 34);
    btnFechar->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1e293b; border: 1px solid #374151; color: #f9fafb; border-radius: 6px; "
        "font-size: 18px; font-weight: bold; padding: 0; margin: 0; min-width: 32px; min-height: 32px; }"
        "QPushButton:hover { background: #e94560; border-color: #e94560; color: white; }"));
    // Closing accepts rather than rejects, so a caller running the dialog sees Accepted either
    // way.
    QObject::connect(btnFechar, &QPushButton::clicked, dialogo, &QDialog::accept);

    layout->addWidget(icone);
    layout->addSpacing(8);
    layout->addWidget(rotulo);
    layout->addStretch();
    layout->addWidget(btnImprimir);
    layout->addSpacing(8);
    layout->addWidget(btnFechar);
    return barra;
}
