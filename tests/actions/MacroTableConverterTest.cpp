/*
 * Saves macro and variable tables to a temporary XML file, loads them back and compares the two
 * sides. The tables are turned into records, the records pass through the file, and the loaded
 * records fill fresh tables whose contents and behaviour must match. The describe overloads
 * flatten records into lines of text, so one list comparison covers a whole table and a mismatch
 * prints readably. The types must be registered before anything is serialized, which throughAFile
 * sees to. The second test builds records by hand to pin how loading treats names already taken,
 * empty states and absent nodes.
 */
#include "ControlTestSupport.h"

#include "model/MacroTableConverter.h"
#include "model/SimpleActionNode.h"
#include "platform/Exceptions.h"
#include "vars/TestVariables.h"
#include "vars/VarTableState.h"
#include "vars/VariableTable.h"
#include "xmlser/XmlSerializer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the saved analysis: the two fields a saved analysis holds the tables in.
class SavedTables : public Reflection::Reflectable
{
public:
    std::shared_ptr<MacroTableState> macroState;
    std::shared_ptr<VarTableState> varTableState;
};

// The static local runs its lambda on the first call only, so further calls in the same process
// register nothing again.
void registerSavedTables()
{
    static const bool registered = [] {
        VarTableState::registerRecords();
        MacroTableConverter::registerRecords();
        Reflection::ClassBuilder<SavedTables>(QStringLiteral("SavedTables"))
            .property(QStringLiteral("macroState"), &SavedTables::macroState)
            .property(QStringLiteral("varTableState"), &SavedTables::varTableState)
            .commit();
        return true;
    }();
    Q_UNUSED(registered);
}

// Writes the tables to a file and reads the file back into new records.
std::shared_ptr<SavedTables> throughAFile(const SavedTables& saved)
{
    registerSavedTables();
    // QTemporaryDir deletes its directory when it is destroyed, so both the write and the read
    // have to finish inside this function.
    QTemporaryDir dir;
    const QString path = dir.filePath("analysis.xml");
    XmlSerialization::XmlSerializer writer;
    writer.Serialize(&saved, QStringLiteral("SavedTables"))->saveFile(path);
    // A second serializer does the reading, so nothing the writer remembers can help it. It is
    // handed the registered types one by one, and find can only return them once
    // registerSavedTables has run.
    XmlSerialization::XmlSerializer reader;
    for (const auto& type : {Reflection::Registry::instance().find<SavedTables>(),
                             Reflection::Registry::instance().find<VarTableState>(),
                             Reflection::Registry::instance().find<VarDescriptor>(),
                             Reflection::Registry::instance().find<SimpleActionNode>(),
                             Reflection::Registry::instance().find<MacroTableState>()})
        reader.AddKnownClass(type);
    const auto document = XmlSerialization::XmlDocument::loadFile(path);
    return reader.DeSerializeNew<SavedTables>(QStringLiteral("SavedTables"), document.get());
}

// Every field of a saved action tree, indented by depth.
void describe(const SimpleActionNode& node, int depth, QStringList& out)
{
    // The indent is two spaces per level, so a node that comes back at another depth changes its
    // line even if its own fields are intact.
    out.append(QString(depth * 2, ' ') + node.name + " | " + node.type + " | " + node.value);
    for (const auto& child : node.subNodes)
        describe(*child, depth + 1, out);
}

QStringList describe(const MacroTableState& state)
{
    QStringList out;
    for (const auto& macro : state.macros) {
        out.append("macro " + macro->name);
        // A macro record without a node gives just its heading line.
        if (macro->node)
            describe(*macro->node, 1, out);
    }
    return out;
}

QStringList describe(const VarTableState& state)
{
    QStringList out;
    for (const auto& d : state.varList)
        out.append(d->name + " | " + d->scope + " | " + d->type + " | " + d->value);
    return out;
}

} // namespace

