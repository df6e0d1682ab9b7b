/*
 * Checks the registry's prototypes and the nodes made from them: which tree items and saved
 * records a kind takes, what it leaves on a line, and whether a mapping's lines may run apart. A
 * prototype builds a node from a view item or a saved record, and the node is then called directly
 * or walked by a search. View item, node and recorded span share one argument record, so many
 * checks compare its address and not its contents. Macro nodes find their macros in a table shared
 * with the prototypes, so a macro stored later is found as well.
 */
#include "ControlTestSupport.h"

#include "actions/AnchorWindowActionTreeNode.h"
#include "actions/ArgumentActionTreeNode.h"
#include "actions/ConditionalActionTreeNode.h"
#include "actions/IgnoreActionTreeNode.h"
#include "actions/MacroActionTreeNode.h"
#include "actions/ResetActionTreeNode.h"
#include "actions/SystemCallActionTreeNode.h"
#include "actions/TableActionTreeNode.h"
#include "model/SimpleActionNode.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Each span as "start..end (as matched origStart..origEnd) cmd value", the value an argument
// record by its address.
QStringList spansOf(const SearchDescriptor& hit)
{
    QStringList out;
    // Two records with the same contents print differently, so equal lists mean that the very same
    // record was recorded. Other values carry their type name, which keeps values of different
    // types apart even where their text is the same.
    for (const auto& span : hit.lineDesc->metaData) {
        QString text = QStringLiteral("%1..%2 (%3..%4)")
                           .arg(span.startIdx)
                           .arg(span.endIdx)
                           .arg(span.origStartIdx)
                           .arg(span.origEndIdx);
        for (const CmdDescriptor& cmd : span.cmds) {
            const QVariant& value = cmd.value;
            const bool isRecord =
                value.metaType() == QMetaType::fromType<std::shared_ptr<OperationDescriptor>>();
            text += QStringLiteral(" %1=%2").arg(
                cmd.cmd, isRecord
                             ? QStringLiteral("record@%1")
                                   .arg(quintptr(value.value<std::shared_ptr<OperationDescriptor>>().get()))
                             : QStringLiteral("%1:%2").arg(value.typeName(), value.toString()));
        }
        out.append(text);
    }
    return out;
}

// An argument kind that puts a record in place itself, without setDescriptor.
class PlacedRecord : public ArgumentActionKind<PlacedRecord>
{
public:
    PlacedRecord() : ArgumentActionKind(QStringLiteral("placed")) {}
    explicit PlacedRecord(const QString& nodeName) : ArgumentActionKind(QStringLiteral("placed"), nodeName) {}
    // Writes the inherited field directly, so whatever setDescriptor does besides storing the
    // record does not happen here.
    void place(const std::shared_ptr<OperationDescriptor>& record) { descriptor = record; }
};

// The result points into the list, so the caller has to keep the list alive while using it. The
// keyword is compared exactly, letter case included.
const ActionTreeNode& prototypeOf(const ActionTreeNode::List& prototypes, const QString& type)
{
    for (const auto& p : prototypes)
        if (p->getType() == type)
            return *p;
    // A keyword missing from the list ends the test with this message, since there is no prototype
    // to return a reference to.
    throw std::runtime_error("no prototype of that type");
}

} // namespace

