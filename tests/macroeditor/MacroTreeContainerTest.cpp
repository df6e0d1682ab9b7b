/*
 * Drives the macro editor's tree through its context menu, its commands, their dialogs and drag
 * and drop. Dialog answers are queued in modal->modalAnswers before the command that opens the
 * dialog. The tests then compare up to three states: the nodes shown, the macro tree stored in the
 * table, and the record or colour each node carries. A command from the menu writes the shown tree
 * back to the selected macro, while a drop changes the view and waits for the next command to be
 * stored.
 */
#include "MacroEditorFixture.h"

#include "dialogs/ArgumentDialogTable.h"
#include "model/ColorizeActionTreeNode.h"
#include "model/SimpleActionNode.h"
#include "vars/VarDescriptor.h"
#include "vars/widgets/DataTableWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Text let go over a node of the tree, as when it is dragged over from another window.
void dropText(TreeViewViewDropTracking& tree, TreeViewNode* target, const QString& text)
{
    // sendEvent delivers an event before it returns, so the mime data can live on the stack for
    // all three events below.
    QMimeData data;
    data.setText(text);
    const QPoint at = tree.visualItemRect(target).center();
    QWidget* viewport = tree.viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

// One string for each top-level entry of the menu, in order: "-" is a separator, "Name > a, b" a
// submenu with its items, and a bare word a plain item. The tests compare menuOf with this list,
// so a changed caption or order has to be changed here too.
const QStringList kAddMenu = {
    "Convert > Dec2Hex, Dec2Bin, Hex2Dec, Hex2Bin, Bin2Dec, Bin2Hex",
    "-",
    "Bitwise Operations > Left Shift, Right Shift, Bitwise And, Bitwise Or",
    "Math Operations > Equation",
    "String Operations > Prefix, Postfix, Replace, Insert, SubStr, Lowercase, Uppercase",
    "-",
    "Variable Operations > Var Assign, Reset to Match",
    "-",
    "Script",
    "-",
    "Delete",
};

TEST_F(MacroEditorTest, ANodeNamedMappingsOffersTheMacrosOwnAddMenuWithoutIcons)
{
    addMacro(QStringLiteral("m"));
    EXPECT_EQ(menuOf(root()), kAddMenu);
    // The menu is built for the selected node, so the root has to be selected before
    // buildContextualMenu is called directly.
    tree()->SelectNode(root());
    QMenu menu;
    tree()->buildContextualMenu(menu, {});
    for (QAction* action : menu.actions()) {
        EXPECT_TRUE(action->icon().isNull()) << action->text().toStdString();
        EXPECT_TRUE(action->isEnabled());
    }
    // Built afresh each time: no items pile up.
    EXPECT_EQ(menuOf(root()), kAddMenu);
    // Nothing selected: nothing offered.
    EXPECT_TRUE(menuOf(nullptr).isEmpty());

    // The name makes the menu, not the place: a root of another name offers nothing, a node
    // named "Mappings" below the root (as a dropped copy of the root is) offers the add menu.
    auto* nested = new TreeViewNode(QStringLiteral("mappings"));
    root()->AppendNode(nested);
    EXPECT_EQ(menuOf(nested), kAddMenu);
    // The whole text has to match, with case ignored: "MAPPINGS" gets the add menu, while
    // "Mapping" and "Mappings2", one letter short and one character long, get nothing.
    struct Case
    {
        const char* rootText;
        QStringList menu;
    } cases[] = {
        {"MAPPINGS", kAddMenu},
        {"Empty", {}},
        {"Mapping", {}},
        {"Mappings2", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rootText);
        root()->setText(QString::fromUtf8(c.rootText));
        EXPECT_EQ(menuOf(root()), c.menu);
    }
}

TEST_F(MacroEditorTest, AnActionNodeOffersTheItemsOfItsKind)
{
    // The keyword decides, with case ignored, so "D2H" and "OR(1,d,d,-1)" are recognised. It has
    // to match in full: "d2hx", "math" and "tabl" are near misses and offer nothing. Edit is
    // missing where a kind takes no arguments, except for "rst", which offers it all the same.
    struct Case
    {
        const char* text;
        QStringList items;
    } cases[] = {
        {"d2h", {"Delete"}},
        {"D2H", {"Delete"}},
        {"b2h", {"Delete"}},
        {"d2hx", {}},
        {"low", {"Delete"}},
        {"uppercase", {"Delete"}},
        {"rst", {"Edit", "Delete"}},
        {"lsft(1,d,d,-1)", {"Edit", "Delete"}},
        {"OR(1,d,d,-1)", {"Edit", "Delete"}},
        {"matheq(x,d,d,-1)", {"Edit", "Delete"}},
        {"math", {}},
        {"prfx(,a,,-1)", {"Edit", "Delete"}},
        {"repl(,a,b,-1)", {"Edit", "Delete"}},
        {"ins(1,-,Left,-1)", {"Edit", "Delete"}},
        {"sub(0,2,Left,-1)", {"Edit", "Delete"}},
        {"var(,$a,,-1)", {"Edit", "Delete"}},
        {"TABLE(t,a,$1,-1)", {"Edit", "Delete"}},
        {"tabl", {}},
        {"sysc(ls,,,-1)", {"Edit", "Delete"}},
        {"linew(1,2,,-1)", {"Edit", "Delete"}},
        {"linep(3,,,-1)", {"Edit", "Delete"}},
        {"anchw(^a,^b,,-1)", {"Edit", "Delete"}},
        {"script(main)", {"Edit", "Delete"}},
        // What a macro's own menus cannot make gets no items.
        {"$0 - whole match", {}},
        {"F-Color", {}},
        {"B-Color", {}},
        {"if(ERR,,,-1)", {}},
        {"report(r,byLines::no_auto,no,-1)", {}},
        {"ignore(errors,,,-1)", {}},
        {"macro(other,,,-1)", {}},
    };
    addMacro(QStringLiteral("m"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The node gets a text and no record, which shows that the items are chosen from the text
        // alone.
        auto* node = new TreeViewNode(QString::fromUtf8(c.text));
        root()->AppendNode(node);
        EXPECT_EQ(menuOf(node), c.items);
        // Asking twice catches a menu whose items pile up or which changes the node while it is
        // built.
        EXPECT_EQ(menuOf(node), c.items) << "the same the second time";
    }
}

// One add per item of the root's menu, answered as a user would, and an edit where the kind has one.
struct KindCase
{
    // Passed to perform as written. "dec2bin" differs in case from the menu's "Dec2Bin" on
    // purpose: a command is found whatever the case of its caption.
    const char* caption;
    // Object names of the dialog's fields with the text to enter. Fields not named here keep what
    // the dialog opened with, which is how the defaults get into the expected texts: Left Shift
    // with no entries gives "lsft(1,d,d,-1)".
    Fields addFields;
    const char* addedText;
    // The added node's record, field by field; nullptr: the node carries none.
    const char* addedRecord;
    Fields editFields;
    // nullptr for a kind without a dialog; the test then stops after the add and skips the edit
    // steps.
    const char* editedText;
};

// Rows worth knowing: a truncation size of 64 is kept, but 65 is written as -1. A comma in an
// argument is escaped in the text, "a,b" becoming "a\,b". With f as third argument the fourth slot
// shows the output format instead of the truncation size: "#.##" for the equation, empty for the
// Replace by "f", and -1 again once the third is "y". Emptied numbers fall back to 1 for Insert
// and 0 for SubStr. A script's text shows its name, while its source stays in the record.
const KindCase kKindCases[] = {
    {"Dec2Hex", {}, "d2h", nullptr, {}, nullptr},
    {"dec2bin", {}, "d2b", nullptr, {}, nullptr},
    {"Hex2Dec", {}, "h2d", nullptr, {}, nullptr},
    {"Hex2Bin", {}, "h2b", nullptr, {}, nullptr},
    {"Bin2Dec", {}, "b2d", nullptr, {}, nullptr},
    {"Bin2Hex", {}, "b2h", nullptr, {}, nullptr},
    {"Lowercase", {}, "low", nullptr, {}, nullptr},
    {"Uppercase", {}, "upp", nullptr, {}, nullptr},
    {"Reset to Match", {}, "rst", nullptr, {}, nullptr},
    {"Left Shift", {}, "lsft(1,d,d,-1)", "1|d|d||-1", {{"shiftAmountTextField", "4"}}, "lsft(4,d,d,-1)"},
    {"Right Shift",
     {{"truncationSizeTextField", "64"}},
     "rsft(1,d,d,64)",
     "1|d|d||64",
     {{"truncationSizeTextField", "65"}},
     "rsft(1,d,d,-1)"},
    {"Bitwise And",
     {{"shiftAmountTextField", "15"},
      {"inputBaseComboBox", "Hex"},
      {"outputBaseComboBox", "Binary"},
      {"truncationSizeTextField", "8"}},
     "and(15,h,b,8)",
     "15|h|b||8",
     {{"shiftAmountTextField", "255"}},
     "and(255,h,b,8)"},
    {"Bitwise Or", {}, "or(1,d,d,-1)", "1|d|d||-1", {{"inputBaseComboBox", "Binary"}}, "or(1,b,d,-1)"},
    {"Equation",
     {{"equationTextField", "$x/3"}, {"outputBaseComboBox", "Double"}},
     "matheq($x/3,d,f,#.##)",
     "$x/3|d|f|#.##|-1",
     {{"equationTextField", "$x*2"}, {"outputBaseComboBox", "Hex"}},
     "matheq($x*2,d,h,-1)"},
    {"Prefix",
     {{"prependTextField", "abc"}},
     "prfx(,abc,,-1)",
     "|abc|||-1",
     {{"prependTextField", "a,b"}},
     "prfx(,a\\,b,,-1)"},
    {"Postfix",
     {{"appendTextField", "!"}},
     "pofx(,!,,-1)",
     "|!|||-1",
     {{"appendTextField", ""}},
     "pofx(,,,-1)"},
    {"Replace",
     {{"toReplaceTextField", "x"}, {"replaceWithTextField", "f"}},
     "repl(,x,f,)",
     "|x|f||-1",
     {{"replaceWithTextField", "y"}},
     "repl(,x,y,-1)"},
    {"Insert",
     {{"everyNthPosTextField", "2"}, {"toInsertTextField", "-"}, {"startPosComboBox", "Left"}},
     "ins(2,-,Left,-1)",
     "2|-|Left||-1",
     {{"everyNthPosTextField", ""}},
     "ins(1,-,Left,-1)"},
    {"SubStr",
     {{"startPosTextField", "2"}, {"numCharTextField", "4"}, {"startPosComboBox", "Right"}},
     "sub(2,4,Right,-1)",
     "2|4|Right||-1",
     {{"startPosTextField", ""}},
     "sub(0,4,Right,-1)"},
    {"Var Assign",
     {{"varNameTextField", "$total"}},
     "var(,$total,,-1)",
     "|$total|||-1",
     {{"varNameTextField", "$sum"}},
     "var(,$sum,,-1)"},
    {"Script",
     {{"xojoScriptNameTextField", "main"}, {"ScintillaControl", "Print(\"a, (b)\")"}},
     "script(main)",
     "main|Print(\"a, (b)\")|||-1",
     {{"xojoScriptNameTextField", "tidy"}},
     "script(tidy)"},
};

QString fieldsOf(const OperationDescriptor& record)
{
    // The four texts go into one arg call, which fills their places in a single pass, so a "%2"
    // inside a field would not be taken for a placeholder. The order is that of addedRecord:
    // "$x/3|d|f|#.##|-1".
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(record.amount, record.inputBase, record.outputBase, record.outputFormat)
        .arg(record.truncationSize);
}

// Each row is added to the same macro, so the tree grows by one node a round and the new node is
// found at index before. Where the kind has a dialog, an edit that is cancelled and one that is
// confirmed follow on that node.
TEST_F(MacroEditorTest, EachMenuCommandWritesItsNodeAndRecordIntoTheSelectedMacro)
{
    addMacro(QStringLiteral("m"));
    QSet<QString> captions;
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.caption);
        captions.insert(QString::fromUtf8(c.caption).toLower());
        const qsizetype before = root()->NodeCount();
        // The kinds that carry a record are the ones whose add opens a dialog, so one field of the
        // row answers both questions. An answer queued for a kind without a dialog would stay in
        // the queue and fail the check below.
        const bool dialog = c.addedRecord != nullptr;
        if (dialog)
            modal->modalAnswers.push_back(answer(c.addFields));
        // Needed in every round: the round before ended with its added node selected, and the add
        // commands belong to the root.
        tree()->SelectNode(root());
        EXPECT_TRUE(editor->macroTreeContainerInst()->perform(QString::fromUtf8(c.caption)));
        // An empty queue shows that the dialog opened and used its answer.
        EXPECT_TRUE(modal->modalAnswers.empty());
        ASSERT_EQ(root()->NodeCount(), before + 1);
        TreeViewNode* added = root()->Node(before);
        EXPECT_EQ(added->Text(), QString::fromUtf8(c.addedText));
        EXPECT_EQ(tree()->SelectedNode(), root()) << "the root stays selected";
        const auto record = MappingNodeData::recordOf(*added);
        EXPECT_EQ(record != nullptr, dialog);
        if (record) {
            EXPECT_EQ(fieldsOf(*record), QString::fromUtf8(c.addedRecord));
        }
        // Written back at once: the macro's last action is the new node's.
        const ActionTreeNode::Ptr macro = table().macros.value(QStringLiteral("m"))->node;
        ASSERT_EQ(macro->getSubNodes().size(), before + 1);
        const ActionTreeNode::Ptr action = macro->getSubNodes().last();
        EXPECT_EQ(action->getName(), QString::fromUtf8(c.addedText));
        // The type is the text up to the first bracket: "lsft(1,d,d,-1)" gives "lsft", and "d2h",
        // which has none, stays whole.
        EXPECT_EQ(action->getType(), QString::fromUtf8(c.addedText).section(u'(', 0, 0));
        if (record) {
            EXPECT_EQ(action->getValueAsString(), record->getAsString());
        }

        tree()->SelectNode(added);
        if (!c.editedText)
            continue;
        const QStringList shown = shownTree();
        const QStringList storedLines = stored(QStringLiteral("m"));
        // false closes the dialog with Cancel after the fields were filled in. This runs before
        // the confirmed edit, so that both start from the node as it was added. perform returns
        // false for it, which tells a cancelled edit from a carried out one.
        modal->modalAnswers.push_back(answer(c.editFields, false));
        EXPECT_FALSE(editor->macroTreeContainerInst()->perform(QStringLiteral("Edit")));
        EXPECT_EQ(shownTree(), shown) << "Cancel changes nothing";
        EXPECT_EQ(stored(QStringLiteral("m")), storedLines) << "and the tree written back is the same";

        modal->modalAnswers.push_back(answer(c.editFields));
        EXPECT_TRUE(editor->macroTreeContainerInst()->perform(QStringLiteral("Edit")));
        // Compares the pointer: the edit has to change the existing node, since a replacement
        // would leave other holders of the node with a dead pointer.
        EXPECT_EQ(root()->Node(before), added) << "edited in place";
        EXPECT_EQ(added->Text(), QString::fromUtf8(c.editedText));
        EXPECT_EQ(table().macros.value(QStringLiteral("m"))->node->getSubNodes().last()->getName(),
                  QString::fromUtf8(c.editedText));
    }
    // Every item of the add menu has its case.
    for (const QString& line : kAddMenu) {
        // Lines without " > " give an empty section and are passed over, so the check covers the
        // submenu items: "Math Operations > Equation" yields "Equation", while "Script", "Delete"
        // and "-" yield nothing.
        const QString items = line.section(QStringLiteral(" > "), 1);
        for (const QString& caption : items.isEmpty() ? QStringList{} : items.split(QStringLiteral(", ")))
            EXPECT_TRUE(captions.contains(caption.toLower())) << caption.toStdString();
    }
}

