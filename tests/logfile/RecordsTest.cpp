/*
 * Checks the records a log search builds in memory: a line with its spans and their commands, a
 * hit with its match offsets and sub-hits, and the search counters. Most checks make a copy, a
 * move or a change and then read the other side, so storage shared by mistake shows up as a
 * changed value. Expected values are written out or taken from a plain MatchGroups. The tests
 * share no fixture or state, so they can run alone or in another order.
 */
#include "logfile/LineDescriptor.h"
#include "logfile/RipGrepSearchResult.h"
#include "logfile/SearchDescriptor.h"
#include "logfile/searchStats.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Span i starts at i, ends at i + 2 and carries one d2h command with the value i, so its start or
// value tells which index it came from. With 0 the line has text but no spans.
std::shared_ptr<LineDescriptor> lineWithSpans(int spans)
{
    auto line = std::make_shared<LineDescriptor>(7, 120, QStringLiteral("text of the line"));
    for (int i = 0; i < spans; ++i) {
        line->metaData.emplaceBack(i, i + 2, QStringLiteral("d2h"), QVariant(i));
    }
    return line;
}

} // namespace

TEST(LineDescriptor, NewRecordIsEmpty)
{
    LineDescriptor line;
    EXPECT_EQ(line.lineNumber, 0);
    EXPECT_EQ(line.filePosition, 0);
    EXPECT_TRUE(line.lineText.isEmpty());
    EXPECT_TRUE(line.metaData.isEmpty());
    // A negative line number is stored as given, not raised to 0.
    line.setLineNumber(-1);
    EXPECT_EQ(line.lineNumber, -1);
}

TEST(LineDescriptor, ShallowCloneHasNoSpansAndDeepCloneOwnsCopies)
{
    auto source = lineWithSpans(3);
    // Three different values, so that lineEndPixel() below can only read 3 if the clone kept the
    // third one in its place.
    source->setDrawingFields(1, 2, 3);

    auto shallow = source->clone(false);
    EXPECT_EQ(shallow->lineText, source->lineText);
    EXPECT_EQ(shallow->lineNumber, 7);
    EXPECT_EQ(shallow->filePosition, 120);
    EXPECT_EQ(shallow->lineEndPixel(), 3);
    EXPECT_TRUE(shallow->metaData.isEmpty());
    // The source must still have its spans: a clone that moved them away instead of leaving them
    // out would pass the check above.
    EXPECT_EQ(source->metaData.size(), 3);

    auto deep = source->clone(true);
    ASSERT_EQ(deep->metaData.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(deep->metaData[i].startIdx, i);
        EXPECT_EQ(deep->metaData[i].cmds[0].value.toInt(), i);
    }
    // The writes go to three depths, a span's field, a command inside a span and the line's text,
    // and the source is read only afterwards. A deep clone that copied spans but shared writable
    // commands would fail on the second.
    deep->metaData[0].startIdx = 99;
    deep->metaData[1].cmds.changeAt(0).cmd = QStringLiteral("h2d");
    deep->lineText = QStringLiteral("changed");
    EXPECT_EQ(source->metaData[0].startIdx, 0);
    EXPECT_EQ(source->metaData[1].cmds[0].cmd, QStringLiteral("d2h"));
    EXPECT_EQ(source->lineText, QStringLiteral("text of the line"));

    EXPECT_TRUE(lineWithSpans(0)->clone(true)->metaData.isEmpty());
}

TEST(LineDescriptor, RandomTextIsWordsOfA)
{
    LineDescriptor line;
    line.generateRandomText();
    EXPECT_FALSE(line.lineText.isEmpty());
    // The backslash and the n are allowed as two ordinary characters; a real line feed in the text
    // would fail here.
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
    // The match is made from the text as it stands now. The line is rewritten next, so the
    // sub-strings can only come out right if the match holds that text itself.
    hit.rxMatch = std::make_shared<SearchMatch>(hit.lineDesc->lineText, matcher.groups());
    hit.lineDesc->lineText = QStringLiteral("rewritten");
    EXPECT_EQ(hit.rxMatch->subStrings(), (QStringList{QStringLiteral("id=42"), QStringLiteral("42")}));
    // In "x id=42 y" the digits begin after x, a space, i, d and =, which is offset 5.
    EXPECT_EQ(hit.rxMatch->start(1), 5);
    // The pattern has groups 0 and 1 only; an index past them gives an empty string and no
    // failure.
    EXPECT_EQ(hit.rxMatch->subString(7), QString());
    EXPECT_FALSE(SearchMatch::empty()->hasMatch());
}

