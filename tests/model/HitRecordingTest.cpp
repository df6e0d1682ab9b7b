/*
 * Checks how commands get onto the lines of hits, either built for a single span or taken from a
 * RecordedCommand that a node keeps and many spans share. Inside a Session a thread records its
 * own copy of the shared command; outside one, the node's command itself goes onto the span. Weak
 * pointers to a payload show when the last holder has let go, and address comparisons show which
 * spans share a command.
 */
#include "model/HitRecording.h"

#include "logfile/LineMetaData.h"
#include "logfile/SearchDescriptor.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Held through a shared_ptr inside the command's QVariant, so a weak_ptr can tell when the last
// command holding it is gone.
struct Payload
{
    int number = 0;
};

std::shared_ptr<SearchDescriptor> lineHit(const QString& text)
{
    auto hit = std::make_shared<SearchDescriptor>();
    hit->lineDesc = std::make_shared<LineDescriptor>(1, 0, text);
    return hit;
}

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template at global
// scope.
Q_DECLARE_METATYPE(std::shared_ptr<Payload>)

// With room reserved for `room` records (0 for none), records `count` spans on one hit.
TEST(HitRecording, SpansKeepTheirOrderAndTheRecordsTheyReferTo)
{
    struct Case
    {
        const char* name;
        qsizetype room;
        int count;
    };
    const Case cases[] = {
        {"no room reserved", 0, 3},
        {"exactly the room reserved", 3, 3},
        {"past the room reserved", 2, 5},
    };
    for (const Case& c : cases) {
        auto record = std::make_shared<Payload>();
        const std::weak_ptr<Payload> watched = record;
        auto hit = lineHit("abcdefghij");
        hit->lineDesc->metaData.reserve(c.room);
        // Kept as an address to compare: with room for 3 and 3 spans, recording must stay in this
        // block. With room for 2 and 5 spans it has to grow, and the order and contents are
        // checked all the same.
        const LineMetaData* block = hit->lineDesc->metaData.data();
        for (int i = 0; i < c.count; ++i)
            HitRecording::record(*hit, i, i + 1, QStringLiteral("c%1").arg(i), QVariant::fromValue(record));
        const auto& spans = hit->lineDesc->metaData;
        if (c.room >= c.count) {
            EXPECT_EQ(spans.data(), block) << c.name << ": the reserved block was given up";
        }
        ASSERT_EQ(spans.size(), c.count) << c.name;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(spans[i].startIdx, i) << c.name;
            EXPECT_EQ(spans[i].endIdx, i + 1) << c.name;
            ASSERT_EQ(spans[i].cmds.size(), 1) << c.name;
            EXPECT_EQ(spans[i].cmds[0].cmd, QStringLiteral("c%1").arg(i)) << c.name;
            EXPECT_EQ(spans[i].cmds[0].value.value<std::shared_ptr<Payload>>(), record) << c.name;
        }
        // A command copied out of its span shares the record and outlives the line; once both
        // are gone the record is freed.
        const CmdDescriptor kept = spans[0].cmds[0].clone();
        // The test's own reference and the hit must both go first, so that the copied command is
        // the remaining owner.
        record.reset();
        hit.reset();
        EXPECT_EQ(kept.cmd, "c0") << c.name;
        EXPECT_FALSE(watched.expired()) << c.name;
        // One reference is in the command's QVariant and the other in the temporary that value()
        // returns, hence 2.
        EXPECT_EQ(kept.value.value<std::shared_ptr<Payload>>().use_count(), 2) << c.name;
    }
}

TEST(HitRecording, ALinelessHitIsAnError)
{
    SearchDescriptor lineless;
    EXPECT_THROW(HitRecording::record(lineless, 0, 0, "x", QVariant()), NilObjectException);
}

// A node's command is recorded on every hit without a copy per span: the spans of one thread's
// session share that thread's own copy, other threads have theirs, and the value goes with the
// last span that holds it.
TEST(HitRecording, ANodesCommandIsSharedByItsSpansThroughEachThreadsOwnCopy)
{
    auto record = std::make_shared<Payload>();
    const std::weak_ptr<Payload> watched = record;
    HitRecording::RecordedCommand recorded;
    const SharedCmd& command = recorded.get(QStringLiteral("h2d"), QVariant::fromValue(record));
    record.reset();
    // The empty value passed here is ignored, since the command already exists.
    EXPECT_EQ(&recorded.get(QStringLiteral("h2d"), QVariant()), &command) << "made once, until reset";

    auto first = lineHit("abcdef");
    auto second = lineHit("ghijkl");
    auto other = lineHit("mnopqr");
    {
        const HitRecording::Session session;
        HitRecording::record(*first, 0, 1, command);
        HitRecording::record(*first, 2, 3, command);
        HitRecording::record(*second, 4, 5, command);
        // The thread records on a hit of its own and is joined before anything is read, so the
        // test needs no lock.
        std::thread([&] {
            const HitRecording::Session own;
            HitRecording::record(*other, 0, 2, command);
        }).join();
    }
    const CmdDescriptor* shared = &first->lineDesc->metaData[0].cmds[0];
    EXPECT_EQ(&first->lineDesc->metaData[1].cmds[0], shared);
    EXPECT_EQ(&second->lineDesc->metaData[0].cmds[0], shared);
    // Compared by address: the first and second hits share one copy, which is neither the node's
    // command nor the one recorded by the other thread.
    EXPECT_NE(shared, &command.command()) << "the thread's own copy is recorded";
    EXPECT_NE(&other->lineDesc->metaData[0].cmds[0], shared);
    for (const auto& hit : {first, second, other}) {
        const LineMetaData& span = hit->lineDesc->metaData[0];
        EXPECT_EQ(span.origStartIdx, span.startIdx);
        EXPECT_EQ(span.cmds[0].cmd, QStringLiteral("h2d"));
        EXPECT_FALSE(span.cmds[0].value.value<std::shared_ptr<Payload>>() == nullptr);
    }

    // Outside a session the node's command itself is recorded.
    auto lone = lineHit("stuvwx");
    HitRecording::record(*lone, 1, 2, command);
    EXPECT_EQ(&lone->lineDesc->metaData[0].cmds[0], &command.command());

    // The holders are let go one by one: the node's command, then the session hits. The span on
    // the lone hit is then what keeps the payload alive, until it goes too. The reference named
    // command is not used after this reset.
    recorded.reset();
    first.reset();
    second.reset();
    other.reset();
    EXPECT_FALSE(watched.expired()) << "a span still holds the command";
    lone.reset();
    EXPECT_TRUE(watched.expired());
}

TEST(HitRecording, ThreadsThatAskForANodesCommandAtOnceGetTheSameOne)
{
    HitRecording::RecordedCommand recorded;
    // Sized before the threads start, so that a thread writes just its own slot and the vector
    // never moves.
    std::vector<const SharedCmd*> got(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] { got[t] = &recorded.get(QStringLiteral("upp"), QVariant(int(t))); });
    for (std::thread& thread : threads)
        thread.join();
    // The threads pass different values, and which of them is kept depends on who comes first, so
    // only the addresses are compared.
    for (const SharedCmd* command : got)
        EXPECT_EQ(command, got[0]);
    // After a reset the next value is recorded.
    recorded.reset();
    EXPECT_EQ(recorded.get(QStringLiteral("upp"), QVariant(42)).command().value.toInt(), 42);
}
