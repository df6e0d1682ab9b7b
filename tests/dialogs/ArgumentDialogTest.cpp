/*
 * Drives the argument dialogs with key presses, clicks and palette changes and checks what reaches
 * the record behind them. A dialog is built on a shared record, filled from it at its first
 * opening, and writes back when OK is accepted, which also sets valid and closes the window;
 * Escape, Cancel and the close box leave both alone. Rules meant for the whole table run over
 * everyDialog, while the later tests look kinds up by node text and caption. Messages and modal
 * windows go to a service object that records them, so a test queues its answer before it shows a
 * window modally.
 */
#include "DialogTestSupport.h"
#include "SelectionPixels.h"
#include "dialogs/ArgumentDialogTable.h"
#include "dialogs/PrefixStrOperationInputWindow.h"
#include "dialogs/ReplaceStrOperationInputWindow.h"
#include "dialogs/ShiftOperationInputWindow.h"
#include "dialogs/SysCallWindowOperationInputWindow.h"
#include "dialogs/TableOperationInputWindow.h"
#include "dialogs/VarAssignOperationInputWindow.h"
#include "vars/MacroTable.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string_view>

namespace {

// Every dialog of the table, each once (the two shift keywords share one dialog).
std::vector<std::unique_ptr<ArgumentDialog>>
everyDialog(std::shared_ptr<OperationDescriptor> record = nullptr)
{
    std::vector<std::unique_ptr<ArgumentDialog>> dialogs;
    QStringList seen;
    for (const ArgumentDialogKind& kind : argumentDialogKinds()) {
        // The class name is known only from a built dialog, so a duplicate is built first and then
        // destroyed at the end of its turn. Without a record each dialog gets a fresh one; a
        // record passed in is shared by them all, so an accepted OK in one dialog changes what a
        // later one reads when it opens.
        auto dialog = kind.open(record ? record : newRecord(), {std::make_shared<MacroTable>(), {}});
        const QString name = QLatin1String(dialog->spec().className);
        if (seen.contains(name))
            continue;
        seen << name;
        dialogs.push_back(std::move(dialog));
    }
    return dialogs;
}

// Light text on dark grounds, the reverse of the dialogs' fixed colours, so a control that took
// its colours from the application would stand out.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    return dark;
}

} // namespace

using ArgumentDialogFrame = DialogTest;

TEST_F(ArgumentDialogFrame, ReturnPressesOkFromAFieldAComboBoxAndTheHelpArea)
{
    // Cancel is the sharpest case: in a QDialog a focused push button normally takes Return
    // itself, yet here OK must be the one pressed.
    for (const char* focus : {"shiftAmountTextField", "inputBaseComboBox", "helpTextArea", "cancelButton"}) {
        auto edited = args(QStringLiteral("3"), QStringLiteral("h"), QStringLiteral("b"), 8);
        ShiftOperationInputWindow dialog(edited);
        open(dialog);
        dialog.shiftAmountTextField()->setText(QStringLiteral("5"));
        QTest::keyClick(dialog.control<QWidget>(focus), Qt::Key_Return);
        EXPECT_TRUE(dialog.valid) << focus;
        EXPECT_FALSE(dialog.isVisible()) << focus;
        EXPECT_EQ(edited->amount, QStringLiteral("5")) << focus;
        // An editable QComboBox by default inserts its text as a new item on Return, which would
        // make a fourth row.
        EXPECT_EQ(dialog.inputBaseComboBox()->count(), 3) << "Return adds no row to a combo box";
    }
}

