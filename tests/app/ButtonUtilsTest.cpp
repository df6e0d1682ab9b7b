/*
 * Gives a button a caption and a solid colour swatch as its icon, and checks the swatch's size and
 * colour and the edge cases.
 */
#include "app/widgets/ButtonUtils.h"
#include "platform/Exceptions.h"

#include <QPushButton>
#include <gtest/gtest.h>

TEST(ButtonUtils, SwatchOfTheButtonsSizeAndCaption)
{
    QPushButton button;
    button.resize(40, 20);
    ButtonUtils::setBevelButtonColor(&button, Color(0x12, 0x34, 0x56), QStringLiteral("Apply"));
    EXPECT_EQ(button.text(), QStringLiteral("Apply"));
    EXPECT_EQ(button.iconSize(), QSize(40, 20));
    const QImage swatch = button.icon().pixmap(QSize(40, 20)).toImage();
    EXPECT_EQ(swatch.size(), QSize(40, 20));
    EXPECT_EQ(swatch.pixelColor(0, 0), QColor(0x12, 0x34, 0x56));
    // Pixel (39, 19) is the last one of 40 by 20; together with (0, 0) it shows that the fill
    // reaches opposite corners.
    EXPECT_EQ(swatch.pixelColor(39, 19), QColor(0x12, 0x34, 0x56));

    // Even a button without any area must end up with an icon that is not null.
    button.resize(0, 0);
    ButtonUtils::setBevelButtonColor(&button, Color(1, 2, 3), QString());
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_FALSE(button.icon().isNull());

    EXPECT_THROW(ButtonUtils::setBevelButtonColor(nullptr, Color(), QString()), NilObjectException);
}
