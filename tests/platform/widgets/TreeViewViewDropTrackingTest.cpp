#include "platform/widgets/TreeViewViewDropTracking.h"

#include "platform/Exceptions.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A record shared by reference, as node data; the copier gives each clone its own.
struct Record
{
    QString value;
};
using RecordPtr = std::shared_ptr<Record>;

QVariant recordData(const QString& value)
{
    return QVariant::fromValue(std::make_shared<Record>(Record{value}));
}

RecordPtr recordOf(const TreeViewNode* node)
{
    return node->ItemData().value<RecordPtr>();
}

QStringList texts(const DesktopTreeView& tree)
{
    QStringList out;
    for (TreeViewNode* node : tree.allNodes())
        out.append(QString(node->Depth(), u'.') + node->Text());
    return out;
}

// root / group { a { a1 { a11 } }, b (coloured) }
struct Fixture
{
    Fixture()
    {
        tree.AppendNode(root);
        root->AppendNode(group);
        group->AppendNode(a);
        group->AppendNode(b);
        a->AppendNode(a1);
        a1->AppendNode(a11);
        for (TreeViewNode* node : {group, a, a1, a11, b})
            node->setItemData(recordData(node->Text()));
        b->setTextColor(Color(0x12, 0x34, 0x56));
        tree.setItemDataCopier([](const QVariant& data) {
            const RecordPtr record = data.value<RecordPtr>();
            return record ? QVariant::fromValue(std::make_shared<Record>(*record)) : data;
        });
    }
    ~Fixture() { TreeViewViewDropTracking::setDragRunner({}); }

    TreeViewViewDropTracking tree;
    TreeViewNode* root = new TreeViewNode(QStringLiteral("root"));
    TreeViewNode* group = new TreeViewNode(QStringLiteral("group"));
    TreeViewNode* a = new TreeViewNode(QStringLiteral("a"));
    TreeViewNode* b = new TreeViewNode(QStringLiteral("b"));
    TreeViewNode* a1 = new TreeViewNode(QStringLiteral("a1"));
    TreeViewNode* a11 = new TreeViewNode(QStringLiteral("a11"));
};

} // namespace

Q_DECLARE_METATYPE(RecordPtr)

TEST(TreeViewViewDropTrackingTest, ACloneCopiesTheWholeSubtreeWithDataOfItsOwn)
{
    Fixture f;
    std::unique_ptr<TreeViewNode> copy(f.tree.cloneNode(f.group));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->TreeView(), nullptr);
    EXPECT_EQ(copy->ParentNode(), nullptr);
    ASSERT_EQ(copy->NodeCount(), 2);
    const TreeViewNode* a = copy->Node(0);
    ASSERT_EQ(a->NodeCount(), 1);
    ASSERT_EQ(a->Node(0)->NodeCount(), 1);
    EXPECT_EQ(a->Node(0)->Node(0)->Text(), QStringLiteral("a11"));
    EXPECT_TRUE(copy->Node(1)->HasTextColor());
    EXPECT_EQ(copy->Node(1)->TextColor(), Color(0x12, 0x34, 0x56));
    EXPECT_FALSE(a->HasTextColor());

    // Every level has a record of its own with the same value.
    const TreeViewNode* originals[] = {f.group, f.a, f.a1, f.a11, f.b};
    const TreeViewNode* copies[] = {copy.get(), a, a->Node(0), a->Node(0)->Node(0), copy->Node(1)};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(recordOf(copies[i])) << i;
        EXPECT_NE(recordOf(copies[i]), recordOf(originals[i])) << i;
        EXPECT_EQ(recordOf(copies[i])->value, recordOf(originals[i])->value) << i;
    }
    recordOf(a->Node(0)->Node(0))->value = QStringLiteral("changed");
    EXPECT_EQ(recordOf(f.a11)->value, QStringLiteral("a11"));
    EXPECT_EQ(texts(f.tree), (QStringList{"root", ".group", "..a", "...a1", "....a11", "..b"}));

    // Inserted, the copy is open and the nodes below it are closed, as new nodes are, although the
    // nodes they copy are open.
    f.tree.ExpandAll(true);
    f.tree.insertCopy(f.root, 0, copy.release());
    TreeViewNode* inserted = f.root->Node(0);
    EXPECT_TRUE(inserted->isExpanded());
    EXPECT_FALSE(inserted->Node(0)->isExpanded());
    EXPECT_FALSE(inserted->Node(0)->Node(0)->isExpanded());
    EXPECT_TRUE(f.a->isExpanded());

    EXPECT_THROW(f.tree.cloneNode(nullptr), NilObjectException);
}

