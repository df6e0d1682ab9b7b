/*
 * Builds analysis files as XML text or as records, passes them through AnalysisFile and compares
 * the result with an expected description. Reading runs parse and then build, while writing takes
 * a record state that stateOf puts together and hands it to toXml or write. Many cases come from
 * one valid text in which a piece is swapped or cut out, so they depend on its exact wording and
 * layout. The tests cover round trips, differences that are tolerated, unknown records that are
 * noted, refusals, and the state of the target file after a failed write.
 */
#include "analysis/AnalysisFile.h"
#include "AnalysisFixtures.h"
#include "model/MacroTableConverter.h"
#include "model/MappingTreeConverter.h"
#include "platform/Exceptions.h"
#include "vars/MacroTable.h"
#include "vars/VariableTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// PREFIX_VALUE and SEARCH_TYPE are placeholders that validFile fills in. The cases below find
// their pieces by exact text, in one case including the line break and indentation after
// regexState, so reformatting this text breaks them. It holds one search "s" below Root File, with
// a single prfx action under group $1, and one user variable $v.
const QByteArray kValidFile = R"(<?xml version="1.0"?>
<RegexWindowState>
  <macroState><macros/></macroState>
  <regexState>
    <subExpressions>
      <RegexTreeNode>
        <summary>Root File</summary>
        <subExpressions>
          <RegexTreeNode>
            <actionDetails><name>Mappings</name><type>MappingActionTreeNode</type><value/>
              <subNodes><Value><name>$1</name><type>GrpTreeViewNode</type><value/>
                <subNodes><Value><name>prfx(x)</name><type>prfx</type><value>PREFIX_VALUE</value></Value></subNodes>
              </Value></subNodes>
            </actionDetails>
            <replaceDetails/>
            <searchDetails>a(b)</searchDetails>
            <searchType>SEARCH_TYPE</searchType>
            <summary>s</summary>
          </RegexTreeNode>
        </subExpressions>
      </RegexTreeNode>
      <RegexTreeNode><summary>Reports</summary></RegexTreeNode>
    </subExpressions>
  </regexState>
  <totalActionOps>0</totalActionOps>
  <totalRegexOps>0</totalRegexOps>
  <varTableState><varList><Value><name>$v</name><scope>g</scope><type>user</type><value>1</value></Value></varList></varTableState>
</RegexWindowState>
)";

// With the default arguments the file loads without any notes. The replacing is done on a local
// copy, because QByteArray::replace changes the array it is called on and kValidFile must stay as
// it is for the next case.
QByteArray validFile(const QByteArray& prefixValue = "x,,,-1", const QByteArray& searchType = "0")
{
    QByteArray text = kValidFile;
    return text.replace("PREFIX_VALUE", prefixValue).replace("SEARCH_TYPE", searchType);
}

// Cuts out the first occurrence only. The check that the piece exists keeps a case from quietly
// running on an unchanged file after kValidFile has been edited.
QByteArray without(QByteArray text, const QByteArray& piece)
{
    const qsizetype at = text.indexOf(piece);
    EXPECT_GE(at, 0) << piece.constData();
    return text.remove(at, piece.size());
}

// Unlike without, this changes every occurrence, so the piece to replace must be long enough to be
// unique. For example, "<value>1</value></Value>" hits just the variable.
QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    EXPECT_TRUE(text.contains(from)) << from.constData();
    return text.replace(from, to);
}

// Exceptions from either step reach the caller, which the refusal tests rely on. The parsed
// records are a temporary that lives until build has returned.
LoadedAnalysis load(const QByteArray& text)
{
    return AnalysisFile::build(*AnalysisFile::parse(text), prototypes());
}

// A null variable or macro state is replaced by an empty record, so the written file still has
// those parts. This matters for the variables, since a file without their list is refused on
// loading.
RegexWindowState stateOf(const AnalysisTree& tree, std::shared_ptr<VarTableState> variables,
                         std::shared_ptr<MacroTableState> macros = nullptr)
{
    RegexWindowState state;
    state.regexState = AnalysisTreeConverter::toRecords(tree);
    state.varTableState = variables ? std::move(variables) : std::make_shared<VarTableState>();
    state.macroState = macros ? std::move(macros) : std::make_shared<MacroTableState>();
    return state;
}

