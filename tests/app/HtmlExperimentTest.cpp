#include "app/widgets/HtmlExperiment.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/TestModalService.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {
QAction* editAction(QWidget* window, const char* name)
{
    return window->findChild<QAction*>(QString::fromLatin1(name));
}
} // namespace

TEST(HtmlExperiment, ViewerFillsTheWindowAtAnySize)
{
    auto* window = new HtmlExperiment;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled"));
    DesktopHTMLViewer* viewer = window->HTMLViewer1();
    EXPECT_EQ(viewer->objectName(), QStringLiteral("HTMLViewer1"));
    window->show();
    EXPECT_EQ(viewer->geometry(), QRect(0, 0, 600, 400));
    window->resize(900, 700);
    EXPECT_EQ(viewer->size(), QSize(900, 700));
    window->resize(64, 64);
    EXPECT_EQ(viewer->size(), QSize(64, 64));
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
    out.close();

    auto* window = new HtmlExperiment;
    window->show();
    window->HTMLViewer1()->LoadPage(file);
    editAction(window, "EditSelectAll")->trigger();
    editAction(window, "EditCopy")->trigger();
    EXPECT_TRUE(service->clipboard.contains(QStringLiteral("Script actions")));

    // The main menu's Edit items reach the focused viewer by item name as well.
    service->clipboard.clear();
    window->HTMLViewer1()->moveCursor(QTextCursor::Start);
    EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("EditSelectAll"), window->HTMLViewer1()));
    EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("EditCopy"), window->HTMLViewer1()));
    EXPECT_TRUE(service->clipboard.contains(QStringLiteral("Help")));
    for (const char* name : {"EditClear", "EditCut", "EditPaste"})
        EXPECT_NE(editAction(window, name), nullptr) << name;
    window->close();
}
