/*
 * Answers dialog requests from queues the test fills beforehand, recording each request before its
 * answer is taken. Modal windows are really shown, handed to an answer function and then closed if
 * still visible. The colour panel exists only as mColorPanelReceiver: a non-empty receiver means
 * the panel is open. ScopedModalService puts such a double in place and restores the former
 * service at the end of its scope.
 */
#include "platform/widgets/TestModalService.h"

#include "platform/UIThread.h"
#include "platform/widgets/EventGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

namespace {

// Long enough for any test's work on a loaded machine; a hang still ends.
constexpr qint64 kProgressWaitMs = 120000;

// T is deduced from the queue alone; the fallback has its own type and is converted on return.
template <typename T, typename D> T takeFront(std::deque<T>& queue, D fallback)
{
    if (queue.empty())
        return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
}

} // namespace

MessageDialogButton TestModalService::showMessage(const MessageDialogRequest& request)
{
    UIThread::check(QStringLiteral("A message box"));
    // Recorded first and answered last, so onShowMessage can already read the request in messages
    // and may still queue the answer to it.
    messages.append(request);
    if (onShowMessage)
        onShowMessage(request);
    return takeFront(messageAnswers, MessageDialogButton::Action);
}

QString TestModalService::getOpenFileName(QWidget*, const FileDialogRequest& request)
{
    UIThread::check(QStringLiteral("An open-file dialog"));
    openFileRequests.append(request);
    return takeFront(openFileAnswers, QString());
}

QString TestModalService::getSaveFileName(QWidget*, const FileDialogRequest& request)
{
    UIThread::check(QStringLiteral("A save-file dialog"));
    saveFileRequests.append(request);
    return takeFront(saveFileAnswers, QString());
}

bool TestModalService::selectColor(QWidget*, Color& color, const QString& prompt, bool withAlpha)
{
    UIThread::check(QStringLiteral("The colour picker"));
    colorPrompts.append(prompt);
    colorAlphaOffered.append(withAlpha);
    // An empty queue and a queued empty optional both come out as a cancel, which leaves color
    // untouched.
    const std::optional<Color> answer = takeFront(colorAnswers, std::optional<Color>());
    if (!answer)
        return false;
    color = *answer;
    return true;
}

void TestModalService::showColorPanel(QWidget* owner, const ColorPanelRequest& request,
                                      std::function<void(const Color&)> onColor)
{
    UIThread::check(QStringLiteral("The colour panel"));
    colorPanelRequests.append(request);
    colorPanelOwners.append(QPointer<QWidget>(owner));
    // An empty onColor is replaced by a function that does nothing, because an empty receiver
    // would make the panel count as closed.
    mColorPanelReceiver = onColor ? std::move(onColor) : [](const Color&) {};
}

void TestModalService::closeColorPanel()
{
    ++colorPanelCloses;
    mColorPanelReceiver = nullptr;
}

bool TestModalService::chooseInColorPanel(const Color& color)
{
    if (!mColorPanelReceiver)
        return false;
    // A copy: the receiver may show or close the panel. As the real panel does, a failure goes to
    // the event guard.
    const std::function<void(const Color&)> receiver = mColorPanelReceiver;
    EventGuard::run(QStringLiteral("ColorPanel::colorChosen"), [&] { receiver(color); });
    // True says that a panel was open, not that the receiver succeeded.
    return true;
}

void TestModalService::showModal(QWidget* window)
{
    UIThread::check(QStringLiteral("A modal window"));
    if (!window)
        return;
    // The answer may delete the window, so everything after it goes through this guard. The title
    // is copied for the same reason.
    QPointer<QWidget> guard(window);
    modalWindows.append({guard, window->windowTitle()});
    window->show();
    std::function<void(QWidget*)> answer = onShowModal;
    // Taken off the queue before it runs, so an answer that opens another modal window leaves the
    // next queued answer to that one.
    if (!modalAnswers.empty()) {
        answer = std::move(modalAnswers.front());
        modalAnswers.pop_front();
    }
    if (answer) {
        answer(window);
    } else if (qobject_cast<QProgressDialog*>(window)) {
        // Unanswered, a progress window stays until its work closes it, as for a user who waits:
        // closing it at once would be a Cancel, which depends on how fast the machine is.
        QElapsedTimer waited;
        waited.start();
        // Ends when the window is hidden or deleted, or after kProgressWaitMs. Processing events
        // here is what lets a finish step posted to this thread run and hide the window.
        while (guard && guard->isVisible() && waited.elapsed() < kProgressWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
    }
    // For a progress window that outlasted the wait, closing emits canceled, as the user's Cancel
    // would.
    if (guard && guard->isVisible())
        guard->close();
}

void TestModalService::openModal(QWidget* window, std::function<void()> onClosed)
{
    // showModal returns only once the window has been dealt with, so onClosed comes last. With a
    // null window it returns at once and onClosed still runs.
    showModal(window);
    if (onClosed)
        onClosed();
}

ScopedModalService::ScopedModalService(std::shared_ptr<ModalService> service)
    : mService(std::move(service)), mDouble(dynamic_cast<TestModalService*>(mService.get()))
{
    mPrevious = ModalService::install(mService);
}

ScopedModalService::~ScopedModalService()
{
    // Nested scopes must end in reverse order, since each one puts back the service it found.
    ModalService::install(mPrevious);
}
