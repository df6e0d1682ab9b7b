/*
 * Settles by text alone what the macro tree's menu offers, which captions may be carried out,
 * which nodes may be dragged and where a drop lands. MacroTreeContainer asks the menu and drag
 * questions itself and hands dropOutcome and colourCopy to its MappingTreeCommands as rules. No
 * state is kept between calls. One table feeds both the add menu and the test of a chosen caption,
 * so the two stay in step.
 */
#include "macroeditor/MacroTreeRules.h"

#include "analysis/mapping/MappingNodeData.h"
#include "dialogs/ArgumentDialogTable.h"
#include "model/ColorizeActionTreeNode.h"
#include "platform/widgets/TreeViewNode.h"

#include <QLatin1String>

namespace {

const char* const kConvertItems[] = {"Dec2Hex", "Dec2Bin", "Hex2Dec", "Hex2Bin", "Bin2Dec", "Bin2Hex"};
const char* const kBitwiseItems[] = {"Left Shift", "Right Shift", "Bitwise And", "Bitwise Or"};
const char* const kMathItems[] = {"Equation"};
const char* const kStringItems[] = {"Prefix", "Postfix",   "Replace",  "Insert",
                                    "SubStr", "Lowercase", "Uppercase"};
const char* const kVariableItems[] = {"Var Assign", "Reset to Match"};

// "Edit" on the root would change nothing, so the root's menu goes from "Script" to "Delete".
const MappingMenuEntry kAddMenu[] = {
    {"Convert", nullptr, kConvertItems},
    {"-"},
    {"Bitwise Operations", nullptr, kBitwiseItems},
    {"Math Operations", nullptr, kMathItems},
    {"String Operations", nullptr, kStringItems},
    {"-"},
    {"Variable Operations", nullptr, kVariableItems},
    {"-"},
    {"Script"},
    {"-"},
    {"Delete"},
};

// The kinds whose nodes get items, by keyword. Conditions, reports, ignore-errors, macros, capture
// groups and colours a loaded macro may hold get none.
const char* const kOfferedKeywords[] = {
    "d2h",  "d2b", "h2d", "h2b", "b2d", "b2h", "lsft", "rsft",  "and",  "or",    "matheq", "prfx",  "pofx",
    "repl", "ins", "sub", "low", "upp", "var", "rst",  "table", "sysc", "linew", "linep",  "anchw", "script"};

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first character decides: "$1" is a group, while "1$" or an empty text is not.
bool isGroup(const QString& text)
{
    return text.startsWith(u'$');
}

bool isColour(const QString& text)
{
    return sameText(text, ColorizeActionTreeNode::kForegroundText) ||
           sameText(text, ColorizeActionTreeNode::kBackgroundText);
}

} // namespace

namespace MacroTreeRules {

std::span<const MappingMenuEntry> addMenuEntries()
{
    return kAddMenu;
}

bool offersItemsFor(const ArgumentDialogKind& kind)
{
    // Wrapping both sides compares characters, not pointers; case counts here, unlike in the
    // caption tests.
    for (const char* keyword : kOfferedKeywords)
        if (QLatin1String(keyword) == QLatin1String(kind.keyword))
            return true;
    return false;
}

// Submenu titles are refused because they only open a list: "Convert" gives false, "dec2hex" gives
// true.
bool carriesOut(const QString& caption)
{
    // Tested apart because the add table has no such entry.
    if (sameText(caption, MappingMenuBuilder::kEditItem))
        return true;
    for (const MappingMenuEntry& entry : kAddMenu) {
        const QString text = QString::fromUtf8(entry.caption);
        if (entry.items.empty()) {
            if (text != MappingMenuBuilder::kSeparator && sameText(caption, text))
                return true;
            continue;
        }
        for (const char* item : entry.items)
            if (sameText(caption, QString::fromUtf8(item)))
                return true;
    }
    return false;
}

bool offersAddMenu(const QString& nodeText)
{
    return sameText(nodeText, MappingMenuBuilder::kRootText);
}

bool canDrag(const QString& nodeText)
{
    return !nodeText.startsWith(QStringLiteral("table"), Qt::CaseInsensitive);
}

// The order of the tests matters: groups are settled first, so the parent test sees only two
// non-groups. "$1" on "$2" swaps, "$1" on "Prefix" is refused, and "Prefix" on "$1" becomes its
// first child.
MappingDropRules::Outcome dropOutcome(const QString& draggedText, const QString& targetText,
                                      bool targetHasParent)
{
    using Outcome = MappingDropRules::Outcome;
    if (isGroup(draggedText))
        return isGroup(targetText) ? Outcome::SwapWithTarget : Outcome::Refused;
    if (isGroup(targetText))
        return Outcome::FirstChildOfTarget;
    // A target without a parent takes the node inside itself, so the drop adds no second top-level
    // node.
    return targetHasParent ? Outcome::AfterTarget : Outcome::LastChildOfTarget;
}

// Going one level down is enough, as the container has drops copy direct children only.
void colourCopy(TreeViewNode& copy)
{
    copy.clearTextColor();
    for (qsizetype i = 0; i < copy.NodeCount(); ++i) {
        TreeViewNode* child = copy.Node(i);
        if (!child)
            continue;
        child->clearTextColor();
        if (!isColour(child->Text()))
            continue;
        // A colour node with no stored colour keeps the cleared text colour.
        if (const std::optional<Color> colour = MappingNodeData::colourOf(*child))
            child->setTextColor(*colour);
    }
}

} // namespace MacroTreeRules