TEST(ControlActions, AllThirtyKindsRegisterInTheWindowsOrder)
{
    auto macros = std::make_shared<MacroTable>();
    const auto prototypes = allPrototypes(macros);
    QStringList types;
    for (const auto& p : prototypes) {
        types.append(p->getType());
        // The name of a fresh prototype is two quote characters, not an empty string.
        EXPECT_EQ(p->getName(), "\"\"");
    }
    EXPECT_EQ(types, QStringList({"d2b",  "d2h",   "h2d",    "h2b",   "b2h",    "b2d",   "lsft",   "rsft",
                                  "and",  "or",    "matheq", "prfx",  "pofx",   "repl",  "ins",    "sub",
                                  "if",   "var",   "rst",    "upp",   "low",    "table", "report", "ignore",
                                  "sysc", "linew", "linep",  "anchw", "script", "macro"}));
    // The order just checked puts the macro kind last. The cast gives null for any other kind, and
    // the assert stops the test before the pointer is used.
    const auto* macro = dynamic_cast<const MacroActionTreeNode*>(prototypes.last().get());
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->macroTable, macros) << "the macro prototype holds the window's table";
    // The macro editor's prototypes: a subset, still in slot order.
    QStringList editor;
    // The kinds are asked for by registered names such as VarAssign, not by keywords such as var,
    // and out of order: D2B is named last yet comes back first, XojoScript is named first and
    // comes back last.
    for (const auto& p : ActionRegistry::instance().createPrototypes(
             {"XojoScript", "Ignore", "Report", "Table", "Reset", "VarAssign", "D2B"}))
        editor.append(p->getType());
    EXPECT_EQ(editor, QStringList({"d2b", "var", "rst", "table", "report", "ignore", "script"}));
}

TEST(ControlActions, TreeItemsAreTakenByTheirKeywordPrefixAndSavedRecordsByTheWholeType)
{
    const auto prototypes = allPrototypes();
    // Two rules side by side. An item only has to start with the keyword in any letter case, so
    // tablex and rstx are taken while tab is too short. A saved type has to be the whole keyword,
    // again in any letter case, so a trailing space is enough to refuse it.
    struct Case
    {
        const char* type;
        const char* itemText;
        bool itemTaken;
        const char* savedType;
        bool savedTaken;
    } cases[] = {
        {"if", "IF(^4,,,-1)", true, "IF", true},
        {"if", "i", false, "ifx", false},
        {"var", "var($x)", true, "Var", true},
        {"var", "va", false, "vars", false},
        {"rst", "rst", true, "RST", true},
        {"rst", "rstx", true, "rs", false},
        {"table", "TABLE(Hits,a;b,$1;$2,-1)", true, "table", true},
        {"table", "tab", false, "tablex", false},
        {"table", "tablex", true, "table ", false},
        {"report", "report(R,byLines::auto,no,-1)", true, "REPORT", true},
        {"ignore", "ignore(errors,,,-1)", true, "ignore", true},
        {"sysc", "sysc(ls,,,-1)", true, "SYSC", true},
        {"linew", "linew(1,5,,-1)", true, "linew", true},
        {"linep", "LINEP(3,,,-1)", true, "linep", true},
        {"anchw", "anchw(BEGIN,END,,-1)", true, "anchw", true},
        {"script", "script(s,Print \"x\",,-1)", true, "Script", true},
        {"macro", "macro(m,,,-1)", true, "macro", true},
        {"macro", "macr", false, "macros", false},
    };
    for (const Case& c : cases) {
        const ActionTreeNode& kind = prototypeOf(prototypes, c.type);
        // Of the kinds in this table only rst takes no arguments: its item carries no record and
        // its saved value is empty.
        const bool hasArguments = QString(c.type) != "rst";
        auto record = args("a", "b", "c");
        auto tree = item(c.itemText, hasArguments ? record : nullptr);
        // The pointer is filled beforehand, so that a refusal can be seen to leave the caller's
        // node in place.
        ActionTreeNode::Ptr node = std::make_shared<ActionTreeNode>("sentinel");
        EXPECT_EQ(kind.handlePopulateMappingTreeFromTreeView(*tree, node), c.itemTaken) << c.itemText;
        if (c.itemTaken) {
            EXPECT_EQ(node->getName(), c.itemText);
            EXPECT_EQ(node->getType(), c.type) << "the keyword, whatever the item's letter case";
            EXPECT_EQ(node->getArguments(), hasArguments ? record : nullptr) << "the item's own record";
            // The way back: the node fills a view node with the same record object, so the tree
            // view and the node go on sharing it.
            ViewNode filled(node->getName());
            EXPECT_TRUE(kind.handlePopulateMappingTreeViewTree(*node, filled));
            if (hasArguments)
                EXPECT_EQ(filled.itemData.value<std::shared_ptr<OperationDescriptor>>(), record);
            else
                EXPECT_FALSE(filled.itemData.isValid());
        } else {
            EXPECT_EQ(node->getName(), "sentinel");
        }

        SimpleActionNode saved;
        saved.name = "saved name";
        saved.type = c.savedType;
        // The second field holds a comma behind a backslash. The escape has to survive loading and
        // saving, or the field would fall into two at the next load.
        saved.value = hasArguments ? "x,y\\,z,w,-1" : "";
        // Starts out null and is looked at only when the saved record was taken.
        ActionTreeNode::Ptr loaded;
        EXPECT_EQ(kind.handlePopulateActionFromSimpleActions(saved, loaded), c.savedTaken) << c.savedType;
        if (c.savedTaken) {
            EXPECT_EQ(loaded->getName(), "saved name");
            EXPECT_EQ(loaded->getType(), c.type);
            EXPECT_EQ(loaded->getValueAsString(), saved.value) << "the text form reads back as saved";
        }
    }
}