TEST_F(ArgumentDialogFrame, EscapeAndTheCloseBoxLeaveValidFalseAndTheRecordUntouched)
{
    VariableTable table;
    for (int way = 0; way < 4; ++way) {
        auto edited = filledRecord(&table);
        // A copy by value, since the dialog holds the same record through the shared pointer and a
        // second pointer would show its changes too.
        const OperationDescriptor before = *edited;
        ShiftOperationInputWindow dialog(edited);
        open(dialog);
        // Three entries are changed first, so that a dialog which wrote back while closing would
        // be caught by the comparison below.
        dialog.shiftAmountTextField()->setText(QStringLiteral("7"));
        dialog.outputBaseComboBox()->setEditText(QStringLiteral("Hex"));
        dialog.truncationSizeTextField()->setText(QStringLiteral("12"));
        switch (way) {
        case 0:
            QTest::keyClick(dialog.shiftAmountTextField(), Qt::Key_Escape);
            break;
        case 1:
            QTest::keyClick(dialog.outputBaseComboBox(), Qt::Key_Escape);
            break;
        case 2:
            dialog.close();
            break;
        case 3:
            dialog.cancelButton()->click();
            break;
        }
        EXPECT_FALSE(dialog.isVisible()) << way;
        EXPECT_FALSE(dialog.valid) << way;
        expectSameSixFields(*edited, before);
    }
}

TEST_F(ArgumentDialogFrame, ReturnInTheCommandAreaIsANewLineAndADisabledOkIsNotPressed)
{
    auto command = newRecord();
    SysCallWindowOperationInputWindow sysc(command);
    open(sysc);
    QTest::keyClicks(sysc.commandTextField(), QStringLiteral("ls"));
    // In this multi-line area Return belongs to the text, so the dialog neither closes nor becomes
    // valid, unlike with the single-line field above.
    QTest::keyClick(sysc.commandTextField(), Qt::Key_Return);
    QTest::keyClicks(sysc.commandTextField(), QStringLiteral("pwd"));
    EXPECT_TRUE(sysc.isVisible());
    EXPECT_FALSE(sysc.valid);
    EXPECT_EQ(sysc.commandTextField()->toPlainText(), QStringLiteral("ls\npwd"));

    auto variable = newRecord();
    VarAssignOperationInputWindow var(variable);
    open(var);
    QTest::keyClicks(var.varNameTextField(), QStringLiteral("nodollar"));
    // The name lacks its $, so OK is disabled. Return in a line edit goes to the default button,
    // and a disabled one must do nothing: the window stays open and the name does not reach
    // inputBase.
    ASSERT_FALSE(var.okButton()->isEnabled());
    QTest::keyClick(var.varNameTextField(), Qt::Key_Return);
    EXPECT_TRUE(var.isVisible());
    EXPECT_FALSE(var.valid);
    EXPECT_TRUE(variable->inputBase.isEmpty());
}

TEST_F(ArgumentDialogFrame, EveryEntryTakesTextsLongerThanALineEditsDefaultLimit)
{
    // A line edit keeps 32767 characters unless told otherwise.
    const QString longText(40000, QLatin1Char('x'));
    for (const auto& dialog : everyDialog()) {
        open(*dialog);
        // The search also finds the line edits inside editable combo boxes, which need the longer
        // limit as well. These inner edits do not carry the control's own name, which is why the
        // failure text prints the parent's name too.
        for (QLineEdit* entry : dialog->findChildren<QLineEdit*>()) {
            entry->setText(longText);
            EXPECT_EQ(entry->text().size(), longText.size())
                << dialog->spec().className << "." << entry->objectName().toStdString() << " "
                << entry->parent()->objectName().toStdString();
        }
    }

    // A saved prefix and replacement longer than that come back whole after OK.
    auto prefix = args(QString(), longText, QString(), -1);
    PrefixStrOperationInputWindow prefixDialog(prefix);
    open(prefixDialog);
    pressOk(prefixDialog);
    EXPECT_TRUE(prefixDialog.valid);
    EXPECT_EQ(prefix->inputBase, longText);

    // The added y makes the replacement 40001 characters long and marks its end, so a cut of even
    // one character shows.
    auto replace = args(QString(), QStringLiteral("from"), longText + QStringLiteral("y"), -1);
    ReplaceStrOperationInputWindow replaceDialog(replace);
    open(replaceDialog);
    pressOk(replaceDialog);
    EXPECT_EQ(replace->outputBase, longText + QStringLiteral("y"));
}

