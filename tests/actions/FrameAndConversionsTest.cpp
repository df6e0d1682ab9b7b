/*
 * Checks how actions pass between four forms: mapping tree items, action nodes, saved records and
 * the commands recorded on a line. The first tests call the handlers of single prototypes
 * directly, while the converter tests send whole trees through fromView, toSaved, fromSaved and
 * toView with the full prototype list. Round trips are judged by flattening both trees into
 * indented text and comparing the lists, and sharing of argument records by comparing pointers.
 * The last test records a tree over a regex hit and then executes the commands, so the line's own
 * text changes.
 */
#include "ActionTestSupport.h"

#include "actions/D2BActionTreeNode.h"
#include "actions/H2DActionTreeNode.h"
#include "actions/PrefixActionTreeNode.h"
#include "actions/PstfixActionTreeNode.h"
#include "actions/ToLowerActionTreeNode.h"
#include "actions/ValueActions.h"
#include "logfile/SearchDescriptor.h"
#include "model/ActionRegistry.h"
#include "model/ColorizeActionTreeNode.h"
#include "model/GrpTreeViewNode.h"
#include "model/MappingTreeConverter.h"
#include "model/RegexDescriptor.h"
#include "model/SimpleActionNode.h"
#include "model/UnknownActionTreeNode.h"
#include "model/UnknownRecords.h"
#include "platform/Exceptions.h"
#include "run/MappingPass.h"

#include "logfile/searchStats.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

ActionTreeNode::List prototypes()
{
    // Registration has to come first, because the prototypes are created from what the registry
    // holds at that moment. Doing it here frees the tests from depending on one another's order.
    ValueActions::ensureRegistered();
    return ActionRegistry::instance().createPrototypes();
}

std::shared_ptr<ViewNode> colourItem(const QString& text, const Color& color)
{
    // The colour goes into both the data and the text colour. describe() prints the two
    // separately, so a conversion that keeps one and loses the other shows up as a difference.
    auto node = std::make_shared<ViewNode>(text);
    node->itemData = QVariant::fromValue(color);
    node->textColor = color;
    return node;
}

// Text, data and colour of every item, indented by depth, so two views compare as text.
void describe(const ViewNode& node, int depth, QStringList& out)
{
    // Stays "none" for an item without data, and also for data that is neither an argument record
    // nor a colour.
    QString data = "none";
    // The stored pointer is dereferenced at once, so an item that holds a null record must not be
    // passed in.
    if (node.itemData.metaType() == QMetaType::fromType<std::shared_ptr<OperationDescriptor>>())
        data = "args " + node.itemData.value<std::shared_ptr<OperationDescriptor>>()->getAsString();
    else if (node.itemData.canConvert<Color>() && node.itemData.isValid())
        data = "colour " + ColorizeActionTreeNode::colorToText(node.itemData.value<Color>());
    // An item "d2h" at depth 2 with neither data nor colour gives four spaces and then "d2h
    // [none]".
    out.append(
        QString(depth * 2, ' ') + node.text + " [" + data +
        (node.textColor ? " coloured " + ColorizeActionTreeNode::colorToText(*node.textColor) : QString()) +
        "]");
    // Children follow their parent in order, so swapped siblings or a changed nesting make two
    // descriptions differ.
    for (const auto& child : node.children)
        describe(*child, depth + 1, out);
}

// Every record's name, type and value, by depth.
QStringList describeSaved(const SimpleActionNode& node, int depth = 0)
{
    // One space per level, then the three fields between bars. An untyped record "$1" with no
    // value, one level down, reads " $1||", a form the tests rely on when they blank out or insert
    // types by text replacement.
    QStringList out{QString(depth, QLatin1Char(' ')) + node.name + QLatin1Char('|') + node.type +
                    QLatin1Char('|') + node.value};
    for (const auto& child : node.subNodes)
        out += describeSaved(*child, depth + 1);
    return out;
}

