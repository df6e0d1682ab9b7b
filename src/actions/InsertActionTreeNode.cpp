#include "InsertActionTreeNode.h"

#include "VariableAccess.h"
#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

#include <QVarLengthArray>

bool InsertActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                     VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    QString looked;
    const QString& insert = VariableAccess::resolve(variables, record->inputBase, looked);
    const qint64 n = OperationDescriptor::parseInt64(record->amount);
    // The lengths differ, so at most one full comparison runs.
    const QString& base = record->outputBase;
    const bool left = base.size() == 4 && base.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0;
    const bool right = base.size() == 5 && base.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0;
    if (!left && !right)
        return false;
    const qint64 length = value.size();
    if (length == 0) {
        output = QString();
        return true;
    }
    if (n < 1)
        throw InvalidArgumentException(
            QStringLiteral("Insert needs a group length of 1 or more, not %1").arg(record->amount));
    // Built on the stack for the usual short group, then written into output's own buffer.
    QVarLengthArray<QChar, 256> result;
    result.reserve(length + (length - 1) / n * insert.size());
    const auto add = [&result](QStringView part) { result.append(part.data(), part.size()); };
    if (left) {
        qint64 p = 0;
        while (p + n < length) {
            add(QStringView(value).mid(p, n));
            add(insert);
            p += n;
        }
        add(QStringView(value).mid(p));
    } else {
        // Groups counted from the end: the first group holds the remaining 1 to n characters.
        qint64 head = length % n;
        if (head == 0)
            head = n;
        add(QStringView(value).left(head));
        for (qint64 q = head; q < length; q += n) {
            add(insert);
            add(QStringView(value).mid(q, n));
        }
    }
    writeOutput(output, QStringView(result.constData(), result.size()));
    return true;
}
