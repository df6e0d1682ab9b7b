/*
 * Drives a real script dialog with key presses, mouse clicks and direct handler calls, then reads
 * back the editor's text, caret, word list, markers and folds. Tests with a case table open a
 * fresh dialog for each case, so no text or open list carries over from one to the next. The
 * tables hold QString, which counts UTF-16 units, while the editor counts UTF-8 bytes, so lengths
 * are converted before they are compared. The compile error tests first run a script to get a
 * reported place, then map that place to an editor position and back.
 */
#include "EditorTestSupport.h"

#include "platform/Exceptions.h"
#include "scripteditor/Utils.h"
#include "vars/XojoActionScriptBase.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Decodes as UTF-8 explicitly, so that a literal with é or 😀 reaches the editor as the same bytes
// that the expected positions count.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Puts the caret at the first "|" of the text and removes the mark.
void openAtMark(OpenedDialog& opened, const QString& marked)
{
    // The text must hold a mark. Only the first "|" counts; a later one would stay in the text.
    const qsizetype mark = marked.indexOf(QLatin1Char('|'));
    QString plain = marked;
    plain.remove(mark, 1);
    opened.editor()->AddText(plain);
    // The mark's index is in UTF-16 units but the caret is set in bytes. For "x\né|y" the index is
    // 3, while "x\né" takes 4 bytes, so the caret goes to 4.
    opened.editor()->setPosition(plain.left(mark).toUtf8().size());
}

} // namespace

// Return is pressed as a real key, so the line break and the indentation that follows it are
// checked together. The cases fix where indenting stops: the new line gets blanks when nothing, or
// a single line end character, follows the caret, and none when CR LF or other text follows.
TEST(AutoIndent, ANewLineTakesTheLeadingBlanksOfTheLineAbove)
{
    struct Case
    {
        QString before; // "|" marks the caret when Return is pressed
        QString after;
        const char* why;
    };
    const Case cases[] = {
        {text("  \t x = 1|"), text("  \t x = 1\n  \t "), "two spaces, a tab and a space"},
        {text("x = 1|"), text("x = 1\n"), "no leading blanks"},
        {text(" \t |"), text(" \t \n \t "), "a line of blanks only"},
        {text("  a = 1|\n  b = 2"), text("  a = 1\n  \n  b = 2"), "an inner line ending in one character"},
        {text("  a = 1|\r\n  b = 2"), text("  a = 1\n\r\n  b = 2"),
         "an inner line ending in CR LF is not indented"},
        {text("  ab|cd"), text("  ab\ncd"), "the rest of the line moves down: not indented"},
        {text("|  x"), text("\n  x"), "the first line has nothing above it"},
    };
    for (const Case& c : cases) {
        OpenedDialog opened;
        openAtMark(opened, c.before);
        QTest::keyClick(opened.editor(), Qt::Key_Return);
        EXPECT_EQ(opened.editor()->Text(), c.after) << c.why;
        // The inserted line end and blanks must not count as a typed word and bring up a list.
        EXPECT_FALSE(opened.editor()->AutoCompleteActive()) << c.why;
    }
    OpenedDialog opened;
    openAtMark(opened, text("\t\tx|"));
    QTest::keyClick(opened.editor(), Qt::Key_Return);
    // The text is now "\t\tx\n\t\t", 6 bytes long, so the caret must stand at 6 and not at 4, the
    // start of the new line.
    EXPECT_EQ(opened.editor()->Position(), opened.editor()->Length())
        << "the caret ends after the indentation";
}

