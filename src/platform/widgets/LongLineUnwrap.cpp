#include "platform/widgets/LongLineUnwrap.h"

#include "platform/widgets/LongTextCut.h"

#include <QTextBlock>
#include <QTextDocument>

void LongLineUnwrap::install(QPlainTextEdit* area)
{
    if (area && !area->findChild<LongLineUnwrap*>(QString(), Qt::FindDirectChildrenOnly))
        new LongLineUnwrap(area);
}

bool LongLineUnwrap::holdsLongLine(const QPlainTextEdit& area)
{
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        if (block.length() - 1 > LongTextCut::kMaxChars)
            return true;
    return false;
}

LongLineUnwrap::LongLineUnwrap(QPlainTextEdit* area)
    : QObject(area), mArea(area), mWrap(area->lineWrapMode()), mHorizontal(area->horizontalScrollBarPolicy())
{
    // The change is told before the area lays the text out, so the mode is set in time.
    connect(area->document(), &QTextDocument::contentsChange, this, &LongLineUnwrap::changed);
    setUnwrapped(holdsLongLine(*area));
}

void LongLineUnwrap::changed(int position, int removed, int added)
{
    if (!mUnwrapped) {
        if (added <= LongTextCut::kMaxChars && mArea->document()->characterCount() <= LongTextCut::kMaxChars)
            return;
        // Only the lines the change touched can have become long.
        QTextBlock block = mArea->document()->findBlock(position);
        for (; block.isValid() && block.position() <= position + added; block = block.next())
            if (block.length() - 1 > LongTextCut::kMaxChars) {
                setUnwrapped(true);
                return;
            }
        return;
    }
    // A removal may have taken the last long line.
    if (removed > 0 && !holdsLongLine(*mArea))
        setUnwrapped(false);
}

void LongLineUnwrap::setUnwrapped(bool unwrapped)
{
    mUnwrapped = unwrapped;
    mArea->setLineWrapMode(unwrapped ? QPlainTextEdit::NoWrap : mWrap);
    mArea->setHorizontalScrollBarPolicy(unwrapped ? Qt::ScrollBarAsNeeded : mHorizontal);
}
