/*
 * Runs scripts through a real editor control and compares what the lexer left there, the style of
 * single bytes and the fold level of lines, with tables written by hand. A test opens a dialog on
 * a script, has the editor styled, and only then reads styles and levels, because both are results
 * of the styling pass. The two helpers turn a whole document into plain lists, so that an edited
 * document can be compared with one styled in a single pass. The last tests feed the same path
 * with broken UTF-8, very long lines and a script of ten thousand lines.
 */
#include "EditorTestSupport.h"

#include "scripteditor/XojoLineLexer.h"

#include <gtest/gtest.h>

namespace {

// The level number of a line outside every block. The tables below count from it, so a 0 there
// means this value in the editor.
constexpr int kBase = XojoLineLexer::kLevelBase;
constexpr int kHeader = XojoLineLexer::kHeaderFlag;

// Holds at least one token of each style in the table below. The string left open stands just
// before End Sub on purpose: the styles of End and of the second Sub then also show that the open
// string stopped at its line end. The table finds pieces by their order of occurrence, so a word
// added here can shift which piece a case hits.
const QString kStyledScript = QStringLiteral("' note\n"
                                             "Sub Greet(name As String)\n"
                                             "  Dim n As Integer = &hFF + 12.5e3\n"
                                             "  Print Uppercase(\"hi \"\"x\"\"\") + Str(True)\n"
                                             "  Rem old\n"
                                             "  #Pragma unused\n"
                                             "  c = &c00FF00\n"
                                             "  s = \"open\n"
                                             "End Sub\n");

// Each line's fold level number (above the base) and header flag.
struct LineFold
{
    int level;
    bool header;
};

// Splits the editor's packed fold value into its level number and its header bit, one entry per
// line. A text that ends in a line break has an empty last line, which gets an entry too.
std::vector<LineFold> foldsOf(ScintillaControlMBS* editor)
{
    std::vector<LineFold> folds;
    for (qint64 line = 0; line < editor->LineCount(); ++line) {
        const qint64 level = editor->FoldLevel(line);
        // The mask comes before the subtraction because the header flag sits in the same integer;
        // without it a header line would show a far too large level.
        folds.push_back({int((level & XojoLineLexer::kLevelNumberMask) - kBase), (level & kHeader) != 0});
    }
    return folds;
}

// Gives one style per byte, not per character, as editor positions count bytes. Two results are
// therefore equal only if the documents also have the same length.
QByteArray stylesOf(ScintillaControlMBS* editor)
{
    QByteArray styles;
    for (qint64 k = 0; k < editor->Length(); ++k)
        styles.append(char(editor->StyleAt(k)));
    return styles;
}

} // namespace

TEST(XojoLexer, StylesEachKindOfToken)
{
    OpenedDialog opened(kStyledScript);
    ScintillaControlMBS* editor = opened.editor();
    styleAll(editor);
    struct Case
    {
        const char* piece;
        int occurrence;
        // Counted in bytes from the start of the piece. Offsets at a token's end show that the
        // style covers all of it: offset 5 in 12.5e3 is the last 3, so the exponent belongs to the
        // number.
        int offset;
        int style;
    };
    // The string case with doubled quotes is the subtle one. In "hi ""x""" the x after the first
    // doubled quote is still String. The piece "") is first found at the second half of the last
    // doubled quote, so offset 1 is the closing quote, still String, and offset 2 the bracket, an
    // Operator.
    const Case cases[] = {
        {"' note", 0, 0, XojoStyle::Comment},
        {"' note", 0, 5, XojoStyle::Comment},
        {"Sub", 0, 0, XojoStyle::Declaration},
        {"Greet", 0, 0, XojoStyle::Identifier},
        {"(", 0, 0, XojoStyle::Operator},
        {"name", 0, 0, XojoStyle::Identifier},
        {"As", 0, 1, XojoStyle::Keyword},
        {"String", 0, 0, XojoStyle::TypeName},
        {"  Dim", 0, 0, XojoStyle::Default},
        {"Dim", 0, 0, XojoStyle::Keyword},
        {"Integer", 0, 6, XojoStyle::TypeName},
        {"&hFF", 0, 0, XojoStyle::RadixNumber},
        {"&hFF", 0, 3, XojoStyle::RadixNumber},
        {"12.5e3", 0, 0, XojoStyle::Number},
        {"12.5e3", 0, 5, XojoStyle::Number},
        {"Print", 0, 0, XojoStyle::Builtin},
        {"Uppercase", 0, 0, XojoStyle::Builtin},
        {"\"hi", 0, 0, XojoStyle::String},
        {"\"\"x", 0, 2, XojoStyle::String},
        {"\"\")", 0, 1, XojoStyle::String},
        {"\"\")", 0, 2, XojoStyle::Operator},
        {"True", 0, 0, XojoStyle::Constant},
        {"Rem old", 0, 0, XojoStyle::Comment},
        {"Rem old", 0, 6, XojoStyle::Comment},
        {"#Pragma", 0, 0, XojoStyle::Preprocessor},
        {"unused", 0, 0, XojoStyle::Identifier},
        {"&c00FF00", 0, 0, XojoStyle::ColorLiteral},
        {"&c00FF00", 0, 7, XojoStyle::ColorLiteral},
        {"\"open", 0, 0, XojoStyle::UnterminatedString},
        {"\"open", 0, 4, XojoStyle::UnterminatedString},
        {"End", 0, 0, XojoStyle::Keyword},
        {"Sub", 1, 0, XojoStyle::Declaration},
        {"=", 0, 0, XojoStyle::Operator},
    };
    for (const Case& c : cases) {
        const qint64 at = offsetOf(editor, QByteArray(c.piece), c.occurrence);
        // A piece that is not in the script must stop the test here, or the offset would be added
        // to a meaningless position and some other byte compared.
        ASSERT_GE(at, 0) << c.piece;
        EXPECT_EQ(editor->StyleAt(at + c.offset), c.style) << c.piece << " +" << c.offset;
    }
}