TEST(SearchMatch, OffsetsSurviveEveryWayTheyAreHeld)
{
    // The limits are 2^n - 2, one below the largest n-bit number: 1073741822 for 30 bits, 32766
    // for 15 and 1022 for 10. The cases use a limit and the offset one past it, so both sides of a
    // change in how offsets are held are covered. Move these along with the packing, or the cases
    // miss the edge.
    constexpr qsizetype k30 = (qsizetype(1) << 30) - 2;
    constexpr qsizetype k15 = (qsizetype(1) << 15) - 2;
    constexpr qsizetype k10 = (qsizetype(1) << 10) - 2;
    constexpr qsizetype kBig = qsizetype(1) << 33;
    struct Case
    {
        const char* name;
        QList<qsizetype> offsets;
    };
    // Offsets run start, end for group 0, then for group 1 and so on; -1, -1 is a group that took
    // no part in the match. The names are printed with a failure, as the loop runs the same checks
    // for the whole table.
    const Case cases[] = {
        {"no groups", {}},
        {"whole match only", {3, 9}},
        {"one group at the widest packed offset", {0, k30}},
        {"one group one past it", {0, k30 + 1}},
        {"two groups, the second unset", {0, 5, -1, -1}},
        {"two groups at the widest short offset", {k15, k15, 0, k15}},
        {"two groups one past it", {0, k15 + 1, 1, 2}},
        {"three groups", {0, 9, 1, 3, 4, 9}},
        {"three groups at the widest packed offset, one unset", {0, k10, -1, -1, k10, k10}},
        {"three groups one past it", {0, k10 + 1, 1, 3, 4, 9}},
        {"four groups", {0, 9, 1, 3, 4, 9, 5, 6}},
        {"offsets past 32 bits", {kBig, kBig + 4}},
        {"an odd offset count keeps the whole groups", {1, 4, 2}},
    };
    // Ten characters are enough although some offsets go past 2^33: the checks read offsets and
    // the whole subject, never the text of a group.
    const QString subject = QStringLiteral("0123456789");
    for (const Case& c : cases) {
        MatchGroups groups;
        groups.offsets = c.offsets;
        // Compares a match with the MatchGroups it was made from. A failed ASSERT_EQ leaves only
        // this lambda, so the remaining ways of holding the offsets are still tried.
        const auto check = [&](const SearchMatch& m, const char* how) {
            ASSERT_EQ(m.groupCount(), groups.groupCount()) << c.name << ", " << how;
            // Runs one index beyond both ends, from -1 to groupCount(), so that indexes out of
            // range must answer as MatchGroups does.
            for (int g = -1; g <= groups.groupCount(); ++g) {
                EXPECT_EQ(m.isSet(g), groups.isSet(g)) << c.name << ", " << how << ", group " << g;
                EXPECT_EQ(m.start(g), groups.start(g)) << c.name << ", " << how << ", group " << g;
                EXPECT_EQ(m.end(g), groups.end(g)) << c.name << ", " << how << ", group " << g;
                // -7 is neither an offset nor the -1 of an unset group, so it shows that span()
                // leaves both variables untouched when it returns false.
                qsizetype start = -7;
                qsizetype end = -7;
                EXPECT_EQ(m.span(g, start, end), groups.isSet(g)) << c.name << ", " << how << ", group " << g;
                EXPECT_EQ(start, groups.isSet(g) ? groups.start(g) : -7)
                    << c.name << ", " << how << ", group " << g;
                EXPECT_EQ(end, groups.isSet(g) ? groups.end(g) : -7)
                    << c.name << ", " << how << ", group " << g;
            }
            // Only whole pairs come back: {1, 4, 2} counts as one group, so {1, 4} is expected and
            // the stray 2 is dropped.
            EXPECT_EQ(m.groups().offsets, groups.offsets.first(groups.groupCount() * 2))
                << c.name << ", " << how;
            EXPECT_EQ(m.subject(), subject) << c.name << ", " << how;
        };
        SearchMatch match(subject, groups);
        check(match, "made");
        SearchMatch copy(match);
        check(copy, "copied");
        // The target already holds four groups, so the assignment has to replace offsets that are
        // there, often with fewer or none.
        SearchMatch assigned(subject, MatchGroups{{0, 1, 2, 3, 4, 5, 6, 7}});
        assigned = copy;
        check(assigned, "assigned over spilled offsets");
        SearchMatch moved(std::move(copy));
        check(moved, "moved");
        // Reading the moved-from match is intended: it has to be empty, not merely in some valid
        // state, and it must accept an assignment again below.
        EXPECT_EQ(copy.groupCount(), 0) << c.name;
        EXPECT_FALSE(copy.hasMatch()) << c.name;
        copy = std::move(moved);
        check(copy, "moved back");
    }
}

