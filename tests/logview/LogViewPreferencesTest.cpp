/*
 * Checks that preference colours and fonts reach the log view's fields, while the window's drawn
 * colour stays as it was and an empty font still gives usable metrics.
 */
#include "logview/LogViewCanvas.h"
#include "logview/mainWindow.h"

#include <gtest/gtest.h>

TEST(LogViewPreferencesTest, SetColorIsKeptButNeverDrawn)
{
    mainWindow window;
    const Color before = window.getForeColor();
    window.setColor(Color(1, 2, 3), Color(4, 5, 6));
    EXPECT_EQ(window.LogViewCanvas1()->foreColor, Color(1, 2, 3));
    EXPECT_EQ(window.getForeColor(), before);
    window.setFont(QString(), 0);
    EXPECT_GT(window.LogViewCanvas1()->lineHeight, 5);
    EXPECT_GT(window.LogViewCanvas1()->textWidth, 0);
}
