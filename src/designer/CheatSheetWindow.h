#pragma once

#include <QPointer>
#include <QWidget>

class DesktopHTMLViewer;
class QTabWidget;
class RegexDesignerWindow;

// The "Regex Cheat Sheet": four help pages on regular expressions, one per tab. A designer opens
// it for itself; each refers to the other weakly, so either may close first, or both at once.
class CheatSheetWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Regex Cheat Sheet");
    static inline const QStringList kTabCaptions = {QStringLiteral("Basics"), QStringLiteral("Examples"),
                                                    QStringLiteral("Back Ref"),
                                                    QStringLiteral("Conditional")};
    // The pages: files of these names in the application's resources folder, read as each
    // window opens.
    static inline const QStringList kPages = {
        QStringLiteral("regexSyntax.html"), QStringLiteral("exampleRegex.html"),
        QStringLiteral("exampleBackRefRegex.html"), QStringLiteral("exampleCondRegex.html")};
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;

    // Builds the window with its pages loaded and shows it.
    explicit CheatSheetWindow(RegexDesignerWindow* designer);

    QTabWidget* SheetTabPanel() const { return mSheetTabPanel; }
    DesktopHTMLViewer* HTMLViewer1() const { return mViewers[0]; }
    DesktopHTMLViewer* HTMLViewer2() const { return mViewers[1]; }
    DesktopHTMLViewer* HTMLViewer3() const { return mViewers[2]; }
    DesktopHTMLViewer* HTMLViewer4() const { return mViewers[3]; }

    void HTMLViewer1_Opening(DesktopHTMLViewer* viewer);
    void HTMLViewer2_Opening(DesktopHTMLViewer* viewer);
    void HTMLViewer3_Opening(DesktopHTMLViewer* viewer);
    void HTMLViewer4_Opening(DesktopHTMLViewer* viewer);
    // Tells the designer, if it is still there, to forget this window.
    void Event_Closing();
    // Brings the window back when minimised and to the front.
    void Restore();

    // The designer that opened this window; empty once that designer is gone.
    QPointer<RegexDesignerWindow> parentWindow;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadPage(DesktopHTMLViewer* viewer, int page);

    QTabWidget* mSheetTabPanel;
    DesktopHTMLViewer* mViewers[4];
};