TEST_F(ArgumentDialogFrame, OkWithoutARecordReportsTheFailureAndStaysOpenAndInvalid)
{
    // Opening without a record must not fail. The missing record matters first on OK, where the
    // NilObjectException is turned into a message naming the handler instead of leaving it, and
    // the window stays open with valid still false.
    ShiftOperationInputWindow dialog(nullptr);
    open(dialog);
    EXPECT_EQ(dialog.shiftAmountTextField()->text(), QStringLiteral("1"))
        << "no record: the laid-out texts stay";
    EXPECT_EQ(dialog.truncationSizeTextField()->text(), QStringLiteral("-1"));
    EXPECT_EQ(dialog.inputBaseComboBox()->currentText(), QStringLiteral("Decimal"));
    pressOk(dialog);
    EXPECT_FALSE(dialog.valid);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(service->messages.size(), 1);
    EXPECT_TRUE(service->messages[0].message.contains(QStringLiteral("NilObjectException")))
        << service->messages[0].message.toStdString();
    EXPECT_TRUE(service->messages[0].explanation.contains(QStringLiteral("okButton_Pressed")));
}

TEST_F(ArgumentDialogFrame, EveryControlKeepsItsLockedEdgesWhenTheWindowIsResized)
{
    // Width and height grow by different amounts, so a mix-up of the two directions cannot pass.
    const QSize grow(130, 70);
    for (auto& dialog : everyDialog()) {
        open(*dialog);
        const DialogSpec& spec = dialog->spec();
        // The expected positions below are reckoned from the design size, so a window that opened
        // at another size would make them meaningless.
        ASSERT_EQ(dialog->size(), spec.size) << spec.className;
        for (const ControlSpec& control : spec.controls)
            EXPECT_EQ(dialog->control<QWidget>(control.name)->geometry(),
                      QRect(control.left, control.top, control.width, control.height))
                << spec.className << "." << control.name << " at the design size";
        dialog->resize(spec.size + grow);
        for (const ControlSpec& control : spec.controls) {
            // Each direction is worked out by itself. With both edges locked the control
            // stretches: 100 wide becomes 230. With just the right edge locked it keeps its width
            // and moves 130 to the right. With the left edge alone, or neither, it stays where it
            // was laid out. Top and bottom follow the same rule with 70.
            QRect expected(control.left, control.top, control.width, control.height);
            const bool left = control.locks.testFlag(AnchorLayout::LockLeft);
            const bool right = control.locks.testFlag(AnchorLayout::LockRight);
            const bool top = control.locks.testFlag(AnchorLayout::LockTop);
            const bool bottom = control.locks.testFlag(AnchorLayout::LockBottom);
            if (left && right)
                expected.setWidth(expected.width() + grow.width());
            else if (right)
                expected.translate(grow.width(), 0);
            if (top && bottom)
                expected.setHeight(expected.height() + grow.height());
            else if (bottom)
                expected.translate(0, grow.height());
            EXPECT_EQ(dialog->control<QWidget>(control.name)->geometry(), expected)
                << spec.className << "." << control.name;
        }
    }
}

TEST_F(ArgumentDialogFrame, WindowAttributesFollowTheTable)
{
    for (auto& dialog : everyDialog()) {
        const DialogSpec& spec = dialog->spec();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(spec.title));
        // The size limits are the same for each dialog and do not come from its spec, unlike the
        // title.
        EXPECT_EQ(dialog->minimumSize(), QSize(64, 64)) << spec.className;
        EXPECT_EQ(dialog->maximumSize(), QSize(32000, 32000)) << spec.className;
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << spec.className;
        EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint)) << spec.className;
        EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << spec.className;
        // Being the default button is what lets Return in another control press OK.
        EXPECT_TRUE(dialog->okButton()->isDefault()) << spec.className;
        EXPECT_EQ(dialog->okButton()->text(), QStringLiteral("OK"));
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        EXPECT_FALSE(dialog->valid);
    }
}

