#include "results/ResultsSearch.h"

#include "logfile/DynamicBuffer.h"
#include "logfile/LineIndex.h"
#include "platform/Pcre2Regex.h"
#include "results/ResultFixtures.h"
#include "results/ResultsSearchIndex.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace ResultFixtures;

namespace {

std::vector<qint64> plainMatch(const LineList& lines, const QString& pattern)
{
    Pcre2Matcher oracle(Pcre2Regex::compile(pattern));
    std::vector<qint64> expected;
    for (qint64 i = 0; i < qint64(lines.size()); ++i)
        if (oracle.match(lines[i]->lineText))
            expected.push_back(i);
    return expected;
}

// Log-like lines, enough of them that the search and the index both go on several threads and
// take many parts.
LineList manyLines(int count)
{
    static const char* const messages[] = {"checksum mismatch detected", "handshake finished",
                                           "retrying after timeout",     "register value read",
                                           "ERROR queue drained",        "0xdeadbeef caf\u00e9 \U0001F600"};
    LineList lines;
    lines.reserve(count);
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i)
        lines.append(makeLine(i, QStringLiteral("2026-03-01 %1 id=0x%2 took=%3ms %4")
                                     .arg(i)
                                     .arg(random.bounded(1u << 24), 6, 16, QLatin1Char('0'))
                                     .arg(random.bounded(1000))
                                     .arg(QString::fromUtf8(messages[random.bounded(6)]))));
    return lines;
}

const QStringList kPatterns = {"checksum mismatch",
                               "ERROR",
                               "took=4\\d\\dms",
                               "0x[0-9a-f]*beef",
                               "no such text anywhere",
                               "caf\u00e9 \U0001F600",
                               "id=0x0{2}",
                               "d{2}",
                               "",
                               "took=(1|2)00ms"};

} // namespace

