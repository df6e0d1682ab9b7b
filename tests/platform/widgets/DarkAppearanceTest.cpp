#include "platform/widgets/DarkAppearance.h"

#include <QPalette>
#include <gtest/gtest.h>

TEST(DarkAppearance, DarkWindowWithLightTextIsDark)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    EXPECT_TRUE(DarkAppearance::isDarkPalette(dark));
    EXPECT_FALSE(DarkAppearance::isDarkPalette(light));

    DarkAppearance::setOverride(true);
    EXPECT_TRUE(DarkAppearance::isDarkMode());
    DarkAppearance::setOverride(false);
    EXPECT_FALSE(DarkAppearance::isDarkMode());
    DarkAppearance::setOverride(std::nullopt);
}
