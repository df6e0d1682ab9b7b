/*
 * Pins down how action nodes form a tree, how the registry orders the kinds it creates, and how a
 * handler's result is written into a caller's string. The tree tests build small trees with the
 * helpers below and compare names in list order. The output tests run every combination of buffer
 * state and source text through both ways of writing, including texts that are views into the very
 * string being written. Their expected values are therefore copied out before the write.
 */
#include "model/ActionTreeNode.h"
#include "model/ActionRegistry.h"
#include "model/GrpTreeViewNode.h"
#include "model/MappingActionTreeNode.h"
#include "platform/Exceptions.h"

#include "logfile/LineMetaData.h"
#include "model/SimpleActionNode.h"

#include <gtest/gtest.h>

namespace {

ActionTreeNode::Ptr node(const QString& name)
{
    return std::make_shared<ActionTreeNode>(name);
}

QStringList names(const ActionTreeNode::List& list)
{
    QStringList out;
    for (const auto& n : list)
        out.append(n ? n->getName() : QString("<none>"));
    return out;
}

} // namespace

TEST(ActionTreeNode, NeutralDefaults)
{
    ActionTreeNode plain;
    // An unnamed node is called by two quote characters, not by an empty string.
    EXPECT_EQ(plain.getName(), "\"\"");
    EXPECT_EQ(plain.getType(), "");
    EXPECT_EQ(ActionTreeNode("x").getName(), "x");
    EXPECT_EQ(plain.getValueAsString(), "");
    // The base node accepts a value but keeps nothing of it.
    plain.setValueFromString("anything");
    EXPECT_EQ(plain.getValueAsString(), "");

    // Both calls below return false, and the values given beforehand show that a refusal also
    // leaves the caller's output and node as they were.
    QString output = "kept";
    EXPECT_FALSE(plain.handleCmd(CmdDescriptor("d2b", QVariant()), "10", output, nullptr, "10"));
    EXPECT_EQ(output, "kept");
    ActionTreeNode::Ptr byRef = node("sentinel");
    EXPECT_FALSE(plain.handlePopulateActionFromSimpleActions(SimpleActionNode(), byRef));
    EXPECT_EQ(byRef->getName(), "sentinel");

    EXPECT_EQ(MappingActionTreeNode("Mappings").getType(), "MappingActionTreeNode");
    EXPECT_EQ(GrpTreeViewNode("$2").getType(), "GrpTreeViewNode");
}

TEST(ActionTreeNode, SubNodesAndPreOrderList)
{
    auto root = node("root");
    auto a = node("A");
    auto b = node("B");
    root->addSubNode(a);
    a->addSubNode(node("A1"));
    a->addSubNode(node("A2"));
    root->addSubNode(b);
    // Adding null changes nothing: b is still the last child, and index 2 is one past the two real
    // ones. An index past the end gives null, while a negative one throws.
    root->addSubNode(nullptr);

    EXPECT_EQ(b->getParent(), root);
    EXPECT_EQ(root->getSubNodes().last(), b);
    EXPECT_EQ(root->getSubNode(2), nullptr);
    EXPECT_EQ(b->getSubNode(0), nullptr);
    EXPECT_THROW(root->getSubNode(-1), OutOfBoundsException);

    // getAsList() appends, so the entry already present stays in front of the walk: each node
    // comes before its children, and they follow in the order they were added.
    ActionTreeNode::List list{node("earlier")};
    root->getAsList(root, list);
    EXPECT_EQ(names(list), QStringList({"earlier", "root", "A", "A1", "A2", "B"}));
}