// The mapping tree's root and group nodes come back as plain nodes, as the saved form has always
// read them; their names, children and every action keep their place.
QStringList comparable(QStringList lines)
{
    // Only the kind field between two colons is blanked: "0:Mappings:MappingActionTreeNode:"
    // becomes "0:Mappings::". Kinds of actions such as prfx stay, so a lost or changed action
    // still shows up in the comparison. Both sides of a comparison must go through this function.
    for (QString& line : lines)
        line.replace(QStringLiteral(":MappingActionTreeNode:"), QStringLiteral("::"))
            .replace(QStringLiteral(":GrpTreeViewNode:"), QStringLiteral("::"));
    return lines;
}

} // namespace

TEST(AnalysisFile, ARoundTripKeepsEverySearchAndVariableFieldByField)
{
    const auto kinds = prototypes();
    const AnalysisTree tree = sampleTree(kinds);
    VariableTable variables;
    // The values are chosen to be easy to damage: "&h1F" must stay text and not turn into a
    // number, and the single blank of $script must not be trimmed. $run has the type "mapping" and
    // is there to be left out of the file.
    variables.setVariable(variable(QStringLiteral("$user"), QStringLiteral("&h1F"), QStringLiteral("user")));
    variables.setVariable(variable(QStringLiteral("$script"), QStringLiteral(" "), QStringLiteral("script")));
    variables.setVariable(variable(QStringLiteral("$run"), QStringLiteral("7"), QStringLiteral("mapping")));

    MacroTable macros;
    macros.storeMacro(MacroTable::makeMacro(QStringLiteral("Hex"), mappingTree(QStringLiteral("h>"), kinds)));
    // This macro's tree is a bare node without name or children, the smallest tree a macro can
    // carry, and it must load again with zero sub nodes.
    macros.storeMacro(
        MacroTable::makeMacro(QStringLiteral("Empty"), std::make_shared<ActionTreeNode>(QString())));

    const QByteArray text = AnalysisFile::toXml(
        stateOf(tree, variables.generateStateRecord(), MacroTableConverter::generateMacroState(macros)));
    const LoadedAnalysis loaded = load(text);

    QStringList expected = comparable(describe(tree));
    // A node never applied comes back as a node without a search, not as an empty pattern.
    EXPECT_TRUE(expected.contains(QStringLiteral("...<<Empty>> | no search")));
    // The expected lines come from the tree in memory, not from literals, so extending sampleTree
    // widens this test without further edits.
    EXPECT_EQ(comparable(describe(loaded.tree)), expected);
    EXPECT_TRUE(loaded.compileErrors.isEmpty());

    QStringList saved;
    for (const auto& v : loaded.variables->varList)
        saved.append(QStringList{v->name, v->scope, v->type, v->value}.join(u'|'));
    // Sorting makes the comparison independent of the order in which the variable table lists its
    // entries; the macros below are sorted for the same reason.
    saved.sort();
    // A variable a run assigned is not part of the analysis.
    EXPECT_EQ(saved, (QStringList{"$script|global|script| ", "$user|global|user|&h1F"}));

    // The size must be asserted and not just expected, because the code below indexes both macros
    // directly.
    ASSERT_EQ(loaded.macros.size(), 2);
    QStringList savedMacros;
    for (const auto& macro : loaded.macros)
        savedMacros.append(macro->name + QStringLiteral(" = ") +
                           MappingTreeConverter::toSaved(*macro->node)->name + QStringLiteral("/") +
                           QString::number(macro->node->getSubNodes().size()));
    savedMacros.sort();
    EXPECT_EQ(savedMacros, (QStringList{"Empty = /0", "Hex = Mappings/2"}));
    // The order of the loaded macros is not assumed, so Hex is looked up by its name in either
    // position.
    const auto hex = loaded.macros[0]->name == QStringLiteral("Hex") ? loaded.macros[0] : loaded.macros[1];
    // The path goes from the mapping root to its first group and on to that group's first action,
    // whose value text must equal that of a fresh record made from the same input.
    EXPECT_EQ(hex->node->getSubNode(0)->getSubNode(0)->getValueAsString(),
              record(QStringLiteral("h>"))->getAsString());
}

