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

namespace {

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

const ArgumentDialogKind kKinds[] = {
    {"$", openCaptureGroup},
    {"lsft", openOn<ShiftOperationInputWindow>},
    {"rsft", openOn<ShiftOperationInputWindow>},
    {"and", openOn<AndOperationInputWindow>},
    {"or", openOn<OrOperationInputWindow>},
    {"matheq", openOn<MathOperationInputWindow>},
    {"if", openConditional},
    {"prfx", openOn<PrefixStrOperationInputWindow>},
    {"pofx", openOn<PstfixStrOperationInputWindow>},
    {"repl", openOn<ReplaceStrOperationInputWindow>},
    {"ins", openOn<InsertStrOperationInputWindow>},
    {"sub", openOn<SubStrOperationInputWindow>},
    {"var", openOn<VarAssignOperationInputWindow>},
    {"table", openOn<TableOperationInputWindow>},
    {"report", openOn<reportOperationInputWindow>},
    {"sysc", openOn<SysCallWindowOperationInputWindow>},
    {"linew", openOn<LineWindowOperationInputWindow>},
    {"linep", openOn<LinePWindowOperationInputWindow>},
    {"anchw", openOn<AnchorWindowOperationInputWindow>},
    {"macro", openMacro},
};

} // namespace

std::span<const ArgumentDialogKind> argumentDialogKinds()
{
    return kKinds;
}

const ArgumentDialogKind* argumentDialogKindFor(QStringView nodeText)
{
    for (const ArgumentDialogKind& kind : kKinds)
        if (nodeText.startsWith(QLatin1String(kind.keyword), Qt::CaseInsensitive))
            return &kind;
    return nullptr;
}
