/*
 * Runs menu captions and drops against the fixture's tree and checks what each leaves behind: node
 * texts, attached records or colours, selection, and the number of commits the host saw. Dialog
 * and picker answers are queued before the command that uses them, so a queue left over or run
 * short shows a dialog that opened too rarely or too often. Several tests build a second command
 * object on the same tree and host to try other options for deleting, committing or dropping. The
 * last test needs no tree and reads variable names straight from single nodes.
 */
#include "MappingTestSupport.h"

#include "dialogs/ArgumentDialogTable.h"
#include "vars/VarDescriptor.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The test double, also noting the colour the picker was started at.
class ColourPickerRecorder : public TestModalService
{
public:
    // The colour comes in by reference and the base call may overwrite it with the queued answer,
    // so the starting value is noted first.
    bool selectColor(QWidget* parent, Color& color, const QString& prompt, bool withAlpha = false) override
    {
        starts.append(color);
        return TestModalService::selectColor(parent, color, prompt, withAlpha);
    }
    // One entry for each time the picker opens, whether it is then confirmed or cancelled.
    QList<Color> starts;
};

// The node must have at least one child: with none, the index would be -1. Callers check the count
// first.
TreeViewNode* lastChild(TreeViewNode* node)
{
    return node->Node(node->NodeCount() - 1);
}

// One add and one edit per kind of the action table, answered as a user would.
struct KindCase
{
    const char* caption;
    Fields addFields;
    const char* addedText;
    // Empty when the kind takes no edit.
    Fields editFields;
    // A null pointer here, rather than empty editFields, is what the test goes by to expect that
    // Edit is refused.
    const char* editedText;
};

// An edit names only the fields it changes, so the rest of the text proves that the dialog opened
// on the node's values: Left Shift is added as lsft(3,d,d,-1), its edit types just the size 8, and
// the 3 must survive in lsft(3,d,d,8). The Prefix edit covers escaping: a typed a,b is written as
// a\,b, so that its comma is not read as a field separator. Combo box choices appear in short
// form, such as Hex as h and Binary as b.
const KindCase kKindCases[] = {
    {"$2 - (\\w+)", {}, "$2 - (\\w+)", {{"mappingArgComboBox", "$2"}}, "$2"},
    {"Dec2Hex", {}, "d2h", {}, nullptr},
    {"Dec2Bin", {}, "d2b", {}, nullptr},
    {"Hex2Dec", {}, "h2d", {}, nullptr},
    {"Hex2Bin", {}, "h2b", {}, nullptr},
    {"Bin2Dec", {}, "b2d", {}, nullptr},
    {"Bin2Hex", {}, "b2h", {}, nullptr},
    {"Lowercase", {}, "low", {}, nullptr},
    {"Uppercase", {}, "upp", {}, nullptr},
    {"Reset to Match", {}, "rst", {}, nullptr},
    {"Ignore Map Errors", {}, "ignore(errors,,,-1)", {}, nullptr},
    {"Left Shift",
     {{"shiftAmountTextField", "3"}},
     "lsft(3,d,d,-1)",
     {{"truncationSizeTextField", "8"}},
     "lsft(3,d,d,8)"},
    {"Right Shift",
     {{"shiftAmountTextField", "3"}},
     "rsft(3,d,d,-1)",
     {{"shiftAmountTextField", "4"}},
     "rsft(4,d,d,-1)"},
    {"Bitwise And",
     {{"shiftAmountTextField", "12"}},
     "and(12,d,d,-1)",
     {{"outputBaseComboBox", "Hex"}},
     "and(12,d,h,-1)"},
    {"Bitwise Or",
     {{"shiftAmountTextField", "1"}},
     "or(1,d,d,-1)",
     {{"inputBaseComboBox", "Binary"}},
     "or(1,b,d,-1)"},
    {"Equation",
     {{"equationTextField", "x*2"}},
     "matheq(x*2,d,d,-1)",
     {{"equationTextField", "x+1"}},
     "matheq(x+1,d,d,-1)"},
    {"Prefix",
     {{"prependTextField", ">"}},
     "prfx(,>,,-1)",
     {{"prependTextField", "a,b"}},
     "prfx(,a\\,b,,-1)"},
    {"Postfix", {{"appendTextField", "<"}}, "pofx(,<,,-1)", {{"appendTextField", "!"}}, "pofx(,!,,-1)"},
    {"Replace",
     {{"toReplaceTextField", "a"}, {"replaceWithTextField", "b"}},
     "repl(,a,b,-1)",
     {{"replaceWithTextField", "c"}},
     "repl(,a,c,-1)"},
    {"Insert",
     {{"everyNthPosTextField", "2"}, {"toInsertTextField", "-"}, {"startPosComboBox", "Right"}},
     "ins(2,-,Right,-1)",
     {{"everyNthPosTextField", "3"}},
     "ins(3,-,Right,-1)"},
    {"SubStr",
     {{"startPosTextField", "1"}, {"numCharTextField", "4"}, {"startPosComboBox", "Left"}},
     "sub(1,4,Left,-1)",
     {{"numCharTextField", "2"}},
     "sub(1,2,Left,-1)"},
    {"Conditional",
     {{"conditionalTextField", "ERR"}},
     "if(ERR,,,-1)",
     {{"conditionalTextField", "WARN"}},
     "if(WARN,,,-1)"},
    {"Var Assign",
     {{"varNameTextField", "$count"}},
     "var(,$count,,-1)",
     {{"varNameTextField", "$total"}},
     "var(,$total,,-1)"},
    {"Macro",
     {{"macroNameComboBox", "tidy"}},
     "macro(tidy,,,-1)",
     {{"macroNameComboBox", "clean"}},
     "macro(clean,,,-1)"},
    {"Table",
     {{"tableNameTextField", "t"}, {"colHeaderTextField", "a;b"}, {"colArgTextField", "$1;$2"}},
     "table(t,a;b,$1;$2,-1)",
     {{"tableNameTextField", "u"}},
     "table(u,a;b,$1;$2,-1)"},
    {"Report",
     {{"reportNameTextField", "daily"}},
     "report(daily,byLines::no_auto,no,-1)",
     {{"reportNameTextField", "weekly"}},
     "report(weekly,byLines::no_auto,no,-1)"},
    {"System Call",
     {{"commandTextField", "wc -l $FILE"}},
     "sysc(wc -l $FILE,,,-1)",
     {{"commandTextField", "ls"}},
     "sysc(ls,,,-1)"},
    {"Line Window",
     {{"startLineNumTextField", "100"}},
     "linew(100,-1,,-1)",
     {{"endLineNumTextField", "200"}},
     "linew(100,200,,-1)"},
    {"Extra Lines",
     {{"numExtraLinesTextField", "5"}},
     "linep(5,,,-1)",
     {{"numExtraLinesTextField", "6"}},
     "linep(6,,,-1)"},
    {"Anchor Window",
     {{"startLineRegexTextField", "^B"}, {"endLineRegexTextField", "^E"}},
     "anchw(^B,^E,,-1)",
     {{"endLineRegexTextField", "^F"}},
     "anchw(^B,^F,,-1)"},
    {"Script",
     {{"xojoScriptNameTextField", "main"}, {"ScintillaControl", "Print(\"a\")"}},
     "script(main)",
     {{"xojoScriptNameTextField", "tidy"}},
     "script(tidy)"},
};

} // namespace