QStringList describe(const ViewNode& root)
{
    QStringList out;
    describe(root, 0, out);
    return out;
}

} // namespace

TEST(ActionRegistry, ValueKindsTakeTheirSlots)
{
    QStringList types;
    for (const auto& p : prototypes())
        types.append(p->getType());
    const QStringList valueKinds = {"d2b", "d2h",    "h2d",  "h2b",  "b2h",  "b2d", "lsft", "rsft", "and",
                                    "or",  "matheq", "prfx", "pofx", "repl", "ins", "sub",  "upp",  "low"};
    // Kinds of other issues fill slots between these; the value kinds keep their relative order.
    QStringList ours;
    // Filtering keeps repeats, so the comparison fails for a value kind that is missing, present
    // twice or moved past another one.
    for (const QString& t : types)
        if (valueKinds.contains(t))
            ours.append(t);
    EXPECT_EQ(ours, valueKinds);
    // The expected name is two quote characters, not an empty string.
    for (const auto& p : prototypes())
        EXPECT_EQ(p->getName(), "\"\"");
}

// The two kinds match differently, both without regard to letter case. prfx takes any text that
// begins with its keyword, so "prfxabc" is accepted and "prf" is too short; d2b takes the bare
// keyword alone, so a trailing space or "()" is refused.
TEST(ValueFrame, TreeItemFactoriesCompareTheKeywordPrefix)
{
    const PrefixActionTreeNode prfx;
    const D2BActionTreeNode d2b;
    struct Case
    {
        // Held by reference because a copy into an ActionTreeNode would slice off the overrides
        // under test.
        const ActionTreeNode& kind;
        QString text;
        bool taken;
    } cases[] = {
        {prfx, "PRFX(,a,,-1)", true},  {prfx, "prfxabc", true}, {prfx, "prf", false},
        {prfx, "pofx(,a,,-1)", false}, {d2b, "d2b", true},      {d2b, "D2B", true},
        {d2b, "d2b ", false},          {d2b, "d2b()", false},
    };
    for (const auto& c : cases) {
        // The sentinel shows what a refusal does to the out parameter: nothing. On acceptance it
        // is replaced by a node named after the item's whole text, not just the keyword.
        ActionTreeNode::Ptr action = std::make_shared<ActionTreeNode>("sentinel");
        EXPECT_EQ(c.kind.handlePopulateMappingTreeFromTreeView(*item(c.text), action), c.taken)
            << c.text.toStdString();
        EXPECT_EQ(action->getName(), c.taken ? c.text : QString("sentinel")) << c.text.toStdString();
        if (c.taken) {
            EXPECT_EQ(action->getType(), c.kind.getType());
        }
    }
    // The text matches here but the data is a colour, so the failure comes from the cast. The
    // pointer is still null afterwards, which means no half-built node gets out.
    ActionTreeNode::Ptr action;
    auto wrongData = item("prfx(1)");
    wrongData->itemData = QVariant::fromValue(Color(1, 2, 3));
    EXPECT_THROW(prfx.handlePopulateMappingTreeFromTreeView(*wrongData, action), IllegalCastException);
    EXPECT_EQ(action, nullptr);
}

