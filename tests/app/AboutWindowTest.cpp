/*
 * Obtains the about window through its shared accessor, shows it and checks how long it lives,
 * what it contains, where its controls sit and when its text areas draw a selection. The accessor
 * returns the same window for as long as one is open, so the tests end by closing and deleting
 * theirs, and the next one starts with a new window.
 */
#include "app/widgets/AboutWindow.h"
#include "SelectionPixels.h"
#include "platform/widgets/DesktopCanvas.h"
#include "platform/widgets/DesktopRectangle.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

TEST(AboutWindow, OneWindowWhileOpenAndAFreshOneAfterClosing)
{
    AboutWindow* first = AboutWindow::instance();
    first->show();
    EXPECT_EQ(AboutWindow::instance(), first);
    // QPointer becomes null when the window is destroyed, so the outcome can be asked for without
    // touching the freed object.
    QPointer<AboutWindow> guard(first);
    first->close();
    // No event loop runs here, so the deletion queued by close() has to be pushed through
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "closing ends the window";
    AboutWindow* second = AboutWindow::instance();
    // The new window is not compared with first, as the allocator may reuse the freed address.
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->TextArea1()->verticalScrollBar()->value(), 0);
    second->close();
    // close() has queued a deletion here too; Qt drops the events posted to an object when it is
    // destroyed, so this delete does not lead to a second one.
    delete second;
}

TEST(AboutWindow, ContentLayoutAndGrab)
{
    AboutWindow* about = AboutWindow::instance();
    about->show();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Skelvane"));
    const QString version =
        QStringLiteral("Skelvane Version %1.%2\n\n").arg(SKELVANE_VERSION_MAJOR).arg(SKELVANE_VERSION_MINOR);
    EXPECT_TRUE(about->TextArea2()->toPlainText().startsWith(version));
    EXPECT_TRUE(about->TextArea2()->toPlainText().contains(QStringLiteral("ripgrep")));
    EXPECT_EQ(about->Label1()->text(),
              QStringLiteral("By using this application you are agreeing to the following agreement terms"));
    EXPECT_TRUE(about->TextArea1()->isReadOnly());
    EXPECT_TRUE(about->TextArea2()->isReadOnly());
    EXPECT_EQ(about->Canvas1()->geometry(), QRect(20, 20, 100, 100));
    EXPECT_EQ(about->Rectangle1()->geometry(), QRect(20, 20, 100, 100));

    const QImage shot = about->grab().toImage();
    shot.save(QDir::temp().filePath(QStringLiteral("about.png")));
    // The icon fills the framed square: its dark vane shows inside the frame.
    const QColor inside = shot.pixelColor(20 + 50, 20 + 8);
    // The sampled point is (70, 28): halfway across the square and 8 pixels below its top edge.
    EXPECT_LT(inside.lightness(), 128);

    about->resize(800, 500);
    // The area follows both edges: 800 - 2 * 20 = 760 wide, and 165 + 315 = 480 leaves 20 of the
    // 500 at the bottom.
    EXPECT_EQ(about->TextArea1()->geometry(), QRect(20, 165, 760, 315));
    // 132 + 648 = 780 keeps the same right margin of 20.
    EXPECT_EQ(about->TextArea2()->geometry(), QRect(132, 20, 648, 101));
    EXPECT_EQ(about->Canvas1()->geometry(), QRect(20, 20, 100, 100));
    EXPECT_EQ(about->Label1()->geometry(), QRect(20, 133, 463, 20));
    about->close();
    delete about;
}

TEST(AboutWindow, EachTextAreaDrawsItsSelectionOnlyWhileItHasTheFocus)
{
    AboutWindow* about = AboutWindow::instance();
    about->show();
    about->activateWindow();
    // Keyboard focus needs an active window, so without this wait the hasFocus() checks could fail
    // for reasons unrelated to the selection.
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    // Each area takes a turn as the one tested, while the other is where the focus moves to.
    const std::pair<QTextEdit*, QTextEdit*> areas[] = {{about->TextArea1(), about->TextArea2()},
                                                       {about->TextArea2(), about->TextArea1()}};
    for (const auto& [area, other] : areas) {
        const std::string name = area->objectName().toStdString();
        area->setFocus(Qt::MouseFocusReason);
        area->selectAll();
        ASSERT_TRUE(area->hasFocus()) << name;
        EXPECT_GT(drawnSelectionPixels(area), 0) << name << ": drawn while focused";

        other->setFocus(Qt::TabFocusReason);
        ASSERT_FALSE(area->hasFocus()) << name;
        EXPECT_EQ(drawnSelectionPixels(area), 0) << name << ": hidden without the focus";
        EXPECT_TRUE(area->textCursor().hasSelection()) << name << ": hidden, not dropped";

        area->setFocus(Qt::TabFocusReason);
        EXPECT_GT(drawnSelectionPixels(area), 0) << name << ": drawn again with the focus back";
    }
    about->close();
    delete about;
}