TEST_F(MappingTreeTest, EveryKindOfTheTableIsAddedAndEditedThroughItsDialog)
{
    // Collects the keyword of each kind tried, for the completeness check after the loop.
    QSet<QString> covered;
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.caption);
        const ArgumentDialogKind* kind = actionKindForCaption(QString::fromUtf8(c.caption));
        ASSERT_TRUE(kind);
        covered.insert(QLatin1String(kind->keyword));
        // Capture groups are added on the root; everything else on the selected group.
        tree.SelectNode(kind->form == NodeForm::CaptureGroup ? root : group);
        // A kind placed under the first root goes there even though the group is selected; Ignore
        // Map Errors is such a case. The count below has to be taken on the parent that really
        // receives the node.
        TreeViewNode* parent = kind->placement == NodePlacement::UnderFirstRoot ? root
                               : kind->form == NodeForm::CaptureGroup           ? root
                                                                                : group;
        // The cases share one tree and one host and nothing is reset between them, so counts are
        // compared with their values at the start of the case.
        const qsizetype childrenBefore = parent->NodeCount();
        const int commitsBefore = host.commits;
        const bool hasDialog = kind->open || kind->run;
        // An add opens no dialog when the kind has none, when it is a capture group, whose text
        // comes from the caption, or when its amount is preset. An answer queued for such an add
        // would stay in the queue and be taken by the edit that follows.
        const bool dialogForAdd = hasDialog && kind->form != NodeForm::CaptureGroup && !kind->presetAmount;
        if (dialogForAdd)
            modal->modalAnswers.push_back(answer(c.addFields));
        ASSERT_TRUE(commands.perform(QString::fromUtf8(c.caption)));
        // An empty queue shows that the expected dialog did open and used its answer.
        EXPECT_TRUE(modal->modalAnswers.empty());
        // This has to stop the test on failure, because lastChild relies on the new node being
        // there.
        ASSERT_EQ(parent->NodeCount(), childrenBefore + 1);
        TreeViewNode* added = lastChild(parent);
        EXPECT_EQ(added->Text(), QString::fromUtf8(c.addedText));
        EXPECT_EQ(host.commits, commitsBefore + 1);
        // Only kinds with arguments or a script name carry a record; for the others, such as
        // capture groups, the text is all there is.
        EXPECT_EQ(MappingNodeData::recordOf(*added) != nullptr,
                  kind->form == NodeForm::Arguments || kind->form == NodeForm::ScriptName);

        // Edit, through the same kind's dialog.
        tree.SelectNode(added);
        if (!c.editedText) {
            EXPECT_FALSE(kind->editable);
            EXPECT_FALSE(commands.perform(QStringLiteral("Edit")));
            EXPECT_EQ(added->Text(), QString::fromUtf8(c.addedText));
            continue;
        }
        // Holding the pointer keeps the old record alive after the node has been given another, so
        // it can be inspected below. It is null for a capture group.
        const auto before = MappingNodeData::recordOf(*added);
        modal->modalAnswers.push_back(answer(c.editFields));
        // Written in lower case here and capitalised elsewhere, as captions are matched without
        // regard to case.
        EXPECT_TRUE(commands.perform(QStringLiteral("edit")));
        EXPECT_TRUE(modal->modalAnswers.empty());
        EXPECT_EQ(added->Text(), QString::fromUtf8(c.editedText));
        EXPECT_EQ(host.commits, commitsBefore + 2);
        if (before) {
            // The node holds the dialog's copy; the record it had still reads as before.
            EXPECT_NE(MappingNodeData::recordOf(*added), before);
            // Rebuilding the text from the old record would show the edited values if the dialog
            // had written into it. For Right Shift it must still give rsft(3,d,d,-1) while the
            // node reads rsft(4,d,d,-1).
            EXPECT_EQ(nodeTextFor(*kind, *before), QString::fromUtf8(c.addedText));
        }
        // Cancel changes nothing and commits nothing.
        const QStringList shown = shape();
        // Where the case has add fields, they are typed before Cancel is pressed, so a dialog that
        // wrote its values through without OK would change the tree.
        modal->modalAnswers.push_back(answer(c.addFields, false));
        EXPECT_FALSE(commands.perform(QStringLiteral("Edit")));
        EXPECT_EQ(shape(), shown);
        EXPECT_EQ(host.commits, commitsBefore + 2);
    }
    // Colours have their own test; every other kind of the table has a case here.
    for (const ArgumentDialogKind& kind : actionKinds()) {
        if (kind.form != NodeForm::Colour) {
            EXPECT_TRUE(covered.contains(QLatin1String(kind.keyword))) << kind.keyword;
        }
    }
}

