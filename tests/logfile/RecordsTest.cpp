#include "LineDescriptor.h"
#include "RipGrepSearchResult.h"
#include "SearchDescriptor.h"
#include "searchStats.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<LineDescriptor> lineWithSpans(int spans)
{
    auto line = std::make_shared<LineDescriptor>(7, 120, QStringLiteral("text of the line"));
    for (int i = 0; i < spans; ++i) {
        auto span = std::make_shared<LineMetaData>(i, i + 2);
        span->cmds.append(std::make_shared<CmdDescriptor>(QStringLiteral("d2h"), QVariant(i)));
        line->metaData.append(span);
    }
    return line;
}

}

TEST(LineDescriptor, NewRecordIsEmpty)
{
    LineDescriptor line;
    EXPECT_EQ(line.lineNumber, 0);
    EXPECT_EQ(line.filePosition, 0);
    EXPECT_TRUE(line.lineText.isEmpty());
    EXPECT_TRUE(line.metaData.isEmpty());
    line.setLineNumber(-1);
    EXPECT_EQ(line.lineNumber, -1);
}

TEST(LineDescriptor, ShallowCloneHasNoSpansAndDeepCloneOwnsCopies)
{
    auto source = lineWithSpans(3);
    source->setDrawingFields(1, 2, 3);

    auto shallow = source->clone(false);
    EXPECT_EQ(shallow->lineText, source->lineText);
    EXPECT_EQ(shallow->lineNumber, 7);
    EXPECT_EQ(shallow->filePosition, 120);
    EXPECT_EQ(shallow->lineEndPixel(), 3);
    EXPECT_TRUE(shallow->metaData.isEmpty());
    EXPECT_EQ(source->metaData.size(), 3);

    auto deep = source->clone(true);
    ASSERT_EQ(deep->metaData.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(deep->metaData[i].get(), source->metaData[i].get());
        EXPECT_EQ(deep->metaData[i]->startIdx, i);
        EXPECT_NE(deep->metaData[i]->cmds[0].get(), source->metaData[i]->cmds[0].get());
    }
    deep->metaData[0]->startIdx = 99;
    deep->lineText = QStringLiteral("changed");
    EXPECT_EQ(source->metaData[0]->startIdx, 0);
    EXPECT_EQ(source->lineText, QStringLiteral("text of the line"));

    EXPECT_TRUE(lineWithSpans(0)->clone(true)->metaData.isEmpty());
}

TEST(LineDescriptor, RandomTextIsWordsOfA)
{
    LineDescriptor line;
    line.generateRandomText();
    EXPECT_FALSE(line.lineText.isEmpty());
    for (QChar c : line.lineText)
        EXPECT_TRUE(c == QLatin1Char('a') || c == QLatin1Char(' ') || c == QLatin1Char('\\') ||
                    c == QLatin1Char('n'));
}

TEST(SearchDescriptor, NewRecordAndMatchKeepTheirTextWhenTheLineChanges)
{
    SearchDescriptor hit;
    EXPECT_FALSE(hit.lineDesc);
    EXPECT_FALSE(hit.rxMatch);
    EXPECT_TRUE(hit.subDescs.isEmpty());

    auto regex = Pcre2Regex::compile(QStringLiteral("id=(\\d+)"));
    Pcre2Matcher matcher(regex);
    hit.lineDesc = std::make_shared<LineDescriptor>(0, 0, QStringLiteral("x id=42 y"));
    ASSERT_TRUE(matcher.match(hit.lineDesc->lineText));
    hit.rxMatch = std::make_shared<SearchMatch>(hit.lineDesc->lineText, matcher.groups());
    hit.lineDesc->lineText = QStringLiteral("rewritten");
    EXPECT_EQ(hit.rxMatch->subStrings(), (QStringList{QStringLiteral("id=42"), QStringLiteral("42")}));
    EXPECT_EQ(hit.rxMatch->start(1), 5);
    EXPECT_EQ(hit.rxMatch->subString(7), QString());
    EXPECT_FALSE(SearchMatch::empty()->hasMatch());
}

TEST(searchStats, CountersTreatMinusOneAsOneStep)
{
    struct Case
    {
        qint64 amount;
        qint64 expected;
    };
    const Case cases[] = {{-1, 1}, {0, 0}, {3, 3}, {-5, -5}};
    for (const Case& c : cases) {
        searchStats stats;
        EXPECT_FALSE(stats.enabled);
        stats.incRgxOps(c.amount);
        EXPECT_EQ(stats.totalRegexOps, c.expected);
        EXPECT_EQ(stats.lineCnt, 0);
        stats.incLineCnt(c.amount);
        EXPECT_EQ(stats.lineCnt, c.expected);
        stats.incActionOps(c.amount);
        EXPECT_EQ(stats.totalActionOps, c.expected);
    }
}

TEST(searchStats, EndTimeNeedsAStartTime)
{
    searchStats stats;
    EXPECT_FALSE(stats.deltaTime);
    EXPECT_THROW(stats.setEndTime(), NilObjectException);
    stats.setStartTime();
    stats.setEndTime();
    const QDateTime first = stats.endTime;
    stats.setEndTime();
    EXPECT_GE(stats.endTime, first);
    ASSERT_TRUE(stats.deltaTime);
    EXPECT_EQ(*stats.deltaTime, stats.startTime.msecsTo(stats.endTime));
}

TEST(RipGrepSearchResult, NewRecordIsEmpty)
{
    RipGrepSearchResult result;
    EXPECT_EQ(result.lineNumber, 0);
    EXPECT_TRUE(result.lineContent.isEmpty());
}
