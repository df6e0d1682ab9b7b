#include "OutputFixtures.h"

#include "outputs/SystemCommandGeneration.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace OutputFixtures;

namespace {

QString sysc(const QString& command)
{
    return actionText("sysc", command, "", "");
}

// The problems reported, in order.
QStringList generate(const QStringList& texts, SearchResults& results, const QString& path = "/var/log/x.log")
{
    QStringList reported;
    SystemCommandGeneration::generateSystemCmds(
        texts, results, [path] { return path; }, SystemCommandGeneration::runHere,
        [&reported](const QString& message) { reported.append(message); });
    return reported;
}

// The output lines without the empty one after the last line end.
QStringList outputOf(const SearchResults& results)
{
    QStringList texts = textsOf(results);
    if (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

} // namespace

TEST(SystemCommandGeneration, LogTextReachesTheCommandAsTextAndRunsNothing)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    const QStringList hostile = {
        "; touch " + owned,          "$(touch " + owned + ")",
        "`touch " + owned + "`",     "it's \"quoted\" \\ $HOME && touch " + owned + " | cat",
        "'; touch " + owned + "; '",
    };
    SearchResults results;
    for (qsizetype i = 0; i < hostile.size(); ++i)
        results.append(hit(i, "id=" + hostile[i], "^id=(.*)$"));
    // printf prints each argument on a line of its own, exactly as the shell passed it.
    const QStringList messages = generate({sysc("printf '%s\\n' $1 $1 $1 $1 $1")}, results);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(outputOf(results), hostile);
    EXPECT_FALSE(QFile::exists(owned));
}

TEST(SystemCommandGeneration, TheFilePathReachesFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("my log 'quoted' \"twice\" $(x).txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one\ntwo\n");
    file.close();
    SearchResults results;
    generate({sysc("printf '%s\\n' $FILE")}, results, path);
    EXPECT_EQ(outputOf(results), QStringList({path}));
    generate({sysc("wc -l < $FILE")}, results, path);
    EXPECT_EQ(outputOf(results), QStringList({"2"}));
}

TEST(SystemCommandGeneration, EachPlaceholderTakesTheNextResultsGroup)
{
    struct Case
    {
        QString command;
        QStringList output;
    } cases[] = {
        {"echo $1 $1 $1", {"a b c"}},
        {"echo $1", {"a"}},
        // A placeholder left over stays in the command as written: the shell reads it as its own.
        {"echo $1 $1 $1 $1", {"a b c"}},
        {"printf '<%s>' \"$1$1$1$1\"", {"<abc>"}},
        {"set -- own; echo $1 $1 $1 $1", {"a b c own"}},
        {"echo $0 $2", {"id=a x=1 1"}},
        {"echo \\$9", {"$9"}},
    };
    for (const Case& c : cases) {
        SearchResults results = hits({"id=a x=1", "id=b x=2", "id=c x=3"}, "id=(\\w) x=(\\d)");
        generate({sysc(c.command)}, results);
        EXPECT_EQ(outputOf(results), c.output) << c.command.toStdString();
        EXPECT_EQ(results.first()->lineDesc->lineNumber, 1);
    }
    // An empty list runs the command as written; a comma is part of the command.
    SearchResults none;
    generate({sysc("echo '$1',done | tr , :")}, none);
    EXPECT_EQ(outputOf(none), QStringList({"$1:done"}));
}

// Results fill in order, each its captures from 0 up, each capture the first placeholder still open
// that reads "$" and its number: "$1" is tried before "$10". What that leaves reaches the shell as
// written.
TEST(SystemCommandGeneration, CaptureNumbersAreTriedFromTheSmallest)
{
    const QString ten = QString("(\\w)").repeated(10);
    const QString two = "id=(\\w) x=(\\d)";
    struct Case
    {
        QString command;
        QString pattern;
        QStringList output;
    } cases[] = {
        {"printf '<%s>' $10", ten, {"<a0>"}},
        {"printf '<%s>' $1 $10", ten, {"<a><j>"}},
        {"printf '<%s>' $10 $10", ten, {"<a0><j>"}},
        {"printf '<%s>' $12 $05 $00", two, {"<a2><id=a x=15><id=b x=20>"}},
        {"printf '<%s>' $3 \"$4\" '$5' $0", two, {"<><$5><id=a x=1>"}},
        {"set -- p q; printf '<%s>' $1 $1 $1 $1 $10", two, {"<a><b><c><p><p0>"}},
    };
    for (const Case& c : cases) {
        SearchResults results = c.pattern == ten ? hits({"abcdefghij", "ABCDEFGHIJ"}, ten)
                                                 : hits({"id=a x=1", "id=b x=2", "id=c x=3"}, two);
        const QStringList messages = generate({sysc(c.command)}, results);
        EXPECT_TRUE(messages.isEmpty())
            << c.command.toStdString() << ": " << messages.join("\n").toStdString();
        EXPECT_EQ(outputOf(results), c.output) << c.command.toStdString();
    }
    // With no results every placeholder stays as written.
    SearchResults none;
    generate({sysc("set -- p; printf '<%s>' $1 \"$10\" '$2'")}, none);
    EXPECT_EQ(outputOf(none), QStringList({"<p><p0><$2>"}));
}

TEST(SystemCommandGeneration, ActionsRunInOrderOnWhatTheOneBeforeLeft)
{
    SearchResults results = hits({"id=7"}, "id=(\\d)");
    const SearchResults* same = &results;
    const QStringList messages = generate(
        {"$1", sysc("echo first $1"), "table(T,h,$1,-1)", "SYSC(" + sysc("echo second; echo third").mid(5)},
        results);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(same, &results);
    EXPECT_EQ(outputOf(results), QStringList({"second", "third"}));

    SearchResults untouched = hits({"id=7"}, "id=(\\d)");
    const auto first = untouched.first();
    EXPECT_TRUE(generate({"table(T,h,$1,-1)", "report(R,byLines,no,-1)"}, untouched).isEmpty());
    ASSERT_EQ(untouched.size(), 1);
    EXPECT_EQ(untouched.first(), first) << "the same record, untouched";
}

// A failure the command's run tells in its error line replaces the results like any output; that
// line is its report.
TEST(SystemCommandGeneration, AFailedCommandIsToldInItsErrorLineAlone)
{
    SearchResults results = hits({"id=7"}, "id=(\\d)");
    const QStringList messages = generate({sysc("echo partial; exit 4")}, results);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0]->lineDesc->lineText, "partial");
    ASSERT_NE(results[2]->lineDesc, nullptr);
    EXPECT_EQ(results[2]->lineDesc->lineNumber, 3);
    EXPECT_TRUE(results[2]->lineDesc->lineText.endsWith(SystemCallActionTreeNode::kFailureSuffix));
}

