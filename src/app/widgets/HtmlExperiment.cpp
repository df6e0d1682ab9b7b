#include "app/widgets/HtmlExperiment.h"

#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/WindowPlacement.h"

#include <QAction>
#include <QKeySequence>

HtmlExperiment::HtmlExperiment(QWidget* parent) : QWidget(parent, Qt::Window)
{
    UIThread::check(QStringLiteral("HtmlExperiment"));
    setWindowTitle(kDefaultTitle);
    WindowPlacement::setUpFrame(this,
                                Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint,
                                QSize(600, 400));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new AnchorLayout(this, QSize(600, 400));
    mViewer = new DesktopHTMLViewer(this);
    mViewer->setObjectName(QStringLiteral("HTMLViewer1"));
    mViewer->setFocusPolicy(Qt::StrongFocus);
    layout->place(mViewer, 0, 0, 600, 400, AnchorLayout::kAllEdges);

    // The window's Edit commands, each reaching the viewer's own action of the same name.
    struct EditCommand
    {
        const char* name;
        QKeySequence shortcut;
        bool (DesktopHTMLViewer::*action)();
    };
    const EditCommand commands[] = {
        {"EditClear", QKeySequence(), &DesktopHTMLViewer::EditClear},
        {"EditCopy", QKeySequence::Copy, &DesktopHTMLViewer::EditCopy},
        {"EditCut", QKeySequence::Cut, &DesktopHTMLViewer::EditCut},
        {"EditPaste", QKeySequence::Paste, &DesktopHTMLViewer::EditPaste},
        {"EditSelectAll", QKeySequence::SelectAll, &DesktopHTMLViewer::EditSelectAll},
    };
    for (const EditCommand& command : commands) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(command.name));
        action->setShortcut(command.shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        const auto method = command.action;
        MenuHandlers::add(mViewer, QString::fromLatin1(command.name),
                          [viewer = mViewer, method] { return (viewer->*method)(); });
        guardedConnect(action, &QAction::triggered, this,
                       QStringLiteral("HtmlExperiment::") + QString::fromLatin1(command.name),
                       [this, method] { (HTMLViewer1()->*method)(); });
    }
    WindowPlacement::centerOnMainScreen(this);
}

DesktopHTMLViewer* HtmlExperiment::HTMLViewer1() const
{
    if (!mViewer)
        throw NilObjectException(QStringLiteral("HtmlExperiment has no HTMLViewer1"));
    return mViewer;
}
