#include "actions/InsertActionTreeNode.h"

#include "actions/CharacterIndex.h"
#include "actions/VariableAccess.h"
#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

namespace {

// The characters of a text without surrogates: its units.
struct Units
{
    QStringView text;
    qint64 size() const { return text.size(); }
    QStringView mid(qint64 from, qint64 count) const { return QStringView(text.data() + from, count); }
};

// Writes text into output with insert between its groups of n characters, counted from the left or
// from the right; characters as counted by `characters`.
template <class Characters>
bool insertGroups(const Characters& characters, QStringView text, QStringView insert, qint64 n, bool left,
                  const QString& amount, QString& output)
{
    const qint64 length = characters.size();
    if (length == 0) {
        output = QString();
        return true;
    }
    if (n < 1)
        throw InvalidArgumentException(
            QStringLiteral("Insert needs a group length of 1 or more, not %1").arg(amount));
    // Written in place into output's own buffer, whose length is known from the start; the value
    // is read through a view, as it may be the output itself.
    QString held;
    QChar* out = ActionTreeNode::outputRoom(output, text.size() + (length - 1) / n * insert.size(), held,
                                            text, insert);
    const auto add = [&out](QStringView part) { out = ActionTreeNode::copyChars(part, out); };
    // A separator of one unit, the usual comma or blank, is stored without sizing a copy.
    const bool oneUnit = insert.size() == 1;
    const QChar separator = oneUnit ? insert[0] : QChar();
    const auto addInsert = [&] {
        if (oneUnit)
            *out++ = separator;
        else
            add(insert);
    };
    if (left) {
        qint64 p = 0;
        while (p + n < length) {
            add(characters.mid(p, n));
            addInsert();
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
            addInsert();
            add(characters.mid(q, n));
        }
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
    // The count and the side are read once for the record; the text to insert may name a variable.
    const OperationDescriptor::Prepared& form = record->prepared();
    QString looked;
    const QString& insert = VariableAccess::resolve(variables, record->inputBase, looked);
    const qint64 n = form.amountWhole ? *form.amountWhole : OperationDescriptor::parseInt64(record->amount);
    if (form.outputSide == OperationDescriptor::Prepared::NoSide)
        return false;
    const bool left = form.outputSide == OperationDescriptor::Prepared::Left;
    const QStringView text = value;
    // A text without surrogates, the usual one, counts its characters by its units.
    if (!CharacterIndex::hasSurrogates(text))
        return insertGroups(Units{text}, text, insert, n, left, record->amount, output);
    return insertGroups(CharacterIndex(text), text, insert, n, left, record->amount, output);
}
