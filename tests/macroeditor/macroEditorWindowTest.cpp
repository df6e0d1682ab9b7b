#include "MacroEditorFixture.h"

#include "analysis/RAWMainMenuBar.h"
#include "analysis/RAWWestContainer.h"
#include "analysis/RAWWestTopContainer.h"
#include "analysis/RegexCmdTreeView.h"
#include "logfile/DynamicBuffer.h"
#include "model/MappingActionTreeNode.h"
#include "model/MyTreeViewNode.h"
#include "platform/widgets/EventGuard.h"
#include "run/widgets/ResultsProgress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

TEST_F(MacroEditorTest, EachAnalysisWindowOpensOneEditorOnItsOwnTableAndClosesItWithIt)
{
    EXPECT_TRUE(analysis->menuBarOfWindow()->Child(QStringLiteral("VariablesMacroEditor"), 1)->isEnabled());
    EXPECT_EQ(editor->parent, analysis.get());
    // An ordinary window: no parent that the window manager would keep it above.
    EXPECT_EQ(editor->parentWidget(), nullptr);
    EXPECT_EQ(editor->macroTable, analysis->macroTable);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Macro Editor"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The Manhattan length is the horizontal plus the vertical offset, so being 6 pixels off one
    // way and 4 the other still passes, while 6 and 5 does not. The slack absorbs rounding and
    // window frames.
    EXPECT_LE((editor->frameGeometry().center() - screen.center()).manhattanLength(), 10)
        << "opens centred on the main screen";

    // A second choice brings the same editor forward, unchanged.
    addMacro(QStringLiteral("tidy"));
    analysis->_VariablesMacroEditor_Action(1);
    // Comparing the pointers shows that the second choice built no new window, and the rows below
    // show that the existing one was not refilled or cleared.
    EXPECT_EQ(analysis->openMacroEditorWindow, editor.data());
    EXPECT_EQ(rows(), QStringList{"tidy"});

    // Closed, it is forgotten; the next choice makes a new one listing the table as it is now.
    table().storeMacro(MacroTable::makeMacro(QStringLiteral("later"), nullptr));
    editor->close();
    // Deletion of the closed window waits in the event queue, and no event loop runs here to
    // deliver it. Without this call the guarded pointers would still point at the closed editor
    // and both checks below would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
    EXPECT_FALSE(analysis->openMacroEditorWindow);
    analysis->_VariablesMacroEditor_Action(1);
    // The fixture's pointer became null with the old window. It has to be set to the new one
    // before rows() is used again.
    editor = qobject_cast<macroEditorWindow*>(analysis->openMacroEditorWindow.data());
    ASSERT_TRUE(editor);
    EXPECT_EQ(rows(), (QStringList{"tidy", "later"}));

    // Another analysis window has an editor of its own on its own table.
    RegexWindowFast other;
    other._VariablesMacroEditor_Action(1);
    auto* otherEditor = qobject_cast<macroEditorWindow*>(other.openMacroEditorWindow.data());
    ASSERT_TRUE(otherEditor);
    EXPECT_NE(otherEditor, editor.data());
    EXPECT_EQ(otherEditor->macroTable, other.macroTable);
    EXPECT_TRUE(otherEditor->macroEditorListBox()->count() == 0);

    // Closing the analysis window closes its editor (its macros were never saved, and go).
    modal->messageAnswers.push_back(MessageDialogButton::Alternate);
    analysis->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
    EXPECT_FALSE(analysis->openMacroEditorWindow);
}

