/*
 * Checks that the two colour actions agree on one text form, written by a foreground node and read
 * back by a background node, and that an unreadable text is refused without touching the stored
 * colour. It then checks what a call on a hit leaves behind: a span on the line that carries the
 * command name and the colour of that moment.
 */
#include "model/ColorizeActionTreeNode.h"
#include "platform/Exceptions.h"

#include "logfile/SearchDescriptor.h"

#include <gtest/gtest.h>

TEST(ColorizeActionTreeNode, ColourTextRoundTrips)
{
    const Color red(255, 0, 0);
    // The fourth Color argument leads the digits: 0x12, 0x34, 0x56 with 0x78 becomes &h78123456,
    // while three arguments give 00 there.
    struct Case
    {
        Color color;
        QString text;
    } cases[] = {
        {red, "&h00FF0000"},
        {Color(0, 0, 0), "&h00000000"},
        {Color(0x12, 0x34, 0x56, 0x78), "&h78123456"},
    };
    for (const auto& c : cases) {
        ColorizeForegroundActionTreeNode node("F-Color");
        node.setColor(c.color);
        EXPECT_EQ(node.getValueAsString(), c.text);
        ColorizeBackgroundActionTreeNode back("B-Color");
        back.setValueFromString(c.text);
        EXPECT_EQ(back.getColor(), c.color) << c.text.toStdString();
    }
    ColorizeForegroundActionTreeNode lower("F-Color");
    lower.setValueFromString("&h00ff0000");
    EXPECT_EQ(lower.getColor(), red);
}

TEST(ColorizeActionTreeNode, BadColourTextFailsAndKeepsTheColour)
{
    ColorizeForegroundActionTreeNode node("F-Color");
    EXPECT_EQ(node.getColor(), Color(0, 0, 0));
    node.setColor(Color(1, 2, 3));
    for (const char* text : {"red", "", "&hzz", "#FF0000"}) {
        try {
            node.setValueFromString(text);
            ADD_FAILURE() << text << " was read as a colour";
        } catch (const InvalidArgumentException& e) {
            EXPECT_TRUE(
                e.message().endsWith(" is not a valid color value. Be sure to use the &h, or &c, prefix."));
        }
        // The same node goes through all the texts, so a half-read colour from one of them would
        // show here.
        EXPECT_EQ(node.getColor(), Color(1, 2, 3));
    }
}

TEST(ColorizeActionTreeNode, RecordsOneColourSpanPerCall)
{
    SearchDescriptor hit;
    hit.lineDesc = std::make_shared<LineDescriptor>(0, 0, "0123456789ab");
    ColorizeForegroundActionTreeNode fore("F-Color");
    fore.setColor(Color(255, 0, 0));
    ColorizeBackgroundActionTreeNode back("B-Color");
    fore.doMetaAction(hit, 4, 9);
    fore.doMetaAction(hit, 4, 9);
    // An end before the start is recorded as it stands, and equal calls are not merged.
    back.doMetaAction(hit, 1, 0);
    // Changed after recording, so span 0 must still hold red.
    fore.setColor(Color(0, 255, 0));

    const auto& spans = hit.lineDesc->metaData;
    ASSERT_EQ(spans.size(), 3);
    EXPECT_EQ(spans[0].startIdx, 4);
    EXPECT_EQ(spans[0].endIdx, 9);
    ASSERT_EQ(spans[0].cmds.size(), 1);
    EXPECT_EQ(spans[0].cmds[0].cmd, "F-Color");
    EXPECT_EQ(spans[0].cmds[0].value.value<Color>(), Color(255, 0, 0));
    EXPECT_EQ(spans[2].cmds[0].cmd, "B-Color");
    EXPECT_EQ(spans[2].endIdx, 0);

    SearchDescriptor noLine;
    EXPECT_THROW(fore.doMetaAction(noLine, 0, 1), NilObjectException);
}
