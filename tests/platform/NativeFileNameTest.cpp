/*
 * Turns file name bytes into text and back, and checks that no byte is lost even where the bytes
 * are not UTF-8.
 */
#include "platform/NativeFileName.h"

#include <gtest/gtest.h>

TEST(NativeFileName, EveryByteSurvivesTheRoundTripAndValidUtf8ReadsAsText)
{
    struct Case
    {
        QByteArray bytes;
        QString text; // empty: only the round trip is checked
    };
    // The last five break UTF-8 in different ways: c0 af spells '/' in two bytes, ed a0 80 and ed
    // b3 bf spell surrogates, f4 90 80 80 lies past U+10FFFF.
    const Case cases[] = {
        {"plain.log", QStringLiteral("plain.log")},
        {"caf\xc3\xa9.log", QStringLiteral("caf\u00e9.log")},
        {"\xf0\x9f\x98\x80", QString::fromUtf8("\xf0\x9f\x98\x80")},
        {"bad-\xff\xfe.log", {}},
        {"cut-\xc3", {}},
        {"overlong-\xc0\xaf", {}},
        {"surrogate-\xed\xa0\x80", {}},
        {"past-max-\xf4\x90\x80\x80", {}},
        {"escape-looking-\xed\xb3\xbf", {}},
    };
    for (const Case& c : cases) {
        const QString text = NativeFileName::decode(c.bytes);
        EXPECT_EQ(NativeFileName::encode(text), c.bytes) << c.bytes.toHex().constData();
        if (!c.text.isEmpty()) {
            EXPECT_EQ(text, c.text) << c.bytes.toHex().constData();
        }
    }
    // The bad byte becomes one code unit of its own and does not swallow the 'a' before it.
    EXPECT_EQ(NativeFileName::decode("a\xff").size(), 2);
}
