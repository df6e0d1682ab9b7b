/*
 * Runs short scripts through the harness and compares each outcome: the printed text, or for a
 * failing script an error number with its position.
 */
#include "ScriptHarness.h"

#include <gtest/gtest.h>

TEST(Smoke, Basic)
{
    ScriptHarness h;
    EXPECT_EQ(h.outcome(QStringLiteral("Print \"hi\"")).toStdString(), "hi");
    EXPECT_EQ(h.outcome(QStringLiteral("Dim i As Integer = 3\nPrint Str(i * 2 + 1)")).toStdString(), "7");
    EXPECT_EQ(h.outcome(QStringLiteral("Dim s As String\nFor i As Integer = 1 To 3\ns = s + Str(i)\nNext\nPrint s")).toStdString(), "123");
    EXPECT_EQ(h.outcome(QStringLiteral("Print 5")).toStdString(), "error 9 at 1:1");
}
