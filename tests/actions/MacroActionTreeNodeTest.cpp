#include "ControlTestSupport.h"

#include "actions/MacroActionTreeNode.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct MacroRun
{
    bool answered = false;
    QString output;
    QString error;
};

class MacroFixture : public ::testing::Test
{
protected:
    void define(const QString& name, const QList<std::shared_ptr<ViewNode>>& elements,
                const QString& rootName = "Mappings")
    {
        auto root = std::make_shared<ViewNode>(rootName);
        for (const auto& element : elements)
            root->appendChild(element);
        macros->storeMacro(MacroTable::makeMacro(name, MappingTreeConverter::fromView(*root, prototypes)));
    }

    MacroRun runMacro(const QString& name, const QString& value, const QString& keyword = "macro",
                      const QString& initialOutput = QString())
    {
        MacroRun result;
        result.output = initialOutput;
        try {
            result.answered = prototypes.last()->handleCmd(command(keyword, args(name, "", "")), value,
                                                           result.output, &vars, "orig");
        } catch (const RuntimeException& e) {
            result.error = e.className() + ": " + e.message();
        }
        return result;
    }

    std::shared_ptr<MacroTable> macros = std::make_shared<MacroTable>();
    ActionTreeNode::List prototypes = allPrototypes(macros);
    VariableTable vars;
};

std::shared_ptr<ViewNode> prefix(const QString& text)
{
    return item("prfx(," + text + ",,-1)", args("", text, ""));
}

std::shared_ptr<ViewNode> postfix(const QString& text)
{
    return item("pofx(," + text + ",,-1)", args("", text, ""));
}

} // namespace

TEST_F(MacroFixture, ElementsRunInPreOrderEachOnThePreviousResult)
{
    define("brackets", {prefix("<"), postfix(">")});
    define("nested", {withChildren(prefix("<"), {postfix(">")})});
    define("hex", {item("d2h"), prefix("0x")});
    define("reset", {item("upp"), item("rst"), postfix("!")});
    define("gate", {item("if(^9,,,-1)", args("^9", "", "")), postfix("?")});
    define("root only", {});
    define("assign", {item("var(,$seen,,-1)", args("", "$seen", "")), item("upp")});
    struct Case
    {
        const char* macro;
        const char* value;
        const char* output;
    } cases[] = {
        {"brackets", "42", "<42>"}, {"nested", "42", "<42>"}, // nesting does not change the pre-order
        {"hex", "255", "0xFF"},    // a conversion's empty argument text is not parsed
        {"reset", "abc", "orig!"}, // a reset gives back the caller's matched text
        {"gate", "42", "42?"},     // nothing is gated; the "if" passes its text on
        {"root only", "42", "42"}, // no element: the text passes through
        {"assign", "abc", "ABC"},   {"BRACKETS", "1", "<1>"}, // names compare without letter case
    };
    for (const Case& c : cases) {
        const MacroRun result = runMacro(c.macro, c.value);
        EXPECT_TRUE(result.answered) << c.macro << " " << result.error.toStdString();
        EXPECT_EQ(result.output, c.output) << c.macro;
    }
    EXPECT_EQ(vars.checkForVar("$seen"), "abc");
    EXPECT_TRUE(runMacro("brackets", "1", "MACRO").answered);
    const MacroRun other = runMacro("brackets", "1", "macros", "<untouched>");
    EXPECT_FALSE(other.answered);
    EXPECT_EQ(other.output, "<untouched>");
}