TEST(TreeViewViewDropTrackingTest, ACloneOfTheDirectChildrenLeavesTheirChildrenOut)
{
    Fixture f;
    std::unique_ptr<TreeViewNode> copy(
        f.tree.cloneNode(f.group, TreeViewViewDropTracking::CloneDepth::DirectChildren));
    ASSERT_TRUE(copy);
    f.tree.insertCopy(f.root, 0, copy.release());
    EXPECT_EQ(texts(f.tree),
              (QStringList{"root", ".group", "..a", "..b", ".group", "..a", "...a1", "....a11", "..b"}));
    const TreeViewNode* inserted = f.root->Node(0);
    EXPECT_TRUE(inserted->Node(1)->HasTextColor());
    // Records of their own, so the original's are untouched by the copy's.
    const TreeViewNode* originals[] = {f.group, f.a, f.b};
    const TreeViewNode* copies[] = {inserted, inserted->Node(0), inserted->Node(1)};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(recordOf(copies[i])) << i;
        EXPECT_NE(recordOf(copies[i]), recordOf(originals[i])) << i;
        EXPECT_EQ(recordOf(copies[i])->value, recordOf(originals[i])->value) << i;
    }
}

TEST(TreeViewViewDropTrackingTest, WithoutACopierTheCloneSharesTheData)
{
    TreeViewViewDropTracking tree;
    auto* node = new TreeViewNode(QStringLiteral("n"));
    node->setItemData(recordData(QStringLiteral("v")));
    tree.AppendNode(node);
    std::unique_ptr<TreeViewNode> copy(tree.cloneNode(node));
    EXPECT_EQ(recordOf(copy.get()), recordOf(node));
}

TEST(TreeViewViewDropTrackingTest, TheNodeInFlightStaysUntilADropOnTheTreeLetsItGo)
{
    // An owner as the trees have: a drag records its node unless it is "b", a drop lets it go.
    Fixture f;
    QObject::connect(&f.tree, &TreeViewViewDropTracking::BeginDragNode,
                     [&](TreeViewNode* node, int row, DragItem* item) {
                         if (node == f.b)
                             return;
                         item->Text = QString::number(row);
                         f.tree.setInflightNode(node);
                         item->Drag();
                     });
    QList<TreeViewNode*> seenAtDrop;
    QObject::connect(&f.tree, &TreeViewViewDropTracking::DropObject, [&](TreeViewNode*, DragItem*) {
        seenAtDrop.append(f.tree.inflightNode());
        f.tree.setInflightNode(nullptr);
    });

    // Nothing dragged yet: a drop of text from elsewhere finds nothing.
    f.tree.dropObject(f.b, QStringLiteral("from outside"));
    // A drag that ends on another window, or is given up, leaves its node in flight.
    QString carried;
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking&, const QString& text) { carried = text; });
    f.tree.beginDragNode(f.a1);
    EXPECT_EQ(carried, QStringLiteral("3"));
    EXPECT_EQ(f.tree.inflightNode(), f.a1);
    // A drag the owner refuses changes nothing; a new one replaces the node.
    f.tree.beginDragNode(f.b);
    EXPECT_EQ(f.tree.inflightNode(), f.a1);
    f.tree.beginDragNode(f.a);
    EXPECT_EQ(f.tree.inflightNode(), f.a);
    // So the next drop of any text on the tree is a drop of it, and only that one.
    f.tree.dropObject(f.b, QStringLiteral("from outside"));
    f.tree.dropObject(f.b, QStringLiteral("from outside"));
    EXPECT_EQ(seenAtDrop, (QList<TreeViewNode*>{nullptr, f.a, nullptr}));

    // A drag that ends on the tree sees its node at the drop.
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking& tree, const QString& text) { tree.dropObject(f.b, text); });
    f.tree.beginDragNode(f.group);
    EXPECT_EQ(seenAtDrop.last(), f.group);
    EXPECT_EQ(f.tree.inflightNode(), nullptr);
}

