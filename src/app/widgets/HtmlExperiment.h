#pragma once

#include <QMainWindow>

class DesktopHTMLViewer;
class QMenu;

// A plain window showing one HTML page; every caller makes a new one, titles it, shows it and
// loads a page into HTMLViewer1. Its Edit menu acts on the viewer.
class HtmlExperiment : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kDefaultTitle = QStringLiteral("Untitled");

    explicit HtmlExperiment(QWidget* parent = nullptr);

    DesktopHTMLViewer* HTMLViewer1() const;
    QMenu* EditMenu() const { return mEditMenu; }
    // The window's content area below its menu bar, which the viewer fills.
    QWidget* contentArea() const { return mContent; }

private:
    QWidget* mContent;
    DesktopHTMLViewer* mViewer;
    QMenu* mEditMenu;
};
