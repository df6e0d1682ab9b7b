#include "platform/BackgroundJob.h"

#include "platform/MsgReport.h"

#include <QMetaObject>
#include <QMutex>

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

BackgroundJob::BackgroundJob(QObject* receiver, Work work) : mState(std::make_shared<State>())
{
    QPointer<QObject> target(receiver);
    auto state = mState;
    mThread.reset(QThread::create([target, state, work = std::move(work)]() {
        std::function<void()> finish;
        std::exception_ptr failure;
        try {
            finish = work(*state);
        } catch (...) {
            failure = std::current_exception();
        }
        if (state->cancel.load() || !target) {
            if (failure)
                MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("run"), describe(failure));
            return;
        }
        if (!finish && !failure)
            return;
        // The failure or the result goes to the UI thread; neither may pass into Qt's event loop.
        QMetaObject::invokeMethod(
            target.data(),
            [target, state, finish, failure]() noexcept {
                if (!target || state->cancel.load())
                    return;
                if (failure) {
                    reportFailure(QStringLiteral("background work"), failure);
                    return;
                }
                try {
                    finish();
                } catch (...) {
                    reportFailure(QStringLiteral("finishing background work"), std::current_exception());
                }
            },
            Qt::QueuedConnection);
    }));
    mThread->start();
}

BackgroundJob::~BackgroundJob()
{
    cancel();
    wait();
}

bool BackgroundJob::isRunning() const
{
    return mThread && mThread->isRunning();
}

void BackgroundJob::wait()
{
    if (mThread)
        mThread->wait();
}

double BackgroundJob::progress() const
{
    const qint64 total = mState->total.load();
    if (total <= 0)
        return 0;
    return std::min(1.0, double(mState->done.load()) / double(total));
}
