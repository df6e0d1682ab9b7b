/*
 * Opens page windows and checks how the viewer follows the window's size, how two windows keep
 * their pages apart, and how the Edit items act on a page. Commands arrive in two ways: through
 * the window's own Edit menu, and through MenuHandlers, which is given an item name and the target
 * widget. Copied text ends up in the clipboard of the scoped modal service, where the tests read
 * it and also plant text of their own.
 */
#include "app/widgets/HtmlExperiment.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/MenuTestSupport.h"
#include "platform/widgets/TestModalService.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {
// Looks among all descendants for an action with this object name and returns null when there is
// none.
QAction* editAction(QWidget* window, const char* name)
{
    return window->findChild<QAction*>(QString::fromLatin1(name));
}

// Opens the window's Edit menu as the user does and chooses the item; false when it was disabled.
bool choose(HtmlExperiment* window, const char* name)
{
    QMenu* menu = window->EditMenu();
    return chooseFromMenu(menu, window, editAction(menu, name));
}
} // namespace

TEST(HtmlExperiment, ViewerFillsTheWindowAtAnySize)
{
    // Created with new because closing the window deletes it; a local object would be destroyed a
    // second time at the end of the test.
    auto* window = new HtmlExperiment;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled"));
    DesktopHTMLViewer* viewer = window->HTMLViewer1();
    EXPECT_EQ(viewer->objectName(), QStringLiteral("HTMLViewer1"));
    window->show();
    // The menu bar lies above the content area, which the viewer fills.
    EXPECT_EQ(window->contentArea()->size(), QSize(600, 400));
    EXPECT_EQ(viewer->geometry(), QRect(0, 0, 600, 400));
    window->resize(900, 700);
    EXPECT_EQ(viewer->size(), window->contentArea()->size());
    EXPECT_EQ(viewer->width(), 900);
    // 10 by 10 lies below the minimum, so Qt raises the request to the smallest size allowed.
    window->resize(10, 10);
    EXPECT_EQ(viewer->size(), QSize(64, 64)) << "the smallest window still shows 64 by 64 of the page";
    // Both limits are the content area's: the menu bar comes on top of 64 and of 32000 alike.
    EXPECT_EQ(window->maximumSize().height() - window->minimumSize().height(), 32000 - 64);
    window->close(); // deletes itself
}

TEST(HtmlExperiment, TwoWindowsKeepTheirOwnPagesAndClosingOneLeavesTheOther)
{
    QTemporaryDir dir;
    auto* first = new HtmlExperiment;
    auto* second = new HtmlExperiment;
    first->setWindowTitle(QStringLiteral("HTML View of Results"));
    second->setWindowTitle(QStringLiteral("Table"));
    first->show();
    second->show();
    first->HTMLViewer1()->LoadPage(QStringLiteral("<p>first page</p>"),
                                   dir.filePath(QStringLiteral("a.html")));
    second->HTMLViewer1()->LoadPage(QStringLiteral("<p>second page</p>"),
                                    dir.filePath(QStringLiteral("b.html")));
    QPointer<HtmlExperiment> firstGuard(first);
    first->close();
    // Without a running event loop the deletion queued by close() is delivered here. The second
    // window has not been closed yet, so it stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstGuard.isNull());
    EXPECT_EQ(second->HTMLViewer1()->toPlainText(), QStringLiteral("second page"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Table"));
    second->close();
}

TEST(HtmlExperiment, SelectAllAndCopyReachTheViewerAndTheClipboardService)
{
    ScopedModalService service;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("help.html"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<html><body><h1>Help</h1><p>Script actions</p></body></html>");
    // Closing flushes the buffered bytes, so LoadPage() finds the whole page on disk.
    out.close();

    auto* window = new HtmlExperiment;
    window->show();
    window->HTMLViewer1()->LoadPage(file);
    EXPECT_TRUE(choose(window, "EditSelectAll"));
    EXPECT_TRUE(choose(window, "EditCopy"));
    EXPECT_TRUE(service->clipboard.contains(QStringLiteral("Script actions")));

    // The main menu's Edit items reach the focused viewer by item name as well.
    service->clipboard.clear();
    // Moving the cursor drops the selection made through the menu, so the copy below brings text
    // only if the dispatched select-all works.
    window->HTMLViewer1()->moveCursor(QTextCursor::Start);
    EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("EditSelectAll"), window->HTMLViewer1()));
    EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("EditCopy"), window->HTMLViewer1()));
    EXPECT_TRUE(service->clipboard.contains(QStringLiteral("Help")));
    for (const char* name : {"EditClear", "EditCut", "EditPaste"})
        EXPECT_NE(editAction(window, name), nullptr) << name;
    window->close();
}

TEST(HtmlExperiment, EditMenuActsOnThePageAndOffersOnlyWhatAReadOnlyPageAllows)
{
    ScopedModalService service;
    auto* window = new HtmlExperiment;
    window->show();
    // Here the markup itself is passed, with an empty path, so no file is involved.
    window->HTMLViewer1()->LoadPage(QStringLiteral("<p>one two</p>"), QString());
    EXPECT_FALSE(choose(window, "EditCopy")) << "nothing is selected yet";
    EXPECT_TRUE(choose(window, "EditSelectAll"));
    // There is text on the clipboard and the page is still selected, so paste, cut and delete are
    // refused because the page is read-only and not for want of something to act on.
    service->clipboard = QStringLiteral("pasted");
    for (const char* name : {"EditUndo", "EditCut", "EditPaste", "EditClear"})
        EXPECT_FALSE(choose(window, name)) << name << " cannot change a read-only page";
    EXPECT_EQ(window->HTMLViewer1()->toPlainText(), QStringLiteral("one two"));
    EXPECT_TRUE(choose(window, "EditCopy"));
    // The copied text has replaced the planted one, so the copy really took place.
    EXPECT_EQ(service->clipboard, QStringLiteral("one two"));
    window->close();
}
