#pragma once

#include <QTextBrowser>

// The HTML viewer control: a text browser that loads a page from HTML text with a base file (so
// relative links resolve beside it), or from a file.
class DesktopHTMLViewer : public QTextBrowser
{
    Q_OBJECT
public:
    explicit DesktopHTMLViewer(QWidget* parent = nullptr);

    void LoadPage(const QString& html, const QString& baseFile);
    // A page file, read now; a page that cannot be read shows a line that names it and its folder.
    void LoadPage(const QString& file);

    // The viewer's own actions for the Edit menu's items: they do nothing and answer false, so that
    // cut, copy, paste, delete and select-all inside a page stay the view's own affair.
    bool EditClear();
    bool EditCopy();
    bool EditCut();
    bool EditPaste();
    bool EditSelectAll();
};
