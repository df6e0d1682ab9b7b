/*
 * Runs "matheq" commands through MathActionTreeNode and checks the text they leave in the output.
 * The command's record gives the equation, the radix letters for input and output, a width and a
 * format, and the value is put in for $x before the equation runs as a script. Failures have to
 * raise and leave the caller's output untouched, so those tests start with the output at "kept".
 * The remaining tests cover error columns, cancelling an endless script and a very long output
 * format.
 */
#include "ActionTestSupport.h"

#include "actions/MathActionTreeNode.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

TEST(MathAction, Equations)
{
    const MathActionTreeNode math;
    struct Case
    {
        // The letters d, h, b and f select decimal, hex, binary and floating point, in either
        // case. An unknown input letter makes the value count as zero, so "$x*2" gives 0, while an
        // unknown output letter writes nothing.
        QString amount, in, out;
        // The width is a minimum: ff + 1 at width 4 gives 0100, but 256 * 16 at width 2 still
        // gives all of 1000.
        qint64 width;
        QString format;
        QString value;
        // Negative integer results wrap to 64 bits: 3 - 10 is -7, written as 2^64 - 7 =
        // 18446744073709551609. A fraction going to an integer base is cut and not rounded: 127.9
        // * 2 = 255.8 gives 00FF, where rounding would give 0100.
        QString output;
    } cases[] = {
        {"$x*2", "d", "d", -1, "", "21", "42"},
        {"$x+1", "h", "h", 4, "", "ff", "0100"},
        {"$x*4", "b", "b", 8, "", "101", "00010100"},
        {"$x*2", "q", "d", -1, "", "21", "0"},
        {"$x", "d", "q", -1, "", "7", "<untouched>"},
        {"$X * 2", "D", "D", -1, "", "21", "42"},
        {"$x*16", "d", "h", 2, "", "256", "1000"},
        {"100", "d", "d", -1, "", "5", "100"},
        {"$x / 4", "f", "f", -1, "#.##", "10", "2.5"},
        {"$x * 2.5", "d", "f", -1, "#.##", "3", "7.5"},
        {"$x * 2", "f", "f", -1, "#.##", "-1.25", "-2.5"},
        // One "f" side: the result crosses to the other field instead of reading a zero.
        {"$x / 4", "f", "d", -1, "", "10", "2"},
        {"$x * 1.5", "d", "f", -1, "0.0", "3", "4.5"},
        {"$x * 2", "f", "h", 4, "", "127.9", "00FF"},
        // A negative result keeps its two's-complement form in the integer bases.
        {"$x - 10", "d", "d", -1, "", "3", "18446744073709551609"},
        {"$x - 10", "d", "h", -1, "", "3", "FFFFFFFFFFFFFFF9"},
        {"$x - 10", "f", "d", -1, "", "3", "18446744073709551609"},
        {"-$x", "d", "d", -1, "", "9223372036854775808", "9223372036854775808"},
        // Results up to 64 bits are exact, past the signed range too.
        {"$x * 2", "h", "h", -1, "", "7fffffffffffffff", "FFFFFFFFFFFFFFFE"},
        {"$x + 1", "h", "h", -1, "", "fffffffffffffffe", "FFFFFFFFFFFFFFFF"},
        {"($x * 2) \\ 2", "h", "h", -1, "", "7fffffffffffffff", "7FFFFFFFFFFFFFFF"},
        {"$x * 2 - $x", "d", "d", -1, "", "9223372036854775807", "9223372036854775807"},
        // Floating-point values of any size reach the equation as numbers it reads.
        {"$x / 1e10", "f", "f", -1, "", "1e30", "1e+20"},
        {"$x / 1e20", "f", "d", -1, "", "1.5e39", "15000000000000000000"},
        {"$x * 1e300", "f", "f", -1, "", "1e-300", "1"},
        {"$x / 2", "f", "f", -1, "", "-1e30", "-5e+29"},
        {"$x + 1", "f", "f", -1, "", "18446744073709551616", "18446744073709552000"},
        {"Abs(0 - $x) \\ 2", "d", "d", -1, "", "9223372036854775808", "4611686018427387904"},
        {"Min($x + 1, 100)", "d", "d", -1, "", "9223372036854775807", "100"},
    };
    for (const auto& c : cases) {
        const Outcome got =
            run(math, command("matheq", args(c.amount, c.in, c.out, c.width, c.format)), c.value);
        // An unknown output letter still counts as answered. Only a command of another kind is
        // left unanswered, as checked after the loop.
        EXPECT_TRUE(got.answered) << c.amount.toStdString();
        EXPECT_EQ(got.output, c.output) << c.amount.toStdString() << " " << c.in.toStdString() << "->"
                                        << c.out.toStdString() << " " << c.value.toStdString();
    }
    EXPECT_FALSE(run(math, command("prfx", args("$x", "d", "d")), "1").answered);
    // The flag picks the result variable, mathScriptRes for integers or mathScriptResDouble for
    // floating point. Both $x and $X are replaced, at each place they occur.
    EXPECT_EQ(MathActionTreeNode::buildSource("$x+1", "255", false), "mathScriptRes = 255+1");
    EXPECT_EQ(MathActionTreeNode::buildSource("$X*$x", "2.5", true), "mathScriptResDouble = 2.5*2.5");
}