TEST(ValueFrame, NodeItemAndCommandsShareOneRecord)
{
    const PrefixActionTreeNode prfx;
    // This one object is followed through the item, the node, both commands and the rebuilt item.
    auto record = args("", "ID-", "");
    ActionTreeNode::Ptr node;
    ASSERT_TRUE(prfx.handlePopulateMappingTreeFromTreeView(*item("prfx(,ID-,,-1)", record), node));
    SearchDescriptor hit;
    hit.lineDesc = std::make_shared<LineDescriptor>(0, 0, "id=42");
    // Positions 3 and 4 of "id=42" are the "4" and the "2". Recording the same range twice gives
    // two metaData entries; they are not merged.
    node->doMetaAction(hit, 3, 4);
    node->doMetaAction(hit, 3, 4);
    ASSERT_EQ(hit.lineDesc->metaData.size(), 2);
    // Changed after recording on purpose. Had the commands copied the arguments, the run below
    // would still give "ID-42" instead of "No-42".
    record->inputBase = "No-";
    const auto& cmd = hit.lineDesc->metaData[1].cmds[0];
    EXPECT_EQ(cmd.cmd, "prfx");
    EXPECT_EQ(cmd.value.value<std::shared_ptr<OperationDescriptor>>(), record);
    EXPECT_EQ(run(prfx, cmd, "42").output, "No-42");

    ViewNode rebuilt(node->getName());
    EXPECT_TRUE(prfx.handlePopulateMappingTreeViewTree(*node, rebuilt));
    // Compares pointers, so an equal copy of the record would fail.
    EXPECT_EQ(rebuilt.itemData.value<std::shared_ptr<OperationDescriptor>>(), record);
}

TEST(ValueFrame, ACommandsRecordIsItsOwnOrAFailureOfItsKind)
{
    const auto record = args("2", "d", "h");
    EXPECT_EQ(ArgumentActionTreeNode::descriptorOf(command("lsft", record)), record);
    // The cases separate two failures. An empty variant and a null record pointer both count as a
    // missing record, while a value of another type is a bad cast, even the text "2,d,h,-1" that
    // spells out valid arguments: it is not parsed.
    const struct
    {
        QVariant value;
        bool nilRecord;
    } failures[] = {
        {QVariant(), true},
        {QVariant::fromValue(std::shared_ptr<OperationDescriptor>()), true},
        {QVariant(QStringLiteral("2,d,h,-1")), false},
        {QVariant(qint64(2)), false},
    };
    for (const auto& f : failures) {
        const CmdDescriptor cmd(QStringLiteral("lsft"), f.value);
        if (f.nilRecord)
            EXPECT_THROW(ArgumentActionTreeNode::descriptorOf(cmd), NilObjectException) << f.value.typeName();
        else
            EXPECT_THROW(ArgumentActionTreeNode::descriptorOf(cmd), IllegalCastException)
                << f.value.typeName();
    }
}