TEST(TreeViewViewDropTrackingTest, ANodeDeletedWhileInFlightIsHandedOutAsItWasWhenItWent)
{
    struct Case
    {
        const char* name;
        std::function<void(Fixture&)> remove;
    } cases[] = {
        {"deleted", [](Fixture& f) { f.tree.RemoveNode(f.a1); }},
        {"deleted with the node above it", [](Fixture& f) { f.group->RemoveChild(f.a); }},
        {"the whole tree emptied", [](Fixture& f) { f.tree.RemoveAllNodes(); }},
        {"the top node deleted", [](Fixture& f) { f.tree.RemoveNode(f.root); }},
        {"taken out, then deleted", [](Fixture& f) { f.a->TakeChild(f.a1).reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.tree.setInflightNode(f.a1);
        // Changed after its drag began: the node in flight is the node itself, as it is now.
        f.a1->setText(QStringLiteral("a1 renamed"));
        f.a1->AppendNode(new TreeViewNode(QStringLiteral("a12")));
        EXPECT_EQ(f.tree.inflightNode(), f.a1);
        const RecordPtr record = recordOf(f.a1);

        c.remove(f);
        // A node made now may take the freed node's place in memory; it is not the one in flight.
        auto* fresh = new TreeViewNode(QStringLiteral("fresh"));
        f.tree.AppendNode(fresh);
        TreeViewNode* copy = f.tree.inflightNode();
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, fresh);
        EXPECT_EQ(copy->TreeView(), nullptr);
        EXPECT_EQ(copy->Text(), QStringLiteral("a1 renamed"));
        ASSERT_EQ(copy->NodeCount(), 2);
        EXPECT_EQ(copy->Node(0)->Text(), QStringLiteral("a11"));
        EXPECT_EQ(copy->Node(1)->Text(), QStringLiteral("a12"));
        ASSERT_TRUE(recordOf(copy));
        EXPECT_EQ(recordOf(copy)->value, QStringLiteral("a1"));
        EXPECT_NE(recordOf(copy), record) << "a record of its own";
        // The tree's copies of it are made as of any node.
        std::unique_ptr<TreeViewNode> again(f.tree.cloneNode(copy));
        EXPECT_EQ(again->Node(0)->Text(), QStringLiteral("a11"));
        f.tree.setInflightNode(nullptr);
        EXPECT_EQ(f.tree.inflightNode(), nullptr);
    }

    // Taken out and put back, or kept out, it is still the node itself.
    {
        Fixture f;
        f.tree.setInflightNode(f.a1);
        std::unique_ptr<TreeViewNode> out = f.a->TakeChild(f.a1);
        EXPECT_EQ(f.tree.inflightNode(), f.a1);
        f.b->AppendNode(out.release());
        EXPECT_EQ(f.tree.inflightNode(), f.a1);
        // A new node in flight forgets the one before: its going later tells the tree nothing.
        f.tree.setInflightNode(f.b);
        f.tree.RemoveNode(f.a1);
        EXPECT_EQ(f.tree.inflightNode(), f.b);
    }

    // A node of another tree is not taken, nor one of none.
    Fixture f;
    std::unique_ptr<TreeViewNode> loose = std::make_unique<TreeViewNode>(QStringLiteral("loose"));
    f.tree.setInflightNode(loose.get());
    EXPECT_EQ(f.tree.inflightNode(), nullptr);
    TreeViewViewDropTracking other;
    auto* foreign = new TreeViewNode(QStringLiteral("foreign"));
    other.AppendNode(foreign);
    f.tree.setInflightNode(foreign);
    EXPECT_EQ(f.tree.inflightNode(), nullptr);

    // A tree may go while a node is in flight.
    auto doomed = std::make_unique<TreeViewViewDropTracking>();
    auto* node = new TreeViewNode(QStringLiteral("n"));
    doomed->AppendNode(node);
    doomed->setInflightNode(node);
    doomed.reset();
    // And one whose node in flight, taken out, outlives it.
    doomed = std::make_unique<TreeViewViewDropTracking>();
    auto* top = new TreeViewNode(QStringLiteral("top"));
    doomed->AppendNode(top);
    top->AppendNode(new TreeViewNode(QStringLiteral("child")));
    doomed->setInflightNode(top->Node(0));
    std::unique_ptr<TreeViewNode> survivor = top->TakeChild(top->Node(0));
    doomed.reset();
    survivor.reset();

    // A refused drag (the handler asks for none) runs no drag.
    bool ran = false;
    TreeViewViewDropTracking::setDragRunner([&](TreeViewViewDropTracking&, const QString&) { ran = true; });
    f.tree.beginDragNode(f.b);
    EXPECT_FALSE(ran);
    EXPECT_THROW(f.tree.beginDragNode(nullptr), NilObjectException);
}

namespace {

// Sends a whole drop of data to the widget, as the mouse would; true when the widget took it.
bool dropOnto(QWidget* target, const QMimeData& data)
{
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

TEST(TreeViewViewDropTrackingTest, ANodeDraggedOffTheTreeWritesNothingIntoATextField)
{
    // What a node's drag carries: the begin-drag handler's text for the tree's own drop handler.
    const std::unique_ptr<QMimeData> data(TreeViewViewDropTracking::nodeDragData(QStringLiteral("3")));

    // Let go over a pattern or a summary field, it changes none of them.
    QPlainTextEdit area;
    area.setPlainText(QStringLiteral("took=(\\d+)ms"));
    QLineEdit line(QStringLiteral("took"));
    for (QWidget* target : {area.viewport(), static_cast<QWidget*>(&line)}) {
        target->window()->show();
        dropOnto(target, *data);
    }
    EXPECT_EQ(area.toPlainText(), QStringLiteral("took=(\\d+)ms"));
    EXPECT_EQ(line.text(), QStringLiteral("took"));

    // The tree takes it and hands its text on.
    Fixture f;
    f.tree.show();
    f.tree.expandAll();
    QStringList dropped;
    QObject::connect(&f.tree, &TreeViewViewDropTracking::DropObject,
                     [&](TreeViewNode*, DragItem* item) { dropped.append(item->Text); });
    EXPECT_TRUE(dropOnto(f.tree.viewport(), *data));
    EXPECT_EQ(dropped, QStringList{QStringLiteral("3")});

    // Text dragged in from elsewhere still reaches the handler, which finds no node in flight.
    QMimeData text;
    text.setText(QStringLiteral("from outside"));
    EXPECT_TRUE(dropOnto(f.tree.viewport(), text));
    EXPECT_EQ(dropped, (QStringList{QStringLiteral("3"), QStringLiteral("from outside")}));
}