TEST(SearchDescriptor, HitOwnsItsLineAndMatchTogetherAndFreesThem)
{
    // In "a id=42 b" group 0 is "id=42" from 2 to 7 and group 1 is "42" from 5 to 7.
    MatchGroups groups{{2, 7, 5, 7}};
    // Weak pointers watch the line and the hit without keeping them alive; only kept, a pointer to
    // the match, outlives the inner scope.
    std::weak_ptr<LineDescriptor> line;
    std::weak_ptr<SearchDescriptor> record;
    std::shared_ptr<const SearchMatch> kept;
    {
        auto hit = SearchDescriptor::makeHit(4, 99, QStringLiteral("a id=42 b"), &groups);
        line = hit->lineDesc;
        record = hit;
        EXPECT_EQ(hit->lineDesc->lineNumber, 4);
        EXPECT_EQ(hit->lineDesc->filePosition, 99);
        EXPECT_TRUE(hit->subDescs.isEmpty());
        hit->lineDesc->lineText = QStringLiteral("rewritten");
        ASSERT_TRUE(hit->rxMatch);
        EXPECT_EQ(hit->rxMatch->subStrings(), (QStringList{QStringLiteral("id=42"), QStringLiteral("42")}));
        kept = hit->rxMatch;
    }
    // The match keeps the line's block alive; once it goes, nothing of the hit is left.
    EXPECT_TRUE(record.expired());
    EXPECT_FALSE(line.expired());
    kept.reset();
    EXPECT_TRUE(line.expired());

    auto plain = SearchDescriptor::makeHit(1, 2, QStringLiteral("no groups"));
    // Without groups no match object is made, so whoever reads a hit must test rxMatch before
    // using it.
    EXPECT_FALSE(plain->rxMatch);
    EXPECT_EQ(plain->lineDesc->lineText, QStringLiteral("no groups"));
}

TEST(SearchDescriptor, SubHitsReadLikeAListAndCopyByValue)
{
    SearchDescriptor hit;
    for (const auto& sub : hit.subDescs)
        ADD_FAILURE() << "an empty list walked " << sub.get();
    // The const walk is tried as well, since it may take other iterators than the walk above.
    for (auto& sub : std::as_const(hit).subDescs)
        ADD_FAILURE() << "an empty list walked " << sub.get();
    EXPECT_TRUE(static_cast<const SearchDescriptorList&>(hit.subDescs).isEmpty());

    auto first = std::make_shared<SearchDescriptor>();
    hit.subDescs.append(first);
    hit.subDescs << std::make_shared<SearchDescriptor>();
    // The copy gets a list of its own, but its entries are shared pointers to the same sub-hits.
    // Removing one from the copy leaves both entries in hit.
    SearchDescriptor copy = hit;
    copy.subDescs.removeAt(0);
    EXPECT_EQ(hit.subDescs.size(), 2);
    EXPECT_EQ(hit.subDescs.first(), first);
    EXPECT_EQ(copy.subDescs.size(), 1);
    const SearchDescriptorList& asList = hit.subDescs;
    EXPECT_EQ(asList.size(), 2);
    // The same pointer may stand in the list several times; nothing merges duplicates.
    copy.subDescs = SearchDescriptorList{first, first, first};
    EXPECT_EQ(copy.subDescs.count(), 3);
    copy.subDescs.clear();
    EXPECT_TRUE(copy.subDescs.isEmpty());
    EXPECT_EQ(hit.subDescs.size(), 2);
}

