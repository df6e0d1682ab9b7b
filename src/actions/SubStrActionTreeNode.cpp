/*
 * Cuts count characters out of the value, skipping start characters from its left or right end.
 * Offsets are counted in CharacterIndex characters and become QString positions only for the cut
 * itself.
 */
#include "actions/SubStrActionTreeNode.h"

#include "actions/CharacterIndex.h"
#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

bool SubStrActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                     VariableTable*, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    const qint64 start = OperationDescriptor::parseInt64(record->amount);
    const qint64 count = OperationDescriptor::parseInt64(record->inputBase);
    const bool left = record->outputBase.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0;
    const bool right = record->outputBase.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0;
    // Output is still untouched here, unlike in the out-of-range case below.
    if (!left && !right)
        return false;
    if (start < 0 || count < 0)
        throw InvalidArgumentException(
            QStringLiteral("SubStr needs a start and a count of 0 or more, not %1 and %2")
                .arg(start)
                .arg(count));
    const CharacterIndex characters(value);
    const qint64 length = characters.size();
    // Compared without forming start + count, which could leave the 64-bit range.
    if (start > length || count > length - start) {
        // The whole value goes out although the answer is false.
        output = value;
        return false;
    }
    // With 10 characters, start 2 and count 3, Left takes characters 2 to 4 and Right takes 5 to
    // 7, leaving the last two out.
    const qint64 from = left ? start : length - start - count;
    const qsizetype begin = characters.position(from);
    output = value.mid(begin, characters.position(from + count) - begin);
    return true;
}