// A typed character looks up the word left of the caret (when no list is showing yet).
TEST(AutoComplete, OffersTheLongerWordsThatBeginWithTheWordLeftOfTheCaret)
{
    struct Case
    {
        QString before; // "|" marks the caret, where one character is typed
        QChar typed;
        const char* items; // nullptr: no list
    };
    // This is the order the list must keep. It is not alphabetical, and the comparison below is on
    // the whole string, so order matters as much as content.
    const char* const in = "inherits interface int16 int32 int64 int8 integer";
    // The cases without a list set the limits: "end" has no longer word to offer, and a word
    // beginning with a digit, or a typed blank or bracket, looks nothing up. "x" alone gives "xor"
    // but "éx" gives nothing, so é counts as part of the word. In "i|t" the "t" right of the caret
    // is ignored. "object" is expected twice, so duplicates are kept.
    const Case cases[] = {
        {text("i|"), QLatin1Char('n'), in},
        {text("I|"), QLatin1Char('n'), in},
        {text("I|"), QLatin1Char('N'), in},
        {text("st|"), QLatin1Char('r'), "structure string"},
        {text("o|"), QLatin1Char('b'), "object object"},
        {text("int|"), QLatin1Char('1'), "int16"},
        {text("x = W|"), QLatin1Char('h'), "while"},
        {text("i|t"), QLatin1Char('n'), in},
        {text("|"), QLatin1Char('x'), "xor"},
        {text("en|"), QLatin1Char('d'), nullptr},
        {text("4|"), QLatin1Char('2'), nullptr},
        {text("x|"), QLatin1Char('1'), nullptr},
        {text("1|"), QLatin1Char('x'), nullptr},
        {text("in|"), QLatin1Char(' '), nullptr},
        {text("in|"), QLatin1Char('('), nullptr},
        {text("é|"), QLatin1Char('x'), nullptr},
    };
    for (const Case& c : cases) {
        OpenedDialog opened;
        openAtMark(opened, c.before);
        QTest::keyClicks(opened.editor(), QString(c.typed));
        const QString what = c.before + QStringLiteral(" + ") + c.typed;
        if (!c.items) {
            EXPECT_FALSE(opened.editor()->AutoCompleteActive()) << qPrintable(what);
            continue;
        }
        // Rebuilds the word being looked up: the part before the mark, from its last space on,
        // plus the typed character. "x = W|" with "h" gives "Wh", so the expected length is 2 and
        // not 6.
        const QString word =
            c.before.left(c.before.indexOf(QLatin1Char('|'))).section(QLatin1Char(' '), -1) + c.typed;
        EXPECT_TRUE(opened.editor()->AutoCompleteActive()) << qPrintable(what);
        EXPECT_EQ(opened.editor()->AutoCompleteLastItems(), QString::fromLatin1(c.items)) << qPrintable(what);
        // The length tells the list how many bytes left of the caret are already typed, hence the
        // UTF-8 size.
        EXPECT_EQ(opened.editor()->AutoCompleteLastLength(), word.toUtf8().size()) << qPrintable(what);
        EXPECT_EQ(opened.editor()->AutoCompleteMaxHeight(), 9);
        EXPECT_EQ(opened.editor()->AutoCompleteSeparator(), ' ');
    }
}

// The list stays in our order; narrowing it by typing selects the first entry, in that order,
// that begins with what was typed, and choosing it puts that word in.
TEST(AutoComplete, NarrowingPicksTheEntryTheUserSees)
{
    struct Case
    {
        QString before; // already there when "n" starts the list for "in"
        QString more;   // typed after it; "\b" is a backspace
        QString selected;
    };
    // "teg" has to skip "interface" and the int entries to reach "integer", the last one. "t6\b"
    // first narrows to "int64"; the backspace leaves "int", and the selection must go back to
    // "interface", the first entry that fits.
    const Case cases[] = {
        {text("i"), text(""), text("inherits")},    {text("i"), text("t"), text("interface")},
        {text("i"), text("te"), text("interface")}, {text("i"), text("teg"), text("integer")},
        {text("i"), text("t6"), text("int64")},     {text("I"), text("T"), text("interface")},
        {text("I"), text("Teg"), text("integer")},  {text("i"), text("t6\b"), text("interface")},
    };
    for (const Case& c : cases) {
        OpenedDialog opened;
        opened.editor()->AddText(c.before);
        QTest::keyClicks(opened.editor(), QStringLiteral("n"));
        // Characters go in one at a time, because the selection has to follow each one, and a
        // backspace has to arrive as a key and not as text.
        for (const QChar ch : c.more) {
            if (ch == QLatin1Char('\b'))
                QTest::keyClick(opened.editor(), Qt::Key_Backspace);
            else
                QTest::keyClicks(opened.editor(), QString(ch));
        }
        const QString what = c.before + QStringLiteral("n") + c.more;
        // Without an open list the Return below would end a line instead of choosing, so the test
        // stops here.
        ASSERT_TRUE(opened.editor()->AutoCompleteActive()) << qPrintable(what);
        EXPECT_EQ(opened.editor()->AutoCompleteLastItems(),
                  text("inherits interface int16 int32 int64 int8 integer"))
            << "typing on narrows the shown list; it starts no other";
        EXPECT_EQ(opened.editor()->AutoCompleteCurrentText(), c.selected) << qPrintable(what);
        QTest::keyClick(opened.editor(), Qt::Key_Return);
        // The chosen entry replaces what was typed, capitals included: "InT" becomes "interface".
        EXPECT_EQ(opened.editor()->Text(), c.selected) << qPrintable(what);
    }

    // A list shown for a word typed with capitals selects its own first entry.
    OpenedDialog opened;
    // AddText brings up no list, so "t" is the keystroke that starts one, for "Int". That is why
    // "inherits" is missing here, though it is in the list started at "in".
    opened.editor()->AddText(QStringLiteral("In"));
    QTest::keyClicks(opened.editor(), QStringLiteral("t"));
    ASSERT_EQ(opened.editor()->AutoCompleteLastItems(), text("interface int16 int32 int64 int8 integer"));
    EXPECT_EQ(opened.editor()->AutoCompleteCurrentText(), text("interface"));
}

