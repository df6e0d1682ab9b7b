/*
 * Checks how a colour converts to and from text, QColor and a packed 32-bit value. The fourth
 * channel is transparency, not alpha: 0 is opaque and 255 is fully clear.
 */
#include "platform/Color.h"

#include <QColor>
#include <gtest/gtest.h>

TEST(Color, HexFormIsEightUpperCaseDigitsRedGreenBlueTransparency)
{
    struct Case
    {
        Color color;
        const char* text;
    };
    const Case cases[] = {
        {Color(0x1C, 0x36, 0x61), "1C366100"},       {Color(0xAA, 0xFF, 0x00), "AAFF0000"},
        {Color(0x00, 0x00, 0x00), "00000000"},       {Color(0xFF, 0xFF, 0xFF, 0xFF), "FFFFFFFF"},
        {Color(0x0a, 0x0b, 0x0c, 0x7f), "0A0B0C7F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.toHexString(), QString::fromLatin1(c.text));
        EXPECT_EQ(Color::fromHexString(QString::fromLatin1(c.text)), c.color) << c.text;
    }
}

TEST(Color, HexTextOfAnyOtherLengthOrNotHexReadsAsOpaqueBlack)
{
    // Six digits are refused here though parse takes them. The last three texts are eight
    // characters long, so their length alone doesn't rule them out.
    const char* texts[] = {"", "FF0000", "FF00000", "FF0000000", "GG000000", "#FF00000", " FF00000"};
    for (const char* text : texts)
        EXPECT_EQ(Color::fromHexString(QString::fromLatin1(text)), Color()) << text;
    EXPECT_EQ(Color::fromHexString(QStringLiteral("ff00aa00")), Color(0xFF, 0x00, 0xAA));
}

TEST(Color, ParseAcceptsTheOtherTextFormsAndRejectsGarbage)
{
    struct Case
    {
        const char* text;
        bool ok;
        Color color;
    };
    const Case cases[] = {
        {"FF000080", true, Color(0xFF, 0, 0, 0x80)},
        {"FF0000", true, Color(0xFF, 0, 0)},
        {"#0E451C", true, Color(0x0E, 0x45, 0x1C)},
        {"&c41FDFE00", true, Color(0x41, 0xFD, 0xFE)},
        {"&h01020304", true, Color(1, 2, 3, 4)},
        {"&C010203", true, Color(1, 2, 3)},
        {"", false, Color()},
        {"#12345", false, Color()},
        {"zz0000", false, Color()},
    };
    for (const Case& c : cases) {
        // A start value unlike the default black shows whether a failed parse leaves its output
        // untouched.
        Color out(9, 9, 9, 9);
        EXPECT_EQ(Color::parse(QString::fromLatin1(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.color : Color(9, 9, 9, 9)) << c.text;
    }
    // The HTML form has no place for transparency, so 0x10 is dropped, while the literal form
    // keeps it as the last two digits.
    EXPECT_EQ(Color(0x0E, 0x45, 0x1C, 0x10).toHtmlString(), QStringLiteral("#0E451C"));
    EXPECT_EQ(Color(1, 2, 3, 4).toLiteralString(), QStringLiteral("&c01020304"));
}

TEST(Color, TransparencyIsTheInverseOfQtAlpha)
{
    const QColor opaque = Color(10, 20, 30, 0).toQColor();
    EXPECT_EQ(opaque.alpha(), 255);
    EXPECT_EQ(opaque.red(), 10);
    EXPECT_EQ(Color(10, 20, 30, 255).toQColor().alpha(), 0);
    // Alpha 55 becomes transparency 255 - 55 = 200.
    EXPECT_EQ(Color::fromQColor(QColor(1, 2, 3, 55)), Color(1, 2, 3, 200));
    // Red sits in the highest byte and transparency in the lowest: 0x11223344 gives red 0x11 and
    // transparency 0x44.
    EXPECT_EQ(Color::fromRgba(0x11223344u).rgba(), 0x11223344u);
    EXPECT_EQ(Color::fromRgba(0x11223344u), Color(0x11, 0x22, 0x33, 0x44));
}
