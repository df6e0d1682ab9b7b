#include "ControlTestSupport.h"

#include "actions/SystemCallActionTreeNode.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const QString kSuffix = SystemCallActionTreeNode::kFailureSuffix;

QStringList textsOf(const SearchResults& results)
{
    QStringList out;
    for (const auto& r : results)
        out.append(r->lineDesc->lineText);
    return out;
}

std::shared_ptr<SystemCallActionTreeNode> nodeRunning(const QString& command)
{
    auto node = std::make_shared<SystemCallActionTreeNode>("sysc");
    node->setDescriptor(args(command, "", ""));
    return node;
}

// Runs command with text as the log's path and as capture group 1.
SearchResults runWithEverywhere(const QString& command, const QString& text)
{
    SystemCallActionTreeNode::Inputs inputs;
    inputs.groups = {{"line", text}};
    return SystemCallActionTreeNode().doSystemCall(text, command, inputs);
}

} // namespace

TEST(SystemCallActionTreeNode, EachOutputLineIsAnEntryNumberedFromOne)
{
    const SearchResults results = nodeRunning("printf 'a\\nb\\r\\nc\\n'")->doSystemCall("/log", QString());
    EXPECT_EQ(textsOf(results), QStringList({"a", "b\r", "c", ""}));
    for (qsizetype i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i]->lineDesc->lineNumber, i + 1);
        ASSERT_NE(results[i]->rxMatch, nullptr);
        EXPECT_FALSE(results[i]->rxMatch->hasMatch());
        EXPECT_EQ(results[i]->rxMatch->groupCount(), 0);
    }
    EXPECT_TRUE(nodeRunning("true")->doSystemCall("/log", QString()).isEmpty()) << "no output, no entry";
    // A command given to the call is run instead of the node's own; the node needs no record then.
    EXPECT_EQ(textsOf(SystemCallActionTreeNode().doSystemCall("/log", "echo given")),
              QStringList({"given", ""}));
    EXPECT_EQ(textsOf(nodeRunning("echo out; echo err >&2")->doSystemCall("/log", QString())),
              QStringList({"out", "err", ""}))
        << "both streams, in order";
}

TEST(SystemCallActionTreeNode, FailuresEndInOneErrorEntryWithALineRecord)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<SystemCallActionTreeNode> node;
        QStringList texts;
    } cases[] = {
        {"exit status",
         nodeRunning("echo partial; exit 3"),
         {"partial", "", "The system command ended with exit status 3" + kSuffix}},
        {"not found",
         nodeRunning("no-such-command-anywhere 2>/dev/null"),
         {"The system command ended with exit status 127" + kSuffix}},
        {"no command",
         std::make_shared<SystemCallActionTreeNode>("sysc"),
         {"The sysc action sysc has no arguments for its command" + kSuffix}},
        {"killed", nodeRunning("kill -9 $$"), {"The system command crashed (Process crashed)" + kSuffix}},
    };
    for (const Case& c : cases) {
        const SearchResults results = c.node->doSystemCall("/log", QString());
        EXPECT_EQ(textsOf(results), c.texts) << c.name;
        ASSERT_FALSE(results.isEmpty()) << c.name;
        const auto& error = results.last();
        ASSERT_NE(error->lineDesc, nullptr) << c.name;
        EXPECT_EQ(error->lineDesc->lineNumber, results.size()) << c.name;
        EXPECT_EQ(error->rxMatch->subject(), c.texts.last()) << c.name;
    }
}

