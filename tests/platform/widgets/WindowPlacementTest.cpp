/*
 * Runs a table of window positions through besideEachOther and compares where both windows end up.
 * The second goes on the side with more room, a gap away; when that side is too narrow the first
 * slides over, if it may, and the second is held inside the area.
 */
#include "platform/widgets/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, ASecondWindowStandsBesideTheFirstWhichMakesWayWhereTheScreenHasRoom)
{
    const QSize sheet(600, 400);
    constexpr int kGap = 8;
    struct Case
    {
        const char* what;
        QRect area;
        QRect first;
        bool firstMayMove;
        QPoint firstAt;
        QPoint secondAt;
    };
    // In the centred case the right side has 1600 - 1100 = 500 free but needs 600 + 8 = 608, so
    // the first moves 108 left, from 500 to 392, and the second starts at 392 + 608 = 1000. On the
    // narrow screen 1024 cannot hold 1208, so the windows overlap.
    const Case cases[] = {
        // A 600 wide window centred on a 1600 wide screen leaves 500 on either side.
        {"centred, wide screen", QRect(0, 0, 1600, 1000), QRect(500, 235, 600, 529), true, QPoint(392, 235),
         QPoint(1000, 235)},
        {"at the left edge", QRect(0, 0, 1600, 1000), QRect(0, 100, 600, 529), true, QPoint(0, 100),
         QPoint(608, 100)},
        {"at the right edge", QRect(0, 0, 1600, 1000), QRect(1000, 100, 600, 529), true, QPoint(1000, 100),
         QPoint(392, 100)},
        {"more room on the left", QRect(0, 0, 1600, 1000), QRect(700, 0, 600, 529), true, QPoint(700, 0),
         QPoint(92, 0)},
        {"left, making way", QRect(0, 0, 1600, 1000), QRect(550, 0, 600, 529), true, QPoint(608, 0),
         QPoint(0, 0)},
        {"narrow screen", QRect(0, 0, 1024, 768), QRect(212, 119, 600, 529), true, QPoint(0, 119),
         QPoint(424, 119)},
        {"may not move", QRect(0, 0, 1600, 1000), QRect(500, 235, 600, 529), false, QPoint(500, 235),
         QPoint(1000, 235)},
        {"low on the screen", QRect(0, 0, 1600, 1000), QRect(0, 800, 600, 529), true, QPoint(0, 800),
         QPoint(608, 600)},
        {"second screen", QRect(1600, 30, 1600, 970), QRect(2100, 30, 600, 529), true, QPoint(1992, 30),
         QPoint(2600, 30)},
        {"partly off the screen", QRect(0, 0, 1600, 1000), QRect(-100, 0, 600, 529), true, QPoint(-100, 0),
         QPoint(508, 0)},
    };
    for (const Case& c : cases) {
        const WindowPlacement::SideBySide placed =
            WindowPlacement::besideEachOther(c.area, c.first, sheet, kGap, c.firstMayMove);
        EXPECT_EQ(placed.first, c.firstAt) << c.what;
        EXPECT_EQ(placed.second, c.secondAt) << c.what;
        // Only the second window has to fit: the first may stay at x = -100.
        EXPECT_TRUE(c.area.contains(QRect(placed.second, sheet))) << c.what;
    }
}