TEST_F(MacroEditorTest, OpeningRegistersAllThirtyKindsAndListsTheNamesWithNothingSelected)
{
    // The sizes are asserted, not just expected, because the loop uses one index for both lists
    // and would run past the end of the shorter one.
    ASSERT_EQ(editor->commandHandlers.size(), analysis->commandHandlers.size());
    for (qsizetype i = 0; i < editor->commandHandlers.size(); ++i) {
        EXPECT_EQ(editor->commandHandlers[i]->getType(), analysis->commandHandlers[i]->getType());
        EXPECT_NE(editor->commandHandlers[i], analysis->commandHandlers[i]) << "prototypes of its own";
    }
    // The loop only proves that the two windows agree. The fixed number also catches a kind that
    // went missing from both at once.
    EXPECT_EQ(editor->commandHandlers.size(), 30);
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(shownTree(), QStringList{"Mappings"});

    // The names go in as b, a, c, so that insertion order and alphabetical order differ: a sorted
    // list would show "a" in row 0 where "b" is expected.
    table().storeMacro(MacroTable::makeMacro(QStringLiteral("b"), nullptr));
    table().storeMacro(MacroTable::makeMacro(QStringLiteral("a"), nullptr));
    table().storeMacro(MacroTable::makeMacro(QStringLiteral("c"), nullptr));
    macroEditorWindow fresh(analysis->macroTable);
    EXPECT_EQ(fresh.macroEditorListBox()->count(), 3);
    EXPECT_EQ(fresh.macroEditorListBox()->item(0)->text(), QStringLiteral("b"));
    EXPECT_EQ(fresh.macroEditorListBox()->item(2)->text(), QStringLiteral("c"));
    EXPECT_TRUE(fresh.macroEditorListBox()->selectedItems().isEmpty());
    EXPECT_EQ(fresh.helpTextArea()->toPlainText(), macroEditorWindow::kHelpText);
    // A null table is refused in the constructor, so no editor can exist without a table to work
    // on.
    EXPECT_THROW(macroEditorWindow(nullptr), NilObjectException);
}

TEST_F(MacroEditorTest, TheListGrowsInHeightTheHelpMovesDownAndWidensTheTreeStays)
{
    EXPECT_EQ(editor->size(), QSize(600, 488));
    EXPECT_EQ(editor->minimumSize(), QSize(64, 64));
    EXPECT_EQ(editor->maximumSize(), QSize(32000, 32000));
    // The window grows by 100 both ways. The list then ends at 20 + 409 = 429 and the help starts
    // 12 below it, at 441; the help ends at 441 + 127 = 568, which is 20 above the bottom edge,
    // and at 10 + 683 = 693, which is 7 from the right edge. The tree pane takes no part in the
    // growth.
    editor->resize(700, 588);
    EXPECT_EQ(list()->geometry(), QRect(10, 20, 183, 409));
    EXPECT_EQ(editor->helpTextArea()->geometry(), QRect(10, 441, 683, 127));
    EXPECT_EQ(editor->macroTreeContainerInst()->geometry(), QRect(205, 20, 388, 309));
    EXPECT_EQ(tree()->geometry(), QRect(0, 0, 388, 309));
    EXPECT_EQ(tree()->toolTip(), QStringLiteral("Right click for contextual menus"));
    // Down to its minimum the window shrinks; the tree pane keeps its place and size.
    editor->resize(64, 64);
    EXPECT_EQ(editor->size(), QSize(64, 64));
    // At a width of 64 the pane's left edge, 205, lies outside the window. Its geometry is neither
    // clamped nor squeezed, so enlarging the window again finds it where it was.
    EXPECT_EQ(editor->macroTreeContainerInst()->geometry(), QRect(205, 20, 388, 309));
}

TEST_F(MacroEditorTest, TheHelpTextShowsItsSelectionOnlyWhileItHasTheFocus)
{
    QTextEdit* help = editor->helpTextArea();
    // The focus events are sent straight to the widget, so the result does not depend on whether
    // the window system would really give the test window the focus.
    const auto focus = [help](QEvent::Type type) {
        QFocusEvent event(type, Qt::TabFocusReason);
        QCoreApplication::sendEvent(help, &event);
    };
    const auto select = [help](bool all) {
        QTextCursor cursor = help->textCursor();
        if (all)
            cursor.select(QTextCursor::Document);
        else
            cursor.clearSelection();
        // textCursor() hands out a copy, so a changed selection has no effect on the text area
        // until it is set back.
        help->setTextCursor(cursor);
    };
    // The document's selection state cannot tell whether the highlight is painted, so the test
    // compares the pixels of the viewport.
    const auto drawn = [help] { return help->viewport()->grab().toImage(); };

    focus(QEvent::FocusIn);
    select(false);
    const QImage focusedPlain = drawn();
    select(true);
    EXPECT_NE(drawn(), focusedPlain) << "the selection shows while the area has the focus";

    focus(QEvent::FocusOut);
    // Images are compared only within one focus state: focused with focused above, unfocused with
    // unfocused here. Anything else that focus changes in the drawing, such as the caret,
    // therefore cannot decide the outcome.
    const QImage unfocusedSelected = drawn();
    EXPECT_TRUE(help->textCursor().hasSelection()) << "the selection is kept, only not drawn";
    select(false);
    EXPECT_EQ(unfocusedSelected, drawn());
}

