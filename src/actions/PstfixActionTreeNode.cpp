/*
 * Appends the command's argument to the value; an argument that names a variable is looked up
 * first.
 */
#include "actions/PstfixActionTreeNode.h"

#include "actions/VariableAccess.h"
#include "logfile/LineMetaData.h"

bool PstfixActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                     VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    // Held by reference: a copy would change the shared text's reference count from several
    // threads.
    const QString& text = record->inputBase;
    if (VariableAccess::namesVariable(text))
        output = value + VariableAccess::checkForVar(variables, text);
    else
        writeOutput(output, value, text);
    return true;
}
