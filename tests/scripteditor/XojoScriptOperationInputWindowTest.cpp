/*
 * Works the script dialog as a user would, with clicks, keys and menu items, and checks what the
 * operation record holds afterwards. A record's amount and inputBase go into the name field and
 * the editor when the dialog opens, and come back only through OK, which also sets valid. Where
 * the modal run matters, a ScopedModalService is installed first: its onShowModal callback plays
 * the user while ShowModal runs, and the checks after ShowModal see the outcome. Other tests cover
 * the shared menu bar, the help windows, the layout and the editor's setup and events.
 */
#include "EditorTestSupport.h"

#include "app/widgets/HtmlExperiment.h"
#include "platform/Exceptions.h"
#include "platform/SpecialFolder.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/TestModalService.h"
#include "scripteditor/XojoScriptMenuBar.h"
#include "vars/XojoActionScriptBase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Mixes a CR LF, bare line feeds, an empty line and doubled quotes, and has no line break at its
// end. Any tidying of line ends or trimming on the way through the dialog would therefore show in
// an exact comparison.
const QString kSource = QStringLiteral("Dim a, b As String = \"x, \"\"y\"\"\"\r\nPrint a + b\n\n' end");

// Looks through the application's top-level windows, as the help windows are not reached through
// the dialog. Hidden ones are skipped, since a closed window can exist for a while before it is
// deleted. The pointers are not owned and should not be used after closeHelpWindows.
std::vector<HtmlExperiment*> helpWindows()
{
    std::vector<HtmlExperiment*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<HtmlExperiment*>(widget); help && help->isVisible())
            windows.push_back(help);
    }
    return windows;
}

