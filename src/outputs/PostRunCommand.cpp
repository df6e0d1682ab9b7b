/*
 * Recognises a post-run action by its leading keyword and reads the rest of its text into an
 * argument record.
 */
#include "outputs/PostRunCommand.h"

bool PostRunCommand::isCommand(const QString& text, const QString& prefix)
{
    return QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0 &&
           text.size() >= prefix.size();
}

OperationDescriptor PostRunCommand::readArguments(const QString& text, qsizetype skip)
{
    QStringView rest = QStringView(text).mid(std::min(skip, text.size()));
    // With skip 5, "sysc(x))" leaves "x".
    while (rest.endsWith(QLatin1Char(')')))
        rest.chop(1);
    OperationDescriptor arguments;
    arguments.setFromString(rest.toString());
    return arguments;
}
