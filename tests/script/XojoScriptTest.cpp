/*
 * Runs short scripts through ScriptHarness and compares the single text that outcome returns with
 * the text expected. Most tests hold tables of source and result, which runCases works through
 * with a new harness for each row. Two tests build their scripts at run time instead: one takes
 * its expected fields from Qt's own split, the other puts common declarations before each
 * condition. Where the outcome text tells too little, a test reads printed or compileErrors from
 * the harness, which is meaningful once outcome has run.
 */
#include "ScriptHarness.h"

#include <gtest/gtest.h>

namespace {
// Both pointers refer to string literals, which live as long as the program, so a table can be a
// local array and nothing has to be freed.
struct Case
{
    // UTF-8 text whose \n marks script lines, so the line in an expected error is found by
    // counting them from 1. Some rows also use \r\n or a lone \r, and these end a line too.
    const char* source;
    // A printed "|" looks the same as the join between two lines: "b||30" is one Print whose text
    // contains bars, while "a|b" is two Prints. When a script ends in an uncaught exception, the
    // text is the exception alone: the row that prints "x" before a(3) = 1 expects no "x".
    const char*
        expected; // printed lines joined by "|", "error <code> at <line>:<col>", or "<Class>: <message>"
};

// Takes a half-open range, so end is not read. The check is an EXPECT, so a failing row is
// reported and the rows after it still run.
void runCases(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        // Made inside the loop so that lines printed and errors collected by one script cannot
        // show up in the result of the next.
        ScriptHarness h;
        // Wrapping expected in std::string makes this a comparison of contents rather than of
        // pointers, and it requires expected to be non-null. Both sides are UTF-8 bytes. The
        // source is added to the message because rows have no name, and a mismatch alone would not
        // tell which one failed.
        EXPECT_EQ(h.outcome(QString::fromUtf8(c->source)).toStdString(), std::string(c->expected))
            << "source:\n"
            << c->source;
    }
}
// The argument has to be the array itself, because std::begin and std::end take the length from
// its type; a pointer to the first row would not compile. Rows can therefore be added without
// keeping a count.
#define RUN_CASES(table) runCases(std::begin(table), std::end(table))
} // namespace