TEST(AnalysisFile, RecordsAreTheSameExactlyWhenTheFilesWrittenOfThemAre)
{
    const auto kinds = prototypes();
    // Each call builds a complete new state. The records hang together by shared pointers, so a
    // copied RegexWindowState would share them with the original, and a change applied to one
    // would appear in both.
    auto make = [&kinds] {
        VariableTable variables;
        variables.setVariable(variable(QStringLiteral("$user"), QStringLiteral("1"), QStringLiteral("user")));
        MacroTable macros;
        macros.storeMacro(
            MacroTable::makeMacro(QStringLiteral("Hex"), mappingTree(QStringLiteral("h>"), kinds)));
        return stateOf(sampleTree(kinds), variables.generateStateRecord(),
                       MacroTableConverter::generateMacroState(macros));
    };
    // The first search under "Root File", and its mapping tree's first action.
    auto errors = [](RegexWindowState& s) { return s.regexState->subExpressions[0]->subExpressions[0]; };
    // The first index selects the group and the second its first action, so the sample search
    // needs at least one group with one action in it.
    auto firstAction = [&](RegexWindowState& s) {
        return errors(s)->actionDetails->subNodes[0]->subNodes[0];
    };
    struct Case
    {
        const char* change;
        std::function<void(RegexWindowState&)> apply;
    };
    // Apart from "nothing", every entry has to alter the written file. This puts demands on the
    // sample: its first search must have a type other than 0, and the first two searches must
    // differ, or setting the type and swapping the two would change nothing. The macro entry
    // changes only the case of a letter, from Hex to hex, so names must be compared
    // case-sensitively.
    const Case cases[] = {
        {"nothing", [](RegexWindowState&) {}},
        {"a summary", [&](RegexWindowState& s) { errors(s)->summary += QLatin1Char('x'); }},
        {"a search type", [&](RegexWindowState& s) { errors(s)->searchType = 0; }},
        {"an action's value", [&](RegexWindowState& s) { firstAction(s)->value += QLatin1Char('1'); }},
        {"an action's kind", [&](RegexWindowState& s) { firstAction(s)->type = QStringLiteral("pofx"); }},
        {"a sub-search more",
         [&](RegexWindowState& s) { errors(s)->addSubNode(std::make_shared<RegexTreeNode>()); }},
        {"an action less",
         [&](RegexWindowState& s) { errors(s)->actionDetails->subNodes[0]->subNodes.removeLast(); }},
        {"no mapping tree", [&](RegexWindowState& s) { errors(s)->actionDetails.reset(); }},
        {"the searches in another order",
         [](RegexWindowState& s) { s.regexState->subExpressions[0]->subExpressions.swapItemsAt(0, 1); }},
        {"a variable's value",
         [](RegexWindowState& s) {
             // The list entry is replaced by a new record with the same name and type, so that the
             // value, 2 in place of 1, is the only difference.
             s.varTableState->varList[0] =
                 variable(QStringLiteral("$user"), QStringLiteral("2"), QStringLiteral("user"));
         }},
        {"a variable more",
         [](RegexWindowState& s) {
             s.varTableState->varList.append(
                 variable(QStringLiteral("$more"), QStringLiteral("1"), QStringLiteral("user")));
         }},
        {"a macro's name",
         [](RegexWindowState& s) { s.macroState->macros[0]->name = QStringLiteral("hex"); }},
        {"no macro list", [](RegexWindowState& s) { s.macroState.reset(); }},
        {"a run total", [](RegexWindowState& s) { s.totalRegexOps = 5; }},
    };
    for (const Case& c : cases) {
        const RegexWindowState before = make();
        RegexWindowState after = make();
        c.apply(after);
        // The written bytes decide what counts as equal, and sameValues has to agree with them.
        // The "nothing" case also requires that two states built separately give identical bytes.
        const bool sameFile = AnalysisFile::toXml(after) == AnalysisFile::toXml(before);
        // Wrapping the name in a QByteArray compares the characters; comparing two char pointers
        // directly would compare addresses.
        EXPECT_EQ(sameFile, QByteArray(c.change) == "nothing") << c.change;
        EXPECT_EQ(Reflection::sameValues(after, before), sameFile) << c.change;
        // The comparison is repeated with the arguments swapped, so that a record present on one
        // side only, such as a removed macro list, is noticed from both directions.
        EXPECT_EQ(Reflection::sameValues(before, after), sameFile) << c.change;
    }
}

