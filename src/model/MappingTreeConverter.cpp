/*
 * Converts a tree between three shapes: view items, action nodes and saved records. Each direction
 * pairs a function for one element (nodeFromItem, itemFromNode, nodeFromRecord) with a recursive
 * helper that walks the children, while toSaved does both itself. The functions for one element
 * try the built-in kinds in a fixed order, then the prototypes, then a fallback, so an element no
 * one claims still yields a result and its children are still converted. Unknown records travel
 * through the view inside the item's data, which lets them come back from it.
 */
#include "model/MappingTreeConverter.h"

#include "model/ColorizeActionTreeNode.h"
#include "model/GrpTreeViewNode.h"
#include "model/MappingActionTreeNode.h"
#include "model/UnknownActionTreeNode.h"
#include "model/UnknownRecords.h"
#include "platform/Exceptions.h"

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An item without data gives a default Color, while data of some other type raises
// IllegalCastException instead of quietly losing the colour.
Color colorOfItem(const ViewNode& item)
{
    if (!item.itemData.isValid())
        return Color();
    if (!item.itemData.canConvert<Color>())
        throw IllegalCastException(
            QStringLiteral("The colour item \"%1\" does not carry a colour").arg(item.text));
    return item.itemData.value<Color>();
}

void addChildrenFromView(const ViewNode& item, ActionTreeNode& node, const ActionTreeNode::List& prototypes,
                         const MappingTreeConverter::UnknownItemHandler& onUnknown)
{
    for (const auto& childItem : item.children) {
        if (!childItem)
            continue;
        // nodeFromItem returns a node for any item, falling back to a group, so child can be
        // dereferenced without a check. The child's own subtree is complete before it is attached
        // to its parent.
        ActionTreeNode::Ptr child = MappingTreeConverter::nodeFromItem(*childItem, prototypes, onUnknown);
        addChildrenFromView(*childItem, *child, prototypes, onUnknown);
        node.addSubNode(child);
    }
}

void addChildrenToView(const ActionTreeNode& node, ViewNode& item, const ActionTreeNode::List& prototypes)
{
    for (const auto& child : node.getSubNodes()) {
        if (!child)
            continue;
        auto childItem = MappingTreeConverter::itemFromNode(*child, prototypes);
        addChildrenToView(*child, *childItem, prototypes);
        item.appendChild(childItem);
    }
}

// Reports two separate things for one record: that its node is of an unknown kind, and which
// elements the reader passed over. A record of a known kind can still have the second.
void noteUnknown(const SimpleActionNode& saved, const ActionTreeNode& node, const QStringList& path,
                 UnknownRecords& unknown)
{
    const QString where = UnknownRecords::pathText(path);
    if (const auto* kept = dynamic_cast<const UnknownActionTreeNode*>(&node))
        unknown.addAction(kept->description(), where);
    unknown.addElements(saved.unreadElements, where);
}

// path: the names from the root down to saved's node, for telling where an unknown record stands.
void addChildrenFromSaved(const SimpleActionNode& saved, ActionTreeNode& node,
                          const ActionTreeNode::List& prototypes, QStringList& path, UnknownRecords* unknown)
{
    for (const auto& childRecord : saved.subNodes) {
        if (!childRecord)
            continue;
        ActionTreeNode::Ptr child = MappingTreeConverter::nodeFromRecord(*childRecord, prototypes);
        // The path grows before the child is noted and shrinks after its subtree is done, so
        // siblings start from the same parent path. With a root "Mappings" and a child "$1", the
        // path is Mappings, $1 while that child's records are read, and Mappings again for the
        // next one.
        path.append(childRecord->name);
        if (unknown)
            noteUnknown(*childRecord, *child, path, *unknown);
        addChildrenFromSaved(*childRecord, *child, prototypes, path, unknown);
        path.removeLast();
        node.addSubNode(child);
    }
}

} // namespace

QString MappingTreeConverter::unknownItemMessage(const QString& itemText)
{
    return QStringLiteral("ERROR: something went wrong processing mapping tree node (") + itemText +
           QStringLiteral(") attempting to recover by ignoring it");
}

