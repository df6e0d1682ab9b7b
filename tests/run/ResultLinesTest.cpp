#include "RunTestSupport.h"

#include "logfile/searchStats.h"
#include "model/ColorizeActionTreeNode.h"
#include "platform/Pcre2Regex.h"
#include "run/AnalysisRun.h"
#include "run/MappingPass.h"
#include "run/ResultLines.h"
#include "run/RunSnapshot.h"
#include "vars/VariableTable.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kPattern = QStringLiteral(R"(id=(\d+) took=(\d+)ms)");
const QString kChildPattern = QStringLiteral(R"(<(\d+)>)");
const Color kRed(255, 0, 0);

// The lines of the log: plain ASCII, UTF-8 of two, three and four bytes, invalid UTF-8, lines far
// longer than anything the viewer shows at once, and lines no search finds.
QList<QByteArray> logLines(int count)
{
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 7) {
        case 0:
            lines.append("INFO id=" + n + " took=" + QByteArray::number(i % 900) + "ms done");
            break;
        case 1:
            lines.append("WARN \xc3\xa9t\xc3\xa9 id=" + n +
                         " took=12ms \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80");
            break;
        case 2:
            lines.append("ERROR \xff\xfe id=" + n + " took=7ms \x80 end");
            break;
        case 3:
            lines.append("DEBUG nothing here " + n);
            break;
        case 4:
            lines.append(i % 700 == 4 ? "INFO id=" + n + " took=3ms " + QByteArray(300000, 'x')
                                      : "INFO id=" + n + " took=5ms short");
            break;
        case 5:
            lines.append("\xe2\x82\xac id=" + n + " took=99ms \xc3\xa9");
            break;
        default:
            // Latin-1 beyond ASCII, in stretches longer than a vector of sixteen units.
            lines.append(i % 2 == 0 ? QByteArray("INFO caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\xc3\xa9 "
                                                 "\xc3\xa0 la fran\xc3\xa7"
                                                 "aise id=") +
                                          n + " took=4ms \xc3\xa9\xc3\xa8\xc3\xa7"
                                    : QByteArray());
        }
    }
    return lines;
}

// What the old layout held: every line decoded, matched and mapped on a record of its own, which
// nothing settles.
struct Expected
{
    QStringList texts;
    QList<qint64> numbers;
    QList<QList<QPair<qint64, qint64>>> colours;
};

QList<QPair<qint64, qint64>> colourSpans(const LineDescriptor& line)
{
    QList<QPair<qint64, qint64>> spans;
    for (const LineMetaData& span : line.metaData)
        if (MappingPass::metaHasColorCmds(span))
            spans.append({span.startIdx, span.endIdx});
    return spans;
}

Expected expectedOf(const QStringList& sources, const QList<qint64>& numbers, const QString& pattern,
                    const ActionTreeNode::Ptr& actions, const ActionTreeNode::List& handlers)
{
    Pcre2Matcher matcher(Pcre2Regex::compile(pattern));
    RegexDescriptor search;
    search.setSearchDetails(pattern);
    search.setActionDetails(actions);
    SearchResults hits;
    for (qsizetype i = 0; i < sources.size(); ++i)
        if (matcher.match(sources[i])) {
            const MatchGroups groups = matcher.groups();
            hits.append(SearchDescriptor::makeHit(numbers[i], 0, sources[i], &groups));
        }
    search.setResults(hits);
    searchStats stats;
    if (actions && !actions->getSubNodes().isEmpty()) {
        search.applyActionsToResults(stats, nullptr);
        MappingPass(handlers, nullptr).processMappings(search.getResults(), stats);
    }
    Expected expected;
    for (const auto& hit : search.getResults()) {
        expected.texts.append(hit->lineDesc->lineText);
        expected.numbers.append(hit->lineDesc->lineNumber);
        expected.colours.append(colourSpans(*hit->lineDesc));
    }
    return expected;
}