TEST(AnalysisFile, TheWrittenFileHasTheElementsOfASavedAnalysis)
{
    // The tree holds nothing but the two fixed nodes, so every element checked below is written
    // even for an analysis without searches.
    AnalysisTree tree = AnalysisTreeConverter::makeFixedNodes();
    const QByteArray text = AnalysisFile::toXml(stateOf(tree, nullptr));
    // A node without a search is written with two quote characters as its searchDetails, escaped
    // as &quot;&quot;. The load afterwards shows that this text is read as "no search" and not as
    // a pattern of two quotes.
    for (const char* piece :
         {"<RegexWindowState>", "<summary>Root File</summary>", "<summary>Reports</summary>",
          "<searchDetails>&quot;&quot;</searchDetails>", "<totalActionOps>0</totalActionOps>",
          "<totalRegexOps>0</totalRegexOps>", "<varTableState>"})
        EXPECT_TRUE(text.contains(piece)) << piece;
    const LoadedAnalysis loaded = load(text);
    EXPECT_EQ(describe(loaded.tree), (QStringList{"Root File | no search", "Reports | no search"}));
}

TEST(AnalysisFile, LoadingKeepsWhatTheRecordsSay)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        // The line starts with the text the node shows, then its summary and its pattern; the
        // search type stands just before the bracketed mapping tree. Inside the brackets each node
        // is given as depth, name, kind and value, so "2:prfx(x):prfx:x,,,-1" is an action at
        // depth 2. With an empty summary the first field falls back to the pattern a(b), while a
        // missing summary element gives two quotes in both fields.
        QString expectedSearchLine;
    } cases[] = {
        {"plain", validFile(), "s | s | a(b) |  | 0 [0:Mappings:: [1:$1:: [2:prfx(x):prfx:x,,,-1]]]"},
        {"search type 2", validFile("x,,,-1", "2"),
         "s | s | a(b) |  | 2 [0:Mappings:: [1:$1:: [2:prfx(x):prfx:x,,,-1]]]"},
        {"unknown search type", validFile("x,,,-1", "7"),
         "s | s | a(b) |  | 0 [0:Mappings:: [1:$1:: [2:prfx(x):prfx:x,,,-1]]]"},
        {"no summary element", without(validFile(), "<summary>s</summary>"),
         "\"\" | \"\" | a(b) |  | 0 [0:Mappings:: [1:$1:: [2:prfx(x):prfx:x,,,-1]]]"},
        {"empty summary shows the pattern", replaced(validFile(), "<summary>s</summary>", "<summary/>"),
         "a(b) |  | a(b) |  | 0 [0:Mappings:: [1:$1:: [2:prfx(x):prfx:x,,,-1]]]"},
        {"a search named like a fixed node is loaded",
         replaced(validFile(), "<summary>s</summary>", "<summary>Reports</summary>"),
         "Reports | Reports | a(b) |  | 0 [0:Mappings:: [1:$1:: [2:prfx(x):prfx:x,,,-1]]]"},
        {"root element in other letters",
         replaced(replaced(validFile(), "<RegexWindowState>", "<regexwindowstate>"), "</RegexWindowState>",
                  "</regexwindowstate>"),
         "s | s | a(b) |  | 0 [0:Mappings:: [1:$1:: [2:prfx(x):prfx:x,,,-1]]]"},
        {"no macros", without(validFile(), "<macroState><macros/></macroState>"),
         "s | s | a(b) |  | 0 [0:Mappings:: [1:$1:: [2:prfx(x):prfx:x,,,-1]]]"},
    };
    // Search type 2 is kept, while the unknown 7 is read as 0 and does not stop the load. A
    // missing macroState is tolerated too, in contrast to a missing regexState, which is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedAnalysis loaded;
        ASSERT_NO_THROW(loaded = load(c.text));
        const QStringList lines = describe(loaded.tree);
        // Three lines mean Root File, one search and Reports. In the case where the search is
        // itself called Reports, this shows that it was not merged with the fixed node of that
        // name.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("Root File | no search"));
        // The leading dot marks the depth: a direct child of Root File gets one.
        EXPECT_EQ(lines[1], QStringLiteral(".") + c.expectedSearchLine);
        EXPECT_EQ(lines[2], QStringLiteral("Reports | no search"));
        ASSERT_EQ(loaded.variables->varList.size(), 1);
        EXPECT_EQ(loaded.variables->varList[0]->name, QStringLiteral("$v"));
    }
}

