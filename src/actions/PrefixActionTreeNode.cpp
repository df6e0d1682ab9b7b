#include "PrefixActionTreeNode.h"

#include "VariableAccess.h"
#include "logfile/LineMetaData.h"

bool PrefixActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                     VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    output = VariableAccess::checkForVar(variables, record->inputBase) + value;
    return true;
}
