/*
 * Builds a main window whose content area is filled by an HTML viewer, with an Edit menu made from
 * the shared standard list. Choosing a menu item dispatches the item's name to the viewer, and
 * handlers registered on the viewer here forward five of those names to its own methods. The
 * object name, the handler name and the dispatched name must therefore stay the same string.
 */
#include "app/widgets/HtmlExperiment.h"

#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/EditCommands.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/WindowPlacement.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// The content area's design size; the menu bar lies above it.
constexpr QSize kContentSize(600, 400);
constexpr QSize kMinimumContent(64, 64);

} // namespace

HtmlExperiment::HtmlExperiment(QWidget* parent) : QMainWindow(parent)
{
    UIThread::check(QStringLiteral("HtmlExperiment"));
    setWindowTitle(kDefaultTitle);
    WindowPlacement::setUpFrame(this, WindowPlacement::kWindowFlags, kContentSize);
    // Closing the window also deletes it, so a caller that keeps a pointer past that point needs
    // one that notices the deletion, such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("HtmlExperimentContent"));
    mContent->setMinimumSize(kMinimumContent);
    setCentralWidget(mContent);
    mContent->resize(kContentSize);
    auto* layout = new AnchorLayout(mContent, kContentSize);
    mViewer = new DesktopHTMLViewer(mContent);
    mViewer->setObjectName(QStringLiteral("HTMLViewer1"));
    mViewer->setFocusPolicy(Qt::StrongFocus);
    layout->place(mViewer, 0, 0, kContentSize.width(), kContentSize.height(), AnchorLayout::kAllEdges);

    // The window's Edit menu; the five commands of the viewer reach its own actions of the same
    // name, Undo has nothing to take back on a page.
    mEditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    mEditMenu->setObjectName(QStringLiteral("EditMenu"));
    mEditMenu->menuAction()->setObjectName(QStringLiteral("EditMenu"));
    using ViewerCommand = bool (DesktopHTMLViewer::*)();
    // Maps command names to viewer methods. The names are compared exactly with those of the
    // standard menu; an item whose name is not listed still gets its action but no handler from
    // this loop.
    const std::pair<const char*, ViewerCommand> viewerCommands[] = {
        {"EditCut", &DesktopHTMLViewer::EditCut},
        {"EditCopy", &DesktopHTMLViewer::EditCopy},
        {"EditPaste", &DesktopHTMLViewer::EditPaste},
        {"EditClear", &DesktopHTMLViewer::EditClear},
        {"EditSelectAll", &DesktopHTMLViewer::EditSelectAll},
    };
    for (const EditCommands::MenuElement& element : EditCommands::standardMenu()) {
        if (element.isSeparator()) {
            mEditMenu->addSeparator();
            continue;
        }
        const QString name = QString::fromLatin1(element.name);
        QAction* action = mEditMenu->addAction(QString::fromUtf8(element.caption));
        action->setObjectName(name);
        // Key_unknown marks an item without a shortcut; otherwise the key is combined with Ctrl,
        // so Key_C becomes Ctrl+C.
        if (element.shortcutKey != Qt::Key_unknown)
            action->setShortcut(QKeySequence(Qt::CTRL | element.shortcutKey));
        action->setShortcutContext(Qt::WindowShortcut);
        for (const auto& [commandName, method] : viewerCommands)
            if (qstrcmp(commandName, element.name) == 0)
                MenuHandlers::add(mViewer, name, [viewer = mViewer, method] { return (viewer->*method)(); });
        // The name is captured by value because the action fires long after this loop's variables
        // are gone.
        guardedConnect(action, &QAction::triggered, this, QStringLiteral("HtmlExperiment::") + name,
                       [this, name] { MenuHandlers::dispatch(name, HTMLViewer1()); });
    }
    EditCommands::keepEnabled(mEditMenu, mViewer);

    // The design size covers the content alone, so the menu bar's height is added: a bar 22 pixels
    // high gives a window of 600 by 422. The minimum and maximum heights below are raised the same
    // way.
    resize(kContentSize.width(), kContentSize.height() + menuBar()->sizeHint().height());
    setMinimumSize(kMinimumContent.width(), kMinimumContent.height() + menuBar()->sizeHint().height());
    setMaximumSize(32000, 32000 + menuBar()->sizeHint().height());
    WindowPlacement::centerOnMainScreen(this);
}

DesktopHTMLViewer* HtmlExperiment::HTMLViewer1() const
{
    if (!mViewer)
        throw NilObjectException(QStringLiteral("HtmlExperiment has no HTMLViewer1"));
    return mViewer;
}