TEST_F(MacroEditorTest, ACancelledAddLeavesTheMacroAsItWas)
{
    addMacro(QStringLiteral("m"));
    // One action is stored first, so that a cancelled add which emptied or rewrote the tree would
    // show as a difference and not pass as an empty macro.
    choose(root(), QStringLiteral("Dec2Hex"));
    const QStringList before = stored(QStringLiteral("m"));
    for (const char* caption : {"Left Shift", "Equation", "Prefix", "Var Assign", "Script"}) {
        SCOPED_TRACE(caption);
        // No fields and Cancel: the dialog opens with its defaults and is dismissed, and neither
        // the view nor the stored macro may gain a node.
        modal->modalAnswers.push_back(answer({}, false));
        choose(root(), QString::fromUtf8(caption));
        EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".d2h"}));
        EXPECT_EQ(stored(QStringLiteral("m")), before);
    }
    // Captions the macro tree does not offer are not carried out.
    for (const char* caption :
         {"Conditional", "Table", "Macro", "F-Color", "$1", "Undo", "Ignore Map Errors"})
        EXPECT_FALSE(editor->macroTreeContainerInst()->perform(QString::fromUtf8(caption))) << caption;
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".d2h"}));
}

TEST_F(MacroEditorTest, ACommandStoresANewTreeAndLeavesTheOneARunMayHoldWhole)
{
    addMacro(QStringLiteral("m"));
    modal->modalAnswers.push_back(answer({{"prependTextField", "a"}}));
    choose(root(), QStringLiteral("Prefix"));
    // The tree stored after the first add, with "prfx(,a,,-1)" as its one action. The two commands
    // that follow edit that action to "b" and add "d2h", and neither may show up in held.
    const ActionTreeNode::Ptr held = table().macros.value(QStringLiteral("m"))->node;
    const QStringList heldLines = actionLines(*held);
    // Remembered because the generation has to move when a macro's tree is replaced; compiled
    // forms that go by it would otherwise stay on the old tree.
    const quint64 generation = table().macros.generation();

    modal->modalAnswers.push_back(answer({{"prependTextField", "b"}}));
    choose(root()->Node(0), QStringLiteral("Edit"));
    choose(root(), QStringLiteral("Dec2Hex"));
    EXPECT_EQ(actionLines(*held), heldLines) << "the stored tree is replaced, never changed in place";
    EXPECT_NE(table().macros.value(QStringLiteral("m"))->node, held);
    EXPECT_NE(table().macros.generation(), generation) << "so a macro action compiles it afresh";
    EXPECT_EQ(stored(QStringLiteral("m")), (QStringList{"Mappings | MappingActionTreeNode | ",
                                                        ".prfx(,b,,-1) | prfx | ,b,,-1", ".d2h | d2h | "}));
}