// A newer version's file loads as before; what this version does not know of it is noted with where
// it stands, and each unread element goes with what holds it: its search node, or the file.
TEST(AnalysisFile, WhatThisVersionDoesNotKnowIsNotedWithWhereItStands)
{
    // Messages about the search start with its summary and its path from the root; the place
    // inside the mapping tree, such as "Mappings > $1", is added at the end.
    const QString search = QStringLiteral("The search \"s\" at Root File > s: ");
    struct Case
    {
        const char* name;
        QByteArray text;
        // This list takes every note, whereas the lists after it take only unread elements, sorted
        // by what holds them. An unknown keyword or node class therefore appears here alone, while
        // <note/> in an action appears here with the search's prefix and in ofSearch without it.
        QStringList found;
        QStringList ofFile = {};
        QStringList ofSearch = {};
        QStringList ofRootFile = {};
        QStringList ofReports = {};
        // Each pair holds the macro's name and the full message. The unknown keyword "sparkle" is
        // missing from it because that is a value not understood, not an element left unread.
        QList<std::pair<QString, QString>> ofMacros = {};
    } cases[] = {
        {"nothing unknown", validFile(), {}},
        {"an action keyword",
         replaced(validFile(), "<type>prfx</type>", "<type>prfx2</type>"),
         {search + "unknown action keyword \"prfx2\" at Mappings > $1 > prfx(x)"}},
        {"a node class",
         replaced(validFile(), "<type>GrpTreeViewNode</type>", "<type>RangeNode</type>"),
         {search + "unknown node class \"RangeNode\" at Mappings > $1"}},
        {"an element of an action",
         replaced(validFile(), "<value>x,,,-1</value></Value>", "<value>x,,,-1</value><note/></Value>"),
         {search + "unknown element <note> in Mappings > $1 > prfx(x)"},
         {},
         {"unknown element <note> in Mappings > $1 > prfx(x)"}},
        {"an element of a search",
         replaced(validFile(), "<summary>s</summary>", "<summary>s</summary><colour/>"),
         {search + "unknown element <colour>"},
         {},
         {"unknown element <colour>"}},
        {"an item of another class in the tree",
         replaced(validFile(), "<regexState>\n    <subExpressions>", "<regexState><subExpressions><Folder/>"),
         {"The analysis tree: unknown element <Folder> among subExpressions"},
         {},
         {},
         {"unknown element <Folder> among subExpressions"}},
        {"an element of a fixed node",
         replaced(validFile(), "<summary>Reports</summary>", "<summary>Reports</summary><hidden>1</hidden>"),
         {"The \"Reports\" node: unknown element <hidden>"},
         {},
         {},
         {},
         {"unknown element <hidden>"}},
        {"an element of the file and of a variable",
         replaced(replaced(validFile(), "<totalRegexOps>0</totalRegexOps>",
                           "<totalRegexOps>0</totalRegexOps><version>2</version>"),
                  "<value>1</value></Value>", "<value>1</value><unit>s</unit></Value>"),
         {"The analysis file: unknown element <version>", "The variable \"$v\": unknown element <unit>"},
         {"The analysis file: unknown element <version>", "The variable \"$v\": unknown element <unit>"}},
        {"a macro",
         replaced(validFile(), "<macroState><macros/></macroState>",
                  "<macroState><macros><Value><name>m</name><node><name>Mappings</name><subNodes>"
                  "<Value><name>x</name><type>sparkle</type><value>v</value><tag/></Value>"
                  "</subNodes><type>MappingActionTreeNode</type></node></Value></macros></macroState>"),
         {"The macro \"m\": unknown action keyword \"sparkle\" at Mappings > x",
          "The macro \"m\": unknown element <tag> in Mappings > x"},
         {},
         {},
         {},
         {},
         {{"m", "The macro \"m\": unknown element <tag> in Mappings > x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedAnalysis loaded;
        ASSERT_NO_THROW(loaded = load(c.text));
        EXPECT_EQ(loaded.unknownRecords, c.found);
        EXPECT_EQ(loaded.unreadElementsOfFile, c.ofFile);
        EXPECT_EQ(loaded.unreadElementsOfMacros, c.ofMacros);
        // The search must still be the first child, even in the case where an unknown <Folder/>
        // stands ahead of it in the file: the unknown item takes no place in the tree.
        const auto s = AnalysisTreeConverter::childAt(*loaded.tree.rootFile, 0);
        ASSERT_TRUE(s && s->getSearchDescriptor());
        EXPECT_EQ(s->getSearchDescriptor()->getSearchDetails(), QStringLiteral("a(b)"));
        EXPECT_EQ(s->unreadElements, c.ofSearch);
        EXPECT_EQ(loaded.tree.rootFile->unreadElements, c.ofRootFile);
        EXPECT_EQ(loaded.tree.reports->unreadElements, c.ofReports);
        // The total covers the nodes of the tree only. Notes held by the file or by a macro are
        // not part of it, so it is 0 in the cases that concern just those.
        EXPECT_EQ(AnalysisTreeConverter::unreadElementsOf(loaded.tree).size(),
                  c.ofSearch.size() + c.ofRootFile.size() + c.ofReports.size());
    }
}

TEST(AnalysisFile, AMalformedFileIsRefusedWithItsReason)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        // A part of the message is enough here, so the wording around it may change. For a search
        // or a macro the part is its name, which tells the user which one is at fault.
        const char* reasonPart;
    } cases[] = {
        {"not XML", "this is not xml", ""},
        {"empty", "", ""},
        {"cut short", validFile().left(300), ""},
        {"another root", "<Preferences><regexState/></Preferences>", "Expected different XML root"},
        {"a document type", "<!DOCTYPE x [<!ENTITY e \"e\">]><RegexWindowState/>", ""},
        {"no regexState",
         without(validFile(), validFile().mid(validFile().indexOf("<regexState>"),
                                              validFile().indexOf("</regexState>") + 13 -
                                                  validFile().indexOf("<regexState>"))),
         "regexState"},
        {"no varTableState",
         replaced(validFile(),
                  validFile().mid(validFile().indexOf("<varTableState>"),
                                  validFile().indexOf("</varTableState>") + 16 -
                                      validFile().indexOf("<varTableState>")),
                  "<varTableState/>"),
         "varTableState"},
        {"a search without its mapping tree",
         replaced(validFile(),
                  validFile().mid(validFile().indexOf("<actionDetails>"),
                                  validFile().indexOf("</actionDetails>") + 16 -
                                      validFile().indexOf("<actionDetails>")),
                  ""),
         "The search \"s\""},
        {"a macro without its tree",
         replaced(validFile(), "<macros/>", "<macros><Value><name>m1</name></Value></macros>"),
         "The macro \"m1\""},
    };
    // Several cases cut an element out by searching for its opening and closing tags. The added 13
    // and 16 are the lengths of the closing tags, "</regexState>" with 13 characters and
    // "</varTableState>" and "</actionDetails>" with 16, so that the closing tag goes as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            load(c.text);
            // Reached only when the load went through. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "loaded";
        } catch (const RuntimeException& e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.reasonPart))) << e.message().toStdString();
        }
    }
}

