#include "designer/ListOfMarkers.h"
#include "FixedMeasurer.h"
#include "designer/MatchLayout.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

RegexMatchMarkerPtr group(const QString& text, int number = 1, const QString& name = QString())
{
    return std::make_shared<RegexMatchMarker>(
        number, name.isEmpty() ? QStringLiteral("$%1").arg(number) : name, Color(0xFF, 0, 0), text, 4, 12,
        QStringLiteral("pattern"), 1, 1);
}

RegexMatchMarkerPtr plain(const QString& text)
{
    return std::make_shared<RegexMatchMarker>(-1, QString(), Color(), text, 0, text.size(),
                                              QStringLiteral("pattern"), 1, 1);
}

QStringList texts(const ListOfMarkers& line)
{
    QStringList result;
    for (const RegexMatchMarkerPtr& marker : line.markers)
        result.append(marker->matchText());
    return result;
}

const FixedMeasurer kMeasure;

} // namespace

TEST(ListOfMarkers, ASegmentFitsWholeOnlyWhenTheWidthExceedsTextPlusLinePlusFive)
{
    // "abcde" is 40 wide; a new line needs more than 40 + 10 + 5.
    ListOfMarkers roomy;
    const RegexMatchMarkerPtr segment = group(QStringLiteral("abcde"));
    EXPECT_EQ(roomy.addMarker(segment, 56, &kMeasure), nullptr);
    ASSERT_EQ(roomy.markers.size(), 1);
    EXPECT_EQ(roomy.markers[0], segment) << "a segment that fits is placed itself";
    EXPECT_EQ(roomy.totalWidth, 10.0 + 40.0 + 5.0);

    // Exactly at the limit it is cut: without a break character the piece is the whole text, as
    // a copy whose parent is the segment.
    ListOfMarkers exact;
    EXPECT_EQ(exact.addMarker(segment, 55, &kMeasure), nullptr);
    ASSERT_EQ(exact.markers.size(), 1);
    EXPECT_NE(exact.markers[0], segment);
    EXPECT_EQ(exact.markers[0]->parentMarker(), segment);
    EXPECT_EQ(exact.markers[0]->matchText(), QStringLiteral("abcde"));
}

TEST(ListOfMarkers, ACutEndsAfterTheLastBreakCharacterTaken)
{
    const struct
    {
        QString text;
        qint64 width;
        QString piece;
        QString rest;
    } cases[] = {
        // Characters are taken while 8k + 15 < width; the one that reaches the limit is taken too.
        {QStringLiteral("ab cdef"), 45, QStringLiteral("ab "), QStringLiteral("cdef")},
        {QStringLiteral("abcdefgh"), 45, QStringLiteral("abcd"), QStringLiteral("efgh")},
        // The character that crosses the limit is itself a break.
        {QStringLiteral("abc.efgh"), 45, QStringLiteral("abc."), QStringLiteral("efgh")},
        {QStringLiteral(" abcdefgh"), 45, QStringLiteral(" "), QStringLiteral("abcdefgh")},
        {QStringLiteral("a,b,c,d,e"), 61, QStringLiteral("a,b,c,"), QStringLiteral("d,e")},
        {QStringLiteral("ab\tcdefg"), 45, QStringLiteral("ab\t"), QStringLiteral("cdefg")},
        // Opening brackets and hyphens are no breaks.
        {QStringLiteral("a(b-cdefg"), 45, QStringLiteral("a(b-"), QStringLiteral("cdefg")},
    };
    for (const auto& c : cases) {
        ListOfMarkers line;
        const RegexMatchMarkerPtr segment = group(c.text, 2);
        const RegexMatchMarkerPtr rest = line.addMarker(segment, c.width, &kMeasure);
        ASSERT_EQ(line.markers.size(), 1) << qPrintable(c.text);
        EXPECT_EQ(line.markers[0]->matchText(), c.piece) << qPrintable(c.text);
        ASSERT_TRUE(rest) << qPrintable(c.text);
        EXPECT_EQ(rest->matchText(), c.rest) << qPrintable(c.text);
        EXPECT_EQ(rest->parentMarker(), segment);
        // Pieces keep the group, colour and the whole segment's positions.
        EXPECT_EQ(rest->matchGroupNum(), 2);
        EXPECT_EQ(rest->matchTextStartPos(), 4);
        EXPECT_EQ(rest->matchTextEndPos(), 12);
        EXPECT_EQ(segment->matchText(), c.text) << "the segment cut keeps its whole text";
    }
}

