#include "model/RegexDescriptor.h"
#include "model/GrpTreeViewNode.h"
#include "model/HitRecording.h"
#include "model/MappingActionTreeNode.h"
#include "model/MyTreeViewNode.h"
#include "platform/CancelScope.h"
#include "platform/Exceptions.h"
#include "platform/UIThread.h"

#include "logfile/searchStats.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// Records its type on the span it is given.
class Recorder : public ActionTreeNode
{
public:
    // The type doubles as the recorded command name, so a span tells which action made it.
    explicit Recorder(const QString& kind) { setType(kind); }
    void doMetaAction(SearchDescriptor& hit, qint64 start, qint64 end) override
    {
        HitRecording::record(hit, start, end, getType(), QVariant());
    }
};

// Records like Recorder but, like the value actions, takes no text.
class PassingRecorder : public Recorder
{
public:
    using Recorder::Recorder;
    // Tells the walk that this node needs no group text; its spans must come out the same as those
    // of Recorder.
    bool usesGroupText() const override { return false; }
};

// Hands on the group's text in upper case.
class Rewriter : public ActionTreeNode
{
public:
    Rewriter() { setType("rewrite"); }
    // The returned text takes the place of the group's text in the line.
    QString doStringAction(const QString& value) override { return value.toUpper(); }
};

// A conditional: tests its pattern against the group text and gates its children.
class Conditional : public ActionTreeNode
{
public:
    explicit Conditional(const QString& pattern) : mPattern(Pcre2Regex::compile(pattern)) { setType("if"); }
    // The state is set here and read through getCondState afterwards, so the text has to be handed
    // over before the children are gated. Returning the value unchanged keeps the line as it is.
    QString doStringAction(const QString& value) override
    {
        Pcre2Matcher matcher(mPattern);
        mState = matcher.match(value);
        return value;
    }
    bool getCondState() const override { return mState; }

private:
    std::shared_ptr<const Pcre2Regex> mPattern;
    bool mState = false;
};

// Throws in the middle of a group, so tests can see what was recorded before it and whether the
// walk goes on.
class RegexFailure : public ActionTreeNode
{
public:
    RegexFailure() { setType("boom"); }
    void doMetaAction(SearchDescriptor&, qint64, qint64) override
    {
        throw RegexException("match limit exceeded");
    }
};

// Records like a value action and fails on every third line, from any thread.
class ParallelRecorder : public ActionTreeNode
{
public:
    ParallelRecorder() { setType("par"); }
    // Holds because doMetaAction reads the node's type and writes to nothing but the hit it is
    // given.
    bool isSafeForParallelHits() const override { return true; }
    void doMetaAction(SearchDescriptor& hit, qint64 start, qint64 end) override
    {
        if (hit.lineDesc->lineNumber % 3 == 0)
            throw RegexException(QStringLiteral("bad %1").arg(hit.lineDesc->lineNumber));
        HitRecording::record(hit, start, end, getType(), QVariant());
    }
};

std::shared_ptr<SearchDescriptor> hitFor(const QString& pattern, const QString& line)
{
    auto regex = Pcre2Regex::compile(pattern);
    Pcre2Matcher matcher(regex);
    auto hit = std::make_shared<SearchDescriptor>();
    hit->lineDesc = std::make_shared<LineDescriptor>(7, 0, line);
    // A line the pattern does not match gets a hit without match data, which some tests use on
    // purpose.
    if (matcher.match(line))
        hit->rxMatch = std::make_shared<SearchMatch>(line, matcher.groups());
    return hit;
}

// Each span as "start..end cmd".
QStringList spansOf(const SearchDescriptor& hit)
{
    QStringList out;
    for (const auto& span : hit.lineDesc->metaData)
        out.append(QStringLiteral("%1..%2 %3")
                       .arg(span.startIdx)
                       .arg(span.endIdx)
                       .arg(span.cmds.isEmpty() ? QString() : span.cmds[0].cmd));
    return out;
}

