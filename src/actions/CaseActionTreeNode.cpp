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
    output = convert(value);
    return true;
}

QString CaseActionTreeNode::asciiOr(const QString& value, char16_t from, char16_t to, int shift,
                                    QString (QString::*unicode)() const&)
{
    for (QChar c : value)
        if (c.unicode() >= 128)
            return (value.*unicode)();
    QString out = value;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c >= from && c <= to) {
            // Only now does the copy detach; a text already in the kind's case stays shared.
            QChar* data = out.data();
            for (qsizetype k = i; k < value.size(); ++k) {
                const char16_t d = data[k].unicode();
                if (d >= from && d <= to)
                    data[k] = QChar(char16_t(d + shift));
            }
            break;
        }
    }
    return out;
}
