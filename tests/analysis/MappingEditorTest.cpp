/*
 * Drives the mapping editor of an analysis window through its fields, menus, dialogs and drags,
 * and checks the mapping tree, the Apply button, the undo history and the lines a run yields. Most
 * tests add a search under Root File, build its mapping with choose(), and compare the tree as
 * dotted text from shownMapping(). Dialog answers are queued before the menu item that opens the
 * dialog is chosen. Node pointers belong to the tree on show, so tests look nodes up by position
 * again once that tree may have been refilled. The last two tests exercise the search and replace
 * pane alone, without a window.
 */
#include "AnalysisFixtures.h"
#include "AnalysisWindowFixture.h"
#include "analysis/RAWSearchMappingContainer.h"
#include "analysis/RAWSearchReplaceInputContainer.h"
#include "analysis/RAWWestContainer.h"
#include "analysis/RAWWestTopContainer.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "app/widgets/Xojo_Splitter.h"
#include "logfile/DynamicBuffer.h"
#include "model/MappingTreeConverter.h"
#include "platform/widgets/DesktopBevelButton.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/TestModalService.h"
#include "platform/widgets/TreeViewViewDropTracking.h"
#include "run/widgets/ResultsProgress.h"
#include "vars/VariableTable.h"
#include "vars/widgets/DataTableWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <functional>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

using Fields = std::vector<std::pair<const char*, QString>>;

// Types into the named fields of the dialog shown, then presses OK (or Cancel).
std::function<void(QWidget*)> answer(Fields fields, bool ok = true)
{
    // The returned function runs later, while the dialog is open, so it keeps its own copy of the
    // fields. With no fields it only presses the button and accepts the dialog as it was filled.
    return [fields = std::move(fields), ok](QWidget* window) {
        for (const auto& [name, value] : fields) {
            QWidget* field = window->findChild<QWidget*>(QString::fromLatin1(name));
            // A missing field ends this function alone, before any button is pressed. The test
            // itself goes on.
            ASSERT_TRUE(field) << name;
            if (auto* line = qobject_cast<QLineEdit*>(field))
                line->setText(value);
            else if (auto* box = qobject_cast<QComboBox*>(field))
                box->setEditText(value);
            else if (auto* area = qobject_cast<QPlainTextEdit*>(field))
                area->setPlainText(value);
        }
        // The button is clicked last, so the dialog reads the texts just entered. On Cancel the
        // same texts have been entered and must be dropped by the dialog.
        window->findChild<QPushButton*>(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton"))
            ->click();
    };
}

// Searches depth first in menu order and returns the first match, so captions inside submenus are
// found as well. An entry that opens a submenu is compared by its own caption before its contents
// are searched. Yields null if nothing matches.
QAction* findItem(QMenu& menu, const QString& caption)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == caption)
            return action;
        if (action->menu())
            if (QAction* inner = findItem(*action->menu(), caption))
                return inner;
    }
    return nullptr;
}

// A snapshot of the Apply button that can be compared as a whole: two looks are equal only if both
// caption and colour agree.
struct Look
{
    QString caption;
    QColor colour;
    bool operator==(const Look&) const = default;
};
// The two states differ in both parts: pending reads "Apply" on red, applied has no caption and is
// green.
const Look kPendingLook{QStringLiteral("Apply"), QColor(0xFF, 0x00, 0x00)};
const Look kAppliedLook{QString(), QColor(0x00, 0xFF, 0x00)};

// Lies in the namespace of Look, where gtest finds it by argument-dependent lookup. A pending look
// prints as "Apply" #ff0000.
void PrintTo(const Look& look, std::ostream* out)
{
    *out << '"' << look.caption.toStdString() << "\" " << look.colour.name().toStdString();
}

// Helpers that act on the editor as a user would and read back what it shows. The accessors go
// through the window on each call instead of keeping pointers, so they still work after a test has
// put another window in place.
class MappingEditorTest : public AnalysisWindowFixture
{
protected:
    RAWSearchReplaceInputContainer* input() const { return lower()->RAWSearchReplaceInputContainer1(); }
    TreeViewViewDropTracking* mapping() const
    {
        return lower()->RAWSearchMappingContainer1()->regexActionDetailsTreeView();
    }
    // The "Mappings" root. Capture groups, tables and reports are its children in the order they
    // were added, so mappings()->Node(0)->Node(0) is the first action of the first group.
    TreeViewNode* mappings() const { return mapping()->RootNode(0); }
    bool pending() const { return top()->applyPending(); }

    // What the Apply button shows: its caption and the colour of its swatch.
    Look look() const
    {
        DesktopBevelButton* apply = top()->ApplyButton();
        // The swatch is read from the icon at the button's own size, and its middle pixel stands
        // for the colour. An empty icon gives an invalid colour, which matches neither of the two
        // known looks.
        const QImage swatch = apply->icon().pixmap(apply->size()).toImage();
        return {apply->text(),
                swatch.isNull() ? QColor() : QColor(swatch.pixel(swatch.width() / 2, swatch.height() / 2))};
    }
    QPlainTextEdit* patternArea() const { return input()->regexSearchDetailsTextArea(); }
    QPlainTextEdit* replacementArea() const { return input()->regexSearchReplacementTextArea(); }
    QLineEdit* summaryField() const { return lower()->RegexSearchSummaryTextField(); }
    // Keys typed one by one as the user does: at the end of a field, or over its whole text.
    void type(QWidget* field, const char* keys)
    {
        // Keys go in where the cursor stands, so it is moved to the end first.
        toEnd(field);
        QTest::keyClicks(field, QString::fromUtf8(keys));
    }
    void retype(QWidget* field, const char* keys)
    {
        // Selecting everything makes the first key replace the old text. The field then passes
        // through each shorter text on its way, so the button's final look is settled by the last
        // key.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::fromUtf8(keys));
    }
    void backspace(QWidget* field)
    {
        // Deletes the last character, whatever position the cursor was left in by an earlier step.
        toEnd(field);
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    static void toEnd(QWidget* field)
    {
        // The two kinds of field move their cursor by different calls. Passing false to the line
        // edit moves it without selecting, as a selection would be replaced by the next key.
        if (auto* area = qobject_cast<QPlainTextEdit*>(field))
            area->moveCursor(QTextCursor::End);
        else if (auto* line = qobject_cast<QLineEdit*>(field))
            line->end(false);
    }
    void chooseType(int index) { input()->serachTypeRadioButtons()->item(index)->click(); }
    // What the program sets when the fields are hidden.
    void setAllFields()
    {
        patternArea()->setPlainText(QStringLiteral("p"));
        replacementArea()->setPlainText(QStringLiteral("r"));
        summaryField()->setText(QStringLiteral("s"));
        input()->serachTypeRadioButtons()->setSelectedIndex(2);
    }
    // Drags one node of the mapping tree onto another, as the user would (none: lets the drag end
    // off the tree).
    void drag(TreeViewNode* dragged, TreeViewNode* target)
    {
        // The drag runner is static and shared by all such trees, so it is reset when this call
        // ends. Otherwise a later drag would still run a lambda holding this target.
        auto restore = qScopeGuard([] { TreeViewViewDropTracking::setDragRunner({}); });
        TreeViewViewDropTracking::setDragRunner(
            [target](TreeViewViewDropTracking& view, const QString& text) {
                // Without a target nothing is dropped, and the view is left with the node it was
                // dragging.
                if (target)
                    view.dropObject(target, text);
            });
        mapping()->beginDragNode(dragged);
    }

    // Adds a search under parent and applies it with these fields and an empty mapping.
    TreeViewNode* addSearch(TreeViewNode* parent, const QString& summary, const QString& pattern,
                            const QString& replacement = {})
    {
        // The new search becomes a child of the selected node and is itself selected from then on.
        // The fields set next, the press of Apply and the returned node all refer to it.
        tree()->SelectNode(parent);
        window->addToHierarchyTreeView();
        window->setRegexSearchSummaryText(summary);
        window->setRegexSearchDetailsText(pattern);
        window->setRegexReplaceDetailsText(replacement);
        top()->ApplyButton_Pressed();
        return tree()->SelectedNode();
    }

    // Chooses the item of that caption from the mapping tree's menu for node, as the user would.
    void choose(TreeViewNode* node, const QString& caption)
    {
        // The menu is built for the selected node, so the selection comes first. It also means a
        // call to choose() changes the selection.
        mapping()->SelectNode(node);
        QMenu menu;
        mapping()->buildContextualMenu(menu, {});
        QAction* item = findItem(menu, caption);
        // These checks leave only this helper when they fail, so the test carries on with the item
        // not chosen.
        ASSERT_TRUE(item) << caption.toStdString();
        ASSERT_TRUE(item->isEnabled()) << caption.toStdString();
        // The item belongs to the local menu and has to be used before this function returns. If
        // it opens a dialog, the dialog is answered from the queue during this call.
        mapping()->chooseContextualMenuItem(item);
    }
    // Lists the top level only, with "-" for a separator, so positions in the list count
    // separators too. Entries of a submenu are not included.
    QStringList menuOf(TreeViewNode* node)
    {
        mapping()->SelectNode(node);
        QMenu menu;
        mapping()->buildContextualMenu(menu, {});
        QStringList out;
        for (QAction* action : menu.actions())
            out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    }
    QStringList shownMapping() const
    {
        // Each line has one dot per level below the root: an action in the first group reads
        // "..d2h" under ".$1 - (a)" under "Mappings".
        QStringList out;
        for (TreeViewNode* node : mapping()->allNodes())
            out.append(QString(node->Depth(), u'.') + node->Text());
        return out;
    }
    std::shared_ptr<OperationDescriptor> recordOf(TreeViewNode* node) const
    {
        // Gives the record the node itself holds and not a copy, or null if its data is of another
        // type.
        return node->ItemData().value<std::shared_ptr<OperationDescriptor>>();
    }
};

} // namespace

