#pragma once

#include "analysis/mapping/MappingDropRules.h"
#include "analysis/mapping/MappingMenuBuilder.h"

#include <QString>
#include <span>

struct ArgumentDialogKind;
class TreeViewNode;

// What sets the macro tree apart from the mapping tree: the kinds its menus offer, the captions it
// carries out, and where a dropped node goes. Macros hold a sequence of actions right under their
// root, so the add menu sits on the root and has no capture-group or colour level.
namespace MacroTreeRules {

// The root's menu, top to bottom: five submenus of kinds, "Script" and "Delete".
std::span<const MappingMenuEntry> addMenuEntries();

// Whether an action node of that kind gets "Edit"/"Delete" items: the value kinds, the variable
// kinds, script, and the table, system-call and window kinds a loaded macro may hold.
bool offersItemsFor(const ArgumentDialogKind& kind);

// Whether a menu of the macro tree can deliver that caption (letter case ignored): an add item,
// "Edit" or "Delete".
bool carriesOut(const QString& caption);

// Whether a node of that text gets the add menu: one named "Mappings" (letter case ignored),
// wherever it stands. A root of another name, as the "Empty" of a macro whose root was deleted,
// offers nothing.
bool offersAddMenu(const QString& nodeText);

// Any node may be dragged, the root included, but a table node.
bool canDrag(const QString& nodeText);

// Two capture groups exchange places; a capture group goes nowhere else; any other node (the
// root's copy included) becomes the first child of a capture group, follows the node it was
// dropped on, or, dropped on a root, which has no place after it, becomes its last child.
MappingDropRules::Outcome dropOutcome(const QString& draggedText, const QString& targetText,
                                      bool targetHasParent);

// Colours a dropped copy as the macro tree draws one: its "F-Color" and "B-Color" children in the
// colour their data holds, and nothing else, the copied node itself included.
void colourCopy(TreeViewNode& copy);

} // namespace MacroTreeRules
