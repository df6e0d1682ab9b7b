#include "platform/BackgroundJob.h"

#include "platform/MsgReport.h"

#include <QMetaObject>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> gRunning{0};

// Long enough for a cancelled scan to reach its next check, short enough that closing a window
// never feels it.
constexpr auto kGraceOnDestruction = std::chrono::milliseconds(100);

} // namespace

BackgroundJob::BackgroundJob(QObject* receiver, Work work) : mShared(std::make_shared<Shared>())
{
    QPointer<QObject> target(receiver);
    auto shared = mShared;
    ++gRunning;
    std::thread([target, shared, work = std::move(work)]() {
        State& state = shared->state;
        std::function<void()> finish;
        try {
            finish = work(state);
        } catch (const std::exception& e) {
            MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("run"),
                            QString::fromUtf8(e.what()));
        } catch (...) {
            MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("run"),
                            QStringLiteral("unknown failure"));
        }
        if (finish && !state.cancel.load() && target) {
            QMetaObject::invokeMethod(
                target.data(),
                [target, shared, finish]() {
                    if (!target || shared->state.cancel.load())
                        return;
                    try {
                        finish();
                    } catch (const std::exception& e) {
                        MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("finish"),
                                        QString::fromUtf8(e.what()));
                    }
                },
                Qt::QueuedConnection);
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->finished = true;
        }
        shared->ended.notify_all();
        --gRunning;
    }).detach();
}

BackgroundJob::~BackgroundJob()
{
    cancel();
    std::unique_lock lock(mShared->mutex);
    mShared->ended.wait_for(lock, kGraceOnDestruction, [this] { return mShared->finished; });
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