TEST_F(ArgumentDialogFrame, TheOpeningHookRunsOnceHoweverOftenTheWindowIsShown)
{
    auto edited = args(QStringLiteral("3"), QStringLiteral("h"), QStringLiteral("b"), 8);
    ShiftOperationInputWindow dialog(edited);
    // Construction only lays the controls out: the record's 3 is not yet in the field and the
    // combo box has no rows. Both arrive with the first opening.
    EXPECT_FALSE(dialog.hasOpened());
    EXPECT_EQ(dialog.shiftAmountTextField()->text(), QStringLiteral("1")) << "as laid out before opening";
    EXPECT_EQ(dialog.inputBaseComboBox()->count(), 0);
    open(dialog);
    // This text differs from both the laid-out 1 and the record's 3, so it shows whether the hook
    // ran again. A second run would put the 3 back and could double the three rows.
    dialog.shiftAmountTextField()->setText(QStringLiteral("typed"));
    dialog.hide();
    dialog.show();
    // The hook can also be reached without a show event, and this direct call must find the work
    // already done.
    dialog.ensureOpened();
    EXPECT_EQ(dialog.inputBaseComboBox()->count(), 3) << "the rows are added once";
    EXPECT_EQ(dialog.shiftAmountTextField()->text(), QStringLiteral("typed"))
        << "a second show refills nothing";
}

TEST_F(ArgumentDialogFrame, FieldsStayWhiteAndLabelsBlackWhenTheAppearanceTurnsDark)
{
    // The palette belongs to the whole application, so it is kept here and put back at the end;
    // otherwise later tests would run in the dark one.
    const QPalette before = QApplication::palette();
    auto dialogs = everyDialog();
    // These dialogs are open before the change, so they must hold their colours against a palette
    // that arrives while they are visible.
    for (auto& dialog : dialogs) {
        open(*dialog);
        for (const ControlSpec& control : dialog->spec().controls) {
            if (control.kind == ControlKind::Label) {
                EXPECT_EQ(dialog->control<QLabel>(control.name)->palette().color(QPalette::WindowText),
                          ArgumentDialog::kFieldText)
                    << control.name << " in the light appearance";
            }
        }
    }
    QApplication::setPalette(darkPalette());
    // The application delivers a palette change to its windows as posted events.
    QCoreApplication::sendPostedEvents();
    for (auto& dialog : dialogs) {
        for (const ControlSpec& control : dialog->spec().controls) {
            const QPalette palette = dialog->control<QWidget>(control.name)->palette();
            switch (control.kind) {
            case ControlKind::TextField:
            case ControlKind::HelpArea:
            case ControlKind::EditArea:
                EXPECT_EQ(palette.color(QPalette::Base), ArgumentDialog::kFieldBackground) << control.name;
                EXPECT_EQ(palette.color(QPalette::Text), ArgumentDialog::kFieldText) << control.name;
                break;
            case ControlKind::Label:
                EXPECT_EQ(palette.color(QPalette::WindowText), ArgumentDialog::kFieldText) << control.name;
                break;
            default:
                break;
            }
        }
    }
    // This one is made while the application is already dark and is never shown, so the fixed
    // colours must be set by the constructor and not wait for the opening.
    ShiftOperationInputWindow openedDark(newRecord());
    EXPECT_EQ(openedDark.truncationSizeTextField()->palette().color(QPalette::Base),
              ArgumentDialog::kFieldBackground);
    EXPECT_EQ(openedDark.Label1()->palette().color(QPalette::WindowText), ArgumentDialog::kFieldText);
    // Going back to the first palette is a change as well, and the label must keep its colour
    // through it.
    QApplication::setPalette(before);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(openedDark.Label1()->palette().color(QPalette::WindowText), ArgumentDialog::kFieldText);
}

