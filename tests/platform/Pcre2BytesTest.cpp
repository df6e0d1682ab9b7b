#include "platform/Pcre2Bytes.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Every match of the pattern in the subject, as a scan takes them: the next search starts at the
// end of the last match, one byte on after an empty one.
std::vector<std::pair<size_t, size_t>> allMatches(Pcre2BytesMatcher& matcher, const QByteArray& subject)
{
    std::vector<std::pair<size_t, size_t>> found;
    size_t position = 0;
    const size_t size = size_t(subject.size());
    while (position <= size && matcher.match(subject.constData(), size, position)) {
        found.emplace_back(matcher.matchStart(), matcher.matchEnd());
        position = matcher.matchEnd() > matcher.matchStart() ? matcher.matchEnd() : matcher.matchEnd() + 1;
    }
    return found;
}

// A long subject of letters, two- and three-byte characters, a byte that is no UTF-8, spaces and
// line ends, with rare words far apart.
QByteArray longSubject()
{
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i) {
        bytes += "a\xC3\xA9"
                 "b";
        if (i % 7 == 0)
            bytes += "\xE2\x82\xAC";
        if (i % 11 == 0)
            bytes += '\xFF';
        if (i % 13 == 0)
            bytes += ' ';
        if (i % 4999 == 0)
            bytes += " word\r\n";
    }
    return bytes + "end Q";
}

} // namespace

TEST(Pcre2BytesTest, ASearchAskingItsStopFindsWhatOneSearchFinds)
{
    struct Case
    {
        const char* pattern;
        uint32_t options;
    };
    const Case cases[] = {
        {"Q", 0},
        {"(?<=\xC3\xA9)b", 0},
        {"(?<!a)\xC3\xA9", 0},
        {"\xE2\x82\xAC\xFF?b", 0},
        {"\\bword\\b", 0},
        {"d\\R", 0},
        {"\\s+w", 0},
        {"Q$", 0},
        {"^a", 0},
        {"^ word|^a", PCRE2_MULTILINE},
        {"word\\r$", PCRE2_MULTILINE},
        {"x*", 0},
        {"\\Ga", 0},
        {"(*COMMIT)a\xC3\xA9"
         "b ",
         0},
        {"(?i)\xC3\x89"
         "B",
         0},
    };
    const QByteArray subject = longSubject();
    // Both engines: the JIT, and the interpreter PCRE2 falls back to.
    for (const bool jit : {true, false}) {
        for (const Case& c : cases) {
            const auto regex = Pcre2Bytes::compile(QString::fromUtf8(c.pattern), c.options, jit);
            Pcre2BytesMatcher whole(regex);
            Pcre2BytesMatcher split(regex);
            int asked = 0;
            split.setStop([&asked] {
                ++asked;
                return false;
            });
            EXPECT_EQ(allMatches(split, subject), allMatches(whole, subject)) << c.pattern << " jit " << jit;
            // \G and verbs are searched at once; the rest in runs, the stop asked between them.
            EXPECT_EQ(asked > 0, regex->splitsStarts()) << c.pattern << " jit " << jit;
        }
    }
}

TEST(Pcre2BytesTest, AStopEndsAMatchThatWouldRunLong)
{
    // Each start reads to the end of the text and fails: a single search would take many minutes.
    const QByteArray subject(4 * 1024 * 1024, 'a');
    Pcre2BytesMatcher matcher(Pcre2Bytes::compile(QStringLiteral(R"((a|\s)*+Q)")));
    int asked = 0;
    matcher.setStop([&asked] { return ++asked > 3; });
    EXPECT_THROW(matcher.match(subject.constData(), size_t(subject.size())), CancelledException);
    // The matcher is whole again afterwards.
    matcher.setStop({});
    const QByteArray small("aaQ");
    EXPECT_TRUE(matcher.match(small.constData(), size_t(small.size())));
    EXPECT_EQ(matcher.matchStart(), 0u);
}
