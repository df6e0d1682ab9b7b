#include "logfile/HitList.h"
#include "TestFiles.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/HitBlock.h"
#include "logfile/LineIndex.h"
#include "platform/Disposal.h"
#include "platform/Exceptions.h"
#include "platform/Pcre2Bytes.h"

#include <algorithm>
#include <vector>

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

TEST(HitList, ACursorReadsTheRecordsThatIndexingReadsAcrossBlocks)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 12000)));
    SearchResults hits = buffer.doSearch(0, 11999, QStringLiteral("^line \\d*7$"), {});
    hits.append(record(20000, QStringLiteral("own record")));
    ASSERT_GT(hits.blockCount(), 2);
    SearchResults::Cursor cursor(hits);
    for (qsizetype i = 0; i < hits.size(); ++i)
        ASSERT_EQ(cursor.record(i), hits.record(i)) << i;
    // Back to an earlier block, and a jump to the last hit.
    EXPECT_EQ(cursor.record(3), hits.record(3));
    EXPECT_EQ(cursor.record(hits.size() - 1)->lineDesc->lineText, QStringLiteral("own record"));
    EXPECT_THROW(cursor.record(hits.size()), OutOfBoundsException);
}

TEST(HitBlock, RecordsOfARunShareATextBufferThatAChangeLeaves)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 600)));
    SearchResults hits = buffer.doSearch(0, 599, QStringLiteral("line (\\d+)"), {});
    ASSERT_EQ(hits.size(), 600);
    const QString kept = hits[5]->lineDesc->lineText;
    hits[4]->lineDesc->lineText.append(QStringLiteral(" changed"));
    hits[6]->lineDesc->lineText.truncate(2);
    EXPECT_EQ(hits[4]->lineDesc->lineText, QStringLiteral("line 4 changed"));
    EXPECT_EQ(hits[5]->lineDesc->lineText, QStringLiteral("line 5"));
    EXPECT_EQ(hits[6]->lineDesc->lineText, QStringLiteral("li"));
    EXPECT_EQ(hits[7]->lineDesc->lineText, QStringLiteral("line 7"));
    // The match keeps the text it was made on.
    EXPECT_EQ(hits[4]->rxMatch->subString(1), QStringLiteral("4"));
    EXPECT_EQ(hits[6]->rxMatch->subject(), QStringLiteral("line 6"));
    const std::shared_ptr<LineDescriptor> line = hits[599]->lineDesc;
    hits.clear();
    // What was taken from the hits outlives them.
    EXPECT_EQ(kept, QStringLiteral("line 5"));
    EXPECT_EQ(line->lineText, QStringLiteral("line 599"));
    line->lineText += QStringLiteral("!");
    EXPECT_EQ(line->lineText, QStringLiteral("line 599!"));
}

TEST(HitBlock, ARunsTextBufferIsHeldOnceByEachTextThatSharesIt)
{
    // ASCII, other UTF-8 and invalid UTF-8 lines all decode into the run's buffer; every line's
    // text, its match's subject and the run's note of the text as made hold it once, so it goes
    // with the last of them.
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += (i % 3 == 0   ? QByteArray("line ")
                  : i % 3 == 1 ? QByteArray("l\xc3\xafne ")
                               : QByteArray("l\xffne ")) +
                 QByteArray::number(i) + '\n';
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("mixed.log", bytes)));
    SearchResults hits = buffer.doSearch(0, 299, QStringLiteral("(\\d+)$"), {});
    ASSERT_EQ(hits.size(), 300);
    const QString first = hits[0]->lineDesc->lineText;
    const auto holders = [](const QString& text) {
        return const_cast<QString&>(text).data_ptr().d_ptr()->ref_.loadRelaxed();
    };
    // The first run's 128 lines, matches and texts as made, and the copy taken here.
    EXPECT_EQ(holders(first), 3 * 128 + 1);
    EXPECT_EQ(hits[1]->lineDesc->lineText, QString::fromUtf8("l\xc3\xafne 1"));
    EXPECT_EQ(hits[2]->rxMatch->subString(1), QStringLiteral("2"));
    hits.clear();
    // The run's lines go on the disposal thread.
    Disposal::waitUntilDone();
    EXPECT_EQ(holders(first), 1);
    EXPECT_EQ(first, QStringLiteral("line 0"));
}

TEST(HitBlock, ABlocksLinesOutliveItWhileShownAndAreAllFreedOnceLetGo)
{
    // A block is destroyed on the disposal thread, wherever its last reference goes.
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("big.log", 20000)));
    SearchResults hits = buffer.doSearch(0, 19999, QStringLiteral("line"), {});
    ASSERT_EQ(hits.size(), 20000);
    // A viewer's hold on the lines, as a hand-over leaves it.
    LineList shown;
    for (qsizetype i = 0; i < hits.size(); ++i)
        shown.append(hits[i]->lineDesc);
    // Each shares its run's text buffer.
    const QString first = hits[0]->lineDesc->lineText;
    const QString last = hits[19999]->lineDesc->lineText;
    hits.clear();
    Disposal::waitUntilDone();
    EXPECT_EQ(shown[0]->lineText, first);
    EXPECT_EQ(shown[19999]->lineText, last);
    EXPECT_FALSE(first.isDetached());
    shown.clear();
    Disposal::waitUntilDone();
    // Every line and match that shared the buffers is gone.
    EXPECT_TRUE(first.isDetached());
    EXPECT_TRUE(last.isDetached());
}