TEST(MacroTableConverter, VariablesAndMacrosRoundTripThroughASavedFileFieldByField)
{
    auto macros = std::make_shared<MacroTable>();
    const auto prototypes = allPrototypes(macros);
    // This node carries a Color in itemData where its neighbours carry an argument record, so the
    // trip also covers a value of another type.
    auto colour = std::make_shared<ViewNode>("F-Color");
    colour->itemData = QVariant::fromValue(Color(255, 0, 0));
    // The names escape a comma inside an argument with a backslash: the argument "<," appears in
    // the name as "<\,". Angle brackets, quotes, backslashes and semicolons are here because they
    // have a meaning in XML or in the names themselves.
    macros->storeMacro(MacroTable::makeMacro(
        "wrap", treeOf({withChildren(item("prfx(,<\\,,,-1)", args("", "<,", "")),
                                     {item("pofx(,>,,-1)", args("", ">", "")), colour}),
                        item("d2h"), item("rst"), item("var(,$last,,-1)", args("", "$last", "")),
                        item("if(^\\d+$,,,-1)", args("^\\d+$", "", "")),
                        item("script(my\\, script,Print Input(\"CurExpStr\") + \"\\, done\",,-1)",
                             args("my, script", "Print Input(\"CurExpStr\") + \", done\"", "")),
                        item("table(Hits,a;b,$1;$2,-1)", args("Hits", "a;b", "$1;$2")),
                        item("ignore(errors,,,-1)", args("errors", "", "")), item("upp")},
                       prototypes)));
    // A macro without children must still come back as an entry with a root.
    macros->storeMacro(MacroTable::makeMacro("empty", treeOf({}, prototypes)));
    macros->storeMacro(MacroTable::makeMacro(
        "run", treeOf({item("d2h"), item("prfx(,0x,,-1)", args("", "0x", "")), item("upp")}, prototypes)));

    VariableTable vars;
    // Markup characters, a lone space and an empty text are values that an XML reader could easily
    // alter or merge.
    vars.setVariable(variable("$user", "user", "a value, with \"quotes\" & <tags>"));
    vars.setVariable(variable("$blank", "user", " "));
    vars.setVariable(variable("$none", "user", ""));
    vars.setUserVariable("$script", "from a script");
    vars.setMappingValue("$mapped", u"not saved");
    vars.setVariable(std::make_shared<VarDescriptor>()); // every field "undef"

    SavedTables saved;
    saved.varTableState = vars.generateStateRecord();
    saved.macroState = MacroTableConverter::generateMacroState(*macros);
    const auto loaded = throughAFile(saved);

    ASSERT_NE(loaded->varTableState, nullptr);
    EXPECT_EQ(describe(*loaded->varTableState), describe(*saved.varTableState));
    // The loaded record is also held against literal text, since the comparison above would still
    // pass if saving had dropped the same field from both sides. $mapped does not appear in the
    // list.
    EXPECT_EQ(describe(*loaded->varTableState),
              QStringList({"$user | undef | user | a value, with \"quotes\" & <tags>",
                           "$blank | undef | user |  ", "$none | undef | user | ",
                           "$script | undef | script | from a script", "undef | undef | undef | undef"}));
    ASSERT_NE(loaded->macroState, nullptr);
    EXPECT_EQ(describe(*loaded->macroState), describe(*saved.macroState));

    // The records fill fresh tables: the variables but the mapping one, every macro by its name.
    VariableTable reloadedVars;
    // $gone is put in first to show that loading variables replaces the table's contents. Loading
    // macros adds to them, as the next test shows.
    reloadedVars.setVariable(variable("$gone", "user", "x"));
    reloadedVars.populateFromStateRecord(loaded->varTableState);
    EXPECT_EQ(reloadedVars.variables.keys(), QStringList({"$user", "$blank", "$none", "$script", "undef"}));
    auto reloadedMacros = std::make_shared<MacroTable>();
    // The reloaded macros get prototypes made for their own table, so the run at the end cannot
    // find "run" in the first table.
    const auto reloadedPrototypes = allPrototypes(reloadedMacros);
    MacroTableConverter::populateMacroState(*reloadedMacros, loaded->macroState, reloadedPrototypes);
    EXPECT_EQ(reloadedMacros->macros.keys(), QStringList({"wrap", "empty", "run"}));
    // The same kinds, names and arguments; the roots come back as plain nodes, without a type.
    EXPECT_EQ(describe(*MacroTableConverter::generateMacroState(*reloadedMacros)),
              describe(*saved.macroState).replaceInStrings(" | MappingActionTreeNode | ", " |  | "));
    // Children are counted from zero in the order given to treeOf: d2h is 1 and the script node is
    // 5.
    const auto root = reloadedMacros->macros.value("wrap")->node;
    EXPECT_EQ(root->getName(), "Mappings");
    EXPECT_EQ(root->getType(), "") << "a loaded root is a plain node";
    EXPECT_EQ(root->getSubNode(1)->getType(), "d2h");
    EXPECT_EQ(root->getSubNode(5)->getArguments()->amount, "my, script") << "a comma in a name survives";

    // The reloaded macro does what the saved one did.
    const CmdDescriptor cmd = command("macro", args("run", "", ""));
    QString before, after;
    // The last prototype is the one that answers "macro". For "run" the value 255 becomes FF, then
    // 0xFF with the prefix, and upp raises the x as well, giving 0XFF.
    ASSERT_TRUE(prototypes.last()->handleCmd(cmd, "255", before, &vars, "255"));
    ASSERT_TRUE(reloadedPrototypes.last()->handleCmd(cmd, "255", after, &vars, "255"));
    EXPECT_EQ(before, "0XFF");
    EXPECT_EQ(after, before);
}

