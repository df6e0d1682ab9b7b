#include "designer/CheatSheetWindow.h"

#include "designer/RegexDesignerWindow.h"
#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

CheatSheetWindow::CheatSheetWindow(RegexDesignerWindow* designer) : QWidget(nullptr, Qt::Window)
{
    UIThread::check(QStringLiteral("CheatSheetWindow"));
    setObjectName(QStringLiteral("CheatSheetWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this, WindowPlacement::kWindowFlags, QSize(kWidth, kHeight));

    auto* layout = new AnchorLayout(this, QSize(kWidth, kHeight));
    mSheetTabPanel = new QTabWidget(this);
    mSheetTabPanel->setObjectName(QStringLiteral("SheetTabPanel"));
    layout->place(mSheetTabPanel, 20, 5, 560, 380, AnchorLayout::kAllEdges);

    using Opening = void (CheatSheetWindow::*)(DesktopHTMLViewer*);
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
        pageLayout->addWidget(viewer);
        mSheetTabPanel->addTab(page, kTabCaptions.at(i));
        mViewers[i] = viewer;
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

    parentWindow = designer;
    placeBeside(designer);
    show();
}

void CheatSheetWindow::placeBeside(const QWidget* designer)
{
    // Read while typing: beside the designer, on the side with more room, as far as the screen
    // allows; without a visible designer where every window goes.
    WindowPlacement::centerOnMainScreen(this);
    const QScreen* screen = designer ? designer->screen() : nullptr;
    if (!screen || !designer->isVisible())
        return;
    const QRect area = screen->availableGeometry();
    const QRect beside = designer->frameGeometry();
    constexpr int kGap = 8;
    QRect frame = frameGeometry();
    const int roomRight = area.right() - beside.right();
    const int roomLeft = beside.left() - area.left();
    if (roomRight >= roomLeft)
        frame.moveLeft(
            std::max(area.left(), std::min(beside.right() + kGap, area.right() - frame.width() + 1)));
    else
        frame.moveRight(
            std::min(area.right(), std::max(beside.left() - kGap, area.left() + frame.width() - 1)));
    frame.moveTop(
        std::clamp(beside.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}

void CheatSheetWindow::loadPage(DesktopHTMLViewer* viewer, int page)
{
    if (!viewer)
        throw NilObjectException(QStringLiteral("CheatSheetWindow: no viewer for ") + kPages.at(page));
    viewer->LoadPage(kPages.at(page));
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

void CheatSheetWindow::Event_Closing()
{
    if (parentWindow)
        parentWindow->destroyCheatSheetWindow();
}

void CheatSheetWindow::Restore()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void CheatSheetWindow::closeEvent(QCloseEvent* event)
{
    guardedEvent("CheatSheetWindow::closeEvent", [&] {
        Event_Closing();
        event->accept();
    });
}
