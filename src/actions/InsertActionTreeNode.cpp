#include "actions/InsertActionTreeNode.h"

#include "actions/CharacterIndex.h"
#include "actions/VariableAccess.h"
#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

bool InsertActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                     VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    QString looked;
    const QString& insert = VariableAccess::resolve(variables, record->inputBase, looked);
    const qint64 n = OperationDescriptor::parseInt64(record->amount);
    const QString& base = record->outputBase;
    static constexpr QStringView kLeft = u"Left";
    static constexpr QStringView kRight = u"Right";
    const bool left = sameTextNoCase(base, kLeft);
    const bool right = sameTextNoCase(base, kRight);
    if (!left && !right)
        return false;
    const QStringView text = value;
    const CharacterIndex characters(text);
    const qint64 length = characters.size();
    if (length == 0) {
        output = QString();
        return true;
    }
    if (n < 1)
        throw InvalidArgumentException(
            QStringLiteral("Insert needs a group length of 1 or more, not %1").arg(record->amount));
    // Written in place into output's own buffer, whose length is known from the start; the value
    // is read through a view, as it may be the output itself.
    QString held;
    QChar* out = outputRoom(output, text.size() + (length - 1) / n * insert.size(), held, text, insert);
    const auto add = [&out](QStringView part) { out = copyChars(part, out); };
    if (left) {
        qint64 p = 0;
        while (p + n < length) {
            add(characters.mid(p, n));
            add(insert);
            p += n;
        }
        add(characters.mid(p, length - p));
    } else {
        // Groups counted from the end: the first group holds the remaining 1 to n characters.
        qint64 head = length % n;
        if (head == 0)
            head = n;
        add(characters.mid(0, head));
        for (qint64 q = head; q < length; q += n) {
            add(insert);
            add(characters.mid(q, n));
        }
    }
    return true;
}