TEST(ResultsSearch, LiteralFinderTable)
{
    struct Case
    {
        QString literal;
        QString text;
        // Where the literal first stands, -1 when nowhere.
        qsizetype at;
    } cases[] = {
        {"a", "a", 0},
        {"a", "", -1},
        {"ab", "a", -1},
        {"abc", "abc", 0},
        {"abc", "xxabc", 2},
        {"abc", "abcxx", 0},
        {"abc", "abxabc", 3},
        {"abc", "ab c", -1},
        // First and last characters in place, the middle not.
        {"axc", "abcabcabcabcabcabc", -1},
        {"aab", "aaab", 1},
        // The literal at the last place of the first, second and a later block of eight.
        {"xyz", "-----xyz", 5},
        {"xyz", "------xyz", 6},
        {"xyz", "-------------xyz", 13},
        {"xyz", "--------------xyz", 14},
        {"xyz", "----------------------------------------------xy", -1},
        {"long literal", "a line with a long literal in the middle of it", 14},
        {"long literal", "a line with a long literaL in the middle of it", -1},
        {"\U0001F600", "smile \U0001F600!", 6},
        {"\U0001F600", QStringLiteral("half ") + QChar(0xD83D) + QStringLiteral(" only"), -1},
        {"\u00e9t\u00e9", "un \u00e9t\u00e9 chaud", 3},
        // Standing more than once, in one step of sixteen and across: the first place.
        {"ab", "-ab-ab-ab", 1},
        {"xyz", "xy-------------- xyz xyz", 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultsSearch::LiteralFinder(c.literal).indexIn(c.text), c.at)
            << c.literal.toStdString() << " in " << c.text.toStdString();
}

TEST(ResultsSearch, LiteralFinderAgreesWithAPlainFindEverywhere)
{
    // Few letters, so the first and last characters often stand in place without the rest.
    QRandomGenerator random(11);
    const QString letters = QStringLiteral("abc");
    const auto randomText = [&](int length) {
        QString text;
        for (int k = 0; k < length; ++k)
            text += letters[random.bounded(letters.size())];
        return text;
    };
    for (int round = 0; round < 5000; ++round) {
        const QString literal = randomText(1 + random.bounded(6));
        const QString text = randomText(random.bounded(80));
        ASSERT_EQ(ResultsSearch::LiteralFinder(literal).indexIn(text), text.indexOf(literal))
            << literal.toStdString() << " in " << text.toStdString();
    }
}

TEST(ResultsSearch, ManyLinesWithAndWithoutAnIndexMatchAPlainMatch)
{
    const LineList lines = manyLines(100000);
    const ManagedLines shown(lines);
    const auto index = ResultsSearchIndex::build(shown);
    ASSERT_TRUE(index && index->isComplete());
    for (const QString& pattern : kPatterns) {
        const std::vector<qint64> expected = plainMatch(lines, pattern);
        EXPECT_EQ(ResultsSearch::find(shown, pattern), expected) << pattern.toStdString();
        EXPECT_EQ(ResultsSearch::find(shown, pattern, index.get()), expected) << pattern.toStdString();
    }
}

TEST(ResultsSearch, SearchesWhileTheIndexIsMadeFindTheSameLines)
{
    const LineList lines = manyLines(150000);
    const ManagedLines shown(lines);
    std::vector<std::vector<qint64>> expected;
    for (const QString& pattern : kPatterns)
        expected.push_back(plainMatch(lines, pattern));

    auto index = std::make_shared<ResultsSearchIndex>(shown);
    EXPECT_FALSE(index->isComplete());
    // Nothing made yet: a filter that has seen no line is not used.
    EXPECT_EQ(index->passRate(*ResultsSearchIndex::requiredMask(QStringLiteral("ERROR"))), 1.0);
    std::thread maker;
    {
        // Held from the start, the making waits before its first line: every line is read.
        ResultsSearchIndex::Hold hold(*index);
        maker = std::thread([&] { index->make(shown); });
        for (size_t p = 0; p < size_t(kPatterns.size()); ++p)
            EXPECT_EQ(ResultsSearch::find(shown, kPatterns[p], index.get()), expected[p])
                << kPatterns[p].toStdString();
        EXPECT_FALSE(index->partMade(0));
    }
    // Searched again and again while the parts are made: each search uses the parts made so far.
    int rounds = 0;
    while (!index->isComplete()) {
        const size_t p = size_t(rounds++) % size_t(kPatterns.size());
        ASSERT_EQ(ResultsSearch::find(shown, kPatterns[p], index.get()), expected[p])
            << kPatterns[p].toStdString() << " in round " << rounds;
    }
    maker.join();
    for (size_t p = 0; p < size_t(kPatterns.size()); ++p)
        EXPECT_EQ(ResultsSearch::find(shown, kPatterns[p], index.get()), expected[p])
            << kPatterns[p].toStdString();
}

TEST(ResultsSearch, ACancelledIndexKeepsWhatItMadeAndIsStillSafeToUse)
{
    const LineList lines = manyLines(30000);
    const ManagedLines shown(lines);
    auto index = std::make_shared<ResultsSearchIndex>(shown);
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(index->make(shown, &cancel));
    EXPECT_FALSE(index->isComplete());
    for (const QString& pattern : kPatterns)
        EXPECT_EQ(ResultsSearch::find(shown, pattern, index.get()), plainMatch(lines, pattern))
            << pattern.toStdString();
}

// A line the engine cannot finish counts as not matched and the search goes on, on one thread and
// on many; the lines are counted, the lowest named by its number.
TEST(ResultsSearch, ALineTheEngineCannotFinishCountsAsNotMatched)
{
    for (const int count : {50, 40000}) {
        LineList lines = manyLines(count);
        const QString runaway = QString(40, QLatin1Char('a')) + QStringLiteral("b");
        const int bad = count - 7;
        lines[bad] = makeLine(bad, runaway);
        lines[3] = makeLine(3, runaway);
        const ManagedLines shown(lines);
        UnsearchedLines unsearched;
        EXPECT_EQ(ResultsSearch::find(shown, QStringLiteral("(a+)+$|took"), nullptr, nullptr, &unsearched),
                  plainMatch(lines, QStringLiteral("took")))
            << count;
        EXPECT_EQ(unsearched.count(), 2) << count;
        EXPECT_EQ(unsearched.firstLine(), 3) << count;
        EXPECT_EQ(unsearched.firstError(), QStringLiteral("match limit exceeded")) << count;
    }
    // The same of lines a search of a file found, matched in the file's bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath("runaway.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 40000; ++i)
            file.write(i == 3 || i == 39993 ? QByteArray(40, 'a') + "b\n"
                                            : "id=" + QByteArray::number(i) + " took=1ms\n");
    }
    DynamicBuffer buffer{QFileInfo(path)};
    const ManagedLines shown(buffer.doSearch(0, 39999, QStringLiteral("^"), {}));
    ASSERT_EQ(shown.size(), 40000);
    UnsearchedLines unsearched;
    const std::vector<qint64> found =
        ResultsSearch::find(shown, QStringLiteral("(a+)+$|took"), nullptr, nullptr, &unsearched);
    EXPECT_EQ(found.size(), 39998u);
    EXPECT_EQ(std::count(found.begin(), found.end(), 3), 0);
    EXPECT_EQ(unsearched.count(), 2);
    EXPECT_EQ(unsearched.firstLine(), 3);
    EXPECT_EQ(unsearched.firstError(), QStringLiteral("match limit exceeded"));
}