TEST_F(MacroEditorTest, TheListMenuOffersAddEditDeleteWhateverIsSelected)
{
    // The first pass runs on an empty list and the second with a row added, which leaves "m" in
    // the list for the check after the loop.
    for (bool withRow : {false, true}) {
        if (withRow)
            addMacro(QStringLiteral("m"));
        QMenu menu;
        EXPECT_FALSE(editor->macroEditorListBox_ConstructContextualMenu(&menu));
        EXPECT_EQ(menuLines(menu), (QStringList{"Add", "Edit", "Delete"}));
    }
    // A chosen item answers false; an unknown text does nothing.
    QAction other(QStringLiteral("Rename"));
    EXPECT_FALSE(editor->macroEditorListBox_ContextualMenuItemSelected(&other));
    EXPECT_EQ(rows(), QStringList{"m"});
}

TEST_F(MacroEditorTest, AddEditAndDeleteKeepNamesUniqueIgnoringCase)
{
    // Cancelled: nothing, and no message.
    modal->modalAnswers.push_back(answer({{"macroNameTextField", "x"}}, false));
    editor->performListCommand(QStringLiteral("Add"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(table().macros.count(), 0);

    addMacro(QStringLiteral("tidy"));
    EXPECT_EQ(rows(), QStringList{"tidy"});
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(shownTree(), QStringList{"Mappings"});
    // Each stored line gives the node's text with one leading dot per level, then its type, then
    // its parameters, separated by bars. A new macro already holds a root, so its tree is never
    // empty.
    EXPECT_EQ(stored(QStringLiteral("tidy")), QStringList{"Mappings | MappingActionTreeNode | "});
    EXPECT_EQ(table().macros.value(QStringLiteral("tidy"))->name, QStringLiteral("tidy"));

    // Each row is a command that must be refused while "tidy" is the sole macro. The commands come
    // in mixed case because their text is matched without regard to case too, and the message
    // repeats the name as typed, not as stored.
    struct Refusal
    {
        const char* command;
        const char* typed;
        const char* detail;
    } refusals[] = {
        {"Add", "TIDY", "Macro name TIDY already exists.  Macro names need to be unique"},
        {"add", "tidy", "Macro name tidy already exists.  Macro names need to be unique"},
        // OK on the name as it stands is refused too.
        {"Edit", "tidy", "Macro name tidy already exists.  Macro names need to be unique"},
        {"EDIT", "Tidy", "Macro name Tidy already exists.  Macro names need to be unique"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.typed);
        // Errors pile up from one round to the next, so they are emptied to let the count of one
        // hold for this refusal alone.
        errors.clear();
        modal->modalAnswers.push_back(answer({{"macroNameTextField", QString::fromUtf8(r.typed)}}));
        editor->performListCommand(QString::fromUtf8(r.command));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].summary, QStringLiteral("Macro naming error"));
        EXPECT_EQ(errors[0].details, QStringList{QString::fromUtf8(r.detail)});
        EXPECT_EQ(rows(), QStringList{"tidy"});
        EXPECT_EQ(table().macros.keys(), QStringList{"tidy"});
        EXPECT_EQ(selectedRow(), 0);
    }

    // The empty name is a name: once.
    errors.clear();
    addMacro(QString());
    EXPECT_EQ(rows(), (QStringList{"tidy", ""}));
    EXPECT_EQ(selectedRow(), 1);
    addMacro(QString());
    ASSERT_EQ(errors.size(), 1u);
    // The two spaces in a row after "name" are where the empty name was inserted.
    EXPECT_EQ(errors[0].details, QStringList{"Macro name  already exists.  Macro names need to be unique"});

    // Rename: the same macro under the new name only, its tree untouched, the tree view too.
    selectMacro(QStringLiteral("tidy"));
    choose(root(), QStringLiteral("Dec2Hex"));
    // Holding the node itself allows an identity check after the rename: an equal copy of the tree
    // under the new name would not pass.
    const ActionTreeNode::Ptr macroTree = table().macros.value(QStringLiteral("tidy"))->node;
    modal->modalAnswers.push_back(answer({{"macroNameTextField", "clean"}}));
    editor->performListCommand(QStringLiteral("Edit"));
    EXPECT_EQ(rows(), (QStringList{"clean", ""}));
    EXPECT_FALSE(table().macros.hasKey(QStringLiteral("tidy")));
    ASSERT_TRUE(table().macros.hasKey(QStringLiteral("clean")));
    EXPECT_EQ(table().macros.value(QStringLiteral("clean"))->name, QStringLiteral("clean"));
    EXPECT_EQ(table().macros.value(QStringLiteral("clean"))->node, macroTree);
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".d2h"}));

    // Cancelled rename: nothing.
    modal->modalAnswers.push_back(answer({{"macroNameTextField", "other"}}, false));
    editor->performListCommand(QStringLiteral("Edit"));
    EXPECT_EQ(rows(), (QStringList{"clean", ""}));

    // Delete asks nothing, empties the tree view and selects no other row.
    const qsizetype shown = modal->modalWindows.size();
    editor->performListCommand(QStringLiteral("Delete"));
    EXPECT_EQ(modal->modalWindows.size(), shown);
    EXPECT_EQ(rows(), QStringList{""});
    EXPECT_FALSE(table().macros.hasKey(QStringLiteral("clean")));
    // The view has no root at all now, unlike a new macro, which shows its "Mappings" root. With
    // no node there, no tree command has a target.
    EXPECT_EQ(tree()->RootNodeCount(), 0);
    EXPECT_EQ(selectedRow(), -1);

    // Without a selected row, Edit and Delete do nothing and show nothing.
    editor->performListCommand(QStringLiteral("Edit"));
    editor->performListCommand(QStringLiteral("Delete"));
    EXPECT_EQ(modal->modalWindows.size(), shown);
    EXPECT_EQ(rows(), QStringList{""});
}