// The rule behind the expected levels: a line that closes a block still has the level of the
// block's inside, and the line after it drops back. For Sub, x = 1, End Sub, y = 2 this gives 0
// with header, 1, 1, 0.
TEST(XojoLexer, MarksFoldHeadersAndLevels)
{
    struct Case
    {
        const char* name;
        QString script;
        std::vector<LineFold> folds;
    };
    // Else, Case and Catch return to the level of the line that opened their block and are headers
    // themselves. A comment block needs at least two comment lines to get a header. For an If
    // continued over two lines the header is on the second, where Then ends the statement: the If
    // line is at 1 without header, the Then line at 1 with it, End If at 2. A continued Function
    // has its header on the first line instead. Surplus End lines do not push the level below the
    // base.
    const Case cases[] = {
        {"Sub … End Sub",
         QStringLiteral("Sub A()\n  x = 1\nEnd Sub\ny = 2"),
         {{0, true}, {1, false}, {1, false}, {0, false}}},
        {"If … Else … End If, then a one-line If",
         QStringLiteral("If a Then\n  b = 1\nElse\n  b = 2\nEnd If\nIf a Then b = 1"),
         {{0, true}, {1, false}, {0, true}, {1, false}, {1, false}, {0, false}}},
        {"#If … #EndIf",
         QStringLiteral("#If DebugBuild\nPrint \"x\"\n#EndIf\nx = 1"),
         {{0, true}, {1, false}, {1, false}, {0, false}}},
        {"comment block, then a single comment line",
         QStringLiteral("' one\n' two\n// three\nx = 1\n' single\ny = 2"),
         {{0, true}, {1, false}, {1, false}, {0, false}, {0, false}, {0, false}}},
        {"nested loops, Select Case and an If continued over two lines",
         QStringLiteral("Function F(a As Integer, _\n"
                        "    b As Integer) As Integer\n"
                        "  For i As Integer = 1 To 3\n"
                        "    While x\n"
                        "    Wend\n"
                        "  Next\n"
                        "  Select Case a\n"
                        "  Case 1\n"
                        "    x = 1\n"
                        "  End Select\n"
                        "  If a > 1 And _\n"
                        "      b > 2 Then\n"
                        "  End If\n"
                        "End Function"),
         {{0, true},
          {1, false},
          {1, true},
          {2, true},
          {3, false},
          {2, false},
          {1, true},
          {1, true},
          {2, false},
          {2, false},
          {1, false},
          {1, true},
          {2, false},
          {1, false}}},
        {"modifiers before Function, Do … Loop, Try … Catch … End Try",
         QStringLiteral(
             "Private Function G() As Integer\n  Do\n  Loop Until x\n  Try\n  Catch e\n  End Try\nEnd "
             "Function"),
         {{0, true}, {1, true}, {2, false}, {1, true}, {1, true}, {2, false}, {1, false}}},
        {"more End lines than blocks stay at the base level",
         QStringLiteral("End If\nEnd Sub\nx = 1"),
         {{0, false}, {0, false}, {0, false}}},
    };
    for (const Case& c : cases) {
        OpenedDialog opened(c.script);
        styleAll(opened.editor());
        const std::vector<LineFold> folds = foldsOf(opened.editor());
        // Both lists are indexed by the same line number below, so their sizes must agree first.
        ASSERT_EQ(folds.size(), c.folds.size()) << c.name;
        for (size_t line = 0; line < folds.size(); ++line) {
            EXPECT_EQ(folds[line].level, c.folds[line].level) << c.name << ", line " << line;
            EXPECT_EQ(folds[line].header, c.folds[line].header) << c.name << ", line " << line;
        }
    }
}