// Table, system call and window nodes are not in the add menu, so they reach the editor by way of
// a stored macro. Each comes with a record, which its Edit dialog reads and writes.
TEST_F(MacroEditorTest, EditingALoadedTableSystemCallOrWindowNodeGoesThroughItsOwnRecord)
{
    struct Case
    {
        std::shared_ptr<ViewNode> loaded;
        Fields fields;
        const char* editedText;
    };
    // Each row changes one field and the rest has to come back from the record: "linew(10,20,,-1)"
    // with its end line emptied becomes "linew(10,-1,,-1)", the start still 10. The text is
    // written anew from the record, so the loaded "SYSC(" comes back as "sysc(".
    const Case cases[] = {
        {item(QStringLiteral("table(errors,time;code,$1;$2,-1)"), QStringLiteral("errors"),
              QStringLiteral("time;code"), QStringLiteral("$1;$2")),
         {{"tableNameTextField", "faults"}},
         "table(faults,time;code,$1;$2,-1)"},
        {item(QStringLiteral("SYSC(ls,,,-1)"), QStringLiteral("ls")),
         {{"commandTextField", "wc -l"}},
         "sysc(wc -l,,,-1)"},
        {item(QStringLiteral("linew(10,20,,-1)"), QStringLiteral("10"), QStringLiteral("20")),
         {{"endLineNumTextField", ""}},
         "linew(10,-1,,-1)"},
        {item(QStringLiteral("linep(3,,,-1)"), QStringLiteral("3")),
         {{"numExtraLinesTextField", "4"}},
         "linep(4,,,-1)"},
        {item(QStringLiteral("anchw(^B,^E,,-1)"), QStringLiteral("^B"), QStringLiteral("^E")),
         {{"startLineRegexTextField", "^S"}},
         "anchw(^S,^E,,-1)"},
    };
    auto rootItem = bare(QStringLiteral("Mappings"));
    for (const Case& c : cases)
        rootItem->appendChild(c.loaded);
    storeAndSelect(QStringLiteral("loaded"), *rootItem);
    // The children were appended in the order of the rows, so one index finds the row, the shown
    // node and the stored action alike. An edit keeps a node's place, which keeps this true
    // throughout the loop.
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.editedText);
        TreeViewNode* node = root()->Node(i);
        QString shownOnOpening;
        modal->modalAnswers.push_back(answer(c.fields, true, &shownOnOpening));
        choose(node, QStringLiteral("Edit"));
        EXPECT_TRUE(modal->modalAnswers.empty());
        // The answer fills this in while the dialog is open, so a null string would mean that no
        // dialog was answered.
        EXPECT_FALSE(shownOnOpening.isNull());
        EXPECT_EQ(node->Text(), QString::fromUtf8(c.editedText));
        EXPECT_EQ(table().macros.value(QStringLiteral("loaded"))->node->getSubNodes()[i]->getName(),
                  QString::fromUtf8(c.editedText));
    }
    // The table dialog refuses commas in its lists and stays open; Cancel then changes nothing.
    const QStringList shown = shownTree();
    modal->modalAnswers.push_back([](QWidget* window) {
        // answer is called here on the open window, and it fills in the field and presses OK. The
        // window has to be visible still after that, and the Cancel below then ends the modal
        // call.
        answer({{"colHeaderTextField", "time,code"}})(window);
        ASSERT_TRUE(window->isVisible());
        window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    choose(root()->Node(0), QStringLiteral("Edit"));
    EXPECT_EQ(shownTree(), shown);
}

// The menu goes by the text and so offers Edit on these nodes, but a dialog has no record to read
// or write. The command then has to leave the node alone and open nothing.
TEST_F(MacroEditorTest, NoDialogOpensOnANodeWithoutItsRecord)
{
    addMacro(QStringLiteral("m"));
    for (const char* text : {"sysc(ls,,,-1)", "prfx(,a,,-1)", "script(main)", "table(t,a,$1,-1)"}) {
        SCOPED_TRACE(text);
        auto* node = new TreeViewNode(QString::fromUtf8(text));
        root()->AppendNode(node);
        // Counts the dialogs shown so far. No answer is queued, so an unchanged count is the proof
        // that none was opened.
        const qsizetype shown = modal->modalWindows.size();
        choose(node, QStringLiteral("Edit"));
        EXPECT_EQ(modal->modalWindows.size(), shown);
        EXPECT_EQ(node->Text(), QString::fromUtf8(text));
    }
}

TEST_F(MacroEditorTest, DeleteOnTheRootRemovesItAndTheMacroHoldsTheEmptyTree)
{
    // A variable of type "mapping" is the sort that goes when its own assignment is deleted. The
    // test puts the assignment below the root and deletes the root, so that the variable has to
    // stay.
    auto variable = std::make_shared<VarDescriptor>();
    variable->name = QStringLiteral("$total");
    variable->value = QStringLiteral("1");
    variable->type = QStringLiteral("mapping");
    analysis->varTable->setVariable(variable);
    addMacro(QStringLiteral("other"));
    choose(root(), QStringLiteral("Lowercase"));
    const QStringList other = stored(QStringLiteral("other"));
    addMacro(QStringLiteral("m"));
    choose(root(), QStringLiteral("Dec2Hex"));
    // AppendNode changes the view and nothing else; the Uppercase chosen next carries this node
    // into the stored macro.
    root()->AppendNode(new TreeViewNode(QStringLiteral("var(,$total,,-1)")));
    choose(root(), QStringLiteral("Uppercase"));
    choose(root()->Node(0), QStringLiteral("Delete"));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".var(,$total,,-1)", ".upp"}));
    // A drag let go off the tree keeps its node in flight across the delete.
    drag(root()->Node(1), nullptr);
    // Sets up the risk: the node in flight is a child of the root that the next command removes.
    // If the tree kept pointing at it, the drop further down would read a deleted node.
    ASSERT_TRUE(tree()->inflightNode());

    choose(root(), QStringLiteral("Delete"));
    EXPECT_EQ(tree()->RootNodeCount(), 0);
    // The macro itself stays in the table. Its tree is replaced by one with the single node
    // "Empty", a name that gets no add menu, so the macro can take no further command through this
    // tree.
    EXPECT_EQ(stored(QStringLiteral("m")), QStringList{"Empty | MappingActionTreeNode | "});
    EXPECT_TRUE(analysis->varTable->hasVar(QStringLiteral("$total")))
        << "only the deleted node's own variable goes; an assignment below it keeps its variable";

    // Nothing is left to choose or to drop on, and nothing fails trying.
    EXPECT_TRUE(menuOf(nullptr).isEmpty());
    for (const char* caption : {"Dec2Hex", "Delete", "Edit", "Prefix"})
        EXPECT_FALSE(editor->macroTreeContainerInst()->perform(QString::fromUtf8(caption))) << caption;
    // With neither a node to drop nor a target, the drop has to return quietly and leave nothing
    // in flight.
    tree()->dropObject(nullptr, QStringLiteral("text"));
    EXPECT_EQ(tree()->inflightNode(), nullptr);
    EXPECT_EQ(tree()->RootNodeCount(), 0);
    EXPECT_EQ(stored(QStringLiteral("m")), QStringList{"Empty | MappingActionTreeNode | "});
    EXPECT_EQ(stored(QStringLiteral("other")), other);
    EXPECT_TRUE(modal->modalAnswers.empty());
    EXPECT_TRUE(errors.empty());

    // Shown again, the emptied macro is its root "Empty", which offers nothing and takes no
    // command; the other macro is as it was.
    selectMacro(QStringLiteral("other"));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".low"}));
    selectMacro(QStringLiteral("m"));
    EXPECT_EQ(shownTree(), QStringList{"Empty"});
    EXPECT_TRUE(menuOf(root()).isEmpty());
    // No answers are queued for "Script" and "Var Assign", which would open a dialog on a usable
    // root; the count shows that they were turned away before that.
    const qsizetype dialogs = modal->modalWindows.size();
    for (const char* caption : {"Dec2Hex", "Delete", "Script", "Var Assign"})
        EXPECT_FALSE(editor->macroTreeContainerInst()->perform(QString::fromUtf8(caption))) << caption;
    EXPECT_EQ(modal->modalWindows.size(), dialogs);
    EXPECT_EQ(shownTree(), QStringList{"Empty"});
    EXPECT_EQ(stored(QStringLiteral("m")), QStringList{"Empty | MappingActionTreeNode | "});
    EXPECT_TRUE(modal->modalAnswers.empty());
}