// Covers control flow, procedures, arrays and source layout. A loop counter ends one step past its
// limit, so For i = 1 To 4 leaves 5. The Int64 and UInt64 loops that end at the type's largest
// value must still stop after two passes, though stepping past that limit would wrap round and a
// plain "counter <= limit" test would then hold forever.
TEST(XojoScript, Statements)
{
    // Array rows rest on zero-based indexes and on Dim a(2) giving three elements, 0 to 2: 5 + 0 +
    // 7 prints 12 and Ubound is 2. Assigning an array shares it, so writing b(0) = 9 changes a(0).
    // In the Insert row, 1,2,3 becomes 1,9,2,3 and, after Remove(0), 9,2,3; printing the first two
    // elements, IndexOf(3) = 2 and IndexOf(7) = -1 gives "922-1".
    const Case cases[] = {
        {"Print \"hi\"", "hi"},
        {"Print(\"a\")\nPrint(\"b\")", "a|b"},
        {"Dim i As Integer = 3\nPrint Str(i * 2 + 1)", "7"},
        {"Var s As String = \"x\"\ns = s + \"y\"\nPrint s", "xy"},
        {"Dim a, b As Integer = 2\nPrint Str(a + b)", "4"},
        {"Dim a As Integer = 1, s As String = \"k\"\nPrint s + Str(a)", "k1"},
        {"Dim d As Double\nDim b As Boolean\nDim s As String\nPrint Str(d) + Str(b) + \"[\" + s + \"]\"",
         "0False[]"},
        {"Const k = 5\nConst m As Double = k * 2\nPrint Str(m)", "10"},
        {"Const greeting = \"hi\"\nSub Show()\nPrint greeting\nEnd Sub\nShow", "hi"},
        {"Dim i As Integer\ni += 5\ni -= 1\ni *= 3\nPrint Str(i)", "12"},
        {"If 1 < 2 Then\nPrint \"yes\"\nElse\nPrint \"no\"\nEnd If", "yes"},
        {"Dim x As Integer = 5\nIf x = 1 Then\nPrint \"1\"\nElseIf x = 5 Then\nPrint \"5\"\nElse\nPrint "
         "\"?\"\nEnd If",
         "5"},
        {"If False Then\nPrint \"a\"\nElseIf False Then\nPrint \"b\"\nElse\nPrint \"c\"\nEnd If", "c"},
        {"If True Then Print \"one\"", "one"},
        {"If False Then Print \"one\" Else Print \"two\"", "two"},
        {"If 2 > 1 Then\nPrint \"x\"\nEnd", "x"},
        {"Dim s As String\nFor i As Integer = 1 To 3\ns = s + Str(i)\nNext\nPrint s", "123"},
        {"Dim s As String\nFor i As Integer = 10 DownTo 1 Step 3\ns = s + Str(i) + \" \"\nNext i\nPrint s",
         "10 7 4 1 "},
        {"Dim s As String\nFor i As Integer = 0 To 10 Step 5\ns = s + Str(i)\nNext\nPrint s", "0510"},
        {"Dim s As String\nFor i As Integer = 3 To 1 Step -1\ns = s + Str(i)\nNext\nPrint s", "321"},
        {"Dim n As Integer\nFor i As Integer = 5 To 1\nn = n + 1\nNext\nPrint Str(n)", "0"},
        {"Dim s As String\nFor d As Double = 0 To 1 Step 0.25\ns = s + Str(d) + \" \"\nNext\nPrint s",
         "0 0.25 0.5 0.75 1 "},
        {"Dim i As Integer\nFor i = 1 To 4\nNext\nPrint Str(i)", "5"},
        {"Dim c As Integer\nFor i As Int64 = 9223372036854775806 To 9223372036854775807\nc = c + "
         "1\nNext\nPrint Str(c)",
         "2"},
        {"Dim c As Integer\nFor u As UInt64 = 18446744073709551614 To 18446744073709551615\nc = c + "
         "1\nNext\nPrint Str(c)",
         "2"},
        {"Dim s As String\nFor i As Integer = 1 To 10\nIf i Mod 2 = 0 Then Continue\nIf i > 7 Then Exit\ns = "
         "s + Str(i)\nNext\nPrint s",
         "1357"},
        {"Dim s As String\nFor i As Integer = 1 To 3\nFor j As Integer = 1 To 3\nIf j = 2 Then Continue "
         "For\nIf i = 3 Then Exit For\ns = s + Str(i) + Str(j) + \" \"\nNext\nNext\nPrint s",
         "11 13 21 23 "},
        {"Dim i As Integer\nWhile i < 3\ni = i + 1\nWend\nPrint Str(i)", "3"},
        {"Dim i As Integer\nWhile True\ni = i + 1\nIf i = 4 Then Exit While\nWend\nPrint Str(i)", "4"},
        {"Dim i As Integer\nDo\ni = i + 1\nLoop Until i >= 3\nPrint Str(i)", "3"},
        {"Dim i As Integer\nDo Until i = 2\ni = i + 1\nLoop\nPrint Str(i)", "2"},
        {"Dim i As Integer\nDo While i < 5\ni = i + 2\nLoop\nPrint Str(i)", "6"},
        {"Dim i As Integer = 10\nDo\ni = i + 1\nLoop While i < 5\nPrint Str(i)", "11"},
        {"Dim i As Integer\nDo\ni = i + 1\nIf i < 3 Then Continue Do\nExit Do\nLoop\nPrint Str(i)", "3"},
        {"Dim x As Integer = 7\nSelect Case x\nCase 1, 2\nPrint \"low\"\nCase 3 To 8\nPrint \"mid\"\nCase "
         "Else\nPrint \"high\"\nEnd Select",
         "mid"},
        {"Select Case \"b\"\nCase \"A\"\nPrint \"a\"\nCase \"B\"\nPrint \"b\"\nEnd Select", "b"},
        {"Select Case 50\nCase Is < 10\nPrint \"small\"\nCase Is >= 10\nPrint \"big\"\nEnd Select", "big"},
        {"Select Case 99\nCase 1\nPrint \"one\"\nCase Else\nPrint \"other\"\nEnd Select", "other"},
        {"Select Case 4\nCase 1\nPrint \"one\"\nEnd Select\nPrint \"after\"", "after"},
        {"Function Twice(x As Integer) As Integer\nReturn x * 2\nEnd Function\nPrint Str(Twice(21))", "42"},
        {"Print Str(Fact(10))\nFunction Fact(n As Integer) As Integer\nIf n <= 1 Then Return 1\nReturn n * "
         "Fact(n - 1)\nEnd Function",
         "3628800"},
        {"Sub Greet(name As String)\nPrint \"hello \" + name\nEnd Sub\nGreet(\"bob\")\nGreet \"amy\"",
         "hello bob|hello amy"},
        {"Sub Early(n As Integer)\nIf n > 1 Then Return\nPrint \"small\"\nEnd Sub\nEarly 5\nEarly 1",
         "small"},
        {"Sub Leave()\nFor i As Integer = 1 To 5\nIf i = 2 Then Exit Sub\nPrint Str(i)\nNext\nEnd Sub\nLeave",
         "1"},
        {"Sub Bump(ByRef n As Integer)\nn = n + 1\nEnd Sub\nDim k As Integer = 1\nBump k\nBump(k)\nPrint "
         "Str(k)",
         "3"},
        {"Sub Keep(n As Integer)\nn = n + 1\nEnd Sub\nDim k As Integer = 1\nKeep k\nPrint Str(k)", "1"},
        {"Function Nothing() As String\nEnd Function\nPrint \"[\" + Nothing + \"]\"", "[]"},
        {"Function Count(a() As Integer) As Integer\nReturn a.Count\nEnd Function\nDim v() As Integer = "
         "Array(1, 2, 3)\nPrint Str(Count(v))",
         "3"},
        {"Sub Fill(a() As String)\na.Append \"z\"\nEnd Sub\nDim v() As String\nFill v\nPrint v(0)", "z"},
        {"Print \"a\"\nReturn\nPrint \"b\"", "a"},
        {"Dim a(2) As Integer\na(0) = 5\na(2) = 7\nPrint Str(a(0) + a(1) + a(2)) + \" \" + Str(a.Ubound)",
         "12 2"},
        {"Dim a() As String\na.Append \"x\"\na.Add(\"y\")\nPrint Str(a.LastIndex) + Str(UBound(a)) + "
         "Str(a.Count) + a(1)",
         "112y"},
        {"Dim a() As Integer = Array(3, 1, 2)\na.Sort\nPrint Str(a(0)) + Str(a(1)) + Str(a(2))", "123"},
        {"Dim a() As Integer = Array(1, 2, 3)\na.Insert(1, 9)\na.Remove(0)\nPrint Str(a(0)) + Str(a(1)) + "
         "Str(a.IndexOf(3)) + Str(a.IndexOf(7))",
         "922-1"},
        {"Dim a() As Integer = Array(4, 5)\nDim last As Integer = a.Pop\nPrint Str(last) + Str(a.Count)",
         "51"},
        {"Dim a(1) As Integer\nRedim a(4)\na(4) = 1\nPrint Str(a.Ubound)\nRedim a(-1)\nPrint Str(a.Count)",
         "4|0"},
        {"Dim s As String\nFor Each w As String In Split(\"a b c\")\ns = w + s\nNext\nPrint s", "cba"},
        {"Dim a() As String = Split(\"x,y\", \",\")\na.RemoveAll\nPrint Str(a.Count)", "0"},
        {"Dim a() As Integer = Array(1, 2)\nDim b() As Integer = a\nb(0) = 9\nPrint Str(a(0))", "9"},
        {"Dim t As Integer = 1 + _\n  2\nPrint Str(t)", "3"},
        {"// comment\n' another\nRem and more\nPrint \"ok\" // trailing\nREM shouting", "ok"},
        {"dim X as INTEGER = 2\nPRINT STR(x)", "2"},
        {"#pragma DisableBackgroundTasks\nPrint \"p\"", "p"},
        {"Call Greet(\"x\")\nSub Greet(s As String)\nPrint s\nEnd Sub", "x"},
        {"Print \"say \"\"hi\"\"\"", "say \"hi\""},
        {"Dim t As Integer = 1 + _ ' the rest follows\n  2\r\nPrint Str(t)\rPrint Str(.5 + 1e1)", "3|10.5"},
        {"Dim größe As Integer = 3\nPrint Str(GRÖßE + größe)", "6"},
        {"", ""},
    };
    RUN_CASES(cases);
}