TEST(SystemCallActionTreeNode, ValuesGoInAsOneQuotedWordInOnePass)
{
    // The variables are no values of the command: "$" and a name stays as written.
    VariableTable vars;
    vars.setUserVariable("$who", "it's $me");
    vars.setUserVariable("$whom", "long");
    SystemCallActionTreeNode::Inputs inputs;
    inputs.variables = &vars;
    inputs.groups = {{"whole one", "g1 first", "x"}, {"whole two", "g1 second"}};
    struct Case
    {
        const char* command;
        const char* formed;
    } cases[] = {
        {"cat $FILE $file", "cat '/p a/l'\\''s.log' $file"},
        {"echo $1 $1 $1 $2", "echo 'g1 first' 'g1 second' $1 'x'"},
        {"echo $0$who", "echo 'whole one'$who"},
        {"echo $whom $whox $", "echo $whom $whox $"},
        {"echo $10", "echo 'g1 first'0"},
        {"echo $1 $10 \"$10\"", "echo 'g1 first' 'g1 second'0 \"$10\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemCallActionTreeNode::formCommand(c.command, "/p a/l's.log", inputs), c.formed)
            << c.command;
    EXPECT_EQ(SystemCallActionTreeNode::shellQuote(QString::fromUtf8("a\0b'c", 5)), "'ab'\\''c'");
}

// Text captured from a log line reaches the command as text, whatever it holds.
TEST(SystemCallActionTreeNode, CapturedTextNeverRunsAsACommand)
{
    const QString owned = "/tmp/owned";
    QFile::remove(owned);
    const QStringList hostile = {
        "; touch /tmp/owned",
        "$(touch /tmp/owned)",
        "`touch /tmp/owned`",
        "' ; touch /tmp/owned ; echo '",
        "\" ; touch /tmp/owned ; echo \"",
        "a\nb; touch /tmp/owned",
        "|| touch /tmp/owned &",
    };
    const auto prototypes = allPrototypes();
    for (const QString& text : hostile) {
        // As a capture group and as the log file's path.
        const SearchResults results = runWithEverywhere("printf '%s|%s' $1 $FILE", text);
        const QString expected = text + "|" + text;
        EXPECT_EQ(textsOf(results).join("\n"), expected) << text.toStdString();
        EXPECT_FALSE(QFile::exists(owned)) << text.toStdString();
    }
    // A "var" variable a run recorded from such a hit is not put into a command: $g stays for the
    // shell, which has no such variable.
    QTemporaryDir dir;
    const QString logPath = dir.filePath("x.log");
    VariableTable vars;
    const auto tree =
        treeOf({withChildren(item("$1"), {item("var(,$g,,-1)", args("", "$g", ""))})}, prototypes);
    const Mapped mapped = mapLines(
        "msg=(.*)", {"msg=$(touch /tmp/owned)`touch /tmp/owned`; touch /tmp/owned"}, tree, prototypes, &vars);
    ASSERT_TRUE(mapped.errors.isEmpty());
    SystemCallActionTreeNode::Inputs inputs;
    inputs.variables = &vars;
    const SearchResults results = SystemCallActionTreeNode().doSystemCall(logPath, "echo $g", inputs);
    EXPECT_EQ(textsOf(results), QStringList({"", ""}));
    EXPECT_FALSE(QFile::exists(owned));
}

// Nothing is ever written to a command: one that reads its standard input finds it empty and ends.
TEST(SystemCallActionTreeNode, ACommandThatReadsItsInputFindsItEmpty)
{
    struct Case
    {
        const char* command;
        QStringList texts;
    } cases[] = {
        {"cat; echo done", {"done", ""}},
        {"wc -l", {"0", ""}},
        {"read x || echo nothing to read", {"nothing to read", ""}},
        {"sort; echo sorted", {"sorted", ""}},
    };
    for (const Case& c : cases) {
        // Should the command wait for its input after all, it is stopped, so the test ends and fails.
        std::atomic<qint64> kill{0};
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock held(lock);
            if (!done.wait_for(held, std::chrono::seconds(60), [&] { return finished; }))
                kill = 1;
        });
        SystemCallActionTreeNode::Inputs inputs;
        inputs.killFlag = &kill;
        const SearchResults results = SystemCallActionTreeNode().doSystemCall("/log", c.command, inputs);
        {
            const std::lock_guard held(lock);
            finished = true;
        }
        done.notify_one();
        watchdog.join();
        EXPECT_EQ(textsOf(results), c.texts) << c.command;
    }
}

