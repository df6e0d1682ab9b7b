#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>
#include <optional>

// The framework's multi-line text area. With styled text allowed, text pasted or dropped into it
// keeps its font, size, bold, italic, underline and colour; otherwise it comes in as plain text.
// With the selection hidden, the selection is not drawn while the area lacks the focus and is
// there again when the focus comes back.
class DesktopTextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DesktopTextArea(QWidget* parent = nullptr);

    bool AllowStyledText() const { return mAllowStyledText; }
    void setAllowStyledText(bool allow) { mAllowStyledText = allow; }
    bool HideSelection() const { return mHideSelection; }
    void setHideSelection(bool hide) { mHideSelection = hide; }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setCursorQuietly(const QTextCursor& cursor);

    bool mAllowStyledText = false;
    bool mHideSelection = false;
    // The selection taken off while the focus is elsewhere; it follows edits of the text.
    std::optional<QTextCursor> mHiddenSelection;
    bool mMovingCursor = false;
};