TEST(MacroTableConverter, LoadingAddsToTheTableAndSkipsWhatIsMissing)
{
    auto macros = std::make_shared<MacroTable>();
    const auto prototypes = allPrototypes(macros);
    macros->storeMacro(MacroTable::makeMacro("kept", treeOf({item("upp")}, prototypes)));
    macros->storeMacro(MacroTable::makeMacro("replaced", treeOf({item("upp")}, prototypes)));

    auto state = std::make_shared<MacroTableState>();
    // Two records share the name "replaced" and differ in their child, so the child type that is
    // left tells which record won.
    for (const char* type : {"h2d", "d2h"}) {
        auto saved = std::make_shared<macroSimpleNode>();
        saved->name = "replaced";
        saved->node = std::make_shared<SimpleActionNode>();
        saved->node->name = "Mappings";
        auto child = std::make_shared<SimpleActionNode>();
        child->type = type;
        child->name = type;
        saved->node->subNodes.append(child);
        state->macros.append(saved);
    }
    MacroTableConverter::populateMacroState(*macros, state, prototypes);
    EXPECT_EQ(macros->macros.keys(), QStringList({"kept", "replaced"}));
    EXPECT_EQ(macros->macros.value("replaced")->node->getSubNode(0)->getType(), "d2h")
        << "the later one stays";

    // A null state and a state without macros both leave the table as it was, so the two macros
    // remain.
    MacroTableConverter::populateMacroState(*macros, nullptr, prototypes);
    MacroTableConverter::populateMacroState(*macros, std::make_shared<MacroTableState>(), prototypes);
    EXPECT_EQ(macros->macros.count(), 2);
    EXPECT_TRUE(MacroTableConverter::generateMacroState(MacroTable())->macros.isEmpty());

    // A missing state is skipped, but a record without its node is an error. Resetting the first
    // record is enough, as the second one still has a node.
    state->macros.first()->node.reset();
    EXPECT_THROW(MacroTableConverter::populateMacroState(*macros, state, prototypes), NilObjectException);
}