TEST(XojoLexer, FoldPropertiesSwitchCommentAndDirectiveFoldingOff)
{
    OpenedDialog opened(QStringLiteral("' one\n' two\n#If X\ny = 1\n#EndIf\nSub A()\nEnd Sub"));
    ScintillaControlMBS* editor = opened.editor();
    editor->SetProperty(QStringLiteral("fold.comment"), QStringLiteral("0"));
    editor->SetProperty(QStringLiteral("fold.preprocessor"), QStringLiteral("0"));
    styleAll(editor);
    const std::vector<LineFold> folds = foldsOf(editor);
    EXPECT_FALSE(folds[0].header);
    EXPECT_FALSE(folds[2].header);
    EXPECT_EQ(folds[3].level, 0);
    EXPECT_TRUE(folds[5].header);

    // The main switch also takes the Sub's fold away. The levels of the first pass are still in
    // the document, so the second styling has to overwrite them and not merely skip the lines.
    editor->SetProperty(QStringLiteral("fold"), QStringLiteral("0"));
    styleAll(editor);
    for (const LineFold& fold : foldsOf(editor)) {
        EXPECT_FALSE(fold.header);
        EXPECT_EQ(fold.level, 0);
    }
}

// Styling from each edit on, as the editor does, ends where styling the final text from scratch ends.
TEST(XojoLexer, IncrementalStylingMatchesStylingFromScratch)
{
    OpenedDialog opened(
        QStringLiteral("x = 1\n' lone comment\ny = 2\nSub A()\n  z = 3\nEnd Sub\nw = \"s\"\n"));
    ScintillaControlMBS* editor = opened.editor();
    styleAll(editor);
    // What an edit leaves unstyled is styled from there on, as the editor does for the lines in view.
    auto styleRest = [&] {
        // Inserting text pulls the end of the styled part back to the edit, so styling resumes
        // near there and not at 0. The end position -1 stands for the end of the document.
        const long from = editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
        editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, ulong(from), -1l);
    };
    struct Edit
    {
        const char* find;
        const char* insert; // inserted before the found text
    };
    // The edits build on one another, and each text is searched for in the already changed
    // document. The second one is the hard case: the new comment makes the untouched line above it
    // a fold header, so styling from the edit on must also correct a line before it. The If opened
    // by the third edit stays open until the fourth adds its End If.
    const Edit edits[] = {
        {"x = 1", "For i = 1 To 2\n"},            // a loop around everything, never closed
        {"y = 2", "' joins the comment above\n"}, // the line above becomes a comment block header
        {"  z = 3", "  If z Then\n"},             // a block opens inside the Sub
        {"End Sub", "  End If\n"},
        {"w = ", "v = 1 + _\n"}, // a continued statement
    };
    for (const Edit& edit : edits) {
        const qint64 at = offsetOf(editor, QByteArray(edit.find));
        ASSERT_GE(at, 0) << edit.find;
        editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, ulong(at), edit.insert);
        styleRest();
    }

    // The reference is a second editor that gets the final text at once and so has no leftovers
    // from earlier passes.
    OpenedDialog fresh(editor->Text());
    styleAll(fresh.editor());
    EXPECT_EQ(stylesOf(editor), stylesOf(fresh.editor()));
    const std::vector<LineFold> incremental = foldsOf(editor);
    const std::vector<LineFold> scratch = foldsOf(fresh.editor());
    ASSERT_EQ(incremental.size(), scratch.size());
    for (size_t line = 0; line < scratch.size(); ++line) {
        EXPECT_EQ(incremental[line].level, scratch[line].level) << "line " << line;
        EXPECT_EQ(incremental[line].header, scratch[line].header) << "line " << line;
    }
    EXPECT_TRUE(scratch[0].header);
    EXPECT_TRUE(scratch[2].header) << "the comment block's first line";
    // The text ends in a line break, so the last line is the empty one after w = "s", still inside
    // the For.
    EXPECT_EQ(scratch.back().level, 1) << "the loop is never closed";
}

