#include "platform/TextBuffers.h"

#include <QStringList>
#include <gtest/gtest.h>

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