// A shown list is the component's: Return there chooses the selected entry, a word typed out in
// full included, and ends no line; the next Return does.
TEST(AutoComplete, ReturnOnAShownListTakesTheEntryEvenForAWordTypedInFull)
{
    struct Case
    {
        QString before; // the source the dialog opens on
        QString typed;  // starts the list and narrows it
        QString chosen; // the text after the first Return
    };
    // In "obJect" and "object" the typed word is as long as the entry, and the list must still be
    // open for Return to take it. The first also shows that the entry's own spelling wins.
    const Case cases[] = {
        {text("  o"), text("bJect"), text("  object")},
        {text("  o"), text("bject"), text("  object")},
        {text("i"), text("nt16"), text("int16")},
        {text("o"), text("bj"), text("object")},
    };
    for (const Case& c : cases) {
        // The source is passed to the dialog instead of being added later, so these cases also
        // need the caret to start behind it: "bject" must join the "o" of "  o".
        OpenedDialog opened(c.before);
        QTest::keyClicks(opened.editor(), c.typed);
        const QString what = c.before + c.typed;
        ASSERT_TRUE(opened.editor()->AutoCompleteActive()) << qPrintable(what);
        QTest::keyClick(opened.editor(), Qt::Key_Return);
        EXPECT_FALSE(opened.editor()->AutoCompleteActive()) << qPrintable(what);
        EXPECT_EQ(opened.editor()->Text(), c.chosen) << qPrintable(what);
        EXPECT_EQ(opened.editor()->Position(), opened.editor()->Length()) << qPrintable(what);
        QTest::keyClick(opened.editor(), Qt::Key_Return);
        // trimmed() strips both ends, but no source here ends in a blank, so the difference in
        // size is the leading blanks alone: "  o" has 3 characters, trimmed 1, which leaves an
        // indent of 2.
        const QString indent = c.before.left(c.before.size() - c.before.trimmed().size());
        EXPECT_EQ(opened.editor()->Text(), c.chosen + QStringLiteral("\n") + indent) << qPrintable(what);
        // Both Returns belong to the editor; neither may confirm the dialog.
        EXPECT_FALSE(opened.dialog->valid);
    }
}