// A node that does not rebuild, in a search's mapping tree or in a macro, fails the load with the
// message its rebuild raised, nothing put in front of it.
TEST(AnalysisFile, ANodeThatDoesNotRebuildFailsTheLoadWithTheNodesOwnMessage)
{
    // This text and the records built below must describe the same tree, name for name, or the two
    // rebuild messages could differ for reasons that have nothing to do with loading.
    const QByteArray tree =
        "<name>Mappings</name><type>MappingActionTreeNode</type><value/>"
        "<subNodes><Value><name>$1</name><type>GrpTreeViewNode</type><value/>"
        "<subNodes><Value><name>prfx(x)</name><type>prfx</type><value>no separator</value>"
        "</Value></subNodes></Value></subNodes>";
    // The oracle: what rebuilding the same saved tree alone raises.
    SimpleActionNode saved;
    saved.name = QStringLiteral("Mappings");
    saved.type = QStringLiteral("MappingActionTreeNode");
    auto group = std::make_shared<SimpleActionNode>();
    group->name = QStringLiteral("$1");
    group->type = QStringLiteral("GrpTreeViewNode");
    auto prefix = std::make_shared<SimpleActionNode>();
    prefix->name = QStringLiteral("prfx(x)");
    prefix->type = QStringLiteral("prfx");
    // The value that cannot be rebuilt: it has none of the commas found in a valid one such as
    // "x,,,-1".
    prefix->value = QStringLiteral("no separator");
    group->subNodes.append(prefix);
    saved.subNodes.append(group);
    QString rebuildMessage;
    try {
        // The saved tree is rebuilt directly, without AnalysisFile, so the message caught here
        // cannot contain anything the load might add.
        MappingTreeConverter::fromSaved(saved, prototypes());
        ADD_FAILURE() << "rebuilt";
    } catch (const RuntimeException& e) {
        rebuildMessage = e.message();
    }
    // Stops the test when no message was caught, since comparing against an empty text would say
    // nothing about the load.
    ASSERT_FALSE(rebuildMessage.isEmpty());

    const struct
    {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"a search's mapping tree", validFile("no separator")},
        {"a macro", replaced(validFile(), "<macros/>",
                             "<macros><Value><name>m1</name><node>" + tree + "</node></Value></macros>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            load(c.text);
            ADD_FAILURE() << "loaded";
        } catch (const RuntimeException& e) {
            // The whole message is compared, not a part as for malformed files, so a prefix such
            // as The macro "m1" would fail the test.
            EXPECT_EQ(e.message(), rebuildMessage);
        }
    }
}

