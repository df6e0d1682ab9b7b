#include "CaseActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

void CaseActionTreeNode::setValueFromString(const QString& text)
{
    ValueActionTreeNode::setValueFromString(text);
    if (descriptor && descriptor->isDefault())
        setDescriptor(nullptr);
}

bool CaseActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                   VariableTable*, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    // No record is needed, but a value of another type is still a wrong command.
    if (command.value.isValid() &&
        command.value.metaType() != QMetaType::fromType<std::shared_ptr<OperationDescriptor>>())
        throw IllegalCastException(
            QStringLiteral("The value of the %1 command is not an argument record").arg(command.cmd));
    convert(value, output);
    return true;
}

void CaseActionTreeNode::asciiOr(const QString& value, char16_t from, char16_t to, int shift,
                                 QString (QString::*unicode)() const&, QString& output)
{
    for (QChar c : value)
        if (c.unicode() >= 128) {
            output = (value.*unicode)();
            return;
        }
    writeOutput(output, value);
    QChar* data = output.data();
    for (qsizetype k = 0; k < output.size(); ++k) {
        const char16_t d = data[k].unicode();
        if (d >= from && d <= to)
            data[k] = QChar(char16_t(d + shift));
    }
}
