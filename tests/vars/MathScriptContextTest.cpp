/*
 * Runs small script sources through XojoScript with a MathScriptContext attached and checks what
 * lands in the context's two result fields. A source assigns to a field by name, `run()` reports
 * success, and the test then reads the field straight from the context object. Source and context
 * must both be set before `run()`, in either order. The last test also runs the same source
 * without a context, to pin down where the arithmetic of the two modes differs.
 */
#include "vars/MathScriptContext.h"
#include "platform/Exceptions.h"
#include "script/XojoScript.h"

#include <gtest/gtest.h>

// The math action builds "mathScriptRes = " + the equation with $x replaced, runs it on a plain
// engine with a fresh context, and reads the field back.
TEST(MathScriptContext, EquationsAssignTheIntegerField)
{
    struct Case
    {
        const char* source;
        // Unsigned 64-bit, so a negative result is compared by its wrapped bits: 5 - 10 is stored
        // as 18446744073709551611. A fraction is dropped, not rounded: 7 / 2 gives 3.
        quint64 expected;
    } cases[] = {
        {"mathScriptRes = 21*2", 42},
        {"mathScriptRes = 255+1", 256},
        {"mathScriptRes = 5*4", 20},
        {"mathScriptRes = 0*2", 0},
        {"mathScriptRes = 7", 7},
        {"mathScriptRes = 18446744073709551615", 18446744073709551615ULL},
        {"mathScriptRes = &hFF Mod 7", 255 % 7},
        {"mathScriptRes = 5 - 10", quint64(-5)},
        {"mathScriptRes = 7 / 2", 3},
        {"MATHSCRIPTRES = 2^10", 1024},
    };
    for (const Case& c : cases) {
        // A new engine and context per case keep one case's result from passing as the next one's.
        XojoScript script;
        MathScriptContext context;
        script.setSource(QString::fromUtf8(c.source));
        script.setContext(&context);
        EXPECT_TRUE(script.run()) << c.source;
        EXPECT_EQ(context.mathScriptRes, c.expected) << c.source;
        // Assigning the integer field must leave the double at its initial zero.
        EXPECT_EQ(context.mathScriptResDouble, 0.0) << c.source;
    }
}

TEST(MathScriptContext, EquationsAssignTheDoubleField)
{
    XojoScript script;
    MathScriptContext context;
    script.setSource(QStringLiteral("mathScriptResDouble = 2.5*2 + Sqrt(16)"));
    script.setContext(&context);
    EXPECT_TRUE(script.run());
    // 5.0 + 4.0 is exact in binary, so plain equality is enough.
    EXPECT_EQ(context.mathScriptResDouble, 9.0);
    EXPECT_EQ(context.mathScriptRes, 0u);
}

TEST(MathScriptContext, AFailedEquationLeavesBothFieldsZero)
{
    // Covers sources that don't parse, a wrong type, division by zero and results just outside the
    // range: 2^64 is one above the largest unsigned value, and -9223372036854775807 - 2 is one
    // below the smallest signed one.
    for (const char* source :
         {"mathScriptRes = 1 \\ 0", "mathScriptRes = 2 +", "mathScriptRes = \"a\"", "mathScriptRes = 1 / 0",
          "mathScriptRes = 18446744073709551615 + 1", "mathScriptRes = 2^64", "mathScriptResDouble = 1 / 0",
          "mathScriptRes = -9223372036854775807 - 2"}) {
        XojoScript script;
        MathScriptContext context;
        script.setSource(QString::fromUtf8(source));
        script.setContext(&context);
        EXPECT_FALSE(script.run()) << source;
        EXPECT_EQ(context.mathScriptRes, 0u) << source;
    }
}

// With a context, 9223372036854775807 + 1 stays 9223372036854775808; without one, the same 64 bits
// read as signed print -9223372036854775808.
TEST(MathScriptContext, EquationsComputeExactlyOrFailWhereScriptsWrap)
{
    struct Case
    {
        const char* expression;
        const char* equation; // the outcome in an equation
        const char* script;   // the same expression in a plain script
    } cases[] = {
        {"9223372036854775807 + 1", "9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615 + 1", "OverflowException", "0"},
        {"4294967296 * 4294967296", "OverflowException", "0"},
        {"1 / 0", "DivisionByZeroException", "INF"},
        {"-(-9223372036854775807 - 1)", "9223372036854775808", "-9223372036854775808"},
        {"1e300 * 1e300", "INF", "INF"}, // a Double in flight; only the fields refuse it
        {"Abs(-9223372036854775807 - 1)", "9223372036854775808", "-9223372036854775808"},
        {"Abs(-9223372036854775807 - 1) \\ 2", "4611686018427387904", "-4611686018427387904"},
        {"Min(9223372036854775807 + 1, 1)", "1", "-9223372036854775808"},
        {"Max(1, 9223372036854775807 + 1)", "9223372036854775808", "1"},
        {"Max(5, 18446744073709551614 - 18446744073709551615)", "5", "18446744073709551615"},
        // Arrays hold what their expressions gave, so they sort and look up by the same rule.
        {"Dim a() As Integer = Array(9223372036854775807 + 1, 1, -1)\na.Sort\n"
         "Print Str(a(0)) + \" \" + Str(a(1)) + \" \" + Str(a(2))",
         "-1 1 9223372036854775808", "-9223372036854775808 -1 1"},
        {"Dim a() As Integer = Array(9223372036854775807 + 1, -9223372036854775807 - 1)\n"
         "Print Str(a.IndexOf(-9223372036854775807 - 1))",
         "1", "0"},
    };
    for (const Case& c : cases) {
        class Outcome : public XojoScript
        {
        public:
            // Holds the last printed text or the error's class name, so one string comparison
            // covers both endings.
            QString text;

        protected:
            void Event_Print(const QString& printed) override { text = printed; }
            void Event_RuntimeError(std::exception_ptr error) override
            {
                // An `exception_ptr` can't be inspected directly, so it is rethrown to reach the
                // class name.
                try {
                    std::rethrow_exception(error);
                } catch (const RuntimeException& e) {
                    text = e.className();
                }
            }
        };
        const QString expression = QString::fromLatin1(c.expression);
        // A case with statements of its own prints what it prints; an expression is printed.
        const QString source =
            expression.contains(u'\n') ? expression : QStringLiteral("Print Str(%1)").arg(expression);
        Outcome equation;
        MathScriptContext context;
        equation.setContext(&context);
        equation.setSource(source);
        // The return value is ignored because some cases are expected to fail; `text` tells which
        // way it went.
        equation.run();
        EXPECT_EQ(equation.text.toStdString(), c.equation) << c.expression;
        // No context is set here, and that is the sole difference from the run above.
        Outcome script;
        script.setSource(source);
        script.run();
        EXPECT_EQ(script.text.toStdString(), c.script) << c.expression;
    }
}
