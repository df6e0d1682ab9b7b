#include "logfile/HitList.h"
#include "TestFiles.h"
#include "logfile/DynamicBuffer.h"

namespace {

std::shared_ptr<SearchDescriptor> record(qint64 line, const QString& text)
{
    return SearchDescriptor::makeHit(line, 0, text);
}

QStringList textsOf(const SearchResults& hits)
{
    QStringList texts;
    for (const auto& hit : hits)
        texts.append(hit->lineDesc->lineText);
    return texts;
}

} // namespace

TEST(HitList, ReadsLikeAListOfSharedRecordsAndCopiesKeepWhatTheyHad)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 12000)));
    SearchResults hits = buffer.doSearch(0, 11999, QStringLiteral("^line 1\\d{3}$"), {});
    ASSERT_EQ(hits.size(), 1000);
    hits.append(record(20000, QStringLiteral("own record")));
    hits += record(20001, QStringLiteral("another"));
    ASSERT_EQ(hits.size(), 1002);
    // The same record every time it is asked for, so what a mapping records on it stays.
    EXPECT_EQ(hits[5].get(), hits.at(5).get());
    EXPECT_NE(hits.peek(5).get(), hits.at(5).get());
    EXPECT_EQ(hits.peek(5)->lineDesc->lineText, QStringLiteral("line 1005"));
    EXPECT_EQ(hits.lineNumber(1001), 20001);

    const SearchResults copy = hits;
    hits[3] = record(7, QStringLiteral("replaced"));
    for (auto& hit : hits)
        if (hit->lineDesc->lineText == QStringLiteral("own record"))
            hit = record(8, QStringLiteral("also replaced"));
    hits.removeLast();
    EXPECT_EQ(hits.size(), 1001);
    EXPECT_EQ(hits[3]->lineDesc->lineText, QStringLiteral("replaced"));
    EXPECT_EQ(hits.lineNumber(3), 7);
    EXPECT_EQ(hits.last()->lineDesc->lineText, QStringLiteral("also replaced"));
    // The copy still has the records the list had when it was made, shared with it.
    EXPECT_EQ(copy.size(), 1002);
    EXPECT_EQ(copy[3]->lineDesc->lineText, QStringLiteral("line 1003"));
    EXPECT_EQ(copy.lineNumber(3), 1003);
    EXPECT_EQ(copy[4].get(), hits[4].get());
    EXPECT_EQ(textsOf(copy).mid(1000),
              (QStringList{QStringLiteral("own record"), QStringLiteral("another")}));

    SearchResults joined;
    joined += copy;
    joined += copy;
    EXPECT_EQ(joined.size(), 2004);
    EXPECT_EQ(joined[1002].get(), copy[0].get());
    EXPECT_THROW(SearchResults().removeLast(), OutOfBoundsException);
}