// Runs a table of edits on one window and compares the button before and after each. No case
// presses Apply, so the searches prepared here keep their stored texts throughout, and selecting
// one again undoes whatever an earlier case typed.
TEST_F(MappingEditorTest, TheApplyButtonFollowsTheEditFieldsWithLetterCaseIgnored)
{
    // A search of the file with a mapping, one with a replacement and the search type "RP", one
    // added and never applied, and one that reads "root FILE".
    TreeViewNode* stored = addSearch(rootFile(), QStringLiteral("sum"), QStringLiteral("ab(c)"));
    // Gives the stored search one group with one prefix, the nodes that group() and prefix() find
    // later.
    choose(mappings(), QStringLiteral("$1 - (c)"));
    modal->modalAnswers.push_back(answer({{"prependTextField", ">"}}));
    choose(mappings()->Node(0), QStringLiteral("Prefix"));
    // addSearch() applied the search with an empty mapping, so a second Apply is needed to store
    // the group and prefix.
    top()->ApplyButton_Pressed();
    // Built step by step because addSearch() has no parameter for the search type.
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    window->setRegexSearchSummaryText(QStringLiteral("rep"));
    window->setRegexSearchDetailsText(QStringLiteral("b"));
    window->setRegexReplaceDetailsText(QStringLiteral("x y"));
    chooseType(1);
    top()->ApplyButton_Pressed();
    TreeViewNode* replaced = tree()->SelectedNode();
    TreeViewNode* namedRoot = addSearch(rootFile(), QStringLiteral("other"), QStringLiteral("o"));
    // Renames only the tree node. The search under it keeps the summary "other", so what counts in
    // the cases below is the text the node shows.
    namedRoot->setText(QStringLiteral("root FILE"));
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    // Added but not applied, so its stored pattern, replacement and summary are all empty.
    TreeViewNode* fresh = tree()->SelectedNode();
    // Looked up on every call, because a change of selection refills the mapping tree and a node
    // taken here could be gone when the case runs.
    auto group = [&] { return mappings()->Node(0); };
    auto prefix = [&] { return mappings()->Node(0)->Node(0); };

    // AsBefore compares with the look taken right before the edit, so it can mean either state,
    // depending on how the case began.
    enum class Shows { Pending, Applied, AsBefore };
    struct Case
    {
        const char* name;
        // The node the edit is made on; none: nothing is selected.
        TreeViewNode* node;
        // Whether the button shows pending when the edit begins.
        bool startsPending;
        // Runs only when the loop reaches the case, after the node has been selected. It captures
        // by reference and so needs the locals above.
        std::function<void()> edit;
        Shows shows;
    };
    const Case cases[] = {
        // The texts of a stored search.
        {"a character typed into the pattern", stored, false, [&] { type(patternArea(), "d"); },
         Shows::Pending},
        {"the character deleted again", stored, false,
         [&] {
             // "ab(c)" becomes "ab(c)d" and then "ab(c)" again. Equal text brings the button back,
             // although edits were made.
             type(patternArea(), "d");
             backspace(patternArea());
         },
         Shows::Applied},
        {"the pattern retyped in other letter case", stored, true, [&] { retype(patternArea(), "AB(C)"); },
         Shows::Applied},
        {"the summary retyped in other letter case", stored, true, [&] { retype(summaryField(), "SUM"); },
         Shows::Applied},
        {"the replacement retyped in other letter case", replaced, true,
         [&] { retype(replacementArea(), "X Y"); }, Shows::Applied},
        {"the replacement edited back to the stored text", replaced, false,
         [&] {
             // "x y" shrinks to "x " and grows to "x y" again, so the last key restores the stored
             // text.
             backspace(replacementArea());
             type(replacementArea(), "y");
         },
         Shows::Applied},
        {"the replacement edited back while the pattern differs", replaced, false,
         [&] {
             // The replacement ends as stored, but the pattern still reads "b!". One matching
             // field is not enough: all three texts must match before the button shows applied.
             type(patternArea(), "!");
             backspace(replacementArea());
             type(replacementArea(), "y");
         },
         Shows::Pending},
        {"the replacement edited back while the summary differs", replaced, false,
         [&] {
             // The same with the summary left at "rep!", so the summary takes part in the
             // comparison as well.
             type(summaryField(), "!");
             backspace(replacementArea());
             type(replacementArea(), "y");
         },
         Shows::Pending},
        // The search type marks pending and is not compared.
        {"another search type chosen", stored, false, [&] { chooseType(2); }, Shows::Pending},
        {"the stored search type chosen back", stored, false,
         [&] {
             // Ends on the stored type 0 and still shows pending, since a click on a type marks
             // the button without looking at what is stored.
             chooseType(2);
             chooseType(0);
         },
         Shows::Pending},
        {"the pattern edited back to the stored text after a type change", stored, false,
         [&] {
             // Type 1 stays chosen although 0 is stored. The text edits that follow compare texts
             // only, so the button ends up applied with another type selected.
             chooseType(1);
             type(patternArea(), "d");
             backspace(patternArea());
         },
         Shows::Applied},
        {"the replacement edited back to the stored text after a type change", replaced, false,
         [&] {
             // The stored type here is 1. The choice of 0 is passed over in the same way once the
             // replacement reads "x y" again.
             chooseType(0);
             type(replacementArea(), "!");
             backspace(replacementArea());
         },
         Shows::Applied},
        // A change of the mapping tree marks pending and is not compared.
        {"an action added", stored, false, [&] { choose(group(), QStringLiteral("Dec2Hex")); },
         Shows::Pending},
        {"the pattern edited back to the stored text after a mapping change", stored, false,
         [&] {
             // The added action stays in the tree. Once the pattern matches again the button shows
             // applied, with the mapping left out of the comparison.
             choose(group(), QStringLiteral("Dec2Hex"));
             type(patternArea(), "d");
             backspace(patternArea());
         },
         Shows::Applied},
        {"an action added and deleted again", stored, false,
         [&] {
             // The prefix is child 0 of the group, so the action just added is child 1. Deleting
             // it restores the stored mapping, yet both steps mark pending.
             choose(group(), QStringLiteral("Dec2Hex"));
             choose(group()->Node(1), QStringLiteral("Delete"));
         },
         Shows::Pending},
        {"an argument Edit confirmed without a change", stored, false,
         [&] {
             // Confirming is enough to mark pending, even if the arguments come out as they went
             // in.
             modal->modalAnswers.push_back(answer({}));
             choose(prefix(), QStringLiteral("Edit"));
         },
         Shows::Pending},
        {"an argument dialog cancelled", stored, false,
         [&] {
             // The text is typed before Cancel is pressed, so the case covers a dialog that was
             // changed and then dismissed.
             modal->modalAnswers.push_back(answer({{"prependTextField", "#"}}, false));
             choose(prefix(), QStringLiteral("Edit"));
         },
         Shows::AsBefore},
        {"a capture group's Edit", stored, false,
         [&] {
             // Changing which group a node stands for leaves the button alone, unlike an edit of
             // an action's arguments.
             modal->modalAnswers.push_back(answer({{"mappingArgComboBox", "$2"}}));
             choose(group(), QStringLiteral("Edit"));
         },
         Shows::AsBefore},
        {"a capture group's Edit while pending", stored, true,
         [&] {
             // Starting from pending as well shows that this Edit leaves the look untouched, and
             // does not merely happen to end on applied.
             modal->modalAnswers.push_back(answer({{"mappingArgComboBox", "$2"}}));
             choose(group(), QStringLiteral("Edit"));
         },
         Shows::AsBefore},
        {"Ignore Map Errors", stored, false, [&] { choose(mappings(), QStringLiteral("Ignore Map Errors")); },
         Shows::AsBefore},
        {"a drop that adds a copy", stored, false, [&] { drag(prefix(), group()); }, Shows::Pending},
        {"a refused drop", stored, false, [&] { drag(group(), mappings()); }, Shows::AsBefore},
        // A search never applied: clean exactly while all three texts are empty.
        {"a character typed into a new search's pattern", fresh, false, [&] { type(patternArea(), "a"); },
         Shows::Pending},
        {"a new search's pattern emptied again", fresh, false,
         [&] {
             type(patternArea(), "a");
             backspace(patternArea());
         },
         Shows::Applied},
        {"a new search's pattern emptied while its summary holds a space", fresh, false,
         [&] {
             // A single space counts as text, so the summary is not empty and the search stays
             // pending after its pattern is cleared.
             type(summaryField(), " ");
             type(patternArea(), "a");
             backspace(patternArea());
         },
         Shows::Pending},
        {"a new search's replacement emptied again", fresh, false,
         [&] {
             type(replacementArea(), "r");
             backspace(replacementArea());
         },
         Shows::Applied},
        {"a new search's replacement emptied while its pattern holds text", fresh, false,
         [&] {
             // The pattern still holds "a" when the replacement is emptied, and so the three texts
             // are not all empty.
             type(patternArea(), "a");
             type(replacementArea(), "r");
             backspace(replacementArea());
         },
         Shows::Pending},
        {"a new search's type chosen and chosen back", fresh, false,
         [&] {
             chooseType(1);
             chooseType(0);
         },
         Shows::Pending},
        // Nothing selected, or "Root File" in any letter case: the button keeps its look.
        {"the pattern typed with nothing selected", nullptr, false, [&] { type(patternArea(), "zz"); },
         Shows::AsBefore},
        {"a search type chosen with nothing selected", nullptr, false, [&] { chooseType(2); },
         Shows::AsBefore},
        {"the pattern retyped as stored with nothing selected", nullptr, true,
         [&] { retype(patternArea(), "ab(c)"); }, Shows::AsBefore},
        {"the fields set on Root File", rootFile(), false, [&] { setAllFields(); }, Shows::AsBefore},
        {"the fields set on Root File while pending", rootFile(), true, [&] { setAllFields(); },
         Shows::AsBefore},
        {"the fields set on a search that reads root FILE", namedRoot, false, [&] { setAllFields(); },
         Shows::AsBefore},
        {"the fields set on a search that reads root FILE while pending", namedRoot, true,
         [&] { setAllFields(); }, Shows::AsBefore},
        // A selection leaves the button applied once the fields are filled, except on "Root File".
        {"a search of another type selected after an unapplied edit", stored, false,
         [&] {
             // Selecting another search replaces the unapplied text with that search's stored
             // fields, and the button follows them.
             type(patternArea(), "d");
             tree()->SelectNode(replaced);
         },
         Shows::Applied},
        {"a new search selected after one of type RP", replaced, false,
         [&] {
             type(patternArea(), "d");
             tree()->SelectNode(fresh);
         },
         Shows::Applied},
        {"Root File selected after an unapplied edit", stored, false,
         [&] {
             // The pending look left by the edit stays, because filling the panes for Root File
             // does not touch the button.
             type(patternArea(), "d");
             tree()->SelectNode(rootFile());
         },
         Shows::Pending},
        {"a search that reads root FILE selected after an unapplied edit", stored, false,
         [&] {
             // The node is a real search, but its text equals "Root File" when letter case is
             // ignored, so it is treated the same way.
             type(patternArea(), "d");
             tree()->SelectNode(namedRoot);
         },
         Shows::Pending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases on Root File, on the renamed node or on nothing first select the stored search.
        // There the button can be brought to a known look before the selection moves on.
        const bool onASearch = c.node == stored || c.node == replaced || c.node == fresh;
        // Going by way of Root File makes the next selection a real change even if the node was
        // selected already, so its fields are filled afresh.
        tree()->SelectNode(rootFile());
        tree()->SelectNode(onASearch ? c.node : stored);
        if (look() != kAppliedLook) {
            ADD_FAILURE() << "a selected search shows applied";
            // Skips just this case, so one bad starting state does not keep the rest of the table
            // from running.
            continue;
        }
        // Done while a search is still selected, because choosing a type leaves the button alone
        // when nothing or Root File is selected.
        if (c.startsPending) {
            // The type chosen away and back: the fields stay as stored.
            chooseType(2);
            chooseType(0);
            if (look() != kPendingLook) {
                ADD_FAILURE() << "the type chosen away and back shows pending";
                continue;
            }
        }
        if (!onASearch)
            tree()->SelectNode(c.node);
        // Taken after the last selection, so AsBefore measures the edit alone and not the move to
        // the node.
        const Look before = look();
        c.edit();
        EXPECT_EQ(look(), c.shows == Shows::Pending   ? kPendingLook
                          : c.shows == Shows::Applied ? kAppliedLook
                                                      : before);
    }
}

// Apply leaves the button applied whether the press stored something, was refused or had no search
// to work on. Each round first makes the button pending, so the applied look has to come from the
// press.
TEST_F(MappingEditorTest, EveryPressOfApplyAndANewWindowShowTheButtonApplied)
{
    // Holds for a new window before any search has been added.
    EXPECT_EQ(look(), kAppliedLook);
    TreeViewNode* search = addSearch(rootFile(), QStringLiteral("sum"), QStringLiteral("a"));
    struct Case
    {
        const char* name;
        // Puts the panes where Apply is pressed, after an edit has made the button pending.
        std::function<void()> place;
        // Whether the press must bring up a modal window that tells of the refusal.
        bool refused;
    } cases[] = {
        {"an edited search", [] {}, false},
        {"a search named like a fixed node", [&] { retype(summaryField(), "Reports"); }, true},
        {"Root File", [&] { tree()->SelectNode(rootFile()); }, true},
        {"nothing selected", [&] { tree()->SelectNode(nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refills the fields from the stored search. The first round stores "ab", so the second
        // starts from "ab" and types "abb".
        tree()->SelectNode(search);
        type(patternArea(), "b");
        ASSERT_EQ(look(), kPendingLook);
        c.place();
        // Empties the record of shown windows, so anything in it after the click comes from this
        // press.
        modal->modalWindows.clear();
        top()->ApplyButton()->click();
        EXPECT_EQ(look(), kAppliedLook);
        EXPECT_EQ(!modal->modalWindows.isEmpty(), c.refused) << "a refusal is told";
    }
    auto second = std::make_unique<RegexWindowFast>();
    // This window has not been shown, and its caption alone is compared.
    DesktopBevelButton* apply = second->WestContainerInst()->RAWWestTopContainerInst()->ApplyButton();
    EXPECT_EQ(apply->text(), QString());
}

// The replacement text by itself decides whether the mapping pane and its bar are shown. The
// selection matters only for the button, which must keep its look unless a search is selected.
TEST_F(MappingEditorTest, TheMappingPaneShowsExactlyWhileTheReplacementIsEmptyWhateverIsSelected)
{
    TreeViewNode* search = addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("a"));
    TreeViewNode* namedRoot = addSearch(rootFile(), QStringLiteral("n"), QStringLiteral("b"));
    namedRoot->setText(QStringLiteral("ROOT file"));
    auto mappingShown = [&] {
        // isVisibleTo() asks whether the widget would be seen if the window were, so the answer
        // does not depend on the window's own state.
        return lower()->RAWSearchMappingContainer1()->isVisibleTo(window.get()) &&
               lower()->MappingSpliiter()->isVisibleTo(window.get());
    };
    struct Selection
    {
        const char* name;
        TreeViewNode* node;
    } selections[] = {{"a search", search},
                      {"nothing", nullptr},
                      {"Root File", rootFile()},
                      {"a search that reads ROOT file", namedRoot}};
    // A space and a line break count as a replacement, so the text is not trimmed. The empty text
    // comes last: the pane must come back after being hidden, and the next selection starts with
    // it shown.
    const std::pair<const char*, bool> texts[] = {{"x", false}, {" ", false}, {"\n", false}, {"", true}};
    for (const Selection& selection : selections) {
        SCOPED_TRACE(selection.name);
        // Each round comes from the same ordinary search, so the fields and the button start alike
        // for every selection.
        tree()->SelectNode(search);
        tree()->SelectNode(selection.node);
        const Look before = look();
        for (const auto& [text, shown] : texts) {
            SCOPED_TRACE(text);
            window->setRegexReplaceDetailsText(QString::fromUtf8(text));
            EXPECT_EQ(mappingShown(), shown);
            // On an ordinary search the new replacement may change the button, so the look is
            // compared only for the other selections.
            if (selection.node != search) {
                EXPECT_EQ(look(), before);
            }
        }
    }
}

// Walks through three states of the mapping: the group alone, the prefix "first" and the prefix
// "second". Each Undo goes back one state and must restore the node's record along with its text.
TEST_F(MappingEditorTest, UndoAfterAnArgumentEditBringsBackTextAndArguments)
{
    TreeViewNode* search = addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("a(b)"));
    choose(mappings(), QStringLiteral("$1 - (b)"));
    TreeViewNode* group = mappings()->Node(0);
    modal->modalAnswers.push_back(answer({{"prependTextField", "first"}}));
    choose(group, QStringLiteral("Prefix"));
    top()->ApplyButton_Pressed();
    // Kept from before the edit, to check later that the applied search has not changed along with
    // the view.
    const auto applied = tree()->nodeOf(search)->getSearchDescriptor();

    TreeViewNode* prefix = mappings()->Node(0)->Node(0);
    // The argument text lists amount, input base, output base and width. A prefix keeps its text
    // as the input base, hence the empty first place before "first" and the -1 at the end.
    EXPECT_EQ(prefix->Text(), QStringLiteral("prfx(,first,,-1)"));
    modal->modalAnswers.push_back(answer({{"prependTextField", "second"}}));
    choose(prefix, QStringLiteral("Edit"));
    // Taken again by position instead of trusting the pointer from before the Edit.
    prefix = mappings()->Node(0)->Node(0);
    EXPECT_EQ(prefix->Text(), QStringLiteral("prfx(,second,,-1)"));
    // Text and record are separate, and a run depends on the record, so both are checked.
    EXPECT_EQ(recordOf(prefix)->inputBase, QStringLiteral("second"));
    EXPECT_TRUE(pending());
    // The applied search has its own record, untouched by the edit.
    const auto appliedPrefix = MappingTreeConverter::toSaved(*applied->getActionDetails());
    // The path goes from the root to the group and then to the prefix. The saved value is the part
    // of the name between the parentheses.
    EXPECT_EQ(appliedPrefix->subNodes[0]->subNodes[0]->name, QStringLiteral("prfx(,first,,-1)"));
    EXPECT_EQ(appliedPrefix->subNodes[0]->subNodes[0]->value, QStringLiteral(",first,,-1"));

    ASSERT_EQ(menuOf(mappings()).last(), QStringLiteral("Undo"));
    choose(mappings(), QStringLiteral("Undo"));
    prefix = mappings()->Node(0)->Node(0);
    EXPECT_EQ(prefix->Text(), QStringLiteral("prfx(,first,,-1)"));
    EXPECT_EQ(recordOf(prefix)->inputBase, QStringLiteral("first"));
    // Back at the applied state, and marked pending all the same: a change of the mapping tree is
    // not compared.
    EXPECT_TRUE(pending());
    // Undo stored nothing, so a second Undo goes back once more, to the group alone.
    choose(mappings(), QStringLiteral("Undo"));
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (b)"}));
    EXPECT_TRUE(pending());
}

// A drop copies the node and leaves the original where it was. The history must grow by one for a
// drop that is carried out and not at all for one that is refused.
TEST_F(MappingEditorTest, DragAndDropCopiesIntoTheHistoryAndARefusedDropStoresNothing)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("(a)(b)"));
    choose(mappings(), QStringLiteral("$1 - (a)"));
    choose(mappings(), QStringLiteral("$2 - (b)"));
    choose(mappings()->Node(0), QStringLiteral("Dec2Hex"));
    choose(mappings()->Node(0), QStringLiteral("Uppercase"));
    // The four menu choices above have their own effect on the history, so the checks compare
    // against this count and not against a fixed number.
    const qsizetype snapshots = window->actionTreeHistory.size();

    // The user drags "upp" onto the second group: the copy goes first in it.
    TreeViewNode* upp = mappings()->Node(0)->Node(1);
    TreeViewNode* second = mappings()->Node(1);
    // This test sets the static runner several times. The guard clears it on every way out, and
    // with it the lambdas that refer to locals here.
    auto restore = qScopeGuard([] { TreeViewViewDropTracking::setDragRunner({}); });
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking& view, const QString& text) { view.dropObject(second, text); });
    mapping()->beginDragNode(upp);
    // "upp" is now in both groups: the copy was added to the second and the original stays in the
    // first.
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (a)", "..d2h", "..upp", ".$2 - (b)", "..upp"}));
    EXPECT_EQ(window->actionTreeHistory.size(), snapshots + 1);
    EXPECT_TRUE(pending());

    // The root and table nodes are not dragged; a drop on the root is refused and stores nothing.
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking& view, const QString& text) { view.dropObject(mappings(), text); });
    // Drags "d2h", which may be dragged, so the refusal is due to the root as the target.
    mapping()->beginDragNode(mappings()->Node(0)->Node(0));
    EXPECT_EQ(window->actionTreeHistory.size(), snapshots + 1);
    // Set only if a drag reaches the runner, so it staying false shows that dragging the root or
    // the table never began.
    bool dragged = false;
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking&, const QString&) { dragged = true; });
    mapping()->beginDragNode(mappings());
    modal->modalAnswers.push_back(answer({{"tableNameTextField", "t"}}));
    choose(mappings(), QStringLiteral("Table"));
    // Node 2 is the new table, after the two groups.
    mapping()->beginDragNode(mappings()->Node(2));
    EXPECT_FALSE(dragged);
    EXPECT_EQ(mapping()->inflightNode(), nullptr);
}