TEST_F(MappingTreeTest, CancelInAnAddDialogAddsNothing)
{
    for (const char* caption : {"Left Shift", "Prefix", "Conditional", "Table", "Script", "Macro"}) {
        SCOPED_TRACE(caption);
        tree.SelectNode(group);
        const QStringList before = shape();
        // With no fields to type, the answer only presses Cancel.
        modal->modalAnswers.push_back(answer({}, false));
        EXPECT_FALSE(commands.perform(QString::fromUtf8(caption)));
        EXPECT_EQ(shape(), before);
    }
    // One check covers the whole loop, since no command before it should have committed.
    EXPECT_EQ(host.commits, 0);
    // A caption that is not in the table is refused without a dialog, so nothing is queued for it.
    EXPECT_FALSE(commands.perform(QStringLiteral("No Such Item")));
}

TEST_F(MappingTreeTest, ColoursStartFromThePresetAndACancelledAddStillAddsTheNode)
{
    auto picker = std::make_shared<ColourPickerRecorder>();
    // Takes the place of the fixture's modal double for this test. The picker is also held by
    // name, because its recorded starts and prompts are read at the end.
    ScopedModalService installed(picker);
    const Color red(0xFF, 0x00, 0x00);
    const Color yellow(0xFF, 0xFF, 0x00);
    const Color green(0x00, 0x80, 0x00);
    const Color blue(0x00, 0x00, 0xFF);

    // A new colour starts at its preset; after a Cancel the node is added with the preset.
    picker->colorAnswers.push_back(std::nullopt);
    // Returns true although the picker was cancelled, because the node has been added all the
    // same.
    EXPECT_TRUE(commands.perform(QStringLiteral("F-Color")));
    ASSERT_EQ(group->NodeCount(), 1);
    EXPECT_EQ(group->Node(0)->Text(), QStringLiteral("F-Color"));
    EXPECT_EQ(MappingNodeData::colourOf(*group->Node(0)), red);
    EXPECT_EQ(group->Node(0)->TextColor(), red);
    picker->colorAnswers.push_back(green);
    // The caption is given in lower case, yet the node below reads F-Color: the text is the
    // table's spelling, not the caller's.
    EXPECT_TRUE(commands.perform(QStringLiteral("f-color")));
    ASSERT_EQ(group->NodeCount(), 2);
    TreeViewNode* colour = group->Node(1);
    EXPECT_EQ(colour->Text(), QStringLiteral("F-Color"));
    EXPECT_EQ(MappingNodeData::colourOf(*colour), green);
    EXPECT_EQ(colour->TextColor(), green);
    // Adding a colour leaves the selection alone, so further adds go into the same group. Adding a
    // capture group, by contrast, selects the new node.
    EXPECT_EQ(tree.SelectedNode(), group);

    // Edit opens on the preset, not on the node's colour; Cancel leaves the node's colour.
    tree.SelectNode(colour);
    picker->colorAnswers.push_back(std::nullopt);
    EXPECT_FALSE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(MappingNodeData::colourOf(*colour), green);
    picker->colorAnswers.push_back(blue);
    EXPECT_TRUE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(MappingNodeData::colourOf(*colour), blue);
    EXPECT_EQ(colour->TextColor(), blue);
    // The three are the two adds, the cancelled one included, and the confirmed edit to blue. The
    // cancelled edit adds none.
    EXPECT_EQ(host.commits, 3);

    tree.SelectNode(group);
    picker->colorAnswers.push_back(std::nullopt);
    EXPECT_TRUE(commands.perform(QStringLiteral("B-Color")));
    EXPECT_EQ(MappingNodeData::colourOf(*group->Node(2)), yellow);
    // Five openings: two adds, two edits and the background add. Both edits start at red although
    // the node was green at the time, which is how the test tells the preset from the node's own
    // colour.
    EXPECT_EQ(picker->starts, (QList<Color>{red, red, red, red, yellow}));
    EXPECT_EQ(picker->colorPrompts,
              (QStringList{"Select a Foreground Color for group", "Select a Foreground Color for group",
                           "Select a Foreground Color for group", "Select a Foreground Color for group",
                           "Select a Background Color for group"}));
}

