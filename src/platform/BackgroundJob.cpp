#include "platform/BackgroundJob.h"

#include "platform/MsgReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

std::atomic<int> gRunning{0};

// Long enough for a cancelled scan to reach its next check, short enough that closing a window
// never feels it.
constexpr auto kGraceOnDestruction = std::chrono::milliseconds(100);

QMutex& reporterMutex()
{
    static QMutex mutex;
    return mutex;
}

BackgroundJob::FailureReporter& installedReporter()
{
    static BackgroundJob::FailureReporter reporter;
    return reporter;
}

QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// On the UI thread; never throws.
void reportFailure(const QString& where, std::exception_ptr failure) noexcept
{
    try {
        BackgroundJob::FailureReporter reporter;
        {
            QMutexLocker lock(&reporterMutex());
            reporter = installedReporter();
        }
        if (reporter)
            reporter(where, failure);
        else
            MsgReport::note(QStringLiteral("BackgroundJob"), where, describe(failure));
    } catch (...) {
    }
}

} // namespace

// The result is handed over here, behind this mutex, and Qt's event queue carries only a bare
// event to the courier: the locking inside Qt is out of a thread sanitizer's sight, and the
// hand-over must be visible to it.
struct BackgroundJob::Shared
{
    State state;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    QObject* courier = nullptr; // cleared when the courier goes
    std::function<void()> finish;
    std::exception_ptr failure;
};

namespace {

// Lives in the receiver's thread as its child, so it goes with the receiver and takes any event
// still queued for it along.
class Courier : public QObject
{
public:
    Courier(QObject* receiver, std::shared_ptr<BackgroundJob::Shared> shared)
        : QObject(receiver), mShared(std::move(shared))
    {
        mShared->courier = this;
    }
    ~Courier() override
    {
        std::lock_guard lock(mShared->mutex);
        mShared->courier = nullptr;
    }

    static QEvent::Type deliverType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

protected:
    // Qt reads the event's type itself; this code reads nothing the worker wrote but the shared
    // part, under its mutex.
    void customEvent(QEvent*) override
    {
        std::function<void()> finish;
        std::exception_ptr failure;
        {
            std::lock_guard lock(mShared->mutex);
            finish = std::move(mShared->finish);
            failure = std::exchange(mShared->failure, nullptr);
        }
        if (mShared->state.cancel.load())
            return;
        if (failure) {
            reportFailure(QStringLiteral("background work"), failure);
            return;
        }
        if (!finish)
            return;
        try {
            finish();
        } catch (...) {
            reportFailure(QStringLiteral("finishing background work"), std::current_exception());
        }
    }

private:
    std::shared_ptr<BackgroundJob::Shared> mShared;
};

} // namespace

void BackgroundJob::setFailureReporter(FailureReporter reporter)
{
    QMutexLocker lock(&reporterMutex());
    installedReporter() = std::move(reporter);
}

BackgroundJob::BackgroundJob(QObject* receiver, Work work) : mShared(std::make_shared<Shared>())
{
    if (receiver)
        mCourier = new Courier(receiver, mShared);
    auto shared = mShared;
    ++gRunning;
    std::thread([shared, work = std::move(work)]() {
        State& state = shared->state;
        std::function<void()> finish;
        std::exception_ptr failure;
        try {
            finish = work(state);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(shared->mutex);
            if (!state.cancel.load() && shared->courier && (finish || failure)) {
                // The failure or the result goes to the UI thread; neither may pass into Qt's
                // event loop. Moved, not copied: the failure's last reference must go on the UI
                // thread, whose reads of it the sanitizer then sees ordered before its release
                // (the count of references lives in the uninstrumented runtime).
                shared->finish = std::move(finish);
                shared->failure = std::move(failure);
                QCoreApplication::postEvent(shared->courier, new QEvent(Courier::deliverType()));
            } else if (failure) {
                MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("run"), describe(failure));
            }
            // Before the end is seen: a job waited for no longer counts as running.
            --gRunning;
            shared->finished = true;
        }
        shared->ended.notify_all();
    }).detach();
}

BackgroundJob::~BackgroundJob()
{
    cancel();
    {
        std::unique_lock lock(mShared->mutex);
        mShared->ended.wait_for(lock, kGraceOnDestruction, [this] { return mShared->finished; });
    }
    // Later, in the receiver's thread: the job may be dropped by its own finish step, which the
    // courier is running. A delivery still queued finds the job cancelled.
    if (QObject* courier = mCourier.data())
        courier->deleteLater();
}

void BackgroundJob::cancel()
{
    mShared->state.cancel.store(true);
}

bool BackgroundJob::isRunning() const
{
    std::lock_guard lock(mShared->mutex);
    return !mShared->finished;
}

void BackgroundJob::wait()
{
    std::unique_lock lock(mShared->mutex);
    mShared->ended.wait(lock, [this] { return mShared->finished; });
}

bool BackgroundJob::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mShared->mutex);
    return mShared->ended.wait_for(lock, timeout, [this] { return mShared->finished; });
}

void BackgroundJob::finishNow()
{
    wait();
    // The finish step may drop this job: nothing of it is touched after the delivery.
    if (QObject* courier = mCourier.data())
        QCoreApplication::sendPostedEvents(courier, Courier::deliverType());
}

const BackgroundJob::State& BackgroundJob::state() const
{
    return mShared->state;
}

double BackgroundJob::progress() const
{
    const qint64 total = mShared->state.total.load();
    if (total <= 0)
        return 0;
    return std::min(1.0, double(mShared->state.done.load()) / double(total));
}

int BackgroundJob::runningJobs()
{
    return gRunning.load();
}