// The tree remembers the dragged node until a drop uses it up. A later text drop adds a copy of
// that node whatever the text says, even after another search has been selected.
TEST_F(MappingEditorTest, ADragThatEndsElsewhereLeavesItsNodeForTheNextTextDropOnTheTree)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("(a)(b)"));
    choose(mappings(), QStringLiteral("$1 - (a)"));
    choose(mappings(), QStringLiteral("$2 - (b)"));
    choose(mappings()->Node(0), QStringLiteral("Uppercase"));
    top()->ApplyButton_Pressed();
    ASSERT_FALSE(pending());
    const qsizetype snapshots = window->actionTreeHistory.size();
    // visualItemRect() gives an empty rectangle for a row under a closed node, so the rows are
    // opened before drop points are taken from them.
    mapping()->expandAll();
    // Text let go over a node, as when it is dragged over from the pattern field.
    const auto dropText = [this](TreeViewNode* target) {
        QMimeData data;
        // The text matches no node in the tree, so a node that appears after the drop can only
        // come from the remembered drag.
        data.setText(QStringLiteral("(a)"));
        const QPoint at = mapping()->visualItemRect(target).center();
        QWidget* viewport = mapping()->viewport();
        // Enter, move and drop go to the viewport in the order of a real drag, at the middle of
        // the target row.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
    };

    // Nothing dragged from the tree yet: the text changes nothing.
    dropText(mappings()->Node(1));
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (a)", "..upp", ".$2 - (b)"}));
    EXPECT_FALSE(pending());

    // "upp" dragged off the tree and let go elsewhere: the next text dropped on the tree is it.
    drag(mappings()->Node(0)->Node(0), nullptr);
    // The drag ended without a drop, so nothing was changed and no snapshot was stored.
    EXPECT_EQ(window->actionTreeHistory.size(), snapshots);
    dropText(mappings()->Node(1));
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (a)", "..upp", ".$2 - (b)", "..upp"}));
    EXPECT_TRUE(pending());
    EXPECT_EQ(window->actionTreeHistory.size(), snapshots + 1);
    // That drop let it go.
    dropText(mappings()->Node(1));
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (a)", "..upp", ".$2 - (b)", "..upp"}));
    EXPECT_EQ(window->actionTreeHistory.size(), snapshots + 1);

    // Still so when another search is shown meanwhile: its tree takes a copy of that node.
    top()->ApplyButton_Pressed();
    // Drags "upp" out of the first search and lets it go elsewhere. The tree is then refilled for
    // the next search, so the remembered node must outlast the one it was dragged from.
    drag(mappings()->Node(0)->Node(0), nullptr);
    addSearch(rootFile(), QStringLiteral("t"), QStringLiteral("(c)"));
    choose(mappings(), QStringLiteral("$1 - (c)"));
    ASSERT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (c)"}));
    // The tree was refilled for the new search, so its rows have to be opened again before the
    // drop.
    mapping()->expandAll();
    dropText(mappings()->Node(0));
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (c)", "..upp"}));
    EXPECT_TRUE(pending());
}

