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
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

using Fields = std::vector<std::pair<const char*, QString>>;

// Types into the named fields of the dialog shown, then presses OK (or Cancel).
std::function<void(QWidget*)> answer(Fields fields, bool ok = true)
{
    return [fields = std::move(fields), ok](QWidget* window) {
        for (const auto& [name, value] : fields) {
            QWidget* field = window->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(field) << name;
            if (auto* line = qobject_cast<QLineEdit*>(field))
                line->setText(value);
            else if (auto* box = qobject_cast<QComboBox*>(field))
                box->setEditText(value);
            else if (auto* area = qobject_cast<QPlainTextEdit*>(field))
                area->setPlainText(value);
        }
        window->findChild<QPushButton*>(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton"))
            ->click();
    };
}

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

class MappingEditorTest : public AnalysisWindowFixture
{
protected:
    RAWSearchReplaceInputContainer* input() const { return lower()->RAWSearchReplaceInputContainer1(); }
    TreeViewViewDropTracking* mapping() const
    {
        return lower()->RAWSearchMappingContainer1()->regexActionDetailsTreeView();
    }
    TreeViewNode* mappings() const { return mapping()->RootNode(0); }
    bool pending() const { return top()->applyPending(); }

    // Adds a search under parent and applies it with these fields and an empty mapping.
    TreeViewNode* addSearch(TreeViewNode* parent, const QString& summary, const QString& pattern,
                            const QString& replacement = {})
    {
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
        mapping()->SelectNode(node);
        QMenu menu;
        mapping()->buildContextualMenu(menu, {});
        QAction* item = findItem(menu, caption);
        ASSERT_TRUE(item) << caption.toStdString();
        ASSERT_TRUE(item->isEnabled()) << caption.toStdString();
        mapping()->chooseContextualMenuItem(item);
    }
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
        QStringList out;
        for (TreeViewNode* node : mapping()->allNodes())
            out.append(QString(node->Depth(), u'.') + node->Text());
        return out;
    }
    std::shared_ptr<OperationDescriptor> recordOf(TreeViewNode* node) const
    {
        return node->ItemData().value<std::shared_ptr<OperationDescriptor>>();
    }
};

} // namespace