TEST(XojoLexer, AnUnterminatedStringEndsAtItsLine)
{
    OpenedDialog opened(QStringLiteral("s = \"never closed\nIf a Then\nEnd If"));
    ScintillaControlMBS* editor = opened.editor();
    styleAll(editor);
    // Offset 5 in closed is the d, the last character before the line break, so the open string is
    // shown to reach its line end. The If in the next line must be code again, with a fold of its
    // own.
    EXPECT_EQ(editor->StyleAt(offsetOf(editor, "closed") + 5), XojoStyle::UnterminatedString);
    EXPECT_EQ(editor->StyleAt(offsetOf(editor, "If")), XojoStyle::Keyword);
    EXPECT_TRUE(editor->FoldLevel(1) & kHeader);
}

TEST(XojoLexer, InvalidUtf8IsStyledAndFoldedLikeAnyText)
{
    OpenedDialog opened;
    ScintillaControlMBS* editor = opened.editor();
    // Goes in as raw bytes, because a QString could not carry these sequences unchanged: two bytes
    // that never occur in UTF-8, a lead byte without its follower, and characters cut off after
    // two bytes.
    editor->AddBytes(
        QByteArray("Dim \xFF\xFE x As Integer\r\nIf \xC3 Then\n  s = \"\xE2\x82\"\nEnd If\n' \xF0\x9F\n"));
    styleAll(editor);
    EXPECT_EQ(editor->StyleAt(offsetOf(editor, "Dim")), XojoStyle::Keyword);
    EXPECT_EQ(editor->StyleAt(offsetOf(editor, "Integer")), XojoStyle::TypeName);
    EXPECT_EQ(editor->StyleAt(offsetOf(editor, "\"\xE2") + 1), XojoStyle::String);
    EXPECT_EQ(editor->StyleAt(offsetOf(editor, "' \xF0") + 2), XojoStyle::Comment);
    EXPECT_TRUE(editor->FoldLevel(1) & kHeader);
    EXPECT_EQ(editor->FoldLevel(4) & XojoLineLexer::kLevelNumberMask, kBase);
    EXPECT_TRUE(editor->Text().contains(QChar(QChar::ReplacementCharacter)));
}

TEST(XojoLexer, ALineOfAHundredThousandCharactersStylesToItsEnd)
{
    const QString longString = QStringLiteral("s = \"") + QString(100000, QLatin1Char('a'));
    QString longTokens;
    for (int k = 0; k < 25000; ++k)
        longTokens += QStringLiteral("a + ");
    OpenedDialog opened(longString + QStringLiteral("\nIf x Then\n") + longTokens +
                        QStringLiteral("1\nEnd If"));
    ScintillaControlMBS* editor = opened.editor();
    styleAll(editor);
    EXPECT_EQ(editor->StyleAt(editor->LineEndPosition(0) - 1), XojoStyle::UnterminatedString);
    // The line is 25000 times the four characters "a + ". Offset 99998 is 4 * 24999 + 2, the plus
    // sign of the last repetition, and the 1 follows at 100000.
    EXPECT_EQ(editor->StyleAt(editor->LineStart(2) + 99998), XojoStyle::Operator);
    EXPECT_EQ(editor->StyleAt(editor->LineEndPosition(2) - 1), XojoStyle::Number);
    EXPECT_TRUE(editor->FoldLevel(1) & kHeader);
    EXPECT_EQ(editor->FoldLevel(3) & XojoLineLexer::kLevelNumberMask, kBase + 1);
}

TEST(XojoLexer, ATenThousandLineScriptFoldsToTheEnd)
{
    QString script;
    for (int k = 0; k < 2000; ++k)
        script += QStringLiteral(
                      "Function F%1(x As Integer) As Integer\n  If x > 0 Then\n    Return x\n  End If\nEnd "
                      "Function\n")
                      .arg(k);
    OpenedDialog opened(script);
    ScintillaControlMBS* editor = opened.editor();
    styleAll(editor);
    // Five lines for each of the 2000 functions and the empty line after the last line break.
    ASSERT_EQ(editor->LineCount(), 10001);
    // First line of the last function, 5 * 1999. Its Return is at 9997, two levels deep, and its
    // End Function at 9999.
    const qint64 last = 9995;
    EXPECT_TRUE(editor->FoldLevel(last) & kHeader);
    EXPECT_EQ(editor->FoldLevel(last + 2) & XojoLineLexer::kLevelNumberMask, kBase + 2);
    EXPECT_EQ(editor->FoldLevel(10000) & XojoLineLexer::kLevelNumberMask, kBase);
    EXPECT_EQ(editor->StyleAt(editor->LineStart(9999)), XojoStyle::Keyword);
}