ActionTreeNode::Ptr MappingTreeConverter::nodeFromItem(const ViewNode& item,
                                                       const ActionTreeNode::List& prototypes,
                                                       const UnknownItemHandler& onUnknown)
{
    // An unknown record is told by the record it carries, whatever its text looks like.
    if (item.itemData.metaType() == QMetaType::fromType<UnknownActionTreeNode::RecordPtr>())
        if (auto record = item.itemData.value<UnknownActionTreeNode::RecordPtr>())
            return std::make_shared<UnknownActionTreeNode>(std::move(record));
    const QString& text = item.text;
    // Tested before the prototypes, so an item such as "$1" becomes a group and no prototype is
    // offered it.
    if (text.startsWith(QLatin1Char('$')))
        return std::make_shared<GrpTreeViewNode>(text);
    // Colour items are recognised by their text without regard to letter case, and the node keeps
    // the text as the item spells it.
    if (sameText(text, ColorizeActionTreeNode::kForegroundText)) {
        auto node = std::make_shared<ColorizeForegroundActionTreeNode>(text);
        node->setColor(colorOfItem(item));
        return node;
    }
    if (sameText(text, ColorizeActionTreeNode::kBackgroundText)) {
        auto node = std::make_shared<ColorizeBackgroundActionTreeNode>(text);
        node->setColor(colorOfItem(item));
        return node;
    }
    // A prototype has to answer true and also supply an action. One that answers true but leaves
    // action null is passed over, and action starts out null again for the next prototype.
    for (const auto& prototype : prototypes) {
        ActionTreeNode::Ptr action;
        if (prototype && prototype->handlePopulateMappingTreeFromTreeView(item, action) && action)
            return action;
    }
    // The handler is optional and only informs; the item becomes a group node either way, so the
    // branch below it is not dropped.
    if (onUnknown)
        onUnknown(text);
    return std::make_shared<GrpTreeViewNode>(text);
}

ActionTreeNode::Ptr MappingTreeConverter::fromView(const ViewNode& root,
                                                   const ActionTreeNode::List& prototypes,
                                                   const UnknownItemHandler& onUnknown)
{
    // The root does not go through nodeFromItem: whatever its text, even one starting with "$", it
    // becomes a MappingActionTreeNode.
    auto node = std::make_shared<MappingActionTreeNode>(root.text);
    addChildrenFromView(root, *node, prototypes, onUnknown);
    return node;
}

std::shared_ptr<ViewNode> MappingTreeConverter::itemFromNode(const ActionTreeNode& node,
                                                             const ActionTreeNode::List& prototypes)
{
    auto item = std::make_shared<ViewNode>(node.getName());
    // Comes before the colour tests because the text is replaced by one meant for display. The
    // record placed in itemData is what nodeFromItem looks for first, so the node can be rebuilt
    // without reading that text.
    if (const auto* unknown = dynamic_cast<const UnknownActionTreeNode*>(&node)) {
        item->text = unknown->shownText();
        item->itemData = QVariant::fromValue(unknown->record());
        item->textColor = UnknownActionTreeNode::kShownColour;
        return item;
    }
    // Colour nodes are told by their class, so a colour node with another name still keeps its colour;
    // in the view a colour item is told by its text, so it shows its kind's text there. Any other node
    // named as a colour item has no colour to give its item.
    const auto* colour = dynamic_cast<const ColorizeActionTreeNode*>(&node);
    // Without this check the item would be read back by nodeFromItem as a colour node, and the
    // original action would be lost.
    if (!colour && (sameText(item->text, ColorizeActionTreeNode::kForegroundText) ||
                    sameText(item->text, ColorizeActionTreeNode::kBackgroundText)))
        throw IllegalCastException(
            QStringLiteral("The action node \"%1\" of type \"%2\" is named as a colour but is none")
                .arg(node.getName(), node.getType()));
    if (colour) {
        const bool foreground = dynamic_cast<const ColorizeForegroundActionTreeNode*>(colour) != nullptr;
        const bool background = dynamic_cast<const ColorizeBackgroundActionTreeNode*>(colour) != nullptr;
        const QString& kindText =
            foreground ? ColorizeActionTreeNode::kForegroundText : ColorizeActionTreeNode::kBackgroundText;
        // A text that differs from the kind's text only in letter case is left as it is, since
        // nodeFromItem recognises it anyway. A colour node of neither subclass also keeps its
        // name.
        if ((foreground || background) && !sameText(item->text, kindText))
            item->text = kindText;
        item->itemData = QVariant::fromValue(colour->getColor());
        item->textColor = colour->getColor();
        return item;
    }
    // The prototype fills in the item passed to it. When none answers true, the loop simply ends
    // and the item is returned for the node all the same.
    for (const auto& prototype : prototypes)
        if (prototype && prototype->handlePopulateMappingTreeViewTree(node, *item))
            break;
    return item;
}