TEST_F(MappingEditorTest, TheApplyButtonShowsExactlyWhetherApplyWouldChangeTheSearch)
{
    TreeViewNode* search =
        addSearch(rootFile(), QStringLiteral("sum"), QStringLiteral("ab(c)"), QStringLiteral("r"));
    tree()->SelectNode(search);
    choose(mappings(), QStringLiteral("$1 - (c)"));
    choose(mappings()->Node(0), QStringLiteral("Dec2Hex"));
    top()->ApplyButton_Pressed();
    EXPECT_FALSE(pending());

    auto restoreTexts = [&] {
        window->setRegexSearchSummaryText(QStringLiteral("sum"));
        window->setRegexSearchDetailsText(QStringLiteral("ab(c)"));
        window->setRegexReplaceDetailsText(QStringLiteral("r"));
    };
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool pending;
    } cases[] = {
        {"nothing changed", [] {}, false},
        {"pattern case", [&] { window->setRegexSearchDetailsText(QStringLiteral("AB(c)")); }, true},
        {"replacement case", [&] { window->setRegexReplaceDetailsText(QStringLiteral("R")); }, true},
        {"summary case", [&] { window->setRegexSearchSummaryText(QStringLiteral("Sum")); }, true},
        {"pattern typed and restored",
         [&] {
             window->setRegexSearchDetailsText(QStringLiteral("ab(cd)"));
             EXPECT_TRUE(pending());
             restoreTexts();
         },
         false},
        {"type changed", [&] { input()->serachTypeRadioButtons()->setSelectedIndex(1); }, true},
        {"type changed and back",
         [&] {
             input()->serachTypeRadioButtons()->setSelectedIndex(2);
             input()->serachTypeRadioButtons()->setSelectedIndex(0);
         },
         false},
        {"mapping changed", [&] { choose(mappings()->Node(0), QStringLiteral("Lowercase")); }, true},
        {"mapping changed, then the texts restored",
         [&] {
             choose(mappings()->Node(0), QStringLiteral("Lowercase"));
             window->setRegexSearchDetailsText(QStringLiteral("x"));
             restoreTexts();
         },
         true},
        {"mapping changed and deleted again",
         [&] {
             choose(mappings()->Node(0), QStringLiteral("Lowercase"));
             choose(mappings()->Node(0)->Node(1), QStringLiteral("Delete"));
         },
         false},
        {"a cancelled dialog",
         [&] {
             modal->modalAnswers.push_back(answer({}, false));
             choose(mappings()->Node(0), QStringLiteral("Prefix"));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selecting the search again shows it as applied.
        tree()->SelectNode(rootFile());
        tree()->SelectNode(search);
        ASSERT_FALSE(pending());
        c.change();
        EXPECT_EQ(pending(), c.pending);
    }

    // A search never applied is pending while any field holds something.
    window->addToHierarchyTreeView();
    EXPECT_FALSE(pending());
    window->setRegexSearchSummaryText(QStringLiteral(" "));
    EXPECT_TRUE(pending());
    window->setRegexSearchSummaryText(QString());
    EXPECT_FALSE(pending());
    choose(mappings(), QStringLiteral("$0 - whole match"));
    EXPECT_TRUE(pending());

    // On "Root File" the button keeps what it showed.
    tree()->SelectNode(rootFile());
    EXPECT_TRUE(pending()) << "Root File leaves the button as it was";

    // A refused Apply leaves the edits waiting.
    tree()->SelectNode(search);
    window->setRegexSearchSummaryText(QStringLiteral("Reports"));
    top()->ApplyButton_Pressed();
    EXPECT_TRUE(pending());
}

TEST_F(MappingEditorTest, UndoAfterAnArgumentEditBringsBackTextAndArguments)
{
    TreeViewNode* search = addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("a(b)"));
    choose(mappings(), QStringLiteral("$1 - (b)"));
    TreeViewNode* group = mappings()->Node(0);
    modal->modalAnswers.push_back(answer({{"prependTextField", "first"}}));
    choose(group, QStringLiteral("Prefix"));
    top()->ApplyButton_Pressed();
    const auto applied = tree()->nodeOf(search)->getSearchDescriptor();

    TreeViewNode* prefix = mappings()->Node(0)->Node(0);
    EXPECT_EQ(prefix->Text(), QStringLiteral("prfx(,first,,-1)"));
    modal->modalAnswers.push_back(answer({{"prependTextField", "second"}}));
    choose(prefix, QStringLiteral("Edit"));
    prefix = mappings()->Node(0)->Node(0);
    EXPECT_EQ(prefix->Text(), QStringLiteral("prfx(,second,,-1)"));
    EXPECT_EQ(recordOf(prefix)->inputBase, QStringLiteral("second"));
    EXPECT_TRUE(pending());
    // The applied search has its own record, untouched by the edit.
    const auto appliedPrefix = MappingTreeConverter::toSaved(*applied->getActionDetails());
    EXPECT_EQ(appliedPrefix->subNodes[0]->subNodes[0]->name, QStringLiteral("prfx(,first,,-1)"));
    EXPECT_EQ(appliedPrefix->subNodes[0]->subNodes[0]->value, QStringLiteral(",first,,-1"));

    ASSERT_EQ(menuOf(mappings()).last(), QStringLiteral("Undo"));
    choose(mappings(), QStringLiteral("Undo"));
    prefix = mappings()->Node(0)->Node(0);
    EXPECT_EQ(prefix->Text(), QStringLiteral("prfx(,first,,-1)"));
    EXPECT_EQ(recordOf(prefix)->inputBase, QStringLiteral("first"));
    // Back at the applied state: nothing waits.
    EXPECT_FALSE(pending());
    // Undo stored nothing, so a second Undo goes back once more, to the group alone.
    choose(mappings(), QStringLiteral("Undo"));
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (b)"}));
    EXPECT_TRUE(pending());
}