// Tests that count help windows call this at their start and end, so that a window left by one
// test is not counted by another. The loop runs over a copied list, so closing a window does not
// disturb it.
void closeHelpWindows()
{
    for (HtmlExperiment* help : helpWindows())
        help->close();
    // Deferred deletions normally wait for the event loop, and processEvents does not deliver
    // them, so they are sent explicitly, to all receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The name has blanks at both ends and a comma, so trimming it or splitting it would be noticed.
// The dialog holds the caller's own record, not a copy, and valid stays false until OK.
TEST(XojoScriptOperationInputWindow, OpensOnTheRecordsNameAndExactSource)
{
    OpenedDialog opened(kSource, QStringLiteral("  two, names "));
    EXPECT_EQ(opened.dialog->windowTitle(), QStringLiteral("Xojo Script Operation Arguments"));
    EXPECT_EQ(opened.dialog->xojoScriptNameTextField()->text(), QStringLiteral("  two, names "));
    EXPECT_EQ(opened.editor()->Text(), kSource);
    EXPECT_EQ(opened.editor()->Position(), opened.editor()->Length()) << "the caret stands after the source";
    EXPECT_FALSE(opened.dialog->valid);
    EXPECT_EQ(opened.dialog->operationDesc, opened.record);
}

TEST(XojoScriptOperationInputWindow, OkWritesNameAndSourceIntoTheSameRecordAndNothingElse)
{
    OpenedDialog opened(kSource, QStringLiteral("old"));
    // These three fields are not the dialog's business. They get recognisable values so that an OK
    // which reset or replaced the whole record would be caught.
    opened.record->outputBase = QStringLiteral("keep1");
    opened.record->outputFormat = QStringLiteral("keep2");
    opened.record->truncationSize = 7;
    OperationDescriptor* const same = opened.record.get();

    opened.dialog->xojoScriptNameTextField()->setText(QStringLiteral(" new name "));
    // The dialog opens with the caret after the source, so it has to be moved for the new line to
    // land in front.
    opened.editor()->setPosition(0);
    opened.editor()->AddText(QStringLiteral("// added\n"));
    opened.dialog->okButton()->click();

    EXPECT_TRUE(opened.dialog->valid);
    EXPECT_EQ(opened.dialog->operationDesc.get(), same);
    EXPECT_EQ(opened.record->amount, QStringLiteral(" new name "));
    EXPECT_EQ(opened.record->inputBase, QStringLiteral("// added\n") + kSource);
    EXPECT_EQ(opened.record->outputBase, QStringLiteral("keep1"));
    EXPECT_EQ(opened.record->outputFormat, QStringLiteral("keep2"));
    EXPECT_EQ(opened.record->truncationSize, 7);
    // The node text puts the name between the brackets as it is, blanks included.
    EXPECT_EQ(XojoScriptOperationInputWindow::scriptNodeText(*opened.record),
              QStringLiteral("script( new name )"));
}

// A user who changes nothing must not change the record either: the mixed line ends of the source
// have to survive the way into the editor and back.
TEST(XojoScriptOperationInputWindow, OkWithoutChangesWritesTheSameTextBack)
{
    OpenedDialog opened(kSource, QStringLiteral("n"));
    opened.dialog->okButton()->click();
    EXPECT_TRUE(opened.dialog->valid);
    EXPECT_EQ(opened.record->inputBase, kSource);
    EXPECT_EQ(opened.record->amount, QStringLiteral("n"));
}

// The stored script goes into the editor as an edit of its own: Undo takes out what was typed,
// then the script itself, Redo puts it back, and OK stores what the editor then holds.
TEST(XojoScriptOperationInputWindow, LoadingTheStoredScriptIsAnUndoableEdit)
{
    using Base = QsciScintillaBase;
    struct Case
    {
        bool ok;
        QString stored; // the record's source afterwards
    };
    // The callback leaves the editor empty in both cases. OK then stores that empty text, while
    // Cancel leaves the original source in the record.
    const Case cases[] = {{true, QString()}, {false, kSource}};
    for (const Case& c : cases) {
        ScopedModalService service;
        OpenedDialog opened(kSource, QStringLiteral("n"));
        ScintillaControlMBS* editor = opened.editor();
        // Runs inside ShowModal, while the dialog is open. A failed ASSERT returns from this
        // lambda only, so the checks after ShowModal still run.
        service->onShowModal = [&](QWidget*) {
            // The items of the Edit menu act on the control that has the focus, so the editor
            // needs it, in an active window, before they are triggered.
            editor->setFocus();
            QApplication::setActiveWindow(opened.dialog.get());
            QTest::keyClicks(editor, QStringLiteral("x"));
            ASSERT_EQ(editor->Text(), kSource + QStringLiteral("x"));
            opened.dialog->EditUndo()->trigger();
            EXPECT_EQ(editor->Text(), kSource) << "the typing is undone first";
            opened.dialog->EditUndo()->trigger();
            EXPECT_EQ(editor->Text(), QString()) << "then the loading of the script";
            // Two steps are the whole history, the typed x and the loading, so nothing may be left
            // to undo.
            EXPECT_EQ(editor->SendScintilla(Base::SCI_CANUNDO), 0);
            editor->SendScintilla(Base::SCI_REDO);
            EXPECT_EQ(editor->Text(), kSource);
            // The redo has put the script back, and the key now has to undo the loading just as
            // the menu item did.
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(editor->Text(), QString());
            (c.ok ? opened.dialog->okButton() : opened.dialog->cancelButton())->click();
        };
        opened.dialog->ShowModal();
        EXPECT_EQ(opened.dialog->valid, c.ok);
        EXPECT_EQ(opened.record->inputBase, c.stored) << (c.ok ? "OK" : "Cancel");
        EXPECT_EQ(opened.record->amount, QStringLiteral("n"));
    }
}

TEST(XojoScriptOperationInputWindow, ALongNameAndAMegabyteOfSourceComeBackWhole)
{
    // Longer than a line edit keeps by default (32767 characters).
    const QString name(40000, QLatin1Char('n'));
    // One repetition is 232 UTF-16 units long, so 4500 of them make 1,044,000. Each has a string
    // that is never closed, characters of two and four UTF-8 bytes and a line continuation, to mix
    // lexer work and conversion with sheer size.
    const QString source = (QStringLiteral("Dim s As String = \"open") + QString(200, QLatin1Char('x')) +
                            QStringLiteral("\n' \u00e9\U0001F600 _\n"))
                               .repeated(4500);
    OpenedDialog opened(source, name);
    EXPECT_EQ(opened.dialog->xojoScriptNameTextField()->text().size(), name.size());
    opened.dialog->okButton()->click();
    EXPECT_TRUE(opened.dialog->valid);
    EXPECT_EQ(opened.record->amount.size(), name.size());
    // Compared inside EXPECT_TRUE, so that a failure reports false and does not print both long
    // texts.
    EXPECT_TRUE(opened.record->amount == name);
    EXPECT_EQ(opened.record->inputBase.size(), source.size());
    EXPECT_TRUE(opened.record->inputBase == source);
}

// A script pasted with a terminal's colour codes, say: the node would take it, and no save of the
// analysis would succeed from then on.
TEST(XojoScriptOperationInputWindow, OkRefusesANameOrScriptThatASavedAnalysisCannotStoreAndSaysWhere)
{
    // One service serves all the cases and collects the messages that the dialogs show.
    ScopedModalService service;
    struct Case
    {
        QString name;
        QString source;
        QString message;
        QByteArray selected; // in the editor; empty: in the name
    } cases[] = {
        {QStringLiteral("col\x1bour"),
         QStringLiteral("Print \"a\""),
         QStringLiteral("The name holds the character U+001b at position 4, which a saved analysis cannot "
                        "store. Remove it, then press OK again."),
         {}},
        {QStringLiteral("n"), QStringLiteral("Dim a As String\r\n' \u00e9\U0001F600\rPrint \"\x1b[31m\""),
         QStringLiteral("The script holds the character U+001b on line 3 at column 8, which a saved analysis "
                        "cannot store. Remove it, then press OK again."),
         QByteArray("\x1b")},
        {QStringLiteral("n"), QStringLiteral("\x01"),
         QStringLiteral("The script holds the character U+0001 on line 1 at column 1, which a saved analysis "
                        "cannot store. Remove it, then press OK again."),
         QByteArray("\x01")},
    };
    for (const Case& c : cases) {
        OpenedDialog opened(c.source, c.name);
        // The check below expects exactly one message per case, so those of the case before must
        // go.
        service->messages.clear();
        opened.dialog->okButton()->click();
        EXPECT_FALSE(opened.dialog->valid) << c.message.toStdString();
        // A refused OK writes neither field, even when only one of the two holds the character.
        EXPECT_EQ(opened.record->inputBase, c.source);
        EXPECT_EQ(opened.record->amount, c.name);
        ASSERT_EQ(service->messages.size(), 1);
        EXPECT_EQ(service->messages[0].message, c.message);
        // The refused character is left selected where it stands, ready to be deleted. In the
        // editor the selection counts bytes, so the piece is cut from Bytes() and not from Text():
        // the accented letter and the emoji of the second case would shift a count in characters.
        if (c.selected.isEmpty())
            EXPECT_EQ(opened.dialog->xojoScriptNameTextField()->selectedText().toUtf8(), QByteArray("\x1b"));
        else
            EXPECT_EQ(opened.editor()->Bytes().mid(opened.editor()->SelectionStart(),
                                                   opened.editor()->SelectionEnd() -
                                                       opened.editor()->SelectionStart()),
                      c.selected);
    }
    // Tabs and line ends are stored: such a script goes through.
    OpenedDialog fine(QStringLiteral("Print \"a\tb\"\r\n"), QStringLiteral("n"));
    service->messages.clear();
    fine.dialog->okButton()->click();
    EXPECT_TRUE(fine.dialog->valid);
    EXPECT_TRUE(service->messages.isEmpty());
}

// Both ways out run after the same typing in the name and in the editor, so there is something to
// lose. The record must look as if the dialog had never been opened.
TEST(XojoScriptOperationInputWindow, CancelAndTheCloseBoxLeaveTheRecordUntouched)
{
    for (const bool closeBox : {false, true}) {
        ScopedModalService service;
        OpenedDialog opened(kSource, QStringLiteral("old"));
        service->onShowModal = [&](QWidget*) {
            QTest::keyClicks(opened.dialog->xojoScriptNameTextField(), QStringLiteral("typed"));
            QTest::keyClicks(opened.editor(), QStringLiteral("Print 1"));
            // Makes sure that the typing really changed the editor; otherwise an untouched record
            // would prove nothing.
            ASSERT_NE(opened.editor()->Text(), kSource);
            if (closeBox)
                opened.dialog->close();
            else
                opened.dialog->cancelButton()->click();
        };
        opened.dialog->ShowModal();
        EXPECT_FALSE(opened.dialog->valid) << closeBox;
        EXPECT_EQ(opened.record->amount, QStringLiteral("old")) << closeBox;
        EXPECT_EQ(opened.record->inputBase, kSource) << closeBox;
    }
}

// Without a record the dialog opens empty and OK still closes it, but valid stays false because
// nothing could be stored.
TEST(XojoScriptOperationInputWindow, OkWithoutARecordClosesAndWritesNothing)
{
    ScopedModalService service;
    XojoScriptOperationInputWindow dialog(nullptr);
    EXPECT_TRUE(dialog.xojoScriptNameTextField()->text().isEmpty());
    EXPECT_EQ(dialog.ScintillaControl()->Length(), 0);
    service->onShowModal = [&](QWidget*) {
        QTest::keyClicks(dialog.ScintillaControl(), QStringLiteral("x = 1"));
        dialog.okButton()->click();
        EXPECT_FALSE(dialog.isVisible()) << "OK closes the dialog";
    };
    dialog.ShowModal();
    EXPECT_FALSE(dialog.valid);
    // Called directly, the writing step throws when there is no record, whereas the click on OK
    // above simply closed the dialog.
    EXPECT_THROW(dialog.populateOpDesc(), NilObjectException);

    QString nodeText = QStringLiteral("script(kept)");
    // editScriptAction makes its own dialog, so the callback can reach it only through the window
    // it is given. The cast is unchecked and holds because the window shown here is that dialog.
    service->onShowModal = [](QWidget* window) {
        static_cast<XojoScriptOperationInputWindow*>(window)->okButton()->click();
    };
    // The node text is an output that changes only on success: after a failed call the caller
    // still has its old text.
    EXPECT_FALSE(XojoScriptOperationInputWindow::editScriptAction(nullptr, nodeText));
    EXPECT_EQ(nodeText, QStringLiteral("script(kept)"));
}

// What OK stores is what the script host then runs: the source typed here, line ends and
// indentation included, gives the action's result.
TEST(XojoScriptOperationInputWindow, TheStoredScriptRunsInTheScriptHost)
{
    ScopedModalService service;
    auto record = std::make_shared<OperationDescriptor>();
    service->onShowModal = [](QWidget* window) {
        auto* dialog = static_cast<XojoScriptOperationInputWindow*>(window);
        ScintillaControlMBS* editor = dialog->ScintillaControl();
        // A function declared before its use, a loop and indented lines, so that line ends and
        // leading blanks have to arrive in a form that compiles.
        const QStringList lines = {QStringLiteral("Function Twice(s As String) As String"),
                                   QStringLiteral("  Return s + s"),
                                   QStringLiteral("End Function"),
                                   QStringLiteral("Dim out As String"),
                                   QStringLiteral("For i As Integer = 1 To 2"),
                                   QStringLiteral("  out = out + Twice(Uppercase(Input(\"CurExpStr\")))"),
                                   QStringLiteral("Next"),
                                   QStringLiteral("Print out")};
        for (const QString& line : lines) {
            // Each new line starts with the indentation of the one above; clear it first.
            editor->setSelectionRange(editor->LineStart(editor->LineFromPosition(editor->Position())),
                                      editor->Position());
            // Replaces what was selected, from the start of the line to the caret, with nothing.
            // The blanks in the stored source are then just those typed from the list.
            editor->ReplaceSelection(QString());
            QTest::keyClicks(editor, line);
            // With the completion list open, Return could pick a word instead of breaking the
            // line. Escape is sent only if the list is there, because without one it would cancel
            // the dialog.
            if (editor->AutoCompleteActive())
                QTest::keyClick(editor, Qt::Key_Escape);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        dialog->xojoScriptNameTextField()->setText(QStringLiteral("twice"));
        dialog->okButton()->click();
    };
    QString nodeText;
    ASSERT_TRUE(XojoScriptOperationInputWindow::editScriptAction(record, nodeText));
    EXPECT_EQ(nodeText, QStringLiteral("script(twice)"));

    XojoActionScriptBase host;
    host.curExpStr = QStringLiteral("ab");
    host.orgExpStr = host.curExpStr;
    // The script is taken from the record and not from the editor, so what runs is exactly what OK
    // stored.
    host.setSource(record->inputBase);
    host.run();
    EXPECT_EQ(host.compileTimeError, QString()) << qPrintable(record->inputBase);
    // The input ab becomes AB, Twice makes it ABAB, and the loop appends that two times, which
    // gives ABABABAB.
    EXPECT_EQ(host.newExpStr, QStringLiteral("ABABABAB")) << qPrintable(record->inputBase);
}

// The caller's road: a new record, the modal dialog, then the node text only after OK.
TEST(XojoScriptOperationInputWindow, EditScriptActionAnswersTheNodeTextOnlyAfterOk)
{
    ScopedModalService service;
    auto record = std::make_shared<OperationDescriptor>();
    service->onShowModal = [](QWidget* window) {
        auto* dialog = static_cast<XojoScriptOperationInputWindow*>(window);
        QTest::keyClicks(dialog->xojoScriptNameTextField(), QStringLiteral("upper"));
        dialog->ScintillaControl()->AddText(QStringLiteral("Print Uppercase(Input(\"CurExpStr\"))"));
        // Return in the name field presses OK, the default button. In the editor the same key
        // breaks the line.
        QTest::keyClick(dialog->xojoScriptNameTextField(), Qt::Key_Return);
    };
    QString nodeText;
    ASSERT_TRUE(XojoScriptOperationInputWindow::editScriptAction(record, nodeText));
    EXPECT_EQ(nodeText, QStringLiteral("script(upper)"));
    EXPECT_EQ(record->inputBase, QStringLiteral("Print Uppercase(Input(\"CurExpStr\"))"));
    EXPECT_EQ(service->modalWindows.size(), 1);
    EXPECT_EQ(service->modalWindows.first().title, QStringLiteral("Xojo Script Operation Arguments"));

    // The second round uses the record that the first one filled. The name is changed and then
    // dropped with Escape, so both the node text and the record must keep upper.
    service->onShowModal = [](QWidget* window) {
        auto* dialog = static_cast<XojoScriptOperationInputWindow*>(window);
        dialog->xojoScriptNameTextField()->setText(QStringLiteral("other"));
        QTest::keyClick(dialog->xojoScriptNameTextField(), Qt::Key_Escape);
    };
    EXPECT_FALSE(XojoScriptOperationInputWindow::editScriptAction(record, nodeText));
    EXPECT_EQ(nodeText, QStringLiteral("script(upper)"));
    EXPECT_EQ(record->amount, QStringLiteral("upper"));
}

// OK is the default button and would take a Return that the editor let through. The caret stands
// at the end of the text, so the line break is added there.
TEST(XojoScriptOperationInputWindow, ReturnInTheEditorIsALineBreakNotOk)
{
    OpenedDialog opened(QStringLiteral("x = 1"));
    QTest::keyClick(opened.editor(), Qt::Key_Return);
    EXPECT_FALSE(opened.dialog->valid);
    EXPECT_EQ(opened.editor()->Text(), QStringLiteral("x = 1\n"));
}

// Escape has two meanings, and the order matters: while the completion list is shown it belongs to
// the list, and only the next one reaches the dialog. The two typed letters are then discarded
// with the dialog.
TEST(XojoScriptOperationInputWindow, EscapeInTheEditorClosesAShownListFirstThenCancels)
{
    ScopedModalService service;
    OpenedDialog opened(QStringLiteral("x = 1\n"), QStringLiteral("n"));
    service->onShowModal = [&](QWidget*) {
        QTest::keyClicks(opened.editor(), QStringLiteral("wh"));
        // Two letters are enough to open the list. Without it the first Escape would already close
        // the dialog and the steps below would check the wrong thing.
        ASSERT_TRUE(opened.editor()->AutoCompleteActive());
        QTest::keyClick(opened.editor(), Qt::Key_Escape);
        EXPECT_FALSE(opened.editor()->AutoCompleteActive());
        EXPECT_TRUE(opened.dialog->isVisible()) << "the first Escape only closes the list";
        QTest::keyClick(opened.editor(), Qt::Key_Escape);
        EXPECT_FALSE(opened.dialog->isVisible());
    };
    opened.dialog->ShowModal();
    EXPECT_FALSE(opened.dialog->valid);
    EXPECT_EQ(opened.record->inputBase, QStringLiteral("x = 1\n"));
}

// Zoom is a state of the view on top of the styles. The steps go to 1, then by two steps down to
// -1, and one wheel notch brings it back to 0, while the style's own size stays 14 and the margin
// keeps its width.
TEST(XojoScriptOperationInputWindow, ZoomKeysZoomTheTextAndChangeNothingElse)
{
    OpenedDialog opened(QStringLiteral("Print 1"), QStringLiteral("n"));
    ScintillaControlMBS* editor = opened.editor();
    QTest::keyClick(editor, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 1);
    QTest::keyClick(editor, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), -1);
    // An angle of 120 is one notch of an ordinary wheel, turned away from the user. The event goes
    // to the viewport, as that is the widget under the mouse in a scroll area.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor->viewport(), &wheel);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0) << "Ctrl and the wheel zoom too";
    EXPECT_EQ(editor->Text(), QStringLiteral("Print 1"));
    EXPECT_EQ(editor->StyleGetSize(32), 14);
    EXPECT_EQ(editor->Margin(0)->Width(), 35);
}

TEST(XojoScriptOperationInputWindow, CompletionWordsAreTheReservedWordsThenTheTypeNames)
{
    OpenedDialog first;
    const QStringList& words = first.dialog->AutoCompleteWords;
    // Indexes 0 to 93 are the 94 reserved words and 94 to 122 the 29 type names. The two groups
    // are joined without removing duplicates, which is why object is found two times.
    ASSERT_EQ(words.size(), 123);
    EXPECT_EQ(words.first(), QStringLiteral("addhandler"));
    EXPECT_EQ(words.at(93), QStringLiteral("xor"));
    EXPECT_EQ(words.at(94), QStringLiteral("auto"));
    EXPECT_EQ(words.last(), QStringLiteral("wstring"));
    EXPECT_EQ(words.count(QStringLiteral("object")), 2);
    for (const char* directive : {"#pragma", "#if", "#elseif", "#endif"})
        EXPECT_FALSE(words.contains(QString::fromLatin1(directive))) << directive;

    // If the list were shared and filled by each dialog, the second one would show 246 words.
    OpenedDialog second;
    EXPECT_EQ(second.dialog->AutoCompleteWords.size(), 123) << "each dialog fills its own list";
}

TEST(XojoScriptOperationInputWindow, ControlsSitAtTheirDesignPlacesAndFollowTheWindow)
{
    OpenedDialog opened;
    XojoScriptOperationInputWindow& dialog = *opened.dialog;
    // Geometry is checked on a shown dialog, because Qt holds back resize events for hidden
    // widgets.
    dialog.show();
    QWidget* content = dialog.centralWidget();
    EXPECT_EQ(content->size(), QSize(851, 707));
    struct Case
    {
        QWidget* control;
        QRect design;
        // The three factors multiply the extra size, so one formula describes a control that
        // stretches, one that moves and one that stays.
        int growsWide; // how much of a widening it takes (0 or 1)
        int growsTall;
        int movesDown;
    };
    const Case cases[] = {
        {dialog.okButton(), QRect(20, 675, 80, 22), 0, 0, 1},
        {dialog.cancelButton(), QRect(112, 675, 80, 22), 0, 0, 1},
        {dialog.Label1(), QRect(20, 22, 124, 20), 0, 0, 0},
        {dialog.xojoScriptNameTextField(), QRect(156, 20, 675, 22), 1, 0, 0},
        {dialog.Label2(), QRect(20, 54, 157, 20), 0, 0, 0},
        {dialog.ScintillaControl(), QRect(20, 78, 811, 585), 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.control->geometry(), c.design) << qPrintable(c.control->objectName());

    const QSize extra(100, 60);
    // The menu bar keeps its height, so the content area gets all of the extra size. The editor
    // goes from 811 x 585 to 911 x 645, the name field from 675 to 775 wide, and the buttons move
    // from 675 to 735.
    dialog.resize(dialog.size() + extra);
    for (const Case& c : cases) {
        const QRect expected(c.design.left(), c.design.top() + c.movesDown * extra.height(),
                             c.design.width() + c.growsWide * extra.width(),
                             c.design.height() + c.growsTall * extra.height());
        EXPECT_EQ(c.control->geometry(), expected) << qPrintable(c.control->objectName());
    }
    // The content area shrinks to 64 x 64 and no further, the menu bar on top of it.
    dialog.resize(1, 1);
    QApplication::processEvents();
    const QSize tiny = content->size();
    EXPECT_EQ(tiny, QSize(64, 64));
    // 176 is what the design leaves beside the field, 851 - 675, and 122 what it leaves above and
    // below the editor, 707 - 585. Both exceed 64, so the sizes would be negative and are held at
    // 0.
    EXPECT_EQ(dialog.xojoScriptNameTextField()->width(), std::max(0, tiny.width() - 176));
    EXPECT_EQ(dialog.ScintillaControl()->height(), std::max(0, tiny.height() - 122));
    // Both limits include the height of the menu bar, so their difference is free of it and leaves
    // just the content's 32000 and 64.
    EXPECT_EQ(dialog.maximumSize().height() - dialog.minimumSize().height(), 32000 - 64);
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.Label1()->text(), QStringLiteral("Xojo Script Name"));
    EXPECT_EQ(dialog.Label2()->text(), QStringLiteral("Script Code"));
    EXPECT_TRUE(dialog.okButton()->isDefault());
    dialog.close();
}

TEST(XojoScriptOperationInputWindow, SetupGivesEveryStyleMarginAndMarkerItsLook)
{
    OpenedDialog opened;
    ScintillaControlMBS* editor = opened.editor();
    struct StyleCase
    {
        int style;
        std::uint32_t fore; // 0xRRGGBB
        bool bold;
    };
    const StyleCase styles[] = {
        {0, 0x000000, false},  {1, 0x7D1012, false},  {2, 0x28C732, false},  {3, 0x000000, false},
        {4, 0x3A37A5, false},  {5, 0x9D33D5, false},  {6, 0x333333, true},   {7, 0x595BB4, false},
        {8, 0x0A5FFE, true},   {9, 0x671782, false},  {10, 0x000000, false}, {11, 0xFF0000, false},
        {12, 0x00FF00, false}, {13, 0x0000FF, false}, {14, 0x000000, false}, {15, 0x28C732, false},
        {16, 0x146319, false}, {17, 0x000000, false}, {31, 0x000000, false}, {32, 0x000000, false},
        {33, 0xF0F0F0, false}, {40, 0x000000, false},
    };
    for (const StyleCase& c : styles) {
        const Color fore = editor->StyleGetFore(c.style);
        // Packs the three channels into one number to match the table: red 0x7D, green 0x10 and
        // blue 0x12 give 0x7D1012.
        EXPECT_EQ((std::uint32_t(fore.red()) << 16) | (std::uint32_t(fore.green()) << 8) | fore.blue(),
                  c.fore)
            << "style " << c.style;
        EXPECT_EQ(editor->StyleGetBold(c.style), c.bold) << "style " << c.style;
        EXPECT_EQ(editor->StyleGetFont(c.style), QStringLiteral("Helvetica")) << "style " << c.style;
        EXPECT_EQ(editor->StyleGetSize(c.style), 14) << "style " << c.style;
    }
    EXPECT_EQ(editor->StyleGetBack(33), Color(128, 128, 128));
    // Style 17 is compared with style 32 and not with a fixed colour, so the two backgrounds must
    // change together.
    EXPECT_EQ(editor->StyleGetBack(17), editor->StyleGetBack(32));

    struct MarginCase
    {
        int margin;
        int width;
        bool sensitive;
    };
    for (const MarginCase& c : {MarginCase{0, 35, false}, MarginCase{1, 16, true}, MarginCase{2, 16, true}}) {
        EXPECT_EQ(editor->Margin(c.margin)->Width(), c.width) << "margin " << c.margin;
        EXPECT_EQ(editor->Margin(c.margin)->Sensitive(), c.sensitive) << "margin " << c.margin;
    }
    EXPECT_EQ(editor->Margin(0)->Type(), int(QsciScintillaBase::SC_MARGIN_NUMBER));
    // Each bit stands for one marker number. 0xFE000000 has bits 25 to 31 set, so this margin
    // shows the markers 25 to 31 checked below, but not marker 1.
    EXPECT_EQ(editor->Margin(2)->Mask(), 0xFE000000u);
    EXPECT_THROW(editor->Margin(5), OutOfBoundsException);

    const std::pair<int, int> markers[] = {{25, 13}, {26, 15}, {27, 11}, {28, 10},
                                           {29, 9},  {30, 12}, {31, 14}, {1, 31}};
    for (const auto& [marker, symbol] : markers)
        EXPECT_EQ(editor->MarkerSymbol(marker), symbol) << "marker " << marker;
    EXPECT_EQ(editor->IndicatorStyle(0), int(QsciScintillaBase::INDIC_SQUIGGLE));
    EXPECT_EQ(editor->IndicatorFore(0), Color(255, 0, 0));
    EXPECT_TRUE(editor->IndicatorUnder(0));

    // std::pair deduces const char* for both literals whatever their length. All four pairs thus
    // have the same type, which the braced list needs.
    for (const auto& [name, value] : {std::pair{"fold", "1"}, std::pair{"fold.compact", "0"},
                                      std::pair{"fold.comment", "1"}, std::pair{"fold.preprocessor", "1"}})
        EXPECT_EQ(editor->GetProperty(QString::fromLatin1(name)), QString::fromLatin1(value)) << name;
    EXPECT_EQ(editor->KeyWords(3),
              QStringLiteral("private protected public sub function handles extends assigns"));
    EXPECT_EQ(editor->KeyWords(7), QStringLiteral("#pragma #if #elseif #endif"));
    EXPECT_TRUE(editor->KeyWords(2).isEmpty());
    EXPECT_TRUE(editor->AutoCompleteIgnoreCase());
    EXPECT_EQ(editor->StatusText(), QStringLiteral("Operation complete"));
    EXPECT_TRUE(editor->ShowInfoBar());
    EXPECT_FALSE(editor->HasBorder());
    // The editor does not take just any lexer name; one it does not accept raises an exception
    // instead of being ignored.
    EXPECT_THROW(editor->SetLexerLanguage(QStringLiteral("cpp")), InvalidArgumentException);
}

// The dialogs hold the same actions and not equal copies. A change to an action, such as its text
// or its enabled state, therefore shows in every open dialog.
TEST(XojoScriptOperationInputWindow, EveryDialogShowsTheOneSharedMenuBar)
{
    OpenedDialog first;
    OpenedDialog second;
    ASSERT_NE(first.dialog->MenuBar(), nullptr);
    EXPECT_EQ(first.dialog->MenuBar(), second.dialog->MenuBar());
    EXPECT_EQ(first.dialog->MenuBar(), XojoScriptMenuBar::instance());
    EXPECT_EQ(first.dialog->menuBar()->actions(), second.dialog->menuBar()->actions());

    struct Element
    {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool separator;
    };
    const Element edit[] = {
        {"EditUndo", "&Undo", "Cmd+Z", false},   {"EditSeparator1", "-", "", true},
        {"EditCut", "Cu&t", "Cmd+X", false},     {"EditCopy", "&Copy", "Cmd+C", false},
        {"EditPaste", "&Paste", "Cmd+V", false}, {"EditClear", "&Delete", "", false},
        {"EditSeparator2", "-", "", true},       {"EditSelectAll", "Select &All", "Cmd+A", false},
    };
    const QList<QMenu*> menus = XojoScriptMenuBar::instance()->menus();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(menus[1]->title(), QStringLiteral("&Help"));
    const QList<QAction*> editItems = menus[0]->actions();
    ASSERT_EQ(editItems.size(), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(editItems[k]->objectName(), QString::fromLatin1(edit[k].name));
        EXPECT_EQ(editItems[k]->isSeparator(), edit[k].separator) << edit[k].name;
        EXPECT_EQ(editItems[k], first.dialog->MenuBar()->Child(QString::fromLatin1(edit[k].name)));
        // The dash in the table is only the separator's caption by definition. It is not compared
        // with the action's text, which has to be empty for the separator to be drawn as a line.
        if (!edit[k].separator) {
            EXPECT_EQ(editItems[k]->text(), QString::fromLatin1(edit[k].caption));
            EXPECT_EQ(editItems[k]->property("shortcutText").toString(),
                      QString::fromLatin1(edit[k].shortcut));
        }
    }
    // The shortcut as written, Cmd+Z, is kept in a property, while the action itself gets the key
    // sequence Ctrl+Z.
    EXPECT_EQ(first.dialog->EditUndo()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_TRUE(first.dialog->EditClear()->shortcut().isEmpty());
    ASSERT_EQ(menus[1]->actions().size(), 1);
    EXPECT_EQ(first.dialog->HelpScriptHelp()->text(), QStringLiteral("Script Help"));
    EXPECT_EQ(first.dialog->HelpScriptHelp()->property("shortcutText").toString(), QStringLiteral("H"));
    EXPECT_EQ(first.dialog->HelpMenu(1), menus[1]->menuAction());
    // There is one help entry, counted from 1; a number past it gives null and no exception.
    EXPECT_EQ(first.dialog->HelpMenu(2), nullptr);
    EXPECT_EQ(first.dialog->EditMenu(), menus[0]->menuAction());
    EXPECT_EQ(first.dialog->EditSeparator1(), editItems[1]);
    EXPECT_EQ(first.dialog->EditSeparator2(), editItems[6]);
}

TEST(XojoScriptOperationInputWindow, TheEditMenuDrawsItsSeparatorsAsPlainLines)
{
    OpenedDialog opened;
    opened.dialog->show();
    QMenu* edit = opened.dialog->menuBar()->actions().at(0)->menu();
    ASSERT_NE(edit, nullptr);
    // The same menu built the ordinary way is the oracle of how a separator looks.
    QMenu plain;
    // Texts and shortcuts are both copied, since they decide the width of the menu, and the two
    // menus have to be equally wide for the rows to be compared.
    for (QAction* item : edit->actions()) {
        if (item->isSeparator())
            plain.addSeparator();
        else
            plain.addAction(item->text())->setShortcut(item->shortcut());
    }
    edit->popup(opened.dialog->mapToGlobal(QPoint(0, 0)));
    plain.popup(opened.dialog->mapToGlobal(QPoint(0, 0)));
    // Only with equal sizes do the separators lie at the same place in both pictures, so the
    // comparison of pixels depends on this.
    ASSERT_EQ(edit->size(), plain.size());
    const QImage shown = edit->grab().toImage();
    const QImage expected = plain.grab().toImage();
    for (int k : {1, 6}) {
        QAction* separator = edit->actions().at(k);
        ASSERT_TRUE(separator->isSeparator());
        // Some styles draw the text of a separator as a heading, so any text left here could
        // replace the plain line.
        EXPECT_TRUE(separator->text().isEmpty()) << separator->objectName().toStdString();
        const QRect row = edit->actionGeometry(separator);
        ASSERT_EQ(row, plain.actionGeometry(plain.actions().at(k)));
        EXPECT_EQ(shown.copy(row), expected.copy(row)) << separator->objectName().toStdString();
    }
    edit->hide();
    plain.hide();
}

TEST(XojoScriptOperationInputWindow, ScriptHelpOpensANewPageWindowEachTime)
{
    // The counts below include every visible help window of the application, so those of earlier
    // tests have to go first.
    closeHelpWindows();
    OpenedDialog opened(kSource, QStringLiteral("n"));
    EXPECT_TRUE(MenuHandlers::has(opened.dialog.get(), QStringLiteral("HelpScriptHelp")));
    EXPECT_FALSE(MenuHandlers::has(opened.dialog.get(), QStringLiteral("EditCopy")));
    // The search starts at the editor and finds the handler that belongs to the dialog around it.
    // This opens the first window, and the direct call that follows opens the second.
    EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("HelpScriptHelp"), opened.editor()));
    EXPECT_TRUE(opened.dialog->_HelpScriptHelp_Action());
    const std::vector<HtmlExperiment*> windows = helpWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NE(windows[0], windows[1]);
    for (HtmlExperiment* help : windows) {
        EXPECT_EQ(help->windowTitle(), QStringLiteral("Deze Didazi Ravovi Ruza"));
        EXPECT_TRUE(help->HTMLViewer1()->toPlainText().contains(QStringLiteral("Script actions")));
        EXPECT_TRUE(help->HTMLViewer1()->toPlainText().contains(QStringLiteral("The script editor")));
    }
    EXPECT_EQ(opened.editor()->Text(), kSource);
    EXPECT_EQ(opened.record->amount, QStringLiteral("n"));

    opened.dialog->cancelButton()->click();
    EXPECT_EQ(helpWindows().size(), 2u) << "help windows outlive the dialog";
    // The handlers are written for this dialog class, and another kind of window, here the editor,
    // is refused with an exception.
    EXPECT_THROW(opened.dialog->AddMenuHandlers(opened.editor()), IllegalCastException);
    closeHelpWindows();
}