// Checks which handler an exception reaches. An inner Catch for another class must let it pass to
// the outer Try, where RuntimeException also takes the division error. Finally runs after a
// handled exception and after a body that did not fail. Running out of call depth can be caught
// like other exceptions.
TEST(XojoScript, TryCatchFinally)
{
    const Case cases[] = {
        {"Dim z As Integer\nTry\nPrint Str(1 \\ z)\nCatch e As DivisionByZeroException\nPrint \"caught \" + "
         "e.Message\nEnd Try",
         "caught Division by zero"},
        {"Dim a() As Integer\nTry\nPrint Str(a(3))\nCatch err\nPrint Str(err.ErrorNumber)\nFinally\nPrint "
         "\"done\"\nEnd Try",
         "0|done"},
        {"Try\nPrint \"fine\"\nCatch\nPrint \"no\"\nFinally\nPrint \"always\"\nEnd Try", "fine|always"},
        {"Dim z As Integer\nTry\nTry\nPrint Str(1 \\ z)\nCatch e As OutOfBoundsException\nPrint "
         "\"inner\"\nEnd Try\nCatch e As RuntimeException\nPrint \"outer\"\nEnd Try",
         "outer"},
        {"Dim z As Integer\nTry\nPrint Str(1 \\ z)\nCatch e As OutOfBoundsException\nPrint "
         "\"no\"\nFinally\nPrint \"cleanup\"\nEnd Try",
         "DivisionByZeroException: Division by zero (script line 3)"},
        {"Function F(n As Integer) As Integer\nReturn F(n + 1)\nEnd Function\nTry\nPrint Str(F(0))\nCatch e "
         "As StackOverflowException\nPrint \"deep\"\nEnd Try",
         "deep"},
        {"Try\nPrint \"x\"", "error 99 at 1:1"},
        {"Try\nCatch e As FolderItem\nEnd Try", "error 63 at 2:12"},
    };
    RUN_CASES(cases);
}

