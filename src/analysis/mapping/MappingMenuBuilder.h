#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <functional>
#include <span>

class QMenu;
class TreeViewNode;
struct ArgumentDialogKind;

// One entry of a tree's contextual menu: a command, a separator ("-"), or a submenu of commands.
struct MappingMenuEntry
{
    const char* caption;
    // The entry's resource picture; none draws no icon.
    QPixmap (*picture)() = nullptr;
    // The commands of a submenu, top to bottom; empty for a command.
    std::span<const char* const> items = {};
};

// Builds the contextual menus of the mapping tree, and the pieces the macro tree builds its own
// menus from. Captions are the keys of the command handler, so they are exact; an entry's icon is
// its resource picture drawn unscaled into a 32 x 32 picture from the top-left corner.
class MappingMenuBuilder
{
public:
    static constexpr int kIconSize = 32;
    static inline const QString kEditItem = QStringLiteral("Edit");
    static inline const QString kDeleteItem = QStringLiteral("Delete");
    static inline const QString kUndoItem = QStringLiteral("Undo");
    static inline const QString kSeparator = QStringLiteral("-");
    static inline const QString kRootText = QStringLiteral("Mappings");

    // What the root menu of a mapping tree depends on outside the tree.
    struct RootMenuState
    {
        // The search pattern as typed, applied or not.
        QString patternText;
        // Whether the analysis tree has a selected search; without one no root menu is shown.
        bool analysisNodeSelected = false;
        // Whether that search searches the file itself (it stands right under "Root File"): only
        // those take line windows.
        bool searchesTheFile = false;
        // Whether the history holds a state to go back to.
        bool canUndo = false;
    };

    // Which kinds a menu offers on an action node; every kind when empty.
    using KindFilter = std::function<bool(const ArgumentDialogKind& kind)>;

    // The menu of a node that holds actions (a capture group, a condition).
    static std::span<const MappingMenuEntry> groupMenuEntries();
    static void appendEntries(QMenu& menu, std::span<const MappingMenuEntry> entries, bool withIcons);
    // An action or colour node's items: "Edit" when its kind takes an edit, and on the reset node,
    // then "Delete", both without icons; nothing for a text of no kind (or of a kind the filter
    // leaves out).
    static void appendActionNodeItems(QMenu& menu, const QString& nodeText, const KindFilter& offered = {});
    // The root's menu; false (and an empty menu) when none is to be shown.
    static bool appendRootMenu(QMenu& menu, const RootMenuState& state);
    // The mapping tree's whole menu for its selected node: the root menu, the menu of a node that
    // holds actions, or an action node's items, chosen by the node's text alone. True when the menu
    // is to be shown (an empty menu shows nothing).
    static bool buildMappingMenu(QMenu& menu, const TreeViewNode* selected, const RootMenuState& state);

    static QIcon menuIcon(const QPixmap& picture);
};
