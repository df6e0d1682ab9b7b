/*
 * Checks how StringUtils cuts a line of text into pieces of a given width. Three tests go through
 * wordWrap1 and compare the pieces with fixed lists, join them back into the text, or wrap a huge
 * line. The others check that splitStringWidth adds to the list it is given, and that
 * wrappedPieceEnd, which finds where the piece beginning at a start index ends, agrees for Latin-1
 * bytes and for a QString.
 */
#include "app/StringUtils.h"

#include <gtest/gtest.h>

namespace {

// Passing {""} gives a list holding one empty piece, not an empty list; that is what an empty text
// must wrap to.
QStringList pieces(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* piece : list)
        out << QString::fromLatin1(piece);
    return out;
}

} // namespace

TEST(StringUtils, WordWrapCases)
{
    struct Case
    {
        const char* text;
        qint64 width;
        // A cut falls before the last break character within the width, and that character starts
        // the next piece: at width 10 the last space is at index 9, giving "The quick" and " brown
        // fox". A break too near the start is passed over: at width 8 a hyphen at index 2 leads to
        // a hard cut after 8 characters, while one at index 3 is used.
        QStringList expected;
    };
    const Case cases[] = {
        {"", 0, pieces({""})},
        {"", 8, pieces({""})},
        {"exactly8", 8, pieces({"exactly8"})},
        {"The quick brown fox", 10, pieces({"The quick", " brown fox"})},
        {"aa bb cc dd ee", 8, pieces({"aa bb", " cc dd", " ee"})},
        {"ab-cdefghijkl", 8, pieces({"ab-cdefg", "hijkl"})},
        {"abc-efghijk", 8, pieces({"abc", "-efghijk"})},
        {"x y", 2, pieces({"x", " y"})},
        {"abcd\tfghijk", 8, pieces({"abcd", "\tfghijk"})},
        {"abcdefghijklmnopqrst", 8, pieces({"abcdefgh", "ijklmnop", "qrst"})},
        {"a(b)c]d.e,f", 4, pieces({"a(b", ")c", "]d", ".e,f"})},
        // Widths below 4 still end: no empty piece, at least one character per piece.
        {"abc", 0, pieces({"abc"})},
        {"abc", -3, pieces({"abc"})},
        {"abc", 1, pieces({"a", "b", "c"})},
        {"   ", 1, pieces({" ", " ", " "})},
        {" a b", 2, pieces({" a", " b"})},
        {"  xyz", 3, pieces({" ", " xy", "z"})},
        {"-----", 3, pieces({"--", "---"})},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const QStringList result = StringUtils::wordWrap1(text, c.width);
        EXPECT_EQ(result, c.expected)
            << c.text << " @" << c.width << " -> " << result.join(QLatin1Char('|')).toStdString();
        // Joined with no separator, so a space or tab dropped at a cut would show here.
        EXPECT_EQ(result.join(QString()), text);
    }
}

TEST(StringUtils, SplitAppendsToWhatTheListHolds)
{
    QStringList list = {QStringLiteral("kept")};
    StringUtils::splitStringWidth(list, QStringLiteral("The quick brown fox"), 10);
    EXPECT_EQ(list, (QStringList{"kept", "The quick", " brown fox"}));
}

TEST(StringUtils, EveryWidthEndsAndRejoinsToTheText)
{
    const QString text = QStringLiteral("a, b. c-d (e) [f]\tg  hh,,..--  iiiiiiiiiiiiiiiiiiii end");
    for (qint64 width = -2; width <= text.size() + 2; ++width) {
        const QStringList result = StringUtils::wordWrap1(text, width);
        EXPECT_EQ(result.join(QString()), text) << width;
        for (qsizetype i = 0; i < result.size(); ++i) {
            EXPECT_FALSE(result[i].isEmpty()) << width;
            // A width of 0 or less leaves the text in one piece, so the limit applies from 1
            // upwards.
            if (width >= 1) {
                EXPECT_LE(result[i].size(), width);
            }
        }
    }
}

TEST(StringUtils, AsciiBytesAreCutWhereTheirCharactersAre)
{
    // Every break character, runs of them, a long word and a tail: each width and start must cut
    // the bytes where the characters are cut.
    const QByteArray bytes = "a, b. c-d (e) [f]\tg  hh,,..--  iiiiiiiiiiiiiiiiiiii end)";
    const QString text = QString::fromLatin1(bytes);
    for (qint64 width = -1; width <= bytes.size() + 1; ++width) {
        for (qsizetype start = 0; start < bytes.size(); ++start) {
            EXPECT_EQ(StringUtils::wrappedPieceEnd(QLatin1StringView(bytes), start, width),
                      StringUtils::wrappedPieceEnd(text, start, width))
                << width << " " << start;
        }
    }
}

TEST(StringUtils, HundredMegabyteLineWrapsInOnePass)
{
    // 100 MB of characters with a break every 37: a wrap that copied its remainder at each step
    // would never finish.
    const qsizetype length = 100 * 1000 * 1000;
    QString line(length, QLatin1Char('x'));
    for (qsizetype i = 36; i < length; i += 37)
        line[i] = QLatin1Char(' ');
    const qint64 width = 80;
    const QStringList result = StringUtils::wordWrap1(line, width);
    qsizetype total = 0;
    for (const QString& piece : result) {
        EXPECT_LE(piece.size(), width);
        total += piece.size();
    }
    EXPECT_EQ(total, length);
    // Spaces stand at 36, 73, 110 and so on. The first 80 characters hold those at 36 and 73, and
    // the cut falls before the later one.
    EXPECT_EQ(result.first(), line.left(73));
    EXPECT_GT(result.size(), length / width);

    // No break character at all: hard cuts of exactly the width.
    const QString solid(length, QLatin1Char('y'));
    const QStringList hard = StringUtils::wordWrap1(solid, 1000);
    EXPECT_EQ(hard.size(), length / 1000);
    EXPECT_EQ(hard.last().size(), 1000);
}
