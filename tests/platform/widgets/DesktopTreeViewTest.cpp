#include "platform/widgets/DesktopTreeView.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// root
//   a
//     a1
//   b
// other
struct Fixture
{
    Fixture()
    {
        tree.AppendNode(root);
        tree.AppendNode(other);
        root->AppendNode(a);
        root->AppendNode(b);
        a->AppendNode(a1);
    }
    DesktopTreeView tree;
    TreeViewNode* root = new TreeViewNode(QStringLiteral("root"), true);
    TreeViewNode* other = new TreeViewNode(QStringLiteral("other"), true);
    TreeViewNode* a = new TreeViewNode(QStringLiteral("a"), true);
    TreeViewNode* b = new TreeViewNode(QStringLiteral("b"));
    TreeViewNode* a1 = new TreeViewNode(QStringLiteral("a1"));
};

QStringList texts(const DesktopTreeView& tree)
{
    QStringList out;
    for (TreeViewNode* node : tree.allNodes())
        out.append(QString(node->Depth(), u'.') + node->Text());
    return out;
}

} // namespace

TEST(DesktopTreeViewTest, NodesKnowTheirPlace)
{
    Fixture f;
    EXPECT_EQ(texts(f.tree), (QStringList{"root", ".a", "..a1", ".b", "other"}));
    EXPECT_EQ(f.tree.RootNodeCount(), 2);
    EXPECT_EQ(f.tree.RootNode(1), f.other);
    EXPECT_EQ(f.tree.RootNode(2), nullptr);
    EXPECT_EQ(f.tree.RootNode(-1), nullptr);
    EXPECT_EQ(f.a1->ParentNode(), f.a);
    EXPECT_EQ(f.root->ParentNode(), nullptr);
    EXPECT_EQ(f.a1->TreeView(), &f.tree);
    EXPECT_EQ(f.root->NodeCount(), 2);
    EXPECT_EQ(f.root->Node(1), f.b);
    EXPECT_EQ(f.root->Node(2), nullptr);

    // Moving a node takes it out of its old place first.
    f.other->InsertNode(0, f.a);
    EXPECT_EQ(texts(f.tree), (QStringList{"root", ".b", "other", ".a", "..a1"}));
    f.tree.InsertNode(0, f.a1);
    EXPECT_EQ(texts(f.tree), (QStringList{"a1", "root", ".b", "other", ".a"}));

    // A node that is not a child is left alone.
    f.root->RemoveChild(f.a);
    EXPECT_EQ(f.tree.allNodes().size(), 5);
    f.other->RemoveChild(f.a);
    EXPECT_EQ(texts(f.tree), (QStringList{"a1", "root", ".b", "other"}));
    std::unique_ptr<TreeViewNode> taken = f.root->TakeChild(f.b);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->treeWidget(), nullptr);
    f.tree.RemoveAllNodes();
    EXPECT_EQ(f.tree.RootNodeCount(), 0);
}

TEST(DesktopTreeViewTest, DataAndColourTravelWithTheNodeWithoutSignals)
{
    Fixture f;
    int checks = 0;
    QObject::connect(&f.tree, &DesktopTreeView::NodeCheckChanged, [&] { ++checks; });
    f.a->setItemData(QVariant::fromValue(QStringLiteral("payload")));
    f.a->setTextColor(Color(1, 2, 3));
    EXPECT_EQ(f.a->ItemData().toString(), QStringLiteral("payload"));
    ASSERT_TRUE(f.a->HasTextColor());
    EXPECT_EQ(f.a->TextColor(), Color(1, 2, 3));
    EXPECT_EQ(f.a->foreground(0).color(), QColor(1, 2, 3));
    f.a->clearTextColor();
    EXPECT_FALSE(f.a->HasTextColor());
    EXPECT_EQ(checks, 0);
}

TEST(DesktopTreeViewTest, OnlyAUserChangeOfACheckBoxIsReported)
{
    Fixture f;
    QList<TreeViewNode*> reported;
    QObject::connect(&f.tree, &DesktopTreeView::NodeCheckChanged,
                     [&](TreeViewNode* n) { reported.append(n); });
    EXPECT_FALSE(f.b->HasCheckbox());
    f.b->setChecked(true);
    EXPECT_FALSE(f.b->Checked());

    f.a->setChecked(true);
    EXPECT_TRUE(f.a->Checked());
    EXPECT_TRUE(reported.isEmpty());
    // What a click does: the item's check state changes through Qt.
    f.a->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(reported, QList<TreeViewNode*>{f.a});
    f.a->setText(QStringLiteral("renamed"));
    EXPECT_EQ(reported.size(), 1);
}

TEST(DesktopTreeViewTest, ASelectionChangedInsideTheHandlerIsReportedAfterIt)
{
    Fixture f;
    int depth = 0;
    int maxDepth = 0;
    QList<TreeViewNode*> seen;
    QObject::connect(&f.tree, &DesktopTreeView::SelectionChanged, [&] {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        seen.append(f.tree.SelectedNode());
        // The handler moves the selection on from "a" to its child, once.
        if (f.tree.SelectedNode() == f.a)
            f.tree.SelectNode(f.a1);
        --depth;
    });
    EXPECT_TRUE(f.tree.SelectNode(f.a));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(seen, (QList<TreeViewNode*>{f.a, f.a1}));
    EXPECT_EQ(f.tree.SelectedNode(), f.a1);

    seen.clear();
    TreeViewNode stranger(QStringLiteral("x"));
    EXPECT_FALSE(f.tree.SelectNode(&stranger));
    EXPECT_TRUE(seen.isEmpty());
    f.tree.SelectNode(nullptr);
    EXPECT_EQ(seen, QList<TreeViewNode*>{nullptr});
}