// Deleting a group also deletes the variables its assignments made, at any depth below it. A
// variable goes only if an assignment names it and its type is "mapping".
TEST_F(MappingEditorTest, DeletingAnAssignmentRemovesItsMappingVariable)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("(a)"));
    choose(mappings(), QStringLiteral("$1 - (a)"));
    TreeViewNode* group = mappings()->Node(0);
    modal->modalAnswers.push_back(answer({{"conditionalTextField", "a"}}));
    choose(group, QStringLiteral("Conditional"));
    modal->modalAnswers.push_back(answer({{"varNameTextField", "$inner"}}));
    // This assignment sits inside the condition, one level deeper than "$kept", so the clean-up
    // has to go through the whole subtree.
    choose(group->Node(0), QStringLiteral("Var Assign"));
    modal->modalAnswers.push_back(answer({{"varNameTextField", "$kept"}}));
    choose(group, QStringLiteral("Var Assign"));
    EXPECT_EQ(group->Node(0)->Node(0)->Text(), QStringLiteral("var(,$inner,,-1)"));

    // Variables a run made, one a user made under the same name as an assignment.
    window->varTable->setVariable(
        variable(QStringLiteral("$inner"), QStringLiteral("1"), QStringLiteral("mapping")));
    window->varTable->setVariable(
        variable(QStringLiteral("$kept"), QStringLiteral("2"), QStringLiteral("user")));
    window->varTable->setVariable(
        variable(QStringLiteral("$other"), QStringLiteral("3"), QStringLiteral("mapping")));
    // The variable window is opened before the deletion, so its row count going from 3 to 2 shows
    // that an open window follows the change.
    window->_VariableTableMenuItem_Action();
    ASSERT_TRUE(window->openVarTableWindow);
    EXPECT_EQ(window->openVarTableWindow->VarTableListBox()->rowCount(), 3);

    choose(group, QStringLiteral("Delete"));
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings"}));
    EXPECT_FALSE(window->varTable->hasVar(QStringLiteral("$inner")));
    EXPECT_TRUE(window->varTable->hasVar(QStringLiteral("$kept")));
    EXPECT_TRUE(window->varTable->hasVar(QStringLiteral("$other")));
    EXPECT_EQ(window->openVarTableWindow->VarTableListBox()->rowCount(), 2);
}