// "Mappings" -> one group node per entry, each with the given children.
ActionTreeNode::Ptr tree(const QList<QPair<QString, ActionTreeNode::List>>& groups)
{
    auto root = std::make_shared<MappingActionTreeNode>("Mappings");
    for (const auto& [name, children] : groups) {
        auto group = std::make_shared<GrpTreeViewNode>(name);
        for (const auto& child : children)
            group->addSubNode(child);
        root->addSubNode(group);
    }
    return root;
}

} // namespace

TEST(RegexDescriptor, NewSearchDefaults)
{
    RegexDescriptor search;
    // The default text is a pair of quote characters, not an empty string.
    EXPECT_EQ(search.getSummary(), "\"\"");
    EXPECT_EQ(search.getSearchDetails(), "\"\"");
    EXPECT_EQ(search.getReplaceDetails(), "\"\"");
    EXPECT_EQ(search.getSearchType(), 0);
    EXPECT_TRUE(search.getResults().isEmpty());
    // An index outside the results gives null instead of an exception, on both sides of the range.
    EXPECT_EQ(search.getResult(0), nullptr);
    EXPECT_EQ(search.getResult(-1), nullptr);
    // getResults hands out the search's own list, so appending to it adds a hit to the search.
    search.getResults().append(std::make_shared<SearchDescriptor>());
    EXPECT_NE(search.getResult(0), nullptr);
    EXPECT_EQ(search.getResult(1), nullptr);
    search.setSearchType(7);
    EXPECT_EQ(search.getSearchType(), 7);
}

// The boxes a compile failure asks for, as the analysis window would show them, and whether each
// was shown on the user-interface thread.
class ShownBoxes
{
public:
    // Installing the reporter returns the former one, which is kept for the destructor. The lambda
    // captures this, so the object has to outlive the compiles it listens to.
    ShownBoxes()
        : mPrevious(RegexDescriptor::setCompileErrorReporter([this](const QString& message) {
              std::lock_guard lock(mMutex);
              mMessages.append(message);
              mAllOnUiThread = mAllOnUiThread && UIThread::isCurrent();
          }))
    {
    }
    // Puts the former reporter back, so a later compile does not call into a destroyed object.
    ~ShownBoxes() { RegexDescriptor::setCompileErrorReporter(std::move(mPrevious)); }

    QStringList messages() const
    {
        std::lock_guard lock(mMutex);
        return mMessages;
    }
    bool allOnUiThread() const
    {
        std::lock_guard lock(mMutex);
        return mAllOnUiThread;
    }

private:
    // Guards the list and the flag, since a worker may read the messages while boxes are recorded
    // on the user-interface thread.
    mutable std::mutex mMutex;
    QStringList mMessages;
    // Once a box has been shown on another thread this stays false.
    bool mAllOnUiThread = true;
    // Declared last because its initialiser installs the reporter: members are initialised in
    // declaration order, so the mutex, list and flag exist before a first call can arrive.
    RegexDescriptor::CompileErrorReporter mPrevious;
};

TEST(RegexDescriptor, AFailedCompileIsToldInItsBoxAndKeepsTheFormerCompiledPattern)
{
    ShownBoxes boxes;
    RegexDescriptor search;
    // Stores the text and compiles it in one call.
    search.setSearchDetails("id=(\\d+)");
    const std::shared_ptr<const Pcre2Regex> valid = search.getRgxCode();
    ASSERT_NE(valid, nullptr);
    EXPECT_TRUE(boxes.messages().isEmpty());

    search.setSearchDetails("id=(\\d+");
    ASSERT_EQ(boxes.messages().size(), 1);
    // Compared letter for letter. The position 7 is the length of the pattern, the point where the
    // parenthesis is still open.
    EXPECT_EQ(boxes.messages()[0],
              "missing closing parenthesis encoutered at charcacter: 7 of pattern: id=(\\d+");
    // The stored text moves on to the failed pattern while matching stays with the last valid one.
    // The result 2 for id=42 counts the whole match and one group.
    EXPECT_EQ(search.getSearchDetails(), "id=(\\d+");
    EXPECT_EQ(search.getRgxCode(), valid);
    EXPECT_EQ(search.doMatch("id=42"), 2);

    // Compiling alone leaves the stored text as it was.
    search.setRgxCompPattern("((");
    ASSERT_EQ(boxes.messages().size(), 2);
    EXPECT_TRUE(boxes.messages()[1].endsWith(" encoutered at charcacter: 2 of pattern: (("))
        << qPrintable(boxes.messages()[1]);
    EXPECT_EQ(search.getSearchDetails(), "id=(\\d+");
    EXPECT_EQ(search.getRgxCode(), valid);
    // A pattern that compiles takes over the matching at once, here with 1 for a match without
    // groups, and still leaves the stored text alone.
    search.setRgxCompPattern("ok");
    EXPECT_EQ(search.doMatch("ok"), 1);
    EXPECT_EQ(search.getSearchDetails(), "id=(\\d+");

    // A search none of whose patterns ever compiled has none.
    RegexDescriptor fresh;
    fresh.setSearchDetails("[a");
    EXPECT_EQ(fresh.getRgxCode(), nullptr);
    // With no compiled pattern the match returns -1 instead of failing.
    EXPECT_EQ(fresh.doMatch("a"), -1);
    EXPECT_EQ(boxes.messages().size(), 3);
    EXPECT_TRUE(boxes.allOnUiThread());
}