TEST_F(MacroEditorTest, EditLeavesAMacroTheTableNoLongerHoldsAlone)
{
    addMacro(QStringLiteral("gone"));
    // The macro is taken out behind the editor's back, so its row stays in the list and stays
    // selected although the table has nothing under that name.
    table().macros.remove(QStringLiteral("gone"));
    const qsizetype shown = modal->modalWindows.size();
    editor->performListCommand(QStringLiteral("Edit"));
    EXPECT_EQ(modal->modalWindows.size(), shown) << "no dialog for a macro that is not there";
    EXPECT_EQ(table().macros.count(), 0);
    EXPECT_EQ(rows(), QStringList{"gone"});
    // Delete goes through and clears the row.
    editor->performListCommand(QStringLiteral("Delete"));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(MacroEditorTest, AfterADeleteNoTreeCommandWritesIntoAnotherMacro)
{
    addMacro(QStringLiteral("first"));
    choose(root(), QStringLiteral("Dec2Hex"));
    addMacro(QStringLiteral("second"));
    choose(root(), QStringLiteral("Lowercase"));
    // This snapshot is what "second" must still equal after the other macro is deleted and the
    // tree commands below are tried.
    const QStringList second = stored(QStringLiteral("second"));
    EXPECT_EQ(second, (QStringList{"Mappings | MappingActionTreeNode | ", ".low | low | ,,,-1"}));

    selectMacro(QStringLiteral("first"));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".d2h"}));
    editor->performListCommand(QStringLiteral("Delete"));
    EXPECT_EQ(selectedRow(), -1);
    EXPECT_FALSE(editor->hasSelectedMacro());
    // Whatever reaches the tree now, the other macro keeps its actions.
    EXPECT_FALSE(editor->macroTreeContainerInst()->perform(QStringLiteral("Dec2Hex")));
    // Storing is also called directly, without a command in front of it. With no macro selected it
    // must write nothing; otherwise the emptied view could replace the actions of "second".
    editor->storeSelectedMacroTree();
    EXPECT_EQ(stored(QStringLiteral("second")), second);

    // Selected again, it is shown and edited as before.
    selectMacro(QStringLiteral("second"));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".low"}));
    choose(root(), QStringLiteral("Uppercase"));
    EXPECT_EQ(stored(QStringLiteral("second")), (QStringList{"Mappings | MappingActionTreeNode | ",
                                                             ".low | low | ,,,-1", ".upp | upp | ,,,-1"}));
}