TEST(ControlActions, RecordingAndCommandsOfTheFrameKinds)
{
    const auto prototypes = allPrototypes();
    // The spans column counts what one call leaves. The flag is read only for spans that exist, so
    // of the rows with false only rst gets as far as that check.
    struct Case
    {
        const char* type;
        int spans;             // what doMetaAction leaves on the line
        bool recordsArguments; // the span's value is the node's own record
    } cases[] = {
        {"if", 0, false},    {"var", 1, true},     {"rst", 1, false},   {"table", 1, true},
        {"report", 1, true}, {"ignore", 0, false}, {"sysc", 1, true},   {"linew", 1, true},
        {"linep", 1, true},  {"anchw", 1, true},   {"script", 1, true}, {"macro", 1, true},
    };
    for (const Case& c : cases) {
        const ActionTreeNode& kind = prototypeOf(prototypes, c.type);
        auto record = args("1", "2", "");
        ActionTreeNode::Ptr node;
        // Stops the test on a refusal, as node would still be null and is used right below.
        ASSERT_TRUE(kind.handlePopulateMappingTreeFromTreeView(
            *item(QString(c.type) + "(1,2,,-1)", QString(c.type) == "rst" ? nullptr : record), node));
        SearchDescriptor hit;
        hit.lineDesc = std::make_shared<LineDescriptor>(0, 0, "abc def");
        // Called twice on the same place, because each call has to add its own span: table ends
        // with two equal spans, if with none. The indices 4 to 6 cover def.
        node->doMetaAction(hit, 4, 6);
        node->doMetaAction(hit, 4, 6);
        ASSERT_EQ(hit.lineDesc->metaData.size(), c.spans * 2) << c.type;
        for (const auto& span : hit.lineDesc->metaData) {
            EXPECT_EQ(span.startIdx, 4);
            EXPECT_EQ(span.endIdx, 6);
            EXPECT_EQ(span.origStartIdx, 4);
            EXPECT_EQ(span.origEndIdx, 6);
            ASSERT_EQ(span.cmds.size(), 1);
            EXPECT_EQ(span.cmds[0].cmd, c.type);
            // A kind without a record stores an empty string in the command, which is not the same
            // as an invalid value.
            if (c.recordsArguments)
                EXPECT_EQ(span.cmds[0].value.value<std::shared_ptr<OperationDescriptor>>(), record) << c.type;
            else
                EXPECT_EQ(span.cmds[0].value, QVariant(QString())) << c.type;
        }
    }
    // The marks and windows change no text, even for a command of their own keyword.
    for (const char* type : {"table", "report", "ignore", "sysc", "linew", "linep", "anchw"}) {
        // A prototype without a record is enough here, since the command brings its own. The
        // marker in the output shows that nothing was written to it.
        const Outcome outcome =
            run(prototypeOf(prototypes, type), command(type, args("x", "y", "z")), "value");
        EXPECT_FALSE(outcome.answered) << type;
        EXPECT_EQ(outcome.output, "<untouched>") << type;
    }
    // A prototype has no record: it saves the form of an empty one.
    EXPECT_EQ(prototypeOf(prototypes, "table").getValueAsString(), ",,,-1");
    // A marker that was given no arguments ignores errors as well.
    EXPECT_TRUE(IgnoreActionTreeNode().ignoreErrors());
}