TEST(LineDescriptor, SpansReadAndChangeLikeAList)
{
    // Reduces the spans to their start indexes, so that order and count are compared in one check.
    const auto starts = [](const PackedList<LineMetaData>& spans) {
        QList<qint64> list;
        for (const LineMetaData& s : spans)
            list.append(s.startIdx);
        return list;
    };
    LineDescriptor line;
    // An empty list holds no block, and reading, walking, sorting or reserving nothing makes none.
    line.metaData.reserve(0);
    std::sort(line.metaData.begin(), line.metaData.end(),
              [](const auto& a, const auto& b) { return a.startIdx < b.startIdx; });
    for (const LineMetaData& s : line.metaData)
        ADD_FAILURE() << "an empty list walked " << s.startIdx;
    EXPECT_EQ(line.metaData.capacity(), 0);
    EXPECT_EQ(line.metaData.data(), nullptr);

    line.metaData.append(LineMetaData(5, 6));
    line.metaData.push_back(LineMetaData(1, 2));
    line.metaData << LineMetaData(3, 4);
    line.metaData.emplaceBack(9, 10, QStringLiteral("upp"), QVariant());
    // Inserting at the front shifts the four spans there, giving the starts 7, 5, 1, 3, 9.
    line.metaData.insert(0, LineMetaData(7, 8));
    // Past the first block: the items move to a bigger one and keep their commands.
    line.metaData.emplaceBack(11, 12, QStringLiteral("low"), QVariant(4));
    // An item of the list itself appended while the list grows.
    line.metaData.reserve(line.metaData.size());
    // Item 4 is the span starting at 9, passed as a reference into the list's own block. It must
    // be copied before that block is given up, or the new last span would be read from freed
    // memory.
    line.metaData.append(line.metaData[4]);
    EXPECT_EQ(starts(line.metaData), (QList<qint64>{7, 5, 1, 3, 9, 11, 9}));
    EXPECT_EQ(line.metaData.last().cmds[0].cmd, QStringLiteral("upp"));
    EXPECT_EQ(line.metaData[5].cmds[0].value.toInt(), 4);
    std::stable_sort(line.metaData.begin(), line.metaData.end(),
                     [](const auto& a, const auto& b) { return a.startIdx < b.startIdx; });
    // Both spans starting at 9 survive the sort; the end index checked next shows that whole spans
    // moved, not just their starts.
    EXPECT_EQ(starts(line.metaData), (QList<qint64>{1, 3, 5, 7, 9, 9, 11}));
    EXPECT_EQ(line.metaData.first().endIdx, 2);
    EXPECT_EQ(line.metaData.constLast().startIdx, 11);
    // Comparing addresses shows that at() and [] give the item itself, not a copy.
    EXPECT_EQ(&line.metaData.at(2), &line.metaData[2]);

    // A copy of the list, or of the record, is the caller's own.
    auto other = line.clone(false);
    other->metaData = line.metaData;
    other->metaData.removeAt(0);
    EXPECT_EQ(other->metaData.takeLast().startIdx, 11);
    other->metaData[0] = LineMetaData(40, 41);
    EXPECT_EQ(line.metaData.size(), 7);
    // The copy began as 1, 3, 5, 7, 9, 9, 11. Removing the first and taking the last leaves 3, 5,
    // 7, 9, 9, and the assignment then turns 3 into 40.
    EXPECT_EQ(starts(other->metaData), (QList<qint64>{40, 5, 7, 9, 9}));
    // The result is the number of spans removed: 5 and the two 9s make 3.
    EXPECT_EQ(other->metaData.removeIf([](const auto& s) { return s.startIdx == 9 || s.startIdx == 5; }), 3);
    EXPECT_EQ(starts(other->metaData), (QList<qint64>{40, 7}));
    PackedList<LineMetaData> moved = std::move(other->metaData);
    EXPECT_TRUE(other->metaData.isEmpty());
    EXPECT_EQ(starts(moved), (QList<qint64>{40, 7}));
    moved.clear();
    EXPECT_TRUE(moved.isEmpty());
    // clear() gives the block back too, so the capacity drops to 0 with the size.
    EXPECT_EQ(moved.capacity(), 0);
}