// What decides is the variable's type: "$total" is of type "mapping" and goes with its assignment,
// while "$mine" is of type "user" and stays although its assignment is deleted as well. "$other"
// has no assignment in the macro and must not be touched.
TEST_F(MacroEditorTest, DeletingAnAssignmentForgetsOnlyTheVariableARunMade)
{
    auto variable = [](const char* name, const char* type) {
        auto descriptor = std::make_shared<VarDescriptor>();
        descriptor->name = QString::fromUtf8(name);
        descriptor->value = QStringLiteral("1");
        descriptor->type = QString::fromUtf8(type);
        return descriptor;
    };
    analysis->varTable->setVariable(variable("$total", "mapping"));
    analysis->varTable->setVariable(variable("$mine", "user"));
    analysis->varTable->setVariable(variable("$other", "mapping"));
    addMacro(QStringLiteral("m"));
    // The dialog of a new assignment checks against the window's variables.
    modal->modalAnswers.push_back([](QWidget* window) {
        // This first answer also presses OK, but "$other" is taken, the button is disabled and the
        // window stays open. The second answer on the same window then gets through with "$new".
        answer({{"varNameTextField", "$other"}})(window);
        EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("okButton"))->isEnabled());
        answer({{"varNameTextField", "$new"}})(window);
    });
    choose(root(), QStringLiteral("Var Assign"));
    auto* total = new TreeViewNode(QStringLiteral("var(,$total,,-1)"));
    root()->AppendNode(total);
    // Written in capitals so that the delete has to recognise the assignment whatever its case,
    // and keeps "$mine" for its type and not for a keyword it failed to match.
    auto* mine = new TreeViewNode(QStringLiteral("VAR(,$mine,,-1)"));
    root()->AppendNode(mine);
    analysis->_VariableTableMenuItem_Action();
    ASSERT_TRUE(analysis->openVarTableWindow);
    // Three rows for "$total", "$mine" and "$other": adding the assignment for "$new" makes no
    // variable. The window stays open so that the fall to 2 shows the delete refreshes it.
    EXPECT_EQ(analysis->openVarTableWindow->VarTableListBox()->rowCount(), 3);

    choose(total, QStringLiteral("Delete"));
    EXPECT_FALSE(analysis->varTable->hasVar(QStringLiteral("$total")));
    EXPECT_EQ(analysis->openVarTableWindow->VarTableListBox()->rowCount(), 2);
    choose(mine, QStringLiteral("Delete"));
    EXPECT_TRUE(analysis->varTable->hasVar(QStringLiteral("$mine")));
    EXPECT_TRUE(analysis->varTable->hasVar(QStringLiteral("$other")));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".var(,$new,,-1)"}));
}

// Every one of the thirty kinds, with a group, colours and a condition holding actions, as a
// saved analysis brings them.
std::shared_ptr<ViewNode> everyKind()
{
    // Makes 36 nodes: the root, 30 actions directly below it counting the condition, and 2 more
    // inside that, then the capture group with its 2 colours, less the one kind held twice
    // among... the total is checked by the test that saves this tree.
    auto rootItem = bare(QStringLiteral("Mappings"));
    for (const char* keyword : {"d2b", "d2h", "h2d", "h2b", "b2h", "b2d"})
        rootItem->appendChild(bare(QString::fromUtf8(keyword)));
    rootItem->appendChild(item(QStringLiteral("lsft(2,d,h,8)"), "2", "d", "h", 8));
    rootItem->appendChild(item(QStringLiteral("rsft(1,b,d,-1)"), "1", "b", "d"));
    rootItem->appendChild(item(QStringLiteral("and(15,h,b,4)"), "15", "h", "b", 4));
    rootItem->appendChild(item(QStringLiteral("or(1,d,d,-1)"), "1", "d", "d"));
    auto math = item(QStringLiteral("matheq($x/3,d,f,#.##)"), "$x/3", "d", "f");
    // item has no argument for the output format, so it is set afterwards. The node's data holds a
    // shared pointer, so the copy that value returns leads to the same record.
    math->itemData.value<std::shared_ptr<OperationDescriptor>>()->outputFormat = QStringLiteral("#.##");
    rootItem->appendChild(math);
    // The text holds the comma escaped and the record holds it plain. Both forms have to survive
    // the save and the load, since the text is split at commas and the record is not.
    rootItem->appendChild(item(QStringLiteral("prfx(,a\\,b,,-1)"), "", "a,b"));
    rootItem->appendChild(item(QStringLiteral("pofx(,!,,-1)"), "", "!"));
    rootItem->appendChild(item(QStringLiteral("repl(,x,y,-1)"), "", "x", "y"));
    rootItem->appendChild(item(QStringLiteral("ins(3,\\,,Right,-1)"), "3", ",", "Right"));
    rootItem->appendChild(item(QStringLiteral("sub(2,4,Right,-1)"), "2", "4", "Right"));
    auto condition = item(QStringLiteral("if(ERR\\d+,,,-1)"), "ERR\\d+");
    condition->appendChild(bare(QStringLiteral("upp")));
    condition->appendChild(item(QStringLiteral("var(,$hit,,-1)"), "", "$hit"));
    rootItem->appendChild(condition);
    rootItem->appendChild(item(QStringLiteral("var(,$total,,-1)"), "", "$total"));
    rootItem->appendChild(bare(QStringLiteral("rst")));
    rootItem->appendChild(bare(QStringLiteral("upp")));
    rootItem->appendChild(bare(QStringLiteral("low")));
    rootItem->appendChild(item(QStringLiteral("table(t,a;b,$1;$2,-1)"), "t", "a;b", "$1;$2"));
    rootItem->appendChild(
        item(QStringLiteral("report(daily,byLines::no_auto,no,-1)"), "daily", "byLines::no_auto", "no"));
    rootItem->appendChild(item(QStringLiteral("ignore(errors,,,-1)"), "errors"));
    rootItem->appendChild(item(QStringLiteral("sysc(wc -l $FILE,,,-1)"), "wc -l $FILE"));
    rootItem->appendChild(item(QStringLiteral("linew(100,200,,-1)"), "100", "200"));
    rootItem->appendChild(item(QStringLiteral("linep(5,,,-1)"), "5"));
    rootItem->appendChild(item(QStringLiteral("anchw(^B,^E,,-1)"), "^B", "^E"));
    rootItem->appendChild(item(QStringLiteral("script(main)"), "main", "Print(\"x\")"));
    rootItem->appendChild(item(QStringLiteral("macro(other,,,-1)"), "other"));
    auto group = bare(QStringLiteral("$1"));
    auto fore = bare(QStringLiteral("F-Color"));
    // A colour node carries a Color as its data where the other nodes with data carry a record, so
    // the two need separate checks after the load.
    fore->itemData = QVariant::fromValue(Color(0x12, 0x34, 0x56));
    group->appendChild(fore);
    auto back = bare(QStringLiteral("b-color"));
    back->itemData = QVariant::fromValue(Color(0xAB, 0xCD, 0xEF));
    group->appendChild(back);
    rootItem->appendChild(group);
    return rootItem;
}

// A saved tree as lines: depth dots, name | kind | argument text. The root and the capture groups
// have no kind of their own (a load reads them back as plain nodes), so only the action kinds count.
QStringList savedLines(const SimpleActionNode& node, int depth = 0)
{
    // For these nodes the kind column is left empty, so that a tree just converted and the same
    // tree read from a file give equal lines. For the action kinds the type is kept and has to
    // match exactly.
    const bool structural = node.type.isEmpty() || node.type == QStringLiteral("MappingActionTreeNode") ||
                            node.type == QStringLiteral("GrpTreeViewNode");
    QStringList lines{QString(depth, u'.') + node.name + QStringLiteral(" | ") +
                      (structural ? QString() : node.type) + QStringLiteral(" | ") + node.value};
    for (const auto& child : node.subNodes)
        if (child)
            lines.append(savedLines(*child, depth + 1));
    return lines;
}

