/*
 * Builds thousands of short scripts from random words and runs each through a fresh harness on the
 * test's thread. A second thread keeps raising a shared cancel flag, which ends scripts that would
 * loop forever. What is checked is that each run comes back and that reported compiler errors
 * carry a usable position and code; the text of the outcome is ignored.
 */
#include "ScriptHarness.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <thread>

// Token soup from the language's own words: whatever it makes, the engine answers with a compiler
// error, a run-time error or a result, and never crashes or hangs.
TEST(XojoScriptFuzz, RandomSourcesNeverCrashOrHang)
{
    // A repeated entry is a weight: the line break stands here three times, so sources split into
    // several statements more often. The lone quote and the huge numbers aim at unterminated text
    // and overflow.
    const QStringList vocabulary = {
        QStringLiteral("Dim"),
        QStringLiteral("x"),
        QStringLiteral("a"),
        QStringLiteral("As"),
        QStringLiteral("Integer"),
        QStringLiteral("String"),
        QStringLiteral("Double"),
        QStringLiteral("Boolean"),
        QStringLiteral("="),
        QStringLiteral("+"),
        QStringLiteral("-"),
        QStringLiteral("*"),
        QStringLiteral("/"),
        QStringLiteral("\\"),
        QStringLiteral("Mod"),
        QStringLiteral("^"),
        QStringLiteral("("),
        QStringLiteral(")"),
        QStringLiteral(","),
        QStringLiteral("."),
        QStringLiteral("1"),
        QStringLiteral("0"),
        QStringLiteral("2.5"),
        QStringLiteral("\"s\""),
        QStringLiteral("If"),
        QStringLiteral("Then"),
        QStringLiteral("Else"),
        QStringLiteral("End"),
        QStringLiteral("For"),
        QStringLiteral("To"),
        QStringLiteral("Next"),
        QStringLiteral("While"),
        QStringLiteral("Wend"),
        QStringLiteral("Do"),
        QStringLiteral("Loop"),
        QStringLiteral("Until"),
        QStringLiteral("Select"),
        QStringLiteral("Case"),
        QStringLiteral("Sub"),
        QStringLiteral("Function"),
        QStringLiteral("Return"),
        QStringLiteral("Exit"),
        QStringLiteral("Continue"),
        QStringLiteral("Print"),
        QStringLiteral("Len"),
        QStringLiteral("Mid"),
        QStringLiteral("Str"),
        QStringLiteral("Array"),
        QStringLiteral("Append"),
        QStringLiteral("Ubound"),
        QStringLiteral("Try"),
        QStringLiteral("Catch"),
        QStringLiteral("Not"),
        QStringLiteral("And"),
        QStringLiteral("Or"),
        QStringLiteral("<"),
        QStringLiteral(">"),
        QStringLiteral("<>"),
        QStringLiteral("Const"),
        QStringLiteral("Redim"),
        QStringLiteral("\n"),
        QStringLiteral("\n"),
        QStringLiteral("\n"),
        QStringLiteral("_"),
        QStringLiteral("9223372036854775807"),
        QStringLiteral("18446744073709551615"),
        QStringLiteral("1e308"),
        QStringLiteral("UInt64"),
        QStringLiteral("Step"),
        QStringLiteral("DownTo"),
        QStringLiteral("Left"),
        QStringLiteral("Hex"),
        QStringLiteral("Abs"),
        QStringLiteral("Chr"),
        QStringLiteral("Format"),
        QStringLiteral("'"),
        QStringLiteral("&h"),
        QStringLiteral("\""),
        QStringLiteral("ByRef"),
    };
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    // The ticks are not tied to the start of a script, so one may be cancelled well before 20 ms
    // have passed. Raising the flag again and again matters: a tick that falls just before the
    // loop clears the flag is lost, and the next one still stops the script.
    std::thread watchdog([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            cancel = true;
        }
    });
    // The fixed seed yields the same sources on each run of the test, though where a Cancel lands
    // still depends on timing.
    QRandomGenerator random(20261218);
    int compiled = 0;
    for (int k = 0; k < 20000; ++k) {
        QString source;
        // bounded(40) gives 0 to 39, so a source has 1 to 40 words and is never empty.
        const int length = 1 + int(random.bounded(40));
        for (int t = 0; t < length; ++t)
            source += vocabulary[qsizetype(random.bounded(vocabulary.size()))] + QLatin1Char(' ');
        ScriptHarness h;
        h.setCancelFlag(&cancel);
        // Clears what a tick left behind during the previous script; otherwise this one would be
        // cancelled as soon as it began.
        cancel = false;
        h.outcome(source);
        // Scripts that end in a run-time error or a Cancel count too, since only compiler errors
        // are looked at.
        if (h.compileErrors.isEmpty())
            ++compiled;
        for (const ScriptHarness::Error& e : h.compileErrors) {
            EXPECT_GE(e.line, 1) << qPrintable(source);
            EXPECT_GE(e.column, 1) << qPrintable(source);
            EXPECT_NE(e.code, 0) << qPrintable(source);
        }
    }
    // Must come before the join, as the watchdog loops until it sees this.
    done = true;
    watchdog.join();
    // Shows that some sources got past the compiler, so the engine's run was exercised as well.
    EXPECT_GT(compiled, 0);
}
