/*
 * A graphics view that, on each resize, scales its scene down to fit the viewport, never above
 * 1:1, or stretches it to fill when built with Qt::IgnoreAspectRatio.
 */
#include "PainelEscalavelView.h"

#include <QResizeEvent>
#include <algorithm>

PainelEscalavelView::PainelEscalavelView(QGraphicsScene *scene, QWidget *parent,
                                         Qt::AspectRatioMode modo)
    : QGraphicsView(scene, parent), m_modo(modo)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

PainelEscalavelView::~PainelEscalavelView() = default;

void PainelEscalavelView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (!scene())
        return;
    const QRectF area = scene()->sceneRect();
    // A zero-sized scene rect would make both scale factors infinite below.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    if (m_modo == Qt::IgnoreAspectRatio) {
        fitInView(area, m_modo);
        return;
    }
    // Shrink to fit, but never enlarge: a panel is drawn at most at its natural size.
    const double sx = viewport()->width() / area.width();
    const double sy = viewport()->height() / area.height();
    const double escala = std::min({sx, sy, 1.0});
    setTransform(QTransform::fromScale(escala, escala));
    centerOn(area.center());
}
