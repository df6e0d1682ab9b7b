#include "actions/BitwiseActionTreeNode.h"

#include "actions/NumberText.h"
#include "actions/VariableAccess.h"
#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

namespace {

// The radix a base code names ("d", "h", "b", letter case ignored), or 0 for any other code.
int radixOf(const QString& base)
{
    if (base.size() != 1)
        return 0;
    switch (base[0].unicode() | 0x20) {
    case 'd':
        return 10;
    case 'h':
        return 16;
    case 'b':
        return 2;
    default:
        return 0;
    }
}

} // namespace

quint64 BitwiseActionTreeNode::readByBase(const QString& value, const QString& base)
{
    const int radix = radixOf(base);
    return radix ? NumberText::parseUnsigned(value, radix) : 0;
}

bool BitwiseActionTreeNode::writeByBase(quint64 result, const QString& base, qint64 width, QString& output)
{
    const int radix = radixOf(base);
    if (!radix)
        return false;
    // Decimal output has no minimum width.
    output = NumberText::formatUnsigned(result, radix, radix == 10 ? -1 : width);
    return true;
}

bool BitwiseActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                      VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    try {
        const auto& record = descriptorOf(command);
        const quint64 number = readByBase(value, record->inputBase);
        // A literal count or mask is read once for the record; a variable is looked up each time.
        const OperationDescriptor::Prepared& form = record->prepared();
        const quint64 operand = variables && form.amountDigits
                                    ? *form.amountDigits
                                    : VariableAccess::getAsUInt64(variables, record->amount);
        // As writeByBase, into output's own buffer.
        if (const int radix = radixOf(record->outputBase)) {
            char16_t digits[NumberText::kMaxWidth];
            writeOutput(output,
                        NumberText::formatUnsigned(combine(number, operand), radix,
                                                   radix == 10 ? -1 : record->truncationSize, digits));
        }
    } catch (RuntimeException& e) {
        e.setMessage(e.message() + errorPhrase() + value);
        throw;
    }
    return true;
}
