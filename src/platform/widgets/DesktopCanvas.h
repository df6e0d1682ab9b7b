#pragma once

#include <QWidget>

class QPainter;

// A canvas whose owner paints it: Paint is emitted from every paint event with the painter and the
// area to update. Owners connect to it with guardedPaintConnect, so a failing handler is shown
// once and never passed to Qt.
class DesktopCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopCanvas(QWidget* parent = nullptr);

signals:
    void Paint(QPainter* painter, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};