TEST(ActionTreeNode, AddSubNodeRefusesOnlyCycles)
{
    auto root = node("root");
    auto a = node("A");
    auto a1 = node("A1");
    root->addSubNode(a);
    a->addSubNode(a1);

    // A node cannot be its own child, nor can its ancestor: root is above a1 by way of a. The
    // checks that follow show that a refused call leaves child lists and parents untouched.
    EXPECT_THROW(a->addSubNode(a), InvalidArgumentException);
    EXPECT_THROW(a1->addSubNode(root), InvalidArgumentException);
    EXPECT_EQ(names(a->getSubNodes()), QStringList({"A1"}));
    EXPECT_EQ(a->getParent(), root);

    // A node added to a second parent stays in the first one's list; its parent is the second.
    root->addSubNode(a1);
    EXPECT_EQ(names(a->getSubNodes()), QStringList({"A1"}));
    EXPECT_EQ(names(root->getSubNodes()), QStringList({"A", "A1"}));
    EXPECT_EQ(a1->getParent(), root);

    // Added again under the same parent, it is listed twice, and a walk meets it twice.
    root->addSubNode(a);
    EXPECT_EQ(names(root->getSubNodes()), QStringList({"A", "A1", "A"}));
    ActionTreeNode::List list;
    root->getAsList(root, list);
    // The walk goes root, A, A1 below it, then root's own A1, then A a second time with A1 below
    // it again.
    EXPECT_EQ(names(list), QStringList({"root", "A", "A1", "A1", "A", "A1"}));

    // A cycle through a list whose node names another parent is refused as well.
    auto other = node("other");
    other->addSubNode(a1);
    EXPECT_EQ(a1->getParent(), other);
    // Following parents from a1 leads to other and never to a. The cycle exists only through a's
    // child list, which still holds a1, so checking parents alone would miss it.
    EXPECT_THROW(a1->addSubNode(a), InvalidArgumentException);
    EXPECT_TRUE(a1->getSubNodes().isEmpty());
}

TEST(ActionRegistry, SlotsKeepTheirOrderWhateverTheRegistrationOrder)
{
    // The positions checked here are fixed: a kind added to or moved within the order shifts them,
    // and this test must then change with it.
    EXPECT_EQ(ActionRegistry::kindOrder().size(), 30);
    EXPECT_EQ(ActionRegistry::kindOrder().first(), "D2B");
    EXPECT_EQ(ActionRegistry::kindOrder()[16], "Conditional");
    EXPECT_EQ(ActionRegistry::kindOrder().last(), "Macro");

    ActionRegistry registry;
    // Returns a factory whose nodes carry the given type. The captured pointer stays valid because
    // only string literals are passed in.
    const auto kind = [](const char* type) {
        return [type] {
            auto n = std::make_shared<ActionTreeNode>();
            n->setType(type);
            return n;
        };
    };
    // Registered out of order on purpose: the results must come as D2H, Conditional, Macro,
    // following kindOrder(). A name that is not in that order is refused.
    registry.registerKind("Macro", kind("macro"));
    registry.registerKind("D2H", kind("d2h"));
    registry.registerKind("Conditional", kind("if"));
    EXPECT_THROW(registry.registerKind("Nonsense", kind("x")), InvalidArgumentException);

    QStringList types;
    for (const auto& p : registry.createPrototypes())
        types.append(p->getType());
    EXPECT_EQ(types, QStringList({"d2h", "if", "macro"}));
    types.clear();
    // The list selects kinds but does not order them: "Macro" is asked for first and still comes
    // last.
    for (const auto& p : registry.createPrototypes({"Macro", "D2H"}))
        types.append(p->getType());
    EXPECT_EQ(types, QStringList({"d2h", "macro"}));
    EXPECT_EQ(registry.registeredKinds(), QStringList({"D2H", "Conditional", "Macro"}));
}

