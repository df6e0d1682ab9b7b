#pragma once

#include <QPlainTextEdit>

// The framework's multi-line text area. With styled text allowed, text pasted or dropped into it
// keeps its font, size, bold, italic, underline and colour; otherwise it comes in as plain text.
class DesktopTextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DesktopTextArea(QWidget* parent = nullptr);

    bool AllowStyledText() const { return mAllowStyledText; }
    void setAllowStyledText(bool allow) { mAllowStyledText = allow; }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool mAllowStyledText = false;
};
