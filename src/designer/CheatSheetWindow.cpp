/*
 * Fills a tab panel with four HTML viewers, each loading one page from the resources folder, and
 * shows itself at the end of its constructor. Closing it first notifies the designer window
 * through destroyCheatSheetWindow and then deletes this window. Restore brings a window that is
 * still open back to the front.
 */
#include "designer/CheatSheetWindow.h"

#include "designer/RegexDesignerWindow.h"
#include "platform/Exceptions.h"
#include "platform/SpecialFolder.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QDir>
#include <QTabWidget>
#include <QVBoxLayout>

CheatSheetWindow::CheatSheetWindow(RegexDesignerWindow* designer) : QWidget(nullptr, Qt::Window)
{
    UIThread::check(QStringLiteral("CheatSheetWindow"));
    setObjectName(QStringLiteral("CheatSheetWindow"));
    // The window deletes itself once closed, so pointers to it or its viewers must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this, WindowPlacement::kWindowFlags, QSize(kWidth, kHeight));

    auto* layout = new AnchorLayout(this, QSize(kWidth, kHeight));
    mSheetTabPanel = new QTabWidget(this);
    mSheetTabPanel->setObjectName(QStringLiteral("SheetTabPanel"));
    layout->place(mSheetTabPanel, 20, 5, 560, 380, AnchorLayout::kAllEdges);

    using Opening = void (CheatSheetWindow::*)(DesktopHTMLViewer*);
    // The position ties three lists together: entry i runs for tab i, takes caption i and loads
    // page i of kPages. Reordering one list alone would put a page under the wrong caption.
    const Opening openings[4] = {
        &CheatSheetWindow::HTMLViewer1_Opening, &CheatSheetWindow::HTMLViewer2_Opening,
        &CheatSheetWindow::HTMLViewer3_Opening, &CheatSheetWindow::HTMLViewer4_Opening};
    for (int i = 0; i < 4; ++i) {
        // Each viewer fills its page, the panel's area below its row of tabs.
        auto* page = new QWidget(mSheetTabPanel);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto* viewer = new DesktopHTMLViewer(page);
        viewer->setObjectName(QStringLiteral("HTMLViewer%1").arg(i + 1));
        // A pattern or a word broken in two reads as two; the pages' tables are made to fit.
        viewer->setWordWrapMode(QTextOption::WordWrap);
        pageLayout->addWidget(viewer);
        mSheetTabPanel->addTab(page, kTabCaptions.at(i));
        mViewers[i] = viewer;
        // These handlers let a menu command sent by name to a viewer reach that viewer's own
        // method. Each lambda captures its own viewer pointer by value, so the four tabs do not
        // affect each other.
        MenuHandlers::add(viewer, QStringLiteral("EditClear"), [viewer] { return viewer->EditClear(); });
        MenuHandlers::add(viewer, QStringLiteral("EditCopy"), [viewer] { return viewer->EditCopy(); });
        MenuHandlers::add(viewer, QStringLiteral("EditCut"), [viewer] { return viewer->EditCut(); });
        MenuHandlers::add(viewer, QStringLiteral("EditPaste"), [viewer] { return viewer->EditPaste(); });
        MenuHandlers::add(viewer, QStringLiteral("EditSelectAll"),
                          [viewer] { return viewer->EditSelectAll(); });
        // Taken out first: GCC's bounds check misreads an index used inside a member-pointer call.
        const Opening opening = openings[i];
        (this->*opening)(viewer);
    }

    // Set only after the pages have been loaded, so the Opening methods cannot rely on it.
    parentWindow = designer;
    WindowPlacement::centerOnMainScreen(this);
    show();
}

// The page number is an index into kPages, from 0 for the first tab to 3 for the last; the file
// name found there is resolved against the resources folder.
void CheatSheetWindow::loadPage(DesktopHTMLViewer* viewer, int page)
{
    if (!viewer)
        throw NilObjectException(QStringLiteral("CheatSheetWindow: no viewer for ") + kPages.at(page));
    viewer->LoadPage(QDir(SpecialFolder::Resources()).filePath(kPages.at(page)));
}

void CheatSheetWindow::HTMLViewer1_Opening(DesktopHTMLViewer* viewer)
{
    loadPage(viewer, 0);
}

void CheatSheetWindow::HTMLViewer2_Opening(DesktopHTMLViewer* viewer)
{
    loadPage(viewer, 1);
}

void CheatSheetWindow::HTMLViewer3_Opening(DesktopHTMLViewer* viewer)
{
    loadPage(viewer, 2);
}

void CheatSheetWindow::HTMLViewer4_Opening(DesktopHTMLViewer* viewer)
{
    loadPage(viewer, 3);
}

// Does nothing when there is no designer window to tell.
void CheatSheetWindow::Event_Closing()
{
    if (parentWindow)
        parentWindow->destroyCheatSheetWindow();
}

void CheatSheetWindow::Restore()
{
    // A minimized window stays minimized on a plain show(), so it is first returned to its normal
    // state. raise() then changes the stacking order and activateWindow() asks for the keyboard
    // focus; neither does the other's work.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void CheatSheetWindow::closeEvent(QCloseEvent* event)
{
    guardedEvent("CheatSheetWindow::closeEvent", [&] {
        // The designer is told while this object still exists; the deletion follows only after the
        // close has been accepted.
        Event_Closing();
        event->accept();
    });
}
