/*
 * Provides modal windows, standard dialogs, the colour panel and the clipboard through one
 * replaceable service. Callers reach it by instance(), which makes the Qt version when none is
 * installed. In that version showModal() and the dialogs hold the caller in a nested event loop
 * until the window closes, while openModal() and showColorPanel() return at once and answer
 * through callbacks. The open colour dialog or panel is remembered in a static pointer, so that
 * closeColorPanel() can reach it from elsewhere.
 */
#include "platform/widgets/ModalService.h"

#include "platform/UIThread.h"
#include "platform/widgets/ColorPanel.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace {

std::shared_ptr<ModalService>& installed()
{
    static std::shared_ptr<ModalService> service;
    return service;
}

QPointer<QColorDialog>& openColorDialog()
{
    static QPointer<QColorDialog> dialog;
    return dialog;
}

// The one colour panel while it is open; a closed panel deletes itself and is made anew.
QPointer<ColorPanel>& openColorPanel()
{
    static QPointer<ColorPanel> panel;
    return panel;
}

// Ends a nested loop once the watched window is hidden or destroyed.
class CloseWatcher : public QObject
{
public:
    // Catches only the hiding; showModal() connects destruction to the loop separately.
    CloseWatcher(QWidget* window, QEventLoop* loop) : mLoop(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            mLoop->quit();
        return false;
    }

private:
    QEventLoop* mLoop;
};

// Runs a callback once when the watched window is hidden or destroyed, then deletes itself.
class ClosedNotifier : public QObject
{
public:
    ClosedNotifier(QWidget* window, std::function<void()> onClosed)
        : QObject(window), mOnClosed(std::move(onClosed))
    {
        window->installEventFilter(this);
        guardedConnect(window, &QObject::destroyed, this, QStringLiteral("ModalService::windowClosed"),
                       [this] { fire(); });
    }

    void fire()
    {
        if (!mOnClosed)
            return;
        // Hiding and destruction can both arrive for one window, and the callback may itself hide
        // or destroy it. Emptying the member before the call keeps it to one run; the explicit
        // null is needed because a moved-from std::function has no specified content.
        auto onClosed = std::move(mOnClosed);
        mOnClosed = nullptr;
        onClosed();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            fire();
            // Deferred because this object is still inside its own event filter. It has to go, as
            // the window may be opened again with a new notifier.
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> mOnClosed;
};

} // namespace

// The reference is good only while the service stays installed or someone holds the pointer that
// install() returned.
ModalService& ModalService::instance()
{
    auto& service = installed();
    if (!service)
        service = std::make_shared<QtModalService>();
    return *service;
}

// After installing null, the next instance() makes a fresh Qt service.
std::shared_ptr<ModalService> ModalService::install(std::shared_ptr<ModalService> service)
{
    auto previous = installed();
    installed() = std::move(service);
    return previous;
}

// This default runs onClosed before it returns, as soon as showModal() is done; QtModalService
// overrides it to return while the window is still open.
void ModalService::openModal(QWidget* window, std::function<void()> onClosed)
{
    showModal(window);
    if (onClosed)
        onClosed();
}

void ModalService::messageBox(const QString& text)
{
    MessageDialogRequest request;
    request.message = text;
    showMessage(request);
}