TEST(ValueFrame, TreeItemFillerGoesByTheNodesName)
{
    const PrefixActionTreeNode prfx;
    // Loads a record through the prfx prototype under a chosen name. The upper case type is
    // accepted, and ",abc,,-1" splits at its commas so that "abc", the second field, becomes
    // inputBase.
    const auto loaded = [&](const QString& name) {
        SimpleActionNode saved;
        saved.name = name;
        saved.type = "PRFX";
        saved.value = ",abc,,-1";
        ActionTreeNode::Ptr node;
        EXPECT_TRUE(prfx.handlePopulateActionFromSimpleActions(saved, node));
        return node;
    };
    // A node loaded under a name that begins with its keyword fills its item with its record.
    const auto named = loaded("PRFX(,abc,,-1)");
    ViewNode filled(named->getName());
    EXPECT_TRUE(prfx.handlePopulateMappingTreeViewTree(*named, filled));
    EXPECT_EQ(filled.itemData.value<std::shared_ptr<OperationDescriptor>>()->inputBase, "abc");

    // Under any other name its own prototype refuses it: the item gets no data.
    const auto renamed = loaded("my prefix");
    // Loading goes by the record's type, so an unrelated name is kept and the arguments are still
    // parsed. Filling an item goes by the name, which is why the same node is refused below.
    EXPECT_EQ(renamed->getName(), "my prefix");
    EXPECT_EQ(renamed->getValueAsString(), ",abc,,-1");
    ViewNode bare(renamed->getName());
    EXPECT_FALSE(prfx.handlePopulateMappingTreeViewTree(*renamed, bare));
    EXPECT_FALSE(bare.itemData.isValid());

    // A node of another class named like a prefix is a failed cast, the item left without data.
    ActionTreeNode plain("prfx(,x,,-1)");
    // Both names begin with "prfx" and so get past the name check; what fails is the node's class.
    // A postfix node is no substitute for a prefix one, even with the same argument layout.
    const PstfixActionTreeNode otherKind("prfx(,x,,-1)");
    // The casts give the braced list a single element type; without them the loop could not deduce
    // one from two different pointer types.
    for (const ActionTreeNode* node :
         {static_cast<const ActionTreeNode*>(&plain), static_cast<const ActionTreeNode*>(&otherKind)}) {
        ViewNode untouched(node->getName());
        EXPECT_THROW(prfx.handlePopulateMappingTreeViewTree(*node, untouched), IllegalCastException);
        EXPECT_FALSE(untouched.itemData.isValid());
    }

    SimpleActionNode saved;
    saved.type = "prfx";
    // With no commas the value lacks the fields after the first, so parsing throws. The node
    // passed in keeps its old content.
    saved.value = "abc";
    ActionTreeNode::Ptr kept = std::make_shared<ActionTreeNode>("kept");
    EXPECT_THROW(prfx.handlePopulateActionFromSimpleActions(saved, kept), OutOfBoundsException);
    EXPECT_EQ(kept->getName(), "kept");

    // The value is still "abc" at this point. h2d carries no arguments, so loading drops the text
    // instead of failing on it, and there is nothing to fill an item with.
    saved.type = "h2d";
    const H2DActionTreeNode h2d;
    ActionTreeNode::Ptr node;
    ASSERT_TRUE(h2d.handlePopulateActionFromSimpleActions(saved, node));
    EXPECT_EQ(node->getValueAsString(), "");
    ViewNode untouched(node->getName());
    EXPECT_FALSE(h2d.handlePopulateMappingTreeViewTree(*node, untouched));
}

