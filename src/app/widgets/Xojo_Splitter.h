#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QPainter;

// The draggable bar between two panes. A drag step resizes the items registered before the bar and
// moves and resizes those registered after it; it is refused while an item on the shrinking side is
// at or below that side's minimum, or while the pointer is outside the band of the bounding
// containers. A vertical bar (narrower than high) moves sideways, a horizontal one up and down.
class Xojo_Splitter : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMinimum = 100;

    explicit Xojo_Splitter(QWidget* parent = nullptr);

    // Registers an item (a canvas, a container or any other control) on one side; the side's
    // minimum becomes the larger of its value and minimum.
    void AddControlBefore(QWidget* item, qint64 minimum);
    void AddControlAfter(QWidget* item, qint64 minimum);
    void SetYMaxBoundingContainer(QWidget* container) { YMaxBoundingContainer = container; }
    void SetYMinBoundingContainer(QWidget* container) { YMinBoundingContainer = container; }

    // The mouse handling, callable with positions relative to the bar.
    bool Event_MouseDown(int x, int y);
    void Event_MouseDrag(int x, int y);

    qint64 MinBefore = kDefaultMinimum;
    qint64 MinAfter = kDefaultMinimum;
    QPixmap DragImage;
    // The top of YMaxBoundingContainer and the bottom of YMinBoundingContainer bound the pointer.
    QPointer<QWidget> YMaxBoundingContainer;
    QPointer<QWidget> YMinBoundingContainer;

    const QList<QPointer<QWidget>>& beforeItems() const { return mBefore; }
    const QList<QPointer<QWidget>>& afterItems() const { return mAfter; }

    static inline const QColor kBarColor = QColor(0xF0, 0x83, 0x07);

signals:
    void SplitterMoved(Xojo_Splitter* splitter);
    // After the bar's own drawing; the owner may draw over the strip.
    void Paint(QPainter* painter);
    void Opening();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool sideAllowsShrinking(const QList<QPointer<QWidget>>& items, qint64 minimum, bool horizontal) const;
    static int smallestSize(const QList<QPointer<QWidget>>& items, bool horizontal);

    QList<QPointer<QWidget>> mBefore;
    QList<QPointer<QWidget>> mAfter;
    int StartX = 0;
    int StartY = 0;
    bool mOpened = false;
};
