#include "model/HitRecording.h"

#include "logfile/SearchDescriptor.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<SearchDescriptor> lineHit(const QString& text)
{
    auto hit = std::make_shared<SearchDescriptor>();
    hit->lineDesc = std::make_shared<LineDescriptor>(1, 0, text);
    return hit;
}

struct Watched
{
    std::weak_ptr<LineMetaData> span;
    std::weak_ptr<CmdDescriptor> command;
};

std::vector<Watched> watch(const LineDescriptor& line)
{
    std::vector<Watched> out;
    for (const auto& span : line.metaData)
        out.push_back({span, span->cmds.value(0)});
    return out;
}

} // namespace

// With a reservation of `room` records (0 for none), records `count` spans on one hit.
TEST(HitRecording, SpansAndCommandsAreFreedWithTheirLine)
{
    struct Case
    {
        const char* name;
        qsizetype room;
        int count;
    };
    const Case cases[] = {
        {"each on its own", 0, 3},
        {"all in the reserved blocks", 3, 3},
        {"past the reservation", 2, 4},
    };
    for (const Case& c : cases) {
        auto hit = lineHit("abcdefghij");
        {
            std::optional<HitRecording::Reservation> room;
            if (c.room > 0)
                room.emplace(*hit, c.room);
            for (int i = 0; i < c.count; ++i)
                HitRecording::record(*hit, i, i + 1, QStringLiteral("c%1").arg(i), QVariant(i));
        }
        const auto& spans = hit->lineDesc->metaData;
        ASSERT_EQ(spans.size(), c.count) << c.name;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(spans[i]->startIdx, i) << c.name;
            EXPECT_EQ(spans[i]->endIdx, i + 1) << c.name;
            ASSERT_EQ(spans[i]->cmds.size(), 1) << c.name;
            EXPECT_EQ(spans[i]->cmds[0]->cmd, QStringLiteral("c%1").arg(i)) << c.name;
            EXPECT_EQ(spans[i]->cmds[0]->value.toInt(), i) << c.name;
        }
        // A command taken out of its span stays valid after the line is gone.
        std::shared_ptr<CmdDescriptor> kept = spans[0]->cmds[0];
        const std::vector<Watched> watched = watch(*hit->lineDesc);
        hit.reset();
        EXPECT_EQ(kept->cmd, "c0") << c.name;
        for (const Watched& w : watched)
            EXPECT_TRUE(w.span.expired()) << c.name;
        kept.reset();
        for (const Watched& w : watched)
            EXPECT_TRUE(w.command.expired()) << c.name;
    }
}

TEST(HitRecording, AReservationServesOnlyItsOwnHitAndThread)
{
    auto first = lineHit("first");
    auto second = lineHit("second");
    {
        const HitRecording::Reservation room(*first, 2);
        HitRecording::record(*second, 0, 1, "other", QVariant());
        {
            const HitRecording::Reservation inner(*second, 1);
            HitRecording::record(*second, 1, 2, "inner", QVariant());
        }
        HitRecording::record(*first, 0, 4, "own", QVariant());
    }
    ASSERT_EQ(second->lineDesc->metaData.size(), 2);
    EXPECT_EQ(second->lineDesc->metaData[0]->cmds[0]->cmd, "other");
    EXPECT_EQ(second->lineDesc->metaData[1]->cmds[0]->cmd, "inner");
    ASSERT_EQ(first->lineDesc->metaData.size(), 1);
    EXPECT_EQ(first->lineDesc->metaData[0]->endIdx, 4);

    SearchDescriptor lineless;
    EXPECT_THROW(HitRecording::record(lineless, 0, 0, "x", QVariant()), NilObjectException);
}