// Room asked for hits from inside one run to inside another goes to those hits' lines, none before
// or after them; a later ask for the hits around them lends them room too.
TEST(HitBlock, RoomForSpansGoesToTheHitsAskedForOnly)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 400)));
    SearchResults hits = buffer.doSearch(0, 399, QStringLiteral("line"), {});
    ASSERT_EQ(hits.size(), 400);
    struct Case
    {
        qsizetype first;
        qsizetype end;
    } asks[] = {{100, 260}, {0, 100}, {260, 261}, {261, 400}};
    std::vector<bool> asked(size_t(hits.size()), false);
    for (const Case& ask : asks) {
        hits.reserveSpans(ask.first, ask.end, 3);
        std::fill(asked.begin() + ask.first, asked.begin() + ask.end, true);
        for (qsizetype i = 0; i < hits.size(); ++i)
            EXPECT_EQ(hits.record(i)->lineDesc->metaData.capacity(), asked[size_t(i)] ? 3 : 0)
                << ask.first << ".." << ask.end << ", hit " << i;
    }
}

TEST(HitBlock, RoomForSpansIsLentToTheRunsOwnLinesOnly)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 300)));
    SearchResults hits = buffer.doSearch(0, 299, QStringLiteral("line"), {});
    ASSERT_EQ(hits.size(), 300);
    // Hit 7 gets another record before the room is asked for: its line gets room of its own.
    hits[7] = record(7, QStringLiteral("given"));
    hits.reserveSpans(0, 300, 2);
    for (qsizetype i = 0; i < hits.size(); ++i) {
        LineDescriptor& line = *hits.record(i)->lineDesc;
        EXPECT_GE(line.metaData.capacity(), 2) << i;
        line.metaData.emplaceBack(0, 3, QStringLiteral("upp"), QVariant(int(i)));
        line.metaData.emplaceBack(5, 6, QStringLiteral("low"), QVariant());
    }
    // Past its room a line moves its spans to a block of its own; its neighbours keep theirs.
    LineDescriptor& grown = *hits[20]->lineDesc;
    grown.metaData.emplaceBack(1, 1, QStringLiteral("rst"), QVariant());
    EXPECT_EQ(grown.metaData.size(), 3);
    EXPECT_EQ(grown.metaData[0].cmds[0].value.toInt(), 20);
    EXPECT_EQ(hits[21]->lineDesc->metaData[0].cmds[0].value.toInt(), 21);
    // Spans moved off a line go to a list of their own, so they outlive the room.
    PackedList<LineMetaData> moved = std::move(hits[30]->lineDesc->metaData);
    EXPECT_TRUE(hits[30]->lineDesc->metaData.isEmpty());
    const std::shared_ptr<LineDescriptor> kept = hits[40]->lineDesc->clone(true);
    hits.clear();
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].cmds[0].value.toInt(), 30);
    EXPECT_EQ(moved[1].cmds[0].cmd, QStringLiteral("low"));
    ASSERT_EQ(kept->metaData.size(), 2);
    EXPECT_EQ(kept->metaData[0].cmds[0].value.toInt(), 40);
}

TEST(HitBlock, AHitAddedInOneStepFitsAsFitsSaysAndReadsAsAnAddedOne)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 20)));
    const auto index = buffer.lineIndex();
    const auto regex = Pcre2Bytes::compile(QStringLiteral("line (\\d)"), 0, true);
    struct Case
    {
        qint64 line, offset, length;
    };
    // The block starts at line 2, byte 14.
    const Case cases[] = {{2, 14, 6},
                          {3, 21, 6},
                          {1, 7, 6},
                          {2, 13, 6},
                          {2 + 0xFFFFFFFFll, 14, 6},
                          {2, 14 + 0xFFFFFFFFll, 6},
                          {2, 14, 0xFFFFFFFFll},
                          {2, 14, -1},
                          {19, 133, 6}};
    for (const auto& rematch : {regex, std::shared_ptr<const Pcre2Bytes>()}) {
        HitBlock oneStep(index, 2, 14, 0, rematch);
        HitBlock twoSteps(index, 2, 14, 0, rematch);
        for (const Case& c : cases) {
            const bool fits = twoSteps.fits(c.line, c.offset, c.length);
            EXPECT_EQ(oneStep.addRematchIfFits(c.line, c.offset, c.length), fits)
                << c.line << " " << c.offset;
            if (fits)
                twoSteps.addRematch(c.line, c.offset, c.length);
        }
        ASSERT_EQ(oneStep.size(), 3);
        ASSERT_EQ(oneStep.size(), twoSteps.size());
        for (qsizetype k = 0; k < 3; ++k) {
            EXPECT_EQ(oneStep.lineNumber(k), twoSteps.lineNumber(k));
            EXPECT_EQ(oneStep.filePosition(k), twoSteps.filePosition(k));
            const auto one = oneStep.hit(k);
            const auto two = twoSteps.hit(k);
            EXPECT_EQ(one->lineDesc->lineText, two->lineDesc->lineText);
            EXPECT_EQ(bool(one->rxMatch), bool(two->rxMatch));
            if (one->rxMatch) {
                EXPECT_EQ(one->rxMatch->subString(1), two->rxMatch->subString(1));
            }
        }
        // A block whose records were made takes no more, in one step or two.
        EXPECT_THROW(oneStep.addRematchIfFits(4, 28, 6), IllegalCastException);
    }
}

