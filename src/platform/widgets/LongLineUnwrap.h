#pragma once

#include <QObject>
#include <QPlainTextEdit>

// Keeps a wrapping text area from wrapping a very long line: a text area wraps a line without
// spaces in a time that grows with the square of its length, so a pasted line of a million
// characters froze the window for over a minute. While the area holds a line longer than
// LongTextCut::kMaxChars it shows its text unwrapped, with a scroll bar to reach a line's end;
// once no such line is left it wraps as it did before.
class LongLineUnwrap : public QObject
{
    Q_OBJECT
public:
    // The area's wrap mode and horizontal scroll bar at this time are those it goes back to.
    static void install(QPlainTextEdit* area);

    // Whether the area holds a line longer than the limit now.
    static bool holdsLongLine(const QPlainTextEdit& area);

private:
    explicit LongLineUnwrap(QPlainTextEdit* area);
    void changed(int position, int removed, int added);
    void setUnwrapped(bool unwrapped);

    QPlainTextEdit* mArea;
    QPlainTextEdit::LineWrapMode mWrap;
    Qt::ScrollBarPolicy mHorizontal;
    bool mUnwrapped = false;
};