TEST_F(MappingEditorTest, DragAndDropCopiesIntoTheHistoryAndARefusedDropStoresNothing)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("(a)(b)"));
    choose(mappings(), QStringLiteral("$1 - (a)"));
    choose(mappings(), QStringLiteral("$2 - (b)"));
    choose(mappings()->Node(0), QStringLiteral("Dec2Hex"));
    choose(mappings()->Node(0), QStringLiteral("Uppercase"));
    const qsizetype snapshots = window->actionTreeHistory.size();

    // The user drags "upp" onto the second group: the copy goes first in it.
    TreeViewNode* upp = mappings()->Node(0)->Node(1);
    TreeViewNode* second = mappings()->Node(1);
    auto restore = qScopeGuard([] { TreeViewViewDropTracking::setDragRunner({}); });
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking& view, const QString& text) { view.dropObject(second, text); });
    mapping()->beginDragNode(upp);
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (a)", "..d2h", "..upp", ".$2 - (b)", "..upp"}));
    EXPECT_EQ(window->actionTreeHistory.size(), snapshots + 1);
    EXPECT_TRUE(pending());

    // The root and table nodes are not dragged; a drop on the root is refused and stores nothing.
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking& view, const QString& text) { view.dropObject(mappings(), text); });
    mapping()->beginDragNode(mappings()->Node(0)->Node(0));
    EXPECT_EQ(window->actionTreeHistory.size(), snapshots + 1);
    bool dragged = false;
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking&, const QString&) { dragged = true; });
    mapping()->beginDragNode(mappings());
    modal->modalAnswers.push_back(answer({{"tableNameTextField", "t"}}));
    choose(mappings(), QStringLiteral("Table"));
    mapping()->beginDragNode(mappings()->Node(2));
    EXPECT_FALSE(dragged);
    EXPECT_EQ(mapping()->inflightNode(), nullptr);
}

TEST_F(MappingEditorTest, DeletingAnAssignmentRemovesItsMappingVariable)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("(a)"));
    choose(mappings(), QStringLiteral("$1 - (a)"));
    TreeViewNode* group = mappings()->Node(0);
    modal->modalAnswers.push_back(answer({{"conditionalTextField", "a"}}));
    choose(group, QStringLiteral("Conditional"));
    modal->modalAnswers.push_back(answer({{"varNameTextField", "$inner"}}));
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
    TreeViewNode* nested = addSearch(plain, QStringLiteral("nested"), QStringLiteral("c"));
    auto mappingShown = [&] {
        return lower()->RAWSearchMappingContainer1()->isVisibleTo(window.get()) &&
               lower()->MappingSpliiter()->isVisibleTo(window.get());
    };
    tree()->SelectNode(replaced);
    EXPECT_FALSE(mappingShown());
    EXPECT_FALSE(pending());
    window->setRegexReplaceDetailsText(QString());
    EXPECT_TRUE(mappingShown());
    EXPECT_TRUE(pending());
    window->setRegexReplaceDetailsText(QStringLiteral(" "));
    EXPECT_FALSE(mappingShown());
    tree()->SelectNode(plain);
    EXPECT_TRUE(mappingShown());

    const QStringList fileSearch = menuOf(mappings());
    EXPECT_TRUE(fileSearch.contains(QStringLiteral("Line Window")));
    EXPECT_TRUE(fileSearch.contains(QStringLiteral("$1 - (a)")));
    tree()->SelectNode(nested);
    const QStringList nestedSearch = menuOf(mappings());
    EXPECT_FALSE(nestedSearch.contains(QStringLiteral("Line Window")));
    EXPECT_EQ(nestedSearch.at(3), QStringLiteral("Table"));
}

