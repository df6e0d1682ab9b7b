/*
 * Drives the regex designer through the button in each analysis window and checks that one shared
 * designer serves them all. The designer is tracked with a QPointer, which turns null when the
 * object is destroyed, so the test can tell a hidden window from a deleted one. Deletions are
 * flushed by hand after each close, before the pointer is read.
 */
#include "analysis/RAWWestContainer.h"
#include "analysis/RAWWestTopContainer.h"
#include "analysis/RegexWindowFast.h"
#include "designer/RegexDesignerWindow.h"
#include "platform/widgets/DesktopBevelButton.h"
#include "platform/widgets/TestModalService.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

DesktopBevelButton* designerButton(RegexWindowFast& window)
{
    return window.WestContainerInst()->RAWWestTopContainerInst()->regexDesignerButton();
}

void settle()
{
    // No event loop runs in these tests, so objects waiting on deleteLater would linger; this
    // destroys them at once, whichever object the event is for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(AnalysisWindowDesigner, EveryHierarchyPaneShowsTheOneDesignerAndClosingAPaneLeavesIt)
{
    ScopedModalService modal;
    QApplication::closeAllWindows();
    settle();
    RegexDesignerWindow::installInAnalysisWindows();

    auto first = std::make_unique<RegexWindowFast>();
    auto second = std::make_unique<RegexWindowFast>();
    first->show();
    second->show();
    ASSERT_TRUE(designerButton(*first)->isEnabled());

    designerButton(*first)->click();
    QPointer<RegexDesignerWindow> designer = RegexDesignerWindow::existingInstance();
    ASSERT_TRUE(designer);
    EXPECT_TRUE(designer->isVisible());
    EXPECT_EQ(designer->parentPane(), nullptr) << "the application's designer belongs to no pane";
    designer->inputTextArea()->setPlainText(QStringLiteral("(a)"));

    designerButton(*first)->click();
    designerButton(*second)->click();
    EXPECT_EQ(RegexDesignerWindow::existingInstance(), designer.data());
    // The text typed after the first press is still there, so later presses neither replaced nor
    // reset the designer.
    EXPECT_EQ(designer->inputTextArea()->toPlainText(), QStringLiteral("(a)"));

    // An open designer is shown again as it was: maximised stays maximised, minimised comes back.
    designer->showMaximized();
    designerButton(*first)->click();
    EXPECT_TRUE(designer->isMaximized());
    designer->showMinimized();
    designerButton(*second)->click();
    EXPECT_FALSE(designer->isMinimized());
    // It was minimised from the maximised state, and the press restores that state, not the normal
    // size.
    EXPECT_TRUE(designer->isMaximized());
    designer->showNormal();

    first->close();
    first.reset();
    settle();
    ASSERT_TRUE(designer);
    EXPECT_TRUE(designer->isVisible());

    // Closed by the user, the next press opens a fresh designer.
    designer->close();
    settle();
    EXPECT_TRUE(designer.isNull());
    designerButton(*second)->click();
    ASSERT_TRUE(RegexDesignerWindow::existingInstance());
    // The "(a)" typed earlier belonged to the deleted designer and must not carry over.
    EXPECT_TRUE(RegexDesignerWindow::existingInstance()->inputTextArea()->toPlainText().isEmpty());
    QApplication::closeAllWindows();
    settle();
}

TEST(AnalysisWindowDesigner, ADesignerMadeForAPaneKeepsItOnlyWhileItLives)
{
    auto pane = std::make_unique<RAWWestTopContainer>();
    auto* designer = new RegexDesignerWindow(pane.get());
    EXPECT_EQ(designer->parentPane(), pane.get());
    pane.reset();
    EXPECT_EQ(designer->parentPane(), nullptr);
    // The pane does not own the designer: it outlives the pane and is deleted here.
    delete designer;
}