TEST_F(MappingEditorTest, AReplacementHidesTheMappingAndLineWindowsAreForFileSearchesOnly)
{
    TreeViewNode* plain = addSearch(rootFile(), QStringLiteral("plain"), QStringLiteral("(a)"));
    TreeViewNode* replaced =
        addSearch(rootFile(), QStringLiteral("rep"), QStringLiteral("b"), QStringLiteral("x"));
    // A search under another search works on that search's results and not directly on the file,
    // which is what takes "Line Window" out of its menu.
    TreeViewNode* nested = addSearch(plain, QStringLiteral("nested"), QStringLiteral("c"));
    auto mappingShown = [&] {
        return lower()->RAWSearchMappingContainer1()->isVisibleTo(window.get()) &&
               lower()->MappingSpliiter()->isVisibleTo(window.get());
    };
    tree()->SelectNode(replaced);
    EXPECT_FALSE(mappingShown());
    // Selecting the search fills in its replacement, and this counts as loading and not as an
    // edit.
    EXPECT_FALSE(pending());
    window->setRegexReplaceDetailsText(QString());
    EXPECT_TRUE(mappingShown());
    EXPECT_TRUE(pending());
    // One space is enough to hide the mapping again.
    window->setRegexReplaceDetailsText(QStringLiteral(" "));
    EXPECT_FALSE(mappingShown());
    // This search has no replacement, so selecting it shows the mapping again without any edit.
    tree()->SelectNode(plain);
    EXPECT_TRUE(mappingShown());

    const QStringList fileSearch = menuOf(mappings());
    EXPECT_TRUE(fileSearch.contains(QStringLiteral("Line Window")));
    EXPECT_TRUE(fileSearch.contains(QStringLiteral("$1 - (a)")));
    tree()->SelectNode(nested);
    const QStringList nestedSearch = menuOf(mappings());
    EXPECT_FALSE(nestedSearch.contains(QStringLiteral("Line Window")));
    // The position counts separators too, as menuOf() lists them.
    EXPECT_EQ(nestedSearch.at(3), QStringLiteral("Table"));
}

TEST_F(MappingEditorTest, TheButtonIsDrawnAgainFromItsStateWhenThePaneResizes)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("a"));
    window->setRegexSearchDetailsText(QStringLiteral("changed"));
    ASSERT_TRUE(pending());
    window->resize(window->width() + 120, window->height());
    // Lets the pending resize and layout events run, so the button has its new width before it is
    // read.
    QCoreApplication::processEvents();
    DesktopBevelButton* apply = top()->ApplyButton();
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));
    const QImage swatch = apply->icon().pixmap(apply->size()).toImage();
    // The swatch is as wide as the button, so it was drawn again for the new size and not kept
    // from before.
    EXPECT_EQ(swatch.width(), apply->width());
    // Looks at the far right corner, which is red only if the colour fills the new width.
    EXPECT_EQ(QColor(swatch.pixel(swatch.width() - 1, 0)), QColor(0xFF, 0x00, 0x00));
}