// The column is the caret's byte position less the start of its line, counted from 0. In
// "abc\r\nde|f" the caret is at 7 and the line starts at 5, which gives 2. Script locations,
// tested further down, count from 1 instead.
TEST(CaretColumn, CountsTheEditorsBytesFromTheLineStart)
{
    struct Case
    {
        QString marked; // "|" marks the caret
        qint64 column;
        const char* why;
    };
    const Case cases[] = {
        {text("|"), 0, "empty text"},
        {text("|abc"), 0, "start of the text"},
        {text("ab|c"), 2, "first line: the caret's position"},
        {text("abc\ndef|"), 3, "end of the text"},
        {text("abc\n|"), 0, "after a final line end"},
        {text("abc\r\nde|f"), 2, "a CR LF before does not count"},
        {text("a\rb\nc|"), 1, "lines ending in CR alone"},
        {text("x\né|y"), 2, "é is two bytes"},
        {text("\t|x"), 1, "a tab is one byte"},
    };
    for (const Case& c : cases) {
        OpenedDialog opened;
        openAtMark(opened, c.marked);
        EXPECT_EQ(Utils::GetCaretInLine(opened.editor()), c.column) << c.why;
    }
    EXPECT_THROW(Utils::GetCaretInLine(nullptr), NilObjectException);
}

TEST(Bookmarks, AClickInTheBookmarkMarginTogglesMarkerOneOnItsLine)
{
    OpenedDialog opened(QStringLiteral("a = 1\nb = 2\nc = 3"));
    ScintillaControlMBS* editor = opened.editor();
    XojoScriptOperationInputWindow& dialog = *opened.dialog;
    // Points inside the line, at byte 8 where the line starts at 6, so the handler has to find the
    // line from a position that is not its start.
    const qint64 onB = editor->LineStart(1) + 2;

    dialog.ScintillaControl_MarginClick(editor, onB, 0, editor->Margin(1));
    // MarkerGet returns a bit mask with one bit for each marker number, so marker 1 reads as 1 <<
    // 1 = 2.
    EXPECT_EQ(editor->MarkerGet(1), 2);
    EXPECT_EQ(editor->MarkerGet(0), 0);
    dialog.ScintillaControl_MarginClick(editor, onB, Qt::ShiftModifier, editor->Margin(1));
    EXPECT_EQ(editor->MarkerGet(1), 0) << "modifiers change nothing";

    // The line carries no bookmark at this point, so a toggle from either margin would show up as
    // 2.
    dialog.ScintillaControl_MarginClick(editor, onB, 0, editor->Margin(2));
    dialog.ScintillaControl_MarginClick(editor, onB, 0, editor->Margin(0));
    EXPECT_EQ(editor->MarkerGet(1), 0) << "other margins set no bookmark";

    // Two copies of the marker on one line (as joining two marked lines gives) go one per click.
    editor->MarkerAdd(2, 1);
    editor->MarkerAdd(2, 1);
    dialog.ScintillaControl_MarginClick(editor, editor->LineStart(2), 0, editor->Margin(1));
    // The mask cannot tell one copy from two, so only the second click brings it to 0.
    EXPECT_EQ(editor->MarkerGet(2), 2);
    dialog.ScintillaControl_MarginClick(editor, editor->LineStart(2), 0, editor->Margin(1));
    EXPECT_EQ(editor->MarkerGet(2), 0);

    EXPECT_THROW(dialog.ScintillaControl_MarginClick(editor, onB, 0, nullptr), NilObjectException);
    // OK writes the editor's text back to the record, which must come out unchanged by the
    // markers.
    dialog.okButton()->click();
    EXPECT_EQ(opened.record->inputBase, QStringLiteral("a = 1\nb = 2\nc = 3")) << "bookmarks are not stored";
}

TEST(Bookmarks, RealClicksInTheMarginsMarkAndFold)
{
    OpenedDialog opened(QStringLiteral("Sub A()\n  x = 1\nEnd Sub\ny = 2"));
    ScintillaControlMBS* editor = opened.editor();
    opened.dialog->show();
    // Fold points come from styling, so the text is styled before the fold box on the first line
    // is used.
    styleAll(editor);
    const int lineHeight = int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0ul));
    // These x values, 43 and 59, have to fall inside the bookmark and fold margins. If the
    // margins' widths change, they must change too.
    const int bookmarkX = 35 + 8;
    const int foldX = 35 + 16 + 8;
    const int firstLineY = lineHeight / 2;
    // Aims at the middle of the fourth line. This click has to come before the fold: once the
    // block is closed its inner lines are hidden and "y = 2" moves up.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(bookmarkX, firstLineY + lineHeight * 3));
    EXPECT_EQ(editor->MarkerGet(3), 2);
    // Checked first, so that the closed state below can only come from the click.
    ASSERT_TRUE(editor->FoldExpanded(0));
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(foldX, firstLineY));
    EXPECT_FALSE(editor->FoldExpanded(0)) << "the fold box folds its block";
    EXPECT_EQ(editor->MarkerGet(0), 0);
    opened.dialog->close();
}