// Hits gathered by a scan and added at once read as the same hits added one by one, into an empty
// block and after hits it holds; a hit whose numbers do not fit the block is refused, not cut.
TEST(HitBlock, HitsAddedAtOnceReadAsTheSameHitsAddedOneByOne)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 40)));
    const std::shared_ptr<const LineIndex> index = buffer.lineIndex();
    // The groups of line (\d)(\d)?.
    constexpr int kGroups = 3;
    constexpr qint64 kFirst = 4;
    const qint64 base = index->lineStart(kFirst);
    // "line 7": one digit, its second group unset; "line 23": both set.
    const auto groupsOf = [](qint64 line, std::vector<size_t>& offsets) {
        const size_t end = line < 10 ? 6 : 7;
        offsets = {0, end, 5, 6, line < 10 ? PCRE2_UNSET : 6, line < 10 ? PCRE2_UNSET : 7};
    };
    const std::vector<qint64> lines = {4, 5, 9, 10, 23, 39};
    const auto lengthOf = [&](qint64 line) { return index->lineStop(line) - index->lineStart(line) - 1; };

    HitBlock oneByOne(index, kFirst, base, kGroups);
    std::vector<size_t> offsets;
    for (const qint64 line : lines) {
        groupsOf(line, offsets);
        oneByOne.addMatched(line, index->lineStart(line), lengthOf(line), offsets.data());
    }
    // All at once into an empty block, and the last four after two added one by one; gathered in
    // room of their exact size (which the block takes whole) or grown as they came.
    for (const auto& [alone, reserved] : {std::pair{size_t(0), false}, std::pair{size_t(2), false},
                                          std::pair{size_t(0), true}, std::pair{size_t(2), true}}) {
        HitBlock block(index, kFirst, base, kGroups);
        HitBlock::MatchedHits gathered(kGroups);
        if (reserved)
            gathered.reserve(qsizetype(lines.size() - alone));
        for (size_t i = 0; i < lines.size(); ++i) {
            groupsOf(lines[i], offsets);
            if (i < alone)
                block.addMatched(lines[i], index->lineStart(lines[i]), lengthOf(lines[i]), offsets.data());
            else
                gathered.add(lines[i] - kFirst, index->lineStart(lines[i]) - base, lengthOf(lines[i]),
                             offsets.data());
        }
        block.addMatchedHits(gathered);
        EXPECT_TRUE(gathered.isEmpty());
        ASSERT_EQ(block.size(), oneByOne.size()) << alone;
        for (qsizetype k = 0; k < block.size(); ++k) {
            const auto hit = block.hit(k);
            const auto expected = oneByOne.hit(k);
            EXPECT_EQ(block.lineNumber(k), lines[size_t(k)]) << alone << " hit " << k;
            EXPECT_EQ(block.filePosition(k), oneByOne.filePosition(k)) << alone << " hit " << k;
            EXPECT_EQ(hit->lineDesc->lineText, expected->lineDesc->lineText) << alone << " hit " << k;
            ASSERT_EQ(hit->rxMatch->groupCount(), kGroups);
            for (int g = 0; g < kGroups; ++g) {
                EXPECT_EQ(hit->rxMatch->start(g), expected->rxMatch->start(g)) << alone << " hit " << k;
                EXPECT_EQ(hit->rxMatch->end(g), expected->rxMatch->end(g)) << alone << " hit " << k;
            }
        }
        EXPECT_EQ(block.hit(2)->rxMatch->start(2), -1);
        EXPECT_EQ(block.hit(4)->rxMatch->subString(2), QStringLiteral("3"));
    }

    HitBlock::MatchedHits far(kGroups);
    groupsOf(5, offsets);
    EXPECT_THROW(far.add(qint64(1) << 32, 0, 6, offsets.data()), OutOfBoundsException);
    EXPECT_THROW(far.add(1, -1, 6, offsets.data()), OutOfBoundsException);
    EXPECT_TRUE(far.isEmpty());
    HitBlock other(index, kFirst, base, 1);
    far.add(1, 7, 6, offsets.data());
    EXPECT_THROW(other.addMatchedHits(far), IllegalCastException);
}