// The page is a file in the resources folder, read each time the help is asked for: a page changed
// since shows its new text in the next help window, and a missing one says which and where.
TEST(XojoScriptOperationInputWindow, ScriptHelpReadsThePageFromTheResourcesFolderEachTime)
{
    closeHelpWindows();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file is closed, and so written out, when page goes out of scope at the end of the
    // lambda. The page is therefore complete before the help is asked for.
    const auto write = [&](const QByteArray& html) {
        QFile page(folder.filePath(XojoScriptOperationInputWindow::kHelpPage));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(html);
    };
    struct Restore
    {
        // The resources folder is a setting for the whole program. Restoring it in a destructor
        // also works when an ASSERT leaves the test early; otherwise later tests would look in a
        // folder that has been deleted.
        ~Restore() { SpecialFolder::setResources(QStringLiteral(SKELVANE_RESOURCES_DIR)); }
    } restore;
    SpecialFolder::setResources(folder.path());
    OpenedDialog opened(kSource, QStringLiteral("n"));
    // The windows are closed after each use, so at most one is open when this is called, and the
    // order in which Qt lists them does not matter.
    const auto lastHelpText = [] {
        const std::vector<HtmlExperiment*> windows = helpWindows();
        return windows.empty() ? QString() : windows.back()->HTMLViewer1()->toPlainText();
    };

    // No page has been written yet. The action still succeeds and opens a window, whose text names
    // the missing file and the folder searched, with the platform's own separators.
    ASSERT_TRUE(opened.dialog->_HelpScriptHelp_Action());
    const QString missing = lastHelpText();
    EXPECT_TRUE(missing.contains(XojoScriptOperationInputWindow::kHelpPage)) << qPrintable(missing);
    EXPECT_TRUE(missing.contains(QDir::toNativeSeparators(folder.path()))) << qPrintable(missing);
    closeHelpWindows();

    // The same dialog asks both times, so a page kept from the first request would show up as the
    // wrong text in the second.
    for (const QByteArray& text : {QByteArray("first page"), QByteArray("changed page")}) {
        write("<p>" + text + "</p>");
        ASSERT_TRUE(opened.dialog->_HelpScriptHelp_Action());
        EXPECT_EQ(lastHelpText(), QString::fromLatin1(text));
        closeHelpWindows();
    }
}