TEST_F(MacroEditorTest, SelectingShowsTheMacroAndDeselectingKeepsTheTree)
{
    auto rootItem = bare(QStringLiteral("Mappings"));
    rootItem->appendChild(item(QStringLiteral("prfx(,>,,-1)"), {}, QStringLiteral(">")));
    rootItem->appendChild(bare(QStringLiteral("d2h")));
    storeAndSelect(QStringLiteral("shown"), *rootItem);
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".prfx(,>,,-1)", ".d2h"}));
    for (TreeViewNode* node : tree()->allNodes())
        EXPECT_TRUE(node->isExpanded() || node->NodeCount() == 0);
    // The view has records of its own: the table's are not the view's.
    const auto viewRecord = MappingNodeData::recordOf(*root()->Node(0));
    ASSERT_TRUE(viewRecord);
    EXPECT_EQ(viewRecord->inputBase, QStringLiteral(">"));
    viewRecord->inputBase = QStringLiteral("changed in the view");
    // Index 1 is the first action below the root. It still holds ">" after the view's record was
    // changed, so an edit reaches the table only when the tree is stored.
    EXPECT_EQ(stored(QStringLiteral("shown"))[1], QStringLiteral(".prfx(,>,,-1) | prfx | ,>,,-1"));

    list()->clearSelection();
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".prfx(,>,,-1)", ".d2h"}));
}

TEST_F(MacroEditorTest, AMacroWhoseTreeDoesNotConvertIsShownAsNothingAndTakesNoOtherTree)
{
    addMacro(QStringLiteral("shown"));
    choose(root(), QStringLiteral("Lowercase"));
    // A node that says it is a prefix action but is none: its conversion to an item fails.
    auto broken = std::make_shared<MappingActionTreeNode>(QStringLiteral("Mappings"));
    // The node's type text claims a prefix action, but the object is a plain ActionTreeNode, so
    // the cast made during conversion fails with the exception expected below.
    auto forged = std::make_shared<ActionTreeNode>(QStringLiteral("prfx(,a,,-1)"));
    forged->setType(QStringLiteral("prfx"));
    broken->addSubNode(forged);
    table().storeMacro(MacroTable::makeMacro(QStringLiteral("broken"), broken));
    // The broken macro went straight into the table. The editor is reopened so that its list gains
    // a row that can be selected.
    reopenEditor();
    QStringList reported;
    const EventGuard::Reporter previous =
        EventGuard::setReporter([&](const QString& where, const QString& message) {
            reported.append(where + QStringLiteral(": ") + message);
        });
    // The reporter captures the local list by reference. It has to be taken out again on every way
    // out of the test, a failed assertion included, or later reports would write into a destroyed
    // object.
    const auto restore = qScopeGuard([&] { EventGuard::setReporter(previous); });
    selectMacro(QStringLiteral("shown"));
    ASSERT_EQ(shownTree(), (QStringList{"Mappings", ".low"}));
    // Selecting the root leaves the old tree with a chosen node, the situation in which a command
    // could wrongly act on it after the next selection.
    tree()->SelectNode(root());

    selectMacro(QStringLiteral("broken"));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("IllegalCastException"))) << reported[0].toStdString();
    // Nothing is shown, so nothing is there to choose or to drop on: the macro keeps its tree, and
    // the tree shown before goes into no macro.
    EXPECT_EQ(tree()->RootNodeCount(), 0);
    EXPECT_TRUE(menuOf(tree()->SelectedNode()).isEmpty());
    EXPECT_FALSE(editor->macroTreeContainerInst()->perform(QStringLiteral("Uppercase")));
    // The comparison is by pointer: the table must hold the very same tree, not one rebuilt from
    // the empty view.
    EXPECT_TRUE(table().macros.value(QStringLiteral("broken"))->node == broken) << "the macro keeps its tree";
    EXPECT_EQ(stored(QStringLiteral("shown")),
              (QStringList{"Mappings | MappingActionTreeNode | ", ".low | low | ,,,-1"}));

    selectMacro(QStringLiteral("shown"));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".low"}));
}