// The walk over the hits records for a kind, directly and under a conditional, what the kind's own
// doMetaAction records; after a node is given another record the next walk records that one.
TEST(ControlActions, AWalkRecordsWhatEachKindRecordsItself)
{
    const auto prototypes = allPrototypes();
    for (const auto& prototype : prototypes) {
        const QString type = prototype->getType();
        const bool bare =
            type == "rst" || QStringList{"d2b", "d2h", "h2d", "h2b", "b2h", "b2d"}.contains(type);
        // A function and not one shared item: each call makes a record of its own, so the direct
        // and the gated node print different addresses and a walk that mixed them up would be
        // noticed.
        const auto itemOf = [&] { return bare ? item(type) : item(type + "(1,2,,-1)", args("1", "2", "")); };
        // The pattern . holds for any digit, so the gate opens on both hits.
        const auto tree = treeOf(
            {withChildren(item("$1"),
                          {itemOf(), withChildren(item("if(.,,,-1)", args(".", "", "")), {itemOf()})})},
            prototypes);
        ActionTreeNode::Ptr direct = tree->getSubNode(0)->getSubNode(0);
        ActionTreeNode::Ptr gated = tree->getSubNode(0)->getSubNode(1)->getSubNode(0);
        ASSERT_EQ(direct->getType(), type);
        ASSERT_EQ(gated->getType(), type);
        // The first round uses the records the tree was built with, the second comes after they
        // were replaced. Both walk the same tree, so anything a node kept from the first walk
        // would show in the second.
        for (const bool changed : {false, true}) {
            if (changed) {
                auto* withRecord = dynamic_cast<ArgumentActionTreeNode*>(direct.get());
                // Kinds without a record have nothing to replace, so the second round is skipped
                // for them.
                if (!withRecord)
                    continue;
                const auto other = args("9", "8", "");
                withRecord->setDescriptor(other);
                // Needs no checked cast: the gated node was shown to have the same type as the
                // direct one, whose cast succeeded.
                static_cast<ArgumentActionTreeNode&>(*gated).setDescriptor(other);
            }
            SearchDescriptor alone;
            // These calls repeat by hand what the walk should do on its first hit: the group 42 at
            // 2..3, the direct node first and then the gated one.
            alone.lineDesc = std::make_shared<LineDescriptor>(0, 0, "v=42 x");
            direct->doMetaAction(alone, 2, 3);
            gated->doMetaAction(alone, 2, 3);
            QStringList errors;
            const auto search = recordedSearch("v=(\\d+)", {"v=42 x", "v=7"}, tree, errors);
            EXPECT_TRUE(errors.isEmpty()) << type.toStdString();
            EXPECT_EQ(spansOf(*search->getResult(0)), spansOf(alone)) << type.toStdString() << " " << changed;
            // In v=7 the group ends at 2 and not at 3, so only the number of spans can be
            // compared.
            EXPECT_EQ(search->getResult(1)->lineDesc->metaData.size(), alone.lineDesc->metaData.size())
                << type.toStdString();
        }
    }
}