TEST_F(MappingTreeTest, EditingAConditionOpensOnANewEmptyRecord)
{
    auto record = std::make_shared<OperationDescriptor>();
    record->amount = QStringLiteral("ERR.*");
    // Fills a field that the dialog's answer does not touch, so the test can see whether the old
    // record's contents get into the new one.
    record->inputBase = QStringLiteral("kept?");
    TreeViewNode* condition = add(group, QStringLiteral("if(ERR.*,kept?,,-1)"), record);
    add(condition, QStringLiteral("upp"));
    tree.SelectNode(condition);
    // A starting value no dialog would show: if the dialog never opened, this text would remain
    // and the check for an empty field would fail.
    QString shown = QStringLiteral("not opened");
    // Cancel keeps the node's text and record.
    modal->modalAnswers.push_back(answer({{"conditionalTextField", "WARN"}}, false, &shown));
    EXPECT_FALSE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(shown, QString()) << "the field opens empty, not on the node's condition";
    EXPECT_EQ(condition->Text(), QStringLiteral("if(ERR.*,kept?,,-1)"));
    // Compares pointers, so even an equal copy put on the node after Cancel would fail.
    EXPECT_EQ(MappingNodeData::recordOf(*condition), record);
    // OK gives the node the new record alone; its children stay.
    modal->modalAnswers.push_back(answer({{"conditionalTextField", "WARN"}}, true, &shown));
    EXPECT_TRUE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(shown, QString());
    EXPECT_EQ(condition->Text(), QStringLiteral("if(WARN,,,-1)"));
    EXPECT_NE(MappingNodeData::recordOf(*condition), record);
    // The "kept?" of the old record is gone, so the new record was built from nothing and not
    // copied and then changed.
    EXPECT_EQ(MappingNodeData::recordOf(*condition)->inputBase, QString());
    EXPECT_EQ(record->amount, QStringLiteral("ERR.*"));
    EXPECT_EQ(condition->NodeCount(), 1);
    EXPECT_EQ(host.commits, 1);
}

TEST_F(MappingTreeTest, TheVariableDialogChecksAnEditedNameAgainstTheRecordsOwnTable)
{
    variables.setUserVariable(QStringLiteral("$count"), QStringLiteral("1"));
    variables.setUserVariable(QStringLiteral("$other"), QStringLiteral("2"));
    auto record = std::make_shared<OperationDescriptor>();
    record->inputBase = QStringLiteral("$count");
    // The name check of an edit uses the table attached to the record, so this line is what makes
    // the refusals below happen.
    record->setVariableTable(&variables);
    TreeViewNode* assign = add(group, QStringLiteral("var(,$count,,-1)"), record);
    tree.SelectNode(assign);
    // Types the name, notes whether OK may be pressed, and presses it (which a disabled OK ignores).
    bool okEnabled = true;
    // Returns an answer for the queue. The name is captured as a pointer, which is fine for the
    // string literals passed here, while okEnabled is shared by reference and holds the state seen
    // by the latest dialog.
    auto typeAndPressOk = [&](const char* name) {
        return [&okEnabled, name](QWidget* window) {
            window->findChild<QLineEdit*>(QStringLiteral("varNameTextField"))
                ->setText(QString::fromUtf8(name));
            auto* ok = window->findChild<QPushButton*>(QStringLiteral("okButton"));
            okEnabled = ok->isEnabled();
            // Qt ignores click() on a disabled button, so a refused name leaves the dialog
            // unaccepted and perform gives false.
            ok->click();
        };
    };

    // Every name the table holds is refused, the node's own retyped in another case too.
    for (const char* used : {"$other", "$COUNT"}) {
        modal->modalAnswers.push_back(typeAndPressOk(used));
        EXPECT_FALSE(commands.perform(QStringLiteral("Edit"))) << used;
        EXPECT_FALSE(okEnabled) << used;
        EXPECT_EQ(assign->Text(), QStringLiteral("var(,$count,,-1)"));
    }
    modal->modalAnswers.push_back(typeAndPressOk("$fresh"));
    EXPECT_TRUE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(assign->Text(), QStringLiteral("var(,$fresh,,-1)"));

    // A record without a table, as a loaded one, is given none on Edit: no name is refused.
    auto loaded = std::make_shared<OperationDescriptor>();
    loaded->inputBase = QStringLiteral("$x");
    TreeViewNode* loadedAssign = add(group, QStringLiteral("var(,$x,,-1)"), loaded);
    tree.SelectNode(loadedAssign);
    // The same name was refused a few steps earlier; the only difference is that this record has
    // no table to look in.
    modal->modalAnswers.push_back(typeAndPressOk("$other"));
    EXPECT_TRUE(commands.perform(QStringLiteral("Edit")));
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(loadedAssign->Text(), QStringLiteral("var(,$other,,-1)"));
    // The edited copy must not pick up the window's table on the way.
    EXPECT_EQ(MappingNodeData::recordOf(*loadedAssign)->varTable, nullptr);

    // The record of a new assignment checks against the window's variables.
    tree.SelectNode(group);
    // Nothing was attached by hand this time: the new record gets its table from the host, which
    // the fixture points at the same variables, so "$other" is refused again.
    modal->modalAnswers.push_back(typeAndPressOk("$other"));
    EXPECT_FALSE(commands.perform(QStringLiteral("Var Assign")));
    EXPECT_FALSE(okEnabled);
}

