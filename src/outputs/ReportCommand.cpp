/*
 * Splits the fields of an argument record at "::" into plain texts and leaves their meaning to the
 * query methods. An unknown mode therefore stays readable as text and becomes None when modeKind
 * is asked.
 */
#include "outputs/ReportCommand.h"

#include "model/OperationDescriptor.h"

namespace {

const QString kSeparator = QStringLiteral("::");

// An empty text has no piece at all, so it can name nothing.
QStringList piecesOf(const QString& text)
{
    // Splitting an empty text would give one empty piece, and that would replace the default mode
    // with nothing.
    return text.isEmpty() ? QStringList() : text.split(kSeparator);
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ReportCommand ReportCommand::fromArguments(const OperationDescriptor& arguments)
{
    ReportCommand command;
    const QStringList amount = piecesOf(arguments.getAmount());
    // An amount of "Daily::Errors::x" gives the name "Daily" and the heading "Errors".
    if (!amount.isEmpty())
        command.name = amount[0];
    if (amount.size() > 1)
        command.heading = amount[1];
    const QStringList input = piecesOf(arguments.getInputBase());
    if (!input.isEmpty())
        command.mode = input[0];
    if (input.size() > 1)
        command.autoFlag = input[1];
    command.clearFlag = arguments.getOutputBase();
    return command;
}

ReportCommand::Mode ReportCommand::modeKind() const
{
    if (same(mode, kByCmdsAppend))
        return Mode::ByCmdsAppend;
    if (same(mode, kByCmdsPrepend))
        return Mode::ByCmdsPrepend;
    if (same(mode, kByLines))
        return Mode::ByLines;
    return Mode::None;
}

bool ReportCommand::clearsFirst() const
{
    return same(clearFlag, kClear);
}

bool ReportCommand::isAuto() const
{
    return same(autoFlag, kAuto);
}