TEST(SystemCallActionTreeNode, CancelStopsARunningCommand)
{
    QTemporaryDir dir;
    const QString started = dir.filePath("started");
    std::atomic<qint64> kill{0};
    std::thread canceller([&] {
        while (!QFile::exists(started))
            std::this_thread::yield();
        kill = 1;
    });
    SystemCallActionTreeNode::Inputs inputs;
    inputs.killFlag = &kill;
    const SearchResults results = SystemCallActionTreeNode().doSystemCall(
        started, "echo begun; touch $FILE; sleep 600; echo never", inputs);
    canceller.join();
    EXPECT_EQ(textsOf(results), QStringList({"begun", "", "The system command was cancelled" + kSuffix}));
}

// Quotes, a backquoted command or a comment the user wrote around a placeholder do not let its
// value out: the value is read back as exactly its text wherever it stands.
TEST(SystemCallActionTreeNode, ValuesStayTextInsideWhatTheUserQuoted)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    const QString touch = "touch " + owned;
    const QStringList hostile = {
        "$(" + touch + ")",      "`" + touch + "`",     "x; " + touch + "; ",  "'; " + touch + "; '",
        "\"; " + touch + "; \"", "'`;" + touch + ";`'", "a\nb\\c \\` \\$HOME", "x\n" + touch,
    };
    struct Case
    {
        const char* command; // P stands for the placeholder
        const char* prefix;  // what the command prints before the value
        const char* suffix;
    } cases[] = {
        {"printf '%s' \"P\"", "", ""},
        {"printf '%s' \"<P>\"", "<", ">"},
        {"printf '%s' \"${unset:-P}\"", "", ""},
        {"printf '%s' \"${unset:-\"P\"}\"", "", ""},
        {"printf '%s' \"${unset:-${unset:-'P'}}\"", "'", "'"},
        {"printf '%s' '<P>'", "<", ">"},
        {"printf '%s' \"`printf '%s' P`\"", "", ""},
        {"printf '%s' \"`printf '%s' \"P\"`\"", "", ""},
        {"printf '%s' \"$(printf '%s' 'P')\"", "", ""},
        {"printf '%s' \"$(case x in x) printf '%s' P;; esac)\"", "", ""},
        {"printf '%s' \"$(case x in (x) printf '%s' P;; esac)\"", "", ""},
        {"printf '%s' \\$ P", "$", ""},
        {"# it's\nprintf '%s' P", "", ""},
        {"printf '%s' P # P", "", ""},
    };
    for (const QString& placeholder : {QString("$1"), QString("$FILE")}) {
        for (const Case& c : cases) {
            for (const QString& text : hostile) {
                const QString command = QString(c.command).replace("P", placeholder);
                const SearchResults results = runWithEverywhere(command, text);
                const QString where = command + " with " + text;
                EXPECT_EQ(textsOf(results).join("\n").toStdString(),
                          (c.prefix + text + c.suffix).toStdString())
                    << where.toStdString();
                EXPECT_FALSE(QFile::exists(owned)) << where.toStdString();
                QFile::remove(owned);
            }
        }
    }
    // A "$" the user escaped is no placeholder.
    SystemCallActionTreeNode::Inputs inputs;
    inputs.groups = {{"line", "'; " + touch + "; '"}};
    EXPECT_EQ(textsOf(SystemCallActionTreeNode().doSystemCall("/log", "printf '%s' \\$1", inputs)),
              QStringList({"$1"}));
    EXPECT_FALSE(QFile::exists(owned));
}