TEST_F(MappingTreeTest, AnEditWorksOnACopyOfTheRecord)
{
    auto record = std::make_shared<OperationDescriptor>();
    record->inputBase = QStringLiteral(">");
    TreeViewNode* prefix = add(group, QStringLiteral("prfx(,>,,-1)"), record);
    tree.SelectNode(prefix);
    // While the dialog is open the node still holds its own record, untouched.
    std::shared_ptr<OperationDescriptor> heldDuringDialog;
    modal->modalAnswers.push_back([&](QWidget* window) {
        window->findChild<QLineEdit*>(QStringLiteral("prependTextField"))->setText(QStringLiteral("#"));
        window->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        // Read after OK was pressed but before the modal call returns. Still finding the original
        // record here means the node gets its copy only once the dialog is done.
        heldDuringDialog = MappingNodeData::recordOf(*prefix);
    });
    EXPECT_TRUE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(heldDuringDialog, record);
    EXPECT_EQ(record->inputBase, QStringLiteral(">"));
    EXPECT_EQ(MappingNodeData::recordOf(*prefix)->inputBase, QStringLiteral("#"));
    EXPECT_EQ(prefix->Text(), QStringLiteral("prfx(,#,,-1)"));
}

TEST_F(MappingTreeTest, ACaptureGroupEditGivesTheNodeTheChosenTextWhateverItIs)
{
    // Gives the group a child, so the edits below can show that a rename leaves the content in
    // place.
    add(group, QStringLiteral("d2h"));
    // Adding a group selects it.
    tree.SelectNode(root);
    EXPECT_TRUE(commands.perform(QStringLiteral("$0 - whole match")));
    TreeViewNode* whole = lastChild(root);
    EXPECT_EQ(tree.SelectedNode(), whole);
    // The chooser offers the pattern's groups; a renumbering is a change like any other.
    tree.SelectNode(group);
    QStringList offered;
    modal->modalAnswers.push_back([&](QWidget* window) {
        auto* box = window->findChild<QComboBox*>(QStringLiteral("mappingArgComboBox"));
        // The entries are read before the text is changed. The fixture's pattern (\d+)-(\w+) has
        // two groups, so exactly $1 and $2 are expected, without an entry for the whole match.
        for (int i = 0; i < box->count(); ++i)
            offered.append(box->itemText(i));
        box->setEditText(QStringLiteral("$2"));
        window->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    // Adding the whole-match group has already committed, so the edit is measured from here.
    const int commits = host.commits;
    EXPECT_TRUE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(offered, (QStringList{"$1", "$2"}));
    // The node takes the bare text from the box; the " - (\d+)" tail it had is not rebuilt for the
    // new number.
    EXPECT_EQ(group->Text(), QStringLiteral("$2"));
    EXPECT_EQ(group->NodeCount(), 1);
    EXPECT_EQ(host.commits, commits + 1);
    // A typed text that names no group is taken as it is, and so is an empty one after it.
    modal->modalAnswers.push_back(answer({{"mappingArgComboBox", "oops"}}));
    EXPECT_TRUE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(group->Text(), QStringLiteral("oops"));
    EXPECT_EQ(group->NodeCount(), 1);
    tree.SelectNode(whole);
    modal->modalAnswers.push_back(answer({{"mappingArgComboBox", ""}}));
    EXPECT_TRUE(commands.perform(QStringLiteral("Edit")));
    EXPECT_EQ(whole->Text(), QString());
}

TEST_F(MappingTreeTest, DeleteForgetsTheSubtreesVariablesAndKeepsTheRoot)
{
    add(group, QStringLiteral("var(,$a,,-1)"));
    tree.SelectNode(group);
    EXPECT_TRUE(commands.perform(QStringLiteral("Delete")));
    // The host is called once, with the top node of the deleted subtree. The assignment to $a
    // below it gets no call of its own, so going through the children is left to the host.
    EXPECT_EQ(host.forgotten, (QStringList{"$1 - (\\d+)"}));
    EXPECT_EQ(root->NodeCount(), 0);
    EXPECT_EQ(host.commits, 1);
    tree.SelectNode(root);
    // With the default options the top-level node is refused, and so is a Delete with nothing
    // selected.
    EXPECT_FALSE(commands.perform(QStringLiteral("Delete")));
    EXPECT_EQ(tree.RootNodeCount(), 1);
    tree.SelectNode(nullptr);
    EXPECT_FALSE(commands.perform(QStringLiteral("Delete")));

    // Rules may let the root go, with its subtree's variables.
    add(root, QStringLiteral("var(,$b,,-1)"));
    // A second command object on the same tree and host, differing only in the option. Commits of
    // both therefore land in the same counters.
    MappingTreeCommands removing(tree, host,
                                 {.topLevelDelete = MappingTreeCommands::TopLevelDelete::Removed});
    tree.SelectNode(root);
    // Drops the entry left by the first Delete, so the next check sees only the root's.
    host.forgotten.clear();
    const int commitsBefore = host.commits;
    EXPECT_TRUE(removing.perform(QStringLiteral("Delete")));
    EXPECT_EQ(host.forgotten, (QStringList{"Mappings"}));
    EXPECT_EQ(tree.RootNodeCount(), 0);
    EXPECT_EQ(host.commits, commitsBefore + 1);
}

TEST_F(MappingTreeTest, UndoCommitsOnlyWhatItChanged)
{
    // Nothing to go back to: no commit.
    EXPECT_FALSE(commands.perform(QStringLiteral("Undo")));
    EXPECT_EQ(host.undoneCommits, 0);
    // Stands in for the window's undo and runs inside perform. Removing the group makes the tree
    // differ from what it was before, which is what earns the commit.
    host.onUndo = [&] { root->RemoveChild(group); };
    EXPECT_TRUE(commands.perform(QStringLiteral("UNDO")));
    EXPECT_EQ(host.undoneCommits, 1);
    // An undo is reported through the undone flag only, never as an ordinary change as well.
    EXPECT_EQ(host.commits, 0);
}

TEST_F(MappingTreeTest, UnderTheChangedFlagACommandCommitsAsItSaysWhateverTheTreeBecame)
{
    // In this mode the command's own flag decides about the commit, not a look at the tree. The
    // results differ from the default both ways: an Undo that changes nothing commits, while a
    // capture group's rename does not.
    MappingTreeCommands flagged(tree, host, {.commit = MappingTreeCommands::Commit::OnChangedFlag});
    auto record = std::make_shared<OperationDescriptor>();
    record->inputBase = QStringLiteral(">");
    TreeViewNode* prefix = add(group, QStringLiteral("prfx(,>,,-1)"), record);
    TreeViewNode* colour = add(group, QStringLiteral("F-Color"));
    colour->setItemData(QVariant::fromValue(Color(0x00, 0x00, 0xFF)));
    struct Case
    {
        const char* name;
        // Selected just before the command runs, so a row does not depend on the selection the
        // previous one left.
        TreeViewNode* selected;
        const char* caption;
        // Queues what the command will ask for and stays empty for commands that open nothing.
        // Inside the lambdas below, answer still means the free function, as they are not in this
        // struct's scope.
        std::function<void()> answer;
        // The commit hook: none, after a change, after Undo.
        int commits;
        int undoneCommits;
    } cases[] = {
        {"Undo with nothing to go back to", root, "Undo", {}, 0, 1},
        {"an Edit confirmed without a change", prefix, "Edit",
         [&] { modal->modalAnswers.push_back(answer({})); }, 1, 0},
        {"an Edit cancelled", prefix, "Edit", [&] { modal->modalAnswers.push_back(answer({}, false)); }, 0,
         0},
        {"a colour's Edit with its picker cancelled", colour, "Edit",
         [&] { modal->colorAnswers.push_back(std::nullopt); }, 1, 0},
        {"an add cancelled", group, "Prefix", [&] { modal->modalAnswers.push_back(answer({}, false)); }, 0,
         0},
        {"an unknown caption", group, "No Such Item", {}, 0, 0},
        {"Ignore Map Errors, which adds its node", group, "Ignore Map Errors", {}, 0, 0},
        {"a capture group's Edit, which renames it", group, "Edit",
         [&] {
             modal->modalAnswers.push_back(answer({{"mappingArgComboBox", "$2"}}));
         },
         0, 0},
        {"an action added", group, "Dec2Hex", {}, 1, 0},
        {"Delete", prefix, "Delete", {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.SelectNode(c.selected);
        if (c.answer)
            c.answer();
        const int commits = host.commits;
        const int undoneCommits = host.undoneCommits;
        // In this mode the return value follows the commit: Ignore Map Errors adds its node and
        // yet gives false, while an Undo with nothing to undo gives true.
        EXPECT_EQ(flagged.perform(QString::fromUtf8(c.caption)), c.commits + c.undoneCommits > 0);
        EXPECT_EQ(host.commits - commits, c.commits);
        EXPECT_EQ(host.undoneCommits - undoneCommits, c.undoneCommits);
    }
    // These two changes were made by rows that expect no commit, which shows that the commands did
    // their work and only the report was left out.
    EXPECT_EQ(group->Text(), QStringLiteral("$2"));
    EXPECT_EQ(root->Node(root->NodeCount() - 1)->Text(), QStringLiteral("ignore(errors,,,-1)"));
    EXPECT_EQ(MappingNodeData::colourOf(*colour), Color(0x00, 0x00, 0xFF)) << "a cancelled picker keeps it";
}

TEST_F(MappingTreeTest, AGroupDraggedWithGrandchildrenIsCopiedWholeWithRecordsOfItsOwn)
{
    auto conditionRecord = std::make_shared<OperationDescriptor>();
    conditionRecord->amount = QStringLiteral("x");
    TreeViewNode* condition = add(group, QStringLiteral("if(x,,,-1)"), conditionRecord);
    auto prefixRecord = std::make_shared<OperationDescriptor>();
    prefixRecord->inputBase = QStringLiteral(">");
    TreeViewNode* prefix = add(condition, QStringLiteral("prfx(,>,,-1)"), prefixRecord);
    TreeViewNode* second = add(root, QStringLiteral("$2"));
    // Opens the whole tree first, so a closed node in the copy can only mean that the open state
    // was not copied.
    tree.ExpandAll(true);

    // Stands for the start of a drag; drop takes its node from here and gets only the target as an
    // argument.
    tree.setInflightNode(group);
    EXPECT_TRUE(commands.drop(second));
    EXPECT_EQ(tree.inflightNode(), nullptr);
    EXPECT_EQ(host.commits, 1);
    ASSERT_EQ(root->NodeCount(), 3);
    // Dropped on the second group, the copy takes index 1 and the target moves on to 2, while the
    // original keeps index 0.
    TreeViewNode* copy = root->Node(1);
    EXPECT_EQ(root->Node(0), group);
    EXPECT_EQ(root->Node(2), second);
    ASSERT_EQ(copy->NodeCount(), 1);
    ASSERT_EQ(copy->Node(0)->NodeCount(), 1);
    TreeViewNode* copiedPrefix = copy->Node(0)->Node(0);
    EXPECT_EQ(copiedPrefix->Text(), QStringLiteral("prfx(,>,,-1)"));
    ASSERT_TRUE(MappingNodeData::recordOf(*copiedPrefix));
    EXPECT_NE(MappingNodeData::recordOf(*copiedPrefix), prefixRecord);
    EXPECT_NE(MappingNodeData::recordOf(*copy->Node(0)), MappingNodeData::recordOf(*condition));
    // Writes through the copy's record and then reads the original's: a shared record would show
    // "changed" in both.
    MappingNodeData::recordOf(*copiedPrefix)->inputBase = QStringLiteral("changed");
    EXPECT_EQ(prefixRecord->inputBase, QStringLiteral(">"));
    // The dragged subtree is still in its old place, so the drop copied it rather than moving it.
    EXPECT_EQ(prefix->ParentNode(), condition);
    // The copy opens; the condition below it stays closed, as a new node is.
    EXPECT_TRUE(copy->isExpanded());
    EXPECT_FALSE(copy->Node(0)->isExpanded());
    EXPECT_TRUE(condition->isExpanded());
}

TEST_F(MappingTreeTest, DropsFollowTheRulesAndARefusedDropChangesNothing)
{
    TreeViewNode* d2h = add(group, QStringLiteral("d2h"));
    TreeViewNode* low = add(group, QStringLiteral("low"));
    TreeViewNode* second = add(root, QStringLiteral("$2"));
    TreeViewNode* upp = add(second, QStringLiteral("upp"));

    // An action dropped on an action goes right after it; on a group, first in it.
    tree.setInflightNode(low);
    EXPECT_TRUE(commands.drop(upp));
    EXPECT_EQ(second->Node(1)->Text(), QStringLiteral("low"));
    // Has to be set again, because each drop clears the node in flight.
    tree.setInflightNode(low);
    // The second group now reads low, upp, low: this copy goes to the front, and the one from the
    // first drop stays behind upp.
    EXPECT_TRUE(commands.drop(second));
    EXPECT_EQ(second->Node(0)->Text(), QStringLiteral("low"));
    EXPECT_EQ(group->Node(1), low) << "the dragged node stays where it was";
    EXPECT_EQ(host.commits, 2);

    // Refused: no change, no commit, and the node in flight is let go.
    const QStringList before = shape();
    // In order: an action on the root and on empty space, a group on an action, on the root and on
    // empty space, and a drop with nothing in flight.
    struct Refusal
    {
        TreeViewNode* dragged;
        TreeViewNode* target;
    } refusals[] = {{d2h, root},   {d2h, nullptr},   {group, d2h},
                    {group, root}, {group, nullptr}, {nullptr, d2h}};
    for (const Refusal& r : refusals) {
        tree.setInflightNode(r.dragged);
        EXPECT_FALSE(commands.drop(r.target));
        // Clearing it after a refusal too keeps a later drop from using a node left over from a
        // failed one.
        EXPECT_EQ(tree.inflightNode(), nullptr);
    }
    EXPECT_EQ(shape(), before);
    EXPECT_EQ(host.commits, 2);
}

TEST_F(MappingTreeTest, ASwapExchangesTwoSiblingsAndRefusesAnyOtherPair)
{
    TreeViewNode* d2h = add(group, QStringLiteral("d2h"));
    TreeViewNode* second = add(root, QStringLiteral("$2"));
    TreeViewNode* low = add(second, QStringLiteral("low"));
    TreeViewNode* third = add(root, QStringLiteral("$3"));
    // Replaces the drop rules with a function that asks for a swap whatever is dropped where. Any
    // refusal below thus comes from the swap itself.
    MappingTreeCommands swapping(tree, host, {.dropOutcome = [](const QString&, const QString&, bool) {
                                     return MappingDropRules::Outcome::SwapWithTarget;
                                 }});

    // The two nodes get opposite states, so a swap that opened or closed everything alike would be
    // noticed.
    second->setExpanded(true);
    group->setExpanded(false);

    // Either way round, and across a node between them; children go with their node.
    tree.setInflightNode(third);
    // The order group, second, third becomes third, second, group. The dragged node came after its
    // target here; in the next swap it comes before it.
    EXPECT_TRUE(swapping.drop(group));
    EXPECT_EQ(root->Node(0), third);
    EXPECT_EQ(root->Node(1), second);
    EXPECT_EQ(root->Node(2), group);
    EXPECT_EQ(group->Node(0), d2h);
    tree.setInflightNode(third);
    EXPECT_TRUE(swapping.drop(second));
    EXPECT_EQ(root->Node(0), second);
    EXPECT_EQ(root->Node(1), third);
    EXPECT_EQ(second->Node(0), low);
    EXPECT_EQ(host.commits, 2);
    // Each swapped node is as open as it was.
    EXPECT_TRUE(second->isExpanded());
    EXPECT_FALSE(group->isExpanded());

    const QStringList before = shape();
    // A node with itself, nodes of different depth in both directions, a parent with its own
    // child, and two actions whose parents differ. None of these pairs are two distinct children
    // of one parent.
    struct Refusal
    {
        TreeViewNode* dragged;
        TreeViewNode* target;
    } refusals[] = {{third, third}, {low, third}, {third, low}, {root, group}, {low, d2h}};
    for (const Refusal& r : refusals) {
        tree.setInflightNode(r.dragged);
        EXPECT_FALSE(swapping.drop(r.target));
        EXPECT_EQ(tree.inflightNode(), nullptr);
    }
    EXPECT_EQ(shape(), before);
    EXPECT_EQ(host.commits, 2);
}

TEST_F(MappingTreeTest, ANodeDeletedWhileInFlightIsStillCopiedByTheNextDrop)
{
    // Deleted after a drag that ended elsewhere, the node in flight is still the one the next
    // drop copies, with the record it had and one of its own.
    auto record = std::make_shared<OperationDescriptor>();
    record->inputBase = QStringLiteral(">");
    TreeViewNode* prefix = add(group, QStringLiteral("prfx(,>,,-1)"), record);
    // Gives the deleted node a child, so the copy can be checked for the whole subtree.
    add(prefix, QStringLiteral("upp"));
    TreeViewNode* second = add(root, QStringLiteral("$2"));
    tree.setInflightNode(prefix);
    tree.SelectNode(prefix);
    // Takes the node out of the tree while it is still set as the one in flight. From here on the
    // test looks only at the copy and the record and no longer uses the prefix pointer.
    EXPECT_TRUE(commands.perform(QStringLiteral("Delete")));
    EXPECT_EQ(group->NodeCount(), 0);
    const int commits = host.commits;

    EXPECT_TRUE(commands.drop(second));
    EXPECT_EQ(host.commits, commits + 1);
    EXPECT_EQ(tree.inflightNode(), nullptr);
    ASSERT_EQ(second->NodeCount(), 1);
    TreeViewNode* copy = second->Node(0);
    EXPECT_EQ(copy->Text(), QStringLiteral("prfx(,>,,-1)"));
    ASSERT_EQ(copy->NodeCount(), 1);
    EXPECT_EQ(copy->Node(0)->Text(), QStringLiteral("upp"));
    ASSERT_TRUE(MappingNodeData::recordOf(*copy));
    EXPECT_EQ(MappingNodeData::recordOf(*copy)->inputBase, QStringLiteral(">"));
    // Same content but another object, so the copier has run for a deleted node as it does for one
    // still in the tree.
    EXPECT_NE(MappingNodeData::recordOf(*copy), record);
    // Let go with that drop: the next one does nothing.
    EXPECT_FALSE(commands.drop(second));
    EXPECT_EQ(second->NodeCount(), 1);
    EXPECT_EQ(host.commits, commits + 1);
}

TEST(MappingNodeDataTest, AnAssignmentNamesOneVariableItsNameField)
{
    struct Case
    {
        const char* text;
        const char* amount;
        const char* inputBase;
        // When false, the node carries no record and the two fields above are null and unused,
        // which sends the lookup to the node's text.
        bool withRecord;
        // An empty string means that no variable is expected.
        const char* variable;
    } cases[] = {
        {"var(,$count,,-1)", "", "$count", true, "$count"},
        // The name field decides, not the first field that begins with "$".
        {"var($x,$y,,-1)", "$x", "$y", true, "$y"},
        {"var(,undef,,-1)", "", "undef", true, ""},
        {"VAR(,$n,,-1)", "", "$n", true, "$n"},
        {"var(,$a b,,-1)", "", "$a b", true, "$a b"},
        // Without a record the text's name field is read.
        {"var(,$n,,-1)", nullptr, nullptr, false, "$n"},
        {"var(,$a\\,b,,-1)", nullptr, nullptr, false, "$a,b"},
        {"var", nullptr, nullptr, false, ""},
        {"var()", nullptr, nullptr, false, ""},
        {"prfx(,$n,,-1)", "", "$n", true, ""},
    };
    for (const Case& c : cases) {
        // A node on its own is enough, since the lookup needs neither a tree nor a parent.
        TreeViewNode node(QString::fromUtf8(c.text));
        if (c.withRecord) {
            auto record = std::make_shared<OperationDescriptor>();
            record->amount = QString::fromUtf8(c.amount);
            record->inputBase = QString::fromUtf8(c.inputBase);
            node.setItemData(QVariant::fromValue(record));
        }
        EXPECT_EQ(MappingNodeData::assignedVariable(node), QString::fromUtf8(c.variable)) << c.text;
    }
}