// The dialog is modal to the whole application while the user writes the script; the help page
// it opens must take clicks all the same, then and after the dialog has gone.
TEST(XojoScriptOperationInputWindow, ScriptHelpTakesInputWhileTheModalDialogIsOpen)
{
    closeHelpWindows();
    // Held by pointer so that the dialog can be destroyed halfway through, while the help window
    // and its scroll bar stay in use.
    auto opened = std::make_unique<OpenedDialog>(kSource, QStringLiteral("n"));
    // As the modal service shows it.
    opened->dialog->setWindowModality(Qt::ApplicationModal);
    opened->dialog->show();
    ASSERT_TRUE(opened->dialog->_HelpScriptHelp_Action());
    const std::vector<HtmlExperiment*> windows = helpWindows();
    ASSERT_EQ(windows.size(), 1u);
    HtmlExperiment* help = windows[0];
    QScrollBar* bar = help->HTMLViewer1()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page is longer than its window";
    // A click on the scroll bar above its down arrow pages down.
    const QPoint pageDown = bar->mapTo(help, QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
    const auto clickPageDown = [&] {
        // The click is sent to the native window and not straight to the scroll bar, so it passes
        // the place where Qt holds back input for windows blocked by a modal dialog.
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier, pageDown);
        QCoreApplication::processEvents();
    };

    clickPageDown();
    const int paged = bar->value();
    EXPECT_GT(paged, 0) << "the help window took the click while the dialog was open";

    opened->dialog->close();
    opened.reset();
    ASSERT_EQ(helpWindows().size(), 1u) << "the help window outlives the dialog";
    clickPageDown();
    // The bar has to move on from where the first click left it, which shows that the window still
    // reacts without the dialog.
    EXPECT_GT(bar->value(), paged);
    closeHelpWindows();
}