TEST_F(MappingEditorTest, TheButtonIsDrawnAgainFromItsStateWhenThePaneResizes)
{
    addSearch(rootFile(), QStringLiteral("s"), QStringLiteral("a"));
    window->setRegexSearchDetailsText(QStringLiteral("changed"));
    ASSERT_TRUE(pending());
    window->resize(window->width() + 120, window->height());
    QCoreApplication::processEvents();
    DesktopBevelButton* apply = top()->ApplyButton();
    EXPECT_EQ(apply->text(), QStringLiteral("Apply"));
    const QImage swatch = apply->icon().pixmap(apply->size()).toImage();
    EXPECT_EQ(swatch.width(), apply->width());
    EXPECT_EQ(QColor(swatch.pixel(swatch.width() - 1, 0)), QColor(0xFF, 0x00, 0x00));
}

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
    bar->Event_MouseDrag(10, -60);
    EXPECT_EQ(pane->y(), start.y() - 60);
    EXPECT_EQ(pane->geometry().bottom(), start.bottom());
    EXPECT_EQ(input()->geometry(), inputs) << "the inputs are never moved";
    EXPECT_EQ(bar->beforeItems().size(), 0);
}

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
    modal->colorAnswers.push_back(Color(0x00, 0x80, 0x00));
    choose(mappings()->Node(0), QStringLiteral("F-Color"));
    TreeViewNode* hex = mappings()->Node(1);
    choose(hex, QStringLiteral("Hex2Dec"));
    modal->modalAnswers.push_back(answer({{"prependTextField", "#"}}));
    choose(hex, QStringLiteral("Prefix"));
    TreeViewNode* took = mappings()->Node(2);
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
    choose(mappings()->Node(1)->Node(1), QStringLiteral("Edit"));
    modal->modalAnswers.push_back(answer({{"conditionalTextField", "\\d{2,}"}}));
    choose(mappings()->Node(2)->Node(0), QStringLiteral("Edit"));

    // A drag of the prefix above h2d, then Undo takes the copy back out.
    auto restore = qScopeGuard([] { TreeViewViewDropTracking::setDragRunner({}); });
    TreeViewViewDropTracking::setDragRunner([&](TreeViewViewDropTracking& view, const QString& text) {
        view.dropObject(mappings()->Node(1), text);
    });
    mapping()->beginDragNode(mappings()->Node(1)->Node(1));
    EXPECT_EQ(mappings()->Node(1)->Node(0)->Text(), QStringLiteral("prfx(,n=,,-1)"));
    choose(mappings(), QStringLiteral("Undo"));
    EXPECT_EQ(shownMapping(), (QStringList{"Mappings", ".$1 - (\\w+)", "..F-Color", ".$2 - ([0-9a-f]+)",
                                           "..h2d", "..prfx(,n=,,-1)", ".$3 - (\\d+)", "..if(\\d{2\\,},,,-1)",
                                           "...pofx(,!,,-1)", "..var(,$took,,-1)", ".table(t,who,$1,-1)",
                                           ".report(daily,byLines::no_auto,no,-1)"}));

    top()->ApplyButton_Pressed();
    EXPECT_FALSE(pending());
    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    EXPECT_TRUE(progressClosedByRun);
    const auto& results = tree()->nodeOf(search)->getSearchDescriptor()->getResults();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0]->lineDesc->lineText, QStringLiteral("io id=0xn=31 took=201!ms"));
    EXPECT_EQ(results[1]->lineDesc->lineText, QStringLiteral("auth id=0xn=255 took=47!ms"));
}

TEST_F(MappingEditorTest, ASavedSearchWithACaptureGroupIsNotPendingAfterLoading)
{
    TreeViewNode* search = addSearch(rootFile(), QStringLiteral("sum"), QStringLiteral("ab(c)"));
    choose(mappings(), QStringLiteral("$1 - (c)"));
    choose(mappings()->Node(0), QStringLiteral("Dec2Hex"));
    top()->ApplyButton_Pressed();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    ASSERT_TRUE(window->saveXmlSearchFile(path));
    const QByteArray written = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    auto reloaded = std::make_unique<RegexWindowFast>();
    reloaded->show();
    reloaded->loadXmlSearchFile(path);
    window = std::move(reloaded);
    search = rootFile()->Node(0);
    ASSERT_TRUE(search);
    tree()->SelectNode(search);
    EXPECT_EQ(shownMapping(), QStringList({"Mappings", ".$1 - (c)", "..d2h"}));
    EXPECT_FALSE(pending()) << "nothing was changed since loading";

    // Saved again untouched, the file says what it said.
    ASSERT_TRUE(window->saveXmlSearchFile(path));
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), written);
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

    QString shown = QStringLiteral("not opened");
    modal->modalAnswers.push_back([&](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("conditionalTextField"));
        ASSERT_TRUE(field);
        shown = field->text();
        field->setText(QStringLiteral("\\d{2}"));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    choose(condition, QStringLiteral("Edit"));
    EXPECT_EQ(shown, QString());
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