// A pattern whose every start reads to the end of a long line and fails, without reaching the
// match limit, would take the search hours on a line of a million characters: a cancel set while
// it runs ends it, on one thread and on many.
TEST(ResultsSearch, ACancelEndsASearchInsideARunawayMatchOfALongLine)
{
    for (const int count : {1, 40000}) {
        LineList lines = manyLines(count);
        lines[0] = makeLine(0, QString(1024 * 1024, QLatin1Char('a')));
        const ManagedLines shown(lines);
        std::atomic<bool> cancel{false};
        // Most likely inside the match of the long line, which comes first.
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cancel = true;
        });
        EXPECT_THROW(ResultsSearch::find(shown, QStringLiteral(R"((?=\w+\d))"), nullptr, &cancel),
                     CancelledException)
            << count << " lines";
        canceller.join();
    }
    // The same where the long line is a line of a file, matched in its bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath("long.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024 * 1024, 'a') + '\n');
        for (int i = 0; i < 40000; ++i)
            file.write("id=" + QByteArray::number(i) + "\n");
    }
    DynamicBuffer buffer{QFileInfo(path)};
    const ManagedLines fileLines(buffer.doSearch(0, 40000, QStringLiteral("^"), {}));
    ASSERT_EQ(fileLines.size(), 40001);
    std::atomic<bool> fileCancel{false};
    std::thread fileCanceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fileCancel = true;
    });
    EXPECT_THROW(ResultsSearch::find(fileLines, QStringLiteral(R"((?=\w+\d))"), nullptr, &fileCancel),
                 CancelledException);
    fileCanceller.join();
    // Without a cancel the same search of short lines finds what a plain match finds.
    const LineList lines = manyLines(50);
    std::atomic<bool> cancel{false};
    EXPECT_EQ(ResultsSearch::find(ManagedLines(lines), QStringLiteral(R"((?=\w+\d))"), nullptr, &cancel),
              plainMatch(lines, QStringLiteral(R"((?=\w+\d))")));
}