TEST_F(ArgumentDialogFrame, AnAreaDrawsItsSelectionOnlyWhileItHasTheFocus)
{
    for (auto& dialog : everyDialog()) {
        open(*dialog);
        dialog->activateWindow();
        // A widget has the focus only while its window is active, and activation is granted by the
        // window system some time later, hence the wait before any focus check.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get())) << dialog->spec().className;
        for (const ControlSpec& control : dialog->spec().controls) {
            if (control.kind != ControlKind::HelpArea && control.kind != ControlKind::EditArea)
                continue;
            const std::string where = std::string(dialog->spec().className) + "." + control.name;
            auto* area = dialog->control<QPlainTextEdit>(control.name);
            // An empty area has nothing to select, and the count of drawn pixels would be zero
            // even with the focus.
            if (area->document()->isEmpty())
                area->setPlainText(QStringLiteral("echo selected text"));
            area->setFocus(Qt::MouseFocusReason);
            area->selectAll();
            ASSERT_TRUE(area->hasFocus()) << where;
            EXPECT_GT(drawnSelectionPixels(area), 0) << where << ": drawn while focused";

            // The focus moves to a button in the same window, so the window stays active and the
            // loss of focus is the one thing that changes. The cursor must keep its selection,
            // because the next step expects it to be drawn again without a new selectAll.
            dialog->okButton()->setFocus(Qt::TabFocusReason);
            ASSERT_FALSE(area->hasFocus()) << where;
            EXPECT_EQ(drawnSelectionPixels(area), 0) << where << ": hidden without the focus";
            EXPECT_TRUE(area->textCursor().hasSelection()) << where << ": hidden, not dropped";

            area->setFocus(Qt::TabFocusReason);
            EXPECT_GT(drawnSelectionPixels(area), 0) << where << ": drawn again with the focus back";
        }
    }
}

