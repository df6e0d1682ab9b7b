/*
 * Turns an argument record into a table's name, headers and one group number per header.
 * Unreadable arguments don't stop this: groupOf flags them, and the first one leaves a message in
 * the command.
 */
#include "outputs/TableCommand.h"

#include "model/OperationDescriptor.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <limits>

namespace {

const QChar kListSeparator = QLatin1Char(';');

// $2, 2 and $$2 all name group 2, and -1 none; an empty argument names none either, so its cells
// stay empty. ok is cleared for an argument that is no number.
int groupOf(const QString& argument, bool& ok)
{
    qsizetype start = 0;
    while (start < argument.size() && argument[start] == QLatin1Char('$'))
        ++start;
    const QStringView digits = QStringView(argument).mid(start).trimmed();
    ok = true;
    if (digits.isEmpty())
        return -1;
    // "$12" gives 12 and "$x" clears ok. "-3" is a number, so ok stays true and the result is -1.
    // A number too large for int is capped, while one too large for 64 bits counts as unreadable.
    const qint64 group = digits.toLongLong(&ok);
    if (!ok || group < 0)
        return -1;
    return int(std::min<qint64>(group, std::numeric_limits<int>::max()));
}

} // namespace

TableCommand TableCommand::fromArguments(const OperationDescriptor& arguments)
{
    TableCommand command;
    command.name = arguments.getAmount();
    command.headers = arguments.getInputBase().split(kListSeparator);
    command.arguments = arguments.getOutputBase().split(kListSeparator);
    QList<int> groups;
    for (const QString& argument : std::as_const(command.arguments)) {
        bool ok = true;
        groups.append(groupOf(argument, ok));
        if (!ok && command.badArgument.isEmpty())
            command.badArgument = kBadArgumentPrefix + argument + kBadArgumentSuffix;
    }
    // Headers "A;B;C" with arguments "$1;$2" give the groups 1, 2 and -1.
    for (qsizetype column = 0; column < command.headers.size(); ++column)
        command.columnGroups.append(column < groups.size() ? groups[column] : -1);
    return command;
}