// Dragging the bar up makes the mapping pane taller over the inputs: its top moves and its bottom
// stays. The pane cannot be pushed below where it started.
TEST_F(MappingEditorTest, TheBarRaisesTheMappingOverTheInputsAndNoLowerThanItStarted)
{
    Xojo_Splitter* bar = lower()->MappingSpliiter();
    RAWSearchMappingContainer* pane = lower()->RAWSearchMappingContainer1();
    const QRect start = pane->geometry();
    const QRect inputs = input()->geometry();
    // Down first: the pointer is at the inputs' bottom edge, so nothing moves.
    bar->Event_MouseDown(10, 0);
    bar->Event_MouseDrag(10, 30);
    EXPECT_EQ(pane->geometry(), start);
    // 60 pixels above the point of the press, so the pane's top rises by 60.
    bar->Event_MouseDrag(10, -60);
    EXPECT_EQ(pane->y(), start.y() - 60);
    EXPECT_EQ(pane->geometry().bottom(), start.bottom());
    EXPECT_EQ(input()->geometry(), inputs) << "the inputs are never moved";
    // The bar moves nothing above itself, which is why the inputs keep their frame.
    EXPECT_EQ(bar->beforeItems().size(), 0);
}

// Builds a mapping with colour, conversion, condition, variable, table and report, edits and
// undoes parts of it, and then runs it. The result lines show that what the editor displays is
// what the run carries out.
TEST_F(MappingEditorTest, AMappingBuiltInTheEditorChangesTheResultLines)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "io id=0x1f took=201ms\nauth id=0xff took=47ms\n"));
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    TreeViewNode* search = tree()->SelectedNode();
    window->setRegexSearchDetailsText(QStringLiteral("(\\w+) id=0x([0-9a-f]+) took=(\\d+)ms"));

    choose(mappings(), QStringLiteral("$1 - (\\w+)"));
    choose(mappings(), QStringLiteral("$2 - ([0-9a-f]+)"));
    choose(mappings(), QStringLiteral("$3 - (\\d+)"));
    // The colour picker takes its answer from a separate queue, also filled before the item is
    // chosen.
    modal->colorAnswers.push_back(Color(0x00, 0x80, 0x00));
    choose(mappings()->Node(0), QStringLiteral("F-Color"));
    TreeViewNode* hex = mappings()->Node(1);
    choose(hex, QStringLiteral("Hex2Dec"));
    modal->modalAnswers.push_back(answer({{"prependTextField", "#"}}));
    choose(hex, QStringLiteral("Prefix"));
    TreeViewNode* took = mappings()->Node(2);
    // Three digits match "201" but not "47". The condition is widened further down, and the second
    // result line depends on that.
    modal->modalAnswers.push_back(answer({{"conditionalTextField", "\\d{3}"}}));
    choose(took, QStringLiteral("Conditional"));
    modal->modalAnswers.push_back(answer({{"appendTextField", "!"}}));
    choose(took->Node(0), QStringLiteral("Postfix"));
    modal->modalAnswers.push_back(answer({{"varNameTextField", "$took"}}));
    choose(took, QStringLiteral("Var Assign"));
    modal->modalAnswers.push_back(
        answer({{"tableNameTextField", "t"}, {"colHeaderTextField", "who"}, {"colArgTextField", "$1"}}));
    choose(mappings(), QStringLiteral("Table"));
    modal->modalAnswers.push_back(answer({{"reportNameTextField", "daily"}}));
    choose(mappings(), QStringLiteral("Report"));

    // Two arguments edited: the prefix and the condition.
    modal->modalAnswers.push_back(answer({{"prependTextField", "n="}}));
    // Child 1 of the second group is the prefix, after "h2d".
    choose(mappings()->Node(1)->Node(1), QStringLiteral("Edit"));
    modal->modalAnswers.push_back(answer({{"conditionalTextField", "\\d{2,}"}}));
    choose(mappings()->Node(2)->Node(0), QStringLiteral("Edit"));

    // A drag of the prefix above h2d, then Undo takes the copy back out.
    auto restore = qScopeGuard([] { TreeViewViewDropTracking::setDragRunner({}); });
    TreeViewViewDropTracking::setDragRunner([&](TreeViewViewDropTracking& view, const QString& text) {
        view.dropObject(mappings()->Node(1), text);
    });
    mapping()->beginDragNode(mappings()->Node(1)->Node(1));
    // The copy went in as the first child, above "h2d". Left there it would put "n=" before the
    // hexadecimal text ahead of its conversion, but the Undo below removes it.
    EXPECT_EQ(mappings()->Node(1)->Node(0)->Text(), QStringLiteral("prfx(,n=,,-1)"));
    choose(mappings(), QStringLiteral("Undo"));
    // The comma in "\d{2,}" is shown as "\,", since a bare comma separates the arguments. The
    // table line shows the order of its arguments: name, column heading, column value.
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (\\w+)", "..F-Color", ".$2 - ([0-9a-f]+)",
                                           "..h2d", "..prfx(,n=,,-1)", ".$3 - (\\d+)", "..if(\\d{2\\,},,,-1)",
                                           "...pofx(,!,,-1)", "..var(,$took,,-1)", ".table(t,who,$1,-1)",
                                           ".report(daily,byLines::no_auto,no,-1)"}));

    top()->ApplyButton_Pressed();
    EXPECT_FALSE(pending());
    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    // The progress window closed by itself within the fixture's wait, so the results are read
    // after the run has ended.
    EXPECT_TRUE(progressClosedByRun);
    const auto& results = tree()->nodeOf(search)->getSearchDescriptor()->getResults();
    ASSERT_EQ(results.size(), 2);
    // Only captured text is replaced. "1f" becomes 31 and then "n=31" behind the "0x" that stays
    // in the line, and "201" meets the condition and gets its "!". The colour and the variable
    // leave the text alone.
    EXPECT_EQ(results[0]->lineDesc->lineText, QStringLiteral("io id=0xn=31 took=201!ms"));
    // "ff" gives 255. "47" has two digits and gets its "!" only because of the edited condition.
    EXPECT_EQ(results[1]->lineDesc->lineText, QStringLiteral("auth id=0xn=255 took=47!ms"));
}

