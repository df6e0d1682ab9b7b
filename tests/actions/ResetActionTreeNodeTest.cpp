/*
 * Checks the reset action at two levels. The first test runs whole lines through a pattern and a
 * tree of actions per capture group, and compares the mapped line, so it covers how a reset
 * combines with actions before it and with edits to other spans. The second calls the prototype's
 * handlers directly, covering which commands and nodes it accepts and what it leaves behind when
 * it refuses one.
 */
#include "ControlTestSupport.h"

#include "actions/ResetActionTreeNode.h"
#include "model/SimpleActionNode.h"

#include <gtest/gtest.h>

TEST(ResetActionTreeNode, GivesTheSpanBackItsMatchedText)
{
    const auto prototypes = allPrototypes();
    struct Case
    {
        const char* name;
        QString pattern;
        // Children act in list order, each on the result of the one before: upp then rst turns abc
        // into ABC and back to abc, while rst then upp ends as ABC.
        QList<std::shared_ptr<ViewNode>> groups;
        QString line;
        QString expected;
    } cases[] = {
        {"a reset alone leaves the line",
         "v=(\\w+)",
         {withChildren(item("$1"), {item("rst")})},
         "v=abc x",
         "v=abc x"},
        {"upper case then reset",
         "v=(\\w+)",
         {withChildren(item("$1"), {item("upp"), item("rst")})},
         "v=abc",
         "v=abc"},
        {"reset then upper case",
         "v=(\\w+)",
         {withChildren(item("$1"), {item("rst"), item("upp")})},
         "v=abc",
         "v=ABC"},
        {"a reset changes only its own span",
         "(\\w+)=(\\w+)",
         {withChildren(item("$1"), {item("upp")}), withChildren(item("$2"), {item("upp"), item("rst")})},
         "key=val",
         "KEY=val"},
        // An earlier span that changed length shifts this one; the reset still gives back what was
        // matched at this span, not the characters now found at its shifted place.
        {"after a shorter span",
         "x=(\\d+) y=(\\d+)",
         {withChildren(item("$1"), {item("d2h")}), withChildren(item("$2"), {item("rst")})},
         "x=255 y=7",
         "x=FF y=7"},
        {"after a longer span",
         "x=(\\d+) y=(\\d+)",
         {withChildren(item("$1"), {item("d2b")}), withChildren(item("$2"), {item("d2h"), item("rst")})},
         "x=5 y=12",
         "x=101 y=12"},
        {"a group of the line's first character",
         "^(\\d)",
         {withChildren(item("$1"), {item("d2b"), item("rst")})},
         "5 x",
         "5 x"},
    };
    for (const Case& c : cases) {
        // A new table for each case keeps variables from one run out of the next.
        VariableTable vars;
        // In "after a shorter span", 255 becomes FF, so the 7 of the second group moves from index
        // 8 to 7 before its reset runs.
        const Mapped mapped = mapLines(c.pattern, {c.line}, treeOf(c.groups, prototypes), prototypes, &vars);
        EXPECT_TRUE(mapped.errors.isEmpty()) << c.name;
        EXPECT_EQ(mapped.lines, QStringList{c.expected}) << c.name;
    }
}

TEST(ResetActionTreeNode, CommandsAndFactories)
{
    const ResetActionTreeNode prototype;
    // Upper case here, while the items above use "rst": the command name must match regardless of
    // case.
    CmdDescriptor rst("RST", QVariant(QString()));
    // The marker text shows whether the handler wrote to the output; a refused command must leave
    // it as it was.
    QString output = "<untouched>";
    EXPECT_TRUE(prototype.handleCmd(rst, "", output, nullptr, "matched"));
    EXPECT_EQ(output, "matched");
    output = "<untouched>";
    EXPECT_FALSE(prototype.handleCmd(CmdDescriptor("rsft", QVariant()), "v", output, nullptr, "m"));
    EXPECT_EQ(output, "<untouched>");

    ActionTreeNode::Ptr node;
    // Asserted, not just expected, because the node is dereferenced right after.
    ASSERT_TRUE(prototype.handlePopulateMappingTreeFromTreeView(*item("rst"), node));
    EXPECT_EQ(node->getName(), "rst");
    EXPECT_EQ(node->getArguments(), nullptr);
    SimpleActionNode saved;
    saved.type = "rst";
    saved.name = "rst";
    // A non-empty value, so that the empty string read back below proves it is dropped.
    saved.value = "anything at all";
    ASSERT_TRUE(prototype.handlePopulateActionFromSimpleActions(saved, node));
    EXPECT_EQ(node->getValueAsString(), "");

    // Filling a tree item goes by the node's name and never gives the item data.
    const struct
    {
        // The node's class does not decide: a plain ActionTreeNode named "rstx" is taken, while a
        // ResetActionTreeNode with another name is refused.
        ActionTreeNode::Ptr node;
        bool taken;
    } fillers[] = {
        {std::make_shared<ResetActionTreeNode>("RST"), true},
        {std::make_shared<ResetActionTreeNode>("reset to match"), false},
        {std::make_shared<ActionTreeNode>("rstx"), true},
    };
    for (const auto& f : fillers) {
        ViewNode filled(f.node->getName());
        EXPECT_EQ(prototype.handlePopulateMappingTreeViewTree(*f.node, filled), f.taken)
            << f.node->getName().toStdString();
        EXPECT_FALSE(filled.itemData.isValid());
    }
}
