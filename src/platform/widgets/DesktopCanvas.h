#pragma once

#include <QWidget>

class QPainter;

// A canvas whose owner paints it: Paint is emitted from every paint event with the painter and the
// area to update. Exceptions from the handler are caught and shown, never passed to Qt.
class DesktopCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopCanvas(QWidget* parent = nullptr);

signals:
    void Paint(QPainter* painter, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool mPaintFailureShown = false;
};