TEST_F(MacroEditorTest, ALoadKeepsTheOpenEditorsListAndShowsTheSelectedMacroAgainWhenItWasReplaced)
{
    addMacro(QStringLiteral("other"));
    choose(root(), QStringLiteral("Lowercase"));
    addMacro(QStringLiteral("kept"));
    choose(root(), QStringLiteral("Dec2Hex"));

    // Another window saves an analysis with a new version of "kept" and one more macro.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("macros.xml"));
    {
        RegexWindowFast saver;
        auto keptRoot = bare(QStringLiteral("Mappings"));
        keptRoot->appendChild(bare(QStringLiteral("upp")));
        // "KEPT" differs from the open editor's "kept" only in case, and names ignore case, so
        // loading the file replaces that macro instead of adding a second one.
        saver.macroTable->storeMacro(MacroTable::makeMacro(
            QStringLiteral("KEPT"), MappingTreeConverter::fromView(*keptRoot, saver.commandHandlers)));
        saver.macroTable->storeMacro(MacroTable::makeMacro(
            QStringLiteral("added"),
            MappingTreeConverter::fromView(*bare(QStringLiteral("Mappings")), saver.commandHandlers)));
        ASSERT_TRUE(saver.saveXmlSearchFile(path));
    }
    analysis->loadXmlSearchFile(path);
    // The list keeps its names; the selected macro, which the file replaced, shows as loaded.
    EXPECT_EQ(rows(), (QStringList{"other", "kept"}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".upp"}));
    EXPECT_TRUE(table().macros.hasKey(QStringLiteral("added")));
    // So a command adds to the loaded macro instead of writing the former tree over it.
    choose(root(), QStringLiteral("Lowercase"));
    // Had the editor kept the tree it showed before the load, this would read d2h and low. The upp
    // entry proves that the command started from the loaded macro.
    EXPECT_EQ(stored(QStringLiteral("kept")), (QStringList{"Mappings | MappingActionTreeNode | ",
                                                           ".upp | upp | ,,,-1", ".low | low | ,,,-1"}));
    // The row still reads "kept" while the macro now carries the name from the file. Lookups
    // succeed under either spelling.
    EXPECT_EQ(table().macros.value(QStringLiteral("kept"))->name, QStringLiteral("KEPT"));

    // A load that leaves the selected macro alone leaves the tree as shown, a drop not yet stored too.
    selectMacro(QStringLiteral("other"));
    // Dropping the action on itself appends a copy, so the view holds two low entries while the
    // table still has one. Showing the macro afresh during the load would lose the copy.
    drag(root()->Node(0), root()->Node(0));
    const QStringList dropped{"Mappings", ".low", ".low"};
    ASSERT_EQ(shownTree(), dropped);
    analysis->loadXmlSearchFile(path);
    EXPECT_EQ(rows(), (QStringList{"other", "kept"}));
    EXPECT_EQ(shownTree(), dropped);
    choose(root(), QStringLiteral("Uppercase"));
    EXPECT_EQ(stored(QStringLiteral("other")),
              (QStringList{"Mappings | MappingActionTreeNode | ", ".low | low | ,,,-1", ".low | low | ,,,-1",
                           ".upp | upp | ,,,-1"}));

    // Opened again, the editor lists the table as it is now.
    reopenEditor();
    EXPECT_EQ(rows(), (QStringList{"other", "KEPT", "added"}));
}