TEST(RegexDescriptor, OnAWorkerTheBoxIsShownOnTheUiThreadAndTheCompileWaitsForItsOk)
{
    ShownBoxes boxes;
    RegexDescriptor search;
    search.setSearchDetails("ok");
    const std::shared_ptr<const Pcre2Regex> valid = search.getRgxCode();
    std::atomic<bool> ended{false};
    // A plain variable is enough, because it is written before the worker ends and read after the
    // join.
    qsizetype shownWhenReturned = -1;
    // A joined std::thread, whose end a thread sanitizer sees (QThread::wait locks inside Qt).
    std::thread worker([&] {
        search.setRgxCompPattern("((");
        shownWhenReturned = boxes.messages().size();
        ended = true;
    });
    // The worker waits inside the compile until its box has been shown here, so this thread has to
    // serve events. Joining straight away would leave both threads waiting for each other.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // One message at the moment of return proves that the compile did not go on before the box was
    // shown.
    EXPECT_EQ(shownWhenReturned, 1);
    EXPECT_TRUE(boxes.allOnUiThread());
    EXPECT_EQ(search.getRgxCode(), valid);
    EXPECT_TRUE(search.getCompileError().endsWith("of pattern: (("));
}

TEST(RegexDescriptor, AWorkersBoxGivesWayToTheCancelOfItsRun)
{
    ShownBoxes boxes;
    RegexDescriptor search;
    std::atomic<qint64> kill{0};
    std::thread worker([&] {
        // Ties the thread to the kill value for the length of the compile, so that the wait for
        // the box can notice the cancel.
        const CancelScope::Guard run(&kill);
        search.setRgxCompPattern("((");
    });
    // The user-interface thread serves no events while it waits for the run, as after a Cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Set without serving any events, so the join below can only return if the cancel ends the
    // wait.
    kill = 1;
    worker.join();
    // Delivers what the worker may have left in the queue; a request from the cancelled run must
    // not show a box any more.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(boxes.messages().isEmpty());
    EXPECT_EQ(search.getRgxCode(), nullptr);
}

TEST(RegexDescriptor, WorkedExampleWithConditionalGating)
{
    for (const bool matches : {true, false}) {
        RegexDescriptor search;
        // The group text is 42, so the pattern 4 opens the gate and 9 keeps it shut.
        auto conditional = std::make_shared<Conditional>(matches ? "4" : "9");
        conditional->addSubNode(std::make_shared<Recorder>("F-Color"));
        search.setActionDetails(tree({{"$1 - id", {std::make_shared<Recorder>("prfx"), conditional}}}));
        search.getResults().append(hitFor("id=(\\d+)", "id=42 x"));
        searchStats stats;
        // Operations are counted only when this is set; GroupSpans leaves it off and expects 0.
        stats.enabled = true;
        EXPECT_TRUE(search.applyActionsToResults(stats).isEmpty());
        // Ends are inclusive: in "id=42 x" the group 42 covers 3..4.
        QStringList expected{"3..4 prfx"};
        if (matches)
            expected.append("3..4 F-Color");
        EXPECT_EQ(spansOf(*search.getResult(0)), expected);
        // The count takes in prfx, the conditional itself and, when the gate opens, F-Color.
        EXPECT_EQ(stats.totalActionOps, matches ? 3 : 2);
        EXPECT_EQ(search.getResult(0)->lineDesc->lineText, "id=42 x");
    }
}

