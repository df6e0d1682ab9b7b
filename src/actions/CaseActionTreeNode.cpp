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
    const char16_t* in = reinterpret_cast<const char16_t*>(value.constData());
    const qsizetype size = value.size();
    char16_t high = 0;
    for (qsizetype k = 0; k < size; ++k)
        high |= in[k];
    if (high >= 128) {
        output = (value.*unicode)();
        return;
    }
    writeOutput(output, value);
    char16_t* out = reinterpret_cast<char16_t*>(output.data());
    const char16_t span = char16_t(to - from);
    for (qsizetype k = 0; k < size; ++k) {
        const char16_t d = out[k];
        // One unsigned compare tells whether d lies in from..to.
        out[k] = char16_t(d + (char16_t(d - from) <= span ? shift : 0));
    }
}
