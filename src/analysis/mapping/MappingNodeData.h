#pragma once

#include "model/OperationDescriptor.h"
#include "platform/Color.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class DesktopTreeView;
class TreeViewNode;

// What the nodes of a mapping or macro tree carry as data: an action's argument record, a
// colour, or nothing; and how that data is copied and compared.
namespace MappingNodeData {

// The node's argument record, or none.
std::shared_ptr<OperationDescriptor> recordOf(const TreeViewNode& node);
// The node's colour, or none.
std::optional<Color> colourOf(const TreeViewNode& node);
// Whether the node shows a saved record of a kind this version does not know; such a node can
// only be deleted.
bool holdsUnknownRecord(const TreeViewNode& node);

// A data value for a copy of a node: an argument record becomes a record of its own with the same
// fields; any other value is copied as it is. Install it as the trees' item-data copier.
QVariant copyItemData(const QVariant& data);

// Every node of the tree with its depth, text, text colour and data fields, one line each: two
// trees with the same lines look and act the same.
QStringList describe(const DesktopTreeView& tree);

// The variable a variable-assignment node ("var(...)") assigns: the name field of its record (or
// of its text, when it carries none) when that name begins with "$"; else empty.
QString assignedVariable(const TreeViewNode& node);
// The variables the assignment nodes of node's subtree (node included) assign, top to bottom.
QStringList assignedVariables(const TreeViewNode& node);

} // namespace MappingNodeData
