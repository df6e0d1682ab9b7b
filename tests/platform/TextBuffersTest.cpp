#include "platform/TextBuffers.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

TEST(TextBuffers, LengthsChangeInPlaceOnlyInATextsOwnBuffer)
{
    QString text(QStringLiteral("abcdef"));
    text.reserve(64);
    const QChar* before = text.constData();
    TextBuffers::setLength(text, 3);
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(text.constData(), before);
    EXPECT_EQ(text.utf16()[3], 0);
    TextBuffers::setLength(text, 5);
    EXPECT_EQ(text.size(), 5);
    EXPECT_EQ(text.left(3), QStringLiteral("abc"));
    // A shared text is left to its other holder.
    const QString other = text;
    TextBuffers::setLength(text, 2);
    EXPECT_EQ(text, QStringLiteral("ab"));
    EXPECT_EQ(other.size(), 5);
    // Beyond the room, and for a text without a buffer, it is a plain resize.
    TextBuffers::setLength(text, 200);
    EXPECT_EQ(text.size(), 200);
    QString literal = QStringLiteral("literal");
    TextBuffers::setLength(literal, 3);
    EXPECT_EQ(literal, QStringLiteral("lit"));
}

TEST(TextBuffers, APartSharesTheBufferAndCopiesOnWrite)
{
    const QString line = QString::fromLatin1("0123456789");
    QString part = TextBuffers::sharedPart(line, 2, 3);
    EXPECT_EQ(part, QStringLiteral("234"));
    EXPECT_EQ(part.constData(), line.constData() + 2);
    part.append(QLatin1Char('x'));
    EXPECT_EQ(part, QStringLiteral("234x"));
    EXPECT_EQ(line, QStringLiteral("0123456789"));
    EXPECT_TRUE(TextBuffers::sharedPart(line, 4, 0).isEmpty());
    EXPECT_EQ(TextBuffers::sharedPart(QStringLiteral("literal"), 1, 3), QStringLiteral("ite"));
}

TEST(TextBuffers, AnArenaKeepsTextsThatEndInAZeroAndOutliveIt)
{
    QStringList kept;
    {
        TextBuffers::Arena arena;
        for (int i = 0; i < 5000; ++i)
            kept.append(arena.keep(QStringLiteral("text number %1").arg(i)));
        kept.append(arena.keep(QString(TextBuffers::Arena::kChunkChars, QLatin1Char('w'))));
        EXPECT_TRUE(arena.keep(QString()).isEmpty());
    }
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(kept[i], QStringLiteral("text number %1").arg(i));
        ASSERT_EQ(kept[i].utf16()[kept[i].size()], 0) << i;
    }
    EXPECT_EQ(kept.last().size(), TextBuffers::Arena::kChunkChars);
    // A kept text changes like any other: on its own copy.
    kept[1] += QStringLiteral("!");
    EXPECT_EQ(kept[1], QStringLiteral("text number 1!"));
    EXPECT_EQ(kept[2], QStringLiteral("text number 2"));
}

TEST(TextBuffers, AsciiIsToldByEveryByteWhereverTheWordEdgesFall)
{
    const QByteArray plain = QByteArrayLiteral("an ASCII line of more than sixteen bytes");
    for (qsizetype length = 0; length <= plain.size(); ++length)
        EXPECT_TRUE(TextBuffers::isAscii(plain.constData(), length)) << length;
    for (qsizetype at = 0; at < plain.size(); ++at) {
        QByteArray marked = plain;
        marked[at] = char(0xC3);
        EXPECT_FALSE(TextBuffers::isAscii(marked.constData(), marked.size())) << at;
        EXPECT_TRUE(TextBuffers::isAscii(marked.constData(), at)) << at;
    }
}

TEST(TextBuffers, LengthsStayInTheRoomAfterATextsFirstCharacter)
{
    // Qt's capacity counts the whole buffer; a text that starts further in has less room after it.
    using Make = QString (*)();
    const Make startingFurtherIn = [] {
        QString text = QStringLiteral("0123456789abcdef");
        text.detach();
        text.remove(0, 10);
        return text;
    };
    const Make partAlone = [] {
        QString whole = QStringLiteral("0123456789abcdef");
        whole.detach();
        return TextBuffers::sharedPart(whole, 10, 6);
    };
    for (const Make make : {startingFurtherIn, partAlone}) {
        QString text = make();
        ASSERT_TRUE(text.isDetached());
        ASSERT_GT(text.data_ptr().freeSpaceAtBegin(), 0);
        const qsizetype capacity = text.capacity();
        TextBuffers::setLength(text, capacity);
        EXPECT_EQ(text.size(), capacity);
        EXPECT_TRUE(text.startsWith(QStringLiteral("abcdef")));
        EXPECT_LE(text.data_ptr().freeSpaceAtBegin() + text.size(), text.capacity());

        QString assigned = make();
        const QString value(assigned.capacity(), QLatin1Char('v'));
        TextBuffers::assign(assigned, value);
        EXPECT_EQ(assigned, value);
        EXPECT_LE(assigned.data_ptr().freeSpaceAtBegin() + assigned.size(), assigned.capacity());
    }
}

