#include "results/ResultsSearchIndex.h"

#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"
#include "platform/RequiredLiterals.h"
#include "results/ResultFixtures.h"
#include "results/ResultsSearch.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace ResultFixtures;

TEST(ResultsSearchIndex, RequiredLiteralsTable)
{
    struct Case
    {
        const char* pattern;
        QStringList runs;
        // The run every match begins with.
        const char* lead;
    } cases[] = {
        {"checksum mismatch", {"checksum mismatch"}, "checksum mismatch"},
        {"took=4\\d\\dms", {"took=4", "ms"}, "took=4"},
        {"0x[0-9a-f]*beef", {"0x", "beef"}, "0x"},
        {"colou?r", {"colo", "r"}, "colo"},
        {"ab*c", {"a", "c"}, "a"},
        {"ab+c", {"ab", "c"}, "ab"},
        {"ab{0,2}c", {"a", "c"}, "a"},
        {"ab{2}c", {"ab", "c"}, "ab"},
        {"a?bc", {"bc"}, ""},
        {"a{b", {"a{b"}, "a{b"},
        {"x(yz)?w", {"x", "w"}, "x"},
        {"start(a|b)end", {"start", "end"}, "start"},
        {"\\.log\\b", {".log"}, ".log"},
        {"\\x41BC", {"ABC"}, "ABC"},
        {"\\x{263a}smile", {"\u263asmile"}, "\u263asmile"},
        {"\\p{Lu}pper", {"pper"}, ""},
        {"\\pLbc", {"bc"}, ""},
        {"x\\PNyz", {"x", "yz"}, "x"},
        {"\\12three", {"\nthree"}, "\nthree"},
        {"^line [0-9]+ done$", {"line ", " done"}, ""},
        {"[]x]yz", {"yz"}, ""},
        {"[[:digit:]]abc", {"abc"}, ""},
        {"a.b", {"a", "b"}, "a"},
        {"cat|dog", {}, ""},
        {"(?i)error", {}, ""},
        {"\\Qa.b\\E", {"a.b"}, "a.b"},
        {"[\\Q]x\\E]abc", {"abc"}, ""},
        {"ab\\E?c", {"a", "c"}, "a"},
        {"ab\\Ecd", {"abcd"}, "abcd"},
        {"(*UCP)word", {}, ""},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResultsSearchIndex::requiredLiterals(QString::fromLatin1(c.pattern)), c.runs) << c.pattern;
        EXPECT_EQ(RequiredLiterals::leading(QString::fromLatin1(c.pattern)), QString::fromUtf8(c.lead))
            << c.pattern;
    }
    EXPECT_FALSE(ResultsSearchIndex::requiredMask(QStringLiteral("ab")).has_value());
    EXPECT_TRUE(ResultsSearchIndex::requiredMask(QStringLiteral("abc")).has_value());
}