// The macro is saved by one window, loaded by another and put through ten commands. After each the
// loaded nodes must still be stored in order, and once the added nodes are gone the tree must
// equal the saved one and survive another save and load.
TEST_F(MacroEditorTest, ALoadedMacroHoldingEveryKindSurvivesTenCommandsUnchanged)
{
    // Saved by one window and loaded by this one, as a user's file would be.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("every-kind.xml"));
    QStringList saved;
    {
        // The saving window lives in this block alone, so what the loaded macro holds can have
        // come from the file and not from shared records.
        RegexWindowFast saver;
        const ActionTreeNode::Ptr tree = MappingTreeConverter::fromView(*everyKind(), saver.commandHandlers);
        saved = savedLines(*MappingTreeConverter::toSaved(*tree));
        saver.macroTable->storeMacro(MacroTable::makeMacro(QStringLiteral("all"), tree));
        ASSERT_TRUE(saver.saveXmlSearchFile(path));
    }
    // Guards the sample: a node lost in the first conversion would be missing from both sides of
    // the later comparisons and go unnoticed there.
    ASSERT_EQ(saved.size(), 36);
    QSet<QString> types;
    for (const QString& line : saved)
        types.insert(line.section(QStringLiteral(" | "), 1, 1));
    // Goes through the program's own list of kinds. Whoever adds a kind to commandHandlers has to
    // add it to everyKind as well, or this fails.
    for (const ActionTreeNode::Ptr& prototype : analysis->commandHandlers)
        EXPECT_TRUE(types.contains(prototype->getType())) << prototype->getType().toStdString();

    analysis->loadXmlSearchFile(path);
    // The editor is opened again after the load, so that it starts from the macros the file
    // brought.
    reopenEditor();
    selectMacro(QStringLiteral("all"));
    const auto storedSaved = [&] {
        return savedLines(*MappingTreeConverter::toSaved(*table().macros.value(QStringLiteral("all"))->node));
    };
    ASSERT_EQ(storedSaved(), saved);
    EXPECT_EQ(shownTree().size(), saved.size());
    // Every node the view shows has its record or colour.
    for (TreeViewNode* node : tree()->allNodes()) {
        // actionKindForNodeText can return null, and such nodes are passed over. A missing record
        // matters on the others: Edit would open nothing, and the next command would write the
        // node back without its arguments.
        const ArgumentDialogKind* kind = actionKindForNodeText(node->Text());
        if (kind && (kind->form == NodeForm::Arguments || kind->form == NodeForm::ScriptName)) {
            EXPECT_TRUE(MappingNodeData::recordOf(*node)) << node->Text().toStdString();
        }
        if (kind && kind->form == NodeForm::Colour) {
            EXPECT_TRUE(MappingNodeData::colourOf(*node)) << node->Text().toStdString();
        }
    }

    auto nodeNamed = [&](const QString& text) -> TreeViewNode* {
        for (TreeViewNode* node : tree()->allNodes())
            if (node->Text() == text)
                return node;
        return nullptr;
    };
    const auto untouched = [&] {
        // The loaded nodes are all still there, in order, whatever else the commands added.
        const QStringList now = storedSaved();
        // Walks both lists once and moves at forward when the next expected line turns up. Added
        // lines are skipped: for saved a, b and now a, x, b it ends at 2 and passes. A changed,
        // lost or moved line stops it short, so at stays below saved.size().
        qsizetype at = 0;
        for (const QString& line : now)
            if (at < saved.size() && line == saved[at])
                ++at;
        return at == saved.size();
    };
    // 1-2: two adds at the end.
    choose(root(), QStringLiteral("Dec2Hex"));
    ASSERT_TRUE(untouched());
    modal->modalAnswers.push_back(answer({{"prependTextField", "new"}}));
    choose(root(), QStringLiteral("Prefix"));
    ASSERT_TRUE(untouched());
    // 3: an edit of the new node.
    modal->modalAnswers.push_back(answer({{"prependTextField", "newer"}}));
    choose(nodeNamed(QStringLiteral("prfx(,new,,-1)")), QStringLiteral("Edit"));
    ASSERT_TRUE(untouched());
    // 4-5: edits of loaded nodes, cancelled and confirmed as they were.
    modal->modalAnswers.push_back(answer({{"commandTextField", "rm -rf"}}, false));
    choose(nodeNamed(QStringLiteral("sysc(wc -l $FILE,,,-1)")), QStringLiteral("Edit"));
    ASSERT_TRUE(untouched());
    // No field is changed and OK is pressed. The record is written through the dialog and back, so
    // any loss on that way, such as one of the ";" lists, shows as a changed line.
    modal->modalAnswers.push_back(answer({}));
    choose(nodeNamed(QStringLiteral("table(t,a;b,$1;$2,-1)")), QStringLiteral("Edit"));
    ASSERT_TRUE(untouched());
    // 6: a drop of a copy after the last loaded node.
    drag(nodeNamed(QStringLiteral("d2h")), nodeNamed(QStringLiteral("prfx(,newer,,-1)")));
    ASSERT_TRUE(untouched());
    // 7: Edit on the root changes nothing.
    EXPECT_FALSE(editor->macroTreeContainerInst()->perform(QStringLiteral("Edit")));
    ASSERT_TRUE(untouched());
    // 8-10: the three added nodes deleted again.
    choose(root()->Node(root()->NodeCount() - 1), QStringLiteral("Delete"));
    ASSERT_TRUE(untouched());
    choose(root()->Node(root()->NodeCount() - 1), QStringLiteral("Delete"));
    ASSERT_TRUE(untouched());
    choose(root()->Node(root()->NodeCount() - 1), QStringLiteral("Delete"));
    // With the additions gone the lists have to be equal in full; untouched alone would still
    // accept a leftover node.
    EXPECT_EQ(storedSaved(), saved);

    // And it saves as it loaded.
    const QString again = folder.filePath(QStringLiteral("again.xml"));
    ASSERT_TRUE(analysis->saveXmlSearchFile(again));
    RegexWindowFast reader;
    reader.loadXmlSearchFile(again);
    ASSERT_TRUE(reader.macroTable->macros.value(QStringLiteral("all")));
    EXPECT_EQ(savedLines(*MappingTreeConverter::toSaved(
                  *reader.macroTable->macros.value(QStringLiteral("all"))->node)),
              saved);
}

TEST_F(MacroEditorTest, ADraggedNodeIsCopiedWithItsDirectChildrenOnlyAndStoredAtTheNextMenuChoice)
{
    // Mappings / d2h, repl / { upp, ins / prfx }, low (actions nest so in a saved analysis)
    auto rootItem = bare(QStringLiteral("Mappings"));
    rootItem->appendChild(bare(QStringLiteral("d2h")));
    auto outer = item(QStringLiteral("repl(,a,b,-1)"), {}, QStringLiteral("a"), QStringLiteral("b"));
    outer->appendChild(bare(QStringLiteral("upp")));
    auto inner = item(QStringLiteral("ins(2,-,Left,-1)"), QStringLiteral("2"), QStringLiteral("-"),
                      QStringLiteral("Left"));
    inner->appendChild(item(QStringLiteral("prfx(,>,,-1)"), {}, QStringLiteral(">")));
    outer->appendChild(inner);
    rootItem->appendChild(outer);
    rootItem->appendChild(bare(QStringLiteral("low")));
    storeAndSelect(QStringLiteral("m"), *rootItem);
    const QStringList loaded{"Mappings",        ".d2h", ".repl(,a,b,-1)", "..upp", "..ins(2,-,Left,-1)",
                             "...prfx(,>,,-1)", ".low"};
    ASSERT_EQ(shownTree(), loaded);

    TreeViewNode* outerNode = root()->Node(1);
    TreeViewNode* innerNode = outerNode->Node(1);
    TreeViewNode* prefix = innerNode->Node(0);
    const QStringList storedBefore = stored(QStringLiteral("m"));
    // The target is "low", the root's last child, so the copy lands behind it as child 3. It holds
    // "upp" and "ins" but not the "prfx" below "ins", as a copy goes one level down.
    drag(outerNode, root()->Node(2));
    EXPECT_EQ(tree()->inflightNode(), nullptr);
    EXPECT_EQ(shownTree(), loaded + QStringList({".repl(,a,b,-1)", "..upp", "..ins(2,-,Left,-1)"}));
    EXPECT_EQ(root()->Node(1), outerNode) << "the dragged node stays where it was";
    EXPECT_EQ(innerNode->Node(0), prefix) << "with its grandchild";
    TreeViewNode* copy = root()->Node(3);
    TreeViewNode* copiedInner = copy->Node(1);
    EXPECT_EQ(copiedInner->NodeCount(), 0);
    ASSERT_TRUE(MappingNodeData::recordOf(*copiedInner));
    // These compare the record pointers. A copy sharing its record with the original would pass
    // every check of the text and still change both nodes at the next edit.
    EXPECT_NE(MappingNodeData::recordOf(*copiedInner), MappingNodeData::recordOf(*innerNode));
    EXPECT_NE(MappingNodeData::recordOf(*copy), MappingNodeData::recordOf(*outerNode));
    EXPECT_EQ(MappingNodeData::recordOf(*copiedInner)->amount, QStringLiteral("2"));

    // The drop changes the tree only. The macro takes it at the next choice in the tree's menu,
    // whatever that choice does: here an Edit whose dialog is cancelled.
    EXPECT_EQ(stored(QStringLiteral("m")), storedBefore);
    modal->modalAnswers.push_back(answer({}, false));
    choose(prefix, QStringLiteral("Edit"));
    // Both trees are now stored, the copy without its grandchild. The kinds without arguments
    // differ in what they store: "d2h" has an empty argument text, while "upp" and "low" have
    // ",,,-1".
    const QStringList withCopy{"Mappings | MappingActionTreeNode | ",
                               ".d2h | d2h | ",
                               ".repl(,a,b,-1) | repl | ,a,b,-1",
                               "..upp | upp | ,,,-1",
                               "..ins(2,-,Left,-1) | ins | 2,-,Left,-1",
                               "...prfx(,>,,-1) | prfx | ,>,,-1",
                               ".low | low | ,,,-1",
                               ".repl(,a,b,-1) | repl | ,a,b,-1",
                               "..upp | upp | ,,,-1",
                               "..ins(2,-,Left,-1) | ins | 2,-,Left,-1"};
    EXPECT_EQ(stored(QStringLiteral("m")), withCopy);

    // The copy shares nothing with the original: changed and deleted, it leaves the original whole.
    MappingNodeData::recordOf(*copiedInner)->amount = QStringLiteral("changed");
    EXPECT_EQ(MappingNodeData::recordOf(*innerNode)->amount, QStringLiteral("2"));
    choose(root()->Node(3), QStringLiteral("Delete"));
    EXPECT_EQ(shownTree(), loaded);
    // The first seven lines are the original's; the three after them belonged to the copy.
    EXPECT_EQ(stored(QStringLiteral("m")), withCopy.mid(0, 7));
}