// A loaded search holds its mapping tree's root and capture groups as plain nodes that carry their
// names until it is applied again; such a tree runs, shows and saves as the one it was saved from.
TEST_F(MappingEditorTest, ALoadedSearchHoldsPlainRootAndGroupNodesThatRunAndSaveAsLoaded)
{
    QTemporaryDir dir;
    // The buffer is shared with each window loaded later, so all of them search the same lines.
    const auto buffer = logBuffer(dir, "ab12\nxy3\nab7 ab255\n");
    window->setDynamicBuffer(buffer);
    TreeViewNode* search = addSearch(rootFile(), QStringLiteral("sum"), QStringLiteral("ab(\\d+)"));
    choose(mappings(), QStringLiteral("$1 - (\\d+)"));
    choose(mappings()->Node(0), QStringLiteral("Dec2Hex"));
    modal->modalAnswers.push_back(answer({{"prependTextField", "#"}}));
    choose(mappings()->Node(0), QStringLiteral("Prefix"));
    top()->ApplyButton_Pressed();
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    ASSERT_TRUE(window->saveXmlSearchFile(path));
    const auto bytesOf = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray written = bytesOf(path);
    // The expected bytes further down come from blanking this type, so it has to be in the file
    // for that comparison to mean anything.
    ASSERT_TRUE(written.contains("<type>GrpTreeViewNode</type>"));

    const auto loadInto = [&](const QString& file) {
        auto reloaded = std::make_unique<RegexWindowFast>();
        reloaded->show();
        reloaded->setDynamicBuffer(buffer);
        reloaded->loadXmlSearchFile(file);
        // Putting the new window in place destroys the old one and its nodes. The search is
        // therefore looked up again in the new tree.
        window = std::move(reloaded);
        search = rootFile()->Node(0);
        ASSERT_TRUE(search);
        tree()->SelectNode(search);
    };
    const QStringList shown{"Mappings", ".$1 - (\\d+)", "..d2h", "..prfx(,#,,-1)"};
    // Each line reads name, type and value. The root and the group have an empty type, while the
    // actions have theirs straight from the file.
    const QStringList plainTree{"Mappings |  | ", ".$1 - (\\d+) |  | ", "..d2h | d2h | ",
                                "..prfx(,#,,-1) | prfx | ,#,,-1"};
    // Reads the tree the search itself holds and not the one in the view, which shows names alone.
    // A search without a mapping gives an empty list.
    const auto heldTree = [&] {
        QStringList lines;
        const ActionTreeNode::Ptr actions = tree()->nodeOf(search)->getSearchDescriptor()->getActionDetails();
        const std::function<void(const ActionTreeNode&, int)> walk = [&](const ActionTreeNode& node,
                                                                         int depth) {
            lines.append(QString(depth, u'.') + node.getName() + QStringLiteral(" | ") + node.getType() +
                         QStringLiteral(" | ") + node.getValueAsString());
            for (const auto& child : node.getSubNodes())
                walk(*child, depth + 1);
        };
        if (actions)
            walk(*actions, 0);
        return lines;
    };

    loadInto(path);
    EXPECT_EQ(shownMapping(), shown);
    EXPECT_EQ(heldTree(), plainTree);
    EXPECT_FALSE(pending()) << "nothing was changed since loading";
    EXPECT_FALSE(window->editsPending());

    // It runs as the tree that was saved.
    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    const auto& results = tree()->nodeOf(search)->getSearchDescriptor()->getResults();
    ASSERT_EQ(results.size(), 2);
    // "12" becomes "C" in hexadecimal and the prefix makes it "#C". "xy3" has no match, which
    // leaves two results from three lines.
    EXPECT_EQ(results[0]->lineDesc->lineText, QStringLiteral("ab#C"));
    // Just the first match in the line is mapped; "ab255" stays as it was.
    EXPECT_EQ(results[1]->lineDesc->lineText, QStringLiteral("ab#7 ab255"));
    // Running the loaded tree must not fill in the missing types.
    EXPECT_EQ(heldTree(), plainTree);

    // Saved before Apply, the root and the group are written without a type; that file loads as the
    // same tree and saves as it was read.
    const QString untyped = dir.filePath(QStringLiteral("b.xml"));
    ASSERT_TRUE(window->saveXmlSearchFile(untyped));
    // Derived from the first file by emptying the two types, so any other difference between the
    // files fails the comparison.
    QByteArray expected = written;
    expected.replace("<type>MappingActionTreeNode</type>", "<type></type>")
        .replace("<type>GrpTreeViewNode</type>", "<type></type>");
    EXPECT_EQ(bytesOf(untyped), expected);
    loadInto(untyped);
    EXPECT_EQ(shownMapping(), shown);
    EXPECT_EQ(heldTree(), plainTree);
    const QString again = dir.filePath(QStringLiteral("c.xml"));
    // Saves what was loaded from the untyped file, so a load and a save in a row must give back
    // the same bytes.
    ASSERT_TRUE(window->saveXmlSearchFile(again));
    EXPECT_EQ(bytesOf(again), expected);

    // Edited and applied, the search holds the view's tree with its kinds again.
    choose(mappings()->Node(0), QStringLiteral("Uppercase"));
    EXPECT_TRUE(pending());
    top()->ApplyButton_Pressed();
    // Apply takes the tree from the view again, which gives root and group their types back. The
    // new "upp" has the value ",,,-1", while the "d2h" from the file still has an empty one.
    EXPECT_EQ(heldTree(),
              (QStringList{"Mappings | MappingActionTreeNode | ", ".$1 - (\\d+) | GrpTreeViewNode | ",
                           "..d2h | d2h | ", "..prfx(,#,,-1) | prfx | ,#,,-1", "..upp | upp | ,,,-1"}));
}

TEST_F(MappingEditorTest, TheGroupChooserGivesTheNodeWhateverTextWasTyped)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "took=201ms\n"));
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    TreeViewNode* search = tree()->SelectedNode();
    window->setRegexSearchDetailsText(QStringLiteral("took=(\\d+)ms"));
    choose(mappings(), QStringLiteral("$1 - (\\d+)"));
    TreeViewNode* group = mappings()->Node(0);
    modal->modalAnswers.push_back(answer({{"prependTextField", "#"}}));
    choose(group, QStringLiteral("Prefix"));

    // "$0" is never offered, and is taken when typed.
    modal->modalAnswers.push_back(answer({{"mappingArgComboBox", "$0"}}));
    // The group's Edit replaces its text and keeps its children, which the node count of 1 checks.
    choose(group, QStringLiteral("Edit"));
    EXPECT_EQ(group->Text(), QStringLiteral("$0"));
    EXPECT_EQ(group->NodeCount(), 1);
    // A text that names no group is taken too; the search still applies and runs.
    modal->modalAnswers.push_back(answer({{"mappingArgComboBox", "oops"}}));
    choose(group, QStringLiteral("Edit"));
    EXPECT_EQ(group->Text(), QStringLiteral("oops"));
    EXPECT_EQ(group->NodeCount(), 1);
    top()->ApplyButton_Pressed();
    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    EXPECT_TRUE(progressClosedByRun);
    const auto& results = tree()->nodeOf(search)->getSearchDescriptor()->getResults();
    // One line matches the pattern, so there is one result even though the group's text names no
    // capture group.
    EXPECT_EQ(results.size(), 1);
}

TEST_F(MappingEditorTest, EditingAConditionOpensItsDialogEmpty)
{
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    window->setRegexSearchDetailsText(QStringLiteral("took=(\\d+)ms"));
    choose(mappings(), QStringLiteral("$1 - (\\d+)"));
    modal->modalAnswers.push_back(answer({{"conditionalTextField", "\\d{3}"}}));
    choose(mappings()->Node(0), QStringLiteral("Conditional"));
    TreeViewNode* condition = mappings()->Node(0)->Node(0);
    ASSERT_EQ(condition->Text(), QStringLiteral("if(\\d{3},,,-1)"));

    // Starts with a text that is not empty, so a dialog that never opened cannot be taken for one
    // that opened with an empty field.
    QString shown = QStringLiteral("not opened");
    // Reads the field before typing into it, which answer() cannot do.
    modal->modalAnswers.push_back([&](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("conditionalTextField"));
        ASSERT_TRUE(field);
        shown = field->text();
        field->setText(QStringLiteral("\\d{2}"));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    choose(condition, QStringLiteral("Edit"));
    EXPECT_EQ(shown, QString());
    // The new condition replaces the old one completely, in the same node.
    EXPECT_EQ(condition->Text(), QStringLiteral("if(\\d{2},,,-1)"));
}

TEST_F(MappingEditorTest, AColourCancelledInItsPickerIsAddedAtItsPreset)
{
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    window->setRegexSearchDetailsText(QStringLiteral("took=(\\d+)ms"));
    choose(mappings(), QStringLiteral("$1 - (\\d+)"));
    TreeViewNode* group = mappings()->Node(0);
    // No answer queued: the picker is cancelled.
    choose(group, QStringLiteral("B-Color"));
    ASSERT_EQ(group->NodeCount(), 1);
    EXPECT_EQ(group->Node(0)->Text(), QStringLiteral("B-Color"));
    EXPECT_EQ(group->Node(0)->TextColor(), Color(0xFF, 0xFF, 0x00));
    EXPECT_TRUE(pending());
}

// A row under a closed node has an empty rectangle with height 0, so this also requires that new
// nodes are shown with their parents open.
TEST_F(MappingEditorTest, EveryRowOfTheMappingTreeIs18PixelsHigh)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("(a)"));
    choose(mappings(), QStringLiteral("$1 - (a)"));
    choose(mappings()->Node(0), QStringLiteral("Dec2Hex"));
    QCoreApplication::processEvents();
    for (TreeViewNode* node : mapping()->allNodes())
        EXPECT_EQ(mapping()->visualItemRect(node).height(), 18) << node->Text().toStdString();
}

