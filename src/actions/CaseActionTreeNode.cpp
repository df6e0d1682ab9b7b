#include "CaseActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

void CaseActionTreeNode::setValueFromString(const QString& text)
{
    ValueActionTreeNode::setValueFromString(text);
    if (descriptor && descriptor->isDefault())
        descriptor.reset();
}

bool CaseActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                   VariableTable*, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    // No record is needed, but a value of another type is still a wrong command.
    if (command.value.isValid() && command.value.metaType() != QMetaType::fromType<std::shared_ptr<OperationDescriptor>>())
        throw IllegalCastException(QStringLiteral("The value of the %1 command is not an argument record").arg(command.cmd));
    output = convert(value);
    return true;
}
