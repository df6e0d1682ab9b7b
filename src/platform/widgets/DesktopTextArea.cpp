#include "platform/widgets/DesktopTextArea.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

DesktopTextArea::DesktopTextArea(QWidget* parent) : QPlainTextEdit(parent) {}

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
