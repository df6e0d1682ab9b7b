#include "outputs/TableCommand.h"

#include "model/OperationDescriptor.h"
#include "platform/Exceptions.h"

namespace {

const QChar kListSeparator = QLatin1Char(';');

// $2, 2 and $$2 all name group 2; an empty argument names none, so its cells stay empty.
int groupOf(const QString& argument, const QString& name)
{
    qsizetype start = 0;
    while (start < argument.size() && argument[start] == QLatin1Char('$'))
        ++start;
    const QStringView digits = QStringView(argument).mid(start).trimmed();
    if (digits.isEmpty())
        return -1;
    bool ok = true;
    for (QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qint64 group = ok && digits.size() <= 9 ? digits.toLongLong(&ok) : -1;
    if (!ok || group < 0)
        throw InvalidArgumentException(TableCommand::kBadArgumentPrefix + argument +
                                       TableCommand::kBadArgumentSuffix + name);
    return int(group);
}

} // namespace

TableCommand TableCommand::fromArguments(const OperationDescriptor& arguments)
{
    TableCommand command;
    command.name = arguments.getAmount();
    command.headers = arguments.getInputBase().split(kListSeparator);
    command.arguments = arguments.getOutputBase().split(kListSeparator);
    for (qsizetype column = 0; column < command.headers.size(); ++column)
        command.columnGroups.append(
            column < command.arguments.size() ? groupOf(command.arguments[column], command.name) : -1);
    return command;
}
