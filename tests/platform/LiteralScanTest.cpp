#include "platform/LiteralScan.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

bool standsAt(const QByteArray& data, qint64 p, const QByteArray& needle, bool caseless)
{
    if (p + needle.size() > data.size())
        return false;
    for (qsizetype k = 0; k < needle.size(); ++k) {
        const auto a = static_cast<unsigned char>(data[p + k]);
        const auto b = static_cast<unsigned char>(needle[k]);
        const bool letter = (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
        if (caseless && letter ? (a | 0x20) != (b | 0x20) : a != b)
            return false;
    }
    return true;
}

// The first place at or after from where a needle stands, and the first needle standing there.
qint64 plainFind(const QByteArray& data, qint64 from, const QList<QByteArray>& needles, bool caseless,
                 int& which)
{
    for (qint64 p = from; p < data.size(); ++p)
        for (int i = 0; i < needles.size(); ++i)
            if (standsAt(data, p, needles[i], caseless)) {
                which = i;
                return p;
            }
    return -1;
}

// Whether the scan finds, from each place of data on (1 to maxStep apart), the place and the needle
// a plain search finds.
testing::AssertionResult findsAsPlain(const LiteralScan& scan, const QByteArray& data,
                                      const QList<QByteArray>& needles, bool caseless,
                                      QRandomGenerator& random, int maxStep)
{
    for (qint64 from = 0; from <= data.size(); from += 1 + qint64(random.bounded(maxStep))) {
        int expectedWhich = -1;
        const qint64 expected = plainFind(data, from, needles, caseless, expectedWhich);
        int which = -1;
        const qint64 found = scan.find(data.constData(), data.size(), from, &which);
        if (found != expected || (found >= 0 && which != expectedWhich))
            return testing::AssertionFailure()
                   << needles.join('|').toStdString() << " in " << data.toStdString() << " from " << from
                   << ": found " << found << " (needle " << which << "), a plain search " << expected
                   << " (needle " << expectedWhich << ")";
    }
    return testing::AssertionSuccess();
}

} // namespace

TEST(LiteralScan, FindsWhatAPlainSearchFindsForEveryKindOfNeedleSet)
{
    struct Case
    {
        QList<QByteArray> needles;
        bool caseless;
    };
    const Case cases[] = {
        {{"a"}, false},
        {{"ab"}, false},
        {{"aab"}, false},
        {{"ERROR"}, false},
        {{"e"}, true},
        {{"eRr"}, true},
        {{"a=0"}, true},
        {{"ab", "b"}, false},
        {{"ab", "abc", "c"}, false},
        {{"timeout", "handshake", "drained", "mismatch", "flushing"}, false},
        {{"Err", "warN"}, true},
        // More needles than buckets: several share one.
        {{"ab", "ba", "cc", "ad", "da", "bb", "ac", "ca", "dd", "aba", "E"}, false},
        {{"\xc3\xa9", "a\xff"}, false},
    };
    QRandomGenerator random(20260328);
    const QByteArray alphabet = "abcdeERrAB=0 \n\xc3\xa9\xff";
    for (const Case& c : cases) {
        const LiteralScan scan(c.needles, c.caseless, QByteArray("some sample text ERROR e=0"));
        for (int round = 0; round < 60; ++round) {
            QByteArray data;
            const int size = int(random.bounded(200));
            for (int i = 0; i < size; ++i)
                data += alphabet[int(random.bounded(alphabet.size()))];
            // Each place from the start on, so every distance to the end is met.
            ASSERT_TRUE(findsAsPlain(scan, data, c.needles, c.caseless, random, 7));
        }
    }
}

TEST(LiteralScan, ANeedleIsFoundWherePartOfItLiesPastTheEndOfTheRunNever)
{
    // The bytes after the run are there in memory but are not the run's.
    const QByteArray memory = QByteArray(40, 'x') + "ERROR";
    for (const bool caseless : {false, true}) {
        const LiteralScan one({"ERROR"}, caseless);
        EXPECT_EQ(one.find(memory.constData(), memory.size() - 1, 0), -1);
        EXPECT_EQ(one.find(memory.constData(), memory.size(), 0), 40);
        const LiteralScan two({"ERROR", "WARN"}, caseless);
        EXPECT_EQ(two.find(memory.constData(), memory.size() - 2, 0), -1);
        EXPECT_EQ(two.find(memory.constData(), memory.size(), 3), 40);
    }
}

