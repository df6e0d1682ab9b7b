#include "ControlTestSupport.h"

#include "actions/AnchorWindowActionTreeNode.h"
#include "logfile/DynamicBuffer.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The window kinds as the analysis run uses them: nodes of a search's mapping tree that the file
// search reads through the search node.
class WindowFixture : public ::testing::Test
{
protected:
    // Writes the lines (line 1 first) and opens the file.
    void open(const QStringList& lines)
    {
        const QString path = dir.filePath("w.log");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((lines.join('\n') + '\n').toUtf8());
        file.close();
        buffer = std::make_unique<DynamicBuffer>(QFileInfo(path), 1000);
    }
    void openNumbered(int count)
    {
        QStringList lines;
        for (int n = 1; n <= count; ++n)
            lines.append(QStringLiteral("line %1").arg(n));
        open(lines);
    }

    // Searches with the top-level items given; the 1-based numbers of the lines the search kept
    // (extra lines included, in result order), its errors and the message of the failure that
    // ended the file search, if one did.
    QList<qint64> search(const QString& pattern, const QList<std::shared_ptr<ViewNode>>& topLevel,
                         const QString& replacement = QString())
    {
        RegexDescriptor target;
        target.setSearchDetails(pattern);
        target.setReplaceDetails(replacement);
        target.setActionDetails(treeOf(topLevel, prototypes));
        searchStats stats;
        failure.clear();
        try {
            buffer->doParallelSearch(0, buffer->getMaxFileLine() - 1, {pattern}, {&target}, &stats);
        } catch (const NilObjectException& e) {
            failure = e.message();
        }
        errors = target.getFileSearchErrors();
        QList<qint64> numbers;
        for (const auto& hit : target.getResults())
            numbers.append(hit->lineDesc->lineNumber + 1);
        lastTree = target.getActionDetails();
        return numbers;
    }

    static std::shared_ptr<ViewNode> lineWindow(const QString& first, const QString& last)
    {
        return item("linew(" + first + "," + last + ",,-1)", args(first, last, ""));
    }
    static std::shared_ptr<ViewNode> extraLines(const QString& count)
    {
        return item("linep(" + count + ",,,-1)", args(count, "", ""));
    }
    static std::shared_ptr<ViewNode> anchor(const QString& start, const QString& end)
    {
        return item("anchw(" + start + "," + end + ",,-1)", args(start, end, ""));
    }
    static QList<qint64> range(qint64 from, qint64 to)
    {
        QList<qint64> out;
        for (qint64 n = from; n <= to; ++n)
            out.append(n);
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<DynamicBuffer> buffer;
    ActionTreeNode::List prototypes = allPrototypes();
    QStringList errors;
    QString failure;
    ActionTreeNode::Ptr lastTree;
};

} // namespace

