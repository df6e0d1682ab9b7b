#include "platform/BackgroundJob.h"

#include "platform/MsgReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <mutex>
#include <utility>

namespace {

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

void BackgroundJob::setFailureReporter(FailureReporter reporter)
{
    QMutexLocker lock(&reporterMutex());
    installedReporter() = std::move(reporter);
}

// What the worker hands to the receiver's thread. Qt's event queue carries only a bare event;
// the result stays here, behind a mutex of our own, because the locking inside Qt is out of a
// thread sanitizer's sight and the hand-over must be visible to it.
struct BackgroundJob::Delivery
{
    std::mutex mutex;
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
    Courier(QObject* receiver, std::shared_ptr<BackgroundJob::State> state,
            std::shared_ptr<BackgroundJob::Delivery> delivery)
        : QObject(receiver), mState(std::move(state)), mDelivery(std::move(delivery))
    {
        mDelivery->courier = this;
    }
    ~Courier() override
    {
        std::lock_guard lock(mDelivery->mutex);
        mDelivery->courier = nullptr;
    }

    static QEvent::Type deliverType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

protected:
    // Qt reads the event's type itself; this code reads nothing the worker wrote but the
    // delivery, under its mutex.
    void customEvent(QEvent*) override
    {
        std::function<void()> finish;
        std::exception_ptr failure;
        {
            std::lock_guard lock(mDelivery->mutex);
            finish = std::move(mDelivery->finish);
            failure = std::exchange(mDelivery->failure, nullptr);
        }
        if (mState->cancel.load())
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
    std::shared_ptr<BackgroundJob::State> mState;
    std::shared_ptr<BackgroundJob::Delivery> mDelivery;
};

} // namespace

BackgroundJob::BackgroundJob(QObject* receiver, Work work)
    : mState(std::make_shared<State>()), mDelivery(std::make_shared<Delivery>())
{
    if (receiver)
        mCourier = new Courier(receiver, mState, mDelivery);
    auto state = mState;
    auto delivery = mDelivery;
    mThread.reset(QThread::create([state, delivery, work = std::move(work)]() {
        std::function<void()> finish;
        std::exception_ptr failure;
        try {
            finish = work(*state);
        } catch (...) {
            failure = std::current_exception();
        }
        // Always taken last: waiting for the job then also sees everything the work did.
        std::lock_guard lock(delivery->mutex);
        if (state->cancel.load() || !delivery->courier) {
            if (failure)
                MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("run"), describe(failure));
            return;
        }
        if (!finish && !failure)
            return;
        // The failure or the result goes to the UI thread; neither may pass into Qt's event loop.
        delivery->finish = std::move(finish);
        delivery->failure = failure;
        QCoreApplication::postEvent(delivery->courier, new QEvent(Courier::deliverType()));
    }));
    mThread->start();
}

BackgroundJob::~BackgroundJob()
{
    cancel();
    wait();
    // Later, in the receiver's thread: the job may be dropped by its own finish step, which the
    // courier is running. A delivery still queued finds the job cancelled.
    if (QObject* courier = mCourier.data())
        courier->deleteLater();
}

bool BackgroundJob::isRunning() const
{
    return mThread && mThread->isRunning();
}

void BackgroundJob::wait()
{
    if (!mThread)
        return;
    mThread->wait();
    // The worker's last step holds this lock; taking it orders what it did before what follows.
    std::lock_guard lock(mDelivery->mutex);
}

void BackgroundJob::finishNow()
{
    wait();
    // The finish step may drop this job: nothing of it is touched after the delivery.
    if (QObject* courier = mCourier.data())
        QCoreApplication::sendPostedEvents(courier, Courier::deliverType());
}

double BackgroundJob::progress() const
{
    const qint64 total = mState->total.load();
    if (total <= 0)
        return 0;
    return std::min(1.0, double(mState->done.load()) / double(total));
}