std::shared_ptr<ViewNode> MappingTreeConverter::toView(const ActionTreeNode& root,
                                                       const ActionTreeNode::List& prototypes)
{
    auto item = itemFromNode(root, prototypes);
    addChildrenToView(root, *item, prototypes);
    return item;
}

// Needs no prototypes, because name, type and value are read from the node itself. Children are
// saved depth first in their order, and null children are left out.
std::shared_ptr<SimpleActionNode> MappingTreeConverter::toSaved(const ActionTreeNode& root)
{
    auto record = std::make_shared<SimpleActionNode>();
    record->name = root.getName();
    const auto* unknown = dynamic_cast<const UnknownActionTreeNode*>(&root);
    // An unknown node supplies its type through savedType() instead of getType(), so the record
    // does not pass for one of the class that merely holds it.
    record->type = unknown ? unknown->savedType() : root.getType();
    record->value = root.getValueAsString();
    for (const auto& child : root.getSubNodes())
        if (child)
            record->subNodes.append(toSaved(*child));
    return record;
}

ActionTreeNode::Ptr MappingTreeConverter::nodeFromRecord(const SimpleActionNode& saved,
                                                         const ActionTreeNode::List& prototypes)
{
    ActionTreeNode::Ptr colour;
    // The two colour kinds are told by their saved type, not by their name, so a renamed colour
    // node comes back as a colour. Letter case in the type is ignored.
    if (sameText(saved.type, QStringLiteral("ColorizeBackgroundActionTreeNode")))
        colour = std::make_shared<ColorizeBackgroundActionTreeNode>(saved.name);
    else if (sameText(saved.type, QStringLiteral("ColorizeForegroundActionTreeNode")))
        colour = std::make_shared<ColorizeForegroundActionTreeNode>(saved.name);
    if (colour) {
        colour->setValueFromString(saved.value);
        return colour;
    }
    // The prototypes are asked before the type is examined below, so one of them may claim a
    // record of any type other than the two colours, including an empty one.
    for (const auto& prototype : prototypes) {
        ActionTreeNode::Ptr action;
        if (prototype && prototype->handlePopulateActionFromSimpleActions(saved, action) && action)
            return action;
    }
    // Roots and capture groups come back as plain nodes with their names, as does a record without
    // a type (one saved from such a node): a run reads a group by its name, never by its class. Any
    // other type comes from a version that knows more kinds, and is kept for saving.
    if (saved.type.isEmpty() || sameText(saved.type, MappingActionTreeNode::kType) ||
        sameText(saved.type, GrpTreeViewNode::kType))
        return std::make_shared<ActionTreeNode>(saved.name);
    return std::make_shared<UnknownActionTreeNode>(UnknownActionTreeNode::recordOf(saved));
}

ActionTreeNode::Ptr MappingTreeConverter::fromSaved(const SimpleActionNode& root,
                                                    const ActionTreeNode::List& prototypes,
                                                    UnknownRecords* unknown)
{
    // The root is converted by the same rules as its descendants, so a root of an unknown kind
    // becomes an UnknownActionTreeNode and is noted first. The path starts with the root's name,
    // which noteUnknown and the recursion both rely on.
    ActionTreeNode::Ptr node = nodeFromRecord(root, prototypes);
    QStringList path{root.name};
    if (unknown)
        noteUnknown(root, *node, path, *unknown);
    addChildrenFromSaved(root, *node, prototypes, path, unknown);
    return node;
}