// Lines a search of a file found are searched in the file's bytes where they read as the file
// holds them: the lines found are those whose text, as the results show it, matches. ASCII, other
// UTF-8, invalid UTF-8 and a byte order mark, lines given another text since, on one thread and many.
TEST(ResultsSearch, TheLinesOfAFileSearchMatchAPlainMatchOfTheirTexts)
{
    static const char* const tails[] = {"ERROR queue drained",
                                        "caf\xc3\xa9 ERROR \xf0\x9f\x98\x80",
                                        "bad \xc3"
                                        "ERROR \xff here",
                                        "\xe2\x82"
                                        "ERRO"
                                        "R split",
                                        "checksum mismatch detected",
                                        "nothing to see"};
    QTemporaryDir dir;
    const QString path = dir.filePath("results.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xef\xbb\xbf"
                   "ERROR after a mark\n");
        QRandomGenerator random(5);
        for (int i = 1; i < 60000; ++i)
            file.write("id=" + QByteArray::number(i) + " took=" + QByteArray::number(random.bounded(1000)) +
                       "ms " + tails[random.bounded(6)] + '\n');
    }
    for (const qint64 count : {qint64(500), qint64(60000)}) {
        DynamicBuffer buffer{QFileInfo(path)};
        SearchResults hits = buffer.doSearch(0, count - 1, QStringLiteral("^(id=\\d*7 )?"), {});
        ASSERT_EQ(hits.size(), count);
        // A few lines take another text, as a mapping gives them.
        for (qsizetype i = 3; i < hits.size(); i += 97)
            hits[i]->lineDesc->lineText = QStringLiteral("mapped ERROR line ") + QString::number(i);
        const ManagedLines shown(hits);
        LineList texts;
        ManagedLines::Reader reader(shown);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            SourceBytes bytes;
            if (reader.bytes(i, bytes)) {
                ASSERT_EQ(QString::fromUtf8(bytes.data, bytes.length), shown.text(i)) << i;
            }
            texts.append(makeLine(i, shown.text(i)));
        }
        const auto index = ResultsSearchIndex::build(shown);
        for (const QString& pattern :
             kPatterns + QStringList{"ERROR", "ERROR ", "R s", "mapped ERROR", "\u00e9 ERROR",
                                     "^id=\\d+ took=\\d+ms [a-z]", "\\x{FFFD}", "[^\\x00-\\x7f]",
                                     "(?i)error q", "\\bR\\b", "^.{12}\\d",
                                     // Begins with its literal, after characters of more than one byte.
                                     "ERROR \\x{1F600}", "ERROR \\W",
                                     // Settings at the start that every match reads.
                                     "(*NOTEMPTY)E*?R*?", "(*NOTEMPTY_ATSTART)\\d*", "(*NO_JIT)ERROR",
                                     "(*UCP)\\w+ ERROR"}) {
            const std::vector<qint64> expected = plainMatch(texts, pattern);
            EXPECT_EQ(ResultsSearch::find(shown, pattern), expected) << pattern.toStdString() << " " << count;
            EXPECT_EQ(ResultsSearch::find(shown, pattern, index.get()), expected)
                << pattern.toStdString() << " " << count;
        }
    }
}

// The lines the index lets pass are read from the file a stretch at a time: lines of two blocks of
// hits, settled runs whose lines kept the file's text, a mapped text or a spliced one, invalid
// UTF-8, and lines longer than one read, scattered among lines that do not match.
TEST(ResultsSearch, TheSettledLinesOfAFileSearchMatchAPlainMatchOfTheirTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settled.log");
    constexpr int kLines = 30000;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QRandomGenerator random(11);
        for (int i = 0; i < kLines; ++i) {
            const QByteArray id =
                "id=" + QByteArray::number(i) + " took=" + QByteArray::number(random.bounded(1000));
            switch (random.bounded(40)) {
            case 0:
                file.write(id + "ms ERROR queue drained\n");
                break;
            case 1:
                file.write(id + "ms bad \xc3 ERROR \xff here\n");
                break;
            case 2:
                file.write(id + "ms caf\xc3\xa9 ERROR \xf0\x9f\x98\x80\n");
                break;
            case 3:
                file.write(id + "ms " + QByteArray(i % 2 ? 300000 : 70000, 'x') + " ERROR end\n");
                break;
            default:
                file.write(id + "ms nothing to see\n");
            }
        }
    }
    DynamicBuffer buffer{QFileInfo(path)};
    SearchResults hits = buffer.doSearch(0, kLines / 2 - 1, QStringLiteral("^(id=\\d*7 )?"), {});
    hits.append(buffer.doSearch(kLines / 2, kLines - 1, QStringLiteral("^(id=\\d*7 )?"), {}));
    ASSERT_EQ(hits.size(), kLines);
    ASSERT_GE(hits.blockCount(), 2);
    // Some lines take another text, some a text that shares its start and end with the file's.
    for (qsizetype i = 3; i < hits.size(); i += 97)
        hits[i]->lineDesc->lineText = QStringLiteral("mapped ERROR line ") + QString::number(i);
    for (qsizetype i = 5; i < hits.size(); i += 89)
        hits[i]->lineDesc->lineText.replace(QStringLiteral(" took="), QStringLiteral(" TOOK ERROR="));
    LineList texts;
    {
        const ManagedLines before(hits);
        for (qsizetype i = 0; i < before.size(); ++i)
            texts.append(makeLine(i, before.text(i)));
    }
    hits.settle(0, hits.size(), [](const LineMetaData&) { return false; });
    ASSERT_EQ(hits.runsWithRecords(), 0);
    const ManagedLines shown(hits);
    const auto index = ResultsSearchIndex::build(shown);
    ASSERT_TRUE(index && index->isComplete());
    for (const QString& pattern :
         kPatterns + QStringList{"ERROR", "ERROR end", "xxx ERROR", "mapped ERROR", "TOOK ERROR=4\\d",
                                 "\u00e9 ERROR", "R \ufffd here", "id=\\d+7 took=9", "ERROR \\x{1F600}"}) {
        const std::vector<qint64> expected = plainMatch(texts, pattern);
        EXPECT_EQ(ResultsSearch::find(shown, pattern, index.get()), expected) << pattern.toStdString();
    }
}