TEST_F(MacroEditorTest, AMacroBuiltInTheEditorRunsUnderACaptureGroupOfASearch)
{
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("run.log"));
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The captured values are 1f and ff, which are 31 and 255 in decimal. The expected lines
        // further down are built from these.
        file.write("io id=0x1f took=201ms\nauth id=0xff took=47ms\n");
    }
    bool progressClosed = false;
    // The progress window's ticks come at once: a run does not wait seconds for them.
    const ResultsProgress::ScopedPollPeriods quickTicks({1, 5});
    // The search runs while its progress window is up, so the hook keeps processing events until
    // that window hides itself, for at most 60 seconds. The flag separates a finished run from a
    // wait that timed out.
    modal->onShowModal = [&](QWidget* shown) {
        if (dynamic_cast<ResultsProgress*>(shown))
            progressClosed = QTest::qWaitFor([shown] { return !shown->isVisible(); }, 60000);
    };
    analysis->setDynamicBuffer(std::make_shared<DynamicBuffer>(QFileInfo(log), 1000));

    // The macro: three actions.
    addMacro(QStringLiteral("tidy"));
    choose(root(), QStringLiteral("Hex2Dec"));
    // Prefix and Postfix ask for their text in a dialog, so an answer is queued just before each
    // of them; Hex2Dec asks nothing. Actions run in tree order: 1f becomes 31, then #31, then
    // #31!.
    modal->modalAnswers.push_back(answer({{"prependTextField", "#"}}));
    choose(root(), QStringLiteral("Prefix"));
    modal->modalAnswers.push_back(answer({{"appendTextField", "!"}}));
    choose(root(), QStringLiteral("Postfix"));

    // A search whose capture group runs it.
    RegexCmdTreeView* searches = analysis->getRegexCmdTree();
    searches->SelectNode(searches->RootNode(0));
    analysis->addToHierarchyTreeView();
    TreeViewNode* search = searches->SelectedNode();
    analysis->setRegexSearchDetailsText(QStringLiteral("id=0x([0-9a-f]+)"));
    DesktopTreeView* mapping = analysis->getRegexSearchActionText();
    // The assertion inside returns from this lambda only, not from the test, so a caption that is
    // not found is reported and the test goes on.
    const auto chooseInMapping = [&](TreeViewNode* node, const QString& caption) {
        mapping->SelectNode(node);
        QMenu menu;
        mapping->buildContextualMenu(menu, {});
        QAction* item = findItem(menu, caption);
        ASSERT_TRUE(item) << caption.toStdString();
        mapping->chooseContextualMenuItem(item);
    };
    chooseInMapping(mapping->RootNode(0), QStringLiteral("$1 - ([0-9a-f]+)"));
    // The macro was added as "tidy" and is chosen here as "TIDY", so the run also checks that the
    // name is found regardless of case.
    modal->modalAnswers.push_back(answer({{"macroNameComboBox", "TIDY"}}));
    chooseInMapping(mapping->RootNode(0)->Node(0), QStringLiteral("Macro"));
    analysis->WestContainerInst()->RAWWestTopContainerInst()->ApplyButton_Pressed();

    searches->SelectNode(searches->RootNode(0));
    analysis->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosed);
    const auto& results = searches->nodeOf(search)->getSearchDescriptor()->getResults();
    ASSERT_EQ(results.size(), 2);
    // Only the text of the capture group is replaced. The 0x in front of it belongs to the pattern
    // but not to the group, so it stays and the result reads 0x#31!.
    EXPECT_EQ(results[0]->lineDesc->lineText, QStringLiteral("io id=0x#31! took=201ms"));
    EXPECT_EQ(results[1]->lineDesc->lineText, QStringLiteral("auth id=0x#255! took=47ms"));

    // Edited in the editor, the next run follows.
    modal->modalAnswers.push_back(answer({{"prependTextField", "n="}}));
    // Node 1 is the prefix action, as the conversion is node 0. The search is not touched: the new
    // text must reach it through the shared macro alone.
    choose(root()->Node(1), QStringLiteral("Edit"));
    searches->SelectNode(searches->RootNode(0));
    // The flag is still true from the previous run and must be reset, or the assertion below would
    // pass without this run having ended.
    progressClosed = false;
    analysis->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosed);
    const auto& again = searches->nodeOf(search)->getSearchDescriptor()->getResults();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0]->lineDesc->lineText, QStringLiteral("io id=0xn=31! took=201ms"));

    // The root dropped on itself adds a copy of its actions below them, which run after them.
    choose(root()->Node(0), QStringLiteral("Delete"));
    // The conversion was deleted just before, so the two remaining actions are the ones copied,
    // under a nested "Mappings" node.
    drag(root(), root());
    ASSERT_EQ(shownTree(), (QStringList{"Mappings", ".prfx(,n=,,-1)", ".pofx(,!,,-1)", ".Mappings",
                                        "..prfx(,n=,,-1)", "..pofx(,!,,-1)"}));
    // A drop changes just the view. The Edit that follows is cancelled and alters no action, yet
    // it is the command that gets the dropped tree stored, so the next run sees it.
    modal->modalAnswers.push_back(answer({}, false));
    choose(root()->Node(0), QStringLiteral("Edit"));
    searches->SelectNode(searches->RootNode(0));
    progressClosed = false;
    analysis->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosed);
    const auto& twice = searches->nodeOf(search)->getSearchDescriptor()->getResults();
    ASSERT_EQ(twice.size(), 2);
    // With the conversion gone the digits stay hexadecimal. The outer actions turn 1f into n=1f
    // and then n=1f!, and the copied ones add n= and ! once more, giving n=n=1f!!.
    EXPECT_EQ(twice[0]->lineDesc->lineText, QStringLiteral("io id=0xn=n=1f!! took=201ms"));
    EXPECT_EQ(twice[1]->lineDesc->lineText, QStringLiteral("auth id=0xn=n=ff!! took=47ms"));
}

} // namespace
