#pragma once

#include "platform/Color.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// The model's side of a mapping-tree item: text, one data value and an optional text colour in
// column 0, and ordered children. The window layer maps it onto QTreeWidgetItem one to one, so
// the conversions between tree views, action trees and saved records run without any widget.
class ViewNode
{
public:
    ViewNode() = default;
    explicit ViewNode(QString text) : text(std::move(text)) {}
    virtual ~ViewNode() = default;

    // Appends the child and makes this node its parent.
    void appendChild(const std::shared_ptr<ViewNode>& child);
    // Puts the child at index (clamped to the children) and makes this node its parent.
    void insertChild(qsizetype index, const std::shared_ptr<ViewNode>& child);
    // Takes the child out; false when it is not a child of this node.
    bool removeChild(const ViewNode* child);
    qsizetype indexOf(const ViewNode* child) const;
    qsizetype childCount() const { return children.size(); }
    std::shared_ptr<ViewNode> child(qsizetype index) const
    {
        return index >= 0 && index < children.size() ? children[index] : nullptr;
    }
    ViewNode* getParentItem() const { return parentItem; }

    QString text;
    QVariant itemData;
    // Set for colour items: the window shows the item's text in the colour it carries.
    std::optional<Color> textColor;
    QList<std::shared_ptr<ViewNode>> children;

private:
    ViewNode* parentItem = nullptr;
};
