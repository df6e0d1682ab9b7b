#include "actions/VarAssignActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"
#include "vars/VariableTable.h"

bool VarAssignActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                        VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    if (!variables)
        throw NilObjectException(QStringLiteral("No variable table to assign ") + record->inputBase);
    variables->setMappingValue(record->inputBase, value);
    writeOutput(output, value);
    return true;
}
