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
    EXPECT_EQ(plain.getName(), "\"\"");
    EXPECT_EQ(plain.getType(), "");
    EXPECT_EQ(ActionTreeNode("x").getName(), "x");
    EXPECT_EQ(plain.getValueAsString(), "");
    plain.setValueFromString("anything");
    EXPECT_EQ(plain.getValueAsString(), "");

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
    root->addSubNode(nullptr);

    EXPECT_EQ(b->getParent(), root);
    EXPECT_EQ(root->getSubNodes().last(), b);
    EXPECT_EQ(root->getSubNode(2), nullptr);
    EXPECT_EQ(b->getSubNode(0), nullptr);
    EXPECT_THROW(root->getSubNode(-1), OutOfBoundsException);

    ActionTreeNode::List list{node("earlier")};
    root->getAsList(root, list);
    EXPECT_EQ(names(list), QStringList({"earlier", "root", "A", "A1", "A2", "B"}));
}

TEST(ActionTreeNode, AddSubNodeRefusesCyclesAndMovesNodes)
{
    auto root = node("root");
    auto a = node("A");
    auto a1 = node("A1");
    root->addSubNode(a);
    a->addSubNode(a1);

    EXPECT_THROW(a->addSubNode(a), InvalidArgumentException);
    EXPECT_THROW(a1->addSubNode(root), InvalidArgumentException);
    EXPECT_EQ(names(a->getSubNodes()), QStringList({"A1"}));
    EXPECT_EQ(a->getParent(), root);

    // Moving a node takes it out of its old parent's list.
    root->addSubNode(a1);
    EXPECT_TRUE(a->getSubNodes().isEmpty());
    EXPECT_EQ(names(root->getSubNodes()), QStringList({"A", "A1"}));
    EXPECT_EQ(a1->getParent(), root);

    // Adding a node again under the same parent moves it to the end, never twice in the list.
    root->addSubNode(a);
    EXPECT_EQ(names(root->getSubNodes()), QStringList({"A1", "A"}));
}

TEST(ActionRegistry, SlotsKeepTheirOrderWhateverTheRegistrationOrder)
{
    EXPECT_EQ(ActionRegistry::kindOrder().size(), 30);
    EXPECT_EQ(ActionRegistry::kindOrder().first(), "D2B");
    EXPECT_EQ(ActionRegistry::kindOrder()[16], "Conditional");
    EXPECT_EQ(ActionRegistry::kindOrder().last(), "Macro");

    ActionRegistry registry;
    const auto kind = [](const char* type) {
        return [type] {
            auto n = std::make_shared<ActionTreeNode>();
            n->setType(type);
            return n;
        };
    };
    registry.registerKind("Macro", kind("macro"));
    registry.registerKind("D2H", kind("d2h"));
    registry.registerKind("Conditional", kind("if"));
    EXPECT_THROW(registry.registerKind("Nonsense", kind("x")), InvalidArgumentException);

    QStringList types;
    for (const auto& p : registry.createPrototypes())
        types.append(p->getType());
    EXPECT_EQ(types, QStringList({"d2h", "if", "macro"}));
    types.clear();
    for (const auto& p : registry.createPrototypes({"Macro", "D2H"}))
        types.append(p->getType());
    EXPECT_EQ(types, QStringList({"d2h", "macro"}));
    EXPECT_EQ(registry.registeredKinds(), QStringList({"D2H", "Conditional", "Macro"}));
}
