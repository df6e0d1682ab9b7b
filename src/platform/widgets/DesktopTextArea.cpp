#include "platform/widgets/DesktopTextArea.h"

#include <QFocusEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocumentFragment>

DesktopTextArea::DesktopTextArea(QWidget* parent) : QPlainTextEdit(parent)
{
    // The cursor moved while the focus was elsewhere (a drop): the hidden selection is gone.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!mMovingCursor && !hasFocus())
            mHiddenSelection.reset();
    });
}

void DesktopTextArea::setCursorQuietly(const QTextCursor& cursor)
{
    // Hiding or showing the selection moves nothing: the view stays where the user left it.
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    mMovingCursor = true;
    setTextCursor(cursor);
    mMovingCursor = false;
    horizontalScrollBar()->setValue(horizontal);
    verticalScrollBar()->setValue(vertical);
}

void DesktopTextArea::focusOutEvent(QFocusEvent* event)
{
    // A context menu leaves the selection in place for its Copy and Cut.
    if (mHideSelection && event->reason() != Qt::PopupFocusReason && textCursor().hasSelection()) {
        mHiddenSelection = textCursor();
        QTextCursor caret = textCursor();
        caret.clearSelection();
        setCursorQuietly(caret);
    }
    QPlainTextEdit::focusOutEvent(event);
}

void DesktopTextArea::focusInEvent(QFocusEvent* event)
{
    if (mHiddenSelection) {
        setCursorQuietly(*mHiddenSelection);
        mHiddenSelection.reset();
    }
    QPlainTextEdit::focusInEvent(event);
}

bool DesktopTextArea::canInsertFromMimeData(const QMimeData* source) const
{
    return (mAllowStyledText && source && source->hasHtml()) || QPlainTextEdit::canInsertFromMimeData(source);
}

void DesktopTextArea::insertFromMimeData(const QMimeData* source)
{
    if (!mAllowStyledText || !source || !source->hasHtml() || isReadOnly()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.insertFragment(QTextDocumentFragment::fromHtml(source->html(), document()));
    setTextCursor(cursor);
    ensureCursorVisible();
}
