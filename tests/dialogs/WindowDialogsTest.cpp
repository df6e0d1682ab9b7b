/*
 * Checks the dialogs that describe a window of lines: by start and end line, by a system command,
 * by two anchor patterns or by a number of extra lines. Each test opens a dialog on a filled
 * record, types into it, presses OK and compares the record, where the first input is kept in
 * amount and a second one, if there is one, in inputBase. Texts are stored as typed, without
 * checking numbers, patterns or their order. The one default is an empty end line, stored as "-1".
 */
#include "DialogTestSupport.h"
#include "dialogs/AnchorWindowOperationInputWindow.h"
#include "dialogs/LinePWindowOperationInputWindow.h"
#include "dialogs/LineWindowOperationInputWindow.h"
#include "dialogs/SysCallWindowOperationInputWindow.h"

using WindowDialogs = DialogTest;

// The two fields differ on purpose: an empty start stays empty, while an empty end becomes "-1".
TEST_F(WindowDialogs, LineWindowStoresTheStartAsTypedAndAnEmptyEndAsMinusOne)
{
    struct Case
    {
        const char *start, *end, *storedEnd;
    };
    // Nothing is parsed: "x", "1.5" and an end of 200 before a start of 300 are all stored. A
    // single blank is not empty, so it does not turn into "-1".
    const Case cases[] = {
        {"", "", "-1"},  {"100", "", "-1"}, {"100", "200", "200"}, {"100", "-1", "-1"},
        {"9", " ", " "}, {"x", "y", "y"},   {"300", "200", "200"}, {"1.5", "-7", "-7"},
    };
    VariableTable table;
    for (const Case& c : cases) {
        auto edited = filledRecord(&table);
        LineWindowOperationInputWindow dialog(edited);
        open(dialog);
        // The record starts with texts that are no numbers, and they must be shown as they are.
        EXPECT_EQ(dialog.startLineNumTextField()->text(), QStringLiteral("amount, kept"));
        EXPECT_EQ(dialog.endLineNumTextField()->text(), QStringLiteral("input, kept"));
        dialog.startLineNumTextField()->setText(QString::fromUtf8(c.start));
        dialog.endLineNumTextField()->setText(QString::fromUtf8(c.end));
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(edited->amount, QString::fromUtf8(c.start));
        EXPECT_EQ(edited->inputBase, QString::fromUtf8(c.storedEnd)) << '"' << c.end << '"';
        EXPECT_EQ(edited->outputBase, QStringLiteral("output"));
        EXPECT_EQ(edited->truncationSize, 42);
    }
    // Once stored, the default is an ordinary text: it appears as "-1" on reopening, and another
    // OK leaves the record the same.
    auto reopened = args(QStringLiteral("100"), QStringLiteral("-1"), QString());
    LineWindowOperationInputWindow dialog(reopened);
    open(dialog);
    EXPECT_EQ(dialog.endLineNumTextField()->text(), QStringLiteral("-1"))
        << "a stored -1 is shown, not emptied";
    pressOk(dialog);
    EXPECT_EQ(reopened->getAsString(), QStringLiteral("100,-1,,-1"));
}

// The command is edited in a multi-line text area, so line breaks are part of the value and must
// reach the record along with commas and quotes. $FILE is stored as written; the dialog does not
// replace it.
TEST_F(WindowDialogs, SystemCallKeepsTheCommandWithItsLineBreaksCommasAndFilePlaceholder)
{
    // The first entry is a null string. It compares equal to the empty text the area returns, so
    // it needs no case of its own.
    const QString commands[] = {QString(), QStringLiteral("grep “x” $FILE | grep -v y, z"),
                                QStringLiteral("  ls -l\npwd\n"), QStringLiteral("echo \\")};
    VariableTable table;
    for (const QString& command : commands) {
        auto edited = filledRecord(&table);
        edited->amount = command;
        SysCallWindowOperationInputWindow dialog(edited);
        open(dialog);
        EXPECT_EQ(dialog.commandTextField()->toPlainText(), command);
        EXPECT_FALSE(dialog.commandTextField()->isReadOnly());
        // Appends to the old command, so its end is tested as well: after "pwd\n" the text holds
        // two line breaks in a row, and neither may be dropped.
        dialog.commandTextField()->setPlainText(command + QStringLiteral("\n$FILE, again"));
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(edited->amount, command + QStringLiteral("\n$FILE, again"));
        EXPECT_EQ(edited->inputBase, QStringLiteral("input, kept"));
        EXPECT_EQ(edited->varTable, &table);
        expectSurvivesTextForm(*edited);
    }
}

