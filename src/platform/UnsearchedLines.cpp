/*
 * Keeps a running tally of undecided lines with the lowest line number and its error, merges the
 * tallies of separate parts in any order, and words the result.
 */
#include "platform/UnsearchedLines.h"

#include <algorithm>

UnsearchedLines::UnsearchedLines(qint64 count, qint64 firstLine, QString firstError)
    : mCount(std::max<qint64>(count, 0)), mFirstLine(mCount > 0 ? firstLine : -1),
      mFirstError(mCount > 0 ? std::move(firstError) : QString())
{
}

void UnsearchedLines::add(qint64 line, const QString& error)
{
    ++mCount;
    // A negative mFirstLine means that no line is held yet, so any line is taken; a line equal to
    // the held one leaves the held error in place.
    if (mFirstLine < 0 || line < mFirstLine) {
        mFirstLine = line;
        mFirstError = error;
    }
}

void UnsearchedLines::add(const UnsearchedLines& other)
{
    if (other.isEmpty())
        return;
    mCount += other.mCount;
    if (mFirstLine < 0 || other.mFirstLine < mFirstLine) {
        mFirstLine = other.mFirstLine;
        mFirstError = other.mFirstError;
    }
}

QString UnsearchedLines::message() const
{
    if (mCount == 0)
        return {};
    if (mCount == 1)
        return QStringLiteral("1 line could not be searched: %1 (at line %2)")
            .arg(mFirstError)
            .arg(mFirstLine + 1);
    return QStringLiteral("%1 lines could not be searched: %2 (first at line %3)")
        .arg(mCount)
        .arg(mFirstError)
        .arg(mFirstLine + 1);
}
