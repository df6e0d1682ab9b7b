/*
 * Fills an ActionRegistry with a factory for each control, window and output action kind, stored
 * under a fixed slot name. Eleven factories take no argument and build a default node; the macro
 * one takes the table its node will run from. Code that wants the shared registry goes through
 * ensureRegistered, while registerAll fills whichever registry it is handed and keeps no guard of
 * its own against a second call.
 */
#include "actions/ControlActions.h"

#include "actions/AnchorWindowActionTreeNode.h"
#include "actions/ConditionalActionTreeNode.h"
#include "actions/IgnoreActionTreeNode.h"
#include "actions/LinePWindowActionTreeNode.h"
#include "actions/LineWindowActionTreeNode.h"
#include "actions/MacroActionTreeNode.h"
#include "actions/ReportActionTreeNode.h"
#include "actions/ResetActionTreeNode.h"
#include "actions/SystemCallActionTreeNode.h"
#include "actions/TableActionTreeNode.h"
#include "actions/VarAssignActionTreeNode.h"
#include "actions/XojoScriptActionTreeNode.h"
#include "model/ActionRegistry.h"

#include <mutex>

namespace {

// Kind needs a constructor without arguments, and each call of the stored factory makes a new
// node.
template <class Kind> void add(ActionRegistry& registry, const char* slot)
{
    registry.registerKind(QString::fromLatin1(slot), [] { return std::make_shared<Kind>(); });
}

} // namespace

void ControlActions::registerAll(ActionRegistry& registry)
{
    add<ConditionalActionTreeNode>(registry, "Conditional");
    add<VarAssignActionTreeNode>(registry, "VarAssign");
    add<ResetActionTreeNode>(registry, "Reset");
    add<TableActionTreeNode>(registry, "Table");
    add<ReportActionTreeNode>(registry, "Report");
    add<IgnoreActionTreeNode>(registry, "Ignore");
    add<SystemCallActionTreeNode>(registry, "SystemCall");
    add<LineWindowActionTreeNode>(registry, "LineWindow");
    add<LinePWindowActionTreeNode>(registry, "LinePWindow");
    add<AnchorWindowActionTreeNode>(registry, "AnchorWindow");
    add<XojoScriptActionTreeNode>(registry, "XojoScript");
    // The window's prototype holds its macro table.
    registry.registerKind(QStringLiteral("Macro"), [](const std::shared_ptr<MacroTable>& table) {
        return std::make_shared<MacroActionTreeNode>(table);
    });
}

void ControlActions::ensureRegistered()
{
    static std::once_flag once;
    // Threads arriving during the first call wait for it to finish; if registerAll throws, the
    // flag stays unset and the next call tries again.
    std::call_once(once, [] { registerAll(ActionRegistry::instance()); });
}
