#pragma once

#include <QScrollBar>

// The log view's vertical scroll bar, whose position is a line number of the file. A scroll bar
// counts in int, but a log of hundreds of gigabytes has more lines than that: past kMaxSteps
// lines each step of the bar stands for a part of the file, while line() keeps the exact line,
// however it was set.
class LineScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    static constexpr int kMaxSteps = 1 << 30;

    explicit LineScrollBar(QWidget* parent = nullptr);

    // The highest line the bar reaches (its range is 0 to it).
    void setLastLine(qint64 last);
    qint64 lastLine() const { return mLastLine; }

    qint64 line() const { return mLine; }
    // Clamped into the range; emits lineChanged when the line changes, even where the bar's own
    // step stays the same.
    void setLine(qint64 line);

signals:
    void lineChanged(qint64 line);

private:
    int stepOf(qint64 line) const;
    qint64 lineOf(int step) const;
    void followStep(int step);

    qint64 mLastLine = 0;
    qint64 mLine = 0;
    bool mSetting = false;
};
