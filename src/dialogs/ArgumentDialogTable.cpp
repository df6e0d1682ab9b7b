/*
 * Holds one table of action kinds and answers questions from it: which kind a node text or menu
 * caption means, how its arguments are edited, and what text its node gets. A lookup returns a
 * pointer into the table, which showArgumentDialog and nodeTextFor then take along with the
 * record. The order of the table carries meaning: the capture group stands first, the kinds with a
 * frame dialog follow without a gap, and the first match wins.
 */
#include "dialogs/ArgumentDialogTable.h"

#include "dialogs/AnchorWindowOperationInputWindow.h"
#include "dialogs/AndOperationInputWindow.h"
#include "dialogs/ConditionalOperationInputWindow.h"
#include "dialogs/EditMappingArgInputWindow.h"
#include "dialogs/InsertStrOperationInputWindow.h"
#include "dialogs/LinePWindowOperationInputWindow.h"
#include "dialogs/LineWindowOperationInputWindow.h"
#include "dialogs/MacroOperationInputWindow.h"
#include "dialogs/MathOperationInputWindow.h"
#include "dialogs/OrOperationInputWindow.h"
#include "dialogs/PrefixStrOperationInputWindow.h"
#include "dialogs/PstfixStrOperationInputWindow.h"
#include "dialogs/ReplaceStrOperationInputWindow.h"
#include "dialogs/ShiftOperationInputWindow.h"
#include "dialogs/SubStrOperationInputWindow.h"
#include "dialogs/SysCallWindowOperationInputWindow.h"
#include "dialogs/TableOperationInputWindow.h"
#include "dialogs/VarAssignOperationInputWindow.h"
#include "dialogs/reportOperationInputWindow.h"
#include "scripteditor/XojoScriptOperationInputWindow.h"