TEST(RegexDescriptor, GroupSpans)
{
    // Positions count UTF-16 units of the line, not bytes or visible characters. In "a😀 123" the
    // emoji takes units 1 and 2 and the space 3, so the group is 4..6. An empty group at 5 ends at
    // 4. Group 0 means the whole line, 0..11 for twelve characters, although the pattern matches
    // just the b. A group that does not exist or took no part in the match records nothing.
    struct Case
    {
        const char* name;
        QString pattern;
        QString line;
        QString group;
        QStringList spans;
    } cases[] = {
        {"after non-ASCII", "好 (\\w+)", "ééé x€ 你好 word42", "$1", {"10..15 act"}},
        {"surrogate pair before", "😀 (\\d+)", "a😀 123", "$1", {"4..6 act"}},
        {"empty group", "abcde(x*)", "abcde!", "$1", {"5..4 act"}},
        {"whole line for $0", "b", "abcdefghijkl", "$0 - whole match", {"0..11 act"}},
        {"group beyond the last", "(a)(b)", "ab", "$3", QStringList()},
        {"unset group", "(a)|(b)", "b", "$1", QStringList()},
        {"no digits reads as group 0", "z", "xyz", "$name", {"0..2 act"}},
    };
    // A node that takes the group's text and one that takes none record the same spans.
    for (const bool takesText : {true, false})
        for (const auto& c : cases) {
            RegexDescriptor search;
            ActionTreeNode::Ptr action = takesText ? std::make_shared<Recorder>("act")
                                                   : std::make_shared<PassingRecorder>("act");
            search.setActionDetails(tree({{c.group, {action}}}));
            search.getResults().append(hitFor(c.pattern, c.line));
            // Without match data the $1 cases would record nothing whatever the walk does, so this
            // has to hold first.
            ASSERT_NE(search.getResult(0)->rxMatch, nullptr) << c.name;
            searchStats stats;
            EXPECT_TRUE(search.applyActionsToResults(stats).isEmpty()) << c.name;
            EXPECT_EQ(spansOf(*search.getResult(0)), c.spans) << c.name << " " << takesText;
            EXPECT_EQ(stats.totalActionOps, 0) << c.name;
        }
}

// A group's text changed by one of its actions goes back into the line; a group whose actions
// take no text leaves the line alone.
TEST(RegexDescriptor, ChangedGroupTextRewritesTheLine)
{
    RegexDescriptor search;
    // The rewriter sits between two recorders that take no text, so its change must reach the line
    // although the last action of the group never sees it.
    search.setActionDetails(tree({{"$1", {std::make_shared<PassingRecorder>("first"), std::make_shared<Rewriter>(),
                                          std::make_shared<PassingRecorder>("after")}},
                                  {"$2", {std::make_shared<PassingRecorder>("second")}}}));
    search.getResults().append(hitFor("id=(\\w+) ip=(\\S+)", "id=ab12 ip=10.0.0.1 end"));
    searchStats stats;
    stats.enabled = true;
    EXPECT_TRUE(search.applyActionsToResults(stats).isEmpty());
    // AB12 is as long as ab12, so the second group still lies at 11..18 after the rewrite.
    EXPECT_EQ(search.getResult(0)->lineDesc->lineText, "id=AB12 ip=10.0.0.1 end");
    EXPECT_EQ(spansOf(*search.getResult(0)), (QStringList{"3..6 first", "3..6 after", "11..18 second"}));
    // Every action counts, the ones given no text too.
    EXPECT_EQ(stats.totalActionOps, 4);
}

