#include "BitwiseActionTreeNode.h"

#include "NumberText.h"
#include "VariableAccess.h"
#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

quint64 BitwiseActionTreeNode::readByBase(const QString& value, const QString& base)
{
    const QString code = base.toLower();
    if (code == QLatin1String("d"))
        return NumberText::parseUnsigned(value, 10);
    if (code == QLatin1String("h"))
        return NumberText::parseUnsigned(value, 16);
    if (code == QLatin1String("b"))
        return NumberText::parseUnsigned(value, 2);
    return 0;
}

bool BitwiseActionTreeNode::writeByBase(quint64 result, const QString& base, qint64 width, QString& output)
{
    const QString code = base.toLower();
    if (code == QLatin1String("d"))
        output = QString::number(result);
    else if (code == QLatin1String("h"))
        output = NumberText::formatUnsigned(result, 16, width);
    else if (code == QLatin1String("b"))
        output = NumberText::formatUnsigned(result, 2, width);
    else
        return false;
    return true;
}

bool BitwiseActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                      VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    try {
        const auto record = descriptorOf(command);
        const quint64 number = readByBase(value, record->inputBase);
        const quint64 operand = VariableAccess::getAsUInt64(variables, record->amount);
        QString text;
        if (writeByBase(combine(number, operand), record->outputBase, record->truncationSize, text))
            output = text;
    } catch (RuntimeException& e) {
        e.setMessage(e.message() + errorPhrase() + value);
        throw;
    }
    return true;
}