// Confirms without typing, so any difference in the record comes from the dialog itself.
TEST_F(WindowDialogs, SystemCallKeepsTheNoBreakSpacesOfTheCommand)
{
    // A text area's plain text turns no-break spaces into spaces: OK alone changed the command.
    const QString command = QStringLiteral("grep '15\u00a0ms' $FILE\nwc -l");
    auto edited = args(command, QString(), QString(), -1);
    SysCallWindowOperationInputWindow dialog(edited);
    open(dialog);
    pressOk(dialog);
    EXPECT_TRUE(dialog.valid);
    // Compares the record and not the text area, whose toPlainText would give a plain space here.
    // With that space stored, the grep pattern would no longer match the same lines.
    EXPECT_EQ(edited->amount, command);
}

// Commas are allowed here, unlike in the table dialog's lists, because a pattern may need them, as
// in "\d{1,3}".
TEST_F(WindowDialogs, AnchorWindowKeepsBothPatternsAsTypedCommasIncluded)
{
    struct Case
    {
        const char *start, *end;
    };
    // " (a" has an unclosed group and is still accepted, and both patterns may be empty. The last
    // pair puts backslashes at the end of one field and before a comma, where the comma-separated
    // text form could confuse them with its own separators.
    const Case cases[] = {{"", ""}, {"^start, here", "^end,\\d{1,3}"}, {" (a", ""}, {"a\\", "b\\,c"}};
    for (const Case& c : cases) {
        auto edited = args(QStringLiteral("old start"), QStringLiteral("old end"), QStringLiteral("keep"), 5);
        AnchorWindowOperationInputWindow dialog(edited);
        open(dialog);
        EXPECT_EQ(dialog.startLineRegexTextField()->text(), QStringLiteral("old start"));
        EXPECT_EQ(dialog.endLineRegexTextField()->text(), QStringLiteral("old end"));
        dialog.startLineRegexTextField()->setText(QString::fromUtf8(c.start));
        dialog.endLineRegexTextField()->setText(QString::fromUtf8(c.end));
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(edited->amount, QString::fromUtf8(c.start));
        EXPECT_EQ(edited->inputBase, QString::fromUtf8(c.end));
        EXPECT_EQ(edited->outputBase, QStringLiteral("keep"));
        EXPECT_EQ(edited->truncationSize, 5);
        expectSurvivesTextForm(*edited);
    }
}

// The single field goes to amount. An empty text stays empty, with no default like the one for the
// end line, and "a,b" is stored although it is no number.
TEST_F(WindowDialogs, ExtraLinesKeepsTheNumberAsTyped)
{
    for (const char* typed : {"", "5", "-3", "1.5", " 2 ", "a,b"}) {
        auto edited = args(QStringLiteral("7"), QStringLiteral("in"), QStringLiteral("out"), 9);
        LinePWindowOperationInputWindow dialog(edited);
        open(dialog);
        EXPECT_EQ(dialog.numExtraLinesTextField()->text(), QStringLiteral("7"));
        dialog.numExtraLinesTextField()->setText(QString::fromUtf8(typed));
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(edited->amount, QString::fromUtf8(typed));
        EXPECT_EQ(edited->inputBase, QStringLiteral("in"));
        EXPECT_EQ(edited->truncationSize, 9);
        expectSurvivesTextForm(*edited);
    }
    LinePWindowOperationInputWindow help(newRecord());
    EXPECT_TRUE(help.helpTextArea()->toPlainText().startsWith(
        QStringLiteral("Enter the regex parameters for the anchor window operation")));
}

// A missing record must not fail in the constructor. The error appears on opening, as one message
// through the service, and the fields stay empty.
TEST_F(WindowDialogs, WindowDialogsWithoutARecordReportTheFailureWhenOpened)
{
    LineWindowOperationInputWindow line(nullptr);
    open(line);
    ASSERT_EQ(service->messages.size(), 1);
    // Looks only for the exception's name, so the wording around it can change without breaking
    // the test.
    EXPECT_TRUE(service->messages[0].message.contains(QStringLiteral("NilObjectException")));
    EXPECT_TRUE(line.startLineNumTextField()->text().isEmpty());
}