TEST(TextBuffers, AsciiIsFoundAtEveryLengthAndAnyHighByteSpoilsIt)
{
    // Lengths across the eight- and sixteen-byte steps and their tails; one high byte at each place.
    QByteArray bytes(80, 'a');
    for (qsizetype length = 0; length <= bytes.size(); ++length) {
        EXPECT_TRUE(TextBuffers::isAscii(bytes.constData(), length)) << length;
        for (qsizetype at = 0; at < length; ++at) {
            bytes[at] = char(0x80 | (at % 0x7f));
            EXPECT_FALSE(TextBuffers::isAscii(bytes.constData(), length)) << length << " " << at;
            // A byte past the length is not looked at.
            EXPECT_TRUE(TextBuffers::isAscii(bytes.constData(), at)) << length << " " << at;
            bytes[at] = 'a';
        }
    }
}

TEST(TextBuffers, Utf16LengthsOfUtf8AreThoseOfTheDecodedText)
{
    // One to four bytes a character, the last two past U+FFFF; every prefix that ends on a character.
    const QByteArray text =
        QStringLiteral("a\u00e9\u20ac\U0001F600b \u00fc\U00010348\u4e2d 0123456789abcdef\u00e9").toUtf8();
    for (qsizetype length = 0; length <= text.size(); ++length) {
        if (length < text.size() && (quint8(text[length]) & 0xC0) == 0x80)
            continue;
        EXPECT_EQ(TextBuffers::utf16Length(text.constData(), length),
                  QString::fromUtf8(text.constData(), length).size())
            << length;
    }
}

TEST(TextBuffers, AsciiWidensWhereverItsEdgesFallAndStopsAtAHighByte)
{
    QByteArray bytes(80, 'a');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(0x20 + i);
    for (qsizetype length = 0; length <= bytes.size(); ++length) {
        std::u16string to(size_t(length), u'?');
        ASSERT_TRUE(TextBuffers::widenAscii(bytes.constData(), length, to.data())) << length;
        EXPECT_EQ(QStringView(to), QString::fromLatin1(bytes.constData(), length)) << length;
        for (qsizetype at = 0; at < length; ++at) {
            const char was = bytes[at];
            bytes[at] = char(0x80 | (at % 0x7f));
            EXPECT_FALSE(TextBuffers::widenAscii(bytes.constData(), length, to.data()))
                << length << " " << at;
            bytes[at] = was;
        }
    }
}

TEST(TextBuffers, Latin1WidensAndNarrowsBackToTheSameBytes)
{
    // Every byte value, at lengths across the sixteen-unit steps and their tails.
    QByteArray bytes(300, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    for (qsizetype length = 0; length <= bytes.size(); length += length < 40 ? 1 : 37) {
        std::u16string wide(size_t(length), u'?');
        TextBuffers::widenLatin1(bytes.constData(), length, wide.data());
        EXPECT_EQ(QStringView(wide), QString::fromLatin1(bytes.constData(), length)) << length;
        QByteArray narrow(length, '?');
        TextBuffers::narrowLatin1(wide.data(), length, narrow.data());
        EXPECT_EQ(narrow, bytes.left(length)) << length;
    }
}

TEST(TextBuffers, SharedStartsAndEndsStopAtTheFirstDifferenceOrTheLimit)
{
    // A difference at each place, across the four-unit steps; the limit cuts a longer share short.
    const std::u16string base = u"0123456789abcdefghijklmnopqrstuvwxyz\u00e9\u20ac!";
    const auto n = qsizetype(base.size());
    for (qsizetype at = 0; at <= n; ++at) {
        std::u16string other = base;
        if (at < n)
            other[size_t(at)] = u'#';
        EXPECT_EQ(TextBuffers::sharedStart(base.data(), other.data(), n), at) << at;
        for (qsizetype limit = 0; limit <= n; limit += 5)
            EXPECT_EQ(TextBuffers::sharedStart(base.data(), other.data(), limit), std::min(at, limit))
                << at << " " << limit;
        const qsizetype fromEnd = at < n ? n - 1 - at : n;
        EXPECT_EQ(TextBuffers::sharedEnd(base.data() + n, other.data() + n, n), fromEnd) << at;
        for (qsizetype limit = 0; limit <= n; limit += 5)
            EXPECT_EQ(TextBuffers::sharedEnd(base.data() + n, other.data() + n, limit),
                      std::min(fromEnd, limit))
                << at << " " << limit;
    }
}