TEST_F(MappingEditorTest, DeleteSelectsNoOtherNode)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("(a)(b)"));
    choose(mappings(), QStringLiteral("$1 - (a)"));
    choose(mappings(), QStringLiteral("$2 - (b)"));
    TreeViewNode* first = mappings()->Node(0);
    // Three actions give each kind of deletion its turn: child 1 is removed with one after it,
    // then child 1 again as the last, and then the group with one child left.
    choose(first, QStringLiteral("Dec2Hex"));
    choose(first, QStringLiteral("Lowercase"));
    choose(first, QStringLiteral("Uppercase"));

    // A node with a sibling after it, the last child (its parent above it), a group with children.
    choose(first->Node(1), QStringLiteral("Delete"));
    // The tree's own selected node and Qt's list of selected items are both checked, since either
    // could still point to a neighbour.
    EXPECT_EQ(mapping()->SelectedNode(), nullptr);
    EXPECT_TRUE(mapping()->selectedItems().isEmpty());
    choose(first->Node(1), QStringLiteral("Delete"));
    EXPECT_EQ(mapping()->SelectedNode(), nullptr);
    choose(first, QStringLiteral("Delete"));
    EXPECT_EQ(mapping()->SelectedNode(), nullptr);
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$2 - (b)"}));
    EXPECT_TRUE(pending());
}

TEST_F(MappingEditorTest, EditOnTheResetNodeChangesNothing)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("(a)"));
    choose(mappings(), QStringLiteral("$1 - (a)"));
    choose(mappings()->Node(0), QStringLiteral("Reset to Match"));
    TreeViewNode* reset = mappings()->Node(0)->Node(0);
    ASSERT_EQ(reset->Text(), QStringLiteral("rst"));
    EXPECT_EQ(menuOf(reset), (QStringList{"Edit", "Delete"}));
    // The applied round comes first and ends by adding an action, which makes the second round
    // begin pending without another Apply.
    for (const bool applied : {true, false}) {
        SCOPED_TRACE(applied ? "applied" : "pending");
        if (applied)
            top()->ApplyButton_Pressed();
        ASSERT_EQ(pending(), !applied);
        const QStringList shown = shownMapping();
        // Compared afterwards with the count of dialogs, so a dialog or a snapshot caused by Edit
        // shows up in either round.
        const qsizetype snapshots = window->actionTreeHistory.size();
        const qsizetype dialogs = modal->modalWindows.size();
        choose(reset, QStringLiteral("Edit"));
        EXPECT_EQ(modal->modalWindows.size(), dialogs) << "no dialog";
        EXPECT_EQ(window->actionTreeHistory.size(), snapshots) << "no snapshot";
        EXPECT_EQ(pending(), !applied) << "the Apply state as it was";
        EXPECT_EQ(shownMapping(), shown);
        EXPECT_EQ(mapping()->SelectedNode(), reset);
        // Pending for the second round.
        choose(mappings()->Node(0), QStringLiteral("Dec2Hex"));
    }
}

TEST_F(MappingEditorTest, ASummaryOfAnyLengthIsShownAndAppliedWhole)
{
    // At 40003 characters the summary is longer than the 32767 a QLineEdit takes by default, so
    // the field has to allow more.
    const QString longSummary = QString(40000, u's') + QStringLiteral("end");
    TreeViewNode* search = addSearch(rootFile(), longSummary, QStringLiteral("a"));
    EXPECT_EQ(tree()->nodeOf(search)->getSearchDescriptor()->getSummary(), longSummary);
    // Moves the selection to another search, so the next selection has to fill the field from the
    // stored summary.
    addSearch(rootFile(), QStringLiteral("other"), QStringLiteral("b"));
    tree()->SelectNode(search);
    EXPECT_EQ(summaryField()->text(), longSummary);
    EXPECT_FALSE(pending());
    // Typed on at its end, the summary grows past any limit and Apply keeps all of it.
    type(summaryField(), "!");
    EXPECT_TRUE(pending());
    top()->ApplyButton_Pressed();
    EXPECT_EQ(tree()->nodeOf(search)->getSearchDescriptor()->getSummary(), longSummary + u'!');
}

// The pane is tested at its design size, where each control must have exactly the frame listed.
// The caption and the search types overlap, so the test also checks which of them lies on top.
TEST(SearchReplaceInputPaneTest, TheControlsStandInTheirDesignedFramesWithTheSearchTypesOnTop)
{
    RAWSearchReplaceInputContainer pane;
    pane.resize(RAWSearchReplaceInputContainer::kDesignSize);
    pane.show();
    QCoreApplication::processEvents();
    const struct
    {
        QWidget* control;
        QRect frame;
    } cases[] = {
        {pane.regexSearchReplacementTextArea(), QRect(0, 107, 384, 78)},
        {pane.regexSearchDetailsTextArea(), QRect(0, 20, 384, 67)},
        {pane.Label1(), QRect(8, 88, 332, 19)},
        // The caption's frame runs under the search types, which are made after it.
        {pane.Label2(), QRect(8, 0, 380, 17)},
        {pane.serachTypeRadioButtons(), QRect(136, 0, 248, 17)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.control->geometry(), c.frame) << c.control->objectName().toStdString();
    RadioGroup* types = pane.serachTypeRadioButtons();
    for (int i = 0; i < types->itemCount(); ++i) {
        QRadioButton* button = types->item(i);
        // The button's centre is converted to the pane's coordinates, because childAt() looks from
        // the pane down and returns the topmost widget there.
        const QPoint centre = button->mapTo(&pane, button->rect().center());
        EXPECT_EQ(pane.childAt(centre), button) << i;
        // The click is sent straight to the button and would arrive even if the caption covered
        // it. The check of childAt() before it is what proves the stacking.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(types->selectedIndex(), i);
    }
}

// Both areas take styled text: a paste keeps its font, bold and italic. Each draws its selection
// only while it has the focus, and has it again when the focus comes back.
TEST(SearchReplaceInputPaneTest, BothAreasTakeStyledTextAndHideTheirSelectionWithoutTheFocus)
{
    RAWSearchReplaceInputContainer pane;
    pane.resize(RAWSearchReplaceInputContainer::kDesignSize);
    pane.show();
    pane.activateWindow();
    // Focus takes effect only in an active window, and both the selection's colour and its hiding
    // depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    // Counts the pixels drawn in a highlight colour. The colour of an inactive selection counts
    // too, so 0 means no selection is drawn at all and not just a paler one.
    const auto highlighted = [](QPlainTextEdit* area) {
        const QRgb highlight = area->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        const QRgb inactive = area->palette().color(QPalette::Inactive, QPalette::Highlight).rgb();
        const QImage image = area->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == highlight || image.pixel(x, y) == inactive ? 1 : 0;
        return count;
    };
    QPlainTextEdit* pattern = pane.regexSearchDetailsTextArea();
    QPlainTextEdit* replacement = pane.regexSearchReplacementTextArea();
    // Each area has its turn as the one tested, and the other one takes the focus away from it.
    const struct
    {
        QPlainTextEdit* area;
        QPlainTextEdit* other;
    } cases[] = {{pattern, replacement}, {replacement, pattern}};
    for (const auto& c : cases) {
        const QString name = c.area->objectName();
        // The clipboard takes ownership of the data, so each round needs a new object.
        auto* mime = new QMimeData;
        // Both forms are offered. An area that took only plain text would still show "(a)b" but
        // without bold and italic.
        mime->setHtml(QStringLiteral("<b>(a)</b><i>b</i>"));
        mime->setText(QStringLiteral("(a)b"));
        QApplication::clipboard()->setMimeData(mime);
        c.area->clear();
        c.area->setFocus();
        c.area->paste();
        EXPECT_EQ(c.area->toPlainText(), QStringLiteral("(a)b")) << qPrintable(name);
        QTextCursor cursor(c.area->document());
        // charFormat() describes the character before the cursor, so position 1 looks at the bold
        // "(" and position 4 at the italic "b".
        cursor.setPosition(1);
        EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold) << qPrintable(name);
        cursor.setPosition(4);
        EXPECT_TRUE(cursor.charFormat().fontItalic()) << qPrintable(name);

        c.area->selectAll();
        EXPECT_GT(highlighted(c.area), 0) << qPrintable(name);
        c.other->setFocus();
        EXPECT_EQ(highlighted(c.area), 0) << qPrintable(name);
        c.area->setFocus();
        // The selection was only not drawn: the cursor still holds the whole text when the focus
        // returns.
        EXPECT_EQ(c.area->textCursor().selectedText(), QStringLiteral("(a)b")) << qPrintable(name);
    }
}
