/*
 * Runs script actions through handleCmd and checks its answer, the output text, the variables and
 * the exceptions. The command carries the keyword and the script source, while the current value,
 * the variable table and the original text are separate arguments that a script reads through
 * Input requests. The later tests take an action through its text form, through a whole mapped
 * line and through a cancellation from a second thread.
 */
#include "ControlTestSupport.h"

#include "actions/XojoScriptActionTreeNode.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

Outcome runScript(const QString& source, const QString& value, VariableTable* vars,
                  const QString& orig = "org", const QString& keyword = "script")
{
    const XojoScriptActionTreeNode prototype;
    Outcome outcome;
    // The marker shows whether handleCmd wrote to the output: a keyword it does not answer, such
    // as "scripts", must leave it in place.
    outcome.output = "<untouched>";
    outcome.answered =
        prototype.handleCmd(command(keyword, args("name", source, "")), value, outcome.output, vars, orig);
    return outcome;
}

} // namespace

TEST(XojoScriptActionTreeNode, WhatTheScriptPrintsLastTakesTheSpansPlace)
{
    struct Case
    {
        const char* keyword;
        const char* source;
        bool answered;
        const char* output;
    } cases[] = {
        {"script", "Print Input(\"CurExpStr\")", true, "cur"},
        {"SCRIPT", "Print Input(\"OrgExpStr\")", true, "org"},
        {"script", "Print Input(\"MatchedStr\")", true, "To be implemented"},
        {"script", "Dim n As Integer = Val(Input(\"CurExpStr\"))", true, ""},
        {"script", "Print \"first\"\nPrint \"second\"", true, "second"},
        {"script", "Print Input(\"GetVar($v)\") + Input(\"nonsense\")", true, "7Unkown input argument"},
        {"scripts", "Print \"x\"", false, "<untouched>"},
    };
    VariableTable vars;
    vars.setUserVariable("$v", "7");
    for (const Case& c : cases) {
        const Outcome outcome = runScript(c.source, "cur", &vars, "org", c.keyword);
        EXPECT_EQ(outcome.answered, c.answered) << c.source;
        EXPECT_EQ(outcome.output, c.output) << c.source;
    }
}

TEST(XojoScriptActionTreeNode, FailuresLeaveTheOutputAndReachTheCaller)
{
    VariableTable vars;
    Outcome outcome;
    outcome.output = "<untouched>";
    const XojoScriptActionTreeNode prototype;
    try {
        prototype.handleCmd(command("script", args("s", "Print \"a\" +", "")), "v", outcome.output, &vars,
                            "v");
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.className(), "RuntimeException");
        // The source is 11 characters long, so Char 12 is the place just past the final plus,
        // where an operand was still expected.
        EXPECT_EQ(e.message(), "Compile Error -- [Line: 1, Char: 12] -- Syntax error.");
    }
    EXPECT_EQ(outcome.output, "<untouched>");
    try {
        // z is declared without a value and so is 0. The division fails only after SetVar has run,
        // which is why the check below can still find "yes".
        prototype.handleCmd(
            command(
                "script",
                args("s",
                     "Dim r As String = Input(\"SetVar($seen,yes)\")\nDim z As Integer\nPrint Str(1 \\ z)",
                     "")),
            "v", outcome.output, &vars, "v");
        FAIL();
    } catch (const DivisionByZeroException&) {
    }
    EXPECT_EQ(vars.checkForVar("$seen"), "yes") << "variables set before the failure stay";
    EXPECT_THROW(prototype.handleCmd(command("script", args("s", "Print Input(\"GetVar($a,$b)\")", "")), "v",
                                     outcome.output, &vars, "v"),
                 IllegalGetSetVarFormat);
    EXPECT_THROW(prototype.handleCmd(command("script", nullptr), "v", outcome.output, &vars, "v"),
                 NilObjectException);
    EXPECT_EQ(outcome.output, "<untouched>");
}

TEST(XojoScriptActionTreeNode, ANameWithACommaSurvivesTheTextForm)
{
    XojoScriptActionTreeNode node("script");
    // Both the name and the source hold a comma, so splitting the text form at every comma would
    // cut them apart.
    node.setValueFromString(args("my, script", "Print \"a, b\"", "").get()->getAsString());
    EXPECT_EQ(node.getDescriptor()->amount, "my, script");
    EXPECT_EQ(node.getDescriptor()->inputBase, "Print \"a, b\"");
}

TEST(XojoScriptActionTreeNode, OrgExpStrIsTheTextAsMatchedWhereverTheSpanMoved)
{
    const auto prototypes = allPrototypes();
    auto script = args("org", "Print Input(\"OrgExpStr\") + \"!\"", "");
    const auto tree = treeOf({withChildren(item("$1"), {item("d2h")}),
                              withChildren(item("$2"), {item("upp"), item("script(org)", script)})},
                             prototypes);
    VariableTable vars;
    // Replacing 255 by FF shortens the line by one character ahead of the second span, and upp
    // precedes the script in the same group. The script must still see the matched ab and put ab!
    // in the right place.
    const Mapped mapped = mapLines("x=(\\d+) y=(\\w+)", {"x=255 y=ab"}, tree, prototypes, &vars);
    EXPECT_TRUE(mapped.errors.isEmpty()) << mapped.errors.join("\n").toStdString();
    EXPECT_EQ(mapped.lines, QStringList{"x=FF y=ab!"});
}

TEST(XojoScriptActionTreeNode, AScriptThatNeverEndsStopsOnTheRunsKillFlag)
{
    VariableTable vars;
    std::atomic<qint64> kill{0};
    // The script is running when its first request arrives; Cancel comes after that.
    std::thread canceller = cancelOnceStarted(vars, kill);
    const XojoScriptActionTreeNode prototype;
    QString output = "<untouched>";
    EXPECT_THROW(
        prototype.handleCmd(command("script", args("loop", kScriptThatNeverEnds, "")), "v", output, &vars, "v"),
        CancelledException);
    // EXPECT_THROW does not leave the test when it fails, so the join is reached either way. A
    // std::thread destroyed while still joinable would end the whole test program.
    canceller.join();
    EXPECT_EQ(output, "<untouched>");
}
