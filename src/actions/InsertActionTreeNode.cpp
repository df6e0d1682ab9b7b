#include "InsertActionTreeNode.h"

#include "VariableAccess.h"
#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

namespace {

// The base names are matched ignoring letter case; plain letters are told apart without Qt's
// case folding, which a command would otherwise pay for on every hit.
bool sameWord(const QString& text, QLatin1String lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 128)
            return text.compare(lower, Qt::CaseInsensitive) == 0;
        if ((c | 0x20) != char16_t(lower[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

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
    const bool left = sameWord(base, QLatin1String("left"));
    const bool right = sameWord(base, QLatin1String("right"));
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
    // Written in place into output's own buffer, whose length is known from the start; the value
    // is read through a view, as it may be the output itself.
    const QStringView text = value;
    QString held;
    QChar* out = outputRoom(output, length + (length - 1) / n * insert.size(), held, text, insert);
    const auto add = [&out](QStringView part) { out = copyChars(part, out); };
    if (left) {
        qint64 p = 0;
        while (p + n < length) {
            add(text.mid(p, n));
            add(insert);
            p += n;
        }
        add(text.mid(p));
    } else {
        // Groups counted from the end: the first group holds the remaining 1 to n characters.
        qint64 head = length % n;
        if (head == 0)
            head = n;
        add(text.left(head));
        for (qint64 q = head; q < length; q += n) {
            add(insert);
            add(text.mid(q, n));
        }
    }
    return true;
}
