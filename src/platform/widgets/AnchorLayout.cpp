#include "platform/widgets/AnchorLayout.h"

#include "platform/widgets/GuardedConnect.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace {
const char* const kProperty = "skelvaneAnchorLayout";
}

AnchorLayout::AnchorLayout(QWidget* container, QSize designSize)
    : QObject(container), mContainer(container), mDesignSize(designSize)
{
    container->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    container->installEventFilter(this);
}

AnchorLayout* AnchorLayout::of(const QWidget* container)
{
    if (!container)
        return nullptr;
    return qobject_cast<AnchorLayout*>(container->property(kProperty).value<QObject*>());
}

void AnchorLayout::place(QWidget* child, const QRect& designRect, Locks locks)
{
    if (!child)
        return;
    for (Item& item : mItems) {
        if (item.widget == child) {
            item.locks = locks;
            measure(item, designRect, mDesignSize);
            child->setGeometry(geometryFor(item, mContainer ? mContainer->size() : mDesignSize));
            return;
        }
    }
    Item item{child, locks, 0, 0, 0, 0, 0, 0};
    measure(item, designRect, mDesignSize);
    mItems.append(item);
    // A container not yet resized from its design size still gets the design geometry.
    const QSize current = mContainer && mContainer->size() != QSize(0, 0) ? mContainer->size() : mDesignSize;
    mApplying = true;
    child->setGeometry(geometryFor(item, current));
    mApplying = false;
}

void AnchorLayout::reanchor(QWidget* child)
{
    if (!child || !mContainer)
        return;
    for (Item& item : mItems) {
        if (item.widget == child) {
            measure(item, child->geometry(), mContainer->size());
            return;
        }
    }
}

void AnchorLayout::reanchorInParent(QWidget* child)
{
    if (!child)
        return;
    if (AnchorLayout* layout = of(child->parentWidget()))
        layout->reanchor(child);
}

QRect AnchorLayout::placeOf(const QWidget* child) const
{
    for (const Item& item : mItems) {
        if (item.widget == child && mContainer)
            return placeFor(item, mContainer->size());
    }
    return child ? child->geometry() : QRect();
}

void AnchorLayout::setPlace(QWidget* child, const QRect& rect)
{
    if (!child || !mContainer)
        return;
    for (Item& item : mItems) {
        if (item.widget == child) {
            measure(item, rect, mContainer->size());
            mApplying = true;
            child->setGeometry(geometryFor(item, mContainer->size()));
            mApplying = false;
            return;
        }
    }
}

void AnchorLayout::apply()
{
    if (!mContainer)
        return;
    const QSize size = mContainer->size();
    mApplying = true;
    for (Item& item : mItems) {
        if (item.widget)
            item.widget->setGeometry(geometryFor(item, size));
    }
    mApplying = false;
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mContainer && (event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        !mApplying)
        guardedEvent("AnchorLayout::eventFilter", [&] { apply(); });
    return QObject::eventFilter(watched, event);
}

void AnchorLayout::measure(Item& item, const QRect& rect, QSize containerSize)
{
    item.left = rect.left();
    item.top = rect.top();
    item.width = rect.width();
    item.height = rect.height();
    item.rightMargin = containerSize.width() - (rect.left() + rect.width());
    item.bottomMargin = containerSize.height() - (rect.top() + rect.height());
}

QRect AnchorLayout::geometryFor(const Item& item, QSize containerSize) const
{
    const QRect place = placeFor(item, containerSize);
    return QRect(place.x(), place.y(), qMax(0, place.width()), qMax(0, place.height()));
}

QRect AnchorLayout::placeFor(const Item& item, QSize containerSize) const
{
    int x = item.left;
    int width = item.width;
    if (item.locks.testFlag(LockLeft) && item.locks.testFlag(LockRight))
        width = containerSize.width() - item.left - item.rightMargin;
    else if (item.locks.testFlag(LockRight))
        x = containerSize.width() - item.rightMargin - item.width;
    int y = item.top;
    int height = item.height;
    if (item.locks.testFlag(LockTop) && item.locks.testFlag(LockBottom))
        height = containerSize.height() - item.top - item.bottomMargin;
    else if (item.locks.testFlag(LockBottom))
        y = containerSize.height() - item.bottomMargin - item.height;
    return QRect(x, y, width, height);
}