TEST(ListOfMarkers, AFullLineHandsTheWholeTextOnAndEmptyTextsFitOrDrop)
{
    ListOfMarkers line;
    EXPECT_EQ(line.addMarker(group(QStringLiteral("abcd")), 60, &kMeasure), nullptr);
    EXPECT_EQ(line.totalWidth, 47.0);
    // 47 + 5 already reaches 52: nothing is taken, the whole text comes back.
    const RegexMatchMarkerPtr next = group(QStringLiteral("xyz"));
    const RegexMatchMarkerPtr rest = line.addMarker(next, 52, &kMeasure);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->matchText(), QStringLiteral("xyz"));
    EXPECT_EQ(rest->parentMarker(), next);
    EXPECT_EQ(line.markers.size(), 1);
    EXPECT_EQ(line.totalWidth, 47.0);

    // An empty group that fits adds its label's width: the 5 needs two characters of text.
    EXPECT_EQ(line.addMarker(group(QString()), 100, &kMeasure), nullptr);
    EXPECT_EQ(line.markers.size(), 2);
    EXPECT_EQ(line.totalWidth, 47.0 + 16.0);
    // One that does not fit is dropped.
    EXPECT_EQ(line.addMarker(group(QString()), 60, &kMeasure), nullptr);
    EXPECT_EQ(line.markers.size(), 2);
}

TEST(ListOfMarkers, ANewLineTakesACharacterHoweverNarrow)
{
    for (qint64 width : {-5, 0, 4, 15}) {
        ListOfMarkers line;
        const RegexMatchMarkerPtr rest = line.addMarker(group(QStringLiteral("😀bc")), width, &kMeasure);
        ASSERT_EQ(line.markers.size(), 1) << width;
        EXPECT_EQ(line.markers[0]->matchText(), QStringLiteral("😀")) << "a surrogate pair stays whole";
        ASSERT_TRUE(rest);
        EXPECT_EQ(rest->matchText(), QStringLiteral("bc"));
    }
}

TEST(ListOfMarkers, LabelWidthAndBreakCharacters)
{
    const struct
    {
        QString text;
        QString label;
        double width;
    } labels[] = {
        {QStringLiteral("ab"), QStringLiteral("$1"), 5.0},
        {QStringLiteral("abc"), QStringLiteral("id"), 5.0},
        {QStringLiteral("ab"), QStringLiteral("$10"), 24.0},
        {QStringLiteral("a"), QStringLiteral("$1"), 16.0},
        {QString(), QStringLiteral("$1"), 16.0},
        {QStringLiteral("plain"), QStringLiteral("$-1"), 24.0},
    };
    for (const auto& c : labels)
        EXPECT_EQ(ListOfMarkers::labelWidth(c.text, c.label, kMeasure), c.width)
            << qPrintable(c.text) << " " << qPrintable(c.label);

    ListOfMarkers line;
    for (const char* yes : {" ", ".", ",", "/", ")", "]", ">", "\"", "\t", "\n", "\r"})
        EXPECT_TRUE(line.isSeparator(QString::fromLatin1(yes))) << int(yes[0]);
    for (const char* no : {"", "(", "[", "<", "-", ":", ";", "a", "1", "  "})
        EXPECT_FALSE(line.isSeparator(QString::fromLatin1(no))) << no;
}

TEST(ListOfMarkers, MissingMeasurerOrMarkerRaisesAndChangesNothing)
{
    ListOfMarkers line;
    EXPECT_THROW(line.addMarker(group(QStringLiteral("a")), 100, nullptr), NilObjectException);
    EXPECT_THROW(line.addMarker(nullptr, 100, &kMeasure), NilObjectException);
    EXPECT_TRUE(line.markers.isEmpty());
    EXPECT_EQ(line.totalWidth, 10.0);
}

TEST(MatchLayout, PlacesBoxesLabelsAndGapsAsDrawn)
{
    MatchLayout layout;
    const RegexMatchMarkerPtr first = group(QStringLiteral("abcde"));
    const RegexMatchMarkerPtr named = group(QStringLiteral("fghij"), 2, QStringLiteral("name"));
    const RegexMatchMarkerPtr between = plain(QStringLiteral("-"));
    layout.build({first, between, named}, 540, 10.0, kMeasure);
    ASSERT_EQ(layout.items().size(), 3);

    const MatchLayout::Item& a = layout.items()[0];
    EXPECT_EQ(a.x, 10.0);
    EXPECT_EQ(a.baseline, 15.0);
    EXPECT_EQ(a.box, QRectF(8.0, 2.0, 44.0, 18.0));
    EXPECT_EQ(a.label, QStringLiteral("$1"));
    EXPECT_EQ(a.labelSpot, QPointF(24.0, 35.0));
    // Five characters under a two-character label: gap 5. Plain text: gap 5, no box.
    EXPECT_EQ(layout.items()[1].x, 55.0);
    EXPECT_TRUE(layout.items()[1].box.isNull());
    EXPECT_EQ(layout.items()[2].x, 68.0);
    EXPECT_EQ(layout.items()[2].label, QStringLiteral("name"));
    EXPECT_EQ(layout.drawnMarkers(), (QList<RegexMatchMarkerPtr>{first, named}));
    EXPECT_EQ(layout.contentHeight(), 40.0);
}

