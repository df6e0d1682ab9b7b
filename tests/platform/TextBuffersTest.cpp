#include "platform/TextBuffers.h"
#include "platform/TextBuffersPrivate.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

// A match of single bytes (\C) may begin or end inside a character: the offset stands after it,
// whichever of the two counts runs, the one for valid UTF-8 or the one that walks any bytes, and
// whatever stands beside the character.
TEST(TextBuffers, AnOffsetInsideACharacterStandsAfterItInBothCounts)
{
    const QByteArray characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const QByteArray& character : characters) {
        for (const QByteArray& after : {QByteArray("z"), QByteArray("\xFF"), QByteArray("\xC3\xA9")}) {
            const QByteArray bytes = "ab" + character + after;
            const qsizetype afterCharacter = 2 + QString::fromUtf8(character).size();
            for (qsizetype inside = 1; inside < character.size(); ++inside) {
                const qsizetype offsets[] = {2 + inside, 0, 2, 2 + character.size()};
                qsizetype positions[4];
                TextBuffers::utf16Positions(bytes.constData(), bytes.size(), offsets, positions, 4);
                EXPECT_EQ(positions[0], afterCharacter) << bytes.toHex().constData() << " " << inside;
                EXPECT_EQ(positions[1], 0);
                EXPECT_EQ(positions[2], 2);
                EXPECT_EQ(positions[3], afterCharacter);
                EXPECT_EQ(TextBuffers::utf16Length(bytes.constData(), 2 + inside), afterCharacter)
                    << bytes.toHex().constData() << " " << inside;
            }
        }
    }
}

// Byte offsets into UTF-8 that is not valid turn into the positions of the text QString::fromUtf8
// makes of the whole, by its rule for each kind of invalid sequence: over generated byte strings
// of every kind mixed, at every place a match may begin or end (between two characters or invalid
// bytes), each position is the length of the decoded prefix and the piece there decodes as it
// does on its own, and the last is the whole text's length.
TEST(TextBuffers, ByteOffsetsOfInvalidUtf8AreThePositionsOfItsDecodedText)
{
    // Each piece is one character, or one invalid sequence of bytes.
    const std::vector<std::string> valid = {
        "a", " ", "\t", "\xC3\xA9", "\xDF\xBF", "\xE2\x82\xAC", "\xE0\xA0\x80", "\xED\x9F\xBF",
        "\xEF\xBF\xBD", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80"};
    // Lone continuation bytes; sequences cut short (no continuation follows); overlong forms;
    // surrogates; past U+10FFFF, and F5..FF.
    const std::vector<std::string> invalid = {
        "\x80", "\xBF", "\x80\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98",
        "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF",
        "\xED\xA0\x80", "\xED\xBF\xBF",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xFE", "\xFF"};
    std::mt19937 random(51);
    for (int round = 0; round < 4000; ++round) {
        std::string bytes;
        // Where a match may begin or end: before each piece; a cut-short sequence is cut short
        // only when no continuation follows, so an ASCII letter always does.
        std::vector<qsizetype> edges;
        std::vector<std::pair<qsizetype, qsizetype>> validPieces;
        const int pieces = int(random() % 24);
        if (random() % 8 == 0)
            bytes += "\xEF\xBB\xBF";
        edges.push_back(qsizetype(bytes.size()));
        for (int p = 0; p < pieces; ++p) {
            const bool good = random() % 2 == 0;
            const std::vector<std::string>& kind = good ? valid : invalid;
            const std::string& piece = kind[random() % kind.size()];
            const auto at = qsizetype(bytes.size());
            bytes += piece;
            if (good) {
                validPieces.emplace_back(at, qsizetype(piece.size()));
            } else {
                // PCRE2 may begin or end a match between any two bytes of an invalid sequence.
                for (size_t k = 1; k < piece.size(); ++k)
                    edges.push_back(at + qsizetype(k));
                bytes += 'x';
                validPieces.emplace_back(qsizetype(bytes.size()) - 1, 1);
                edges.push_back(qsizetype(bytes.size()) - 1);
            }
            edges.push_back(qsizetype(bytes.size()));
        }
        const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
        // Shuffled, as a match's groups come, with an unset one among them.
        std::vector<qsizetype> offsets = edges;
        std::shuffle(offsets.begin(), offsets.end(), random);
        offsets.push_back(-1);
        std::vector<qsizetype> positions(offsets.size());
        TextBuffers::utf16Positions(bytes.data(), qsizetype(bytes.size()), offsets.data(), positions.data(),
                                    qsizetype(offsets.size()));
        ASSERT_EQ(positions.back(), -1);
        for (size_t i = 0; i + 1 < offsets.size(); ++i) {
            const qsizetype at = offsets[i];
            // A prefix begins with the same mark, dropped alike.
            const qsizetype expected = QString::fromUtf8(bytes.data(), at).size();
            ASSERT_EQ(positions[i], expected) << "round " << round << " offset " << at;
            if (at == qsizetype(bytes.size())) {
                ASSERT_EQ(positions[i], text.size()) << "round " << round;
            }
        }
        std::vector<qsizetype> starts;
        std::vector<qsizetype> ends;
        for (const auto& [at, size] : validPieces) {
            starts.push_back(at);
            ends.push_back(at + size);
        }
        std::vector<qsizetype> startPositions(starts.size());
        std::vector<qsizetype> endPositions(ends.size());
        TextBuffers::utf16Positions(bytes.data(), qsizetype(bytes.size()), starts.data(),
                                    startPositions.data(), qsizetype(starts.size()));
        TextBuffers::utf16Positions(bytes.data(), qsizetype(bytes.size()), ends.data(), endPositions.data(),
                                    qsizetype(ends.size()));
        for (size_t p = 0; p < starts.size(); ++p) {
            if (bom && starts[p] == 0)
                continue;
            // A mark decoded alone is dropped as a leading one.
            const std::string_view bytesOf(bytes.data() + starts[p], size_t(ends[p] - starts[p]));
            const QString piece = bytesOf == "\xEF\xBB\xBF"
                                      ? QString(QChar(0xFEFF))
                                      : QString::fromUtf8(bytesOf.data(), qsizetype(bytesOf.size()));
            ASSERT_EQ(text.mid(startPositions[p], endPositions[p] - startPositions[p]), piece)
                << "round " << round << " piece at " << starts[p];
        }
    }
}