// The file of the results is cut short after the run (a log rotated in place): the signatures and
// the search read it as it is now, through the mapping where it still has the lines and as short
// reads past its end, and nothing faults.
TEST(ResultsSearch, TheLinesOfAFileCutShortAfterTheRunAreSearchedAsTheFileIsNow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rotated.log");
    constexpr int kLines = 40000;
    qint64 half = 0;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < kLines; ++i) {
            if (i == kLines / 2)
                half = file.pos() + 7;
            file.write("id=" + QByteArray::number(i) +
                       (i % 9 == 0 ? " ERROR took=412ms\n" : " fine took=5ms\n"));
        }
    }
    DynamicBuffer buffer{QFileInfo(path)};
    SearchResults hits = buffer.doSearch(0, kLines - 1, QStringLiteral("took"), {});
    ASSERT_EQ(hits.size(), kLines);
    hits.settle(0, hits.size(), [](const LineMetaData&) { return false; });
    const ManagedLines shown(hits);
    // Cut in the middle of a line.
    ASSERT_TRUE(QFile::resize(path, half));
    LineList texts;
    for (qsizetype i = 0; i < shown.size(); ++i)
        texts.append(makeLine(i, shown.text(i)));
    // The lines the file no longer holds whole say so, and so do those of the block of the index's
    // checksums that the cut leaves short: they can no longer be told as they were.
    const QString shorter = QStringLiteral("the file is shorter than when it was indexed");
    const qint64 blockStart = half / LineIndex::kCheckBlock * LineIndex::kCheckBlock;
    for (int i = 0; i < kLines; ++i) {
        const QString text =
            QStringLiteral("id=%1 %2").arg(i).arg(i % 9 == 0 ? "ERROR took=412ms" : "fine took=5ms");
        ASSERT_EQ(texts[i]->lineText, hits.filePosition(i) + text.size() <= blockStart ? text : shorter) << i;
    }
    ASSERT_EQ(texts[kLines / 2]->lineText, shorter);
    const auto index = ResultsSearchIndex::build(shown);
    ASSERT_TRUE(index && index->isComplete());
    for (const QString& pattern :
         {QStringLiteral("ERROR"), QStringLiteral("took=4\\d\\dms"), QStringLiteral("id=2000"),
          QStringLiteral("^id=2000$"), QStringLiteral("^$"), QStringLiteral("shorter than")}) {
        const std::vector<qint64> expected = plainMatch(texts, pattern);
        EXPECT_EQ(ResultsSearch::find(shown, pattern, index.get()), expected) << pattern.toStdString();
        EXPECT_EQ(ResultsSearch::find(shown, pattern, nullptr), expected) << pattern.toStdString();
    }
}