TEST_F(MacroEditorTest, OnlyTheColourChildrenOfADroppedCopyAreDrawnInTheirColour)
{
    const Color red(0xFF, 0, 0), blue(0, 0, 0xFF), green(0, 0x80, 0);
    const auto colour = [](const char* text, Color value) {
        auto node = bare(QString::fromUtf8(text));
        node->itemData = QVariant::fromValue(value);
        return node;
    };
    // Mappings / { if / { F-Color, b-color, d2h }, F-Color, low }
    auto rootItem = bare(QStringLiteral("Mappings"));
    auto condition = item(QStringLiteral("if(x,,,-1)"), QStringLiteral("x"));
    condition->appendChild(colour("F-Color", red));
    condition->appendChild(colour("b-color", blue));
    condition->appendChild(bare(QStringLiteral("d2h")));
    rootItem->appendChild(condition);
    rootItem->appendChild(colour("F-Color", green));
    rootItem->appendChild(bare(QStringLiteral("low")));
    storeAndSelect(QStringLiteral("m"), *rootItem);
    ASSERT_EQ(shownTree(), (QStringList{"Mappings", ".if(x,,,-1)", "..F-Color", "..b-color", "..d2h",
                                        ".F-Color", ".low"}));
    // Shown, a colour item holds its colour in its data and its text keeps the tree's colour.
    for (TreeViewNode* node : tree()->allNodes())
        EXPECT_FALSE(node->HasTextColor()) << node->Text().toStdString();
    ASSERT_EQ(MappingNodeData::colourOf(*root()->Node(1)), green);

    // A text colour a node has of its own goes into no copy: neither the copied node's nor a
    // child's that is no colour item, nor one that only begins as one.
    TreeViewNode* original = root()->Node(0);
    // From here the dragged node, its "d2h" and a node called "F-Colorx" each have something a
    // careless copy would carry over: two have a text colour, and the third has a colour in its
    // data under a name that is no colour item's.
    original->setTextColor(green);
    original->Node(2)->setTextColor(green);
    auto* lookalike = new TreeViewNode(QStringLiteral("F-Colorx"));
    lookalike->setItemData(QVariant::fromValue(red));
    original->AppendNode(lookalike);
    drag(original, root()->Node(2));
    ASSERT_EQ(shownTree(), (QStringList{"Mappings", ".if(x,,,-1)", "..F-Color", "..b-color", "..d2h",
                                        "..F-Colorx", ".F-Color", ".low", ".if(x,,,-1)", "..F-Color",
                                        "..b-color", "..d2h", "..F-Colorx"}));
    TreeViewNode* copy = root()->Node(3);
    // What the copy and its children should be drawn in; nullopt stands for no text colour of
    // their own. The two colour items take it from their data, and the other three stay plain.
    struct Drawn
    {
        TreeViewNode* node;
        std::optional<Color> colour;
    } const drawn[] = {
        {copy, std::nullopt},          {copy->Node(0), red},          {copy->Node(1), blue},
        {copy->Node(2), std::nullopt}, {copy->Node(3), std::nullopt},
    };
    for (const Drawn& d : drawn) {
        SCOPED_TRACE(d.node->Text().toStdString());
        EXPECT_EQ(d.node->HasTextColor(), d.colour.has_value());
        if (d.colour) {
            EXPECT_EQ(d.node->TextColor(), *d.colour);
        }
    }
    EXPECT_TRUE(original->HasTextColor()) << "the dragged node is left as it was";

    // A colour item dragged on its own is copied with its colour in its data only, also when the
    // item was drawn in it.
    drag(copy->Node(0), root()->Node(2));
    // Both drags drop on "low", and each copy goes directly behind it. The green one dropped last
    // therefore stands at 3 and pushes the red one to 4, which is the order the checks below rely
    // on.
    drag(root()->Node(1), root()->Node(2));
    ASSERT_EQ(shownTree().mid(7, 3), (QStringList{".low", ".F-Color", ".F-Color"}));
    EXPECT_FALSE(root()->Node(3)->HasTextColor());
    EXPECT_FALSE(root()->Node(4)->HasTextColor());
    EXPECT_EQ(MappingNodeData::colourOf(*root()->Node(3)), green);
    EXPECT_EQ(MappingNodeData::colourOf(*root()->Node(4)), red);
}

// Unlike an action, which is copied, a group dropped on a group trades places with it. The nodes
// themselves move, so pointers to them stay good and their open or closed state and the selection
// have to be carried along.
TEST_F(MacroEditorTest, TwoGroupsSwapPlacesWithTheirChildren)
{
    auto rootItem = bare(QStringLiteral("Mappings"));
    auto first = bare(QStringLiteral("$1"));
    auto condition = item(QStringLiteral("if(x,,,-1)"), QStringLiteral("x"));
    condition->appendChild(bare(QStringLiteral("d2h")));
    first->appendChild(condition);
    rootItem->appendChild(first);
    rootItem->appendChild(bare(QStringLiteral("low")));
    auto second = bare(QStringLiteral("$2"));
    second->appendChild(bare(QStringLiteral("upp")));
    rootItem->appendChild(second);
    storeAndSelect(QStringLiteral("m"), *rootItem);
    const QStringList storedBefore = stored(QStringLiteral("m"));
    // The user closed the second group and the condition, and selected the condition's action.
    TreeViewNode* firstGroup = root()->Node(0);
    TreeViewNode* secondGroup = root()->Node(2);
    TreeViewNode* inner = firstGroup->Node(0);
    // Selected before its parent is closed, so the swap has a selected node that is out of sight.
    // A move that took the nodes out and put them back carelessly would open the parent or lose
    // the selection.
    tree()->SelectNode(inner->Node(0));
    secondGroup->setExpanded(false);
    inner->setExpanded(false);

    drag(secondGroup, firstGroup);
    EXPECT_EQ(shownTree(),
              (QStringList{"Mappings", ".$2", "..upp", ".low", ".$1", "..if(x,,,-1)", "...d2h"}));
    // The swap opens, closes and selects nothing.
    EXPECT_EQ(root()->Node(0), secondGroup);
    EXPECT_FALSE(secondGroup->isExpanded());
    EXPECT_TRUE(firstGroup->isExpanded());
    EXPECT_FALSE(inner->isExpanded());
    EXPECT_TRUE(root()->isExpanded());
    EXPECT_EQ(tree()->SelectedNode(), inner->Node(0));
    EXPECT_EQ(stored(QStringLiteral("m")), storedBefore);
    // The swap has not been stored yet; this command brings both it and the new "d2b" into the
    // macro.
    choose(root(), QStringLiteral("Dec2Bin"));
    EXPECT_EQ(stored(QStringLiteral("m")),
              (QStringList{"Mappings | MappingActionTreeNode | ", ".$2 | GrpTreeViewNode | ",
                           "..upp | upp | ,,,-1", ".low | low | ,,,-1", ".$1 | GrpTreeViewNode | ",
                           "..if(x,,,-1) | if | x,,,-1", "...d2h | d2h | ", ".d2b | d2b | "}));
}