TEST(MappingTreeConverter, ViewToActionsToRecordsAndBackIsUnchanged)
{
    auto root = std::make_shared<ViewNode>("Mappings");
    auto group1 = item("$1 - id");
    // The item text and the saved value escape a comma inside an argument as "\,", so it is not
    // read as a field separator. The record itself holds the plain "ID,x".
    group1->appendChild(item("prfx(,ID\\,x,,-1)", args("", "ID,x", "")));
    group1->appendChild(item("d2h"));
    group1->appendChild(item("lsft(3,d,h,8)", args("3", "d", "h", 8)));
    group1->appendChild(item("matheq($x*2.5,d,f,#.##)", args("$x*2.5", "d", "f", -1, "#.##")));
    group1->appendChild(colourItem("F-Color", Color(255, 0, 0)));
    group1->appendChild(item("low"));
    group1->appendChild(item("sub(0,4,Left,-1)", args("0", "4", "Left")));
    auto group0 = item("$0 - whole match");
    group0->appendChild(item("upp"));
    group0->appendChild(colourItem("B-Color", Color(0, 0, 255, 0x40)));
    // An action placed under another action, so the conversions have to descend through action
    // nodes and not just through the groups.
    auto nested = item("repl(,a,b,-1)", args("", "a", "b"));
    nested->appendChild(item("ins(3,\\,,Right,-1)", args("3", ",", "Right")));
    group0->appendChild(nested);
    root->appendChild(group1);
    root->appendChild(group0);

    const auto kinds = prototypes();
    QStringList unknown;
    // The callback receives the text of items that no kind takes; an empty list afterwards means
    // every item was recognised.
    const auto actions =
        MappingTreeConverter::fromView(*root, kinds, [&](const QString& t) { unknown.append(t); });
    EXPECT_TRUE(unknown.isEmpty());
    EXPECT_EQ(actions->getType(), "MappingActionTreeNode");
    EXPECT_EQ(actions->getSubNode(0)->getType(), "GrpTreeViewNode");
    EXPECT_EQ(actions->getSubNode(0)->getSubNode(4)->getType(), "ColorizeForegroundActionTreeNode");

    const auto saved = MappingTreeConverter::toSaved(*actions);
    EXPECT_EQ(saved->subNodes[0]->subNodes[0]->value, ",ID\\,x,,-1");
    EXPECT_EQ(saved->subNodes[0]->subNodes[1]->value, "");
    // Color(255, 0, 0) is written as the hex bytes FF, 00, 00 in that order, after a leading 00.
    EXPECT_EQ(saved->subNodes[0]->subNodes[4]->value, "&h00FF0000");
    // "low" has an item without arguments just as "d2h" has, yet it saves a default record of
    // empty fields and -1, where "d2h" saves an empty value.
    EXPECT_EQ(saved->subNodes[0]->subNodes[5]->value, ",,,-1");

    const auto loaded = MappingTreeConverter::fromSaved(*saved, kinds);
    // The root and the groups come back as plain nodes that carry their names; every action and
    // colour node keeps its class. Saved again, they are written without a type, and that record
    // loads as the same tree.
    EXPECT_EQ(loaded->getType(), "");
    EXPECT_EQ(loaded->getName(), "Mappings");
    EXPECT_EQ(loaded->getSubNode(0)->getType(), "");
    EXPECT_EQ(loaded->getSubNode(0)->getName(), "$1 - id");
    EXPECT_EQ(loaded->getSubNode(1)->getType(), "");
    EXPECT_EQ(loaded->getSubNode(0)->getSubNode(4)->getType(), "ColorizeForegroundActionTreeNode");
    const auto resaved = MappingTreeConverter::toSaved(*loaded);
    // The expected list is the first save with the root and group types blanked. The bars on both
    // sides of each name limit the replacement to a whole field.
    QStringList untyped = describeSaved(*saved);
    untyped.replaceInStrings("|MappingActionTreeNode|", "||").replaceInStrings("|GrpTreeViewNode|", "||");
    EXPECT_EQ(describeSaved(*resaved), untyped);
    // One more load and save must change nothing: the untyped form is stable, so repeated saving
    // does not wear the tree down further.
    EXPECT_EQ(
        describeSaved(*MappingTreeConverter::toSaved(*MappingTreeConverter::fromSaved(*resaved, kinds))),
        untyped);

    // The root and groups have lost their types by now, so an unchanged view shows that names are
    // enough to rebuild their items.
    const auto view = MappingTreeConverter::toView(*loaded, kinds);
    EXPECT_EQ(describe(*view), describe(*root));
    // Straight from the first action tree the view is the same too, sharing the records.
    const auto direct = MappingTreeConverter::toView(*actions, kinds);
    EXPECT_EQ(describe(*direct), describe(*root));
    // Sharing is checked on the direct path because saved values are text: a tree loaded from them
    // has to build new records, equal in content but not in identity.
    EXPECT_EQ(direct->child(0)->child(0)->itemData.value<std::shared_ptr<OperationDescriptor>>(),
              root->child(0)->child(0)->itemData.value<std::shared_ptr<OperationDescriptor>>());
}