// A record a kind puts in place itself is the one recorded, on every hit from then on.
TEST(ControlActions, ARecordPutInPlaceWithoutSetDescriptorIsRecorded)
{
    auto node = std::make_shared<PlacedRecord>("placed(1)");
    const auto given = args("given");
    node->setDescriptor(given);
    // The tree is put together by hand because the prototypes have no placed kind to build the
    // node from.
    auto group = std::make_shared<ActionTreeNode>("$1");
    group->addSubNode(node);
    auto root = std::make_shared<ActionTreeNode>("Mappings");
    root->addSubNode(group);
    QStringList errors;
    // Each call runs a new search over the same tree and returns bare addresses. They stay valid
    // because the test itself holds both records until its end.
    const auto recordOf = [&] {
        const auto search = recordedSearch("v=(\\d+)", {"v=1", "v=2"}, root, errors);
        QList<const OperationDescriptor*> records;
        for (const auto& hit : search->getResults()) {
            EXPECT_EQ(hit->lineDesc->metaData.size(), 1);
            records.append(ArgumentActionTreeNode::descriptorOf(hit->lineDesc->metaData[0].cmds[0]).get());
        }
        return records;
    };
    EXPECT_EQ(recordOf(), (QList<const OperationDescriptor*>{given.get(), given.get()}));
    const auto placed = args("placed");
    // The walk before this one has already recorded the other record. A walk that learned of
    // changes only through setDescriptor would record that one again.
    node->place(placed);
    EXPECT_EQ(recordOf(), (QList<const OperationDescriptor*>{placed.get(), placed.get()}));
    // Going back shows that setDescriptor still wins over a record put in place earlier.
    node->setDescriptor(given);
    EXPECT_EQ(recordOf(), (QList<const OperationDescriptor*>{given.get(), given.get()}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST(ControlActions, SetValueFromStringNeverChangesASharedRecord)
{
    // The view item and the node share this record once the node is made, so writing the new text
    // into it would change the item behind its back. The node has to end up with a record of its
    // own, which the two amounts show: Hits in the old one, Other in the new.
    auto record = args("Hits", "a;b", "$1;$2");
    ActionTreeNode::Ptr node;
    ASSERT_TRUE(
        TableActionTreeNode().handlePopulateMappingTreeFromTreeView(*item("table(Hits)", record), node));
    node->setValueFromString("Other,x,y,-1");
    EXPECT_EQ(record->amount, "Hits");
    EXPECT_EQ(node->getArguments()->amount, "Other");
}

TEST(ControlActions, WindowNodesWithoutArgumentsFailTheirSearch)
{
    for (const ActionTreeNode::Ptr& node : ActionTreeNode::List{
             std::make_shared<AnchorWindowActionTreeNode>(), std::make_shared<TableActionTreeNode>()}) {
        // An anchor window cannot answer without its record and throws, while a table has nothing
        // to tell the file search and returns an empty string.
        if (node->getType() == "anchw")
            EXPECT_THROW(node->fileSearchAmount(), NilObjectException);
        else
            EXPECT_EQ(node->fileSearchAmount(), QString())
                << "other kinds are plain nodes to the file search";
    }
}

TEST(ControlActions, VariableUseTellsAMappingPassWhetherLinesMayRunApart)
{
    auto macros = std::make_shared<MacroTable>();
    const auto prototypes = allPrototypes(macros);
    // Writer and reader both carry $x in the second field; the kind decides what it means, as var
    // assigns the variable and prfx reads it. The < of the plain tree has no $ and so touches no
    // variable.
    auto writer = withChildren(item("$1"), {item("var(,$x,,-1)", args("", "$x", ""))});
    auto reader = withChildren(item("$2"), {item("prfx(,$x,,-1)", args("", "$x", ""))});
    auto plain = withChildren(item("$1"), {item("prfx(,<,,-1)", args("", "<", "")), item("d2h")});
    EXPECT_EQ(MacroActionTreeNode::variableUseOfTree(*treeOf({plain}, prototypes), macros.get()),
              ActionTreeNode::NoVariables);
    EXPECT_EQ(MacroActionTreeNode::variableUseOfTree(*treeOf({writer}, prototypes), macros.get()),
              ActionTreeNode::WritesVariables);
    // The answer covers the whole tree: the write under $1 and the read under $2 join into one set
    // of flags.
    EXPECT_EQ(MacroActionTreeNode::variableUseOfTree(*treeOf({writer, reader}, prototypes), macros.get()),
              ActionTreeNode::ReadsVariables | ActionTreeNode::WritesVariables);
    // A macro answers for its own nodes; one that names itself is looked at once.
    auto pure = treeOf({item("prfx(,<,,-1)", args("", "<", ""))}, prototypes);
    // Stored after the prototypes were made, and still found, because they and the test hold the
    // same table.
    macros->storeMacro(MacroTable::makeMacro("pure", pure));
    // The macro node in here names the very macro it belongs to, so following it each time would
    // not end. The script node next to it is what brings in both flags.
    auto looping =
        treeOf({item("macro(loop,,,-1)", args("loop", "", "")), item("script(s,x,,-1)", args("s", "x", ""))},
               prototypes);
    macros->storeMacro(MacroTable::makeMacro("loop", looping));
    auto usesPure = withChildren(item("$1"), {item("macro(pure,,,-1)", args("pure", "", ""))});
    auto usesLoop = withChildren(item("$1"), {item("macro(loop,,,-1)", args("loop", "", ""))});
    EXPECT_EQ(MacroActionTreeNode::variableUseOfTree(*treeOf({usesPure}, prototypes), macros.get()),
              ActionTreeNode::NoVariables);
    EXPECT_EQ(MacroActionTreeNode::variableUseOfTree(*treeOf({usesLoop}, prototypes), macros.get()),
              ActionTreeNode::ReadsVariables | ActionTreeNode::WritesVariables);
}

// The commands of table and report marks, window nodes and the ignore marker are never executed,
// so their "$" texts (a table's columns "$1;$2", an anchor's end pattern "$") read no variable: a
// mapping that assigns a variable beside them may still map its lines on several threads.
TEST(ControlActions, MarksAndWindowsReadNoVariablesInAMapping)
{
    auto macros = std::make_shared<MacroTable>();
    const auto prototypes = allPrototypes(macros);
    auto writer = withChildren(item("$1"), {item("var(,$x,,-1)", args("", "$x", ""))});
    // The record of the ignore item says $errors although its text says errors, so it too has a $
    // that would show up as a read if the record were searched for variables.
    const QList<std::shared_ptr<ViewNode>> marks = {
        item("table(T,a;b,$1;$2,-1)", args("T", "a;b", "$1;$2")),
        item("report(R,byLines::no_auto,no,-1)", args("R", "byLines::no_auto", "no")),
        item("linew($a,$b,,-1)", args("$a", "$b", "")),
        item("linep($n,,,-1)", args("$n", "", "")),
        item("anchw(^x,$,,-1)", args("^x", "$", "")),
        item("ignore(errors,,,-1)", args("$errors", "", "")),
    };
    for (const auto& mark : marks) {
        // Each mark stands alone beside the writer, so a failure names the mark that caused it. A
        // mark counted as a reader would add ReadsVariables to the flags and fail the comparison.
        const auto tree = treeOf({writer, mark}, prototypes);
        EXPECT_EQ(MacroActionTreeNode::variableUseOfTree(*tree, macros.get()),
                  ActionTreeNode::WritesVariables)
            << mark->text.toStdString();
        // Assigning a variable does not by itself keep lines from being mapped in parallel, as
        // long as nothing in the tree reads one.
        EXPECT_TRUE(MappingPass::isSafeInParallel(*tree, macros.get())) << mark->text.toStdString();
    }
}
