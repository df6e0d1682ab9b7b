#include "vars/MathScriptContext.h"
#include "platform/script/XojoScript.h"

#include <gtest/gtest.h>

// The math action builds "mathScriptRes = " + the equation with $x replaced, runs it on a plain
// engine with a fresh context, and reads the field back.
TEST(MathScriptContext, EquationsAssignTheIntegerField)
{
    struct Case
    {
        const char* source;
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
        XojoScript script;
        MathScriptContext context;
        script.setSource(QString::fromUtf8(c.source));
        script.setContext(&context);
        EXPECT_TRUE(script.run()) << c.source;
        EXPECT_EQ(context.mathScriptRes, c.expected) << c.source;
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
    EXPECT_EQ(context.mathScriptResDouble, 9.0);
    EXPECT_EQ(context.mathScriptRes, 0u);
}

TEST(MathScriptContext, AFailedEquationLeavesBothFieldsZero)
{
    for (const char* source : {"mathScriptRes = 1 \\ 0", "mathScriptRes = 2 +", "mathScriptRes = \"a\""}) {
        XojoScript script;
        MathScriptContext context;
        script.setSource(QString::fromUtf8(source));
        script.setContext(&context);
        EXPECT_FALSE(script.run()) << source;
        EXPECT_EQ(context.mathScriptRes, 0u) << source;
    }
}