TEST(MappingTreeConverter, UnknownItemsAndRecords)
{
    const auto kinds = prototypes();
    auto root = std::make_shared<ViewNode>("Mappings");
    auto group = item("$1");
    group->appendChild(item("frobnicate"));
    root->appendChild(group);
    QStringList messages;
    const auto actions = MappingTreeConverter::fromView(*root, kinds, [&](const QString& t) {
        messages.append(MappingTreeConverter::unknownItemMessage(t));
    });
    EXPECT_EQ(messages, QStringList({"ERROR: something went wrong processing mapping tree node (frobnicate) "
                                     "attempting to recover by ignoring it"}));
    // The unmatched item is not dropped. It keeps its place under "$1" as a group-type node, and
    // the conversion carries on.
    EXPECT_EQ(actions->getSubNode(0)->getSubNode(0)->getType(), "GrpTreeViewNode");

    SimpleActionNode record;
    record.name = "F-Color";
    record.type = "ColorizeForegroundActionTreeNode";
    // The type selects the colour class, which then rejects "red" as colour text by throwing
    // rather than falling back to a default colour.
    record.value = "red";
    EXPECT_THROW(MappingTreeConverter::fromSaved(record, kinds), InvalidArgumentException);
    // With the type cleared, the same value is no longer parsed, so the record loads without an
    // error.
    record.type = "";
    const auto plain = MappingTreeConverter::fromSaved(record, kinds);
    EXPECT_EQ(plain->getType(), "");
    // A plain node named like a colour has no colour to show: its item is not made.
    EXPECT_THROW(MappingTreeConverter::toView(*plain, kinds), IllegalCastException);
    // Showing goes by the name, without regard to letter case, so a lower case "b-color" on a
    // record of group type meets the same failed cast.
    record.name = "b-color";
    record.type = "GrpTreeViewNode";
    EXPECT_THROW(MappingTreeConverter::toView(*MappingTreeConverter::fromSaved(record, kinds), kinds),
                 IllegalCastException);
}

