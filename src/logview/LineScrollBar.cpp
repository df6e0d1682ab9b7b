/*
 * Maps 64-bit line numbers onto the int steps of a scroll bar. mLine holds the exact position:
 * setLine and setLastLine derive the step from it, while followStep derives it from a step the bar
 * took itself. mSetting is true during the first direction, so that valueChanged does not replace
 * the exact line by a rounded one.
 */
#include "logview/LineScrollBar.h"

#include <algorithm>

LineScrollBar::LineScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    connect(this, &QScrollBar::valueChanged, this, &LineScrollBar::followStep);
}

int LineScrollBar::stepOf(qint64 line) const
{
    if (mLastLine <= kMaxSteps)
        return int(line);
    return int(__int128(line) * kMaxSteps / mLastLine);
}

qint64 LineScrollBar::lineOf(int step) const
{
    if (mLastLine <= kMaxSteps)
        return step;
    return qint64(__int128(step) * mLastLine / kMaxSteps);
}

void LineScrollBar::setLastLine(qint64 last)
{
    last = std::max<qint64>(0, last);
    if (last == mLastLine && maximum() == stepOf(last))
        return;
    const qint64 kept = std::min(mLine, last);
    mLastLine = last;
    mSetting = true;
    setRange(0, stepOf(last));
    setValue(stepOf(kept));
    mSetting = false;
    if (kept != mLine) {
        mLine = kept;
        emit lineChanged(mLine);
    }
}

void LineScrollBar::setLine(qint64 line)
{
    line = std::clamp<qint64>(line, 0, mLastLine);
    const int step = stepOf(line);
    if (line == mLine && step == value())
        return;
    mLine = line;
    mSetting = true;
    setValue(step);
    mSetting = false;
    emit lineChanged(mLine);
}

void LineScrollBar::followStep(int step)
{
    // A step the bar took itself (a drag, a click, setValue): the line is where that step stands.
    if (mSetting)
        return;
    const qint64 line = lineOf(step);
    if (line == mLine)
        return;
    mLine = line;
    emit lineChanged(mLine);
}