MessageDialogButton QtModalService::showMessage(const MessageDialogRequest& request)
{
    UIThread::check(QStringLiteral("A message box"));
    QMessageBox box;
    switch (request.icon) {
    case MessageDialogRequest::Icon::Note:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageDialogRequest::Icon::Caution:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageDialogRequest::Icon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageDialogRequest::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.setWindowTitle(request.title);
    box.setText(request.message);
    if (!request.explanation.isEmpty())
        box.setInformativeText(request.explanation);
    QPushButton* action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
    QPushButton* cancel = request.cancelCaption.isEmpty()
                              ? nullptr
                              : box.addButton(request.cancelCaption, QMessageBox::RejectRole);
    QPushButton* alternate = request.alternateCaption.isEmpty()
                                 ? nullptr
                                 : box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
    box.setDefaultButton(action);
    // Escape and the title bar's close button then count as Cancel.
    if (cancel)
        box.setEscapeButton(cancel);
    box.exec();
    if (cancel && box.clickedButton() == cancel)
        return MessageDialogButton::Cancel;
    if (alternate && box.clickedButton() == alternate)
        return MessageDialogButton::Alternate;
    // Whatever is neither Cancel nor Alternate answers Action, so a box with just the action
    // button gives Action even when dismissed with Escape.
    return MessageDialogButton::Action;
}

QString QtModalService::getOpenFileName(QWidget* parent, const FileDialogRequest& request)
{
    UIThread::check(QStringLiteral("An open-file dialog"));
    return QFileDialog::getOpenFileName(parent, request.caption, request.initialPath, request.filter);
}

QString QtModalService::getSaveFileName(QWidget* parent, const FileDialogRequest& request)
{
    UIThread::check(QStringLiteral("A save-file dialog"));
    return QFileDialog::getSaveFileName(parent, request.caption, request.initialPath, request.filter);
}

bool QtModalService::selectColor(QWidget* parent, Color& color, const QString& prompt, bool withAlpha)
{
    UIThread::check(QStringLiteral("The colour picker"));
    QColorDialog dialog(color.toQColor(), parent);
    dialog.setWindowTitle(prompt);
    dialog.setOption(QColorDialog::ShowAlphaChannel, withAlpha);
    // Lets closeColorPanel() reject the dialog while exec() runs its nested loop; selectColor()
    // then returns false and color keeps its value.
    openColorDialog() = &dialog;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    openColorDialog() = nullptr;
    if (accepted)
        color = Color::fromQColor(dialog.selectedColor());
    return accepted;
}

void QtModalService::showColorPanel(QWidget* owner, const ColorPanelRequest& request,
                                    std::function<void(const Color&)> onColor)
{
    UIThread::check(QStringLiteral("The colour panel"));
    QPointer<ColorPanel>& panel = openColorPanel();
    // A closed panel may still exist, as Qt deletes it on a later loop turn, so a non-null pointer
    // is not enough to reuse it. A visible panel is taken over: its callback, title and colour are
    // replaced, and the earlier caller gets no more colours.
    const bool opening = !panel || !panel->isVisible();
    if (opening) {
        panel = new ColorPanel();
        panel->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        // A panel left open never keeps the program running.
        panel->setAttribute(Qt::WA_QuitOnClose, false);
    }
    panel->colorChosen = [onColor = std::move(onColor)](const QColor& chosen) {
        if (onColor)
            onColor(Color::fromQColor(chosen));
    };
    panel->setWindowTitle(request.title);
    panel->setAlphaShown(request.withAlpha);
    panel->setColor(request.start.toQColor());
    panel->setFixedSize(request.size);
    // A window is not blocked by the modal window it stands for, so the panel stays usable beside
    // the modal window that opened it, and above it.
    panel->winId();
    // windowHandle() is null until a native window exists, so winId() forces one on both sides
    // before they are linked.
    if (QWidget* host = owner ? owner->window() : nullptr) {
        host->winId();
        panel->windowHandle()->setTransientParent(host->windowHandle());
    }
    if (opening)
        WindowPlacement::centerOnMainScreen(panel);
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void QtModalService::showModal(QWidget* window)
{
    UIThread::check(QStringLiteral("A modal window"));
    if (!window)
        return;
    QPointer<QWidget> guard(window);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    CloseWatcher watcher(window, &loop);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    window->raise();
    window->activateWindow();
    // A handler run by show() may already have hidden or deleted the window. Its quit() came
    // before exec() and has no effect on it, so entering the loop now would wait for a close that
    // has already happened.
    if (guard && guard->isVisible())
        loop.exec(QEventLoop::DialogExec);
}

void QtModalService::openModal(QWidget* window, std::function<void()> onClosed)
{
    UIThread::check(QStringLiteral("A modal window"));
    // With no window there is nothing to wait for, so the callback runs at once and the caller's
    // next step is not lost.
    if (!window) {
        if (onClosed)
            onClosed();
        return;
    }
    window->setWindowModality(Qt::ApplicationModal);
    // In place before show(), so a window that closes itself while being shown is noticed too. The
    // window owns the notifier.
    new ClosedNotifier(window, std::move(onClosed));
    window->show();
    window->raise();
    window->activateWindow();
}

void QtModalService::closeColorPanel()
{
    if (openColorDialog())
        openColorDialog()->reject();
    if (QPointer<ColorPanel>& panel = openColorPanel()) {
        // Cut off first, so nothing the panel sends while closing reaches the last caller.
        panel->colorChosen = nullptr;
        panel->close();
    }
}

// Going through the service lets an installed replacement supply its own clipboard text.
QString QtModalService::clipboardText()
{
    UIThread::check(QStringLiteral("The clipboard"));
    return QGuiApplication::clipboard()->text();
}

void QtModalService::setClipboardText(const QString& text)
{
    UIThread::check(QStringLiteral("The clipboard"));
    QGuiApplication::clipboard()->setText(text);
}