// In a here-document the shell expands what an unquoted end word leaves and ends the text at the
// end word's line, so a value there is escaped, and one that would end the text early is refused.
TEST(SystemCallActionTreeNode, ValuesInAHereDocumentStayText)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    struct Case
    {
        const char* command;
        QString value;
        QStringList texts; // empty: refused
    } cases[] = {
        {"cat <<EOF\n<$1>\nEOF",
         "$(touch " + owned + ") `x` \\ 'q\"",
         {"<$(touch " + owned + ") `x` \\ 'q\">", ""}},
        {"cat <<'EOF'\n<$1>\nEOF\necho after",
         "$(touch " + owned + ")",
         {"<$(touch " + owned + ")>", "after", ""}},
        {"cat <<-\"END\"; echo two\n\t$1\n\tEND", "'a'", {"'a'", "two", ""}},
        {"printf '%s' \"`cat <<EOF\n$1\nEOF\n`\"",
         "\\`touch " + owned + "\\`",
         {"\\`touch " + owned + "\\`"}},
        {"echo $((1<<2))\nprintf '%s' $1", "x; touch " + owned, {"4", "x; touch " + owned}},
        {"cat <<EOF\n$1\nEOF", "EOF", {}},
        {"cat <<EOF\nx$1\nEOF", "\ntouch " + owned, {}},
        {"cat <<-EOF\n\t$1\nEOF", "EOF", {}},
    };
    for (const Case& c : cases) {
        SystemCallActionTreeNode::Inputs inputs;
        inputs.groups = {{"line", c.value}};
        const SearchResults results = SystemCallActionTreeNode().doSystemCall("/log", c.command, inputs);
        if (c.texts.isEmpty()) {
            ASSERT_EQ(results.size(), 1) << c.command;
            EXPECT_TRUE(results[0]->lineDesc->lineText.endsWith(kSuffix)) << c.command;
        } else {
            EXPECT_EQ(textsOf(results), c.texts) << c.command;
        }
        EXPECT_FALSE(QFile::exists(owned)) << c.command;
        QFile::remove(owned);
    }
}

// A here-document inside $(...) or backquotes inside another here-document ends before the outer
// one goes on; a value in either stays text.
TEST(SystemCallActionTreeNode, HereDocumentsInsideHereDocumentsAreFollowed)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    const QString value = "$(touch " + owned + ") `x` \\ 'q\"";
    const char* commands[] = {
        "cat <<E\n$(cat <<E\n$1\nE\n)\nE\necho after",
        "cat <<E\n`cat <<E\n$1\nE\n`\nE\necho after",
        "cat <<E\n$(cat <<E\nE\n)\n$1\nE\necho after",
    };
    for (const char* command : commands) {
        SystemCallActionTreeNode::Inputs inputs;
        inputs.groups = {{"line", value}};
        const SearchResults results = SystemCallActionTreeNode().doSystemCall("/log", command, inputs);
        const QString expected = (QString(command).contains("E\nE") ? "\n" : "") + value + "\nafter\n";
        EXPECT_EQ(textsOf(results).join("\n").toStdString(), expected.toStdString()) << command;
        EXPECT_FALSE(QFile::exists(owned)) << command;
        QFile::remove(owned);
    }
}

// A here-document named inside $(...) that closes on the same line takes no line after it: those
// are commands, and a value there goes in as a word of its own.
TEST(SystemCallActionTreeNode, AHereDocumentNamedInsideDollarParenthesesEndsWithThem)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    const QString value = "x; touch " + owned;
    SystemCallActionTreeNode::Inputs inputs;
    inputs.groups = {{"line", value}};
    const SearchResults results =
        SystemCallActionTreeNode().doSystemCall("/log", ": \"$(cat <<true)\"\nprintf '%s' $1\ntrue", inputs);
    EXPECT_EQ(textsOf(results), QStringList({value}));
    EXPECT_FALSE(QFile::exists(owned));
    // A subshell's here-document does take the lines after it.
    EXPECT_EQ(textsOf(SystemCallActionTreeNode().doSystemCall("/log", "(cat <<E)\n<$1>\nE", inputs)),
              QStringList({"<" + value + ">", ""}));
}

