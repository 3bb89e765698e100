#pragma once

#include <QGraphicsView>

// Shows a panel laid out once at its natural size, scaled down to fit the
// view (never above 1:1) and centred, so touch panels fit any screen.
class PainelEscalavelView : public QGraphicsView
{
public:
    PainelEscalavelView(QGraphicsScene *scene, QWidget *parent = nullptr,
                        Qt::AspectRatioMode modo = Qt::KeepAspectRatio);
    ~PainelEscalavelView() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Qt::AspectRatioMode m_modo;
};