TEST(XojoScript, Operators)
{
    const Case cases[] = {
        {"Print Str(7 Mod 3) + \" \" + Str(-7 Mod 3) + \" \" + Str(7 \\ 2) + \" \" + Str(-7 \\ 2)",
         "1 -1 3 -3"},
        {"Print Str(7 / 2) + \" \" + Str(2 ^ 10) + \" \" + Str(-2 ^ 2) + \" \" + Str(2 ^ -1)",
         "3.5 1024 -4 0.5"},
        {"Print Str(2 + 3 * 4) + \" \" + Str((2 + 3) * 4) + \" \" + Str(10 - 4 - 3)", "14 20 3"},
        {"Print Str(True And False) + Str(True Or False) + Str(True Xor True) + Str(Not False)",
         "FalseTrueFalseTrue"},
        {"Print Str(12 And 10) + \" \" + Str(12 Or 3) + \" \" + Str(12 Xor 10) + \" \" + Str(Not 0)",
         "8 15 6 -1"},
        {"Print Str(1 < 2) + Str(2 <= 2) + Str(3 > 4) + Str(4 >= 5) + Str(1 = 1) + Str(1 <> 1)",
         "TrueTrueFalseFalseTrueFalse"},
        {"Print Str(\"abc\" = \"ABC\") + Str(\"a\" < \"B\") + Str(\"b\" <> \"b\")", "TrueTrueFalse"},
        {"Print Str(True = True) + Str(True <> False)", "TrueTrue"},
        {"Print \"con\" + \"cat\"", "concat"},
        {"Print Str(9223372036854775807 + 1)", "-9223372036854775808"},
        {"Dim u As UInt64 = 0\nu = u - 1\nPrint Str(u)", "18446744073709551615"},
        {"Print Str(18446744073709551615) + \" \" + Str(&hFF) + \" \" + Str(&b101) + \" \" + Str(&o17)",
         "18446744073709551615 255 5 15"},
        {"Print Str(&hFFFFFFFFFFFFFFFF = 18446744073709551615)", "True"},
        {"Dim i As Integer = -1\nDim u As UInt64 = 1\nPrint Str(i < u)", "True"},
        {"Print Str(0.1 + 0.2) + \" \" + Str(1.5e3) + \" \" + Str(1e20)", "0.30000000000000004 1500 1e+20"},
        // Decimal literals of any length, such as a value written out in full.
        {"Print Str(0.0000000000000000000000000000000000000000000000000000000000000000001) + \" \" + "
         "Str(1.00000000000000000000000000000000000000000000000000000000000000000000000000000001e2)",
         "1e-67 100"},
        {"Print Str(1 / 0) + \" \" + Str(-1 / 0)", "INF -INF"},
        {"Dim i As Integer = 2.9\nPrint Str(i)", "2"},
        {"Dim b As Boolean = 1 < 2 And 3 < 4\nPrint Str(b)", "True"},
        {"Print Str((-9223372036854775807 - 1) \\ -1) + \" \" + Str(-9223372036854775807 - 1 \\ -1)",
         "-9223372036854775808 -9223372036854775806"},
        {"Print Str(5.5 Mod 2)", "1.5"},
        {"Print Str(7.9 \\ 2)", "3"},
    };
    RUN_CASES(cases);
}