TEST(searchStats, CountersTreatMinusOneAsOneStep)
{
    struct Case
    {
        qint64 amount;
        qint64 expected;
    };
    // Only -1 is special and adds one; other amounts are added as they are, so -5 lowers the
    // counter by 5.
    const Case cases[] = {{-1, 1}, {0, 0}, {3, 3}, {-5, -5}};
    for (const Case& c : cases) {
        // New counters for each case, as the amounts would otherwise add up across the table.
        searchStats stats;
        // The counters below count although enabled is false, so the flag does not hold them back.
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
    // With no start time set, asking for the end is an error that throws, not a duration of zero.
    EXPECT_THROW(stats.setEndTime(), NilObjectException);
    stats.setStartTime();
    stats.setEndTime();
    const QDateTime first = stats.endTime;
    // A second call replaces the end time. The new one may equal the first, as both can fall in
    // the same millisecond, hence the greater-or-equal check.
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

TEST(PackedList, LentRoomIsNeverFreedNorHandedToAnotherList)
{
    // Raw bytes have no alignment of their own for spans, hence the alignas. The room stands
    // outside the inner scope so that it outlives the lists, whose destructors still touch the
    // spans in it.
    alignas(LineMetaData) unsigned char room[PackedList<LineMetaData>::storageBytes(2)];
    {
        PackedList<LineMetaData> lent;
        lent.useStorage(room, 2);
        EXPECT_EQ(lent.capacity(), 2);
        lent.emplaceBack(1, 2, QStringLiteral("upp"), QVariant(1));
        lent.emplaceBack(3, 4, QStringLiteral("low"), QVariant(2));
        // A copy and a moved-to list get blocks of their own; the moved-from list keeps the room.
        PackedList<LineMetaData> copy = lent;
        // The room cannot change owner as a block of the list's own could, so the spans themselves
        // have to move out of it.
        PackedList<LineMetaData> moved = std::move(lent);
        EXPECT_TRUE(lent.isEmpty());
        EXPECT_EQ(lent.capacity(), 2);
        ASSERT_EQ(moved.size(), 2);
        EXPECT_EQ(moved[1].cmds[0].value.toInt(), 2);
        EXPECT_EQ(copy[0].cmds[0].cmd, QStringLiteral("upp"));
        // The room is used again, and left when the list outgrows it.
        lent.emplaceBack(5, 6, QStringLiteral("d2h"), QVariant(3));
        lent.emplaceBack(7, 8);
        lent.emplaceBack(9, 10);
        // The third span does not fit the room for 2, so the list goes on in a larger block, and
        // the first span must arrive there with its command.
        EXPECT_GT(lent.capacity(), 2);
        EXPECT_EQ(lent[0].cmds[0].value.toInt(), 3);
        EXPECT_EQ(lent.last().startIdx, 9);
        moved = std::move(copy);
        EXPECT_EQ(moved.size(), 2);
    }
    // Leaving the scope freed none of the room (the lists above would have crashed doing so).
    SUCCEED();
}

TEST(CmdList, OneCommandSharedMoreInOneBlock)
{
    CmdList cmds;
    EXPECT_TRUE(cmds.isEmpty());
    EXPECT_EQ(cmds.begin(), cmds.end());
    cmds.emplace_back(QStringLiteral("upp"), QVariant(1));
    ASSERT_EQ(cmds.size(), 1);
    EXPECT_EQ(cmds.first().cmd, QStringLiteral("upp"));
    // The second command may be the first itself.
    cmds.append(cmds[0]);
    cmds.push_back(CmdDescriptor(QStringLiteral("low"), QVariant(3)));
    ASSERT_EQ(cmds.size(), 3);
    QStringList keywords;
    for (const CmdDescriptor& command : cmds)
        keywords.append(command.cmd);
    EXPECT_EQ(keywords, QStringList({"upp", "upp", "low"}));
    EXPECT_EQ(cmds.last().value.toInt(), 3);

    CmdList copy = cmds;
    // cmds is moved from only after copy was made, so copy has to keep its three commands through
    // both the move and its own clear().
    CmdList moved = std::move(cmds);
    EXPECT_TRUE(cmds.isEmpty());
    EXPECT_EQ(moved.size(), 3);
    EXPECT_EQ(copy.size(), 3);
    copy.clear();
    EXPECT_TRUE(copy.isEmpty());
    CmdList single;
    single.emplace_back(QStringLiteral("rst"), QVariant());
    // A list of one command replaces a list of three, so the target must drop its block and go
    // back to the single form.
    moved = std::move(single);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].cmd, QStringLiteral("rst"));
    EXPECT_TRUE(single.isEmpty());
}