namespace {

// Gives every dialog that needs only the record the same signature, so that the table can hold a
// plain function pointer; the context is ignored.
template <typename Dialog>
std::unique_ptr<ArgumentDialog> openOn(std::shared_ptr<OperationDescriptor> record,
                                       const ArgumentDialogContext&)
{
    return std::make_unique<Dialog>(std::move(record));
}

std::unique_ptr<ArgumentDialog> openConditional(std::shared_ptr<OperationDescriptor> record,
                                                const ArgumentDialogContext&)
{
    auto dialog = std::make_unique<ConditionalOperationInputWindow>(std::move(record));
    // Set after construction but before the dialog is shown, as showArgumentDialog calls ShowModal
    // only once this function has returned.
    dialog->argumentName = QStringLiteral("match argument");
    return dialog;
}

std::unique_ptr<ArgumentDialog> openMacro(std::shared_ptr<OperationDescriptor> record,
                                          const ArgumentDialogContext& context)
{
    return std::make_unique<MacroOperationInputWindow>(std::move(record), context.macroTable);
}

std::unique_ptr<ArgumentDialog> openCaptureGroup(std::shared_ptr<OperationDescriptor> record,
                                                 const ArgumentDialogContext& context)
{
    return std::make_unique<EditMappingArgInputWindow>(std::move(record), context.patternText);
}

bool runScriptEditor(const std::shared_ptr<OperationDescriptor>& record, const ArgumentDialogContext&)
{
    // Required by the call but not passed on; nodeTextFor builds the node's text from the record.
    QString nodeText;
    return XojoScriptOperationInputWindow::editScriptAction(record, nodeText);
}

// Written as red, green and blue with one byte each, so yellow is full red plus full green.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kYellow = 0xFFFF00;

// Node texts are matched from the top, mostly by prefix, so no keyword may begin with one that
// stands above it: a new "order" below "or" would never be found, because "or" already matches its
// text. The "$" row has to stay at index 0, where actionKindForCaption takes it without searching.
// Fields left out of a row keep their defaults.
constexpr ArgumentDialogKind kKinds[] = {
    // Kinds with a dialog on the frame, in the order an edit tests them.
    {.keyword = "$",
     .open = openCaptureGroup,
     .caption = "$",
     .form = NodeForm::CaptureGroup,
     .holdsActions = true},
    {.keyword = "lsft", .open = openOn<ShiftOperationInputWindow>, .caption = "Left Shift"},
    {.keyword = "rsft", .open = openOn<ShiftOperationInputWindow>, .caption = "Right Shift"},
    {.keyword = "and", .open = openOn<AndOperationInputWindow>, .caption = "Bitwise And"},
    {.keyword = "or", .open = openOn<OrOperationInputWindow>, .caption = "Bitwise Or"},
    {.keyword = "matheq", .open = openOn<MathOperationInputWindow>, .caption = "Equation"},
    {.keyword = "if",
     .open = openConditional,
     .caption = "Conditional",
     .holdsActions = true,
     .editsNewRecord = true},
    {.keyword = "prfx", .open = openOn<PrefixStrOperationInputWindow>, .caption = "Prefix"},
    {.keyword = "pofx", .open = openOn<PstfixStrOperationInputWindow>, .caption = "Postfix"},
    {.keyword = "repl", .open = openOn<ReplaceStrOperationInputWindow>, .caption = "Replace"},
    {.keyword = "ins", .open = openOn<InsertStrOperationInputWindow>, .caption = "Insert"},
    {.keyword = "sub", .open = openOn<SubStrOperationInputWindow>, .caption = "SubStr"},
    {.keyword = "var",
     .open = openOn<VarAssignOperationInputWindow>,
     .caption = "Var Assign",
     .checksVariableNames = true},
    {.keyword = "table",
     .open = openOn<TableOperationInputWindow>,
     .caption = "Table",
     .placement = NodePlacement::UnderFirstRoot},
    {.keyword = "report",
     .open = openOn<reportOperationInputWindow>,
     .caption = "Report",
     .placement = NodePlacement::UnderFirstRoot},
    {.keyword = "sysc",
     .open = openOn<SysCallWindowOperationInputWindow>,
     .caption = "System Call",
     .placement = NodePlacement::UnderFirstRoot},
    {.keyword = "linew",
     .open = openOn<LineWindowOperationInputWindow>,
     .caption = "Line Window",
     .placement = NodePlacement::UnderFirstRoot},
    {.keyword = "linep",
     .open = openOn<LinePWindowOperationInputWindow>,
     .caption = "Extra Lines",
     .placement = NodePlacement::UnderFirstRoot},
    {.keyword = "anchw",
     .open = openOn<AnchorWindowOperationInputWindow>,
     .caption = "Anchor Window",
     .placement = NodePlacement::UnderFirstRoot},
    {.keyword = "macro", .open = openMacro, .caption = "Macro"},
    // The script editor is a window of its own.
    {.keyword = "script", .caption = "Script", .form = NodeForm::ScriptName, .run = runScriptEditor},
    // Colours come from the colour picker.
    {.keyword = "F-Color",
     .caption = "F-Color",
     .form = NodeForm::Colour,
     .match = NodeMatch::WholeText,
     .colourPrompt = "Select a Foreground Color for group",
     .presetColour = kRed},
    {.keyword = "B-Color",
     .caption = "B-Color",
     .form = NodeForm::Colour,
     .match = NodeMatch::WholeText,
     .colourPrompt = "Select a Background Color for group",
     .presetColour = kYellow},
    // Kinds without arguments.
    {.keyword = "d2h",
     .caption = "Dec2Hex",
     .form = NodeForm::Keyword,
     .match = NodeMatch::WholeText,
     .editable = false},
    {.keyword = "d2b",
     .caption = "Dec2Bin",
     .form = NodeForm::Keyword,
     .match = NodeMatch::WholeText,
     .editable = false},
    {.keyword = "h2d",
     .caption = "Hex2Dec",
     .form = NodeForm::Keyword,
     .match = NodeMatch::WholeText,
     .editable = false},
    {.keyword = "h2b",
     .caption = "Hex2Bin",
     .form = NodeForm::Keyword,
     .match = NodeMatch::WholeText,
     .editable = false},
    {.keyword = "b2d",
     .caption = "Bin2Dec",
     .form = NodeForm::Keyword,
     .match = NodeMatch::WholeText,
     .editable = false},
    {.keyword = "b2h",
     .caption = "Bin2Hex",
     .form = NodeForm::Keyword,
     .match = NodeMatch::WholeText,
     .editable = false},
    {.keyword = "low", .caption = "Lowercase", .form = NodeForm::Keyword, .editable = false},
    {.keyword = "upp", .caption = "Uppercase", .form = NodeForm::Keyword, .editable = false},
    {.keyword = "rst", .caption = "Reset to Match", .form = NodeForm::Keyword, .editable = false},
    {.keyword = "ignore",
     .caption = "Ignore Map Errors",
     .placement = NodePlacement::UnderFirstRoot,
     .editable = false,
     .presetAmount = "errors",
     .quietAdd = true},
};

// The kinds with a dialog on the frame stand first.
constexpr std::size_t countFrameDialogKinds()
{
    // Stops at the first row without an open function. In this table that is "script" at index 20,
    // so the count is 20.
    std::size_t count = 0;
    while (count < std::size(kKinds) && kKinds[count].open)
        ++count;
    return count;
}
constexpr std::size_t kFrameDialogKinds = countFrameDialogKinds();

// Guards the assumption behind the count: a dialog row added below "script" would be left out of
// argumentDialogKinds(), so it stops the build instead.
constexpr bool noFrameDialogAfterTheFirstKinds()
{
    for (std::size_t i = kFrameDialogKinds; i < std::size(kKinds); ++i)
        if (kKinds[i].open)
            return false;
    return true;
}
static_assert(noFrameDialogAfterTheFirstKinds(), "kinds with a dialog on the frame stand first");

// Ignores case either way. A prefix kind accepts whatever follows, so "OR(5)" matches "or"; a
// whole-text kind accepts "D2H" but not "d2h(5)".
bool matches(const ArgumentDialogKind& kind, QStringView text)
{
    const QLatin1String keyword(kind.keyword);
    return kind.match == NodeMatch::WholeText ? text.compare(keyword, Qt::CaseInsensitive) == 0
                                              : text.startsWith(keyword, Qt::CaseInsensitive);
}

} // namespace

