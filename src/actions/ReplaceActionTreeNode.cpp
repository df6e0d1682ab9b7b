#include "actions/ReplaceActionTreeNode.h"

#include "actions/VariableAccess.h"
#include "logfile/LineMetaData.h"

bool ReplaceActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                      VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    QString lookedFind;
    QString lookedReplacement;
    const QString& find = VariableAccess::resolve(variables, record->inputBase, lookedFind);
    const QString& replacement = VariableAccess::resolve(variables, record->outputBase, lookedReplacement);
    QString result = value;
    // An empty text to find would put the replacement between every two characters.
    if (!find.isEmpty())
        result.replace(find, replacement, Qt::CaseInsensitive);
    output = result;
    return true;
}