TEST(ResultsSearchIndex, SearchWithAndWithoutTheIndexMatchesAPlainMatch)
{
    // Lines of words and numbers; the patterns mix literals, classes, groups, quantifiers and
    // alternation. The index may only pass over lines that cannot match.
    auto* random = QRandomGenerator::global();
    const QStringList words = {"ERROR", "error",         "took=",     "ms", "checksum", "mismatch", "0x",
                               "beef",  "colour",        "color",     "(",  ")",        "[",        "]",
                               ".",     "\u00e9t\u00e9", "\U0001F600"};
    LineList lines;
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int count = random->bounded(0, 12);
        for (int w = 0; w < count; ++w) {
            text += words[random->bounded(words.size())];
            if (random->bounded(2))
                text += QString::number(random->bounded(1000));
            if (random->bounded(2))
                text += QLatin1Char(' ');
        }
        lines.append(makeLine(i, text));
    }
    // The same lines as records of their own, read in the records, and one record with no line,
    // which reads as an empty line.
    SearchResults hits = hitsOf(lines);
    hits.append(std::make_shared<SearchDescriptor>());
    QStringList texts;
    for (const auto& line : lines)
        texts.append(line->lineText);
    texts.append(QString());
    const QStringList patterns = {"checksum mismatch", "took=4\\d\\dms", "0x[0-9a-f]*beef",   "colou?r\\d",
                                  "ERROR\\d+ ?error",  "\\(\\d+ \\)",    "cat|ERROR1",        "(?i)error5",
                                  "\u00e9t\u00e9\\d",  "\U0001F600",     "mismatch\\d{2,} ",  "",
                                  "no such text",      "\\pLRROR\\d",    "[\\Q]checksum\\E]", "colou\\E?r"};
    int matched = 0;
    for (const ManagedLines& shown : {ManagedLines(lines), ManagedLines(hits)}) {
        const auto index = ResultsSearchIndex::build(shown);
        ASSERT_TRUE(index && index->isFor(shown));
        for (const QString& pattern : patterns) {
            Pcre2Matcher oracle(Pcre2Regex::compile(pattern));
            std::vector<qint64> expected;
            for (qint64 i = 0; i < shown.size(); ++i)
                if (oracle.match(texts[i]))
                    expected.push_back(i);
            matched += expected.empty() ? 0 : 1;
            EXPECT_EQ(ResultsSearch::find(shown, pattern), expected) << pattern.toStdString();
            EXPECT_EQ(ResultsSearch::find(shown, pattern, index.get()), expected) << pattern.toStdString();
        }
        EXPECT_THROW(ResultsSearch::find(shown, QStringLiteral("(broken")), RegexException);
    }
    // Most patterns find lines, so the index is put to the test.
    EXPECT_GE(matched, 20);
}

TEST(ResultsSearchIndex, AnIndexOfOtherLinesIsNotUsed)
{
    ManagedLines first(LineList{makeLine(0, "alpha beta")});
    const auto index = ResultsSearchIndex::build(first);
    ManagedLines copy = first;
    EXPECT_TRUE(index->isFor(copy));
    copy.append(makeLine(1, "gamma delta"));
    EXPECT_FALSE(index->isFor(copy));
    // Used anyway it would miss the new line; the search sees it is not for these lines.
    EXPECT_EQ(ResultsSearch::find(copy, QStringLiteral("gamma"), index.get()), std::vector<qint64>{1});
    std::atomic<bool> cancel{true};
    EXPECT_EQ(ResultsSearchIndex::build(first, &cancel), nullptr);
}

namespace {

bool holds(const ResultsSearchIndex::Mask& whole, const ResultsSearchIndex::Mask& part)
{
    for (size_t w = 0; w < whole.size(); ++w)
        if ((whole[w] & part[w]) != part[w])
            return false;
    return true;
}

} // namespace

// A line's signature holds the signature of every run of three of its characters, however long the
// line and wherever the run lies in it (the many-runs-at-a-time steps and the few left at the end),
// and an ASCII line read in its bytes has the signature of its text.
TEST(ResultsSearchIndex, ALinesSignatureHoldsEveryRunOfItsCharacters)
{
    QRandomGenerator random(7);
    const QString alphabet = QStringLiteral("abcdefghij ERROR=:0123456789-\u00e9\u4e2d\U0001F600");
    for (int length = 0; length < 90; ++length) {
        QString ascii;
        QString mixed;
        for (int i = 0; i < length; ++i) {
            ascii += QChar(char16_t(' ' + random.bounded(95)));
            mixed += alphabet.at(random.bounded(alphabet.size()));
        }
        const QByteArray bytes = ascii.toLatin1();
        EXPECT_EQ(ResultsSearchIndex::maskOfAscii(bytes.constData(), bytes.size()),
                  ResultsSearchIndex::maskOf(ascii))
            << length;
        for (const QString& text : {ascii, mixed}) {
            const ResultsSearchIndex::Mask whole = ResultsSearchIndex::maskOf(text);
            for (qsizetype at = 0; at + 3 <= text.size(); ++at)
                ASSERT_TRUE(holds(whole, ResultsSearchIndex::maskOf(QStringView(text).mid(at, 3))))
                    << length << " at " << at;
        }
    }
    EXPECT_EQ(ResultsSearchIndex::maskOf(QStringLiteral("ab")), (ResultsSearchIndex::Mask{0, 0, 0, 0}));
}