// Each row drags one node onto one target in a freshly stored tree and compares the whole outcome.
// A drop may copy the node, place it in a group or be refused, and none of these touches the
// stored macro.
TEST_F(MacroEditorTest, ADropFollowsTheMacroTreesRules)
{
    // Mappings / { d2h, low, $1 / upp, table(t,a,$1,-1) }
    auto rootItem = bare(QStringLiteral("Mappings"));
    rootItem->appendChild(bare(QStringLiteral("d2h")));
    rootItem->appendChild(bare(QStringLiteral("low")));
    auto group = bare(QStringLiteral("$1"));
    group->appendChild(bare(QStringLiteral("upp")));
    rootItem->appendChild(group);
    rootItem->appendChild(item(QStringLiteral("table(t,a,$1,-1)"), "t", "a", "$1"));
    // The root's copy: the root and its direct children, the group without its action.
    const QStringList rootCopy{"Mappings", ".d2h", ".low", ".$1", ".table(t,a,$1,-1)"};
    // Indents a block of lines by depth dots, so that the root's copy can be written once: at(2,
    // rootCopy) turns ".d2h" into "...d2h" for a copy that sits inside the group.
    const auto at = [](int depth, const QStringList& lines) {
        QStringList out;
        for (const QString& line : lines)
            out.append(QString(depth, u'.') + line);
        return out;
    };
    struct Case
    {
        int dragged; // index under the root; -1: the root itself
        int target;  // index under the root; -1: the root; -2: no node; -3: the group's action
        // Empty means that the tree has to stay as it was loaded, whether the drop was refused or
        // no drag began. The copies of the root show that it is copied before it is inserted:
        // dropped inside itself it has its four old children and not itself.
        QStringList shown;
    } cases[] = {
        // An action follows the action it is dropped on, itself included.
        {1, 0, {"Mappings", ".d2h", ".low", ".low", ".$1", "..upp", ".table(t,a,$1,-1)"}},
        {0, 0, {"Mappings", ".d2h", ".d2h", ".low", ".$1", "..upp", ".table(t,a,$1,-1)"}},
        // On a group it goes first; on the root, which has no place after it, last.
        {1, 2, {"Mappings", ".d2h", ".low", ".$1", "..low", "..upp", ".table(t,a,$1,-1)"}},
        {1, -1, {"Mappings", ".d2h", ".low", ".$1", "..upp", ".table(t,a,$1,-1)", ".low"}},
        // A table node counts as an action when dropped on.
        {0, 3, {"Mappings", ".d2h", ".low", ".$1", "..upp", ".table(t,a,$1,-1)", ".d2h"}},
        // The root is dragged as any action: onto an action, a table node, a group, one of its
        // own descendants or itself.
        {-1, 0,
         QStringList{"Mappings", ".d2h"} + at(1, rootCopy) +
             QStringList{".low", ".$1", "..upp", ".table(t,a,$1,-1)"}},
        {-1, 3,
         QStringList{"Mappings", ".d2h", ".low", ".$1", "..upp", ".table(t,a,$1,-1)"} + at(1, rootCopy)},
        {-1, 2,
         QStringList{"Mappings", ".d2h", ".low", ".$1"} + at(2, rootCopy) +
             QStringList{"..upp", ".table(t,a,$1,-1)"}},
        {-1, -3,
         QStringList{"Mappings", ".d2h", ".low", ".$1", "..upp"} + at(2, rootCopy) +
             QStringList{".table(t,a,$1,-1)"}},
        {-1, -1,
         QStringList{"Mappings", ".d2h", ".low", ".$1", "..upp", ".table(t,a,$1,-1)"} + at(1, rootCopy)},
        // Refused: a group onto an action, a table node or the root; onto no node.
        {2, 0, {}},
        {2, 3, {}},
        {2, -1, {}},
        {0, -2, {}},
        {-1, -2, {}},
        // Not dragged at all: table nodes.
        {3, 0, {}},
    };
    const QStringList loaded{"Mappings", ".d2h", ".low", ".$1", "..upp", ".table(t,a,$1,-1)"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dragged << " onto " << c.target);
        // Stored and selected anew for each row, as the row before may have changed the tree and
        // every index counts from the loaded order.
        storeAndSelect(QStringLiteral("m"), *rootItem);
        ASSERT_EQ(shownTree(), loaded);
        const ActionTreeNode::Ptr before = table().macros.value(QStringLiteral("m"))->node;
        TreeViewNode* dragged = c.dragged < 0 ? root() : root()->Node(c.dragged);
        TreeViewNode* target = c.target == -1   ? root()
                               : c.target == -2 ? nullptr
                               : c.target == -3 ? root()->Node(2)->Node(0)
                                                : root()->Node(c.target);
        // The text of a drag is the node's position in allNodes, the root being 0. For "low" it is
        // 2: the root, "d2h", "low". It is taken before the drop, which can shift the positions.
        const QString row = QString::number(tree()->allNodes().indexOf(dragged));
        bool started = false;
        QString dragText;
        // Stands in for the drag loop of the platform, which a test cannot steer, and makes the
        // drop while beginDragNode is still running. Inside it the dragged node must already be in
        // flight, as dropObject takes it from there.
        TreeViewViewDropTracking::setDragRunner([&](TreeViewViewDropTracking& view, const QString& text) {
            started = true;
            dragText = text;
            EXPECT_EQ(view.inflightNode(), dragged);
            view.dropObject(target, text);
        });
        tree()->beginDragNode(dragged);
        // Must hold however the row ended: a node left in flight would be dropped by the next text
        // that lands on the tree.
        EXPECT_EQ(tree()->inflightNode(), nullptr);
        const bool draggable = c.dragged != 3;
        EXPECT_EQ(started, draggable);
        if (draggable) {
            EXPECT_EQ(dragText, row);
        }
        const QStringList expected = c.shown.isEmpty() ? loaded : c.shown;
        EXPECT_EQ(shownTree(), expected);
        // Compares the stored tree's pointer, so even a write that put back an equal tree would be
        // noticed.
        EXPECT_EQ(table().macros.value(QStringLiteral("m"))->node, before) << "a drop changes the tree only";
    }
}

TEST_F(MacroEditorTest, TheRootsCopyIsEditedAsARoot)
{
    addMacro(QStringLiteral("m"));
    choose(root(), QStringLiteral("Lowercase"));
    choose(root(), QStringLiteral("Dec2Hex"));
    // Dropped on "low", the copy goes behind it as child 1, with the root's two children as they
    // were before the drop.
    drag(root(), root()->Node(0));
    ASSERT_EQ(shownTree(), (QStringList{"Mappings", ".low", ".Mappings", "..low", "..d2h", ".d2h"}));
    TreeViewNode* copy = root()->Node(1);

    // The copy offers the add menu and takes what it offers, as the root does.
    EXPECT_EQ(menuOf(copy), kAddMenu);
    choose(copy, QStringLiteral("Uppercase"));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".low", ".Mappings", "..low", "..d2h", "..upp", ".d2h"}));
    // The copy is stored with the kind of a group, "GrpTreeViewNode", and not with the root's.
    // After the reload it offers the add menu nevertheless, because the menu goes by its text
    // "Mappings".
    EXPECT_EQ(stored(QStringLiteral("m")),
              (QStringList{"Mappings | MappingActionTreeNode | ", ".low | low | ,,,-1",
                           ".Mappings | GrpTreeViewNode | ", "..low | low | ,,,-1", "..d2h | d2h | ",
                           "..upp | upp | ,,,-1", ".d2h | d2h | "}));
    // Shown again, the macro holds it as stored.
    reopenEditor();
    selectMacro(QStringLiteral("m"));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".low", ".Mappings", "..low", "..d2h", "..upp", ".d2h"}));
    EXPECT_EQ(menuOf(root()->Node(1)), kAddMenu);

    // Its Delete removes the copy with what it holds, and leaves the root.
    choose(root()->Node(1), QStringLiteral("Delete"));
    // Deleting the real root would have left the macro with "Empty". The copy has a parent and is
    // removed like any other node, though both have the same name.
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".low", ".d2h"}));
    EXPECT_EQ(stored(QStringLiteral("m")),
              (QStringList{"Mappings | MappingActionTreeNode | ", ".low | low | ,,,-1", ".d2h | d2h | "}));
}

TEST_F(MacroEditorTest, ADragThatEndsElsewhereLeavesItsNodeForTheNextTextDropOnTheTree)
{
    auto firstItem = bare(QStringLiteral("Mappings"));
    firstItem->appendChild(bare(QStringLiteral("d2h")));
    auto condition = item(QStringLiteral("if(x,,,-1)"), QStringLiteral("x"));
    condition->appendChild(bare(QStringLiteral("low")));
    firstItem->appendChild(condition);
    firstItem->appendChild(bare(QStringLiteral("$1")));
    auto secondItem = bare(QStringLiteral("Mappings"));
    secondItem->appendChild(bare(QStringLiteral("upp")));
    // The second macro is stored first, so that the first one is the one selected and shown when
    // the test begins.
    storeAndSelect(QStringLiteral("second"), *secondItem);
    storeAndSelect(QStringLiteral("first"), *firstItem);
    const QStringList first{"Mappings", ".d2h", ".if(x,,,-1)", "..low", ".$1"};
    ASSERT_EQ(shownTree(), first);

    // Text from elsewhere, with no drag of this tree begun, does nothing.
    dropText(*tree(), root()->Node(0), QStringLiteral("0"));
    // "0" would be a valid position in the tree, and still nothing is dropped: a drop acts on the
    // node in flight and not on the text.
    EXPECT_EQ(shownTree(), first);
    // A drag let go off the tree leaves its node for the next drop of any text on the tree.
    drag(root()->Node(1), nullptr);
    EXPECT_EQ(tree()->inflightNode(), root()->Node(1));
    EXPECT_EQ(shownTree(), first);
    dropText(*tree(), root()->Node(0), QStringLiteral("text"));
    const QStringList copied{"Mappings", ".d2h", ".if(x,,,-1)", "..low", ".if(x,,,-1)", "..low", ".$1"};
    EXPECT_EQ(shownTree(), copied);
    // The drop used the node up, so the same text dropped once more has nothing to copy.
    EXPECT_EQ(tree()->inflightNode(), nullptr);
    dropText(*tree(), root()->Node(0), QStringLiteral("text"));
    EXPECT_EQ(shownTree(), copied);
    // A group dropped on an action is refused, and the next text drop does nothing either.
    drag(root()->Node(3), root()->Node(0));
    // The refused drop has to clear the node in flight as well. The group stands at 3 by now,
    // since the copied condition moved it along by one.
    dropText(*tree(), root()->Node(0), QStringLiteral("text"));
    EXPECT_EQ(shownTree(), copied);

    // Also once another macro is shown: its tree takes a copy of the node as it was when it went.
    storeAndSelect(QStringLiteral("first"), *firstItem);
    drag(root()->Node(1), nullptr);
    // Showing another macro replaces the tree's nodes, the one in flight among them. The later
    // drop can work only if what it needs was kept apart from the tree that went away.
    selectMacro(QStringLiteral("second"));
    ASSERT_EQ(shownTree(), (QStringList{"Mappings", ".upp"}));
    const QStringList storedBefore = stored(QStringLiteral("second"));
    dropText(*tree(), root()->Node(0), QStringLiteral("text"));
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".upp", ".if(x,,,-1)", "..low"}));
    TreeViewNode* copy = root()->Node(1);
    ASSERT_TRUE(MappingNodeData::recordOf(*copy));
    // The record came along too; without it the copy would show the right text but have no
    // arguments to edit or store.
    EXPECT_EQ(MappingNodeData::recordOf(*copy)->amount, QStringLiteral("x"));
    EXPECT_EQ(stored(QStringLiteral("second")), storedBefore) << "a drop changes the tree only";
    choose(root(), QStringLiteral("Lowercase"));
    EXPECT_EQ(stored(QStringLiteral("second")),
              (QStringList{"Mappings | MappingActionTreeNode | ", ".upp | upp | ,,,-1",
                           ".if(x,,,-1) | if | x,,,-1", "..low | low | ,,,-1", ".low | low | ,,,-1"}));

    // A node of the analysis window's mapping tree is that tree's, not this one's.
    TreeViewViewDropTracking other;
    auto* foreign = new TreeViewNode(QStringLiteral("d2b"));
    other.AppendNode(foreign);
    // A node that belongs to another tree has to be turned down here, or this tree would hold a
    // pointer whose life it does not control.
    tree()->setInflightNode(foreign);
    EXPECT_EQ(tree()->inflightNode(), nullptr);
    const QStringList shown = shownTree();
    dropText(*tree(), root()->Node(0), QStringLiteral("0"));
    EXPECT_EQ(shownTree(), shown);
    // The mouse press is answered and changes nothing.
    EXPECT_TRUE(editor->macroTreeContainerInst()->regexActionDetailsTreeView_MouseDown());
}