TEST(MathAction, FailuresAreNeverAQuietZero)
{
    const MathActionTreeNode math;
    struct Case
    {
        // Several rows sit right at the edge of 64 bits: 4294967296 squared is exactly 2^64, one
        // more than fits, and -$x - $x for 9223372036854775807 falls below the smallest signed
        // value.
        QString amount, in, out, value;
    } cases[] = {
        {"$x*2", "d", "d", "12z"}, // the value does not read
        {"$x*", "d", "d", "3"},    // the equation does not compile
        {"$x*(2", "d", "d", "3"},
        {"nosuchname + $x", "d", "d", "3"},
        {"$x * 1e30", "f", "d", "3"}, // a result beyond 64 bits
        {"$x", "f", "f", "abc"},
        // Division by zero and results that do not fit 64 bits are errors, never saturated.
        {"$x / 0", "d", "d", "5"},
        {"$x \\ 0", "d", "d", "5"},
        {"$x Mod 0", "h", "h", "5"},
        {"$x / 0", "f", "f", "5"},
        {"$x / 0", "f", "d", "5"},
        {"$x * 2", "h", "h", "ffffffffffffffff"},
        {"$x + 1", "d", "d", "18446744073709551615"},
        {"$x * $x", "d", "d", "4294967296"},
        {"$x * 1e30", "d", "d", "3"},
        {"$x ^ 70", "d", "d", "2"},
        {"$x * 1e308 * 10", "f", "f", "3"},
        {"Sqrt(-$x)", "f", "f", "1"},
        {"-$x - $x", "d", "d", "9223372036854775807"},
    };
    for (const auto& c : cases) {
        // The output is set anew for each row, so a leftover from an earlier row cannot hide a
        // write.
        QString output = "kept";
        try {
            math.handleCmd(command("matheq", args(c.amount, c.in, c.out)), c.value, output, nullptr, c.value);
            // ADD_FAILURE records the miss and lets the loop go on, so one run reports each row
            // that wrongly succeeds.
            ADD_FAILURE() << c.amount.toStdString() << " on " << c.value.toStdString() << " gave "
                          << output.toStdString();
        } catch (const RuntimeException& e) {
            // The message must end with the value as it was passed in, which lets a user find the
            // text that failed.
            EXPECT_TRUE(
                e.message().endsWith(" encountered while trying to apply math equation to: " + c.value))
                << e.message().toStdString();
        }
        EXPECT_EQ(output, "kept");
    }
    QString output;
    // A command without a record raises its own exception type, checked apart from the equation
    // errors.
    EXPECT_THROW(math.handleCmd(command("matheq", nullptr), "1", output, nullptr, "1"), NilObjectException);
}

TEST(MathAction, ACompileErrorNamesItsColumnInTheEquationAsWritten)
{
    // The column counted the "mathScriptRes = " in front and each value put in for $x.
    const MathActionTreeNode math;
    struct Case
    {
        // Columns count from 1 in the user's text. For "$x * * 2" the second star is at 6, but in
        // the generated script it is at 29: 16 characters of "mathScriptRes = " come first, and
        // 123456789 is seven longer than $x. For "$x*" column 4 is just past the end, where an
        // operand is missing.
        QString amount, in, value, column;
    } cases[] = {
        {"$x*", "d", "3", "at column 4:"},
        {"$x * * 2", "d", "123456789", "at column 6:"},
        {"$X + $x +) 1", "f", "2.5", "at column 10:"},
        {"nosuchname + $x", "d", "3", "at column 1:"},
        {"$x + nosuchname", "h", "ffffffff", "at column 6:"},
    };
    for (const auto& c : cases) {
        QString output = "kept";
        try {
            math.handleCmd(command("matheq", args(c.amount, c.in, c.in)), c.value, output, nullptr, c.value);
            ADD_FAILURE() << c.amount.toStdString() << " compiled";
        } catch (const ScriptException& e) {
            EXPECT_TRUE(e.message().contains(c.column))
                << c.amount.toStdString() << ": " << e.message().toStdString();
        }
    }
}

// An equation that never ends (a loop read from a saved file) stops when the run is cancelled.
TEST(MathAction, AnEndlessEquationStopsOnCancel)
{
    const MathActionTreeNode math;
    VariableTable variables;
    // The flag is set before the run starts, so no second thread is needed. The table gets only a
    // pointer, so the flag has to stay alive for the whole call.
    const std::atomic<qint64> killed{1};
    variables.setKillFlag(&killed);
    QString output = "kept";
    // The line breaks turn the equation into three statements, an assignment followed by an empty
    // loop. Unless the running script looks at the flag, this call never returns.
    EXPECT_THROW(
        math.handleCmd(command("matheq", args("$x\nDo\nLoop", "d", "d")), "5", output, &variables, "5"),
        CancelledException);
    EXPECT_EQ(output, "kept");
}

TEST(MathAction, AnOutputFormatOfMillionsOfPlacesIsWrittenInFull)
{
    // Each comma went in by a separate insert, which took minutes per value.
    const MathActionTreeNode math;
    // The format asks for 4194304 whole digits with a comma between groups of three, two decimals
    // and a literal ending.
    const QString format =
        QStringLiteral("#,") + QString(4 * 1024 * 1024, QLatin1Char('0')) + QStringLiteral(".00 units");
    const Outcome got = run(math, command("matheq", args("$x * 2", "f", "f", -1, format)), "617283.5");
    ASSERT_TRUE(got.answered);
    // 4194304 digits take (4194304 - 1) / 3 = 1398101 commas, together 5592405 characters. The
    // other nine are ".00 units".
    EXPECT_EQ(got.output.size(), 5592405 + 9);
    // 4194304 leaves 1 when divided by 3, so the first group is a single zero. The value itself,
    // 617283.5 * 2 = 1234567, stands at the far end.
    EXPECT_TRUE(got.output.startsWith(QStringLiteral("0,000,000"))) << got.output.left(20).toStdString();
    EXPECT_TRUE(got.output.endsWith(QStringLiteral("0,001,234,567.00 units")))
        << got.output.right(30).toStdString();
}