// A compile error's line and character, as the engine reports them when the script runs, lead
// to the offending text in this editor, whatever multi-byte characters, tabs and line ends
// come before it.
TEST(CompileErrors, TheReportedPlaceIsTheOffendingTokenInTheEditor)
{
    struct Case
    {
        QString script;
        QString token; // the text that must stand at the reported place
    };
    const Case cases[] = {
        {text("Dim s As String = \"é€😀\" + \"x\"\nPrint s +* 2"), text("*")},
        {text("\tDim x As Integer\r\n\t\tx = 1\r\nPrint Str(x) junk"), text("junk")},
        {text("Dim a As Integer = _\n  3\nPrint a\nPrint éé"), text("éé")},
        {text("' ünïcödé comment\nDim t As String = \"a\" 7"), text("7")},
    };
    for (const Case& c : cases) {
        // The error comes from running the script in a host of its own; no dialog takes part until
        // the place is known.
        XojoActionScriptBase host;
        host.setSource(c.script);
        host.run();
        const QRegularExpressionMatch place =
            QRegularExpression(QStringLiteral("Line: (\\d+), Char: (\\d+)")).match(host.compileTimeError);
        ASSERT_TRUE(place.hasMatch())
            << qPrintable(c.script) << " gave " << qPrintable(host.compileTimeError);
        const qint64 line = place.captured(1).toLongLong();
        const qint64 column = place.captured(2).toLongLong();

        OpenedDialog opened(c.script);
        ScintillaControlMBS* editor = opened.editor();
        const qint64 position = editor->PositionFromScriptLocation(line, column);
        // The token is cut out by its byte length, 4 for "éé", and decoded again, so a position
        // off by even one byte fails.
        EXPECT_EQ(QString::fromUtf8(editor->Bytes().mid(position, c.token.toUtf8().size())), c.token)
            << qPrintable(host.compileTimeError);
        // Going to a place must use the same mapping and also show the reported line and
        // character, unconverted, at the end of the info bar.
        editor->GotoScriptLocation(line, column);
        EXPECT_EQ(editor->Position(), position);
        EXPECT_TRUE(
            editor->InfoBarText().endsWith(QStringLiteral("Line: %1, Char: %2").arg(line).arg(column)))
            << qPrintable(editor->InfoBarText());
    }
}

TEST(CompileErrors, PlacesOutsideTheTextClampAndInvalidBytesCountAsTheTextDecodesThem)
{
    OpenedDialog opened;
    ScintillaControlMBS* editor = opened.editor();
    // The literal is split because "c" and "d" are hex digits and would otherwise be read as part
    // of the \xFF escape. The bytes are a, b, 0xFF, c, d, a line end, x, y: 8 in all, with the
    // first line ending at 5.
    editor->AddBytes(QByteArray("ab\xFF"
                                "cd\nxy"));
    EXPECT_EQ(editor->PositionFromScriptLocation(0, 5), 0);
    EXPECT_EQ(editor->PositionFromScriptLocation(9, 1), editor->Length());
    EXPECT_EQ(editor->PositionFromScriptLocation(1, 99), editor->LineEndPosition(0));
    // "ab", a replacement character, then "cd": the fourth character is "c", the byte after 0xFF.
    EXPECT_EQ(editor->Text().left(5), QString::fromUtf8("ab\xEF\xBF\xBD"
                                                        "cd")
                                          .left(5));
    EXPECT_EQ(editor->PositionFromScriptLocation(1, 4), 3);
    // Both start at 0, which no valid place contains, so a call that leaves them unset cannot
    // pass.
    qint64 line = 0;
    qint64 column = 0;
    editor->ScriptLocationFromPosition(3, line, column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 4);
    // The end of the text is a valid place too: behind "xy" on the second line, which is character
    // 3.
    editor->ScriptLocationFromPosition(editor->Length(), line, column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 3);
}
