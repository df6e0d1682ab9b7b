/*
 * Fills a contextual menu according to the selected node. buildMappingMenu tests for the root
 * first, then for a kind that holds actions, then for an unknown record, and leaves the rest to
 * appendActionNodeItems. The fixed menus are constant tables that appendEntries turns into
 * actions, separators and submenus, while appendRootMenu mixes such tables with items worked out
 * from the pattern. Nothing is connected here: the caller gets a filled QMenu and a flag, and a
 * chosen item is known later by its caption.
 */
#include "analysis/mapping/MappingMenuBuilder.h"

#include "analysis/mapping/CaptureGroupCaptions.h"
#include "analysis/mapping/MappingNodeData.h"
#include "app/Pictures.h"
#include "dialogs/ArgumentDialogTable.h"
#include "platform/widgets/TreeViewNode.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

namespace {

const char* const kFormatItems[] = {"F-Color", "B-Color"};
const char* const kConvertItems[] = {"Dec2Hex", "Dec2Bin", "Hex2Dec", "Hex2Bin", "Bin2Dec", "Bin2Hex"};
const char* const kBitwiseItems[] = {"Left Shift", "Right Shift", "Bitwise And", "Bitwise Or"};
const char* const kMathItems[] = {"Equation"};
const char* const kStringItems[] = {"Prefix", "Postfix",   "Replace",  "Insert",
                                    "SubStr", "Lowercase", "Uppercase"};
const char* const kVariableItems[] = {"Var Assign", "Reset to Match", "Macro"};

// An entry without a third value becomes a plain command. The spans refer to the arrays above,
// which live as long as the program.
const MappingMenuEntry kGroupMenu[] = {
    {"Format", color_op_set, kFormatItems},
    {"-"},
    {"Convert", converter_set, kConvertItems},
    {"-"},
    {"Bitwise Operations", field_boolean_set, kBitwiseItems},
    {"Math Operations", maths_set, kMathItems},
    {"String Operations", field_text_set, kStringItems},
    {"-"},
    {"Conditional", entity_relationship_model_set},
    {"Variable Operations", field_var_set, kVariableItems},
    {"-"},
    {"Script", script_set},
    {"-"},
    {"Edit", edit_set},
    {"Delete", delete_search_set},
};

const MappingMenuEntry kLineWindowEntries[] = {
    {"Line Window", access_blocking_set},
    {"Extra Lines", access_control_set},
    {"Anchor Window", line_anchor_set},
};

const MappingMenuEntry kRunWideEntries[] = {
    {"Table", table_set},
    {"Report", insert_table_set},
    {"System Call", terminal_set},
    {"Ignore Map Errors", flash_off_set},
    {"-"},
};

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The reset node offers "Edit" too, although it has nothing to edit: choosing it changes nothing.
const QLatin1String kResetKeyword("rst");

bool offersEdit(const ArgumentDialogKind& kind)
{
    return kind.editable || QLatin1String(kind.keyword) == kResetKeyword;
}

} // namespace

std::span<const MappingMenuEntry> MappingMenuBuilder::groupMenuEntries()
{
    return kGroupMenu;
}

QIcon MappingMenuBuilder::menuIcon(const QPixmap& picture)
{
    QPixmap icon(kIconSize, kIconSize);
    // A new QPixmap has undefined content, so without the fill a picture smaller than 32 x 32
    // would leave rubbish around it.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawPixmap(0, 0, picture);
    // Painting has to end before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(icon);
}

void MappingMenuBuilder::appendEntries(QMenu& menu, std::span<const MappingMenuEntry> entries, bool withIcons)
{
    for (const MappingMenuEntry& entry : entries) {
        const QString caption = QString::fromUtf8(entry.caption);
        if (caption == kSeparator) {
            menu.addSeparator();
            continue;
        }
        // The picture function is called only now, while a menu is built: the constant tables hold
        // bare function pointers, since a QPixmap needs a running application.
        const QIcon icon = withIcons && entry.picture ? menuIcon(entry.picture()) : QIcon();
        if (entry.items.empty()) {
            menu.addAction(icon, caption);
            continue;
        }
        QMenu* submenu = menu.addMenu(icon, caption);
        for (const char* item : entry.items)
            submenu->addAction(QString::fromUtf8(item));
    }
}

void MappingMenuBuilder::appendActionNodeItems(QMenu& menu, const QString& nodeText,
                                               const KindFilter& offered)
{
    const ArgumentDialogKind* kind = actionKindForNodeText(nodeText);
    // An empty filter tests false and lets the kind through; calling it without that test would
    // throw std::bad_function_call.
    if (!kind || (offered && !offered(*kind)))
        return;
    if (offersEdit(*kind))
        menu.addAction(kEditItem);
    menu.addAction(kDeleteItem);
}

bool MappingMenuBuilder::appendRootMenu(QMenu& menu, const RootMenuState& state)
{
    // A pattern without groups leaves two separators in a row, and both are shown.
    menu.setSeparatorsCollapsible(false);
    menu.addAction(menuIcon(capture_all_set()), CaptureGroupCaptions::kWholeMatch);
    menu.addSeparator();
    // For the pattern "(a)(b)" the captions are "$1 - (a)" and "$2 - (b)". A pattern that does not
    // compile gives none, just like one without groups.
    const QStringList groups = CaptureGroupCaptions::forPattern(state.patternText);
    if (!groups.isEmpty()) {
        // One picture for all the group items.
        const QIcon groupIcon = menuIcon(capture_grp_set());
        for (const QString& caption : groups)
            menu.addAction(groupIcon, caption);
    }
    menu.addSeparator();
    if (!state.analysisNodeSelected) {
        // Also takes back the whole-match and group items added above, so the menu is empty
        // whenever the result is false.
        menu.clear();
        return false;
    }
    if (state.searchesTheFile)
        appendEntries(menu, kLineWindowEntries, true);
    appendEntries(menu, kRunWideEntries, true);
    QAction* undo = menu.addAction(menuIcon(arrow_left_set()), kUndoItem);
    // Without a state to go back to the item stays visible but greyed out.
    undo->setEnabled(state.canUndo);
    return true;
}

bool MappingMenuBuilder::buildMappingMenu(QMenu& menu, const TreeViewNode* selected,
                                          const RootMenuState& state)
{
    if (!selected)
        return true;
    const QString text = selected->Text();
    if (sameText(text, kRootText))
        return appendRootMenu(menu, state);
    const ArgumentDialogKind* kind = actionKindForNodeText(text);
    if (kind && kind->holdsActions) {
        appendEntries(menu, kGroupMenu, true);
        return true;
    }
    // Told by the node's data, not its text, and asked before the ordinary items: otherwise a text
    // that happens to match an editable kind would bring "Edit".
    if (MappingNodeData::holdsUnknownRecord(*selected)) {
        menu.addAction(kDeleteItem);
        return true;
    }
    appendActionNodeItems(menu, text);
    return true;
}