TEST(MatchLayout, WrapsOverLinesAndChainsThePieces)
{
    // 15 characters over lines of width 55: 8k + 15 >= 55 at k = 5, so five characters a line.
    MatchLayout layout;
    const RegexMatchMarkerPtr segment = group(QStringLiteral("abcdefghijklmno"));
    layout.build({segment}, 55.9, 10.0, kMeasure);
    ASSERT_EQ(layout.lines().size(), 3);
    EXPECT_EQ(texts(layout.lines()[0]), QStringList{QStringLiteral("abcde")});
    EXPECT_EQ(texts(layout.lines()[2]), QStringList{QStringLiteral("klmno")});
    EXPECT_EQ(layout.items()[2].baseline, 15.0 + 2 * 2.5 * 16.0);
    EXPECT_EQ(layout.contentHeight(), 3 * 40.0);
    // The second piece's parent is the first rest, whose parent is the segment.
    const RegexMatchMarkerPtr& second = layout.lines()[1].markers[0];
    ASSERT_TRUE(second->parentMarker());
    EXPECT_EQ(second->parentMarker()->parentMarker(), segment);
    EXPECT_EQ(segment->matchText(), QStringLiteral("abcdefghijklmno"));
    EXPECT_EQ(layout.drawnMarkers().size(), 3);
}

// A long text runs over as many lines as it needs, at any width; a line too narrow for one
// character still takes one.
TEST(MatchLayout, EndsForAnyWidthAndRunsOverAsManyLinesAsItNeeds)
{
    const QString text(300, QLatin1Char('x'));
    for (double width : {-100.0, 0.0, 4.0, 15.0}) {
        MatchLayout layout;
        layout.build({plain(text)}, width, 10.0, kMeasure);
        EXPECT_EQ(layout.lines().size(), 300) << width;
    }
    MatchLayout long_;
    long_.build({group(QString(5000, QLatin1Char('x')))}, 4.0, 10.0, kMeasure);
    EXPECT_EQ(long_.lines().size(), 5000);
    EXPECT_EQ(long_.contentHeight(), 5000 * 40.0);
    EXPECT_EQ(long_.drawnMarkers().size(), 5000);
}

// The lines of a long segment are those that offering each rest to a new line gives, however
// wide a line is (one wider than a thousand characters too) and wherever a break falls.
TEST(MatchLayout, ALongSegmentWrapsAsItsRestsOfferedLineByLineWould)
{
    QString text;
    for (int i = 0; text.size() < 6000; ++i)
        text += (i % 5 == 0) ? QStringLiteral("word, ") : QStringLiteral("\U0001F600ab/cd ");
    text += QString(3000, QLatin1Char('y'));
    const auto lineTexts = [](const QList<ListOfMarkers>& lines) {
        QList<QStringList> result;
        for (const ListOfMarkers& line : lines)
            result.append(texts(line));
        return result;
    };
    for (qint64 width : {56, 541, 9000, 40000}) {
        const QList<RegexMatchMarkerPtr> marks{plain(QStringLiteral("before")), group(text),
                                               plain(QStringLiteral("after"))};
        QList<ListOfMarkers> offered{ListOfMarkers()};
        for (const RegexMatchMarkerPtr& mark : marks)
            for (RegexMatchMarkerPtr rest = offered.last().addMarker(mark, width, &kMeasure); rest;
                 rest = offered.last().addMarker(rest, width, &kMeasure))
                offered.append(ListOfMarkers());

        MatchLayout layout;
        layout.build(marks, double(width), 10.0, kMeasure);
        EXPECT_EQ(lineTexts(layout.lines()), lineTexts(offered)) << width;
        ASSERT_EQ(layout.lines().size(), offered.size()) << width;
        for (qsizetype k = 0; k < offered.size(); ++k)
            EXPECT_EQ(layout.lines()[k].totalWidth, offered[k].totalWidth) << width << " line " << k;
        EXPECT_EQ(marks[1]->matchText(), text) << "the segment keeps its text";
    }
}

TEST(MatchLayout, NoSegmentsLayOutNothing)
{
    MatchLayout layout;
    layout.build({}, 540, 10.0, kMeasure);
    EXPECT_TRUE(layout.isEmpty());
    EXPECT_EQ(layout.contentHeight(), 0.0);
}