TEST_F(WindowFixture, LineWindowsLimitTheLinesSearched)
{
    openNumbered(70);
    struct Case
    {
        const char* name;
        QList<std::shared_ptr<ViewNode>> nodes;
        QList<qint64> lines;
    } cases[] = {
        {"10 to 20", {lineWindow("10", "20")}, range(10, 20)},
        {"to the end", {lineWindow("65", "-1")}, range(65, 70)},
        {"from 1", {lineWindow("1", "3")}, range(1, 3)},
        {"from 0", {lineWindow("0", "3")}, range(1, 3)},
        {"last below first", {lineWindow("20", "10")}, {}},
        {"last -5", {lineWindow("1", "-5")}, {}},
        {"two windows", {lineWindow("1", "5"), lineWindow("50", "60")}, range(1, 5) + range(50, 60)},
        {"under a group it does nothing", {withChildren(item("$0"), {lineWindow("1", "2")})}, range(1, 70)},
        {"before an anchor, the anchor is not evaluated",
         {lineWindow("3", "4"), anchor("line 1$", "")},
         range(3, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search("line", c.nodes), c.lines) << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name;
    }
}

TEST_F(WindowFixture, ExtraLinesFollowEachHit)
{
    openNumbered(30);
    struct Case
    {
        const char* name;
        QString pattern;
        QList<std::shared_ptr<ViewNode>> nodes;
        QList<qint64> lines;
        QString replacement = QString();
    } cases[] = {
        {"three after 10", "line 10$", {extraLines("3")}, {10, 11, 12, 13}},
        {"none past the end", "line 30$", {extraLines("2")}, {30}},
        {"zero", "line 10$", {extraLines("0")}, {10}},
        {"negative", "line 10$", {extraLines("-2")}, {10}},
        {"a hit restarts the count", "line 1[02]$", {extraLines("3")}, {10, 11, 12, 12, 13, 14, 15}},
        {"a replacing search takes none", "line 10$", {extraLines("3")}, {10}, "x"},
        {"beyond a line window", "line 10$", {lineWindow("1", "10"), extraLines("5")}, range(10, 15)},
        {"under a group it does nothing", "line 10$", {withChildren(item("$0"), {extraLines("3")})}, {10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(c.pattern, c.nodes, c.replacement), c.lines) << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name;
    }
}

TEST_F(WindowFixture, AnchorWindowsOpenAtTheStartAndCloseAtTheEnd)
{
    open({"x", "BEGIN", "y", "END", "z", "BEGIN", "w", "BEGIN END", "v", "BEGIN again", "END"});
    struct Case
    {
        const char* name;
        QList<std::shared_ptr<ViewNode>> nodes;
        QList<qint64> lines;
    } cases[] = {
        {"regions", {anchor("BEGIN", "END")}, {2, 3, 6, 7, 10}},
        {"no end pattern", {anchor("BEGIN", "")}, range(2, 11)},
        {"a start that never matches", {anchor("NOWHERE", "END")}, {}},
        // Each node after the anchor evaluates it again: "BEGIN END" closes the region and opens it
        // again, or closes it, opens it again and closes it.
        {"followed by another node", {anchor("BEGIN", "END"), item("d2h")}, {2, 3, 6, 7, 8, 9, 10}},
        {"followed by two other nodes", {anchor("BEGIN", "END"), item("d2h"), item("upp")}, {2, 3, 6, 7, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(".", c.nodes), c.lines) << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name;
        EXPECT_TRUE(failure.isEmpty()) << c.name;
        // Every region is closed when the search ends, so the next one starts closed.
        const auto* node = dynamic_cast<const AnchorWindowActionTreeNode*>(lastTree->getSubNode(0).get());
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->inAnchorWindow) << c.name;
    }
}

TEST_F(WindowFixture, ACancelledSearchLeavesEveryRegionClosed)
{
    open({"BEGIN", "x", "y"});
    RegexDescriptor target;
    target.setSearchDetails(".");
    target.setActionDetails(treeOf({anchor("BEGIN", "")}, prototypes));
    auto* node = dynamic_cast<AnchorWindowActionTreeNode*>(target.getActionDetails()->getSubNode(0).get());
    ASSERT_NE(node, nullptr);
    // Left open by a search that stopped part way: the next search starts with it closed, and a
    // search that is cancelled closes it too.
    node->inAnchorWindow = true;
    buffer->setKillSearch(1);
    searchStats stats;
    buffer->doParallelSearch(0, 2, {"."}, {&target}, &stats);
    EXPECT_FALSE(node->inAnchorWindow);
    EXPECT_TRUE(target.getResults().isEmpty());
    buffer->setKillSearch(0);
    node->inAnchorWindow = true;
    buffer->doParallelSearch(1, 2, {"."}, {&target}, &stats);
    EXPECT_TRUE(target.getResults().isEmpty()) << "lines 2 and 3 lie outside a region that was never opened";
    EXPECT_FALSE(node->inAnchorWindow);
}

TEST_F(WindowFixture, BadWindowsFailTheirSearchWithAMessage)
{
    openNumbered(5);
    // An end pattern that does not compile is needed once the region is open, on the next line.
    EXPECT_EQ(search("line", {anchor("line 2", "(")}), QList<qint64>{2});
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(failure.startsWith("Anchor window pattern does not compile: ")) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith("; the file search stopped at line 3")) << failure.toStdString();
    // Never, where no region opens.
    EXPECT_EQ(search("line", {anchor("BEGIN", "(")}), QList<qint64>());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    // A window item without its record ends the search before a line is read.
    EXPECT_EQ(search("line", {item("linew")}), QList<qint64>());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(failure.contains("has no arguments")) << failure.toStdString();
}

// With anchor windows in several searches, and a start and an end pattern in each, the message
// names the pattern that does not compile.
TEST_F(WindowFixture, ABadAnchorPatternIsNamedInItsMessage)
{
    openNumbered(5);
    struct Case
    {
        const char* start;
        const char* end;
        QList<qint64> lines;
        const char* message;
    } cases[] = {
        {"(BEGIN",
         "END",
         {},
         "Anchor window pattern does not compile: missing closing parenthesis at offset 6 of the start "
         "pattern (BEGIN; the file search stopped at line 1"},
        {"line 1",
         "END[",
         {1},
         "Anchor window pattern does not compile: missing terminating ] for character class at "
         "offset 4 of the end pattern END[; the file search stopped at line 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search("line", {anchor(c.start, c.end)}), c.lines) << c.start;
        EXPECT_TRUE(errors.isEmpty()) << c.start;
        EXPECT_EQ(failure.toStdString(), c.message);
    }
}

TEST(AnchorWindowActionTreeNode, ChecksOfItsOwnPatterns)
{
    AnchorWindowActionTreeNode node("anchw(a)");
    EXPECT_THROW(node.checkStartAnchorMatch(u"x"), NilObjectException);
    node.setDescriptor(args("^BEGIN", "", ""));
    node.handleRegexSetup();
    EXPECT_TRUE(node.checkStartAnchorMatch(u"BEGIN x"));
    EXPECT_FALSE(node.checkStartAnchorMatch(u"x BEGIN"));
    EXPECT_FALSE(node.checkEndAnchorMatch(u"anything")) << "no end pattern never closes";
    // A pattern that does not compile is dropped without a word and keeps the fields as they were:
    // both, where the start fails; the end, where only the end does.
    node.setDescriptor(args("((", "END", ""));
    EXPECT_NO_THROW(node.handleRegexSetup());
    EXPECT_TRUE(node.checkStartAnchorMatch(u"BEGIN x"));
    EXPECT_TRUE(node.checkEndAnchorMatch(u"anything")) << "the end compiled from the empty text";
    node.setDescriptor(args("^x", "END[", ""));
    EXPECT_NO_THROW(node.handleRegexSetup());
    EXPECT_TRUE(node.checkStartAnchorMatch(u"x BEGIN"));
    EXPECT_TRUE(node.checkEndAnchorMatch(u"anything")) << "the end as it was";
    // On a new node the failure shows where the pattern is needed.
    AnchorWindowActionTreeNode fresh("anchw(a)");
    fresh.setDescriptor(args("BEGIN", "(", ""));
    EXPECT_NO_THROW(fresh.handleRegexSetup());
    EXPECT_TRUE(fresh.checkStartAnchorMatch(u"BEGIN"));
    EXPECT_THROW(fresh.checkEndAnchorMatch(u"x"), NilObjectException);
    AnchorWindowActionTreeNode badStart("anchw(a)");
    badStart.setDescriptor(args("((", "", ""));
    EXPECT_NO_THROW(badStart.handleRegexSetup());
    EXPECT_THROW(badStart.checkStartAnchorMatch(u"x"), NilObjectException);
    EXPECT_FALSE(badStart.checkEndAnchorMatch(u"x")) << "no end pattern: nothing is matched";
}
