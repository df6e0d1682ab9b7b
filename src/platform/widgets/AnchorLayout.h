#pragma once

#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Absolute geometry with locked edges, the way every window of the system lays out its controls.
// A control keeps the distance to each locked edge of its container: locked left and right, it
// stretches; locked right only, it moves with the right edge; neither, it stays at its left
// position (likewise for top and bottom).
class AnchorLayout : public QObject
{
    Q_OBJECT
public:
    enum Lock { LockNone = 0, LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8 };
    Q_DECLARE_FLAGS(Locks, Lock)

    static constexpr Locks kLeftTop = Locks(LockLeft | LockTop);
    static constexpr Locks kAllEdges = Locks(LockLeft | LockTop | LockRight | LockBottom);

    // Lays out the children of container, whose content area was designed at designSize.
    AnchorLayout(QWidget* container, QSize designSize);

    // The layout of a container, or nullptr.
    static AnchorLayout* of(const QWidget* container);

    // Places child at its design rectangle (in design coordinates) with the given locks.
    void place(QWidget* child, const QRect& designRect, Locks locks);
    void place(QWidget* child, int left, int top, int width, int height, Locks locks)
    {
        place(child, QRect(left, top, width, height), locks);
    }

    // After someone else moved or resized child (a splitter), keep its new geometry and measure
    // its locked distances from the container's current size.
    void reanchor(QWidget* child);
    // Convenience: reanchors child in the layout of its parent, if it has one.
    static void reanchorInParent(QWidget* child);

    // Where child stands at the container's current size, a size below 0 kept as it is: a control
    // cut to nothing in a narrow container keeps what it lacks, so a change made to it then is
    // made to its whole place. An unknown child: its geometry.
    QRect placeOf(const QWidget* child) const;
    // Gives child that place at the container's current size, its locks kept, and measures its
    // locked distances from it.
    void setPlace(QWidget* child, const QRect& rect);

    // Applies the locks for the container's current size.
    void apply();

    QSize designSize() const { return mDesignSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item
    {
        QPointer<QWidget> widget;
        Locks locks;
        // Distances measured against the reference size below.
        int left;
        int top;
        int width;
        int height;
        int rightMargin;
        int bottomMargin;
    };

    void measure(Item& item, const QRect& rect, QSize containerSize);
    QRect geometryFor(const Item& item, QSize containerSize) const;
    QRect placeFor(const Item& item, QSize containerSize) const;

    QPointer<QWidget> mContainer;
    QSize mDesignSize;
    QList<Item> mItems;
    bool mApplying = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AnchorLayout::Locks)