TEST(XojoScriptOperationInputWindow, EditItemsReachTheFocusedControl)
{
    ScopedModalService service;
    OpenedDialog opened(QStringLiteral("Print 1"), QStringLiteral("name"));
    service->onShowModal = [&](QWidget*) {
        opened.editor()->setFocus();
        QApplication::setActiveWindow(opened.dialog.get());
        opened.dialog->EditSelectAll()->trigger();
        opened.dialog->EditCopy()->trigger();
        EXPECT_EQ(service->clipboard, QStringLiteral("Print 1"));
        // Another text is put on the clipboard so that the paste cannot be mistaken for the copy
        // made just before. Everything is still selected, so the paste replaces the whole text,
        // and a single undo brings it back.
        service->clipboard = QStringLiteral("Print 2");
        opened.dialog->EditPaste()->trigger();
        EXPECT_EQ(opened.editor()->Text(), QStringLiteral("Print 2"));
        opened.dialog->EditUndo()->trigger();
        EXPECT_EQ(opened.editor()->Text(), QStringLiteral("Print 1"));

        // The name field edits itself.
        EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("EditSelectAll"), opened.editor()));
        // The menu items stay the same; moving the focus alone makes them act on the name field.
        opened.dialog->xojoScriptNameTextField()->setFocus();
        opened.dialog->EditSelectAll()->trigger();
        opened.dialog->EditCut()->trigger();
        EXPECT_EQ(service->clipboard, QStringLiteral("name"));
        QLineEdit* name = opened.dialog->xojoScriptNameTextField();
        EXPECT_TRUE(name->text().isEmpty());
        // Delete takes the selection only, as in every other window.
        name->setText(QStringLiteral("macro"));
        name->setCursorPosition(0);
        // With the caret at 0 and nothing selected, the Delete key would take the m. The menu item
        // must leave the text alone; with the first two letters selected it removes ma and leaves
        // cro.
        opened.dialog->EditClear()->trigger();
        EXPECT_EQ(name->text(), QStringLiteral("macro"));
        name->setSelection(0, 2);
        opened.dialog->EditClear()->trigger();
        EXPECT_EQ(name->text(), QStringLiteral("cro"));
        opened.dialog->cancelButton()->click();
    };
    opened.dialog->ShowModal();
    EXPECT_EQ(opened.record->inputBase, QStringLiteral("Print 1"));
}