// A number is read as CLong reads it: a search type that is no number is 0, the first kind.
TEST(AnalysisFile, ASearchTypeThatIsNoNumberIsRead)
{
    EXPECT_NO_THROW(load(validFile("x,,,-1", "two")));
}

TEST(AnalysisFile, ATextXmlCannotHoldIsRefusedAndAnOldFileStaysWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kept.xml"));
    {
        // The inner block closes the file before the write is tried, so the old content is on disk
        // and no open handle gets in the way.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    const auto kinds = prototypes();
    AnalysisTree tree = AnalysisTreeConverter::makeFixedNodes();
    // The pattern contains the control character U+0007, which XML 1.0 does not allow even as a
    // character reference. The hex escape ends before the z, because z is not a hex digit.
    AnalysisTreeConverter::attach(tree.rootFile,
                                  search(QStringLiteral("bell"), QStringLiteral("a\x07z"), 0, kinds));
    EXPECT_THROW(AnalysisFile::write(stateOf(tree, nullptr), path), SerializationException);
    // This tree can be written without trouble, so the folder that does not exist is the only
    // reason left for the failure, and it has to show as an IOException.
    EXPECT_THROW(AnalysisFile::write(stateOf(AnalysisTreeConverter::makeFixedNodes(), nullptr),
                                     folder.filePath(QStringLiteral("no/such/folder/x.xml"))),
                 IOException);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The old bytes must survive the refused write, which means that the target may not be emptied
    // before the whole text is known to be valid XML.
    EXPECT_EQ(old.readAll(), QByteArray("old content"));
}

TEST(AnalysisFile, TextsThatLookLikeMarkupOrSpaceComeBackExactly)
{
    const auto kinds = prototypes();
    // Each pattern is lost or changed by a different shortcut: a lone blank by trimming, "&amp;"
    // by unescaping once too often, and "]]>" by missing escapes. An XML parser turns a literal
    // carriage return and line feed into a single line feed, so the carriage return has to be
    // written as a character reference.
    const QStringList patterns = {QStringLiteral(" "), QStringLiteral("a<b>&amp;]]>"),
                                  QStringLiteral("x\r\ny\tz"), QStringLiteral("ünï©ødé 😀"),
                                  QStringLiteral("\\,\\")};
    AnalysisTree tree = AnalysisTreeConverter::makeFixedNodes();
    for (const QString& pattern : patterns)
        AnalysisTreeConverter::attach(tree.rootFile, search(pattern, pattern, 0, kinds));
    const LoadedAnalysis loaded = load(AnalysisFile::toXml(stateOf(tree, nullptr)));
    // A pattern dropped on the way would shift the ones after it, so the count is asserted before
    // patterns and nodes are paired by index.
    ASSERT_EQ(loaded.tree.rootFile->childCount(), patterns.size());
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const auto node = AnalysisTreeConverter::childAt(*loaded.tree.rootFile, i);
        EXPECT_EQ(node->getSearchDescriptor()->getSearchDetails(), patterns[i]);
        // The summary is checked as well because it was given the same text and is stored in an
        // element of its own.
        EXPECT_EQ(node->getSearchDescriptor()->getSummary(), patterns[i]);
    }
}
