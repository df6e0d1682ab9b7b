#include "ReplaceActionTreeNode.h"

#include "VariableAccess.h"
#include "logfile/LineMetaData.h"

bool ReplaceActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                      VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    const QString find = VariableAccess::checkForVar(variables, record->inputBase);
    const QString replacement = VariableAccess::checkForVar(variables, record->outputBase);
    QString result = value;
    // An empty text to find would put the replacement between every two characters.
    if (!find.isEmpty())
        result.replace(find, replacement, Qt::CaseInsensitive);
    output = result;
    return true;
}