// Positions depend on the form of the call. The functions InStr and Mid count from 1, with 0 for
// "not found", while the methods IndexOf and Middle count from 0: in "Hello World", IndexOf("o")
// is 4 and Middle(6, 3) is "Wor". Searches ignore case unless told otherwise, as StrComp with mode
// 0 shows by giving 1 for "a" against "A", where mode 1 gives 0.
TEST(XojoScript, Builtins)
{
    // Lengths and positions outside the text are cut to fit and raise no error: Left("ab", 5) is
    // "ab", while Left("ab", -1) and Mid("ab", 5) are empty. An empty text has 0 fields. Round
    // takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. ShiftLeft(1, 64) must be 0,
    // which a bare C++ shift by the full width does not promise. ToInteger stops at
    // 9223372036854775807 for larger values.
    const Case cases[] = {
        {"Print Str(Len(\"hello\")) + Left(\"hello\", 2) + Right(\"hello\", 3) + Mid(\"hello\", 2, 3) + "
         "Mid(\"hello\", 4)",
         "5helloelllo"},
        {"Print \"[\" + Left(\"ab\", 5) + \"|\" + Left(\"ab\", -1) + \"|\" + Mid(\"ab\", 5) + \"|\" + "
         "Right(\"ab\", 0) + \"]\"",
         "[ab|||]"},
        {"Print Str(InStr(\"Hello\", \"L\")) + Str(InStr(4, \"Hello\", \"l\")) + Str(InStr(\"Hello\", "
         "\"z\")) + Str(InStr(\"x\", \"\"))",
         "3400"},
        {"Print Replace(\"a-b-c\", \"-\", \"+\") + \" \" + ReplaceAll(\"a-b-c\", \"-\", \"+\") + \" \" + "
         "ReplaceAll(\"AaA\", \"a\", \"x\")",
         "a+b-c a+b+c xxx"},
        {"Print NthField(\"a,b,c\", \",\", 2) + \"|\" + NthField(\"a,b,c\", \",\", 4) + \"|\" + "
         "Str(CountFields(\"a,b,c\", \",\")) + Str(CountFields(\"\", \",\"))",
         "b||30"},
        {"Print Uppercase(\"aB\") + Lowercase(\"aB\") + Titlecase(\"hello wORLD\")", "ABabHello World"},
        {"Print \"[\" + Trim(\"  a b  \") + \"][\" + LTrim(\"  a \") + \"][\" + RTrim(\" a  \") + \"]\"",
         "[a b][a ][ a]"},
        {"Print Str(Val(\"12.5abc\")) + \" \" + Str(Val(\"&hFF\")) + \" \" + Str(Val(\"x\")) + \" \" + "
         "Str(CDbl(\"-2e2\"))",
         "12.5 255 0 -200"},
        // A radix text beyond 64 bits reads as its value, as a decimal one does, not wrapped around.
        {"Print Str(Val(\"&h10000000000000000\")) + \" \" + Str(Val(\"&hFFFFFFFFFFFFFFFF\")) + \" \" + "
         "Str(Val(\"&b1\" + \"0000000000000000000000000000000000000000000000000000000000000000\")) + \" \" + "
         "Str(ToInteger(\"&h10000000000000001\")) + \" \" + Str(Val(\"18446744073709551616\"))",
         "18446744073709552000 18446744073709552000 18446744073709552000 9223372036854775807 "
         "18446744073709552000"},
        {"Print CStr(42) + CStr(True) + CStr(1.25)", "42True1.25"},
        {"Print Hex(255) + \" \" + Bin(5) + \" \" + Oct(8) + \" \" + Hex(-1)", "FF 101 10 FFFFFFFFFFFFFFFF"},
        {"Print Chr(65) + Str(Asc(\"a\")) + Str(Asc(\"\"))", "A970"},
        {"Print Format(1234.567, \"#,###.00\") + \" \" + Format(0.5, \"0%\") + \" \" + Format(3.14159, "
         "\"#.##\") + \" \" + Format(-2, \"#;(#)\")",
         "1,234.57 50% 3.14 (2)"},
        {"Print Format(7, \"000\") + \" \" + Format(0, \"#.##\") + \" \" + Format(-1.5, \"0.0\")",
         "007 0 -1.5"},
        {"Print Str(Abs(-3)) + Str(Abs(-2.5)) + Str(Sqrt(16)) + Str(Pow(2, 3))", "32.548"},
        {"Print Str(Round(2.5)) + Str(Round(-2.5)) + Str(Floor(-1.5)) + Str(Ceiling(1.2))", "3-3-22"},
        {"Print Str(Min(3, 1, 2)) + Str(Max(3, 1, 2)) + Str(Max(1, 2.5))", "132.5"},
        {"Print Str(Sign(-4)) + Str(Exp(0)) + Str(Log(1)) + Str(Sin(0)) + Str(Cos(0)) + Str(Atan2(0, 1))",
         "-110010"},
        {"Dim s As String = \"Hello World\"\nPrint Str(s.Length) + s.Left(2) + s.Uppercase + "
         "Str(s.IndexOf(\"o\")) + s.Middle(6, 3)",
         "11HeHELLO WORLD4Wor"},
        {"Dim s As String = \"a,b\"\nPrint Str(s.CountFields(\",\")) + s.NthField(\",\", 2) + "
         "Str(s.Contains(\"B\")) + Str(s.BeginsWith(\"A\")) + Str(s.EndsWith(\"x\"))",
         "2bTrueTrueFalse"},
        {"Dim s As String = \"42\"\nPrint Str(s.ToInteger + 1) + Str(s.Val / 4)", "4310.5"},
        {"Dim n As Integer = 5\nPrint n.ToString + Str(Str(n).Len)", "51"},
        {"Print Join(Split(\"a b c\"), \"-\") + \" \" + Str(Split(\"\", \",\").Count) + \" \" + "
         "Split(\"xyz\", \"\")(1)",
         "a-b-c 0 y"},
        {"Print Str(StrComp(\"a\", \"A\", 0)) + Str(StrComp(\"a\", \"A\", 1)) + Str(IsNumeric(\"1.5\")) + "
         "Str(IsNumeric(\"x\"))",
         "10TrueFalse"},
        {"Print Input(\"CurExpStr\")", ""},
        {"Dim d As Double = 2.345\nPrint Str(d, \"0.0\") + \" \" + d.ToString(\"#.##\") + "
         "Str(Len(EndOfLine))",
         "2.3 2.351"},
        {"Print Str(ShiftLeft(1, 4)) + \" \" + Str(Bitwise.ShiftRight(&hF0, 4)) + \" \" + "
         "Str(Bitwise.BitAnd(12, 10)) + \" \" + Str(BitOr(1, 2)) + \" \" + Str(BitXor(3, 1)) + \" \" + "
         "Str(ShiftLeft(1, 64))",
         "16 15 8 3 2 0"},
        {"Print Str(Tan(0)) + Str(ASin(0)) + Str(ACos(1)) + Str(ATan(0))", "0000"},
    };
    RUN_CASES(cases);
}