// Runs the same add, edit, drop and delete in three states that all lack a selected macro. The
// view has to follow each step while the table of macros and the list stay as they were.
TEST_F(MacroEditorTest, WithNoMacroSelectedTheCommandsAndDropsChangeTheViewOnly)
{
    // With no macro selected the tree is still edited as usual; only no macro takes the result,
    // and selecting a macro shows its stored tree again.
    auto rootItem = bare(QStringLiteral("Mappings"));
    rootItem->appendChild(bare(QStringLiteral("d2h")));
    rootItem->appendChild(bare(QStringLiteral("low")));
    const QStringList macroShown{"Mappings", ".d2h", ".low"};
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        QStringList shown;
    } cases[] = {
        {"an editor opened on no macros", [] {}, {"Mappings"}},
        {"macros listed, none selected yet",
         [&] {
             storeAndSelect(QStringLiteral("m"), *rootItem);
             reopenEditor();
         },
         {"Mappings"}},
        {"the shown macro deselected",
         [&] {
             storeAndSelect(QStringLiteral("m"), *rootItem);
             list()->clearSelection();
         },
         macroShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        ASSERT_FALSE(editor->hasSelectedMacro());
        ASSERT_EQ(shownTree(), c.shown);
        // Taken after arrange and before the first command, so that any write to a macro shows,
        // even one to a macro that is merely listed.
        const QStringList kept = stored(QStringLiteral("m"));
        const QStringList names = rows();
        // Where the first added node will stand: 0 below the bare root of the first two cases, 2
        // in the third, where "d2h" and "low" are still shown.
        const qsizetype first = root()->NodeCount();

        EXPECT_EQ(menuOf(root()), kAddMenu);
        modal->modalAnswers.push_back(answer({{"prependTextField", "a"}}));
        choose(root(), QStringLiteral("Prefix"));
        ASSERT_EQ(root()->NodeCount(), first + 1);
        modal->modalAnswers.push_back(answer({{"prependTextField", "b"}}));
        choose(root()->Node(first), QStringLiteral("Edit"));
        choose(root(), QStringLiteral("Uppercase"));
        // Drops the "upp" on the "prfx" in front of it. The copy goes between the two, which gives
        // "prfx", "upp", "upp".
        drag(root()->Node(first + 1), root()->Node(first));
        EXPECT_EQ(shownTree(), c.shown + QStringList({".prfx(,b,,-1)", ".upp", ".upp"}));
        EXPECT_EQ(menuOf(root()->Node(first)), (QStringList{"Edit", "Delete"}));
        choose(root()->Node(first), QStringLiteral("Delete"));
        EXPECT_EQ(shownTree(), c.shown + QStringList({".upp", ".upp"}));
        EXPECT_TRUE(modal->modalAnswers.empty());
        EXPECT_TRUE(errors.empty());
        // No macro took any of it, and none was made.
        EXPECT_EQ(stored(QStringLiteral("m")), kept);
        EXPECT_EQ(rows(), names);
        EXPECT_EQ(table().macros.keys(), names);

        // The first case has no macro to select and ends here.
        if (!table().macros.hasKey(QStringLiteral("m")))
            continue;
        // Selected, the macro shows as stored and takes edits again.
        selectMacro(QStringLiteral("m"));
        EXPECT_EQ(shownTree(), macroShown);
        choose(root(), QStringLiteral("Uppercase"));
        EXPECT_EQ(stored(QStringLiteral("m")).last(), QStringLiteral(".upp | upp | ,,,-1"));
        // Takes the macro away and opens the editor again, so that the next arrange does not start
        // from the one edited here.
        table().macros.remove(QStringLiteral("m"));
        reopenEditor();
    }
}

} // namespace

TEST_F(MacroEditorTest, EveryRowOfTheMacroTreeIs18PixelsHigh)
{
    addMacro(QStringLiteral("m"));
    choose(root(), QStringLiteral("Dec2Hex"));
    choose(root(), QStringLiteral("Lowercase"));
    // Lets pending layout work run first, since visualItemRect reads the rows as the view has laid
    // them out.
    QCoreApplication::processEvents();
    ASSERT_EQ(tree()->allNodes().size(), 3);
    for (TreeViewNode* node : tree()->allNodes())
        EXPECT_EQ(tree()->visualItemRect(node).height(), 18) << node->Text().toStdString();
}

TEST_F(MacroEditorTest, DeleteSelectsNoOtherNode)
{
    addMacro(QStringLiteral("m"));
    for (const char* caption : {"Dec2Hex", "Lowercase", "Uppercase"})
        choose(root(), QString::fromUtf8(caption));
    // A node with a sibling after it, then the last child, whose parent stands above it.
    choose(root()->Node(0), QStringLiteral("Delete"));
    // Removing a selected item can make a Qt view move on to a neighbour. The next command would
    // then hit a node the user never chose, so nothing may be selected after a delete.
    EXPECT_EQ(tree()->SelectedNode(), nullptr);
    EXPECT_TRUE(tree()->selectedItems().isEmpty());
    choose(root()->Node(1), QStringLiteral("Delete"));
    EXPECT_EQ(tree()->SelectedNode(), nullptr);
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".low"}));
    // The root and "low": both deletes reached the stored macro as well as the view.
    EXPECT_EQ(stored(QStringLiteral("m")).size(), 2);
}

// "rst" offers Edit but has no arguments and no dialog. The command still counts as a choice in
// the menu, so it stores whatever drops have changed since the last one.
TEST_F(MacroEditorTest, EditOnTheResetNodeOpensNothingAndWritesTheTreeBack)
{
    addMacro(QStringLiteral("m"));
    choose(root(), QStringLiteral("Reset to Match"));
    choose(root(), QStringLiteral("Lowercase"));
    TreeViewNode* reset = root()->Node(0);
    ASSERT_EQ(reset->Text(), QStringLiteral("rst"));
    // A drop changes the tree only; the macro takes it at the next choice, this Edit too.
    drag(root()->Node(1), reset);
    ASSERT_EQ(shownTree(), (QStringList{"Mappings", ".rst", ".low", ".low"}));
    // Still the root, "rst" and one "low", though the view shows two: the gap the coming Edit has
    // to close.
    ASSERT_EQ(stored(QStringLiteral("m")).size(), 3);
    const qsizetype dialogs = modal->modalWindows.size();
    choose(reset, QStringLiteral("Edit"));
    EXPECT_EQ(modal->modalWindows.size(), dialogs);
    EXPECT_EQ(shownTree(), (QStringList{"Mappings", ".rst", ".low", ".low"}));
    // The Edit must not leave an empty record behind on a node whose kind has none.
    EXPECT_EQ(reset->ItemData(), QVariant());
    EXPECT_EQ(stored(QStringLiteral("m")),
              (QStringList{"Mappings | MappingActionTreeNode | ", ".rst | rst | ", ".low | low | ,,,-1",
                           ".low | low | ,,,-1"}));
}
