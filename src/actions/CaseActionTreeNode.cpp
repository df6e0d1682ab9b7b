#include "CaseActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

#include <cstring>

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
    // Four characters at a time in a 64-bit word: a whole log line is the usual value.
    constexpr quint64 kLanes = 0x0001000100010001ULL;
    const char16_t* in = reinterpret_cast<const char16_t*>(value.constData());
    const qsizetype size = value.size();
    const qsizetype words = size / 4;
    quint64 high = 0;
    for (qsizetype w = 0; w < words; ++w) {
        quint64 word;
        std::memcpy(&word, in + w * 4, sizeof word);
        high |= word;
    }
    for (qsizetype k = words * 4; k < size; ++k)
        high |= in[k];
    if (high & (0xFF80 * kLanes)) {
        output = (value.*unicode)();
        return;
    }
    writeOutput(output, value);
    char16_t* out = reinterpret_cast<char16_t*>(output.data());
    qsizetype k = 0;
    // Every character is below 128 here, so adding below 128 to a lane never carries into the next;
    // a lane's bit 7 then tells whether it reached from, and whether it passed to.
    if (shift == 32 || shift == -32) {
        const quint64 reachesFrom = (0x80 - from) * kLanes;
        const quint64 passesTo = (0x80 - (to + 1)) * kLanes;
        for (; k + 4 <= size; k += 4) {
            quint64 word;
            std::memcpy(&word, out + k, sizeof word);
            const quint64 inRange = (word + reachesFrom) & ~(word + passesTo) & (0x80 * kLanes);
            // From one letter case to the other is bit 5, 32.
            word ^= inRange >> 2;
            std::memcpy(out + k, &word, sizeof word);
        }
    }
    const char16_t span = char16_t(to - from);
    for (; k < size; ++k) {
        const char16_t d = out[k];
        // One unsigned compare tells whether d lies in from..to.
        out[k] = char16_t(d + (char16_t(d - from) <= span ? shift : 0));
    }
}