// CountFields, NthField and Split find the fields that a case-blind split of the text finds.
TEST(XojoScript, FieldsAreThoseOfACaseBlindSplit)
{
    // Text and separator are pasted between double quotes in a one-line script literal, so neither
    // may contain a quote or a line break.
    struct FieldCase
    {
        // Keep this non-empty: Qt splits an empty text into one empty field, while the script's
        // CountFields gives 0 for it.
        QString text;
        // Keep this non-empty too. For an empty separator Qt adds an empty field at both ends,
        // while the script's Split("xyz", "") has "y" at index 1.
        QString separator;
    } cases[] = {
        {"a,b,,c", ","},
        {",a,", ","},
        {"aaaa", "aa"},
        {"aaaaa", "aa"},
        {"xAbyaBz", "ab"},
        {"a::b:c", "::"},
        {"no separator", ";"},
        {",", ","},
        {"éÉé", "é"},
        {"a😀b😀", "😀"},
        // Separators long enough to be searched by their fingerprint, not by comparing every place.
        {"1-straße-ΣΊΣΥΦΟΣ-𐐀𐐁-abcdefghijklmnopqrstuvwxyz-2-STRASSE-σίσυφος-𐐨𐐩-ABCDEFGHIJKLMNOPQRSTUVWXYZ-3",
         "-STRAßE-σίσυφοσ-𐐨𐐩-ABCDEFGHIJKLMNOPQRSTUVWXYZ-"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"<0123456789abcdefghijklmnopqrstuvwxyz0123456789>x<0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789>",
         "<0123456789AbCdEfGhIjKlMnOpQrStUvWxYz0123456789>"},
        {"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"},
        // A lone surrogate after a letter whose case folds, in the text and in a long separator.
        {QString(40, QLatin1Char('X')) + QChar(0xD801) + QStringLiteral("q"),
         QString(40, QLatin1Char('x')) + QChar(0xD801)},
        {QStringLiteral("p") + QString(40, QLatin1Char('x')) + QChar(0xDC00) + QStringLiteral("Q"),
         QString(40, QLatin1Char('X')) + QChar(0xDC00) + QStringLiteral("q")},
    };
    for (const FieldCase& c : cases) {
        // Qt's result is the reference for the script functions. Empty parts have to be kept, so
        // that "a,b,,c" counts as four fields. Matches do not overlap: in "aaaaa" the separator
        // "aa" is found at 0 and at 2, which leaves two empty fields and "a".
        const QStringList fields = c.text.split(c.separator, Qt::KeepEmptyParts, Qt::CaseInsensitive);
        // The two-argument form of arg fills both places in one pass, so a "%2" inside the text
        // would not be replaced by the separator.
        QString source = QStringLiteral("Dim s As String = \"%1\"\nDim sep As String = \"%2\"\n"
                                        "Print Str(CountFields(s, sep))\nDim a() As String = Split(s, sep)\n"
                                        "Print Str(Ubound(a) + 1)\n")
                             .arg(c.text, c.separator);
        // The first two printed lines are the same number reached in two ways, by CountFields and
        // by the last index of the array from Split plus one.
        QStringList expected = {QString::number(fields.size()), QString::number(fields.size())};
        // NthField counts from 1, so k runs from one place before the first field to one place
        // after the last, and both of these must give an empty string. For "a,b,,c" the lines are
        // <>, <a>, <b>, <>, <c>, <>.
        for (qsizetype k = 0; k <= fields.size() + 1; ++k) {
            // Each Print added to the source needs its line added to expected in the same order,
            // because the two are compared as one joined text. The marks around the field keep an
            // empty result visible.
            source += QStringLiteral("Print \"<\" + NthField(s, sep, %1) + \">\"\n").arg(k);
            // The range test comes first because fields[k - 1] would be outside the list for k = 0
            // and for k = size + 1.
            expected.append(QLatin1Char('<') + (k >= 1 && k <= fields.size() ? fields[k - 1] : QString()) +
                            QLatin1Char('>'));
        }
        // The array from Split counts from 0, unlike NthField, so this loop has its own range.
        // Square brackets tell its lines from those of NthField in a failure message.
        for (qsizetype k = 0; k < fields.size(); ++k) {
            source += QStringLiteral("Print \"[\" + a(%1) + \"]\"\n").arg(k);
            expected.append(QLatin1Char('[') + fields[k] + QLatin1Char(']'));
        }
        ScriptHarness h;
        EXPECT_EQ(h.outcome(source).toStdString(), expected.join(QLatin1Char('|')).toStdString())
            << c.text.toStdString() << " at " << c.separator.toStdString();
    }
    // A split that would make too many elements is refused before it makes any.
    ScriptHarness h;
    EXPECT_EQ(
        h.outcome(QStringLiteral("Dim s As String = \",\"\nFor i As Integer = 1 To 21\ns = s + s\nNext\n"
                                 "Print Str(CountFields(s, \",\"))\nDim a() As String = Split(s, \",\")"))
            .toStdString(),
        "OutOfBoundsException: Split would make more than 1048576 elements (script line 6)");
    // The outcome text shows just the exception, so the count printed before it is read from the
    // harness. It proves that the script got past CountFields and that the count is exact.
    EXPECT_EQ(h.printed, QStringList{"2097153"});
}