// The span views a constant array that lives as long as the program, so callers may keep pointers
// to its rows and must not free them.
std::span<const ArgumentDialogKind> actionKinds()
{
    return kKinds;
}

std::span<const ArgumentDialogKind> argumentDialogKinds()
{
    return std::span<const ArgumentDialogKind>(kKinds).first(kFrameDialogKinds);
}

// Searches only the kinds with a frame dialog and tests prefixes without looking at the match
// field. A text such as "script(tidy)" or "F-Color" therefore gives null here, though
// actionKindForNodeText knows both.
const ArgumentDialogKind* argumentDialogKindFor(QStringView nodeText)
{
    for (const ArgumentDialogKind& kind : argumentDialogKinds())
        if (nodeText.startsWith(QLatin1String(kind.keyword), Qt::CaseInsensitive))
            return &kind;
    return nullptr;
}

// Searches the whole table and respects each row's match rule. Null means that no keyword fits,
// which is also the result for an empty text.
const ArgumentDialogKind* actionKindForNodeText(QStringView nodeText)
{
    for (const ArgumentDialogKind& kind : kKinds)
        if (matches(kind, nodeText))
            return &kind;
    return nullptr;
}

const ArgumentDialogKind* actionKindForCaption(QStringView caption)
{
    // A capture group's caption may carry more than its sign: "$3" would fail the full comparison
    // below, where the row's caption is just "$". All other captions have to match in full, apart
    // from case.
    if (caption.startsWith(QLatin1Char('$')))
        return &kKinds[0];
    for (const ArgumentDialogKind& kind : kKinds)
        if (kind.caption && caption.compare(QLatin1String(kind.caption), Qt::CaseInsensitive) == 0)
            return &kind;
    return nullptr;
}

bool showArgumentDialog(const ArgumentDialogKind& kind, const std::shared_ptr<OperationDescriptor>& record,
                        const ArgumentDialogContext& context)
{
    // Tested first, because such a kind brings its own window and its result stands as the answer.
    if (kind.run)
        return kind.run(record, context);
    // Nothing to show counts as accepted. Colour kinds come this way too, so true does not mean
    // that a colour was picked; the caller has to see to that.
    if (!kind.open)
        return true;
    // The dialog lives only for this call. What the user accepted survives in the shared record,
    // which the dialog edits in place.
    std::unique_ptr<ArgumentDialog> dialog = kind.open(record, context);
    return dialog && dialog->ShowModal();
}

// The inverse of the node text lookup: apart from capture groups, the result starts with the
// keyword by which the kind is found again. A record whose getAsString() gives "abc" becomes
// "prfx(abc)".
QString nodeTextFor(const ArgumentDialogKind& kind, const OperationDescriptor& record)
{
    const QString keyword = QLatin1String(kind.keyword);
    switch (kind.form) {
    case NodeForm::Arguments:
        return keyword + QLatin1Char('(') + record.getAsString() + QLatin1Char(')');
    case NodeForm::ScriptName:
        return keyword + QLatin1Char('(') + record.getAmount() + QLatin1Char(')');
    case NodeForm::CaptureGroup:
        // No keyword is added, so the amount itself has to begin with "$" for the node to be
        // recognised later.
        return record.getAmount();
    // The text is the bare keyword, as whole-text matching requires; a colour therefore cannot be
    // read back from it.
    case NodeForm::Colour:
    case NodeForm::Keyword:
        break;
    }
    return keyword;
}
