/*
 * Checks how children placed against a design size follow their window: a resize moves or
 * stretches them by their locked edges, through an explicit apply() or the window's own resize
 * event, and reanchoring takes over a geometry set from outside.
 */
#include "platform/widgets/AnchorLayout.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(AnchorLayout, LockedEdgesKeepTheirDistancesWhenTheWindowResizes)
{
    struct Case
    {
        AnchorLayout::Locks locks;
        QRect expected; // after 600x400 -> 700x450
    };
    // The window grows by 100x50. Locking opposite edges stretches the child by that much (100
    // wide becomes 200), locking only right and bottom moves it (20 + 100 = 120, 30 + 50 = 80),
    // and no lock leaves it as left and top do.
    const Case cases[] = {
        {AnchorLayout::kLeftTop, QRect(20, 30, 100, 50)},
        {AnchorLayout::kAllEdges, QRect(20, 30, 200, 100)},
        {AnchorLayout::Locks(AnchorLayout::LockRight | AnchorLayout::LockBottom), QRect(120, 80, 100, 50)},
        {AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight),
         QRect(20, 30, 200, 50)},
        {AnchorLayout::LockNone, QRect(20, 30, 100, 50)},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(600, 400);
        auto* layout = new AnchorLayout(&window, QSize(600, 400));
        auto* child = new QWidget(&window);
        layout->place(child, 20, 30, 100, 50, c.locks);
        EXPECT_EQ(child->geometry(), QRect(20, 30, 100, 50));
        window.resize(700, 450);
        layout->apply();
        EXPECT_EQ(child->geometry(), c.expected) << int(c.locks);
        EXPECT_EQ(AnchorLayout::of(&window), layout);
    }
}

TEST(AnchorLayout, ResizeEventOfAShownWindowAppliesTheLocks)
{
    QWidget window;
    window.resize(600, 400);
    auto* layout = new AnchorLayout(&window, QSize(600, 400));
    auto* child = new QWidget(&window);
    layout->place(child, 0, 0, 600, 400, AnchorLayout::kAllEdges);
    // A hidden widget gets its resize event only once shown, so the window is shown first; nothing
    // here calls apply().
    window.show();
    window.resize(64, 64);
    EXPECT_EQ(child->size(), QSize(64, 64));
}

TEST(AnchorLayout, ReanchorKeepsAGeometrySetByOthers)
{
    QWidget window;
    window.resize(600, 400);
    auto* layout = new AnchorLayout(&window, QSize(600, 400));
    auto* pane = new QWidget(&window);
    layout->place(pane, 0, 0, 300, 400, AnchorLayout::kAllEdges);
    // A splitter makes the pane narrower; the right margin grows to 200.
    pane->setGeometry(0, 0, 400, 400);
    pane->setGeometry(0, 0, 100, 400);
    // The pane is now 100 wide in a window of 600, a right margin of 500, so at 800 it must be 300
    // wide. The margin of 300 from its placing would give 500.
    AnchorLayout::reanchorInParent(pane);
    window.resize(800, 400);
    layout->apply();
    EXPECT_EQ(pane->geometry(), QRect(0, 0, 300, 400));
}
