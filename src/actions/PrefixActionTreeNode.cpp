#include "actions/PrefixActionTreeNode.h"

#include "actions/VariableAccess.h"
#include "logfile/LineMetaData.h"

bool PrefixActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                     VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    // Built from the argument's characters, not from a copy of it: a copy would count on the record's
    // shared text from every thread that executes commands at once.
    const QString& text = record->inputBase;
    if (VariableAccess::namesVariable(text))
        output = VariableAccess::checkForVar(variables, text) + value;
    else
        writeOutput(output, text, value);
    return true;
}