// A record of a kind this version does not know (a newer version's keyword or node class) stays in
// the tree as it was read: it does nothing in a run, shows as a marked item that no kind takes for
// its own, comes back from the view as itself, and saves back unchanged. Every one is reported with
// its path, and so is every element of a record that the reader passed over.
TEST(MappingTreeConverter, AnUnknownRecordIsKeptShownMarkedAndSavedBackAsRead)
{
    const auto kinds = prototypes();
    const auto saved = [](const QString& name, const QString& type, const QString& value = {}) {
        auto record = std::make_shared<SimpleActionNode>();
        record->name = name;
        record->type = type;
        record->value = value;
        return record;
    };
    auto root = saved("Mappings", "MappingActionTreeNode");
    auto group = saved("$1", "GrpTreeViewNode");
    // The trailing space in the type "h2d " is what makes it unknown, as keywords must match
    // exactly. The value, with its escaped comma, must come through character for character.
    group->subNodes = {saved("h2d", "h2d ", "1,x\\,y,,8"),
                       saved("F-Color", "SparkleActionTreeNode", "&h00FF0000"),
                       saved("prfx(a)", "prfx", "a,,,-1")};
    // A known action below an unknown one; it has to load as its own kind despite its parent.
    group->subNodes[0]->subNodes = {saved("d2h", "d2h")};
    // These stand for elements the reader could not place. The "subNodes/" prefix marks one found
    // inside the child list, which the report words as "among subNodes".
    group->subNodes[2]->unreadElements = {"comment", "subNodes/Note"};
    root->subNodes = {group, saved("$2", "RangeGroupNode"), saved("$3", "")};
    // The root and the group come back as plain nodes, which save without a type.
    QStringList asRead = describeSaved(*root);
    asRead.replaceInStrings("|MappingActionTreeNode|", "||").replaceInStrings("|GrpTreeViewNode|", "||");

    UnknownRecords unknown;
    const auto loaded = MappingTreeConverter::fromSaved(*root, kinds, &unknown);
    // The order is that of a walk from the top, parents before children and siblings in turn. "$3"
    // has no type at all and is therefore not reported.
    EXPECT_EQ(unknown.found,
              (QStringList{"unknown action keyword \"h2d \" at Mappings > $1 > h2d",
                           "unknown node class \"SparkleActionTreeNode\" at Mappings > $1 > F-Color",
                           "unknown element <comment> in Mappings > $1 > prfx(a)",
                           "unknown element <Note> among subNodes in Mappings > $1 > prfx(a)",
                           "unknown node class \"RangeGroupNode\" at Mappings > $2"}));
    // Entries 2 and 3 are the two element messages, so they appear both in the full list and in
    // their own one.
    EXPECT_EQ(unknown.unreadElements, unknown.found.mid(2, 2));
    // The class has to be tested by a cast, because getType() returns an empty text here just as
    // it does for a plain node.
    const auto* kept = dynamic_cast<UnknownActionTreeNode*>(loaded->getSubNode(0)->getSubNode(0).get());
    ASSERT_TRUE(kept);
    // A run takes it for the plain node such a record used to be: it records nothing.
    EXPECT_EQ(kept->getType(), "");
    EXPECT_EQ(kept->getSubNode(0)->getType(), "d2h");
    EXPECT_TRUE(dynamic_cast<UnknownActionTreeNode*>(loaded->getSubNode(1).get()));
    EXPECT_EQ(loaded->getSubNode(2)->getType(), "") << "an untyped record is a plain node";
    EXPECT_FALSE(dynamic_cast<UnknownActionTreeNode*>(loaded->getSubNode(2).get()));
    // Although getType() is empty for the kept nodes, saving writes their original types back,
    // including the space in "h2d ".
    EXPECT_EQ(describeSaved(*MappingTreeConverter::toSaved(*loaded)), asRead);

    const auto view = MappingTreeConverter::toView(*loaded, kinds);
    const auto shown = view->child(0)->child(0);
    EXPECT_EQ(shown->text, "? h2d  (unknown action keyword \"h2d \")");
    EXPECT_EQ(shown->textColor, UnknownActionTreeNode::kShownColour);
    EXPECT_EQ(view->child(0)->child(1)->text, "? F-Color  (unknown node class \"SparkleActionTreeNode\")");
    // The value looks like a valid colour and the name is F-Color, yet under an unknown class it
    // is not offered as one.
    EXPECT_FALSE(view->child(0)->child(1)->itemData.canConvert<Color>());
    // No kind takes the marked texts for its own, whatever the record's name looks like.
    for (const auto& kind : kinds) {
        ActionTreeNode::Ptr taken;
        // The item is built from the text alone, without data, so the refusal rests on the text
        // and not on a data type that fails to fit.
        EXPECT_FALSE(kind->handlePopulateMappingTreeFromTreeView(ViewNode(shown->text), taken));
    }

    QStringList reported;
    // Unlike "frobnicate" in the test above, a marked item is not reported as unknown. Its text
    // shows the name and type but not the value, so the item must carry more than its text for the
    // saved form to match afterwards.
    const auto applied =
        MappingTreeConverter::fromView(*view, kinds, [&](const QString& t) { reported.append(t); });
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(dynamic_cast<UnknownActionTreeNode*>(applied->getSubNode(0)->getSubNode(0).get()));
    // The plain nodes come back from the view as the root and group nodes their places and names
    // make them, as always.
    EXPECT_EQ(describeSaved(*MappingTreeConverter::toSaved(*applied)),
              QStringList(asRead)
                  .replaceInStrings(QRegularExpression("^Mappings\\|\\|"), "Mappings|MappingActionTreeNode|")
                  .replaceInStrings(" $1||", " $1|GrpTreeViewNode|")
                  .replaceInStrings(" $3||", " $3|GrpTreeViewNode|"));
}