// A rectangular selection (Alt+Shift and the arrow keys) is a piece of each of its lines: Copy and
// Cut of the Edit menu take those pieces, one per line, as the keys do, not the text that runs
// from the rectangle's first corner to its last.
TEST(XojoScriptOperationInputWindow, EditCopyAndCutTakeTheLinesPiecesOfARectangle)
{
    using Base = QsciScintillaBase;
    for (const bool cut : {false, true}) {
        ScopedModalService service;
        OpenedDialog opened(QStringLiteral("abcdef\nghijkl\nmnopqr\n"));
        ScintillaControlMBS* editor = opened.editor();
        // From column 1 the selection grows by two lines and two characters, which covers columns
        // 1 to 3 of three lines: bc, hi and no. The clipboard should get these with a line break
        // after each, and Cut should leave adef, gjkl and mpqr.
        editor->setPosition(1);
        for (const int message : {Base::SCI_LINEDOWNRECTEXTEND, Base::SCI_LINEDOWNRECTEXTEND,
                                  Base::SCI_CHARRIGHTRECTEXTEND, Base::SCI_CHARRIGHTRECTEXTEND})
            editor->SendScintilla(message);
        ASSERT_NE(editor->SendScintilla(Base::SCI_SELECTIONISRECTANGLE), 0);
        const QByteArray before = editor->Bytes();
        QByteArray pieces;
        QByteArray rest = before;
        const long count = editor->SendScintilla(Base::SCI_GETSELECTIONS);
        ASSERT_EQ(count, 3);
        // Runs from the last piece to the first, so that removing one does not shift the positions
        // of those still to come. Prepending puts the pieces back in order from top to bottom.
        for (long k = count - 1; k >= 0; --k) {
            const long from = editor->SendScintilla(Base::SCI_GETSELECTIONNSTART, k);
            const long to = editor->SendScintilla(Base::SCI_GETSELECTIONNEND, k);
            ASSERT_LT(from, to);
            pieces.prepend(before.mid(from, to - from) + "\n");
            rest.remove(from, to - from);
        }

        // The expected texts were worked out beforehand, because Cut changes both the document and
        // the selection they are read from.
        EXPECT_TRUE(cut ? editor->EditCut() : editor->EditCopy());
        EXPECT_EQ(service->clipboard, QString::fromUtf8(pieces)) << (cut ? "cut" : "copy");
        EXPECT_EQ(editor->Bytes(), cut ? rest : before);
    }
    // A plain selection is the text from one end to the other, whatever its characters.
    ScopedModalService service;
    OpenedDialog opened(QStringLiteral("Print \"\u00e9\U0001F600\"\n"));
    // Positions are bytes: 6 is the opening quote, and Length() - 1 leaves out the final line
    // break. The two characters between the quotes take six bytes and must reach the clipboard
    // undamaged.
    opened.editor()->setSelectionRange(6, opened.editor()->Length() - 1);
    EXPECT_TRUE(opened.editor()->EditCut());
    EXPECT_EQ(service->clipboard, QStringLiteral("\"\u00e9\U0001F600\""));
    EXPECT_EQ(opened.editor()->Text(), QStringLiteral("Print \n"));
}