TEST(CmdList, SpansShareACommandUntilOneChangesIt)
{
    // make() hands out a reference that the caller must release; the lists take their own, so the
    // command outlives the release() below.
    const SharedCmd* command = SharedCmd::make(QStringLiteral("upp"), QVariant(7));
    CmdList a(*command);
    CmdList b(*command);
    CmdList c = b;
    command->release();
    // Reading shares: every list reads the one command.
    EXPECT_EQ(&a[0], &b[0]);
    EXPECT_EQ(&c.first(), &a.first());
    // A change goes to a copy of the list's own; the others keep the shared command.
    a.changeAt(0).cmd = QStringLiteral("low");
    EXPECT_EQ(a[0].cmd, QStringLiteral("low"));
    EXPECT_EQ(b[0].cmd, QStringLiteral("upp"));
    EXPECT_EQ(&b[0], &c[0]);
    // A second command moves the shared one into the list's block, value and all.
    c.append(CmdDescriptor(QStringLiteral("prfx"), QVariant(1)));
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].cmd, QStringLiteral("upp"));
    EXPECT_EQ(c[0].value.toInt(), 7);
    EXPECT_NE(&c[0], &b[0]);
    b.clear();
    EXPECT_TRUE(b.isEmpty());
    // c was copied from b, yet it keeps its value after b is cleared, as its commands now stand in
    // its own block.
    EXPECT_EQ(c[0].value.toInt(), 7);
}

TEST(LineMetaData, SpansMoveAsBytes)
{
    // A span's commands hold no pointer into the span, so lists may move spans by their bytes.
    EXPECT_TRUE(QTypeInfo<LineMetaData>::isRelocatable);
    // Forty appends with no room reserved make the list grow along the way. Text and value follow
    // the index, so a span lost or mixed up in a move would show.
    PackedList<LineMetaData> spans;
    for (int i = 0; i < 40; ++i)
        spans.emplaceBack(i, i, QStringLiteral("k%1").arg(i), QVariant(i));
    spans[3].cmds.append(CmdDescriptor(QStringLiteral("second"), QVariant()));
    ASSERT_EQ(spans.size(), 40);
    EXPECT_EQ(spans[39].cmds[0].cmd, QStringLiteral("k39"));
    EXPECT_EQ(spans[3].cmds[1].cmd, QStringLiteral("second"));
    EXPECT_EQ(spans[0].cmds[0].value.toInt(), 0);
}

// An append of one of the list's own items, at every fill up to past its room: the item is copied
// before the items move to a larger block, so the new last item is the one asked for.
TEST(PackedList, AppendingOneOfItsOwnItemsCopiesItBeforeTheListGrows)
{
    PackedList<QString> texts;
    for (int i = 0; i < 20; ++i) {
        texts.emplaceBack(QStringLiteral("text %1").arg(i));
        // Points into the list's own block and is taken anew in each round, because an append may
        // move the items and leave an older reference dangling.
        const QString& first = texts[0];
        const qsizetype before = texts.size();
        texts.emplaceBack(first);
        ASSERT_EQ(texts.size(), before + 1);
        EXPECT_EQ(texts.last(), QStringLiteral("text 0")) << "after " << before << " items";
        // Takes the extra item off again, so the list gains one item a round and the self-append
        // is tried at each size from 1 to 20.
        texts.removeAt(texts.size() - 1);
    }
    EXPECT_EQ(texts.size(), 20);
    EXPECT_EQ(texts[19], QStringLiteral("text 19"));
}