TEST(DesktopTreeViewTest, HeldSignalsComeOutOnceAfterTheBody)
{
    Fixture f;
    int selections = 0;
    int checks = 0;
    QObject::connect(&f.tree, &DesktopTreeView::SelectionChanged, [&] { ++selections; });
    QObject::connect(&f.tree, &DesktopTreeView::NodeCheckChanged, [&] { ++checks; });
    f.tree.withSignalsHeld([&] {
        f.tree.SelectNode(f.a);
        f.tree.SelectNode(f.b);
        f.root->setCheckState(0, Qt::Checked);
        EXPECT_EQ(selections, 0);
    });
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(checks, 1);
    f.tree.RemoveAllNodes();
    EXPECT_EQ(selections, 2);
    EXPECT_EQ(f.tree.SelectedNode(), nullptr);
}

TEST(DesktopTreeViewTest, ExpandingAndTheContextualMenu)
{
    Fixture f;
    f.tree.ExpandAncestorsOf(f.a1);
    EXPECT_TRUE(f.root->isExpanded());
    EXPECT_TRUE(f.a->isExpanded());
    f.tree.ExpandAll(false);
    EXPECT_FALSE(f.root->isExpanded());

    QAction* chosen = nullptr;
    QObject::connect(&f.tree, &DesktopTreeView::ConstructContextualMenu,
                     [](QMenu* menu, const QPoint&) { menu->addAction(QStringLiteral("Run")); });
    QObject::connect(&f.tree, &DesktopTreeView::ContextualMenuItemSelected, [&](QAction* a) { chosen = a; });
    QMenu menu;
    f.tree.buildContextualMenu(menu, QPoint(1, 1));
    ASSERT_EQ(menu.actions().size(), 1);
    f.tree.chooseContextualMenuItem(menu.actions().first());
    EXPECT_EQ(chosen, menu.actions().first());
}

TEST(DesktopTreeViewTest, TheRightButtonSelectsNothingAndTheMenuIsTheSelectedNodes)
{
    Fixture f;
    f.tree.resize(200, 200);
    f.tree.ExpandAll(true);
    f.tree.show();
    f.tree.SelectNode(f.a);
    int selections = 0;
    QObject::connect(&f.tree, &DesktopTreeView::SelectionChanged, [&] { ++selections; });
    QObject::connect(&f.tree, &DesktopTreeView::ConstructContextualMenu, [&](QMenu* menu, const QPoint&) {
        menu->addAction(f.tree.SelectedNode() ? f.tree.SelectedNode()->Text() : QStringLiteral("none"));
    });
    const QPoint onB = f.tree.visualItemRect(f.b).center();
    QTest::mousePress(f.tree.viewport(), Qt::RightButton, {}, onB);
    QTest::mouseRelease(f.tree.viewport(), Qt::RightButton, {}, onB);
    QTest::mouseDClick(f.tree.viewport(), Qt::RightButton, {}, onB);
    EXPECT_EQ(f.tree.SelectedNode(), f.a);
    EXPECT_EQ(selections, 0);
    QMenu menu;
    f.tree.buildContextualMenu(menu, onB);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("a"));

    // The left button still selects.
    QTest::mouseClick(f.tree.viewport(), Qt::LeftButton, {}, onB);
    EXPECT_EQ(f.tree.SelectedNode(), f.b);
    EXPECT_EQ(selections, 1);
}

TEST(DesktopTreeViewTest, RemovingANodeSelectsNoOtherNode)
{
    struct Case
    {
        const char* selected;
        const char* removed;
        const char* selectedAfter;
        int selectionReports; // -1: not counted
    } cases[] = {
        {"a", "a", nullptr, 1},         // a sibling follows it
        {"b", "b", nullptr, 1},         // the last child: its parent is above it
        {"a1", "a1", nullptr, 1},       // an only child
        {"a1", "root", nullptr, 1},     // selected below the removed node
        {"other", "other", nullptr, 1}, // a top-level node
        {"b", "a", "b", -1},            // another node's selection stays as it was
        {nullptr, "a", nullptr, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.tree.ExpandAll(true);
        auto byText = [&](const char* text) -> TreeViewNode* {
            if (!text)
                return nullptr;
            for (TreeViewNode* node : f.tree.allNodes())
                if (node->Text() == QLatin1String(text))
                    return node;
            return nullptr;
        };
        f.tree.SelectNode(byText(c.selected));
        int selections = 0;
        QObject::connect(&f.tree, &DesktopTreeView::SelectionChanged, [&] { ++selections; });
        f.tree.RemoveNode(byText(c.removed));
        EXPECT_EQ(byText(c.removed), nullptr) << c.removed;
        EXPECT_EQ(f.tree.SelectedNode(), byText(c.selectedAfter)) << c.selected << " " << c.removed;
        EXPECT_EQ(f.tree.selectedItems().size(), c.selectedAfter ? 1 : 0) << c.selected << " " << c.removed;
        if (c.selectionReports >= 0) {
            EXPECT_EQ(selections, c.selectionReports) << c.selected << " " << c.removed;
        }
    }
}