// A saved colour node is told by its type, whatever its name; shown in the mapping tree it must
// still read as a colour node when the tree is applied, or its colour is lost.
TEST(MappingTreeConverter, ASavedColourNodeOfAnyNameStaysAColourNodeThroughTheView)
{
    const auto kinds = prototypes();
    struct Case
    {
        QString name;
        QString type;
        QString value;
        // A name that already equals the colour keyword apart from letter case is shown as it
        // stands, so "f-color" stays lower case. Any other is replaced by the keyword for its
        // type: "fg" becomes "F-Color", and so does "B-Color x" become "B-Color", since a mere
        // prefix is not enough.
        QString shownAs;
    };
    for (const Case& c : {Case{"fg", "ColorizeForegroundActionTreeNode", "&h00C00000", "F-Color"},
                          Case{"B-Color x", "ColorizeBackgroundActionTreeNode", "&h0000C000", "B-Color"},
                          Case{"f-color", "ColorizeForegroundActionTreeNode", "&h000000FF", "f-color"}}) {
        // The group is itself the root of this conversion, so the colour is the view's direct
        // child.
        SimpleActionNode group;
        group.name = "$1";
        group.type = "GrpTreeViewNode";
        auto colour = std::make_shared<SimpleActionNode>();
        colour->name = c.name;
        colour->type = c.type;
        colour->value = c.value;
        group.subNodes.append(colour);

        const auto loaded = MappingTreeConverter::fromSaved(group, kinds);
        const auto view = MappingTreeConverter::toView(*loaded, kinds);
        // Stops the test here if the item is missing, since child(0) is used right after.
        ASSERT_EQ(view->children.size(), 1);
        EXPECT_EQ(view->child(0)->text, c.shownAs) << c.name.toStdString();

        QStringList unknown;
        const auto applied =
            MappingTreeConverter::fromView(*view, kinds, [&](const QString& t) { unknown.append(t); });
        EXPECT_TRUE(unknown.isEmpty()) << c.name.toStdString();
        ASSERT_EQ(applied->getSubNodes().size(), 1);
        EXPECT_EQ(applied->getSubNode(0)->getType(), c.type) << c.name.toStdString();
        // The text restores the class, while the value has to survive separately through the
        // item's colour data.
        EXPECT_EQ(MappingTreeConverter::toSaved(*applied)->subNodes[0]->value, c.value)
            << c.name.toStdString();
    }
}

TEST(MappingTreeConverter, RecordedCommandsRunThroughTheHandlers)
{
    const auto kinds = prototypes();
    auto root = std::make_shared<ViewNode>("Mappings");
    auto group1 = item("$1");
    // Order matters within a group, as each command works on the previous result: 255 becomes "FF"
    // and then "0xFF". With the prefix first, d2h would be given "0x255".
    group1->appendChild(item("d2h"));
    group1->appendChild(item("prfx(,0x,,-1)", args("", "0x", "")));
    group1->appendChild(colourItem("F-Color", Color(255, 0, 0)));
    auto group2 = item("$2");
    group2->appendChild(item("upp"));
    group2->appendChild(item("pofx(,!,,-1)", args("", "!", "")));
    root->appendChild(group1);
    root->appendChild(group2);

    RegexDescriptor search;
    search.setSearchDetails("v=(\\d+) n=(\\w+)");
    search.setActionDetails(MappingTreeConverter::fromView(*root, kinds));
    // The leading "é" is one QString character but two bytes in UTF-8. If match offsets were taken
    // in bytes, both groups would be replaced one place too far to the right.
    const QString line = "é v=255 n=abc end";
    Pcre2Matcher matcher(search.getRgxCode());
    ASSERT_TRUE(matcher.match(line));
    auto hit = std::make_shared<SearchDescriptor>();
    hit->lineDesc = std::make_shared<LineDescriptor>(0, 0, line);
    hit->rxMatch = std::make_shared<SearchMatch>(line, matcher.groups());
    search.getResults().append(hit);
    searchStats stats;
    // This phase records the commands on the hit's line; the text changes when mapLine executes
    // them below, so the two calls cannot be swapped.
    ASSERT_TRUE(search.applyActionsToResults(stats).isEmpty());
    QStringList errors;
    MappingPass(kinds, testVariables()).mapLine(*hit->lineDesc, errors);
    EXPECT_TRUE(errors.isEmpty());
    // The first group grows from three characters to four, yet "ABC!" still lands exactly where
    // "abc" stood. The text around both groups is untouched.
    EXPECT_EQ(hit->lineDesc->lineText, "é v=0xFF n=ABC! end");
}