// A needle is compared in whole words and then byte by byte: texts that differ from it in one byte
// only, in its first eight bytes or after them, in a letter's case or in a byte beside a letter,
// must not pass for it, at any distance from the end of the run.
TEST(LiteralScan, ATextThatDiffersFromANeedleInOneByteAnywhereIsNoMatch)
{
    struct Case
    {
        QList<QByteArray> needles;
        bool caseless;
    };
    const Case cases[] = {
        {{"connection"}, false},
        {{"Connection refused"}, true},
        {{"abcdefgh"}, false},
        {{"abcdefgh"}, true},
        {{"a=1"}, true},
        {{"deadlock", "handshake!", "x"}, false},
        {{"Deadlock", "HANDSHAKE timeout", "ok"}, true},
    };
    for (const Case& c : cases) {
        const LiteralScan scan(c.needles, c.caseless);
        for (const QByteArray& needle : c.needles) {
            // Each byte of the needle changed in turn: to another letter, to its other case, to a
            // byte that is a letter's other case only in its 0x20 bit ('@' for '`').
            QByteArray data;
            for (qsizetype k = 0; k < needle.size(); ++k)
                for (const char change :
                     {char(needle[k] ^ 0x01), char(needle[k] ^ 0x20), char(needle[k] ^ 0x40)}) {
                    QByteArray near = needle;
                    near[k] = change;
                    data += near + ' ';
                }
            data += needle;
            for (qint64 end = 0; end <= data.size(); ++end) {
                const QByteArray run = data.left(end);
                for (qint64 from = 0; from <= run.size(); from += 1 + from / 8) {
                    int expectedWhich = -1;
                    const qint64 expected = plainFind(run, from, c.needles, c.caseless, expectedWhich);
                    int which = -1;
                    const qint64 found = scan.find(run.constData(), run.size(), from, &which);
                    ASSERT_EQ(found, expected)
                        << c.needles.join('|').toStdString() << " caseless " << c.caseless << " in "
                        << run.toStdString() << " from " << from;
                    if (found >= 0) {
                        ASSERT_EQ(which, expectedWhich) << c.needles.join('|').toStdString();
                    }
                }
            }
        }
    }
}

// Needles told by a run of bytes inside them (the sample holds their first bytes often): a needle
// told by a later run that starts before one found first is the one found, and of needles starting
// at one place the first given.
TEST(LiteralScan, NeedlesToldByTheirRarestBytesAreFoundInTheOrderTheyStand)
{
    struct Case
    {
        QList<QByteArray> needles;
        bool caseless;
        QByteArray sample;
    };
    const Case cases[] = {
        {{"timeout", "deadlock", "handshake"}, false, "timed out tim dead dea hand han "},
        {{"xyzab", "zab", "abq"}, false, "xyz xyz zab za ab"},
        {{"Timeout", "DEADLOCK", "out"}, true, "TIMED time tim dead DEA OUT"},
        {{"aaab", "aab", "ab"}, false, "aaaaaaaa"},
        // The first told by "cde", the second by its own bytes, which stand before that in the first.
        {{"abcdefg", "bcd"}, false, "abc abc bcd "},
        {{"bcd", "abcdefg", "cdefg"}, true, "ABC abc BCD cde "},
    };
    QRandomGenerator random(20261228);
    for (const Case& c : cases) {
        QList<QByteArray> pieces = {" ", "x", "a", "T"};
        for (const QByteArray& needle : c.needles) {
            pieces += needle;
            pieces += needle.left(needle.size() / 2 + 1);
            pieces += needle.mid(needle.size() / 2);
            pieces += needle.toUpper();
        }
        const LiteralScan scan(c.needles, c.caseless, c.sample.repeated(40));
        for (int round = 0; round < 200; ++round) {
            QByteArray data;
            const int count = int(random.bounded(40));
            for (int i = 0; i < count; ++i)
                data += pieces[int(random.bounded(pieces.size()))];
            ASSERT_TRUE(findsAsPlain(scan, data, c.needles, c.caseless, random, 5));
        }
    }
}