TEST(ActionTreeNode, AHandlersOutputIsWrittenWhateverItsBufferHolds)
{
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Each make() puts the output into one state of its storage. The lambdas capture nothing, so
    // they convert to plain function pointers.
    struct Buffer
    {
        const char* name;
        void (*make)(QString& output, QString& other, const QString& alphabet);
    } buffers[] = {
        {"none", [](QString& output, QString&, const QString&) { output = QString(); }},
        {"own with room",
         [](QString& output, QString&, const QString& letters) {
             output = QString();
             output.reserve(200);
             output.append(letters.left(10));
         }},
        {"shared",
         [](QString& output, QString& other, const QString& letters) {
             output = letters.left(10);
             output.reserve(200);
             // Both strings now share one block of memory, so writing without detaching would
             // change other too.
             other = output;
         }},
        {"room only before its start",
         [](QString& output, QString&, const QString& letters) {
             output = QString();
             output.reserve(40);
             output.append(letters.left(40));
             // Leaves 4 of the 40 characters. Qt 6 can drop leading characters by moving the start
             // forward, so the free space lies in front of the text instead of behind it.
             output.remove(0, 36);
         }},
        {"too small", [](QString& output, QString&, const QString&) { output = QStringLiteral("xy"); }},
    };
    // The texts are functions because views into the output can be taken only after make() has set
    // it up. With the output "xy", mid(1, 2) gives just "y".
    struct Texts
    {
        const char* name;
        QStringView (*first)(const QString& output, const QString& alphabet);
        QStringView (*second)(const QString& output, const QString& alphabet);
    } texts[] = {
        {"apart", [](const QString&, const QString& a) { return QStringView(a).left(30); },
         [](const QString&, const QString& a) { return QStringView(a).mid(40, 5); }},
        {"the output first", [](const QString& o, const QString&) { return QStringView(o); },
         [](const QString&, const QString& a) { return QStringView(a).left(30); }},
        {"part of the output second",
         [](const QString&, const QString& a) { return QStringView(a).left(33); },
         [](const QString& o, const QString&) { return QStringView(o).mid(1, 2); }},
        {"none", [](const QString&, const QString&) { return QStringView(); },
         [](const QString&, const QString&) { return QStringView(); }},
    };
    for (const Buffer& buffer : buffers)
        for (const Texts& text : texts)
            for (const bool inPlace : {false, true}) {
                QString output;
                QString other;
                buffer.make(output, other, alphabet);
                const QString before = other;
                const QStringView first = text.first(output, alphabet);
                const QStringView second = text.second(output, alphabet);
                // Copied before anything is written, since the views may point into the output
                // about to be overwritten.
                const QString expected = first.toString() + second.toString();
                if (inPlace) {
                    // Declared out here so that whatever outputRoom() puts in it lives until both
                    // copies are done.
                    QString held;
                    QChar* to = ActionTreeNode::outputRoom(output, expected.size(), held, first, second);
                    // The inner call runs first and returns the position after the first text,
                    // where the second begins. If second still viewed the output's own buffer, the
                    // first text's 33 characters would already have overwritten it.
                    ActionTreeNode::copyChars(second, ActionTreeNode::copyChars(first, to));
                } else {
                    ActionTreeNode::writeOutput(output, first, second);
                }
                const std::string where = std::string(buffer.name) + " / " + text.name;
                EXPECT_EQ(output, expected) << where;
                // Characters written through a raw pointer must leave the terminating zero in
                // place just after the text.
                EXPECT_EQ(output.constData()[output.size()], QChar(u'\0')) << where;
                EXPECT_EQ(other, before) << where;
            }
}

TEST(ActionTreeNode, CopiedCharactersAreExactlyTheTextsOfEveryLength)
{
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN");
    // The source has 50 letters and the furthest one used is number 43, so mid() never cuts a text
    // short. Differing starts and lengths also cover copies that do not begin or end on a block
    // boundary.
    for (qsizetype length = 0; length <= 40; ++length)
        for (qsizetype start : {0, 1, 3}) {
            const QStringView text = QStringView(letters).mid(start, length);
            // The '#' on both sides reveals any write outside the text: 5 before it, and 55 -
            // length after it, which is still 15 at length 40.
            QString target(60, QLatin1Char('#'));
            QChar* to = target.data() + 5;
            EXPECT_EQ(ActionTreeNode::copyChars(text, to), to + length) << length;
            const QString expected =
                QString(5, QLatin1Char('#')) + text.toString() + QString(55 - length, QLatin1Char('#'));
            EXPECT_EQ(target, expected) << length << " from " << start;
        }
}