TEST_F(ArgumentDialogFrame, TabOrderFollowsTheTabIndexNotTheOrderOfCreation)
{
    TableOperationInputWindow dialog(newRecord());
    open(dialog);
    QStringList chain;
    QWidget* widget = dialog.colHeaderTextField();
    for (int i = 0; i < 6; ++i) {
        chain << widget->objectName();
        widget = widget->nextInFocusChain();
        // The focus chain is a ring through the window's widgets, including those that Tab passes
        // over, such as labels. Skipping the NoFocus ones leaves the real Tab stops, and the loop
        // ends because the ring contains the field it started from.
        while (widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(chain, (QStringList{"colHeaderTextField", "helpTextArea", "okButton", "cancelButton",
                                  "colArgTextField", "tableNameTextField"}));
}

TEST_F(ArgumentDialogFrame, ControlLookupNamesAMissingControlOrAWrongKind)
{
    ShiftOperationInputWindow dialog(newRecord());
    // Two different mistakes get two different exceptions: a name that no control has, and a name
    // whose control is not of the requested type. The last line asks for the same button with its
    // right type.
    EXPECT_THROW(dialog.control<QWidget>("noSuchControl"), NilObjectException);
    EXPECT_THROW(dialog.control<QLineEdit>("okButton"), IllegalCastException);
    EXPECT_NO_THROW(dialog.control<QPushButton>("okButton"));
}

TEST_F(ArgumentDialogFrame, ShowModalAndTheNonBlockingShowReportValidThroughTheModalService)
{
    auto edited = newRecord();
    ShiftOperationInputWindow accepted(edited);
    // The answer is queued first because ShowModal returns only once the window is done; the
    // service runs it on the shown window in place of a user. The cast is unchecked, so the order
    // of the answers must match the order of the windows.
    service->modalAnswers.push_back([](QWidget* shown) {
        auto* dialog = static_cast<ShiftOperationInputWindow*>(shown);
        dialog->shiftAmountTextField()->setText(QStringLiteral("4"));
        dialog->okButton()->click();
    });
    EXPECT_TRUE(accepted.ShowModal());
    EXPECT_EQ(edited->amount, QStringLiteral("4"));

    // The second dialog works on the same record, which now holds 4, so a dismissal that wrote
    // anything back would show there.
    ShiftOperationInputWindow dismissed(edited);
    service->modalAnswers.push_back([](QWidget* shown) { static_cast<ArgumentDialog*>(shown)->close(); });
    // An optional tells a callback that was never called from one that reported false. The
    // callback must have run by the time showModalAsync returns, as it is checked at once.
    std::optional<bool> reported;
    dismissed.showModalAsync([&](bool valid) { reported = valid; });
    ASSERT_TRUE(reported.has_value());
    EXPECT_FALSE(*reported);
    EXPECT_EQ(edited->amount, QStringLiteral("4"));
    ASSERT_EQ(service->modalWindows.size(), 2);
    EXPECT_EQ(service->modalWindows[1].title, QStringLiteral("Shift Operation Arguments"));
}

TEST_F(ArgumentDialogFrame, OkRefusesATextThatASavedAnalysisCannotStoreAndSaysWhere)
{
    // Pasted from a log with colour codes, say: the node would take it, and no save of the
    // analysis would succeed from then on.
    struct Case
    {
        const char* name;
        QString bad;
    } cases[] = {
        {"an escape", QStringLiteral("\x1b")},
        {"a control character", QString(QChar(0x01))},
        {"half a surrogate pair", QString(QChar(0xD83D))},
        {"U+FFFF", QString(QChar(0xFFFF))},
    };
    for (const Case& c : cases) {
        // No commas: the table dialog refuses those first.
        for (auto& dialog : everyDialog(args(QStringLiteral("amount"), QStringLiteral("input"),
                                             QStringLiteral("output"), 42, QStringLiteral("format")))) {
            open(*dialog);
            // Taken anew for each dialog, because they share one record and the accepted OK that
            // ends a dialog's turn may have rewritten it.
            const OperationDescriptor before = *dialog->operationDesc;
            QList<QWidget*> entries;
            // Gathers what a user can type into. Hidden controls are left out, and so are labels,
            // buttons and the help area.
            for (const ControlSpec& control : dialog->spec().controls)
                if ((control.kind == ControlKind::TextField || control.kind == ControlKind::ComboBox ||
                     control.kind == ControlKind::EditArea) &&
                    !(control.flags & HiddenControl))
                    entries.append(dialog->control<QWidget>(control.name));
            for (QWidget* entry : entries) {
                const std::string where = std::string(c.name) + " in " + dialog->spec().className + "." +
                                          entry->objectName().toStdString();
                // The bad character stands third and the message counts from one, hence the 3
                // below. The y after it keeps the half surrogate pair unpaired, and the $ in front
                // suits the variable dialog, whose OK is disabled for a name such as "nodollar".
                const QString typed = QStringLiteral("$x") + c.bad + QStringLiteral("y");
                // The old text is put back after each round, so one entry at a time is bad and the
                // message can be about no other.
                QString kept;
                if (auto* line = qobject_cast<QLineEdit*>(entry)) {
                    kept = line->text();
                    line->setText(typed);
                } else if (auto* box = qobject_cast<QComboBox*>(entry)) {
                    kept = box->currentText();
                    box->setEditText(typed);
                } else if (auto* area = qobject_cast<QPlainTextEdit*>(entry)) {
                    kept = area->toPlainText();
                    area->setPlainText(typed);
                }
                // Cleared so that the size check counts the messages of this press alone.
                service->messages.clear();
                pressOk(*dialog);
                EXPECT_FALSE(dialog->valid) << where;
                // A refusal must leave the window open; the loop also relies on this, as it goes
                // on to the next entry in the same dialog.
                EXPECT_TRUE(dialog->isVisible()) << where;
                ASSERT_EQ(service->messages.size(), 1) << where;
                EXPECT_EQ(service->messages[0].message, ArgumentDialog::unsavableTextMessage(c.bad.at(0), 3))
                    << where;
                expectSameSixFields(*dialog->operationDesc, before);
                // Put back, the entry no longer stands in the way.
                if (auto* line = qobject_cast<QLineEdit*>(entry))
                    line->setText(kept);
                else if (auto* box = qobject_cast<QComboBox*>(entry))
                    box->setEditText(kept);
                else if (auto* area = qobject_cast<QPlainTextEdit*>(entry))
                    area->setPlainText(kept);
            }
            // With the first texts back in place the same dialog must accept OK without a message,
            // which shows that the refusals came from the bad character and left nothing behind.
            service->messages.clear();
            pressOk(*dialog);
            EXPECT_TRUE(service->messages.isEmpty()) << dialog->spec().className;
        }
    }
    // The checks above build the expected text with the function under test, so its wording is
    // pinned here once as a literal: the code has four lower-case hex digits, 0x1B giving U+001b.
    EXPECT_EQ(ArgumentDialog::unsavableTextMessage(QChar(0x1B), 3),
              QStringLiteral("This entry holds the character U+001b at position 3, which a saved analysis "
                             "cannot store. Remove it, then press OK again."));
}

TEST(ArgumentDialogTable, NodeTextsFindTheirDialogByKeywordIgnoringCase)
{
    struct Case
    {
        const char* nodeText;
        const char* dialog; // nullptr: no argument dialog
    };
    // The text's beginning decides: RSFT is found despite its capitals, and what the brackets
    // hold, even an escaped comma, plays no part. A capture group is known by its $ and has no
    // keyword with brackets. Texts without an argument dialog, the empty one included, give a null
    // pointer and not an exception.
    const Case cases[] = {
        {"lsft(1,d,d,-1)", "ShiftOperationInputWindow"},
        {"RSFT(2,h,h,8)", "ShiftOperationInputWindow"},
        {"and(&hF,d,d,-1)", "AndOperationInputWindow"},
        {"or(1,d,d,-1)", "OrOperationInputWindow"},
        {"matheq($x*2,d,f,#.##)", "MathOperationInputWindow"},
        {"if(^a,,,-1)", "ConditionalOperationInputWindow"},
        {"prfx(,x,,-1)", "PrefixStrOperationInputWindow"},
        {"pofx(,x,,-1)", "PstfixStrOperationInputWindow"},
        {"repl(,a,b,-1)", "ReplaceStrOperationInputWindow"},
        {"ins(3,\\,,Right,-1)", "InsertStrOperationInputWindow"},
        {"sub(2,4,Right,-1)", "SubStrOperationInputWindow"},
        {"var(,$v,,-1)", "VarAssignOperationInputWindow"},
        {"table(t,a;b,$1;$2,-1)", "TableOperationInputWindow"},
        {"report(r,byLines::no_auto,no,-1)", "reportOperationInputWindow"},
        {"sysc(ls,,,-1)", "SysCallWindowOperationInputWindow"},
        {"linew(1,-1,,-1)", "LineWindowOperationInputWindow"},
        {"linep(3,,,-1)", "LinePWindowOperationInputWindow"},
        {"anchw(a,b,,-1)", "AnchorWindowOperationInputWindow"},
        {"macro(tidy,,,-1)", "MacroOperationInputWindow"},
        {"$1 - (\\d+)", "EditMappingArgInputWindow"},
        {"d2h", nullptr},
        {"low", nullptr},
        {"ignore(errors,,,-1)", nullptr},
        {"", nullptr},
    };
    // This test does not use the fixture, so it sets up its own modal service for the dialogs it
    // builds.
    ScopedModalService service;
    for (const Case& c : cases) {
        const ArgumentDialogKind* kind = argumentDialogKindFor(QString::fromUtf8(c.nodeText));
        if (!c.dialog) {
            EXPECT_EQ(kind, nullptr) << c.nodeText;
            continue;
        }
        ASSERT_NE(kind, nullptr) << c.nodeText;
        auto dialog = kind->open(newRecord(), {});
        EXPECT_STREQ(dialog->spec().className, c.dialog) << c.nodeText;
    }
}

TEST_F(ArgumentDialogFrame, OpensInItsFirstEntryEvenWhenTheHelpComesEarlierInTheTabOrder)
{
    SysCallWindowOperationInputWindow sysc(newRecord());
    open(sysc);
    sysc.activateWindow();
    // focusWidget names the child that has or would get the focus in its window, so unlike
    // hasFocus it needs no wait for the window to become active.
    EXPECT_EQ(sysc.focusWidget(), sysc.commandTextField());
    TableOperationInputWindow table(newRecord());
    open(table);
    EXPECT_EQ(table.focusWidget(), table.colHeaderTextField());
}

TEST_F(ArgumentDialogFrame, TheTableTiesEachKindToOneCaptionOneKeywordAndItsDialog)
{
    QStringList captions;
    for (const ArgumentDialogKind& kind : actionKinds()) {
        SCOPED_TRACE(kind.keyword);
        ASSERT_TRUE(kind.caption);
        // Compared in lower case, so two captions that differ only in capitals count as
        // duplicates.
        const QString caption = QString::fromUtf8(kind.caption).toLower();
        EXPECT_FALSE(captions.contains(caption));
        captions.append(caption);
        // The addresses are compared: the lookup must return the table's own entry and not an
        // equal copy, which is also why the loop takes each kind by reference.
        EXPECT_EQ(actionKindForCaption(QString::fromUtf8(kind.caption)), &kind);

        // A node of the kind, written as the editor writes it, is of that kind and of no other.
        auto sample = args(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("d"));
        const QString text =
            kind.form == NodeForm::CaptureGroup ? QStringLiteral("$3 - (a)") : nodeTextFor(kind, *sample);
        // Counts the kinds that would accept this text, by the whole text or by its beginning as
        // each entry says. The sum must be 1: a prefix keyword that also began another kind's text
        // would make it 2, and the result would then depend on the order of the table.
        int matching = 0;
        for (const ArgumentDialogKind& other : actionKinds()) {
            const bool match = other.match == NodeMatch::WholeText
                                   ? text.compare(QLatin1String(other.keyword), Qt::CaseInsensitive) == 0
                                   : text.startsWith(QLatin1String(other.keyword), Qt::CaseInsensitive);
            matching += match ? 1 : 0;
        }
        EXPECT_EQ(matching, 1) << text.toStdString();
        EXPECT_EQ(actionKindForNodeText(text), &kind);
        EXPECT_EQ(actionKindForNodeText(text.toUpper()), &kind);

        // Kinds with arguments are edited; an edit needs a dialog.
        if (kind.editable) {
            EXPECT_TRUE(kind.open || kind.run || kind.form == NodeForm::Colour);
        }
        // Compared by address again, so argumentDialogKinds must offer the very entries of
        // actionKinds. A kind is listed there exactly when it has an open function.
        const bool onTheFrame = std::find_if(argumentDialogKinds().begin(), argumentDialogKinds().end(),
                                             [&](const ArgumentDialogKind& k) { return &k == &kind; }) !=
                                argumentDialogKinds().end();
        EXPECT_EQ(onTheFrame, kind.open != nullptr);
    }
    // A capture group's caption carries its number and pattern, yet it leads to the same entry as
    // the bare $.
    EXPECT_EQ(actionKindForCaption(u"$5 - (x)"), actionKindForCaption(u"$"));
    EXPECT_EQ(actionKindForCaption(u"Substr")->keyword, std::string_view("sub"));
    EXPECT_EQ(actionKindForCaption(u"no such item"), nullptr);
    // Extra characters spoil these: neither a trailing 2 nor an argument list behind d2h is taken
    // as part of a known node.
    EXPECT_EQ(actionKindForNodeText(u"F-Color2"), nullptr);
    EXPECT_EQ(actionKindForNodeText(u"d2h(x)"), nullptr);
}

TEST_F(ArgumentDialogFrame, TheScriptKindOpensTheScriptEditor)
{
    const ArgumentDialogKind* script = actionKindForCaption(u"Script");
    ASSERT_TRUE(script);
    auto edited = newRecord();
    // The answer finds the editor's controls by object name, so renaming one there would leave
    // findChild with a null pointer here.
    service->modalAnswers.push_back([](QWidget* window) {
        window->findChild<QLineEdit*>(QStringLiteral("xojoScriptNameTextField"))
            ->setText(QStringLiteral("tidy"));
        window->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    EXPECT_TRUE(showArgumentDialog(*script, edited, {}));
    EXPECT_EQ(edited->amount, QStringLiteral("tidy"));
    // The script's name is kept in amount and is the sole argument written, without the further
    // places that other kinds have.
    EXPECT_EQ(nodeTextFor(*script, *edited), QStringLiteral("script(tidy)"));
    // Another name is typed before Cancel, so the amount staying at "tidy" shows that the edit was
    // dropped and not merely that nothing had changed.
    service->modalAnswers.push_back([](QWidget* window) {
        window->findChild<QLineEdit*>(QStringLiteral("xojoScriptNameTextField"))
            ->setText(QStringLiteral("other"));
        window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    EXPECT_FALSE(showArgumentDialog(*script, edited, {}));
    EXPECT_EQ(edited->amount, QStringLiteral("tidy"));
    ASSERT_EQ(service->modalWindows.size(), 2);
    EXPECT_EQ(service->modalWindows[0].title, QStringLiteral("Xojo Script Operation Arguments"));
}