// Expected positions are line and column, both counted from 1. They name the part at fault, not
// merely the statement: a wrong argument type in Len(5) points at the 5 in column 11, a wrong
// argument count at the function's name, and a block left open at the line that opened it.
TEST(XojoScript, CompilerErrors)
{
    // When something is missing at the end, the position is just past the last character: the text
    // Print "a" + is 11 characters long and the error is at column 12. In the long row of
    // brackets, Str( ends at column 10, so column 110 is the hundredth bracket after it. Nesting
    // that deep must give an error rather than use up the compiler's stack.
    const Case cases[] = {
        {"Print \"a\" +", "error 1 at 1:12"},
        {"Dim x As Integer\nx = ", "error 1 at 2:5"},
        {"Dim s As String = 5", "error 2 at 1:19"},
        {"Dim x As Integer = \"a\"", "error 2 at 1:20"},
        {"Print Left(\"a\", 1, 2)", "error 6 at 1:7"},
        {"Print Left(\"a\")", "error 7 at 1:7"},
        {"Print Len(5)", "error 9 at 1:11"},
        {"Print foo", "error 11 at 1:7"},
        {"x = 1", "error 11 at 1:1"},
        {"Print \"a\" - \"b\"", "error 12 at 1:11"},
        {"Dim b As Boolean = \"a\" And True", "error 13 at 1:24"},
        {"Dim x As Integer\nPrint Str(x(1))", "error 16 at 2:11"},
        {"Dim a() As Integer\nPrint Str(a + 1)", "error 20 at 2:13"},
        {"Sub S(ByRef n As Integer)\nEnd Sub\nS(1 + 2)", "error 21 at 3:3"},
        {"Dim x As Integer\nDim x As String", "error 22 at 2:5"},
        {"Len(\"abc\")", "error 31 at 1:1"},
        {"Print Self.Name", "error 32 at 1:7"},
        {"Print Me.Name", "error 33 at 1:7"},
        {"Sub S()\nReturn 5\nEnd Sub", "error 34 at 2:1"},
        {"For i As Integer = 1 To 2\nNext j", "error 47 at 2:6"},
        {"Dim a(2.5) As Integer", "error 48 at 1:7"},
        {"Dim next As Integer", "error 62 at 1:5"},
        {"Dim f As FolderItem", "error 63 at 1:10"},
        {"Dim s As Shell", "error 63 at 1:10"},
        {"Dim f As New FolderItem", "error 66 at 1:10"},
        {"Sub S()\nEnd Sub\nPrint Str(S)", "error 67 at 3:11"},
        {"Print \"abc", "error 68 at 1:7"},
        {"If Then\nEnd If", "error 72 at 1:4"},
        {"Function F() As Integer\nReturn\nEnd Function", "error 73 at 2:1"},
        {"If True\nEnd If", "error 86 at 1:8"},
        {"Dim s As String\nPrint s.Frobnicate", "error 87 at 2:9"},
        {"Dim n As Integer = 1\nConst k = n + 1", "error 88 at 2:11"},
        {"Select Case 1\nCase Else\nCase 2\nEnd Select", "error 90 at 3:1"},
        {"Sub A()\nEnd Sub\nSub A()\nEnd Sub", "error 93 at 3:5"},
        {"If True Then\nPrint \"x\"", "error 95 at 1:1"},
        {"Select Case 1\nCase 1", "error 96 at 1:1"},
        {"For i As Integer = 1 To 2\nPrint \"x\"", "error 97 at 1:1"},
        {"While True\nPrint \"x\"", "error 98 at 1:1"},
        {"Do\nPrint \"x\"", "error 100 at 1:1"},
        {"Print Str((1 + 2)", "error 101 at 1:10"},
        {"Print Str(1))", "error 102 at 1:13"},
        {"Continue", "error 103 at 1:1"},
        {"Exit For", "error 104 at 1:1"},
        {"Const k = 1\nk = 2", "error 115 at 2:1"},
        {"Declare Function getpid Lib \"libc\" () As Integer", "error 132 at 1:1"},
        {"If True Then\nElseIf Then\nEnd If", "error 147 at 2:8"},
        {"Dim p As Integer = 1 : 2", "error 155 at 1:22"},
        {"Print GetTypeInfo(Integer)", "error 156 at 1:7"},
        {"For\nNext", "error 157 at 1:4"},
        {"While\nWend", "error 158 at 1:6"},
        {"For u As UInt64 = 10 DownTo 0\nNext", "error 159 at 1:5"},
        {"Goto done", "error 168 at 1:1"},
        {"Print", "error 7 at 1:1"},
        {"Dim x As Integer = &h", "error 1 at 1:20"},
        {"Print \"a\" : Print \"b\"", "error 155 at 1:11"},
        {"Dim x As Integer = 1e", "error 1 at 1:21"},
        {"End If", "error 1 at 1:1"},
        {"If True Then\nSub S()\nEnd Sub\nEnd If", "error 1 at 2:1"},
        {"Dim x As Integer = &b102", "error 1 at 1:20"},
        {"Dim x As UInt64 = 18446744073709551616", "error 1 at 1:19"},
        {"Print \"a\"\nWend", "error 1 at 2:1"},
        {"Dim i As Integer\nFor i = 1 To 2\nNext\nFor j = 1 To 2\nNext", "error 11 at 4:5"},
        {"Print Str("
         "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "((((((("
         "1))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))"
         ")))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))"
         "))))))",
         "error 5 at 1:110"},
    };
    RUN_CASES(cases);
}

TEST(XojoScript, EveryCompilerErrorOfASourceIsReportedWithItsPosition)
{
    ScriptHarness h;
    h.outcome(QStringLiteral("Print foo\nDim x As Integer\nx = \"s\"\nPrint \"fine\""));
    // An ASSERT, since the lines below index entries 0 and 1 and would read outside a shorter
    // list.
    ASSERT_EQ(h.compileErrors.size(), 2);
    EXPECT_EQ(h.compileErrors[0].code, 11);
    EXPECT_EQ(h.compileErrors[1].code, 2);
    EXPECT_EQ(h.compileErrors[1].line, 3);
    // Column 5 is where the string begins in x = "s", so the value is blamed and not the variable.
    EXPECT_EQ(h.compileErrors[1].column, 5);
    // Print "fine" has nothing wrong with it, so an empty list shows that valid statements are
    // held back too.
    EXPECT_TRUE(h.printed.isEmpty()) << "nothing runs when the source does not compile";
}

TEST(XojoScript, RuntimeErrors)
{
    // Limits are checked on the size that would result. Dim a(2000000) asks for 2000001 elements
    // because index 0 counts, and an upper index of 9223372036854775807 asks for one more than a
    // signed 64-bit number can hold, so the sum must not wrap to a negative size. The string grows
    // to 2^24 = 16777216 characters, which is allowed, and the next doubling is refused. On an
    // empty array the last index is -1, so index -1 must be rejected for its sign and not just by
    // comparison with the last index.
    const Case cases[] = {
        {"Dim z As Integer\nPrint Str(1 \\ z)", "DivisionByZeroException: Division by zero (script line 2)"},
        {"Dim z As Integer\nPrint Str(5 Mod z)", "DivisionByZeroException: Division by zero (script line 2)"},
        {"Dim a(2) As Integer\nPrint \"x\"\na(3) = 1",
         "OutOfBoundsException: Index 3 is out of bounds: the array's last index is 2 (script line 3)"},
        {"Dim a() As Integer\nPrint Str(a(-1))",
         "OutOfBoundsException: Index -1 is out of bounds: the array's last index is -1 (script line 2)"},
        {"Dim a() As Integer\nDim x As Integer = a.Pop",
         "OutOfBoundsException: Pop on an empty array (script line 2)"},
        {"Print Chr(-1)", "InvalidArgumentException: Chr: -1 is not a character code (script line 1)"},
        {"Function F(n As Integer) As Integer\nReturn F(n + 1)\nEnd Function\nPrint Str(F(0))",
         "StackOverflowException: Stack overflow: calls nest deeper than 1000 in F (script line 2)"},
        {"Dim s As String = \"x\"\nWhile True\ns = s + s\nWend",
         "OutOfBoundsException: A string may hold at most 16777216 characters, not 33554432 (script line 3)"},
        {"Dim a(2000000) As Integer",
         "OutOfBoundsException: An array may hold at most 1048576 elements, not 2000001 (script line 1)"},
        {"Dim a(9223372036854775807) As Integer", "OutOfBoundsException: An array may hold at most 1048576 "
                                                  "elements, not 9223372036854775808 (script line 1)"},
        {"Dim a() As Integer\nRedim a(9223372036854775807)",
         "OutOfBoundsException: An array may hold at most 1048576 elements, not 9223372036854775808 (script "
         "line 2)"},
        {"Dim a() As Integer\nWhile True\na.Append 1\nWend",
         "OutOfBoundsException: An array may hold at most 1048576 elements, not 1048577 (script line 3)"},
        // Constants are worked out before the first statement runs, but an error names their line.
        {"Print \"x\"\nConst c = 5 Mod 0", "DivisionByZeroException: Division by zero (script line 2)"},
        {"Sub S()\nConst k As Integer = 1\nConst j = k \\ (k - 1)\nEnd Sub\nS",
         "DivisionByZeroException: Division by zero (script line 3)"},
    };
    RUN_CASES(cases);
}

// The failing index is reached in the condition itself, so the expected line is where that
// condition stands, whichever line ran just before it.
TEST(XojoScript, AnErrorInAConditionNamesTheLineOfTheCondition)
{
    // Conditions that are tested again after a body ran, or after an earlier one failed, are on
    // lines of their own; the error named the body's last line or the block's first.
    const QString array = QStringLiteral("Dim a(2) As Integer\nDim i As Integer\n");
    // The message is the same for all rows because they fail on index 3 of an array whose last
    // index is 2; just the line number is filled in.
    const QString bound = QStringLiteral(
        "OutOfBoundsException: Index 3 is out of bounds: the array's last index is 2 (script line %1)");
    struct LineCase
    {
        const char* source;
        int line;
    };
    const LineCase cases[] = {
        {"While a(i) = 0\ni = i + 1\nWend", 3},
        {"Do Until a(i) = 1\ni = i + 1\nLoop", 3},
        {"Do\ni = i + 1\nLoop Until a(i) = 1", 5},
        {"Do\ni = i + 1\nLoop While a(i) = 0", 5},
        {"For k As Integer = 0 To a(i) + 5\ni = i + 1\nPrint \"x\"\nNext", 3},
        {"If i = 1 Then\nPrint \"x\"\nElseIf a(3) = 0 Then\nPrint \"y\"\nEnd If", 5},
        {"Select Case i\nCase 1\nPrint \"x\"\nCase a(3)\nPrint \"y\"\nEnd Select", 6},
    };
    for (const LineCase& c : cases) {
        ScriptHarness h;
        // bound.arg returns a new string and leaves the %1 in bound, so the same template serves
        // the next row.
        EXPECT_EQ(h.outcome(array + QLatin1String(c.source)).toStdString(), bound.arg(c.line).toStdString())
            << c.source;
    }
}