TEST(SystemCommandGeneration, ACommandThatCannotBeFormedLeavesTheResultsAndTheNextOneRuns)
{
    SearchResults results = hits({"id=7"}, "id=(\\d)");
    const auto before = recordsOf(results);
    const QStringList messages = generate({"sysc(no separator)"}, results);
    ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
    EXPECT_TRUE(messages[0].startsWith(SystemCommandGeneration::kFormingPrefix +
                                       SystemCommandGeneration::kUnreadablePrefix));
    EXPECT_EQ(recordsOf(results), before);

    // Without a file the command is not run either; the next action still is.
    SearchResults plain;
    QStringList noFile;
    SystemCommandGeneration::generateSystemCmds(
        {sysc("echo a"), sysc("echo b")}, plain,
        []() -> QString { throw NilObjectException("The analysis has no open log file"); },
        SystemCommandGeneration::runHere, [&noFile](const QString& message) { noFile.append(message); });
    ASSERT_EQ(noFile.size(), 2);
    EXPECT_EQ(noFile[0], SystemCommandGeneration::kFormingPrefix + "The analysis has no open log file");
    EXPECT_TRUE(plain.isEmpty());
}

// A line a line window added, or one a replacement made, has no match data: the groups of the
// results cannot be read, so the command is not run, whatever it names, and the results stay.
TEST(SystemCommandGeneration, AResultWithoutMatchDataStopsTheCommandAndTheNextOneIsTried)
{
    QTemporaryDir dir;
    const QString ran = dir.filePath("ran");
    SearchResults mixed = hits({"id=7"}, "id=(\\d)");
    mixed.append(line(1));
    const auto before = recordsOf(mixed);
    const QStringList messages =
        generate({sysc("touch " + ran + "; echo $1"), "$1", sysc("touch " + ran)}, mixed);
    ASSERT_EQ(messages.size(), 2) << messages.join("\n").toStdString();
    for (const QString& message : messages)
        EXPECT_EQ(message,
                  SystemCommandGeneration::kFormingPrefix + SystemCommandGeneration::kNoMatchMessage);
    EXPECT_EQ(recordsOf(mixed), before);
    EXPECT_FALSE(QFile::exists(ran));

    // The output lines of a command carry match data that holds no group: the next command runs.
    SearchResults outputs;
    EXPECT_TRUE(generate({sysc("echo one"), sysc("echo [$1]")}, outputs).isEmpty());
    EXPECT_EQ(outputOf(outputs), QStringList({"[]"}));
}

TEST(SystemCommandGeneration, AnEmptyCommandFailsInItsOwnErrorLine)
{
    SearchResults results = hits({"id=7"}, "id=(\\d)");
    EXPECT_TRUE(generate({sysc("")}, results).isEmpty());
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0]->lineDesc->lineText.endsWith(SystemCallActionTreeNode::kFailureSuffix));
}
