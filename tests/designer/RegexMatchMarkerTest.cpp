/*
 * Checks the marker that describes one segment of a regex match: its constructor takes values as
 * given, a clone is independent and has no parent, the parent link owns what it points to, and the
 * hit test uses a box set after construction.
 */
#include "designer/RegexMatchMarker.h"

#include <gtest/gtest.h>

TEST(RegexMatchMarker, ConstructorStoresItsArgumentsUnchecked)
{
    // The start 9 lies behind the end 2 and the group number is -1 with no name. They come back as
    // passed, so nothing here orders or corrects positions.
    const RegexMatchMarker marker(-1, QString(), Color(1, 2, 3, 4), QString(), 9, 2,
                                  QStringLiteral("pattern"), 1, 1);
    EXPECT_EQ(marker.matchGroupNum(), -1);
    EXPECT_EQ(marker.matchGrpName(), QString());
    EXPECT_EQ(marker.matchGroupColor(), Color(1, 2, 3, 4));
    EXPECT_EQ(marker.matchTextStartPos(), 9);
    EXPECT_EQ(marker.matchTextEndPos(), 2);
    EXPECT_EQ(marker.matchPattern(), QStringLiteral("pattern"));
    EXPECT_EQ(marker.parentMarker(), nullptr);
    EXPECT_EQ(marker.textAreaTopLeftX(), 0.0);
    // Without a name the label is built from the number, so -1 gives "$-1".
    EXPECT_EQ(marker.label(), QStringLiteral("$-1"));
}

TEST(RegexMatchMarker, CloneCopiesEverythingButTheParentAndStaysSeparate)
{
    auto parent = std::make_shared<RegexMatchMarker>();
    RegexMatchMarker marker(3, QStringLiteral("id"), Color(0xFF, 0, 0), QStringLiteral("abcdefgh"), 4, 12,
                            QStringLiteral("pattern"), 1, 1);
    marker.setParentMarker(parent);
    marker.setTextAreaTopLeftX(10.5);
    marker.setTextAreaTopLeftY(20.0);
    marker.setTextAreaBottomRightX(30.0);
    marker.setTextAreaBottomRightY(40.25);

    const RegexMatchMarkerPtr copy = marker.clone();
    EXPECT_EQ(copy->parentMarker(), nullptr);
    EXPECT_EQ(copy->matchGroupNum(), 3);
    EXPECT_EQ(copy->matchGrpName(), QStringLiteral("id"));
    EXPECT_EQ(copy->matchText(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(copy->textAreaTopLeftX(), 10.5);
    EXPECT_EQ(copy->textAreaTopLeftY(), 20.0);
    EXPECT_EQ(copy->textAreaBottomRightX(), 30.0);
    EXPECT_EQ(copy->textAreaBottomRightY(), 40.25);

    copy->setMatchText(QStringLiteral("abc"));
    copy->setParentMarker(nullptr);
    EXPECT_EQ(marker.matchText(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(marker.parentMarker(), parent);
    // Setting the text leaves the positions of the whole segment.
    EXPECT_EQ(copy->matchTextStartPos(), 4);
    EXPECT_EQ(copy->matchTextEndPos(), 12);
}

TEST(RegexMatchMarker, APieceKeepsItsParentAlive)
{
    std::weak_ptr<RegexMatchMarker> watched;
    RegexMatchMarkerPtr piece;
    {
        // After this block the piece's parent link is the last owner of the segment; the weak
        // pointer watches without owning.
        auto segment = std::make_shared<RegexMatchMarker>();
        watched = segment;
        piece = segment->clone();
        piece->setParentMarker(segment);
    }
    EXPECT_FALSE(watched.expired());
    piece->setParentMarker(nullptr);
    EXPECT_TRUE(watched.expired());
}

TEST(RegexMatchMarker, HitTestIsStrictlyInsideTheRecordedBox)
{
    RegexMatchMarker marker;
    // Before a corner is set even the origin misses, as no point lies strictly inside an empty
    // box.
    EXPECT_FALSE(marker.isItMe(0, 0)) << "no box recorded";
    marker.setTextAreaTopLeftX(10);
    marker.setTextAreaTopLeftY(20);
    marker.setTextAreaBottomRightX(30);
    marker.setTextAreaBottomRightY(40);
    // The box runs from 10 to 30 across and 20 to 40 down. The two hits lie one unit inside
    // opposite corners; the four misses each touch one edge: left, right, top, bottom.
    const struct
    {
        qint64 x;
        qint64 y;
        bool inside;
    } points[] = {{11, 21, true},  {29, 39, true},  {10, 30, false},
                  {30, 39, false}, {20, 20, false}, {20, 40, false}};
    for (const auto& p : points)
        EXPECT_EQ(marker.isItMe(p.x, p.y), p.inside) << p.x << "," << p.y;
}
