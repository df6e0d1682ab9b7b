#include "platform/widgets/LongLineUnwrap.h"
#include "platform/widgets/LongTextCut.h"

#include <QApplication>
#include <QClipboard>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

struct Area
{
    QPlainTextEdit area;

    Area()
    {
        area.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        LongLineUnwrap::install(&area);
        area.resize(300, 120);
        area.show();
    }
    bool unwrapped() const
    {
        return area.lineWrapMode() == QPlainTextEdit::NoWrap &&
               area.horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    }
    bool asSetUp() const
    {
        return area.lineWrapMode() == QPlainTextEdit::WidgetWidth &&
               area.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
    }
};

const qsizetype kLimit = LongTextCut::kMaxChars;

} // namespace

// A line with no place to break is wrapped in a time that grows with the square of its length: a
// pasted line of a million characters froze the window for over a minute.
TEST(LongLineUnwrap, AnAreaHoldingAVeryLongLineShowsItUnwrappedAndWrapsAgainWithoutIt)
{
    {
        Area a;
        a.area.setPlainText(QString(kLimit, u'x'));
        EXPECT_TRUE(a.asSetUp()) << "a line at the limit still wraps";
        // One more character typed at its end makes it too long.
        QTextCursor cursor(a.area.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("y"));
        EXPECT_TRUE(a.unwrapped());
        cursor.deletePreviousChar();
        EXPECT_TRUE(a.asSetUp());
    }
    {
        Area a;
        // Many short lines, long as a whole, wrap as ever.
        a.area.setPlainText((QString(100, u'w') + QLatin1Char('\n')).repeated(1000));
        EXPECT_TRUE(a.asSetUp());
        QApplication::clipboard()->setText(QString(1 << 20, u'a'));
        a.area.moveCursor(QTextCursor::End);
        a.area.paste();
        EXPECT_TRUE(a.unwrapped());
        EXPECT_EQ(a.area.document()->characterCount(), 1000 * 101 + (1 << 20) + 1);
        a.area.selectAll();
        a.area.cut();
        EXPECT_TRUE(a.asSetUp());
    }
    {
        // A text set while a long line is in it, and installed on an area that already holds one.
        QPlainTextEdit area;
        area.setPlainText(QStringLiteral("short\n") + QString(kLimit + 1, u'z'));
        LongLineUnwrap::install(&area);
        EXPECT_EQ(area.lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_TRUE(LongLineUnwrap::holdsLongLine(area));
        area.setPlainText(QStringLiteral("short"));
        EXPECT_EQ(area.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_FALSE(LongLineUnwrap::holdsLongLine(area));
    }
}