TEST(RegexDescriptor, HitsWithoutMatchDataAndGroupZeroConditionals)
{
    RegexDescriptor search;
    // The pattern matches any text that is not empty, so if nothing is recorded below it, the
    // cause is the walk and not the pattern.
    auto conditional = std::make_shared<Conditional>(".");
    conditional->addSubNode(std::make_shared<Recorder>("gated"));
    auto innerConditional = std::make_shared<Conditional>(".");
    innerConditional->addSubNode(std::make_shared<Recorder>("inner"));
    auto outer = std::make_shared<Conditional>(".");
    outer->addSubNode(innerConditional);
    search.setActionDetails(tree({{"$0", {std::make_shared<Recorder>("zero"), conditional}},
                                  {"$1", {std::make_shared<Recorder>("one"), outer}}}));
    // There is no q in this line, so the hit has no match data and its $1 actions are passed over,
    // while group 0 still covers all 13 characters.
    auto replaced = hitFor("(q)", "replaced text");
    ASSERT_EQ(replaced->rxMatch, nullptr);
    search.getResults().append(replaced);
    search.getResults().append(hitFor("(q)", "aqb"));
    searchStats stats;
    EXPECT_TRUE(search.applyActionsToResults(stats).isEmpty());
    // Group 0 never gates; the hit without match data gets group-0 records only.
    EXPECT_EQ(spansOf(*search.getResult(0)), (QStringList{"0..12 zero"}));
    // A conditional among gated children gates nothing.
    EXPECT_EQ(spansOf(*search.getResult(1)), (QStringList{"0..2 zero", "1..1 one"}));
}

TEST(RegexDescriptor, PatternFailuresBecomeErrorLinesUnlessIgnored)
{
    for (const bool ignore : {false, true}) {
        RegexDescriptor search;
        // The failing action comes after a recorder and ahead of another group, so the spans show
        // both what is kept and that the walk goes on.
        auto root = tree({{"$1", {std::make_shared<Recorder>("first"), std::make_shared<RegexFailure>()}},
                          {"$0", {std::make_shared<Recorder>("zero")}}});
        if (ignore) {
            // The node takes effect through its type and stands beside the group nodes, directly
            // under the root.
            auto ignoreNode = std::make_shared<ActionTreeNode>("ignore(errors)");
            ignoreNode->setType("ignore");
            root->addSubNode(ignoreNode);
        }
        search.setActionDetails(root);
        search.getResults().append(hitFor("(\\d)", "a1"));
        search.getResults().append(hitFor("(\\d)", "b2"));
        searchStats stats;
        const QStringList errors = search.applyActionsToResults(stats);
        if (ignore) {
            EXPECT_TRUE(errors.isEmpty());
        } else {
            ASSERT_EQ(errors.size(), 2);
            // The error line quotes the text of the hit's line, not the search pattern.
            EXPECT_EQ(errors[0],
                      "Encountered regex argument issue with expression: a1 -- Error: match limit exceeded");
        }
        // The failing group keeps what it recorded; the walk goes on with the next group node.
        EXPECT_EQ(spansOf(*search.getResult(1)), (QStringList{"1..1 first", "0..1 zero"}));
        // Applying the actions passes the ignore setting down to the action nodes under the
        // groups.
        EXPECT_EQ(search.getActionDetails()->getSubNode(0)->getSubNode(0)->getIgnoreErrors(), ignore);
    }
}

TEST(RegexDescriptor, EmptyCasesRecordNothing)
{
    RegexDescriptor search;
    searchStats stats;
    // A search without a mapping tree has nothing to apply, hits or none: its caller hears of it.
    EXPECT_THROW(search.applyActionsToResults(stats), NilObjectException);
    // A tree without group nodes is valid: the hit is walked without an error and stays without
    // spans.
    search.setActionDetails(std::make_shared<MappingActionTreeNode>("Mappings"));
    search.getResults().append(hitFor("x", "x"));
    EXPECT_TRUE(search.applyActionsToResults(stats).isEmpty());
    EXPECT_TRUE(search.getResult(0)->lineDesc->metaData.isEmpty());
}