TEST(XojoScriptOperationInputWindow, DragAndWheelHandlersAnswerFalse)
{
    OpenedDialog opened;
    XojoScriptOperationInputWindow& dialog = *opened.dialog;
    DragItem item;
    // The handlers are called directly first; drag enter and the wheel are then also raised
    // through the editor's own events, which have to give the same answer.
    EXPECT_FALSE(dialog.ScintillaControl_DragEnter(opened.editor(), &item, 1));
    EXPECT_FALSE(dialog.ScintillaControl_DragOver(opened.editor(), 3, 4, &item, 1));
    EXPECT_FALSE(dialog.ScintillaControl_MouseWheel(opened.editor(), 1, 2, 0, 120));
    EXPECT_FALSE(dialog.Event_MouseWheel(1, 2, 0, -120));
    EXPECT_FALSE(opened.editor()->DragEnter.raise(opened.editor(), &item, 1));
    EXPECT_FALSE(opened.editor()->MouseWheel.raise(opened.editor(), 1, 2, 0, 120));
}

// Handlers are looked up when the event occurs, so a subclass's override is the one reached,
// with the dialog's own editor as the first argument.
TEST(XojoScriptOperationInputWindow, EditorEventsReachTheDialogsOwnHandlers)
{
    // Records the characters added and then passes them on, so the dialog behaves as usual. The
    // handler for text changes only counts and does not call the base class, so that part of the
    // dialog's own reaction is off here. Calls made while the base class is still being
    // constructed cannot reach these overrides.
    struct Recording : XojoScriptOperationInputWindow
    {
        using XojoScriptOperationInputWindow::XojoScriptOperationInputWindow;
        std::vector<std::pair<ScintillaControlMBS*, qint64>> added;
        int textChanges = 0;
        void ScintillaControl_CharacterAdded(ScintillaControlMBS* control, qint64 ch, qint64 source) override
        {
            added.emplace_back(control, ch);
            XojoScriptOperationInputWindow::ScintillaControl_CharacterAdded(control, ch, source);
        }
        void ScintillaControl_TextChanged(ScintillaControlMBS*, qint64, qint64, const QString&, qint64,
                                          qint64, qint64) override
        {
            ++textChanges;
        }
    };
    // Two dialogs are alive at once, and typing goes to the first alone. If the events were bound
    // to the class or to the dialog made last, the second would record something.
    Recording first(std::make_shared<OperationDescriptor>());
    Recording second(std::make_shared<OperationDescriptor>());
    QTest::keyClicks(first.ScintillaControl(), QStringLiteral("ab"));
    ASSERT_EQ(first.added.size(), 2u);
    EXPECT_EQ(first.added[0].first, first.ScintillaControl());
    EXPECT_EQ(first.added[0].second, 'a');
    EXPECT_EQ(first.added[1].second, 'b');
    // One change per key, so the counts also show that a key press is not reported two times.
    EXPECT_EQ(first.textChanges, 2);
    EXPECT_TRUE(second.added.empty());
    EXPECT_EQ(second.textChanges, 0);
}
