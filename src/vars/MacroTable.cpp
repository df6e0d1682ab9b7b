#include "vars/MacroTable.h"

#include "platform/Exceptions.h"

void MacroTable::storeMacro(const std::shared_ptr<macroNode>& macro)
{
    if (!macro)
        throw NilObjectException(QStringLiteral("MacroTable::storeMacro -- no macro"));
    macros.setValue(macro->name, macro);
}

std::shared_ptr<macroNode> MacroTable::makeMacro(const QString& name, std::shared_ptr<ActionTreeNode> tree)
{
    auto macro = std::make_shared<macroNode>();
    macro->name = name;
    macro->node = std::move(tree);
    return macro;
}