TEST(MyTreeViewNode, ShowsSummaryOrPatternAndKeepsTheCheckBox)
{
    struct View : TreeViewRefresher
    {
        int refreshed = 0;
        void refresh() override { ++refreshed; }
    } view;
    auto search = std::make_shared<RegexDescriptor>();
    search->setSummary("Dates");
    search->setSearchDetails("\\d+");
    MyTreeViewNode item("new");
    // Set before the descriptor, because taking on a search must not reset the check box.
    item.checked = true;
    item.setSearchDescriptor(search, &view);
    EXPECT_EQ(item.text, "Dates");
    EXPECT_TRUE(item.checked);
    // With an empty summary the item falls back to the search pattern.
    search->setSummary("");
    item.setSearchDescriptor(search, &view);
    EXPECT_EQ(item.text, "\\d+");
    EXPECT_EQ(view.refreshed, 2);
    // The null search is refused before the item changes, so it still shows the former text.
    EXPECT_THROW(item.setSearchDescriptor(nullptr, &view), NilObjectException);
    EXPECT_EQ(item.text, "\\d+");

    const QStringList first{"a", "b"};
    const QStringList second{"c"};
    item.copyErrorList(&first);
    // The second list replaces the first instead of being added to it, and a null list clears the
    // errors.
    item.copyErrorList(&second);
    EXPECT_EQ(item.errList, second);
    item.copyErrorList(nullptr);
    EXPECT_TRUE(item.errList.isEmpty());
}

TEST(RegexDescriptor, ManyHitsGiveTheSameRecordsAndErrorOrderAsOne)
{
    RegexDescriptor search;
    search.setActionDetails(tree({{"$1", {std::make_shared<ParallelRecorder>()}}}));
    const int count = 60000;
    for (int i = 0; i < count; ++i) {
        auto hit = hitFor("n=(\\d+)", QStringLiteral("n=%1").arg(i));
        // Replaces the fixed number given by hitFor, since ParallelRecorder decides by line number
        // whether to fail.
        hit->lineDesc->lineNumber = i;
        search.getResults().append(hit);
    }
    searchStats stats;
    stats.enabled = true;
    const QStringList errors = search.applyActionsToResults(stats);
    ASSERT_EQ(errors.size(), count / 3);
    for (int k = 0; k < errors.size(); ++k)
        ASSERT_TRUE(errors[k].endsWith(QStringLiteral("-- Error: bad %1").arg(k * 3)))
            << errors[k].toStdString();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(search.getResult(i)->lineDesc->metaData.size(), i % 3 == 0 ? 0 : 1) << i;
    // An action that throws is not counted, which leaves 40000.
    EXPECT_EQ(stats.totalActionOps, count - count / 3);
}

// The run walks the mapping tree the window also reads: its walks must only read the children's lists.
// A list shared with a copy (as the window's saved state shares it) that the run's walk detached would
// be rewritten on the run's thread while the window's thread reads it.
TEST(RegexDescriptor, TheRunsWalksLeaveTheChildListsItSharesUntouched)
{
    RegexDescriptor search;
    auto conditional = std::make_shared<Conditional>("4");
    conditional->addSubNode(std::make_shared<Recorder>("F-Color"));
    auto group = tree({{"$1 - id", {std::make_shared<Recorder>("prfx"), conditional}}, {"$0 - line", {}}});
    search.setActionDetails(group);
    search.getResults().append(hitFor("id=(\\d+)", "id=42 x"));
    // The pointers are to const nodes and the list is reached through as_const, so that the test
    // itself does not detach what it is about to watch.
    const ActionTreeNode* nodes[] = {group.get(), std::as_const(*group).getSubNodes()[0].get(), conditional.get()};
    // The copies share storage with the nodes' lists. While they live, a non-const access such as
    // begin() on a node's list would detach it and move it to a new block.
    QList<ActionTreeNode::List> shared;
    for (const ActionTreeNode* node : nodes)
        shared.append(node->getSubNodes());
    searchStats stats;
    // Both groups are found, the one without actions too; this walk is watched like the run below.
    EXPECT_EQ(search.fileSearchNodes().size(), 2);
    search.applyActionsToResults(stats);
    // An equal data address means the node's list still shares its block with the copy, so neither
    // walk has detached it.
    for (qsizetype i = 0; i < shared.size(); ++i)
        EXPECT_EQ(nodes[i]->getSubNodes().constData(), std::as_const(shared[i]).constData()) << "node " << i;
}
