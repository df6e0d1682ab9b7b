#pragma once

#include <QColor>
#include <QWidget>

// A rectangle control: a border of a colour and thickness around a fill, with optional round corners.
class DesktopRectangle : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopRectangle(QWidget* parent = nullptr);

    QColor BorderColor = Qt::black;
    QColor FillColor = Qt::white;
    int BorderThickness = 1;
    int CornerSize = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