TEST_F(MacroFixture, FailuresNameTheMacroAndTheElement)
{
    define("empty", {}, "Empty");
    define("marks", {prefix("<"), item("var(,$before,,-1)", args("", "$before", "")),
                     item("table(T,a,$1,-1)", args("T", "a", "$1")), postfix(">")});
    define("unknown variable", {prefix("$nope")});
    define("inner", {item("macro(brackets,,,-1)", args("brackets", "", ""))});
    define("brackets", {prefix("<"), postfix(">")});
    const QString notFound =
        " Not Found in Macro Table.  Please check that the required macros have been defined "
        "or loaded into the Macro Table";
    struct Case
    {
        const char* macro;
        QString error;
    } cases[] = {
        {"missing", "MacroNotFoundException: Macro missing" + notFound},
        {"empty",
         "MacroProcessingErrorException: Macro empty:: the macros sub action failed with Macro empty:: "
         "the macros sub action returned failed"},
        {"marks",
         "MacroProcessingErrorException: Macro marks::T,a,$1,-1 the macros sub action failed with Macro "
         "marks::T,a,$1,-1 the macros sub action returned failed"},
        {"unknown variable",
         "MacroProcessingErrorException: Macro unknown variable::,$nope,,-1 the macros sub "
         "action failed with Variable $nope not found in variable table."},
        {"inner",
         "MacroProcessingErrorException: Macro inner::brackets,,,-1 the macros sub action failed with The "
         "macro brackets cannot run here: this macro action has no macro table"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runMacro(c.macro, "42").error, c.error) << c.macro;
    // What ran before the failing element stays done.
    const MacroRun marks = runMacro("marks", "42");
    EXPECT_EQ(marks.output, "<42");
    EXPECT_EQ(vars.checkForVar("$before"), "<42");
    // A node of a mapping tree holds no table: only the prototype runs macros.
    EXPECT_THROW(run(MacroActionTreeNode("macro(brackets)"), command("macro", args("brackets", "", "")), "1"),
                 NilObjectException);
}

TEST_F(MacroFixture, ANewTreeOrANewNameIsSeenAtTheNextCommand)
{
    define("m", {prefix("a")});
    EXPECT_EQ(runMacro("m", "1").output, "a1");
    define("m", {prefix("b")});
    EXPECT_EQ(runMacro("m", "1").output, "b1");
    // A rename: stored under the new name, the old key removed.
    auto entry = macros->macros.value("m");
    entry->name = "renamed";
    macros->storeMacro(entry);
    macros->macros.remove("m");
    EXPECT_EQ(runMacro("renamed", "1").output, "b1");
    EXPECT_TRUE(runMacro("m", "1").error.startsWith("MacroNotFoundException"));
}

// The same command's record names one macro after another; a program kept for one name is never
// run for another, whether the name changes in place or in letter case.
TEST_F(MacroFixture, ACommandWhoseRecordNamesAnotherMacroRunsThatOne)
{
    define("ma", {prefix("a")});
    define("mb", {prefix("b")});
    auto record = args("ma", "", "");
    const CmdDescriptor cmd = command("macro", record);
    const auto runCommand = [&] {
        QString output;
        prototypes.last()->handleCmd(cmd, "1", output, &vars, "");
        return output;
    };
    EXPECT_EQ(runCommand(), "a1");
    record->amount[1] = QLatin1Char('b');
    EXPECT_EQ(runCommand(), "b1");
    record->amount = "MA";
    EXPECT_EQ(runCommand(), "a1");
    record->amount[1] = QLatin1Char('B');
    EXPECT_EQ(runCommand(), "b1");
}

// A macro that runs more macros than a thread keeps programs for, one inside another, while the
// programs of those further up are pushed out of their places; and again after the table changed.
TEST_F(MacroFixture, MacrosInsideMacrosOutnumberingTheKeptProgramsRunWhole)
{
    const auto macroItem = [](const QString& name) {
        return item("macro(" + name + ",,,-1)", args(name, "", ""));
    };
    for (const char* name : {"i1", "i2", "i3", "i4", "i5", "i6"})
        define(name, {prefix(name), postfix(".")});
    define("middle", {macroItem("i5"), macroItem("i6"), prefix("[")});
    define("outer", {macroItem("i1"), macroItem("i2"), macroItem("i3"), macroItem("i4"), macroItem("middle"),
                     postfix("!")});
    // Macro nodes made from a tree have no table of their own; these are given the fixture's.
    for (const char* name : {"middle", "outer"}) {
        const auto root = macros->macros.value(name)->node;
        ActionTreeNode::List nodes;
        root->getAsList(root, nodes);
        for (const auto& node : nodes)
            if (auto* macro = dynamic_cast<MacroActionTreeNode*>(node.get()))
                macro->macroTable = macros;
    }
    for (int round = 0; round < 3; ++round) {
        const MacroRun run = runMacro("outer", "v");
        EXPECT_EQ(run.error.toStdString(), "") << round;
        EXPECT_EQ(run.output, round == 1 ? "[i6i5i4I3i2i1v......!" : "[i6i5i4i3i2i1v......!") << round;
        define("i3", {prefix(round % 2 ? "i3" : "I3"), postfix(".")});
    }
}

// Macros of one to four elements, failing at each element or not at all: the output keeps the
// result of the last element done, and the caller's text when the first one fails.
TEST_F(MacroFixture, AFailingElementLeavesTheLastResultDone)
{
    const auto failing = [] { return item("lsft(1,d,d,-1)", args("1", "d", "d")); };
    for (int count = 1; count <= 4; ++count)
        for (int fails = 0; fails <= count; ++fails) {
            QList<std::shared_ptr<ViewNode>> elements;
            QString expected = "v";
            for (int k = 0; k < count; ++k) {
                if (k == fails) {
                    elements.append(failing());
                    continue;
                }
                const QString letter(QChar(u'a' + k));
                elements.append(prefix(letter));
                if (k < fails)
                    expected = letter + expected;
            }
            if (fails == 0)
                expected = "<caller's>";
            define("m", elements);
            const MacroRun run = runMacro("m", "v", "macro", "<caller's>");
            const std::string what = std::to_string(count) + " failing at " + std::to_string(fails);
            EXPECT_EQ(run.error.isEmpty(), fails == count) << what;
            EXPECT_EQ(run.output, expected) << what;
            // The buffers kept for the next command hold nothing of this one.
            define("n", {prefix("x"), postfix("y"), prefix("z")});
            EXPECT_EQ(runMacro("n", "1").output, "zx1y") << what;
        }
}

TEST_F(MacroFixture, ManyThreadsRunOneMacroAtOnce)
{
    define("m", {item("d2h"), prefix("0x"), postfix(";")});
    constexpr int kThreads = 4;
    constexpr int kLines = 5000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const CmdDescriptor cmd = command("macro", args("m", "", ""));
            QString output;
            for (int i = t; i < kLines; i += kThreads) {
                output.clear();
                prototypes.last()->handleCmd(cmd, QString::number(i), output, &vars, "");
                wrong += output != "0x" + QString::number(i, 16).toUpper() + ";";
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

// A Cancel stops a script element that runs and every one that starts later: each such macro fails
// on its line, named by the script, and the line keeps its text. A macro of other elements runs in
// full. Only the end of the whole run (the pass's own flag) ends the pass, untold.
TEST_F(MacroFixture, ACancelStopsTheScriptsOfMacrosAndIsToldOnTheirLines)
{
    define("spin", {prefix("<"), item("script(spin)", args("spin", kScriptThatNeverEnds, ""))});
    define("plain", {prefix("<"), postfix(">")});
    const auto tree = treeOf({withChildren(item("$1"), {item("macro(spin,,,-1)", args("spin", "", ""))}),
                              withChildren(item("$2"), {item("macro(plain,,,-1)", args("plain", "", ""))})},
                             prototypes);
    for (const bool runEnds : {false, true}) {
        vars.variables.clear();
        std::atomic<qint64> kill{0};
        std::thread canceller = cancelOnceStarted(vars, kill);
        QStringList errors;
        const auto search = recordedSearch("x=(\\d+) y=(\\d+)", {"x=1 y=1", "x=2 y=2"}, tree, errors);
        MappingPass pass(prototypes, &vars, runEnds ? &kill : nullptr);
        searchStats stats;
        EXPECT_NO_THROW(errors += pass.processMappings(search->getResults(), stats));
        canceller.join();
        const SearchResults& hits = search->getResults();
        if (runEnds) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
            EXPECT_TRUE(pass.wasStopped());
            EXPECT_EQ(hits[0]->lineDesc->lineText, "x=1 y=<1>");
            EXPECT_EQ(hits[1]->lineDesc->lineText, "x=2 y=2");
            continue;
        }
        EXPECT_FALSE(pass.wasStopped());
        EXPECT_EQ(errors, QStringList({"Mapping Error <The script spin was cancelled> CMD: macro Match: 1 "
                                       "String<2:2> :: x=1 y=1",
                                       "Mapping Error <The script spin was cancelled> CMD: macro Match: 2 "
                                       "String<2:2> :: x=2 y=2"}));
        EXPECT_EQ(hits[0]->lineDesc->lineText, "x=1 y=<1>");
        EXPECT_EQ(hits[1]->lineDesc->lineText, "x=2 y=<2>");
    }

    // Called on its own, the macro raises the script's Cancel as it is.
    define("spin first", {item("script(spin)", args("spin", "While True\nWend", ""))});
    std::atomic<qint64> kill{1};
    vars.setKillFlag(&kill);
    EXPECT_EQ(runMacro("spin first", "1").error.toStdString(),
              "CancelledException: The script spin was cancelled");
    EXPECT_EQ(runMacro("plain", "1").output, "<1>");
    vars.setKillFlag(nullptr);
}