// Every way the results are read gives the expected lines: the reader every viewer, find bar and
// output goes through, a look at the hit's record, the hit's kept record (made again from what its
// run kept), and the hand-over.
void expectLines(const SearchResults& hits, const Expected& expected, const char* what)
{
    ASSERT_EQ(hits.size(), expected.texts.size()) << what;
    const ResultLines handOver = ResultLines::fromHits(hits);
    HitList::Reader reader(handOver.hits());
    QString buffer;
    qint64 longest = 0;
    int wrong = 0;
    for (qsizetype i = 0; i < hits.size() && wrong < 5; ++i) {
        const QString& want = expected.texts[i];
        longest = std::max<qint64>(longest, want.size());
        const std::shared_ptr<SearchDescriptor> hit = hits.look(i);
        const std::shared_ptr<SearchDescriptor> kept = hits.at(i);
        const bool same =
            reader.text(i) == want && hit->lineDesc->lineText == want && kept->lineDesc->lineText == want &&
            colourSpans(*kept->lineDesc) == expected.colours[i] && hits.text(i, buffer) == want &&
            hits.lineNumber(i) == expected.numbers[i] && hit->lineDesc->lineNumber == expected.numbers[i] &&
            colourSpans(*hit->lineDesc) == expected.colours[i];
        if (!same) {
            ++wrong;
            ADD_FAILURE() << what << " line " << i << ": " << reader.text(i).left(80).toStdString() << " | "
                          << want.left(80).toStdString();
        }
    }
    EXPECT_EQ(handOver.longestLength(), longest) << what;
    EXPECT_EQ(hits.longestText(), longest) << what;
}

struct Log
{
    explicit Log(const QList<QByteArray>& lines)
    {
        const QString path = dir.filePath("results.log");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QByteArray& line : lines) {
            decoded.append(QString::fromUtf8(line));
            numbers.append(numbers.size());
            file.write(line + '\n');
        }
        file.close();
        buffer = std::make_shared<DynamicBuffer>(QFileInfo(path), 1000);
    }

    QTemporaryDir dir;
    QStringList decoded;
    QList<qint64> numbers;
    std::shared_ptr<DynamicBuffer> buffer;
};

} // namespace

// A run's results hold their lines compactly: an unchanged line is its hit, a mapped line what the
// mapping made of it, with its colour spans. Read back, every line is the one the old layout held,
// on the parallel walk of many hits and the plain walk of few.
TEST(ResultLines, EveryLineOfARunReadsAsTheLineTheOldLayoutHeld)
{
    for (const int count : {40000, 600}) {
        const Log log(logLines(count));
        auto wrap = handler("wrap", [](const QString& value, const QString&) { return "<" + value + ">"; });
        auto twice = handler("twice", [](const QString& value, const QString&) { return value + value; });
        auto shout = handler("shout", [](const QString& value, const QString&) { return value.toUpper(); });
        auto colour = std::make_shared<ColorizeForegroundActionTreeNode>("F-Color");
        colour->setColor(kRed);
        ActionTreeNode::Ptr mapped = withActions(nullptr, "$1", {wrap});
        withActions(mapped, "$2", {colour});
        withActions(mapped, "$0", {shout});
        const ActionTreeNode::Ptr childMapping = withActions(nullptr, "$1", {twice});
        const ActionTreeNode::List handlers = {wrap, twice, shout};

        auto root = treeNode("Root File");
        auto search = addChild(root, searchNode(kPattern, mapped));
        auto child = addChild(search, searchNode(kChildPattern, childMapping));
        auto grandchild = addChild(child, searchNode(QStringLiteral("9>")));
        auto unchanged = addChild(root, searchNode(QStringLiteral("DEBUG|id=\\d*1 ")));

        AnalysisRun::Setup setup;
        setup.tree = RunSnapshot::take(root);
        setup.variables = std::make_shared<VariableTable>();
        setup.commandHandlers = handlers;
        setup.fileBuffer = log.buffer;
        AnalysisRun run(std::move(setup));
        searchStats stats;
        EXPECT_EQ(run.execute(stats), QStringList()) << count;
        run.commit({});

        const Expected searched = expectedOf(log.decoded, log.numbers, kPattern, mapped, handlers);
        const Expected children =
            expectedOf(searched.texts, searched.numbers, kChildPattern, childMapping, handlers);
        const Expected grandchildren =
            expectedOf(children.texts, children.numbers, QStringLiteral("9>"), nullptr, handlers);
        const Expected plain =
            expectedOf(log.decoded, log.numbers, QStringLiteral("DEBUG|id=\\d*1 "), nullptr, handlers);
        const SearchResults& searchHits = search->getSearchDescriptor()->getResults();
        const SearchResults& childHits = child->getSearchDescriptor()->getResults();
        // No run of hits keeps records once the run is over (reading them below makes some again).
        EXPECT_EQ(searchHits.runsWithRecords(), 0) << count;
        EXPECT_EQ(childHits.runsWithRecords(), 0) << count;
        EXPECT_EQ(unchanged->getSearchDescriptor()->getResults().runsWithRecords(), 0) << count;
        expectLines(searchHits, searched, "mapped");
        expectLines(childHits, children, "child");
        expectLines(grandchild->getSearchDescriptor()->getResults(), grandchildren, "grandchild");
        expectLines(unchanged->getSearchDescriptor()->getResults(), plain, "unchanged");
    }
}
