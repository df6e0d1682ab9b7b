#include "platform/UIThread.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace UIThread {

bool isCurrent()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // Before the application exists there is only the thread that will create it.
    return application == nullptr || QThread::currentThread() == application->thread();
}

void check(const QString& what)
{
    if (!isCurrent())
        throw ThreadAccessingUIException(
            QStringLiteral("%1 can only be used on the user-interface thread").arg(what));
}

namespace {

// One call handed to the user-interface thread. Shared with the queued call, which may run after
// the caller has given up waiting.
struct Call
{
    std::mutex mutex;
    std::condition_variable ended;
    std::function<void()> work;
    bool abandoned = false;
    bool done = false;
    std::exception_ptr failure;
};

// How often a waiting caller looks at its stop flag.
constexpr std::chrono::milliseconds kStopCheck{10};

// The calls handed over and not yet taken. They pass here under our own lock, not inside the
// queued call: Qt's queue locks where a thread sanitizer cannot see it.
std::mutex pendingMutex;
std::deque<std::shared_ptr<Call>>& pending()
{
    static std::deque<std::shared_ptr<Call>> calls;
    return calls;
}

// On the user-interface thread: the oldest call handed over, run unless its caller gave up.
void runNextCall()
{
    std::shared_ptr<Call> call;
    {
        std::lock_guard lock(pendingMutex);
        if (pending().empty())
            return;
        call = std::move(pending().front());
        pending().pop_front();
    }
    {
        std::lock_guard lock(call->mutex);
        if (call->abandoned)
            return;
    }
    std::exception_ptr failure;
    try {
        call->work();
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(call->mutex);
    call->failure = failure;
    call->done = true;
    call->ended.notify_all();
}

} // namespace

bool callAndWait(const std::function<void()>& work, const std::atomic<qint64>* stop)
{
    if (isCurrent()) {
        work();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->work = work;
    {
        std::lock_guard lock(pendingMutex);
        pending().push_back(call);
    }
    // One queued turn per call handed over; each takes the oldest.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { runNextCall(); }, Qt::QueuedConnection);
    std::unique_lock lock(call->mutex);
    while (!call->done) {
        if (stop && stop->load(std::memory_order_relaxed) == 1) {
            // Work already begun (a box on the screen) finishes on its own; nobody waits for it.
            call->abandoned = true;
            return false;
        }
        call->ended.wait_for(lock, kStopCheck);
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
    return true;
}

} // namespace UIThread