// A backquoted command is read twice: first its backslashes before \, `, $ and (within double
// quotes, an arithmetic expansion or a here-document) " go, then what is left runs. A value inside
// stays text through both readings, however deep the backquotes are nested.
TEST(SystemCallActionTreeNode, ValuesStayTextInsideBackquotesReadTwice)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    const QString touch = "touch " + owned;
    const QStringList hostile = {
        "$(" + touch + ")",      "`" + touch + "`",   "'; " + touch + "; '",
        "\"; " + touch + "; \"", "`;" + touch + ";`", "a\nb\\c \\` \\$HOME \\\"",
    };
    const char* commands[] = {
        "printf '%s' \"`printf '%s' \\\"P\\\"`\"",
        "printf '%s' \"`printf '%s' \"\\`printf '%s' P\\`\"`\"",
        "printf '%s' \"`printf '%s' \\\"\\`printf '%s' \\\\\\\"P\\\\\\\"\\`\\\"`\"",
        ": $((`printf '%s' \\\"P\\\" >&2; echo 0`))",
        "cat <<E\n`printf '%s' \\\"P\\\"`\nE",
        "printf '%s' \"${u:-`printf '%s' \\\"P\\\"`}\"",
    };
    for (const char* written : commands) {
        for (const QString& text : hostile) {
            const QString command = QString(written).replace("P", "$1");
            SystemCallActionTreeNode::Inputs inputs;
            inputs.groups = {{"line", text}};
            const SearchResults results = SystemCallActionTreeNode().doSystemCall("/log", command, inputs);
            const QString where = command + " with " + text;
            QString expected = text;
            if (command.startsWith("cat"))
                expected += "\n";
            EXPECT_EQ(textsOf(results).join("\n").toStdString(), expected.toStdString())
                << where.toStdString();
            EXPECT_FALSE(QFile::exists(owned)) << where.toStdString();
            QFile::remove(owned);
        }
    }
    // An escaped "$" inside backquotes is still no placeholder.
    SystemCallActionTreeNode::Inputs inputs;
    inputs.groups = {{"line", "x"}};
    EXPECT_EQ(SystemCallActionTreeNode::formCommand("echo `echo \\$1 $1`", "/log", inputs),
              "echo `echo \\$1 'x'`");
}

// Within $((...)) the shell expands the text as within double quotes and ends it at its "))":
// a value there is escaped for both, so a number still counts and nothing else runs.
TEST(SystemCallActionTreeNode, ValuesInAnArithmeticExpansionStayText)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    const QString touch = "touch " + owned;
    const QStringList hostile = {"$(" + touch + ")", "`" + touch + "`", "1)) ; " + touch + " ; : $((1",
                                 "\"; " + touch + "; \""};
    for (const QString& text : hostile) {
        SystemCallActionTreeNode::Inputs inputs;
        inputs.groups = {{"line", text}};
        const SearchResults results = SystemCallActionTreeNode().doSystemCall(
            "/log", "false && : $(( 2 * $1 )); echo $(( 2 * $1 ))", inputs);
        EXPECT_TRUE(results.last()->lineDesc->lineText.endsWith(kSuffix)) << text.toStdString();
        EXPECT_FALSE(QFile::exists(owned)) << text.toStdString();
        QFile::remove(owned);
        SystemCallActionTreeNode().doSystemCall("/log", "cat <<E\n$(( 2 * $1 ))\nE", inputs);
        EXPECT_FALSE(QFile::exists(owned)) << "in a here-document: " << text.toStdString();
        QFile::remove(owned);
    }
    SystemCallActionTreeNode::Inputs inputs;
    inputs.groups = {{"line", "21"}};
    EXPECT_EQ(textsOf(SystemCallActionTreeNode().doSystemCall("/log", "echo \"$(( 2 * $1 ))\"", inputs)),
              QStringList({"42", ""}));
}

// Within $((...)) quotes quote nothing, "#" begins no comment and "<<" is a shift; inside a $(...)
// there the shell reads a command again, whose "<<" begins a here-document.
TEST(SystemCallActionTreeNode, AnArithmeticExpansionIsReadAsTheShellReadsIt)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    const QString touch = "touch " + owned;
    const QStringList hostile = {"$(" + touch + ")", "`" + touch + "`", "1)) ; " + touch + " ; : $((1",
                                 "'; " + touch + "; '"};
    const char* commands[] = {
        "false && : $(( '$1' )); :",   "false && : $(( \"$1\" )); :",  "false && : $(( ($1) )); :",
        "false && : $(( 1 # $1 )); :", ": $(( $(cat <<E\n$1\nE\n) ))", ": $(( (`printf 0 '$1'`) ))",
        ": $(( (${u:-'$1'}) ))",
    };
    for (const char* command : commands) {
        for (const QString& text : hostile) {
            SystemCallActionTreeNode::Inputs inputs;
            inputs.groups = {{"line", text}};
            SystemCallActionTreeNode().doSystemCall("/log", command, inputs);
            EXPECT_FALSE(QFile::exists(owned)) << command << " with " << text.toStdString();
            QFile::remove(owned);
        }
    }
}

