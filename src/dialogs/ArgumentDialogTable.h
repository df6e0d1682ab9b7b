#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <span>

class MacroTable;

// What opening an argument dialog may need besides the record.
struct ArgumentDialogContext
{
    // The analysis window's macros, offered by the macro dialog.
    std::shared_ptr<MacroTable> macroTable;
    // The search pattern as typed, whose groups the capture-group dialog offers.
    QString patternText;
};

using ArgumentDialogOpener = std::unique_ptr<ArgumentDialog> (*)(std::shared_ptr<OperationDescriptor> record,
                                                                 const ArgumentDialogContext& context);
// Shows a dialog that is not built on the argument-dialog frame (the script editor) on the record
// and returns whether the user confirmed it.
using ArgumentDialogRunner = bool (*)(const std::shared_ptr<OperationDescriptor>& record,
                                      const ArgumentDialogContext& context);

// How a node of a kind reads in a tree.
enum class NodeForm {
    CaptureGroup, // the menu caption itself, such as "$1 - (\d+)"; no data
    Colour,       // "F-Color" or "B-Color", with the colour as data
    Keyword,      // the bare keyword, such as "d2h"; no data
    Arguments,    // keyword + "(" + the record's text form + ")", with the record as data
    ScriptName,   // "script(" + the record's amount (the script's name) + ")", with the record as data
};

// Where a new node goes.
enum class NodePlacement {
    UnderSelected, // last child of the selected node
    UnderFirstRoot // last child of the tree's first top-level node ("Mappings")
};

// How a node text is told to be of a kind (letter case ignored either way).
enum class NodeMatch {
    Prefix,   // the text begins with the keyword
    WholeText // the text is the keyword
};

// One action kind of the mapping and macro trees: the menu item that adds it, the keyword its
// node texts are recognised by, how its node reads and where it goes, whether and how it is
// edited, and its argument dialog. The menus, the add and the edit commands all read this table,
// so no kind is wired twice.
struct ArgumentDialogKind
{
    const char* keyword;
    // The kind's dialog on the argument-dialog frame, or none.
    ArgumentDialogOpener open = nullptr;
    // The menu caption that adds the kind ("$" stands for every capture-group item), or none.
    const char* caption = nullptr;
    NodeForm form = NodeForm::Arguments;
    NodePlacement placement = NodePlacement::UnderSelected;
    NodeMatch match = NodeMatch::Prefix;
    // Whether "Edit" is offered on its nodes.
    bool editable = true;
    // Whether actions hang below its nodes (capture groups, conditions): their menu adds actions.
    bool holdsActions = false;
    // A dialog off the frame, shown instead of open.
    ArgumentDialogRunner run = nullptr;
    // Written into the record of a new node, which then needs no dialog ("Ignore Map Errors").
    const char* presetAmount = nullptr;
    // Colour kinds: what the picker asks, and the colour it starts at for a new node (0xRRGGBB).
    const char* colourPrompt = nullptr;
    std::uint32_t presetColour = 0;
    // Whether a new record gets the window's variables, whose names its dialog checks against.
    bool checksVariableNames = false;
    // Whether Edit opens the dialog on a new, empty record instead of the node's own.
    bool editsNewRecord = false;
    // Whether adding it leaves the mapping tree's Apply button and history as they were.
    bool quietAdd = false;
};

// Every kind of the trees, kinds with an argument dialog on the frame first (the order in which
// an edit tests a node's text against their keywords), then the others.
std::span<const ArgumentDialogKind> actionKinds();

// The kinds with an argument dialog on the frame, in the order an edit tests a node's text against
// the keywords; "$" stands for the capture-group nodes.
std::span<const ArgumentDialogKind> argumentDialogKinds();

// The kind with a dialog on the frame whose keyword the node text begins with (letter case
// ignored), or nullptr.
const ArgumentDialogKind* argumentDialogKindFor(QStringView nodeText);

// The kind a node of that text belongs to, by each kind's own match, or nullptr.
const ArgumentDialogKind* actionKindForNodeText(QStringView nodeText);
// The kind a menu item of that caption adds (letter case ignored; any caption beginning with "$"
// adds a capture group), or nullptr.
const ArgumentDialogKind* actionKindForCaption(QStringView caption);

// Shows the kind's dialog on the record and returns whether the user confirmed it; a kind without
// a dialog is confirmed at once.
bool showArgumentDialog(const ArgumentDialogKind& kind, const std::shared_ptr<OperationDescriptor>& record,
                        const ArgumentDialogContext& context);

// The text of a node of the kind whose data is record (ignored by the forms without a record).
QString nodeTextFor(const ArgumentDialogKind& kind, const OperationDescriptor& record);