// Outside double quotes the shell reads "${...}" to its "}" with quotes of its own, and takes
// nothing in it for a subshell, a here-document or a comment.
TEST(SystemCallActionTreeNode, ValuesInsideAnUnquotedBraceExpansionStayText)
{
    QTemporaryDir dir;
    const QString owned = dir.filePath("owned");
    const QString value = "}x;touch " + owned + ";{";
    SystemCallActionTreeNode::Inputs inputs;
    inputs.groups = {{"line", value}, {"line", value}};
    EXPECT_EQ(textsOf(SystemCallActionTreeNode().doSystemCall("/log", "printf '%s' ${u:-$1}", inputs)),
              QStringList({value}));
    EXPECT_FALSE(QFile::exists(owned));
    const SearchResults results =
        SystemCallActionTreeNode().doSystemCall("/log", "printf '%s|' ${u:-(cat <<E) #\n$1\nE\n}", inputs);
    EXPECT_EQ(textsOf(results), QStringList({"(cat|<<E)|#|" + value + "|E|"}));
    EXPECT_FALSE(QFile::exists(owned));
    // Within $((...)) the braces are read as within double quotes.
    inputs.groups = {{"line", "$(touch " + owned + ")"}};
    SystemCallActionTreeNode().doSystemCall("/log", ": $(( ${u:-$1} ))", inputs);
    EXPECT_FALSE(QFile::exists(owned));
}

// Each output line becomes an entry of a few hundred bytes: an output of millions of lines could take
// the last memory, and the kernel kills the program without a word. The command is stopped first.
TEST(SystemCallActionTreeNode, AnOutputTooLargeForTheFreeMemoryStopsTheCommand)
{
    SystemCallActionTreeNode::Inputs inputs;
    inputs.freeMemory = [] { return qint64(200) << 20; };
    const SearchResults results =
        SystemCallActionTreeNode().doSystemCall("/log", "seq 1 3000000; sleep 600", inputs);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0]->lineDesc->lineText, SystemCallActionTreeNode::kOutputTooLarge + kSuffix);
    // An output that fits is taken whole.
    EXPECT_EQ(textsOf(SystemCallActionTreeNode().doSystemCall("/log", "seq 1 3", inputs)),
              QStringList({"1", "2", "3", ""}));
}

// A command starts its shell the way QProcess does, in the caller's memory until the shell runs. A
// thread sanitizer that follows that start badly loses the caller's releases from then on and
// reports each later hand-over of its memory to another thread as a race, which fails this test
// under it. The hand-overs are the recording's: memory made after the command, published through
// an atomic, and a record passed under a mutex, to a thread started after the command.
TEST(SystemCallActionTreeNode, MemoryTheCallerHandsToAnotherThreadAfterACommandIsSeenThere)
{
    const QStringList output = textsOf(nodeRunning("echo handed")->doSystemCall("/log", QString()));
    std::atomic<const QStringList*> published{nullptr};
    std::mutex lock;
    std::condition_variable passed;
    std::shared_ptr<const QStringList> underLock;
    QStringList seenPublished;
    QStringList seenUnderLock;
    std::thread reader([&] {
        const QStringList* texts = nullptr;
        while (!(texts = published.load(std::memory_order_acquire)))
            std::this_thread::yield();
        seenPublished = *texts;
        std::unique_lock held(lock);
        passed.wait(held, [&] { return underLock != nullptr; });
        seenUnderLock = *underLock;
    });
    const auto made = std::make_unique<const QStringList>(output);
    published.store(made.get(), std::memory_order_release);
    {
        const std::lock_guard held(lock);
        underLock = std::make_shared<const QStringList>(output);
    }
    passed.notify_one();
    reader.join();
    EXPECT_EQ(seenPublished, QStringList({"handed", ""}));
    EXPECT_EQ(seenUnderLock, QStringList({"handed", ""}));
}
